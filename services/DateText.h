#pragma once

#include <QByteArray>

#include <optional>
#include <string_view>

// Dates as the program writes them, DDMMMYYYY (05JAN2024): the one table of month names and the
// one reader of such texts. Every operation that takes a date text reads it here.
namespace DateText {

// The upper-case abbreviation of month 1-12 ("JAN", the string table's text); empty otherwise.
QByteArray MonthAbbreviation(int month);
// The English name of month 1-12 ("January"); empty otherwise.
QByteArray MonthName(int month);
// The month 1-12 of an upper-case abbreviation ("JAN" to "DEC"); 0 for anything else.
int MonthOfAbbreviation(std::string_view name);

struct Date {
    int year = 0;
    int month = 0; // 1-12
    int day = 0;
};

// How far the day of a date may go.
enum class DayRule {
    Calendar, // the days the month has (29FEB only in a leap year)
    Upto31,   // 1 to 31 in every month: the 30/360 calendar, where 30FEB is a coupon date
};

// Reads exactly nine characters: two digits of the day, a month abbreviation in upper case and
// four digits of the year. Anything else, or a day outside the rule, is no date.
std::optional<Date> Read(std::string_view text, DayRule days = DayRule::Calendar);

} // namespace DateText
