// The activity query engine: the choice between the local database and the host, the local
// pages over stored orders and trades with the criteria's filters, the 1050 requests and the
// decoding of 1051 replies.

#include "orderbook/ActivityQuery.h"
#include "orderbook/ActivityCodes.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "tests/inquiry/InquiryTestSupport.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace inqtest;

// The slot every order and trade record in these tests is stored under through StoreAll.
constexpr int16_t kActivityQuerySlot = 1;
// Token of the USDINR contract that the default criteria resolve to. In the host tests it goes out
// in wire order as 00 00 13 89, so changing it changes the golden bytes.
constexpr int32_t kActivityQueryToken = 5001;

// Sets up a dealer session, three contracts and a recorder for posted requests. Tests store
// records and page them with ReadLocalPage, or call HostUser before Start and then drive
// SendPageRequest and OnReply by hand.
class ActivityQueryTest : public InquiryFixture {
protected:
    void SetUp() override {
        InquiryFixture::SetUp();
        CMarketSession& s = gApp.m_Sessions[kMarketCD];
        // A dealer with logon kind 0 is answered from the local database, so a test runs in local
        // mode unless it changes the user type before Start.
        s.m_nUserType = kUserDealer;
        s.m_nLogonKind = 0;
        s.m_nBranch = 3;
        m_recorder = std::make_unique<RequestRecorder>();
        // Start looks the criteria up among the stored contracts. EURINR exists so that a record
        // of another symbol can be filtered out, and GS2030 carries token 900 for the refusal of
        // low tokens.
        Store(Contract(kActivityQueryToken, "FUTCUR", "USDINR", Expiry(2022, 1, 27)));
        Store(Contract(kActivityQueryToken + 1, "FUTCUR", "EURINR", Expiry(2022, 1, 27)));
        Store(Contract(900, "FUTIRD", "GS2030", Expiry(2022, 1, 27)));
    }
    void TearDown() override {
        // The recorder goes before the base fixture is torn down, the reverse of the order in
        // SetUp. The session is a global that outlives the test, so the fields set above are put
        // back to zero.
        m_recorder.reset();
        CMarketSession& s = gApp.m_Sessions[kMarketCD];
        s.m_nUserType = 0;
        s.m_nLogonKind = 0;
        s.m_nBranch = 0;
        InquiryFixture::TearDown();
    }

    static ActivityLogCriteria Criteria(const char* account = "ALL", const char* position = "ALL",
                                        const char* symbol = "USDINR") {
        // The contract fields must agree with those Order() fills in (XX series, strike -1, XX
        // option type, expiry 27JAN2022), or the local pages come back empty. Zeroing the struct
        // first leaves the unused bytes of each text field as terminators.
        ActivityLogCriteria c{};
        std::strcpy(c.marketType, "N");
        std::strcpy(c.instrument, "FUTCUR");
        std::strcpy(c.symbol, symbol);
        std::strcpy(c.series, "XX");
        std::strcpy(c.expiry, "27JAN2022");
        std::strcpy(c.strike, "-1");
        std::strcpy(c.optionType, "XX");
        std::strcpy(c.position, position);
        std::strcpy(c.userId, "7");
        std::strcpy(c.memberId, "M0001");
        std::strcpy(c.branchId, "3");
        std::strcpy(c.account, account);
        return c;
    }

    // An order record of the USDINR future: order number n, entered at time n.
    static OrderTradeRecord Order(double number, int16_t kind = OrderKind::kEntered) {
        // Fields not set here stay zero, among them the fill number and activity time. The random
        // test relies on this when it builds the sort key of an order record.
        OrderTradeRecord r{};
        r.iOrderTradeStatus = kind;
        r.iLatestStatus = LatestStatus::kCurrent;
        r.dOrderNumber = number;
        SetFieldText(r.cInstrumentName, "FUTCUR");
        SetFieldText(r.cSymbol, "USDINR");
        SetFieldText(r.cSeries, "XX");
        r.lExpiryDate = Expiry(2022, 1, 27);
        r.lStrikePrice = -1;
        SetFieldText(r.cOptionType, "XX");
        r.iMarketType = 1;
        r.iBookType = 1;
        r.iBuySell = 1;
        r.iProClient = ProClient::kClient;
        SetFieldText(r.cAccountNumber, "ACC1");
        r.iTraderNum = 7;
        r.cOpenClose = 'O';
        // The modification time follows the order number, so a log made from rising order numbers
        // is also in time order.
        r.lLastModified = int32_t(number);
        r.lVolume = 100;
        // Buy prices are stored negative: -745000000 here is shown as 745000000 in the row.
        r.lPrice = -745000000;
        r.cDuration = RecordLetter::kDay;
        // The two-character activity code is copied without a terminator; for an order it is
        // blank, while Trade() puts "B " there.
        std::memcpy(r.cActivity, "  ", 2);
        return r;
    }
    // A trade of order `number` done at time `time`.
    static OrderTradeRecord Trade(double number, int32_t fill, int32_t time) {
        // Starts from the order's own fields, including its modification time, so that the order
        // number and time in the key are equal for both and the record kind decides that the trade
        // follows the entry.
        OrderTradeRecord r = Order(number, OrderKind::kTrade);
        r.iLatestStatus = LatestStatus::kTrade;
        r.lLastModified = int32_t(number);
        r.lFillNumber = fill;
        r.lActivityTime = time;
        r.lFillQty = 10;
        r.lFillPrice = 745250000;
        std::memcpy(r.cActivity, "B ", 2);
        return r;
    }
    // Records go in one by one in the order given, which matters because activities with equal
    // keys are listed in the order they were stored.
    static void StoreAll(std::initializer_list<OrderTradeRecord> records) {
        for (const OrderTradeRecord& r : records)
            Store(IdvRec::ORDER_TRADE, r, kActivityQuerySlot);
    }
    // The activities of n entered orders 1 to n, every third followed by a trade of it: the
    // page lists by order number, so each order's trade comes right after it.
    static std::vector<double> StoreLog(int n) {
        // Returns the ids in the order the pages should list them. StoreLog(9) gives 1, 2, 3, 3.5,
        // 4, 5, 6, 6.5, 7, and StoreLog(6) gives 1, 2, 3, 3.5, 4, 5.
        std::vector<double> ids;
        int i = 0;
        for (int order = 1; int(ids.size()) < n; ++order) {
            StoreAll({Order(order)});
            ids.push_back(order);
            // The size test comes first, so the log stops at exactly n activities: StoreLog(3) is
            // 1, 2, 3, because the third order already fills it and its trade is not stored.
            if (int(ids.size()) < n && ++i % 3 == 0) {
                StoreAll({Trade(order, 900 + order, 5000 + order)});
                ids.push_back(order + 0.5); // a trade, shown as its order's number plus a half
            }
        }
        return ids;
    }
    // Reads only the rows the engine counts, so a page past the end reads as empty even though the
    // old rows are still in m_Rows. A non-zero trade number adds the half that StoreLog uses for
    // trades.
    static std::vector<double> Page(const CActivityQuery& q) {
        std::vector<double> out;
        for (int i = 0; i < q.m_nRowCount; ++i)
            out.push_back(q.m_Rows[i].orderNumber + (q.m_Rows[i].tradeNumber ? 0.5 : 0));
        return out;
    }
    // Positions count from 1 and both ends are included: Slice(nine, 5, 8) is the second page, the
    // iterators running from begin + 4 up to begin + 8.
    static std::vector<double> Slice(const std::vector<double>& ids, int from, int to) {
        return {ids.begin() + from - 1, ids.begin() + to};
    }

    // An inquiry user is sent to the host whatever ids are asked for. It has to be set before
    // Start, which is where the mode is chosen.
    void HostUser() { gApp.m_Sessions[kMarketCD].m_nUserType = kUserInquiry; }
    QByteArray LastRequestHex() const {
        // Deliver runs first so that a request just posted has reached the recorder before its
        // last entry is read.
        Deliver();
        return m_recorder->requests.empty() ? QByteArray() : m_recorder->requests.back().toHex(' ');
    }

    std::unique_ptr<RequestRecorder> m_recorder;
};

// --- the local pages ---

TEST_F(ActivityQueryTest, LocalPagesWalkTheLogFourAtATime) {
    const std::vector<double> nine = StoreLog(9);
    CFOActivityQuery q;
    // Start reads the first page itself in local mode, so rows can be checked without a
    // ReadLocalPage call.
    ASSERT_EQ(q.Start(Criteria()), CActivityQuery::kStarted);
    EXPECT_EQ(q.m_bLocalMode, 1);
    EXPECT_TRUE(m_recorder->requests.empty());
    EXPECT_EQ(Page(q), Slice(nine, 1, 4));
    q.ReadLocalPage(CActivityQuery::kNextPage);
    EXPECT_EQ(Page(q), Slice(nine, 5, 8));
    q.ReadLocalPage(CActivityQuery::kNextPage);
    EXPECT_EQ(Page(q), Slice(nine, 9, 9));
    // First and last row are indexes within the page, so a page holding only the ninth activity
    // has both at 0.
    EXPECT_EQ(q.m_nFirstRow, 0);
    EXPECT_EQ(q.m_nLastRow, 0);
    const ActivityRow kept = q.m_Rows[0];
    q.ReadLocalPage(CActivityQuery::kNextPage);
    // Going past the end sets the count to 0 but leaves the rows and both row indexes as they
    // were. The kept position is what a later page key starts from.
    EXPECT_EQ(q.m_nRowCount, 0);
    EXPECT_EQ(q.m_Rows[0].orderNumber, kept.orderNumber);
    EXPECT_EQ(q.m_nFirstRow, 0);
    EXPECT_EQ(q.m_nLastRow, 0);
    q.ReadLocalPage(CActivityQuery::kFirstPage);
    EXPECT_EQ(Page(q), Slice(nine, 1, 4));
}

TEST_F(ActivityQueryTest, PageUpAtTheTopAndEndOfAShortLog) {
    const std::vector<double> six = StoreLog(6);
    CFOActivityQuery q;
    ASSERT_EQ(q.Start(Criteria()), CActivityQuery::kStarted);
    q.ReadLocalPage(CActivityQuery::kNextPage);
    EXPECT_EQ(Page(q), Slice(six, 5, 6));
    q.ReadLocalPage(CActivityQuery::kPrevPage);
    EXPECT_EQ(Page(q), Slice(six, 1, 4));
    q.ReadLocalPage(CActivityQuery::kLastPage);
    // The last page is the last four activities, not the remainder of a division into fours: for
    // six it is activities 3 to 6 and overlaps the first page.
    EXPECT_EQ(Page(q), Slice(six, 3, 6));
    // Only two earlier activities: the first page instead.
    q.ReadLocalPage(CActivityQuery::kPrevPage);
    EXPECT_EQ(Page(q), Slice(six, 1, 4));
}

// Activities of one key (an order modified twice in one second) on both sides of a page's edge:
// each is shown once, going down and coming back.
TEST_F(ActivityQueryTest, ActivitiesOfOneKeyAcrossAPageEdge) {
    // All three modifications of order 3 have the same order number, time and kind. With three
    // entries ahead of them, the page edge falls between quantities 200 and 201, so a position
    // remembered by key alone would repeat or skip rows.
    std::vector<OrderTradeRecord> log{Order(1), Order(2), Order(3)};
    for (int i = 0; i < 3; ++i) {
        OrderTradeRecord modified = Order(3, OrderKind::kModified);
        modified.lVolume = 200 + i; // the same key; told apart by what the row shows
        log.push_back(modified);
    }
    for (const OrderTradeRecord& r : log)
        StoreAll({r});
    auto quantities = [](const CActivityQuery& q) {
        std::vector<int> out;
        for (int i = 0; i < q.m_nRowCount; ++i)
            out.push_back(q.m_Rows[i].quantity);
        return out;
    };
    CFOActivityQuery q;
    ASSERT_EQ(q.Start(Criteria()), CActivityQuery::kStarted);
    EXPECT_EQ(quantities(q), (std::vector<int>{100, 100, 100, 200}));
    q.ReadLocalPage(CActivityQuery::kNextPage);
    EXPECT_EQ(quantities(q), (std::vector<int>{201, 202}));
    q.ReadLocalPage(CActivityQuery::kLastPage);
    // Walking back from the end must split the run of equal keys as well: the last four are the
    // entry of order 3 followed by all three modifications.
    EXPECT_EQ(quantities(q), (std::vector<int>{100, 200, 201, 202}));
    q.ReadLocalPage(CActivityQuery::kPrevPage); // two before: the first page instead
    EXPECT_EQ(quantities(q), (std::vector<int>{100, 100, 100, 200}));
}

// Random logs with many activities of one key, paged at random against a model of the log: a
// page shows the next (or previous) four activities in log order, every one once.
TEST_F(ActivityQueryTest, RandomLogsPageLikeTheirModel) {
    // Sixty logs of up to 19 records, each paged by forty random keys. Every choice derives from
    // the seed, so the text in a failed check is enough to replay it.
    constexpr int kSeeds = 60;
    constexpr int kKeys = 40;
    const int16_t kinds[] = {
        OrderKind::kEntered,        OrderKind::kModified,
        OrderKind::kCancelled,      OrderKind::kTrade,
        OrderKind::kTradeCancelled, OrderKind::kPartlyTraded}; // the last is left out of the log
    for (int seed = 1; seed <= kSeeds; ++seed) {
        std::mt19937 random{uint32_t(seed)};
        // The remainder is taken directly rather than through a standard distribution, whose
        // results differ between library implementations; the same seed therefore builds the same
        // log on every platform.
        auto pick = [&](int n) { return int(random() % uint32_t(n)); };
        // Each seed gets a symbol and contract of its own, so records stored for earlier seeds in
        // the same slot are filtered out and cannot appear in this log.
        const QByteArray symbol = "RND" + QByteArray::number(seed);
        Store(Contract(kActivityQueryToken + 100 + seed, "FUTCUR", symbol.constData(), Expiry(2022, 1, 27)));
        // The log in the order of its key, equal keys in the order stored: a record's quantity
        // is its number.
        struct Stored {
            // The parts of the key in order of weight: order number, modification time, record
            // kind, fill number, activity time. Tuple comparison applies them left to right.
            std::tuple<double, int32_t, int16_t, int32_t, int32_t> key;
            int number;
            bool shown;
        };
        std::vector<Stored> model;
        const int count = pick(20);
        for (int i = 0; i < count; ++i) {
            const int16_t kind = kinds[pick(6)];
            // Three order numbers, two times and two fill numbers over up to 19 records make equal
            // keys frequent, which is the case this test is after.
            const double order = 1 + pick(3);
            const int32_t fill = pick(2);
            const int32_t time = 5000 + pick(2);
            OrderTradeRecord r = kind == OrderKind::kTrade || kind == OrderKind::kTradeCancelled
                                     ? Trade(order, fill, time)
                                     : Order(order, kind);
            // Trade() marks the record as a plain trade, so a cancelled trade needs its own kind
            // written afterwards.
            r.iOrderTradeStatus = kind;
            SetFieldText(r.cSymbol, symbol.constData());
            r.lLastModified = 100 + pick(2);
            // Both quantities get the number, so the row shows it whether it is filled from the
            // order volume or from the fill quantity. Order numbers could not serve here, since
            // many records share one.
            r.lVolume = r.lFillQty = 1 + i;
            StoreAll({r});
            // The key is read back from the record rather than from the drawn values, because an
            // order record ignores the drawn fill and time and keeps zeros there.
            model.push_back({{r.dOrderNumber, r.lLastModified, r.iOrderTradeStatus, r.lFillNumber,
                              r.lActivityTime},
                             1 + i,
                             kind != OrderKind::kPartlyTraded});
        }
        // The sort has to be stable: equal keys must stay in the order stored, as the engine lists
        // them. Records that are not shown are dropped only afterwards.
        std::stable_sort(model.begin(), model.end(),
                         [](const Stored& a, const Stored& b) { return a.key < b.key; });
        std::vector<int> log;
        for (const Stored& m : model)
            if (m.shown) log.push_back(m.number);

        CFOActivityQuery q;
        ASSERT_EQ(q.Start(Criteria("ALL", "ALL", symbol.constData())), CActivityQuery::kStarted);
        // The model's page: where it starts in the log and its rows; the count the engine says.
        int first = 0, rows = std::min<int>(4, int(log.size()));
        // The count is kept apart from the page because a key that finds nothing reports 0 rows
        // while the page on view stays. With nine activities and the ninth alone on view, Next
        // gives count 0, and Prev then still counts from the ninth and shows 5 to 8.
        int shownCount = rows;
        bool shown = rows > 0;
        for (int step = 0; step < kKeys; ++step) {
            // Counts on the four page constants having the values 1 to 4.
            const int direction = 1 + pick(4);
            q.ReadLocalPage(direction);
            const int size = int(log.size());
            auto page = [&](int from, int n) {
                first = from;
                rows = n;
                shownCount = n;
                shown = true;
            };
            switch (direction) {
            case CActivityQuery::kFirstPage:
                if (size > 0)
                    page(0, std::min(4, size));
                else
                    shownCount = 0;
                break;
            case CActivityQuery::kLastPage:
                if (size > 0)
                    page(std::max(0, size - 4), std::min(4, size));
                else
                    shownCount = 0;
                break;
            case CActivityQuery::kNextPage:
                if (!shown) break;
                // The next page starts right after the rows on view, not at a multiple of four:
                // after a last page starting at index 5 of nine, 5 + 4 is not below 9 and nothing
                // follows.
                if (first + rows < size)
                    page(first + rows, std::min(4, size - first - rows));
                else
                    shownCount = 0;
                break;
            case CActivityQuery::kPrevPage:
                if (!shown) break;
                // With fewer than four activities before the page, the first page is shown in full
                // instead of a short one. From index 5, Prev goes to 1, and the next Prev goes to
                // 0, overlapping the page before.
                if (first >= 4)
                    page(first - 4, 4);
                else if (first > 0)
                    page(0, std::min(4, size));
                else
                    shownCount = 0;
                break;
            }
            const std::string at = "seed " + std::to_string(seed) + ", step " +
                                   std::to_string(step) + ", direction " +
                                   std::to_string(direction);
            // The shown flag stays false only for an empty log; in that case the count is compared
            // with itself.
            ASSERT_EQ(q.m_nRowCount, shown ? shownCount : q.m_nRowCount) << at;
            std::vector<int> want(log.begin() + first, log.begin() + first + rows), got;
            // Goes by the model's row count, not the engine's, because rows must remain in place
            // after a key that reported 0.
            for (int i = 0; i < rows; ++i)
                got.push_back(q.m_Rows[i].quantity);
            ASSERT_EQ(got, want) << at;
        }
    }
}

TEST_F(ActivityQueryTest, EndOfAThreeRecordLogFillsTheTopRowsInOrder) {
    const std::vector<double> three = StoreLog(3);
    CFOActivityQuery q;
    ASSERT_EQ(q.Start(Criteria()), CActivityQuery::kStarted);
    // With fewer than four activities the last page must still fill from row 0 downwards in log
    // order, leaving no gap at the top.
    q.ReadLocalPage(CActivityQuery::kLastPage);
    EXPECT_EQ(Page(q), three);
    EXPECT_EQ(q.m_nFirstRow, 0);
    EXPECT_EQ(q.m_nLastRow, 2);
}

TEST_F(ActivityQueryTest, RecordFiltersOfTheCriteria) {
    OrderTradeRecord pro = Order(1);
    pro.iProClient = ProClient::kPro;
    // The account of a PRO order holds the member id, the same M0001 the criteria carry.
    SetFieldText(pro.cAccountNumber, "M0001");
    OrderTradeRecord client = Order(2);
    OrderTradeRecord other = Order(3);
    SetFieldText(other.cAccountNumber, "ACC2");
    other.cOpenClose = 'C';
    // Partly traded records are left out under every criterion here. A fully traded one is left
    // out while it is current but listed once superseded, so order 5 is missing and order 6
    // appears.
    OrderTradeRecord traded = Order(4, OrderKind::kPartlyTraded);
    OrderTradeRecord fullyCurrent = Order(5, OrderKind::kFullyTraded);
    OrderTradeRecord fullyOld = Order(6, OrderKind::kFullyTraded);
    fullyOld.iLatestStatus = LatestStatus::kSuperseded;
    OrderTradeRecord oddLot = Order(7);
    // Orders 7 and 8 differ from the criteria only in market type and in symbol, so each shows one
    // of those filters at work.
    oddLot.iMarketType = 2;
    OrderTradeRecord elsewhere = Order(8);
    SetFieldText(elsewhere.cSymbol, "EURINR");
    StoreAll({pro, client, other, traded, fullyCurrent, fullyOld, oddLot, elsewhere});
    struct Case {
        const char* account;
        const char* position;
        // Expected order numbers, at most four so that they fit one page. "ALL CLIENT" drops only
        // the PRO order, an account name matches exactly that account, and the lower-case "close"
        // shows that the position is compared without regard to case.
        std::vector<double> rows;
    } cases[] = {
        {"ALL", "ALL", {1, 2, 3, 6}}, {"ALL CLIENT", "ALL", {2, 3, 6}}, {"PRO", "ALL", {1}},
        {"ACC2", "ALL", {3}},         {"ALL", "OPEN", {1, 2, 6}},       {"ALL", "close", {3}},
    };
    for (const Case& c : cases) {
        CFOActivityQuery q;
        ASSERT_EQ(q.Start(Criteria(c.account, c.position)), CActivityQuery::kStarted);
        EXPECT_EQ(Page(q), c.rows) << c.account << " " << c.position;
    }
}

TEST_F(ActivityQueryTest, StoredOrderLettersBecomeRowTerms) {
    struct Case {
        char duration, aon, orderType;
        int32_t minFill, price;
        uint16_t terms;
        char priceType;
        int32_t goodTill;
    } cases[] = {
        {RecordLetter::kDay, '0', '0', 0, -745000000, ActivityTerms::kDay, ' ', 0},
        {RecordLetter::kImmediateOrCancel, '1', '1', 0, 0,
         ActivityTerms::kImmediateOrCancel | ActivityTerms::kAllOrNone, '1', 0},
        {RecordLetter::kGoodTillCancelled, '1', '2', 50, 0,
         ActivityTerms::kGoodTillCancelled | ActivityTerms::kMinimumFill, '2', 0},
        {RecordLetter::kGoodTillDate, '0', '0', 0, -1, 0, ' ', 777},
    };
    // Rising order numbers make the rows come back in the order of the cases, which lets the
    // checks below use one index for both.
    double n = 1;
    for (const Case& c : cases) {
        OrderTradeRecord r = Order(n++);
        r.cDuration = c.duration;
        r.cAON = c.aon;
        r.cOrderType = c.orderType;
        // The minimum fill quantity decides what the all-or-none letter means: with '1' and
        // quantity 0 the row says all or none, with '1' and 50 it says minimum fill.
        r.lMinFillQty = c.minFill;
        r.lPrice = c.price;
        // Stored with every case, yet only the good-till-date order may show 777; the other
        // durations must give 0.
        r.lGoodTillDate = 777;
        r.lTriggerPrice = -20;
        StoreAll({r});
    }
    CFOActivityQuery q;
    ASSERT_EQ(q.Start(Criteria()), CActivityQuery::kStarted);
    ASSERT_EQ(q.m_nRowCount, 4);
    for (int i = 0; i < 4; ++i) {
        const ActivityRow& row = q.m_Rows[i];
        EXPECT_EQ(row.terms, cases[i].terms) << i;
        EXPECT_EQ(row.priceType, cases[i].priceType) << i;
        EXPECT_EQ(row.price, -cases[i].price) << i; // a buy: shown positive
        EXPECT_EQ(row.goodTillDate, cases[i].goodTill) << i;
        EXPECT_EQ(row.triggerPrice, 20) << i;
        EXPECT_EQ(row.quantity, 100) << i;
        EXPECT_EQ(row.proClient, ProClient::kClient) << i;
    }
}

TEST_F(ActivityQueryTest, TheMostNegativeStoredBuyPriceShowsAsTheLargest) {
    OrderTradeRecord r = Order(1);
    // Showing a buy price means negating it, and -INT32_MIN does not fit 32 bits (signed overflow
    // is undefined), so the result must be held at INT32_MAX. The trigger price is treated the
    // same way.
    r.lPrice = INT32_MIN;
    r.lTriggerPrice = INT32_MIN;
    StoreAll({r});
    CFOActivityQuery q;
    ASSERT_EQ(q.Start(Criteria()), CActivityQuery::kStarted);
    ASSERT_EQ(q.m_nRowCount, 1);
    EXPECT_EQ(q.m_Rows[0].price, INT32_MAX);
    EXPECT_EQ(q.m_Rows[0].triggerPrice, INT32_MAX);
}

TEST_F(ActivityQueryTest, StartRefusesUnknownContractsAndLowTokens) {
    CFOActivityQuery unknown;
    // No JPYINR contract is stored, so the lookup fails before a mode is chosen or a request
    // built.
    EXPECT_EQ(unknown.Start(Criteria("ALL", "ALL", "JPYINR")), CActivityQuery::kContractUnknown);
    ActivityLogCriteria low = Criteria("ALL", "ALL", "GS2030");
    std::strcpy(low.instrument, "FUTIRD");
    CFOActivityQuery cash;
    // This contract is found, but its token 900 is refused. The result differs from
    // kContractUnknown so that a caller can tell the two apart.
    EXPECT_EQ(cash.Start(low), CActivityQuery::kTokenTooLow);
    EXPECT_TRUE(m_recorder->requests.empty());
}

// LocalMode is called directly with plain values, so no session or fixture is needed.
TEST(ActivityQueryMode, UserTypeLogonKindAndOwnIds) {
    // In these cases a dealer is local whatever the ids, a branch manager only for his own user
    // id, and a corporate manager only when both user and branch are his own. Control and inquiry
    // users go to the host even for their own ids, and logon kinds 3 and 4 send users to the host
    // who would otherwise be local.
    struct Case {
        short userType, logonKind;
        bool ownUser, ownBranch, local;
    } cases[] = {
        {kUserDealer, 0, false, false, true},  {kUserDealer, 2, true, true, true},
        {kUserDealer, 3, true, true, false},   {kUserControl0, 0, true, true, false},
        {kUserControl1, 0, true, true, false}, {kUserInquiry, 0, true, true, false},
        {kUserBrMgr, 1, true, false, true},    {kUserBrMgr, 1, false, true, false},
        {kUserBrMgr, 3, true, true, false},    {kUserCorpMgr, 0, true, true, true},
        {kUserCorpMgr, 0, true, false, false}, {kUserCorpMgr, 0, false, true, false},
        {kUserCorpMgr, 4, true, true, false},  {kUserAdmin, 5, false, false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CFOActivityQuery::LocalMode(c.userType, c.logonKind, c.ownUser ? 7 : 8, 7,
                                              c.ownBranch ? 3 : 4, 3),
                  c.local)
            << c.userType << " " << c.logonKind << " " << c.ownUser << c.ownBranch;
}

// --- the host ---

// A 1051 record in wire order.
ActivityReplyRecord ReplyRecord(double number, const char* type, int16_t buySell, int32_t price,
                                uint8_t terms1 = 0, uint8_t terms2 = 0,
                                const char* key = "KEY00001") {
    // Numbers are put in wire order with ToWire, while text fields are copied at full width
    // without a terminator.
    ActivityReplyRecord r{};
    r.userId = ToWire(int32_t(7));
    std::memcpy(r.participant, "PART1       ", 12);
    r.openClose = 'O';
    r.coverUncover = 'V';
    // The order number is converted as a double and then copied as bytes, since the record holds
    // it as a byte field.
    const double wire = ToWire(number);
    std::memcpy(r.orderNumber, &wire, 8);
    r.buySell = ToWire(buySell);
    r.quantity = ToWire(int32_t(100));
    r.price = ToWire(price);
    r.terms1 = terms1;
    r.terms2 = terms2;
    r.goodTillDate = ToWire(int32_t(777));
    r.disclosedQuantity = ToWire(int32_t(40));
    r.minFillQuantity = ToWire(int32_t(30));
    // The trigger price follows the sign of the price: negative for a buy, positive for a sell.
    // Either way the row should show 20.
    r.triggerPrice = ToWire(int32_t(buySell == 1 ? -20 : 20));
    r.tradeNumber = ToWire(int32_t(55));
    std::memcpy(r.activityType, type, 2);
    r.activityTime = ToWire(int32_t(1234));
    std::memcpy(r.continuationKey, key, 8);
    return r;
}

// A delivered 1051: the header in local order, `count` announced, the records after it.
QByteArray ActivityQueryReply(std::vector<ActivityReplyRecord> records, int16_t count = -1,
                              int16_t error = 0) {
    MessageHeader h{};
    h.transCode = TransCode::ActivityLogReply;
    h.errorCode = error;
    QByteArray out(reinterpret_cast<const char*>(&h), sizeof h);
    // A negative count means the real number of records, so only zero or a positive count can be
    // made to disagree with the block.
    const int16_t n = ToWire(int16_t(count < 0 ? int16_t(records.size()) : count));
    out.append(reinterpret_cast<const char*>(&n), 2);
    for (const ActivityReplyRecord& r : records)
        out.append(reinterpret_cast<const char*>(&r), sizeof r);
    return out;
}

TEST_F(ActivityQueryTest, RequestsOfTheHostModeAreTheGoldenBytes) {
    HostUser();
    CFOActivityQuery q;
    ASSERT_EQ(q.Start(Criteria()), CActivityQuery::kStarted);
    EXPECT_EQ(q.m_bLocalMode, 0);
    // Forty bytes in local order: 1a 04 is transaction code 1050, and 58 00 is 88, the length of
    // the whole message.
    const QByteArray header =
        "00 00 00 00 00 00 00 00 00 00 1a 04 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
        "00 00 00 00 00 00 00 00 00 00 58 00";
    // Body bytes 40 to 69 in wire order: token 5001, market type 1, member M0001 with a filler
    // byte, branch 3, user 7, then the ten-byte account with "ALL" terminated and padded by
    // spaces.
    const QByteArray common = "00 00 13 89 00 01 4d 30 30 30 31 00 00 03 00 00 00 07 "
                              "41 4c 4c 00 20 20 20 20 20 20 33 41";
    // A first request has no position to go on from: order number 0 and eight spaces as the key,
    // then 'H' for the first page.
    EXPECT_EQ(LastRequestHex(),
              header + ' ' + common + " 00 00 00 00 00 00 00 00 20 20 20 20 20 20 20 20 48 00");
    // Pending: a second key sends nothing.
    EXPECT_FALSE(q.SendPageRequest(CActivityQuery::kNextPage));
    Deliver();
    EXPECT_EQ(m_recorder->requests.size(), 1u);

    // The reply also ends the pending state, without which the next SendPageRequest would be
    // refused.
    ASSERT_EQ(q.OnReply(ActivityQueryReply({ReplyRecord(1000009, "OM", 1, -1, 0, 0, "KEY00001"),
                                            ReplyRecord(1234567, "B ", 1, -1, 0, 0, "KEY00002")})),
              0);
    ASSERT_TRUE(q.SendPageRequest(CActivityQuery::kNextPage));
    // Next goes on from the last row on view: 1234567 as a big-endian double is 41 32 d6 87 00 00
    // 00 00, followed by that row's key and 'D'.
    EXPECT_EQ(LastRequestHex(), header + ' ' + common + " 41 32 d6 87 00 00 00 00 " +
                                    QByteArray("KEY00002").toHex(' ') + " 44 00");
    ASSERT_EQ(q.OnReply(ActivityQueryReply({ReplyRecord(1000009, "OM", 1, -1, 0, 0, "KEY00003")})),
              0);
    ASSERT_TRUE(q.SendPageRequest(CActivityQuery::kPrevPage));
    // Prev takes its position from the first row instead, here order 1000009 (41 2e 84 92 ...)
    // with its key, and sends 'U'.
    EXPECT_EQ(LastRequestHex(), header + ' ' + common + " 41 2e 84 92 00 00 00 00 " +
                                    QByteArray("KEY00003").toHex(' ') + " 55 00");
    // Home keeps the position the previous request sent.
    ASSERT_EQ(q.OnReply(ActivityQueryReply({})), 0);
    ASSERT_TRUE(q.SendPageRequest(CActivityQuery::kFirstPage));
    EXPECT_EQ(LastRequestHex(), header + ' ' + common + " 41 2e 84 92 00 00 00 00 " +
                                    QByteArray("KEY00003").toHex(' ') + " 48 00");
}

TEST_F(ActivityQueryTest, AccountFieldOfTheRequest) {
    HostUser();
    struct Case {
        const char* account;
        const char* member;
        // Each field is five bytes of member id padded with spaces, then ten of account. PRO is
        // replaced by the member id, a short account ends in a zero byte before its padding, a
        // ten-character one has no room for it, and an empty one is all spaces.
        const char* field; // bytes 46-50 and 58-67
    } cases[] = {
        {"PRO", "AB1", "AB1  AB1\0      "},         {"PRO", "M0001", "M0001M0001\0    "},
        {"CLIENT A/C", "M0001", "M0001CLIENT A/C"}, {"ACC1", "M0001", "M0001ACC1\0      "},
        {"", "M0001", "M0001          "},
    };
    for (const Case& c : cases) {
        ActivityLogCriteria criteria = Criteria(c.account);
        std::strcpy(criteria.memberId, c.member);
        CFOActivityQuery q;
        ASSERT_EQ(q.Start(criteria), CActivityQuery::kStarted);
        Deliver();
        ASSERT_FALSE(m_recorder->requests.empty());
        const QByteArray& r = m_recorder->requests.back();
        // The length is given because the expected text contains a zero byte, where a plain C
        // string would end.
        const QByteArray expected(c.field, 15);
        EXPECT_EQ(r.mid(46, 5) + r.mid(58, 10), expected) << c.account << " " << c.member;
    }
}

TEST_F(ActivityQueryTest, RepliesDecodeIntoRows) {
    HostUser();
    struct Case {
        const char* type;
        int16_t buySell;
        int32_t price;
        uint8_t terms1, terms2;
        int32_t rowPrice;
        uint16_t terms;
        char priceType;
        int32_t trigger, minFill;
    } cases[] = {
        // every duration: GTC wins over DAY and DAY over IOC
        {"  ", 1, -745000000, 0x0E | 0x01, 0x80, 745000000,
         ActivityTerms::kGoodTillCancelled | ActivityTerms::kAllOrNone |
             ActivityTerms::kMinimumFill,
         ' ', 20, 30},
        {"OM", 2, 745000000, 0x0A, 0, 745000000, ActivityTerms::kDay, ' ', 20, 30},
        {"OC", 1, 0, 0x02 | 0x40 | 0x80, 0, 0, ActivityTerms::kImmediateOrCancel, '2', 20, 30},
        {"OM", 2, 5, 0x80, 0, 5, 0, '1', 20, 30},
        // a trade: the order-only fields stay as the row had them
        {"B ", 1, -745250000, 0x0F, 0x80, 745250000, 0xBEEF, ' ', 99, 98},
        {"S ", 2, 745250000, 0, 0, 745250000, 0xBEEF, ' ', 99, 98},
        // another type: price and order fields stay too
        {"XY", 1, -3, 0x0F, 0, 11, 0xBEEF, 'q', 99, 98},
    };
    for (const Case& c : cases) {
        CFOActivityQuery q;
        ASSERT_EQ(q.Start(Criteria()), CActivityQuery::kStarted);
        // Seeded after Start and before the reply, so a field the decoder leaves alone still shows
        // the seed. Activity type "XY" must therefore keep price 11, while user, order number and
        // key are filled in for every type.
        q.m_Rows[0].terms = 0xBEEF;
        q.m_Rows[0].price = 11;
        q.m_Rows[0].priceType = 'q';
        q.m_Rows[0].triggerPrice = 99;
        q.m_Rows[0].minFillQuantity = 98;
        ASSERT_EQ(q.OnReply(ActivityQueryReply(
                      {ReplyRecord(1000009, c.type, c.buySell, c.price, c.terms1, c.terms2)})),
                  0);
        const ActivityRow& row = q.m_Rows[0];
        EXPECT_EQ(q.m_nRowCount, 1);
        EXPECT_EQ(row.price, c.rowPrice) << c.type;
        EXPECT_EQ(row.terms, c.terms) << c.type;
        EXPECT_EQ(row.priceType, c.priceType) << c.type;
        EXPECT_EQ(row.triggerPrice, c.trigger) << c.type;
        EXPECT_EQ(row.minFillQuantity, c.minFill) << c.type;
        EXPECT_EQ(row.orderNumber, 1000009.0);
        EXPECT_EQ(row.userId, 7);
        // Built without a length, so this also checks that the row's copy is terminated after the
        // twelve characters; the key below is given its length of 8 instead.
        EXPECT_EQ(QByteArray(row.participant), "PART1       ");
        EXPECT_EQ(row.tradeNumber, 55);
        EXPECT_EQ(row.activityTime, 1234);
        EXPECT_EQ(QByteArray(row.continuationKey, 8), "KEY00001");
        EXPECT_EQ(QByteArray(row.activityType), QByteArray(c.type));
    }
    // The most negative buy price has no positive twin in 32 bits: it shows as the largest.
    for (const char* type : {"OM", "B "}) {
        ActivityReplyRecord r = ReplyRecord(1000009, type, 1, INT32_MIN);
        r.triggerPrice = ToWire(int32_t(INT32_MIN));
        CFOActivityQuery q;
        ASSERT_EQ(q.Start(Criteria()), CActivityQuery::kStarted);
        ASSERT_EQ(q.OnReply(ActivityQueryReply({r})), 0);
        EXPECT_EQ(q.m_Rows[0].price, INT32_MAX) << type;
        // Only order types decode the trigger price; for the trade it keeps whatever the row had.
        if (type[0] == 'O') {
            EXPECT_EQ(q.m_Rows[0].triggerPrice, INT32_MAX);
        }
    }
}

TEST_F(ActivityQueryTest, RejectedAndOversizedRepliesKeepThePage) {
    HostUser();
    CFOActivityQuery q;
    ASSERT_EQ(q.Start(Criteria()), CActivityQuery::kStarted);
    ASSERT_EQ(
        q.OnReply(ActivityQueryReply({ReplyRecord(1, "OM", 1, -1), ReplyRecord(2, "OM", 1, -1)})),
        0);

    QByteArray rejected = ActivityQueryReply({}, 0, 16001);
    // The text of a rejection begins at byte 54, so the block is extended to there before the text
    // is added.
    rejected.resize(54);
    rejected.append("Not allowed. Later text");
    EXPECT_EQ(q.OnReply(rejected), 1);
    EXPECT_EQ(q.m_strError, "Not allowed. Later text");
    EXPECT_EQ(q.m_nRowCount, 2);
    EXPECT_EQ(q.m_Rows[1].orderNumber, 2.0);

    // Five records announced, two in the block: refused.
    q.m_strError.clear();
    // The announced count is checked against the block's length before any row is written, so
    // order 1 is still in row 0 afterwards.
    EXPECT_EQ(q.OnReply(ActivityQueryReply(
                  {ReplyRecord(3, "OM", 1, -1), ReplyRecord(4, "OM", 1, -1)}, 5)),
              1);
    EXPECT_FALSE(q.m_strError.isEmpty());
    EXPECT_EQ(q.m_nRowCount, 2);
    EXPECT_EQ(q.m_Rows[0].orderNumber, 1.0);
    // A count of -2 only means "as many as given", so the count here is 0. What is tested is the
    // cut: 41 bytes hold the header and just half of the two-byte count.
    EXPECT_EQ(q.OnReply(ActivityQueryReply({}, -2).left(41)), 1);

    // Six records that are there: the page takes four.
    std::vector<ActivityReplyRecord> six;
    for (int i = 0; i < 6; ++i)
        six.push_back(ReplyRecord(10 + i, "OM", 1, -1));
    EXPECT_EQ(q.OnReply(ActivityQueryReply(six)), 0);
    EXPECT_EQ(q.m_nRowCount, 4);
    // The first four of the six are taken, in order: 10, 11, 12 and 13.
    EXPECT_EQ(q.m_Rows[3].orderNumber, 13.0);
}

TEST_F(ActivityQueryTest, AFailedPostLetsTheNextKeyAsk) {
    HostUser();
    // Without a window to receive it the request cannot be posted. Start must report that and
    // leave nothing pending, or every later key would be refused while waiting for a reply that
    // cannot come.
    gHandler.SetInteractiveWindow(kMarketCD, nullptr);
    CFOActivityQuery q;
    EXPECT_EQ(q.Start(Criteria()), CActivityQuery::kNotPosted);
    EXPECT_EQ(q.m_strError, "Communications has failed - Call Support");
    EXPECT_EQ(q.m_bRequestPending, 0);
    // Released first because assigning over it would build the new recorder before destroying the
    // old one.
    m_recorder.reset();
    m_recorder = std::make_unique<RequestRecorder>();
    EXPECT_TRUE(q.SendPageRequest(CActivityQuery::kNextPage));
    Deliver();
    ASSERT_EQ(m_recorder->requests.size(), 1u);
    // Byte 86 is the direction, so the key pressed after the failure goes out as its own request
    // and not as a repeat of the failed 'H'.
    EXPECT_EQ(m_recorder->requests[0][86], 'D');
}

} // namespace
