#pragma once

// The simulator's shipped scenario files, for the tests that play them.

#include "tools/hostsim/Scenario.h"
#include "tests/support/SourceTree.h"

#include <gtest/gtest.h>

// The scenario of a shipped file; a file that does not load fails the test.
inline Scenario LoadScenario(const char* file) {
    Scenario s;
    QString error;
    EXPECT_TRUE(s.LoadFile(SourcePath("tools/hostsim/scenarios/") + QLatin1String(file), &error))
        << qPrintable(error);
    return s;
}
