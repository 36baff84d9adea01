// A market watch kept current by the broadcasts: which cells a record changes, their colour
// pairs and change marks, the snapshot fills, and the values derived from the broadcast.

#include "tests/marketwatch/MarketWatchLiveTestSupport.h"

#include "localdb/MarketInfoRecords.h"

#include <QElapsedTimer>
#include <QtEndian>

#include <chrono>
#include <thread>

using namespace mwtest;

namespace {

using namespace MW::Col;
constexpr int kFutureRow = 0;
constexpr int kOptionRow = 1;

// Runs the events of the thread until done() holds or the time given (milliseconds) is over.
template <class Done> bool RunEventsUntil(Done done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

} // namespace

TEST_F(MarketWatchLiveTest, OnlyMbpRecordsToCells) {
    CMarketWatch* watch = WatchWith({kFuture});
    ASSERT_NE(watch, nullptr);
    ExpectCells(watch, kFutureRow, {{BuyPrice, "0.0000"}, {UpdateIndicator, "?"}}, "snapshot");

    struct Step {
        const char* what;
        Picture p;
        double percent;
        std::vector<Cell> cells;
    };
    const Step steps[] = {
        {"first prices",
         {kFuture, 1, 100, 451000000, 200, 452000000, 451500000, 0x80, 1000, 450000000, 453000000,
          450000000},
         0.3333,
         {{BuyPrice, "45.1000", 0, true},
          {BuyVolume, "100", 0, true},
          {SellPrice, "45.2000", 1, true}, // a rising sell price is a fall for the buyer
          {SellVolume, "200", 1, true},
          {Ltp, "45.1500", 0, true},
          {LtpIndicator, "+"},
          {UpdateIndicator, ""},
          {TradedQuantity, "1000"},
          {HighPrice, "45.3000", 0, true},
          {LowPrice, "45.0000", 0, true},
          {PercentChange, "0.33"},
          {PriceChange, "0.1500"}}},
        {"the buy price falls, the sell volume shrinks",
         {kFuture, 1, 100, 450800000, 150, 452000000, 451500000, 0x40, 1000, 450000000, 453000000,
          450000000},
         0.3333,
         {{BuyPrice, "45.0800", 1, true},
          {BuyVolume, "100", 1, true},
          {SellPrice, "45.2000", -1, false},
          {SellVolume, "150", 1, true},
          {Ltp, "45.1500", -1, false},
          {LtpIndicator, "-"},
          {PercentChange, "0.33"}}},
        {"an odd-lot record leaves the quotes and refreshes the rest",
         {kFuture, 2, 7, 400000000, 7, 500000000, 470000000, 0, 1500, 450000000, 453500000,
          449000000},
         4.44,
         {{BuyPrice, "45.0800", -1, false},
          {BuyVolume, "100", -1, false},
          {SellPrice, "45.2000", -1, false},
          {Ltp, "45.1500", -1, false},
          {LtpIndicator, ""},
          {TradedQuantity, "1500"},
          {HighPrice, "45.3500", 0, true},
          {LowPrice, "44.9000", 1, true},
          {PercentChange, "4.44"},
          {PriceChange, "2.0000"}}},
        {"a price that shows as before is no change",
         {kFuture, 1, 100, 450800000, 150, 452000000, 451500000, 0, 1500, 450000000, 453500000,
          449000000},
         4.44,
         {{BuyPrice, "45.0800", -1, false}, {HighPrice, "45.3500", -1, false}}},
        // A rise to a change that shows rounded up: its colour is that of the rise.
        {"a change finer than the decimals shown",
         {kFuture, 1, 100, 450800000, 150, 452000000, 451512655, 0, 1500, 450000000, 453500000,
          449000000},
         4.44,
         {{Ltp, "45.1513", 0, true}, {PriceChange, "0.1513", 0}}},
        {"the same again is no change, not a fall from what shows",
         {kFuture, 1, 100, 450800000, 150, 452000000, 451512655, 0, 1500, 450000000, 453500000,
          449000000},
         4.44,
         {{Ltp, "45.1513", 0, false}, {PriceChange, "0.1513", 0}}},
    };
    for (const Step& s : steps) {
        ClearMarks(watch);
        Deliver(watch, OnlyMbp({s.p}), std::vector{Entry(kFuture, 1, s.percent)});
        for (const Cell& c : s.cells)
            ExpectCells(watch, kFutureRow, {c}, s.what);
    }

    // Without a subscription entry of its token and kind the record changes nothing; so does a
    // market type that serves no row.
    ClearMarks(watch);
    Picture other{kFuture, 1, 1, 100000000, 1, 100000000, 100000000};
    Deliver(watch, OnlyMbp({other}), std::vector{Entry(kFuture2)});
    other.marketType = 3;
    Deliver(watch, OnlyMbp({other}), std::vector{Entry(kFuture)});
    ExpectCells(watch, kFutureRow, {{BuyPrice, "45.0800"}}, "not subscribed");
}

TEST_F(MarketWatchLiveTest, MarketByOrderSellZeroRuleAndRoundRobin) {
    CMarketWatch* watch = WatchWith({kFuture});
    ASSERT_NE(watch, nullptr);
    Picture p{kFuture,   1,    10,  450000000, 20,        451000000,
              450500000, 0x80, 300, 450000000, 451000000, 449000000};
    Deliver(watch, MarketByOrder(p), std::nullopt);
    ExpectCells(watch, kFutureRow,
                {{SellPrice, "45.1000", 0, true}, // from 0: a rise of the sell side
                 {PercentChange, "0.11"},
                 {PriceChange, "0.0500"}},
                "7200");
    ClearMarks(watch);
    p.sellPrice = 0;
    Deliver(watch, MarketByOrder(p), std::nullopt);
    ExpectCells(watch, kFutureRow, {{SellPrice, "0.0000", 1, true}}, "sell price gone");

    // 7201 of the currency derivatives: the normal market's block, the open interest and the
    // entry's status, for rows of kind 1 with an entry.
    ClearMarks(watch);
    SubscriptionEntry entry = Entry(kFuture);
    entry.status = MW::kSuspended;
    Picture block{kFuture, 1, 40, 452000000, 50, 453000000, 452500000, 0x40};
    Deliver(watch, RoundRobin(block, 7000), std::vector{entry});
    ExpectCells(watch, kFutureRow,
                {{ContractOi, "7000", 0}, {TradedQuantity, "300"}, {Ltp, "45.2500", 0, true}},
                "7201");
    EXPECT_EQ(watch->GetRowStatus(kFutureRow), MW::kSuspended);
    EXPECT_GE(watch->GetGrid()->GetRowSpan(kFutureRow), 0) << "the suspended note";
    EXPECT_EQ(watch->GetGrid()->GetItemText(kFutureRow, BuyVolume), "SUSPENDED");

    // 7202: the contract's open interest, without a change mark.
    ClearMarks(watch);
    Deliver(watch, TickerOpenInterest(kFuture, 1, 6500));
    ExpectCells(watch, kFutureRow, {{ContractOi, "6500", 1, false}}, "7202");
    EXPECT_LT(watch->GetGrid()->GetRowSpan(kFutureRow), 0) << "a broadcast takes the note off";

    // The records of later 7202s that joined it while it waited: the latest of the contract.
    auto* delivery = new BcastDelivery;
    delivery->entries = std::make_shared<std::vector<SubscriptionEntry>>();
    delivery->market = int16_t(kMarketCD);
    delivery->joined = std::make_shared<CJoinedPictures>();
    for (const int32_t oi : {6550, 6700})
        delivery->joined->JoinTickers(std::span(
            reinterpret_cast<const uint8_t*>(TickerOpenInterest(kFuture, 1, oi).constData()) + 42,
            CJoinedPictures::kTickerBytes));
    const QByteArray first = TickerOpenInterest(kFuture, 1, 6520);
    watch->OnBroadcast(reinterpret_cast<win::WPARAM>(delivery),
                       reinterpret_cast<win::LPARAM>(
                           gHandler.CopyToMessageBuffer(first.constData(), int(first.size()))));
    ExpectCells(watch, kFutureRow, {{ContractOi, "6700", 0, false}}, "joined 7202s");
}

// A broadcast as the subscription window hands it over: handled at once, or posted for the
// event loop.
void HandOver(CMarketWatch* watch, const QByteArray& message,
              std::vector<SubscriptionEntry> entries, bool post) {
    auto* delivery = new BcastDelivery;
    delivery->entries = std::make_shared<std::vector<SubscriptionEntry>>(std::move(entries));
    delivery->market = int16_t(kMarketCD);
    BlockDescriptor* block = gHandler.CopyToMessageBuffer(message.constData(), int(message.size()));
    ASSERT_NE(block, nullptr);
    const auto w = reinterpret_cast<win::WPARAM>(delivery);
    const auto l = reinterpret_cast<win::LPARAM>(block);
    if (post)
        ASSERT_TRUE(win::PostMessage(watch->GetSafeHwnd(), Msg::HostMessage, w, l));
    else
        watch->OnBroadcast(w, l);
}

TEST_F(MarketWatchLiveTest, WaitingPicturesOfAContractCoalesceAndGoBeforeOtherBroadcasts) {
    CMarketWatch* watch = WatchWith({kFuture, kFuture2});
    ASSERT_NE(watch, nullptr);
    const auto picture = [](int32_t token, int32_t buy) {
        return Picture{token, 1, 10, buy, 20, 0, buy, 0, 100, 0, 0, 0};
    };
    Deliver(watch, OnlyMbp({picture(kFuture, 450000000)}), std::vector{Entry(kFuture)});

    // Two pictures of the future before either was applied: the later one alone shows,
    // coloured against what the row showed (45.00 to 45.10 is a rise; through 45.20 it would
    // end as a fall). The other contract's picture in between is kept.
    ClearMarks(watch);
    HandOver(watch, OnlyMbp({picture(kFuture, 452000000)}), {Entry(kFuture)}, false);
    HandOver(watch, OnlyMbp({picture(kFuture2, 460000000)}), {Entry(kFuture2)}, false);
    HandOver(watch, OnlyMbp({picture(kFuture, 451000000)}), {Entry(kFuture)}, false);
    EXPECT_EQ(watch->PendingPictures(), 2u);
    ExpectCells(watch, kFutureRow, {{BuyPrice, "45.0000"}}, "nothing applied yet");
    watch->ApplyPendingPictures();
    EXPECT_EQ(watch->PendingPictures(), 0u);
    ExpectCells(watch, kFutureRow, {{BuyPrice, "45.1000", 0, true}}, "latest picture");
    ExpectCells(watch, 1, {{BuyPrice, "46.0000", 0, true}}, "other contract");

    // A picture still waiting is applied before a later broadcast of another kind: the round
    // robin's price is the one that stays.
    HandOver(watch, OnlyMbp({picture(kFuture, 453000000)}), {Entry(kFuture)}, false);
    Picture block{kFuture, 1, 40, 452500000, 50, 453000000, 452500000};
    HandOver(watch, RoundRobin(block, 7000), {Entry(kFuture)}, false);
    EXPECT_EQ(watch->PendingPictures(), 0u);
    ExpectCells(watch, kFutureRow, {{BuyPrice, "45.2500", 1, true}}, "round robin after");

    // Through the event loop: the waiting pictures are applied on a later turn.
    HandOver(watch, OnlyMbp({picture(kFuture, 454000000)}), {Entry(kFuture)}, true);
    HandOver(watch, OnlyMbp({picture(kFuture2, 464000000)}), {Entry(kFuture2)}, true);
    for (int turn = 0; turn < 100 && (watch->PendingPictures() > 0 ||
                                      watch->GetGrid()->GetItemText(1, BuyPrice) != "46.4000");
         ++turn)
        QCoreApplication::processEvents();
    ExpectCells(watch, kFutureRow, {{BuyPrice, "45.4000", -1, true}}, "event loop");
    ExpectCells(watch, 1, {{BuyPrice, "46.4000", -1, true}}, "event loop");

    // A cell written by another hand is read again: the next picture compares with its text.
    watch->GetGrid()->SetItemText(kFutureRow, BuyPrice, QStringLiteral("45.9000"), 0);
    ClearMarks(watch);
    Deliver(watch, OnlyMbp({picture(kFuture, 455000000)}), std::vector{Entry(kFuture)});
    ExpectCells(watch, kFutureRow, {{BuyPrice, "45.5000", 1, true}}, "after another writer");
    // A market watch closing with pictures waiting gives them up (the leak check sees them).
    HandOver(watch, OnlyMbp({picture(kFuture, 456000000)}), {Entry(kFuture)}, false);
}

TEST_F(MarketWatchLiveTest, SnapshotFillsFromTheHostAndFromTheLocalDatabase) {
    // A stored picture of the future: the row's local snapshot shows it.
    MktInfoRecord picture{};
    picture.token = kFuture;
    picture.bookType = 1;
    picture.volumeTradedToday = 900;
    picture.lastTradedPrice = 823500000;
    picture.closingPrice = 820000000;
    picture.highPrice = 824000000;
    picture.lowPrice = 819000000;
    picture.netChangeSign = '+';
    // The stored depth keeps the order it travelled in.
    const auto wire = [](uint32_t v) { return int32_t(qToBigEndian(v)); };
    picture.levels[0].quantity = wire(500);
    picture.levels[0].price = wire(823450000);
    picture.levels[5].quantity = wire(300);
    picture.levels[5].price = wire(823550000);
    ASSERT_EQ(gLocalDB->UpdateMktInfo(kFuture, MktInfoBook::Key(1), &picture, 1), 0);
    CMarketWatch* watch = WatchWith({kFuture, kFuture2});
    ASSERT_NE(watch, nullptr);
    ExpectCells(watch, kFutureRow,
                {{BuyVolume, "500"},
                 {BuyPrice, "82.3450"},
                 {SellPrice, "82.3550"},
                 {Ltp, "82.3500"},
                 {LtpIndicator, "+"},
                 {UpdateIndicator, "?"},
                 {TradedQuantity, "900"},
                 {HighPrice, "82.4000"},
                 {PercentChange, "0.43"},
                 {PriceChange, "0.3500"}},
                "local snapshot");
    ExpectCells(watch, 1, {{PercentChange, "0.00"}, {UpdateIndicator, "?"}}, "none stored");

    // The host's reply (numbers as they travel) fills the row without the question mark; one
    // with an error code changes nothing.
    Message reply(TransCode::MarketWatchQuoteReply, QuoteReply::kLength);
    reply.W32(QuoteReply::kToken, kFuture2);
    reply.W16(QuoteReply::kKind, 1);
    reply.W32(QuoteReply::kBuyQty, 11);
    reply.W32(QuoteReply::kBuyPrice, 830000000);
    reply.W32(QuoteReply::kLtp, 830500000);
    reply.W32(QuoteReply::kOpenInterest, 4000);
    reply.bytes[QuoteReply::kIndicator] = char(0x40);
    Message rejected = reply;
    rejected.L16(12, 16001);
    rejected.W32(QuoteReply::kBuyQty, 99);
    Deliver(watch, rejected.bytes);
    ExpectCells(watch, 1, {{BuyVolume, "0"}}, "rejected reply");
    Deliver(watch, reply.bytes);
    ExpectCells(watch, 1,
                {{BuyVolume, "11"},
                 {BuyPrice, "83.0000"},
                 {Ltp, "83.0500"},
                 {LtpIndicator, "-"},
                 {UpdateIndicator, ""}},
                "host reply");

    // The next broadcast of the token takes the question mark off.
    Deliver(watch, OnlyMbp({{kFuture, 1, 500, 823450000, 300, 823550000, 823500000}}),
            std::vector{Entry(kFuture)});
    ExpectCells(watch, kFutureRow, {{UpdateIndicator, ""}}, "broadcast");
}

TEST_F(MarketWatchLiveTest, UnderlyingOpenInterestOfTheAssetsRows) {
    CMarketWatch* watch = WatchWith({kFuture, kOption});
    ASSERT_NE(watch, nullptr);
    // Entries {asset token, open interest}, their count in the header's field at 12.
    Message m(TransCode::UnderlyingOpenInterest, 40 + 3 * 8);
    m.L16(12, 3);
    m.L32(40, 1); // the fixture's contracts stand on asset 1
    m.L32(44, 5000);
    m.L32(48, 0);
    m.L32(52, 77);
    m.L32(56, 1001);
    m.L32(60, 88);
    Deliver(watch, m.bytes);
    ExpectCells(watch, kFutureRow, {{UnderlyingOi, "5000", 0, true}}, "7130");
    ExpectCells(watch, kOptionRow, {{UnderlyingOi, "5000", 0, true}}, "7130");
}

TEST_F(MarketWatchLiveTest, AContractAddedAgainShowsItsStoredSnapshot) {
    CMarketWatch* watch = WatchWith({kFuture});
    ASSERT_NE(watch, nullptr);
    watch->GetGrid()->SetItemLong(0, ContractOi, 4321, 0);
    // The store window's snapshot of the contract, with the implied volatility it keeps.
    MwRowRecord snapshot{};
    snapshot.token = kFuture;
    snapshot.marketType = 1;
    SetFieldString(snapshot.instrument, QStringLiteral("FUTCUR"));
    snapshot.status[2] = '-';
    snapshot.column9 = 70;
    snapshot.column11 = 823000000;
    snapshot.column14 = 80;
    snapshot.column12 = 824000000;
    snapshot.column15 = 823500000;
    snapshot.column21 = 900;
    snapshot.column23a = 43;
    snapshot.column27 = 825000000;
    snapshot.column28 = 822000000;
    snapshot.column24 = 3500000;
    snapshot.column29 = 5.25;
    ASSERT_EQ(gLocalDB->AddMwRowRecord(&snapshot, kMarketCD), 0);

    ASSERT_EQ(watch->AddContractRow(KeyOf(kFuture), 1, 1, 0, 1, nullptr), 0);
    ExpectCells(watch, 1,
                {{BuyVolume, "70"},
                 {BuyPrice, "82.3000"},
                 {SellVolume, "80"},
                 {Ltp, "82.3500"},
                 {LtpIndicator, "-"},
                 {UpdateIndicator, "?"},
                 {TradedQuantity, "900"},
                 {PercentChange, "0.43"},
                 {HighPrice, "82.5000"},
                 {PriceChange, "0.3500"},
                 {ContractOi, "4321"}, // as the row that holds the contract shows it
                 {CostOfCarry, "5.25"}},
                "stored snapshot");
}

// No trade, no change: before the first trade, or without a previous close, a row shows neither
// a change nor a percent, whichever broadcast or stored picture fills it.
TEST_F(MarketWatchLiveTest, NoTradeNoChange) {
    MktInfoRecord stored{};
    stored.token = kFuture2;
    stored.bookType = 1;
    stored.closingPrice = 832500000;
    ASSERT_EQ(gLocalDB->UpdateMktInfo(kFuture2, MktInfoBook::Key(1), &stored, 1), 0);
    CMarketWatch* watch = WatchWith({kFuture, kFuture2});
    ASSERT_NE(watch, nullptr);
    ExpectCells(watch, 1, {{Ltp, "0.0000"}, {PercentChange, "0.00"}, {PriceChange, "0.0000"}},
                "a stored picture without a trade");

    // The subscription window's percent of a last price of 0 is -100.
    const Picture noTrade{kFuture, 1, 10, 832000000, 10, 833000000, 0, 0, 0, 832500000};
    Picture noClose = noTrade;
    noClose.ltp = 832500000;
    noClose.close = 0;
    const struct {
        const char* what;
        QByteArray message;
        double entryPercent;
    } cases[] = {
        {"7208 before any trade", OnlyMbp({noTrade}), -100},
        {"7200 before any trade", MarketByOrder(noTrade), -100},
        {"7208 without a close", OnlyMbp({noClose}), 0},
        {"7200 without a close", MarketByOrder(noClose), 0},
    };
    for (const auto& c : cases) {
        Deliver(watch, c.message, std::vector{Entry(kFuture, 1, c.entryPercent)});
        ExpectCells(watch, kFutureRow, {{PercentChange, "0.00"}, {PriceChange, "0.0000"}}, c.what);
    }
}

// A market picture after a quiet frame is painted at once; one within a frame of the one before
// it waits in the grid's queue until the frame ends, and is painted then.
TEST_F(MarketWatchLiveTest, ALonePictureIsPaintedAtOnceAndABurstOnceAFrame) {
    CMarketWatch* watch = WatchWith({kFuture});
    ASSERT_NE(watch, nullptr);
    CGGrid* grid = watch->GetGrid();
    const auto picture = [](int32_t buy) {
        return OnlyMbp({Picture{kFuture, 1, 10, buy, 20, 0, buy, 0, 100, 0, 0, 0}});
    };
    for (int round = 0; round < 2; ++round) {
        // A quiet market: more than a frame since any broadcast.
        QElapsedTimer quiet;
        quiet.start();
        RunEventsUntil([&] { return quiet.elapsed() > MW::kBroadcastPaintFrame + 5; }, 1000);
        QElapsedTimer between;
        between.start();
        Deliver(watch, picture(451000000 + round * 2000000), std::vector{Entry(kFuture)});
        EXPECT_FALSE(grid->IsUpdateLocked()) << "a lone picture, round " << round;
        ExpectCells(watch, kFutureRow, {{BuyPrice, round ? "45.3000" : "45.1000", -1, true}},
                    "lone");
        Deliver(watch, picture(452000000 + round * 2000000), std::vector{Entry(kFuture)});
        // Under a slow build the second may come a frame after the first: then it is lone too.
        if (between.elapsed() < MW::kBroadcastPaintFrame) {
            EXPECT_TRUE(grid->IsUpdateLocked()) << "a second picture within the frame";
        }
        EXPECT_TRUE(RunEventsUntil([&] { return !grid->IsUpdateLocked(); }, 1000));
        ExpectCells(watch, kFutureRow, {{BuyPrice, round ? "45.4000" : "45.2000", -1, true}},
                    "burst");
    }
}
