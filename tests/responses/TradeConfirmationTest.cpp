// Trade confirmations: the order's chain after a fill, disclosed-quantity refills and minimum-fill
// lowering, duplicates, trades of orders stored elsewhere and of spread orders, the traded totals
// that reach every market watch, the two lines, the auction book, and what a refused database
// does to a trade.

#include "localdb/RecordTypes.h"
#include "platform/db/DbEngine.h"
#include "platform/fault/FaultInjection.h"
#include "protocol/Wire.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/responses/ConfirmationFixture.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <thread>

#include <pthread.h>
#include <sched.h>

namespace {

class TradeConfirmationTest : public ConfirmationFixture {
protected:
    void TearDown() override {
        for (const win::LPARAM block : m_blocks)
            gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
        ConfirmationFixture::TearDown();
    }
    // The lines and result of a regular trade confirmation.
    int Confirm(const TradeMessage& m, MessageRecord* out = nullptr) {
        MessageRecord r{};
        QByteArray bytes = Bytes(m);
        const int shown = m_host.Format(HostTxOp::FormatTradeConfirmation, bytes, r, {});
        if (out) *out = r;
        return shown;
    }
    MessageRecord ConfirmAuction(const TradeMessage& m) {
        MessageRecord r{};
        QByteArray bytes = Bytes(m);
        m_host.Format(HostTxOp::FormatAuctionTradeConfirmation, bytes, r, {});
        return r;
    }
    // A market-watch window on the test thread that keeps the totals posted to it.
    std::unique_ptr<wintest::Target> Watch() {
        auto w = std::make_unique<wintest::Target>();
        w->OnMessage(Msg::TradedQtyUpdate, [this](win::WPARAM, win::LPARAM block) {
            m_blocks.push_back(block);
            return 0;
        });
        w->CreateHandle();
        return w;
    }
    TradedQtyUpdate Posted(size_t i) const {
        uint8_t* data = nullptr;
        EXPECT_TRUE(gHandler.LockMessageBuffer(m_blocks.at(i), &data, CGlobalHandler::PoolBlock));
        TradedQtyUpdate value{};
        std::memcpy(&value, data, sizeof value);
        return value;
    }
    double Bought() const {
        TokenTradeTotals t{0, 0};
        m_host.LookupTokenTotals(kToken, &t);
        return t.bought;
    }
    static OrderTradeRecord TradeOf(int32_t fill) {
        for (const OrderTradeRecord& r : All())
            if (r.iLatestStatus == LatestStatus::kTrade && r.lFillNumber == fill) return r;
        return {};
    }

    std::vector<win::LPARAM> m_blocks;
};

// An order as ApplyFillToOrder sees it: remaining, disclosed, disclosed remaining, minimum fill.
OrderTradeRecord Resting(int32_t remaining, int32_t disclosed = 0, int32_t disclosedLeft = 0,
                         int32_t minFill = 0) {
    OrderTradeRecord r{};
    r.iOrderTradeStatus = OrderKind::kEntered;
    r.lTotalVolRemaining = remaining;
    r.lDisclosedVol = disclosed;
    r.lDisclosedVolRemaining = disclosedLeft;
    r.lMinFillQty = minFill;
    r.cAON = '0';
    return r;
}

} // namespace

TEST_F(TradeConfirmationTest, AFillBecomesTheOrdersNewStateATradeAndEveryWatchsTotals) {
    OrderTradeRecord order = Order(1234, OrderKind::kEntered, LatestStatus::kCurrent);
    order.iProClient = 2;
    order.lLastEntryDateTime = 4444;
    order.lTriggerPrice = 744000000;
    order.iSettlementPeriod = 3;
    order.cAuctionParticipantType = 'S';
    SetFieldText(order.cOERemarks, "hedge");
    Store(order);
    auto first = Watch();
    auto second = Watch();
    m_inputs.marketWatches = [&]() -> std::vector<uint32_t> {
        return {first->GetSafeHwnd(), second->GetSafeHwnd()};
    };
    m_host.SetInputs(m_inputs);

    MessageRecord r{};
    ASSERT_EQ(Confirm(Fill(1234, 501, 10, 0), &r), 1);
    EXPECT_EQ(Chain(1234), (std::vector<State>{{1, 0}, {4, 1}, {11, 2}}));
    const OrderTradeRecord now = Current(1234);
    EXPECT_EQ(now.lTotalVolRemaining, 0);
    EXPECT_EQ(now.lVolFilledToday, 10);
    EXPECT_EQ(now.cTradedOrder, '1');
    EXPECT_EQ(now.lLastModified, 86400 + 36930);
    const OrderTradeRecord trade = TradeOf(501);
    EXPECT_EQ(trade.iOrderTradeStatus, OrderKind::kTrade);
    EXPECT_EQ(trade.lFillQty, 10);
    EXPECT_EQ(trade.lFillPrice, 745000000);
    EXPECT_EQ(trade.iTradeOrigin, 1);
    // What the trade takes from its order.
    EXPECT_EQ(trade.iProClient, 2);
    EXPECT_EQ(trade.lLastEntryDateTime, 4444);
    EXPECT_EQ(trade.lTriggerPrice, 744000000);
    EXPECT_EQ(trade.iSettlementPeriod, 3);
    EXPECT_EQ(trade.cAuctionParticipantType, 'S');
    EXPECT_STREQ(trade.cOERemarks, "hedge");
    EXPECT_EQ(trade.iUsrBranchNo, kBranch);
    EXPECT_EQ(trade.iTraderNum, kUser);
    EXPECT_STREQ(trade.cSeries, "XX");
    EXPECT_EQ(trade.cCoverUncover, 'U');
    EXPECT_EQ(trade.cDuration, '0');

    // Two lines, the first written whole by the operation.
    EXPECT_STREQ(r.category, "TRD");
    EXPECT_EQ(r.lineCount, 2);
    EXPECT_EQ(r.logTime, 6000);
    EXPECT_EQ(Line(r, 0), "10:15:30  M/C :1  TRD : BOUGHT for Ord 1234   O U FUTCUR USDINR "
                          "27JAN2022 N  10 OF");
    EXPECT_EQ(Line(r, 1), "\t\t10 at 74.5000 Amt 745000.00 Trd 501   Usr 55   Br 9  \t");

    // Every market watch hears of the token's new totals.
    EXPECT_EQ(Bought(), 10);
    ASSERT_TRUE(wintest::PumpUntil([&] { return m_blocks.size() == 2; }, 5000));
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(Posted(i).token, kToken);
        EXPECT_EQ(Posted(i).bought, 10);
        EXPECT_EQ(Posted(i).sold, 0);
    }

    // The same confirmation again: nothing stored, shown or counted.
    const QByteArray before = Image();
    MessageRecord again{};
    EXPECT_EQ(Confirm(Fill(1234, 501, 10, 0), &again), 0);
    EXPECT_EQ(Image(), before);
    EXPECT_EQ(again.lines[0][0], '\0');
    EXPECT_EQ(Bought(), 10);
    ASSERT_TRUE(wintest::DeliverPosted());
    EXPECT_EQ(m_blocks.size(), 2u);
    // The other side of the same trade number is a trade of its own.
    EXPECT_EQ(Confirm(Fill(777, 501, 3, 0, 2)), 1);
    EXPECT_EQ(TradeOf(501).lFillNumber, 501);
}

// The lines' numbers read as printf prints them, whatever the host sends: large, negative and
// fractional order numbers, fill numbers and users at the ends of their range, fill prices of
// every size.
TEST_F(TradeConfirmationTest, TheLinesShowEveryNumberAsPrintfDoes) {
    const auto printed = [](const char* format, auto value) {
        char text[420];
        std::snprintf(text, sizeof text, format, value);
        return std::string(text);
    };
    struct Case {
        double order;
        int32_t fillNumber, quantity, price, user;
    } cases[] = {
        {1234, 601, 10, 745000000, kUser},
        {123456789012345678.0, 602, 3, 1, 0},
        {-77, -1, 1, 5000, -1},
        {1234.5, INT32_MIN, 7, 2147483647, INT32_MIN},
        {2.5, INT32_MAX, 2, 999999, INT32_MAX},
        {1234.4999, 603, 9, 0, 7},
        {-0.3, 604, 1, 745012345, 7},
        {1e20, 605, 4, 12345678, 7},
        {1e300, 606, 1, 745000000, 7},
        {std::nan(""), 607, 1, 745000000, 7},
        {-std::numeric_limits<double>::infinity(), 608, 1, 745000000, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(printed("%.17g", c.order));
        TradeMessage m = Fill(c.order, c.fillNumber, c.quantity, 0);
        m.lFillPrice = ToWire(c.price);
        m.lTraderId = ToWire(c.user);
        MessageRecord r{};
        ASSERT_EQ(Confirm(m, &r), 1);
        // A line ends at its 150th character.
        const std::string first = "10:15:30  M/C :1  TRD : BOUGHT for Ord " +
                                  printed("%.0f", c.order) + "   O U FUTCUR USDINR 27JAN2022 N  " +
                                  std::to_string(c.quantity) + " OF";
        EXPECT_EQ(Line(r, 0), first.substr(0, MessageRecord::kLineChars));
        const double value =
            gHandler.ComputeTradeValue(double(c.quantity) * 1000, c.price, "FUTCUR");
        EXPECT_EQ(Line(r, 1), "\t\t" + std::to_string(c.quantity) + " at " +
                                  printed("%3.4f", double(c.price) * 1e-7) + " Amt " +
                                  printed("%.2lf", value) + " Trd " + std::to_string(c.fillNumber) +
                                  "   Usr " + std::to_string(c.user) + "   Br 9  \t");
    }
}

TEST_F(TradeConfirmationTest, FillsRefillTheDisclosedQuantityAndLowerTheMinimumFill) {
    struct Case {
        const char* name;
        OrderTradeRecord order;
        int32_t fill;
        bool applied;
        int32_t remaining, disclosed, disclosedLeft, minFill;
        int16_t kind;
    } cases[] = {
        {"part of a plain order", Resting(10, 0, 0, 8), 4, true, 6, 0, 0, 6, 3},
        {"all of a plain order", Resting(10), 10, true, 0, 0, 0, 0, 4},
        {"more than a plain order has left", Resting(3), 5, false, 3, 0, 0, 0, 1},
        {"the disclosed part refilled", Resting(10, 3, 3), 3, true, 7, 3, 3, 0, 3},
        {"less left than the disclosed part", Resting(4, 3, 2), 2, true, 2, 2, 2, 0, 3},
        {"minimum fill above what is left", Resting(10, 3, 3, 5), 6, true, 4, 4, 4, 4, 3},
        {"minimum fill above the disclosed part", Resting(10, 3, 1, 5), 1, true, 9, 3, 3, 5, 3},
        {"more than an order with disclosed quantity has left", Resting(2, 3, 2), 3, false, 2, 3, 2,
         0, 1},
        {"a negative fill", Resting(10, 3, 3, 5), -5, false, 10, 3, 3, 5, 1},
        {"no units", Resting(10), 0, false, 10, 0, 0, 0, 1},
        {"disclosed remaining at the end of its range", Resting(10, 3, INT32_MIN), 4, true, 6, 3, 3,
         0, 3},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrderTradeRecord trade{};
        trade.lFillQty = c.fill;
        trade.lActivityTime = 99;
        EXPECT_EQ(CHostTransaction::ApplyFillToOrder(trade, c.order), c.applied);
        EXPECT_EQ(c.order.lTotalVolRemaining, c.remaining);
        EXPECT_EQ(c.order.lDisclosedVol, c.disclosed);
        EXPECT_EQ(c.order.lDisclosedVolRemaining, c.disclosedLeft);
        EXPECT_EQ(c.order.lMinFillQty, c.minFill);
        EXPECT_EQ(c.order.iOrderTradeStatus, c.kind);
    }
    EXPECT_TRUE(Log().contains("A fill of -5 of order 0 is not applied to the order."));

    // The quantity filled today stops at the end of its range.
    OrderTradeRecord order = Resting(10);
    order.lVolFilledToday = INT32_MAX - 1;
    OrderTradeRecord trade{};
    trade.lFillQty = 4;
    EXPECT_TRUE(CHostTransaction::ApplyFillToOrder(trade, order));
    EXPECT_EQ(order.lVolFilledToday, INT32_MAX);
    EXPECT_TRUE(Log().contains("The quantity of order 0 filled today is kept at 2147483647."));
    EXPECT_EQ(order.lTotalVolRemaining, 6);

    // A spread order's leg never grows from a fill either.
    SpreadOrderRecord spread{};
    spread.iNumLegs = 1;
    SetFieldText(spread.cLeg1Instrument, "FUTCUR");
    SetFieldText(spread.cLeg1Symbol, "USDINR");
    spread.leg1.lExpiryDate = Jan();
    spread.leg1.lStrikePrice = -1;
    SetFieldText(spread.leg1.cOptionType, "XX");
    spread.leg1.lTotalVolRemaining = 10;
    trade = Order(0, OrderKind::kTrade, LatestStatus::kTrade);
    trade.lFillQty = -5;
    const SpreadOrderRecord before = spread;
    EXPECT_FALSE(CHostTransaction::ApplyFillToSpreadLegs(trade, spread));
    EXPECT_EQ(std::memcmp(&spread, &before, sizeof spread), 0);
}

TEST_F(TradeConfirmationTest, AnOverfillKeepsTheOrderCurrentAndTheTrade) {
    Store(Order(1234, OrderKind::kEntered, LatestStatus::kCurrent, 1, 3));
    EXPECT_EQ(Confirm(Fill(1234, 502, 5, 0)), 1);
    EXPECT_EQ(Chain(1234), (std::vector<State>{{1, 1}, {11, 2}}));
    EXPECT_EQ(CurrentCounts()[1234], 1);
    EXPECT_EQ(Bought(), 5);

    // A remaining quantity at the end of its range: the order before the fill is still shown.
    MessageRecord r{};
    EXPECT_EQ(Confirm(Fill(888, 503, 1, INT32_MAX), &r), 1);
    EXPECT_TRUE(Line(r, 1).starts_with("\t\t2147483648 at 74.5000 "));
}

TEST_F(TradeConfirmationTest, ALineShowsPriceAndValueAsTheContractIsStoredWhenItsTradeComes) {
    MessageRecord r{};
    ASSERT_EQ(Confirm(Fill(888, 611), &r), 1);
    EXPECT_TRUE(Line(r, 1).starts_with("\t\t10 at 74.5000 Amt 372500.00 ")) << Line(r, 1);
    // The contract's record changes: 2 decimals, a lot multiplier of 100.
    ContractRecord changed = Contract(int32_t(kToken), "FUTCUR", "USDINR", Jan());
    changed.priceDecimals = 2;
    changed.multiplier = 100;
    const DbTaskBlock& b = Block(-1);
    ASSERT_EQ(zdb::KeyFind(ComKey::SECURITY_CODE, changed.symbolCode, b.task, b.dbn), zdb::kOkay);
    ASSERT_EQ(zdb::RecWrite(&changed, b.task, b.dbn), zdb::kOkay);
    ASSERT_EQ(Confirm(Fill(889, 612), &r), 1);
    EXPECT_TRUE(Line(r, 1).starts_with("\t\t10 at 74.50 Amt 37250.00 ")) << Line(r, 1);
}

TEST_F(TradeConfirmationTest, ATradeOfAnOrderStoredElsewhereIsKeptWithItsAccountsKind) {
    MessageRecord r{};
    ASSERT_EQ(Confirm(Fill(888, 601), &r), 1);
    OrderTradeRecord trade = TradeOf(601);
    EXPECT_EQ(trade.iProClient, 2); // the account is the member's own
    EXPECT_EQ(trade.iTradeOrigin, 2);
    EXPECT_FALSE((Line(r, 1).find("CLI") != std::string::npos));
    EXPECT_EQ(Chain(888), (std::vector<State>{{11, 2}}));

    TradeMessage client = Fill(889, 602);
    Put(client.cAccount, "C123");
    Put(client.cParticipant, "PART12");
    ASSERT_EQ(Confirm(client, &r), 1);
    EXPECT_EQ(TradeOf(602).iProClient, 1);
    EXPECT_EQ(Line(r, 1), "\t\t10 at 74.5000 Amt 372500.00 CLI C123 Trd 602   Pcpt PART12 Usr 55   "
                          "Br 9  \t");

    // Another member's trade on the member's own account shows no client.
    TradeMessage other = Fill(890, 603);
    Put(other.cBrokerId, "M0002");
    Put(other.cAccount, "M0002");
    ASSERT_EQ(Confirm(other, &r), 1);
    EXPECT_FALSE((Line(r, 1).find("CLI") != std::string::npos));
}

TEST_F(TradeConfirmationTest, AnAdministratorSeesTheBranchOfTheHeaderAndNoOrderTime) {
    OrderTradeRecord order = Order(1234, OrderKind::kEntered, LatestStatus::kCurrent);
    order.lLastEntryDateTime = 4444;
    Store(order);
    m_session.userType = 6;
    TradeMessage m = Fill(1234, 701);
    m.header.reserved2[8 + 5] = 0x01; // header bytes 35 and 36
    m.header.reserved2[8 + 6] = 0x02;
    MessageRecord r{};
    ASSERT_EQ(Confirm(m, &r), 1);
    EXPECT_TRUE(Line(r, 1).ends_with("Br 258  \t"));
    EXPECT_EQ(TradeOf(701).iUsrBranchNo, 258);
    EXPECT_EQ(TradeOf(701).lLastEntryDateTime, 0);

    const struct {
        std::vector<int16_t> values;
        int n;
        int16_t number;
    } decoded[] = {
        {{0, 0, 0, 0, 0, 1, 2}, 6, 0x0102},
        {{9, 0, 0, 0, 0xAB, 0, 0xCD}, 6, 0x00CD},
        {{0, 0, 0, 0, 0, 0x12, 0x34}, 6, 0x1234},
        {{0, 0, 0, 0, 0, 1, 2}, 0, 0},
    };
    for (const auto& d : decoded)
        EXPECT_EQ(CHostTransaction::DecodeByteNumber(d.values.data(), d.n), d.number);
}

TEST_F(TradeConfirmationTest, ARestrictedUsersTradesAreKeptWithoutTotals) {
    m_session.restrictionClass = CHostTransaction::kRestrictedClass;
    auto watch = Watch();
    m_inputs.marketWatches = [&]() -> std::vector<uint32_t> { return {watch->GetSafeHwnd()}; };
    m_host.SetInputs(m_inputs);
    EXPECT_EQ(Confirm(Fill(888, 604)), 1);
    EXPECT_EQ(TradeOf(604).lFillNumber, 604);
    TokenTradeTotals t{};
    EXPECT_EQ(m_host.LookupTokenTotals(kToken, &t), 0);
    ASSERT_TRUE(wintest::DeliverPosted());
    EXPECT_TRUE(m_blocks.empty());
}

TEST_F(TradeConfirmationTest,
       AFillOfASpreadOrderUpdatesItsLegAndNeverLeavesItWithoutACurrentState) {
    const int32_t feb = Expiry(2022, 2, 24);
    const auto spread = [&](double number, int16_t legs) {
        SpreadOrderRecord s{};
        s.iOrderTradeStatus = OrderKind::kEntered;
        s.iLatestStatus = LatestStatus::kCurrent;
        s.dOrderNumber = number;
        s.iNumLegs = legs;
        SetFieldText(s.cLeg1Instrument, "FUTCUR");
        SetFieldText(s.cLeg1Symbol, "USDINR");
        s.leg1.lExpiryDate = Jan();
        s.leg1.lStrikePrice = -1;
        SetFieldText(s.leg1.cOptionType, "XX");
        s.leg1.lTotalVolRemaining = 10;
        SetFieldText(s.cLeg2Instrument, "FUTCUR");
        SetFieldText(s.cLeg2Symbol, "USDINR");
        s.leg2.lExpiryDate = feb;
        s.leg2.lStrikePrice = -1;
        SetFieldText(s.leg2.cOptionType, "XX");
        s.leg2.lTotalVolRemaining = 10;
        SetFieldText(s.cAccountNumber, "M0001");
        SetFieldText(s.cOERemarks, "calendar");
        s.leg1.lTriggerPrice = 744000000;
        s.iSettlementPeriod = 2;
        s.lStateDateTime = 5555;
        ReferenceDbFixture::Store(IdvRec::SPD_ORDER, s, kSlot);
    };
    const auto states = [&](double number) {
        std::vector<State> out;
        std::vector<SpdOrderRecord> all;
        gLocalDB->GetSpreadInfo(all);
        for (const SpdOrderRecord& r : all)
            if (r.dOrderNumber == number) out.push_back({r.iOrderTradeStatus, r.iLatestStatus});
        // History in the order stored, then the current state.
        std::stable_sort(out.begin(), out.end(),
                         [](const State& a, const State& b) { return a.latest < b.latest; });
        return out;
    };
    spread(2001, 1);
    spread(2002, 2);

    TradeMessage second = Fill(2001, 801, 4, 6);
    PutContract(second.contract, "USDINR", feb);
    ASSERT_EQ(Confirm(second), 1);
    EXPECT_EQ(states(2001), (std::vector<State>{{1, 0}, {3, 1}}));
    SpreadOrderRecord now{};
    const SpdOrderIndexB key{2001, 1, {}};
    ASSERT_EQ(gLocalDB->GetSpdOrderRecord(&key, &now, kSlot), 0);
    EXPECT_EQ(now.leg2.lTotalVolRemaining, 6);
    EXPECT_EQ(now.leg1.lTotalVolRemaining, 10);
    EXPECT_EQ(now.fill2.lFillNumber, 801);
    EXPECT_EQ(now.fill2.lFillQty, 4);
    EXPECT_EQ(now.fill1.lFillNumber, -1);
    EXPECT_EQ(TradeOf(801).iTradeOrigin, 2); // a spread's trade
    // What the trade takes from the order's state.
    EXPECT_STREQ(TradeOf(801).cOERemarks, "calendar");
    EXPECT_EQ(TradeOf(801).lTriggerPrice, 744000000);
    EXPECT_EQ(TradeOf(801).iSettlementPeriod, 2);
    EXPECT_EQ(TradeOf(801).lLastEntryDateTime, 5555);

    // A fill on none of the legs: the order stays as it was; the trade is kept.
    TradeMessage elsewhere = Fill(2001, 802, 4, 6);
    PutContract(elsewhere.contract, "USDINR", Expiry(2022, 3, 29));
    ASSERT_EQ(Confirm(elsewhere), 1);
    EXPECT_EQ(states(2001), (std::vector<State>{{1, 0}, {3, 1}}));
    EXPECT_EQ(TradeOf(802).lFillNumber, 802);

    // A two-leg order's trade counts as a trade of an order stored here.
    ASSERT_EQ(Confirm(Fill(2002, 803, 10, 0)), 1);
    EXPECT_EQ(states(2002), (std::vector<State>{{1, 0}, {5, 1}}));
    EXPECT_EQ(TradeOf(803).iTradeOrigin, 1);
}

TEST_F(TradeConfirmationTest, AuctionTradesGoToTheAuctionBookOnceAndLeaveTheTotals) {
    OrderTradeRecord auction = Order(3001, OrderKind::kEntered, LatestStatus::kCurrent);
    auction.iBookType = 7;
    ReferenceDbFixture::Store(IdvRec::AUCTION_ORDER_TRADE, auction, kSlot);
    TradeMessage m = Fill(3001, 901, 4, 6);
    m.cBookType = '7';
    m.lGoodTill = ToWire(int32_t(0x00050012)); // auction number 18
    MessageRecord r = ConfirmAuction(m);
    EXPECT_EQ(Chain(3001, IdvRec::AUCTION_ORDER_TRADE),
              (std::vector<State>{{1, 0}, {3, 1}, {11, 2}}));
    OrderTradeRecord trade{};
    for (const OrderTradeRecord& a : All(IdvRec::AUCTION_ORDER_TRADE))
        if (a.iLatestStatus == LatestStatus::kTrade) trade = a;
    EXPECT_STREQ(trade.cSeries, "GS");
    EXPECT_EQ(trade.lExpiryDate, -1);
    EXPECT_EQ(trade.iAuctionNumber, 18);
    EXPECT_TRUE(Line(r, 0).ends_with("FUTCUR USDINR GS A  4 OF"));
    EXPECT_STREQ(r.series, "GS");
    EXPECT_EQ(r.expiry, -1);
    EXPECT_TRUE(Chain(3001).empty()); // nothing in the regular book
    TokenTradeTotals t{};
    EXPECT_EQ(m_host.LookupTokenTotals(kToken, &t), 0);

    // The same confirmation again changes nothing; an order not stored here keeps nothing.
    const QByteArray before = Image(IdvRec::AUCTION_ORDER_TRADE);
    ConfirmAuction(m);
    EXPECT_EQ(Image(IdvRec::AUCTION_ORDER_TRADE), before);
    TradeMessage unknown = m;
    unknown.dOrderNumber = ToWire(3002.0);
    unknown.lFillNumber = ToWire(int32_t(902));
    r = ConfirmAuction(unknown);
    EXPECT_EQ(Image(IdvRec::AUCTION_ORDER_TRADE), before);
    EXPECT_FALSE(Line(r, 1).empty());
}

TEST_F(TradeConfirmationTest, ARefusedDatabaseIsTriedAgainAndATradeItCannotKeepIsReported) {
    Store(Order(1234, OrderKind::kEntered, LatestStatus::kCurrent));
    fault::ScopedReset reset;

    // The first commit fails: the trade is stored on the next attempt, once.
    fault::FailOnCall("db.commit", 1);
    EXPECT_EQ(Confirm(Fill(1234, 501, 4, 6)), 1);
    EXPECT_EQ(Chain(1234), (std::vector<State>{{1, 0}, {3, 1}, {11, 2}}));
    EXPECT_EQ(Bought(), 4);

    // Refused on every attempt: nothing half-written, the lines say so, and the trade is not
    // taken for a duplicate when the host sends it again.
    const QByteArray before = Image();
    MessageRecord r{};
    {
        LockHeldElsewhere refused(IdvRec::ORDER_TRADE, LockHeldElsewhere::Writing, kSlot);
        EXPECT_EQ(Confirm(Fill(1234, 502, 4, 2), &r), 1);
    }
    EXPECT_EQ(Image(), before);
    EXPECT_EQ(r.lineCount, 3);
    EXPECT_EQ(Line(r, 2), "\t\tTrade not stored: the local database refused it.\t");
    EXPECT_EQ(Bought(), 4);
    EXPECT_EQ(Confirm(Fill(1234, 502, 4, 2)), 1);
    EXPECT_EQ(Chain(1234), (std::vector<State>{{1, 0}, {3, 0}, {3, 1}, {11, 2}, {11, 2}}));
    EXPECT_EQ(Current(1234).lTotalVolRemaining, 2);
}

// The outstanding-orders lists of the fill's contract, regular and spread, hear of it once it is
// stored: at once alone, at the commit in a group; a fill seen before is not heard again.
TEST_F(TradeConfirmationTest, TheOutstandingOrdersOfAFillsContractHearOfItOnceItIsStored) {
    // What a list heard: the numbers of the fills' notices, as they came.
    const auto listen = [](wintest::Target& target, std::vector<double>& numbers) {
        target.OnMessage(Msg::OrderCancelledNotice, [&numbers](win::WPARAM w, win::LPARAM block) {
            uint8_t* data = nullptr;
            double number = 0;
            if (gHandler.LockMessageBuffer(block, &data, CGlobalHandler::PoolBlock) && data)
                std::memcpy(&number, data, sizeof number);
            gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
            EXPECT_EQ(win::LOWORD(w), 2222);
            numbers.push_back(number);
            return 0;
        });
        target.CreateHandle();
    };
    wintest::Target list, spreads;
    std::vector<double> heard, heardBySpreads;
    listen(list, heard);
    listen(spreads, heardBySpreads);
    m_inputs.outstandingOrders = [&] { return OrderListWatch{&list, true, int32_t(kToken)}; };
    m_inputs.spreadOutstandingOrders = [&] {
        return SpreadListWatch{&spreads, {1002, int32_t(kToken)}};
    };
    m_host.SetInputs(m_inputs);
    Store({Order(1234, OrderKind::kEntered, LatestStatus::kCurrent),
           Order(1235, OrderKind::kEntered, LatestStatus::kCurrent)});

    EXPECT_EQ(Confirm(Fill(1234, 501)), 1);
    ASSERT_TRUE(
        wintest::PumpUntil([&] { return heard.size() == 1 && heardBySpreads.size() == 1; }, 5000));
    // The regular list's notice carries the number as it travels, the spread list's as it is.
    EXPECT_EQ(FromWire(heard[0]), 1234);
    EXPECT_EQ(heardBySpreads[0], 1234);
    EXPECT_EQ(Confirm(Fill(1234, 501)), 0);
    ASSERT_TRUE(m_host.BeginGroup());
    Confirm(Fill(1235, 601));
    wintest::PumpUntil([] { return false; }, 50);
    EXPECT_EQ(heard.size(), 1u);
    ASSERT_TRUE(m_host.CommitGroup());
    ASSERT_TRUE(wintest::PumpUntil([&] { return heard.size() == 2; }, 5000));
    EXPECT_EQ(FromWire(heard[1]), 1235);
    EXPECT_EQ(heardBySpreads.size(), 2u);
}

TEST_F(TradeConfirmationTest, AGroupFailingAtAnyStatementKeepsNothingAndItsTradesGoInAlone) {
    // Two orders; a group of three fills, the second order's between two of the first's.
    const auto stage = [] {
        const DbTaskBlock& b = Block(kSlot);
        while (zdb::RecFirst(IdvRec::ORDER_TRADE, b.task, b.dbn) == zdb::kOkay)
            ASSERT_EQ(zdb::Delete(b.task, b.dbn), zdb::kOkay);
        Store({Order(1234, OrderKind::kEntered, LatestStatus::kCurrent),
               Order(1235, OrderKind::kEntered, LatestStatus::kCurrent)});
    };
    const std::vector<TradeMessage> fills = {Fill(1234, 501, 4, 6), Fill(1235, 601, 5, 5),
                                             Fill(1234, 502, 4, 2)};
    std::vector<MessageRecord> records(fills.size());
    const auto group = [&] {
        if (!m_host.BeginGroup()) return false;
        for (size_t i = 0; i < fills.size(); ++i)
            Confirm(fills[i], &records[i]);
        return m_host.CommitGroup();
    };
    fault::ScopedReset reset;

    // Without a failure: one commit, the chains and totals of the three fills applied in turn.
    stage();
    const QByteArray staged = Image();
    fault::FailOnCall("db.step", 1000000);
    fault::FailOnCall("db.commit", 1000000);
    double bought = Bought();
    ASSERT_TRUE(group());
    const int statements = fault::CallCount("db.step");
    EXPECT_EQ(fault::CallCount("db.commit"), 1);
    fault::Reset();
    EXPECT_EQ(Chain(1234), (std::vector<State>{{1, 0}, {3, 0}, {3, 1}, {11, 2}, {11, 2}}));
    EXPECT_EQ(Chain(1235), (std::vector<State>{{1, 0}, {3, 1}, {11, 2}}));
    EXPECT_EQ(Bought() - bought, 13);
    for (const MessageRecord& r : records)
        EXPECT_EQ(r.lineCount, 2);
    const QByteArray applied = Image();

    // Failing at each statement and at the commit: the group either commits whole (the failed
    // statement only read for the lines) or leaves the table as staged and adds nothing, and
    // then each confirmation applied alone gives what the group would have.
    std::printf("fault at     group\n");
    for (const auto& [point, calls] : {std::pair{"db.step", statements}, {"db.commit", 1}})
        for (int n = 1; n <= calls; ++n) {
            SCOPED_TRACE(testing::Message() << point << " " << n);
            stage();
            bought = Bought();
            fault::FailOnCall(point, n);
            const bool committed = group();
            fault::Reset();
            std::printf("%-9s %2d  %s\n", point, n,
                        committed ? "committed whole" : "rolled back, applied alone");
            if (!committed) {
                EXPECT_EQ(Image(), staged);
                EXPECT_EQ(Bought(), bought);
                for (const TradeMessage& fill : fills)
                    EXPECT_EQ(Confirm(fill), 1);
            }
            EXPECT_EQ(Image(), applied);
            EXPECT_EQ(Bought() - bought, 13);
        }
}

// The trade log read for the first time on a thread of its own while a group of fills is being
// stored lists every trade of the group once it commits. The first read happens anew each round
// (the database opened again), on the one core that the group's thread runs on, as on a busy
// machine, so that it comes at any moment of the group.
TEST_F(TradeConfirmationTest, TheTradeLogFirstReadDuringAGroupListsEveryFillOfIt) {
    cpu_set_t all, one;
    ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof all, &all), 0);
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof one, &one), 0);
    struct Restore {
        cpu_set_t all;
        ~Restore() { pthread_setaffinity_np(pthread_self(), sizeof all, &all); }
    } restore{all};
    const auto listed = [](const std::vector<OrderTradeRecord>& trades, int32_t fill) {
        return std::any_of(trades.begin(), trades.end(),
                           [fill](const OrderTradeRecord& t) { return t.lFillNumber == fill; });
    };
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        // No task keeps the database open: its keys are built again at their first read.
        gLocalDB->CloseDatabase(1, &Block(1));
        Open(OpenDbsFixture::kUser, 1);
        const double order = 1234 + round;
        const int32_t first = 501 + 2 * round, second = first + 1;
        Store(Order(order, OrderKind::kEntered, LatestStatus::kCurrent));
        ASSERT_TRUE(m_host.BeginGroup());
        Confirm(Fill(order, first, 4, 6));
        std::atomic<bool> read{false};
        std::vector<OrderTradeRecord> during;
        std::thread list([&] {
            // A window's thread, with the databases open on its own tasks.
            for (const auto& [name, slot] : {std::pair{DbFiles::kCommonDbName, int16_t(-1)},
                                             std::pair{OpenDbsFixture::kUser, int16_t(1)}})
                ASSERT_EQ(gLocalDB->OpenDatabase("", "", 0, name, "s", "list", "", slot, nullptr),
                          0);
            gLocalDB->GetDisplayRecordsForPrvTrdVList(during);
            read = true;
            for (const int16_t slot : {1, -1})
                gLocalDB->CloseDatabase(slot, nullptr);
        });
        while (!read && zdb::LockWaiters() == 0)
            std::this_thread::yield();
        Confirm(Fill(order, second, 4, 2));
        ASSERT_TRUE(m_host.CommitGroup());
        list.join();
        std::vector<OrderTradeRecord> after;
        gLocalDB->GetDisplayRecordsForPrvTrdVList(after);
        ASSERT_TRUE(listed(after, first) && listed(after, second));
        ASSERT_TRUE(listed(during, first) == listed(during, second));
    }
}
