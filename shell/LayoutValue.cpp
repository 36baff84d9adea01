/*
 * Turns a window's layout into one line of text and back. Parse goes by position, so a damaged
 * part leaves its member unset without shifting the others. Nothing escapes the separator, so
 * titles and fields must not contain "|".
 */
#include "shell/LayoutValue.h"

namespace {

const QChar kFieldEnd(u'|');
const QChar kComma(u',');
const QString kBlankTitle = QStringLiteral(" ");

std::optional<FrameRect> ParseRect(const QString& text) {
    const QStringList parts = text.split(kComma);
    if (parts.size() != 4) return std::nullopt;
    int v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].trimmed().toInt(&ok);
        if (!ok || v[i] < -LayoutValue::kCoordinateLimit || v[i] > LayoutValue::kCoordinateLimit)
            return std::nullopt;
    }
    const FrameRect rect{v[0], v[1], v[2], v[3]};
    // Four readable numbers are not enough: a rectangle without area is dropped as well.
    if (rect.IsEmpty()) return std::nullopt;
    return rect;
}

} // namespace

QString LayoutValue::Format() const {
    const FrameRect r = rect.value_or(FrameRect{});
    // A missing caption flag is written as 0 and so reads back as false, not as unset.
    QString text = QStringLiteral("%1,%2,%3,%4|%5|%6|")
                       .arg(r.left)
                       .arg(r.top)
                       .arg(r.right)
                       .arg(r.bottom)
                       .arg(caption.value_or(false) ? 1 : 0)
                       .arg(title.isEmpty() ? kBlankTitle : title);
    for (const QString& field : fields)
        text += field + kFieldEnd;
    return text;
}

LayoutValue LayoutValue::Parse(const QString& text) {
    QStringList parts = text.split(kFieldEnd);
    // "10,20,300,200|1| |A|" splits into five parts, the last one empty. If it stayed, each load
    // and save would add an empty field.
    if (text.endsWith(kFieldEnd)) parts.removeLast(); // the empty text after the last field
    LayoutValue value;
    if (parts.size() > 0) value.rect = ParseRect(parts[0]);
    if (parts.size() > 1 && (parts[1] == QLatin1String("0") || parts[1] == QLatin1String("1")))
        value.caption = parts[1] == QLatin1String("1");
    if (parts.size() > 2 && parts[2] != kBlankTitle) value.title = parts[2];
    if (parts.size() > 3) value.fields = parts.mid(3);
    return value;
}
