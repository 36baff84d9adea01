// The outstanding-order books: pages of one side of a contract's orders through a query that
// decides the rows, each book going on right beside the rows shown, the open quantity
// of each side, the move to another contract with orders, the auction book's twins, and a
// refused lock.

#include "localdb/LocalDB.h"
#include "localdb/OrderTradeQueries.h"
#include "resources/StringIds.h"
#include "tests/localdb/OrderTradeFixture.h"

#include <climits>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace {

using namespace OrderKind;

constexpr int32_t kMax = INT_MAX;

// The query of the tests: a row is a current order of the key's contract and of the side; the
// page stops at another contract (or at the contract's trades).
class FakeOrdersQuery : public OutstandingOrdersQuery {
public:
    bool MatchOrder(const OrderTradeBook& key, const OrderTradeRecord& r, int16_t side, bool& stop,
                    int16_t) override {
        ++calls;
        if (!OfContract(key, r)) {
            stop = true;
            return false;
        }
        return r.iLatestStatus == LatestStatus::kCurrent && r.iBuySell == side;
    }
    void AddOrderRow(const OrderTradeRecord& r, int16_t side) override {
        rows[side - 1].push_back(r.dOrderNumber);
    }
    bool MatchTotalsRecord(const OrderTradeBook& key, const OrderTradeRecord& r,
                           bool& stop) override {
        ++calls;
        stop = !OfContract(key, r);
        return !stop && r.iLatestStatus == LatestStatus::kCurrent;
    }
    bool MatchNewSecurityRecord(const OrderTradeBook& key, const OrderTradeRecord& r) override {
        ++calls;
        return r.iLatestStatus != LatestStatus::kCurrent || OfContract(key, r);
    }

    static bool OfContract(const OrderTradeBook& key, const OrderTradeRecord& r) {
        return r.lFillNumber == 0 && std::strcmp(r.cSymbol, key.cSymbol) == 0;
    }

    std::vector<double> rows[2];
    int calls = 0;
};

class OutstandingOrderBooksTest : public OrderTradeFixture {
protected:
    // A current order of the USDINR future (or of another symbol) on side 1 or 2; the price is
    // kept as the record keeps it, negative for a buy order.
    static OrderTradeRecord BookOrder(double number, int16_t side, int32_t price, int32_t time,
                                      const char* symbol = "USDINR", int16_t bookType = 1) {
        OrderTradeRecord r = Order(number, kEntered, LatestStatus::kCurrent, side);
        SetFieldText(r.cSymbol, symbol);
        r.lPrice = side == 1 ? -price : price;
        r.lTriggerPrice = bookType == 3 ? r.lPrice : 0;
        r.lLastModified = time;
        r.iBookType = bookType;
        return r;
    }
    static OrderTradeRecord StopLoss(double number, int16_t side, int32_t trigger, int32_t time) {
        return BookOrder(number, side, trigger, time, "USDINR", 3);
    }
    // The book value of a contract, side marker and bounds.
    static OrderTradeBook Book(int16_t side, int32_t price, int32_t time,
                               const char* symbol = "USDINR", int16_t bookType = 1) {
        const OrderContract c = OrdersContract();
        OrderTradeBook b{};
        std::memcpy(b.cInstrumentName, c.cInstrumentName, sizeof b.cInstrumentName);
        SetFieldText(b.cSymbol, symbol);
        std::memcpy(b.cSeries, c.cSeries, sizeof b.cSeries);
        b.lExpiryDate = c.lExpiryDate;
        b.lStrikePrice = c.lStrikePrice;
        std::memcpy(b.cOptionType, c.cOptionType, sizeof b.cOptionType);
        b.iBuySell = side;
        b.lPrice = price;
        b.lLastModified = time;
        b.iBookType = bookType;
        return b;
    }
    static OrderTradeBook Top(int16_t side = 1, const char* symbol = "USDINR") {
        return Book(side, -kMax, 0, symbol);
    }
    static OrderTradeBook Bottom(const char* symbol = "USDINR") {
        return Book(3, kMax, kMax, symbol);
    }

    static void StoreAuction(std::initializer_list<OrderTradeRecord> records) {
        for (const OrderTradeRecord& r : records)
            ReferenceDbFixture::Store(IdvRec::AUCTION_ORDER_TRADE, r, kSlot);
    }
};

} // namespace

TEST_F(OutstandingOrderBooksTest, APageOfASideEndsAtItsLimitAtTheQuerysStopOrAtTheKeysEnd) {
    // Buy orders 2 (7.50), 1 (7.45, modified once) and 3 (7.40); sell orders 6 (7.55) and 5
    // (7.60); a buy order of another contract sorts before them.
    OrderTradeRecord modified1 = BookOrder(1, 1, 74500000, 100);
    modified1.iLatestStatus = LatestStatus::kSuperseded;
    // A trade of the contract is no entry of the book; an order of a later contract follows.
    Store({BookOrder(7, 1, 74000000, 10, "EURINR"), BookOrder(1, 1, 74500000, 150), modified1,
           BookOrder(5, 2, 76000000, 100), BookOrder(3, 1, 74000000, 50),
           BookOrder(2, 1, 75000000, 200), BookOrder(6, 2, 75500000, 300), Trade(2, 9001, 1000),
           BookOrder(8, 1, 74000000, 10, "ZARINR")});
    struct Row {
        const char* name;
        int16_t mode;
        OrderTradeBook key;
        int16_t side;
        int32_t limit;
        int16_t result;
        std::vector<double> rows;
    };
    const Row rows[] = {
        {"the best buy orders first, up to the limit", 2, Top(), 1, 2, 0, {2, 1}},
        {"the page stops where the query says", 2, Top(), 1, 4, 0, {2, 1, 3}},
        {"the sell side from the bottom, backward", 5, Bottom(), 2, 4, 0, {5, 6}},
        {"a read past the first entry ends the page", 5, Bottom("EURINR"), 1, 4, -2, {7}},
        {"a value past every entry reads nothing", 1, Bottom("ZZZINR"), 1, 4, -2, {}},
        {"a limit of no rows reads nothing", 2, Top(), 1, 0, 0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeOrdersQuery query;
        BookPageBounds bounds{};
        EXPECT_EQ(
            Db().GetAllFOLDBOORecords(row.mode, row.key, row.limit, row.side, query, bounds, 1),
            row.result);
        EXPECT_EQ(query.rows[row.side - 1], row.rows);
        EXPECT_TRUE(query.rows[2 - row.side].empty());
        if (row.rows.empty()) continue;
        EXPECT_EQ(bounds.first[row.side - 1].dOrderNumber, row.rows.front());
        EXPECT_EQ(bounds.last[row.side - 1].dOrderNumber, row.rows.back());
    }

    // A mode that reads nothing, and a side that is neither, end the page at once.
    FakeOrdersQuery query;
    BookPageBounds bounds{};
    EXPECT_EQ(Db().GetAllFOLDBOORecords(6, Top(), 4, 1, query, bounds, 1), -2);
    EXPECT_EQ(Db().GetAllFOLDBOORecords(2, Top(), 4, 3, query, bounds, 1), -2);
    EXPECT_EQ(query.calls, 0);

    // The first record of a mode alone, and a zero record where there is none.
    OrderTradeRecord out{};
    const OrderTradeBook top = Top();
    ASSERT_EQ(Db().GetFOLDBOORecords(2, &top, &out), 0);
    EXPECT_EQ(out.dOrderNumber, 2);
    const OrderTradeBook bottom = Bottom();
    ASSERT_EQ(Db().GetFOLDBOORecords(5, &bottom, &out), 0);
    EXPECT_EQ(out.dOrderNumber, 5);
    EXPECT_EQ(Db().GetFOLDBOORecords(7, &top, &out), -2);
    EXPECT_EQ(out.dOrderNumber, 0);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(OutstandingOrderBooksTest, AStopLossPageGoesOnRightBesideTheRowsShownAmongEqualPrices) {
    // Five sell stop-loss orders at one trigger price and time, stored out of order, with an
    // earlier state of order 12; they are booked by order number.
    OrderTradeRecord earlier12 = StopLoss(12, 2, 73000000, 500);
    earlier12.iLatestStatus = LatestStatus::kSuperseded;
    Store({StopLoss(13, 2, 73000000, 500), earlier12, StopLoss(11, 2, 73000000, 500),
           StopLoss(15, 2, 73000000, 500), StopLoss(12, 2, 73000000, 500),
           StopLoss(14, 2, 73000000, 500), BookOrder(9, 2, 73000000, 500)});
    const OrderTradeBook first = Book(2, 0, 0, "USDINR", 3);
    FakeOrdersQuery query;
    BookPageBounds bounds{};
    auto page = [&](int16_t mode, const OrderTradeBook& key) {
        query.rows[1].clear();
        const int16_t result =
            Db().GetAllFOLDBOORecords(mode, key, 2, 2, query, bounds, BookPage::kStopLossBook);
        return std::make_pair(result, query.rows[1]);
    };
    using Page = std::pair<int16_t, std::vector<double>>;
    EXPECT_EQ(page(2, first), (Page{0, {11, 12}}));
    EXPECT_EQ(page(BookPage::kNext, first), (Page{0, {13, 14}}));
    EXPECT_EQ(page(BookPage::kNext, first), (Page{-2, {15}}));
    // Back from the first row shown (the page bounds as a query keeps them after a page read
    // backward: first the top row).
    bounds.first[1] = bounds.last[1];
    EXPECT_EQ(page(BookPage::kPrevious, first), (Page{0, {14, 13}}));
    std::swap(bounds.first[1], bounds.last[1]);
    EXPECT_EQ(page(BookPage::kPrevious, first), (Page{0, {12, 11}}));
    EXPECT_EQ(page(BookPage::kLast, Book(3, kMax, kMax, "USDINR", 3)), (Page{0, {15, 14}}));

    // The stop-loss value of a book value, and its first record.
    const OrderTradeSLBook sl = FillIndexForStopLossBookFO(first);
    EXPECT_STREQ(sl.contract.cSeries, "XX");
    EXPECT_EQ(sl.iBookType, 3);
    EXPECT_EQ(sl.iBuySell, 2);
    OrderTradeRecord out{};
    ASSERT_EQ(Db().GetFOLDBOORecordsSL(2, &sl, &out), 0);
    EXPECT_EQ(out.dOrderNumber, 11);
    EXPECT_EQ(out.iLatestStatus, LatestStatus::kCurrent);
}

TEST_F(OutstandingOrderBooksTest, ARegularPageGoesOnRightBesideTheRowsShownAmongEqualPrices) {
    // Five sell orders at one price and time, stored out of order, with an earlier state of
    // order 12: the book keeps them by order number, and each page goes on after the last row
    // it showed (or back from the first), whatever the rows share.
    OrderTradeRecord earlier12 = BookOrder(12, 2, 73000000, 500);
    earlier12.iLatestStatus = LatestStatus::kSuperseded;
    Store({BookOrder(13, 2, 73000000, 500), earlier12, BookOrder(11, 2, 73000000, 500),
           BookOrder(15, 2, 73000000, 500), BookOrder(12, 2, 73000000, 500),
           BookOrder(14, 2, 73000000, 500)});
    const OrderTradeBook first = Book(2, 0, 0);
    FakeOrdersQuery query;
    BookPageBounds bounds{};
    auto page = [&](int16_t mode, const OrderTradeBook& key) {
        query.rows[1].clear();
        const int16_t result = Db().GetAllFOLDBOORecords(mode, key, 2, 2, query, bounds, 1);
        return std::make_pair(result, query.rows[1]);
    };
    using Page = std::pair<int16_t, std::vector<double>>;
    EXPECT_EQ(page(2, first), (Page{0, {11, 12}}));
    EXPECT_EQ(page(BookPage::kNext, first), (Page{0, {13, 14}}));
    EXPECT_EQ(page(BookPage::kNext, first), (Page{-2, {15}}));
    bounds.first[1] = bounds.last[1];
    EXPECT_EQ(page(BookPage::kPrevious, first), (Page{0, {14, 13}}));
    std::swap(bounds.first[1], bounds.last[1]);
    EXPECT_EQ(page(BookPage::kPrevious, first), (Page{0, {12, 11}}));
}

TEST_F(OutstandingOrderBooksTest, TotalsAddTheOpenQuantityOfEachSide) {
    OrderTradeRecord partly = BookOrder(3, 1, 74000000, 50);
    partly.lTotalVolRemaining = 4;
    OrderTradeRecord earlier = BookOrder(3, 1, 74000000, 40);
    earlier.iLatestStatus = LatestStatus::kSuperseded;
    Store({BookOrder(1, 1, 74500000, 150), partly, earlier, BookOrder(5, 2, 76000000, 100),
           BookOrder(8, 2, 76000000, 100, "JPYINR"), BookOrder(9, 1, 76000000, 100, "ZARINR")});
    FakeOrdersQuery query;
    BookTotals totals{5, 7};
    ASSERT_EQ(Db().GetFOOOTotals(Top(), &totals, 1, query), 0);
    EXPECT_EQ(totals.buy, 5 + 10 + 4);
    EXPECT_EQ(totals.sell, 7 + 10);
    // A contract with sell orders only leaves the buy total as it was.
    totals = {5, 7};
    ASSERT_EQ(Db().GetFOOOTotals(Top(1, "JPYINR"), &totals, 1, query), 0);
    EXPECT_EQ(totals.buy, 5);
    EXPECT_EQ(totals.sell, 17);
}

TEST_F(OutstandingOrderBooksTest, TheMoveToAnotherContractFillsItsCriteriaOrTellsWhyNot) {
    CLocalDB& db = Db();
    FakeOrdersQuery query;
    ContractCriteria next{};
    int32_t message = 0;
    // No orders at all.
    EXPECT_EQ(db.GetNewSecurityFO(1, Top(1, ""), &next, 1, &message, query), -1);
    EXPECT_EQ(message, IDS_NO_OUTSTANDING_ORDERS_QUOTED);

    OrderTradeRecord option = BookOrder(8, 2, 1000000, 100, "GBPINR");
    option.lStrikePrice = 745000000;
    SetFieldText(option.cOptionType, "CE");
    option.iCALevel = 2;
    OrderTradeRecord gone = BookOrder(6, 1, 1000000, 100, "EURINR");
    gone.iLatestStatus = LatestStatus::kSuperseded;
    Store({BookOrder(1, 1, 74500000, 150), gone, BookOrder(7, 1, 74000000, 10, "EURINR"), option});
    struct Row {
        const char* name;
        int16_t mode;
        OrderTradeBook key;
        int16_t result;
        const char* symbol; // of the contract moved to
        int32_t message;    // when there is none
    };
    const Row rows[] = {
        {"the first contract", 1, Top(1, ""), 0, "EURINR", 0},
        {"the next", 3, Bottom("EURINR"), 0, "GBPINR", 0},
        {"the previous", 2, Top(1, "USDINR"), 0, "GBPINR", 0},
        {"none before the first", 2, Top(1, "EURINR"), -1, nullptr, IDS_FIRST_PAGE_VIEWED},
        {"none after the last", 3, Bottom("USDINR"), -1, nullptr, IDS_END_OF_LIST},
        {"no such direction", 4, Top(1, "EURINR"), -1, nullptr, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::memset(&next, 0x5A, sizeof next);
        message = 0;
        ASSERT_EQ(db.GetNewSecurityFO(row.mode, row.key, &next, 1, &message, query), row.result);
        EXPECT_EQ(message, row.message);
        if (row.symbol) {
            EXPECT_STREQ(next.symbol, row.symbol);
        }
    }
    // The criteria of the option moved to: its texts, the strike with the symbol's decimals.
    ASSERT_EQ(db.GetNewSecurityFO(3, Bottom("EURINR"), &next, 1, &message, query), 0);
    EXPECT_STREQ(next.instrumentName, "FUTCUR");
    EXPECT_STREQ(next.series, "XX");
    EXPECT_STREQ(next.expiry, "27JAN2022");
    EXPECT_STREQ(next.strike, "74.5000000");
    EXPECT_STREQ(next.optionType, "CE");
    EXPECT_STREQ(next.caLevel, "2");
    EXPECT_EQ(next.token, 0);
    ASSERT_EQ(db.GetNewSecurityFO(1, Top(1, ""), &next, 1, &message, query), 0);
    EXPECT_STREQ(next.strike, "-1");
    // The search for the first contract keeps its option type for the contract test.
    OrderTradeBook all = Top(1, "");
    SetFieldText(all.cOptionType, "AL");
    ASSERT_EQ(db.GetNewSecurityFO(1, all, &next, 1, &message, query), 0);
    EXPECT_EQ(QByteArray(query.optionTypeFilter, 2), "AL");
}

TEST_F(OutstandingOrderBooksTest, TheAuctionBookHasTheSameBooksOfItsOwn) {
    CLocalDB& db = Db();
    Store({BookOrder(1, 1, 74500000, 150)});
    StoreAuction({BookOrder(21, 1, 74500000, 150), BookOrder(22, 1, 75000000, 100),
                  BookOrder(25, 2, 76000000, 100), BookOrder(31, 1, 1000000, 100, "GBPINR"),
                  StopLoss(41, 2, 73000000, 500), StopLoss(42, 2, 73000000, 500)});
    FakeOrdersQuery query;
    BookPageBounds bounds{};
    ASSERT_EQ(db.GetAllCMLDBOORecords(2, Top(), 2, 1, query, bounds, 1), 0);
    EXPECT_EQ(query.rows[0], (std::vector<double>{22, 21}));
    ASSERT_EQ(db.GetAllCMLDBOORecords(2, Book(2, 0, 0, "USDINR", 3), 1, 2, query, bounds,
                                      BookPage::kStopLossBook),
              0);
    ASSERT_EQ(db.GetAllCMLDBOORecords(BookPage::kNext, Book(2, 0, 0, "USDINR", 3), 1, 2, query,
                                      bounds, BookPage::kStopLossBook),
              0);
    EXPECT_EQ(query.rows[1], (std::vector<double>{41, 42}));

    BookTotals totals{};
    ASSERT_EQ(db.GetCMOOTotals(Top(), &totals, 1, query), 0);
    EXPECT_EQ(totals.buy, 20);
    EXPECT_EQ(totals.sell, 30); // the stop-loss orders too: the query chooses the book type

    // The regular auction book is searched from its first or last entry, whatever the value.
    ContractCriteria next{};
    int32_t message = 0;
    ASSERT_EQ(db.GetNewSecurityCMAuction(3, Bottom("USDINR"), &next, 1, &message, query), 0);
    EXPECT_STREQ(next.symbol, "GBPINR");
    EXPECT_STREQ(next.series, "GS");
    ASSERT_EQ(db.GetNewSecurityCMAuction(2, Top(1, "GBPINR"), &next, 1, &message, query), 0);
    EXPECT_STREQ(next.symbol, "USDINR");
    EXPECT_EQ(db.GetNewSecurityCMAuction(2, Top(1, "GBPINR"), &next, BookPage::kStopLossBook,
                                         &message, query),
              -1);
    EXPECT_EQ(message, IDS_FIRST_PAGE_VIEWED);
}

TEST_F(OutstandingOrderBooksTest, TheCapitalMarketBookReadsTheOtherMarketsDatabase) {
    InstallSchemaFile("User8", RealSchema(DbFiles::kIndividualSchema));
    Open("User8", 0);
    OrderTradeRecord order = BookOrder(51, 1, 74500000, 150);
    order.lSortPrice = -74500000;
    ReferenceDbFixture::Store(IdvRec::ORDER_TRADE, order, 0);
    Store({BookOrder(1, 1, 74500000, 150)});
    OrderTradeCMBook key{};
    SetFieldText(key.cInstrumentName, "FUTCUR");
    OrderTradeRecord out{};
    ASSERT_EQ(Db().GetCMLDBOORecords(1, &key, &out), 0);
    EXPECT_EQ(out.dOrderNumber, 51);
    // No contract test: the search passes every record and ends with its message.
    int32_t message = 0;
    EXPECT_EQ(Db().GetNewSecurityCM(3, key, &message), -1);
    EXPECT_EQ(message, IDS_END_OF_LIST);
    message = 0;
    EXPECT_EQ(Db().GetNewSecurityCM(0, key, &message), -1);
    EXPECT_EQ(message, 0);
}

TEST_F(OutstandingOrderBooksTest, ARefusedLockIsShownAndReadsNothing) {
    CLocalDB& db = Db();
    FakeOrdersQuery query;
    BookPageBounds bounds{};
    BookTotals totals{};
    ContractCriteria next{};
    int32_t message = 0;
    const OrderTradeBook top = Top();
    OrderTradeRecord out{};
    struct Row {
        const char* name;
        int32_t type;
        std::function<int16_t()> op;
        const char* caption;
    };
    const Row rows[] = {
        {"page", IdvRec::ORDER_TRADE,
         [&] { return db.GetAllFOLDBOORecords(2, top, 4, 1, query, bounds, 1); }, "ZOVA-CDS"},
        {"first record", IdvRec::ORDER_TRADE, [&] { return db.GetFOLDBOORecords(2, &top, &out); },
         "ZOVA-CDS"},
        {"totals", IdvRec::ORDER_TRADE, [&] { return db.GetFOOOTotals(top, &totals, 1, query); },
         "ZOVA-CDS"},
        {"contract move", IdvRec::ORDER_TRADE,
         [&] { return db.GetNewSecurityFO(1, top, &next, 1, &message, query); }, "ZOVA-CDS"},
        {"auction page", IdvRec::AUCTION_ORDER_TRADE,
         [&] { return db.GetAllCMLDBOORecords(2, top, 4, 1, query, bounds, 1); }, "ZOVA-CDS"},
        {"auction totals", IdvRec::AUCTION_ORDER_TRADE,
         [&] { return db.GetCMOOTotals(top, &totals, 1, query); }, "ZovaPlus"},
        {"auction contract move", IdvRec::AUCTION_ORDER_TRADE,
         [&] { return db.GetNewSecurityCMAuction(1, top, &next, 1, &message, query); }, "ZOVA-CDS"},
    };
    size_t shown = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LockHeldElsewhere refused(row.type, LockHeldElsewhere::Reading, kSlot);
        EXPECT_EQ(row.op(), -3);
        const auto boxes = BoxRecords();
        ASSERT_EQ(boxes.size(), ++shown);
        EXPECT_EQ(boxes.back().text,
                  QStringLiteral("Error while locking record in Outstanding Orders"));
        EXPECT_EQ(boxes.back().caption, QString::fromLatin1(row.caption));
        EXPECT_EQ(boxes.back().type, win::MB_OK | win::MB_ICONERROR);
    }
    EXPECT_EQ(query.calls, 0);
    EXPECT_EQ(message, 0);
}
