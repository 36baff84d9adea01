/*
 * Runs a modal bar with three states, of which one is shown at a time: the choice, the password
 * lock and the sign-off confirmation. Buttons, keys and close requests switch between them through
 * the Show functions, which share one prompt label. The bar ends by accept or by the session reset
 * after a sign-off. The lock is mirrored in gApp.m_bScreenLocked, and leaving it takes a matching
 * password or a sign-off.
 */
#include "shell/SignOffBar.h"

#include "platform/win/DialogItems.h"
#include "platform/win/MessageBox.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/DialogParts.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/LogoffDlg.h"
#include "shell/MDIChild.h"
#include "shell/MDIChildView.h"
#include "shell/MarketLogoff.h"
#include "shell/WindowKinds.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

namespace {

constexpr char kSignOffBarBoxCaption[] = "ZOVA-CDS";
constexpr int kButtonWidth = 75;
constexpr int kButtonTop = 19;
constexpr int kButtonBottom = 41;
constexpr int kPromptTop = 2;
constexpr int kPromptWidth = 259;
constexpr int kPromptHeight = 15;
constexpr int kOpeningX = 0;
constexpr int kOpeningY = 510;
constexpr int kOpeningWidth = 800;
constexpr int kOpeningHeight = 55;

QPushButton* SignOffBarMakeButton(QWidget* parent, int id, const char* text) {
    auto* button = new QPushButton(QLatin1String(text), parent);
    button->setObjectName(win::DialogItemName(id));
    // Without auto-default, a focused button leaves the Enter key to keyPressEvent, which picks
    // the action by state.
    button->setAutoDefault(false);
    button->hide();
    return button;
}

// Returns the lowest logged-on market, or -1 when there is none.
int LoggedOnMarket() {
    for (int market = 0; market < kNumMarkets; ++market)
        if (gApp.m_Sessions[market].m_bLoggedOn) return market;
    return -1;
}

} // namespace

CSignOffBar::CSignOffBar(QWidget* mainFrame)
    : QDialog(mainFrame, Qt::Dialog | Qt::FramelessWindowHint), m_pMainFrame(mainFrame) {
    setObjectName(win::DialogItemName(kIdTemplate));
    setModal(true);
    DialogParts::UseDialogFont(this);
    m_pPrompt = new QLabel(this);
    m_pPrompt->setObjectName(win::DialogItemName(kIdPrompt));
    m_pPrompt->setAlignment(Qt::AlignCenter);
    m_pPrompt->hide();
    m_pPassword = new QLineEdit(this);
    m_pPassword->setObjectName(win::DialogItemName(kIdPassword));
    m_pPassword->setEchoMode(QLineEdit::Password);
    m_pPassword->setMaxLength(kPasswordLength);
    m_pPassword->hide();
    m_pPermanent = SignOffBarMakeButton(this, kIdPermanent, "&Permanent");
    m_pTemporary = SignOffBarMakeButton(this, kIdTemporary, "&Temporary");
    m_pChoiceExit = SignOffBarMakeButton(this, kIdChoiceExit, "E&xit");
    m_pEnter = SignOffBarMakeButton(this, kIdEnter, "&Enter");
    m_pConfirmExit = SignOffBarMakeButton(this, kIdConfirmExit, "E&xit");
    connect(m_pPermanent, &QPushButton::clicked, this, &CSignOffBar::OnPermanent);
    connect(m_pTemporary, &QPushButton::clicked, this, &CSignOffBar::OnTemporary);
    connect(m_pChoiceExit, &QPushButton::clicked, this, &CSignOffBar::OnCancel);
    connect(m_pEnter, &QPushButton::clicked, this, &CSignOffBar::OnSignOff);
    connect(m_pConfirmExit, &QPushButton::clicked, this, &CSignOffBar::OnConfirmExit);
    // The default runs a fresh dialog for each sign-off and reduces its result to 1 or 0, which is
    // what OnSignOff tests.
    m_fnRunLogoffDialog = [](QWidget* owner) {
        CLogoffDlg dialog(owner);
        return dialog.exec() == QDialog::Accepted ? 1 : 0;
    };
}

// The states being left are switched off before the new one is switched on, since switching off
// clears the shared prompt. OnTemporary comes last, so that its lock flag survives the reset above
// it.
void CSignOffBar::Open(bool startLocked) {
    m_bStartLocked = startLocked;
    setGeometry(kOpeningX, kOpeningY, kOpeningWidth, kOpeningHeight);
    Layout();
    ShowPassword(false);
    ShowConfirmation(false);
    ShowChoice(true);
    m_bPasswordMarked = false;
    m_nFailedCount = 0;
    gApp.m_bScreenLocked = 0;
    if (m_bStartLocked) {
        OnTemporary();
        m_bStartLocked = false;
    }
}

QString CSignOffBar::Prompt() const {
    return m_pPrompt->text();
}

// --- the three states ---

void CSignOffBar::SetPrompt(bool on, const char* text) {
    // Clears the text whichever state wrote it. A caller that switched a state off after showing
    // another would therefore blank the new prompt.
    if (!on) {
        m_pPrompt->clear();
        return;
    }
    m_pPrompt->setText(QLatin1String(text));
    m_pPrompt->show();
}

void CSignOffBar::ShowChoice(bool on) {
    m_bChoiceShown = on;
    SetPrompt(on, kSignOff);
    for (QPushButton* button : {m_pPermanent, m_pTemporary, m_pChoiceExit}) {
        button->setVisible(on);
        button->setEnabled(on);
    }
}

// Hiding the edit keeps its text, so a partly typed password is still there when the user returns
// from the confirmation; Unlock and a wrong attempt clear it.
void CSignOffBar::ShowPassword(bool on) {
    m_bPasswordShown = on;
    SetPrompt(on, kEnterPassword);
    m_pPassword->setVisible(on);
    if (on) m_pPassword->setFocus();
}

void CSignOffBar::ShowConfirmation(bool on) {
    m_bConfirmShown = on;
    SetPrompt(on, kConfirm);
    m_pEnter->setVisible(on);
    m_pConfirmExit->setVisible(on);
    m_pEnter->setEnabled(on);
    m_pConfirmExit->setEnabled(on);
    m_pEnter->setDefault(on);
    if (on) m_pEnter->setFocus();
}

void CSignOffBar::Layout() {
    // Along the bottom of the main frame, or of the screen while the frame is minimised.
    m_bFrameMinimised = m_pMainFrame && m_pMainFrame->isMinimized();
    QRect area;
    if (m_pMainFrame && !m_bFrameMinimised) {
        area = m_pMainFrame->frameGeometry();
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        area = screen->geometry();
    }
    // QRect's bottom and right are inclusive, hence the + 1. For a frame at 0,0 of 1024 by 768 the
    // bar starts at y = 768 - 86 = 682, is 86 - 36 = 50 high and 1024 wide.
    if (area.isValid())
        setGeometry(x(), area.bottom() + 1 - kBarTop, area.right() + 1 - x(), kBarTop - kBarBottom);
    const int w = m_pMainFrame && !m_bFrameMinimised ? m_pMainFrame->width() : area.width();
    // Two buttons of 75 leave three equal gaps: a width of 1024 gives 874 / 3 = 291, so Enter
    // starts at 291 and Exit at 2 * 291 + 75 = 657.
    const int third = (w - 150) / 3;
    m_pPrompt->setGeometry(third + 55, kPromptTop, kPromptWidth, kPromptHeight);
    m_pPassword->setGeometry(w / 2 - 37, kButtonTop, 100, kButtonBottom - kButtonTop);
    const int h = kButtonBottom - kButtonTop;
    m_pEnter->setGeometry(third, kButtonTop, kButtonWidth, h);
    m_pConfirmExit->setGeometry(2 * third + 75, kButtonTop, kButtonWidth, h);
    // Three buttons leave four gaps: 1024 gives 799 / 4 = 199, with the buttons at 199, 473 and
    // 747.
    const int d = (w - 225) / 4;
    m_pPermanent->setGeometry(d, kButtonTop, kButtonWidth, h);
    m_pTemporary->setGeometry(2 * d + 75, kButtonTop, kButtonWidth, h);
    m_pChoiceExit->setGeometry(3 * d + 150, kButtonTop, kButtonWidth, h);
}

// --- actions ---

void CSignOffBar::OnPermanent() {
    ShowChoice(false);
    ShowPassword(false);
    ShowConfirmation(true);
}

void CSignOffBar::OnTemporary() {
    // The flag stays set while the confirmation is shown over the lock, and OnConfirmExit can
    // return to the password without setting it again.
    gApp.m_bScreenLocked = 1;
    ShowChoice(false);
    ShowConfirmation(false);
    ShowPassword(true);
}

// The mark tells where the confirmation came from: unmarked it was the choice, so the bar closes;
// marked it was the lock, which is shown again.
void CSignOffBar::OnConfirmExit() {
    if (!m_bPasswordMarked) {
        accept();
        return;
    }
    m_bPasswordMarked = false;
    ShowChoice(false);
    ShowConfirmation(false);
    ShowPassword(true);
}

void CSignOffBar::OnCloseRequest() {
    if (m_pMainFrame && m_pMainFrame->isMinimized()) m_pMainFrame->showMaximized();
    if (gApp.m_bFullMsgMode) return;
    if (m_bConfirmShown) return;
    // Must come before ShowPassword(false), which resets the flag tested here.
    if (m_bPasswordShown) m_bPasswordMarked = true;
    if (m_bChoiceShown || m_bPasswordShown) {
        ShowChoice(false);
        ShowPassword(false);
        ShowConfirmation(true);
    }
}

void CSignOffBar::OnCancel() {
    if (m_bConfirmShown) {
        // Back to the lock when the confirmation came from it, else the bar closes.
        OnConfirmExit();
        return;
    }
    if (m_bPasswordShown) return; // locked: only the password or a sign-off gets out
    accept();
}

// The text is cut to 8 characters, so "abcdefghij" is compared as "abcdefgh". The password of any
// one logged-on session is enough; with no session nothing matches.
bool CSignOffBar::PasswordMatches(const QString& typed) {
    const QByteArray password = typed.left(kPasswordLength).toLatin1();
    for (const CMarketSession& session : gApp.m_Sessions)
        if (session.m_bLoggedOn && ::PasswordMatches(session.m_PasswordVerifier, password))
            return true;
    return false;
}

void CSignOffBar::OnPasswordEnter() {
    if (!m_bPasswordShown || m_bConfirmShown) return;
    const QString typed = m_pPassword->text();
    // An empty entry does not count as a failed attempt.
    if (typed.isEmpty()) return;
    if (PasswordMatches(typed)) {
        Unlock();
        return;
    }
    // The first two wrong passwords raise the count to 1 and 2; the third finds 2 < 2 false and
    // signs off. Going to the confirmation and back keeps the count, which Open resets.
    if (m_nFailedCount < kForgivenAttempts) {
        m_pPrompt->setText(QLatin1String(kInvalidPassword));
        m_pPassword->clear();
        m_pPassword->setFocus();
        ++m_nFailedCount;
        return;
    }
    // When a save is refused the bar stays locked, and as the count is still 2, the next wrong
    // password tries the sign-off again.
    if (!SignAllMarketsOff()) return;
    if (CMDIChildView* watch = CMDIChildView::InSlot(kWndMarketWatch, 0))
        if (CMDIChild* frame = watch->GetFrame()) frame->setFocus();
    Unlock();
}

void CSignOffBar::Unlock() {
    m_pPassword->clear();
    gApp.m_bScreenLocked = 0;
    // Uses accept because reject is overridden to call OnCancel, which does nothing in the
    // password state.
    accept();
}

void CSignOffBar::OnSignOff() {
    // With two or more markets the LOGOFF dialog takes over; the steps after this block deal with
    // a single session.
    if (gApp.GetLoggedOnMarketCount() >= 2) {
        hide();
        if (m_fnRunLogoffDialog && m_fnRunLogoffDialog(m_pMainFrame)) {
            gApp.m_bScreenLocked = 0;
            accept();
        } else {
            show();
        }
        return;
    }
    if (gApp.m_bOfflineSheetSending) {
        win::MessageBox(0, QLatin1String(MarketLogoff::kOfflineInProgress),
                        QLatin1String(kSignOffBarBoxCaption), win::MB_OK);
        return;
    }
    const int market = LoggedOnMarket();
    if (market < 0) {
        accept();
        return;
    }
    // The user's choice is saved before the market is signed off; a window that refuses the
    // save keeps the session open.
    if (!gHandlerShell.SaveUserSettings(market, gHandlerShell.AskSaveSettings(market))) return;
    MarketLogoff::LogOff(market);
    MarketLogoff::Finish();
}

// Each market's settings are saved before it is logged off, and Finish runs once after the last. A
// refused save returns before Finish.
bool CSignOffBar::SignAllMarketsOff() {
    for (int market = 0; market < kNumMarkets; ++market) {
        if (!gApp.m_Sessions[market].m_bLoggedOn) continue;
        if (!gHandlerShell.SaveUserSettings(market, 3)) return false;
        MarketLogoff::LogOff(market);
    }
    MarketLogoff::Finish();
    return true;
}

// --- events ---

void CSignOffBar::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_bConfirmShown)
            OnSignOff();
        else
            OnPasswordEnter();
        // In the choice state Enter reaches OnPasswordEnter, which returns at once because the
        // password is not shown.
        return;
    case Qt::Key_Escape:
        OnCancel();
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

void CSignOffBar::closeEvent(QCloseEvent* e) {
    // The session reset that follows a sign-off ends the bar by done(); a close request of
    // the user asks for the confirmation instead.
    e->ignore();
    OnCloseRequest();
}

void CSignOffBar::paintEvent(QPaintEvent* e) {
    QPainter painter(this);
    painter.fillRect(rect(), m_Background);
    QDialog::paintEvent(e);
}
