#pragma once

// The application data's markets, user and session flags that a logon, a logoff or a whole run
// of the program changes, the window-kind table's free flags (a logon marks every window free)
// and the run's note that the colour folder was made, put back as the test found them when the
// keeper goes, and the markets' sessions cleared as at a fresh start: a logoff leaves the logon
// screen up, which keeps the next main frame from opening its logon window, a session left
// logged on lets the next logon pass before it ran, and the full message window's mode left on
// turns away the sign-off bar's close.

#include "shell/AppData.h"
#include "shell/ColorScheme.h"
#include "tests/shell/WindowKindsTestSupport.h"
#include "tests/support/ScopedValue.h"

#include <cstdint>

class KeptAppState {
public:
    KeptAppState() = default;
    KeptAppState(const KeptAppState&) = delete;
    KeptAppState& operator=(const KeptAppState&) = delete;
    ~KeptAppState() {
        for (CMarketSession& s : gApp.m_Sessions)
            s.Reset();
    }

private:
    KeptFreeFlags m_free;
    ScopedValue<int> m_currentMarket{gApp.m_nCurrentMarket};
    ScopedValue<int> m_logonMarket{gApp.m_nLogonMarket};
    ScopedValue<std::int32_t> m_currentUser{gApp.m_nCurrentUserId};
    ScopedValue<int> m_logonScreen{gApp.m_bLogonScreen};
    ScopedValue<int> m_freshLogon{gApp.m_bFreshLogon};
    ScopedValue<int> m_logonInProgress{gApp.m_bLogonInProgress};
    ScopedValue<std::atomic<int>> m_msgDownload{gApp.m_bMsgDownload};
    ScopedValue<int> m_fullMsgMode{gApp.m_bFullMsgMode};
    ScopedValue<int> m_largeMsgWindow{gApp.m_bLargeMsgWindow};
    ScopedValue<int> m_menuBar{gApp.m_bMenuBarOn};
    ScopedValue<int> m_toolbarPending{gApp.m_bToolbarPending};
    ScopedValue<int> m_screenLocked{gApp.m_bScreenLocked};
    ScopedValue<int> m_focusTracking{gApp.m_bFocusTracking};
    ScopedValue<int> m_standardView{gApp.m_nStandardView};
    ScopedValue<int> m_configuredMarket{gApp.m_nConfiguredMarket};
    ScopedValue<int> m_disablePrimary{gApp.m_bDisablePrimary};
    ScopedValue<int> m_priceFont{gApp.m_bMWPriceFont};
    ScopedValue<int> m_orderConfirmation{gApp.m_bOrderConfirmation};
    ScopedValue<int> m_defaultFromMW{gApp.m_bDefaultFromMW};
    ScopedValue<int> m_orderPriceFocus{gApp.m_bOrderPriceFocus};
    ScopedValue<bool> m_colourFolderMade{CColorScheme::s_bFolderMade};
};
