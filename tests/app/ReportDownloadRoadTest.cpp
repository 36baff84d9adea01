// The report download from the logon window: "&Report" signs on to the report connection of
// the simulator's market, an X.25 call to its XOT peer, which sends the user's trades of the day
// at the market and clears the call; the report window writes the report and data files and the
// status dialog finishes.

#include "reports/ReportRequest.h"
#include "reports/ReportWnd.h"
#include "tests/app/MainRoadFixture.h"
#include "tests/hostsim/SimClient.h"
#include "tests/reports/ReportTestSupport.h"
#include "tools/hostsim/SimOptions.h"

#include <QCheckBox>

using namespace roadtest;

namespace {

class ReportDownloadRoadTest : public MainRoadTest {
protected:
    CLogon* Logon() { return static_cast<CLogon*>(CMDIChildView::InSlot(kWndLogon, 0)); }
    static CReportWnd* Reports() {
        return dynamic_cast<CReportWnd*>(CMDIChildView::InSlot(kWndReport, 0));
    }
    void Type(CLogon* logon, const char* user, const char* password = "Dealer#1") {
        const std::pair<int, const char*> typed[] = {{CLogonForm::kUserIdField, user},
                                                     {CLogonForm::kMemberIdField, "ZOVA1"},
                                                     {CLogonForm::kPasswordField, password}};
        for (const auto& [field, text] : typed)
            static_cast<QLineEdit*>(logon->GetInput(field))->setText(QLatin1String(text));
    }
    static QByteArray Written(const char* name) {
        QFile file(zfs::NativePath(QStringLiteral("D:\\ZovaCDData-PLW\\CDReports\\") +
                                   QLatin1String(name)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // The dealer's files of today: the exchange's date and his id name them.
    static QByteArray Written(const char* extension, int user) {
        const QDate today = SimOptions::Today();
        return Written(QStringLiteral("%1%2%3.%4")
                           .arg(today.day(), 2, 10, QLatin1Char('0'))
                           .arg(today.month(), 2, 10, QLatin1Char('0'))
                           .arg(user, 5, 10, QLatin1Char('0'))
                           .arg(QLatin1String(extension))
                           .toLatin1()
                           .constData());
    }
    // The dealer buys a lot of the future at its offer from his own station: the exchange's
    // trade of the day.
    void TradeAtTheExchange() {
        SimClient station;
        ASSERT_TRUE(station.Connect(sim.InteractivePort()));
        ASSERT_TRUE(station.Receive(1));
        station.Send(OrderRequest(kRoadFuture, 1, sim.Market().Picture(kRoadFuture)->sellPrice));
        ASSERT_TRUE(station.Receive(4)); // requested, confirmed, traded, and an invitation
        ASSERT_EQ(Get16(station.messages[3], 10), 2222);
    }
    // The download runs to its end; the dialog's OK gives the logon window back.
    void FinishDownload(CLogon* logon) {
        CReportWnd* reports = Reports();
        ASSERT_NE(reports, nullptr);
        CReportDownloadStatusDlg& dialog = reports->StatusDialog();
        ASSERT_TRUE(wintest::PumpUntil(
            [&] { return dialog.isVisible() && dialog.OkButton()->isEnabled(); }, 60000))
            << logon->StatusText().toStdString();
        SaveGrab(dialog.grab().toImage(), "report-download-status.png");
        EXPECT_TRUE(dialog.ReportBox(3)->isChecked()); // trades done today
        EXPECT_FALSE(dialog.ReportBox(1)->isChecked());
        dialog.OkButton()->click();
        ASSERT_TRUE(wintest::PumpUntil(
            [&] { return logon->StatusText() == "Reports downloaded successfully."; }, 10000))
            << logon->StatusText().toStdString();
        EXPECT_FALSE(logon->ReportLogon());
        EXPECT_TRUE(logon->GetInput(CLogonForm::kUserIdField)->isEnabled());
        // The dealer's trade of the day, under his member, branch and id.
        const QByteArray report = Written("DTD", 1001), data = Written("DTT", 1001);
        EXPECT_TRUE(report.contains("TM ID  : ZOVA1")) << report.constData();
        EXPECT_TRUE(report.contains("TM NAME: Demo Trading Member")) << report.constData();
        // Its quantity in units of the asset (1000 lots of 1000), its value that quantity at
        // the price: the trade's value.
        EXPECT_TRUE(report.contains("1000000  82.3525000   82352500.00")) << report.constData();
        EXPECT_TRUE(data.startsWith("ZOVA1,   1,1001,NORMAL,01,1100000000000001,B,FUTCUR,USDINR"))
            << data.constData();
        EXPECT_TRUE(data.contains(",01 JAN 2027,")) << data.constData();
        EXPECT_TRUE(data.contains(",1000000,82.3525000,82352500.00,ACC1")) << data.constData();
        // One call, to the market's interactive address with the report link's call data.
        ASSERT_EQ(sim.X25Calls().size(), 1);
        EXPECT_EQ(sim.X25Calls()[0].called, "40020001");
        EXPECT_EQ(sim.X25Calls()[0].calling, "40010001");
        EXPECT_EQ(sim.X25Calls()[0].userData, "ZOVA_rpt");
    }
    PrintOptionAnswerer noPrint{false};
};

} // namespace

TEST_F(ReportDownloadRoadTest, TheReportButtonDownloadsTheDealersTradesIntoTheReportFiles) {
    CLogon* logon = Logon();
    ASSERT_NE(logon, nullptr);
    QWidget* report = logon->GetInput(CLogon::kReportButton);
    ASSERT_TRUE(report->isVisible() && report->isEnabled());
    ASSERT_NO_FATAL_FAILURE(TradeAtTheExchange());
    // The exchange makes the report at 14:47:05 of its day.
    const qint32 day = SimLogon::CurrentHostTime() / 86400 * 86400;
    sim.Logon()->SetHostTime(day + 14 * 3600 + 47 * 60 + 5);
    Type(logon, "1001");
    SaveGrab(logon->grab().toImage(), "report-logon.png");
    static_cast<QAbstractButton*>(report)->click();
    EXPECT_TRUE(logon->ReportLogon());
    FinishDownload(logon);
    // The moment the exchange made the report is kept in the user's request list, which the
    // Report Reprint window of his session shows.
    CDerivReportRequest requests;
    ASSERT_TRUE(requests.TakeImage(Written("TRPT01001.RRQ")));
    ReportEntryInfo trades;
    requests.GetEntryInfo(trades, kRptTradesDoneToday);
    EXPECT_EQ(trades.time, QStringLiteral("14:47:05"));
    EXPECT_EQ(Requests(1900), 1);
    EXPECT_EQ(Requests(1870), 0);
    // The trailer was acknowledged with its own header.
    EXPECT_EQ(Requests(1827), 1);
    // The session was never opened.
    EXPECT_EQ(session.m_bLoggedOn, 0);
}

TEST_F(ReportDownloadRoadTest, AControlUsersDownloadPassesTheDealerStage) {
    CLogon* logon = Logon();
    ASSERT_NE(logon, nullptr);
    ASSERT_NO_FATAL_FAILURE(TradeAtTheExchange());
    Type(logon, "1008", "Control1");
    static_cast<QAbstractButton*>(logon->GetInput(CLogon::kReportButton))->click();
    QWidget* dealer = logon->GetInput(CLogonForm::kDealerIdField);
    ASSERT_TRUE(wintest::PumpUntil([&] { return dealer->isVisible() && dealer->isEnabled(); },
                                   30000))
        << logon->StatusText().toStdString();
    EXPECT_EQ(logon->StatusText(), "Please enter the Dealer Id");
    EXPECT_FALSE(logon->TimerRunning());
    static_cast<QLineEdit*>(dealer)->setText(QStringLiteral("1001"));
    static_cast<QAbstractButton*>(logon->GetInput(CLogon::kConfirmButton))->click();
    FinishDownload(logon);
    EXPECT_EQ(Requests(1870), 1);
}

TEST_F(ReportDownloadRoadTest, ARefusedReportSignOnShowsTheHostsTextAndDownloadsNothing) {
    CLogon* logon = Logon();
    ASSERT_NE(logon, nullptr);
    Type(logon, "1003");
    static_cast<QAbstractButton*>(logon->GetInput(CLogon::kReportButton))->click();
    // The host's text, its first sentence as the logon window shows every refusal.
    ASSERT_TRUE(wintest::PumpUntil(
        [&] { return logon->StatusText().trimmed() == QStringLiteral("User is locked"); }, 30000))
        << logon->StatusText().toStdString();
    EXPECT_TRUE(logon->GetInput(CLogonForm::kUserIdField)->isEnabled());
    EXPECT_FALSE(logon->ReportLogon());
    EXPECT_EQ(Requests(1900), 1);
    EXPECT_EQ(Requests(1870), 0);
    EXPECT_EQ(Written("DTD", 1003), QByteArray("<missing>"));
    EXPECT_EQ(session.m_bLoggedOn, 0);
    // The refusal came on the report link's X.25 call, which is then hung up.
    ASSERT_EQ(sim.X25Calls().size(), 1);
    EXPECT_EQ(sim.X25Calls()[0].userData, "ZOVA_rpt");
    EXPECT_TRUE(wintest::PumpUntil(
        [&] { return sim.Log().contains(QStringLiteral("x25 cleared")); }, 10000))
        << sim.Log().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(win::IsWindow(gApp.m_hReportNetworkWnd[kMarketCD].load()));
}
