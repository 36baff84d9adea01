#pragma once

// The records a market watch exchanges: with its store window (a store request, a row notice and
// a stored row), with the host (the quote request of a row) and, through the contract
// descriptor, with other windows.

#include "localdb/MarketWatchStoreRecords.h"
#include "protocol/MessageHeader.h"
#include "services/ContractDescriptorLayout.h"

#include <QPointer>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <vector>

#pragma pack(push, 1)

// Message 1251: what the store window is to do with a market watch's rows. Native order.
struct MWStoreRequest {
    int32_t firstRow;
    int32_t lastRow;
    int32_t id;     // the market watch concerned (positive)
    int32_t close;  // the market watch is being closed: store, snapshot, mark the id closed
    int32_t del;    // the market watch is being deleted
    int32_t purge;  // the stored rows of the id are to give way to the market watch's grid
    int32_t reload; // discard the changes since logon: reload from the store file
    int16_t market;
};
static_assert(sizeof(MWStoreRequest) == 30);
static_assert(offsetof(MWStoreRequest, market) == 28);

// Message 1250 carries one row as the store keeps it, and the store gives its rows back in the
// same layout: a list entry of the market-watch store.
using MWRowNotice = MwListRecord;
using MWRowRecord = MwListRecord;

// Message 1292: one row of a portfolio a market watch hands the security list, which lists it
// among its rows. Text fields NUL-terminated.
struct PortfolioEntry {
    int32_t token;
    char kind[2]; // the row's market-type letter
    char instrument[7];
    char symbol[11];
    char series[4];
    int32_t expiry; // host time
    int32_t strike; // units of 1e-7
    char optionType[4];
    int16_t caLevel;
    char description[26]; // the contract's name
};
static_assert(sizeof(PortfolioEntry) == 68);
static_assert(offsetof(PortfolioEntry, instrument) == 6);
static_assert(offsetof(PortfolioEntry, symbol) == 13);
static_assert(offsetof(PortfolioEntry, series) == 24);
static_assert(offsetof(PortfolioEntry, expiry) == 28);
static_assert(offsetof(PortfolioEntry, optionType) == 36);
static_assert(offsetof(PortfolioEntry, description) == 42);

// Request 1130, the prices of one row: header in local order, body most-significant byte first.
struct MarketWatchQuoteRequestCM {
    MessageHeader header;
    uint8_t token[2];
    uint8_t kind[2];
};
static_assert(sizeof(MarketWatchQuoteRequestCM) == 44);

struct MarketWatchQuoteRequestCD {
    MessageHeader header;
    uint8_t token[4];
    uint8_t kind[2];
};
static_assert(sizeof(MarketWatchQuoteRequestCD) == 46);

// Reply 1131 as the market watch and its store window read it: offsets in the message.
namespace QuoteReply {
inline constexpr int kToken = 40;     // int32
inline constexpr int kKind = 44;      // int16
inline constexpr int kStatus = 46;    // int16
inline constexpr int kIndicator = 48; // two bytes, read as they are
inline constexpr int kBuyQty = 50;    // int32, as are the four below
inline constexpr int kBuyPrice = 54;
inline constexpr int kSellQty = 58;
inline constexpr int kSellPrice = 62;
inline constexpr int kLtp = 66;
inline constexpr int kOpenInterest = 74; // int32
inline constexpr int kLength = 78;
} // namespace QuoteReply

#pragma pack(pop)

// Messages 1293, 1302 and 1308: the rows a list page asks a market watch to add - spread
// combinations {leg 1, leg 2, leg type}, assets {token} or cross-currency pairs {leg 1, leg 2,
// match type} - made on the heap and owned by the market watch once posted (the sender keeps it
// when the post fails). The page that asks goes with them: closing it ends the add.
struct MarketWatchAddList {
    struct Item {
        int32_t token = 0;
        int32_t second = 0;
        int32_t type = 0;
    };
    std::vector<Item> items;
    QPointer<QWidget> source; // none: the add runs to its end
};
