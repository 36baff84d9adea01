/*
 * Runs one TCP socket from events posted to the owner's window and shares the work with a session
 * object. The link opens, closes, and does the raw reads and writes; the session frames, paces and
 * reassembles, and calls back for bytes and for the read timer. A request goes from MessageSend
 * through a local copy into the session, and incoming data goes from OnEvent through Receive and
 * ReceiveOne to the owner's DeliverMessage. Close replaces the session, so it must not run while a
 * method of that session is still on the stack.
 */
#include "comm/TcpLink.h"

#include "comm/HostMessage.h"
#include "platform/net/Socket.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/Timers.h"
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
constexpr int kCompressedLengthOffset = 12;
} // namespace

CTcpLink::CTcpLink(CHostLinkOwner* owner, const QString& hostAddress, const QString& hostPort,
                   const QString& localAddress)
    : CTcpLinkBase(owner, hostAddress, hostPort, localAddress),
      m_pSession(std::make_unique<CTcpSession>(*this, owner->GetMarketIndex())) {}

CTcpLink::~CTcpLink() {
    if (IsOpen()) net::CloseSocket(net::SOCKET(m_transport));
    DropDeferred();
}

int CTcpLink::Init() {
    m_ownerWindow = m_owner->OwnerWindow();
    return 1;
}

int CTcpLink::Open() {
    const net::SOCKET s = net::Socket(net::Kind::Stream);
    if (s == net::INVALID_SOCKET) {
        ShowLinkNotice(QStringLiteral("Unable to Create Socket"));
        return 0;
    }
    // The chain stops at the first step that fails. AsyncSelect stands before Connect so that the
    // outcome of the connect also arrives as an event at m_ownerWindow, which Init must have set
    // by then.
    const bool ready = net::SetReuseAddress(s, true) == 0 && net::SetNoDelay(s, true) == 0 &&
                       net::SetReceiveBuffer(s, kSocketBuffer) == 0 &&
                       net::SetSendBuffer(s, kSocketBuffer) == 0 &&
                       net::Bind(s, m_strLocalAddress, 0) == 0 &&
                       net::AsyncSelect(s, m_ownerWindow, Msg::TcpEvent,
                                        net::FD_READ | net::FD_CONNECT | net::FD_CLOSE) == 0;
    if (!ready) {
        net::CloseSocket(s);
        return 0;
    }
    const uint16_t port = m_strHostPort.trimmed().toUShort();
    // Would-block means the connect is under way and FD_CONNECT will tell how it ended; only other
    // errors fail here.
    if (net::Connect(s, m_strHostAddress.trimmed(), port) != 0 &&
        net::LastError() != net::kWouldBlock) {
        ShowLinkNotice(QStringLiteral("Cannot connect to socket"));
        net::CloseSocket(s);
        return 0;
    }
    m_bConnected = 0;
    m_transport = s;
    return s;
}

void CTcpLink::Close() {
    if (IsOpen()) net::CloseSocket(net::SOCKET(m_transport));
    m_transport = -1;
    m_bConnected = 0;
    SetReadTimer(false);
    DropDeferred();
    // Destroying the old session also closes its send-error dialog and drops the packets it had
    // queued.
    m_pSession = std::make_unique<CTcpSession>(*this, m_owner->GetMarketIndex());
}

void CTcpLink::Lost() {
    Close();
    win::PostMessage(m_ownerWindow, Msg::LinkLost, 0, 0);
}

void CTcpLink::OnEvent(uintptr_t socket, intptr_t data) {
    // An event of a socket that was closed meanwhile.
    if (!IsOpen() || intptr_t(socket) != m_transport) return;
    const win::WORD event = win::LOWORD(uintptr_t(data));
    const win::WORD error = win::HIWORD(uintptr_t(data));
    if (error) {
        if (event == net::FD_CLOSE) {
            Lost();
        } else if (error == net::kConnRefused) {
            ShowLinkNotice(QStringLiteral("GWY not Running Please Start GWY"));
            Lost();
        } else if (event == net::FD_CONNECT) {
            // A connection that could not be made is no connection.
            ShowLinkNotice(QStringLiteral("Cannot connect to socket"));
            Lost();
        } else if (event == net::FD_READ) {
            // The read is tried despite the error: if it fails, the session logs the cause and
            // answers Lost, which closes the link.
            Receive();
        }
        return;
    }
    if (event == net::FD_READ)
        Receive();
    else if (event == net::FD_CONNECT)
        m_bConnected = 1;
    else if (event == net::FD_CLOSE)
        Lost();
}

void CTcpLink::MessageSend(uint16_t length, BlockDescriptor* block) {
    if (!m_bConnected || m_pSession->AwaitsFirstInvitation()) {
        // Held, in order, until the host's first invitation; only the first request opens the
        // connection.
        m_deferred.push_back({length, block});
        if (!IsOpen()) {
            Init();
            if (!Open()) DropDeferred();
        }
        return;
    }
    uint8_t* data = nullptr;
    if (!gHandler.LockMessageBuffer(intptr_t(block), &data, CGlobalHandler::PoolBlock)) {
        ShowLinkNotice(QStringLiteral("Error while locking"));
        return;
    }
    uint8_t message[CPacketFramer::kBufferSize] = {};
    // The shorter of the two lengths is copied and the rest of the message stays zero: a length of
    // 600 with a block of 512 copies 512 bytes, and 600 are still framed. The block goes back to
    // its pool before sending, so a failed send leaves nothing to free.
    std::memcpy(message, data, size_t(std::min<int>(length, block->blockSize)));
    gHandler.FreeMessageBuffer(intptr_t(block), CGlobalHandler::PoolBlock);
    HostMessage::PrepareRequest(message);
    if (m_pSession->FrameAndSend(message, length) != 1) {
        ShowLinkNotice(QStringLiteral("Error in TCPsend"));
        // Posted instead of calling Lost(): SendDeferred can lead here from inside the session's
        // OnInvitation, and Lost() would destroy that session while it is still running.
        win::PostMessage(m_ownerWindow, Msg::LinkLost, 0, 0);
    }
}

void CTcpLink::SendDeferred() {
    std::deque<Deferred> held;
    // Swapped out first because MessageSend appends to m_deferred when it must hold a request
    // again, which would upset a loop over that same queue.
    held.swap(m_deferred);
    for (const Deferred& request : held)
        MessageSend(request.length, request.block);
}

void CTcpLink::DropDeferred() {
    for (const Deferred& request : m_deferred)
        gHandler.FreeMessageBuffer(intptr_t(request.block), CGlobalHandler::PoolBlock);
    m_deferred.clear();
}

void CTcpLink::Receive() {
    // The packets the socket already holds, up to kPacketsPerRead, so that a long stream costs
    // a pass of the loop per run of packets, not per packet.
    for (int n = 0; n < kPacketsPerRead && IsOpen(); ++n)
        if (!ReceiveOne()) break;
    // Whole packets read and left for the next pass: the socket may have nothing more to
    // announce them.
    if (IsOpen() && m_pSession->HoldsWholePacket())
        win::PostMessage(m_ownerWindow, Msg::TcpEvent, win::WPARAM(m_transport),
                         win::LPARAM(win::MAKELONG(net::FD_READ, 0)));
}

bool CTcpLink::ReceiveOne() {
    uint8_t message[CPacketFramer::kBufferSize];
    int length = 0;
    const int read = m_pSession->Receive(message, &length);
    if (read == CTcpSession::Lost) {
        Lost();
        return false;
    }
    // An invitation ends the run here too, though whole packets may be buffered behind it; the
    // event Receive posts takes those up.
    if (read != CTcpSession::Message) return false;
    if (length < HostMessage::HeaderSize) {
        qWarning() << "interactive message of" << length << "bytes dropped";
        return true;
    }
    // The length field is compared before ToLocalOrder changes the header. A compressed packet
    // fails this test and is recognised by its code and by a second length field at offset 12.
    if (Wire::GetU16(message + HostMessage::LengthOffset) == length) {
        HostMessage::ToLocalOrder(message);
        m_owner->DeliverMessage(message, length, -1);
    } else if (Wire::GetI16(message + HostMessage::TransCodeOffset) ==
                   TransCode::CompressedPacket &&
               Wire::GetU16(message + kCompressedLengthOffset) == length) {
        UnpackCompressedPacket(message, length, -1);
    } else {
        qWarning() << "interactive message dropped: its length field does not say" << length;
    }
    return true;
}

int CTcpLink::WriteBytes(const uint8_t* data, int length) {
    return net::Send(net::SOCKET(m_transport), data, length);
}

int CTcpLink::ReadBytes(uint8_t* buffer, int length) {
    return net::Recv(net::SOCKET(m_transport), buffer, length);
}

bool CTcpLink::WaitWritable() {
    return net::WaitWritable(net::SOCKET(m_transport), kWriteWaitMs);
}

void CTcpLink::SetReadTimer(bool on) {
    // The session asks for the timer after each incomplete read. Without this test every few bytes
    // would restart the 5000 ms, and a packet arriving in a trickle would never time out.
    if (on == m_bReadTimer) return;
    m_bReadTimer = on;
    if (on)
        win::SetTimer(m_ownerWindow, kReadTimerId, CTcpSession::kReadLimitMs);
    else
        win::KillTimer(m_ownerWindow, kReadTimerId);
}

void CTcpLink::OnReadTimer() {
    // Stopped first because the timer would otherwise fire again, and so that the next incomplete
    // packet can start it anew.
    SetReadTimer(false);
    if (m_pSession->ReadTimedOut()) Lost();
}

void CTcpLink::OnSendErrorCancelled(uintptr_t ticket) {
    m_pSession->OnSendErrorCancelled(ticket);
}
