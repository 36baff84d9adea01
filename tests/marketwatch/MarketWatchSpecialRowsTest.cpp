// Spread, combination, cross-currency and asset rows: the spread broadcast, the derived quotes
// handed with the market pictures, and the asset broadcast; the descriptor popup over rows that
// change.

#include "tests/marketwatch/MarketWatchLiveTestSupport.h"
#include "tests/platform/WinTestSupport.h"

#include "responses/HostTransaction.h"

#include <functional>

using namespace mwtest;

namespace {

using namespace MW::Col;

// A price as a row shows it, with the row's decimals.
QString SpecialRowsShown(const CMarketWatch* watch, int row, double value) {
    // The decimals come from the row's own data word, so an expected text follows the precision of
    // that row instead of a fixed number of places.
    return QString::asprintf("%.*f", watch->GetGrid()->GetRowData(row, MW::Word::Decimals), value);
}

// 7211 (every number local): the two legs, volume, best buy and sell, high, low, last price.
QByteArray SpreadBroadcast(int32_t buyQty, int32_t buyPrice, int32_t sellQty, int32_t sellPrice) {
    // Prices are whole numbers in units of 1e-7: the last price 250000 shows as 0.025, the high
    // 400000 as 0.04 and the low 100000 as 0.01. These three and the volume of 11 are fixed, so a
    // test varies only the two sides of the book.
    Message m(TransCode::SpreadMbpBcast, 204);
    m.L32(40, kFuture);
    m.L32(44, kFuture2);
    m.L32(56, 11);
    m.L32(70, buyQty);
    m.L32(74, buyPrice);
    m.L32(120, sellQty);
    m.L32(124, sellPrice);
    m.L32(188, 400000);
    m.L32(192, 100000);
    m.L32(196, 250000);
    return m.bytes;
}

// The two tokens are in the same leg order as the rows the tests add. Each test fills in just the
// price fields it needs.
DerivedQuote Quote() {
    DerivedQuote q;
    q.firstToken = kFuture;
    q.secondToken = kFuture2;
    q.kind = 5;
    return q;
}

} // namespace

TEST_F(MarketWatchLiveTest, SpreadBroadcastByLegType) {
    CMarketWatch* watch = OpenWatch();
    ASSERT_NE(watch, nullptr);
    // Row and leg type run together: row 0 is type 1, row 1 is type 2 and row 2 is type 3.
    // AddSpreadRow answers 0 on success.
    for (int type = 1; type <= 3; ++type)
        ASSERT_EQ(watch->AddSpreadRow(type - 1, kFuture, kFuture2, type), 0);
    EXPECT_TRUE(Boxes().empty()) << "three leg types are three combinations";
    ExpectCells(watch, 0, {{BuyVolume, "0"}, {UpdateIndicator, "?"}}, "a new spread row");
    ClearMarks(watch);

    // Only the buy side of the fields ending in 3 is set, so row 2 must show 0.01 with quantity 4
    // and leave its sell cells empty.
    DerivedQuote q3 = Quote();
    q3.buyPrice3 = 100000;
    q3.buyQuantity3 = 4;
    Deliver(watch, SpreadBroadcast(5, 200000, 6, 300000), std::nullopt, std::vector{q3});
    // The last two values of an entry are the expected mark, a colour pair and the highlight; -1
    // with false means no mark. The traded quantity is written without one, although its cell
    // changes.
    ExpectCells(watch, 0,
                {{BuyPrice, SpecialRowsShown(watch, 0, 0.02), 0, true},
                 {BuyVolume, "5", 0, true},
                 {SellPrice, SpecialRowsShown(watch, 0, 0.03), 1, true},
                 {SellVolume, "6", 1, true},
                 {TradedQuantity, "11", -1, false},
                 {HighPrice, SpecialRowsShown(watch, 0, 0.04), 0, true},
                 {LowPrice, SpecialRowsShown(watch, 0, 0.01), 0, true},
                 {Ltp, SpecialRowsShown(watch, 0, 0.025), 0, true},
                 {UpdateIndicator, ""}},
                "leg type 1: the spread's own book");
    // Neither the broadcast nor a derived quote with only its buyPrice3 fields set reaches this
    // row, so it still shows the question mark of a row without data.
    ExpectCells(watch, 1, {{BuyPrice, ""}, {UpdateIndicator, "?"}}, "leg type 2: untouched");
    ExpectCells(watch, 2,
                {{BuyPrice, SpecialRowsShown(watch, 2, 0.01), 0, true},
                 {BuyVolume, "4", 0, true},
                 {SellPrice, ""},
                 {SellVolume, ""}},
                "leg type 3: the derived quote");

    // The same buy price: its volume alone.
    ClearMarks(watch);
    // The buy quantity drops from 5 to 3 at an unchanged price of 0.02. The marks were cleared
    // just before, so any mark found now comes from this delivery.
    Deliver(watch, SpreadBroadcast(3, 200000, 6, 300000), std::nullopt, std::vector{q3});
    ExpectCells(watch, 0, {{BuyPrice, SpecialRowsShown(watch, 0, 0.02), -1, false}, {BuyVolume, "3", 1, true}},
                "volume alone");
}

TEST_F(MarketWatchLiveTest, DerivedQuotesOfSpreadAndCrossCurrencyRows) {
    CMarketWatch* watch = OpenWatch();
    ASSERT_NE(watch, nullptr);
    // Here success is 0 for the cross-currency rows too, even for row 3, which repeats the pair of
    // row 2 and raises the single message box.
    ASSERT_EQ(watch->AddSpreadRow(0, kFuture, kFuture2, 1), 0);
    ASSERT_EQ(watch->AddSpreadRow(1, kFuture, kFuture2, 2), 0);
    ASSERT_EQ(watch->AddCrossCurrencyRow(2, kFuture, kFuture2, 0), 0);
    ASSERT_EQ(watch->AddCrossCurrencyRow(3, kFuture, kFuture2, 0), 0);
    EXPECT_EQ(Boxes().size(), 1u) << "the second pair is warned of and still filled";
    // The symbol is the combination symbol of the stored pair record, not the USDINR of its two
    // legs.
    EXPECT_EQ(watch->GetGrid()->GetItemText(3, Symbol), "EURUSD");
    ClearMarks(watch);

    // One quote carries the values for three kinds of row, and each row must pick its own. The
    // spread and leg type 2 prices are whole numbers in units of 1e-7, so 5000000 is 0.5 and
    // 1000000 is 0.1, while the cross-currency prices are already decimal.
    DerivedQuote q = Quote();
    q.spreadValue = 5000000;
    q.spreadValid = 1;
    q.buyPrice2 = 1000000;
    q.buyQuantity2 = 2;
    q.sellPrice2 = 2000000;
    q.sellQuantity2 = 0;
    q.crossBuyPrice = 82.123456;
    q.crossBuyQuantity = 0;
    q.crossSellPrice = 82.123456;
    q.crossSellQuantity = 9;
    q.crossLastPrice = 82.12;
    // Derived quotes alone come with the first record of a market picture.
    Deliver(watch, OnlyMbp({{kFuture2, 1, 1, 1, 1, 1, 1}}), std::nullopt, std::vector{q});
    ExpectCells(watch, 0, {{Spread, SpecialRowsShown(watch, 0, 0.5), -1, false}},
                "leg type 1: the spread value, into an empty cell without a mark");
    // The sell price of 2000000 is dropped because its quantity is 0: a side without quantity
    // leaves both of its cells empty.
    ExpectCells(watch, 1,
                {{BuyPrice, SpecialRowsShown(watch, 1, 0.1), 0, true},
                 {BuyVolume, "2", 0, true},
                 {SellPrice, ""},
                 {SellVolume, ""}},
                "leg type 2");
    // The zero quantity is on the buy side this time, so 82.123456 appears only as the sell price,
    // rounded to 82.1235. The last price has no quantity to depend on.
    ExpectCells(watch, 2,
                {{BuyPrice, ""},
                 {BuyVolume, ""},
                 {SellPrice, "82.1235", 0, true},
                 {SellVolume, "9", 0, true},
                 {Ltp, "82.1200", 0, true}},
                "cross currency, four decimals");
}

TEST_F(MarketWatchLiveTest, AssetBroadcastOfAssetRows) {
    CMarketWatch* watch = OpenWatch();
    ASSERT_NE(watch, nullptr);
    // AddAssetRow answers 1 when the row is filled and 0 when it is not, the reverse of the spread
    // and contract calls above.
    ASSERT_EQ(watch->AddAssetRow(0, kAsset), 1);
    EXPECT_EQ(watch->AddAssetRow(1, 999), 0) << "no such asset";
    ClearMarks(watch);
    // 7214 as message 1306: the token local, prices and yields as they travel.
    const auto asset = [](int32_t token, int16_t error) {
        // Offset 12 holds the error code and offset 40 the token. The buy side, price then yield,
        // starts at 58 and the sell side at 158; 820000000 stands for 82.0000.
        Message m(TransCode::AssetMbpBcast, 166);
        m.L16(12, error);
        m.L32(40, token);
        m.W32(58, 820000000);
        m.W32(62, 71234);
        m.W32(158, 821000000);
        m.W32(162, 71000);
        return m.bytes;
    };
    const auto post = [&](const QByteArray& m) {
        // The handler takes the block's length in the high word of the first parameter and the
        // handle of a pooled copy in the second.
        watch->OnAssetQuote(win::WPARAM(m.size()) << 16,
                            reinterpret_cast<win::LPARAM>(
                                gHandler.CopyToMessageBuffer(m.constData(), int(m.size()))));
    };
    // Both of these must be ignored: the first for its token, the second for error code 5 although
    // its token is the row's own.
    post(asset(1200, 0));
    post(asset(kAsset, 5));
    ExpectCells(watch, 0, {{BuyPrice, "0.0000"}}, "a token above 1000, an error code");
    post(asset(kAsset, 0));
    // The expected yield is made with the handler's own formatter, and surrounding blanks are
    // trimmed before the comparison.
    QByteArray yield;
    gHandler.FormatPriceInt(71234, yield, 4, 1);
    ExpectCells(watch, 0,
                {{BuyPrice, "82.0000", 0, true},
                 {SellPrice, "82.1000", 1, true},
                 {BuyYield, QString::fromLatin1(yield.trimmed()), -1, false},
                 {UpdateIndicator, ""}},
                "asset row");
}

TEST_F(MarketWatchLiveTest, TheDescriptorPopupGoesWhenARowUnderItChanges) {
    // The maker is static and outlives this test. The destructor clears it even when a failed
    // ASSERT returns early, so later tests don't get the plain popup.
    struct MakerReset {
        ~MakerReset() { CMarketWatch::SetDescriptorMaker(nullptr); }
    } reset;
    // A bare widget placed exactly where the watch asks keeps the geometry test independent of the
    // real descriptor's contents. It is parented, so Qt deletes it with its parent.
    CMarketWatch::SetDescriptorMaker(
        [](CMarketWatch&, QWidget* parent, const CMarketWatch::DescriptorRequest& request) {
            auto* popup = new QWidget(parent);
            popup->setGeometry(request.place);
            return popup;
        });
    CMarketWatch* watch = OpenWatch();
    ASSERT_NE(watch, nullptr);
    // The popup opens under row 0 and covers rows 1 and 2; row 12 is far below it.
    constexpr int kFarRow = 12;
    ASSERT_EQ(watch->AddContractRow(KeyOf(kFuture), 0, 0, 1, 0, nullptr), 0);
    ASSERT_EQ(watch->AddContractRow(KeyOf(kFuture2), 1, 0, 1, 0, nullptr), 0);
    ASSERT_EQ(watch->AddSpreadRow(2, kFuture, kFuture2, 1), 0);
    ASSERT_EQ(watch->AddContractRow(KeyOf(kOption), kFarRow, 0, 1, 0, nullptr), 0);
    const auto open = [&] {
        watch->ShowSecurityDescriptor(0);
        // isHidden tells whether the popup itself was hidden, whereas isVisible would also be
        // false when a parent window is not shown.
        return watch->GetSecurityDescriptor() && !watch->GetSecurityDescriptor()->isHidden();
    };
    ASSERT_TRUE(open());
    // The row the popup belongs to doesn't count as under it, which is why an update of row 0 must
    // leave it open.
    EXPECT_FALSE(watch->IsRowUnderDescriptor(0));
    EXPECT_TRUE(watch->IsRowUnderDescriptor(1));
    EXPECT_TRUE(watch->IsRowUnderDescriptor(2));
    EXPECT_FALSE(watch->IsRowUnderDescriptor(kFarRow));

    Message reply(TransCode::MarketWatchQuoteReply, QuoteReply::kLength);
    reply.W32(QuoteReply::kToken, kFuture2);
    reply.W16(QuoteReply::kKind, 1);
    reply.W16(QuoteReply::kStatus, MW::kSuspended);
    // The sell price is set 100000, or 0.01, above the buy price. The cases pass a new price each
    // time, so a delivery doesn't merely repeat what the row already shows.
    const auto picture = [](int32_t token, int32_t price) {
        return Picture{token, 1, 10, price, 20, price + 100000, price};
    };
    SubscriptionEntry suspended = Entry(kFuture2);
    suspended.status = MW::kSuspended;
    const TradedQtyUpdate traded{kFuture2, {}, 5.0, 2.0};
    // The cases share one watch and run in order. Apart from the first two they change row 1, or
    // row 2 in the case of 7211, and both lie under the popup.
    struct Case {
        const char* what;
        std::function<void()> deliver;
        bool hides;
    } cases[] = {
        {"7208 of the popup's own row",
         [&] {
             Deliver(watch, OnlyMbp({picture(kFuture, 450000000)}), std::vector{Entry(kFuture)});
         },
         false},
        {"7208 of a row far below",
         [&] { Deliver(watch, OnlyMbp({picture(kOption, 5000000)}), std::vector{Entry(kOption)}); },
         false},
        {"7208 of a row under it",
         [&] {
             Deliver(watch, OnlyMbp({picture(kFuture2, 451000000)}), std::vector{Entry(kFuture2)});
         },
         true},
        {"7200", [&] { Deliver(watch, MarketByOrder(picture(kFuture2, 452000000))); }, true},
        {"7201 with a new status",
         [&] {
             Deliver(watch, RoundRobin(picture(kFuture2, 453000000), 70), std::vector{suspended});
         },
         true},
        {"7202", [&] { Deliver(watch, TickerOpenInterest(kFuture2, 1, 80)); }, true},
        {"1131", [&] { Deliver(watch, reply.bytes); }, true},
        {"7211", [&] { Deliver(watch, SpreadBroadcast(5, 200000, 6, 300000)); }, true},
        {"1315",
         [&] {
             // The update is posted, so nothing happens until the queue is delivered. A failed
             // ASSERT here leaves only the lambda, not the test.
             ASSERT_EQ(gHandler.PostDataMessage(watch->GetSafeHwnd(), Msg::TradedQtyUpdate, 0,
                                                &traded, sizeof traded),
                       1);
             for (int i = 0; i < 3; ++i)
                 wintest::DeliverPosted();
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A case that hides the popup would make the next one pass for nothing, so it is opened
        // again and checked before each delivery.
        ASSERT_TRUE(open());
        c.deliver();
        EXPECT_EQ(watch->GetSecurityDescriptor()->isHidden(), c.hides);
    }
}
