#pragma once

// The grid window: a matrix of text cells that paints itself on a scroll area, with a header
// for the column titles, and reports mouse, key, selection, scroll and paint events to its owner
// with WM_NOTIFY (an NMGRID block). For most events the owner's answer decides whether the grid
// goes on with its own reaction.
//
// Cell writes repaint only their own cell, and only when it is visible: the repaints of a burst
// are gathered into one region that Qt paints once per frame, and a paint walks only the rows
// and columns inside the viewport.

#include "controls/GridModel.h"
#include "controls/GridText.h"
#include "platform/win/MsgTarget.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

class QHeaderView;
class QMimeData;
class CBalloonTip;
class CGEdit;
class CGridHeaderCtrl;
class CGridHeaderModel;

class CGGrid : public QAbstractScrollArea, public win::CMsgTarget, public CGridModel {
    Q_OBJECT
public:
    // Result of a hit test: the row and column under a point (indices, -1 when there are none)
    // and whether the point lies inside that cell without its grid lines.
    struct Hit {
        int row = -1;
        int column = -1;
        bool inside = false;
    };

    // Made as win::Final<CGGrid>, as every message target is.
    explicit CGGrid(const GridCreateParams& params);
    ~CGGrid() override;

    // Height difference of the second font that type-7 columns draw their decimals in; owners
    // set it before the first column becomes type 7.
    int16_t m_fontHeightOffset = 0;

    // The window that receives the notifications; without one, the parent does.
    void SetOwner(win::HWND owner) { m_owner = owner; }
    win::HWND GetOwner() const;

    // ---- counts, sizes, types ----
    uint32_t SetRowCount(uint32_t count);
    uint32_t SetColumnCount(uint32_t count);
    int SetRowHeight(int row, int height);
    int SetColumnWidth(int column, int width, int updateHeader);
    int SetColumnWidthNoRedraw(int column, int width, int updateHeader);
    int SetColumnType(int column, int type);

    // ---- texts and numbers: each stores the text and the mark and repaints the cell ----
    int SetItemText(int row, int column, const QString& text, int mark);
    int SetItemChar(int row, int column, QChar ch, int mark);
    int SetItemLong(int row, int column, int32_t value, int mark);
    int SetItemULong(int row, int column, uint32_t value, int mark);
    int SetItemInt(int row, int column, int value, int mark);
    int SetItemUInt(int row, int column, unsigned value, int mark);
    int SetItemShort(int row, int column, int16_t value, int mark);
    int SetItemUShort(int row, int column, uint16_t value, int mark);
    // Precision -1 takes row data slot 3 of the row when it is at least 1, else 2; any other
    // negative precision gives 2.
    int SetItemDouble(int row, int column, double value, int mark, int precision);

    // ---- colours that repaint ----
    win::COLORREF SetSelRowBkColor(win::COLORREF colour);
    win::COLORREF SetSelRowTextColor(win::COLORREF colour);
    win::COLORREF SetGridLineColor(win::COLORREF colour, int repaint);

    // ---- lines, header and switches; each returns its previous setting ----
    int SetHorzLineWidth(int width);
    int SetVertLineWidth(int width);
    int SetHorzGridLines(int on);
    int SetVertGridLines(int on);
    int SetSelectionFrame(int on);
    int GetSelectionFrame() const { return Opt(GridOpt::SelectionFrame); }
    int SetSelectionColors(int on) { return SetOpt(GridOpt::SelectionColors, on); }
    int GetSelectionColors() const { return Opt(GridOpt::SelectionColors); }
    int SetAutoRedraw(int on);
    int GetAutoRedraw() const { return Opt(GridOpt::AutoRedraw); }
    int SetWrapNavigation(int on) { return SetOpt(GridOpt::WrapNavigation, on); }
    int GetWrapNavigation() const { return Opt(GridOpt::WrapNavigation); }
    int SetColumnNavigation(int on);
    int GetColumnNavigation() const { return m_columnNavigation; }
    int SetRangeSelection(int on) { return SetOpt(GridOpt::RangeSelection, on); }
    int GetRangeSelection() const { return Opt(GridOpt::RangeSelection); }
    int SetCellsOnly(int on) { return SetOpt(GridOpt::CellsOnly, on); }
    int GetCellsOnly() const { return Opt(GridOpt::CellsOnly); }
    int SetScrolling(int on);
    int GetScrolling() const { return Opt(GridOpt::Scrolling); }
    int SetFocusOnClick(int on);
    int GetFocusOnClick() const { return m_focusOnClick; }
    int SetRowDrag(int on);
    int GetRowDrag() const { return Opt(GridOpt::RowDrag); }
    int IsRowDragging() const { return m_rowDragging; }
    int GetDragRow() const { return m_dragRow; }
    int SetSpareOption(int on) { return SetOpt(GridOpt::SpareOption, on); }
    int GetSpareOption() const { return Opt(GridOpt::SpareOption); }
    // Linked mode 0 hides the horizontal scroll bar and hands horizontal scrolls on to the
    // parent; 1 (the default) is a grid on its own.
    int SetNoResizeMessage(int linked);
    int GetNoResizeMessage() const { return m_linkedMode; }
    // Lines per wheel notch; -1 scrolls a page per notch.
    int SetWheelStep(int lines);
    int GetWheelStep() const { return m_wheelStep; }

    int ShowHeader(int show);
    int IsHeaderVisible() const { return Opt(GridOpt::HeaderVisible); }
    int GetHeaderHeight() const;
    QHeaderView* GetHeaderCtrl() const { return m_header; }
    int EnableHeader(int on);
    int IsHeaderEnabled() const { return Opt(GridOpt::HeaderEnabled); }
    int SetHeaderDragDrop(int on);
    int GetHeaderDragDrop() const { return Opt(GridOpt::HeaderDragDrop); }
    int SetHeaderFitsColumns(int fits);
    int GetHeaderFitsColumns() const { return m_headerFits; }
    QString SetColumnTitle(int column, const QString& title);
    QString GetColumnTitle(int column) const;
    // The width a column needs to show its title (or `title`) whole in the header, as the style
    // paints it.
    int GetTitleWidth(int column) const;
    int GetTitleWidth(const QString& title) const;
    QFont SetFont(const QFont& font);
    QFont GetFont() const { return m_font; }

    // Notification switches (1 on, 0 off), each with its getter.
    int SetLButtonDownNotify(int on) { return SetNotify(GridNotify::LButtonDown, on); }
    int GetLButtonDownNotify() const { return Notifies(GridNotify::LButtonDown); }
    int SetLButtonUpNotify(int on) { return SetNotify(GridNotify::LButtonUp, on); }
    int GetLButtonUpNotify() const { return Notifies(GridNotify::LButtonUp); }
    int SetRButtonDownNotify(int on) { return SetNotify(GridNotify::RButtonDown, on); }
    int GetRButtonDownNotify() const { return Notifies(GridNotify::RButtonDown); }
    int SetRButtonUpNotify(int on) { return SetNotify(GridNotify::RButtonUp, on); }
    int GetRButtonUpNotify() const { return Notifies(GridNotify::RButtonUp); }
    int SetLDblClkNotify(int on) { return SetNotify(GridNotify::LDblClk, on); }
    int GetLDblClkNotify() const { return Notifies(GridNotify::LDblClk); }
    int SetRDblClkNotify(int on) { return SetNotify(GridNotify::RDblClk, on); }
    int GetRDblClkNotify() const { return Notifies(GridNotify::RDblClk); }
    int SetKeyDownNotify(int on) { return SetNotify(GridNotify::KeyDown, on); }
    int GetKeyDownNotify() const { return Notifies(GridNotify::KeyDown); }
    int SetKeyUpNotify(int on) { return SetNotify(GridNotify::KeyUp, on); }
    int GetKeyUpNotify() const { return Notifies(GridNotify::KeyUp); }
    int SetMouseMoveNotify(int on) { return SetNotify(GridNotify::MouseMove, on); }
    int GetMouseMoveNotify() const { return Notifies(GridNotify::MouseMove); }
    int SetHoverNotify(int on) { return SetNotify(GridNotify::MouseHover, on); }
    int GetHoverNotify() const { return Notifies(GridNotify::MouseHover); }
    // Header width changes (11) and header divider drags beginning (24).
    int SetHeaderChangeNotify(int on);
    int GetHeaderChangeNotify() const { return Notifies(GridNotify::HeaderChange); }
    int SetDividerDblClkNotify(int on) { return SetNotify(GridNotify::DividerDblClk, on); }
    int GetDividerDblClkNotify() const { return Notifies(GridNotify::DividerDblClk); }
    int SetHeaderClickNotify(int on) { return SetNotify(GridNotify::HeaderClick, on); }
    int GetHeaderClickNotify() const { return Notifies(GridNotify::HeaderClick); }
    int SetHeaderDblClkNotify(int on) { return SetNotify(GridNotify::HeaderDblClk, on); }
    int GetHeaderDblClkNotify() const { return Notifies(GridNotify::HeaderDblClk); }
    int SetHeaderDragNotify(int on) { return SetNotify(GridNotify::HeaderDrag, on); }
    int GetHeaderDragNotify() const { return Notifies(GridNotify::HeaderDrag); }
    int SetHeaderRClickNotify(int on) { return SetNotify(GridNotify::HeaderRClick, on); }
    int GetHeaderRClickNotify() const { return Notifies(GridNotify::HeaderRClick); }
    int SetSelChangeNotify(int on) { return SetNotify(GridNotify::SelChange, on); }
    int GetSelChangeNotify() const { return Notifies(GridNotify::SelChange); }
    int SetBeginEditNotify(int on) { return SetNotify(GridNotify::BeginEdit, on); }
    int GetBeginEditNotify() const { return Notifies(GridNotify::BeginEdit); }
    int SetEndEditNotify(int on) { return SetNotify(GridNotify::EndEdit, on); }
    int GetEndEditNotify() const { return Notifies(GridNotify::EndEdit); }
    int SetScrollNotify(int on) { return SetNotify(GridNotify::Scroll, on); }
    int GetScrollNotify() const { return Notifies(GridNotify::Scroll); }
    int SetHeaderTipNotify(int on) { return SetNotify(GridNotify::HeaderTip, on); }
    int GetHeaderTipNotify() const { return Notifies(GridNotify::HeaderTip); }
    int SetColumnToggleNotify(int on) { return SetNotify(GridNotify::ColumnToggle, on); }
    int GetColumnToggleNotify() const { return Notifies(GridNotify::ColumnToggle); }
    int SetPaintNotify(int on) { return SetNotify(GridNotify::Painted, on); }
    int GetPaintNotify() const { return Notifies(GridNotify::Painted); }

    // ---- geometry, positions and orders; rectangles in viewport coordinates ----
    QRect GetCellRect(int row, int column, int invalidate = 0);
    QRect GetRowRect(int row, int invalidate = 0);
    QRect GetColumnRect(int column, int invalidate = 0);
    QRect GetVisibleCellRect(int row, int column, int invalidate = 0);
    int GetTopRow() const { return m_topRow; }
    int GetLeftColumn() const { return m_leftCol; }
    int GetTopRowIndex() const;
    int GetLeftColumnIndex() const;
    void OffsetTopRow(int delta);
    int IsRowVisible(int row) const;
    int IsColumnVisible(int column) const;
    int IsCellVisible(int row, int column) const;
    int CountVisibleRows(int* lastRowCut = nullptr) const;
    int MoveRow(int row, int position);
    int MoveColumn(int column, int position);
    int MoveColumnNoRedraw(int column, int position);
    // Bit 0 of flags: row index; bit 1: column index; both: all cells. Bit 31: in characters.
    int GetFitWidth(int index, uint32_t flags);
    int GetTextWidth(const QString& text) const;
    const NMGRID& GetNotifyBlock() const { return m_nm; }
    int HasVertScrollBar() const { return (m_scrollBars & 2) != 0; }
    int HasHorzScrollBar() const { return (m_scrollBars & 1) != 0; }

    // ---- painting, change marks and locked updates ----
    // Repaints one cell in the rectangle given (as it stood when the cell changed); a cell in
    // the spanned part of its row repaints to the right edge of the last column.
    void PaintCell(int row, int column, const QRect& rect);
    // One ageing tick of the change marks; owners call it from their timers.
    void AgeHighlights();
    // Lock 1 queues cell writes and aged cells; the limit (0 to 200, else 200) bounds each
    // queue. Lock 0 paints the changed cells. Returns the previous lock state.
    int LockUpdate(int lock, int limit = GridDefaults::QueueLimit);
    int IsUpdateLocked() const { return m_locked; }
    void QueueChangedCell(int row, int column, const QRect& rect);
    void QueueAgedCell(int row, int column);
    int FlushChangedCells();
    int FlushAgedCells();
    // Cells painted since the count was last reset, for measuring that repaints stay small.
    int64_t PaintedCellCount(bool reset = false);

    // ---- selection ----
    int SelectRow(int row, int scrollIntoView = 1, int firstColumn = -1, int lastColumn = -1);
    int SelectColumn(int column, int scrollIntoView = 1);
    int SetSelColumnRange(int firstColumn, int lastColumn);
    int GetCurRow() const { return m_curRow; }
    int GetCurCol() const { return m_curCol; }
    // Selection mode: 0 nothing framed, 1 a row is current, 2 a column is current.
    int GetSelectionMode() const { return m_selMode; }
    Hit HitTest(int x, int y);

    // ---- scrolling ----
    // Scroll codes SB_*; thumb positions in pixels. fromControl: the scroll came from a scroll
    // bar control (not from the grid's own bars, keys or wheel).
    void OnVScroll(int code, int position, bool fromControl = false);
    void OnHScroll(int code, int position, bool fromControl = false);
    void UpdateScrollBars();
    void ShowScrollBars(int bar, int show);
    int SelectRowCentred(int row);

    // The message handlers behind the Qt events, for owners and tests that drive the grid.
    void OnMouseHover(uint32_t flags, const QPoint& point);
    void OnMouseLeave();

    // ---- sorting (GGridSort.cpp) ----
    // With the confirmation on, every sort first asks the user.
    int SetSortConfirm(int on) { return std::exchange(m_sortConfirm, on ? 1 : 0); }
    int GetSortConfirm() const { return m_sortConfirm; }
    // Sorts by the column with GridSort flags; Ctrl held acts as AllBlocks, Shift as
    // CurrentBlock. A block is a run of rows whose cells in the column are not empty.
    void SortByColumn(int column, uint32_t flags);
    void SortBlocks(int column, int currentOnly, uint32_t flags);
    int GetSortColumn() const { return m_sortColumn; }
    uint32_t GetSortFlags() const { return m_sortFlags; }
    // Positive when the first row (an index) belongs after the second by the sort column.
    int CompareRows(int first, int second) const;
    // The sorts of the positions first to last of a row order.
    void ExchangeSortRows(std::vector<int>& order, int first, int last) const;
    void QuickSortRows(std::vector<int>& order, int first, int last) const;
    void InsertionSortRows(std::vector<int>& order, int first, int last) const;
    static void SwapRows(std::vector<int>& order, int first, int second);
    // The first position from the given one on, going by direction (+1 or -1), whose cell is
    // empty (not empty); -1 when the rows run out, -2 for an invalid argument.
    int FindEmptyCell(int column, int position, int direction) const;
    int FindNonEmptyCell(int column, int position, int direction) const;

    // ---- searching (GGridSort.cpp) ----
    // Typing search, shared by the grids of the process: keys within 999 ms of each other
    // build one search text. 1 when the key (a letter or digit) was used.
    int FindByTyping(int vk, int column);
    // The clock of the typing search; none: the system's.
    static void SetTypingClock(std::function<win::DWORD()> clock);
    int FindRowByPrefix(const QString& text, int column);
    int FindNextByFirstChar(QChar c, int column);
    int FindRowByData(int value, int startRow, int slot) const;
    int AddKeyColumn(int column);
    int RemoveKeyColumn(int column);
    void BuildKeyIndex();
    int FindRowByKey(const QString& key) const;

    // ---- range selection and copying (GGridRange.cpp); bounds are positions ----
    // -1 names the first (start) or last (end) position, -2 the top row or left column (start)
    // or the last fully visible one (end).
    void SelectRange(int startRow, int startCol, int endRow, int endCol);
    void ClearRangeSelection();
    int GetSelStartRow() const { return RangeStartRow(); }
    int GetSelEndRow() const { return RangeEndRow(); }
    int GetSelStartCol() const { return RangeStartCol(); }
    int GetSelEndCol() const { return RangeEndCol(); }
    // The range as text: with a file name, comma-separated in place of that file (a cell
    // holding a comma, a quote or a line end in quotes), replaced whole (none returned);
    // without, tab-separated in data for the caller to put on the clipboard. A file that cannot be
    // written is left as it was, reported to the user, and the data comes back for the clipboard.
    // None when no range is set (a named file is untouched).
    std::unique_ptr<QMimeData> CopySelection(const QString& fileName, bool heading);
    // Ctrl+C, Ctrl+Insert: the range with its heading to the clipboard.
    void OnEditCopy();
    // One line per row of the cells of a range, each padded to its column's widest text; with
    // a separator holding a comma, a padded cell holding a comma, a quote or a line end is put
    // in quotes. -2 and -3 name the visible edge and the range selection's bound.
    bool GetRangeText(QStringList& lines, int startRow, int startCol, int endRow, int endCol,
                      bool heading, bool empty, const QString& separator);
    static QString PadText(const QString& text, int count, bool rightAligned);

    // ---- header, column menu and layout strings (GGridHeader.cpp) ----
    struct MenuEntry {
        int command;
        QString text;
        bool checked;
    };
    std::vector<MenuEntry> HeaderMenuEntries() const;
    // Opens the column menu at a screen point.
    void ShowHeaderMenu(const QPoint& globalPos);
    int EnableSizeToFitMenu(int on) { return std::exchange(m_sizeToFitMenu, on ? 1 : 0); }
    int EnableFreezeMenu(int on) { return std::exchange(m_freezeMenu, on ? 1 : 0); }
    void OnToggleColumn(int command);
    void OnSizeColumnsToFit();
    void OnCustomize();
    void OnFreezeColumn();
    // Its widest text plus 4 pixels, or hidden when the column is empty.
    void SizeColumnToFit(int column);
    // "index:width,..." in display order; returns the column count.
    int GetColumnLayout(QString& out) const;
    // 1 when the layout was applied, 0 when the text was refused (nothing changes then).
    int SetColumnLayout(const QString& text);
    int RestoreColumnLayout(const QString& text);
    int GetRowLayout(QString& out) const;
    int SetRowLayout(const QString& text);

    // ---- frozen columns (GGridFreeze.cpp) ----
    // Freezes the columns at positions 0 to the last position given; 0 when it is not a
    // position with a column after it.
    int FreezeColumns(int lastPosition);
    void UnfreezeColumns();
    int IsFrozen() const { return m_frozen ? 1 : 0; }
    int GetFrozenCount() const { return m_frozenCount; }
    int CanSizeColumn(int position) const;
    int CanMoveColumn(int from, int to) const;
    int AreColumnsInPlace(int boundary) const;

    // ---- in-place row editing and tool tips (GGridEdit.cpp) ----
    int SetColumnEdit(int column, const GridColumnEditSpec* spec);
    int RemoveColumnEdit(int column);
    CGEdit* GetColumnEdit(int column) const;
    // top -1: the row's own top.
    void BeginRowEdit(int row, int top = -1);
    // The owner's answer to the end notification (0 when it is off); -1 when no row is edited.
    int EndRowEdit(int save);
    int IsEditing() const { return m_editRow >= 0 ? 1 : 0; }
    int GetEditRow() const { return m_editRow; }
    void FocusNextEdit(int column);
    int SetBalloonTips(int on);
    CBalloonTip* GetBalloonTip() const { return m_balloon.get(); }
    // The tip at a point of the grid (tool: the grid's id; point in the viewport) or of its
    // header (tool GridDefaults::HeaderId; point in the header's viewport). Empty when there
    // is none, or when the balloon tip shows it.
    QString OnToolTipText(int tool, const QPoint& point);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    friend class CGridHeaderCtrl;      // reports the header's mouse events
    friend class CCustomizeColumnsDlg; // reorders the header's items as a drag does
    // Geometry of the visible part, rebuilt lazily after scrolls and size changes.
    struct Band {
        int position; // display position
        int index;    // row or column index
        int start;    // y (rows) or x (columns) in the viewport
        int size;     // height or width, 0 for a hidden one
    };

    int Opt(uint32_t bit) const { return (m_options & bit) ? 1 : 0; }
    int SetOpt(uint32_t bit, int on);
    int Notifies(int code) const { return m_notify[size_t(code)] ? 1 : 0; }
    int SetNotify(int code, int on);
    // Sends notification code to the owner when it is switched on; 1 when it is off.
    win::LRESULT Notify(int code, int row, int column, int info, win::LPARAM extra);
    win::LRESULT SendNotify(int code, int row, int column, int info, win::LPARAM extra);

    void CreateHeader(const GridCreateParams& params);
    void OnCommand(int command);
    void SyncHeaderSection(int column);
    void LayoutHeader();
    void Invalidate();
    void InvalidateRect(const QRect& rect);
    void RepaintCell(int row, int column);
    int ClientWidth() const;
    int ClientHeight() const;
    const std::vector<Band>& VisibleRows() const;
    const std::vector<Band>& VisibleColumns() const;
    void GeometryChanged() { m_geometryValid = false; }
    int RowTop(int position) const;
    int ColumnLeft(int position) const;
    int LastFullyVisiblePosition() const;
    QRect FrameRect() const;
    void EnsureSecondFont();
    CGridText& TextFor(int column);

    // Painting.
    void PaintRegion(QPainter& painter, const QRegion& region);
    void PaintOne(QPainter& painter, const Band& row, const Band& column, int width);
    void DrawSplitNumber(QPainter& painter, const QRect& rect, const QString& text, int attributes);
    // Cell repaints of one burst are gathered and handed to Qt as one region.
    static QEvent::Type FlushEventType();
    void FlushPendingCells();

    // Selection, mouse and keys. Mode 1 selects a row, 2 a column.
    int Select(int mode, int index, int scrollIntoView);
    void ScrollIntoView(bool rows, int position);
    int LastFullyVisibleColumn() const;
    Hit ClickHitTest(int x, int y);
    bool SelectsOnClick(const Hit& hit) const;
    // Selects the row clicked when the click selects at all (inside a cell, or not cells-only).
    void SelectClicked(const Hit& hit, int scrollIntoView);
    // Extends a drag to the cell; y is the pointer's, -1 when a key extends the range.
    void DragTo(int row, int column, Qt::KeyboardModifiers mods, int y = -1);
    void EndRowDrag();
    void ClearRange();
    void OnKeyDown(int vk, uint32_t flags, Qt::KeyboardModifiers mods);
    // Up, Down (rows) and Left, Right (columns with column navigation).
    void Step(bool rows, int delta);
    uint32_t MouseFlagsNow() const;
    void ArmHover();

    // Scrolling.
    bool ScrollAllowed(int direction);
    void SetTopRow(int position);
    void SetLeftColumn(int position);
    int PageRowsFrom(int position, int direction) const;
    int LastPageTop() const;
    void StartReselect(int row);
    void OnTimer(win::UINT_PTR id);
    void OnScrollBarAction(Qt::Orientation orientation, int action);
    void SyncScrollBars();

    // Sorting and searching.
    void SortWhole(uint32_t flags);
    void SortBlock(int first, int last);

    // Header events; item is the column of the header item.
    bool OnHeaderTrackBegin(int item);
    void OnHeaderItemChanged(int item, int size);
    void OnHeaderDividerDblClk(int item);
    void OnHeaderClick(int item);
    void OnHeaderDblClk(int item);
    void OnHeaderReleased(int item);
    void OnHeaderRClick(int item, const QPoint& globalPos);
    // Puts the header's items in the grid's column order.
    void SyncHeaderOrder();
    // Parses "index:size,..." naming each of count indices once; false for anything else. The
    // empty text is the identity order with every size emptySize.
    static bool ParseLayout(const QString& text, int count, int emptySize,
                            std::vector<std::pair<int, int>>& out);
    int ApplyColumnLayout(const QString& text, bool redraw);

    // Frozen columns.
    int FirstScrollablePosition() const;
    int LastFrozenPosition() const { return m_frozenCount - 1; }
    bool IsCollapsed(int column) const;
    // Collapses the scrollable columns before the position and restores those from it on, so
    // that the shown scrollable columns start there.
    void ShowScrollableFrom(int position);
    void OnFrozenHScroll(int code, int position);
    void OnShiftingHScroll(int code, int position);
    int FrozenScrollPosition() const;
    int FullWidth() const;
    void RecomputeFrozenWidth();
    // The vertical lines were switched or resized: the header items, the frozen width and the
    // scroll bars follow.
    void VertLinesChanged();

    // Row editing and tips.
    void ShowTip(const QString& text, const QPoint& globalPos, QWidget* tool, const QRect& rect);

    uint32_t m_id = 0;
    win::HWND m_owner = 0;
    uint32_t m_options = 0;
    std::array<bool, GridNotify::Count + 1> m_notify{};
    NMGRID m_nm;

    QHeaderView* m_header = nullptr;
    CGridHeaderModel* m_headerModel = nullptr;
    bool m_inHeaderUpdate = false;
    int m_headerHeight = GridDefaults::HeaderHeight;
    int m_headerFits = 0;
    int m_linkedMode = 1;

    QFont m_font;
    std::unique_ptr<CGridText> m_text;
    QFont m_font2;
    std::unique_ptr<CGridText> m_text2; // built when a column first becomes type 7

    // Selection.
    int m_curRow = -1, m_curCol = -1;
    int m_selMode = 0;
    bool m_frameColRange = false;
    int m_frameFirstCol = -1, m_frameLastCol = -1;
    int m_columnNavigation = 0;
    int m_focusOnClick = 1;

    // Mouse.
    bool m_buttonHeld = false;
    bool m_rowDragging = false;
    int m_dragRow = -1, m_dragTarget = -1;
    bool m_hoverRearm = true;
    QTimer m_hoverTimer;
    QPoint m_hoverPoint;

    // Scrolling.
    int m_topRow = 0, m_leftCol = 0;
    int m_scrollBars = 0; // bit 0 horizontal shown, bit 1 vertical shown
    int m_wheelStep = GridDefaults::WheelStep;
    int m_wheelRemainder = 0;
    int m_reselectRow = -1;
    bool m_reselectDone = true;
    int m_lastLineDirection = 0;
    bool m_inScrollBarUpdate = false;

    // Locked updates.
    struct QueuedCell {
        int row;
        int column;
        QRect rect;
    };
    std::vector<QueuedCell> m_changedQueue;
    std::vector<QueuedCell> m_agedQueue;
    bool m_locked = false;
    int m_queueLimit = GridDefaults::QueueLimit;

    // Sorting and searching.
    int m_sortConfirm = 0;
    int m_sortColumn = -1;
    uint32_t m_sortFlags = 0;
    bool m_sameChar = true; // the typing search steps through rows of one character
    std::vector<int> m_keyColumns;
    QHash<QString, int> m_keyIndex;

    // Header and menu.
    CGridHeaderCtrl* m_headerCtrl = nullptr;
    int m_sizeToFitMenu = 0;
    int m_freezeMenu = 0;

    // Frozen columns: the columns at positions 0 to m_frozenCount - 1 stay at the left edge;
    // horizontal scrolls collapse the scrollable columns after them (width -L, the real width
    // kept) instead of shifting the picture. Hidden columns among the collapsed ones are passed
    // over.
    enum class Freeze : uint8_t { Frozen, Scrollable, PassedOver, Collapsed };
    struct FreezeState {
        Freeze state = Freeze::Scrollable;
        int16_t realWidth = 0; // of a collapsed column
    };
    bool m_frozen = false;
    int m_frozenCount = 0;
    int m_firstScrollable = 0; // the left-most shown scrollable column
    int m_frozenWidth = 0;
    std::vector<FreezeState> m_freeze; // by column index
    bool m_inFrozenScroll = false;

    // Row editing and tips.
    std::vector<std::unique_ptr<CGEdit>> m_edits; // by column index
    int m_editRow = -1;
    std::unique_ptr<CBalloonTip> m_balloon;

    // Paint bookkeeping.
    mutable bool m_geometryValid = false;
    mutable std::vector<Band> m_rowBands, m_colBands;
    bool m_otherPaintPending = true;   // an update that is not a cell repaint is waiting
    bool m_cellPaintPending = false;   // a cell repaint is waiting
    std::vector<QRect> m_pendingCells; // cell repaints of this burst
    bool m_flushPosted = false;
    std::vector<uint8_t> m_painted; // cells of the visible bands painted in this pass
    QImage m_scratch;               // paints of many rectangles are drawn here first
    int64_t m_paintedCells = 0;
};
