// Character rules of the typed edit field: the decimal digits, the signed integer and amount,
// the time and the date kinds, the decimal join and the sign of the signed-number kind.

#include "controls/GEdit.h"

#include "platform/win/VirtualKeys.h"
#include "services/GlobalHandler.h"

#include <algorithm>

namespace {

bool GEditCharsIsDigit(QChar c) {
    return c >= QChar('0') && c <= QChar('9');
}

bool GEditCharsIsLetter(QChar c) {
    return (c >= QChar('a') && c <= QChar('z')) || (c >= QChar('A') && c <= QChar('Z'));
}

bool IsControl(QChar c) {
    return c == QChar(8) || c == QChar(9) || c == QChar(13);
}

bool IsSign(QChar c) {
    return c == QChar('-') || c == QChar('+');
}

// A sign, if there is one, stands alone in front.
bool SignOnlyInFront(const QString& t) {
    return std::none_of(t.begin() + std::min<qsizetype>(1, t.size()), t.end(), IsSign);
}

// A time of day as far as it is typed ("HH:MM" or a beginning of it) that does not pass 23:59:
// at most two digits on either side of the one separator, two hour digits at most 23, and a
// first minute digit (the tens) at most 5.
bool IsTimeSoFar(const QString& t) {
    const qsizetype colon = t.indexOf(QChar(':'));
    const QString hours = colon < 0 ? t : t.left(colon);
    const QString minutes = colon < 0 ? QString() : t.mid(colon + 1);
    const auto twoDigits = [](const QString& part) {
        return part.size() <= 2 && std::all_of(part.begin(), part.end(), GEditCharsIsDigit);
    };
    if (!twoDigits(hours) || !twoDigits(minutes)) return false;
    if (hours.size() == 2 && hours.toInt() > 23) return false;
    return minutes.isEmpty() || minutes.front() <= QChar('5');
}

} // namespace

QString CGEdit::Typed(QChar c) const {
    const Selection sel = GetSel();
    return QString(text()).replace(sel.start, sel.end - sel.start, c);
}

QString CGEdit::Deleted(bool forward) const {
    const Selection sel = GetSel();
    QString t = text();
    if (sel.end > sel.start)
        t.remove(sel.start, sel.end - sel.start);
    else if (forward)
        t.remove(sel.start, 1);
    else if (sel.start > 0)
        t.remove(sel.start - 1, 1);
    return t;
}

CGEdit::CharStep CGEdit::DecimalChar(QChar c, int integerDigits, int decimals) {
    const int limit = integerDigits + decimals + 1;
    if (m_nRememberedLimit == -1) {
        m_nRememberedLimit = limit;
        SetLimitText(limit);
    }
    if (!m_bAcceptNextChar) { // the key-down already did what this Backspace asks
        m_bAcceptNextChar = 1;
        return CharStep::Drop;
    }
    if (c == QChar(8)) return CharStep::Insert;
    if (!GEditCharsIsDigit(c) && c != QChar('.')) return CharStep::Drop;

    // The rules judge the text that stays once the character replaces the selection; a text
    // holding anything but digits and points counts as empty.
    QString rest = text();
    Selection sel = GetSel();
    if (!std::all_of(rest.begin(), rest.end(),
                     [](QChar d) { return GEditCharsIsDigit(d) || d == '.'; })) {
        rest.clear();
        sel = {};
    }
    rest.remove(sel.start, sel.end - sel.start);
    const int caret = sel.start;
    if (rest.size() >= limit) return CharStep::Drop;
    const qsizetype point = rest.indexOf(QChar('.'));
    if (point < 0) {
        if (GEditCharsIsDigit(c) && rest.size() >= integerDigits) return CharStep::Drop;
        if (c == QChar('.') && rest.size() - caret > decimals) return CharStep::Drop;
    } else {
        if (c == QChar('.')) return CharStep::Drop;
        if (caret <= point && point >= integerDigits) return CharStep::Drop;
        if (caret > point && rest.size() - point - 1 >= decimals) return CharStep::Drop;
    }
    SetLimitText(limit);
    return CharStep::Insert;
}

CGEdit::CharStep CGEdit::AmountChar(QChar c) {
    if (m_nRememberedLimit == -1) m_nRememberedLimit = maxLength();
    const int limit = m_nRememberedLimit;
    const QString t = text();
    const Selection sel = GetSel();
    if (c == QChar(8)) return CharStep::Insert;
    if (!IsControl(c) && !SignOnlyInFront(Typed(c))) return CharStep::Drop;
    if (IsSign(c) && sel.start == 0) return CharStep::Insert;
    if (!GEditCharsIsDigit(c) && c != QChar('.') && !IsControl(c)) return CharStep::Drop;
    const bool hasPoint = t.contains(QChar('.'));
    if (c == QChar('.')) {
        if (hasPoint && !WholeTextSelected()) return CharStep::Drop;
        SetLimitText(int(t.size()) + 8); // room for the point and seven decimals
        return CharStep::Insert;
    }
    if (GEditCharsIsDigit(c) && !hasPoint && sel.start >= limit - (t.contains(QChar('-')) ? 2 : 3))
        return CharStep::Drop;
    return CharStep::Insert;
}

CGEdit::CharStep CGEdit::TimeChar(QChar c) {
    static const QString kPlaceholder = QStringLiteral("HH:MM");
    if (!GEditCharsIsDigit(c) && !IsControl(c)) return CharStep::Drop;
    const Selection sel = GetSel();
    const QString t = text();
    if (c == QChar(8)) {
        // Deleting the first minute digit takes the separator with it. A Backspace that would
        // leave a time past 23:59 (joining hours and minutes) is refused.
        const bool separator = sel.start == 4;
        const QString after =
            separator ? QString(t).remove(QChar(':')).remove(2, 1) : Deleted(false);
        if (IsTimeSoFar(t) && !IsTimeSoFar(after)) return CharStep::Drop;
        if (separator) {
            setText(QString(t).remove(QChar(':')));
            setCursorPosition(3);
        }
        return CharStep::Insert;
    }
    if (!GEditCharsIsDigit(c)) return CharStep::Insert;
    if (t != kPlaceholder && t.size() - (sel.end - sel.start) >= 5) return CharStep::Drop;
    switch (sel.start) {
    case 0:
        if (c > QChar('2')) return CharStep::Drop;
        break;
    case 1:
        if (t.front() == QChar('2') && c > QChar('3')) return CharStep::Drop;
        break;
    case 2: {
        // The first minute digit: the separator comes before it.
        if (c > QChar('5')) return CharStep::Drop;
        QString before = QString(t).remove(sel.start, sel.end - sel.start);
        if (before.mid(2, 1) != QLatin1String(":")) before.insert(2, QChar(':'));
        if (!IsTimeSoFar(QString(before).insert(3, c))) return CharStep::Drop;
        setText(before);
        setCursorPosition(3);
        return CharStep::Insert;
    }
    default:
        break;
    }
    // Whatever the position, the time the digit leaves does not pass 23:59.
    return IsTimeSoFar(Typed(c)) ? CharStep::Insert : CharStep::Drop;
}

bool CGEdit::TimeDeleteAllowed() const {
    return !IsTimeSoFar(text()) || IsTimeSoFar(Deleted(true));
}

CGEdit::CharStep CGEdit::SignedIntegerChar(QChar c) const {
    if (IsControl(c)) return CharStep::Insert;
    const bool sign = IsSign(c) && GetSel().start == 0;
    return (GEditCharsIsDigit(c) || sign) && SignOnlyInFront(Typed(c)) ? CharStep::Insert
                                                                       : CharStep::Drop;
}

CGEdit::CharStep CGEdit::DateChar(QChar c) const {
    const bool digit = GEditCharsIsDigit(c), letter = GEditCharsIsLetter(c), control = IsControl(c);
    const qsizetype n = text().size();
    const Selection sel = GetSel();
    const bool replacing = sel.end > sel.start;
    bool ok = false;
    if (sel.start <= 1)
        ok = (digit || control) && (n < 3 || replacing);
    else if (sel.start <= 4)
        ok = (letter || control) && (n < 5 || replacing);
    else if (sel.start <= 9)
        ok = (digit || control) && ((n >= 5 && n <= 9) || replacing) &&
             !(digit && n == 9 && !replacing);
    return ok ? CharStep::Insert : CharStep::Drop;
}

bool CGEdit::JoinDecimal(int vk, int integerDigits) {
    if (!m_bNumericCheck || (vk != win::VK_BACK && vk != win::VK_DELETE)) return false;
    const QString t = text();
    const qsizetype point = t.indexOf(QChar('.'));
    const int caret = cursorPosition();
    if (point < 0) return false;
    const bool join = vk == win::VK_BACK
                          ? caret == point + 1 && point + 1 < t.size() && !WholeTextSelected()
                          : caret == point && point != t.size() - 1;
    if (!join) return false;
    setText((t.left(point) + t.mid(point + 1)).left(integerDigits));
    setCursorPosition(int(std::min<qsizetype>(point, text().size())));
    if (vk == win::VK_BACK) m_bAcceptNextChar = 0;
    return true;
}

void CGEdit::SignStep(int vk) {
    if (vk != win::VK_SUBTRACT) return;
    if (WholeTextSelected()) {
        setText(QStringLiteral("-"));
    } else if (!hasSelectedText() && cursorPosition() == 0) {
        setText(QChar('-') + text());
        setCursorPosition(1);
    } else {
        return;
    }
    m_bSignApplied = true;
}

void CGEdit::CheckSignedNumber() {
    if (m_bChecking || m_nIntDigits < 0 || m_nDecDigits < 0) return;
    QString now = text();
    if (gHandler.ValidateNumericText(now, m_nIntDigits, m_nDecDigits, true, true)) return;
    QString previous = m_strPrevText;
    const bool previousPasses =
        gHandler.ValidateNumericText(previous, m_nIntDigits, m_nDecDigits, true, true);
    m_bChecking = true;
    if (previousPasses) {
        setText(m_strPrevText);
        setSelection(m_PrevSel.start, m_PrevSel.end - m_PrevSel.start);
    } else {
        setText(QString());
    }
    m_bChecking = false;
}
