// The option chain's tests of values and of today's exchange date.

#include "services/GlobalHandler.h"

#include <QByteArray>

namespace {

constexpr int kHaltedStatus = 3;
constexpr char kMidnight[] = "00:00";

} // namespace

bool CGlobalHandler::IsTextOne(QByteArrayView text) const {
    return text == "1";
}

bool CGlobalHandler::IsThree(int value) const {
    return value == kHaltedStatus;
}

bool CGlobalHandler::IsNotZeroChar(char c) const {
    return c != '0';
}

int CGlobalHandler::GetTodayHostDate(qint64& out) const {
    QByteArray today;
    if (!FormatHostDate(0, today)) return 0;
    short date[3] = {0, 0, 0};
    const qint64 time = DateTimeToHostTime(date, today.constData(), nullptr, kMidnight);
    if (date[1] == 0) return 0; // the text did not read back as a date
    out = time;
    return 1;
}

bool CGlobalHandler::IsTodayInWindow(qint64 start, qint64 end) const {
    qint64 today = 0;
    if (start == 0 || !GetTodayHostDate(today)) return false;
    return start <= today && (end == 0 || today < end);
}
