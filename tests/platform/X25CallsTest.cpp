// X.25 calls over XOT against a fake peer in the test: the bytes each call puts on the wire,
// the completion each request posts (one notification message per completion), and what the
// library does with a peer's packets it must refuse.

#include "platform/fault/FaultInjection.h"
#include "platform/x25/X25.h"
#include "platform/x25/XotPacket.h"
#include "tests/platform/WinTestSupport.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <cstring>
#include <vector>

namespace {

// Plays both ends of a connection from one thread: the x25 calls on one side, a loopback
// QTcpServer standing in for the remote peer on the other. A request returns at once and its
// outcome arrives later as a kX25Notify message to owner, whose handler only records it; Next
// takes the records in order and fetches each completion with Done. PeerPacket and PeerSends cover
// the wire side. The peer's sockets and the owner's messages are served by this thread's event
// loop, so the helpers that wait must pump it.
constexpr win::UINT kX25Notify = 1242;

QByteArray Hex(const char* text) {
    return QByteArray::fromHex(text);
}

// Holds one circuit and one peer connection at a time. A test that has ended its circuit sets
// circuit to -1, and clears peerIn before opening another, or bytes left from the old connection
// would be read as the new one's.
class X25CallsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Recording without calling Done keeps notifications and completions apart, so a test can
        // count what was posted before it takes anything.
        owner.OnMessage(kX25Notify, [this](win::WPARAM w, win::LPARAM l) {
            notes.push_back({w, l});
            return 0;
        });
        owner.CreateHandle();
        ASSERT_EQ(x25::Init(x25::kNotifyByMessage, kX25Notify), 0);
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
        // The system picks a free port in listen, so the gateway's address can be built only after
        // it.
        gateway = QStringLiteral("127.0.0.1:%1").arg(server.serverPort());
        qputenv("ZOVA_XOT_GATEWAY", gateway.toLatin1());
    }
    void TearDown() override {
        // Runs after a failed assertion too, so a circuit left up is still cleared; -1 means there
        // is nothing to hang up.
        if (circuit != -1) x25::HangUp(circuit, nullptr, x25::kAnyLine, owner.GetSafeHwnd());
        qunsetenv("ZOVA_XOT_GATEWAY");
    }

    // The peer's end of the connection the library opened.
    bool Accept() {
        if (!wintest::PumpUntil([&] { return server.hasPendingConnections(); }, 5000))
            return false;
        peer = server.nextPendingConnection();
        return true;
    }
    // The next packet the peer received (without its XOT header); empty when none came.
    QByteArray PeerPacket() {
        QByteArray packet;
        wintest::PumpUntil(
            [&] {
                // Bytes are gathered across passes because a frame may arrive in pieces, and one
                // read may bring several frames.
                peerIn += peer->readAll();
                int length = 0;
                // The limit of 65535 is the largest value a 16-bit length can hold, so no frame is
                // turned away here for its size. Anything but a whole frame keeps the wait going
                // until its 5 seconds are over.
                if (xot::NextFrame(peerIn.constData(), peerIn.size(), 65535, &length) !=
                    xot::Frame::Whole)
                    return false;
                packet = peerIn.mid(xot::kHeaderSize, length);
                // Just the one frame is removed; those behind it stay for the next call.
                peerIn.remove(0, xot::kHeaderSize + length);
                return true;
            },
            5000);
        return packet;
    }
    // Takes bytes that already carry their XOT header, which lets a test send a malformed header
    // as well.
    void PeerSends(const QByteArray& raw) {
        peer->write(raw);
        peer->flush();
    }
    bool PeerSeesTheEnd() {
        return wintest::PumpUntil(
            [&] {
                // What arrives before the close is kept in peerIn, so PeerPacket can still return
                // it afterwards.
                peerIn += peer->readAll();
                return peer->state() == QAbstractSocket::UnconnectedState;
            },
            5000);
    }
    // The next completion, taken from the circuit its notification names.
    x25::Completion Next() {
        x25::Completion c;
        // A notification that is already recorded satisfies this at once, without another pass of
        // the event loop.
        if (!wintest::PumpUntil([&] { return notes.size() > taken; }, 5000)) {
            ADD_FAILURE() << "no completion came";
            return c;
        }
        const Note note = notes[taken++];
        // The notification is compared with circuit, so completions must be taken before the test
        // resets that to -1.
        EXPECT_EQ(note.wParam, win::WPARAM(circuit));
        EXPECT_EQ(note.lParam, 0);
        EXPECT_EQ(x25::Done(note.wParam, 0, &c), 0);
        return c;
    }
    // A direct call, accepted by the peer.
    void Up() {
        // The order matters: reading the call request takes it off the stream, so the next
        // PeerPacket in the test returns what the library sends after the call, and taking the
        // call's completion leaves notes and taken level.
        x25::UserData data;
        ASSERT_EQ(x25::Call("1234", "56", data, x25::kAnyLine, nullptr, &circuit,
                            owner.GetSafeHwnd()),
                  0);
        ASSERT_TRUE(Accept());
        ASSERT_EQ(std::uint8_t(PeerPacket().at(2)), xot::kCallRequest);
        PeerSends(xot::Framed(xot::Control(1, xot::kCallAccepted)));
        const x25::Completion c = Next();
        ASSERT_EQ(c.command, x25::kCall);
        ASSERT_EQ(c.code, x25::kOk);
    }
    // With allocated larger than size, the receive is allowed less than the buffer holds, so a
    // write past size lands in memory the test can inspect. The library holds the buffer until the
    // receive completes; after that the test frees it.
    void* PostReceive(int size, int allocated = 0) {
        void* buffer = x25::Alloc(allocated ? allocated : size);
        EXPECT_EQ(x25::Recv(circuit, buffer, size, 0, owner.GetSafeHwnd()), 0);
        return buffer;
    }

    struct Note {
        win::WPARAM wParam;
        win::LPARAM lParam;
    };
    wintest::Target owner;
    std::vector<Note> notes;
    // Index of the first note not yet taken; notes.size() == taken means that no notification is
    // outstanding.
    size_t taken = 0;
    QTcpServer server;
    QString gateway;
    // A child object of the server, which deletes it; each Accept replaces the pointer.
    QTcpSocket* peer = nullptr;
    QByteArray peerIn;
    int circuit = -1;
};

} // namespace

TEST_F(X25CallsTest, ACallCarriesItsAddressesAndCallDataDirectOrThroughAServer) {
    // The call request: channel 1, called 12345 and calling 678 in BCD, no facilities, the call
    // user data.
    const QByteArray request = Hex("10010b351234567800") + QByteArray("AB\x01", 3);
    // Both ways must put the same request on the wire. The direct pass comes first because the
    // server pass overwrites the gateway variable.
    for (const bool throughServer : {false, true}) {
        SCOPED_TRACE(throughServer ? "through a server" : "direct");
        x25::UserData data;
        data.length = 3;
        std::memcpy(data.bytes, "AB\x01", 3);
        if (throughServer) {
            x25::CallOptions options;
            x25::ServerName name;
            name.length = std::uint8_t(gateway.size());
            std::memcpy(name.text, gateway.toLatin1().constData(), size_t(gateway.size()));
            qputenv("ZOVA_XOT_GATEWAY", "127.0.0.1:1"); // not where a server call goes
            ASSERT_EQ(x25::CallServer(&circuit, 0, &options, 0, 0, data, name, "12345", "678",
                                      owner.GetSafeHwnd()),
                      0);
        } else {
            ASSERT_EQ(x25::Call("12345", "678", data, x25::kAnyLine, nullptr, &circuit,
                                owner.GetSafeHwnd()),
                      0);
        }
        ASSERT_TRUE(Accept());
        EXPECT_EQ(PeerPacket(), request);
        PeerSends(xot::Framed(xot::Control(1, xot::kCallAccepted)));
        const x25::Completion c = Next();
        EXPECT_EQ(c.command, x25::kCall);
        EXPECT_EQ(c.code, x25::kOk);
        EXPECT_EQ(c.circuit, circuit);
        EXPECT_EQ(c.buffer, nullptr);
        x25::Completion none;
        // The only completion has been taken, and the circuit is still up: that is
        // kNothingWaiting. After the hang-up the same call reports kNoSuchCircuit instead.
        EXPECT_EQ(x25::Done(win::WPARAM(circuit), 0, &none), -1);
        EXPECT_EQ(x25::Error(), x25::kNothingWaiting);
        x25::HangUp(circuit, nullptr, x25::kAnyLine, owner.GetSafeHwnd());
        // A hang-up without a cause sends a clear request (13) with cause and diagnostic both 0.
        EXPECT_EQ(PeerPacket(), Hex("1001130000"));
        EXPECT_TRUE(PeerSeesTheEnd());
        EXPECT_EQ(x25::Done(win::WPARAM(circuit), 0, &none), -1);
        EXPECT_EQ(x25::Error(), x25::kNoSuchCircuit);
        circuit = -1;
        peerIn.clear();
    }
}

TEST_F(X25CallsTest, ASendGoesOutAsDataPacketsWithTheMoreBitAndGivesItsBufferBack) {
    Up();
    char* buffer = static_cast<char*>(x25::Alloc(300));
    for (int i = 0; i < 300; ++i) buffer[i] = char(i);
    ASSERT_EQ(x25::Send(circuit, buffer, 300, 0, owner.GetSafeHwnd()), 0);
    // Freeing must be refused here, since the packets are still to be compared with the buffer's
    // contents and the send has not completed.
    EXPECT_NE(x25::Free(buffer), 0); // the send holds it
    const struct {
        int from, length;
        // P(R) is in the top three bits, M is 0x10 and P(S) is in bits 1 to 3. So 0x12 is packet 1
        // with more to follow, and 0x04 is packet 2, the last: 300 = 128 + 128 + 44.
        std::uint8_t type; // P(R) 0, M, P(S)
    } packets[] = {{0, 128, 0x10}, {128, 128, 0x12}, {256, 44, 0x04}};
    for (const auto& p : packets) {
        const QByteArray packet = PeerPacket();
        ASSERT_EQ(packet.size(), 3 + p.length);
        EXPECT_EQ(packet.left(2), Hex("1001"));
        EXPECT_EQ(std::uint8_t(packet[2]), p.type);
        EXPECT_EQ(packet.mid(3), QByteArray(buffer + p.from, p.length));
    }
    const x25::Completion c = Next();
    EXPECT_EQ(c.command, x25::kSend);
    EXPECT_EQ(c.code, x25::kOk);
    EXPECT_EQ(c.buffer, buffer);
    EXPECT_EQ(x25::Free(buffer), 0);
    EXPECT_NE(x25::Free(buffer), 0); // not twice
}

TEST_F(X25CallsTest, AReceiveTakesOneMessageAcrossItsPacketsAndTellsThePeer) {
    Up();
    // A message that came before any receive was posted waits for one.
    PeerSends(xot::Framed(xot::Data(1, 0, 0, true, "abc", 3)) +
              xot::Framed(xot::Data(1, 1, 0, false, "de", 2)));
    wintest::DeliverPosted();
    // Data alone posts no notification; only a request can complete.
    EXPECT_EQ(notes.size(), taken);
    void* first = PostReceive(512);
    x25::Completion c = Next();
    EXPECT_EQ(c.command, x25::kReceive);
    EXPECT_EQ(c.code, x25::kOk);
    EXPECT_EQ(c.buffer, first);
    ASSERT_EQ(c.length, 5);
    EXPECT_EQ(QByteArray(static_cast<const char*>(first), 5), "abcde");
    // 0x41 is 2 << 5 with the receive ready code 1: one acknowledgement covers both packets of the
    // message. The next message moves P(R) on to 3, giving 0x61.
    EXPECT_EQ(PeerPacket(), Hex("100141")); // receive ready, P(R) 2

    // One filling its buffer exactly is taken whole.
    void* second = PostReceive(4);
    PeerSends(xot::Framed(xot::Data(1, 2, 0, false, "wxyz", 4)));
    c = Next();
    EXPECT_EQ(c.buffer, second);
    EXPECT_EQ(c.length, 4);
    EXPECT_EQ(QByteArray(static_cast<const char*>(second), 4), "wxyz");
    EXPECT_EQ(PeerPacket(), Hex("100161"));
    EXPECT_EQ(x25::Free(first), 0);
    EXPECT_EQ(x25::Free(second), 0);
}

// Each case is one violation against a receive of 8 bytes: 10 bytes in one packet, or 5 + 5 where
// only the second packet goes over. The header that announces 65535 bytes is followed by just 3,
// so it has to be refused on the length alone, without waiting for the rest.
TEST_F(X25CallsTest, WhatThePeerMayNotSendIsRefusedWithAClearAndNeverReadPast) {
    const struct {
        const char* what;
        QByteArray bytes;
        std::uint8_t diagnostic;
    } cases[] = {
        {"a message longer than the receive", xot::Framed(xot::Data(1, 0, 0, false, "0123456789", 10)),
         xot::kDiagTooLong},
        {"its second packet overflows",
         xot::Framed(xot::Data(1, 0, 0, true, "01234", 5)) +
             xot::Framed(xot::Data(1, 1, 0, false, "56789", 5)),
         xot::kDiagTooLong},
        {"a packet shorter than its header", Hex("000000021001"), xot::kDiagTooShort},
        {"a clear without its cause", Hex("00000003100113"), xot::kDiagTooShort},
        {"another XOT version", Hex("0001000310010f"), xot::kDiagInvalidFormat},
        {"a length above the largest packet", Hex("0000ffff100100"), xot::kDiagTooLong},
        {"another channel", xot::Framed(xot::Data(2, 0, 0, false, "ab", 2)),
         xot::kDiagInvalidFormat},
        {"an unknown packet type", Hex("000000031001ed"), xot::kDiagInvalidType},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // Each refusal ends the circuit, so every case needs a new call.
        Up();
        // The receive may take 8 bytes of its 16-byte buffer: the rest must stay untouched.
        char* buffer = static_cast<char*>(PostReceive(8, 16));
        PeerSends(k.bytes);
        const x25::Completion c = Next();
        EXPECT_EQ(c.command, x25::kReceive);
        EXPECT_EQ(c.code, x25::kRefused);
        EXPECT_EQ(c.buffer, buffer);
        EXPECT_EQ(c.diagnostic, k.diagnostic);
        // The test never fills these bytes itself, so the comparison relies on Alloc handing out
        // zeroed memory.
        EXPECT_EQ(QByteArray(buffer + 8, 8), QByteArray(8, '\0'));
        char text[200];
        x25::ErrorText(text, sizeof text);
        EXPECT_NE(std::strstr(text, "refused"), nullptr) << text;
        // The peer is told why: the clear carries cause 0 and the same diagnostic as the
        // completion.
        EXPECT_EQ(PeerPacket(), xot::WithCause(1, xot::kClearRequest, 0, k.diagnostic));
        EXPECT_TRUE(PeerSeesTheEnd());
        x25::Completion none;
        // A circuit that ended by itself is still known and reports kCircuitEnded, unlike one that
        // was hung up, which reports kNoSuchCircuit.
        EXPECT_EQ(x25::Done(win::WPARAM(circuit), 0, &none), -1);
        EXPECT_EQ(x25::Error(), x25::kCircuitEnded);
        EXPECT_EQ(x25::Recv(circuit, buffer, 8, 0, owner.GetSafeHwnd()), -1);
        EXPECT_EQ(x25::Free(buffer), 0);
        circuit = -1;
        peerIn.clear();
    }
}

// The end is reported through whichever request is waiting: the call while it is being placed, the
// receive once the circuit is up. With no receive posted it still arrives as a kReceive
// completion, with a null buffer. A reset ends the circuit here just as a clear does, after its
// own confirmation.
TEST_F(X25CallsTest, TheEndOfACircuitReachesTheRequestThatWaits) {
    enum class Stage { Calling, Up, UpWithoutReceive };
    const struct {
        const char* what;
        Stage stage;
        QByteArray peerSends; // empty: the peer closes the connection
        QByteArray peerAnswers;
        int command, code;
        std::uint8_t cause, diagnostic;
    } cases[] = {
        {"the call is cleared", Stage::Calling, xot::Framed(xot::WithCause(1, 0x13, 5, 7)),
         xot::Control(1, xot::kClearConfirm), x25::kCall, x25::kCleared, 5, 7},
        {"the connection closes while calling", Stage::Calling, {}, {}, x25::kCall,
         x25::kLinkDown, 0, 0},
        {"a clear while up", Stage::Up, xot::Framed(xot::WithCause(1, 0x13, 9, 0)),
         xot::Control(1, xot::kClearConfirm), x25::kReceive, x25::kCleared, 9, 0},
        {"a reset", Stage::Up, xot::Framed(xot::WithCause(1, 0x1b, 1, 2)),
         xot::Control(1, xot::kResetConfirm), x25::kReceive, x25::kReset, 1, 2},
        {"the connection closes", Stage::Up, {}, {}, x25::kReceive, x25::kLinkDown, 0, 0},
        {"a clear with no receive posted", Stage::UpWithoutReceive,
         xot::Framed(xot::WithCause(1, 0x13, 3, 4)), xot::Control(1, xot::kClearConfirm),
         x25::kReceive, x25::kCleared, 3, 4},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        void* buffer = nullptr;
        if (k.stage == Stage::Calling) {
            ASSERT_EQ(x25::Call("1", "", x25::UserData{}, x25::kAnyLine, nullptr, &circuit,
                                owner.GetSafeHwnd()),
                      0);
            ASSERT_TRUE(Accept());
            // Drops the call request, so that the next packet read is the library's answer to the
            // clear.
            PeerPacket();
        } else {
            Up();
            if (k.stage == Stage::Up) buffer = PostReceive(64);
        }
        if (k.peerSends.isEmpty())
            peer->close();
        else
            PeerSends(k.peerSends);
        const x25::Completion c = Next();
        EXPECT_EQ(c.command, k.command);
        EXPECT_EQ(c.code, k.code);
        EXPECT_EQ(c.buffer, buffer);
        EXPECT_EQ(c.cause, k.cause);
        EXPECT_EQ(c.diagnostic, k.diagnostic);
        // Taking a failed completion also sets the last error to its code.
        EXPECT_EQ(x25::Error(), k.code);
        // When the peer closed the connection there is nobody left to answer, so only the clears
        // and the reset are checked for a confirmation.
        if (!k.peerAnswers.isEmpty()) {
            EXPECT_EQ(PeerPacket(), k.peerAnswers);
            EXPECT_TRUE(PeerSeesTheEnd());
        }
        // A second notification posted by now would have been dispatched when this returns, so the
        // count below would show it.
        wintest::DeliverPosted();
        EXPECT_EQ(notes.size(), taken); // one completion, one notification
        if (buffer) {
            // A failed receive gives its buffer back as well; the test has to free it.
            EXPECT_EQ(x25::Free(buffer), 0);
        }
        circuit = -1;
        peerIn.clear();
    }
}

TEST_F(X25CallsTest, ACallNoPeerAnswersCompletesAsUnreachable) {
    // The gateway variable still names this port, so the connection is refused. The call itself
    // returns 0 all the same, and the failure arrives as its completion.
    server.close(); // nobody listens on the gateway's port
    ASSERT_EQ(x25::Call("1", "", x25::UserData{}, x25::kAnyLine, nullptr, &circuit,
                        owner.GetSafeHwnd()),
              0);
    const x25::Completion c = Next();
    EXPECT_EQ(c.command, x25::kCall);
    EXPECT_EQ(c.code, x25::kUnreachable);
    circuit = -1;
}

TEST_F(X25CallsTest, AHangUpClearsWithItsCauseAndDropsWhatWasQueued) {
    Up();
    void* buffer = PostReceive(64);
    PeerSends(xot::Framed(xot::Data(1, 0, 0, false, "x", 1)));
    wintest::PumpUntil([&] { return notes.size() > taken; }, 5000); // queued, not taken
    x25::ClearCause cause;
    cause.length = 2;
    cause.bytes[0] = 100;
    cause.bytes[1] = 100;
    x25::HangUp(circuit, &cause, x25::kAnyLine, owner.GetSafeHwnd());
    // 0x21 is P(R) 1: the data was acknowledged when it filled the receive, although its
    // completion was never taken.
    EXPECT_EQ(PeerPacket(), Hex("100121")); // the receive ready sent for the data
    // The two cause bytes of 100 go out as 64 64 in hex.
    EXPECT_EQ(PeerPacket(), Hex("1001136464"));
    EXPECT_TRUE(PeerSeesTheEnd());
    x25::Completion none;
    EXPECT_EQ(x25::Done(win::WPARAM(circuit), 0, &none), -1);
    EXPECT_EQ(x25::Error(), x25::kNoSuchCircuit);
    EXPECT_NE(x25::Free(buffer), 0); // the library freed it with the circuit
    circuit = -1;
}

TEST_F(X25CallsTest, CallsRefuseBadArgumentsAndArmedFaults) {
    fault::ScopedReset reset;
    const win::HWND hwnd = owner.GetSafeHwnd();
    // Starts at a value other than -1, which shows that the failed call wrote the -1.
    int id = 7;
    EXPECT_EQ(x25::Call("12a", "", x25::UserData{}, x25::kAnyLine, nullptr, &id, hwnd), -1);
    EXPECT_EQ(x25::Error(), x25::kBadAddress);
    EXPECT_EQ(id, -1);
    EXPECT_EQ(x25::Call("", "", x25::UserData{}, x25::kAnyLine, nullptr, &id, hwnd), -1);
    // 16 digits are one more than the call request can state, since each address length has four
    // bits (at most 15).
    EXPECT_EQ(x25::Call("1234567890123456", "", x25::UserData{}, x25::kAnyLine, nullptr, &id,
                        hwnd),
              -1);
    x25::CallOptions options;
    x25::ServerName name;
    name.length = 7;
    std::memcpy(name.text, "gateway", 7);
    // The server name lacks the port that the gateway string carries in the other tests.
    EXPECT_EQ(x25::CallServer(&id, 0, &options, 0, 0, x25::UserData{}, name, "1", "", hwnd), -1);
    EXPECT_EQ(x25::Error(), x25::kBadAddress);
    char text[8];
    x25::ErrorText(text, sizeof text); // cut to fit, ended by a zero
    // The 8 bytes hold 7 characters and the closing zero, so the full text has to be longer than
    // that.
    EXPECT_EQ(std::strlen(text), 7u);

    EXPECT_EQ(x25::Alloc(0), nullptr);
    EXPECT_EQ(x25::Alloc(x25::kMaxBuffer + 1), nullptr);
    EXPECT_EQ(x25::Error(), x25::kNoMemory);
    // An address that Alloc never gave out; Free, and below Recv too, must recognise it as
    // foreign.
    int stranger = 0;
    EXPECT_NE(x25::Free(&stranger), 0);

    Up();
    void* small = x25::Alloc(8);
    EXPECT_EQ(x25::Recv(circuit, small, 9, 0, hwnd), -1); // more than the buffer holds
    EXPECT_EQ(x25::Send(circuit, small, 9, 0, hwnd), -1);
    EXPECT_EQ(x25::Recv(circuit, &stranger, 4, 0, hwnd), -1);
    EXPECT_EQ(x25::Error(), x25::kBadArgument);
    // A send to an unknown circuit reports kNotConnected, where Done reports kNoSuchCircuit.
    EXPECT_EQ(x25::Send(circuit + 1000, small, 8, 0, hwnd), -1);
    EXPECT_EQ(x25::Error(), x25::kNotConnected);

    // The order is free because each failing call leaves small with the test: the failed free does
    // not release it, and the failed receive and send do not hold it. The call writes to id, so
    // circuit keeps the live one for TearDown.
    const struct {
        const char* point;
        std::function<bool()> fails;
    } faults[] = {
        {"x25.init", [] { return x25::Init(x25::kNotifyByMessage, kX25Notify) != 0; }},
        {"x25.alloc", [] { return x25::Alloc(8) == nullptr; }},
        {"x25.free", [&] { return x25::Free(small) != 0; }},
        {"x25.recv", [&] { return x25::Recv(circuit, small, 8, 0, hwnd) == -1; }},
        {"x25.send", [&] { return x25::Send(circuit, small, 8, 0, hwnd) != 0; }},
        {"x25.call",
         [&] {
             return x25::Call("1", "", x25::UserData{}, x25::kAnyLine, nullptr, &id, hwnd) == -1;
         }},
    };
    for (const auto& f : faults) {
        // Armed right before its call, so the first call to reach the point is the one that fails.
        fault::FailOnCall(f.point, 1);
        EXPECT_TRUE(f.fails()) << f.point;
    }
    // Succeeds only if none of the failed requests above kept the buffer.
    EXPECT_EQ(x25::Free(small), 0);
}

TEST_F(X25CallsTest, ASendMadeWhileTheCallIsPlacedGoesOutOnceItIsAccepted) {
    ASSERT_EQ(x25::Call("1", "", x25::UserData{}, x25::kAnyLine, nullptr, &circuit,
                        owner.GetSafeHwnd()),
              0);
    void* buffer = x25::Alloc(3);
    std::memcpy(buffer, "abc", 3);
    // Accepted although the circuit is not up yet; the buffer belongs to the send from here until
    // its completion.
    ASSERT_EQ(x25::Send(circuit, buffer, 3, 0, owner.GetSafeHwnd()), 0);
    ASSERT_TRUE(Accept());
    EXPECT_EQ(std::uint8_t(PeerPacket().at(2)), xot::kCallRequest);
    wintest::DeliverPosted();
    EXPECT_TRUE(peerIn.isEmpty() && peer->bytesAvailable() == 0); // held until accepted
    PeerSends(xot::Framed(xot::Control(1, xot::kCallAccepted)));
    EXPECT_EQ(PeerPacket(), xot::Data(1, 0, 0, false, "abc", 3));
    // The call's completion must come before the send's, even though the data has already reached
    // the peer.
    EXPECT_EQ(Next().command, x25::kCall);
    const x25::Completion sent = Next();
    EXPECT_EQ(sent.command, x25::kSend);
    EXPECT_EQ(sent.code, x25::kOk);
    EXPECT_EQ(sent.buffer, buffer);
    EXPECT_EQ(x25::Free(buffer), 0);
}

TEST_F(X25CallsTest, CircuitsLeftOpenWhenTheirThreadEndsDoNoHarm) {
    wintest::Worker worker;
    ASSERT_TRUE(worker.Start());
    void* buffer = nullptr;
    // Run returns only when the closure has finished, so capturing locals by reference is fine.
    // The requests name window 0, so no window is notified.
    worker.Run([&] {
        ASSERT_EQ(x25::Init(x25::kNotifyByMessage, kX25Notify), 0);
        // A local id leaves the fixture's circuit at -1, so TearDown does not hang up a circuit
        // that belongs to the worker.
        int id = -1;
        ASSERT_EQ(x25::Call("1", "", x25::UserData{}, x25::kAnyLine, nullptr, &id, 0), 0);
        buffer = x25::Alloc(8);
        ASSERT_EQ(x25::Send(id, buffer, 8, 0, 0), 0); // held with the call
    });
    ASSERT_TRUE(Accept());
    EXPECT_EQ(std::uint8_t(PeerPacket().at(2)), xot::kCallRequest);
    // Ends the thread with the call unanswered and the send still held; the peer must then see the
    // connection close without any clear having been asked for.
    worker.Stop();
    EXPECT_TRUE(PeerSeesTheEnd());
}
