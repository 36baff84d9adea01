// The outstanding-order engine: its checks and choice of source, the local pages, filters, price
// texts and moves over a seeded order book, the all-securities moves, and the host's pages
// (request 1040 and reply 1041).

#include "inquiry/OrderQuery.h"
#include "localdb/LocalDB.h"
#include "localdb/OrderTradeRecords.h"
#include "protocol/Wire.h"
#include "resources/StringIds.h"
#include "tests/inquiry/OrderQueryFixture.h"
#include "tests/support/SourceTree.h"

#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace inqtest;

constexpr int16_t kSlot = 1;
constexpr int32_t kToken = 5001;

class OrderQueryTest : public OrderQueryFixture {
protected:
    void SetUp() override {
        OrderQueryFixture::SetUp();
        const int32_t expiry = Expiry(2022, 1, 27);
        Store(Contract(kToken, "FUTCUR", "USDINR", expiry));
        ContractRecord euro = Contract(kToken + 1, "FUTCUR", "EURINR", expiry);
        euro.marketTypes[0].status = 2; // the normal market open
        Store(euro);
        Store(Contract(kToken + 2, "FUTCUR", "GBPINR", expiry));
        Store(Contract(kToken + 3, "FUTCUR", "JPYINR", expiry));
        Store(Contract(kToken + 4, "OPTCUR", "USDINR", expiry, 640007000, "CE"));
        Store(Contract(900, "FUTIRD", "GS2030", expiry));
        m_contract = Criteria(kToken, "FUTCUR", "USDINR", "27JAN2022", "-1", "XX", "ALL");
        AskForContract();
    }

    // A current order of the user on a FUTCUR future; the price as asked (the record keeps a
    // buy price negated).
    static OrderTradeRecord Order(double number, int16_t side, int32_t price, int32_t time,
                                  const char* symbol = "USDINR", int16_t bookType = 1) {
        OrderTradeRecord r =
            CurrentOrder(number, side, price, time, "FUTCUR", symbol, "XX", Expiry(2022, 1, 27));
        r.iBookType = bookType;
        if (bookType == 3) r.lTriggerPrice = r.lPrice;
        return r;
    }
    static void StoreOrders(std::initializer_list<OrderTradeRecord> orders) {
        for (const OrderTradeRecord& o : orders)
            Store(IdvRec::ORDER_TRADE, o, kSlot);
    }

    struct Page {
        int32_t error;
        std::vector<int> buy, sell;
        bool operator==(const Page&) const = default;
    };
    friend std::ostream& operator<<(std::ostream& os, const Page& p) {
        os << "error " << p.error << " buy";
        for (int n : p.buy)
            os << ' ' << n;
        os << " sell";
        for (int n : p.sell)
            os << ' ' << n;
        return os;
    }

    Page StartPage(CFOOrderQuery& q) {
        m_result = OrderQueryResult{};
        int32_t error = 99;
        EXPECT_EQ(q.Start(&m_criteria, error, m_result), 1);
        return {error, Numbers(m_result, 1), Numbers(m_result, 2)};
    }
    Page Key(CFOOrderQuery& q, int key, int* changed = nullptr) {
        m_result = OrderQueryResult{};
        int32_t error = 99;
        int contractChanged = -1;
        q.Navigate(key, m_result, contractChanged, error, &m_criteria);
        if (changed) *changed = contractChanged;
        return {error, Numbers(m_result, 1), Numbers(m_result, 2)};
    }
    QByteArray Title() const { return QByteArray(m_result.title); }
};

using K = int;
constexpr K kUp = OrderQueryKey::kPageUp;
constexpr K kDown = OrderQueryKey::kPageDown;
constexpr K kEnd = OrderQueryKey::kEnd;
constexpr K kHome = OrderQueryKey::kHome;

} // namespace

TEST_F(OrderQueryTest, LocalPagesShowEachOrderOnceAndMoveByTheirFlags) {
    // Eight buy orders at one price and time (stored out of order) and three sell orders.
    StoreOrders(
        {Order(5, 1, 745000000, 500), Order(2, 1, 745000000, 500), Order(8, 1, 745000000, 500),
         Order(1, 1, 745000000, 500), Order(7, 1, 745000000, 500), Order(3, 1, 745000000, 500),
         Order(6, 1, 745000000, 500), Order(4, 1, 745000000, 500), Order(11, 2, 750000000, 600),
         Order(12, 2, 752500000, 600), Order(13, 2, 755000000, 600)});
    // Six buy orders of another contract at falling prices.
    for (int n = 21; n <= 26; ++n)
        StoreOrders({Order(n, 1, 750000000 - n * 100000, 700, "EURINR")});

    CFOOrderQuery q;
    EXPECT_EQ(StartPage(q), (Page{0, {1, 2, 3, 4}, {11, 12, 13}}));
    EXPECT_EQ(m_result.buyTotal, 80);
    EXPECT_EQ(m_result.sellTotal, 30);
    EXPECT_EQ(m_result.valid, 1);
    EXPECT_TRUE(m_recorder->requests.empty());
    const struct {
        K key;
        Page page;
    } steps[] = {
        // The orders that share a time with the page's last row follow it; the side of three
        // reached its end on the first page and reads nothing.
        {kDown, {0, {5, 6, 7, 8}, {}}},
        {kDown, {IDS_END_OF_LIST, {}, {}}},
        {kUp, {0, {1, 2, 3, 4}, {}}},
        {kHome, {0, {1, 2, 3, 4}, {11, 12, 13}}},
        {kHome, {IDS_FIRST_PAGE_VIEWED, {}, {}}},
        {kUp, {IDS_FIRST_PAGE_VIEWED, {}, {}}},
        {kEnd, {0, {5, 6, 7, 8}, {11, 12, 13}}},
        {kEnd, {IDS_END_OF_LIST, {}, {}}},
        {kDown, {IDS_END_OF_LIST, {}, {}}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.key);
        EXPECT_EQ(Key(q, step.key), step.page);
        // The totals come with every answer, a refusal too.
        EXPECT_EQ(m_result.buyTotal, 80);
    }

    // Page Up from orders 3 to 6 finds two before them: the side's first four are shown.
    m_contract = Criteria(kToken + 1, "FUTCUR", "EURINR", "27JAN2022", "-1", "XX", "ALL");
    CFOOrderQuery other;
    EXPECT_EQ(StartPage(other), (Page{0, {21, 22, 23, 24}, {}}));
    EXPECT_EQ(Title(), "NORMAL\tO\tFUTCUR\tEURINR\t27JAN2022\t");
    EXPECT_EQ(Key(other, kEnd), (Page{0, {23, 24, 25, 26}, {}}));
    EXPECT_EQ(Key(other, kUp), (Page{0, {21, 22, 23, 24}, {}}));
    EXPECT_EQ(Key(other, kUp), (Page{IDS_FIRST_PAGE_VIEWED, {}, {}}));
}

// The totals are kept from page to page, and follow the orders stored since and the criteria
// each key comes with.
TEST_F(OrderQueryTest, TotalsFollowTheBookAndTheCriteriaWhilePaging) {
    StoreOrders({Order(1, 1, 745000000, 500), Order(2, 1, 745000000, 501),
                 Order(3, 1, 745000000, 502), Order(4, 1, 745000000, 503),
                 Order(5, 1, 745000000, 504), Order(11, 2, 750000000, 600)});
    CFOOrderQuery q;
    EXPECT_EQ(StartPage(q), (Page{0, {1, 2, 3, 4}, {11}}));
    EXPECT_EQ(m_result.buyTotal, 50);
    EXPECT_EQ(Key(q, kDown), (Page{0, {5}, {}}));
    EXPECT_EQ(m_result.buyTotal, 50);
    EXPECT_EQ(m_result.sellTotal, 10);

    OrderTradeRecord other = Order(12, 2, 752500000, 601);
    SetFieldText(other.cAccountNumber, "ACC2");
    StoreOrders({Order(6, 1, 745000000, 505), other, Order(21, 1, 745000000, 505, "EURINR")});
    EXPECT_EQ(Key(q, kHome), (Page{0, {1, 2, 3, 4}, {11, 12}}));
    EXPECT_EQ(m_result.buyTotal, 60);
    EXPECT_EQ(m_result.sellTotal, 20);
    SetFieldText(m_criteria.account, "ACC2");
    EXPECT_EQ(Key(q, kEnd).error, 0);
    EXPECT_EQ(m_result.buyTotal, 0);
    EXPECT_EQ(m_result.sellTotal, 10);
}

TEST_F(OrderQueryTest, TotalsKeptAsOrdersChangeEqualARecount) {
    // Orders of the inquiry's contract and of another are entered, modified, cancelled, traded
    // and refused in a random order, alone or in groups that are committed or rolled back,
    // with a page between some of them: the totals of every page are those of a recount.
    std::mt19937 random(139);
    const auto pick = [&random](int n) { return int(random() % unsigned(n)); };
    std::vector<OrderTradeRecord> orders; // the latest state written of each order
    int32_t fills = 0;
    const auto write = [&] {
        const int what = orders.empty() ? 0 : pick(6);
        if (what == 0) {
            OrderTradeRecord o =
                Order(double(orders.size() + 1), int16_t(1 + pick(2)), 745000000 + pick(8) * 25000,
                      500 + int32_t(orders.size()), pick(3) ? "USDINR" : "EURINR");
            SetFieldText(o.cAccountNumber, pick(2) ? "ACC1" : "ACC2");
            o.lTotalVolRemaining = o.lVolume = 1 + pick(40);
            orders.push_back(o);
            return gLocalDB->StoreOrderState(o, kSlot);
        }
        OrderTradeRecord& o = orders[size_t(pick(int(orders.size())))];
        OrderTradeRecord next = o;
        switch (what) {
        case 1: // a modification
        case 2: // a modification the host refused: history beside the order's state
            next.iOrderTradeStatus = OrderKind::kModified;
            next.lTotalVolRemaining = 1 + pick(40);
            next.lLastModified += 1000;
            if (what == 2)
                return gLocalDB->StoreOrderAnswer(next, CLocalDB::AnswerRule::Beside, kSlot);
            break;
        case 3: // a cancellation
            next.iOrderTradeStatus = OrderKind::kCancelled;
            break;
        default: { // a fill of part or all of what is open
            OrderTradeRecord trade = o;
            trade.iOrderTradeStatus = OrderKind::kTrade;
            trade.lFillNumber = ++fills;
            trade.lFillQty = 1 + pick(std::max(o.lTotalVolRemaining, 1));
            trade.lActivityTime = 900 + fills;
            const auto fill = [&trade](OrderTradeRecord& state) {
                state.lTotalVolRemaining = std::max(state.lTotalVolRemaining - trade.lFillQty, 0);
                state.iOrderTradeStatus =
                    state.lTotalVolRemaining ? OrderKind::kPartlyTraded : OrderKind::kFullyTraded;
            };
            fill(next);
            const int16_t stored = gLocalDB->StoreTrade(trade, fill, kSlot);
            if (stored == 0) o = next;
            return stored;
        }
        }
        const int16_t stored = gLocalDB->StoreOrderState(next, kSlot);
        if (stored == 0) o = next;
        return stored;
    };
    // The model: every stored record read and the current orders of the contract the account
    // filter takes added up by side.
    const auto recount = [](QByteArrayView account) {
        double totals[2] = {};
        const DbTaskBlock& b = Block(kSlot);
        for (int r = zdb::RecFirst(IdvRec::ORDER_TRADE, b.task, b.dbn); r == zdb::kOkay;
             r = zdb::RecNext(IdvRec::ORDER_TRADE, b.task, b.dbn)) {
            OrderTradeRecord o{};
            EXPECT_EQ(zdb::RecRead(&o, b.task, b.dbn), zdb::kOkay);
            const int16_t kind = o.iOrderTradeStatus;
            if (FieldText(o.cSymbol) == "USDINR" && o.iLatestStatus != LatestStatus::kSuperseded &&
                (kind == OrderKind::kEntered || kind == OrderKind::kModified ||
                 kind == OrderKind::kPartlyTraded) &&
                (account == "ALL" || TrimmedFieldText(o.cAccountNumber) == account))
                totals[o.iBuySell - 1] += o.lTotalVolRemaining;
        }
        return std::pair{totals[0], totals[1]};
    };

    CFOOrderQuery q;
    StartPage(q);
    const K keys[] = {kDown, kDown, kUp, kHome, kEnd};
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        if (pick(4) == 0) {
            // A group of writes kept or undone together.
            const bool keep = pick(2);
            const std::vector<OrderTradeRecord> before = orders;
            const int32_t fillsBefore = fills;
            ASSERT_EQ(gLocalDB->BeginTransactions(kSlot), 0);
            for (int n = 1 + pick(3); n > 0; --n)
                ASSERT_GE(write(), 0);
            if (keep) {
                ASSERT_EQ(gLocalDB->EndTransactions(kSlot), 0);
            } else {
                ASSERT_EQ(gLocalDB->AbortTransactions(kSlot), 0);
                orders = before;
                fills = fillsBefore;
            }
        } else {
            ASSERT_GE(write(), 0);
        }
        if (pick(2)) continue;
        if (pick(20) == 0)
            SetFieldText(m_criteria.account,
                         FieldText(m_criteria.account) == "ALL" ? "ACC2" : "ALL");
        Key(q, keys[pick(5)]);
        const auto [buy, sell] = recount(TrimmedFieldText(m_criteria.account));
        ASSERT_EQ(m_result.buyTotal, buy);
        ASSERT_EQ(m_result.sellTotal, sell);
    }
    // A burst of 1,500 writes between two pages: some thousands of changes of the book.
    for (int n = 0; n < 1500; ++n)
        ASSERT_GE(write(), 0);
    Key(q, kDown);
    const auto [burstBuy, burstSell] = recount(TrimmedFieldText(m_criteria.account));
    EXPECT_EQ(m_result.buyTotal, burstBuy);
    EXPECT_EQ(m_result.sellTotal, burstSell);
    // A fresh inquiry adds up the same.
    CFOOrderQuery fresh;
    StartPage(fresh);
    const auto [buy, sell] = recount(TrimmedFieldText(m_criteria.account));
    EXPECT_EQ(m_result.buyTotal, buy);
    EXPECT_EQ(m_result.sellTotal, sell);
    EXPECT_GT(buy + sell, 0);
}

// The book keys hold only the records a page can show (current or trade records of an order kind;
// the stop-loss book only those of the stop-loss book type). A table holding every kind of
// record, lookalikes included, is read page by page, with its totals and the moves between
// contracts, once through books that hold every record and once through the schema's: each
// answer is the same.
TEST_F(OrderQueryTest, BooksHoldingOnlyWhatAPageShowsAnswerAsWholeBooks) {
    std::vector<OrderTradeRecord> table;
    double number = 100;
    int32_t fill = 0;
    const int16_t kinds[] = {
        OrderKind::kEntered,        OrderKind::kModified,           OrderKind::kPartlyTraded,
        OrderKind::kFullyTraded,    OrderKind::kCancelled,          OrderKind::kSystemCancelled,
        OrderKind::kTrade,          OrderKind::kParticipantChanged, OrderKind::kTradeCancelled,
        OrderKind::kGiveUpApproved, OrderKind::kGiveUpRejected};
    // JPYINR holds no record a page shows: its orders are gone and its trades remain.
    for (const char* symbol : {"EURINR", "JPYINR", "USDINR"})
        for (const int16_t bookType : {int16_t(1), int16_t(3)})
            for (const int16_t side : {int16_t(1), int16_t(2)})
                for (const int16_t kind : kinds)
                    for (const int16_t latest : {LatestStatus::kSuperseded, LatestStatus::kCurrent,
                                                 LatestStatus::kTrade}) {
                        ++number;
                        const bool tradeKind = kind >= OrderKind::kTrade;
                        if (std::strcmp(symbol, "JPYINR") == 0 && !tradeKind &&
                            latest != LatestStatus::kSuperseded)
                            continue;
                        OrderTradeRecord r =
                            Order(number, side, 745000000 + int32_t(number) * 25000,
                                  500 + int32_t(number) % 7, symbol, bookType);
                        r.iOrderTradeStatus = kind;
                        r.iLatestStatus = latest;
                        r.lTotalVolRemaining = int32_t(number) % 9 + 1;
                        // Trade kinds and trade records carry a fill number, as do a few others.
                        if (tradeKind || latest == LatestStatus::kTrade || int(number) % 5 == 0)
                            r.lFillNumber = ++fill;
                        if (int(number) % 4 == 0) SetFieldText(r.cAccountNumber, "ACC2");
                        table.push_back(r);
                    }
    // The pages, totals and contracts every book choice, account and key meets.
    const auto observe = [&] {
        std::ostringstream out;
        const std::pair<int32_t, const char*> contracts[] = {
            {kToken, "USDINR"}, {kToken + 1, "EURINR"}, {0, ""}};
        for (const auto& [token, symbol] : contracts)
            for (const char* book : {"ALL", "Regular Lot", "Stop Loss"})
                for (const char* account : {"ALL", "ACC2"}) {
                    m_contract = Criteria(token, "FUTCUR", symbol, *symbol ? "27JAN2022" : "", "-1",
                                          "XX", book);
                    AskForContract();
                    SetFieldText(m_criteria.account, account);
                    CFOOrderQuery q;
                    const auto note = [&](const Page& p) {
                        out << p << " totals " << m_result.buyTotal << ' ' << m_result.sellTotal
                            << ' ' << m_contract.symbol << '\n';
                    };
                    note(StartPage(q));
                    for (const K key : {kDown, kDown, kDown, kEnd, kUp, kUp, kHome, kDown, kEnd,
                                        kDown, kUp, kUp, kUp, kUp})
                        note(Key(q, key));
                }
        return out.str();
    };
    const auto stage = [&] {
        for (const OrderTradeRecord& r : table)
            StoreOrders({r});
    };

    stage();
    const std::string held = observe();
    // The same table on books that hold every record.
    QFile file(SourcePath("resources/db/") + QLatin1String(DbFiles::kIndividualSchema));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray whole;
    int stripped = 0;
    for (QByteArray line : file.readAll().split('\n')) {
        const int only = line.indexOf(" memory only ");
        if (only > 0 && (line.startsWith("key 8062 ") || line.startsWith("key 8067 ") ||
                         line.startsWith("key 8069 "))) {
            line.truncate(only + 7);
            ++stripped;
        }
        whole.append(line).append('\n');
    }
    ASSERT_EQ(stripped, 3);
    ASSERT_EQ(gLocalDB->CloseDatabase(kSlot, nullptr), 0);
    InstallSchema(QStringLiteral("Whole"), whole);
    Open("Whole", kSlot);
    stage();
    EXPECT_EQ(observe(), held);
    // The table shows rows on every book and moves between contracts.
    for (const char* seen : {"buy 1", "sell 1", "EURINR\n", "USDINR\n"})
        EXPECT_NE(held.find(seen), std::string::npos) << seen;
}

TEST_F(OrderQueryTest, TheCriteriaChooseTheRows) {
    OrderTradeRecord special = Order(32, 1, 746000000, 100, "GBPINR", 2);
    OrderTradeRecord own = Order(33, 1, 745000000, 100, "GBPINR");
    SetFieldText(own.cAccountNumber, "M0001");
    own.iBocColFlag = 2;
    OrderTradeRecord closing = Order(34, 1, 744000000, 100, "GBPINR");
    SetFieldText(closing.cAccountNumber, "ACC2");
    closing.cOpenClose = 'C';
    OrderTradeRecord traded = Order(36, 1, 749000000, 100, "GBPINR");
    traded.iOrderTradeStatus = OrderKind::kFullyTraded;
    OrderTradeRecord earlier = Order(37, 1, 749000000, 50, "GBPINR");
    earlier.iLatestStatus = LatestStatus::kSuperseded;
    StoreOrders({Order(31, 1, 747000000, 100, "GBPINR"), special, own, closing,
                 Order(35, 1, 743000000, 100, "GBPINR", 3), traded, earlier});
    struct Row {
        const char* name;
        const char* book;
        const char* account;
        char openClose;
        int16_t orderType;
        short merge;
        std::vector<int> rows; // of the first page
        int orders;            // in the totals
    };
    const Row rows[] = {
        {"every open order", "ALL", "ALL", '0', 0, 0, {31, 32, 33, 34}, 5},
        {"regular lot", "Regular Lot", "ALL", '0', 0, 0, {31, 33, 34}, 3},
        {"regular lot merged with special terms",
         "Regular Lot",
         "ALL",
         '0',
         0,
         1,
         {31, 32, 33, 34},
         4},
        {"special terms alone", "Special Terms", "ALL", '0', 0, 1, {32}, 1},
        {"stop loss", "Stop Loss", "ALL", '0', 0, 0, {35}, 1},
        {"clients only", "ALL", "ALL CLIENT", '0', 0, 0, {31, 32, 34, 35}, 4},
        {"one account", "ALL", "ACC2", '0', 0, 0, {34}, 1},
        {"closing orders", "ALL", "ALL", '2', 0, 0, {34}, 1},
        {"opening orders", "ALL", "ALL", '1', 0, 0, {31, 32, 33, 35}, 4},
        {"one order type", "ALL", "ALL", '0', 2, 0, {33}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_contract = Criteria(kToken + 2, "FUTCUR", "GBPINR", "27JAN2022", "-1", "XX", row.book);
        SetFieldText(m_criteria.account, row.account);
        m_criteria.openClose = row.openClose;
        m_criteria.orderTypeFilter = row.orderType;
        gApp.m_Sessions[kMarketCD].m_nSecondBatch = row.merge;
        CFOOrderQuery q;
        EXPECT_EQ(StartPage(q), (Page{0, row.rows, {}}));
        EXPECT_EQ(m_result.buyTotal, 10.0 * row.orders);
    }
}

TEST_F(OrderQueryTest, RowsCarryTheirOrdersAndPriceTexts) {
    OrderTradeRecord atOpen = Order(42, 1, 745000000, 100);
    atOpen.cOrderType = '1';
    OrderTradeRecord market = Order(43, 1, 0, 100);
    market.cOrderType = '2';
    OrderTradeRecord beyond = Order(44, 1, 0, 100);
    beyond.lPrice = INT32_MIN; // a buy price of 2^31, kept negated
    OrderTradeRecord mit = Order(48, 2, 1000000000, 100, "USDINR", 3);
    mit.iMITtype = 1;
    StoreOrders({Order(41, 1, INT32_MAX, 100), atOpen, market, beyond, Order(45, 2, 0, 100),
                 Order(46, 2, 0, 100, "USDINR", 7), Order(47, 2, 745000000, 100), mit});
    CFOOrderQuery q;
    ASSERT_EQ(StartPage(q), (Page{0, {44, 41, 42, 43}, {45, 46, 47, 48}}));
    const struct {
        const OrderRow& row;
        const char* text;
        const char* book;
    } rows[] = {
        {m_result.buy[0], "***", "RL"},         {m_result.buy[1], "ATO", "RL"},
        {m_result.buy[2], "ATO", "RL"},         {m_result.buy[3], "Market", "RL"},
        {m_result.sell[0], "ATO", "RL"},        {m_result.sell[1], "ATA", "AU"},
        {m_result.sell[2], "74.5000000", "RL"}, {m_result.sell[3], "100.0000000", "MT"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row.OrderNumber);
        EXPECT_STREQ(r.row.PriceText, r.text);
        EXPECT_STREQ(r.row.BookTypeText, r.book);
    }
    const OrderRow& b = m_result.buy[2];
    EXPECT_EQ(b.UserId, 7);
    EXPECT_EQ(b.Price, 745000000) << "shown as asked";
    EXPECT_EQ(b.OrderType, '1');
    EXPECT_EQ(b.TotalVolRemaining, 10);
    EXPECT_EQ(b.LastModified, 100);
    EXPECT_EQ(b.ProClient, 1);
    EXPECT_STREQ(b.AccountNumber, "ACC1");
    EXPECT_EQ(b.OpenClose, 'O');
    EXPECT_EQ(b.CoverUncover, 'V');
    const OrderRow& s = m_result.sell[3];
    EXPECT_EQ(s.TriggerPrice, 1000000000);
    EXPECT_EQ(s.Price, 0) << "a sell stop-loss row carries its trigger alone";
    EXPECT_EQ(s.MitType, 1);
}

TEST_F(OrderQueryTest, AStrikeTextFindsItsContractExactly) {
    // 64.0007 read through a double and truncated is a unit short of the contract's strike.
    OrderTradeRecord option = Order(51, 1, 1000000, 100);
    SetFieldText(option.cInstrumentName, "OPTCUR");
    option.lStrikePrice = 640007000;
    SetFieldText(option.cOptionType, "CE");
    StoreOrders({option});
    m_contract = Criteria(kToken + 4, "OPTCUR", "USDINR", "27JAN2022", "64.0007", "CE", "ALL");
    CFOOrderQuery q;
    EXPECT_EQ(StartPage(q), (Page{0, {51}, {}}));
}

TEST_F(OrderQueryTest, AllSecuritiesMoveOnlyToContractsWithRowsToShow) {
    // EURINR has a client's buy order; GBPINR only the member's own order, which "ALL CLIENT"
    // does not show; JPYINR only an order of another order type; USDINR a client's sell order.
    OrderTradeRecord eur = Order(61, 1, 745000000, 100, "EURINR");
    OrderTradeRecord own = Order(62, 1, 745000000, 100, "GBPINR");
    SetFieldText(own.cAccountNumber, "M0001");
    OrderTradeRecord boc = Order(63, 2, 745000000, 100, "JPYINR");
    boc.iBocColFlag = 2;
    OrderTradeRecord usd = Order(64, 2, 745000000, 100, "USDINR");
    for (OrderTradeRecord* r : {&eur, &own, &usd})
        r->iBocColFlag = 1;
    StoreOrders({eur, own, boc, usd});
    m_contract = Criteria(0, "FUTCUR", "", "", "-1", "XX", "ALL");
    SetFieldText(m_criteria.account, "ALL CLIENT");
    m_criteria.orderTypeFilter = 1;

    CFOOrderQuery q;
    EXPECT_EQ(StartPage(q), (Page{0, {61}, {}}));
    EXPECT_STREQ(m_contract.symbol, "EURINR");
    EXPECT_EQ(Title(), "NORMAL\tO\tFUTCUR\tEURINR\t27JAN2022\t");
    int changed = 0;
    EXPECT_EQ(Key(q, kDown, &changed), (Page{0, {}, {64}}));
    EXPECT_EQ(changed, 1);
    EXPECT_STREQ(m_contract.symbol, "USDINR");
    EXPECT_EQ(Title(), "NORMAL\t\tFUTCUR\tUSDINR\t27JAN2022\t");
    EXPECT_EQ(Key(q, kDown, &changed), (Page{IDS_END_OF_LIST, {}, {}}));
    EXPECT_STREQ(m_contract.symbol, "USDINR");
    EXPECT_EQ(Key(q, kUp, &changed), (Page{0, {61}, {}}));
    EXPECT_STREQ(m_contract.symbol, "EURINR");
    EXPECT_EQ(Key(q, kUp, &changed), (Page{IDS_FIRST_PAGE_VIEWED, {}, {}}));

    // No contract with a row: an empty page that says so.
    m_contract = Criteria(0, "FUTCUR", "", "", "-1", "XX", "ALL");
    m_criteria.orderTypeFilter = 3;
    CFOOrderQuery none;
    EXPECT_EQ(StartPage(none), (Page{IDS_NO_OUTSTANDING_ORDERS_QUOTED, {}, {}}));
}

TEST_F(OrderQueryTest, StartChecksTheContractAndChoosesTheSourceByUserType) {
    StoreOrders({Order(71, 1, 745000000, 100)});
    struct Row {
        const char* name;
        short userType;
        int alt;
        int16_t branch;
        int32_t user;
        const char* symbol;
        int result;
        int32_t error;
        int requests;
        std::vector<int> buy;
    };
    const Row rows[] = {
        {"a dealer's own orders", kUserDealer, 0, 3, 7, "USDINR", 1, 0, 0, {71}},
        {"a dealer signed on for another", kUserDealer, 1, 3, 7, "USDINR", 1, -1, 1, {}},
        {"a control user", kUserControl0, 0, 3, 7, "USDINR", 1, -1, 1, {}},
        {"an inquiry user", kUserInquiry, 0, 3, 7, "USDINR", 1, -1, 1, {}},
        {"a corporate manager's own", kUserCorpMgr, 0, 3, 7, "USDINR", 1, 0, 0, {71}},
        {"a corporate manager for a branch", kUserCorpMgr, 0, 4, 7, "USDINR", 1, -1, 1, {}},
        {"a branch manager's own", kUserBrMgr, 0, 4, 7, "USDINR", 1, 0, 0, {71}},
        {"a branch manager for a user", kUserBrMgr, 0, 3, 8, "USDINR", 0, 65187, 0, {}},
        {"an administrator", kUserAdmin, 0, 3, 7, "USDINR", 1, 0, 0, {}},
        {"the symbol placeholder", kUserDealer, 0, 3, 7, "SYMBOL", 0, 10060, 0, {}},
        {"a contract not stored", kUserDealer, 0, 3, 7, "ZARINR", 0, 10060, 0, {}},
        {"all securities of another user", kUserDealer, 0, 3, 8, "", 0, 65091, 0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_recorder->requests.clear();
        CMarketSession& s = gApp.m_Sessions[kMarketCD];
        s.m_nUserType = row.userType;
        s.m_bAltSignOn = row.alt;
        m_contract = Criteria(kToken, "FUTCUR", row.symbol, "27JAN2022", "-1", "XX", "ALL");
        m_criteria.branch = row.branch;
        m_criteria.userId = row.user;
        CFOOrderQuery q;
        m_result = OrderQueryResult{};
        int32_t error = 99;
        EXPECT_EQ(q.Start(&m_criteria, error, m_result), row.result);
        EXPECT_EQ(error, row.error);
        Deliver();
        EXPECT_EQ(int(m_recorder->requests.size()), row.requests);
        EXPECT_EQ(Numbers(m_result, 1), row.buy);
    }
    // An underlying's contract.
    m_contract = Criteria(900, "FUTIRD", "GS2030", "27JAN2022", "-1", "XX", "ALL");
    CFOOrderQuery q;
    int32_t error = 0;
    EXPECT_EQ(q.Start(&m_criteria, error, m_result), 0);
    EXPECT_EQ(error, 10061);
}

namespace {

// One order of a 1041 as the host sends it (a buy price negated).
struct HostOrder {
    int32_t user;
    char book;
    const char* account;
    int32_t price;
    int32_t time;
    double number;
    int32_t quantity;
};

OrderInquiryEntry OrderQueryEntry(const HostOrder& o) {
    OrderInquiryEntry e{};
    e.userId = ToWire(o.user);
    e.bookType = o.book;
    e.openClose = 'O';
    std::memset(e.account, ' ', sizeof e.account);
    std::memcpy(e.account, o.account, strlen(o.account));
    e.price = ToWire(o.price);
    e.proClient = ToWire(int16_t(1));
    e.lastModified = ToWire(o.time);
    e.orderNumber = ToWire(o.number);
    e.quantity = ToWire(o.quantity);
    return e;
}

// A 1041 of the USDINR future: the header in local order, as the link hands it on.
QByteArray OrderQueryReply(std::vector<HostOrder> buys, std::vector<HostOrder> sells) {
    OrderInquiryReply r{};
    r.header.transCode = 1041;
    r.header.length = int16_t(sizeof r);
    r.token = ToWire(kToken);
    r.count[0] = ToWire(int16_t(buys.size()));
    r.count[1] = ToWire(int16_t(sells.size()));
    r.status[0] = ToWire(int16_t(1));
    r.status[1] = ToWire(int16_t(2));
    for (size_t i = 0; i < buys.size() && i < 4; ++i)
        r.entry[0][i] = OrderQueryEntry(buys[i]);
    for (size_t i = 0; i < sells.size() && i < 4; ++i)
        r.entry[1][i] = OrderQueryEntry(sells[i]);
    r.total[0] = ToWire(20.0);
    r.total[1] = ToWire(5.0);
    return QByteArray(reinterpret_cast<const char*>(&r), sizeof r);
}

QByteArray Rejection(const char* text) {
    QByteArray m(54 + 128, '\0');
    MessageHeader h{};
    h.transCode = 1041;
    h.errorCode = 16;
    h.length = int16_t(m.size());
    std::memcpy(m.data(), &h, sizeof h);
    std::memcpy(m.data() + 54, text, strlen(text));
    return m;
}

template <class T> T At(const QByteArray& m, int offset) {
    T v;
    std::memcpy(&v, m.constData() + offset, sizeof v);
    return FromWire(v);
}

class OrderQueryHostTest : public OrderQueryTest {
protected:
    void SetUp() override {
        OrderQueryTest::SetUp();
        gApp.m_Sessions[kMarketCD].m_nUserType = kUserControl0;
        m_contract = Criteria(kToken, "FUTCUR", "USDINR", "27JAN2022", "-1", "XX");
    }
    // The request sent last, after the posted messages arrived.
    QByteArray LastRequest() {
        Deliver();
        return m_recorder->requests.empty() ? QByteArray() : m_recorder->requests.back();
    }
    int32_t Answer(CFOOrderQuery& q, const QByteArray& reply) {
        m_result = OrderQueryResult{};
        int32_t error = 99;
        std::memset(m_errorText, 'x', sizeof m_errorText);
        q.OnReply(reply, error, m_result, m_errorText);
        return error;
    }
    char m_errorText[129]{};
};

const HostOrder kRegular{7, '1', "ACC1", -745000000, 1000, 5001, 10};
const HostOrder kStopLoss{7, '3', "ACC2", -1000000000, 1001, 5002, 4};

} // namespace

TEST_F(OrderQueryHostTest, TheFirstRequestAndItsReply) {
    CFOOrderQuery q;
    int32_t error = 99;
    ASSERT_EQ(q.Start(&m_criteria, error, m_result), 1);
    EXPECT_EQ(error, -1);
    const QByteArray request = LastRequest();
    ASSERT_EQ(request.size(), 150);
    MessageHeader h{};
    std::memcpy(&h, request.constData(), sizeof h);
    EXPECT_EQ(h.transCode, 1040);
    EXPECT_EQ(h.length, 150);
    EXPECT_EQ(request.mid(40).toHex(), QByteArray("0001"                 // user type
                                                  "00001389"             // token
                                                  "31000000"             // book type '1'
                                                  "30"                   // open/close: all
                                                  "4d30303031"           // member id
                                                  "0003"                 // branch
                                                  "00000007"             // user id
                                                  "414c4c20202020202020" // "ALL" and 7 blanks
                                                  "4d30303031"           // member id again
                                                  "00000000000000"
                                                  "0000"                // auction number
                                                  + QByteArray(72, '0') // no boundaries
                                                  + "20"                // first page
                                                  + QByteArray(54, '0')));

    EXPECT_EQ(Answer(q, OrderQueryReply({kRegular, kStopLoss}, {})), 0);
    EXPECT_EQ(QByteArray(m_result.title), "NORMAL\tP\tFUTCUR\tUSDINR\t27JAN2022\t");
    ASSERT_EQ(m_result.buyCount, 2);
    EXPECT_EQ(m_result.sellCount, 0);
    EXPECT_EQ(m_result.buyTotal, 20);
    EXPECT_EQ(m_result.sellTotal, 5);
    const OrderRow& regular = m_result.buy[0];
    EXPECT_EQ(regular.UserId, 7);
    EXPECT_EQ(regular.BookType, 1);
    EXPECT_EQ(regular.Price, 745000000);
    EXPECT_STREQ(regular.PriceText, "74.5000000");
    EXPECT_STREQ(regular.BookTypeText, "RL");
    EXPECT_STREQ(regular.AccountNumber, "ACC1");
    EXPECT_EQ(regular.OpenClose, 'O');
    EXPECT_EQ(regular.CoverUncover, 'U');
    EXPECT_EQ(regular.ProClient, 1);
    EXPECT_EQ(regular.LastModified, 1000);
    EXPECT_EQ(regular.OrderNumber, 5001);
    EXPECT_EQ(regular.TotalVolRemaining, 10);
    const OrderRow& stopLoss = m_result.buy[1];
    EXPECT_EQ(stopLoss.TriggerPrice, 1000000000);
    EXPECT_EQ(stopLoss.Price, 0);
    EXPECT_STREQ(stopLoss.PriceText, "100.0000000");
    EXPECT_STREQ(stopLoss.BookTypeText, "SL");

    // Page Down: the buy side's last row as its boundary, the stop-loss trigger negated; no sell
    // row ever came, so the sell boundary is zero.
    int changed = 0;
    OrderQueryResult unused{};
    q.Navigate(OrderQueryKey::kPageDown, unused, changed, error, &m_criteria);
    EXPECT_EQ(error, -1);
    const QByteArray down = LastRequest();
    EXPECT_EQ(down[122], 'D');
    EXPECT_EQ(At<int32_t>(down, 86), -1000000000);
    EXPECT_EQ(At<int16_t>(down, 94), 1);
    EXPECT_EQ(At<int32_t>(down, 98), 1001);
    EXPECT_EQ(At<double>(down, 106), 5002);
    EXPECT_EQ(down.mid(90, 4), QByteArray(4, '\0'));
    EXPECT_EQ(At<int16_t>(down, 96), 0);
    EXPECT_EQ(At<int32_t>(down, 102), 0);
    EXPECT_EQ(down.mid(114, 8), QByteArray(8, '\0'));

    // A page without a buy row: the next Page Down sends the buy side's remembered last row (of
    // the latest page with one to three buys) and the sell page's last row.
    const HostOrder sell{7, '1', "ACC1", 750000000, 1100, 6004, 1};
    EXPECT_EQ(Answer(q, OrderQueryReply({}, {sell, sell, sell, sell})), 0);
    q.Navigate(OrderQueryKey::kPageDown, unused, changed, error, &m_criteria);
    const QByteArray next = LastRequest();
    EXPECT_EQ(At<int32_t>(next, 86), -1000000000);
    EXPECT_EQ(At<double>(next, 106), 5002);
    EXPECT_EQ(At<int32_t>(next, 90), 750000000);
    EXPECT_EQ(At<double>(next, 114), 6004);
}

TEST_F(OrderQueryHostTest, PagingKeysRepliesAndRefusals) {
    CFOOrderQuery q;
    int32_t error = 0;
    ASSERT_EQ(q.Start(&m_criteria, error, m_result), 1);
    ASSERT_EQ(Answer(q, OrderQueryReply({kRegular}, {kStopLoss, kRegular})), 0);
    struct Step {
        int key;
        int32_t error;
        char action; // of a request sent, 0 for none
    };
    const Step steps[] = {
        {OrderQueryKey::kEnd, -1, 'E'},
        {OrderQueryKey::kEnd, IDS_END_OF_LIST, 0},
        {OrderQueryKey::kPageDown, -1, 'D'},
        {OrderQueryKey::kHome, -1, 'H'},
        {OrderQueryKey::kHome, IDS_FIRST_PAGE_VIEWED, 0},
        {OrderQueryKey::kPageUp, -1, 'U'},
        {OrderQueryKey::kHome, -1, 'H'},
        {13, 99, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.key);
        Deliver();
        const size_t sent = m_recorder->requests.size();
        int changed = 0;
        error = 99;
        q.Navigate(step.key, m_result, changed, error, &m_criteria);
        EXPECT_EQ(error, step.error);
        const QByteArray request = LastRequest();
        EXPECT_EQ(m_recorder->requests.size(), sent + (step.action ? 1 : 0));
        if (step.action) {
            EXPECT_EQ(request[122], step.action);
        }
    }

    // An empty answer to Page Down or Up says so, and the page shown stays: the next Page Up
    // goes back from its first rows.
    int changed = 0;
    q.Navigate(OrderQueryKey::kPageDown, m_result, changed, error, &m_criteria);
    EXPECT_EQ(Answer(q, OrderQueryReply({}, {})), IDS_END_OF_LIST);
    q.Navigate(OrderQueryKey::kPageUp, m_result, changed, error, &m_criteria);
    const QByteArray up = LastRequest();
    EXPECT_EQ(up[122], 'U');
    EXPECT_EQ(At<double>(up, 106), 5001);
    EXPECT_EQ(At<double>(up, 114), 5002);
    EXPECT_EQ(Answer(q, OrderQueryReply({}, {})), IDS_FIRST_PAGE_VIEWED);

    // A rejection's text up to its last period; one without a period comes back empty.
    EXPECT_EQ(Answer(q, Rejection("Contract is suspended. Call the exchange")), -1);
    EXPECT_STREQ(m_errorText, "Contract is suspended.");
    EXPECT_EQ(Answer(q, Rejection("No reason given")), -1);
    EXPECT_STREQ(m_errorText, "");

    // A reply counting more entries than it holds, or shorter than its layout, is not read: the
    // page stays, and the log says why.
    QByteArray five = OrderQueryReply({kRegular}, {});
    const int16_t count = ToWire(int16_t(5));
    std::memcpy(five.data() + 44, &count, 2);
    EXPECT_EQ(Answer(q, five), 0);
    EXPECT_EQ(m_result.buyCount, 1);
    EXPECT_EQ(m_result.sellCount, 2);
    EXPECT_EQ(m_result.buy[0].OrderNumber, 5001);
    EXPECT_TRUE(Log().contains("counts 5 entries")) << Log().toStdString();
    EXPECT_EQ(Answer(q, OrderQueryReply({kStopLoss}, {}).left(300)), 0);
    EXPECT_EQ(m_result.buy[0].OrderNumber, 5001);
    EXPECT_TRUE(Log().contains("300 bytes")) << Log().toStdString();

    // A request that cannot be posted is said so, and nothing is awaited.
    m_recorder.reset();
    q.Navigate(OrderQueryKey::kPageDown, m_result, changed, error, &m_criteria);
    EXPECT_EQ(error, 65109);
}
