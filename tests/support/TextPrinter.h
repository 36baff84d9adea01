#pragma once

#include <QString>

#include <ostream>

// Texts in failure messages, quoted.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
