/*
 * Builds and runs the configuration sheet, and ends the program once a page has saved.
 * ShowSystemConfiguration makes a fresh sheet for each pass; a page that calls RefuseAndShowAgain
 * closes its sheet and asks for one more. The page number in gApp outlives each sheet, so the next
 * one opens on the page last noted there.
 */
#include "shell/SysConfiguration.h"

#include "platform/win/MessageBox.h"
#include "shell/AppData.h"
#include "shell/ColorConfig.h"
#include "shell/GeneralConfig.h"
#include "shell/Logon.h"
#include "shell/MainFrameAccess.h"
#include "shell/UserConfig.h"
#include "shell/WindowKinds.h"

#include <QCoreApplication>
#include <QPushButton>

namespace {
constexpr char kOkText[] = "Ok";
} // namespace

CSysConfiguration::CSysConfiguration(const QString& caption, QWidget* owner, int startPage)
    : CPropertySheet(caption, owner, startPage), m_pGeneral(new CGeneralConfig),
      m_pUser(new CUserConfig) {
    setObjectName(QStringLiteral("CSysConfiguration"));
    AddPage(m_pGeneral);
    AddPage(m_pUser);
    // Outside these conditions m_pAppearance stays null, so a caller of Appearance() has to test
    // it.
    if (!LogonRunning() && AnyMarketLoggedOn()) {
        m_pAppearance = new CColorConfig;
        AddPage(m_pAppearance);
    }
}

CSysConfiguration::~CSysConfiguration() = default;

bool CSysConfiguration::LogonRunning() {
    // The cast gives null for an empty slot or a view that is no CLogon; the flag in gApp then
    // decides alone.
    const auto* logon = dynamic_cast<const CLogon*>(CMDIChildView::InSlot(kWndLogon, 0));
    return gApp.m_bLogonInProgress || (logon && logon->LogonInProgress());
}

bool CSysConfiguration::AnyMarketLoggedOn() {
    return gApp.GetLoggedOnMarketCount() > 0;
}

void CSysConfiguration::OnInitDialog() {
    QPushButton* ok = Button(kIdOk);
    if (gApp.m_bNoConfiguration) {
        ok->setEnabled(true);
        return;
    }
    // Nothing a page holds is saved while a session runs.
    ok->setEnabled(!AnyMarketLoggedOn());
    ok->setText(QLatin1String(kOkText));
}

// The message is shown once, but the exit is posted at each call. Being queued, it runs only after
// control has gone back to an event loop.
void CSysConfiguration::AnnounceRestart() {
    if (!m_bRestartAnnounced) {
        m_bRestartAnnounced = true;
        win::MessageBox(0, QLatin1String(kRestart), QLatin1String(kTitle), win::MB_OK);
    }
    // The main frame's loop ends; at the first start there is none, and the start ends with the
    // sheet.
    if (gApp.m_pMainFrame)
        QMetaObject::invokeMethod(
            qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

void CSysConfiguration::RefuseAndShowAgain() {
    win::MessageBox(0, QLatin1String(kInvalidData), QLatin1String(kTitle), win::MB_OK);
    // Set before the dialog ends, because ShowSystemConfiguration reads it once DoModal returns.
    m_bShowAgain = true;
    EndDialog(QDialog::Accepted);
}

void ShowSystemConfiguration() {
    QWidget* owner = gApp.m_pMainFrame ? gApp.m_pMainFrame->MainWindow() : nullptr;
    for (bool again = true; again;) {
        CSysConfiguration sheet(QLatin1String(CSysConfiguration::kCaption), owner,
                                gApp.m_nSysConfigPage);
        sheet.DoModal();
        again = sheet.ShowAgain();
    }
}

void ShowAppearanceSettings(int kind, int instance) {
    gApp.m_nLastColourKind = kind;
    gApp.m_nLastColourInstance = instance;
    gApp.m_nSysConfigPage = CSysConfiguration::kAppearancePage;
    ShowSystemConfiguration();
}
