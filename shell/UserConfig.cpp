/*
 * Shows one user's display settings on a configuration page and writes them back when OK is
 * pressed. Values move as one UserConfigValues record: a market's configuration store loads them
 * for a user id, FillFrom copies them into the controls, and OnOK takes the opposite path through
 * Values into the store and saves. The market is held by name in m_strMarket, and PageMarket turns
 * it into the index of the store, so the name must be settled before a store is picked.
 * OnInitDialog fills the market and user-id lists before the page is used. Later loads start from
 * a pick in the user-id list or from the focus leaving that field.
 */
#include "shell/UserConfig.h"

#include "platform/win/DialogItems.h"
#include "platform/win/MessageBox.h"
#include "services/DataPaths.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/AppSettings.h"
#include "shell/DialogParts.h"
#include "shell/RegistryKey.h"
#include "shell/ResourceIds.h"
#include "shell/SysConfiguration.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr char kUserConfigCaption[] = "User Configuration";
// The id whose settings serve as the defaults. It is loaded when the page opens logged off and
// when a typed id is not in the list; a session with this id is skipped when the page looks for
// its user.
constexpr char kUserConfigTemplateUser[] = "0";
constexpr char kUserConfigMarketCDName[] = "CD";
// Both lists are sorted, as the boxes show them.
const char* const kUserConfigFonts[] = {"Arial", "Arial Black", "Times New Roman", "Verdana"};
// SetValues finds a font or size by its text, so a stored value that is missing from these lists
// leaves the box without a selection.
const char* const kFontSizes[] = {"12", "13", "14", "15"};
// The page's values before anything is loaded.
constexpr char kPageFont[] = "Verdana";
constexpr char kPageFontSize[] = "12";

// Just the value 1 counts as logged on. The index is not checked here, so callers pass one of the
// two market indexes.
bool UserConfigIsLoggedOn(int market) {
    return gApp.m_Sessions[market].m_bLoggedOn == 1;
}

// The user-id keys below a market's user settings (the key made when missing).
QStringList UserIdKeys(int market) {
    QStringList ids;
    CRegistryKey key;
    // The last argument has the key made when it is missing, so a new user gets an empty list. If
    // the key can't be opened the list is empty too, and callers can't tell the two apart.
    if (!key.Open(zreg::HKEY_CURRENT_USER, gHandler.GetPath(market, DataPaths::kMarketUserKey),
                  QString(), true))
        return ids;
    QString name;
    while (key.EnumNextSubKey(name))
        ids << name;
    // The ids are sorted as text, not as numbers: "10" comes before "9".
    ids.sort();
    return ids;
}

void UserConfigCheck(QCheckBox* box, int on) {
    box->setChecked(on != 0);
}

} // namespace

CUserConfig::CUserConfig() : CPropertyPage(kIdUserConfig, QLatin1String(kUserConfigCaption)) {
    DialogParts::UseDialogFont(this);
    m_pMarket = win::NamedItem(new QComboBox(this), kIdcUserMarket);
    // Editable although disabled, because setEditText works on an editable box only, and
    // OnInitDialog must be able to show a market name that is not in the list.
    m_pMarket->setEditable(true);
    m_pMarket->setEnabled(false);
    m_pUserId = win::NamedItem(new QComboBox(this), kIdcUserId);
    m_pUserId->setEditable(true);
    // Pressing Enter must not add the typed text to the list: OnUserIdKillFocus takes a listed id
    // for one that has settings of its own.
    m_pUserId->setInsertPolicy(QComboBox::NoInsert);
    // The focus and the typing belong to the inner line edit, which exists only after
    // setEditable(true), so the filter goes there and not on the box.
    m_pUserId->lineEdit()->installEventFilter(this);
    m_pMenu = win::NamedItem(new QCheckBox(QStringLiteral("Menu"), this), kIdcMenu);
    m_pToolbar = win::NamedItem(new QCheckBox(QStringLiteral("Toolbar"), this), kIdcToolbar);
    m_pBroadcast =
        win::NamedItem(new QCheckBox(QStringLiteral("Broadcast"), this), kIdcBroadcastReports);
    m_pInteractive =
        win::NamedItem(new QCheckBox(QStringLiteral("Interactive"), this), kIdcInteractiveReports);
    m_pInteractive->hide();
    m_pFont = win::NamedItem(new QComboBox(this), kIdcFont);
    m_pFontSize = win::NamedItem(new QComboBox(this), kIdcFontSize);
    m_pClassic =
        win::NamedItem(new QRadioButton(QStringLiteral("Classic View"), this), kIdcClassicView);
    m_pStandard =
        win::NamedItem(new QRadioButton(QStringLiteral("Standard View"), this), kIdcStandardView);
    m_pResetView =
        win::NamedItem(new QCheckBox(QStringLiteral("Reset to Default"), this), kIdcResetView);
    for (const char* font : kUserConfigFonts)
        m_pFont->addItem(QLatin1String(font));
    for (const char* size : kFontSizes)
        m_pFontSize->addItem(QLatin1String(size));

    // Stacks the given controls from top to bottom in a titled box and makes that box their
    // parent.
    auto group = [this](const char* title, std::initializer_list<QWidget*> widgets) {
        auto* box = new QGroupBox(QLatin1String(title), this);
        auto* layout = new QVBoxLayout(box);
        for (QWidget* w : widgets) {
            w->setParent(box);
            layout->addWidget(w);
        }
        return box;
    };
    auto* fontBox = new QGroupBox(QStringLiteral("Market Watch Font"), this);
    auto* fontLayout = new QGridLayout(fontBox);
    fontLayout->addWidget(new QLabel(QStringLiteral("Font"), fontBox), 0, 0);
    fontLayout->addWidget(m_pFont, 0, 1);
    fontLayout->addWidget(new QLabel(QStringLiteral("Font Size"), fontBox), 1, 0);
    fontLayout->addWidget(m_pFontSize, 1, 1);
    m_pFont->setParent(fontBox);
    m_pFontSize->setParent(fontBox);

    auto* layout = new QGridLayout(this);
    layout->addWidget(group("Market", {m_pMarket}), 0, 0);
    layout->addWidget(group("User ID", {m_pUserId}), 0, 1);
    layout->addWidget(group("Graphics", {m_pMenu, m_pToolbar}), 1, 0);
    QGroupBox* reports = group("Report Printing", {m_pBroadcast});
    // Given the group as parent but not entered in its layout, so the hidden box takes up no room
    // there.
    m_pInteractive->setParent(reports);
    layout->addWidget(reports, 1, 1);
    layout->addWidget(fontBox, 2, 0);
    layout->addWidget(group("Market Watch View", {m_pClassic, m_pStandard, m_pResetView}), 2, 1);
    // The empty fourth row takes the spare height and keeps the groups together at the top.
    layout->setRowStretch(3, 1);

    // The page's values when it is made.
    UserConfigValues defaults;
    defaults.font = QLatin1String(kPageFont);
    defaults.fontSize = QLatin1String(kPageFontSize);
    SetValues(defaults);

    connect(m_pUserId, &QComboBox::activated, this, &CUserConfig::OnUserIdChosen);
    connect(m_pUserId->lineEdit(), &QLineEdit::textEdited, this, &CUserConfig::OnUserIdEdited);
}

// The reverse of SetValues. The two radio buttons become one flag: 1 for the standard view,
// otherwise 0.
UserConfigValues CUserConfig::Values() const {
    UserConfigValues v;
    v.userId = m_pUserId->currentText();
    v.menu = m_pMenu->isChecked() ? 1 : 0;
    v.toolbar = m_pToolbar->isChecked() ? 1 : 0;
    v.broadcastReports = m_pBroadcast->isChecked() ? 1 : 0;
    v.interactiveReports = m_pInteractive->isChecked() ? 1 : 0;
    v.font = m_pFont->currentText();
    v.fontSize = m_pFontSize->currentText();
    v.standardView = m_pStandard->isChecked() ? 1 : 0;
    v.resetView = m_pResetView->isChecked() ? 1 : 0;
    return v;
}

void CUserConfig::SetValues(const UserConfigValues& v) {
    // The id field is overwritten along with the rest, so a caller that wants to keep what was
    // typed must put it back afterwards.
    m_pUserId->setEditText(v.userId);
    UserConfigCheck(m_pMenu, v.menu);
    UserConfigCheck(m_pToolbar, v.toolbar);
    UserConfigCheck(m_pBroadcast, v.broadcastReports);
    UserConfigCheck(m_pInteractive, v.interactiveReports);
    m_pFont->setCurrentIndex(m_pFont->findText(v.font));
    m_pFontSize->setCurrentIndex(m_pFontSize->findText(v.fontSize));
    (v.standardView ? m_pStandard : m_pClassic)->setChecked(true);
    UserConfigCheck(m_pResetView, v.resetView);
}

// The result picks the configuration store. An empty or unknown name gives a negative index, which
// is replaced by the currency-derivatives market.
int CUserConfig::PageMarket() const {
    const int market = CAppData::GetMarketIndex(m_strMarket);
    return market >= 0 ? market : kMarketCD;
}

void CUserConfig::FillFrom(const CConfigStore& store) {
    UserConfigValues values;
    store.FillUserConfigPage(values);
    SetValues(values);
    UpdateResetView();
}

void CUserConfig::UpdateResetView() {
    // The reset applies only while the view is the one the last theme was saved with.
    const bool same = gApp.m_nStandardView == gApp.m_nPreviousView;
    // Unchecked before it is disabled: a tick left in the disabled box would still be reported by
    // Values, and the user could not remove it.
    if (!same) m_pResetView->setChecked(false);
    m_pResetView->setEnabled(same);
}

void CUserConfig::ListUserIds(int market) {
    // Clearing the box also clears its text, and adding items to an empty box selects the first
    // one. The text is therefore kept here, the selection dropped, and the text put back last.
    const QString typed = m_pUserId->currentText();
    m_pUserId->clear();
    m_pUserId->addItems(UserIdKeys(market));
    m_pUserId->setCurrentIndex(-1);
    m_pUserId->setEditText(typed);
}

void CUserConfig::OnInitDialog() {
    m_pUserId->lineEdit()->setMaxLength(kUserIdLength);
    m_pMarket->clear();
    if (CSysConfiguration::AnyMarketLoggedOn()) {
        // With a session running, only logged-on markets that have a name are offered, and the
        // page takes the current one.
        for (int m = kMarketCM; m <= kMarketCD; ++m)
            if (UserConfigIsLoggedOn(m) && !CAppData::GetMarketName(m).isEmpty())
                m_pMarket->addItem(CAppData::GetMarketName(m));
        m_strMarket = CAppData::GetMarketName(gApp.m_nCurrentMarket);
    } else {
        CRegistryKey users;
        // Logged off, the markets come from the subkeys of the user key. Names that GetMarketIndex
        // does not know are left out.
        if (users.Open(zreg::HKEY_CURRENT_USER, gHandler.GetPath(0, DataPaths::kMarketUserKey),
                       QString(), true)) {
            QString name;
            while (users.EnumNextSubKey(name))
                if (CAppData::GetMarketIndex(name) >= 0) m_pMarket->addItem(name);
        }
        m_strMarket = CAppSettings().GetDefaultMarket();
    }
    // Without a market of its own the page keeps the currency-derivatives market's settings,
    // and says so.
    if (m_pMarket->findText(m_strMarket) < 0) m_strMarket.clear();
    m_pMarket->setEditText(m_strMarket.isEmpty() ? QLatin1String(kUserConfigMarketCDName)
                                                 : m_strMarket);

    const int market = PageMarket();
    // Three outcomes: logged off without a new configuration, the template user's settings are
    // shown; with a market logged on, those of the session's user; otherwise the page keeps the
    // values it has.
    if (gApp.m_bLoggedOff && !gApp.m_bNewConfiguration) {
        CConfigStore& store = gApp.m_ConfigStores[market];
        store.LoadUserSettings(QLatin1String(kUserConfigTemplateUser), market);
        FillFrom(store);
        m_pMarket->setEditText(QLatin1String(kUserConfigMarketCDName));
        // Comes after FillFrom, since listing the ids preserves the text that is in the field at
        // that moment.
        ListUserIds(market);
    } else if (CSysConfiguration::AnyMarketLoggedOn()) {
        m_pUserId->clear();
        for (int m = kMarketCM; m <= kMarketCD; ++m) {
            if (!UserConfigIsLoggedOn(m) || CAppData::GetMarketName(m) != m_strMarket) continue;
            ListUserIds(m);
            const QString session = QString::number(gApp.m_Sessions[m].m_nUserId);
            const int entry = m_pUserId->findText(session);
            // A session with the template id, or with an id that has no key in the list, loads
            // nothing and leaves the settings as they were.
            if (session == QLatin1String(kUserConfigTemplateUser) || entry < 0) continue;
            m_pUserId->setCurrentIndex(entry);
            CConfigStore& store = gApp.m_ConfigStores[m];
            store.LoadUserSettings(session, m);
            if (m == gApp.m_nCurrentMarket) {
                FillFrom(store);
                break;
            }
        }
    }
}

void CUserConfig::LoadUser(const QString& id) {
    const int market = PageMarket();
    // With at most one market logged on there is no choice to make: the id is loaded from the
    // page's own market.
    if (gApp.GetLoggedOnMarketCount() <= 1) {
        gApp.m_ConfigStores[market].LoadUserSettings(id, market);
        FillFrom(gApp.m_ConfigStores[market]);
        return;
    }
    // Both markets logged on: the market whose session is this user's.
    int source = -1;
    // The first match wins. With sessions 12 and 34, the id "34" gives market 1, while "56"
    // matches neither and the page stays unchanged.
    for (int m = kMarketCM; m <= kMarketCD && source < 0; ++m)
        if (QString::number(gApp.m_Sessions[m].m_nUserId) == id) source = m;
    if (source < 0 && id == QLatin1String(kUserConfigTemplateUser)) source = market;
    if (source < 0) return;
    gApp.m_ConfigStores[source].LoadUserSettings(id, source);
    FillFrom(gApp.m_ConfigStores[market]);
}

void CUserConfig::OnUserIdChosen() {
    LoadUser(m_pUserId->currentText());
}

void CUserConfig::OnUserIdKillFocus() {
    // Acts only while logged off. The flag is down for the length of the handler, so a focus loss
    // caused by the handler itself does not start a second load.
    if (!gApp.m_bLoggedOff || !m_bFocusHandled) return;
    m_bFocusHandled = false;
    const QString typed = m_pUserId->currentText();
    if (m_pUserId->findText(typed) >= 0) {
        LoadUser(typed);
    } else {
        // An id without settings of its own starts from the defaults.
        const int market = gApp.m_nCurrentMarket >= 0 && gApp.m_nCurrentMarket < kNumMarkets
                               ? gApp.m_nCurrentMarket
                               : kMarketCD;
        CConfigStore& store = gApp.m_ConfigStores[market];
        store.LoadUserSettings(QLatin1String(kUserConfigTemplateUser), market);
        FillFrom(store);
        // FillFrom has just replaced the id field, so the typed id goes back in; OnOK saves under
        // the text found there.
        m_pUserId->setEditText(typed);
    }
    m_bFocusHandled = true;
}

void CUserConfig::OnUserIdEdited() {
    // Only letters and digits of ASCII: anything else is taken out again, with a beep. (The
    // field's limit of five characters refuses a sixth before this sees it.)
    QLineEdit* edit = m_pUserId->lineEdit();
    const QString text = edit->text();
    int caret = edit->cursorPosition();
    QString kept;
    for (int i = 0; i < text.size(); ++i) {
        // The range test comes first, so IsAlphaNumeric is asked about ASCII characters only.
        const char16_t c = text[i].unicode();
        if (c < 128 && gHandler.IsAlphaNumeric(c))
            kept += text[i];
        else if (i < caret)
            --caret;
    }
    if (kept == text) return;
    // setText does not emit textEdited, so this does not call the handler again. It moves the
    // cursor to the end, which is why the caret is set afterwards.
    edit->setText(kept);
    edit->setCursorPosition(caret);
    win::MessageBeep(win::MB_BEEP_DEFAULT);
}

bool CUserConfig::eventFilter(QObject* watched, QEvent* e) {
    // Opening a popup, such as the box's own list, also takes the focus but does not mean that the
    // user has left the field. The event is passed on in either case.
    if (watched == m_pUserId->lineEdit() && e->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason)
        OnUserIdKillFocus();
    return CPropertyPage::eventFilter(watched, e);
}

bool CUserConfig::OnSetActive() {
    gApp.m_nSysConfigPage = CSysConfiguration::kUserPage;
    // The Appearance page's changes are no longer what Apply would apply.
    QuerySiblings(0, 0);
    return true;
}

bool CUserConfig::OnApply() {
    // Refused while a logon is running. With only the currency-derivatives market logged on, the
    // call succeeds without reaching the base class.
    if (CSysConfiguration::LogonRunning()) return false;
    if (UserConfigIsLoggedOn(kMarketCD) && !UserConfigIsLoggedOn(kMarketCM)) return true;
    return CPropertyPage::OnApply();
}

void CUserConfig::OnOK() {
    auto* sheet = dynamic_cast<CSysConfiguration*>(GetSheet());
    // Settings are saved only while no market is logged on; otherwise just the focus guard is
    // raised again.
    if (!CSysConfiguration::AnyMarketLoggedOn()) {
        const UserConfigValues values = Values();
        // Settings are saved under the user id, so an empty one stops here before anything is
        // stored, and the sheet is shown again.
        if (values.userId.isEmpty()) {
            if (sheet) sheet->RefuseAndShowAgain();
            return;
        }
        // Read back from the box first, because PageMarket goes by m_strMarket.
        m_strMarket = m_pMarket->currentText();
        const int market = PageMarket();
        CConfigStore& store = gApp.m_ConfigStores[market];
        // The page's values must be in the store before it is saved, and the restart is announced
        // only after that.
        store.ReadUserConfigPage(values);
        store.SaveUserSettings(values.userId, market);
        gApp.m_bNewConfiguration = 0;
        if (sheet) sheet->AnnounceRestart();
    }
    m_bFocusHandled = true;
}
