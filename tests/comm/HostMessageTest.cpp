/*
 * Prepares a patterned 48-byte request in place and checks its swapped header words, its time
 * stamp, the cleared bytes 22 to 37 and an untouched body byte.
 */
#include "comm/HostMessage.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(HostMessage, PreparedRequestIsInWireOrderWithStampAndClearedReserve) {
    uint8_t m[48];
    for (int i = 0; i < 48; ++i)
        m[i] = uint8_t(0xA0 + i);
    // Local (little-endian) order: code 2300, error 0, length 48, log time 0.
    m[4] = m[5] = m[6] = m[7] = 0;
    m[10] = 0xFC;
    m[11] = 0x08;
    m[12] = m[13] = 0;
    m[38] = 48;
    m[39] = 0;
    HostMessage::PrepareRequest(m);
    EXPECT_EQ(m[10], 0x08);
    EXPECT_EQ(m[11], 0xFC);
    EXPECT_EQ(m[38], 0);
    EXPECT_EQ(m[39], 48);
    // Each stamp word is big-endian with a limit below 256, so its high byte must be 0.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(m[14 + 2 * i], 0);
        EXPECT_LT(m[15 + 2 * i], i == 0 ? 24 : i == 3 ? 100 : 60);
    }
    for (int i = 22; i < 38; ++i)
        EXPECT_EQ(m[i], 0) << i;
    EXPECT_EQ(m[40], 0xA0 + 40); // the body is left alone
}
