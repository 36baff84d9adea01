#pragma once

// The data of a grid without its window: cells, rows and columns with their display orders,
// sizes, types and margins, colour pairs and overrides, change marks, row data slots, row spans
// and the range-selection marks, with the operations that only read or store them. CGGrid adds
// the window: painting, selection, input and scrolling.
//
// Rows and columns are named by index (their place in storage); display positions are called
// positions. An index or position out of range makes an operation return its invalid result
// (-1, 0 for the cell readers, CLR_INVALID for colours) and change nothing.

#include "controls/GridTypes.h"

#include <QChar>
#include <QString>
#include <array>
#include <vector>

class CGridModel {
public:
    // Two colours of a cell as the colour rule chose them.
    struct Colours {
        win::COLORREF text = 0;
        win::COLORREF back = 0;
    };
    // SetColumnBkColor / SetColumnTextColor for a position out of range.
    static constexpr win::COLORREF kBadPosition = win::CLR_INVALID - 1;

    CGridModel(uint32_t rows, uint32_t columns, const QString& defaultText);
    virtual ~CGridModel() = default;

    // Counts and sizes.
    uint32_t GetRowCount() const { return uint32_t(m_cells.size()); }
    uint32_t GetColumnCount() const { return uint32_t(m_colWidths.size()); }
    int IsValidRow(int row) const { return row >= 0 && row < int(GetRowCount()); }
    int IsValidColumn(int column) const { return column >= 0 && column < int(GetColumnCount()); }
    int GetRowHeight(int row) const;
    int GetColumnWidth(int column) const;
    int GetColumnType(int column) const;
    int GetColumnMargins(int column, int& left, int& right) const;
    int SetColumnMargins(int column, int left, int right);
    int SetRowDataCount(int count);
    int GetRowDataCount() const { return int(m_rowData.size()); }
    int GetRowData(int row, int slot) const;
    int SetRowData(int row, int value, int slot);
    int SetRowSpan(int row, int position);
    int GetRowSpan(int row) const;

    // Texts and numbers. The number readers convert as the C library's atol, atoi and atof do
    // (leading blanks, a sign, digits up to the first other character), in any locale.
    QString GetDefaultText() const { return m_defaultText; }
    QString FillText(const QString& text, int index, int scope);
    QString GetItemText(int row, int column) const;
    // The cell's text as kept, without a copy (empty for a cell that does not exist); valid until
    // the cell is written. For readers that look at many cells often.
    const QString& ItemText(int row, int column) const;
    // Numbers an owner keeps beside a cell's text (what it read from it, or wrote as it), so
    // that readers that compare many cells often need not convert the text again; forgotten
    // when the cell holds another text. False (nothing kept) for a cell that does not exist.
    bool KeptWhole(int row, int column, int64_t& out) const;
    void KeepWhole(int row, int column, int64_t value);
    bool KeptReal(int row, int column, double& out) const;
    void KeepReal(int row, int column, double value);
    int GetItemChar(int row, int column, QChar& out) const;
    int GetItemLong(int row, int column, int32_t& out) const;
    int GetItemULong(int row, int column, uint32_t& out) const;
    int GetItemInt(int row, int column, int& out) const;
    int GetItemUInt(int row, int column, unsigned& out) const;
    int GetItemShort(int row, int column, int16_t& out) const;
    int GetItemUShort(int row, int column, uint16_t& out) const;
    int GetItemDouble(int row, int column, double& out) const;

    // Alignment codes (GridAlign) kept in the attribute byte.
    int GetItemAlign(int row, int column) const;
    int SetItemAlign(int row, int column, int code);
    int SetAlignment(int index, int code, int scope);

    // Normal colours, colour pairs, column overrides and the range-selection colours.
    win::COLORREF GetTextColor() const { return m_textColor; }
    win::COLORREF SetTextColor(win::COLORREF colour);
    win::COLORREF GetBkColor() const { return m_backColor; }
    win::COLORREF SetBkColor(win::COLORREF colour);
    win::COLORREF GetItemTextColor(int row, int column) const;
    win::COLORREF SetItemTextColor(int row, int column, win::COLORREF colour);
    win::COLORREF GetItemBkColor(int row, int column) const;
    win::COLORREF SetItemBkColor(int row, int column, win::COLORREF colour);
    int SetColorPair(win::COLORREF text, win::COLORREF back, int pair,
                     win::COLORREF* oldText = nullptr, win::COLORREF* oldBack = nullptr);
    void GetColorPair(win::COLORREF& text, win::COLORREF& back, int pair) const;
    win::COLORREF GetTextColorEntry(int pair) const;
    win::COLORREF GetBkColorEntry(int pair) const;
    win::COLORREF SetTextColorEntry(win::COLORREF colour, int pair, int index, int scope);
    win::COLORREF SetBkColorEntry(win::COLORREF colour, int pair, int index, int scope);
    win::COLORREF GetItemPairTextColor(int row, int column) const;
    win::COLORREF SetItemTextColorIndex(int row, int column, int pair);
    win::COLORREF GetItemPairBkColor(int row, int column) const;
    win::COLORREF SetItemBkColorIndex(int row, int column, int pair);
    int SetItemColorPair(int row, int column, int pair);
    win::COLORREF GetRangeSelTextColor() const { return m_rangeText; }
    win::COLORREF SetRangeSelTextColor(win::COLORREF colour);
    win::COLORREF GetRangeSelBkColor() const { return m_rangeBack; }
    win::COLORREF SetRangeSelBkColor(win::COLORREF colour);
    win::COLORREF GetSelRowBkColor() const { return m_frameColor; }
    win::COLORREF GetSelRowTextColor() const { return m_selTextColor; }
    win::COLORREF GetGridLineColor() const { return m_gridLineColor; }
    win::COLORREF GetFrozenLineColor() const { return m_frozenLineColor; }
    win::COLORREF SetFrozenLineColor(win::COLORREF colour);
    // Per column position; CLR_INVALID removes the override.
    win::COLORREF SetColumnBkColor(int position, win::COLORREF colour);
    win::COLORREF SetColumnTextColor(int position, win::COLORREF colour);

    // Change marks.
    int SetHighlightTicks(int ticks);
    int GetHighlightTicks() const { return m_highlightTicks; }
    int SetItemHighlight(int row, int column, int mark);
    int HasItemHighlight(int row, int column) const;
    int GetItemHighlightTicks(int row, int column) const;
    int SetItemHighlightTicks(int row, int column, int ticks);

    // Lines.
    int GetHorzLineWidth() const { return m_horzLineWidth; }
    int GetVertLineWidth() const { return m_vertLineWidth; }
    int GetHorzGridLines() const { return m_horzLines; }
    int GetVertGridLines() const { return m_vertLines; }

    // Display orders.
    int GetRowPosition(int row) const { return IsValidRow(row) ? m_rowPos[row] : -1; }
    int GetColumnPosition(int column) const {
        return IsValidColumn(column) ? m_colPos[column] : -1;
    }
    std::vector<int> GetRowOrder() const { return m_rowOrder; }
    std::vector<int> GetColumnOrder() const { return m_colOrder; }
    const std::vector<int>& GetRowOrderArray() const { return m_rowOrder; }
    const std::vector<int>& GetColumnOrderArray() const { return m_colOrder; }
    // Moves on whenever rows are added or removed, their display order changes or a data word
    // of a row changes, so that an owner may keep what it worked out from them until then.
    uint64_t RowVersion() const { return m_rowVersion; }

    // Range selection bounds, positions (-1 none).
    int RangeStartRow() const { return m_rangeStartRow; }
    int RangeEndRow() const { return m_rangeEndRow; }
    int RangeStartCol() const { return m_rangeStartCol; }
    int RangeEndCol() const { return m_rangeEndCol; }

    // The colour rule: a marked cell takes its pairs; else a range-selected cell, while range
    // selection shows, the range colours; else a cell of the framed band the selected colours;
    // else the normal colours with its column position's overrides.
    Colours CellColours(const GridCell& cell, int columnPosition, bool inFramedBand,
                        bool rangeShown) const;

    // Total pixels of all rows (each with its horizontal line while those are on) and of all
    // columns (each with its vertical line).
    int TotalHeight() const { return m_totalHeight; }
    int TotalWidth() const { return m_totalWidth; }

protected:
    const GridCell& CellAt(int row, int column) const { return m_cells[row][column]; }
    GridCell& CellAt(int row, int column) { return m_cells[row][column]; }
    bool ValidCell(int row, int column) const { return IsValidRow(row) && IsValidColumn(column); }

    // Pixels a row or column takes with its line; 0 for a hidden one.
    int RowExtent(int row) const;
    int ColumnExtent(int column) const;
    int HorzLine() const { return m_horzLines ? m_horzLineWidth : 0; }
    int VertLine() const { return m_vertLines ? m_vertLineWidth : 0; }
    // Pixels of the rows (columns) at the positions before this one.
    int RowsBefore(int position) const;
    int ColumnsBefore(int position) const;

    // Storage changes that the grid wraps with its repaint, scroll bar and header upkeep.
    void ResizeRows(uint32_t count);
    void ResizeColumns(uint32_t count);
    int StoreRowHeight(int row, int height);
    int StoreColumnWidth(int column, int width);
    int StoreColumnType(int column, int type);
    int StoreText(int row, int column, const QString& text, int mark);
    int ReorderRow(int row, int position);
    int ReorderColumn(int column, int position);
    // A whole new display order (a permutation of the indices, as the caller guarantees).
    void StoreRowOrder(const std::vector<int>& order);
    void StoreColumnOrder(const std::vector<int>& order);
    void StoreLines(int horzWidth, int vertWidth, bool horzOn, bool vertOn);
    void StoreSelColours(win::COLORREF frame, win::COLORREF text);
    void StoreGridLineColor(win::COLORREF colour) { m_gridLineColor = colour; }

    // Range marks: bounds are positions, in any order; the row range and column range given
    // are marked and everything else cleared.
    void MarkRange(int startRow, int startCol, int endRow, int endCol);
    void ClearRangeMarks();

    void RecomputeTotals();

private:
    static void ReorderIn(std::vector<int>& order, std::vector<int>& positions, int index,
                          int position);
    static void RebuildPositions(const std::vector<int>& order, std::vector<int>& positions);
    static void ResizeOrder(std::vector<int>& order, std::vector<int>& positions, uint32_t old,
                            uint32_t count);
    template <class Fn> void ForScope(int index, int scope, Fn fn);
    // A text into a cell; the numbers kept beside the old one are forgotten.
    static void WriteText(GridCell& cell, const QString& text);
    // The text read as atol does, narrowed to the reader's type.
    template <class T> int ReadLong(int row, int column, T& out) const {
        int32_t v = 0;
        if (!GetItemLong(row, column, v)) return 0;
        out = T(v);
        return 1;
    }
    win::COLORREF SetColorEntry(std::array<win::COLORREF, 4>& colours, int shift,
                                win::COLORREF colour, int pair, int index, int scope);
    win::COLORREF SetItemColorIndex(const std::array<win::COLORREF, 4>& colours, int shift, int row,
                                    int column, int pair);
    bool ValidScope(int index, int scope) const;
    void SetRangeBits(int startRow, int startCol, int endRow, int endCol, bool on);

    std::vector<std::vector<GridCell>> m_cells; // by row index, then column index
    std::vector<int16_t> m_rowHeights;
    std::vector<int16_t> m_rowSpans;
    std::vector<int16_t> m_colWidths;
    std::vector<int> m_colTypes;
    std::vector<uint16_t> m_colMargins;          // high byte left, low byte right
    std::vector<std::vector<int32_t>> m_rowData; // by slot, then row index
    std::vector<int> m_rowOrder, m_rowPos;       // index by position, position by index
    uint64_t m_rowVersion = 0;
    std::vector<int> m_colOrder, m_colPos;

    QString m_defaultText;
    win::COLORREF m_textColor = 0;
    win::COLORREF m_backColor = 0;
    std::array<win::COLORREF, GridDefaults::ColorPairs> m_pairText{};
    std::array<win::COLORREF, GridDefaults::ColorPairs> m_pairBack{};
    bool m_colBackOn = false, m_colTextOn = false;
    std::vector<win::COLORREF> m_colBack, m_colText; // by position, CLR_INVALID none
    win::COLORREF m_rangeText = win::RGB(255, 255, 255);
    win::COLORREF m_rangeBack = win::RGB(0, 120, 215);
    win::COLORREF m_frameColor = GridDefaults::FrameColor;
    win::COLORREF m_selTextColor = GridDefaults::SelectedTextColor;
    win::COLORREF m_gridLineColor = GridDefaults::GridLineColor;
    win::COLORREF m_frozenLineColor = GridDefaults::FrozenLineColor;
    uint8_t m_highlightTicks = 1;

    int m_horzLineWidth = 1, m_vertLineWidth = 1;
    bool m_horzLines = false, m_vertLines = false;
    int m_totalHeight = 0, m_totalWidth = 0;

    int m_rangeStartRow = -1, m_rangeStartCol = -1, m_rangeEndRow = -1, m_rangeEndCol = -1;
};
