// The market watch's messages: the bulk adds from the list pages (one item per turn of the
// event loop, ending at the row limit or with the page), the selection of a contract and the
// settings save.

#include "tests/marketwatch/MarketWatchLiveTestSupport.h"
#include "tests/platform/WinTestSupport.h"

#include "platform/win/MessageQueue.h"

#include <QDialog>

using namespace mwtest;

namespace {

using namespace MW::Col;

// The security list page as the market watch reads it.
class ListPage : public QDialog, public CMarketWatch::CContractSource {
public:
    std::vector<int32_t> SelectedTokens() const override { return selected; }
    std::vector<int32_t> PortfolioTokens() const override { return portfolio; }
    std::vector<int32_t> selected;
    std::vector<int32_t> portfolio;
};

// A heap list for 1293, 1302 or 1308, from a page or none.
MarketWatchAddList* AddList(std::initializer_list<MarketWatchAddList::Item> items,
                            QWidget* page = nullptr) {
    auto* list = new MarketWatchAddList;
    list->items = items;
    list->source = page;
    return list;
}

int FilledRows(const CMarketWatch* watch) {
    int n = 0;
    for (int r = 0; r < int(watch->GetGrid()->GetRowCount()); ++r)
        n += watch->GetRowToken(r) != 0;
    return n;
}

// Hands the market watch the messages posted to it, then runs its bulk adds to their ends.
void RunBulkAdds(CMarketWatch* watch) {
    ASSERT_TRUE(wintest::DeliverPosted());
    ASSERT_TRUE(wintest::PumpUntil([&] { return watch->PendingBulkAdds() == 0; }, 5000));
}

} // namespace

TEST_F(MarketWatchLiveTest, BulkAddsOfEveryKind) {
    CMarketWatch* watch = OpenWatch();
    ASSERT_NE(watch, nullptr);
    ListPage page;
    page.show();
    page.selected = {kFuture, kOption, 99999, kFuture};
    page.portfolio = {kFuture2};
    CMarketWatch::SetContractSource(&page);
    watch->GetGrid()->SelectRow(0, 1);
    const win::HWND hwnd = watch->GetSafeHwnd();

    win::PostMessage(hwnd, Msg::ContractsDropped, 0, 0);
    win::PostMessage(hwnd, Msg::AddPortfolioContracts, 0, 0);
    win::PostMessage(hwnd, Msg::AddSpreadRows, 0,
                     reinterpret_cast<win::LPARAM>(
                         AddList({{kFuture, kFuture2, 1}, {kFuture, 55555, 1}}, &page)));
    win::PostMessage(hwnd, Msg::AddAssetRows, 0,
                     reinterpret_cast<win::LPARAM>(AddList({{kAsset, 0, 0}})));
    win::PostMessage(hwnd, Msg::AddCrossCurrencyRows, 0,
                     reinterpret_cast<win::LPARAM>(AddList({{kFuture, kFuture2, 0}})));
    // A message handled while an add runs does not wait for it.
    EXPECT_EQ(watch->PendingBulkAdds(), 0u);
    EXPECT_TRUE(wintest::PumpUntil([&] { return watch->PendingBulkAdds() >= 4; }, 5000));
    RunBulkAdds(watch);
    CMarketWatch::SetContractSource(nullptr);

    struct Row {
        int32_t token;
        int kind;
    };
    const Row rows[] = {{kFuture, 1},
                        {kOption, 1},
                        {kFuture, 1},
                        {kFuture2, 1},
                        {kFuture, MW::Kind::Spread},
                        {kAsset, MW::Kind::Asset},
                        {kFuture, MW::Kind::CrossCurrency}};
    for (int r = 0; r < int(std::size(rows)); ++r) {
        EXPECT_EQ(watch->GetRowToken(r), rows[r].token) << r;
        EXPECT_EQ(watch->GetRowKind(r), rows[r].kind) << r;
    }
    EXPECT_EQ(FilledRows(watch), int(std::size(rows)));
    // "Security Already Set Up" once for the add that met its contract twice.
    EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(MarketWatchLiveTest, BulkAddsEndWithTheirPageTheWindowOrTheRowLimit) {
    CMarketWatch* watch = OpenWatch();
    ASSERT_NE(watch, nullptr);
    const win::HWND hwnd = watch->GetSafeHwnd();
    watch->GetGrid()->SelectRow(0, 1);
    std::vector<MarketWatchAddList::Item> assets(20, {kAsset, 0, 0});

    // The page closes after the first row: the add ends there, the row stays.
    auto page = std::make_unique<QDialog>();
    page->show();
    auto* list = new MarketWatchAddList{assets, page.get()};
    win::PostMessage(hwnd, Msg::AddAssetRows, 0, reinterpret_cast<win::LPARAM>(list));
    ASSERT_TRUE(wintest::PumpUntil([&] { return FilledRows(watch) >= 1; }, 5000));
    page.reset();
    RunBulkAdds(watch);
    const int added = FilledRows(watch);
    EXPECT_GE(added, 1);
    EXPECT_LT(added, 20);

    // At the last row of the grid's limit the add ends with the box.
    watch->GetGrid()->SetRowCount(MW::kMaxRows);
    watch->GetGrid()->SelectRow(MW::kMaxRows - 2, 1);
    win::PostMessage(hwnd, Msg::AddAssetRows, 0,
                     reinterpret_cast<win::LPARAM>(new MarketWatchAddList{assets, nullptr}));
    RunBulkAdds(watch);
    EXPECT_EQ(FilledRows(watch), added + 2);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes().back().first, MW::kRowLimit);

    // A market watch closed during an add: the rest of the add goes with it.
    win::PostMessage(hwnd, Msg::AddAssetRows, 0,
                     reinterpret_cast<win::LPARAM>(new MarketWatchAddList{assets, nullptr}));
    ASSERT_TRUE(wintest::PumpUntil([&] { return watch->PendingBulkAdds() == 1; }, 5000));
    CloseWatch(watch);
    for (int i = 0; i < 3; ++i)
        wintest::DeliverPosted();
}

TEST_F(MarketWatchLiveTest, SelectContractAndLoadMessages) {
    CMarketWatch* watch = WatchWith({kFuture, kOption});
    ASSERT_NE(watch, nullptr);
    watch->GetGrid()->SelectRow(0, 1);
    const auto select = [&](const char* instrument, const char* expiry, const char* strike,
                            const char* type) {
        ContractDescriptor d{};
        const auto put = [&](Descriptor::Field f, const char* text) {
            std::strncpy(reinterpret_cast<char*>(d.bytes) + f.offset, text, size_t(f.width - 1));
        };
        put(Descriptor::kInstrument, instrument);
        put(Descriptor::kSymbol, "USDINR");
        put(Descriptor::kExpiry, expiry);
        put(Descriptor::kStrike, strike);
        put(Descriptor::kOptionType, type);
        watch->OnSelectContract(
            reinterpret_cast<win::LPARAM>(gHandler.CopyToMessageBuffer(d.bytes, sizeof d.bytes)));
    };
    select("OPTCUR", "29jan2031", "83.0000", "CE");
    EXPECT_EQ(watch->GetGrid()->GetCurRow(), 1) << "the option's row, by its strike";
    select("FUTCUR", "26FEB2031", "", "");
    EXPECT_EQ(watch->GetGrid()->GetCurRow(), 1) << "a contract in no row leaves the selection";
    select("FUTCUR", "29JAN2031", "", "");
    EXPECT_EQ(watch->GetGrid()->GetCurRow(), 0);

    EXPECT_EQ(watch->OnLoadRows(), 1) << "the rows are loaded already";
}

TEST_F(MarketWatchLiveTest, SettingsSaveByReason) {
    CMarketWatch* watch = WatchWith({kFuture});
    ASSERT_NE(watch, nullptr);
    auto store = StoreRecorder();
    struct Case {
        int reason;
        int settingsSaved;
        int networkError;
        std::vector<int> purges; // the store requests' purge flags, in order
        bool layout;             // the layout values written
        bool marker;
    };
    const Case cases[] = {
        {1, 1, 0, {0, 1}, true, true}, {1, 0, 0, {0, 1}, true, false}, {2, 0, 0, {1}, true, false},
        {4, 0, 0, {}, true, false},    {6, 0, 0, {}, true, false},     {5, 0, 0, {}, false, false},
        {5, 0, 1, {}, false, false},   {3, 0, 0, {}, false, false},
    };
    for (const Case& c : cases) {
        store->taken.clear();
        CAppSettings().WriteUserValue(QStringLiteral("MWGridSettings-MW1"), QStringLiteral("x"),
                                      kMarketCD);
        CMarketWatch::RemoveTempFile(kMarketCD);
        CMarketWatch::Process().settingsSaved = c.settingsSaved;
        gApp.m_bNetworkError = c.networkError;
        EXPECT_EQ(watch->OnSaveSettings(kMarketCD, c.reason), 1);
        std::vector<int> purges;
        for (const Taken& t : store->Of(Msg::MarketWatchStore))
            purges.push_back(t.request.purge);
        EXPECT_EQ(purges, c.purges) << c.reason;
        QString lines;
        CAppSettings().ReadUserValue(QStringLiteral("MWGridSettings-MW1"), lines, kMarketCD);
        EXPECT_EQ(lines != QLatin1String("x"), c.layout) << c.reason;
        EXPECT_EQ(CMarketWatch::TempFileExists(kMarketCD), c.marker) << c.reason;
        EXPECT_EQ(CMarketWatch::Process().settingsSaved, 0) << "cleared by every reason";
    }
    gApp.m_bNetworkError = 0;
}
