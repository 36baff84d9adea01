#include "offline/OrderLine.h"

#include "platform/fs/FileOps.h"
#include "platform/fs/FsErrors.h"
#include "platform/fs/TextFile.h"
#include "protocol/FieldText.h"
#include "services/GlobalHandler.h"

#include <algorithm>

namespace offline {

QByteArray BlankLine(const LineLayout& layout) {
    QByteArray line(layout.Bytes(), ' ');
    const auto commaAfter = [&](Column c) {
        if (c.start + c.width < layout.chars) line[c.start + c.width] = ',';
    };
    commaAfter(kKindColumn);
    for (const Column c : layout.read)
        commaAfter(c);
    commaAfter(layout.orderNumber);
    line[layout.chars] = '\r';
    line[layout.chars + 1] = '\n';
    return line;
}

namespace {

// Whether the text holds the layout's commas in their places up to the last column read: a line
// written in the fixed columns, by the program or to its layout.
bool OrderLineInPlace(QByteArrayView text, const LineLayout& layout) {
    const auto commaAfter = [&](Column c) {
        const qsizetype at = c.start + c.width;
        return at < text.size() && text[at] == ',';
    };
    return commaAfter(kKindColumn) &&
           std::all_of(layout.read.begin(), layout.read.end(), commaAfter);
}

} // namespace

QByteArray ReadLine(QByteArrayView text, const LineLayout& layout) {
    QByteArray line = BlankLine(layout);
    // A line in the fixed columns is read by place, so that a remark holding a comma stays in
    // its column; any other is read from comma to comma.
    if (OrderLineInPlace(text, layout)) {
        SetColumn(line, kKindColumn, text.sliced(kKindColumn.start, kKindColumn.width));
        for (const Column c : layout.read)
            SetColumn(line, c, text.sliced(c.start, c.width));
        if (line[0] == ' ') line[0] = '1';
        return line;
    }
    qsizetype comma = text.indexOf(',');
    SetColumn(line, kKindColumn, comma < 0 ? text : text.first(comma));
    if (line[0] == ' ') line[0] = '1';
    qsizetype pos = comma < 0 ? text.size() : comma + 1;
    for (const Column c : layout.read) {
        if (pos >= text.size()) break;
        if (c.width == 1) {
            line[c.start] = text[pos];
            pos += 2;
            continue;
        }
        comma = text.indexOf(',', pos);
        if (comma < 0) break; // a column without its comma is not read
        SetColumn(line, c, text.sliced(pos, comma - pos));
        pos = comma + 1;
    }
    return line;
}

QByteArrayView ColumnText(const QByteArray& line, Column c) {
    return QByteArrayView(line).sliced(c.start, c.width);
}
QByteArrayView ColumnTrimmed(const QByteArray& line, Column c) {
    return TrimmedRight(ColumnText(line, c));
}
void SetColumn(QByteArray& line, Column c, QByteArrayView text) {
    SetPaddedText(line.data() + c.start, std::size_t(c.width), text);
}

bool IsBlank(QByteArrayView text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}
bool IsNumeric(QByteArrayView text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c == ' ' || (c >= '0' && c <= '9'); });
}
int32_t NumericValue(QByteArrayView text) {
    return IsNumeric(text) ? TextNumber(text) : 0;
}
QByteArray NoBlanks(QByteArrayView text) {
    QByteArray out;
    for (char c : text)
        if (c != ' ') out += c;
    return out;
}

bool CheckPriceColumn(QByteArray& line, Column c, QByteArrayView symbol, bool sign) {
    const QByteArrayView text = ColumnTrimmed(line, c);
    if (text.isEmpty() || text.size() > 12 || text.back() == '.') return false;
    qsizetype point = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '.' && point < 0)
            point = i;
        else if (!(sign && i == 0 && text[i] == '-') && (text[i] < '0' || text[i] > '9'))
            return false;
    }
    if (point < 0) return true;
    const int allowed = gHandler.GetSymbolDecimals(symbol);
    for (qsizetype i = point + 1 + allowed; i < text.size(); ++i)
        line[c.start + int(i)] = ' ';
    return true;
}

qint64 ExpiryHostTime(QByteArrayView dateText) {
    const QByteArray date = dateText.toByteArray();
    return gHandler.ToExpiryTime(
        gHandler.DateTimeToHostTime(nullptr, date.constData(), nullptr, nullptr));
}

QByteArray ErrorMark(int code) {
    return "ERR #" + QByteArray::number(code);
}

bool WriteSlot(const QString& path, const LineLayout& layout, int index, const QByteArray& line) {
    zfs::TextFile file;
    if (path.isEmpty() || index < 0 || file.open(path, zfs::TextFile::Mode::Update) != 0)
        return false;
    // A file saved again since, or cut, holds another line or none in this slot: writing there
    // would put this line's outcome over another order.
    const qint64 at = qint64(index) * layout.Slot();
    const int own = layout.orderNumber.start;
    QByteArray held(own, '\0');
    if (!file.seek(at) || file.readRaw(held.data(), own) != own || held != line.first(own))
        return false;
    return file.seek(at) && file.write(line) && file.flush();
}

bool ReplaceWithLines(const QString& path, const std::vector<QByteArray>& lines) {
    QByteArray text;
    for (const QByteArray& line : lines)
        text += line;
    // Written as the text stream writes a line, CR CR LF: the slots of every offline file on disk
    // (and the results written into them in place) count that byte.
    return zfs::WriteWholeFile(path, zfs::DiskText(text)) == zfs::ERROR_SUCCESS;
}

} // namespace offline
