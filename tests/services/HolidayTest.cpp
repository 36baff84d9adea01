#include "services/GlobalHandler.h"
#include "services/HolidayList.h"

#include <QDate>
#include <gtest/gtest.h>

using GH = CGlobalHandler;

namespace {

// Host time of a day's midnight: days since 01JAN1980 in exchange time.
qint64 Midnight(int year, int month, int day) {
    return QDate(1980, 1, 1).daysTo(QDate(year, month, day)) * 86400;
}

} // namespace

TEST(HolidayList, KeepsEntriesAndItsLoadedFlag) {
    HolidayList list;
    EXPECT_FALSE(list.IsLoaded());
    EXPECT_EQ(list.Count(), 0);
    list.Append(Midnight(2024, 12, 25));
    list.Append(Midnight(2024, 10, 2));
    list.SetLoaded();
    EXPECT_TRUE(list.IsLoaded());
    EXPECT_EQ(list.Count(), 2);
    EXPECT_TRUE(list.Contains(Midnight(2024, 10, 2)));
    EXPECT_FALSE(list.Contains(Midnight(2024, 10, 3)));
}

TEST(NextWorkingDay, StepsOverWeekends) {
    const HolidayList none;
    struct Case {
        const char* date;
        const char* next;
    } cases[] = {
        {"13DEC2024", "16DEC2024"}, // Friday
        {"14DEC2024", "16DEC2024"}, // Saturday
        {"15DEC2024", "16DEC2024"}, // Sunday
        {"16DEC2024", "17DEC2024"}, // Monday
        {"31DEC2024", "01JAN2025"}, // across the year
        {"28FEB2024", "29FEB2024"}, // leap day
        {"31DEC2038", "03JAN2039"}, // Friday, past the 32-bit seconds of 2038
        {"13DEC2024 14:30:00", "16DEC2024"}, {"1XDEC2024", ""}, {"13ABC2024", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gHandler.GetNextWorkingDay(c.date, none), c.next) << c.date;
}

TEST(NextWorkingDay, StepsOverListedHolidays) {
    HolidayList list;
    // Out of order, as the host may send them: Tuesday 17th, Monday 16th, Thursday 2nd Jan.
    list.Append(Midnight(2024, 12, 17));
    list.Append(Midnight(2024, 12, 16));
    list.Append(Midnight(2025, 1, 2));
    list.Append(Midnight(2025, 1, 1));

    // Not loaded yet: the list does not count.
    EXPECT_EQ(gHandler.GetNextWorkingDay("13DEC2024", list), "16DEC2024");
    list.SetLoaded();
    // Monday, the eve of a listed Tuesday: the Wednesday.
    EXPECT_EQ(gHandler.GetNextWorkingDay("16DEC2024", list), "18DEC2024");
    // Friday, then two listed days in a row after the weekend.
    EXPECT_EQ(gHandler.GetNextWorkingDay("13DEC2024", list), "18DEC2024");
    EXPECT_EQ(gHandler.GetNextWorkingDay("31DEC2024", list), "03JAN2025");
    EXPECT_EQ(gHandler.GetNextWorkingDay("18DEC2024", list), "19DEC2024");
}
