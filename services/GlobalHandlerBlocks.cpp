#include "comm/BlockPool.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "services/PostTarget.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {
std::mutex s_posterMutex; // guards s_poster: any thread posts
MessagePoster s_poster;

BlockDescriptor* AsBlock(intptr_t handle) {
    return reinterpret_cast<BlockDescriptor*>(handle);
}
} // namespace

void SetMessagePoster(MessagePoster poster) {
    std::lock_guard lock(s_posterMutex);
    s_poster = std::move(poster);
}

CBlockPoolManager* CGlobalHandler::GetPoolManager() {
    return GetBlockPoolManager();
}

BlockDescriptor* CGlobalHandler::CopyToMessageBuffer(const void* data, int length) {
    if (length < 0 || length > CBlockPoolManager::kLargeBlock) return nullptr;
    CBlockPoolManager* pools = GetPoolManager();
    BlockDescriptor* block = pools ? pools->GetBlock(length) : nullptr;
    if (!block) return nullptr;
    // The block comes cleared, so the bytes behind the data (and the NUL after a shorter
    // record) are zero.
    if (length > 0) std::memcpy(block->data, data, size_t(length));
    return block;
}

int CGlobalHandler::PostDataMessage(const CPostTarget* target, uint32_t message, uint16_t subCode,
                                    const void* data, int length) {
    MessagePoster poster;
    {
        std::lock_guard lock(s_posterMutex);
        poster = s_poster;
    }
    if (!target || !poster.isWindow || !poster.post) return 0;
    const uint32_t hwnd = target->WindowHandle();
    if (!poster.isWindow(hwnd)) return 0;
    BlockDescriptor* block = CopyToMessageBuffer(data, length);
    if (!block) return 0;
    int market = -1;
    if (message == Msg::SendRequest && target->HasTcpLink()) {
        market = target->GetMarketIndex();
        if (market == 0 || market == 1) --m_invitationCounts[market];
    }
    const uintptr_t wParam = (uintptr_t(uint16_t(length)) << 16) | subCode;
    if (poster.post(hwnd, message, wParam, reinterpret_cast<intptr_t>(block))) return 1;
    // Not posted: the invitation was not used and the block is still ours.
    if (market == 0 || market == 1) ++m_invitationCounts[market];
    GetPoolManager()->ReleaseBlock(block);
    return 0;
}

int CGlobalHandler::LockMessageBuffer(intptr_t handle, uint8_t** data, int kind) {
    // Heap handles of the few senders that use them are plain pointers here: nothing to lock.
    *data = kind ? GetBlockData(AsBlock(handle)) : reinterpret_cast<uint8_t*>(handle);
    return *data != nullptr;
}

void CGlobalHandler::FreeMessageBuffer(intptr_t handle, int kind) {
    if (kind) {
        if (CBlockPoolManager* pools = GetPoolManager()) pools->ReleaseBlock(AsBlock(handle));
    } else {
        std::free(reinterpret_cast<void*>(handle));
    }
}

void CGlobalHandler::SetInvitationCount(int market, int16_t count) {
    if (market == 0 || market == 1) m_invitationCounts[market] = count;
}

int16_t CGlobalHandler::GetInvitationCount(int market) const {
    return market == 0 || market == 1 ? m_invitationCounts[market].load() : int16_t(0);
}
