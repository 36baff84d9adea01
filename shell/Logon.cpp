/*
 * Runs the sign-on screen of the currency-derivatives market, from the typed fields to a recorded
 * session. Confirm checks the form, has the sign-on handler send the request and starts a timer;
 * the host's replies come back as window messages and lead to a dealer question, an error, a
 * progress step or the completed logon. The report download takes the same checks but a connection
 * of its own. The stages share the session record in gApp, and ResetForm is the common way back to
 * an empty form.
 */
#include "shell/Logon.h"

#include "comm/InteractiveNetworkWnd.h"
#include "controls/ControlStyles.h"
#include "controls/GEdit.h"
#include "controls/GLabel.h"
#include "localdb/LocalDB.h"
#include "localdb/MasterFileUpload.h"
#include "platform/fs/Drives.h"
#include "platform/fs/FileOps.h"
#include "platform/win/MessageBox.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/Timers.h"
#include "platform/win/WinMessages.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/AppSettings.h"
#include "shell/ColorScheme.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/MDIChild.h"
#include "shell/MainFrameAccess.h"
#include "shell/NetworkProfile.h"
#include "shell/ReportDownload.h"
#include "shell/SignOnHandler.h"
#include "shell/SignOnReply.h"
#include "shell/SysConfiguration.h"
#include "shell/UploadProcessDlg.h"
#include "shell/WindowKinds.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr char kLogonTitle[] = "ZOVA-CDS";
constexpr char kSending[] = "Sending Logon message to Host - Please wait";
constexpr char kFatal[] = "Fatal error";
constexpr char kNoConfig[] =
    "No Configuration Available for this Market. Please Enter Configuration Details ";
constexpr char kCommonDbError[] = "Error while opening  common database";
constexpr char kAdminRefused[] = "Admin user not supported.";
constexpr char kNoConnection[] = "Interactive connection is not available";
constexpr char kTimedOut[] = "Connection to the System cannot be established - please try again. "
                             "If the problem continues, please call support.";
constexpr char kReportTimedOut[] =
    "Connection to the System cannot be established. Report process may not be up on the host.";
constexpr char kMarketRefused[] = "Only the CD market can be logged on here.";
constexpr char kPriceYieldFile[] = "PriceYield.txt";
constexpr char kDbFolder[] = "\\ZOVACDDB-PLW\\";
constexpr int kPriceYieldBuckets = 19207;

// The status line: what goes on in green, a refusal or a failure in red.
const QColor kStatusColour(0, 255, 0);
const QColor kErrorColour(255, 0, 0);

constexpr int kFieldCount = 6;
constexpr int kDealerCaption = CLogon::kCaptionLabel + int(CLogonForm::kDealerIdField);
// The captions stand in the order of the field numbers in CLogonForm: caption i is laid out beside
// input i, so a new field needs its place in both.
const char* const kCaptions[kFieldCount] = {"Market ID", "User ID",      "Member ID",
                                            "Password",  "New Password", "Dealer ID"};
const char* const kButtons[] = {"C&onfirm", "Ca&ncel", "&Upload", "&Report", "E&xit"};

// The form is laid out for 800 x 600 and grows with the window, as far as the window is wide
// and high: a wide window that is not as high keeps the status line and the version on it.
float Factor(const QWidget* w) {
    // Width and height are taken as at least 800 and 600, so the factor never falls below 1; a
    // window of 1600 x 900 gives min(2.0, 1.5) = 1.5.
    return std::min(float(std::max(w->width(), 800)) / 800.0f,
                    float(std::max(w->height(), 600)) / 600.0f);
}

} // namespace

const ViewClass CLogon::kLogonClass{"CLogon",
                                    []() -> CMDIChildView* { return new win::Final<CLogon>(); }};

// A handler may be handed in; without one a CSignOnHandler is made, so m_pHandler is set before a
// message can arrive. The controls are created before ApplyColours, which colours the labels it
// finds.
CLogon::CLogon(std::unique_ptr<CSignOnHandler> handler)
    : m_pHandler(std::move(handler)), m_pUploadDlg(std::make_unique<CUploadProcessDlg>()) {
    m_nWindowKind = kWndLogon;
    setObjectName(QStringLiteral("CLogon"));
    if (!m_pHandler) m_pHandler = std::make_unique<CSignOnHandler>();
    SetSlotCounts(kInputs, 0, kLabels);
    setAutoFillBackground(true);
    // White on black until a colour scheme gives the screen its own.
    m_Colours.Set({win::RGB(0, 0, 0), win::RGB(255, 255, 255)});
    CreateControls();
    ApplyColours();
    // Zeroed when the window is made: no sign-on is outstanding and no offset is known yet.
    gApp.m_Sessions[kMarketCD].m_nClockOffset = 0;
    gApp.m_Sessions[kMarketCD].m_bSignOnPending = 0;

    OnMessage(Msg::HostMessage, [this](win::WPARAM w, win::LPARAM l) {
        OnLogonReply(w, l);
        return win::LRESULT{0};
    });
    OnMessage(Msg::ReportStatusLine, [this](win::WPARAM w, win::LPARAM l) {
        OnReportStatusLine(w, l);
        return win::LRESULT{0};
    });
    OnMessage(Msg::ReportConnectReply, [this](win::WPARAM w, win::LPARAM l) {
        OnReportSignOnReply(w, l);
        return win::LRESULT{0};
    });
    OnMessage(Msg::LogonComplete, [this](win::WPARAM, win::LPARAM) {
        OnLogonComplete();
        return win::LRESULT{0};
    });
    OnMessage(Msg::SessionEnded, [this](win::WPARAM, win::LPARAM) {
        OnConnectionLost();
        return win::LRESULT{0};
    });
    // The main frame reset the session of the logon that waits for the host.
    OnMessage(Msg::SessionReset, [this](win::WPARAM, win::LPARAM) {
        if (EndLogon()) SetStatus(QString());
        return win::LRESULT{0};
    });
    // Asked to open (after a logoff, or from the window list), it shows its frame.
    OnMessage(Msg::OpenWindow, [this](win::WPARAM, win::LPARAM) {
        if (CMDIChild* frame = GetFrame()) frame->ShowFrame(1);
        return win::LRESULT{0};
    });
    OnMessage(Msg::ColoursChanged, [this](win::WPARAM, win::LPARAM) {
        ApplyColours();
        return win::LRESULT{0};
    });
    OnMessage(win::WM_TIMER, [this](win::WPARAM id, win::LPARAM) {
        if (id == kLogonTimer) OnConnectTimeout();
        return win::LRESULT{0};
    });
    m_Colours.Attach(CreateHandle());
}

void CLogon::ApplyColours() {
    const QColor back = win::ToQColor(m_Colours.Colour(0));
    const QColor fore = win::ToQColor(m_Colours.Colour(1));
    QPalette p = palette();
    p.setColor(QPalette::Window, back);
    setPalette(p);
    // The labels stand on the screen's background in its foreground; the status line keeps the
    // colour of what it tells.
    for (int i = 0; i < kLabels; ++i)
        if (CGLabel* label = GetLabel(i)) {
            label->SetBkColor(back);
            if (i != kStatusLabel) label->SetTextColor(fore);
        }
    update();
}

// The report links belong to this window, while their handles also stand in gApp; closing them
// here takes the handles out of gApp before the links are destroyed.
CLogon::~CLogon() {
    StopTimer();
    CloseReportConnections();
}

// --- controls ---

void CLogon::CreateControls() {
    using namespace ctrl;
    // The controls are made with empty rectangles; LayoutControls, called at the end and again at
    // each resize, gives them their places.
    const QColor black(0, 0, 0), white(255, 255, 255);
    const std::uint32_t shown = WS_VISIBLE;
    CreateLabel(QStringLiteral("Welcome to the Currency Derivatives Segment of the Exchange"),
                shown, QRect(), this, -1, white, black, kWelcomeLabel);
    CreateLabel(QStringLiteral("ZOVA - CDS"), shown, QRect(), this, -1, white, black, kTitleLabel);
    CreateLabel(QString(), shown, QRect(), this, -1, white, black, 2);
    for (int i = 0; i < kFieldCount; ++i)
        CreateLabel(QLatin1String(kCaptions[i]), shown, QRect(), this, -1, white, black,
                    kCaptionLabel + i);
    CreateLabel(QString(), shown, QRect(), this, -1, kStatusColour, black, kStatusLabel);
    CreateLabel(QStringLiteral("Copyright the Exchange - Version ") + gApp.GetVersionString(),
                shown, QRect(), this, -1, white, black, kVersionLabel);

    const std::uint32_t field = WS_VISIBLE | WS_TABSTOP;
    CreateEdit(QStringLiteral("CD"), field | WS_DISABLED, QRect(), this, CLogonForm::kMarketField,
               CGEdit::KindValueList, 1, 0, -1);
    CreateEdit(QString(), field, QRect(), this, CLogonForm::kUserIdField, CGEdit::KindDigits, 1, 0,
               -1);
    CreateEdit(QString(), field | ES_UPPERCASE, QRect(), this, CLogonForm::kMemberIdField,
               CGEdit::KindAlphaNumeric, 1, 0, -1);
    CreateEdit(QString(), field | ES_PASSWORD, QRect(), this, CLogonForm::kPasswordField,
               CGEdit::KindFree, 1, 0, -1);
    CreateEdit(QString(), field | ES_PASSWORD, QRect(), this, CLogonForm::kNewPasswordField,
               CGEdit::KindFree, 1, 0, -1);
    // Without WS_VISIBLE the dealer field starts hidden, as does its caption below; AskDealerId
    // brings out both when a control user signs on.
    CreateEdit(QString(), WS_TABSTOP, QRect(), this, CLogonForm::kDealerIdField, CGEdit::KindDigits,
               1, 0, -1);
    LimitEditText(CLogonForm::kUserIdField, 5);
    LimitEditText(CLogonForm::kMemberIdField, 5);
    LimitEditText(CLogonForm::kPasswordField, 8);
    LimitEditText(CLogonForm::kNewPasswordField, 8);
    LimitEditText(CLogonForm::kDealerIdField, 5);
    for (int i = 0; i < 5; ++i)
        CreateButton(QLatin1String(kButtons[i]), WS_VISIBLE | WS_TABSTOP, QRect(), this,
                     kConfirmButton + i);
    if (CGLabel* dealer = GetLabel(kDealerCaption)) dealer->hide();
    if (CGLabel* status = GetLabel(kStatusLabel)) status->setAlignment(Qt::AlignCenter);
    if (CGLabel* version = GetLabel(kVersionLabel)) version->setAlignment(Qt::AlignCenter);
    if (CGLabel* welcome = GetLabel(kWelcomeLabel)) welcome->setAlignment(Qt::AlignCenter);
    if (CGLabel* title = GetLabel(kTitleLabel)) {
        title->setAlignment(Qt::AlignCenter);
        QFont bold = title->font();
        bold.setBold(true);
        bold.setPointSize(bold.pointSize() + 8);
        title->setFont(bold);
    }
    LayoutControls();
}

// Positions are given for the 800 x 600 form and scaled by one factor. At 1600 x 900 the factor is
// 1.5, the form is 1200 wide and starts at (1600 - 1200) / 2 = 200, so x(260) is 200 + 390 = 590.
void CLogon::LayoutControls() {
    const float f = Factor(this);
    auto px = [f](float v) { return int(v * f); };
    // Across, the form keeps to the middle of a window wider than it grows.
    const int left = std::max(0, (width() - px(800)) / 2);
    auto x = [&](float v) { return left + px(v); };
    if (CGLabel* w = GetLabel(kWelcomeLabel)) w->setGeometry(x(30), px(60), px(740), 20);
    if (CGLabel* t = GetLabel(kTitleLabel)) t->setGeometry(x(30), px(95), px(740), 40);
    for (int i = 0; i < kFieldCount; ++i) {
        // The step between rows has a fixed part of 15, as the fields keep their height of 18. At
        // factor 1 the rows stand at 165, 205, 245; at factor 2 at 330, 395, 460.
        const int y = int(165 * f + i * (25 * f + 15));
        const int wider = i == CLogonForm::kNewPasswordField ? 15 : 0;
        if (CGLabel* c = GetLabel(kCaptionLabel + i)) {
            c->setGeometry(x(260) - wider - 20, y, px(100) + wider, 18);
            c->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        if (QWidget* e = GetInput(i)) e->setGeometry(x(420), y, px(100), 18);
    }
    const struct {
        int id, left, right;
    } buttons[] = {{kConfirmButton, 150, 250},
                   {kCancelButton, 285, 385},
                   {kUploadButton, 420, 520},
                   {kExitButton, 550, 650}};
    for (const auto& b : buttons)
        if (QWidget* w = GetInput(b.id))
            w->setGeometry(x(float(b.left)), px(405), px(float(b.right - b.left)), 25);
    // The report download is the second road: its button stands under the row, in the middle.
    if (QWidget* w = GetInput(kReportButton)) w->setGeometry(x(350), px(445), px(100), 25);
    if (CGLabel* s = GetLabel(kStatusLabel)) s->setGeometry(x(40), px(510), px(720), px(20));
    if (CGLabel* v = GetLabel(kVersionLabel)) v->setGeometry(x(15), px(546), px(770), px(14) + 4);
}

void CLogon::resizeEvent(QResizeEvent* e) {
    CMDIChildView::resizeEvent(e);
    LayoutControls();
}

void CLogon::showEvent(QShowEvent* e) {
    CMDIChildView::showEvent(e);
    RefreshMarketList();
}

void CLogon::OnSetFocus() {
    // Shown again over a session that was reset, the window takes the focus with its market
    // field emptied: the list is built anew whenever the focus comes.
    RefreshMarketList();
    CMDIChildView::OnSetFocus();
}

// The frames around the fields are painted on the view, not by the fields, and only for visible
// ones. Whoever shows or hides a field must therefore call update, as AskDealerId and ResetForm do
// for the dealer field.
void CLogon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), win::ToQColor(m_Colours.Colour(0)));
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < kFieldCount; ++i) {
        const QWidget* e = GetInput(i);
        if (!e || !e->isVisible()) continue;
        const QRect r = e->geometry();
        p.setPen(QColor(0xC0, 0xC0, 0xC0));
        p.drawRoundedRect(r.adjusted(-5, -5, 5, 5), 6, 6);
        p.setPen(Qt::white);
        p.drawRoundedRect(r.adjusted(-2, -2, 2, 2), 7, 7);
    }
}

// With no market logged on the list holds CD alone and the earlier text is selected again.
// Otherwise it holds those of CM and CD that are not logged on: with CM open that is CD, with both
// open the list stays empty.
void CLogon::RefreshMarketList() {
    auto* market = qobject_cast<CGEdit*>(GetInput(CLogonForm::kMarketField));
    if (!market) return;
    const QString previous = market->text();
    market->ClearList();
    const bool anyLoggedOn = gApp.GetLoggedOnMarketCount() > 0;
    // The master files are loaded only while no market is logged on.
    if (QWidget* upload = GetInput(kUploadButton)) upload->setEnabled(!anyLoggedOn);
    if (!anyLoggedOn) {
        market->AddListItem(QStringLiteral("CD"), kMarketCD);
        market->SelectListItem(previous.isEmpty() ? QStringLiteral("CD") : previous, kMarketCD, 0);
    } else {
        for (const int m : {kMarketCM, kMarketCD}) {
            if (gApp.m_Sessions[m].m_bLoggedOn) continue;
            const QString name = m == kMarketCM ? QStringLiteral("CM") : QStringLiteral("CD");
            market->AddListItem(name, unsigned(m));
            market->SelectListItem(name, unsigned(m), 0);
        }
    }
    market->setEnabled(false);
}

QString CLogon::FieldText(int field) const {
    const auto* e = qobject_cast<const QLineEdit*>(GetInput(field));
    return e ? e->text() : QString();
}

void CLogon::SetFieldText(int field, const QString& text) {
    if (auto* e = qobject_cast<QLineEdit*>(GetInput(field))) e->setText(text);
}

// Three inputs keep a state of their own: the market field stays disabled, the upload button
// follows RefreshMarketList, and a hidden dealer field is left alone.
void CLogon::EnableInputs(bool enable) {
    for (int i = 0; i < kInputs; ++i) {
        QWidget* w = GetInput(i);
        if (!w || i == CLogonForm::kMarketField || i == kUploadButton) continue;
        // isVisibleTo asks whether the field itself was hidden; isVisible would also be false
        // while the whole window is not shown, and a dealer field in use would be missed.
        if (i == CLogonForm::kDealerIdField && !w->isVisibleTo(this)) continue;
        w->setEnabled(enable);
    }
}

QString CLogon::StatusText() const {
    const CGLabel* s = GetLabel(kStatusLabel);
    return s ? s->text() : QString();
}

void CLogon::SetStatus(const QString& text) {
    ShowStatus(text, kStatusColour);
}

void CLogon::SetError(const QString& text) {
    ShowStatus(text, kErrorColour);
}

void CLogon::ShowStatus(const QString& text, const QColor& colour) {
    if (CGLabel* s = GetLabel(kStatusLabel)) {
        s->SetTextColor(colour);
        s->setText(text);
    }
}

void CLogon::StartTimer() {
    win::SetTimer(GetSafeHwnd(), kLogonTimer, m_nTimeoutMs);
    m_bTimerRunning = true;
}

// Called on many paths, also when no timer runs; the flag makes a second call do nothing.
void CLogon::StopTimer() {
    if (m_bTimerRunning) win::KillTimer(GetSafeHwnd(), kLogonTimer);
    m_bTimerRunning = false;
}

// --- confirm ---

bool CLogon::ReadAndCheck(bool openCommonDb) {
    // Returns true when the typed values are in the members and may be sent; on false the user has
    // been told and nothing may go out. The order matters: market, configuration profile and
    // common database are settled before the form's own checks, which may ask the user to type
    // again.
    const QString marketName = FieldText(CLogonForm::kMarketField);
    const int market = CAppData::GetMarketIndex(marketName);
    // Only the currency-derivatives market has a sign-on handler and a session record here: a
    // market the lookup does not know is refused before anything is sent.
    if (market != kMarketCD) {
        SetError(QLatin1String(kMarketRefused));
        return false;
    }
    CAppSettings settings;
    m_strDefaultPassword = settings.GetDefaultPassword(market);
    m_strUserId = FieldText(CLogonForm::kUserIdField);
    m_strMemberId = FieldText(CLogonForm::kMemberIdField);
    m_strDealerId = FieldText(CLogonForm::kDealerIdField);

    // Without a default profile the user is sent to the system configuration and the profile is
    // read again. If it is still missing the logon ends here; if he entered one, the check goes on
    // with the values read above.
    if (settings.GetMarketDefaultProfile(marketName).isEmpty()) {
        win::MessageBox(GetSafeHwnd(), QLatin1String(kNoConfig), QLatin1String(kLogonTitle),
                        win::MB_OK);
        gApp.m_bNoConfiguration = 1;
        gApp.m_nSysConfigPage = CSysConfiguration::kGeneralPage;
        ShowSystemConfiguration();
        gApp.m_bNoConfiguration = 0;
        if (settings.GetMarketDefaultProfile(marketName).isEmpty()) {
            ResetForm();
            SetStatus(QString());
            return false;
        }
    }
    if (openCommonDb && !gApp.m_bCommonDbOpen[0] && !gApp.OpenCommonDatabase(market)) {
        win::MessageBox(GetSafeHwnd(), QLatin1String(kCommonDbError), QLatin1String(kLogonTitle),
                        win::MB_OK);
        return false;
    }
    m_nMarketIndex = market;
    // "Password must be changed" emptied the password field for the new one: left empty, the
    // refused password stays the one to change; typed again, it is read and checked afresh.
    const QString password = FieldText(CLogonForm::kPasswordField);
    if (m_Form.MustChange() && !password.isEmpty()) m_Form.Reset();
    if (!m_Form.MustChange()) m_strPassword = password;
    m_strNewPassword = FieldText(CLogonForm::kNewPasswordField);
    // In the dealer stage the user id and password have already been to the host and their fields
    // are locked; only the dealer id is sent, so the form's checks are left out.
    if (DealerWanted()) return true;

    const QString other = gApp.m_Sessions[kMarketCM].m_bLoggedOn
                              ? QString::fromLatin1(gApp.m_Sessions[kMarketCM].m_szMemberId)
                              : QString();
    const CLogonForm::Verdict v = m_Form.Check(
        {m_strUserId, m_strMemberId, m_strPassword, m_strNewPassword}, other, m_strDefaultPassword);
    if (v.clearField != CLogonForm::kNoField) SetFieldText(v.clearField, QString());
    switch (v.step) {
    case CLogonForm::Step::RefuseBox:
        win::MessageBox(GetSafeHwnd(), v.text, QLatin1String(kLogonTitle), win::MB_OK);
        return false;
    case CLogonForm::Step::ResetAll:
        ResetForm();
        SetError(v.text);
        return false;
    case CLogonForm::Step::Refuse:
        SetError(v.text);
        if (QWidget* w = GetInput(v.focusField)) w->setFocus();
        return false;
    // Not an error but a request, so it shows in the status colour. Nothing is sent yet: m_Form is
    // not reset here, and the next Confirm runs Check again with the text typed then.
    case CLogonForm::Step::AskRetype:
        SetStatus(v.text);
        if (QWidget* w = GetInput(v.focusField)) w->setFocus();
        return false;
    case CLogonForm::Step::Send:
        break;
    }
    return true;
}

// The user type is that of the CD session. ResetForm sets it back to kUserNone while the market is
// not logged on, so a new logon starts with user id and password again.
bool CLogon::DealerWanted() const {
    const short userType = gApp.m_Sessions[kMarketCD].m_nUserType;
    return userType == kUserControl0 || userType == kUserControl1;
}

void CLogon::OnConfirm() {
    if (gApp.m_Sessions[kMarketCD].m_bSignOnPending) return;
    if (!ReadAndCheck(true)) return;

    SetStatus(QLatin1String(kSending));
    // The first argument is 1 when the report connection asked for the dealer (m_bDealerStage) and
    // 0 when the ordinary logon did, so the dealer id goes to the side that waits for it.
    const int sent = DealerWanted()
                         ? m_pHandler->SendDealerSignOn(m_bDealerStage ? 1 : 0, m_strDealerId)
                         : m_pHandler->BuildSignOnRequest(m_strUserId, m_strMemberId, m_strPassword,
                                                          m_strNewPassword);
    if (!sent) {
        SetError(QLatin1String(kFatal));
        StopTimer();
        return;
    }
    // Set only after the request went out: CloseView takes it as the sign that the main frame has
    // a session to reset.
    m_bLogonInProgress = true;
    StartTimer();
    EnableInputs(false);
    setFocus();
}

// Takes the same checks as Confirm, then goes its own way: the common database is not opened, and
// the request is handed to the report window. m_bLogonInProgress is not set, since no market
// session is opened.
void CLogon::OnReport() {
    if (gApp.m_Sessions[kMarketCD].m_bSignOnPending) return;
    if (!ReadAndCheck(false)) return;
    SetStatus(QLatin1String(kSending));
    // A download request has no place for a new password, so one that was typed is dropped.
    m_strNewPassword.clear();
    SetFieldText(CLogonForm::kNewPasswordField, QString());
    // Started before the connection is opened, so a host that gives no answer ends in
    // OnConnectTimeout; m_bReportLogon then picks the report text.
    StartTimer();
    m_bReportLogon = true;
    EnableInputs(false);
    if (DealerWanted()) {
        // A control user names his dealer: 1870 on the report connection.
        if (!m_pHandler->SendDealerSignOn(m_bDealerStage ? 1 : 0, m_strDealerId)) {
            SetError(QLatin1String(kFatal));
            StopTimer();
        }
        // Returns before OpenReportConnection, which would close the connection the dealer id was
        // just sent on.
        return;
    }
    OpenReportConnection(m_nMarketIndex);
    const CMDIChildView* reports = CMDIChildView::InSlot(kWndReport, 0);
    if (!reports) {
        // Nothing answers: the timer tells the user.
        qWarning("Report download not started: no report window");
        return;
    }
    ReportDownloadRequest request;
    request.userId = m_strUserId;
    request.tmId = m_strMemberId;
    request.password = m_strPassword;
    request.market = std::int16_t(m_nMarketIndex);
    QByteArray block = PackReportDownloadRequest(request);
    gHandler.PostDataMessage(reports->GetSafeHwnd(), Msg::StartReportDownload, 0, block.constData(),
                             int(block.size()));
    // The copy held the password.
    block.fill('\0');
}

// Old links of all markets are closed first, so this window holds at most one report link. The
// link is owned by m_pReportLinks; gApp gets only its handle, for code that sends to it.
void CLogon::OpenReportConnection(int market) {
    CloseReportConnections();
    m_pReportLinks[market] =
        CreateReportNetworkWnd(market, gApp.m_TxRouting.Tables(),
                               InteractiveLinkProfileOf(gApp.m_ConfigStores[market].m_Profile));
    gApp.m_hReportNetworkWnd[market] = m_pReportLinks[market]->GetSafeHwnd();
}

void CLogon::CloseReportConnections() {
    for (int market = 0; market < kNumMarkets; ++market) {
        // The handle in gApp need not be this window's: it is told to reset if its window still
        // exists, but set to 0 only when it belongs to the link owned here.
        const win::HWND link = gApp.m_hReportNetworkWnd[market].load();
        if (win::IsWindow(link)) win::SendMessage(link, Msg::SessionReset, 0, 0);
        if (m_pReportLinks[market] && m_pReportLinks[market]->GetSafeHwnd() == link)
            gApp.m_hReportNetworkWnd[market] = 0;
        m_pReportLinks[market].reset();
    }
}

// --- replies ---

void CLogon::OnReportStatusLine(win::WPARAM wParam, win::LPARAM lParam) {
    // The high word of wParam is the length of the text, and a low byte of 1 gives the form back
    // to the user: 0x00200001 means 32 bytes and the end of the wait. The text ends at its first
    // zero byte, or at the length when there is none.
    uint8_t* data = nullptr;
    const int length = win::HIWORD(wParam);
    QString text;
    if (gHandler.LockMessageBuffer(lParam, &data, CGlobalHandler::PoolBlock) && data) {
        const QByteArrayView line(data, length);
        const qsizetype end = line.indexOf('\0');
        text = QString::fromLatin1(end >= 0 ? line.first(end) : line);
    }
    gHandler.FreeMessageBuffer(lParam, CGlobalHandler::PoolBlock);
    if ((wParam & 0xFF) == 1) {
        EnableInputs(true);
        ResetForm();
    }
    SetStatus(text);
}

void CLogon::OnReportSignOnReply(win::WPARAM wParam, win::LPARAM lParam) {
    uint8_t* data = nullptr;
    const int length = win::HIWORD(wParam);
    // A reply that cannot be read counts as 1, which only stops the timer; 0 from the handler
    // leads on to the dealer question or the refusal.
    int result = 1;
    if (gHandler.LockMessageBuffer(lParam, &data, CGlobalHandler::PoolBlock) && data)
        result = m_pHandler->OnReportSignOnReply(QByteArrayView(data, length));
    gHandler.FreeMessageBuffer(lParam, CGlobalHandler::PoolBlock);
    // The report connection answered: the wait for it is over, however long the download.
    StopTimer();
    if (result != 0) return;
    const short userType = gApp.m_Sessions[kMarketCD].m_nUserType;
    if (userType == kUserControl0 || userType == kUserControl1) {
        m_bDealerStage = true;
        AskDealerId(m_pHandler->HasError());
    } else {
        ShowError(m_pHandler->GetLastErrorCode(), m_pHandler->GetLastErrorText(),
                  m_pHandler->HasLastErrorText());
        m_pHandler->ClearLastErrorText();
        // Refused: nothing comes on the report connection, so its circuit is hung up.
        CloseReportConnections();
    }
}

void CLogon::OnLogonReply(win::WPARAM wParam, win::LPARAM lParam) {
    uint8_t* data = nullptr;
    const int length = win::HIWORD(wParam);
    if (!gHandler.LockMessageBuffer(lParam, &data, CGlobalHandler::PoolBlock) || !data) return;
    const QByteArrayView reply(data, length);
    // reply is only a view of the block: the code and the result must be taken before the block is
    // freed.
    const int code = SignOn::HostReply(reply).Code();
    const int result = m_pHandler->OnReply(reply);
    gHandler.FreeMessageBuffer(lParam, CGlobalHandler::PoolBlock);
    // From the accepted entry list until OnLogonComplete the logon is the main frame's to finish;
    // the flag keeps EndLogon from resetting the session in between.
    if (code == SignOn::kEntryListReply && result != 0) m_bCompleting = true;

    // The user type is read after OnReply, so it counts for this reply. With result 0 a control
    // user is asked for a dealer and others see the error; otherwise an admin user is turned away
    // and others move on to progress.
    const short userType = gApp.m_Sessions[kMarketCD].m_nUserType;
    if (result == 0 && (userType == kUserControl0 || userType == kUserControl1)) {
        AskDealerId(m_pHandler->HasError());
    } else if (result == 0) {
        ShowError(m_pHandler->GetLastErrorCode(), m_pHandler->GetLastErrorText(),
                  m_pHandler->HasLastErrorText());
        m_pHandler->ClearLastErrorText();
    } else if (userType == kUserAdmin) {
        update();
        StopTimer();
        ShowError(CSignOnHandler::kLocalError, kAdminRefused, true);
        win::SendMessage(gApp.m_hInteractiveNetworkWnd[kMarketCD].load(), Msg::SessionReset, 0, 0);
    } else {
        OnProgress(code);
    }
}

// Second stage of a control user's logon, reached from both connections. hostSaid means the host
// sent an error, whose first sentence is shown in red; otherwise the standard prompt is shown.
// Only the dealer field can be edited, while the buttons except Upload work.
void CLogon::AskDealerId(bool hostSaid) {
    if (hostSaid)
        SetError(CSignOnHandler::CopyFirstSentence(m_pHandler->GetLastErrorText()));
    else
        SetStatus(StringTable::LoadString(IDS_ENTER_DEALER_ID));
    QWidget* dealer = GetInput(CLogonForm::kDealerIdField);
    if (CGLabel* caption = GetLabel(kDealerCaption)) caption->show();
    if (dealer) {
        dealer->show();
        dealer->setEnabled(true);
    }
    for (int i = CLogonForm::kUserIdField; i <= CLogonForm::kNewPasswordField; ++i)
        if (QWidget* w = GetInput(i)) w->setEnabled(false);
    for (int i = kConfirmButton; i < kInputs; ++i)
        if (QWidget* w = GetInput(i); w && i != kUploadButton) w->setEnabled(true);
    if (dealer) dealer->setFocus();
    // OnConfirm, OnReport, OnCancel and OnExit do nothing while a sign-on is pending, so the mark
    // must go before the user can send his dealer id.
    gApp.m_Sessions[kMarketCD].m_bSignOnPending = 0;
    update();
    StopTimer();
}

void CLogon::OnProgress(int code) {
    m_bNewPasswordRequired = false;
    if (m_pHandler->HasLastErrorText() && !m_pHandler->GetLastErrorText().isEmpty())
        SetStatus(QString::fromLatin1(m_pHandler->GetLastErrorText()));
    const bool firstMarket = gApp.GetLoggedOnMarketCount() == 0;
    if (!m_bFieldsLocked && firstMarket) {
        // From the first progress reply on, the logon is the host's to finish: the timer no
        // longer resets the form.
        m_bFieldsLocked = true;
        // A map that already has entries is kept; an empty one, as after a missing file, is tried
        // again at the next first logon.
        if (gApp.m_PriceYieldMap.isEmpty()) LoadPriceYieldMap();
    }
    // New instruments take their transaction costs once the logon's reference data is in: on
    // a first logon the instruments arrive only with it.
    if (code == SignOn::kDbUpdateEnd && firstMarket && gLocalDB &&
        gApp.m_bIndividualDbOpen[0][kMarketCD])
        gLocalDB->UpdateTransactionCostTableForNewInstruments(kMarketCD);
    StopTimer();
}

// Without a text nothing happens, and the timer goes on. Otherwise the form is reset first and the
// message set afterwards, since ResetForm leaves the status line alone.
void CLogon::ShowError(int16_t code, const QByteArray& text, bool hasText) {
    if (!hasText) return;
    StopTimer();
    const QString status = CSignOnHandler::CopyFirstSentence(text);
    if (code == CSignOnHandler::kNewPasswordRequired) {
        // ResetForm empties the fields, so user, member and password are kept aside and put back:
        // the user has only the new password to type. The focus is set last because ResetForm
        // moves it to the user id.
        const QString user = m_strUserId, member = m_strMemberId, password = m_strPassword;
        ResetForm();
        m_bNewPasswordRequired = true;
        SetFieldText(CLogonForm::kUserIdField, user);
        SetFieldText(CLogonForm::kMemberIdField, member);
        SetFieldText(CLogonForm::kPasswordField, password);
        m_strPassword = password;
        EnableInputs(true);
        SetError(status);
        if (QWidget* w = GetInput(CLogonForm::kNewPasswordField)) w->setFocus();
        return;
    }
    ResetForm();
    SetError(status);
}

void CLogon::LoadPriceYieldMap() {
    gApp.m_PriceYieldMap.clear();
    gApp.m_PriceYieldMap.reserve(kPriceYieldBuckets);
    // Only the first letter of the log drive is used: "D:" gives D:\ZOVACDDB-PLW\PriceYield.txt
    // before NativePath converts it. A configured market other than CM takes the CD profile.
    const QString drive = ::FieldString(
        gApp.m_ConfigStores[gApp.m_nConfiguredMarket == kMarketCM ? kMarketCM : kMarketCD]
            .m_Profile.LogDrive);
    QFile file(zfs::NativePath(drive.left(1) + QStringLiteral(":") + QLatin1String(kDbFolder) +
                               QLatin1String(kPriceYieldFile)));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return;
    while (!file.atEnd()) {
        const QString line = QString::fromLatin1(file.readLine()).trimmed();
        // The key is the text before the first comma and the value the text after the last,
        // whatever stands between: "101.5,x,7.25" maps 101.5 to 7.25. Lines without a comma are
        // skipped.
        const qsizetype first = line.indexOf(QLatin1Char(','));
        if (first < 0) continue;
        const qsizetype last = line.lastIndexOf(QLatin1Char(','));
        gApp.m_PriceYieldMap.insert(line.left(first), line.mid(last + 1));
    }
}

// --- completion ---

void CLogon::OnLogonComplete() {
    m_bCompleting = false;
    CColorScheme scheme;
    scheme.m_strName = gApp.m_strColorScheme;
    scheme.Apply(-1, 0);
    CMarketSession& session = gApp.m_Sessions[m_nMarketIndex];
    if (gApp.m_bFreshLogon) {
        SetStatus(QString());
        m_pHandler->SendUserInfoRequest();
        // RecordSession and the saved ids must come before ResetForm, which forgets the typed
        // user, member and passwords.
        RecordSession();
        // Set before ResetForm: for a market not logged on it would clear the user type and close
        // the user's databases.
        session.m_bLoggedOn = 1;
        m_bLogonInProgress = false;
        gApp.m_bFreshLogon = 0;
        gApp.m_bLoggedOff = 0;
        gApp.m_bLogonScreen = 0;
        session.m_bSignOnPending = 0;
        EnableInputs(true);
        CAppSettings settings;
        settings.SetLastUserId(m_nMarketIndex, m_strUserId);
        settings.SetLastMemberId(m_nMarketIndex, m_strMemberId);
        ResetForm();
        SetStatus(QString());
        if (gLocalDB && gApp.m_bIndividualDbOpen[0][m_nMarketIndex] && gApp.m_bCommonDbOpen[0])
            gLocalDB->PurgeShortDescriptors(int16_t(m_nMarketIndex));
    }
    // Read and set to 0 in one step, so a value set by another thread is not lost and the warning
    // is shown once.
    const int down = gApp.m_nBcastDown.exchange(0);
    if (down == 2 || down == 3)
        win::MessageBox(GetSafeHwnd(),
                        QStringLiteral("CD - ") + StringTable::LoadString(IDS_NO_BROADCAST_CIRCUIT),
                        QLatin1String(kLogonTitle), win::MB_OK);
    if (CMDIChildView* watch = CMDIChildView::InSlot(kWndMarketWatch, 0)) {
        if (CMDIChild* frame = watch->GetFrame()) frame->setFocus();
        gApp.m_nIndexInfoInconsistent[0] = gApp.m_nIndexInfoInconsistent[1] = 0;
    }
}

void CLogon::RecordSession() {
    // Only a salted digest of the password in use is kept, in the session and in the user's
    // status record; when none can be made, nothing is kept (never the password itself).
    const QString& used = m_strNewPassword.isEmpty() ? m_strPassword : m_strNewPassword;
    const QByteArray password = used.toLatin1().left(8);
    CMarketSession& session = gApp.m_Sessions[m_nMarketIndex];
    const int16_t slot = int16_t(m_nMarketIndex);
    // The digest is slow to make on purpose: the one the status record keeps serves the session.
    session.m_PasswordVerifier = PasswordVerifier{};
    // Nonzero from either call means failure, and the read is only tried after a good store. With
    // the database closed neither runs and nothing is logged; the test below then makes a digest
    // for the session alone.
    if (gLocalDB && gApp.m_bIndividualDbOpen[0][m_nMarketIndex] &&
        (gLocalDB->AddStoredPassword(password, slot) != 0 ||
         gLocalDB->GetStoredPassword(&session.m_PasswordVerifier, slot) != 0))
        gHandler.WriteApplicationLog("The password digest could not be stored");
    if (!HasPassword(session.m_PasswordVerifier))
        session.m_PasswordVerifier = MakePasswordVerifier(password);
}

// --- timer, connection, commands ---

void CLogon::OnConnectTimeout() {
    StopTimer();
    if (m_bFieldsLocked) return;
    EnableInputs(true);
    // The text is chosen before ResetForm, which clears m_bReportLogon.
    const QString status = QLatin1String(m_bReportLogon ? kReportTimedOut : kTimedOut);
    gApp.m_Sessions[m_nMarketIndex].Reset();
    setEnabled(true);
    setFocus();
    // A sign-on the host answers after all still completes the logon, with what was typed.
    ResetForm(Typed::Keep);
    SetError(status);
}

// True means the logon was ended and the form emptied, and the caller sets the message; on false
// nothing was changed and the caller leaves the screen as it is.
bool CLogon::EndLogon() {
    // An open session is logged off by its own flows, which need it as it was, and one the main
    // frame is completing is the main frame's; any other logon ends here, also after the host's
    // first progress reply.
    if (gApp.m_Sessions[m_nMarketIndex].m_bLoggedOn || m_bCompleting) return false;
    EnableInputs(true);
    gApp.m_Sessions[m_nMarketIndex].Reset();
    ResetForm();
    setEnabled(true);
    return true;
}

void CLogon::OnConnectionLost() {
    // What the host streamed before the link went down is kept.
    m_pHandler->FlushSecurityUpdates();
    if (!EndLogon()) return;
    if (QWidget* w = GetInput(CLogonForm::kUserIdField); w && isVisible()) w->setFocus();
    SetError(QLatin1String(kNoConnection));
}

// Only empties the field; RefreshMarketList fills it again when the window is shown or gets the
// focus.
void CLogon::ClearFirstField() {
    if (auto* market = qobject_cast<CGEdit*>(GetInput(CLogonForm::kMarketField))) {
        market->ClearList();
        market->clear();
    }
}

// An outstanding request cannot be cancelled. In the dealer stage nothing is pending, so Cancel
// leads back to user id and password, ResetForm having cleared the user type.
void CLogon::OnCancel() {
    if (gApp.m_Sessions[kMarketCD].m_bSignOnPending) return;
    ResetForm();
    SetStatus(QString());
}

// Loads the master files into the common database. Participant and contract files must both be
// present, or nothing is loaded; spread and combination files are tried along with them but do not
// decide the outcome.
void CLogon::OnUpload() {
    if (gApp.GetLoggedOnMarketCount() > 0 || gApp.m_Sessions[kMarketCD].m_bSignOnPending) return;
    const int market = gApp.m_nConfiguredMarket == kMarketCM ? kMarketCM : kMarketCD;
    const QString drive = ::FieldString(gApp.m_ConfigStores[market].m_Profile.LogDrive).left(1);
    gHandler.ClearContractKeyMap();
    // Without a configured drive the letter is a null character, and found below reports each file
    // as missing without looking for it.
    CMasterFileUpload upload(drive.isEmpty() ? QChar() : drive[0]);
    CUploadProcessDlg& dialog = *m_pUploadDlg;
    dialog.Begin();
    m_bParticipantFound = m_bContractFound = m_bSpreadFound = m_bCombinationFound = false;
    m_bMasterFilesFound = false;
    SetStatus(QString());
    if (!gApp.m_bCommonDbOpen[0] && !gApp.OpenCommonDatabase(market)) {
        dialog.SetStatus(QStringLiteral("Error! Could't Open Common Database"));
        dialog.Finish(true);
        return;
    }
    // The participant file's name is stored with a trailing blank, which paths drop.
    const auto found = [&](const char* name) {
        return !drive.isEmpty() && zfs::FindFile(upload.FilePath(name)) == 0;
    };
    m_bParticipantFound = found("cd_participant.txt ");
    m_bContractFound = found(CMasterFileUpload::kContractFile);
    m_bSpreadFound = found(CMasterFileUpload::kSpreadFile);
    m_bCombinationFound = found(CMasterFileUpload::kCombFile);
    m_bMasterFilesFound = m_bParticipantFound && m_bContractFound;
    const auto code = [](bool present) {
        return present ? CUploadProcessDlg::kFound : CUploadProcessDlg::kNotFound;
    };
    if (m_bMasterFilesFound) {
        dialog.ShowFound(CUploadProcessDlg::kParticipant, CUploadProcessDlg::kFound);
        dialog.ShowFound(CUploadProcessDlg::kContract, CUploadProcessDlg::kFound);
        dialog.ShowFound(CUploadProcessDlg::kSpread, code(m_bSpreadFound));
        dialog.ShowFound(CUploadProcessDlg::kCombination, code(m_bCombinationFound));
        // Each file is loaded whatever the earlier ones gave.
        const auto load = [&](bool loaded, CUploadProcessDlg::Row row) {
            if (loaded) dialog.MarkUploaded(row);
            dialog.Step();
            return loaded;
        };
        const bool participants = load(upload.UploadParticipantFile(CMasterFileUpload::kFromDrive),
                                       CUploadProcessDlg::kParticipant);
        const bool contracts = load(upload.UploadContractFile(), CUploadProcessDlg::kContract);
        load(upload.UploadSpreadContractFile(), CUploadProcessDlg::kSpread);
        load(upload.UploadCombContractFile(), CUploadProcessDlg::kCombination);
        if (participants && contracts) {
            const QString done = QStringLiteral("Upload Completed Successfully");
            dialog.SetStatus(done);
            dialog.Finish(false);
            // On success the dialog goes away and the text moves to the status line; on failure it
            // stays, so the rows can be read.
            dialog.hide();
            SetStatus(done);
        } else {
            dialog.SetStatus(QStringLiteral("Upload was not proper."));
            dialog.Finish(false);
        }
    } else {
        dialog.ShowFound(CUploadProcessDlg::kParticipant, code(m_bParticipantFound));
        dialog.Step();
        dialog.ShowFound(CUploadProcessDlg::kContract, code(m_bContractFound));
        dialog.Step();
        dialog.SetStatus(QStringLiteral("Upload Failed."));
        dialog.Finish(true);
    }
    // Reached after a good and a failed upload alike, but not when the common database could not
    // be opened.
    gHandlerShell.BackupCommonDatabase(market);
}

// WM_CLOSE is posted, not sent, so the form is reset here before the main window starts to close.
// The cast is needed because the handle to post to comes from CMsgTarget.
void CLogon::OnExit() {
    if (!isVisible() || gApp.m_Sessions[kMarketCD].m_bSignOnPending) return;
    if (gApp.m_pMainFrame && gApp.m_pMainFrame->MainWindow())
        if (auto* target = dynamic_cast<win::CMsgTarget*>(gApp.m_pMainFrame->MainWindow()))
            win::PostMessage(target->GetSafeHwnd(), win::WM_CLOSE, 0, 0);
    ResetForm();
    SetStatus(QString());
}

void CLogon::CloseView() {
    // The main frame is told first, by a call that returns when it is done, and only then is the
    // session record cleared here. Without a logon under way just the form is emptied.
    if (m_bLogonInProgress) {
        if (gApp.m_pMainFrame && gApp.m_pMainFrame->MainWindow())
            if (auto* target = dynamic_cast<win::CMsgTarget*>(gApp.m_pMainFrame->MainWindow()))
                win::SendMessage(target->GetSafeHwnd(), Msg::SessionReset,
                                 win::WPARAM(m_nMarketIndex), 0);
        gApp.m_Sessions[m_nMarketIndex].Reset();
    }
    ResetForm();
    SetStatus(QString());
    m_bNewPasswordRequired = false;
}

// The common way back to an empty form, after an error, a cancel, a lost connection or a finished
// logon. It does not touch the status line, so callers set their text afterwards. With Typed::Keep
// the fields are emptied too, but the typed values stay in the members.
void CLogon::ResetForm(Typed typed) {
    m_pHandler->FlushSecurityUpdates();
    gApp.m_nIndexInfoInconsistent[0] = 0;
    StopTimer();
    EnableInputs(true);
    for (int i = CLogonForm::kUserIdField; i <= CLogonForm::kDealerIdField; ++i)
        SetFieldText(i, QString());
    m_Form.Reset();
    m_bDealerStage = false;
    m_bReportLogon = false;
    m_bFieldsLocked = false;
    m_bCompleting = false;
    CMarketSession& session = gApp.m_Sessions[m_nMarketIndex];
    // A finished logon calls this with the market logged on and must keep its user type; otherwise
    // the type goes back to none, which ends a dealer stage.
    if (!session.m_bLoggedOn) {
        session.m_bSignOnPending = 0;
        session.m_nUserType = kUserNone;
    }
    m_bLogonInProgress = false;
    if (typed == Typed::Forget) {
        m_strUserId.clear();
        m_strMemberId.clear();
        m_strPassword.clear();
        m_strNewPassword.clear();
        m_strDealerId.clear();
    }
    if (isVisible())
        if (QWidget* w = GetInput(CLogonForm::kUserIdField)) w->setFocus();
    if (gLocalDB && gApp.m_bIndividualDbOpen[0][m_nMarketIndex])
        gLocalDB->SetUserLogonFlag(0, int16_t(m_nMarketIndex));
    // A user's databases are his: a logon that ends without a session leaves none of them
    // open in any thread for the next user.
    if (!session.m_bLoggedOn) gApp.CloseIndividualDatabaseAllThreads(m_nMarketIndex);
    update();
    // Hidden and disabled after EnableInputs, which would have enabled a dealer field still
    // showing.
    if (QWidget* dealer = GetInput(CLogonForm::kDealerIdField)) {
        dealer->hide();
        dealer->setEnabled(false);
    }
    if (CGLabel* caption = GetLabel(kDealerCaption)) caption->hide();
}

void CLogon::SetDefaultPlacement() {
    if (CMDIChild* frame = GetFrame()) frame->Placement().displayMode = kDisplayNormal;
}

// index is the slot of the control: the buttons run their own command, and Enter in one of the
// fields before kConfirmButton counts as Confirm.
int CLogon::OnEnterKey(int index, win::LPARAM) {
    switch (index) {
    case kConfirmButton:
        OnConfirm();
        break;
    case kCancelButton:
        OnCancel();
        break;
    case kExitButton:
        OnExit();
        break;
    case kUploadButton:
        OnUpload();
        break;
    case kReportButton:
        OnReport();
        break;
    default:
        if (index >= 0 && index < kConfirmButton) OnConfirm();
        break;
    }
    return 1;
}

// Typing clears the line, so an old error does not stand beside new input.
void CLogon::OnInputKey(int) {
    SetStatus(QString());
}

int CLogon::Submit() {
    OnConfirm();
    return 1;
}
