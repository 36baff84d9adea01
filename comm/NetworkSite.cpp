/*
 * Supplies neutral answers about windows and sessions until another implementation is installed.
 * NetworkSite() falls back to a static default object, so callers always get a usable reference
 * and need no null test.
 */
#include "comm/NetworkSite.h"

#include "services/DataPaths.h"

#include <atomic>

namespace {
CNetworkSite g_defaultSite;
std::atomic<CNetworkSite*> g_site{nullptr}; // installed at start-up, read by the network threads
} // namespace

int CNetworkSite::KindWindows(int, win::HWND*) const {
    // The output array stays unwritten, so callers must go by the count.
    return 0;
}

QString CNetworkSite::MarketName(int market) const {
    // The name source may be unset; the market name is then empty.
    const auto& name = DataPaths::GetInputs().marketName;
    return name ? name(market) : QString();
}

InteractiveLinkProfile CNetworkSite::ReportLinkProfile(int) const {
    return {};
}

bool CNetworkSite::IsLoggedOn(int) const {
    return false;
}

int CNetworkSite::LoggedOnCount() const {
    return 0;
}

bool CNetworkSite::IsDownloadComplete(int) const {
    return false;
}

bool CNetworkSite::IsBroadcastSuspended() const {
    return false;
}

void CNetworkSite::SetNetworkError(bool) {}

int CNetworkSite::BroadcastDown() const {
    return 0;
}

void CNetworkSite::SetBroadcastDown(int) {}

void CNetworkSite::SaveUserSettings(int) {}

void CNetworkSite::MarketLoggedOff(int) {}

void CNetworkSite::ClearLoggedOn(int) {}

void CNetworkSite::RefreshSecurityList() {}

void CNetworkSite::ClearSessionEntries() {}

void SetNetworkSite(CNetworkSite* site) {
    g_site.store(site);
}

CNetworkSite& NetworkSite() {
    // Loaded once, so the test and the dereference see the same pointer even if SetNetworkSite
    // runs in between.
    CNetworkSite* site = g_site.load();
    return site ? *site : g_defaultSite;
}
