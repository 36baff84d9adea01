#pragma once

#include "protocol/MessageHeader.h"

#include <cstddef>
#include <cstdint>

// Where the links look into the 40-byte header of a host message (read in wire order, before
// the one conversion at the edge).
namespace HostMessage {
inline constexpr int HeaderSize = int(sizeof(MessageHeader));
inline constexpr int TransCodeOffset = int(offsetof(MessageHeader, transCode));
inline constexpr int LengthOffset = int(offsetof(MessageHeader, length));

// Prepares a request for the interactive links (header in local order on entry): header to
// wire order, the send time stamp in offsets 14..21 (high bytes 0), offsets 22..37 cleared.
// The message must hold at least HeaderSize bytes.
void PrepareRequest(uint8_t* message);
// Header of a received interactive message, or of a broadcast record, to local order.
void ToLocalOrder(uint8_t* message);
void BroadcastToLocalOrder(uint8_t* message);
} // namespace HostMessage
