/*
 * Makes the texts of chart labels from numbers, times and templates. A Template is cut once into
 * pieces of plain text and {name|spec} fields; Fill then looks up each field's value and passes it
 * to Date or Number, as IsDateSpec judged the spec. ParseMarkup is separate and splits a leading
 * style mark from a label. Missing values give empty text.
 */
#include "charts/LabelFormat.h"

#include "charts/ArrayMath.h"

#include <QDate>
#include <QTime>

#include <cmath>

namespace charts::LabelFormat {

namespace {

constexpr qint64 kLabelFormatUnixDay = 2440588; // the Julian day of 1970-01-01

// "12.500000" becomes "12.5" and "3.000000" becomes "3"; "100" has no point and keeps its zeros.
QString TrimZeros(QString s) {
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

} // namespace

QString Number(double value, const QString& spec) {
    if (!IsValue(value) || !std::isfinite(value))
        return QString();
    // Without a spec, six decimals are used below a million and none from there on: 0.1 gives
    // "0.1", 1234567.8 gives "1234568".
    if (spec.isEmpty())
        return TrimZeros(QString::number(value, 'f', std::fabs(value) >= 1e6 ? 0 : 6));
    if (spec.startsWith(QLatin1Char('P'))) {
        const int precision = spec.mid(1).toInt();
        // The count of digits before the point, negative for small fractions. "P4" gives 123.456
        // one decimal, "123.5", and 0.01234 (magnitude -1) five. Whole digits are not cut: 12345
        // stays "12345".
        const double magnitude = value == 0 ? 0 : std::floor(std::log10(std::fabs(value))) + 1;
        const int decimals = std::max(0, precision - static_cast<int>(magnitude));
        return TrimZeros(QString::number(value, 'f', decimals));
    }
    bool ok = false;
    const int decimals = spec.toInt(&ok);
    if (!ok || decimals < 0 || decimals > 15)
        return QString::number(value);
    const QString s = QString::number(value, 'f', decimals);
    // A value rounded to zero loses its minus sign: -0.004 with spec "2" gives "0.00". Trailing
    // zeros stay here.
    return s.startsWith(QLatin1Char('-')) && s.mid(1).toDouble() == 0 ? s.mid(1) : s;
}

// One of the letters anywhere is enough: "mm/dd" is a date, while "2" and an empty spec are
// numbers.
bool IsDateSpec(const QString& spec) {
    if (spec.isEmpty() || spec.startsWith(QLatin1Char('P')))
        return false;
    for (QChar c : spec)
        if (QStringLiteral("ymdhnsa").contains(c))
            return true;
    return false;
}

QString Date(double chartTime, const QString& spec) {
    // The bound is tested before the cast below, which is undefined for a double outside the
    // integer's range.
    if (!IsValue(chartTime) || !std::isfinite(chartTime) || std::fabs(chartTime) > 1e13)
        return QString();
    // The day and the time of day of a UTC wall clock.
    const qint64 secs = static_cast<qint64>(std::floor(chartTime));
    // Rounds down for times before 1970 too: -1 gives day -1 and second 86399, that is 23:59:59 of
    // the day before, where plain division would give day 0.
    const qint64 days = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
    const QDate d = QDate::fromJulianDay(kLabelFormatUnixDay + days);
    const QTime tm = QTime::fromMSecsSinceStartOfDay(static_cast<int>(secs - days * 86400) * 1000);
    // An "a" anywhere in the spec turns its hours to the twelve-hour clock.
    const bool twelve = spec.contains(QLatin1Char('a'));
    static const char* const kLabelFormatMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    QString out;
    int i = 0;
    auto run = [&](QChar c) {
        int n = 0;
        while (i + n < spec.size() && spec[i + n] == c)
            ++n;
        return n;
    };
    // The length of a run of equal letters picks the form: "mmm d, yyyy" at time 0 gives "Jan 1,
    // 1970".
    while (i < spec.size()) {
        const QChar c = spec[i];
        const int n = run(c);
        auto two = [](int v) {
            // A year before 0 leaves a negative remainder, which the digit pair below cannot show.
            if (v < 0 || v > 99)
                return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
            const QChar digits[2] = {QLatin1Char(char('0' + v / 10)), QLatin1Char(char('0' + v % 10))};
            return QString(digits, 2);
        };
        if (c == QLatin1Char('y')) {
            out += n >= 4 ? QString::number(d.year()) : two(d.year() % 100);
        } else if (c == QLatin1Char('m')) {
            out += n >= 3 ? QString::fromLatin1(kLabelFormatMonths[d.month() - 1]) : n == 2 ? two(d.month()) : QString::number(d.month());
        } else if (c == QLatin1Char('d')) {
            out += n >= 2 ? two(d.day()) : QString::number(d.day());
        } else if (c == QLatin1Char('h')) {
            // On the twelve-hour clock 0 and 12 both show as 12, and 13 as 1.
            int h = tm.hour();
            if (twelve)
                h = h % 12 == 0 ? 12 : h % 12;
            out += n >= 2 ? two(h) : QString::number(h);
        } else if (c == QLatin1Char('n')) {
            // Minutes are "n" because "m" means the month; one letter already gives two digits.
            out += two(tm.minute());
        } else if (c == QLatin1Char('s')) {
            out += two(tm.second());
        } else if (c == QLatin1Char('a')) {
            out += tm.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
        } else {
            out += QString(n, c);
        }
        i += n;
    }
    return out;
}

Template::Template(const QString& tmpl) {
    int i = 0;
    while (i < tmpl.size()) {
        const int open = tmpl.indexOf(QLatin1Char('{'), i);
        const int close = open < 0 ? -1 : tmpl.indexOf(QLatin1Char('}'), open);
        if (close < 0) {
            // An unclosed brace is no field: the rest of the template, brace included, stays plain
            // text.
            m_pieces.push_back({tmpl.mid(i), {}, {}, false, false});
            break;
        }
        Piece piece;
        // A piece holds the text before a field and the field itself: "Close: {close|2}" gives
        // text "Close: ", name "close" and spec "2".
        piece.text = tmpl.mid(i, open - i);
        const QString field = tmpl.mid(open + 1, close - open - 1);
        const int bar = field.indexOf(QLatin1Char('|'));
        piece.name = bar < 0 ? field : field.left(bar);
        piece.spec = bar < 0 ? QString() : field.mid(bar + 1);
        piece.field = true;
        piece.date = IsDateSpec(piece.spec);
        m_pieces.push_back(piece);
        i = close + 1;
    }
}

QString Template::Fill(const std::map<QString, double>& fields) const {
    QString out;
    for (const Piece& piece : m_pieces) {
        out += piece.text;
        if (!piece.field)
            continue;
        auto it = fields.find(piece.name);
        // An unknown name falls back to the field "value"; when that is missing too, just the
        // piece's text appears.
        if (it == fields.end())
            it = fields.find(QStringLiteral("value"));
        if (it != fields.end())
            out += piece.date ? Date(it->second, piece.spec) : Number(it->second, piece.spec);
    }
    return out;
}

QString Fill(const QString& tmpl, const std::map<QString, double>& fields) {
    // Cuts the template anew at each call; keep a Template to fill the same one repeatedly.
    return Template(tmpl).Fill(fields);
}

Text ParseMarkup(const QString& label) {
    Text t{label, false, 0, false};
    const qsizetype end = label.indexOf(QLatin1String("*>"));
    // Without both marks the label is returned whole and unstyled.
    if (!label.startsWith(QLatin1String("<*")) || end < 0)
        return t;
    t.text = label.mid(end + 2);
    t.styled = true;
    // "<*font=bold,size=12*>Volume" gives the text "Volume", bold, 12 points. Unknown attributes
    // are passed over, and a size that is no number gives 0.
    for (const QString& attr : label.mid(2, end - 2).split(QLatin1Char(','))) {
        const QString a = attr.trimmed();
        if (a == QLatin1String("font=bold"))
            t.bold = true;
        else if (a.startsWith(QLatin1String("size=")))
            t.points = a.mid(5).toInt();
    }
    return t;
}

} // namespace charts::LabelFormat
