/*
 * Supplies the scheme and theme code with a market index that is always in range, a test refusing
 * names with a separator or colon, and an error box.
 */
#include "shell/AppearanceFiles.h"

#include "platform/win/MessageBox.h"
#include "shell/AppData.h"

namespace Appearance {

int DataMarket() {
    const int market = gApp.m_nConfiguredMarket;
    return market >= 0 && market < kNumMarkets ? market : kMarketCD;
}

bool IsPlainFileName(const QString& name) {
    return !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char(':'));
}

void ShowError(const QString& text) {
    win::MessageBox(0, text, QStringLiteral("ZOVA-CDS"), win::MB_OK | win::MB_ICONSTOP);
}

} // namespace Appearance
