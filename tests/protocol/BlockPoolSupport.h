#pragma once

#include "protocol/BlockPool.h"

// Blocks handed out of the message-block pools and not given back.
inline int BlocksOut() {
    const CBlockPoolManager& pools = *GetBlockPoolManager();
    int out = 0;
    for (const int32_t id : {pools.SmallPoolId(), pools.MediumPoolId(), pools.LargePoolId()})
        out += pools.FindPool(id)->BlocksMade() - pools.FindPool(id)->BlocksQueued();
    return out;
}
