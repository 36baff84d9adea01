// What a user waits for at the program's start, cold: a fresh process of the program launched
// with a configured settings store, timed from its launch until its main frame has been painted,
// and until the logon window it opens then has been painted (offscreen); beside it, in the same
// run, a fresh process of a bare Qt program that shows one main window, to its first paint. The
// probe preloaded into both (startup_probe) says when the paints were done. Each start has drives
// and a runtime folder of its own; the system's file cache is warm after the first.
//
// The databases of a logon: the common and the user's database opened in the main thread and
// the six workers, and closed again as a session reset closes them.
//
// Run offscreen: QT_QPA_PLATFORM=offscreen bench_startup

#include "bench/BenchOnce.h"
#include "bench/WidgetBenchMain.h"
#include "platform/registry/Registry.h"
#include "platform/win/MessageBox.h"
#include "shell/AppData.h"
#include "shell/RegistryKey.h"
#include "shell/TraderApp.h"
#include "shell/ZOVAMain.h"
#include "tests/support/SourceTree.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <map>
#include <vector>

namespace {

void SetValue(const QString& path, const char* name, const char* text) {
    CRegistryKey key;
    if (!key.Open(zreg::HKEY_CURRENT_USER, path, QString(), true) ||
        !key.WriteString(QLatin1String(name), QLatin1String(text)))
        std::abort();
}

// A settings store and drives of their own, with the configuration the run command writes on
// drive D: the exchange on loopback (nothing listens; a start does not connect) and the
// broadcast on a multicast group of the loopback interface.
struct Sandbox {
    QTemporaryDir dir;
    Sandbox() {
        qputenv("ZOVA_REGISTRY", dir.filePath(QStringLiteral("registry.reg")).toLocal8Bit());
        qputenv("ZOVA_DRIVES", dir.filePath(QStringLiteral("drives")).toLocal8Bit());
        QDir().mkpath(dir.filePath(QStringLiteral("drives/D/ZOVACDDB-PLW")));
        const QString product = QStringLiteral("SOFTWARE\\QXEIL\\ZovaCD-PLW");
        const QString settings = product + QStringLiteral("\\Application Settings");
        SetValue(product, "DefaultMarket", "CD");
        SetValue(settings, "CDDefault", "Bench");
        const std::pair<const char*, const char*> values[] = {
            {"Market", "CD"},
            {"LocalIPAddress", "127.0.0.1"},
            {"LogDrive", "D"},
            {"ReportDrive", "D"},
            {"InteractiveProtocol", "TCP"},
            {"Interactive IP Address", "127.0.0.1"},
            {"Interactive TCP Port", "9"},
            {"PrimaryMarketProtocol", "UDP"},
            {"PrimaryMarketAddressUDP", "239.255.10.42"},
            {"PrimaryMarketCallDataUDP", "18042"},
            {"SecondaryMarketProtocol", "UDP"},
            {"SecondaryMarketAddressUDP", "239.255.10.42"},
            {"SecondaryMarketCallDataUDP", "18042"},
        };
        for (const auto& [name, value] : values)
            SetValue(settings + QStringLiteral("\\Bench"), name, value);
        CRegistryKey users;
        if (!users.Open(zreg::HKEY_CURRENT_USER, product + QStringLiteral("\\User Settings"),
                        QString(), true))
            std::abort();
        // On disk before a started program reads it.
        if (zreg::RegFlushKey(zreg::HKEY_CURRENT_USER) != 0) std::abort();
    }
    // What changed since, written while the folder is there.
    ~Sandbox() { zreg::RegFlushKey(zreg::HKEY_CURRENT_USER); }
};

using Clock = std::chrono::steady_clock; // CLOCK_MONOTONIC, the probe's clock

// Starts `program` in a fresh process with the probe watching for the first paints of windows
// of the classes named, and waits for it to end after the last; the milliseconds from the launch
// to each paint, by class, or nothing when a paint did not come.
std::map<QString, double> ColdStart(const QString& program, const QStringList& classes) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"),
                       BuiltProgram(QStringLiteral("libstartup_probe.so")));
    environment.insert(QStringLiteral("ZOVA_PROBE_PAINTS"), classes.join(QLatin1Char(',')));
#if defined(__SANITIZE_ADDRESS__)
    // The probe comes before the sanitizer's runtime, which would refuse to start so.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) +
                           QStringLiteral(":verify_asan_link_order=0"));
#endif
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const Clock::time_point launch = Clock::now();
    process.start(program, {});
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    std::map<QString, double> painted;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() != 2) continue;
        const Clock::time_point at{std::chrono::nanoseconds(fields[1].toLongLong())};
        painted[QString::fromLatin1(fields[0])] =
            std::chrono::duration<double, std::milli>(at - launch).count();
    }
    return painted;
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The program from its launch to its main frame shown (the iteration's time) and to its logon
// window painted.
void ColdStartToMainFrameShown(benchmark::State& state) {
    Sandbox sandbox;
    const QString program = BuiltProgram(QStringLiteral("zova-cds"));
    const QStringList classes{QStringLiteral("CZOVAMain"), QStringLiteral("CLogon")};
    std::vector<double> shown, logon;
    for (auto _ : state) {
        std::map<QString, double> painted = ColdStart(program, classes);
        if (painted.size() != 2) {
            state.SkipWithError("the program did not paint its main frame and logon window");
            break;
        }
        shown.push_back(painted[classes[0]]);
        logon.push_back(painted[classes[1]]);
        state.SetIterationTime(shown.back() / 1000);
    }
    state.counters["shown_p50_ms"] = Median(shown);
    state.counters["logon_p50_ms"] = Median(logon);
}
BENCHMARK(ColdStartToMainFrameShown)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(FixedCount(20));

// The bare Qt program from its launch to its window shown.
void ColdStartBareWindowShown(benchmark::State& state) {
    Sandbox sandbox;
    const QString program = BuiltProgram(QStringLiteral("startup_barewindow"));
    const QString window = QStringLiteral("QMainWindow");
    std::vector<double> shown;
    for (auto _ : state) {
        std::map<QString, double> painted = ColdStart(program, {window});
        if (painted.size() != 1) {
            state.SkipWithError("the bare program did not paint its window");
            break;
        }
        shown.push_back(painted[window]);
        state.SetIterationTime(shown.back() / 1000);
    }
    state.counters["shown_p50_ms"] = Median(shown);
}
BENCHMARK(ColdStartBareWindowShown)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(FixedCount(20));

void BM_LogonDatabasesInEveryThread(benchmark::State& state) {
    Sandbox sandbox;
    // The common database's schema, and the template of a user's database.
    const QString root = sandbox.dir.filePath(QStringLiteral("drives/D/ZOVACDDB-PLW/"));
    for (const auto& [folder, schema] :
         {std::pair{"ComZovaCDDB", "ComZovaCDDB.dbd"}, std::pair{"INITIAL", "IdvZovaCDDB.dbd"}}) {
        QDir().mkpath(root + QLatin1String(folder));
        if (!QFile::copy(SourcePath("resources/db/") + QLatin1String(schema),
                         root + QLatin1String(folder) + '/' + QLatin1String(schema)))
            std::abort();
    }
    win::CMessageBoxResponder boxes;
    CTraderApp app;
    if (!app.InitInstance()) std::abort();
    gApp.m_Sessions[kMarketCD].m_nUserId = 4711;
    for (auto _ : state) {
        if (!gApp.OpenCommonDatabaseAllThreads(kMarketCD) ||
            !gApp.OpenIndividualDatabaseAllThreads(kMarketCD))
            std::abort();
        gApp.CloseIndividualDatabaseAllThreads(kMarketCD);
        gApp.CloseCommonDatabaseAllThreads();
    }
    state.counters["boxes"] = double(boxes.Boxes().size());
    app.MainFrame()->OnClose();
    app.ExitInstance();
}
BENCHMARK(BM_LogonDatabasesInEveryThread)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(FixedCount(20));

} // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(argc, argv);
}
