// The program's start: the application object's initialisation up to the main frame shown
// (settings read, the database service started, six worker threads, the frame), and the launch
// of the program's process with the libraries it loads, measured apart as the process ends at
// once with --version.
//
// The databases of a logon: the common and the user's database opened in the main thread and
// the six workers, and closed again as a session reset closes them.
//
// Run offscreen: QT_QPA_PLATFORM=offscreen bench_startup

#include "bench/WidgetBenchMain.h"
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

namespace {

void SetValue(const QString& path, const char* name, const char* text) {
    CRegistryKey key;
    if (!key.Open(zreg::HKEY_CURRENT_USER, path, QString(), true) ||
        !key.WriteString(QLatin1String(name), QLatin1String(text)))
        std::abort();
}

// A settings store and drives of their own, with a configuration on drive D.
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
        SetValue(settings + QStringLiteral("\\Bench"), "Market", "CD");
        SetValue(settings + QStringLiteral("\\Bench"), "LogDrive", "D");
        SetValue(settings + QStringLiteral("\\Bench"), "PrimaryMarketProtocol", "UDP");
        SetValue(settings + QStringLiteral("\\Bench"), "SecondaryMarketProtocol", "UDP");
        CRegistryKey users;
        if (!users.Open(zreg::HKEY_CURRENT_USER, product + QStringLiteral("\\User Settings"),
                        QString(), true))
            std::abort();
    }
};

// Gives a start a single-instance lock of its own.
void OwnRuntimeFolder(const Sandbox& sandbox, int run) {
    const QString runtime = sandbox.dir.filePath(QStringLiteral("run%1").arg(run));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
}

void BM_StartToMainFrameShown(benchmark::State& state) {
    Sandbox sandbox;
    win::CMessageBoxResponder boxes; // a box would stop the start: counted below
    int run = 0;
    for (auto _ : state) {
        // Each start holds the single-instance lock of a runtime folder of its own.
        state.PauseTiming();
        OwnRuntimeFolder(sandbox, run++);
        state.ResumeTiming();

        CTraderApp app;
        if (!app.InitInstance()) std::abort();
        QApplication::processEvents(); // the frame's first paint
        benchmark::DoNotOptimize(app.MainFrame()->isVisible());

        // The program's own close: threads stopped, the database service ended.
        state.PauseTiming();
        app.MainFrame()->OnClose();
        app.ExitInstance();
        state.ResumeTiming();
    }
    state.counters["boxes"] = double(boxes.Boxes().size());
}
BENCHMARK(BM_StartToMainFrameShown)->Unit(benchmark::kMillisecond)->Iterations(20);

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
    OwnRuntimeFolder(sandbox, 0);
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
BENCHMARK(BM_LogonDatabasesInEveryThread)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ProcessLaunch(benchmark::State& state) {
    for (auto _ : state) {
        QProcess process;
        process.start(BuiltProgram(QStringLiteral("zova-cds")), {QStringLiteral("--version")});
        if (!process.waitForFinished(30000)) std::abort();
    }
}
BENCHMARK(BM_ProcessLaunch)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(argc, argv);
}
