#pragma once

// X.25 virtual circuits for the host links, carried over XOT: each circuit is one TCP
// connection to an XOT peer, on which every X.25 packet travels behind a 4-byte header (version
// 0, then the packet's length, both 16-bit big-endian).
//
// The calls follow the model the links were written for: a call starts a request and answers at
// once; when the request ends, a completion is queued for the circuit and the notification
// message given to Init is posted to the request's window, wParam the circuit id and lParam 0
// (one message per completion). The window takes the completions with Done(wParam, 0, &record),
// which answers 0 while one was taken and -1 when none is left (Error() then tells why). A
// circuit and its requests belong to the thread that placed the call; that thread runs an event
// loop and makes every call on the circuit.
//
// Usage, for a link living in a worker thread with its owner window `hwnd`:
//
//     x25::Init(x25::kNotifyByMessage, Msg::X25Event);            // 0: ready
//     x25::UserData data{};  data.length = n;  memcpy(data.bytes, callData, n);
//     int circuit = -1;
//     x25::Call(remote, local, data, x25::kAnyLine, nullptr, &circuit, hwnd);  // -1: failed
//       (or, through a server: x25::CallServer(&circuit, 0, &options, 0, 0, data, server,
//        remote, local, hwnd) with options.line = x25::kAnyLine)
//     ... 1242 arrives: x25::Completion c;  while (x25::Done(wParam, 0, &c) == 0) { ... }
//         c.command kCall, code kOk: the circuit is up;
//     void* buffer = x25::Alloc(512);  x25::Recv(circuit, buffer, 512, 0, hwnd);
//         a kReceive completion hands the buffer back with c.length bytes of one message;
//     buffer = x25::Alloc(n);  (fill it)  x25::Send(circuit, buffer, n, 0, hwnd);
//         a kSend completion hands the buffer back;
//     x25::Free(buffer);  x25::HangUp(circuit, &cause or nullptr, x25::kAnyLine, hwnd);
//
// Buffers handed to Recv and Send belong to the library until their completion gives them back
// (the completion's `buffer`); the window frees them. Hanging up a circuit drops its queued
// completions and frees the buffers of its unfinished requests.
//
// Where the peer is: a call through a server goes to the server named "host" or "host:port"
// (IPv4 address; port 1998 when none is given); a direct call goes to the XOT gateway of the
// environment variable ZOVA_XOT_GATEWAY (same form), 127.0.0.1:1998 when it is not set.
//
// What arrives from the peer is checked before use: a message longer than the receive buffer,
// a packet shorter than its header or than its type's fixed part, or an XOT header that is not
// version 0 or announces more than kMaxPacket bytes is refused: the circuit is cleared (clear
// request, then the connection is closed) and the receive completes with kRefused; nothing is
// read past a packet or written past a buffer.
//
// Fault points: "x25.init", "x25.call", "x25.alloc", "x25.free", "x25.recv" and "x25.send" make
// their call fail as a real failure would (Call/Recv answer -1, Alloc null, Init, Free and Send
// non-zero).

#include "platform/win/Win.h"

#include <cstddef>
#include <cstdint>

namespace x25 {

// Init's mode: completions are told to a window by a posted message.
constexpr int kNotifyByMessage = 1;
// The line of a call or hang-up: any line (XOT has one).
constexpr int kAnyLine = 255;
// The XOT port a server or gateway text without a port stands for.
constexpr std::uint16_t kXotPort = 1998;
// The largest X.25 packet the library takes from a peer (header included).
constexpr int kMaxPacket = 4099;
// The payload of the data packets the library sends (the default packet size).
constexpr int kPacketSize = 128;
// The largest buffer Alloc hands out.
constexpr int kMaxBuffer = 65536;

// Call user data: length, then up to 16 bytes.
struct UserData {
    std::uint8_t length = 0;
    std::uint8_t bytes[16] = {};
};

// The server of a call through a server: length, then the text ("host" or "host:port").
struct ServerName {
    std::uint8_t length = 0;
    char text[32] = {};
};

// Options of a call through a server.
struct CallOptions {
    std::int32_t line = kAnyLine;
};

// Cause of a hang-up: length (2), then the clearing cause and the diagnostic code. Without one
// the circuit is cleared with cause 0 and diagnostic 0.
struct ClearCause {
    std::int32_t length = 0;
    std::uint8_t bytes[2] = {};
};

// Kinds of request, as a completion names them.
enum CommandKind : std::int32_t {
    kCall = 0,    // a call placed by Call or CallServer
    kSend = 3,    // a Send
    kReceive = 7, // a Recv; also the end of a circuit that had no receive posted
};

// Completion codes. kOk ends a request well; every other code ends the circuit (the library has
// cleared it and closed its connection) except where said.
enum CompletionCode : std::int32_t {
    kOk = 0,
    kCleared = 9,      // the peer cleared the circuit (Completion::cause, ::diagnostic)
    kReset = 10,       // the peer reset the circuit; the library clears it
    kNoAnswer = 18,    // the call got no answer in time
    kUnreachable = 144, // the peer could not be reached (the TCP connect failed)
    kLinkDown = 145,    // the connection to the peer closed or failed
    kRefused = 146,     // the peer sent what the library refuses (see above)
};

// The record Done fills.
struct Completion {
    std::int32_t length = 0;    // bytes received (kReceive with kOk)
    void* buffer = nullptr;     // the request's buffer, given back; null when it had none
    std::int32_t circuit = -1;  // the circuit of the request
    std::int32_t command = -1;  // CommandKind
    std::int32_t code = 0;      // CompletionCode
    std::uint8_t cause = 0;     // of a clear or reset from the peer
    std::uint8_t diagnostic = 0;
};

// Error codes (Error()).
enum ErrorCode : int {
    kNoError = 0,
    kNothingWaiting = 255,   // Done: no completion is waiting for the circuit
    kNoSuchCircuit = 265,    // Done: the circuit was hung up or never existed
    kCircuitEnded = 266,     // Done: the circuit ended and its completions were all taken
    kNotInitialised = 300,   // a call before Init on this thread
    kBadArgument = 301,      // a null, unknown or too small buffer, a bad length or line
    kBadAddress = 302,       // an address that is not 1 to 15 digits, a server text that is
                             // no "host[:port]"
    kNoMemory = 303,         // Alloc: no buffer of that size
    kNotConnected = 304,     // Send or Recv on a circuit that is not up
    kSocketFailed = 305,     // the TCP socket could not be made or the connect not started
    kFaulted = 306,          // a fault point failed the call
};

// Makes the calling thread ready for X.25: completions of its circuits are posted as `message`.
// Answers 0, or non-zero for a mode other than kNotifyByMessage (or an armed fault). May be
// called again.
int Init(int mode, win::UINT message);

// Places a call from `local` to `remote` (X.121 addresses, digits) with the call user data,
// through the XOT gateway. Stores the new circuit's id and answers 0, or answers -1. The call's
// completion (kCall) goes to hwnd. `facilities` must be null (XOT carries none here).
int Call(const char* remote, const char* local, const UserData& data, int line,
         const void* facilities, int* circuit, win::HWND hwnd);

// As Call, through the named server. `reserved`, `reserved2` and `reserved3` are 0; options
// carries the line (kAnyLine).
int CallServer(int* circuit, int reserved, const CallOptions* options, int reserved2,
               int reserved3, const UserData& data, const ServerName& server, const char* remote,
               const char* local, win::HWND hwnd);

// Takes the oldest completion of circuit `wParam` into *record: 0, or -1 with Error() telling
// why (kNothingWaiting, kNoSuchCircuit, kCircuitEnded, kBadArgument).
int Done(win::WPARAM wParam, int reserved, Completion* record);

// The error of the calling thread's last failed call or completion (0 when none).
int Error();
// Its text, cut to fit `size` bytes and always ended by a zero.
void ErrorText(char* buffer, std::size_t size);

// A buffer of `size` bytes (1 to kMaxBuffer), or null.
void* Alloc(int size);
// Frees a buffer Alloc gave: 0, or non-zero for one it did not give or that a request holds.
int Free(void* buffer);

// Posts a receive of one message (a data packet and those that follow it while the more-data
// bit is set) into `buffer` of `size` bytes (at most the buffer's size): 0, or -1.
int Recv(int circuit, void* buffer, int size, int reserved, win::HWND hwnd);

// Sends `length` bytes of `buffer` (at most the buffer's size) as one message, in data packets
// of kPacketSize with the more-data bit on all but the last: 0, or non-zero. A send made while
// the call is still being placed goes out (and completes) once the call is accepted; when the
// call fails instead, its buffer is freed with the circuit.
int Send(int circuit, void* buffer, int length, int reserved, win::HWND hwnd);

// Clears the circuit with the cause given (or none) and closes its connection; its queued
// completions are dropped. An unknown circuit is ignored.
void HangUp(int circuit, const ClearCause* cause, int line, win::HWND hwnd);

} // namespace x25
