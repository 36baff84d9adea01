#pragma once

#include "controls/GEdit.h"
#include "controls/GTabCtrl.h"
#include "platform/win/MsgTarget.h"
#include "shell/FramePlacement.h"
#include "shell/FrameRules.h"
#include "shell/MDIWindowCreateInfo.h"

#include <QByteArray>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScrollBar>

#include <memory>

class CMDIChildView;

// The child frame around every view: an MDI sub-window that paints its own caption and border,
// holds its view (or several views of one class as panes chosen by a tab strip), and adds a
// placement record (where it goes, how it may be moved and sized, how it is shown; themes save
// and restore it), a focus mode with the application's focus history, hit-test, sizing and
// stacking rules. Frames live on the GUI thread; a view that a worker thread makes for a frame
// belongs to that thread.
class CMDIChild : public QMdiSubWindow, public win::CMsgTarget {
    Q_OBJECT
public:
    // The frame's own metrics.
    static constexpr int kCaptionHeight = 18;
    static constexpr int kSizingBorder = 4;
    static constexpr int kDialogFrame = 3;
    static constexpr int kThinBorder = 1;
    static constexpr int kEdge = 2;
    // The pane tabs: the bottom row, the vertical column (wider in a low frame), the items.
    static constexpr int kTabRowHeight = 18;
    static constexpr int kTabColumnWidth = 19;
    static constexpr int kWideTabColumnWidth = 38;
    static constexpr int kLowClientHeight = 55;
    static constexpr int kTabItemHeight = 17;
    static constexpr int kScrollStripTabs = 5; // tabs shown beside the scroll bar
    static constexpr int kTitleEditChars = 50;

    // Makes a frame in the main frame's MDI area from the record and adopts its view: one made
    // here, or by the worker thread the record names. Null when there is no MDI area or the
    // view could not be made.
    static CMDIChild* Create(std::unique_ptr<MDIWindowCreateInfo> info);
    // The frame of a live handle, or the frame that holds a widget; null for none.
    static CMDIChild* FromHandle(win::HWND hwnd);
    static CMDIChild* FrameOf(const QWidget* widget);
    ~CMDIChild() override;

    CMDIChildView* GetView() const { return m_pView; }
    int GetWindowId() const { return m_nWindowId; }
    int GetWindowKind() const { return m_pCreateInfo->windowKind; }
    FramePlacement& Placement() { return m_Placement; }
    const FramePlacement& Placement() const { return m_Placement; }

    // Shows (cmd non-zero) or hides (0) the frame as its display mode allows.
    void ShowFrame(int cmd);
    // A frame that hides with the keys gives them back (GiveKeysBack, else to the previous frame
    // of the focus history); one without them leaves them where they are.
    void setVisible(bool visible) override;
    // The keys go back to the control of another frame that had them when this one showed, while
    // it is shown and usable and its frame keeps the keys (focus mode 2) and is no strip a theme
    // shows (ticker, asset window); false when there is no such control.
    bool GiveKeysBack();
    int SetFocusMode(int mode);
    int GetFocusMode() const { return m_nFocusMode; }
    int SetDefaultFocusMode(int mode);
    int GetDefaultFocusMode() const { return m_nDefaultFocusMode; }
    int RestoreFocusMode();

    // Applies a saved placement record (60 bytes, then the title and a zero); null re-applies
    // the current one. 0 for a frame without a window id or a record too short.
    int ApplyLayout(const QByteArray* record);
    // Fills the placement from the frame as it is; 0 for a frame without a window id.
    int CaptureLayout();
    // The placement record followed by the title and its terminating zero, as themes store it.
    QByteArray LayoutRecord() const;

    int SetFrameFlag(int value);
    void SetScrollBarFlag(int value) { m_bScrollBar = value; }
    int SetVerticalTabs(int value);

    // The caption: shown or not, toggled, or set from the placement's caption state.
    bool HasCaption() const { return m_bCaption; }
    void ToggleCaption(int extraHeight);
    void ApplyCaptionState();

    // The frame's rectangle in screen coordinates, and a move to one; across, the screen is
    // measured from the main window's client area.
    FrameRect WindowRect() const;
    void MoveToScreenRect(const FrameRect& rect);
    // The screen top of the window area these frames are measured in (0 without one).
    static int AreaScreenTop();
    // The client area, in the frame's coordinates: inside the border and caption.
    QRect ClientRect() const;
    // Puts a view made for this frame into it: the first pane's id, the erase colour (none: no
    // background) and the client area.
    void PlaceView(CMDIChildView* view, const std::optional<QColor>& background);

    // The stacking rule: frames of higher levels are raised above this one.
    void RaiseStackedAbove();

    // A command routed to the active frame: its view first, then the frame's own commands;
    // true when one of them handled it.
    bool OnCmdMsg(int id);

    // --- pane tabs ---
    int AreTabsVisible() const;
    int ShowTabs();
    int HideTabs(int keepSize);
    int AddPane(int select);
    int RemovePane(int paneId, int destroy);
    int GetCurrentTab() const;
    int SelectTab(int index);
    int SelectAdjacentTab(int direction, int wrap);
    int GetPaneIdAt(int index) const;
    int GetContextTabIndex() const { return m_nContextTab; }
    int GetTabsFlag() const { return m_bTabsShown; }
    int EditPaneTitle(int index);
    void FinishPaneTitleEdit(bool accept);
    void OnTabSelChange();
    void RepaintTabs();
    // The view of a tab, null for an index outside the tabs.
    CMDIChildView* PaneAt(int index) const;
    CGTabCtrl* TabStrip() const { return m_pTabStrip; }
    QScrollBar* TabScrollBar() const { return m_pScrollBar; }
    CGEdit* TitleEditor() const { return m_pTitleEditor; }

    // Counts the focus moves the program makes itself while it lives: the frames' focus rules
    // answer only the user's.
    class ProgramFocus {
    public:
        ProgramFocus() { ++s_nProgramFocus; }
        ~ProgramFocus() { --s_nProgramFocus; }
        ProgramFocus(const ProgramFocus&) = delete;
        ProgramFocus& operator=(const ProgramFocus&) = delete;
    };

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

    explicit CMDIChild(std::unique_ptr<MDIWindowCreateInfo> info);

private:
    bool OnCreate();
    void Adopt(CMDIChildView* view);
    int BorderWidth() const;
    int RawHitTest(const QPoint& pos) const;
    void OnSetFocus(QWidget* old);
    static void OnFocusChanged(QWidget* old, QWidget* now);
    win::LRESULT OnCommand(win::WPARAM wParam, win::LPARAM lParam);
    win::LRESULT OnNotify(win::WPARAM wParam, win::LPARAM lParam);
    int ShiftOfMainFrame() const;
    PlacementContext MakePlacementContext() const;

    // Pane tabs (MDIChildTabs.cpp).
    bool CreateTabStrip();
    QString TabText(const CMDIChildView* view, int position) const;
    void InsertTab(CMDIChildView* view, int position);
    int TabBand() const;
    void LayoutPanes();
    void LayoutScrollBar(const QRect& row);
    int RemovePaneAt(int index, int destroy);
    void OnTabRightClick(const QPoint& pos);

    std::unique_ptr<MDIWindowCreateInfo> m_pCreateInfo;
    int m_bTabsShown = 0;
    int m_nContextTab = -1;
    int m_nWindowId = -1;
    FramePlacement m_Placement{};
    QPointer<CMDIChildView> m_pView; // a worker destroys its view on request
    bool m_bViewOwned = true;        // the view was made on the GUI thread, not by a worker
    QPointer<CGTabCtrl> m_pTabStrip;
    QPointer<QScrollBar> m_pScrollBar;
    QPointer<CGEdit> m_pTitleEditor;
    int m_nTitleEditMode = 0; // 2 while a tab title is edited
    int m_bVerticalTabs = 0;
    int m_nFrameFlag = 0;
    std::uint8_t m_nFocusMode = kFocusKeep;
    std::uint8_t m_nDefaultFocusMode = kFocusKeep;
    QPointer<QWidget> m_pKeysBefore; // the control of a frame with the keys as this one showed
    int m_bScrollBar = 0;
    bool m_bCaption = false;
    bool m_bCloseRequested = false;
    // A move or sizing by the mouse: the part held, where it started.
    int m_nDragPart = 0;
    QPoint m_DragStart;
    QRect m_DragGeometry;

    static int s_nProgramFocus;           // GUI thread
    static QPointer<QWidget> s_pLastKeys; // the last control of a frame with the keys; GUI thread
};
