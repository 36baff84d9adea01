/*
 * A simulated host listens on loopback for stations that speak framed TCP or X.25 over TCP, and
 * sends market datagrams by UDP multicast and to broadcast circuits. Both read handlers gather
 * bytes in the client's pending buffer, cut packets from it and hand whole messages to
 * TakeRequest, which records and checks each before Answer picks a source for the reply. Replies
 * leave through Send, which frames them or splits them into X.25 packets. Drop destroys a Client,
 * so code that waits on a timer keeps the socket and looks the client up again with Find.
 */
#include "tools/hostsim/HostSimulator.h"
#include "tools/hostsim/SimOptions.h"

#include "platform/x25/X25.h"
#include "platform/x25/XotPacket.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>
#include <algorithm>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <utility>
#include <vector>

namespace {

constexpr int kFramedMax = 1023;
constexpr int kStreamFlush = 64; // replies of a long logon stream written between flushes
// Both offsets are of the download request: a digit naming the part, and the eight bytes of the
// sequence number after which the download starts.
constexpr int kRequestPartByte = 8;
constexpr int kRequestStartOffset = 40;
constexpr int kSignOnReplyCode = 2301;
constexpr int kSignOnUserAt = 40; // of the sign-on request

} // namespace

CHostSimulator::CHostSimulator(QObject* parent) : QObject(parent) {}

CHostSimulator::~CHostSimulator() = default;

// Scenarios add up over several calls. Answers, choices and expectations are kept by request code,
// so a later scenario replaces the whole entry of a code it shares with an earlier one, while
// datagrams, moves and stored messages are appended. The connect answer stays unless the new
// scenario brings one.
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
    m_market.SetMoves(m_scenario.moves);
    m_scenario.stored += scenario.stored;
    for (auto it = scenario.expected.begin(); it != scenario.expected.end(); ++it)
        m_scenario.expected[it.key()] = it.value();
}

// The server is made once and belongs to this object. Port 0 lets the system choose a free port,
// which InteractivePort then tells.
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

// The lambdas hold a bare Client pointer. That holds up because Drop cuts the socket's connections
// to this object before it destroys the client, so neither can run afterwards.
void CHostSimulator::WatchClient(Client* client, void (CHostSimulator::*onRead)(Client*)) {
    connect(client->socket, &QTcpSocket::readyRead, this,
            [this, client, onRead] { (this->*onRead)(client); });
    connect(client->socket, &QTcpSocket::disconnected, this, [this, client] {
        m_log << QStringLiteral("disconnect");
        Drop(client, {});
    });
}

void CHostSimulator::OnNewConnection() {
    // One newConnection signal may stand for several waiting sockets, so the queue is emptied
    // here.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        m_clients.push_back(std::make_unique<Client>(Client{socket, {}, {}}));
        Client* client = m_clients.back().get();
        WatchClient(client, &CHostSimulator::OnReadyRead);
        m_log << QStringLiteral("connect");
        emit clientConnected();
        // A connect answer takes the place of the automatic invitation; whether one follows its
        // steps is then up to that answer's own invite flag.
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

// An empty reason drops the client without counting a protocol error. The signals are disconnected
// before abort, which would otherwise emit disconnected and enter Drop again for the same client.
// The socket is deleted later because Drop often runs inside one of its own signals. The client
// pointer is dead once this returns.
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

// A packet starts with its length in two bytes, high byte first, which counts the whole packet:
// 0x01 0x2C means 300 bytes. One read may bring part of a packet or several, so the loop takes
// whole ones and leaves the rest in pending for the next read.
void CHostSimulator::OnReadyRead(Client* client) {
    if (client->closing) return;
    client->pending += client->socket->readAll();
    while (client->pending.size() >= 2) {
        const int length = (uchar(client->pending[0]) << 8) | uchar(client->pending[1]);
        // The length is judged before the rest of the packet is awaited; otherwise a bad one would
        // leave the connection waiting for bytes that may never come.
        if (length < CPacketFramer::kMinSent || length > kFramedMax) {
            Drop(client, QStringLiteral("packet length %1").arg(length));
            return;
        }
        if (client->pending.size() < length) return;
        const QByteArray packet = client->pending.left(length);
        client->pending.remove(0, length);
        // The framer belongs to the client, so the sequence it checks is that of this connection.
        // The packet number in the error counts the requests of all clients, plus one.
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

// Answers whether the caller may go on using the client; on false it must return without touching
// it. The code stands in bytes 10 and 11, high byte first, and a message shorter than 12 bytes
// counts as code 0. The request is recorded and checked before it is answered, and the signal
// comes last, so a listener finds all of that done.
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

// The pointer is compared with the living clients before it is followed, so this may be asked
// about a client that Drop has already destroyed.
bool CHostSimulator::Open(const Client* client) const {
    for (const auto& c : m_clients)
        if (c.get() == client) return !client->closing;
    return false;
}

bool CHostSimulator::ListenXot(quint16 port) {
    if (!m_xotServer) {
        m_xotServer = new QTcpServer(this);
        connect(m_xotServer, &QTcpServer::newConnection, this, &CHostSimulator::OnNewXotConnection);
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
        // Nothing is sent yet: on X.25 the station speaks first, with a call request, and
        // AcceptCall does what OnNewConnection does at once for a framed connection.
        client->x25 = true;
        WatchClient(client, &CHostSimulator::OnXotRead);
        m_log << QStringLiteral("x25 connect");
    }
}

// The length NextFrame gives is that of the X.25 packet without the header in front of it, so
// header and packet are removed together. The packet's third byte is its type.
void CHostSimulator::OnXotRead(Client* client) {
    if (client->closing) return;
    client->pending += client->socket->readAll();
    for (;;) {
        int length = 0;
        const xot::Frame frame = xot::NextFrame(client->pending.constData(), client->pending.size(),
                                                x25::kMaxPacket, &length);
        if (frame == xot::Frame::Incomplete) return;
        if (frame == xot::Frame::Bad) {
            Drop(client, QStringLiteral("XOT header refused"));
            return;
        }
        const QByteArray packet = client->pending.mid(xot::kHeaderSize, length);
        client->pending.remove(0, xot::kHeaderSize + length);
        const std::uint8_t type = std::uint8_t(packet[2]);
        // Before the call is accepted the channel number is unknown, so a packet other than a call
        // request ends the connection.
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
            // The next packet expected is the one after this, counted modulo 8: after number 7
            // comes 0.
            client->pr = (xot::DataSend(type) + 1) & 7;
            // A packet marked as having more to follow only adds to the message; the
            // acknowledgement and the request wait for the last one.
            if (xot::DataMore(type)) continue;
            client->socket->write(xot::Framed(xot::ReceiveReady(client->channel, client->pr)));
            // The buffer is emptied before the request is taken, because answering may destroy the
            // client and the next message must start from nothing.
            const QByteArray message = std::exchange(client->assembling, {});
            if (client->broadcast) continue; // nothing is asked on the broadcast
            if (!TakeRequest(client, message, QStringLiteral("x25"))) return;
        } else if (type == xot::kClearRequest) {
            // The confirmation is flushed before Drop, whose abort throws away whatever the socket
            // has not yet written.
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

// Answers false when the client is gone or closing, and the caller must then leave it alone. The
// acceptance is written before the connect answer, so that the station has its circuit before the
// first message on it.
bool CHostSimulator::AcceptCall(Client* client, const QByteArray& packet) {
    xot::CallFields call;
    if (!xot::ParseCallRequest(packet.constData(), int(packet.size()), &call)) {
        Drop(client, QStringLiteral("call request refused"));
        return false;
    }
    client->channel = xot::ChannelOf(packet.constData());
    client->up = true;
    // With no broadcast address set no call is a broadcast one, even a call whose called address
    // is empty.
    client->broadcast = !m_x25BroadcastAddress.isEmpty() && call.called == m_x25BroadcastAddress;
    m_x25Calls.append(SimX25Call{call.called, call.calling, call.userData});
    client->socket->write(xot::Framed(xot::Control(client->channel, xot::kCallAccepted)));
    m_log << QStringLiteral("x25 call %1 %2")
                 .arg(QString::fromLatin1(call.called), QString::fromLatin1(call.userData));
    emit x25CallAccepted(call.called);
    if (client->broadcast) {
        // A broadcast circuit starts the scenario's datagrams from the first again, for receivers
        // already listening too.
        StartDatagrams();
        return true;
    }
    emit clientConnected();
    if (m_scenario.hasConnect) Perform(client, m_scenario.connect, 0);
    return Open(client);
}

// The message is split into packets of at most kPacketSize bytes, each but the last marked as
// having more to follow. A message of exactly two packets' length gives two, the second unmarked,
// since at + n then equals the size. The test for at == 0 sends an empty message as one empty
// packet. Send numbers run modulo 8 and carry on from one message to the next.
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
        // From here OnXotRead ignores what the station still sends, its confirmation included. The
        // client leaves the list when its socket reports the disconnection.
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
    // The number below is built in 64 bits and starts from the first byte, so an empty field or
    // one of more than eight bytes is written in hex instead.
    if (kind == QLatin1String("hex") || bytes.isEmpty() || bytes.size() > 8)
        return QString::fromLatin1(bytes.toHex());
    // The bytes FF 38 start as -1; shifting by eight and adding 0x38 (56) gives -256 + 56 = -200.
    qint64 value = qint8(bytes[0]); // sign-extended from the first byte
    for (int i = 1; i < bytes.size(); ++i)
        value = (value << 8) | uchar(bytes[i]);
    return QString::number(value);
}

} // namespace

// A code without expectations is not counted as checked. A mismatch is only noted; the request is
// answered all the same.
void CHostSimulator::CheckRequest(int code, const QByteArray& request) {
    const auto it = m_scenario.expected.constFind(code);
    if (it == m_scenario.expected.constEnd()) return;
    ++m_checkedRequests;
    for (const SimCheck& check : *it) {
        // Past the end of the request mid gives fewer bytes than asked for, which differs from the
        // expected field and is told below by its size.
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

bool CHostSimulator::OpenMarket(const QString& stateFile, QString* error) {
    if (!m_logon) {
        if (error)
            *error = QStringLiteral("the market needs the logon script's contracts and users");
        return false;
    }
    // The asset update carries the volatility the exchange prices its options of the asset at.
    for (const SimMoves& moves : m_scenario.moves)
        if (moves.options) m_logon->SetVolatility(moves.underlying, moves.volatility * 100);
    // The callback is in place before the market opens. Connections whose userId is 0 get no
    // notice, and those being closed are passed over.
    m_market.SetNotices([this](const QByteArray& notice) {
        // A notice of no user's order (a halt of the market, say) is every station's.
        if (const int owner = SimMarket::OwnerOf(notice))
            SendToUser(owner, notice);
        else
            for (const auto& c : m_clients)
                if (c->userId && !c->closing) Send(c.get(), notice);
        m_log << QStringLiteral("notice %1").arg(SimWire::Code(notice));
    });
    return m_market.Open(m_logon.get(), stateFile, error);
}

// The logon script's clock is used once there is one, so that the market and the times patched
// into scenario answers follow the same time as the logon.
qint32 CHostSimulator::Now() const {
    return m_logon ? m_logon->Now() : SimLogon::CurrentHostTime();
}

// The logon script, the market and the scenario are asked in that order, and the first that
// handles the code answers alone. An invitation normally follows the reply. It is left out where
// the connection is closed or the logon script asks for silence, and a scenario answer decides it
// by its own flag.
void CHostSimulator::Answer(Client* client, int code, const QByteArray& request) {
    // A user's order limits, which the logon script answers alone, are the market's once it is
    // open.
    if (m_logon && m_logon->Handles(code) && !m_market.Handles(code)) {
        // A long stream goes out as it is made, as a host's would, not at its end.
        int sent = 0;
        m_logon->Answer(request, [this, client, &sent, &request](const QByteArray& reply) {
            // A sign-on taken: the connection is the user's, and so is its download.
            if (SimMessage{reply}.code() == kSignOnReplyCode && SimWire::Get16(reply, 12) == 0) {
                // The user is read from the request, not from the reply. The journal number noted
                // here goes to DayMessages together with the user when a download is asked for
                // later.
                client->userId = SimWire::Get32(request, kSignOnUserAt);
                client->journalAtSignOn = m_market.NextJournalSequence();
            }
            Send(client, reply);
            m_log << QStringLiteral("reply %1").arg(SimMessage{reply}.code());
            // The socket is flushed after replies 64, 128 and so on; what follows the last full
            // group leaves when the event loop runs again.
            if (++sent % kStreamFlush == 0) client->socket->flush();
        });
        if (m_logon->TakeClose()) {
            Close(client);
            return;
        }
        if (!m_logon->TakeSilent()) ScheduleInvitation(client);
        return;
    }
    if (m_market.Handles(code)) {
        // The asking connection gets the reply first and is then named as the one to pass over, so
        // an owner who asks about his own order does not receive it twice there.
        m_market.Answer(request, Now(), [this, client](const QByteArray& reply) {
            Send(client, reply);
            m_log << QStringLiteral("reply %1").arg(SimWire::Code(reply));
            // What a manager did to a dealer's order or trade reaches the dealer at once.
            SendToUser(SimMarket::OwnerOf(reply), reply, client);
        });
        LogStateError();
        if (m_market.TakeClose()) {
            // The report download ends its connection once the station had time to read it.
            constexpr int kReadTimeMs = 300;
            // The station may disconnect while the timer runs. The guarded pointer then becomes
            // null or Find no longer knows the socket, and nothing is closed.
            QPointer<QTcpSocket> socket = client->socket;
            QTimer::singleShot(kReadTimeMs, this, [this, socket] {
                if (Client* c = Find(socket); c && !c->closing) Close(c);
            });
            return;
        }
        ScheduleInvitation(client);
        return;
    }
    // There is no return after the download, so a scenario answer given for the same code still
    // follows it.
    if (code == SimWire::kDownloadRequestCode &&
        (!m_scenario.stored.isEmpty() ||
         !m_market.DayMessages(client->userId, client->journalAtSignOn).isEmpty()))
        SendDownload(client, request);
    // The first choice whose bytes match the request wins, and the plain answer of the code serves
    // only when none does. Both raise the same counter, which runs per code over all clients and
    // starts at 1.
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

// The patches are made in a copy, so the scenario's answer stays as loaded for the next request.
// nth is the count of answers given to this code, this one included.
SimAnswer CHostSimulator::Tailor(const SimAnswer& answer, const QByteArray& request,
                                 int nth) const {
    SimAnswer tailored = answer;
    for (SimMessage& reply : tailored.replies) {
        for (const SimPatch& p : reply.patches) {
            switch (p.kind) {
            case SimPatch::Copy:
                // A source field that runs past the end of the request leaves the reply's own
                // bytes in place.
                if (request.size() >= p.from + p.width)
                    reply.bytes.replace(p.offset, p.width, request.mid(p.from, p.width));
                break;
            case SimPatch::Side:
                if (request.size() >= p.from + 2) {
                    // The side is a two-byte number, high byte first: 00 01 is a buy, anything
                    // else a sell.
                    const bool buy = request.at(p.from) == 0 && request.at(p.from + 1) == 1;
                    reply.bytes.replace(p.offset, 2, buy ? "B " : "S ");
                }
                break;
            case SimPatch::Serial32:
                // With a first value of 500 the first answer carries 500 and the third 500 + 3 - 1
                // = 502.
                SimWire::Put32(reply.bytes, p.offset, p.first + nth - 1);
                break;
            case SimPatch::SerialDouble:
                SimWire::PutDouble(reply.bytes, p.offset, double(p.first + nth - 1));
                break;
            case SimPatch::Now:
                SimWire::Put32(reply.bytes, p.offset, Now() + p.first);
                break;
            }
        }
    }
    return tailored;
}

// A request shorter than 48 bytes (offset 40 and eight bytes of sequence) gets no download. A part
// that is not a digit from 1 to 9 counts as part 1. The start and end messages go out even when
// nothing lies between them.
void CHostSimulator::SendDownload(Client* client, const QByteArray& request) {
    if (request.size() < kRequestStartOffset + 8) return;
    const char digit = request[kRequestPartByte];
    const int part = digit >= '1' && digit <= '9' ? digit - '0' : 1;
    quint64 start = 0;
    for (int i = 0; i < 8; ++i)
        start = (start << 8) | uchar(request[kRequestStartOffset + i]);
    QList<SimStored> messages;
    // Only messages after the given sequence are sent: a start of 5 brings 6 and later, so a
    // station can name the last one it holds.
    for (const SimStored& stored :
         m_scenario.stored + m_market.DayMessages(client->userId, client->journalAtSignOn))
        if (stored.part == part && stored.sequence > start) messages.append(stored);
    // The sort is stable: where two sequences are equal, the scenario's stored message stays
    // before the market's.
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

// A null socket finds nothing, which is what the timers rely on when the socket they kept has been
// deleted.
CHostSimulator::Client* CHostSimulator::Find(const QTcpSocket* socket) const {
    for (const auto& c : m_clients)
        if (socket && c->socket == socket) return c.get();
    return nullptr;
}

// The steps run from the given index until a wait or a close ends the call. Only a run that
// reaches the end of the list schedules the invitation.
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
                // In a packed answer all replies travel in one packet, sent at the step of reply
                // 0; the steps of the other replies do nothing.
                Send(client, SimWire::CompressedPacket(answer.replies));
                m_log << QStringLiteral("packed %1").arg(answer.replies.size());
            }
            break;
        case SimStep::Invite:
            Invite(client, qint16(step.value));
            break;
        case SimStep::Rest:
            m_log << QStringLiteral("rest %1").arg(client->heldBack.size());
            // These are the bytes that an earlier cut reply kept back; the buffer is emptied so
            // that a second rest sends nothing.
            client->socket->write(std::exchange(client->heldBack, {}));
            break;
        case SimStep::Garbage:
            client->socket->write(step.bytes);
            m_log << QStringLiteral("garbage %1").arg(step.bytes.size());
            break;
        case SimStep::Wait: {
            QPointer<QTcpSocket> socket = client->socket;
            // The answer is captured by value because the caller's copy is gone when the timer
            // fires. A wait at step 2 resumes at step 3.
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

// Once closing is set the read handlers ignore further input. disconnectFromHost lets written
// bytes go out first, but with none left it may end the connection at once and so destroy the
// client; callers must not touch it afterwards.
void CHostSimulator::Close(Client* client) {
    client->closing = true;
    m_log << QStringLiteral("close");
    if (client->x25 && client->up)
        client->socket->write(
            xot::Framed(xot::WithCause(client->channel, xot::kClearRequest, 0, 0)));
    client->socket->flush();
    client->socket->disconnectFromHost();
}

// A cut of 0 sends the whole packet. Otherwise only that many bytes go out and the rest waits for
// a Rest step: of a packet of 100 bytes cut at 30, 70 are held back. A cut beyond the packet's
// length holds back nothing. The recording receives the packet whole in either case.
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

// A user signed on over several connections gets the message on each except the one named in
// besides. User 0 stands for nobody.
void CHostSimulator::SendToUser(int userId, const QByteArray& message, const Client* besides) {
    if (!userId) return;
    for (const auto& c : m_clients)
        if (c->userId == userId && !c->closing && c.get() != besides) Send(c.get(), message);
}

void CHostSimulator::Invite(Client* client, qint16 count) {
    if (client->x25) return; // X.25 has no send invitations
    Send(client, SimWire::Invitation(count));
    m_log << QStringLiteral("invite %1").arg(count);
}

// A negative delay turns the automatic invitations off, 0 sends one at once and a larger value
// sends it after that many milliseconds.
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

// This pays no heed to the delay, so invitations can be given by hand while the automatic ones are
// off.
void CHostSimulator::SendInvitation() {
    for (const auto& c : m_clients)
        if (!c->closing) Invite(c.get(), m_invitationCount);
}

void CHostSimulator::SendToClients(const QByteArray& message) {
    // A circuit whose call is not yet accepted has no channel number to send on, and broadcast
    // circuits carry datagrams alone.
    for (const auto& c : m_clients)
        if (!c->broadcast && (!c->x25 || c->up)) Send(c.get(), message);
}

bool CHostSimulator::StartBroadcast(const QHostAddress& group, const QString& portText) {
    if (!m_udp) {
        m_udp = new QUdpSocket(this);
        // The bind comes before the options below because it creates the descriptor they are set
        // on; port 0 takes any free port to send from.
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

// Each call starts the series again from the first datagram. The timer fires once per start
// because every datagram has a delay of its own, counted from the sending of the one before.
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
    // Clearing the list destroys the old timers, so that a restart does not move a group twice per
    // interval.
    m_moveTimers.clear();
    for (int group = 0; group < m_market.Groups(); ++group) {
        const int interval = m_market.GroupMoves(group).intervalMs;
        if (interval <= 0) continue;
        auto timer = std::make_unique<QTimer>();
        connect(timer.get(), &QTimer::timeout, this, [this, group] { MoveMarket(group); });
        timer->start(interval);
        m_moveTimers.push_back(std::move(timer));
    }
}

void CHostSimulator::MoveMarket(int group) {
    const SimMoves& spec = m_market.GroupMoves(group);
    const QList<SimWire::SimPicture> pictures =
        m_market.Move(group, m_random, SimOptions::Today(), Now());
    // A failed write is logged before the early return, so it is told even when the move brought
    // no pictures.
    LogStateError();
    if (pictures.isEmpty()) return;
    // An asset's move is one value, taken from the first picture, and brings no trades to the
    // ticker.
    if (spec.asset) {
        const SimRecord record{SimMessage{SimWire::AssetValue(pictures.first())}, false};
        SendDatagram(SimDatagram{0, spec.stream, {record}});
        return;
    }
    // As many pictures as a message holds, a datagram each; then the trades of the move, which
    // the ticker shows.
    for (qsizetype from = 0; from < pictures.size(); from += SimWire::kMaxPictures) {
        const SimRecord record{
            SimMessage{SimWire::MarketPictures(pictures.mid(from, SimWire::kMaxPictures))}, true};
        SendDatagram(SimDatagram{0, spec.stream, {record}});
    }
    const QList<SimWire::SimTrade> trades = m_market.LastTrades(pictures);
    for (qsizetype from = 0; from < trades.size(); from += SimWire::kMaxTickerTrades) {
        const SimRecord record{
            SimMessage{SimWire::TickerTrades(trades.mid(from, SimWire::kMaxTickerTrades))}, true};
        SendDatagram(SimDatagram{0, spec.stream, {record}});
    }
}

void CHostSimulator::LogStateError() {
    if (const QString error = m_market.TakeStateError(); !error.isEmpty()) {
        m_log << QStringLiteral("state not written: %1").arg(error);
        qWarning("zova-hostsim: the market's state was not written: %s", qPrintable(error));
    }
}

// The index passes the end with the last datagram, and the finished signal follows it once per
// run. The market's moves have timers of their own and go on.
void CHostSimulator::SendNextDatagram() {
    if (m_nextDatagram >= m_scenario.datagrams.size()) return;
    SendDatagram(m_scenario.datagrams[m_nextDatagram++]);
    if (m_nextDatagram < m_scenario.datagrams.size())
        m_broadcastTimer->start(m_scenario.datagrams[m_nextDatagram].delayMs);
    else
        emit broadcastFinished();
}

// A datagram counts once however many circuits and groups it reached. With neither a broadcast
// circuit nor a UDP socket the answer is false and nothing is counted.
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
