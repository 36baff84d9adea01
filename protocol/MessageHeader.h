#pragma once

#include <cstddef>
#include <cstdint>

// The 40-byte header that starts every message exchanged with the exchange host. On the wire
// every number is big-endian; the program holds a header in local order between the edge
// conversions (CGlobalHandler::SwapMessageHeader and SwapMessageHeaderAlt).
#pragma pack(push, 1)
struct MessageHeader {
    std::int32_t reserved1;       // zero in requests
    std::int32_t logTime;         // host time stamped by the host in replies and broadcasts
    char twoChars[2];             // blanks, a letter or the market's digit, as the request needs
    std::int16_t transCode;       // transaction code
    std::int16_t errorCode;       // non-zero in a rejection
    std::int16_t stampHour;       // send time stamp of the local clock, 0-23
    std::int16_t stampMinute;     // 0-59
    std::int16_t stampSecond;     // 0-59
    std::int16_t stampHundredths; // 0-99
    char reserved2[16];           // zero in requests
    std::int16_t length;          // total length of the message, header included
};
#pragma pack(pop)

static_assert(sizeof(MessageHeader) == 40);
static_assert(offsetof(MessageHeader, logTime) == 4);
static_assert(offsetof(MessageHeader, twoChars) == 8);
static_assert(offsetof(MessageHeader, transCode) == 10);
static_assert(offsetof(MessageHeader, errorCode) == 12);
static_assert(offsetof(MessageHeader, stampHour) == 14);
static_assert(offsetof(MessageHeader, stampMinute) == 16);
static_assert(offsetof(MessageHeader, stampSecond) == 18);
static_assert(offsetof(MessageHeader, stampHundredths) == 20);
static_assert(offsetof(MessageHeader, reserved2) == 22);
static_assert(offsetof(MessageHeader, length) == 38);
