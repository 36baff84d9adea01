#pragma once

// The main of a benchmark that makes widgets: an application object on the offscreen platform
// (unless another is asked for), then the benchmarks. A fixture the benchmarks share is made by
// SharedFixture<T>() on first use and destroyed after the last benchmark, while the application
// object still exists: a widget that outlived it would crash the program at its exit.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <functional>
#include <vector>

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
