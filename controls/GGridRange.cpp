// Range selection of cells, copying the range to the clipboard or a CSV file, and cell ranges
// as padded text lines for printing and export.

#include "controls/GGrid.h"

#include "platform/fs/Drives.h"
#include "platform/fs/FsErrors.h"
#include "platform/fs/TextFile.h"
#include "platform/win/MessageBox.h"
#include "services/CsvText.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <algorithm>

using namespace win;

namespace {

constexpr char kCaption[] = "ZOVA-CDS";
constexpr uint32_t kGGridRangeFitColumn = 2;
constexpr uint32_t kFitCharacters = 0x80000000;

// The text padded to width by the cell's alignment: centred texts take half the spaces after
// and the rest (one more when odd) before.
QString Aligned(const QString& text, int width, int align) {
    const int spaces = std::max(0, width - int(text.size()));
    if (align == GridAlign::Right) return CGGrid::PadText(text, spaces, true);
    if (align == GridAlign::Centre)
        return CGGrid::PadText(CGGrid::PadText(text, spaces / 2, false), spaces - spaces / 2, true);
    return CGGrid::PadText(text, spaces, false);
}

// A cell's text as a line with the separator holds it: where the separator is a comma, a text
// holding a comma, a quote or a line end is quoted so that it stays one field.
QString GGridRangeField(const QString& text, const QString& separator) {
    return separator.contains(QLatin1Char(',')) ? CsvText::Escape(text) : text;
}

} // namespace

int CGGrid::LastFullyVisibleColumn() const {
    const auto& cols = VisibleColumns();
    for (auto it = cols.rbegin(); it != cols.rend(); ++it)
        if (it->start + it->size <= ClientWidth()) return it->position;
    return m_leftCol;
}

void CGGrid::SelectRange(int startRow, int startCol, int endRow, int endCol) {
    const int rows = int(GetRowCount()), columns = int(GetColumnCount());
    const auto resolve = [](int value, int first, int top, int last, int lastVisible, bool start) {
        if (value == -1) return start ? first : last;
        if (value == -2) return start ? top : lastVisible;
        return value;
    };
    startRow = resolve(startRow, 0, m_topRow, rows - 1, LastFullyVisiblePosition(), true);
    endRow = resolve(endRow, 0, m_topRow, rows - 1, LastFullyVisiblePosition(), false);
    startCol = resolve(startCol, 0, m_leftCol, columns - 1, LastFullyVisibleColumn(), true);
    endCol = resolve(endCol, 0, m_leftCol, columns - 1, LastFullyVisibleColumn(), false);
    const auto valid = [](int value, int count) { return value >= 0 && value < count; };
    if (!valid(startRow, rows) || !valid(endRow, rows) || !valid(startCol, columns) ||
        !valid(endCol, columns))
        return;
    ClearRangeMarks();
    MarkRange(startRow, startCol, endRow, endCol);
    Invalidate();
}

void CGGrid::ClearRangeSelection() {
    ClearRangeMarks();
    Invalidate();
}

std::unique_ptr<QMimeData> CGGrid::CopySelection(const QString& fileName, bool heading) {
    int startRow = RangeStartRow(), endRow = RangeEndRow();
    if (endRow < startRow) std::swap(startRow, endRow);
    // No range: nothing to copy, and a named file stays as it was.
    if (startRow < 0 || RangeStartCol() < 0) return nullptr;
    const int startCol = std::min(RangeStartCol(), RangeEndCol());
    const int endCol = std::max(RangeStartCol(), RangeEndCol());
    const auto& cols = GetColumnOrderArray();
    const auto& rows = GetRowOrderArray();
    // The column titles (when asked) and a line per shown row of the range.
    const auto rangeLines = [&](const QString& separator) {
        QStringList lines;
        if (heading) {
            QStringList titles;
            for (int cp = startCol; cp <= endCol; ++cp)
                if (GetColumnWidth(cols[size_t(cp)]) > 0)
                    titles << GGridRangeField(GetColumnTitle(cols[size_t(cp)]), separator);
            lines << titles.join(separator);
        }
        for (int rp = startRow; rp <= endRow; ++rp) {
            const int row = rows[size_t(rp)];
            if (GetRowHeight(row) <= 0) continue;
            QStringList fields;
            for (int cp = startCol; cp <= endCol; ++cp) {
                const int column = cols[size_t(cp)];
                if (GetColumnWidth(column) <= 0) continue;
                const GridCell& cell = CellAt(row, column);
                fields << ((cell.attributes & GridAttr::RangeSelected)
                               ? GGridRangeField(cell.text, separator)
                               : QString());
            }
            lines << fields.join(separator);
        }
        return lines;
    };
    if (!fileName.isEmpty()) {
        // Replaced whole: a file that cannot be written stays as it was, and the text goes to
        // the clipboard instead.
        if (zfs::WriteWholeLines(zfs::NativePath(fileName), rangeLines(QStringLiteral(","))) ==
            zfs::ERROR_SUCCESS)
            return nullptr;
        MessageBox(GetSafeHwnd(),
                   QStringLiteral("Couldn't open file \"%1\".\nCopying content to clip "
                                  "board instead!")
                       .arg(fileName),
                   QString::fromLatin1(kCaption), MB_OK);
    }
    auto data = std::make_unique<QMimeData>();
    data->setText(rangeLines(QStringLiteral("\t")).join(QLatin1Char('\n')));
    return data;
}

void CGGrid::OnEditCopy() {
    if (std::unique_ptr<QMimeData> data = CopySelection(QString(), true))
        QGuiApplication::clipboard()->setMimeData(data.release());
}

bool CGGrid::GetRangeText(QStringList& lines, int startRow, int startCol, int endRow, int endCol,
                          bool heading, bool empty, const QString& separator) {
    const int rows = int(GetRowCount()), columns = int(GetColumnCount());
    const auto startBound = [](int value, int visible, int range) {
        return value == -2 ? visible : value == -3 ? range : value < 0 ? 0 : value;
    };
    const auto endBound = [](int value, int visible, int range, int last) {
        return value == -2 ? visible : value == -3 ? range : value < 0 ? last : value;
    };
    startRow = startBound(startRow, m_topRow, RangeStartRow());
    startCol = startBound(startCol, m_leftCol, RangeStartCol());
    endRow = endBound(endRow, LastFullyVisiblePosition(), RangeEndRow(), rows - 1);
    endCol = endBound(endCol, LastFullyVisibleColumn(), RangeEndCol(), columns - 1);
    // A bound still outside the grid (past a count, a range bound without a range, or the
    // first or last line of a grid without any) names no cell.
    const auto valid = [](int value, int count) { return value >= 0 && value < count; };
    if (!valid(startRow, rows) || !valid(endRow, rows) || !valid(startCol, columns) ||
        !valid(endCol, columns))
        return false;
    if (endRow < startRow) std::swap(startRow, endRow);
    if (endCol < startCol) std::swap(startCol, endCol);

    const auto& cols = GetColumnOrderArray();
    std::vector<int> widths;
    for (int cp = startCol; cp <= endCol; ++cp) {
        const int column = cols[size_t(cp)];
        int width = GetFitWidth(column, kGGridRangeFitColumn | kFitCharacters);
        if (heading) width = std::max(width, int(GetColumnTitle(column).size()));
        widths.push_back(width);
    }
    if (empty) lines.clear();
    if (heading) {
        QStringList titles;
        for (int cp = startCol; cp <= endCol; ++cp)
            titles << GGridRangeField(Aligned(GetColumnTitle(cols[size_t(cp)]),
                                              widths[size_t(cp - startCol)], GridAlign::Centre),
                                      separator);
        lines << titles.join(separator);
    }
    for (int rp = startRow; rp <= endRow; ++rp) {
        const int row = GetRowOrderArray()[size_t(rp)];
        QStringList fields;
        for (int cp = startCol; cp <= endCol; ++cp) {
            const int column = cols[size_t(cp)];
            fields << GGridRangeField(Aligned(CellAt(row, column).text,
                                              widths[size_t(cp - startCol)],
                                              GetItemAlign(row, column)),
                                      separator);
        }
        lines << fields.join(separator);
    }
    return true;
}

QString CGGrid::PadText(const QString& text, int count, bool rightAligned) {
    const QString spaces(std::max(0, count), QLatin1Char(' '));
    return rightAligned ? spaces + text : text + spaces;
}
