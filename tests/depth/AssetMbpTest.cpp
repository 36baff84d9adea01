// The asset market-by-price window: the asset's depth from its broadcast and from the local
// database on opening, the colours of changed prices, the popup menu's commands, the keys, the
// report, and what the broadcast relay learns of the window.

#include "tests/depth/MbpFixture.h"

#include "depth/CCILMBP.h"
#include "localdb/MarketInfoRecords.h"
#include "platform/win/VirtualKeys.h"
#include "shell/CommandTargets.h"
#include "shell/MDIChildView.h"
#include "tests/depth/Goldens.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/support/SourceTree.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMenu>

namespace {

using mbptest::Pool;
using mbptest::ShownPair;

// SetUp stores an asset record for the first token only. The second stays unknown to the local
// database until a test stores it.
constexpr int32_t kAssetMbpBond = 7;
constexpr int32_t kAssetMbpOther = 8;

// One price level, its fields in wire order. Price and yield count ten-millionths: 821100000 is
// shown as 82.1100 and 71234000 as 7.1234. A price of -1 stands for an order at the open and is
// shown as ATO.
struct AssetLevel {
    int32_t orders = 0;
    int32_t price = 0;
    int32_t yield = 0;
    int64_t quantity = 0;
};

// An asset depth message (the broadcast, or the window's own snapshot code), its body in wire
// order; a length shorter than the whole cuts it.
std::vector<uint8_t> AssetDepth(int16_t code, int32_t token, std::vector<AssetLevel> buy,
                                std::vector<AssetLevel> sell,
                                size_t length = AssetDepthLayout::kMessage) {
    // The buffer starts at full size and zeroed, so levels the caller does not give read as empty.
    // It is cut to length only after both sides are written, so the writes always have the whole
    // message under them.
    std::vector<uint8_t> m(AssetDepthLayout::kMessage);
    mbptest::Header(m, code);
    Wire::PutU32(m.data() + AssetDepthLayout::kToken, uint32_t(token));
    const auto put = [&](size_t at, const std::vector<AssetLevel>& side) {
        for (size_t i = 0; i < side.size(); ++i) {
            uint8_t* p = m.data() + at + i * AssetDepthLayout::kLevel;
            Wire::PutU32(p, uint32_t(side[i].orders));
            Wire::PutU32(p + 4, uint32_t(side[i].price));
            Wire::PutU32(p + 8, uint32_t(side[i].yield));
            // The quantity goes out as two 32-bit halves, the high one first. 10000000000 becomes
            // 2 and 1410065408; a quantity below 2^32 has a high half of 0.
            Wire::PutU32(p + 12, uint32_t(uint64_t(side[i].quantity) >> 32));
            Wire::PutU32(p + 16, uint32_t(uint64_t(side[i].quantity)));
        }
    };
    put(AssetDepthLayout::kBuyLevels, buy);
    put(AssetDepthLayout::kSellLevels, sell);
    m.resize(length);
    return m;
}

// Best price first on each side: the buys fall from 82.11 and the sells rise from 82.19. The sides
// differ in length, three levels and two, so that a mix-up of the sides shows in the tests of the
// keys and of the blank rows.
const std::vector<AssetLevel> kAssetMbpBuy = {{3, 821100000, 71234000, 5000000},
                                              {2, 821000000, 71300000, 3000000},
                                              {1, 820900000, 71400000, 1000000}};
const std::vector<AssetLevel> kAssetMbpSell = {{2, 821900000, 71000000, 4000000},
                                               {4, 822000000, 70900000, 2000000}};

// A shown market watch whose selected row is the asset the test names.
class AssetRowWatch : public CMDIChildView, public CSelectedRowSource {
public:
    // The window kind marks it as a market watch, and the handle is made here so that it exists
    // before the watch is registered.
    AssetRowWatch() {
        m_nWindowKind = kWndMarketWatch;
        CreateHandle();
    }
    int GetSelRowContract(ContractDescriptor&) const override { return kRowAsset; }
    // A negative token leaves the caller's value untouched, as a watch without a selected asset
    // would.
    void GetSelRowToken(int32_t& out) const override {
        if (token >= 0) out = token;
    }
    int32_t token = -1;
};

// Each test gets a reference database holding one asset, a fixed time and a registered but
// unopened window. Open supplies the market watch from whose selected row the window takes its
// asset, Deliver hands over a broadcast as the message pool would, and Text, Row and Pair read
// back what the grids show. The order in SetUp matters, and TearDown undoes it from the other end.
class AssetMbpTest : public ReferenceDbFixture {
protected:
    void SetUp() override {
        ReferenceDbFixture::SetUp();
        // Both time sources are fixed so that the header reads the same "as of 10:15:30" on every
        // run.
        ExchangeTime::SetClock([] { return qint64(1797309930000); });
        ExchangeTime::SetClockInputs({[] { return 0; }, [] { return QByteArray("10:15:30"); }});
        AssetRecord bond{};
        bond.token = kAssetMbpBond;
        bond.precision = 4;
        // The record is zeroed above, so copying at most one byte less than the field keeps the
        // name terminated. The header shows only the first ten characters of it, "GS2031BOND".
        std::strncpy(bond.name, "GS2031BONDXYZ", sizeof bond.name - 1);
        Store(ComRec::ASSET, bond);
        window = std::make_unique<win::Final<CCCILMBP>>();
        window->resize(600, 160);
        // The registry holds a plain pointer and gives back a slot, which Open and TearDown need
        // to name the window again.
        slot = gApp.m_WindowKinds.Register(kWndCCILMBP, window.get());
    }
    void TearDown() override {
        // The export test's chooser refers to locals of that test, so it must not outlive it.
        DepthKit::g_fnChooseExportFile = {};
        if (watch) gApp.m_WindowKinds.Unregister(kWndMarketWatch, watchSlot);
        watch.reset();
        // The window leaves the registry before it is destroyed, or the registry would keep a
        // pointer to nothing. The base fixture goes last because it was set up first.
        gApp.m_WindowKinds.Unregister(kWndCCILMBP, slot);
        window.reset();
        ExchangeTime::SetClockInputs({});
        ExchangeTime::SetClock({});
        ReferenceDbFixture::TearDown();
    }
    // Opens the window on the asset as the market-by-price command does.
    int Open(int32_t token) {
        // ShowView is given no asset. It finds it through the selected row of the market watch, so
        // the watch has to be registered and shown before the call.
        watch = std::make_unique<win::Final<AssetRowWatch>>();
        watch->token = token;
        watchSlot = gApp.m_WindowKinds.Register(kWndMarketWatch, watch.get());
        watch->show();
        window->show();
        gApp.m_WindowKinds.SetFree(kWndCCILMBP, slot, true);
        const int shown = window->ShowView(0, nullptr);
        // Opening may leave posted messages behind; they are delivered here so that a test sees
        // the finished state.
        EXPECT_TRUE(wintest::DeliverPosted());
        return shown;
    }
    win::LRESULT Deliver(const std::vector<uint8_t>& m, int market = kMarketCD) {
        // The pooled message is held in a local so that its block stays valid for the whole call.
        // OnData answers 1 for a broadcast it took and 0 for one it refused.
        const mbptest::PooledMessage p = Pool(m, market);
        return window->OnData(p.wParam, p.block);
    }
    QString Text(int grid, int row, int column) const {
        return window->Grid(grid)->GetItemText(row, column);
    }
    int Pair(int grid, int row, int column) const {
        return ShownPair(window->Grid(grid), row, column);
    }
    // The four cells of a row, left to right.
    QStringList Row(int grid, int row) const {
        QStringList cells;
        // Blank cells hold a space, which trimming turns into an empty text for the comparisons.
        for (int c = 0; c < 4; ++c)
            cells << Text(grid, row, c).trimmed();
        return cells;
    }

    std::unique_ptr<win::Final<CCCILMBP>> window;
    std::unique_ptr<win::Final<AssetRowWatch>> watch;
    int slot = -1, watchSlot = -1;
};

constexpr int kAssetMbpBuyGrid = CCCILMBP::kBuyGrid, kAssetMbpSellGrid = CCCILMBP::kSellGrid;

} // namespace

TEST_F(AssetMbpTest, OpeningShowsTheStoredDepthAndPublishesTheAsset) {
    // The stored depth as the broadcast store keeps it: the levels in wire order.
    const std::vector<uint8_t> stored =
        AssetDepth(TransCode::AssetMbpBcast, kAssetMbpBond, kAssetMbpBuy, kAssetMbpSell);
    CcilMktInfoRecord image{};
    image.token = kAssetMbpBond;
    // Ten levels of 20 bytes follow one another: the five buys, then the five sells.
    for (size_t i = 0; i < 10; ++i) {
        const uint8_t* e = stored.data() + AssetDepthLayout::kBuyLevels + i * 20;
        CcilLevel& l = image.levels[i];
        // The bytes are copied without turning them into host order, because the record keeps them
        // as they came. The quantity stays in its two halves, value16 the high one and value20 the
        // low one.
        std::memcpy(&l.value0, e, 4);
        std::memcpy(&l.price, e + 4, 4);
        std::memcpy(&l.value8, e + 8, 4);
        std::memcpy(&l.value16, e + 12, 4);
        std::memcpy(&l.value20, e + 16, 4);
    }
    // The depth has to be stored before the window opens, since no broadcast is delivered in this
    // test and opening is what reads it.
    ASSERT_EQ(gLocalDB->UpdateCCILMktInfo(kAssetMbpBond, &image), 0);

    ASSERT_EQ(Open(kAssetMbpBond), 1);
    EXPECT_EQ(window->AssetToken(), kAssetMbpBond);
    EXPECT_EQ(Text(CCCILMBP::kHeaderGrid, 0, 0), "Asset MBP as of 10:15:30");
    EXPECT_EQ(Text(CCCILMBP::kHeaderGrid, 0, 1), "ASSET NAME:   GS2031BOND");
    // Buy columns run orders, quantity, price, yield; the sell grid mirrors them, so the two yield
    // columns are the outer right and the outer left one.
    EXPECT_EQ(Row(kAssetMbpBuyGrid, 0), QStringList({"3", "5000000", "82.1100", "7.1234"}));
    EXPECT_EQ(Row(kAssetMbpSellGrid, 1), QStringList({"7.0900", "82.2000", "2000000", "4"}));
    EXPECT_EQ(Pair(kAssetMbpBuyGrid, 0, 2), DepthKit::kPairNormal) << "a first display has no direction";
    DepthKit::DepthContract published;
    // The window publishes its contract under its own handle, which is where the relay looks for
    // it.
    ASSERT_TRUE(DepthKit::Find(window->GetSafeHwnd(), &published));
    EXPECT_TRUE(published.visible);
    EXPECT_EQ(published.token, kAssetMbpBond);

    // An asset the local database does not know leaves the window as it is.
    EXPECT_EQ(Open(kAssetMbpOther), 0);
    EXPECT_EQ(window->AssetToken(), kAssetMbpBond);
    EXPECT_EQ(Row(kAssetMbpBuyGrid, 0), QStringList({"3", "5000000", "82.1100", "7.1234"}));

    // Closed, the window takes no broadcast: the relay reads no asset of it.
    window->CloseView();
    // Closing keeps the entry but takes the asset out of it: it is still found, with token -1.
    ASSERT_TRUE(DepthKit::Find(window->GetSafeHwnd(), &published));
    EXPECT_EQ(published.token, -1);
    EXPECT_EQ(Text(kAssetMbpBuyGrid, 0, 2), " ");
}

TEST_F(AssetMbpTest, BroadcastsFillTheLevelsAndColourEachPriceByItsDirection) {
    ASSERT_EQ(Open(kAssetMbpBond), 1);
    // The first broadcast sets the prices that the next one is compared with.
    ASSERT_EQ(Deliver(AssetDepth(TransCode::AssetMbpBcast, kAssetMbpBond, kAssetMbpBuy,
                                 kAssetMbpSell)),
              1);
    EXPECT_EQ(Row(kAssetMbpBuyGrid, 2), QStringList({"1", "1000000", "82.0900", "7.1400"}));
    for (const int row : {3, 4})
        EXPECT_EQ(Row(kAssetMbpBuyGrid, row), QStringList({"", "", "", ""})) << "three filled buy levels";
    EXPECT_EQ(Row(kAssetMbpSellGrid, 0), QStringList({"7.1000", "82.1900", "4000000", "2"}));

    // Next broadcast: the best buy rises, the best sell rises, an at-the-open level, a
    // quantity too wide for its cell, a price shown unchanged.
    std::vector<AssetLevel> buy = kAssetMbpBuy, sell = kAssetMbpSell;
    // Against the first broadcast, the best buy goes from 82.11 to 82.12, the best sell from 82.19
    // to 82.20 and the second sell from 82.20 down to 82.195. Only the quantity of the third buy
    // changes, so its price must stay uncoloured.
    buy[0].price = 821200000;
    buy[1].price = -1;
    buy[2].quantity = 10000000000LL;
    sell[0].price = 822000000;
    sell[1].price = 821950000;
    ASSERT_EQ(Deliver(AssetDepth(TransCode::AssetMbpBcast, kAssetMbpBond, buy, sell)), 1);
    struct Cell {
        int grid, row, column;
        const char* text;
        int pair;
    };
    // The pair names fit the buy side. On the sell side they are swapped: a rising sell price
    // takes kPairFall and a falling one kPairRise. Each price is compared with the earlier one in
    // the same row of the same side.
    const Cell cells[] = {
        {kAssetMbpBuyGrid, 0, 2, "82.1200", DepthKit::kPairRise},   // a buy price that rose: blue
        {kAssetMbpSellGrid, 0, 1, "82.2000", DepthKit::kPairFall},  // a sell price that rose: red
        {kAssetMbpSellGrid, 1, 1, "82.1950", DepthKit::kPairRise},  // a sell price that fell: blue
        {kAssetMbpBuyGrid, 1, 2, "ATO", DepthKit::kPairOpen},       // at the open, normal colours
        {kAssetMbpBuyGrid, 2, 2, "82.0900", DepthKit::kPairNormal}, // unchanged
        {kAssetMbpBuyGrid, 2, 1, "***", DepthKit::kPairNormal},     // above 999999999
    };
    for (const Cell& c : cells) {
        EXPECT_EQ(Text(c.grid, c.row, c.column).trimmed(), c.text) << c.row << "," << c.column;
        EXPECT_EQ(Pair(c.grid, c.row, c.column), c.pair) << c.row << "," << c.column;
    }

    // An empty sell side blanks every sell row.
    ASSERT_EQ(Deliver(AssetDepth(TransCode::AssetMbpBcast, kAssetMbpBond, buy, {})), 1);
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(Row(kAssetMbpSellGrid, row), QStringList({"", "", "", ""}));
}

TEST_F(AssetMbpTest, BroadcastsNotForTheWindowAreRefusedAndChangeNothing) {
    ASSERT_EQ(Open(kAssetMbpBond), 1);
    ASSERT_EQ(Deliver(AssetDepth(TransCode::AssetMbpBcast, kAssetMbpBond, kAssetMbpBuy,
                                 kAssetMbpSell)),
              1);
    // These values differ from the shown ones in every field, so a message that got through would
    // change the row checked below.
    const std::vector<AssetLevel> other = {{9, 900000000, 10000000, 9}};
    // With a record of its own the other asset is known to the database, so its broadcast is
    // refused because it is not the window's asset and not because it is unknown.
    AssetRecord unknown{};
    unknown.token = kAssetMbpOther;
    Store(ComRec::ASSET, unknown);
    struct Refused {
        const char* what;
        std::vector<uint8_t> message;
        int market;
    };
    // Each message breaks one condition and meets the others. The last one ends a single byte
    // before the end of the levels, the longest message that is still too short.
    const Refused refused[] = {
        {"another asset", AssetDepth(TransCode::AssetMbpBcast, kAssetMbpOther, other, other),
         kMarketCD},
        {"the capital market", AssetDepth(TransCode::AssetMbpBcast, kAssetMbpBond, other, other),
         kMarketCM},
        {"cut short before its last level",
         AssetDepth(TransCode::AssetMbpBcast, kAssetMbpBond, other, other, AssetDepthLayout::kEnd - 1),
         kMarketCD},
    };
    for (const Refused& r : refused) {
        EXPECT_EQ(Deliver(r.message, r.market), 0) << r.what;
        // The return value alone would not show a message that was refused after part of it had
        // been written to the grid.
        EXPECT_EQ(Row(kAssetMbpBuyGrid, 0), QStringList({"3", "5000000", "82.1100", "7.1234"})) << r.what;
    }
    // Hidden, the window drops the broadcast.
    window->hide();
    // Asset, market and length are all right here, so only the hidden window can be the reason for
    // the refusal.
    EXPECT_EQ(Deliver(AssetDepth(TransCode::AssetMbpBcast, kAssetMbpBond, other, other)), 0);
    EXPECT_EQ(Row(kAssetMbpBuyGrid, 0), QStringList({"3", "5000000", "82.1100", "7.1234"}));
}

TEST_F(AssetMbpTest, TheMenuTogglesColumnsHeadersAndHighlighting) {
    ASSERT_EQ(Open(kAssetMbpBond), 1);
    const std::unique_ptr<QMenu> menu = window->BuildContextMenu();
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    // The toggles name what a click would do now: highlighting and headers are on, so they read
    // Disable and Hide, while grid lines and caption are off.
    EXPECT_EQ(texts, QStringList({"System Config&uration", "Disable &HighLight", "-",
                                  "Show &Grid Lines", "Hide &Header", "Show &Caption",
                                  "&Columns Visible", "-", "Print P&review", "&Print", "-",
                                  "&Export", "&Copy"}));
    QStringList columns;
    // Separators count as actions, so the columns submenu, the sixth entry with a text, is at
    // index 6.
    for (QAction* a : menu->actions()[6]->menu()->actions())
        columns << a->text();
    EXPECT_EQ(columns, QStringList({"&No of Buy Order", "&Buy Order Qty", "&Buy Order Price",
                                    "&Buy Yield Rate", "&Sell Yield Rate", "&Sell Order Price",
                                    "&Sell Order Qty", "&No of Sell Orders"}));

    // A column hidden and shown again comes back with its default width.
    CGGrid* sell = window->Grid(kAssetMbpSellGrid);
    // The odd width of 11 tells the two possible outcomes apart: showing the column again must
    // give the default of 75, scaled and cut to a whole number, and not the width it had before.
    sell->SetColumnWidth(0, 11, 1);
    window->DoCommand(CCCILMBP::kSellYieldColumn);
    EXPECT_EQ(sell->GetColumnWidth(0), 0);
    window->DoCommand(CCCILMBP::kSellYieldColumn);
    EXPECT_EQ(sell->GetColumnWidth(0), int(75 * gApp.m_fXFactor));
    // The buy yield is the last column of its grid, where the sell yield is the first.
    window->DoCommand(CCCILMBP::kBuyYieldColumn);
    EXPECT_EQ(window->Grid(kAssetMbpBuyGrid)->GetColumnWidth(3), 0);

    // Hiding the headers moves both grids down by 15 and shortens them by 15.
    const QRect before = window->Grid(kAssetMbpBuyGrid)->geometry();
    window->DoCommand(CCCILMBP::kToggleHeaders);
    const QRect after = window->Grid(kAssetMbpBuyGrid)->geometry();
    EXPECT_EQ(after.top(), before.top() + 15);
    EXPECT_EQ(after.bottom(), before.bottom());
    EXPECT_EQ(window->Grid(kAssetMbpSellGrid)->geometry().top(), after.top());

    // A state kept with highlighting off shows changes without colours.
    DepthKit::PackedState state;
    // The headers were hidden above, and this state turns them on again, so only the highlighting
    // differs from a newly opened window.
    state.buyHeader = state.sellHeader = 1;
    state.highlight = 0;
    state.title = QString::fromLatin1(CCCILMBP::kTitle);
    const QByteArray packed = DepthKit::PackState(state);
    window->ApplyThemeState(&packed);
    EXPECT_EQ(window->Highlight(), 0);
    std::vector<AssetLevel> buy = kAssetMbpBuy;
    // Two broadcasts are needed, since a first price has no direction. The second lifts the best
    // buy from 82.11 to 82.22, which would be coloured with highlighting on.
    ASSERT_EQ(Deliver(AssetDepth(TransCode::AssetMbpBcast, kAssetMbpBond, buy, kAssetMbpSell)), 1);
    buy[0].price = 822200000;
    ASSERT_EQ(Deliver(AssetDepth(TransCode::AssetMbpBcast, kAssetMbpBond, buy, kAssetMbpSell)), 1);
    CGGrid* g = window->Grid(kAssetMbpBuyGrid);
    // The background colour itself is compared, not the pair number, because it is what the user
    // sees that must not change.
    EXPECT_EQ(g->GetItemPairBkColor(0, 2), g->GetBkColorEntry(DepthKit::kPairNormal));
}

TEST_F(AssetMbpTest, ArrowKeysWalkTheFilledRowsOfBothGrids) {
    ASSERT_EQ(Open(kAssetMbpBond), 1);
    // Yields below one: a sell row is filled by its orders, not by its first column.
    std::vector<AssetLevel> lowYields = kAssetMbpSell;
    for (AssetLevel& l : lowYields)
        l.yield = 5000000;
    ASSERT_EQ(Deliver(AssetDepth(TransCode::AssetMbpBcast, kAssetMbpBond, kAssetMbpBuy,
                                 lowYields)),
              1);
    CGGrid* buy = window->Grid(kAssetMbpBuyGrid);
    CGGrid* sell = window->Grid(kAssetMbpSellGrid);
    // The key goes straight to the window's handler as the grid's notification would, with the
    // grid named by its id and the key code in extra. The structure lives on the stack, which is
    // enough because the handler is called directly.
    const auto key = [&](CGGrid* g, int vk) {
        NMGRID nm{};
        nm.hdr.idFrom = uint32_t(g == buy ? kAssetMbpBuyGrid : kAssetMbpSellGrid);
        nm.hdr.code = uint32_t(GridNotify::KeyDown);
        nm.extra = uint32_t(vk);
        return window->OnGridNotify(reinterpret_cast<win::LPARAM>(&nm));
    };
    // With three filled buy rows and two filled sell rows the walk is a ring. Down passes from
    // sell row 1 to buy row 0, and Up passes from sell row 0 to buy row 2, the last filled one and
    // not the last of the grid.
    buy->SelectRow(0);
    EXPECT_EQ(key(buy, win::VK_UP), 0);
    EXPECT_EQ(sell->GetCurRow(), 0) << "Up from the first buy row goes to the first sell row";
    // Only one grid has a current row at a time; the one that is left goes to -1.
    EXPECT_EQ(buy->GetCurRow(), -1);
    key(sell, win::VK_DOWN);
    EXPECT_EQ(sell->GetCurRow(), 1);
    key(sell, win::VK_DOWN);
    EXPECT_EQ(buy->GetCurRow(), 0) << "Down from the last sell row goes to the first buy row";
    key(buy, win::VK_UP);
    key(sell, win::VK_UP);
    EXPECT_EQ(buy->GetCurRow(), 2) << "Up from the first sell row goes to the last buy row";

    // With an empty sell side Right does nothing.
    ASSERT_EQ(Deliver(AssetDepth(TransCode::AssetMbpBcast, kAssetMbpBond, kAssetMbpBuy, {})), 1);
    // Right would cross to the sell grid, but no row there is filled, so the selection must stay
    // and not be lost.
    buy->SelectRow(1);
    key(buy, win::VK_RIGHT);
    EXPECT_EQ(buy->GetCurRow(), 1);
    EXPECT_EQ(sell->GetCurRow(), -1);
}

TEST_F(AssetMbpTest, TheReportPrintsCopiesAndExportsFourColumnsASide) {
    ASSERT_EQ(Open(kAssetMbpBond), 1);
    ASSERT_EQ(Deliver(AssetDepth(TransCode::AssetMbpBcast, kAssetMbpBond, kAssetMbpBuy,
                                 kAssetMbpSell)),
              1);
    // Joining puts no line end after the last line, so one is added to match the stored text.
    EXPECT_EQ(window->PrintReportLines().join(QLatin1Char('\n')) + QLatin1Char('\n'),
              DepthGolden("asset-print.txt"));
    window->DoCommand(CCCILMBP::kCopy);
    QString clip = QApplication::clipboard()->text();
    // The clipboard text has Windows line ends and the stored text plain ones. The replacement
    // changes clip itself and returns it.
    EXPECT_EQ(clip.replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
              DepthGolden("asset-clipboard.txt"));
    // The same command is run for both extensions, and each result has its own stored text. The
    // upper-case TXT is lowered only for the name of that text.
    for (const char* name : {"asset-export.TXT", "asset-export.csv"}) {
        const QString path = workFolder() + QLatin1Char('/') + QLatin1String(name);
        // This takes the place of the file dialog. It is set again on each round because it hands
        // back that round's path by reference.
        DepthKit::g_fnChooseExportFile = [&](QWidget*, const QString& proposed, const QString&,
                                             const QString&) {
            EXPECT_EQ(proposed, "MBPDataExport");
            return path;
        };
        window->DoCommand(CCCILMBP::kExport);
        // The file is opened without text mode, so its line ends are compared as they were
        // written.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        EXPECT_EQ(QString::fromLatin1(f.readAll()),
                  DepthGolden(QByteArray(name).toLower().constData()))
            << name;
    }
}
