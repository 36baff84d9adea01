/*
 * Answers chart requests over loopback TCP: each fixed-size request gets a run of fixed-size
 * blocks holding intraday ticks or daily bars. A new connection is wired to the read handler,
 * which cuts the byte stream into requests and writes out what Reply builds for each. Ticks come
 * from the market when there is one, otherwise from a random walk; daily bars are a walk too,
 * shifted to the market's previous close when that is known. The walks are seeded from the
 * contract, so the same inputs give the same chart again.
 */
#include "tools/hostsim/SimChartHistory.h"

#include "protocol/Wire.h"
#include "tools/hostsim/SimLogon.h"
#include "tools/hostsim/SimMarket.h"

#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <cstring>

using namespace ChartHistory;

namespace {

constexpr int64_t kSimChartDay = 86400;
constexpr int64_t kSimChartOpening = 9 * 3600, kSimChartClosing = 17 * 3600;

// The walk's starting level in 1e-7 units (40.0000 to 139.9900) and its seed, from the contract.
quint32 SimChartSeed(QByteArrayView key) {
    // FNV-1a, byte by byte; the product wraps at 32 bits. Changing the hash changes every
    // generated chart.
    quint32 h = 2166136261u;
    for (const char c : key)
        h = (h ^ quint8(c)) * 16777619u;
    return h;
}

// A seed ending in 2500 gives 650000000, or 65.0000. The highest level, 1399900000, still fits in
// 32 bits.
int32_t SimChartLevel(quint32 seed) {
    return int32_t(400000000 + int64_t(seed % 10000) * 100000);
}

// The blocks of one reply: records packed by the block's room, the last block flagged 1.
template <class T> QList<QByteArray> SimChartBlocks(uint16_t type, const std::vector<T>& records) {
    // Whole records only; bytes left over at a block's end stay zero.
    constexpr std::size_t room = (kBlockSize - kBlockHeaderSize) / sizeof(T);
    QList<QByteArray> blocks;
    // No records means no blocks at all, so callers send SimChartNoRecords instead. With room + 1
    // records, the first block is full and unflagged, and the second holds one record and the end
    // flag.
    for (std::size_t first = 0; first < records.size(); first += room) {
        const std::size_t count = std::min(room, records.size() - first);
        QByteArray block(int(kBlockSize), '\0');
        std::memcpy(block.data(), &type, 2);
        const uint16_t n = uint16_t(count);
        std::memcpy(block.data() + 6, &n, 2);
        block[11] = char(first + count == records.size() ? kEndLast : 0);
        std::memcpy(block.data() + kBlockHeaderSize, records.data() + first, count * sizeof(T));
        blocks << block;
    }
    return blocks;
}

QByteArray SimChartNoRecords(uint16_t type) {
    QByteArray block(int(kBlockSize), '\0');
    std::memcpy(block.data(), &type, 2);
    block[11] = char(kEndNoRecords);
    return block;
}

} // namespace

CSimChartHistory::CSimChartHistory(const SimMarket* market, QObject* parent)
    : QObject(parent), m_market(market), m_server(new QTcpServer(this)) {
    connect(m_server, &QTcpServer::newConnection, this, &CSimChartHistory::OnNewConnection);
}

CSimChartHistory::~CSimChartHistory() = default;

bool CSimChartHistory::Listen(quint16 port) {
    return m_server->listen(QHostAddress::LocalHost, port);
}

quint16 CSimChartHistory::Port() const {
    return m_server->serverPort();
}

int64_t CSimChartHistory::HostToday() {
    return SimLogon::CurrentHostTime() / kSimChartDay * kSimChartDay;
}

// The day's walk up to now, restarted from the opening on each call: a later now adds ticks and
// leaves the earlier ones as they were. Before 9:00 the list is empty. The date is not in the
// seed, so the walk repeats from day to day.
std::vector<IntradayTick> CSimChartHistory::IntradayTicks(int32_t token, int64_t now) {
    std::vector<IntradayTick> ticks;
    if (token == 0) return ticks;
    const quint32 seed =
        SimChartSeed(QByteArrayView(reinterpret_cast<const char*>(&token), sizeof token));
    QRandomGenerator random(seed);
    int32_t price = SimChartLevel(seed);
    int32_t oi = 20000 + int32_t(seed % 5000);
    const int64_t today = now / kSimChartDay * kSimChartDay;
    const int64_t last = std::min(now, today + kSimChartClosing);
    for (int64_t t = today + kSimChartOpening; t <= last; t += kIntradayStep) {
        // Moves by at most 100000 a step. The floor of 100000 keeps the bid positive, as the
        // spread is at most 75000.
        price = std::max<int32_t>(100000, price + int32_t(random.bounded(-40, 41)) * 2500);
        oi = std::max<int32_t>(0, oi + int32_t(random.bounded(-30, 41)));
        const int32_t spread = 25000 * int32_t(1 + random.bounded(3));
        const int32_t bidVolume = int32_t(random.bounded(12)) * 50; // no bid now and then
        const int32_t askVolume = int32_t(random.bounded(12)) * 50;
        ticks.push_back({int32_t(t), price, 1 + int32_t(random.bounded(200)), price - spread,
                         price + spread, oi, bidVolume, askVolume});
    }
    return ticks;
}

std::vector<HistoricalBar> CSimChartHistory::DailyBars(const QByteArray& contractText,
                                                       int64_t hostToday, int count,
                                                       int32_t level) {
    std::vector<HistoricalBar> bars;
    if (contractText.isEmpty()) return bars;
    const quint32 seed = SimChartSeed(contractText);
    QRandomGenerator random(seed);
    int32_t close = SimChartLevel(seed);
    int32_t oi = 100000 + int32_t(seed % 50000);
    // The weekdays before today, latest first: 1980-01-01 was a Tuesday, so days 4 and 5 of the
    // week from it are Saturday and Sunday.
    std::vector<int64_t> dates;
    for (int64_t date = hostToday - kSimChartDay; int(dates.size()) < count; date -= kSimChartDay)
        if (const int64_t weekday = (date / kSimChartDay) % 7; weekday != 4 && weekday != 5)
            dates.push_back(date);
    // Oldest first, because each bar opens near the close of the one before.
    for (auto it = dates.rbegin(); it != dates.rend(); ++it) {
        const int64_t date = *it;
        const int32_t open = close + int32_t(random.bounded(-20, 21)) * 10000;
        close = std::max<int32_t>(1000000, open + int32_t(random.bounded(-120, 121)) * 10000);
        const int32_t high = std::max(open, close) + int32_t(random.bounded(60)) * 10000;
        const int32_t low = std::min(open, close) - int32_t(random.bounded(60)) * 10000;
        oi = std::max<int32_t>(0, oi + int32_t(random.bounded(-2000, 2500)));
        bars.push_back(
            {open, close, high, low, int32_t(date), 500 + int32_t(random.bounded(20000)), oi});
    }
    // Shifts the whole walk so that its last close meets the level: with a last close of 650000000
    // and a level of 823500000, 173500000 is added to every price. The floor keeps high and low in
    // order; a level of 0 leaves the walk alone.
    if (level > 0 && !bars.empty()) {
        const int32_t shift = level - bars.back().close;
        for (HistoricalBar& bar : bars)
            for (int32_t* p : {&bar.open, &bar.close, &bar.high, &bar.low})
                *p = std::max<int32_t>(100000, *p + shift);
    }
    return bars;
}

QList<QByteArray> CSimChartHistory::Reply(const QByteArray& request, int64_t now, int dailyBars,
                                          const SimMarket* market) {
    // Too short to read the fields below, so the answer carries type 0.
    if (request.size() < int(kRequestSize)) return {SimChartNoRecords(0)};
    const uint16_t type = ReadAt<uint16_t>(request.constData(), 0);
    if (type == kIntradayType) {
        const int32_t token = ReadAt<int32_t>(request.constData(), 2);
        const auto ticks =
            market ? market->DayTicks(token, qint32(now)) : IntradayTicks(token, now);
        return ticks.empty() ? QList<QByteArray>{SimChartNoRecords(type)}
                             : SimChartBlocks(type, ticks);
    }
    if (type == kDailyType) {
        const QByteArray field = request.mid(int(kContractTextOffset), int(kContractTextWidth));
        // The text ends at the first NUL, or fills the whole field when there is none.
        const QByteArray text =
            field.left(int(field.indexOf('\0') < 0 ? field.size() : field.indexOf('\0')));
        // The days lead to the contract's previous close.
        int32_t close = 0;
        // Without a market, a token or a picture, close stays 0 and DailyBars applies no shift.
        if (const int32_t token = market ? market->TokenOfChartText(text) : 0)
            if (const auto p = market->ReferencePicture(token)) close = p->close;
        const auto bars = DailyBars(text, now / kSimChartDay * kSimChartDay, dailyBars, close);
        return bars.empty() ? QList<QByteArray>{SimChartNoRecords(type)}
                            : SimChartBlocks(type, bars);
    }
    return {SimChartNoRecords(type)};
}

void CSimChartHistory::OnNewConnection() {
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        // A reply's last block goes out at once, not held back until the client acknowledges.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void CSimChartHistory::OnReadyRead(QTcpSocket* socket) {
    // TCP keeps no request boundaries: one signal may bring several requests, and a partial one
    // stays in the socket's buffer until the rest arrives.
    while (socket->bytesAvailable() >= qint64(kRequestSize)) {
        const QByteArray request = socket->read(qint64(kRequestSize));
        ++m_requests;
        // A fixed time of 0 means the running clock, read anew for each request.
        const int64_t now = m_fixedTime ? m_fixedTime : SimLogon::CurrentHostTime();
        for (const QByteArray& block : Reply(request, now, m_dailyBars, m_market))
            socket->write(block);
    }
}
