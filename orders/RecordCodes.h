#pragma once

// The letters and codes of a stored order record that the windows turn into texts: duration,
// all-or-none, price kind and pro/client.

#include <cstdint>

// The letters of a stored order record.
namespace RecordLetter {
// cDuration
inline constexpr char kDay = '0';
inline constexpr char kImmediateOrCancel = '1';
inline constexpr char kGoodTillCancelled = '2';
inline constexpr char kGoodTillDate = '3';
// cAON
inline constexpr char kAllOrNone = '1';
// cOrderType: the price kind
inline constexpr char kAtTheOpening = '1';
inline constexpr char kMarket = '2';
// cOpenClose
inline constexpr char kOpen = 'O';
inline constexpr char kClose = 'C';
} // namespace RecordLetter

// Pro/client codes of rows and records.
namespace ProClient {
inline constexpr int16_t kClient = 1;
inline constexpr int16_t kPro = 2;
} // namespace ProClient
