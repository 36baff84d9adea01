// The trade window: its controls, colours, placement and the messages it takes.

#include "orderbook/TradeWindow.h"

#include "controls/ControlNotify.h"
#include "controls/ControlStyles.h"
#include "controls/GEdit.h"
#include "controls/GLabel.h"
#include "orderbook/OrderStatusKit.h"
#include "orders/OrderSession.h"
#include "orders/OrderSteps.h"
#include "orders/PresetCodes.h"
#include "orders/ScreenPlace.h"
#include "platform/win/Keys.h"
#include "platform/win/VirtualKeys.h"
#include "platform/win/WinMessages.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/MDIChild.h"
#include "shell/SysConfiguration.h"
#include "shell/WindowCreator.h"
#include "shell/WindowKinds.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

namespace {

using namespace ctrl;
using namespace TradeSteps;

constexpr std::uint32_t kTradeWindowChild = WS_CHILD | WS_VISIBLE;
constexpr std::uint32_t kTradeWindowListStyle =
    kTradeWindowChild | ES_READONLY | ES_UPPERCASE | ES_AUTOHSCROLL;
constexpr std::uint32_t kUpperStyle = kTradeWindowChild | ES_UPPERCASE | ES_AUTOHSCROLL;
constexpr std::uint32_t kPlainStyle = kTradeWindowChild | ES_AUTOHSCROLL;
constexpr std::uint32_t kTradeWindowLabelStyle = kTradeWindowChild | SS_CENTERIMAGE;
constexpr int kFieldFont = 8;
constexpr int kCreationFont = 0;
constexpr std::int16_t kMarketWatchFillSource = 13;
constexpr int kSystemConfiguration = 51;
constexpr int kCaptionCommand = 52;
constexpr int kDefaultTextCommand = 32810;
constexpr QRgb kTradeWindowWhite = qRgb(255, 255, 255);
constexpr QRgb kRed = qRgb(255, 0, 0);

using screenplace::RectOf;
using screenplace::XPos;

struct FieldSpec {
    int top, bottom;
    XPos left, right;
    int kind;
    std::uint32_t style;
    int limit;
};
// By field index.
constexpr FieldSpec kFields[kFieldCount] = {
    {23, 36, {268, 0}, {298, 0}, CGEdit::KindValueList, kTradeWindowListStyle, 0},
    {23, 36, {424, 0}, {604, 0}, CGEdit::KindDigits, kUpperStyle, 16},
    // "BUY" takes the room left of the member id, from the status line's left edge: in the
    // window's font it must read whole.
    {5, 18, {1, 0}, {26, 0}, CGEdit::KindValueList, kTradeWindowListStyle, 0},
    {5, 18, {26, 0}, {66, 0}, CGEdit::KindValueList, kTradeWindowListStyle, 0},
    {5, 18, {74, 0}, {86, 0}, CGEdit::KindValueList, kTradeWindowListStyle, 0},
    {5, 18, {94, 0}, {106, 0}, CGEdit::KindValueList, kTradeWindowListStyle, 0},
    {5, 18, {114, 0}, {129, 0}, CGEdit::KindValueList, kTradeWindowListStyle, 0},
    {5, 18, {137, 0}, {187, 0}, CGEdit::KindValueList, kTradeWindowListStyle, 0},
    {5, 18, {195, 0}, {275, 0}, CGEdit::KindAlphaNumeric, kUpperStyle, 10},
    {5, 18, {283, 0}, {303, 0}, CGEdit::KindAlphaNumeric, kUpperStyle, 2},
    {5, 18, {311, 0}, {381, 0}, CGEdit::KindDate, kUpperStyle, 0},
    {5, 18, {389, 0}, {449, 0}, CGEdit::KindDecimal, kPlainStyle, 11},
    {5, 18, {457, 0}, {477, 0}, CGEdit::KindValueList, kTradeWindowListStyle, 0},
    {5, 18, {485, 0}, {555, 0}, CGEdit::KindDigits, kUpperStyle, 10},
    {5, 18, {563, 0}, {623, 0}, CGEdit::KindDecimal, kUpperStyle, 10},
    {5, 18, {631, 0}, {701, 0}, CGEdit::KindAlphaNumeric, kUpperStyle, 10},
    {5, 18, {709, 0}, {784, 0}, CGEdit::KindValueList, kUpperStyle, 12},
    {23, 36, {8, 0}, {26, 0}, CGEdit::KindValueList, kTradeWindowListStyle, 0},
    {23, 36, {26, 0}, {94, 0}, CGEdit::KindValueList, kTradeWindowListStyle, 0},
    {23, 36, {94, 0}, {114, 0}, CGEdit::KindValueList, kTradeWindowListStyle, 0},
    {23, 36, {114, 0}, {631, 0}, CGEdit::KindValueList, kTradeWindowListStyle, 0},
    {23, 36, {631, 0}, {709, 0}, CGEdit::KindAlphaNumeric, kUpperStyle, 10},
    {23, 36, {709, 0}, {790, 1}, CGEdit::KindValueList, kUpperStyle, 12},
};

struct LabelSpec {
    XPos left, right;
    int top, bottom;
    std::uint32_t align;
    const char* text;
};
constexpr LabelSpec kLabels[CTradeWindow::kLabelCount] = {
    {{300, 0}, {450, 0}, 5, 18, SS_CENTER, ""},
    {{200, 0}, {260, 0}, 23, 36, SS_CENTER, "MARKET"},
    {{306, 0}, {416, 0}, 23, 36, SS_CENTER, "TRADE NUMBER"},
    {{1, 0}, {350, 1}, 46, 59, 0, ""},
    {{350, 1}, {790, 1}, 46, 59, SS_RIGHT, ""},
    {{1, 0}, {790, 1}, 46, 59, SS_CENTER, ""},
    {{1, 0}, {8, 0}, 23, 36, 0, ""},
};

bool IsSellRow(int field) {
    return field >= kSellMark;
}

} // namespace

const ViewClass CTradeWindow::kClass{"CTradeWindow", [] { return new win::Final<CTradeWindow>; }};

void InstallTradeWindow() {
    CWindowCreator::SetViewClass(kWndTrade, &CTradeWindow::kClass);
}

CTradeWindow::CTradeWindow() {
    m_nWindowKind = kWndTrade;
    SetSlotCounts(kFieldCount, 0, kLabelCount);
    OnMessage(Msg::OpenOrPreset, [this](win::WPARAM w, win::LPARAM l) { return OnOpen(w, l); });
    OnMessage(Msg::HostMessage, [this](win::WPARAM w, win::LPARAM l) { return OnHostReply(w, l); });
    OnMessage(win::WM_NOTIFY, [this](win::WPARAM w, win::LPARAM l) { return OnFieldNotify(w, l); });
    OnMessage(Msg::ClientChosen,
              [this](win::WPARAM w, win::LPARAM l) { return OnClientChosen(w, l); });
    OnMessage(Msg::PrevTradesKey, [this](win::WPARAM w, win::LPARAM l) {
        OnPreviousTradesKey(int(w), l);
        return win::LRESULT(0);
    });
    OnMessage(Msg::TradeLogKey, [this](win::WPARAM w, win::LPARAM l) {
        OnTradeLogKey(int(w), l);
        return win::LRESULT(0);
    });
    OnMessage(Msg::ColoursChanged, [this](win::WPARAM, win::LPARAM) {
        repaint();
        return win::LRESULT(0);
    });
    CreateControls();
}

CTradeWindow::~CTradeWindow() = default;

void CTradeWindow::CreateControls() {
    const QFont* font = gApp.m_pFonts[kFieldFont].get();
    for (int i = 0; i < kLabelCount; ++i) {
        const LabelSpec& l = kLabels[i];
        CreateLabel(QString::fromLatin1(l.text), kTradeWindowLabelStyle | l.align,
                    RectOf(l.left, l.right, l.top, l.bottom), this, kCreationFont,
                    QColor::fromRgb(kTradeWindowWhite), QColor::fromRgb(kBuyBack), i);
    }
    for (int i = 0; i < kFieldCount; ++i) {
        const FieldSpec& f = kFields[i];
        CreateEdit(QString(), f.style, RectOf(f.left, f.right, f.top, f.bottom), this, i, f.kind, 1,
                   0, -1);
        if (f.limit) LimitEditText(i, f.limit);
        CGEdit* edit = FieldAt(i);
        if (font) edit->setFont(*font);
        edit->SetIgnoreEnable(1);
        edit->SetDblClkNotify(1);
        edit->SetKillFocusNotify(1); // an emptied field shows its default text again
        edit->installEventFilter(this);
    }
    for (const int f : {kStrike, kPrice}) {
        FieldAt(f)->EnableNumericCheck();
        FieldAt(f)->SetDigits(3, 7);
    }
    FieldAt(kBuyParticipant)->SetFocusNotify(1);
    FieldAt(kSellParticipant)->SetFocusNotify(1);
    for (int i = 0; i < kLabelCount; ++i) {
        if (font) GetLabel(i)->setFont(*font);
        GetLabel(i)->installEventFilter(this);
    }
    // Before a preset only the two rows and the status line stand.
    for (const int f : {kMarket, kTradeNumber})
        ShowField(f, false);
    for (const int l : {kTitle, kMarketCaption, kTradeNumberCaption, kSideMark})
        ShowLabel(l, false);
    for (int i = 0; i < kFieldCount; ++i)
        ApplyColours(FieldAt(i));
    for (int i = 0; i < kLabelCount; ++i)
        ApplyColours(GetLabel(i));
}

// --- colours: fixed, whatever the colour scheme says ---

void CTradeWindow::ApplyColours(QWidget* control) {
    if (auto* edit = qobject_cast<CGEdit*>(control)) {
        int field = 0;
        while (field < kFieldCount && FieldAt(field) != edit)
            ++field;
        QColor back = QColor::fromRgb(IsSellRow(field) ? kSellBack : kBuyBack);
        QColor text = QColor::fromRgb(kTradeWindowWhite);
        // The trade number keeps the plain look of an edit field.
        if (field == kTradeNumber) {
            back = Qt::white;
            text = Qt::black;
        }
        edit->SetColours(back, text);
    } else if (auto* label = qobject_cast<CGLabel*>(control)) {
        QColor back = QColor::fromRgb(kBuyBack);
        QColor text = QColor::fromRgb(kTradeWindowWhite);
        if (label == GetLabel(kMessageLine)) {
            back = QColor::fromRgb(kTradeWindowWhite);
            text = QColor::fromRgb(kRed);
        } else if (label == GetLabel(kSideMark)) {
            back = QColor::fromRgb(kSellBack);
        }
        label->SetTextColor(text);
        label->SetBkColor(back);
        QPalette p = label->palette();
        p.setColor(QPalette::Disabled, QPalette::WindowText, text);
        p.setColor(QPalette::Disabled, QPalette::Window, back);
        label->setPalette(p);
    }
}

bool CTradeWindow::eventFilter(QObject* watched, QEvent* e) {
    const bool handled = CMDIChildView::eventFilter(watched, e);
    if (e->type() == QEvent::EnabledChange)
        if (auto* control = qobject_cast<QWidget*>(watched); control && control->parent() == this)
            ApplyColours(control);
    return handled;
}

void CTradeWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgb(kBuyBack));
}

// --- field access ---

CGEdit* CTradeWindow::FieldAt(int index) const {
    return qobject_cast<CGEdit*>(GetInput(index));
}

QString CTradeWindow::FieldText(int index) const {
    const CGEdit* e = FieldAt(index);
    return e ? e->text() : QString();
}

void CTradeWindow::SetText(int field, const QString& text) {
    if (CGEdit* e = FieldAt(field)) e->setText(text);
}

void CTradeWindow::ShowField(int field, bool shown) {
    if (CGEdit* e = FieldAt(field)) e->setVisible(shown);
}

void CTradeWindow::EnableField(int field, bool enabled) {
    if (CGEdit* e = FieldAt(field)) e->setEnabled(enabled);
}

bool CTradeWindow::Usable(int field) const {
    const CGEdit* e = FieldAt(field);
    return e && e->isEnabled() && e->isVisibleTo(this);
}

void CTradeWindow::FocusField(int field) {
    if (CGEdit* e = FieldAt(field)) {
        e->setFocus(Qt::OtherFocusReason);
        e->selectAll();
    }
}

void CTradeWindow::ShowLabel(int label, bool shown) {
    if (CGLabel* l = GetLabel(label)) l->setVisible(shown);
}

void CTradeWindow::SetLabelText(int label, const QString& text) {
    if (CGLabel* l = GetLabel(label)) l->setText(text);
}

// --- placement, defaults, menu ---

void CTradeWindow::SetDefaultPlacement() {
    OrderStatusKit::PlaceAcrossScreen(GetFrame(), {.top = static_cast<int>(325 * gApp.m_fYFactor),
                                                   .height = 67,
                                                   .trackWidth = 700,
                                                   .trackHeight = 95,
                                                   .stackLevel = 40,
                                                   .title = QString::fromLatin1(kFrameTitle)});
}

int CTradeWindow::GetOrderDefaults(OrderPreset* preset) {
    if (CMDIChildView* watch = gHandlerShell.GetVisibleMarketWatch()) {
        watch->GetOrderDefaults(preset);
        preset->source = kMarketWatchFillSource;
    }
    preset->tradeNumber = std::int32_t(FieldText(kTradeNumber).toLatin1().toLong());
    preset->market = std::int16_t(CAppData::GetMarketIndex(FieldText(kMarket)));
    return 1;
}

void CTradeWindow::OnFieldChanged(int) {
    if (m_pPreset) m_pPreset->market = std::int16_t(CAppData::GetMarketIndex(FieldText(kMarket)));
}

bool CTradeWindow::OnCmdMsg(int id) {
    if (id != kDefaultTextCommand) return false;
    for (int i = 0; i < kFieldCount; ++i)
        if (CGEdit* e = FieldAt(i); e && e == focusWidget()) {
            ResetToDefault(i);
            e->selectAll();
        }
    return true;
}

std::int16_t CTradeWindow::GetMode() const {
    return m_pPreset ? m_pPreset->operation : 0;
}

void CTradeWindow::FillContextMenu(QMenu& menu) const {
    menu.addAction(QStringLiteral("System Config&uration"))->setData(kSystemConfiguration);
    const CMDIChild* frame = GetFrame();
    const int mode = frame ? int(frame->Placement().displayMode) : int(kDisplayNormal);
    if (mode == kDisplayNever || mode == kDisplayStays) return;
    menu.addSeparator();
    menu.addAction(FrameHasCaption() ? QStringLiteral("&Hide Caption")
                                     : QStringLiteral("&Show Caption"))
        ->setData(kCaptionCommand);
}

void CTradeWindow::OnContextCommand(int id) {
    if (id == kSystemConfiguration)
        ShowAppearanceSettings(m_nWindowKind,
                               gApp.m_WindowKinds.FindWindowIndex(m_nWindowKind, this));
    else if (id == kCaptionCommand)
        ToggleCaption(0);
}

void CTradeWindow::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::RightButton) {
        CMDIChildView::mousePressEvent(e);
        return;
    }
    QMenu menu(this);
    FillContextMenu(menu);
    if (const QAction* chosen = menu.exec(e->globalPosition().toPoint()))
        OnContextCommand(chosen->data().toInt());
}

void CTradeWindow::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        if (m_nState != kAwaitingConfirm && m_nState != kComplete) Submit();
        return;
    }
    CMDIChildView::mouseDoubleClickEvent(e);
}

bool CTradeWindow::event(QEvent* e) {
    // Tab in the window itself is a key of the confirm step.
    if (e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return CMDIChildView::event(e);
}

void CTradeWindow::keyPressEvent(QKeyEvent* e) {
    const win::KeyMessage key = win::TranslateKeyEvent(*e);
    if (key.message == win::WM_KEYDOWN && key.vk)
        OnKeyDown(int(key.vk), key.Flags());
    else
        QWidget::keyPressEvent(e);
}

// --- messages from other windows ---

void CTradeWindow::CloseForSender() {
    CloseView();
    gHandlerShell.FocusMarketWatch();
}

void CTradeWindow::OnPreviousTradesKey(int key, win::LPARAM tradeNumber) {
    if (key == win::VK_RETURN) {
        Submit();
    } else if (key == win::VK_ESCAPE) {
        CloseForSender();
    } else if ((key >= win::VK_PRIOR && key <= win::VK_LEFT) || key == win::VK_UP ||
               key == win::VK_DOWN) {
        SetText(kTradeNumber, QString::number(std::int32_t(tradeNumber)));
        if (CGEdit* e = FieldAt(kTradeNumber)) e->end(false);
    } else if (key >= '0' && key <= '9') {
        SetText(kTradeNumber, QString(QChar(key)));
        if (CGEdit* e = FieldAt(kTradeNumber)) {
            e->setFocus(Qt::OtherFocusReason);
            e->end(false);
        }
    }
}

void CTradeWindow::OnTradeLogKey(int key, win::LPARAM tradeNumber) {
    if (key == win::VK_RETURN) {
        Submit();
    } else if (key == win::VK_ESCAPE) {
        CloseForSender();
    } else if (key >= win::VK_PRIOR && key <= win::VK_DOWN) {
        SetText(kTradeNumber, QString::number(std::int32_t(tradeNumber)));
        if (CGEdit* e = FieldAt(kTradeNumber)) e->end(false);
        if (CMDIChildView* log = gHandlerShell.FindVisibleWindow(kWndPrevTradesVList))
            log->TakeFocus();
    }
}
