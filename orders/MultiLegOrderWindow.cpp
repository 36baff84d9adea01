/*
 * Builds the multi-leg order form on top of the single-order window and runs it from opening to
 * sending. Leg 1 borrows that window's inputs; legs 2 and 3, the order line and the captions are
 * created once by the constructor. The order type in the list drives the form: ApplyLayout opens,
 * locks and resets inputs for it, and later checks read the type back from the list. Keys pass
 * through OnNotifyInput, where m_nEntryState decides whether they edit, submit, confirm or are
 * dropped. Status and error texts share one screen row, so SetEntryState and ShowError each hide
 * the other's labels.
 */
#include "orders/MultiLegOrderWindow.h"
#include "orders/MultiLegTexts.h"

#include "controls/ControlNotify.h"
#include "controls/ControlStyles.h"
#include "controls/GButton.h"
#include "controls/GEdit.h"
#include "controls/GLabel.h"
#include "limits/ClientDialogs.h"
#include "localdb/InstrumentRecords.h"
#include "orders/OrderLauncher.h"
#include "orders/OrderRequest.h"
#include "orders/OrderSession.h"
#include "orders/OrderSteps.h"
#include "orders/PresetCodes.h"
#include "orders/ScreenPlace.h"
#include "platform/win/Keys.h"
#include "platform/win/MessageBox.h"
#include "platform/win/VirtualKeys.h"
#include "platform/win/WinMessages.h"
#include "protocol/FieldText.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/MDIChild.h"
#include "shell/SysConfiguration.h"
#include "shell/WindowKinds.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <cstring>

namespace {

using namespace ctrl;
using namespace MultiLegText;
using screenplace::RectOf;
using screenplace::XPos;
using StringTable::LoadString;
using MultiLegOrderWindowW = CMultiLegOrderWindow;

constexpr std::uint32_t kChild = WS_CHILD | WS_VISIBLE;
constexpr std::uint32_t kListStyle = kChild | ES_READONLY | ES_UPPERCASE | ES_AUTOHSCROLL;
constexpr std::uint32_t kTextStyle = kChild | ES_UPPERCASE | ES_AUTOHSCROLL;
constexpr std::uint32_t kLabelStyle = kChild | SS_CENTERIMAGE;
constexpr std::uint32_t kCheckBoxStyle = kChild | BS_AUTOCHECKBOX;
constexpr int kEntryFont = 8;
constexpr int kSecondEntryFont = 16;

const QString kMultiLegOrderWindowBuy = QStringLiteral("BUY");
const QString kMultiLegOrderWindowSell = QStringLiteral("SELL");
const QString kOpen = QStringLiteral("O");
const QString kUncover = QStringLiteral("U");
const QString kFutures = QStringLiteral("FUTCUR");
const QString kMultiLegOrderWindowSymbolText = QStringLiteral("SYMBOL");
const QString kSeriesText = QStringLiteral("SE");
const QString kExpiryText = QStringLiteral("DDMMMYYYY");
const QString kStrikeText = QStringLiteral("STRIKE");
const QString kMultiLegOrderWindowQuantityText = QStringLiteral("ORD QTY");
const QString kColText = QStringLiteral("COL");
const QString kOrderTypes[] = {QStringLiteral("BSP"), QStringLiteral("SSP"), QStringLiteral("2L"),
                               QStringLiteral("3L")};

// Rows of the legs and of the order line, top and bottom.
constexpr int kLegTop[] = {5, 23, 41};
// Each row is 13 high and starts 18 below the one before: 5, 23, 41, then the order line at 59 and
// the status row at 77. A change to one row has to keep that step.
constexpr int kLegBottom[] = {18, 36, 54};
constexpr int kOrderLineTop = 59;
constexpr int kOrderLineBottom = 72;
constexpr int kStatusTop = 77;
constexpr int kStatusBottom = 90;

// One input of a leg row: its offset from the leg's instrument input (side and quantity apart),
// its X range after 22s + 48, kind, style and text limit.
struct LegColumn {
    int leg1; // the order window's input that is leg 1's
    int leg2;
    int leg3;
    int left;  // X
    int right; // X
    int kind;
    std::uint32_t style;
    int limit;
};
// Series (211 to 286) and expiry (209 to 284) share one place on the row, so only one of them may
// be shown for a leg; ShowLegFutures, for example, clears the series before it shows the expiry.
constexpr LegColumn kColumns[] = {
    {COrderWindow::kOpenClose, MultiLegOrderWindowW::kLeg2OpenClose,
     MultiLegOrderWindowW::kLeg3OpenClose, 12, 27, CGEdit::KindValueList, kListStyle, 0},
    {COrderWindow::kOrderType, MultiLegOrderWindowW::kLeg2Cover, MultiLegOrderWindowW::kLeg3Cover,
     37, 67, CGEdit::KindValueList, kListStyle, 0},
    {COrderWindow::kInstrument, MultiLegOrderWindowW::kLeg2Instrument,
     MultiLegOrderWindowW::kLeg3Instrument, 42, 102, CGEdit::KindValueList, kListStyle, 0},
    {COrderWindow::kSymbol, MultiLegOrderWindowW::kLeg2Symbol, MultiLegOrderWindowW::kLeg3Symbol,
     114, 199, CGEdit::KindFree, kTextStyle, 10},
    {COrderWindow::kSeries, MultiLegOrderWindowW::kLeg2Series, MultiLegOrderWindowW::kLeg3Series,
     211, 286, CGEdit::KindAlphaNumeric, kTextStyle, 2},
    {COrderWindow::kExpiry, MultiLegOrderWindowW::kLeg2Expiry, MultiLegOrderWindowW::kLeg3Expiry,
     209, 284, CGEdit::KindDate, kTextStyle, 0},
    {COrderWindow::kStrike, MultiLegOrderWindowW::kLeg2Strike, MultiLegOrderWindowW::kLeg3Strike,
     294, 354, CGEdit::KindDecimal, kTextStyle, 11},
    {COrderWindow::kOptionType, MultiLegOrderWindowW::kLeg2OptionType,
     MultiLegOrderWindowW::kLeg3OptionType, 364, 384, CGEdit::KindValueList, kListStyle, 0},
    {COrderWindow::kQuantity, MultiLegOrderWindowW::kLeg2Quantity,
     MultiLegOrderWindowW::kLeg3Quantity, 394, 444, CGEdit::KindDigits, kTextStyle, 9},
};
constexpr int kPriceLeft = 454;
// The price column keeps this width at every screen factor, while the other columns scale. What
// stands to its right is therefore shifted by this amount after scaling.
constexpr int kPriceWidth = 72;

bool MultiLegOrderWindowDefaultsOn() {
    return gApp.m_OrderEntryModes[kMarketCD].a == 1;
}

// Cuts the fraction off: with a factor of 1.25, 22 becomes 27, not 27.5 or 28.
int Scaled(int x) {
    return int(float(x) * gApp.m_fXFactor);
}
// A place on a leg row: x = 22s + 48 + X s.
QRect LegRect(int leg, int left, int right) {
    // The width below is the difference of the two scaled edges, not a scaled width, so rounding
    // cannot make columns overlap or drift apart. With a factor of 1 the origin is 70, and the
    // symbol input (114 to 199) starts at 184 and is 85 wide.
    const int origin = Scaled(22) + 48;
    return QRect(origin + Scaled(left), kLegTop[leg], Scaled(right) - Scaled(left),
                 kLegBottom[leg] - kLegTop[leg]);
}
// A side input: its own column (22s + 35 to 22s + 48) widened left to the leg caption, so that
// "SELL" reads whole.
QRect SideRect(int leg) {
    // The leg caption runs from Scaled(10) for 35 pixels, so the side input begins one pixel after
    // it and ends at the origin of the row. With a factor of 1 that is 46 to 70.
    const int left = Scaled(10) + 36;
    return QRect(left, kLegTop[leg], Scaled(22) + 48 - left, kLegBottom[leg] - kLegTop[leg]);
}
QRect LegPriceRect(int leg) {
    const int origin = Scaled(22) + 48;
    return QRect(origin + Scaled(kPriceLeft), kLegTop[leg], kPriceWidth,
                 kLegBottom[leg] - kLegTop[leg]);
}
QRect LineRect(XPos left, XPos right, int top, int bottom) {
    return RectOf(left, right, top, bottom);
}

// The input an error number names.
struct ErrorFocus {
    int input;
    // An initializer_list only points at its numbers. They last here because the table is a static
    // object initialised with braces; an entry assembled elsewhere and copied in would not keep
    // its numbers alive.
    std::initializer_list<int> numbers;
};
// Each error number stands in one row only, and a number found in no row sends the focus to leg
// 1's instrument. A new error number of the checks needs an entry here to reach its own input.
const ErrorFocus kErrorFocus[] = {
    {1, {1}},
    {COrderWindow::kInstrument, {2, 30, 33, 36}},
    {COrderWindow::kSymbol, {3}},
    {6, {4}},
    {COrderWindow::kExpiry, {5}},
    {COrderWindow::kStrike, {6}},
    {COrderWindow::kOptionType, {7}},
    {COrderWindow::kQuantity, {8, 52, 55, 58, 65, 72}},
    {COrderWindow::kPriceWhole, {10, 42, 45, 48, 51}},
    {COrderWindow::kProClient, {11}},
    {COrderWindow::kAccount, {12, 61, 62}},
    {MultiLegOrderWindowW::kImmediateButton, {13, 14, 15, 16, 17}},
    {MultiLegOrderWindowW::kAllOrNoneButton, {18, 21, 26}},
    {COrderWindow::kParticipant, {19, 63, 64}},
    {COrderWindow::kRemarks, {20}},
    {MultiLegOrderWindowW::kOrderTypeList, {23, 24, 25, 27, 28}},
    {MultiLegOrderWindowW::kLeg2Instrument, {29, 31, 34, 37, 39}},
    {MultiLegOrderWindowW::kLeg3Instrument, {32, 35, 38, 40, 41}},
    {MultiLegOrderWindowW::kLeg2Price, {43, 46, 49}},
    {MultiLegOrderWindowW::kLeg3Price, {44, 47, 50}},
    {MultiLegOrderWindowW::kLeg2Quantity, {53, 56, 59, 66}},
    {MultiLegOrderWindowW::kLeg3Quantity, {54, 57, 60, 67}},
    {0, {0}},
    {9, {9}},
    {22, {22}},
};

} // namespace

const ViewClass CMultiLegOrderWindow::kClass{"CMultiLegOrderWindow",
                                             [] { return new win::Final<CMultiLegOrderWindow>; }};

// Creates the controls, then connects the window's messages to their handlers. The colours are
// applied at the end because ApplyColours walks the controls that exist by then.
CMultiLegOrderWindow::CMultiLegOrderWindow() {
    m_nWindowKind = kWndMultiLegOrder;
    m_pPreset = std::make_unique<OrderPreset>();
    std::memset(m_pPreset.get(), 0, sizeof(OrderPreset));
    // Until a preset or a fetched order arrives, the zeroed preset stands for a plain spread
    // entry.
    m_pPreset->operation = PresetOp::kSpreadOrder;
    SetSlotCounts(kInputSlots, 0, kLegLabelCount);
    CreateLegControls();
    OnMessage(Msg::OpenOrPreset, [this](win::WPARAM w, win::LPARAM l) { return OnOpen(w, l); });
    OnMessage(Msg::HostMessage, [this](win::WPARAM w, win::LPARAM l) { return OnReply(w, l); });
    OnMessage(win::WM_TIMER, [this](win::WPARAM id, win::LPARAM) {
        OnHostWaitTimer(id);
        return win::LRESULT(0);
    });
    OnMessage(win::WM_NOTIFY, [this](win::WPARAM w, win::LPARAM l) { return OnNotifyInput(w, l); });
    OnMessage(Msg::ColoursChanged, [this](win::WPARAM, win::LPARAM) {
        ApplyColours();
        return win::LRESULT(0);
    });
    ApplyColours();
}

CMultiLegOrderWindow::~CMultiLegOrderWindow() = default;

int CMultiLegOrderWindow::LegInstrument(int leg) {
    return leg == 0 ? int(kInstrument) : leg == 1 ? kLeg2Instrument : kLeg3Instrument;
}
// Legs 2 and 3 have their price at instrument + 7, leg 1 does not, so code that goes through the
// legs gets the price input from here.
int CMultiLegOrderWindow::LegPrice(int leg) {
    return leg == 0 ? int(kPriceWhole) : leg == 1 ? kLeg2Price : kLeg3Price;
}

// Creates the inputs of legs 2 and 3 only; leg 1's exist already in the base window, and PlaceLeg1
// moves them at the end. Here leg counts from 0, so the loop over 1 and 2 covers the second and
// third rows.
void CMultiLegOrderWindow::CreateLegControls() {
    const QFont* entryFont = gApp.m_pFonts[kEntryFont].get();
    // A limit of 0 leaves the text length unlimited. The event filter is what recolours an input
    // when it is locked or opened, so a control created without it would keep its old colours.
    auto edit = [&](int input, const QRect& rect, int kind, std::uint32_t style, int limit) {
        CreateEdit(QString(), style, rect, this, input, kind, 1,
                   input == kLeg2Symbol || input == kLeg3Symbol, -1);
        if (limit) LimitEditText(input, limit);
        if (entryFont) Field(input)->setFont(*entryFont);
        Field(input)->installEventFilter(this);
    };
    for (int leg = 1; leg <= 2; ++leg) {
        const int side = leg == 1 ? kLeg2Side : kLeg3Side;
        edit(side, SideRect(leg), CGEdit::KindValueList, kChild | ES_READONLY | ES_UPPERCASE, 0);
        for (const LegColumn& c : kColumns)
            edit(leg == 1 ? c.leg2 : c.leg3, LegRect(leg, c.left, c.right), c.kind, c.style,
                 c.limit);
        edit(leg == 1 ? kLeg2Price : kLeg3Price, LegPriceRect(leg), CGEdit::KindDecimal,
             kTextStyle | ES_RIGHT, 10);
        // The focus notice arrives in OnNotifyInput, which then fits the number of digits of that
        // leg's price.
        Field(leg == 1 ? kLeg2Price : kLeg3Price)->SetFocusNotify(1);
        Field(leg == 1 ? kLeg2Strike : kLeg3Strike)->EnableNumericCheck();
    }
    Field(kLeg2Symbol)->SetKillFocusNotify(1);

    // The order line.
    edit(kOrderTypeList, LineRect({10, 35}, {10, 65}, kOrderLineTop, kOrderLineBottom),
         CGEdit::KindValueList, kListStyle, 0);
    const int iocLeft = Scaled(34) + 48;
    const int aonLeft = Scaled(46) + 188;
    const int colLeft = Scaled(58) + 278;
    CreateButton(QStringLiteral("&IMMEDIATE / CANCEL"), kCheckBoxStyle,
                 QRect(iocLeft, kOrderLineTop, 140, kOrderLineBottom - kOrderLineTop), this,
                 kImmediateButton);
    CreateButton(QStringLiteral("&ALL / NONE"), kCheckBoxStyle,
                 QRect(aonLeft, kOrderLineTop, 90, kOrderLineBottom - kOrderLineTop), this,
                 kAllOrNoneButton);
    CreateButton(kColText, kCheckBoxStyle,
                 QRect(colLeft, kOrderLineTop, 90, kOrderLineBottom - kOrderLineTop), this,
                 kColButton);
    if (entryFont)
        for (const int b : {kImmediateButton, kAllOrNoneButton, kColButton})
            Button(b)->setFont(*entryFont);
    edit(kPriceModeList, LineRect({58, 278}, {78, 278}, kOrderLineTop, kOrderLineBottom),
         CGEdit::KindValueList, kListStyle, 0);
    edit(kCrossValue, LineRect({415, 234}, {415, 324}, kOrderLineTop, kOrderLineBottom),
         CGEdit::KindDecimal, kTextStyle | ES_READONLY, 10);
    if (const QFont* second = gApp.m_pFonts[kSecondEntryFont].get())
        Field(kCrossValue)->setFont(*second);
    // Must follow the creation of the price-mode list; it fills the list and sets
    // m_strLegPriceMode to its first entry.
    FillPriceModes();
    for (int i = kLeg2Side; i <= kOrderTypeList; ++i)
        Field(i)->SetIgnoreEnable(1);
    Field(kCrossValue)->SetIgnoreEnable(1);
    // A double click in an input reaches OnNotifyInput as a notification, where it is treated as
    // the keypad's Enter and submits the order. Slots that hold no edit are skipped.
    for (int i = 0; i <= kOrderTypeList; ++i)
        if (CGEdit* e = Field(i)) e->SetDblClkNotify(1);
    for (const int i : {kLeg2Expiry, kLeg2Price, kLeg2Quantity, kLeg3Expiry, kLeg3Quantity,
                        kLeg3Price, kCrossValue})
        Field(i)->EnablePaste(0);

    // Labels: leg captions and the treasury-bill captions of each row.
    auto label = [&](int index, const QString& text, std::uint32_t align, const QRect& rect) {
        CreateLabel(text, kLabelStyle | align, rect, this, kEntryFont, m_TextColour, m_BackColour,
                    index);
        GetLabel(index)->installEventFilter(this);
    };
    for (int leg = 0; leg < 3; ++leg) {
        label(kLeg1Caption + leg, QStringLiteral("LEG %1").arg(leg + 1), SS_CENTER,
              QRect(Scaled(10), kLegTop[leg], Scaled(10) + 35 - Scaled(10),
                    kLegBottom[leg] - kLegTop[leg]));
        const int captions[3][2] = {{464, 519}, {529, 584}, {594, 649}};
        const QString texts[3] = {kQuoteCaption, kYieldCaption, kValuationCaption};
        for (int c = 0; c < 3; ++c) {
            QRect r = LegRect(leg, captions[c][0], captions[c][1]);
            // The captions stand to the right of the price column, whose width does not scale, so
            // they are moved by that width after scaling. With a factor of 1 the first caption
            // starts at 464 + 70 + 72 = 606, ten pixels after the price ends at 596.
            r.translate(kPriceWidth, 0);
            // The nine captions must have consecutive numbers, three to a leg: the valuation
            // caption of leg 3 is kLeg1QuotePrice + 2 * 3 + 2, that is + 8. ShowLegCaptions
            // computes the same index.
            label(kLeg1QuotePrice + leg * 3 + c, texts[c], SS_RIGHT, r);
            ShowLabel(kLeg1QuotePrice + leg * 3 + c, false);
        }
    }
    PlaceLeg1();
}

// Leg 1 is the order window's own inputs, moved onto the first leg row; the rest of the order
// window's form is hidden, its client fields moved to the order line.
void CMultiLegOrderWindow::PlaceLeg1() {
    // OnOpen calls this again for each preset or fetched order, so it must stay repeatable and may
    // only set properties, not create controls.
    Field(kSide)->setGeometry(SideRect(0));
    for (const LegColumn& c : kColumns)
        Field(c.leg1)->setGeometry(LegRect(0, c.left, c.right));
    Field(kPriceWhole)->setGeometry(LegPriceRect(0));
    // The signed kind is for a spread's price difference, which can be negative; ApplyLayout
    // changes the input to the decimal kind for two-leg and three-leg orders.
    Field(kPriceWhole)->SetInputType(CGEdit::KindSignedNumber);
    AlignLeg1Price();
    LimitText(kPriceWhole, 11);
    Field(kPriceWhole)->SetFocusNotify(1);
    Field(kPriceWhole)->SetKillFocusNotify(0);
    for (const int hidden :
         {kBookType,     kPriceDecimals, kPriceMode,     kYield,        kDuration,
          kGoodTillDate, kGoodForDays,   kAuctionNumber, kDisclosed,    kTriggerDecimals,
          kTriggerWhole, kCounterParty,  kAuctionValue,  kSpecialTerms, kAuctionTime1,
          kMinimumFill,  kAuctionTime2,  kMarketTag,     kOrderNumber,  kBranchId,
          kUserId})
        Clear(hidden);
    const int y = kOrderLineTop;
    const int h = kOrderLineBottom - kOrderLineTop;
    auto line = [&](int field, int left, int right) {
        Field(field)->setGeometry(QRect(234 + Scaled(left), y, Scaled(right) - Scaled(left), h));
    };
    line(kProClient, 216, 246);
    line(kAccount, 258, 328);
    line(kParticipant, 340, 405);
    // Equal ends give the remarks input a width of zero. It is not seen, but it keeps its slot and
    // its text, which BuildEntryRecord still reads.
    line(kRemarks, 417, 417);
    for (int l = kModeTitle; l <= kValuationLabel; ++l)
        ShowLabel(l, false);
    GetLabel(kStatusLine)
        ->setGeometry(
            QRect(Scaled(1), kStatusTop, Scaled(351) - Scaled(1), kStatusBottom - kStatusTop));
    GetLabel(kPromptLine)
        ->setGeometry(
            QRect(Scaled(351), kStatusTop, Scaled(791) - Scaled(351), kStatusBottom - kStatusTop));
    // The error line covers the places of both the status line (1 to 351) and the prompt (351 to
    // 791), so it may not be shown together with them.
    GetLabel(kErrorLine)
        ->setGeometry(
            QRect(Scaled(1), kStatusTop, Scaled(791) - Scaled(1), kStatusBottom - kStatusTop));
}

// Gives null for a slot that holds no button. Code that uses the result directly must pass one of
// the three check box slots created in CreateLegControls.
CGButton* CMultiLegOrderWindow::Button(int input) const {
    return qobject_cast<CGButton*>(GetInput(input));
}
bool CMultiLegOrderWindow::ButtonChecked(int input) const {
    const CGButton* b = Button(input);
    return b && b->isChecked();
}
void CMultiLegOrderWindow::SetButtonChecked(int input, bool checked) {
    if (CGButton* b = Button(input)) b->setChecked(checked);
}

// --- appearance ---

void CMultiLegOrderWindow::SetColours(QRgb back, QRgb text) {
    m_BackColour = QColor::fromRgb(back);
    m_TextColour = QColor::fromRgb(text);
    ApplyColours();
}

void CMultiLegOrderWindow::ApplyColoursTo(QWidget* control) {
    if (auto* edit = qobject_cast<CGEdit*>(control)) {
        edit->SetColours(m_BackColour, m_TextColour);
    } else if (auto* label = qobject_cast<CGLabel*>(control)) {
        // The error colours apply only while the error label is enabled, which is why ShowError
        // enables the label before it calls this.
        const bool error = label == GetLabel(kErrorLine) && label->isEnabled();
        label->SetTextColor(error ? m_ErrorText : m_TextColour);
        label->SetBkColor(error ? m_ErrorBack : m_BackColour);
        QPalette p = label->palette();
        // Qt draws a disabled label from the palette's disabled group; giving that group the
        // window's own colours keeps the label from turning grey.
        p.setColor(QPalette::Disabled, QPalette::WindowText, m_TextColour);
        p.setColor(QPalette::Disabled, QPalette::Window, m_BackColour);
        label->setPalette(p);
    } else if (auto* button = qobject_cast<CGButton*>(control)) {
        // The check boxes' texts stand on the window's colour, locked or not; their boxes grey
        // while locked.
        QPalette p = button->palette();
        for (const QPalette::ColorGroup group :
             {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            p.setColor(group, QPalette::WindowText, m_TextColour);
        button->setPalette(p);
    }
}

void CMultiLegOrderWindow::ApplyColours() {
    for (int i = 0; i < kInputSlots; ++i)
        if (QWidget* w = GetInput(i)) ApplyColoursTo(w);
    for (int i = 0; i < kLegLabelCount; ++i)
        if (CGLabel* l = GetLabel(i)) ApplyColoursTo(l);
    update();
}

// The base window sees the event first and decides whether it is consumed; the recolouring never
// changes that answer. Qt sends EnabledChange after the state has changed, so ApplyColoursTo
// already reads the new one.
bool CMultiLegOrderWindow::eventFilter(QObject* watched, QEvent* e) {
    const bool handled = COrderWindow::eventFilter(watched, e);
    if (e->type() == QEvent::EnabledChange)
        if (auto* control = qobject_cast<QWidget*>(watched); control && control->parent() == this)
            ApplyColoursTo(control);
    return handled;
}

// Prices are tested first because they have two possible placeholders, one for a price and one for
// a price difference. Anything that is neither a price nor an input of leg 2 or 3 is left to the
// base window.
bool CMultiLegOrderWindow::ShowsPlaceholder(int input) const {
    const QString text = FieldText(input);
    for (int leg = 0; leg < 3; ++leg)
        if (input == LegPrice(leg)) return text == kPriceText || text == kPriceDiffText;
    // The other legs' inputs show the placeholders of leg 1's.
    for (const LegColumn& c : kColumns)
        if (input == c.leg2 || input == c.leg3) return IsPlaceholderOf(c.leg1, text);
    return COrderWindow::ShowsPlaceholder(input);
}

void CMultiLegOrderWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), m_BackColour);
}

void CMultiLegOrderWindow::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::RightButton) {
        CMDIChildView::mousePressEvent(e);
        return;
    }
    QMenu menu(this);
    menu.addAction(QStringLiteral("System Config&uration"))->setData(kContextConfiguration);
    const CMDIChild* frame = GetFrame();
    // A view without a frame counts as displayed normally, so it still gets the caption entry in
    // the menu.
    const int mode = frame ? int(frame->Placement().displayMode) : int(kDisplayNormal);
    if (mode != kDisplayNever && mode != kDisplayStays) {
        menu.addSeparator();
        menu.addAction(FrameHasCaption() ? QStringLiteral("&Hide Caption")
                                         : QStringLiteral("&Show Caption"))
            ->setData(kContextCaption);
    }
    // The menu returns null when it is dismissed. A chosen entry goes through OnCmdMsg, the same
    // way as the keypad commands.
    if (const QAction* chosen = menu.exec(e->globalPosition().toPoint()))
        OnCmdMsg(chosen->data().toInt());
}

void CMultiLegOrderWindow::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        CMDIChildView::mouseDoubleClickEvent(e);
        return;
    }
    // A double click on the window submits the order unless it is already validated (4) or sent
    // (6); submitting then would start a second round on locked inputs.
    if (m_nEntryState != 4 && m_nEntryState != 6) Submit();
}

// Returns true for the commands it deals with, even when the current state makes them do nothing,
// so they do not fall through to the order window's own form.
bool CMultiLegOrderWindow::OnCmdMsg(int id) {
    switch (id) {
    case kContextConfiguration:
        ShowAppearanceSettings(m_nWindowKind,
                               gApp.m_WindowKinds.FindWindowIndex(m_nWindowKind, this));
        return true;
    case kContextCaption:
        ToggleCaption(0);
        return true;
    // The keypad's "/", "*" and "-" act on the legs, not on the order window's form.
    case kKeypadDefault:
        OnKeypadDefault();
        return true;
    case kKeypadClear:
        // A cross-currency order keeps its legs: the clear key is taken but has no effect.
        if (!m_bCrossCurrency) OnKeypadClear();
        return true;
    // The minus key is typed into the price only for a spread, where the difference may be
    // negative. For other order types or another focus it is swallowed.
    case OrderCommand::kSellKeypad:
        if (focusWidget() == Field(kPriceWhole) &&
            (CurrentOrderType() == kBuySpread || CurrentOrderType() == kSellSpread))
            Field(kPriceWhole)->SimulateKeyDown(win::VK_SUBTRACT, 1, 0);
        return true;
    default:
        return COrderWindow::OnCmdMsg(id);
    }
}

// Puts the focused input back to its default. Leg 1's price is handled apart because what the key
// does there depends on the order type; the other inputs are found by walking the slots from leg
// 2's side to the all-or-none box.
void CMultiLegOrderWindow::OnKeypadDefault() {
    const QWidget* focus = focusWidget();
    if (focus == Field(kPriceWhole)) {
        const int type = CurrentOrderType();
        if (type == kBuySpread || type == kSellSpread) {
            RestoreFieldDefault(kPriceWhole);
        } else if (!LegIsTBill(0) || m_strLegPriceMode == kPriceModes[0]) {
            // The kind is free while the word goes in and decimal again afterwards, since a
            // decimal input is meant for numbers.
            SetEditType(kPriceWhole, CGEdit::KindFree);
            // The key alternates: with 82.5 in the input the first press puts in the market text,
            // the next one the price placeholder, the next the market text again. A treasury-bill
            // leg takes part only in the first price mode.
            SetText(kPriceWhole, FieldText(kPriceWhole) == kMarketText ? kPriceText : kMarketText);
            SetEditType(kPriceWhole, CGEdit::KindDecimal);
        }
        FocusInput(kPriceWhole);
        return;
    }
    for (int i = kLeg2Side; i <= kAllOrNoneButton; ++i)
        if (focus == GetInput(i)) {
            RestoreFieldDefault(i);
            FocusInput(i);
            return;
        }
}

// Returns the legs to an empty futures order for a proprietary dealer. The order type stays out of
// the explicit steps; the inputs of legs 2 and 3 are reset only where they are enabled, so those
// locked by the layout keep their content.
void CMultiLegOrderWindow::OnKeypadClear() {
    Select(kOpenClose, kOpen);
    SetText(kOrderType, kUncover);
    Select(kInstrument, kFutures);
    ShowLegFutures(kInstrument);
    SetText(kSymbol, kMultiLegOrderWindowSymbolText);
    SetText(kQuantity, kMultiLegOrderWindowQuantityText);
    RestoreFieldDefault(kPriceWhole);
    Select(kProClient, QStringLiteral("PRO"));
    OnProSelected();
    // Strike and option type are left out because restoring the instrument selects futures, and
    // ShowLegFutures blanks both. Restoring the strike afterwards would put its placeholder back
    // into a leg that has no strike.
    for (int i = kLeg2Side; i <= kAllOrNoneButton; ++i)
        if (i != kLeg2Strike && i != kLeg2OptionType && i != kLeg3Strike && i != kLeg3OptionType &&
            GetInput(i) && GetInput(i)->isEnabled())
            RestoreFieldDefault(i);
}

void CMultiLegOrderWindow::SetDefaultPlacement() {
    CMDIChild* frame = GetFrame();
    if (!frame) return;
    FramePlacement& p = frame->Placement();
    p.rect.left = 3;
    p.rect.top = int(295 * gApp.m_fYFactor);
    // Together with the left edge of 3 this makes the window exactly as wide as the screen, moved
    // three pixels to the right.
    p.rect.right = gApp.ScreenSize().width() + 3;
    p.rect.bottom = int(325 * gApp.m_fYFactor) + 67;
    p.displayMode = kDisplayNormal;
    p.stackLevel = 122;
    frame->setWindowTitle(QString::fromLatin1(kFrameTitle));
}

void CMultiLegOrderWindow::CloseView() {
    m_bCrossCurrency = 0;
    // Dropping the wait stops a later timeout from putting its "no reply" error into a closed
    // window.
    m_HostWait.Drop();
    CMDIChildView::CloseView();
}

// --- order types and layouts ---

int CMultiLegOrderWindow::OrderTypeOf(const QString& text) {
    // The position in kOrderTypes is the number of the type, so the array and the type constants
    // must keep the same order: "BSP" gives 0 and "3L" gives 3.
    for (int i = 0; i < 4; ++i)
        if (text == kOrderTypes[i]) return i;
    // Also the answer for an empty list. ApplyLayout and BuildEntryRecord both turn -1 into a buy
    // spread.
    return -1;
}

QString CMultiLegOrderWindow::OrderTypeText(int type) {
    return type >= 0 && type < 4 ? kOrderTypes[type] : QString();
}

// Offers the types that suit how the window was opened and selects the first of them. With no
// option chain and a preset without a spread side all four are offered and "BSP" is selected; with
// the chain active only "2L" and "3L" are, and "2L" is selected. Returns 0 and leaves the list
// alone when the market is not logged on.
int CMultiLegOrderWindow::FillOrderTypeList() {
    const bool loggedOn = gApp.m_Sessions[kMarketCD].m_bLoggedOn.load() != 0;
    if (!loggedOn) return 0;
    ClearEdit(kOrderTypeList);
    // A cross-currency order can only be a two-leg order, so no other type is offered.
    if (m_bCrossCurrency) {
        AddEditItem(kOrderTypeList, kOrderTypes[kTwoLeg], kTwoLeg + 1);
        Select(kOrderTypeList, kOrderTypes[kTwoLeg]);
        return 1;
    }
    const bool chain = gApp.GetOptionChainActive() != 0;
    const bool legs = m_pPreset && m_pPreset->origin == PresetSide::kSpreadNone;
    if (!chain) {
        AddEditItem(kOrderTypeList, kOrderTypes[kBuySpread], kBuySpread + 1);
        AddEditItem(kOrderTypeList, kOrderTypes[kSellSpread], kSellSpread + 1);
    }
    if (legs) {
        AddEditItem(kOrderTypeList, kOrderTypes[kTwoLeg], kTwoLeg + 1);
        AddEditItem(kOrderTypeList, kOrderTypes[kThreeLeg], kThreeLeg + 1);
    }
    SetEditListWrap(kOrderTypeList, 1);
    // With the chain active and a preset that has a spread side, nothing was added to the list.
    // The text is emptied so that no earlier type remains on show.
    if (chain && !legs)
        SetText(kOrderTypeList, QString());
    else
        Select(kOrderTypeList, kOrderTypes[chain ? kTwoLeg : kBuySpread]);
    return 1;
}

// The type indexes kOrderTypes without a check, unlike in OrderTypeText, so the caller has to pass
// a value from 0 to 3.
void CMultiLegOrderWindow::SelectOrderType(int type) {
    // Only a type the list offers: an emptied list stays empty.
    Field(kOrderTypeList)->SelectListItem(kOrderTypes[type], 0, 0);
}

void CMultiLegOrderWindow::FillPriceModes() {
    ClearEdit(kPriceModeList);
    for (int i = 0; i < 3; ++i)
        AddEditItem(kPriceModeList, kPriceModes[i], unsigned(i + 1));
    SetEditListWrap(kPriceModeList, 1);
    Select(kPriceModeList, kPriceModes[0]);
    // The member keeps the mode the price checks compare against, so it is set together with the
    // list and the two cannot disagree.
    m_strLegPriceMode = kPriceModes[0];
}

void CMultiLegOrderWindow::FillLegSide(int input, const QString& side) {
    ClearEdit(input);
    AddEditItem(input, kMultiLegOrderWindowBuy, 1);
    AddEditItem(input, kMultiLegOrderWindowSell, 2);
    SetEditListWrap(input, 1);
    // An empty side fills the list and selects nothing, which ResetLegs uses for legs whose side
    // is not decided yet.
    if (!side.isEmpty()) Select(input, side);
}

// Works by offsets from the leg's instrument input: +2 is the series, +3 the expiry, +4 the strike
// and +5 the option type. It therefore serves all three legs, provided their inputs keep the same
// order.
void CMultiLegOrderWindow::ShowLegFutures(int instrument) {
    Clear(instrument + 2);
    Show(instrument + 3, kExpiryText);
    ShowDisabled(instrument + 4, QString());
    SetText(instrument + 5, QString());
    EnableField(instrument + 5, false);
}

// Relies on the order of the instrument numbers: cash up to kLastCash, futures up to kLastFutures,
// options above that. A new instrument must be numbered inside its group to get the right fields.
void CMultiLegOrderWindow::ShowLegFields(int instrument) {
    const int id = OrderSession::InstrumentId(FieldText(instrument).toLatin1());
    if (id > InstrumentIds::kLastFutures)
        ShowOptionFields(instrument);
    else if (id > InstrumentIds::kLastCash)
        ShowLegFutures(instrument);
    else
        ShowSeriesFields(instrument);
}

// Brings one leg back to an unfilled futures leg. ApplyLayout passes false for quantityAndPrice
// because it sets those two itself, with the default quantity where that is switched on.
void CMultiLegOrderWindow::ResetLeg(int instrument, bool quantityAndPrice) {
    FillInstrumentList(instrument);
    Select(instrument, kFutures);
    EnableField(instrument, true);
    ShowField(instrument, true);
    Show(instrument + 1, kMultiLegOrderWindowSymbolText);
    ShowLegFutures(instrument);
    ClearEdit(instrument + 5);
    FillOptionTypeList(instrument + 5);
    SetText(instrument + 5, QString());
    EnableField(instrument + 5, false);
    if (quantityAndPrice) {
        Show(instrument + 6, kMultiLegOrderWindowQuantityText);
        // Leg 1's price is the order window's price input, past its price-mode input.
        Show(instrument == kInstrument ? int(kPriceWhole) : instrument + 7, kPriceText);
    }
}

// Meant for leg 2 or leg 3 only: any other instrument input is treated as leg 3's when the side is
// looked up.
void CMultiLegOrderWindow::ClearLeg(int instrument) {
    const int side = instrument == kLeg2Instrument ? kLeg2Side : kLeg3Side;
    // Blanks and locks everything from the side to the price at instrument + 7, so a leg's inputs
    // must stay numbered without a gap from side to price.
    for (int i = side; i <= instrument + 7; ++i) {
        SetText(i, QString());
        EnableField(i, false);
    }
}

// Prepares all legs before an order type is applied. On its own it leaves the sides of legs 2 and
// 3 unselected and locked, so the caller still has to select a type and run ApplyLayout, as
// ShowFetchedOrder does.
void CMultiLegOrderWindow::ResetLegs() {
    for (const int side : {kLeg2Side, kLeg3Side}) {
        FillLegSide(side, QString());
        EnableField(side, false);
    }
    for (const int oc : {int(kOpenClose), kLeg2OpenClose, kLeg3OpenClose}) {
        FillOpenCloseList(oc);
        ShowField(oc, true);
    }
    for (const int cover : {kLeg2Cover, kLeg3Cover})
        SetText(cover, QString());
    for (int leg = 0; leg < 3; ++leg)
        ResetLeg(LegInstrument(leg), true);
    FillOrderTypeList();
    EnableField(kOrderTypeList, true);
    // The client fields start as a proprietary order until a preset names a client.
    if (FieldText(kProClient).isEmpty()) {
        FillProCliList(kProClient);
        ShowField(kProClient, true);
        EnableField(kProClient, true);
        OnProSelected();
    }
    SetLabelText(kStatusLine, QString());
    SetLabelText(kPromptLine, QString());
    SetLabelText(kErrorLine, QString());
    ShowField(kOrderType, true);
    // A price mode chosen earlier survives the reset; the list is filled only if there is no mode
    // yet.
    if (m_strLegPriceMode.isEmpty()) FillPriceModes();
    Button(kColButton)->setText(kColText);
}

// Reshapes the form for an order type. It overwrites sides, the first leg's price and the check
// boxes, so values to be kept or shown must be written after it. The list should already show the
// same type, because the last two calls read it from there.
void CMultiLegOrderWindow::ApplyLayout(int type) {
    if (type < 0 || type > kThreeLeg) type = kBuySpread;
    const bool spread = type == kBuySpread || type == kSellSpread;
    if (spread) {
        // The sides of a spread follow from its type and are locked: "BSP" sells leg 1 and buys
        // leg 2, "SSP" the reverse. Two-leg and three-leg orders start as BUY and SELL and may be
        // changed.
        FillLegSide(kSide, type == kBuySpread ? kMultiLegOrderWindowSell : kMultiLegOrderWindowBuy);
        FillLegSide(kLeg2Side,
                    type == kBuySpread ? kMultiLegOrderWindowBuy : kMultiLegOrderWindowSell);
        EnableField(kSide, false);
        EnableField(kLeg2Side, false);
    } else {
        FillLegSide(kSide, kMultiLegOrderWindowBuy);
        FillLegSide(kLeg2Side, kMultiLegOrderWindowSell);
        EnableField(kSide, true);
        EnableField(kLeg2Side, true);
    }
    // Open/close and cover/uncover of the shown legs.
    const bool openClose = OrderSession::OpenCloseFlag(kMarketCD) == 1;
    // One market setting opens or locks both the open/close and the cover inputs of the legs in
    // use.
    const bool cover = openClose;
    const int shownLegs = type == kThreeLeg ? 3 : 2;
    const int openCloses[] = {kOpenClose, kLeg2OpenClose, kLeg3OpenClose};
    const int covers[] = {kOrderType, kLeg2Cover, kLeg3Cover};
    for (int leg = 0; leg < shownLegs; ++leg) {
        Select(openCloses[leg], kOpen);
        EnableField(openCloses[leg], openClose);
        SetText(covers[leg], kUncover);
        EnableField(covers[leg], cover);
    }

    if (spread) {
        ClearLeg(kLeg3Instrument);
        Clear(kLeg3Side);
        ShowLabel(kLeg3Caption, false);
        // A spread is entered with one quantity and one price difference on leg 1, so leg 2's own
        // are blanked and locked.
        for (const int i : {kLeg2Quantity, kLeg2Price}) {
            SetText(i, QString());
            EnableField(i, false);
        }
        ShowPriceDifference(PresetPriceDifference());
        SetButtonChecked(kImmediateButton, false);
        Button(kImmediateButton)->setEnabled(true);
        SetButtonChecked(kAllOrNoneButton, false);
        Button(kAllOrNoneButton)->setEnabled(true);
        SetButtonChecked(kColButton, false);
        Button(kColButton)->setText(kColText);
        Button(kColButton)->setEnabled(true);
        Button(kColButton)->setVisible(true);
        ShowField(kPriceModeList, false);
        SetColours(type == kBuySpread ? kBuyBack : kSellBack, kSideText);
    } else {
        SetEditType(kPriceWhole, CGEdit::KindFree);
        SetText(kPriceWhole, kPriceText);
        SetEditType(kPriceWhole, CGEdit::KindDecimal);
        // Leg 1's quantity and price are reset on each change of layout, whereas leg 2's below are
        // reset only when they hold no entry.
        SetText(kQuantity, MultiLegOrderWindowDefaultsOn() ? GetDefaultQuantityText()
                                                           : kMultiLegOrderWindowQuantityText);
        // What the dealer typed into leg 2 is kept: going from "2L" to "3L" with 1000 as its
        // quantity leaves 1000 there. Only an empty input or one showing a placeholder gets the
        // placeholder, as after a spread, which blanks both.
        for (const auto& [input, placeholder] :
             {std::pair{int(kLeg2Quantity), kMultiLegOrderWindowQuantityText},
              {int(kLeg2Price), kPriceText}}) {
            const QString t = FieldText(input);
            if (t.isEmpty() || t == kMultiLegOrderWindowQuantityText || t == kPriceText ||
                t == kPriceDiffText)
                SetText(input, placeholder);
            EnableField(input, true);
        }
        if (type == kThreeLeg) {
            FillLegSide(kLeg3Side, kMultiLegOrderWindowSell);
            Show(kLeg3Side, kMultiLegOrderWindowSell);
            // Resets the leg without its quantity and price, which are shown by the next calls.
            ResetLeg(kLeg3Instrument, false);
            Show(kLeg3Quantity, MultiLegOrderWindowDefaultsOn() ? GetDefaultQuantityText()
                                                                : kMultiLegOrderWindowQuantityText);
            Show(kLeg3Price, kPriceText);
            ShowLabel(kLeg3Caption, true);
        } else {
            ClearLeg(kLeg3Instrument);
            ShowLabel(kLeg3Caption, false);
        }
        // Two-leg and three-leg orders are always immediate-or-cancel, so the box is ticked and
        // locked. For a spread it starts unticked and open.
        SetButtonChecked(kImmediateButton, true);
        Button(kImmediateButton)->setEnabled(false);
        SetButtonChecked(kAllOrNoneButton, false);
        Button(kAllOrNoneButton)->setEnabled(true);
        if (type == kTwoLeg) {
            SetButtonChecked(kColButton, false);
            Button(kColButton)->setText(QString());
            Button(kColButton)->setVisible(false);
        }
        if (type == kTwoLeg && m_bCrossCurrency) {
            // The colour of a cross-currency order follows the side in the preset, because its two
            // legs have sides of their own; without a preset it is shown as a sell.
            const bool buy = m_pPreset && m_pPreset->side == PresetSide::kBuy;
            SetColours(buy ? kBuyBack : kSellBack, kSideText);
            ShowCrossRate();
        } else {
            SetColours(kNeutralBack, kNeutralText);
        }
    }
    AlignLeg1Price();
    UpdateTBillCaptions();
}

// Leg 1's price lines up with the other legs' prices, right-aligned, where each leg has its
// price; the price difference of a spread reads from the left.
void CMultiLegOrderWindow::AlignLeg1Price() {
    // Reads the type from the list and not from a parameter, so it gives the right side only after
    // the list has been set.
    const int type = CurrentOrderType();
    const bool legPrices = type == kTwoLeg || type == kThreeLeg;
    Field(kPriceWhole)
        ->setAlignment((legPrices ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
}

void CMultiLegOrderWindow::ShowPriceDifference(const QString& text) {
    // The signed kind checks every change: the placeholder goes in before it applies.
    SetEditType(kPriceWhole, CGEdit::KindFree);
    SetText(kPriceWhole, text);
    SetEditType(kPriceWhole, CGEdit::KindSignedNumber);
}

bool CMultiLegOrderWindow::LegIsTBill(int leg) const {
    // The test goes by the text in the instrument input, so it follows the screen even before a
    // record is built.
    return FieldText(LegInstrument(leg)) == kTBill;
}

// Showing writes the bare captions again, which also removes anything else that had been put into
// those labels. Hiding leaves the text as it is.
void CMultiLegOrderWindow::ShowLegCaptions(int leg, bool shown) {
    const QString texts[3] = {kQuoteCaption, kYieldCaption, kValuationCaption};
    for (int c = 0; c < 3; ++c) {
        const int label = kLeg1QuotePrice + leg * 3 + c;
        if (shown) SetLabelText(label, texts[c]);
        ShowLabel(label, shown);
    }
}

// Shows the captions beside each treasury-bill leg that has a price of its own. Spreads count no
// priced legs, so nothing is shown for them. In a two-leg order with a bill on leg 2 only the
// second row gets captions, and the price-mode list appears because one bill is enough.
void CMultiLegOrderWindow::UpdateTBillCaptions() {
    const int type = CurrentOrderType();
    const int pricedLegs = type == kThreeLeg ? 3 : type == kTwoLeg ? 2 : 0;
    bool anyTBill = false;
    for (int leg = 0; leg < 3; ++leg) {
        const bool shown = leg < pricedLegs && LegIsTBill(leg);
        ShowLegCaptions(leg, shown);
        anyTBill = anyTBill || shown;
    }
    if (anyTBill) {
        Select(kPriceModeList, m_strLegPriceMode);
        Show(kPriceModeList, m_strLegPriceMode);
    } else {
        ShowField(kPriceModeList, false);
    }
}

// Gives one input the value it has in an unfilled form. Both the keypad's default and clear keys
// use it, so a new leg input needs a case here; inputs without one are left unchanged.
void CMultiLegOrderWindow::RestoreFieldDefault(int input) {
    const int type = CurrentOrderType();
    const bool spread = type == kBuySpread || type == kSellSpread;
    switch (input) {
    case kPriceWhole:
        if (spread) {
            ShowPriceDifference(kPriceDiffText);
        } else {
            SetText(input, kPriceText);
        }
        break;
    case kLeg2Side:
    case kLeg3Side:
        Select(input, kMultiLegOrderWindowSell);
        break;
    case kLeg2OpenClose:
    case kLeg3OpenClose:
        Select(input, kOpen);
        break;
    case kLeg2Cover:
    case kLeg3Cover:
        SetText(input, kUncover);
        break;
    case kLeg2Instrument:
    case kLeg3Instrument:
        Select(input, kFutures);
        // Selecting futures alone is followed by the field change here, so that strike and option
        // type are blanked along with it.
        ShowLegFutures(input);
        break;
    case kLeg2Symbol:
    case kLeg3Symbol:
        SetText(input, kMultiLegOrderWindowSymbolText);
        break;
    case kLeg2Series:
    case kLeg3Series:
        SetText(input, kSeriesText);
        break;
    case kLeg2Expiry:
    case kLeg3Expiry:
        SetText(input, kExpiryText);
        break;
    case kLeg2Strike:
    case kLeg3Strike:
        SetText(input, kStrikeText);
        break;
    case kLeg2Quantity:
    case kLeg3Quantity:
        SetText(input, kMultiLegOrderWindowQuantityText);
        break;
    case kLeg2Price:
    case kLeg3Price: {
        if (spread) {
            // In a spread leg 2 and leg 3 have no price of their own, so the default is the
            // price-difference placeholder and there is no market price to switch to.
            SetText(input, kPriceDiffText);
            break;
        }
        const int leg = input == kLeg2Price ? 1 : 2;
        // Alternates as for leg 1: an empty input or the market text becomes the placeholder,
        // anything else becomes the market text. A treasury-bill leg in any price mode but the
        // first is left as it is.
        if (!LegIsTBill(leg) || m_strLegPriceMode == kPriceModes[0]) {
            const QString t = FieldText(input);
            SetText(input, t.isEmpty() || t == kMarketText ? kPriceText : kMarketText);
        }
        break;
    }
    case kOrderTypeList:
        Select(kOrderTypeList, kOrderTypes[kBuySpread]);
        // Restoring the order type resets the form to a buy spread, which blanks leg 3 and leg 2's
        // quantity and price.
        ApplyLayout(kBuySpread);
        break;
    case kImmediateButton:
    case kAllOrNoneButton:
        SetButtonChecked(input, false);
        break;
    default:
        break;
    }
}

// Keeps the rest of the form in step after an input changes: a leg's instrument decides its fields
// and captions, the order type decides the whole layout, and the price mode decides how
// treasury-bill prices are entered.
void CMultiLegOrderWindow::OnFieldChanged(int index) {
    // The order window's own handling of its instrument reshapes its single-order form; a leg's
    // instrument is handled here.
    if (index != kInstrument) COrderWindow::OnFieldChanged(index);
    switch (index) {
    case kInstrument:
        ShowLegFields(kInstrument);
        // A price entered for the previous instrument is not carried over to the new one.
        RestoreFieldDefault(kPriceWhole);
        UpdateTBillCaptions();
        FitLegPriceDigits(0);
        break;
    case kLeg2Instrument:
    case kLeg3Instrument: {
        ShowLegFields(index);
        FillOpenCloseList(kOpenClose);
        SetText(index + 1, kMultiLegOrderWindowSymbolText);
        UpdateTBillCaptions();
        break;
    }
    case kOrderTypeList:
        ApplyLayout(CurrentOrderType());
        update();
        break;
    case kPriceModeList:
        m_strLegPriceMode = FieldText(kPriceModeList);
        for (int leg = 0; leg < 3; ++leg) {
            // Only treasury-bill legs depend on the price mode; other legs keep their prices when
            // it changes.
            if (!LegIsTBill(leg)) continue;
            const int price = LegPrice(leg);
            SetEditType(price, CGEdit::KindFree);
            // A figure typed under the old mode would be read differently under the new one, so it
            // is replaced by the placeholder and has to be entered again.
            SetText(price, kPriceText);
            SetEditType(price, CGEdit::KindDecimal);
            // The captions are written afresh only where they are on show; otherwise the change of
            // mode would make them appear on a leg that is not priced.
            if (CGLabel* l = GetLabel(kLeg1QuotePrice + leg * 3); l && !l->isHidden())
                ShowLegCaptions(leg, true);
        }
        break;
    default:
        break;
    }
}

// --- status line and errors ---

void CMultiLegOrderWindow::SetEntryState(int state) {
    // The states are 0 ready for entry, 1 validating, 2 error shown, 3 editing, 4 validated and
    // waiting for confirmation, 5 sending and 6 sent. Code that shows an error sets 2 directly and
    // leaves the drawing to ShowError.
    m_nEntryState = state;
    ShowStatusLine();
}

// Draws caption and prompt for the current state and always removes the error first. It can be
// called again without a change of state, as OnReply does when the awaited answer to a
// modification has come.
void CMultiLegOrderWindow::ShowStatusLine() {
    SetLabelText(kErrorLine, QString());
    ShowLabel(kErrorLine, false);
    const bool entry = GetOperation() == PresetOp::kSpreadOrder;
    const bool fetched = m_pFetched != nullptr;
    // A window that is neither entering an order nor holding a fetched one has no caption to show;
    // only the error line is cleared.
    if (!entry && !fetched) return;
    const QString prefix = QStringLiteral("MULTILEG ");
    const QString entryCaption = prefix + LoadString(IDS_STEP_ORDER_ENTRY);
    const QString completeCaption = prefix + LoadString(IDS_STEP_COMPLETE);
    const QString validate = QStringLiteral("Press Enter to Validate the Order.");
    const QString confirm = QStringLiteral("Press Confirm to Confirm the Order.");
    const QString modeCaption = GetOperation() == PresetOp::kMultiLegModification
                                    ? QStringLiteral("ORDER MODIFICATION")
                                    : QStringLiteral("ORDER CANCELLATION");
    QString caption;
    QString prompt;
    switch (m_nEntryState) {
    case 0:
        caption = entry ? entryCaption : modeCaption;
        prompt = validate;
        break;
    case 1:
        caption = QStringLiteral("Validating...");
        break;
    case 3:
        caption = QStringLiteral("Editing...");
        prompt = validate;
        break;
    case 4:
        caption = entry ? entryCaption : modeCaption;
        prompt = confirm;
        break;
    case 5:
        caption = QStringLiteral("Sending to Host...");
        break;
    case 6:
        // A modification stays "Sending to Host..." until the host answers it.
        if (GetOperation() == PresetOp::kMultiLegModification && m_HostWait.Waiting()) return;
        caption = completeCaption;
        break;
    // State 2 ends here: its text belongs to ShowError, and the labels are left as they are.
    default:
        return;
    }
    SetLabelText(kStatusLine, caption);
    SetLabelText(kPromptLine, prompt);
    // An empty label is hidden rather than left blank, so while validating, for instance, the
    // prompt is not on show.
    ShowLabel(kStatusLine, !caption.isEmpty());
    ShowLabel(kPromptLine, !prompt.isEmpty());
}

// Turns an error number into the input to correct: 72 leads to the quantity, 43 to leg 2's price,
// and a number the table does not list to leg 1's instrument.
int CMultiLegOrderWindow::ErrorFocusInput(int errorNumber) {
    for (const ErrorFocus& f : kErrorFocus)
        for (const int n : f.numbers)
            if (n == errorNumber) return f.input;
    return kInstrument;
}

void CMultiLegOrderWindow::FocusInput(int input) {
    QWidget* w = GetInput(input);
    // A target that is missing, locked or hidden is replaced by leg 1's instrument, so inputs have
    // to be opened before this is called for them.
    if (!w || !w->isEnabled() || w->isHidden()) w = GetInput(kInstrument);
    if (!w) return;
    w->setFocus();
    // The text is selected so that the next character typed replaces it, placeholder or old value
    // alike.
    if (auto* e = qobject_cast<CGEdit*>(w)) e->selectAll();
}

// Shows an error and moves the focus to its input, but does not touch m_nEntryState. Callers that
// want the next key to return to editing set state 2 themselves.
void CMultiLegOrderWindow::ShowError(const QString& text, int errorNumber) {
    SetLabelText(kStatusLine, QString());
    SetLabelText(kPromptLine, QString());
    ShowLabel(kStatusLine, false);
    ShowLabel(kPromptLine, false);
    SetLabelText(kErrorLine, text);
    ShowLabel(kErrorLine, true);
    EnableField(kErrorLine, true);
    if (CGLabel* l = GetLabel(kErrorLine)) {
        l->setEnabled(true);
        // Called explicitly because a label that was already enabled sends no EnabledChange event,
        // and the filter would then not give it the error colours.
        ApplyColoursTo(l);
    }
    FocusInput(ErrorFocusInput(errorNumber));
}

// --- presets ---

win::LRESULT CMultiLegOrderWindow::OnOpen(win::WPARAM wParam, win::LPARAM lParam) {
    // The message carries a buffer handle in lParam, and in wParam the mode in the low word and
    // the data length in the high word. Mode 3 opens a fetched order for modification, 4 for
    // cancellation; any other mode means the buffer holds an OrderPreset.
    const auto handle = static_cast<intptr_t>(lParam);
    const int mode = int(win::LOWORD(static_cast<std::uint32_t>(wParam)));
    const int length = int(win::HIWORD(static_cast<std::uint32_t>(wParam)));
    if (gApp.m_Sessions[kMarketCD].m_bLoggedOn.load() == 0) {
        win::MessageBox(GetSafeHwnd(), LoadString(IDS_INQ_LOG_INTO_CD),
                        QString::fromLatin1(COrderLauncher::kMessageCaption),
                        win::MB_OK | win::MB_ICONWARNING);
        gHandler.FreeMessageBuffer(handle, CGlobalHandler::PoolBlock);
        return 0;
    }
    std::uint8_t* data = nullptr;
    if (!gHandler.LockMessageBuffer(handle, &data, CGlobalHandler::PoolBlock)) return 0;
    const bool fetched = mode == 3 || mode == 4;
    OrderPreset preset{};
    // The length needed depends on the mode, since a fetched order and a preset are records of
    // different size. Too short a buffer is not copied.
    const bool read = length >= int(fetched ? sizeof(SpreadDetailsRecord) : sizeof preset);
    if (read && !fetched) std::memcpy(&preset, data, sizeof preset);
    // A fetched order always clears the cross-currency flag. A message that could not be read
    // leaves the flag as it was.
    if (read) m_bCrossCurrency = !fetched && IsCrossCurrencyPreset(preset) ? 1 : 0;
    if (!m_bCrossCurrency) {
        Field(kPriceWhole)->SetInputType(CGEdit::KindSignedNumber);
        Clear(kCrossValue);
    }
    PlaceLeg1();
    if (fetched) {
        // The fetched record is taken straight from the locked buffer, so the buffer may be freed
        // only after this call.
        const bool shown = OpenFetchedOrder(data, length, mode == 3);
        gHandler.FreeMessageBuffer(handle, CGlobalHandler::PoolBlock);
        return shown ? 1 : 0;
    }
    // The preset has already been copied out, so the buffer can go before the preset is opened,
    // and it is freed for an unreadable message as well.
    gHandler.FreeMessageBuffer(handle, CGlobalHandler::PoolBlock);
    if (!read) return 0;
    OpenPreset(preset);
    return 1;
}

// Receives the notices and keys of the inputs. Focus notices are settled first, then clicks and
// the two Enter keys are rewritten as other keys, then the entry state filters what may pass, and
// only then does the key act. The order of these steps matters.
win::LRESULT CMultiLegOrderWindow::OnNotifyInput(win::WPARAM wParam, win::LPARAM lParam) {
    const auto* in = reinterpret_cast<const ctrl::NMGEDIT*>(lParam);
    if (!in) return 0;
    const int input = int(wParam);
    if (in->code == ctrl::kNotifyFocus) {
        if (input == kParticipant) LookUpAccount();
        for (int leg = 0; leg < 3; ++leg)
            if (input == LegPrice(leg)) FitLegPriceDigits(leg);
        return 0;
    }
    if (in->code == ctrl::kNotifyKillFocus) return 0;
    // The code is changed on a copy, so the sender's structure stays untouched and the calls that
    // pass on lParam still deliver the original key.
    ctrl::NMGEDIT nm = *in;
    if (nm.code == ctrl::kNotifyDoubleClick) {
        nm.code = win::VK_RETURN;
        // The high word carries the flags of the keypad's Enter, which is what the VK_RETURN case
        // looks for. A double click therefore ends in Submit.
        nm.flags = std::uint32_t(win::MAKELONG(1, OrderSteps::kKeypadEnterFlags));
    } else if (win::HIWORD(nm.flags) == OrderSteps::kMainEnterFlags) {
        // The main Enter key moves through the inputs like Tab; only the keypad's Enter submits.
        nm.code = win::VK_TAB;
    }
    if (input >= kInputSlots) return CMDIChildView::OnNotify(wParam, lParam);
    // While the order is checked or sent, keys are dropped; the client on screen is the one
    // the next order starts from.
    if (m_nEntryState == 1 || m_nEntryState == 5) {
        KeepLastClient();
        return 0;
    }
    if (nm.code == win::VK_CONTROL) {
        // From an input only a validated order is confirmed; with the warning check on only
        // by the right Ctrl key.
        if (m_nEntryState == 4 &&
            (!gApp.m_bOrderConfirmation || win::GetKeyState(win::VK_RCONTROL) < 0))
            ConfirmOrder();
        // Returning here for any Ctrl key means that it neither ends the display of an error nor
        // reaches the base window.
        return 0;
    }
    // Any other key after an error counts as editing again, which also takes the error off the
    // screen before the key is handled.
    if (m_nEntryState == 2) SetEntryState(3);
    if (m_nEntryState == 6) {
        // After sending, only Escape is accepted. It sets the state to 0 and then goes on to the
        // case below that closes the window.
        if (nm.code != win::VK_ESCAPE) return 0;
        SetEntryState(0);
    }
    switch (nm.code) {
    case win::VK_TAB:
        // The address is that of the local copy, so it is valid only for the duration of the call.
        return OnLegTab(input, wParam, reinterpret_cast<win::LPARAM>(&nm));
    case win::VK_UP:
    case win::VK_DOWN:
        if (input == kPriceWhole || input == kLeg2Price || input == kLeg3Price) {
            // In a price input the arrow keys step the price; in other inputs they go on to the
            // base view.
            StepLegPrice(input, nm.code == win::VK_UP);
            return 0;
        }
        // Down in the account input opens the client picker, and the key is still passed on
        // afterwards.
        if (input == kAccount && nm.code == win::VK_DOWN)
            OpenClientPicker(this, kMarketCD, m_nWindowKind);
        return CMDIChildView::OnNotify(wParam, lParam);
    case win::VK_RETURN:
        // The check on the flags lets through the keypad's Enter and the double click rewritten
        // above; any other Enter ends here without effect.
        if (win::HIWORD(nm.flags) == OrderSteps::kKeypadEnterFlags) Submit();
        return 0;
    case win::VK_ESCAPE:
        CloseView();
        return 0;
    case ctrl::kNotifyLabelClick:
        // A click beside the inputs selects the focused input's text, ready to be typed over.
        if (m_nEntryState != 4)
            if (auto* focused = qobject_cast<CGEdit*>(focusWidget())) focused->selectAll();
        return CMDIChildView::OnNotify(wParam, lParam);
    default:
        return CMDIChildView::OnNotify(wParam, lParam);
    }
}
