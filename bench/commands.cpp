// A command from a key on its way through the main frame, as F1 starts every order: the enable
// rule asked before it runs, the routing, and the menu items and toolbar buttons brought up to
// date afterwards; and the enable rules alone.
//
// Run offscreen: QT_QPA_PLATFORM=offscreen bench_commands

#include "bench/WidgetBenchMain.h"
#include "shell/AppData.h"
#include "shell/CommandIds.h"
#include "shell/CommandRules.h"
#include "shell/MainMenu.h"
#include "shell/ZOVAMain.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <memory>

namespace {

// A main frame in a session's look: menu, toolbar, the derivatives market logged on.
struct SessionFrame {
    QTemporaryDir dir;
    std::unique_ptr<CZOVAMain> frame;
    SessionFrame() {
        qputenv("ZOVA_REGISTRY", dir.filePath(QStringLiteral("registry.reg")).toLocal8Bit());
        qputenv("ZOVA_DRIVES", dir.filePath(QStringLiteral("drives")).toLocal8Bit());
        frame = std::make_unique<win::Final<CZOVAMain>>();
        if (!frame->Create()) std::abort();
        frame->SetMenuShown(true);
        frame->LoadAccelerators(MainMenu::kAccelSession);
        frame->CreateToolbar();
        gApp.m_Sessions[kMarketCD].m_bLoggedOn = 1;
    }
    ~SessionFrame() { gApp.m_Sessions[kMarketCD].m_bLoggedOn = 0; }
};

void BM_KeyCommandThroughTheFrame(benchmark::State& state) {
    SessionFrame session;
    int issued = 0;
    QObject::connect(session.frame.get(), &CZOVAMain::CommandIssued, [&](int) { ++issued; });
    for (auto _ : state)
        session.frame->RouteCommand(Cmd::BuyOrder);
    if (issued != int(state.iterations())) std::abort();
}
BENCHMARK(BM_KeyCommandThroughTheFrame)->Unit(benchmark::kMicrosecond);

void BM_EnableRuleOfACommand(benchmark::State& state) {
    SessionFrame session;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            CommandRules::Evaluate(Cmd::SpreadOrder, CommandRules::State::Current()));
}
BENCHMARK(BM_EnableRuleOfACommand)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(argc, argv);
}
