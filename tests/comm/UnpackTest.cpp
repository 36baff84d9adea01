/*
 * Checks how host messages are unpacked from compressed packets and broadcast datagrams, using
 * byte arrays built in the test itself. UnpackMessage makes a message in wire order, and the
 * record, packet and datagram builders wrap one or more of them. Two short wrappers hand the
 * result to HostUnpack with an UnpackRecorder as owner, which keeps what is delivered. The last
 * tests go through a stub CHostLink instead, to see the data-seen flag and the return of an unsent
 * block, and check how the interactive link kind is chosen.
 */
#include "comm/HostLink.h"
#include "comm/HostUnpack.h"
#include "protocol/BlockPool.h"
#include "tests/protocol/Bytes.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <lzo/lzo1x.h>

#include <vector>

namespace {

struct Delivered {
    int code;
    int length;
    int stream;
    QByteArray bytes;
};

class UnpackRecorder : public CHostLinkOwner {
public:
    // The bytes are copied, so a recorded message outlives the buffer it was unpacked into. The
    // length field is checked here on each delivery, so a test also fails if a header reaches the
    // owner still in wire order.
    void DeliverMessage(const uint8_t* message, int length, int stream) override {
        // The header arrives in local order: code at 10 and length at 38 little-endian.
        const int code = message[10] | (message[11] << 8);
        got.push_back(
            {code, length, stream, QByteArray(reinterpret_cast<const char*>(message), length)});
        EXPECT_EQ(message[38] | (message[39] << 8), length);
    }
    std::vector<Delivered> got;
};

// Appends the low 16 bits with the high byte first: 7777 (0x1E61) becomes 1E 61.
void Put16(QByteArray& a, int v) {
    a.append(char((v >> 8) & 0xFF)).append(char(v & 0xFF));
}

// A host message in wire order: code and length in the header, body bytes 0x61 + i.
QByteArray UnpackMessage(int code, int length) {
    // The length must be at least 40, because the header numbers are written up to offset 39.
    QByteArray m(length, '\0');
    m[10] = char(code >> 8);
    m[11] = char(code & 0xFF);
    m[38] = char(length >> 8);
    m[39] = char(length & 0xFF);
    for (int i = 40; i < length; ++i)
        m[i] = char(0x61 + i % 26);
    return m;
}

QByteArray Compress(const QByteArray& in) {
    EXPECT_EQ(lzo_init(), LZO_E_OK);
    std::vector<unsigned char> work(LZO1X_1_MEM_COMPRESS);
    // lzo1x_1_compress does not check the room it is given, so the buffer must hold the worst case
    // for data that does not shrink: 160 input bytes get 160 + 10 + 64 + 3 = 237.
    QByteArray out(in.size() + in.size() / 16 + 64 + 3, '\0');
    lzo_uint outLength = lzo_uint(out.size());
    EXPECT_EQ(lzo1x_1_compress(reinterpret_cast<const unsigned char*>(in.constData()),
                               lzo_uint(in.size()), reinterpret_cast<unsigned char*>(out.data()),
                               &outLength, work.data()),
              LZO_E_OK);
    out.resize(int(outLength));
    return out;
}

// A 7777 packet as laid out: 6 unread bytes, n, 2 unread, code, P, the compressed block.
QByteArray CompressedPacket(int n, const QByteArray& messages) {
    // The count n is written as given and not taken from the messages, which lets a test state a
    // false one.
    const QByteArray block = Compress(messages);
    QByteArray p(6, '\x55');
    Put16(p, n);
    p.append("\x55\x55", 2);
    Put16(p, 7777);
    // P counts the whole packet: the 14 bytes in front (6 + 2 + 2 + 2 + 2) and the block.
    Put16(p, 14 + int(block.size()));
    return p + block;
}

// A raw record starts with a zero size word, then 8 prefix bytes, so its message begins at offset
// 10.
QByteArray RawRecord(const QByteArray& message) {
    QByteArray r;
    Put16(r, 0);
    return r + QByteArray(8, '\x77') + message;
}

// Here the size word is the compressed length, and the 8 prefix bytes are inside the compressed
// block, unlike in a raw record.
QByteArray LzoRecord(const QByteArray& message) {
    const QByteArray block = Compress(QByteArray(8, '\x77') + message);
    QByteArray r;
    Put16(r, int(block.size()));
    return r + block;
}

// The header is 4 bytes: the stream, a zero and the record count, which is again written as given.
QByteArray Datagram(int stream, int n, const QByteArray& records) {
    QByteArray d;
    d.append(char(stream)).append('\0');
    Put16(d, n);
    return d + records;
}

int Unpack7777(UnpackRecorder& r, const QByteArray& p) {
    return HostUnpack::UnpackCompressedPacket(U(p), int(p.size()), -1, r);
}

// The stream to report is passed beside the datagram, and its default matches the 4 that the
// refusal cases write into theirs.
int UnpackDatagram(UnpackRecorder& r, const QByteArray& d, int stream = 4) {
    return HostUnpack::UnpackBroadcast(U(d), int(d.size()), stream, r);
}

} // namespace

TEST(CompressedPacket, DeliversEachMessageWithItsLengthInLocalOrder) {
    UnpackRecorder r;
    const QByteArray a = UnpackMessage(2301, 120);
    const QByteArray b = UnpackMessage(5112, 300);
    // Success is 0 here, not the number of messages as with a datagram.
    ASSERT_EQ(Unpack7777(r, CompressedPacket(2, a + b)), 0);
    ASSERT_EQ(r.got.size(), 2u);
    EXPECT_EQ(r.got[0].code, 2301);
    EXPECT_EQ(r.got[0].length, 120);
    EXPECT_EQ(r.got[0].stream, -1);
    EXPECT_EQ(r.got[1].code, 5112);
    EXPECT_EQ(r.got[1].length, 300);
    EXPECT_EQ(r.got[1].bytes.mid(40), b.mid(40)); // the body stays in wire order
}

// A packet is delivered whole or not at all: with a count of 3 over two good messages, not even
// those two reach the owner. A count of zero or less is no error and gives 0.
TEST(CompressedPacket, RefusalsDeliverNothing) {
    const QByteArray two = UnpackMessage(2301, 100) + UnpackMessage(2302, 100);
    QByteArray wrongCode = CompressedPacket(2, two);
    wrongCode[11] = char(wrongCode[11] + 1);
    QByteArray longP = CompressedPacket(2, two);
    // Offset 13 is the low byte of P, which now claims one byte more than the packet has.
    longP[13] = char(longP[13] + 1);
    QByteArray badBlock = CompressedPacket(2, two);
    // The block starts at offset 14, so this damages its seventh and eighth bytes and leaves the
    // packet header intact.
    badBlock[20] = char(0xFF);
    badBlock[21] = char(0xFF);
    // Nothing compresses to a few bytes, so this packet is already under 40. Its count of 0 alone
    // would give 0, so the expected -1 shows that the size is checked before the count.
    QByteArray tooShort = CompressedPacket(0, QByteArray());
    QByteArray shortHeader = UnpackMessage(1, 50);
    // The high byte is already zero, so the message now states 39 bytes, one less than its header
    // takes.
    shortHeader[39] = 39;
    const struct {
        const char* name;
        QByteArray packet;
        int result;
    } cases[] = {
        {"no messages", CompressedPacket(0, two), 0},
        {"negative count", CompressedPacket(-3, two), 0},
        {"count beyond the unpacked messages", CompressedPacket(3, two), -1},
        {"message length past the end", CompressedPacket(1, UnpackMessage(1, 100).left(99)), -1},
        {"message shorter than a header", CompressedPacket(1, shortHeader), -1},
        {"unpacked data above 2048 bytes", CompressedPacket(1, UnpackMessage(1, 1000).repeated(3)),
         -1},
        {"code is not 7777", wrongCode, -1},
        {"P beyond the bytes received", longP, -1},
        {"corrupt block", badBlock, -1},
        {"shorter than 40 bytes", tooShort.left(39), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UnpackRecorder r;
        EXPECT_EQ(Unpack7777(r, c.packet), c.result);
        EXPECT_TRUE(r.got.empty());
    }
}

TEST(BroadcastDatagram, RawAndCompressedRecordsAreDeliveredInOrder) {
    UnpackRecorder r;
    const QByteArray a = UnpackMessage(7208, 200);
    const QByteArray b = UnpackMessage(7202, 66);
    const QByteArray c = UnpackMessage(6501, 400);
    const QByteArray d = Datagram(4, 3, LzoRecord(a) + RawRecord(b) + LzoRecord(c));
    // A datagram above 1024 bytes is refused whole, so the three records must fit for this test to
    // mean anything.
    ASSERT_LE(d.size(), 1024);
    EXPECT_EQ(UnpackDatagram(r, d, 4), 3);
    ASSERT_EQ(r.got.size(), 3u);
    const int codes[] = {7208, 7202, 6501};
    const int lengths[] = {200, 66, 400};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r.got[size_t(i)].code, codes[i]);
        EXPECT_EQ(r.got[size_t(i)].length, lengths[i]);
        EXPECT_EQ(r.got[size_t(i)].stream, 4);
    }
    EXPECT_EQ(r.got[1].bytes.mid(40), b.mid(40));
}

// Unlike a packet, a datagram keeps what came before the fault: good records are delivered until
// the first bad one, and the walk does not resume after it. With a bad record between two good
// ones the result is 1.
TEST(BroadcastDatagram, BadRecordsStopTheWalkWithoutOverrun) {
    const QByteArray good = RawRecord(UnpackMessage(7202, 60));
    QByteArray oversized;
    Put16(oversized, 1025);
    oversized += QByteArray(30, '\x11');
    QByteArray corrupt;
    // The size word matches the five bytes present, so only the decompression can refuse this
    // record.
    Put16(corrupt, 5);
    corrupt += QByteArray("\xFF\xFF\xFF\xFF\xFF", 5);
    const QByteArray hugeEntry = LzoRecord(UnpackMessage(1, 1200)); // unpacks beyond 1059 bytes
    // The record is cut from 70 bytes to 60, leaving 50 bytes of a message whose header states 60.
    const QByteArray lyingLength = RawRecord(UnpackMessage(7202, 60)).left(2 + 8 + 50);
    // In the last case the good record is 70 bytes, so the datagram is 4 + 70 + 1000 = 1074 and
    // even that first record is withheld.
    const struct {
        const char* name;
        QByteArray datagram;
        int delivered;
    } cases[] = {
        {"no records", Datagram(4, 0, good), 0},
        {"negative count", Datagram(4, -1, good), 0},
        {"C = 1025 in the middle", Datagram(4, 3, good + oversized + good), 1},
        {"count beyond the records", Datagram(4, 5, good + good), 2},
        {"compressed record cut short",
         Datagram(4, 2, good + LzoRecord(UnpackMessage(1, 300)).left(20)), 1},
        {"raw message cut short", Datagram(4, 2, good + lyingLength), 1},
        {"raw prefix cut short", Datagram(4, 2, good + good.left(6)), 1},
        {"record that does not unpack", Datagram(4, 2, good + corrupt), 1},
        {"entry above 1059 bytes", Datagram(4, 2, good + hugeEntry), 1},
        {"header only", Datagram(4, 1, QByteArray()), 0},
        {"shorter than its header", QByteArray("\x04\x00\x00", 3), 0},
        {"datagram above 1024 bytes", Datagram(4, 1, good + QByteArray(1000, 0)), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UnpackRecorder r;
        EXPECT_EQ(UnpackDatagram(r, c.datagram), c.delivered);
        EXPECT_EQ(int(r.got.size()), c.delivered);
    }
}

TEST(BroadcastDatagram, PortIsTheConfiguredValueWithItsBytesExchanged) {
    // 10100 is 0x2774, and exchanged it is 0x7427, or 29735.
    EXPECT_EQ(HostUnpack::BroadcastBindPort(QStringLiteral("10100")), 29735);
    EXPECT_EQ(HostUnpack::BroadcastBindPort(QStringLiteral("1234")), 53764);
    EXPECT_EQ(HostUnpack::BroadcastBindPort(QStringLiteral("65536")), 0); // truncated to 16 bits
}

namespace {
// Supplies only what CHostLink leaves to its subclasses, so the unpacking, the flag and
// MessageSend under test are the base class's own.
class TestLink : public CHostLink {
public:
    using CHostLink::CHostLink;
    int Init() override { return 1; }
    int Open() override { return 1; }
    void Close() override {}
    void OnEvent(uintptr_t, intptr_t) override {}
    void SetAddressEx(const QString&, const QString&, const QString&, const QString&) override {}
};
} // namespace

TEST(HostLink, DeliveredBroadcastSetsTheDataSeenFlag) {
    UnpackRecorder r;
    TestLink link(&r);
    EXPECT_EQ(link.DataSeen(), 0);
    const QByteArray empty = Datagram(6, 0, QByteArray());
    // A datagram without records delivers nothing and must leave the flag clear; arrival alone
    // does not count as data.
    link.UnpackBroadcast(U(empty), int(empty.size()), 6);
    EXPECT_EQ(link.DataSeen(), 0);
    const QByteArray one = Datagram(6, 1, RawRecord(UnpackMessage(7202, 50)));
    EXPECT_EQ(link.UnpackBroadcast(U(one), int(one.size()), 6), 1);
    EXPECT_EQ(link.DataSeen(), 1);
    EXPECT_EQ(r.got.at(0).stream, 6);
    const QByteArray packet = CompressedPacket(1, UnpackMessage(2301, 41));
    EXPECT_EQ(link.UnpackCompressedPacket(U(packet), int(packet.size()), -1), 0);
    EXPECT_EQ(r.got.size(), 2u);
}

TEST(HostLink, LinkThatSendsNothingStillGivesTheBlockBack) {
    UnpackRecorder r;
    TestLink link(&r);
    CBlockPoolManager* pools = GetBlockPoolManager();
    CBlockPool* pool = pools->FindPool(pools->SmallPoolId());
    BlockDescriptor* block = pools->GetBlock(60);
    // Counted after the block was taken, so one more afterwards means that MessageSend returned
    // it. This relies on a 60-byte block coming from the small pool.
    const int queued = pool->BlocksQueued();
    link.MessageSend(60, block);
    EXPECT_EQ(pool->BlocksQueued(), queued + 1);
}

// The comparison heeds case and does not trim, and any other text, even an empty one, falls back
// to X25.
TEST(HostLink, OnlyTheExactTextTcpGivesATcpLink) {
    EXPECT_EQ(InteractiveLinkKindFor(QStringLiteral("TCP")), InteractiveLinkKind::Tcp);
    for (const char* other : {"", "tcp", "TCP ", "X25", "TPC"})
        EXPECT_EQ(InteractiveLinkKindFor(QString::fromLatin1(other)), InteractiveLinkKind::X25)
            << other;
}
