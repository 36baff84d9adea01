/*
 * Feeds small hand-made series into CGraphCtrl and checks the ranges, scales, axis labels, pixels
 * and hit-test texts that come out. Each test builds its own control, so no state passes between
 * them. SetSeries fills a numbered slot with points, a reference in hundredths of a value, a
 * colour and a time window; Layout or Draw then gives the axes their pixel size, which has to
 * happen before scales, labels or positions are read. Tests that compare label texts start from a
 * fixed ten o'clock.
 */
#include "charts/GraphCtrl.h"

#include "services/ExchangeTime.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using charts::CGraphCtrl;
using charts::GraphPoint;

namespace {

// 10:00:00 exchange time of a day.
int32_t TenOClock() {
    const int32_t t = 1700000000;
    const auto c = ExchangeTime::FromUnix(t);
    // Takes off the seconds since midnight, then adds ten hours: a clock of 12:30:05 would lose
    // 45005 s and gain 36000 s.
    return t - (c.hour * 3600 + c.minute * 60 + c.second) + 10 * 3600;
}

// Without a right margin of its own, the plot runs from x 55 to 435 and from y 10 to 275, so 380
// by 265 pixels.
const QRect kClient(0, 0, 600, 300);

} // namespace

TEST(GraphCtrl, RangesAndScalesOfThreeSeries) {
    const int32_t t0 = TenOClock();
    const GraphPoint a[] = {{100.0f, t0}, {110.0f, t0 + 600}, {105.0f, t0 + 1200}};
    const GraphPoint b[] = {{90.0f, t0 + 300}, {95.0f, t0 + 3600}};
    const GraphPoint c[] = {{120.0f, t0 - 60}, {121.0f, t0 + 7200}}; // the last one outside
    CGraphCtrl g;
    g.SetSeries(0, a, 3, 10000.0f, 0x0000FF, t0 - 3600, t0 + 3600); // reference 100.00
    g.SetSeries(5, b, 2, -1.0f, 0x00FF00, t0 - 3600, t0 + 3600);     // no reference: 0
    g.SetSeries(7, c, 2, 12500.0f, 0xFF0000, t0 - 3600, t0 + 3600);  // reference 125 above
    g.SetSeries(99, a, 3, 0, 0, 0, 0);                               // no such slot
    EXPECT_EQ(g.SeriesCount(), 3);
    // A series' range covers its shown points and its reference, widened by 2 at both ends: 100 to
    // 110 becomes 98 to 112.
    EXPECT_FLOAT_EQ(g.Series(0)->MinValue().value(), 98.0f);
    EXPECT_FLOAT_EQ(g.Series(0)->MaxValue(), 112.0f);
    EXPECT_FLOAT_EQ(g.Series(5)->MinValue().value(), -2.0f); // the reference 0 taken in
    EXPECT_FLOAT_EQ(g.Series(7)->MaxValue(), 127.0f);
    EXPECT_EQ(g.Series(7)->ShownCount(), 1);

    g.RemoveSeries(5);
    // Removing an already empty slot must leave the count alone.
    g.RemoveSeries(5);
    EXPECT_EQ(g.SeriesCount(), 2);
    const auto r = g.GetRanges();
    EXPECT_EQ(r.minTime, t0 - 60);
    EXPECT_EQ(r.maxTime, t0 + 1200);
    EXPECT_FLOAT_EQ(r.minValue.value(), 98.0f);
    EXPECT_FLOAT_EQ(r.maxValue, 127.0f);

    g.Layout(kClient, 0);
    EXPECT_EQ(g.GetTimeAxisEnd(), QPoint(600 - 165, 275));
    // The time span is 1260 s, from t0 - 60 in series 7 to t0 + 1200 in series 0.
    EXPECT_FLOAT_EQ(g.TimeAxis().GetScale(), float(600 - 165 - 55) / 1260.0f);
    EXPECT_FLOAT_EQ(g.ValueAxis().GetScale(), float(275 - 10) / (127.0f - 98.0f));
    EXPECT_TRUE(g.IsOnTimeAxis(55));
    EXPECT_TRUE(g.IsOnTimeAxis(435));
    EXPECT_FALSE(g.IsOnTimeAxis(54));
    // A nonzero second argument replaces the default right margin of 165.
    g.Layout(kClient, 50);
    EXPECT_EQ(g.GetTimeAxisEnd().x(), 550);
}

TEST(GraphCtrl, PointsAtTheRangeEndsAreShownOnesASecondOutsideAreNot) {
    const GraphPoint p[] = {{5.0f, 999}, {5.0f, 1000}, {6.0f, 2000}, {7.0f, 2001}};
    CGraphCtrl g;
    g.SetSeries(0, p, 4, 0, 0, 1000, 2000);
    EXPECT_EQ(g.Series(0)->ShownCount(), 2);
    g.ApplyTimeRange(2000, 1000); // to before from: nothing
    EXPECT_EQ(g.Series(0)->ShownCount(), 0);
}

TEST(GraphCtrl, ALowestValueUnderTwoGivesNoValueScaleAndPointsOnTheTimeAxis) {
    const int32_t t0 = TenOClock();
    const GraphPoint p[] = {{1.5f, t0}, {3.0f, t0 + 60}};
    CGraphCtrl g;
    // The lowest value 1.5 less the margin of 2 would be -0.5, below zero.
    g.SetSeries(0, p, 2, 200.0f, 0, t0, t0 + 60);
    g.Layout(kClient, 0);
    EXPECT_EQ(g.ValueAxis().GetScale(), 0.0f);
    for (const QPoint& px : g.Series(0)->Polyline())
        EXPECT_EQ(px.y(), 275);
    for (const auto& l : g.ValueAxis().Labels(1000))
        EXPECT_TRUE(l.text.isEmpty());
}

TEST(GraphCtrl, NoSeriesGivesTicksWithoutLabelsAndADragConvertsNothing) {
    CGraphCtrl g;
    g.Layout(kClient, 0);
    const auto time = g.TimeAxis().Labels(1000);
    ASSERT_FALSE(time.empty());
    for (const auto& l : time)
        EXPECT_TRUE(l.text.isEmpty());
    for (const auto& l : g.ValueAxis().Labels(1000))
        EXPECT_TRUE(l.text.isEmpty());
    // Both arguments are in and out, so a failed conversion has to leave the pixels as they were.
    int32_t x1 = 100, x2 = 200;
    EXPECT_FALSE(g.PixelsToTimes(x1, x2));
    EXPECT_EQ(x1, 100);
    EXPECT_EQ(x2, 200);
}

TEST(GraphCtrl, LabelIntervalsFollowTheMainWindowAndLongValuesMoveLeft) {
    const int32_t t0 = TenOClock();
    CGraphCtrl g;
    const GraphPoint p[] = {{12340.0f, t0}, {12345.0f, t0 + 3600}};
    g.SetSeries(0, p, 2, 1234000.0f, 0, t0, t0 + 3600);
    // Time axis 300 and 400 pixels long in a main window 1000 wide.
    g.Layout(QRect(0, 0, 55 + 300 + 165, 300), 0);
    auto labels = g.TimeAxis().Labels(1000);
    // Labels at 0, 100, 200 and 300 pixels make four. The assertion stops the test before a
    // shorter list is indexed.
    ASSERT_EQ(labels.size(), 4u);
    EXPECT_EQ(labels[1].tickTo.x() - labels[0].tickTo.x(), 100);
    EXPECT_EQ(labels[0].text, "10:00:00");
    g.Layout(QRect(0, 0, 55 + 400 + 165, 300), 0);
    labels = g.TimeAxis().Labels(1000);
    ASSERT_EQ(labels.size(), 6u);
    // The longer axis gets a closer interval: 400 / 80 gives five steps and six labels, the last
    // one on the axis end.
    EXPECT_EQ(labels[1].tickTo.x() - labels[0].tickTo.x(), 80);
    EXPECT_EQ(labels[5].text, "11:00:00");
    const auto values = g.ValueAxis().Labels(1000);
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values[0].text, "12338.00");
    EXPECT_EQ(values[0].textAt.x(), 55 - 5 - 45);
}

TEST(GraphCtrl, AllPointsOfOneSecondSpanAMinuteAroundIt) {
    const int32_t t0 = TenOClock();
    const GraphPoint p[] = {{100.0f, t0}, {101.0f, t0}};
    CGraphCtrl g;
    g.SetSeries(0, p, 2, -1, 0, t0 - 10, t0 + 10);
    g.Layout(kClient, 0);
    // A zero time span would leave nothing to divide by, so 30 s are added on both sides; the
    // points then sit mid-axis, 190 pixels in.
    EXPECT_FLOAT_EQ(g.TimeAxis().GetScale(), 380.0f / 60.0f);
    const auto line = g.Series(0)->Polyline();
    ASSERT_EQ(line.size(), 2u);
    EXPECT_EQ(line[0].x(), 55 + 190);
    EXPECT_EQ(g.TimeAxis().Labels(1000).front().text, "09:59:30");
}

TEST(GraphCtrl, PixelToTimeAndBackOnADrawnImageAndTheHitTest) {
    const int32_t t0 = TenOClock();
    const GraphPoint a[] = {{100.0f, t0}, {140.0f, t0 + 1800}, {120.0f, t0 + 3600}};
    const GraphPoint b[] = {{110.0f, t0}, {110.0f, t0 + 3600}};
    CGraphCtrl g;
    g.SetSeries(0, a, 3, 10000.0f, 0x0000FF, t0, t0 + 3600);
    g.SetSeries(1, b, 2, 10000.0f, 0x00C000, t0, t0 + 3600);
    QImage image(kClient.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The painter must be destroyed before the image is read, hence the inner block. Draw also
        // does the layout here, as the test never calls Layout.
        QPainter p(&image);
        g.Draw(p, kClient, 0, QSize(1000, 800));
    }
    const auto* s = g.Series(0);
    for (const GraphPoint& pt : a) {
        const QPoint px = s->PointToPixel(pt);
        const GraphPoint back = s->PixelToPoint(px.x(), px.y());
        // One pixel covers about 9.5 s here (3600 / 380), so a round trip can't return the exact
        // second.
        EXPECT_NEAR(back.time, pt.time, 1.0 / g.TimeAxis().GetScale() + 1);
        EXPECT_NEAR(back.value, pt.value, 1.0 / g.ValueAxis().GetScale());
    }
    // The middle point of series 0 is drawn where it maps, within one pixel.
    const QPoint mid = s->PointToPixel(a[1]);
    QByteArray tip;
    // The low byte of a series colour is red, so 0x0000FF shows up as (255, 0, 0).
    bool found = false;
    for (int dx = -1; dx <= 1 && !found; ++dx)
        for (int dy = -1; dy <= 1 && !found; ++dy)
            found = image.pixelColor(mid.x() + dx, mid.y() + dy) == QColor(255, 0, 0);
    EXPECT_TRUE(found);
    ASSERT_TRUE(g.HitTest(image, mid.x(), mid.y(), tip));
    EXPECT_TRUE(tip.startsWith("10:29:") || tip.startsWith("10:30:")) << tip.constData();
    // Series 1's flat line.
    const int flatY = g.Series(1)->PointToPixel(b[0]).y();
    ASSERT_TRUE(g.HitTest(image, 300, flatY, tip));
    // The tip holds the time, a comma and the value.
    EXPECT_NEAR(tip.mid(tip.indexOf(',') + 1).toDouble(), 110.0, 0.5) << tip.constData();
    // Between the lines, away from both.
    EXPECT_FALSE(g.HitTest(image, 300, 20, tip));
}
