// What the shell gives the network windows: the send-error dialog, their view of the
// application data, and links built from a stored profile, which reach the simulator program.

#include "comm/BcastNetworkWnd.h"
#include "comm/InteractiveNetworkWnd.h"
#include "platform/win/DialogItems.h"
#include "shell/AppData.h"
#include "shell/ConfigStore.h"
#include "shell/SendErrorDlg.h"
#include "shell/ThreadWnd.h"
#include "tests/comm/NetTestSupport.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/shell/AppSettingsTestSupport.h"
#include "tests/support/SourceTree.h"

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Finds the send-error dialog by walking the application's top-level widgets, since the code that
// shows it hands no pointer back to the test. Hidden dialogs are passed over, so a null result
// means that none is on screen, even if a closed one has not been destroyed yet.
CSendErrorDlg* OpenDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<CSendErrorDlg*>(w); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

class NetworkLinksTest : public SettingsSandbox {
protected:
    void TearDown() override {
        // The network site is shared by the whole process, so a test that installed one must not
        // leave it to the next. Clearing it is also right for the tests that installed none.
        SetNetworkSite(nullptr);
        SettingsSandbox::TearDown();
    }
};

} // namespace

TEST_F(NetworkLinksTest, TheSendErrorDialogTellsOfItsCancelAndClosesWhenAsked) {
    // Declared before the link because the handler below holds a reference to it and must not
    // outlive it.
    std::vector<win::WPARAM> cancelled;
    wintest::Target link;
    link.OnMessage(Msg::SendErrorCancelled, [&](win::WPARAM ticket, win::LPARAM) {
        cancelled.push_back(ticket);
        return 0;
    });
    // The dialogs are given the link's window handle as the place to report to, so the handle has
    // to exist before the first Show.
    link.CreateHandle();
    CSendErrorDialogs dialogs;

    // The 7 is the ticket that names this dialog. It comes back as the WPARAM of the message when
    // the user cancels, which is how a link can tell which send was given up.
    dialogs.Show(link.GetSafeHwnd(), Msg::SendErrorCancelled, 7);
    ASSERT_TRUE(wintest::PumpUntil([] { return OpenDialog() != nullptr; }, 5000));
    CSendErrorDlg* dialog = OpenDialog();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("ZOVACD"));
    EXPECT_TRUE(dialog->isModal());
    const QLabel* text = dialog->findChild<QLabel*>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("Error While Sending Packet To Host"));
    // Control id 2 is the standard IDCANCEL. The cast gives null both for a missing control and
    // for one that is not a push button.
    auto* cancel = qobject_cast<QPushButton*>(win::GetDlgItem(dialog, 2));
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
    EXPECT_FALSE(dialog->grab().isNull());

    cancel->click();
    ASSERT_TRUE(wintest::PumpUntil([&] { return !cancelled.empty(); }, 5000));
    EXPECT_EQ(cancelled, std::vector<win::WPARAM>{7});
    EXPECT_EQ(OpenDialog(), nullptr);

    // Closed by the link once its requests have gone: nothing is posted.
    dialogs.Show(link.GetSafeHwnd(), Msg::SendErrorCancelled, 8);
    // No messages are pumped between Show and Close, so this covers a close that follows the
    // request at once. Two rounds of delivery then run what was posted and what the first round
    // posted, before the test looks for a dialog or a second ticket.
    dialogs.Close(8);
    dialogs.Close(9); // a dialog that is not there
    ASSERT_TRUE(wintest::DeliverPosted());
    ASSERT_TRUE(wintest::DeliverPosted());
    EXPECT_EQ(OpenDialog(), nullptr);
    EXPECT_EQ(cancelled, std::vector<win::WPARAM>{7});
}

TEST_F(NetworkLinksTest, TheNetworkWindowsSeeTheApplicationData) {
    gApp.InstallNetworkSite();
    CNetworkSite& site = NetworkSite();
    wintest::Target relay;
    relay.CreateHandle();
    // The slot returned here is needed to unregister at the end. The relay is a local object, and
    // the global table must not keep a pointer to it.
    const int slot = gApp.m_WindowKinds.Register(27, &relay);
    win::HWND windows[CNetworkSite::kMaxKindWindows] = {};
    // The return value is the number of handles filled in from the front of the array. A kind with
    // no registered window gives 0.
    ASSERT_EQ(site.KindWindows(27, windows), 1);
    EXPECT_EQ(windows[0], relay.GetSafeHwnd());
    EXPECT_EQ(site.KindWindows(26, windows), 0);
    EXPECT_EQ(site.MarketName(1), QStringLiteral("CD"));

    // Only session 1 is logged on, so the checks on its neighbours 0 and 2 and the count of 1 show
    // that the site reads the session asked for.
    gApp.m_Sessions[1].m_bLoggedOn = 1;
    gApp.m_Sessions[1].m_bDownloadComplete = 1;
    EXPECT_TRUE(site.IsLoggedOn(1));
    EXPECT_FALSE(site.IsLoggedOn(0));
    EXPECT_FALSE(site.IsLoggedOn(2));
    EXPECT_EQ(site.LoggedOnCount(), 1);
    EXPECT_TRUE(site.IsDownloadComplete(1));
    // The relay has taken the download's last part, but the message area has not yet shown it
    // (reloaded its lines): held replies stay held until it has.
    gApp.m_bMsgDownload = 1;
    EXPECT_FALSE(site.IsDownloadComplete(1));
    gApp.m_bMsgDownload = 0;
    site.ClearLoggedOn(1);
    EXPECT_EQ(gApp.m_Sessions[1].m_bLoggedOn, 0);

    site.SetNetworkError(true);
    EXPECT_EQ(gApp.m_bNetworkError, 1);
    site.SetBroadcastDown(2);
    EXPECT_EQ(gApp.m_nBcastDown, 2);
    gApp.m_bBcastSuspended = 1;
    EXPECT_TRUE(site.IsBroadcastSuspended());
    // These fields belong to the global application object, so they go back to zero by hand for
    // the tests that follow.
    gApp.m_bNetworkError = gApp.m_nBcastDown = gApp.m_bBcastSuspended = 0;
    gApp.m_WindowKinds.Unregister(27, slot);
}

TEST_F(NetworkLinksTest, TheWorkerThreadsMakeTheNetworkWindowsOfTheStoredProfiles) {
    NetworkProfile& cd = gApp.m_ConfigStores[kMarketCD].m_Profile;
    SetFieldString(cd.InteractiveProtocol, QStringLiteral("TCP"));
    SetFieldString(cd.InteractiveIPAddress, QStringLiteral("127.0.0.1"));
    SetFieldString(cd.InteractiveTCPPort, QStringLiteral("1"));
    SetFieldString(cd.LocalIPAddress, QStringLiteral("127.0.0.1"));
    SetFieldString(cd.SecondaryMarketProtocol, QStringLiteral("UDP"));
    SetFieldString(cd.SecondaryMarketAddressUDP, QStringLiteral("239.194.8.10"));
    SetFieldString(cd.SecondaryMarketCallDataUDP, QStringLiteral("18000"));
    // The broadcast settings above are all Secondary ones, and the CD channel role is set to match
    // before the makers run.
    gApp.m_cChannelRole[kMarketCD] = 'S';
    gApp.InstallNetworkWindowMakers();
    const ThreadWindowMakers& makers = GetThreadWindowMakers();
    BcastStreamList streams;
    streams.count = 1;
    streams.streams[0] = 6;

    wintest::Worker worker;
    ASSERT_TRUE(worker.Start());
    // Held outside the lambda so that the windows outlive the first Run and can be destroyed in a
    // later one.
    std::unique_ptr<win::CMsgTarget> bcast, interactiveCD, interactiveCM;
    bool bcastOpen = false;
    // The windows are made on the worker, as in the program, and the broadcast link's state is
    // read there too. If the maker returned another type, the cast gives null and bcastOpen stays
    // false, which fails the check below.
    worker.Run([&] {
        bcast = makers.bcastNetworkWnd(streams);
        interactiveCD = makers.interactiveNetworkWnd(kMarketCD);
        interactiveCM = makers.interactiveNetworkWnd(kMarketCM);
        if (auto* window = dynamic_cast<CBcastNetworkWnd*>(bcast.get()))
            bcastOpen = window->IsLinkOpen();
    });
    // The broadcast joins its group at once; the interactive links wait for their first request.
    EXPECT_TRUE(bcastOpen);
    auto* cdWindow = dynamic_cast<CInteractiveNetworkWnd*>(interactiveCD.get());
    auto* cmWindow = dynamic_cast<CInteractiveNetworkWnd*>(interactiveCM.get());
    ASSERT_NE(cdWindow, nullptr);
    ASSERT_NE(cmWindow, nullptr);
    EXPECT_TRUE(cdWindow->HasTcpLink());
    EXPECT_FALSE(cmWindow->HasTcpLink()); // an empty protocol is no "TCP"
    // The test registers nothing with gHandler itself: making an interactive window is enough for
    // it to be found by its market, with or without a TCP link.
    EXPECT_EQ(gHandler.GetInteractiveWindow(kMarketCD), cdWindow);
    EXPECT_EQ(gHandler.GetInteractiveWindow(kMarketCM), cmWindow);

    // The windows go on the thread that made them, which must happen before Stop, while that
    // thread can still run work.
    worker.Run([&] {
        bcast.reset();
        interactiveCD.reset();
        interactiveCM.reset();
    });
    worker.Stop();
    SetThreadWindowMakers({});
    gApp.m_cChannelRole[kMarketCD] = 0;
}

TEST_F(NetworkLinksTest, AStoredProfileTakesTheInteractiveLinkToTheSimulatorProgram) {
    QProcess sim;
    sim.start(
        BuiltProgram(QStringLiteral("zova-hostsim")),
        {QStringLiteral("--scenario"), SourcePath("tools/hostsim/scenarios/request-reply.txt")});
    ASSERT_TRUE(sim.waitForStarted(5000));
    // Output is gathered over several reads because one read may bring only part of the line. The
    // port is not taken out until the newline has arrived.
    QByteArray out;
    ASSERT_TRUE(wintest::PumpUntil(
        [&] {
            out += sim.readAllStandardOutput();
            return out.contains('\n');
        },
        5000));
    // The port follows the first 17 characters of the simulator's opening line; trimming takes off
    // the line end.
    const QString port = QString::fromLatin1(out.mid(17).trimmed());

    // The profile goes to the registry and comes back into the market's store.
    CConfigStore saved;
    NetworkProfile& p = saved.m_Profile;
    SetFieldString(p.Market, QStringLiteral("CD"));
    SetFieldString(p.InteractiveProtocol, QStringLiteral("TCP"));
    SetFieldString(p.InteractiveIPAddress, QStringLiteral("127.0.0.1"));
    SetFieldString(p.InteractiveTCPPort, port);
    SetFieldString(p.LocalIPAddress, QStringLiteral("0.0.0.0"));
    SetFieldString(p.InteractiveCallData, QStringLiteral("ZOVA_07"));
    ASSERT_EQ(saved.SaveProfile(QStringLiteral("Live")), 1);
    CConfigStore& store = gApp.m_ConfigStores[1];
    ASSERT_EQ(store.LoadProfile(QStringLiteral("Live")), 1);
    // Loading also derives the report profile, with no separate call: the part of ZOVA_07 after
    // the underscore becomes rpt.
    EXPECT_EQ(FieldString(store.m_ReportProfile.InteractiveCallData), QStringLiteral("ZOVA_rpt"));
    const InteractiveLinkProfile link = InteractiveLinkProfileOf(store.m_Profile);
    EXPECT_EQ(link.hostPort, port);

    // The window routes by the program's own tables to the windows registered by kind: 1131
    // goes to the broadcast subscription window (kind 24) among others.
    gApp.BuildRoutingTables();
    gApp.InstallNetworkSite();
    nettest::Recorder subscription;
    const int slot = gApp.m_WindowKinds.Register(24, subscription.Window());
    wintest::Worker worker;
    ASSERT_TRUE(worker.Start());
    std::unique_ptr<CInteractiveNetworkWnd> window;
    // Made on the worker because the window's messages are handled by the thread that created it.
    // The link connects only when the request below reaches it.
    worker.Run([&] { window = CreateInteractiveNetworkWnd(1, gApp.m_TxRouting.Tables(), link); });
    const QByteArray request = nettest::LocalMessage(1130);
    EXPECT_EQ(gHandler.PostDataMessage(window.get(), Msg::SendRequest, 0, request.constData(),
                                       int(request.size())),
              1);
    EXPECT_TRUE(
        wintest::PumpUntil([&] { return subscription.Count(Msg::HostMessage) == 2; }, 5000));
    const auto replies = subscription.Of(Msg::HostMessage);
    // The wait above is an EXPECT, so a timeout still reaches the clean-up at the end. This test
    // then keeps the indexing within the replies that came.
    if (replies.size() == 2) {
        EXPECT_EQ(replies[0].Code(), 1131);
        int16_t error = 0;
        // Copied out byte by byte, since offset 12 of a byte array carries no promise of alignment
        // for an int16_t.
        std::memcpy(&error, replies[1].data.constData() + 12, sizeof error);
        EXPECT_EQ(error, 16001);
    }
    // Order matters here: the window is destroyed on its own thread, then the thread stops, then
    // the recorder leaves the routing table. The simulator ends last, so the link closes while its
    // peer is still running.
    worker.Run([&] { window.reset(); });
    worker.Stop();
    gApp.m_WindowKinds.Unregister(24, slot);
    sim.terminate();
    EXPECT_TRUE(sim.waitForFinished(5000));
}
