#pragma once

// What the network windows need of the application data, which lives in the shell above this
// library: the open windows of a kind, the markets' session flags, the application's network
// flags and the steps of logging a market off. The shell installs its implementation at
// start-up; until then (and in tests that install none) the defaults below answer: no windows,
// no market logged on, nothing suspended, and the logoff steps do nothing.
// Called on the network windows' threads: an implementation is safe to call from any thread.

#include "comm/LinkProfile.h"
#include "platform/win/Win.h"

#include <QString>

class CNetworkSite {
public:
    static constexpr int kMaxKindWindows = 5; // the most windows one kind may have

    virtual ~CNetworkSite() = default;

    // The handles of the open windows of a kind, in their slot order (at most kMaxKindWindows);
    // answers how many were written.
    virtual int KindWindows(int kind, win::HWND* out) const;
    // The market's name ("CD" for market 1, empty for market 0); by default the name the data
    // paths were given.
    virtual QString MarketName(int market) const;

    // The market's report-link profile, which a request with a report sub-code addresses; by
    // default empty.
    virtual InteractiveLinkProfile ReportLinkProfile(int market) const;

    // Session flags of a market.
    virtual bool IsLoggedOn(int market) const;
    virtual int LoggedOnCount() const;
    // Not 0 once the market's message download after logon has ended and been shown: held replies
    // go from then on.
    virtual bool IsDownloadComplete(int market) const;

    // The application's flags: broadcasts are dropped while suspended; the network-error flag
    // is set while a lost interactive connection is handled; the broadcast-down indicator says
    // which market's broadcast was not connected at logon.
    virtual bool IsBroadcastSuspended() const;
    virtual void SetNetworkError(bool on);
    virtual int BroadcastDown() const;
    virtual void SetBroadcastDown(int value);

    // Steps of logging a market off after its interactive connection was lost.
    virtual void SaveUserSettings(int market);
    virtual void MarketLoggedOff(int market);
    virtual void ClearLoggedOn(int market);
    virtual void RefreshSecurityList();
    virtual void ClearSessionEntries();
};

// Installs the site (not owned; it outlives the network windows). Null restores the defaults.
void SetNetworkSite(CNetworkSite* site);
CNetworkSite& NetworkSite();
