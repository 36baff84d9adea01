/*
 * Turns requests into framed packets sent only as the host invites them, and cuts the socket's
 * byte stream back into messages. FrameAndSend frames, SendPacket writes or queues, and Write adds
 * the sequence number and spends one invitation. Receive has ReceivePacket find a whole packet,
 * checks it, and then either acts on an invitation itself or copies the message out. The two
 * directions meet in OnInvitation, where a received count releases held and queued packets.
 * Failures are returned to the link, since closing it from in here would destroy this session.
 */
#include "comm/TcpSession.h"

#include "comm/HostMessage.h"
#include "comm/NetworkSite.h"
#include "comm/SendErrorDialog.h"
#include "comm/TcpLink.h"
#include "platform/net/Socket.h"
#include "platform/win/MessageQueue.h"
#include "protocol/LinkNotice.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"

#include <QDebug>
#include <cstring>

namespace {

constexpr int kLengthBytes = 2;
constexpr int kInvitationCountOffset = HostMessage::HeaderSize;

// A receive failure in the application log: the socket error and what failed.
void LogFailure(int error, const char* text) {
    gHandler.WriteApplicationLog(QByteArray::number(error) + ' ' + text);
}

} // namespace

CTcpSession::CTcpSession(CTcpLink& link, int market) : m_link(link), m_nMarket(market) {}

CTcpSession::~CTcpSession() {
    if (m_dialogTicket) SendErrorDialog::Close(m_dialogTicket);
}

int CTcpSession::FrameAndSend(const uint8_t* message, int length) {
    uint8_t packet[CPacketFramer::kBufferSize];
    if (!m_framer.FrameUnsequenced(message, length, packet)) return 0;
    if (SendPacket(NewPacket, packet) != 1) {
        ShowLinkNotice(QStringLiteral("Error in sending data"));
        return 0;
    }
    return 1;
}

int CTcpSession::SendPacket(int kind, uint8_t* packet) {
    if (kind == QueuedPacket) {
        if (m_pending.empty()) return 1;
        QByteArray oldest = std::move(m_pending.front());
        m_pending.pop_front();
        // The packet has already left the queue, so a failed write does not put it back. The
        // dialog closes only after a successful write that empties the queue.
        const int written = Write(reinterpret_cast<uint8_t*>(oldest.data()));
        if (written && m_pending.empty() && m_dialogTicket) {
            SendErrorDialog::Close(m_dialogTicket);
            m_dialogTicket = 0;
        }
        return written;
    }
    const int length = packet ? Wire::GetU16(packet + CPacketFramer::kLengthOffset) : 0;
    if (length == 0) {
        ShowLinkNotice(QStringLiteral("pCurrentMsg is NULL or uiCurrentMsgLen is 0"));
        return 1;
    }
    if (m_nInvitations > 0) return Write(packet);
    m_pending.emplace_back(reinterpret_cast<const char*>(packet), length);
    ShowSendErrorDialog();
    return 1;
}

int CTcpSession::Write(uint8_t* packet) {
    const int length = Wire::GetU16(packet + CPacketFramer::kLengthOffset);
    m_framer.SetSequence(packet);
    // A send may take only part: of 500 bytes the socket accepts 300, and the next pass offers the
    // remaining 200. A full buffer is waited for and the same bytes are tried again.
    for (int sent = 0; sent < length;) {
        const int n = m_link.WriteBytes(packet + sent, length - sent);
        if (n != net::SOCKET_ERROR) {
            sent += n;
            continue;
        }
        if (net::LastError() == net::kWouldBlock && m_link.WaitWritable()) continue;
        // The packet is abandoned.
        ShowLinkNotice(QString::number(net::LastError()));
        return 0;
    }
    // Only a packet written to its last byte spends an invitation.
    --m_nInvitations;
    return 1;
}

void CTcpSession::ShowSendErrorDialog() {
    if (m_dialogTicket) return;
    m_dialogTicket = SendErrorDialog::NewTicket();
    SendErrorDialog::Show(m_link.OwnerWindow(), Msg::SendErrorCancelled, m_dialogTicket);
}

void CTcpSession::OnSendErrorCancelled(win::WPARAM ticket) {
    // A Cancel already posted when its dialog was closed or replaced carries an old ticket; acting
    // on it would drop a packet the user never cancelled.
    if (!ticket || ticket != m_dialogTicket) return;
    // Cleared before the dialog is shown again, because ShowSendErrorDialog does nothing while a
    // ticket is set. With three packets waiting, one Cancel leaves two and a new dialog.
    m_dialogTicket = 0;
    if (!m_pending.empty()) m_pending.pop_front();
    // The dialog stands as long as requests wait.
    if (!m_pending.empty()) ShowSendErrorDialog();
}

int CTcpSession::Receive(uint8_t* message, int* length) {
    const int read = ReceivePacket();
    if (read != Message) return read;
    const int messageLength = m_framer.CheckReceived(m_pPacket, m_nExpected);
    if (messageLength < 0) {
        ClearReceiveState();
        return Lost;
    }
    const uint8_t* received = m_pPacket + CPacketFramer::kMessageOffset;
    if (messageLength >= HostMessage::HeaderSize &&
        Wire::GetI16(received + HostMessage::TransCodeOffset) == TransCode::SendInvitation) {
        OnInvitation(received, messageLength);
        return Nothing;
    }
    // Copied out because m_pPacket points into m_in, whose bytes the next ReceivePacket may move
    // or overwrite.
    std::memcpy(message, received, size_t(messageLength));
    *length = messageLength;
    return Message;
}

bool CTcpSession::HoldsWholePacket() const {
    const int held = m_nEnd - m_nStart;
    // A bad length of 0 or 1 passes this test as well, so the next pass reaches ReceivePacket,
    // which rejects it and loses the link.
    return held >= kLengthBytes &&
           held >= Wire::GetU16(m_in + m_nStart + CPacketFramer::kLengthOffset);
}

// Takes a packet from the held bytes if it can, and reads the socket only when they fall short.
// With 700 bytes held and a first packet of 300, m_nStart becomes 300; if the next packet is 500
// long, the following call moves its 400 bytes to the front and reads up to 65136 more.
int CTcpSession::ReceivePacket() {
    for (;;) {
        const int held = m_nEnd - m_nStart;
        if (held >= kLengthBytes) {
            const int expected = Wire::GetU16(m_in + m_nStart + CPacketFramer::kLengthOffset);
            // Shorter than its frame, a packet has no sequence number and digest to check.
            if (expected < CPacketFramer::kFrameSize || expected > CPacketFramer::kMaxReceived) {
                ClearReceiveState();
                LogFailure(0, "Receive Block5 Failed");
                return Lost;
            }
            if (held >= expected) {
                m_pPacket = m_in + m_nStart;
                m_nExpected = expected;
                m_nStart += expected;
                m_bContinuing = false;
                m_link.SetReadTimer(false);
                return Message;
            }
        }
        // The start of the packet under way moves to the front; the socket fills the rest.
        if (m_nStart > 0) {
            // Without this move m_nEnd could reach the end of the buffer, and a read with no room
            // would return 0 and pass for a closed connection.
            std::memmove(m_in, m_in + m_nStart, size_t(held));
            m_nStart = 0;
            m_nEnd = held;
        }
        const int n = m_link.ReadBytes(m_in + m_nEnd, kReceiveBuffer - m_nEnd);
        if (n == net::SOCKET_ERROR && net::LastError() == net::kWouldBlock) {
            // The time limit runs only while part of a packet is held; an idle connection may stay
            // silent for any length of time.
            if (held > 0) {
                m_bContinuing = true;
                m_link.SetReadTimer(true);
            }
            return Nothing;
        }
        if (n == net::SOCKET_ERROR || n == 0) return ReadFailed(n == 0 ? 0 : net::LastError());
        m_nEnd += n;
    }
}

int CTcpSession::ReadFailed(int error) {
    // Both facts are taken before ClearReceiveState wipes them, as they choose the log text.
    const bool lengthRead = m_nEnd - m_nStart >= kLengthBytes;
    const bool continuing = m_bContinuing;
    ClearReceiveState();
    if (!lengthRead) {
        LogFailure(error, error ? "Receive Block1 Failed" : "Receive Block2 Failed");
        if (!error) ShowLinkNotice(QStringLiteral("Connection closed by host"));
    } else if (error) {
        LogFailure(error, continuing ? "Receive Block3-1 Failed" : "Receive Block3 Failed");
    } else {
        LogFailure(0, continuing ? "Receive Block4-1 Failed" : "Receive Block4 Failed");
    }
    return Lost;
}

bool CTcpSession::ReadTimedOut() {
    // With no bytes held there is no packet to wait for, and the link stays up.
    if (m_nEnd == m_nStart) return false;
    ClearReceiveState();
    LogFailure(net::kTimedOut, "Receive Block3-1 Failed");
    return true;
}

void CTcpSession::ClearReceiveState() {
    m_nStart = 0;
    m_nEnd = 0;
    m_bContinuing = false;
    m_pPacket = nullptr;
    m_nExpected = 0;
    m_link.SetReadTimer(false);
}

void CTcpSession::OnInvitation(const uint8_t* message, int length) {
    if (length < kInvitationCountOffset + 2) {
        qWarning() << "send invitation of" << length << "bytes carries no count";
        return;
    }
    // The new count replaces the old one and is not added to it. The handler gets it as received,
    // the window notice below what is left after sending: a count of 5 that releases two held
    // requests gives 5 and then 3.
    m_nInvitations = Wire::GetI16(message + kInvitationCountOffset);
    gHandler.SetInvitationCount(m_nMarket == 0 ? 0 : 1, m_nInvitations);
    if (m_bFirstInvitation) {
        // Cleared before SendDeferred, since MessageSend would otherwise hold every request again.
        // Requests beyond the count move on to m_pending.
        m_bFirstInvitation = false;
        m_link.SendDeferred();
    }
    // One waiting packet per invitation, and none when the host invites nothing.
    if (!m_pending.empty() && m_nInvitations > 0) SendPacket(QueuedPacket, nullptr);
    // The order of the kinds decides: the first kind with an open window gets the notice, and only
    // its first window.
    for (const int kind : kInvitationKinds) {
        win::HWND windows[CNetworkSite::kMaxKindWindows];
        if (NetworkSite().KindWindows(kind, windows) > 0) {
            win::PostMessage(windows[0], Msg::InvitationNotice, win::WPARAM(m_nMarket),
                             win::LPARAM(m_nInvitations));
            break;
        }
    }
}
