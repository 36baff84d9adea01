#include "printing/ReportFile.h"

#include <QSaveFile>

namespace ReportFile {

bool IsTextPath(const QString& path) {
    return path.right(3).compare(QStringLiteral("txt"), Qt::CaseInsensitive) == 0;
}

QString ExportSeparator(const QString& path) {
    return IsTextPath(path) ? QString(7, QLatin1Char(' '))
                            : QString(6, QLatin1Char(' ')) + QLatin1Char(',');
}

QString Write(const QString& path, const QStringList& lines, const char* lineEnd) {
    QSaveFile file(path);
    const QString failure = QStringLiteral("Unable to write the file %1").arg(path);
    if (!file.open(QIODevice::WriteOnly)) return failure;
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toLatin1() + lineEnd;
    if (file.write(bytes) != bytes.size() || !file.commit()) return failure;
    return QString();
}

} // namespace ReportFile
