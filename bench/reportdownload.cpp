// A dealer's download of the trades done today (1827) with 5,000 trade records, from the request
// to the last file closed, beside a bare loop in the same run:
// - ProgramDownload: the report window (kind 42) asks for the download over its report
//   connection, an X.25 call through the simulator's XOT peer; the simulator answers 1901 and
//   sends the header, 1,250 record packets of four trades and the trailer; the window keeps
//   them in its spool and, when the host clears the call after the trailer's acknowledgement,
//   replays them through the derivatives report generator into the report and data files.
// - BareDownload, a floor: the same call on a plain socket, the same packets (the same bytes)
//   read and reassembled from the XOT stream, and the same lines formatted with snprintf and
//   written with write(2) in 64 KB blocks as they come; the trailer acknowledged as the window
//   does. It keeps no spool, shows no progress and makes neither the report's stored copy nor
//   the request file. Its files are checked against the program's byte for byte.
// Each side checks its output: the data file holds one line per record, the report file its end
// line. Both figures are warm: one download of each goes before the timed ones. The simulator
// runs on a thread of its own, the report connection on another.

#include "shell/ReportDownload.h"
#include "bench/BenchExchange.h"
#include "bench/BenchOnce.h"
#include "bench/BenchSocket.h"
#include "bench/WidgetBenchMain.h"
#include "comm/InteractiveNetworkWnd.h"
#include "comm/NetworkSite.h"
#include "platform/fs/Drives.h"
#include "platform/registry/Registry.h"
#include "platform/x25/X25.h"
#include "platform/x25/XotPacket.h"
#include "reports/ReportWnd.h"
#include "services/DataPaths.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "tests/platform/WinTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// BenchOnce is asked at run time, so this is a const set at start-up and not a constexpr. The
// quick run's 400 records make 100 record packets, the full 5,000 make 1,250.
const int kRdRecords = BenchOnce() ? 400 : 5000;
constexpr int kRdPerPacket = 4;
constexpr int kRdRecordSize = 96;
// The first record of a packet starts at this offset, and record k at 72 + 96 * k. A full packet
// is therefore 72 + 4 * 96 = 456 bytes.
constexpr int kRdFixed = 72; // header, record type, branch, its name, the count
constexpr int kRdCode = 1827;
constexpr int kRdContracts = 5;
constexpr qint64 kRdDay = 86400;
// 20517 is the day number of 5 March 2026 counted from 1970 and 3652 that of 1 January 1980. The
// difference, 16865 days, gives 1,457,136,000 seconds, which still fits the signed 32-bit field it
// travels in.
constexpr qint64 kRdMarch5 = (20517 - 3652) * kRdDay; // 5 March 2026 in host time
// The same 3652 days in seconds, added to a host time to get a Unix time.
constexpr qint64 kRdHostEpoch = 315532800; // 1 January 1980, host times are the exchange's clock
constexpr int kRdReportKind = 42;
constexpr int kRdLinesPerPage = 60;
constexpr int kRdLineWidth = 155;

// Rounds the record packets up, so a last packet that is not full still counts: 5,000 records give
// 1,250 + 2 = 1,252. The trailer carries this number and both benchmarks wait for or compare with
// it, so it must agree with what RdBodies builds.
int RdPackets() {
    return (kRdRecords + kRdPerPacket - 1) / kRdPerPacket + 2; // with the header and trailer
}

// --- the download the simulator sends ---

void RdI16(QByteArray& b, int at, int v) {
    // Numbers go out high byte first, whatever the order of the machine; RdBe16 reads them back.
    b[at] = char(v >> 8);
    b[at + 1] = char(v);
}
// Takes 64 bits so that the time sums need no casts, and keeps the low 32. A strike of -1 becomes
// four FF bytes and reads back as -1.
void RdI32(QByteArray& b, int at, qint64 v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(quint32(v) >> (24 - 8 * i));
}
void RdText(QByteArray& b, int at, const char* text) {
    // Copies no terminating NUL. The field ends by the zeros RdBody filled in, so the text must
    // fit its field and a field must not be written twice with a shorter text.
    std::memcpy(b.data() + at, text, std::strlen(text));
}
// A message as the host sends it: the body only, the simulator writes the header.
QByteArray RdBody(char type, int size) {
    // The zero fill gives each field that is not written the value 0 or an empty text. Byte 40,
    // the first after the message header, tells the packet types H, R and T apart.
    QByteArray b(size, '\0');
    b[40] = type;
    return b;
}

// Strike and price count units of 0.0000001: 832500000 is 83.25. A strike of -1 and the option
// type "XX" mark a contract without them, and the writer below leaves both out.
struct RdContract {
    const char* instrument;
    const char* symbol;
    std::int32_t strike;
    const char* optionType;
    std::int32_t price;
};
// The one option in the list makes the run pass through the lines with a strike and an option type
// too.
constexpr RdContract kRdContractList[kRdContracts] = {
    {"FUTCUR", "USDINR", -1, "XX", 832500000},
    {"FUTCUR", "EURINR", -1, "XX", 902500000},
    {"FUTCUR", "GBPINR", -1, "XX", 1052500000},
    {"FUTCUR", "JPYINR", -1, "XX", 5525000},
    {"OPTCUR", "USDINR", 835000000, "CE", 1250000}};

// Builds the messages in the order they are sent. The offsets here are the ones RdBareReport and
// RdBareDownload read, so a field moved here has to be moved there.
std::vector<QByteArray> RdBodies() {
    std::vector<QByteArray> bodies;
    QByteArray header = RdBody('H', 108);
    // The report's date and time. Its day and month also go into the names of the files.
    RdI32(header, 42, kRdMarch5 + 18 * 3600);
    RdI16(header, 46, 0); // a dealer
    RdText(header, 48, "12345");
    RdText(header, 53, "ZOVA SECURITIES PVT LTD");
    RdI32(header, 78, 7);
    RdText(header, 82, "RAVI KUMAR");
    bodies.push_back(header);
    for (int first = 0; first < kRdRecords; first += kRdPerPacket) {
        // The last packet takes what is left when the records do not divide by four.
        const int count = std::min(kRdPerPacket, kRdRecords - first);
        QByteArray p = RdBody('R', kRdFixed + kRdRecordSize * count);
        RdI16(p, 42, 3);
        RdText(p, 44, "MUMBAI MAIN");
        RdI16(p, 70, count);
        for (int k = 0; k < count; ++k) {
            const int i = first + k;
            // Spreads the contracts in five equal runs: of 5,000 records, 0 to 999 get the first
            // contract and 4,999 gets 4999 * 5 / 5000 = 4, the last. Records of one contract stay
            // together, so the report has one heading for each and not one for each trade.
            const RdContract& c = kRdContractList[i * kRdContracts / kRdRecords];
            const int at = kRdFixed + kRdRecordSize * k;
            RdText(p, at, c.instrument);
            RdText(p, at + 6, c.symbol);
            RdI32(p, at + 16, kRdMarch5 + 22 * kRdDay);
            RdI32(p, at + 20, c.strike);
            RdText(p, at + 24, c.optionType);
            RdI16(p, at + 28, 1);
            RdI32(p, at + 30, 100 + (i * 37) % 5000);
            // Adds at most 399 * 2500 = 997,500 units, just under 0.10, so prices vary and the
            // largest still fits 32 bits.
            RdI32(p, at + 34, c.price + (i % 400) * 2500);
            // Order numbers travel as doubles. Thirteen digits are well within the whole numbers a
            // double holds exactly, so no digit is lost on the way to the report.
            const double order = 1000000000000.0 + i;
            quint64 bits;
            std::memcpy(&bits, &order, 8);
            // The eight bytes of the double go high byte first, as RdBeDouble puts them together.
            for (int j = 0; j < 8; ++j)
                p[at + 38 + j] = char(bits >> (56 - 8 * j));
            RdI32(p, at + 46, 7);
            RdI16(p, at + 50, 1 + i % 2);
            RdText(p, at + 52, i % 3 ? "ACC1" : "ACC2");
            // "12345" is the dealer's own member number, which the report leaves blank. One record
            // in ten names another participant, so both forms of the second trade line occur.
            RdText(p, at + 62, i % 10 ? "12345" : "PART0001");
            RdI32(p, at + 80, kRdMarch5 + 9 * 3600 + i);
            // Bit 0x80 prints as OPEN and its absence as CLOSE; bit 0x10 prints as COVERED, else
            // UNCOVERED.
            p[at + 84] = char((i % 2 ? 0x80 : 0) | (i % 3 == 0 ? 0x10 : 0));
            // 5 prints as TMOD and 6 as TCXL. The test for 50 comes first, so record 350, a
            // multiple of both, gets 5. Activity 7 is not used here: the writer drops such a
            // record, and the count of data lines would no longer match the records.
            RdI16(p, at + 86, i % 50 == 0 ? 5 : i % 70 == 0 ? 6 : 2);
            RdI32(p, at + 88, 100000 + i);
            // Trade times start at 09:00:00 and go up by a second: record 4,999 was traded at
            // 10:23:19.
            RdI32(p, at + 92, kRdMarch5 + 9 * 3600 + i);
        }
        bodies.push_back(p);
    }
    QByteArray trailer = RdBody('T', 72);
    // The count includes the trailer itself, as RdPackets does.
    RdI32(trailer, 42, RdPackets());
    bodies.push_back(trailer);
    return bodies;
}

// The scenario: 1900 answered by the dealer's 1901 and the download; the trailer's
// acknowledgement (1827) by clearing the call.
QString RdScenario() {
    QString text = QStringLiteral("on 1900\nreply 1901 size 214\nint16 158 0\n");
    // The size is that of the whole message, but the hex starts at offset 40: the first 40 bytes
    // are the header the simulator fills in. Replies stand in the text in the order of RdBodies,
    // header first and trailer last.
    for (const QByteArray& body : RdBodies())
        text += QStringLiteral("reply %1 size %2\nhex 40 %3\n")
                    .arg(kRdCode)
                    .arg(body.size())
                    .arg(QString::fromLatin1(body.mid(40).toHex()));
    text += QStringLiteral("on %1\nclose\n").arg(kRdCode);
    return text;
}

// A file that cannot be opened reads as empty. RdCheck then reports it, since an empty data file
// holds no lines.
QByteArray RdRead(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// --- the program ---

class RdSite : public CNetworkSite {
public:
    // Names the report window for its own kind only, and only once the fixture has stored the
    // handle; before that, or for another kind, the answer is no windows.
    int KindWindows(int kind, win::HWND* out) const override {
        if (kind != kRdReportKind || !reports) return 0;
        out[0] = reports;
        return 1;
    }
    InteractiveLinkProfile ReportLinkProfile(int) const override { return profile; }
    win::HWND reports = 0;
    InteractiveLinkProfile profile;
};

// Shared by both benchmarks. The order of the members matters: the old variables are read before
// the constructor's body changes them, and the temporary folder, declared first, is removed last,
// after the objects that may still use files in it.
struct RdFixture {
    QTemporaryDir dir;
    QByteArray oldRegistry = qgetenv("ZOVA_REGISTRY");
    QByteArray oldDrives = qgetenv("ZOVA_DRIVES");
    BenchExchange exchange{[](CHostSimulator& sim) {
        Scenario scenario;
        scenario.Parse(RdScenario(), QStringLiteral("reportdownload"), nullptr);
        sim.Load(scenario);
    }};
    quint16 xotPort = 0;
    RdSite site;
    // The mask has one bit for each window kind, from kind 30 at bit 1: kind 42 gives 42 - 30 + 1
    // = 13. Both the answer to the request and the download itself are routed to the report
    // window.
    TxRouteEntry entries[2] = {{1827, 1u << (kRdReportKind - 30 + 1), 1},
                               {1901, 1u << (kRdReportKind - 30 + 1), 1}};
    TxRouteTables routes;
    // The thread of the report connection. The link is both made and destroyed on it, through Run.
    wintest::Worker network;
    std::unique_ptr<CInteractiveNetworkWnd> link;
    std::unique_ptr<win::Final<CReportWnd>> reports;
    QString reportPath, dataPath; // the program's files, once written
    QString bareFolder;

    RdFixture() {
        // Both variables must point into the temporary folder before the drives are made and the
        // settings saved, or the run would work on the user's own.
        qputenv("ZOVA_REGISTRY", dir.filePath(QStringLiteral("registry.reg")).toLocal8Bit());
        qputenv("ZOVA_DRIVES", dir.filePath(QStringLiteral("drives")).toLocal8Bit());
        zfs::EnsureStandardDrives();
        DataPaths::Inputs inputs;
        inputs.dataDrive = [](int) { return QStringLiteral("D"); };
        inputs.userId = [](int) { return 7; };
        // Only market 1 has a name, which is the market the request and the connection use.
        inputs.marketName = [](int market) {
            return market == 1 ? QStringLiteral("CD") : QString();
        };
        DataPaths::SetInputs(std::move(inputs));
        bareFolder = dir.filePath(QStringLiteral("bare"));
        QDir().mkpath(bareFolder);
        // The dealer chose once not to print interactive reports: nothing asks.
        CConfigStore& store = gApp.m_ConfigStores[1];
        store.m_UserSettings.IntRptPrint = 0;
        store.SaveUserSettings(QStringLiteral("7"), 1);

        // The simulator lives on its own thread, so the call is queued there. The blocking form
        // waits for it, which makes xotPort ready for the profile below. Port 0 means it does not
        // listen; the benchmarks check for that before they start.
        QMetaObject::invokeMethod(
            &exchange.sim, [&] { xotPort = exchange.sim.ListenXot() ? exchange.sim.XotPort() : 0; },
            Qt::BlockingQueuedConnection);
        // Built after the simulator listens because it holds the port. The two X.25 addresses and
        // the call's user data are the same as in RdBareDownload, so both sides place the same
        // call.
        site.profile = InteractiveLinkProfile{QStringLiteral("X25"),
                                              {},
                                              {},
                                              {},
                                              QStringLiteral("40020001"),
                                              QStringLiteral("40010001"),
                                              QStringLiteral("ZOVA_rpt"),
                                              QStringLiteral("127.0.0.1:%1").arg(xotPort)};
        SetNetworkSite(&site);
        // The table only refers to the entries by a span, so they are a member of the fixture and
        // live as long as the routes.
        routes.tables[1] = std::span<const TxRouteEntry>(entries, 2);
        reports = std::make_unique<win::Final<CReportWnd>>();
        reports->CreateHandle();
        // The site needs the handle before the connection is made, since it is through the site
        // that the window of kind 42 is found.
        site.reports = reports->GetSafeHwnd();
        network.Start();
        network.Run([&] { link = CreateReportNetworkWnd(1, routes, site.profile); });
        gApp.m_hReportNetworkWnd[1] = link->GetSafeHwnd();
    }
    ~RdFixture() {
        // Takes down in the reverse order: the handle is withdrawn first, the link goes on the
        // thread that made it, and only then does that thread stop. The window follows, and the
        // site is unset before it is destroyed with the fixture.
        gApp.m_hReportNetworkWnd[1] = 0;
        network.Run([&] { link.reset(); });
        network.Stop();
        reports.reset();
        SetNetworkSite(nullptr);
        // Settings not written yet go to the fixture's file while it exists, not at the exit,
        // which would make its folder again.
        zreg::RegFlushKey(zreg::HKEY_CURRENT_USER);
        RestoreEnv("ZOVA_REGISTRY", oldRegistry);
        RestoreEnv("ZOVA_DRIVES", oldDrives);
    }
    static void RestoreEnv(const char* name, const QByteArray& value) {
        // A null value stands for a variable that was not set, which is something else than one
        // set to an empty text.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

    // One download through the report window, to its files; false when it did not finish
    // within a minute.
    bool Download() {
        ReportDownloadRequest request;
        request.market = 1;
        request.userId = QStringLiteral("7");
        request.tmId = QStringLiteral("12345");
        request.password = QStringLiteral("Dealer#1");
        const QByteArray block = PackReportDownloadRequest(request);
        CDerivReportGenerator& generator = reports->DerivGenerator();
        const int packets = RdPackets();
        // The files of the download before: the new data file shows that this one has ended.
        if (!dataPath.isEmpty()) QFile::remove(dataPath);
        if (!gHandler.PostDataMessage(reports->GetSafeHwnd(), Msg::StartReportDownload, 0,
                                      block.constData(), int(block.size())))
            return false;
        // Done takes the full packet count, the generator's flag cleared and, from the second
        // download on, the data file back in place. The count and the flag may still stand as the
        // last download left them, so they are not enough alone. On the first download no path is
        // known yet and the first two decide.
        const bool done = wintest::PumpUntil([&] {
            return reports->PacketsReceived() == packets && !generator.GetDownloadFlag(2) &&
                   (dataPath.isEmpty() || QFile::exists(dataPath));
        });
        reports->StatusDialog().hide();
        // The generator gives paths on the emulated drives; they are turned into native ones for
        // QFile. BareDownload looks at reportPath to see whether a program download has been made.
        reportPath = zfs::NativePath(generator.State().reportPath);
        dataPath = zfs::NativePath(generator.State().dataPath);
        return done;
    }
};

RdFixture& Rd() {
    return SharedFixture<RdFixture>();
}

// The error of a download's files, or null: one data line per record, the report's end line.
const char* RdCheck(const QByteArray& report, const QByteArray& data) {
    // The count alone is checked here. The contents are compared in BareDownload, file against
    // file.
    if (data.count('\n') != kRdRecords) return "the data file does not hold every record";
    if (!report.contains("******   END OF TRADES DONE TODAY REPORT ******"))
        return "the report file has no end line";
    return nullptr;
}

void ProgramDownload(benchmark::State& state) {
    RdFixture& f = Rd();
    if (f.xotPort == 0) {
        state.SkipWithError("the simulator's XOT peer does not listen");
        return;
    }
    // Warm: the first call and the status dialog's first showing go before the timed ones (not
    // when the tests run each benchmark once).
    if (!BenchOnce() && !f.Download()) {
        state.SkipWithError("the download did not finish");
        return;
    }
    for (auto _ : state) {
        // One iteration is a whole download, from the posted request until PumpUntil sees it
        // finished.
        if (!f.Download()) {
            state.SkipWithError("the download did not finish");
            return;
        }
    }
    // Checked after the loop, so that reading the files is not timed. Each download replaces the
    // files, so this looks at the last one.
    if (const char* error = RdCheck(RdRead(f.reportPath), RdRead(f.dataPath))) {
        state.SkipWithError(error);
        return;
    }
    state.SetItemsProcessed(state.iterations() * kRdRecords);
}
// Real time, because most of the work runs on other threads or is waiting, which the processor
// time of this thread would not show.
BENCHMARK(ProgramDownload)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(FixedCount(20));

// --- the bare loop ---

// The report's lines as the bare loop writes them: blank-filled lines of the report's width,
// each line end as CR LF, written out in 64 KB blocks.
class RdBareFile {
public:
    explicit RdBareFile(const std::string& path)
        : m_fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)) {
        // Room for a block and the piece that runs over its end, since Raw flushes only after a
        // whole piece is in. The buffer thus need not grow during the download.
        m_buffer.reserve(kBlock + 4096);
    }
    // After an explicit Close this does nothing, as m_fd is then -1.
    ~RdBareFile() { Close(); }
    bool Ok() const { return m_fd >= 0 && !m_failed; }
    // Text as it stands, each '\n' written as CR LF.
    void Raw(const char* text, size_t length) {
        // A '\r' in the text is kept as it is, so "\r\n" comes out as CR CR LF.
        for (size_t i = 0; i < length; ++i) {
            if (text[i] == '\n') m_buffer += '\r';
            m_buffer += text[i];
        }
        if (m_buffer.size() >= kBlock) Flush();
    }
    void Raw(const char* text) { Raw(text, std::strlen(text)); }
    bool Close() {
        // Also false on a second call or when the file was not opened, so a true result means that
        // this call wrote out the rest and closed it.
        if (m_fd < 0) return false;
        Flush();
        const bool closed = ::close(m_fd) == 0;
        m_fd = -1;
        return closed && !m_failed;
    }

private:
    static constexpr size_t kBlock = 65536;
    void Flush() {
        // write may take only part of the block, so the loop goes on from where it stopped. After
        // an error the rest is dropped and m_failed stays set, which Ok and Close report.
        for (size_t at = 0; at < m_buffer.size();) {
            const ssize_t n = ::write(m_fd, m_buffer.data() + at, m_buffer.size() - at);
            if (n <= 0) {
                m_failed = true;
                break;
            }
            at += size_t(n);
        }
        m_buffer.clear();
    }
    int m_fd;
    bool m_failed = false;
    std::string m_buffer;
};

int RdBe16(const char* p) {
    // The bytes go through unsigned types first, or a byte of 0x80 and up would spread its sign
    // over the other. The result is signed: FF FF gives -1.
    return std::int16_t((std::uint8_t(p[0]) << 8) | std::uint8_t(p[1]));
}
std::int32_t RdBe32(const char* p) {
    return std::int32_t((std::uint32_t(std::uint8_t(p[0])) << 24) |
                        (std::uint32_t(std::uint8_t(p[1])) << 16) |
                        (std::uint32_t(std::uint8_t(p[2])) << 8) | std::uint8_t(p[3]));
}
double RdBeDouble(const char* p) {
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits = bits << 8 | std::uint8_t(p[i]);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}
// A fixed-width text up to its trailing blanks and NULs.
std::string RdField(const char* p, int width) {
    // Stops at the first NUL or at the full width, so a text that fills its field needs no NUL.
    // Blanks are cut only at the end; "RAVI KUMAR" keeps the one inside.
    int n = 0;
    while (n < width && p[n] != '\0')
        ++n;
    while (n > 0 && p[n - 1] == ' ')
        --n;
    return std::string(p, size_t(n));
}
std::string RdFirstWord(const std::string& s) {
    // Without a blank, find returns npos and substr gives the whole text.
    return s.substr(0, s.find(' '));
}
struct RdCivil {
    char date[32];
    char time[32];
    int day, month;
};
RdCivil RdCivilOf(qint64 hostTime) {
    static const char* const months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                         "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    // Host times are already the exchange's clock, so gmtime_r is used and no time zone is
    // applied. 1,457,136,000 + 315,532,800 = 1,772,668,800 comes out as "05 MAR 2026" and
    // "00:00:00".
    const time_t t = time_t(hostTime + kRdHostEpoch);
    std::tm tm{};
    gmtime_r(&t, &tm);
    RdCivil c;
    std::snprintf(c.date, sizeof c.date, "%02d %3s %04d", tm.tm_mday, months[tm.tm_mon],
                  tm.tm_year + 1900);
    std::snprintf(c.time, sizeof c.time, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    c.day = tm.tm_mday;
    c.month = tm.tm_mon + 1;
    return c;
}

// The bare writer of the trades report: a dealer's, one branch, the layout of the report file.
class RdBareReport {
public:
    // Opens both files from the initialiser list, which works because Name is static and uses only
    // its arguments. The header must hold at least 82 bytes here; the caller has checked for 108.
    RdBareReport(const std::string& folder, const char* header)
        : m_reportDate(RdBe32(header + 42)), m_tmId(RdField(header + 48, 5)),
          m_tmName(RdField(header + 53, 25)), m_userId(RdBe32(header + 78)),
          m_report(Name(folder, header, "TD")), m_data(Name(folder, header, "TT")) {}
    bool Ok() const { return m_report.Ok() && m_data.Ok(); }

    void Packet(const char* p) {
        const int branch = RdBe16(p + 42);
        const int count = RdBe16(p + 70);
        // Branch and dealer are taken from the first packet and must be set before PageTop, which
        // prints them.
        if (m_branch == 0) m_branch = branch;
        if (m_firstRecord && count > 0) m_dealer = RdBe32(p + kRdFixed + 46);
        // True for the first packet only. The page opens with an empty line and the seven of
        // PageTop, so it starts at 8 lines; later pages, made by PageBreak, start at 7.
        if (m_pageLines <= 1) {
            m_report.Raw("\n");
            ++m_pageLines;
            PageTop();
        }
        if (m_pageLines > kRdLinesPerPage) PageBreak();
        m_firstRecord = false;
        for (int k = 0; k < count; ++k)
            Record(p + kRdFixed + kRdRecordSize * k, branch);
    }
    bool Finish() {
        Blank();
        Line();
        Blank();
        Put(20, "******   END OF TRADES DONE TODAY REPORT ******");
        m_report.Raw(m_line, kRdLineWidth);
        m_report.Raw("\n\f");
        // A single & on purpose: && would leave the data file unclosed when the report file fails.
        return m_report.Close() & m_data.Close();
    }

private:
    static std::string Name(const std::string& folder, const char* header, const char* suffix) {
        const RdCivil c = RdCivilOf(RdBe32(header + 42));
        char name[64];
        // Day, month and the user number in five digits: user 7 on 5 March gives "/050300007.DTD"
        // for the report and ".DTT" for the data.
        std::snprintf(name, sizeof name, "/%02d%02d%05d.D%s", c.day, c.month,
                      int(RdBe32(header + 78)), suffix);
        return folder + name;
    }
    void Blank() { std::memset(m_line, ' ', kRdLineWidth); }
    void Put(int column, const char* text, size_t length) {
        // A text that runs past the right edge is cut there. m_line has no terminating NUL, so it
        // is written out by its width and not as a string.
        std::memcpy(m_line + column, text, std::min<size_t>(length, size_t(kRdLineWidth - column)));
    }
    void Put(int column, const char* text) { Put(column, text, std::strlen(text)); }
    void Put(int column, const std::string& text) { Put(column, text.data(), text.size()); }
    // Sets the text so that it ends in column last: "5099" with last 44 starts at column 41.
    // Leading blanks from the number's format are dropped first, or they would overwrite what
    // stands to the left.
    void PutRight(int last, const char* text) {
        while (*text == ' ')
            ++text;
        Put(last + 1 - int(std::strlen(text)), text);
    }
    void Line() {
        // The line keeps its contents afterwards, so each new one starts with Blank.
        m_report.Raw(m_line, kRdLineWidth);
        m_report.Raw("\n", 1);
        ++m_pageLines;
    }
    void PageTop() {
        char n[32];
        Blank();
        Put(20, "ZOVA CURRENCY DERIVATIVES EXCHANGE LTD.");
        Line();
        // Raised before it is printed, so pages count from 1.
        ++m_page;
        Blank();
        Put(0, "TM ID  :");
        Put(9, m_tmId);
        Put(50, "PAGE        :");
        std::snprintf(n, sizeof n, "%d", m_page);
        Put(64, n);
        Line();
        Blank();
        Put(0, "TM NAME:");
        Put(9, m_tmName.substr(0, 24));
        Put(50, "REPORT DATE :");
        Put(64, RdCivilOf(m_reportDate).date);
        Line();
        Blank();
        Put(0, "USER ID:");
        // With a precision of 0 the number 0 prints as no digit at all, only the four blanks; 7
        // prints as "7" and three blanks.
        std::snprintf(n, sizeof n, "%-4.0d", int(m_userId));
        Put(12, n);
        Put(17, "DEALER");
        Line();
        Blank();
        Put(0, "BRANCH ID:");
        std::snprintf(n, sizeof n, "%-3.0d", m_branch);
        Put(12, n);
        Line();
        Blank();
        Put(0, "DEALER ID:");
        // The dealer is still 0 when the first packet held no records; the user of the header
        // stands in.
        std::snprintf(n, sizeof n, "%-5.0d", int(m_dealer != 0 ? m_dealer : m_userId));
        Put(12, n);
        Line();
        Blank();
        Put(20, "TRADES DONE TODAY REPORT");
        Line();
    }
    void PageBreak() {
        // The form feed goes out without a line end and is not counted, so the new page stands at
        // 7 lines after PageTop.
        m_report.Raw("\f", 1);
        m_pageLines = 0;
        PageTop();
    }
    void PageBreakUnlessFits(int n) {
        // With 54 lines on the page six more just fit; with 55 the page is broken.
        if (m_pageLines + n > kRdLinesPerPage) PageBreak();
    }
    void Totals() {
        Blank();
        Line();
        for (const char* side : {"BUY ", "SELL"}) {
            char text[32];
            Blank();
            std::snprintf(text, sizeof text, "%s QTY:", side);
            Put(27, text);
            Put(40, "        0");
            std::snprintf(text, sizeof text, "%s VALUE:", side);
            Put(51, text);
            Put(64, "      0.00");
            Line();
        }
        Blank();
        Line();
    }

    // Writes one trade: the totals and heading when the contract changes, two report lines and one
    // data line. The steps follow the program's output to the byte, as BareDownload compares the
    // files, so a change of a column or a page test here shows up as a difference.
    void Record(const char* r, int branch) {
        const std::string instrument = RdField(r, 6), symbol = RdField(r + 6, 10);
        const std::int32_t strike = RdBe32(r + 20);
        const std::string optionType = RdField(r + 24, 2);
        const int marketType = RdBe16(r + 28);
        const std::int32_t quantity = RdBe32(r + 30), price = RdBe32(r + 34);
        const double orderNumber = RdBeDouble(r + 38);
        const std::int32_t userId = RdBe32(r + 46);
        const int buySell = RdBe16(r + 50);
        const std::string account = RdField(r + 52, 10), participant = RdField(r + 62, 12);
        const int flags = std::uint8_t(r[84]);
        const int activity = RdBe16(r + 86);
        const std::int32_t tradeNumber = RdBe32(r + 88), tradeTime = RdBe32(r + 92);
        // Such a record leaves no trace in either file and does not count as a change of contract.
        if (activity == 7) return;
        const RdCivil expiry = RdCivilOf(RdBe32(r + 16));
        char strikeText[32];
        std::snprintf(strikeText, sizeof strikeText, "%.2f", double(strike) * 1e-7);
        const char* marketText = marketType == 1 ? "NORMAL MARKET" : "";

        // The contract and the market type, when they change.
        const std::string contract =
            instrument + '|' + symbol + '|' + expiry.date + '|' + strikeText + '|' + optionType;
        // The key holds its separators even if all its parts are empty, so an empty m_contract can
        // only mean that no trade has been written yet.
        const bool first = m_contract.empty();
        if (!first && contract != m_contract) {
            // These close the contract before, so the first heading has none. They are written
            // before the page test and stay on the old page.
            Totals();
            PageBreakUnlessFits(6);
        }
        if (contract != m_contract) {
            Blank();
            Put(0, instrument);
            Put(7, symbol);
            Put(19, expiry.date);
            if (strike != -1) Put(32, strikeText);
            if (optionType != "XX") Put(44, optionType);
            Line();
            // Tested again once the contract line is out: from 54 lines the test above passes, the
            // line makes 55, and 55 + 6 breaks the page here, between the contract and the market
            // text.
            if (!first) PageBreakUnlessFits(6);
            Blank();
            Put(0, marketText);
            Line();
            Blank();
            Line();
        }
        m_contract = contract;
        if (m_pageLines > kRdLinesPerPage) PageBreak();

        // The trade line.
        const double value = double(price) * 1e-7 * double(quantity);
        char order[40], trade[24], qty[24], priceText[24], valueText[40];
        // A width of 16 and no decimals: 1000000000000 comes out with three blanks before it. The
        // data line drops those blanks through trimmed, the report keeps them for its columns.
        std::snprintf(order, sizeof order, "%*.*f", 16, 0, orderNumber);
        std::snprintf(trade, sizeof trade, "%*.2ld", 8, long(tradeNumber));
        std::snprintf(qty, sizeof qty, "%9.0f", double(quantity));
        std::snprintf(priceText, sizeof priceText, "%3.7f", double(price) * 1e-7);
        // For record 0, 832500000 units are 83.25, and 100 of them give "   8325.00".
        std::snprintf(valueText, sizeof valueText, "%10.2f", value);
        const char* openClose = (flags & 0x80) ? "OPEN" : "CLOSE";
        const RdCivil at = RdCivilOf(tradeTime);
        Blank();
        Put(0, buySell == 1 ? "B" : "S");
        Put(4, openClose);
        Put(10, order);
        Put(27, trade);
        PutRight(44, qty);
        PutRight(56, priceText);
        Put(60, valueText);
        Put(72, at.time);
        Line();
        const char* activityText = activity == 5 ? "TMOD" : activity == 6 ? "TCXL" : "";
        Blank();
        if (RdFirstWord(account) != m_tmId) Put(0, account);
        if (RdFirstWord(participant) != m_tmId) {
            // Blank wipes the account just put, so the line shows the participant or the account
            // but not both. Record 0 has ACC2 and PART0001 and shows only PART0001.
            Blank();
            Put(18, participant);
        }
        if (activity == 5 || activity == 6) Put(31, activityText);
        Put(41, (flags & 0x10) ? "COVERED" : "UNCOVERED");
        m_report.Raw(m_line, kRdLineWidth);
        // Raw adds its own CR, so this line ends in CR CR LF, unlike those written by Line.
        m_report.Raw("\r\n", 2);
        ++m_pageLines;

        // The data line.
        const auto trimmed = [](const char* text) {
            while (*text == ' ')
                ++text;
            return text;
        };
        char line[512];
        // snprintf returns the length the text needs, which is used as the next offset. That holds
        // only while the line fits: the parts come from short fields and buffers and together stay
        // well under 512, which a new or wider field must respect.
        int n = std::snprintf(line, sizeof line, "%s,%4d,%4d,%.7s,%s,%s,%s,%s,%s,%s,",
                              m_tmId.c_str(), branch, int(userId), RdFirstWord(marketText).c_str(),
                              trimmed(trade), trimmed(order), buySell == 1 ? "B" : "S",
                              instrument.c_str(), symbol.c_str(), expiry.date);
        // The strike and the option type are left out together with their commas, so a future's
        // line has two fields fewer than an option's.
        if (strike != -1)
            n += std::snprintf(line + n, sizeof line - size_t(n), "%-12.12s,", strikeText);
        if (optionType != "XX")
            n += std::snprintf(line + n, sizeof line - size_t(n), "%s,", optionType.c_str());
        n += std::snprintf(line + n, sizeof line - size_t(n), "%s,%s,%s,%s,%s,%s,%s,%s,%s\n",
                           trimmed(qty), trimmed(priceText), trimmed(valueText), account.c_str(),
                           participant.c_str(), openClose, at.time, at.date, activityText);
        m_data.Raw(line, size_t(n));
        // The page breaks once it has passed 60 lines. A page without a new heading starts at 7
        // and takes 27 trades of two lines to reach 61; the first page, at 11 after its heading,
        // takes 25.
        if (m_pageLines > kRdLinesPerPage) PageBreak();
    }

    std::int32_t m_reportDate;
    std::string m_tmId, m_tmName;
    std::int32_t m_userId;
    RdBareFile m_report, m_data;
    char m_line[kRdLineWidth];
    int m_pageLines = 0;
    int m_page = 0;
    int m_branch = 0;
    std::int32_t m_dealer = 0;
    bool m_firstRecord = true;
    std::string m_contract;
};

constexpr int kRdChannel = 1;

bool RdSendFramed(int fd, const QByteArray& packet) {
    // Adds the XOT header in front, so the peer can find the packet's end in the TCP stream.
    const QByteArray framed = xot::Framed(packet);
    return BenchSocket::SendAll(fd, reinterpret_cast<const uint8_t*>(framed.constData()),
                                int(framed.size()));
}

// One download on a plain socket; the error, or null.
const char* RdBareDownload(quint16 xotPort, const std::string& folder, int* packetsRead) {
    const int fd = BenchSocket::Connect(xotPort);
    if (fd < 0) return "no connection to the XOT peer";
    BenchSocket::GiveUpLate(fd);
    // Closes the socket on every return below, the errors included.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // The request follows without waiting for the call to be accepted; the read loop passes over
    // the acceptance when it comes.
    if (!RdSendFramed(fd, xot::CallRequest(kRdChannel, "40020001", "40010001", "ZOVA_rpt")))
        return "the call was not sent";
    // The download request, its header in wire order: one data packet of at most 128 bytes
    // each, the more-data bit on all but the last.
    QByteArray request(214, '\0');
    // 1900 is 0x076C, so the bytes are 07 and 6C. The message's length, 214, stands the same way
    // at 38 and 39.
    request[10] = char(1900 >> 8);
    request[11] = char(1900 & 0xFF);
    request[38] = 0;
    request[39] = char(214);
    int ps = 0, pr = 0;
    // The 214 bytes go as 128 and 86, with the more-data bit on the first.
    for (int at = 0; at < request.size(); at += x25::kPacketSize) {
        const int n = std::min<int>(x25::kPacketSize, int(request.size()) - at);
        if (!RdSendFramed(fd, xot::Data(kRdChannel, ps, pr, at + n < request.size(),
                                        request.constData() + at, n)))
            return "the request was not sent";
        // Send and receive numbers run from 0 to 7 and start over.
        ps = (ps + 1) & 7;
    }

    std::vector<char> in(1 << 20);
    // The bytes from used up to have are read but not yet taken; both are offsets into the buffer.
    size_t have = 0, used = 0;
    std::string message;
    std::unique_ptr<RdBareReport> report;
    *packetsRead = 0;
    for (;;) {
        // The next XOT frame, reading more when it is not all there.
        int length = 0;
        const xot::Frame frame =
            xot::NextFrame(in.data() + used, qsizetype(have - used), x25::kMaxPacket, &length);
        if (frame == xot::Frame::Bad) return "a bad XOT frame";
        if (frame == xot::Frame::Incomplete) {
            // Moves the rest to the front only when more must be read. All complete frames are
            // taken by then, so it is at most a part of one frame and the copying stays small.
            if (used > 0) {
                std::memmove(in.data(), in.data() + used, have - used);
                have -= used;
                used = 0;
            }
            const ssize_t n = ::read(fd, in.data() + have, in.size() - have);
            // 0 means that the peer closed the connection, less than 0 an error; neither can bring
            // the trailer any more.
            if (n <= 0) return "the circuit ended before the trailer";
            have += size_t(n);
            continue;
        }
        const char* packet = in.data() + used + xot::kHeaderSize;
        // Moved on before the packet is looked at, so that each continue below goes to the next
        // frame. The pointer stays good until the buffer is next shifted or read into.
        used += size_t(xot::kHeaderSize + length);
        const std::uint8_t type = std::uint8_t(packet[2]);
        if (type == xot::kCallAccepted || xot::IsFlowControl(type)) continue;
        if (!xot::IsData(type)) return "the circuit was cleared before the trailer";
        message.append(packet + xot::kPacketHeader, size_t(length - xot::kPacketHeader));
        // The number of the packet expected next, which the acknowledgement carries back to the
        // host.
        pr = (xot::DataSend(type) + 1) & 7;
        // A message longer than one packet is gathered until the more-data bit is off: 456 bytes
        // at 128 a packet take four.
        if (xot::DataMore(type)) continue;
        if (message.size() < 41) return "a message shorter than its header";
        const char* m = message.data();
        const int code = RdBe16(m + 10);
        // Other messages, such as the 1901 answer, are dropped and not counted.
        if (code == kRdCode) {
            ++*packetsRead;
            switch (m[40]) {
            case 'H':
                if (message.size() < 108) return "a header cut short";
                report = std::make_unique<RdBareReport>(folder, m);
                if (!report->Ok()) return "the bare files could not be created";
                break;
            case 'R':
                if (!report) return "records before the header";
                // A negative count is taken as 0 for the length, and Packet then loops over
                // nothing. The test must come before Packet, which reads the records without
                // looking at the size.
                if (message.size() < size_t(kRdFixed + kRdRecordSize * std::max(0, RdBe16(m + 70))))
                    return "a record packet cut short";
                report->Packet(m);
                break;
            case 'T': {
                // Finish closes both files before the acknowledgement goes out, so the host hears
                // of the end only when the files are written.
                if (!report || !report->Finish()) return "the bare files were not written";
                // The acknowledgement: the trailer's header as it came.
                if (!RdSendFramed(fd, xot::Data(kRdChannel, ps, pr, false, m, 40)))
                    return "the acknowledgement was not sent";
                return nullptr;
            }
            default:
                break;
            }
        }
        // Keeps the string's memory for the next message.
        message.clear();
    }
}

void BareDownload(benchmark::State& state) {
    RdFixture& f = Rd();
    if (f.xotPort == 0) {
        state.SkipWithError("the simulator's XOT peer does not listen");
        return;
    }
    const std::string folder = f.bareFolder.toStdString();
    int warm = 0;
    // When each benchmark runs only once the warm download is skipped, and the null stands for no
    // error.
    if (const char* error = BenchOnce() ? nullptr : RdBareDownload(f.xotPort, folder, &warm)) {
        state.SkipWithError(error);
        return;
    }
    for (auto _ : state) {
        int packets = 0;
        if (const char* error = RdBareDownload(f.xotPort, folder, &packets)) {
            state.SkipWithError(error);
            return;
        }
        // The loop ends at the trailer whatever came before it, so packets lost on the way would
        // show only here.
        if (packets != RdPackets()) {
            state.SkipWithError("the bare loop did not read every packet");
            return;
        }
    }
    // The program's files to compare with: from its benchmark, or one download now.
    if (f.reportPath.isEmpty() && !f.Download()) {
        state.SkipWithError("the program's download did not finish");
        return;
    }
    // Both sides build the file name from the same date and user, so the program's name finds the
    // bare files. Were they to differ, RdRead would give empty arrays and the check below would
    // fail.
    const QString name = QFileInfo(f.reportPath).completeBaseName();
    const QByteArray report =
        RdRead(f.bareFolder + QLatin1Char('/') + name + QStringLiteral(".DTD"));
    const QByteArray data = RdRead(f.bareFolder + QLatin1Char('/') + name + QStringLiteral(".DTT"));
    if (const char* error = RdCheck(report, data)) {
        state.SkipWithError(error);
        return;
    }
    if (report != RdRead(f.reportPath) || data != RdRead(f.dataPath)) {
        state.SkipWithError("the bare files differ from the program's");
        return;
    }
    state.SetItemsProcessed(state.iterations() * kRdRecords);
}
// The same count and clock as ProgramDownload, so the two figures can be set side by side.
BENCHMARK(BareDownload)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(FixedCount(20));

} // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(argc, argv);
}
