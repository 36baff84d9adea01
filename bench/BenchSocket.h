#pragma once

// Plain blocking loopback sockets of a benchmark: reading framed packets, and a peer that stands
// for the exchange's interactive gateway (listens, accepts one client, frames what it sends).

#include "protocol/PacketFramer.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace BenchSocket {

inline void NoDelay(int fd) {
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

inline sockaddr_in Loopback(quint16 port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A connected socket to 127.0.0.1:port, or -1.
inline int Connect(quint16 port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    NoDelay(fd);
    const sockaddr_in to = Loopback(port);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) return fd;
    ::close(fd);
    return -1;
}

inline bool SendAll(int fd, const uint8_t* bytes, int length) {
    for (int sent = 0; sent < length;) {
        const ssize_t n = ::send(fd, bytes + sent, size_t(length - sent), 0);
        if (n <= 0) return false;
        sent += int(n);
    }
    return true;
}

// Reads one framed packet (CPacketFramer::kBufferSize bytes at most); its length, or 0 at the
// connection's end or for a length no packet has. With `poll` the reader never sleeps: it asks
// the socket again until the bytes are there.
inline int ReadPacket(int fd, uint8_t* packet, bool poll = false) {
    auto readAll = [fd, poll](uint8_t* to, int length) {
        for (int got = 0; got < length;) {
            const ssize_t n = ::recv(fd, to + got, size_t(length - got), poll ? MSG_DONTWAIT : 0);
            if (n < 0 && poll && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
            if (n <= 0) return false;
            got += int(n);
        }
        return true;
    };
    if (!readAll(packet, 2)) return 0;
    const int length = (packet[0] << 8) | packet[1];
    if (length < 2 || length > CPacketFramer::kBufferSize || !readAll(packet + 2, length - 2))
        return 0;
    return length;
}

} // namespace BenchSocket

// The exchange's side of one interactive connection: listening on a free loopback port until a
// client is accepted.
class BenchPeer {
public:
    BenchPeer() {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = BenchSocket::Loopback(0);
        socklen_t size = sizeof address;
        if (::bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 1) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        m_port = ntohs(address.sin_port);
    }
    ~BenchPeer() {
        if (m_client >= 0) ::close(m_client);
        if (m_listener >= 0) ::close(m_listener);
    }
    BenchPeer(const BenchPeer&) = delete;
    BenchPeer& operator=(const BenchPeer&) = delete;

    quint16 Port() const { return m_port; }
    // Waits for the client; false when none could connect.
    bool Accept() {
        m_client = ::accept(m_listener, nullptr, nullptr);
        if (m_client < 0) return false;
        BenchSocket::NoDelay(m_client);
        return true;
    }
    // Frames a message (header in wire order) and sends it to the client.
    bool Send(const QByteArray& message) {
        uint8_t packet[CPacketFramer::kBufferSize];
        const int length = m_framer.Frame(reinterpret_cast<const uint8_t*>(message.constData()),
                                          int(message.size()), packet);
        return length > 0 && BenchSocket::SendAll(m_client, packet, length);
    }
    int ReadPacket(uint8_t* packet, bool poll = false) const {
        return BenchSocket::ReadPacket(m_client, packet, poll);
    }

private:
    int m_listener = -1;
    int m_client = -1;
    quint16 m_port = 0;
    CPacketFramer m_framer;
};
