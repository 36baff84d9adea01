/*
 * Checks that numbers, dates and bold markup become the expected text, and that a time series gets
 * date labels to suit its span and the plot width. The first two tests call LabelFormat directly
 * with a format and a value. The others build a series of UTC seconds from At and pass it to
 * ChooseDateLabels with a plot width. They compare the rule it picks and, in two of them, the
 * label texts, which Texts flattens into plain strings.
 */
#include "tests/charts/ChartsTestSupport.h"
#include "charts/DateLabels.h"
#include "charts/LabelFormat.h"
#include "charts/PriceChart.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace charts;

namespace {

// Built in UTC, so the expected texts hold in whatever time zone the tests run.
double At(int y, int mo, int d, int h = 0, int mi = 0) {
    return static_cast<double>(QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC).toSecsSinceEpoch());
}

// Drops the minor marks and puts * before a bold label, so one string comparison covers both text
// and weight: a bold Jan 26 becomes *Jan 26.
std::vector<QString> Texts(const DateLabelSet& set) {
    std::vector<QString> out;
    for (const AxisLabel& l : set.labels)
        if (!l.minor)
            out.push_back((l.bold ? QStringLiteral("*") : QString()) + l.text);
    return out;
}

} // namespace

// The double nearest 16.025 lies just below it, hence 16.02. P3 keeps three significant digits but
// never cuts the whole part: 1.23456 gives 1.23, 12345.6 gives 12346. A negative value that rounds
// to zero loses its minus sign, and text outside braces, such as %s or a bare P3, passes through.
TEST(LabelFormat, NumbersByDecimalsAndPrecision) {
    struct Case {
        const char* tmpl;
        double value;
        const char* text;
    } cases[] = {
        {"{value|2}", 16.025, "16.02"},      {"{value|2}", 82.5, "82.50"},
        {"{value|4}", 82.12345, "82.1235"},  {"{value|4}", 0.00001, "0.0000"},
        {"{value|1}%s", 9.5, "9.5%s"},       {"{value}", 70, "70"},
        {"{value}", 12.5, "12.5"},           {"P3", 70, "P3"},
        {"{value|P3}", 70, "70"},            {"{value|P3}", 1.23456, "1.23"},
        {"{value|P3}", 12345.6, "12346"},    {"Op:{value|2}", -0.001, "Op:0.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LabelFormat::Fill(QString::fromLatin1(c.tmpl), c.value), QString::fromLatin1(c.text)) << c.tmpl;
    EXPECT_EQ(LabelFormat::Number(70, CPriceChart::kGeneralFormat), QStringLiteral("70"));
    // Named fields, as in the candle tool-tips.
    EXPECT_EQ(LabelFormat::Fill(QStringLiteral("[{xLabel|mmm d, yyyy}] Op:{open|4}, Cl:{close|4}"),
                                {{QStringLiteral("xLabel"), At(2026, 3, 5)},
                                 {QStringLiteral("open"), 82.1},
                                 {QStringLiteral("close"), 82.25}}),
              QStringLiteral("[Mar 5, 2026] Op:82.1000, Cl:82.2500"));
}

TEST(LabelFormat, DatesAndMarkup) {
    // In these formats nn is the minutes and mm the month, and the a switches to a 12-hour clock:
    // 14:05 becomes 2:05pm, and half past midnight 12:30am.
    const double t = At(2026, 1, 9, 14, 5);
    EXPECT_EQ(LabelFormat::Date(t, QStringLiteral("mmm yy")), QStringLiteral("Jan 26"));
    EXPECT_EQ(LabelFormat::Date(t, QStringLiteral("d mmm\nh:nna")), QStringLiteral("9 Jan\n2:05pm"));
    EXPECT_EQ(LabelFormat::Date(t, QStringLiteral("hh:nn:ss")), QStringLiteral("14:05:00"));
    EXPECT_EQ(LabelFormat::Date(At(2026, 1, 9, 0, 30), QStringLiteral("h:nna")), QStringLiteral("12:30am"));
    EXPECT_EQ(LabelFormat::Date(t, QStringLiteral("yyyy")), QStringLiteral("2026"));
    // Times before 1970 and at a day's first second fall on the right day.
    EXPECT_EQ(LabelFormat::Date(At(1969, 12, 31, 23, 59) + 30.5, QStringLiteral("yyyy mm dd hh:nn:ss")),
              QStringLiteral("1969 12 31 23:59:30"));
    // The time above is -29.5 seconds and has to round down to -30; cutting towards zero would
    // give 23:59:31. This one is exactly -86400 and must not slip to the day before.
    EXPECT_EQ(LabelFormat::Date(At(1969, 12, 31, 0, 0), QStringLiteral("d mmm hh:nn")), QStringLiteral("31 Dec 00:00"));
    const LabelFormat::Text bold = LabelFormat::ParseMarkup(LabelFormat::Fill(DateFormats::kFirstDay, t));
    EXPECT_TRUE(bold.bold);
    EXPECT_EQ(bold.text, QStringLiteral("9 Jan"));
    EXPECT_FALSE(LabelFormat::ParseMarkup(QStringLiteral("Jan")).bold);
    // No value and times far out of range give no text rather than a wrong date.
    EXPECT_EQ(LabelFormat::Date(kNoValue, QStringLiteral("yyyy")), QString());
    EXPECT_EQ(LabelFormat::Number(kNoValue, QStringLiteral("2")), QString());
}

TEST(DateLabels, DailyBarsOverHalfAYearGetMonthlyLabels) {
    Series t;
    for (int i = 0; i <= 180; ++i)
        t.push_back(At(2026, 1, 1) + i * 86400.0);
    // 181 daily points span 180 days, 1 January to 30 June. With 50 pixels to a label on a plot
    // 693 wide, the spacing is 180 * 50 / 693, about 13 days.
    const DateLabelSet set = ChooseDateLabels(t, 778 - 40 - 45);
    EXPECT_EQ(set.rule, DateRule::Monthly);
    EXPECT_NEAR(set.spacing / 86400, 180.0 * 50 / 693, 1e-9);
    const std::vector<QString> expected{QStringLiteral("*Jan 26"), QStringLiteral("Feb"), QStringLiteral("Mar"),
                                        QStringLiteral("Apr"),     QStringLiteral("May"), QStringLiteral("Jun")};
    EXPECT_EQ(Texts(set), expected);
    int minor = 0;
    for (const AxisLabel& l : set.labels)
        minor += l.minor;
    EXPECT_EQ(minor, 6); // a mark at the first point of every month
}

TEST(DateLabels, OneDayOfTicksGetsHourlyLabels) {
    Series t;
    for (int m = 0; m <= 6 * 60; m += 2)
        t.push_back(At(2026, 3, 5, 9, 0) + m * 60.0);
    const DateLabelSet set = ChooseDateLabels(t, 693);
    EXPECT_EQ(set.rule, DateRule::Hourly);
    const std::vector<QString> texts = Texts(set);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), QStringLiteral("9:00am"));
    EXPECT_EQ(texts.back(), QStringLiteral("3:00pm"));
    // A session that starts at midnight shows the day in bold first.
    const DateLabelSet fromMidnight = ChooseDateLabels({At(2026, 3, 5), At(2026, 3, 5, 6), At(2026, 3, 5, 12)}, 693);
    EXPECT_EQ(fromMidnight.rule, DateRule::Hourly);
    EXPECT_EQ(Texts(fromMidnight).front(), QStringLiteral("*5 Mar\n12:00am"));
}

TEST(DateLabels, RuleBySpanTable) {
    struct Case {
        int points;
        double stepSeconds;
        DateRule rule;
    } cases[] = {
        {1, 0, DateRule::Daily},                    // a single point takes the daily rule at once
        {30, 86400, DateRule::Daily},               // a label per point fits: S is one day
        {60, 7 * 86400, DateRule::Monthly},         // weekly bars over 14 months
        {600, 86400, DateRule::Monthly},            // S = 43 days
        {800, 7 * 86400, DateRule::Yearly},         // S about 400 days
        {200, 60, DateRule::Hourly},                // minutes
    };
    // The spacing S follows from the span: 600 daily points cover 599 days, and 599 * 50 / 693 is
    // about 43.
    for (const Case& c : cases) {
        Series t;
        for (int i = 0; i < c.points; ++i)
            t.push_back(At(2020, 1, 1) + i * c.stepSeconds);
        EXPECT_EQ(ChooseDateLabels(t, 693).rule, c.rule) << c.points << " x " << c.stepSeconds;
    }
    EXPECT_TRUE(ChooseDateLabels({}, 693).labels.empty());
}
