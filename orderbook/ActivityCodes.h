#pragma once

// The codes of the activity log in their three spellings: the terms flags of a shown row, the
// terms bits of the host's 1051 records, and the letters of a stored order record (kept with
// the order windows). Each of the conversions between them lives in the activity query engine;
// the names keep the three apart.

#include "orders/RecordCodes.h"

#include <cstdint>

// The terms flags of an activity row.
namespace ActivityTerms {
inline constexpr uint16_t kAllOrNone = 0x0001;
inline constexpr uint16_t kImmediateOrCancel = 0x0002;
inline constexpr uint16_t kGoodTillCancelled = 0x0004;
inline constexpr uint16_t kDay = 0x0008;
inline constexpr uint16_t kMinimumFill = 0x8000;
inline constexpr uint16_t kDurations = kImmediateOrCancel | kGoodTillCancelled | kDay;
} // namespace ActivityTerms

// The two terms bytes of a 1051 record, single bits read as they come.
namespace ReplyTerms {
// first byte
inline constexpr uint8_t kAllOrNone = 0x01;
inline constexpr uint8_t kImmediateOrCancel = 0x02;
inline constexpr uint8_t kGoodTillCancelled = 0x04;
inline constexpr uint8_t kDay = 0x08;
inline constexpr uint8_t kMarketPrice = 0x40;
inline constexpr uint8_t kAtTheOpening = 0x80;
// second byte
inline constexpr uint8_t kMinimumFill = 0x80;
} // namespace ReplyTerms

// The price type of a row (and the order type letter of a stored order).
namespace ActivityPriceType {
inline constexpr char kAtTheOpening = '1';
inline constexpr char kMarket = '2';
inline constexpr char kLimit = ' ';
} // namespace ActivityPriceType
