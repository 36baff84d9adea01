// The market-watch store window: the store rebuilt at logon, the store file written and read
// back (its damaged forms too), market watches saved, closed and deleted, and the broadcast
// values kept for the market watches.

#include "tests/marketwatch/MarketWatchTestSupport.h"
#include "tests/platform/WinTestSupport.h"

#include "platform/win/VirtualKeys.h"
#include "protocol/Wire.h"

#include <QFileInfo>

#include <functional>

using namespace mwtest;

namespace {

class MktWatchDBHandlerTest : public MarketWatchTest {
protected:
    // The user's market watches as the last logon left them in the user settings.
    static void Panes(std::initializer_list<std::tuple<int, int, const char*>> watches) {
        Registry(watches);
        ASSERT_TRUE(CAppSettings().WritePaneInfo(kMarketCD));
        gHandler.m_MarketWatchRegistry = MarketWatchRegistry();
    }
    // The store of the current market emptied, as a damaged database would leave it.
    static void EmptyTheStore() {
        for (int file : {6, 40, 5, 38, 39})
            gLocalDB->InitializeDbFile(file, 1, kMarketCD, 1, -1);
    }
    // The rows of a market watch that hold something: {row, type, token, second, flag}.
    using Row = std::array<int32_t, 5>;
    static std::vector<Row> Rows(int id) {
        std::vector<Row> rows;
        for (const MwListRecord& e : Entries(id))
            if (e.token > 0)
                rows.push_back({e.rowIndex, e.marketType, e.token, e.secondToken, e.rowFlag});
        return rows;
    }
    QByteArray TakeLog() {
        const QByteArray log = Log();
        QFile::remove(workFolder() + QStringLiteral("/appln.log"));
        return log;
    }
    // A host message of the store's broadcasts: header in local order, body as given.
    static QByteArray Broadcast(int16_t code, const QByteArray& body, int16_t headerCount = 0) {
        QByteArray m(40, '\0');
        const int16_t length = int16_t(40 + body.size());
        std::memcpy(m.data() + 10, &code, 2);
        std::memcpy(m.data() + 12, &headerCount, 2);
        std::memcpy(m.data() + 38, &length, 2);
        return m + body;
    }
    static QByteArray Be16(int v) {
        QByteArray b(2, '\0');
        Wire::PutU16(reinterpret_cast<uint8_t*>(b.data()), uint16_t(v));
        return b;
    }
    static QByteArray Be32(int32_t v) {
        QByteArray b(4, '\0');
        Wire::PutU32(reinterpret_cast<uint8_t*>(b.data()), uint32_t(v));
        return b;
    }
    // A 26-byte ticker record: token, type, fill price and volume, open interest and its range.
    static QByteArray Ticker(int32_t token, int32_t oi) {
        return Be32(token) + Be16(1) + Be32(0) + Be32(0) + Be32(oi) + Be32(oi + 5) + Be32(oi - 5);
    }
    void Send(const QByteArray& message, int market = kMarketCD) {
        ASSERT_EQ(gHandler.PostDataMessage(store->GetSafeHwnd(), Msg::HostMessage, uint16_t(market),
                                           message.constData(), int(message.size())),
                  1);
        for (int i = 0; i < 3; ++i)
            wintest::DeliverPosted();
    }
    // The rows a market watch shows, by place on the screen, as the store keeps them.
    static std::vector<Row> Shown(CMarketWatch* watch) {
        std::vector<Row> rows;
        const std::vector<int>& order = watch->GetGrid()->GetRowOrderArray();
        for (int place = 0; place < int(order.size()); ++place) {
            const int row = order[size_t(place)];
            if (watch->GetRowToken(row) == 0) continue;
            const int kind = watch->GetRowKind(row);
            const bool pair = kind == MW::Kind::Spread || kind == MW::Kind::CrossCurrency;
            rows.push_back({place, kind, watch->GetRowToken(row), watch->GetSecondToken(row),
                            pair ? watch->GetLegType(row) : 0});
        }
        return rows;
    }
    // A key of the grid as the grid reports it to the market watch.
    static void GridKey(CMarketWatch* watch, int code, int key) {
        NMGRID nm{};
        nm.hdr = {watch->GetGrid()->GetSafeHwnd(), MW::kGridId, win::UINT(code)};
        nm.extra = key;
        win::SendMessage(watch->GetSafeHwnd(), win::WM_NOTIFY, MW::kGridId,
                         reinterpret_cast<win::LPARAM>(&nm));
    }
    static int32_t OpenInterest(int32_t token) {
        TmpOrdValueRecord values{};
        return gLocalDB->GetTmpOrdValue(token, &values) == 0 ? values.value[2] : -999;
    }
};

constexpr char kHeader[] = "ZovaPlusMW\t101\n";

} // namespace

TEST_F(MktWatchDBHandlerTest, AFirstLogonFillsTheStoreWithSpareRowsAndFreeEntries) {
    // No pane list yet: whatever the store file holds is not read.
    WriteStoreFile(QByteArray(kHeader) + "1\t0\t1\t35001\t0\t0\n");
    CMarketWatch::MarkSettingsSaved(kMarketCD);
    ASSERT_TRUE(CMarketWatch::TempFileExists(kMarketCD));
    OpenStore();
    EXPECT_EQ(Count(IdvRec::MW_ROW, kMarketCD), 500);
    EXPECT_EQ(Count(IdvRec::MW_LIST, kMarketCD), 1000); // two market watches of 500 entries
    EXPECT_TRUE(Rows(1).empty());
    MwRowRecord spare{};
    EXPECT_EQ(gLocalDB->GetSubSectorRecord({0, -1, {}, 0}, &spare, kMarketCD), 0);
    EXPECT_STREQ(spare.instrument, "******");
    EXPECT_EQ(gHandler.m_MarketWatchRegistry.entries[0], (std::array<int, 2>{1, 0}));
    EXPECT_FALSE(CMarketWatch::TempFileExists(kMarketCD));
}

TEST_F(MktWatchDBHandlerTest, TheStoreFileRoundTripsWithSpreadAndCrossCurrencyRows) {
    Panes({{1, 4, "MW1"}, {2, 1, "Rupee"}});
    const QByteArray file = QByteArray(kHeader) + "1\t0\t1\t35001\t0\t0\n"
                                                  "1\t1\t5\t35001\t35003\t2\n"
                                                  "1\t2\t7\t35001\t35003\t1\n"
                                                  "1\t3\t6\t12\t0\t0\n"
                                                  "2\t0\t1\t35002\t0\t0\n";
    WriteStoreFile(file);
    OpenStore();
    EXPECT_EQ(Rows(1), (std::vector<Row>{{0, 1, kFuture, 0, 0},
                                         {1, 5, kFuture, kFuture2, 2},
                                         {2, 7, kFuture, kFuture2, 1},
                                         {3, 6, kAsset, 0, 0}}));
    EXPECT_EQ(Rows(2), (std::vector<Row>{{0, 1, kOption, 0, 0}}));
    // Its end writes the file again, read-only.
    CloseStore();
    EXPECT_EQ(ReadStoreFile(), file);
    constexpr QFile::Permissions kWrite =
        QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther; // as stored, whoever reads
    EXPECT_FALSE(QFileInfo(zfs::NativePath(StoreFile())).permissions() & kWrite);
    EXPECT_TRUE(Log().isEmpty());
}

TEST_F(MktWatchDBHandlerTest, AnOldVersionFileIsRead) {
    Panes({{1, 2, "MW1"}});
    WriteStoreFile("ZovaPlusMW\t100\n9\t1\t0\t1\t35001\t77\n9\t1\t1\t5\t35001\t35003\n");
    OpenStore();
    EXPECT_EQ(Rows(1), (std::vector<Row>{{0, 1, kFuture, 0, 0}, {1, 5, kFuture, kFuture2, 1}}));
}

TEST_F(MktWatchDBHandlerTest, DamagedFilesAreReadWithinBoundsAndTheirBadLinesNamed) {
    Panes({{1, 6, "MW1"}});
    struct Case {
        const char* what;
        QByteArray text;
        std::vector<int> rows; // stored rows of market watch 1
        const char* log;       // in the application log; null: nothing
    };
    const Case cases[] = {
        {"another tag", "OTHER\t101\n1\t0\t1\t35001\t0\t0\n", {}, nullptr},
        {"an unknown version", "ZovaPlusMW\t102\n1\t0\t1\t35001\t0\t0\n", {}, "unknown version"},
        {"bad lines",
         "ZovaPlusMW\t101\r\n1\t0\t1\t35001\t0\t0\r\nnot a line\n1\t1\t1\t35002\n"
         "1\t2\t8\t35001\t0\t0\n1\t501\t1\t35001\t0\t0\n1\t3\t1\t-5\t0\t0\n3\t5\t1\t35001\t0\t0\n"
         "1\t1\t1\t99999999999\t0\t0\n\n1\t4\t1\t35003\t0\t0",
         {0, 4},
         "skipped line 3, 4, 5, 6, 7, 8, 9"},
        {"a file too large", QByteArray(kHeader) + QByteArray(2 << 20, '1'), {}, "too large"},
        {"an empty file", QByteArray(), {}, nullptr},
    };
    for (const Case& c : cases) {
        EmptyTheStore();
        WriteStoreFile(c.text);
        OpenStore();
        std::vector<int> rows;
        for (const Row& r : Rows(1))
            rows.push_back(r[0]);
        EXPECT_EQ(rows, c.rows) << c.what;
        const QByteArray log = TakeLog();
        if (c.log)
            EXPECT_TRUE(log.contains(c.log)) << c.what << ": " << log.toStdString();
        else
            EXPECT_TRUE(log.isEmpty()) << c.what << ": " << log.toStdString();
        CloseStore();
    }
}

TEST_F(MktWatchDBHandlerTest, EveryRowIsLookedUpItselfAndAnAssetRowAddedOnce) {
    Panes({{1, 4, "MW1"}});
    // Row 1 names a contract that is gone, after a row whose contract exists; row 2 is an asset
    // after a successful lookup; row 3 a contract of another market kind that exists.
    WriteStoreFile(QByteArray(kHeader) + "1\t0\t1\t35001\t0\t0\n1\t1\t2\t99999\t0\t0\n"
                                         "1\t2\t6\t12\t0\t0\n1\t3\t3\t35002\t0\t0\n");
    OpenStore();
    EXPECT_EQ(Rows(1), (std::vector<Row>{
                           {0, 1, kFuture, 0, 0}, {2, 6, kAsset, 0, 0}, {3, 3, kOption, 0, 0}}));
    const std::vector<MwListRecord> entries = Entries(1);
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                            [](const MwListRecord& e) { return e.rowIndex == 2; }),
              1);
}

TEST_F(MktWatchDBHandlerTest, AnotherMarketsFileIsWrittenFromThatMarketsStore) {
    InstallSchemaFile(QStringLiteral("User7CM"), RealSchema(DbFiles::kIndividualSchema));
    Open("User7CM", kMarketCM);
    gApp.m_Sessions[kMarketCM].m_nUserId = kUserId;
    OpenStore();
    Registry({{1, 1, "MW1"}, {2, 1, "MW2"}});
    const MwListRecord cm{2, 0, kFuture2, 1, {}, 0, 0};
    const MwListRecord cd{2, 0, kFuture, 1, {}, 0, 0};
    ASSERT_EQ(gLocalDB->AddMwListRecord(&cm, 0, kMarketCM), 0);
    ASSERT_EQ(gLocalDB->AddMwListRecord(&cd, 0, kMarketCD), 0);

    // Deleting market watch 1 of the capital market rewrites that market's file.
    MWStoreRequest request{0, 1, 1, 0, 1, 0, 0, kMarketCM};
    EXPECT_EQ(win::SendMessage(store->GetSafeHwnd(), Msg::MarketWatchStore,
                               reinterpret_cast<win::WPARAM>(&request), 0),
              1);
    EXPECT_EQ(ReadStoreFile(kMarketCM), QByteArray(kHeader) + "2\t0\t1\t35003\t0\t0\n");
    EXPECT_EQ(gHandler.FindMarketWatch(1), -1);
    QString panes;
    CAppSettings().ReadUserValue(QStringLiteral("PaneInfo"), panes, kMarketCM);
    EXPECT_EQ(panes, QStringLiteral("2,1,MW2"));
}

TEST_F(MktWatchDBHandlerTest, MarketWatchesAreSavedClosedReopenedAndDeleted) {
    OpenStore();
    CMarketWatch* watch = OpenWatch();
    ASSERT_EQ(watch->GetMarketWatchId(), 1);
    ASSERT_EQ(watch->AddContractRow(KeyOf(kFuture), 0, 0, 1, 0, nullptr), 0);
    ASSERT_EQ(watch->AddContractRow(KeyOf(kOption), 2, 0, 1, 0, nullptr), 0);
    ASSERT_EQ(watch->AddSpreadRow(3, kFuture, kFuture2, 2), 0);
    for (int i = 0; i < 3; ++i)
        wintest::DeliverPosted();
    // Each row is stored with its row record beside the spare ones; the market watch keeps its
    // entry.
    EXPECT_EQ(Rows(1),
              (std::vector<Row>{
                  {0, 1, kFuture, 0, 0}, {2, 1, kOption, 0, 0}, {3, 5, kFuture, kFuture2, 2}}));
    EXPECT_EQ(Count(IdvRec::MW_ROW, kMarketCD), 503);
    EXPECT_EQ(gHandler.GetMarketWatchRows(1), 4);

    // Closed: the rows with their snapshots, and the id turns negative.
    watch->GetGrid()->SetItemText(0, MW::Col::BuyPrice, QStringLiteral("82.3450"), 0);
    CMarketWatch::Process().closeRequested = 1;
    CloseWatch(watch);
    MwRowRecord snapshot{};
    ASSERT_EQ(gLocalDB->GetSubSectorRecord({kFuture, 1, {}, 0}, &snapshot, kMarketCD), 0);
    EXPECT_EQ(snapshot.column11, 823450000);
    EXPECT_STREQ(snapshot.symbol, "USDINR");
    EXPECT_EQ(gLocalDB->GetSubSectorRecord({kFuture, 5, {}, kFuture2}, &snapshot, kMarketCD), 0);
    EXPECT_EQ(gHandler.m_MarketWatchRegistry.entries[0], (std::array<int, 2>{-1, 4}));

    // Reopened by name, it loads its rows back.
    CMarketWatch::Process().nameToOpen = QStringLiteral("MW1");
    watch = OpenWatch();
    ASSERT_EQ(watch->GetMarketWatchId(), 1);
    EXPECT_EQ(watch->GetRowToken(0), kFuture);
    EXPECT_EQ(watch->GetRowToken(2), kOption);
    EXPECT_EQ(watch->GetRowKind(3), MW::Kind::Spread);
    EXPECT_EQ(watch->GetLegType(3), 2);

    // A plain end keeps the market watch with its rows as the grid has them.
    watch->ClearRow(2);
    CloseWatch(watch);
    EXPECT_EQ(Rows(1), (std::vector<Row>{{0, 1, kFuture, 0, 0}, {3, 5, kFuture, kFuture2, 2}}));
    EXPECT_EQ(gHandler.GetMarketWatchRows(1), 4);

    // Deleted: no rows and no registry entry are left.
    watch = OpenWatch();
    CMarketWatch::Process().deleteRequested = 1;
    CloseWatch(watch);
    EXPECT_TRUE(Rows(1).empty());
    EXPECT_EQ(gHandler.FindMarketWatch(1), -1);
}

// What the dealer does to the rows is in the store as soon as he has done it, each row with its
// row record, so that a program killed at any moment comes back with the rows in their places.
TEST_F(MktWatchDBHandlerTest, EveryRowChangeIsStoredAtOnceAndSurvivesAKill) {
    OpenStore();
    CMarketWatch* watch = OpenWatch();
    ASSERT_EQ(watch->GetMarketWatchId(), 1);
    CGGrid* grid = watch->GetGrid();
    // Typed rows take no local picture: their quotes are asked of the host.
    const auto typed = [&](int32_t token, int row) {
        return watch->AddContractRow(KeyOf(token), row, 0, 1, 0, watch);
    };
    const struct {
        const char* what;
        std::function<void()> act;
    } steps[] = {
        {"a contract typed into the first row", [&] { ASSERT_EQ(typed(kFuture, 0), 0); }},
        {"a contract typed below an empty row", [&] { ASSERT_EQ(typed(kFuture2, 2), 0); }},
        {"a contract typed into the empty row", [&] { ASSERT_EQ(typed(kOption, 1), 0); }},
        {"a spread", [&] { ASSERT_EQ(watch->AddSpreadRow(3, kFuture, kFuture2, 2), 0); }},
        {"a cross-currency pair",
         [&] { ASSERT_EQ(watch->AddCrossCurrencyRow(4, kFuture, kFuture2, 1), 0); }},
        {"the first row's quote", [&] { watch->SnapshotRowByToken(0, 0, 0, 1, 0); }},
        {"the keypad star on the third row",
         [&] {
             grid->SelectRow(2);
             GridKey(watch, GridNotify::KeyUp, win::VK_MULTIPLY);
         }},
        {"a row inserted above the second and typed",
         [&] {
             grid->SelectRow(1);
             GridKey(watch, GridNotify::KeyUp, win::VK_INSERT);
             const int inserted = grid->GetCurRow();
             ASSERT_EQ(grid->GetRowPosition(inserted), 1);
             ASSERT_EQ(typed(kFuture2, inserted), 0);
             grid->EndRowEdit(0);
         }},
    };
    for (const auto& step : steps) {
        step.act();
        for (int i = 0; i < 3; ++i)
            wintest::DeliverPosted();
        const std::vector<Row> shown = Shown(watch);
        EXPECT_EQ(Rows(1), shown) << step.what;
        for (const Row& r : shown) {
            MwRowRecord record{};
            EXPECT_EQ(
                gLocalDB->GetSubSectorRecord({r[2], int16_t(r[1]), {}, r[3]}, &record, kMarketCD),
                0)
                << step.what << ": the row record of row " << r[0];
        }
        EXPECT_GE(gHandler.GetMarketWatchRows(1), shown.back()[0] + 1) << step.what;
    }
    const std::vector<Row> before = Shown(watch);
    ASSERT_EQ(before, (std::vector<Row>{{0, 1, kFuture, 0, 0},
                                        {1, 1, kFuture2, 0, 0},
                                        {2, 1, kOption, 0, 0},
                                        {4, 5, kFuture, kFuture2, 2},
                                        {5, 7, kFuture, kFuture2, 1}}));

    // Killed: neither the market watch nor the store window stores anything more, and the
    // store file keeps what the last logoff wrote (nothing).
    gApp.m_WindowKinds.Unregister(kWndMktWatchDBHandler, gApp.m_WindowKinds.FindWindowIndex(
                                                             kWndMktWatchDBHandler, store.get()));
    CloseWatch(watch);
    CloseStore();
    zfs::MakeWritable(StoreFile());
    ASSERT_TRUE(QFile::remove(zfs::NativePath(StoreFile())));

    // The next start: the pane list from the settings, the store kept as it is, the rows loaded.
    gHandler.m_MarketWatchRegistry = MarketWatchRegistry();
    CMarketWatch::Process() = CMarketWatch::Shared();
    OpenStore();
    watch = OpenWatch();
    EXPECT_EQ(Shown(watch), before);
    SaveGrab(watch->GetFrame()->grab().toImage(), "marketwatch-after-kill.png");
}

// The pane list in the settings follows the market watches as the dealer makes, names and closes
// them, not only when he logs off.
TEST_F(MktWatchDBHandlerTest, ThePaneListFollowsTheMarketWatchesAtOnce) {
    const auto panes = [] {
        QString text;
        CAppSettings().ReadUserValue(QStringLiteral("PaneInfo"), text, kMarketCD);
        return text;
    };
    OpenStore();
    CMarketWatch* first = OpenWatch();
    CMarketWatch* second = OpenWatch();
    ASSERT_EQ(second->GetMarketWatchId(), 2);
    EXPECT_EQ(panes(), QStringLiteral("1,0,MW1:2,1,MW2"));
    ASSERT_EQ(second->SetCaption(QStringLiteral("Rupee")), 1);
    EXPECT_EQ(panes(), QStringLiteral("1,0,MW1:2,1,Rupee"));
    CMarketWatch::Process().closeRequested = 1;
    CloseWatch(first);
    EXPECT_EQ(panes(), QStringLiteral("-1,1,MW1:2,1,Rupee"));
}

TEST_F(MktWatchDBHandlerTest, BroadcastValuesAreKeptWithinTheirMessages) {
    OpenStore();
    // Ticker records: the count claims five, the message holds two.
    Send(Broadcast(7202, Be16(5) + Ticker(kFuture, 100) + Ticker(kOption, 200)));
    EXPECT_EQ(OpenInterest(kFuture), 100);
    EXPECT_EQ(OpenInterest(kOption), 200);
    // The underlying open interest counts its records in the header; one is there.
    Send(Broadcast(7130, Be32(kAsset) + Be32(7000), 100));
    EXPECT_EQ(OpenInterest(kAsset), 7000);
    // A round-robin record cut short is not read; a whole one keeps its open interest.
    Send(Broadcast(7201, Be16(3) + Be32(kFuture2) + QByteArray(40, '\0')));
    EXPECT_EQ(OpenInterest(kFuture2), -999);
    Send(Broadcast(7201, Be16(1) + Be32(kFuture2) + QByteArray(78, '\0') + Be32(55)));
    EXPECT_EQ(OpenInterest(kFuture2), 55);
    // The capital market's tickers are not kept.
    Send(Broadcast(7202, Be16(1) + Ticker(kFuture, 300)), kMarketCM);
    EXPECT_EQ(OpenInterest(kFuture), 100);
    EXPECT_TRUE(Boxes().empty());

    // The settings save writes the pane list for its reasons.
    Registry({{1, 9, "Nine"}});
    for (int reason : {3, 4}) {
        win::SendMessage(store->GetSafeHwnd(), Msg::SaveUserSettings, kMarketCD, reason);
        QString panes;
        CAppSettings().ReadUserValue(QStringLiteral("PaneInfo"), panes, kMarketCD);
        EXPECT_EQ(panes.contains(QStringLiteral("Nine")), reason == 4) << reason;
    }
}
