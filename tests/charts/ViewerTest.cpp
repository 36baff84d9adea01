#include "tests/charts/ChartsTestSupport.h"
#include "tests/charts/SampleCharts.h"

#include "charts/ChartViewer.h"
#include "platform/win/MsgTarget.h"
#include "tests/support/SourceTree.h"
#include "platform/win/WinMessages.h"

#include <QMouseEvent>
#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace charts;

namespace {

constexpr int kViewerTestId = 1201;

// The dialog side: a window that keeps every WM_COMMAND of its viewer with the view port at
// that moment.
class ViewerOwner : public QWidget, public win::CMsgTarget {
public:
    struct Note {
        int id = 0;
        int code = 0;
        double left = 0;
        double width = 0;
    };
    ViewerOwner() : viewer(this, kViewerTestId) {
        CreateHandle();
        OnMessage(win::WM_COMMAND, [this](win::WPARAM w, win::LPARAM) {
            notes.push_back({static_cast<int>(w & 0xFFFF), static_cast<int>((w >> 16) & 0xFFFF),
                             viewer.Port().Left(), viewer.Port().Width()});
            return win::LRESULT(0);
        });
        CPriceChart chart;
        samplecharts::Candles(chart, samplecharts::MakeBars(100));
        viewer.SetChart(chart);
    }
    ~ViewerOwner() override { DestroyHandle(); }

    std::vector<int> Codes() const {
        std::vector<int> codes;
        for (const Note& n : notes)
            codes.push_back(n.code);
        return codes;
    }

    CChartViewer viewer;
    std::vector<Note> notes;
};

void Mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

void Drag(QWidget* w, QPoint from, QPoint to) {
    Mouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton);
    Mouse(w, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    Mouse(w, QEvent::MouseMove, to, Qt::LeftButton);
    Mouse(w, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

} // namespace

TEST(ViewPort, ZoomStopsAtItsLimit) {
    ViewPort port;
    port.SetZoomInWidthLimit(0.2);
    EXPECT_TRUE(port.ZoomAt(0.5, 0.5));
    EXPECT_DOUBLE_EQ(port.Width(), 0.5);
    EXPECT_DOUBLE_EQ(port.Left(), 0.25);
    EXPECT_TRUE(port.ZoomAt(0.5, 0.5));
    EXPECT_DOUBLE_EQ(port.Width(), 0.25);
    EXPECT_TRUE(port.ZoomAt(0.5, 0.5));
    EXPECT_DOUBLE_EQ(port.Width(), 0.2); // stops at the limit
    EXPECT_FALSE(port.ZoomAt(0.5, 0.5));
    EXPECT_FALSE(port.ZoomTo(0.4, 0.45));
    EXPECT_DOUBLE_EQ(port.Width(), 0.2);
    // Out again, never past the whole and never past either end.
    EXPECT_TRUE(port.ZoomAt(1.0, 8));
    EXPECT_DOUBLE_EQ(port.Width(), 1);
    EXPECT_DOUBLE_EQ(port.Left(), 0);
    EXPECT_FALSE(port.Scroll(-0.5));
    port.SetWidth(0.5);
    EXPECT_TRUE(port.Scroll(3));
    EXPECT_DOUBLE_EQ(port.Left(), 0.5);
    // The scroll bar sets the left edge; never past the end.
    port.SetLeft(0.25);
    EXPECT_DOUBLE_EQ(port.Left(), 0.25);
    port.SetLeft(0.9);
    EXPECT_DOUBLE_EQ(port.Left(), 0.5);
    // Nonsense is kept inside the data.
    port.SetWidth(-1);
    EXPECT_DOUBLE_EQ(port.Width(), 1);
}

TEST(ChartViewerMouse, DragInEachModeTellsTheOwnerTheNewViewPort) {
    win::Final<ViewerOwner> owner;
    const QRect plot = owner.viewer.PlotArea();
    ASSERT_FALSE(plot.isEmpty());
    QWidget* v = &owner.viewer;
    const QPoint mid = plot.center();

    // No mouse usage: moves over the chart only.
    Drag(v, mid, mid + QPoint(100, 0));
    EXPECT_EQ(owner.Codes(), (std::vector<int>{kMouseMoveChart, kMouseMoveChart}));
    EXPECT_EQ(owner.notes[0].id, kViewerTestId);
    EXPECT_DOUBLE_EQ(owner.viewer.Port().Width(), 1);
    EXPECT_FALSE(owner.viewer.NeedUpdateChart());

    // Zoom in by dragging across a quarter of the plot.
    owner.notes.clear();
    owner.viewer.SetMouseUsage(kMouseUsageZoomIn);
    const QPoint from(plot.left() + plot.width() / 4, mid.y());
    const QPoint to(plot.left() + plot.width() / 2, mid.y());
    Drag(v, from, to);
    ASSERT_FALSE(owner.notes.empty());
    EXPECT_EQ(owner.notes.back().code, kViewPortChanged);
    EXPECT_NEAR(owner.notes.back().width, 0.25, 0.01);
    EXPECT_NEAR(owner.notes.back().left, 0.25, 0.01);
    EXPECT_TRUE(owner.viewer.NeedUpdateChart());

    // Scroll: dragging the chart to the left shows later data, and each step tells the owner.
    owner.notes.clear();
    owner.viewer.SetMouseUsage(kMouseUsageScroll);
    Drag(v, mid, mid - QPoint(plot.width() / 4, 0));
    EXPECT_EQ(owner.notes.front().code, kViewPortChanged);
    EXPECT_NEAR(owner.viewer.Port().Left(), 0.25 + 0.25 * 0.25, 0.01);
    EXPECT_NEAR(owner.viewer.Port().Width(), 0.25, 0.01); // the zoom, unchanged by the scroll

    // Zoom out by a click: twice as wide about the point.
    owner.notes.clear();
    owner.viewer.SetMouseUsage(kMouseUsageZoomOut);
    Drag(v, mid, mid);
    ASSERT_FALSE(owner.notes.empty());
    EXPECT_EQ(owner.notes.back().code, kViewPortChanged);
    EXPECT_NEAR(owner.notes.back().width, 0.5, 0.01);

    // A new chart set on the viewer clears the need for one.
    CPriceChart chart;
    samplecharts::Candles(chart, samplecharts::MakeBars(50));
    owner.viewer.SetChart(chart);
    EXPECT_FALSE(owner.viewer.NeedUpdateChart());
}

TEST(ChartViewerMouse, ZoomInClicksStopAtTheLimitAndTellNothingMore) {
    win::Final<ViewerOwner> owner;
    owner.viewer.Port().SetZoomInWidthLimit(0.3);
    owner.viewer.SetMouseUsage(kMouseUsageZoomIn);
    const QPoint mid = owner.viewer.PlotArea().center();
    int changes = 0;
    for (int i = 0; i < 4; ++i) {
        owner.notes.clear();
        Drag(&owner.viewer, mid, mid);
        for (int code : owner.Codes())
            changes += code == kViewPortChanged;
    }
    EXPECT_EQ(changes, 2); // 1 -> 0.5 -> 0.3, then no more
    EXPECT_DOUBLE_EQ(owner.viewer.Port().Width(), 0.3);
}

TEST(ChartViewerMouse, HotSpotsGiveTheCandleTip) {
    win::Final<ViewerOwner> owner;
    ASSERT_FALSE(owner.viewer.HotSpots().empty());
    const HotSpot& last = owner.viewer.HotSpots().back();
    EXPECT_EQ(owner.viewer.TipAt(last.rect.center()), last.Tip());
    EXPECT_TRUE(last.Tip().contains(QStringLiteral("Cl:")));
    EXPECT_EQ(owner.viewer.TipAt(QPoint(2, 2)), QString());
    SaveGrab(owner.viewer.grab().toImage(), "chart_viewer.png");
}
