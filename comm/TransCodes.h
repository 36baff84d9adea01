#pragma once

#include <cstdint>

// Transaction codes of host messages (header offset 10).
namespace TransCode {
inline constexpr int16_t SystemInfoReply = 1601;  // system information reply
inline constexpr int16_t SignOnReply = 2301;      // sign-on reply

inline constexpr int16_t SendInvitation = 15000;  // the host's send invitation; count at offset 40
inline constexpr int16_t CompressedPacket = 7777; // several replies in one LZO1X block
} // namespace TransCode
