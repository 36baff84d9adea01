/*
 * Encodes a fixed ring of broadcast datagrams once, in the constructor, and replays it from one
 * thread, so that no encoding or compression takes time while sending. Start prepares the socket
 * before it starts the thread, Run goes round the ring and publishes how many datagrams went out,
 * and Stop ends the thread and then the socket. The stop flag and the count change while the
 * thread runs, so both are atomic.
 */
#include "tools/hostsim/SimStorm.h"

#include "tools/hostsim/HostSimulator.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace {
constexpr qint32 kStormTick = 25000;
constexpr int kStormSteps = 16; // price steps a contract goes through before it repeats
// Pictures and tickers together must stay equal to kRecordsPerDatagram (4 + 2 = 6), by which
// RecordsSent and the pacing in Run multiply.
constexpr int kStormPictures = 4;
constexpr int kStormTickers = 2;
constexpr int kStormTrades = 4;
constexpr int kStormBurst = 64; // datagrams sent between looks at the clock
} // namespace

CSimStorm::CSimStorm(const QList<Contract>& contracts, int stream) {
    if (contracts.isEmpty()) return;
    const int n = int(contracts.size());
    // Enough datagrams for every contract to go through every step.
    const int count = kStormSteps * ((n + kStormPictures - 1) / kStormPictures);
    for (int d = 0; d < count; ++d) {
        const int step = d / ((n + kStormPictures - 1) / kStormPictures);
        // Rises for half the steps and falls for the rest, so that the ring closes without a jump:
        // steps 0, 1, 8 and 15 give 0, 1, 8 and 1 ticks.
        const qint32 move = kStormTick * (step < kStormSteps / 2 ? step : kStormSteps - step);
        SimDatagram datagram{0, stream, {}};
        for (int i = 0; i < kStormPictures; ++i) {
            // With 5 contracts a step lasts two datagrams, eight places; the modulo fills the
            // three spare ones with contracts already shown in that step.
            const Contract& c = contracts[(d * kStormPictures + i) % n];
            SimWire::SimPicture p;
            p.token = c.token;
            p.volume = 1000 * (d + 1);
            p.ltp = c.price + move;
            p.buyQty = 1000;
            p.buyPrice = p.ltp - kStormTick;
            p.sellQty = 1000;
            p.sellPrice = p.ltp + kStormTick;
            p.close = c.price;
            p.high = c.price + kStormSteps * kStormTick;
            p.low = c.price;
            datagram.records.append(SimRecord{SimMessage{SimWire::MarketPictures({p})}, true});
        }
        for (int i = 0; i < kStormTickers; ++i) {
            QList<SimWire::SimTrade> trades;
            for (int t = 0; t < kStormTrades; ++t) {
                const Contract& c = contracts[(d * kStormTrades + i * kStormTrades + t) % n];
                const qint32 oi = 100000 + 1000 * step;
                trades.append({c.token, 1, c.price + move, 1000, oi, oi + 1000, oi - 1000});
            }
            datagram.records.append(SimRecord{SimMessage{SimWire::TickerTrades(trades)}, true});
        }
        m_prepared.append(SimWire::Datagram(datagram));
    }
}

CSimStorm::~CSimStorm() {
    Stop();
}

bool CSimStorm::Start(const QHostAddress& group, quint16 port, int recordsPerSecond) {
    // Assigning to a thread that is still joinable would end the program, so a running storm
    // refuses a second start.
    if (m_prepared.isEmpty() || m_thread.joinable()) return false;
    m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    in_addr loopback{};
    loopback.s_addr = htonl(INADDR_LOOPBACK);
    const unsigned char loop = 1;
    if (m_fd < 0 ||
        ::setsockopt(m_fd, IPPROTO_IP, IP_MULTICAST_IF, &loopback, sizeof loopback) != 0 ||
        ::setsockopt(m_fd, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop) != 0)
        return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(group.toIPv4Address());
    // Connecting a UDP socket only fixes its destination, which lets Run send without an address.
    if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) return false;
    m_stop = false;
    m_thread = std::thread([this, recordsPerSecond] { Run(recordsPerSecond); });
    return true;
}

void CSimStorm::Stop() {
    m_stop = true;
    // The join comes before the close because Run uses the socket until it returns, after its
    // current burst and sleep.
    if (m_thread.joinable()) m_thread.join();
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

void CSimStorm::Run(int recordsPerSecond) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    qint64 sent = 0;
    while (!m_stop) {
        for (int i = 0; i < kStormBurst; ++i) {
            const QByteArray& d = m_prepared[int(sent % m_prepared.size())];
            // A full socket buffer is the storm's own affair: the datagram is counted as sent.
            (void)::send(m_fd, d.constData(), size_t(d.size()), 0);
            ++sent;
        }
        m_datagrams = sent;
        // The due time counts from the start, not from the last burst, so a late wake-up is made
        // up. At 6000 records a second the first burst, 64 * 6 = 384 records, is followed by a
        // sleep until 64 ms.
        if (recordsPerSecond > 0)
            std::this_thread::sleep_until(
                start +
                std::chrono::microseconds(sent * kRecordsPerDatagram * 1000000 / recordsPerSecond));
    }
}
