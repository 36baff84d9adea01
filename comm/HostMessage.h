#pragma once

#include <cstddef>
#include <cstdint>

// Where the links look into the 40-byte header of a host message. The header is laid out once
// for the whole system by the global handler; the links only need these offsets.
namespace HostMessage {
inline constexpr int HeaderSize = 40;
inline constexpr int LogTimeOffset = 4;    // 32-bit
inline constexpr int TransCodeOffset = 10; // 16-bit
inline constexpr int ErrorCodeOffset = 12; // 16-bit
inline constexpr int TimeStampOffset = 14; // four 16-bit values: hour, minute, second, 1/100
inline constexpr int ReservedOffset = 22;  // 16 bytes, zero in requests
inline constexpr int ReservedSize = 16;
inline constexpr int LengthOffset = 38;          // 16-bit total length, header included
inline constexpr int InvitationCountOffset = 40; // body of a send invitation: 16-bit count

// Reverses the header's numeric fields (offsets 4, 10, 12, 38) in place: wire order to local
// order and back.
// Stand-in for the global handler's header conversion until that operation exists; the links
// call exactly one conversion per message at the edge.
void SwapHeader(uint8_t* message);

// Prepares a request for the interactive links (header in local order on entry): header to
// wire order, the send time stamp of the local clock in offsets 14..21 (high bytes 0),
// offsets 22..37 cleared. The message must hold at least HeaderSize bytes.
void PrepareRequest(uint8_t* message);
} // namespace HostMessage
