/*
 * Wraps outgoing messages in the length, digest and sequence frame and checks the same three on
 * arrival. The length must be written first, because the digest step reads it back from the packet
 * to know how many bytes to hash. Send and receive numbers are counted separately, and the digest
 * covers the message alone, so a packet can be numbered after its digest is made.
 */
#include "protocol/PacketFramer.h"

#include "protocol/LinkNotice.h"
#include "protocol/Wire.h"

#include <cstring>

int CPacketFramer::SetLength(uint8_t* packet, int messageLength) {
    // A 40-byte message gives 62, the smallest length accepted; a 1001-byte message gives 1023,
    // the largest.
    const int length = messageLength + kFrameSize;
    // Beyond 1023 the peer refuses the packet and drops the connection; refuse it here instead.
    if (messageLength < 0 || length < kMinSent || length > kMaxSent) {
        ShowLinkNotice(QStringLiteral("Invalid Packet Length"));
        return 0;
    }
    Wire::PutU16(packet + kLengthOffset, uint16_t(length));
    return 1;
}

int CPacketFramer::SetChecksum(uint8_t* packet) {
    const int length = Wire::GetU16(packet + kLengthOffset);
    return m_md5.Compute(packet + kMessageOffset, length - kFrameSize, packet + kDigestOffset,
                         CMD5Checksum::Generate) == CMD5Checksum::Generated;
}

int CPacketFramer::SetSequence(uint8_t* packet) {
    ++m_sendSequence;
    Wire::PutU32(packet + kSequenceOffset, uint32_t(m_sendSequence));
    return 1;
}

int CPacketFramer::CheckSequence(const uint8_t* packet) {
    const uint32_t sequence = Wire::GetU32(packet + kSequenceOffset);
    // The counter moves only on an exact match, so a repeated or skipped number leaves the
    // expected one unchanged.
    if (sequence != uint32_t(m_receiveSequence) + 1) return 0;
    m_receiveSequence = int32_t(sequence);
    return 1;
}

int CPacketFramer::CheckChecksum(const uint8_t* packet) const {
    const int length = Wire::GetU16(packet + kLengthOffset);
    uint8_t digest[16];
    std::memcpy(digest, packet + kDigestOffset, sizeof digest);
    return m_md5.Compute(packet + kMessageOffset, length - kFrameSize, digest,
                         CMD5Checksum::Verify) == CMD5Checksum::Matches;
}

int CPacketFramer::Frame(const uint8_t* message, int messageLength, uint8_t* packet) {
    const int length = FrameUnsequenced(message, messageLength, packet);
    if (length) SetSequence(packet);
    return length;
}

int CPacketFramer::FrameUnsequenced(const uint8_t* message, int messageLength, uint8_t* packet) {
    // Clearing first leaves the sequence field zero until SetSequence fills it.
    std::memset(packet, 0, kBufferSize);
    if (!SetLength(packet, messageLength)) {
        ShowLinkNotice(QStringLiteral("Error in Generating Length"));
        return 0;
    }
    std::memcpy(packet + kMessageOffset, message, size_t(messageLength));
    if (!SetChecksum(packet)) {
        ShowLinkNotice(QStringLiteral("Error in generating checksum"));
        return 0;
    }
    return messageLength + kFrameSize;
}

int CPacketFramer::CheckReceived(const uint8_t* packet, int size) {
    if (size < kMinReceived || size > kMaxReceived) return -1;
    const int length = Wire::GetU16(packet + kLengthOffset);
    // A packet too short for its frame cannot carry a sequence number or digest.
    if (length != size || length < kFrameSize) return -1;
    if (!CheckSequence(packet)) {
        ShowLinkNotice(QStringLiteral("Error in Validating Sequence No"));
        return -1;
    }
    // The receive counter has already advanced here, so a digest mismatch still uses up the
    // sequence number.
    if (!CheckChecksum(packet)) {
        ShowLinkNotice(QStringLiteral("Error in  Validating CheckSum"));
        return -1;
    }
    return length - kFrameSize;
}
