// The report download from the logon window: "&Report" signs on to the report connection of
// the simulator (tools/hostsim/scenarios/reports.txt), an X.25 call to its XOT peer, which sends
// the day's trades and clears the call; the report window writes the report and data files and
// the status dialog finishes.

#include "reports/ReportRequest.h"
#include "reports/ReportWnd.h"
#include "tests/app/MainRoadFixture.h"
#include "tests/reports/ReportTestSupport.h"

#include <QCheckBox>

using namespace roadtest;

namespace {

class ReportDownloadRoadTest : public MainRoadTest {
protected:
    CLogon* Logon() { return static_cast<CLogon*>(CMDIChildView::InSlot(kWndLogon, 0)); }
    static CReportWnd* Reports() {
        return dynamic_cast<CReportWnd*>(CMDIChildView::InSlot(kWndReport, 0));
    }
    void Type(CLogon* logon, const char* user) {
        const std::pair<int, const char*> typed[] = {{CLogonForm::kUserIdField, user},
                                                     {CLogonForm::kMemberIdField, "ZOVA1"},
                                                     {CLogonForm::kPasswordField, "Dealer#1"}};
        for (const auto& [field, text] : typed)
            static_cast<QLineEdit*>(logon->GetInput(field))->setText(QLatin1String(text));
    }
    static QByteArray Written(const char* name) {
        QFile file(zfs::NativePath(QStringLiteral("D:\\ZovaCDData-PLW\\CDReports\\") +
                                   QLatin1String(name)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    static QByteArray Golden(const char* name) {
        QFile file(SourcePath("tests/reports/goldens/") + QLatin1String(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing golden>");
    }
    // The download runs to its end; the dialog's OK gives the logon window back. The report
    // files are named after the user the download is for, whose id the report's head shows.
    void FinishDownload(CLogon* logon, const QByteArray& user) {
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
        const QByteArray head = "USER ID:    " + QByteArray::number(user.toInt()).leftJustified(5);
        for (const char* kind : {".DTD", ".DTT"}) {
            const QByteArray name = "0503" + user + kind;
            EXPECT_EQ(Written(name.constData()),
                      Golden((QByteArray("050300007") + kind).constData())
                          .replace("USER ID:    7    ", head))
                << name.constData();
        }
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
    Type(logon, "1001");
    SaveGrab(logon->grab().toImage(), "report-logon.png");
    static_cast<QAbstractButton*>(report)->click();
    EXPECT_TRUE(logon->ReportLogon());
    FinishDownload(logon, "01001");
    // The date of the download is kept in the user's request list, which the Report Reprint
    // window of his session reads.
    EXPECT_EQ(Written("TRPT01001.RRQ").size(), CDerivReportRequest::kFileSize);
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
    Type(logon, "1002");
    static_cast<QAbstractButton*>(logon->GetInput(CLogon::kReportButton))->click();
    QWidget* dealer = logon->GetInput(CLogonForm::kDealerIdField);
    ASSERT_TRUE(wintest::PumpUntil([&] { return dealer->isVisible() && dealer->isEnabled(); },
                                   30000))
        << logon->StatusText().toStdString();
    EXPECT_EQ(logon->StatusText(), "Please enter the Dealer Id");
    EXPECT_FALSE(logon->TimerRunning());
    static_cast<QLineEdit*>(dealer)->setText(QStringLiteral("7"));
    static_cast<QAbstractButton*>(logon->GetInput(CLogon::kConfirmButton))->click();
    FinishDownload(logon, "00007");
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
    EXPECT_EQ(Written("050300007.DTD"), QByteArray("<missing>"));
    EXPECT_EQ(session.m_bLoggedOn, 0);
    // The refusal came on the report link's X.25 call, which is then hung up.
    ASSERT_EQ(sim.X25Calls().size(), 1);
    EXPECT_EQ(sim.X25Calls()[0].userData, "ZOVA_rpt");
    EXPECT_TRUE(wintest::PumpUntil(
        [&] { return sim.Log().contains(QStringLiteral("x25 cleared")); }, 10000))
        << sim.Log().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(win::IsWindow(gApp.m_hReportNetworkWnd[kMarketCD].load()));
}
