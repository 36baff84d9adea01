#pragma once

// The label format mini-language of the chart layer. A template holds text and fields
// "{name}" or "{name|spec}"; a spec is a number of decimals ("2"), a precision ("P3": three
// significant digits, never fewer than the whole digits), or a date made of the letters
// yyyy yy mmm mm m dd d hh h nn ss a ("a" gives am/pm and a 12-hour h). A text may start with
// the markup "<*font=bold*>", which asks for a bold face. "\n" breaks a line.
//
// Times are chart times: seconds since 1970-01-01 of the exchange's own clock, shown as they are
// (never moved to the machine's zone).

#include <QString>

#include <map>
#include <vector>

namespace charts::LabelFormat {

QString Number(double value, const QString& spec);
QString Date(double chartTime, const QString& spec);
// A spec made of date letters.
bool IsDateSpec(const QString& spec);
// Fills each field with fields[name] by its spec; "value" stands for a field the map lacks.
QString Fill(const QString& tmpl, const std::map<QString, double>& fields);

// A template read once, to be filled many times (a tool-tip per point) as Fill fills it.
class Template {
public:
    explicit Template(const QString& tmpl);
    QString Fill(const std::map<QString, double>& fields) const;

private:
    struct Piece {
        QString text;        // the text before the field
        QString name, spec;  // the field; no name: the text alone (the template's end)
        bool field = false;
        bool date = false;   // a date field
    };
    std::vector<Piece> m_pieces;
};
inline QString Fill(const QString& tmpl, double value) { return Fill(tmpl, {{QStringLiteral("value"), value}}); }

struct Text {
    QString text;
    bool bold = false;
    int points = 0;      // "size=N" of the markup; 0 when it sets none
    bool styled = false; // the text had markup of its own
};
// Takes the leading markup off a label: "<*font=bold*>", or attributes such as
// "<*font=Arial,size=8*>" (the family is the renderer's sans face, which has Arial's metrics).
Text ParseMarkup(const QString& label);

} // namespace charts::LabelFormat
