// The host's net-position request and reply: the request's bytes per criteria and member
// category, and a reply read within the message's length.

#include "positions/NetPosCodec.h"
#include "positions/NetPosCodes.h"
#include "protocol/MessageHeader.h"
#include "protocol/Wire.h"

#include <gtest/gtest.h>

namespace {

QByteArray Body(const char* sessionMember, const char* member, int16_t category, int16_t branch,
                int32_t user, int32_t token, QByteArray accountClass, char cumulative,
                QByteArray participant) {
    QByteArray b(sessionMember ? QByteArray(sessionMember).leftJustified(5, ' ')
                               : QByteArray(5, '\0'));
    b += QByteArray(member).leftJustified(5, ' ');
    auto put = [&](auto v) {
        v = ToWire(v);
        b.append(reinterpret_cast<const char*>(&v), sizeof v);
    };
    put(category);
    put(branch);
    put(user);
    put(token);
    b += 'A' + accountClass + 'D' + cumulative + participant.leftJustified(12, ' ');
    return b;
}

} // namespace

TEST(NetPosCodec, RequestsCarryTheCriteriaInWireOrder) {
    struct Case {
        const char* name;
        NetPosQuery query;
        QByteArray body;
    } cases[] = {
        {"member category 1: no session member",
         {"", "M1234", 1, 0, 0, 0, kForAll, false, ""},
         Body(nullptr, "M1234", 1, 0, 0, 0, "ALL", 'N', "")},
        {"proprietary of a branch and user, next page",
         {"M1234", "M1234", 2, 3, 7, 1002, kForProprietary, false, ""},
         Body("M1234", "M1234", 2, 3, 7, 1002, "PRO", 'N', "")},
        {"all clients, cumulative",
         {"M1234", "M77", 4, 0, 0, 0, kForAllClients, true, ""},
         Body("M1234", "M77", 4, 0, 0, 0, "CLI", 'Y', "")},
        {"an account: no class text",
         {"M1234", "M1234", 3, 3, 0, 0, kForAccount, false, "ignored"},
         Body("M1234", "M1234", 3, 3, 0, 0, QByteArray(3, '\0'), 'N', "")},
        {"a participant, blank-padded to 12",
         {"M1234", "M1234", 3, 0, 0, 0, kForParticipant, true, "P01"},
         Body("M1234", "M1234", 3, 0, 0, 0, QByteArray(3, '\0'), 'Y', "P01")},
    };
    for (const Case& c : cases) {
        const QByteArray r = NetPosCodec::BuildRequest(c.query);
        ASSERT_EQ(r.size(), 80) << c.name;
        const auto* h = reinterpret_cast<const MessageHeader*>(r.constData());
        EXPECT_EQ(h->transCode, 1771) << c.name;
        EXPECT_EQ(h->length, 80) << c.name;
        EXPECT_EQ(r.mid(40).toHex(' '), c.body.toHex(' ')) << c.name;
    }
}

TEST(NetPosCodec, ARepliesRecordsAreHeldToItsLength) {
    MessageHeader h{};
    QByteArray m(reinterpret_cast<const char*>(&h), sizeof h);
    const int16_t five = ToWire(int16_t(5));
    m.append(reinterpret_cast<const char*>(&five), 2);
    NetPosReplyRecord r{ToWire(int32_t(1001)), ToWire(int32_t(-4)), ToWire(2.5e11)};
    m.append(reinterpret_cast<const char*>(&r), sizeof r);
    m.append(reinterpret_cast<const char*>(&r), sizeof r);
    m.append("xyz"); // a piece of a third

    NetPosCodec::Reply reply;
    ASSERT_TRUE(NetPosCodec::ReadReply(m, &reply));
    EXPECT_EQ(reply.count, 5);
    ASSERT_EQ(reply.records.size(), 2u);
    EXPECT_TRUE(reply.cut);
    EXPECT_EQ(reply.records[1].token, 1001);
    EXPECT_EQ(reply.records[1].netQty, -4);
    EXPECT_DOUBLE_EQ(reply.records[1].netValue, 2.5e11);

    EXPECT_FALSE(NetPosCodec::ReadReply(m.left(41), &reply)); // no whole count
    EXPECT_FALSE(NetPosCodec::ReadReply(m.left(20), &reply)); // no whole header
    const int16_t negative = ToWire(int16_t(-1));
    m.replace(40, 2, reinterpret_cast<const char*>(&negative), 2);
    EXPECT_FALSE(NetPosCodec::ReadReply(m, &reply));
}
