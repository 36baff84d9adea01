/*
 * Places X.25 calls over TCP in XOT framing, one circuit to a connection. After Init has made the
 * thread's hidden window, a call opens an asynchronous socket whose events arrive at that window;
 * they send the call request, collect incoming bytes and feed complete packets to the receives the
 * application has posted. Each outcome is queued on its circuit and announced by a posted message,
 * and the application fetches it with Done. Circuits are thread-local and have no lock, so a
 * circuit is known only to the thread that placed it; the buffer table and the id counter are
 * shared.
 */
#include "platform/x25/X25.h"

#include "platform/fault/FaultInjection.h"
#include "platform/net/Socket.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/MsgTarget.h"
#include "platform/win/Timers.h"
#include "platform/win/WinMessages.h"
#include "platform/x25/XotPacket.h"

#include <QCoreApplication>
#include <QString>
#include <QThread>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <unistd.h>
#include <unordered_map>
#include <utility>

namespace x25 {

namespace {

constexpr win::UINT kX25SocketEvent = win::WM_USER + 1; // the library's own window
constexpr int kX25Channel = 1;         // one circuit to a connection: its channel is 1
constexpr int kX25ReadChunk = 65536;   // bytes read from a connection at a time
constexpr int kX25WriteWaitMs = 5000;  // how long a send waits for a full connection
constexpr win::UINT kX25CallWaitMs = 60000; // how long a call waits for its answer

// ---- Buffers: shared by every thread (a buffer may be freed where it was not made).

struct X25Buffer {
    // The size asked of Alloc; requests may use less of the buffer but not more.
    int size = 0;
    bool held = false; // a request holds it
};

std::mutex g_x25BufferLock;                              // guards g_x25Buffers
std::unordered_map<void*, X25Buffer> g_x25Buffers;
// Ids are unique across threads and start at 1. The same number serves as the completion message's
// wParam and as the id of the circuit's call timer.
std::atomic<int> g_x25NextCircuit{1};

// The size of a buffer Alloc gave and no request holds; 0 otherwise. Marks it held when asked.
int X25Take(void* buffer, bool hold) {
    std::lock_guard lock(g_x25BufferLock);
    const auto it = g_x25Buffers.find(buffer);
    if (it == g_x25Buffers.end() || it->second.held) return 0;
    it->second.held = hold;
    return it->second.size;
}

// Ends a request's hold without freeing the memory: the buffer is the application's again. Done
// calls it as it hands a completion out.
void X25Release(void* buffer) {
    if (!buffer) return;
    std::lock_guard lock(g_x25BufferLock);
    const auto it = g_x25Buffers.find(buffer);
    if (it != g_x25Buffers.end()) it->second.held = false;
}

// Frees a buffer even while it is held, for requests that will not be reported. Null is accepted
// because a completion may carry no buffer.
void X25Drop(void* buffer) {
    if (!buffer) return;
    {
        std::lock_guard lock(g_x25BufferLock);
        g_x25Buffers.erase(buffer);
    }
    delete[] static_cast<char*>(buffer);
}

// ---- Errors of the calling thread.

thread_local int t_x25Error = 0;
thread_local char t_x25ErrorText[160] = "";

// Records the error for Error and ErrorText and returns -1, so that a call can fail in one
// statement. Text beyond 159 characters is cut.
int X25Fail(int code, const char* text) {
    t_x25Error = code;
    std::snprintf(t_x25ErrorText, sizeof t_x25ErrorText, "%s", text);
    return -1;
}

// ---- Circuits of the calling thread.

enum class X25State { Connecting, Calling, Up, Ended };

// A posted request: its buffer, the number of bytes it may use and the window to be told. Sends
// made before the call is up are kept in the same form.
struct X25Receive {
    void* buffer = nullptr;
    int size = 0;
    win::HWND hwnd = 0;
};

// One call from Connecting through Calling and Up to Ended. An ended circuit stays in the map,
// without a socket, so that its completions can still be fetched; Done or HangUp erases it.
struct X25Circuit {
    int id = 0;
    net::SOCKET socket = net::INVALID_SOCKET;
    X25State state = X25State::Connecting;
    win::HWND hwnd = 0;             // the window of the call
    QByteArray callRequest;         // sent once connected
    QByteArray in;                  // bytes read and not yet taken
    bool readWaiting = false;       // a read event came while the circuit could take nothing
    std::deque<X25Receive> receives;
    int assembled = 0;              // bytes of a message in the first receive's buffer
    int ps = 0;                     // next send sequence number
    int pr = 0;                     // next receive sequence number expected
    bool ackDue = false;            // data taken that the peer has not been told of
    QByteArray out;                 // the packets of the latest send (its room is kept)
    QByteArray held;                // packets of sends made while the call was being placed
    std::deque<X25Receive> heldSends; // their buffers and windows
    std::deque<Completion> done;    // completions not yet taken
};

class X25Window : public win::CMsgTarget {
public:
    X25Window();
};

struct X25Thread {
    win::UINT message = 0;
    std::unique_ptr<win::Final<X25Window>> window;
    // A std::map keeps its elements in place, so references to a circuit survive the adding or
    // erasing of others.
    std::map<int, X25Circuit> circuits;
    std::unordered_map<net::SOCKET, int> bySocket;

    ~X25Thread();
};

thread_local X25Thread t_x25;

// Drops the circuits of the thread and the buffers of their unfinished requests. Without the
// socket layer (its state of this thread may be gone already) the connections are only closed.
void X25DropAll(bool withSocketLayer) {
    for (auto& [id, c] : t_x25.circuits) {
        if (c.socket != net::INVALID_SOCKET) {
            if (withSocketLayer)
                net::CloseSocket(c.socket);
            else
                ::close(c.socket);
        }
        for (const X25Receive& r : c.receives) X25Drop(r.buffer);
        for (const X25Receive& r : c.heldSends) X25Drop(r.buffer);
        // Completions nobody fetched still hold their buffers, so these are freed as well.
        for (const Completion& record : c.done) X25Drop(record.buffer);
    }
    t_x25.circuits.clear();
    t_x25.bySocket.clear();
}

X25Thread::~X25Thread() {
    // Runs as the thread's local storage is destroyed, when the socket layer's own may already be
    // gone; hence the plain close.
    X25DropAll(false);
}

X25Circuit* X25Find(int id) {
    const auto it = t_x25.circuits.find(id);
    return it == t_x25.circuits.end() ? nullptr : &it->second;
}

win::HWND X25WindowHandle() {
    return t_x25.window ? t_x25.window->GetSafeHwnd() : 0;
}

// Queues the completion before posting its message, so Done finds it when the message is handled.
// One message goes out per completion; its wParam is the circuit's id, and the results of a
// circuit are fetched in the order they were queued.
void X25Complete(X25Circuit& c, win::HWND hwnd, Completion record) {
    record.circuit = c.id;
    c.done.push_back(record);
    win::PostMessage(hwnd, t_x25.message, win::WPARAM(c.id), 0);
}

void X25CloseSocket(X25Circuit& c) {
    if (c.socket == net::INVALID_SOCKET) return;
    // With the socket out of this table, events still on their way for it find no circuit and are
    // ignored.
    t_x25.bySocket.erase(c.socket);
    net::CloseSocket(c.socket);
    c.socket = net::INVALID_SOCKET;
    // The call timer may still run if the circuit goes before it was answered; otherwise this
    // finds nothing to stop.
    win::KillTimer(X25WindowHandle(), win::UINT_PTR(c.id));
}

// Writes all of the bytes, waiting a while for room; false when the connection failed.
bool X25Write(X25Circuit& c, const QByteArray& bytes) {
    const char* at = bytes.constData();
    int left = int(bytes.size());
    while (left > 0) {
        const int sent = net::Send(c.socket, at, left);
        if (sent > 0) {
            at += sent;
            left -= sent;
            continue;
        }
        if (sent < 0 && net::LastError() == net::kWouldBlock &&
            net::WaitWritable(c.socket, kX25WriteWaitMs))
            continue;
        return false;
    }
    return true;
}

// Ends the circuit: its unfinished request hears of it with `code` (the call while it is being
// placed, else the first receive, else a receive completion without a buffer), unless `told`;
// other receives' buffers are freed; the connection is closed.
void X25End(X25Circuit& c, int code, std::uint8_t cause, std::uint8_t diagnostic,
            bool told = false) {
    // The first reason wins: a circuit that has ended is not reported a second time, so callers
    // may end it without checking its state.
    if (c.state == X25State::Ended) return;
    // Noted before the state changes, because it decides whether the call or a receive is told.
    const bool calling = c.state == X25State::Connecting || c.state == X25State::Calling;
    c.state = X25State::Ended;
    X25CloseSocket(c);
    Completion record;
    record.code = code;
    record.cause = cause;
    record.diagnostic = diagnostic;
    win::HWND hwnd = c.hwnd;
    if (calling) {
        record.command = kCall;
    } else {
        record.command = kReceive;
        // The first receive is reported with its buffer even if part of a message is already in
        // it. The buffers behind it are freed without a completion, so the application must not
        // touch them after the circuit has ended.
        if (!c.receives.empty()) {
            record.buffer = c.receives.front().buffer;
            hwnd = c.receives.front().hwnd;
            c.receives.pop_front();
        }
    }
    for (const X25Receive& r : c.receives) X25Drop(r.buffer);
    c.receives.clear();
    for (const X25Receive& r : c.heldSends) X25Drop(r.buffer);
    c.heldSends.clear();
    // The caller has queued a completion with the failure itself, so the one prepared here is
    // dropped together with its buffer.
    if (told) {
        X25Drop(record.buffer);
        return;
    }
    X25Complete(c, hwnd, record);
}

// Clears the circuit because of what the peer sent, and ends it with kRefused.
void X25Refuse(X25Circuit& c, std::uint8_t diagnostic) {
    // The clear request is a courtesy to the peer: whether it could be written makes no
    // difference, as the circuit ends either way.
    if (c.socket != net::INVALID_SOCKET)
        X25Write(c, xot::Framed(xot::WithCause(kX25Channel, xot::kClearRequest, 0, diagnostic)));
    X25End(c, kRefused, 0, diagnostic);
}

// Sends what was sent while the call was being placed, once it is up, and completes those
// sends: false when the connection failed over it.
bool X25SendHeld(X25Circuit& c) {
    if (c.heldSends.empty()) return true;
    // The packets were framed when the sends were made, so they go out as one block. If that
    // fails, X25End frees the buffers of all these sends and reports the lost connection once.
    if (!X25Write(c, std::exchange(c.held, {}))) {
        X25End(c, kLinkDown, 0, 0);
        return false;
    }
    while (!c.heldSends.empty()) {
        Completion record;
        record.command = kSend;
        record.buffer = c.heldSends.front().buffer;
        // The window is copied before pop_front destroys the entry it is stored in.
        const win::HWND hwnd = c.heldSends.front().hwnd;
        c.heldSends.pop_front();
        X25Complete(c, hwnd, record);
    }
    return true;
}

// Takes one data packet into the first receive: false when the circuit ended over it.
bool X25TakeData(X25Circuit& c, const char* packet, int length) {
    const std::uint8_t type = std::uint8_t(packet[2]);
    const int payload = length - xot::kPacketHeader;
    X25Receive& r = c.receives.front();
    // The whole message must fit the size given to Recv. With 300 bytes allowed and 256 taken, 44
    // are left, so a payload of 64 clears the circuit instead of being cut.
    if (payload > r.size - c.assembled) {
        X25Refuse(c, xot::kDiagTooLong);
        return false;
    }
    std::memcpy(static_cast<char*>(r.buffer) + c.assembled, packet + xot::kPacketHeader,
                size_t(payload));
    c.assembled += payload;
    // Sequence numbers run modulo 8: after packet 7 the next expected is (7 + 1) & 7 = 0.
    c.pr = (xot::DataSend(type) + 1) & 7;
    c.ackDue = true;
    // While the more mark is set, the receive stays at the front and the next packet is appended
    // at c.assembled. The packet without the mark completes it.
    if (!xot::DataMore(type)) {
        Completion record;
        record.command = kReceive;
        record.code = kOk;
        record.buffer = r.buffer;
        record.length = c.assembled;
        // The record and the window are taken from r first, since pop_front leaves that reference
        // dangling.
        const win::HWND hwnd = r.hwnd;
        c.receives.pop_front();
        c.assembled = 0;
        X25Complete(c, hwnd, record);
    }
    return true;
}

// The diagnostic of an XOT header NextFrame found bad.
std::uint8_t X25WhyBad(const char* header) {
    const auto* b = reinterpret_cast<const std::uint8_t*>(header);
    // The length is big-endian: the bytes 1 and 4 give 1 * 256 + 4 = 260.
    const int length = b[2] << 8 | b[3];
    if (b[0] != 0 || b[1] != 0) return xot::kDiagInvalidFormat;
    return length < xot::kPacketHeader ? xot::kDiagTooShort : xot::kDiagTooLong;
}

// Takes the packets waiting in c.in, as far as the circuit can take them now.
void X25Process(X25Circuit& c) {
    // Counts the bytes of the packets taken. They are removed from c.in in one go after the loop,
    // so the rest is not shifted for each packet.
    qsizetype at = 0;
    while (c.state == X25State::Calling || c.state == X25State::Up) {
        int length = 0;
        const xot::Frame frame =
            xot::NextFrame(c.in.constData() + at, c.in.size() - at, kMaxPacket, &length);
        // The start of a packet stays in c.in until a later read brings its remainder.
        if (frame == xot::Frame::Incomplete) break;
        if (frame == xot::Frame::Bad) {
            X25Refuse(c, X25WhyBad(c.in.constData() + at));
            break;
        }
        const char* packet = c.in.constData() + at + xot::kHeaderSize;
        if (!xot::IsModulo8(packet) || xot::ChannelOf(packet) != kX25Channel) {
            X25Refuse(c, xot::kDiagInvalidFormat);
            break;
        }
        const std::uint8_t type = std::uint8_t(packet[2]);
        // These three types must carry a cause byte; the diagnostic after it is optional and
        // counts as 0 when absent.
        const bool withCause =
            type == xot::kClearRequest || type == xot::kResetRequest || type == xot::kRestartRequest;
        if (withCause && length < xot::kPacketHeader + 1) {
            X25Refuse(c, xot::kDiagTooShort);
            break;
        }
        const std::uint8_t cause = withCause ? std::uint8_t(packet[3]) : 0;
        const std::uint8_t diagnostic =
            withCause && length > xot::kPacketHeader + 1 ? std::uint8_t(packet[4]) : 0;
        // Checked before the state, because the peer may clear a call it has not accepted as well
        // as one that is up.
        if (type == xot::kClearRequest || type == xot::kRestartRequest) {
            if (type == xot::kClearRequest)
                X25Write(c, xot::Framed(xot::Control(kX25Channel, xot::kClearConfirm)));
            X25End(c, kCleared, cause, diagnostic);
            break;
        }
        // Until the call is accepted nothing else is valid here, so even a data packet clears the
        // circuit.
        if (c.state == X25State::Calling) {
            if (type != xot::kCallAccepted) {
                X25Refuse(c, xot::kDiagInvalidType);
                break;
            }
            c.state = X25State::Up;
            // The answer has come, so the time limit set after connecting no longer applies.
            win::KillTimer(X25WindowHandle(), win::UINT_PTR(c.id));
            Completion record;
            record.command = kCall;
            // Queued before the held sends go out, so the application hears that the call is up
            // before it hears of those sends.
            X25Complete(c, c.hwnd, record);
            if (!X25SendHeld(c)) break;
        } else if (xot::IsData(type)) {
            // Leaves the loop without advancing: the packet stays at the head of c.in,
            // unacknowledged, until Recv posts a buffer and processes the input again.
            if (c.receives.empty()) break; // waits for a receive
            if (!X25TakeData(c, packet, length)) break;
        } else if (type == xot::kResetRequest) {
            // The link gives a reset circuit up: it is cleared here.
            X25Write(c, xot::Framed(xot::Control(kX25Channel, xot::kResetConfirm)));
            X25Write(c, xot::Framed(xot::WithCause(kX25Channel, xot::kClearRequest, 0, 0)));
            X25End(c, kReset, cause, diagnostic);
            break;
        } else if (type == xot::kInterrupt) {
            X25Write(c, xot::Framed(xot::Control(kX25Channel, xot::kInterruptConfirm)));
        } else if (!xot::IsFlowControl(type) && type != xot::kClearConfirm &&
                   type != xot::kResetConfirm && type != xot::kInterruptConfirm &&
                   type != xot::kDiagnostic) {
            X25Refuse(c, xot::kDiagInvalidType);
            break;
        }
        at += xot::kHeaderSize + length;
    }
    // Whatever followed the packet that ended the circuit is of no use to anyone.
    if (c.state == X25State::Ended) {
        c.in.clear();
        return;
    }
    c.in.remove(0, at);
    // One acknowledgement covers all packets taken in this pass: after packets 0, 1 and 2, a
    // single receive-ready with 3 goes out.
    if (c.ackDue && c.state == X25State::Up) {
        c.ackDue = false;
        if (!X25Write(c, xot::Framed(xot::ReceiveReady(kX25Channel, c.pr))))
            X25End(c, kLinkDown, 0, 0);
    }
}

// Whether the circuit would leave a data packet at the head of its input untaken.
bool X25Blocked(const X25Circuit& c) {
    int length = 0;
    // Only data waits for a receive. With another packet at the head, or an incomplete one,
    // reading must go on, or a clear from the peer would not be noticed.
    if (c.state != X25State::Up || !c.receives.empty()) return false;
    if (xot::NextFrame(c.in.constData(), c.in.size(), kMaxPacket, &length) != xot::Frame::Whole)
        return false;
    return xot::IsData(std::uint8_t(c.in.at(xot::kHeaderSize + 2)));
}

void X25Read(X25Circuit& c) {
    // Leaving the bytes in the socket bounds c.in when the application posts no receives: TCP's
    // own flow control then slows the peer.
    if (X25Blocked(c)) {
        c.readWaiting = true; // read again when a receive is posted
        return;
    }
    c.readWaiting = false;
    char chunk[kX25ReadChunk];
    const int n = net::Recv(c.socket, chunk, int(sizeof chunk));
    if (n > 0) {
        c.in.append(chunk, n);
        X25Process(c);
    } else if (n == 0 || net::LastError() != net::kWouldBlock) {
        // Packets that arrived ahead of the close are still taken, as far as receives are posted.
        // If one of them ends the circuit, the X25End below does nothing.
        X25Process(c);
        X25End(c, kLinkDown, 0, 0);
    }
}

void X25OnSocket(net::SOCKET s, win::WORD event, win::WORD error) {
    const auto it = t_x25.bySocket.find(s);
    if (it == t_x25.bySocket.end()) return;
    X25Circuit* c = X25Find(it->second);
    if (!c) return;
    if (event == net::FD_CONNECT) {
        // The connection either failed, or the event does not fit the circuit's state; both end it
        // as unreachable.
        if (error != 0 || c->state != X25State::Connecting) {
            X25End(*c, kUnreachable, 0, 0);
            return;
        }
        c->state = X25State::Calling;
        if (!X25Write(*c, xot::Framed(c->callRequest))) {
            X25End(*c, kLinkDown, 0, 0);
            return;
        }
        // Started only now, so the limit covers the wait for the call's answer and not the time
        // the TCP connection took.
        win::SetTimer(X25WindowHandle(), win::UINT_PTR(c->id), kX25CallWaitMs);
    } else if (event == net::FD_READ) {
        X25Read(*c);
    } else if (event == net::FD_CLOSE) {
        X25Process(*c);
        X25End(*c, kLinkDown, 0, 0);
    }
}

X25Window::X25Window() {
    // wParam is the socket; the low word of lParam is the event and the high word its error.
    OnMessage(kX25SocketEvent, [](win::WPARAM s, win::LPARAM l) {
        X25OnSocket(net::SOCKET(s), win::LOWORD(std::uintptr_t(l)),
                    win::HIWORD(std::uintptr_t(l)));
        return win::LRESULT(0);
    });
    OnMessage(win::WM_TIMER, [](win::WPARAM id, win::LPARAM) {
        // Window timers repeat, so it is stopped at once to fire a single time. The state check
        // below covers a timer message that was already under way when the call was answered or
        // ended.
        win::KillTimer(X25WindowHandle(), id);
        X25Circuit* c = X25Find(int(id));
        if (c && c->state == X25State::Calling) {
            X25Write(*c, xot::Framed(xot::WithCause(kX25Channel, xot::kClearRequest, 0, 0)));
            X25End(*c, kNoAnswer, 0, 0);
        }
        return win::LRESULT(0);
    });
}

// "host" or "host:port" (IPv4 dotted; port 1 to 65535).
bool X25Endpoint(const QString& text, QString* host, std::uint16_t* port) {
    // More than one colon gives over two parts and is refused. A port of 0, above 65535 or left
    // empty after the colon is refused too.
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    if (parts.size() > 2 || parts[0].isEmpty()) return false;
    std::uint32_t address = 0;
    if (!net::ParseAddress(parts[0], &address)) return false;
    *host = parts[0];
    *port = kXotPort;
    if (parts.size() == 2) {
        bool ok = false;
        const uint value = parts[1].toUInt(&ok);
        if (!ok || value == 0 || value > 65535) return false;
        *port = std::uint16_t(value);
    }
    return true;
}

int X25Place(const QString& peer, const char* remote, const char* local, const UserData& data,
             int* circuit, win::HWND hwnd) {
    // Set before any check, so the caller holds no usable id after a failure.
    if (circuit) *circuit = -1;
    if (!t_x25.window) return X25Fail(kNotInitialised, "The X.25 calls are not initialised");
    if (!circuit || !remote || !local || data.length > sizeof data.bytes)
        return X25Fail(kBadArgument, "Bad argument");
    const QByteArray called(remote);
    const QByteArray calling(local);
    // Only the remote address is separately required to be non-empty.
    if (called.isEmpty() || !xot::IsAddress(called) || !xot::IsAddress(calling))
        return X25Fail(kBadAddress, "An X.25 address is not 1 to 15 digits");
    QString host;
    std::uint16_t port = 0;
    if (!X25Endpoint(peer, &host, &port))
        return X25Fail(kBadAddress, "The XOT peer is not an address and port");
    if (fault::ShouldFail("x25.call")) return X25Fail(kFaulted, "The call failed (fault point)");
    const net::SOCKET s = net::Socket(net::Kind::Stream);
    if (s == net::INVALID_SOCKET)
        return X25Fail(kSocketFailed, "No socket for the XOT connection");
    net::SetNoDelay(s, true);
    // Events are requested before connecting, so the outcome of the connection arrives as a window
    // message.
    net::AsyncSelect(s, X25WindowHandle(), kX25SocketEvent,
                     net::FD_READ | net::FD_CONNECT | net::FD_CLOSE);
    // Would-block is the normal answer of a connect under way. Other errors close the socket here,
    // before a circuit exists for it.
    if (net::Connect(s, host, port) != 0 && net::LastError() != net::kWouldBlock) {
        net::CloseSocket(s);
        return X25Fail(kSocketFailed, "The XOT connection could not be started");
    }
    const int id = g_x25NextCircuit.fetch_add(1);
    X25Circuit& c = t_x25.circuits[id];
    c.id = id;
    c.socket = s;
    c.hwnd = hwnd;
    c.callRequest = xot::CallRequest(
        kX25Channel, called, calling,
        QByteArray(reinterpret_cast<const char*>(data.bytes), data.length));
    t_x25.bySocket[s] = id;
    *circuit = id;
    // A call that was started clears the thread's last error. The other requests leave it alone
    // when they succeed.
    t_x25Error = kNoError;
    return 0;
}

const char* X25CompletionText(int code) {
    switch (code) {
    case kCleared: return "The circuit was cleared by the remote end";
    case kReset: return "The circuit was reset by the remote end";
    case kNoAnswer: return "The call got no answer";
    case kUnreachable: return "The XOT peer could not be reached";
    case kLinkDown: return "The connection to the XOT peer was lost";
    case kRefused: return "The XOT peer sent a packet that was refused";
    default: return "The request failed";
    }
}

} // namespace

// Must run on each thread that places calls. Unlike the other calls it returns 1 on failure. A
// repeated Init keeps the window and circuits but changes the message number, also for circuits
// already open, as it is read when a completion is posted.
int Init(int mode, win::UINT message) {
    if (mode != kNotifyByMessage) {
        X25Fail(kBadArgument, "Unknown notification mode");
        return 1;
    }
    if (fault::ShouldFail("x25.init")) {
        X25Fail(kFaulted, "The initialisation failed (fault point)");
        return 1;
    }
    t_x25.message = message;
    if (!t_x25.window) {
        t_x25.window = std::make_unique<win::Final<X25Window>>();
        t_x25.window->CreateHandle();
        // A worker thread's circuits go while the thread can still clean up after its sockets.
        QThread* thread = QThread::currentThread();
        // The direct connection runs the clean-up on the ending thread itself. Queued to the
        // thread that owns the QThread object, it would see that thread's t_x25 instead.
        if (QCoreApplication::instance() && thread != QCoreApplication::instance()->thread())
            QObject::connect(
                thread, &QThread::finished, thread,
                [] {
                    X25DropAll(true);
                    t_x25.window.reset();
                },
                Qt::DirectConnection);
    }
    return 0;
}

int Call(const char* remote, const char* local, const UserData& data, int line,
         const void* facilities, int* circuit, win::HWND hwnd) {
    if (line != kAnyLine || facilities) {
        if (circuit) *circuit = -1;
        return X25Fail(kBadArgument, "Bad line or facilities");
    }
    // Read at each call, so a change of the variable applies from the next call on. Without it the
    // gateway is this machine, at the default XOT port.
    QString gateway = qEnvironmentVariable("ZOVA_XOT_GATEWAY");
    if (gateway.isEmpty()) gateway = QStringLiteral("127.0.0.1");
    return X25Place(gateway, remote, local, data, circuit, hwnd);
}

int CallServer(int* circuit, int reserved, const CallOptions* options, int reserved2,
               int reserved3, const UserData& data, const ServerName& server, const char* remote,
               const char* local, win::HWND hwnd) {
    if (!options || options->line != kAnyLine || reserved || reserved2 || reserved3 ||
        server.length > sizeof server.text) {
        if (circuit) *circuit = -1;
        return X25Fail(kBadArgument, "Bad argument");
    }
    // The name is taken by its length and needs no terminating NUL.
    return X25Place(QString::fromLatin1(server.text, server.length), remote, local, data, circuit,
                    hwnd);
}

// Fetches the oldest completion of the circuit named by wParam. It returns 0 also when that
// completion reports a failure, so the caller must look at record->code. An ended circuit remains
// until its completions are fetched; the Done after the last one erases it and fails with
// kCircuitEnded.
int Done(win::WPARAM wParam, int, Completion* record) {
    if (!record) return X25Fail(kBadArgument, "Bad argument");
    const auto it = t_x25.circuits.find(int(wParam));
    if (it == t_x25.circuits.end()) return X25Fail(kNoSuchCircuit, "No such circuit");
    X25Circuit& c = it->second;
    if (c.done.empty()) {
        if (c.state != X25State::Ended) return X25Fail(kNothingWaiting, "Nothing is waiting");
        t_x25.circuits.erase(it);
        return X25Fail(kCircuitEnded, "The circuit has ended");
    }
    *record = c.done.front();
    c.done.pop_front();
    // The request is over, so the application may use the buffer again or free it.
    X25Release(record->buffer);
    if (record->code != kOk) {
        char text[sizeof t_x25ErrorText];
        std::snprintf(text, sizeof text, "%s (cause %u, diagnostic %u)",
                      X25CompletionText(record->code), unsigned(record->cause),
                      unsigned(record->diagnostic));
        X25Fail(record->code, text);
    }
    return 0;
}

int Error() {
    return t_x25Error;
}

void ErrorText(char* buffer, std::size_t size) {
    if (!buffer || size == 0) return;
    std::snprintf(buffer, size, "%s", t_x25Error ? t_x25ErrorText : "");
}

void* Alloc(int size) {
    // The fault point comes last, so it is consulted only for sizes that are valid.
    if (size <= 0 || size > kMaxBuffer || fault::ShouldFail("x25.alloc")) {
        X25Fail(kNoMemory, "No buffer of that size");
        return nullptr;
    }
    // The empty parentheses fill the buffer with zeros.
    char* buffer = new char[size_t(size)]();
    std::lock_guard lock(g_x25BufferLock);
    g_x25Buffers[buffer] = X25Buffer{size, false};
    return buffer;
}

int Free(void* buffer) {
    if (fault::ShouldFail("x25.free")) return X25Fail(kFaulted, "The free failed (fault point)");
    {
        std::lock_guard lock(g_x25BufferLock);
        const auto it = g_x25Buffers.find(buffer);
        // Null, an unknown pointer and a buffer that a request holds are all refused. As the entry
        // is erased under the same lock, two threads freeing one buffer cannot both get through.
        if (it == g_x25Buffers.end() || it->second.held)
            return X25Fail(kBadArgument, "Not a free buffer of the X.25 calls");
        g_x25Buffers.erase(it);
    }
    delete[] static_cast<char*>(buffer);
    return 0;
}

int Recv(int circuit, void* buffer, int size, int, win::HWND hwnd) {
    X25Circuit* c = X25Find(circuit);
    if (!c || c->state != X25State::Up) return X25Fail(kNotConnected, "The circuit is not up");
    // A buffer that is unknown or held counts as size 0 and fails as well. The hold is taken only
    // after the last check, so a failed Recv leaves the buffer with the caller.
    if (size <= 0 || X25Take(buffer, false) < size)
        return X25Fail(kBadArgument, "Not a free buffer of that size");
    if (fault::ShouldFail("x25.recv")) return X25Fail(kFaulted, "The receive failed (fault point)");
    X25Take(buffer, true);
    c->receives.push_back({buffer, size, hwnd});
    // Data may already wait in c.in for want of a receive; it is taken at once, and the completion
    // may be queued before Recv returns.
    X25Process(*c);
    c = X25Find(circuit);
    // Makes up for the read event that X25Read put off, unless the new receive has been used up
    // and data is waiting again.
    if (c && c->readWaiting && c->state == X25State::Up && !X25Blocked(*c)) X25Read(*c);
    // Returns 0 even if the circuit ended during the processing; the application learns of that
    // from a completion.
    return 0;
}

int Send(int circuit, void* buffer, int length, int, win::HWND hwnd) {
    X25Circuit* c = X25Find(circuit);
    if (!c || c->state == X25State::Ended)
        return X25Fail(kNotConnected, "The circuit is not up");
    if (length <= 0 || X25Take(buffer, false) < length)
        return X25Fail(kBadArgument, "Not a free buffer of that length");
    if (fault::ShouldFail("x25.send")) return X25Fail(kFaulted, "The send failed (fault point)");
    X25Take(buffer, true);
    const char* data = static_cast<const char*>(buffer);
    // Before the call is up, packets collect in held, behind those of earlier sends; out holds
    // just this message.
    QByteArray& bytes = c->state == X25State::Up ? c->out : c->held;
    if (&bytes == &c->out) bytes.resize(0); // keeps its room: no allocation per message
    // Cuts the message into packets and marks all but the last with more. If kPacketSize were 128,
    // 300 bytes would go as 128, 128 and 44, the first two marked.
    for (int at = 0; at < length; at += kPacketSize) {
        const int n = std::min(kPacketSize, length - at);
        xot::AppendFramedData(bytes, kX25Channel, c->ps, c->pr, at + n < length, data + at, n);
        // Counted for held packets too, so numbering continues without a gap once the call is up.
        c->ps = (c->ps + 1) & 7;
    }
    if (c->state != X25State::Up) {
        // Goes out when the call is accepted.
        c->heldSends.push_back({buffer, length, hwnd});
        return 0;
    }
    // The data packets carry c.pr and so acknowledge what was received; no separate receive-ready
    // is due.
    c->ackDue = false;
    Completion record;
    record.command = kSend;
    record.buffer = buffer;
    if (X25Write(*c, bytes)) {
        X25Complete(*c, hwnd, record);
    } else {
        record.code = kLinkDown;
        X25Complete(*c, hwnd, record);
        // The send's own completion already carries the failure, hence told is true: the circuit
        // ends without a second report, and the buffer of a waiting receive is freed.
        X25End(*c, kLinkDown, 0, 0, true);
    }
    return 0;
}

// Ends the circuit without a completion and frees the buffers of its requests, including those of
// completions not yet fetched. A completion message still under way then gets kNoSuchCircuit from
// Done.
void HangUp(int circuit, const ClearCause* cause, int, win::HWND) {
    const auto it = t_x25.circuits.find(circuit);
    if (it == t_x25.circuits.end()) return;
    X25Circuit& c = it->second;
    // While still connecting, no call request has been sent, so there is nothing to clear and
    // closing the socket is enough.
    if (c.state == X25State::Calling || c.state == X25State::Up) {
        const bool given = cause && cause->length >= 2;
        X25Write(c, xot::Framed(xot::WithCause(kX25Channel, xot::kClearRequest,
                                               given ? cause->bytes[0] : 0,
                                               given ? cause->bytes[1] : 0)));
    }
    X25CloseSocket(c);
    for (const X25Receive& r : c.receives) X25Drop(r.buffer);
    for (const X25Receive& r : c.heldSends) X25Drop(r.buffer);
    for (const Completion& record : c.done) X25Drop(record.buffer);
    // Comes last, because c refers to the entry being erased.
    t_x25.circuits.erase(it);
}

} // namespace x25
