// A process killed while it writes confirmations: every confirmation it reported committed is
// there and readable, and no order is left half-written.

#include "localdb/DbFileGroups.h"
#include "localdb/LocalDB.h"
#include "localdb/RecordTypes.h"
#include "tests/localdb/LocalDbFixture.h"
#include "tests/localdb/OrderTradeFixture.h"
#include "tests/support/SourceTree.h"

#include <map>
#include <vector>

namespace {

using ConfirmationKillTest = KillFixture;

using ConfirmationKillState = OrderState;

// An order's records after each of the writer's confirmations: entered, modified, traded.
const std::vector<ConfirmationKillState> kAfterStep[] = {
    {},
    {{1, 1}},
    {{1, 0}, {2, 1}},
    {{1, 0}, {2, 0}, {4, 1}, {11, 2}},
};

} // namespace

TEST_F(ConfirmationKillTest, EveryCommittedConfirmationSurvivesAndNoneIsHalfWritten) {
    InstallSchemaFile(QStringLiteral("User7"), RealSchema(DbFiles::kIndividualSchema));
    // The last confirmation reported committed; the one after it may have committed unreported.
    const QList<QByteArray> lines = RunUntilKilled("zova-localdb-helper", {}, 600);
    ASSERT_GE(lines.size(), 600);
    const QList<QByteArray> last = lines.back().split(' ');
    const int lastOrder = last[0].toInt(), lastStep = last[1].toInt();

    ASSERT_NO_FATAL_FAILURE(RestartService());
    Open("User7", 1);
    std::map<double, std::vector<ConfirmationKillState>> chains;
    const DbTaskBlock& b = Block(1);
    OrderTradeRecord r;
    // Each order's records as its chain key reads them: history, current state, trades.
    for (int s = zdb::KeyFirst(IdvKey::ORDER_TRADE_INDEXB, b.task, b.dbn); s == zdb::kOkay;
         s = zdb::KeyNext(IdvKey::ORDER_TRADE_INDEXB, b.task, b.dbn)) {
        ASSERT_EQ(zdb::RecRead(&r, b.task, b.dbn), zdb::kOkay);
        chains[r.dOrderNumber].push_back({r.iOrderTradeStatus, r.iLatestStatus});
    }
    for (int order = 1; order <= lastOrder + 1; ++order) {
        SCOPED_TRACE(order);
        const std::vector<ConfirmationKillState> chain = chains[order];
        chains.erase(order);
        if (order < lastOrder) {
            EXPECT_EQ(chain, kAfterStep[3]);
        } else if (order == lastOrder) {
            EXPECT_TRUE(chain == kAfterStep[lastStep] ||
                        (lastStep < 3 && chain == kAfterStep[lastStep + 1]));
        } else {
            EXPECT_TRUE(chain.empty() || (lastStep == 3 && chain == kAfterStep[1]));
        }
        if (order <= lastOrder) {
            const OrderTradeIndexB key = CurrentOrderKey(order);
            EXPECT_EQ(gLocalDB->GetOrdTrdByIndexB(&key, &r, 1), 0);
        }
    }
    EXPECT_TRUE(chains.empty()) << "records of orders never written";
}
