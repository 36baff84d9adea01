#pragma once

#include <QByteArray>
#include <QString>

// Builds a printf format for a double: "%<width>.<precision>f". A negative width or precision
// leaves that part out ("%.4f", "%10f", "%f"); a non-zero force flag makes the width 3.
void BuildFloatFormat(QByteArray& format, int width, int precision, int force);

// The text QString::asprintf("%.*f", decimals, value) gives (decimals 0 to 99), written without
// the formatter: the grids show every broadcast price through it. Like that formatter it rounds
// an exact half away from zero and shows no sign on a negative zero or a NaN.
QString FixedText(double value, int decimals);

// Writes `value` with `decimals` decimals (0 to 99) into `text` the fast way, and answers its
// length; -1 where a printf-style formatter may write something else (the exact halves, which
// formatters round their own way, infinities and NaN) or the text does not fit: the caller then
// takes its formatter.
int FixedChars(double value, int decimals, char* text, int size);

// The text "%<width>.<decimals>f" prints (decimals 0 to 99), written into `text` of `size` bytes
// through FixedChars where it gives the same digits, through the formatter otherwise; its length
// (at most size - 1 where the formatter had to write it).
int FixedField(double value, int width, int decimals, char* text, int size);
