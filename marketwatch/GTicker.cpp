// The scrolling ticker: its queue, timer, scrolling, drawing, mouse and context menu, and the
// view operations of a ticker window.

#include "marketwatch/GTicker.h"

#include "platform/win/MessageBox.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/Timers.h"
#include "platform/win/WinMessages.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "services/OrderPreset.h"
#include "shell/AppData.h"
#include "shell/ColourKinds.h"
#include "shell/CommandIds.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/MDIChild.h"
#include "shell/WindowKinds.h"

#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char kGTickerCaption[] = "ZOVA-CDS";
constexpr char kTimerFailed[] = "Could not start Ticker Timer";
constexpr char kLayoutValue[] = "Ticker-%1";
// GetOrderDefaults writes this into the preset's source after the market watch has filled the
// rest.
constexpr int16_t kTickerPresetSource = 20;
const QString kFieldEnd = QStringLiteral("|");

} // namespace

// The window does not exist yet here, so work that needs its handle waits in OnCreate until
// WM_CREATE arrives. If the kind table has no entry for the ticker, the colour block keeps what it
// was built with.
CGTicker::CGTicker() {
    const ColourKinds::KindColours* kind = ColourKinds::Find(kWndFOTicker);
    if (kind) m_Colours.Set(ColourKinds::Resolve(kind->reset));
    OnMessage(win::WM_CREATE, [this](win::WPARAM, win::LPARAM) {
        OnCreate();
        return win::LRESULT(0);
    });
    // Ticks with a foreign id are answered but ignored, so only kTimerId moves the strip.
    OnMessage(win::WM_TIMER, [this](win::WPARAM id, win::LPARAM) {
        if (id == kTimerId) OnTimer();
        return win::LRESULT(0);
    });
    OnMessage(Msg::ColoursChanged, [this](win::WPARAM, win::LPARAM) {
        update();
        return win::LRESULT(0);
    });
    // Seeds the copy TextWidth measures with, so a relay thread that queues items before the first
    // FontChange event already has a font.
    m_Font = font();
}

CGTicker::~CGTicker() = default;

void CGTicker::OnCreate() {
    m_Colours.Attach(GetSafeHwnd());
    // SetTimer answers with the id on success. Movement comes from OnTimer alone, so a strip
    // without its timer stands still, and the user is told.
    if (win::SetTimer(GetSafeHwnd(), kTimerId, kTimerMs) != kTimerId)
        win::MessageBox(GetSafeHwnd(), QString::fromLatin1(kTimerFailed),
                        QString::fromLatin1(kGTickerCaption), win::MB_OK);
}

// --- the queue ---

void CGTicker::AddItem(const QByteArray& text, int width) {
    // One lock covers compaction, the colour choice and the append, because the new colour depends
    // on which item is last at that moment.
    std::lock_guard lock(m_Lock);
    // The limit is not a hard cap: CompactQueue may remove nothing, and the new item is appended
    // all the same.
    if (int(m_Items.size()) >= kQueueLimit) CompactQueue();
    // Consecutive items alternate colours; the very first takes the second colour.
    const int flag = !m_Items.empty() && m_Items.back().colourFlag == 0 ? 1 : 0;
    // With an empty queue the flag is 0, and the following items get 1, 0, 1 and so on.
    m_Items.push_back({width, flag, TickerItem::Queued, text});
}

// Expects m_Lock to be held by the caller. Shown items lead the queue, so the first item that is
// not shown marks the start of the waiting ones.
void CGTicker::CompactQueue() {
    // The run of the oldest items not yet shown gives way when it is long enough.
    const auto first = std::find_if(m_Items.begin(), m_Items.end(),
                                    [](const TickerItem& i) { return i.state != i.Shown; });
    if (first == m_Items.end()) return;
    const int shown = int(first - m_Items.begin());
    // With 100 items of which 30 are shown, 100 >= 95 and items 30 to 94 go, leaving 35. With 40
    // shown, 100 < 105 and nothing is removed.
    if (int(m_Items.size()) < shown + kCompactRun) return;
    // Removing an odd run from an alternating sequence leaves two neighbours of the same colour at
    // the seam, which is why the rest is recoloured. With nothing shown there is no seam and the
    // flags stay.
    m_Items.erase(first, first + kCompactRun);
    // The items after the last shown one alternate colours from it again.
    for (int i = shown; i > 0 && i < int(m_Items.size()); ++i)
        m_Items[size_t(i)].colourFlag = m_Items[size_t(i - 1)].colourFlag ? 0 : 1;
}

int CGTicker::TextWidth(const QByteArray& text) const {
    QFont font;
    {
        // Only the copy of the font is made under the lock; the measuring runs outside it, so it
        // does not hold up painting or queueing.
        std::lock_guard lock(m_Lock);
        font = m_Font;
    }
    return QFontMetrics(font).horizontalAdvance(QString::fromLatin1(text));
}

int CGTicker::Count() const {
    std::lock_guard lock(m_Lock);
    return int(m_Items.size());
}

int CGTicker::QueuedCount() const {
    std::lock_guard lock(m_Lock);
    return int(std::count_if(m_Items.begin(), m_Items.end(),
                             [](const TickerItem& i) { return i.state == i.Queued; }));
}

int CGTicker::Position() const {
    std::lock_guard lock(m_Lock);
    return m_nPosition;
}

int CGTicker::Remaining() const {
    std::lock_guard lock(m_Lock);
    return m_nRemaining;
}

// Returns a copy, so a reader can walk it without the lock while the relay thread goes on adding.
std::deque<CGTicker::TickerItem> CGTicker::Items() const {
    std::lock_guard lock(m_Lock);
    return m_Items;
}

// --- timing and scrolling ---

void CGTicker::OnTimer() {
    // Done once, on the first tick. The strip starts at its entry edge: in a window 800 wide,
    // position 800 when moving leftward and 0 when moving rightward.
    if (m_bLayoutPending) {
        m_nClientLeft = 0;
        m_nClientRight = width();
        // This lock ends with the block. Advance takes the same mutex, which is not recursive, so
        // it must be free again by then.
        std::lock_guard lock(m_Lock);
        m_nPosition = m_nDirection < 0 ? m_nClientRight : m_nClientLeft;
        m_bLayoutPending = 0;
    }
    // update() only schedules a repaint, so the paint that follows already shows the position
    // Advance sets.
    update();
    Advance();
}

// One tick does one of two things: it admits the next waiting item, or it scrolls by at most
// m_nRemaining. The automatic speed is adjusted before either.
void CGTicker::Advance() {
    std::lock_guard lock(m_Lock);
    if (!m_bManual) {
        const auto n = static_cast<uint16_t>(m_Items.size());
        // The count includes shown items. While it is above 25 and growing, the speed rises by a
        // third, at least 1: 1, 2, 3, 4, 5, 6, 8. Below 25 it falls by half, 7 to 4 to 2 to 1, and
        // never under 1. At exactly 25 it stays.
        if (n > kBusyQueue && n > m_nPreviousCount)
            m_nSpeed += std::max(m_nSpeed / 3, 1);
        else if (n < kBusyQueue)
            m_nSpeed = std::max(m_nSpeed - m_nSpeed / 2, 1);
        m_nPreviousCount = n;
    }
    // The last item is fully in view. This comes before the pause test, so a paused strip can
    // still mark an item as shown, but its pixels wait until the strip resumes.
    if (m_nRemaining <= 0) {
        DropScrolledItems();
        // The next waiting item enters.
        for (TickerItem& item : m_Items)
            if (item.state == TickerItem::Queued) {
                item.state = TickerItem::Shown;
                // The position does not change here. Items are laid end to end from m_nPosition,
                // so the new one already lies just past the entry edge, and scrolling by its width
                // brings it exactly into view.
                m_nRemaining = item.width;
                break;
            }
        if (!m_bManual) m_nSpeed = 1;
        return;
    }
    // Clamping keeps the strip from overshooting: at speed 5 with 3 pixels remaining it moves 3,
    // and the next item joins without a gap.
    const int step = std::min(m_nSpeed, m_nRemaining);
    if (m_bPaused) return;
    m_nPosition += step * m_nDirection;
    m_nRemaining -= step;
    DropScrolledItems();
}

void CGTicker::DropScrolledItems() {
    // Under m_Lock.
    int x = m_nPosition;
    // Walks from the oldest item, moving x past each one dropped so the items left keep their
    // place on the screen. An empty queue leaves the position as it is.
    while (!m_Items.empty()) {
        const int w = m_Items.front().width;
        // Leftward, x is the item's left edge: at -70 with width 60 it ends at -10 and is dropped,
        // and x becomes -10. Rightward, x is its right edge: at 870 in an 800 wide window it
        // starts at 810 and is dropped. An item just touching the edge stays.
        if (m_nDirection < 0 ? x + w >= m_nClientLeft : m_nClientRight >= x - w) break;
        m_Items.pop_front();
        x += m_nDirection < 0 ? w : -w;
    }
    m_nPosition = x;
}

void CGTicker::SetDirection(int direction) {
    // Mirroring with an unchanged direction would throw the strip to the other side, so that call
    // does nothing.
    if (direction == m_nDirection) return;
    // The width is taken afresh, so the mirroring and the later drop test use the window's present
    // size.
    m_nClientLeft = 0;
    m_nClientRight = width();
    std::lock_guard lock(m_Lock);
    // The strip is mirrored about the window's width.
    m_nPosition = m_nClientRight - m_nPosition;
    // The position changes meaning with the direction. At width 800, an oldest item 60 wide with
    // its left edge at 700 gets its right edge at 100 and covers 40 to 100. m_nRemaining still
    // holds, since distances to the edges are kept.
    m_nDirection = direction;
}

// --- drawing ---

void CGTicker::paintEvent(QPaintEvent* e) {
    QPainter painter(this);
    painter.fillRect(e->rect(), palette().window());
    DrawItems(painter, e->rect());
}

void CGTicker::DrawItems(QPainter& painter, const QRect& area) {
    const CColourBlock::Colours colours = m_Colours.Get();
    const QFontMetrics metrics(font());
    painter.setFont(font());
    std::lock_guard lock(m_Lock);
    // Goes through the queue as DropScrolledItems does, from the oldest item toward the entry
    // edge. An item's state is not looked at; its place alone decides whether it is drawn.
    int x = m_nPosition;
    for (const TickerItem& item : m_Items) {
        const int left = m_nDirection < 0 ? x : x - item.width;
        const int right = left + item.width;
        // Past the far side of the area: so are the rest.
        if (m_nDirection < 0 ? left > area.right() : right <= area.left()) break;
        // right is one past the item's last pixel while area.right() is the last pixel itself,
        // hence the strict test on one side only.
        if (right > area.left() && left <= area.right()) {
            const QRect cell(left, 0, item.width, metrics.height());
            painter.fillRect(cell, win::ToQColor(colours[BackColour]));
            painter.setPen(
                win::ToQColor(colours[item.colourFlag ? FirstTextColour : SecondTextColour]));
            painter.drawText(left, metrics.ascent(), QString::fromLatin1(item.text));
        }
        x += m_nDirection < 0 ? item.width : -item.width;
    }
}

// --- mouse ---

void CGTicker::mousePressEvent(QMouseEvent* e) {
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const int x = e->position().toPoint().x();
    if (e->button() == Qt::LeftButton) {
        m_bDragging = 1;
        m_nDragStartX = x;
        // The strip is held while the left button is down, and mouseReleaseEvent lets it go again.
        m_bPaused = 1;
        // With Ctrl in manual mode the speed rises by 5 and stops at 100: 95 and 96 both give 100.
        if (ctrl && m_bManual)
            m_nSpeed = m_nSpeed < kMaxSpeed - 4 ? m_nSpeed + kSpeedStep : kMaxSpeed;
        return;
    }
    if (e->button() != Qt::RightButton) return;
    if (ctrl) {
        // Slows by 5 but never below 1: 6 and 5 both give 1. In automatic mode Ctrl with the right
        // button does nothing, and the menu stays closed as well.
        if (m_bManual) m_nSpeed = m_nSpeed > kSpeedStep ? m_nSpeed - kSpeedStep : 1;
    } else if (!(e->modifiers() & Qt::ShiftModifier)) {
        ShowContextMenu(e->globalPosition().toPoint());
    }
}

void CGTicker::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const int x = e->position().toPoint().x();
    // A press at 100 released at 110 moves 10 pixels and turns the strip rightward; released at
    // 109 it counts as a plain click.
    if (m_bDragging && std::abs(x - m_nDragStartX) > kDragThreshold) {
        SetDirection(m_nDragStartX < x ? 1 : -1);
        m_bDragging = 0;
    }
    // A release always resumes a paused strip.
    m_bPaused = 0;
    update();
}

void CGTicker::mouseMoveEvent(QMouseEvent* e) {
    // Another button or a key held ends a drag.
    if ((e->buttons() & ~Qt::LeftButton) ||
        (e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)))
        m_bDragging = 0;
}

void CGTicker::mouseDoubleClickEvent(QMouseEvent*) {
    // A double click does not toggle the frame's caption as on other windows.
}

// --- the context menu ---

std::vector<CGTicker::MenuEntry> CGTicker::MenuEntries() const {
    // The order carries the structure: entries after a title belong to its submenu until
    // ShowContextMenu meets Automatic or Right. An entry added to a submenu must stand before
    // those two.
    return {
        {QStringLiteral("&Speed"), 0, false},
        {QStringLiteral("&Manual"), CmdManual, m_bManual == 1},
        {QStringLiteral("&Automatic"), CmdAutomatic, m_bManual != 1},
        {QStringLiteral("System Config&uration"), CmdSysConfig, false},
        {QStringLiteral("&Direction"), 0, false},
        {QStringLiteral("&Left"), CmdLeft, m_nDirection == -1},
        {QStringLiteral("&Right"), CmdRight, m_nDirection != -1},
        {QString(), 0, false},
        {QStringLiteral("&Hide"), CmdHide, false},
        {QString(), 0, false},
        {m_bPaused ? QStringLiteral("&Resume") : QStringLiteral("&Pause"), CmdPause, false},
    };
}

void CGTicker::ShowContextMenu(const QPoint& at) {
    QMenu menu(this);
    QMenu* sub = nullptr;
    for (const MenuEntry& entry : MenuEntries()) {
        if (entry.text.isEmpty()) {
            menu.addSeparator();
            sub = nullptr;
        } else if (entry.command == 0) {
            sub = menu.addMenu(entry.text);
        } else {
            QAction* action = (sub ? sub : &menu)->addAction(entry.text);
            action->setData(entry.command);
            // Only submenu entries carry check marks; Pause shows its state by changing its text
            // instead.
            if (sub) {
                action->setCheckable(true);
                action->setChecked(entry.checked);
            }
            // An item after a submenu's pair leaves the submenu.
            if (sub && (entry.command == CmdAutomatic || entry.command == CmdRight)) sub = nullptr;
        }
    }
    // exec blocks until the menu closes and returns null when nothing was chosen.
    if (QAction* chosen = menu.exec(at)) OnTickerCommand(chosen->data().toInt());
}

void CGTicker::OnTickerCommand(int id) {
    const win::HWND main = gApp.m_WindowKinds.Slot(kWndMain, 0).hWnd;
    switch (id) {
    case CmdManual:
        m_bManual = 1;
        break;
    case CmdAutomatic:
        m_bManual = 0;
        break;
    case CmdSysConfig:
        win::SendMessage(main, win::WM_COMMAND, Cmd::FrameSysConfig, 0);
        break;
    case CmdLeft:
    case CmdRight:
        SetDirection(id == CmdLeft ? -1 : 1);
        update();
        break;
    case CmdHide:
        // The main window is asked only when this ticker is the one in slot 0 of its kind.
        if (CMDIChildView::InSlot(m_nWindowKind, 0) == this && m_nWindowKind == kWndFOTicker)
            win::SendMessage(main, win::WM_COMMAND, Cmd::CDTicker, 0);
        break;
    case CmdPause:
        m_bPaused = !m_bPaused;
        break;
    default:
        break;
    }
}

// --- visibility and font ---

void CGTicker::showEvent(QShowEvent* e) {
    CMDIChildView::showEvent(e);
    m_bShown = true;
}

void CGTicker::hideEvent(QHideEvent* e) {
    CMDIChildView::hideEvent(e);
    m_bShown = false;
}

void CGTicker::changeEvent(QEvent* e) {
    CMDIChildView::changeEvent(e);
    if (e->type() == QEvent::FontChange) {
        // The relay thread may be copying m_Font in TextWidth at this moment.
        std::lock_guard lock(m_Lock);
        m_Font = font();
    }
}

// --- view operations ---

int CGTicker::GetOrderDefaults(OrderPreset* preset) {
    CMDIChildView* watch = gHandlerShell.GetVisibleMarketWatch();
    // With no visible market watch or no preset, the answer is still 1 and nothing is filled.
    if (!watch || !preset) return 1;
    watch->GetOrderDefaults(preset);
    // Set after the market watch has filled the preset, so the ticker's own source stands.
    preset->source = kTickerPresetSource;
    SetPresetSourceFlag(1);
    return 1;
}

QByteArray CGTicker::GetThemeState() {
    // The snapshot also stays in m_SavedState, where a later ApplyThemeState without a usable
    // state finds it.
    m_SavedState = {m_nDirection, m_bManual};
    return QByteArray(reinterpret_cast<const char*>(&m_SavedState), sizeof m_SavedState);
}

void CGTicker::ApplyThemeState(const QByteArray* state) {
    update();
    // A null or short state leaves m_SavedState alone, so the last saved or preset values apply.
    if (state && state->size() >= qsizetype(sizeof m_SavedState))
        std::memcpy(&m_SavedState, state->constData(), sizeof m_SavedState);
    // The direction multiplies each step, so any stored value is reduced to -1 or 1; 0 becomes
    // rightward.
    SetDirection(m_SavedState.direction < 0 ? -1 : 1);
    m_bManual = m_SavedState.manual ? 1 : 0;
    CMDIChildView::ApplyThemeState(state);
    if (CMDIChild* frame = GetFrame()) frame->SetDefaultFocusMode(kFocusNever);
}

int CGTicker::SaveLayout(int n) {
    CMDIChild* frame = GetFrame();
    // Without a frame the null rectangle is stored as 0,0,0,0.
    const QRect r = frame ? QRect(frame->mapToGlobal(QPoint(0, 0)), frame->size()) : QRect();
    // Right and bottom are computed from the size because QRect::right() is one less: a frame at
    // 10 with width 300 stores 310. A full value reads 10,20,310,45|-1|0|.
    const QString value = QStringLiteral("%1,%2,%3,%4|%5|%6|")
                              .arg(r.left())
                              .arg(r.top())
                              .arg(r.left() + r.width())
                              .arg(r.top() + r.height())
                              .arg(m_nDirection)
                              .arg(m_bManual);
    return StoreLayoutValue(QString::fromLatin1(kLayoutValue).arg(n), value);
}
