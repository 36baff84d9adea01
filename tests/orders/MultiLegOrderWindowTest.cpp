/*
 * Drives the multi-leg order window as an operator and the host would, then reads back what it
 * shows. Most tests call Make, which builds the window and posts a first preset, and then change
 * the layout with Choose, type into fields, post further blocks or send key commands. Posted
 * blocks take effect only once Deliver has run, so a check on them comes after it. Results are
 * read as field texts, enabled inputs, focus, the entry state number and the record from
 * BuildEntryRecord. Settings kept in the global gApp outlive a window, so a test that changes one
 * has to have it put back.
 */
#include "orders/MultiLegOrderWindow.h"
#include "controls/GButton.h"
#include "controls/GEdit.h"
#include "controls/GLabel.h"
#include "orders/OrderCommands.h"
#include "orders/OrderRequest.h"
#include "orders/PresetCodes.h"
#include "platform/win/VirtualKeys.h"
#include "protocol/MessageHeader.h"
#include "shell/TraderApp.h"
#include "shell/WindowCreator.h"
#include "shell/WindowKinds.h"
#include "tests/orders/OrdersFixture.h"
#include "tests/orders/SelectionContrast.h"
#include "tests/support/SourceTree.h"

#include <QImage>
#include <QStyle>
#include <QStyleOptionButton>

#include <gtest/gtest.h>

namespace {

using MultiLegOrderWindowW = CMultiLegOrderWindow;

// Holds the window under test and the short helpers that open it, switch its layout and read it.
// Tests name inputs and labels by the window's own id constants, so the helpers take plain ints.
class MultiLegOrderWindowTest : public OrdersFixture {
protected:
    void SetUp() override {
        OrdersFixture::SetUp();
        gApp.CreateFonts();
        LogOnCd();
    }
    void TearDown() override {
        // The window goes before the base fixture is taken down. Left to the member's destructor
        // it would outlive OrdersFixture::TearDown, because gtest destroys the fixture object only
        // afterwards.
        window.reset();
        // The flag lives in gApp, and with it set the order type list offers no spreads. A test
        // that left it at 1 would change the starting layout of the next one.
        gApp.SetOptionChainActive(0);
        OrdersFixture::TearDown();
    }
    // legForm travels in the preset's origin and helps decide which order types are offered. A
    // second call within a test builds the new window before the old one is destroyed, since the
    // assignment releases the old pointer last. References from an earlier call are then dangling.
    MultiLegOrderWindowW& Make(int32_t legForm = PresetSide::kSpreadNone) {
        window = std::make_unique<win::Final<MultiLegOrderWindowW>>();
        window->CreateHandle();
        window->resize(1024, 95);
        OrderPreset p = Preset(PresetOp::kSpreadOrder);
        p.origin = legForm;
        SetFieldText(p.instrument, "FUTCUR");
        Open(p);
        return *window;
    }
    void Open(const OrderPreset& p) {
        // The first number tells the window how to read the block: 0 here brings an OrderPreset,
        // while 3 and 4 in later tests bring a fetched SpreadDetailsRecord. The size goes along
        // because the window checks it before reading a record.
        gHandler.PostDataMessage(window.get(), Msg::OpenOrPreset, 0, &p, sizeof p);
        Deliver();
    }
    void Choose(int type) {
        window->SelectEditItem(MultiLegOrderWindowW::kOrderTypeList,
                               MultiLegOrderWindowW::OrderTypeText(type), 0, 1);
        // The change is announced explicitly after the pick, so that the sides, colours and
        // enabled inputs follow the new order type before the test reads them.
        window->OnFieldChanged(MultiLegOrderWindowW::kOrderTypeList);
    }
    std::string Text(int input) const { return window->FieldText(input).toStdString(); }
    bool Enabled(int input) const { return window->GetInput(input)->isEnabled(); }
    // A hidden label reads as "-", so one string comparison covers both visibility and text. The
    // stored text of a hidden label is deliberately not returned, as it may be left over from an
    // earlier state.
    std::string Label(int label) const {
        const CGLabel* l = window->GetLabel(label);
        return l->isHidden() ? "-" : l->text().toStdString();
    }

    std::unique_ptr<MultiLegOrderWindowW> window;
};

TEST_F(MultiLegOrderWindowTest, KindTwentyOneIsThisWindow) {
    // The order windows have to be installed before the lookup. The test compares the address of
    // the class descriptor, so a different class with equal contents would not pass.
    InstallOrderWindows();
    EXPECT_EQ(CWindowCreator::GetViewClass(kWndMultiLegOrder), &MultiLegOrderWindowW::kClass);
}

TEST_F(MultiLegOrderWindowTest, OrderTypeLayouts) {
    // Each row is the complete look of one layout. In a spread the order type dictates the sides,
    // so side 1 is locked: BSP sells leg 1 and buys leg 2, and SSP does the reverse. 2L and 3L
    // start with BUY on leg 1 but let it be changed.
    const struct {
        int type;
        const char* side1;
        bool side1Enabled;
        const char* side2;
        const char* side3;
        bool leg3Shown;
        bool immediateChecked;
        bool immediateEnabled;
        bool colShown;
        QRgb back;
        // Leg 1's price field has two uses: a spread takes the difference between the legs there,
        // the other types an ordinary price. The placeholder tells which one applies.
        const char* price;
    } cases[] = {
        {MultiLegOrderWindowW::kBuySpread, "SELL", false, "BUY", "", false, false, true, true,
         MultiLegOrderWindowW::kBuyBack, "PRICE DIFF"},
        {MultiLegOrderWindowW::kSellSpread, "BUY", false, "SELL", "", false, false, true, true,
         MultiLegOrderWindowW::kSellBack, "PRICE DIFF"},
        {MultiLegOrderWindowW::kTwoLeg, "BUY", true, "SELL", "", false, true, false, false,
         MultiLegOrderWindowW::kNeutralBack, "ORD PRC"},
        // 3L leaves button 61 as 2L left it.
        {MultiLegOrderWindowW::kThreeLeg, "BUY", true, "SELL", "SELL", true, true, false, false,
         MultiLegOrderWindowW::kNeutralBack, "ORD PRC"},
    };
    // One window serves every row, so each layout starts from what the previous one left. The
    // order of the rows is therefore part of the test: 3L has to follow 2L for its immediate
    // button to read checked and disabled.
    Make();
    for (const auto& c : cases) {
        SCOPED_TRACE(MultiLegOrderWindowW::OrderTypeText(c.type).toStdString());
        Choose(c.type);
        EXPECT_EQ(Text(COrderWindow::kSide), c.side1);
        EXPECT_EQ(Enabled(COrderWindow::kSide), c.side1Enabled);
        EXPECT_EQ(Text(MultiLegOrderWindowW::kLeg2Side), c.side2);
        EXPECT_EQ(Text(MultiLegOrderWindowW::kLeg3Side), c.side3);
        EXPECT_EQ(Enabled(MultiLegOrderWindowW::kLeg3Instrument), c.leg3Shown);
        // Leg 3 is checked twice, by its instrument being enabled and by its caption being
        // visible, so a layout that switches only one of them fails.
        EXPECT_EQ(Label(MultiLegOrderWindowW::kLeg3Caption) != "-", c.leg3Shown);
        EXPECT_EQ(window->ButtonChecked(MultiLegOrderWindowW::kImmediateButton),
                  c.immediateChecked);
        EXPECT_EQ(Enabled(MultiLegOrderWindowW::kImmediateButton), c.immediateEnabled);
        EXPECT_EQ(!window->Button(MultiLegOrderWindowW::kColButton)->isHidden(), c.colShown);
        EXPECT_EQ(window->BackColour().rgb(), c.back);
        EXPECT_EQ(Text(COrderWindow::kPriceWhole), c.price);
        // Spread orders take no leg-2 quantity or price.
        EXPECT_EQ(Enabled(MultiLegOrderWindowW::kLeg2Price),
                  c.type >= MultiLegOrderWindowW::kTwoLeg);
    }
}

TEST_F(MultiLegOrderWindowTest, OrderTypeListFollowsTheLegFormAndTheOptionsChain) {
    Make(4);
    EXPECT_EQ(Text(MultiLegOrderWindowW::kOrderTypeList), "BSP");
    Make(1);
    EXPECT_EQ(Text(MultiLegOrderWindowW::kOrderTypeList), "BSP");
    // The flag is set before the next window is opened, and each case builds a new window, so the
    // text read is the first choice made on opening. With the chain active, leg form 4 starts at
    // 2L instead of BSP.
    gApp.SetOptionChainActive(1);
    Make(4);
    EXPECT_EQ(Text(MultiLegOrderWindowW::kOrderTypeList), "2L");
    // No spreads while the chain is active, and no legs without leg form 4: nothing is offered.
    Make(1);
    EXPECT_EQ(Text(MultiLegOrderWindowW::kOrderTypeList), "");
}

TEST_F(MultiLegOrderWindowTest, TBillLegShowsCaptionsOnlyWhereLegPricesCount) {
    Make();
    window->SelectEditItem(COrderWindow::kInstrument, QStringLiteral("FUTIRT"), 0, 1);
    window->OnFieldChanged(COrderWindow::kInstrument);
    EXPECT_EQ(Label(MultiLegOrderWindowW::kLeg1QuotePrice), "-");
    EXPECT_TRUE(window->Field(MultiLegOrderWindowW::kPriceModeList)->isHidden());
    Choose(MultiLegOrderWindowW::kTwoLeg);
    // The instrument is picked again after the layout change, so the checks below do not depend on
    // whether the change kept the earlier pick.
    window->SelectEditItem(COrderWindow::kInstrument, QStringLiteral("FUTIRT"), 0, 1);
    window->OnFieldChanged(COrderWindow::kInstrument);
    EXPECT_EQ(Label(MultiLegOrderWindowW::kLeg1QuotePrice), "QUOTE PRC");
    // The yield caption is reached as the id after the quote price caption, so these two label ids
    // have to stay adjacent.
    EXPECT_EQ(Label(MultiLegOrderWindowW::kLeg1QuotePrice + 1), "YIELD");
    EXPECT_FALSE(window->Field(MultiLegOrderWindowW::kPriceModeList)->isHidden());
    EXPECT_EQ(Text(MultiLegOrderWindowW::kPriceModeList), "QP");
    // In price mode "YD" a T-bill leg's price is not toggled to "MARKET".
    window->SelectEditItem(MultiLegOrderWindowW::kPriceModeList, QStringLiteral("YD"), 0, 1);
    window->OnFieldChanged(MultiLegOrderWindowW::kPriceModeList);
    EXPECT_EQ(Text(COrderWindow::kPriceWhole), "ORD PRC");
}

TEST_F(MultiLegOrderWindowTest, EmptiedInputsTakeTheirDefaults) {
    Make();
    Choose(MultiLegOrderWindowW::kTwoLeg);
    // Most inputs simply get their placeholder back when empty. A price field also alternates: ""
    // gives "ORD PRC", "ORD PRC" gives "MARKET", and "MARKET" gives "ORD PRC" again. Each row sets
    // its own starting text, so the rows do not depend on one another.
    const struct {
        int input;
        const char* before;
        const char* after;
    } cases[] = {
        {MultiLegOrderWindowW::kLeg2Symbol, "", "SYMBOL"},
        {MultiLegOrderWindowW::kLeg2Expiry, "", "DDMMMYYYY"},
        {MultiLegOrderWindowW::kLeg2Quantity, "", "ORD QTY"},
        {MultiLegOrderWindowW::kLeg2Price, "", "ORD PRC"},
        {MultiLegOrderWindowW::kLeg2Price, "ORD PRC", "MARKET"},
        {MultiLegOrderWindowW::kLeg2Price, "MARKET", "ORD PRC"},
        {COrderWindow::kPriceWhole, "", "ORD PRC"},
    };
    for (const auto& c : cases) {
        window->Field(c.input)->setText(QString::fromLatin1(c.before));
        window->RestoreFieldDefault(c.input);
        EXPECT_EQ(Text(c.input), c.after) << c.input << " from '" << c.before << "'";
    }
    // The default of the leg-1 price depends on the layout: the same empty field that gave "ORD
    // PRC" in 2L gives "PRICE DIFF" in a spread.
    Choose(MultiLegOrderWindowW::kBuySpread);
    window->Field(COrderWindow::kPriceWhole)->setText(QString());
    window->RestoreFieldDefault(COrderWindow::kPriceWhole);
    EXPECT_EQ(Text(COrderWindow::kPriceWhole), "PRICE DIFF");
}

TEST_F(MultiLegOrderWindowTest, StatusLineOfEachEntryState) {
    Make();
    // State 2 is left out because it is the one entered on an error: there the error line is
    // shown, while every row here expects it hidden. States 0 and 4 share a caption and differ
    // only in the prompt, which asks for Enter before validation and for Confirm after it.
    const struct {
        int state;
        const char* caption;
        const char* prompt;
    } cases[] = {
        {0, "MULTILEG ORDER ENTRY", "Press Enter to Validate the Order."},
        {1, "Validating...", "-"},
        {3, "Editing...", "Press Enter to Validate the Order."},
        {4, "MULTILEG ORDER ENTRY", "Press Confirm to Confirm the Order."},
        {5, "Sending to Host...", "-"},
        {6, "MULTILEG Order Complete...", "-"},
    };
    for (const auto& c : cases) {
        window->SetEntryState(c.state);
        EXPECT_EQ(Label(COrderWindow::kStatusLine), c.caption) << c.state;
        EXPECT_EQ(Label(COrderWindow::kPromptLine), c.prompt) << c.state;
        EXPECT_EQ(Label(COrderWindow::kErrorLine), "-") << c.state;
    }
}

TEST_F(MultiLegOrderWindowTest, ErrorsFocusTheInputTheyName) {
    // The mapping is static and needs no window, so it is checked before Make. Several numbers may
    // lead to one input, as 8 and 72 both do to the quantity, and 99 leads to the leg-1
    // instrument.
    const struct {
        int number;
        int input;
    } table[] = {
        {2, COrderWindow::kInstrument},
        {3, COrderWindow::kSymbol},
        {8, COrderWindow::kQuantity},
        {72, COrderWindow::kQuantity},
        {10, COrderWindow::kPriceWhole},
        {12, COrderWindow::kAccount},
        {13, MultiLegOrderWindowW::kImmediateButton},
        {19, COrderWindow::kParticipant},
        {29, MultiLegOrderWindowW::kLeg2Instrument},
        {41, MultiLegOrderWindowW::kLeg3Instrument},
        {43, MultiLegOrderWindowW::kLeg2Price},
        {44, MultiLegOrderWindowW::kLeg3Price},
        {53, MultiLegOrderWindowW::kLeg2Quantity},
        {67, MultiLegOrderWindowW::kLeg3Quantity},
        {24, MultiLegOrderWindowW::kOrderTypeList},
        {9, 9},
        {99, COrderWindow::kInstrument},
    };
    for (const auto& c : table)
        EXPECT_EQ(MultiLegOrderWindowW::ErrorFocusInput(c.number), c.input) << c.number;

    Make();
    window->show();
    window->ShowError(QStringLiteral("Quantity Entered is Invalid"), 8);
    EXPECT_EQ(Label(COrderWindow::kErrorLine), "Quantity Entered is Invalid");
    EXPECT_EQ(Label(COrderWindow::kStatusLine), "-");
    // focusWidget() gives the child that last took the focus inside this window, so the check does
    // not need the window to be the active one on the desktop.
    EXPECT_EQ(window->focusWidget(), window->Field(COrderWindow::kQuantity));
    // The BSP layout disables leg 2's price: its error goes to the leg-1 instrument.
    window->ShowError(QStringLiteral("x"), 43);
    // By the table, error 43 belongs to leg 2's price, but Qt gives no focus to a disabled widget.
    // The fallback keeps the operator on an input that can be used.
    EXPECT_EQ(window->focusWidget(), window->Field(COrderWindow::kInstrument));
}

TEST_F(MultiLegOrderWindowTest, PresetsFillTheLegsInTurn) {
    Make();
    Choose(MultiLegOrderWindowW::kThreeLeg);
    window->show();
    const char* symbols[] = {"USDINR", "EURINR", "GBPINR", "JPYINR"};
    // There are four presets for three legs, so the last leg's symbol is listed twice: the fourth
    // preset overwrites leg 3, turning GBPINR into JPYINR. The checks after the loop make sure
    // legs 1 and 2 were left alone.
    const int legs[] = {COrderWindow::kSymbol, MultiLegOrderWindowW::kLeg2Symbol,
                        MultiLegOrderWindowW::kLeg3Symbol, MultiLegOrderWindowW::kLeg3Symbol};
    for (int i = 0; i < 4; ++i) {
        OrderPreset p = Preset(PresetOp::kSpreadOrder);
        p.origin = PresetSide::kSpreadNone;
        SetFieldText(p.instrument, "FUTCUR");
        SetFieldText(p.symbol, symbols[i]);
        // This is the placeholder of an empty expiry field, so the preset carries no real date.
        SetFieldText(p.expiry, "DDMMMYYYY");
        SetFieldText(p.quantity, "5");
        Open(p);
        EXPECT_EQ(Text(legs[i]), symbols[i]) << i;
    }
    EXPECT_EQ(Text(COrderWindow::kSymbol), "USDINR");
    EXPECT_EQ(Text(MultiLegOrderWindowW::kLeg2Symbol), "EURINR");
    // Leg 1 buys in 2L and 3L: the buy-side quantity goes there.
    EXPECT_EQ(Text(COrderWindow::kQuantity), "5");
}

TEST_F(MultiLegOrderWindowTest, GrabsOfEachOrderType) {
    // The factor is set before Make so that the window is built with it. TearDown does not restore
    // it; the last line of the test does. An ASSERT added in between would return early on failure
    // and leave the factor to later tests, which is why the loop uses EXPECT.
    gApp.m_fXFactor = 1.28f;
    Make();
    window->resize(1024, 95);
    window->show();
    const char* names[] = {"multileg-bsp.png", "multileg-ssp.png", "multileg-2l.png",
                           "multileg-3l.png"};
    // The type also indexes names, so the four order type constants have to run from 0 without
    // gaps in the order of that array. The comparison with kTwoLeg likewise relies on both spreads
    // coming before 2L and 3L.
    for (int type = MultiLegOrderWindowW::kBuySpread; type <= MultiLegOrderWindowW::kThreeLeg;
         ++type) {
        Choose(type);
        if (type >= MultiLegOrderWindowW::kTwoLeg) {
            window->SelectEditItem(MultiLegOrderWindowW::kLeg2Instrument, QStringLiteral("FUTIRT"),
                                   0, 1);
            window->OnFieldChanged(MultiLegOrderWindowW::kLeg2Instrument);
        }
        window->SetEntryState(0);
        // Every shown input holds its text whole.
        for (int i = 0; i < MultiLegOrderWindowW::kInputSlots; ++i) {
            const CGEdit* e = window->Field(i);
            // Not every slot holds an edit field, so Field may return null here. Hidden and empty
            // fields have no text that could be cut off.
            if (!e || e->isHidden() || e->text().isEmpty()) continue;
            // Two pixels of excess are tolerated: in a field 40 wide, text measuring 42 passes and
            // 43 fails.
            EXPECT_LE(QFontMetrics(e->font()).horizontalAdvance(e->text()), e->width() + 2)
                << names[type] << " input " << i << " '" << e->text().toStdString() << "'";
        }
        // So does every shown check box beside its box.
        for (const int b :
             {MultiLegOrderWindowW::kImmediateButton, MultiLegOrderWindowW::kAllOrNoneButton,
              MultiLegOrderWindowW::kColButton}) {
            const CGButton* box = window->Button(b);
            if (box->isHidden()) continue;
            // The style is asked for the contents rectangle because the check mark takes part of
            // the button's width, and how much depends on the style.
            QStyleOptionButton option;
            option.initFrom(box);
            const QRect room =
                box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
            // The "&" marks the shortcut letter and is not drawn, so it is removed before
            // measuring. The text is copied into a new QString because remove changes the string
            // it is called on.
            EXPECT_LE(
                QFontMetrics(box->font()).horizontalAdvance(QString(box->text()).remove(u'&')),
                room.width())
                << names[type] << " button " << b;
        }
        // The client fields show on the order line.
        EXPECT_EQ(Text(COrderWindow::kProClient), "PRO");
        EXPECT_FALSE(window->Field(COrderWindow::kAccount)->isHidden());
        SaveGrab(window->grab().toImage(), names[type]);
    }
    gApp.m_fXFactor = 1.0f;
}

TEST_F(MultiLegOrderWindowTest, SelectedOrderTypeReadsOnEachLayoutsColours) {
    gApp.SetOptionChainActive(0);
    Make(4);
    window->show();
    // 3L is not in the list; it has the same neutral background as 2L in the layout table.
    for (const int type : {MultiLegOrderWindowW::kBuySpread, MultiLegOrderWindowW::kSellSpread,
                           MultiLegOrderWindowW::kTwoLeg}) {
        const std::string name = MultiLegOrderWindowW::OrderTypeText(type).toStdString();
        SCOPED_TRACE(name);
        Choose(type);
        QImage image;
        // SelectionContrast also fills image, so it has to run before the grab is saved. As an
        // EXPECT it lets the picture be saved even when the contrast falls short, which is when it
        // is most useful.
        EXPECT_GE(SelectionContrast(*window->Field(MultiLegOrderWindowW::kOrderTypeList), &image),
                  4.5);
        SaveGrab(image, ("multileg-selected-" + name + ".png").c_str());
    }
}

} // namespace

namespace {

TEST_F(MultiLegOrderWindowTest, FailedChecksAreNeverConfirmed) {
    Make();
    window->show();
    // Only the quantity is filled in. The other leg inputs keep their placeholders, so Submit
    // cannot get past the checks and ends in state 2.
    window->Field(COrderWindow::kQuantity)->setText(QStringLiteral("10"));
    window->Submit();
    ASSERT_EQ(window->GetEntryState(), 2);
    // The text is kept and compared later instead of being spelled out, so the test does not
    // depend on which check fails first.
    const std::string checkError = Label(COrderWindow::kErrorLine);
    ASSERT_NE(checkError, "-");
    // The right Ctrl key on the window confirms only a validated order (or retries a failed
    // send): the record whose leg checks failed stays unsent.
    window->OnWindowKey(win::VK_CONTROL, true);
    EXPECT_EQ(window->GetEntryState(), 2);
    EXPECT_EQ(Label(COrderWindow::kErrorLine), checkError);
    // Tab on the window unlocks the inputs for editing.
    window->OnWindowKey(win::VK_TAB, false);
    EXPECT_EQ(window->GetEntryState(), 3);
    EXPECT_EQ(Label(COrderWindow::kStatusLine), "Editing...");
}

TEST_F(MultiLegOrderWindowTest, EntryRecordOfASpread) {
    Make();
    window->Field(COrderWindow::kSymbol)->setText(QStringLiteral("USDINR"));
    window->Field(COrderWindow::kExpiry)->setText(QStringLiteral("26DEC2026"));
    window->Field(COrderWindow::kQuantity)->setText(QStringLiteral("25"));
    window->Field(COrderWindow::kPriceWhole)->setText(QStringLiteral("-0.0025"));
    window->Field(MultiLegOrderWindowW::kLeg2Symbol)->setText(QStringLiteral("USDINR"));
    window->SelectEditItem(COrderWindow::kProClient, QStringLiteral("CLI"), 0, 1);
    window->Field(COrderWindow::kAccount)->setText(QStringLiteral("C001"));
    window->SetButtonChecked(MultiLegOrderWindowW::kColButton, true);
    // The record is built straight from the inputs, without Submit, so neither validation nor a
    // contract in the database is needed.
    const SpreadDetailsRecord r = window->BuildEntryRecord();
    EXPECT_EQ(r.kind, MultiLegOrderWindowW::kBuySpread);
    // Zero stands for a new order; the same member carries the operation code when a fetched order
    // is modified or cancelled.
    EXPECT_EQ(r.noCheck, 0);
    // A client order is coded 1 here, and a proprietary one 2, as in FetchedTwoLeg.
    EXPECT_EQ(r.proClient, 1);
    EXPECT_EQ(r.col, 1);
    EXPECT_EQ(r.carriedWord, 0);
    EXPECT_EQ(FieldText(r.account), "C001");
    EXPECT_EQ(FieldText(r.legs[0].instrument), "FUTCUR");
    EXPECT_EQ(FieldText(r.legs[0].symbol), "USDINR");
    EXPECT_EQ(FieldText(r.legs[0].price), "-0.0025");
    // A future has no option type or strike, so the record carries "XX" and -1 for them, the same
    // values the contract record of a future has.
    EXPECT_EQ(FieldText(r.legs[0].optionType), "XX");
    EXPECT_EQ(r.legs[0].strike, -1);
    EXPECT_EQ(r.legs[0].remaining, 25);
    EXPECT_EQ(r.legs[0].side, 2); // a buy spread sells leg 1
    EXPECT_EQ(r.legs[1].side, 1);
    EXPECT_EQ(r.legs[0].level, 99);
    EXPECT_EQ(r.legs[0].cover, 'U');
    EXPECT_EQ(r.legs[0].openClose, 'O');
    // The date text has become a number. Only its being set is checked, so the encoding is not
    // tied down here.
    EXPECT_NE(r.legs[0].expiry, 0);
    EXPECT_EQ(FieldText(r.legs[1].symbol), "USDINR");
}

} // namespace

namespace {

// The order window of kind 20: it keeps the replies passed on to it.
class ReplyTarget : public PresetTarget {
public:
    ReplyTarget() : PresetTarget(kWndOrder) {
        OnMessage(Msg::HostMessage, [this](win::WPARAM, win::LPARAM block) {
            ++replies;
            // The receiver of a posted block has to give it back to the pool itself. Only the
            // count is kept, so nothing refers to the block afterwards.
            gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
            return 0;
        });
    }
    int replies = 0;
};

SpreadDetailsRecord FetchedTwoLeg() {
    // Everything not set below stays zero, including openClose and cover of each leg; a test that
    // compares the order with the inputs has to fill these two first.
    SpreadDetailsRecord r{};
    r.kind = MultiLegOrderWindowW::kTwoLeg;
    r.proClient = 2; // proprietary, as a fetched order codes it
    r.allOrNone = 0;
    r.carriedWord = 1;
    for (int i = 0; i < 2; ++i) {
        SetFieldText(r.legs[i].instrument, "FUTCUR");
        SetFieldText(r.legs[i].symbol, i == 0 ? "USDINR" : "EURINR");
        SetFieldText(r.legs[i].optionType, "XX");
        r.legs[i].strike = -1;
        // The legs come out as side 1 with quantity 10 and side 2 with quantity 20, that is BUY 10
        // and SELL 20, so swapped legs show up in the side as well as in the quantity.
        r.legs[i].side = std::int16_t(i + 1);
        r.legs[i].remaining = 10 * (i + 1);
        SetFieldText(r.legs[i].price, i == 0 ? "83.2500" : "90.1000");
    }
    return r;
}

TEST_F(MultiLegOrderWindowTest, FetchedOrdersOpenForModificationAndCancellation) {
    Make();
    const SpreadDetailsRecord order = FetchedTwoLeg();
    // The number 3 opens the record for modification, and 4 below opens the same record for
    // cancellation.
    gHandler.PostDataMessage(window.get(), Msg::OpenOrPreset, 3, &order, sizeof order);
    Deliver();
    EXPECT_EQ(Text(MultiLegOrderWindowW::kOrderTypeList), "2L");
    EXPECT_EQ(Text(COrderWindow::kSymbol), "USDINR");
    EXPECT_EQ(Text(MultiLegOrderWindowW::kLeg2Symbol), "EURINR");
    EXPECT_EQ(Text(COrderWindow::kSide), "BUY");
    EXPECT_EQ(Text(MultiLegOrderWindowW::kLeg2Side), "SELL");
    EXPECT_EQ(Text(COrderWindow::kQuantity), "10");
    EXPECT_EQ(Text(MultiLegOrderWindowW::kLeg2Quantity), "20");
    EXPECT_EQ(Text(MultiLegOrderWindowW::kLeg2Price), "90.1000");
    EXPECT_EQ(Text(COrderWindow::kProClient), "PRO");
    // Modification: the contracts are fixed, quantities and prices stay editable.
    for (const int fixed : {int(COrderWindow::kInstrument), int(COrderWindow::kSymbol),
                            MultiLegOrderWindowW::kLeg2Symbol, MultiLegOrderWindowW::kOrderTypeList,
                            int(COrderWindow::kSide)})
        EXPECT_FALSE(Enabled(fixed)) << fixed;
    for (const int open : {int(COrderWindow::kQuantity), int(COrderWindow::kPriceWhole)})
        EXPECT_TRUE(Enabled(open)) << open;
    EXPECT_FALSE(Enabled(COrderWindow::kAccount)); // a proprietary order has none
    EXPECT_EQ(Label(COrderWindow::kStatusLine), "ORDER MODIFICATION");
    ASSERT_NE(window->GetFetchedOrder(), nullptr);
    EXPECT_EQ(window->BuildEntryRecord().noCheck, SpreadOperation::kModification);

    gHandler.PostDataMessage(window.get(), Msg::OpenOrPreset, 4, &order, sizeof order);
    Deliver();
    EXPECT_EQ(Label(COrderWindow::kStatusLine), "ORDER CANCELLATION");
    // Ids without an input are skipped through the null check, and those between kRemarks and
    // kLeg2Side are not looked at. In a cancellation nothing in the checked ranges may be
    // editable.
    for (int i = 0; i <= MultiLegOrderWindowW::kColButton; ++i)
        if (window->GetInput(i) &&
            (i <= COrderWindow::kRemarks || i >= MultiLegOrderWindowW::kLeg2Side)) {
            EXPECT_FALSE(Enabled(i)) << i;
        }
    EXPECT_EQ(window->BuildEntryRecord().noCheck, SpreadOperation::kCancellation);

    // A block shorter than the record is given back unread.
    SpreadDetailsRecord shortened = FetchedTwoLeg();
    // The changed symbol is the probe: if the window read the block despite its stated size of 100
    // bytes, the field would turn from USDINR to GBPINR.
    SetFieldText(shortened.legs[0].symbol, "GBPINR");
    gHandler.PostDataMessage(window.get(), Msg::OpenOrPreset, 3, &shortened, 100);
    Deliver();
    EXPECT_EQ(Text(COrderWindow::kSymbol), "USDINR");
}

TEST_F(MultiLegOrderWindowTest, RejectionOfAFetchedOrderGoesToTheOrderWindow) {
    auto target = std::make_unique<win::Final<ReplyTarget>>();
    target->CreateHandle();
    // The slot is needed to unregister. That has to happen before the test ends, because target is
    // local and the global registry would otherwise keep a pointer to a destroyed window.
    const int slot = gApp.m_WindowKinds.Register(kWndOrder, target.get());
    Make();
    const SpreadDetailsRecord order = FetchedTwoLeg();
    gHandler.PostDataMessage(window.get(), Msg::OpenOrPreset, 3, &order, sizeof order);
    Deliver();
    MessageHeader rejected{};
    rejected.transCode = 2102;
    rejected.errorCode = 16388;
    rejected.length = sizeof rejected;
    gHandler.PostDataMessage(window.get(), Msg::HostMessage, 1, &rejected, sizeof rejected);
    Deliver();
    EXPECT_EQ(target->replies, 1);
    // A reply too short for its header is given back unread.
    gHandler.PostDataMessage(window.get(), Msg::HostMessage, 1, &rejected, 10);
    Deliver();
    EXPECT_EQ(target->replies, 1);
    gApp.m_WindowKinds.Unregister(kWndOrder, slot);
}

TEST_F(MultiLegOrderWindowTest, UnchangedModificationIsToldBeforeTheLegChecks) {
    Make();
    window->show();
    SpreadDetailsRecord order = FetchedTwoLeg();
    for (SpreadDetailsLeg& leg : order.legs) {
        // FetchedTwoLeg leaves both members zero, while the window's own record has 'O' and 'U'.
        // Without these values the order would count as changed before anything was edited.
        leg.openClose = 'O';
        leg.cover = 'U';
    }
    gHandler.PostDataMessage(window.get(), Msg::OpenOrPreset, 3, &order, sizeof order);
    Deliver();
    window->Submit();
    EXPECT_EQ(window->GetEntryState(), 2);
    EXPECT_EQ(Label(COrderWindow::kErrorLine), "Order Information Unchanged.");
    EXPECT_EQ(window->focusWidget(), window->Field(COrderWindow::kQuantity));
    // A new quantity is a change: the order goes on to the leg checks.
    window->OnWindowKey(win::VK_TAB, false);
    window->Field(COrderWindow::kQuantity)->setText(QStringLiteral("15"));
    window->Submit();
    // Only the disappearance of this message is checked, since the later leg checks may still
    // report an error of their own.
    EXPECT_NE(Label(COrderWindow::kErrorLine), "Order Information Unchanged.");
}

TEST_F(MultiLegOrderWindowTest, DebarredAccountIsNotValidated) {
    ContractRecord future{};
    future.token = 1500;
    future.marketTypes[0] = {'1', 0, 2};
    SetFieldText(future.instrumentName, "FUTCUR");
    SetFieldText(future.symbol, "USDINR");
    SetFieldText(future.optionType, "XX");
    future.strikePrice = -1;
    future.contractValue = 1;
    future.regularLot = 1;
    future.tickSize = 25000;
    future.priceRangeHigh = INT32_MAX;
    future.priceDecimals = 4;
    // With this contract in the database the legs can pass their checks, so that Submit gets as
    // far as the account.
    db->contracts.push_back(future);
    db->debarred = {"C001"};
    db->AddClient("C002", "P0002");
    Make();
    window->show();
    window->Field(COrderWindow::kSymbol)->setText(QStringLiteral("USDINR"));
    window->Field(COrderWindow::kExpiry)->setText(QStringLiteral("26DEC2026"));
    window->Field(COrderWindow::kQuantity)->setText(QStringLiteral("25"));
    window->Field(COrderWindow::kPriceWhole)->setText(QStringLiteral("0.0100"));
    window->Field(MultiLegOrderWindowW::kLeg2Symbol)->setText(QStringLiteral("USDINR"));
    window->Field(MultiLegOrderWindowW::kLeg2Expiry)->setText(QStringLiteral("30JAN2027"));
    window->SelectEditItem(COrderWindow::kProClient, QStringLiteral("CLI"), 0, 1);
    window->OnFieldChanged(COrderWindow::kProClient);
    window->Field(COrderWindow::kParticipant)->setText(QStringLiteral("M1234"));

    const struct {
        int debarredFlag;
        const char* account;
        // Refusal needs both the flag and a listed account: C001 is stopped with the flag at 1 and
        // let through at 0, and C002 passes even with the flag at 1.
        bool debarred;
    } table[] = {{1, "C001", true}, {0, "C001", false}, {1, "C002", false}};
    // C002 has to stay the last row: the participant check after the loop reads what that
    // account's Submit left in the field, P0002 in place of the typed M1234.
    for (const auto& c : table) {
        gApp.m_bDebarredClients = c.debarredFlag;
        window->Field(COrderWindow::kAccount)->setText(QString::fromLatin1(c.account));
        window->Submit();
        const std::string error = Label(COrderWindow::kErrorLine);
        EXPECT_EQ(error == "The Account is debarred from trading", c.debarred)
            << c.account << error;
        if (c.debarred) {
            EXPECT_EQ(window->GetEntryState(), 2);
            EXPECT_EQ(window->focusWidget(), window->Field(COrderWindow::kAccount));
        }
        // Tab puts the window back into editing, so that each row submits afresh and not from the
        // state the previous row ended in.
        window->OnWindowKey(win::VK_TAB, false);
    }
    // The client master's participant of a known account replaces the typed one.
    EXPECT_EQ(Text(COrderWindow::kParticipant), "P0002");
    // TearDown does not restore this global flag, so the test does.
    gApp.m_bDebarredClients = 0;
}

} // namespace

namespace {

TEST_F(MultiLegOrderWindowTest, UnknownPresetContractIsToldBeforeShowing) {
    Make();
    window->show();
    OrderPreset p = Preset(PresetOp::kSpreadOrder);
    p.origin = PresetSide::kSpreadNone;
    SetFieldText(p.instrument, "FUTCUR");
    SetFieldText(p.symbol, "NOSUCH");
    // Unlike the placeholder used in the other presets, this is a real date, so the preset names
    // one particular contract, which cannot be found.
    SetFieldText(p.expiry, "26DEC2026");
    Open(p);
    EXPECT_EQ(window->GetEntryState(), 2);
    EXPECT_EQ(Label(COrderWindow::kErrorLine), "Data not available");
    EXPECT_EQ(window->focusWidget(), window->Field(COrderWindow::kInstrument));
    // The preset is not shown.
    EXPECT_NE(Text(COrderWindow::kSymbol), "NOSUCH");
}

} // namespace

namespace {

TEST_F(MultiLegOrderWindowTest, KeypadCommandsActOnTheLegs) {
    Make();
    window->show();
    window->activateWindow();
    // "-" turns the sign of a price difference.
    window->Field(COrderWindow::kPriceWhole)->setFocus();
    window->Field(COrderWindow::kPriceWhole)->setText(QStringLiteral("0.0025"));
    // setText leaves the cursor at the end; it is moved to the front, where the sign belongs.
    window->Field(COrderWindow::kPriceWhole)->setCursorPosition(0);
    window->OnCmdMsg(OrderCommand::kSellKeypad);
    EXPECT_EQ(Text(COrderWindow::kPriceWhole), "-0.0025");
    // "/" puts the price-difference placeholder back.
    window->OnCmdMsg(MultiLegOrderWindowW::kKeypadDefault);
    EXPECT_EQ(Text(COrderWindow::kPriceWhole), "PRICE DIFF");
    // In 2L it turns leg 1's price to "MARKET" and back.
    Choose(MultiLegOrderWindowW::kTwoLeg);
    window->Field(COrderWindow::kPriceWhole)->setFocus();
    window->OnCmdMsg(MultiLegOrderWindowW::kKeypadDefault);
    EXPECT_EQ(Text(COrderWindow::kPriceWhole), "MARKET");
    window->OnCmdMsg(MultiLegOrderWindowW::kKeypadDefault);
    EXPECT_EQ(Text(COrderWindow::kPriceWhole), "ORD PRC");
    // "*" clears the legs but keeps the layout's fixed sides.
    window->Field(MultiLegOrderWindowW::kLeg2Symbol)->setText(QStringLiteral("EURINR"));
    window->Field(COrderWindow::kSymbol)->setText(QStringLiteral("USDINR"));
    Choose(MultiLegOrderWindowW::kBuySpread);
    // Leg 2's symbol is typed again after the switch to BSP, so there is something to clear even
    // if the new layout reset it.
    window->Field(MultiLegOrderWindowW::kLeg2Symbol)->setText(QStringLiteral("EURINR"));
    window->OnCmdMsg(MultiLegOrderWindowW::kKeypadClear);
    EXPECT_EQ(Text(COrderWindow::kSymbol), "SYMBOL");
    EXPECT_EQ(Text(MultiLegOrderWindowW::kLeg2Symbol), "SYMBOL");
    EXPECT_EQ(Text(MultiLegOrderWindowW::kLeg2Side), "BUY");
    EXPECT_EQ(Text(MultiLegOrderWindowW::kOrderTypeList), "BSP");
}

} // namespace
