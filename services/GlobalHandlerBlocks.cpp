#include "platform/win/MessageQueue.h"
#include "platform/win/MsgTarget.h"
#include "protocol/BlockPool.h"
#include "services/AnswerBlocks.h"
#include "services/GlobalHandler.h"
#include "services/HostSendTarget.h"
#include "services/Messages.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {
// A message that the window layer throws away undelivered (its window died, its thread ended)
// hands its long parameter here; a pool block still marked as travelling goes back to its pool,
// with what the message's word parameter points to when the poster said so. The pools look the
// long parameter up among their blocks before anything is read through it.
void DropUndelivered(const win::MSG& msg) {
    CBlockPoolManager* pools = GetBlockPoolManager();
    void (*releaseWord)(win::WPARAM) = nullptr;
    if (!pools || !pools->ReleaseTravelling(reinterpret_cast<const void*>(msg.lParam), &releaseWord))
        return;
    if (releaseWord) releaseWord(msg.wParam);
}

void InstallDropHandlerOnce() {
    static std::once_flag once;
    std::call_once(once, [] { win::SetDroppedMessageHandler(DropUndelivered); });
}

BlockDescriptor* CopyToBlock(const void* data, int length, BlockBudget budget) {
    if (length < 0 || length > CBlockPoolManager::kLargeBlock) return nullptr;
    CBlockPoolManager* pools = GetBlockPoolManager();
    BlockDescriptor* block = pools ? pools->GetBlock(length, budget) : nullptr;
    if (!block) return nullptr;
    // The block comes cleared, so the bytes behind the data (and the NUL after a shorter
    // record) are zero.
    if (length > 0) std::memcpy(block->data, data, size_t(length));
    return block;
}

int PostCopy(win::HWND hwnd, uint32_t message, uint16_t subCode, const void* data, int length,
             BlockBudget budget) {
    // A dead window refuses the post, which gives the block back: no look-up of its own first.
    BlockDescriptor* block = CopyToBlock(data, length, budget);
    if (!block) return 0;
    const win::WPARAM wParam = (win::WPARAM(uint16_t(length)) << 16) | subCode;
    return gHandler.PostMessageBuffer(hwnd, message, wParam, block);
}
} // namespace

CBlockPoolManager* CGlobalHandler::GetPoolManager() {
    return GetBlockPoolManager();
}

BlockDescriptor* CGlobalHandler::CopyToMessageBuffer(const void* data, int length) {
    return CopyToBlock(data, length, BlockBudget::Shared);
}

int CGlobalHandler::PostDataMessage(const win::CMsgTarget* target, uint32_t message,
                                    uint16_t subCode, const void* data, int length) {
    if (!target) return 0;
    int market = -1;
    if (message == Msg::SendRequest) {
        const auto* sendTarget = dynamic_cast<const CHostSendTarget*>(target);
        if (sendTarget && sendTarget->HasTcpLink()) market = sendTarget->GetMarketIndex();
    }
    if (market != 0 && market != 1)
        return PostDataMessage(target->GetSafeHwnd(), message, subCode, data, length);
    --m_invitationCounts[market];
    if (PostDataMessage(target->GetSafeHwnd(), message, subCode, data, length)) return 1;
    // Not posted (the window went meanwhile): the invitation was not used.
    ++m_invitationCounts[market];
    return 0;
}

int CGlobalHandler::PostDataMessage(win::HWND hwnd, uint32_t message, uint16_t subCode,
                                    const void* data, int length) {
    return PostCopy(hwnd, message, subCode, data, length, BlockBudget::Shared);
}

BlockDescriptor* CopyToAnswerBlock(const void* data, int length) {
    return CopyToBlock(data, length, BlockBudget::Answers);
}

int PostAnswer(win::HWND hwnd, uint32_t message, uint16_t subCode, const void* data, int length) {
    return PostCopy(hwnd, message, subCode, data, length, BlockBudget::Answers);
}

int CGlobalHandler::PostMessageBuffer(win::HWND hwnd, uint32_t message, win::WPARAM wParam,
                                      BlockDescriptor* block, void (*releaseWord)(win::WPARAM)) {
    InstallDropHandlerOnce();
    // Marked before the post: the receiver may give the block back at once on its thread.
    block->releaseWord = releaseWord;
    block->inFlight.store(true, std::memory_order_release);
    if (win::PostMessage(hwnd, message, wParam, BlockHandle(block))) return 1;
    // Not posted: the block is still ours.
    GetPoolManager()->ReleaseBlock(block);
    return 0;
}

int CGlobalHandler::LockMessageBuffer(intptr_t handle, uint8_t** data, int kind) {
    // Heap handles of the few senders that use them are plain pointers here: nothing to lock.
    *data = kind ? GetBlockData(BlockOf(handle)) : reinterpret_cast<uint8_t*>(handle);
    return *data != nullptr;
}

void CGlobalHandler::FreeMessageBuffer(intptr_t handle, int kind) {
    if (kind) {
        if (CBlockPoolManager* pools = GetPoolManager())
            pools->ReleaseBlock(reinterpret_cast<const void*>(handle));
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

void CGlobalHandler::SetInteractiveWindow(int market, win::CMsgTarget* window) {
    if (market == 0 || market == 1) m_interactiveWindows[market] = window;
}

win::CMsgTarget* CGlobalHandler::GetInteractiveWindow(int market) const {
    return market == 0 || market == 1 ? m_interactiveWindows[market].load() : nullptr;
}
