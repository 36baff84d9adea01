/*
 * Turns the stored online-print text into two atomics of gApp, a printing flag and a word of form
 * bits, and back again. Loading reads the market's text, parses it and applies it. Saving writes
 * the text alone, so a new choice takes effect through ApplyOnline.
 */
#include "printing/SlipSettings.h"

#include "shell/AppData.h"
#include "shell/AppSettings.h"
#include "shell/LogonValues.h"

namespace SlipSettings {

namespace {

int SlipSettingsMarket() {
    return gApp.m_nCurrentMarket == kMarketCM ? kMarketCM : kMarketCD;
}

// The atomic or/and changes one form bit and keeps the other, so the online and offline choices do
// not overwrite each other.
void SlipSettingsSetFormBit(int bit, bool on) {
    if (on)
        gApp.m_nSlipForms.fetch_or(bit);
    else
        gApp.m_nSlipForms.fetch_and(~bit);
}

} // namespace

OnlinePrint Parse(const QString& value) {
    // Without this return an empty text would pass the second test below and come out tabular.
    // "0|1" gives printing on and tabular, a bare "0" printing off and one line.
    if (value.isEmpty()) return {};
    const qsizetype bar = value.indexOf(QLatin1Char('|'));
    const QString a = bar < 0 ? QString() : value.left(bar);
    const QString b = bar < 0 ? value : value.mid(bar + 1);
    return {a == QLatin1String("0"), b != QLatin1String("0")};
}

QString Format(const OnlinePrint& choice) {
    return QLatin1String(choice.printing ? "0" : "1") + QLatin1String(choice.tabular ? "|1" : "|0");
}

void ApplyOnline(const OnlinePrint& choice) {
    SlipSettingsSetFormBit(kOnlineTabular, choice.tabular);
    gApp.m_bOnlineSlipPrinting = choice.printing ? 1 : 0;
}

void ApplyOfflineTabular(bool tabular) {
    SlipSettingsSetFormBit(kOfflineTabular, tabular);
}

OnlinePrint Online() {
    return {gApp.m_bOnlineSlipPrinting.load() != 0, (Forms() & kOnlineTabular) != 0};
}

void LoadOnlinePrintSetting() {
    CAppSettings settings;
    QString value;
    settings.ReadUserValue(QLatin1String(LogonValues::kOnlinePrint), value, SlipSettingsMarket());
    ApplyOnline(Parse(value));
}

int SaveOnlinePrintSetting(const OnlinePrint& choice) {
    CAppSettings settings;
    return settings.WriteUserValue(QLatin1String(LogonValues::kOnlinePrint), Format(choice),
                                   SlipSettingsMarket());
}

void SuspendOnlinePrinting() {
    gApp.m_bOnlineSlipPrinting = 0;
}

int Forms() {
    return gApp.m_nSlipForms.load();
}

} // namespace SlipSettings
