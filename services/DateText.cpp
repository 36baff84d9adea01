/*
 * Reads and names months for nine-character date texts. Read cuts the text at fixed places, turns
 * the pieces into numbers through Digits and MonthOfAbbreviation, and checks the day last. The
 * abbreviations come from the string table, whereas the full names are constants here.
 */
#include "services/DateText.h"

#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/ExchangeTime.h"

#include <array>

namespace DateText {
namespace {

constexpr int kMonths = 12;
constexpr std::string_view::size_type kAbbreviationLength = 3;
constexpr std::string_view::size_type kDateLength = 9; // DDMMMYYYY
constexpr int kLongestMonth = 31;

constexpr const char* kMonthNames[kMonths] = {"January",   "February", "March",    "April",
                                              "May",       "June",     "July",     "August",
                                              "September", "October",  "November", "December"};

// The number of an all-digit text; -1 when a character is not a digit.
int Digits(std::string_view text) {
    // Callers pass at most four characters, so the int cannot overflow; an empty text would give
    // 0.
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

QByteArray MonthAbbreviation(int month) {
    if (month < 1 || month > kMonths) return {};
    // The twelve string ids must follow IDS_MONTH_BASE in calendar order, January at base + 1.
    return StringTable::Load(std::uint16_t(IDS_MONTH_BASE + month));
}

QByteArray MonthName(int month) {
    if (month < 1 || month > kMonths) return {};
    return kMonthNames[month - 1];
}

int MonthOfAbbreviation(std::string_view name) {
    if (name.size() != kAbbreviationLength) return 0;
    // Looked up once: a date read (an expiry list holds thousands) compares with them all.
    static const std::array<QByteArray, kMonths> abbreviations = [] {
        std::array<QByteArray, kMonths> texts;
        for (int month = 1; month <= kMonths; ++month)
            texts[size_t(month - 1)] = MonthAbbreviation(month);
        return texts;
    }();
    for (int month = 1; month <= kMonths; ++month)
        if (abbreviations[size_t(month - 1)] == QByteArrayView(name.data(), qsizetype(name.size())))
            return month;
    return 0;
}

std::optional<Date> Read(std::string_view text, DayRule days) {
    // The exact length makes the fixed substr positions below valid.
    if (text.size() != kDateLength) return std::nullopt;
    const int day = Digits(text.substr(0, 2));
    const int month = MonthOfAbbreviation(text.substr(2, kAbbreviationLength));
    const int year = Digits(text.substr(5, 4));
    // Catches the failure values of the helpers, -1 and 0, before the month reaches DaysInMonth.
    // Year 0000 passes.
    if (day < 1 || month == 0 || year < 0) return std::nullopt;
    // 30FEB2023 is refused under Calendar, where the limit is 28, and accepted under Upto31.
    const int lastDay =
        days == DayRule::Calendar ? ExchangeTime::DaysInMonth(year, month) : kLongestMonth;
    if (day > lastDay) return std::nullopt;
    return Date{year, month, day};
}

} // namespace DateText
