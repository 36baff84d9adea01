#pragma once

// What the chart tests share: texts printed readably when an expectation fails.

#include <QString>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
