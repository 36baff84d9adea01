// Logging a market off: the save reason asked for, what each reason writes, the market watch's
// veto, and the completion of a logoff the host has confirmed.

#include "platform/win/MessageBox.h"
#include "platform/win/MessageQueue.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/MarketLogoff.h"
#include "shell/NetworkProfile.h"
#include "shell/WindowKinds.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/shell/AppSettingsTestSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A window that answers the settings save as told and records what reached it.
class SaveTarget : public win::CMsgTarget {
public:
    // Each message leaves one entry under the window's name: a save its reason, a session reset
    // -1, a status text -2. All windows of a test share one log, so the entries also show the
    // order in which the windows were reached. The answer is the same for every message; from a
    // market watch, 0 refuses the save.
    SaveTarget(std::vector<std::pair<char, win::LPARAM>>* log, char name, win::LRESULT answer) {
        for (const win::UINT m : {Msg::SaveUserSettings, Msg::SessionReset, Msg::StatusText})
            OnMessage(m, [=](win::WPARAM, win::LPARAM l) {
                if (m == Msg::SaveUserSettings) log->emplace_back(name, l);
                if (m == Msg::SessionReset) log->emplace_back(name, -1);
                if (m == Msg::StatusText) log->emplace_back(name, -2);
                return answer;
            });
    }
};

// Starts each test with user 1001 logged on to the derivatives market and four recording windows:
// a market watch 'W', its store 'S', another window 'O' and the network window 'N'. The first
// three are found through the window kinds, the last through its handle in the application data.
class LogoffTest : public SettingsSandbox {
protected:
    void SetUp() override {
        SettingsSandbox::SetUp();
        SetFieldString(gApp.m_ConfigStores[kMarketCD].m_Profile.LogDrive, QStringLiteral("D"));
        SetSession(kMarketCD, kUser, 0, 0);
        gApp.m_Sessions[kMarketCD].m_bLoggedOn = 1;
        gApp.m_bNetworkError = 0;
        // These hooks stand in for the temporary file and the saving mark, so a test sets the one
        // through `tempFile` and counts the other in `marks`.
        gApp.m_fnSettingsMarker.tempFileExists = [this](int) { return tempFile; };
        gApp.m_fnSettingsMarker.markSaving = [this] { ++marks; };
        watch = Make('W', kWndMarketWatch, 1);
        store = Make('S', kWndMktWatchDBHandler, 1);
        // Answers 0 as well, but its save is posted, so the answer stops nothing.
        other = Make('O', kWndMBP, 0);
        network = std::make_unique<win::Final<SaveTarget>>(&log, 'N', 0);
        gApp.m_hInteractiveNetworkWnd[kMarketCD] = network->CreateHandle();
    }
    // The windows are destroyed with the fixture, after this has run, so the application data must
    // let go of them here. The loops cover every instance a kind can have, which includes the
    // second market watch that some tests add. The marker hooks capture the fixture and have to go
    // too.
    void TearDown() override {
        for (const int kind : {kWndMarketWatch, kWndMktWatchDBHandler, kWndMBP})
            for (int i = 0; i < gApp.m_WindowKinds.MaxInstances(kind); ++i)
                gApp.m_WindowKinds.Unregister(kind, i);
        gApp.m_hInteractiveNetworkWnd[kMarketCD] = 0;
        gApp.m_fnSettingsMarker = {};
        gApp.m_ClientDetail[kMarketCD] = {};
        gApp.m_bNetworkError = 0;
        SettingsSandbox::TearDown();
    }
    // Registers the window after those of its kind made earlier, so a market watch made by a test
    // is asked after 'W'.
    std::unique_ptr<win::Final<SaveTarget>> Make(char name, int kind, win::LRESULT answer) {
        auto target = std::make_unique<win::Final<SaveTarget>>(&log, name, answer);
        target->CreateHandle();
        gApp.m_WindowKinds.Register(kind, target.get());
        return target;
    }
    // Gives a null string for a value that was never written. The path ends in the number of
    // `kUser`, so the two must change together.
    QString Value(const char* name) const {
        return RegValue(kUserSettings + QStringLiteral("\\CD\\1001"), QLatin1String(name));
    }

    static constexpr int kUser = 1001;
    bool tempFile = false;
    int marks = 0;
    // Declared before the windows, which hold a pointer to it, so it is destroyed after them.
    std::vector<std::pair<char, win::LPARAM>> log;
    win::CMessageBoxResponder boxes;
    // `second` stays empty unless a test needs another market watch.
    std::unique_ptr<win::Final<SaveTarget>> watch, store, other, network, second;
};

// With both markets on, logging off the current one gives 1 without a question; for the other, a
// lost connection gives 3, and otherwise the user chooses between 2 for yes and 3 for no. With one
// market on, a lost connection gives 5. Without a loss, a temporary file brings the question, 4
// for yes and 5 for no, and no file gives 6 unasked.
TEST_F(LogoffTest, SaveReasonsAskOnlyWhereTheyNeedTo) {
    struct Case {
        int markets;  // logged on
        bool current; // the market logged off is the current one
        bool temp;    // a temporary market-watch file exists
        bool lost;    // the connection-lost flag
        int answer;   // to the question, 0 for none expected
        int reason;
    } cases[] = {
        {2, true, false, false, 0, 1},
        {2, false, false, true, 0, 3},
        {2, false, false, false, win::IDYES, 2},
        {2, false, false, false, win::IDNO, 3},
        {1, true, true, true, 0, 5},
        {1, true, true, false, win::IDYES, 4},
        {1, true, true, false, win::IDNO, 5},
        {1, true, false, true, 0, 5},
        {1, true, false, false, 0, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        gApp.m_Sessions[kMarketCM].m_bLoggedOn = c.markets == 2 ? 1 : 0;
        gApp.m_nCurrentMarket = c.current ? kMarketCD : kMarketCM;
        tempFile = c.temp;
        gApp.m_bNetworkError = c.lost ? 1 : 0;
        // The responder keeps its boxes from case to case, so each case compares with the count
        // before its call.
        const size_t asked = boxes.Boxes().size();
        // Queued just where a question is expected, so no answer is left over for a later case.
        if (c.answer) boxes.QueueAnswer(c.answer);
        EXPECT_EQ(gHandlerShell.AskSaveSettings(kMarketCD), c.reason);
        ASSERT_EQ(boxes.Boxes().size(), asked + (c.answer ? 1 : 0));
        if (c.answer) {
            EXPECT_EQ(boxes.Boxes().back().text,
                      QLatin1String(CGlobalHandlerShell::kSaveSettingsQuestion));
        }
    }
    gApp.m_Sessions[kMarketCM].m_bLoggedOn = 0;
}

TEST_F(LogoffTest, EachReasonWritesItsValuesAndTellsTheWindowsInOrder) {
    gApp.m_bDisablePrimary = 1;
    gApp.m_bMWPriceFont = 1;
    gApp.m_bOrderConfirmation = 0;
    gApp.m_bDefaultFromMW = 1;
    // Five fields parted by semicolons; `ClientDetailText` puts them together again, which the
    // checks below rely on.
    UserValues::ParseClientDetail("7;AB12;2;1;XYZ", gApp.m_ClientDetail[kMarketCD]);
    ASSERT_EQ(gHandlerShell.SaveUserSettings(kMarketCD, 6), 1);
    EXPECT_EQ(Value("DisablePrimary"), QStringLiteral("1"));
    EXPECT_EQ(Value("MarketWatchPriceFont"), QStringLiteral("1"));
    EXPECT_EQ(Value("OrderConfirmation"), QStringLiteral("0"));
    EXPECT_EQ(Value("DefaultFromMW"), QStringLiteral("1"));
    EXPECT_EQ(Value("Client Detail"), QStringLiteral("7;AB12;2;1;XYZ"));
    EXPECT_TRUE(Value("SM_CXSCREEN").isNull()); // only for reason 4
    EXPECT_EQ(marks, 1);
    // The market watch and its store were sent the save; the rest get it posted.
    EXPECT_EQ(log, (std::vector<std::pair<char, win::LPARAM>>{{'W', 6}, {'S', 6}}));
    // The posted save reaches 'O' only when the queue is delivered, which is why the log above
    // holds two entries.
    ASSERT_TRUE(wintest::DeliverPosted());
    EXPECT_EQ(log.back(), (std::pair<char, win::LPARAM>{'O', 6}));
    // A save that went through empties the client detail in memory once it is written.
    EXPECT_EQ(UserValues::ClientDetailText(gApp.m_ClientDetail[kMarketCD]), "0;;0;0;");

    // No: the values stay unwritten, but the client detail and the windows are still saved.
    SetRegValue(kUserSettings + QStringLiteral("\\CD\\1001"), QStringLiteral("DisablePrimary"),
                QStringLiteral("x"));
    // Filled anew because the first save emptied it.
    UserValues::ParseClientDetail("8;CD;1;0;", gApp.m_ClientDetail[kMarketCD]);
    log.clear();
    ASSERT_EQ(gHandlerShell.SaveUserSettings(kMarketCD, 5), 1);
    // The marker "x" would have become "1" if reason 5 wrote the values.
    EXPECT_EQ(Value("DisablePrimary"), QStringLiteral("x"));
    EXPECT_EQ(Value("Client Detail"), QStringLiteral("8;CD;1;0;"));
    EXPECT_EQ(log.front(), (std::pair<char, win::LPARAM>{'W', 5}));

    // Reason 6 left the screen width absent above; reason 4 writes it.
    ASSERT_EQ(gHandlerShell.SaveUserSettings(kMarketCD, 4), 1);
    EXPECT_EQ(Value("SM_CXSCREEN"), QStringLiteral("1024"));
}

// The market watches are asked one after the other before anything else is told, and the first 0
// ends the save with result 0. The client detail is then kept in memory, so a later save can still
// write it.
TEST_F(LogoffTest, AMarketWatchThatRefusesKeepsTheClientDetailAndStopsTheSave) {
    second = Make('V', kWndMarketWatch, 0); // the second market watch refuses
    UserValues::ParseClientDetail("7;AB12;2;1;XYZ", gApp.m_ClientDetail[kMarketCD]);
    EXPECT_EQ(gHandlerShell.SaveUserSettings(kMarketCD, 6), 0);
    // Delivers the queue before the log is checked, so that a save posted to 'O' in spite of the
    // refusal would show.
    ASSERT_TRUE(wintest::DeliverPosted());
    // The first market watch took it; the store and the other windows were never told.
    EXPECT_EQ(log, (std::vector<std::pair<char, win::LPARAM>>{{'W', 6}, {'V', 6}}));
    EXPECT_EQ(UserValues::ClientDetailText(gApp.m_ClientDetail[kMarketCD]), "7;AB12;2;1;XYZ");
}

// The refusal that stops `SaveUserSettings` in the test above does not stop
// `CompleteMarketLogoff`: the market counts as logged off when the call returns.
TEST_F(LogoffTest, ALogoffTheHostConfirmedEndsEvenWhenAWindowRefusesTheSave) {
    second = Make('V', kWndMarketWatch, 0);
    gHandlerShell.CompleteMarketLogoff(kMarketCD);
    EXPECT_EQ(gApp.m_Sessions[kMarketCD].m_bLoggedOn, 0);
    // The session itself is cleared by the main frame's session reset, which is posted.
    EXPECT_EQ(gApp.m_Sessions[kMarketCD].m_nUserId, 1001);
    // The network window reset its link, waited for.
    EXPECT_NE(std::find(log.begin(), log.end(), std::pair<char, win::LPARAM>{'N', -1}), log.end());
    EXPECT_EQ(gApp.m_bFreshLogon, 1);
    EXPECT_EQ(gApp.m_bLogonScreen, 1);
    EXPECT_EQ(MarketLogoff::LoggedOffText(kMarketCD), "F&O Market Logged OFF ");
    EXPECT_EQ(MarketLogoff::LoggedOffText(kMarketCM), "CM Market Logged OFF ");
}

// Logs off the derivatives market twice while the capital market stays on: first as the current
// market, then as the logon market. Each time the role has to pass to the capital market.
TEST_F(LogoffTest, OneOfTwoMarketsLeavesTheOtherInCharge) {
    gApp.m_Sessions[kMarketCM].m_bLoggedOn = 1;
    gApp.m_Sessions[kMarketCM].m_nUserId = 77;
    gApp.m_nLogonMarket = kMarketCM;
    gApp.m_nCurrentMarket = kMarketCD;
    gApp.m_bMsgDownload = 1;
    // Called directly, this step clears the session's user id at once, with no queue to deliver.
    ASSERT_EQ(gHandlerShell.OnMarketLoggedOff(kMarketCD), 1);
    EXPECT_EQ(gApp.m_nCurrentMarket, kMarketCM);
    EXPECT_EQ(gApp.m_nCurrentUserId, 77);
    EXPECT_EQ(gApp.m_bMsgDownload, 0);
    EXPECT_EQ(gApp.m_Sessions[kMarketCD].m_nUserId, 0);

    // The first half logged this market off, so it is logged on again before the roles are
    // swapped.
    gApp.m_Sessions[kMarketCD].m_bLoggedOn = 1;
    gApp.m_nLogonMarket = kMarketCD;
    gApp.m_nCurrentMarket = kMarketCM;
    gHandlerShell.OnMarketLoggedOff(kMarketCD);
    EXPECT_EQ(gApp.m_nLogonMarket, kMarketCM);
    // The application data outlives the test, and this fixture's own `TearDown` does not clear the
    // capital market's session.
    gApp.m_Sessions[kMarketCM].Reset();
}

} // namespace
