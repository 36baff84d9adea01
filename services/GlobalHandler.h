#pragma once

#include <atomic>
#include <cstdint>

struct BlockDescriptor;
class CBlockPoolManager;
class CPostTarget;

// CGlobalHandler: the one application-wide service object (gHandler). Its operations are
// grouped below by area; each group is implemented in its own GlobalHandler<Area>.cpp.

class CGlobalHandler {
public:
    CGlobalHandler();
    virtual ~CGlobalHandler();
    CGlobalHandler(const CGlobalHandler&) = delete;
    CGlobalHandler& operator=(const CGlobalHandler&) = delete;

    // --- message blocks ---
    // A message block travels in a posted message's long parameter; the word parameter holds
    // the data length in its high 16 bits and a sub-code in its low 16 bits. kind 1: a pool
    // block (everything posted through PostDataMessage); kind 0: a heap block (std::malloc) of a few senders.
    enum BlockKind { HeapBlock = 0, PoolBlock = 1 };

    // Copies the data into a block and posts it; 1 posted, 0 not posted (dead window, more than
    // 1024 bytes, no block, failed post: then the block is back in its pool). A send request
    // (1224) to a network window with a TCP link uses up one send invitation of its market.
    int PostDataMessage(const CPostTarget* target, uint32_t message, uint16_t subCode,
                        const void* data, int length);
    // A block of the smallest fitting pool holding the data; the rest of the block is zero.
    // Null above 1024 bytes or when no block can be had.
    BlockDescriptor* CopyToMessageBuffer(const void* data, int length);
    // Stores the block's data pointer; non-zero when there is one.
    int LockMessageBuffer(intptr_t handle, uint8_t** data, int kind);
    void FreeMessageBuffer(intptr_t handle, int kind);
    CBlockPoolManager* GetPoolManager();
    // Send invitations still open for market 0 and 1 (set by the TCP link, used up by posts).
    void SetInvitationCount(int market, int16_t count);
    int16_t GetInvitationCount(int market) const;

    // --- host message header and byte order ---

    // --- characters, texts and input checks ---

    // --- host time, dates and their texts ---

    // --- prices and numbers ---

    // --- book types, market types, status letters, months ---

    // --- code texts and message boxes ---

    // --- option pricing and implied volatility ---

    // --- treasury-bill futures and bond arithmetic ---

    // --- spread and cross-currency quotes ---

private:
    // Written by the TCP link's thread, used up by posting threads: atomic.
    std::atomic<int16_t> m_invitationCounts[2] = {0, 0};
};

extern CGlobalHandler& gHandler;
