/*
 * Checks how numbers in host messages are turned between big-endian and local byte order, from
 * single values up to the whole message header, and how the exchange time of day is split into
 * time stamp parts. The swaps work in place and undo themselves, so the tests convert a copy, look
 * at its values and convert it back. The time test runs on FixedClock, which sets the clock and
 * restores it afterwards.
 */
#include "protocol/MessageHeader.h"
#include "services/GlobalHandler.h"
#include "tests/services/FixedClock.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

TEST(ByteOrder, SwapBytesReversesOneToEightBytesAndIsItsOwnInverse) {
    CGlobalHandler h;
    const std::array<unsigned char, 8> start = {1, 2, 3, 4, 5, 6, 7, 8};
    for (int n = 1; n <= 8; ++n) {
        auto bytes = start;
        h.SwapBytes(bytes.data(), n);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(bytes[i], start[n - 1 - i]) << "size " << n;
        for (int i = n; i < 8; ++i)
            EXPECT_EQ(bytes[i], start[i]) << "size " << n;
        h.SwapBytes(bytes.data(), n);
        EXPECT_EQ(bytes, start) << "size " << n;
    }
    // Sizes outside 1 to 8 leave the bytes untouched.
    for (int n : {0, -1, 9}) {
        auto bytes = start;
        h.SwapBytes(bytes.data(), n);
        EXPECT_EQ(bytes, start) << "size " << n;
    }
}

TEST(ByteOrder, DoubleNeedsOneEightByteSwap) {
    CGlobalHandler h;
    // 1.5 as the host sends it, most significant byte first.
    unsigned char wire[8] = {0x3F, 0xF8, 0, 0, 0, 0, 0, 0};
    double whole;
    std::memcpy(&whole, wire, 8);
    h.SwapBytes(&whole, 8);
    EXPECT_EQ(whole, 1.5);

    double halves;
    std::memcpy(&halves, wire, 8);
    // Swapping the two halves apart reverses each in place but does not exchange them: 3F F8 ends
    // up in bytes 3 and 2, not 7 and 6.
    h.SwapBytes(&halves, 4);
    h.SwapBytes(reinterpret_cast<char*>(&halves) + 4, 4);
    EXPECT_NE(halves, 1.5);
}

TEST(ByteOrder, HeaderSwapsExactlyItsNumericFields) {
    CGlobalHandler h;
    // A header as it arrives: big-endian log time 0x01020304, code 2301, error 16, length 300.
    unsigned char wire[40] = {};
    // The log time is at offset 4, the code at 10 (0x08FD is 2301), the error at 12 and the time
    // stamp from 14 to 21; the length, 0x012C, goes to 38.
    const unsigned char fields[] = {0,    0,    0,    0, 1, 2, 3,  4, 'A', '1', 0x08,
                                    0xFD, 0x00, 0x10, 0, 9, 0, 15, 0, 30,  0,   45};
    std::memcpy(wire, fields, sizeof fields);
    wire[38] = 0x01;
    wire[39] = 0x2C;

    for (bool alt : {false, true}) {
        MessageHeader m;
        std::memcpy(&m, wire, sizeof m);
        alt ? h.SwapMessageHeaderAlt(&m) : h.SwapMessageHeader(&m);
        EXPECT_EQ(m.logTime, 0x01020304);
        EXPECT_EQ(m.transCode, 2301);
        EXPECT_EQ(m.errorCode, 16);
        EXPECT_EQ(m.length, 300);
        EXPECT_EQ(std::memcmp(m.twoChars, "A1", 2), 0);
        // The time stamp's fields are written in wire form by the link and are not converted.
        EXPECT_EQ(std::memcmp(&m.stampHour, wire + 14, 8), 0);
        // Converting back gives the wire bytes again.
        alt ? h.SwapMessageHeaderAlt(&m) : h.SwapMessageHeader(&m);
        EXPECT_EQ(std::memcmp(&m, wire, sizeof m), 0);
    }
}

class TimeStamp : public FixedClock {};

TEST_F(TimeStamp, PartsOfTheExchangeTimeOfDay) {
    struct Case {
        int h, m, s, ms;
        quint8 eh, em, es, ehh;
    } cases[] = {
        {23, 59, 59, 990, 23, 59, 59, 99},
        {0, 0, 0, 5, 0, 0, 0, 0},
        {9, 15, 7, 129, 9, 15, 7, 12},
    };
    CGlobalHandler h;
    for (const Case& c : cases) {
        // Hundredths are cut, not rounded: 129 ms gives 12 and 5 ms gives 0.
        SetNow(ExchangeMs(2024, 3, 31, c.h, c.m, c.s, c.ms));
        quint8 hour, minute, second, hundredths;
        h.GetTimeStampParts(hour, minute, second, hundredths);
        EXPECT_EQ(hour, c.eh);
        EXPECT_EQ(minute, c.em);
        EXPECT_EQ(second, c.es);
        EXPECT_EQ(hundredths, c.ehh);
    }
}
