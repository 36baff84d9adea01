// Fixed-layout text lines: the rows of a list as aligned columns for printing and saving, and
// single fields of a host message appended to a line of text.
#include "services/GlobalHandler.h"

#include <QAbstractItemModel>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Builds text lines with aligned columns from a list model and appends single message fields to a
// line. ExportListRows first measures each column, then pads the titles and cells to that width
// and joins them with the separator. The AppendWire methods pass a field through WireValue, which
// swaps a local copy, and add its text to what the caller has collected. The remaining methods set
// the blanks at a line's end and lay out an instrument with its symbol.
constexpr int kMaxHeaderText = 256;
constexpr int kQuantityWidth = 10;

enum class Align { Left, Centre, Right };

Align AlignOf(const QAbstractItemModel* list, int column) {
    // A column without an alignment gives an invalid value, which converts to 0 and ends as Left.
    const Qt::Alignment a =
        Qt::Alignment(list->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole).toInt());
    if (a & Qt::AlignRight) return Align::Right;
    if (a & Qt::AlignHCenter) return Align::Centre;
    return Align::Left;
}

// The text padded with blanks to width; a centred text gets half the missing blanks before it
// and the rest (the odd one included) after it.
QString Pad(const QString& text, int width, Align align) {
    // Text longer than the width is not cut. "abcd" centred in 7 has three blanks missing: one
    // goes before it and two after.
    const int missing = std::max<int>(0, width - int(text.size()));
    const int before = align == Align::Right ? missing : align == Align::Centre ? missing / 2 : 0;
    return QString(before, QLatin1Char(' ')) + text + QString(missing - before, QLatin1Char(' '));
}

QString ItemText(const QAbstractItemModel* list, int row, int column) {
    return list->data(list->index(row, column)).toString();
}

// A field of a host message in local order.
template <class T> T WireValue(const CGlobalHandler& handler, const void* field) {
    T value;
    // The bytes are copied because a message field need not be aligned for its type; the swap then
    // changes the copy and leaves the message as received.
    std::memcpy(&value, field, sizeof value);
    handler.SwapBytes(&value, sizeof value);
    return value;
}

} // namespace

int CGlobalHandler::MaxColumnTextWidth(const QAbstractItemModel* list, int column) const {
    int widest = 0;
    for (int row = 0; list && row < list->rowCount(); ++row)
        widest = std::max(widest, int(ItemText(list, row, column).size()));
    return widest;
}

int CGlobalHandler::ExportListRows(const ListExportRequest& request) const {
    // These checks come before the clearing, so a refused request leaves the caller's lines
    // intact.
    if (request.firstRow < 0 || request.firstColumn < 0 || !request.list || !request.out) return 0;
    const QAbstractItemModel* list = request.list;
    QStringList& out = *request.out;
    if (request.clear) out.clear();
    // Both ends are cut to the model's size, so a large last row or column means "to the end".
    const int lastColumn = std::min(request.lastColumn, list->columnCount() - 1);
    const int lastRow = std::min(request.lastRow, list->rowCount() - 1);

    struct Column {
        int index;
        QString title;
        Align align;
        int width;
    };
    std::vector<Column> columns;
    for (int c = request.firstColumn; c <= lastColumn; ++c) {
        // The title is cut before it is measured, so a very long one cannot widen the column
        // beyond 256. The cell width is taken over the whole list, not just the exported rows.
        Column column{c, list->headerData(c, Qt::Horizontal).toString().left(kMaxHeaderText),
                      request.useFormat ? AlignOf(list, c) : Align::Centre,
                      MaxColumnTextWidth(list, c)};
        if (request.header) column.width = std::max(column.width, int(column.title.size()));
        columns.push_back(column);
    }
    const auto line = [&](const auto& textOf, bool centred) {
        QStringList cells;
        for (const Column& c : columns)
            cells.append(Pad(textOf(c), c.width, centred ? Align::Centre : c.align));
        out.append(cells.join(request.separator));
    };
    // Titles are centred whatever the column's own alignment.
    if (request.header) line([](const Column& c) { return c.title; }, true);
    for (int row = request.firstRow; row <= lastRow; ++row)
        line([&](const Column& c) { return ItemText(list, row, c.index); }, false);
    return 1;
}

void CGlobalHandler::AppendWireShort(const void* field, QByteArray& text) const {
    text += QByteArray::number(WireValue<int16_t>(*this, field)) + "  ";
}

void CGlobalHandler::AppendWireLong(const void* field, QByteArray& text) const {
    text += QByteArray::number(WireValue<int32_t>(*this, field)) + "  ";
}

void CGlobalHandler::AppendWireDouble(const void* field, QByteArray& text) const {
    char number[352]; // the widest "%.0f" of a double: 309 digits, a sign and the NUL
    std::snprintf(number, sizeof number, "%.0f", WireValue<double>(*this, field));
    text += QByteArray(number) + "  ";
}

void CGlobalHandler::AppendWireQuantity(const void* field, QByteArray& text, bool noBlank) const {
    QByteArray quantity;
    FormatQuantity(WireValue<int32_t>(*this, field), quantity);
    // Leading blanks are dropped but still count against the ten characters: after four of them at
    // most six characters are kept.
    int leading = 0;
    while (leading < quantity.size() && quantity[leading] == ' ')
        ++leading;
    if (!noBlank) text += ' ';
    text += QByteArrayView(quantity).sliced(leading).first(
        std::min<qsizetype>(quantity.size() - leading, std::max(0, kQuantityWidth - leading)));
}

// Leaves exactly n blanks at the end, whatever was there: "AB" with three blanks and n = 1 ends
// with one. A negative n counts as 0.
void CGlobalHandler::SetTrailingBlanks(QByteArray& text, int n) const {
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == ' ')
        --end;
    text.truncate(end);
    text += QByteArray(std::max(0, n), ' ');
}

void CGlobalHandler::FormatInstrumentSymbol(const char* field, QByteArray& out) const {
    constexpr int kInstrument = 6;
    constexpr int kSymbol = 10;
    constexpr int kWidth = 17;
    char text[kInstrument + 1 + kSymbol];
    int length = 0;
    // The part of a field up to its first blank or NUL, at most n bytes.
    const auto upToBlank = [&](const char* from, int n) {
        for (int i = 0; i < n && from[i] != ' ' && from[i] != '\0'; ++i)
            text[length++] = from[i];
    };
    // The instrument takes bytes 0 to 5 and the symbol 6 to 15, each up to its first blank. "OPT"
    // and "ABC" give "OPT ABC" and ten blanks, 17 characters in all.
    upToBlank(field, kInstrument);
    text[length++] = ' ';
    upToBlank(field + kInstrument, kSymbol);
    static_assert(sizeof text >= size_t(kWidth));
    while (length < kWidth)
        text[length++] = ' ';
    // The buffer has no terminating NUL, so the length must be passed along.
    out = QByteArray(text, length);
}
