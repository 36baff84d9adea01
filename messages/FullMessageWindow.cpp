/*
 * Shows a market's stored messages page by page in a one-column grid, reading each page from the
 * local database with the offline filter applied. Opening, a market switch and an accepted filter
 * lead to the last page; from there the paging keys query relative to m_TopEntry and
 * m_BottomEntry, the oldest and newest messages on display, so each new page must update both.
 * Keys and right clicks reach the window as grid notifications, and menu choices pass through one
 * command switch that copies, exports or prints lines. A market switch changes gFullMessageMarket
 * and posts the open message, which makes ShowView pick the market again.
 */
#include "messages/FullMessageWindow.h"

#include "controls/ControlStyles.h"
#include "controls/GGrid.h"
#include "controls/GTabCtrl.h"
#include "localdb/LocalDB.h"
#include "messages/MessageLineKit.h"
#include "messages/OfflineMsgFilterDlg.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/VirtualKeys.h"
#include "platform/win/WinMessages.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/AppSettings.h"
#include "shell/ColourKinds.h"
#include "shell/CommandIds.h"
#include "shell/MDIChild.h"
#include "shell/MainFrameAccess.h"
#include "shell/SysConfiguration.h"
#include "shell/WindowKinds.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>

#include <algorithm>
#include <limits>

// Shared by the windows of this kind and kept when one closes. It is the market ShowView prefers
// and the point from which SwitchMarket steps on; it stays unchanged when ShowView falls back to
// the current market.
int16_t gFullMessageMarket = 1;

namespace {

constexpr int kColourCount = 3; // back, text, grid line
constexpr int kBack = 0, kText = 1, kGridLine = 2;
constexpr int kGridFontSlot = 2;
// Above the strips the themes keep shown over the market watch (the asset strip's level is 55),
// which would hide the ends of its lines; order windows brought up still come in front.
constexpr uint8_t kFullMessageStackLevel = 56;
constexpr win::COLORREF kLightGrey = win::RGB(192, 192, 192);
constexpr int kTabWidth = 33, kTabHeight = 23, kTabStripWidth = 23;
constexpr double kTabStripPerMarket = 62.7;
constexpr int kTabStripShortening = 10;

// The directions of a page query.
enum Direction { kOlder = 1, kNewer = 2, kFirst = 3, kLast = 4 };

// Clamping keeps loops over e.lines inside the record: a stored count of -1 gives 0 lines, and one
// above kLines gives kLines.
int LinesOf(const MessageRow& e) {
    return std::clamp<int>(e.lineCount, 0, MessageRecord::kLines);
}

// Whether the calling thread has opened the market's individual database.
bool DatabaseOpen(int market) {
    // The range check must come first, since the market is used as an array index below.
    if (market < 0 || market >= kNumMarkets) return false;
    const int slot = gApp.GetThreadSlot(win::GetCurrentThreadId());
    return slot >= 0 && slot < CAppData::kThreadSlots && gApp.m_bIndividualDbOpen[slot][market];
}

} // namespace

const ViewClass CFullMessageWindow::kClass{
    "CFullMessageWindow",
    [] { return static_cast<CMDIChildView*>(new win::Final<CFullMessageWindow>); }};

// ExportLines passes this chooser on. Being static, a replacement applies to every window of the
// class.
std::function<QString(QWidget*, const QString&)> CFullMessageWindow::s_fnChooseExportFile =
    MessageLineKit::AskExportFile;

// Starts with the market after the given one, wraps round and tests the given one last. With four
// markets and from = 2 the order is 3, 0, 1, 2, so a sole logged-on market returns itself; -1
// means that none is logged on.
int CFullMessageWindow::NextLoggedOnMarket(int from) {
    for (int step = 1; step <= kNumMarkets; ++step) {
        const int market = (from + step) % kNumMarkets;
        if (gApp.m_Sessions[market].m_bLoggedOn) return market;
    }
    return -1;
}

CFullMessageWindow::CFullMessageWindow()
    : m_Colours(kColourCount), m_pOfflineFilter(std::make_unique<COfflineMsgFilterDlg>()) {
    m_nWindowKind = kWndFullMessage;
    m_nMarket = int16_t(gApp.m_nCurrentMarket);
    if (const ColourKinds::KindColours* kind = ColourKinds::Find(kWndFullMessage))
        m_Colours.Set(ColourKinds::Resolve(kind->reset));
    m_Colours.Attach(CreateHandle());
    // Horizontal lines stay switched on in the grid even when the user hides them; ApplyColours
    // hides them by drawing them in the background colour.
    OnMessage(Msg::ColoursChanged, [this](win::WPARAM, win::LPARAM) {
        ApplyColours();
        m_pGrid->SetHorzGridLines(1);
        m_pGrid->viewport()->update();
        update();
        return win::LRESULT(0);
    });
    OnMessage(win::WM_NOTIFY, [this](win::WPARAM, win::LPARAM l) { return OnGridNotify(l); });
    // The open (Ctrl+F10, a market switch) shows the last page of the window's market.
    OnMessage(Msg::OpenWindow, [this](win::WPARAM w, win::LPARAM) {
        return win::LRESULT(ShowView(int(w), nullptr));
    });

    GridCreateParams p;
    p.rect = QRect(0, 0, std::max(1, gApp.ScreenSize().width()), Rows() * kRowHeight);
    p.parent = this;
    p.id = kGridId;
    p.style = ctrl::WS_CHILD | ctrl::WS_VISIBLE | ctrl::WS_TABSTOP;
    p.rows = Rows();
    p.columns = 1;
    p.font = gApp.m_pFonts[kGridFontSlot].get();
    p.textColor = Colour(kText);
    p.backColor = Colour(kBack);
    p.pair0Text = Colour(kText);
    p.pair0Back = Colour(kBack);
    p.options = kGridOptions;
    m_pGrid = new win::Final<CGGrid>(p);
    m_pGrid->SetColumnWidth(0, p.rect.width(), 1);
    m_pGrid->SetHorzGridLines(1);
    m_pGrid->SetGridLineColor(kLightGrey, 0);
    // The grid takes the keyboard focus, so the window's keys and the context menu depend on these
    // two notifications, which OnGridNotify receives.
    m_pGrid->SetKeyDownNotify(1);
    m_pGrid->SetRButtonDownNotify(1);
    // Tells Qt not to erase the background before painting, which obliges paintEvent to fill the
    // whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Defined here, where the filter dialog's header is included, because unique_ptr needs the
// complete type to delete it.
CFullMessageWindow::~CFullMessageWindow() = default;

// The filter dialog owns the criteria. Queries read them from here each time, so an accepted
// change takes effect with the next query and needs no copying.
std::vector<OfflineMsgCriterion>& CFullMessageWindow::Criteria() {
    return m_pOfflineFilter->Criteria();
}

// The page size used for the grid's rows, its height and the database reads. The lower bound of 1
// keeps row 0 available for the download line even if the setting is 0.
int CFullMessageWindow::Rows() const {
    return std::max(1, gApp.m_nFullMsgLines);
}

// --- pages ---

int CFullMessageWindow::ShowView(int, const void*) {
    // Falls back to the current market when the calling thread has not opened the preferred
    // market's individual database.
    m_nMarket =
        DatabaseOpen(gFullMessageMarket) ? gFullMessageMarket : int16_t(gApp.m_nCurrentMarket);
    m_bGridLines = m_bSavedGridLines;
    // The frame layout counts the lines when it places the window, after the window was made.
    LayoutGrid();
    // A selection is held as row numbers, and those rows are about to get other text.
    m_pGrid->ClearRangeSelection();
    if (CMDIChild* frame = GetFrame()) frame->raise();
    setFocus();
    ApplyColours();
    // While messages download, the database is not read: the grid is emptied and row 0 carries a
    // centred notice. OnKeyDown tests the same flag and then accepts just the market switch and
    // Escape.
    if (gApp.m_bMsgDownload) {
        for (int row = 0; row < Rows(); ++row)
            m_pGrid->SetItemText(row, 0, QString(), 0);
        m_pGrid->SetItemAlign(0, 0, GridAlign::Centre);
        m_pGrid->SetItemText(0, 0, QString::fromLatin1(kDownloadLine), 0);
        return 1;
    }
    // Undoes the centring a previous open during a download may have left on row 0.
    m_pGrid->SetItemAlign(0, 0, GridAlign::Left);
    ShowLastPage();
    UpdateMarketTabs();
    return 1;
}

// Creates the tab strip on first use, rebuilds its tabs when the number of logged-on markets
// differs from the tabs held, and then selects the tab of the market shown.
void CFullMessageWindow::UpdateMarketTabs() {
    if (!m_pMarketTabs) {
        m_pMarketTabs = new win::Final<CGTabCtrl>(this);
        m_pMarketTabs->setShape(QTabBar::RoundedEast);
        m_pMarketTabs->SetPaintStyle(CGTabCtrl::Boxes);
        connect(m_pMarketTabs, &CGTabCtrl::selChanged, this, [this] { SwitchMarket(); });
    }
    // Set before the rebuild, because SetTabData is handed the addresses of these two members.
    m_TabBack = win::ToQColor(Colour(kBack));
    m_TabText = win::ToQColor(Colour(kText));
    if (int(m_TabMarkets.size()) != gApp.GetLoggedOnMarketCount()) {
        // Rebuilding the tabs moves the selection: that is no user's market switch.
        const QSignalBlocker quiet(m_pMarketTabs);
        while (m_pMarketTabs->count() > 0)
            m_pMarketTabs->DeleteItem(0);
        // m_TabMarkets translates a tab position into a market number. If markets 0 and 3 are
        // logged on, it holds {0, 3}, and market 3 is found at tab 1.
        m_TabMarkets.clear();
        for (int market = 0; market < kNumMarkets; ++market) {
            if (!gApp.m_Sessions[market].m_bLoggedOn) continue;
            const int place = m_pMarketTabs->addTab(CAppData::GetMarketName(market));
            m_pMarketTabs->SetTabData(place, &m_TabBack, &m_TabText);
            m_TabMarkets.push_back(market);
        }
        m_pMarketTabs->SetItemSize(kTabWidth, kTabHeight);
        const int n = int(m_TabMarkets.size());
        // The strip's height grows with the tabs: one market gives 62 - 10 = 52, two give 125 - 10
        // = 115. Without any, the result would be -10, hence the lower bound of 0.
        m_pMarketTabs->setGeometry(width() - kTabStripWidth, 0, kTabStripWidth,
                                   std::max(0, int(n * kTabStripPerMarket) - kTabStripShortening));
        m_pMarketTabs->setVisible(n > 0);
        // Must follow setVisible, since the grid's width depends on whether the strip is hidden.
        LayoutGrid();
    }
    const auto shown = std::find(m_TabMarkets.begin(), m_TabMarkets.end(), int(m_nMarket));
    if (shown != m_TabMarkets.end()) m_pMarketTabs->SetCurSel(int(shown - m_TabMarkets.begin()));
    m_pMarketTabs->update();
}

// Fills entries with one page read from the anchor message in the given direction and returns
// their number. The callers rely on the order: kLast and kOlder deliver the newest message first,
// kFirst and kNewer the oldest first.
int CFullMessageWindow::Query(int direction, const MessageRow& from,
                              std::vector<MessageRow>& entries, int* beginningReached) {
    const std::span<const OfflineMsgCriterion> criteria(Criteria());
    gLocalDB->ReadLDBMessages(
        from.time, Rows(), entries, beginningReached, from.seqLow, from.seqHigh, direction,
        m_nMarket,
        [criteria](const MessageRecord& r) { return MatchOfflineMsgFilter(criteria, r); });
    // A page holds whole messages only.
    int lines = 0;
    for (const MessageRow& e : entries)
        lines += LinesOf(e);
    // Removes the message read last, the one furthest from the anchor. With 10 rows and three
    // messages of 4 lines, 12 lines are too many, so two messages with 8 lines remain. Just one
    // message is removed, so the read must not overshoot by more than one.
    if (lines > Rows() && !entries.empty()) entries.pop_back();
    return int(entries.size());
}

void CFullMessageWindow::ShowLastPage() {
    std::vector<MessageRow> entries;
    MessageRow newest;
    // The largest possible time as anchor puts no stored message after it, so the read starts from
    // the newest.
    newest.time = std::numeric_limits<int32_t>::max();
    if (Query(kLast, newest, entries, nullptr) == 0) {
        // Makes OnKeyDown ignore the paging keys, as there is no top or bottom message to page
        // from. A later ShowLastPage that finds messages clears it.
        m_bNoMessages = 1;
        m_nPageFirstRow = m_nPageLastEntry = m_nPageRows = 0;
        // With no entries, Display blanks every row and so removes the previous page's text.
        Display(entries, true);
        return;
    }
    // Entries come newest first here, so the back one is the oldest and stands at the top of the
    // page.
    m_TopEntry = entries.back();
    m_BottomEntry = entries.front();
    m_bNoMessages = 0;
    Display(entries, true);
}

// Shows the page of messages older than the top one. If the read reports the beginning, the first
// page is shown instead, so that the page fills up from the oldest message. With 10 rows and four
// older one-line messages, those four appear followed by the next six, not by blank rows.
void CFullMessageWindow::ShowPreviousPage() {
    if (m_bAtFirstPage) return;
    std::vector<MessageRow> entries;
    int beginning = 0;
    Query(kOlder, m_TopEntry, entries, &beginning);
    if (beginning) {
        ShowFirstPage();
        return;
    }
    // Nothing to show: the present page and its anchors stay as they are.
    if (entries.empty()) return;
    m_TopEntry = entries.back();
    m_BottomEntry = entries.front();
    Display(entries, true);
}

void CFullMessageWindow::ShowNextPage() {
    // Cleared even if no newer message follows, so the next Page Up queries again instead of
    // returning at once.
    m_bAtFirstPage = 0;
    // During a multi-part download newer messages are recognised by sequence number, otherwise by
    // time. If there are none, the current page stays.
    const bool newer =
        gApp.m_bMultiPartDownload
            ? gLocalDB->AnyNewMessageBySeq(m_BottomEntry.seqLow, m_BottomEntry.seqHigh, m_nMarket)
            : gLocalDB->AnyNewMessage(m_BottomEntry.time, m_nMarket);
    if (!newer) return;
    std::vector<MessageRow> entries;
    if (Query(kNewer, m_BottomEntry, entries, nullptr) == 0) return;
    m_TopEntry = entries.front();
    m_BottomEntry = entries.back();
    Display(entries, false);
}

void CFullMessageWindow::ShowFirstPage() {
    // Makes further Page Up keys return without a query until Page Down, End or an accepted filter
    // clears it.
    m_bAtFirstPage = 1;
    std::vector<MessageRow> entries;
    if (Query(kFirst, MessageRow{}, entries, nullptr) == 0) return;
    m_TopEntry = entries.front();
    m_BottomEntry = entries.back();
    Display(entries, false);
}

// Writes the entries from oldest to newest, top to bottom, whichever order they were read in.
// newestFirst must match the query's direction, or the page appears upside down.
void CFullMessageWindow::Display(const std::vector<MessageRow>& entries, bool newestFirst) {
    const int rows = Rows();
    m_nPageFirstRow = 0;
    m_nPageLastEntry = int(entries.size()) - 1;
    int row = 0;
    const int n = int(entries.size());
    for (int k = 0; k < n; ++k) {
        const MessageRow& e = entries[newestFirst ? n - 1 - k : k];
        // Stops before a message that would not fit whole. With 10 rows and messages of 3, 4 and 5
        // lines, the third would end at 12, so m_nPageRows becomes 7 and rows 7 to 9 are blanked
        // below.
        if (row + LinesOf(e) > rows) break;
        for (int i = 0; i < LinesOf(e); ++i)
            m_pGrid->SetItemText(row++, 0, e.lines[i], 0);
    }
    m_nPageRows = row;
    for (; row < rows; ++row)
        m_pGrid->SetItemText(row, 0, QString(), 0);
    m_pGrid->viewport()->update();
}

// --- keys ---

void CFullMessageWindow::SwitchMarket() {
    // Steps from the preferred market, not from m_nMarket, which may be a fallback.
    const int next = NextLoggedOnMarket(gFullMessageMarket);
    if (next < 0) return;
    gFullMessageMarket = int16_t(next);
    // Posted rather than called, so the key or tab handler now running returns before ShowView
    // refills the grid and touches the tabs.
    win::PostMessage(GetSafeHwnd(), Msg::OpenWindow, 0, 0);
}

// Cancelling the dialog closes the whole view. Accepting it starts again at the last page, because
// the old page anchors may point to messages the new criteria exclude.
void CFullMessageWindow::RunOfflineFilter() {
    if (m_pOfflineFilter->DoModal() != QDialog::Accepted) {
        CloseView();
        return;
    }
    setFocus();
    m_pGrid->ClearRangeSelection();
    m_bAtFirstPage = 0;
    ShowLastPage();
}

void CFullMessageWindow::OnKeyDown(int key) {
    const int upper = key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key;
    // The market switch and Escape are handled before the download test, so they keep working
    // while the other keys are blocked.
    if (upper == 'N') {
        SwitchMarket();
        return;
    }
    if (key == win::VK_ESCAPE) {
        CloseView();
        return;
    }
    if (gApp.m_bMsgDownload) return;
    switch (upper) {
    case 'P':
    case 'E':
    case 'C': {
        // These keys open one submenu of the context menu on its own. It is found by its text, so
        // the titles here must match those AddLinePopups uses, ampersand included; otherwise the
        // key does nothing.
        std::unique_ptr<QMenu> menu = BuildContextMenu();
        const QString title = upper == 'P'   ? QStringLiteral("&Print")
                              : upper == 'E' ? QStringLiteral("&Export")
                                             : QStringLiteral("&Copy");
        for (QAction* a : menu->actions())
            if (a->menu() && a->text() == title) {
                const QPoint centre = mapToGlobal(rect().center());
                // exec returns null when the submenu is dismissed. The chosen action belongs to
                // the menu, so its command is read while the menu still exists.
                if (const QAction* chosen = a->menu()->exec(centre))
                    OnMenuCommand(chosen->data().toInt());
            }
        if (upper != 'P') setFocus();
        return;
    }
    case 'F':
        RunOfflineFilter();
        return;
    case 'G':
        ToggleGridLines();
        setFocus();
        return;
    case 'U':
        OnMenuCommand(kSystemConfiguration);
        return;
    default:
        break;
    }
    if (m_bNoMessages &&
        (key == win::VK_PRIOR || key == win::VK_NEXT || key == win::VK_HOME || key == win::VK_END))
        return;
    switch (key) {
    case win::VK_PRIOR:
        m_pGrid->ClearRangeSelection();
        ShowPreviousPage();
        break;
    case win::VK_NEXT:
        m_pGrid->ClearRangeSelection();
        ShowNextPage();
        break;
    case win::VK_END:
        m_pGrid->ClearRangeSelection();
        // Needed when leaving the first page with End, as ShowLastPage does not reset the flag
        // itself.
        m_bAtFirstPage = 0;
        ShowLastPage();
        break;
    case win::VK_HOME:
        m_pGrid->ClearRangeSelection();
        ShowFirstPage();
        break;
    default:
        m_pGrid->setFocus();
        break;
    }
}

win::LRESULT CFullMessageWindow::OnGridNotify(win::LPARAM lParam) {
    const auto* nm = reinterpret_cast<const NMGRID*>(lParam);
    switch (int(nm->hdr.code)) {
    case GridNotify::RButtonDown:
        RunContextMenu();
        break;
    case GridNotify::KeyDown: {
        const int key = int(nm->extra);
        if (key == win::VK_APPS) {
            RunContextMenu();
        } else {
            OnKeyDown(key);
            // The key may have closed the view, through Escape or a cancelled filter, and a hidden
            // window must not take the focus back. This also means that closing has to leave the
            // object alive until this handler returns.
            if (isVisible()) m_pGrid->setFocus();
        }
        break;
    }
    default:
        break;
    }
    return 1;
}

// --- commands ---

void CFullMessageWindow::RunContextMenu() {
    MessageLineKit::RunMenu(BuildContextMenu(), [this](int command) { OnMenuCommand(command); });
}

std::unique_ptr<QMenu> CFullMessageWindow::BuildContextMenu() {
    auto menu = std::make_unique<QMenu>(this);
    // The flag tells whether a selection exists. Each group of ids runs full, selection, page, and
    // has to keep that order to match the commands.
    MessageLineKit::AddLinePopups(
        *menu, m_pGrid->GetSelStartRow() >= 0, {kCopyFull, kCopySelection, kCopyPage},
        {kExportFull, kExportSelection, kExportPage}, {kPrintFull, kPrintSelection, kPrintPage});
    menu->addSeparator();
    // The action's data holds the command id that OnMenuCommand switches on; an action without it
    // would yield 0.
    menu->addAction(QStringLiteral("&Filter"))->setData(kFilter);
    menu->addSeparator();
    menu->addAction(QStringLiteral("System Config&uration"))->setData(kSystemConfiguration);
    menu->addSeparator();
    menu->addAction(m_bGridLines ? QStringLiteral("Hide &Grid") : QStringLiteral("Show &Grid"))
        ->setData(kToggleGrid);
    return menu;
}

// The full variants read the database again, while the selection and page variants take the text
// already in the grid.
void CFullMessageWindow::OnMenuCommand(int command) {
    switch (command) {
    case kExportFull:
        ExportLines(AllLines());
        break;
    case kExportSelection:
        ExportLines(SelectedLines());
        break;
    case kExportPage:
        ExportLines(PageLines());
        break;
    case kPrintFull:
        MessageLineKit::PrintLines(AllLines());
        break;
    case kPrintSelection:
        MessageLineKit::PrintLines(SelectedLines());
        break;
    case kPrintPage:
        MessageLineKit::PrintLines(PageLines());
        break;
    case kFilter:
        RunOfflineFilter();
        break;
    case kSystemConfiguration:
        ShowAppearanceSettings(kWndFullMessage,
                               gApp.m_WindowKinds.FindWindowIndex(kWndFullMessage, this));
        break;
    case kCopyFull:
        m_pGrid->SelectRange(-1, -1, -1, -1);
        MessageLineKit::CopyLines(AllLines());
        break;
    case kCopyPage:
    case kCopySelection:
        MessageLineKit::CopyGridRows(*m_pGrid, command == kCopyPage);
        break;
    case kToggleGrid:
        ToggleGridLines();
        break;
    default:
        break;
    }
}

// Collects the lines of every message of the market that passes the filter, regardless of the page
// on display.
QStringList CFullMessageWindow::AllLines() {
    QStringList lines;
    const std::span<const OfflineMsgCriterion> criteria(Criteria());
    gLocalDB->GetAllFilteredMsgLines(lines, m_nMarket, [criteria](const MessageRecord& r) {
        return MatchOfflineMsgFilter(criteria, r);
    });
    return lines;
}

QStringList CFullMessageWindow::SelectedLines() const {
    int first = m_pGrid->GetSelStartRow(), last = m_pGrid->GetSelEndRow();
    QStringList lines;
    // A negative row means no selection. The empty list then makes ExportLines return before it
    // asks for a file.
    if (first < 0 || last < 0) return lines;
    // A selection dragged upwards has its start below its end: 7 to 3 is read as rows 3 to 7, five
    // lines.
    if (last < first) std::swap(first, last);
    for (int row = first; row <= last; ++row)
        lines << m_pGrid->GetItemText(row, 0);
    return lines;
}

QStringList CFullMessageWindow::PageLines() const {
    // Every row the page's messages fill, so that a message of several lines comes whole.
    QStringList lines;
    // m_nPageRows is the row after the last filled one, so the blank rows at the foot of the page
    // are left out.
    for (int row = m_nPageFirstRow; row < m_nPageRows; ++row)
        lines << m_pGrid->GetItemText(row, 0);
    return lines;
}

void CFullMessageWindow::ExportLines(const QStringList& lines) {
    if (lines.isEmpty()) return;
    MessageLineKit::ExportLines(this, GetSafeHwnd(), s_fnChooseExportFile, kExportFileName,
                                kExportError, lines);
}

void CFullMessageWindow::ToggleGridLines() {
    // Any non-zero value read from the layout counts as on and becomes 0. m_bSavedGridLines
    // follows when the view closes.
    m_bGridLines = m_bGridLines ? 0 : 1;
    ApplyColours();
    m_pGrid->viewport()->update();
}

void CFullMessageWindow::ApplyColours() {
    m_pGrid->SetTextColor(Colour(kText));
    m_pGrid->SetBkColor(Colour(kBack));
    m_pGrid->SetColorPair(Colour(kBack), Colour(kBack), 0);
    m_pGrid->SetGridLineColor(m_bGridLines ? Colour(kGridLine) : Colour(kBack), 0);
}

// --- view operations ---

QString CFullMessageWindow::LayoutName() const {
    const int n = gApp.m_WindowKinds.FindWindowIndex(kWndFullMessage, this);
    // A window that is not registered has a negative index and uses the name for index 0.
    return QString::fromLatin1(kLayoutName).arg(std::max(n, 0));
}

int CFullMessageWindow::RestoreLayout() {
    const QString value = LoadLayoutValue(LayoutName(), QStringLiteral("0|"));
    // The stored text is the flag followed by a bar, as SaveLayout writes it: "1|" gives 1. Text
    // that is no number gives 0, which means hidden lines.
    m_bGridLines = value.section(QLatin1Char('|'), 0, 0).toInt();
    m_bSavedGridLines = m_bGridLines;
    ApplyColours();
    return 1;
}

int CFullMessageWindow::SaveLayout(int) {
    CAppSettings settings;
    return settings.WriteCurrentUserValue(LayoutName(), QStringLiteral("%1|").arg(m_bGridLines))
               ? 1
               : 0;
}

int CFullMessageWindow::GetWindowId() {
    return kWindowIdBase + gApp.m_WindowKinds.OpenCount(kWndFullMessage);
}

void CFullMessageWindow::SetDefaultPlacement() {
    CMDIChild* frame = GetFrame();
    if (!frame) return;
    FramePlacement& p = frame->Placement();
    const QWidget* main = gApp.m_pMainFrame ? gApp.m_pMainFrame->MainWindow() : nullptr;
    const QSize screen = gApp.ScreenSize();
    const int caption = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    // This QRect is built from two corners, not from a corner and a size. With a screen height of
    // 1080 and a caption of 30, the lower corner lies at y = 1042.
    p.rect = FrameRect::FromQRect(QRect(QPoint(0, 5), QPoint(main ? main->width() : screen.width(),
                                                             screen.height() - caption - 8)));
    // Equal minimum and maximum values fix the frame's size in both directions.
    p.minWidth = p.maxWidth = screen.width();
    p.minHeight = p.maxHeight = screen.height() - caption - 36;
    p.displayMode = kDisplayNormal;
    p.captionState = kStateHidden;
    p.stackLevel = kFullMessageStackLevel;
    p.tabsState = 0;
    SetCaption(QString());
    // ShowView copies this into m_bGridLines, so a window with default placement opens without
    // grid lines.
    m_bSavedGridLines = 0;
}

void CFullMessageWindow::CloseView() {
    // Stored before the early return, so the choice is kept even if the frame stays open; in that
    // case the filter and the full message mode remain as well.
    m_bSavedGridLines = m_bGridLines;
    CMDIChild* frame = GetFrame();
    if (frame && frame->Placement().displayMode == kDisplayStays) return;
    gApp.m_bFullMsgMode = 0;
    // The next opening starts unfiltered. The base class closes the view last, after this state
    // has been reset.
    Criteria().clear();
    CMDIChildView::CloseView();
}

void CFullMessageWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), win::ToQColor(Colour(kBack)));
}

void CFullMessageWindow::resizeEvent(QResizeEvent* e) {
    CMDIChildView::resizeEvent(e);
    // Resizing can happen before the tabs are first created. The strip keeps its size and just
    // follows the right edge.
    if (m_pMarketTabs) m_pMarketTabs->move(width() - kTabStripWidth, 0);
    LayoutGrid();
}

void CFullMessageWindow::LayoutGrid() {
    // The grid ends where the market tabs begin, so that no line runs under them.
    const bool tabs = m_pMarketTabs && !m_pMarketTabs->isHidden();
    // A window 1000 wide leaves 977 for the grid beside visible tabs. The lower bound of 1 covers
    // a window narrower than the strip.
    const int w = std::max(1, width() - (tabs ? kTabStripWidth : 0));
    // The line setting can change after construction, so the row count is brought into step here
    // before the height is computed from it.
    if (m_pGrid->GetRowCount() != uint32_t(Rows())) m_pGrid->SetRowCount(uint32_t(Rows()));
    m_pGrid->setGeometry(0, 0, w, Rows() * kRowHeight);
    m_pGrid->SetColumnWidth(0, w, 1);
}
