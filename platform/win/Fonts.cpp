#include "platform/win/Fonts.h"

#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace win {

void InstallFontFaces() {
    for (const FontFace& f : kFontFaces)
        QFont::insertSubstitution(QLatin1String(f.face), QLatin1String(f.installed));
    QGuiApplication::setFont(QFont(QLatin1String(kDefaultGuiFace), kDefaultGuiPointSize));
}

void SetCellHeight(QFont& font, int pixels) {
    pixels = std::max(1, pixels);
    font.setPixelSize(pixels);
    // A face's cell is a fixed multiple of its em size: one measure at the asked size gives it.
    const QFontMetricsF metrics(font);
    const qreal cell = metrics.ascent() + metrics.descent();
    if (cell > 0) font.setPixelSize(std::max(1, int(std::lround(pixels * pixels / cell))));
}

int CellHeight(const QFont& font) {
    const QFontMetrics metrics(font);
    return metrics.ascent() + metrics.descent();
}

} // namespace win
