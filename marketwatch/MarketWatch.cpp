// The market watch's view: its id and name, the grid with its columns, editors, colours and
// layout, the registry values that keep its look from one logon to the next, its timers, and
// its end.

#include "marketwatch/MarketWatch.h"

#include "controls/ControlStyles.h"
#include "controls/GEdit.h"
#include "controls/GGrid.h"
#include "localdb/LocalDB.h"
#include "marketwatch/MktWatchDBHandler.h"
#include "platform/win/MessageBox.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/Timers.h"
#include "platform/win/WinMessages.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/AppSettings.h"
#include "shell/ColourKinds.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/MDIChild.h"
#include "shell/ThemeHandler.h"
#include "shell/WindowCreator.h"

#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

using MW::Align;
using MW::kTypeNumber;
using MW::kTypePrice;
constexpr int kText = 3;
constexpr int kDate = 4;
constexpr int kStrike = 9;

// The row number is the column number by which SetupGrid, SetColumnAlignments and HeaderTip read
// this table. Moving a row means moving its width in kDefaultWidths and the matching MW::Col
// number too. A null second text means the column has no header tip, and kTypePrice is replaced in
// SetupGrid by the price type the user's setting selects.
constexpr MW::Column kColumns[MW::kColumnCount] = {
    {"Instrument", "Instrument Name", kText, Align::Left},
    {"Symbol", "Symbol", kText, Align::Left},
    {"Expiry", "Expiry Date", kDate, Align::Left},
    {"Strike", "Strike Price", kStrike, Align::Right},
    {"Option Type", "Option Type", kText, Align::Left},
    {"CA", "CA Level", kText, Align::Left},
    {"Match Type", nullptr, kText, Align::Left},
    {"Value Date", nullptr, kDate, Align::Left},
    {"Update Indicator", "Update Indicator", kText, Align::Centre},
    {"Buy Volume", "Buy Volume", kTypeNumber, Align::Right},
    {"Buy Yield", "Buy Yield", kTypePrice, Align::Right},
    {"Buy Price", "Buy Price", kTypePrice, Align::Right},
    {"Sell Price", "Sell Price", kTypePrice, Align::Right},
    {"Sell Yield", "Sell Yield", kTypePrice, Align::Right},
    {"Sell Volume", "Sell Volume", kTypeNumber, Align::Right},
    {"LTP", "Last Traded Price", kTypePrice, Align::Right},
    {"LTP Yield", "LTP Yield", kTypePrice, Align::Right},
    {"User Buy Qty", nullptr, kTypeNumber, Align::Right},
    {"User Sell Qty", nullptr, kTypeNumber, Align::Right},
    {"Spread", nullptr, kTypePrice, Align::Right},
    {"Money Indicator", "In The Money Indicator", kText, Align::Centre},
    {"Traded Quantity", "Traded Quantity", kTypeNumber, Align::Right},
    {"LTP Indicator", "Last Trade More Or Less Indicator", kText, Align::Centre},
    {"% Price Change", "Percentage Change From Prev Close", kTypeNumber, Align::Right},
    {"Price Change", "Price Change in Rupees", kTypeNumber, Align::Right},
    {"Contract OI", "Contract OI", kTypeNumber, Align::Right},
    {"Underlying OI", nullptr, kTypeNumber, Align::Right},
    {"High Price", "High Price", kTypeNumber, Align::Right},
    {"Low Price", "Low Price", kTypeNumber, Align::Right},
    {"CC", "Cost Of Carry", kTypeNumber, Align::Right},
    {"IV", "Implied Volatility", kTypeNumber, Align::Right},
    {"Delta", nullptr, kTypeNumber, Align::Right},
    {"Gamma", nullptr, kTypeNumber, Align::Right},
    {"Theta", nullptr, kTypeNumber, Align::Right},
    {"Vega", nullptr, kTypeNumber, Align::Right},
    {"Rho", nullptr, kTypeNumber, Align::Right},
};

// One width per column, in the order of kColumns. The -1 entries, at Value Date, Buy Yield and
// Sell Yield, go to the grid unchanged; the positive ones are minimums that SetDefaultColumnWidths
// raises to the heading's width.
constexpr int kDefaultWidths[MW::kColumnCount] = {64, 111, 86, 61, 26, 23, 36, -1, 23, 40, -1, 80,
                                                  80, -1,  55, 80, 80, 50, 50, 80, 39, 70, 23, 41,
                                                  64, 52,  23, 64, 64, 58, 58, 70, 70, 70, 70, 70};

// The colours a new market watch starts with, in the colour block's order.
constexpr std::array<win::COLORREF, CMarketWatch::ColourCount> kDefaultColours = {
    win::RGB(0, 0, 0),     win::RGB(255, 255, 255),    win::RGB(0, 0, 255),
    win::RGB(255, 0, 0),   win::RGB(255, 255, 255),    win::RGB(255, 255, 255),
    win::RGB(100, 150, 0), ColourKinds::kSysHighlight, win::RGB(255, 255, 255),
    win::RGB(100, 150, 0), win::RGB(81, 81, 81)};

// Colours SetupGrid gives the pairs until the colour block is applied.
constexpr win::COLORREF kWhite = win::RGB(255, 255, 255);
constexpr win::COLORREF kBlack = win::RGB(0, 0, 0);
constexpr win::COLORREF kBlue = win::RGB(0, 0, 255);
constexpr win::COLORREF kRed = win::RGB(255, 0, 0);
constexpr win::COLORREF kMagenta = win::RGB(255, 0, 255);

// The frame's default placement across, for an 800 x 600 screen (its top and bottom: the
// shell's GetMarketWatchDefaultTop and GetMarketWatchDefaultBottom).
constexpr int kFrameLeft = 1;
// Scaled by the application's horizontal factor in SetDefaultPlacement, with the fraction cut off:
// at a factor of 1.28 it becomes 1026. The left edge is not scaled.
constexpr int kFrameRight = 802;
// In the order minimum width, minimum height, maximum width, maximum height. The third entry is a
// placeholder, since SetDefaultPlacement takes the real screen width instead.
constexpr std::int32_t kFrameLimits[4] = {150, 150, 0 /* the screen width */, 650};
constexpr std::uint8_t kMarketWatchStackLevel = 15;
constexpr std::uint8_t kTitleLimit = 8;

// Frame state fields of "MW_CONTAINER" after the rectangle, caption and title.
constexpr int kTabsField = 0;
// Index into the fields ApplyLayoutValue returns; SaveLayout must hand its fields to
// FormatLayoutValue in this same order.
constexpr int kCurrentTabField = 1;
const QString kMarketWatchFieldEnd = QStringLiteral("|");

// Read anew at each call, because the settings kept through it belong to one market. OnDestroy
// takes it once, so that all it stores goes to the same market.
int CurrentMarket() {
    return gApp.m_nCurrentMarket;
}

// The ids of the open market watches by handle: written on the GUI thread, read by the broadcast
// subscription window's thread; the mutex guards the map.
struct WindowIds {
    std::mutex mutex;
    std::unordered_map<win::HWND, int> ids;
};
// Built at first use by whichever thread comes first; the language guarantees that a local static
// is initialised only once even when two threads arrive together.
WindowIds& TheWindowIds() {
    static WindowIds table;
    return table;
}

} // namespace

// Ties the two window kinds to their view classes, and gives the application's settings marker its
// two functions. Saving is marked in the state all market watches share, not in a single view.
void InstallMarketWatchWindows() {
    CWindowCreator::SetViewClass(kWndMarketWatch, &CMarketWatch::kClass);
    CWindowCreator::SetViewClass(kWndMktWatchDBHandler, &CMktWatchDBHandler::kClass);
    gApp.m_fnSettingsMarker.tempFileExists = [](int market) {
        return CMarketWatch::TempFileExists(market);
    };
    gApp.m_fnSettingsMarker.markSaving = [] { CMarketWatch::Process().settingsSaved = 1; };
}

const ViewClass CMarketWatch::kClass{
    "CMarketWatch", [] { return static_cast<CMDIChildView*>(new win::Final<CMarketWatch>); }};

// One state for the whole process: the count of live views, the pending close and delete requests,
// and the name for the next view. The destructor of the last view clears the requests and the
// name.
CMarketWatch::Shared& CMarketWatch::Process() {
    static Shared shared;
    return shared;
}

// --- construction ---

CMarketWatch::CMarketWatch() {
    m_nWindowKind = kWndMarketWatch;
    // Single shot, so each paint frame has to be started anew. When it runs out it releases the
    // grid's update lock, and changes gathered under the lock are painted together.
    m_PaintFrame.setSingleShot(true);
    m_PaintFrame.setTimerType(Qt::PreciseTimer);
    m_PaintFrame.setInterval(MW::kBroadcastPaintFrame);
    QObject::connect(&m_PaintFrame, &QTimer::timeout, this, [this] {
        if (m_pGrid) m_pGrid->LockUpdate(0, MW::kBroadcastPaintQueue);
    });
    // Must come first: the menu id, the pane id and the caption below are all taken from the id
    // and name it sets.
    AssignMarketWatchId();
    m_nMenuId = m_nId;
    SetPaneId(static_cast<std::int16_t>(m_nId));
    // Calls the base class directly, since this class's own SetCaption would also rename the entry
    // in the registry of market watches, which already holds the name.
    CMDIChildView::SetCaption(m_strName);
    OnMessage(win::WM_CREATE, [this](win::WPARAM, win::LPARAM) {
        OnCreate();
        return win::LRESULT(0);
    });
    OnMessage(win::WM_DESTROY, [this](win::WPARAM, win::LPARAM) {
        OnDestroy();
        return win::LRESULT(0);
    });
    OnMessage(win::WM_TIMER, [this](win::WPARAM id, win::LPARAM) {
        OnTimer(static_cast<unsigned>(id));
        return win::LRESULT(0);
    });
    OnMessage(win::WM_NOTIFY,
              [this](win::WPARAM w, win::LPARAM l) { return OnNotifyMessage(w, l); });
    OnMessage(win::WM_HSCROLL, [this](win::WPARAM w, win::LPARAM l) { return OnHScroll(w, l); });
    // A fitted column changes the grid's total width, and with it the scroll range the frame's bar
    // has to show.
    OnMessage(Msg::GridColumnsFitted, [this](win::WPARAM, win::LPARAM) {
        SyncFrameScrollBar();
        return win::LRESULT(0);
    });
    OnMessage(Msg::ColoursChanged, [this](win::WPARAM, win::LPARAM) {
        OnColoursChanged();
        return win::LRESULT(0);
    });
    OnMessage(Msg::TradedQtyUpdate,
              [this](win::WPARAM w, win::LPARAM l) { return OnUserQuantities(w, l); });
    InstallMessages();
}

CMarketWatch::~CMarketWatch() {
    Shared& shared = Process();
    // The count must fall with each view, because AssignMarketWatchId compares it with the number
    // of registered ids to decide whether to reuse an id or add one. Requests and a name left over
    // from the last view must not reach the next one.
    if (--shared.liveViews <= 0) {
        shared.liveViews = 0;
        shared.closeRequested = 0;
        shared.deleteRequested = 0;
        shared.nameToOpen.clear();
    }
}

// Chooses the id in one of two ways. While fewer views live than ids are registered, the view
// takes the next registered id; otherwise a new entry is added under nameToOpen. With ids 3 and 5
// registered, the first view gets 3, the second 5, and the third gets a new one.
void CMarketWatch::AssignMarketWatchId() {
    Shared& shared = Process();
    std::vector<std::uint32_t> ids;
    const int open = gHandler.GetMarketWatchIds(ids);
    int id;
    if (shared.liveViews < open) {
        // The views made while a logon restores its windows take the open ids in order.
        id = static_cast<int>(ids[static_cast<std::size_t>(shared.liveViews)]);
    } else {
        id = gHandler.AddMarketWatch(shared.nameToOpen, 20);
        // The user is told that the registry is full, but construction goes on.
        if (id == MW::kRegistryFull)
            win::MessageBox(0, QString::fromLatin1(MW::kPanesFull),
                            QString::fromLatin1(MW::kCaption), win::MB_OK);
        // A negative answer still carries a number; its absolute value is used, so the view does
        // not keep a negative id.
        id = id < 0 ? -id : id;
    }
    m_nId = id;
    // An id without a registered name gets one made from the number.
    if (!gHandler.GetMarketWatchName(id, m_strName))
        m_strName = QString::fromLatin1(MW::kNameFormat).arg(id);
    // Counted only after the id is chosen, since the count before this view is the index into the
    // registered ids.
    ++shared.liveViews;
    // The name serves one view only; left in place, the next new market watch would be registered
    // under it as well.
    shared.nameToOpen.clear();
}

int CMarketWatch::GetMWNumber(const CMDIChildView* view) {
    // The cast gives null for a null pointer and for a view of another class, and both are
    // answered with -1.
    const auto* watch = dynamic_cast<const CMarketWatch*>(view);
    return watch ? watch->m_nId : -1;
}

int CMarketWatch::IdOfWindow(win::HWND hwnd) {
    WindowIds& table = TheWindowIds();
    std::lock_guard lock(table.mutex);
    const auto it = table.ids.find(hwnd);
    // 0 can stand for an unknown window because OnCreate enters only ids above 0.
    return it == table.ids.end() ? 0 : it->second;
}

// --- creation ---

void CMarketWatch::OnCreate() {
    if (m_nId > 0) {
        WindowIds& table = TheWindowIds();
        std::lock_guard lock(table.mutex);
        // From here on IdOfWindow can resolve this window on the broadcast thread, until OnDestroy
        // removes the entry.
        table.ids[GetSafeHwnd()] = m_nId;
    }
    m_Colours.Attach(GetSafeHwnd());
    // 100 rows, or the recorded rows rounded up to whole growth steps.
    const int recorded = gHandler.GetMarketWatchRows(m_nId);
    int rows = MW::kInitialRows;
    // The integer division rounds up to whole steps. With a growth step of 50, for example, 130
    // recorded rows give (30 + 49) / 50 = 1 step and so 150 rows, while exactly 100 add nothing.
    if (recorded >= MW::kInitialRows)
        rows += (recorded - MW::kInitialRows + MW::kGrowStep - 1) / MW::kGrowStep * MW::kGrowStep;

    GridCreateParams params;
    params.rect = rect();
    params.parent = this;
    params.id = MW::kGridId;
    params.style = ctrl::WS_CHILD | ctrl::WS_VISIBLE | ctrl::WS_TABSTOP;
    params.rows = static_cast<std::uint32_t>(rows);
    params.columns = MW::kColumnCount;
    const QFont* font = gApp.m_pFonts[CAppData::kUserFontSlot].get();
    // When the application has no user font loaded, the window's own font is used.
    params.font = font ? font : &this->font();
    params.textColor = kWhite;
    params.backColor = kBlack;
    params.pair0Text = kWhite;
    params.pair0Back = kBlack;
    params.options = MW::kGridOptions;
    m_pGrid = new win::Final<CGGrid>(params);
    m_pGrid->m_fontHeightOffset = MW::kGridFontOffset;
    m_pGrid->SetOwner(GetSafeHwnd());
    m_pGrid->setObjectName(QString::number(MW::kGridId));

    SetupGrid();
    m_pGrid->SetSortConfirm(1);
    CAppSettings settings;
    QString defaultLayout;
    // The default layout of a market is recorded once: only when the value can be read and is
    // still empty does the layout the grid has after SetupGrid go into the settings. Later,
    // SetupGrid compares a user's layout with this text.
    if (settings.ReadUserValue(QString::fromLatin1(MW::kDefaultColumnsValue), defaultLayout,
                               CurrentMarket()) &&
        defaultLayout.isEmpty()) {
        m_pGrid->GetColumnLayout(defaultLayout);
        settings.WriteUserValue(QString::fromLatin1(MW::kDefaultColumnsValue), defaultLayout,
                                CurrentMarket());
    }
    m_pGrid->EnableFreezeMenu(1);
    // Set before LoadRowsOnce, so that the rows loaded below find their data words in place.
    m_pGrid->SetRowDataCount(MW::kRowDataWords);

    // While a logon is restoring its windows, the rows are not loaded here.
    if (!gApp.m_bRestoringWindows) LoadRowsOnce(1);

    // Drops land on the grid, not on the view around it, and the mask limits them to market watch
    // drags.
    m_DropTarget.m_pTargetWnd = m_pGrid.data();
    m_DropTarget.m_nMask = DragKind::MarketWatch;
    m_DropTarget.Register(m_pGrid);

    SetDefaultColours();
    QString lines;
    settings.ReadUserValue(QString::fromLatin1(MW::kGridLinesValue).arg(m_nId), lines,
                           CurrentMarket());
    // The choice has to be in the grid before OnColoursChanged below, which works out from the
    // grid's colours whether lines are shown. Any other stored value keeps the black lines
    // SetupGrid drew on a black background, which count as hidden.
    if (lines == QLatin1String("0"))
        m_pGrid->SetGridLineColor(m_pGrid->GetBkColor(), 0);
    else if (lines == QLatin1String("1"))
        m_pGrid->SetGridLineColor(m_Colours.Colour(GridLine), 0);
    OnColoursChanged();
}

// Prepares the grid before it has rows: headings, alignments, editors, column types, widths,
// temporary colours and the notifications this view relies on. The settings read here are those of
// the current market.
void CMarketWatch::SetupGrid() {
    CGGrid& grid = *m_pGrid;
    grid.SetGridLineColor(kBlack, 0);
    for (int c = 0; c < MW::kColumnCount; ++c)
        grid.SetColumnTitle(c, QString::fromLatin1(kColumns[c].title));
    SetColumnAlignments();
    ApplyEditors();

    CAppSettings settings;
    QString priceFont;
    // An empty setting counts as "1", so prices use the large type unless the user chose
    // otherwise. The choice touches only columns marked kTypePrice in kColumns; the rest keep the
    // type of their row.
    settings.ReadUserValue(QString::fromLatin1(MW::kPriceFontValue), priceFont, CurrentMarket());
    const int priceType = priceFont.isEmpty() || priceFont == QLatin1String("1")
                              ? MW::kTypeLargePrice
                              : MW::kTypeNumber;
    for (int c = 0; c < MW::kColumnCount; ++c)
        grid.SetColumnType(c, kColumns[c].type == kTypePrice ? priceType : kColumns[c].type);
    grid.SetHorzLineWidth(1);
    grid.SetVertLineWidth(1);

    // The user's layout of this market watch unless it is the default one.
    QString defaults;
    QString user;
    settings.ReadUserValue(QString::fromLatin1(MW::kDefaultColumnsValue), defaults,
                           CurrentMarket());
    settings.ReadUserValue(QString::fromLatin1(MW::kUserColumnsValue).arg(m_nId), user,
                           CurrentMarket());
    // The tests run in order, so RestoreColumnLayout is tried only for a layout that is the user's
    // own and while no theme is loading. If it fails, the default widths are set, so each path
    // leaves the columns with usable widths.
    if (user.isEmpty() || user == defaults || gApp.m_bThemeLoading == 1 ||
        !grid.RestoreColumnLayout(user))
        SetDefaultColumnWidths();

    grid.SetColorPair(kWhite, kBlue, 0);
    grid.SetColorPair(kBlack, kRed, 1);
    grid.SetColorPair(kBlack, kWhite, 2);
    grid.SetSelRowBkColor(kMagenta);
    grid.SetHighlightTicks(MW::kHighlightTicks);
    // These switches make the grid report to this view: finished edits, scrolls and header tips.
    grid.SetEndEditNotify(1);
    grid.SetScrollNotify(1);
    grid.SetBalloonTips(1);
    grid.SetHeaderTipNotify(1);
    grid.EnableSizeToFitMenu(1);
    // Horizontal scrolls go through the frame's scroll bar, and a fitted column is reported.
    grid.SetNoResizeMessage(0);

    // This timer drives the ageing of highlights in OnTimer. If it can't be started the user is
    // told, and the market watch opens without ageing.
    if (!win::SetTimer(GetSafeHwnd(), MW::kAgeTimer, MW::kAgeTimerMs)) Tell(MW::kAgeTimerFailed);
}

void CMarketWatch::SetColumnAlignments() {
    for (int c = 0; c < MW::kColumnCount; ++c) {
        // Translates the table's alignment into the grid's code; whatever is neither right nor
        // centre is left aligned.
        const int code = kColumns[c].align == Align::Right    ? GridAlign::Right
                         : kColumns[c].align == Align::Centre ? GridAlign::Centre
                                                              : GridAlign::Left;
        m_pGrid->SetAlignment(c, code, GridScope::Column);
    }
}

void CMarketWatch::SetDefaultColumnWidths() {
    // A shown column is at least as wide as its heading, so that no heading is cut.
    for (int c = 0; c < MW::kColumnCount; ++c) {
        const int width = kDefaultWidths[c];
        // Option Type has 26 in the table; if its heading needs 70 pixels, the column gets 70.
        // Instrument with 64 and a heading of 50 stays at 64. A width of zero or less is passed on
        // untouched, since raising it would give a width to a column that should have none.
        m_pGrid->SetColumnWidth(c, width > 0 ? std::max(width, m_pGrid->GetTitleWidth(c)) : width,
                                1);
    }
}

void CMarketWatch::ApplyEditors() {
    CGGrid& grid = *m_pGrid;
    // Instruments of the futures and options classes: whatever the listing gave (it answers 0
    // only when it found none).
    QStringList instruments;
    std::vector<InstrumentRecord> list;
    // Without a local database the list stays empty, and the Instrument editor is created with
    // nothing to choose from.
    if (gLocalDB) gLocalDB->GetAllInstruments(list);
    for (const InstrumentRecord& r : list)
        if (r.instrumentId > InstrumentIds::kLastCash) instruments << FieldString(r.instrumentName);
    struct Editor {
        int column;
        GridColumnEditSpec spec;
        int limit; // characters; 0 none
        bool upper;
    };
    // One row per editable contract column. The value lists are single strings; the instruments
    // are joined with line feeds for it. Strike and CA level are not forced to upper case, as they
    // take numbers.
    const Editor editors[] = {
        {MW::Col::Instrument, {instruments.join(u'\n'), CGEdit::KindValueList, 1, 3}, 0, true},
        {MW::Col::Symbol, {QString(), CGEdit::KindFree, 1, -1}, MW::kSymbolChars, true},
        {MW::Col::Expiry, {QString(), CGEdit::KindDate, 0, -1}, 0, true},
        {MW::Col::Strike, {QString(), CGEdit::KindDecimal37, 0, -1}, MW::kStrikeChars, false},
        {MW::Col::OptionType,
         {QString::fromLatin1(MW::kOptionTypes), CGEdit::KindValueList, 0, 3},
         0,
         true},
        {MW::Col::CaLevel, {QString(), CGEdit::KindDigits, 0, -1}, MW::kCaLevelChars, false},
    };
    for (const Editor& e : editors) {
        grid.SetColumnEdit(e.column, &e.spec);
        // The editor can be fetched only after SetColumnEdit has created it. A column that yields
        // none is skipped, and the others are still set up.
        CGEdit* edit = grid.GetColumnEdit(e.column);
        if (!edit) continue;
        if (e.upper) edit->SetStyle(ctrl::WS_CHILD | ctrl::ES_UPPERCASE);
        if (e.limit) edit->SetLimitText(e.limit);
    }
    // These extras suit single editors and so stand outside the table. Each one is fetched again
    // and tested for null, as in the loop.
    if (CGEdit* strike = grid.GetColumnEdit(MW::Col::Strike)) strike->EnableNumericCheck();
    if (CGEdit* instrument = grid.GetColumnEdit(MW::Col::Instrument)) {
        instrument->SetTypeAhead(1);
        instrument->SetListWrap(1);
    }
    if (CGEdit* type = grid.GetColumnEdit(MW::Col::OptionType)) type->SetListWrap(1);
}

// --- colours ---

void CMarketWatch::SetDefaultColours() {
    // The defaults pass through Resolve because one of them is the marker kSysHighlight and not a
    // plain RGB value.
    m_Colours.Set(ColourKinds::Resolve(kDefaultColours));
}

bool CMarketWatch::GridLinesShown() const {
    // There is no separate switch for the lines: they count as hidden when drawn in the background
    // colour. Code that changes either colour has to keep this in mind.
    return m_pGrid && m_pGrid->GetGridLineColor() != m_pGrid->GetBkColor();
}

void CMarketWatch::OnColoursChanged() {
    // The colour block is attached in OnCreate before the grid is created, so a change may be
    // announced while there is no grid.
    if (!m_pGrid) return;
    CGGrid& grid = *m_pGrid;
    const CColourBlock::Colours c = m_Colours.Get();
    // Must come before SetBkColor. Hidden lines, black on black, must turn white when the
    // background becomes white; if the background changed first, black lines on white would be
    // taken for shown ones and appear on the screen.
    grid.SetGridLineColor(GridLinesShown() ? c[GridLine] : c[NormalBack], 0);
    grid.SetTextColor(c[NormalText]);
    grid.SetBkColor(c[NormalBack]);
    grid.SetColorPair(c[Pair0Text], c[Pair0Back], 0);
    grid.SetColorPair(c[Pair1Text], c[Pair1Back], 1);
    grid.SetSelRowBkColor(c[SelectedBack]);
    grid.SetRangeSelTextColor(c[RangeText]);
    grid.SetRangeSelBkColor(c[RangeBack]);
    // Pair 3 has no text colour of its own in the block and borrows the normal one.
    grid.SetColorPair(c[NormalText], c[Pair3Back], 3);
    // Paints at once and does not wait for the event loop, so the grid is in its new colours
    // before the tabs follow.
    grid.viewport()->repaint();
    SetTabColors(win::ToQColor(c[NormalBack]), win::ToQColor(c[NormalText]));
}

// --- caption, placement and layout ---

int CMarketWatch::SetCaption(const QString& text) {
    // A refused name leaves everything as it was: the stored name, the settings and the caption.
    if (!gHandler.RenameMarketWatch(m_nId, text)) return 0;
    // A new name is kept in the settings at once, as the store keeps new rows.
    if (text != m_strName) CAppSettings().WritePaneInfo(CurrentMarket());
    // Replaced only after the comparison above, which needs the old name to tell whether the
    // settings must be written.
    m_strName = text;
    return CMDIChildView::SetCaption(text);
}

void CMarketWatch::SetDefaultPlacement() {
    // Built from the number of market watches open at this moment, so with two open the key is
    // MW2. It is set even when there is no frame to place.
    m_strThemeKey = QStringLiteral("MW%1").arg(gApp.m_WindowKinds.OpenCount(kWndMarketWatch));
    CMDIChild* frame = GetFrame();
    if (!frame) return;
    const QSize screen = gApp.ScreenSize();
    FramePlacement& p = frame->Placement();
    p.rect.left = kFrameLeft;
    p.rect.top = gHandlerShell.GetMarketWatchDefaultTop();
    p.rect.right = static_cast<int>(kFrameRight * gApp.m_fXFactor);
    p.rect.bottom = gHandlerShell.GetMarketWatchDefaultBottom();
    // The application keeps the default rectangle as well, so both copies must be set from the
    // same values.
    gApp.m_MarketWatchRect = p.rect;
    frame->setWindowTitle(QString::fromLatin1(MW::kFrameTitle));
    m_bGridLines = 1;
    m_strLayout = QString::fromLatin1(MW::kDefaultLayout);
    p.minWidth = kFrameLimits[0];
    p.minHeight = kFrameLimits[1];
    // The width limit follows the actual screen, while the height limit stays fixed.
    p.maxWidth = screen.width();
    p.maxHeight = kFrameLimits[3];
    p.hitTestMode = kHitDragByContent;
    p.sizingMode = 3; // every border sizes the market watch
    p.stackLevel = kMarketWatchStackLevel;
    p.displayMode = kDisplayStays;
    p.tabsState = kStateShown;
    p.flag48 = 0;
    p.flag49 = 0;
    p.captionState = kStateHidden;
    p.flag52 = 1;
    p.titleLimit = kTitleLimit;
    p.selectedTab = 0;
}

// The state is a 4-byte flag for the grid lines followed by the packed column layout. Taking it
// also refreshes m_bGridLines and m_strLayout from the grid, so these members match what was
// saved. Without a grid the state is empty.
QByteArray CMarketWatch::GetThemeState() {
    if (!m_pGrid) return {};
    m_bGridLines = GridLinesShown() ? 1 : 0;
    m_pGrid->GetColumnLayout(m_strLayout);
    QByteArray packed;
    gHandler.PackStrings(QStringList{m_strLayout}, 1, packed);
    QByteArray state(sizeof(std::int32_t), '\0');
    const std::int32_t flag = m_bGridLines;
    // Copied as raw bytes in the machine's own byte order, so a reader has to take it back the
    // same way.
    std::memcpy(state.data(), &flag, sizeof flag);
    return state + packed;
}

int CMarketWatch::RestoreLayout() {
    const int n = gApp.m_WindowKinds.FindWindowIndex(kWndMarketWatch, this);
    // A view that is not in the window table has no number to find its values by, so nothing is
    // restored.
    if (n < 0) return 0;
    // The container value has no number in its name and is common to all market watches; only the
    // pane value read further down is kept per window.
    const QString value = LoadLayoutValue(QString::fromLatin1(MW::kContainerValue),
                                          QString::fromLatin1(MW::kContainerDefault));
    const QStringList fields = ApplyLayoutValue(value);
    if (fields.size() > kTabsField) {
        // Tabs are switched only when the stored state differs from the present one, and a field
        // other than 0 or 1 changes nothing.
        if (fields[kTabsField] == QLatin1String("0") && AreTabsVisible()) HideTabs(0);
        if (fields[kTabsField] == QLatin1String("1") && !AreTabsVisible()) ShowTabs();
    }
    CMDIChild* frame = GetFrame();
    bool ok = false;
    // value() gives an empty string when the field is missing, the conversion then fails, and the
    // selected tab stays as it is.
    const int tab = fields.value(kCurrentTabField).toInt(&ok);
    if (frame && ok && tab >= 0) {
        frame->SelectTab(tab);
        frame->OnTabSelChange();
    }
    CAppSettings settings;
    QString lines;
    // If no value is stored for this window, the lines stay as OnCreate left them.
    if (m_pGrid &&
        settings.ReadCurrentUserValue(QString::fromLatin1(MW::kPaneValue).arg(n), lines)) {
        const QString flag = lines.section(kMarketWatchFieldEnd, 0, 0);
        // A blank flag counts as shown. SaveLayout writes 1 or 0 followed by the field end, so
        // "0|" hides the lines while an empty value shows them.
        const bool blank = flag.isEmpty() || flag == QLatin1String(" ");
        if (blank || flag == QLatin1String("1"))
            m_pGrid->SetGridLineColor(m_Colours.Colour(GridLine), 1);
        else if (flag == QLatin1String("0"))
            m_pGrid->SetGridLineColor(m_pGrid->GetBkColor(), 1);
    }
    return 1;
}

int CMarketWatch::SaveLayout(int) {
    const int n = gApp.m_WindowKinds.FindWindowIndex(kWndMarketWatch, this);
    CMDIChild* frame = GetFrame();
    // With no frame, or no tab selected, tab 0 is stored, so RestoreLayout always reads a valid
    // number from what is written here.
    const int tab = frame ? frame->GetCurrentTab() : -1;
    const QString value =
        FormatLayoutValue({QString::number(GetTabsFlag()), QString::number(tab < 0 ? 0 : tab)});
    // If the common value can't be stored, the grid line flag is not written either and the caller
    // gets 0.
    if (!StoreLayoutValue(QString::fromLatin1(MW::kContainerValue), value)) return 0;
    CAppSettings().WriteCurrentUserValue(QString::fromLatin1(MW::kPaneValue).arg(n),
                                         QString::number(GridLinesShown() ? 1 : 0) +
                                             kMarketWatchFieldEnd);
    return 1;
}

// --- size, focus and the frame's scroll bar ---

void CMarketWatch::resizeEvent(QResizeEvent* e) {
    CMDIChildView::resizeEvent(e);
    // The view can be resized before WM_CREATE has made the grid; OnCreate then gives the grid the
    // size the view has by that time.
    if (m_pGrid) m_pGrid->setGeometry(rect());
}

void CMarketWatch::OnSetFocus() {
    CMDIChildView::OnSetFocus();
    // Ctrl+Tab goes from here to the outstanding orders list.
    gApp.m_bMarketWatchHadFocus = 1;
    if (!m_pGrid) return;
    // The view takes no keys itself and hands the focus on to the grid.
    m_pGrid->setFocus(Qt::OtherFocusReason);
    int row = m_pGrid->GetCurRow();
    // A missing current row, or one past the end, becomes row 0: with 100 rows, both -1 and 120
    // select the first.
    if (row < 0 || row >= static_cast<int>(m_pGrid->GetRowCount())) row = 0;
    m_pGrid->SelectRow(row, 1);
}

void CMarketWatch::SyncFrameScrollBar() {
    CMDIChild* frame = GetFrame();
    QScrollBar* bar = frame ? frame->TabScrollBar() : nullptr;
    if (!bar || !m_pGrid) return;
    const QScrollBar* own = m_pGrid->horizontalScrollBar();
    // The range goes before the value because a Qt slider clamps its value to the range it has: a
    // bar still ending at 100 would cut a value of 250 down to 100.
    bar->setRange(own->minimum(), own->maximum());
    bar->setPageStep(own->pageStep());
    bar->setSingleStep(own->singleStep());
    bar->setValue(own->value());
}

win::LRESULT CMarketWatch::OnHScroll(win::WPARAM wParam, win::LPARAM lParam) {
    // Matches the bar to the grid first, whoever sent the message, so range and page are current
    // before any scrolling.
    SyncFrameScrollBar();
    CMDIChild* frame = GetFrame();
    QScrollBar* bar = frame ? frame->TabScrollBar() : nullptr;
    // Only a scroll that names the frame's bar as its sender moves the grid. Any other is the grid
    // reporting its own scroll, and the sync above has already dealt with it; passing it back
    // would scroll twice.
    if (m_pGrid && bar && lParam == reinterpret_cast<win::LPARAM>(bar)) {
        // As in any WM_HSCROLL, the low word is the scroll code and the high word the thumb
        // position.
        m_pGrid->OnHScroll(win::LOWORD(wParam), win::HIWORD(wParam), true);
        // The grid may stop at a different place than the bar asked for, so the bar takes the
        // value the grid ended at.
        bar->setValue(m_pGrid->horizontalScrollBar()->value());
    }
    return 0;
}

// --- notifications and timers ---

const char* CMarketWatch::HeaderTip(int column) {
    // The range test guards the table access. Null means no tip, both for a foreign column number
    // and for a column without one.
    return MW::IsColumn(column) ? kColumns[column].tip : nullptr;
}

void CMarketWatch::OnTimer(unsigned id) {
    // The quote timer is used as a single wait: when it fires, requests are allowed again. Timers
    // of this kind repeat until killed, so it is stopped here.
    if (id == MW::kQuoteTimer) {
        m_bRequestAllowed = 1;
        if (!win::KillTimer(GetSafeHwnd(), MW::kQuoteTimer)) Tell(MW::kQuoteTimerNotKilled);
        return;
    }
    if (id != MW::kAgeTimer || !m_pGrid) return;
    // Ageing can change many cells; between the lock and its release they are gathered and do not
    // paint one by one.
    m_pGrid->LockUpdate(1, GridDefaults::QueueLimit);
    m_pGrid->AgeHighlights();
    m_pGrid->LockUpdate(0, GridDefaults::QueueLimit);
    // The contract cells of the current row keep their change colours.
    const int row = m_pGrid->GetCurRow();
    // Done after the ageing, which would otherwise fade these cells as well. The current row can
    // be -1 or lie past the end of the grid, and then no cell is touched.
    if (row >= 0 && row < static_cast<int>(m_pGrid->GetRowCount()))
        for (int c = MW::Col::Instrument; c <= MW::Col::CaLevel; ++c)
            m_pGrid->SetItemHighlight(row, c, 1);
}

int CMarketWatch::Tell(const char* text) const {
    return win::MessageBox(GetSafeHwnd(), QString::fromLatin1(text),
                           QString::fromLatin1(MW::kCaption), win::MB_OK);
}

// --- destruction ---

void CMarketWatch::OnDestroy() {
    {
        // No broadcast is meant for it from now on.
        WindowIds& table = TheWindowIds();
        // The lock covers only the removal and ends with the block, so the broadcast thread is not
        // kept waiting while the theme file is written further down.
        std::lock_guard lock(table.mutex);
        table.ids.erase(GetSafeHwnd());
    }
    // Runs after the id is gone from the table. In the other order, the broadcast thread could
    // still find the window and queue a message just after the queue had been emptied.
    FreeQueuedMessages();
    Shared& shared = Process();
    const int market = CurrentMarket();
    // The theme is written only when this market watch itself is being closed or deleted, not when
    // it goes down for another reason.
    if (shared.closeRequested || shared.deleteRequested) {
        // The arrangement with this market watch changed is kept as the user's modified theme.
        CThemeHandler themes;
        QString name = gApp.m_strThemeName;
        const QString modified = QStringLiteral(" (Modified)");
        // The suffix is added once: "Blue" becomes "Blue (Modified)", and a second change keeps
        // that name.
        if (!name.endsWith(modified)) name += modified;
        std::uint32_t checksum = 0;
        // The name, the checksum and the default theme change only after the file was written, so
        // that they never refer to a theme that is not on disk.
        if (themes.WriteThemeFile(name,
                                  themes.GetUserFolder() + QLatin1Char('\\') +
                                      themes.GetThemeFileName(market, false),
                                  1, checksum, kThemeWrite, 0)) {
            gApp.m_strThemeName = name;
            gApp.m_nThemeChecksum = checksum;
            CAppSettings().WriteDefaultTheme(name, market);
        }
    }
    // The index of the last row: 99 for 100 rows and -1 for a grid without rows. Without a grid it
    // is 0.
    const int last = m_pGrid ? static_cast<int>(m_pGrid->GetRowCount()) - 1 : 0;
    const int neither = !shared.closeRequested && !shared.deleteRequested;
    // Has to read the two request flags before they are cleared below. Exactly when both are 0 is
    // neither set, which tells the store that the window simply went away.
    RequestStore(0, last, m_nId, shared.closeRequested, shared.deleteRequested, neither,
                 m_bReloadOnClose, market);
    // The flags are shared by all market watches, so they are cleared here; otherwise the next one
    // to be destroyed would be treated as closed or deleted too.
    shared.closeRequested = 0;
    shared.deleteRequested = 0;
    // Posted, not sent, so the destruction does not wait for the subscription window. The message
    // carries the id by value and needs nothing from this view once it is gone.
    win::PostMessage(SubscriptionWindow(), Msg::UnsubscribeAllAssets,
                     static_cast<win::WPARAM>(m_nId), 0);
}
