#pragma once

// The market-by-price messages of the host and the broadcast as the depth windows, the market
// watch and the inquiry tasks read them, the spread window's view of a spread message, and the
// conversions between the host's most-significant-byte-first order and local order. Each
// conversion works on a message in place and serves both directions; the header (offsets 0 to
// 39) is the link's and is never touched. A message too short for its layout, or whose record
// count does not fit its length, is refused whole: nothing is converted and the answer is false.

#include "protocol/MessageHeader.h"
#include "services/ContractCriteria.h"

#include <cstddef>
#include <cstdint>
#include <span>

#pragma pack(push, 1)

// One price level of the reply 1021 and of the market-by-price window's record.
struct MbpLevel {
    int32_t quantity;
    int32_t price;
    int16_t orders;
};
static_assert(sizeof(MbpLevel) == 10);

// Reply 1021 (market by price), 200 bytes; the local database's answer is made to look like one.
struct MbpReply {
    MessageHeader header;
    int32_t token;
    int16_t bookType;
    int16_t tradingStatus;
    int32_t volumeTradedToday;
    int32_t lastTradedPrice;
    char netChangeIndicator;
    char byte57;
    int32_t netPriceChange;
    int32_t lastTradeQuantity;
    int32_t lastTradeTime;
    int32_t averageTradePrice;
    MbpLevel levels[10]; // five buy levels, then five sell levels
    double totalBuyQuantity;
    double totalSellQuantity;
    uint8_t reserved190[2];
    int32_t highPrice;
    int32_t lowPrice;
};
static_assert(sizeof(MbpReply) == 200);
static_assert(offsetof(MbpReply, token) == 40);
static_assert(offsetof(MbpReply, netChangeIndicator) == 56);
static_assert(offsetof(MbpReply, netPriceChange) == 58);
static_assert(offsetof(MbpReply, levels) == 74);
static_assert(offsetof(MbpReply, totalBuyQuantity) == 174);
static_assert(offsetof(MbpReply, highPrice) == 192);

// One level of a spread market-by-price message.
struct SpreadMbpLevel {
    int16_t orders;
    int32_t quantity;
    int32_t priceDifference;
};
static_assert(sizeof(SpreadMbpLevel) == 10);

// Spread market by price: broadcast 7211 and reply 1023, 204 bytes.
struct SpreadMbpMessage {
    MessageHeader header;
    int32_t leg1Token;
    int32_t leg2Token;
    int16_t value48;
    int16_t value50;
    int32_t value52;
    int32_t value56;
    uint8_t value60[8]; // one 64-bit value
    SpreadMbpLevel buy[5];
    SpreadMbpLevel sell[5];
    double totalBuyQuantity;
    double totalSellQuantity;
    int32_t priceDifferences[4];
    int32_t value200;
};
static_assert(sizeof(SpreadMbpMessage) == 204);
static_assert(offsetof(SpreadMbpMessage, buy) == 68);
static_assert(offsetof(SpreadMbpMessage, sell) == 118);
static_assert(offsetof(SpreadMbpMessage, totalBuyQuantity) == 168);
static_assert(offsetof(SpreadMbpMessage, priceDifferences) == 184);
static_assert(offsetof(SpreadMbpMessage, value200) == 200);

struct SpreadMbpViewLevel {
    int16_t orders;
    uint8_t zero2[2];
    int32_t quantity;
    int32_t priceDifference;
};
static_assert(sizeof(SpreadMbpViewLevel) == 12);

// The spread market-by-price window's record, 192 bytes, in local order. The local database
// keeps the latest of each pair of legs in the same layout, with the tick count of the store
// at offset 12.
struct SpreadMbpView {
    int32_t leg1Token;
    int32_t leg2Token;
    int16_t value8;
    int16_t value10;
    int32_t value12;
    int32_t value16;
    uint8_t reserved20[4];
    int32_t halves24[2]; // the message's 64-bit value at 60, as two 32-bit halves
    SpreadMbpViewLevel buy[5];
    SpreadMbpViewLevel sell[5];
    double totalBuyQuantity;
    double totalSellQuantity;
    int32_t value168;
    int32_t priceDifferences[4];
    uint8_t reserved188[4];
};
static_assert(sizeof(SpreadMbpView) == 192);
static_assert(offsetof(SpreadMbpView, halves24) == 24);
static_assert(offsetof(SpreadMbpView, buy) == 32);
static_assert(offsetof(SpreadMbpView, sell) == 92);
static_assert(offsetof(SpreadMbpView, totalBuyQuantity) == 152);
static_assert(offsetof(SpreadMbpView, value168) == 168);
static_assert(offsetof(SpreadMbpView, priceDifferences) == 172);
static_assert(offsetof(SpreadMbpView, reserved188) == 188);

#pragma pack(pop)

namespace MbpLayout {
inline constexpr size_t kReply = sizeof(MbpReply); // 1021
inline constexpr size_t kBroadcast = 410;          // 7200
inline constexpr size_t kSpread = sizeof(SpreadMbpMessage);
inline constexpr size_t kOnlyMbpFirst = 42; // 7208: the first record
inline constexpr size_t kOnlyMbpRecordCM = 192;
inline constexpr size_t kOnlyMbpRecordCD = 214;
} // namespace MbpLayout

// Which way a 7208 message goes: the record count is read in local order, which is after its
// own conversion coming from the wire and before it going to the wire.
enum class MbpSwap { FromWire, ToWire };

// 1021 or 7200 (by the transaction code at offset 10, already local): the numbers of the first
// 74 bytes and of the totals; the depth levels travel as they are.
bool SwapMbpRecord(std::span<uint8_t> message);
// 7208: the record count at offset 40 and each record's numbers, in the capital-market form
// (192-byte records, a 16-bit token) or the currency-derivatives form (214-byte records).
bool SwapOnlyMbpRecordsCM(std::span<uint8_t> message, MbpSwap way = MbpSwap::FromWire);
bool SwapOnlyMbpRecordsCD(std::span<uint8_t> message, MbpSwap way = MbpSwap::FromWire);
// 7211 and 1023: every number of the message.
bool SwapSpreadMbpRecord(std::span<uint8_t> message);

// The view of a converted spread message; with reverse the buy levels' price differences are
// negated (the legs were asked for in the opposite order).
void BuildSpreadMbpView(const SpreadMbpMessage& message, SpreadMbpView* view, bool reverse);
// Whether the view is of the two legs, in either order.
bool SpreadTokensMatch(const SpreadMbpView& view, const ContractCriteria legs[2]);
