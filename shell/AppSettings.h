#pragma once

// CAppSettings: reads and writes the program's settings in the registry of the current user,
// below one product key: product-wide values and one subkey per named connection configuration
// under "Application Settings", and one key per user under "User Settings" (for the capital
// market directly, for currency derivatives below the market name "CD"). Every value is a
// REG_SZ text, numbers in decimal; a missing value reads as the empty text.
//
// Built on the stack for one task and used by the thread that built it; it keeps the key of
// its last operation open until the next operation or its destruction. Every operation answers
// 1 on success and 0 on failure unless said otherwise, and reports nothing to the user.

#include "shell/NetworkProfile.h"
#include "shell/RegistryKey.h"

#include <QString>
#include <cstdint>

// A market's user-settings block: non-zero means shown or on.
struct UserSettingsBlock {
    std::int32_t Menu = 0;
    std::int32_t Toolbar = 0;
    std::int32_t IntRptPrint = 0;
    std::int32_t BstRptPrint = 0;
};

class CAppSettings {
public:
    CAppSettings() = default;
    virtual ~CAppSettings() = default;
    CAppSettings(const CAppSettings&) = delete;
    CAppSettings& operator=(const CAppSettings&) = delete;

    // --- application settings ---
    // Loads the configuration of the default market into both configuration stores; 0 when
    // the system is not configured.
    int LoadStartupSettings();
    // Creates the key tree of a first start. Values already present are kept.
    int WriteFirstRunDefaults();
    QString GetDefaultMarket();
    // The configuration name of a market by name ("CD" only) or by index (0 or 1).
    QString GetMarketDefaultProfile(const QString& marketName);
    QString GetDefaultProfileOfMarket(int market);
    int ReadNetworkProfile(NetworkProfile& profile, const QString& configName);
    int WriteNetworkProfile(const NetworkProfile& profile, const QString& configName);
    int SetLastUserId(int market, const QString& text);
    int SetLastMemberId(int market, const QString& text);
    // The initial password the exchange gives a market's users, which the logon window makes
    // them change: Application Settings value "CD Default Password" ("CM Default Password"),
    // with the exchange's value when the setting is missing.
    QString GetDefaultPassword(int market);
    int WriteTemplateUserDefaults();

    // --- user values ---
    // Writes into the market-form key of the market's user (created when missing); 1 only
    // when the value was written.
    int WriteUserValue(const QString& name, const QString& text, int market);
    // Reads from the market-form key (the alternate user's for CONTROL users); 0 with the text
    // unchanged when the key does not exist.
    int ReadUserValue(const QString& name, QString& text, int market);
    int SetUserValue(const QString& name, const QString& text, int market) {
        return WriteUserValue(name, text, market);
    }
    int GetUserValue(const QString& name, QString& text, int market) {
        return ReadUserValue(name, text, market);
    }
    // The same on the current user's key.
    int WriteCurrentUserValue(const QString& name, const QString& text);
    int ReadCurrentUserValue(const QString& name, QString& text);

    int ReadUserSettingsBlock(UserSettingsBlock& block, const QString& user, int market);
    int WriteUserSettingsBlock(const UserSettingsBlock& block, const QString& user, int market);
    // Fixes the colour-scheme and theme names of the current user after logon.
    int PrepareUserKey();
    int WriteColorScheme(int market);
    // For save reasons 1, 2, 4 and 6: the message area's online filters, the colour-scheme name,
    // the bars' visibility and the toolbar's layout; the other reasons save nothing. 1.
    int SaveBarsAndScheme(int market, int reason);
    // The main toolbar's layout (ToolButtons, ToolPos) applied to it, or written from it (the
    // user told when it cannot be written); missing or damaged values change nothing.
    int RestoreToolbar(int market);
    int SaveToolbar(int market);
    // Toolbar and Menu: whether the main toolbar and the menu bar are shown. The Menu write's
    // answer.
    int SaveBarVisibility(int market);
    int ReadColorScheme(int market);
    int WriteDefaultTheme(const QString& theme, int market);
    QString ReadDefaultTheme(int market);
    int WriteCurrentDefaultTheme(const QString& theme);
    // Filter market 0 ("CM OnLine Filter<n>") or 1 ("CD OnLine Filter<n>").
    int ReadOnlineFilter(QString& text, int filterMarket, int filterNumber, int market);
    int WriteOnlineFilter(int filterMarket, const QString& text, int filterNumber, int market);
    // The market-watch registry to and from PaneInfo.
    int ReadPaneInfo(int market);
    int WritePaneInfo(int market);
    // Sets the theme scale factors from the screen size now and the size themes were made on.
    int ComputeScreenScale(int market);
    int WriteScreenSize(int market);

    // Closes the key of the last operation. Objects that live for the whole run close it after
    // each task, so that no key is held while the process ends.
    int CloseKey() { return m_Key.Close(); }

    // The user key paths: market form for writing and for reading, and current-user form.
    static QString UserKeyForWriting(int market);
    static QString UserKeyForReading(int market);
    static QString CurrentUserKey();

private:
    int OpenAndWrite(const QString& path, const QString& name, const QString& text);

    CRegistryKey m_Key;
    zreg::HKEY m_hRoot = zreg::HKEY_CURRENT_USER;
};
