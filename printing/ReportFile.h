#pragma once

// The files the windows export what they show to: where the export dialog starts, the column
// separator a chosen name asks for, and the writing of the lines in place of the file. Every
// export is proposed in the user's own data folder and written in one form, each line ended by
// CR LF.

#include <QString>
#include <QStringList>

class QWidget;

namespace ReportFile {

// Whether a path asks for blank-padded columns: its name ends in "txt", in any case.
bool IsTextPath(const QString& path);
// The cell separator of an export to a path: 7 blanks for a text name, else 6 blanks and a
// comma.
QString ExportSeparator(const QString& path);

// Where an export of a file name is proposed, as a path of the machine: the name in the user's
// data folder of the current market (made when it is missing).
QString ExportPath(const QString& fileName);
// The export dialog: a save dialog that opens on the proposed path (its folder, its name) with
// the name filters (";;" apart) and the suffix a name typed without one gets. The chosen path,
// empty for a cancel.
QString AskExportFile(QWidget* parent, const QString& proposedPath, const QString& filters,
                      const QString& suffix = QString());

// Writes the lines, each followed by CR LF, in place of the file at a path of the machine (as a
// file dialog gives it) through the whole-file writer: the file is whole or left as it was, and
// a link at the path is replaced, never written through. Empty when written, else the status
// line's text of the failure.
QString Write(const QString& path, const QStringList& lines);

} // namespace ReportFile
