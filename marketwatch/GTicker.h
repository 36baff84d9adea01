#pragma once

// The scrolling ticker: a one-line strip of short text items, one per trade, that move sideways
// across the window. A derived ticker turns broadcast records into items and queues them; this
// class owns the queue, the timing, the scrolling, the drawing and the user's controls
// (direction, speed mode, speed, pause, hide). The strip moves only while queued items keep
// coming: every item enters at one edge and is pushed fully into view, and older items leave at
// the other edge only because newer ones push them out. With nothing queued the strip stands
// still.
//
// The window, its timer and its painting live on the GUI thread; items are queued from the
// thread that delivers the records (the ticker relay's worker thread), so the queue is shared
// under the ticker's lock.

#include "shell/ColourBlock.h"
#include "shell/MDIChildView.h"

#include <QByteArray>
#include <QFont>
#include <QString>

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#pragma pack(push, 1)
// A ticker's direction and speed mode as window arrangements keep them.
struct TickerState {
    int32_t direction; // -1 leftward, +1 rightward
    int32_t manual;    // 1 manual speed, 0 automatic
};
#pragma pack(pop)
static_assert(sizeof(TickerState) == 8);

class CGTicker : public CMDIChildView {
    Q_OBJECT
public:
    // One trade on the strip.
    struct TickerItem {
        enum State : int8_t { Shown = 0, Queued = 1 };
        int width = 0;      // pixels
        int colourFlag = 0; // 1: the first text colour, 0: the second
        State state = Queued;
        QByteArray text;
    };

    static constexpr unsigned kTimerId = 100;
    static constexpr unsigned kTimerMs = 10;
    // The queue is compacted when it holds this many items and enough of them wait unshown.
    static constexpr int kQueueLimit = 100;
    static constexpr int kCompactRun = 65;
    // Automatic speed: faster while more than this many items wait and more keep coming.
    static constexpr int kBusyQueue = 25;
    static constexpr int kDragThreshold = 9;
    static constexpr int kSpeedStep = 5;
    static constexpr int kMaxSpeed = 100;
    // Commands of the context menu.
    enum Command {
        CmdManual = 1,
        CmdAutomatic,
        CmdSysConfig,
        CmdLeft,
        CmdRight,
        CmdHide,
        CmdPause,
    };
    // The colours of the colour block, in its order.
    enum ColourIndex { BackColour, FirstTextColour, SecondTextColour, ColourCount };

    CGTicker();
    ~CGTicker() override;

    // Queues one item at the entry edge; any thread. The queue is compacted first when it is
    // full.
    void AddItem(const QByteArray& text, int width);
    // The width of a text in the strip's font; any thread.
    int TextWidth(const QByteArray& text) const;
    // Whether the strip is on the screen; any thread.
    bool IsShown() const { return m_bShown.load(); }

    // One timer tick: the first one lays the strip out, every one repaints and moves it.
    void OnTimer();
    // Drops the items that have left the window at the exit edge.
    void DropScrolledItems();
    void SetDirection(int direction);
    void OnTickerCommand(int id);

    // --- view operations ---
    int GetOrderDefaults(OrderPreset* preset) override;
    void ApplyThemeState(const QByteArray* state) override;
    QByteArray GetThemeState() override;
    int RestoreLayout() override { return 1; }
    int SaveLayout(int n) override;
    int GetWindowId() override { return MakeWindowId(); }
    // Escape leaves a ticker shown and gives the keys back.
    void CloseView() override { HandKeysBack(); }

    // --- what tests and the benchmark read ---
    int Count() const;
    int QueuedCount() const;
    int Position() const;
    int Remaining() const;
    int Speed() const { return m_nSpeed; }
    int Direction() const { return m_nDirection; }
    int Manual() const { return m_bManual; }
    int Paused() const { return m_bPaused; }
    void SetSpeed(int speed) { m_nSpeed = speed; }
    // The items from the head (the oldest), copied under the lock.
    std::deque<TickerItem> Items() const;
    CColourBlock& Colours() { return m_Colours; }
    // The context menu's entries as it would show them now: text, command (0: a separator or a
    // submenu's title), checked.
    struct MenuEntry {
        QString text;
        int command;
        bool checked;
    };
    std::vector<MenuEntry> MenuEntries() const;

protected:
    // The state a window arrangement without one of its own applies.
    void SetSavedState(const TickerState& state) { m_SavedState = state; }

    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void OnCreate();
    void Advance();
    void CompactQueue();
    void ShowContextMenu(const QPoint& at);
    void DrawItems(QPainter& painter, const QRect& area);

    CColourBlock m_Colours{ColourCount};
    TickerState m_SavedState{-1, 0};

    // The queue and what moves it: under m_Lock (the relay thread adds items).
    mutable std::mutex m_Lock;
    std::deque<TickerItem> m_Items; // oldest first; the shown ones lead
    int m_nPosition = 0;            // x of the exit-side edge of the oldest item
    int m_nRemaining = 0;           // pixels to scroll before the next item enters
    QFont m_Font;                   // the strip's font, read by TextWidth

    // The GUI thread's own.
    uint16_t m_nPreviousCount = 0;
    int m_nSpeed = 1;      // pixels per tick
    int m_nDirection = -1; // -1 leftward (items enter at the right), +1 rightward
    int m_bPaused = 0;
    int m_bManual = 0;
    int m_bLayoutPending = 1;
    int m_nClientLeft = 0;
    int m_nClientRight = 0;
    int m_bDragging = 0;
    int m_nDragStartX = 0;
    std::atomic<bool> m_bShown{false}; // written on the GUI thread, read by the relay thread
};
