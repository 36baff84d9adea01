#pragma once

// Plain blocking loopback sockets of a benchmark: reading framed packets, and a peer that stands
// for the exchange's interactive gateway (listens, accepts one client, frames what it sends).

#include "protocol/PacketFramer.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace BenchSocket {

inline void NoDelay(int fd) {
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// Reads and accepts on the socket give up after ten seconds: a benchmark whose bytes never come
// reports so rather than waiting for ever.
inline void GiveUpLate(int fd) {
    const timeval limit{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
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

// Has the kernel note when bytes reach the socket (and the sockets a listener accepts), for
// ReadPacket to tell. The kernel turns its stamps on a while after the first socket asks and off
// when the last one closes: a socket of the process's own keeps them on from the first call.
inline void StampArrivals(int fd) {
    const auto stamp = [](int socket) {
        const int on = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
        return socket;
    };
    static const int keeper = stamp(::socket(AF_INET, SOCK_DGRAM, 0));
    (void)keeper;
    stamp(fd);
}

// Reads one framed packet (CPacketFramer::kBufferSize bytes at most); its length, or 0 at the
// connection's end or for a length no packet has. With `arrived`, from a socket given
// StampArrivals: when the packet's last bytes reached the socket, by the kernel's stamp (on the
// system clock), however late the reader was woken or came to read; 0 without a stamp.
inline int ReadPacket(int fd, uint8_t* packet,
                      std::chrono::system_clock::time_point* arrived = nullptr) {
    std::chrono::system_clock::time_point stamped;
    auto readAll = [fd, &stamped](uint8_t* to, int length) {
        for (int got = 0; got < length;) {
            iovec part{to + got, size_t(length - got)};
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
            msghdr message{};
            message.msg_iov = &part;
            message.msg_iovlen = 1;
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            const ssize_t n = ::recvmsg(fd, &message, 0);
            if (n <= 0) return false;
            got += int(n);
            for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
                if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS) continue;
                timespec stamp{};
                std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
                stamped = std::chrono::system_clock::time_point(
                    std::chrono::duration_cast<std::chrono::system_clock::duration>(
                        std::chrono::seconds(stamp.tv_sec) +
                        std::chrono::nanoseconds(stamp.tv_nsec)));
            }
        }
        return true;
    };
    if (!readAll(packet, 2)) return 0;
    const int length = (packet[0] << 8) | packet[1];
    if (length < 2 || length > CPacketFramer::kBufferSize || !readAll(packet + 2, length - 2))
        return 0;
    if (!arrived) return length;
    *arrived = stamped;
    return stamped.time_since_epoch().count() ? length : 0;
}

} // namespace BenchSocket

// The exchange's side of one interactive connection: listening on a free loopback port until a
// client is accepted.
class BenchPeer {
public:
    BenchPeer() {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        BenchSocket::StampArrivals(m_listener);
        BenchSocket::GiveUpLate(m_listener);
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
    // Ends the connection with a reset: neither side keeps its address waiting (TIME_WAIT),
    // which would slow the binding of new connections of a benchmark that makes many.
    void Reset() {
        if (m_client < 0) return;
        const linger now{1, 0};
        ::setsockopt(m_client, SOL_SOCKET, SO_LINGER, &now, sizeof now);
        ::close(m_client);
        m_client = -1;
    }
    // Waits for the client; false when none could connect.
    bool Accept() {
        m_client = ::accept(m_listener, nullptr, nullptr);
        if (m_client < 0) return false;
        BenchSocket::NoDelay(m_client);
        BenchSocket::GiveUpLate(m_client);
        return true;
    }
    // Frames a message (header in wire order) and sends it to the client.
    bool Send(const QByteArray& message) {
        uint8_t packet[CPacketFramer::kBufferSize];
        const int length = m_framer.Frame(reinterpret_cast<const uint8_t*>(message.constData()),
                                          int(message.size()), packet);
        return length > 0 && BenchSocket::SendAll(m_client, packet, length);
    }
    int ReadPacket(uint8_t* packet,
                   std::chrono::system_clock::time_point* arrived = nullptr) const {
        return BenchSocket::ReadPacket(m_client, packet, arrived);
    }

private:
    int m_listener = -1;
    int m_client = -1;
    quint16 m_port = 0;
    CPacketFramer m_framer;
};
