#pragma once

#include "comm/HostLink.h"
#include "comm/TcpSession.h"

#include <QString>
#include <deque>
#include <memory>

// What the TCP links are built with: the gateway's address and port and the local address to
// bind ("0.0.0.0" any interface), as the profile's texts stand.
class CTcpLinkBase : public CHostLink {
public:
    CTcpLinkBase(CHostLinkOwner* owner, const QString& hostAddress, const QString& hostPort,
                 const QString& localAddress)
        : CHostLink(owner), m_strHostAddress(hostAddress), m_strHostPort(hostPort),
          m_strLocalAddress(localAddress) {}

protected:
    QString m_strHostAddress;
    QString m_strHostPort;
    QString m_strLocalAddress;
};

// The interactive link of a market over TCP to the local gateway (GWY). Not connected until the
// first request: that request and any that follow before the host's first send invitation are
// held and go out, in order, on that invitation. A refused connection shows "GWY not
// Running Please Start GWY"; any failed connect, a close by the host or a receive failure closes
// the link and posts 1243 to the owner. Socket events arrive as message 1291 on the owner's
// thread, which does everything here.
class CTcpLink : public CTcpLinkBase {
public:
    static constexpr int kSocketBuffer = 65536;
    // The most packets one read event takes from the socket.
    static constexpr int kPacketsPerRead = 64;
    // The owner's timer that limits the wait for the rest of a packet.
    static constexpr uintptr_t kReadTimerId = 300;
    // How long one write may wait for room in the socket's buffer.
    static constexpr int kWriteWaitMs = 1000;

    CTcpLink(CHostLinkOwner* owner, const QString& hostAddress, const QString& hostPort,
             const QString& localAddress);
    ~CTcpLink() override;

    int Init() override;
    // Starts connecting: the socket, or 0 when no connection was started.
    int Open() override;
    // Closes the socket and starts a fresh session; requests held for the connection are given
    // back unsent.
    void Close() override;
    void OnEvent(uintptr_t socket, intptr_t data) override;
    void MessageSend(uint16_t length, BlockDescriptor* block) override;
    int IsOpen() override { return m_transport != -1; }
    void SetAddressEx(const QString&, const QString&, const QString&, const QString&) override {}

    // Reads the packets the socket holds (at most kPacketsPerRead) through the session and
    // delivers their messages; whole packets left over are taken up by a read event it posts.
    void Receive();
    // Sends the requests held while the connection was made.
    void SendDeferred();
    // One socket write or read: the byte count or SOCKET_ERROR (net::LastError tells why).
    int WriteBytes(const uint8_t* data, int length);
    int ReadBytes(uint8_t* buffer, int length);
    // Waits up to kWriteWaitMs for room to write; false when none came.
    bool WaitWritable();
    // Starts or stops the owner's timer that limits the wait for the rest of a packet.
    void SetReadTimer(bool on);
    // The rest of a packet did not come in time: the link is lost.
    void OnReadTimer();
    // The send-error dialog of the ticket ended with Cancel.
    void OnSendErrorCancelled(uintptr_t ticket);

    bool IsLinkConnected() const { return m_bConnected != 0; }
    uint32_t OwnerWindow() const { return m_owner->OwnerWindow(); }
    CTcpSession& Session() { return *m_pSession; }

private:
    // Reads one packet and delivers its message; false when no whole packet was there, it was
    // an invitation, or the link was lost.
    bool ReceiveOne();
    struct Deferred {
        uint16_t length;
        BlockDescriptor* block;
    };
    void Lost();
    void DropDeferred();

    int m_bConnected = 0;
    bool m_bReadTimer = false;
    std::unique_ptr<CTcpSession> m_pSession;
    std::deque<Deferred> m_deferred;
};
