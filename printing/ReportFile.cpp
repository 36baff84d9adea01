#include "printing/ReportFile.h"

#include "platform/fs/FileOps.h"
#include "platform/fs/FsErrors.h"

namespace ReportFile {

bool IsTextPath(const QString& path) {
    return path.right(3).compare(QStringLiteral("txt"), Qt::CaseInsensitive) == 0;
}

QString ExportSeparator(const QString& path) {
    return IsTextPath(path) ? QString(7, QLatin1Char(' '))
                            : QString(6, QLatin1Char(' ')) + QLatin1Char(',');
}

QString Write(const QString& path, const QStringList& lines, const char* lineEnd) {
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toLatin1() + lineEnd;
    if (zfs::WriteWholeNativeFile(path, bytes) == zfs::ERROR_SUCCESS) return QString();
    return QStringLiteral("Unable to write the file %1").arg(path);
}

} // namespace ReportFile
