/*
 * Quotes fields on the way out and undoes the quoting on the way in: Line joins what Escape
 * returns, and Split takes such a line apart again. Unclosed follows the same quoting rules as
 * Split without building fields, so a reader can tell whether a record needs the next file line
 * before splitting it. The two must stay in step.
 */
#include "services/CsvText.h"

#include "platform/fs/TextFile.h"

namespace CsvText {

namespace {

template <class Text> bool CsvTextNeedsQuotes(const Text& text) {
    for (const auto c : text)
        if (c == ',' || c == '"' || c == '\n' || c == '\r') return true;
    return false;
}

} // namespace

QByteArray Escape(QByteArrayView text) {
    if (!CsvTextNeedsQuotes(text)) return text.toByteArray();
    QByteArray quoted = text.toByteArray().replace('"', "\"\"");
    return '"' + quoted + '"';
}

QString Escape(const QString& text) {
    if (!CsvTextNeedsQuotes(text)) return text;
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

QByteArray Line(const QList<QByteArray>& fields) {
    QByteArray line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i) line += ',';
        line += Escape(fields[i]);
    }
    return line;
}

QString Line(const QStringList& fields) {
    QString line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i) line += QLatin1Char(',');
        line += Escape(fields[i]);
    }
    return line;
}

QList<QByteArray> Split(QByteArrayView line) {
    line = zfs::WithoutByteOrderMark(line);
    QList<QByteArray> fields;
    qsizetype at = 0;
    for (;;) {
        QByteArray field;
        // Only a quote in a field's first place opens quoting: "a,""b""" reads as a,"b", while the
        // quote in ab"c is plain text.
        if (at < line.size() && line[at] == '"') {
            for (++at; at < line.size(); ++at) {
                if (line[at] != '"') {
                    field += line[at];
                } else if (at + 1 < line.size() && line[at + 1] == '"') {
                    field += '"';
                    ++at;
                } else {
                    ++at;
                    break;
                }
            }
        }
        // The search starts past the closing quote, so commas inside the quotes do not end the
        // field. With no closing quote, `at` equals the size and nothing more is added.
        const qsizetype comma = line.indexOf(',', at);
        const qsizetype end = comma < 0 ? line.size() : comma;
        field += line.sliced(at, end - at);
        fields.append(field);
        if (comma < 0) return fields;
        // After a trailing comma one more pass appends an empty field: "a," gives two fields.
        at = comma + 1;
    }
}

bool Unclosed(QByteArrayView text) {
    text = zfs::WithoutByteOrderMark(text);
    bool quoted = false;
    bool fieldStart = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"')
                    ++i;
                else
                    quoted = false;
            }
            continue;
        }
        if (fieldStart && c == '"') quoted = true;
        fieldStart = c == ',';
    }
    return quoted;
}

} // namespace CsvText
