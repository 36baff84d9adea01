// The global handler's logoff operations: the save of a market's user settings with its
// reason, the completion of a market's logoff, and the self-trade-prevention log. They read and
// write the application data and its windows, so they live with the shell.

#include "platform/fs/FileOps.h"
#include "platform/fs/FsErrors.h"
#include "platform/fs/TextFile.h"
#include "platform/win/MessageBox.h"
#include "platform/win/MessageQueue.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/AppSettings.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/MDIChild.h"
#include "shell/MDIChildView.h"
#include "shell/MainMenu.h"
#include "shell/MarketLogoff.h"
#include "shell/NetworkProfile.h"
#include "shell/ThemeHandler.h"
#include "shell/WindowKinds.h"
#include "shell/ZOVAMain.h"

#include <QDateTime>

namespace {

constexpr char kGlobalHandlerLogoffCaption[] = "ZOVA-CDS";
// Indexed by QDate::dayOfWeek() less one, which counts Monday as 1 and Sunday as 7, so the order
// from Mon to Sun must stay.
constexpr const char* kWeekdays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// The message server's sub-code of a text for the current market's formatter.

bool GlobalHandlerLogoffValidMarket(int market) {
    return market >= 0 && market < kNumMarkets;
}

void WriteFlag(CAppSettings& settings, const char* name, bool on, int market) {
    settings.WriteUserValue(QLatin1String(name), on ? QStringLiteral("1") : QStringLiteral("0"),
                            market);
}

// Gives null when there is no main frame or its window is of another class, so callers test the
// result before use.
CZOVAMain* MainFrame() {
    return gApp.m_pMainFrame ? dynamic_cast<CZOVAMain*>(gApp.m_pMainFrame->MainWindow()) : nullptr;
}

// The open windows of a kind, in table order.
template <class F> bool ForEachOpenWindow(int kind, F&& f) {
    const WindowKindTable::Snapshot open = gApp.m_WindowKinds.Windows(kind);
    // A handle whose window has gone is skipped and does not count as a refusal. The first false
    // from f ends the walk, so windows later in the table are not called; a kind with no open
    // window gives true.
    for (int i = 0; i < open.count; ++i)
        if (win::IsWindow(open.handles[size_t(i)]) && !f(open.handles[size_t(i)])) return false;
    return true;
}

} // namespace

// --- the self-trade-prevention log ---

void CGlobalHandlerShell::WriteSelfTradePreventionLog(const QString& text) const {
    const NetworkProfile& profile = gApp.m_ConfigStores[kMarketCD].m_Profile;
    QString folder = FieldString(profile.ReportDrive) + QStringLiteral(":\\ZovaCDData-PLW\\CD");
    // A folder that is there already is as good as a new one, so both results go on; the log is
    // appended to on each call.
    int rc = zfs::CreateFolder(folder);
    if (rc != zfs::ERROR_SUCCESS && rc != zfs::ERROR_ALREADY_EXISTS) {
        win::MessageBox(0, QLatin1String(kStpFolderError),
                        QLatin1String(kGlobalHandlerLogoffCaption), win::MB_OK);
        return;
    }
    folder += QStringLiteral("\\User") + QString::number(gApp.m_Sessions[kMarketCD].m_nUserIdCopy);
    rc = zfs::CreateFolder(folder);
    if (rc != zfs::ERROR_SUCCESS && rc != zfs::ERROR_ALREADY_EXISTS) return;
    zfs::TextFile log;
    if (log.open(folder + QStringLiteral("\\stp.log"), zfs::TextFile::Mode::Append) !=
        zfs::ERROR_SUCCESS) {
        win::MessageBox(0, QLatin1String(kStpFileError), QLatin1String(kGlobalHandlerLogoffCaption),
                        win::MB_OK);
        return;
    }
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    // Both tables start at 0 while Qt counts days and months from 1: a Sunday is day 7 and reads
    // index 6, December is month 12 and reads index 11. The day is padded with a blank, the time
    // with zeros.
    QByteArray entry = QString::asprintf("%s %s %2d %02d:%02d:%02d %4d \n",
                                         kWeekdays[d.dayOfWeek() - 1], kMonths[d.month() - 1],
                                         d.day(), t.hour(), t.minute(), t.second(), d.year())
                           .toLatin1();
    entry += text.toLatin1() + '\n';
    log.write(entry);
}

// --- the settings save ---

int CGlobalHandlerShell::AskSaveSettings(int market) {
    // The result is the reason code SaveUserSettings takes: 1, 2, 4 and 6 write the user's flags,
    // 3 and 5 leave them out. A lost connection suppresses the question and counts as No, except
    // for the current market while others are logged on, which gives 1.
    const bool connectionLost = gApp.m_bNetworkError != 0;
    auto ask = [] {
        return win::MessageBox(0, QLatin1String(kSaveSettingsQuestion),
                               QLatin1String(kGlobalHandlerLogoffCaption),
                               win::MB_YESNO | win::MB_ICONQUESTION) == win::IDYES;
    };
    if (gApp.GetLoggedOnMarketCount() > 1) {
        if (market == gApp.m_nCurrentMarket) return 1;
        if (connectionLost) return 3;
        return ask() ? 2 : 3;
    }
    // Reached when no second market is logged on. The hook may be unset, which counts as no
    // temporary file; then nothing is asked and a working connection gives 6.
    if (gApp.m_fnSettingsMarker.tempFileExists && gApp.m_fnSettingsMarker.tempFileExists(market)) {
        if (connectionLost) return 5;
        return ask() ? 4 : 5;
    }
    return connectionLost ? 5 : 6;
}

// Returns 1 when every window asked took the save or had its message queued, and 0 for an invalid
// market or at the first refusal. Settings written before a refusal stay written.
int CGlobalHandlerShell::SaveUserSettings(int market, int reason) {
    if (!GlobalHandlerLogoffValidMarket(market)) return 0;
    CAppSettings settings;
    if (reason == 1 || reason == 2 || reason == 4 || reason == 6) {
        WriteFlag(settings, "DisablePrimary", gApp.m_bDisablePrimary != 0, market);
        // The two price font settings count as on only at exactly 1, while the other flags take
        // any non-zero value: a 2 is stored as "0" here but as "1" for OrderConfirmation.
        WriteFlag(settings, "MarketWatchPriceFont", gApp.m_bMWPriceFont == 1, market);
        WriteFlag(settings, "AssetWindowPriceFont", gApp.m_bAssetWindowPriceFont == 1, market);
        WriteFlag(settings, "OrderConfirmation", gApp.m_bOrderConfirmation != 0, market);
        WriteFlag(settings, "OrderPriceFocus", gApp.m_bOrderPriceFocus != 0, market);
        WriteFlag(settings, "ImpVolatility", gApp.m_bImpVolatility != 0, market);
        WriteFlag(settings, "OptionGreeks", gApp.m_bOptionGreeks != 0, market);
        settings.WriteUserValue(QStringLiteral("DefaultFromMW"),
                                QString::number(gApp.m_bDefaultFromMW), market);
    }
    // Reason 4 comes from AskSaveSettings when the last market's user answers Yes; no other reason
    // stores the screen size.
    if (reason == 4) settings.WriteScreenSize(market);
    settings.SaveBarsAndScheme(market, reason);
    CThemeHandler().SaveCurrentTheme(reason, market);
    settings.WriteUserValue(
        QStringLiteral("Client Detail"),
        QString::fromLatin1(UserValues::ClientDetailText(gApp.m_ClientDetail[market])), market);
    if (gApp.m_fnSettingsMarker.markSaving) gApp.m_fnSettingsMarker.markSaving();

    // The market watches and their store may refuse; the client detail is let go only when
    // they took the save.
    const auto send = [&](win::HWND window) {
        // Sent, not posted, because the window's answer is needed before the client detail may be
        // cleared; zero means refusal.
        return win::SendMessage(window, Msg::SaveUserSettings, win::WPARAM(market),
                                win::LPARAM(reason)) != 0;
    };
    if (!ForEachOpenWindow(kWndMarketWatch, send) ||
        !ForEachOpenWindow(kWndMktWatchDBHandler, send))
        return 0;
    gApp.m_ClientDetail[market] = UserValues::ClientDetail{};

    const auto post = [&](win::HWND window) {
        // Success here means only that the message was queued; the window saves later, when it
        // handles it.
        return win::PostMessage(window, Msg::SaveUserSettings, win::WPARAM(market),
                                win::LPARAM(reason));
    };
    // The two kinds left out were already asked above and would otherwise save twice.
    for (int kind = 0; kind < kNumWindowKinds; ++kind)
        if (kind != kWndMarketWatch && kind != kWndMktWatchDBHandler &&
            !ForEachOpenWindow(kind, post))
            return 0;
    // Slot 0 is passed over, as are slots without a window. The threads get 0 in place of the
    // reason.
    for (int slot = 1; slot < CAppData::kThreadSlots; ++slot) {
        const win::HWND thread = gApp.GetThreadWindow(slot);
        if (thread && !win::PostMessage(thread, Msg::SaveUserSettings, win::WPARAM(market), 0))
            return 0;
    }
    return 1;
}

// --- the market's logoff ---

void CGlobalHandlerShell::CompleteMarketLogoff(int market) {
    if (!GlobalHandlerLogoffValidMarket(market)) return;
    // The host has signed the market off already: a window that refuses the save keeps its
    // own state unsaved, but the market leaves the session all the same.
    if (!SaveUserSettings(market, AskSaveSettings(market)))
        gHandler.WriteApplicationLog(
            "A window refused the settings save of a market the host signed off");
    // The save has to come first, since LogOff may reset the market's session and AskSaveSettings
    // counts the markets logged on. Finish comes last because it acts on the markets that remain.
    MarketLogoff::LogOff(market);
    MarketLogoff::Finish();
}

int CGlobalHandlerShell::OnMarketLoggedOff(int market) {
    if (!GlobalHandlerLogoffValidMarket(market)) return 0;
    // Afterwards the logon market and the current market are the same. With logon market 0 and
    // current market 1, the logoff of 0 sets both to 1, and the logoff of 1 sets both to 0.
    if (market == gApp.m_nLogonMarket) {
        gApp.m_nLogonMarket = gApp.m_nCurrentMarket;
    } else {
        gApp.m_nCurrentMarket = gApp.m_nLogonMarket;
        // The user who stays is the one of the market that stays.
        gApp.m_nCurrentUserId = gApp.m_Sessions[gApp.m_nCurrentMarket].m_nUserId;
    }
    if (gApp.GetLoggedOnMarketCount() > 1) {
        gApp.CloseIndividualDatabaseAllThreads(market);
        // Only a market that leaves with its download incomplete clears the shared flag; otherwise
        // it may still stand for the other market.
        if (gApp.m_Sessions[market].m_bDownloadComplete == 0) gApp.m_bMsgDownload = 0;
    } else {
        gApp.m_bMsgDownload = 0;
    }
    // Last, because the download state is read from this session just above.
    gApp.m_Sessions[market].Reset();
    return 1;
}

namespace MarketLogoff {

QByteArray LoggedOffText(int market) {
    return market == kMarketCM ? QByteArrayLiteral("CM Market Logged OFF ")
                               : QByteArrayLiteral("F&O Market Logged OFF ");
}

void LogOff(int market) {
    if (!GlobalHandlerLogoffValidMarket(market)) return;
    const QByteArray text = LoggedOffText(market);
    const WindowSlot server = gApp.m_WindowKinds.Slot(kWndMessageServer, 0);
    // The length takes in the closing null: the CM text has 21 characters, so 22 bytes are passed.
    gHandler.PostDataMessage(server.hWnd, Msg::StatusText,
                             std::uint16_t(Msg::kCurrentMarketText + market), text.constData(),
                             int(text.size()) + 1);
    // The count must still include the market leaving: with two logged on it is 2, and the other
    // takes over. The last market has no successor, so its session is not reset here.
    if (gApp.GetLoggedOnMarketCount() > 1)
        gHandlerShell.OnMarketLoggedOff(market);
    else
        gHandlerShell.ClearFrameStackingList();
    gApp.m_Sessions[market].m_bLoggedOn = 0;
    if (const win::HWND link = gApp.m_hInteractiveNetworkWnd[market]; win::IsWindow(link))
        win::SendMessage(link, Msg::SessionReset, 0, 0);
}

void Finish() {
    // While another market is logged on, the session goes on and the logon window is not brought
    // back.
    if (gApp.GetLoggedOnMarketCount() > 0) {
        gApp.LoadSecurityDescriptorCombo();
        return;
    }
    CZOVAMain* frame = MainFrame();
    // Posted, so Finish does not wait for the frame to handle the reset.
    if (frame)
        win::PostMessage(frame->GetSafeHwnd(), Msg::SessionReset, win::WPARAM(gApp.m_nLogonMarket),
                         0);
    gApp.m_bFreshLogon = 1;
    gApp.m_bLoggedOff = 1;
    gApp.m_bLogonScreen = 1;
    if (CMDIChildView* logon = CMDIChildView::InSlot(kWndLogon, 0)) {
        logon->setEnabled(true);
        gHandlerShell.ShowLogonWindow();
    }
    if (frame) frame->LoadAccelerators(MainMenu::kAccelStartup);
}

} // namespace MarketLogoff
