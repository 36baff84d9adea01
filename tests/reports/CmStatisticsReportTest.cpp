// The capital market's market statistics and market indices reports: their report and data
// files from packets, the index composition listed at the trailer, the stored copy, and the
// statistics report drawn on the printer's device context.

#include "localdb/IndexReportRecords.h"
#include "localdb/RecordTypes.h"
#include "printing/PrinterDC.h"
#include "reports/CmReportGenerator.h"
#include "reports/ReportPackets.h"
#include "tests/localdb/ReferenceDbFixture.h"
#include "tests/reports/ReportTestSupport.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace {

// The D is the data drive that SetUp hands to DataPaths, so the two have to change together.
const QString kCmStatsFolder = QStringLiteral("D:\\ZovaPlusData-PLW\\CMReports\\");

// One statistics line, filled by position. The value is a double because an amount in paise can
// outgrow 32 bits: the 1.8123e12 used for INFY is far beyond the limit of about 2.1e9.
struct CmStatsRow {
    const char* symbol;
    const char* series; // "  ": a line without a series
    std::int16_t book;
    std::int32_t open, high, low, close; // paise
    std::int32_t quantity;               // without a series: a percentage in hundredths
    double value;                        // paise
    std::int32_t previous, high52, low52;
    // Four characters that take the last bytes of the 58-byte record, 54 to 57.
    const char* indicator;
};

// User type 0 and user 23 give names that start with 15060023 and an extension that starts with D.
// The code alone chooses between statistics and indices.
QByteArray CmStatsHeader(std::int16_t code) {
    PacketBuilder p(code, 'H', 108);
    p.I32(42, std::int32_t(ReportHostTime(2026, 6, 15, 18, 0, 0)))
        .I16(46, 0)
        .Text(48, "12345")
        .Text(53, "ZOVA SECURITIES PVT LTD")
        .I16(78, 23);
    return p.Bytes();
}

// The length follows the rows given, and announced changes the count at 42 alone. One row
// announced as three makes 102 bytes where 44 + 3 x 58 = 218 would be needed.
QByteArray CmStatsRecords(const std::vector<CmStatsRow>& rows, int announced = -1) {
    PacketBuilder p(1833, 'R', 44 + 58 * int(rows.size()));
    p.I16(42, std::int16_t(announced < 0 ? int(rows.size()) : announced));
    int at = 44;
    for (const CmStatsRow& r : rows) {
        p.Text(at, r.symbol)
            .Text(at + 10, r.series)
            .I16(at + 12, r.book)
            .I32(at + 14, r.open)
            .I32(at + 18, r.high)
            .I32(at + 22, r.low)
            .I32(at + 26, r.close)
            .I32(at + 30, r.quantity)
            .F64(at + 34, r.value)
            .I32(at + 42, r.previous)
            .I32(at + 46, r.high52)
            .I32(at + 50, r.low52)
            .Text(at + 54, r.indicator);
        at += 58;
    }
    return p.Bytes();
}

// A mark carries no data, so code, type and the 44 bytes of length are all it has.
QByteArray CmStatsMark(char type) {
    return PacketBuilder(1833, type, 44).Bytes();
}

// A statistics stream: normal book with a percentage line and a security traded only in other
// segments (the asterisk), an odd-lot book after 'D', and a packet too short for its count.
std::vector<QByteArray> CmStatsStream() {
    // The 1234 in the NIFTY line stands for 12.34 per cent. TCS has a quantity but no prices and
    // no value, which makes it the asterisk case. The packet that is too short sits between good
    // ones, so the lines after it show that the report goes on.
    return {
        CmStatsHeader(1833),
        CmStatsRecords({
            {"NIFTY", "  ", 1, 0, 0, 0, 0, 1234, 0, 0, 0, 0, "    "},
            {"INFY", "EQ", 1, 150000, 152550, 149000, 151025, 120000, 1.8123e12, 149500,
             199900, 120000, " Y  "},
            {"TCS", "EQ", 1, 0, 0, 0, 0, 500, 0, 310000, 420000, 290000, "    "},
        }),
        CmStatsRecords({{"WIPRO", "EQ", 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, "    "}}, 3),
        CmStatsMark('D'),
        CmStatsRecords({
            {"INFY", "EQ", 2, 150500, 150500, 150500, 150500, 7, 1053500, 149500, 199900,
             120000, "    "},
        }),
        PacketBuilder(1833, 'T', 72).Bytes(),
    };
}

// A record has 24 bytes of name and eight 32-bit values, 56 of its 60 bytes; the last four are not
// set here. In these rows the sixth value is the change from the first to the fifth in hundredths
// of a per cent: (2255575 - 2245010) / 2245010 is 0.47 per cent, so 47.
QByteArray CmIndexRecords(int announced = -1) {
    struct Row {
        const char* name;
        std::int32_t values[8];
    };
    const Row rows[] = {
        {"NIFTY 50", {2245010, 2250000, 2260025, 2240000, 2255575, 47, 2600000, 2100000}},
        {"NIFTY BANK", {4800000, 4790000, 4810000, 4750000, 4760050, -83, 5300000, 4400000}},
    };
    PacketBuilder p(1836, 'R', 44 + 60 * 2);
    p.I16(42, std::int16_t(announced < 0 ? 2 : announced));
    int at = 44;
    for (const Row& r : rows) {
        p.Text(at, r.name);
        for (int k = 0; k < 8; ++k)
            p.I32(at + 24 + 4 * k, r.values[k]);
        at += 60;
    }
    return p.Bytes();
}

// Takes sizes and offsets from the packet structs and so follows a change in their layout, while
// the builders above have their offsets written out and would need editing.
QByteArray CmSubSectors(const char* industry, const char* sector,
                        const std::vector<std::pair<const char*, std::int32_t>>& subs) {
    const int fixed = int(sizeof(SubSectorIndexPacket));
    const int entry = int(sizeof(SubSectorIndexEntry));
    PacketBuilder p(1839, 'R', fixed + entry * int(subs.size()));
    p.Text(offsetof(SubSectorIndexPacket, industry), industry)
        .Text(offsetof(SubSectorIndexPacket, sector), sector)
        .I16(offsetof(SubSectorIndexPacket, recordCount), std::int16_t(subs.size()));
    int at = fixed;
    for (const auto& [name, value] : subs) {
        p.Text(at + int(offsetof(SubSectorIndexEntry, subSector)), name)
            .I32(at + int(offsetof(SubSectorIndexEntry, value)), value);
        at += entry;
    }
    return p.Bytes();
}

// A printer that keeps the rows it was given ("<row> <text>") and its page and document calls;
// given an output file, it writes them there at the document's end, as a printer writes its
// output to a file port. It refuses the `nth` call named `refused` (an end of the document it
// refuses still writes the file).
class CmStatsDevice final : public CPrinterDevice {
public:
    // Holds a reference to the caller's list, which must outlive the device. In return the calls
    // can still be read when the device is gone.
    explicit CmStatsDevice(QStringList& calls, QString refused = QString(), int nth = 1)
        : m_calls(calls), m_refused(std::move(refused)), m_nth(nth) {}
    // At 36 units a character and 53 a line, the page is 150 columns wide and holds 45 whole
    // lines.
    QSize PhysicalPageSize() const override { return {5400, 2400}; }
    QPoint PrintingOffset() const override { return {0, 0}; }
    bool DefaultTextMetrics(PrinterTextMetrics& metrics) const override {
        metrics = {50, 10, 36}; // char width 36, line height 53
        return true;
    }
    bool StartDoc(const QString&) override { return Log(QStringLiteral("StartDoc")); }
    bool StartPage() override { return Log(QStringLiteral("StartPage")); }
    bool EndPage() override { return Log(QStringLiteral("EndPage")); }
    // The result of the call is tested last, so a refused end still writes the file first. The
    // file holds the whole list, EndDoc included, which is what the print tests expect to find in
    // the spooled job.
    bool EndDoc() override {
        const bool ended = Log(QStringLiteral("EndDoc"));
        if (m_output.isEmpty()) return ended;
        QFile file(m_output);
        return file.open(QIODevice::WriteOnly) &&
               file.write(m_calls.join(QLatin1Char('\n')).toLatin1() + '\n') > 0 && ended;
    }
    // Goes straight to the list and not through Log, so this call cannot be refused.
    bool SetOutputFile(const QString& path) override {
        m_calls << QStringLiteral("Output ") + QFileInfo(path).fileName();
        m_output = path;
        return true;
    }
    // A wrong font or a left margin other than one character leaves a question mark among the
    // calls. Blank rows are skipped, and the row number is y / 53, so text at y 106 is kept as row
    // 2.
    void TextOut(int x, int y, const QString& text, const QFont& font) override {
        if (font.family() != QStringLiteral("Courier New") || x != 36) Log(QStringLiteral("?"));
        if (!text.trimmed().isEmpty())
            Log(QStringLiteral("%1 %2").arg(y / 53, 2).arg(QString(text).remove(QRegularExpression(
                                                              QStringLiteral("\\s+$")))));
    }

private:
    // The call is added before it is counted, so nth counts from 1. For StartPage and 2 the first
    // start succeeds, the second is refused and a third succeeds again. The empty default name
    // matches no call made here.
    bool Log(const QString& call) {
        m_calls << call;
        return call != m_refused || m_calls.count(call) != m_nth;
    }
    QStringList& m_calls;
    QString m_refused;
    int m_nth;
    QString m_output;
};

} // namespace

// Needs the reference database because the index report lists industries and sectors from the
// store. Drives and user are fixed, and a spooler that records its jobs stands in for the real
// one.
class CmStatisticsReportTest : public ReferenceDbFixture {
protected:
    void SetUp() override {
        ReferenceDbFixture::SetUp();
        ASSERT_TRUE(zfs::EnsureStandardDrives());
        // These inputs are shared beyond the fixture, so the old ones are kept for TearDown to put
        // back.
        m_oldInputs = DataPaths::GetInputs();
        DataPaths::Inputs inputs;
        inputs.dataDrive = [](int) { return QStringLiteral("D"); };
        inputs.reportDrive = [](int) { return QString(); };
        inputs.userId = [](int) { return std::int32_t(23); };
        DataPaths::SetInputs(std::move(inputs));
        // The maker captures this, so TearDown has to clear it before the fixture and its list of
        // jobs are gone.
        CPrinterDC::SetSpoolerMaker([this] { return std::make_unique<ReportListSpooler>(&jobs); });
    }
    void TearDown() override {
        CPrinterDC::SetDeviceMaker({});
        CPrinterDC::SetSpoolerMaker({});
        DataPaths::SetInputs(m_oldInputs);
        ReferenceDbFixture::TearDown();
    }
    // A file that cannot be opened gives a marker and not empty bytes, so it is not taken for an
    // empty file.
    static QByteArray Get(const QString& path) {
        QFile file(zfs::NativePath(path));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    static bool Exists(const QString& path) { return QFile::exists(zfs::NativePath(path)); }
    static void ExpectGolden(const QString& path, const QString& golden) {
        const QByteArray written = Get(path);
        QFile f(SourcePath("tests/reports/goldens/") + golden);
        // With this variable set the output becomes the new golden and nothing is compared, so
        // such a run says nothing about whether the output is right.
        if (qEnvironmentVariableIsSet("ZOVA_WRITE_GOLDENS")) {
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(written);
            return;
        }
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << golden.toStdString();
        EXPECT_EQ(written, f.readAll()) << golden.toStdString();
    }
    // Print questions are not answered here, so a test keeps its own PrintOptionAnswerer alive
    // across the call. A failed ASSERT leaves Run and not the test.
    static void Run(CCmReportGenerator& g, const std::vector<QByteArray>& packets) {
        for (const QByteArray& packet : packets)
            ASSERT_EQ(g.DispatchReportPacket(packet, 0), 1) << packet[40];
    }

    SpooledJobs jobs; // what reached the printer raw

private:
    DataPaths::Inputs m_oldInputs;
};

TEST_F(CmStatisticsReportTest, AStatisticsStreamGivesItsGoldenFilesAndAStoredCopyWithPrintingOff) {
    CCmReportGenerator g;
    PrintOptionAnswerer no(false);
    Run(g, CmStatsStream());
    ExpectGolden(kCmStatsFolder + QStringLiteral("15060023.DMS"), QStringLiteral("15060023.DMS"));
    ExpectGolden(kCmStatsFolder + QStringLiteral("15060023.DMD"), QStringLiteral("15060023.DMD"));
    // The packet announcing three records where it holds one wrote nothing.
    EXPECT_EQ(Get(kCmStatsFolder + QStringLiteral("15060023.DMD")).count('\n'), 4);
    // The four data lines counted above are three of the normal book and one of the odd-lot book.
    EXPECT_FALSE(Get(kCmStatsFolder + QStringLiteral("15060023.DMS")).contains("WIPRO"));
    // Not printed, the stored copy is still the whole report.
    EXPECT_EQ(Get(kCmStatsFolder + QStringLiteral("TRPT0000.A04")),
              Get(kCmStatsFolder + QStringLiteral("15060023.DMS")));
    // One question covers the whole report, although the stream holds two books.
    EXPECT_EQ(no.questions, QStringList{QStringLiteral("Do you want to print Broadcast Reports ?")});
}

TEST_F(CmStatisticsReportTest, AnIndexReportListsTheIndustriesSectorsAndSubSectorsOf1839) {
    CCmReportGenerator g;
    PrintOptionAnswerer no(false);
    Run(g, {CmStatsHeader(1836), CmIndexRecords()});
    // The industries and sectors of the composition, as the store holds them.
    IndustryRecord industry{};
    SetFieldText(industry.name, "BANKS");
    industry.value[0] = 150025;
    industry.value[1] = 151000;
    industry.value[2] = 149900;
    industry.value[3] = 150500;
    // Has to be in the store before the trailer comes, which is when the composition is listed.
    // The index records may be processed earlier.
    Store(ComRec::INDUSTRY, industry);
    // The sectors and the 1839 packets name their industry as text, so the spelling has to be the
    // same in all of them.
    for (const char* name : {"PRIVATE", "PUBLIC"}) {
        SectorRecord sector{};
        SetFieldText(sector.industry, "BANKS");
        SetFieldText(sector.sector, name);
        sector.value = 98765;
        Store(ComRec::SECTOR, sector);
    }
    // PUBLIC arrives before PRIVATE, the reverse of the order in which the sectors were stored, so
    // the golden files also settle the order of the listing.
    Run(g, {CmIndexRecords(3), // more records announced than held: nothing written
            CmSubSectors("BANKS", "PUBLIC", {{"LARGE", 123456}, {"SMALL", 7}}),
            CmSubSectors("BANKS", "PRIVATE", {{"MIDDLE", 5000}}),
            PacketBuilder(1836, 'T', 72).Bytes()});
    ExpectGolden(kCmStatsFolder + QStringLiteral("15060023.DIN"), QStringLiteral("15060023.DIN"));
    ExpectGolden(kCmStatsFolder + QStringLiteral("15060023.DID"), QStringLiteral("15060023.DID"));
    EXPECT_EQ(Get(kCmStatsFolder + QStringLiteral("TRPT00023.A05")),
              Get(kCmStatsFolder + QStringLiteral("15060023.DIN")));
}

TEST_F(CmStatisticsReportTest, APrintedStatisticsReportIsDrawnInCourierNewPageByPage) {
    QStringList calls;
    // Makes a new device on each request, all adding to the one list, so the list shows the calls
    // in the order they came.
    CPrinterDC::SetDeviceMaker([&calls] { return std::make_unique<CmStatsDevice>(calls); });
    CCmReportGenerator g;
    PrintOptionAnswerer yes(true);
    Run(g, CmStatsStream());
    QFile golden(SourcePath("tests/reports/goldens/15060023.DMS.print"));
    // Joined just as EndDoc writes its file, so the same bytes serve for the golden and for the
    // spooled job.
    const QByteArray drawn = calls.join(QLatin1Char('\n')).toLatin1() + '\n';
    // The same switch as in ExpectGolden, repeated here because the drawn text is in memory and
    // not in a report file.
    if (qEnvironmentVariableIsSet("ZOVA_WRITE_GOLDENS")) {
        ASSERT_TRUE(golden.open(QIODevice::WriteOnly));
        golden.write(drawn);
    } else {
        ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
        EXPECT_EQ(drawn, golden.readAll());
    }
    EXPECT_FALSE(calls.contains(QStringLiteral("?")));
    // The printer wrote into the print-copy file, which went to the printer raw, unchanged,
    // once, and is gone.
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].first, "MARK");
    EXPECT_EQ(jobs[0].second, drawn);
    EXPECT_FALSE(Exists(kCmStatsFolder + QStringLiteral("15060023.DPR")));
    // The path is emptied along with the file, so nothing points to a copy that no longer exists.
    EXPECT_TRUE(g.StatisticsPrintPath().isEmpty());
    EXPECT_EQ(Get(kCmStatsFolder + QStringLiteral("TRPT0000.A04")),
              Get(kCmStatsFolder + QStringLiteral("15060023.DMS")));
}

TEST_F(CmStatisticsReportTest, ADataFileGoneAtPrintTimeIsToldAndTheStoredCopyIsStillMade) {
    QStringList calls;
    CPrinterDC::SetDeviceMaker([&calls] { return std::make_unique<CmStatsDevice>(calls); });
    CCmReportGenerator g;
    PrintOptionAnswerer yes(true);
    std::vector<QByteArray> stream = CmStatsStream();
    // The trailer is held back so that the data file can be removed after the last record and
    // before the trailer starts the printing.
    const QByteArray trailer = stream.back();
    stream.pop_back();
    Run(g, stream);
    ASSERT_TRUE(QFile::remove(zfs::NativePath(kCmStatsFolder + QStringLiteral("15060023.DMD"))));
    Run(g, {trailer});
    std::vector<std::pair<QString, QString>> boxes;
    for (const win::MessageBoxRecord& b : BoxRecords())
        boxes.emplace_back(b.text, b.caption);
    // The cause comes first and the outcome second, and the comparison fixes that order.
    const std::vector<std::pair<QString, QString>> expected = {
        {QStringLiteral("File for MS Report cannot be opened for Printing"),
         QStringLiteral("Report Printing Error")},
        {QStringLiteral("MS Report cant be printed"), QStringLiteral("Report Printing Error")},
    };
    EXPECT_EQ(boxes, expected);
    // The missing file is noticed before a document is started, so the printer gets no empty job.
    EXPECT_FALSE(calls.contains(QStringLiteral("StartDoc")));
    EXPECT_TRUE(jobs.empty());
    EXPECT_EQ(Get(kCmStatsFolder + QStringLiteral("TRPT0000.A04")),
              Get(kCmStatsFolder + QStringLiteral("15060023.DMS")));
}

// A printout with a page or an end the printer refused is not sent raw as though it were whole:
// the page break between the book types (its end or the next page's start) or the last end.
TEST_F(CmStatisticsReportTest, APrintoutWhosePageOrEndIsRefusedIsToldAndNotSpooled) {
    // Each row names a call and which occurrence of it to refuse. StartPage has 2 because the
    // first one opens the document's first page and the second follows the page break.
    const struct {
        const char* call;
        int nth;
    } cases[] = {{"EndDoc", 1}, {"EndPage", 1}, {"StartPage", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.call) + " " + std::to_string(c.nth));
        QStringList calls;
        // Both captures refer to this turn of the loop; the next turn sets a new maker before it
        // prints. The list is new as well, so occurrences are counted from the start for each row.
        CPrinterDC::SetDeviceMaker([&calls, &c] {
            return std::make_unique<CmStatsDevice>(calls, QLatin1String(c.call), c.nth);
        });
        // The records add up over the loop, so each turn checks for one box more than before.
        const size_t boxes = BoxRecords().size();
        CCmReportGenerator g;
        PrintOptionAnswerer yes(true);
        Run(g, CmStatsStream());
        // The document is ended even after a refused page. Whether it is spooled depends on the
        // result of the calls and not on the file being there: the device writes it even when it
        // refuses EndDoc.
        EXPECT_EQ(calls.last(), QStringLiteral("EndDoc"));
        EXPECT_TRUE(jobs.empty());
        ASSERT_EQ(BoxRecords().size(), boxes + 1);
        EXPECT_EQ(BoxRecords().back().text, QStringLiteral("MS Report cant be printed"));
        // The stored copy is made all the same.
        EXPECT_EQ(Get(kCmStatsFolder + QStringLiteral("TRPT0000.A04")),
                  Get(kCmStatsFolder + QStringLiteral("15060023.DMS")));
    }
}

TEST_F(CmStatisticsReportTest, APrintedIndexReportIsDrawnFromItsDataFile) {
    QStringList calls;
    CPrinterDC::SetDeviceMaker([&calls] { return std::make_unique<CmStatsDevice>(calls); });
    CCmReportGenerator g;
    PrintOptionAnswerer yes(true);
    // No industry, sector or 1839 packet is added here; the index records are the data this test
    // supplies.
    Run(g, {CmStatsHeader(1836), CmIndexRecords(), PacketBuilder(1836, 'T', 72).Bytes()});
    QFile golden(SourcePath("tests/reports/goldens/15060023.DIN.print"));
    const QByteArray drawn = calls.join(QLatin1Char('\n')).toLatin1() + '\n';
    if (qEnvironmentVariableIsSet("ZOVA_WRITE_GOLDENS")) {
        ASSERT_TRUE(golden.open(QIODevice::WriteOnly));
        golden.write(drawn);
    } else {
        ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
        EXPECT_EQ(drawn, golden.readAll());
    }
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].second, drawn);
    // The print copy of the index report, as DPR is that of the statistics, removed once it is
    // spooled.
    EXPECT_FALSE(Exists(kCmStatsFolder + QStringLiteral("15060023.DPT")));
    // The stored copy comes from the report file and not from the drawn text, so printing does not
    // alter it.
    EXPECT_EQ(Get(kCmStatsFolder + QStringLiteral("TRPT00023.A05")),
              Get(kCmStatsFolder + QStringLiteral("15060023.DIN")));
}
