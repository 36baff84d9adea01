/*
 * Splits packed host data into single messages, converts each header to local order and hands the
 * message to the CHostLinkOwner. A compressed packet is all or nothing: one pass checks the chain
 * of stated lengths, a second delivers. A broadcast datagram is checked and delivered record by
 * record, so messages before a bad record have already gone out. Messages are delivered from stack
 * buffers, so an owner that needs one after DeliverMessage returns must copy it.
 */
#include "comm/HostUnpack.h"

#include "comm/HostLink.h"
#include "comm/HostMessage.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"

#include <QDebug>
#include <cstring>
#include <lzo/lzo1x.h>

namespace HostUnpack {

namespace {

// The static runs lzo_init once, on first use, even if several threads arrive together. A failure
// is remembered and makes each later DecompressBlock answer -1.
bool LzoReady() {
    static const bool ready = lzo_init() == LZO_E_OK;
    return ready;
}

// Length of the message at p, or 0 when fewer than a header's bytes are there or the stated
// length is shorter than a header or runs past `available`.
int MessageLength(const uint8_t* p, int available) {
    // Comes first because the length field itself lies inside the header. With 100 bytes
    // available, stated lengths of 40 to 100 pass, while 39 and 101 give 0.
    if (available < HostMessage::HeaderSize) return 0;
    const int length = Wire::GetU16(p + HostMessage::LengthOffset);
    if (length < HostMessage::HeaderSize || length > available) return 0;
    return length;
}

} // namespace

// A return of 0 means only that the decompressor ran. Its verdict is in *result, so callers must
// test both.
int DecompressBlock(const uint8_t* in, int inLength, uint8_t* out, int* outLength, int* result) {
    if (!in || !out || !outLength || !result || inLength < 0 || *outLength < 0) return -1;
    if (!LzoReady()) return -1;
    lzo_uint written = lzo_uint(*outLength);
    *result = lzo1x_decompress_safe(in, lzo_uint(inLength), out, &written, nullptr);
    *outLength = int(written);
    return 0;
}

int UnpackCompressedPacket(const uint8_t* packet, int length, int stream, CHostLinkOwner& owner) {
    if (!packet || length < kCompressedMinimum) return -1;
    if (Wire::GetI16(packet + HostMessage::TransCodeOffset) != TransCode::CompressedPacket)
        return -1;
    const int count = Wire::GetI16(packet + 6);
    const int packetLength = Wire::GetU16(packet + 12);
    // The lower bound keeps the block length passed below from going negative, the upper bound
    // keeps the read within the bytes received.
    if (packetLength < kCompressedHeader || packetLength > length) {
        qWarning() << "compressed packet refused: length" << packetLength << "of" << length;
        return -1;
    }
    uint8_t unpacked[kCompressedUnpackedMax];
    int unpackedLength = kCompressedUnpackedMax;
    int result = 0;
    if (DecompressBlock(packet + kCompressedHeader, packetLength - kCompressedHeader, unpacked,
                        &unpackedLength, &result) != 0 ||
        result != LZO_E_OK) {
        qWarning() << "compressed packet refused: decompression result" << result;
        return -1;
    }
    // Every declared message must be there before any is delivered.
    int offset = 0;
    // Two messages of 60 and 100 bytes move the offset from 0 to 60 to 160. A count of 0 or less
    // skips both loops and answers 0 with nothing delivered.
    for (int i = 0; i < count; ++i) {
        const int messageLength = MessageLength(unpacked + offset, unpackedLength - offset);
        if (!messageLength) {
            qWarning() << "compressed packet refused: message" << i + 1 << "of" << count
                       << "runs past the unpacked" << unpackedLength << "bytes";
            return -1;
        }
        offset += messageLength;
    }
    offset = 0;
    for (int i = 0; i < count; ++i) {
        uint8_t* message = unpacked + offset;
        // Must be read before ToLocalOrder swaps the header. The first pass has already checked
        // this length.
        const int messageLength = Wire::GetU16(message + HostMessage::LengthOffset);
        HostMessage::ToLocalOrder(message);
        owner.DeliverMessage(message, messageLength, stream);
        offset += messageLength;
    }
    return 0;
}

int UnpackBroadcast(const uint8_t* datagram, int length, int stream, CHostLinkOwner& owner) {
    if (!datagram || length < kDatagramHeader || length > kDatagramMax) {
        qWarning() << "broadcast datagram dropped: length" << length;
        return 0;
    }
    const int count = Wire::GetI16(datagram + 2);
    uint8_t entry[kEntryMax];
    int offset = kDatagramHeader;
    int delivered = 0;
    for (int i = 0; i < count; ++i) {
        const int left = length - offset;
        if (left < 2) {
            qWarning() << "broadcast datagram truncated: record" << i + 1 << "of" << count;
            break;
        }
        const int compressed = Wire::GetU16(datagram + offset);
        int entryLength = 0;
        int recordLength = 0;
        // A raw record states no size, so its extent comes from the message inside: a 60-byte
        // message makes an entry of 68 and a record of 70 bytes.
        if (compressed == 0) {
            entryLength = left - 2;
            if (entryLength < kEntryPrefix) entryLength = 0;
            const int messageLength = entryLength
                                          ? MessageLength(datagram + offset + 2 + kEntryPrefix,
                                                          entryLength - kEntryPrefix)
                                          : 0;
            if (!messageLength) {
                qWarning() << "broadcast datagram truncated: raw record" << i + 1 << "of" << count;
                break;
            }
            entryLength = kEntryPrefix + messageLength;
            // Copied because the header is converted in place and the datagram is const. It fits:
            // at most 1024 - 4 - 2 = 1018 bytes can be left for an entry, below kEntryMax.
            std::memcpy(entry, datagram + offset + 2, size_t(entryLength));
            recordLength = 2 + entryLength;
        } else if (compressed <= kRecordCompressedMax) {
            if (compressed > left - 2) {
                qWarning() << "broadcast datagram truncated: record" << i + 1 << "states"
                           << compressed << "bytes," << left - 2 << "left";
                break;
            }
            int result = 0;
            entryLength = kEntryMax;
            if (DecompressBlock(datagram + offset + 2, compressed, entry, &entryLength, &result) !=
                    0 ||
                result != LZO_E_OK) {
                qWarning() << "broadcast record" << i + 1 << "does not unpack: result" << result;
                break;
            }
            // The offset advances by the packed size, not by the size of the unpacked entry.
            recordLength = 2 + compressed;
        } else {
            // The record's extent is unknown; nothing after it can be read.
            qWarning() << "broadcast record" << i + 1 << "states" << compressed << "bytes";
            break;
        }
        uint8_t* message = entry + kEntryPrefix;
        // For a decompressed entry this is the first check of the message; for a raw one it
        // repeats the result found above.
        const int messageLength =
            entryLength >= kEntryPrefix ? MessageLength(message, entryLength - kEntryPrefix) : 0;
        if (!messageLength) {
            qWarning() << "broadcast record" << i + 1 << "holds no whole message";
            break;
        }
        HostMessage::BroadcastToLocalOrder(message);
        owner.DeliverMessage(message, messageLength, stream);
        ++delivered;
        offset += recordLength;
    }
    return delivered;
}

uint16_t BroadcastBindPort(const QString& portText) {
    // 1234 is hex 04D2 and becomes D204. Text that is not a number converts to 0 and stays 0;
    // 65537 is cut to 1 and becomes 256.
    const uint16_t port = uint16_t(portText.trimmed().toLongLong());
    return uint16_t((port << 8) | (port >> 8));
}

} // namespace HostUnpack
