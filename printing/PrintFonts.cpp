/*
 * Builds the default print font; the typewriter hint steers Qt towards a monospaced substitute.
 */
#include "printing/PrintFonts.h"

namespace {

constexpr int kDefaultPoints = 12;

} // namespace

QFont DefaultPrinterFont() {
    QFont font(QLatin1String(kPrintFace), kDefaultPoints);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}
