// fuzz_seeds <folder>: writes the seed corpora of the harnesses into <folder>/replies,
// <folder>/window_replies, <folder>/broadcast, <folder>/reports and <folder>/xot, in the
// harnesses' input forms (each harness says how it reads an input), from the real message
// layouts: the simulator's scenarios (replies, packed replies, the message-area download,
// broadcast datagrams, report downloads), the order and trade confirmations the tests build, one
// message of each code the routing tables send to the windows the harnesses drive, and what an
// XOT peer sends on a circuit.

#include "fuzz/WindowReplyInput.h"
#include "platform/x25/X25.h"
#include "platform/x25/XotPacket.h"
#include "protocol/Wire.h"
#include "reports/ReportGenerator.h"
#include "reports/ReportPackets.h"
#include "services/GlobalHandler.h"
#include "shell/RoutingTable.h"
#include "tests/comm/FeedSupport.h"
#include "tests/messages/ConfirmationMessages.h"
#include "tests/responses/TradeStorm.h"
#include "tests/support/SourceTree.h"
#include "tools/hostsim/HostSimulator.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <set>

namespace {

enum ReplyKind : uint8_t { kFramed = 0, kPacked = 1, kHolding = 0x40, kDownloading = 0x80 };
enum BroadcastKind : uint8_t { kRaw = 0, kBuilt = 1 };

class Corpus {
public:
    explicit Corpus(const QString& folder) : m_folder(folder) { QDir().mkpath(folder); }
    void Add(const QByteArray& input) {
        if (input.isEmpty()) return;
        const QByteArray name = QCryptographicHash::hash(input, QCryptographicHash::Sha1).toHex();
        QFile file(m_folder + QLatin1Char('/') + QLatin1String(name));
        if (file.open(QIODevice::WriteOnly)) file.write(input);
        ++m_count;
    }
    int Count() const { return m_count; }

private:
    QString m_folder;
    int m_count = 0;
};

template <class M> QByteArray OnWire(M m) {
    gHandler.SwapMessageHeader(&m.header);
    return QByteArray(reinterpret_cast<const char*>(&m), sizeof m);
}

// A message of a code with a header in wire order and a zero body.
QByteArray Skeleton(int16_t code, int size) {
    QByteArray m(size, '\0');
    m[10] = char(code >> 8);
    m[11] = char(code & 0xFF);
    m[38] = char(size >> 8);
    m[39] = char(size & 0xFF);
    return m;
}

std::set<int16_t> CodesOf(std::initializer_list<int> kinds) {
    std::set<int16_t> codes;
    for (const KindRoutes& route : kTxRoutes)
        if (std::find(kinds.begin(), kinds.end(), route.kind) != kinds.end())
            codes.insert(route.codes.begin(), route.codes.end());
    return codes;
}

QByteArray Packed(const QList<SimMessage>& messages) {
    QByteArray all(1, char(messages.size()));
    for (const SimMessage& m : messages)
        all += m.bytes;
    return feed::ChunkBytes(kPacked, all);
}

void ReplySeeds(const QList<Scenario>& scenarios, Corpus& corpus) {
    for (const Scenario& s : scenarios) {
        for (const SimAnswer& answer : s.answers) {
            QByteArray input;
            if (answer.packed)
                input += Packed(answer.replies);
            else
                for (const SimMessage& m : answer.replies)
                    input += feed::ChunkBytes(kFramed, m.bytes);
            corpus.Add(input);
        }
        if (s.stored.isEmpty()) continue;
        // The download of the stored messages, part by part.
        QByteArray input = feed::ChunkBytes(kFramed | kDownloading, SimWire::DownloadStart());
        for (const SimStored& stored : s.stored)
            input += feed::ChunkBytes(kFramed, SimWire::DownloadMessage(stored)) +
                     feed::ChunkBytes(kFramed, SimWire::DownloadPartEnd());
        corpus.Add(input);
    }
    // An order confirmed and filled in two trades, framed and packed.
    const QByteArray order = OnWire(msgtest::DayBuy(2073, 1, 86400 + 3600));
    OrderMessage confirmed = msgtest::DayBuy(2073, 1, 86400 + 3600);
    confirmed.dOrderNumber = ToWire(1.0);
    confirmed.lToken = ToWire(int32_t(1001));
    const QByteArray first = OnWire(TradeStorm::Fill(1, 101, 1));
    const QByteArray second = OnWire(TradeStorm::Fill(1, 102, 2));
    for (const uint8_t kind : {kFramed, kHolding})
        corpus.Add(feed::ChunkBytes(kind, OnWire(confirmed)) + feed::ChunkBytes(kFramed, first) +
                   feed::ChunkBytes(kFramed, second));
    corpus.Add(Packed({SimMessage{OnWire(confirmed)}, SimMessage{first}}));
    // Each code of the reply relay and the order windows in an order's layout.
    for (const int16_t code : CodesOf({27, 20, 21, 22})) {
        OrderMessage m = msgtest::DayBuy(code, 1, 86400 + 7200);
        m.lToken = ToWire(int32_t(1001));
        corpus.Add(feed::ChunkBytes(kFramed, OnWire(m)));
    }
    TradeMessage trade = TradeStorm::Fill(1, 103, 3);
    for (const int16_t code : {2222, 2282, 2287, 6013, 9002, 9004}) {
        trade.header.transCode = code;
        corpus.Add(feed::ChunkBytes(kFramed, OnWire(trade)));
    }
}

// Each scenario reply a window or engine of window_replies reads, to each of them, with its
// header in local order as the relay hands it on.
void WindowReplySeeds(const QList<Scenario>& scenarios, Corpus& corpus) {
    const auto add = [&](const SimAnswer& answer) {
        for (const SimMessage& m : answer.replies) {
            if (m.bytes.size() < qsizetype(sizeof(MessageHeader))) continue;
            QByteArray local = m.bytes;
            auto* header = reinterpret_cast<MessageHeader*>(local.data());
            gHandler.SwapMessageHeader(header);
            for (const window_replies::Route& r : window_replies::RoutesOf(header->transCode))
                corpus.Add(QByteArray(1, char(window_replies::FirstByte(r))) + local);
        }
    };
    for (const Scenario& s : scenarios) {
        for (const SimAnswer& answer : s.answers)
            add(answer);
        for (const QList<SimChosen>& chosen : s.chosen)
            for (const SimChosen& c : chosen)
                add(c.answer);
    }
}

QByteArray Built(const SimDatagram& datagram) {
    QByteArray records;
    for (const SimRecord& r : datagram.records)
        records += feed::ChunkBytes(r.compressed ? 1 : 0, r.message.bytes);
    return feed::ChunkBytes(kBuilt, records);
}

void BroadcastSeeds(const QList<Scenario>& scenarios, Corpus& corpus) {
    for (const Scenario& s : scenarios) {
        if (s.datagrams.isEmpty()) continue;
        QByteArray raw, built;
        for (const SimDatagram& d : s.datagrams) {
            raw += feed::ChunkBytes(kRaw, SimWire::Datagram(d));
            built += Built(d);
            corpus.Add(feed::ChunkBytes(kRaw, SimWire::Datagram(d)));
        }
        corpus.Add(raw);
        corpus.Add(built);
    }
    // Each code the broadcast windows take, in a record of its own and compressed, with room for
    // a few records of its layout.
    for (const int16_t code : CodesOf({5, 6, 8, 12, 14, 15, 16, 24, 58, 61})) {
        SimDatagram d;
        d.stream = 6;
        QByteArray m = Skeleton(code, 512);
        m[40] = 0;
        m[41] = 1;          // a record count of 1 where the layout has one
        m[44] = char(0x88); // token 35001 where the layout has a 32-bit token at 42
        m[45] = char(0xB9);
        d.records.append(SimRecord{SimMessage{m}, (code & 1) != 0});
        corpus.Add(Built(d));
    }
}

// The report downloads of the scenarios, to each generator: every reply of an answer from its
// first report header (record type 'H' after the message header) on, with the headers in local
// order as the report window hands the packets on.
void ReportSeeds(const QList<Scenario>& scenarios, Corpus& corpus) {
    constexpr qsizetype kRecordType = sizeof(MessageHeader);
    const auto add = [&](const SimAnswer& answer) {
        QByteArray packets[2];
        bool report = false;
        for (const SimMessage& m : answer.replies) {
            if (m.bytes.size() <= kRecordType) continue;
            report = report || m.bytes[kRecordType] == 'H';
            if (!report) continue;
            QByteArray local = m.bytes;
            gHandler.SwapMessageHeader(reinterpret_cast<MessageHeader*>(local.data()));
            for (const uint8_t market : {0, 1})
                packets[market] += feed::ChunkBytes(packets[market].isEmpty() ? market : 0, local);
        }
        for (const QByteArray& input : packets)
            corpus.Add(input);
    };
    for (const Scenario& s : scenarios) {
        for (const SimAnswer& answer : s.answers)
            add(answer);
        for (const QList<SimChosen>& chosen : s.chosen)
            for (const SimChosen& c : chosen)
                add(c.answer);
    }
}

// Report downloads of the currency-derivatives market that the scenarios lack, each a header, a
// packet of two records (their contract named, the rest zero) and the trailer: the open orders,
// the order log, the market statistics, the spread statistics, the spread order log and the
// spread trades.
void BuiltReportSeeds(Corpus& corpus) {
    const auto packet = [](int16_t code, char type, int size) {
        QByteArray p(size, '\0');
        MessageHeader header{};
        header.transCode = code;
        header.length = int16_t(size);
        std::memcpy(p.data(), &header, sizeof header);
        p[qsizetype(sizeof header)] = type;
        return p;
    };
    const auto put16 = [](QByteArray& p, qsizetype at, int v) {
        Wire::PutU16(reinterpret_cast<uint8_t*>(p.data()) + at, uint16_t(v));
    };
    const auto put32 = [](QByteArray& p, qsizetype at, int32_t v) {
        Wire::PutU32(reinterpret_cast<uint8_t*>(p.data()) + at, uint32_t(v));
    };
    const struct {
        int16_t code;
        qsizetype fixed;   // the record packet's fixed part
        qsizetype countAt; // its record count
        qsizetype record;
        bool contract; // records that start with an order's or a trade's contract
    } streams[] = {
        {ReportCode::kOpenOrders, sizeof(ReportRecordPacket),
         offsetof(ReportRecordPacket, recordCount), sizeof(ReportOrderRecord), true},
        {ReportCode::kOrderLog, sizeof(ReportRecordPacket),
         offsetof(ReportRecordPacket, recordCount), sizeof(ReportOrderRecord), true},
        {ReportCode::kMarketStatistics, sizeof(StatisticsRecordPacket),
         offsetof(StatisticsRecordPacket, recordCount), sizeof(StatisticsRecord), false},
        {ReportCode::kSpreadMarketStatistics, sizeof(StatisticsRecordPacket),
         offsetof(StatisticsRecordPacket, recordCount), sizeof(SpreadStatisticsRecord), false},
        {ReportCode::kSpreadOrderLog, sizeof(ReportRecordPacket),
         offsetof(ReportRecordPacket, recordCount), sizeof(SpreadReportRecord), true},
        {ReportCode::kSpreadTradesToday, sizeof(ReportRecordPacket),
         offsetof(ReportRecordPacket, recordCount), sizeof(ReportTradeRecord), true},
    };
    for (const auto& s : streams) {
        QByteArray header = packet(s.code, 'H', sizeof(ReportHeaderPacket));
        put32(header, offsetof(ReportHeaderPacket, reportDate), 1457200800);
        std::memcpy(header.data() + offsetof(ReportHeaderPacket, tmId), "12345", 5);
        put32(header, offsetof(ReportHeaderPacket, userId), 7);
        QByteArray records = packet(s.code, 'R', int(s.fixed + 2 * s.record));
        put16(records, s.countAt, 2);
        for (qsizetype at = s.fixed; at < records.size(); at += s.record) {
            records.replace(at, 16,
                            "FUTCUR"
                            "USDINR    ");
            if (s.contract) put32(records, at + offsetof(ReportOrderRecord, strike), -1);
        }
        corpus.Add(feed::ChunkBytes(0, header) + feed::ChunkBytes(0, records) +
                   feed::ChunkBytes(0, packet(s.code, 'T', sizeof(ReportRecordPacket))));
    }
}

// What an XOT peer sends once it has accepted the call, after the two bytes that choose the size
// of the receives: replies in data packets joined by the more-data mark, flow control, an
// interrupt, a reset and a clear, a packet of another channel and a header of another version.
void XotSeeds(Corpus& corpus) {
    const auto message = [](int length) {
        QByteArray m(length, '\0');
        for (int i = 0; i < length; ++i)
            m[i] = char('A' + i % 26);
        return m;
    };
    // One message in packets of 128 bytes, the first sent as P(S) ps.
    const auto packets = [](const QByteArray& m, int ps) {
        QByteArray out;
        for (qsizetype at = 0; at < m.size(); at += x25::kPacketSize) {
            const int n = int(std::min<qsizetype>(x25::kPacketSize, m.size() - at));
            out += xot::Framed(xot::Data(1, ps, 0, at + n < m.size(), m.constData() + at, n));
            ps = (ps + 1) & 7;
        }
        return out;
    };
    const auto size = [](int bytes) {
        return QByteArray(1, char(bytes >> 8)) + char(bytes & 0xFF);
    };
    const QByteArray reply = packets(message(530), 0);
    corpus.Add(size(1024) + reply);
    corpus.Add(size(512) + reply); // longer than the receive
    corpus.Add(size(1024) + packets(message(40), 0) + packets(message(300), 1));
    corpus.Add(size(256) + xot::Framed(xot::ReceiveReady(1, 0)) +
               xot::Framed(xot::Control(1, xot::kReceiveNotReady)) +
               xot::Framed(xot::Control(1, xot::kInterrupt) + 'I') + packets(message(60), 0));
    corpus.Add(size(256) + packets(message(60), 0) +
               xot::Framed(xot::WithCause(1, xot::kResetRequest, 5, 0)));
    corpus.Add(size(256) + xot::Framed(xot::WithCause(1, xot::kClearRequest, 9, 122)));
    corpus.Add(size(256) + xot::Framed(xot::Control(2, xot::kReceiveReady)));
    corpus.Add(size(256) + xot::Framed(xot::Control(1, xot::kDiagnostic) + char(38)) +
               QByteArray("\x00\x01\x00\x03\x10\x01\x01", 7));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <folder>\n");
        return 2;
    }
    QList<Scenario> scenarios;
    const QDir folder(SourcePath("tools/hostsim/scenarios"));
    for (const QString& name : folder.entryList({QStringLiteral("*.txt")}, QDir::Files)) {
        Scenario s;
        QString error;
        if (!s.LoadFile(folder.filePath(name), &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        scenarios.append(s);
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    Corpus replies(out + QStringLiteral("/replies"));
    Corpus windowReplies(out + QStringLiteral("/window_replies"));
    Corpus broadcast(out + QStringLiteral("/broadcast"));
    Corpus reports(out + QStringLiteral("/reports"));
    Corpus xotPeer(out + QStringLiteral("/xot"));
    ReplySeeds(scenarios, replies);
    WindowReplySeeds(scenarios, windowReplies);
    BroadcastSeeds(scenarios, broadcast);
    ReportSeeds(scenarios, reports);
    BuiltReportSeeds(reports);
    XotSeeds(xotPeer);
    std::printf("%d reply seeds, %d window reply seeds, %d broadcast seeds, %d report seeds, %d "
                "XOT seeds\n",
                replies.Count(), windowReplies.Count(), broadcast.Count(), reports.Count(),
                xotPeer.Count());
    return 0;
}
