// The spread order record view: the texts of a spread order's legs and prices, its read from the
// local database, which leg each stored trade filled and the legs' quantities.

#include "orders/SpdOrderRecordView.h"
#include "resources/StringTable.h"
#include "tests/orderbook/LogFixture.h"

namespace {

using logtest::kSlot;

constexpr double kSpreadOrderViewNumber = 2026121500000777.0;

class SpreadOrderViewTest : public logtest::LogFixture {
protected:
    // The stored spread (10 USDINR futures: leg 1 January sells, leg 2 February buys, 4
    // remaining), both legs uncovered.
    static SpdOrderStatusRecord Spread() {
        SpdOrderStatusRecord s{};
        s.marketIndex = kMarketCD;
        s.order = StoredSpread(kSpreadOrderViewNumber);
        for (SpdOrderLeg* l : {&s.order.leg1, &s.order.leg2})
            l->cCoverUncover = 'U';
        return s;
    }
    // A three-leg order whose third leg is a USDINR call at 75.25.
    static SpdOrderStatusRecord ThreeLegs() {
        SpdOrderStatusRecord s = Spread();
        SpdOrderRecord& r = s.order;
        r.iNumLegs = 3;
        r.iOrderTradeStatus = OrderKind::kEntered;
        SetFieldText(r.cLeg3Instrument, "OPTCUR");
        SetFieldText(r.cLeg3Symbol, "USDINR");
        r.leg3.lExpiryDate = Expiry(2026, 1, 28);
        r.leg3.lStrikePrice = 752500000;
        SetFieldText(r.leg3.cOptionType, "CE");
        r.leg3.iBuySell = 1;
        r.leg3.lVolume = 6;
        r.leg1.lPrice = 745000000;
        r.leg2.lPrice = 0;
        r.leg3.lPrice = -12500000;
        return s;
    }
    // A trade of the spread's leg (0 or 1) as the host transaction stores it.
    static OrderTradeRecord LegTrade(const SpdOrderStatusRecord& s, int leg, int32_t fill,
                                     int32_t quantity, int32_t time) {
        OrderTradeRecord t = StoredTrade(kSpreadOrderViewNumber, fill, leg == 0 ? 2 : 1, time);
        t.lExpiryDate = leg == 0 ? s.order.leg1.lExpiryDate : s.order.leg2.lExpiryDate;
        t.lFillQty = quantity;
        t.lLastModified = time;
        return t;
    }

    CSpdOrderRecordView view;
};

TEST_F(SpreadOrderViewTest, LegTexts) {
    const SpdOrderStatusRecord three = ThreeLegs();
    const struct {
        int leg;
        CSpdOrderRecordView::LegTexts want;
    } cases[] = {
        {0, {"S", "O", "U", "FUTCUR", "USDINR", "28JAN2026", "", ""}},
        {1, {"B", "O", "U", "FUTCUR", "USDINR", "25FEB2026", "", ""}},
        {2, {"B", "C", "V", "OPTCUR", "USDINR", "28JAN2026", "75.2500", "CE"}},
    };
    for (const auto& c : cases) {
        CSpdOrderRecordView::LegTexts t;
        view.GetLegText(c.leg, three, t);
        const QStringList got{t.side,   t.openClose, t.coverUncover, t.instrument,
                              t.symbol, t.expiry,    t.strike,       t.optionType};
        const QStringList want{c.want.side,       c.want.openClose, c.want.coverUncover,
                               c.want.instrument, c.want.symbol,    c.want.expiry,
                               c.want.strike,     c.want.optionType};
        EXPECT_EQ(got, want) << c.leg;
    }
    // Another leg number writes nothing.
    CSpdOrderRecordView::LegTexts kept;
    kept.symbol = QStringLiteral("kept");
    view.GetLegText(3, three, kept);
    EXPECT_EQ(kept.symbol, QStringLiteral("kept"));
}

TEST_F(SpreadOrderViewTest, PriceTexts) {
    SpdOrderStatusRecord spread = Spread();
    SpdOrderStatusRecord three = ThreeLegs();
    SpdOrderStatusRecord sellsSecond = Spread();
    sellsSecond.order.leg1.iBuySell = 1;
    sellsSecond.order.leg2.iBuySell = 2;
    sellsSecond.order.lPriceDifference = 250000; // kept as the confirmation carried it
    SpdOrderStatusRecord zero = Spread();
    zero.order.lPriceDifference = 0;
    const struct {
        const SpdOrderStatusRecord* record;
        int16_t legs;
        int leg;
        const char* text;
    } cases[] = {
        {&spread, 1, -1, "0.0250"}, // the confirmation's sign, not the stored one
        {&sellsSecond, 1, -1, "0.0250"}, {&zero, 1, -1, "0.0000"},
        {&three, 3, 0, "74.5000"},       {&three, 3, 1, "MARKET"}, // a market price
        {&three, 3, 2, "1.2500"}, // a buying leg's stored price shown positive
        {&three, 3, 3, "MARKET"},
    };
    for (const auto& c : cases) {
        QString out;
        view.GetLegPriceText(c.legs, c.leg, *c.record, out);
        EXPECT_EQ(out.trimmed(), QString::fromLatin1(c.text)) << c.legs << " " << c.leg;
    }
}

TEST_F(SpreadOrderViewTest, LegFillArithmetic) {
    using Fill = CSpdOrderRecordView::SpdLegFill;
    const auto cancelled = [] {
        SpdOrderStatusRecord s = Spread();
        s.order.iOrderTradeStatus = OrderKind::kCancelled;
        return s;
    };
    const auto twoLegs = [] {
        SpdOrderStatusRecord s = Spread();
        s.order.iNumLegs = 2;
        return s;
    };
    const struct {
        const char* name;
        SpdOrderStatusRecord record;
        int leg;
        int32_t traded, firstDone;
        Fill want;     // traded, cancelled, total
        int32_t total; // the leg's total in the record after
    } cases[] = {
        // A live spread: done 6, 2 of them cancelled since; 4 remain open.
        {"spread leg 1", Spread(), 1, 4, 6, {4, 2, 10}, 10},
        {"spread leg 2", Spread(), 2, 4, 6, {4, 2, 10}, 10},
        // A cancelled spread: what remained is cancelled too.
        {"cancelled spread", cancelled(), 1, 4, 6, {4, 6, 10}, 10},
        // Two-leg and three-leg orders cancel what did not trade.
        {"two legs", twoLegs(), 1, 3, 3, {3, 7, 10}, 7},
        {"three legs, leg 3", ThreeLegs(), 3, 2, 2, {2, 4, 6}, 4},
        // A negative traded quantity leaves the entry, a missing third leg emptied first.
        {"negative traded", Spread(), 1, -1, 0, {9, 9, 9}, 10},
        {"no leg 3", Spread(), 3, -1, 0, {0, 0, 0}, 0},
    };
    for (auto c : cases) {
        Fill fill{9, 9, 9};
        CSpdOrderRecordView::ApplyLegFill(c.record.order, c.leg, c.traded, c.firstDone, fill);
        EXPECT_EQ(fill.traded, c.want.traded) << c.name;
        EXPECT_EQ(fill.cancelled, c.want.cancelled) << c.name;
        EXPECT_EQ(fill.total, c.want.total) << c.name;
        const SpdOrderLeg& leg = c.leg == 1   ? c.record.order.leg1
                                 : c.leg == 2 ? c.record.order.leg2
                                              : c.record.order.leg3;
        EXPECT_EQ(leg.lVolume, c.total) << c.name;
    }
}

TEST_F(SpreadOrderViewTest, ReadAndTradesByLeg) {
    SpdOrderStatusRecord spread = Spread();
    SpdOrderRecord superseded = spread.order;
    superseded.iLatestStatus = LatestStatus::kSuperseded;
    superseded.iOrderTradeStatus = OrderKind::kEntered;
    Store(IdvRec::SPD_ORDER, superseded, kSlot);
    Store(IdvRec::SPD_ORDER, spread.order, kSlot);

    SpdOrderStatusRecord read{};
    read.userType = 4;
    ASSERT_EQ(view.ReadSpreadOrder(kSpreadOrderViewNumber, kMarketCD, &read), 1);
    EXPECT_EQ(read.userType, 4);
    EXPECT_EQ(read.order.iOrderTradeStatus, OrderKind::kPartlyTraded);
    SpdOrderStatusRecord untouched{};
    untouched.userType = 5;
    EXPECT_EQ(view.ReadSpreadOrder(kSpreadOrderViewNumber + 1, kMarketCD, &untouched), 0);
    EXPECT_EQ(untouched.userType, 5);

    // Three trades of each leg, one of leg 1 changed since it was done with 2 (a changed record
    // after the first), and one of another contract, which falls to leg 3.
    OrderTradeRecord first = LegTrade(spread, 0, 9001, 2, 100);
    Store(IdvRec::ORDER_TRADE, first, kSlot);
    OrderTradeRecord changed = first;
    changed.iOrderTradeStatus = OrderKind::kParticipantChanged;
    changed.lLastModified = 150;
    changed.lFillQty = 1;
    Store(IdvRec::ORDER_TRADE, changed, kSlot);
    Store(IdvRec::ORDER_TRADE, LegTrade(spread, 1, 9002, 2, 101), kSlot);
    Store(IdvRec::ORDER_TRADE, LegTrade(spread, 0, 9003, 2, 102), kSlot);
    Store(IdvRec::ORDER_TRADE, LegTrade(spread, 1, 9004, 2, 103), kSlot);
    OrderTradeRecord other = LegTrade(spread, 0, 9005, 1, 104);
    other.lExpiryDate = Expiry(2026, 3, 27);
    Store(IdvRec::ORDER_TRADE, other, kSlot);

    // The changed trade finds the trade as it was done; a trade with no earlier state adds none.
    int32_t firstDone = 0;
    view.AddEarlierStateQty(1, changed, firstDone);
    EXPECT_EQ(firstDone, 2);
    view.AddEarlierStateQty(1, other, firstDone);
    EXPECT_EQ(firstDone, 2);

    std::vector<SpreadTradeRow> trades;
    CSpdOrderRecordView::LegFills fills{};
    view.CollectSpreadFills(trades, fills, read);
    ASSERT_EQ(trades.size(), 6u);
    QStringList legs;
    for (const SpreadTradeRow& t : trades)
        legs << QString::fromLatin1(t.cLeg);
    EXPECT_EQ(legs, QStringList({"LEG1", "LEG1", "LEG2", "LEG1", "LEG2", "LEG3"}));
    // Leg 1: traded 2 + 1 + 2, done as 2 + 2 (found behind the change) + 2; 4 remain.
    EXPECT_EQ(fills[0].traded, 5);
    EXPECT_EQ(fills[0].total, 6 + 4);
    EXPECT_EQ(fills[0].cancelled, 6 - 5);
    EXPECT_EQ(fills[1].traded, 4);
    EXPECT_EQ(fills[1].total, 4 + 4);
    EXPECT_EQ(fills[1].cancelled, 0);
    EXPECT_EQ(fills[2].traded, 1);
    EXPECT_EQ(read.order.leg1.lVolume, 10);

    // Option legs match at their strike only.
    SpdOrderStatusRecord options = ThreeLegs();
    options.order.dOrderNumber = kSpreadOrderViewNumber + 2;
    options.order.leg1.lStrikePrice = 745000000;
    SetFieldText(options.order.leg1.cOptionType, "CE");
    for (const int32_t strike : {745000000, 750000000}) {
        OrderTradeRecord t = LegTrade(options, 0, 9100 + strike / 100000000, 1, 200);
        t.dOrderNumber = kSpreadOrderViewNumber + 2;
        t.lStrikePrice = strike;
        SetFieldText(t.cOptionType, "CE");
        Store(IdvRec::ORDER_TRADE, t, kSlot);
    }
    trades.clear();
    view.CollectSpreadFills(trades, fills, options);
    ASSERT_EQ(trades.size(), 2u);
    EXPECT_STREQ(trades[0].cLeg, "LEG1");
    EXPECT_STREQ(trades[1].cLeg, "LEG3");
}

TEST_F(SpreadOrderViewTest, RefusedWhileTheMarketIsLoggedOff) {
    int id = 0;
    gApp.m_Sessions[kMarketCD].m_bLoggedOn = 0;
    EXPECT_EQ(view.CheckMarketLoggedOn(kMarketCD, &id), 0);
    EXPECT_EQ(StringTable::LoadString(uint16_t(id)),
              QStringLiteral("Request Failed.     Please Log Into CD Market For this Enquiry."));
    gApp.m_Sessions[kMarketCD].m_bLoggedOn = 1;
    EXPECT_EQ(view.CheckMarketLoggedOn(kMarketCD, &id), 1);
    gApp.m_Sessions[kMarketCD].m_bLoggedOn = 0;
}

} // namespace
