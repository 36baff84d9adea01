// A command from a key on its way through the main frame, as F1 starts every order: the enable
// rule asked before it runs, the routing, and the menu items and toolbar buttons brought up to
// date afterwards; and the enable rules alone.
//
// Beside each, the bare reference doing the same work in the same run: a plain main window with
// as many menu items and toolbar buttons as the frame's, each with its command, and a table of
// as many rules as the frame's, each reading a few flags of a state taken at the moment; a
// command's rule looked up and asked before it runs, the command handed on by a signal, then
// every item and button given its rule's state. Both count the commands run.
//
// Run offscreen: QT_QPA_PLATFORM=offscreen bench_commands

#include "bench/WidgetBenchMain.h"
#include "shell/AppData.h"
#include "shell/CommandIds.h"
#include "shell/CommandRules.h"
#include "shell/MainMenu.h"
#include "shell/ZOVAMain.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QMainWindow>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QToolBar>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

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

// The frame's menu items and toolbar buttons, counted.
struct FrameCounts {
    int menuItems = 0;
    int buttons = 0;
};
FrameCounts CountsOf(const CZOVAMain& frame) {
    FrameCounts counts;
    for (QAction* a : frame.menuBar()->findChildren<QAction*>())
        counts.menuItems += !a->isSeparator() && !a->menu();
    if (const QToolBar* bar = frame.Toolbar())
        for (QAction* a : bar->actions())
            counts.buttons += !a->isSeparator();
    return counts;
}

void BM_KeyCommandThroughTheFrame(benchmark::State& state) {
    SessionFrame session;
    int issued = 0;
    QObject::connect(session.frame.get(), &CZOVAMain::CommandIssued, [&](int) { ++issued; });
    for (auto _ : state)
        session.frame->RouteCommand(Cmd::BuyOrder);
    if (issued != int(state.iterations())) std::abort();
    const FrameCounts counts = CountsOf(*session.frame);
    state.counters["items"] = counts.menuItems + counts.buttons;
}
BENCHMARK(BM_KeyCommandThroughTheFrame)->Unit(benchmark::kMicrosecond);

void BM_EnableRuleOfACommand(benchmark::State& state) {
    SessionFrame session;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            CommandRules::Evaluate(Cmd::SpreadOrder, CommandRules::State::Current()));
}
BENCHMARK(BM_EnableRuleOfACommand)->Unit(benchmark::kMicrosecond);


// --- the bare reference ---

// A plain main window with the frame's number of items and buttons and a rule per command.
class BareFrame : public QMainWindow {
public:
    struct State {
        bool cmOn = false, cdOn = false, hasMenu = false, tickerShown = false;
        int cdType = 0;
    };
    struct Ui {
        bool enabled = true;
        std::optional<bool> checked;
    };
    struct Rule {
        int id;
        std::function<Ui(const State&)> rule;
    };

    explicit BareFrame(const FrameCounts& counts) {
        for (int i = 0; i < CommandRules::RuleCount(); ++i) {
            const int id = CommandRules::RuleCommand(i);
            switch (i % 3) {
            case 0:
                m_rules.push_back({id, [](const State& s) { return Ui{s.cdOn || s.cmOn, {}}; }});
                break;
            case 1:
                m_rules.push_back(
                    {id, [](const State& s) { return Ui{s.cdOn && s.cdType != 2, {}}; }});
                break;
            default:
                m_rules.push_back(
                    {id, [](const State& s) { return Ui{s.hasMenu, s.tickerShown}; }});
                break;
            }
        }
        QMenu* menu = menuBar()->addMenu(QStringLiteral("Orders"));
        for (int i = 0; i < counts.menuItems; ++i)
            m_items.push_back({Command(i), menu->addAction(QStringLiteral("Item %1").arg(i))});
        QToolBar* bar = addToolBar(QStringLiteral("Tools"));
        for (int i = 0; i < counts.buttons; ++i)
            m_items.push_back({Command(i), bar->addAction(QStringLiteral("%1").arg(i))});
        for (auto& [id, action] : m_items) {
            const int command = id;
            connect(action, &QAction::triggered, this, [this, command] { Route(command); });
        }
    }
    // The command run when its rule lets it, then every item and button brought up to date.
    void Route(int id) {
        if (!Enabled(id)) return;
        if (m_issued) m_issued(id);
        const State state = Current();
        for (auto& [command, action] : m_items) {
            const std::optional<Ui> ui = Evaluate(command, state);
            if (!ui) continue;
            action->setEnabled(ui->enabled);
            if (ui->checked) {
                action->setCheckable(true);
                action->setChecked(*ui->checked);
            }
        }
    }
    std::optional<Ui> Evaluate(int id, const State& state) const {
        for (const Rule& r : m_rules)
            if (r.id == id) return r.rule(state);
        return std::nullopt;
    }
    bool Enabled(int id) const {
        const std::optional<Ui> ui = Evaluate(id, Current());
        return !ui || ui->enabled;
    }
    static State Current() {
        State s;
        s.cmOn = gApp.m_Sessions[kMarketCM].m_bLoggedOn == 1;
        s.cdOn = gApp.m_Sessions[kMarketCD].m_bLoggedOn == 1;
        s.cdType = gApp.m_Sessions[kMarketCD].m_nUserType;
        s.hasMenu = true;
        return s;
    }
    std::function<void(int)> m_issued;

private:
    // The command of the i-th item: the rules' commands in turn, then others.
    static int Command(int i) {
        const int rules = CommandRules::RuleCount();
        return i < rules ? CommandRules::RuleCommand(i) : Cmd::BuyOrder + i;
    }
    std::vector<Rule> m_rules;
    std::vector<std::pair<int, QAction*>> m_items;
};

void BM_BareKeyCommandThroughTheFrame(benchmark::State& state) {
    FrameCounts counts;
    {
        SessionFrame session;
        counts = CountsOf(*session.frame);
    }
    gApp.m_Sessions[kMarketCD].m_bLoggedOn = 1;
    BareFrame frame(counts);
    int issued = 0;
    frame.m_issued = [&](int) { ++issued; };
    for (auto _ : state)
        frame.Route(Cmd::BuyOrder);
    gApp.m_Sessions[kMarketCD].m_bLoggedOn = 0;
    if (issued != int(state.iterations())) std::abort();
    state.counters["items"] = counts.menuItems + counts.buttons;
}
BENCHMARK(BM_BareKeyCommandThroughTheFrame)->Unit(benchmark::kMicrosecond);

void BM_BareEnableRuleOfACommand(benchmark::State& state) {
    gApp.m_Sessions[kMarketCD].m_bLoggedOn = 1;
    BareFrame frame(FrameCounts{});
    for (auto _ : state)
        benchmark::DoNotOptimize(frame.Evaluate(Cmd::SpreadOrder, BareFrame::Current()));
    gApp.m_Sessions[kMarketCD].m_bLoggedOn = 0;
}
BENCHMARK(BM_BareEnableRuleOfACommand)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return RunWidgetBenchmarks(argc, argv);
}
