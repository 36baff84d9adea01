#pragma once

#include <QByteArray>

// Builds a printf format for a double: "%<width>.<precision>f". A negative width or precision
// leaves that part out ("%.4f", "%10f", "%f"); a non-zero force flag makes the width 3.
void BuildFloatFormat(QByteArray& format, int width, int precision, int force);
