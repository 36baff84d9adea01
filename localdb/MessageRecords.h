#pragma once

// The records of the message area: one MessageRecord per message shown (or stored) in the
// message windows, whether it came from the host or was made here, and the last message
// sequence number of the capital market's download. Both are laid out byte for byte; the
// message record is what the formatter fills, what the local database keeps and what the
// message windows and filters read back.

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <functional>

#pragma pack(push, 1)
// One message of the message area, 692 bytes, in local byte order. Texts are NUL-terminated
// inside their fields.
struct MessageRecord {
    static constexpr int kLines = 4;
    static constexpr int kLineSize = 151; // 150 characters and the NUL
    static constexpr int kLineChars = kLineSize - 1;

    std::int32_t logTime;   // host time of the message, or of the free text
    std::uint32_t seqLow;   // the host's 64-bit message sequence number, low word first;
    std::uint32_t seqHigh;  // all ones when the message has none
    char category[4];       // up to 3 characters ("SYS", "ORD", ...), empty when none
    char symbol[11];        // 10 characters, trailing blanks cut
    char series[3];         // 2 characters
    char member[6];         // member (broker) code, 5 characters
    std::int16_t transCode; // the host message's code where the family keeps it, else 0
    std::int16_t lineCount; // lines in use, at most kLines
    char lines[kLines][kLineSize];
    char reserved644[1];
    char instrument[7]; // 6 characters
    char reserved652[4];
    std::int32_t expiry; // host time
    std::int32_t strike; // units of 1e-7; -1 for futures
    char optionType[3];  // 2 characters ("XX" for futures)
    char reserved667[19];
    std::int16_t market; // written by the local database when the record is stored
    std::int16_t stream; // download stream of a host message; -1 for a free text
    char reserved690[2];
};

// The last message sequence number of the capital market's download (INT_SEQ), 8 bytes.
struct IntSeqRecord {
    std::int32_t seqLow;
    std::int32_t seqHigh;
};

// Lookup values of the message keys.
struct MessageSeqKey { // MESSAGE_SEQ: high word first, so that key order is sequence order
    std::uint32_t high;
    std::uint32_t low;
};
struct IntSeqKey {
    std::int32_t high;
    std::int32_t low;
};
#pragma pack(pop)

static_assert(sizeof(MessageRecord) == 692);
static_assert(offsetof(MessageRecord, seqLow) == 4);
static_assert(offsetof(MessageRecord, seqHigh) == 8);
static_assert(offsetof(MessageRecord, category) == 12);
static_assert(offsetof(MessageRecord, symbol) == 16);
static_assert(offsetof(MessageRecord, series) == 27);
static_assert(offsetof(MessageRecord, member) == 30);
static_assert(offsetof(MessageRecord, transCode) == 36);
static_assert(offsetof(MessageRecord, lineCount) == 38);
static_assert(offsetof(MessageRecord, lines) == 40);
static_assert(offsetof(MessageRecord, reserved644) == 644);
static_assert(offsetof(MessageRecord, instrument) == 645);
static_assert(offsetof(MessageRecord, expiry) == 656);
static_assert(offsetof(MessageRecord, strike) == 660);
static_assert(offsetof(MessageRecord, optionType) == 664);
static_assert(offsetof(MessageRecord, market) == 686);
static_assert(offsetof(MessageRecord, stream) == 688);
static_assert(sizeof(IntSeqRecord) == 8);
static_assert(sizeof(MessageSeqKey) == 8);

// The stream key's lookup value (MESSAGE_STREAM_SEQ), laid out as the engine lays out a key of
// an int16 and two uint32: two bytes of padding after the stream.
struct MessageStreamKey {
    std::int16_t stream;
    std::uint32_t high;
    std::uint32_t low;
};
static_assert(sizeof(MessageStreamKey) == 12);

// A stored message's sequence number as one 64-bit value, and the "none" mark.
inline constexpr std::uint64_t kNoMessageSeq = ~std::uint64_t{0};
inline std::uint64_t MessageSeqOf(const MessageRecord& r) {
    return (std::uint64_t(r.seqHigh) << 32) | r.seqLow;
}
inline void SetMessageSeq(MessageRecord& r, std::uint64_t seq) {
    r.seqLow = std::uint32_t(seq);
    r.seqHigh = std::uint32_t(seq >> 32);
}

// One message as the full message window pages through them: its lines, time, sequence words,
// the line at which the caller's line limit was reached (-1 when it was not) and its line count.
struct MessageRow {
    QString lines[MessageRecord::kLines];
    std::int32_t time = 0;
    std::int32_t seqLow = 0;
    std::int32_t seqHigh = 0;
    std::int32_t cutLine = -1;
    std::int32_t lineCount = 0;
};

// The newest lines of the stored messages, split between the two message windows.
struct MessageLineLists {
    QStringList first;  // the first message window
    QStringList second; // the second message window
};

// Whether a stored message is wanted: the full message window's filter, or the online filter's
// verdict with the record's market.
using MessageFilter = std::function<bool(const MessageRecord&)>;
using MessageMarketFilter = std::function<bool(const MessageRecord&, int market)>;
