// The market indices report: the sub-sector values of 1839 go into the index-composition store
// of the common database, and the 1836 trailer lists the store's industries, sectors and
// sub-sectors under the summary line.

#include "localdb/IndexReportRecords.h"
#include "localdb/RecordTypes.h"
#include "reports/DerivReportGenerator.h"
#include "reports/ReportPackets.h"
#include "tests/localdb/ReferenceDbFixture.h"
#include "tests/reports/ReportTestSupport.h"

#include <QDir>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace {

// Plays one market indices report into a CDerivReportGenerator, packet by packet, and checks both
// ends: the rows read back from the store and the text file the trailer leaves on disk. The order
// of calls matters: header, first summary, records, trailer, since the first summary empties the
// store and the listing shows what the store holds when the trailer comes. Sub-sectors arrive by
// packet, while the industry and the sector are stored directly. The fixture points the
// process-wide DataPaths inputs at drive D and puts the former ones back.
struct IndexReportSub {
    const char* name;
    std::int32_t value; // hundredths
};

// A negative announced writes the true row count; any other value goes into recordCount as it is,
// while the packet length still follows subs. One row with announced 2 thus makes a packet that
// claims a row it has no bytes for.
QByteArray IndexReportSubSectors(const char* industry, const char* sector,
                      const std::vector<IndexReportSub>& subs, int announced = -1) {
    const int fixed = int(sizeof(SubSectorIndexPacket));
    const int entry = int(sizeof(SubSectorIndexEntry));
    PacketBuilder p(1839, 'R', fixed + entry * int(subs.size()));
    p.Text(offsetof(SubSectorIndexPacket, industry), industry)
        .Text(offsetof(SubSectorIndexPacket, sector), sector)
        .I16(offsetof(SubSectorIndexPacket, recordCount),
             std::int16_t(announced < 0 ? subs.size() : announced));
    // Rows follow the fixed part without gaps, so row i starts at fixed + i * entry.
    int at = fixed;
    for (const IndexReportSub& s : subs) {
        p.Text(at + int(offsetof(SubSectorIndexEntry, subSector)), s.name)
            .I32(at + int(offsetof(SubSectorIndexEntry, value)), s.value);
        at += entry;
    }
    return p.Bytes();
}

class IndexReportTest : public ReferenceDbFixture {
protected:
    void SetUp() override {
        ReferenceDbFixture::SetUp();
        ASSERT_TRUE(zfs::EnsureStandardDrives());
        m_oldInputs = DataPaths::GetInputs();
        DataPaths::Inputs inputs;
        // The written report is looked for on this drive further down; the report drive is left
        // empty.
        inputs.dataDrive = [](int) { return QStringLiteral("D"); };
        inputs.reportDrive = [](int) { return QString(); };
        inputs.userId = [](int) { return std::int32_t(7); };
        DataPaths::SetInputs(std::move(inputs));
    }
    void TearDown() override {
        DataPaths::SetInputs(m_oldInputs);
        ReferenceDbFixture::TearDown();
    }
    static std::vector<SubSectorRecord> StoredSubSectors() {
        // Zeroed first, so whatever the key holds besides industry and sector stays empty.
        SubSectorKey key{};
        SetFieldText(key.industry, "BANKS");
        SetFieldText(key.sector, "PUBLIC");
        std::vector<SubSectorRecord> out;
        Db().ReadSubSectorRecords(key, &out);
        return out;
    }
    static QByteArray Header() {
        PacketBuilder p(1836, 'H', 108);
        // Offsets are plain numbers here: the five characters of "12345" fill 48 to 52 and the
        // name starts right after, at 53.
        p.I32(42, std::int32_t(ReportHostTime(2026, 3, 5, 18, 0, 0)))
            .Text(48, "12345")
            .Text(53, "ZOVA SECURITIES PVT LTD")
            .I32(78, 7);
        return p.Bytes();
    }
    static QByteArray Summary() {
        PacketBuilder p(1836, 'R', 72);
        // Four 4-byte values side by side; the last ends at 72, the packet's length.
        p.I32(56, 2012345).I32(60, 2030000).I32(64, 1999950).I32(68, 2010000);
        return p.Bytes();
    }

private:
    DataPaths::Inputs m_oldInputs;
};

} // namespace

TEST_F(IndexReportTest, SubSectorRowsAreStoredAndTheTrailerListsThemUnderTheirSector) {
    CDerivReportGenerator g;
    PrintOptionAnswerer no(false);
    ASSERT_EQ(g.DispatchReportPacket(Header(), 1), 1);
    // The first summary starts the report and empties the store of the last one.
    ASSERT_EQ(g.DispatchReportPacket(Summary(), 1), 1);
    // Stored after the first summary, which would otherwise wipe it. The four values differ, so a
    // swapped column shows: 150025 must print as 1500.25 in the first one.
    IndustryRecord industry{};
    SetFieldText(industry.name, "BANKS");
    industry.value[0] = 150025;
    industry.value[1] = 151000;
    industry.value[2] = 149900;
    industry.value[3] = 150500;
    Store(ComRec::INDUSTRY, industry);
    SectorRecord sector{};
    SetFieldText(sector.industry, "BANKS");
    SetFieldText(sector.sector, "PUBLIC");
    sector.value = 98765;
    Store(ComRec::SECTOR, sector);

    // The names are not in alphabetical order, so the checks can tell arrival order from a sorted
    // list, which would put MICRO before SMALL. The values 7 and 1 test the zero padding of the
    // hundredths: 0.07 and 0.01.
    ASSERT_EQ(g.DispatchReportPacket(IndexReportSubSectors("BANKS", "PUBLIC", {{"LARGE", 123456}, {"SMALL", 7}, {"MICRO", 1}}),
                                     1),
              1);
    // A packet announcing more rows than it holds adds none of them.
    ASSERT_EQ(g.DispatchReportPacket(IndexReportSubSectors("BANKS", "PUBLIC", {{"MIDDLE", 1}}, 2), 1), 1);
    const std::vector<SubSectorRecord> rows = StoredSubSectors();
    // Three and not four, so MIDDLE was left out although its packet was also answered with 1. The
    // assertion also guards the indexing below.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_STREQ(rows[0].industry, "BANKS");
    EXPECT_STREQ(rows[0].sector, "PUBLIC");
    EXPECT_STREQ(rows[0].subSector, "LARGE");
    EXPECT_EQ(rows[0].value, 123456);
    EXPECT_STREQ(rows[1].subSector, "SMALL");
    EXPECT_EQ(rows[1].value, 7);
    EXPECT_STREQ(rows[2].subSector, "MICRO");

    ASSERT_EQ(g.DispatchReportPacket(PacketBuilder(1836, 'T', 72).I32(42, 4).Bytes(), 1), 1);
    const QString folder = zfs::NativePath(QStringLiteral("D:\\ZovaCDData-PLW\\CDReports"));
    const QStringList written = QDir(folder).entryList({QStringLiteral("*.DIN")}, QDir::Files);
    // On failure the message lists everything in the folder, whatever its extension.
    ASSERT_EQ(written.size(), 1) << QDir(folder).entryList().join(' ').toStdString();
    QFile file(folder + QLatin1Char('/') + written[0]);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Gives the first line holding the text, or a marker that makes a failed comparison readable.
    auto lineWith = [&](const char* text) {
        for (const QByteArray& l : lines)
            if (l.contains(text)) return l;
        return QByteArray("<none>");
    };
    // Industry at column 8 with its four values from column 40, sector at 15 and sub-sectors at
    // 20 with their values at column 70, in hundredths.
    EXPECT_EQ(lineWith("BANKS").left(80), QByteArray(8, ' ') + QByteArray("BANKS").leftJustified(32) +
                                              "   1500.25   1510.00   1499.00   1505.00");
    // Each expected line is 80 characters, here 15 + 55 + 10, so left(80) compares up to the end
    // of the value columns and ignores what follows, such as a carriage return left by the split.
    EXPECT_EQ(lineWith("PUBLIC").left(80),
              QByteArray(15, ' ') + QByteArray("PUBLIC").leftJustified(55) + "    987.65");
    EXPECT_EQ(lineWith("LARGE").left(80),
              QByteArray(20, ' ') + QByteArray("LARGE").leftJustified(50) + "   1234.56");
    EXPECT_EQ(lineWith("SMALL").left(80),
              QByteArray(20, ' ') + QByteArray("SMALL").leftJustified(50) + "      0.07");
    EXPECT_EQ(lineWith("MICRO").left(80),
              QByteArray(20, ' ') + QByteArray("MICRO").leftJustified(50) + "      0.01");
    EXPECT_EQ(lineWith("MIDDLE"), "<none>");
    // In that order, under the summary line.
    EXPECT_LT(lines.indexOf(lineWith("Market Index")), lines.indexOf(lineWith("BANKS")));
    EXPECT_LT(lines.indexOf(lineWith("BANKS")), lines.indexOf(lineWith("PUBLIC")));
    EXPECT_LT(lines.indexOf(lineWith("PUBLIC")), lines.indexOf(lineWith("LARGE")));
    EXPECT_LT(lines.indexOf(lineWith("LARGE")), lines.indexOf(lineWith("SMALL")));
    EXPECT_LT(lines.indexOf(lineWith("SMALL")), lines.indexOf(lineWith("MICRO")));
    // Each sub-sector once: the listing ends.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const QByteArray& l) { return l.contains("SMALL"); }),
              1);
}
