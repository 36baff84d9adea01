#pragma once

// Comma-separated lines as the program writes and reads them: a field holding a comma, a double
// quote or a line end is put in double quotes with its quotes doubled, so that it stays one
// field in a spreadsheet and in the program's own readers; every other field is written as it
// stands, so a line without such a field is the same as it always was.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

namespace CsvText {

// The field as a line holds it: quoted where it holds a comma, a quote or a line end.
QByteArray Escape(QByteArrayView text);
inline QByteArray Escape(const QByteArray& text) {
    return Escape(QByteArrayView(text));
}
QString Escape(const QString& text);

// The fields, each as a line holds it, joined by commas.
QByteArray Line(const QList<QByteArray>& fields);
QString Line(const QStringList& fields);

// The fields of a line (without its line end), as many as it has commas outside quotes, plus
// one. A field that begins with a double quote runs to the quote that closes it, a doubled quote
// inside standing for one; anything after the closing quote up to the next comma is kept as it
// stands. Any other field is the text up to the next comma, as it stands, so a line written
// without quotes reads as it always did. A leading UTF-8 byte order mark (a spreadsheet's first
// line) is read as nothing, here and in Unclosed.
QList<QByteArray> Split(QByteArrayView line);

// Whether the text ends inside a quoted field: the field holds a line end and the line goes on
// in the next line of the file.
bool Unclosed(QByteArrayView text);

} // namespace CsvText
