// Sorting the row order by a column (the whole grid or the blocks between empty cells) and
// finding rows: by typed text, by first character, by row data and by a key of several columns.

#include "controls/GGrid.h"

#include "platform/win/Keys.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Timers.h"
#include "platform/win/VirtualKeys.h"
#include "services/DateText.h"

#include <algorithm>
#include <string_view>

using namespace win;

namespace {

// Sorting permutes a vector of row numbers taken from GetRowOrder and handed back to
// StoreRowOrder: an index into it is a position, the value there a row. SortByColumn picks the
// kind of sort and keeps column and flags in members, which CompareRows reads, so they must be set
// before a sort runs. Block bounds are found by position, while the searches by text or data walk
// row numbers. Typed text outlives a single call, and a key lookup needs its columns added and the
// index built first.
constexpr char kGGridSortCaption[] = "ZOVA-CDS";
constexpr char kSortQuestion[] = "Do you want to sort the Marketwatch on %1 column ?";
// A run of fewer rows is left to the insertion sort that ends the fast algorithm.
constexpr int kQuickSortCutoff = 4;
// A date text is a two-digit day, three letters of the month and four digits of the year.
constexpr int kGGridSortDateLength = 9;
// Keys of the typing search further apart than this start a new search text.
constexpr DWORD kTypingPauseMs = 999;

// Column types as the sort compares them.
bool IsDecimalType(int type) {
    return type == 1 || type == 2 || type == 7;
}
constexpr int kIntegerType = 5;
constexpr int kDateType = 4;

// A date text as year, month number and day, which compare as text in date order. A month
// name the table lacks stays as it is.
QString SortableDate(const QString& text) {
    // With month number 3, "05MAR2024" gives "2024" + "03" + "05", that is "20240305".
    const QString month = text.mid(2, 3);
    const int number = DateText::MonthOfAbbreviation(month.toStdString());
    const QString monthPart = number ? QString::asprintf("%02d", number) : month;
    return text.mid(5, 4) + monthPart + text.left(2);
}

// Gives 0 when neither value is less, which also covers a NaN against any number.
template <class T> int Sign(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// The state of the typing search, shared by every grid of the process; GUI thread only.
struct TypingSearch {
    QString text;
    DWORD lastKey = 0;
    std::function<DWORD()> clock;
    DWORD Now() const { return clock ? clock() : GetTickCount(); }
};
TypingSearch& Typing() {
    static TypingSearch search;
    return search;
}

// The virtual key codes of letters and digits equal their upper-case ASCII codes, so a key that
// passes can be used as a character. Number pad digits have codes of their own and fail.
bool IsSearchKey(int vk) {
    return (vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9');
}

} // namespace

// ---- sorting ----

void CGGrid::SortByColumn(int column, uint32_t flags) {
    // Stored before the checks and the question, so both stay changed even when the user answers
    // No.
    m_sortColumn = column;
    m_sortFlags = flags;
    if (!IsValidColumn(column) || !GetRowCount()) return;
    // GetKeyState sets the top bit of its result while the key is down, which makes it negative.
    const bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
    const auto confirmed = [this, column] {
        if (!m_sortConfirm) return true;
        const QString text = QString::fromLatin1(kSortQuestion).arg(GetColumnTitle(column));
        return MessageBox(GetSafeHwnd(), text, QString::fromLatin1(kGGridSortCaption),
                          MB_ICONWARNING | MB_YESNO) == IDYES;
    };
    // Tested first, so all blocks win when Ctrl and Shift are both down or both flags are set.
    if ((flags & GridSort::AllBlocks) || ctrl) {
        if (confirmed()) SortBlocks(column, 0, flags);
    } else if ((flags & GridSort::CurrentBlock) || shift) {
        // A request for the current block sorts that block, asked or not.
        if (confirmed()) SortBlocks(column, 1, flags);
    } else if (confirmed()) {
        SortWhole(flags);
    }
}

void CGGrid::SortWhole(uint32_t flags) {
    std::vector<int> order = GetRowOrder();
    // An empty order gives -1, and then none of the sorts enters its loop.
    const int last = int(order.size()) - 1;
    if (flags & GridSort::Fast) {
        QuickSortRows(order, 0, last);
        InsertionSortRows(order, 0, last);
    } else {
        ExchangeSortRows(order, 0, last);
    }
    StoreRowOrder(order);
    ClearRangeMarks();
    GeometryChanged();
    Invalidate();
}

void CGGrid::SortBlocks(int column, int currentOnly, uint32_t flags) {
    m_sortColumn = column;
    m_sortFlags = flags & (GridSort::Ascending | GridSort::Descending);
    if (!IsValidColumn(column) || !GetRowCount()) return;
    const int lastRow = int(GetRowCount()) - 1;
    // A block ends just before the next empty cell, or at the last row when there is none. If the
    // cell at start is itself empty the end is start - 1, and SortBlock does nothing.
    const auto blockEnd = [&](int start) {
        const int empty = FindEmptyCell(column, start, 1);
        return empty < 0 ? lastRow : empty - 1;
    };
    if (currentOnly) {
        if (!IsValidRow(m_curRow)) return;
        // m_curRow is a row number and must become a position before the search upwards. On an
        // empty cell that search stops at once, so the block below is taken: position 3 empty
        // gives start 4.
        const int above = FindEmptyCell(column, GetRowPosition(m_curRow), -1);
        const int start = above < 0 ? 0 : above + 1;
        if (start <= lastRow) SortBlock(start, blockEnd(start));
    } else {
        // With seven rows and an empty cell at position 3 the blocks are 0 to 2 and 4 to 6. Rows
        // move only inside their block, so the empty cells bounding later blocks keep their
        // positions.
        for (int start = FindNonEmptyCell(column, 0, 1); start >= 0;) {
            const int end = blockEnd(start);
            SortBlock(start, end);
            start = end < lastRow ? FindNonEmptyCell(column, end + 1, 1) : -1;
        }
    }
    ClearRangeMarks();
    GeometryChanged();
    Invalidate();
}

void CGGrid::SortBlock(int first, int last) {
    if (first >= last) return;
    std::vector<int> order = GetRowOrder();
    ExchangeSortRows(order, first, last);
    StoreRowOrder(order);
}

// Positive means first belongs after second. Rows with zero in data slot 0, and rows with an empty
// cell, go last in both directions, because those returns come before the sign is turned for a
// descending sort. Two such rows give 1 whichever is passed first, so a sort must not rely on
// consistent answers to stop.
int CGGrid::CompareRows(int first, int second) const {
    if (GetRowDataCount() > 0) {
        if (GetRowData(first, 0) == 0) return 1;
        if (GetRowData(second, 0) == 0) return -1;
    }
    // Without a sort column (or rows) there is nothing more to compare.
    if (!ValidCell(first, m_sortColumn) || !ValidCell(second, m_sortColumn)) return 0;
    const QString& a = CellAt(first, m_sortColumn).text;
    const QString& b = CellAt(second, m_sortColumn).text;
    if (a.isEmpty()) return 1;
    if (b.isEmpty()) return -1;
    const int type = GetColumnType(m_sortColumn);
    int result = 0;
    if (IsDecimalType(type)) {
        double x = 0, y = 0;
        GetItemDouble(first, m_sortColumn, x);
        GetItemDouble(second, m_sortColumn, y);
        result = Sign(x, y);
    } else if (type == kIntegerType) {
        int x = 0, y = 0;
        GetItemInt(first, m_sortColumn, x);
        GetItemInt(second, m_sortColumn, y);
        result = Sign(int64_t(x), int64_t(y));
    } else if (type == kDateType) {
        // A shorter text leaves the result at 0, so its row counts as equal to the other.
        if (a.size() >= kGGridSortDateLength && b.size() >= kGGridSortDateLength)
            result = Sign(SortableDate(a), SortableDate(b));
    } else {
        // Compares Latin-1 bytes, so case matters: "B" (66) comes before "a" (97).
        result = Sign(a.toLatin1(), b.toLatin1());
    }
    return (m_sortFlags & GridSort::Descending) ? -result : result;
}

void CGGrid::SwapRows(std::vector<int>& order, int first, int second) {
    std::swap(order[size_t(first)], order[size_t(second)]);
}

// Pass i settles position i. The loop bounds are fixed, so it ends even where two rows compare as
// 1 both ways. Equal rows may change places: B1, B2, A becomes A, B2, B1.
void CGGrid::ExchangeSortRows(std::vector<int>& order, int first, int last) const {
    for (int i = first; i < last; ++i)
        for (int j = i + 1; j <= last; ++j)
            if (CompareRows(order[size_t(i)], order[size_t(j)]) > 0) SwapRows(order, i, j);
}

void CGGrid::QuickSortRows(std::vector<int>& order, int first, int last) const {
    while (last - first + 1 > kQuickSortCutoff) {
        // The median of the first, middle and last rows is the pivot, kept at last - 1.
        const int middle = first + (last - first) / 2;
        const auto after = [&](int i, int j) {
            return CompareRows(order[size_t(i)], order[size_t(j)]) > 0;
        };
        if (after(first, middle)) SwapRows(order, first, middle);
        if (after(first, last)) SwapRows(order, first, last);
        if (after(middle, last)) SwapRows(order, middle, last);
        SwapRows(order, middle, last - 1);
        // Held as a row number, so swaps during the scans do not change what is compared against.
        // For positions 0 to 9 the pivot waits at 8 while i scans up from 1 and j down from 7; the
        // median step has already dealt with 0 and 9.
        const int pivot = order[size_t(last - 1)];
        int i = first, j = last - 1;
        // Bounded scans: rows with empty cells or a zero slot compare after each other both
        // ways, so the comparison is no strict order to rely on for sentinels.
        for (;;) {
            while (++i < last - 1 && CompareRows(order[size_t(i)], pivot) < 0) {
            }
            while (--j > first && CompareRows(order[size_t(j)], pivot) > 0) {
            }
            if (i >= j) break;
            SwapRows(order, i, j);
        }
        // Puts the pivot between the two sides, at its final position i, which is why both ranges
        // below leave i out.
        SwapRows(order, i, last - 1);
        // The smaller side first keeps the recursion shallow.
        if (i - first < last - i) {
            QuickSortRows(order, first, i - 1);
            first = i + 1;
        } else {
            QuickSortRows(order, i + 1, last);
            last = i - 1;
        }
    }
}

// A row passes only those that compare greater, so rows that compare as 0 keep their order.
void CGGrid::InsertionSortRows(std::vector<int>& order, int first, int last) const {
    for (int i = first + 1; i <= last; ++i) {
        const int row = order[size_t(i)];
        int j = i;
        for (; j > first && CompareRows(order[size_t(j - 1)], row) > 0; --j)
            order[size_t(j)] = order[size_t(j - 1)];
        order[size_t(j)] = row;
    }
}

// Looks at the starting position too. Returns -2 for bad arguments and -1 when no cell is found;
// the block sort treats both as none.
int CGGrid::FindEmptyCell(int column, int position, int direction) const {
    if (!IsValidColumn(column) || !IsValidRow(position) || (direction != 1 && direction != -1))
        return -2;
    const auto& rows = GetRowOrderArray();
    for (int p = position; p >= 0 && p < int(rows.size()); p += direction)
        if (CellAt(rows[size_t(p)], column).text.isEmpty()) return p;
    return -1;
}

int CGGrid::FindNonEmptyCell(int column, int position, int direction) const {
    if (!IsValidColumn(column) || !IsValidRow(position) || (direction != 1 && direction != -1))
        return -2;
    const auto& rows = GetRowOrderArray();
    for (int p = position; p >= 0 && p < int(rows.size()); p += direction)
        if (!CellAt(rows[size_t(p)], column).text.isEmpty()) return p;
    return -1;
}

// ---- searching ----

void CGGrid::SetTypingClock(std::function<DWORD()> clock) {
    Typing().clock = std::move(clock);
}

int CGGrid::FindByTyping(int vk, int column) {
    TypingSearch& search = Typing();
    const DWORD now = search.Now();
    // The unsigned difference stays right when the tick count wraps: last key at 0xFFFFFF00 and
    // now 0x100 give 512 ms.
    if (DWORD(now - search.lastKey) > kTypingPauseMs) {
        search.text.clear();
        m_sameChar = true;
    }
    // Renewed by keys that are not searched for as well, so they also keep the text alive.
    search.lastKey = now;
    if (!IsSearchKey(vk)) return 0;
    const QChar c = QChar(vk);
    search.text.append(c);
    if (c != search.text.front()) m_sameChar = false;
    // Typing A, A searches for "A" again and so steps through the matching rows, while A, B
    // searches for "AB". After a different character the whole text is used until the next pause.
    const int row = FindRowByPrefix(m_sameChar ? QString(c) : search.text, column);
    if (IsValidRow(row)) SelectRow(row, 1);
    return 1;
}

int CGGrid::FindRowByPrefix(const QString& text, int column) {
    if (m_selMode != 1 || !IsValidColumn(column) || !IsValidRow(m_curRow)) return -1;
    const auto starts = [&](int row) {
        const QString& cell = CellAt(row, column).text;
        return !cell.isEmpty() && cell.startsWith(text, Qt::CaseInsensitive);
    };
    // A longer text may still fit the current row, which then stays; a single character moves on
    // from it.
    if (text.size() > 1 && starts(m_curRow)) return m_curRow;
    const int rows = int(GetRowCount());
    // Wraps round and tries the current row last: from row 2 of 4 the order is 3, 0, 1, 2.
    for (int k = 1; k <= rows; ++k) {
        const int row = (m_curRow + k) % rows;
        if (starts(row)) return row;
    }
    return m_curRow;
}

// Unlike the typing search this one respects case. Without a match the current row is selected
// again and returned.
int CGGrid::FindNextByFirstChar(QChar c, int column) {
    if (m_selMode != 1 || !IsValidColumn(column) || !IsValidRow(m_curRow)) return -1;
    const int rows = int(GetRowCount());
    int found = m_curRow;
    for (int k = 1; k <= rows; ++k) {
        const int row = (m_curRow + k) % rows;
        const QString& cell = CellAt(row, column).text;
        if (!cell.isEmpty() && cell.front() == c) {
            found = row;
            break;
        }
    }
    SelectRow(found, 1);
    return found;
}

// An unusable start row or slot becomes 0 instead of failing. The search does not wrap, so rows
// before startRow are not looked at.
int CGGrid::FindRowByData(int value, int startRow, int slot) const {
    if (!GetRowDataCount()) return -1;
    if (startRow < 0 || startRow >= int(GetRowCount())) startRow = 0;
    if (slot < 0 || slot >= GetRowDataCount()) slot = 0;
    for (int row = startRow; row < int(GetRowCount()); ++row)
        if (GetRowData(row, slot) == value) return row;
    return -1;
}

// The place returned is the column's turn in the joined key; adding a column again gives its
// existing place.
int CGGrid::AddKeyColumn(int column) {
    if (!IsValidColumn(column)) return -1;
    const auto it = std::find(m_keyColumns.begin(), m_keyColumns.end(), column);
    if (it != m_keyColumns.end()) return int(it - m_keyColumns.begin());
    m_keyColumns.push_back(column);
    return int(m_keyColumns.size()) - 1;
}

int CGGrid::RemoveKeyColumn(int column) {
    const auto it = std::find(m_keyColumns.begin(), m_keyColumns.end(), column);
    if (it == m_keyColumns.end()) return -1;
    const int place = int(it - m_keyColumns.begin());
    // Later columns move down one place: removing 3 from 3, 5, 7 leaves 5 at place 0 and 7 at 1.
    m_keyColumns.erase(it);
    return place;
}

void CGGrid::BuildKeyIndex() {
    for (int row = 0; row < int(GetRowCount()); ++row) {
        QString key;
        // Texts are joined in the order the columns were added, with no separator, and
        // FindRowByKey needs the same string: "AB" and "12" make "AB12".
        for (int column : m_keyColumns)
            if (IsValidColumn(column)) key += CellAt(row, column).text;
        m_keyIndex.insert(key, row);
    }
}

int CGGrid::FindRowByKey(const QString& key) const {
    return m_keyIndex.value(key, -1);
}
