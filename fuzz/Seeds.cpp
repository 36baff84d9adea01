// fuzz_seeds <folder>: writes the seed corpora of the harnesses into <folder>/replies,
// <folder>/window_replies and <folder>/broadcast, in the harnesses' input form (FuzzSupport.h,
// WindowReplyInput.h), from the real message layouts: the simulator's scenarios (replies, packed
// replies, the message-area download, broadcast datagrams), the order and trade confirmations the
// tests build, and one message of each code the routing tables send to the windows the harnesses
// drive.

#include "fuzz/WindowReplyInput.h"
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
    ReplySeeds(scenarios, replies);
    WindowReplySeeds(scenarios, windowReplies);
    BroadcastSeeds(scenarios, broadcast);
    std::printf("%d reply seeds, %d window reply seeds, %d broadcast seeds\n", replies.Count(),
                windowReplies.Count(), broadcast.Count());
    return 0;
}
