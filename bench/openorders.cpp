// The open orders report of a corporate manager: 100,000 order records in packets of two, as
// the host sends them, in 50 contracts of two branches and ten dealers.
// - OpenOrdersReport: the generator's header, record packets and closing lines into the report
//   and data files;
// - BareQFileLines: the floor, the same lines (taken from the generator's files beforehand)
//   written with QFile, one write a line; the files it writes are checked against the
//   generator's byte for byte.
#include "bench/BenchOnce.h"
#include "platform/fs/Drives.h"
#include "reports/DerivReportGenerator.h"
#include "services/DataPaths.h"

#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// Must divide by 50, by 10 and by kPerPacket: the contract and dealer of a record come from
// dividing its index by kRecords / 50 and kRecords / 10, which must not be zero.
const int kRecords = BenchOnce() ? 2000 : 100000;
constexpr int kPerPacket = 2;
constexpr qint64 kDay = 86400;
// 20517 days lead from 1 January 1970 to 5 March 2026 and 3652 from there to 1 January 1980, so
// the difference counts from 1980.
constexpr qint64 kMarch5 = (20517 - 3652) * kDay; // 5 March 2026 in host time

// Writes the low 16 bits high byte first: 1821 becomes 07 1D. The two bytes must already exist in
// the array.
void PutI16(QByteArray& b, int at, int v) {
    b[at] = char(v >> 8);
    b[at + 1] = char(v);
}
// Writes the low 32 bits high byte first, so -1 becomes four FF bytes. The wide parameter lets
// times be computed in 64 bits before they are cut.
void PutI32(QByteArray& b, int at, qint64 v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(quint32(v) >> (24 - 8 * i));
}
// Copies the characters without a closing zero; the rest of the field keeps the zeros from Packet.
// The length is not checked against the field: "12345" at 48 fills it exactly up to the name at
// 53.
void PutText(QByteArray& b, int at, const char* text) {
    std::memcpy(b.data() + at, text, std::strlen(text));
}
// Makes a zeroed packet with its header and the type letter at byte 40, which WriteReport uses to
// tell 'H' from 'R'. The header is copied in the machine's own byte order, unlike the body fields.
// The size must fit 16 bits; a record packet has 72 + 2 * 166 = 404 bytes.
QByteArray Packet(int code, char type, int size) {
    QByteArray b(size, '\0');
    MessageHeader header{};
    header.transCode = std::int16_t(code);
    header.length = std::int16_t(size);
    std::memcpy(b.data(), &header, sizeof header);
    b[40] = type;
    return b;
}

// Builds the whole input in advance: one 'H' packet, then kRecords / 2 packets of type 'R'. The
// header must stay first, because the report files are opened when it is handled.
std::vector<QByteArray> Stream() {
    std::vector<QByteArray> packets;
    QByteArray header = Packet(1821, 'H', 108);
    PutI32(header, 42, kMarch5 + 18 * 3600);
    PutI16(header, 46, 4);
    PutText(header, 48, "12345");
    PutText(header, 53, "ZOVA SECURITIES PVT LTD");
    PutI32(header, 78, 7);
    packets.push_back(header);
    for (int first = 0; first < kRecords; first += kPerPacket) {
        QByteArray p = Packet(1821, 'R', 72 + 166 * kPerPacket);
        // The branch belongs to the packet and not to the record, so it changes only between
        // packets: the first half of the records is branch 3, the rest branch 4.
        const int branch = first < kRecords / 2 ? 3 : 4;
        PutI16(p, 42, branch);
        PutText(p, 44, branch == 3 ? "MUMBAI MAIN" : "DELHI");
        PutI16(p, 70, kPerPacket);
        for (int k = 0; k < kPerPacket; ++k) {
            const int i = first + k;
            const int at = 72 + 166 * k;
            PutText(p, at, i % 2 ? "OPTCUR" : "FUTCUR");
            PutText(p, at + 6, "USDINR");
            // Expiries run from 22 to 71 days after 5 March in blocks of consecutive records. With
            // 100,000 records a block is 2000 long, so record 2000 is the first to expire on day
            // 23.
            PutI32(p, at + 16, kMarch5 + (22 + i / (kRecords / 50)) * kDay);
            PutI32(p, at + 20, i % 2 ? 835000000 : -1);
            PutText(p, at + 24, i % 2 ? "CE" : "XX");
            PutI16(p, at + 28, 1);
            // A double holds whole numbers of this size exactly, so all order numbers stay
            // distinct. Its bits are taken out with memcpy and written high byte first, like the
            // integers.
            const double number = 1000000000000000.0 + i;
            quint64 bits;
            std::memcpy(&bits, &number, 8);
            for (int j = 0; j < 8; ++j)
                p[at + 30 + j] = char(bits >> (56 - 8 * j));
            PutI32(p, at + 38, 1000 + i % 100);
            PutI32(p, at + 42, 1000);
            PutI32(p, at + 54, 830000000 + i % 1000 * 25000);
            PutText(p, at + 70, "ACC1");
            PutText(p, at + 104, "O");
            PutText(p, at + 106, "12345");
            PutI32(p, at + 118, kMarch5 + 10 * 3600 + i % 3600);
            // Dealers 7 to 16 take a tenth of the records each, in order. Record 50,000 starts
            // dealer 12 just where the branch changes, so no dealer appears in both branches.
            PutI32(p, at + 148, 7 + (i / (kRecords / 10)));
            PutI16(p, at + 152, i % 3 ? 1 : 2);
            PutI16(p, at + 156, 1);
            PutI16(p, at + 164, 0x0008);
        }
        packets.push_back(p);
    }
    return packets;
}

// Holds the temporary folder, the ready-made packets and the paths of the last report. The folder
// is the first member, so it is destroyed last, and QTemporaryDir then removes it with its files.
struct Env {
    QTemporaryDir dir;
    std::vector<QByteArray> packets = Stream();
    QString reportPath, dataPath;
    Env() {
        // Set before the drives are made, so that they are placed under the temporary folder.
        qputenv("ZOVA_DRIVES", dir.filePath(QStringLiteral("drives")).toLocal8Bit());
        zfs::EnsureStandardDrives();
        DataPaths::Inputs inputs;
        inputs.dataDrive = [](int) { return QStringLiteral("D"); };
        inputs.userId = [](int) { return 7; };
        DataPaths::SetInputs(std::move(inputs));
    }
};
Env& TheEnv() {
    static Env env;
    return env;
}

// One report through the generator; false when a file could not be opened.
bool WriteReport(Env& env) {
    CDerivReportGenerator g;
    for (const QByteArray& p : env.packets) {
        if (p[40] == 'H') {
            // The header must be processed before the opens, since the paths are read from the
            // generator's state. Their native forms are kept in env so that the files can be read
            // back with plain QFile.
            g.ProcessReportHeader(p);
            env.reportPath = zfs::NativePath(g.State().reportPath);
            env.dataPath = zfs::NativePath(g.State().dataPath);
            if (!g.OpenReportFile(g.ReportFile(), g.State().reportPath, 4) ||
                !g.OpenReportFile(g.DataFile(), g.State().dataPath, 4))
                return false;
        } else {
            // Every record packet goes through these two calls in this order, the packet's opening
            // first and then its records.
            g.BeginRecordPacket(p);
            g.WriteOpenOrderRecords(p);
        }
    }
    g.WriteClosingTotals();
    g.WriteEndOfReport(1821);
    return true;
}

QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void OpenOrdersReport(benchmark::State& state) {
    // The packets are built here, before the loop, so making them is not part of the measured
    // time.
    Env& env = TheEnv();
    for (auto _ : state) {
        if (!WriteReport(env)) state.SkipWithError("the report files could not be opened");
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(OpenOrdersReport)->Unit(benchmark::kMillisecond);

void BareQFileLines(benchmark::State& state) {
    Env& env = TheEnv();
    // Writes a report of its own first, so this benchmark does not depend on OpenOrdersReport
    // having run.
    if (!WriteReport(env)) {
        state.SkipWithError("the report files could not be opened");
        return;
    }
    const QByteArray report = Read(env.reportPath);
    const QByteArray data = Read(env.dataPath);
    // The lines as the disk holds them, each with its line end.
    auto lines = [](const QByteArray& text) {
        QList<QByteArray> out;
        qsizetype from = 0;
        while (from < text.size()) {
            qsizetype end = text.indexOf('\n', from);
            // A last piece without a line end is kept as it is, so the pieces always join up to
            // the original: "a\nb" gives "a\n" and "b".
            end = end < 0 ? text.size() : end + 1;
            out.append(text.mid(from, end - from));
            from = end;
        }
        return out;
    };
    const QList<QByteArray> reportLines = lines(report);
    const QList<QByteArray> dataLines = lines(data);
    const QString bareReport = env.dir.filePath(QStringLiteral("bare.OO"));
    const QString bareData = env.dir.filePath(QStringLiteral("bare.OD"));
    for (auto _ : state) {
        // Opened and closed within the pass, so the final flush is measured too and the files are
        // complete when they are compared after the loop.
        QFile r(bareReport), d(bareData);
        if (!r.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            !d.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            state.SkipWithError("the bare files could not be opened");
            break;
        }
        for (const QByteArray& line : reportLines)
            r.write(line);
        for (const QByteArray& line : dataLines)
            d.write(line);
    }
    if (Read(bareReport) != report || Read(bareData) != data)
        state.SkipWithError("the bare files differ from the generator's");
    // Counts records, not lines, so the rate can be set beside that of OpenOrdersReport.
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BareQFileLines)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
