#include "reports/ReportWnd.h"
#include "comm/InteractiveNetworkWnd.h"
#include "comm/NetworkSite.h"
#include "platform/fault/FaultInjection.h"
#include "platform/fs/FileOps.h"
#include "platform/win/MessageBox.h"
#include "platform/win/MsgTarget.h"
#include "printing/PrinterDC.h"
#include "protocol/Wire.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/NetworkProfile.h"
#include "shell/WindowKinds.h"
#include "tests/hostsim/ScenarioFiles.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/printing/PrintTestSupport.h"
#include "tests/reports/ReportTestSupport.h"
#include "tests/support/SourceTree.h"
#include "tools/hostsim/HostSimulator.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>

#include <memory>
#include <vector>

namespace {

constexpr std::int16_t kWndTestTrades = 1827;

// The report connection window's stand-in: keeps the bytes of every request sent over it.
class ReportLink : public win::CMsgTarget {
public:
    ReportLink() {
        OnMessage(Msg::SendRequest, [this](win::WPARAM w, win::LPARAM l) {
            const auto handle = static_cast<intptr_t>(l);
            uint8_t* data = nullptr;
            if (gHandler.LockMessageBuffer(handle, &data, CGlobalHandler::PoolBlock) && data)
                sent.emplace_back(reinterpret_cast<const char*>(data),
                                  qsizetype(win::HIWORD(static_cast<std::uint32_t>(w))));
            gHandler.FreeMessageBuffer(handle, CGlobalHandler::PoolBlock);
            return win::LRESULT{0};
        });
    }
    std::vector<QByteArray> sent;
};

QByteArray WndTestHeader(std::int32_t user = 7) {
    PacketBuilder p(kWndTestTrades, 'H', 108);
    p.I32(42, std::int32_t(ReportHostTime(2026, 3, 5, 18, 0, 0)))
        .Text(48, "12345")
        .Text(53, "ZOVA SECURITIES PVT LTD")
        .I32(78, user);
    return p.Bytes();
}

// A trades packet of one trade.
QByteArray WndTestTrade(int number) {
    PacketBuilder p(kWndTestTrades, 'R', 72 + 96);
    p.I16(42, 3).I16(70, 1);
    p.Text(72, "FUTCUR")
        .Text(78, "USDINR")
        .I32(88, std::int32_t(ReportHostTime(2026, 3, 27, 12)))
        .I32(92, -1)
        .Text(96, "XX")
        .I16(100, 1)
        .I32(102, 10)
        .I32(106, 832500000)
        .F64(110, 1000 + number)
        .I32(118, 7)
        .I16(122, 1)
        .Text(124, "ACC1")
        .I16(158, 2)
        .I32(160, number);
    return p.Bytes();
}

QByteArray WndTestTrailer(std::int32_t count) {
    PacketBuilder p(kWndTestTrades, 'T', 48);
    p.I32(42, count);
    return p.Bytes();
}

// The market statistics broadcast: its header (user 0), one traded future a packet, the final
// part's trailer.
constexpr std::int16_t kWndTestStatistics = 1833;
QByteArray WndTestStatisticsHeader() {
    PacketBuilder p(kWndTestStatistics, 'H', 108);
    p.I32(42, std::int32_t(ReportHostTime(2026, 3, 5, 18, 0, 0)))
        .Text(48, "12345")
        .Text(53, "ZOVA SECURITIES PVT LTD");
    return p.Bytes();
}
QByteArray WndTestStatistics(const char* symbol) {
    PacketBuilder p(kWndTestStatistics, 'R', 44 + 74);
    p.I16(42, 1)
        .Text(44, "FUTCUR")
        .Text(50, symbol)
        .I32(60, std::int32_t(ReportHostTime(2026, 3, 27, 12)))
        .I32(64, -1)
        .Text(68, "XX")
        .I16(72, 1)
        .I32(78, 833000000)
        .I32(82, 831000000)
        .I32(90, 1000);
    return p.Bytes();
}
QByteArray WndTestStatisticsTrailer() {
    PacketBuilder p(kWndTestStatistics, 'T', 48);
    p.I32(42, 4).U8(46, 'F');
    return p.Bytes();
}

// The capital market's packets: a header of user 23 (its id in 16 bits at 78), a trades packet
// of one trade, a market statistics packet of one security.
QByteArray WndTestCmHeader(std::int16_t code) {
    PacketBuilder p(code, 'H', 108);
    p.I32(42, std::int32_t(ReportHostTime(2026, 6, 15, 18, 0, 0)))
        .Text(48, "12345")
        .Text(53, "ZOVA SECURITIES PVT LTD")
        .I16(78, 23);
    return p.Bytes();
}
QByteArray WndTestCmTrade() {
    PacketBuilder p(kWndTestTrades, 'R', 72 + 76);
    p.I16(42, 3).I16(70, 1);
    p.Text(72, "RELIANCE")
        .Text(82, "EQ")
        .I16(84, 1)
        .I32(86, 100)
        .I32(90, 245050)
        .F64(94, 2001)
        .I16(102, 23)
        .I16(104, 1)
        .Text(106, "ACC1")
        .Text(116, "12345")
        .I16(138, 2)
        .I32(140, 5001)
        .I32(144, std::int32_t(ReportHostTime(2026, 6, 15, 11, 42, 10)));
    return p.Bytes();
}
QByteArray WndTestCmStatistics(const char* symbol) {
    PacketBuilder p(1833, 'R', 44 + 58);
    p.I16(42, 1).Text(44, symbol).Text(54, "EQ").I16(56, 1).I32(74, 100);
    return p.Bytes();
}

} // namespace

class ReportWndTest : public ReportSandbox {
protected:
    void SetUp() override {
        ReportSandbox::SetUp();
        m_link = std::make_unique<win::Final<ReportLink>>();
        m_link->CreateHandle();
        m_oldLink = gApp.m_hReportNetworkWnd[1].exchange(m_link->GetSafeHwnd());
        m_wnd = std::make_unique<win::Final<CReportWnd>>();
        m_wnd->CreateHandle();
    }
    void TearDown() override {
        m_wnd.reset();
        gApp.m_hReportNetworkWnd[1] = m_oldLink;
        m_link.reset();
        ReportSandbox::TearDown();
    }
    void Start(std::int16_t market = 1) {
        ReportDownloadRequest request;
        request.market = market;
        request.userId = QStringLiteral("7");
        request.tmId = QStringLiteral("12345");
        request.password = QStringLiteral("secret");
        const QByteArray block = PackReportDownloadRequest(request);
        ASSERT_TRUE(gHandler.PostDataMessage(m_wnd->GetSafeHwnd(), Msg::StartReportDownload, 0,
                                             block.constData(), int(block.size())));
        wintest::DeliverPosted(); // the start
        wintest::DeliverPosted(); // the request it sent
    }
    void Packet(const QByteArray& p, int market = 1) { m_wnd->OnReportPacket(p, market); }
    QString Spool() const { return m_wnd->SpoolPath(1); }

    std::unique_ptr<win::Final<ReportLink>> m_link;
    std::unique_ptr<win::Final<CReportWnd>> m_wnd;
    win::HWND m_oldLink = 0;
};

TEST_F(ReportWndTest, TrailerCountsMarkReportsAndEveryTrailerIsAcknowledged) {
    Start();
    ASSERT_EQ(m_link->sent.size(), 1u); // the report-connection request
    EXPECT_EQ(m_link->sent[0].size(), 214);
    struct Case {
        std::int32_t announced;
        bool complete;
    };
    for (const Case c : {Case{5, true}, Case{6, false}}) {
        m_wnd->DerivGenerator().SetComplete(kIntTradesDoneToday, true);
        m_link->sent.clear();
        Packet(WndTestHeader());
        for (int i = 0; i < 3; ++i)
            Packet(WndTestTrade(i));
        const QByteArray trailer = WndTestTrailer(c.announced);
        Packet(trailer);
        wintest::DeliverPosted();
        EXPECT_EQ(m_wnd->PacketsReceived(), 5);
        EXPECT_EQ(m_wnd->DerivGenerator().IsComplete(kIntTradesDoneToday), c.complete);
        ASSERT_EQ(m_link->sent.size(), 1u) << c.announced;
        EXPECT_EQ(m_link->sent[0], trailer.left(40));
    }
}

TEST_F(ReportWndTest, TheFirstPacketGivesTheIdsOnceAndAnIdTooLongIsRefused) {
    Start();
    Packet(WndTestHeader(7));
    Packet(WndTestHeader(99));
    EXPECT_EQ(m_wnd->UserIdText(), QStringLiteral("   7"));
    EXPECT_EQ(m_wnd->MemberIdText(), QStringLiteral("12345"));
    Start();
    Packet(WndTestHeader(1234567)); // seven digits do not fit five characters
    EXPECT_EQ(m_wnd->UserIdText(), QString());
    EXPECT_EQ(m_wnd->MemberIdText(), QStringLiteral("12345"));
}

TEST_F(ReportWndTest, PacketsAreSpooledInBatchesOf127AndReplayedAtTheEnd) {
    PrintOptionAnswerer no(false);
    Start();
    Packet(WndTestHeader());
    for (int i = 0; i < 126; ++i)
        Packet(WndTestTrade(i));
    // 127 packets: one whole batch written.
    EXPECT_EQ(m_wnd->SlotsWritten(), 127);
    EXPECT_EQ(Get(Spool()).size(), 127 * 512);
    Packet(WndTestTrade(126));
    Packet(WndTestTrade(127));
    Packet(WndTestTrailer(130));
    EXPECT_EQ(m_wnd->BatchIndex(), 3);
    EXPECT_EQ(m_wnd->SlotsWritten(), 127);
    // The status dialog came up with the first stored packet; OK waits for a report's end.
    CReportDownloadStatusDlg& dialog = m_wnd->StatusDialog();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.OkButton()->isEnabled());

    m_wnd->OnConnectionFinished();
    wintest::DeliverPosted();
    EXPECT_EQ(m_wnd->SlotsWritten(), 130);
    const QByteArray spool = Get(Spool());
    ASSERT_EQ(spool.size(), 130 * 512);
    EXPECT_EQ(spool.mid(129 * 512, 48), WndTestTrailer(130));
    // The replay wrote the report, and the report's end ticked its box.
    const QByteArray report = Get(QStringLiteral("D:\\ZovaCDData-PLW\\CDReports\\050300007.DTD"));
    EXPECT_EQ(report.count("USDINR"), 1);
    EXPECT_TRUE(report.contains("END OF TRADES DONE TODAY REPORT"));
    EXPECT_TRUE(dialog.ReportBox(3)->isChecked());
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    EXPECT_EQ(dialog.Progress()->value(), 400);
    // Asked once, at the report's trailer: printing the download's reports takes that answer.
    EXPECT_EQ(no.questions.size(), 1);
    EXPECT_TRUE(dialog.Armed());
    dialog.hide();
}

// The download's end shows its reports in the print view's preview, whether they are printed
// or not: here the trades done today report of a download whose print the user declined. The
// preview waits for the status dialog, which blocks every other window, to close.
TEST_F(ReportWndTest, TheDownloadsEndShowsItsReports) {
    PdfPrinting printing(workFolder() + QStringLiteral("/reports.pdf"));
    QWidget frame;
    auto* client = new QWidget(&frame);
    std::unique_ptr<CPrintView> view(CPrintView::Create(&frame, client));
    frame.resize(1200, 800);
    client->resize(frame.size());
    frame.show();
    PrintOptionAnswerer no(false);
    Start();
    Packet(WndTestHeader());
    Packet(WndTestTrade(0));
    Packet(WndTestTrailer(3));
    m_wnd->OnConnectionFinished();
    wintest::DeliverPosted();
    ASSERT_NE(view->Preview(), nullptr);
    EXPECT_FALSE(view->Preview()->isVisible());
    const QStringList lines = view->Lines();
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(lines.join('\n').contains("USDINR"));
    EXPECT_TRUE(lines.join('\n').contains("END OF TRADES DONE TODAY REPORT"));
    EXPECT_EQ(no.questions.size(), 1);
    m_wnd->StatusDialog().hide();
    ASSERT_TRUE(wintest::PumpUntil([&] { return view->Preview()->isVisible(); }, 5000));
    SaveGrab(frame.grab().toImage(), "report-download-shown.png");
    view->ClosePreview();
}

// A market statistics broadcast that began before a download ended goes on in its own files:
// the download's replay writes the trades report beside it.
TEST_F(ReportWndTest, ABroadcastUnderWayKeepsItsReportWhenADownloadEnds) {
    PrintOptionAnswerer no(false);
    Start();
    Packet(WndTestHeader());
    Packet(WndTestTrade(1));
    Packet(WndTestStatisticsHeader());
    Packet(WndTestStatistics("USDINR"));
    Packet(WndTestTrailer(3));
    m_wnd->OnConnectionFinished();
    wintest::DeliverPosted();
    Packet(WndTestStatistics("EURINR"));
    Packet(WndTestStatisticsTrailer());

    const QString folder = QStringLiteral("D:\\ZovaCDData-PLW\\CDReports\\");
    const QByteArray statistics = Get(folder + QStringLiteral("050300000.DMS"));
    for (const char* text :
         {"USDINR", "EURINR", "GRAND TOTAL QUANTITY  :", "END OF MARKET STATISTICS REPORT"})
        EXPECT_TRUE(statistics.contains(text)) << text;
    EXPECT_EQ(Get(folder + QStringLiteral("050300000.DMD")).count('\n'), 2);
    EXPECT_EQ(Get(folder + QStringLiteral("TRPT0000.A04")), statistics);
    const QByteArray trades = Get(folder + QStringLiteral("050300007.DTD"));
    EXPECT_TRUE(trades.contains("END OF TRADES DONE TODAY REPORT"));
    EXPECT_FALSE(trades.contains("MARKET STATISTICS"));
    EXPECT_EQ(Get(folder + QStringLiteral("TRPT00007.A03")), trades);
    m_wnd->StatusDialog().hide();
}

// A spool that does not take a download's packets stops the download once: one box, the
// report that lost packets incomplete, only the slots the spool holds whole replayed, and the
// dialog ends on the failure instead of a success.
TEST_F(ReportWndTest, ASpoolThatFailsStopsTheDownloadOnceAndTheDialogSaysSo) {
    PrintOptionAnswerer no(false);
    CReportDownloadStatusDlg& dialog = m_wnd->StatusDialog();
    const QString folder = QStringLiteral("D:\\ZovaCDData-PLW\\CDReports\\");
    struct Case {
        const char* name;
        bool failWhileDownloading; // else the last write, at the connection's end
        int trades;
    };
    // 127 packets fill the batch written while the download runs; the rest wait for the end.
    for (const Case c : {Case{"a full batch", true, 140}, Case{"the last packets", false, 128}}) {
        SCOPED_TRACE(c.name);
        fault::ScopedReset reset;
        win::CMessageBoxResponder boxes;
        zfs::DeleteFile(folder + QStringLiteral("050300007.DTD"));
        Start();
        if (c.failWhileDownloading) fault::FailOnCall("file.write", 1, 1000);
        Packet(WndTestHeader());
        for (int i = 0; i < c.trades; ++i)
            Packet(WndTestTrade(i));
        Packet(WndTestTrailer(c.trades + 2));
        EXPECT_EQ(boxes.Boxes().size(), c.failWhileDownloading ? 1u : 0u);
        EXPECT_EQ(m_wnd->DerivGenerator().IsComplete(kIntTradesDoneToday), !c.failWhileDownloading);
        if (!c.failWhileDownloading) fault::FailOnCall("file.write", 1);

        m_wnd->OnConnectionFinished();
        wintest::DeliverPosted();
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, QStringLiteral("Error Storing Data.Quitting.."));
        EXPECT_TRUE(dialog.Failed());
        EXPECT_TRUE(dialog.OkButton()->isEnabled());
        EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("1086"))->text(),
                  QStringLiteral("Error Storing Data.Quitting.."));
        SaveGrab(dialog.grab().toImage(), "report_download_failed.png");
        // The first batch alone was kept whole: its report has no end, and is not stored.
        const QByteArray report = Get(folder + QStringLiteral("050300007.DTD"));
        if (c.failWhileDownloading) {
            EXPECT_EQ(report, QByteArray("<missing>"));
        } else {
            EXPECT_TRUE(report.contains("USDINR"));
            EXPECT_FALSE(report.contains("END OF TRADES DONE TODAY REPORT"));
        }
        EXPECT_FALSE(Exists(folder + QStringLiteral("TRPT00007.A03")));
        EXPECT_TRUE(dialog.Armed());
        dialog.hide();
    }
}

TEST_F(ReportWndTest, OversizePacketsAndOtherRepliesAreNotSpooled) {
    Start();
    Packet(WndTestHeader());
    QByteArray oversize = WndTestTrade(1);
    oversize.resize(600);
    std::int16_t length = 600;
    std::memcpy(oversize.data() + 38, &length, 2);
    Packet(oversize);
    EXPECT_FALSE(m_wnd->DerivGenerator().IsComplete(kIntTradesDoneToday));
    EXPECT_EQ(m_wnd->BatchIndex(), 1); // the header alone
    // A connection reply is only forwarded.
    PacketBuilder reply(1901, 'R', 214);
    Packet(reply.Bytes());
    EXPECT_EQ(m_wnd->BatchIndex(), 1);
    EXPECT_EQ(m_wnd->PacketsReceived(), 2);
    m_wnd->StatusDialog().hide();
}

TEST_F(ReportWndTest, TheStatusDialogTicksOnlyTheReportsOfItsMarket) {
    CReportDownloadStatusDlg& dialog = m_wnd->StatusDialog();
    dialog.SetMarket(0);
    dialog.Prepare();
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    dialog.OnReportFinished(4, 0); // the spread order log: none on market 0
    for (int report = 1; report <= 5; ++report)
        EXPECT_FALSE(dialog.ReportBox(report)->isChecked()) << report;
    EXPECT_TRUE(dialog.Finished());
    EXPECT_TRUE(dialog.OkButton()->isEnabled());

    dialog.SetMarket(1);
    dialog.Prepare();
    dialog.OnReportFinished(2, 1); // no records: no tick
    EXPECT_FALSE(dialog.ReportBox(2)->isChecked());
    dialog.OnReportFinished(4, 0);
    dialog.OnReportFinished(4, 0);
    EXPECT_TRUE(dialog.ReportBox(4)->isChecked());
}

// The two dialogs as a dealer sees them; their images go to $ZOVA_GRAB_DIR when it is set.
TEST_F(ReportWndTest, ThePrintingOptionKeepsItsAnswerWhenClosedAndSwallowsEscape) {
    CReportPrintOptionDlg option;
    option.SetQuestion(QStringLiteral("Do you want to print Interactive Reports ?"));
    option.show();
    wintest::PressAndRelease(&option, Qt::Key_Escape);
    EXPECT_TRUE(option.isVisible());
    option.findChild<QCheckBox*>(QStringLiteral("3"))->setChecked(true);
    SaveGrab(option.grab().toImage(), "report_print_option.png");
    option.findChild<QPushButton*>(QStringLiteral("6"))->click();
    EXPECT_EQ(option.GetResult().answer, 1);
    EXPECT_EQ(option.GetResult().saveChoice, 1);
    option.show();
    option.close(); // the close box leaves the answer
    EXPECT_EQ(option.GetResult().answer, 1);
    EXPECT_TRUE(option.Closed());

    CReportDownloadStatusDlg& status = m_wnd->StatusDialog();
    status.SetMarket(1);
    status.SetIds(QStringLiteral("   7"), QStringLiteral("12345"));
    status.Prepare();
    status.show();
    wintest::PressAndRelease(&status, Qt::Key_Escape); // swallowed while downloading
    EXPECT_TRUE(status.isVisible());
    for (int i = 0; i < 12; ++i)
        status.Step();
    status.OnReportFinished(3, 0);
    status.OnReportFinished(1, 0);
    SaveGrab(status.grab().toImage(), "report_download_status.png");
    status.hide();
}

TEST_F(ReportWndTest, TheCapitalMarketsDownloadGoesToItsOwnGenerator) {
    PrintOptionAnswerer no(false);
    const win::HWND oldLink = gApp.m_hReportNetworkWnd[0].exchange(m_link->GetSafeHwnd());
    Start(0);
    Packet(WndTestCmHeader(kWndTestTrades), 0);
    Packet(WndTestCmTrade(), 0);
    Packet(WndTestTrailer(3), 0);
    m_wnd->OnConnectionFinished();
    wintest::DeliverPosted();
    EXPECT_EQ(m_wnd->UserIdText(), QStringLiteral("  23"));
    EXPECT_EQ(m_wnd->SpoolPath(0), QStringLiteral("D:\\ZovaPlusData-PLW\\CMReports\\replay.sto"));
    const QByteArray report = Get(QStringLiteral("D:\\ZovaPlusData-PLW\\CMReports\\15060023.DTD"));
    EXPECT_TRUE(report.contains("RELIANCE EQ"));
    EXPECT_TRUE(report.contains("END OF TRADES DONE TODAY REPORT"));
    EXPECT_TRUE(m_wnd->CmGenerator().IsComplete(kIntTradesDoneToday));
    EXPECT_FALSE(Exists(QStringLiteral("D:\\ZovaCDData-PLW\\CDReports\\050300023.DTD")));
    m_wnd->StatusDialog().hide();
    gApp.m_hReportNetworkWnd[0] = oldLink;
}

// The same in the capital market: its statistics broadcast under way (a section begun) and a
// download's trades report written beside it are each the report their packets give alone.
TEST_F(ReportWndTest, ACapitalMarketBroadcastUnderWayKeepsItsReportWhenADownloadEnds) {
    PrintOptionAnswerer no(false);
    const win::HWND oldLink = gApp.m_hReportNetworkWnd[0].exchange(m_link->GetSafeHwnd());
    const auto restore = qScopeGuard([&] {
        m_wnd->StatusDialog().hide();
        gApp.m_hReportNetworkWnd[0] = oldLink;
    });
    const std::vector<QByteArray> broadcast = {
        WndTestCmHeader(1833), WndTestCmStatistics("INFY"), PacketBuilder(1833, 'D', 44).Bytes(),
        WndTestCmStatistics("TCS"), PacketBuilder(1833, 'T', 72).Bytes()};
    const std::vector<QByteArray> download = {WndTestCmHeader(kWndTestTrades), WndTestCmTrade(),
                                              WndTestTrailer(3)};
    Start(0);
    for (int i = 0; i < 3; ++i)
        Packet(broadcast[size_t(i)], 0);
    for (const QByteArray& packet : download)
        Packet(packet, 0);
    m_wnd->OnConnectionFinished();
    wintest::DeliverPosted();
    for (int i = 3; i < 5; ++i)
        Packet(broadcast[size_t(i)], 0);

    const QString folder = QStringLiteral("D:\\ZovaPlusData-PLW\\CMReports\\");
    const auto file = [&folder](const char* name) { return Get(folder + QLatin1String(name)); };
    const QByteArray statistics = file("15060023.DMS");
    const QByteArray data = file("15060023.DMD");
    for (const char* text :
         {"INFY", "TCS", "GRAND TOTAL QUANTITY  :", "END OF MARKET STATISTICS REPORT"})
        EXPECT_TRUE(statistics.contains(text)) << text;
    EXPECT_EQ(file("TRPT0000.A04"), statistics);
    const QByteArray trades = file("15060023.DTD");
    EXPECT_TRUE(trades.contains("END OF TRADES DONE TODAY REPORT"));
    EXPECT_EQ(file("TRPT00023.A03"), trades);

    for (const auto& packets : {broadcast, download}) {
        CCmReportGenerator alone;
        for (const QByteArray& packet : packets)
            alone.DispatchReportPacket(packet, 0);
    }
    EXPECT_EQ(file("15060023.DMS"), statistics);
    EXPECT_EQ(file("15060023.DMD"), data);
    EXPECT_EQ(file("15060023.DTD"), trades);
}

// The market statistics' trailer asks whether to print; the index report's header that comes
// while the question is open waits for the answer, and is then handled.
TEST_F(ReportWndTest, APacketThatComesWhileAReportAsksWaitsForTheAnswer) {
    const auto post = [this](const QByteArray& packet) {
        ASSERT_TRUE(gHandler.PostDataMessage(m_wnd->GetSafeHwnd(), Msg::HostMessage, 0,
                                             packet.constData(), int(packet.size())));
    };
    const auto header = [](std::int16_t code) {
        PacketBuilder p(code, 'H', 108);
        p.I32(42, std::int32_t(ReportHostTime(2026, 6, 15, 18, 0, 0)))
            .Text(48, "12345")
            .Text(53, "ZOVA SECURITIES PVT LTD")
            .I16(78, 23);
        return p.Bytes();
    };
    PacketBuilder statistics(1833, 'R', 44 + 58);
    statistics.I16(42, 1).Text(44, "INFY").Text(54, "EQ").I16(56, 1).I32(74, 100);
    const QString index = QStringLiteral("D:\\ZovaPlusData-PLW\\CMReports\\15060023.DIN");
    bool indexWhileAsked = true;
    int questions = 0;
    QTimer answerer;
    answerer.setInterval(0);
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<CReportPrintOptionDlg*>(w);
            if (!dialog || !dialog->isVisible()) continue;
            if (++questions == 1) {
                post(header(1836));
                wintest::DeliverPosted();
                indexWhileAsked = Exists(index);
            }
            dialog->findChild<QPushButton*>(QStringLiteral("7"))->click();
        }
    });
    answerer.start();
    for (const QByteArray& packet :
         {header(1833), statistics.Bytes(), PacketBuilder(1833, 'T', 72).Bytes()})
        post(packet);
    wintest::DeliverPosted();
    EXPECT_EQ(questions, 1);
    EXPECT_FALSE(indexWhileAsked);
    EXPECT_TRUE(Exists(index));
    EXPECT_TRUE(
        Get(QStringLiteral("D:\\ZovaPlusData-PLW\\CMReports\\TRPT0000.A04")).contains("INFY"));
}

// The capital market's download as it runs: the report link calls the simulator's XOT peer
// (tools/hostsim/scenarios/cm-reports.txt), which sends the day's three interactive reports and
// the market statistics and indices, then clears the call. The report files are the goldens;
// the statistics and index reports are drawn by a printer whose port is their print-copy file,
// which goes to the printer raw; the interactive reports follow raw at the download's end.
TEST_F(ReportWndTest, TheSimulatorsCapitalMarketDownloadOverTheReportLinkGivesTheGoldenFiles) {
    CHostSimulator sim;
    sim.Load(LoadScenario("cm-reports.txt"));
    ASSERT_TRUE(sim.ListenXot());
    // The market's profile and the report link's, as the logon window derives them.
    const NetworkProfile oldProfile = gApp.m_ConfigStores[0].m_Profile;
    const NetworkProfile oldReportProfile = gApp.m_ConfigStores[0].m_ReportProfile;
    NetworkProfile& profile = gApp.m_ConfigStores[0].m_Profile;
    SetFieldString(profile.InteractiveProtocol, QStringLiteral("X25"));
    SetFieldString(profile.InteractiveAddress, QStringLiteral("40020001"));
    SetFieldString(profile.LocalAddress, QStringLiteral("40010001"));
    SetFieldString(profile.InteractiveCallData, QStringLiteral("ZOVA_CM"));
    SetFieldString(profile.EiconServerName, QStringLiteral("127.0.0.1:%1").arg(sim.XotPort()));
    gApp.m_ConfigStores[0].DeriveReportProfile();
    gApp.InstallNetworkSite();
    const int slot = gApp.m_WindowKinds.Register(kWndReport, m_wnd.get());
    std::unique_ptr<CInteractiveNetworkWnd> link;
    const win::HWND oldLink = gApp.m_hReportNetworkWnd[0].load();
    const auto restore = qScopeGuard([&] {
        m_wnd->StatusDialog().hide();
        gApp.m_hReportNetworkWnd[0] = oldLink;
        link.reset();
        CPrinterDC::SetDeviceMaker({});
        CPrinterDC::SetSpoolerMaker({});
        gApp.m_WindowKinds.Unregister(kWndReport, slot);
        SetNetworkSite(nullptr);
        gApp.m_ConfigStores[0].m_Profile = oldProfile;
        gApp.m_ConfigStores[0].m_ReportProfile = oldReportProfile;
    });
    // The user prints both kinds of reports.
    PrintOptionAnswerer yes(true);
    SpooledJobs jobs;
    CPrinterDC::SetSpoolerMaker([&jobs] { return std::make_unique<ReportListSpooler>(&jobs); });
    // The printer whose port is a file.
    CPrinterDC::SetDeviceMaker([] { return MakePrinterDevice(QPrinterInfo()); });
    link = CreateReportNetworkWnd(0, gApp.m_TxRouting.Tables(),
                                  InteractiveLinkProfileOf(gApp.m_ConfigStores[0].m_Profile));
    gApp.m_hReportNetworkWnd[0] = link->GetSafeHwnd();

    Start(0);
    CReportDownloadStatusDlg& dialog = m_wnd->StatusDialog();
    ASSERT_TRUE(wintest::PumpUntil(
        [&] { return dialog.isVisible() && dialog.OkButton()->isEnabled(); }, 30000));
    for (int report : {kIntOpenOrders, kIntOrderLog, kIntTradesDoneToday})
        EXPECT_TRUE(m_wnd->CmGenerator().IsComplete(report)) << report;
    const QString folder = QStringLiteral("D:\\ZovaPlusData-PLW\\CMReports\\");
    const std::pair<const char*, const char*> files[] = {
        {"15060023.COO", "15060023.COO"},     {"15060023.COD", "15060023.COD"},
        {"15060023.NOD", "15060023.COD.NOD"}, {"15060023.COL", "15060023.COL"},
        {"15060023.CLD", "15060023.DLD"},     {"15060023.NLD", "15060023.DLD.NLD"},
        {"15060023.CTD", "15060023.CTD"},     {"15060023.CTT", "15060023.CTT"},
        {"15060023.NTT", "15060023.CTT.NTT"}, {"15060023.DMS", "15060023.DMS"},
        {"15060023.DMD", "15060023.DMD"},     {"15060023.DIN", "15060023.DIN.nolisting"},
        {"15060023.DID", "15060023.DID"}};
    for (const auto& [written, golden] : files)
        ExpectGolden(folder + QLatin1String(written), QLatin1String(golden));
    EXPECT_EQ(Get(folder + QStringLiteral("TRPT0000.A04")),
              Get(folder + QStringLiteral("15060023.DMS")));
    EXPECT_EQ(Get(folder + QStringLiteral("TRPT00023.A05")),
              Get(folder + QStringLiteral("15060023.DIN")));

    // Printed: the two drawn reports from their print-copy files (gone now), then the
    // interactive reports as their files stand.
    std::vector<QByteArray> names;
    for (const auto& job : jobs)
        names.push_back(job.first);
    EXPECT_EQ(names, (std::vector<QByteArray>{"MARK", "MARK", "TRAD", "ORDE", "OPEN"}));
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
    const auto pages = [](const QByteArray& pdf) {
        return pdf.startsWith("%PDF") ? int(QString::fromLatin1(pdf).count(page)) : 0;
    };
    if (jobs.size() == 5) {
        EXPECT_EQ(pages(jobs[0].second), 2); // the odd-lot section on a page of its own
        EXPECT_EQ(pages(jobs[1].second), 1);
        EXPECT_TRUE(jobs[2].second.contains("END OF TRADES DONE TODAY REPORT"));
    }
    for (const char* copy : {"15060023.DPR", "15060023.DPT"})
        EXPECT_FALSE(Exists(folder + QLatin1String(copy))) << copy;

    // One call, to the market's interactive address with the report link's call data: the
    // sign-on and each interactive report's trailer acknowledged.
    ASSERT_EQ(sim.X25Calls().size(), 1);
    EXPECT_EQ(sim.X25Calls()[0].called, "40020001");
    EXPECT_EQ(sim.X25Calls()[0].calling, "40010001");
    EXPECT_EQ(sim.X25Calls()[0].userData, "ZOVA_rpt");
    std::vector<int> codes;
    for (const SimRequest& r : sim.Requests())
        codes.push_back(r.code);
    EXPECT_EQ(codes, (std::vector<int>{1900, 1821, 1824, 1827}))
        << sim.Log().join(QLatin1Char(' ')).toStdString();
}
