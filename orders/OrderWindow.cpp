/*
 * Builds the order strip from two constant tables and keeps it painted in the colours of the
 * order's side. InstallOrderWindows registers the window classes and sets the application hooks
 * that lead to the order launcher. The constructor sizes the control slots, hooks the messages,
 * lets CreateControls walk the field and label tables, and then colours the result. The look
 * depends on m_pPreset: SideBack and ApplyControlColours read its side, ApplySideColours applies
 * it to the whole window, and eventFilter puts the colours back when a control is enabled or
 * disabled.
 */
#include "orders/OrderWindow.h"

#include "controls/ControlStyles.h"
#include "controls/GEdit.h"
#include "controls/GLabel.h"
#include "orders/CloseOutOrderDlg.h"
#include "orders/MultiLegOrderWindow.h"
#include "orders/OrderCommands.h"
#include "orders/OrderLauncher.h"
#include "orders/OrderRequest.h"
#include "orders/PresetCodes.h"
#include "orders/PresetText.h"
#include "orders/ScreenPlace.h"
#include "platform/win/WinMessages.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/MDIChild.h"
#include "shell/WindowCreator.h"
#include "shell/WindowKinds.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cstring>
#include <utility>

namespace {

using namespace ctrl;

constexpr std::uint32_t kOrderWindowChild = WS_CHILD | WS_VISIBLE;
// ES_READONLY keeps the user from typing freely into these fields. The participant field is a
// value list too, but takes the text style below, so it can be typed into.
constexpr std::uint32_t kOrderWindowListStyle =
    kOrderWindowChild | ES_READONLY | ES_UPPERCASE | ES_AUTOHSCROLL;
constexpr std::uint32_t kOrderWindowTextStyle = kOrderWindowChild | ES_UPPERCASE | ES_AUTOHSCROLL;

constexpr int kFieldFont = 8;
constexpr int kPriceDecimalsFont = 16;
constexpr int kCreationFont = 0;
constexpr int kSubKindParticipant = 10;

using screenplace::RectOf;
using screenplace::XPos;

// The fields, in the order they are created, with their place, kind, style and text limit (0:
// none).
struct FieldSpec {
    // The index the edit is filed under, which is independent of the row's position in the table:
    // the whole part of the price (13) is created before its decimals (12).
    int field;
    // Parts that must stay side by side share the first number and differ in the second. The price
    // has 567 throughout: whole part 0 to 28, point label 29 to 33, decimals 33 to 98.
    XPos left;
    XPos right;
    int top;
    int bottom;
    int kind;
    std::uint32_t style;
    int limit;
};
// Each index below kFieldCount needs a row here, because CreateControls later uses Field(i) for
// all of them without a null check. Series and expiry share one rectangle, as do good-till date
// and good-for days, special terms and the first auction time, and minimum fill and the second
// auction time. Showing both of such a pair puts one on top of the other.
constexpr FieldSpec kFields[] = {
    // The side takes the room left of the book type, from the status line's left edge: it must
    // hold "SELL" whole.
    {COrderWindow::kSide,
     {1, 0},
     {28, 0},
     5,
     18,
     CGEdit::KindValueList,
     kOrderWindowChild | ES_READONLY | ES_UPPERCASE,
     0},
    {COrderWindow::kBookType,
     {28, 0},
     {48, 0},
     5,
     18,
     CGEdit::KindValueList,
     kOrderWindowListStyle,
     0},
    {COrderWindow::kOpenClose,
     {60, 0},
     {75, 0},
     5,
     18,
     CGEdit::KindValueList,
     kOrderWindowListStyle,
     0},
    {COrderWindow::kOrderType,
     {87, 0},
     {117, 0},
     5,
     18,
     CGEdit::KindValueList,
     kOrderWindowListStyle,
     0},
    {COrderWindow::kInstrument,
     {129, 0},
     {189, 0},
     5,
     18,
     CGEdit::KindValueList,
     kOrderWindowListStyle,
     0},
    {COrderWindow::kSymbol, {201, 0}, {291, 0}, 5, 18, CGEdit::KindFree, kOrderWindowTextStyle, 10},
    {COrderWindow::kSeries,
     {303, 0},
     {378, 0},
     5,
     18,
     CGEdit::KindAlphaNumeric,
     kOrderWindowTextStyle,
     2},
    {COrderWindow::kExpiry, {303, 0}, {378, 0}, 5, 18, CGEdit::KindDate, kOrderWindowTextStyle, 0},
    {COrderWindow::kStrike,
     {390, 0},
     {450, 0},
     5,
     18,
     CGEdit::KindDecimal,
     kOrderWindowTextStyle,
     11},
    {COrderWindow::kOptionType,
     {462, 0},
     {482, 0},
     5,
     18,
     CGEdit::KindValueList,
     kOrderWindowListStyle,
     0},
    {COrderWindow::kQuantity,
     {487, 0},
     {537, 0},
     5,
     18,
     CGEdit::KindDigits,
     kOrderWindowTextStyle,
     9},
    {COrderWindow::kPriceWhole,
     {567, 0},
     {567, 28},
     7,
     20,
     CGEdit::KindDigits,
     kOrderWindowTextStyle | ES_RIGHT,
     3},
    {COrderWindow::kPriceDecimals,
     {567, 33},
     {567, 98},
     5,
     23,
     CGEdit::KindDigits,
     kOrderWindowTextStyle,
     7},
    {COrderWindow::kPriceMode,
     {542, 0},
     {562, 0},
     5,
     18,
     CGEdit::KindValueList,
     kOrderWindowListStyle,
     0},
    {COrderWindow::kYield, {579, 98}, {639, 98}, 5, 18, CGEdit::KindFree, kOrderWindowListStyle, 0},
    {COrderWindow::kDuration,
     {651, 98},
     {676, 98},
     5,
     18,
     CGEdit::KindValueList,
     kOrderWindowListStyle,
     0},
    {COrderWindow::kGoodTillDate,
     {688, 98},
     {763, 98},
     5,
     18,
     CGEdit::KindDate,
     kOrderWindowTextStyle,
     0},
    {COrderWindow::kGoodForDays,
     {688, 98},
     {763, 98},
     5,
     18,
     CGEdit::KindDigits,
     kOrderWindowTextStyle,
     2},
    {COrderWindow::kAuctionNumber,
     {681, 98},
     {709, 98},
     5,
     18,
     CGEdit::KindDigits,
     kOrderWindowTextStyle,
     4},
    {COrderWindow::kDisclosed,
     {28, 0},
     {28, 70},
     23,
     36,
     CGEdit::KindDigits,
     kOrderWindowTextStyle,
     9},
    {COrderWindow::kTriggerWhole,
     {28, 75},
     {28, 94},
     25,
     38,
     CGEdit::KindDigits,
     kOrderWindowTextStyle | ES_RIGHT,
     3},
    {COrderWindow::kTriggerDecimals,
     {28, 99},
     {28, 164},
     23,
     41,
     CGEdit::KindDigits,
     kOrderWindowTextStyle,
     7},
    {COrderWindow::kCounterParty,
     {40, 70},
     {40, 140},
     23,
     36,
     CGEdit::KindAlphaNumeric,
     kOrderWindowTextStyle,
     5},
    {COrderWindow::kAuctionValue,
     {40, 164},
     {40, 234},
     23,
     36,
     CGEdit::KindValueList,
     kOrderWindowListStyle,
     0},
    {COrderWindow::kSpecialTerms,
     {52, 234},
     {122, 234},
     23,
     36,
     CGEdit::KindValueList,
     kOrderWindowListStyle,
     0},
    {COrderWindow::kAuctionTime1,
     {52, 234},
     {122, 234},
     23,
     36,
     CGEdit::KindTime,
     kOrderWindowTextStyle,
     0},
    {COrderWindow::kMinimumFill,
     {134, 234},
     {204, 234},
     23,
     36,
     CGEdit::KindDigits,
     kOrderWindowTextStyle,
     9},
    {COrderWindow::kAuctionTime2,
     {134, 234},
     {204, 234},
     23,
     36,
     CGEdit::KindTime,
     kOrderWindowTextStyle,
     0},
    {COrderWindow::kProClient,
     {216, 234},
     {246, 234},
     23,
     36,
     CGEdit::KindValueList,
     kOrderWindowListStyle,
     0},
    {COrderWindow::kAccount,
     {258, 234},
     {328, 234},
     23,
     36,
     CGEdit::KindAlphaNumeric,
     kOrderWindowTextStyle,
     10},
    {COrderWindow::kParticipant,
     {340, 234},
     {405, 234},
     23,
     36,
     CGEdit::KindValueList,
     kOrderWindowTextStyle,
     12},
    {COrderWindow::kRemarks,
     {417, 234},
     {417, 234},
     23,
     36,
     CGEdit::KindFree,
     kOrderWindowTextStyle,
     24},
    {COrderWindow::kMarketTag,
     {212, 60},
     {242, 60},
     23,
     36,
     CGEdit::KindValueList,
     kOrderWindowListStyle,
     0},
    {COrderWindow::kOrderNumber,
     {376, 60},
     {556, 60},
     23,
     36,
     CGEdit::KindDigits,
     kOrderWindowTextStyle,
     16},
    {COrderWindow::kBranchId,
     {86, 0},
     {126, 0},
     23,
     36,
     CGEdit::KindDigits,
     kOrderWindowTextStyle,
     3},
    {COrderWindow::kUserId,
     {138, 0},
     {178, 0},
     23,
     36,
     CGEdit::KindDigits,
     kOrderWindowTextStyle,
     5},
};

struct LabelSpec {
    int label;
    XPos left;
    XPos right;
    int top;
    int bottom;
    // Combined with kOrderWindowLabelStyle on creation; 0 leaves the text left-aligned.
    std::uint32_t align;
    const char* text;
};
constexpr std::uint32_t kOrderWindowLabelStyle = kOrderWindowChild | SS_CENTERIMAGE;
// Row order matters among labels created before the same field. The error line comes after the
// status and prompt lines and covers the row of both, 1 to 791 against 1 to 351 and 351 to 791, so
// as the later sibling it lies above them.
constexpr LabelSpec kLabels[] = {
    {COrderWindow::kPricePoint, {567, 29}, {567, 33}, 5, 18, SS_CENTER, "."},
    {COrderWindow::kTriggerPoint, {28, 95}, {28, 98}, 23, 36, SS_CENTER, ""},
    {COrderWindow::kQuotePriceLabel, {429, 234}, {480, 234}, 23, 36, 0, ""},
    {COrderWindow::kYieldLabel, {492, 234}, {543, 234}, 23, 36, 0, ""},
    {COrderWindow::kValuationLabel, {555, 234}, {606, 234}, 23, 36, 0, ""},
    {COrderWindow::kStatusLine, {1, 0}, {351, 0}, 46, 59, 0, ""},
    {COrderWindow::kPromptLine, {351, 0}, {791, 0}, 46, 59, SS_RIGHT, ""},
    {COrderWindow::kErrorLine, {1, 0}, {791, 0}, 46, 59, SS_CENTER, ""},
    {COrderWindow::kModeTitle, {300, 0}, {450, 0}, 5, 18, SS_CENTER, ""},
    {COrderWindow::kMarketCaption, {200, 0}, {200, 60}, 23, 36, SS_CENTER, "MARKET"},
    {COrderWindow::kOrderNumberCaption, {254, 60}, {364, 60}, 23, 36, SS_CENTER, "ORDER NUMBER"},
    {COrderWindow::kQuickCancelTitle, {300, 0}, {300, 150}, 5, 18, SS_CENTER, ""},
};

// Labels are created among the fields: each before the field named here.
int LabelCreatedBefore(int label) {
    // The result must be a field that has a row in kFields, or the label is never created. Nine
    // labels go before kMarketTag, and one each before kPriceDecimals, kCounterParty and
    // kBranchId, which makes the twelve of kLabelCount.
    switch (label) {
    case COrderWindow::kPricePoint:
        return COrderWindow::kPriceDecimals;
    case COrderWindow::kTriggerPoint:
        return COrderWindow::kCounterParty;
    case COrderWindow::kMarketCaption:
    case COrderWindow::kOrderNumberCaption:
        return COrderWindow::kMarketTag;
    case COrderWindow::kQuickCancelTitle:
        return COrderWindow::kBranchId;
    // The mode title takes this branch as well.
    default: // the treasury-bill labels and the status row follow the remarks
        return COrderWindow::kMarketTag;
    }
}

constexpr int kPasteRefused[] = {
    COrderWindow::kPriceMode,    COrderWindow::kAccount,       COrderWindow::kQuantity,
    COrderWindow::kPriceWhole,   COrderWindow::kPriceDecimals, COrderWindow::kStrike,
    COrderWindow::kExpiry,       COrderWindow::kDisclosed,     COrderWindow::kTriggerDecimals,
    COrderWindow::kTriggerWhole, COrderWindow::kMinimumFill,   COrderWindow::kOrderNumber,
    COrderWindow::kSeries};

} // namespace

// The factory allocates a new window on each call. InstallOrderWindows hands out this object's
// address, so it has to be a static that outlives the registration.
const ViewClass COrderWindow::kClass{"COrderWindow", [] { return new win::Final<COrderWindow>; }};

// Has to run before a window of either kind is asked for, and before anything calls the two gApp
// hooks.
void InstallOrderWindows() {
    CWindowCreator::SetViewClass(kWndOrder, &COrderWindow::kClass);
    CWindowCreator::SetViewClass(kWndMultiLegOrder, &CMultiLegOrderWindow::kClass);
    InstallCloseOutOrderDlg();
    // Logon completion hands the user's order-entry defaults to the launcher that opens them.
    gApp.m_fnLoadOrderEntryDefaults = [](int market, bool enabled) {
        GetOrderLauncher()->LoadDefaults(market, enabled);
    };
    // The launcher is fetched when the hook is called, not when it is set.
    gApp.m_fnOpenOrderWindow = [](const OrderPreset& preset) {
        GetOrderLauncher()->OpenOrderWindow(preset);
    };
}

// Also runs as the base part of the multi-leg window, which thereby gets the same fields, labels
// and message handlers.
COrderWindow::COrderWindow() {
    m_nWindowKind = kWndOrder;
    // The slots come before CreateControls, which files the controls by index; the colours come
    // last because they are applied to controls that must already exist.
    SetSlotCounts(kFieldCount, 0, kLabelCount);
    OnMessage(Msg::OpenOrPreset,
              [this](win::WPARAM w, win::LPARAM l) { return OnPresetMessage(w, l); });
    OnMessage(Msg::HostMessage, [this](win::WPARAM w, win::LPARAM l) { return OnHostReply(w, l); });
    OnMessage(win::WM_NOTIFY, [this](win::WPARAM w, win::LPARAM l) { return OnFieldNotify(w, l); });
    InstallEventHandlers();
    CreateControls();
    ApplySideColours();
}

// Defaulted here and not in the header, where COrderRequest is only forward declared: the
// unique_ptr that owns the request needs the complete type to delete it.
COrderWindow::~COrderWindow() = default;

QRect COrderWindow::EntryPlace(int field) {
    // A linear search by index, since the table is in creation order and cannot be subscripted
    // with a field number. A field without a row gets a null rectangle.
    for (const FieldSpec& f : kFields)
        if (f.field == field) return RectOf(f.left, f.right, f.top, f.bottom);
    return {};
}

// Works in passes: first the controls in table order, then fonts and notifications by index, and
// the event filters at the end. The later passes rely on every slot being filled.
void COrderWindow::CreateControls() {
    auto createLabel = [&](const LabelSpec& l) {
        // Created in the sell colours, which match what SideBack returns while there is no preset.
        CreateLabel(QString::fromLatin1(l.text), kOrderWindowLabelStyle | l.align,
                    RectOf(l.left, l.right, l.top, l.bottom), this, kCreationFont, m_SellText,
                    m_SellBack, l.label);
    };
    for (const FieldSpec& f : kFields) {
        // Scans the whole label table for each field, so labels are interleaved with the edits at
        // the places LabelCreatedBefore names.
        for (const LabelSpec& l : kLabels)
            if (LabelCreatedBefore(l.label) == f.field) createLabel(l);
        const int listMode = f.field == kSymbol ? 1 : 0;
        const int subKind = f.field == kParticipant ? kSubKindParticipant : -1;
        CreateEdit(QString(), f.style, EntryPlace(f.field), this, f.field, f.kind, 1, listMode,
                   subKind);
        // A limit of 0 means no call at all, which leaves the edit's own default in force.
        if (f.limit) LimitEditText(f.field, f.limit);
        if (f.field == kStrike) {
            Field(kStrike)->EnableNumericCheck();
            // The same 3 and 7 as the limits of the whole and decimal price fields; with the point
            // between them they make 11 characters, the strike's text limit.
            Field(kStrike)->SetDigits(3, 7);
        }
    }
    Field(kPriceWhole)->SetKillFocusNotify(1);
    Field(kPriceDecimals)->SetKillFocusNotify(1);

    // Either font may be missing. The controls then keep the font they were created with.
    const QFont* fieldFont = gApp.m_pFonts[kFieldFont].get();
    const QFont* priceFont = gApp.m_pFonts[kPriceDecimalsFont].get();
    for (int i = 0; i < kFieldCount; ++i) {
        CGEdit* edit = Field(i);
        if (fieldFont) edit->setFont(*fieldFont);
        edit->SetIgnoreEnable(1);
        edit->SetDblClkNotify(1);
    }
    for (int i = 0; i < kLabelCount; ++i)
        if (fieldFont) GetLabel(i)->setFont(*fieldFont);
    // Must follow the loop above, which gives these two fields the ordinary field font. Their rows
    // are 18 high instead of 13, for example 5 to 23 against 5 to 18.
    if (priceFont) {
        Field(kPriceDecimals)->setFont(*priceFont);
        Field(kTriggerDecimals)->setFont(*priceFont);
    }
    for (const int field : kPasteRefused)
        Field(field)->EnablePaste(0);
    for (const int field : {kParticipant, kPriceDecimals, kTriggerDecimals})
        Field(field)->SetFocusNotify(1);
    // The filters go on once all controls exist, because the recolouring in eventFilter compares a
    // control with the order number field and the error line.
    for (int i = 0; i < kLabelCount; ++i)
        GetLabel(i)->installEventFilter(this);
    for (int i = 0; i < kFieldCount; ++i)
        Field(i)->installEventFilter(this);
}

CGEdit* COrderWindow::Field(int index) const {
    // Null when the slot is empty or holds an input that is not a CGEdit, so callers with an
    // uncertain index must check.
    return qobject_cast<CGEdit*>(GetInput(index));
}

QString COrderWindow::FieldText(int index) const {
    const CGEdit* edit = Field(index);
    return edit ? edit->text() : QString();
}

bool COrderWindow::IsQuickCancel() const {
    // Without a preset the operation compared here is 0.
    return GetOperation() == PresetOp::kQuickCancellation;
}

void COrderWindow::SetDefaultPlacement() {
    constexpr int kTop = 325;
    constexpr int kHeight = 67;
    constexpr std::uint8_t kStackLevel = 40;
    CMDIChild* frame = GetFrame();
    // A view without a frame has nothing to place.
    if (!frame) return;
    FramePlacement& p = frame->Placement();
    p.rect.left = 0;
    // The top is scaled and truncated while the height stays fixed: with a factor of 1.5, 325
    // becomes 487 and the bottom 554. The 67 pixels leave room for the status row, which ends at
    // 59.
    p.rect.top = static_cast<int>(kTop * gApp.m_fYFactor);
    p.rect.right = gApp.ScreenSize().width();
    p.rect.bottom = p.rect.top + kHeight;
    p.displayMode = kDisplayNormal;
    p.stackLevel = kStackLevel;
    frame->setWindowTitle(QString::fromLatin1(kFrameTitle));
}

void COrderWindow::CloseView() {
    // The form is reset before the base class closes the view, while its fields can still be
    // written.
    ResetEntryForm();
    CMDIChildView::CloseView();
}

QString COrderWindow::GetDefaultQuantityText() {
    const OrderEntryDefaultsRecord& defaults = GetOrderLauncher()->m_Defaults[kMarketCD];
    // The leading :: is needed: inside the class the plain name finds the member that takes a
    // field index, not the function that reads a record's text.
    const QByteArrayView typed = ::FieldText(defaults.defaultQuantity);
    // Both conditions must hold. A typed default of "0" therefore yields the placeholder, as does
    // any other quantity choice.
    if (defaults.quantityChoice == DefaultQuantity::kTyped && !ReadsAsZero(typed))
        return QString::fromLatin1(typed);
    return StringTable::LoadString(IDS_QUANTITY_PLACEHOLDER);
}

// --- colours ---

QColor COrderWindow::SideBack() const {
    // Any side other than buy, and a missing preset, gives the sell colour.
    return m_pPreset && m_pPreset->side == PresetSide::kBuy ? m_BuyBack : m_SellBack;
}

// Handles edits and labels; any other widget, or null, matches neither cast and is left alone.
void COrderWindow::ApplyControlColours(QWidget* control) {
    const bool buy = m_pPreset && m_pPreset->side == PresetSide::kBuy;
    const QColor back = SideBack();
    const QColor text = buy ? m_BuyText : m_SellText;
    if (auto* edit = qobject_cast<CGEdit*>(control)) {
        // The order number keeps the plain look while it can be typed into.
        const bool plain = edit == Field(kOrderNumber) && edit->isEnabled();
        edit->SetColours(plain ? QColor(Qt::white) : back, plain ? QColor(Qt::black) : text);
    } else if (auto* label = qobject_cast<CGLabel*>(control)) {
        // The error colours apply only while the error line is enabled. Disabled, it takes the
        // side's colours and blends into the strip.
        const bool error = label == GetLabel(kErrorLine) && label->isEnabled();
        label->SetTextColor(error ? (buy ? m_BuyErrorText : m_SellErrorText) : text);
        label->SetBkColor(error ? (buy ? m_BuyErrorBack : m_SellErrorBack) : back);
        // Qt draws a disabled widget from the palette's Disabled group, which would grey the text.
        // The colours just set are read back into that group, so this has to follow the two
        // setters.
        QPalette p = label->palette();
        p.setColor(QPalette::Disabled, QPalette::WindowText, label->GetTextColor());
        p.setColor(QPalette::Disabled, QPalette::Window, label->GetBkColor());
        label->setPalette(p);
    }
}

void COrderWindow::ApplySideColours() {
    for (int i = 0; i < kFieldCount; ++i)
        ApplyControlColours(Field(i));
    for (int i = 0; i < kLabelCount; ++i)
        ApplyControlColours(GetLabel(i));
    // The controls do not cover the strip between them, so the window itself needs a repaint for
    // paintEvent to fill in the new side colour.
    update();
}

bool COrderWindow::eventFilter(QObject* watched, QEvent* e) {
    // The base class goes first and its answer is what is returned. The recolouring and selecting
    // below happen even when it reports the event as handled, and they never swallow an event
    // themselves.
    const bool handled = CMDIChildView::eventFilter(watched, e);
    // Enabled or not, the controls keep the side's colours.
    if (e->type() == QEvent::EnabledChange)
        if (auto* control = qobject_cast<QWidget*>(watched); control && control->parent() == this)
            ApplyControlColours(control);
    // A click into an input that shows its placeholder takes the placeholder whole, as Tab does:
    // what is typed next replaces it instead of going in among its letters.
    if (e->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
        if (auto* edit = qobject_cast<CGEdit*>(watched); edit && edit->parent() == this)
            for (int i = 0; i < GetInputCount(); ++i)
                if (GetInput(i) == edit && ShowsPlaceholder(i)) edit->selectAll();
    return handled;
}

void COrderWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Fills the gaps around the child controls, which paint themselves on top.
    painter.fillRect(rect(), SideBack());
}
