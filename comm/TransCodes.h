#pragma once

#include <cstdint>

// Transaction codes of host messages (header offset 10) that the links themselves handle.
namespace TransCode {
inline constexpr int16_t SendInvitation = 15000;  // the host's send invitation; count at offset 40
inline constexpr int16_t CompressedPacket = 7777; // several replies in one LZO1X block
} // namespace TransCode
