#pragma once

// The capital market's buy-back messages as they travel: the request for the whole list (1300,
// 502 bytes, an empty body), the reply packets (1301: six slots of 76 bytes, each a 62-byte
// record and 14 bytes not read; the count of records sent so far in the download, cumulative
// over the packets; 'T' on the last packet) and the broadcast (7211 of the capital market: a
// count and the 62-byte records). Header numbers are in local order between the link's
// conversions; body numbers are most-significant byte first; texts are blank-padded.

#include "localdb/MarketInfoRecords.h"
#include "protocol/FieldText.h"
#include "protocol/MessageHeader.h"
#include "protocol/Wire.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct BuyBackWireRecord {
    int16_t token;
    char symbol[10];
    char series[2];
    double previousVolume;
    int32_t previousHigh;
    int32_t previousLow;
    int32_t previousWeightedAverage;
    double volumeToday;
    int32_t highToday;
    int32_t lowToday;
    int32_t weightedAverageToday;
    int32_t startDate;
    int32_t endDate;
};

struct BuyBackRequest {
    MessageHeader header;
    uint8_t body[462];
};

struct BuyBackSlot {
    BuyBackWireRecord record;
    uint8_t unread[14];
};

struct BuyBackReply {
    MessageHeader header;
    BuyBackSlot entries[6];
    int16_t sentSoFar;
    char lastPacket;
    uint8_t reserved499[3];
};

struct BuyBackBcastHead {
    MessageHeader header;
    int16_t count;
};
#pragma pack(pop)

static_assert(sizeof(BuyBackWireRecord) == 62);
static_assert(offsetof(BuyBackWireRecord, previousVolume) == 14);
static_assert(offsetof(BuyBackWireRecord, volumeToday) == 34);
static_assert(offsetof(BuyBackWireRecord, startDate) == 54);
static_assert(sizeof(BuyBackRequest) == 502);
static_assert(offsetof(BuyBackReply, sentSoFar) == 496);
static_assert(offsetof(BuyBackReply, lastPacket) == 498);
static_assert(sizeof(BuyBackReply) == 502);
static_assert(sizeof(BuyBackBcastHead) == 42);

namespace BuyBackWire {
inline constexpr int kSlots = 6;
inline constexpr char kLastPacket = 'T';
} // namespace BuyBackWire

// The stored record of one wire record: numbers in local order, texts with trailing blanks cut.
inline BuyBackRecord BuyBackFromWire(const BuyBackWireRecord& w) {
    BuyBackRecord r{};
    r.buyBackId = FromWire(w.token);
    SetFieldText(r.symbol, TrimmedRight(FieldText(w.symbol)));
    SetFieldText(r.series, TrimmedRight(FieldText(w.series)));
    r.volumeToday = FromWire(w.volumeToday);
    r.highToday = FromWire(w.highToday);
    r.lowToday = FromWire(w.lowToday);
    r.weightedAverageToday = FromWire(w.weightedAverageToday);
    r.previousVolume = FromWire(w.previousVolume);
    r.previousHigh = FromWire(w.previousHigh);
    r.previousLow = FromWire(w.previousLow);
    r.previousWeightedAverage = FromWire(w.previousWeightedAverage);
    r.startDate = FromWire(w.startDate);
    r.endDate = FromWire(w.endDate);
    return r;
}
