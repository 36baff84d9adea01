#pragma once

// How well a field's selected text reads: the strongest contrast of any pixel drawn inside its
// selection block against that block, as the accessibility guidelines reckon contrast (1, the
// same colour, to 21); 0 when no selection is drawn.

#include "controls/GEdit.h"

#include <QImage>
#include <QPalette>
#include <QRect>

#include <algorithm>
#include <cmath>

inline double ColourContrast(QRgb a, QRgb b) {
    const auto luminance = [](QRgb c) {
        const auto linear = [](int v) {
            const double x = v / 255.0;
            return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(qRed(c)) + 0.7152 * linear(qGreen(c)) + 0.0722 * linear(qBlue(c));
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Selects the field's whole text with the keyboard in it and grabs it.
inline double SelectionContrast(CGEdit& field, QImage* grabbed = nullptr) {
    field.setFocus();
    field.selectAll();
    const QImage image = field.grab().toImage();
    if (grabbed) *grabbed = image;
    const QRgb block = field.palette().color(QPalette::Highlight).rgb();
    QRect selection;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == block) selection |= QRect(x, y, 1, 1);
    if (selection.width() < 4) return 0;
    double strongest = 1;
    for (int y = selection.top(); y <= selection.bottom(); ++y)
        for (int x = selection.left(); x <= selection.right(); ++x)
            strongest = std::max(strongest, ColourContrast(image.pixel(x, y), block));
    return strongest;
}
