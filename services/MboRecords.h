#pragma once

// The market-by-order messages (request 1010, reply 1011 and the order block of broadcast 7200)
// and their decoded view, which the market-by-order window, its inquiry task and its relay
// share. The header (offsets 0 to 39) is the link's; the body travels most significant byte
// first. A message too short for its layout is refused whole.

#include "protocol/MessageHeader.h"

#include <cstddef>
#include <cstdint>
#include <span>

#pragma pack(push, 1)

// One of the ten best orders of a 1011 or 7200 message.
struct MboOrderEntry {
    int32_t trader;
    int32_t quantity;
    int32_t price; // units of 1e-7
    uint8_t terms; // 0x80 minimum fill, 0x40 all or none; a byte, never converted
    uint8_t terms2;
    int32_t minimumFill;
};
static_assert(sizeof(MboOrderEntry) == 18);

// Request 1010: the contract, book type and auction number, body in wire order.
struct MboRequest {
    MessageHeader header; // bytes 8 and 9: the first two characters of the symbol
    int32_t token;
    int16_t bookType;
    int16_t auctionNumber;
};
static_assert(sizeof(MboRequest) == 48);

// Reply 1011, 302 bytes; its first 276 bytes are those of broadcast 7200.
struct MboRecord {
    MessageHeader header;
    int32_t token;
    int16_t bookType;
    int16_t tradingStatus;
    int32_t totalTradedQuantity;
    int32_t lastTradedPrice;
    char netChangeIndicator;
    char byte57;
    int32_t changeValue; // hundredths of a per cent
    int32_t value62;
    int32_t value66;
    int32_t averageTradePrice;
    int16_t auctionNumber;
    int16_t auctionStatus;
    int16_t initiatorSide; // 1 buy, else sell
    int32_t initiatorPrice;
    int32_t initiatorQuantity;
    int32_t auctionPrice;
    int32_t auctionQuantity;
    MboOrderEntry orders[10]; // five buy orders, best first, then five sell orders
    double totalBuyQuantity;
    double totalSellQuantity;
    uint8_t reserved292[2];
    int32_t highPrice;
    int32_t lowPrice;
};
static_assert(sizeof(MboRecord) == 302);
static_assert(offsetof(MboRecord, changeValue) == 58);
static_assert(offsetof(MboRecord, auctionNumber) == 74);
static_assert(offsetof(MboRecord, initiatorPrice) == 80);
static_assert(offsetof(MboRecord, orders) == 96);
static_assert(offsetof(MboRecord, totalBuyQuantity) == 276);
static_assert(offsetof(MboRecord, highPrice) == 294);

#pragma pack(pop)

namespace MboLayout {
inline constexpr size_t kReply = sizeof(MboRecord); // 1011
inline constexpr size_t kBroadcast = 410;           // 7200
inline constexpr size_t kBuyOrdersAt = 96;
inline constexpr size_t kSellOrdersAt = 186;
// 7305: the 32-bit token at 40 and the statuses at 106 (book types 1 to 4), 110 (5), 114 (6)
// and 118 (7); 6013: the 32-bit token at 52; 6581: the auction number at 72, its letter at 74.
inline constexpr size_t kStatusTokenAt = 40;
inline constexpr size_t kStatusAt = 106;
inline constexpr size_t kStatusLength = 120;
inline constexpr size_t kOpenTokenAt = 52;
inline constexpr size_t kOpenLength = 56;
inline constexpr size_t kAuctionNumberAt = 72;
inline constexpr size_t kAuctionLetterAt = 74;
inline constexpr size_t kAuctionLength = 75;
} // namespace MboLayout

// One decoded order of one side.
struct MboOrderSlot {
    int32_t trader = 0; // 0: no order
    int32_t quantity = 0;
    int32_t price = 0; // units of 1e-7; -1 at the open, 0 at the auction
    char terms[4] = {};
    int32_t minimumFill = 0; // "MF" orders only
    int16_t side = 0;        // 1 buy, 2 sell; 0 an empty slot
};

// One rank of the book: the buy order and the sell order of that rank.
struct MboBookRow {
    MboOrderSlot buy;
    MboOrderSlot sell;
};

struct MboSummary {
    int16_t bookType = 0;
    char instrument[7] = {};
    char symbol[11] = {};
    char series[3] = {};
    int32_t expiry = 0;
    int32_t strike = 0;
    char optionType[3] = {};
    int16_t tradingStatus = 0;
    int32_t totalTradedQuantity = 0;
    int32_t highPrice = 0;
    int32_t lowPrice = 0;
    int32_t lastTradedPrice = 0;
    char netChangeIndicator = ' ';
    int32_t percentChange = 0; // hundredths of a per cent
    int32_t averageTradePrice = 0;
    int16_t auctionNumber = 0;
    char auctionStatus = ' ';
    char initiatorSide = ' '; // 'B' or 'S'
    int32_t initiatorPrice = 0;
    int32_t initiatorQuantity = 0;
    int32_t auctionPrice = 0;
    int32_t auctionQuantity = 0;
    double totalBuyQuantity = 0;
    double totalSellQuantity = 0;
};

struct MboView {
    MboSummary summary;
    MboBookRow incoming[5];
    MboBookRow shown[5];
    char statusLetter = ' '; // 'P', 'O', 'S', 'E' for trading status 1 to 4
};

// The key a window takes messages by.
struct MboKey {
    int32_t token = -1;
    int16_t bookType = -1;
    int16_t auctionNumber = -1;
};

// Converts the numbers of a 1011 or 7200 (by the transaction code at offset 10, already local)
// that every reader needs; the auction fields and the order entries are the reader's. False,
// nothing converted, for a message shorter than its layout.
bool SwapMboRecord(std::span<uint8_t> message);
// Every number of the summary 0, its indicator, auction letter and side blank, its texts empty;
// the shown book all zero.
void ClearMboView(MboSummary* summary, MboBookRow shown[5]);
// The letter of a trading status, the same in the market-by-price windows: 1 'P', 2 'O', 3 'S',
// 4 'E'; any other keeps `unchanged`.
char MboStatusLetter(int16_t status, char unchanged);
// Where a 7305 keeps the status of a book type (1 to 4, 5, 6, 7); 0 for any other book type.
size_t MboStatusOffset(int16_t bookType);
