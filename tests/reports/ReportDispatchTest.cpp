#include "platform/fault/FaultInjection.h"
#include "platform/win/MessageBox.h"
#include "platform/win/MsgTarget.h"
#include "printing/PrinterDC.h"
#include "reports/DerivReportGenerator.h"
#include "services/Messages.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/reports/ReportTestSupport.h"

#include <QRegularExpression>
#include <QtEndian>

#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr std::int16_t kSpreadStatisticsCode = 1862;
constexpr std::int16_t kSpreadOrderLogCode = 1992;
constexpr std::int16_t kDispatchStatisticsCode = 1833;

QByteArray DispatchHeader(std::int16_t code, std::int16_t userType = 0, std::int32_t user = 7) {
    PacketBuilder p(code, 'H', 108);
    p.I32(42, std::int32_t(ReportHostTime(2026, 3, 5, 18, 0, 0)))
        .I16(46, userType)
        .Text(48, "12345")
        .Text(53, "ZOVA SECURITIES PVT LTD")
        .I32(78, user)
        .Text(82, "RAVI KUMAR");
    return p.Bytes();
}

QByteArray DispatchTrailer(std::int16_t code, char last = ' ') {
    PacketBuilder p(code, 'T', 48);
    p.I32(42, 3).U8(46, std::uint8_t(last));
    return p.Bytes();
}

struct SpreadPair {
    std::int16_t marketType;
    const char* symbol;
    std::int32_t strike1;
    const char* option1;
    std::int32_t open, high, low, last;
    std::int32_t contracts;
};

QByteArray SpreadStatistics(const std::vector<SpreadPair>& pairs, int announced = -1) {
    PacketBuilder p(kSpreadStatisticsCode, 'R', 44 + 78 * int(pairs.size()));
    p.I16(42, std::int16_t(announced < 0 ? int(pairs.size()) : announced));
    int at = 44;
    for (const SpreadPair& s : pairs) {
        p.I16(at, s.marketType)
            .Text(at + 2, s.strike1 == -1 ? "FUTCUR" : "OPTCUR")
            .Text(at + 8, s.symbol)
            .I32(at + 18, std::int32_t(ReportHostTime(2026, 3, 27, 12)))
            .I32(at + 22, s.strike1)
            .Text(at + 26, s.option1)
            .I16(at + 28, 1)
            .Text(at + 30, "FUTCUR")
            .Text(at + 36, s.symbol)
            .I32(at + 46, std::int32_t(ReportHostTime(2026, 4, 28, 12)))
            .I32(at + 50, -1)
            .Text(at + 54, "XX")
            .I16(at + 56, 2)
            .I32(at + 58, s.open)
            .I32(at + 62, s.high)
            .I32(at + 66, s.low)
            .I32(at + 70, s.last)
            .I32(at + 74, s.contracts);
        at += 78;
    }
    return p.Bytes();
}

struct SpreadOrder {
    std::int32_t user;
    const char* symbol;
    std::int16_t marketType;
    double number;
    std::int16_t side;
    char openClose;
    std::int32_t quantity, balance, price;
};

QByteArray SpreadOrderLog(const std::vector<SpreadOrder>& orders) {
    PacketBuilder p(kSpreadOrderLogCode, 'R', 72 + 200 * int(orders.size()));
    p.I16(42, 3).Text(44, "MUMBAI MAIN").I16(70, std::int16_t(orders.size()));
    int at = 72;
    for (const SpreadOrder& o : orders) {
        p.Text(at, "FUTCUR")
            .Text(at + 6, o.symbol)
            .I32(at + 16, std::int32_t(ReportHostTime(2026, 3, 27, 12)))
            .I32(at + 20, -1)
            .Text(at + 24, "XX")
            .I16(at + 28, o.marketType)
            .F64(at + 30, o.number)
            .I32(at + 38, o.quantity)
            .I32(at + 42, o.balance)
            .I32(at + 54, o.price)
            .U8(at + 104, std::uint8_t(o.openClose))
            .I32(at + 148, o.user)
            .I16(at + 152, o.side)
            .Text(at + 166, "FUTCUR")
            .Text(at + 172, o.symbol)
            .I32(at + 182, std::int32_t(ReportHostTime(2026, 4, 28, 12)))
            .I32(at + 186, -1)
            .Text(at + 190, "XX");
        at += 200;
    }
    return p.Bytes();
}

// The statistics contracts of the printed report: one traded, one not.
QByteArray DispatchStatisticsRecords() {
    PacketBuilder p(kDispatchStatisticsCode, 'R', 44 + 74 * 2);
    p.I16(42, 2);
    const char* symbols[] = {"USDINR", "EURINR"};
    for (int i = 0; i < 2; ++i) {
        const int at = 44 + 74 * i;
        p.Text(at, "FUTCUR")
            .Text(at + 6, symbols[i])
            .I32(at + 16, std::int32_t(ReportHostTime(2026, 3, 27, 12)))
            .I32(at + 20, -1)
            .Text(at + 24, "XX")
            .I16(at + 28, 1)
            .I32(at + 34, i == 0 ? 833000000 : 0)
            .I32(at + 38, i == 0 ? 831000000 : 0)
            .I32(at + 46, i == 0 ? 1000 : 0)
            .F64(at + 50, i == 0 ? 1.23456789e14 : 0);
    }
    return p.Bytes();
}

// The status dialog's stand-in: keeps every 1275 it is posted.
class FinishedReports : public win::CMsgTarget {
public:
    FinishedReports() {
        OnMessage(Msg::ReportFinished, [this](win::WPARAM w, win::LPARAM l) {
            seen.emplace_back(int(w), int(l));
            return 0;
        });
    }
    std::vector<std::pair<int, int>> seen;
};

// A printer that keeps what it was asked: "StartDoc", "StartPage", "<row> <text>", "EndPage",
// "EndDoc"; rows are the y position over the line height. It refuses the call named `refused`.
class StatisticsDevice final : public CPrinterDevice {
public:
    explicit StatisticsDevice(QStringList& calls, QString refused = QString())
        : m_calls(calls), m_refused(std::move(refused)) {}
    QSize PhysicalPageSize() const override { return {5400, 7200}; }
    QPoint PrintingOffset() const override { return {0, 0}; }
    bool DefaultTextMetrics(PrinterTextMetrics& metrics) const override {
        metrics = {50, 10, 36}; // char width 36, line height 53
        return true;
    }
    bool StartDoc(const QString&) override { return Log(QStringLiteral("StartDoc")); }
    bool StartPage() override { return Log(QStringLiteral("StartPage")); }
    bool EndPage() override { return Log(QStringLiteral("EndPage")); }
    bool EndDoc() override { return Log(QStringLiteral("EndDoc")); }
    void TextOut(int, int y, const QString& text, const QFont& font) override {
        if (font.family() != QStringLiteral("Courier New")) Log(QStringLiteral("wrong font"));
        if (!text.trimmed().isEmpty()) Log(QStringLiteral("%1 %2").arg(y / 53).arg(text.trimmed()));
    }

private:
    bool Log(const QString& call) {
        m_calls << call;
        return call != m_refused;
    }
    QStringList& m_calls;
    QString m_refused;
};

} // namespace

class ReportDispatchTest : public ReportSandbox {
protected:
    static QString Path(const QString& name) {
        return QStringLiteral("D:\\ZovaCDData-PLW\\CDReports\\") + name;
    }
    static void Feed(CDerivReportGenerator& g, const std::vector<QByteArray>& packets) {
        for (const QByteArray& p : packets)
            ASSERT_EQ(g.DispatchReportPacket(p, 1), 1) << p[40];
    }
};

TEST_F(ReportDispatchTest, SpreadStatisticsMovingFromNormalToAuctionGiveTheGoldenFiles) {
    PrintOptionAnswerer no(false);
    CDerivReportGenerator g;
    Feed(g, {DispatchHeader(kSpreadStatisticsCode),
             SpreadStatistics({{1, "USDINR", -1, "XX", 2500, 3000, -1000, 1250, 40},
                               {1, "EURINR", 905000000, "CE", 0, 0, 0, 0, 0}}),
             SpreadStatistics({{4, "USDINR", -1, "XX", 100, 100, 100, 100, 7}}),
             DispatchTrailer(kSpreadStatisticsCode)});
    ExpectGolden(Path(QStringLiteral("050300007.DSMS")), QStringLiteral("050300007.DSMS"));
    ExpectGolden(Path(QStringLiteral("050300007.DSMD")), QStringLiteral("050300007.DSMD"));
    // The type-1 total closes its page before the form feed of the type-4 page.
    const QByteArray report = Get(Path(QStringLiteral("050300007.DSMS")));
    const qsizetype total = report.indexOf("TOTAL TRADED QTY  (NORMAL MARKET) :");
    const qsizetype feed = report.indexOf('\f', total);
    ASSERT_GE(total, 0);
    ASSERT_GT(feed, total);
    EXPECT_GT(report.indexOf("TOTAL TRADED QTY  (AUCTION MARKET)   :"), feed);
    EXPECT_TRUE(report.contains("GRAND TOTAL QUANTITY  :"));
    EXPECT_TRUE(report.contains("* Indicates that the specified contract has not traded today."));
}

TEST_F(ReportDispatchTest, SpreadOrderLogOfTwoDealersGivesTheGoldenFiles) {
    PrintOptionAnswerer no(false);
    CDerivReportGenerator g;
    Feed(g, {DispatchHeader(kSpreadOrderLogCode, 5),
             SpreadOrderLog({{11, "USDINR", 1, 1001, 1, 'O', 2000, 1000, 2500000},
                             {11, "USDINR", 1, 1002, 2, 'C', 500, 0, -1250000},
                             {12, "EURINR", 4, 1003, 1, ' ', 100, 100, 0}}),
             DispatchTrailer(kSpreadOrderLogCode)});
    ExpectGolden(Path(QStringLiteral("050300007.BSPL")), QStringLiteral("050300007.BSPL"));
    ExpectGolden(Path(QStringLiteral("050300007.BSLD")), QStringLiteral("050300007.BSLD"));
    // The second dealer starts a page of its own.
    EXPECT_EQ(Get(Path(QStringLiteral("050300007.BSPL"))).count('\f'), 2);
}

TEST_F(ReportDispatchTest, TrailersTellTheStatusDialogWhichReportsBroughtRecords) {
    PrintOptionAnswerer no(false);
    win::Final<FinishedReports> status;
    status.CreateHandle();
    CDerivReportGenerator g;
    g.SetStatusWindow(status.GetSafeHwnd());
    Feed(g, {DispatchHeader(kSpreadOrderLogCode),
             SpreadOrderLog({{7, "USDINR", 1, 1001, 1, 'O', 2000, 1000, 2500000}}),
             DispatchTrailer(kSpreadOrderLogCode)});
    Feed(g, {DispatchHeader(1824), DispatchTrailer(1824)}); // an empty order log
    // A broadcast report finishes nothing in the dialog.
    Feed(g, {DispatchHeader(kSpreadStatisticsCode), DispatchTrailer(kSpreadStatisticsCode)});
    wintest::DeliverPosted();
    EXPECT_EQ(status.seen, (std::vector<std::pair<int, int>>{{4, 0}, {2, 1}}));
    // Each report was stored under its stored name and noted in the request file.
    EXPECT_TRUE(Exists(Path(QStringLiteral("TRPT00007.A06"))));
    EXPECT_TRUE(Exists(Path(QStringLiteral("TRPT00007.A02"))));
    EXPECT_EQ(Get(Path(QStringLiteral("TRPT00007.A02"))),
              Get(Path(QStringLiteral("050300007.DOL"))));
    // One question for the interactive reports of the download, one for the broadcast one.
    EXPECT_EQ(no.questions,
              QStringList({QStringLiteral("Do you want to print Interactive Reports ?"),
                           QStringLiteral("Do you want to print Broadcast Reports ?")}));
}

TEST_F(ReportDispatchTest, TheRequestFileIsCreatedThenReplacedThroughATemporaryFile) {
    PrintOptionAnswerer no(false);
    CDerivReportGenerator g;
    const QString request = Path(QStringLiteral("TRPT00007.RRQ"));
    auto generatedAt = [&](int position) {
        return qFromLittleEndian<std::int32_t>(Get(request).constData() + 4 + 72 * position + 64);
    };
    const std::int32_t fifth = std::int32_t(ReportHostTime(2026, 3, 5, 18, 0, 0));
    Feed(g, {DispatchHeader(1824), DispatchTrailer(1824)});
    ASSERT_EQ(Get(request).size(), CDerivReportRequest::kFileSize);
    EXPECT_EQ(generatedAt(1), fifth); // the order log's entry
    EXPECT_EQ(generatedAt(0), 0);
    EXPECT_EQ(Get(request)[4 + 5], '1'); // default copies

    Feed(g, {DispatchHeader(kSpreadOrderLogCode), DispatchTrailer(kSpreadOrderLogCode)});
    EXPECT_EQ(generatedAt(1), fifth);
    EXPECT_EQ(generatedAt(4), fifth); // the spread order log is number 5, in position 4
    EXPECT_FALSE(Exists(Path(QStringLiteral("temp.rrq"))));

    // A replacement that fails at its last step leaves the file whole as it was: the report's
    // renames counted once, then the last of them (the request file's) failing.
    int renames = 0;
    {
        fault::ScopedReset reset;
        fault::FailOnCall("file.rename", 1000000);
        Feed(g, {DispatchHeader(1824), DispatchTrailer(1824)});
        renames = fault::CallCount("file.rename");
    }
    ASSERT_GT(renames, 0);
    const QByteArray kept = Get(request);
    QByteArray later = DispatchHeader(1824);
    qToBigEndian<std::int32_t>(fifth + 86400, later.data() + 42);
    {
        fault::ScopedReset reset;
        fault::FailOnCall("file.rename", renames);
        Feed(g, {later, DispatchTrailer(1824)});
    }
    EXPECT_EQ(Get(request), kept);

    // A damaged request file is left as it is.
    Put(request, "short");
    Feed(g, {DispatchHeader(1824), DispatchTrailer(1824)});
    EXPECT_EQ(Get(request), QByteArray("short"));
}

// A report whose files do not take its lines stops there: told once, incomplete, its later
// packets and trailer not taken, so nothing cut is stored, noted in the request file or printed.
TEST_F(ReportDispatchTest, AReportWhoseLinesCannotBeWrittenStopsOnceAndIsNotStored) {
    fault::ScopedReset reset;
    win::CMessageBoxResponder boxes;
    PrintOptionAnswerer no(false);
    win::Final<FinishedReports> status;
    status.CreateHandle();
    CDerivReportGenerator g;
    g.SetStatusWindow(status.GetSafeHwnd());
    const QByteArray orders = SpreadOrderLog({{7, "USDINR", 1, 1001, 1, 'O', 2000, 1000, 2500000}});
    Feed(g, {DispatchHeader(kSpreadOrderLogCode)});
    fault::FailOnCall("file.write", 1); // the first line of the first record packet
    Feed(g, {orders, orders, DispatchTrailer(kSpreadOrderLogCode)});
    // A broadcast report whose closing lines fail, at its trailer.
    Feed(g, {DispatchHeader(kSpreadStatisticsCode),
             SpreadStatistics({{1, "USDINR", -1, "XX", 2500, 3000, -1000, 1250, 40}})});
    fault::FailOnCall("file.write", 1);
    Feed(g, {DispatchTrailer(kSpreadStatisticsCode, 'F')});
    wintest::DeliverPosted();

    ASSERT_EQ(boxes.Boxes().size(), 2u);
    for (const auto& box : boxes.Boxes())
        EXPECT_EQ(box.text, QStringLiteral("Error Storing Data.Quitting.."));
    EXPECT_FALSE(g.IsComplete(kIntSpreadOrderLog));
    EXPECT_TRUE(g.InteractiveReportStopped());
    EXPECT_TRUE(status.seen.empty());
    EXPECT_TRUE(no.questions.isEmpty());
    for (const char* name : {"TRPT00007.A06", "TRPT00007.RRQ", "TRPT0000.A08"})
        EXPECT_FALSE(Exists(Path(QLatin1String(name)))) << name;

    // A statistics broadcast whose files take nothing stops; the index report after it opens no
    // data file, and the failure of the report before is not its own: it is written and stored.
    Feed(g, {DispatchHeader(kDispatchStatisticsCode)});
    fault::FailOnCall("file.write", 1, 1000);
    Feed(g, {DispatchStatisticsRecords()});
    fault::Reset();
    Feed(g, {DispatchHeader(1836), DispatchTrailer(1836)});
    EXPECT_EQ(boxes.Boxes().size(), 3u);
    EXPECT_TRUE(Exists(Path(QStringLiteral("TRPT00007.A05"))));
}

TEST_F(ReportDispatchTest, PacketsClaimingMoreThanTheyHoldAreRefusedWhole) {
    PrintOptionAnswerer no(false);
    CDerivReportGenerator g;
    Feed(g, {DispatchHeader(kSpreadStatisticsCode),
             SpreadStatistics({{1, "USDINR", -1, "XX", 1, 1, 1, 1, 1}}, 2)});
    EXPECT_TRUE(g.StatisticsIncomplete());
    g.ReportFile().close();
    EXPECT_FALSE(Get(Path(QStringLiteral("050300007.DSMS"))).contains("USDINR"));

    Feed(g, {DispatchHeader(kSpreadOrderLogCode)});
    QByteArray orders = SpreadOrderLog({{7, "USDINR", 1, 1, 1, 'O', 1, 1, 1}});
    orders[70] = 0;
    orders[71] = 9; // nine announced, one held
    Feed(g, {orders, DispatchTrailer(kSpreadOrderLogCode)});
    EXPECT_FALSE(g.IsComplete(kIntSpreadOrderLog));
    EXPECT_FALSE(Get(Path(QStringLiteral("050300007.DSPL"))).contains("USDINR"));
    // Packets cut below a record type, or a market other than this one, are not handled.
    EXPECT_EQ(g.DispatchReportPacket(QByteArray(40, '\0'), 1), 0);
    EXPECT_EQ(g.DispatchReportPacket(DispatchHeader(kDispatchStatisticsCode), 0), -1);
}

TEST_F(ReportDispatchTest, TheFinalStatisticsTrailerPrintsTheReportInCourierNew) {
    QStringList calls;
    CPrinterDC::SetDeviceMaker([&calls] { return std::make_unique<StatisticsDevice>(calls); });
    PrintOptionAnswerer yes(true);
    CDerivReportGenerator g;
    Feed(g, {DispatchHeader(kDispatchStatisticsCode), DispatchStatisticsRecords(),
             DispatchTrailer(kDispatchStatisticsCode, 'F')});
    CPrinterDC::SetDeviceMaker({});
    EXPECT_TRUE(g.PrintReports());
    EXPECT_EQ(yes.questions.size(), 1);
    EXPECT_FALSE(calls.contains(QStringLiteral("wrong font")));
    ASSERT_GE(calls.size(), 4);
    EXPECT_EQ(calls.first(), QStringLiteral("StartDoc"));
    EXPECT_EQ(calls.last(), QStringLiteral("EndDoc"));
    const QString text = calls.join(QLatin1Char('\n'));
    if (qEnvironmentVariableIsSet("ZOVA_SHOW_PRINT")) qInfo("%s", qPrintable(text));
    EXPECT_TRUE(text.contains(QStringLiteral("MARKET :NORMAL")));
    // The untraded contract carries the mark, and the report ends with the footnote.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\\d+ \\*FUTCUR EURINR"))));
    EXPECT_TRUE(text.contains(QStringLiteral("123.46")));
    EXPECT_TRUE(calls[calls.size() - 3].endsWith(
        QStringLiteral("* Indicates that the specified contract has not traded today.")));
    // The report is kept as the broadcast statistics file.
    EXPECT_TRUE(Exists(Path(QStringLiteral("TRPT0000.A04"))));
}

// A printout whose page or document end the printer refuses is not printed: the user is told.
TEST_F(ReportDispatchTest, AStatisticsPrintoutWhoseEndIsRefusedSaysSo) {
    PrintOptionAnswerer yes(true);
    for (const char* refused : {"EndPage", "EndDoc"}) {
        SCOPED_TRACE(refused);
        win::CMessageBoxResponder boxes;
        QStringList calls;
        CPrinterDC::SetDeviceMaker([&calls, refused] {
            return std::make_unique<StatisticsDevice>(calls, QLatin1String(refused));
        });
        CDerivReportGenerator g;
        Feed(g, {DispatchHeader(kDispatchStatisticsCode), DispatchStatisticsRecords(),
                 DispatchTrailer(kDispatchStatisticsCode, 'F')});
        CPrinterDC::SetDeviceMaker({});
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, QStringLiteral("MS Report cant be printed"));
        EXPECT_EQ(calls.last(), QStringLiteral("EndDoc"));
    }
}
