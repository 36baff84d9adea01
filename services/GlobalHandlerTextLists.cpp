#include "services/GlobalHandler.h"

#include "platform/fs/FileOps.h"
#include "platform/fs/FsErrors.h"
#include "platform/fs/TextFile.h"

void CGlobalHandler::SplitByCommas(QByteArrayView text, QList<QByteArray>& list) const {
    list.clear();
    qsizetype start = 0;
    for (qsizetype comma = text.indexOf(','); comma >= 0; comma = text.indexOf(',', start)) {
        list.append(text.sliced(start, comma - start).toByteArray());
        start = comma + 1;
    }
    if (start < text.size()) list.append(text.sliced(start).toByteArray());
}

void CGlobalHandler::SplitByCommasToLine(QByteArrayView text, QList<QByteArray>& list) const {
    list.clear();
    if (text.isEmpty()) return;
    const qsizetype last = text.lastIndexOf(',');
    if (last >= 0) SplitByCommas(text.first(last + 1), list);
    QByteArray rest = text.sliced(last + 1).toByteArray();
    rest.replace('\n', QByteArray());
    list.append(rest);
}

QByteArray CGlobalHandler::JoinWithCommas(const QList<QByteArray>& list) const {
    return list.join(',');
}

int CGlobalHandler::ReadLine(zfs::TextFile& file, QByteArray& text) const {
    text.clear();
    if (file.atEnd()) return 1;
    if (!file.readLine(&text)) return file.atEnd() ? 1 : 0;
    return 1;
}

int CGlobalHandler::ReadFileLines(const QString& path, QList<QByteArray>& list) const {
    zfs::TextFile file;
    if (file.open(path, zfs::TextFile::Mode::Read) != zfs::ERROR_SUCCESS) return 0;
    list.clear();
    int result = 1;
    for (;;) {
        QByteArray line;
        result = ReadLine(file, line);
        if (!result) break;
        // The end of the file is reached by a line without its line feed, or by the empty read
        // after the last one.
        const bool last = !line.endsWith('\n');
        list.append(line);
        if (last) break;
    }
    file.close();
    return result;
}

int CGlobalHandler::WriteFileLines(const QString& path, const QList<QByteArray>& list) const {
    // The lines replace the file whole, each "\n" as CR LF on disk: a write that fails part way
    // leaves the file as it was, never cut.
    QByteArray bytes;
    for (const QByteArray& line : list)
        bytes += QByteArray(line).replace("\n", "\r\n");
    if (zfs::WriteWholeFile(path, bytes) != zfs::ERROR_SUCCESS) return 0;
    return list.isEmpty() ? 0 : 1;
}
