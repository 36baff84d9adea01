/*
 * Carries the shared work of the depth windows: a posted host message comes in, menus and keys act
 * on a buy and a sell grid, and state, reports and the shown contract go out. Most functions keep
 * nothing of their own and work on the grids, frame or menu passed in. Menu entries carry their
 * command id as action data, which RunMenu reads back after the choice. Tab handling and cell tips
 * hang on a grid as event filters that it owns. The window registry is the one piece reached from
 * more than one thread, so access to it goes through its mutex.
 */
#include "depth/DepthKit.h"

#include "controls/ControlNotify.h"
#include "controls/GGrid.h"
#include "platform/win/MessageBox.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/VirtualKeys.h"
#include "platform/win/WinMessages.h"
#include "printing/PrintView.h"
#include "printing/ReportFile.h"
#include "services/GlobalHandler.h"
#include "shell/MDIChild.h"
#include "shell/MDIChildView.h"

#include <QCursor>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QToolTip>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

namespace DepthKit {

namespace {

// Both counts fix the layout of the packed record. PackState and UnpackState share them, so
// changing either count changes how records already stored are read.
constexpr int kStateInts = 4;
constexpr int kStateTexts = 3;
constexpr const char* kExportFilter = "Text Files (*.txt);;Comma Separated Files (*.csv)";
constexpr const char* kExportFailed = "The export file could not be written.";

QString DefaultChooser(QWidget* parent, const QString& name, const QString& suffix,
                       const QString& filter) {
    return ReportFile::AskExportFile(parent, ReportFile::ExportPath(name), filter, suffix);
}

struct Registry {
    std::mutex mutex; // the GUI thread publishes, the broadcast relay's thread reads
    std::map<win::HWND, DepthContract> windows;
};
// A function-local static is built on first use, and the language makes that construction safe
// when two threads arrive together.
Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

// Takes Tab from the grid before the focus chain does and tells the owner as the grid would.
class TabToOwner : public QObject {
public:
    // The grid is the QObject parent, so the filter is deleted with it and m_pGrid cannot outlive
    // its target.
    TabToOwner(CGGrid* grid, int gridId) : QObject(grid), m_pGrid(grid), m_nGridId(gridId) {
        grid->installEventFilter(this);
    }

protected:
    // Returning true ends the key press here, so neither the grid nor Qt's focus chain sees it.
    // Everything but a focus Tab is passed on unchanged.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::KeyPress || !ctrl::IsFocusTab(*static_cast<QKeyEvent*>(e)))
            return QObject::eventFilter(watched, e);
        // The notice lives on the stack, so its address holds only while the send below runs. An
        // owner must not keep the pointer.
        NMGRID nm{};
        nm.hdr.hwndFrom = m_pGrid->GetSafeHwnd();
        nm.hdr.idFrom = win::UINT_PTR(m_nGridId);
        nm.hdr.code = GridNotify::KeyDown;
        nm.row = m_pGrid->GetCurRow();
        nm.extra = win::VK_TAB;
        win::SendMessage(m_pGrid->GetOwner(), win::WM_NOTIFY, win::WPARAM(m_nGridId),
                         reinterpret_cast<win::LPARAM>(&nm));
        return true;
    }

private:
    CGGrid* m_pGrid;
    int m_nGridId;
};

class CellTips : public QObject {
public:
    // The filter sits on the viewport, so the positions in its help events are viewport
    // coordinates, which are handed to HitTest as they come.
    explicit CellTips(CGGrid* grid) : QObject(grid), m_pGrid(grid) {
        grid->viewport()->installEventFilter(this);
    }
    std::map<std::pair<int, int>, QString> texts; // by row and column; row -1: every row

protected:
    // The exact cell is looked up first, then the column's entry under row -1. With texts for (5,
    // 2) and (-1, 2), row 5 shows its own and row 6 the column's. An empty text stored for (5, 2)
    // hides the tip there and does not fall back to the column's.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::ToolTip) return QObject::eventFilter(watched, e);
        const auto* help = static_cast<QHelpEvent*>(e);
        const CGGrid::Hit hit = m_pGrid->HitTest(help->pos().x(), help->pos().y());
        auto it = texts.find({hit.row, hit.column});
        if (it == texts.end()) it = texts.find({-1, hit.column});
        if (it == texts.end() || it->second.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), it->second, m_pGrid->viewport(),
                               m_pGrid->GetCellRect(hit.row, hit.column));
        return true;
    }

private:
    CGGrid* m_pGrid;
};

} // namespace

// Asterisks and outer blanks are dropped before the texts are read as numbers, and text that is no
// number counts as 0. "101.25*" to "101.50" gives 2, and "101.50" to an empty text gives 1,
// because the new value is then 0. An old text without a value gives 0 whatever follows.
int ChangePair(const QString& oldText, const QString& newText) {
    const auto value = [](const QString& text) {
        bool ok = false;
        const double v = QString(text).remove(QLatin1Char('*')).trimmed().toDouble(&ok);
        return ok ? v : 0;
    };
    const double old = value(oldText), now = value(newText);
    if (old == 0 || old == now) return 0;
    return now > old ? 2 : 1;
}

void KeepTabInGrid(CGGrid* grid, int gridId) {
    // No pointer is kept because the grid, as parent, owns the filter.
    new TabToOwner(grid, gridId);
}

void PlaceGrid(CGGrid* grid, int left, int width, const GridBox& box) {
    const bool header = grid->IsHeaderVisible();
    grid->setGeometry(left, header ? box.top : box.topNoHeader, width,
                      header ? box.height : box.heightNoHeader);
}

void PlaceHalves(CGGrid* buy, CGGrid* sell, int width, int margin, const GridBox& box) {
    // The margin is taken off both sides of each half. A width of 800 with margin 4 gives 392,
    // with the buy grid at 4 and the sell grid at 404. The lower bound of 1 keeps the width
    // positive in a very narrow window.
    const int gridWidth = std::max(1, width / 2 - 2 * margin);
    PlaceGrid(buy, margin, gridWidth, box);
    PlaceGrid(sell, width / 2 + margin, gridWidth, box);
}

void SetCellTip(CGGrid* grid, int column, const QString& text, int row) {
    // The assignment inside the loop's condition leaves this null when no child matches. The
    // dynamic_cast is needed because CellTips has no Q_OBJECT macro, so Qt's own casts cannot tell
    // it apart.
    CellTips* tips = nullptr;
    for (QObject* child : grid->children())
        if ((tips = dynamic_cast<CellTips*>(child))) break;
    if (!tips) tips = new CellTips(grid);
    tips->texts[{row, column}] = text;
}

ExportChooser g_fnChooseExportFile = DefaultChooser;

// --- pooled message block ---

PooledBlock::PooledBlock(win::LPARAM lParam) : m_Block(static_cast<intptr_t>(lParam)) {
    // The pointer is reset on failure so that Data() gives null whatever the failed call left in
    // it.
    if (!gHandler.LockMessageBuffer(m_Block, &m_pData, CGlobalHandler::PoolBlock))
        m_pData = nullptr;
}

PooledBlock::~PooledBlock() {
    // The release is unconditional, so a posted block must be wrapped exactly once. A second
    // PooledBlock on the same lParam would free it twice, which is also why copying is deleted.
    gHandler.FreeMessageBuffer(m_Block, CGlobalHandler::PoolBlock);
}

std::optional<HostMessage> TakeHostMessage(win::WPARAM wParam, win::LPARAM lParam, bool shown,
                                           win::HWND owner) {
    HostMessage message;
    {
        // The block is taken before the checks, so the early return below frees it too. The inner
        // scope ends before the error box, which would otherwise hold the block until the user
        // closes it.
        const PooledBlock block(lParam);
        const uint8_t* data = block.Data();
        // A wParam of 0x01200002 means 288 bytes from market 2. The high word limits a message to
        // 65535 bytes.
        const size_t length = win::HIWORD(static_cast<uint32_t>(wParam));
        if (!data || !shown || length < sizeof(MessageHeader)) return std::nullopt;
        message.bytes.assign(data, data + length);
    }
    // The length check above guarantees that a whole header is there. Copying it avoids reading
    // the struct from bytes that may not be aligned for it.
    std::memcpy(&message.header, message.bytes.data(), sizeof message.header);
    message.market = int(wParam & 0xFF);
    // Comparing with 0 gives the same answer in either byte order, so this works on the
    // unconverted header.
    if (message.header.errorCode != 0) {
        QString text;
        gHandler.GetReplyErrorText(reinterpret_cast<const char*>(message.bytes.data()),
                                   int(message.bytes.size()), text, message.market, true);
        win::MessageBox(owner, text, QStringLiteral("ZOVA-CDS"), win::MB_ICONWARNING);
        return std::nullopt;
    }
    return message;
}

// --- packed state ---

QByteArray PackState(const PackedState& state) {
    // The order of these four values, in the machine's own byte order, must match the indexes
    // UnpackState reads.
    const int32_t ints[kStateInts] = {state.buyHeader, state.sellHeader, state.gridLines,
                                      state.highlight};
    QByteArray texts;
    gHandler.PackStrings({state.buyLayout, state.sellLayout, state.title}, kStateTexts, texts);
    // The length is passed explicitly because the integers contain zero bytes that would end a C
    // string early.
    QByteArray record(reinterpret_cast<const char*>(ints), sizeof ints);
    return record + texts;
}

bool UnpackState(const QByteArray& record, PackedState* state) {
    int32_t ints[kStateInts];
    // The check comes before any assignment, which is what leaves the caller's state untouched on
    // a short record.
    if (size_t(record.size()) < sizeof ints) return false;
    std::memcpy(ints, record.constData(), sizeof ints);
    state->buyHeader = ints[0];
    state->sellHeader = ints[1];
    state->gridLines = ints[2];
    state->highlight = ints[3];
    QStringList texts;
    gHandler.UnpackStrings(texts, record.constData() + sizeof ints,
                           int(record.size() - qsizetype(sizeof ints)), kStateTexts);
    // Padding with empty texts keeps the three indexes below valid when a record holds fewer
    // texts.
    while (texts.size() < kStateTexts)
        texts << QString();
    state->buyLayout = texts[0];
    state->sellLayout = texts[1];
    state->title = texts[2];
    return true;
}

QString LayoutName(const char* prefix, int number) {
    // "MBP" and 3 give "MBP-3". The number is filled in by a second arg call, so a prefix must not
    // contain a place marker such as %1.
    return QStringLiteral("%1-%2").arg(QLatin1String(prefix)).arg(number);
}

// --- popup menu ---

void AddPrintCommands(QMenu& menu, int previewId, int printId) {
    const CPrintView* printView = CPrintView::GetPrintView();
    // With no print view at all, nothing is printing and both commands are enabled.
    const bool printing = printView && printView->IsPrinting();
    AddCommand(menu, previewId, QStringLiteral("Print P&review"), !printing);
    AddCommand(menu, printId, QStringLiteral("&Print"), !printing);
}

void AddMenuHead(QMenu& menu, const CMDIChildView& view, const MenuHead& head) {
    if (head.configuration)
        AddCommand(menu, kSystemConfiguration, QStringLiteral("System Config&uration"));
    AddToggle(menu, kToggleHighlight, head.highlight, "Disable &HighLight", "Enable &HighLight");
    menu.addSeparator();
    AddToggle(menu, kToggleGridLines, head.gridLines, "Hide &Grid Lines", "Show &Grid Lines");
    AddToggle(menu, head.headersId, head.headers, "Hide &Header", "Show &Header");
    const CMDIChild* frame = view.GetFrame();
    const int captionMode = frame ? frame->Placement().captionState : 0;
    if (captionMode != kStateLockedOff && captionMode != kStateLockedOn)
        AddToggle(menu, kToggleCaption, view.FrameHasCaption(), "Hide &Caption", "Show &Caption");
}

void AddReportCommands(QMenu& menu) {
    menu.addSeparator();
    AddPrintCommands(menu, kPrintPreview, kPrint);
    menu.addSeparator();
    AddCommand(menu, kExport, QStringLiteral("&Export"));
    AddCommand(menu, kCopy, QStringLiteral("&Copy"));
}

void RunMenu(QMenu& menu, const std::function<void(unsigned)>& command) {
    // The call blocks until the menu closes and returns null when it is dismissed, in which case
    // no command runs. It also returns items chosen in submenus, so column ids must differ from
    // the shared command ids.
    if (const QAction* chosen = menu.exec(QCursor::pos())) command(chosen->data().toUInt());
}

QAction* AddCommand(QMenu& menu, int id, const QString& text, bool enabled) {
    QAction* action = menu.addAction(text);
    action->setData(id);
    action->setEnabled(enabled);
    return action;
}

QAction* AddToggle(QMenu& menu, int id, bool on, const char* offText, const char* onText) {
    return AddCommand(menu, id, QString::fromLatin1(on ? offText : onText));
}

void AddColumnsMenu(QMenu& menu, const std::vector<ColumnItem>& items) {
    QMenu* columns = menu.addMenu(QStringLiteral("&Columns Visible"));
    for (const ColumnItem& item : items) {
        QAction* action = AddCommand(*columns, item.id, QString::fromLatin1(item.text));
        action->setCheckable(true);
        // The check mark shows the width at the time the menu is built. Choosing the item only
        // reports its id, and the window has to change the column itself.
        action->setChecked(item.grid->GetColumnWidth(item.column) != 0);
    }
}

void ToggleColumn(CGGrid* grid, int column, int defaultWidth) {
    // The old width is not remembered: a column widened to 85 with a default of 60 goes to 0 and
    // comes back at 60.
    grid->SetColumnWidth(column, grid->GetColumnWidth(column) != 0 ? 0 : defaultWidth, 1);
}

// --- selection ---

int FilledRows(const CGGrid* grid, int column) {
    int rows = 0;
    while (rows < int(grid->GetRowCount())) {
        // Reset on each pass, so a read that leaves the value alone counts as an empty cell. Cells
        // 10, 20, 0, 40 give 2, as rows after the first gap are not counted.
        int value = 0;
        grid->GetItemInt(rows, column, value);
        if (value == 0) break;
        ++rows;
    }
    return rows;
}

void ClearSelection(CGGrid* grid) {
    grid->SelectRow(-1);
}

void SetFocusMode(CMDIChild* frame, int mode) {
    if (frame) frame->SetFocusMode(mode);
}

void TakeKeysForMenu(CMDIChild* frame, QWidget* keys) {
    // The mode is set first so that the focus change below already happens under it.
    SetFocusMode(frame, kFocusKeep);
    keys->setFocus(Qt::OtherFocusReason);
}

bool PressDepthGrid(CMDIChild* frame, int code, CGGrid* grid, CGGrid* other, bool onBuy, int row) {
    const bool right = code == GridNotify::RButtonDown || code == GridNotify::RDblClk;
    SetFocusMode(frame, onBuy || right ? kFocusKeep : kFocusMarketWatch);
    ClearSelection(other);
    if (onBuy || right) grid->setFocus();
    // A negative row, a press outside the rows, leaves this grid's selection as it is, though the
    // other grid's is already cleared.
    if (row >= 0) grid->SelectRow(row);
    return right;
}

void TabToOtherGrid(CGGrid* grid, CGGrid* other) {
    ClearSelection(grid);
    // Row 0 is selected without asking whether it is filled, unlike the moves in MoveSelection.
    other->SelectRow(0);
    other->setFocus();
}

namespace {

void MoveTo(CGGrid* to, int row, CGGrid* other) {
    // Clearing the other grid keeps the selection in one grid at a time, which MoveSelection
    // relies on to find its place.
    if (other->GetCurRow() >= 0) ClearSelection(other);
    to->SelectRow(row);
    to->setFocus();
}

} // namespace

void MoveSelection(CGGrid* buy, CGGrid* sell, CGGrid* from, int key, int buyColumn,
                   int sellColumn) {
    // Counted afresh on each key, since the filled rows may have changed. With 3 buy rows and 2
    // sell rows, Down from buy row 2 goes to sell row 0, Down from sell row 1 to buy row 0, and Up
    // from sell row 0 to buy row 2.
    const int buyRows = FilledRows(buy, buyColumn), sellRows = FilledRows(sell, sellColumn);
    if (key == win::VK_LEFT || key == win::VK_RIGHT) {
        // Crossing lands on row 0 whatever row was current, and does nothing when the other side
        // has no filled row.
        if (key == win::VK_LEFT && from == sell && buyRows > 0) MoveTo(buy, 0, sell);
        if (key == win::VK_RIGHT && from == buy && sellRows > 0) MoveTo(sell, 0, buy);
        return;
    }
    if (key != win::VK_UP && key != win::VK_DOWN) return;
    // The place in the ring: buy rows first, then sell rows.
    CGGrid* at = from->GetCurRow() >= 0 ? from : buy->GetCurRow() >= 0 ? buy : sell;
    const int row = at->GetCurRow();
    // With no selection in either grid, Up and Down both start at the first buy row.
    if (row < 0) {
        if (buyRows > 0) MoveTo(buy, 0, sell);
        return;
    }
    const bool onBuy = at == buy;
    CGGrid* target = nullptr;
    int next = -1;
    if (key == win::VK_DOWN) {
        const int filled = onBuy ? buyRows : sellRows;
        if (row + 1 < filled) {
            target = at;
            next = row + 1;
        } else {
            target = onBuy ? sell : buy;
            next = 0;
        }
    } else if (row > 0) {
        target = at;
        next = row - 1;
    } else if (onBuy) {
        target = sell;
        next = 0;
    } else {
        target = buy;
        next = buyRows - 1;
    }
    // Catches a target without filled rows, so the selection stays put. With no sell rows, Down
    // from the last buy row aims at row 0 of 0; with no buy rows, Up from sell row 0 gives -1.
    if (next < 0 || next >= (target == buy ? buyRows : sellRows)) return;
    MoveTo(target, next, target == buy ? sell : buy);
}

// --- report lines ---

QStringList RangeLines(CGGrid* grid, bool heading, const QString& separator) {
    QStringList lines;
    grid->GetRangeText(lines, -1, -1, -1, -1, heading, true, separator);
    return lines;
}

void ForEachPair(const QStringList& first, const QStringList& second,
                 const std::function<void(const QString&, const QString&)>& line) {
    // The shorter list decides: 5 lines against 3 give 3 calls, and the surplus lines are dropped.
    for (qsizetype i = 0; i < first.size() && i < second.size(); ++i)
        line(first[i], second[i]);
}

// --- export ---

void ExportReport(QWidget* window, win::HWND hwnd, const char* name,
                  const std::function<QStringList(bool textForm)>& lines) {
    if (!g_fnChooseExportFile) return;
    const QString path =
        g_fnChooseExportFile(window, QString::fromLatin1(name), QStringLiteral(".csv.txt"),
                             QString::fromLatin1(kExportFilter));
    // The lines are only built after this point, because their form depends on the path chosen. A
    // non-empty result from the write is taken as failure.
    if (path.isEmpty()) return;
    // Replaced whole: an export that fails keeps the file as it was.
    if (!ReportFile::Write(path, lines(ReportFile::IsTextPath(path))).isEmpty())
        win::MessageBox(hwnd, QString::fromLatin1(kExportFailed), QStringLiteral("ZOVA-CDS"),
                        win::MB_OK | win::MB_ICONWARNING);
}

// --- the registry ---

void Publish(win::HWND hwnd, const DepthContract& contract) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    // Replaces the window's earlier entry. It stays until Forget, so a window that goes away
    // without that call would still be found.
    r.windows[hwnd] = contract;
}

void Forget(win::HWND hwnd) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.windows.erase(hwnd);
}

bool Find(win::HWND hwnd, DepthContract* contract) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    // The entry is copied out while the lock is held, so the caller never holds a reference that
    // Publish or Forget could change. When the window is not found, the caller's contract is left
    // as it was.
    const auto it = r.windows.find(hwnd);
    if (it == r.windows.end()) return false;
    *contract = it->second;
    return true;
}

} // namespace DepthKit
