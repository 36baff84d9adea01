// The cash-market outstanding-order engine: pages of its own book (the auction book's table),
// its row filter and title, and its host pages (request 1040, reply 1041).

#include "inquiry/CMOrderQuery.h"
#include "localdb/LocalDB.h"
#include "localdb/OrderTradeRecords.h"
#include "localdb/RecordTypes.h"
#include "protocol/Wire.h"
#include "resources/StringIds.h"
#include "tests/inquiry/OrderQueryFixture.h"

#include <string>
#include <vector>

namespace {

using namespace inqtest;

constexpr int16_t kCMSlot = 1;
constexpr int32_t kCMToken = 77;

class CMOrderQueryTest : public OrderQueryFixture {
protected:
    void SetUp() override {
        OrderQueryFixture::SetUp();
        for (const auto& [token, symbol] : {std::pair{kCMToken, "ABC"}, {kCMToken + 1, "XYZ"}}) {
            ContractRecord c = Contract(token, "EQUITY", symbol, -1);
            SetFieldText(c.series, "GS");
            c.caLevel = 0;
            c.marketTypes[0].status = int16_t(2); // the normal market open
            Store(c);
        }
        m_contract = Criteria(kCMToken, "EQUITY", "ABC", "", "-1", "XX");
        SetFieldText(m_contract.series, "GS");
        AskForContract();
    }

    // A current order of a cash contract, as its book keeps it (a buy price negated).
    static OrderTradeRecord CashOrder(double number, int16_t side, int32_t price, int32_t time,
                                      const char* symbol = "ABC") {
        return CurrentOrder(number, side, price, time, "EQUITY", symbol, "GS", -1);
    }
    static void StoreCash(std::initializer_list<OrderTradeRecord> orders) {
        for (const OrderTradeRecord& o : orders)
            Store(IdvRec::AUCTION_ORDER_TRADE, o, kCMSlot);
    }
    int32_t Key(CCMOrderQuery& q, int key) {
        m_result = OrderQueryResult{};
        int32_t error = 99;
        int changed = -1;
        q.Navigate(key, m_result, changed, error, &m_criteria);
        return error;
    }
    QByteArray LastRequest() {
        Deliver();
        return m_recorder->requests.empty() ? QByteArray() : m_recorder->requests.back();
    }
    int32_t Answer(CCMOrderQuery& q, const QByteArray& reply) {
        m_result = OrderQueryResult{};
        int32_t error = 99;
        char text[129]{};
        q.OnReply(reply, error, m_result, text);
        return error;
    }
};

// A 1041 of the cash contract with the given order numbers on each side, at 74.5.
QByteArray CashReply(std::vector<double> buys, std::vector<double> sells) {
    OrderInquiryReply r{};
    r.header.transCode = 1041;
    r.header.length = int16_t(sizeof r);
    r.token = ToWire(kCMToken);
    r.count[0] = ToWire(int16_t(buys.size()));
    r.count[1] = ToWire(int16_t(sells.size()));
    const auto entry = [](double number, int32_t price) {
        OrderInquiryEntry e{};
        e.userId = ToWire(int32_t(7));
        e.bookType = '1';
        e.openClose = 'O';
        std::memset(e.account, ' ', sizeof e.account);
        e.price = ToWire(price);
        e.orderNumber = ToWire(number);
        e.quantity = ToWire(int32_t(5));
        return e;
    };
    for (size_t i = 0; i < buys.size() && i < 4; ++i)
        r.entry[0][i] = entry(buys[i], -745000000);
    for (size_t i = 0; i < sells.size() && i < 4; ++i)
        r.entry[1][i] = entry(sells[i], 746000000);
    r.total[0] = ToWire(5.0 * double(buys.size()));
    r.total[1] = ToWire(5.0 * double(sells.size()));
    return QByteArray(reinterpret_cast<const char*>(&r), sizeof r);
}

} // namespace

TEST_F(CMOrderQueryTest, PagesOfTheCashBookShowFourOrdersASide) {
    // Five buys and four sells of the contract; beside them orders the page does not show: of
    // another auction, superseded, of another contract, and one in the derivatives book.
    StoreCash({CashOrder(1, 1, 745000000, 100), CashOrder(2, 1, 744000000, 100),
               CashOrder(3, 1, 743000000, 100), CashOrder(4, 1, 742000000, 100),
               CashOrder(5, 1, 741000000, 100), CashOrder(11, 2, 746000000, 100),
               CashOrder(12, 2, 747000000, 100), CashOrder(13, 2, 748000000, 100),
               CashOrder(14, 2, 749000000, 100), CashOrder(30, 1, 745000000, 100, "XYZ")});
    OrderTradeRecord auction = CashOrder(20, 1, 745000000, 100);
    auction.iAuctionNumber = 4;
    OrderTradeRecord old = CashOrder(21, 2, 745000000, 100);
    old.iLatestStatus = LatestStatus::kSuperseded;
    StoreCash({auction, old});
    Store(IdvRec::ORDER_TRADE, CashOrder(22, 1, 745000000, 100), kCMSlot);

    CCMOrderQuery q;
    int32_t error = 99;
    ASSERT_EQ(q.Start(&m_criteria, error, m_result), 1);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(Numbers(m_result, 1), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(Numbers(m_result, 2), (std::vector<int>{11, 12, 13, 14}));
    // The market's name and its tab, a tab, the normal market's status letter.
    EXPECT_EQ(QByteArray(m_result.title), "Normal\t\tO\tEQUITY\tABC\tGS\t");
    EXPECT_EQ(m_result.buyTotal, 50);
    EXPECT_EQ(m_result.sellTotal, 40);
    EXPECT_STREQ(m_result.buy[0].PriceText, "74.5000000"); // a symbol without decimals of its own
    EXPECT_EQ(m_result.buy[0].Price, 745000000);
    EXPECT_TRUE(m_recorder->requests.empty());

    // Page Down: the fifth buy; the sells, exactly four, have nothing more.
    EXPECT_EQ(Key(q, OrderQueryKey::kPageDown), 0);
    EXPECT_EQ(Numbers(m_result, 1), (std::vector<int>{5}));
    EXPECT_EQ(Numbers(m_result, 2), (std::vector<int>{}));
    EXPECT_EQ(Key(q, OrderQueryKey::kPageDown), IDS_END_OF_LIST);
    EXPECT_EQ(Key(q, OrderQueryKey::kHome), 0);
    EXPECT_EQ(Numbers(m_result, 1), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(Key(q, OrderQueryKey::kPageUp), IDS_FIRST_PAGE_VIEWED);

    // The auction's own orders, under its number, in the auction market's title.
    SetFieldText(m_contract.bookType, "Auction");
    SetFieldText(m_contract.auctionNo, "4");
    CCMOrderQuery auctionQuery;
    ASSERT_EQ(auctionQuery.Start(&m_criteria, error, m_result), 1);
    EXPECT_EQ(Numbers(m_result, 1), (std::vector<int>{}));
    SetFieldText(m_contract.bookType, "Regular Lot");
    CCMOrderQuery auctionRegular;
    ASSERT_EQ(auctionRegular.Start(&m_criteria, error, m_result), 1);
    EXPECT_EQ(Numbers(m_result, 1), (std::vector<int>{20}));
}

TEST_F(CMOrderQueryTest, TheHostAnswersPagesOfTheCashContract) {
    gApp.m_Sessions[kMarketCD].m_nUserType = kUserControl0;
    SetFieldText(m_contract.auctionNo, "3");
    CCMOrderQuery q;
    int32_t error = 99;
    ASSERT_EQ(q.Start(&m_criteria, error, m_result), 1);
    EXPECT_EQ(error, -1);
    const QByteArray request = LastRequest();
    ASSERT_EQ(request.size(), 150);
    EXPECT_EQ(request.mid(40).toHex(), QByteArray("0001"                 // user type
                                                  "0000004d"             // token
                                                  "31000000"             // book type '1'
                                                  "30"                   // open/close: all
                                                  "4d30303031"           // member id
                                                  "0003"                 // branch
                                                  "00000007"             // user id
                                                  "414c4c20202020202020" // "ALL" and 7 blanks
                                                  "4d30303031"           // member id again
                                                  "00000000000000"
                                                  "0003"                // auction number
                                                  + QByteArray(72, '0') // no boundaries
                                                  + "20"                // first page
                                                  + QByteArray(54, '0')));

    const struct {
        const char* name;
        std::vector<double> buys, sells;
    } replies[] = {
        {"nothing", {}, {}},
        {"one order", {501}, {}},
        {"full pages", {501, 502, 503, 504}, {601, 602, 603, 604}},
    };
    for (const auto& r : replies) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(Answer(q, CashReply(r.buys, r.sells)), 0);
        EXPECT_EQ(m_result.buyCount, int16_t(r.buys.size()));
        EXPECT_EQ(m_result.sellCount, int16_t(r.sells.size()));
        EXPECT_EQ(m_result.buyTotal, 5.0 * double(r.buys.size()));
        EXPECT_EQ(QByteArray(m_result.title).left(7), "Normal\t");
    }
    EXPECT_EQ(m_result.sell[3].OrderNumber, 604);
    EXPECT_EQ(m_result.buy[0].Price, 745000000);

    // Page Down names the last rows shown; a reply claiming more orders than it holds is not
    // read and the page stays.
    EXPECT_EQ(Key(q, OrderQueryKey::kPageDown), -1);
    EXPECT_EQ(LastRequest()[122], 'D');
    QByteArray claims = CashReply({701}, {});
    const int16_t five = ToWire(int16_t(5));
    std::memcpy(claims.data() + 44, &five, 2);
    EXPECT_EQ(Answer(q, claims), 0);
    EXPECT_EQ(m_result.buy[0].OrderNumber, 501);
    EXPECT_EQ(Answer(q, CashReply({701}, {}).left(200)), 0);
    EXPECT_EQ(m_result.buy[0].OrderNumber, 501);
    EXPECT_EQ(Answer(q, CashReply({}, {})), IDS_END_OF_LIST);
}
