/*
 * Builds statistics packets byte by byte and hands them straight to the writer methods of
 * CDerivReportGenerator, then checks the written files and the totals kept in memory. The full run
 * follows a fixed order: header packet, both files opened, heading lines, record packets, totals,
 * close. Record packets add to running totals per market type and overall, which the test passes
 * back for printing. The other tests cover a short packet, rounding and the index line.
 */
#include "reports/DerivReportGenerator.h"
#include "tests/reports/ReportTestSupport.h"

#include <vector>

namespace {

constexpr std::int16_t kStatisticsCode = 1833;

struct StatisticsContract {
    const char* symbol;
    std::int32_t strike;
    const char* optionType;
    std::int16_t marketType;
    std::int32_t high;
    std::int32_t low;
    std::int32_t quantity;
    double value; // 1e-7 units
};

// Lays out a 44-byte head with the record count at 42, then 74 bytes per contract; one contract
// makes 44 + 74 = 118 bytes. A non-negative announced replaces the count alone, not the bytes,
// which is how a test gets a packet that promises too much.
QByteArray StatisticsRecords(const std::vector<StatisticsContract>& contracts, int announced = -1) {
    PacketBuilder p(kStatisticsCode, 'R', 44 + 74 * int(contracts.size()));
    p.I16(42, std::int16_t(announced < 0 ? contracts.size() : announced));
    int at = 44;
    for (const StatisticsContract& c : contracts) {
        p.Text(at, c.strike == -1 ? "FUTCUR" : "OPTCUR")
            .Text(at + 6, c.symbol)
            .I32(at + 16, std::int32_t(ReportHostTime(2026, 3, 27, 12)))
            .I32(at + 20, c.strike)
            .Text(at + 24, c.optionType)
            .I16(at + 28, c.marketType)
            .I32(at + 30, 832000000)
            .I32(at + 34, c.high)
            .I32(at + 38, c.low)
            .I32(at + 42, 832500000)
            .I32(at + 46, c.quantity)
            .F64(at + 50, c.value)
            .I32(at + 58, 831000000)
            .I32(at + 62, 12000)
            .I32(at + 66, -300);
        at += 74;
    }
    return p.Bytes();
}

QByteArray StatisticsHeader() {
    PacketBuilder p(kStatisticsCode, 'H', 108);
    p.I32(42, std::int32_t(ReportHostTime(2026, 3, 5, 18, 0, 0)))
        .Text(48, "12345")
        .Text(53, "ZOVA SECURITIES PVT LTD")
        .I32(78, 7)
        .Text(82, "RAVI KUMAR");
    return p.Bytes();
}

} // namespace

class StatisticsReportTest : public ReportSandbox {};

TEST_F(StatisticsReportTest, ContractsOfTwoMarketTypesGiveTheGoldenFilesAndTotals) {
    CDerivReportGenerator g;
    g.ProcessReportHeader(StatisticsHeader());
    ASSERT_EQ(g.OpenReportFile(g.ReportFile(), g.State().reportPath, 4), 1);
    ASSERT_EQ(g.OpenReportFile(g.DataFile(), g.State().dataPath, 4), 1);
    g.WriteExchangeLine();
    g.WriteReportHeader();
    g.WriteStatisticsRecords(StatisticsRecords({
        {"USDINR", -1, "XX", 1, 833000000, 831000000, 1000, 1.23456789e14},
        {"USDINR", 835000000, "CE", 1, 0, 0, 0, 0},       // not traded
        {"USDINR", 0, "PE", 1, 2000000, 1000000, 5, 5e9}, // a strike text of "0..." is blank
    }));
    g.WriteStatisticsRecords(
        StatisticsRecords({{"EURINR", -1, "XX", 4, 905000000, 904000000, 20, 1.8e11}}));
    // A reference to the generator's own totals: after the second packet the type totals are those
    // of type 4, while the grand totals span both types.
    auto& t = g.StatsTotals();
    g.WriteStatisticsTotals({}, 0, t.typeQuantity, t.typeValue);
    g.WriteStatisticsTotals({}, 1, t.grandQuantity, t.grandValue);
    g.WriteStatisticsTotals({}, 2, 1, 1); // nothing
    // Closing flushes both files, so that the comparison below reads their full content from disk.
    g.ReportFile().close();
    g.DataFile().close();
    const QString report = g.State().reportPath;
    const QString data = g.State().dataPath;
    ExpectGolden(report, QStringLiteral("050300007.MS"));
    ExpectGolden(data, QStringLiteral("050300007.MD"));

    const QList<QByteArray> lines = Get(report).split('\n');
    auto lineAfter = [&lines](const QByteArray& start) {
        for (qsizetype i = 0; i + 1 < lines.size(); ++i)
            if (lines[i].startsWith(start)) return lines[i + 1];
        return QByteArray("<none>");
    };
    // 1.23456789e14 raw is 123.46 lakhs, ending at column 80.
    EXPECT_EQ(lineAfter(" FUTCURUSDINR").mid(75, 6), "123.46");
    EXPECT_TRUE(Get(report).contains("*OPTCURUSDINR       27 MAR 2026  83.5000000 CE"));
    EXPECT_TRUE(g.Footnote());
    EXPECT_EQ(g.StatisticsRecordCount(), 4);
    // Totals of type 1 when type 4 begins, of type 4 and the grand totals at the end.
    EXPECT_TRUE(g.KeptTotalText(0, 1, false).startsWith("TOTAL TRADED QTY  (NORMAL MARKET) :"));
    // 1000 + 0 + 5 from the first packet; the untraded contract counts as a record but adds
    // nothing here.
    EXPECT_EQ(g.KeptTotalText(0, 1, false).mid(65, 9).trimmed(), "1005");
    EXPECT_EQ(g.KeptTotalText(0, 1, true).mid(78, 6), "123.46");
    EXPECT_TRUE(g.KeptTotalText(0, 4, true).startsWith("TOTAL TRADED VALUE IN Lacs (AUCTION"));
    EXPECT_EQ(g.KeptTotalText(0, 5, false).mid(65, 9).trimmed(), "1025");
    // 1.23456789e14 + 5e9 + 1.8e11 is 1.23641789e14 raw; at 1e12 raw to the lakh that is 123.64.
    EXPECT_EQ(g.KeptTotalText(0, 5, true).mid(78, 6), "123.64");
}

TEST_F(StatisticsReportTest, APacketAnnouncingMoreThanItHoldsIsRefused) {
    CDerivReportGenerator g;
    // One record of 74 bytes under a count of 2: nothing is taken, not even the record that is
    // whole.
    g.WriteStatisticsRecords(StatisticsRecords({{"USDINR", -1, "XX", 1, 1, 1, 1000, 1e12}}, 2));
    EXPECT_TRUE(g.StatisticsIncomplete());
    EXPECT_EQ(g.StatsTotals().grandQuantity, 0);
    EXPECT_EQ(g.StatisticsRecordCount(), 0);
}

TEST_F(StatisticsReportTest, RoundingAndTheIndexSummary) {
    EXPECT_NEAR(CDerivReportGenerator::RoundToHundredths(1.23456789e14, false), 123.46, 1e-9);
    // With true the raw value counts as 1e-7 units, not lakhs: 0.994 falls to 0.99 and 0.995 rises
    // to 1.00.
    EXPECT_NEAR(CDerivReportGenerator::RoundToHundredths(9940000, true), 0.99, 1e-9);
    EXPECT_NEAR(CDerivReportGenerator::RoundToHundredths(9950000, true), 1.00, 1e-9);
    CDerivReportGenerator g;
    PacketBuilder p(1836, 'R', 72);
    p.I32(56, 2012345).I32(60, 2030000).I32(64, 1999950).I32(68, 2010000);
    g.WriteIndexSummary(p.Bytes());
    // Index values travel in hundredths, 2012345 printing as 20123.45; the label fills 40 columns
    // and the four values 10 each, which makes the 80 compared.
    EXPECT_EQ(g.Line().left(80), QByteArray("     Market Index").leftJustified(40, ' ') +
                                     "  20123.45  20300.00  19999.50  20100.00");
}
