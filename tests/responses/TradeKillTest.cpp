// The program killed in a storm of trade confirmations, applied one by one or in groups of one
// transaction: every trade it reported stored is there once, every order has one current record
// that agrees with its stored trades, and the host's replay of the day after a restart leaves
// every trade stored once.

#include "localdb/DbFileGroups.h"
#include "localdb/LocalDB.h"
#include "localdb/MessageRecords.h"
#include "localdb/RecordTypes.h"
#include "responses/HostTransaction.h"
#include "tests/localdb/LocalDbFixture.h"
#include "tests/responses/TradeStorm.h"

#include <map>
#include <set>

namespace {

class TradeKillTest : public KillFixture {
protected:
    struct OrderView {
        int current = 0;    // records with the latest flag
        int remaining = -1; // of the current record
        std::multiset<int32_t> fills;
    };
    static std::map<int, OrderView> Orders() {
        std::map<int, OrderView> out;
        const DbTaskBlock& b = Block(TradeStorm::kSlot);
        OrderTradeRecord r;
        for (int s = zdb::RecFirst(IdvRec::ORDER_TRADE, b.task, b.dbn); s == zdb::kOkay;
             s = zdb::RecNext(IdvRec::ORDER_TRADE, b.task, b.dbn)) {
            EXPECT_EQ(zdb::RecRead(&r, b.task, b.dbn), zdb::kOkay);
            OrderView& v = out[int(r.dOrderNumber)];
            if (r.iLatestStatus == LatestStatus::kTrade) v.fills.insert(r.lFillNumber);
            if (r.iLatestStatus == LatestStatus::kCurrent) {
                ++v.current;
                v.remaining = r.lTotalVolRemaining;
            }
        }
        return out;
    }

    // Kills the storm applied in groups of `size` and checks what it left.
    void Storm(int size);

    bool m_serviceStarted = false;
};

} // namespace

TEST_F(TradeKillTest, NoAcknowledgedTradeIsLostAndTheReplayStoresEachOnce) {
    Storm(1);
}

TEST_F(TradeKillTest, NoAcknowledgedTradeOfAGroupIsLostAndNoGroupIsHalfWritten) {
    Storm(7);
}

void TradeKillTest::Storm(int size) {
    InstallSchemaFile(QStringLiteral("User7"), RealSchema(DbFiles::kIndividualSchema));
    QList<QByteArray> lines =
        RunUntilKilled("zova-responses-helper", {QString::number(size)}, 500);
    ASSERT_FALSE(lines.empty());
    ASSERT_EQ(lines.takeFirst(), "ready");
    ASSERT_GE(lines.size(), 499);
    std::set<int32_t> acknowledged;
    for (const QByteArray& line : lines)
        acknowledged.insert(line.toInt());

    ASSERT_NO_FATAL_FAILURE(RestartService());
    Open("User7", TradeStorm::kSlot);
    size_t stored = 0;
    for (const auto& [order, view] : Orders()) {
        SCOPED_TRACE(order);
        EXPECT_EQ(view.current, 1);
        EXPECT_EQ(view.remaining, TradeStorm::kUnits - int(view.fills.size()));
        EXPECT_EQ(std::set<int32_t>(view.fills.begin(), view.fills.end()).size(),
                  view.fills.size());
        stored += view.fills.size();
        for (int unit = 1; unit <= TradeStorm::kUnits; ++unit)
            if (acknowledged.count(TradeStorm::FillNumber(order, unit))) {
                EXPECT_EQ(view.fills.count(TradeStorm::FillNumber(order, unit)), 1u) << unit;
            }
    }
    // At most the confirmations of the group being stored when the kill came are there
    // unreported.
    EXPECT_LE(stored - acknowledged.size(), size_t(size));

    // The host replays the day after the restart.
    CHostTransaction host;
    for (const TradeMessage& fill : TradeStorm::Fills()) {
        MessageRecord record{};
        QByteArray message(reinterpret_cast<const char*>(&fill), sizeof fill);
        host.Format(HostTxOp::FormatTradeConfirmation, message, record, {});
    }
    const std::map<int, OrderView> after = Orders();
    ASSERT_EQ(after.size(), size_t(TradeStorm::kOrders));
    for (const auto& [order, view] : after) {
        SCOPED_TRACE(order);
        EXPECT_EQ(view.current, 1);
        EXPECT_EQ(view.remaining, 0);
        EXPECT_EQ(view.fills.size(), size_t(TradeStorm::kUnits));
        EXPECT_EQ(std::set<int32_t>(view.fills.begin(), view.fills.end()).size(),
                  size_t(TradeStorm::kUnits));
    }
}
