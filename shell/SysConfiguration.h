#pragma once

// CSysConfiguration: the "System Configuration" sheet, in which the user keeps the connection
// configuration (General Configuration), the user's interface settings (User Configuration) and,
// while a session is logged on, the colours (Appearance Settings). A saved configuration or
// user setting takes effect at the next start: the sheet then ends the program.
//
// It opens on the page of gApp.m_nSysConfigPage, which each page sets to its own number when it
// becomes active and callers set before they open the sheet.

#include "controls/PropertySheet.h"

class CColorConfig;
class CGeneralConfig;
class CUserConfig;

class CSysConfiguration : public CPropertySheet {
    Q_OBJECT
public:
    static constexpr const char* kCaption = "System Configuration";
    enum Page { kGeneralPage = 0, kUserPage = 1, kAppearancePage = 2 };
    // The query the pages send one another when they become active.
    static constexpr int kQuerySiblings = 1132;

    static constexpr const char* kRestart = "Settings Saved.\nPlease Restart the Application";
    static constexpr const char* kInvalidData = "Invalid Data";
    static constexpr const char* kTitle = "ZOVA-CDS";

    // The General and User pages, and the Appearance page while a market is logged on and no
    // logon runs.
    CSysConfiguration(const QString& caption, QWidget* owner, int startPage);
    ~CSysConfiguration() override;

    CGeneralConfig* General() const { return m_pGeneral; }
    CUserConfig* User() const { return m_pUser; }
    CColorConfig* Appearance() const { return m_pAppearance; }

    // A page saved settings: the user is told to start again (once for the sheet) and the
    // program ends when its main frame runs.
    void AnnounceRestart();
    // A page found its data invalid: "Invalid Data", and the sheet ends to be opened anew.
    void RefuseAndShowAgain();
    bool ShowAgain() const { return m_bShowAgain; }

    // Whether a logon runs now, and whether any market is logged on.
    static bool LogonRunning();
    static bool AnyMarketLoggedOn();

protected:
    void OnInitDialog() override;

private:
    CGeneralConfig* m_pGeneral;
    CUserConfig* m_pUser;
    CColorConfig* m_pAppearance = nullptr;
    bool m_bRestartAnnounced = false;
    bool m_bShowAgain = false;
};

// Runs the sheet modally, owned by the main frame, on the page gApp.m_nSysConfigPage names, and
// again as long as a page asks for it.
void ShowSystemConfiguration();
// A window's colour command: the sheet on its Appearance page with the window chosen.
void ShowAppearanceSettings(int kind, int instance);
