// Spread, two-leg and three-leg orders: the requests as the host reads them, the record of each
// state the host reports, and the chain of states an order keeps.

#include "protocol/Wire.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/responses/ConfirmationFixture.h"

#include <algorithm>
#include <climits>
#include <memory>

namespace {

using namespace OrderTerms;

class SpreadOrdersTest : public ConfirmationFixture {
protected:
    void TearDown() override {
        for (const win::LPARAM block : m_blocks)
            gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
        ConfirmationFixture::TearDown();
    }

    // The request as the interactive network window receives it; empty when none was posted.
    QByteArray Sent(const SpreadRequest& q, int posted = 1) {
        auto window = std::make_unique<wintest::Target>();
        window->OnMessage(Msg::SendRequest, [this](win::WPARAM, win::LPARAM block) {
            m_blocks.push_back(block);
            return 0;
        });
        window->CreateHandle();
        const win::CMsgTarget* target = window.get();
        m_inputs.interactiveWindow = [&] { return target; };
        m_inputs.requestCounter = [&] { return m_counter; };
        m_inputs.setRequestCounter = [&](int32_t n) { m_counter = n; };
        m_host.SetInputs(m_inputs);
        const size_t before = m_blocks.size();
        EXPECT_EQ(m_host.SendSpreadOrderRequest(q), posted);
        if (!posted) return {};
        EXPECT_TRUE(wintest::PumpUntil([&] { return m_blocks.size() > before; }, 5000));
        uint8_t* data = nullptr;
        EXPECT_TRUE(gHandler.LockMessageBuffer(m_blocks.back(), &data, CGlobalHandler::PoolBlock));
        return QByteArray(reinterpret_cast<const char*>(data), int(sizeof(SpreadOrderMessage)));
    }

    // USDINR January bought and February sold, ten of each, as the multi-leg window gives them.
    static SpreadRequest Request(int16_t legKind, int16_t operation = 0) {
        SpreadRequest q;
        const int32_t expiries[3] = {Jan(), Expiry(2022, 2, 24), Expiry(2022, 3, 29)};
        for (int i = 0; i < 3; ++i) {
            SpreadRequestLeg& leg = q.legs[i];
            leg.token = 1001 + i;
            leg.instrument = "FUTCUR";
            leg.symbol = "USDINR";
            leg.expiry = expiries[i];
            leg.optionType = "CE"; // a future's is never sent
            leg.side = i == 0 ? 1 : 2;
            leg.quantity = 10 + i;
            leg.price = 745000000 + i * 1000000;
            leg.priceText = "74.5";
        }
        q.legs[0].price = 2500000; // a spread's price difference: 0.25
        q.legKind = legKind;
        q.operation = operation;
        q.remarks = "remarks";
        return q;
    }

    void Store(int16_t code, double number = 2001, int32_t entered = 4000,
               int32_t trader = kUser) {
        SpreadOrderMessage m = SpreadMsg(code, number, entered);
        m.leg1.lTraderId = ToWire(trader);
        QByteArray bytes = Bytes(m);
        m_host.StoreSpreadOrder(code, bytes);
    }
    // An order's records as its chain reads them: its history in the order stored, then its
    // current state.
    static std::vector<SpreadOrderRecord> Records(double number) {
        std::vector<SpdOrderRecord> all, out;
        gLocalDB->GetSpreadInfo(all);
        for (const SpdOrderRecord& r : all)
            if (r.dOrderNumber == number) out.push_back(r);
        std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
            return a.iLatestStatus < b.iLatestStatus;
        });
        return out;
    }
    static std::vector<State> States(double number) {
        std::vector<State> out;
        for (const SpreadOrderRecord& r : Records(number))
            out.push_back({r.iOrderTradeStatus, r.iLatestStatus});
        return out;
    }

    int32_t m_counter = 41;
    std::vector<win::LPARAM> m_blocks;
};

int32_t At32(const QByteArray& m, int offset) {
    return int32_t(Wire::GetU32(reinterpret_cast<const uint8_t*>(m.constData()) + offset));
}
uint8_t At8(const QByteArray& m, int offset) {
    return uint8_t(m[offset]);
}

} // namespace

TEST_F(SpreadOrdersTest, ASpreadRequestCarriesItsPriceDifferenceAndBothLegs) {
    const QByteArray m = Sent(Request(0));
    const auto s = ReadMessage<SpreadOrderMessage>(m);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->leg1.header.transCode, 2100);
    EXPECT_EQ(s->leg1.header.length, 404);
    EXPECT_EQ(QByteArray(s->leg1.header.twoChars, 2), "US");
    EXPECT_EQ(At32(m, 240), 2500000); // the price difference
    EXPECT_EQ(At32(m, 140), 0);       // no leg price of its own
    EXPECT_EQ(At32(m, 306), 0);
    EXPECT_EQ(At32(m, 132), 10);
    EXPECT_EQ(At32(m, 298), 11);
    EXPECT_EQ(At32(m, 54), 1001);
    EXPECT_EQ(At32(m, 244), 1002);
    EXPECT_EQ(At32(m, 220), 42); // the request counter plus one
    EXPECT_EQ(m_counter, 42);
    for (const int terms : {164, 318})
        EXPECT_EQ(At8(m, terms), kDay) << terms;
    EXPECT_EQ(QByteArray(m.constData() + 82, 2), "XX"); // a future's option type
    EXPECT_EQ(QByteArray(m.constData() + 244 + 28, 2), "XX");
    // Proprietary: the member's code as account and participant; remarks left blank.
    EXPECT_EQ(QByteArray(m.constData() + 106, 10), "M0001     ");
    EXPECT_EQ(QByteArray(m.constData() + 202, 12), "M0001       ");
    EXPECT_EQ(Wire::GetI16(reinterpret_cast<const uint8_t*>(m.constData()) + 214), 2);
    EXPECT_EQ(QByteArray(m.constData() + 177, 24), QByteArray(24, ' '));
    EXPECT_EQ(m[201], 'O');
    EXPECT_EQ(m[219], 'P');
    EXPECT_EQ(m[244 + 78], 'P');
}

TEST_F(SpreadOrdersTest, MultiLegRequestsTakeTheirCodesPricesTermsAndQuantities) {
    struct Case {
        const char* name;
        int16_t legKind, operation;
        bool allOrNone;
        int16_t code;
        int32_t prices[3], quantities[3], remaining[3], minFills[3];
        uint8_t terms0, terms1;
    } cases[] = {
        {"two legs",
         2,
         0,
         false,
         2102,
         {2500000, 746000000, 747000000},
         {10, 11, 12},
         {10, 11, 12},
         {0, 0, 0},
         kIoc,
         0},
        {"three legs all or none",
         3,
         0,
         true,
         2104,
         {2500000, 746000000, 747000000},
         {10, 11, 12},
         {10, 11, 12},
         {10, 11, 12},
         kIoc | kAllOrNone,
         0},
        {"a three-leg cancellation",
         3,
         1,
         false,
         2106,
         {2500000, 746000000, 747000000},
         {10, 10, 0},
         {10, 0, 0},
         {0, 0, 0},
         kIoc,
         0},
        {"a spread modification",
         0,
         2,
         false,
         2118,
         {0, 0, 0},
         {10, 11, 12},
         {10, 11, 12},
         {0, 0, 0},
         kDay,
         kModification},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpreadRequest q = Request(c.legKind, c.operation);
        q.allOrNone = c.allOrNone;
        q.orderNumber = 2001;
        const QByteArray m = Sent(q);
        ASSERT_EQ(m.size(), 404);
        EXPECT_EQ(reinterpret_cast<const MessageHeader*>(m.constData())->transCode, c.code);
        const int legAt[3] = {0, 244 - 90, 324 - 90}; // leg n's fields, first-leg offsets
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(At32(m, i == 0 ? 140 : legAt[i] + 152), c.prices[i]);
            EXPECT_EQ(At32(m, i == 0 ? 132 : legAt[i] + 144), c.quantities[i]);
            EXPECT_EQ(At32(m, i == 0 ? 128 : legAt[i] + 140), c.remaining[i]);
            EXPECT_EQ(At32(m, i == 0 ? 156 : legAt[i] + 160), c.minFills[i]);
            EXPECT_EQ(At8(m, i == 0 ? 164 : legAt[i] + 164), c.terms0);
            EXPECT_EQ(At8(m, i == 0 ? 165 : legAt[i] + 165), c.terms1);
        }
        EXPECT_EQ(At32(m, 240), c.legKind == 0 ? 2500000 : 0);
        const auto s = ReadMessage<SpreadOrderMessage>(m);
        EXPECT_EQ(FromWire(s->leg1.dOrderNumber), c.operation ? 2001 : 0);
    }
    // A request that cannot be posted leaves the counter as it was.
    const int32_t counter = m_counter;
    m_inputs.interactiveWindow = [] { return nullptr; };
    m_host.SetInputs(m_inputs);
    EXPECT_EQ(m_host.SendSpreadOrderRequest(Request(0)), 0);
    EXPECT_EQ(m_counter, counter);
}

TEST_F(SpreadOrdersTest, TheRecordKeepsEachLegSignedAndTheTermsAsTheHostMeantThem) {
    SpreadOrderMessage m = SpreadMsg(2124);
    SpreadOrderRecord r{};
    CHostTransaction::BuildSpreadOrderRecord(m, 2124, r);
    EXPECT_EQ(r.iNumLegs, 1);
    EXPECT_EQ(r.leg1.lPrice, -745000000); // the first leg buys
    EXPECT_EQ(r.leg2.lPrice, 747000000);
    EXPECT_EQ(r.lPriceDifference, 2500000); // the second leg sells
    EXPECT_EQ(r.leg2.lMinFillQty, 20);
    EXPECT_EQ(r.leg2.lExpiryDate, Expiry(2022, 2, 24));
    EXPECT_STREQ(r.cLeg2Symbol, "USDINR");
    EXPECT_EQ(r.cDuration, '0');
    EXPECT_EQ(r.lEntryDateTime, 4000);
    EXPECT_EQ(r.lStateDateTime, 4000);
    EXPECT_STREQ(r.cBrokerId, "M0001");

    m.leg2.iBuySell = ToWire(int16_t(1));
    m.leg1.terms[0] = kAllOrNone | kIoc | kDay;
    CHostTransaction::BuildSpreadOrderRecord(m, 2126, r);
    EXPECT_EQ(r.iNumLegs, 3);
    EXPECT_EQ(r.lPriceDifference, -2500000);
    EXPECT_EQ(r.cFillCondition, '1');
    EXPECT_EQ(r.leg2.lMinFillQty, 0);
    EXPECT_EQ(r.cDuration, '1'); // IOC, whatever DAY says

    // A buy's price at the end of the range has no negative: it is kept as the largest price.
    m.leg1.iBookType = ToWire(int16_t(3));
    m.leg1.lPrice = m.leg1.lTriggerPrice = m.lPriceDifference = ToWire(int32_t(INT32_MIN));
    CHostTransaction::BuildSpreadOrderRecord(m, 2126, r);
    EXPECT_EQ(r.leg1.lPrice, INT32_MAX);
    EXPECT_EQ(r.leg1.lTriggerPrice, INT32_MAX);
    EXPECT_EQ(r.lPriceDifference, INT32_MAX);

    // The store clears the DAY mark of an IOC order in the message the text reads next.
    QByteArray bytes = Bytes(m);
    m_host.StoreSpreadOrder(2126, bytes);
    EXPECT_EQ(uint8_t(bytes[164]), kAllOrNone | kIoc);
}

TEST_F(SpreadOrdersTest, EveryAnswerLeavesTheOrderWithOneCurrentState) {
    Store(2124);
    Store(2124); // replayed: confirmed already
    EXPECT_EQ(States(2001), (std::vector<State>{{1, 1}}));
    EXPECT_STREQ(Records(2001)[0].cActivity, "  ");
    Store(2136, 2001, 4100);
    EXPECT_EQ(States(2001), (std::vector<State>{{1, 0}, {2, 1}}));
    EXPECT_EQ(Records(2001)[1].lEntryDateTime, 4000);
    EXPECT_EQ(Records(2001)[1].lStateDateTime, 4100);
    // An error after a modification is history: the modification stays the current state.
    Store(2154, 2001, 4150);
    Store(2133, 2001, 4160);
    EXPECT_EQ(States(2001), (std::vector<State>{{1, 0}, {6, 0}, {6, 0}, {2, 1}}));
    Store(2130, 2001, 4200);
    EXPECT_EQ(States(2001), (std::vector<State>{{1, 0}, {2, 0}, {6, 0}, {6, 0}, {5, 1}}));
    EXPECT_STREQ(Records(2001)[4].cActivity, "OC");
    EXPECT_EQ(Records(2001)[4].lStateDateTime, 4100); // a cancellation keeps the state's time

    // An error of a confirmed entry supersedes it; one of an order never confirmed stands alone.
    Store(2125, 2002);
    Store(2155, 2002);
    EXPECT_EQ(States(2002), (std::vector<State>{{1, 0}, {6, 1}}));
    Store(2156, 2003);
    EXPECT_EQ(States(2003), (std::vector<State>{{6, 1}}));
    // The states of an order not confirmed yet are kept: the last is its state when its
    // confirmation comes. A cancellation ends it.
    for (const int16_t code : {2136, 2133, 2131, 9004})
        Store(code, 2004);
    EXPECT_EQ(States(2004), (std::vector<State>{{2, 0}, {6, 0}, {5, 1}}));
    // The system's cancellation is the state of a one-legged order.
    Store(2126, 2005);
    Store(9004, 2005);
    EXPECT_EQ(States(2005), (std::vector<State>{{1, 0}, {5, 1}}));
    EXPECT_EQ(Records(2005)[1].iNumLegs, 1);
    EXPECT_EQ(Records(2005)[0].iNumLegs, 3);
}

TEST_F(SpreadOrdersTest, AnotherDealersAnswersChangeOnlyAnOrderStoredHere) {
    constexpr int32_t kOther = 77;
    // Kept before the confirmation only for the dealer's own orders: another dealer's order
    // never confirmed here is not made up from a later state of it.
    for (const int16_t code : {2136, 2133, 2131, 9004}) {
        SCOPED_TRACE(code);
        Store(code, 2010, 4000, kOther);
        EXPECT_TRUE(States(2010).empty());
    }
    // Once stored, it takes them as the dealer's own would.
    Store(2124, 2010, 4000, kOther);
    Store(2136, 2010, 4100, kOther);
    Store(2130, 2010, 4200, kOther);
    EXPECT_EQ(States(2010), (std::vector<State>{{1, 0}, {2, 0}, {5, 1}}));
    // A supervisor's terminal keeps every dealer's answers, early ones too.
    m_session.restrictionClass = 3;
    Store(2136, 2011, 4100, kOther);
    EXPECT_EQ(States(2011), (std::vector<State>{{2, 1}}));
}

TEST_F(SpreadOrdersTest, AFillTheHostCountedBeforeAModificationIsNotAppliedToItsLegAgain) {
    // 5 of each leg of the spread of 100 traded; the host then made it a spread of 120, 115
    // left and 5 traded on each leg, and its confirmation of the change (2136) came before
    // those of the two trades.
    Store(2124);
    SpreadOrderMessage changed = SpreadMsg(2136, 2001, 4000);
    changed.leg1.lVolume = changed.leg2.lVolume = ToWire(int32_t(120));
    changed.leg1.lTotalVolRemaining = changed.leg2.lTotalVolRemaining = ToWire(int32_t(115));
    changed.leg1.lVolFilledToday = changed.leg2.lVolFilledToday = ToWire(int32_t(5));
    changed.leg1.lLastModified = ToWire(int32_t(4100));
    QByteArray bytes = Bytes(changed);
    m_host.StoreSpreadOrder(2136, bytes);
    const auto trade = [&](int32_t fill, int32_t quantity, int32_t filledToday, int32_t expiry,
                           int16_t side) {
        TradeMessage m = Fill(2001, fill, quantity, 0, side);
        PutContract(m.contract, "USDINR", expiry);
        m.lVolFilledToday = ToWire(filledToday);
        MessageRecord r{};
        QByteArray message = Bytes(m);
        return m_host.Format(HostTxOp::FormatTradeConfirmation, message, r, {});
    };
    const int32_t feb = Expiry(2022, 2, 24);
    EXPECT_EQ(trade(901, 5, 5, Jan(), 1), 1);
    EXPECT_EQ(trade(902, 5, 5, feb, 2), 1);
    EXPECT_EQ(States(2001), (std::vector<State>{{1, 0}, {2, 1}}));
    SpreadOrderRecord now = Records(2001).back();
    EXPECT_EQ(now.leg1.lTotalVolRemaining, 115);
    EXPECT_EQ(now.leg2.lTotalVolRemaining, 115);
    EXPECT_EQ(now.leg1.lVolFilledToday, 5);
    int trades = 0;
    for (const OrderTradeRecord& r : All())
        trades += r.iLatestStatus == LatestStatus::kTrade && r.dOrderNumber == 2001;
    EXPECT_EQ(trades, 2); // both kept

    // A trade after the change goes on from there.
    EXPECT_EQ(trade(903, 15, 20, Jan(), 1), 1);
    now = Records(2001).back();
    EXPECT_EQ(now.iOrderTradeStatus, OrderKind::kPartlyTraded);
    EXPECT_EQ(now.leg1.lTotalVolRemaining, 100);
    EXPECT_EQ(now.leg1.lVolFilledToday, 20);
    EXPECT_EQ(now.leg2.lTotalVolRemaining, 115);
}
