#pragma once

// A broadcast port of a test run's own: one the kernel gives out as free at this moment, so that
// runs at the same time on the host never hear each other's broadcasts. A link's setting names
// the port with its two bytes exchanged.

#include <QString>

#include <cstdint>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace nettest {

struct FreePort {
    uint16_t port = 0;
    QString setting; // the link setting that binds `port`
};

inline FreePort FreeUdpPort() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    socklen_t length = sizeof address;
    const int probe = socket(AF_INET, SOCK_DGRAM, 0);
    FreePort found;
    if (probe >= 0 && bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        found.port = ntohs(address.sin_port);
    if (probe >= 0) close(probe);
    found.setting = QString::number(uint16_t((found.port << 8) | (found.port >> 8)));
    return found;
}

} // namespace nettest
