// The Index Graph against a logged-on session: the simulated exchange sends the last hour of its
// main index after the message download (scenarios/index-values.txt); the index store keeps it
// and names the index, the Market menu's Index Graph offers it among the stored indices, and the
// graph of the chosen one is zoomed into its middle half hour, its reference line at the last
// value.

#include "charts/IndexGraphDlg.h"
#include "localdb/LocalDB.h"
#include "tests/app/MainRoadFixture.h"

#include <QGuiApplication>
#include <QInputDialog>
#include <QTimer>
#include <QWindow>
#include <QtTest/qtestkeyboard.h>

using namespace roadtest;

namespace {

class IndexGraphRoadTest : public MainRoadTest {};

constexpr char kIndexGraphRoadName[] = "S&P QRB Zelky";

std::vector<IndexValuePoint> StoredIndexPoints() {
    IndexValueName name{};
    std::memcpy(name.text, kIndexGraphRoadName, sizeof kIndexGraphRoadName);
    std::vector<IndexValuePoint> points;
    int32_t count = 0;
    gLocalDB->GetIndexValueHistory(name, points, &count);
    return points;
}

} // namespace

TEST_F(IndexGraphRoadTest, AnHourOfTheMainIndexIsChosenShownAndZoomed) {
    Scenario values;
    QString error;
    ASSERT_TRUE(values.LoadFile(SourcePath("tools/hostsim/scenarios/index-values.txt"), &error))
        << error.toStdString();
    sim.Load(values);

    auto* logon = dynamic_cast<CLogon*>(CMDIChildView::InSlot(kWndLogon, 0));
    ASSERT_NE(logon, nullptr);
    ASSERT_NO_FATAL_FAILURE(LogOn(logon));
    constexpr int kHour = 61; // a value a minute, from an hour before the download to its end
    ASSERT_TRUE(
        wintest::PumpUntil([] { return StoredIndexPoints().size() == size_t(kHour); }, 30000))
        << StoredIndexPoints().size();
    const std::vector<IndexValuePoint> points = StoredIndexPoints();
    const qint64 first = points.front().time;
    EXPECT_EQ(points.back().time - first, 3600);
    // The menu item asks for the index: the session's index is offered, as the values of its
    // reply named it, and chosen.
    QStringList offered;
    QTimer chooser;
    QObject::connect(&chooser, &QTimer::timeout, [&] {
        if (auto* ask = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
            offered = ask->comboBoxItems();
            ask->setTextValue(QString::fromLatin1(kIndexGraphRoadName));
            ask->accept();
        }
    });
    chooser.start(20);
    app->MainFrame()->RouteCommand(Cmd::IndexGraph);
    chooser.stop();
    EXPECT_TRUE(offered.contains(QString::fromLatin1(kIndexGraphRoadName)))
        << offered.join(QLatin1Char(',')).toStdString();

    auto* graph = dynamic_cast<CIndexGraphDlg*>(gApp.m_WindowKinds.Slot(kWndIndexGraph, 0).pWnd);
    ASSERT_NE(graph, nullptr);
    // The graph has the keys once its box is answered.
    EXPECT_TRUE(wintest::PumpUntil([&] { return QApplication::activeWindow() == graph; }, 3000))
        << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className()
                                         : "none");
    ASSERT_TRUE(wintest::PumpUntil([&] { return !graph->SeriesMap().empty(); }, 10000));
    const CIndexGraphDlg::SeriesInfo& shown = graph->SeriesMap().begin()->second;
    EXPECT_EQ(shown.name, QByteArray(kIndexGraphRoadName));

    // The hour shown whatever the time of day the test runs at, then its middle half hour.
    graph->resize(900, 480);
    graph->SetRange(first, first + 3600);
    const charts::CGraphSeries* s = graph->Graph().Series(shown.row);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->ShownCount(), kHour);
    EXPECT_NEAR(s->ReferenceValue(), points.back().value, 0.02);
    SaveGrab(graph->grab().toImage(), "road-index-graph-hour.png");
    const QPoint a = s->PointToPixel({0, int32_t(first + 15 * 60)});
    const QPoint b = s->PointToPixel({0, int32_t(first + 45 * 60)});
    ASSERT_TRUE(graph->DragZoom(QPoint(a.x(), 60), QPoint(b.x(), 120)));
    EXPECT_NEAR(s->ShownCount(), 31, 1);
    SaveGrab(graph->grab().toImage(), "road-index-graph-zoomed.png");
    graph->RestoreRange();
    EXPECT_EQ(s->ShownCount(), kHour);
    // Escape, typed where the keys are, closes it.
    ASSERT_NE(QGuiApplication::focusWindow(), nullptr);
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
    EXPECT_FALSE(graph->isVisible());
}
