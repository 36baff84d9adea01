/*
 * Drives the index graph window from outside: a fixture fills a local database with two indices
 * and a run of values, each test opens a window on it and then shows an index, drags, types or
 * resizes, and reads back the range, the series and the drawn pixels. An index reaches the window
 * as a record built from its name, either handed straight to OnShowIndex or posted by OpenIndex,
 * in which case the messages must be pumped before the series exists. Database rows and settings
 * have to be written before the window opens, because the tests expect it to start from them.
 */
#include "charts/IndexGraphDlg.h"

#include "localdb/BcastDBHandlers.h"
#include "platform/win/MessageQueue.h"
#include "protocol/Wire.h"
#include "services/ExchangeTime.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/AppSettings.h"
#include "shell/WindowCreator.h"
#include "shell/WindowKinds.h"
#include "tests/localdb/LocalDbFixture.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/support/PickerTyping.h"
#include "tests/support/SourceTree.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QPainter>

#include <cstring>

namespace {

// Gives the Unix second at which the exchange's clock shows h:m today: the civil date is turned
// into days, the time of day is added, and the zone offset is taken off. For 9:30 it adds 34200
// seconds to the start of the day. Minutes are only multiplied, so m may be 60 or more: (10, 60)
// is 11:00.
qint64 IndexGraphTestToday(int h, int m) {
    const ExchangeTime::Civil c = ExchangeTime::FromUnix(ExchangeTime::NowUnix());
    return ExchangeTime::DaysFromCivil(c.year, c.month, c.day) * 86400 + h * 3600 + m * 60 -
           ExchangeTime::kZoneOffset;
}

// Two indices; the first has a value a minute from 09:30 to 12:30 of today.
class IndexGraphDlgTest : public OpenDbsFixture {
protected:
    // The base class comes first because the lines below already use gLocalDB. Both indices get
    // the same current value, but only the first gets a history.
    void SetUp() override {
        OpenDbsFixture::SetUp();
        for (auto [name, number] : {std::pair{"Nifty Fifty", 1}, std::pair{"Bank Index", 2}}) {
            IndexInfoRecord r{};
            std::strcpy(r.name, name);
            r.indexNumber = number;
            r.values[0] = 12000; // 120.00
            ASSERT_EQ(gLocalDB->InitialiseIndexDB(r), 0);
            ASSERT_EQ(gLocalDB->UpdtIndexOnBcastIndices(r), 0); // the current value
        }
        // Both ends count, so this stores 181 values, the last at 12:30.
        for (int minute = 0; minute <= 180; ++minute) {
            IndexValueRecord v{};
            std::strcpy(v.name, "Nifty Fifty");
            v.value = (120 + minute % 40) * 10000000; // 120.00 to 159.00
            // Stored times count seconds from the host's epoch, not from 1970, so the difference
            // is taken in 64 bits and then narrowed to the record's 32-bit field.
            v.time =
                int32_t(IndexGraphTestToday(9, 30) + minute * 60 - ExchangeTime::kHostEpochUnix);
            ASSERT_EQ(gLocalDB->AddIndexValuesToLDB(v), 0);
        }
    }

    // The handle is created here, so a test can send or post messages to the window at once. The
    // window is not shown; a test that needs it visible calls show() itself.
    std::unique_ptr<CIndexGraphDlg> Open() {
        auto dlg = std::make_unique<win::Final<CIndexGraphDlg>>();
        dlg->CreateHandle();
        return dlg;
    }

    // Draws the window into an image, keeps a copy under the given name for a person to look at,
    // and returns the same image for pixel checks.
    static QImage Grab(CIndexGraphDlg& d, const char* name) {
        const QImage image = d.grab().toImage();
        SaveGrab(image, qPrintable(QLatin1String(name) + QStringLiteral(".png")));
        return image;
    }
};

} // namespace

TEST_F(IndexGraphDlgTest, ShowIndexLoadsItsHistoryAndADragZoomsAndRestores) {
    auto d = Open();
    EXPECT_EQ(d->FromTime(), IndexGraphTestToday(9, 55));
    EXPECT_EQ(d->ToTime(), IndexGraphTestToday(15, 30));
    EXPECT_EQ(d->Opacity(), 200);
    ASSERT_EQ(d->List()->count(), 2);
    d->OnShowIndex(*CIndexGraphDlg::ShowIndexRecord("Nifty Fifty"));
    ASSERT_EQ(d->SeriesMap().size(), 1u);
    // The series is looked up by the row kept in the map, so the test does not depend on where the
    // list puts the name.
    const int row = d->SeriesMap().begin()->second.row;
    const charts::CGraphSeries* s = d->Graph().Series(row);
    ASSERT_TRUE(s);
    // 09:55 is minute 25 of the stored run and 12:30 is minute 180, so 180 - 25 + 1 = 156 values
    // fall in the range.
    EXPECT_EQ(s->ShownCount(), 156); // 09:55 to 12:30
    EXPECT_EQ(s->Colour(), CIndexGraphDlg::DefaultColour(row));
    d->show();
    Grab(*d, "index-graph");
    // The series has its reference in whole units, 12000 hundredths being 120.0, while the entry
    // in SeriesMap keeps the hundredths.
    EXPECT_FLOAT_EQ(s->ReferenceValue(), 120.0f);
    EXPECT_GT(d->Graph().ValueAxis().GetScale(), 0.0f);

    // Drag from 10:00 to 11:00, right to left.
    const QPoint at10 = s->PointToPixel({0, int32_t(IndexGraphTestToday(10, 0))});
    // The graph's time axis takes Unix seconds, so the host epoch is not subtracted here as it is
    // for stored values.
    const QPoint at11 = s->PointToPixel({0, int32_t(IndexGraphTestToday(11, 0))});
    // The scale is pixels per second. Its reciprocal is the time one pixel covers, which is the
    // most a time can shift when it is rounded to a pixel and read back; the extra 1 below allows
    // for rounding to whole seconds.
    const double secondsPerPixel = 1.0 / d->Graph().TimeAxis().GetScale();
    // The later time is passed as the start of the drag, and the range must still come out with
    // its earlier end first.
    ASSERT_TRUE(d->DragZoom(QPoint(at11.x(), 100), QPoint(at10.x(), 150)));
    EXPECT_NEAR(double(d->FromTime()), double(IndexGraphTestToday(10, 0)), secondsPerPixel + 1);
    EXPECT_NEAR(double(d->ToTime()), double(IndexGraphTestToday(11, 0)), secondsPerPixel + 1);
    // One value a minute from 10:00 to 11:00 with both ends makes 61; a pixel's rounding may gain
    // or lose one at the edge.
    EXPECT_NEAR(s->ShownCount(), 61, 1);
    Grab(*d, "index-graph-zoomed");
    d->RestoreRange();
    EXPECT_EQ(d->FromTime(), IndexGraphTestToday(9, 55));
    EXPECT_EQ(d->ToTime(), IndexGraphTestToday(15, 30));
    EXPECT_FALSE(d->Zoomed());

    // The same record again keeps the loaded series.
    d->OnShowIndex(*CIndexGraphDlg::ShowIndexRecord("Nifty Fifty"));
    // Comparing the pointers shows that the series was kept, not rebuilt with equal contents.
    EXPECT_EQ(d->Graph().Series(row), s);
    // The name is short enough to make a record, so the dereference holds, but no stored index has
    // it and the map stays at one entry.
    d->OnShowIndex(*CIndexGraphDlg::ShowIndexRecord("Unknown"));
    EXPECT_EQ(d->SeriesMap().size(), 1u);

    // The start typed as the user types it: a click on its minutes, two digits.
    TypeIntoPickerField(d->findChildren<QDateTimeEdit*>().front(), 1, u"45");
    EXPECT_EQ(d->FromTime(), IndexGraphTestToday(9, 45));
}

TEST_F(IndexGraphDlgTest, TheReferenceLineIsTheIndexsCurrentValueToTheHundredth) {
    // Hundredths that a float of rupees times a hundred, cut, would give one unit low.
    for (const int32_t hundredths : {5, 12001, 12008, 2500019}) {
        IndexInfoRecord r{};
        std::strcpy(r.name, "Nifty Fifty");
        r.indexNumber = 1;
        r.values[0] = hundredths;
        ASSERT_EQ(gLocalDB->UpdtIndexOnBcastIndices(r), 0);
        // A new window for each value, since showing the same index again in an open one keeps the
        // series already loaded.
        auto d = Open();
        d->OnShowIndex(*CIndexGraphDlg::ShowIndexRecord("Nifty Fifty"));
        ASSERT_EQ(d->SeriesMap().size(), 1u);
        // Exact equality is meant: a float holds whole numbers up to 16777216 without loss, and
        // the largest value here is 2500019.
        EXPECT_EQ(d->SeriesMap().begin()->second.reference, float(hundredths)) << hundredths;
    }
}

TEST_F(IndexGraphDlgTest, ADragWithoutSeriesOrOffTheAxisDoesNothing) {
    auto d = Open();
    d->show();
    Grab(*d, "index-graph-empty");
    const qint64 from = d->FromTime();
    // With no index shown there is nothing to zoom, so the drag is refused and the start of the
    // range stays where it was.
    EXPECT_FALSE(d->DragZoom(QPoint(100, 100), QPoint(300, 100)));
    EXPECT_EQ(d->FromTime(), from);
    d->OnShowIndex(*CIndexGraphDlg::ShowIndexRecord("Nifty Fifty"));
    EXPECT_FALSE(d->DragZoom(QPoint(20, 100), QPoint(300, 100))); // left of the value axis
    // Press and release on the same pixel would give a range of no length.
    EXPECT_FALSE(d->DragZoom(QPoint(200, 100), QPoint(200, 100)));
    EXPECT_FALSE(d->Zoomed());
}

TEST_F(IndexGraphDlgTest, ThePanelShowsFrom230PixelsAndWithTheControlsFlag) {
    auto d = Open();
    d->show();
    // Only the width changes between the two sizes, so 230 is the narrowest window that shows the
    // panel and 229 is already too narrow.
    d->resize(230, 200);
    EXPECT_TRUE(d->PanelShown());
    d->resize(229, 200);
    EXPECT_FALSE(d->PanelShown());
    // The window is made wide enough again first, so that only the cleared controls flag can be
    // what hides the panel.
    d->resize(400, 200);
    d->ToggleControls();
    EXPECT_FALSE(d->PanelShown());
}

TEST_F(IndexGraphDlgTest, NamesAreHeldAtTheirLengthAndOneTooLongForTheRecordIsRefused) {
    // The record is 22 bytes with a closing zero, so 21 characters are the longest name that fits.
    // A name of 22 would leave no room for the zero and gives no record instead of a cut name.
    const QByteArray fits(21, 'N');
    const auto record = CIndexGraphDlg::ShowIndexRecord(fits);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->size(), 22);
    EXPECT_EQ(record->at(21), '\0');
    EXPECT_FALSE(CIndexGraphDlg::ShowIndexRecord(QByteArray(22, 'N')));
    EXPECT_FALSE(CIndexGraphDlg::ShowIndexRecord(QByteArray(40, 'N')));
}

TEST_F(IndexGraphDlgTest, TheStoredSettingIsRestoredAndWrittenBack) {
    CAppSettings settings;
    // The fields are the window's edges, caption, controls, picture, start and end as hour, minute
    // and second, the rows, and the opacity before the "#". The line must be stored before Open(),
    // which restores from it.
    settings.WriteUserValue(QStringLiteral("INDEXGRAPH"),
                            QStringLiteral("100,80,760,420|1|0||10|0|0|11|0|0|0|300#"),
                            gApp.m_nCurrentMarket);
    auto d = Open();
    EXPECT_EQ(d->Opacity(), 200); // 300 reads as 44, which the start replaces
    EXPECT_EQ(d->FromTime(), IndexGraphTestToday(10, 0));
    EXPECT_EQ(d->ToTime(), IndexGraphTestToday(11, 0));
    // The stored edges make the window 660 wide, well over the panel's limit, so it is the
    // controls field of 0 that hides it.
    EXPECT_FALSE(d->PanelShown());
    EXPECT_EQ(d->SeriesMap().size(), 1u); // row 0 selected and loaded
    EXPECT_TRUE(d->SettingLine().endsWith(QStringLiteral("|10|0|0|11|0|0|0|200#")))
        << d->SettingLine().toStdString();
    d->ToggleControls();
    // The line is taken while the window still exists, to compare with what its destructor stores.
    const QString line = d->SettingLine();
    d.reset(); // written when the window goes
    QString stored;
    settings.ReadUserValue(QStringLiteral("INDEXGRAPH"), stored, gApp.m_nCurrentMarket);
    EXPECT_EQ(stored, line);
    EXPECT_TRUE(stored.startsWith(QStringLiteral("100,80,760,420|1|1||"))) << stored.toStdString();
}

TEST_F(IndexGraphDlgTest, ThePictureIsDrawnOverThePlotAndADamagedOneIsNot) {
    QImage sky(40, 30, QImage::Format_RGB888);
    sky.fill(QColor(30, 90, 200));
    const QString good = QDir::temp().filePath(QStringLiteral("h122-sky.bmp"));
    ASSERT_TRUE(sky.save(good, "BMP"));
    auto d = Open();
    d->OnShowIndex(*CIndexGraphDlg::ShowIndexRecord("Nifty Fifty"));
    d->show();
    d->SetPicturePath(good);
    QImage shot = Grab(*d, "index-graph-picture");
    EXPECT_EQ(shot.pixelColor(20, 20), QColor(30, 90, 200));
    // A damaged file is not drawn, and the plot colour is not drawn in its place.
    QFile f(good);
    // ReadWrite keeps the file's contents; opening it with WriteOnly alone would empty it, and the
    // test would no longer be about a bad header.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Offset 18 of a BMP file is the picture's width, stored low byte first. The four bytes make
    // it 2147483647, far more than the file's pixels can fill.
    f.seek(18);
    f.write("\xff\xff\xff\x7f", 4);
    f.close();
    // A second window, which has never held the good picture, so nothing drawn earlier can affect
    // the pixel checks.
    auto fresh = Open();
    fresh->show();
    fresh->SetPicturePath(good);
    shot = Grab(*fresh, "index-graph-bad-picture");
    EXPECT_NE(shot.pixelColor(20, 20), QColor(30, 90, 200));
    EXPECT_NE(shot.pixelColor(20, 20), QColor(Qt::white)); // nor the plot colour in its place
    QFile::remove(good);
}

TEST_F(IndexGraphDlgTest, ARowTakesOnlyAColourNotInUse) {
    EXPECT_EQ(CIndexGraphDlg::DefaultColour(20), 0xFF00FFu);
    auto d = Open();
    d->OnShowIndex(*CIndexGraphDlg::ShowIndexRecord("Nifty Fifty"));
    // SetRowColour takes no row and works on the list's current one, which showing the index has
    // selected.
    const int row = d->List()->currentRow();
    EXPECT_FALSE(d->SetRowColour(0x1A14D3)); // a default colour, even one no row shows
    ASSERT_TRUE(d->SetRowColour(0x123456));
    EXPECT_EQ(d->RowColour(row), 0x123456u);
    // The new colour must reach the loaded series too, not just the row in the list.
    EXPECT_EQ(d->Graph().Series(d->SeriesMap().begin()->second.row)->Colour(), 0x123456u);
    // The colour is refused even though the row using it is the very one being changed.
    EXPECT_FALSE(d->SetRowColour(0x123456)); // now in use
}

TEST_F(IndexGraphDlgTest, TheMenuCommandMakesOneGraphWhichShowsThePostedIndex) {
    InstallIndexGraph();
    CWindowCreator creator;
    QDialog* graph = creator.CreateIndexGraphWindow();
    ASSERT_TRUE(graph);
    // A second request returns the open window instead of making another.
    EXPECT_EQ(creator.CreateIndexGraphWindow(), graph);
    // The table of window kinds is searched by the message target, a different base of the same
    // object, so the dialog pointer has to be cast across.
    auto* target = dynamic_cast<win::CMsgTarget*>(graph);
    EXPECT_GE(gApp.m_WindowKinds.FindWindowIndex(kWndIndexGraph, target), 0);
    auto* d = dynamic_cast<CIndexGraphDlg*>(graph);
    ASSERT_TRUE(d);
    EXPECT_EQ(CIndexGraphDlg::StoredIndexNames(),
              (QStringList{QStringLiteral("Bank Index"), QStringLiteral("Nifty Fifty")}));
    EXPECT_FALSE(d->OpenIndex(QString(22, QLatin1Char('N'))));
    ASSERT_TRUE(d->OpenIndex(QStringLiteral("Nifty Fifty")));
    // OpenIndex only posts the record, so the map stays empty until the message loop has run.
    ASSERT_TRUE(wintest::PumpUntil([d] { return !d->SeriesMap().empty(); }));
    EXPECT_EQ(d->SeriesMap().begin()->first, "Nifty Fifty");
    delete graph;
    // Destroying the window must also take its entry out of the table; an index below 0 means not
    // found.
    EXPECT_LT(gApp.m_WindowKinds.FindWindowIndex(kWndIndexGraph, target), 0);
}

// An hour of the main index's values from the host, stored by the index store window, opened by
// name through the opener's record and zoomed into its middle half hour.
TEST_F(IndexGraphDlgTest, AnHourOfHostIndexValuesIsStoredOpenedAndZoomed) {
    IndexInfoRecord info{};
    std::strcpy(info.name, "S&P QRB Zelky");
    info.indexNumber = 3;
    info.values[0] = 15000; // 150.00
    ASSERT_EQ(gLocalDB->InitialiseIndexDB(info), 0);
    ASSERT_EQ(gLocalDB->UpdtIndexOnBcastIndices(info), 0);
    auto store = std::make_unique<win::Final<CIndexDBHandler>>();
    store->CreateHandle();
    constexpr int kPoints = 61;
    // A 42-byte head followed by 8 bytes a point: 42 + 8 * 61 = 530 bytes. The code and the length
    // are copied in the machine's own byte order, while the count and the points go through Wire.
    QByteArray m(42 + 8 * kPoints, '\0');
    const int16_t code = 1201, length = int16_t(m.size());
    std::memcpy(m.data() + 10, &code, 2);
    std::memcpy(m.data() + 38, &length, 2);
    auto* bytes = reinterpret_cast<uint8_t*>(m.data());
    Wire::PutU16(bytes + 40, kPoints);
    for (int i = 0; i < kPoints; ++i) {
        // The last i is 60, which the helper turns into 11:00, so the points run from 10:00 to
        // 11:00.
        const qint64 host = IndexGraphTestToday(10, i) - ExchangeTime::kHostEpochUnix;
        Wire::PutU32(bytes + 42 + 8 * i, uint32_t(host));
        // The value follows its time by four bytes. For i = 10 the time is at 122 and the value at
        // 126, 150 + 3 = 153 scaled to 1530000000, which still fits 32 bits.
        Wire::PutU32(bytes + 46 + 8 * i, uint32_t((150 + i % 7) * 10000000));
    }
    // SendMessage returns only after the store has handled the message, so the values are in the
    // database before the graph opens.
    ASSERT_EQ(win::SendMessage(store->GetSafeHwnd(), Msg::HostMessage, win::WPARAM(kMarketCD),
                               reinterpret_cast<win::LPARAM>(
                                   gHandler.CopyToMessageBuffer(m.constData(), int(m.size())))),
              1);

    auto d = Open();
    d->show();
    ASSERT_TRUE(d->OpenIndex(QStringLiteral("S&P QRB Zelky")));
    ASSERT_TRUE(wintest::PumpUntil([&d] { return !d->SeriesMap().empty(); }));
    const charts::CGraphSeries* s = d->Graph().Series(d->SeriesMap().begin()->second.row);
    ASSERT_TRUE(s);
    // The opening range of 09:55 to 15:30 takes in the whole hour, so no point is left out.
    EXPECT_EQ(s->ShownCount(), kPoints);
    Grab(*d, "index-graph-host-hour");
    const QPoint a = s->PointToPixel({0, int32_t(IndexGraphTestToday(10, 15))});
    const QPoint b = s->PointToPixel({0, int32_t(IndexGraphTestToday(10, 45))});
    ASSERT_TRUE(d->DragZoom(QPoint(a.x(), 60), QPoint(b.x(), 120)));
    // 10:15 to 10:45 with both ends is 31 points, give or take one for the pixel rounding of the
    // drag.
    EXPECT_NEAR(s->ShownCount(), 31, 1);
    Grab(*d, "index-graph-host-zoomed");
}
