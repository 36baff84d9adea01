/*
 * Shows the newest message lines in a one-column grid, newest at the bottom, and serves the grid's
 * menu and keys. Lines arrive by StatusText and go into m_Ring; RefreshLines copies those that fit
 * into the grid and into m_ShownLines, from which selected lines are exported and printed. Drawing
 * is put off while m_nHeld is above 0 or gApp.m_bMsgDownload is set, but the ring goes on filling.
 * The Full commands take their lines from the formatter found through CMessageServer, not from the
 * ring.
 */
#include "messages/MessageWindow.h"

#include "controls/ControlStyles.h"
#include "controls/GGrid.h"
#include "messages/MessageFormatter.h"
#include "messages/MessageFormatterBase.h"
#include "messages/MessageLineKit.h"
#include "messages/MessageServer.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/VirtualKeys.h"
#include "platform/win/WinMessages.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "services/OrderPreset.h"
#include "shell/AppData.h"
#include "shell/ColourKinds.h"
#include "shell/CommandIds.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/MDIChild.h"
#include "shell/MainFrameAccess.h"
#include "shell/SysConfiguration.h"
#include "shell/WindowKinds.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>

#include <algorithm>
#include <utility>

namespace {

constexpr int kRows = CMessageRing::kLines;
constexpr int kStripRows = 2;
constexpr int kMessageWindowGridFontSlot = 2;
constexpr int kMessageWindowColourCount = 2; // back colour, market text colour
constexpr int kOrderPresetSource = 18;
constexpr uint8_t kMessageStackLevel = 0x32;
constexpr win::COLORREF kWhite = win::RGB(255, 255, 255);
constexpr win::COLORREF kBlack = win::RGB(0, 0, 0);

} // namespace

const ViewClass CMessageWindow::kClass{
    "CMessageWindow", [] { return static_cast<CMDIChildView*>(new win::Final<CMessageWindow>); }};

// A static that can be replaced; left empty, it makes exports end like a cancelled dialog.
std::function<QString(QWidget*, const QString&)> CMessageWindow::s_fnChooseExportFile =
    MessageLineKit::AskExportFile;

CMessageWindow::CMessageWindow() : m_Colours(kMessageWindowColourCount) {
    m_nWindowKind = kWndMessage;
    if (const ColourKinds::KindColours* kind = ColourKinds::Find(kWndMessage))
        m_Colours.Set(ColourKinds::Resolve(kind->reset));
    // The handle now, so that the colour scheme finds the window's colours by it.
    m_Colours.Attach(CreateHandle());
    OnMessage(Msg::StatusText,
              [this](win::WPARAM w, win::LPARAM l) { return OnMessageLines(w, l); });
    OnMessage(Msg::ColoursChanged, [this](win::WPARAM, win::LPARAM) {
        OnColoursChanged();
        return win::LRESULT(0);
    });
    OnMessage(win::WM_NOTIFY, [this](win::WPARAM, win::LPARAM l) { return OnGridNotify(l); });

    const QSize screen = gApp.ScreenSize();
    GridCreateParams p;
    // The grid is made at the enlarged height with all its rows, even though the strip shows two.
    // The width is kept to at least 1.
    p.rect = QRect(0, 0, std::max(1, screen.width()), kEnlargedHeight);
    p.parent = this;
    p.id = kGridId;
    p.style = ctrl::WS_CHILD | ctrl::WS_VISIBLE | ctrl::WS_BORDER | ctrl::WS_TABSTOP;
    p.rows = kRows;
    p.columns = 1;
    p.font = gApp.m_pFonts[kMessageWindowGridFontSlot].get();
    p.textColor = kWhite;
    p.backColor = kBlack;
    p.pair0Text = kWhite;
    p.pair0Back = kBlack;
    p.options = kGridOptions;
    m_pGrid = new win::Final<CGGrid>(p);
    m_pGrid->SetColumnWidth(0, p.rect.width(), 1);
    // The grid's paint notices reach OnGridNotify as Painted, which fills the rows again.
    m_pGrid->SetPaintNotify(1);
    // Qt no longer clears the background before painting, so paintEvent has to fill the whole
    // widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CMessageWindow::~CMessageWindow() = default;

QColor CMessageWindow::BackColour() const {
    return win::ToQColor(m_Colours.Colour(0));
}

QColor CMessageWindow::MarketTextColour() const {
    return win::ToQColor(m_Colours.Colour(1));
}

int CMessageWindow::RowsToFill() const {
    // Only the exact enlarged height counts as enlarged; at any other height the window fills two
    // rows.
    return height() == kEnlargedHeight ? kRows : kStripRows;
}

win::LRESULT CMessageWindow::OnMessageLines(win::WPARAM wParam, win::LPARAM lParam) {
    const auto* text = reinterpret_cast<const char*>(lParam);
    // The low word of wParam is the number of lines and the high word their market: 0x00010003
    // means three lines of market 1. The ring copies the bytes, so the text is needed only during
    // this call.
    m_Ring.AddText(text, MessageText::kOutputSize, int(win::LOWORD(wParam)),
                   int(win::HIWORD(wParam)));
    if (m_nHeld > 0) {
        m_bLinesWaiting = true;
    } else if (!gApp.m_bMsgDownload) {
        ClearLines();
        RefreshLines(1);
    }
    return 1;
}

void CMessageWindow::ReleaseLines() {
    // Holds nest: with m_nHeld at 2 the first release only lowers it to 1, and the second goes on
    // to show the lines.
    if (m_nHeld > 0 && --m_nHeld > 0) return;
    // The waiting mark is cleared even during a download. The lines are still in the ring, so a
    // later refresh shows them.
    if (!std::exchange(m_bLinesWaiting, false) || gApp.m_bMsgDownload) return;
    ClearLines();
    RefreshLines(1);
}

void CMessageWindow::ClearLines() {
    if (gApp.m_bMsgDownload) return;
    // Clears all twelve rows whatever the height, so that nothing is left from a larger view.
    for (int row = 0; row < kRows; ++row)
        m_pGrid->SetItemText(row, 0, QString(), 0);
}

void CMessageWindow::RefreshLines(int clearSelection) {
    // Painted notices lead back to this method, so they are off while the rows are written.
    m_pGrid->SetPaintNotify(0);
    if (gApp.m_bMsgDownload) return; // the notice stays off until the next full refresh
    if (clearSelection) m_pGrid->ClearRangeSelection();
    if (gApp.m_WindowKinds.FindWindowIndex(kWndMessage, this) < 0) return;
    const int rows = RowsToFill();
    // Rebuilt together with the rows: index i is the line i places before the newest, which
    // SelectedLines relies on.
    m_ShownLines.clear();
    const int lines = std::min(rows, m_Ring.Count());
    for (int i = 0; i < lines; ++i) {
        // The grid has one text colour: a line of market 1 gives it the market's colour.
        if (m_Ring.MarketOf(i) == 1) m_pGrid->SetTextColor(win::ToColorRef(MarketTextColour()));
        const QString line = QString::fromLatin1(m_Ring.Line(i));
        // With 12 rows and 5 lines, the newest goes to row 11 and the oldest to row 7; the rows
        // above stay blank.
        m_pGrid->SetItemText(rows - 1 - i, 0, line, 0);
        m_ShownLines.append(line);
    }
    m_pGrid->SetPaintNotify(1);
}

void CMessageWindow::ReloadRing(const QStringList& newestFirst, int market) {
    // Fills the ring without drawing; the lines appear with the next refresh.
    m_Ring.Load(newestFirst, market);
}

void CMessageWindow::ShowDownloadLine(const QString& text, int market) {
    ClearLines();
    if (market == 1) m_pGrid->SetTextColor(win::ToColorRef(MarketTextColour()));
    // RefreshLines sets texts but no alignment, so row 0 stays centred until EndDownload puts it
    // back to the left.
    m_pGrid->SetItemAlign(0, 0, GridAlign::Centre);
    m_pGrid->SetItemText(0, 0, text, 0);
}

void CMessageWindow::EndDownload() {
    // gApp.m_bMsgDownload must be cleared before this call, or both steps return early and the
    // download line stays. The refresh also turns the paint notices back on.
    ClearLines();
    RefreshLines(1);
    m_pGrid->SetItemAlign(0, 0, GridAlign::Left);
    m_pGrid->viewport()->repaint();
}

win::LRESULT CMessageWindow::OnGridNotify(win::LPARAM lParam) {
    const auto* nm = reinterpret_cast<const NMGRID*>(lParam);
    switch (int(nm->hdr.code)) {
    case GridNotify::RButtonDown:
        // The menu is built anew for each click, so Selection matches the grid's present
        // selection. The temporary lives until RunMenu returns, and so outlasts the command it
        // runs.
        MessageLineKit::RunMenu(BuildContextMenu(),
                                [this](int command) { OnMenuCommand(command); });
        break;
    case GridNotify::KeyDown: {
        const int key = int(nm->extra);
        if (key == win::VK_ESCAPE) {
            CloseView();
        } else if (key == win::VK_UP || key == win::VK_DOWN) {
            // The widget with the focus is noted before the tab change and gets it back
            // afterwards, so the arrow keys do not move the keyboard elsewhere.
            QWidget* focus = QApplication::focusWidget();
            SelectAdjacentTab(key == win::VK_UP ? -1 : 1, 0);
            if (focus) focus->setFocus();
        }
        break;
    }
    case GridNotify::Painted:
        ClearLines();
        // 0 keeps the selection; with 1 each paint would drop what the user had just selected.
        RefreshLines(0);
        break;
    default:
        break;
    }
    return 1;
}

std::unique_ptr<QMenu> CMessageWindow::BuildContextMenu() {
    auto menu = std::make_unique<QMenu>(this);
    MessageLineKit::AddLinePopups(*menu, m_pGrid->GetSelStartRow() >= 0,
                                  {kCopyFull, kCopySelection}, {kExportFull, kExportSelection},
                                  {kPrintFull, kPrintSelection});
    menu->addSeparator();
    menu->addAction(QStringLiteral("&Filter"))->setData(kFilter);
    menu->addSeparator();
    menu->addAction(QStringLiteral("System &Configuration"))->setData(kSystemConfiguration);
    return menu;
}

bool CMessageWindow::SelectedLines(int& from, int& to) const {
    int first = m_pGrid->GetSelStartRow(), last = m_pGrid->GetSelEndRow();
    if (first < 0 || last < 0) return false;
    // The end row may lie above the start row; the arithmetic below needs them in order.
    if (last < first) std::swap(first, last);
    // Row rows - 1 shows the newest line (index 0), the rows above it older ones.
    const int rows = RowsToFill();
    const int n = int(m_ShownLines.size());
    // Turns grid rows into m_ShownLines indexes. With 12 rows and 5 lines, rows 5 to 9 give from =
    // min(6, 4) = 4 and to = 2. Rows 0 to 3 give 4 and 8, which fails the test below because only
    // blank rows were selected; with no lines from is -1 and fails as well.
    from = std::min(rows - 1 - first, n - 1);
    to = std::max(rows - 1 - last, 0);
    return from >= to && from >= 0;
}

void CMessageWindow::OnMenuCommand(int command) {
    int from = 0, to = 0;
    switch (command) {
    case kExportFull:
        ExportLines(FullLines());
        break;
    case kExportSelection:
        if (SelectedLines(from, to)) ExportLines(LinesBetween(from, to));
        break;
    case kPrintFull:
        MessageLineKit::PrintLines(FullLines());
        break;
    case kPrintSelection:
        if (SelectedLines(from, to)) MessageLineKit::PrintLines(LinesBetween(from, to));
        break;
    case kFilter: {
        const int index = gApp.m_WindowKinds.FindWindowIndex(kWndMessage, this);
        // A window not found in the table (-1) uses filter 0, like the first window.
        if (CMessageServer* server = CMessageServer::Find())
            server->RunOnlineFilter(index == 1 ? 1 : 0);
        break;
    }
    case kSystemConfiguration:
        ShowAppearanceSettings(kWndMessage, gApp.m_WindowKinds.FindWindowIndex(kWndMessage, this));
        break;
    case kCopyFull:
        MessageLineKit::CopyLines(FullLines());
        break;
    case kCopySelection:
        // The grid copies its own selection here, while export and print of a selection go through
        // SelectedLines and m_ShownLines.
        MessageLineKit::CopyGridRows(*m_pGrid, false);
        break;
    default:
        break;
    }
}

QStringList CMessageWindow::LinesBetween(int from, int to) const {
    // Oldest first.
    QStringList lines;
    // Indexes count back in time, so the loop runs downwards: from 4 to 2 gives entries 4, 3, 2.
    // Both must lie within m_ShownLines, as SelectedLines ensures.
    for (int i = from; i >= to; --i)
        lines << m_ShownLines[i];
    return lines;
}

QStringList CMessageWindow::FullLines() const {
    const CMessageServer* server = CMessageServer::Find();
    const CMessageFormatter* formatter =
        server ? server->GetFormatter(gApp.m_nCurrentMarket) : nullptr;
    // With no server, or a current market that has no formatter, the list is empty, and the Full
    // commands then do nothing.
    if (!formatter) return {};
    return formatter->StoredWindowLines(
        gApp.m_WindowKinds.FindWindowIndex(kWndMessage, this) == 1 ? 1 : 0);
}

void CMessageWindow::ExportLines(const QStringList& lines) {
    // Tested first, so that the user is not asked for a file when there is nothing to write.
    if (lines.isEmpty()) return;
    MessageLineKit::ExportLines(this, GetSafeHwnd(), s_fnChooseExportFile, kExportFileName,
                                kExportError, lines);
}

int CMessageWindow::GetOrderDefaults(OrderPreset* preset) {
    if (CMDIChildView* watch = gHandlerShell.GetVisibleMarketWatch()) {
        watch->GetOrderDefaults(preset);
        // Set after the market watch has filled the preset, so that this window's source number
        // stands. Without a visible market watch the preset is left as it came; the answer is 1
        // either way.
        preset->source = kOrderPresetSource;
        SetPresetSourceFlag(1);
    }
    return 1;
}

void CMessageWindow::SetDefaultPlacement() {
    CMDIChild* frame = GetFrame();
    if (!frame) return;
    FramePlacement& p = frame->Placement();
    const QWidget* main = gApp.m_pMainFrame ? gApp.m_pMainFrame->MainWindow() : nullptr;
    const QRect window = main ? main->geometry() : QRect();
    const int screenWidth = gApp.ScreenSize().width();
    p.rect = FrameRect::FromQRect(window);
    // QRect's bottom() is the last row inside: for a window from 0 with height 1000 it is 999, so
    // the 1 is added before the strip height is taken off. The result is then scaled by the
    // vertical factor.
    p.rect.top = int(float(window.bottom() + 1 - kStripHeight) * gApp.m_fYFactor);
    // Equal minimum and maximum fix the size of this placement.
    p.minWidth = p.maxWidth = screenWidth;
    p.minHeight = p.maxHeight = kStripHeight;
    p.displayMode = kDisplayStays;
    p.captionState = kStateLockedOn;
    p.stackLevel = kMessageStackLevel;
    p.tabsState = kStateHidden;
    SetCaption(QString());
}

void CMessageWindow::CloseView() {
    // The strip stays.
    HandKeysBack();
}

void CMessageWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), BackColour());
}

void CMessageWindow::resizeEvent(QResizeEvent* e) {
    CMDIChildView::resizeEvent(e);
    // A new height can change the number of rows, and with it the line a row stands for: row 1 is
    // the newest line of 2 rows but index 10 of 12. So the rows are filled again and the selection
    // is dropped.
    ClearLines();
    RefreshLines(1);
}

void CMessageWindow::focusInEvent(QFocusEvent* e) {
    CMDIChildView::focusInEvent(e);
    m_pGrid->setFocus();
    // Keeps the grid's current row if it is still valid; otherwise row 0 is selected.
    const int row = m_pGrid->IsValidRow(m_pGrid->GetCurRow()) ? m_pGrid->GetCurRow() : 0;
    m_pGrid->SelectRow(row, 1);
}

void CMessageWindow::OnColoursChanged() {
    m_pGrid->SetBkColor(win::ToColorRef(BackColour()));
    // The text colour is not set here: the repaint brings a Painted notice, and RefreshLines takes
    // the new colour when a shown line is of market 1.
    m_pGrid->viewport()->update();
    update();
    if (CMDIChild* frame = GetFrame()) frame->RepaintTabs();
}
