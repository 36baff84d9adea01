/*
 * Holds a grid's cells, sizes, colours and display orders and does no drawing. Cells, heights,
 * widths and row data are stored by index, while m_rowOrder and m_colOrder tell which index stands
 * at each position, and m_rowPos and m_colPos are their inverses. The marked range and the column
 * colours go by position instead. Code that changes a size or a line calls RecomputeTotals, and
 * code that changes an order calls RebuildPositions, which keeps the derived values in step. Many
 * setters return the old value, and a bad index gives -1, 0 or CLR_INVALID.
 */
#include "controls/GridModel.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <string_view>

using win::CLR_INVALID;
using win::COLORREF;

namespace {

// The text after leading blanks and one '+' (from_chars takes no '+'), as Latin-1 bytes: in
// `room` when it fits there (the grid reads numbers of its cells often), else in `longer`.
std::string_view NumberText(const QString& text, std::array<char, 64>& room, QByteArray& longer) {
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r')))
        ++i;
    // A '+' before a '-' stays in place, so that "+-5" fails to parse and reads as 0 instead of
    // -5.
    if (i < text.size() && text[i] == u'+' && !(i + 1 < text.size() && text[i + 1] == u'-')) ++i;
    const QStringView rest = QStringView(text).mid(i);
    if (rest.size() > qsizetype(room.size())) {
        // The returned view points into `longer` or `room`, so both must outlive it; that is why
        // the caller supplies them.
        longer = rest.toLatin1();
        return {longer.constData(), size_t(longer.size())};
    }
    // A character outside Latin-1 becomes '?', which ends a number just as any other non-digit
    // does.
    for (qsizetype k = 0; k < rest.size(); ++k)
        room[size_t(k)] = rest[k].unicode() < 0x100 ? char(rest[k].unicode()) : '?';
    return {room.data(), size_t(rest.size())};
}

// atol: the leading integer of the text, 0 when there is none; saturated at the 32-bit ends.
int32_t AtoL(const QString& text) {
    std::array<char, 64> room;
    QByteArray longer;
    const std::string_view t = NumberText(text, room, longer);
    long long v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // from_chars leaves v untouched when the number does not fit, so the direction of the overflow
    // has to be read from the sign in the text.
    if (ec == std::errc::result_out_of_range)
        return t.starts_with('-') ? std::numeric_limits<int32_t>::min()
                                  : std::numeric_limits<int32_t>::max();
    if (ec != std::errc()) return 0;
    // A number may fit in 64 bits but not in 32: "3000000000" becomes 2147483647.
    return int32_t(std::clamp<long long>(v, std::numeric_limits<int32_t>::min(),
                                         std::numeric_limits<int32_t>::max()));
}

// atof: the leading decimal number of the text, 0 when there is none.
double AtoF(const QString& text) {
    std::array<char, 64> room;
    QByteArray longer;
    const std::string_view t = NumberText(text, room, longer);
    double v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // Trailing characters do not matter, so "12.5abc" gives 12.5. A number outside the range of
    // double gives 0, like a text without one.
    return ec == std::errc() ? v : 0.0;
}

// Left alignment has no bit of its own; it is the absence of the other two, and unknown codes end
// up there too.
uint8_t AlignBits(int code) {
    if (code == GridAlign::Centre) return GridAttr::Centre;
    if (code == GridAlign::Right) return GridAttr::Right;
    return 0;
}

bool ValidPair(int pair) {
    return pair >= 0 && pair < GridDefaults::ColorPairs;
}

// Replaces one half of the byte and keeps the other: 0x21 with shift 4 and value 3 becomes 0x31.
// The value must fit in four bits, which the callers ensure with ValidPair.
void SetNibble(uint8_t& byte, int shift, int value) {
    byte = uint8_t((byte & ~(0x0F << shift)) | (value << shift));
}

} // namespace

CGridModel::CGridModel(uint32_t rows, uint32_t columns, const QString& defaultText)
    : m_defaultText(defaultText) {
    // With the columns in place first, each row is built at its full width straight away.
    ResizeColumns(columns);
    ResizeRows(rows);
}

// ---- counts and sizes ----

// Removed indices leave the order (the rest keep theirs); added ones join at its end.
void CGridModel::ResizeOrder(std::vector<int>& order, std::vector<int>& positions, uint32_t old,
                             uint32_t count) {
    // An order of 2, 0, 3, 1 cut to three becomes 2, 0, 1. Growing it to five then appends 3 and
    // 4, for which `old` must be the count before the change.
    order.erase(std::remove_if(order.begin(), order.end(),
                               [count](int index) { return index >= int(count); }),
                order.end());
    for (uint32_t index = old; index < count; ++index)
        order.push_back(int(index));
    RebuildPositions(order, positions);
}

void CGridModel::ResizeRows(uint32_t count) {
    // The version steps when rows are resized, when the row order is set, when the number of data
    // slots is set and when a row data value really changes. Column changes leave it alone.
    ++m_rowVersion;
    ResizeOrder(m_rowOrder, m_rowPos, GetRowCount(), count);
    GridCell fresh;
    fresh.text = m_defaultText;
    // The fill value is used for added rows only; the remaining ones keep their cells. The same
    // holds for the resizes below.
    m_cells.resize(count, std::vector<GridCell>(GetColumnCount(), fresh));
    m_rowHeights.resize(count, int16_t(GridDefaults::RowHeight));
    m_rowSpans.resize(count, -1);
    for (auto& slot : m_rowData)
        slot.resize(count, 0);
    const int last = int(count) - 1;
    // The range ends are pulled back to the last row. With no rows left that is -1, which stands
    // for no range.
    m_rangeStartRow = std::min(m_rangeStartRow, last);
    m_rangeEndRow = std::min(m_rangeEndRow, last);
    RecomputeTotals();
}

void CGridModel::ResizeColumns(uint32_t count) {
    ResizeOrder(m_colOrder, m_colPos, GetColumnCount(), count);
    GridCell fresh;
    fresh.text = m_defaultText;
    for (auto& row : m_cells)
        row.resize(count, fresh);
    m_colWidths.resize(count, int16_t(GridDefaults::ColumnWidth));
    m_colTypes.resize(count, 0);
    // Both margins share 16 bits, the left one in the high byte, as GetColumnMargins unpacks them.
    m_colMargins.resize(count, uint16_t(GridDefaults::Margin << 8 | GridDefaults::Margin));
    // CLR_INVALID marks a position without a colour of its own, and CellColours then falls back to
    // the grid's colour.
    m_colBack.resize(count, CLR_INVALID);
    m_colText.resize(count, CLR_INVALID);
    // A row span that refers to a removed column is reset to -1, the value for none.
    for (int16_t& span : m_rowSpans)
        if (span >= int(count)) span = -1;
    const int last = int(count) - 1;
    m_rangeStartCol = std::min(m_rangeStartCol, last);
    m_rangeEndCol = std::min(m_rangeEndCol, last);
    RecomputeTotals();
}

int CGridModel::GetRowHeight(int row) const {
    return IsValidRow(row) ? m_rowHeights[row] : -1;
}

int CGridModel::GetColumnWidth(int column) const {
    return IsValidColumn(column) ? m_colWidths[column] : -1;
}

int CGridModel::StoreRowHeight(int row, int height) {
    if (!IsValidRow(row)) return -1;
    const int old = m_rowHeights[row];
    // Heights, like column widths, are kept in 16 bits, so the value must fit in that range. The
    // totals are summed anew on each call, which costs time in proportion to the number of rows
    // and columns.
    m_rowHeights[row] = int16_t(height);
    RecomputeTotals();
    return old;
}

int CGridModel::StoreColumnWidth(int column, int width) {
    if (!IsValidColumn(column)) return -1;
    const int old = m_colWidths[column];
    m_colWidths[column] = int16_t(width);
    RecomputeTotals();
    return old;
}

int CGridModel::GetColumnType(int column) const {
    return IsValidColumn(column) ? m_colTypes[column] : -1;
}

int CGridModel::StoreColumnType(int column, int type) {
    if (!IsValidColumn(column)) return -1;
    return std::exchange(m_colTypes[column], type);
}

int CGridModel::GetColumnMargins(int column, int& left, int& right) const {
    if (!IsValidColumn(column)) return 0;
    // For a bad column the two outputs keep whatever the caller had in them.
    left = m_colMargins[column] >> 8;
    right = m_colMargins[column] & 0xFF;
    return 1;
}

int CGridModel::SetColumnMargins(int column, int left, int right) {
    if (!IsValidColumn(column)) return 0;
    // Only the low byte of each margin is kept, so values run from 0 to 255. Margins of 3 and 5
    // are stored as 0x0305.
    m_colMargins[column] = uint16_t((left & 0xFF) << 8 | (right & 0xFF));
    return 1;
}

int CGridModel::SetRowDataCount(int count) {
    if (count <= 0) return -1;
    const int old = GetRowDataCount();
    ++m_rowVersion;
    // Added slots start at 0 for every row, and slots beyond the new count lose their values.
    m_rowData.resize(size_t(count), std::vector<int32_t>(GetRowCount(), 0));
    return old;
}

int CGridModel::GetRowData(int row, int slot) const {
    // The cast turns a negative slot into a large one, -1 into 65535, so that the single upper
    // bound check below also covers negative slots as long as there are fewer slots than that.
    slot = uint16_t(slot);
    if (!IsValidRow(row) || slot >= GetRowDataCount()) return -1;
    return m_rowData[slot][row];
}

int CGridModel::SetRowData(int row, int value, int slot) {
    slot = uint16_t(slot);
    if (!IsValidRow(row) || slot >= GetRowDataCount()) return -1;
    if (m_rowData[slot][row] != value) ++m_rowVersion;
    // The old value may itself be -1, so that result does not prove that the row or slot was bad.
    return std::exchange(m_rowData[slot][row], value);
}

int CGridModel::SetRowSpan(int row, int position) {
    // A position of -1 is accepted and removes the span. The return of -1 therefore means either a
    // refused call or a row that had no span.
    if (!IsValidRow(row) || position < -1 || position >= int(GetColumnCount())) return -1;
    return std::exchange(m_rowSpans[row], int16_t(position));
}

int CGridModel::GetRowSpan(int row) const {
    return IsValidRow(row) ? m_rowSpans[row] : -1;
}

// ---- texts and numbers ----

bool CGridModel::ValidScope(int index, int scope) const {
    switch (scope) {
    case GridScope::Row:
        return IsValidRow(index);
    case GridScope::Column:
        return IsValidColumn(index);
    case GridScope::All:
        return true;
    default:
        return false;
    }
}

// Calls fn on each cell of a row, a column or the whole grid; the index is ignored for All.
// Callers check ValidScope first, as an index out of range would simply match no cell.
template <class Fn> void CGridModel::ForScope(int index, int scope, Fn fn) {
    const int rows = int(GetRowCount()), columns = int(GetColumnCount());
    for (int r = 0; r < rows; ++r) {
        if (scope == GridScope::Row && r != index) continue;
        for (int c = 0; c < columns; ++c) {
            if (scope == GridScope::Column && c != index) continue;
            fn(m_cells[r][c]);
        }
    }
}

QString CGridModel::FillText(const QString& text, int index, int scope) {
    // The text also becomes the default that later resizes put into new cells. The returned string
    // is the previous default, not the former text of a cell.
    QString old = std::exchange(m_defaultText, text);
    if (!ValidScope(index, scope)) return QString();
    ForScope(index, scope, [&](GridCell& cell) { WriteText(cell, text); });
    return old;
}

QString CGridModel::GetItemText(int row, int column) const {
    return ItemText(row, column);
}

const QString& CGridModel::ItemText(int row, int column) const {
    // The result is a reference, so a bad cell needs a string that outlives the call. A reference
    // to a real cell's text holds only until the cells are resized.
    static const QString kNone;
    return ValidCell(row, column) ? m_cells[row][column].text : kNone;
}

void CGridModel::WriteText(GridCell& cell, const QString& text) {
    // The same characters in the same place (the text itself written again) keep the numbers.
    if (cell.text.constData() == text.constData() && cell.text.size() == text.size()) return;
    cell.text = text;
    // Clearing the flags is enough to invalidate both kept numbers, because KeptWhole and KeptReal
    // test their flag before they read the value.
    cell.kept = 0;
}

bool CGridModel::KeptWhole(int row, int column, int64_t& out) const {
    if (!ValidCell(row, column)) return false;
    const GridCell& cell = m_cells[row][column];
    if (!(cell.kept & GridKept::Whole)) return false;
    out = cell.keptWhole;
    return true;
}

// Has to be called after the text is written, since WriteText discards the kept numbers when the
// text changes.
void CGridModel::KeepWhole(int row, int column, int64_t value) {
    if (!ValidCell(row, column)) return;
    GridCell& cell = m_cells[row][column];
    cell.keptWhole = value;
    cell.kept |= GridKept::Whole;
}

bool CGridModel::KeptReal(int row, int column, double& out) const {
    if (!ValidCell(row, column)) return false;
    const GridCell& cell = m_cells[row][column];
    if (!(cell.kept & GridKept::Real)) return false;
    out = cell.keptReal;
    return true;
}

void CGridModel::KeepReal(int row, int column, double value) {
    if (!ValidCell(row, column)) return;
    GridCell& cell = m_cells[row][column];
    cell.keptReal = value;
    // The flags are combined, so a cell can keep a whole and a real number for the same text.
    cell.kept |= GridKept::Real;
}

int CGridModel::StoreText(int row, int column, const QString& text, int mark) {
    if (!ValidCell(row, column)) return 0;
    GridCell& cell = m_cells[row][column];
    WriteText(cell, text);
    // A zero mark also removes a mark left by an earlier change.
    cell.mark = mark ? m_highlightTicks : 0;
    return 1;
}

int CGridModel::GetItemChar(int row, int column, QChar& out) const {
    if (!ValidCell(row, column)) return 0;
    const QString& t = m_cells[row][column].text;
    // An empty cell counts as success and gives the null character.
    out = t.isEmpty() ? QChar() : t.front();
    return 1;
}

int CGridModel::GetItemLong(int row, int column, int32_t& out) const {
    if (!ValidCell(row, column)) return 0;
    // The return value tells only whether the cell exists. A text without a number gives 0 in
    // `out` and still returns 1.
    out = AtoL(m_cells[row][column].text);
    return 1;
}

int CGridModel::GetItemULong(int row, int column, uint32_t& out) const {
    return ReadLong(row, column, out);
}

int CGridModel::GetItemInt(int row, int column, int& out) const {
    return ReadLong(row, column, out);
}

int CGridModel::GetItemUInt(int row, int column, unsigned& out) const {
    return ReadLong(row, column, out);
}

int CGridModel::GetItemShort(int row, int column, int16_t& out) const {
    return ReadLong(row, column, out);
}

int CGridModel::GetItemUShort(int row, int column, uint16_t& out) const {
    return ReadLong(row, column, out);
}

int CGridModel::GetItemDouble(int row, int column, double& out) const {
    if (!ValidCell(row, column)) return 0;
    out = AtoF(m_cells[row][column].text);
    return 1;
}

// ---- alignment ----

int CGridModel::GetItemAlign(int row, int column) const {
    if (!ValidCell(row, column)) return -1;
    const uint8_t a = m_cells[row][column].attributes;
    if (a & GridAttr::Centre) return GridAlign::Centre;
    if (a & GridAttr::Right) return GridAlign::Right;
    return GridAlign::Left;
}

int CGridModel::SetItemAlign(int row, int column, int code) {
    const int old = GetItemAlign(row, column);
    if (old < 0) return -1;
    uint8_t& a = m_cells[row][column].attributes;
    // The range mark shares this byte with the alignment, so it is carried over while the old
    // alignment bits are dropped.
    a = uint8_t((a & GridAttr::RangeSelected) | AlignBits(code));
    return old;
}

int CGridModel::SetAlignment(int index, int code, int scope) {
    if (!ValidScope(index, scope)) return 0;
    const uint8_t bits = AlignBits(code);
    // As in SetItemAlign, the range mark of each cell survives the change.
    ForScope(index, scope, [bits](GridCell& cell) {
        cell.attributes = uint8_t((cell.attributes & GridAttr::RangeSelected) | bits);
    });
    return 1;
}

// ---- colours ----

COLORREF CGridModel::SetTextColor(COLORREF colour) {
    return std::exchange(m_textColor, colour);
}

COLORREF CGridModel::SetBkColor(COLORREF colour) {
    return std::exchange(m_backColor, colour);
}

// The cell is only checked for existence; the colour returned is the one shared by the whole grid.
COLORREF CGridModel::GetItemTextColor(int row, int column) const {
    return ValidCell(row, column) ? m_textColor : CLR_INVALID;
}

// Changes the text colour of the whole grid, not of this one cell. SetItemBkColor does the same
// for the background.
COLORREF CGridModel::SetItemTextColor(int row, int column, COLORREF colour) {
    return ValidCell(row, column) ? SetTextColor(colour) : CLR_INVALID;
}

COLORREF CGridModel::GetItemBkColor(int row, int column) const {
    return ValidCell(row, column) ? m_backColor : CLR_INVALID;
}

COLORREF CGridModel::SetItemBkColor(int row, int column, COLORREF colour) {
    return ValidCell(row, column) ? SetBkColor(colour) : CLR_INVALID;
}

int CGridModel::SetColorPair(COLORREF text, COLORREF back, int pair, COLORREF* oldText,
                             COLORREF* oldBack) {
    // The pair is returned in either case, so the result does not show whether it was accepted.
    // For an invalid pair the old-colour outputs are not written; either pointer may be null.
    if (!ValidPair(pair)) return pair;
    if (oldText) *oldText = m_pairText[pair];
    if (oldBack) *oldBack = m_pairBack[pair];
    m_pairText[pair] = text;
    m_pairBack[pair] = back;
    return pair;
}

void CGridModel::GetColorPair(COLORREF& text, COLORREF& back, int pair) const {
    // An invalid pair leaves both references as they were.
    if (!ValidPair(pair)) return;
    text = m_pairText[pair];
    back = m_pairBack[pair];
}

COLORREF CGridModel::GetTextColorEntry(int pair) const {
    return ValidPair(pair) ? m_pairText[pair] : CLR_INVALID;
}

COLORREF CGridModel::GetBkColorEntry(int pair) const {
    return ValidPair(pair) ? m_pairBack[pair] : CLR_INVALID;
}

// The pair index of a cell's text colour is its colour byte's high nibble, of its back colour
// the low one.
COLORREF CGridModel::SetColorEntry(std::array<COLORREF, 4>& colours, int shift, COLORREF colour,
                                   int pair, int index, int scope) {
    // The cells in scope are pointed at the pair and then the pair's colour is replaced. Cells
    // outside the scope that already use the pair change with them, because cells store an index
    // and not a colour.
    if (!ValidPair(pair) || !ValidScope(index, scope)) return CLR_INVALID;
    ForScope(index, scope, [pair, shift](GridCell& cell) { SetNibble(cell.colours, shift, pair); });
    return std::exchange(colours[size_t(pair)], colour);
}

COLORREF CGridModel::SetItemColorIndex(const std::array<COLORREF, 4>& colours, int shift, int row,
                                       int column, int pair) {
    if (!ValidCell(row, column) || !ValidPair(pair)) return CLR_INVALID;
    uint8_t& c = m_cells[row][column].colours;
    // The old index is read before the nibble is overwritten. The lookup needs a stored index
    // below 4, the size of the array, which is why the new pair is checked before it is written.
    const COLORREF old = colours[(c >> shift) & 0x0F];
    SetNibble(c, shift, pair);
    return old;
}

COLORREF CGridModel::SetTextColorEntry(COLORREF colour, int pair, int index, int scope) {
    return SetColorEntry(m_pairText, 4, colour, pair, index, scope);
}

COLORREF CGridModel::SetBkColorEntry(COLORREF colour, int pair, int index, int scope) {
    return SetColorEntry(m_pairBack, 0, colour, pair, index, scope);
}

COLORREF CGridModel::GetItemPairTextColor(int row, int column) const {
    return ValidCell(row, column) ? m_pairText[m_cells[row][column].colours >> 4] : CLR_INVALID;
}

COLORREF CGridModel::SetItemTextColorIndex(int row, int column, int pair) {
    return SetItemColorIndex(m_pairText, 4, row, column, pair);
}

COLORREF CGridModel::GetItemPairBkColor(int row, int column) const {
    return ValidCell(row, column) ? m_pairBack[m_cells[row][column].colours & 0x0F] : CLR_INVALID;
}

COLORREF CGridModel::SetItemBkColorIndex(int row, int column, int pair) {
    return SetItemColorIndex(m_pairBack, 0, row, column, pair);
}

int CGridModel::SetItemColorPair(int row, int column, int pair) {
    if (!ValidCell(row, column) || !ValidPair(pair)) return 0;
    // Text and back use the same pair, so pair 2 is stored as 0x22.
    m_cells[row][column].colours = uint8_t(pair << 4 | pair);
    return 1;
}

COLORREF CGridModel::SetRangeSelTextColor(COLORREF colour) {
    return std::exchange(m_rangeText, colour);
}

COLORREF CGridModel::SetRangeSelBkColor(COLORREF colour) {
    return std::exchange(m_rangeBack, colour);
}

COLORREF CGridModel::SetFrozenLineColor(COLORREF colour) {
    return std::exchange(m_frozenLineColor, colour);
}

// The frame colour doubles as the back colour of cells inside the framed band, as CellColours
// shows.
void CGridModel::StoreSelColours(COLORREF frame, COLORREF text) {
    m_frameColor = frame;
    m_selTextColor = text;
}

// The colour belongs to the position on screen, so it stays there when columns are reordered. A
// returned CLR_INVALID means that the position had no colour of its own, and passing CLR_INVALID
// takes the colour away again.
COLORREF CGridModel::SetColumnBkColor(int position, COLORREF colour) {
    if (!IsValidColumn(position)) return kBadPosition;
    m_colBackOn = true;
    return std::exchange(m_colBack[position], colour);
}

COLORREF CGridModel::SetColumnTextColor(int position, COLORREF colour) {
    if (!IsValidColumn(position)) return kBadPosition;
    m_colTextOn = true;
    return std::exchange(m_colText[position], colour);
}

// The first matching case decides: a change mark, then the range selection if it is shown, then
// the framed band, then the column's colours over those of the grid. A marked cell with colour
// byte 0x21 gets the text of pair 2 and the back of pair 1, even inside a selected range.
CGridModel::Colours CGridModel::CellColours(const GridCell& cell, int columnPosition,
                                            bool inFramedBand, bool rangeShown) const {
    if (cell.mark) return {m_pairText[(cell.colours >> 4) & 3], m_pairBack[cell.colours & 3]};
    if (rangeShown && (cell.attributes & GridAttr::RangeSelected))
        return {m_rangeText, m_rangeBack};
    if (inFramedBand) return {m_selTextColor, m_frameColor};
    Colours c{m_textColor, m_backColor};
    // Text and back fall back separately, so a column may override one and take the other from the
    // grid.
    if (m_colTextOn && m_colText[columnPosition] != CLR_INVALID) c.text = m_colText[columnPosition];
    if (m_colBackOn && m_colBack[columnPosition] != CLR_INVALID) c.back = m_colBack[columnPosition];
    return c;
}

// ---- change marks ----

int CGridModel::SetHighlightTicks(int ticks) {
    const int old = m_highlightTicks;
    // Only the low byte counts, and a zero there becomes 1, because a mark of 0 means that the
    // cell is not marked. So 0 and 256 both give 1.
    m_highlightTicks = uint8_t(ticks) ? uint8_t(ticks) : 1;
    return old;
}

int CGridModel::SetItemHighlight(int row, int column, int mark) {
    if (!ValidCell(row, column)) return -1;
    uint8_t& m = m_cells[row][column].mark;
    // The caller gets 1 or 0 for marked or not; GetItemHighlightTicks gives the stored number.
    const int old = m ? 1 : 0;
    m = mark ? m_highlightTicks : 0;
    return old;
}

int CGridModel::HasItemHighlight(int row, int column) const {
    return ValidCell(row, column) ? (m_cells[row][column].mark ? 1 : 0) : -1;
}

int CGridModel::GetItemHighlightTicks(int row, int column) const {
    return ValidCell(row, column) ? m_cells[row][column].mark : -1;
}

int CGridModel::SetItemHighlightTicks(int row, int column, int ticks) {
    if (!ValidCell(row, column)) return -1;
    // The low byte is stored as it is, so unlike in SetHighlightTicks a 0 is kept and removes the
    // mark.
    return std::exchange(m_cells[row][column].mark, uint8_t(ticks));
}

// ---- lines and geometry ----

void CGridModel::StoreLines(int horzWidth, int vertWidth, bool horzOn, bool vertOn) {
    m_horzLineWidth = horzWidth;
    m_vertLineWidth = vertWidth;
    m_horzLines = horzOn;
    m_vertLines = vertOn;
    // Row and column extents include the lines, so the totals change with them.
    RecomputeTotals();
}

// A row of height 18 with a HorzLine() of 1 takes 19 pixels, and a negative sum counts as 0. The
// row is not checked, so callers pass a valid index.
int CGridModel::RowExtent(int row) const {
    return std::max(0, m_rowHeights[row] + HorzLine());
}

int CGridModel::ColumnExtent(int column) const {
    return std::max(0, m_colWidths[column] + VertLine());
}

// Gives the offset of a position by adding the extents of the rows shown before it. A position
// past the end gives the full height, which RecomputeTotals uses.
int CGridModel::RowsBefore(int position) const {
    int sum = 0;
    for (int p = 0; p < position && p < int(m_rowOrder.size()); ++p)
        sum += RowExtent(m_rowOrder[p]);
    return sum;
}

int CGridModel::ColumnsBefore(int position) const {
    int sum = 0;
    for (int p = 0; p < position && p < int(m_colOrder.size()); ++p)
        sum += ColumnExtent(m_colOrder[p]);
    return sum;
}

void CGridModel::RecomputeTotals() {
    m_totalHeight = RowsBefore(int(m_rowOrder.size()));
    m_totalWidth = ColumnsBefore(int(m_colOrder.size()));
}

// ---- orders ----

void CGridModel::RebuildPositions(const std::vector<int>& order, std::vector<int>& positions) {
    // The order maps positions to indices and this builds the inverse: an order of 2, 0, 1 gives
    // the positions 1, 2, 0. It must contain each index from 0 to its size less one exactly once,
    // or the writes below would miss entries or leave the vector.
    positions.assign(order.size(), -1);
    for (size_t p = 0; p < order.size(); ++p)
        positions[size_t(order[p])] = int(p);
}

void CGridModel::ReorderIn(std::vector<int>& order, std::vector<int>& positions, int index,
                           int position) {
    const int from = positions[index];
    // Rotating only the stretch between the two places shifts the items in between by one. With A
    // B C D, moving A to position 2 gives B C A D, and moving D to position 1 gives A D B C.
    if (from < position)
        std::rotate(order.begin() + from, order.begin() + from + 1, order.begin() + position + 1);
    else if (from > position)
        std::rotate(order.begin() + position, order.begin() + from, order.begin() + from + 1);
    RebuildPositions(order, positions);
}

int CGridModel::ReorderRow(int row, int position) {
    if (!IsValidRow(row) || !IsValidRow(position)) return -1;
    const int old = m_rowPos[row];
    ++m_rowVersion;
    // Reordering changes no extent, so the totals stay valid and are not computed again.
    ReorderIn(m_rowOrder, m_rowPos, row, position);
    return old;
}

int CGridModel::ReorderColumn(int column, int position) {
    if (!IsValidColumn(column) || !IsValidColumn(position)) return -1;
    const int old = m_colPos[column];
    ReorderIn(m_colOrder, m_colPos, column, position);
    return old;
}

// The order is taken over unchecked and must be a permutation of all rows, as RebuildPositions
// uses its entries as indices.
void CGridModel::StoreRowOrder(const std::vector<int>& order) {
    ++m_rowVersion;
    m_rowOrder = order;
    RebuildPositions(m_rowOrder, m_rowPos);
}

void CGridModel::StoreColumnOrder(const std::vector<int>& order) {
    m_colOrder = order;
    RebuildPositions(m_colOrder, m_colPos);
}

// ---- range marks ----

void CGridModel::SetRangeBits(int startRow, int startCol, int endRow, int endCol, bool on) {
    // A negative start means that there is no range, which lets MarkRange call this before
    // anything was marked.
    if (startRow < 0 || startCol < 0) return;
    // The ends may come in either order, and a negative end is raised to 0: a start of 2 with an
    // end of -1 covers 0 to 2.
    const int r0 = std::max(0, std::min(startRow, endRow)), r1 = std::max(startRow, endRow);
    const int c0 = std::max(0, std::min(startCol, endCol)), c1 = std::max(startCol, endCol);
    for (int rp = r0; rp <= r1 && rp < int(m_rowOrder.size()); ++rp) {
        // The range is given in positions as shown, so each one is translated to its index before
        // a cell is touched.
        auto& row = m_cells[m_rowOrder[rp]];
        for (int cp = c0; cp <= c1 && cp < int(m_colOrder.size()); ++cp) {
            uint8_t& a = row[m_colOrder[cp]].attributes;
            a = on ? uint8_t(a | GridAttr::RangeSelected) : uint8_t(a & ~GridAttr::RangeSelected);
        }
    }
}

void CGridModel::MarkRange(int startRow, int startCol, int endRow, int endCol) {
    // The old range is cleared before the new one is set; the other way round, cells in both would
    // lose their mark. A new start of -1 therefore just clears.
    SetRangeBits(m_rangeStartRow, m_rangeStartCol, m_rangeEndRow, m_rangeEndCol, false);
    m_rangeStartRow = startRow;
    m_rangeStartCol = startCol;
    m_rangeEndRow = endRow;
    m_rangeEndCol = endCol;
    SetRangeBits(startRow, startCol, endRow, endCol, true);
}

void CGridModel::ClearRangeMarks() {
    // Goes through all cells instead of the remembered rectangle, so it also finds marks that a
    // reorder has carried to other positions.
    for (auto& row : m_cells)
        for (GridCell& cell : row)
            cell.attributes &= uint8_t(~GridAttr::RangeSelected);
    m_rangeStartRow = m_rangeStartCol = m_rangeEndRow = m_rangeEndCol = -1;
}
