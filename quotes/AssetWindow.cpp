/*
 * Shows asset prices as a one-line strip that unfolds into a grid of up to 20 lines. A broadcast
 * goes through CAssetRows into one row, UpdateCells rewrites that row's cells, and value
 * broadcasts are then also posted to other open windows. Menu picks, the step buttons and the
 * arrow keys meet in DoCommand. Much of the code keeps frame, grid and scroll bar in step when
 * rows, columns, header or grid lines change. A layout text and a binary theme block each save
 * that state, and restoring either one recomputes the scroll range.
 */
#include "quotes/AssetWindow.h"

#include "controls/ControlStyles.h"
#include "controls/GGrid.h"
#include "depth/DepthKit.h"
#include "localdb/LocalDB.h"
#include "marketwatch/MarketWatch.h"
#include "platform/fs/Drives.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/Timers.h"
#include "platform/win/VirtualKeys.h"
#include "platform/win/WinMessages.h"
#include "protocol/MessageHeader.h"
#include "protocol/TransCodes.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "services/OrderPreset.h"
#include "shell/AppData.h"
#include "shell/AppSettings.h"
#include "shell/ColourKinds.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/LayoutValue.h"
#include "shell/MDIChild.h"
#include "shell/SysConfiguration.h"
#include "shell/WindowKinds.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* kHeadings[CAssetWindow::kColumns] = {
    "Asset Name", "Bid value", "Ask value", "Spot value", "Price Change", "% Price Change"};
constexpr const char* kItems[CAssetWindow::kColumns] = {
    "Asset &Name", "Bid &Value", "A&sk Value", "&Spot Value", "&Price Change", "% &Price Change"};
// Indexed by column like the tables around it. DoCommand searches it to turn a command back into a
// column, so the order must match.
constexpr int kCommands[CAssetWindow::kColumns] = {51, 52, 53, 54, 62, 63};
constexpr int kAssetWindowWidths[CAssetWindow::kColumns] = {80, 90, 90, 90, 80, 80};
// Widths a column shown again from the header's column menu takes.
constexpr int kHeaderMenuWidths[CAssetWindow::kColumns] = {80, 90, 90, 90, 90, 80};
constexpr uint32_t kGridOptions = 0x7538F;
constexpr int kGridFontSlot = 2;
constexpr int kNormalType = 1, kEnlargedType = 7;
// Colour pair numbers as the grid knows them: unchanged, and the two directions UpdateCells tells
// apart.
constexpr int kPairSame = 0, kPairOne = 1, kPairTwo = 2;
constexpr int kMaxRows = 99;
// The first row count that needs scrolling, as the full form has room for 20.
constexpr int kFullScrollRows = 21;
constexpr int kShownRowsLimit = 20;
// Given to the grid as a row height to hide a row. Saved layouts carry the same number, so
// changing it would make them restore wrongly.
constexpr int kHiddenRow = -1;
constexpr uint8_t kStackLevel = 55;
// The window kind an order preset names as its source when this window passes one on.
constexpr int16_t kPresetSource = 19;

QColor Colour(int index, const QColor& fallback) {
    return ColourKinds::ResetColour(kWndIndex, index, fallback);
}

QString RectText(const QRect& r) {
    // QRect's right and bottom lie inside the rectangle, so 1 is added to write the edge just past
    // it: 513 by 16 at (1, 1) becomes "1,1,514,17".
    return QStringLiteral("%1,%2,%3,%4")
        .arg(r.left())
        .arg(r.top())
        .arg(r.right() + 1)
        .arg(r.bottom() + 1);
}

// The reverse of RectText: "515,1,532,9" gives 17 by 8 at (515, 1). Equal edges are accepted as an
// empty rectangle; on a refusal out is left unchanged.
bool ParseRectText(const QString& text, QRect* out) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4) return false;
    int v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].toInt(&ok);
        if (!ok || std::abs(v[i]) > LayoutValue::kCoordinateLimit) return false;
    }
    if (v[2] < v[0] || v[3] < v[1]) return false;
    *out = QRect(QPoint(v[0], v[1]), QPoint(v[2] - 1, v[3] - 1));
    return true;
}

bool IsNumber(const QString& text) {
    bool ok = false;
    text.toInt(&ok);
    return ok;
}

// The theme block: grid, up-button and down-button rectangles (left, top, right, bottom), the
// form, header and grid-lines flags; the column layout, row layout and caption follow it as
// packed texts.
struct ThemeBlock {
    int32_t grid[4];
    int32_t up[4];
    int32_t down[4];
    int32_t shortForm;
    int32_t header;
    int32_t gridLines;
};
// Fifteen 4-byte integers. The texts start right behind them, so another size would misread blocks
// saved earlier.
static_assert(sizeof(ThemeBlock) == 60);
constexpr int kThemeTexts = 3;

// Writes the same edges as RectText, with right and bottom just past the rectangle.
void PutRect(int32_t* out, const QRect& r) {
    out[0] = r.left();
    out[1] = r.top();
    out[2] = r.right() + 1;
    out[3] = r.bottom() + 1;
}

// Applies the limits of ParseRectText to the binary form, and likewise leaves out alone when it
// refuses.
bool GetRect(const int32_t* in, QRect* out) {
    for (int i = 0; i < 4; ++i)
        if (std::abs(in[i]) > LayoutValue::kCoordinateLimit) return false;
    if (in[2] < in[0] || in[3] < in[1]) return false;
    *out = QRect(QPoint(in[0], in[1]), QPoint(in[2] - 1, in[3] - 1));
    return true;
}

} // namespace

const ViewClass CAssetWindow::kClass{
    "CAssetWindow", [] { return static_cast<CMDIChildView*>(new win::Final<CAssetWindow>); }};

// The order matters: the colours and the row count must be ready before CreateGrid uses them, and
// the timer and the depth registry need the handle.
CAssetWindow::CAssetWindow() {
    m_nWindowKind = kWndIndex;
    // back, text, pair 2 back, pair 1 back, pair 1 text, pair 2 text, pair 0 back, pair 0 text
    const QColor fallbacks[8] = {QColor(200, 100, 50),
                                 QColor(255, 255, 100),
                                 Qt::blue,
                                 Qt::red,
                                 Qt::white,
                                 Qt::white,
                                 Qt::black,
                                 Qt::white};
    // The index is the colour's number within this window kind; CreateGrid and OnColoursChanged
    // rely on the same numbering.
    for (int i = 0; i < 8; ++i)
        m_Colours[size_t(i)] = Colour(i, fallbacks[i]);
    CreateHandle();
    OnMessage(Msg::HostMessage, [this](win::WPARAM w, win::LPARAM l) { return OnBroadcast(w, l); });
    OnMessage(Msg::ColoursChanged, [this](win::WPARAM, win::LPARAM) {
        OnColoursChanged();
        return win::LRESULT(0);
    });
    OnMessage(win::WM_TIMER, [this](win::WPARAM id, win::LPARAM) {
        if (id == kAgeTimer) OnAgeTick();
        return win::LRESULT(0);
    });
    OnMessage(win::WM_NOTIFY, [this](win::WPARAM, win::LPARAM l) { return OnNotifyMessage(l); });
    OnMessage(win::WM_COMMAND, [this](win::WPARAM w, win::LPARAM) {
        DoCommand(int(win::LOWORD(w)));
        return win::LRESULT(0);
    });
    OnMessage(win::WM_VSCROLL, [this](win::WPARAM w, win::LPARAM) {
        OnVScroll(int(win::LOWORD(w)), int(win::HIWORD(w)));
        return win::LRESULT(0);
    });

    // Without a local database the window starts with no rows, and broadcasts add them as they
    // arrive.
    QMap<int32_t, AssetNameEntry> assets;
    int16_t count = 0;
    if (gLocalDB) gLocalDB->ReadAllAssets(assets, &count);
    m_Rows.Load(assets);
    m_nRowCount = m_Rows.Count();
    CreateGrid();
    win::SetTimer(GetSafeHwnd(), kAgeTimer, kAgeMs);
    PublishShown();
}

// Takes the entry out of the registry while the base class, and with it the handle that names the
// entry, still exists.
CAssetWindow::~CAssetWindow() {
    DepthKit::Forget(GetSafeHwnd());
}

// The broadcast relay hands asset depth broadcasts only to a shown window; it learns which are
// from the depth registry.
void CAssetWindow::PublishShown() {
    DepthKit::Publish(GetSafeHwnd(), {isVisible()});
}

// Qt has already changed the visible flag when a show or hide event arrives, so publishing from
// the event reports the new state.
void CAssetWindow::showEvent(QShowEvent* e) {
    CMDIChildView::showEvent(e);
    PublishShown();
}

void CAssetWindow::hideEvent(QHideEvent* e) {
    CMDIChildView::hideEvent(e);
    PublishShown();
}

// The grid comes first, then its font and heights, then the buttons and the scroll bar;
// SetScrollRange and OnColoursChanged run last because they use what was made before.
void CAssetWindow::CreateGrid() {
    GridCreateParams p;
    // The six default column widths add up to 510, which fits the 513 pixels.
    p.rect = QRect(1, 1, 513, 16);
    p.parent = this;
    p.id = kGridId;
    p.style = ctrl::WS_CHILD | ctrl::WS_VISIBLE | ctrl::WS_TABSTOP;
    p.rows = uint32_t(m_nRowCount);
    p.columns = kColumns;
    p.font = gApp.m_pFonts[kGridFontSlot].get();
    p.textColor = win::ToColorRef(m_Colours[1]);
    p.backColor = win::ToColorRef(m_Colours[0]);
    p.pair0Text = win::ToColorRef(m_Colours[7]);
    p.pair0Back = win::ToColorRef(m_Colours[6]);
    p.options = kGridOptions;
    m_pGrid = new win::Final<CGGrid>(p);
    m_pGrid->setObjectName(QString::number(kGridId));
    // These flags ask the grid for the notifications that OnNotifyMessage handles.
    m_pGrid->SetRButtonDownNotify(1);
    m_pGrid->SetLButtonDownNotify(1);
    m_pGrid->SetKeyDownNotify(1);
    m_pGrid->SetColumnToggleNotify(1);
    // The strip shows no header: each cell's tip names its column.
    m_pGrid->SetHeaderTipNotify(1);
    for (int c = 0; c < kColumns; ++c)
        m_pGrid->SetColumnTitle(c, QString::fromLatin1(kHeadings[c]));
    m_pGrid->m_fontHeightOffset = 5;
    m_pGrid->SetHorzLineWidth(1);
    m_pGrid->SetVertLineWidth(1);
    // Known assets show their name at once, with 0.0 in the value columns until a broadcast brings
    // prices.
    for (int r = 0; r < m_nRowCount; ++r) {
        m_pGrid->SetItemText(r, kName, QString::fromLatin1(m_Rows.Row(r).name), 0);
        m_pGrid->SetItemAlign(r, kName, GridAlign::Centre);
        for (int c = kBid; c < kColumns; ++c) {
            m_pGrid->SetItemText(r, c, QStringLiteral("0.0"), 1);
            m_pGrid->SetItemAlign(r, c, GridAlign::Right);
        }
    }
    for (int c = 0; c < kColumns; ++c)
        m_pGrid->SetColumnWidthNoRedraw(c, kAssetWindowWidths[c], 1);

    CAppSettings settings;
    QString font;
    settings.ReadUserValue(QStringLiteral("AssetWindowPriceFont"), font, gApp.m_nCurrentMarket);
    // A setting that is missing counts as enlarged, the same as "1"; any other text gives the
    // normal font.
    SetPriceFont(font.isEmpty() || font == QLatin1String("1"));

    m_pGrid->SetHighlightTicks(kHighlightTicks);
    m_pGrid->ShowHeader(0);
    for (int r = 0; r < std::min(m_nRowCount, kMaxRows); ++r)
        m_pGrid->SetRowHeight(r, kRowHeight);

    m_pUp = new QPushButton(QStringLiteral("\u25B2"), this);
    m_pDown = new QPushButton(QStringLiteral("\u25BC"), this);
    for (QPushButton* b : {m_pUp, m_pDown}) {
        // Keeps the keyboard with the grid, whose Up and Down keys do the same as these buttons.
        b->setFocusPolicy(Qt::NoFocus);
        b->setFlat(true);
        QFont small = b->font();
        small.setPixelSize(7);
        b->setFont(small);
    }
    m_pUp->setGeometry(515, 1, 17, 8);
    m_pDown->setGeometry(515, 9, 17, 8);
    connect(m_pUp, &QPushButton::clicked, this, [this] { DoCommand(kCmdStepUp); });
    connect(m_pDown, &QPushButton::clicked, this, [this] { DoCommand(kCmdStepDown); });

    m_pScroll = new QScrollBar(Qt::Vertical, this);
    // actionTriggered follows the user's actions and not setValue, so OnVScroll can move the bar
    // without being called again.
    connect(m_pScroll, &QScrollBar::actionTriggered, this, [this](int action) {
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            OnVScroll(win::SB_LINEUP, 0);
            break;
        case QAbstractSlider::SliderSingleStepAdd:
            OnVScroll(win::SB_LINEDOWN, 0);
            break;
        case QAbstractSlider::SliderPageStepSub:
            OnVScroll(win::SB_PAGEUP, 0);
            break;
        case QAbstractSlider::SliderPageStepAdd:
            OnVScroll(win::SB_PAGEDOWN, 0);
            break;
        case QAbstractSlider::SliderMove:
            // Qt has already moved sliderPosition when this signal comes, while value() is still
            // the old place.
            OnVScroll(win::SB_THUMBTRACK, m_pScroll->sliderPosition());
            break;
        default:
            break;
        }
    });
    m_pScroll->hide();
    SetScrollRange();
    OnColoursChanged();
}

// One row's height on screen, with the line below it when grid lines are on. Sizes and scroll
// steps that depend on it must be redone when m_nGridLines changes.
int CAssetWindow::Pitch() const {
    return kRowHeight + (m_nGridLines ? 1 : 0);
}

// Gives 0 as long as no scroll bar has been created.
int CAssetWindow::ScrollMaximum() const {
    return m_pScroll ? m_pScroll->maximum() : 0;
}

void CAssetWindow::SetScrollRange() {
    const int pitch = Pitch();
    m_pScroll->setPageStep(pitch);
    m_pScroll->setSingleStep(pitch);
    // One pitch more than can be scrolled, because OnVScroll stops short of the maximum. With 25
    // rows the maximum is 6 pitches and the last place reached is 5, which brings rows 6 to 25
    // into view.
    m_pScroll->setRange(0, m_nRowCount >= kFullScrollRows ? pitch * (m_nRowCount - 19) : 0);
    m_nScrollPos = 0;
    m_pScroll->setValue(0);
}

// Fills the space around the grid and the buttons with the grid's own background colour.
void CAssetWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), m_Colours[0]);
}

// The pairs do not follow the order of m_Colours: pair one takes text 4 on back 3, pair two text 5
// on back 2.
void CAssetWindow::OnColoursChanged() {
    CGGrid* g = m_pGrid;
    g->SetTextColor(win::ToColorRef(m_Colours[1]));
    g->SetBkColor(win::ToColorRef(m_Colours[0]));
    g->SetColorPair(win::ToColorRef(m_Colours[7]), win::ToColorRef(m_Colours[6]), kPairSame);
    g->SetColorPair(win::ToColorRef(m_Colours[4]), win::ToColorRef(m_Colours[3]), kPairOne);
    g->SetColorPair(win::ToColorRef(m_Colours[5]), win::ToColorRef(m_Colours[2]), kPairTwo);
    g->viewport()->update();
    update();
}

void CAssetWindow::OnAgeTick() {
    m_pGrid->AgeHighlights();
}

// The name column keeps its type. The flag in gApp is what the menu text and the toggle command
// read to know which font is on.
void CAssetWindow::SetPriceFont(bool enlarged) {
    for (int c = kBid; c < kColumns; ++c)
        m_pGrid->SetColumnType(c, enlarged ? kEnlargedType : kNormalType);
    gApp.m_bAssetWindowPriceFont = enlarged ? 1 : 0;
    m_pGrid->viewport()->update();
}

// --- broadcasts ---

win::LRESULT CAssetWindow::OnBroadcast(win::WPARAM wParam, win::LPARAM lParam) {
    const DepthKit::PooledBlock block(lParam);
    uint8_t* data = block.Data();
    // The sender packs the byte count into the high word, so a message is at most 65535 bytes
    // long.
    const int length = int(win::HIWORD(static_cast<uint32_t>(wParam)));
    if (!data || length < int(sizeof(MessageHeader))) return 0;
    int16_t code = 0;
    std::memcpy(&code, data + offsetof(MessageHeader, transCode), sizeof code);
    CAssetRows::Taken taken;
    const bool value = code == TransCode::AssetValueBcast;
    if (value)
        taken = m_Rows.TakeAssetValue(data, length, int32_t(gApp.m_ExchangeClock.GetTime()));
    else if (code == TransCode::AssetMbpBcast)
        taken = m_Rows.TakeAssetMbp(data, length);
    // Other codes and messages too short for their kind end here, before anything on screen is
    // touched.
    if (taken.row < 0) return 1;
    // The grid must have the new row before UpdateCells writes into it.
    if (taken.added) {
        ++m_nRowCount;
        SetScrollRange();
        AddGridRowsUpTo(m_nRowCount);
    }
    if (value) {
        // Handed on as it now stands, with the length it came with.
        for (int i = 0; i < gApp.m_WindowKinds.MaxInstances(kWndMBP); ++i) {
            const WindowSlot slot = gApp.m_WindowKinds.Slot(kWndMBP, i);
            if (slot.pWnd && win::IsWindow(slot.hWnd))
                gHandler.PostDataMessage(slot.hWnd, Msg::AssetValueBroadcast, 0, data, length);
        }
        const WindowSlot bill = gApp.m_WindowKinds.Slot(kWnd91TBillMBP, 0);
        if (bill.pWnd && win::IsWindow(bill.hWnd))
            gHandler.PostDataMessage(bill.hWnd, Msg::AssetValueBroadcast, 0, data, length);
    }
    UpdateCells(taken.row, value);
    return 1;
}

// Does nothing if the grid already has that many rows; it never removes any.
void CAssetWindow::AddGridRowsUpTo(int count) {
    const int before = int(m_pGrid->GetRowCount());
    if (count <= before) return;
    // Folding before and unfolding after lets SwitchForm do the resizing: going from 3 shown rows
    // to 4 takes away 3 pitches less a row and gives back 4 pitches less a row, so the frame grows
    // by one pitch.
    const bool full = !m_nShortForm;
    if (full) SwitchForm();
    m_pGrid->SetRowCount(uint32_t(count));
    for (int r = before; r < count; ++r)
        m_pGrid->SetRowHeight(r, kRowHeight);
    if (full) SwitchForm();
}

// The old value is read from the cell itself, so a move is judged against what the user last saw.
void CAssetWindow::UpdateCells(int row, bool valueBroadcast) {
    if (m_nRowCount == 0) return;
    const AssetRow& r = m_Rows.Row(row);
    CGGrid* g = m_pGrid;
    // Covers a row index the grid has not reached yet.
    if (row >= int(g->GetRowCount())) g->SetRowCount(uint32_t(row + 1));
    g->SetItemText(row, kName, QString::fromLatin1(r.name), 0);
    const double values[kColumns] = {0, r.bid, r.ask, r.spot, r.change, r.percent};
    // A 7214 carries no close, so change and percentage keep their values and colours.
    const int last = valueBroadcast ? kPercent : kSpot;
    for (int c = kBid; c <= last; ++c) {
        double old = 0;
        g->GetItemDouble(row, c, old);
        const int move = valueBroadcast && c <= kSpot
                             ? gHandler.CompareDoubles(values[c], old)
                             : gHandler.CompareDoublesByDigits(values[c], old);
        int pair = kPairSame;
        // A positive comparison in the ask column, or a negative one elsewhere, gives pair one;
        // the opposite gives pair two. The same move therefore colours the ask unlike the bid
        // beside it.
        if (move != 0) pair = (move > 0) == (c == kAsk) ? kPairOne : kPairTwo;
        g->SetItemDouble(row, c, values[c], 1, r.decimals);
        g->SetItemColorPair(row, c, pair);
    }
}

// --- rows, forms and columns ---

int CAssetWindow::ShownRows() const {
    // Hidden rows stay in the grid and are told apart by height alone, so its row count cannot be
    // used here.
    int shown = 0;
    for (int r = 0; r < int(m_pGrid->GetRowCount()); ++r)
        if (m_pGrid->GetRowHeight(r) != kHiddenRow) ++shown;
    return shown;
}

int CAssetWindow::DisplayRows() const {
    // The number of lines the full form has room for: 12 shown rows give 12, and 25 rows all shown
    // give 25 + 20 - 25 = 20.
    int rows = ShownRows();
    if (rows > kShownRowsLimit) rows = rows + kShownRowsLimit - int(m_pGrid->GetRowCount());
    return rows;
}

// Changes only the display order. The row keeps its index, which is why the indexes from
// CAssetRows still point to the right grid row afterwards.
void CAssetWindow::MoveRowToPosition(int row, int position) {
    m_pGrid->MoveRow(row, position);
    m_pGrid->viewport()->update();
}

// Grid and frame change by the same amount, so the margins between them stay. The grid is kept at
// least 1 pixel in each direction; without a frame the view itself is resized.
void CAssetWindow::ResizeFrameBy(int dx, int dy) {
    m_pGrid->resize(std::max(1, m_pGrid->width() + dx), std::max(1, m_pGrid->height() + dy));
    if (CMDIChild* frame = GetFrame())
        frame->resize(frame->width() + dx, frame->height() + dy);
    else
        resize(width() + dx, height() + dy);
}

void CAssetWindow::SwitchForm() {
    // At least one line, so a grid without rows still gives a usable height.
    const int rows = std::clamp(DisplayRows(), 1, kMaxRows);
    // The short form already has one row's height. Five lines with grid lines on therefore add 5 *
    // (h + 1) - h, which is 4h + 5 for a row height h.
    const int grow = rows * Pitch() - kRowHeight;
    if (m_nShortForm) {
        m_pUp->hide();
        m_pDown->hide();
        ResizeFrameBy(0, grow);
        // Placed after the resize, since the bar copies the grid's new height and right edge.
        m_pScroll->setGeometry(m_pGrid->geometry().right() + 1, m_pGrid->y(), 16,
                               m_pGrid->height());
        m_pScroll->show();
    } else {
        ResizeFrameBy(0, -grow);
        const int right = m_pGrid->geometry().right() + 1;
        m_pUp->setGeometry(right + 1, 1, 17, 8);
        m_pDown->setGeometry(right + 1, 9, 17, m_nGridLines ? 9 : 8);
        m_pUp->show();
        m_pDown->show();
        // The one-line strip has no room for the header, so its height leaves the frame as well.
        // It is read before the header is hidden.
        if (m_pGrid->IsHeaderVisible()) {
            const int header = m_pGrid->GetHeaderHeight();
            m_pGrid->ShowHeader(0);
            ResizeFrameBy(0, -header);
        }
        m_pScroll->hide();
    }
    // Flipped last, as the branches above go by the form being left.
    m_nShortForm = !m_nShortForm;
}

// The name column cannot be hidden this way. A column shown again gets its default width, not the
// one it had when hidden.
void CAssetWindow::ToggleColumn(int column) {
    if (column == kName) return;
    const int width = m_pGrid->GetColumnWidth(column);
    // The frame follows the column: hiding one that is 90 wide narrows the window by 90.
    const int change = width > 0 ? -width : kAssetWindowWidths[column];
    m_pGrid->SetColumnWidth(column, width > 0 ? 0 : kAssetWindowWidths[column], 1);
    ResizeFrameBy(change, 0);
}

void CAssetWindow::ToggleGridLines() {
    const int rows = DisplayRows();
    m_pGrid->SetHorzGridLines(m_nGridLines ? 0 : 1);
    m_nGridLines = !m_nGridLines;
    // Each displayed line gains or loses one pixel, so 20 lines change the height by 20.
    ResizeFrameBy(0, m_nGridLines ? rows : -rows);
    // The pitch has changed with the lines, and the bar's steps and range are multiples of it.
    SetScrollRange();
}

// Moves the frame by the header's height each way, so the rows below keep their space.
void CAssetWindow::ToggleHeader() {
    const int header = m_pGrid->GetHeaderHeight();
    if (m_pGrid->IsHeaderVisible()) {
        ResizeFrameBy(0, -header);
        m_pGrid->ShowHeader(0);
    } else {
        m_pGrid->ShowHeader(1);
        ResizeFrameBy(0, header);
    }
}

// The argument is a place in the display order, as the menu counts it; the order array turns it
// into a row.
void CAssetWindow::ToggleRow(int position) {
    const int rows = int(m_pGrid->GetRowCount());
    if (position < 0 || position >= rows) return;
    const int row = m_pGrid->GetRowOrderArray()[size_t(position)];
    if (row < 0) return;
    // Counted before the change, so the tests below speak of the old number of shown rows.
    const int shown = ShownRows();
    const int line = m_pGrid->GetHorzGridLines() ? 1 : 0;
    if (m_pGrid->GetRowHeight(row) == kHiddenRow) {
        m_pGrid->SetRowHeight(row, kRowHeight);
        if (shown < kMaxRows) {
            // Below 20 shown rows the window grows by a line for the new one; from 20 on its size
            // stays and the scroll range takes the row up.
            if (shown < kShownRowsLimit) {
                ResizeFrameBy(0, kRowHeight + line);
                m_pScroll->setMaximum(m_pScroll->maximum() + Pitch());
            } else {
                // With 20 shown, the new row is the 21st and the maximum becomes 2 pitches, the
                // same as SetScrollRange gives for 21 rows.
                m_pScroll->setRange(0, (shown - 18) * Pitch());
                m_pScroll->setValue(0);
            }
        }
    } else if (shown > 1) {
        m_pGrid->SetRowHeight(row, kHiddenRow);
        // Hiding one of 21 shown rows keeps the height, because a row that was scrolled out fills
        // the gap; hiding one of 20 makes the window a line shorter.
        if (shown <= kShownRowsLimit) ResizeFrameBy(0, -(kRowHeight + line));
        if (shown - 1 > kShownRowsLimit)
            m_pScroll->setMaximum(std::max(0, m_pScroll->maximum() - kRowHeight));
        else
            m_pScroll->setRange(0, 0);
        // Hidden rows collect at the end of the order, so the shown ones stay together at the top.
        MoveRowToPosition(row, rows - 1);
    }
}

// --- scrolling ---

void CAssetWindow::OnVScroll(int code, int position) {
    // One call moves the grid by one row at most; the page codes step just as the line codes do.
    const int pitch = Pitch();
    const int minimum = m_pScroll->minimum(), maximum = m_pScroll->maximum();
    switch (code) {
    case win::SB_LINEUP:
    case win::SB_PAGEUP:
        if (m_nScrollPos <= minimum) return;
        m_pGrid->OffsetTopRow(-1);
        m_nScrollPos -= pitch;
        break;
    case win::SB_LINEDOWN:
    case win::SB_PAGEDOWN:
        // Stops one pitch before the maximum; SetScrollRange adds that pitch to make up for it.
        if (m_nScrollPos + pitch >= maximum) return;
        m_pGrid->OffsetTopRow(1);
        m_nScrollPos += pitch;
        break;
    case win::SB_THUMBTRACK:
        // A drag counts once it is a full pitch away from the current place, and each message then
        // moves one row.
        if (position <= m_nScrollPos - pitch && m_nScrollPos - pitch >= minimum) {
            m_pGrid->OffsetTopRow(-1);
            m_nScrollPos -= pitch;
        } else if (position >= m_nScrollPos + pitch && m_nScrollPos + pitch < maximum) {
            m_pGrid->OffsetTopRow(1);
            m_nScrollPos += pitch;
        }
        break;
    default:
        return;
    }
    // Puts the bar back on a row boundary, even after a drag too short to move a row.
    m_pScroll->setValue(m_nScrollPos);
    m_pGrid->viewport()->update();
}

// --- popup and commands ---

std::unique_ptr<QMenu> CAssetWindow::BuildContextMenu() {
    using namespace DepthKit;
    // Built anew for each use, since its texts and check marks show the state at that moment. The
    // entries given full are those DoCommand carries out in the full form only.
    auto menu = std::make_unique<QMenu>(this);
    const bool full = !m_nShortForm;
    AddCommand(*menu, kCmdForm,
               full ? QStringLiteral("&Short Asset Display")
                    : QStringLiteral("&Full Asset Display"));
    menu->addSeparator();
    QMenu* columns = menu->addMenu(QStringLiteral("&Columns Visible"));
    for (int c = 0; c < kColumns; ++c) {
        QAction* a = AddCommand(*columns, kCommands[c], QString::fromLatin1(kItems[c]), full);
        a->setCheckable(true);
        a->setChecked(m_pGrid->GetColumnWidth(c) > 0);
    }
    QMenu* rows = menu->addMenu(QStringLiteral("&Rows Visible"));
    // Entries follow the display order, so the command number stands for a place and not for a row
    // index; ToggleRow turns it back. Rows past the last reserved command get no entry.
    for (int p = 0; p < int(m_pGrid->GetRowCount()) && kCmdFirstRow + p <= kCmdLastRow; ++p) {
        const int row = RowAt(p);
        QAction* a = AddCommand(*rows, kCmdFirstRow + p, m_pGrid->GetItemText(row, kName), full);
        a->setCheckable(true);
        a->setChecked(m_pGrid->GetRowHeight(row) != kHiddenRow);
    }
    AddCommand(*menu, kCmdGridLines,
               m_nGridLines ? QStringLiteral("Hide &Grid Lines")
                            : QStringLiteral("Show &Grid Lines"),
               full);
    AddCommand(*menu, kCmdHeader,
               m_pGrid->IsHeaderVisible() ? QStringLiteral("Hide &Header")
                                          : QStringLiteral("Show &Header"),
               full);
    AddToggle(*menu, kCmdCaption, FrameHasCaption(), "Show &Caption", "Hide &Caption");
    AddCommand(*menu, kCmdPriceFont,
               gApp.m_bAssetWindowPriceFont == 1
                   ? QStringLiteral("Switch to Normal Price Precision Font")
                   : QStringLiteral("Switch to Enlarged Price Precision Font"));
    menu->addSeparator();
    AddCommand(*menu, kCmdSysConfig, QStringLiteral("System Config&uration"));
    AddCommand(*menu, kCmdExport, QStringLiteral("&Export"));
    AddCommand(*menu, kCmdCopy, QStringLiteral("&Copy"));
    return menu;
}

void CAssetWindow::ShowContextMenu() {
    const std::unique_ptr<QMenu> menu = BuildContextMenu();
    // The menu gives no action when it is dismissed, and then nothing is run.
    if (const QAction* chosen = menu->exec(QCursor::pos())) DoCommand(chosen->data().toInt());
}

void CAssetWindow::DoCommand(int command) {
    // Tested here as well as in the menu, because commands also arrive through WM_COMMAND.
    const bool full = !m_nShortForm;
    const int rows = int(m_pGrid->GetRowCount());
    switch (command) {
    case kCmdStepUp:
        // Turns the order round by one: A, B, C becomes C, A, B, so the strip shows the previous
        // asset.
        if (rows > 1) MoveRowToPosition(RowAt(rows - 1), 0);
        break;
    case kCmdStepDown:
        // The opposite turn: A, B, C becomes B, C, A, which brings the next asset into the strip.
        if (rows > 1) MoveRowToPosition(RowAt(0), rows - 1);
        break;
    case kCmdPriceFont:
        SetPriceFont(gApp.m_bAssetWindowPriceFont != 1);
        break;
    case kCmdColumnBid:
    case kCmdColumnAsk:
    case kCmdColumnSpot:
    case kCmdColumnChange:
    case kCmdColumnPercent:
        if (full)
            for (int c = 0; c < kColumns; ++c)
                if (kCommands[c] == command) ToggleColumn(c);
        break;
    case kCmdSysConfig:
        ShowAppearanceSettings(kWndIndex, 0);
        break;
    case kCmdGridLines:
        if (full) ToggleGridLines();
        break;
    case kCmdExport: {
        m_pGrid->SelectRange(-1, -1, -1, -1);
        const QString path = zfs::UserPath(DepthKit::g_fnChooseExportFile(
            this, QString::fromLatin1(kExportName), QStringLiteral("csv"),
            QStringLiteral("Comma Separated Value Files (*.csv)")));
        if (path.isEmpty()) break;
        // A file that cannot be written gives the text back for the clipboard, as its box says.
        if (std::unique_ptr<QMimeData> data = m_pGrid->CopySelection(path, false))
            QApplication::clipboard()->setMimeData(data.release());
        break;
    }
    case kCmdCopy:
        m_pGrid->SelectRange(-1, -1, -1, -1);
        m_pGrid->viewport()->update();
        m_pGrid->OnEditCopy();
        break;
    case kCmdHeader:
        if (full) ToggleHeader();
        break;
    case kCmdForm:
        SwitchForm();
        break;
    case kCmdCaption: {
        const int caption = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
        // Read before ToggleCaption changes it; both the resize and the flag below need the
        // earlier state.
        const bool had = FrameHasCaption();
        ToggleCaption(0);
        if (CMDIChild* frame = GetFrame())
            frame->resize(frame->width(), frame->height() + (had ? -caption : caption));
        m_nCaptionShown = had ? 0 : 1;
        break;
    }
    default:
        // Row commands are a range without cases of their own; the offset from the first one is
        // the row's place in the display order.
        if (command >= kCmdFirstRow && command <= kCmdLastRow && full)
            ToggleRow(command - kCmdFirstRow);
        break;
    }
}

win::LRESULT CAssetWindow::OnNotifyMessage(win::LPARAM lParam) {
    const auto* nm = reinterpret_cast<const NMGRID*>(lParam);
    // Notifications from any other control are answered without being looked at.
    if (!nm || int(nm->hdr.idFrom) != kGridId) return 1;
    switch (int(nm->hdr.code)) {
    case GridNotify::RButtonDown:
        ShowContextMenu();
        return 1;
    case GridNotify::LButtonDown:
        // A click brings the row to the top, which makes it the one the short form shows. A
        // negative row means no row was hit.
        if (nm->row >= 0) MoveRowToPosition(nm->row, 0);
        return 1;
    case GridNotify::KeyDown:
        if (int(nm->extra) == win::VK_ESCAPE)
            CloseView();
        else if (int(nm->extra) == win::VK_UP)
            DoCommand(kCmdStepUp);
        else if (int(nm->extra) == win::VK_DOWN)
            DoCommand(kCmdStepDown);
        return 1;
    case GridNotify::ColumnToggle: {
        // Differs from ToggleColumn: the name column is accepted, the frame keeps its width, and a
        // column comes back at the header menu's width, 90 instead of 80 for the price change.
        const int c = nm->column;
        if (c >= 0 && c < kColumns)
            m_pGrid->SetColumnWidth(c, m_pGrid->GetColumnWidth(c) > 0 ? 0 : kHeaderMenuWidths[c],
                                    1);
        return 0;
    }
    case GridNotify::HeaderTip: {
        // For this notification extra is a pointer to the text to fill in. With a visible header
        // the column is already named, so the tip is left as it was.
        auto* text = reinterpret_cast<QString*>(nm->extra);
        if (text && nm->info == GridTip::Cell && !m_pGrid->IsHeaderVisible() && nm->column >= 0 &&
            nm->column < kColumns)
            *text = QString::fromLatin1(kHeadings[nm->column]);
        return 1;
    }
    default:
        return 1;
    }
}

void CAssetWindow::mousePressEvent(QMouseEvent* e) {
    // Reaches the menu from the parts of the window the grid does not cover; other presses go to
    // the base class.
    if (e->button() == Qt::RightButton && (e->modifiers() & Qt::ControlModifier)) {
        ShowContextMenu();
        return;
    }
    CMDIChildView::mousePressEvent(e);
}

// --- view operations ---

int CAssetWindow::GetOrderDefaults(OrderPreset* preset) {
    // Only the first visible market watch is asked. If there is none the preset is left as it
    // came, and the result is 1 all the same.
    for (int i = 0; i < gApp.m_WindowKinds.MaxInstances(kWndMarketWatch); ++i) {
        CMDIChildView* watch = CMDIChildView::InSlot(kWndMarketWatch, i);
        if (!watch || !watch->isVisible()) continue;
        watch->GetOrderDefaults(preset);
        // Set after the call, so that it replaces any source the market watch has entered.
        preset->source = kPresetSource;
        gApp.m_bAssetWindowMarker = 1;
        break;
    }
    return 1;
}

// Escape in the grid comes here.
void CAssetWindow::CloseView() {
    HandKeysBack();
}

void CAssetWindow::SetDefaultPlacement() {
    CMDIChild* frame = GetFrame();
    if (!frame) return;
    FramePlacement& p = frame->Placement();
    // Scaled with the screen factor while the strip's width is not: at factor 1 the strip runs
    // from 260 to 800.
    const int right = int(800 * gApp.m_fXFactor);
    // In the band above the market watch: a main frame whose bars are lower than the 72 pixels
    // this place was made for would have it cover the market watch's column headers.
    constexpr int kTop = 72, kBottom = 98;
    // A market watch that starts at 90 puts the strip at 64 to 90; one that starts at 98 or lower
    // down leaves it at 72 to 98.
    const int bottom = std::min(kBottom, gHandlerShell.GetMarketWatchDefaultTop());
    p.rect = FrameRect{right - 540, bottom - (kBottom - kTop), right, bottom};
    gApp.m_AssetWindowRect = p.rect;
    p.displayMode = kDisplayThemeShown;
    p.minWidth = 212;
    p.minHeight = 21;
    p.sizingMode = kSizeNone;
    p.hitTestMode = kHitDragByContent;
    p.stackLevel = kStackLevel;
    p.tabsState = kStateLockedOff;
    p.captionState = kStateHidden;
    p.flag52 = 1;
    p.titleLimit = 20;
    SetCaption(QStringLiteral("Asset Window"));
}

int CAssetWindow::GetWindowId() {
    // Depends on how many windows of this kind are open at the moment of the call, so the result
    // can differ between calls.
    return kWindowIdBase + gApp.m_WindowKinds.OpenCount(kWndIndex);
}

QStringList CAssetWindow::LayoutFields() const {
    // ApplyLayout reads these by index: form, header, column layout, grid lines, four widths from
    // 4, five row heights from 8, and three rectangles from 13. A field put in between would shift
    // the rest.
    QStringList f;
    f << QString::number(m_nShortForm) << QString::number(m_pGrid->IsHeaderVisible() ? 1 : 0);
    QString columns;
    m_pGrid->GetColumnLayout(columns);
    f << columns << QString::number(m_nGridLines);
    for (int c = kName; c <= kSpot; ++c)
        f << QString::number(m_pGrid->GetColumnWidth(c));
    // A row the grid does not have is written with the normal height, so the rectangles after it
    // keep their indexes.
    for (const int r : {0, 2, 3, 4, 5})
        f << QString::number(r < int(m_pGrid->GetRowCount()) ? m_pGrid->GetRowHeight(r)
                                                             : kRowHeight);
    f << RectText(m_pGrid->geometry()) << RectText(m_pUp->geometry())
      << RectText(m_pDown->geometry());
    return f;
}

int CAssetWindow::SaveLayout(int n) {
    // RestoreLayout builds the same name from the window's index, so n has to be that index for
    // the layout to be found again.
    return StoreLayoutValue(DepthKit::LayoutName(kLayoutPrefix, n),
                            FormatLayoutValue(LayoutFields()));
}

bool CAssetWindow::ApplyLayout(const QString& text) {
    const LayoutValue parsed = LayoutValue::Parse(text);
    const QStringList& f = parsed.fields;
    // Refused whole when any field is damaged: a half-applied layout is worse than none.
    if (!parsed.rect || !parsed.caption || f.size() < kLayoutFields - 3) return false;
    QRect grid, up, down;
    // Field 2 is left out because the column layout is text, not a number.
    for (int i : {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})
        if (!IsNumber(f[i])) return false;
    if (!ParseRectText(f[13], &grid) || !ParseRectText(f[14], &up) || !ParseRectText(f[15], &down))
        return false;
    // The first step that changes the window; the checks above must stay ahead of it.
    ApplyLayoutValue(text);
    m_nCaptionShown = *parsed.caption ? 1 : 0;
    const bool shortForm = f[0].toInt() != 0;
    m_pGrid->ShowHeader(f[1].toInt() == 1 ? 1 : 0);
    m_pGrid->SetColumnLayout(f[2]);
    m_nGridLines = f[3].toInt() == 1 ? 1 : 0;
    m_pGrid->SetHorzGridLines(m_nGridLines);
    // Only hidden columns are taken from these fields. Other widths are left as SetColumnLayout
    // set them.
    for (int c = kName; c <= kSpot; ++c)
        if (f[4 + c].toInt() == 0) m_pGrid->SetColumnWidth(c, 0, 1);
    // Must list the same rows in the same order as LayoutFields writes them.
    const int rowIndex[5] = {0, 2, 3, 4, 5};
    for (int i = 0; i < 5; ++i)
        if (f[8 + i].toInt() == kHiddenRow && rowIndex[i] < int(m_pGrid->GetRowCount()))
            m_pGrid->SetRowHeight(rowIndex[i], kHiddenRow);
    m_pGrid->setGeometry(grid);
    // The buttons are on screen in the short form only, and SwitchForm places them afresh when it
    // goes there.
    if (shortForm) {
        m_pUp->setGeometry(up);
        m_pDown->setGeometry(down);
    }
    m_nShortForm = shortForm ? 1 : 0;
    m_pUp->setVisible(shortForm);
    m_pDown->setVisible(shortForm);
    m_pScroll->setVisible(!shortForm);
    // Comes after the grid-lines flag is set, since the range is counted in pitches.
    SetScrollRange();
    return true;
}

QByteArray CAssetWindow::GetThemeState() {
    ThemeBlock b{};
    PutRect(b.grid, m_pGrid->geometry());
    PutRect(b.up, m_pUp->geometry());
    PutRect(b.down, m_pDown->geometry());
    b.shortForm = m_nShortForm;
    b.header = m_pGrid->IsHeaderVisible() ? 1 : 0;
    b.gridLines = m_nGridLines;
    QString columns, rows;
    m_pGrid->GetColumnLayout(columns);
    m_pGrid->GetRowLayout(rows);
    QByteArray texts;
    // ApplyThemeBlock takes the texts back in this order: columns, rows, caption.
    gHandler.PackStrings({columns, rows, GetCaption()}, kThemeTexts, texts);
    return QByteArray(reinterpret_cast<const char*>(&b), sizeof b) + texts;
}

bool CAssetWindow::ApplyThemeBlock(const QByteArray& state) {
    // A block too short for its numbers, with a rectangle out of shape or without its three
    // closed texts is refused whole.
    if (state.size() < qsizetype(sizeof(ThemeBlock))) return false;
    ThemeBlock b{};
    // Copied out because the bytes of the array need not be aligned for integers.
    std::memcpy(&b, state.constData(), sizeof b);
    QRect grid, up, down;
    if (!GetRect(b.grid, &grid) || !GetRect(b.up, &up) || !GetRect(b.down, &down)) return false;
    // Every text must be closed by its NUL before UnpackStrings is let loose on the rest of the
    // block.
    if (state.mid(sizeof b).count('\0') < kThemeTexts) return false;
    QStringList texts;
    gHandler.UnpackStrings(texts, state.constData() + sizeof b,
                           int(state.size() - qsizetype(sizeof b)), kThemeTexts);
    // The first change to the window; every refusal has returned by now.
    m_pUp->setGeometry(up);
    m_pDown->setGeometry(down);
    m_pGrid->setGeometry(grid);
    SetCaption(texts[2]);
    // Any non-zero flag counts as set and is kept as 1, since these members are saved again as
    // numbers.
    m_nShortForm = b.shortForm ? 1 : 0;
    m_nGridLines = b.gridLines ? 1 : 0;
    m_pGrid->ShowHeader(b.header ? 1 : 0);
    m_pGrid->SetColumnLayout(texts[0]);
    m_pGrid->SetRowLayout(texts[1]);
    return true;
}

void CAssetWindow::ApplyThemeState(const QByteArray* state) {
    // With no state, or one that is refused, the members keep their values, and the lines below
    // still bring buttons, bar and grid lines into step with them.
    if (state) ApplyThemeBlock(*state);
    m_pUp->setVisible(m_nShortForm != 0);
    m_pDown->setVisible(m_nShortForm != 0);
    m_pScroll->setVisible(m_nShortForm == 0);
    m_pGrid->SetHorzGridLines(m_nGridLines);
    SetScrollRange();
    CMDIChildView::ApplyThemeState(state);
}

int CAssetWindow::RestoreLayout() {
    const int index = gApp.m_WindowKinds.FindWindowIndex(kWndIndex, this);
    // A window that is not registered has no index to build a settings name from; this is the only
    // case that gives 0.
    if (index < 0) return 0;
    const QString name = DepthKit::LayoutName(kLayoutPrefix, index);
    CAppSettings settings;
    QString value;
    // A setting that cannot be read leaves the current layout in place.
    if (!settings.ReadCurrentUserValue(name, value)) return 1;
    // An empty or single-space value is replaced by the default layout and stored, so the next
    // restore finds it.
    if (value.isEmpty() || value == QLatin1String(" ")) {
        value = QString::fromLatin1(kDefaultLayout);
        StoreLayoutValue(name, value);
    }
    // The result is not used: a damaged text is refused whole and the window keeps the layout it
    // has.
    ApplyLayout(value);
    return 1;
}

int CAssetWindow::RowAt(int position) const {
    const std::vector<int>& order = m_pGrid->GetRowOrderArray();
    // A place outside the order gives -1 instead of reading past the array.
    return position >= 0 && position < int(order.size()) ? order[size_t(position)] : -1;
}
