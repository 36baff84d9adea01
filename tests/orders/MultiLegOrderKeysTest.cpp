/*
 * Drives the multi-leg order window with keys, clicks and posted messages and checks the focus,
 * texts, captions and entry state that result. The fixture registers two bill contracts, then
 * opens a window from an empty spread preset; its helpers choose list entries, fill inputs and
 * send keys to one input. Most tests first choose the order type, then the instrument and symbol,
 * and type the price last, because the type decides which inputs take part and the symbol supplies
 * tick and decimals. Tab and Shift+Tab do more than move the focus: they also restore
 * placeholders, look up clients and convert bill prices. Submit stands for the Enter step and
 * leaves its outcome in the entry state, the entry record and the error line.
 */
#include "controls/GButton.h"
#include "controls/GEdit.h"
#include "controls/GLabel.h"
#include "orders/MultiLegOrderWindow.h"
#include "orders/OrderRequest.h"
#include "orders/PresetCodes.h"
#include "platform/win/VirtualKeys.h"
#include "shell/WindowKinds.h"
#include "tests/limits/ClientDialogProbe.h"
#include "tests/orders/OrderStepsFixture.h"
#include "tests/support/SourceTree.h"

#include <QFocusEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

using MultiLegOrderKeysW = CMultiLegOrderWindow;

// A bill future: tick 0.0025, four decimals.
ContractRecord Bill(const char* symbol, std::int32_t token) {
    // The rest of the record is that of the stage's future, so two bills differ in token and
    // symbol alone. The tokens must be distinct because both bills are registered together.
    ContractRecord c = OrderStage::Future();
    c.token = token;
    SetFieldText(c.instrumentName, "FUTIRT");
    SetFieldText(c.symbol, symbol);
    return c;
}

// Owns one window at a time. A test that needs a clean window, or one built under other
// application settings, calls Make again.
class MultiLegOrderKeysTest : public OrderStepsFixture {
protected:
    void SetUp() override {
        OrderStepsFixture::SetUp();
        // A contract goes into both the database and the handler's contracts, before the window is
        // made. A test that adds a contract of its own has to do the same two steps.
        for (const ContractRecord& bill : {Bill("TB91", 1600), Bill("TB182", 1601)}) {
            db->contracts.push_back(bill);
            handlerContracts.RegisterContract(bill);
        }
        Make();
    }
    void Make() {
        // The new window is complete before the assignment destroys the previous one, so for a
        // moment both exist.
        window = std::make_unique<win::Final<MultiLegOrderKeysW>>();
        window->CreateHandle();
        window->resize(1024, 95);
        OrderPreset p = Preset(PresetOp::kSpreadOrder);
        // No side is given, so the window opens as a plain entry with a price difference, without
        // a side preset by a buy or sell command.
        p.origin = PresetSide::kSpreadNone;
        SetFieldText(p.instrument, "FUTCUR");
        gHandler.PostDataMessage(window.get(), Msg::OpenOrPreset, 0, &p, sizeof p);
        // The preset is a local of this method, so the posted message is handled before it goes
        // out of scope.
        Deliver();
        window->show();
    }
    void TearDown() override {
        // The window goes first, while the stage that the base class set up for it still exists.
        window.reset();
        OrderStepsFixture::TearDown();
    }
    void Choose(int type) {
        // Selecting the entry and reacting to it are two steps here. The change handler is called
        // by hand so that the inputs fit the new type before the test goes on.
        window->SelectEditItem(MultiLegOrderKeysW::kOrderTypeList,
                               MultiLegOrderKeysW::OrderTypeText(type), 0, 1);
        window->OnFieldChanged(MultiLegOrderKeysW::kOrderTypeList);
    }
    void Pick(int list, const char* text) {
        window->SelectEditItem(list, QString::fromLatin1(text), 0, 1);
        window->OnFieldChanged(list);
    }
    void Client() {
        Pick(COrderWindow::kProClient, "CLI");
        // The list entry alone is not enough: this call does for CLI what OnProSelected does for
        // PRO.
        window->OnClientSelected();
    }
    void Type(int input, const char* text) {
        // Sets the text without key events. What a test checks is then set off by the key, focus
        // event or Submit that follows.
        window->Field(input)->setText(QString::fromLatin1(text));
    }
    std::string Text(int input) const { return window->FieldText(input).toStdString(); }
    std::string Label(int label) const {
        const CGLabel* l = window->GetLabel(label);
        // A hidden label reads as "-", which keeps it apart from a visible label without text. A
        // test that expects "-" on the error line expects the line to be gone.
        return l->isHidden() ? "-" : l->text().toStdString();
    }
    int Focused() const {
        // Asks the window for its focus widget and not the application, so the answer does not
        // depend on the window being active. The result is -1 when the focus is on something that
        // is not an input, such as the window itself.
        for (int i = 0; i < MultiLegOrderKeysW::kInputSlots; ++i)
            if (window->GetInput(i) && window->focusWidget() == window->GetInput(i)) return i;
        return -1;
    }
    void Press(int input, Qt::Key key) {
        QWidget* w = window->GetInput(input);
        // The focus is set first because the window's next step is measured from the input that
        // has it.
        w->setFocus();
        Key(w, key);
    }
    // Shift+Tab, the Shift key held until the input's notice is in.
    void ShiftTab(int input) {
        QWidget* w = window->GetInput(input);
        w->setFocus();
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
        QCoreApplication::sendEvent(w, &down);
        Key(w, Qt::Key_Backtab, Qt::ShiftModifier);
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
        // The release goes to the input that was left, although the focus has moved on by then.
        QCoreApplication::sendEvent(w, &up);
    }
    // The price input takes the focus as the user tabs into it.
    void EnterPrice(int input) {
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        // Only the event is sent; the focus itself does not move. Deliver then handles what the
        // event has posted.
        QCoreApplication::sendEvent(window->GetInput(input), &in);
        Deliver();
    }

    // Pointers taken from Field, GetInput or GetLabel end with this window, so they must be
    // fetched again after Make.
    std::unique_ptr<MultiLegOrderKeysW> window;
};

TEST_F(MultiLegOrderKeysTest, TabAndShiftTabFollowTheLegOrder) {
    // One move: the order type, whether the client is CLI or PRO, the input that gets the key, its
    // direction and the input that must have the focus afterwards.
    struct Case {
        int type;
        bool client;
        bool tbill; // leg 1 a bill future: the price-mode list shows
        int from;
        bool back;
        int to;
    };
    const int bsp = MultiLegOrderKeysW::kBuySpread;
    const int twoLeg = MultiLegOrderKeysW::kTwoLeg;
    // The same key leads to different places. In a two-leg order Tab from the pro/client list goes
    // to the account when CLI is chosen, but with PRO it passes account and participant by and
    // goes to the side. A spread has no such stop at the side and goes to the instrument.
    const Case cases[] = {
        // Leg 1's price goes on to leg 2, past the client fields.
        {bsp, false, false, COrderWindow::kPriceWhole, false, MultiLegOrderKeysW::kLeg2Instrument},
        {twoLeg, false, false, COrderWindow::kPriceWhole, false, MultiLegOrderKeysW::kLeg2Side},
        // The client fields go back to leg 1, the book type left out.
        {bsp, false, false, COrderWindow::kProClient, false, COrderWindow::kInstrument},
        {twoLeg, false, false, COrderWindow::kProClient, false, COrderWindow::kSide},
        {twoLeg, true, false, COrderWindow::kProClient, false, COrderWindow::kAccount},
        {twoLeg, true, false, COrderWindow::kParticipant, false, COrderWindow::kSide},
        // The buttons, then the price mode when shown, then the client fields.
        {bsp, false, false, MultiLegOrderKeysW::kAllOrNoneButton, false,
         MultiLegOrderKeysW::kColButton},
        {twoLeg, false, false, MultiLegOrderKeysW::kAllOrNoneButton, false,
         COrderWindow::kProClient},
        {twoLeg, false, true, MultiLegOrderKeysW::kAllOrNoneButton, false,
         MultiLegOrderKeysW::kPriceModeList},
        {bsp, false, false, MultiLegOrderKeysW::kColButton, false, COrderWindow::kProClient},
        {twoLeg, false, true, MultiLegOrderKeysW::kPriceModeList, false, COrderWindow::kProClient},
        // Back.
        {twoLeg, false, false, COrderWindow::kSide, true, COrderWindow::kProClient},
        {twoLeg, true, false, COrderWindow::kSide, true, COrderWindow::kParticipant},
        {bsp, false, false, COrderWindow::kInstrument, true, COrderWindow::kProClient},
        {twoLeg, false, false, COrderWindow::kInstrument, true, COrderWindow::kSide},
        {bsp, false, false, COrderWindow::kProClient, true, MultiLegOrderKeysW::kColButton},
        {twoLeg, false, false, COrderWindow::kProClient, true,
         MultiLegOrderKeysW::kAllOrNoneButton},
        {twoLeg, false, true, COrderWindow::kProClient, true, MultiLegOrderKeysW::kPriceModeList},
        {twoLeg, false, false, MultiLegOrderKeysW::kLeg2Side, true, COrderWindow::kPriceWhole},
        {twoLeg, false, false, MultiLegOrderKeysW::kLeg2Instrument, true,
         MultiLegOrderKeysW::kLeg2Side},
        {bsp, false, false, MultiLegOrderKeysW::kLeg2Instrument, true, COrderWindow::kPriceWhole},
        {bsp, false, false, MultiLegOrderKeysW::kImmediateButton, true,
         MultiLegOrderKeysW::kOrderTypeList},
        {twoLeg, false, true, MultiLegOrderKeysW::kPriceModeList, true,
         MultiLegOrderKeysW::kAllOrNoneButton},
        {bsp, false, false, MultiLegOrderKeysW::kColButton, true,
         MultiLegOrderKeysW::kAllOrNoneButton},
    };
    for (const Case& c : cases) {
        // All cases run in one window, so type, instrument and client are set anew for each, or a
        // case would inherit them from the one before.
        Choose(c.type);
        // The bill instrument brings up the price-mode list; the other instrument takes it out of
        // the tab order again.
        Pick(COrderWindow::kInstrument, c.tbill ? "FUTIRT" : "FUTCUR");
        if (c.client) {
            Client();
            // A typed account keeps the message about a missing one out of these moves.
            Type(COrderWindow::kAccount, "C001");
        } else {
            Pick(COrderWindow::kProClient, "PRO");
            window->OnProSelected();
        }
        if (c.back)
            ShiftTab(c.from);
        else
            Press(c.from, Qt::Key_Tab);
        EXPECT_EQ(Focused(), c.to)
            << MultiLegOrderKeysW::OrderTypeText(c.type).toStdString() << " from " << c.from
            << (c.back ? " back" : "") << (c.client ? " CLI" : "");
    }

    // With the order type fixed, Shift+Tab from the immediate-or-cancel button of an entry goes
    // to leg 2's expiry; with the leg-2 instrument fixed, from the leg-2 symbol to leg 1's price.
    Choose(bsp);
    // In the table the same move ends on the order-type list. Disabled, the list cannot take the
    // focus and the move goes on to leg 2. The inputs stay disabled from here on, so these checks
    // come after the table.
    window->GetInput(MultiLegOrderKeysW::kOrderTypeList)->setEnabled(false);
    ShiftTab(MultiLegOrderKeysW::kImmediateButton);
    EXPECT_EQ(Focused(), MultiLegOrderKeysW::kLeg2Expiry);
    window->GetInput(MultiLegOrderKeysW::kLeg2Instrument)->setEnabled(false);
    ShiftTab(MultiLegOrderKeysW::kLeg2Symbol);
    EXPECT_EQ(Focused(), COrderWindow::kPriceWhole);
}

TEST_F(MultiLegOrderKeysTest, TabPutsEmptiedInputsDefaultsBackButLeavesTheButtons) {
    Choose(MultiLegOrderKeysW::kTwoLeg);
    Type(MultiLegOrderKeysW::kLeg2Symbol, "");
    // Leaving the input is what brings the placeholder back; an emptied input that keeps the focus
    // is not covered here.
    Press(MultiLegOrderKeysW::kLeg2Symbol, Qt::Key_Tab);
    EXPECT_EQ(Text(MultiLegOrderKeysW::kLeg2Symbol), "SYMBOL");
    Type(MultiLegOrderKeysW::kLeg2Price, "");
    Press(MultiLegOrderKeysW::kLeg2Price, Qt::Key_Tab);
    EXPECT_EQ(Text(MultiLegOrderKeysW::kLeg2Price), "ORD PRC");
    Type(COrderWindow::kQuantity, "");
    Press(COrderWindow::kQuantity, Qt::Key_Tab);
    EXPECT_EQ(Text(COrderWindow::kQuantity), "ORD QTY");
    // A checked button keeps its check when Tab leaves it.
    Choose(MultiLegOrderKeysW::kBuySpread);
    // A button is an input slot too and is left by the same key, but restoring defaults must not
    // touch its check.
    window->SetButtonChecked(MultiLegOrderKeysW::kImmediateButton, true);
    Press(MultiLegOrderKeysW::kImmediateButton, Qt::Key_Tab);
    EXPECT_TRUE(window->ButtonChecked(MultiLegOrderKeysW::kImmediateButton));
}

TEST_F(MultiLegOrderKeysTest, AnAccountLeftAsItsPlaceholderIsToldOnTab) {
    Client();
    // The placeholder counts as no account at all, even when it is the input's actual text.
    Type(COrderWindow::kAccount, "ACCOUNT");
    Press(COrderWindow::kAccount, Qt::Key_Tab);
    EXPECT_EQ(Label(COrderWindow::kErrorLine), "Account no must be Entered.");
    // The message does not hold the dealer back: the focus moves on as usual, forwards to the
    // participant and with Shift+Tab to the pro/client list.
    EXPECT_EQ(Focused(), COrderWindow::kParticipant);
    ShiftTab(COrderWindow::kAccount);
    EXPECT_EQ(Label(COrderWindow::kErrorLine), "Account no must be Entered.");
    EXPECT_EQ(Focused(), COrderWindow::kProClient);
    // A client of the client master brings its participant.
    db->AddClient("C002", "P0002");
    Type(COrderWindow::kAccount, "C002");
    // The client is looked up as Tab leaves the account. The find fills the participant and hides
    // the error line that the two moves before had shown.
    Press(COrderWindow::kAccount, Qt::Key_Tab);
    EXPECT_EQ(Label(COrderWindow::kErrorLine), "-");
    EXPECT_EQ(Text(COrderWindow::kParticipant), "P0002");
}

TEST_F(MultiLegOrderKeysTest, DownInTheAccountOpensTheClientPicker) {
    // Has to exist before the keys are pressed, so that it records the pickers they open.
    CClientDialogProbe probe;
    Client();
    // The opposite key comes first, to show that it opens nothing and that the one picker counted
    // below is due to Down.
    Press(COrderWindow::kAccount, Qt::Key_Up);
    EXPECT_TRUE(probe.pickers.empty());
    Press(COrderWindow::kAccount, Qt::Key_Down);
    ASSERT_EQ(probe.pickers.size(), 1u);
    EXPECT_EQ(probe.pickers[0].owner, window.get());
    // The picker is told the market and the kind of window that waits for its reply.
    EXPECT_EQ(std::make_pair(probe.pickers[0].market, probe.pickers[0].replyKind),
              std::make_pair(int(kMarketCD), int(kWndMultiLegOrder)));
}

TEST_F(MultiLegOrderKeysTest, UpAndDownStepThePriceByTheTickWithinTheLargestPrice) {
    struct Case {
        int type;
        int input;
        const char* before;
        bool up;
        const char* after;
    };
    const int bsp = MultiLegOrderKeysW::kBuySpread;
    const int twoLeg = MultiLegOrderKeysW::kTwoLeg;
    const int leg1 = COrderWindow::kPriceWhole;
    // The limit is the largest 32-bit integer, 2147483647, read with seven decimals. From 214.7475
    // one more tick of 0.0025 gives 214.7500, which passes it, so the price stays. A placeholder
    // counts as 0, so Up makes it 0.0025, while a price off the tick or the word MARKET is left
    // alone.
    const Case cases[] = {
        {twoLeg, leg1, "83.2500", true, "83.2525"},
        {twoLeg, leg1, "214.7450", true, "214.7475"},
        {twoLeg, leg1, "214.7475", true, "214.7475"}, // one more tick passes 214.7483647
        {twoLeg, leg1, "0.0050", false, "0.0025"},
        {twoLeg, leg1, "0.0025", false, "0.0025"},  // a leg price stays above 0
        {twoLeg, leg1, "83.2510", true, "83.2510"}, // off the tick
        {twoLeg, leg1, "MARKET", true, "MARKET"},
        {twoLeg, leg1, "ORD PRC", true, "0.0025"},
        {twoLeg, MultiLegOrderKeysW::kLeg2Price, "90.1000", false, "90.0975"},
        // A price difference goes below zero, down to -214.7483647.
        {bsp, leg1, "0.0025", false, "0.0000"},
        {bsp, leg1, "0.0000", false, "-0.0025"},
        {bsp, leg1, "-214.7450", false, "-214.7475"},
        {bsp, leg1, "-214.7475", false, "-214.7475"},
        {bsp, leg1, "-0.0025", true, "0.0000"},
    };
    for (const Case& c : cases) {
        Choose(c.type);
        // Both symbols are filled in whichever leg is tested, since the step comes from the
        // contract of the leg's symbol.
        Type(COrderWindow::kSymbol, "USDINR");
        Type(MultiLegOrderKeysW::kLeg2Symbol, "USDINR");
        Type(c.input, c.before);
        Press(c.input, c.up ? Qt::Key_Up : Qt::Key_Down);
        EXPECT_EQ(Text(c.input), c.after) << MultiLegOrderKeysW::OrderTypeText(c.type).toStdString()
                                          << " " << c.before << (c.up ? " up" : " down");
        // The arrows change the price and must not move the focus as Tab does.
        EXPECT_EQ(Focused(), c.input);
    }
    // A bill's yield steps by 0.0001.
    Choose(twoLeg);
    Pick(COrderWindow::kInstrument, "FUTIRT");
    Type(COrderWindow::kSymbol, "TB91");
    // The mode is picked after the instrument, since the list shows for a bill. The contract's own
    // tick would lead from 7.2500 to 7.2525.
    Pick(MultiLegOrderKeysW::kPriceModeList, "YD");
    Type(leg1, "7.2500");
    Press(leg1, Qt::Key_Up);
    EXPECT_EQ(Text(leg1), "7.2501");
}

TEST_F(MultiLegOrderKeysTest, APriceTakesTheSymbolsDigitsOnFocus) {
    // The symbol has to be there before the focus comes, because its contract tells how many
    // decimals to keep.
    Type(COrderWindow::kSymbol, "USDINR");
    // A price difference keeps its sign.
    Type(COrderWindow::kPriceWhole, "-0.002512");
    EnterPrice(COrderWindow::kPriceWhole);
    EXPECT_EQ(Text(COrderWindow::kPriceWhole), "-0.0025");
    // Nine characters are just enough for the longest difference, -214.7475 with its sign.
    EXPECT_EQ(window->Field(COrderWindow::kPriceWhole)->maxLength(), 9);
    // The placeholder has ten characters, one more than the limit above, and must still come
    // through focus whole.
    window->RestoreFieldDefault(COrderWindow::kPriceWhole);
    EnterPrice(COrderWindow::kPriceWhole);
    EXPECT_EQ(Text(COrderWindow::kPriceWhole), "PRICE DIFF");
    Choose(MultiLegOrderKeysW::kTwoLeg);
    Type(MultiLegOrderKeysW::kLeg2Symbol, "USDINR");
    // Digits are cut on both sides of the point: the fourth whole digit goes, and the decimals
    // become .5678, where rounding would have given .5679.
    Type(MultiLegOrderKeysW::kLeg2Price, "1234.56789");
    EnterPrice(MultiLegOrderKeysW::kLeg2Price);
    EXPECT_EQ(Text(MultiLegOrderKeysW::kLeg2Price), "123.5678");
}

TEST_F(MultiLegOrderKeysTest, BillPricesConvertInEachPriceMode) {
    // The three price columns count only when the conversion succeeds; with result 0 they are
    // empty and the message is what is compared.
    struct Case {
        const char* mode;
        const char* symbol;
        const char* typed;
        int result;
        const char* message;
        const char* quote;
        const char* yield;
        const char* valuation;
    };
    // Worked for a quote of 92.5: the discount of 7.5 a year is 1.875 for a quarter, which gives a
    // valuation of 98.125, and 1.875 / 98.125 * 365 / 91 is a yield of 7.6643 percent. A valuation
    // of 20 would need a discount of 320 a year, so the quote would be negative and its caption
    // stays. A price of 100 fails because it must lie below face value, and 92.501 because it is
    // no multiple of 0.0025.
    const Case cases[] = {
        {"QP", "TB91", "92.5", 1, "", "92.5000", "7.6643", "98.1250"},
        {"YD", "TB91", "7.6643", 1, "", "92.5000", "7.6643", "98.1250"},
        {"VP", "TB91", "98.125", 1, "", "92.5000", "7.6643", "98.1250"},
        // A valuation far below face value leaves no quote price.
        {"VP", "TB91", "20", 1, "", "QUOTE PRC", "1604.3956", "20.0000"},
        {"QP", "TB91", "100", 0, "Price should be less than face value", "", "", ""},
        {"QP", "TB91", "92.501", 0, "Price is not in multiple of ticksize", "", "", ""},
        {"QP", "TB91", "0", 0, "Price not valid", "", "", ""},
        {"YD", "TB91", "ORD PRC", 0, "Price not valid", "", "", ""},
        {"QP", "NOSUCH", "92.5", 0, "Data not available", "", "", ""},
    };
    // Type and instrument hold for all cases; mode, symbol and price change with each.
    Choose(MultiLegOrderKeysW::kTwoLeg);
    Pick(COrderWindow::kInstrument, "FUTIRT");
    for (const Case& c : cases) {
        Pick(MultiLegOrderKeysW::kPriceModeList, c.mode);
        Type(COrderWindow::kSymbol, c.symbol);
        Type(COrderWindow::kPriceWhole, c.typed);
        QString message;
        EXPECT_EQ(window->ConvertTBillPrice(COrderWindow::kPriceWhole, &message), c.result)
            << c.mode << " " << c.typed;
        EXPECT_EQ(message.toStdString(), c.message) << c.mode << " " << c.typed;
        if (c.result) {
            // The three results of a leg stand in consecutive label slots: quote, yield,
            // valuation.
            EXPECT_EQ(Label(MultiLegOrderKeysW::kLeg1QuotePrice), c.quote)
                << c.mode << " " << c.typed;
            EXPECT_EQ(Label(MultiLegOrderKeysW::kLeg1QuotePrice + 1), c.yield)
                << c.mode << " " << c.typed;
            EXPECT_EQ(Label(MultiLegOrderKeysW::kLeg1QuotePrice + 2), c.valuation)
                << c.mode << " " << c.typed;
        }
    }
    // The text is filled beforehand to show that the method empties it. For an input that is no
    // price it returns 0 without a message, so a caller must go by the result and not by the text.
    QString message = QStringLiteral("x");
    EXPECT_EQ(window->ConvertTBillPrice(COrderWindow::kQuantity, &message), 0);
    EXPECT_TRUE(message.isEmpty());

    // Tab converts; a price that does not convert puts the captions back.
    Pick(MultiLegOrderKeysW::kPriceModeList, "QP");
    Type(COrderWindow::kSymbol, "TB91");
    Type(COrderWindow::kPriceWhole, "92.5");
    Press(COrderWindow::kPriceWhole, Qt::Key_Tab);
    EXPECT_EQ(Label(MultiLegOrderKeysW::kLeg1QuotePrice + 2), "98.1250");
    Type(COrderWindow::kPriceWhole, "100");
    // The labels still hold the results for 92.5. The failed conversion must take them away, or
    // they would stand beside a price they do not belong to.
    ShiftTab(COrderWindow::kPriceWhole);
    EXPECT_EQ(Label(MultiLegOrderKeysW::kLeg1QuotePrice), "QUOTE PRC");
    EXPECT_EQ(Label(MultiLegOrderKeysW::kLeg1QuotePrice + 2), "VAL PRC");
}

TEST_F(MultiLegOrderKeysTest, TheEnterStepSendsABillLegAtItsQuotePrice) {
    Choose(MultiLegOrderKeysW::kTwoLeg);
    Pick(COrderWindow::kInstrument, "FUTIRT");
    // Leg 1 is entered as a yield, to show that the record carries the quote price whatever mode
    // the dealer typed in.
    Pick(MultiLegOrderKeysW::kPriceModeList, "YD");
    Type(COrderWindow::kSymbol, "TB91");
    Type(COrderWindow::kExpiry, "26FEB2026");
    Type(COrderWindow::kQuantity, "1");
    Type(COrderWindow::kPriceWhole, "7.6643");
    Pick(MultiLegOrderKeysW::kLeg2Instrument, "FUTIRT");
    Type(MultiLegOrderKeysW::kLeg2Symbol, "TB182");
    Type(MultiLegOrderKeysW::kLeg2Expiry, "26MAR2026");
    Type(MultiLegOrderKeysW::kLeg2Price, "7.9");
    window->Submit();
    // The yield 7.6643 typed above has become the quote 92.5000; the label and the record must
    // agree.
    EXPECT_EQ(FieldText(window->GetEntryRecord().legs[0].price), "92.5000");
    EXPECT_EQ(Label(MultiLegOrderKeysW::kLeg1QuotePrice), "92.5000");

    // A price that does not convert is told with the error number of its leg.
    struct Case {
        // The input that receives the text, leg 1's symbol, the text itself, and then the message
        // and the focus that Submit must leave.
        int price;
        const char* leg1Symbol;
        const char* text;
        const char* error;
        int focus;
    };
    // An unknown symbol sends the focus back to the start of the leg, at the instrument, while a
    // bad price sends it to that price, in whichever leg it is.
    const Case cases[] = {
        {COrderWindow::kPriceWhole, "NOSUCH", "7.6643", "Data not available",
         COrderWindow::kInstrument},
        {COrderWindow::kPriceWhole, "TB91", "0", "Price not valid", COrderWindow::kPriceWhole},
        {MultiLegOrderKeysW::kLeg2Price, "TB91", "0", "Price not valid",
         MultiLegOrderKeysW::kLeg2Price},
    };
    for (const Case& c : cases) {
        // Submit leaves the window locked when it passes, so this key returns it to editing before
        // the inputs are changed.
        window->OnWindowKey(win::VK_TAB, false);
        Type(COrderWindow::kSymbol, c.leg1Symbol);
        Type(COrderWindow::kPriceWhole, "7.6643");
        Type(MultiLegOrderKeysW::kLeg2Price, "7.9");
        // Written last, over one of the two good prices, so that a case has a single fault. In the
        // first case the fault is the symbol and the price stays good.
        Type(c.price, c.text);
        window->Submit();
        // State 2 is an entry open for editing; an entry that passes would go on to 4.
        EXPECT_EQ(window->GetEntryState(), 2) << c.error;
        EXPECT_EQ(Label(COrderWindow::kErrorLine), c.error);
        EXPECT_EQ(Focused(), c.focus) << c.error;
        // Leg 2's three captions follow leg 1's, hence the offset of 3. The failed leg must show
        // its captions again.
        const int captions = MultiLegOrderKeysW::kLeg1QuotePrice +
                             (c.price == MultiLegOrderKeysW::kLeg2Price ? 3 : 0);
        EXPECT_EQ(Label(captions), "QUOTE PRC") << c.error;
    }
}

// A spread's price difference against its combination's day range, -1 to 1, on Enter: the
// combination is read by leg 1's contract.
TEST_F(MultiLegOrderKeysTest, ASpreadsPriceDifferenceMustLieInTheDaysRange) {
    ContractRecord euro = OrderStage::Future();
    // A token of its own, since this contract is registered beside the others.
    euro.token = 1501;
    SetFieldText(euro.symbol, "EURINR");
    db->contracts.push_back(euro);
    handlerContracts.RegisterContract(euro);
    db->spreads = {OrderStage::JanuaryFebruarySpread()}; // eligible from -1 to 1
    gApp.m_bOrderConfirmation = 1;                       // Enter stops short of sending
    // The ends of the range belong to it: -1 passes, while -1.0025, one tick further down, is
    // refused.
    const struct {
        const char* difference;
        int state;
        const char* error;
    } cases[] = {{"0.25", 4, ""},
                 {"-1", 4, ""},
                 {"1.5", 2, "Price difference is Beyond Days Range"},
                 {"-1.0025", 2, "Price difference is Beyond Days Range"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.difference);
        // A new window for each difference, so that the state and the error line of the previous
        // case cannot be mistaken for this one's.
        Make();
        Choose(MultiLegOrderKeysW::kBuySpread);
        Type(COrderWindow::kSymbol, "USDINR");
        Type(COrderWindow::kExpiry, "28JAN2026");
        Type(COrderWindow::kQuantity, "1");
        Type(COrderWindow::kPriceWhole, c.difference);
        Type(MultiLegOrderKeysW::kLeg2Symbol, "EURINR");
        Type(MultiLegOrderKeysW::kLeg2Expiry, "28JAN2026");
        // Cleared just before Submit, so that the count below covers the lookups of the Enter step
        // and none made while the inputs were filled.
        db->spreadCriteria.clear();
        window->Submit();
        EXPECT_EQ(window->GetEntryState(), c.state) << Label(COrderWindow::kErrorLine);
        if (c.state == 2) {
            EXPECT_EQ(Label(COrderWindow::kErrorLine), c.error);
        }
        // The combination is read once, whether the difference passes or not. Leg 2's symbol is
        // left blank in the criteria although EURINR was typed.
        ASSERT_EQ(db->spreadCriteria.size(), 1u);
        EXPECT_EQ(FieldText(db->spreadCriteria[0].leg1Symbol), "USDINR");
        EXPECT_EQ(FieldText(db->spreadCriteria[0].leg2Symbol), "");
    }
}

TEST_F(MultiLegOrderKeysTest, CrossCurrencyQuantityFollowsLegOneOnTab) {
    Choose(MultiLegOrderKeysW::kTwoLeg);
    window->SetCrossCurrencyMode(true);
    Type(MultiLegOrderKeysW::kCrossValue, "1.5");
    // Leg 2's quantity is leg 1's times the cross value, rounded to a whole number: 7 * 1.5 = 10.5
    // becomes 11, and 8 * 1.5 is 12. The last product would have ten digits, so it is held at
    // 999999999.
    const struct {
        const char* quantity;
        bool back;
        const char* leg2;
    } cases[] = {{"7", false, "11"}, {"8", true, "12"}, {"999999999", false, "999999999"}};
    for (const auto& c : cases) {
        Type(COrderWindow::kQuantity, c.quantity);
        // The quantity follows in both directions of leaving the input.
        if (c.back)
            ShiftTab(COrderWindow::kQuantity);
        else
            Press(COrderWindow::kQuantity, Qt::Key_Tab);
        EXPECT_EQ(Text(MultiLegOrderKeysW::kLeg2Quantity), c.leg2) << c.quantity;
    }
    window->SetCrossCurrencyMode(false);
}

// A click into an input that shows its placeholder takes the placeholder whole: the letters typed
// next replace it, in every leg, as after Tab. A typed text is clicked into as any text.
TEST_F(MultiLegOrderKeysTest, AClickIntoAPlaceholderTakesItWhole) {
    const auto clickAndType = [this](int input, const char* text) {
        CGEdit* edit = window->Field(input);
        // The focus is taken away first, so that the click is what brings it into the input, even
        // if the input had it before.
        window->setFocus();
        const QPointF middle(edit->width() / 2.0, edit->height() / 2.0);
        // A release is reported with no button held any more, which is why the held buttons differ
        // between the two events.
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent click(type, middle, edit->mapToGlobal(middle), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(edit, &click);
        }
        for (const char* c = text; *c; ++c) {
            // Works for capitals and digits, whose character codes are also Qt's key codes; a
            // small letter would give another key.
            QKeyEvent key(QEvent::KeyPress, Qt::Key(*c), Qt::NoModifier, QString(QChar(*c)));
            QCoreApplication::sendEvent(edit, &key);
        }
        Deliver();
        return edit->text().toStdString();
    };
    const struct {
        int input;
        const char* shown;
    } cases[] = {
        {COrderWindow::kSymbol, "SYMBOL"},
        {MultiLegOrderKeysW::kLeg2Symbol, "SYMBOL"},
        {MultiLegOrderKeysW::kLeg2Expiry, "DDMMMYYYY"},
    };
    for (const auto& c : cases) {
        // The placeholder is put in as real text, so only its wording can tell the window that
        // nothing was entered.
        Type(c.input, c.shown); // as the window opened from a blank row shows it
        EXPECT_EQ(clickAndType(c.input, c.input == MultiLegOrderKeysW::kLeg2Expiry ? "2" : "USD"),
                  c.input == MultiLegOrderKeysW::kLeg2Expiry ? "2" : "USD")
            << c.input;
    }
    Type(MultiLegOrderKeysW::kLeg2Symbol, "USDINR");
    // The X joins the symbol already there. Had the click selected the typed text as well, the X
    // would be all that is left.
    EXPECT_NE(clickAndType(MultiLegOrderKeysW::kLeg2Symbol, "X"), "X");
}

TEST_F(MultiLegOrderKeysTest, AClickOnACaptionSelectsTheFocusedInput) {
    CGEdit* quantity = window->Field(COrderWindow::kQuantity);
    quantity->setFocus();
    quantity->setText(QStringLiteral("25"));
    // The selection is removed so that the one found at the end can only come from the click.
    quantity->deselect();
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // The click goes to a caption, which is no input: the focus has to stay on the quantity, and
    // its text gets selected.
    QCoreApplication::sendEvent(window->GetLabel(MultiLegOrderKeysW::kLeg1Caption), &click);
    Deliver();
    EXPECT_EQ(quantity->selectedText(), "25");
}

// A fetched two-leg order of the USDINR future and the TB91 bill.
SpreadDetailsRecord MultiLegOrderKeysFetched() {
    // Zeroed first, so that fields not set below hold nothing left over. The bill leg carries its
    // quote price, the form in which the Enter step records it.
    SpreadDetailsRecord r{};
    r.kind = MultiLegOrderKeysW::kTwoLeg;
    r.proClient = 2;
    r.carriedWord = 1;
    for (int i = 0; i < 2; ++i) {
        SetFieldText(r.legs[i].instrument, i == 0 ? "FUTCUR" : "FUTIRT");
        SetFieldText(r.legs[i].symbol, i == 0 ? "USDINR" : "TB91");
        SetFieldText(r.legs[i].optionType, "XX");
        // No strike applies to a future, hence -1 together with the option type XX.
        r.legs[i].strike = -1;
        r.legs[i].side = std::int16_t(i + 1);
        r.legs[i].remaining = 10;
        SetFieldText(r.legs[i].price, i == 0 ? "83.2500" : "92.5000");
    }
    return r;
}

TEST_F(MultiLegOrderKeysTest, WindowKeysOfAFetchedOrder) {
    const SpreadDetailsRecord order = MultiLegOrderKeysFetched();
    // Modification: Tab on the locked window goes back to editing at leg 1's price.
    gHandler.PostDataMessage(window.get(), Msg::OpenOrPreset, 3, &order, sizeof order);
    Deliver();
    Type(COrderWindow::kQuantity, "20");
    // Locks the window, so that the Tab below has something to unlock.
    window->Submit();
    // The focus goes to the window itself and not to an input, so the key is handled as a window
    // key.
    window->setFocus();
    Key(window.get(), Qt::Key_Tab);
    // A modification is edited in state 3, where a new entry has 2.
    EXPECT_EQ(window->GetEntryState(), 3);
    EXPECT_EQ(Focused(), COrderWindow::kPriceWhole);
    // Cancellation: nothing to edit; the keypad Enter on the window validates it.
    gHandler.PostDataMessage(window.get(), Msg::OpenOrPreset, 4, &order, sizeof order);
    Deliver();
    ASSERT_EQ(window->GetEntryState(), 0);
    window->setFocus();
    Key(window.get(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_NE(window->GetEntryState(), 0);
    EXPECT_EQ(window->GetEntryRecord().noCheck, SpreadOperation::kCancellation);
    // The state reached is kept for comparison: after a cancellation is validated Tab must not
    // open it for editing, as it did for the modification.
    const int validated = window->GetEntryState();
    Key(window.get(), Qt::Key_Tab);
    EXPECT_EQ(window->GetEntryState(), validated);
}

TEST_F(MultiLegOrderKeysTest, GrabOfTwoBillLegsInYield) {
    // Set before Make, so that the new window is built at the larger scale, where captions are
    // most likely to be too narrow.
    gApp.m_fXFactor = 1.28f;
    Make();
    Choose(MultiLegOrderKeysW::kTwoLeg);
    Pick(COrderWindow::kInstrument, "FUTIRT");
    Pick(MultiLegOrderKeysW::kLeg2Instrument, "FUTIRT");
    Pick(MultiLegOrderKeysW::kPriceModeList, "YD");
    Type(COrderWindow::kSymbol, "TB91");
    Type(COrderWindow::kExpiry, "26FEB2026");
    Type(COrderWindow::kQuantity, "1");
    Type(COrderWindow::kPriceWhole, "7.6643");
    Type(MultiLegOrderKeysW::kLeg2Symbol, "TB182");
    Type(MultiLegOrderKeysW::kLeg2Expiry, "26MAR2026");
    Type(MultiLegOrderKeysW::kLeg2Price, "7.9");
    // Steps the yield by 0.0001, from 7.6643 to 7.6644; the Tab after it converts the new price
    // and fills the labels checked below.
    Press(COrderWindow::kPriceWhole, Qt::Key_Up);
    Press(COrderWindow::kPriceWhole, Qt::Key_Tab);
    Press(MultiLegOrderKeysW::kLeg2Price, Qt::Key_Tab);
    EXPECT_EQ(Label(MultiLegOrderKeysW::kLeg1QuotePrice + 1), "7.6644");
    // Leg 2's yield: three slots for leg 1, then one past leg 2's quote.
    EXPECT_EQ(Label(MultiLegOrderKeysW::kLeg1QuotePrice + 4), "7.9000");
    // Every caption holds its text whole.
    for (int i = MultiLegOrderKeysW::kLeg1QuotePrice; i < MultiLegOrderKeysW::kLegLabelCount; ++i) {
        const CGLabel* l = window->GetLabel(i);
        if (l->isHidden()) continue;
        // The text is measured in the caption's own font, so a label that would cut its text fails
        // here with its number and wording.
        EXPECT_LE(QFontMetrics(l->font()).horizontalAdvance(l->text()), l->width())
            << i << " '" << l->text().toStdString() << "'";
    }
    SaveGrab(window->grab().toImage(), "multileg-2l-bills-yield.png");
    // The factor belongs to the application and not to the window, so it is put back for the tests
    // that follow.
    gApp.m_fXFactor = 1.0f;
}

} // namespace
