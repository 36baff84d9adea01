/*
 * Runs the host simulator against a client on the loopback interface and compares what arrives,
 * byte by byte, with the message layouts. Three transports are covered: framed TCP with send
 * invitations, multicast datagrams, and X.25 carried over TCP (XOT). In-process tests load a
 * scenario, start the listener or the broadcast, and then wait on conditions, because the traffic
 * arrives asynchronously. Broadcasts and packed replies go through the program's own unpacker into
 * Collected, which ties the simulator's encoders to the real decoder. The Program tests start the
 * built simulator as a separate process and learn its port from its standard output.
 */
#include "tools/hostsim/HostSimulator.h"
#include "SimClient.h"
#include "comm/HostLink.h"
#include "comm/HostUnpack.h"
#include "platform/win/MsgTarget.h"
#include "platform/x25/X25.h"
#include "tests/hostsim/ScenarioFiles.h"
#include "tests/support/Sandbox.h"

#include <QMap>
#include <QNetworkInterface>
#include <QProcess>
#include <QSet>
#include <QUdpSocket>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Only a view of the array's bytes: it is good as long as the array lives and is not changed.
const uint8_t* U(const QByteArray& a) {
    return reinterpret_cast<const uint8_t*>(a.constData());
}

// Receives the messages that the unpacker takes out of a datagram or packet. The four lists grow
// together, so one index describes one message in all of them.
struct Collected : CHostLinkOwner {
    void DeliverMessage(const uint8_t* message, int length, int stream) override {
        // The code is read low byte first here, unlike on the wire, where Get16 takes the high
        // byte first. The body is still in wire order, which is why tests read it with Get32.
        codes << (message[10] | (message[11] << 8));
        lengths << length;
        streams << stream;
        // The first 40 bytes are the message header, so offsets into a body are 40 less than
        // offsets into its message. The bytes are copied and do not depend on the unpacker's
        // buffer. The length has to be at least 40.
        bodies << QByteArray(reinterpret_cast<const char*>(message) + 40, length - 40);
    }
    QList<int> codes, lengths, streams;
    QList<QByteArray> bodies;
};

// An invitation is a bare header plus a two-byte count, 40 + 2 = 42 bytes, and carries that length
// at 38. The count is read as signed, so the bytes FF FD compare equal to -3.
bool IsInvitation(const QByteArray& m, int count) {
    return m.size() == 42 && Get16(m, 10) == 15000 && Get16(m, 38) == 42 &&
           qint16(Get16(m, 40)) == count;
}

// The simulator listens before a test connects, on a port that the test asks it for. The client is
// declared last and so is destroyed first, while the simulator still exists.
class Interactive : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(sim.Listen()); }
    CHostSimulator sim;
    SimClient client;
};

// The same number goes to OnMessage and to x25::Init. If the two differed, completions would be
// announced but never reach the station.
constexpr win::UINT kSimX25Notify = 1242;

// Makes OnMessage public, so that the station can register its handler from outside the class.
class X25Owner : public win::CMsgTarget {
public:
    using win::CMsgTarget::OnMessage;
};

// The work station's end of one X.25 circuit to the simulator, through the X.25 calls: it keeps
// two receives posted and collects the messages.
class SimX25Station {
public:
    // The handler is registered and the window handle created before Init asks for notification by
    // message, so a completion finds both in place.
    SimX25Station() {
        owner.OnMessage(kSimX25Notify, [this](win::WPARAM w, win::LPARAM) {
            x25::Completion c;
            // One notification may stand for several completions, so the queue is read until Done
            // reports that nothing is left.
            while (x25::Done(w, 0, &c) == 0)
                Take(c);
            return 0;
        });
        owner.CreateHandle();
        x25::Init(x25::kNotifyByMessage, kSimX25Notify);
    }
    // CallServer fills in circuit; -1 means that no call was made and there is nothing to hang up.
    ~SimX25Station() {
        if (circuit != -1) x25::HangUp(circuit, nullptr, x25::kAnyLine, owner.GetSafeHwnd());
    }
    // Places the call and waits for its outcome. The server name and user data go into fixed
    // fields with one-byte lengths, so both must be short. One station makes one call: callCode is
    // not set back, and a second call would see the first one's result.
    bool Call(quint16 port, const char* called, const QByteArray& userData) {
        const QByteArray server = "127.0.0.1:" + QByteArray::number(port);
        x25::ServerName name;
        name.length = std::uint8_t(server.size());
        std::memcpy(name.text, server.constData(), size_t(server.size()));
        x25::UserData data;
        data.length = std::uint8_t(userData.size());
        std::memcpy(data.bytes, userData.constData(), size_t(userData.size()));
        x25::CallOptions options;
        // A zero here means only that the call was taken up. Whether the other end accepted it
        // arrives later as a kCall completion, which Take stores in callCode and the wait below
        // picks up.
        if (x25::CallServer(&circuit, 0, &options, 0, 0, data, name, called, "5678",
                            owner.GetSafeHwnd()) != 0)
            return false;
        return WaitFor([&] { return callCode != -1; }) && callCode == x25::kOk;
    }
    // The buffer comes from x25::Alloc and is not freed here. It goes with the send, and Take
    // frees the buffer that a completion brings back.
    void Send(const QByteArray& message) {
        void* buffer = x25::Alloc(int(message.size()));
        std::memcpy(buffer, message.constData(), size_t(message.size()));
        x25::Send(circuit, buffer, int(message.size()), 0, owner.GetSafeHwnd());
    }
    QList<QByteArray> messages;
    int ended = 0; // the code that ended the circuit

private:
    // A posted receive serves for one message of up to 1024 bytes, so Take has to post another
    // after each one it collects.
    void PostReceive() { x25::Recv(circuit, x25::Alloc(1024), 1024, 0, owner.GetSafeHwnd()); }
    // Sorts completions into the call's outcome, a received message, or a failure of some other
    // command, which is kept as the end of the circuit. A send that went well matches no branch
    // and only has its buffer freed.
    void Take(const x25::Completion& c) {
        if (c.command == x25::kCall) {
            callCode = c.code;
            if (c.code == x25::kOk) {
                // Two receives are posted once the circuit is up, so that one is still waiting
                // while the other's message is being handled.
                PostReceive();
                PostReceive();
            }
        } else if (c.command == x25::kReceive && c.code == x25::kOk) {
            // The bytes are copied out before the buffer is freed at the end of this method.
            messages << QByteArray(static_cast<const char*>(c.buffer), c.length);
            PostReceive();
        } else if (c.code != x25::kOk) {
            ended = c.code;
        }
        if (c.buffer) x25::Free(c.buffer);
    }
    win::Final<X25Owner> owner;
    int circuit = -1;
    int callCode = -1;
};

} // namespace

TEST(SimWire, EncodersFollowTheLayoutsTheProgramDecodes) {
    // Invitation: a 42-byte message, code 15000 at 10, length at 38, count at 40.
    const QByteArray invitation = SimWire::Invitation(-3);
    QByteArray want(42, '\0');
    want[10] = char(0x3A);
    want[11] = char(0x98);
    want[39] = 42;
    want[40] = char(0xFF);
    want[41] = char(0xFD);
    EXPECT_EQ(invitation.toHex(), want.toHex());

    // A datagram the simulator builds is walked by the program's unpacker record by record.
    Scenario s = LoadScenario("broadcast-raw-and-lzo.txt");
    const QByteArray datagram = SimWire::Datagram(s.datagrams[0]);
    EXPECT_EQ(datagram[0], 4);
    EXPECT_EQ(Get16(datagram, 2), 2);
    EXPECT_EQ(Get16(datagram, 4), 0); // the raw record: C = 0, prefix, message
    // The first record starts at 4 with its two-byte C, followed by an eight-byte prefix, so its
    // message begins at 4 + 2 + 8 = 14.
    EXPECT_EQ(datagram.mid(14, 42), s.datagrams[0].records[0].message.bytes.left(42));
    Collected got;
    // The result is the number of messages delivered, one per record here. UnpackCompressedPacket
    // below differs: it returns 0 for success, and the messages have to be counted in the
    // collector.
    EXPECT_EQ(HostUnpack::UnpackBroadcast(U(datagram), int(datagram.size()), 4, got), 2);
    EXPECT_EQ(got.codes, (QList<int>{7202, 7208}));
    EXPECT_EQ(got.lengths, (QList<int>{44, 200}));
    EXPECT_EQ(got.bodies[1].left(10), QByteArray("CONTRACT A"));

    const Scenario packed = LoadScenario("packed-replies.txt");
    const QByteArray packet = SimWire::CompressedPacket(packed.answers[7000].replies);
    // The packet states how many messages it holds at 6, its own code 7777 at 10 and its whole
    // length at 12. Three replies therefore travel under one outer header.
    EXPECT_EQ(Get16(packet, 6), 3);
    EXPECT_EQ(Get16(packet, 10), 7777);
    EXPECT_EQ(Get16(packet, 12), packet.size());
    Collected unpacked;
    EXPECT_EQ(HostUnpack::UnpackCompressedPacket(U(packet), int(packet.size()), -1, unpacked), 0);
    EXPECT_EQ(unpacked.codes, (QList<int>{6501, 6501, 6502}));
    EXPECT_EQ(unpacked.lengths, (QList<int>{100, 300, 42}));

    // The port is the configured number with its two bytes exchanged: 10100 is hexadecimal 2774,
    // and 7427 is 29735. A sender and a receiver that did not agree on this would miss each other.
    EXPECT_EQ(SimWire::BroadcastPort(QStringLiteral("10100")), 29735);
}

// Follows one connection through its turns: an invitation on connecting, then for a request the
// scenario's replies in order and a new invitation. Receive waits for that many further messages,
// while client.messages keeps everything since the start.
TEST_F(Interactive, InvitesOnConnectAnswersRequestsAndInvitesAgain) {
    sim.Load(LoadScenario("request-reply.txt"));
    sim.SetInvitationCount(3);
    ASSERT_TRUE(client.Connect(sim.InteractivePort()));
    ASSERT_TRUE(client.Receive(1));
    EXPECT_TRUE(IsInvitation(client.messages[0], 3));

    const QByteArray request = Request(1130, 70);
    client.Send(request);
    ASSERT_TRUE(client.Receive(3));
    const QByteArray& reply = client.messages[1];
    EXPECT_EQ(Get16(reply, 10), 1131);
    EXPECT_EQ(Get32(reply, 4), 1000000u);
    EXPECT_EQ(Get16(reply, 38), reply.size());
    EXPECT_EQ(Get16(reply, 40), 2);
    EXPECT_EQ(Get32(reply, 42), 1234500u);
    EXPECT_EQ(reply.mid(46, 10), QByteArray("CONTRACT A"));
    const QByteArray& rejection = client.messages[2];
    EXPECT_EQ(Get16(rejection, 12), 16001);
    EXPECT_EQ(rejection.size(), 80);
    // The rejection is a 40-byte header and a 40-byte text field filled up with blanks, which
    // makes the 80 bytes checked above.
    EXPECT_EQ(rejection.mid(40, 40), QByteArray("REQUEST REJECTED").leftJustified(40, ' '));
    EXPECT_TRUE(IsInvitation(client.messages[3], 3));
    EXPECT_TRUE(client.faults.isEmpty());

    ASSERT_EQ(sim.Requests().size(), 1);
    EXPECT_EQ(sim.Requests()[0].code, 1130);
    EXPECT_EQ(sim.Requests()[0].message, request);

    // A request the scenario does not know still gets its invitation.
    client.Send(Request(4444));
    ASSERT_TRUE(client.Receive(1));
    // Index 4, because the list already holds the first invitation, two replies and the second
    // invitation.
    EXPECT_TRUE(IsInvitation(client.messages[4], 3));
    EXPECT_EQ(sim.Requests().size(), 2);
}

// An expect block checks incoming requests of one code; the differences are gathered in Mismatches
// rather than ending the connection. The three requests below cover a wrong value, a field beyond
// the request's end and a code without a block.
TEST_F(Interactive, RequestsAreCheckedFieldByFieldAgainstTheScenario) {
    Scenario s;
    QString error;
    ASSERT_TRUE(s.Parse(QStringLiteral("expect 2000\n"
                                       "field quantity int32 132 100\n"
                                       "field symbol text 64 10 USDINR\n"
                                       "field price int32 140 745000000\n"
                                       "field marker text 219 1 P\n"),
                        QStringLiteral("t"), &error))
        << qPrintable(error);
    sim.Load(s);
    ASSERT_TRUE(client.Connect(sim.InteractivePort()));
    ASSERT_TRUE(client.Receive(1));

    QByteArray order = Request(2000, 240);
    // Request fills its message with running letters, as the expected "mnopqrstuv" at 64 shows.
    // Zeroing the body leaves only the fields set below.
    order.replace(40, 200, QByteArray(200, '\0'));
    order.replace(64, 10, "USDINR    ");
    // The quantity is a four-byte number at 132 with the high byte first, so 100 goes into its
    // last byte, 135. The price at 140 stays zero and is this request's single mismatch.
    order[135] = 100;
    order[219] = 'P';
    client.Send(order);
    // A request cut short, and one of a code without an expectation.
    client.Send(Request(2000, 120));
    client.Send(Request(1130));
    ASSERT_TRUE(WaitFor([&] { return sim.Requests().size() == 3; }));
    EXPECT_EQ(sim.CheckedRequests(), 2);
    // Entries come in the order of the requests and, within one, in the order of the scenario's
    // field lines. The third request was received but not checked, hence two checked out of three.
    EXPECT_EQ(sim.Mismatches(),
              (QStringList{"2000 price (int32 at 140): expected 745000000, got 0",
                           "2000 quantity (int32 at 132): expected 100, got nothing (the "
                           "request ends first)",
                           "2000 symbol (text at 64): expected \"USDINR    \", got "
                           "\"mnopqrstuv\"",
                           "2000 price (int32 at 140): expected 745000000, got nothing (the "
                           "request ends first)",
                           "2000 marker (text at 219): expected \"P\", got nothing (the request "
                           "ends first)"}));
}

// Replies are built from the scenario's lines: copy takes a request offset, a reply offset and a
// length, serial adds one per answer, and now writes the host's time with an optional shift in
// seconds.
TEST_F(Interactive, RepliesTakeTheRequestsFieldsTheAnswersCountAndTheTime) {
    Scenario s;
    QString error;
    ASSERT_TRUE(s.Parse(QStringLiteral("on 2000\n"
                                       "reply 2073 size 90\n"
                                       "int32 80 5\n"
                                       "copy 54 40 4\n"
                                       "serial double 44 1100000000000001\n"
                                       "serial int32 52 7\n"
                                       "now 56\n"
                                       "now 60 -3600\n"
                                       "copy 100 80 4\n"),
                        QStringLiteral("t"), &error))
        << qPrintable(error);
    sim.Load(s);
    ASSERT_TRUE(client.Connect(sim.InteractivePort()));
    ASSERT_TRUE(client.Receive(1));
    for (int n = 0; n < 2; ++n) {
        SCOPED_TRACE(n);
        // Clearing the list puts this pass's reply at index 0. The two passes show the serial
        // fields moving on, from 7 to 8 and from 1100000000000001 to 1100000000000002.
        client.messages.clear();
        client.Send(Request(2000, 70 + n));
        ASSERT_TRUE(client.Receive(2));
        const QByteArray& reply = client.messages[0];
        ASSERT_EQ(reply.size(), 90);
        EXPECT_EQ(reply.mid(40, 4), Request(2000, 70 + n).mid(54, 4));
        // The double travels as eight bytes, high byte first. They are joined from two words and
        // copied as bits, since a conversion would change the value. Whole numbers of this size
        // are exact in a double, so comparing for equality is sound.
        const quint64 bits = (quint64(Get32(reply, 44)) << 32) | Get32(reply, 48);
        double number = 0;
        std::memcpy(&number, &bits, sizeof number);
        EXPECT_EQ(number, 1100000000000001.0 + n);
        EXPECT_EQ(Get32(reply, 52), quint32(7 + n));
        // Compared with the clock a moment after the reply was built, so a few seconds are
        // allowed. The two times inside the reply differ by the shift of 3600 and get a tighter
        // limit.
        EXPECT_NEAR(double(Get32(reply, 56)), double(SimLogon::CurrentHostTime()), 5.0);
        EXPECT_NEAR(double(Get32(reply, 56)) - double(Get32(reply, 60)), 3600.0,
                    1.0); // an hour before
        // A request too short for a copy leaves the reply's bytes as written.
        EXPECT_EQ(Get32(reply, 80), 5u);
    }
}

TEST_F(Interactive, PackedRepliesArriveAsOneCompressedPacket) {
    sim.Load(LoadScenario("packed-replies.txt"));
    ASSERT_TRUE(client.Connect(sim.InteractivePort()));
    ASSERT_TRUE(client.Receive(1));
    client.Send(Request(7000));
    // Two messages are expected for three replies: the one packet that holds them and the
    // invitation that follows it.
    ASSERT_TRUE(client.Receive(2));
    const QByteArray& packet = client.messages[1];
    Collected got;
    ASSERT_EQ(HostUnpack::UnpackCompressedPacket(U(packet), int(packet.size()), -1, got), 0);
    EXPECT_EQ(got.codes, (QList<int>{6501, 6501, 6502}));
    EXPECT_EQ(got.bodies[1].left(14), QByteArray("SECOND MESSAGE"));
}

// A download answer is a start message 7011, one 7021 wrapper per kept message, an end message
// 7031 and the invitation. Each wrapper carries a complete message, with its own header, after its
// first 40 bytes.
TEST_F(Interactive, TheDownloadSendsAPartsKeptMessagesAfterTheRequestedOne) {
    sim.Load(LoadScenario("message-download.txt"));
    ASSERT_TRUE(client.Connect(sim.InteractivePort()));
    ASSERT_TRUE(client.Receive(1));
    // Part byte, start sequence (most significant byte first), and the messages of the answer.
    const struct {
        char part;
        quint64 start;
        QList<quint64> sequences;
    } cases[] = {{'1', 1001, {1002}}, {' ', 0, {1001, 1002}}, {'2', 0, {2001}}, {'3', 3001, {}}};
    for (const auto& c : cases) {
        QByteArray request = Request(7000, 48);
        request[8] = c.part;
        request[9] = ' ';
        // The eight bytes go out from the highest to the lowest. For 1001 the first six are zero
        // and the last two are 03 E9.
        for (int i = 0; i < 8; ++i)
            request[40 + i] = char(c.start >> (8 * (7 - i)));
        // The list keeps growing over the cases, so each answer is located from where the previous
        // one ended.
        const int first = int(client.messages.size());
        client.Send(request);
        const int count = int(c.sequences.size()) + 3; // start, messages, end, invitation
        ASSERT_TRUE(client.Receive(count));
        EXPECT_EQ(Get16(client.messages[first], 10), 7011);
        for (int i = 0; i < c.sequences.size(); ++i) {
            const QByteArray& wrapped = client.messages[first + 1 + i];
            EXPECT_EQ(Get16(wrapped, 10), 7021);
            EXPECT_EQ(Get16(wrapped, 38), wrapped.size());
            const QByteArray inner = wrapped.mid(40);
            EXPECT_EQ(Get16(inner, 38), inner.size());
            EXPECT_EQ(int(inner[37]), c.part == ' ' ? 1 : c.part - '0');
            // The sequence number is 64 bits wide and sits in the inner header at 22, read as two
            // words with the high one first.
            const quint64 sequence = (quint64(Get32(inner, 22)) << 32) | Get32(inner, 26);
            EXPECT_EQ(sequence, c.sequences[i]);
        }
        EXPECT_EQ(Get16(client.messages[first + count - 2], 10), 7031);
        EXPECT_TRUE(IsInvitation(client.messages[first + count - 1], 10));
    }
    // Index 6 is the wrapped message 1001 of the second case: the first invitation is 0, the first
    // case takes 1 to 4, and the second starts at 5. Its log time lies at 4 in the inner header,
    // after the 40 bytes of the wrapper.
    EXPECT_EQ(Get32(client.messages[6], 40 + 4), 86400u); // the message's own log time
    EXPECT_TRUE(client.faults.isEmpty());
}

// A delay of -1 holds invitations back until SendInvitation is called; other delays send them
// again without being asked. Count and delay can be changed while a client is connected.
TEST_F(Interactive, InvitationHooks) {
    sim.SetInvitationCount(0);
    sim.SetInvitationDelay(-1);
    ASSERT_TRUE(client.Connect(sim.InteractivePort()));
    // With invitations held back, nothing arrives to show that the connection was accepted, so the
    // test asks the simulator before sending.
    ASSERT_TRUE(WaitFor([&] { return sim.ClientCount() == 1; }));
    client.Send(Request(1130));
    ASSERT_TRUE(WaitFor([&] { return sim.Requests().size() == 1; }));
    EXPECT_TRUE(client.messages.isEmpty()); // held: nothing until asked
    sim.SendInvitation();
    ASSERT_TRUE(client.Receive(1));
    EXPECT_TRUE(IsInvitation(client.messages[0], 0));
    sim.SetInvitationCount(5);
    sim.SetInvitationDelay(30);
    client.Send(Request(1130));
    ASSERT_TRUE(client.Receive(1));
    EXPECT_TRUE(IsInvitation(client.messages[1], 5));
}

TEST(InteractiveFaults, ClientFramingFaultsCloseTheConnection) {
    // Packets laid out by hand: length, sequence, digest, message.
    auto framed = [](const QByteArray& message, quint32 sequence, bool goodDigest) {
        const int l = int(message.size()) + 22;
        QByteArray p(22, '\0');
        p[0] = char(l >> 8);
        p[1] = char(l & 0xFF);
        p[5] = char(sequence);
        if (goodDigest)
            p.replace(6, 16, QCryptographicHash::hash(message, QCryptographicHash::Md5));
        return p + message;
    };
    const struct {
        const char* name;
        QByteArray packet;
    } cases[] = {
        {"sequence skips", framed(Request(1130), 2, true)},
        {"digest wrong", framed(Request(1130), 1, false)},
        {"shorter than a header", framed(Request(1130).left(39), 1, true)},
        {"longer than 1023 bytes", framed(Request(1130, 1002), 1, true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new simulator for each case, so that errors, requests and client counts start from
        // nothing.
        CHostSimulator host;
        ASSERT_TRUE(host.Listen());
        QTcpSocket raw;
        raw.connectToHost(QStringLiteral("127.0.0.1"), host.InteractivePort());
        ASSERT_TRUE(raw.waitForConnected(5000));
        raw.write(c.packet);
        raw.flush();
        // The fault is recorded and the socket closed, and both are waited for because they become
        // visible separately. The faulty packet must not appear among the requests.
        ASSERT_TRUE(WaitFor([&] { return !host.ProtocolErrors().isEmpty(); }));
        EXPECT_TRUE(WaitFor([&] { return raw.state() == QAbstractSocket::UnconnectedState; }));
        EXPECT_TRUE(host.Requests().isEmpty());
        EXPECT_EQ(host.ClientCount(), 0);
    }
}

TEST(Broadcast, MulticastDatagramsArriveOnLoopback) {
    const QHostAddress group(QStringLiteral("239.194.8.8"));
    // A port of this run's own, so that simultaneous runs do not hear each other.
    const QString configuredPort =
        QString::number(10000 + QCoreApplication::applicationPid() % 50000);
    QUdpSocket receiver;
    // The receiver and the simulator get the same configured number, and each derives the real
    // port from it. Binding and joining come before StartBroadcast, since a datagram sent before
    // the receiver has joined is lost and this scenario sends its datagrams only once.
    ASSERT_TRUE(receiver.bind(QHostAddress::AnyIPv4, HostUnpack::BroadcastBindPort(configuredPort),
                              QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint));
    ASSERT_TRUE(receiver.joinMulticastGroup(
        group, QNetworkInterface::interfaceFromName(QStringLiteral("lo"))));

    CHostSimulator sim;
    sim.Load(LoadScenario("broadcast-raw-and-lzo.txt"));
    ASSERT_TRUE(sim.StartBroadcast(group, configuredPort));
    Collected got;
    int datagrams = 0;
    ASSERT_TRUE(WaitFor([&] {
        while (receiver.hasPendingDatagrams()) {
            QByteArray d(int(receiver.pendingDatagramSize()), '\0');
            receiver.readDatagram(d.data(), d.size());
            ++datagrams;
            // The first byte of a datagram is its stream number, which the unpacker takes as a
            // separate argument and passes on with each message.
            HostUnpack::UnpackBroadcast(U(d), int(d.size()), d[0], got);
        }
        return datagrams == 2;
    }));
    // Three messages out of two datagrams: the first holds two records, as the encoder test also
    // shows.
    EXPECT_EQ(got.codes, (QList<int>{7202, 7208, 7208}));
    EXPECT_EQ(got.streams, (QList<int>{4, 4, 4}));
    EXPECT_EQ(Get32(got.bodies[2], 20), 160275000u);
    // A scenario without price moves sends its datagrams once: the market then stands still.
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(sim.DatagramsSent(), 2);
}

TEST(Broadcast, PriceMovesKeepComingWhileTheBroadcastRuns) {
    const QHostAddress group(QStringLiteral("239.194.8.9"));
    // One more than the port of the previous test, so that its traffic is not picked up here.
    const QString configuredPort =
        QString::number(10000 + (QCoreApplication::applicationPid() + 1) % 50000);
    QUdpSocket receiver;
    ASSERT_TRUE(receiver.bind(QHostAddress::AnyIPv4, HostUnpack::BroadcastBindPort(configuredPort),
                              QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint));
    ASSERT_TRUE(receiver.joinMulticastGroup(
        group, QNetworkInterface::interfaceFromName(QStringLiteral("lo"))));

    Scenario s;
    QString error;
    // The line names stream 6, the first contract 1001, two contracts and their starting price;
    // the checks below rely on these values.
    ASSERT_TRUE(s.Parse(QStringLiteral("moves 20 6 1001 2 823500000"), QStringLiteral("f"), &error))
        << qPrintable(error);
    CHostSimulator sim;
    sim.Load(s);
    ASSERT_TRUE(sim.StartBroadcast(group, configuredPort));
    Collected got;
    ASSERT_TRUE(WaitFor([&] {
        while (receiver.hasPendingDatagrams()) {
            QByteArray d(int(receiver.pendingDatagramSize()), '\0');
            receiver.readDatagram(d.data(), d.size());
            HostUnpack::UnpackBroadcast(U(d), int(d.size()), d[0], got);
        }
        return got.codes.size() >= 20;
    }));
    // Market pictures of the two contracts on the stream, in the normal market and open for
    // trading, each price a tick from the last, the best buy a tick below it and the best sell a
    // tick above; each opened where it closed. After each picture the ticker's trades of the
    // move: each contract traded lots at the price its picture shows.
    constexpr qint32 kTick = 25000;
    QSet<qint32> prices;
    // Starts at the scenario's price, so the first picture is also held to a step of one tick.
    qint32 last[2] = {823500000, 823500000};
    int tickers = 0;
    for (int i = 0; i < got.codes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got.streams[i], 6);
        const QByteArray& body = got.bodies[i];
        ASSERT_EQ(Get16(body, 0), 2);
        if (got.codes[i] == 7202) {
            ++tickers;
            for (int r = 0; r < 2; ++r) {
                // After the two-byte count come ticker records of 26 bytes: the first at 2, the
                // second at 28.
                const int at = 2 + 26 * r;
                EXPECT_EQ(Get32(body, at), 1001u + r);
                EXPECT_EQ(Get16(body, at + 4), 1);
                // Compared with the price stored from the picture just before, which works only
                // because a move sends its picture ahead of its trades.
                EXPECT_EQ(qint32(Get32(body, at + 6)), last[r]);
                EXPECT_EQ(Get32(body, at + 10) % 1000, 0u);
                EXPECT_GT(Get32(body, at + 10), 0u);
            }
            continue;
        }
        ASSERT_EQ(got.codes[i], 7208);
        for (int r = 0; r < 2; ++r) {
            // A market picture takes 214 bytes per contract, so the second begins at 216. Offsets
            // below are relative to the contract's own record.
            const int at = 2 + 214 * r;
            EXPECT_EQ(Get32(body, at), 1001u + r);
            EXPECT_EQ(Get16(body, at + 4), 1);
            EXPECT_EQ(Get16(body, at + 6), 2);
            const qint32 ltp = qint32(Get32(body, at + 12));
            EXPECT_LE(std::abs(ltp - last[r]), kTick);
            EXPECT_EQ(qint32(Get32(body, at + 60)), ltp - kTick);
            EXPECT_EQ(qint32(Get32(body, at + 120)), ltp + kTick);
            EXPECT_GT(Get32(body, at + 56), 0u);
            EXPECT_GT(Get32(body, at + 198), 0u);
            EXPECT_EQ(Get32(body, at + 202), Get32(body, at + 198));
            last[r] = ltp;
            prices.insert(ltp);
        }
    }
    // Pictures and trades take turns, so about half of the twenty or more messages are tickers;
    // nine leaves room for where the count was cut off.
    EXPECT_GE(tickers, 9);
    EXPECT_GT(prices.size(), 1); // the prices moved

    // The run command's exchange keeps its market moving.
    EXPECT_FALSE(LoadExchange().moves.isEmpty());
}

TEST(Broadcast, EachMovesLineKeepsItsOwnContractsMoving) {
    const QHostAddress group(QStringLiteral("239.194.8.10"));
    const QString configuredPort =
        QString::number(10000 + (QCoreApplication::applicationPid() + 2) % 50000);
    QUdpSocket receiver;
    ASSERT_TRUE(receiver.bind(QHostAddress::AnyIPv4, HostUnpack::BroadcastBindPort(configuredPort),
                              QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint));
    ASSERT_TRUE(receiver.joinMulticastGroup(
        group, QNetworkInterface::interfaceFromName(QStringLiteral("lo"))));

    // Futures around 82.35, a cheap option whose moves would take it below nothing, and the
    // options' underlying asset.
    Scenario s;
    QString error;
    // The option starts at 50000, two ticks of 25000. One step down would put its price at 25000
    // and the best buy, a tick lower, at zero, so this line tests the lower limit.
    ASSERT_TRUE(s.Parse(QStringLiteral("moves 20 6 1001 2 823500000\nmoves 20 6 1241 1 50000\n"
                                       "assetmoves 20 6 1 823000000"),
                        QStringLiteral("f"), &error))
        << qPrintable(error);
    CHostSimulator sim;
    sim.Load(s);
    ASSERT_TRUE(sim.StartBroadcast(group, configuredPort));
    Collected got;
    ASSERT_TRUE(WaitFor([&] {
        while (receiver.hasPendingDatagrams()) {
            QByteArray d(int(receiver.pendingDatagramSize()), '\0');
            receiver.readDatagram(d.data(), d.size());
            HostUnpack::UnpackBroadcast(U(d), int(d.size()), d[0], got);
        }
        // Three lines share the stream, so more messages are collected than in the previous test
        // to give each a chance to move.
        return got.codes.size() >= 60;
    }));
    constexpr qint32 kTick = 25000;
    QMap<quint32, QSet<qint32>> prices;
    QSet<qint32> asset;
    for (int i = 0; i < got.codes.size(); ++i) {
        const QByteArray& body = got.bodies[i];
        if (got.codes[i] == 7213) {
            // The asset's value: token, buy and sell a tick either side of the current value,
            // the previous close where it started.
            ASSERT_EQ(got.lengths[i], 76);
            EXPECT_EQ(Get32(body, 0), 1u);
            const qint32 value = qint32(Get32(body, 12));
            EXPECT_EQ(qint32(Get32(body, 4)), value - kTick);
            EXPECT_EQ(qint32(Get32(body, 8)), value + kTick);
            EXPECT_EQ(qint32(Get32(body, 32)), 823000000);
            asset.insert(value);
            continue;
        }
        if (got.codes[i] == 7202) continue; // the ticker's trades of a move
        ASSERT_EQ(got.codes[i], 7208);
        // The record count is read from the message, because one line covers two contracts and the
        // other only one.
        for (int r = 0; r < Get16(body, 0); ++r) {
            const int at = 2 + 214 * r;
            const qint32 ltp = qint32(Get32(body, at + 12));
            prices[Get32(body, at)].insert(ltp);
            EXPECT_GT(qint32(Get32(body, at + 60)), 0) << "a best buy above nothing";
        }
    }
    // QMap returns its keys in ascending order, so the exact list also shows that no other
    // contract appeared.
    EXPECT_EQ(prices.keys(), (QList<quint32>{1001, 1002, 1241}));
    for (const quint32 token : {1001u, 1241u})
        EXPECT_GT(prices[token].size(), 1) << token;
    // The futures trade near 823500000. An option that took over their price would be far above
    // this limit.
    for (const qint32 ltp : prices[1241])
        EXPECT_LT(ltp, 1000000) << "the option keeps its own price";
    EXPECT_GT(asset.size(), 1) << "the asset's value moves";

    // The run command's exchange moves every asset of its logon data, USDINR (the options'
    // underlying) and EURINR.
    const QList<SimMoves> exchange = LoadExchange().moves;
    for (const qint32 token : {1, 2})
        EXPECT_TRUE(std::any_of(exchange.begin(), exchange.end(), [token](const SimMoves& m) {
            return m.asset && m.firstToken == token;
        })) << token;
}

// Runs in the sandbox's directory. The tests use plain file names such as capture.txt, which the
// test and the simulator process both resolve there.
class Program : public Sandbox {};

TEST_F(Program, ClientTalksToTheSimulatorProgram) {
    const QString program = BuiltProgram(QStringLiteral("zova-hostsim"));
    ASSERT_FALSE(program.isEmpty());
    QProcess sim;
    sim.start(program, {QStringLiteral("--scenario"),
                        SourcePath("tools/hostsim/scenarios/request-reply.txt"),
                        QStringLiteral("--invitations"), QStringLiteral("7"),
                        QStringLiteral("--capture"), QStringLiteral("capture.txt")});
    ASSERT_TRUE(sim.waitForStarted(5000));
    QByteArray out;
    // Output can arrive in pieces and reading it removes it from the process, so it is gathered in
    // out until a full line is there.
    ASSERT_TRUE(WaitFor([&] {
        out += sim.readAllStandardOutput();
        return out.contains('\n');
    })) << sim.readAllStandardError().constData();
    ASSERT_TRUE(out.startsWith("interactive port "));
    // The text "interactive port " is 17 characters long and the rest is the number. This relies
    // on the port line being the only output so far, as further text would make the conversion
    // fail and give 0.
    const quint16 port = quint16(out.mid(17).trimmed().toUInt());

    SimClient client;
    ASSERT_TRUE(client.Connect(port));
    ASSERT_TRUE(client.Receive(1));
    EXPECT_TRUE(IsInvitation(client.messages[0], 7));
    client.Send(Request(1130));
    ASSERT_TRUE(client.Receive(3));
    EXPECT_EQ(Get16(client.messages[1], 10), 1131);
    EXPECT_EQ(Get32(client.messages[1], 42), 1234500u);
    EXPECT_EQ(Get16(client.messages[2], 12), 16001);
    EXPECT_TRUE(client.faults.isEmpty());
    // Waiting for the program's own line about the request shows that it has handled it, before
    // its capture is read.
    ASSERT_TRUE(WaitFor([&] {
        out += sim.readAllStandardOutput();
        return out.contains("request 1130");
    }));
    // The capture holds the request's code and its bytes, as the client sent them.
    QFile capture(QStringLiteral("capture.txt"));
    ASSERT_TRUE(capture.open(QIODevice::ReadOnly));
    EXPECT_EQ(capture.readAll(), "1130 " + Request(1130).toHex() + '\n');
    sim.terminate();
    EXPECT_TRUE(sim.waitForFinished(5000));
}

TEST_F(Program, BadScenarioIsReportedWithItsLine) {
    QFile bad(QStringLiteral("bad.txt"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("on 1\nreply\n");
    // Closing writes the text to disk before the simulator opens it.
    bad.close();
    QProcess sim;
    sim.start(BuiltProgram(QStringLiteral("zova-hostsim")),
              {QStringLiteral("--scenario"), QStringLiteral("bad.txt")});
    ASSERT_TRUE(sim.waitForFinished(5000));
    // The scenario's second line has a reply without a code. The program ends by itself with exit
    // code 2 and names the file and line on standard error.
    EXPECT_EQ(sim.exitCode(), 2);
    EXPECT_EQ(sim.readAllStandardError().trimmed(),
              QByteArray("bad.txt:2: reply needs a transaction code"));
}

TEST(SimX25, AnInteractiveCircuitCarriesRequestsAndRepliesUnframedAndIsCleared) {
    CHostSimulator sim;
    sim.Load(LoadScenario("request-reply.txt"));
    ASSERT_TRUE(sim.ListenXot());
    SimX25Station station;
    // The number called, the number calling and the user data all have to reach the simulator
    // unchanged. The station supplies "5678" as its own number.
    ASSERT_TRUE(station.Call(sim.XotPort(), "1234", "CD_rpt"));
    ASSERT_EQ(sim.X25Calls().size(), 1);
    EXPECT_EQ(sim.X25Calls()[0].called, "1234");
    EXPECT_EQ(sim.X25Calls()[0].calling, "5678");
    EXPECT_EQ(sim.X25Calls()[0].userData, "CD_rpt");

    const QByteArray request = Request(1130, 300); // more than one packet
    // Offsets count from the start of the received message: on a circuit there is no 22-byte
    // header with length, sequence and digest. The 300-byte request is split on the way and must
    // be stored as one message again.
    station.Send(request);
    ASSERT_TRUE(WaitFor([&] { return station.messages.size() >= 2; }));
    EXPECT_EQ(Get16(station.messages[0], 10), 1131);
    EXPECT_EQ(Get16(station.messages[0], 38), station.messages[0].size());
    EXPECT_EQ(Get16(station.messages[1], 12), 16001);
    WaitFor([] { return false; }, 200);
    EXPECT_EQ(station.messages.size(), 2); // no send invitation on X.25
    ASSERT_EQ(sim.Requests().size(), 1);
    EXPECT_EQ(sim.Requests()[0].message, request);
    EXPECT_TRUE(sim.ProtocolErrors().isEmpty());

    sim.ClearCircuits();
    // Clearing the circuit makes the station's outstanding receives fail, and Take keeps their
    // code as ended.
    ASSERT_TRUE(WaitFor([&] { return station.ended != 0; }));
    EXPECT_EQ(station.ended, x25::kCleared);
}

TEST(SimX25, ABroadcastCircuitGetsTheScenariosDatagramsFromItsCall) {
    CHostSimulator sim;
    sim.Load(LoadScenario("broadcast-raw-and-lzo.txt"));
    // A call to this number is treated as a broadcast circuit. The datagrams start with the call
    // itself, without a request or StartBroadcast, and decode to the same messages as over
    // multicast.
    sim.SetX25Broadcast("9999");
    ASSERT_TRUE(sim.ListenXot());
    SimX25Station station;
    ASSERT_TRUE(station.Call(sim.XotPort(), "9999", "CD"));
    ASSERT_TRUE(WaitFor([&] { return station.messages.size() >= 2; }));
    Collected got;
    for (const QByteArray& d : station.messages)
        HostUnpack::UnpackBroadcast(U(d), int(d.size()), d[0], got);
    EXPECT_EQ(got.codes, (QList<int>{7202, 7208, 7208}));
    EXPECT_EQ(Get32(got.bodies[2], 20), 160275000u);
    EXPECT_TRUE(sim.Requests().isEmpty());
}

TEST(SimX25, WhatAStationMayNotSendDropsItsConnection) {
    const struct {
        const char* what;
        QByteArray bytes;
        // An XOT header is a two-byte version, which must be 0, and a two-byte length, followed by
        // the X.25 packet. The first case has version 1. The second announces 2 bytes, less than
        // the 3 of a packet header. In the third the type byte is 00, data, and not 0B, a call
        // request. In the fourth the length byte 22 promises two numbers of two digits, two bytes,
        // but only one follows.
        const char* error;
    } cases[] = {
        {"another XOT version", QByteArray::fromHex("0001000310010b"), "XOT header refused"},
        {"a packet shorter than its header", QByteArray::fromHex("000000021001"),
         "XOT header refused"},
        {"data before the call", QByteArray::fromHex("000000041001006162"),
         "X.25 packet type 0 before the call"},
        {"a call request cut short", QByteArray::fromHex("0000000510010b2212"),
         "call request refused"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        CHostSimulator sim;
        ASSERT_TRUE(sim.ListenXot());
        QTcpSocket station;
        station.connectToHost(QStringLiteral("127.0.0.1"), sim.XotPort());
        ASSERT_TRUE(station.waitForConnected(5000));
        station.write(k.bytes);
        station.flush();
        // The simulator has to close the connection itself, having noted exactly one error and no
        // call.
        ASSERT_TRUE(WaitFor([&] { return station.state() == QAbstractSocket::UnconnectedState; }));
        EXPECT_EQ(sim.ProtocolErrors(), QStringList{QLatin1String(k.error)});
        EXPECT_TRUE(sim.X25Calls().isEmpty());
    }
}

TEST_F(Program, AStationCallsTheSimulatorProgramOverXot) {
    const QString program = BuiltProgram(QStringLiteral("zova-hostsim"));
    ASSERT_FALSE(program.isEmpty());
    QProcess sim;
    // Port 0 leaves the choice of a free port to the system, so runs do not collide; the program
    // prints the one it got.
    sim.start(program, {QStringLiteral("--scenario"),
                        SourcePath("tools/hostsim/scenarios/request-reply.txt"),
                        QStringLiteral("--xot-port"), QStringLiteral("0"),
                        QStringLiteral("--x25-broadcast"), QStringLiteral("9999")});
    ASSERT_TRUE(sim.waitForStarted(5000));
    QByteArray out;
    ASSERT_TRUE(WaitFor([&] {
        out += sim.readAllStandardOutput();
        // The closing line break is required as well, so that a port number read halfway is not
        // taken for the whole.
        return out.contains("xot port ") && out.endsWith('\n');
    })) << sim.readAllStandardError().constData();
    // Takes what follows the nine characters of "xot port ". The port has to be the last thing
    // printed at this point, or the conversion would give 0.
    const quint16 port = quint16(out.mid(out.indexOf("xot port ") + 9).trimmed().toUInt());

    SimX25Station station;
    // The number called is not the broadcast number 9999 given on the command line, so this
    // circuit is an interactive one and answers requests.
    ASSERT_TRUE(station.Call(port, "1234", "CD"));
    station.Send(Request(1130));
    ASSERT_TRUE(WaitFor([&] { return station.messages.size() >= 2; }));
    EXPECT_EQ(Get16(station.messages[0], 10), 1131);
    ASSERT_TRUE(WaitFor([&] {
        out += sim.readAllStandardOutput();
        return out.contains("request 1130");
    }));
    sim.terminate();
    EXPECT_TRUE(sim.waitForFinished(5000));
}
