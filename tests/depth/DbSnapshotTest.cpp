// The timed market-by-price snapshot: the rows of the two CSV files and their suppression, the
// schedule of the DB snapshot dialog on a stepped clock, its checks, the security search and the
// security list file.

#include "tests/depth/MbpFixture.h"

#include "depth/DBSnapshotDlg.h"
#include "depth/DbSnapshotRun.h"
#include "depth/SecurityListFile.h"
#include "localdb/MarketInfoRecords.h"
#include "localdb/RecordKeys.h"
#include "localdb/TmpOrdRecords.h"
#include "platform/fs/Drives.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageBox.h"
#include "services/CsvText.h"
#include "tests/depth/Goldens.h"
#include "tests/localdb/HandlerContracts.h"
#include "tests/support/PickerTyping.h"
#include "tests/support/SourceTree.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimeEdit>
#include <QTreeWidget>

#include <unistd.h>

namespace {

constexpr int32_t kSnapFuture = 1001; // class 1: open interest, 4 decimals
constexpr int32_t kSnapOption = 1002;
constexpr int32_t kSnapSmall = 800; // class 2: no open interest
constexpr int32_t kSnapCM = -5;     // class 0: the capital market's file
constexpr int32_t kSnapAsset = 800; // an asset id equal to a contract's token

// Unix seconds of 16 Dec 2026 at the exchange time given.
int64_t SnapAt(int hour, int minute, int second = 0) {
    return ExchangeTime::DaysFromCivil(2026, 12, 16) * 86400 - ExchangeTime::kZoneOffset +
           hour * 3600 + minute * 60 + second;
}

MktInfoRecord Market(int32_t token, int32_t last, uint32_t stamp) {
    MktInfoRecord r{};
    r.token = token;
    r.bookType = 1;
    r.volumeTradedToday = 1200;
    r.lastTradeQuantity = 15;
    r.highPrice = last + 2500000;
    r.lowPrice = last - 2500000;
    r.lastTradedPrice = last;
    r.closingPrice = last - 1000000;
    r.openingPrice = last - 500000;
    for (int i = 0; i < 10; ++i) {
        // Kept in the host's order.
        const int32_t quantity = 100 * (i + 1);
        const int32_t price = i < 5 ? last - i * 250000 : last + (i - 4) * 250000;
        Wire::PutU32(reinterpret_cast<uint8_t*>(&r.levels[i].quantity), uint32_t(quantity));
        Wire::PutU32(reinterpret_cast<uint8_t*>(&r.levels[i].price), uint32_t(price));
    }
    r.exchangeTime = int32_t(stamp);
    return r;
}

class DbSnapshotTest : public ReferenceDbFixture {
protected:
    HandlerContracts handlerContracts;
    void SetUp() override {
        ReferenceDbFixture::SetUp();
        Store(Instrument(300, "FUTCUR"));
        Store(Instrument(1100, "OPTCUR"));
        const int32_t expiry = Expiry(2027, 1, 27);
        Store(Contract(kSnapFuture, "FUTCUR", "USDINR", expiry));
        Store(Contract(kSnapOption, "OPTCUR", "USDINR", expiry, 830000000, "CE"));
        Store(Contract(kSnapSmall, "FUTCUR", "EURINR", expiry));
        handlerContracts.AddContractDecimals(kSnapFuture, "USDINR", 4);
        handlerContracts.AddContractDecimals(kSnapSmall, "EURINR", 4);
        TmpOrdValueRecord interest{};
        interest.token = kSnapFuture;
        interest.value[2] = 4321;
        Store(ComRec::TMP_ORD_VALUE, interest);
        AssetRecord asset{};
        asset.token = kSnapAsset;
        asset.updateTime = 77;
        asset.dealPrice = 905000000;
        asset.bidPrice = 904900000;
        asset.askPrice = 905100000;
        asset.closePrice = 900000000;
        asset.precision = 4;
        std::strncpy(asset.name, "EUR", sizeof asset.name - 1);
        Store(ComRec::ASSET, asset);
        // The exchange's domestic interest rate, kept among the assets: no asset of a snapshot.
        AssetRecord rate{};
        rate.token = kDomesticRateToken;
        rate.domesticRate = 650;
        Store(ComRec::ASSET, rate);
        folder = drivesRoot() + QStringLiteral("/C/snap");
        ASSERT_TRUE(QDir().mkpath(folder));
        // A file where a folder is looked for: nothing can be written below it.
        QFile blocked(folder + QStringLiteral("/blocked"));
        ASSERT_TRUE(blocked.open(QIODevice::WriteOnly));
    }
    void TearDown() override {
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ReferenceDbFixture::TearDown();
    }
    static void Rewrite(const MktInfoRecord& r) {
        const DbTaskBlock& b = Block(-1);
        const MktInfoKey key{r.token, r.bookType, 0};
        ASSERT_EQ(zdb::KeyFind(ComKey::MKT_INFO_TOKEN_BOOK, &key, b.task, b.dbn), zdb::kOkay);
        ASSERT_EQ(zdb::RecWrite(&r, b.task, b.dbn), zdb::kOkay);
    }
    CDbSnapshotRun::Settings Settings(bool overwrite = true) const {
        CDbSnapshotRun::Settings s;
        s.cmFolder = QStringLiteral("C:\\snap");
        s.cdFolder = QStringLiteral("C:\\snap\\");
        s.overwrite = overwrite;
        s.end = SnapAt(17, 0);
        return s;
    }
    QByteArray File(const char* name) const {
        QFile f(folder + QLatin1Char('/') + QLatin1String(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    }
    // The rows of a file without its header, CR LF ends made "\n".
    QList<QByteArray> Rows(const char* name) const {
        QList<QByteArray> lines = File(name).replace("\r\n", "\n").split('\n');
        lines.removeFirst();
        lines.removeLast();
        return lines;
    }

    QString folder;
    std::vector<QString> boxes;
};

} // namespace

TEST_F(DbSnapshotTest, RowsOfBothMarketsGoToTheirFilesWithTheirFields) {
    Store(ComRec::MKT_INFO, Market(kSnapFuture, 823450000, 10));
    Store(ComRec::MKT_INFO, Market(kSnapSmall, 905000000, 11));
    Store(ComRec::MKT_INFO, Market(kSnapCM, 30000000, 12));   // hundredths: 300000.00
    Store(ComRec::MKT_INFO, Market(kSnapOption, 5000000, 0)); // never stamped: no row
    CDbSnapshotRun run;
    run.Begin(Settings());
    ASSERT_EQ(run.TakeSnapshot(SnapAt(10, 15, 30)), CDbSnapshotRun::Done);
    EXPECT_EQ(run.Status(), "Last Snapshot Taken at 10:15:30");
    run.Stop();
    EXPECT_EQ(QString::fromLatin1(File("CD_MBPData_16Dec2026.csv")),
              DepthGolden("snapshot-cd.csv"));
    EXPECT_EQ(QString::fromLatin1(File("FCM_MBPData_16Dec2026.csv")),
              DepthGolden("snapshot-cm.csv"));
    // A future carries its open interest, a token of 1 to 1000 none, an asset "XX" where it has
    // no value; the capital market's row has the capital market's fields.
    const QList<QByteArray> cd = Rows("CD_MBPData_16Dec2026.csv");
    ASSERT_EQ(cd.size(), 3);
    EXPECT_EQ(cd[0].count(',') + 1, 36); // the key order: 800 before 1001
    EXPECT_EQ(cd[1].count(',') + 1, 37);
    EXPECT_TRUE(cd[1].endsWith(",4321"));
    EXPECT_EQ(cd[2].count(',') + 1, 37);
    EXPECT_TRUE(cd[2].startsWith("10:15:30,ASSET,EUR,XX,"));
    const QList<QByteArray> cm = Rows("FCM_MBPData_16Dec2026.csv");
    ASSERT_EQ(cm.size(), 1);
    EXPECT_EQ(cm[0].count(',') + 1, 32);
}

// A symbol from the host holding a comma or a quote stays in its column.
TEST_F(DbSnapshotTest, ASymbolHoldingACommaStaysInItsColumn) {
    constexpr int32_t kOdd = 1003;
    Store(Contract(kOdd, "FUTCUR", "US,\"D\"", Expiry(2027, 1, 27)));
    Store(ComRec::MKT_INFO, Market(kOdd, 823450000, 10));
    CDbSnapshotRun run;
    run.Begin(Settings());
    ASSERT_EQ(run.TakeSnapshot(SnapAt(10, 15, 30)), CDbSnapshotRun::Done);
    run.Stop();
    const QList<QByteArray> cd = Rows("CD_MBPData_16Dec2026.csv");
    ASSERT_FALSE(cd.isEmpty());
    EXPECT_TRUE(cd[0].startsWith("10:15:30,FUTCUR,\"US,\"\"D\"\"\",27JAN2027,"))
        << cd[0].constData();
    EXPECT_EQ(CsvText::Split(cd[0]).size(), 37);
}

TEST_F(DbSnapshotTest, OnlyRecordsWhoseFiguresChangedGetANewRow) {
    MktInfoRecord future = Market(kSnapFuture, 823450000, 10);
    MktInfoRecord small = Market(kSnapSmall, 905000000, 11);
    Store(ComRec::MKT_INFO, future);
    Store(ComRec::MKT_INFO, small);
    // A capital-market token's books, stamped alike: each book keeps what was written for it.
    MktInfoRecord oddLot = Market(kSnapCM, 30000000, 12);
    Store(ComRec::MKT_INFO, oddLot);
    oddLot.bookType = 5;
    Store(ComRec::MKT_INFO, oddLot);
    CDbSnapshotRun run;
    run.Begin(Settings());
    ASSERT_EQ(run.TakeSnapshot(SnapAt(10, 0)), CDbSnapshotRun::Done);
    ASSERT_EQ(Rows("CD_MBPData_16Dec2026.csv").size(), 3);
    EXPECT_EQ(Rows("FCM_MBPData_16Dec2026.csv").size(), 2);

    // Same stamps: nothing. A new stamp with the same figures: nothing (the checksum). New
    // figures: a row.
    ASSERT_EQ(run.TakeSnapshot(SnapAt(10, 1)), CDbSnapshotRun::Done);
    future.exchangeTime = 20;
    Rewrite(future);
    small.exchangeTime = 21;
    small.lastTradedPrice = 905250000;
    Rewrite(small);
    ASSERT_EQ(run.TakeSnapshot(SnapAt(10, 2)), CDbSnapshotRun::Done);
    QList<QByteArray> rows = Rows("CD_MBPData_16Dec2026.csv");
    ASSERT_EQ(rows.size(), 4);
    EXPECT_TRUE(rows[3].startsWith("10:02:00,FUTCUR,EURINR,")) << rows[3].constData();
    EXPECT_TRUE(rows[3].contains(",90.5250,")) << rows[3].constData();

    // The asset's best prices from its depth broadcast leave its update time as it was; the
    // changed prices still give a row.
    AssetRecord asset{};
    ASSERT_EQ(gLocalDB->GetAssetInfoFromDB(kSnapAsset, &asset), 0);
    asset.bidPrice = 904800000;
    ASSERT_EQ(gLocalDB->WriteBidAskPriceFromCCILMBP(asset), 0);
    ASSERT_EQ(run.TakeSnapshot(SnapAt(10, 2, 30)), CDbSnapshotRun::Done);
    rows = Rows("CD_MBPData_16Dec2026.csv");
    ASSERT_EQ(rows.size(), 5);
    EXPECT_TRUE(rows[4].startsWith("10:02:30,ASSET,EUR,")) << rows[4].constData();
    EXPECT_TRUE(rows[4].contains(",90.4800,")) << rows[4].constData();

    // A new run writes every stamped record again, in overwrite mode into a file begun anew;
    // in append mode below the rows already there, without a second header.
    run.Stop();
    run.Begin(Settings());
    ASSERT_EQ(run.TakeSnapshot(SnapAt(10, 3)), CDbSnapshotRun::Done);
    run.Stop();
    EXPECT_EQ(Rows("CD_MBPData_16Dec2026.csv").size(), 3);
    run.Begin(Settings(false));
    ASSERT_EQ(run.TakeSnapshot(SnapAt(10, 4)), CDbSnapshotRun::Done);
    run.Stop();
    rows = Rows("CD_MBPData_16Dec2026.csv");
    EXPECT_EQ(rows.size(), 6);
    EXPECT_EQ(File("CD_MBPData_16Dec2026.csv").count("TimeOfLogging"), 1);
}

TEST_F(DbSnapshotTest, TheSelectedListLimitsTheRowsAndAFailedFileStopsTheRun) {
    Store(ComRec::MKT_INFO, Market(kSnapFuture, 823450000, 10));
    Store(ComRec::MKT_INFO, Market(kSnapSmall, 905000000, 11));
    CDbSnapshotRun::Settings s = Settings();
    s.selectedOnly = true;
    s.contracts = {{kSnapSmall, 1, 0}};
    CDbSnapshotRun run;
    run.Begin(s);
    ASSERT_EQ(run.TakeSnapshot(SnapAt(10, 0)), CDbSnapshotRun::Done);
    run.Stop();
    const QList<QByteArray> rows = Rows("CD_MBPData_16Dec2026.csv");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].startsWith("10:00:00,FUTCUR,EURINR,"));

    // The end time passed: the run stops and says so.
    run.Begin(Settings());
    EXPECT_EQ(run.TakeSnapshot(SnapAt(17, 1)), CDbSnapshotRun::Stopped);
    EXPECT_EQ(run.Status(), "End Time Reached");
    EXPECT_FALSE(run.Running());

    // A folder that cannot be written: the box, and the run ends.
    run.onOpenFailure = [&](const QString& text) { boxes.push_back(text); };
    CDbSnapshotRun::Settings blocked = Settings();
    blocked.cdFolder = QStringLiteral("C:\\snap\\blocked");
    run.Begin(blocked);
    EXPECT_EQ(run.TakeSnapshot(SnapAt(10, 0)), CDbSnapshotRun::Stopped);
    // The contracts' rows and then the assets' rows each try the file.
    EXPECT_EQ(boxes, std::vector<QString>(2, QStringLiteral("Unable to open F&O snapshot file")));
    EXPECT_FALSE(run.Running());

    // A disk that cannot take the snapshot's rows: the box, and the run ends without saying the
    // snapshot was taken.
    boxes.clear();
    const QString day = folder + QStringLiteral("/CD_MBPData_16Dec2026.csv");
    ASSERT_TRUE(QFile::remove(day));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), day));
    run.Begin(Settings());
    EXPECT_EQ(run.TakeSnapshot(SnapAt(10, 0)), CDbSnapshotRun::Stopped);
    EXPECT_EQ(boxes, std::vector<QString>{QStringLiteral("Unable to open F&O snapshot file")});
    EXPECT_EQ(run.Status(), QString());
    EXPECT_FALSE(run.Running());
}

TEST_F(DbSnapshotTest, ScheduleChecksAndTheStartDecision) {
    struct Case {
        int start, end, interval; // minutes of the day; seconds
        const char* refusal;
    };
    const Case cases[] = {
        {16 * 60, 16 * 60, 60, "End time should be more than Start time"},
        {10 * 60, 10 * 60 + 5, 0, "Please enter a time interval"},
        {10 * 60, 10 * 60 + 5, 360, "Time interval invalid for specified start and end time"},
        {10 * 60, 10 * 60 + 5, 300, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DbSnapshot::CheckTimes(SnapAt(0, c.start), SnapAt(0, c.end), c.interval),
                  QLatin1String(c.refusal))
            << c.start << " " << c.end << " " << c.interval;

    using D = DbSnapshot::StartDecision;
    const int64_t start = SnapAt(17, 0), end = SnapAt(18, 0);
    EXPECT_EQ(DbSnapshot::DecideStart(start, end, SnapAt(16, 50)).kind, D::Wait);
    EXPECT_EQ(DbSnapshot::DecideStart(start, end, SnapAt(16, 50)).waitMs, 600000);
    EXPECT_EQ(DbSnapshot::DecideStart(start, end, SnapAt(17, 30)).kind, D::BeginNow);
    EXPECT_EQ(DbSnapshot::DecideStart(start, end, SnapAt(18, 1)).kind, D::EndReached);
}

namespace {

SecurityListRow ListRow(std::array<const char*, 8> cells, int32_t id) {
    SecurityListRow row;
    for (size_t i = 0; i < cells.size(); ++i)
        row.cells[i] = QString::fromLatin1(cells[i]);
    row.id = id;
    return row;
}

} // namespace

TEST_F(DbSnapshotTest, TheSecurityListFileKeepsContractsAndAssets) {
    const QString path = QStringLiteral("C:\\snap\\MBP_List.csv");
    const std::vector<SecurityListRow> rows = {
        ListRow({"N", "FUTCUR", "USDINR", "", "27JAN2027", "", "", "US dollar"}, kSnapFuture),
        ListRow({"N", "OPTCUR", "USDINR", "", "27JAN2027", "83.0000", "CE", "USD, INR call"},
                kSnapOption),
        ListRow({"N", "ASSET", "EUR", "", "", "", "", ""}, kSnapAsset),
    };
    ASSERT_TRUE(SecurityListFile::Save(path, rows));
    EXPECT_TRUE(File("MBP_List.csv")
                    .startsWith("Market, Instrument, Symbol, Series, Expiry Date, Strike Price, "
                                "Option Type, Name\r\n"
                                "N,FUTCUR,USDINR,XX,27JAN2027,XX,XX,US dollar\r\n"));
    std::vector<SecurityListRow> back;
    ASSERT_TRUE(SecurityListFile::Load(path, &back));
    ASSERT_EQ(back.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(back[i].cells, rows[i].cells) << i;
        EXPECT_EQ(back[i].id, rows[i].id) << i;
    }

    // Lines the local database does not know, a lower-case market letter, a cut line and a
    // repeated contract are left out.
    QFile f(folder + QStringLiteral("/MBP_List.csv"));
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("o,FUTCUR,USDINR,XX,27JAN2027,XX,XX,lower case\r\n"
            "N,FUTCUR,GBPINR,XX,27JAN2027,XX,XX,unknown\r\n"
            "N,FUTCUR,USDINR\r\n"
            "N,FUTCUR,USDINR,xx,27JAN2027,xx,XX,again\r\n"
            "N,ASSET,JPY,XX,XX,XX,XX,XX\r\n");
    f.close();
    ASSERT_TRUE(SecurityListFile::Load(path, &back));
    EXPECT_EQ(back.size(), rows.size());

    // A folder that cannot be written: the save fails and the file keeps what it held.
    EXPECT_FALSE(SecurityListFile::Save(QStringLiteral("C:\\snap\\blocked\\MBP_List.csv"), rows));
    if (::geteuid() != 0) { // the owner of every folder ignores its permissions
        const QByteArray before = File("MBP_List.csv");
        ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        EXPECT_FALSE(SecurityListFile::Save(path, {rows[0]}));
        EXPECT_EQ(File("MBP_List.csv"), before);
    }
    EXPECT_FALSE(SecurityListFile::Load(QStringLiteral("C:\\snap\\none.csv"), &back));
}

// A name holding a comma, quotes or a line end stays in its column and loads back whole; a list
// an earlier version saved without quotes loads as it did, the rest of the line its name.
TEST_F(DbSnapshotTest, TheSecurityListKeepsNamesHoldingCommasAndQuotes) {
    const QString path = QStringLiteral("C:\\snap\\MBP_List.csv");
    const std::vector<SecurityListRow> rows = {
        ListRow({"N", "OPTCUR", "USDINR", "", "27JAN2027", "83.0000", "CE", "USD, \"INR\"\ncall"},
                kSnapOption),
        ListRow({"N", "FUTCUR", "USDINR", "", "27JAN2027", "", "", "US dollar"}, kSnapFuture),
    };
    ASSERT_TRUE(SecurityListFile::Save(path, rows));
    EXPECT_TRUE(
        File("MBP_List.csv")
            .endsWith("\r\nN,OPTCUR,USDINR,XX,27JAN2027,83.0000,CE,\"USD, \"\"INR\"\"\ncall\"\r\n"
                      "N,FUTCUR,USDINR,XX,27JAN2027,XX,XX,US dollar\r\n"));
    std::vector<SecurityListRow> back;
    ASSERT_TRUE(SecurityListFile::Load(path, &back));
    ASSERT_EQ(back.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(back[i].cells, rows[i].cells) << i;

    QFile f(folder + QStringLiteral("/MBP_List.csv"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Market, Instrument, Symbol, Series, Expiry Date, Strike Price, Option Type, Name\r\n"
            "N,FUTCUR,EURINR,XX,27JAN2027,XX,XX,Euro, old \"form\"\r\n");
    f.close();
    ASSERT_TRUE(SecurityListFile::Load(path, &back));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].id, kSnapSmall);
    EXPECT_EQ(back[0].cells[7], QStringLiteral("Euro, old \"form\""));
}

namespace {

class DbSnapshotDlgTest : public DbSnapshotTest {
protected:
    void SetUp() override {
        DbSnapshotTest::SetUp();
        CDBSnapshotDlg::s_fnNow = [this] { return now; };
        dialog = std::make_unique<win::Final<CDBSnapshotDlg>>(nullptr);
        Edit(CDBSnapshotDlg::IdCMPath)->setText(QStringLiteral("C:\\snap\\"));
        Edit(CDBSnapshotDlg::IdCDPath)->setText(QStringLiteral("C:\\snap"));
        Edit(CDBSnapshotDlg::IdSecurityFile)->setText(QStringLiteral("C:\\snap\\MBP_List.csv"));
        dialog->OnKillFocusSecurityFile();
    }
    void TearDown() override {
        dialog.reset();
        CDBSnapshotDlg::s_fnNow = {};
        DbSnapshotTest::TearDown();
    }
    template <class T = QWidget> T* Item(int id) const {
        return qobject_cast<T*>(win::GetDlgItem(dialog.get(), id));
    }
    QLineEdit* Edit(int id) const { return Item<QLineEdit>(id); }
    void Times(QTime start, QTime end, QTime interval) {
        Item<QTimeEdit>(CDBSnapshotDlg::IdStartTime)->setTime(start);
        Item<QTimeEdit>(CDBSnapshotDlg::IdEndTime)->setTime(end);
        Item<QTimeEdit>(CDBSnapshotDlg::IdInterval)->setTime(interval);
    }
    QString Button() const { return Item<QPushButton>(CDBSnapshotDlg::IdStart)->text(); }

    int64_t now = SnapAt(16, 50);
    std::unique_ptr<win::Final<CDBSnapshotDlg>> dialog;
};

} // namespace

TEST_F(DbSnapshotDlgTest, TheScheduleWaitsRunsAndStops) {
    Store(ComRec::MKT_INFO, Market(kSnapFuture, 823450000, 10));
    // A first opening: the trading day from 09:00 to 17:00, one snapshot a minute, the day's file
    // begun anew.
    EXPECT_EQ(Item<QTimeEdit>(CDBSnapshotDlg::IdStartTime)->time(), QTime(9, 0));
    EXPECT_EQ(Item<QTimeEdit>(CDBSnapshotDlg::IdEndTime)->time(), QTime(17, 0));
    EXPECT_EQ(Item<QTimeEdit>(CDBSnapshotDlg::IdInterval)->time(), QTime(0, 1, 0));
    EXPECT_TRUE(Item<QAbstractButton>(CDBSnapshotDlg::IdOverwrite)->isChecked());
    // Idle -> waiting: the start ten minutes ahead.
    Times(QTime(17, 0), QTime(18, 0), QTime(0, 1, 0));
    dialog->OnOK();
    EXPECT_TRUE(dialog->Waiting());
    EXPECT_EQ(dialog->StatusText(), "Waiting for start time....");
    EXPECT_EQ(Button(), "&Stop");
    EXPECT_FALSE(Edit(CDBSnapshotDlg::IdCDPath)->isEnabled());
    // Waiting -> running: the wait's timer.
    now = SnapAt(17, 0);
    dialog->OnTimer(CDBSnapshotDlg::kWaitTimer);
    EXPECT_TRUE(dialog->Running());
    EXPECT_EQ(dialog->StatusText(), "Last Snapshot Taken at 17:00:00");
    EXPECT_EQ(Rows("CD_MBPData_16Dec2026.csv").size(), 2); // the future and the asset
    // "E&xit" while running only hides the dialog: the schedule goes on.
    dialog->show();
    dialog->reject();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(dialog->Running());
    EXPECT_EQ(Button(), "&Stop");
    // Running -> idle.
    dialog->OnOK();
    EXPECT_FALSE(dialog->Running());
    EXPECT_EQ(Button(), "&Start");
    EXPECT_EQ(dialog->StatusText(), "");
    EXPECT_TRUE(Edit(CDBSnapshotDlg::IdCDPath)->isEnabled());

    // A start already past runs at once; the end passed at a tick stops the run.
    now = SnapAt(17, 30);
    dialog->OnOK();
    EXPECT_TRUE(dialog->Running());
    now = SnapAt(18, 1);
    dialog->OnTimer(CDBSnapshotDlg::kSnapshotTimer);
    EXPECT_FALSE(dialog->Running());
    EXPECT_EQ(dialog->StatusText(), "End Time Reached");
    // An end already past leaves the dialog idle.
    dialog->OnOK();
    EXPECT_FALSE(dialog->Running());
    EXPECT_FALSE(dialog->Waiting());
    EXPECT_EQ(dialog->StatusText(), "End Time Reached");
    EXPECT_TRUE(m_boxes->Boxes().empty());
    // The settings as they are kept: the CD folder with its backslash added.
    EXPECT_EQ(dialog->SettingsValue(),
              "17:00|18:00|01:00|C:\\snap\\MBP_List.csv|C:\\snap\\|C:\\snap\\|O|0");
}

// A click on a field of a picker (the minutes, the seconds) and two digits typed: the field takes
// them, as the system's picker does.
TEST_F(DbSnapshotDlgTest, DigitsTypedAfterAClickReplaceTheClickedField) {
    struct Case {
        int picker;
        int field;
        const char16_t* typed;
        QTime expected;
    };
    const Case cases[] = {
        {CDBSnapshotDlg::IdStartTime, 0, u"10", QTime(10, 0)},
        {CDBSnapshotDlg::IdEndTime, 1, u"45", QTime(17, 45)},
        {CDBSnapshotDlg::IdInterval, 0, u"02", QTime(0, 2, 0)},
        {CDBSnapshotDlg::IdInterval, 1, u"30", QTime(0, 2, 30)},
    };
    dialog->show();
    for (const Case& c : cases) {
        TypeIntoPickerField(Item<QTimeEdit>(c.picker), c.field, c.typed);
        EXPECT_EQ(Item<QTimeEdit>(c.picker)->time(), c.expected)
            << c.picker << " field " << c.field;
    }
}

TEST_F(DbSnapshotDlgTest, OpenedAfterTheCloseItStillHoldsTheDayAndItsHeadingsReadWhole) {
    now = SnapAt(20, 14);
    dialog.reset();
    dialog = std::make_unique<win::Final<CDBSnapshotDlg>>(nullptr);
    EXPECT_LT(Item<QTimeEdit>(CDBSnapshotDlg::IdStartTime)->time(),
              Item<QTimeEdit>(CDBSnapshotDlg::IdEndTime)->time());
    for (const int id : {CDBSnapshotDlg::IdSearchResults, CDBSnapshotDlg::IdSelectedList}) {
        const auto* list = Item<QTreeWidget>(id);
        ASSERT_NE(list, nullptr) << id;
        for (int c = 0; c < list->columnCount(); ++c)
            EXPECT_GE(list->columnWidth(c), list->header()->sectionSizeHint(c))
                << list->headerItem()->text(c).toStdString();
    }
    dialog->show();
    SaveGrab(dialog->grab().toImage(), "db-snapshot.png");
}

TEST_F(DbSnapshotDlgTest, SettingsThatCannotRunAreRefused) {
    Times(QTime(16, 0), QTime(16, 0), QTime(0, 1, 0));
    dialog->OnOK();
    Times(QTime(17, 0), QTime(18, 0), QTime(0, 1, 0));
    Edit(CDBSnapshotDlg::IdSecurityFile)->setText(QStringLiteral("MBP_List.csv"));
    dialog->OnKillFocusSecurityFile();
    dialog->OnOK();
    Edit(CDBSnapshotDlg::IdSecurityFile)->setText(QStringLiteral("C:\\snap\\MBP_List.csv"));
    dialog->OnKillFocusSecurityFile();
    Edit(CDBSnapshotDlg::IdCDPath)->setText(QStringLiteral("C:\\nowhere"));
    dialog->OnOK();
    const std::vector<win::MessageBoxRecord> boxes = m_boxes->Boxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, "End time should be more than Start time");
    EXPECT_EQ(boxes[1].text, "Invalid Security File Name");
    EXPECT_EQ(boxes[2].text, "The specified FNO path does not exist.");
    EXPECT_FALSE(dialog->Running());
    EXPECT_FALSE(dialog->Waiting());
}

TEST_F(DbSnapshotDlgTest, TheSearchLeavesOutTokensUpToAThousandAndTheListIsSaved) {
    Item<QCheckBox>(CDBSnapshotDlg::IdSelectedOnly)->click();
    EXPECT_EQ(dialog->StatusText(), "");
    dialog->OnSearch();
    QTreeWidget* results = dialog->SearchResults();
    QStringList found;
    for (int i = 0; i < results->topLevelItemCount(); ++i)
        found << results->topLevelItem(i)->text(0) + QLatin1Char(' ') +
                     results->topLevelItem(i)->text(1) + QLatin1Char(' ') +
                     results->topLevelItem(i)->text(2);
    EXPECT_EQ(found, QStringList({"N FUTCUR USDINR", "N OPTCUR USDINR", "N ASSET EUR"}));
    dialog->OnAddAll();
    EXPECT_EQ(dialog->StatusText(), "3 Item(s) Added");
    dialog->OnAddAll();
    EXPECT_EQ(dialog->StatusText(), "0 Item(s) Added");

    dialog->OnSaveFile();
    EXPECT_EQ(dialog->StatusText(), "Security File Saved");
    dialog->OnRemoveAll();
    EXPECT_EQ(dialog->StatusText(), "3 Item(s) Removed");
    EXPECT_EQ(dialog->LoadSecurityFile(QStringLiteral("C:\\snap\\MBP_List.csv")), 3);

    // A list that cannot be written says so.
    Edit(CDBSnapshotDlg::IdSecurityFile)
        ->setText(QStringLiteral("C:\\snap\\blocked\\MBP_List.csv"));
    dialog->OnSaveFile();
    EXPECT_EQ(dialog->StatusText(), "Security File Not Saved");
}
