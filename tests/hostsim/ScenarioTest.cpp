/*
 * Feeds scenario text to the parser and checks what comes out: message bytes, answer steps,
 * expected request fields, or the exact error for text that must be refused. The source name given
 * to Parse stands before the line number in its errors. The last two tests turn to whole
 * scenarios: one loads the shipped files, the other checks the reply codes and error fields of an
 * exchange's answers. Tests share no state: a scenario is filled by one call and then read through
 * its containers.
 */
#include "tools/hostsim/Scenario.h"
#include "tests/hostsim/ScenarioFiles.h"
#include "tests/support/SourceTree.h"

#include <QDir>
#include <gtest/gtest.h>

#include <algorithm>

// The input mixes syntax that must not shift a byte of the result: a comment, a CRLF ending, an
// empty line, quoted text with a space, and hex digits in groups and in both cases.
TEST(Scenario, MessagesAreBuiltByTheirOffsetsInWireOrder) {
    Scenario s;
    QString error;
    ASSERT_TRUE(s.Parse(QStringLiteral("# a comment\n"
                                       "on 1130\r\n"
                                       "reply 1131 error 0x10 time 16909060\n"
                                       "int16 40 -2\n"
                                       "int32 42 1234500\n"
                                       "text 46 6 \"AB C\"\n"
                                       "hex 52 dead BEEF\n"
                                       "\n"
                                       "datagram 25 6\n"
                                       "lzo 7208 size 50\n"
                                       "int8 40 7\n"
                                       "raw 7202\n"),
                        QStringLiteral("t"), &error))
        << qPrintable(error);
    ASSERT_EQ(s.answers.size(), 1);
    const SimAnswer& answer = s.answers[1130];
    ASSERT_EQ(answer.replies.size(), 1);
    // Bytes that no statement writes must stay zero. The reply states no size, so 56 comes from
    // its last field: four hex bytes at 52.
    QByteArray want(56, '\0');
    // Numbers are big-endian: the time 16909060 is 0x01020304 at offset 4, the code 1131 is 0x046B
    // at 10, and the error 0x10 fills 12 and 13. Four different time bytes make a swapped order
    // visible.
    const char header[] = {0, 0, 0, 0, 1, 2, 3, 4, 0, 0, 0x04, 0x6B, 0x00, 0x10};
    want.replace(0, 14, QByteArray(header, 14));
    want[38] = 0;
    want[39] = 56;
    // The body is 2 + 4 + 6 + 4 bytes: -2 as FFFE, 1234500 as 0012D644, the text padded with
    // spaces to its width of 6, then the hex bytes. The literal must stay split before the text,
    // because a hex escape would swallow the A and B after it as further digits.
    want.replace(40, 16,
                 QByteArray("\xFF\xFE\x00\x12\xD6\x44"
                            "AB C  "
                            "\xDE\xAD\xBE\xEF",
                            16));
    EXPECT_EQ(answer.replies[0].bytes.toHex(), want.toHex());
    EXPECT_FALSE(answer.packed);

    ASSERT_EQ(s.datagrams.size(), 1);
    const SimDatagram& d = s.datagrams[0];
    EXPECT_EQ(d.delayMs, 25);
    EXPECT_EQ(d.stream, 6);
    ASSERT_EQ(d.records.size(), 2);
    EXPECT_TRUE(d.records[0].compressed);
    // A stated size wins over the end of the fields: the int8 at 40 ends at 41, yet the message
    // has 50 bytes and says so in its length byte. The bytes are held uncompressed; the flag alone
    // marks the record.
    EXPECT_EQ(d.records[0].message.bytes.size(), 50);
    EXPECT_EQ(d.records[0].message.bytes[39], 50);
    EXPECT_EQ(d.records[0].message.bytes[40], 7);
    EXPECT_FALSE(d.records[1].compressed);
    EXPECT_EQ(d.records[1].message.code(), 7202);
    // With neither a size nor fields, a message is its bare 40-byte header.
    EXPECT_EQ(d.records[1].message.bytes.size(), 40);
}

TEST(Scenario, BadLinesNameTheirLine) {
    // Errors are compared whole, so their wording and the line number, counted from 1, are fixed
    // here. Limits apply to where a field ends: an int8 at 1000 ends at 1001 and fits a reply, one
    // at 1001 does not, and an int16 at 1023 in a datagram would end at 1025, past 1024.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"reply 1", "f:1: reply outside on"},
        {"on 1\nreply\n", "f:2: reply needs a transaction code"},
        {"on 1\nreply 2 size 50\nint32 48 1\n", "f:3: field ends beyond the size 50"},
        {"datagram 0 4\nraw 1\nint16 1023 1\n", "f:3: field ends beyond 1024 bytes"},
        {"on 1\nreply 2 colour 3\n", "f:2: unknown key colour"},
        {"on 1\nreply 2\nfloat 40 1\n", "f:3: unknown statement float"},
        {"int16 40 1\n", "f:1: int16 outside a message"},
        {"datagram 0 4\nreply 2\n", "f:2: reply outside on"},
        {"raw 7202\n", "f:1: raw outside datagram"},
        {"datagram x 4\n", "f:1: datagram needs a delay and a stream id"},
        // A reply goes in one packet of at most 1001 message bytes; a broadcast record may be
        // longer.
        {"on 1\nreply 2\nint8 1000 1\nint8 1001 1\n", "f:4: field ends beyond 1001 bytes"},
        {"on 1\nreply 2 size 1002\n", "f:2: size must be 40 to 1001"},
        {"invite 1\n", "f:1: invite outside on"},
        {"on connect\nwait soon\n", "f:2: wait needs a number"},
        {"on 1\ncut 5\n", "f:2: cut needs a reply above it and a size"},
        {"on 1\nreply 2\ninvite 0\ncut 5\n", "f:4: cut needs a reply above it and a size"},
        {"on 1\ngarbage\n", "f:2: garbage needs bytes"},
        {"on 1\nreply 2\nrest\n", "f:3: rest needs a cut above it"},
        {"on 1\nreply 2\nclose\nint8 40 1\n", "f:4: int8 outside a message"},
        {"stored 0 5 2073\n", "f:1: stored needs a part 1 to 9 and a sequence number"},
        {"stored 1 5\n", "f:1: stored needs a part 1 to 9 and a sequence number"},
        // A kept message travels wrapped: 40 bytes of its packet are the wrapper's.
        {"stored 1 5 2073 size 962\n", "f:1: size must be 40 to 961"},
        {"field price int32 140 1\n", "f:1: field outside expect"},
        {"expect\n", "f:1: expect needs a request code"},
        {"expect 2000\nfield price int32 140\n",
         "f:2: field needs a name, a kind, an offset and a value"},
        {"expect 2000\nfield price float 140 1\n", "f:2: unknown statement float"},
        {"expect 2000\nint32 140 1\n", "f:2: int32 outside a message"},
        {"expect 2000\nreply 2001\n", "f:2: reply outside on"},
        {"on 1\ncopy 40 40 4\n", "f:2: copy outside a reply"},
        {"datagram 0 4\nraw 1\nnow 40\n", "f:3: now outside a reply"},
        {"on 1\nreply 2\ncopy 40 40\n", "f:3: copy needs a request offset, an offset and a width"},
        {"on 1\nreply 2 size 50\ncopy 40 48 4\n", "f:3: field ends beyond the size 50"},
        {"on 1\nreply 2\nserial float 40 1\n",
         "f:3: serial needs int32 or double, an offset and a value"},
        {"on 1\nreply 2\nnow\n", "f:3: now needs an offset and at most a day of seconds"},
        {"on 1\nreply 2\nside 118\n", "f:3: side needs a request offset and an offset"},
        {"on 1\nreply 2 size 50\nside 118 49\n", "f:3: field ends beyond the size 50"},
        {"on 1\nreply 2\nnow 40 86401\n",
         "f:3: now needs an offset and at most a day of seconds"},
        {"moves 1000 6 1001 4\n",
         "f:1: moves needs an interval, a stream id, a first token, a count of 1 to 4 and a "
         "price"},
        {"moves 1000 6 1001 5 823500000\n",
         "f:1: moves needs an interval, a stream id, a first token, a count of 1 to 4 and a "
         "price"},
        {"moves 1000 6 1001 4 823500000\nint32 40 1\n", "f:2: int32 outside a message"},
        // An option series needs its underlying's moves before it, and a real expiry date.
        {"optionmoves 1000 6 1241 1 2027-01-01 8 815000000 2500000 650 600\n",
         "f:1: "
         "optionmoves needs an interval, a stream id, a first token, the token of an earlier "
         "assetmoves line, an expiry date, 1 to 100 strikes, the lowest strike, the step, a rate "
         "and a volatility"},
        {"assetmoves 1000 6 1 823000000\n"
         "optionmoves 1000 6 1241 1 2027-02-30 8 815000000 2500000 650 600\n",
         "f:2: "
         "optionmoves needs an interval, a stream id, a first token, the token of an earlier "
         "assetmoves line, an expiry date, 1 to 100 strikes, the lowest strike, the step, a rate "
         "and a volatility"},
        {"on 1771 when float 58 0\n",
         "f:1: on when needs a code, a number kind, an offset and a value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A new scenario for each row keeps a block left open by one text from making a stray
        // statement in the next one legal.
        Scenario s;
        QString error;
        EXPECT_FALSE(s.Parse(QString::fromLatin1(c.text), QStringLiteral("f"), &error));
        EXPECT_EQ(error, QString::fromLatin1(c.error));
    }
}

TEST(Scenario, ExpectedFieldsKeepTheBytesTheirStatementsWrite) {
    Scenario s;
    QString error;
    ASSERT_TRUE(s.Parse(QStringLiteral("expect 2000\n"
                                       "field code int16 10 2000\n"
                                       "field price int32 140 -2\n"
                                       "field symbol text 64 10 USD INR\n"
                                       "field marker hex 219 50\n"
                                       "on 2000\n"
                                       "reply 2001\n"
                                       "expect 2070\n"
                                       "field side int16 118 1\n"),
                        QStringLiteral("f"), &error))
        << qPrintable(error);
    ASSERT_EQ(s.expected.size(), 2);
    const QList<SimCheck>& order = s.expected[2000];
    // Fields keep the order they are written in, so they can be read by index. The size is
    // asserted first because the indexes below need four entries.
    ASSERT_EQ(order.size(), 4);
    EXPECT_EQ(order[0].name, QStringLiteral("code"));
    EXPECT_EQ(order[0].bytes.toHex(), QByteArray("07d0"));
    EXPECT_EQ(order[1].offset, 140);
    EXPECT_EQ(order[1].bytes.toHex(), QByteArray("fffffffe"));
    // Unquoted text keeps its inner space: seven characters, then three spaces up to the width of
    // 10.
    EXPECT_EQ(order[2].bytes, QByteArray("USD INR   "));
    EXPECT_EQ(order[3].kind, QStringLiteral("hex"));
    // The value is read as hex digits: 50 is the single byte 0x50, the letter P.
    EXPECT_EQ(order[3].bytes, QByteArray("P"));
    // An answer between two expectations stays an answer.
    EXPECT_EQ(s.answers[2000].replies.size(), 1);
    EXPECT_EQ(s.expected[2070].size(), 1);
}

TEST(Scenario, AnswersAreStepsInTheirOrder) {
    Scenario s;
    QString error;
    ASSERT_TRUE(s.Parse(QStringLiteral("on connect\nwait 100\ninvite 0\n"
                                       "on 1130\nreply 1131\ncut 30\ngarbage 04 00\nclose\n"
                                       "on 1140\nsilent\n"
                                       "on 1150\nreply 1151\n"),
                        QStringLiteral("f"), &error))
        << qPrintable(error);
    // Writes a step as kind:value:cut:hex, so one comparison covers the whole sequence. The kinds
    // seen below are 0 for reply, 1 for invite, 2 for garbage, 3 for wait and 4 for close.
    auto steps = [](const SimAnswer& a) {
        QStringList out;
        for (const SimStep& step : a.steps)
            out << QStringLiteral("%1:%2:%3:%4")
                       .arg(step.kind)
                       .arg(step.value)
                       .arg(step.cut)
                       .arg(QString::fromLatin1(step.bytes.toHex()));
        return out;
    };
    ASSERT_TRUE(s.hasConnect);
    EXPECT_EQ(steps(s.connect), (QStringList{"3:100:0:", "1:0:0:"}));
    EXPECT_FALSE(s.connect.invite);
    // A cut is no step of its own but is kept in the reply above it, so these four statements give
    // three steps.
    EXPECT_EQ(steps(s.answers[1130]), (QStringList{"0:0:30:", "2:0:0:0400", "4:0:0:"}));
    EXPECT_FALSE(s.answers[1130].invite);
    // An answer that is silent is still present under its code, with no steps and no invitation.
    EXPECT_TRUE(s.answers[1140].steps.isEmpty());
    EXPECT_FALSE(s.answers[1140].invite);
    EXPECT_TRUE(s.answers[1150].invite); // the usual invitation follows its reply
}

// Replies packed together must compress into one packet; the error names the answer's line.
TEST(Scenario, AnswersChosenByARequestFieldKeepTheirBytesAndOrder) {
    Scenario s;
    QString error;
    ASSERT_TRUE(s.Parse(QStringLiteral("on 1771 when int32 58 1002\nreply 1772\n"
                                       "on 1771 when int16 50 -2\nreply 1772 error 5\n"
                                       "on 1771\nreply 1772 error 9\n"),
                        QStringLiteral("f"), &error))
        << error.toStdString();
    const QList<SimChosen> chosen = s.chosen.value(1771);
    ASSERT_EQ(chosen.size(), 2);
    EXPECT_EQ(chosen[0].offset, 58);
    // The value to match is kept in the width of its kind: 1002 as int32 takes four bytes, while
    // -2 as int16 takes two.
    EXPECT_EQ(chosen[0].bytes.toHex(), "000003ea");
    EXPECT_EQ(chosen[1].bytes.toHex(), "fffe");
    EXPECT_EQ(chosen[1].answer.replies.size(), 1);
    EXPECT_EQ(s.answers.value(1771).replies.size(), 1); // the plain answer beside them
}

// The limit is on the compressed packet, not on the sum of the sizes: two replies of 1001 bytes,
// nearly all zeros, pass, while two of 1000 bytes of noise do not.
TEST(Scenario, PackedRepliesThatCannotShareAPacketAreRefused) {
    Scenario fits;
    QString error;
    EXPECT_TRUE(fits.Parse(QStringLiteral("datagram 0 4\nraw 7202 size 1024\n"
                                          "on 1\npacked\nreply 2 size 1001\nreply 3 size 1001\n"),
                           QStringLiteral("f"), &error))
        << qPrintable(error);

    QString text = QStringLiteral("# packed\non 7000\npacked\n");
    uint32_t noise = 1; // bytes that do not compress
    for (int i = 0; i < 2; ++i) {
        text += QStringLiteral("reply 6501 size 1000\nhex 40 ");
        for (int b = 40; b < 1000; ++b) {
            // Unsigned arithmetic wraps, so the noise is the same on every run. The top byte is
            // used because the low bits of such a generator repeat quickly. The first round gives
            // 0x41C67EA6, so the first byte written is 41.
            noise = noise * 1103515245u + 12345u;
            // Padding to two digits keeps the hex pairs aligned; the 960 bytes fill the reply from
            // offset 40 to its size of 1000.
            text += QStringLiteral("%1").arg(noise >> 24, 2, 16, QLatin1Char('0'));
        }
        text += QLatin1Char('\n');
    }
    for (const QString& after : {QString(), QStringLiteral("on 7002\nreply 7003\n")}) {
        Scenario s;
        EXPECT_FALSE(s.Parse(text + after, QStringLiteral("f"), &error));
        EXPECT_TRUE(error.startsWith(QStringLiteral("f:2: packed replies take ")))
            << qPrintable(error);
    }
}

TEST(Scenario, ShippedScenarioFilesParse) {
    const QDir dir(SourcePath("tools/hostsim/scenarios"));
    const QStringList files = dir.entryList({QStringLiteral("*.txt")}, QDir::Files);
    // An empty list would let the loop pass without loading anything.
    ASSERT_FALSE(files.isEmpty());
    for (const QString& file : files) {
        Scenario s;
        QString error;
        EXPECT_TRUE(s.LoadFile(dir.filePath(file), &error)) << qPrintable(error);
    }
    Scenario missing;
    QString error;
    EXPECT_FALSE(missing.LoadFile(dir.filePath(QStringLiteral("no-such-file.txt")), &error));
    EXPECT_FALSE(error.isEmpty());
}

// The windows a user of the run command opens wait for these answers beside the market's (the
// user and branch limits among them): the order and collateral limits of Ctrl+Shift+O and
// Ctrl+Shift+L, the approval and rejection of a give-up trade, the exchange's portfolios of the
// security list, another user's activity log. Each is answered, without a header error, and a
// portfolio download ends; the give-up trade itself comes in the day's messages.
TEST(Scenario, TheRunCommandsExchangeAnswersTheManagersAndDealersWindows) {
    const Scenario exchange = LoadExchange();
    // Reply codes are listed because they are not always the request plus one: 4500 is answered by
    // 4502 and 4503 by 4505.
    const struct {
        int request;
        int reply;
    } asked[] = {
        {5302, 5303}, {5304, 5305}, {5718, 5719}, {5318, 5319}, {5254, 5255}, {5732, 5733},
        {5771, 5772}, {4500, 4502}, {4503, 4505}, {1775, 1776}, {1050, 1051},
    };
    for (const auto& a : asked) {
        ASSERT_TRUE(exchange.answers.contains(a.request)) << a.request << " is not answered";
        const QList<SimMessage>& replies = exchange.answers[a.request].replies;
        // An empty list would skip the checks in the loop below and leave last() without an
        // element.
        ASSERT_FALSE(replies.isEmpty()) << a.request << " is answered by nothing";
        for (const SimMessage& reply : replies) {
            EXPECT_EQ(reply.code(), a.reply) << a.request;
            // Offset 12 holds the header's two error bytes. A message too short to have them fails
            // as well, since mid() then returns fewer.
            EXPECT_EQ(reply.bytes.mid(12, 2), QByteArray(2, '\0')) << a.request << " is refused";
        }
        if (a.request == 1775) {
            EXPECT_EQ(replies.last().bytes.at(42), 'N'); // the download's last message
        }
    }
    // At least one such message must exist, or the loop below would check nothing.
    EXPECT_TRUE(std::any_of(exchange.stored.begin(), exchange.stored.end(),
                            [](const SimStored& s) { return s.message.code() == 4508; }));
    // A give-up trade is read only whole (210 bytes), and the station asks the run command's
    // exchange for one download part, the first.
    for (const SimStored& s : exchange.stored) {
        if (s.message.code() == 4508) {
            EXPECT_EQ(s.message.bytes.size(), 210) << "message " << s.sequence;
            EXPECT_EQ(s.part, 1) << "message " << s.sequence;
        }
    }
}
