/*
 * Drives CDerivReportGenerator with hand-built trade and order log packets and checks the report
 * and data files it writes. A stream starts with a header packet ('H'), which gives the date, user
 * type and user, goes on with record packets ('R') and may end with a trailer ('T'); Run passes
 * them in that order through the dispatcher. Tests of refused or ignored records call the record
 * writers directly after the header, so they can compare file size and state before and after.
 * Whole files are compared with golden ones, single texts and columns with values worked out here.
 */
#include "reports/DerivReportGenerator.h"
#include "tests/reports/ReportTestSupport.h"

#include <vector>

namespace {

constexpr std::int16_t kTradesCode = 1827;
constexpr std::int16_t kOrderLogCode = 1824;

QByteArray TradesHeader(std::int16_t code, std::int16_t userType) {
    PacketBuilder p(code, 'H', 108);
    p.I32(42, std::int32_t(ReportHostTime(2026, 3, 5, 18, 0, 0)))
        .I16(46, userType)
        .Text(48, "12345")
        .Text(53, "ZOVA SECURITIES PVT LTD")
        .I32(78, 7)
        .Text(82, "RAVI KUMAR");
    return p.Bytes();
}

struct TradesRow {
    const char* symbol;
    std::int32_t strike; // -1: a future
    const char* optionType;
    std::int32_t quantity;
    std::int32_t price;
    std::int16_t buySell;
    const char* account;
    const char* participant;
    std::uint8_t flags;
    std::int16_t activity;
    std::int32_t number;
    std::int32_t user = 7;
};

// The head takes 72 bytes, with the branch at 42 and the count at 70, and each trade 96. As
// announced changes only the count, a packet of one trade announcing 2 still has 72 + 96 = 168
// bytes where 264 are promised.
QByteArray TradesRecords(std::int16_t branch, const std::vector<TradesRow>& trades,
                         int announced = -1) {
    PacketBuilder p(kTradesCode, 'R', 72 + 96 * int(trades.size()));
    p.I16(42, branch)
        .Text(44, "MUMBAI MAIN")
        .I16(70, std::int16_t(announced < 0 ? trades.size() : announced));
    int at = 72;
    for (const TradesRow& t : trades) {
        p.Text(at, t.strike == -1 ? "FUTCUR" : "OPTCUR")
            .Text(at + 6, t.symbol)
            .I32(at + 16, std::int32_t(ReportHostTime(2026, 3, 27, 12)))
            .I32(at + 20, t.strike)
            .Text(at + 24, t.optionType)
            .I16(at + 28, 1)
            .I32(at + 30, t.quantity)
            .I32(at + 34, t.price)
            .F64(at + 38, 2000 + t.number)
            .I32(at + 46, t.user)
            .I16(at + 50, t.buySell)
            .Text(at + 52, t.account)
            .Text(at + 62, t.participant)
            .U8(at + 84, t.flags)
            .I16(at + 86, t.activity)
            .I32(at + 88, t.number)
            .I32(at + 92, std::int32_t(ReportHostTime(2026, 3, 5, 11, 20, 5)));
        at += 96;
    }
    return p.Bytes();
}

class TradesReportTest : public ReportSandbox {
protected:
    // Every packet to the dispatcher, as the report window hands them.
    void Run(CDerivReportGenerator& g, const std::vector<QByteArray>& packets) {
        PrintOptionAnswerer no(false);
        // A failed ASSERT leaves Run alone, not the calling test, so the test goes on with the
        // packets after the failing one undelivered.
        for (const QByteArray& p : packets)
            ASSERT_EQ(g.DispatchReportPacket(p, 1), 1);
    }
    static QString Path(const char* name) {
        return QStringLiteral("D:\\ZovaCDData-PLW\\CDReports\\") + QLatin1String(name);
    }
};

// Trades of two contracts, a modification, a cancellation and a trade the host did not report.
std::vector<QByteArray> TradesStream(std::int16_t userType) {
    // The activity code sorts the rows: 2 is a plain trade, 5 and 6 the modification and the
    // cancellation, 7 the one not reported. The second record packet keeps branch and contract but
    // has user 8, so the user changes while the contract stays.
    return {
        TradesHeader(kTradesCode, userType),
        TradesRecords(
            3, {{"USDINR", -1, "XX", 1000, 832500000, 1, "ACC1", "12345", 0x90, 2, 11},
                {"USDINR", -1, "XX", 500, 832600000, 2, "ACC1", "12345", 0x00, 5, 12},
                {"USDINR", -1, "XX", 99, 1, 1, "HIDDEN", "12345", 0x80, 7, 13},
                {"EURINR", 905000000, "CE", 200, 1250000, 2, "ACC2", "PART0001", 0x80, 6, 14}}),
        TradesRecords(
            3, {{"EURINR", 905000000, "CE", 300, 1300000, 1, "ACC2", "12345", 0x10, 2, 15, 8}}),
        PacketBuilder(kTradesCode, 'T', 72).Bytes(),
    };
}

} // namespace

TEST_F(TradesReportTest, StreamsOfEachUserTypeGiveTheGoldenReportAndDataFiles) {
    for (const auto& [userType, letter] :
         std::vector<std::pair<std::int16_t, const char*>>{{0, "D"}, {4, "C"}, {5, "B"}}) {
        SCOPED_TRACE(userType);
        CDerivReportGenerator g;
        Run(g, TradesStream(userType));
        const QByteArray base = QByteArray("050300007.") + letter;
        ExpectGolden(Path(base + "TD"), QString::fromLatin1(base + "TD"));
        ExpectGolden(Path(base + "TT"), QString::fromLatin1(base + "TT"));
    }
    // The first round, user type 0, wrote this file; the later rounds use other letters and so
    // leave it in place.
    const QByteArray report = Get(Path("050300007.DTD"));
    // Every trade's second line carries its own carriage return before the file's line end;
    // the unreported trade is nowhere.
    EXPECT_EQ(report.count("\r\r\n"), 4);
    EXPECT_FALSE(report.contains("HIDDEN"));
    EXPECT_FALSE(Get(Path("050300007.DTT")).contains("HIDDEN"));
    // 83250.00 is the value of the first trade: 832500000 in 1e-7 units is 83.25, times 1000.
    for (const char* text : {"TMOD", "TCXL", "83250.00"})
        EXPECT_TRUE(report.contains(text)) << text;
}

TEST_F(TradesReportTest, TheSecondLineShowsTheAccountAloneOrTheParticipantInItsPlace) {
    CDerivReportGenerator g;
    Run(g, {TradesHeader(kTradesCode, 0),
            TradesRecords(3, {{"USDINR", -1, "XX", 1, 1, 1, "ACC1", "12345", 0, 2, 1},
                              {"USDINR", -1, "XX", 1, 1, 1, "ACC2", "PART0001", 0, 2, 2}})});
    // No trailer packet ends this stream, so the test closes the file itself to get the buffered
    // lines onto disk before reading them.
    g.ReportFile().close();
    const QList<QByteArray> lines = Get(Path("050300007.DTD")).split('\n');
    auto secondLineOf = [&lines](const char* tradeNumber) {
        // Trade number 1 is printed as "01" somewhere in columns 27 to 34; the line after the
        // match is the trade's second. The bound i + 1 keeps that line inside the list.
        for (qsizetype i = 0; i + 1 < lines.size(); ++i)
            if (lines[i].mid(27, 8).trimmed() == tradeNumber) return lines[i + 1];
        return QByteArray("<none>");
    };
    // The account alone: no participant characters after it.
    EXPECT_EQ(secondLineOf("01").left(18), QByteArray("ACC1").leftJustified(18, ' '));
    // Both differ from the TM id: only the participant, at column 18.
    EXPECT_EQ(secondLineOf("02").left(30), QByteArray(18, ' ') + "PART0001    ");
}

TEST_F(TradesReportTest, OnlyUnreportedTradesChangeNothing) {
    CDerivReportGenerator g;
    Run(g, {TradesHeader(kTradesCode, 5)});
    // A value that the packet does not hold: had the skipped trade touched the state, USDINR would
    // stand here. The same goes for user 9 in the packet against the 0 expected below.
    g.State().symbol = "KEPT";
    const qint64 before = g.ReportFile().size();
    g.WriteTradeRecords(
        TradesRecords(4, {{"USDINR", -1, "XX", 1, 1, 1, "ACC1", "12345", 0, 7, 1, 9}}));
    EXPECT_EQ(g.ReportFile().size(), before);
    EXPECT_EQ(g.State().symbol, "KEPT");
    EXPECT_EQ(g.State().userId, 0);
    EXPECT_EQ(g.State().totals[ReportTotalKind::kGrandBuy].quantity, 0);
}

TEST_F(TradesReportTest, PacketsAnnouncingMoreRecordsThanTheyHoldAreRefused) {
    const struct {
        std::int16_t code;
        int report;
    } cases[] = {{kTradesCode, kIntTradesDoneToday}, {kOrderLogCode, kIntOrderLog}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        CDerivReportGenerator g;
        Run(g, {TradesHeader(c.code, 0)});
        const qint64 before = g.ReportFile().size();
        QByteArray packet = TradesRecords(3, {{"USDINR", -1, "XX", 1, 1, 1, "A", "12345", 0, 2, 1}},
                                          c.code == kTradesCode ? 2 : 1);
        // Grows the one-trade packet from 168 to 237 bytes, against the 238 that one order needs.
        // The added bytes are not initialised, which does not matter as the length alone has to
        // cause the refusal.
        if (c.code == kOrderLogCode) packet.resize(72 + 165); // one byte short of an order
        c.code == kTradesCode ? g.WriteTradeRecords(packet) : g.WriteOrderLogRecords(packet);
        EXPECT_FALSE(g.IsComplete(c.report));
        EXPECT_EQ(g.ReportFile().size(), before);
    }
}

namespace {

// One order of the log; activity together with changingUser and exchangeAction decides which
// action text and origin the report prints, as the three rows in the test below show.
struct LoggedOrder {
    std::int32_t user;
    std::int16_t activity;
    std::int32_t changingUser;
    char exchangeAction;
    std::int32_t mf;
    std::uint16_t flags;
    std::int32_t disclosed = 0;
};

// Each order takes 166 bytes after a 72-byte head, and number rises from 3001 so that the orders
// stay distinct. All of them are for the same future and account; only what LoggedOrder holds
// varies.
QByteArray OrderLogRecords(std::int16_t branch, const std::vector<LoggedOrder>& orders) {
    PacketBuilder p(kOrderLogCode, 'R', 72 + 166 * int(orders.size()));
    p.I16(42, branch).Text(44, "MUMBAI MAIN").I16(70, std::int16_t(orders.size()));
    int at = 72;
    int number = 3001;
    for (const LoggedOrder& o : orders) {
        p.Text(at, "FUTCUR")
            .Text(at + 6, "USDINR")
            .I32(at + 16, std::int32_t(ReportHostTime(2026, 3, 27, 12)))
            .I32(at + 20, -1)
            .Text(at + 24, "XX")
            .I16(at + 28, 1)
            .F64(at + 30, number++)
            .I32(at + 38, 400)
            .I32(at + 42, 300)
            .I32(at + 46, o.disclosed)
            .I32(at + 54, 832500000)
            .I32(at + 62, o.mf)
            .Text(at + 70, "ACC1")
            .Text(at + 80, "NOTE")
            .Text(at + 104, "C")
            .Text(at + 106, "12345")
            .I32(at + 118, std::int32_t(ReportHostTime(2026, 3, 5, 9, 30, 0)))
            .Text(at + 122, "RAVI KUMAR")
            .I32(at + 148, o.user)
            .I16(at + 152, 2)
            .I16(at + 154, o.activity)
            .I16(at + 156, 2)
            .I32(at + 158, o.changingUser)
            .U8(at + 162, std::uint8_t(o.exchangeAction))
            .I16(at + 164, std::int16_t(o.flags));
        at += 166;
    }
    return p.Bytes();
}

} // namespace

TEST_F(TradesReportTest, OrderLogOfTwoUsersOfOneBranchGivesTheGoldenFiles) {
    CDerivReportGenerator g;
    Run(g, {TradesHeader(kOrderLogCode, 4),
            OrderLogRecords(3, {{7, 4, 0, 0x40, 0, 0x0008},
                                {7, 3, 25, 0, 60, 0x0008, 100},
                                {8, 8, 0, 0, 50, 0x8000}}),
            PacketBuilder(kOrderLogCode, 'T', 72).Bytes()});
    ExpectGolden(Path("050300007.COL"), QStringLiteral("050300007.COL"));
    ExpectGolden(Path("050300007.CLD"), QStringLiteral("050300007.CLD"));
    const QByteArray report = Get(Path("050300007.COL"));
    // A modification by the exchange, a cancellation by dealer 25, a system cancellation.
    for (const char* text : {"OMOD", "OCXL", "SYS CXL"})
        EXPECT_TRUE(report.contains(text)) << text;
    // The remarks leave "BY EXCHANGE" whole.
    EXPECT_TRUE(report.contains("UNCOVERED   BY EXCHANGE NOTE"));
    EXPECT_TRUE(report.contains("OCXL            UNCOVERED   25"));
    // The page header opens dealer 7; dealer 8 of the same branch gets the branch and dealer
    // lines after a blank line.
    EXPECT_EQ(report.count("DEALER ID:  7"), 1);
    // Lines are 155 columns wide: the 13 characters of the branch line plus 142 spaces.
    EXPECT_TRUE(report.contains(QByteArray(155, ' ') + "\r\nBRANCH ID:  3" + QByteArray(142, ' ') +
                                "\r\nDEALER ID:  8"));
    // An MF quantity without its flag is shown nowhere; with it, on the line and in the data.
    EXPECT_FALSE(report.contains("       60"));
    const QList<QByteArray> data = Get(Path("050300007.CLD")).split('\n');
    // The data file has no heading, so index 1 is the second order and index 2 the third; the size
    // check keeps both reads inside the list.
    ASSERT_GE(data.size(), 3);
    EXPECT_EQ(data[1].mid(108, 9).trimmed(), "");
    EXPECT_EQ(data[2].mid(108, 9).trimmed(), "50");
    EXPECT_EQ(data[2].mid(212).trimmed(), "SYS CXL");
}
