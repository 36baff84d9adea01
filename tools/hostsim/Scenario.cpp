// Scenario files of the exchange simulator: one behaviour per file, plain text, one statement
// a line, words separated by blanks; empty lines and lines starting with '#' are ignored.
// Numbers are decimal (a leading '-' allowed) or hexadecimal with "0x".
//
//   on <request code>             the answer to requests with this transaction code; the
//                                 steps that follow are taken in order after each such request
//   on <code> when int8|int16|int32|int64 <offset> <value>
//                                 the answer to requests of this code whose number at offset
//                                 is value; tried in the order written before the plain `on`
//                                 of the code (a paged request answered by its last key)
//   on connect                    the answer to a new connection (default: an invitation)
//   packed                        (inside `on`) send the replies as one compressed packet 7777
//   reply <code> [key value]...   a reply message of that transaction code
//   invite <count>                an invitation carrying count; the answer then sends no
//                                 invitation of its own at its end
//   silent                        the answer sends no invitation at its end
//   garbage <hex digits>          bytes sent as they are, without a frame
//   cut <bytes>                   only the first bytes of the packet of the reply just above go
//   rest                          the bytes of that packet which the latest cut held back
//   wait <ms>                     the steps after it follow that much later
//   close                         closes the connection (nothing follows)
//   datagram <delay ms> <stream>  a broadcast datagram sent delay ms after the previous one
//                                 (the first: after the broadcast starts), with that stream id
//   moves <interval ms> <stream> <first token> <count> <price>
//                                 while the broadcast runs, every interval ms a datagram with
//                                 that stream id holding a market picture (7208, LZO) of each
//                                 of count contracts (tokens from first token), their prices
//                                 starting at price (host units) and moving a tick at a time;
//                                 each moves line adds contracts kept moving on their own
//   assetmoves <interval ms> <stream> <asset token> <value>
//                                 while the broadcast runs, every interval ms a datagram with
//                                 that stream id holding the asset's value (7213, raw): its
//                                 current value starting at value (host units) and moving a
//                                 tick at a time, buy and sell a tick either side, previous
//                                 close the value it started at
//   optionmoves <interval ms> <stream> <first token> <asset token> <expiry YYYY-MM-DD>
//               <strikes> <lowest strike> <strike step> <rate> <volatility>
//                                 while the broadcast runs, every interval ms a datagram with
//                                 that stream id holding a market picture (7208, LZO) of each
//                                 option of a series (tokens from first token: the calls of the
//                                 strikes from the lowest by the step, then the puts), priced as
//                                 the work station prices them back from the asset's value (an
//                                 earlier assetmoves line of the file) on the day it runs, with
//                                 the rate and volatility in hundredths of a percent; up to 100
//                                 strikes, their pictures four to a datagram
//   stored <part> <seq> <code> [key value]...
//                                 a message the host keeps for the message-area download
//                                 (7000): part (stream) 1 to 9, sequence number; a request 7000
//                                 for a part is answered by 7011, a 7021 wrapping each kept
//                                 message of the part after the request's sequence (in sequence
//                                 order), and 7031, before the steps of any `on 7000`
//   expect <request code>         the fields that follow are checked in every request of this
//                                 code the simulator receives (CHostSimulator::Mismatches)
//   field <name> <kind> <offset> <value>
//                                 (inside `expect`) one field a request must hold, written as
//                                 the field statements below write it (kind int8 to int64,
//                                 text or hex)
//   copy <from> <offset> <width>  (after a reply) the width bytes of the request at from go to
//                                 the reply's offset as it is sent; a shorter request leaves
//                                 them as written
//   serial int32|double <offset> <first>
//                                 (after a reply) a number that counts the answers of its `on`:
//                                 first in the first answer, one more in each later one
//   side <from> <offset>          (after a reply) the side of the request's int16 at from as a
//                                 trade's activity type: "B " for 1 (buy), "S " for any other
//                                 value; a shorter request leaves the bytes as written
//   now <offset> [seconds]        (after a reply) the host time the reply is sent at (seconds
//                                 since 1980 in the exchange's zone), int32; with seconds, that
//                                 many later (or earlier, when negative; a day at most)
//   raw <code> [key value]...     a record of the current datagram, sent uncompressed
//   lzo <code> [key value]...     a record of the current datagram, LZO1X-compressed
//
//   A reply travels in one framed packet, so it holds at most 1001 bytes, and the replies of a
//   packed answer together compress to at most that; a scenario that asks for more is refused
//   when it loads.
//
//   keys of reply/raw/lzo:  error <n>  header error code (offset 12)
//                           time <n>   header log time (offset 4)
//                           size <n>   total message length (default: the header and every
//                                      field written); the length field (offset 38) is set
//                                      from it
//
//   Fields of the latest message, at offsets from the start of the message (the body starts
//   at 40), numbers most-significant byte first:
//   int8 | int16 | int32 | int64 <offset> <value>
//   text <offset> <width> <text>  the rest of the line (or a "double-quoted" text), blank-padded
//                                 to width, cut at width
//   hex <offset> <hex digits>     raw bytes
//
// Example:
//   on 2300
//   reply 2301
//   int16 40 1
//   text 42 12 "TRADER ONE"
//   datagram 100 4
//   lzo 7208 size 120
//   int32 48 1234500
//   expect 2000
//   field quantity int32 132 100
//   field symbol text 64 10 USDINR

#include "tools/hostsim/Scenario.h"

#include "protocol/PacketFramer.h"
#include "tools/hostsim/SimWire.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cstdint>

namespace {

constexpr int kScenarioHeaderSize = 40;
constexpr int kMaxMessage = 1024;
constexpr int kMaxReply = CPacketFramer::kMaxSent - CPacketFramer::kFrameSize;

bool ToNumber(const QString& text, qint64* value) {
    bool ok = false;
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        *value = qint64(text.mid(2).toULongLong(&ok, 16));
    else
        *value = text.toLongLong(&ok, 10);
    return ok;
}

struct Parser {
    Parser(Scenario& s, const QString& src) : scenario(s), source(src) {}
    Scenario& scenario;
    QString source;
    int line = 0;
    QString error;
    SimAnswer* answer = nullptr;
    SimDatagram* datagram = nullptr;
    int answerLine = 0; // the line of the latest `on`
    SimMessage* message = nullptr;
    int fixedSize = 0;                 // size given for the latest message, 0 when none
    int maxSize = kMaxMessage;         // the most bytes the latest message may hold
    QList<SimCheck>* checks = nullptr; // of the latest `expect`

    bool Fail(const QString& what) {
        error = QStringLiteral("%1:%2: %3").arg(source).arg(line).arg(what);
        return false;
    }

    // A packed answer must fit in one packet once its replies are all read.
    bool CloseAnswer() {
        if (!answer || !answer->packed || answer->replies.isEmpty()) return true;
        const qsizetype size = SimWire::CompressedPacket(answer->replies).size();
        if (size <= kMaxReply) return true;
        line = answerLine;
        return Fail(QStringLiteral("packed replies take %1 bytes, more than the %2 of a packet")
                        .arg(size)
                        .arg(kMaxReply));
    }

    // Makes sure the message reaches `end` bytes; a fixed size must hold every field.
    bool Reach(int end) {
        if (end > maxSize) return Fail(QStringLiteral("field ends beyond %1 bytes").arg(maxSize));
        if (fixedSize && end > fixedSize)
            return Fail(QStringLiteral("field ends beyond the size %1").arg(fixedSize));
        if (message->bytes.size() < end) {
            message->bytes.resize(end, '\0');
            SimWire::PutNumber(message->bytes, 38, quint64(end), 2);
        }
        return true;
    }

    bool NewMessage(const QStringList& words, SimMessage* target, int most) {
        qint64 code = 0;
        if (words.size() < 2 || !ToNumber(words[1], &code) || code < -32768 || code > 65535)
            return Fail(QStringLiteral("%1 needs a transaction code").arg(words[0]));
        if (words.size() % 2 != 0) return Fail(QStringLiteral("key without a value"));
        message = target;
        fixedSize = 0;
        maxSize = most;
        message->bytes = QByteArray(kScenarioHeaderSize, '\0');
        SimWire::PutNumber(message->bytes, 10, quint64(code), 2);
        SimWire::PutNumber(message->bytes, 38, kScenarioHeaderSize, 2);
        for (int i = 2; i < words.size(); i += 2) {
            qint64 value = 0;
            if (!ToNumber(words[i + 1], &value))
                return Fail(QStringLiteral("bad number %1").arg(words[i + 1]));
            if (words[i] == QLatin1String("error")) {
                SimWire::PutNumber(message->bytes, 12, quint64(value), 2);
            } else if (words[i] == QLatin1String("time")) {
                SimWire::PutNumber(message->bytes, 4, quint64(value), 4);
            } else if (words[i] == QLatin1String("size")) {
                if (value < kScenarioHeaderSize || value > maxSize)
                    return Fail(QStringLiteral("size must be %1 to %2")
                                    .arg(kScenarioHeaderSize)
                                    .arg(maxSize));
                if (!Reach(int(value))) return false;
                fixedSize = int(value);
            } else {
                return Fail(QStringLiteral("unknown key %1").arg(words[i]));
            }
        }
        return true;
    }

    bool Field(const QString& keyword, const QStringList& words, const QString& rawLine) {
        if (!message) return Fail(QStringLiteral("%1 outside a message").arg(keyword));
        qint64 offset = 0;
        if (words.size() < 3 || !ToNumber(words[1], &offset) || offset < 0 || offset >= kMaxMessage)
            return Fail(QStringLiteral("%1 needs an offset and a value").arg(keyword));
        const int at = int(offset);
        static const QMap<QString, int> widths = {{QStringLiteral("int8"), 1},
                                                  {QStringLiteral("int16"), 2},
                                                  {QStringLiteral("int32"), 4},
                                                  {QStringLiteral("int64"), 8}};
        if (widths.contains(keyword)) {
            qint64 value = 0;
            if (words.size() != 3 || !ToNumber(words[2], &value))
                return Fail(QStringLiteral("bad number"));
            const int width = widths[keyword];
            if (!Reach(at + width)) return false;
            SimWire::PutNumber(message->bytes, at, quint64(value), width);
            return true;
        }
        if (keyword == QLatin1String("text")) {
            qint64 width = 0;
            if (!ToNumber(words[2], &width) || width <= 0)
                return Fail(QStringLiteral("text needs a width"));
            // The text is the rest of the line after the width word.
            static const QRegularExpression head(QStringLiteral("^\\s*\\S+\\s+\\S+\\s+\\S+\\s?"));
            QString text = rawLine;
            text.remove(head);
            if (text.size() >= 2 && text.startsWith(QLatin1Char('"')) &&
                text.endsWith(QLatin1Char('"')))
                text = text.mid(1, text.size() - 2);
            if (!Reach(at + int(width))) return false;
            const QByteArray latin =
                text.toLatin1().left(int(width)).leftJustified(int(width), ' ');
            message->bytes.replace(at, int(width), latin);
            return true;
        }
        if (keyword == QLatin1String("hex")) {
            const QByteArray bytes = QByteArray::fromHex(words.mid(2).join(QString()).toLatin1());
            if (bytes.isEmpty()) return Fail(QStringLiteral("hex needs bytes"));
            if (!Reach(at + int(bytes.size()))) return false;
            message->bytes.replace(at, int(bytes.size()), bytes);
            return true;
        }
        return Fail(QStringLiteral("unknown statement %1").arg(keyword));
    }

    // A copy, serial, side or now statement of the latest reply: the field must fit the reply.
    bool Patch(const QStringList& words) {
        if (!message || !answer || answer->replies.isEmpty() || message != &answer->replies.last())
            return Fail(QStringLiteral("%1 outside a reply").arg(words[0]));
        QList<qint64> n;
        for (const QString& w : words.mid(words[0] == QLatin1String("serial") ? 2 : 1)) {
            qint64 value = 0;
            if (!ToNumber(w, &value)) return Fail(QStringLiteral("bad number %1").arg(w));
            n << value;
        }
        SimPatch patch;
        if (words[0] == QLatin1String("copy")) {
            if (n.size() != 3 || n[0] < 0 || n[1] < 0 || n[2] < 1 || n[0] + n[2] > kMaxMessage)
                return Fail(QStringLiteral("copy needs a request offset, an offset and a width"));
            patch = SimPatch{SimPatch::Copy, int(n[1]), int(n[0]), int(n[2]), 0};
        } else if (words[0] == QLatin1String("side")) {
            if (n.size() != 2 || n[0] < 0 || n[1] < 0 || n[0] + 2 > kMaxMessage)
                return Fail(QStringLiteral("side needs a request offset and an offset"));
            patch = SimPatch{SimPatch::Side, int(n[1]), int(n[0]), 2, 0};
        } else if (words[0] == QLatin1String("serial")) {
            const QString kind = words.size() > 1 ? words[1] : QString();
            if (n.size() != 2 || n[0] < 0 ||
                (kind != QLatin1String("int32") && kind != QLatin1String("double")))
                return Fail(QStringLiteral("serial needs int32 or double, an offset and a value"));
            const bool wide = kind == QLatin1String("double");
            patch = SimPatch{wide ? SimPatch::SerialDouble : SimPatch::Serial32, int(n[0]), 0,
                             wide ? 8 : 4, n[1]};
        } else {
            if (n.isEmpty() || n.size() > 2 || n[0] < 0 ||
                (n.size() == 2 && (n[1] < -86400 || n[1] > 86400)))
                return Fail(QStringLiteral("now needs an offset and at most a day of seconds"));
            patch = SimPatch{SimPatch::Now, int(n[0]), 0, 4, n.size() == 2 ? n[1] : 0};
        }
        if (!Reach(patch.offset + patch.width)) return false;
        message->patches.append(patch);
        return true;
    }

    // One `field` of an `expect`: written into a scratch message by the field statement it
    // names, and kept as the bytes that statement wrote.
    bool Check(const QStringList& words, const QString& rawLine) {
        if (!checks) return Fail(QStringLiteral("field outside expect"));
        if (words.size() < 5)
            return Fail(QStringLiteral("field needs a name, a kind, an offset and a value"));
        static const QRegularExpression head(QStringLiteral("^\\s*\\S+\\s+\\S+\\s+"));
        QString statement = rawLine;
        statement.remove(head);
        SimMessage scratch{QByteArray(kScenarioHeaderSize, '\0')};
        message = &scratch;
        fixedSize = 0;
        maxSize = kMaxMessage;
        const bool written = Field(words[2], words.mid(2), statement);
        message = nullptr;
        if (!written) return false;
        const QString& kind = words[2];
        qint64 offset = 0, width = 0;
        ToNumber(words[3], &offset);
        if (kind == QLatin1String("text"))
            ToNumber(words[4], &width);
        else if (kind == QLatin1String("hex"))
            width = QByteArray::fromHex(words.mid(4).join(QString()).toLatin1()).size();
        else
            width = kind.mid(3).toInt() / 8;
        checks->append(SimCheck{words[1], kind, int(offset), scratch.bytes.mid(offset, width)});
        return true;
    }

    bool Statement(const QString& rawLine) {
        const QString trimmed = rawLine.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#'))) return true;
        const QStringList words = trimmed.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString& keyword = words[0];
        if (keyword == QLatin1String("on") && words.size() == 6 &&
            words[2] == QLatin1String("when")) {
            qint64 code = 0, offset = 0, value = 0;
            static const QStringList kinds = {QStringLiteral("int8"), QStringLiteral("int16"),
                                              QStringLiteral("int32"), QStringLiteral("int64")};
            const qsizetype kind = kinds.indexOf(words[3]);
            if (!ToNumber(words[1], &code) || kind < 0 || !ToNumber(words[4], &offset) ||
                !ToNumber(words[5], &value) || offset < 0)
                return Fail(QStringLiteral("on when needs a code, a number kind, an offset and "
                                           "a value"));
            if (!CloseAnswer()) return false;
            answerLine = line;
            const int width = 1 << kind;
            SimChosen chosen;
            chosen.offset = int(offset);
            for (int i = width - 1; i >= 0; --i)
                chosen.bytes += char((quint64(value) >> (8 * i)) & 0xFF);
            QList<SimChosen>& list = scenario.chosen[int(code)];
            list.append(chosen);
            answer = &list.last().answer;
            datagram = nullptr;
            message = nullptr;
            checks = nullptr;
            return true;
        }
        if (keyword == QLatin1String("on")) {
            qint64 code = 0;
            const bool connect = words.size() == 2 && words[1] == QLatin1String("connect");
            if (words.size() != 2 || (!connect && !ToNumber(words[1], &code)))
                return Fail(QStringLiteral("on needs a request code"));
            if (!CloseAnswer()) return false;
            answerLine = line;
            answer = connect ? &scenario.connect : &scenario.answers[int(code)];
            scenario.hasConnect = scenario.hasConnect || connect;
            *answer = SimAnswer{};
            datagram = nullptr;
            message = nullptr;
            checks = nullptr;
            return true;
        }
        if (keyword == QLatin1String("expect")) {
            qint64 code = 0;
            if (words.size() != 2 || !ToNumber(words[1], &code))
                return Fail(QStringLiteral("expect needs a request code"));
            if (!CloseAnswer()) return false;
            answer = nullptr;
            datagram = nullptr;
            message = nullptr;
            checks = &scenario.expected[int(code)];
            return true;
        }
        if (keyword == QLatin1String("field")) return Check(words, rawLine);
        if (keyword == QLatin1String("packed")) {
            if (!answer) return Fail(QStringLiteral("packed outside on"));
            answer->packed = true;
            return true;
        }
        if (keyword == QLatin1String("reply")) {
            if (!answer) return Fail(QStringLiteral("reply outside on"));
            answer->replies.append(SimMessage{});
            answer->steps.append(SimStep{SimStep::Reply, int(answer->replies.size() - 1), 0, {}});
            return NewMessage(words, &answer->replies.last(), kMaxReply);
        }
        if (keyword == QLatin1String("invite") || keyword == QLatin1String("wait") ||
            keyword == QLatin1String("cut")) {
            if (!answer) return Fail(QStringLiteral("%1 outside on").arg(keyword));
            qint64 value = 0;
            if (words.size() != 2 || !ToNumber(words[1], &value) || value < -32768 || value > 65535)
                return Fail(QStringLiteral("%1 needs a number").arg(keyword));
            message = nullptr;
            if (keyword == QLatin1String("cut")) {
                if (answer->packed || answer->steps.isEmpty() ||
                    answer->steps.last().kind != SimStep::Reply || value < 1)
                    return Fail(QStringLiteral("cut needs a reply above it and a size"));
                answer->steps.last().cut = int(value);
                return true;
            }
            const bool invite = keyword == QLatin1String("invite");
            if (invite) answer->invite = false;
            answer->steps.append(
                SimStep{invite ? SimStep::Invite : SimStep::Wait, int(value), 0, {}});
            return true;
        }
        if (keyword == QLatin1String("rest")) {
            if (!answer) return Fail(QStringLiteral("rest outside on"));
            const bool cut = std::any_of(answer->steps.begin(), answer->steps.end(),
                                         [](const SimStep& step) { return step.cut > 0; });
            if (words.size() != 1 || !cut) return Fail(QStringLiteral("rest needs a cut above it"));
            message = nullptr;
            answer->steps.append(SimStep{SimStep::Rest, 0, 0, {}});
            return true;
        }
        if (keyword == QLatin1String("silent") || keyword == QLatin1String("close")) {
            if (!answer) return Fail(QStringLiteral("%1 outside on").arg(keyword));
            message = nullptr;
            answer->invite = false;
            if (keyword == QLatin1String("close"))
                answer->steps.append(SimStep{SimStep::Close, 0, 0, {}});
            return true;
        }
        if (keyword == QLatin1String("garbage")) {
            if (!answer) return Fail(QStringLiteral("garbage outside on"));
            const QByteArray bytes = QByteArray::fromHex(words.mid(1).join(QString()).toLatin1());
            if (bytes.isEmpty()) return Fail(QStringLiteral("garbage needs bytes"));
            message = nullptr;
            answer->steps.append(SimStep{SimStep::Garbage, 0, 0, bytes});
            return true;
        }
        if (keyword == QLatin1String("datagram")) {
            qint64 delay = 0, stream = 0;
            if (words.size() != 3 || !ToNumber(words[1], &delay) || !ToNumber(words[2], &stream) ||
                delay < 0 || stream < -128 || stream > 255)
                return Fail(QStringLiteral("datagram needs a delay and a stream id"));
            if (!CloseAnswer()) return false;
            scenario.datagrams.append(SimDatagram{int(delay), int(stream), {}});
            datagram = &scenario.datagrams.last();
            answer = nullptr;
            message = nullptr;
            checks = nullptr;
            return true;
        }
        if (keyword == QLatin1String("assetmoves")) {
            qint64 v[4] = {};
            bool ok = words.size() == 5;
            for (int i = 0; ok && i < 4; ++i)
                ok = ToNumber(words[i + 1], &v[i]);
            if (!ok || v[0] < 1 || v[1] < -128 || v[1] > 255 || v[2] < 1 || v[2] > INT32_MAX ||
                v[3] < 1 || v[3] > INT32_MAX / 2)
                return Fail(QStringLiteral(
                    "assetmoves needs an interval, a stream id, an asset token and a value"));
            if (!CloseAnswer()) return false;
            answer = nullptr;
            datagram = nullptr;
            message = nullptr;
            checks = nullptr;
            scenario.moves.append(
                SimMoves{.intervalMs = int(v[0]), .stream = int(v[1]), .firstToken = qint32(v[2]),
                         .count = 1, .price = qint32(v[3]), .asset = true});
            return true;
        }
        if (keyword == QLatin1String("moves")) {
            qint64 v[5] = {};
            bool ok = words.size() == 6;
            for (int i = 0; ok && i < 5; ++i)
                ok = ToNumber(words[i + 1], &v[i]);
            if (!ok || v[0] < 1 || v[1] < -128 || v[1] > 255 || v[2] < 1 || v[2] > INT32_MAX ||
                v[3] < 1 || v[3] > SimWire::kMaxPictures || v[2] + v[3] - 1 > INT32_MAX ||
                v[4] < 1 || v[4] > INT32_MAX / 2)
                return Fail(QStringLiteral("moves needs an interval, a stream id, a first token, "
                                           "a count of 1 to %1 and a price")
                                .arg(SimWire::kMaxPictures));
            if (!CloseAnswer()) return false;
            answer = nullptr;
            datagram = nullptr;
            message = nullptr;
            checks = nullptr;
            scenario.moves.append(
                SimMoves{.intervalMs = int(v[0]), .stream = int(v[1]), .firstToken = qint32(v[2]),
                         .count = int(v[3]), .price = qint32(v[4])});
            return true;
        }
        if (keyword == QLatin1String("optionmoves")) {
            constexpr int kMaxStrikes = 100;
            qint64 v[10] = {};
            bool ok = words.size() == 11;
            for (int i = 0; ok && i < 10; ++i)
                ok = i == 4 || ToNumber(words[i + 1], &v[i]);
            const QDate expiry =
                ok ? QDate::fromString(words[5], QStringLiteral("yyyy-MM-dd")) : QDate();
            const auto underlying =
                std::find_if(scenario.moves.cbegin(), scenario.moves.cend(),
                             [&](const SimMoves& m) { return m.asset && m.firstToken == v[3]; });
            if (!ok || !expiry.isValid() || v[0] < 1 || v[1] < -128 || v[1] > 255 || v[2] < 1 ||
                v[5] < 1 || v[5] > kMaxStrikes || v[2] + 2 * v[5] - 1 > INT32_MAX ||
                v[6] < 1 || v[7] < 1 || v[6] + v[7] * (v[5] - 1) > INT32_MAX || v[8] < 0 ||
                v[8] > 10000 || v[9] < 1 || v[9] > 100000 || underlying == scenario.moves.cend())
                return Fail(QStringLiteral(
                    "optionmoves needs an interval, a stream id, a first token, the token of an "
                    "earlier assetmoves line, an expiry date, 1 to %1 strikes, the lowest strike, "
                    "the step, a rate and a volatility")
                                .arg(kMaxStrikes));
            if (!CloseAnswer()) return false;
            answer = nullptr;
            datagram = nullptr;
            message = nullptr;
            checks = nullptr;
            scenario.moves.append(SimMoves{.intervalMs = int(v[0]),
                                           .stream = int(v[1]),
                                           .firstToken = qint32(v[2]),
                                           .count = int(2 * v[5]),
                                           .price = underlying->price,
                                           .options = true,
                                           .underlying = qint32(v[3]),
                                           .expiry = expiry,
                                           .lowestStrike = qint32(v[6]),
                                           .strikeStep = qint32(v[7]),
                                           .rate = int(v[8]),
                                           .volatility = int(v[9])});
            return true;
        }
        if (keyword == QLatin1String("stored")) {
            qint64 part = 0, sequence = 0;
            if (words.size() < 4 || !ToNumber(words[1], &part) || !ToNumber(words[2], &sequence) ||
                part < 1 || part > 9 || sequence < 1)
                return Fail(QStringLiteral("stored needs a part 1 to 9 and a sequence number"));
            if (!CloseAnswer()) return false;
            answer = nullptr;
            datagram = nullptr;
            checks = nullptr;
            scenario.stored.append(SimStored{int(part), quint64(sequence), {}});
            // The message travels wrapped in a 7021, whose header takes 40 bytes of the packet.
            return NewMessage(words.mid(2), &scenario.stored.last().message,
                              kMaxReply - kScenarioHeaderSize);
        }
        if (keyword == QLatin1String("copy") || keyword == QLatin1String("serial") ||
            keyword == QLatin1String("side") || keyword == QLatin1String("now"))
            return Patch(words);
        if (keyword == QLatin1String("raw") || keyword == QLatin1String("lzo")) {
            if (!datagram) return Fail(QStringLiteral("%1 outside datagram").arg(keyword));
            datagram->records.append(SimRecord{{}, keyword == QLatin1String("lzo")});
            return NewMessage(words, &datagram->records.last().message, kMaxMessage);
        }
        return Field(keyword, words, rawLine);
    }
};

} // namespace

int SimMessage::code() const {
    return bytes.size() >= 12 ? (uchar(bytes[10]) << 8) | uchar(bytes[11]) : -1;
}

bool Scenario::Parse(const QString& text, const QString& source, QString* error) {
    Parser parser(*this, source);
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        ++parser.line;
        QString l = line;
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
        if (!parser.Statement(l)) {
            if (error) *error = parser.error;
            return false;
        }
    }
    if (!parser.CloseAnswer()) {
        if (error) *error = parser.error;
        return false;
    }
    return true;
}

bool Scenario::LoadFile(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    return Parse(QString::fromUtf8(file.readAll()), path, error);
}
