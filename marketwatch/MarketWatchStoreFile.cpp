/*
 * Converts between the text of a store file and its rows, touching neither disk nor database.
 * Parse checks the tag and version of the first line before it looks at a row, then returns the
 * good rows beside the numbers of the bad lines; whether the values make sense is left to the
 * caller. Format writes the current version alone, while Parse takes both.
 */
#include "marketwatch/MarketWatchStoreFile.h"

#include "services/DataPaths.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"

#include <QList>

namespace MarketWatchStoreFile {
namespace {

constexpr int kFields = 6;
constexpr int kSpreadType = 5;

// The line without its line end (a CR LF or CR CR LF written by text-mode files included).
QByteArrayView WithoutLineEnd(QByteArrayView line) {
    // Trailing spaces go as well, so a line of blanks counts as empty in Parse.
    while (!line.isEmpty() && (line.back() == '\r' || line.back() == ' '))
        line.chop(1);
    return line;
}

// Six decimal numbers within the int32 range, separated by white space.
bool ReadNumbers(QByteArrayView line, int32_t (&out)[kFields]) {
    // simplified() folds each run of tabs and spaces into one space, so doubled separators give no
    // empty fields.
    const QList<QByteArray> fields = line.toByteArray().simplified().split(' ');
    if (fields.size() != kFields) return false;
    for (int i = 0; i < kFields; ++i) {
        bool ok = false;
        out[i] = fields[i].toInt(&ok);
        if (!ok) return false;
    }
    return true;
}

} // namespace

Contents Parse(QByteArrayView text) {
    Contents contents;
    QList<QByteArrayView> lines;
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0) end = text.size();
        lines.append(text.sliced(start, end - start));
        start = end + 1;
    }
    if (lines.isEmpty()) return contents;
    const QByteArrayView first = WithoutLineEnd(lines.first());
    const qsizetype tab = first.indexOf('\t');
    // The status is still OtherTag here, as Contents starts out.
    if (tab < 0 || first.first(tab) != kTag) return contents;
    bool ok = false;
    const int version = first.sliced(tab + 1).toByteArray().trimmed().toInt(&ok);
    if (!ok || (version != kVersion && version != kOldVersion)) {
        contents.status = Contents::BadVersion;
        return contents;
    }
    contents.status = Contents::Read;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArrayView text = WithoutLineEnd(lines[i]);
        if (text.isEmpty()) continue;
        const int number = static_cast<int>(i) + 1;
        int32_t n[kFields];
        if (!ReadNumbers(text, n)) {
            contents.badLines.push_back(number);
            continue;
        }
        Line line{number, n[0], n[1], n[2], n[3], n[4], n[5]};
        if (version == kOldVersion) {
            const bool spread = n[3] == kSpreadType;
            // The old numbers 7, 1, 0, 5, 100, 200 become watch 1, row 0, type 5, token 100,
            // second token 200, flag 1; the 7 is dropped.
            line = {number, n[1], n[2], n[3], n[4], spread ? n[5] : 0, spread ? 1 : 0};
        }
        contents.lines.push_back(line);
    }
    return contents;
}

QByteArray Format(const std::vector<Line>& rows) {
    QByteArray text = QByteArray(kTag) + '\t' + QByteArray::number(kVersion) + '\n';
    for (const Line& r : rows)
        text += QByteArray::number(r.mwNumber) + '\t' + QByteArray::number(r.row) + '\t' +
                QByteArray::number(r.marketType) + '\t' + QByteArray::number(r.token) + '\t' +
                QByteArray::number(r.secondToken) + '\t' + QByteArray::number(r.rowFlag) + '\n';
    return text;
}

QString Path(int market, int32_t userId) {
    return gHandler.GetPath(market, DataPaths::kMarketWatchBackup) + QStringLiteral("\\MW-") +
           QString::number(userId) + CAppData::GetMarketName(market) + QStringLiteral(".dat");
}

} // namespace MarketWatchStoreFile
