#pragma once

// The one fixed-pitch face of everything this program prints: the list windows' pages, the
// reports and the slips (scripts/packages.d/fonts.txt installs it). A printer's own fonts are
// not used, so that a page looks the same on every printer and in a PDF.

#include <QFont>

inline constexpr char kPrintFace[] = "Liberation Mono";

// The face at 12 points, ten characters to the inch: the size a printer takes by default.
QFont DefaultPrinterFont();
