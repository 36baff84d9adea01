// The exchange's day as its sign-on tells it: the batch end time of the sign-on reply names the
// exchange's day, in its own zone, so that a station signing on after midnight there learns that
// the day it holds orders of has ended, and one signing on again the same day does not.

#include "SimClient.h"
#include "tests/support/SourceTree.h"
#include "tools/hostsim/SimLogon.h"

#include <gtest/gtest.h>

namespace {

constexpr qint32 kDay = 86400;
constexpr qint32 kSimNewDayMidnight = 10366 * kDay; // a midnight of the exchange's zone

// The batch end time the dealer's sign-on is answered with at a host time.
qint32 BatchEndAt(SimLogon& logon, qint32 hostTime) {
    logon.SetHostTime(hostTime);
    QByteArray signOn = BlankRequest(2300, 214);
    PutWire(signOn, 40, 1001, 4);
    signOn.replace(44, 8, "Dealer#1");
    signOn.replace(90, 5, "ZOVA1");
    QList<QByteArray> replies;
    logon.Answer(signOn, [&](const QByteArray& m) { replies.append(m); });
    if (replies.size() != 1 || Get16(replies[0], 10) != 2301 || Get16(replies[0], 12) != 0)
        return -1;
    return qint32(Get32(replies[0], 102));
}

} // namespace

TEST(SimNewDay, TheSignOnsBatchEndTimeChangesAtTheExchangesMidnight) {
    SimLogon logon;
    QString error;
    ASSERT_TRUE(logon.LoadFile(SourcePath("tools/hostsim/logon/logon.txt"), &error))
        << error.toStdString();
    const struct {
        qint32 first, second;
        bool sameDay;
    } cases[] = {
        // 23:58 and 00:05 there are 18:28 and 18:35 of one day in UTC.
        {kSimNewDayMidnight - 120, kSimNewDayMidnight + 300, false},
        {kSimNewDayMidnight + 300, kSimNewDayMidnight + kDay - 120, true},
        {kSimNewDayMidnight + 9 * 3600, kSimNewDayMidnight + 15 * 3600, true},
        {kSimNewDayMidnight + 15 * 3600, kSimNewDayMidnight + kDay + 9 * 3600, false},
    };
    for (const auto& c : cases) {
        const qint32 first = BatchEndAt(logon, c.first);
        const qint32 second = BatchEndAt(logon, c.second);
        ASSERT_NE(first, -1);
        EXPECT_EQ(first == second, c.sameDay) << c.first << " and " << c.second;
        EXPECT_LE(second, c.second) << "a day's batch ends before its sign-ons";
    }
}
