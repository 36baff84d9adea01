// Slips end to end. Online: the dealer logs on (online printing is off after every logon),
// enables online printing in the one-line form in the Online Print dialog, and the main road's
// order is confirmed and filled: the fill (2222) gives one raw trade slip on the default
// printer's queue, here a file sink, byte for byte; without a printer the message area says so.

#include "platform/win/DialogItems.h"
#include "printing/PrinterDC.h"
#include "reports/OfflinePrintDlg.h"
#include "reports/OnlinePrintDlg.h"
#include "services/GlobalHandler.h"
#include "tests/app/MainRoadFixture.h"
#include "tests/app/SlipFileSink.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>

#include <atomic>

using namespace roadtest;

namespace {

class SlipRoadTest : public MainRoadTest {
protected:
    void TearDown() override {
        CPrinterDC::SetSpoolerMaker({});
        MainRoadTest::TearDown();
    }
    QList<QByteArray> Jobs() const { return SlipSinkJobs(sink); }
    // Once the logon's message download has ended, the dealer enables online printing in the
    // one-line form in the Online Print dialog.
    void EnableOnlinePrintingAfterTheDownload() {
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [this] {
            if (enabled || !gApp.m_Sessions[kMarketCD].m_bDownloadComplete) return;
            enabled = true;
            EXPECT_EQ(gApp.m_bOnlineSlipPrinting.load(), 0); // off after the logon
            app->MainFrame()->RouteCommand(Cmd::OnlinePrint);
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<COnlinePrintDlg*>(w)) {
                    const auto radio = [dialog](int id) {
                        return dialog->findChild<QRadioButton*>(win::DialogItemName(id));
                    };
                    radio(COnlinePrintDlg::kIdEnabled)->click();
                    radio(COnlinePrintDlg::kIdOneLine)->click();
                    dialog->OnOk();
                }
        });
        watch.start();
    }
    QString sink;
    QTimer watch;
    bool enabled = false;
};

} // namespace

TEST_F(SlipRoadTest, AFillAfterOnlinePrintingIsEnabledPrintsOneRawTradeSlip) {
    sink = root() + QStringLiteral("/printer");
    ASSERT_TRUE(QDir().mkpath(sink));
    CPrinterDC::SetSpoolerMaker(
        [this]() -> std::unique_ptr<CRawSpooler> { return std::make_unique<SlipFileSink>(sink); });

    EnableOnlinePrintingAfterTheDownload();
    ASSERT_NO_FATAL_FAILURE(Run(Start::Logon));
    ASSERT_TRUE(enabled);
    EXPECT_EQ(gApp.m_bOnlineSlipPrinting.load(), 1);

    const auto tradeSlips = [this] {
        QList<QByteArray> out;
        for (const QByteArray& job : Jobs())
            if (job.startsWith("\n\rTRADE CONFIRMATION SLIP")) out << job;
        return out;
    };
    ASSERT_TRUE(wintest::PumpUntil([&] { return !tradeSlips().isEmpty(); }, 10000));
    const QList<QByteArray> slips = tradeSlips();
    ASSERT_EQ(slips.size(), 1);
    // Byte for byte, but for the clock's texts: the times of the run and today's date.
    QString slip = QString::fromLatin1(slips[0]);
    QByteArray today;
    gHandler.FormatHostDate(0, today);
    slip.replace(QString::fromLatin1(today), QStringLiteral("DDMMMYYYY"));
    static const QRegularExpression time(QStringLiteral("\\d\\d:\\d\\d:\\d\\d"));
    slip.replace(time, QStringLiteral("HH:MM:SS"));
    EXPECT_EQ(slip.toStdString(),
              "\n\rTRADE CONFIRMATION SLIP Trade No: 1 OPEN UNCOVERED Bought Qty: 1000 in\n\r"
              "\rFUTCUR USDINR 01JAN2027 @ Price: 82.3525000 Amt:82352500.00 for PRO\n\r"
              "\rA/C:ZOVA1 Participant:ZOVA1 at:HH:MM:SS on DDMMMYYYY\n\r"
              "\rOrder Number:1100000000000001 at:HH:MM:SS CPId :\n\r"
              "\rRemarks:                          UserId: 1001  Branch: 1  \n\r");
}

// Without a printer the order's confirmation and its fill print no slip and show no box, which
// would take the dealer's keys: the message area says once that slips are not printed, why and
// where to set a printer up.
TEST_F(SlipRoadTest, WithoutAPrinterTheSlipsOfAFillAreToldOnceInTheMessageArea) {
    std::atomic<int> tries = 0;
    CPrinterDC::SetSpoolerMaker([&tries]() -> std::unique_ptr<CRawSpooler> {
        ++tries;
        return nullptr;
    });
    EnableOnlinePrintingAfterTheDownload();
    ASSERT_NO_FATAL_FAILURE(Run(Start::Logon));
    ASSERT_TRUE(enabled);
    ASSERT_TRUE(wintest::PumpUntil([&] { return tries >= 2; }, 10000));
    const auto told = [] {
        QStringList lines;
        gLocalDB->GetAllFilteredMsgLines(lines, kMarketCD, nullptr);
        return lines.filter(QStringLiteral("Slips are not printed")).size();
    };
    ASSERT_TRUE(wintest::PumpUntil([&] { return told() > 0; }, 10000));
    wintest::DeliverPosted();
    EXPECT_EQ(told(), 1);
    EXPECT_TRUE(boxes->Boxes().empty());
}

// Offline slips end to end: after the main road's order is confirmed and filled, the dealer
// opens Offline Print (Ctrl+F, command 32815), prints the stored order and the stored trade in
// the one-line form, and each reaches the default printer's queue, byte for byte.
TEST_F(SlipRoadTest, TheOfflinePrintDialogPrintsTheStoredOrderAndTrade) {
    sink = root() + QStringLiteral("/printer");
    ASSERT_TRUE(QDir().mkpath(sink));
    CPrinterDC::SetSpoolerMaker(
        [this]() -> std::unique_ptr<CRawSpooler> { return std::make_unique<SlipFileSink>(sink); });
    ASSERT_NO_FATAL_FAILURE(Run(Start::Logon));
    EXPECT_EQ(gApp.m_bOnlineSlipPrinting.load(), 0); // online printing stays off

    app->MainFrame()->RouteCommand(Cmd::OfflinePrint);
    COfflinePrintDlg* dialog = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<COfflinePrintDlg*>(w)) dialog = found;
    ASSERT_TRUE(dialog);
    const auto item = [dialog](int id) {
        return dialog->findChild<QAbstractButton*>(win::DialogItemName(id));
    };
    const auto list = [dialog](int id) {
        return dialog->findChild<QComboBox*>(win::DialogItemName(id));
    };
    EXPECT_EQ(list(COfflinePrintDlg::kIdFrom)->currentText(), "1100000000000001");
    item(COfflinePrintDlg::kIdOneLine)->click();
    item(COfflinePrintDlg::kIdStart)->click();
    item(COfflinePrintDlg::kIdTrade)->click();
    EXPECT_EQ(list(COfflinePrintDlg::kIdFrom)->currentText(), "1");
    item(COfflinePrintDlg::kIdStart)->click();
    ASSERT_TRUE(wintest::PumpUntil([&] { return Jobs().size() >= 2; }, 10000));
    const QList<QByteArray> jobs = Jobs();
    ASSERT_EQ(jobs.size(), 2);
    QByteArray today;
    gHandler.FormatHostDate(0, today);
    static const QRegularExpression time(QStringLiteral("\\d\\d:\\d\\d:\\d\\d"));
    QStringList slips;
    for (const QByteArray& job : jobs)
        slips << QString::fromLatin1(job)
                     .replace(QString::fromLatin1(today), QStringLiteral("DDMMMYYYY"))
                     .replace(time, QStringLiteral("HH:MM:SS"));
    EXPECT_EQ(slips[0].toStdString(),
              "\n\rORDER CONFIRMATION SLIP at:HH:MM:SS on:DDMMMYYYY OPEN UNCOVERED BUY\n\r"
              "\rOrder:1100000000000001 of TM:ZOVA1 FUTCUR USDINR 01JAN2027 RL \n\r"
              "\rfor Qty:1000     (DQ:None MF/AON:None ) @Price:  82.3525 (Trg:None ) \n\r"
              "\rDur:DAY OrdType:None for A/C:ZOVA1 CPId: Participant:ZOVA1\n\r"
              "\rRemarks:\n\r");
    // The stored trade prints as the online slip of the fill printed it.
    EXPECT_EQ(slips[1].toStdString(),
              "\n\rTRADE CONFIRMATION SLIP Trade No: 1 OPEN UNCOVERED Bought Qty: 1000 in\n\r"
              "\rFUTCUR USDINR 01JAN2027 @ Price: 82.3525000 Amt:82352500.00 for PRO\n\r"
              "\rA/C:ZOVA1 Participant:ZOVA1 at:HH:MM:SS on DDMMMYYYY\n\r"
              "\rOrder Number:1100000000000001 at:HH:MM:SS CPId :\n\r"
              "\rRemarks:                          UserId: 1001  Branch: 1  \n\r");
    dialog->close();
}
