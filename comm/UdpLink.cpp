/*
 * Receives host broadcasts as multicast datagrams. Init must store the owner's window before Open
 * runs, because Open gives that window to both the socket's read events and the watchdog timer. A
 * read event passes through OnEvent to Receive, which takes a limited batch, adds newly dropped
 * datagrams to the process count and hands accepted streams to UnpackBroadcast. m_transport holds
 * the socket; -1 means closed.
 */
#include "comm/UdpLink.h"

#include "comm/BcastOutbox.h"
#include "comm/HostUnpack.h"
#include "platform/net/Socket.h"
#include "platform/win/Timers.h"
#include "services/Messages.h"

#include <algorithm>

CUdpLink::CUdpLink(CHostLinkOwner* owner, const QString& group, const QString& port,
                   QByteArrayView streamIds, const QString& localAddress)
    : CHostLink(owner), m_strGroup(group), m_strPort(port), m_strLocalAddress(localAddress) {
    if (!streamIds.isEmpty()) {
        // The smallest of the stated count, the bytes that follow it and the array's room wins, so
        // nothing past the view is read: {3, 5, 6} keeps two ids.
        const int count =
            std::min({int(uint8_t(streamIds[0])), int(streamIds.size()) - 1, kMaxStreams});
        // Ids are stored signed because Receive reads the stream byte signed: byte 200 becomes -56
        // in both places and still matches.
        for (int i = 0; i < count; ++i)
            m_nStreamIds[size_t(i)] = int8_t(streamIds[i + 1]);
        m_nStreams = count;
    }
}

CUdpLink::~CUdpLink() {
    if (IsOpen()) net::CloseSocket(net::SOCKET(m_transport));
}

int CUdpLink::Init() {
    m_ownerWindow = m_owner->OwnerWindow();
    return 1;
}

int CUdpLink::Open() {
    const net::SOCKET s = net::Socket(net::Kind::Datagram);
    if (s == net::INVALID_SOCKET) return 0;
    // Multicast reaches only sockets bound to the wildcard address here: the local address
    // names the interface of the membership.
    const bool ready = net::SetReuseAddress(s, true) == 0 &&
                       net::Bind(s, QString(), HostUnpack::BroadcastBindPort(m_strPort)) == 0 &&
                       net::JoinGroup(s, m_strGroup, m_strLocalAddress) == 0 &&
                       net::AsyncSelect(s, m_ownerWindow, Msg::UdpEvent, net::FD_READ) == 0;
    if (!ready) {
        net::CloseSocket(s);
        return 0;
    }
    net::SetReceiveBuffer(s, kReceiveBuffer);
    net::CountDrops(s);
    m_nDrops = 0;
    win::SetTimer(m_ownerWindow, m_owner->GetWatchdogTimerId(), kWatchdogMs);
    m_transport = s;
    return s;
}

void CUdpLink::Close() {
    if (IsOpen()) net::CloseSocket(net::SOCKET(m_transport));
    m_transport = -1;
}

void CUdpLink::OnEvent(uintptr_t socket, intptr_t data) {
    // An event still queued for a socket closed since then is ignored.
    if (!IsOpen() || intptr_t(socket) != m_transport) return;
    if (win::LOWORD(uintptr_t(data)) == net::FD_READ && win::HIWORD(uintptr_t(data)) == 0)
        Receive();
}

bool CUdpLink::Accepts(int stream) const {
    return std::find(m_nStreamIds.begin(), m_nStreamIds.begin() + m_nStreams, stream) !=
           m_nStreamIds.begin() + m_nStreams;
}

void CUdpLink::Receive() {
    uint8_t datagram[HostUnpack::kDatagramMax];
    for (int read = 0; read < kDatagramsPerEvent; ++read) {
        // Starting from the last count means that a call which leaves drops untouched adds
        // nothing. The subtraction is unsigned: going from 4294967295 to 2 adds 3.
        uint32_t drops = m_nDrops;
        const int length =
            net::RecvCounting(net::SOCKET(m_transport), datagram, sizeof datagram, &drops);
        if (drops != m_nDrops) {
            BcastLoad::AddLost(uint32_t(drops - m_nDrops)); // the kernel's count wraps
            m_nDrops = drops;
        }
        if (length == net::SOCKET_ERROR) return;
        if (length == 0) return;
        const int stream = int8_t(datagram[0]);
        if (Accepts(stream)) UnpackBroadcast(datagram, length, stream);
    }
}
