// The chart-history link against a fake chart-history server on loopback: refused, no records,
// several blocks in pieces, a long reply, a bad block and no answer at all. Every request ends
// with its status and the request controls enabled again.

#include "charts/KdsLink.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/Timers.h"
#include "platform/win/WinMessages.h"
#include "tests/charts/KdsTestServer.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/support/Sandbox.h"

#include <QFile>
#include <QTcpServer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

using namespace ChartHistory;

namespace {

// Stands in for the window that owns the link and writes down each call made to it, so a test can
// check the order of the statuses and how often records were completed or forgotten. Assigning a
// fresh KdsLinkTestOwner clears the log in place, and the link's pointer to the owner stays good.
struct KdsLinkTestOwner : CKdsLinkOwner {
    QStringList statuses;
    QStringList boxes;
    // Starts false and is set by the link when a request is over, which makes it the sign the
    // tests wait for.
    bool enabled = false;
    int completes = 0;
    int forgets = 0;
    void SetLinkStatus(KdsStatus status) override { statuses << KdsStatusText(status); }
    void EnableRequestControls(bool enable) override { enabled = enable; }
    void ShowLinkBox(KdsBox box) override { boxes << KdsBoxText(box); }
    void OnRecordsComplete() override { ++completes; }
    void ForgetData() override { ++forgets; }
};

class KdsLinkTest : public Sandbox {
protected:
    void SetUp() override {
        Sandbox::SetUp();
        // The server must be listening before Init, because its port is read from it there.
        ASSERT_TRUE(server.Listen());
        link.Init(QStringLiteral("127.0.0.1"), server.Port());
    }
    // Runs the message loop until the link enables the controls. Tests that send more than one
    // request reset the owner in between, so that a true left by the last request cannot end this
    // wait early.
    bool Ended() {
        return wintest::PumpUntil([&] { return owner.enabled; }, 10000);
    }
    KdsLinkTestOwner owner;
    KdsLinkTestServer server;
    // Declared last and so destroyed first: the link goes while the owner it points to and the
    // server it talks to still exist.
    win::Final<CKdsLink> link{&owner};
};

TEST_F(KdsLinkTest, RefusedShowsTheBoxAndEnablesTheButtons) {
    // Listening and closing again yields a port number that was free a moment ago and that nothing
    // answers on, so the connection is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString port = QString::number(closed.serverPort());
    closed.close();
    // Replaces the address given in SetUp, so this request does not reach the test server.
    link.Init(QStringLiteral("127.0.0.1"), port);
    link.Request(IntradayRequest(5));
    ASSERT_TRUE(Ended());
    EXPECT_EQ(owner.boxes, QStringList{QStringLiteral("KDS not Running Please Start KDS")});
    // The empty status at the end clears "Connecting..." once the refusal is known.
    EXPECT_EQ(owner.statuses, (QStringList{QStringLiteral("Connecting..."), QString()}));
    EXPECT_FALSE(link.IsConnected());
    // The time-out keeps running and later writes its status.
    EXPECT_EQ(win::GetTimerPeriod(link.GetSafeHwnd(), CKdsLink::kTimeoutTimer),
              CKdsLink::kRequestTimeoutMs);
}

TEST_F(KdsLinkTest, RepliesEndWithTheirStatus) {
    struct Case {
        const char* name;
        uint16_t type;
        std::function<QList<QByteArray>()> reply;
        QString status;
        int records;
        int completes;
        int forgets;
    } cases[] = {
        {"no records", kDailyType,
         [] { return QList<QByteArray>{KdsLinkTestBlock(6, 0, kEndNoRecords, 0)}; },
         QStringLiteral("No records found"), 0, 0, 1},
        {"one block, no records", kDailyType,
         [] { return QList<QByteArray>{KdsLinkTestBlock(6, 0, kEndLast, 0)}; }, QString(), 0, 1, 0},
        {"blocks in pieces 500/500/24", kDailyType,
         [] {
             // The third piece joins the last 24 bytes of the first block to the first 10 of the
             // second, so the link has to put blocks together across reads and split them within
             // one. The opens run on from block to block: 100 to 133, then 134 to 136.
             const QByteArray first = KdsLinkTestBlock(6, 34, 0, 100);
             const QByteArray last = KdsLinkTestBlock(6, 3, kEndLast, 134);
             return QList<QByteArray>{first.left(500), first.mid(500, 500),
                                      first.mid(1000) + last.left(10), last.mid(10)};
         },
         QString(), 37, 1, 0},
        {"2,501 intraday records", kIntradayType,
         [] {
             QList<QByteArray> blocks;
             QByteArray all;
             // 83 blocks of 30 records and one of 11 make 2490 + 11 = 2501. They go out as one
             // piece, so a read may bring many blocks or end inside one.
             for (int i = 0; i < 83; ++i)
                 all += KdsLinkTestBlock(7, 30, 0, i * 30);
             all += KdsLinkTestBlock(7, 11, kEndLast, 83 * 30);
             blocks << all;
             return blocks;
         },
         QString(), 2501, 1, 0},
        {"a count larger than the block", kDailyType,
         [] { return QList<QByteArray>{KdsLinkTestBlock(6, 35, kEndLast, 0)}; },
         QStringLiteral("Invalid Reply from KDS"), 0, 0, 0},
    };
    // The order of the cases matters: the bad block comes last because it closes the connection,
    // and the connection count after the loop relies on the earlier cases sharing one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        owner = KdsLinkTestOwner{};
        server.answer = [&c](const QByteArray&) { return c.reply(); };
        // DailyRequest returns an optional, dereferenced here because the text is known to be
        // accepted.
        link.Request(c.type == kIntradayType
                         ? IntradayRequest(77)
                         : *DailyRequest("FUTCURUSDINR    012009000.0000000  00"));
        ASSERT_TRUE(Ended());
        EXPECT_EQ(owner.statuses.last(), c.status);
        EXPECT_EQ(link.RecordCount(), c.records);
        EXPECT_EQ(owner.completes, c.completes);
        EXPECT_EQ(owner.forgets, c.forgets);
        EXPECT_TRUE(owner.boxes.isEmpty());
        // A period of 0 means the timer is not running. Left on, it would later write its own
        // status over the result of a finished request.
        EXPECT_EQ(win::GetTimerPeriod(link.GetSafeHwnd(), CKdsLink::kTimeoutTimer), 0u)
            << "time-out stopped";
        if (c.records == 37) {
            for (int i = 0; i < 37; ++i)
                ASSERT_EQ(link.DailyRecords()[std::size_t(i)].open, 100 + i);
        }
        if (c.records == 2501) {
            // The vector is sized for more records than have come; RecordCount tells how many of
            // its entries are filled. The last real one is at 2500.
            EXPECT_EQ(link.IntradayRecords().size(), 5000u);
            EXPECT_EQ(link.IntradayRecords()[2500].time, 2500);
        }
    }
    // One connection served every request; the bad block closed it and the next request
    // connects again.
    EXPECT_EQ(server.requests, 5);
    EXPECT_EQ(server.connections, 1);
    EXPECT_FALSE(link.IsConnected());
    // After the bad block the link is closed, so this request has to show "Connecting..." and
    // raise the server's count to 2.
    owner = KdsLinkTestOwner{};
    link.Request(IntradayRequest(1));
    ASSERT_TRUE(Ended());
    EXPECT_TRUE(owner.statuses.contains(QStringLiteral("Connecting...")));
    EXPECT_EQ(server.connections, 2);
}

// A reply of the record kind not asked for, or of more records than a request has room for,
// ends the request as a bad reply: nothing is handed over and nothing grows past the room.
TEST_F(KdsLinkTest, RecordsOfTheOtherKindOrBeyondTheRoomEndTheRequest) {
    // Splits a number of records into full blocks and a last one with the rest, and puts the end
    // mark on the last alone. If a block holds 30, 251 records make eight full blocks and one of
    // 11. With an end of 0 no block closes the reply.
    const auto blocks = [](uint16_t type, int records, uint8_t end) {
        const int perBlock =
            type == kIntradayType ? int(kMaxIntradayPerBlock) : int(kMaxDailyPerBlock);
        QByteArray all;
        for (int first = 0; first < records; first += perBlock) {
            const int count = std::min(perBlock, records - first);
            all += KdsLinkTestBlock(type, count, first + count == records ? end : 0, first);
        }
        return all;
    };
    // The day flag picks the request, while the reply's kind is built apart from it, so the two
    // can disagree. In the last case no block carries an end mark: the link has to stop at the
    // room's limit, since waiting for the end would never finish.
    const struct {
        const char* what;
        bool day;
        QByteArray reply;
    } cases[] = {
        {"251 ticks for a historical request", false, blocks(kIntradayType, 251, kEndLast)},
        {"2,516 bars for a day request", true, blocks(kDailyType, 2516, kEndLast)},
        {"no bars for a day request", true, KdsLinkTestBlock(kDailyType, 0, kEndNoRecords, 0)},
        {"a bar after a tick", true,
         KdsLinkTestBlock(kIntradayType, 30, 0, 0) + KdsLinkTestBlock(kDailyType, 1, kEndLast, 0)},
        {"bars streamed past the room", false,
         blocks(kDailyType, int(CKdsLink::kDailyRoom) + 1, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        owner = KdsLinkTestOwner{};
        server.answer = [&c](const QByteArray&) { return QList<QByteArray>{c.reply}; };
        link.Request(c.day ? IntradayRequest(77)
                           : *DailyRequest("FUTCURUSDINR    012009000.0000000  00"));
        ASSERT_TRUE(Ended());
        EXPECT_EQ(owner.statuses.last(), QStringLiteral("Invalid Reply from KDS"));
        EXPECT_EQ(owner.completes, 0);
        EXPECT_EQ(link.RecordCount(), 0);
        // Both lists must be empty, even where good records came first, as with the 30 ticks
        // before the stray bar.
        EXPECT_TRUE(link.IntradayRecords().empty());
        EXPECT_TRUE(link.DailyRecords().empty());
        EXPECT_FALSE(link.IsConnected());
        EXPECT_EQ(win::GetTimerPeriod(link.GetSafeHwnd(), CKdsLink::kTimeoutTimer), 0u)
            << "time-out stopped";
    }
    // Records of the kind asked for up to the room are taken.
    owner = KdsLinkTestOwner{};
    // Exactly the room's number of bars, one fewer than in the refused case above, which fixes the
    // limit from both sides.
    server.answer = [&](const QByteArray&) {
        return QList<QByteArray>{blocks(kDailyType, int(CKdsLink::kDailyRoom), kEndLast)};
    };
    link.Request(*DailyRequest("X"));
    ASSERT_TRUE(Ended());
    EXPECT_EQ(owner.completes, 1);
    EXPECT_EQ(link.RecordCount(), int(CKdsLink::kDailyRoom));
    // TakeRecords fills the caller's lists and count. The daily list must come out at the number
    // of records received, without spare entries at its end.
    KdsRecords taken;
    link.TakeRecords(taken.intraday, taken.daily, taken.count);
    EXPECT_EQ(taken.daily.size(), CKdsLink::kDailyRoom) << "cut to the records received";
    EXPECT_TRUE(taken.intraday.empty());
}

// After the last block of a reply (or "no records") the link waits for no reply: blocks that
// still come (a server that sends its reply twice) are dropped, and the records on hand stay.
TEST_F(KdsLinkTest, BlocksWhileNoRequestWaitsAreDropped) {
    // Reads the whole log anew at each call and gives an empty array while the file cannot be
    // opened, so it can be polled before the first line is written.
    const auto appLog = [this] {
        QFile f(workFolder() + QStringLiteral("/appln.log"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const struct {
        const char* what;
        uint8_t end;
        int completes, forgets;
    } cases[] = {{"after the last block", kEndLast, 1, 0},
                 {"after no records", kEndNoRecords, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The line written in the case before would otherwise satisfy the wait below at once.
        QFile::remove(workFolder() + QStringLiteral("/appln.log"));
        owner = KdsLinkTestOwner{};
        server.answer = [&c](const QByteArray&) {
            // One reply is 33 records timed 100 to 132. It is sent twice and followed by a block
            // timed from 900, so a late block that got in would show in the count or the times.
            const QByteArray reply = KdsLinkTestBlock(kIntradayType, 30, 0, 100) +
                                     KdsLinkTestBlock(kIntradayType, 3, c.end, 130);
            return QList<QByteArray>{reply, reply,
                                     KdsLinkTestBlock(kIntradayType, 5, kEndLast, 900)};
        };
        link.Request(IntradayRequest(77));
        ASSERT_TRUE(Ended());
        // The request ends with the first reply, perhaps before the extra blocks are read, so the
        // test waits for the log line before checking that nothing changed.
        ASSERT_TRUE(wintest::PumpUntil(
            [&] { return appLog().contains("Block from KDS without a request dropped"); }, 10000));
        // Every block after the first reply was read, and the log tells of them once.
        ASSERT_TRUE(wintest::DeliverPosted());
        const QByteArray log = appLog();
        // The first and the last place being the same means the text occurs once; the wait above
        // has already shown that it occurs.
        EXPECT_EQ(log.indexOf("without a request"), log.lastIndexOf("without a request"));
        EXPECT_EQ(owner.completes, c.completes);
        EXPECT_EQ(owner.forgets, c.forgets);
        EXPECT_EQ(owner.statuses.last(),
                  c.end == kEndLast ? QString() : QStringLiteral("No records found"));
        // The 33 records stay in the link in both cases, also after "no records", where the owner
        // was told to forget its data.
        EXPECT_EQ(link.RecordCount(), 33);
        EXPECT_EQ(link.IntradayRecords()[32].time, 132);
        // Stray blocks are dropped without closing the connection, unlike a bad reply to a waiting
        // request.
        EXPECT_TRUE(link.IsConnected());
    }
    // The next request is answered on the same connection as ever.
    owner = KdsLinkTestOwner{};
    server.answer = [](const QByteArray&) {
        return QList<QByteArray>{KdsLinkTestBlock(kIntradayType, 2, kEndLast, 7)};
    };
    link.Request(IntradayRequest(78));
    ASSERT_TRUE(Ended());
    EXPECT_EQ(owner.completes, 1);
    EXPECT_EQ(link.RecordCount(), 2);
    EXPECT_EQ(link.IntradayRecords()[0].time, 7);
    // The server's count runs over the whole test, so both cases and this request used the same
    // connection.
    EXPECT_EQ(server.connections, 1);
}

TEST_F(KdsLinkTest, SecondRequestOnAnOpenConnectionSendsAtOnce) {
    server.answer = [](const QByteArray&) {
        return QList<QByteArray>{KdsLinkTestBlock(7, 1, kEndLast, 9)};
    };
    link.Request(IntradayRequest(0x0A0B0C0D));
    ASSERT_TRUE(Ended());
    EXPECT_EQ(server.lastRequest, IntradayRequest(0x0A0B0C0D));
    // Clears the first request's "Connecting...", so the check below sees the statuses of the
    // second request alone.
    owner = KdsLinkTestOwner{};
    link.Request(IntradayRequest(3));
    ASSERT_TRUE(Ended());
    EXPECT_FALSE(owner.statuses.contains(QStringLiteral("Connecting...")));
    EXPECT_EQ(server.connections, 1);
    EXPECT_EQ(server.requests, 2);
}

TEST_F(KdsLinkTest, NoAnswerTimesOutAfterTwentySeconds) {
    server.answer = [](const QByteArray&) {
        // The block is cut at 700 bytes, short of its full length, so the link holds a part it
        // cannot use and goes on waiting.
        return QList<QByteArray>{KdsLinkTestBlock(6, 2, 0, 1).left(700)};
    };
    link.Request(*DailyRequest("X"));
    // Waits until the server has the request and then delivers what is pending, so the checks
    // below see a link that waits for its reply and not one still connecting.
    ASSERT_TRUE(wintest::PumpUntil([&] { return server.requests == 1; }, 10000));
    ASSERT_TRUE(wintest::DeliverPosted());
    EXPECT_FALSE(owner.enabled);
    EXPECT_EQ(owner.statuses.last(), QStringLiteral("Processing ..."));
    // The clock is the timer: its period is the time-out, and its firing ends the request.
    EXPECT_EQ(win::GetTimerPeriod(link.GetSafeHwnd(), CKdsLink::kTimeoutTimer), 20000u);
    // Posting the timer's message ends the request at once, so the test need not last the full
    // twenty seconds.
    win::PostMessage(link.GetSafeHwnd(), win::WM_TIMER, CKdsLink::kTimeoutTimer, 0);
    ASSERT_TRUE(Ended());
    EXPECT_EQ(owner.statuses.last(), QStringLiteral("Request Timed Out"));
    EXPECT_FALSE(link.IsConnected());
    // The two records of the cut block were never counted, as the block did not arrive whole.
    EXPECT_EQ(link.RecordCount(), 0);
}

} // namespace
