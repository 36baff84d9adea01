#pragma once

#include <QString>
#include <cstdint>

class CHostLinkOwner;

// Decoding of what the host sends packed: the compressed interactive packet (code 7777) and
// the broadcast datagram. Every count and length is checked against the bytes at hand; a bad
// packet or record is logged and goes no further.
//
// Compressed packet:  0..5 unread | 6 i16 message count n | 8..9 unread | 10 u16 code 7777 |
//                     12 u16 packet length P (these 14 bytes included) | 14 LZO1X block holding
//                     n messages back to back (at most 2048 bytes unpacked).
// Broadcast datagram: 0 u8 stream id | 1 unread | 2 i16 record count N | 4 records.
//   Record:           0 u16 C | C = 0: an entry follows directly; 1..1024: C bytes of LZO1X
//                     data unpacking to one entry (at most 1059 bytes).
//   Entry:            0..7 prefix, unread | 8 one host message, length at header offset 38.
namespace HostUnpack {

inline constexpr int kCompressedHeader = 14;
inline constexpr int kCompressedMinimum = 40;
inline constexpr int kCompressedUnpackedMax = 2048;
inline constexpr int kDatagramMax = 1024;
inline constexpr int kDatagramHeader = 4;
inline constexpr int kRecordCompressedMax = 1024;
inline constexpr int kEntryPrefix = 8;
inline constexpr int kEntryMax = 1059;

// 0 unpacked (messages delivered), -1 refused (nothing delivered).
int UnpackCompressedPacket(const uint8_t* packet, int length, int stream, CHostLinkOwner& owner);
// Number of messages delivered. Records are delivered in order up to the first bad one.
int UnpackBroadcast(const uint8_t* datagram, int length, int stream, CHostLinkOwner& owner);

// The port a broadcast socket binds for a configured port text: the decimal value, truncated
// to 16 bits, with its two bytes exchanged ("1234" binds 53764). Stored settings and the
// exchange's senders rely on this, so it is kept.
uint16_t BroadcastBindPort(const QString& portText);

// LZO1X decompression into out (capacity *outLength on entry, bytes written on return);
// *result is the decompressor's code (0 on success). -1 for a missing argument.
int DecompressBlock(const uint8_t* in, int inLength, uint8_t* out, int* outLength, int* result);

} // namespace HostUnpack
