/*
 * Converts between calendar dates and day counts in the exchange's fixed zone, and holds the
 * replaceable clock. FromUnix shifts to local time, splits off the seconds of the day and inverts
 * the arithmetic of DaysFromCivil, which it calls again for the day of the year. The clock
 * function has a mutex; the clock inputs have none, so SetClockInputs must finish before other
 * threads read them.
 */
#include "services/ExchangeTime.h"

#include <QDateTime>

#include <algorithm>
#include <mutex>

namespace ExchangeTime {
namespace {

// Floor division, so times before 1970 break down to the right day.
qint64 FloorDiv(qint64 a, qint64 b) {
    // Division truncates toward zero: -1 / 86400 gives 0, which the next line lowers to -1.
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

std::mutex s_clockMutex;         // guards s_clock
std::function<qint64()> s_clock; // empty: the system clock
// Installed once at start-up before the threads that read it start; read-only afterwards.
ClockInputs s_clockInputs;

} // namespace

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month];
}

qint64 DaysFromCivil(int year, int month, int day) {
    // Counts in eras of 400 years that start on 1 March, so that the leap day ends a year.
    const qint64 y = qint64(year) - (month <= 2 ? 1 : 0);
    const qint64 era = FloorDiv(y, 400);
    const qint64 yoe = y - era * 400;
    // Months since March, so January and February count as 10 and 11 of the year before. For
    // 1970-01-01: era 4, yoe 369, doy 306, doe 135080, and the result is 0.
    const qint64 mp = (month + 9) % 12;
    const qint64 doy = (153 * mp + 2) / 5 + day - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

Civil FromUnix(qint64 unixSeconds) {
    // Clamping before adding the offset keeps extreme 64-bit inputs from overflowing.
    const qint64 local = std::clamp(unixSeconds, kFirstUnix, kLastUnix) + kZoneOffset;
    const qint64 days = FloorDiv(local, kSecondsPerDay);
    const qint64 secs = local - days * kSecondsPerDay;

    const qint64 z = days + 719468;
    const qint64 era = FloorDiv(z, 146097);
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;

    Civil c;
    c.day = int(doy - (153 * mp + 2) / 5 + 1);
    c.month = int(mp < 10 ? mp + 3 : mp - 9);
    c.year = int(yoe + era * 400 + (c.month <= 2 ? 1 : 0));
    c.hour = int(secs / 3600);
    c.minute = int(secs / 60 % 60);
    c.second = int(secs % 60);
    // A floored remainder by 7, never negative: day 0, a Thursday, gives 4 and day -5 gives 6.
    c.weekday = int(FloorDiv(days + 4, 7) * -7 + days + 4);
    c.yearday = int(days - DaysFromCivil(c.year, 1, 1));
    return c;
}

qint64 NowMs() {
    {
        std::lock_guard lock(s_clockMutex);
        // Runs with the mutex held, so an installed clock must not call NowMs or SetClock.
        if (s_clock) return s_clock();
    }
    return QDateTime::currentMSecsSinceEpoch();
}

void SetClock(std::function<qint64()> nowMs) {
    std::lock_guard lock(s_clockMutex);
    s_clock = std::move(nowMs);
}

void SetClockInputs(ClockInputs inputs) {
    s_clockInputs = std::move(inputs);
}

int CurrentMarketClockOffset() {
    if (s_clockInputs.marketClockOffset) return s_clockInputs.marketClockOffset();
    qCritical("The market's clock offset was asked for without its input");
    return 0;
}

QByteArray ClockText() {
    if (s_clockInputs.clockText) return s_clockInputs.clockText();
    qCritical("The exchange clock's text was asked for without its input");
    return QByteArray();
}

} // namespace ExchangeTime
