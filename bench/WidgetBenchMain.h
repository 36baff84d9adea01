#pragma once

// The main of a benchmark that makes widgets: an application object on the offscreen platform
// (unless another is asked for), then the benchmarks. A fixture the benchmarks share is made by
// SharedFixture<T>() on first use and destroyed after the last benchmark, while the application
// object still exists: a widget that outlived it would crash the program at its exit.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>

#include <functional>
#include <utility>
#include <vector>

// Counts the paints of a widget (its event filter) that happen once `shown` holds: a window
// that paints before its answer arrived is not done yet.
class ShownPaints : public QObject {
public:
    explicit ShownPaints(std::function<bool()> shown) : m_shown(std::move(shown)) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint && m_shown()) ++paints;
        return false;
    }
    int paints = 0;

private:
    std::function<bool()> m_shown;
};

namespace widgetbench {
inline std::vector<std::function<void()>>& FixtureEnds() {
    static std::vector<std::function<void()>> ends;
    return ends;
}
} // namespace widgetbench

template <class T> T& SharedFixture() {
    static T* fixture = nullptr;
    if (!fixture) {
        fixture = new T;
        widgetbench::FixtureEnds().push_back([] {
            delete fixture;
            fixture = nullptr;
        });
    }
    return *fixture;
}

inline int RunWidgetBenchmarks(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The fixtures in the reverse order of their making.
    auto& ends = widgetbench::FixtureEnds();
    while (!ends.empty()) {
        ends.back()();
        ends.pop_back();
    }
    return 0;
}
