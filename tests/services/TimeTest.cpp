/*
 * Checks the conversions between host time, which counts seconds from the start of 1 January 1980
 * at the exchange, and the texts and number fields for dates and times. Expected host times come
 * from Host(), so the handler is not measured against its own arithmetic. One instant is often
 * sent through several operations, because they differ in how they treat zero, negative and
 * out-of-range values. Tests that depend on the present use the TodayTime fixture and set the
 * clock before asking for today. The DateText functions are also called directly, to show that the
 * handler accepts the same texts as they do.
 */
#include "services/DateText.h"
#include "services/GlobalHandler.h"
#include "tests/services/FixedClock.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include <limits>

namespace {

// Host time of an exchange-local date and time, from Qt's calendar (an independent oracle).
qint64 Host(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    // ExchangeMs counts milliseconds from the Unix epoch, so the value is brought to seconds
    // before the start of host time is taken off.
    return ExchangeMs(y, mo, d, h, mi, s) / 1000 - ExchangeTime::kHostEpochUnix;
}

} // namespace

TEST(HostTime, EpochAndCenturyBoundaries) {
    CGlobalHandler h;
    EXPECT_EQ(Host(1980, 1, 1), 0);
    // Twenty years with five leap days are 7305 days of 86400 seconds.
    EXPECT_EQ(Host(2000, 1, 1), 631152000);

    QByteArray date, time;
    h.FormatHostDateTime(0, &date, &time);
    EXPECT_EQ(date, "01JAN1980");
    EXPECT_EQ(time, "00:00:00");

    h.FormatHostDate(631152000, date);
    EXPECT_EQ(date, "01JAN2000");
    h.FormatHostDate(631152000 - 1, date);
    EXPECT_EQ(date, "31DEC1999");

    // The full year comes back on its own, while d holds the year within the century, the month
    // and the day. Just before and after the turn of 2000, d[0] drops from 99 to 0, so it cannot
    // be used to order dates.
    short year, d[3], t[4];
    h.SplitHostTime(631152000 - 1, year, d, t);
    EXPECT_EQ(year, 1999);
    EXPECT_EQ(d[0], 99);
    h.SplitHostTime(631152000, year, d, t);
    EXPECT_EQ(year, 2000);
    EXPECT_EQ(d[0], 0);
    EXPECT_EQ(d[1], 1);
    EXPECT_EQ(d[2], 1);
    // A negative host time is no valid date: it shows as the epoch.
    h.SplitHostTime(-5, year, d, t);
    EXPECT_EQ(year, 1980);
    EXPECT_EQ(t[0] + t[1] + t[2], 0);
}

TEST(HostTime, RoundTripsAcrossMonthAndYearEndsLeapDaysAnd2038) {
    struct Case {
        int y, mo, d, h, mi, s;
        const char* date;
        const char* time;
    } cases[] = {
        {1980, 2, 29, 12, 0, 0, "29FEB1980", "12:00:00"},
        {1999, 12, 31, 23, 59, 59, "31DEC1999", "23:59:59"},
        {2000, 2, 29, 0, 0, 1, "29FEB2000", "00:00:01"},
        {2023, 3, 1, 9, 15, 0, "01MAR2023", "09:15:00"},
        {2024, 2, 29, 14, 30, 0, "29FEB2024", "14:30:00"},
        {2024, 12, 31, 17, 0, 0, "31DEC2024", "17:00:00"},
        // Past the point where the 32-bit Unix time runs out (2038-01-19 03:14:07 UTC).
        {2038, 1, 19, 8, 44, 8, "19JAN2038", "08:44:08"},
        {2040, 2, 29, 10, 0, 0, "29FEB2040", "10:00:00"},
        {2047, 12, 31, 23, 59, 59, "31DEC2047", "23:59:59"},
        {2099, 12, 31, 23, 59, 59, "31DEC2099", "23:59:59"},
    };
    CGlobalHandler h;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        // Each row goes from host time to text through the combined and the single formatters,
        // then back from text to host time, so an error in one direction cannot hide behind the
        // same error in the other.
        const qint64 host = Host(c.y, c.mo, c.d, c.h, c.mi, c.s);
        QByteArray date, time;
        h.FormatHostDateTime(host, &date, &time);
        EXPECT_EQ(date, c.date);
        EXPECT_EQ(time, c.time);
        QByteArray dateOnly;
        EXPECT_EQ(h.FormatHostDate(host, dateOnly), 1);
        EXPECT_EQ(dateOnly, c.date);
        QByteArray timeOnly;
        h.FormatHostTime(host, timeOnly);
        EXPECT_EQ(timeOnly, c.time);

        short dOut[3], tOut[3];
        EXPECT_EQ(h.DateTimeToHostTime(dOut, c.date, tOut, c.time), host);
        // Here the first field is the full year, unlike the two-digit one that SplitHostTime puts
        // in the same place.
        EXPECT_EQ(dOut[0], c.y);
        EXPECT_EQ(dOut[1], c.mo);
        EXPECT_EQ(dOut[2], c.d);
        EXPECT_EQ(tOut[2], c.s);

        short year, d[3], t[4];
        h.SplitHostTime(host, year, d, t);
        EXPECT_EQ(year, c.y);
        EXPECT_EQ(d[0], c.y % 100);
        EXPECT_EQ(d[1], c.mo);
        EXPECT_EQ(d[2], c.d);
        EXPECT_EQ(t[0], c.h);
        // The fourth time field stays 0, as host time has no fractions of a second.
        EXPECT_EQ(t[3], 0);
    }
}

TEST(HostTime, DateAndTimeTextsToHostTime) {
    CGlobalHandler h;
    EXPECT_EQ(h.DateTimeToHostTime(nullptr, "01JAN1980", nullptr, "00:00:00"), 0);
    // The seconds may be left out: 14 hours and 30 minutes are 52200 seconds.
    EXPECT_EQ(h.DateTimeToHostTime(nullptr, "01JAN1980", nullptr, "14:30"), 52200);
    // No date, or a date starting with a blank: the time of day alone.
    EXPECT_EQ(h.DateTimeToHostTime(nullptr, nullptr, nullptr, "01:00:01"), 3601);
    EXPECT_EQ(h.DateTimeToHostTime(nullptr, " ", nullptr, "01:00"), 3600);
    // An unknown month is no date either (not a huge negative time).
    short d[3];
    EXPECT_EQ(h.DateTimeToHostTime(d, "01XYZ2020", nullptr, "00:00:10"), 10);
    EXPECT_EQ(d[0] + d[1] + d[2], 0);

    // An expiry date stands for 14:30 on that day, hence the 52200 seconds on top of midnight.
    // ToExpiryTime does the same for a host time at midnight.
    EXPECT_EQ(h.ParseExpiryDate("29JAN2010"), Host(2010, 1, 29) + 52200);
    EXPECT_EQ(h.ToExpiryTime(Host(2030, 6, 27)), Host(2030, 6, 27, 14, 30));

    // The three letters are replaced by two digits in place, so the rest moves up and the text
    // gets one character shorter. An unknown month leaves the text alone.
    char text[] = "MAR2024";
    h.MonthNameToNumber(text);
    EXPECT_STREQ(text, "032024");
    char unknown[] = "ABC2024";
    h.MonthNameToNumber(unknown);
    EXPECT_STREQ(unknown, "ABC2024");
}

TEST(HostTime, SpacedAndSpreadTexts) {
    CGlobalHandler h;
    QByteArray date, time;
    h.FormatHostDateTimeEx(Host(2024, 1, 5, 9, 5, 3), &date, &time, true);
    EXPECT_EQ(date, "05 JAN 2024");
    // The flag decides whether the time shows its seconds. Either output may be null when it is
    // not wanted, as the date is in the next call.
    h.FormatHostDateTimeSpaced(Host(2024, 1, 5, 9, 5, 3), &date, &time, false);
    EXPECT_EQ(date, "05 JAN 2024");
    EXPECT_EQ(time, "09:05");
    h.FormatHostDateTimeSpaced(Host(2024, 1, 5, 9, 5, 3), nullptr, &time, true);
    EXPECT_EQ(time, "09:05:03");

    EXPECT_EQ(h.FormatSpreadExpiryName(Host(2010, 1, 28), Host(2010, 2, 25)), "JAN10FEB10");
    // A negative expiry on either side gives an empty name, not half of one.
    EXPECT_EQ(h.FormatSpreadExpiryName(Host(2010, 1, 28), -1), "");
    EXPECT_EQ(h.FormatSpreadExpiryName(-1, Host(2010, 1, 28)), "");
}

TEST(HostTime, ClockTimeAndMinuteTexts) {
    CGlobalHandler h;
    // A clock time of 0 means there is nothing to show, and the previous text stays.
    QByteArray out = "kept";
    h.FormatClockTime(0, out);
    EXPECT_EQ(out, "kept");
    // 2038-01-19 03:14:08 UTC, one second past the 32-bit range, is 08:44:08 at the exchange.
    h.FormatClockTime(2147483648LL, out);
    EXPECT_EQ(out, "08:44:08");

    EXPECT_EQ(h.TimeTextToMinutes("09:15"), 555);
    // Minutes are not carried into hours, so 6000 seconds show as 100 minutes and the text grows
    // beyond five characters.
    struct {
        short seconds;
        const char* text;
    } minSec[] = {{65, "01:05"}, {599, "09:59"}, {6000, "100:00"}, {0, "00:00"}};
    for (const auto& c : minSec) {
        h.FormatMinSec(c.seconds, out);
        EXPECT_EQ(out, c.text) << c.seconds;
    }
}

// Takes from FixedClock the settable present: SetNow, clockText and marketClockOffset.
class TodayTime : public FixedClock {};

TEST_F(TodayTime, TodayComesFromTheClockInTheExchangeZone) {
    CGlobalHandler h;
    // 2024-03-31 20:00 UTC is already 1 April 01:30 at the exchange.
    SetNow(QDateTime(QDate(2024, 3, 31), QTime(20, 0), QTimeZone::utc()).toMSecsSinceEpoch());
    QByteArray date;
    // For FormatHostDate and FormatHostTime a host time of 0 stands for now, whereas
    // FormatHostDateTime shows the same 0 as 01JAN1980. Callers cannot swap one for the other
    // without handling zero.
    EXPECT_EQ(h.FormatHostDate(0, date), 1);
    EXPECT_EQ(date, "01APR2024");
    EXPECT_EQ(h.GetSystemDateText(), "04/01/24");
    QString formatted;
    h.FormatCurrentTime(formatted, "%Y-%m-%d %H:%M:%S %a");
    EXPECT_EQ(formatted, "2024-04-01 01:30:00 Mon");
    // Now is the exchange clock's own text.
    clockText = "01:30:05";
    QByteArray time;
    h.FormatHostTime(0, time);
    EXPECT_EQ(time, "01:30:05");

    // Only a time of day is given; the date added to it is today's at the exchange, 1 April, and
    // not the UTC date of 31 March.
    EXPECT_EQ(h.TimeTextToHostTime("09:15:30"), Host(2024, 4, 1, 9, 15, 30));
    // The market's clock offset moves today's date.
    marketClockOffset = 23 * 3600;
    EXPECT_EQ(h.FormatHostDate(0, date), 1);
    EXPECT_EQ(date, "02APR2024");
}

TEST_F(TodayTime, ClockOffsetAndYearsToExpiry) {
    CGlobalHandler h;
    SetNow(ExchangeMs(2024, 1, 1, 10, 0, 0));
    // The offset is the given host time minus the present, so it is positive when the host is
    // ahead.
    EXPECT_EQ(h.HostClockOffset(Host(2024, 1, 1, 10, 0, 7)), 7);
    EXPECT_EQ(h.HostClockOffset(Host(2024, 1, 1, 9, 59, 0)), -60);
    // 366 days of 2024 are a little more than one 365-day year.
    EXPECT_NEAR(h.YearsToExpiry("01JAN2025"), 366.0 / 365.0, 1e-12);
    EXPECT_NEAR(h.YearsToExpiry("01JAN2024"), 0.0, 1e-12);
}

TEST(DateText, TypedDatesAreCheckedAndNormalised) {
    // Separators, a hyphen or a blank, must stand on both sides of the month or on neither, so
    // "05-JAN2020" is refused. The month has to be three capitals and the year four digits. The
    // strict mode also limits the years to 1982 through 2036. Day limits follow the calendar, in
    // which 2000 is a leap year and 1900 is not.
    struct Case {
        const char* typed;
        bool strict;
        const char* expected; // null: refused
    } cases[] = {
        {"29FEB2000", false, "29FEB2000"},
        {"29FEB2024", false, "29FEB2024"},
        {"29FEB1900", false, nullptr},
        {"29FEB2023", false, nullptr},
        {"31APR2020", false, nullptr},
        {"30APR2020", false, "30APR2020"},
        {"31DEC2020", false, "31DEC2020"},
        {"32JAN2020", false, nullptr},
        {"00JAN2020", false, nullptr},
        {"05jan2020", false, nullptr},
        {"5-JAN-2020", false, "05JAN2020"},
        {"05JAN2020", false, "05JAN2020"},
        {"  5 JAN 2020", false, "05JAN2020"},
        {"05-JAN2020", false, nullptr},
        {"05JAN-2020", false, nullptr},
        {"05JAN20201", false, nullptr},
        {"05JAN202", false, nullptr},
        {"05JANUARY2020", false, nullptr},
        {"05", false, nullptr},
        {"5-", false, nullptr},
        {"", false, nullptr},
        {"01JAN1981", true, nullptr},
        {"01JAN2037", true, nullptr},
        {"01JAN1982", true, "01JAN1982"},
        {"31DEC2036", true, "31DEC2036"},
        {"01JAN2037", false, "01JAN2037"},
    };
    CGlobalHandler h;
    for (const Case& c : cases) {
        // The marker shows that a refused date leaves the caller's text as it was.
        QByteArray out = "unchanged";
        const int ok = h.ValidateDateText(c.typed, out, c.strict);
        EXPECT_EQ(ok, c.expected ? 1 : 0) << c.typed;
        EXPECT_EQ(out, c.expected ? c.expected : "unchanged") << c.typed;
    }
}

TEST(TimeText, TypedTimesAreCheckedAndNormalised) {
    // One-digit parts are padded and missing seconds become 00, so "9:5" gives "09:05:00". Four
    // digits without a colon are read as hours and minutes. A colon with nothing after it is
    // refused, not taken as zero.
    struct Case {
        const char* typed;
        const char* expected;
    } cases[] = {
        {"9:5", "09:05:00"},   {"12:30:7", "12:30:07"}, {"23:59:59", "23:59:59"},
        {" 0930", "09:30:00"}, {"0:0", "00:00:00"},     {"24:00", nullptr},
        {"12:60", nullptr},    {"12:30:60", nullptr},   {"12:30:x", nullptr},
        {"12:", nullptr},      {"", nullptr},           {"ab", nullptr},
    };
    CGlobalHandler h;
    for (const Case& c : cases) {
        QByteArray out = "unchanged";
        EXPECT_EQ(h.ValidateTimeText(c.typed, out), c.expected ? 1 : 0) << c.typed;
        // For a refused time only the return value is checked; this test does not settle what out
        // then holds.
        if (c.expected) {
            EXPECT_EQ(out, c.expected) << c.typed;
        }
    }
}

TEST(HostTime, TextsAtTheEndsOfTheRange) {
    // Host times that are no date, down to the ends of the 64-bit range, show as 01JAN1980
    // 00:00:00 where the operation always writes, and are refused where it can refuse.
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    const qint64 last = Host(9999, 12, 31, 23, 59, 59);
    ASSERT_EQ(last, ExchangeTime::kLastHostTime);
    // The largest values would overflow 64 bits once the distance between the Unix and the host
    // epoch is added, so the range has to be checked before that sum; kMax minus that distance is
    // the last value for which it still fits. The row for -1 shows a split: the combined
    // operations show the epoch, while the single ones show the second before it, on 31DEC1979.
    struct Case {
        qint64 host;
        const char* date; // of the operations that show invalid times as the epoch
        const char* time;
        const char* dateOnly; // FormatHostDate; null when refused
        const char* timeOnly; // FormatHostTime
    } cases[] = {
        {kMin, "01JAN1980", "00:00:00", nullptr, ""},
        {kMin + 1, "01JAN1980", "00:00:00", nullptr, ""},
        {-1, "01JAN1980", "00:00:00", "31DEC1979", "23:59:59"},
        {last, "31DEC9999", "23:59:59", "31DEC9999", "23:59:59"},
        {last + 1, "01JAN1980", "00:00:00", nullptr, ""},
        {kMax - ExchangeTime::kHostEpochUnix, "01JAN1980", "00:00:00", nullptr, ""},
        {kMax, "01JAN1980", "00:00:00", nullptr, ""},
    };
    CGlobalHandler h;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        QByteArray date, time;
        h.FormatHostDateTime(c.host, &date, &time);
        EXPECT_EQ(date, c.date);
        EXPECT_EQ(time, c.time);
        h.FormatHostDateTimeEx(c.host, &date, nullptr, true);
        // The spaced form differs only by its blanks, so they are removed to compare with the same
        // expected date.
        EXPECT_EQ(date.replace(' ', ""), c.date);
        h.FormatHostDateTimeSpaced(c.host, nullptr, &time, true);
        EXPECT_EQ(time, c.time);
        short year, d[3], t[4];
        h.SplitHostTime(c.host, year, d, t);
        EXPECT_EQ(year, QByteArray(c.date).right(4).toShort());

        QByteArray dateOnly = "kept";
        EXPECT_EQ(h.FormatHostDate(c.host, dateOnly), c.dateOnly ? 1 : 0);
        // The two single formatters refuse differently: the date keeps its old text, while the
        // time below is overwritten with an empty one.
        EXPECT_EQ(dateOnly, c.dateOnly ? c.dateOnly : "kept");
        QByteArray timeOnly = "kept";
        h.FormatHostTime(c.host, timeOnly);
        EXPECT_EQ(timeOnly, c.timeOnly);
        // No offset from a host time that is no time.
        if (!c.dateOnly) {
            EXPECT_EQ(h.HostClockOffset(c.host), 0);
        }
    }
    QByteArray clock = "kept";
    // Two values past the range: the end of the 64-bit type and the first second after the last
    // one that can be shown.
    for (const qint64 unixTime : {kMax, ExchangeTime::kLastUnix + 1}) {
        h.FormatClockTime(unixTime, clock);
        EXPECT_EQ(clock, "kept");
    }
    h.FormatClockTime(ExchangeTime::kLastUnix, clock);
    EXPECT_EQ(clock, "23:59:59");
}

TEST(DateText, OneReaderAndOneMonthTableServeEveryDateText) {
    // The reader of DDMMMYYYY texts, and which operations accept a text: the calendar ones take
    // real dates only; the 30/360 ones take any day up to 31 (a coupon date moved on from the
    // 30th is 30FEB); the host-time reader takes the first nine characters of a longer text.
    struct Case {
        const char* text;
        bool calendar; // DateTimeToHostTime, YearsBetweenDates
        bool days30360;
    } cases[] = {
        {"05JAN2024", true, true},     {"29FEB2024", true, true},   {"29FEB2023", false, true},
        {"30FEB2025", false, true},    {"31APR2024", false, true},  {"31DEC9999", true, true},
        {"32JAN2024", false, false},   {"00JAN2024", false, false}, {"05jan2024", false, false},
        {"05Jan2024", false, false},   {"05XYZ2024", false, false}, {"5JAN2024", false, false},
        {"05JAN24", false, false},     {"05JAN202A", false, false}, {"+5JAN2024", false, false},
        {"05-JAN-2024", false, false},
    };
    CGlobalHandler h;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DateText::Read(c.text).has_value(), c.calendar);
        EXPECT_EQ(DateText::Read(c.text, DateText::DayRule::Upto31).has_value(), c.days30360);

        // The fields start at -1, so a zero month after a refused date was really written and is
        // not a leftover.
        short d[3] = {-1, -1, -1};
        h.DateTimeToHostTime(d, c.text, nullptr, nullptr);
        EXPECT_EQ(d[1] != 0, c.calendar);
        // Zero is the answer for a refused date. No row holds 01JAN2000 itself, so an accepted
        // date cannot give zero by being equal to it.
        EXPECT_EQ(h.YearsBetweenDates(c.text, "01JAN2000") != 0, c.calendar);
        CGlobalHandler::Date30360 date;
        CGlobalHandler::Time30360 time;
        // The empty time text leaves the date alone to decide between zero and a real result.
        EXPECT_EQ(h.DateTo30360Seconds(date, c.text, time, "") != 0, c.days30360);
    }
    // What follows the nine characters is not the host-time reader's concern.
    EXPECT_EQ(h.DateTimeToHostTime(nullptr, "01JAN1980 14:30", nullptr, nullptr), 0);
    // 2 January is one day, 86400 seconds, after the epoch, and the 14:30 of an expiry comes on
    // top.
    EXPECT_EQ(h.ParseExpiryDate("02JAN1980XYZ"), 86400 + 52200);

    // Abbreviation, full name and number must agree for every month, in both directions.
    // ExpandMonthName is checked against the same table and also puts a blank on each side of the
    // name.
    for (int month = 1; month <= 12; ++month) {
        const QByteArray abbreviation = DateText::MonthAbbreviation(month);
        EXPECT_EQ(abbreviation, DateText::MonthName(month).left(3).toUpper());
        EXPECT_EQ(DateText::MonthOfAbbreviation(abbreviation.toStdString()), month);
        QByteArray date = "05" + abbreviation + "2010";
        h.ExpandMonthName(date);
        EXPECT_EQ(date, "05 " + DateText::MonthName(month) + " 2010");
    }
    EXPECT_EQ(DateText::MonthAbbreviation(13), "");
    // Only the exact three letters are known; a longer word that begins with them gives 0.
    EXPECT_EQ(DateText::MonthOfAbbreviation("JANUARY"), 0);
}
