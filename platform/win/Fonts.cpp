#include "platform/win/Fonts.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>

#include <utility>

namespace win {

double AverageCharWidth(const QFont& font) {
    // Per thousand characters.
    static constexpr std::pair<char, int> kFrequencies[] = {
        {'a', 64}, {'b', 14}, {'c', 27}, {'d', 35}, {'e', 100}, {'f', 20}, {'g', 14},
        {'h', 42}, {'i', 63}, {'j', 3},  {'k', 6},  {'l', 35},  {'m', 20}, {'n', 56},
        {'o', 56}, {'p', 17}, {'q', 4},  {'r', 49}, {'s', 56},  {'t', 71}, {'u', 31},
        {'v', 10}, {'w', 18}, {'x', 3},  {'y', 18}, {'z', 2},   {' ', 166}};
    const QFontMetricsF metrics(font);
    double sum = 0;
    for (const auto& [c, frequency] : kFrequencies)
        sum += metrics.horizontalAdvance(QLatin1Char(c)) * frequency;
    return sum / 1000;
}

void InstallFontFaces() {
    for (const FontFace& f : kFontFaces)
        QFont::insertSubstitution(QLatin1String(f.face), QLatin1String(f.installed));
    QGuiApplication::setFont(QFont(QLatin1String(kDefaultGuiFace), kDefaultGuiPointSize));
}

} // namespace win
