/*
 * Builds capital-market report packets byte by byte, feeds them to the report generator and checks
 * the files it writes, the boxes it shows and the messages it posts. The stream functions give a
 * header first, then record packets, then a trailer; the generator needs this order and refuses
 * records and trailers while no report is open. The fixture runs a stream in a file sandbox
 * without a printer, and the tests compare the results with golden files or look for single texts
 * in them. Some tests hand over packets one by one, to place a write fault or a wrong record count
 * between a header and its trailer.
 */
#include "reports/CmReportGenerator.h"
#include "platform/fault/FaultInjection.h"
#include "platform/win/MessageBox.h"
#include "platform/win/MsgTarget.h"
#include "printing/PrinterDC.h"
#include "reports/ReportRequest.h"
#include "services/Messages.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/reports/ReportTestSupport.h"

#include <QtEndian>

#include <vector>

namespace {

constexpr std::int16_t kCmTestOpenOrders = 1821;
constexpr std::int16_t kCmTestOrderLog = 1824;
constexpr std::int16_t kCmTestTrades = 1827;
// Paths from the generator are compared with this folder as whole strings, so the drive, the
// letter case and the closing backslash all matter.
const QString kCmTestFolder = QStringLiteral("D:\\ZovaPlusData-PLW\\CMReports\\");

// One fixed time feeds both the header and the expected values: 15 June becomes the 1506 in names
// such as 15060023.DOD, and the same 32-bit value is looked for in the request file.
qint64 CmTestReportDate() {
    return ReportHostTime(2026, 6, 15, 18, 0, 0);
}

// The date at 42, the user type at 46 and the user number at 78 make the file names: type 4 and
// user 23 on 15 June give 15060023.COO for open orders. The length counts too, since BeginReport
// refuses this header when it is cut to 100 bytes.
QByteArray CmTestHeader(std::int16_t code, std::int16_t userType, std::int16_t user = 23) {
    PacketBuilder p(code, 'H', 108);
    p.I32(42, std::int32_t(CmTestReportDate()))
        .I16(46, userType)
        .Text(48, "12345")
        .Text(53, "ZOVA SECURITIES PVT LTD")
        .I16(78, user)
        .Text(82, "NOT USED");
    return p.Bytes();
}

// A trailer needs no fields of its own here: code, type and length are enough for the generator to
// take it, even when the report had no records.
QByteArray CmTestTrailer(std::int16_t code) {
    return PacketBuilder(code, 'T', 72).Bytes();
}

// One order, filled by position in the braces, so a field added in the middle shifts the values of
// rows that reach past it. The fields from disclosed on have defaults, which lets a plain order
// stop at its terms.
struct CmTestOrder {
    const char* symbol;
    const char* series;
    std::int16_t book;
    // A double holds whole numbers exactly up to 2^53, about 9.007e15, so the 16-digit
    // 1234567890123456 goes through the packet without losing a digit.
    double number;
    std::int32_t quantity;
    std::int32_t balance;
    std::int32_t price; // paise
    std::int16_t buySell;
    std::int16_t dealer;
    const char* account;
    const char* participant;
    // Flag bits, which a row may combine: 0x03 sets two of them in one order.
    std::uint8_t terms;
    std::int32_t disclosed = 0;
    // In paise and possibly negative. The data files show the magnitude, so -149000 appears as
    // 1490.00.
    std::int32_t trigger = 0;
    const char* remarks = "";
    std::int32_t goodTill = 0;
    std::int32_t mf = 0;
    std::int16_t activity = 0;
    std::int16_t changingUser = 0;
    std::uint8_t exchangeFlags = 0;
    // The good-till days are counted from this time. It stands last so that rows can leave it out,
    // and the test of extreme values sets it by name.
    std::int32_t entry = std::int32_t(ReportHostTime(2026, 6, 15, 9, 55, 7));
};

// Packs the orders behind a 72-byte head, 146 bytes each. The length follows the orders really
// given, while the count at 70 takes the announced value unless that is negative: one order
// announced as 2 makes a packet of 218 bytes where two orders would need 364.
QByteArray CmTestOrders(std::int16_t code, std::int16_t branch, const char* branchText,
                        const std::vector<CmTestOrder>& orders, int announced = -1) {
    PacketBuilder p(code, 'R', 72 + 146 * int(orders.size()));
    p.I16(42, branch).Text(44, branchText);
    p.I16(70, std::int16_t(announced < 0 ? int(orders.size()) : announced));
    // Offsets in the loop are relative to the current record: the second order's number, 14 bytes
    // into its record, lands at 72 + 146 + 14 = 232.
    int at = 72;
    for (const CmTestOrder& o : orders) {
        p.Text(at, o.symbol)
            .Text(at + 10, o.series)
            .I16(at + 12, o.book)
            .F64(at + 14, o.number)
            .I32(at + 22, o.quantity)
            .I32(at + 26, o.balance)
            .I32(at + 30, o.disclosed)
            .I32(at + 34, o.disclosed / 2)
            .I32(at + 38, o.price)
            .I32(at + 42, o.trigger)
            .I32(at + 46, o.mf)
            .I32(at + 50, o.goodTill)
            .Text(at + 54, o.account)
            .Text(at + 64, o.remarks)
            .Text(at + 89, o.participant)
            .I32(at + 102, o.entry)
            .I16(at + 132, o.dealer)
            .I16(at + 134, o.buySell)
            .I16(at + 136, o.activity)
            .I16(at + 138, 1)
            .I16(at + 140, o.changingUser)
            .U8(at + 142, o.exchangeFlags)
            .U8(at + 144, o.terms);
        at += 146;
    }
    return p.Bytes();
}

// One trade, also filled by position. There are no default values here, so a value left off the
// end of a row would turn into zero; the rows give all eleven.
struct CmTestTrade {
    const char* symbol;
    std::int16_t book;
    std::int32_t quantity;
    std::int32_t price;
    double orderNumber;
    std::int16_t dealer;
    std::int16_t buySell;
    const char* account;
    const char* participant;
    // Decides whether the trade counts in the gross total: rows with 2 are added, rows with 5, 6
    // and 7 are not.
    std::int16_t status;
    std::int32_t tradeNumber;
};

// Packs the trades behind the same 72-byte head, 76 bytes each. Unlike in CmTestOrders the count
// cannot be falsified, and the code, the series and the trade time are the same for each row.
QByteArray CmTestTrades(std::int16_t branch, const char* branchText,
                        const std::vector<CmTestTrade>& trades) {
    PacketBuilder p(kCmTestTrades, 'R', 72 + 76 * int(trades.size()));
    p.I16(42, branch).Text(44, branchText).I16(70, std::int16_t(trades.size()));
    int at = 72;
    for (const CmTestTrade& t : trades) {
        p.Text(at, t.symbol)
            .Text(at + 10, "EQ")
            .I16(at + 12, t.book)
            .I32(at + 14, t.quantity)
            .I32(at + 18, t.price)
            .F64(at + 22, t.orderNumber)
            .I16(at + 30, t.dealer)
            .I16(at + 32, t.buySell)
            .Text(at + 34, t.account)
            .Text(at + 44, t.participant)
            .I16(at + 62, 99)
            .I16(at + 66, t.status)
            .I32(at + 68, t.tradeNumber)
            .I32(at + 72, std::int32_t(ReportHostTime(2026, 6, 15, 11, 42, 10)));
        at += 76;
    }
    return p.Bytes();
}

// Two branches, three dealers, three securities, the normal, odd-lot and auction books, the
// price words, terms, a good-till date, disclosed quantities and remarks, and a 16-digit order
// number.
std::vector<QByteArray> CmTestOpenOrderStream(std::int16_t userType) {
    // Three days after the report date, so the 18 JUN 2026 looked for in the report cannot be
    // mistaken for the header's own date.
    const std::int32_t goodTill = std::int32_t(ReportHostTime(2026, 6, 18, 15, 30, 0));
    // Each packet holds the orders of one branch and one dealer, and a new one starts when either
    // changes: branch 3 with dealer 23, branch 3 with dealer 24, then branch 4 with dealer 31.
    return {
        CmTestHeader(kCmTestOpenOrders, userType),
        CmTestOrders(kCmTestOpenOrders, 3, "MUMBAI MAIN",
                     {
                         {"RELIANCE", "EQ", 1, 2001, 100, 100, 245050, 1, 23, "ACC1", "12345",
                          0x08},
                         {"RELIANCE", "EQ", 1, 2002, 50, 50, 0, 2, 23, "12345", "12345", 0x40},
                         {"RELIANCE", "EQ", 1, 2003, 40, 30, 245000, 2, 23, "ACC2", "12345", 0x00,
                          0, 0, "", goodTill},
                     }),
        CmTestOrders(kCmTestOpenOrders, 3, "MUMBAI MAIN",
                     {
                         {"TCS", "EQ", 1, 1234567890123456.0, 10, 10, 350000, 1, 24, "ACC3",
                          "PART0001", 0x03, 6, 0, "HEDGE", 0, 5},
                         {"TCS", "EQ", 4, 2005, 20, 20, 0, 2, 24, "ACC3", "12345", 0x10},
                     }),
        CmTestOrders(kCmTestOpenOrders, 4, "DELHI",
                     {
                         {"INFY", "BE", 2, 2006, 7, 7, 150000, 1, 31, "ACC4", "12345", 0xA0, 0,
                          -149000},
                     }),
        CmTestTrailer(kCmTestOpenOrders),
    };
}

// Orders at different stages, told apart by their activity of 3, 4 or 8. ACCOUNT123 fills the
// account field, bytes 54 to 63 of the record, right up to the remarks at 64, so code that expects
// a terminator or drops the tenth character gives a wrong account.
std::vector<QByteArray> CmTestOrderLogStream() {
    return {
        CmTestHeader(kCmTestOrderLog, 0),
        CmTestOrders(kCmTestOrderLog, 3, "MUMBAI MAIN",
                     {
                         {"RELIANCE", "EQ", 1, 3001, 100, 0, 245050, 1, 23, "ACCOUNT123", "12345",
                          0x04, 0, 0, "", 0, 0, 3, 0, 0x40},
                         {"RELIANCE", "EQ", 1, 3002, 60, 60, 245100, 2, 23, "ACCOUNT123",
                          "12345", 0x20, 0, 244000, "", 0, 0, 4, 25},
                     }),
        CmTestOrders(kCmTestOrderLog, 3, "MUMBAI MAIN",
                     {
                         {"TCS", "EQ", 1, 1234567890123456.0, 10, 0, 350000, 1, 24, "ACC3",
                          "12345", 0x00, 0, 0, "EXPIRED", 0, 0, 8},
                     }),
        CmTestTrailer(kCmTestOrderLog),
    };
}

// Two branches, three dealers, trades traded, modified, cancelled and one outside the
// grouping.
std::vector<QByteArray> CmTestTradeStream(std::int16_t userType) {
    // Trades 5003, 5004 and 5007 have the statuses that stay out of the gross total. Their values
    // of 24500.00, 35000.00 and 1500.00 all differ from zero, so adding one by mistake changes the
    // total the test expects.
    return {
        CmTestHeader(kCmTestTrades, userType),
        CmTestTrades(3, "MUMBAI MAIN",
                     {
                         {"RELIANCE", 1, 100, 245050, 2001, 23, 1, "ACC1", "12345", 2, 5001},
                         {"RELIANCE", 1, 40, 245000, 2003, 23, 2, "ACC2", "PART0001", 2, 5002},
                         {"RELIANCE", 1, 10, 245000, 2003, 23, 2, "ACC2", "12345", 6, 5003},
                     }),
        CmTestTrades(3, "MUMBAI MAIN",
                     {
                         {"TCS", 1, 10, 350000, 1234567890123456.0, 24, 1, "12345", "12345", 5,
                          5004},
                         {"TCS", 2, 3, 349000, 2007, 24, 1, "ACC3", "12345", 2, 5005},
                     }),
        CmTestTrades(4, "DELHI",
                     {
                         {"INFY", 1, 7, 150000, 2006, 31, 2, "ACC4", "12345", 2, 5006},
                         {"INFY", 1, 1, 150000, 2008, 31, 2, "ACC4", "12345", 7, 5007},
                     }),
        CmTestTrailer(kCmTestTrades),
    };
}

// Relies on the sandbox for reading files, checking that they exist and comparing them with
// goldens, and adds the printer override and the feeding of streams.
class CmReportTest : public ReportSandbox {
protected:
    // No printer: the report pages keep their own length.
    void SetUp() override {
        // The sandbox comes up first and goes down last, so the printer override lives wholly
        // inside it.
        ReportSandbox::SetUp();
        CPrinterDC::SetDeviceMaker([] { return std::unique_ptr<CPrinterDevice>(); });
    }
    void TearDown() override {
        // The maker belongs to the printer class and not to the fixture. Left in place, it would
        // deny later tests in the same process a printer too.
        CPrinterDC::SetDeviceMaker({});
        ReportSandbox::TearDown();
    }
    // Feeds a report stream as the report window does.
    void Run(CCmReportGenerator& g, const std::vector<QByteArray>& packets) {
        // Answers no to a print question for as long as this run lasts, so nothing waits for a
        // user.
        PrintOptionAnswerer no(false);
        // A failed ASSERT here leaves Run but not the calling test, which still goes on to its
        // file checks.
        for (const QByteArray& p : packets)
            ASSERT_EQ(g.ProcessReportRecord(p, 0), 1);
    }
    static QString File(const char* name) { return kCmTestFolder + QLatin1String(name); }
};

// BeginReport alone sets the names, before a record arrives. The user type gives the leading
// letter (4 is C, 5 is B, 0 is D, and 2 has none for open orders). The user number is padded to
// four digits in the report name and to five in the stored one: 7 gives 15060007 and TRPT00007.
TEST_F(CmReportTest, HeadersNameTheReportDataAndStoredFilesByCodeAndUserType) {
    const struct {
        std::int16_t code;
        std::int16_t userType;
        std::int16_t user;
        const char* report;
        const char* data;
        const char* second; // empty: none
        const char* stored;
    } cases[] = {
        {kCmTestOpenOrders, 4, 23, "15060023.COO", "15060023.COD", "15060023.NOD", "TRPT00023.A01"},
        {kCmTestOpenOrders, 2, 23, "15060023.OO", "15060023.OD", "15060023.NOD", "TRPT00023.A01"},
        {kCmTestOrderLog, 5, 7, "15060007.BOL", "15060007.BLD", "15060007.NLD", "TRPT00007.A02"},
        {kCmTestTrades, 0, 23, "15060023.DTD", "15060023.DTT", "15060023.NTT", "TRPT00023.A03"},
        {1833, 0, 23, "15060023.DMS", "15060023.DMD", "", "TRPT0000.A04"},
        {1062, 4, 9, "15060009.CMS", "15060009.CMD", "", "TRPT0000.A04"},
        {1836, 0, 23, "15060023.DIN", "15060023.DID", "", "TRPT00023.A05"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.report);
        // A new generator for each row, so that names left by one header cannot satisfy the next.
        CCmReportGenerator g;
        ASSERT_TRUE(g.BeginReport(CmTestHeader(c.code, c.userType, c.user)));
        EXPECT_EQ(g.Context().reportPath, File(c.report));
        EXPECT_EQ(g.Context().dataPath, File(c.data));
        // A row with an empty name skips the check, so it says nothing about the second path.
        if (*c.second) {
            EXPECT_EQ(g.Context().secondDataPath, File(c.second));
        }
        // The stored statistics copy carries no user number, TRPT0000.A04, while that of the
        // indices does.
        EXPECT_EQ(g.StoredReportName(), QByteArray(c.stored));
    }
    CCmReportGenerator g;
    // One generator takes two headers in a row here, and each sets the print path of its own
    // report.
    ASSERT_TRUE(g.BeginReport(CmTestHeader(1833, 0)));
    EXPECT_EQ(g.StatisticsPrintPath(), File("15060023.DPR"));
    ASSERT_TRUE(g.BeginReport(CmTestHeader(1836, 0)));
    EXPECT_EQ(g.IndexPrintPath(), File("15060023.DPT"));
    // A header cut short changes nothing.
    EXPECT_FALSE(g.BeginReport(CmTestHeader(kCmTestOpenOrders, 4).left(100)));
    // Still the indices name from the header before, not the TRPT00023.A01 of open orders.
    EXPECT_EQ(g.StoredReportName(), QByteArray("TRPT00023.A05"));
}

TEST_F(CmReportTest, OpenOrdersOfEachUserTypeGiveTheGoldenReportAndDataFiles) {
    const struct {
        std::int16_t userType;
        const char* letter;
    } cases[] = {{0, "D"}, {4, "C"}, {5, "B"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.userType);
        CCmReportGenerator g;
        Run(g, CmTestOpenOrderStream(c.userType));
        const QString name = QStringLiteral("15060023.") + QLatin1String(c.letter);
        ExpectGolden(kCmTestFolder + name + "OO", name + "OO");
        ExpectGolden(kCmTestFolder + name + "OD", name + "OD");
        // This name has no user-type letter, so the next run writes the same file again. It has to
        // be compared inside the loop, with a golden of its own for each type.
        ExpectGolden(File("15060023.NOD"), name + "OD.NOD");
        // The stored copy is the report.
        EXPECT_EQ(Get(File("TRPT00023.A01")), Get(kCmTestFolder + name + "OO"));
    }
    // The report names do differ by letter, so the files of all three runs are still there after
    // the loop.
    const QByteArray corporate = Get(File("15060023.COO"));
    for (const char* text : {"RELIANCE  ", "BUY  QTY:", "SELL VALUE:", "MUMBAI MAIN", "TOTAL   ",
                             "ATA", "MKT", "ATO", "AON,MF", "GTC", "18 JUN 2026", "HEDGE"})
        EXPECT_TRUE(corporate.contains(text)) << text;
    // The quantity lines for each side depend on the user type: absent for 0, present for 4, and
    // led by the account for 5.
    EXPECT_FALSE(Get(File("15060023.DOO")).contains("BUY  QTY:"));
    EXPECT_TRUE(Get(File("15060023.BOO")).contains("ACC1                       BUY  QTY:"));

    // A 16-digit order number: in its 16 columns in the report line and whole in both data
    // files, the fields after it in the data file one column further on.
    EXPECT_TRUE(corporate.contains("\n1234567890123456  B"));
    // The loop ended with type 5, so the shared NOD file read below comes from the same run as
    // this BOD file.
    const QByteArray data = Get(File("15060023.BOD"));
    EXPECT_TRUE(data.contains("NORMAL ,1234567890123456,B,TCS"));
    EXPECT_TRUE(Get(File("15060023.NOD")).contains("NORMAL ,1234567890123456,B,TCS"));
    // A short one: the second data file holds its last 13 columns.
    EXPECT_TRUE(data.contains("NORMAL ,            2001,B,RELIANCE"));
    // Thirteen columns are nine spaces and 2001, against twelve spaces and 2001 in the first data
    // file.
    EXPECT_TRUE(Get(File("15060023.NOD")).contains("NORMAL ,         2001,B,RELIANCE"));
}

// Host values at their limits: the good-till days are the whole days between any two host times,
// and a trigger price is shown by its magnitude, the most negative one's too wide for its columns.
TEST_F(CmReportTest, GoodTillDaysAndTriggerMagnitudesOfExtremeHostValues) {
    // The widest span is 2147483647 + 2147483648 = 4294967295 seconds, too much for 32 bits.
    // Divided by 86400 it is 49710.27 days, cut to 49710, and the reverse is cut towards zero to
    // -49710. The magnitude of INT32_MIN is 21474836.48 rupees, eleven characters for a field of
    // nine columns, hence the asterisks.
    const struct {
        std::int32_t goodTill, entry, triggerPrice;
        const char* days;
        const char* trigger; // the trigger price as the data file shows it
    } cases[] = {
        {INT32_MAX, INT32_MIN, INT32_MIN, ",49710 ,", ",***      ,"},
        {INT32_MIN, INT32_MAX, -149000, ",-49710,", ",1490.00  ,"},
    };
    // Both order reports write these two fields, so each limit goes through both.
    for (const std::int16_t code : {kCmTestOpenOrders, kCmTestOrderLog}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(code) + c.days);
            CmTestOrder order{"INFY", "EQ", 1, 2006, 7, 7, 150000, 1, 31, "ACC4", "12345", 0x20};
            order.trigger = c.triggerPrice;
            order.goodTill = c.goodTill;
            order.entry = c.entry;
            CCmReportGenerator g;
            Run(g, {CmTestHeader(code, 0), CmTestOrders(code, 4, "DELHI", {order}),
                    CmTestTrailer(code)});
            const QByteArray data =
                Get(File(code == kCmTestOrderLog ? "15060023.DLD" : "15060023.DOD"));
            // The commas in the expected texts pin the whole field with its padding, so a longer
            // number that merely contains the digits does not match.
            EXPECT_TRUE(data.contains(c.days)) << data.toStdString();
            EXPECT_TRUE(data.contains(c.trigger)) << data.toStdString();
        }
    }
}

TEST_F(CmReportTest, OrderLogAndTradesGiveTheGoldenFilesWithWholeAccountsAndStatusTexts) {
    {
        CCmReportGenerator g;
        Run(g, CmTestOrderLogStream());
        ExpectGolden(File("15060023.DOL"), QStringLiteral("15060023.DOL"));
        ExpectGolden(File("15060023.DLD"), QStringLiteral("15060023.DLD"));
        ExpectGolden(File("15060023.NLD"), QStringLiteral("15060023.DLD.NLD"));
    }
    const QByteArray log = Get(File("15060023.DOL"));
    for (const char* text : {"OCXL", "BY EXCHANGE", "OMOD", "SYS CXL", "EXPIRED", "IOC"})
        EXPECT_TRUE(log.contains(text)) << text;
    // The order log has no quantity totals, unlike the open orders report.
    EXPECT_FALSE(log.contains("QTY:"));
    // The account whole in the data file (ten characters before its comma).
    EXPECT_TRUE(Get(File("15060023.DLD")).contains(",  ACCOUNT123,"));

    const struct {
        std::int16_t userType;
        const char* letter;
    } cases[] = {{4, "C"}, {5, "B"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.userType);
        CCmReportGenerator g;
        Run(g, CmTestTradeStream(c.userType));
        const QString name = QStringLiteral("15060023.") + QLatin1String(c.letter);
        ExpectGolden(kCmTestFolder + name + "TD", name + "TD");
        ExpectGolden(kCmTestFolder + name + "TT", name + "TT");
        // No user-type letter in this name either, so it is compared before the next run replaces
        // it.
        ExpectGolden(File("15060023.NTT"), name + "TT.NTT");
    }
    const QByteArray trades = Get(File("15060023.CTD"));
    // The form feed shows that the report is broken into pages.
    for (const char* text : {"TCXL", "TMOD", "PART0001", "GROSS TOTAL VALUE", "\f"})
        EXPECT_TRUE(trades.contains(text)) << text;
    // The gross total counts the traded trades only: 2450.50 x 100 + 2450 x 40 + 3490 x 3 +
    // 1500 x 7.
    EXPECT_TRUE(trades.contains("Sold ):" + QByteArray(13, ' ') + "364020.00"));
    // The status text closes the data line, directly before the line end.
    EXPECT_TRUE(Get(File("15060023.CTT")).contains(",TCXL\r\n"));
}

TEST_F(CmReportTest, AReportWithoutRecordsHasItsHeaderAndTheNoRecordsLineOnly) {
    CCmReportGenerator g;
    // With no record between them the header and the trailer are still accepted. The checks below
    // make sure that the closing line and the gross total are left out and not printed as zeros.
    Run(g, {CmTestHeader(kCmTestTrades, 0), CmTestTrailer(kCmTestTrades)});
    const QByteArray report = Get(File("15060023.DTD"));
    EXPECT_TRUE(report.contains("TRADES DONE TODAY REPORT"));
    EXPECT_TRUE(report.contains("****** NO TRADES DONE TODAY RECORDS FOR THIS REPORT ******"));
    EXPECT_FALSE(report.contains("END OF"));
    EXPECT_FALSE(report.contains("GROSS"));
}

// The status dialog's stand-in: keeps every 1275 it is posted.
class CmTestFinishedReports : public win::CMsgTarget {
public:
    CmTestFinishedReports() {
        // Runs when the posted messages are delivered, not when the generator posts them, and
        // keeps both parameters in order of arrival.
        OnMessage(Msg::ReportFinished, [this](win::WPARAM w, win::LPARAM l) {
            seen.emplace_back(int(w), int(l));
            return 0;
        });
    }
    std::vector<std::pair<int, int>> seen;
};

TEST_F(CmReportTest, OnlyAnInteractiveReportTellsTheDownloadDialogItEnded) {
    win::Final<CmTestFinishedReports> status;
    // The handle has to exist before it is passed to the generator as the status window.
    status.CreateHandle();
    CCmReportGenerator g;
    g.SetStatusWindow(status.GetSafeHwnd());
    // Empty broadcast reports finish nothing of the download.
    Run(g, {CmTestHeader(1833, 0), PacketBuilder(1833, 'T', 44).Bytes()});
    Run(g, {CmTestHeader(1836, 0), PacketBuilder(1836, 'T', 44).Bytes()});
    Run(g, {CmTestHeader(kCmTestOrderLog, 0), CmTestTrailer(kCmTestOrderLog)});
    Run(g, CmTestTradeStream(0));
    // The messages are posted and not sent, so the list stays empty until they are delivered.
    wintest::DeliverPosted();
    // The order log, run without records, is expected as 2 with 1, and the trades, run with
    // records, as 3 with 0. The two broadcast reports before them add nothing.
    const std::vector<std::pair<int, int>> expected = {{2, 1}, {3, 0}};
    EXPECT_EQ(status.seen, expected);
    // The statistics report did write its closing line, so its silence above does not come from a
    // report that failed.
    EXPECT_TRUE(Get(File("15060023.DMS")).contains("NO MARKET STATISTICS RECORDS"));
}

// A report whose files do not take its lines stops there: told once, incomplete, its later
// records not taken, so nothing cut is stored, noted in the request file or printed. The next
// report is written whole.
TEST_F(CmReportTest, AReportWhoseLinesCannotBeWrittenStopsOnceAndIsNotStored) {
    fault::ScopedReset reset;
    win::CMessageBoxResponder boxes;
    PrintOptionAnswerer no(false);
    win::Final<CmTestFinishedReports> status;
    status.CreateHandle();
    CCmReportGenerator g;
    g.SetStatusWindow(status.GetSafeHwnd());
    const std::vector<QByteArray> log = CmTestOrderLogStream();
    // The header goes in before the fault is set, since writes of its own could otherwise use up
    // the single failure.
    ASSERT_EQ(g.ProcessReportRecord(log[0], 0), 1);
    fault::FailOnCall("file.write", 1); // the first line of the first record packet
    // The packet that meets the fault still returns 1. The stop shows at the next record, refused
    // with -1, while the trailer is taken with 1 again.
    EXPECT_EQ(g.ProcessReportRecord(log[1], 0), 1);
    EXPECT_EQ(g.ProcessReportRecord(log[2], 0), -1);
    EXPECT_EQ(g.ProcessReportRecord(log[3], 0), 1);
    // A broadcast report whose lines fail at its trailer.
    ASSERT_EQ(g.ProcessReportRecord(CmTestHeader(1833, 0), 0), 1);
    // Set again for the second report, and after its header, so that the first write made for the
    // trailer is the one to fail.
    fault::FailOnCall("file.write", 1);
    EXPECT_EQ(g.ProcessReportRecord(PacketBuilder(1833, 'T', 44).Bytes(), 0), 1);
    // Delivered before the check that the status window saw nothing, so a message still waiting
    // cannot go unnoticed.
    wintest::DeliverPosted();

    // One box for each stopped report, and none for the record refused after the first stop.
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    for (const auto& box : boxes.Boxes())
        EXPECT_EQ(box.text, QStringLiteral("Error Storing Data.Quitting.."));
    EXPECT_FALSE(g.IsComplete(kIntOrderLog));
    EXPECT_TRUE(g.InteractiveReportStopped());
    EXPECT_TRUE(status.seen.empty());
    // No question asked means that the broadcast report stopped before it came to printing.
    EXPECT_TRUE(no.questions.isEmpty());
    for (const int position : {kRptOrderLog, kRptMarketStatistics})
        EXPECT_TRUE(g.PendingPath(position).isEmpty()) << position;
    for (const char* name : {"TRPT00023.A02", "TRPT00023.RRQ", "TRPT0000.A04"})
        EXPECT_FALSE(Exists(File(name))) << name;

    // The same generator goes on, so a stop must not carry over: the packets are taken, the copy
    // is stored and the box count stays at two.
    for (const QByteArray& packet : {CmTestHeader(1836, 0), PacketBuilder(1836, 'T', 44).Bytes()})
        EXPECT_EQ(g.ProcessReportRecord(packet, 0), 1);
    EXPECT_TRUE(Get(File("TRPT00023.A05")).contains("NO MARKET INDICES"));
    EXPECT_EQ(boxes.Boxes().size(), 2u);
}

TEST_F(CmReportTest, PacketsOutsideAReportOrPastTheirLengthAreRefused) {
    CCmReportGenerator g;
    PrintOptionAnswerer no(false);
    const CmTestOrder order{"RELIANCE", "EQ", 1, 1, 10, 10, 100, 1, 23, "A", "12345", 0};
    // No report open: records and trailers are refused; other record types pass.
    EXPECT_EQ(g.ProcessReportRecord(CmTestOrders(kCmTestOpenOrders, 3, "B", {order}), 0), -1);
    EXPECT_EQ(g.ProcessReportRecord(CmTestTrailer(kCmTestOpenOrders), 0), -1);
    EXPECT_EQ(g.ProcessReportRecord(PacketBuilder(kCmTestOpenOrders, 'X', 44).Bytes(), 0), 1);
    // With 1 instead of 0 as the second argument even a complete header is refused.
    EXPECT_EQ(g.DispatchReportPacket(CmTestHeader(kCmTestOpenOrders, 0), 1), -1);

    // A packet announcing more orders than it holds writes nothing and marks the report.
    ASSERT_EQ(g.ProcessReportRecord(CmTestHeader(kCmTestOpenOrders, 0), 0), 1);
    // The return value gives no sign of the wrong count; IsComplete does. The one order that is
    // really there is dropped as well, since neither file may show a part of such a packet.
    EXPECT_EQ(g.ProcessReportRecord(CmTestOrders(kCmTestOpenOrders, 3, "B", {order}, 2), 0), 1);
    EXPECT_FALSE(g.IsComplete(kIntOpenOrders));
    // An incomplete report still takes its trailer, and its files are checked once it has ended.
    ASSERT_EQ(g.ProcessReportRecord(CmTestTrailer(kCmTestOpenOrders), 0), 1);
    EXPECT_EQ(Get(File("15060023.DOD")), QByteArray());
    EXPECT_FALSE(Get(File("15060023.DOO")).contains("RELIANCE"));
}

TEST_F(CmReportTest, TheRequestFileKeepsPrintChoicesAndTheDatesOfFinishedReports) {
    // The request file is kept for each user, so this has to equal the header's default user for
    // the list and the generator to work on the same file.
    m_user = 23;
    {
        // Saved and gone before the generator runs, so the checks further down read what reached
        // the file and not what this object remembers.
        CCmReportRequest list;
        ASSERT_EQ(list.Load(), 1);
        ASSERT_EQ(list.GetCount(), 5);
        const char* titles[] = {"OPEN ORDERS", "ORDER LOG", "TRADES DONE TODAY",
                                "MARKET STATISTICS", "MARKET INDICES"};
        for (int i = 0; i < 5; ++i) {
            ReportEntryInfo info;
            list.GetEntryInfo(info, i);
            EXPECT_EQ(info.title, QLatin1String(titles[i]));
            EXPECT_EQ(info.copies, QStringLiteral("1"));
            EXPECT_TRUE(info.date.isEmpty()) << "never generated"; // "never"
        }
        // The choice is a character, not a number. It goes to entry 1, the order log, which the
        // trades stream does not concern, so a rewrite that loses the other entries would show.
        list.SetCopies(1, '0');
        ASSERT_EQ(list.Save(), 1);
    }
    // The trades report notes its date; the print choice stays.
    CCmReportGenerator g;
    Run(g, CmTestTradeStream(0));
    CCmReportRequest list;
    ASSERT_EQ(list.Load(), 1);
    ReportEntryInfo info;
    list.GetEntryInfo(info, 2);
    // Date and time are those of the header, not the 11:42:10 of the trades.
    EXPECT_EQ(info.date, QStringLiteral("15 JUN 2026"));
    EXPECT_EQ(info.time, QStringLiteral("18:00:00"));
    list.GetEntryInfo(info, 1);
    EXPECT_EQ(info.copies, QStringLiteral("0"));
    EXPECT_TRUE(info.date.isEmpty());
    const QByteArray file = Get(File("TRPT00023.RRQ"));
    // 1564 is 4 + 30 x 52, a 4-byte head and 52-byte entries, and the size is the same although
    // five entries are in use.
    ASSERT_EQ(file.size(), 1564);
    // Entry 3 starts at 4 + 3 x 52 = 160 and its title 23 bytes further on, at 183.
    EXPECT_EQ(QByteArray(file.constData() + 4 + 3 * 52 + 23, 12), QByteArray("MARKET STATI"));
    // The date lies 44 bytes into its entry, for entry 2 at 4 + 104 + 44 = 152. Reading it as
    // little-endian bytes keeps the check free of the machine's byte order and alignment.
    EXPECT_EQ(qFromLittleEndian<std::int32_t>(file.constData() + 4 + 2 * 52 + 44),
              std::int32_t(CmTestReportDate()));

    // A user without a request file gets one with five entries before the date is noted.
    CCmReportGenerator other;
    // The generator goes by the user number in the header, 41, although m_user is still 23.
    Run(other, {CmTestHeader(kCmTestOrderLog, 0, 41), CmTestTrailer(kCmTestOrderLog)});
    const QByteArray created = Get(File("TRPT00041.RRQ"));
    ASSERT_EQ(created.size(), 1564);
    EXPECT_EQ(qFromLittleEndian<std::int16_t>(created.constData()), 5);
    EXPECT_EQ(created[4 + 4 * 52 + 1], 5);
    // Entry 1 is the order log, with its date at 4 + 52 + 44 = 100. A report that ended without
    // records is dated as well.
    EXPECT_EQ(qFromLittleEndian<std::int32_t>(created.constData() + 4 + 1 * 52 + 44),
              std::int32_t(CmTestReportDate()));
}

} // namespace
