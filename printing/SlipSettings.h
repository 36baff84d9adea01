#pragma once

// The slip settings: whether confirmations are printed as they arrive (online printing), and
// in which form online slips and the Offline Print dialog's slips are printed (tabular or one
// line). The user keeps the online choice as "Online Print" of a market: "A|B", A "0" printing
// on, B "0" one line; every logon resets it to "1|1" (off, tabular).

#include <QString>

namespace SlipSettings {

inline constexpr int kOnlineTabular = 0x1;
inline constexpr int kOfflineTabular = 0x2;

struct OnlinePrint {
    bool printing = false;
    bool tabular = false;
};

// A stored value: A is the text before the first "|", B all after it (the whole text when
// there is none); empty means off and one line.
OnlinePrint Parse(const QString& value);
QString Format(const OnlinePrint& choice);

// The online flags set; the relay's posters and the queue follow them from the next slip.
void ApplyOnline(const OnlinePrint& choice);
OnlinePrint Online();
// The setting of the current market read into the online flags.
void LoadOnlinePrintSetting();
// The choice written as the current market's setting; 0 when it could not be written.
int SaveOnlinePrintSetting(const OnlinePrint& choice);
// Online printing off while the host replays the day's messages after logon.
void SuspendOnlinePrinting();

// The form of the Offline Print dialog's slips, set at each Start.
void ApplyOfflineTabular(bool tabular);

// The form bits, read once per slip (the Offline Print dialog sets kOfflineTabular).
int Forms();

} // namespace SlipSettings
