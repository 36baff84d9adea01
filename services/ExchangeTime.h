#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <functional>

// Calendar arithmetic in the exchange's time zone, a fixed UTC+05:30 whatever the machine's
// zone is, and the clock the time operations read. Host time counts seconds since
// 1980-01-01 00:00 exchange time; everything here is 64-bit, so dates after 2038 work.
namespace ExchangeTime {

// Unix seconds of 1980-01-01 00:00 exchange time: Unix time = host time + kHostEpochUnix.
constexpr qint64 kHostEpochUnix = 315513000;
// The exchange zone's offset from UTC in seconds.
constexpr qint64 kZoneOffset = 5 * 3600 + 30 * 60;
constexpr qint64 kSecondsPerDay = 86400;
// The Unix times whose exchange date has a four-digit year: 0001-01-01 00:00:00 to
// 9999-12-31 23:59:59 exchange time.
constexpr qint64 kFirstUnix = -62135596800 - kZoneOffset;
constexpr qint64 kLastUnix = 253402300799 - kZoneOffset;
// The last host time with such a date (the first valid host time is 0, 01JAN1980 00:00:00).
constexpr qint64 kLastHostTime = kLastUnix - kHostEpochUnix;

// True for a Unix time from kFirstUnix to kLastUnix; a host time h is one when
// IsCalendarTime(h + kHostEpochUnix), which this form tests without overflow.
constexpr bool IsCalendarTime(qint64 unixSeconds) {
    return unixSeconds >= kFirstUnix && unixSeconds <= kLastUnix;
}
constexpr bool IsCalendarHostTime(qint64 hostTime) {
    return hostTime >= kFirstUnix - kHostEpochUnix && hostTime <= kLastHostTime;
}

// A broken-down exchange-local time.
struct Civil {
    int year = 1970;
    int month = 1; // 1-12
    int day = 1;   // 1-31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int weekday = 4; // 0 Sunday
    int yearday = 0; // 0-365
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// Days from 1970-01-01 to the date (proleptic Gregorian calendar).
qint64 DaysFromCivil(int year, int month, int day);

// The exchange-local calendar time of a Unix time; a time before kFirstUnix or after kLastUnix
// breaks down as that end (callers test IsCalendarTime where such times can come in).
Civil FromUnix(qint64 unixSeconds);

// The current time in Unix milliseconds: the system clock, or the clock a test installed.
qint64 NowMs();
inline qint64 NowUnix() {
    return NowMs() / 1000;
}

// Replaces the clock NowMs reads (tests step it instead of sleeping); an empty function restores
// the system clock. Install it before the threads that read it start.
void SetClock(std::function<qint64()> nowMs);

// What the host-time texts read of the application data, which lives in the shell above this
// library: the clock offset of the market currently selected (seconds to add to the local clock
// to get the exchange's clock) and the exchange clock's current time text ("HH:MM:SS"). The
// shell installs them at start-up, before the worker threads start; the accessors are then
// called from any thread. A missing one is reported by name and reads as offset 0 and an empty
// text.
struct ClockInputs {
    std::function<int()> marketClockOffset;
    std::function<QByteArray()> clockText;
};
void SetClockInputs(ClockInputs inputs);
int CurrentMarketClockOffset();
QByteArray ClockText();

} // namespace ExchangeTime
