#pragma once

// What the fuzz harnesses share: the Qt application and a test fixture set up once per
// process, the reading of a fuzz input as chunks, the event pump that runs the windows until the
// bytes written are taken and every message block is back, and the block-leak check.

#include "tests/comm/BlockPoolSupport.h"

#include <QApplication>
#include <QByteArray>
#include <QByteArrayView>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>

namespace fuzz {

// One chunk of an input: a kind byte, a length (two bytes, most significant first) and that many
// bytes (fewer at the end of the input).
struct Chunk {
    uint8_t kind = 0;
    QByteArrayView bytes;
};

inline std::vector<Chunk> Chunks(const uint8_t* data, size_t size, size_t maxChunks = 64) {
    std::vector<Chunk> out;
    size_t at = 0;
    while (size - at >= 3 && out.size() < maxChunks) {
        const uint8_t kind = data[at];
        const size_t length =
            std::min<size_t>((size_t(data[at + 1]) << 8) | data[at + 2], size - at - 3);
        out.push_back({kind, QByteArrayView(data + at + 3, qsizetype(length))});
        at += 3 + length;
    }
    return out;
}

// A chunk as a seed file holds it.
inline QByteArray ChunkBytes(uint8_t kind, const QByteArray& bytes) {
    QByteArray out(3, '\0');
    out[0] = char(kind);
    out[1] = char((bytes.size() >> 8) & 0xFF);
    out[2] = char(bytes.size() & 0xFF);
    return out + bytes;
}

// The application on the offscreen platform, without the program's log noise (ZOVA_FUZZ_LOG=1
// keeps it); made once.
inline void StartApplication(int* argc, char*** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("ZOVA_FUZZ_LOG"))
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtFatalMsg) {
                std::fprintf(stderr, "%s\n", qPrintable(text));
                std::abort();
            }
        });
    // Never destroyed: the windows of the fixture outlive the fuzzing loop, which ends by exit().
    new QApplication(*argc, *argv);
    ::testing::InitGoogleTest(argc, *argv);
}

// A gtest fixture run outside of a test: set up once and never torn down. The fuzzing ends by
// exit(): then the sandbox folder is removed and the process ends at once, before the leak check
// at exit would report the fixture's windows and sockets (leaks of an input are caught while the
// fuzzing runs). A fatal failure in its set-up ends the process.
template <class Fixture> Fixture& SetUpOnce() {
    static Fixture* fixture = [] {
        auto* f = new Fixture;
        f->SetUpFixture();
        static const QString sandbox = f->SandboxFolder();
        std::atexit([] {
            QDir(sandbox).removeRecursively();
            std::_Exit(0);
        });
        if (::testing::Test::HasFailure()) {
            std::fprintf(stderr, "fuzz: the fixture's set-up failed\n");
            std::abort();
        }
        return f;
    }();
    return *fixture;
}

// Runs the thread's events until idle() holds on two passes in a row, at most limitMs.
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

// The open socket of this process (other than `except`) whose local address is `address`, or
// -1: the harness's way to the socket a link made, to see what it has not read yet.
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

// Every message block taken while an input ran is back in its pool once its messages have been
// handled; a block still out is a leak, which ends the run so that the input is kept.
inline void CheckBlocks(int before, const char* harness) {
    if (Pump([before] { return BlocksOut() == before; })) return;
    std::fprintf(stderr, "%s: %d message blocks not given back\n", harness, BlocksOut() - before);
    std::abort();
}

} // namespace fuzz
