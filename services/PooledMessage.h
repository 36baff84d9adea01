#pragma once

// The host message in a pooled message block: the block locked, the message bounded by the
// length its header gives and by the block's size. Empty for no block, a block that does not
// lock, or a header whose length does not fit.

#include "protocol/BlockPool.h"
#include "protocol/MessageHeader.h"
#include "services/GlobalHandler.h"

#include <cstring>
#include <span>

inline std::span<uint8_t> PooledMessage(win::LPARAM block) {
    constexpr int kHeader = int(sizeof(MessageHeader));
    uint8_t* data = nullptr;
    if (!block || !gHandler.LockMessageBuffer(block, &data, CGlobalHandler::PoolBlock)) return {};
    const int size = BlockOf(block)->blockSize;
    if (size < kHeader) return {};
    int16_t length = 0;
    std::memcpy(&length, data + offsetof(MessageHeader, length), sizeof length);
    if (length < kHeader || length > size) return {};
    return {data, size_t(length)};
}
