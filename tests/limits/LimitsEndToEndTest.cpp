// The limit pages against the exchange simulator, through the program's link and routing: a
// corporate manager lists the users, views and modifies one user's limits, uploads a file of
// user limits (each row answered by its own reply), changes a collateral limit answered by
// 5719, and sets his own order value limit.

#include "limits/CollateralLimitDlg.h"
#include "limits/OrderLimitsPage.h"
#include "limits/UserLimits.h"
#include "platform/win/DialogItems.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/UserTypes.h"
#include "shell/WindowKinds.h"
#include "tests/hostsim/ScenarioFiles.h"
#include "tests/messages/MessageAreaLinkFixture.h"
#include "tests/platform/WinTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

namespace {

// Runs the real limit pages against a simulated host, with requests and replies passing through
// the program's own link and routing. Each test first calls Connect, which loads a scenario, fills
// in the session and signs on, then opens a page and works its controls as a user would. Replies
// arrive through the event loop, so every step waits for a visible effect on the page before the
// next one begins. The simulator's mismatches are checked at the end, when the whole exchange has
// taken place.
class LimitsEndToEndTest : public MessageAreaLinkTest {
protected:
    void TearDown() override {
        // Pages are destroyed first, while the link they send through still stands; the base
        // fixture is torn down last.
        pages.clear();
        StopLinkAndRelay();
        MessageAreaTest::TearDown();
    }

    void Connect(const char* scenario = "limits.txt") {
        // The scenario is loaded before the simulator starts listening, so it is in place when the
        // link connects.
        sim.Load(LoadScenario(scenario));
        ASSERT_TRUE(sim.Listen());
        gApp.BuildRoutingTables();
        gApp.InstallNetworkSite();
        MakeArea();
        // The session is filled in by hand, since no login dialog runs here, and before any page
        // opens.
        CMarketSession& session = gApp.m_Sessions[kMarket];
        SetFieldText(session.m_szMemberId, "TM001");
        session.m_nMemberCategory = kMemberCategory2;
        session.m_nUserType = kUserCorpMgr;
        session.m_nUserId = session.m_nUserIdCopy = 101;
        // A fatal failure inside the called function would only return from that function; the
        // wrapper makes Connect stop as well.
        ASSERT_NO_FATAL_FAILURE(StartLinkAndRelay());
        MessageHeader signOn{};
        signOn.transCode = 2300;
        signOn.length = int16_t(sizeof signOn);
        ASSERT_TRUE(gHandler.PostDataMessage(gApp.m_hInteractiveNetworkWnd[kMarket].load(),
                                             Msg::SendRequest, 0, &signOn, int(sizeof signOn)));
    }
    template <class P> P& Open() {
        auto* page = new win::Final<P>();
        page->CreateHandle();
        // The list owns the page from here on, so the returned reference is good until TearDown
        // clears the list.
        pages.emplace_back(page);
        // Called by hand, once the window exists. It sets off the page's first request: the tests
        // wait for a filled list without clicking anything.
        page->OnInitDialog();
        return *page;
    }
    template <class T = QWidget> static T* Ctl(QWidget& page, int id) {
        // Controls are found by the object name made from their dialog id; findChild gives null
        // when no child has both that name and type T.
        return page.findChild<T*>(win::DialogItemName(id));
    }
    bool Wait(const std::function<bool()>& done) {
        return wintest::PumpUntil(done, 20000);
    }
    QString Log() const { return sim.Log().join(QLatin1Char('\n')); }

    std::vector<std::unique_ptr<QWidget>> pages;
    wintest::Watchdog watchdog{"the limit pages"};
};

TEST_F(LimitsEndToEndTest, UserLimitsViewedModifiedAndUploaded) {
    Connect();
    // An ASSERT that fails in Connect leaves only Connect, so the test has to stop itself here.
    // The other tests do the same.
    if (HasFatalFailure()) return;
    CUserLimits& page = Open<CUserLimits>();
    ASSERT_TRUE(Wait([&] { return page.List()->count() == 2; })) << Log().toStdString();
    EXPECT_EQ(page.List()->itemText(1), "2302");
    Ctl<QPushButton>(page, CUserLimits::kIdOk)->click();
    // The cell fills only when the reply to the view request has been taken, so waiting for its
    // text also orders the steps.
    ASSERT_TRUE(Wait([&] { return page.CellText(1104) == "100.00"; })) << Log().toStdString();
    EXPECT_EQ(page.CellText(CUserLimits::kIdUserId), "2301");
    EXPECT_EQ(page.CellText(1108), "Unlimited");

    page.NewLimit(0)->setText(QStringLiteral("200"));
    Ctl<QPushButton>(page, CUserLimits::kIdModify)->click();
    ASSERT_TRUE(Wait([&] { return page.StatusText() == "Modify Successful"; }))
        << Log().toStdString();
    // The first new-limit box belongs to cell 1104, which goes from 100.00 to 200.00 once the
    // modification is accepted.
    EXPECT_EQ(page.CellText(1104), "200.00");

    const QString path = drivesRoot() + QStringLiteral("/D/users.csv");
    QDir().mkpath(drivesRoot() + QStringLiteral("/D"));
    {
        // The inner scope closes the file, and so flushes it, before the upload opens it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The third row names member TM002 while the session belongs to TM001, so it gets code
        // 16041 and counts as the one failure.
        f.write("TM001,7,2301,150,Unlimited,0,0\nTM001,7,2302,10,20,30,40\nTM002,7,2303,1,2,3,4\n");
    }
    Ctl<QLineEdit>(page, CValueLimitPage::kIdFile)->setText(path);
    Ctl<QPushButton>(page, CValueLimitPage::kIdUpload)->click();
    // The button reads Upload again when the run is over. The wait relies on the click having
    // changed that text already; otherwise it would pass at once.
    ASSERT_TRUE(Wait([&] {
        return Ctl<QPushButton>(page, CValueLimitPage::kIdUpload)->text() == "Upload";
    })) << Log().toStdString();
    EXPECT_EQ(page.StatusText(), "Upload process finished. See file for details. (3 Records "
                                 "Processed: 2 Successful: 1 Failed)");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Each line comes back with its result as an extra last column, and with \r\n where the file
    // had \n.
    EXPECT_EQ(f.readAll(), "TM001,7,2301,150,Unlimited,0,0,Success\r\n"
                           "TM001,7,2302,10,20,30,40,Success\r\nTM002,7,2303,1,2,3,4,16041\r\n");
    EXPECT_TRUE(sim.Mismatches().isEmpty()) << sim.Mismatches().join('\n').toStdString();
}

TEST_F(LimitsEndToEndTest, ACollateralLimitSet) {
    Connect();
    if (HasFatalFailure()) return;
    CCollateralLimitDlg& page = Open<CCollateralLimitDlg>();
    ASSERT_TRUE(Wait([&] { return page.CurrentState() == CCollateralLimitDlg::kListShown; }))
        << Log().toStdString();
    EXPECT_EQ(page.CodeList()->currentText(), "PART01");
    Ctl<QPushButton>(page, CCollateralLimitDlg::kIdOk)->click();
    ASSERT_TRUE(Wait([&] { return page.CurrentState() == CCollateralLimitDlg::kLimitsShown; }))
        << Log().toStdString();
    EXPECT_EQ(page.Text(CCollateralLimitDlg::kIdSet), "Unlimited");
    EXPECT_EQ(page.Text(CCollateralLimitDlg::kIdUsed), "20.00");
    page.NewLimit()->setText(QStringLiteral("50"));
    Ctl<QPushButton>(page, CCollateralLimitDlg::kIdModify)->click();
    ASSERT_TRUE(Wait([&] { return page.StatusText() == "Modify successful."; }))
        << Log().toStdString();
    EXPECT_EQ(page.Text(CCollateralLimitDlg::kIdSet), "50.00");
    // The used amount is taken anew from the modify reply, so the 20.00 shown before gives way to
    // N.A.
    EXPECT_EQ(page.Text(CCollateralLimitDlg::kIdUsed), "N.A");
    EXPECT_TRUE(sim.Mismatches().isEmpty()) << sim.Mismatches().join('\n').toStdString();
}

TEST_F(LimitsEndToEndTest, AManagerSetsHisOwnOrderValueLimit) {
    Connect("order-limits.txt");
    if (HasFatalFailure()) return;
    COrderLimitsPage& page = Open<COrderLimitsPage>();
    // The list, then his own limits, come without a click.
    ASSERT_TRUE(Wait([&] { return page.Quantity()->text() == "250"; })) << Log().toStdString();
    // Waited for separately from the quantity: the value limit starts out unlimited, which makes
    // the change below visible.
    ASSERT_TRUE(Wait([&] { return page.Unlimited(true)->isChecked(); })) << Log().toStdString();
    EXPECT_EQ(page.UserList()->count(), 2);
    // 101 is the user id Connect gave the session, so the manager's own entry is the one selected.
    EXPECT_EQ(page.UserList()->currentText(), "101");
    page.Value()->setText(QStringLiteral("1"));
    page.SetButton()->click();
    ASSERT_TRUE(Wait([&] { return page.StatusText() == COrderLimitsPage::kUpdated; }))
        << Log().toStdString();
    const CMarketSession& session = gApp.m_Sessions[kMarket];
    // The 1 typed in is one lakh, held in the session as 1e12 whole units. The quantity limit in
    // slot 0 must keep its 250, as only the value was changed.
    EXPECT_DOUBLE_EQ(session.m_dLimitValues[1], 1e12);
    EXPECT_DOUBLE_EQ(session.m_dLimitValues[0], 250);
    EXPECT_TRUE(sim.Mismatches().isEmpty()) << sim.Mismatches().join('\n').toStdString();
}

} // namespace
