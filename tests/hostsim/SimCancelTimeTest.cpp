// The time an order's cancellation carries.

#include "SimClient.h"
#include "protocol/Wire.h"
#include "tests/support/SourceTree.h"
#include "tools/hostsim/SimLogon.h"
#include "tools/hostsim/SimMarket.h"

#include <gtest/gtest.h>

namespace {

// The answer of a code among a request's replies (empty when none came).
QByteArray SimCancelTimeReply(SimMarket& market, const QByteArray& request, qint32 now, int code) {
    QByteArray found;
    market.Answer(request, now, [&found, code](const QByteArray& reply) {
        if (Get16(reply, 10) == code) found = reply;
    });
    return found;
}

// A resting order modified and then cancelled: the cancellation carries the time it was made as
// the order's last activity, not the modification's (its slip prints that time).
TEST(SimCancelTime, ACancellationCarriesTheTimeOfTheCancellation) {
    SimLogon logon;
    QString error;
    ASSERT_TRUE(logon.LoadFile(SourcePath("tools/hostsim/logon/logon.txt"), &error));
    SimMarket market;
    ASSERT_TRUE(market.Open(&logon, QString(), &error)) << error.toStdString();
    const qint32 quietFuture = 1010; // a future that does not move
    const QByteArray order = OrderRequest(quietFuture, 2, 830000000);
    const QByteArray confirmed = SimCancelTimeReply(market, order, 1000, 2073);
    ASSERT_FALSE(confirmed.isEmpty());
    const double number = WireDouble(confirmed, 98);
    QByteArray change = order;
    PutWire(change, 10, 2040, 2);
    PutWireDouble(change, 98, number);
    PutWire(change, 132, 500, 4);
    ASSERT_FALSE(SimCancelTimeReply(market, change, 2000, 2074).isEmpty());
    QByteArray cancel = change;
    PutWire(cancel, 10, 2070, 2);
    const QByteArray cancelled = SimCancelTimeReply(market, cancel, 3000, 2075);
    ASSERT_FALSE(cancelled.isEmpty());
    EXPECT_EQ(Get32(cancelled, 160), 3000u);
}

} // namespace
