#pragma once

// Which date labels a time axis shows: the rule is chosen by the span of the time stamps over
// the plot width (a label about every 50 pixels), then labels go at the first point of each
// year, month, day or hour as the rule says.

#include "charts/ArrayMath.h"

#include <QString>

#include <vector>

namespace charts {

enum class DateRule { Yearly, Monthly, Daily, Hourly };

struct AxisLabel {
    int index = 0;    // the point the label stands at
    QString text;     // formatted, markup taken off
    bool bold = false;
    bool minor = false; // a minor tick without text
};

struct DateLabelSet {
    DateRule rule = DateRule::Daily;
    int step = 1;               // k: the fewest points between two labels (about 50 pixels)
    double spacing = 0;         // S: seconds a label spacing stands for
    std::vector<AxisLabel> labels;
};

// The date-label formats of the axis.
namespace DateFormats {
inline const QString kYear = QStringLiteral("{value|yyyy}");
inline const QString kFirstMonth = QStringLiteral("<*font=bold*>{value|mmm yy}");
inline const QString kMonth = QStringLiteral("{value|mmm}");
inline const QString kFirstDay = QStringLiteral("<*font=bold*>{value|d mmm}");
inline const QString kDay = QStringLiteral("{value|d}");
inline const QString kFirstHour = QStringLiteral("<*font=bold*>{value|d mmm\nh:nna}");
inline const QString kHour = QStringLiteral("{value|h:nna}");
constexpr int kLabelSpacing = 50; // pixels
} // namespace DateFormats

DateLabelSet ChooseDateLabels(const Series& timeStamps, int plotWidth);

} // namespace charts
