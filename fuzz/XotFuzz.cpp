// Fuzzing of the X.25 calls' reading of what an XOT peer sends. For each input a call is placed
// to a peer on loopback, which accepts it and then sends the input after its first two bytes as
// it is; those two choose the size of the receives (1 to 2048 bytes), of which one is always
// posted, again as each completes, as the links do. A receive must come back with its own buffer
// and no more bytes than it had room for; the circuit is hung up once the peer's bytes are taken.

#include "fuzz/FuzzSupport.h"
#include "platform/x25/X25.h"
#include "platform/x25/XotPacket.h"
#include "tests/platform/WinTestSupport.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <deque>
#include <memory>
#include <set>

namespace {

constexpr win::UINT kXotFuzzNotify = win::WM_USER + 700;
constexpr int kXotFuzzReceiveSizes = 2048;

class XotPeer {
public:
    XotPeer() {
        m_owner.OnMessage(kXotFuzzNotify, [this](win::WPARAM w, win::LPARAM) {
            m_notes.push_back(int(w));
            return win::LRESULT(0);
        });
        m_owner.CreateHandle();
        if (x25::Init(x25::kNotifyByMessage, kXotFuzzNotify) != 0 ||
            !m_server.listen(QHostAddress::LocalHost))
            fuzz::Fail("the XOT peer could not be set up");
        qputenv("ZOVA_XOT_GATEWAY",
                QByteArray("127.0.0.1:") + QByteArray::number(m_server.serverPort()));
    }

    void Run(const uint8_t* data, size_t size) {
        if (size < 2) return;
        const int chosen = ((data[0] << 8) | data[1]) % kXotFuzzReceiveSizes;
        m_receiveSize = chosen == 0 ? kXotFuzzReceiveSizes : chosen;
        const x25::UserData user;
        m_circuit = -1;
        m_ended = false;
        if (x25::Call("1234", "56", user, x25::kAnyLine, nullptr, &m_circuit,
                      m_owner.GetSafeHwnd()) != 0)
            fuzz::Fail("the call was not placed");
        QTcpSocket* peer = Accept();
        if (!peer) fuzz::Fail("the call did not reach the peer");
        peer->write(xot::Framed(xot::Control(1, xot::kCallAccepted)));
        peer->write(reinterpret_cast<const char*>(data + 2), qint64(size - 2));
        peer->flush();
        // Until the peer's bytes are taken and every completion handled, or the circuit ended.
        int quiet = 0;
        QDeadlineTimer guard(5000);
        while (!m_ended && quiet < 3 && !guard.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            peer->readAll();
            quiet = TakeCompletions() || peer->bytesToWrite() > 0 ? 0 : quiet + 1;
        }
        x25::HangUp(m_circuit, nullptr, x25::kAnyLine, m_owner.GetSafeHwnd());
        m_posted.clear(); // the hang-up frees the buffers of the receives still posted
        m_notes.clear();
        peer->abort();
        delete peer;
    }

private:
    QTcpSocket* Accept() {
        QTcpSocket* peer = nullptr;
        QByteArray in;
        wintest::PumpUntil(
            [&] {
                if (!peer && m_server.hasPendingConnections())
                    peer = m_server.nextPendingConnection();
                if (!peer) return false;
                in += peer->readAll();
                int length = 0;
                return xot::NextFrame(in.constData(), in.size(), 65535, &length) ==
                       xot::Frame::Whole;
            },
            5000);
        return peer;
    }

    // Takes the completions that have been told of; whether there were any.
    bool TakeCompletions() {
        bool any = false;
        while (!m_notes.empty()) {
            const int circuit = m_notes.front();
            m_notes.pop_front();
            x25::Completion c;
            if (x25::Done(win::WPARAM(circuit), 0, &c) != 0) continue;
            any = true;
            if (circuit != m_circuit) fuzz::Fail("a completion of another circuit");
            if (c.buffer) {
                if (m_posted.erase(c.buffer) != 1) fuzz::Fail("a buffer that was not posted");
                if (c.command == x25::kReceive && c.code == x25::kOk &&
                    (c.length < 0 || c.length > m_receiveSize))
                    fuzz::Fail("a receive longer than its buffer", c.length);
                if (x25::Free(c.buffer) != 0) fuzz::Fail("a buffer given back twice");
            }
            if (c.code != x25::kOk) {
                m_ended = true;
                continue;
            }
            if (c.command == x25::kCall || c.command == x25::kReceive) PostReceive();
        }
        return any;
    }

    void PostReceive() {
        void* buffer = x25::Alloc(m_receiveSize);
        if (x25::Recv(m_circuit, buffer, m_receiveSize, 0, m_owner.GetSafeHwnd()) != 0) {
            x25::Free(buffer);
            return;
        }
        m_posted.insert(buffer);
    }

    wintest::Target m_owner;
    QTcpServer m_server;
    std::deque<int> m_notes;
    std::set<void*> m_posted;
    int m_circuit = -1;
    int m_receiveSize = 0;
    bool m_ended = false;
};

XotPeer* g_xotPeer = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::StartApplication(argc, argv);
    g_xotPeer = new XotPeer; // lives until the fuzzing ends by exit()
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    g_xotPeer->Run(data, size);
    return 0;
}
