// The interactive reply relay and its dispatcher: which replies go on, how the message-area
// download runs part by part, and the services it runs in its thread.

#include "localdb/RecordTypes.h"
#include "messages/ReplyRelayWnd.h"
#include "platform/fault/FaultInjection.h"
#include "platform/win/MessageQueue.h"
#include "responses/HostTransaction.h"
#include "tests/messages/ConfirmationMessages.h"
#include "tests/messages/LogStandIn.h"
#include "tests/messages/MessageAreaFixture.h"
#include "tests/messages/NetworkStandIn.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/protocol/BlockPoolSupport.h"

#include <memory>
#include <thread>

namespace {

// The relay's thread is the test's: it has opened the individual database of market 1.
constexpr int kRelaySlot = 3;

class ReplyRelayTest : public MessageAreaTest {
protected:
    void SetUp() override {
        MessageAreaTest::SetUp();
        MakeArea();
        gApp.SetThreadSlot(kRelaySlot, win::GetCurrentThreadId());
        gApp.m_bIndividualDbOpen[kRelaySlot][kMarket] = 1;
        network.Enter(kMarket);
        // Made as worker thread 3 makes it for the message server: with the server's formatter.
        threadWindow.CreateHandle();
        win::SendMessage(threadWindow.GetSafeHwnd(), Msg::CreateThreadWindow, kWndReplyRelay, 0);
        relay = dynamic_cast<CReplyRelayWnd*>(gApp.m_WindowKinds.Slot(kWndReplyRelay, 0).pWnd);
        ASSERT_NE(relay, nullptr);
    }
    void TearDown() override {
        win::SendMessage(threadWindow.GetSafeHwnd(), Msg::DestroyKindWindow, kWndReplyRelay, 0);
        gApp.m_bIndividualDbOpen[kRelaySlot][kMarket] = 0;
        MessageAreaTest::TearDown();
    }
    // Delivers a message as a network window posts it: market, route byte, a pool block.
    win::LRESULT Deliver(const QByteArray& message, int market = kMarket, int route = kMarket) {
        BlockDescriptor* copy =
            gHandler.CopyToMessageBuffer(message.constData(), int(message.size()));
        const win::LRESULT answer = win::SendMessage(
            relay->GetSafeHwnd(), Msg::HostMessage,
            (win::WPARAM(message.size()) << 16) | win::WPARAM(route << 8) | win::WPARAM(market),
            win::LPARAM(copy));
        Settle();
        return answer;
    }
    // A reply with its sequence (bytes 22 to 29, most significant first) and stream (byte 37).
    static QByteArray Reply(int16_t code, uint64_t seq, int stream, int16_t error = 0) {
        QByteArray m = Message(code, At(9, 0, 0));
        std::memcpy(m.data() + 12, &error, 2);
        for (int i = 0; i < 8; ++i)
            m[22 + i] = char(seq >> (8 * (7 - i)));
        m[37] = char(stream);
        return m;
    }
    // The same wrapped as a message of the download (7021), its header in wire order.
    static QByteArray Downloaded(int16_t code, uint64_t seq, int stream) {
        QByteArray inner = Reply(code, seq, stream);
        gHandler.SwapMessageHeader(reinterpret_cast<MessageHeader*>(inner.data()));
        return Message(7021, 0, 40 + int(inner.size())).left(40) + inner;
    }
    static std::vector<MessageRow> Stored() {
        std::vector<MessageRow> rows;
        int begin = 0;
        gLocalDB->ReadLDBMessages(0, 1000, rows, &begin, 0, 0, 3, kMarket, {});
        return rows;
    }
    static uint64_t Seq(const MessageRow& r) {
        return (uint64_t(uint32_t(r.seqHigh)) << 32) | uint32_t(r.seqLow);
    }

    win::Final<NetworkStandIn> network;
    win::Final<CThreadWnd> threadWindow{kRelaySlot};
    CReplyRelayWnd* relay = nullptr;
};

// A window of a kind that counts the refreshes of the order and trade logs (1293).
class ListStandIn : public win::CMsgTarget {
public:
    explicit ListStandIn(int kind) : m_kind(kind) {
        OnMessage(Msg::RefreshLists, [this](win::WPARAM, win::LPARAM) {
            ++refreshes;
            return win::LRESULT(0);
        });
        CreateHandle();
        gApp.m_WindowKinds.Register(kind, this);
    }
    // Its slot is given back as it goes: a later list of the kind is registered in it.
    ~ListStandIn() {
        const int slot = gApp.m_WindowKinds.FindWindowIndex(m_kind, this);
        if (slot >= 0) gApp.m_WindowKinds.Unregister(m_kind, slot);
    }
    ListStandIn(const ListStandIn&) = delete;
    ListStandIn& operator=(const ListStandIn&) = delete;
    int refreshes = 0;

private:
    int m_kind;
};

} // namespace

TEST_F(ReplyRelayTest, RejectionsAndOtherMarketsGoNoFurther) {
    struct Case {
        int16_t code;
        int16_t error;
        int market;
        int route;
        win::LRESULT answer;
        int lines; // lines shown in the first message window afterwards
    } cases[] = {
        {2001, 16000, kMarket, kMarket, 0, 0}, // a rejection the order windows get themselves
        {2001, 0, kMarket, kMarket, 1, 1},     // the entry confirmed: formatted and shown
        {2073, 0, 0, 0, 1, 1},                 // market 0: released without a line
        {2073, 16000, kMarket, kMarket, 1, 2}, // not a dropped rejection
        {6501, 0, kMarket, 3, 1, 3},           // a broadcast of market 1
    };
    for (const Case& c : cases) {
        QByteArray m = Reply(c.code, 0, 1, c.error);
        if (c.code == 6501) {
            // A journal message to every member and branch, shown.
            m.resize(80, '\0');
            m.replace(42, 5, "     ");
            m[76] = char(0x80);
            const int16_t length = 80;
            std::memcpy(m.data() + offsetof(MessageHeader, length), &length, sizeof length);
        }
        EXPECT_EQ(Deliver(m, c.market, c.route), c.answer) << c.code;
        EXPECT_EQ(Window(0)->Ring().Count(), c.lines) << c.code;
    }
    EXPECT_EQ(gApp.m_nLastReplyMarket, kMarket);
    // Replies that were shown are stored, a broadcast too; a reply without a number has none.
    const std::vector<MessageRow> rows = Stored();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(Seq(rows[0]), kNoMessageSeq);

    // A reply while the relay's thread has not opened the market's database is dropped.
    gApp.m_bIndividualDbOpen[kRelaySlot][kMarket] = 0;
    EXPECT_EQ(Deliver(Reply(2001, 0, 1)), 1);
    EXPECT_EQ(Window(0)->Ring().Count(), 3);
}

TEST_F(ReplyRelayTest, ACopyForAMessageServerThatClosesFirstComesBack) {
    const int before = BlocksOut();
    const QByteArray reply = Reply(2001, 0, 1);
    BlockDescriptor* copy = gHandler.CopyToMessageBuffer(reply.constData(), int(reply.size()));
    ASSERT_EQ(win::SendMessage(relay->GetSafeHwnd(), Msg::HostMessage,
                               (win::WPARAM(reply.size()) << 16) | win::WPARAM(kMarket << 8) |
                                   win::WPARAM(kMarket),
                               win::LPARAM(copy)),
              1);
    Server()->DestroyHandle(); // it closes before its queue is handled
    // The server's copy and its record come back (the leak check sees the record).
    EXPECT_TRUE(wintest::PumpUntil([&] { return BlocksOut() == before; }, 2000));
    EXPECT_EQ(Window(0)->Ring().Count(), 0);
}

TEST_F(ReplyRelayTest, ADownloadOfThreeParts) {
    CMarketSession& session = gApp.m_Sessions[kMarket];
    session.m_nDownloadParts = 3;
    session.m_nMsgSeqMark = 1000;
    win::Final<ListStandIn> trades(CReplyDispatcher::kPrevTradesListKind);
    win::Final<ListStandIn> orders(CReplyDispatcher::kOutstandingListKind);
    gApp.m_bMultiPartDownload = 1;
    // Part 3 of an earlier download of the day.
    MessageRecord earlier{};
    earlier.logTime = 50;
    SetMessageSeq(earlier, 3000);
    earlier.stream = 3;
    earlier.lineCount = 1;
    ASSERT_EQ(gLocalDB->AddMessageRecord(&earlier, kMarket), 0);
    Server()->RequestMessageDownload();
    Settle();
    ASSERT_EQ(network.requests.size(), 1);
    EXPECT_EQ(network.requests[0].mid(8, 2), QByteArray("1 "));
    EXPECT_EQ(Formatter()->IsDownloading(), 0);

    Deliver(Message(7011, 0, 40));
    EXPECT_EQ(Formatter()->IsDownloading(), 1);
    Deliver(Downloaded(2073, 1001, 1));
    Deliver(Downloaded(2073, 1002, 1));
    // Stored under the download's locks, which the relay keeps to the end of the part.
    EXPECT_TRUE(relay->Dispatcher().HoldsDownloadLocks(kMarket));
    Deliver(Message(7031, 0, 40));
    EXPECT_FALSE(relay->Dispatcher().HoldsDownloadLocks(kMarket));
    ASSERT_EQ(network.requests.size(), 2);
    EXPECT_EQ(network.requests[1].mid(8, 2), QByteArray("2 "));
    EXPECT_EQ(NetworkStandIn::Start(network.requests[1]), 1000u); // none of part 2 stored

    Deliver(Downloaded(2222, 2005, 2));
    Deliver(Downloaded(2222, 2004, 2));
    Deliver(Message(7031, 0, 40));
    ASSERT_EQ(network.requests.size(), 3);
    EXPECT_EQ(network.requests[2].mid(8, 2), QByteArray("3 "));
    EXPECT_EQ(NetworkStandIn::Start(network.requests[2]), 3000u); // after the newest held
    EXPECT_EQ(session.m_bDownloadComplete, 0);
    EXPECT_EQ(gApp.m_bMsgDownload, 1);

    Deliver(Message(7031, 0, 40));
    EXPECT_EQ(session.m_bDownloadComplete, 1);
    EXPECT_EQ(session.m_bMessageAreaReady, 1);
    EXPECT_EQ(Formatter()->IsDownloading(), 0);
    EXPECT_FALSE(relay->Dispatcher().HoldsDownloadLocks(kMarket));
    EXPECT_EQ(trades.refreshes, 1);
    EXPECT_EQ(orders.refreshes, 1);
    // The message server ended the download in the windows: the stored lines are back and the
    // held replies are let go.
    EXPECT_EQ(gApp.m_bMsgDownload, 0);
    EXPECT_EQ(network.replays, 1);
    EXPECT_EQ(Window(0)->Ring().Count(), 5);

    const std::vector<MessageRow> rows = Stored();
    ASSERT_EQ(rows.size(), 5u);
    int32_t seq[2] = {0, 0};
    gLocalDB->GetLastSeqNo(seq, 2, kMarket);
    EXPECT_EQ(MessageDownload::Sequence(seq), 2005u);
    // A message of the download after its end is not taken again.
    Deliver(Downloaded(2073, 1003, 1));
    EXPECT_EQ(Stored().size(), 5u);
}

TEST_F(ReplyRelayTest, TheDownloadsLocksAreGivenBackOnRequest) {
    gApp.m_Sessions[kMarket].m_nDownloadParts = 1;
    Server()->RequestMessageDownload();
    Deliver(Message(7011, 0, 40));
    Deliver(Downloaded(2073, 7, 1));
    ASSERT_TRUE(relay->Dispatcher().HoldsDownloadLocks(kMarket));
    // Another thread cannot read the messages while the download holds them...
    std::atomic<int> read{-1};
    std::thread reader([&] {
        gLocalDB->OpenDatabase("", "", 0, kUser, "s", "reader", "", kMarket, nullptr);
        int32_t time = 0;
        read = gLocalDB->GetLastMessageTime(&time, kMarket);
        gLocalDB->CloseDatabase(kMarket, nullptr);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(read, -1);
    // ...until the database is to be closed: 1266 gives them back.
    EXPECT_EQ(win::SendMessage(relay->GetSafeHwnd(), Msg::CloseIndividualDatabase, kMarket, 0), 1);
    reader.join();
    EXPECT_EQ(read, 0);
    EXPECT_FALSE(relay->Dispatcher().HoldsDownloadLocks(kMarket));
}

TEST_F(ReplyRelayTest, TradedQuantitiesAreLookedUpInTheRelaysThread) {
    TokenTradeTotals totals{};
    EXPECT_EQ(win::SendMessage(relay->GetSafeHwnd(), Msg::RebuildTokenMap, 0, 0), 1);
    EXPECT_EQ(
        win::SendMessage(relay->GetSafeHwnd(), Msg::TokenQuantities, 77, win::LPARAM(&totals)), 0);
    GetHostTransaction()->AddTradedQuantity(77, 5, 2);
    EXPECT_EQ(
        win::SendMessage(relay->GetSafeHwnd(), Msg::TokenQuantities, 77, win::LPARAM(&totals)), 1);
    EXPECT_EQ(totals.bought, 5);
    EXPECT_EQ(totals.sold, 2);
    DeleteHostTransaction();
}

TEST_F(ReplyRelayTest, ConfirmationsWaitingTogetherGoInOneCommitAndAFailedOneGoesInOneByOne) {
    gApp.m_Sessions[kMarket].m_bDownloadComplete = 1;
    fault::ScopedReset reset;
    relay->SetGroupTime(std::chrono::seconds(10));
    const auto stored = [](int32_t fill) {
        const OrderTradeIndexL key{fill, LatestStatus::kTrade, 1};
        return gLocalDB->CheckForDuplicateTrade(key, int16_t(kMarket)) == 1;
    };
    int32_t fill = 700;
    for (const bool commitFails : {false, true}) {
        SCOPED_TRACE(commitFails);
        const int shown = Window(0)->Ring().Count();
        const size_t rows = Stored().size();
        fault::FailOnCall("db.commit", commitFails ? 1 : 1000);
        // Three confirmations queued before the relay takes the first.
        for (int i = 0; i < 3; ++i) {
            const TradeMessage m = msgtest::Bought(555, ++fill, At(11, 0, i));
            BlockDescriptor* copy = gHandler.CopyToMessageBuffer(&m, int(sizeof m));
            ASSERT_TRUE(win::PostMessage(relay->GetSafeHwnd(), Msg::HostMessage,
                                         win::WPARAM(kMarket << 8) | win::WPARAM(kMarket),
                                         win::LPARAM(copy)));
        }
        Settle();
        // The trades and message records of the three in one commit; when it fails, each
        // again alone: shown (two lines each) and stored once.
        if (!commitFails) {
            EXPECT_EQ(fault::CallCount("db.commit"), 1);
        }
        fault::Reset();
        EXPECT_EQ(Window(0)->Ring().Count(), shown + 6);
        EXPECT_EQ(Stored().size(), rows + 3);
        for (int32_t f = fill - 2; f <= fill; ++f)
            EXPECT_TRUE(stored(f)) << f;
    }
}

TEST_F(ReplyRelayTest, AGroupFailingAtAnyStatementIsAppliedAgainOneByOneAndShownOnce) {
    gApp.m_Sessions[kMarket].m_bDownloadComplete = 1;
    fault::ScopedReset reset;
    relay->SetGroupTime(std::chrono::seconds(10));
    int32_t fill = 70000;
    // What a group of three confirmations, queued before the relay takes the first, left: the
    // lines of the message window that name each of its fills, its message records and trades.
    struct Outcome {
        std::vector<int> lines;
        size_t rows = 0;
        bool trades = true;
        int statements = 0;
        bool operator==(const Outcome& o) const {
            return lines == o.lines && rows == o.rows && trades == o.trades;
        }
    };
    const auto group = [&](int failAt) {
        Outcome o;
        const size_t rows = Stored().size();
        fault::FailOnCall("db.step", failAt);
        for (int i = 0; i < 3; ++i) {
            const TradeMessage m = msgtest::Bought(556, ++fill, At(11, 0, i));
            BlockDescriptor* copy = gHandler.CopyToMessageBuffer(&m, int(sizeof m));
            EXPECT_TRUE(win::PostMessage(relay->GetSafeHwnd(), Msg::HostMessage,
                                         win::WPARAM(kMarket << 8) | win::WPARAM(kMarket),
                                         win::LPARAM(copy)));
        }
        Settle();
        o.statements = fault::CallCount("db.step");
        fault::Reset();
        const CMessageRing& ring = Window(0)->Ring();
        for (int32_t f = fill - 2; f <= fill; ++f) {
            int lines = 0;
            for (int back = 0; back < ring.Count(); ++back)
                lines += ring.Line(back).contains(QByteArray::number(f)) ? 1 : 0;
            o.lines.push_back(lines);
            o.trades = o.trades && gLocalDB->CheckForDuplicateTrade(
                                       {f, LatestStatus::kTrade, 1}, int16_t(kMarket)) == 1;
        }
        o.rows = Stored().size() - rows;
        return o;
    };
    // A group that fails nowhere, and the statements it runs.
    const Outcome clean = group(1000000);
    ASSERT_GT(clean.statements, 0);
    ASSERT_EQ(clean.rows, 3u);
    ASSERT_TRUE(clean.trades);
    ASSERT_GT(clean.lines[0], 0);
    // A statement failing once, wherever it is: the group goes in whole, or nothing of it stays
    // and each confirmation goes in alone; either way each trade and message record is stored
    // once and its lines shown once.
    for (int n = 1; n <= clean.statements; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(group(n), clean);
    }
}

TEST_F(ReplyRelayTest, TheLogsTakeAGroupsConfirmationsOnceTheyAreStored) {
    gApp.m_Sessions[kMarket].m_bDownloadComplete = 1;
    fault::ScopedReset reset;
    relay->SetGroupTime(std::chrono::seconds(10));
    win::Final<LogStandIn> trades(CReplyDispatcher::kPrevTradesListKind);
    win::Final<LogStandIn> orders(CReplyDispatcher::kOutstandingListKind);
    const struct {
        const char* what;
        int failFirst;             // the commits that fail, from the group's
        std::vector<size_t> runs;  // the runs each log takes: the group whole, or each alone
    } cases[] = {
        {"the group committed", 0, {3}},
        {"the group's commit failed, each stored alone", 1, {1, 1, 1}},
        {"every store refused", 1000000, {}},
    };
    int32_t fill = 900;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (LogStandIn* log : {&trades, &orders}) {
            log->taken.clear();
            log->runs.clear();
        }
        if (c.failFirst) fault::FailOnCall("db.commit", 1, c.failFirst);
        // Three confirmations queued before the relay takes the first.
        const int32_t first = fill + 1;
        for (int i = 0; i < 3; ++i) {
            const TradeMessage m = msgtest::Bought(557, ++fill, At(11, 0, i));
            BlockDescriptor* copy = gHandler.CopyToMessageBuffer(&m, int(sizeof m));
            ASSERT_TRUE(win::PostMessage(relay->GetSafeHwnd(), Msg::HostMessage,
                                         win::WPARAM(kMarket << 8) | win::WPARAM(kMarket),
                                         win::LPARAM(copy)));
        }
        Settle();
        fault::Reset();
        for (const LogStandIn* log : {&trades, &orders}) {
            EXPECT_EQ(log->runs, c.runs);
            // Each stored fill once, in the order it came.
            ASSERT_EQ(log->taken.size(), c.runs.empty() ? 0u : 3u);
            for (size_t i = 0; i < log->taken.size(); ++i) {
                EXPECT_EQ(log->taken[i].code, 2222);
                EXPECT_EQ(log->taken[i].fill, first + int32_t(i));
                EXPECT_TRUE(log->taken[i].stored);
            }
        }
    }
}

TEST_F(ReplyRelayTest, ARunForALogThatClosedComesBack) {
    gApp.m_Sessions[kMarket].m_bDownloadComplete = 1;
    const int before = BlocksOut();
    auto trades = std::make_unique<win::Final<LogStandIn>>(CReplyDispatcher::kPrevTradesListKind);
    const TradeMessage m = msgtest::Bought(557, 950, At(11, 0, 0));
    BlockDescriptor* copy = gHandler.CopyToMessageBuffer(&m, int(sizeof m));
    ASSERT_EQ(win::SendMessage(relay->GetSafeHwnd(), Msg::HostMessage,
                               win::WPARAM(kMarket << 8) | win::WPARAM(kMarket),
                               win::LPARAM(copy)),
              1);
    trades.reset(); // it closes before its queue is handled
    // The run's block comes back, and the run with it (the leak check sees the run).
    EXPECT_TRUE(wintest::PumpUntil([&] { return BlocksOut() == before; }, 2000));
}

// The runs the relay hands on come from blocks of the answers' own: a broadcast that took every
// block it may have holds none of them up, and while the answers' blocks are all out too, the runs
// wait and go, in their order, once blocks come back.
TEST_F(ReplyRelayTest, RunsForTheLogsWaitForABlockAndKeepTheirOrder) {
    gApp.m_Sessions[kMarket].m_bDownloadComplete = 1;
    win::Final<LogStandIn> trades(CReplyDispatcher::kPrevTradesListKind);
    // A run's block is an empty one: of the smallest pool.
    std::vector<BlockDescriptor*> broadcast = TakeEveryBlock(0, BlockBudget::Shared);
    int32_t fill = 960;
    for (const bool answersOut : {false, true}) {
        SCOPED_TRACE(answersOut ? "the answers' blocks out" : "the broadcast's blocks out");
        trades.taken.clear();
        std::vector<BlockDescriptor*> answers;
        if (answersOut) answers = TakeEveryBlock(0, BlockBudget::Answers);
        const int32_t first = fill + 1;
        for (int i = 0; i < 3; ++i) {
            const TradeMessage m = msgtest::Bought(557, ++fill, At(11, 0, i));
            Deliver(QByteArray(reinterpret_cast<const char*>(&m), sizeof m));
        }
        EXPECT_EQ(relay->Dispatcher().AnswersWaiting() > 0, answersOut);
        EXPECT_EQ(trades.taken.size(), answersOut ? 0u : 3u);
        GiveBackEvery(answers);
        ASSERT_TRUE(wintest::PumpUntil([&] { return trades.taken.size() == 3; }, 2000));
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(trades.taken[i].fill, first + int32_t(i));
        EXPECT_EQ(relay->Dispatcher().AnswersWaiting(), 0u);
    }
    GiveBackEvery(broadcast);
}
