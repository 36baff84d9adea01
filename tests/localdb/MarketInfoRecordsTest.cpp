// The market pictures the broadcast leaves in the local database: market by price and by order,
// the year's high and low, spread market by price, index values, closing prices, buy-backs and
// asset depth.

#include "localdb/MarketInfoRecords.h"
#include "localdb/RecordKeys.h"
#include "tests/localdb/ReferenceDbFixture.h"

#include <cstring>
#include <memory>

namespace {

namespace MktBook = MktInfoBook;

class MarketInfoRecordsTest : public ReferenceDbFixture {
protected:
    // A market-by-price picture of a contract as the handler window builds it.
    static MktInfoRecord ByPrice(int32_t token, int16_t book, int32_t ltp) {
        MktInfoRecord r{};
        r.token = token;
        r.bookType = book;
        r.volumeTradedToday = 500;
        r.lastTradedPrice = ltp;
        r.tradingStatus = 2;
        r.netChangeIndicator = '+';
        r.closingPrice = 740000000;
        r.highPrice = ltp + 10;
        r.lowPrice = ltp - 10;
        r.auctionNumber = 3;
        r.netChangeSign = '+';
        for (int i = 0; i < 10; ++i)
            r.levels[i] = {100 + i, ltp + i, int16_t(i + 1), 0};
        const double totals[2] = {1234.0, 5678.0};
        std::memcpy(r.totals, totals, sizeof totals);
        r.exchangeTime = 1000;
        std::memcpy(r.text82, "XY", 2); // every update empties these
        return r;
    }
    static MktInfoRecord ByOrder(int32_t token, int16_t book, int32_t trader) {
        MktInfoRecord r{};
        r.token = token;
        r.bookType = book;
        r.lastTradedPrice = 750000000;
        r.tradingStatus = 9;
        for (int i = 0; i < 10; ++i)
            r.orders[i] = {{trader + i, 2, 3, 4}, int16_t(i), {}};
        return r;
    }
    // The address of a copy that lives until the test ends.
    template <class T> const T* Held(const T& value) {
        m_held.push_back(std::make_shared<T>(value));
        return static_cast<const T*>(m_held.back().get());
    }
    std::vector<std::shared_ptr<void>> m_held;

    static std::vector<MktInfoRecord> All() {
        std::vector<MktInfoRecord> list;
        Db().ReadMktInfoRecords(list, {}, 0);
        return list;
    }
};

} // namespace

TEST_F(MarketInfoRecordsTest, PriceAndOrderPicturesMergeIntoOneRecord) {
    CLocalDB& db = Db();
    const MktInfoRecord price = ByPrice(1001, 1, 745000000);
    ASSERT_EQ(db.UpdateMktInfo(1001, MktBook::Key(1), &price, 1), 0);
    MktInfoRecord rec{};
    ASSERT_EQ(db.GetMktInfoRecord(1001, MktBook::Key(1), &rec), 0);
    EXPECT_EQ(+rec.lastTradedPrice, 745000000);
    EXPECT_EQ(+rec.statusChar, ' ');
    EXPECT_EQ(+rec.text82[0], '\0');
    EXPECT_EQ(+rec.levels[9].price, 745000009);
    EXPECT_EQ(+rec.orders[0].values[0], 0) << "an added record has no orders";

    // The order picture fills the orders and keeps the price levels and the store time.
    ASSERT_EQ(db.UpdateMktInfoOnMBOUpdt(1001, MktBook::Key(1), Held(ByOrder(1001, 1, 77))), 0);
    ASSERT_EQ(db.GetMktInfoRecord(1001, MktBook::Key(1), &rec), 0);
    EXPECT_EQ(+rec.orders[5].values[0], 82);
    EXPECT_EQ(+rec.levels[0].price, 745000000);
    EXPECT_EQ(+rec.exchangeTime, 1000);
    EXPECT_EQ(+rec.lastTradedPrice, 750000000);
    EXPECT_EQ(+rec.tradingStatus, 2) << "a rewrite keeps the stored trading status";

    // A later price picture replaces the levels and keeps the orders and the auction number.
    MktInfoRecord later = ByPrice(1001, 1, 746000000);
    later.auctionNumber = 99;
    ASSERT_EQ(db.UpdateMktInfo(1001, MktBook::Key(1), &later, 1), 0);
    ASSERT_EQ(db.GetMktInfoRecord(1001, MktBook::Key(1), &rec), 0);
    EXPECT_EQ(+rec.levels[0].price, 746000000);
    EXPECT_EQ(+rec.orders[5].values[0], 82);
    EXPECT_EQ(+rec.auctionNumber, 3);
    EXPECT_EQ(All().size(), 1u);

    MktInfoRecord best{};
    ASSERT_EQ(db.GetBestTraderid(1001, MktBook::Key(1), &best), 0);
    EXPECT_EQ(+best.orders[0].values[0], 77);
    EXPECT_EQ(+best.orders[5].values[0], 82);
    EXPECT_EQ(+best.lastTradedPrice, 0) << "only the two trader ids are copied";
}

TEST_F(MarketInfoRecordsTest, AnUpdateWithoutItsOwnTransactionJoinsTheCallersBatch) {
    CLocalDB& db = Db();
    ASSERT_EQ(db.BeginTransactions(-1), 0);
    ASSERT_EQ(db.LockRecType(ComRec::MKT_INFO, "w", -1), 0);
    for (int32_t token : {1001, 1002})
        ASSERT_EQ(db.UpdateMktInfo(token, MktBook::Key(1), Held(ByPrice(token, 1, 1)), 0), 0);
    ASSERT_EQ(db.AbortTransactions(-1), 0);
    EXPECT_TRUE(All().empty()) << "the caller's abort takes the batch back";
}

TEST_F(MarketInfoRecordsTest, AuctionBooksAreFoundAgainByTheirMarker) {
    CLocalDB& db = Db();
    // Every 7208 update of an auction book looks its record up with marker 7; the record is
    // stored with that marker, so the second update rewrites it rather than failing to add.
    ASSERT_EQ(db.UpdateMktInfo(1001, MktBook::Key(7, 4), Held(ByPrice(1001, 7, 1)), 1), 0);
    ASSERT_EQ(db.UpdateMktInfo(1001, MktBook::Key(7, 4), Held(ByPrice(1001, 7, 2)), 1), 0);
    ASSERT_EQ(All().size(), 1u);
    MktInfoRecord rec{};
    ASSERT_EQ(db.GetMktInfoRecord(1001, MktBook::Key(7, 7), &rec), 0);
    EXPECT_EQ(+rec.lastTradedPrice, 2);

    // The order picture of an auction book keeps the caller's marker, the auction number.
    ASSERT_EQ(db.UpdateMktInfoOnMBOUpdt(1001, MktBook::Key(7, 12), Held(ByOrder(1001, 7, 5))), 0);
    ASSERT_EQ(db.GetMktInfoRecord(1001, MktBook::Key(7, 12), &rec), 0);

    // The auction status change of that book: the byte at 74 of the message.
    QByteArray message(80, '\0');
    message[74] = 'C';
    ASSERT_EQ(db.UpdateMktInfoAuctionStatus(1001, MktBook::Key(7, 12), message), 0);
    ASSERT_EQ(db.GetMktInfoRecord(1001, MktBook::Key(7, 12), &rec), 0);
    EXPECT_EQ(+rec.auctionStatus, 'C');
    EXPECT_EQ(db.UpdateMktInfoAuctionStatus(1001, MktBook::Key(7, 13), message), -2);
    EXPECT_EQ(db.UpdateMktInfoAuctionStatus(1001, MktBook::Key(7, 12), message.left(74)), -2)
        << "a message without the status byte";

    // By the message's own token and auction number: the status letter, the initiator's side
    // untouched.
    const int32_t token = 1001;
    int16_t number = 12;
    std::memcpy(message.data() + 40, &token, sizeof token);
    std::memcpy(message.data() + 72, &number, sizeof number);
    message[74] = 'D';
    MktInfoRecord sided = ByOrder(1001, 7, 5);
    sided.initiatorSide = 'B';
    ASSERT_EQ(db.UpdateMktInfoOnMBOUpdt(1001, MktBook::Key(7, 12), &sided), 0);
    ASSERT_EQ(db.UpdateAuctionStatusByNo(message), 0);
    ASSERT_EQ(db.GetMktInfoRecord(1001, MktBook::Key(7, 12), &rec), 0);
    EXPECT_EQ(+rec.auctionStatus, 'D');
    EXPECT_EQ(+rec.initiatorSide, 'B');
    number = 13;
    std::memcpy(message.data() + 72, &number, sizeof number);
    EXPECT_EQ(db.UpdateAuctionStatusByNo(message), -2) << "an auction without a book";
    EXPECT_EQ(db.UpdateAuctionStatusByNo(message.left(74)), -2);
}

TEST_F(MarketInfoRecordsTest, ReadersAnswerByTokenBookAndList) {
    CLocalDB& db = Db();
    ASSERT_EQ(db.UpdateMktInfo(1001, MktBook::Key(1), Held(ByPrice(1001, 1, 111)), 1), 0);
    ASSERT_EQ(db.UpdateMktInfo(1001, MktBook::Key(2), Held(ByPrice(1001, 2, 222)), 1), 0);
    ASSERT_EQ(db.UpdateMktInfo(1002, MktBook::Key(1), Held(ByPrice(1002, 1, 333)), 1), 0);

    // By token: the token's first record; the caller's marker, orders and time stay.
    MktInfoRecord info{};
    info.exchangeTime = 42;
    ASSERT_EQ(db.GetMarketInfo(1001, &info), 0);
    EXPECT_EQ(+info.bookType, 1);
    EXPECT_EQ(+info.lastTradedPrice, 111);
    EXPECT_EQ(+info.exchangeTime, 42);
    EXPECT_EQ(db.GetMarketInfo(1009, &info), 1);
    int32_t ltp = 0;
    ASSERT_EQ(db.GetLtpFromMktInfo(1002, &ltp), 0);
    EXPECT_EQ(ltp, 333);
    EXPECT_EQ(db.GetLtpFromMktInfo(1009, &ltp), -2);

    // The window's record in the layout of reply 1021.
    MbpReply reply{};
    ASSERT_EQ(db.GetMBPInfoFO(1001, MktBook::Key(2), &reply), 0);
    EXPECT_EQ(+reply.token, 1001);
    EXPECT_EQ(+reply.bookType, 2);
    EXPECT_EQ(+reply.lastTradedPrice, 222);
    EXPECT_EQ(+reply.levels[9].quantity, 109);
    EXPECT_EQ(+reply.levels[9].orders, 10);
    EXPECT_EQ(+reply.totalSellQuantity, 5678.0);
    EXPECT_EQ(+reply.highPrice, 232);
    EXPECT_EQ(db.GetMBPInfoFO(1001, MktBook::Key(5), &reply), -2);

    // A missing book still has the caller's texts and order counts cleared.
    MktInfoRecord mbo{};
    std::memcpy(mbo.text465, "ab", 2);
    mbo.orders[3].values[1] = 8;
    mbo.lastTradedPrice = 5;
    EXPECT_EQ(db.GetMBOInfo(1001, MktBook::Key(6), &mbo), -2);
    EXPECT_EQ(+mbo.text465[0], '\0');
    EXPECT_EQ(+mbo.orders[3].values[1], 0);
    EXPECT_EQ(+mbo.lastTradedPrice, 5);

    std::vector<MktInfoRecord> list;
    EXPECT_EQ(db.ReadMktInfoRecords(list, {{1009, 1, 0}}, 1), 0);
    EXPECT_TRUE(list.empty());
    ASSERT_EQ(db.ReadMktInfoRecords(list, {{1002, 1, 0}, {1009, 1, 0}, {1001, 2, 0}}, 1), 0);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(+list[1].lastTradedPrice, 222);
    list.clear();
    ASSERT_EQ(db.ReadMktInfoRecords(list, {}, 0), 0);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(+list[0].bookType, 1);
    EXPECT_EQ(+list[2].token, 1002);
}

TEST_F(MarketInfoRecordsTest, RefusedLocksWriteNothing) {
    CLocalDB& db = Db();
    {
        LockHeldElsewhere held(ComRec::MKT_INFO, LockHeldElsewhere::Writing);
        EXPECT_EQ(db.UpdateMktInfo(1001, MktBook::Key(1), Held(ByPrice(1001, 1, 1)), 1), -2);
        EXPECT_EQ(db.UpdateMktInfoOnMBOUpdt(1001, MktBook::Key(1), Held(ByOrder(1001, 1, 1))), -2);
    }
    {
        LockHeldElsewhere held(ComRec::MKT_INFO, LockHeldElsewhere::Reading);
        MktInfoRecord rec{};
        EXPECT_EQ(db.GetMarketInfo(1001, &rec), -3);
        std::vector<MktInfoRecord> list;
        EXPECT_EQ(db.ReadMktInfoRecords(list, {}, 0), -3);
    }
    {
        LockHeldElsewhere held(ComRec::BUY_BACK, LockHeldElsewhere::Reading);
        std::vector<BuyBackRecord> list(2);
        EXPECT_EQ(db.GetAllBuyBackRecs(list), -3) << "a refused lock no longer answers 0";
        EXPECT_TRUE(list.empty());
    }
    EXPECT_TRUE(All().empty());
}

TEST_F(MarketInfoRecordsTest, SpreadPicturesAreOnePerPairOfLegsInEitherOrder) {
    CLocalDB& db = Db();
    SpreadMbpView first{};
    first.leg1Token = 1001;
    first.leg2Token = 1002;
    first.buy[0].priceDifference = 5;
    ASSERT_EQ(db.UpdateSpdMktInfo(1001, 1002, &first), 0);
    // Stored bytes of the reserved words survive every rewrite.
    {
        const DbTaskBlock& b = Block(-1);
        SpreadMbpView stored{};
        const int32_t key[2] = {1001, 1002};
        ASSERT_EQ(zdb::KeyFind(ComKey::SPREAD_MARKET_TOKENS, key, b.task, b.dbn), zdb::kOkay);
        ASSERT_EQ(zdb::RecRead(&stored, b.task, b.dbn), zdb::kOkay);
        stored.reserved20[0] = 0x5A;
        ASSERT_EQ(zdb::RecWrite(&stored, b.task, b.dbn), zdb::kOkay);
    }

    SpreadMbpView reversed{};
    reversed.leg1Token = 1002;
    reversed.leg2Token = 1001;
    reversed.buy[0].priceDifference = -7;
    reversed.reserved20[0] = 1;
    ASSERT_EQ(db.UpdateSpdMktInfo(1002, 1001, &reversed), 0);

    SpreadMbpView out{};
    EXPECT_EQ(db.GetSpdMktInfoRecord(1001, 1002, &out), 1) << "the record took the new order";
    ASSERT_EQ(db.GetSpdMktInfoRecord(1002, 1001, &out), 0);
    EXPECT_EQ(+out.buy[0].priceDifference, -7);
    EXPECT_EQ(+out.reserved20[0], 0x5A);
}

TEST_F(MarketInfoRecordsTest, YearHighLowAndIndexValues) {
    CLocalDB& db = Db();
    Store(ComRec::YEAR_HIGH_LOW, YearHighLowRecord{1001, 77, 1, 2});
    ASSERT_EQ(db.UpdateYearHighLowData(1001, Held(YearHighLowRecord{1001, 0, 900, 100})), 0);
    ASSERT_EQ(db.UpdateYearHighLowData(1002, Held(YearHighLowRecord{1002, 5, 800, 200})), 0);
    YearHighLowRecord yearly{};
    ASSERT_EQ(db.GetYearHighLow(1001, &yearly), 0);
    EXPECT_EQ(+yearly.yearHigh, 900);
    EXPECT_EQ(db.GetYearHighLow(1009, &yearly), -2);
    {
        const DbTaskBlock& b = Block(-1);
        YearHighLowRecord stored{};
        const int32_t token = 1001;
        ASSERT_EQ(zdb::KeyFind(ComKey::YEAR_HIGH_LOW_TOKEN, &token, b.task, b.dbn), zdb::kOkay);
        ASSERT_EQ(zdb::RecRead(&stored, b.task, b.dbn), zdb::kOkay);
        EXPECT_EQ(+stored.value4, 77);
        EXPECT_EQ(+stored.yearLow, 100);
    }

    IndexValueRecord last{};
    EXPECT_EQ(db.GetLastIndexValues(&last), -2);
    const char kIndex[] = "S&P QRB Zelky";
    for (int32_t t : {3000, 1000, 2000}) {
        IndexValueRecord v{};
        std::strcpy(v.name, kIndex);
        v.value = t * 10000;
        v.time = t;
        ASSERT_EQ(db.AddIndexValuesToLDB(v), 0);
    }
    std::vector<IndexValuePoint> points;
    int32_t count = -1;
    IndexValueName name{};
    std::strcpy(name.text, "S&P QRB Zelky   ");
    ASSERT_EQ(db.GetIndexValueHistory(name, points, &count), 0);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(+points[0].time, 1000 + 315513000);
    EXPECT_FLOAT_EQ(points[2].value, 3.0f);
    std::strcpy(name.text, "OTHER");
    EXPECT_EQ(db.GetIndexValueHistory(name, points, &count), -2);
    EXPECT_EQ(count, 0);
    ASSERT_EQ(db.GetLastIndexValues(&last), 0);
    EXPECT_EQ(+last.time, 3000);
    EXPECT_STREQ(last.name, kIndex);
}

TEST_F(MarketInfoRecordsTest, ClosingPricesRewriteTheRecordReadLast) {
    CLocalDB& db = Db();
    CmMktInfoRecord out{};
    out.underlyingClose = -9;
    EXPECT_EQ(db.ReadCMMktInfoByToken(7, &out, 1), 1);
    EXPECT_EQ(+out.underlyingClose, -9);
    for (int32_t token : {7, 8}) {
        CmMktInfoRecord r{};
        std::strcpy(r.instrumentName, "EQUITY");
        r.token = token;
        r.underlyingClose = token * 100;
        ASSERT_EQ(db.AddCMMktInfoRecord(&r, 1), 0);
    }
    ASSERT_EQ(db.ReadCMMktInfoByToken(7, &out, 1), 0);
    CmMktInfoRecord changed = out;
    changed.underlyingClose = 12345;
    ASSERT_EQ(db.UpdateCMMktInfo(&changed, 1), 0);
    const int32_t token = 7;
    ASSERT_EQ(db.ReadCMMktInfoByToken(&token, &out, 1), 0);
    EXPECT_EQ(+out.underlyingClose, 12345);
    ASSERT_EQ(db.ReadCMMktInfoByToken(8, &out, 1), 0);
    EXPECT_EQ(+out.underlyingClose, 800);
}

TEST_F(MarketInfoRecordsTest, BuyBacksAreOnePerId) {
    CLocalDB& db = Db();
    std::vector<BuyBackRecord> list(3);
    EXPECT_EQ(db.GetAllBuyBackRecs(list), -2);
    EXPECT_TRUE(list.empty());
    for (auto [id, high] : {std::pair{2, 10}, std::pair{1, 20}, std::pair{2, 30}}) {
        BuyBackRecord r{};
        r.buyBackId = int16_t(id);
        r.highToday = high;
        ASSERT_EQ(db.UpdateBuyBackLDB(r), 0);
    }
    EXPECT_EQ(db.GetAllBuyBackRecs(list), -2);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(+list[0].buyBackId, 1);
    EXPECT_EQ(+list[1].highToday, 30);
}

TEST_F(MarketInfoRecordsTest, AssetDepthKeepsTheBroadcastsLevels) {
    CLocalDB& db = Db();
    CcilMktInfoRecord image{};
    image.token = 5;
    for (int n = 0; n < 10; ++n)
        image.levels[n] = {n, 1000 + n, 2 * n, 0, 3 * n, 4 * n};
    ASSERT_EQ(db.UpdateCCILMktInfo(5, &image), 0);
    image.levels[0].price = 999;
    std::memset(image.reserved4, 0x11, sizeof image.reserved4);
    ASSERT_EQ(db.UpdateCCILMktInfo(5, &image), 0);

    AssetDepthImage depth{};
    std::memset(&depth, 0x7F, sizeof depth);
    ASSERT_EQ(db.GetCCILMBPInfo(5, &depth), 0);
    EXPECT_EQ(+depth.token, 5);
    EXPECT_EQ(+depth.text44[0], '\0');
    EXPECT_EQ(+depth.text256[5], '\0');
    EXPECT_EQ(+depth.levels[0][1], 999);
    EXPECT_EQ(+depth.levels[9][3], 27);
    EXPECT_EQ(+depth.levels[9][4], 36);
    {
        const DbTaskBlock& b = Block(-1);
        CcilMktInfoRecord stored{};
        const int32_t token = 5;
        ASSERT_EQ(zdb::KeyFind(ComKey::CCIL_MKT_INFO_TOKEN, &token, b.task, b.dbn), zdb::kOkay);
        ASSERT_EQ(zdb::RecRead(&stored, b.task, b.dbn), zdb::kOkay);
        EXPECT_EQ(+stored.reserved4[35], 0) << "a rewrite changes the levels only";
    }
    AssetDepthImage untouched{};
    untouched.token = -4;
    EXPECT_EQ(db.GetCCILMBPInfo(6, &untouched), -2);
    EXPECT_EQ(+untouched.token, -4);
}
