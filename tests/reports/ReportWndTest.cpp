#include "platform/win/MsgTarget.h"
#include "printing/PrinterDC.h"
#include "protocol/Wire.h"
#include "reports/ReportWnd.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/hostsim/ScenarioFiles.h"
#include "tests/reports/ReportTestSupport.h"

#include <QCheckBox>
#include <QProgressBar>
#include <QPushButton>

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
    // Asked at the report's trailer and again before printing the download's reports.
    EXPECT_EQ(no.questions.size(), 2);
    EXPECT_TRUE(dialog.Armed());
    dialog.hide();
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
    const QString dir = qEnvironmentVariable("ZOVA_GRAB_DIR");
    if (!dir.isEmpty()) option.grab().save(dir + QStringLiteral("/report_print_option.png"));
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
    if (!dir.isEmpty()) status.grab().save(dir + QStringLiteral("/report_download_status.png"));
    status.hide();
}

TEST_F(ReportWndTest, TheCapitalMarketsDownloadGoesToItsOwnGenerator) {
    PrintOptionAnswerer no(false);
    const win::HWND oldLink = gApp.m_hReportNetworkWnd[0].exchange(m_link->GetSafeHwnd());
    Start(0);
    // The capital market's header: the user id in 16 bits at 78.
    PacketBuilder header(kWndTestTrades, 'H', 108);
    header.I32(42, std::int32_t(ReportHostTime(2026, 6, 15, 18, 0, 0)))
        .Text(48, "12345")
        .Text(53, "ZOVA SECURITIES PVT LTD")
        .I16(78, 23);
    PacketBuilder trade(kWndTestTrades, 'R', 72 + 76);
    trade.I16(42, 3).I16(70, 1);
    trade.Text(72, "RELIANCE")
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
    Packet(header.Bytes(), 0);
    Packet(trade.Bytes(), 0);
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

TEST_F(ReportWndTest, TheSimulatorsCapitalMarketDownloadGivesTheGoldenReportFiles) {
    PrintOptionAnswerer no(false);
    CPrinterDC::SetDeviceMaker([] { return std::unique_ptr<CPrinterDevice>(); });
    const win::HWND oldLink = gApp.m_hReportNetworkWnd[0].exchange(m_link->GetSafeHwnd());
    const Scenario scenario = LoadScenario("cm-reports.txt");
    Start(0);
    for (const SimMessage& reply : scenario.answers.value(1900).replies) {
        // The connection hands a packet on with its header in local order.
        QByteArray packet = reply.bytes;
        MessageHeader header;
        std::memcpy(&header, packet.constData(), sizeof header);
        header.transCode = FromWire(header.transCode);
        header.length = FromWire(header.length);
        std::memcpy(packet.data(), &header, sizeof header);
        if (header.transCode != 1901) Packet(packet, 0);
    }
    // Every trailer counted its report's packets right.
    for (int report : {kIntOpenOrders, kIntOrderLog, kIntTradesDoneToday})
        EXPECT_TRUE(m_wnd->CmGenerator().IsComplete(report)) << report;
    m_wnd->OnConnectionFinished();
    wintest::DeliverPosted();
    const std::pair<const char*, const char*> files[] = {
        {"15060023.COO", "15060023.COO"}, {"15060023.COD", "15060023.COD"},
        {"15060023.NOD", "15060023.COD.NOD"}, {"15060023.COL", "15060023.COL"},
        {"15060023.CLD", "15060023.DLD"}, {"15060023.NLD", "15060023.DLD.NLD"},
        {"15060023.CTD", "15060023.CTD"}, {"15060023.CTT", "15060023.CTT"},
        {"15060023.NTT", "15060023.CTT.NTT"}};
    for (const auto& [written, golden] : files)
        ExpectGolden(QStringLiteral("D:\\ZovaPlusData-PLW\\CMReports\\") + QLatin1String(written),
                     QLatin1String(golden));
    EXPECT_TRUE(m_wnd->StatusDialog().OkButton()->isEnabled());
    m_wnd->StatusDialog().hide();
    gApp.m_hReportNetworkWnd[0] = oldLink;
    CPrinterDC::SetDeviceMaker({});
}
