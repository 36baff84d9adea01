/*
 * Picks a date rule for a series of time stamps and turns it into a sorted list of axis labels.
 * ChooseDateLabels works out how many seconds and points fall on one label spacing, chooses the
 * rule from that and the whole range, then finds the starting points of a period with FirstPoints
 * and hands them to AddLabels. Coarse labels have to be added before fine ones, because AddLabels
 * drops a point that stands too near a label already in the set. The calendar arithmetic is done
 * in UTC.
 */
#include "charts/DateLabels.h"

#include "charts/LabelFormat.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace charts {

namespace {

constexpr double kDateLabelsDay = 86400;

enum class DateLabelsPeriod { Year, Month, Day, Hour };

// The floor matters for fractional times before 1970: -0.5 becomes second -1, where a plain cast
// would give 0 and with it the next day.
QDateTime DateLabelsAt(double t) {
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(std::floor(t)), Qt::UTC);
}

// The start of the period a time falls in, and the period's length, in seconds.
double PeriodStart(double t, DateLabelsPeriod p, double& length) {
    const QDateTime at = DateLabelsAt(t);
    QDateTime start;
    QDateTime next;
    switch (p) {
    case DateLabelsPeriod::Year:
        start = QDateTime(QDate(at.date().year(), 1, 1), QTime(0, 0), Qt::UTC);
        next = start.addYears(1);
        break;
    case DateLabelsPeriod::Month:
        start = QDateTime(QDate(at.date().year(), at.date().month(), 1), QTime(0, 0), Qt::UTC);
        next = start.addMonths(1);
        break;
    case DateLabelsPeriod::Day:
        start = QDateTime(at.date(), QTime(0, 0), Qt::UTC);
        next = start.addDays(1);
        break;
    case DateLabelsPeriod::Hour:
        start = QDateTime(at.date(), QTime(at.time().hour(), 0), Qt::UTC);
        next = start.addSecs(3600);
        break;
    }
    // Measured from the calendar, so a February gives 28 or 29 days and a leap year 366.
    length = static_cast<double>(start.secsTo(next));
    return static_cast<double>(start.toSecsSinceEpoch());
}

// The points that start a new period; the first point only when it lies within margin x the
// period's length of the period's start.
std::vector<int> FirstPoints(const Series& t, DateLabelsPeriod p, double margin) {
    std::vector<int> out;
    double previous = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (!IsValue(t[i]))
            continue;
        double length = 0;
        const double start = PeriodStart(t[i], p, length);
        if (out.empty() && i == 0) {
            // A margin of 0.05 allows a year about 18 days: a series that begins on 10 January
            // gets its year label, one that begins in March does not.
            if (t[i] - start <= margin * length)
                out.push_back(0);
        } else if (start != previous) {
            out.push_back(static_cast<int>(i));
        }
        previous = start;
    }
    return out;
}

// Adds a label at every every-th of the points, leaving out a point closer than gap points to a
// label already placed (the labels of the coarser period go first and so win).
void AddLabels(DateLabelSet& set, const Series& t, const std::vector<int>& points, const QString& format,
               int every, int gap) {
    int count = 0;
    for (int i : points) {
        // Crowded points are counted too, so leaving one out does not shift the rest: with every
        // at 2, the 1st, 3rd and 5th points are tried in any case.
        if (count++ % every != 0)
            continue;
        bool crowded = false;
        for (const AxisLabel& placed : set.labels)
            crowded = crowded || (!placed.minor && std::abs(placed.index - i) < gap);
        if (crowded)
            continue;
        const LabelFormat::Text text = LabelFormat::ParseMarkup(LabelFormat::Fill(format, t[i]));
        set.labels.push_back({i, text.text, text.bold, false});
    }
}

} // namespace

DateLabelSet ChooseDateLabels(const Series& t, int plotWidth) {
    DateLabelSet set;
    const int n = static_cast<int>(t.size());
    if (n == 0 || plotWidth <= 0)
        return set;
    const double range = n > 1 ? t[n - 1] - t[0] : 0;
    double s = range / plotWidth * DateFormats::kLabelSpacing;
    // For 500 daily points on 1000 pixels, s is 499 days / 1000 * 50, about 25 days, and k is 500
    // * 50 / 1000 + 1 = 26 points.
    int k = n * DateFormats::kLabelSpacing / plotWidth + 1;
    // Points that already stand 50 pixels or more apart can each have a label, so the last gap
    // between two points becomes the spacing.
    if (n > 1 && s * n <= range) {
        k = 1;
        s = t[n - 1] - t[n - 2];
    }
    set.step = k;
    set.spacing = s;
    // The second half of each test lets a long range take the coarser rule earlier: 25 days a
    // label is under 30, but over a range of 499 days it still gives Monthly.
    if (n == 1)
        set.rule = DateRule::Daily;
    else if (s > 360 * kDateLabelsDay || (s > 90 * kDateLabelsDay && range >= 720 * kDateLabelsDay))
        set.rule = DateRule::Yearly;
    else if (s >= 30 * kDateLabelsDay || (s > 7 * kDateLabelsDay && range >= 60 * kDateLabelsDay))
        set.rule = DateRule::Monthly;
    else if (s >= kDateLabelsDay || (s > 6 * 3600 && range >= kDateLabelsDay))
        set.rule = DateRule::Daily;
    else
        set.rule = DateRule::Hourly;

    switch (set.rule) {
    case DateRule::Yearly:
        AddLabels(set, t, FirstPoints(t, DateLabelsPeriod::Year, 0.05), DateFormats::kYear, 1, k);
        break;
    case DateRule::Monthly: {
        const std::vector<int> years = FirstPoints(t, DateLabelsPeriod::Year, 0.05);
        const std::vector<int> months = FirstPoints(t, DateLabelsPeriod::Month, 0.05);
        // A gap of 1 rules out just the same point, so a January that has its year label gets no
        // plain month label on top.
        AddLabels(set, t, years, DateFormats::kFirstMonth, 1, 1);
        // Thins the months when they are narrow: a spacing of 45 days gives 45 / 31 + 1 = 2, every
        // second month.
        AddLabels(set, t, months, DateFormats::kMonth, static_cast<int>(s / (31 * kDateLabelsDay)) + 1, 1);
        // A margin of 1.0 accepts the first point wherever in its month it lies.
        for (int i : FirstPoints(t, DateLabelsPeriod::Month, 1.0))
            set.labels.push_back({i, QString(), false, true});
        break;
    }
    case DateRule::Daily: {
        const std::vector<int> months = FirstPoints(t, DateLabelsPeriod::Month, 0.05);
        AddLabels(set, t, months, DateFormats::kFirstDay, 1, k);
        AddLabels(set, t, FirstPoints(t, DateLabelsPeriod::Day, 0.5), DateFormats::kDay, 1, k);
        break;
    }
    case DateRule::Hourly: {
        const std::vector<int> days = FirstPoints(t, DateLabelsPeriod::Day, 0.2);
        AddLabels(set, t, days, DateFormats::kFirstHour, 1, k);
        AddLabels(set, t, FirstPoints(t, DateLabelsPeriod::Hour, 0.2), DateFormats::kHour, 1, k);
        break;
    }
    }
    // Labels were added period by period, not by position; the stable sort keeps a text label
    // ahead of the minor tick at the same point.
    std::stable_sort(set.labels.begin(), set.labels.end(),
                     [](const AxisLabel& a, const AxisLabel& b) { return a.index < b.index; });
    return set;
}

} // namespace charts
