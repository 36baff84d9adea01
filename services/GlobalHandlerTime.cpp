// Host time, dates and their texts, all in the exchange's fixed time zone and in 64 bits.
#include "services/DateText.h"
#include "services/ExchangeTime.h"
#include "services/GlobalHandler.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <string_view>

using ExchangeTime::Civil;
using ExchangeTime::kHostEpochUnix;

namespace {

// Host time of 2000-01-01 00:00, where the century of the two-digit years changes.
constexpr qint64 kHostTime2000 = 631152000;
// Time of day of a contract's expiry, 14:30:00.
constexpr qint64 kExpiryTimeOfDay = 52200;
// One over the seconds of a 365-day year.
constexpr double kGlobalHandlerTimeYearsPerSecond = 3.1709791983764586e-8;
// Years a strictly checked date may have.
constexpr int kStrictFirstYear = 1982;
// Both strict limits are inclusive, and ValidateDateText applies them only when its strict flag is
// set.
constexpr int kStrictLastYear = 2036;
constexpr int kDateTextLength = 9;     // DDMMMYYYY
constexpr int kLongTimeTextLength = 8; // HH:MM:SS

// printf into a short text.
template <typename... Args> QByteArray Sprintf(const char* format, Args... args) {
    char buf[128];
    // A longer result is cut to 127 characters and still terminated, so the length scan in the
    // QByteArray constructor ends inside buf.
    std::snprintf(buf, sizeof buf, format, args...);
    return QByteArray(buf);
}

// FromUnix takes Unix seconds, so the host epoch is added first. The range is not checked here:
// callers pass the time through ValidHostTime before.
Civil CivilOfHost(qint64 hostTime) {
    return ExchangeTime::FromUnix(hostTime + kHostEpochUnix);
}

bool IsDigitChar(char c) {
    return c >= '0' && c <= '9';
}
bool IsLetterChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsWhite(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The number in text[from, from + count), digits only; -1 when a character is not a digit.
int DigitsAt(const char* text, size_t length, size_t from, size_t count) {
    // A field running past the text also gives -1, so callers may hand in short texts: in "09:3"
    // the two digits at offset 3 are not complete.
    if (from + count > length) return -1;
    int v = 0;
    for (size_t i = from; i < from + count; ++i) {
        if (!IsDigitChar(text[i])) return -1;
        v = v * 10 + (text[i] - '0');
    }
    return v;
}

// A number not below 0 in at least `width` digits, zero-filled, written at `to`; past its end.
char* PutDigits(char* to, int value, int width) {
    // Ten digits hold the largest 32-bit int. They are produced lowest first and copied back in
    // reverse; 7 in width 2 becomes "07", and the do loop gives 0 its one digit.
    char digits[10];
    int n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (int i = n; i < width; ++i)
        *to++ = '0';
    while (n > 0)
        *to++ = digits[--n];
    return to;
}

// DDMMMYYYY, or DD MMM YYYY spaced; a month without an abbreviation is blanks.
QByteArray CivilDateText(const Civil& c, bool spaced) {
    const QByteArray month = DateText::MonthAbbreviation(c.month);
    // Room for two ints of up to ten digits, two spaces and the month. The bytes start
    // uninitialized, so the truncate below must cut the text to what was really written.
    QByteArray text(2 * 10 + 2 + std::max<qsizetype>(month.size(), 3), Qt::Uninitialized);
    char* at = PutDigits(text.data(), c.day, 2);
    if (spaced) *at++ = ' ';
    for (qsizetype i = month.size(); i < 3; ++i)
        *at++ = ' ';
    at = std::copy(month.cbegin(), month.cend(), at);
    if (spaced) *at++ = ' ';
    at = PutDigits(at, c.year, 4);
    text.truncate(at - text.constData());
    return text;
}

// HH:MM:SS (as "%02d:%02d:%02d" prints it).
QByteArray TimeText(const Civil& c) {
    // PutDigits cannot take negative values, as value % 10 would then give characters below '0';
    // printf writes the sign instead.
    if (c.hour < 0 || c.minute < 0 || c.second < 0)
        return Sprintf("%02d:%02d:%02d", c.hour, c.minute, c.second);
    char text[3 * 10 + 2];
    char* at = PutDigits(text, c.hour, 2);
    *at++ = ':';
    at = PutDigits(at, c.minute, 2);
    *at++ = ':';
    at = PutDigits(at, c.second, 2);
    return QByteArray(text, at - text);
}

// Host times below 0 or past 9999 are not valid dates and show as 1980-01-01 00:00.
qint64 ValidHostTime(qint64 hostTime) {
    // Falling back to 0 gives the split and date-time formatters a date to show for every input,
    // whereas FormatHostDate and FormatHostTime reject times outside the calendar.
    return hostTime < 0 || hostTime > ExchangeTime::kLastHostTime ? 0 : hostTime;
}

} // namespace

// Seconds by which the given host time is ahead of NowUnix, negative when it is behind. A time
// outside the calendar also gives 0, so callers cannot tell it from clocks in step.
int CGlobalHandler::HostClockOffset(qint64 hostTime) const {
    if (!ExchangeTime::IsCalendarHostTime(hostTime)) return 0;
    const qint64 offset = hostTime + kHostEpochUnix - ExchangeTime::NowUnix();
    // Clamping before the cast makes a huge difference stop at the int limits instead of wrapping
    // to a wrong sign.
    return int(std::clamp<qint64>(offset, INT_MIN, INT_MAX));
}

// The year is given twice: 2005 sets fullYear to 2005 and date[0] to 5. The fourth time element is
// always 0, since host time has no part below a second.
void CGlobalHandler::SplitHostTime(qint64 hostTime, short& fullYear, short date[3],
                                   short time[4]) const {
    const Civil c = CivilOfHost(ValidHostTime(hostTime));
    fullYear = short(c.year);
    date[0] = short(c.year % 100);
    date[1] = short(c.month);
    date[2] = short(c.day);
    time[0] = short(c.hour);
    time[1] = short(c.minute);
    time[2] = short(c.second);
    time[3] = 0;
}

void CGlobalHandler::FormatHostDateTime(qint64 hostTime, QByteArray* date, QByteArray* time) const {
    FormatHostDateTimeEx(hostTime, date, time, false);
}

// Either output may be null when only the other is wanted. Host time 0 is formatted as the epoch,
// 01JAN1980, and not as the current day.
void CGlobalHandler::FormatHostDateTimeEx(qint64 hostTime, QByteArray* date, QByteArray* time,
                                          bool spaced) const {
    const Civil c = CivilOfHost(ValidHostTime(hostTime));
    if (date) *date = CivilDateText(c, spaced);
    if (time) *time = TimeText(c);
}

// Here 0 stands for today, unlike in FormatHostDateTime. On a return of 0 the output keeps its
// former text.
int CGlobalHandler::FormatHostDate(qint64 hostTime, QByteArray& out) const {
    if (!ExchangeTime::IsCalendarHostTime(hostTime)) return 0;
    // The market clock offset is added to the current time only; near midnight it can decide which
    // day counts as today. A given host time is converted as it is.
    const qint64 unixTime = hostTime == 0
                                ? ExchangeTime::NowUnix() + ExchangeTime::CurrentMarketClockOffset()
                                : hostTime + kHostEpochUnix;
    out = CivilDateText(ExchangeTime::FromUnix(unixTime), false);
    return 1;
}

void CGlobalHandler::FormatHostTime(qint64 hostTime, QByteArray& out) const {
    if (!ExchangeTime::IsCalendarHostTime(hostTime)) {
        out.clear();
        return;
    }
    // 0 is now: the exchange clock's own text.
    out = hostTime == 0 ? ExchangeTime::ClockText()
                        : TimeText(ExchangeTime::FromUnix(hostTime + kHostEpochUnix));
}

// For a time that is not positive or lies outside the calendar, out keeps its former text; it is
// not cleared as in FormatHostTime.
void CGlobalHandler::FormatClockTime(qint64 unixTime, QByteArray& out) const {
    if (unixTime <= 0 || !ExchangeTime::IsCalendarTime(unixTime)) return;
    out = TimeText(ExchangeTime::FromUnix(unixTime));
}

void CGlobalHandler::FormatCurrentTime(QString& out, const char* format) const {
    if (!format) {
        out.clear();
        return;
    }
    const Civil c = ExchangeTime::FromUnix(ExchangeTime::NowUnix());
    // std::tm counts years from 1900 and months from 0, hence the two subtractions. The weekday
    // and day of the year are filled too because strftime does not derive them.
    std::tm tm{};
    tm.tm_year = c.year - 1900;
    tm.tm_mon = c.month - 1;
    tm.tm_mday = c.day;
    tm.tm_hour = c.hour;
    tm.tm_min = c.minute;
    tm.tm_sec = c.second;
    tm.tm_wday = c.weekday;
    tm.tm_yday = c.yearday;
    char buf[256];
    // strftime returns 0 when the result does not fit in buf, whose contents are then undefined;
    // taking n as the length gives an empty text in that case.
    const size_t n = std::strftime(buf, sizeof buf, format, &tm);
    out = QString::fromLatin1(buf, qsizetype(n));
}

// A null text or one starting with a blank counts as missing. Without a date the result is just
// the seconds of the day; "02JAN1980" with "00:01:00" gives 86400 + 60 = 86460. The parts are also
// stored in the arrays that are not null, with date[0] as the full year, unlike in SplitHostTime.
qint64 CGlobalHandler::DateTimeToHostTime(short* date, const char* dateText, short* time,
                                          const char* timeText) const {
    int year = 0, month = 0, day = 0;
    if (dateText && dateText[0] != ' ') {
        // The date is the text's first nine characters; what follows them (a time, blanks of a
        // fixed-width field) is not read. A text that is no date gives a date part of 0, as a
        // missing date does.
        const std::optional<DateText::Date> read =
            DateText::Read(std::string_view(dateText, strnlen(dateText, kDateTextLength)));
        if (read) {
            year = read->year;
            month = read->month;
            day = read->day;
        }
    }
    int hour = 0, minute = 0, second = 0;
    if (timeText && timeText[0] != ' ') {
        // Looking one character beyond HH:MM:SS tells an exact eight-character text from a longer
        // one. Seconds count only at the exact length; unreadable parts become 0.
        const size_t n = strnlen(timeText, kLongTimeTextLength + 1);
        hour = std::max(0, DigitsAt(timeText, n, 0, 2));
        minute = std::max(0, DigitsAt(timeText, n, 3, 2));
        second = n == size_t(kLongTimeTextLength) ? std::max(0, DigitsAt(timeText, n, 6, 2)) : 0;
    }
    if (date) {
        date[0] = short(year);
        date[1] = short(month);
        date[2] = short(day);
    }
    if (time) {
        time[0] = short(hour);
        time[1] = short(minute);
        time[2] = short(second);
    }
    const qint64 seconds = hour * 3600LL + minute * 60LL + second;
    // Month 0 can only mean that no date was read, so it serves as the missing-date mark and keeps
    // DaysFromCivil from being called with it.
    if (month == 0) return seconds;
    const qint64 days =
        ExchangeTime::DaysFromCivil(year, month, day) - ExchangeTime::DaysFromCivil(1980, 1, 1);
    return seconds + ExchangeTime::kSecondsPerDay * days;
}

// Works in place on a text that starts with the month: "MAR24" becomes "0324", one character
// shorter. A null, short or unknown text stays unchanged.
void CGlobalHandler::MonthNameToNumber(char* text) const {
    if (!text || strnlen(text, 3) < 3) return;
    const int month = DateText::MonthOfAbbreviation(std::string_view(text, 3));
    if (month == 0) return;
    text[0] = char('0' + month / 10);
    text[1] = char('0' + month % 10);
    // The source and target overlap, which memmove allows and memcpy does not. The extra byte
    // moves the terminator along.
    std::memmove(text + 2, text + 3, std::strlen(text + 3) + 1);
}

// Expects a midnight; a time of day already in hostDate would be added on top of 14:30.
qint64 CGlobalHandler::ToExpiryTime(qint64 hostDate) const {
    return hostDate + kExpiryTimeOfDay;
}

// Both ends are midnights, so the result moves in whole days and is 0 on the expiry day itself. A
// past date gives a negative value, and so does an unreadable one, which counts as host time 0.
double CGlobalHandler::YearsToExpiry(const char* dateText) const {
    QByteArray today;
    FormatHostDate(0, today);
    const qint64 from = DateTimeToHostTime(nullptr, today.constData(), nullptr, nullptr);
    return YearsBetween(from, DateTimeToHostTime(nullptr, dateText, nullptr, nullptr));
}

// The factor turns seconds into 365-day years, leap days included as ordinary days: 73 days are
// 6307200 seconds and give 0.2.
double CGlobalHandler::YearsBetween(qint64 from, qint64 to) const {
    return double(to - from) * kGlobalHandlerTimeYearsPerSecond;
}

// Rewrites a typed date in the nine-character form: " 5-MAR-2024 " gives "05MAR2024". The letters
// keep their typed case, and out is written only on success.
int CGlobalHandler::ValidateDateText(const char* text, QByteArray& out, bool strict) const {
    if (!text) return 0;
    const char* p = text;
    while (IsWhite(*p))
        ++p;

    if (!IsDigitChar(*p)) return 0;
    int day = *p++ - '0';
    if (IsDigitChar(*p)) day = day * 10 + (*p++ - '0');

    bool separated = false;
    // One character that is not a letter may stand between day and month. If it does, one must
    // also follow the month, though it need not be the same.
    if (!IsLetterChar(*p)) {
        if (*p == '\0') return 0;
        separated = true;
        ++p;
    }

    char letters[4] = {};
    for (int i = 0; i < 3; ++i) {
        // The terminator is not a letter, so a short text returns here before anything behind its
        // end is read.
        if (!IsLetterChar(p[i])) return 0;
        letters[i] = p[i];
    }
    p += 3;

    if (separated) {
        if (*p == '\0') return 0;
        ++p;
    }
    int year = 0;
    for (int i = 0; i < 4; ++i) {
        if (!IsDigitChar(*p)) return 0;
        year = year * 10 + (*p++ - '0');
    }
    if (IsDigitChar(*p)) return 0;
    while (IsWhite(*p))
        ++p;
    if (*p != '\0') return 0;

    // The typed parts as a date text, checked as every date text is.
    const QByteArray date = Sprintf("%02d%s%04d", day, letters, year);
    const std::optional<DateText::Date> read =
        DateText::Read(std::string_view(date.constData(), size_t(date.size())));
    if (!read) return 0;
    if (strict && (read->year < kStrictFirstYear || read->year > kStrictLastYear)) return 0;
    out = date;
    return 1;
}

// Gives HH:MM:SS with missing seconds as 0: "9:5" becomes "09:05:00". Leading blanks are skipped
// but trailing ones are refused, and out changes only on success.
int CGlobalHandler::ValidateTimeText(const char* text, QByteArray& out) const {
    if (!text) return 0;
    const char* p = text;
    while (IsWhite(*p))
        ++p;

    // One or two digits; -1 when none is there.
    auto number = [&p]() {
        if (!IsDigitChar(*p)) return -1;
        int v = *p++ - '0';
        if (IsDigitChar(*p)) v = v * 10 + (*p++ - '0');
        return v;
    };

    const int hour = number();
    if (hour < 0 || hour > 23) return 0;
    // The separator may be left out after a two-digit hour, so "0930" reads as 09:30. Seconds do
    // need one, and "093015" is refused below.
    if (*p != '\0' && !IsDigitChar(*p)) ++p;
    const int minute = number();
    if (minute < 0 || minute > 59) return 0;
    int second = 0;
    if (*p != '\0') {
        if (IsDigitChar(*p)) return 0;
        ++p;
        second = number();
        if (second < 0 || second > 59) return 0;
        if (*p != '\0') return 0;
    }
    out = Sprintf("%02d%c%02d%c%02d", hour, ':', minute, ':', second);
    return 1;
}

// --- time operations of the number and checksum group ---

int CGlobalHandler::TimeTextToMinutes(const char* text) const {
    // Only the HH:MM part is looked at, and an unreadable part counts as 0: "09:30:15" gives 570.
    const size_t n = text ? strnlen(text, 5) : 0;
    const int hours = DigitsAt(text, n, 0, 2);
    const int minutes = DigitsAt(text, n, 3, 2);
    return std::max(0, hours) * 60 + std::max(0, minutes);
}

// The blanks from the %2d padding are turned into zeros, so 65 gives "01:05". Minutes do not roll
// over into hours: 4000 gives "66:40".
void CGlobalHandler::FormatMinSec(short seconds, QByteArray& out) const {
    out = Sprintf("%2d:%2d", seconds / 60, seconds % 60);
    out.replace(' ', '0');
}

// Going through today's date text drops the time of day and leaves midnight, to which the parsed
// time is added. A null or unreadable text therefore gives today's midnight.
qint64 CGlobalHandler::TimeTextToHostTime(const char* text) const {
    QByteArray today;
    FormatHostDate(0, today);
    const qint64 midnight = DateTimeToHostTime(nullptr, today.constData(), nullptr, nullptr);
    const size_t n = text ? strnlen(text, 8) : 0;
    const int hour = std::max(0, DigitsAt(text, n, 0, 2));
    const int minute = std::max(0, DigitsAt(text, n, 3, 2));
    const int second = std::max(0, DigitsAt(text, n, 6, 2));
    return midnight + hour * 3600LL + minute * 60LL + second;
}

// An unreadable date is not reported: it counts as 0 and gives 52200, 14:30 on the first day of
// host time.
qint64 CGlobalHandler::ParseExpiryDate(const char* text) const {
    return ToExpiryTime(DateTimeToHostTime(nullptr, text, nullptr, nullptr));
}

void CGlobalHandler::FormatHostDateTimeSpaced(qint64 hostTime, QByteArray* date, QByteArray* time,
                                              bool seconds) const {
    const Civil c = CivilOfHost(ValidHostTime(hostTime));
    if (date) *date = CivilDateText(c, true);
    if (time) *time = seconds ? TimeText(c) : Sprintf("%02d:%02d", c.hour, c.minute);
}

// Takes the month and the last two year digits out of each DDMMMYYYY text: 28MAR2024 and 25APR2024
// give "MAR24APR24". A negative time on either side gives an empty name.
QString CGlobalHandler::FormatSpreadExpiryName(qint64 hostTime1, qint64 hostTime2) const {
    if (hostTime1 < 0 || hostTime2 < 0) return {};
    QByteArray d1, d2;
    FormatHostDateTime(hostTime1, &d1, nullptr);
    FormatHostDateTime(hostTime2, &d2, nullptr);
    return QString::fromLatin1(d1.mid(2, 3) + d1.mid(7, 2) + d2.mid(2, 3) + d2.mid(7, 2));
}
