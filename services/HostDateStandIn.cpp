/*
 * Converts between DDMMMYYYY texts and host seconds by counting days on the chrono calendar. Both
 * directions pass through a day number counted from 1970, shifted by kHostEpochDay, and share one
 * month table. Reading accepts days 1 to 31 in every month, so the two are not exact inverses:
 * 31FEB2023 comes back as 03MAR2023.
 */
#include "services/HostDateStandIn.h"

#include <array>
#include <chrono>
#include <cstdio>

namespace HostDateStandIn {
namespace {

using namespace std::chrono;

constexpr std::array<const char*, 12> kMonthNames = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                     "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
constexpr qint64 kSecondsPerDay = 86400;
// Day number of 01JAN1980 counted from 01JAN1970.
constexpr qint64 kHostEpochDay = sys_days{year{1980} / January / 1}.time_since_epoch().count();

bool ReadDigits(std::string_view text, int& value) {
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// Integer division in C++ rounds toward zero. Rounding down keeps times before 1980 on their own
// day: -1 over 86400 gives -1, 31DEC1979, instead of 0.
qint64 FloorDiv(qint64 a, qint64 b) {
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

} // namespace

int MonthNumber(std::string_view name) {
    if (name.size() < 3) return 0;
    for (int m = 0; m < 12; ++m)
        if (name.substr(0, 3) == kMonthNames[m]) return m + 1;
    return 0;
}

const char* MonthName(int month) {
    return month >= 1 && month <= 12 ? kMonthNames[month - 1] : "";
}

std::optional<qint64> DateToHostTime(std::string_view text) {
    if (text.size() < 9) return std::nullopt;
    int d = 0;
    int y = 0;
    const int m = MonthNumber(text.substr(2, 3));
    if (!ReadDigits(text.substr(0, 2), d) || !ReadDigits(text.substr(5, 4), y) || m == 0 || d < 1 ||
        d > 31)
        return std::nullopt;
    // The date is built for the first of the month and the rest added as plain days, so chrono
    // never gets a day the month lacks.
    const sys_days first = year{y} / month{unsigned(m)} / 1;
    const qint64 day = first.time_since_epoch().count() + (d - 1) - kHostEpochDay;
    return day * kSecondsPerDay;
}

std::string HostTimeToDate(qint64 hostTime) {
    const qint64 day = FloorDiv(hostTime, kSecondsPerDay) + kHostEpochDay;
    const year_month_day ymd{sys_days{days{day}}};
    char text[32];
    std::snprintf(text, sizeof text, "%02u%s%04d", unsigned(ymd.day()),
                  MonthName(int(unsigned(ymd.month()))), int(ymd.year()));
    return text;
}

} // namespace HostDateStandIn
