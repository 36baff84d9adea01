#pragma once

// Places of the entry windows' controls, laid out for an 800-pixel-wide screen and scaled to the
// current one.

#include "shell/AppData.h"

#include <QRect>

#include <cmath>

namespace screenplace {

// A horizontal place on the 800-pixel screen the layout is given for: mul x X cut to a whole
// pixel, then add pixels.
struct XPos {
    int mul;
    int add;
    int At(float x) const { return int(std::floor(float(mul) * x)) + add; }
};

// A place on the current screen.
inline QRect RectOf(XPos left, XPos right, int top, int bottom) {
    const float x = gApp.m_fXFactor;
    const int l = left.At(x);
    return QRect(l, top, right.At(x) - l, bottom - top);
}

} // namespace screenplace
