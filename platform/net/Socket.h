#pragma once

// Sockets of the host links: non-blocking POSIX sockets (IPv4) whose readiness reaches the
// owning window as a posted message, wParam the socket and lParam the event in its low word
// and the error in its high word. A socket is used on one thread: the thread that watches it
// with AsyncSelect (it must run an event loop) also reads, writes and closes it.
//
// Events follow the model the links were written for:
// - FD_CONNECT once when a connect started by Connect ends, with the error of the attempt
//   (0 when connected). Read and close events start only after a successful connect.
// - FD_READ when data are waiting. After one FD_READ no other comes until Recv is called on the
//   socket (whatever Recv answers), so a reader that does not drain the socket hears of the
//   rest after its next Recv.
// - FD_CLOSE once when a stream's peer has closed (error 0) or reset it (its error), after
//   the data that came before it have been read.
//
// Calls answer SOCKET_ERROR (or INVALID_SOCKET) on failure and LastError() tells why, in the
// error numbers the links know (kWouldBlock, kConnRefused, ...).
//
// Fault points: "net.connect", "net.send" and "net.recv" fail their call with kConnReset.

#include "platform/win/Win.h"

#include <QString>
#include <cstdint>

namespace net {

using SOCKET = int;
constexpr SOCKET INVALID_SOCKET = -1;
constexpr int SOCKET_ERROR = -1;

// Kinds of socket.
enum class Kind { Stream, Datagram };

// Events (low word of the notification).
constexpr win::WORD FD_READ = 0x01;
constexpr win::WORD FD_CONNECT = 0x10;
constexpr win::WORD FD_CLOSE = 0x20;

// Error numbers (high word of the notification, LastError()).
constexpr int kInterrupted = 10004;
constexpr int kAccessDenied = 10013;
constexpr int kInvalidArgument = 10022;
constexpr int kTooManySockets = 10024;
constexpr int kWouldBlock = 10035;
constexpr int kAlready = 10037;
constexpr int kNotSocket = 10038;
constexpr int kMessageSize = 10040;
constexpr int kAddressInUse = 10048;
constexpr int kAddressNotAvailable = 10049;
constexpr int kNetDown = 10050;
constexpr int kNetUnreachable = 10051;
constexpr int kConnAborted = 10053;
constexpr int kConnReset = 10054;
constexpr int kNoBuffers = 10055;
constexpr int kIsConnected = 10056;
constexpr int kNotConnected = 10057;
constexpr int kShutdown = 10058;
constexpr int kTimedOut = 10060;
constexpr int kConnRefused = 10061;
constexpr int kHostUnreachable = 10065;

// The error number of a system error code (errno). Codes without a socket meaning keep their
// value above 10000.
int ErrorOf(int systemError);
// The error of the calling thread's last failed call.
int LastError();

// A non-blocking socket, closed on exec.
SOCKET Socket(Kind kind);
// Stops watching the socket and closes it.
int CloseSocket(SOCKET s);

int SetReuseAddress(SOCKET s, bool on);
int SetNoDelay(SOCKET s, bool on);
int SetReceiveBuffer(SOCKET s, int bytes);
int SetSendBuffer(SOCKET s, int bytes);
// Asks the kernel to tell, with each datagram received, how many it dropped at the socket so far.
int CountDrops(SOCKET s);

// The IPv4 address of a dotted text, in network order; an empty text and any text that reads
// as 0 ("0.0.0.0") give the any-interface address. False for a text that is no address.
bool ParseAddress(const QString& text, std::uint32_t* address);

// Binds to the address text (see ParseAddress) and the port, given in host order.
int Bind(SOCKET s, const QString& address, std::uint16_t port);
// Starts connecting. SOCKET_ERROR with kWouldBlock means under way: FD_CONNECT tells the end.
int Connect(SOCKET s, const QString& address, std::uint16_t port);
// Joins the multicast group on the interface of the local address (any interface when it reads
// as 0). The socket then receives only the groups it joined itself.
int JoinGroup(SOCKET s, const QString& group, const QString& localAddress);

// Sends what the socket takes now: the bytes sent, or SOCKET_ERROR (kWouldBlock when none fit).
int Send(SOCKET s, const void* data, int length);
// Receives up to length bytes (one datagram on a datagram socket, cut to length): the count,
// 0 when a stream's peer has closed, or SOCKET_ERROR (kWouldBlock when nothing is waiting).
int Recv(SOCKET s, void* buffer, int length);
// Recv for a socket that counts its drops (CountDrops): `drops` takes the kernel's count of the
// datagrams it dropped at the socket so far, when the datagram carries it (kept otherwise).
int RecvCounting(SOCKET s, void* buffer, int length, std::uint32_t* drops);
// Waits up to timeoutMs for the socket to take more bytes; false on time-out or error.
bool WaitWritable(SOCKET s, int timeoutMs);

// Watches the socket for the events of mask (FD_READ | FD_CONNECT | FD_CLOSE) and posts each
// to hwnd as `message`; a mask of 0 stops the watch. Replaces an earlier watch.
int AsyncSelect(SOCKET s, win::HWND hwnd, win::UINT message, long events);

} // namespace net
