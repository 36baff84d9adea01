#pragma once

#include <QString>

// The texts of a connection profile that the network windows build their links from, as the
// profile holds them.

// The interactive channel of a market.
struct InteractiveLinkProfile {
    QString protocol;     // "TCP" gives a TCP link; anything else asks for X.25
    QString hostAddress;  // the gateway's IP address
    QString hostPort;     // its TCP port, decimal
    QString localAddress; // the address to bind; "0.0.0.0" any interface
    // Over X.25: the host's and the own X.121 address, the call user data, and the XOT server
    // to call through ("host" or "host:port"; empty: a direct call).
    QString x25Address{};
    QString x25LocalAddress{};
    QString x25CallData{};
    QString x25Server{};
};

// The broadcast channel a market uses.
struct BroadcastLinkProfile {
    QString protocol;     // "UDP" or "X25"
    QString group;        // the multicast group
    QString port;         // the port text, bound as HostUnpack::BroadcastBindPort says
    QString localAddress; // the interface of the membership; "0.0.0.0" any interface
    // Over X.25, as for the interactive channel.
    QString x25Address{};
    QString x25LocalAddress{};
    QString x25CallData{};
    QString x25Server{};
};
