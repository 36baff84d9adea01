// The program killed while the reply relay applies a storm of trade confirmations in its own
// groups: every confirmation a log was shown has its trade and its message record stored, each
// trade has its message record and no other, and every order has one current record that agrees
// with its stored trades.

#include "localdb/DbFileGroups.h"
#include "localdb/LocalDB.h"
#include "localdb/MessageRecords.h"
#include "localdb/RecordTypes.h"
#include "tests/localdb/LocalDbFixture.h"
#include "tests/messages/RelayStorm.h"

#include <map>
#include <set>

namespace {

using RelayKillTest = KillFixture;

} // namespace

TEST_F(RelayKillTest, WhatTheLogsShowedIsStoredWithItsMessageRecord) {
    InstallSchemaFile(QStringLiteral("User7"), RealSchema(DbFiles::kIndividualSchema));
    QList<QByteArray> lines = RunUntilKilled("zova-messages-helper", {}, 501);
    ASSERT_FALSE(lines.empty());
    ASSERT_EQ(lines.takeFirst(), "ready");
    ASSERT_GE(lines.size(), 500);
    std::set<int32_t> shown;
    for (const QByteArray& line : lines)
        EXPECT_TRUE(shown.insert(line.toInt()).second) << "shown twice: " << line.data();

    ASSERT_NO_FATAL_FAILURE(RestartService());
    Open("User7", TradeStorm::kSlot);
    const DbTaskBlock& b = Block(TradeStorm::kSlot);
    struct OrderView {
        int current = 0;
        int remaining = -1;
        int fills = 0;
    };
    std::map<int, OrderView> orders;
    std::multiset<int32_t> trades;
    OrderTradeRecord r;
    for (int s = zdb::RecFirst(IdvRec::ORDER_TRADE, b.task, b.dbn); s == zdb::kOkay;
         s = zdb::RecNext(IdvRec::ORDER_TRADE, b.task, b.dbn)) {
        ASSERT_EQ(zdb::RecRead(&r, b.task, b.dbn), zdb::kOkay);
        OrderView& v = orders[int(r.dOrderNumber)];
        if (r.iLatestStatus == LatestStatus::kTrade) {
            trades.insert(r.lFillNumber);
            ++v.fills;
        }
        if (r.iLatestStatus == LatestStatus::kCurrent) {
            ++v.current;
            v.remaining = r.lTotalVolRemaining;
        }
    }
    // The message records name their fills by the host's sequence.
    std::multiset<int32_t> messages;
    MessageRecord m;
    for (int s = zdb::RecFirst(IdvRec::MESSAGE, b.task, b.dbn); s == zdb::kOkay;
         s = zdb::RecNext(IdvRec::MESSAGE, b.task, b.dbn)) {
        ASSERT_EQ(zdb::RecRead(&m, b.task, b.dbn), zdb::kOkay);
        EXPECT_EQ(m.seqHigh, 0u);
        messages.insert(int32_t(m.seqLow));
    }

    EXPECT_EQ(messages, trades);
    EXPECT_EQ(std::set<int32_t>(trades.begin(), trades.end()).size(), trades.size());
    for (const int32_t fill : shown)
        EXPECT_EQ(trades.count(fill), 1u) << fill;
    ASSERT_EQ(orders.size(), size_t(RelayStorm::kOrders));
    for (const auto& [order, view] : orders) {
        SCOPED_TRACE(order);
        EXPECT_EQ(view.current, 1);
        EXPECT_EQ(view.remaining, RelayStorm::kRoom - view.fills);
    }
}
