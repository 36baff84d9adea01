/*
 * Sends host requests over an X.25 circuit that is called on demand, and delivers the replies.
 * MessageSend queues a request while the call is not complete; the call's completion in Receive
 * sends the queue through MessageSend again. Each request is copied from its pool block into a
 * library buffer: the block is freed at once, the buffer when the send completes. Replies are
 * checked against their own length field before they are unpacked or delivered.
 */
#include "comm/HostMessage.h"
#include "comm/X25Link.h"
#include "platform/win/MessageQueue.h"
#include "protocol/BlockPool.h"
#include "protocol/LinkNotice.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"

#include <QDebug>
#include <algorithm>
#include <cstring>

namespace {
// Where a compressed packet carries its 16-bit length; other replies have it at
// HostMessage::LengthOffset.
constexpr int kX25CompressedLengthOffset = 12;
// The cause block of the interactive link's hang-up: length 2, then cause and diagnostic.
constexpr uint8_t kX25HangUpCause = 100;
constexpr int kX25RequestMax = CBlockPoolManager::kLargeBlock;
} // namespace

CX25InteractiveLink::~CX25InteractiveLink() {
    DropDeferred();
}

void CX25InteractiveLink::Close() {
    x25::ClearCause cause;
    cause.length = 2;
    cause.bytes[0] = kX25HangUpCause;
    cause.bytes[1] = kX25HangUpCause;
    HangUp(&cause);
    // Requests still held own pool blocks, and no call completion will come to send them, so the
    // blocks go back to the pool here.
    DropDeferred();
}

void CX25InteractiveLink::DropDeferred() {
    for (const Deferred& request : m_deferred)
        gHandler.FreeMessageBuffer(intptr_t(request.block), CGlobalHandler::PoolBlock);
    m_deferred.clear();
}

void CX25InteractiveLink::MessageSend(uint16_t length, BlockDescriptor* block) {
    if (!IsOpen() || !m_bConnected) {
        // Held, in order, until the call completes; only a request without a circuit places
        // the call.
        m_deferred.push_back({length, block});
        if (!IsOpen()) {
            Init();
            if (!Open()) DropDeferred();
        }
        return;
    }
    uint8_t* data = nullptr;
    if (!gHandler.LockMessageBuffer(intptr_t(block), &data, CGlobalHandler::PoolBlock) || !data) {
        ShowLinkNotice(QStringLiteral("Error while locking"));
        return;
    }
    if (length < HostMessage::HeaderSize || length > kX25RequestMax) {
        qWarning() << "request of" << length << "bytes not sent";
        gHandler.FreeMessageBuffer(intptr_t(block), CGlobalHandler::PoolBlock);
        return;
    }
    auto* buffer = static_cast<uint8_t*>(x25::Alloc(length));
    if (!buffer) {
        ShowLinkNotice(QStringLiteral("Error while alloc"));
        gHandler.FreeMessageBuffer(intptr_t(block), CGlobalHandler::PoolBlock);
        return;
    }
    // The request may state more bytes than its block holds; the rest goes out as zeros. With
    // length 100 and blockSize 80, 80 bytes are copied and 20 stay zero.
    std::memset(buffer, 0, size_t(length));
    std::memcpy(buffer, data, size_t(std::min<int>(length, block->blockSize)));
    gHandler.FreeMessageBuffer(intptr_t(block), CGlobalHandler::PoolBlock);
    HostMessage::PrepareRequest(buffer);
    // Once the send is accepted, the buffer comes back in the kSend completion and is freed there;
    // on failure no completion follows, so it is freed here.
    if (x25::Send(int(m_transport), buffer, length, 0, m_ownerWindow) != 0) {
        ShowLinkNotice(QStringLiteral("Error in x25send"));
        PostLost();
        x25::Free(buffer);
    }
}

void CX25InteractiveLink::Receive() {
    switch (m_Completion.command) {
    case x25::kCall: {
        PostReceiveBuffer();
        // Must be set before the held requests are sent, or MessageSend would queue them again.
        m_bConnected = 1;
        std::deque<Deferred> held;
        // The loop walks a private copy, so a request that MessageSend defers again joins the
        // emptied m_deferred without disturbing the iteration.
        held.swap(m_deferred);
        for (const Deferred& request : held)
            MessageSend(request.length, request.block);
        break;
    }
    case 1:
        PostReceiveBuffer();
        break;
    case x25::kSend:
        if (!FreeRecordBuffer()) ShowMemoryProblem();
        break;
    case x25::kReceive: {
        if (m_Completion.circuit != m_transport) {
            FreeRecordBuffer();
            break;
        }
        PostReceiveBuffer();
        const int length = m_Completion.length;
        if (length != 0) {
            uint8_t* message = Received(kReceiveSize, HostMessage::HeaderSize);
            if (!message) break;
            // The code is read in wire order because ToLocalOrder has not run yet; it runs only
            // for replies that are not packed.
            const bool packed =
                Wire::GetI16(message + HostMessage::TransCodeOffset) == TransCode::CompressedPacket;
            const int stated =
                Wire::GetU16(message + (packed ? kX25CompressedLengthOffset
                                               : HostMessage::LengthOffset));
            if (stated != length) {
                qWarning() << "X.25 reply dropped: its length field says" << stated << "not"
                           << length;
            } else if (packed) {
                UnpackCompressedPacket(message, length, -1);
            } else {
                HostMessage::ToLocalOrder(message);
                m_owner->DeliverMessage(message, length, -1);
            }
        }
        if (!FreeRecordBuffer()) ShowMemoryProblem();
        break;
    }
    default:
        break;
    }
}

void CX25InteractiveLink::OnReset() {
    CX25Link::OnReset();
    PostLost();
}
