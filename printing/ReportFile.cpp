/*
 * Supports exporting shown data: proposes a path, asks the user for the final one, picks the
 * column separator by its ending and writes the lines. The functions keep no state of their own;
 * the caller passes the chosen path from one to the next.
 */
#include "printing/ReportFile.h"

#include "platform/fs/Drives.h"
#include "platform/fs/FileOps.h"
#include "platform/fs/FsErrors.h"
#include "platform/fs/TextFile.h"
#include "services/DataPaths.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"

#include <QFileDialog>
#include <QFileInfo>

namespace ReportFile {

// Only the last three characters are compared and no dot is needed, so "report.TXT" and a bare
// "txt" both match, while "report.csv" does not.
bool IsTextPath(const QString& path) {
    return path.right(3).compare(QStringLiteral("txt"), Qt::CaseInsensitive) == 0;
}

QString ExportSeparator(const QString& path) {
    return IsTextPath(path) ? QString(7, QLatin1Char(' '))
                            : QString(6, QLatin1Char(' ')) + QLatin1Char(',');
}

QString ExportPath(const QString& fileName) {
    const QString folder = gHandler.GetPath(gApp.m_nCurrentMarket, DataPaths::kUserDataFolder);
    if (folder.isEmpty()) return fileName;
    zfs::CreateFolders(folder);
    return zfs::NativePath(folder) + QLatin1Char('/') + fileName;
}

QString AskExportFile(QWidget* parent, const QString& proposedPath, const QString& filters,
                      const QString& suffix) {
    const QFileInfo proposed(proposedPath);
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!suffix.isEmpty()) dialog.setDefaultSuffix(suffix);
    dialog.setNameFilters(filters.split(QStringLiteral(";;")));
    // A bare name, as ExportPath returns when there is no data folder, has no slash, so the dialog
    // keeps its own starting folder.
    if (proposedPath.contains(QLatin1Char('/'))) dialog.setDirectory(proposed.absolutePath());
    dialog.selectFile(proposed.fileName());
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
               ? dialog.selectedFiles().first()
               : QString();
}

QString Write(const QString& path, const QStringList& lines) {
    if (zfs::WriteWholeLines(path, lines) == zfs::ERROR_SUCCESS) return QString();
    return QStringLiteral("Unable to write the file %1").arg(path);
}

} // namespace ReportFile
