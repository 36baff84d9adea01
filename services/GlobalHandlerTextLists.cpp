#include "services/GlobalHandler.h"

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

int CGlobalHandler::WriteLine(zfs::TextFile& file, const QByteArray& text) const {
    return file.write(text) ? 1 : 0;
}

int CGlobalHandler::WriteFileLines(const QString& path, const QList<QByteArray>& list) const {
    zfs::TextFile file;
    if (file.open(path, zfs::TextFile::Mode::Write) != zfs::ERROR_SUCCESS) return 0;
    int result = 0;
    for (const QByteArray& line : list)
        if (!(result = WriteLine(file, line))) break;
    if (!file.flush()) result = 0;
    file.close();
    return result;
}
