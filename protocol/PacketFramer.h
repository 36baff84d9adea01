#pragma once

#include "protocol/MD5Checksum.h"

#include <cstdint>

// The interactive TCP packet: a 22-byte frame in front of each host message.
//   0  u16  packet length L = message length + 22
//   2  u32  sequence number
//   6  16   MD5 digest of the message (offsets 22 .. L-1)
//  22       the message, header fields in wire order
// All numbers most-significant byte first. A new framer comes with every TCP session, so both
// sequence counters restart at 0 with each connection.
class CPacketFramer {
public:
    static constexpr int kFrameSize = 22;
    static constexpr int kLengthOffset = 0;
    static constexpr int kSequenceOffset = 2;
    static constexpr int kDigestOffset = 6;
    static constexpr int kMessageOffset = 22;
    static constexpr int kBufferSize = 1024; // the framing buffer
    static constexpr int kMinReceived = 3;   // lengths the receiver accepts
    static constexpr int kMaxReceived = 1023;
    static constexpr int kMinSent = 62; // a full 40-byte header at least
    static constexpr int kMaxSent = kMaxReceived;

    virtual ~CPacketFramer() = default;

    // Writes L for a message of the given length at offset 0; 0 (with the notice "Invalid
    // Packet Length") when L is below 62 or above what the receiver accepts.
    int SetLength(uint8_t* packet, int messageLength);
    // Digest of the message (L read from offset 0) into offsets 6..21; 1 on success.
    int SetChecksum(uint8_t* packet);
    // Next send sequence number at offset 2; the first packet carries 1.
    int SetSequence(uint8_t* packet);
    // 1 when the sequence number at offset 2 is the receive counter plus 1 (counter advanced).
    int CheckSequence(const uint8_t* packet);
    // 1 when the digest at offset 6 matches the message; L in wire order at offset 0.
    int CheckChecksum(const uint8_t* packet) const;

    // Frames a message into packet (kBufferSize bytes): clear, copy, length, digest, sequence.
    // Answers L, or 0 after a notice ("Error in Generating Length", "Error in generating
    // checksum") when the message cannot be framed.
    int Frame(const uint8_t* message, int messageLength, uint8_t* packet);
    // The same without the sequence number, for a packet that may have to wait: it takes its
    // number with SetSequence when it is written, so numbers follow the order of writing.
    int FrameUnsequenced(const uint8_t* message, int messageLength, uint8_t* packet);

    // Checks a received packet of `size` bytes (length field included): L from 3 to 1023 and
    // equal to size, then sequence, then digest. Answers the message length L-22, or -1 after a
    // notice ("Error in Validating Sequence No", "Error in  Validating CheckSum").
    int CheckReceived(const uint8_t* packet, int size);

    int32_t SendSequence() const { return m_sendSequence; }
    int32_t ReceiveSequence() const { return m_receiveSequence; }

private:
    CMD5Checksum m_md5;
    int32_t m_sendSequence = 0;
    int32_t m_receiveSequence = 0;
};
