/*
 * Returns a view into the pool block, not a copy, so it must not be used once the block is freed.
 */
#include "messages/PostedMessage.h"

#include "protocol/BlockPool.h"
#include "protocol/MessageHeader.h"
#include "services/GlobalHandler.h"

#include <algorithm>
#include <cstring>

QByteArrayView PostedMessage(win::LPARAM block) {
    uint8_t* data = nullptr;
    if (!block || !gHandler.LockMessageBuffer(block, &data, CGlobalHandler::PoolBlock)) return {};
    const int size = BlockOf(block)->blockSize;
    if (size < int(sizeof(MessageHeader))) return {};
    int16_t length = 0;
    std::memcpy(&length, data + offsetof(MessageHeader, length), sizeof length);
    // A length below the header's size gives the bare header, one past the block the whole block.
    return QByteArrayView(reinterpret_cast<const char*>(data),
                          std::clamp<int>(length, int(sizeof(MessageHeader)), size));
}
