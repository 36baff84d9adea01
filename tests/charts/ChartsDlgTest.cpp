// The Charts dialog: combo lists by data type, the validation texts of the Request command, and
// a historical chart drawn end to end from a fake chart-history server.

#include "charts/ChartsDlg.h"
#include "services/ExchangeTime.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/ThreadWnd.h"
#include "shell/WindowKinds.h"
#include "shell/ZPlusThread.h"
#include "tests/charts/KdsTestServer.h"
#include "tools/hostsim/SimChartHistory.h"
#include "platform/win/MessageQueue.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/support/Sandbox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <cstring>

using namespace ChartHistory;

namespace {

QStringList ChartsDlgTestItems(const QComboBox* c) {
    QStringList items;
    for (int i = 0; i < c->count(); ++i) items << c->itemText(i);
    return items;
}

// Daily bars ending yesterday, in blocks of 34.
QList<QByteArray> ChartsDlgTestDailyReply(int n) {
    const int64_t today = (ExchangeTime::NowUnix() - ExchangeTime::kHostEpochUnix) / 86400 * 86400;
    QList<QByteArray> blocks;
    for (int first = 0; first < n; first += int(kMaxDailyPerBlock)) {
        const int count = std::min(int(kMaxDailyPerBlock), n - first);
        QByteArray b = KdsLinkTestBlock(kDailyType, count, first + count == n ? kEndLast : 0, 0);
        for (int k = 0; k < count; ++k) {
            const int i = first + k;
            const int32_t close = 450000000 + int32_t((i * 37 % 23) - 11) * 1000000 + i * 300000;
            const HistoricalBar bar{close - 2000000, close, close + 3000000, close - 4000000,
                                    int32_t(today - (n - i) * 86400), 1000 + i * 150, 50000 + i * 900};
            std::memcpy(b.data() + kBlockHeaderSize + k * sizeof bar, &bar, sizeof bar);
        }
        blocks << b;
    }
    return blocks;
}

struct ChartsDlgTest : Sandbox {
    void SetUp() override {
        Sandbox::SetUp();
        ASSERT_TRUE(server.Listen());
        dlg.OnOpen(QStringLiteral("127.0.0.1"), server.Port());
    }
    KdsLinkTestServer server;
    win::Final<CChartsDlg> dlg;
};

} // namespace

TEST_F(ChartsDlgTest, CombosFollowTheDataType) {
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("ZOVACD Charts"));
    EXPECT_TRUE(dlg.m_radDay->isChecked());
    EXPECT_EQ(ChartsDlgTestItems(dlg.m_cboChartType),
              (QStringList{"None", "Trade Price", "Ask Price", "Bid Price"}));
    EXPECT_EQ(dlg.m_cboChartType->currentText(), QStringLiteral("Trade Price"));
    EXPECT_EQ(ChartsDlgTestItems(dlg.m_cboIndicator1), (QStringList{"None", "RSI", "MACD"}));
    EXPECT_EQ(dlg.m_cboMovAvgType[0]->currentText(), QStringLiteral("Simple"));
    EXPECT_EQ(dlg.m_cboPriceBand->currentData().toString(), QStringLiteral("None"));

    dlg.m_radHistorical->click(); // the Request runs and stops at the empty symbol
    EXPECT_EQ(dlg.StatusText(), QStringLiteral("Please Enter Symbol"));
    EXPECT_EQ(ChartsDlgTestItems(dlg.m_cboChartType),
              (QStringList{"None", "Closing Price", "Inverse Closing Price", "OHLC", "CandleStick"}));
    EXPECT_EQ(dlg.m_cboChartType->currentText(), QStringLiteral("Closing Price"));
    dlg.m_cboIndicator1->setCurrentIndex(dlg.m_cboIndicator1->findText(QStringLiteral("Fast Stochastic")));
    dlg.m_cboIndicator2->setCurrentIndex(dlg.m_cboIndicator2->findText(QStringLiteral("MACD")));
    dlg.m_radDay->click();
    EXPECT_EQ(dlg.m_cboIndicator1->currentText(), QStringLiteral("None"));
    EXPECT_EQ(dlg.m_cboIndicator2->currentText(), QStringLiteral("MACD"));
    EXPECT_TRUE(dlg.m_btnRequest->isEnabled());
}

TEST_F(ChartsDlgTest, RequestValidationTexts) {
    const QDate today = QDateTime::fromSecsSinceEpoch(ExchangeTime::NowUnix() + ExchangeTime::kZoneOffset, Qt::UTC).date();
    const auto date = [](const QDate& d) { return QLocale::c().toString(d, QStringLiteral("ddMMMyyyy")).toUpper(); };
    const struct {
        bool day;
        const char* instrument;
        QString symbol, expiry, strike, from, to;
        const char* status;
    } cases[] = {
        {true, "FUTCUR", "", "JAN2009", "", "10:00", "11:00", "Please Enter Symbol"},
        {true, "FUTCUR", "USDINR", "", "", "10:00", "11:00", "Please Enter Expiry Date"},
        {true, "OPTCUR", "USDINR", "JAN2009", "", "10:00", "11:00", "Please Enter Strike Price"},
        {true, "FUTCUR", "USDINR", "JAN2009", "", "", "11:00", "Please Enter Start Time/Date"},
        {true, "FUTCUR", "USDINR", "JAN2009", "", "10:3", "11:00", "Enter Complete Start Time in HH:MM format"},
        {true, "FUTCUR", "USDINR", "JAN2009", "", "25:00", "11:00", "Hour should be in the Range 0 to 23"},
        {true, "FUTCUR", "USDINR", "JAN2009", "", "10:00", "11:60", "Minute should be in the Range 0 to 59"},
        {true, "FUTCUR", "USDINR", "JAN2009", "", "10:30", "10:15", "Start Time should be less than End Time"},
        {true, "FUTCUR", "USDINR", "JAN2009", "", "10:30", "10:30", "Not a valid Contract"},
        {false, "FUTCUR", "USDINR", "JAN2009", "", "01JAN200", "01FEB2009", "Enter Complete Start Date in DDMMMYYYY format"},
        {false, "FUTCUR", "USDINR", "JAN2009", "", "31FEB2009", "01MAR2009", "Enter Valid Start Date"},
        {false, "FUTCUR", "USDINR", "JAN2009", "", date(today), date(today), "Start Date should be less than End Date"},
        {false, "FUTCUR", "USDINR", "JAN2009", "", date(today.addDays(-3)), date(today.addDays(1)),
         "End Date should not be greater than Current Date"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        (c.day ? dlg.m_radDay : dlg.m_radHistorical)->setChecked(true);
        dlg.m_cboInstrument->setCurrentText(QString::fromLatin1(c.instrument));
        dlg.m_editSymbol->setText(c.symbol);
        dlg.m_editExpiry->setText(c.expiry);
        dlg.m_editStrike->setText(c.strike);
        dlg.m_editFrom->setText(c.from);
        dlg.m_editTo->setText(c.to);
        dlg.OnRequest();
        EXPECT_EQ(dlg.StatusText(), QString::fromLatin1(c.status));
        EXPECT_TRUE(dlg.m_btnRequest->isEnabled());
    }
    EXPECT_EQ(server.requests, 0);
}

TEST_F(ChartsDlgTest, HistoricalChartEndToEnd) {
    server.answer = [](const QByteArray&) { return ChartsDlgTestDailyReply(120); };
    const QDate today = QDateTime::fromSecsSinceEpoch(ExchangeTime::NowUnix() + ExchangeTime::kZoneOffset, Qt::UTC).date();
    const auto date = [](const QDate& d) { return QLocale::c().toString(d, QStringLiteral("ddMMMyyyy")).toUpper(); };
    dlg.m_radHistorical->setChecked(true);
    dlg.OnHistorical();
    dlg.m_editSymbol->setText(QStringLiteral("USDINR"));
    dlg.m_editExpiry->setText(QStringLiteral("JAN2009"));
    dlg.m_editFrom->setText(date(today.addYears(-1)));
    dlg.m_editTo->setText(date(today));
    dlg.m_cboChartType->setCurrentText(QStringLiteral("CandleStick"));
    dlg.m_cboIndicator1->setCurrentText(QStringLiteral("RSI"));
    dlg.m_cboIndicator2->setCurrentText(QStringLiteral("MACD"));
    dlg.m_chkVolumeBars->setChecked(true);
    dlg.m_chkOpenInterest->setChecked(true);
    dlg.m_chkMovAvg[0]->setChecked(true);
    dlg.m_editMovAvgPeriod[0]->setText(QStringLiteral("10"));
    dlg.OnRequest();
    ASSERT_TRUE(wintest::PumpUntil([&] { return dlg.m_btnRequest->isEnabled(); }, 10000));
    EXPECT_EQ(server.lastRequest.mid(20, 38), QByteArray("FUTCURUSDINR    012009000.0000000  00") + '\0');
    EXPECT_EQ(dlg.StatusText(), QString());
    EXPECT_EQ(dlg.PointCount(), 120);

    // An option change redraws from the records on hand, no new request.
    dlg.m_chkFibonacci->click();
    EXPECT_EQ(server.requests, 1);
    EXPECT_EQ(dlg.PointCount(), 120);
    const QString dir = QDir::temp().filePath(QStringLiteral("h113c/grabs"));
    QDir().mkpath(dir);
    dlg.adjustSize();
    dlg.grab().save(dir + QStringLiteral("/dialog_hist.png"));
    dlg.OnExit();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.RecordCount(), 0);
}

// The charting command's thread request, on worker thread 6, makes one dialog on the GUI thread
// and its chart-history link on the worker; a request runs through the worker against the
// simulator's chart-history server; closing frees the kind-67 slot; destroying entry 27 on the
// worker while the dialog is open and connected takes the dialog and its link away.
TEST(ChartsTool, TheWorkerMakesOneDialogWithItsLinkAndDestroysBoth) {
    InstallChartsTool();
    CSimChartHistory kds;
    ASSERT_TRUE(kds.Listen());
    CZPlusThread worker(6);
    ASSERT_TRUE(worker.Start());
    const win::HWND thread = worker.ThreadWindow();
    CAppData::DialogSlot& entry = gApp.m_DialogSlots[27];
    win::SendMessage(thread, Msg::CreateThreadWindow, 67, 0);
    auto* dlg = dynamic_cast<CChartsDlg*>(entry.pDialog);
    ASSERT_NE(dlg, nullptr);
    win::SendMessage(thread, Msg::CreateThreadWindow, 67, 0);
    EXPECT_EQ(entry.pDialog, static_cast<win::CMsgTarget*>(dlg)) << "made once";
    EXPECT_EQ(win::GetWindowThreadId(dlg->GetSafeHwnd()), win::GetCurrentThreadId());
    EXPECT_EQ(win::GetWindowThreadId(dlg->LinkHandle()), worker.ThreadId());

    WindowKindTable& table = gApp.m_WindowKinds;
    const int index = table.Register(kWndChartsDlg, dlg);
    ASSERT_GE(index, 0);
    table.SetFree(kWndChartsDlg, index, false);
    dlg->OnOpen(QStringLiteral("127.0.0.1"), QString::number(kds.Port()));
    EXPECT_TRUE(dlg->isVisible());
    const QDate today = QDateTime::fromSecsSinceEpoch(ExchangeTime::NowUnix() + ExchangeTime::kZoneOffset, Qt::UTC).date();
    const auto date = [](const QDate& d) { return QLocale::c().toString(d, QStringLiteral("ddMMMyyyy")).toUpper(); };
    dlg->m_radHistorical->click();
    dlg->m_editSymbol->setText(QStringLiteral("USDINR"));
    dlg->m_editExpiry->setText(QStringLiteral("JAN2009"));
    dlg->m_editFrom->setText(date(today.addMonths(-3)));
    dlg->m_editTo->setText(date(today));
    dlg->OnRequest();
    ASSERT_TRUE(wintest::PumpUntil([&] { return dlg->m_btnRequest->isEnabled(); }, 10000));
    EXPECT_EQ(dlg->StatusText(), QString());
    const auto bars = CSimChartHistory::DailyBars("FUTCURUSDINR    012009000.0000000  00", CSimChartHistory::HostToday());
    EXPECT_EQ(dlg->RecordCount(), int(bars.size()));
    EXPECT_GT(dlg->PointCount(), 50);
    EXPECT_LT(dlg->PointCount(), 70);

    dlg->OnExit();
    EXPECT_EQ(table.Slot(kWndChartsDlg, index).bFree, 1);
    EXPECT_FALSE(dlg->isVisible());

    // Opened again and connected, then destroyed with the worker's entry.
    table.SetFree(kWndChartsDlg, index, false);
    dlg->OnOpen(QStringLiteral("127.0.0.1"), QString::number(kds.Port()));
    dlg->OnRequest();
    ASSERT_TRUE(wintest::PumpUntil([&] { return dlg->m_btnRequest->isEnabled(); }, 10000));
    EXPECT_EQ(kds.Requests(), 2);
    win::SendMessage(thread, Msg::DestroyDialogSlot, 27, 0);
    EXPECT_EQ(entry.pInstance, nullptr);
    EXPECT_EQ(table.OpenCount(kWndChartsDlg), 0);
    worker.Stop();
    SetThreadKindWindowMaker(kWndChartsDlg, nullptr);
}
