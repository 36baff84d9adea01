/*
 * Reads a named expected report from the source tree into a string.
 */
#pragma once

// The depth windows' report goldens, under tests/depth/goldens.

#include "tests/support/SourceTree.h"

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

inline QString DepthGolden(const char* name) {
    QFile f(SourcePath("tests/depth/goldens/") + QLatin1String(name));
    // A failed open marks the test failed but still returns, with empty text; without the Text
    // flag, CRLFs stay.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return QString::fromLatin1(f.readAll());
}
