#pragma once

// The fixed-column lines of the offline order files. A line is a row of columns, each with a
// fixed start and width, text left-aligned and blank-filled, a comma after every column but
// the last, CR LF closing it. The files are read leniently (short columns, either line end)
// and written through a text stream, so each line takes one byte more on disk than in memory
// (CR CR LF); the result files are rewritten in place at index x that slot size.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <span>
#include <vector>

namespace offline {

// A column of a line: its first character and width.
struct Column {
    int start;
    int width;
};

// The columns of one kind of line: those read from a file, in the order a line holds them
// after the line kind (a one-character column is the character after the comma before it),
// then the order number and status columns, which are never read.
struct LineLayout {
    std::span<const Column> read;
    Column orderNumber;
    Column status;
    int chars; // the columns' characters; CR LF follow
    int Bytes() const { return chars + 2; }
    int Slot() const { return chars + 3; }
};

inline constexpr Column kKindColumn{0, 13};

// A line of blanks with its commas and CR LF.
QByteArray BlankLine(const LineLayout& layout);
// The line read from one line of a file (its line end already taken off): each column copied
// to its fixed place and width, a blank line kind read as "1", order number and status blank.
// A line with the layout's commas in their places is read by place (a remark may hold a comma),
// any other from comma to comma.
QByteArray ReadLine(QByteArrayView text, const LineLayout& layout);

// The column's text and the same without trailing blanks.
QByteArrayView ColumnText(const QByteArray& line, Column c);
QByteArrayView ColumnTrimmed(const QByteArray& line, Column c);
void SetColumn(QByteArray& line, Column c, QByteArrayView text);

bool IsBlank(QByteArrayView text);
// Digits and blanks only.
bool IsNumeric(QByteArrayView text);
// The value of a numeric column; 0 for one that is not numeric.
int32_t NumericValue(QByteArrayView text);
QByteArray NoBlanks(QByteArrayView text);

// A price column: 1 to 12 characters of digits with at most one point inside, not ending with
// it, and with `sign` a '-' allowed as the first character; decimals beyond the symbol's are
// blanked in the line and pass.
bool CheckPriceColumn(QByteArray& line, Column c, QByteArrayView symbol, bool sign);

// A "DDMMMYYYY" date as the host time of that day's expiry (14:30).
qint64 ExpiryHostTime(QByteArrayView dateText);

// The status column's text for an offline error code.
QByteArray ErrorMark(int code);

// Writes the line over its own slot `index` of a result file of the layout's lines. False, and
// nothing written, when the file is missing, when the slot does not hold that line (its columns
// before the order number) or when the write fails.
bool WriteSlot(const QString& path, const LineLayout& layout, int index, const QByteArray& line);
// Replaces the file whole with the lines in text mode (each "\n" as CR LF on disk), through a
// temporary file: false, the file as it was, when it cannot be written.
bool ReplaceWithLines(const QString& path, const std::vector<QByteArray>& lines);

} // namespace offline
