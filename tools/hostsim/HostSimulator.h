#pragma once

#include "protocol/PacketFramer.h"
#include "tools/hostsim/Scenario.h"
#include "tools/hostsim/SimLogon.h"
#include "tools/hostsim/SimMarket.h"
#include "tools/hostsim/SimWire.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QStringList>
#include <memory>
#include <vector>

class QTcpServer;
class QTcpSocket;
class QTimer;
class QUdpSocket;

// One X.25 call the simulator's XOT peer accepted.
struct SimX25Call {
    QByteArray called; // X.121 digits
    QByteArray calling;
    QByteArray userData;
};

// One request the simulator received: the message as it came (header in wire order).
struct SimRequest {
    int code = 0;
    QByteArray message;
};

// The exchange as the work station sees it: an interactive TCP gateway on loopback that frames
// and checks packets both ways, paces the client with send invitations and answers requests
// from its market once opened (SimMarket) and from scenario data, and a broadcast sender to a
// multicast group on the loopback interface, which keeps the market's prices moving.
// Its XOT peer takes X.25 calls over TCP: a call to the X.25 broadcast address carries the
// broadcast datagrams, any other is an interactive channel (the report channel among them) that
// carries the same requests and replies as the TCP gateway, one message per X.25 message,
// without framing or send invitations.
class CHostSimulator : public QObject {
    Q_OBJECT
public:
    explicit CHostSimulator(QObject* parent = nullptr);
    ~CHostSimulator() override;

    void Load(const Scenario& scenario);
    // The logon conversation: the requests it handles are answered from its script before the
    // scenarios are asked.
    void SetLogon(std::unique_ptr<SimLogon> logon) { m_logon = std::move(logon); }
    SimLogon* Logon() const { return m_logon.get(); }
    // Opens the market for the logon script's contracts and users (SimMarket): from then on it
    // answers the requests it handles, before the scenarios are asked. What it does to an order
    // or a trade goes to the stations signed on as the order's user (a sign-on the logon script
    // accepted): what it does of its own accord, and what another user's request did to it.
    // With a state file it goes on from the state the file holds and keeps it there. False with
    // `error` without a logon script, or when the file cannot be read as a state.
    bool OpenMarket(const QString& stateFile, QString* error);
    const SimMarket& Market() const { return m_market; }

    // --- interactive side ---
    // Listens on 127.0.0.1 (port 0: any free port).
    bool Listen(quint16 port = 0);
    quint16 InteractivePort() const;
    // Appends every packet framed for the clients from now on to `sink`, in the order they go
    // out (null: no more); the sink outlives the recording.
    void RecordSent(QByteArray* sink) { m_pRecording = sink; }
    // The count of each invitation sent (on connect and after each request); 0 tells the
    // client to stop sending.
    void SetInvitationCount(qint16 count) { m_invitationCount = count; }
    // Invitations go out this many milliseconds late; -1 holds them until SendInvitation.
    void SetInvitationDelay(int ms) { m_invitationDelay = ms; }
    // Sends an invitation with the configured count to every client now.
    void SendInvitation();
    // Sends a message (wire order) to every client, framed.
    void SendToClients(const QByteArray& message);
    int ClientCount() const { return int(m_clients.size()); }
    // Ends every client's connection at once, as a host that goes down does.
    void DropClients();
    const QList<SimRequest>& Requests() const { return m_requests; }
    // What happened on the interactive side, in order: "connect", "request <code> seq <n>",
    // "reply <code>", "packed <count>", "cut <code> <bytes>", "invite <count>",
    // "rest <bytes>", "garbage <bytes>", "close", "disconnect".
    const QStringList& Log() const { return m_log; }
    // Framing faults of clients (each closes that client's connection).
    const QStringList& ProtocolErrors() const { return m_protocolErrors; }
    // The fields of received requests that differ from the scenario's `expect`, one line each:
    // "<code> <name> (<kind> at <offset>): expected <value>, got <value>".
    const QStringList& Mismatches() const { return m_mismatches; }
    // How many received requests had an `expect` to be checked against.
    int CheckedRequests() const { return m_checkedRequests; }

    // --- X.25 side ---
    // Listens for XOT connections on 127.0.0.1 (port 0: any free port).
    bool ListenXot(quint16 port = 0);
    quint16 XotPort() const;
    // The calls accepted, in order.
    const QList<SimX25Call>& X25Calls() const { return m_x25Calls; }
    // Clears every X.25 circuit (cause 0, diagnostic 0), as a network that drops the calls does.
    void ClearCircuits();
    // Calls to `address` are broadcast circuits: each accepted one starts the scenario's
    // datagrams afresh and keeps the prices moving, as StartBroadcast does, and they go to every
    // broadcast circuit (and to the multicast group when StartBroadcast was called too).
    void SetX25Broadcast(const QByteArray& address) { m_x25BroadcastAddress = address; }

    // --- broadcast side ---
    // Sends the scenario's datagrams to group:BroadcastPort(portText) from the loopback
    // interface, each after its delay, and from then on the market's price moves when it has
    // moving contracts.
    bool StartBroadcast(const QHostAddress& group, const QString& portText);
    bool SendDatagram(const SimDatagram& datagram);
    // Moves a group of the market's contracts on by one step, as its timer does: their pictures
    // go to the broadcast, what the market's trades did to its book to the signed-on stations.
    void MoveMarket(int group);
    int DatagramsSent() const { return m_datagramsSent; }

signals:
    void requestReceived(int code);
    void clientConnected();
    void x25CallAccepted(const QByteArray& called);
    void broadcastFinished();

private:
    struct Client {
        QTcpSocket* socket;
        CPacketFramer framer;
        QByteArray pending;
        bool closing = false;  // the scenario closed it: what it still sends is not read
        QByteArray heldBack{}; // what the latest cut kept of its packet, for a later rest
        int userId = 0;        // of the sign-on it took; 0 before
        // The market's next journal number at that sign-on: its download brings the messages
        // numbered below it, the later ones having gone to it live.
        quint64 journalAtSignOn = 0;
        // An X.25 circuit over XOT: its channel, sequence numbers and the message in assembly.
        bool x25 = false;
        bool up = false;        // the call was accepted
        bool broadcast = false; // a call to the broadcast address
        int channel = 0;
        int ps = 0;
        int pr = 0;
        QByteArray assembling{};
    };
    void OnNewXotConnection();
    void OnXotRead(Client* client);
    // False when the client is gone or closing after it.
    bool AcceptCall(Client* client, const QByteArray& packet);
    // True while the client is still served and not closing.
    bool Open(const Client* client) const;
    // Logs, checks and answers one request; false when the client is gone or closing after.
    bool TakeRequest(Client* client, const QByteArray& message, const QString& logLine);
    // Sends a message on an X.25 circuit, in data packets with the more bit.
    void SendX25(Client* client, const QByteArray& message);
    void WatchClient(Client* client, void (CHostSimulator::*onRead)(Client*));
    // Ends the client's connection after what was sent (a clear first on X.25).
    void Close(Client* client);
    void StartDatagrams();
    void OnNewConnection();
    void OnReadyRead(Client* client);
    void Answer(Client* client, int code, const QByteArray& request);
    // The answer with what its replies take from the request written over them; nth counts
    // the answers of its code from 1.
    SimAnswer Tailor(const SimAnswer& answer, const QByteArray& request, int nth) const;
    void CheckRequest(int code, const QByteArray& request);
    // Answers a message-area download request from the kept messages.
    void SendDownload(Client* client, const QByteArray& request);
    // Takes the answer's steps from step `from` on.
    void Perform(Client* client, const SimAnswer& answer, int from);
    Client* Find(const QTcpSocket* socket) const;
    // Sends a message to every station signed on as the user (none for 0), `besides` apart.
    void SendToUser(int userId, const QByteArray& message, const Client* besides = nullptr);
    // Frames and sends a message; with cut, only that many bytes of the packet go out.
    void Send(Client* client, const QByteArray& message, int cut = 0);
    void Invite(Client* client, qint16 count);
    void ScheduleInvitation(Client* client);
    void Drop(Client* client, const QString& why);
    void SendNextDatagram();
    // Each group of the market's moving contracts on a timer of its own.
    void StartMoves();
    // Logs what the latest write of the market's state failed of.
    void LogStateError();
    qint32 Now() const;

    Scenario m_scenario;
    std::unique_ptr<SimLogon> m_logon;
    QTcpServer* m_server = nullptr;
    QTcpServer* m_xotServer = nullptr;
    QList<SimX25Call> m_x25Calls;
    QByteArray m_x25BroadcastAddress;
    std::vector<std::unique_ptr<Client>> m_clients;
    qint16 m_invitationCount = 10;
    int m_invitationDelay = 0;
    QList<SimRequest> m_requests;
    QStringList m_protocolErrors;
    QStringList m_log;
    QStringList m_mismatches;
    int m_checkedRequests = 0;
    QByteArray* m_pRecording = nullptr;
    QMap<int, int> m_answered; // answers given, by request code

    QUdpSocket* m_udp = nullptr;
    QHostAddress m_group;
    quint16 m_broadcastPort = 0;
    QTimer* m_broadcastTimer = nullptr;
    int m_nextDatagram = 0;
    int m_datagramsSent = 0;
    SimMarket m_market;
    std::vector<std::unique_ptr<QTimer>> m_moveTimers;
    QRandomGenerator m_random{20260101}; // the same moves in every run
};
