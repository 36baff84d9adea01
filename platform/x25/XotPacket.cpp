/*
 * Builds and parses the X.25 packets that travel over XOT, with free functions that keep no state
 * between calls. Packets start from a shared 3-byte header, to which a builder adds what its type
 * needs; Framed then puts the XOT header in front. On the way in, NextFrame tells whether a buffer
 * begins with a whole packet, and ParseCallRequest takes such a packet without its XOT header.
 */
#include "platform/x25/XotPacket.h"

namespace xot {

namespace {

// The channel number has 12 bits: 0x123 puts 1 in the low half of the first byte and 0x23 in the
// second; higher bits are dropped.
QByteArray XotPacketHeader(int lcn, std::uint8_t type) {
    QByteArray packet(kPacketHeader, '\0');
    packet[0] = char(kGfiModulo8 | ((lcn >> 8) & 0x0F));
    packet[1] = char(lcn & 0xFF);
    packet[2] = char(type);
    return packet;
}

// Appends the digits as BCD, two to a byte, the first in the high half; an odd count ends with
// a zero half.
void XotPacketDigits(QByteArray& out, const QByteArray& digits) {
    int half = 0;
    std::uint8_t byte = 0;
    for (const char c : digits) {
        // The digits must already satisfy IsAddress, as another character would spoil the
        // neighbouring half. "123" becomes 0x12 0x30.
        const std::uint8_t d = std::uint8_t(c - '0');
        if (half == 0) {
            byte = std::uint8_t(d << 4);
            half = 1;
        } else {
            out.append(char(byte | d));
            half = 0;
        }
    }
    if (half) out.append(char(byte));
}

} // namespace

Frame NextFrame(const char* data, qsizetype size, int maxPacket, int* packetLength) {
    if (size < kHeaderSize) return Frame::Incomplete;
    const auto* b = reinterpret_cast<const std::uint8_t*>(data);
    const int version = b[0] << 8 | b[1];
    const int length = b[2] << 8 | b[3];
    // Judged before the body has arrived, so a bad length is refused at once instead of being
    // waited for.
    if (version != 0 || length < kPacketHeader || length > maxPacket) return Frame::Bad;
    if (size - kHeaderSize < length) return Frame::Incomplete;
    *packetLength = length;
    return Frame::Whole;
}

QByteArray Framed(const QByteArray& packet) {
    QByteArray out;
    out.reserve(kHeaderSize + packet.size());
    out.append('\0').append('\0');
    out.append(char((packet.size() >> 8) & 0xFF)).append(char(packet.size() & 0xFF));
    out.append(packet);
    return out;
}

// Appends the same bytes as Framed(Data(...)) would give, but straight into `out`, without
// temporary arrays. With pr 3, ps 2 and `more` set, the type byte is 0x60 | 0x10 | 0x04 = 0x74.
void AppendFramedData(QByteArray& out, int lcn, int ps, int pr, bool more, const char* payload,
                      int length) {
    const int size = kPacketHeader + length;
    const char head[kHeaderSize + kPacketHeader] = {
        0, 0, char((size >> 8) & 0xFF), char(size & 0xFF), char(kGfiModulo8 | ((lcn >> 8) & 0x0F)),
        char(lcn & 0xFF), char((pr & 7) << 5 | (more ? 0x10 : 0) | (ps & 7) << 1)};
    out.append(head, sizeof head);
    out.append(payload, length);
}

QByteArray Control(int lcn, std::uint8_t type) {
    return XotPacketHeader(lcn, type);
}

QByteArray WithCause(int lcn, std::uint8_t type, std::uint8_t cause, std::uint8_t diagnostic) {
    QByteArray packet = XotPacketHeader(lcn, type);
    packet.append(char(cause)).append(char(diagnostic));
    return packet;
}

QByteArray Data(int lcn, int ps, int pr, bool more, const char* payload, int length) {
    QByteArray packet = XotPacketHeader(
        lcn, std::uint8_t((pr & 7) << 5 | (more ? 0x10 : 0) | (ps & 7) << 1));
    packet.append(payload, length);
    return packet;
}

QByteArray ReceiveReady(int lcn, int pr) {
    return XotPacketHeader(lcn, std::uint8_t((pr & 7) << 5 | kReceiveReady));
}

QByteArray CallRequest(int lcn, const QByteArray& called, const QByteArray& calling,
                       const QByteArray& userData) {
    QByteArray packet = XotPacketHeader(lcn, kCallRequest);
    // The calling length sits in the high half although the called digits come first. Both
    // addresses are packed as one run: called "123" and calling "45" give 0x23, then 0x12 0x34
    // 0x50.
    packet.append(char((calling.size() & 0x0F) << 4 | (called.size() & 0x0F)));
    XotPacketDigits(packet, called + calling);
    packet.append('\0'); // no facilities
    packet.append(userData);
    return packet;
}

bool IsAddress(const QByteArray& digits) {
    // 15 is the largest length a half byte can carry; an empty address passes.
    if (digits.size() > 15) return false;
    for (const char c : digits)
        if (c < '0' || c > '9') return false;
    return true;
}

bool ParseCallRequest(const char* packet, int length, CallFields* fields) {
    const auto* b = reinterpret_cast<const std::uint8_t*>(packet);
    int at = kPacketHeader;
    if (length < at + 1) return false;
    const int calledLength = b[at] & 0x0F;
    const int callingLength = b[at] >> 4;
    ++at;
    const int digits = calledLength + callingLength;
    const int digitBytes = (digits + 1) / 2;
    // The extra byte is the facilities length, read below without another check.
    if (length < at + digitBytes + 1) return false;
    QByteArray all;
    for (int i = 0; i < digits; ++i) {
        const std::uint8_t byte = b[at + i / 2];
        const int d = (i % 2 == 0) ? byte >> 4 : byte & 0x0F;
        if (d > 9) return false;
        all.append(char('0' + d));
    }
    at += digitBytes;
    const int facilitiesLength = b[at++];
    if (length < at + facilitiesLength) return false;
    // Fields are written only after every check, so a refused packet leaves them untouched.
    fields->called = all.left(calledLength);
    fields->calling = all.mid(calledLength);
    fields->facilities = QByteArray(packet + at, facilitiesLength);
    at += facilitiesLength;
    fields->userData = QByteArray(packet + at, length - at);
    return true;
}

} // namespace xot
