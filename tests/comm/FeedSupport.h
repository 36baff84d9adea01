#pragma once

// Feeding a link as the host does, for the whole-path fixtures that the fuzz harnesses and their
// regression tests share: an input read as chunks, the socket a link made, and an event pump
// that runs the thread's windows until the link has read what was written.

#include "tests/protocol/BlockPoolSupport.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>

namespace feed {

// One chunk of an input: a kind byte, a length (two bytes, most significant first) and that many
// bytes (fewer at the end of the input). What a kind means is the fixture's.
struct Chunk {
    uint8_t kind = 0;
    QByteArrayView bytes;
};

inline std::vector<Chunk> Chunks(QByteArrayView input, size_t maxChunks = 64) {
    std::vector<Chunk> out;
    const auto* data = reinterpret_cast<const uint8_t*>(input.data());
    const size_t size = size_t(input.size());
    size_t at = 0;
    while (size - at >= 3 && out.size() < maxChunks) {
        const size_t length =
            std::min<size_t>((size_t(data[at + 1]) << 8) | data[at + 2], size - at - 3);
        out.push_back({data[at], input.sliced(qsizetype(at + 3), qsizetype(length))});
        at += 3 + length;
    }
    return out;
}

// The bytes of one chunk.
inline QByteArray ChunkBytes(uint8_t kind, const QByteArray& bytes) {
    QByteArray out(3, '\0');
    out[0] = char(kind);
    out[1] = char((bytes.size() >> 8) & 0xFF);
    out[2] = char(bytes.size() & 0xFF);
    return out + bytes;
}

// The open socket of this process (other than `except`) whose local address is `address`, or
// -1: the way to the socket a link made, to see what it has not read yet.
inline int SocketNamed(const sockaddr_in& address, int except = -1) {
    for (int fd = 3; fd < 4096; ++fd) {
        if (fd == except) continue;
        sockaddr_in name{};
        socklen_t length = sizeof name;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&name), &length) == 0 &&
            name.sin_family == AF_INET && name.sin_port == address.sin_port &&
            name.sin_addr.s_addr == address.sin_addr.s_addr)
            return fd;
    }
    return -1;
}

// Runs the thread's events until idle() holds on two passes in a row; false when limitMs passed
// first.
inline bool Pump(const std::function<bool()>& idle, int limitMs = 2000) {
    QElapsedTimer timer;
    timer.start();
    int quiet = 0;
    while (quiet < 2) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        quiet = idle() ? quiet + 1 : 0;
        if (timer.hasExpired(limitMs)) return false;
    }
    return true;
}

// Runs the events until the blocks handed out are as many as before; false when some stay out.
inline bool BlocksBack(int before) {
    return Pump([before] { return BlocksOut() == before; });
}

} // namespace feed
