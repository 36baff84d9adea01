// The options chain's rows built from a fixture database: the sides, the tokens in the row
// data, the subscriptions a reset ends, and a broadcast painted into its row.

#include "quotes/OptionChainRows.h"
#include "comm/BcastSubscriptionWnd.h"
#include "controls/GGrid.h"
#include "localdb/MarketInfoRecords.h"
#include "platform/win/MsgTarget.h"
#include "protocol/BlockPool.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "quotes/OptionChainCursor.h"
#include "quotes/OptionChainModel.h"
#include "quotes/OptionChainPaint.h"
#include "quotes/OptionChainPreset.h"
#include "services/ExchangeTime.h"
#include "services/GlobalHandler.h"
#include "services/MarketWatchRegistry.h"
#include "services/OrderPreset.h"
#include "shell/AppData.h"
#include "shell/WindowKinds.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/localdb/ReferenceDbFixture.h"

#include <QCoreApplication>
#include <QWidget>

#include <memory>

namespace {

// Strikes are in units of 1e-7: 820000000 is shown as 82.0000.
constexpr int32_t kOptionChainRows82 = 820000000;
constexpr int32_t kOptionChainRows83 = 830000000;
constexpr int32_t kOptionChainRows84 = 840000000;

// The fixture joins a reference database, a grid and a registered subscription window. Tests store
// contracts, and Build takes them through the model into rows. Subscriptions travel as posted
// messages, so they must be delivered before the window's counts are read.
class OptionChainRowsTest : public ReferenceDbFixture {
protected:
    void SetUp() override {
        ReferenceDbFixture::SetUp();
        // Constant clock inputs for the whole test. They are set through a static call and outlive
        // the fixture, so TearDown replaces them.
        ExchangeTime::SetClockInputs({[] { return 0; }, [] { return QByteArray(); }});
        window = std::make_unique<win::Final<CBcastSubscriptionWnd>>();
        window->CreateHandle();
        // The slot is kept because TearDown needs it to take the window out of the registry again.
        slot = gApp.m_WindowKinds.Register(kWndBcastSubscription, window.get());
        GridCreateParams p;
        p.rect = QRect(0, 0, 800, 300);
        p.parent = &parent;
        p.rows = ChainRows::kEmptyRowCount;
        p.columns = 19;
        grid = std::make_unique<win::Final<CGGrid>>(p);
        grid->SetRowDataCount(ChainRows::kRowDataSlots);
    }
    void TearDown() override {
        // What the rows posted reaches the subscription window before it goes.
        wintest::DeliverPosted();
        // Comes before window.reset(), or the registry would be left holding a pointer to a
        // destroyed window.
        gApp.m_WindowKinds.RemoveSlot(kWndBcastSubscription, slot);
        grid.reset();
        window.reset();
        ExchangeTime::SetClockInputs({});
        ReferenceDbFixture::TearDown();
    }

    // The window returns null for a token it has no counts for. That reads as 0 here, so a test
    // can also ask about tokens whose subscriptions have ended.
    int ChainCount(int32_t token) const {
        const CBcastSubscriptionWnd::Counts* c = window->SubscriberCounts(token);
        return c ? (*c)[CBcastSubscriptionWnd::kOptionChain] : 0;
    }
    // Contracts give the strikes, and the strikes give the rows; each step must return 1 before
    // the next may use its output. A failed ASSERT leaves only this function, not the calling
    // test, so the test's own checks still run afterwards.
    void Build() {
        std::vector<ContractRecord> list;
        ASSERT_EQ(COptionChainModel::QueryContracts(list, "OPTCUR", "USDINR", "29JAN2024"), 1);
        StrikeLadder ladder;
        ASSERT_EQ(COptionChainModel::CollectStrikes(list, "USDINR", ladder), 1);
        ASSERT_EQ(ChainRows::FillRows(*grid, model, ladder, list.front().assetToken, 4), 1);
        wintest::DeliverPosted();
    }
    QString Text(int row, int column) const { return grid->GetItemText(row, column); }

    // Must be the same day as the "29JAN2024" that Build asks for, or the query would not find the
    // stored contracts.
    const int32_t kJan = Expiry(2024, 1, 29);
    QWidget parent;
    std::unique_ptr<CGGrid> grid;
    std::unique_ptr<CBcastSubscriptionWnd> window;
    int slot = -1;
    COptionChainModel model;
};

} // namespace

TEST_F(OptionChainRowsTest, RowsShowLiveSidesAndAResetEndsEverySubscription) {
    Store(Contract(1010, "OPTCUR", "USDINR", kJan, kOptionChainRows82, "CE"));
    ContractRecord suspended = Contract(1011, "OPTCUR", "USDINR", kJan, kOptionChainRows82, "PE");
    // This status is what makes the put suspended: its cells stay dashes and its row data token
    // stays 0.
    suspended.marketTypes[0].status = 3;
    Store(suspended);
    Store(Contract(1012, "OPTCUR", "USDINR", kJan, kOptionChainRows83, "PE"));
    // Neither a call nor a put, yet its strike still takes up a row, which stays blank.
    Store(Contract(1013, "OPTCUR", "USDINR", kJan, kOptionChainRows84, "XE"));
    MktInfoRecord picture{};
    picture.token = 1010;
    picture.bookType = 1;
    picture.lastTradedPrice = 12000000;
    // The level fields hold wire byte order, so they go through PutU32, while the last price above
    // is assigned directly. 11000000 units show as 1.1000 and 12000000 as 1.2000.
    Wire::PutU32(reinterpret_cast<uint8_t*>(&picture.levels[0].price), 11000000);
    Wire::PutU32(reinterpret_cast<uint8_t*>(&picture.levels[0].quantity), 5);
    Store(ComRec::MKT_INFO, picture);

    Build();
    // Four contracts over three strikes give three rows.
    ASSERT_EQ(grid->GetRowCount(), 3u);
    // Strike 82: a live call, a suspended put.
    EXPECT_EQ(Text(0, kStrikeColumn), "82.0000");
    EXPECT_EQ(Text(0, kCallColumns.lastPrice), "1.2000");
    EXPECT_EQ(Text(0, kCallColumns.bidPrice), "1.1000");
    EXPECT_EQ(Text(0, kCallColumns.bidQuantity), "5");
    // No volatility to show (no underlying price here): a dash, never a volatility of 0.
    EXPECT_EQ(Text(0, kCallColumns.volatility), "-");
    EXPECT_EQ(grid->GetRowData(0, ChainRows::kCallToken), 1010);
    // The row data does not name the suspended put, although its token 1011 is subscribed, as the
    // counts below show.
    EXPECT_EQ(grid->GetRowData(0, ChainRows::kPutToken), 0);
    for (const int column : {10, 11, 12, 13, 14, 15, 16, 17, 18})
        EXPECT_EQ(Text(0, column), "-") << column;
    // Strike 83: only a put; strike 84: no call or put, an empty row.
    EXPECT_EQ(Text(1, kCallColumns.volatility), "-");
    EXPECT_EQ(grid->GetRowData(1, ChainRows::kPutToken), 1012);
    EXPECT_EQ(Text(2, kStrikeColumn), "");
    EXPECT_EQ(ChainRows::FindStrikeRow(*grid, "83.0000"), 1);
    // The strike is matched as text, so the same number with two decimals is not found.
    EXPECT_EQ(ChainRows::FindStrikeRow(*grid, "83.00"), -1);
    // The suspended put is subscribed all the same.
    EXPECT_EQ(ChainCount(1010), 1);
    EXPECT_EQ(ChainCount(1011), 1);
    EXPECT_EQ(ChainCount(1012), 1);

    // A rebuild starts from a reset: the subscription window keeps no token of the old chain.
    ChainRows::Reset(*grid, model);
    // Reset posts the unsubscriptions, so the counts drop only once the messages are delivered.
    wintest::DeliverPosted();
    for (const int32_t token : {1010, 1011, 1012})
        EXPECT_EQ(ChainCount(token), 0) << token;
    EXPECT_EQ(grid->GetRowCount(), uint32_t(ChainRows::kEmptyRowCount));
    EXPECT_EQ(Text(0, kStrikeColumn), "");
    Build();
    for (const int32_t token : {1010, 1011, 1012})
        EXPECT_EQ(ChainCount(token), 1) << token;
}

TEST_F(OptionChainRowsTest, ADepthBroadcastRepaintsItsRow) {
    Store(Contract(1010, "OPTCUR", "USDINR", kJan, kOptionChainRows82, "CE"));
    Store(Contract(1012, "OPTCUR", "USDINR", kJan, kOptionChainRows83, "PE"));
    Build();
    // A 42-byte header and a 214-byte record, 256 bytes in all; fields not written below stay
    // zero.
    QByteArray m(42 + 214, '\0');
    // Copies as many bytes as the argument's type has, so the int16_t and int32_t casts below
    // decide the field widths. This one keeps the machine's byte order, and the next lambda writes
    // wire order.
    const auto local = [&](int at, auto v) { std::memcpy(m.data() + at, &v, sizeof v); };
    const auto wire = [&](int at, int32_t v) {
        Wire::PutU32(reinterpret_cast<uint8_t*>(m.data()) + at, uint32_t(v));
    };
    local(10, TransCode::OnlyMbpBcast);
    local(38, int16_t(m.size()));
    local(40, int16_t(1));
    local(42, int32_t(1012));
    local(46, int16_t(1));
    // Last price 1.5000, with 1.4000 at offset 198 as the price the change is measured from: the
    // change cell shows 0.1000.
    local(42 + 12, int32_t(15000000));
    local(42 + 198, int32_t(14000000));
    // The best bid, quantity before price: 9 at 1.4500.
    wire(42 + 56, 9);
    wire(42 + 60, 14500000);
    auto* delivery = new BcastDelivery;
    SubscriptionEntry entry;
    entry.token = 1012;
    entry.marketKind = 1;
    // One subscription entry, whose token and market kind match the record and the delivery's
    // market.
    delivery->entries = std::make_shared<const std::vector<SubscriptionEntry>>(1, entry);
    delivery->market = 1;
    // No grid is passed here, so the broadcast reaches the model first and PaintUpdate then brings
    // it into the row.
    model.TakeBroadcast(
        reinterpret_cast<win::WPARAM>(delivery),
        reinterpret_cast<win::LPARAM>(gHandler.CopyToMessageBuffer(m.constData(), int(m.size()))));
    ChainRows::PaintUpdate(*grid, model, 4);
    EXPECT_EQ(Text(1, kPutColumns.bidPrice), "1.4500");
    EXPECT_EQ(Text(1, kPutColumns.bidQuantity), "9");
    EXPECT_EQ(grid->HasItemHighlight(1, kPutColumns.bidPrice), 1);
    // Pair 2 marks a rise: no market picture was stored for this put, so its bid had no price
    // before 1.4500.
    EXPECT_EQ(grid->GetItemPairBkColor(1, kPutColumns.bidPrice), grid->GetBkColorEntry(2));
    EXPECT_EQ(Text(1, kPutColumns.lastPrice), "1.5000");
    EXPECT_EQ(Text(1, kPutColumns.change), "0.1000");
    // The call's row is untouched.
    EXPECT_EQ(Text(0, kCallColumns.bidPrice), "0.0000");
}

// An order or a selection from a row names the row's own contracts: American ones where the
// strike has only those, the European default on a side without any contract.
TEST_F(OptionChainRowsTest, PresetsNameTheRowsOwnOptionType) {
    Store(Contract(1010, "OPTCUR", "USDINR", kJan, kOptionChainRows82, "CA"));
    Store(Contract(1011, "OPTCUR", "USDINR", kJan, kOptionChainRows82, "PA"));
    Store(Contract(1012, "OPTCUR", "USDINR", kJan, kOptionChainRows83, "PE"));
    Build();
    ASSERT_EQ(grid->GetRowData(0, ChainRows::kCallToken), 1010);
    COptionChainCursor cursor;
    // The two blocks mirror each other: calls run from volatility to offer quantity, puts from bid
    // quantity to volatility.
    cursor.Attach(grid.get(), kCallColumns.volatility, kCallColumns.offerQuantity,
                  kPutColumns.bidQuantity, kPutColumns.volatility);
    const ChainPreset::Series series{"OPTCUR", "USDINR", "29JAN2024"};
    const struct {
        int side, row;
        const char* type;
    } cases[] = {
        {COptionChainCursor::Calls, 0, "CA"},
        {COptionChainCursor::Puts, 0, "PA"},
        {COptionChainCursor::Puts, 1, "PE"},
        {COptionChainCursor::Calls, 1, "CE"}, // no call at 83
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        cursor.Select(c.side, c.row, 0);
        OrderPreset preset{};
        preset.side = 1;
        ChainPreset::FillOrderDefaults(*grid, cursor, series, preset);
        EXPECT_EQ(FieldText(preset.optionType), c.type);
        ContractDescriptor selected{};
        ChainPreset::FillSelectedContract(*grid, cursor, series, "OPTCUR", selected);
        // Row 0 has both sides and row 1 only the put. For the call at 83 the two functions
        // differ: the order defaults still say "CE", while the selected contract leaves its type
        // empty.
        const bool live = c.row == 0 || c.side == COptionChainCursor::Puts;
        // The option type is the three-byte field at offset 58.
        EXPECT_EQ(FieldText(selected.bytes + 58, 3), live ? c.type : "");
    }
}
