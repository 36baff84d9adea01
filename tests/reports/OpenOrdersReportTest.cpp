/*
 * Builds report packets byte by byte, feeds them to CDerivReportGenerator and checks the report
 * and data files it writes. A stream is a header, then record packets if there are any, then a
 * trailer; the header opens the files and the trailer closes them, so a test that sends no trailer
 * closes them itself before reading. The packet helpers take a report code, which lets the order
 * log share the open orders' layout. The tests of file names and total lines skip the stream and
 * call the generator's methods directly, reading paths and counters from its State.
 */
#include "reports/DerivReportGenerator.h"
#include "services/ExchangeTime.h"
#include "tests/reports/ReportTestSupport.h"
#include "tests/support/SourceTree.h"

#include "platform/win/MessageBox.h"

#include <algorithm>
#include <vector>

namespace {

constexpr std::int16_t kOpenOrdersCode = 1821;

// The builder is always sized at 108 bytes; length goes only to Length(), so a test can announce
// 448 without supplying that many bytes.
QByteArray OpenOrdersHeader(std::int16_t code, std::int16_t userType, std::int32_t user = 7,
                            std::int16_t length = 108) {
    PacketBuilder p(code, 'H', 108);
    // The numbers at 42, 46 and 78 are the host time, user type and user id. The file names are
    // made from them, and the local-order case further down reverses exactly these three.
    p.I32(42, std::int32_t(ReportHostTime(2026, 3, 5, 18, 0, 0)))
        .I16(46, userType)
        .Text(48, "12345")
        .Text(53, "ZOVA SECURITIES PVT LTD")
        .I32(78, user)
        .Text(82, "RAVI KUMAR")
        .Length(length);
    return p.Bytes();
}

// Filled by position, so the order of the members matters. Those with defaults come last, which
// lets most orders stop at the user.
struct OpenOrder {
    const char* instrument;
    const char* symbol;
    std::int32_t strike; // -1: a future
    const char* optionType;
    std::int16_t marketType;
    double number;
    std::int32_t quantity;
    std::int32_t balance;
    // In units of 1e-7: 451234567 stands for 45.1234567. The strike is scaled the same way,
    // 835000000 being 83.50.
    std::int32_t price;
    std::int16_t buySell;
    std::int16_t proClient;
    const char* account;
    const char* participant;
    // Unsigned so that a value with the top bit set, such as 0x8001, can be given in braces
    // without narrowing; the packet writer casts it to 16 signed bits, which keeps the pattern.
    std::uint16_t flags;
    std::int32_t user;
    std::int32_t disclosed = 0;
    std::int32_t trigger = 0;
    const char* remarks = "";
    std::int32_t goodTill = 0;
    std::int32_t mf = 0;
    std::int32_t entry = std::int32_t(ReportHostTime(2026, 3, 5, 10, 15, 30));
};

// Packs a 72-byte branch part and 166 bytes for each order, so three orders make 570 bytes. A
// negative announced writes the true count; any other value is written as given, which is how a
// packet comes to claim more than it holds.
QByteArray OpenOrdersRecords(std::int16_t branch, const char* branchName,
                             const std::vector<OpenOrder>& orders, int announced = -1,
                             std::int16_t code = kOpenOrdersCode) {
    PacketBuilder p(code, 'R', 72 + 166 * int(orders.size()));
    p.I16(42, branch)
        .Text(44, branchName)
        .I16(70, std::int16_t(announced < 0 ? orders.size() : announced));
    int at = 72;
    for (const OpenOrder& o : orders) {
        // Offsets are relative to the start of the record. A field added here must stay below 166,
        // or it would run into the next order.
        p.Text(at, o.instrument)
            .Text(at + 6, o.symbol)
            .I32(at + 16, std::int32_t(ReportHostTime(2026, 3, 27, 12)))
            .I32(at + 20, o.strike)
            .Text(at + 24, o.optionType)
            .I16(at + 28, o.marketType)
            .F64(at + 30, o.number)
            .I32(at + 38, o.quantity)
            .I32(at + 42, o.balance)
            .I32(at + 46, o.disclosed)
            .I32(at + 54, o.price)
            .I32(at + 58, o.trigger)
            .I32(at + 62, o.mf)
            .I32(at + 66, o.goodTill)
            .Text(at + 70, o.account)
            .Text(at + 80, o.remarks)
            .Text(at + 104, "O")
            .Text(at + 105, "V")
            .Text(at + 106, o.participant)
            .I32(at + 118, o.entry)
            .Text(at + 122, "RAVI KUMAR")
            .I32(at + 148, o.user)
            .I16(at + 152, o.buySell)
            .I16(at + 156, o.proClient)
            .I16(at + 164, std::int16_t(o.flags));
        at += 166;
    }
    return p.Bytes();
}

QByteArray OpenOrdersTrailer(std::int16_t code = kOpenOrdersCode) {
    return PacketBuilder(code, 'T', 72).Bytes();
}

// Two branches, two dealers, futures and options, normal and auction market, the price words
// and a quantity past the nine-digit column.
std::vector<QByteArray> OpenOrdersStream(std::int16_t userType) {
    // Four days to the second after the default entry time, so these orders have a whole number of
    // good-till days.
    const std::int32_t goodTill = std::int32_t(ReportHostTime(2026, 3, 9, 10, 15, 30));
    return {
        OpenOrdersHeader(kOpenOrdersCode, userType),
        OpenOrdersRecords(
            3, "MUMBAI MAIN",
            {
                {"FUTCUR", "USDINR", -1, "XX", 1, 1001, 1000, 1000, 451234567, 1, 1, "ACC1",
                 "12345", 0x0008, 7},
                {"FUTCUR", "USDINR", -1, "XX", 1, 1002, 2000, 1500, 0, 2, 2, "12345", "12345",
                 0x0040, 7, 0, 0, "", goodTill},
                {"OPTCUR", "USDINR", 835000000,  "CE",   4, 1003, 500, 500,     0, 1,
                 1,        "ACC2",   "PART0001", 0x8001, 7, 100,  0,   "HEDGE", 0, 50},
            }),
        OpenOrdersRecords(
            3, "MUMBAI MAIN",
            {
                {"FUTCUR", "EURINR", -1, "XX", 1, 1004, 1500000000, 1500000000, 905000000, 2, 1,
                 "ACC3", "12345", 0x0080, 8, 0, -904000000, "", goodTill},
                {"FUTCUR", "EURINR", -1, "XX", 1, 1005, 10, 10, 905025000, 1, 1, "ACC3", "12345",
                 0x0024, 8, 0, 904500000, "STOP"},
            }),
        OpenOrdersRecords(4, "DELHI",
                          {
                              {"FUTCUR", "GBPINR", -1, "XX", 1, 1006, 300, 200, 1052500000, 1, 1,
                               "ACC4", "12345", 0x0004, 9},
                          }),
        OpenOrdersTrailer(),
    };
}

class OpenOrdersReportTest : public ReportSandbox {
protected:
    // Feeds a report stream as the report window does: every packet to the dispatcher, which
    // opens the files at the header, writes the records and closes the report at the trailer.
    void Run(CDerivReportGenerator& g, const std::vector<QByteArray>& packets) {
        // Has to outlive the loop, because the question whether to print can come up while packets
        // are being dispatched; it is answered with no.
        PrintOptionAnswerer no(false);
        // A failed ASSERT returns from Run only, so the calling test still goes on to its own
        // checks.
        for (const QByteArray& p : packets)
            ASSERT_EQ(g.DispatchReportPacket(p, 1), 1);
    }
};

TEST_F(OpenOrdersReportTest, StreamsOfEachUserTypeGiveTheGoldenReportAndDataFiles) {
    const struct {
        std::int16_t userType;
        const char* letter;
    } cases[] = {{0, "D"}, {4, "C"}, {5, "B"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.userType);
        // A new generator for each user type keeps totals and page state of one stream out of the
        // next.
        CDerivReportGenerator g;
        Run(g, OpenOrdersStream(c.userType));
        // The name is day and month of the header's time, then the user id in five digits: 5 March
        // and user 7 give 0503 and 00007. The user type supplies the first letter of the
        // extension.
        const QString base =
            QStringLiteral("D:\\ZovaCDData-PLW\\CDReports\\050300007.") + QLatin1String(c.letter);
        ExpectGolden(base + QStringLiteral("OO"), QStringLiteral("050300007.%1OO").arg(c.letter));
        ExpectGolden(base + QStringLiteral("OD"), QStringLiteral("050300007.%1OD").arg(c.letter));
    }
    // What the goldens show: a future's data line has no strike or option field and no
    // separators for them, the price words, the balance value of 45.1234567 x 1000, and "***"
    // for a quantity past nine digits.
    const QByteArray data = Get(QStringLiteral("D:\\ZovaCDData-PLW\\CDReports\\050300007.DOD"));
    // The 21 blanks hold no comma, so a strike or option field written for a future would break
    // the match.
    EXPECT_TRUE(data.contains("USDINR    ,27 MAR 2026," + QByteArray(21, ' ') + "1000,"));
    const QByteArray report = Get(QStringLiteral("D:\\ZovaCDData-PLW\\CDReports\\050300007.DOO"));
    // 45.1234567 x 1000 is 45123.4567, printed as 45123.46. The three stars replace the quantity
    // 1500000000, which has ten digits.
    for (const char* text : {"ATA", "MKT", "ATO", "45123.46", "***", "83.50"})
        EXPECT_TRUE(report.contains(text)) << text;
}

TEST_F(OpenOrdersReportTest, AnEmptyReportEndsWithTheEmptyReportLine) {
    CDerivReportGenerator g;
    Run(g, {OpenOrdersHeader(kOpenOrdersCode, 0), OpenOrdersTrailer()});
    const QByteArray report = Get(QStringLiteral("D:\\ZovaCDData-PLW\\CDReports\\050300007.DOO"));
    const QByteArray empty = "**** NO OPEN ORDER RECORDS FOR THIS REPORT ****\r\n";
    ASSERT_TRUE(report.contains(empty));
    // The empty-report line is not padded: shorter than the 155 columns around it.
    const qsizetype at = report.indexOf(empty);
    // 157 is a line of 155 columns plus its CR LF. The search starts at at - 3 to step over the
    // line end just before the message, so it finds the end of the line before that one.
    EXPECT_EQ(report.lastIndexOf("\r\n", at - 3), at - 2 - 157);
    // 155 - 20 - 41 leaves 94 blanks, so the closing text ends 61 columns in and the line is still
    // padded to full width. The form feed follows the line end.
    EXPECT_TRUE(report.endsWith("END OF OPEN ORDER  REPORT ******" +
                                QByteArray(155 - 20 - 41, ' ') + "\r\n\f"));
}

TEST_F(OpenOrdersReportTest, APacketAnnouncingMoreRecordsThanItHoldsIsRefusedAndMarksTheReport) {
    CDerivReportGenerator g;
    const OpenOrder order{"FUTCUR", "USDINR", -1, "XX", 1,       1001, 10, 10,
                          1,        1,        1,  "A",  "12345", 0,    7};
    // One record makes 238 bytes, while two announced would need 404. Run still expects 1 from the
    // dispatcher, so the refusal shows only in IsComplete and in the files.
    Run(g, {OpenOrdersHeader(kOpenOrdersCode, 0), OpenOrdersRecords(3, "B", {order}, 2)});
    EXPECT_FALSE(g.IsComplete(kIntOpenOrders));
    // No trailer was sent, so both files are still open and must be closed before their contents
    // are read.
    g.ReportFile().close();
    g.DataFile().close();
    // The packet is refused as a whole: even the one record it does hold is not written.
    EXPECT_EQ(Get(QStringLiteral("D:\\ZovaCDData-PLW\\CDReports\\050300007.DOD")), QByteArray());
    EXPECT_FALSE(
        Get(QStringLiteral("D:\\ZovaCDData-PLW\\CDReports\\050300007.DOO")).contains("USDINR"));

    // A header cut short changes nothing.
    CDerivReportGenerator other;
    // 100 bytes are fewer than the 108 of a header, so BeginReport fails before it sets a stored
    // name.
    EXPECT_FALSE(other.BeginReport(OpenOrdersHeader(kOpenOrdersCode, 0).left(100)));
    EXPECT_TRUE(other.StoredReportName().isEmpty());
}

TEST_F(OpenOrdersReportTest, GoodTillDaysOfAnyTwoHostTimesAreTheWholeDaysBetweenThem) {
    const std::int32_t entry = std::int32_t(ReportHostTime(2026, 3, 5, 10, 15, 30));
    // Part days are dropped toward zero: one second short of three days gives 2, and the widest
    // negative span gives -49710, not -49711. That span is 4294967295 seconds, more than 32 bits
    // can hold with a sign, so the subtraction needs a wider type. A good-till of 0 means no date
    // and gives 0 whatever the entry time.
    const struct {
        std::int32_t goodTill, entry;
        const char* days;
    } cases[] = {
        {entry + 3 * 86400 - 1, entry, "2"},
        {INT32_MAX, INT32_MIN, "49710"},
        {INT32_MIN, INT32_MAX, "-49710"},
        {INT32_MIN, entry, "-41720"},
        {0, INT32_MIN, "0"}, // no good-till date
    };
    // The open orders' data file has the days at column 180, the order log's at 183.
    const struct {
        std::int16_t code;
        const char* data;
        int column;
    } reports[] = {{kOpenOrdersCode, "050300007.DOD", 180}, {1824, "050300007.DLD", 183}};
    for (const auto& report : reports) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(report.code) + " " + c.days);
            OpenOrder order{"FUTCUR", "USDINR", -1, "XX", 1,       1001, 10, 10,
                            1,        1,        1,  "A",  "12345", 0,    7};
            order.goodTill = c.goodTill;
            order.entry = c.entry;
            CDerivReportGenerator g;
            // The -1 keeps the true record count and is there only to reach the code argument;
            // header, records and trailer must all carry the same code.
            Run(g, {OpenOrdersHeader(report.code, 0),
                    OpenOrdersRecords(3, "B", {order}, -1, report.code),
                    OpenOrdersTrailer(report.code)});
            const QByteArray data =
                Get(QStringLiteral("D:\\ZovaCDData-PLW\\CDReports\\") + QLatin1String(report.data));
            // The field is six characters, left-justified, then a comma: 2 is followed by five
            // blanks, while -49710 fills it. Comparing seven characters also catches a shifted
            // column.
            EXPECT_EQ(data.mid(report.column, 7), QByteArray(c.days).leftJustified(6) + ',')
                << data.toStdString();
        }
    }
}

TEST_F(OpenOrdersReportTest, HeadersNameTheReportAndDataFilesByUserTypeAndCode) {
    const QString folder = QStringLiteral("D:\\ZovaCDData-PLW\\CDReports\\");
    // User types 0, 4 and 5 give D, C and B, while type 3 gives no letter at all. For code 1833
    // the announced length decides: 448 adds CMBHAV to the names and 108 does not. The stored name
    // carries the user id and a number that depends on the code, but not the user type.
    const struct {
        std::int16_t code;
        std::int16_t userType;
        std::int16_t length;
        const char* stored;
        const char* report;
        const char* data;
        int position;
    } cases[] = {
        {1821, 0, 108, "TRPT00007.A01", "050300007.DOO", "050300007.DOD", kRptOpenOrders},
        {1821, 4, 108, "TRPT00007.A01", "050300007.COO", "050300007.COD", kRptOpenOrders},
        {1824, 5, 108, "TRPT00007.A02", "050300007.BOL", "050300007.BLD", kRptOrderLog},
        {1821, 3, 108, "TRPT00007.A01", "050300007.OO", "050300007.OD", kRptOpenOrders},
        {1833, 0, 448, "TRPT00007.A04", "050300007CMBHAV.DMS", "050300007CMBHAV.DMD",
         kRptMarketStatistics},
        {1833, 0, 108, "TRPT00007.A04", "050300007.DMS", "050300007.DMD", kRptMarketStatistics},
        {1836, 0, 108, "TRPT00007.A05", "050300007.DIN", "050300007.D", kRptMarketIndices},
        {1862, 0, 108, "TRPT00007.A08", "050300007.DSMS", "050300007.DSMD",
         kRptSpreadMarketStatistics},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.report);
        CDerivReportGenerator g;
        ASSERT_TRUE(g.BeginReport(OpenOrdersHeader(c.code, c.userType, 7, c.length)));
        EXPECT_EQ(g.StoredReportName(), QByteArray(c.stored));
        EXPECT_EQ(g.State().reportPath, folder + QLatin1String(c.report));
        EXPECT_EQ(g.State().dataPath, folder + QLatin1String(c.data));
        // The report's path is also kept under its own position in the list of pending reports,
        // apart from the State that the next header overwrites.
        EXPECT_EQ(g.PendingPath(c.position), folder + QLatin1String(c.report));
        if (c.code == 1833) {
            EXPECT_EQ(g.StatisticsPrintPath(), folder + QLatin1String(c.report));
        }
        if (c.code == 1862) {
            EXPECT_EQ(g.SpreadStatisticsPrintPath(), folder + QLatin1String(c.report));
        }
    }
    // The capital market's statistics copy: a four-digit user id in the file names, in local
    // order when the capital market's generator has turned the packet.
    {
        CDerivReportGenerator copy;
        // User 7 becomes 0007 here, so the name is one digit shorter than the 050300007 of the
        // other reports.
        ASSERT_TRUE(copy.BeginCmStatisticsReport(OpenOrdersHeader(1833, 0), false, true));
        EXPECT_EQ(copy.StoredReportName(), QByteArray("TRPT00007.A04"));
        EXPECT_EQ(copy.State().reportPath, folder + QStringLiteral("05030007CMBHAV.DMS"));
        EXPECT_EQ(copy.State().dataPath, folder + QStringLiteral("05030007CMBHAV.DMD"));
        QByteArray local = OpenOrdersHeader(1833, 0);
        // Turns the two four-byte numbers, time and user id, and below them the two-byte user
        // type. The text fields have no byte order and stay as they are.
        for (int at : {42, 78})
            std::reverse(local.begin() + at, local.begin() + at + 4);
        std::reverse(local.begin() + 46, local.begin() + 48);
        ASSERT_TRUE(copy.BeginCmStatisticsReport(local, true, false));
        EXPECT_EQ(copy.State().reportPath, folder + QStringLiteral("05030007.DMS"));
    }
    // Another code keeps the stored name and ends its paths with the letter.
    CDerivReportGenerator g;
    ASSERT_TRUE(g.BeginReport(OpenOrdersHeader(1821, 0)));
    // Uses the same generator on purpose: the stored name from 1821 has to be there already to
    // show that 1900 leaves it alone.
    ASSERT_TRUE(g.BeginReport(OpenOrdersHeader(1900, 0)));
    EXPECT_EQ(g.StoredReportName(), QByteArray("TRPT00007.A01"));
    EXPECT_EQ(g.State().reportPath, folder + QStringLiteral("050300007.D"));
}

TEST_F(OpenOrdersReportTest, TotalLinesOfEachLevel) {
    CDerivReportGenerator g;
    ASSERT_TRUE(g.BeginReport(OpenOrdersHeader(kOpenOrdersCode, 5)));
    // Opened directly and not through a dispatched header, so the file holds nothing but the lines
    // written below.
    ASSERT_EQ(g.OpenReportFile(g.ReportFile(), g.State().reportPath, 4), 1);
    // The account lines take their name from the State, not from an argument, so it must be set
    // before they are written.
    g.State().account = "ACC1";
    g.WriteTotalLine(ReportTotalKind::kAccountBuy, kOpenOrdersCode, 1000, 45123.46);
    // 1e10 is too long for the nine-digit quantity column and comes out as three stars at its left
    // edge; a value of 0 is still printed, as 0.00.
    g.WriteTotalLine(ReportTotalKind::kAccountSell, kOpenOrdersCode, 1e10, 0);
    g.WriteTotalLine(ReportTotalKind::kGrandBuy, kOpenOrdersCode, 5, 1.5);
    g.WriteTotalLine(ReportTotalKind::kGrandSell, kOpenOrdersCode, 6, 2);
    g.WriteTotalLine(ReportTotalKind::kAccountBuy, 1824, 1, 1); // the order log: a blank line
    // The account pair takes four lines with a blank on either side, the grand pair three with a
    // blank after it, and the order log's call one.
    EXPECT_EQ(g.State().pageLines, 4 + 3 + 1);
    g.WriteGrossTotal(1.25, 2.5);
    g.ReportFile().close();
    // Splitting at the line feed leaves the CR on each line, which is why the expected lines end
    // in one, and gives an empty last element after the final line end.
    const QList<QByteArray> lines = Get(g.State().reportPath).split('\n');
    // Lays each text over 155 blanks at its column. As many characters are replaced as are put in,
    // so the width holds as long as no text runs past the end.
    auto line = [](std::initializer_list<std::pair<int, const char*>> parts) {
        QByteArray l(155, ' ');
        for (const auto& [column, text] : parts)
            l.replace(column, qsizetype(strlen(text)), text);
        return l + '\r';
    };
    const QByteArray blank = QByteArray(155, ' ') + '\r';
    // The first eight lines come from WriteTotalLine and the next three from WriteGrossTotal,
    // which sets its sum, 1.25 + 2.5 = 3.75, between two blank lines.
    const QList<QByteArray> expected = {
        blank,
        line({{0, "ACC1"},
              {27, "BUY  QTY:"},
              {40, "     1000"},
              {51, "BUY  VALUE:"},
              {64, "  45123.46"}}),
        line(
            {{0, "ACC1"}, {27, "SELL QTY:"}, {40, "***"}, {51, "SELL VALUE:"}, {64, "      0.00"}}),
        blank,
        line({{0, "TOTAL                      BUY  QTY:"},
              {40, "        5"},
              {51, "BUY  VALUE:"},
              {64, "      1.50"}}),
        line({{0, "TOTAL                      SELL QTY:"},
              {40, "        6"},
              {51, "SELL VALUE:"},
              {64, "      2.00"}}),
        blank,
        blank,
        blank,
        line({{0, "GROSS TOTAL VALUE (Total Bought + Total Sold ):"}, {60, "      3.75"}}),
        blank,
        "",
    };
    EXPECT_EQ(lines, expected);
}

} // namespace
