#pragma once

#include <cstdint>

// Host replies whose bytes the shell reads into the session records.
constexpr std::int16_t kTxSignOnReply = 2301;
constexpr std::int16_t kTxSystemInfoReply = 1601;

// Host message layout the shell reads: a 40-byte header, the body after it.
constexpr int kMessageHeaderSize = 40;
constexpr int kHeaderLogTime = 4;    // 32-bit host time
constexpr int kHeaderChars = 8;      // two characters set by the sender
constexpr int kHeaderTransCode = 10; // 16-bit transaction code

// Seconds from 1970-01-01 00:00 UTC to 1980-01-01 00:00 exchange time (UTC+05:30): host time
// plus this is a time value of the platform.
constexpr std::int64_t kHostEpochOffset = 315513000;
// The exchange's fixed offset from UTC.
constexpr int kExchangeUtcOffset = 19800;
