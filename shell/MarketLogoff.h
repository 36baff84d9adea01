#pragma once

// The steps every logoff of a market shares, whoever starts it (the host's sign-off, the
// sign-off bar, the LOGOFF dialog): once the market's settings are saved, the market leaves the
// session; when the last one has left, the session ends and the logon window is the working
// screen again. GUI thread.

#include <QByteArray>

namespace MarketLogoff {

inline constexpr char kOfflineInProgress[] = "Off-line order entry is in progress, can not log out";

// "CM Market Logged OFF " for market 0, "F&O Market Logged OFF " for market 1.
QByteArray LoggedOffText(int market);
// The market leaves the session: the message area says so, the frame stacking list is emptied
// (the last market) or the application's markets move on (one of two), the market's logged-on
// word is cleared and its interactive network window resets its link (waited for).
void LogOff(int market);
// After the logoffs: with a market left its descriptor list is reloaded; with none, the main
// frame resets the session and the logon window comes back as the working screen.
void Finish();

} // namespace MarketLogoff
