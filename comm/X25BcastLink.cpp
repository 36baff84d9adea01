/*
 * Unpacks each message completed on the X.25 circuit as a broadcast. The call's completion posts
 * the first receives, and each later data completion on the current circuit posts a replacement
 * before its own buffer is unpacked and freed.
 */
#include "comm/HostUnpack.h"
#include "comm/X25Link.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/Timers.h"
#include "protocol/LinkNotice.h"
#include "services/Messages.h"

void CX25BcastLink::Close() {
    HangUp(nullptr);
}

void CX25BcastLink::MessageSend(uint16_t length, BlockDescriptor* block) {
    ShowLinkNotice(QStringLiteral("MessageSend fn. is not implemented for broadcast"));
    CHostLink::MessageSend(length, block);
}

void CX25BcastLink::Receive() {
    switch (m_Completion.command) {
    case x25::kCall:
        // Broadcasts were seen before this call: some may have been missed in between.
        if (m_dataSeen)
            m_owner->ShowStatusLine(QLatin1String(kLossText));
        // Two receives are posted so that one is still waiting while the other's message is
        // handled.
        PostReceiveBuffer();
        PostReceiveBuffer();
        win::SetTimer(m_ownerWindow, m_owner->GetWatchdogTimerId(), kWatchdogMs);
        m_dataSeen = 0;
        m_bConnected = 1;
        break;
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
        if (m_Completion.length != 0) {
            const uint8_t* datagram = Received(kReceiveSize, HostUnpack::kDatagramHeader);
            // Received has already freed the buffer and posted the loss, so nothing is left to
            // give back here.
            if (!datagram) break;
            UnpackBroadcast(datagram, m_Completion.length, -1);
        }
        if (!FreeRecordBuffer()) ShowMemoryProblem();
        break;
    }
    default:
        break;
    }
}

void CX25BcastLink::OnReset() {
    CX25Link::OnReset();
    // The base has already forgotten the circuit, so IsOpen is false while the owner handles this
    // message, which happens before SendMessage returns.
    win::SendMessage(m_ownerWindow, Msg::LinkLost, 0, 0);
}
