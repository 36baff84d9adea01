#include "tools/hostsim/HostSimulator.h"
#include "tools/hostsim/SimOptions.h"

#include "platform/x25/X25.h"
#include "platform/x25/XotPacket.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>
#include <algorithm>
#include <bit>
#include <cstring>
#include <lzo/lzo1x.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <utility>
#include <vector>

namespace {

constexpr int kInvitationCode = 15000;
constexpr int kCompressedCode = 7777;
constexpr int kOnlyMbpCode = 7208;
constexpr int kAssetValueCode = 7213;
constexpr int kTickerCode = 7202;
constexpr qint32 kTick = 25000; // 0.0025 in the host's units
constexpr int kMoveRange = 40;  // ticks a price strays from where it started, at most
constexpr qint32 kLot = 1000;
constexpr int kFramedMax = 1023;
constexpr int kStreamFlush = 64; // replies of a long logon stream written between flushes
constexpr int kHeaderSize = 40;
constexpr int kDownloadStart = 7011;
constexpr int kDownloadMessage = 7021;
constexpr int kDownloadPartEnd = 7031;
constexpr int kPartByte = 37;
constexpr int kSequenceOffset = 22;
constexpr int kRequestPartByte = 8;
constexpr int kRequestStartOffset = 40;

QByteArray Header(int code, int length) {
    QByteArray m(kHeaderSize, '\0');
    m[10] = char((code >> 8) & 0xFF);
    m[11] = char(code & 0xFF);
    m[38] = char((length >> 8) & 0xFF);
    m[39] = char(length & 0xFF);
    return m;
}

void PutBigEndian(QByteArray& bytes, int offset, quint64 value, int width) {
    for (int i = 0; i < width; ++i)
        bytes[offset + i] = char((value >> (8 * (width - 1 - i))) & 0xFF);
}

void Put16(QByteArray& bytes, int offset, int value) {
    PutBigEndian(bytes, offset, quint64(value), 2);
}

QByteArray Lzo(const QByteArray& in) {
    static const bool ready = lzo_init() == LZO_E_OK;
    if (!ready) return {};
    std::vector<unsigned char> work(LZO1X_1_MEM_COMPRESS);
    QByteArray out(in.size() + in.size() / 16 + 64 + 3, '\0');
    lzo_uint length = lzo_uint(out.size());
    if (lzo1x_1_compress(reinterpret_cast<const unsigned char*>(in.constData()),
                         lzo_uint(in.size()), reinterpret_cast<unsigned char*>(out.data()), &length,
                         work.data()) != LZO_E_OK)
        return {};
    out.resize(qsizetype(length));
    return out;
}

// The depth of a moving picture at `at`: five levels a side from the best buy and sell outwards,
// a tick apart, each a lot more than the one before it and with one order more; then the total
// quantity of each side. A side without a best price has no levels.
void PutMovingDepth(QByteArray& m, int at, const SimWire::SimPicture& p) {
    constexpr int kDepthAt = 56, kLevelSize = 12, kLevels = 5, kOrdersAt = 8;
    constexpr int kTotalBuyAt = 180, kTotalSellAt = 188;
    const struct {
        qint32 quantity, price, step;
        int first, totalAt;
    } sides[] = {{p.buyQty, p.buyPrice, -kTick, 0, kTotalBuyAt},
                 {p.sellQty, p.sellPrice, kTick, kLevels, kTotalSellAt}};
    for (const auto& side : sides) {
        double total = 0;
        for (int i = 0; i < kLevels && side.quantity > 0; ++i) {
            const qint32 price = side.price + i * side.step;
            if (price <= 0) break;
            const qint32 quantity = side.quantity + i * kLot;
            const int level = at + kDepthAt + (side.first + i) * kLevelSize;
            PutBigEndian(m, level, quint32(quantity), 4);
            PutBigEndian(m, level + 4, quint32(price), 4);
            Put16(m, level + kOrdersAt, 1 + i);
            total += quantity;
        }
        PutBigEndian(m, at + side.totalAt, std::bit_cast<quint64>(total), 8);
    }
}

} // namespace

namespace SimWire {

QByteArray Invitation(qint16 count) {
    QByteArray m(42, '\0');
    Put16(m, 10, kInvitationCode);
    Put16(m, 38, 42);
    Put16(m, 40, quint16(count));
    return m;
}

QByteArray CompressedPacket(const QList<SimMessage>& messages) {
    QByteArray all;
    for (const SimMessage& m : messages)
        all += m.bytes;
    const QByteArray block = Lzo(all);
    QByteArray p(14, '\0');
    Put16(p, 6, int(messages.size()));
    Put16(p, 10, kCompressedCode);
    Put16(p, 12, 14 + int(block.size()));
    return p + block;
}

QByteArray Datagram(const SimDatagram& datagram) {
    QByteArray d(4, '\0');
    d[0] = char(datagram.stream);
    Put16(d, 2, int(datagram.records.size()));
    for (const SimRecord& record : datagram.records) {
        const QByteArray entry = QByteArray(8, '\0') + record.message.bytes;
        QByteArray length(2, '\0');
        if (record.compressed) {
            const QByteArray block = Lzo(entry);
            Put16(length, 0, int(block.size()));
            d += length + block;
        } else {
            d += length + entry;
        }
    }
    return d;
}

QByteArray MarketPictures(const QList<SimPicture>& pictures) {
    constexpr int kFirst = 42;
    constexpr int kRecord = 214;
    constexpr int kNormalMarket = 1;
    constexpr int kOpenForTrading = 2; // the contract's status while the session runs
    constexpr int kIndicator = 0x80;
    const int length = kFirst + kRecord * int(pictures.size());
    QByteArray m = Header(kOnlyMbpCode, length);
    m.resize(length, '\0');
    Put16(m, kHeaderSize, int(pictures.size()));
    int at = kFirst;
    for (const SimPicture& p : pictures) {
        const std::pair<int, qint32> fields[] = {{0, p.token},   {8, p.volume}, {12, p.ltp},
                                                 {198, p.close}, {206, p.high}, {210, p.low}};
        for (const auto& [offset, value] : fields)
            PutBigEndian(m, at + offset, quint32(value), 4);
        PutMovingDepth(m, at, p);
        Put16(m, at + 4, kNormalMarket);
        Put16(m, at + 6, kOpenForTrading);
        Put16(m, at + 196, kIndicator);
        at += kRecord;
    }
    return m;
}

QByteArray AssetValue(const SimPicture& asset) {
    constexpr int kLength = 76;
    QByteArray m = Header(kAssetValueCode, kLength);
    m.resize(kLength, '\0');
    const std::pair<int, qint32> fields[] = {{40, asset.token},
                                             {44, asset.buyPrice},
                                             {48, asset.sellPrice},
                                             {52, asset.ltp},
                                             {72, asset.close}};
    for (const auto& [offset, value] : fields)
        PutBigEndian(m, offset, quint32(value), 4);
    return m;
}

QByteArray TickerTrades(const QList<SimTrade>& trades) {
    constexpr int kFirst = 42;
    constexpr int kRecord = 26;
    const int length = kFirst + kRecord * int(trades.size());
    QByteArray m = Header(kTickerCode, length);
    m.resize(length, '\0');
    Put16(m, kHeaderSize, int(trades.size()));
    int at = kFirst;
    for (const SimTrade& t : trades) {
        PutBigEndian(m, at, quint32(t.token), 4);
        Put16(m, at + 4, t.marketType);
        const qint32 fields[] = {t.price, t.quantity, t.openInterest, t.highOpenInterest,
                                 t.lowOpenInterest};
        for (int i = 0; i < 5; ++i)
            PutBigEndian(m, at + 6 + 4 * i, quint32(fields[i]), 4);
        at += kRecord;
    }
    return m;
}

QByteArray DownloadStart() {
    return Header(kDownloadStart, kHeaderSize);
}

QByteArray DownloadMessage(const SimStored& stored) {
    QByteArray inner = stored.message.bytes;
    inner[kPartByte] = char(stored.part);
    for (int i = 0; i < 8; ++i)
        inner[kSequenceOffset + i] = char((stored.sequence >> (8 * (7 - i))) & 0xFF);
    return Header(kDownloadMessage, kHeaderSize + int(inner.size())) + inner;
}

QByteArray DownloadPartEnd() {
    return Header(kDownloadPartEnd, kHeaderSize);
}

quint16 BroadcastPort(const QString& portText) {
    const quint16 port = quint16(portText.toUInt());
    return quint16((port >> 8) | (port << 8));
}

} // namespace SimWire

CHostSimulator::CHostSimulator(QObject* parent) : QObject(parent) {}

CHostSimulator::~CHostSimulator() = default;

void CHostSimulator::Load(const Scenario& scenario) {
    for (auto it = scenario.answers.begin(); it != scenario.answers.end(); ++it)
        m_scenario.answers[it.key()] = it.value();
    for (auto it = scenario.chosen.begin(); it != scenario.chosen.end(); ++it)
        m_scenario.chosen[it.key()] = it.value();
    if (scenario.hasConnect) {
        m_scenario.connect = scenario.connect;
        m_scenario.hasConnect = true;
    }
    m_scenario.datagrams += scenario.datagrams;
    m_scenario.moves += scenario.moves;
    m_scenario.stored += scenario.stored;
    for (auto it = scenario.expected.begin(); it != scenario.expected.end(); ++it)
        m_scenario.expected[it.key()] = it.value();
}

bool CHostSimulator::Listen(quint16 port) {
    if (!m_server) {
        m_server = new QTcpServer(this);
        connect(m_server, &QTcpServer::newConnection, this, &CHostSimulator::OnNewConnection);
    }
    return m_server->listen(QHostAddress::LocalHost, port);
}

quint16 CHostSimulator::InteractivePort() const {
    return m_server ? m_server->serverPort() : 0;
}

void CHostSimulator::WatchClient(Client* client, void (CHostSimulator::*onRead)(Client*)) {
    connect(client->socket, &QTcpSocket::readyRead, this,
            [this, client, onRead] { (this->*onRead)(client); });
    connect(client->socket, &QTcpSocket::disconnected, this, [this, client] {
        m_log << QStringLiteral("disconnect");
        Drop(client, {});
    });
}

void CHostSimulator::OnNewConnection() {
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        m_clients.push_back(std::make_unique<Client>(Client{socket, {}, {}}));
        Client* client = m_clients.back().get();
        WatchClient(client, &CHostSimulator::OnReadyRead);
        m_log << QStringLiteral("connect");
        emit clientConnected();
        if (m_scenario.hasConnect)
            Perform(client, m_scenario.connect, 0);
        else
            ScheduleInvitation(client);
    }
}

void CHostSimulator::DropClients() {
    while (!m_clients.empty())
        Drop(m_clients.front().get(), QString());
}

void CHostSimulator::Drop(Client* client, const QString& why) {
    if (!why.isEmpty()) m_protocolErrors << why;
    for (auto it = m_clients.begin(); it != m_clients.end(); ++it) {
        if (it->get() != client) continue;
        QTcpSocket* socket = client->socket;
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
        m_clients.erase(it);
        return;
    }
}

void CHostSimulator::OnReadyRead(Client* client) {
    if (client->closing) return;
    client->pending += client->socket->readAll();
    while (client->pending.size() >= 2) {
        const int length = (uchar(client->pending[0]) << 8) | uchar(client->pending[1]);
        if (length < CPacketFramer::kMinSent || length > kFramedMax) {
            Drop(client, QStringLiteral("packet length %1").arg(length));
            return;
        }
        if (client->pending.size() < length) return;
        const QByteArray packet = client->pending.left(length);
        client->pending.remove(0, length);
        const int messageLength = client->framer.CheckReceived(
            reinterpret_cast<const uint8_t*>(packet.constData()), length);
        if (messageLength < 0) {
            Drop(client, QStringLiteral("sequence or digest of packet %1 refused")
                             .arg(m_requests.size() + 1));
            return;
        }
        const quint32 sequence = (quint32(uchar(packet[2])) << 24) |
                                 (quint32(uchar(packet[3])) << 16) |
                                 (quint32(uchar(packet[4])) << 8) | uchar(packet[5]);
        if (!TakeRequest(client, packet.mid(CPacketFramer::kMessageOffset),
                         QStringLiteral("seq %1").arg(sequence)))
            return;
    }
}

bool CHostSimulator::TakeRequest(Client* client, const QByteArray& message,
                                 const QString& logLine) {
    const int code = message.size() >= 12 ? (uchar(message[10]) << 8) | uchar(message[11]) : 0;
    m_requests.append(SimRequest{code, message});
    CheckRequest(code, message);
    m_log << QStringLiteral("request %1 %2").arg(code).arg(logLine);
    Answer(client, code, message);
    emit requestReceived(code);
    // The client may have gone, or be closing, once answered.
    return Open(client);
}

bool CHostSimulator::Open(const Client* client) const {
    for (const auto& c : m_clients)
        if (c.get() == client) return !client->closing;
    return false;
}

bool CHostSimulator::ListenXot(quint16 port) {
    if (!m_xotServer) {
        m_xotServer = new QTcpServer(this);
        connect(m_xotServer, &QTcpServer::newConnection, this,
                &CHostSimulator::OnNewXotConnection);
    }
    return m_xotServer->listen(QHostAddress::LocalHost, port);
}

quint16 CHostSimulator::XotPort() const {
    return m_xotServer ? m_xotServer->serverPort() : 0;
}

void CHostSimulator::OnNewXotConnection() {
    while (QTcpSocket* socket = m_xotServer->nextPendingConnection()) {
        m_clients.push_back(std::make_unique<Client>(Client{socket, {}, {}}));
        Client* client = m_clients.back().get();
        client->x25 = true;
        WatchClient(client, &CHostSimulator::OnXotRead);
        m_log << QStringLiteral("x25 connect");
    }
}

void CHostSimulator::OnXotRead(Client* client) {
    if (client->closing) return;
    client->pending += client->socket->readAll();
    for (;;) {
        int length = 0;
        const xot::Frame frame = xot::NextFrame(client->pending.constData(),
                                                client->pending.size(), x25::kMaxPacket, &length);
        if (frame == xot::Frame::Incomplete) return;
        if (frame == xot::Frame::Bad) {
            Drop(client, QStringLiteral("XOT header refused"));
            return;
        }
        const QByteArray packet = client->pending.mid(xot::kHeaderSize, length);
        client->pending.remove(0, xot::kHeaderSize + length);
        const std::uint8_t type = std::uint8_t(packet[2]);
        if (!client->up) {
            if (type != xot::kCallRequest) {
                Drop(client, QStringLiteral("X.25 packet type %1 before the call").arg(type));
                return;
            }
            if (!AcceptCall(client, packet)) return;
            continue;
        }
        if (xot::IsData(type)) {
            client->assembling += packet.mid(xot::kPacketHeader);
            client->pr = (xot::DataSend(type) + 1) & 7;
            if (xot::DataMore(type)) continue;
            client->socket->write(xot::Framed(xot::ReceiveReady(client->channel, client->pr)));
            const QByteArray message = std::exchange(client->assembling, {});
            if (client->broadcast) continue; // nothing is asked on the broadcast
            if (!TakeRequest(client, message, QStringLiteral("x25"))) return;
        } else if (type == xot::kClearRequest) {
            client->socket->write(xot::Framed(xot::Control(client->channel, xot::kClearConfirm)));
            client->socket->flush();
            m_log << QStringLiteral("x25 cleared");
            Drop(client, {});
            return;
        } else if (type == xot::kResetRequest) {
            client->assembling.clear();
            client->socket->write(xot::Framed(xot::Control(client->channel, xot::kResetConfirm)));
        }
    }
}

bool CHostSimulator::AcceptCall(Client* client, const QByteArray& packet) {
    xot::CallFields call;
    if (!xot::ParseCallRequest(packet.constData(), int(packet.size()), &call)) {
        Drop(client, QStringLiteral("call request refused"));
        return false;
    }
    client->channel = xot::ChannelOf(packet.constData());
    client->up = true;
    client->broadcast =
        !m_x25BroadcastAddress.isEmpty() && call.called == m_x25BroadcastAddress;
    m_x25Calls.append(SimX25Call{call.called, call.calling, call.userData});
    client->socket->write(xot::Framed(xot::Control(client->channel, xot::kCallAccepted)));
    m_log << QStringLiteral("x25 call %1 %2")
                 .arg(QString::fromLatin1(call.called), QString::fromLatin1(call.userData));
    emit x25CallAccepted(call.called);
    if (client->broadcast) {
        StartDatagrams();
        return true;
    }
    emit clientConnected();
    if (m_scenario.hasConnect) Perform(client, m_scenario.connect, 0);
    return Open(client);
}

void CHostSimulator::SendX25(Client* client, const QByteArray& message) {
    QByteArray bytes;
    for (qsizetype at = 0; at < message.size() || at == 0; at += x25::kPacketSize) {
        const int n = int(std::min<qsizetype>(x25::kPacketSize, message.size() - at));
        bytes += xot::Framed(xot::Data(client->channel, client->ps, client->pr,
                                       at + n < message.size(), message.constData() + at, n));
        client->ps = (client->ps + 1) & 7;
    }
    client->socket->write(bytes);
}

void CHostSimulator::ClearCircuits() {
    // A connection that ends at once drops its client from the list: ended after the walk.
    std::vector<QTcpSocket*> ending;
    for (const auto& c : m_clients) {
        if (!c->x25 || c->closing) continue;
        c->closing = true;
        c->socket->write(xot::Framed(xot::WithCause(c->channel, xot::kClearRequest, 0, 0)));
        c->socket->flush();
        ending.push_back(c->socket);
        m_log << QStringLiteral("x25 clear");
    }
    for (QTcpSocket* socket : ending)
        socket->disconnectFromHost();
}

namespace {

// A field's bytes as the scenario writes them: a number in decimal, a text between quotes,
// other bytes in hex.
QString FieldValue(const QString& kind, const QByteArray& bytes) {
    if (kind == QLatin1String("text"))
        return QLatin1Char('"') + QString::fromLatin1(bytes) + QLatin1Char('"');
    if (kind == QLatin1String("hex") || bytes.isEmpty() || bytes.size() > 8)
        return QString::fromLatin1(bytes.toHex());
    qint64 value = qint8(bytes[0]); // sign-extended from the first byte
    for (int i = 1; i < bytes.size(); ++i)
        value = (value << 8) | uchar(bytes[i]);
    return QString::number(value);
}

} // namespace

void CHostSimulator::CheckRequest(int code, const QByteArray& request) {
    const auto it = m_scenario.expected.constFind(code);
    if (it == m_scenario.expected.constEnd()) return;
    ++m_checkedRequests;
    for (const SimCheck& check : *it) {
        const QByteArray got = request.mid(check.offset, check.bytes.size());
        if (got == check.bytes) continue;
        m_mismatches << QStringLiteral("%1 %2 (%3 at %4): expected %5, got %6")
                            .arg(code)
                            .arg(check.name, check.kind)
                            .arg(check.offset)
                            .arg(FieldValue(check.kind, check.bytes),
                                 got.size() == check.bytes.size()
                                     ? FieldValue(check.kind, got)
                                     : QStringLiteral("nothing (the request ends first)"));
    }
}

void CHostSimulator::Answer(Client* client, int code, const QByteArray& request) {
    if (m_logon && m_logon->Handles(code)) {
        // A long stream goes out as it is made, as a host's would, not at its end.
        int sent = 0;
        m_logon->Answer(request, [this, client, &sent](const QByteArray& reply) {
            Send(client, reply);
            m_log << QStringLiteral("reply %1").arg(SimMessage{reply}.code());
            if (++sent % kStreamFlush == 0) client->socket->flush();
        });
        if (m_logon->TakeClose()) {
            Close(client);
            return;
        }
        if (!m_logon->TakeSilent()) ScheduleInvitation(client);
        return;
    }
    if (code == SimWire::kDownloadRequestCode && !m_scenario.stored.isEmpty())
        SendDownload(client, request);
    for (const SimChosen& chosen : m_scenario.chosen.value(code))
        if (request.mid(chosen.offset, chosen.bytes.size()) == chosen.bytes) {
            Perform(client, Tailor(chosen.answer, request, ++m_answered[code]), 0);
            return;
        }
    const auto it = m_scenario.answers.constFind(code);
    if (it == m_scenario.answers.constEnd())
        ScheduleInvitation(client);
    else
        Perform(client, Tailor(*it, request, ++m_answered[code]), 0);
}

SimAnswer CHostSimulator::Tailor(const SimAnswer& answer, const QByteArray& request,
                                 int nth) const {
    SimAnswer tailored = answer;
    for (SimMessage& reply : tailored.replies) {
        for (const SimPatch& p : reply.patches) {
            switch (p.kind) {
            case SimPatch::Copy:
                if (request.size() >= p.from + p.width)
                    reply.bytes.replace(p.offset, p.width, request.mid(p.from, p.width));
                break;
            case SimPatch::Side:
                if (request.size() >= p.from + 2) {
                    const bool buy = request.at(p.from) == 0 && request.at(p.from + 1) == 1;
                    reply.bytes.replace(p.offset, 2, buy ? "B " : "S ");
                }
                break;
            case SimPatch::Serial32:
                PutBigEndian(reply.bytes, p.offset, quint64(p.first + nth - 1), 4);
                break;
            case SimPatch::SerialDouble: {
                const double value = double(p.first + nth - 1);
                quint64 bits = 0;
                std::memcpy(&bits, &value, sizeof bits);
                PutBigEndian(reply.bytes, p.offset, bits, 8);
                break;
            }
            case SimPatch::Now:
                PutBigEndian(reply.bytes, p.offset,
                             quint64(quint32(
                                 (m_logon ? m_logon->Now() : SimLogon::CurrentHostTime()) + p.first)),
                             4);
                break;
            }
        }
    }
    return tailored;
}

void CHostSimulator::SendDownload(Client* client, const QByteArray& request) {
    if (request.size() < kRequestStartOffset + 8) return;
    const char digit = request[kRequestPartByte];
    const int part = digit >= '1' && digit <= '9' ? digit - '0' : 1;
    quint64 start = 0;
    for (int i = 0; i < 8; ++i)
        start = (start << 8) | uchar(request[kRequestStartOffset + i]);
    QList<SimStored> messages;
    for (const SimStored& stored : m_scenario.stored)
        if (stored.part == part && stored.sequence > start) messages.append(stored);
    std::stable_sort(messages.begin(), messages.end(), [](const SimStored& a, const SimStored& b) {
        return a.sequence < b.sequence;
    });
    Send(client, SimWire::DownloadStart());
    for (const SimStored& stored : messages)
        Send(client, SimWire::DownloadMessage(stored));
    Send(client, SimWire::DownloadPartEnd());
    m_log << QStringLiteral("download part %1 after %2: %3")
                 .arg(part)
                 .arg(start)
                 .arg(messages.size());
}

CHostSimulator::Client* CHostSimulator::Find(const QTcpSocket* socket) const {
    for (const auto& c : m_clients)
        if (socket && c->socket == socket) return c.get();
    return nullptr;
}

void CHostSimulator::Perform(Client* client, const SimAnswer& answer, int from) {
    for (int i = from; i < answer.steps.size(); ++i) {
        const SimStep& step = answer.steps[i];
        switch (step.kind) {
        case SimStep::Reply:
            if (!answer.packed) {
                const QByteArray& reply = answer.replies[step.value].bytes;
                Send(client, reply, step.cut);
                const int code = SimMessage{reply}.code();
                m_log << (step.cut ? QStringLiteral("cut %1 %2").arg(code).arg(step.cut)
                                   : QStringLiteral("reply %1").arg(code));
            } else if (step.value == 0) {
                Send(client, SimWire::CompressedPacket(answer.replies));
                m_log << QStringLiteral("packed %1").arg(answer.replies.size());
            }
            break;
        case SimStep::Invite:
            Invite(client, qint16(step.value));
            break;
        case SimStep::Rest:
            m_log << QStringLiteral("rest %1").arg(client->heldBack.size());
            client->socket->write(std::exchange(client->heldBack, {}));
            break;
        case SimStep::Garbage:
            client->socket->write(step.bytes);
            m_log << QStringLiteral("garbage %1").arg(step.bytes.size());
            break;
        case SimStep::Wait: {
            QPointer<QTcpSocket> socket = client->socket;
            QTimer::singleShot(step.value, this, [this, socket, answer, i] {
                Client* c = Find(socket);
                if (c && !c->closing) Perform(c, answer, i + 1);
            });
            return;
        }
        case SimStep::Close:
            Close(client);
            return;
        }
    }
    if (answer.invite) ScheduleInvitation(client);
}

void CHostSimulator::Close(Client* client) {
    client->closing = true;
    m_log << QStringLiteral("close");
    if (client->x25 && client->up)
        client->socket->write(
            xot::Framed(xot::WithCause(client->channel, xot::kClearRequest, 0, 0)));
    client->socket->flush();
    client->socket->disconnectFromHost();
}

void CHostSimulator::Send(Client* client, const QByteArray& message, int cut) {
    if (client->x25) {
        // No frame on X.25, and a message is never cut: it goes whole.
        SendX25(client, message);
        return;
    }
    uint8_t packet[CPacketFramer::kBufferSize];
    const int length = client->framer.Frame(reinterpret_cast<const uint8_t*>(message.constData()),
                                            int(message.size()), packet);
    if (length <= 0) return;
    const int sent = cut > 0 ? std::min(cut, length) : length;
    client->socket->write(reinterpret_cast<const char*>(packet), sent);
    if (m_pRecording) m_pRecording->append(reinterpret_cast<const char*>(packet), length);
    if (cut > 0)
        client->heldBack = QByteArray(reinterpret_cast<const char*>(packet) + sent, length - sent);
}

void CHostSimulator::Invite(Client* client, qint16 count) {
    if (client->x25) return; // X.25 has no send invitations
    Send(client, SimWire::Invitation(count));
    m_log << QStringLiteral("invite %1").arg(count);
}

void CHostSimulator::ScheduleInvitation(Client* client) {
    if (m_invitationDelay < 0 || client->x25) return;
    if (m_invitationDelay == 0) {
        Invite(client, m_invitationCount);
        return;
    }
    QPointer<QTcpSocket> socket = client->socket;
    QTimer::singleShot(m_invitationDelay, this, [this, socket] {
        if (Client* c = Find(socket)) Invite(c, m_invitationCount);
    });
}

void CHostSimulator::SendInvitation() {
    for (const auto& c : m_clients)
        if (!c->closing) Invite(c.get(), m_invitationCount);
}

void CHostSimulator::SendToClients(const QByteArray& message) {
    for (const auto& c : m_clients)
        if (!c->broadcast && (!c->x25 || c->up)) Send(c.get(), message);
}

bool CHostSimulator::StartBroadcast(const QHostAddress& group, const QString& portText) {
    if (!m_udp) {
        m_udp = new QUdpSocket(this);
        if (!m_udp->bind(QHostAddress::LocalHost, 0)) return false;
        // Multicast leaves by the loopback interface and loops back to receivers on this host.
        const int fd = int(m_udp->socketDescriptor());
        in_addr loopback{};
        loopback.s_addr = htonl(INADDR_LOOPBACK);
        const unsigned char loop = 1;
        if (setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &loopback, sizeof loopback) != 0 ||
            setsockopt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop) != 0)
            return false;
    }
    m_group = group;
    m_broadcastPort = SimWire::BroadcastPort(portText);
    StartDatagrams();
    return true;
}

void CHostSimulator::StartDatagrams() {
    if (!m_broadcastTimer) {
        m_broadcastTimer = new QTimer(this);
        m_broadcastTimer->setSingleShot(true);
        connect(m_broadcastTimer, &QTimer::timeout, this, &CHostSimulator::SendNextDatagram);
    }
    m_nextDatagram = 0;
    StartMoves();
    if (!m_scenario.datagrams.isEmpty())
        m_broadcastTimer->start(m_scenario.datagrams.first().delayMs);
}

void CHostSimulator::StartMoves() {
    m_moves.clear();
    for (const SimMoves& spec : m_scenario.moves) {
        if (spec.intervalMs <= 0) continue;
        auto moving = std::make_unique<Moving>();
        moving->spec = spec;
        const QDate today = SimOptions::Today();
        for (int i = 0; i < spec.count; ++i) {
            const qint32 p =
                spec.options ? SimOptions::Premium(spec, i, spec.price, today) : spec.price;
            moving->pictures.append(
                {spec.firstToken + i, 0, p, kLot, p - kTick, kLot, p + kTick, p, p, p});
        }
        moving->timer = new QTimer(this);
        Moving* group = moving.get();
        connect(moving->timer, &QTimer::timeout, this, [this, group] { SendMoves(*group); });
        moving->timer->start(spec.intervalMs);
        m_moves.push_back(std::move(moving));
    }
}

CHostSimulator::Moving::~Moving() {
    delete timer;
}

void CHostSimulator::SendMoves(Moving& moving) {
    // Options follow their underlying's value as last sent.
    qint32 spot = moving.spec.price;
    if (moving.spec.options)
        for (const auto& m : m_moves)
            if (m->spec.asset && m->spec.firstToken == moving.spec.underlying)
                spot = m->pictures.first().ltp;
    const QDate today = SimOptions::Today();
    for (int i = 0; i < moving.pictures.size(); ++i) {
        SimWire::SimPicture& p = moving.pictures[i];
        if (moving.spec.options) {
            p.ltp = SimOptions::Premium(moving.spec, i, spot, today);
        } else {
            // A tick down, none or up, within the range around the previous close; a price
            // stays above its best buy's tick.
            const qint32 step = kTick * (qint32(m_random.bounded(3)) - 1);
            p.ltp = std::max(std::clamp(p.ltp + step, p.close - kMoveRange * kTick,
                                        p.close + kMoveRange * kTick),
                             2 * kTick);
        }
        p.volume += kLot * qint32(1 + m_random.bounded(5));
        p.high = std::max(p.high, p.ltp);
        p.low = std::min(p.low, p.ltp);
        p.buyPrice = p.ltp - kTick;
        p.sellPrice = p.ltp + kTick;
        p.buyQty = kLot * qint32(1 + m_random.bounded(10));
        p.sellQty = kLot * qint32(1 + m_random.bounded(10));
    }
    if (moving.spec.asset) {
        const SimRecord record{SimMessage{SimWire::AssetValue(moving.pictures.first())}, false};
        SendDatagram(SimDatagram{0, moving.spec.stream, {record}});
        return;
    }
    // As many pictures as a message holds, a datagram each.
    for (qsizetype from = 0; from < moving.pictures.size(); from += SimWire::kMaxPictures) {
        const SimRecord record{
            SimMessage{SimWire::MarketPictures(moving.pictures.mid(from, SimWire::kMaxPictures))},
            true};
        SendDatagram(SimDatagram{0, moving.spec.stream, {record}});
    }
}

void CHostSimulator::SendNextDatagram() {
    if (m_nextDatagram >= m_scenario.datagrams.size()) return;
    SendDatagram(m_scenario.datagrams[m_nextDatagram++]);
    if (m_nextDatagram < m_scenario.datagrams.size())
        m_broadcastTimer->start(m_scenario.datagrams[m_nextDatagram].delayMs);
    else
        emit broadcastFinished();
}

bool CHostSimulator::SendDatagram(const SimDatagram& datagram) {
    const QByteArray bytes = SimWire::Datagram(datagram);
    bool sent = false;
    for (const auto& c : m_clients)
        if (c->broadcast && !c->closing) {
            SendX25(c.get(), bytes);
            sent = true;
        }
    if (m_udp) {
        if (m_udp->writeDatagram(bytes, m_group, m_broadcastPort) != bytes.size()) return false;
        sent = true;
    }
    if (sent) ++m_datagramsSent;
    return sent;
}
