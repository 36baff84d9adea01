/*
 * Wraps non-blocking sockets and turns their readiness into window messages. Creating a socket
 * records its state in a table of the calling thread; AsyncSelect adds a read and a write
 * notifier, and SocketArm decides from the state which of them may fire. The write notifier serves
 * only to end a connect, after which the read notifier takes over. Each read signal switches that
 * notifier off until a receive call arms it again. Because the table and the last error belong to
 * the thread, a socket used on another thread has no state there.
 */
#include "platform/net/Socket.h"

#include "platform/fault/FaultInjection.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/MsgTarget.h"

#include <QSocketNotifier>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <unordered_map>

namespace net {

namespace {

// Set by failures only: a call that succeeds leaves the earlier error in place.
thread_local int t_lastError = 0;

int Fail(int systemError) {
    t_lastError = ErrorOf(systemError);
    return SOCKET_ERROR;
}

// Reads errno, so the system call must be the last thing to run before it.
int Done(int result) {
    return result < 0 ? Fail(errno) : result;
}

// What the thread knows of one of its sockets: its kind, a connect under way, and its watch.
struct SocketState {
    Kind kind = Kind::Stream;
    bool connecting = false;
    bool ended = false; // FD_CLOSE was posted, or the connect failed: no further events
    win::HWND hwnd = 0;
    win::UINT message = 0;
    long events = 0;
    QSocketNotifier* reader = nullptr;
    QSocketNotifier* writer = nullptr;
};

// The sockets of this thread; their notifiers live and fire here.
thread_local std::unordered_map<SOCKET, SocketState> t_sockets;

// The pointer stays valid while other sockets are added, but not once this one is erased by
// CloseSocket.
SocketState* Find(SOCKET s) {
    const auto it = t_sockets.find(s);
    return it == t_sockets.end() ? nullptr : &it->second;
}

// Hands an event to the watching window: at once when it belongs to this thread (the event
// is handled where it was noticed, without a second pass of the loop), else posted. The handler
// may close the socket: the caller looks its state up again afterwards.
void Notify(SOCKET s, const SocketState& st, win::WORD event, int error) {
    // A refused connect, event 0x10 with error 10061 (0x274D), gives 0x274D0010.
    const win::LPARAM word = win::LPARAM(win::MAKELONG(event, win::WORD(error)));
    if (win::GetWindowThreadId(st.hwnd) == win::GetCurrentThreadId())
        win::SendMessage(st.hwnd, st.message, win::WPARAM(s), word);
    else
        win::PostMessage(st.hwnd, st.message, win::WPARAM(s), word);
}

// Enables the notifiers the watch and the socket's state call for.
void SocketArm(SocketState& st) {
    // A watch for FD_CLOSE alone needs the reader too, because the end of a stream shows up as
    // readability.
    if (st.reader)
        st.reader->setEnabled((st.events & (FD_READ | FD_CLOSE)) && !st.connecting && !st.ended);
    // Limited to a connect under way: a connected socket is writable nearly all the time and would
    // fire on every pass of the loop.
    if (st.writer) st.writer->setEnabled(st.connecting && (st.events & FD_CONNECT) && !st.ended);
}

// The notifiers go with the next pass of the loop: the socket may be closed from a handler
// their own signal called.
void DropWatch(SocketState& st) {
    for (QSocketNotifier* notifier : {st.reader, st.writer}) {
        if (!notifier) continue;
        // Deletion is deferred, so the notifier is silenced now; it must not fire for a descriptor
        // that is about to be closed.
        notifier->setEnabled(false);
        notifier->deleteLater();
    }
    st.reader = st.writer = nullptr;
    st.events = 0;
}

void OnReadable(SOCKET s) {
    SocketState* st = Find(s);
    if (!st) return;
    // Quiet until the owner reads: it hears of the data once.
    st->reader->setEnabled(false);
    // Datagram sockets are not peeked at: an empty datagram also reads as 0 bytes and would pass
    // for the end of a stream.
    if (st->kind == Kind::Datagram) {
        if (st->events & FD_READ) Notify(s, *st, FD_READ, 0);
        return;
    }
    char byte = 0;
    // Peeking leaves the byte for the owner and tells waiting data (1) from a closed peer (0) and
    // an error (-1).
    const ssize_t n = ::recv(s, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0) {
        if (st->events & FD_READ) Notify(s, *st, FD_READ, 0);
        return;
    }
    // A wake-up without data tells the owner nothing, so no Recv would follow to arm the reader;
    // it is done here.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        st->reader->setEnabled(true);
        return;
    }
    // Set before Notify, so that a Recv in the handler does not arm the reader again: an ended
    // stream stays readable and would signal without pause.
    st->ended = true;
    if (st->events & FD_CLOSE) Notify(s, *st, FD_CLOSE, n == 0 ? 0 : ErrorOf(errno));
}

void OnWritable(SOCKET s) {
    SocketState* st = Find(s);
    if (!st) return;
    // With this cleared, SocketArm below turns the writer off and lets read events start.
    st->connecting = false;
    int error = 0;
    socklen_t length = sizeof error;
    // A socket becomes writable whether its connect succeeded or failed; SO_ERROR tells which.
    if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    if (error) st->ended = true;
    SocketArm(*st);
    if (st->events & FD_CONNECT) Notify(s, *st, FD_CONNECT, error ? ErrorOf(error) : 0);
}

// Serves options whose value is an int; the bool settings arrive as 0 or 1.
int SetOption(SOCKET s, int level, int name, int value) {
    return Done(::setsockopt(s, level, name, &value, sizeof value));
}

bool Endpoint(const QString& address, std::uint16_t port, sockaddr_in* out) {
    *out = {};
    out->sin_family = AF_INET;
    out->sin_port = htons(port);
    // The address is already in network order when stored, unlike the port, which htons converts
    // above.
    return ParseAddress(address, &out->sin_addr.s_addr);
}

} // namespace

int ErrorOf(int systemError) {
    switch (systemError) {
    case EINTR:
        return kInterrupted;
    case EACCES:
    case EPERM:
        return kAccessDenied;
    case EINVAL:
        return kInvalidArgument;
    case EMFILE:
    case ENFILE:
        return kTooManySockets;
    case EAGAIN:
    // Shares its number with EAGAIN, so a connect under way is reported as kWouldBlock.
    case EINPROGRESS:
        return kWouldBlock;
    case EALREADY:
        return kAlready;
    case EBADF:
    case ENOTSOCK:
        return kNotSocket;
    case EMSGSIZE:
        return kMessageSize;
    case EADDRINUSE:
        return kAddressInUse;
    case EADDRNOTAVAIL:
        return kAddressNotAvailable;
    case ENETDOWN:
        return kNetDown;
    case ENETUNREACH:
        return kNetUnreachable;
    case ECONNABORTED:
        return kConnAborted;
    case ECONNRESET:
        return kConnReset;
    case ENOBUFS:
    case ENOMEM:
        return kNoBuffers;
    case EISCONN:
        return kIsConnected;
    case ENOTCONN:
        return kNotConnected;
    case EPIPE:
        return kShutdown;
    case ETIMEDOUT:
        return kTimedOut;
    case ECONNREFUSED:
        return kConnRefused;
    case EHOSTUNREACH:
        return kHostUnreachable;
    default:
        // A system error of 5, for example, becomes 10005.
        return 10000 + systemError;
    }
}

int LastError() {
    return t_lastError;
}

SOCKET Socket(Kind kind) {
    // Both flags are set as the socket is made, which leaves no moment when a child started by
    // another thread could inherit it.
    const int type =
        (kind == Kind::Stream ? SOCK_STREAM : SOCK_DGRAM) | SOCK_NONBLOCK | SOCK_CLOEXEC;
    const SOCKET s = ::socket(AF_INET, type, 0);
    if (s < 0) {
        Fail(errno);
        return INVALID_SOCKET;
    }
    // Assigned rather than inserted, since the system reuses descriptor numbers: an entry left
    // under this one is replaced.
    t_sockets[s] = SocketState{kind};
    return s;
}

int CloseSocket(SOCKET s) {
    // The watch goes while the descriptor is still open; once closed, its number may be given to a
    // new socket.
    if (SocketState* st = Find(s)) {
        DropWatch(*st);
        t_sockets.erase(s);
    }
    return Done(::close(s));
}

int SetReuseAddress(SOCKET s, bool on) {
    return SetOption(s, SOL_SOCKET, SO_REUSEADDR, on);
}

int SetNoDelay(SOCKET s, bool on) {
    return SetOption(s, IPPROTO_TCP, TCP_NODELAY, on);
}

int SetReceiveBuffer(SOCKET s, int bytes) {
    return SetOption(s, SOL_SOCKET, SO_RCVBUF, bytes);
}

int SetSendBuffer(SOCKET s, int bytes) {
    return SetOption(s, SOL_SOCKET, SO_SNDBUF, bytes);
}

int CountDrops(SOCKET s) {
    return SetOption(s, SOL_SOCKET, SO_RXQ_OVFL, 1);
}

bool ParseAddress(const QString& text, std::uint32_t* address) {
    const QByteArray bytes = text.trimmed().toLatin1();
    if (bytes.isEmpty()) {
        *address = htonl(INADDR_ANY);
        return true;
    }
    in_addr parsed{};
    // inet_aton also takes shortened forms: "127.1" reads as 127.0.0.1. On failure the caller's
    // address is left alone.
    if (!::inet_aton(bytes.constData(), &parsed)) return false;
    *address = parsed.s_addr;
    return true;
}

int Bind(SOCKET s, const QString& address, std::uint16_t port) {
    sockaddr_in endpoint;
    if (!Endpoint(address, port, &endpoint)) return Fail(EADDRNOTAVAIL);
    return Done(::bind(s, reinterpret_cast<const sockaddr*>(&endpoint), sizeof endpoint));
}

int Connect(SOCKET s, const QString& address, std::uint16_t port) {
    if (fault::ShouldFail("net.connect")) return Fail(ECONNRESET);
    sockaddr_in endpoint;
    if (!Endpoint(address, port, &endpoint)) return Fail(EADDRNOTAVAIL);
    const int result = ::connect(s, reinterpret_cast<const sockaddr*>(&endpoint), sizeof endpoint);
    // Saved before further calls can change it; it has a meaning only when connect failed.
    const int error = errno;
    SocketState* st = Find(s);
    if (result == 0 || error == EINPROGRESS) {
        // Also a connect that is done at once ends with FD_CONNECT: the socket is writable.
        if (st) {
            // Recorded even without a watch, so that a later AsyncSelect still arms the writer and
            // reports the end of the connect.
            st->connecting = true;
            st->ended = false;
            SocketArm(*st);
        }
        return result == 0 ? 0 : Fail(EINPROGRESS);
    }
    // Loopback refuses at once; the watcher hears of it as of a refusal that took its time.
    if (error == ECONNREFUSED && st && (st->events & FD_CONNECT)) {
        st->ended = true;
        SocketArm(*st);
        // A copy, because the queued call runs after this function has returned, when the table
        // entry may be gone. The reader used as its context exists, as a non-zero event mask is
        // set only by AsyncSelect, which creates it.
        const SocketState watch = *st;
        QMetaObject::invokeMethod(
            st->reader, [s, watch] { Notify(s, watch, FD_CONNECT, kConnRefused); },
            Qt::QueuedConnection);
        // Answers kWouldBlock instead of the refusal, so the caller waits for FD_CONNECT as with a
        // slow one.
        return Fail(EINPROGRESS);
    }
    return Fail(error);
}

int JoinGroup(SOCKET s, const QString& group, const QString& localAddress) {
    ip_mreq request{};
    if (!ParseAddress(group, &request.imr_multiaddr.s_addr) ||
        !ParseAddress(localAddress, &request.imr_interface.s_addr))
        return Fail(EADDRNOTAVAIL);
    // Done before joining: if the socket cannot be limited to its own groups, it joins none.
    if (SetOption(s, IPPROTO_IP, IP_MULTICAST_ALL, 0) != 0) return SOCKET_ERROR;
    return Done(::setsockopt(s, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request));
}

int Send(SOCKET s, const void* data, int length) {
    if (fault::ShouldFail("net.send")) return Fail(ECONNRESET);
    // Without MSG_NOSIGNAL, sending on a broken stream would raise SIGPIPE, which ends the process
    // by default; this way it fails with EPIPE, reported as kShutdown. The count may be less than
    // length.
    return Done(int(::send(s, data, size_t(length), MSG_NOSIGNAL)));
}

int RecvCounting(SOCKET s, void* buffer, int length, std::uint32_t* drops) {
    iovec part{buffer, size_t(length)};
    // CMSG_SPACE covers the header and padding besides the 4-byte count, and the alignment lets
    // the buffer be read as cmsghdr.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(std::uint32_t))];
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const int result = fault::ShouldFail("net.recv") ? (errno = ECONNRESET, -1)
                                                     : int(::recvmsg(s, &message, 0));
    // Kept because arming the notifiers may change errno before the failure is reported.
    const int error = errno;
    // Reading re-arms the read event, whatever it gave.
    if (SocketState* st = Find(s)) SocketArm(*st);
    if (result < 0) return Fail(error);
    // The kernel adds the count only once it dropped anything.
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c))
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SO_RXQ_OVFL &&
            c->cmsg_len >= CMSG_LEN(sizeof(std::uint32_t)))
            std::memcpy(drops, CMSG_DATA(c), sizeof(std::uint32_t));
    return result;
}

int Recv(SOCKET s, void* buffer, int length) {
    std::uint32_t drops = 0;
    return RecvCounting(s, buffer, length, &drops);
}

bool WaitWritable(SOCKET s, int timeoutMs) {
    pollfd p{s, POLLOUT, 0};
    int result;
    do {
        result = ::poll(&p, 1, timeoutMs);
    } while (result < 0 && errno == EINTR);
    if (result <= 0) {
        // A time-out is no system error and leaves errno unset, so ETIMEDOUT is supplied for it.
        Fail(result == 0 ? ETIMEDOUT : errno);
        return false;
    }
    // poll also wakes for POLLERR and POLLHUP, which are reported unasked, so a positive result
    // alone does not mean writable.
    return (p.revents & POLLOUT) != 0;
}

int AsyncSelect(SOCKET s, win::HWND hwnd, win::UINT message, long events) {
    SocketState* st = Find(s);
    if (!st) return Fail(ENOTSOCK);
    if (events == 0) {
        DropWatch(*st);
        return 0;
    }
    st->hwnd = hwnd;
    st->message = message;
    st->events = events;
    // A repeated call keeps the notifiers and changes only the target and the mask. New ones start
    // enabled, so they are switched off until SocketArm has looked at the state.
    if (!st->reader) {
        st->reader = new QSocketNotifier(qintptr(s), QSocketNotifier::Read);
        st->writer = new QSocketNotifier(qintptr(s), QSocketNotifier::Write);
        st->reader->setEnabled(false);
        st->writer->setEnabled(false);
        // The handlers capture the socket number and look the state up at each signal, so they
        // hold no pointer that closing would leave dangling.
        QObject::connect(st->reader, &QSocketNotifier::activated, [s] { OnReadable(s); });
        QObject::connect(st->writer, &QSocketNotifier::activated, [s] { OnWritable(s); });
    }
    SocketArm(*st);
    return 0;
}

} // namespace net
