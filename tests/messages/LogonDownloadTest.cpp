// The message area after a logon end to end: once the dealer has logged on through the logon
// window, the message server asks the simulated exchange for the day's messages and the message
// window shows them.

#include "messages/MessageArea.h"
#include "messages/MessageWindow.h"
#include "shell/ThreadWnd.h"
#include "shell/WindowCreator.h"
#include "tests/hostsim/ScenarioFiles.h"
#include "tests/shell/LogonEndToEndFixture.h"

namespace {

class LogonDownload : public LogonEndToEnd {};

TEST_F(LogonDownload, AfterTheLogonTheMessageAreaDownloadsTheDaysMessages) {
    // The real message windows, server and reply relay in place of their stand-ins, for this
    // test only.
    struct RealMessageArea {
        RealMessageArea() { InstallMessageArea(); }
        ~RealMessageArea() {
            CWindowCreator::SetViewClass(kWndMessage, nullptr);
            CWindowCreator::SetViewClass(kWndMessageServer, nullptr);
            SetThreadKindWindowMaker(kWndReplyRelay, nullptr);
            SetThreadKindWindowMaker(kAlertsDialogRequest, nullptr);
        }
    } area;
    sim->Load(LoadScenario("message-download.txt"));
    LogOn(kUser, "Dealer#1");
    ASSERT_TRUE(wintest::PumpUntil(
        [this] { return session.m_bLoggedOn == 1 && session.m_bDownloadComplete == 1; }, 60000))
        << sim->Log().join(QLatin1Char('\n')).toStdString();
    int downloads = 0;
    for (const SimRequest& r : sim->Requests())
        downloads += r.code == SimWire::kDownloadRequestCode ? 1 : 0;
    EXPECT_GE(downloads, 1);
    const auto* window = dynamic_cast<const CMessageWindow*>(CMDIChildView::InSlot(kWndMessage, 0));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(wintest::PumpUntil([window] { return window->Ring().Count() > 0; }, 10000));
    // The message server clears the mark when it shows the download's end, after the relay has
    // marked the session's download complete.
    EXPECT_TRUE(wintest::PumpUntil([] { return gApp.m_bMsgDownload == 0; }, 10000));
}

} // namespace
