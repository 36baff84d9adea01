/*
 * Converts host message headers in place between local and wire order, leaving the byte swapping
 * to gHandler. Each call changes the caller's buffer, so a message must pass through its
 * conversion exactly once.
 */
#include "comm/HostMessage.h"

#include "services/GlobalHandler.h"

#include <cstring>

namespace HostMessage {

namespace {
MessageHeader* Header(uint8_t* message) {
    return reinterpret_cast<MessageHeader*>(message);
}
} // namespace

void PrepareRequest(uint8_t* message) {
    gHandler.SwapMessageHeader(Header(message));
    quint8 parts[4];
    gHandler.GetTimeStampParts(parts[0], parts[1], parts[2], parts[3]);
    const int stamp = int(offsetof(MessageHeader, stampHour));
    // Done after the swap, which would otherwise reorder these bytes. Part 0 goes to byte 15, part
    // 3 to byte 21.
    for (int i = 0; i < 4; ++i) {
        message[stamp + 2 * i] = 0;
        message[stamp + 2 * i + 1] = parts[i];
    }
    std::memset(Header(message)->reserved2, 0, sizeof(MessageHeader::reserved2));
}

void ToLocalOrder(uint8_t* message) {
    gHandler.SwapMessageHeader(Header(message));
}

void BroadcastToLocalOrder(uint8_t* message) {
    gHandler.SwapMessageHeaderAlt(Header(message));
}

} // namespace HostMessage
