/*
 * Checks the MD5 digest and the packet framing that uses it, in both directions. Packets built
 * here by hand serve as the reference: what the framer sends must equal them, and what it receives
 * is made from them, whole or damaged on purpose. A framer counts its packets, so tests of a
 * sequence keep one framer while tests of single cases take a new one for each case. Refusals are
 * seen through the return value and through the message boxes that the fixture collects.
 */
#include "platform/win/MessageBox.h"
#include "protocol/LinkNotice.h"
#include "protocol/MD5Checksum.h"
#include "protocol/PacketFramer.h"
#include "tests/protocol/Bytes.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QStringList>
#include <gtest/gtest.h>

#include <vector>

namespace {

// A message of n bytes: a header with code 2300 and length n (wire order), body 0x30 + i.
QByteArray Message(int n) {
    QByteArray m(n, '\0');
    // The body bytes run from 0x30 to 0x57 and start over every 40 bytes. The header fields set
    // below reach up to byte 39, so n must be at least 40.
    for (int i = 40; i < n; ++i)
        m[i] = char(0x30 + i % 40);
    m[10] = char(0x08);
    m[11] = char(0xFC); // 2300
    m[38] = char(n >> 8);
    m[39] = char(n & 0xFF);
    return m;
}

// The packet laid out byte by byte: length, sequence, digest, message.
QByteArray HandFramed(const QByteArray& message, quint32 sequence) {
    // The 22 bytes in front are 2 of length, 4 of sequence and 16 of digest, and the length counts
    // them too: a message of 60 bytes declares 82. The digest covers the message alone, so a
    // changed length or sequence number leaves it valid.
    const int l = message.size() + 22;
    QByteArray p;
    p.append(char(l >> 8)).append(char(l & 0xFF));
    p.append(char(sequence >> 24)).append(char(sequence >> 16)).append(char(sequence >> 8));
    p.append(char(sequence & 0xFF));
    p.append(QCryptographicHash::hash(message, QCryptographicHash::Md5));
    p.append(message);
    return p;
}

// Records the message boxes the links show.
class Notices : public ::testing::Test {
protected:
    QStringList Shown() const {
        QStringList texts;
        for (const win::MessageBoxRecord& box : m_boxes.Boxes()) {
            EXPECT_EQ(box.caption, QStringLiteral("ZOVA-CDS"));
            texts << box.text;
        }
        return texts;
    }
    // Nothing is removed from the record: the number of boxes so far is remembered and
    // ShownSinceClear skips that many. A loop over cases calls this at its start so that it sees
    // the boxes of its own case.
    void ClearShown() { m_skip = int(m_boxes.Boxes().size()); }
    QStringList ShownSinceClear() const { return Shown().mid(m_skip); }

private:
    win::CMessageBoxResponder m_boxes;
    int m_skip = 0;
};

} // namespace

TEST(MD5Checksum, RfcTestSuite) {
    const struct {
        const char* input;
        const char* digest;
    } vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    // One object computes all the vectors, so a digest that depended on what was computed before
    // would fail here.
    CMD5Checksum md5;
    for (const auto& v : vectors) {
        SCOPED_TRACE(v.input);
        const QByteArray in(v.input);
        uint8_t digest[16] = {};
        EXPECT_EQ(md5.Compute(U(in), int(in.size()), digest, CMD5Checksum::Generate),
                  CMD5Checksum::Generated);
        EXPECT_EQ(QByteArray(reinterpret_cast<char*>(digest), 16).toHex(), QByteArray(v.digest));
        EXPECT_EQ(md5.Compute(U(in), int(in.size()), digest, CMD5Checksum::Verify),
                  CMD5Checksum::Matches);
        // One flipped bit in the last byte is enough to show that the comparison reaches the end
        // of the digest.
        digest[15] ^= 1;
        EXPECT_EQ(md5.Compute(U(in), int(in.size()), digest, CMD5Checksum::Verify),
                  CMD5Checksum::Mismatch);
    }
    std::vector<uint8_t> big(1025);
    uint8_t digest[16];
    // 1024 bytes is the longest input taken; one more, or a negative length, is refused. The mode
    // 1 passed here generates, as the last result shows.
    EXPECT_EQ(md5.Compute(big.data(), 1025, digest, 1), CMD5Checksum::Refused);
    EXPECT_EQ(md5.Compute(big.data(), -1, digest, 1), CMD5Checksum::Refused);
    EXPECT_EQ(md5.Compute(big.data(), 1024, digest, 1), CMD5Checksum::Generated);
}

TEST_F(Notices, FramedPacketsMatchTheLayoutByteForByte) {
    // The framer lives outside the loop because it numbers the packets itself, from 1. The
    // messages are 47, 54 and 61 bytes long, the packets 69, 76 and 83.
    CPacketFramer framer;
    uint8_t packet[CPacketFramer::kBufferSize];
    for (quint32 sequence = 1; sequence <= 3; ++sequence) {
        const QByteArray message = Message(40 + int(sequence) * 7);
        const int l = framer.Frame(U(message), int(message.size()), packet);
        ASSERT_EQ(l, message.size() + 22);
        EXPECT_EQ(QByteArray(reinterpret_cast<char*>(packet), l), HandFramed(message, sequence));
    }
    EXPECT_TRUE(Shown().isEmpty());
}

TEST_F(Notices, HandBuiltPacketIsAcceptedOnceInSequence) {
    CPacketFramer receiver;
    const QByteArray first = HandFramed(Message(60), 1);
    // The result is the length of the message without the 22 bytes in front, here 82 - 22 = 60.
    EXPECT_EQ(receiver.CheckReceived(U(first), int(first.size())), 60);
    const QByteArray second = HandFramed(Message(300), 2);
    EXPECT_EQ(receiver.CheckReceived(U(second), int(second.size())), 300);
    // A repeated sequence number is refused and the counter stays.
    const QByteArray repeat = HandFramed(Message(60), 2);
    EXPECT_EQ(receiver.CheckReceived(U(repeat), int(repeat.size())), -1);
    EXPECT_EQ(receiver.ReceiveSequence(), 2);
    EXPECT_EQ(ShownSinceClear(), QStringList{QStringLiteral("Error in Validating Sequence No")});
}

TEST_F(Notices, ReceivedPacketWithWrongSequenceOrDigestIsRefused) {
    struct Case {
        const char* name;
        int byte; // byte to flip, -1 none
        quint32 sequence;
        const char* notice;
    };
    const Case cases[] = {
        {"skipped sequence", -1, 2, "Error in Validating Sequence No"},
        {"digest byte", 6, 1, "Error in  Validating CheckSum"},
        {"message byte", 22 + 45, 1, "Error in  Validating CheckSum"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearShown();
        // A new receiver expects sequence 1, so the packet numbered 2 looks like one after a gap.
        // The two damaged packets carry the right number and fail at the digest instead.
        CPacketFramer receiver;
        QByteArray packet = HandFramed(Message(80), c.sequence);
        // Byte 6 is the first of the digest, after 2 bytes of length and 4 of sequence; byte 22 +
        // 45 lies in the body of the message. Flipping a bit makes sure that the byte really
        // changes.
        if (c.byte >= 0) packet[c.byte] = char(packet[c.byte] ^ 0x40);
        EXPECT_EQ(receiver.CheckReceived(U(packet), int(packet.size())), -1);
        EXPECT_EQ(ShownSinceClear(), QStringList{QString::fromLatin1(c.notice)});
    }
}

TEST_F(Notices, ReceivedLengthMustBeThreeTo1023AndMatchTheBytes) {
    const struct {
        int declared;
        int size;
        bool accepted;
    } cases[] = {{1023, 1023, true}, {1024, 1024, false}, {2, 2, false},
                 {100, 99, false},   {21, 21, false},     {62, 62, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.declared);
        CPacketFramer receiver;
        // Message needs 40 bytes, so the short cases start from a 62-byte packet that is then cut
        // to size and given the declared length. At 1024 the digest and sequence number are right,
        // which leaves the length as the ground for refusal; 21 bytes cannot even hold what
        // precedes a message.
        QByteArray packet = HandFramed(Message(std::max(c.declared - 22, 40)), 1);
        packet.resize(c.size);
        packet[0] = char(c.declared >> 8);
        packet[1] = char(c.declared & 0xFF);
        const int got = receiver.CheckReceived(U(packet), c.size);
        EXPECT_EQ(got >= 0, c.accepted);
    }
}

TEST_F(Notices, SentMessagesNeedAFullHeaderAndMustFitThePacket) {
    const struct {
        int length;
        int packet; // 0: refused
    } cases[] = {{39, 0}, {40, 62}, {1001, 1023}, {1002, 0}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        ClearShown();
        CPacketFramer framer;
        // At least one byte is allocated so that data() points at something for length 0 as well.
        std::vector<uint8_t> message(size_t(std::max(c.length, 1)), 0x41);
        uint8_t packet[CPacketFramer::kBufferSize];
        EXPECT_EQ(framer.Frame(message.data(), c.length, packet), c.packet);
        if (c.packet) {
            EXPECT_EQ(framer.SendSequence(), 1);
        } else {
            EXPECT_EQ(ShownSinceClear(),
                      (QStringList{QStringLiteral("Invalid Packet Length"),
                                   QStringLiteral("Error in Generating Length")}));
            // A refused message uses up no sequence number; otherwise the receiver would find a
            // gap at the next packet and refuse it.
            EXPECT_EQ(framer.SendSequence(), 0);
        }
    }
}
