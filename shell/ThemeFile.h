#pragma once

// The theme file (".thm"): a 12-byte header, the theme's name, then a body of records, each a
// 10-byte header and its data. All numbers little-endian. The header's checksum is its seed plus
// the sum of the body's bytes taken unsigned, modulo 2^32.
//
// Theme files are outside input: a file is checked whole, every count against the bytes that
// are there, before anything in it is used.

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ThemeFile {

#pragma pack(push, 1)
struct FileHeader {
    std::int16_t seed;       // 0: always written 0
    std::uint32_t checksum;  // 2
    std::int16_t listFlag;   // 6: non-zero: offered in theme lists
    std::int16_t version;    // 8
    std::int16_t nameLength; // 10: the name follows, without a terminating zero
};
struct RecordHeader {
    std::int16_t kind;     // 0: a window kind, or -1 for a frame record
    std::int16_t number;   // 2: -1 in a frame record; the market-watch id for market watches;
                           //    else the window's index among the windows of its kind
    std::int32_t frameKey; // 4: the window id of the frame
    std::int16_t length;   // 8: bytes of data that follow
};
#pragma pack(pop)
static_assert(sizeof(FileHeader) == 12);
static_assert(offsetof(FileHeader, checksum) == 2 && offsetof(FileHeader, listFlag) == 6 &&
              offsetof(FileHeader, version) == 8 && offsetof(FileHeader, nameLength) == 10);
static_assert(sizeof(RecordHeader) == 10);
static_assert(offsetof(RecordHeader, number) == 2 && offsetof(RecordHeader, frameKey) == 4 &&
              offsetof(RecordHeader, length) == 8);

inline constexpr std::int16_t kVersion = 1; // the version written
inline constexpr std::int16_t kFirstRefusedVersion = 2001;
inline constexpr std::int16_t kFrameRecord = -1; // kind and number of a frame record
inline constexpr int kMaxRecordData = 32767;     // the length field's range
// A frame record holds the 60-byte placement, then the title and its terminating zero.
inline constexpr int kMinFrameData = 61;
// The longest theme file read: far above what the windows' records and their frames can fill.
inline constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;

struct Record {
    std::int16_t kind = 0;
    std::int16_t number = 0;
    std::int32_t frameKey = 0;
    QByteArray data;

    bool IsFrame() const { return kind == kFrameRecord && number == kFrameRecord; }
};

std::uint32_t Checksum(std::int16_t seed, QByteArrayView body);

// Appends a record to a body; false, nothing appended, when its data is longer than a record
// can hold.
bool AppendRecord(QByteArray& body, const Record& record);
// A whole file: the header (seed 0, version 1) with the body's checksum, the name, the body.
QByteArray Compose(QByteArrayView name, std::int16_t listFlag, QByteArrayView body);

enum class Status {
    Ok,
    Damaged,     // too short, a count running past the end, a record shorter than it must be
    BadChecksum, // the body does not sum to the stored checksum
};

// A file's header fields in host order.
struct Header {
    std::int16_t seed = 0;
    std::uint32_t checksum = 0;
    std::int16_t listFlag = 0;
    std::int16_t version = 0;
};

// The header and the name alone, as the theme lists read them: false when the file is too
// short for them or the name's length is negative or runs past the end.
bool ReadHeader(QByteArrayView bytes, Header& header, QByteArray& name);

struct Theme {
    Header header;
    QByteArray name;
    std::vector<Record> records;
};
// The whole file, its checksum and every record checked.
Status Parse(QByteArrayView bytes, Theme& theme);

} // namespace ThemeFile
