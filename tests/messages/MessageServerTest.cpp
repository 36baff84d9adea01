// The message server: the request of the message-area download and what it shows meanwhile,
// the texts and records it hands to the formatter.

#include "platform/win/Timers.h"
#include "services/LogAnswers.h"
#include "shell/GlobalHandlerShell.h"
#include "tests/messages/MessageAreaFixture.h"
#include "tests/messages/NetworkStandIn.h"

#include <cstdio>
#include <cstring>

namespace {

class MessageServerTest : public MessageAreaTest {
protected:
    static void Store(uint64_t seq, int16_t stream, int32_t time = 100, int16_t slot = kMarket) {
        MessageRecord r{};
        r.logTime = time;
        SetMessageSeq(r, seq);
        r.stream = stream;
        r.lineCount = 1;
        ASSERT_EQ(gLocalDB->AddMessageRecord(&r, slot), 0);
    }
    static QString Cell(int window) { return Window(window)->Grid()->GetItemText(0, 0); }
};

} // namespace

TEST_F(MessageServerTest, TheDownloadRequestStartsAfterTheNewestMessageHeld) {
    MakeArea();
    win::Final<NetworkStandIn> network;
    network.Enter(kMarket);
    CMarketSession& session = gApp.m_Sessions[kMarket];
    session.m_nMsgSeqMark = 0x0102030405060708ull;
    session.m_nDownloadParts = 3;

    // Nothing stored: from the session's message sequence, both bytes of the part blank.
    win::PostMessage(Server()->GetSafeHwnd(), Msg::OpenWindow, 0, 0);
    Settle();
    ASSERT_EQ(network.requests.size(), 1);
    const QByteArray& first = network.requests[0];
    ASSERT_EQ(first.size(), 48);
    int16_t code = 0, length = 0;
    std::memcpy(&code, first.constData() + 10, 2);
    std::memcpy(&length, first.constData() + 38, 2);
    EXPECT_EQ(code, 7000);
    EXPECT_EQ(length, 48);
    EXPECT_EQ(first.mid(8, 2), QByteArray("  "));
    EXPECT_EQ(first.mid(0, 8), QByteArray(8, '\0'));
    EXPECT_EQ(NetworkStandIn::Start(first), 0x0102030405060708ull);
    // The message area waits for the download.
    EXPECT_EQ(session.m_bMessageAreaReady, 0);
    EXPECT_EQ(session.m_bDownloadComplete, 0);
    EXPECT_EQ(gApp.m_bMsgDownload, 1);
    EXPECT_EQ(gApp.m_bMessageLocking, 1);
    EXPECT_EQ(gApp.m_nDownloadPartCounter, 3);
    for (int w = 0; w < 2; ++w) {
        EXPECT_EQ(Cell(w), QStringLiteral("CD - Message Area Download In Progress"));
        EXPECT_EQ(Window(w)->Grid()->GetItemAlign(0, 0), GridAlign::Centre);
    }
    // A text that comes meanwhile is not shown.
    const QByteArray text = "CD  BROADCAST CONFERENCE IDLE .";
    gHandler.PostDataMessage(Server()->GetSafeHwnd(), Msg::StatusText, 0x101, text.constData(),
                             int(text.size()) + 1);
    Settle();
    EXPECT_EQ(Window(0)->Ring().Count(), 0);

    // Multi-part: the newest message of part 1, and the part's digit in byte 8.
    gApp.m_bMultiPartDownload = 1;
    Store(0x0102030405060709ull, 1);
    Store(0x01020304050607FFull, 2);
    Server()->RequestMessageDownload();
    Settle();
    ASSERT_EQ(network.requests.size(), 2);
    EXPECT_EQ(network.requests[1].mid(8, 2), QByteArray("1 "));
    EXPECT_EQ(NetworkStandIn::Start(network.requests[1]), 0x0102030405060709ull);
    // Stored after the first request's clean-up, which left them alone this time.
    int32_t time = 0;
    EXPECT_EQ(gLocalDB->GetLastMessageTime(&time, kMarket), 0);
}

TEST_F(MessageServerTest, OlderMessagesThanTheSessionsGoOnce) {
    MakeArea();
    win::Final<NetworkStandIn> network;
    network.Enter(kMarket);
    gApp.m_Sessions[kMarket].m_nMsgSeqMark = 500;
    Store(400, 1);
    Server()->RequestMessageDownload();
    Settle();
    EXPECT_EQ(gApp.m_bMessageFilesReinitialised, 1);
    int32_t time = 0;
    EXPECT_EQ(gLocalDB->GetLastMessageTime(&time, kMarket), 1); // emptied
    EXPECT_EQ(NetworkStandIn::Start(network.requests.back()), 500u);

    // A second logon of the run keeps them, from the server that logon makes anew (a session
    // reset closes the first).
    Store(450, 1);
    gHandlerShell.CloseWindowsOfKind(kWndMessageServer);
    Settle();
    ASSERT_EQ(Server(), nullptr);
    ASSERT_NE(CWindowCreator().CreateMessageServer(1), nullptr);
    Server()->RequestMessageDownload();
    Settle();
    EXPECT_EQ(gLocalDB->GetLastMessageTime(&time, kMarket), 0);
    EXPECT_EQ(NetworkStandIn::Start(network.requests.back()), 450u);
}

TEST_F(MessageServerTest, TheCapitalMarketStartsFromItsSequenceRecord) {
    InstallSchemaFile(QStringLiteral("User8"), RealSchema(DbFiles::kIndividualSchema));
    Open("User8", 0);
    ASSERT_EQ(gLocalDB->SetIntSeq(77, 0, 0), 0);
    MakeArea();
    win::Final<NetworkStandIn> network;
    network.Enter(0);
    gApp.m_nCurrentMarket = 0;
    gApp.m_Sessions[0].m_bLoggedOn = 1;
    Server()->RequestMessageDownload();
    Settle();
    ASSERT_EQ(network.requests.size(), 1);
    EXPECT_EQ(NetworkStandIn::Start(network.requests[0]), 77u);
    EXPECT_EQ(Cell(0), QStringLiteral(" - Message Area Download In Progress"));
}

TEST_F(MessageServerTest, ARequestThatCannotBePostedIsPostedAgainUntilItGoes) {
    MakeArea();
    gApp.m_Sessions[kMarket].m_nMsgSeqMark = 42;
    // No interactive network window yet: the request cannot go.
    Server()->RequestMessageDownload();
    EXPECT_TRUE(Server()->DownloadRequestPending());
    const win::HWND server = Server()->GetSafeHwnd();
    EXPECT_EQ(win::GetTimerPeriod(server, CDownloadRequestSender::kTimerId),
              CDownloadRequestSender::kRetryMs);
    EXPECT_TRUE(Log().contains("Message download request could not be sent"));

    win::SendMessage(server, win::WM_TIMER, CDownloadRequestSender::kTimerId, 0);
    EXPECT_TRUE(Server()->DownloadRequestPending()); // still no window

    win::Final<NetworkStandIn> network;
    network.Enter(kMarket);
    win::SendMessage(server, win::WM_TIMER, CDownloadRequestSender::kTimerId, 0);
    Settle();
    EXPECT_FALSE(Server()->DownloadRequestPending());
    ASSERT_EQ(network.requests.size(), 1);
    EXPECT_EQ(NetworkStandIn::Start(network.requests[0]), 42u);
    EXPECT_EQ(win::GetTimerPeriod(server, CDownloadRequestSender::kTimerId), 0u);

    // A request of a session that ended is given up.
    gApp.m_Sessions[kMarket].m_bLoggedOn = 0;
    network.Enter(0); // the market's window is gone
    gHandler.SetInteractiveWindow(kMarket, nullptr);
    Server()->RequestMessageDownload();
    win::SendMessage(server, win::WM_TIMER, CDownloadRequestSender::kTimerId, 0);
    EXPECT_FALSE(Server()->DownloadRequestPending());
}

TEST_F(MessageServerTest, TextsAndRecordsReachTheWindows) {
    MakeArea();
    win::Final<NetworkStandIn> network;
    network.Enter(kMarket);
    const QByteArray text = "CD  POSSIBLE BROADCAST MESSAGE LOSS - RESTARTING BROADCAST";
    gHandler.PostDataMessage(Server()->GetSafeHwnd(), Msg::StatusText, 0x101, text.constData(),
                             int(text.size()) + 1);
    Settle();
    EXPECT_EQ(QString::fromLatin1(Window(0)->Ring().Line(0)),
              QStringLiteral("12:34:56\t") + QString::fromLatin1(text) + QLatin1Char('\t'));
    // Stored in the database of every logged-on market from then on.
    int32_t time = 0;
    EXPECT_EQ(gLocalDB->GetLastMessageTime(&time, kMarket), 0);

    // The record of a host message, as the relay posts it.
    ShownRecord shown{Message(2073, At(10, 0, 0)), {kMarket, {}}};
    shown.block.record.lineCount = 1;
    std::strcpy(shown.block.record.lines[0], "10:00:00  M/C :1  ");
    ASSERT_TRUE(PostAnswerRun(Server()->GetSafeHwnd(), Msg::MessageRecords, MessageRecordRun{shown}));
    Settle();
    EXPECT_EQ(Window(0)->Ring().Line(0), QByteArray("10:00:00  M/C :1  "));

    // The end of the download: the windows are reloaded from the stored messages, the held
    // replies are let go and the download flag is cleared.
    gApp.m_bMsgDownload = 1;
    ASSERT_TRUE(PostAnswerRun(Server()->GetSafeHwnd(), Msg::MessageRecords,
                              MessageRecordRun{{Message(7031, 0, 40), {kMarket, {}}}}));
    Settle();
    EXPECT_EQ(gApp.m_bMsgDownload, 0);
    EXPECT_EQ(network.replays, 1);
    EXPECT_EQ(Window(0)->Ring().Count(), 1); // the stored free text only
    EXPECT_EQ(Window(0)->Ring().Line(0).left(9), QByteArray("12:34:56\t"));
}

TEST_F(MessageServerTest, ARunShowsTheLinesOfItsRecordsTakenOneByOne) {
    MakeArea();
    // Records of one and of two lines, one of them the system's.
    MessageRecordRun run;
    for (int i = 0; i < 5; ++i) {
        ShownRecord shown{Message(2073, At(10, 0, i)), {kMarket, {}}};
        MessageRecord& r = shown.block.record;
        r.lineCount = int16_t(1 + i % 2);
        std::snprintf(r.lines[0], sizeof r.lines[0], "10:00:0%d  M/C :1  fill %d", i, i);
        std::snprintf(r.lines[1], sizeof r.lines[1], "\t\tof %d", i);
        if (i == 3) std::memcpy(r.category, "SYS", 3);
        run.push_back(shown);
    }
    const auto shownNow = [] {
        QList<QByteArray> lines;
        for (int w = 0; w < 2; ++w)
            for (int i = 0; i < Window(w)->Ring().Count(); ++i)
                lines << Window(w)->Ring().Line(i);
        return std::pair{lines, Window(0)->ShownLines() + Window(1)->ShownLines()};
    };

    for (const ShownRecord& shown : run)
        ASSERT_TRUE(
            PostAnswerRun(Server()->GetSafeHwnd(), Msg::MessageRecords, MessageRecordRun{shown}));
    Settle();
    const auto oneByOne = shownNow();
    ASSERT_EQ(oneByOne.first.size(), 7);
    ASSERT_FALSE(oneByOne.second.isEmpty());

    for (int w = 0; w < 2; ++w) {
        Window(w)->ReloadRing({}, kMarket);
        Window(w)->RefreshLines(1);
    }
    ASSERT_TRUE(shownNow().first.isEmpty());
    // The windows show the whole run as soon as the formatter has taken it, before any paint.
    Formatter()->ShowMessageRecords(run);
    EXPECT_EQ(shownNow(), oneByOne);
}
