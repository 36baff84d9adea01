// The spread order status window: its controls and grids, the open and Enter steps, the order's
// grids, the trade pages and the popup.

#include "orderbook/SpdOrderStatusWin.h"

#include "controls/ControlNotify.h"
#include "controls/ControlStyles.h"
#include "controls/GEdit.h"
#include "controls/GGrid.h"
#include "controls/GLabel.h"
#include "controls/GridTypes.h"
#include "orders/RecordCodes.h"
#include "platform/win/Color.h"
#include "platform/win/Keys.h"
#include "platform/win/VirtualKeys.h"
#include "platform/win/WinMessages.h"
#include "protocol/FieldText.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "services/OrderPreset.h"
#include "shell/AppData.h"
#include "shell/MDIChild.h"
#include "shell/UserTypes.h"
#include "shell/WindowCreator.h"
#include "shell/WindowKinds.h"

#include <QKeyEvent>
#include <QPainter>

namespace {

using namespace ctrl;
using W = CSpdOrderStatusWin;

// Looks up one spread order by its number and shows it in four grids, switching a single view
// between an entry layout and an order layout. Submit checks the number, reads the record through
// m_pView and posts it back to this same window, where ShowOrder fills the legs, order, trades and
// totals grids. The fillers share m_pView, m_nLegs, m_bSpread, m_Trades and m_LegFills, so
// ShowOrder sets the leg counts first and collects the fills before it draws trades or totals.
// Keys reach OnKey from the view itself or through grid notifications. CloseView drops m_pView,
// and a posted record that arrives after that is ignored.
constexpr std::uint32_t kSpdOrderStatusWinChild = WS_CHILD | WS_VISIBLE;
constexpr const char* kSpdOrderStatusWinTitle = "Spread Order Status";
constexpr const char* kSpdOrderStatusWinNumberRequired = "Order Number is required.";
constexpr const char* kSpdOrderStatusWinReportEnd = "END OF REPORT";
// Submit counts characters of the trimmed text, so six digits are refused with the "required"
// message just as an empty field is.
constexpr int kSpdOrderStatusWinMinNumberChars = 7;
constexpr int kSpdOrderStatusWinNumberLimit = 16;
constexpr int kSpdOrderStatusWinStatusHeight = 15;
constexpr int kSpdOrderStatusWinRowHeight = 15;
constexpr int kSpdOrderStatusWinEntryHeight = 100, kSpdOrderStatusWinEntryCaptionExtra = 102;
constexpr int kSpdOrderStatusWinOrderHeight = 300;
constexpr int kOrderRightMargin = 180;
// The value 1 marks a spread; it is not the number of leg rows. A spread still shows two or three
// rows, which ShowOrder derives from the third leg's instrument.
constexpr int16_t kSpreadLegs = 1; // iNumLegs of a spread
constexpr const char* kLegNames[CSpdOrderRecordView::kLegs] = {"L1", "L2", "L3"};

QString SpdOrderStatusWinBlanks(int n) {
    return QString(n, QLatin1Char(' '));
}

// The cast drops the fraction: at a factor of 1.25, 240 becomes 300 and 33 becomes 41 (from
// 41.25).
int SpdOrderStatusWinScaled(int pixels) {
    return int(pixels * gApp.m_fXFactor);
}

// One grid column. `scaled` says whether the width is multiplied by the screen factor or taken as
// plain pixels; `initial` is put in row 0 at creation and stays until ShowOrder clears the grids.
struct SpdOrderStatusWinColumn {
    const char* title;
    int width;
    bool scaled;
    const char* initial;
};
// FillLegs writes its cells by position, so a column added, removed or moved here needs the same
// change in its cell list.
constexpr SpdOrderStatusWinColumn kLegColumns[] = {
    {"Leg", 33, true, "L1"},
    {"B/S", 33, true, "B"},
    {"O/C", 33, true, "C"},
    {"V/U", 33, true, "U"},
    {"Instru", 55, true, "OPTIDX"},
    {"Symbol", 170, true, "ABCDEFGHIJKLMNOPQRSTUVXYZ"},
    {"Exp Date", 70, true, "27JUN2003"},
    {"Str Price", 85, false, "123456.7890"},
    {"Opt", 75, false, "CA"},
};
// This grid has no visible header, so the titles are explained through kOrderTips instead.
// FillOrder's cell list and kOrderTips both follow this column order.
constexpr SpdOrderStatusWinColumn kSpdOrderStatusWinOrderColumns[] = {
    {"Order No", 130, false, "ORDER_NUMBER"},
    {"Duration", 30, false, "DAY"},
    {"Status", 30, false, "MOD/CXL"},
    {"AON", 30, false, "AON"},
    {"Mkt", 19, false, "N"},
    {"Pro/Cli", 30, false, "PRO"},
    {"Account No", 100, false, "1234567890"},
    {"Part Id", 120, false, "WWWWWWWWWWWW"},
    {"Time", 120, false, "12:45"},
    {"Order Type", 30, false, " "},
};
// Indexed by order grid column: ten texts for ten columns. OnGridNotify checks the column against
// this array's size before it reads a tip.
constexpr const char* kOrderTips[] = {"Order Number", "Duration",      "Order Status", "AON",
                                      "Market",       "PRO/CLI",       "Acc No",       "Part id",
                                      "Time",         "COL Order type"};
constexpr SpdOrderStatusWinColumn kSpdOrderStatusWinTradeColumns[] = {
    {"Trd No", 150, true, "200306240000194"}, {"Leg", 40, true, "L2"},
    {"Trd Qty", 130, true, "123456789"},      {"Trd Price", 120, true, "1234567.8912"},
    {"Trd Time", 85, true, "12:45"},          {"IND", 52, true, "S"},
};
// PlaceControls reads entry 5, the price column, to cut that column off a spread's grid. It must
// stay last, and its width stays unscaled because that calculation subtracts the plain 50.
constexpr SpdOrderStatusWinColumn kTotalsColumns[] = {
    {"Leg", 40, true, "L1"},
    {"Qty Trd Today", 110, true, "123456789"},
    {"Qty Cxl Today", 90, true, "123456789"},
    {"TOQ", 85, false, "123456789"},
    {"Outstanding Bal", 105, false, ""},
    {"Price", 50, false, "1234567.1234"},
};

// What CreateGrids needs to build one grid; `count` has to match the length of the array behind
// `columns`, since the loop over the columns trusts it.
struct GridSpec {
    const SpdOrderStatusWinColumn* columns;
    int count;
    int rows;
    bool header;
};
// The position decides the identity: entry g becomes the grid with id g + 1, and Grid(id) looks in
// slot id - 1. Reordering the entries would give the ids to the wrong grids.
constexpr GridSpec kGridSpecs[] = {
    {kLegColumns, 9, 3, true},
    {kSpdOrderStatusWinOrderColumns, 10, 1, false},
    {kSpdOrderStatusWinTradeColumns, 6, OrderStatusKit::kTradeRows, true},
    {kTotalsColumns, 6, 3, true},
};

// A grid's row count, each row of the one height (rows added later too).
void SetRows(CGGrid* grid, int rows) {
    grid->SetRowCount(std::uint32_t(rows));
    // The loop covers all rows, not just new ones, so a grid that grows from two legs to three
    // gets its third row at the same height as the others.
    for (int r = 0; r < rows; ++r)
        grid->SetRowHeight(r, kSpdOrderStatusWinRowHeight);
}

QString Number(int32_t value) {
    return QString::asprintf("%d", value);
}

} // namespace

// The function makes the view when the window creator asks for one; InstallSpdOrderStatusWindow
// ties it to the window kind.
const ViewClass CSpdOrderStatusWin::kClass{"CSpdOrderStatusWin",
                                           [] { return new win::Final<CSpdOrderStatusWin>; }};

void InstallSpdOrderStatusWindow() {
    CWindowCreator::SetViewClass(kWndSpdOrderStatus, &CSpdOrderStatusWin::kClass);
}

CSpdOrderStatusWin::CSpdOrderStatusWin()
    : m_Colours(OrderStatusKit::KindColours(kWndSpdOrderStatus)) {
    m_nWindowKind = kWndSpdOrderStatus;
    // The slot counts are given before CreateControls, which places its labels and fields under
    // these indexes.
    SetSlotCounts(kFieldCount, 0, kLabelCount);
    OnMessage(Msg::OpenOrPreset, [this](win::WPARAM w, win::LPARAM l) { return OnOpen(w, l); });
    // Submit posts this message to its own window, so the order is drawn in a later step and not
    // inside Submit.
    OnMessage(Msg::ShowSpdOrderStatus,
              [this](win::WPARAM w, win::LPARAM l) { return OnShowRecord(w, l); });
    OnMessage(win::WM_NOTIFY,
              [this](win::WPARAM w, win::LPARAM l) { return OnNotifyMessage(w, l); });
    OnMessage(Msg::ColoursChanged, [this](win::WPARAM, win::LPARAM) {
        OnColoursChanged();
        return win::LRESULT(0);
    });
    CreateControls();
    CreateGrids();
    // Has to come after both create steps: SetDisplayState and the PlaceControls it calls use the
    // grid pointers without a null check.
    SetDisplayState(kEntry);
}

CSpdOrderStatusWin::~CSpdOrderStatusWin() = default;

// --- controls ---

void CSpdOrderStatusWin::CreateControls() {
    const QColor text = m_Colours.text, back = m_Colours.back;
    const int x = SpdOrderStatusWinScaled(240);
    CreateLabel(QStringLiteral("Ord No"), kSpdOrderStatusWinChild,
                QRect(SpdOrderStatusWinScaled(200), 40, SpdOrderStatusWinScaled(30), 15), this, 0,
                text, back, kOrderNumberLabel);
    // Created without WS_VISIBLE, as is the matching field below, because the price difference
    // appears only for a spread; ShowOrder turns both on through ShowPriceDifference.
    CreateLabel(QStringLiteral("Price diff"), WS_CHILD, QRect(x + 267, 177, 100, 15), this, 0, text,
                back, kPriceDiffLabel);
    // The caption and status labels start with an empty rectangle; PlaceControls gives them their
    // place, which depends on the window size and, for the caption, on the display state.
    CreateLabel(QString::fromLatin1(kSpdOrderStatusWinTitle), kSpdOrderStatusWinChild | SS_CENTER,
                QRect(), this, 0, text, back, kCaptionLabel);
    CreateLabel(QString(), kSpdOrderStatusWinChild, QRect(), this, 0, m_Colours.statusText,
                m_Colours.statusBack, kStatusLabel);
    CreateEdit(QStringLiteral("Order no."), kSpdOrderStatusWinChild | ES_AUTOHSCROLL,
               QRect(x, 40, SpdOrderStatusWinScaled(390) - x, 15), this, kOrderNumberField,
               CGEdit::KindDigits, 1, 0, -1);
    LimitEditText(kOrderNumberField, kSpdOrderStatusWinNumberLimit);
    CreateEdit(QStringLiteral("200.00"), WS_CHILD, QRect(x + 267, 194, 100, 15), this,
               kPriceDiffField, CGEdit::KindDigits, 1, 0, -1);
    // The field only displays a value that ShowOrder sets, so the user cannot type in it.
    FieldAt(kPriceDiffField)->setEnabled(false);
}

// Builds the four grids from kGridSpecs and leaves them hidden, since the window starts in the
// entry state. The pointers stay in m_Grids for the life of the view, which is also the grids'
// parent.
void CSpdOrderStatusWin::CreateGrids() {
    for (int g = 0; g < int(m_Grids.size()); ++g) {
        const GridSpec& spec = kGridSpecs[g];
        GridCreateParams p;
        p.parent = this;
        p.id = std::uint32_t(g + 1);
        p.style = WS_CHILD;
        p.rows = std::uint32_t(spec.rows);
        p.columns = std::uint32_t(spec.count);
        p.textColor = p.pair0Text = win::ToColorRef(m_Colours.text);
        p.backColor = p.pair0Back = win::ToColorRef(m_Colours.back);
        p.options = GridOpt::AutoRedraw | GridOpt::HorzGridLines | GridOpt::VertGridLines |
                    (spec.header ? GridOpt::HeaderVisible : 0);
        auto* grid = new win::Final<CGGrid>(p);
        SetRows(grid, spec.rows);
        grid->SetColumnCount(p.columns);
        // In the order state the trades grid holds the focus, so Escape and the paging keys go to
        // it first. These notifications bring them, and the right click, back to OnGridNotify.
        grid->SetKeyDownNotify(1);
        grid->SetRButtonDownNotify(1);
        for (int c = 0; c < spec.count; ++c) {
            const SpdOrderStatusWinColumn& column = spec.columns[c];
            grid->SetColumnTitle(c, QString::fromLatin1(column.title));
            grid->SetColumnWidth(
                c, column.scaled ? SpdOrderStatusWinScaled(column.width) : column.width, 1);
            grid->SetAlignment(c, GridAlign::Centre, GridScope::Column);
            grid->SetItemText(0, c, QString::fromLatin1(column.initial), 0);
        }
        grid->hide();
        m_Grids[size_t(g)] = grid;
    }
    Grid(kLegsGrid)->SetColumnType(6, 4);
    Grid(kLegsGrid)->SetColumnType(7, 2);
    // Without this the order grid would not ask for the tip texts that stand in for its missing
    // header.
    Grid(kOrderGrid)->SetHeaderTipNotify(1);
}

// Gives null for an id outside the four grids. OnGridNotify relies on that for ids taken from a
// notification, while callers with a fixed id use the result directly.
CGGrid* CSpdOrderStatusWin::Grid(int id) const {
    return id >= kLegsGrid && id <= kTotalsGrid ? m_Grids[size_t(id - 1)] : nullptr;
}

CGEdit* CSpdOrderStatusWin::FieldAt(int index) const {
    return qobject_cast<CGEdit*>(GetInput(index));
}

QString CSpdOrderStatusWin::StatusText() const {
    const CGLabel* label = GetLabel(kStatusLabel);
    return label ? label->text() : QString();
}

// Tests the label's own hidden flag, not its visibility on screen, so the answer stays right while
// the frame itself is hidden. MakeReport uses it to decide whether to add the difference.
bool CSpdOrderStatusWin::PriceDifferenceShown() const {
    const CGLabel* label = GetLabel(kPriceDiffLabel);
    return label && !label->isHidden();
}

void CSpdOrderStatusWin::SetStatus(const QString& text) {
    if (CGLabel* label = GetLabel(kStatusLabel)) label->setText(text);
}

// Lays everything out from the window size, m_nDisplayState and m_bSpread, so it has to run again
// whenever one of these changes. The vertical positions are fixed pixels and only some horizontal
// ones are scaled.
void CSpdOrderStatusWin::PlaceControls() {
    const int margin = SpdOrderStatusWinScaled(2);
    const int x = SpdOrderStatusWinScaled(240);
    if (CGLabel* caption = GetLabel(kCaptionLabel)) {
        const QPoint at = m_nDisplayState == kOrderShown ? QPoint(SpdOrderStatusWinScaled(10), 2)
                                                         : QPoint(SpdOrderStatusWinScaled(100), 5);
        caption->setGeometry(at.x(), at.y(), width() - 2 * SpdOrderStatusWinScaled(10), 15);
    }
    if (CGLabel* status = GetLabel(kStatusLabel))
        status->setGeometry(0, height() - kSpdOrderStatusWinStatusHeight, width(),
                            kSpdOrderStatusWinStatusHeight);
    // The legs grid reaches past the right edge. A spread's totals grid has two rows and ends
    // before its price column, whole columns left of the price difference.
    const int legsBottom = m_bSpread ? 68 : 86;
    const int totalsBottom = m_bSpread ? 226 : 247;
    // The difference label starts at x + 267. At a factor of 1, x is 240, so the totals grid ends
    // at 487 with its price column and at 437 for a spread, where that 50 pixel column is left
    // out.
    const int totalsRight = x + 247 - (m_bSpread ? kTotalsColumns[5].width : 0);
    Grid(kLegsGrid)->setGeometry(margin, 19, width() - 2 * margin + SpdOrderStatusWinScaled(58),
                                 legsBottom - 19);
    Grid(kOrderGrid)->setGeometry(margin, 88, width() - 2 * margin, 103 - 88);
    Grid(kTradesGrid)->setGeometry(margin, 105, width() - 2 * margin, 173 - 105);
    Grid(kTotalsGrid)->setGeometry(margin, 177, totalsRight - margin, totalsBottom - 177);
}

void CSpdOrderStatusWin::resizeEvent(QResizeEvent* e) {
    CMDIChildView::resizeEvent(e);
    PlaceControls();
}

void CSpdOrderStatusWin::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), m_Colours.back);
}

void CSpdOrderStatusWin::OnColoursChanged() {
    OrderStatusKit::ApplyGridColours(m_Grids, m_Colours);
    // The grids take their colours from the call above, but the view's own background is painted
    // in paintEvent and needs this repaint.
    update();
}

// --- placement and layouts ---

void CSpdOrderStatusWin::SetDefaultPlacement() {
    OrderStatusKit::PlaceAcrossScreen(GetFrame(), {.top = int(180 * gApp.m_fYFactor),
                                                   .height = 205,
                                                   .trackWidth = 700,
                                                   .trackHeight = 203,
                                                   .stackLevel = 20,
                                                   .title = QString()});
}

// Switches between the number field and the four grids. It also clears the status line, so a
// message set before this call is lost; callers set theirs afterwards.
void CSpdOrderStatusWin::SetDisplayState(int state) {
    m_nDisplayState = state;
    const bool shown = state == kOrderShown;
    for (CGGrid* grid : m_Grids)
        grid->setVisible(shown);
    if (CGLabel* label = GetLabel(kOrderNumberLabel)) label->setVisible(!shown);
    if (CGEdit* edit = FieldAt(kOrderNumberField)) edit->setVisible(!shown);
    if (shown)
        Grid(kTradesGrid)->setFocus(Qt::OtherFocusReason);
    else
        ShowPriceDifference(false);
    SetStatus(QString());
    // Needed even when the size is unchanged, because the caption stands in a different place in
    // each state.
    PlaceControls();
}

void CSpdOrderStatusWin::ShowPriceDifference(bool shown) {
    if (CGLabel* label = GetLabel(kPriceDiffLabel)) label->setVisible(shown);
    if (CGEdit* edit = FieldAt(kPriceDiffField)) edit->setVisible(shown);
}

// Resizes the frame from its present top left corner: layout 0 is the low entry window as wide as
// the screen, any other value the 300 pixel order window. With a top of 180, the order window's
// bottom is 480. It gives the focus to the frame, so callers focus their control after this call.
void CSpdOrderStatusWin::ApplyLayout(int layout) {
    if (CMDIChild* frame = GetFrame()) {
        FrameRect r = frame->WindowRect();
        if (layout == 0) {
            r.right = r.left + gApp.ScreenSize().width();
            r.bottom = r.top + (frame->HasCaption() ? CMDIChild::kCaptionHeight +
                                                          kSpdOrderStatusWinEntryCaptionExtra
                                                    : kSpdOrderStatusWinEntryHeight);
        } else {
            // On a screen 1920 pixels wide and at a factor of 1, the right edge lands at 1740.
            r.right = gApp.ScreenSize().width() - SpdOrderStatusWinScaled(kOrderRightMargin);
            r.bottom = r.top + kSpdOrderStatusWinOrderHeight;
        }
        frame->MoveToScreenRect(r);
        frame->setFocus();
    }
    PlaceControls();
}

// --- open, Enter and close ---

win::LRESULT CSpdOrderStatusWin::OnOpen(win::WPARAM wParam, win::LPARAM lParam) {
    OrderPreset preset{};
    if (OrderStatusKit::TakeBlock(wParam, lParam, preset)) ShowView(0, &preset);
    return 0;
}

// Opens the window in the entry state, dropping any order shown before. `record` may be null; then
// the remembered number is offered unchanged. An inquiry user gets only a status text, before the
// frame is shown, and the result is 1 in that case too.
int CSpdOrderStatusWin::ShowView(int, const void* record) {
    CloseView();
    m_Pager.Reset(0);
    if (gApp.m_Sessions[kMarketCD].m_nUserType == kUserInquiry) {
        SetStatus(StringTable::LoadString(IDS_INQ_NOT_AVAILABLE));
        return 1;
    }
    if (CMDIChild* frame = GetFrame()) {
        frame->ShowFrame(1);
        frame->setWindowTitle(QString::fromLatin1(kSpdOrderStatusWinTitle));
    }
    show();
    SetDisplayState(kEntry);
    // The preset's number is combined with the remembered one, so the field can already hold a
    // number when the user arrives.
    if (const auto* preset = static_cast<const OrderPreset*>(record))
        m_dRememberedNumber =
            OrderStatusKit::TakePresetNumber(m_dRememberedNumber, preset->orderNumber);
    FieldAt(kOrderNumberField)->setText(OrderStatusKit::NumberText(m_dRememberedNumber));
    ApplyLayout(0);
    // Comes after ApplyLayout, which moves the focus to the frame; the other way round the user
    // could not type the number at once.
    FieldAt(kOrderNumberField)->setFocus(Qt::OtherFocusReason);
    return 1;
}

// Looks the number up and posts the record for display. It returns 1 only when a record was found
// and posted. Each refusal leaves the window in the entry state with a status text, so the user
// can correct the number and try again.
int CSpdOrderStatusWin::Submit() {
    // Once an order is shown or on its way, a second call does nothing until the window returns to
    // the entry state.
    if (m_nDisplayState != kEntry) return 0;
    const QString numberText = FieldAt(kOrderNumberField)->text().trimmed();
    if (numberText.size() < kSpdOrderStatusWinMinNumberChars) {
        SetStatus(QString::fromLatin1(kSpdOrderStatusWinNumberRequired));
        return 0;
    }
    const double number = numberText.toDouble();
    // Remembered before the lookup, so even a number that finds no order is offered again at the
    // next opening.
    m_dRememberedNumber = number;
    m_pView = std::make_unique<CSpdOrderRecordView>();
    SpdOrderStatusRecord record{};
    record.userType = gApp.m_Sessions[kMarketCD].m_nUserType;
    record.marketIndex = kMarketCD;
    int textId = 0;
    if (!m_pView->CheckMarketLoggedOn(kMarketCD, &textId)) {
        SetStatus(StringTable::LoadString(uint16_t(textId)));
        return 0;
    }
    if (!m_pView->ReadSpreadOrder(number, kMarketCD, &record)) {
        SetStatus(StringTable::LoadString(IDS_ORDER_STATUS_NOT_AVAILABLE));
        return 0;
    }
    // Set before the posted record is handled, because ShowTradePage formats the fill prices with
    // it.
    m_nDecimals = m_pView->LegDecimals(record);
    gHandler.PostDataMessage(this, Msg::ShowSpdOrderStatus, 0, &record, int(sizeof record));
    // Set directly, without SetDisplayState: the grids have nothing to show until the posted
    // record arrives, and ShowOrder then makes the full switch. Until then this only blocks a
    // second Submit.
    m_nDisplayState = kOrderShown;
    return 1;
}

// Returns to the entry state before the base class closes the view. Resetting m_pView also makes
// OnShowRecord drop a record that was posted but not yet handled.
void CSpdOrderStatusWin::CloseView() {
    SetDisplayState(kEntry);
    m_Trades.clear();
    m_pView.reset();
    CMDIChildView::CloseView();
}

// --- the order ---

win::LRESULT CSpdOrderStatusWin::OnShowRecord(win::WPARAM wParam, win::LPARAM lParam) {
    SpdOrderStatusRecord record{};
    // The block is taken out of the message first, whether or not the view object still exists;
    // only the display depends on m_pView.
    if (OrderStatusKit::TakeBlock(wParam, lParam, record) && m_pView) ShowOrder(record);
    return 0;
}

// Fills the whole window from one record. The order of steps matters: leg facts, layout, state,
// clearing, then the fillers, with the fills collected before the pager and the totals use them.
void CSpdOrderStatusWin::ShowOrder(SpdOrderStatusRecord record) {
    m_bSpread = record.order.iNumLegs == kSpreadLegs;
    // An empty third leg instrument means two legs. FillLegs and FillTotals take their row count
    // from this.
    m_nLegs = FieldText(record.order.cLeg3Instrument).isEmpty() ? 2 : 3;
    // Runs before SetDisplayState, since it focuses the frame and the trades grid must end up with
    // the focus. It also needs m_bSpread already set for the grid heights.
    ApplyLayout(1);
    SetDisplayState(kOrderShown);
    // Removes the previous order's cells and, the first time, the sample texts from the column
    // tables.
    for (CGGrid* grid : m_Grids)
        grid->FillText(QString(), -1, GridScope::All);
    FillLegs(record);
    ShowPriceDifference(m_bSpread);
    if (m_bSpread) {
        QString difference;
        // Leg index -1 asks for the price of the whole spread instead of one leg's price.
        m_pView->GetLegPriceText(kSpreadLegs, -1, record, difference);
        FieldAt(kPriceDiffField)->setText(difference.trimmed());
    }
    FillOrder(record);
    m_Trades.clear();
    // Zeroed together with the trade list, so the previous order's sums cannot be mixed into the
    // new totals.
    m_LegFills = {};
    m_pView->CollectSpreadFills(m_Trades, m_LegFills, record);
    // The pager learns the number of trades before Start picks the first page; its pages index
    // into m_Trades.
    m_Pager.Reset(int(m_Trades.size()));
    ShowTradePage(m_Pager.Start());
    FillTotals(record);
}

void CSpdOrderStatusWin::FillLegs(const SpdOrderStatusRecord& record) {
    CGGrid* g = Grid(kLegsGrid);
    SetRows(g, m_nLegs);
    for (int leg = 0; leg < m_nLegs; ++leg) {
        CSpdOrderRecordView::LegTexts t;
        m_pView->GetLegText(leg, record, t);
        const QString cells[] = {QString::fromLatin1(kLegNames[leg]),
                                 t.side,
                                 t.openClose,
                                 t.coverUncover,
                                 t.instrument,
                                 t.symbol,
                                 t.expiry,
                                 t.strike,
                                 t.optionType};
        for (int c = 0; c < int(std::size(cells)); ++c)
            g->SetItemText(leg, c, cells[c], 0);
    }
}

void CSpdOrderStatusWin::FillOrder(const SpdOrderStatusRecord& record) {
    const SpdOrderRecord& o = record.order;
    // A space rather than an empty text: OnGridNotify refuses a tip for an empty cell, so the
    // status column keeps its tip when there is no status to show.
    QString duration, status = QStringLiteral(" ");
    if (o.cDuration == RecordLetter::kDay) duration = QStringLiteral("DAY");
    if (o.cDuration == RecordLetter::kImmediateOrCancel) duration = QStringLiteral("IOC");
    switch (o.iOrderTradeStatus) {
    case OrderKind::kModified:
        status = QStringLiteral("MOD");
        break;
    case OrderKind::kSystemCancelled:
        status = QStringLiteral("REJ");
        break;
    case OrderKind::kCancelled:
        status = QStringLiteral("CXL");
        break;
    default:
        break;
    }
    // A client order shows its account and participant; any other order counts as proprietary and
    // shows the broker id in both columns.
    const bool client = o.iProClient == ProClient::kClient;
    const QString own = FieldString(o.cBrokerId);
    const QString cells[] = {
        QString::asprintf("%.0f", o.dOrderNumber),
        duration,
        status,
        o.cFillCondition == RecordLetter::kAllOrNone ? QStringLiteral("AON") : QString(),
        QStringLiteral("N"),
        client ? QStringLiteral("CLI") : QStringLiteral("PRO"),
        client ? FieldString(o.cAccountNumber) : own,
        client ? FieldString(o.cParticipant) : own,
        gApp.m_ExchangeClock.GetTimeText(),
        COrderRecordView::OrderTypeText(o.iColFlag),
    };
    CGGrid* g = Grid(kOrderGrid);
    for (int c = 0; c < int(std::size(cells)); ++c)
        g->SetItemText(0, c, cells[c], 0);
}

void CSpdOrderStatusWin::FillTotals(const SpdOrderStatusRecord& record) {
    CGGrid* g = Grid(kTotalsGrid);
    SetRows(g, m_nLegs);
    for (int leg = 0; leg < m_nLegs; ++leg) {
        const CSpdOrderRecordView::SpdLegFill& f = m_LegFills[size_t(leg)];
        g->SetItemText(leg, 0, QString::fromLatin1(kLegNames[leg]), 0);
        g->SetItemText(leg, 1, Number(f.traded), 0);
        g->SetItemText(leg, 2, Number(f.cancelled), 0);
        g->SetItemText(leg, 3, Number(f.total), 0);
        // The outstanding balance is what is neither cancelled nor traded: a total of 500 with 100
        // cancelled and 150 traded leaves 250.
        g->SetItemText(leg, 4, Number(f.total - f.cancelled - f.traded), 0);
        // A spread has one price difference instead of a price per leg, so its price cells stay as
        // ShowOrder cleared them.
        if (m_bSpread) continue;
        QString price;
        m_pView->GetLegPriceText(record.order.iNumLegs, leg, record, price);
        g->SetItemText(leg, 5, price.trimmed(), 0);
    }
}

// Shows one page of m_Trades. A page may carry only a status text; then `show` is false and the
// rows on screen stay as they are.
void CSpdOrderStatusWin::ShowTradePage(const OrderStatusKit::TradePage& page) {
    if (!page.status.isEmpty()) SetStatus(page.status);
    if (!page.show) return;
    CGGrid* g = Grid(kTradesGrid);
    // Clears the rows first, since a last page with fewer trades would otherwise keep rows of the
    // page before.
    g->FillText(QString(), -1, GridScope::All);
    for (int i = 0; i < page.count; ++i) {
        // `first` is the page's offset into the whole list and i the grid row: with first at 8,
        // row 2 shows the trade at index 10.
        const SpreadTradeRow& t = m_Trades[size_t(page.first + i)];
        QByteArray price, time;
        gHandler.FormatPriceInt(t.lFillPrice, price, m_nDecimals, kMarketCD);
        gHandler.FormatHostDateTime(t.lActivityTime, nullptr, &time);
        const QString cells[] = {Number(t.lFillNumber),     FieldString(t.cLeg),
                                 Number(t.lFillQty),        QString::fromLatin1(price).trimmed(),
                                 QString::fromLatin1(time), FieldString(t.cActivity)};
        for (int c = 0; c < int(std::size(cells)); ++c)
            g->SetItemText(i, c, cells[c], 0);
    }
    g->viewport()->update();
}

// --- keys, notifications and the popup ---

void CSpdOrderStatusWin::OnKey(int virtualKey) {
    // Cleared before the key is handled, so a text that ShowTradePage sets for this key stays
    // visible.
    SetStatus(QString());
    if (virtualKey == win::VK_ESCAPE) {
        CloseView();
        return;
    }
    // Escape works in both states, but paging needs an order on display.
    if (m_nDisplayState != kOrderShown) return;
    if (const std::optional<OrderStatusKit::TradePage> page = m_Pager.ForKey(virtualKey))
        ShowTradePage(*page);
}

// A key-down with a virtual key code ends here, even when OnKey does nothing with it; other key
// events go on to the base class.
void CSpdOrderStatusWin::keyPressEvent(QKeyEvent* e) {
    const win::KeyMessage key = win::TranslateKeyEvent(*e);
    if (key.message == win::WM_KEYDOWN && key.vk) {
        OnKey(int(key.vk));
        return;
    }
    CMDIChildView::keyPressEvent(e);
}

void CSpdOrderStatusWin::OnSetFocus() {
    if (m_nDisplayState == kOrderShown)
        Grid(kTradesGrid)->setFocus(Qt::OtherFocusReason);
    else if (CGEdit* edit = FieldAt(kOrderNumberField))
        edit->setFocus(Qt::OtherFocusReason);
}

// Grid notifications are sorted out first because their block is read as NMGRID; all others clear
// the status line and go to the base view's handling. A missing block is answered with 0.
win::LRESULT CSpdOrderStatusWin::OnNotifyMessage(win::WPARAM wParam, win::LPARAM lParam) {
    if (!lParam) return 0;
    if (OrderStatusKit::FromGrid(m_Grids, lParam))
        return OnGridNotify(reinterpret_cast<const void*>(lParam)) ? 1 : 0;
    SetStatus(QString());
    return OnNotify(wParam, lParam);
}

bool CSpdOrderStatusWin::OnGridNotify(const void* block) {
    const auto* nm = static_cast<const NMGRID*>(block);
    const int id = int(nm->hdr.idFrom);
    const int code = int(nm->hdr.code);
    // Handled ahead of the SetStatus call, so moving the mouse over the order grid does not wipe a
    // message. `extra` holds a pointer to the text to fill here, but the key code for KeyDown.
    if (code == GridNotify::HeaderTip) {
        auto* text = reinterpret_cast<QString*>(nm->extra);
        const CGGrid* grid = Grid(id);
        if (id != kOrderGrid || !text || !grid || nm->column < 0 ||
            nm->column >= int(std::size(kOrderTips)) ||
            grid->GetItemText(nm->row, nm->column).isEmpty())
            return false;
        *text = QString::fromLatin1(kOrderTips[nm->column]);
        return true;
    }
    SetStatus(QString());
    switch (code) {
    case GridNotify::RButtonDown:
        ShowPopup();
        return false;
    case GridNotify::KeyDown: {
        const int key = int(nm->extra);
        // These keys belong to the window, so OnKey takes them and the answer is false; for other
        // keys the answer is true.
        if (key == win::VK_ESCAPE || OrderStatusKit::CTradePager::IsPagingKey(key)) {
            OnKey(key);
            return false;
        }
        return true;
    }
    default:
        return true;
    }
}

std::vector<OrderStatusKit::PopupItem> CSpdOrderStatusWin::PopupItems() const {
    OrderStatusKit::PopupSpec spec;
    // OnPopupCommand subtracts this same base to get the command's offset, so the two must agree.
    spec.base = kCommandBase;
    spec.configurationText = QStringLiteral("Color");
    spec.captionShown = FrameHasCaption();
    return OrderStatusKit::PopupItems(spec);
}

void CSpdOrderStatusWin::ShowPopup() {
    // A result of 0 means no command was chosen, and nothing is run.
    if (const int id = OrderStatusKit::TrackPopup(this, PopupItems())) OnPopupCommand(id);
}

// Describes the export and the printout of the four grids. The block lists are functions, so grids
// and price difference are read when a report is made; they hold `this` and must not outlive the
// window.
OrderStatusKit::Report CSpdOrderStatusWin::MakeReport() {
    using ListReport::Block;
    // While a spread's price difference shows, the totals' first two lines carry it.
    const auto endings = [this] {
        if (!PriceDifferenceShown()) return QStringList();
        return QStringList{SpdOrderStatusWinBlanks(11) + GetLabel(kPriceDiffLabel)->text(),
                           SpdOrderStatusWinBlanks(11) + FieldAt(kPriceDiffField)->text()};
    };
    OrderStatusKit::Report r;
    r.exportTitle = SpdOrderStatusWinBlanks(40) + QString::fromLatin1(kSpdOrderStatusWinTitle);
    r.closing = {QString(),
                 SpdOrderStatusWinBlanks(47) + QString::fromLatin1(kSpdOrderStatusWinReportEnd)};
    r.defaultName = QStringLiteral("SPDOSDataExport");
    r.continuationBlanks = 11;
    r.exportBlocks = [this, endings] {
        return std::vector<Block>{
            {Grid(kLegsGrid), true, 4, 1, 0, false, {}},
            {Grid(kOrderGrid), true, 4, 0, 1, false, {}, 2},
            {Grid(kTradesGrid), true, 4, 1, 0, true, {}},
            {Grid(kTotalsGrid), true, 4, 2, 0, false, {}, 0, endings()},
        };
    };
    r.printTitle = QString::fromLatin1(kSpdOrderStatusWinTitle);
    r.printFooter = QString::fromLatin1(kSpdOrderStatusWinReportEnd);
    // Same grids in the same order as the export, but with a left margin of 6 or 13 blanks. Block
    // values are given by position, so a change to one list usually belongs in the other too.
    r.printBlocks = [this, endings] {
        return std::vector<Block>{
            {Grid(kLegsGrid), true, 4, 1, 0, false, SpdOrderStatusWinBlanks(6)},
            {Grid(kOrderGrid), true, 4, 0, 1, false, SpdOrderStatusWinBlanks(6), 2},
            {Grid(kTradesGrid), true, 4, 1, 0, false, SpdOrderStatusWinBlanks(13)},
            {Grid(kTotalsGrid), true, 4, 2, 0, false, SpdOrderStatusWinBlanks(13), 0, endings()},
        };
    };
    return r;
}

void CSpdOrderStatusWin::OnPopupCommand(int id) {
    const int offset = id - kCommandBase;
    // Window commands are tried first; only an offset they do not take leads to building a report,
    // whose failure text, if any, goes to the status line.
    if (OrderStatusKit::RunWindowCommand(this, offset, nullptr)) return;
    const QString failure = OrderStatusKit::RunReportCommand(this, offset, MakeReport(), nullptr);
    if (!failure.isEmpty()) SetStatus(failure);
}
