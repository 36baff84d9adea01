// The options chain model taking relayed broadcasts: the update lists of the depth, watch,
// open-interest and underlying messages, the future's price, and messages it refuses.

#include "comm/BcastDelivery.h"
#include "protocol/BlockPool.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "quotes/OptionChainModel.h"
#include "services/GlobalHandler.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <cstring>

namespace {

// Feeds hand-built broadcast messages to COptionChainModel and checks which update list each one
// fills. A Message holds the raw bytes, Entry describes a followed contract with the volatility
// the relay computed for it, and Take packs both into the two message parameters TakeBroadcast
// expects. The model is told the chain's index and future first, since records of those tokens
// take their own path instead of joining the contract lists. Each message replaces the update
// flags of the one before, so the order of the Take calls within a test matters.
constexpr int kCD = 1;
constexpr int kCM = 0;
constexpr int32_t kOptionChainBroadcastCall = 1010;
constexpr int32_t kPut = 1011;
constexpr int32_t kOptionChainBroadcastFuture = 1001;
constexpr int32_t kIndex = 26;

// A relayed message: numbers in local order but for the depth's best bid and offer.
struct Message {
    // A 42-byte header comes before the records: the code at 10, the total length at 38, the
    // record count at 40. Four depth records make 42 + 4 * 214 = 898 bytes. Bytes a test does not
    // write stay 0.
    QByteArray bytes;
    Message(int16_t code, int records, int size) : bytes(42 + records * size, '\0') {
        L16(10, code);
        L16(38, int16_t(bytes.size()));
        L16(40, int16_t(records));
    }
    // Copying by memcpy allows offsets that are not aligned, such as 42 for a 4-byte token. The
    // writers do not check bounds: the offset plus the field's size must lie within the bytes.
    void L16(int at, int16_t v) { std::memcpy(bytes.data() + at, &v, 2); }
    void L32(int at, int32_t v) { std::memcpy(bytes.data() + at, &v, 4); }
    void W32(int at, int32_t v) {
        Wire::PutU32(reinterpret_cast<uint8_t*>(bytes.data()) + at, uint32_t(v));
    }
};

// The tests fill this by position, so the order of the fields is the order of the numbers in their
// brace lists.
struct Depth {
    int32_t token;
    int16_t book;
    int32_t traded, last, bidQty, bid, offerQty, offer, close;
};
Message DepthMessage(std::initializer_list<Depth> records) {
    Message m(TransCode::OnlyMbpBcast, int(records.size()), 214);
    int at = 42;
    for (const Depth& d : records) {
        m.L32(at, d.token);
        m.L16(at + 4, d.book);
        m.L32(at + 8, d.traded);
        m.L32(at + 12, d.last);
        // The best bid and offer stay in wire order even in a relayed message, so they go through
        // W32 while the fields around them use L32. Mixing the two up would reverse the bytes of a
        // price.
        m.W32(at + 56, d.bidQty);
        m.W32(at + 60, d.bid);
        m.W32(at + 116, d.offerQty);
        m.W32(at + 120, d.offer);
        m.L32(at + 198, d.close);
        at += 214;
    }
    return m;
}

SubscriptionEntry Entry(int32_t token, double volatility = -2, int32_t kind = 1) {
    SubscriptionEntry e;
    e.token = token;
    e.marketKind = kind;
    // -2 means that the relay computed nothing: the map stays empty, and the model then reports a
    // volatility of -1. The first of the six values is the volatility.
    if (volatility != -2) e.computed[token] = {volatility, 0, 0, 0, 0, 0};
    return e;
}

void Take(COptionChainModel& model, const Message& m, std::vector<SubscriptionEntry> entries,
          int market = kCD) {
    // The delivery and the block travel as plain integers, as in a posted message, and neither is
    // touched here after the call. A failed ASSERT leaves this helper only, not the calling test.
    auto* delivery = new BcastDelivery;
    delivery->entries = std::make_shared<const std::vector<SubscriptionEntry>>(std::move(entries));
    delivery->market = int16_t(market);
    BlockDescriptor* block = gHandler.CopyToMessageBuffer(m.bytes.constData(), int(m.bytes.size()));
    ASSERT_NE(block, nullptr);
    model.TakeBroadcast(reinterpret_cast<win::WPARAM>(delivery),
                        reinterpret_cast<win::LPARAM>(block));
}

} // namespace

TEST(OptionChainBroadcastTest, DepthRecordsOfFollowedContractsBecomeUpdates) {
    COptionChainModel model;
    model.SetChainTokens(kIndex, kOptionChainBroadcastFuture);
    Take(model,
         DepthMessage({
             {kOptionChainBroadcastCall, 1, 500, 8300000, 10, 8200000, 20, 8400000, 8000000},
             {kPut, 2, 0, 0, 5, 1100000, 6, 1200000, 0}, // book 2: no trade
             {1099, 1, 1, 1, 1, 1, 1, 1, 1},             // not followed
             {kOptionChainBroadcastCall, 5, 1, 1, 1, 1, 1, 1, 1},            // odd lot
         }),
         {Entry(kOptionChainBroadcastCall, 12.5), Entry(kPut)});
    EXPECT_EQ(model.LastUpdateKind(), COptionChainModel::DepthUpdate);
    EXPECT_TRUE(model.Updated());
    // Two of the four records survive. The odd-lot one carries the first contract's token, so if
    // it were let through it would add a third update or overwrite the values checked next.
    ASSERT_EQ(model.DepthUpdates().size(), 2u);
    const ChainDepthUpdate& call = model.DepthUpdates()[0];
    EXPECT_EQ(call.token, kOptionChainBroadcastCall);
    EXPECT_EQ(call.tradedQuantity, 500);
    EXPECT_EQ(call.bidQuantity, 10);
    EXPECT_EQ(call.bidPrice, 8200000);
    EXPECT_EQ(call.offerQuantity, 20);
    EXPECT_EQ(call.offerPrice, 8400000);
    EXPECT_EQ(call.lastPrice, 8300000);
    // Last price less closing price: 8300000 - 8000000 = 300000.
    EXPECT_EQ(call.change, 300000);
    EXPECT_EQ(call.impliedVolatility, 12.5);
    const ChainDepthUpdate& put = model.DepthUpdates()[1];
    // Without a trade the last price is -1 and the change 0, while the bid and offer of the same
    // record are still taken.
    EXPECT_EQ(put.lastPrice, -1);
    EXPECT_EQ(put.change, 0);
    EXPECT_EQ(put.impliedVolatility, -1);
    EXPECT_EQ(put.bidPrice, 1100000);
    EXPECT_FALSE(model.FutureChanged());

    Take(model, DepthMessage({{kOptionChainBroadcastFuture, 1, 0, 8250000, 0, 0, 0, 0, 0}}),
         {Entry(kOptionChainBroadcastFuture)});
    EXPECT_TRUE(model.FutureChanged());
    EXPECT_EQ(model.FuturePrice(), 8250000);
    // The future has an entry too, yet its record goes to FuturePrice and not to the list, and the
    // two updates of the message before are gone.
    EXPECT_TRUE(model.DepthUpdates().empty());

    // The future's book code 2 carries no trade: its price stays.
    Take(model, DepthMessage({{kOptionChainBroadcastFuture, 2, 0, 9999999, 0, 0, 0, 0, 0}}), {});
    EXPECT_FALSE(model.FutureChanged());
    EXPECT_FALSE(model.Updated());
    // A message that yields nothing also resets the kind and the flags, so nothing from the
    // message before looks new.
    EXPECT_EQ(model.LastUpdateKind(), COptionChainModel::NoUpdate);
    EXPECT_EQ(model.FuturePrice(), 8250000);
}

TEST(OptionChainBroadcastTest, WatchOpenInterestAndUnderlyingUpdates) {
    COptionChainModel model;
    model.SetChainTokens(kIndex, kOptionChainBroadcastFuture);

    // A watch record is 86 bytes long, and here its bid and offer are in local order too, unlike
    // those of a depth record.
    Message watch(TransCode::MarketWatchRoundRobin, 2, 86);
    for (const auto& [i, token, last] :
         {std::tuple{0, kPut, 1150000}, {1, kOptionChainBroadcastFuture, 8260000}}) {
        // The second record starts at 42 + 86 = 128. The open interest at offset 82 fills the last
        // four bytes of a record.
        const int at = 42 + i * 86;
        watch.L32(at, token);
        watch.L32(at + 6, 7);
        watch.L32(at + 10, 1100000);
        watch.L32(at + 14, 8);
        watch.L32(at + 18, 1200000);
        watch.L32(at + 22, last);
        watch.L32(at + 82, 4400);
    }
    // The future has no entry here: its price is taken because SetChainTokens named it, and the
    // watch list holds the put alone.
    Take(model, watch, {Entry(kPut, 9.75)});
    EXPECT_EQ(model.LastUpdateKind(), COptionChainModel::WatchUpdate);
    ASSERT_EQ(model.WatchUpdates().size(), 1u);
    const ChainWatchUpdate& w = model.WatchUpdates()[0];
    EXPECT_EQ(w.token, kPut);
    EXPECT_EQ(w.bidQuantity, 7);
    EXPECT_EQ(w.bidPrice, 1100000);
    EXPECT_EQ(w.offerQuantity, 8);
    EXPECT_EQ(w.offerPrice, 1200000);
    EXPECT_EQ(w.lastPrice, 1150000);
    EXPECT_EQ(w.openInterest, 4400);
    EXPECT_EQ(w.impliedVolatility, 9.75);
    EXPECT_TRUE(model.FutureChanged());
    EXPECT_EQ(model.FuturePrice(), 8260000);

    // Open interest: every record of market code 1, followed or not.
    Message oi(TransCode::TickerTrade, 2, 26);
    // Records of 26 bytes start at 42 and 68, with the market code at offset 4 and the open
    // interest at 14. The put's market code is 2, so its 9 must not appear.
    oi.L32(42, kOptionChainBroadcastCall);
    oi.L16(46, 1);
    oi.L32(42 + 14, 3000);
    oi.L32(68, kPut);
    oi.L16(72, 2);
    oi.L32(68 + 14, 9);
    Take(model, oi, {});
    EXPECT_EQ(model.LastUpdateKind(), COptionChainModel::OpenInterestUpdate);
    ASSERT_EQ(model.OpenInterestUpdates().size(), 1u);
    EXPECT_EQ(model.OpenInterestUpdates()[0].token, kOptionChainBroadcastCall);
    EXPECT_EQ(model.OpenInterestUpdates()[0].openInterest, 3000);
    // The watch list keeps its last entries until the next watch message.
    EXPECT_EQ(model.WatchUpdates().size(), 1u);

    // The capital market's picture of the chain's index, with the relay's volatilities.
    Message index(TransCode::OnlyMbpBcast, 1, 192);
    // Under the capital market the same code has a different record: 192 bytes instead of 214, a
    // 16-bit token at its start and the last price at offset 10, which is byte 52 here.
    index.L16(42, int16_t(kIndex));
    index.L16(44, 1);
    index.L32(52, 180000000);
    SubscriptionEntry e = Entry(kIndex);
    e.computed[kOptionChainBroadcastCall] = {11, 0, 0, 0, 0, 0};
    e.computed[kPut] = {13, 0, 0, 0, 0, 0};
    Take(model, index, {e}, kCM);
    EXPECT_EQ(model.LastUpdateKind(), COptionChainModel::UnderlyingUpdate);
    const ChainUnderlyingUpdate& u = model.UnderlyingUpdateValues();
    EXPECT_EQ(u.token, kIndex);
    EXPECT_EQ(u.price, 180000000);
    // One entry for the index carries the volatilities of the whole chain, and they come out as
    // pairs in token order.
    EXPECT_EQ(u.volatilities, (std::vector<std::pair<int32_t, double>>{{kOptionChainBroadcastCall, 11}, {kPut, 13}}));
}

TEST(OptionChainBroadcastTest, MessagesTakenWithinTheirLengthOnly) {
    COptionChainModel model;
    // A count that overstates the message is refused whole, the first record too.
    Message m = DepthMessage({{kOptionChainBroadcastCall, 1, 1, 1, 1, 1, 1, 1, 1}});
    // The length field still says 256 bytes, while two records would need 42 + 2 * 214 = 470.
    m.L16(40, 2);
    Take(model, m, {Entry(kOptionChainBroadcastCall)});
    EXPECT_FALSE(model.Updated());
    EXPECT_TRUE(model.DepthUpdates().empty());
    // A negative count must be refused as well, not taken as zero records or as a huge unsigned
    // number.
    m.L16(40, -1);
    Take(model, m, {Entry(kOptionChainBroadcastCall)});
    EXPECT_FALSE(model.Updated());
    // Another code, or a market the code does not go with, changes nothing.
    Message other = DepthMessage({{kOptionChainBroadcastCall, 1, 1, 1, 1, 1, 1, 1, 1}});
    other.L16(10, TransCode::AssetValueBcast);
    Take(model, other, {Entry(kOptionChainBroadcastCall)});
    EXPECT_FALSE(model.Updated());
    // The record is well formed and its token followed; what makes the model refuse it is the
    // market passed to Take.
    Message watch(TransCode::MarketWatchRoundRobin, 1, 86);
    watch.L32(42, kOptionChainBroadcastCall);
    Take(model, watch, {Entry(kOptionChainBroadcastCall)}, kCM);
    EXPECT_FALSE(model.Updated());
}
