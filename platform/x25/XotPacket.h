#pragma once

// X.25 packets as XOT carries them: a 4-byte header (version 0, then the length of the packet
// that follows, both 16-bit big-endian) before each packet. Packets use modulo-8 sequence
// numbers: a 3-byte header (format and channel group, channel, type), then the type's fields.
// Both ends use these: the library's circuits and the simulator's peer.

#include <QByteArray>
#include <cstdint>

namespace xot {

constexpr int kHeaderSize = 4; // XOT header
constexpr int kPacketHeader = 3; // X.25 packet header

// Packet types (third byte). A data packet has bit 0 clear: P(R) << 5 | M << 4 | P(S) << 1.
// Receive ready, not ready and reject carry P(R) << 5 in their top bits.
constexpr std::uint8_t kCallRequest = 0x0B; // also the incoming call
constexpr std::uint8_t kCallAccepted = 0x0F; // also the call connected
constexpr std::uint8_t kClearRequest = 0x13; // also the clear indication
constexpr std::uint8_t kClearConfirm = 0x17;
constexpr std::uint8_t kResetRequest = 0x1B; // also the reset indication
constexpr std::uint8_t kResetConfirm = 0x1F;
constexpr std::uint8_t kInterrupt = 0x23;
constexpr std::uint8_t kInterruptConfirm = 0x27;
constexpr std::uint8_t kDiagnostic = 0xF1;
constexpr std::uint8_t kRestartRequest = 0xFB;
constexpr std::uint8_t kRestartConfirm = 0xFF;
constexpr std::uint8_t kReceiveReady = 0x01;
constexpr std::uint8_t kReceiveNotReady = 0x05;
constexpr std::uint8_t kReject = 0x09;

// Diagnostic codes the library clears with.
constexpr std::uint8_t kDiagInvalidType = 33;
constexpr std::uint8_t kDiagTooShort = 38;
constexpr std::uint8_t kDiagTooLong = 39;
constexpr std::uint8_t kDiagInvalidFormat = 40;

// The general format identifier of a modulo-8 packet (high nibble of the first byte).
constexpr std::uint8_t kGfiModulo8 = 0x10;

// A packet's format and its channel (bytes 0 and 1).
inline bool IsModulo8(const char* packet) { return (std::uint8_t(packet[0]) & 0x30) == 0x10; }
inline int ChannelOf(const char* packet) {
    return (std::uint8_t(packet[0]) & 0x0F) << 8 | std::uint8_t(packet[1]);
}
inline bool IsData(std::uint8_t type) { return (type & 0x01) == 0; }
inline bool DataMore(std::uint8_t type) { return (type & 0x10) != 0; }
inline int DataSend(std::uint8_t type) { return (type >> 1) & 0x07; }
inline int DataReceive(std::uint8_t type) { return type >> 5; }
// Receive ready, not ready or reject (flow control, with P(R) on top).
inline bool IsFlowControl(std::uint8_t type) {
    const std::uint8_t low = type & 0x1F;
    return low == kReceiveReady || low == kReceiveNotReady || low == kReject;
}

// What the next frame of a byte stream is.
enum class Frame {
    Incomplete, // more bytes are needed
    Bad,        // not version 0, or a length below a packet header or above maxPacket
    Whole,      // *packetLength bytes of packet follow the XOT header
};
Frame NextFrame(const char* data, qsizetype size, int maxPacket, int* packetLength);

// A packet with its XOT header before it.
QByteArray Framed(const QByteArray& packet);
// Appends a data packet with its XOT header (no allocation once `out` has the room).
void AppendFramedData(QByteArray& out, int lcn, int ps, int pr, bool more, const char* payload,
                      int length);

// Packets of channel `lcn` (without the XOT header).
QByteArray Control(int lcn, std::uint8_t type);
QByteArray WithCause(int lcn, std::uint8_t type, std::uint8_t cause, std::uint8_t diagnostic);
QByteArray Data(int lcn, int ps, int pr, bool more, const char* payload, int length);
QByteArray ReceiveReady(int lcn, int pr);
// A call request: the called and calling addresses (X.121 digits, up to 15 each), no
// facilities, then the call user data.
QByteArray CallRequest(int lcn, const QByteArray& called, const QByteArray& calling,
                       const QByteArray& userData);

// Checks an address text: 0 to 15 decimal digits.
bool IsAddress(const QByteArray& digits);

// The fields of a call request packet; false when it is cut short or its digits are no BCD.
struct CallFields {
    QByteArray called;
    QByteArray calling;
    QByteArray facilities;
    QByteArray userData;
};
bool ParseCallRequest(const char* packet, int length, CallFields* fields);

} // namespace xot
