/*
 * Checks index sub-packets and turns the stored index composition into lines of text. A sub-sector
 * packet is unpacked into one database record per entry, each carrying the industry and sector
 * named once in the packet's fixed part. The listing goes the other way, stepping through
 * industries, sectors and sub-sectors by key and formatting the hundredths for display. The two
 * halves share no state but gLocalDB, and both do nothing to the store or the listing when it is
 * null.
 */
#include "reports/IndexComposition.h"

#include "localdb/IndexReportRecords.h"
#include "localdb/LocalDB.h"
#include "protocol/FieldText.h"
#include "protocol/Wire.h"
#include "reports/ReportPackets.h"

#include <QtGlobal>

#include <cstdio>
#include <cstring>
#include <optional>

namespace {

constexpr int kIndexCompositionValues = 1837;
constexpr int kIndexCompositionValue = 1838;
constexpr int kIndexCompositionSubSectors = 1839;

// The width of 10 right-aligns the number: 12345 hundredths become "    123.45", four spaces and
// six characters.
QByteArray IndexCompositionValue(std::int32_t hundredths) {
    char text[32];
    std::snprintf(text, sizeof text, "%10.2f", double(hundredths) * 0.01);
    return QByteArray(text);
}

} // namespace

bool StoreIndexSubPacket(QByteArrayView packet) {
    const std::optional<MessageHeader> header = ReadMessage<MessageHeader>(packet);
    if (!header) return false;
    switch (header->transCode) {
    case kIndexCompositionValues: {
        // Index values of 44 bytes from 44: checked, used by no report.
        if (packet.size() < 44) return false;
        const int count = FromWire(ReadAt<std::int16_t>(packet.data(), 42));
        // Whole 44-byte records after the 44-byte start set the limit: a packet of 132 bytes has
        // room for (132 - 44) / 44 = 2, so counts 0 to 2 pass.
        const bool fits = count >= 0 && count <= (packet.size() - 44) / 44;
        if (!fits) qWarning("Index packet 1837 refused: %d records announced", count);
        return fits;
    }
    case kIndexCompositionValue:
        return packet.size() >= 64;
    case kIndexCompositionSubSectors:
        break;
    default:
        return false;
    }
    const std::optional<SubSectorIndexPacket> fixed = ReadMessage<SubSectorIndexPacket>(packet);
    if (!fixed) return false;
    const int count = FromWire(fixed->recordCount);
    // The arithmetic is signed and the division drops a partial last entry, so room counts
    // complete entries. Checking the count against it before the loop keeps every memcpy below
    // inside the packet and refuses a bad packet before anything is stored.
    const qsizetype room =
        (packet.size() - qsizetype(sizeof *fixed)) / qsizetype(sizeof(SubSectorIndexEntry));
    if (count < 0 || count > room) {
        qWarning("Index packet 1839 refused: %d records announced, room for %lld", count,
                 qlonglong(room));
        return false;
    }
    if (!gLocalDB) return false;
    for (int i = 0; i < count; ++i) {
        SubSectorIndexEntry e;
        // Copied out rather than read through a cast pointer, because an entry in the packet need
        // not be aligned for its type.
        std::memcpy(&e, packet.data() + sizeof *fixed + qsizetype(i) * qsizetype(sizeof e),
                    sizeof e);
        SubSectorRecord record{};
        SetFieldText(record.industry, FieldText(fixed->industry));
        SetFieldText(record.sector, FieldText(fixed->sector));
        SetFieldText(record.subSector, FieldText(e.subSector));
        record.value = FromWire(e.value);
        gLocalDB->AddSubSectorIndexToLDB(&record);
    }
    return true;
}

std::vector<IndexListingLine> ReadIndexListing() {
    std::vector<IndexListingLine> lines;
    if (!gLocalDB) return lines;
    IndustryRecord industry{};
    // A result of 0 means a record was read; any other result ends the walk.
    int found = gLocalDB->ReadIndustryIndexFirstRecord(&industry);
    while (found == 0) {
        IndexListingLine line{{8, FieldText(industry.name).toByteArray()}};
        for (int k = 0; k < 4; ++k)
            line.emplace_back(40 + 10 * k, IndexCompositionValue(industry.value[k]));
        lines.push_back(std::move(line));
        // With just the industry set, the greater-or-equal read starts at the industry's first
        // sector.
        SectorKey sectorKey{};
        CopyFieldText(sectorKey.industry, industry.name);
        SectorRecord sector{};
        int sectorFound = gLocalDB->ReadSectorRecordGE(sectorKey, &sector);
        // The key reads can run on into the next industry's sectors, so the name is compared to
        // stop at the boundary.
        while (sectorFound == 0 && FieldText(sector.industry) == FieldText(industry.name)) {
            lines.push_back({{15, FieldText(sector.sector).toByteArray()},
                             {70, IndexCompositionValue(sector.value)}});
            SubSectorKey subKey{};
            CopyFieldText(subKey.industry, sector.industry);
            SetFieldText(subKey.sector, FieldText(sector.sector));
            std::vector<SubSectorRecord> subs;
            gLocalDB->ReadSubSectorRecords(subKey, &subs);
            for (const SubSectorRecord& sub : subs)
                lines.push_back({{20, FieldText(sub.subSector).toByteArray()},
                                 {70, IndexCompositionValue(sub.value)}});
            // Moves the key to the sector just listed; without this the greater-than read would
            // return the same sector again.
            SetFieldText(sectorKey.sector, FieldText(sector.sector));
            sectorFound = gLocalDB->ReadSectorRecordGT(sectorKey, &sector);
        }
        IndustryKey key{};
        CopyFieldText(key.name, industry.name);
        found = gLocalDB->ReadIndustryRecordGT(key, &industry);
    }
    return lines;
}
