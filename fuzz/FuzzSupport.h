#pragma once

// What the fuzz harnesses share: the Qt application, and a whole-path test fixture set up once
// per process and fed every input.

#include <QApplication>
#include <QDir>
#include <QString>

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

namespace fuzz {

// The application on the offscreen platform, without the program's log lines (ZOVA_FUZZ_LOG=1
// keeps them); made once.
inline void StartApplication(int* argc, char*** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("ZOVA_FUZZ_LOG"))
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtFatalMsg) {
                std::fprintf(stderr, "%s\n", qPrintable(text));
                std::abort();
            }
        });
    // Never destroyed: the windows of the fixture outlive the fuzzing loop, which ends by exit().
    new QApplication(*argc, *argv);
    ::testing::InitGoogleTest(argc, *argv);
}

// A gtest fixture run outside of a test: set up once and never torn down. The fuzzing ends by
// exit(): then the sandbox folder is removed and the process ends at once, before the leak check
// at exit would report the fixture's windows and sockets (leaks of an input are caught while the
// fuzzing runs). A fatal failure in its set-up ends the process.
template <class Fixture> Fixture& SetUpOnce() {
    static Fixture* fixture = [] {
        auto* f = new Fixture;
        f->SetUpFixture();
        static const QString sandbox = f->SandboxFolder();
        std::atexit([] {
            QDir(sandbox).removeRecursively();
            std::_Exit(0);
        });
        if (::testing::Test::HasFailure()) {
            std::fprintf(stderr, "fuzz: the fixture's set-up failed\n");
            std::abort();
        }
        return f;
    }();
    return *fixture;
}

// Ends the run with the input kept as a finding.
[[noreturn]] inline void Fail(const char* what, int count = 0) {
    std::fprintf(stderr, "fuzz: %s (%d)\n", what, count);
    std::abort();
}

} // namespace fuzz
