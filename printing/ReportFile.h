#pragma once

// The files the list windows export what they show to: the column separator a chosen name asks
// for, and the writing of the lines in place of the file.

#include <QString>
#include <QStringList>

namespace ReportFile {

// Whether a path asks for blank-padded columns: its name ends in "txt", in any case.
bool IsTextPath(const QString& path);
// The cell separator of an export to a path: 7 blanks for a text name, else 6 blanks and a
// comma.
QString ExportSeparator(const QString& path);
// Writes the lines, each followed by lineEnd, in place of the file at a path of the machine (as a
// file dialog gives it) through the whole-file writer: the file is whole or left as it was, and
// a link at the path is replaced, never written through. Empty when written, else the status
// line's text of the failure.
QString Write(const QString& path, const QStringList& lines, const char* lineEnd);

} // namespace ReportFile
