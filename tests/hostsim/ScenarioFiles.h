#pragma once

// The simulator's shipped scenario files, for the tests that play them.

#include "tests/support/SourceTree.h"
#include "tools/hostsim/Scenario.h"

#include <QFile>

#include <gtest/gtest.h>

// The scenario of a shipped file; a file that does not load fails the test.
inline Scenario LoadScenario(const char* file) {
    Scenario s;
    QString error;
    EXPECT_TRUE(s.LoadFile(SourcePath("tools/hostsim/scenarios/") + QLatin1String(file), &error))
        << qPrintable(error);
    return s;
}

// The exchange the run command starts: the scenario files its list (tools/hostsim/exchange.list)
// names, in order.
inline Scenario LoadExchange() {
    Scenario s;
    QFile list(SourcePath("tools/hostsim/exchange.list"));
    EXPECT_TRUE(list.open(QIODevice::ReadOnly | QIODevice::Text));
    while (!list.atEnd()) {
        const QString name = QString::fromUtf8(list.readLine()).trimmed();
        if (name.isEmpty() || name.startsWith(QLatin1Char('#'))) continue;
        QString error;
        EXPECT_TRUE(s.LoadFile(SourcePath("tools/hostsim/scenarios/") + name, &error))
            << qPrintable(error);
    }
    return s;
}
