// The multi-leg order window opened from presets: the cross-currency pair of a market watch's
// cross-currency row, the spread row's price difference, the quantities and prices each leg takes
// from a preset, treasury-bill prices in the price mode shown; and the entry record of spread,
// two-leg and three-leg orders as the request that reaches the interactive link.

#include "controls/GButton.h"
#include "controls/GEdit.h"
#include "controls/GLabel.h"
#include "orders/MultiLegOrderWindow.h"
#include "orders/OrderRequest.h"
#include "orders/SentRequest.h"
#include "platform/win/VirtualKeys.h"
#include "protocol/MessageHeader.h"
#include "protocol/Wire.h"
#include "responses/HostTransaction.h"
#include "services/DataPaths.h"
#include "services/Messages.h"
#include "tests/orders/OrdersFixture.h"
#include "tests/platform/WinTestSupport.h"

#include "tests/support/SourceTree.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

namespace {

using MultiLegOrderPresetsW = CMultiLegOrderWindow;
using O = COrderWindow;

// A market watch whose selected row is a spread or cross-currency row with its prices.
class MultiLegOrderPresetsWatch : public PresetTarget {
public:
    MultiLegOrderPresetsWatch() : PresetTarget(kWndMarketWatch) {}
    // Masking the side with 1 turns side 1 (buy) into index 1 and side 2 (sell) into index 0. A
    // row of another kind answers with a null string, so a test can leave prices filled and switch
    // only rowKind.
    QString GetSelSpreadRowPrice(int side) const override {
        return rowKind == WatchRowKind::kSpread ? prices[side & 1] : QString();
    }
    QString GetSelCrossCurRowPrice(int side) const override {
        return rowKind == WatchRowKind::kCrossCurrency ? prices[side & 1] : QString();
    }
    QString prices[2]; // [0] a sell's (side 2), [1] a buy's (side 1)
};

// Holds the watch and the multi-leg window that the preset tests drive. A test sets the row kind
// and prices on the watch, sends a preset with Open and reads the result through Text, Enabled and
// Label. The wire tests further down build on the same fixture.
class MultiLegPresetTest : public OrdersFixture {
protected:
    void SetUp() override {
        OrdersFixture::SetUp();
        gApp.CreateFonts();
        LogOnCd();
        // The raw watch pointer stays valid after the move into targets, because moving a
        // unique_ptr hands over ownership and leaves the object where it is. The watch is
        // registered under its window kind before the order window exists, so it can already be
        // found when the first preset opens.
        auto w = std::make_unique<win::Final<MultiLegOrderPresetsWatch>>();
        w->CreateHandle();
        gApp.m_WindowKinds.Register(kWndMarketWatch, w.get());
        w->show();
        watch = w.get();
        targets.push_back(std::move(w));
        window = std::make_unique<win::Final<MultiLegOrderPresetsW>>();
        window->CreateHandle();
        window->resize(1024, 95);
    }
    void TearDown() override {
        // The window goes first, while what the base fixture set up still exists. The two flags
        // belong to the global gApp, so a value left here would carry over into the next test.
        window.reset();
        gApp.m_bDefaultFromMW = 0;
        gApp.m_bCrossCurrency = 0;
        OrdersFixture::TearDown();
    }
    void Open(const OrderPreset& p) {
        // Mode 0 opens an entry from a preset; other tests post the same message with 3 for a
        // modification and 4 for a cancellation, with a SpreadDetailsRecord as data. The caller's
        // preset outlives Deliver, and the checks read the window straight after it.
        gHandler.PostDataMessage(window.get(), Msg::OpenOrPreset, 0, &p, sizeof p);
        Deliver();
    }
    static OrderPreset Leg(const char* instrument, const char* symbol, int16_t side) {
        // Fills one contract and leaves the expiry at its placeholder. Quantities, prices and the
        // second contract are left to the test, which sets just the fields its case is about.
        OrderPreset p = Preset(PresetOp::kSpreadOrder, side);
        p.origin = PresetSide::kSpreadNone;
        p.source = 1;
        SetFieldText(p.instrument, instrument);
        SetFieldText(p.symbol, symbol);
        SetFieldText(p.expiry, "DDMMMYYYY");
        return p;
    }
    std::string Text(int input) const { return window->FieldText(input).toStdString(); }
    bool Enabled(int input) const { return window->GetInput(input)->isEnabled(); }
    std::string Label(int label) const {
        const CGLabel* l = window->GetLabel(label);
        // A hidden label reads as "-", which tells it apart from a shown label with empty text.
        // Tests compare with "-" to require that the error or status line is not shown.
        return l->isHidden() ? "-" : l->text().toStdString();
    }
    void Choose(int type) {
        // Selecting the list item and reporting the change are two separate steps here. The price
        // mode and client lists are driven by the same pair of calls.
        window->SelectEditItem(MultiLegOrderPresetsW::kOrderTypeList,
                               MultiLegOrderPresetsW::OrderTypeText(type), 0, 1);
        window->OnFieldChanged(MultiLegOrderPresetsW::kOrderTypeList);
    }

    MultiLegOrderPresetsWatch* watch = nullptr;
    std::unique_ptr<win::Final<MultiLegOrderPresetsW>> window;
};

// A buy or a sell on a cross-currency row: "BUY" takes the row's offer as its cross rate.
TEST_F(MultiLegPresetTest, ACrossCurrencyRowOpensItsTwoLegsLinkedByTheCrossRate) {
    watch->rowKind = WatchRowKind::kCrossCurrency;
    watch->prices[1] = QStringLiteral("1.0850");
    watch->prices[0] = QStringLiteral("1.0840");
    // Both sides index the same two prices: a buy has side 1 and reads prices[1], 1.0850, and a
    // sell has side 2 and reads prices[0], 1.0840. Leg 2 takes the opposite side of leg 1.
    const struct {
        int16_t side;
        const char *leg1Side, *leg2Side, *rate;
        QRgb back;
    } cases[] = {{PresetSide::kBuy, "BUY", "SELL", "1.0850", O::kBuyBack},
                 {PresetSide::kSell, "SELL", "BUY", "1.0840", O::kSellBack}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.side);
        OrderPreset p = Leg("FUTCUR", "EURINR", c.side);
        p.multiLegValue = 0;
        SetFieldText(p.leg2Instrument, "FUTCUR");
        SetFieldText(p.leg2Symbol, "USDINR");
        SetFieldText(p.leg2Expiry, "DDMMMYYYY");
        // Quantity and price belong to leg 1, secondQuantity and multiLegText to leg 2. The second
        // quantity is shown as given and not worked out again: at the sell's rate 100 x 1.0840 is
        // 108.4, yet 109 is expected for both sides.
        SetFieldText(p.quantity, "100");
        SetFieldText(p.secondQuantity, "109");
        SetFieldText(p.price, "MARKET");
        SetFieldText(p.multiLegText, "MARKET");
        Open(p);
        // Fatal on failure, since the checks that follow have a meaning only once the pair has
        // opened in cross-currency mode.
        ASSERT_TRUE(window->InCrossCurrencyMode());
        EXPECT_EQ(Text(MultiLegOrderPresetsW::kOrderTypeList), "2L");
        EXPECT_EQ(Text(O::kSymbol), "EURINR");
        EXPECT_EQ(Text(MultiLegOrderPresetsW::kLeg2Symbol), "USDINR");
        EXPECT_EQ(Text(O::kSide), c.leg1Side);
        EXPECT_EQ(Text(MultiLegOrderPresetsW::kLeg2Side), c.leg2Side);
        EXPECT_EQ(Text(O::kQuantity), "100");
        EXPECT_EQ(Text(MultiLegOrderPresetsW::kLeg2Quantity), "109");
        EXPECT_EQ(Text(O::kPriceWhole), "MARKET");
        EXPECT_EQ(Text(MultiLegOrderPresetsW::kLeg2Price), "MARKET");
        EXPECT_EQ(Text(MultiLegOrderPresetsW::kCrossValue), c.rate);
        EXPECT_FALSE(window->Field(MultiLegOrderPresetsW::kCrossValue)->isHidden());
        EXPECT_EQ(window->BackColour().rgb(), c.back);
        EXPECT_TRUE(window->ButtonChecked(MultiLegOrderPresetsW::kImmediateButton));
        // The row fixes the contracts and sides of both legs.
        for (const int fixed :
             {int(O::kSide), int(O::kInstrument), int(O::kSymbol), int(O::kExpiry),
              MultiLegOrderPresetsW::kLeg2Side, MultiLegOrderPresetsW::kLeg2Instrument,
              MultiLegOrderPresetsW::kLeg2Symbol})
            EXPECT_FALSE(Enabled(fixed)) << fixed;
        EXPECT_TRUE(Enabled(O::kQuantity));
        EXPECT_EQ(window->focusWidget(), window->Field(O::kQuantity));
        // Ends the first pair so that the next case opens from a window that is out of the mode,
        // as the end of this test confirms for CloseView.
        window->CloseView();
    }

    // Leg 1's quantity typed, Tab: leg 2's quantity follows the rate, rounded.
    OrderPreset p = Leg("FUTCUR", "EURINR", PresetSide::kBuy);
    SetFieldText(p.leg2Instrument, "FUTCUR");
    SetFieldText(p.leg2Symbol, "USDINR");
    Open(p);
    // The watch still shows the cross-currency row with an offer of 1.0850, and this preset brings
    // no quantities. The 271 expected below can therefore come only from the typed 250 and the
    // rate, after Tab leaves the field.
    window->Field(O::kQuantity)->setText(QStringLiteral("250"));
    wintest::PressAndRelease(window->Field(O::kQuantity), Qt::Key_Tab, Qt::NoModifier);
    Deliver();
    EXPECT_EQ(Text(MultiLegOrderPresetsW::kLeg2Quantity), "271"); // 1.0850 x 250 = 271.25

    // Closing leaves the mode; an order from another row opens without it.
    window->CloseView();
    EXPECT_FALSE(window->InCrossCurrencyMode());
    watch->rowKind = 1;
    Open(Leg("FUTCUR", "USDINR", PresetSide::kBuy));
    EXPECT_FALSE(window->InCrossCurrencyMode());
    EXPECT_TRUE(window->Field(MultiLegOrderPresetsW::kCrossValue)->isHidden());
    EXPECT_EQ(Text(O::kSymbol), "USDINR");
}

// The check before showing covers the legs filled so far and the preset's, no further.
TEST_F(MultiLegPresetTest, APresetsContractIsCheckedUpToItsOwnLeg) {
    // A future is recorded with option type "XX" and strike -1. Without this record the first
    // preset would name a contract that the test itself never put into the database.
    ContractRecord future{};
    future.token = 1500;
    SetFieldText(future.instrumentName, "FUTCUR");
    SetFieldText(future.symbol, "USDINR");
    SetFieldText(future.optionType, "XX");
    future.strikePrice = -1;
    db->contracts.push_back(future);
    OrderPreset p = Leg("FUTCUR", "USDINR", PresetSide::kBuy);
    SetFieldText(p.expiry, "26DEC2026");
    // Leg 1 is filled and leg 2 is still empty, yet the state stays 0 and no error shows. An empty
    // later leg must not fail the check.
    Open(p);
    EXPECT_EQ(window->GetEntryState(), 0) << Label(O::kErrorLine);
    EXPECT_EQ(Text(O::kSymbol), "USDINR");
    EXPECT_EQ(Label(O::kErrorLine), "-");

    SetFieldText(p.symbol, "NOSUCH");
    // The window has not been closed, so this preset goes to leg 2. Its unknown symbol gives state
    // 2 and puts the focus on leg 2's instrument, while leg 1 keeps the USDINR contract it already
    // had.
    Open(p);
    EXPECT_EQ(window->GetEntryState(), 2);
    EXPECT_EQ(Label(O::kErrorLine), "Data not available");
    EXPECT_EQ(window->focusWidget(), window->Field(MultiLegOrderPresetsW::kLeg2Instrument));
    EXPECT_EQ(Text(O::kSymbol), "USDINR");
}

// The preset's side picks the layout, BSP for a buy and SSP for a sell. The price field starts
// from the row's difference or keeps its "PRICE DIFF" placeholder, depending on the quantity, the
// source, the leg mark and the default-from-watch flag.
TEST_F(MultiLegPresetTest, ASpreadLayoutStartsFromTheSpreadRowsPriceDifference) {
    watch->rowKind = WatchRowKind::kSpread;
    watch->prices[1] = QStringLiteral("0.0125");
    watch->prices[0] = QStringLiteral("-0.0100");
    // Apart from the sell, each case differs from the first in what decides the price. A
    // placeholder quantity, a market-by-price source or a mark of 3 blocks the row's price, and
    // for market by price the flag lets it through again: the offer of 0.0125 comes back.
    const struct {
        const char* name;
        int16_t side, source;
        const char* quantity;
        int mark, defaultFromWatch;
        const char* shown;
    } cases[] = {
        {"a buy", PresetSide::kBuy, 1, "10", 0, 0, "0.0125"},
        {"a sell", PresetSide::kSell, 1, "10", 0, 0, "-0.0100"},
        {"no quantity", PresetSide::kBuy, 1, "ORD QTY", 0, 0, "PRICE DIFF"},
        {"a market by price", PresetSide::kBuy, PresetSource::kMarketByPrice, "10", 0, 0,
         "PRICE DIFF"},
        {"a market by price, defaults from the watch", PresetSide::kBuy,
         PresetSource::kMarketByPrice, "10", 0, 1, "0.0125"},
        {"a row of leg type 3", PresetSide::kBuy, 1, "10", 3, 0, "PRICE DIFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gApp.m_bDefaultFromMW = c.defaultFromWatch;
        // An Open on a window with a leg already filled would go on to the next leg. Closing and
        // hiding makes each case begin a new order.
        window->CloseView();
        window->hide();
        OrderPreset p = Leg("FUTCUR", "USDINR", c.side);
        p.source = c.source;
        p.multiLegValue = c.mark;
        SetFieldText(p.quantity, c.quantity);
        // The row's second contract is leg 2.
        SetFieldText(p.leg2Instrument, "FUTCUR");
        SetFieldText(p.leg2Symbol, "USDINR");
        SetFieldText(p.leg2Expiry, "29JAN2027");
        Open(p);
        EXPECT_EQ(Text(MultiLegOrderPresetsW::kOrderTypeList),
                  c.side == PresetSide::kSell ? "SSP" : "BSP");
        EXPECT_EQ(Text(O::kPriceWhole), c.shown);
        EXPECT_EQ(Text(MultiLegOrderPresetsW::kLeg2Symbol), "USDINR");
        EXPECT_EQ(Text(MultiLegOrderPresetsW::kLeg2Expiry), "29JAN2027");
    }
}

// A preset's own quantity and price are its side's; a leg of the other side takes the second
// pair. A sell from a row brings the bid first and the offer second.
TEST_F(MultiLegPresetTest, EachLegTakesTheQuantityAndPriceOfItsSide) {
    // Both cases expect the same result because the buy side is 7 at 80.0200 and the sell side 5
    // at 80.0100 either way. For a sell preset the own pair is 5 at 80.0100, so leg 1, which buys,
    // has to take the second pair, 7 at 80.0200.
    const struct {
        int16_t side;
        const char *leg1Quantity, *leg1Price, *leg2Quantity, *leg2Price;
    } cases[] = {{PresetSide::kBuy, "7", "80.0200", "5", "80.0100"},
                 {PresetSide::kSell, "7", "80.0200", "5", "80.0100"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.side);
        window->CloseView();
        window->hide();
        const bool buy = c.side == PresetSide::kBuy;
        OrderPreset p = Leg("FUTCUR", "USDINR", c.side);
        SetFieldText(p.quantity, buy ? "7" : "5");
        SetFieldText(p.price, buy ? "80.0200" : "80.0100");
        SetFieldText(p.secondQuantity, buy ? "5" : "7");
        SetFieldText(p.multiLegText, buy ? "80.0100" : "80.0200");
        Open(p);
        Choose(MultiLegOrderPresetsW::kTwoLeg);
        // The first Open brings up the window and the layout is then switched to two legs. Putting
        // the placeholder back into the symbol marks leg 1 as unfilled, so the next Open fills leg
        // 1 again instead of leg 2.
        window->Field(O::kSymbol)->setText(QStringLiteral("SYMBOL"));
        Open(p); // leg 1 buys
        SetFieldText(p.symbol, "EURINR");
        Open(p); // leg 2 sells
        EXPECT_EQ(Text(MultiLegOrderPresetsW::kLeg2Symbol), "EURINR");
        EXPECT_EQ(Text(O::kQuantity), c.leg1Quantity);
        EXPECT_EQ(Text(O::kPriceWhole), c.leg1Price);
        EXPECT_EQ(Text(MultiLegOrderPresetsW::kLeg2Quantity), c.leg2Quantity);
        EXPECT_EQ(Text(MultiLegOrderPresetsW::kLeg2Price), c.leg2Price);
    }
}

TEST_F(MultiLegPresetTest, ATreasuryBillLegShowsThePresetPriceInThePriceMode) {
    // The expected yield and valuation come from the same conversion functions of gHandler. The
    // test therefore checks which number lands in which place and with four decimals, not the
    // arithmetic of the conversion.
    const double quote = 95.5;
    const QString yield = QString::asprintf("%.4lf", gHandler.TBillYieldFromQuotePrice(quote));
    const QString valuation =
        QString::asprintf("%.4lf", gHandler.TBillValuationFromQuotePrice(quote));
    // The last case has a price of "0", which counts as no price: the field keeps "ORD PRC" and
    // the three captions show their names, although the mode is yield.
    const struct {
        const char* mode;
        const char* price;
        QString shown, yieldCaption, valuationCaption;
    } cases[] = {
        {"YD", "95.5000", yield, yield, valuation},
        {"VP", "95.5000", valuation, yield, valuation},
        {"QP", "95.5000", QStringLiteral("95.5000"), QStringLiteral("YIELD"),
         QStringLiteral("VAL PRC")},
        {"YD", "0", QStringLiteral("ORD PRC"), QStringLiteral("YIELD"), QStringLiteral("VAL PRC")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.price);
        window->CloseView();
        window->hide();
        // This first preset takes leg 1 with an ordinary future, so that the treasury bill opened
        // below lands on leg 2. The price mode is chosen in between and is already in force when
        // the bill's price arrives.
        Open(Leg("FUTCUR", "USDINR", PresetSide::kBuy));
        Choose(MultiLegOrderPresetsW::kTwoLeg);
        window->SelectEditItem(MultiLegOrderPresetsW::kPriceModeList, QString::fromLatin1(c.mode),
                               0, 1);
        window->OnFieldChanged(MultiLegOrderPresetsW::kPriceModeList);
        OrderPreset p = Leg("FUTIRT", "TBILL91", PresetSide::kSell);
        SetFieldText(p.price, c.price);
        Open(p); // leg 2 sells: its own price
        EXPECT_EQ(window->FieldText(MultiLegOrderPresetsW::kLeg2Price), c.shown);
        // A leg has three captions in the order quote, yield, valuation, so leg 2's start three
        // after leg 1's quote caption. In QP mode the price field itself shows the quote and the
        // captions keep their names; in YD and VP they carry the numbers.
        const int captions = MultiLegOrderPresetsW::kLeg1QuotePrice + 3;
        EXPECT_EQ(Label(captions), std::string(c.mode) == "QP" || std::string(c.price) == "0"
                                       ? "QUOTE PRC"
                                       : "95.5000");
        EXPECT_EQ(Label(captions + 1), c.yieldCaption.toStdString());
        EXPECT_EQ(Label(captions + 2), c.valuationCaption.toStdString());
    }
}

// A fetched client order turned proprietary and back to a client's in its modification gets
// its own account and participant again; an entry starts from the placeholder.
TEST_F(MultiLegPresetTest, AFetchedClientOrderKeepsItsAccountThroughTheClientLayouts) {
    SpreadDetailsRecord order{};
    order.kind = MultiLegOrderPresetsW::kTwoLeg;
    // In a fetched order 1 means a client's order and 2 a proprietary one. The entry record codes
    // proprietary as 0 instead, as the wire tests show.
    order.proClient = 1;
    SetFieldText(order.account, "C009");
    SetFieldText(order.participant, "P0009");
    for (SpreadDetailsLeg& leg : order.legs) {
        SetFieldText(leg.instrument, "FUTCUR");
        SetFieldText(leg.symbol, "USDINR");
        leg.strike = -1;
    }
    gHandler.PostDataMessage(window.get(), Msg::OpenOrPreset, 3, &order, sizeof order);
    Deliver();
    ASSERT_EQ(Text(O::kAccount), "C009");
    const auto turn = [this](const char* proClient) {
        window->SelectEditItem(O::kProClient, QString::fromLatin1(proClient), 0, 1);
        window->OnFieldChanged(O::kProClient);
    };
    // Turning to PRO overwrites the account field with M1234. When CLI comes back, C009 can thus
    // not be read from the field and has to come from what was kept of the fetched order.
    turn("PRO");
    EXPECT_EQ(Text(O::kAccount), "M1234");
    turn("CLI");
    EXPECT_EQ(Text(O::kAccount), "C009");
    EXPECT_EQ(Text(O::kParticipant), "P0009");

    window->CloseView();
    window->hide();
    // A new entry in the same window must not inherit the fetched order's account. Turning it to a
    // client order shows the "ACCOUNT" placeholder and not C009.
    Open(Leg("FUTCUR", "USDINR", PresetSide::kBuy));
    turn("CLI");
    EXPECT_EQ(Text(O::kAccount), "ACCOUNT");
}

// The cross-currency pair, and a two-leg order whose second leg is a treasury bill priced by
// yield: every shown input and caption holds its text whole.
TEST_F(MultiLegPresetTest, GrabsOfACrossCurrencyPairAndATreasuryBillLeg) {
    // The factor is a global, so the window is destroyed and built again to be created under 1.28.
    // The test sets the factor back to 1.0 at its end.
    gApp.m_fXFactor = 1.28f;
    window.reset();
    window = std::make_unique<win::Final<MultiLegOrderPresetsW>>();
    window->CreateHandle();
    window->resize(1024, 95);
    // Measures the shown text of each input and label against its width, with two pixels of
    // tolerance, then saves a picture under the given name. Empty slots and hidden controls are
    // skipped, and a text that is too wide is reported without ending the loop, so one run lists
    // them all.
    const auto fits = [this](const char* name) {
        for (int i = 0; i < MultiLegOrderPresetsW::kInputSlots; ++i) {
            const CGEdit* e = window->Field(i);
            if (!e || e->isHidden() || e->text().isEmpty()) continue;
            EXPECT_LE(QFontMetrics(e->font()).horizontalAdvance(e->text()), e->width() + 2)
                << name << " input " << i << " '" << e->text().toStdString() << "'";
        }
        for (int l = 0; l < MultiLegOrderPresetsW::kLegLabelCount; ++l) {
            const CGLabel* label = window->GetLabel(l);
            if (!label || label->isHidden() || label->text().isEmpty()) continue;
            EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()),
                      label->width() + 2)
                << name << " label " << l << " '" << label->text().toStdString() << "'";
        }
        SaveGrab(window->grab().toImage(), name);
    };

    watch->rowKind = WatchRowKind::kCrossCurrency;
    // A sell reads index 0 alone, so the buy price is left unset. The second quantity below agrees
    // with this rate: 100 x 1.0840 is 108.4, rounded to 108.
    watch->prices[0] = QStringLiteral("1.0840");
    OrderPreset cross = Leg("FUTCUR", "EURINR", PresetSide::kSell);
    cross.multiLegValue = 0;
    SetFieldText(cross.leg2Instrument, "FUTCUR");
    SetFieldText(cross.leg2Symbol, "USDINR");
    SetFieldText(cross.leg2Expiry, "29JAN2027");
    SetFieldText(cross.expiry, "DDMMMYYYY");
    SetFieldText(cross.quantity, "100");
    SetFieldText(cross.secondQuantity, "108");
    SetFieldText(cross.price, "MARKET");
    SetFieldText(cross.multiLegText, "MARKET");
    Open(cross);
    ASSERT_TRUE(window->InCrossCurrencyMode());
    fits("multileg-cross-currency.png");

    window->CloseView();
    window->hide();
    watch->rowKind = 1;
    Open(Leg("FUTCUR", "USDINR", PresetSide::kBuy));
    Choose(MultiLegOrderPresetsW::kTwoLeg);
    window->Field(O::kQuantity)->setText(QStringLiteral("10"));
    window->Field(O::kPriceWhole)->setText(QStringLiteral("83.2500"));
    // Yield mode is set before the bill opens, so its 95.5000 is turned into a yield in leg 2's
    // price field and the captions fill with numbers. That gives the longer texts whose fit is
    // measured.
    window->SelectEditItem(MultiLegOrderPresetsW::kPriceModeList, QStringLiteral("YD"), 0, 1);
    window->OnFieldChanged(MultiLegOrderPresetsW::kPriceModeList);
    OrderPreset bill = Leg("FUTIRT", "TBILL91", PresetSide::kSell);
    SetFieldText(bill.quantity, "5");
    SetFieldText(bill.price, "95.5000");
    Open(bill);
    // Makes sure the bill really took leg 2 before the layout is measured; otherwise the grab
    // would show another order than its name says.
    ASSERT_EQ(Text(MultiLegOrderPresetsW::kLeg2Instrument), "FUTIRT");
    fits("multileg-2l-tbill-yield.png");
    gApp.m_fXFactor = 1.0f;
}

// The entry record of each order type and what the interactive link receives of it.
class MultiLegWireTest : public MultiLegPresetTest {
protected:
    void SetUp() override {
        MultiLegPresetTest::SetUp();
        gApp.InstallPathInputs();
        SetFieldText(gApp.m_ConfigStores[kMarketCD].m_Profile.LogDrive, "D");
        gApp.m_Sessions[kMarketCD].m_nUserId = 1001;
        // Tokens run in the order of the list: USDINR 1500, EURINR 1501, GBPINR 1502. The entry
        // test looks for these numbers in the request to see which contract each leg names.
        int32_t token = 1500;
        for (const char* symbol : {"USDINR", "EURINR", "GBPINR"}) {
            ContractRecord c{};
            c.token = token++;
            SetFieldText(c.instrumentName, "FUTCUR");
            SetFieldText(c.symbol, symbol);
            SetFieldText(c.optionType, "XX");
            c.strikePrice = -1;
            c.marketTypes[0] = {'1', 0, 2};
            c.contractValue = 1;
            c.regularLot = 1;
            // Prices are integers scaled by ten million, as 83.2500 going out as 832500000 shows.
            // A tick of 25000 is thus 0.0025, and the upper limit of INT32_MAX is about 214.74,
            // above the highest price typed here, 105.5000.
            c.tickSize = 25000;
            c.priceRangeHigh = INT32_MAX;
            c.priceDecimals = 4;
            c.indicatorB = '3';
            db->contracts.push_back(c);
        }
        db->AddClient("C001", "M1234");
        link = std::make_unique<wintest::Target>();
        // Takes the place of the interactive link and keeps a copy of each request. QByteArray
        // copies the bytes from the pointer, so the copy must be made before the pool block is
        // freed; this handler is the one that frees it.
        link->OnMessage(Msg::SendRequest, [this](win::WPARAM, win::LPARAM block) {
            uint8_t* data = nullptr;
            gHandler.LockMessageBuffer(block, &data, CGlobalHandler::PoolBlock);
            sent.push_back(
                QByteArray(reinterpret_cast<const char*>(data), int(sizeof(SpreadOrderMessage))));
            gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
            return 0;
        });
        link->CreateHandle();
        HostTransactionInputs in;
        in.session = [] {
            // The session's branch is 7. The fetched order further down uses branch 9, so a
            // request that carried the session's branch instead of the order's would be noticed.
            HostSession s;
            s.userId = 1001;
            s.branchId = 7;
            std::memcpy(s.brokerId, "M1234", 5);
            return s;
        };
        const win::CMsgTarget* target = link.get();
        in.interactiveWindow = [target] { return target; };
        // Request numbers are counted in the fixture, and since each test gets its own fixture
        // object, the count starts at 0 every time.
        in.requestCounter = [this] { return counter; };
        in.setRequestCounter = [this](int32_t n) { counter = n; };
        GetHostTransaction()->SetInputs(std::move(in));
    }
    void TearDown() override {
        SetFieldText(gApp.m_ConfigStores[kMarketCD].m_Profile.LogDrive, "");
        DataPaths::SetInputs({});
        // The inputs hold a raw pointer to link and the fixture's this. They are cleared and the
        // transaction deleted before link is destroyed, so nothing can reach the window or the
        // counter afterwards. The base teardown comes last, in reverse of SetUp.
        GetHostTransaction()->SetInputs({});
        DeleteHostTransaction();
        link.reset();
        MultiLegPresetTest::TearDown();
    }
    // A proprietary two-leg order as the host's details give it for modification or
    // cancellation: 10 USDINR bought in December, 10 EURINR sold in January.
    static SpreadDetailsRecord FetchedOrder(double number) {
        SpreadDetailsRecord order{};
        order.kind = MultiLegOrderPresetsW::kTwoLeg;
        order.proClient = 2;
        order.orderNumber = number;
        const char* symbols[] = {"USDINR", "EURINR"};
        for (int i = 0; i < 2; ++i) {
            SpreadDetailsLeg& l = order.legs[i];
            SetFieldText(l.instrument, "FUTCUR");
            SetFieldText(l.symbol, symbols[i]);
            SetFieldText(l.optionType, "XX");
            l.expiry = gHandler.ParseExpiryDate(i == 0 ? "26DEC2026" : "29JAN2027");
            l.strike = -1;
            // Gives leg 1 side 1, a buy, and leg 2 side 2, a sell.
            l.side = int16_t(i + 1);
            l.remaining = 10;
            SetFieldText(l.price, i == 0 ? "83.2500" : "90.1000");
            l.openClose = 'O';
            l.cover = 'U';
        }
        return order;
    }
    // The legs typed: symbol, expiry, quantity and price of each leg the type uses.
    void Type(int type, bool client) {
        window->CloseView();
        window->hide();
        Open(Leg("FUTCUR", "USDINR", PresetSide::kBuy));
        Choose(type);
        // A spread has one symbol with two expiries, while two-leg and three-leg orders have a
        // symbol per leg. The comparison relies on the spread types being numbered below kTwoLeg.
        // For a spread the first price is the difference, 0.0100.
        const char* symbols[] = {
            "USDINR", type >= MultiLegOrderPresetsW::kTwoLeg ? "EURINR" : "USDINR", "GBPINR"};
        const char* expiries[] = {"26DEC2026", "29JAN2027", "26DEC2026"};
        const char* prices[] = {type >= MultiLegOrderPresetsW::kTwoLeg ? "83.2500" : "0.0100",
                                "90.1000", "105.5000"};
        for (int leg = 0; leg < (type == MultiLegOrderPresetsW::kThreeLeg ? 3 : 2); ++leg) {
            // The other fields of a leg are found from its instrument field: symbol at +1, expiry
            // at +3, quantity at +6. The price is asked for separately through LegPrice.
            const int i = MultiLegOrderPresetsW::LegInstrument(leg);
            window->Field(i + 1)->setText(QString::fromLatin1(symbols[leg]));
            window->Field(i + 3)->setText(QString::fromLatin1(expiries[leg]));
            // A spread takes quantity and price on leg 1 alone, and its second leg follows. In the
            // other types the quantities are 10, 20 and 30, different per leg so that swapped legs
            // show up in the request.
            if (leg == 0 || type >= MultiLegOrderPresetsW::kTwoLeg) {
                window->Field(i + 6)->setText(QString::number(10 * (leg + 1)));
                window->Field(MultiLegOrderPresetsW::LegPrice(leg))
                    ->setText(QString::fromLatin1(prices[leg]));
            }
        }
        window->SelectEditItem(O::kProClient,
                               client ? QStringLiteral("CLI") : QStringLiteral("PRO"), 0, 1);
        // The change is reported before the account is typed, because turning an entry to CLI puts
        // the placeholder into the account field and would overwrite what was typed earlier.
        window->OnFieldChanged(O::kProClient);
        if (client) {
            window->Field(O::kAccount)->setText(QStringLiteral("C001"));
            window->Field(O::kParticipant)->setText(QStringLiteral("M1234"));
        }
    }
    QByteArray Sent() {
        // Waits up to five seconds and returns the latest request, or an empty array after a
        // reported failure. Callers clear sent before submitting; otherwise an earlier request
        // would end the wait at once.
        EXPECT_TRUE(wintest::PumpUntil([&] { return !sent.empty(); }, 5000));
        return sent.empty() ? QByteArray() : sent.back();
    }
    static int32_t At32(const QByteArray& m, int at) {
        // Reads a number in wire byte order at a byte offset from the start of the message. The
        // body of the request is already in that order when it reaches the link.
        return int32_t(Wire::GetU32(reinterpret_cast<const uint8_t*>(m.constData()) + at));
    }
    static int16_t At16(const QByteArray& m, int at) {
        return int16_t(Wire::GetU16(reinterpret_cast<const uint8_t*>(m.constData()) + at));
    }
    static int16_t Code(const QByteArray& m) {
        // The header is read directly, without conversion, because it is still in local byte order
        // at this point, unlike the body fields read by At32 and At16.
        return reinterpret_cast<const MessageHeader*>(m.constData())->transCode;
    }

    std::unique_ptr<wintest::Target> link;
    std::vector<QByteArray> sent;
    int32_t counter = 0;
};

TEST_F(MultiLegWireTest, EachOrderTypesEntryRecordReachesTheLinkAsItsRequest) {
    // The expected integers are the typed values times ten million: the difference 0.0100 becomes
    // 100000 and 90.1000 becomes 901000000. A spread sends its price as the difference and leaves
    // both leg prices 0, and the other types do the reverse.
    const struct {
        int type;
        bool client;
        int16_t code;
        int32_t ioc;
        uint8_t terms;
        int32_t difference, leg1Price, leg2Price, leg2Quantity;
        int16_t leg1Side, leg2Side;
    } cases[] = {
        // A buy spread sells leg 1 and buys leg 2 at the difference, both legs leg 1's quantity.
        {MultiLegOrderPresetsW::kBuySpread, false, 2100, 0, OrderTerms::kDay, 100000, 0, 0, 10, 2,
         1},
        {MultiLegOrderPresetsW::kTwoLeg, true, 2102, 1, OrderTerms::kIoc, 0, 832500000, 901000000,
         20, 1, 2},
        {MultiLegOrderPresetsW::kThreeLeg, false, 2104, 1, OrderTerms::kIoc, 0, 832500000,
         901000000, 20, 1, 2},
    };
    gApp.m_bOrderConfirmation = 0; // the Enter step confirms at once
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        sent.clear();
        Type(c.type, c.client);
        window->Submit();
        ASSERT_EQ(window->GetEntryState(), 6) << Label(O::kErrorLine);
        const SpreadDetailsRecord& r = window->GetEntryRecord();
        EXPECT_EQ(r.kind, c.type);
        EXPECT_EQ(r.noCheck, SpreadOperation::kNew);
        EXPECT_EQ(r.carriedWord, c.ioc);
        EXPECT_EQ(r.proClient, c.client ? 1 : 0);
        EXPECT_EQ(r.legs[0].level, 99);
        EXPECT_EQ(r.legs[1].cover, 'U');

        const QByteArray m = Sent();
        // The size follows from the layout: leg 2 starts at 244, leg 3 at 324, and 80 bytes for
        // leg 3 end at 404. Legs 2 and 3 share offsets within the leg, such as +54 for quantity
        // and +62 for price, while leg 1's fields have places of their own.
        ASSERT_EQ(m.size(), 404);
        EXPECT_EQ(Code(m), c.code);
        EXPECT_EQ(reinterpret_cast<const MessageHeader*>(m.constData())->length, 404);
        EXPECT_EQ(At32(m, 54), 1500);
        EXPECT_EQ(At32(m, 244), c.type >= MultiLegOrderPresetsW::kTwoLeg ? 1501 : 1500);
        EXPECT_EQ(uint8_t(m[164]), c.terms);
        EXPECT_EQ(uint8_t(m[244 + 74]), c.terms);
        EXPECT_EQ(At32(m, 240), c.difference);
        EXPECT_EQ(At32(m, 140), c.leg1Price);
        EXPECT_EQ(At32(m, 244 + 62), c.leg2Price);
        EXPECT_EQ(At32(m, 132), 10);
        EXPECT_EQ(At32(m, 244 + 54), c.leg2Quantity);
        EXPECT_EQ(At16(m, 118), c.leg1Side);
        EXPECT_EQ(At16(m, 244 + 40), c.leg2Side);
        // The request codes proprietary as 2, although the entry record checked above holds 0 for
        // it. A client is 1 in both.
        EXPECT_EQ(At16(m, 214), c.client ? 1 : 2);
        // The account fills five characters and is padded with spaces, hence the blank after C001.
        // A proprietary order carries the broker's M1234 there.
        EXPECT_EQ(m.mid(106, 5), c.client ? "C001 " : "M1234");
        // Leg 3's token is 0 unless the order has three legs, so an unused leg names no contract.
        EXPECT_EQ(At32(m, 324), c.type == MultiLegOrderPresetsW::kThreeLeg ? 1502 : 0);
        if (c.type == MultiLegOrderPresetsW::kThreeLeg) {
            EXPECT_EQ(At32(m, 324 + 62), 1055000000);
            EXPECT_EQ(At32(m, 324 + 54), 30);
        }
    }
}

// The client of an order being checked or sent, and of an order sent, is the one the order
// windows start from next; a key while the order is checked or sent is dropped.
TEST_F(MultiLegWireTest, TheClientOfAnOrderInHandBecomesTheLastClient) {
    using Last = CAppData::LastClientDetails;
    Last& last = gApp.m_LastClientDetails[kMarketCD];
    const auto expectLast = [&last](int16_t proCli, const char* account, const char* participant) {
        EXPECT_EQ(last.valid, 1);
        EXPECT_EQ(last.proCli, proCli);
        EXPECT_EQ(FieldText(last.account), account);
        EXPECT_EQ(FieldText(last.participant), participant);
    };
    // With confirmation on, Submit stops in state 4 and the Ctrl key sends the order, which leads
    // to state 6. This lets the test look between the check and the sending.
    gApp.m_bOrderConfirmation = 1;
    const struct {
        bool client;
        int16_t proCli;
        const char* account;
    } cases[] = {{true, Last::kCli, "C001"}, {false, Last::kPro, "M1234"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.client ? "CLI" : "PRO");
        Type(MultiLegOrderPresetsW::kTwoLeg, c.client);
        for (const int state : {1, 5}) {
            SCOPED_TRACE(state);
            last = {};
            // The state is forced, so the Tab meets a window that is busy without a request under
            // way. Focus staying on the quantity shows that the key was dropped, and the last
            // client must be recorded all the same.
            window->SetEntryState(state);
            window->Field(O::kQuantity)->setFocus();
            wintest::PressAndRelease(window->Field(O::kQuantity), Qt::Key_Tab, Qt::NoModifier);
            Deliver();
            EXPECT_EQ(window->focusWidget(), window->Field(O::kQuantity));
            expectLast(c.proCli, c.account, "M1234");
        }
        // Clears what the forced states recorded and returns to entry, so that the checks below
        // see only what Submit and the confirmation write.
        last = {};
        window->SetEntryState(0);
        window->Submit();
        ASSERT_EQ(window->GetEntryState(), 4) << Label(O::kErrorLine);
        EXPECT_EQ(last.valid, 0); // checked, not sent yet
        window->OnWindowKey(win::VK_CONTROL, true);
        ASSERT_EQ(window->GetEntryState(), 6) << Label(O::kErrorLine);
        expectLast(c.proCli, c.account, "M1234");
    }
    // The record is in the global gApp and is emptied so that later tests do not start from this
    // client.
    last = {};
}

// A fetched order (proprietary coded 2 there, 0 in the entry record) modified and cancelled: the
// request names the order and echoes what the host keeps of it.
TEST_F(MultiLegWireTest, AFetchedOrdersModificationAndCancellationNameTheOrder) {
    // The number is below 2 to the power 53, so a double holds it exactly and the comparison after
    // the trip through the wire format can be for equality.
    SpreadDetailsRecord order = FetchedOrder(1200000000000007.0);
    order.carriedWord = 1;
    // The kept values differ from one another, so a value written into the wrong field of the
    // request fails its check. They are expected at 152 (111), 160 (222) and 136 (3).
    order.carried[0] = 111;
    order.carried[1] = 222;
    order.carried[2] = 3;
    order.traderId = 4242;
    order.branchId = 9;
    gApp.m_bOrderConfirmation = 1;
    // A cancellation names leg 1's quantity on leg 2.
    const struct {
        int mode;
        int16_t code;
        int32_t leg1Quantity;
    } cases[] = {{3, 2118, 15}, {4, 2106, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        sent.clear();
        gHandler.PostDataMessage(window.get(), Msg::OpenOrPreset, c.mode, &order, sizeof order);
        Deliver();
        // Only leg 1 is changed, from 10 to 15, and leg 2 must still go out with 10. The
        // cancellation leaves both legs at the 10 of the fetched order.
        if (c.mode == 3) window->Field(O::kQuantity)->setText(QStringLiteral("15"));
        window->Submit();
        ASSERT_EQ(window->GetEntryState(), 4) << Label(O::kErrorLine);
        // The fetched code 2 has become 0 in the entry record, and the request turns it into 2
        // again at offset 214.
        EXPECT_EQ(window->GetEntryRecord().proClient, 0);
        window->OnWindowKey(win::VK_CONTROL, true);
        ASSERT_EQ(window->GetEntryState(), 6) << Label(O::kErrorLine);
        const QByteArray m = Sent();
        EXPECT_EQ(Code(m), c.code);
        EXPECT_EQ(FromWire(ReadMessage<SpreadOrderMessage>(m)->leg1.dOrderNumber),
                  1200000000000007.0);
        EXPECT_EQ(At32(m, 152), 111);
        EXPECT_EQ(At32(m, 160), 222);
        EXPECT_EQ(At32(m, 136), 3);
        EXPECT_EQ(At32(m, 168), 4242);
        EXPECT_EQ(At16(m, 166), 9);
        EXPECT_EQ(At16(m, 214), 2);
        EXPECT_EQ(At32(m, 132), c.leg1Quantity);
        EXPECT_EQ(At32(m, 244 + 54), 10);
    }
}

// A sent modification says "Sending to Host..." until its answer comes, then that it is complete;
// without an answer within the time limit it says so.
TEST_F(MultiLegWireTest, AModificationIsSendingUntilItsAnswerComes) {
    const SpreadDetailsRecord order = FetchedOrder(1200000000000008.0);
    gApp.m_bOrderConfirmation = 1;
    const auto send = [&] {
        gHandler.PostDataMessage(window.get(), Msg::OpenOrPreset, 3, &order, sizeof order);
        Deliver();
        window->Field(O::kQuantity)->setText(QStringLiteral("15"));
        window->Submit();
        ASSERT_EQ(window->GetEntryState(), 4) << Label(O::kErrorLine);
        window->OnWindowKey(win::VK_CONTROL, true);
        ASSERT_EQ(window->GetEntryState(), 6) << Label(O::kErrorLine);
        EXPECT_EQ(Label(O::kStatusLine), "Sending to Host...");
    };
    // A failed ASSERT inside the lambda returns from the lambda only. This wrapper makes the test
    // itself stop, so that no answer is posted for an order that was not sent.
    ASSERT_NO_FATAL_FAILURE(send());
    SpreadOrderMessage answer{};
    answer.leg1.header.transCode = 2137; // the link turned the header to local order
    answer.leg1.header.length = int16_t(sizeof answer);
    // The body of a host message is in wire order while its header is local, so the order number
    // is converted and the code and length are not.
    answer.leg1.dOrderNumber = ToWire(order.orderNumber);
    gHandler.PostDataMessage(window.get(), Msg::HostMessage, 1, &answer, sizeof answer);
    Deliver();
    EXPECT_EQ(Label(O::kStatusLine), "MULTILEG Order Complete...");

    ASSERT_NO_FATAL_FAILURE(send());
    // The wait timer's message is sent directly, so the time limit is reached without waiting.
    // This second send gets no answer before it.
    win::SendMessage(window->GetSafeHwnd(), win::WM_TIMER, MultiLegOrderPresetsW::kHostWaitTimer,
                     0);
    EXPECT_EQ(Label(O::kErrorLine), CAwaitedReply::kNoReplyText);
}

// The exchange refuses what the window sent, an entry, a modification or a cancellation: the
// window no longer says it is complete but that it was refused. A refusal of another request
// (its number another) changes nothing.
TEST_F(MultiLegWireTest, TheRefusalOfTheSentRequestTakesBackComplete) {
    const SpreadDetailsRecord order = FetchedOrder(1200000000000009.0);
    gApp.m_bOrderConfirmation = 1;
    const struct {
        int mode; // 0 an entry, 3 a modification, 4 a cancellation
        int16_t refusal;
    } cases[] = {{0, 2155}, {3, 2134}, {4, 2128}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        sent.clear();
        if (c.mode == 0) {
            Type(MultiLegOrderPresetsW::kTwoLeg, false);
        } else {
            gHandler.PostDataMessage(window.get(), Msg::OpenOrPreset, c.mode, &order, sizeof order);
            Deliver();
        }
        if (c.mode == 3) window->Field(O::kQuantity)->setText(QStringLiteral("15"));
        window->Submit();
        ASSERT_EQ(window->GetEntryState(), 4) << Label(O::kErrorLine);
        window->OnWindowKey(win::VK_CONTROL, true);
        ASSERT_EQ(window->GetEntryState(), 6) << Label(O::kErrorLine);
        // The number the window gave its request is read from the sent bytes, as a refusal is
        // matched by it. It must be taken after the sending and before the first refusal is
        // posted.
        const int32_t number = At32(Sent(), 220);
        const auto refuse = [&](int32_t request) {
            SpreadOrderMessage m{};
            m.leg1.header.transCode = c.refusal; // the link turned the header to local order
            m.leg1.header.length = int16_t(sizeof m);
            m.leg1.header.errorCode = 16104;
            // The order number is the same in both refusals, so in a modification or cancellation
            // it would fit even the one with the wrong request number. That refusal must still be
            // ignored, which shows that the order number is not enough for a match.
            m.leg1.dOrderNumber = ToWire(order.orderNumber);
            Wire::PutU32(reinterpret_cast<uint8_t*>(&m.leg1.lSequenceNumber), uint32_t(request));
            gHandler.PostDataMessage(window.get(), Msg::HostMessage, 1, &m, sizeof m);
            Deliver();
        };
        // The foreign refusal comes first, while the window is in state 6, and has to leave it
        // there. The matching one then leads to state 2, hides the status line and shows the
        // refusal on the error line.
        refuse(number + 1);
        EXPECT_EQ(window->GetEntryState(), 6);
        refuse(number);
        EXPECT_EQ(window->GetEntryState(), 2);
        EXPECT_EQ(Label(O::kStatusLine), "-");
        EXPECT_EQ(Label(O::kErrorLine), CSentRequest::kRefusedText);
    }
}

} // namespace
