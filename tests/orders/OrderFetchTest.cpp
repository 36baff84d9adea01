// Fetching a stored order by its number (the regular, auction and spread books, the refusals,
// the entry filled from the order, the host's inquiry for an order no book holds) and the
// cancel-all flow (manager and criteria checks, the confirmation texts, count then cancel).

#include "localdb/OrderTradeRecords.h"
#include "localdb/SpreadOrderRecords.h"
#include "orders/OrderRequest.h"
#include "platform/win/MessageBox.h"
#include "platform/win/MessageBoxTypes.h"
#include "protocol/FieldText.h"
#include "responses/HostTransaction.h"
#include "responses/OrderMessages.h"
#include "responses/OrderReplies.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/WindowKinds.h"
#include "tests/orders/RequestFixture.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/responses/SentRequests.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Checks COrderRequest against an in-memory database and a captured network. A fetch test puts an
// order in one of three maps, asks for it by number, and compares the answer, the error pair and
// the filled entry. A cancel-all test passes criteria, answers the message box where one is
// raised, and reads which requests were posted. Captured messages pile up in sent for the length
// of a test, so each list of codes covers everything posted since the test began. The local-only
// flag and the host transaction's inputs and count switch outlive a request, so the fixture resets
// them.
constexpr int32_t kExpiry28Jan2026 = 1454077800; // 28JAN2026 14:30:00, host time

// The three order books, keyed by the order number; only the current state is found.
class FetchDB : public RequestDB {
public:
    // The last argument is ignored, so a test has one book of each kind whatever market is asked
    // for.
    int16_t GetOrdTrdByIndexB(const OrderTradeIndexB* key, OrderTradeRecord* out,
                              int16_t) override {
        return Find(regular, *key, out);
    }
    int16_t GetAuctionOrdTrdByIndexB(const OrderTradeIndexB* key, OrderTradeRecord* out,
                                     int16_t) override {
        return Find(auction, *key, out);
    }
    int16_t GetSpdOrderRecord(const SpdOrderIndexB* key, SpdOrderRecord* out, int16_t) override {
        const auto it = spread.find(key->dOrderNumber);
        // The status tested is the one in the key, not the record's. A look-up that does not ask
        // for status 1 gets -2, the same answer as for an unknown number.
        if (key->iLatestStatus != 1 || it == spread.end()) return -2;
        *out = it->second;
        return 0;
    }
    // Open to the tests, which put records in directly. A double works as the key because whole
    // order numbers are held exactly and compare equal.
    std::map<double, OrderTradeRecord> regular, auction;
    std::map<double, SpdOrderRecord> spread;

private:
    // Shared by the regular and auction books. On a miss out is left as the caller passed it.
    static int16_t Find(const std::map<double, OrderTradeRecord>& book, const OrderTradeIndexB& key,
                        OrderTradeRecord* out) {
        const auto it = book.find(key.dOrderNumber);
        if (key.iLatestStatus != 1 || it == book.end()) return -2;
        *out = it->second;
        return 0;
    }
};

// Prices print with the seven decimals of a symbol the tests give none.
// A confirmed limit buy of 100 USDINR futures at 80.0025 (75 left) for client C001 of member
// M1234, entered by user 77 of branch 3.
OrderTradeRecord StoredOrder(double number) {
    // Starts zeroed, so whatever is not set below, such as the trigger price, the minimum fill or
    // the good-till date, counts as absent.
    OrderTradeRecord o{};
    o.iOrderTradeStatus = 1;
    o.iLatestStatus = 1;
    o.dOrderNumber = number;
    SetFieldText(o.cInstrumentName, "FUTCUR");
    SetFieldText(o.cSymbol, "USDINR");
    SetFieldText(o.cSeries, "XX");
    o.lExpiryDate = kExpiry28Jan2026;
    o.lStrikePrice = -1;
    SetFieldText(o.cOptionType, "XX");
    o.iCALevel = 3;
    // The three volumes agree: 100 ordered, 25 filled today and 75 remaining.
    o.lTotalVolRemaining = 75;
    o.lVolume = 100;
    // A buy is stored with a negative price and a sell with a positive one. With seven decimals,
    // -800025000 stands for a buy at 80.0025.
    o.lPrice = -800025000;
    SetFieldText(o.cBrokerId, "M1234");
    o.iBuySell = 1;
    SetFieldText(o.cAccountNumber, "C001");
    o.iInitiatedByControl = 'Y';
    o.iBookType = 1;
    o.lEntryDateTime = 1450000000;
    o.lLastModified = 1450000100;
    SetFieldText(o.cOERemarks, "hedge");
    o.cOpenClose = 'O';
    SetFieldText(o.cParticipant, "P0001");
    o.iSettlementPeriod = 3;
    o.cCoverUncover = 'V';
    o.lVolFilledToday = 25;
    o.cAON = '0';
    o.cDuration = '0';
    o.cOrderType = '0';
    o.iUsrBranchNo = 3;
    o.iTraderNum = 77;
    o.iBocColFlag = 1;
    return o;
}

class OrderFetchTest : public RequestFixture {
protected:
    void SetUp() override {
        RequestFixture::SetUp();
        // Replaced before the contract is added through db below, since one added earlier would
        // sit in the database that is given up.
        fetchDb = ReplaceDatabase<FetchDB>();
        AddInstrument("FUTCUR", 201);
        AddInstrument("UNDIRD", 50);
        db->contracts.push_back(Future("FUTCUR", "USDINR"));
        // Type 0 is a dealer, for whom the host is not asked about an unknown order, so the tests
        // start from another type.
        Session().m_nUserType = 1;

        KeepSentRequests(network, sent);
        // The inputs follow linkUp itself and not its value at this moment, so a test can take the
        // link down halfway by setting it to false.
        GetHostTransaction()->SetInputs(LinkedHostInputs(network, linkUp));
        GetHostTransaction()->SetCancelCountSwitch(0);
    }
    void TearDown() override {
        // The inputs refer to this fixture's network and linkUp, so they have to be dropped before
        // those members are destroyed.
        GetHostTransaction()->SetInputs({});
        GetHostTransaction()->SetCancelCountSwitch(0);
        // A static switch. If it stayed on, later tests would search the local books and never
        // reach the host.
        COrderRequest::SetLocalOnly(0);
        RequestFixture::TearDown();
    }
    // The codes of the requests posted so far.
    std::vector<int16_t> SentCodes() {
        // The condition is never true, so the pump runs for its full limit of 50. Stopping at the
        // first message would let a second or an unwanted one go unnoticed.
        wintest::PumpUntil([] { return false; }, 50);
        std::vector<int16_t> codes;
        // The code is read from the header as it stands, while the tests pass the body fields
        // through FromWire.
        for (const QByteArray& m : sent)
            codes.push_back(reinterpret_cast<const MessageHeader*>(m.constData())->transCode);
        return codes;
    }
    // Returns the error code and the field it belongs to. The order matters: a braced list is
    // evaluated from left to right, so GetErrorText has filled field before it is copied into the
    // pair.
    std::pair<int, int> Error(COrderRequest& r) {
        int field = 0;
        return {r.GetErrorText(nullptr, &field), field};
    }
    // An entry with nothing but its operation set: 3 modifies an order and 4 cancels it. The rest
    // is zero, so every value found later came from the fetch.
    static OrderEntryRecord For(int16_t operation) {
        OrderEntryRecord e{};
        e.operation = operation;
        return e;
    }

    FetchDB* fetchDb = nullptr;
    wintest::Target network;
    bool linkUp = true;
    std::vector<QByteArray> sent;
};

TEST_F(OrderFetchTest, AStoredOrderFillsTheEntryAsTheWindowShowsIt) {
    fetchDb->regular[1001] = StoredOrder(1001);
    COrderRequest request;
    OrderEntryRecord e = For(4);
    ASSERT_EQ(request.FetchOrderByNumber("1001", &e), FetchResult::kFilled);
    // A code of -1 means that no error is set.
    EXPECT_EQ(Error(request).first, -1);
    EXPECT_EQ(e.orderNumber, 1001);
    EXPECT_EQ(FieldText(e.instrument), "FUTCUR");
    // Host time counts seconds from 1 January 1980: 1454077800 is 16829 whole days, which leads to
    // 28 January 2026, and 52200 seconds, which is 14:30.
    EXPECT_EQ(FieldText(e.expiry), "28JAN2026");
    EXPECT_EQ(FieldText(e.strike), "-1");
    EXPECT_EQ(e.priceKind, 'L');
    EXPECT_EQ(FieldText(e.price), "80.0025000") << "a buy's stored price turned positive";
    // The entry offers what is left to trade as its quantity and keeps the original 100 as the
    // second quantity.
    EXPECT_EQ(FieldText(e.quantity), "75");
    EXPECT_EQ(FieldText(e.secondQuantity), "100");
    // Kind 2 is a client. The account C001 differs from the order's member id M1234, and an
    // account equal to it would give kind 1.
    EXPECT_EQ(e.accountKind, 2);
    EXPECT_EQ(FieldText(e.account), "C001");
    EXPECT_EQ(e.duration, 1);
    // A zero in the stored order shows as the field's prompt word instead of "0", and the same
    // goes for the trigger price below.
    EXPECT_EQ(FieldText(e.disclosedQuantity), "Disclosed");
    EXPECT_EQ(FieldText(e.triggerPrice), "TrgPrice");
    EXPECT_EQ(FieldText(e.remarks), "hedge");
    EXPECT_EQ(FieldText(e.participant), "P0001");
    EXPECT_EQ(e.bookType, 1);
    EXPECT_EQ(e.openClose, 'O');
    EXPECT_EQ(e.carriedFlag, 'V');
    EXPECT_EQ(e.marketWord, 3);
    // This order was never modified, so the first stamp is its original entry time. The next test
    // has the modified case.
    EXPECT_EQ(e.carried[0], 1450000000);
    EXPECT_EQ(e.carried[2], 25);
    EXPECT_EQ(FieldText(e.userCriterion), "77");
    EXPECT_EQ(FieldText(e.branchCriterion), "3");
    EXPECT_EQ(e.yesNoFlag, 1);
    EXPECT_EQ(e.orderType, 1);
    EXPECT_EQ(e.token, 1500) << "a cancellation takes its contract's token";
    // The request keeps its own copy of what it filled, apart from the caller's entry.
    EXPECT_EQ(request.SavedEntry().orderNumber, 1001);
    EXPECT_TRUE(SentCodes().empty());
}

TEST_F(OrderFetchTest, AModifiedOrderCarriesTheModificationsStamps) {
    // After a modification the record keeps the first entry time and holds the entry time and
    // the last-modified time the modification's confirmation carried.
    OrderTradeRecord modified = StoredOrder(1001);
    // Status 2 marks a modified order. Its first entry time is still 1450000000, so the 1450000500
    // expected below can only come from lLastEntryDateTime.
    modified.iOrderTradeStatus = 2;
    modified.lLastEntryDateTime = 1450000500;
    modified.lLastModified = 1450000600;
    fetchDb->regular[1001] = modified;
    for (const int16_t operation : {int16_t(3), int16_t(4)}) {
        // A new request for each operation, so the second pass cannot lean on what the first one
        // kept.
        COrderRequest request;
        OrderEntryRecord e = For(operation);
        ASSERT_EQ(request.FetchOrderByNumber("1001", &e), FetchResult::kFilled) << operation;
        EXPECT_EQ(e.carried[0], 1450000500) << operation;
        EXPECT_EQ(e.carried[1], 1450000600) << operation;
    }
}

TEST_F(OrderFetchTest, TheFillsOtherForms) {
    struct Case {
        const char* name;
        std::function<void(OrderTradeRecord&)> change;
        std::function<void(const OrderEntryRecord&)> check;
    };
    // Each row changes a fresh StoredOrder and checks just the fields that the change should move.
    const Case cases[] = {
        {"a market order", [](OrderTradeRecord& o) { o.lPrice = 0; },
         [](const OrderEntryRecord& e) {
             EXPECT_EQ(e.priceKind, 'M');
             EXPECT_EQ(FieldText(e.price), "Market");
         }},
        {"at the open", [](OrderTradeRecord& o) { o.cOrderType = '1'; },
         [](const OrderEntryRecord& e) { EXPECT_EQ(e.priceKind, 'A'); }},
        {"999 is a number of days",
         [](OrderTradeRecord& o) {
             // The stored duration '3' has two readings. A good-till value of 999 is a number of
             // days and gives duration 5, while the large host time in the next row is a date and
             // gives duration 4.
             o.cDuration = '3';
             o.lGoodTillDate = 999;
         },
         [](const OrderEntryRecord& e) {
             EXPECT_EQ(e.duration, 5);
             EXPECT_EQ(FieldText(e.goodTillDays), "999");
         }},
        {"1000 is a date",
         [](OrderTradeRecord& o) {
             o.cDuration = '3';
             o.lGoodTillDate = kExpiry28Jan2026;
         },
         [](const OrderEntryRecord& e) {
             EXPECT_EQ(e.duration, 4);
             EXPECT_EQ(FieldText(e.goodTillDate), "28JAN2026");
         }},
        {"the member's own account; a sell's trigger",
         [](OrderTradeRecord& o) {
             // The account now equals the order's member id, which makes it the member's own
             // order, kind 1.
             SetFieldText(o.cAccountNumber, "M1234");
             o.iBuySell = 2;
             o.lPrice = 800025000;
             o.iBookType = 3;
             // 800000000 with seven decimals is 80.0000000. Book 3 without the market-if-touched
             // type gives trigger kind 4.
             o.lTriggerPrice = 800000000;
         },
         [](const OrderEntryRecord& e) {
             EXPECT_EQ(e.accountKind, 1);
             EXPECT_EQ(e.side, 2);
             EXPECT_EQ(e.triggerKind, 4);
             EXPECT_EQ(FieldText(e.triggerPrice), "80.0000000");
             EXPECT_EQ(FieldText(e.minimumFill), "Min Fill");
         }},
        {"market-if-touched",
         [](OrderTradeRecord& o) {
             o.iBookType = 3;
             // The same stored book 3 as in the row before, but with this type set it becomes book
             // 10 with trigger kind 3 in the entry.
             o.iMITtype = 1;
         },
         [](const OrderEntryRecord& e) {
             EXPECT_EQ(e.bookType, 10);
             EXPECT_EQ(e.triggerKind, 3);
         }},
        {"special terms with a minimum fill",
         [](OrderTradeRecord& o) {
             o.iBookType = 2;
             o.lMinFillQty = 10;
         },
         [](const OrderEntryRecord& e) {
             EXPECT_EQ(e.specialTerms, 2);
             EXPECT_EQ(FieldText(e.minimumFill), "10");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrderTradeRecord o = StoredOrder(1);
        c.change(o);
        OrderEntryRecord e = For(3);
        // Static and called directly, so no book, session or request takes part in this test.
        COrderRequest::FillFromOrder(o, e);
        c.check(e);
    }
}

TEST_F(OrderFetchTest, RefusedOrders) {
    struct Case {
        const char* name;
        std::function<void()> seed;
        int16_t operation;
        // The answer and the error can differ. Orders refused for whose they are answer 102, and
        // the exact reason is found only in the error pair.
        int answer;
        std::pair<int, int> error;
    };
    const auto regular = [this](std::function<void(OrderTradeRecord&)> change) {
        // The change is captured by value because the seed runs later, in the loop, when the
        // parameter of the outer lambda is gone.
        return [this, change] {
            OrderTradeRecord o = StoredOrder(5);
            change(o);
            fetchDb->regular[5] = o;
        };
    };
    const auto inAuction = [this](std::function<void(OrderTradeRecord&)> change) {
        return [this, change] {
            OrderTradeRecord o = StoredOrder(5);
            // Book 7 is the auction book, and the record goes into the auction map alone.
            o.iBookType = 7;
            change(o);
            fetchDb->auction[5] = o;
        };
    };
    const Case cases[] = {
        {"fully traded",
         regular([](OrderTradeRecord& o) { o.iOrderTradeStatus = 4; }),
         3,
         61706,
         {61706, 74}},
        {"cancelled",
         regular([](OrderTradeRecord& o) { o.iOrderTradeStatus = 5; }),
         4,
         61707,
         {61707, 75}},
        {"not in the book",
         regular([](OrderTradeRecord& o) { o.iOrderTradeStatus = 6; }),
         4,
         61709,
         {61709, 76}},
        {"another member's, to modify",
         regular([](OrderTradeRecord& o) { SetFieldText(o.cBrokerId, "M9999"); }),
         3,
         102,
         {61743, 80}},
        {"another member's, to cancel",
         regular([](OrderTradeRecord& o) { SetFieldText(o.cBrokerId, "M9999"); }),
         4,
         102,
         {61708, 78}},
        {"a stored order without a member id",
         regular([](OrderTradeRecord& o) { SetFieldText(o.cBrokerId, ""); }),
         4,
         102,
         {61708, 78}},
        {"a stored member id that is the start of the user's",
         regular([](OrderTradeRecord& o) { SetFieldText(o.cBrokerId, "M12"); }),
         4,
         102,
         {61708, 78}},
        {"an auction order to modify", inAuction([](OrderTradeRecord&) {}), 3, 61710, {61710, 77}},
        {"an auction initiator's own order",
         inAuction([](OrderTradeRecord& o) { o.cAuctionParticipantType = 'I'; }),
         4,
         102,
         {61705, 79}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows use order number 5, so a regular order left from an earlier row would be found
        // in place of the auction order.
        fetchDb->regular.clear();
        fetchDb->auction.clear();
        c.seed();
        Session().m_nUserType = kUserAdmin; // whose restriction class keeps to its member
        COrderRequest request;
        OrderEntryRecord e = For(c.operation);
        ASSERT_EQ(request.FetchOrderByNumber("5", &e), c.answer);
        EXPECT_EQ(Error(request), c.error);
        // Shows that the checks come before the fill, since the entry still has its zeroed
        // instrument.
        EXPECT_EQ(FieldText(e.instrument), "") << "a refused order fills nothing";
    }
    EXPECT_TRUE(SentCodes().empty()) << "a refused order is not asked of the host";
}

TEST_F(OrderFetchTest, BooksInTurnThenTheHost) {
    // Book 7 in the regular book is looked for in the auction book.
    OrderTradeRecord misfiled = StoredOrder(7);
    misfiled.iBookType = 7;
    fetchDb->regular[7] = misfiled;
    OrderTradeRecord auction = misfiled;
    // The two copies differ in this number alone, so finding 4321 in the entry proves that the
    // auction book's record was used.
    auction.iAuctionNumber = 4321;
    fetchDb->auction[7] = auction;
    COrderRequest request;
    OrderEntryRecord e = For(4);
    ASSERT_EQ(request.FetchOrderByNumber("7", &e), FetchResult::kFilled);
    EXPECT_EQ(e.bookType, 7);
    EXPECT_EQ(FieldText(e.auctionNumber), "4321");

    // A spread order: its hand-over record.
    SpdOrderRecord spread{};
    spread.iOrderTradeStatus = 1;
    spread.iLatestStatus = 1;
    spread.dOrderNumber = 9;
    spread.iBookType = 1;
    SetFieldText(spread.cLeg1Instrument, "FUTCUR");
    SetFieldText(spread.cLeg1Symbol, "USDINR");
    SetFieldText(spread.cLeg2Instrument, "FUTCUR");
    SetFieldText(spread.cLeg2Symbol, "USDINR");
    spread.leg1.lExpiryDate = kExpiry28Jan2026;
    spread.leg1.lTotalVolRemaining = 40;
    // Only the second leg's side is set. As it buys, the first leg is taken to sell, which gives
    // the sides 2 and 1 below.
    spread.leg2.iBuySell = 1;
    // With seven decimals this is a difference of 0.25. The hand-over shows it on the first leg
    // without its sign.
    spread.lPriceDifference = -2500000;
    spread.iProClient = 1;
    SetFieldText(spread.cAccountNumber, "C001");
    spread.cFillCondition = '1';
    spread.cInitiatedByControl = 'Y';
    spread.leg3.cOpenClose = 'C';
    fetchDb->spread[9] = spread;
    SpreadDetailsRecord handOver{};
    e = For(3);
    ASSERT_EQ(request.FetchOrderByNumber("9", &e, &handOver), FetchResult::kMultiLeg);
    EXPECT_EQ(handOver.orderNumber, 9);
    EXPECT_EQ(FieldText(handOver.legs[0].symbol), "USDINR");
    EXPECT_EQ(handOver.legs[0].expiry, kExpiry28Jan2026);
    EXPECT_EQ(handOver.legs[0].remaining, 40);
    EXPECT_EQ(handOver.kind, 0) << "the second leg buys";
    EXPECT_EQ(handOver.legs[0].side, 2);
    EXPECT_EQ(handOver.legs[1].side, 1);
    EXPECT_EQ(FieldText(handOver.legs[0].price), "0.2500000");
    EXPECT_EQ(FieldText(handOver.account), "C001");
    EXPECT_EQ(handOver.allOrNone, 1);
    EXPECT_EQ(handOver.yesNo, 1);
    EXPECT_EQ(handOver.legs[2].openClose, 'C');
    EXPECT_EQ(request.LookupOrderNumber("9", &handOver), 1);
    EXPECT_TRUE(SentCodes().empty());

    // No book holds it: the host is asked, unless only the local books are searched, or the
    // user is a dealer (type 0).
    e = For(3);
    // Posting the inquiry still sets an error code, so the caller has to go by the answer to tell
    // this from a refusal.
    EXPECT_EQ(request.FetchOrderByNumber("11", &e), FetchResult::kInquiryPosted);
    EXPECT_EQ(Error(request).first, 61686);
    COrderRequest::SetLocalOnly(1);
    EXPECT_EQ(request.FetchOrderByNumber("12", &e), FetchResult::kLocalOnly);
    COrderRequest::SetLocalOnly(0);
    // The dealer gets a plain "not found" with its error, and nothing is posted.
    Session().m_nUserType = 0;
    EXPECT_EQ(request.FetchOrderByNumber("13", &e), FetchResult::kNotFound);
    EXPECT_EQ(Error(request), std::pair(61709, 68));
    // Three unknown numbers were asked for and one inquiry went out, for order 11. Neither the
    // local-only search nor the dealer's reached the host.
    EXPECT_EQ(SentCodes(), std::vector<int16_t>{1710});
    // The type goes back before the link is dropped, since a dealer's search would end before the
    // link mattered.
    Session().m_nUserType = 1;
    linkUp = false;
    EXPECT_EQ(request.FetchOrderByNumber("14", &e), FetchResult::kInquiryNotPosted);
    EXPECT_EQ(Error(request), std::pair(61722, 103));
}

TEST_F(OrderFetchTest, AFetchedMarketOrderSentUnchangedIsRefused) {
    OrderTradeRecord market = StoredOrder(21);
    market.lPrice = 0;
    fetchDb->regular[21] = market;
    COrderRequest request;
    OrderEntryRecord e = For(3);
    ASSERT_EQ(request.FetchOrderByNumber("21", &e), FetchResult::kFilled);
    EXPECT_EQ(FieldText(e.price), "Market");
    // Validate returns 0 for a refusal. The entry goes back exactly as fetched, with "Market"
    // still in its price field.
    EXPECT_EQ(request.Validate(e), 0);
    EXPECT_EQ(Error(request).first, 61744);
}

TEST_F(OrderFetchTest, TheOtherFetches) {
    OrderTradeRecord traded = StoredOrder(31);
    traded.iOrderTradeStatus = 4;
    fetchDb->regular[31] = traded;
    fetchDb->regular[32] = StoredOrder(32);
    COrderRequest request;
    OrderEntryRecord e = For(4);
    // This check answers 1 for an order that can be used, the refusal's own code for a traded one,
    // and 68 for a number in no book.
    EXPECT_EQ(request.CheckOrderNumber("31", &e), 61706);
    EXPECT_EQ(request.CheckOrderNumber("32", &e), 1);
    EXPECT_EQ(request.CheckOrderNumber("33", &e), 68);

    OrderTradeRecord auction = StoredOrder(41);
    auction.iBookType = 7;
    fetchDb->auction[41] = auction;
    e = For(4);
    // Here the answer is just 1 or 0, unlike the check above, which returns the reason itself.
    EXPECT_EQ(request.PrepareCancelByNumber("41", &e), 1);
    EXPECT_EQ(request.PrepareCancelByNumber("42", &e), 0);
    e = For(4);
    // An auction order answers 3, an order asked of the host 2, and a dealer's unknown order 68.
    EXPECT_EQ(request.FetchOrderForChange("41", &e), 3);
    EXPECT_EQ(request.FetchOrderForChange("43", &e), 2) << "asked of the host";
    Session().m_nUserType = 0;
    EXPECT_EQ(request.FetchOrderForChange("44", &e), 68);
    // One post in the whole test, for order 43. The unknown numbers 33 and 42 asked nothing of the
    // host, and this inquiry has a different code from the 1710 of FetchOrderByNumber.
    EXPECT_EQ(SentCodes(), std::vector<int16_t>{1720});
}

// --- cancelling many orders ---

OrderEntryRecord AllInstruments() {
    // Criteria in which nothing is narrowed down: a field that still holds its prompt word, such
    // as "SYMBOL", counts as not chosen. The branch and user are real values, because some
    // managers are refused without them.
    OrderEntryRecord c{};
    c.operation = 6;
    SetFieldText(c.instrument, "INSTR");
    SetFieldText(c.symbol, "SYMBOL");
    SetFieldText(c.expiry, "DDMMMYYYY");
    SetFieldText(c.strike, "STRIKE");
    SetFieldText(c.optionType, "OP");
    SetFieldText(c.accountCriterion, "ACCOUNT");
    SetFieldText(c.branchCriterion, "3");
    SetFieldText(c.userCriterion, "77");
    // 1 is buy and 2 is sell, so 3 restricts neither. Likewise account kind 4 is neither pro, 1,
    // nor client, 2.
    c.side = 3;
    c.bookType = 8;
    c.accountKind = 4;
    c.openClose = '0';
    return c;
}

OrderEntryRecord OneContract() {
    // Overrides just enough to name a contract the fixture has. The strike and option type keep
    // their prompts.
    OrderEntryRecord c = AllInstruments();
    SetFieldText(c.instrument, "FUTCUR");
    SetFieldText(c.symbol, "USDINR");
    SetFieldText(c.expiry, "28JAN2026");
    c.bookType = 1;
    return c;
}

TEST_F(OrderFetchTest, CancelAllRefusals) {
    struct Case {
        const char* name;
        // Type 4 is a corporate manager, who has to name a branch, and type 5 a branch manager,
        // who has to name a user.
        short userType;
        std::function<void(OrderEntryRecord&)> change;
        std::pair<int, int> error;
    };
    const Case cases[] = {
        {"a corporate manager names a branch",
         4,
         [](OrderEntryRecord& c) { SetFieldText(c.branchCriterion, "BRID"); },
         {61716, 104}},
        {"a branch manager names a user",
         5,
         [](OrderEntryRecord& c) { SetFieldText(c.userCriterion, "user"); },
         {61715, 105}},
        {"all instruments with a symbol",
         1,
         [](OrderEntryRecord& c) {
             // The symbol USDINR stays from OneContract, so the criteria mean neither all
             // instruments nor one contract and are refused.
             SetFieldText(c.instrument, "INSTR");
             SetFieldText(c.expiry, "DDMMMYYYY");
         },
         {10060, 2}},
        {"one contract without an expiry",
         1,
         [](OrderEntryRecord& c) { SetFieldText(c.expiry, "DDMMMYYYY"); },
         {10060, 2}},
        {"no such instrument",
         1,
         [](OrderEntryRecord& c) { SetFieldText(c.instrument, "FUTX"); },
         {10060, 2}},
        {"no such contract",
         1,
         [](OrderEntryRecord& c) { SetFieldText(c.symbol, "EURINR"); },
         {10060, 1}},
        {"the odd-lot market closed", 1, [](OrderEntryRecord& c) { c.bookType = 5; }, {61718, 1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Session().m_nUserType = k.userType;
        OrderEntryRecord c = OneContract();
        k.change(c);
        COrderRequest request;
        EXPECT_EQ(request.CancelAllOrders(c, kWndOrder), 0);
        EXPECT_EQ(Error(request), k.error);
    }
    // The contract's normal market must take orders.
    Session().m_nUserType = 1;
    // The status is left at 4 for the second half. The error there changes from 61718 to 10027,
    // which shows that eligibility is checked before the status.
    Contract().marketTypes[0].status = 4;
    COrderRequest request;
    EXPECT_EQ(request.CancelAllOrders(OneContract(), kWndOrder), 0);
    EXPECT_EQ(Error(request), std::pair(61718, 2));
    Contract().marketTypes[0].eligibility = '0';
    EXPECT_EQ(request.CancelAllOrders(OneContract(), kWndOrder), 0);
    EXPECT_EQ(Error(request), std::pair(10027, 2));
    // Covers every refusal in this test, since sent is never cleared.
    EXPECT_TRUE(SentCodes().empty());
}

TEST_F(OrderFetchTest, OneContractIsCountedThenCancelled) {
    COrderRequest request;
    // The first call only asks for the count. It answers 1 and leaves 61723 as its message, and
    // the same call repeated sends the cancellation.
    EXPECT_EQ(request.CancelAllOrders(OneContract(), kWndOrder), 1);
    EXPECT_EQ(Error(request), std::pair(61723, 2));
    EXPECT_EQ(request.CancelAllOrders(OneContract(), kWndOrder), 1);
    ASSERT_EQ(SentCodes(), (std::vector<int16_t>{1730, 2060}));
    // The second message is the cancellation. Its numbers are in wire order and need FromWire
    // before they can be compared.
    const auto* cancel = reinterpret_cast<const OrderMessage*>(sent[1].constData());
    EXPECT_EQ(FromWire(cancel->lToken), 1500);
    EXPECT_EQ(FromWire(cancel->contract.expiry), kExpiry28Jan2026);

    // Auction criteria with the expiry prompt are one contract, looked up without expiry and
    // strike.
    OrderEntryRecord auction = OneContract();
    SetFieldText(auction.instrument, "UNDIRD");
    SetFieldText(auction.symbol, "GOI2030");
    SetFieldText(auction.series, "GS");
    SetFieldText(auction.expiry, "DDMMMYYYY");
    auction.bookType = 7;
    ContractRecord security = Future("UNDIRD", "GOI2030");
    SetFieldText(security.series, "GS");
    security.token = 12;
    db->contracts.push_back(security);
    // Forgets the look-ups of the two calls above, so the one key checked below belongs to the
    // auction cancellation.
    db->keys.clear();
    EXPECT_EQ(request.CancelAllOrders(auction, kWndOrder), 1);
    ASSERT_EQ(db->keys.size(), 1u);
    // The expiry prompt would otherwise make one-contract criteria fail. In an auction, -1 in both
    // fields leaves the series to pick out the contract.
    EXPECT_EQ(db->keys[0].expiryDate, -1);
    EXPECT_EQ(db->keys[0].strikePrice, -1);
    EXPECT_EQ(FieldText(db->keys[0].series), "GS");

    // The link down: the box says so.
    win::CMessageBoxResponder boxes;
    linkUp = false;
    EXPECT_EQ(request.CancelAllOrders(OneContract(), kWndOrder), 0);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Communications has failed - Call Support");
}

TEST_F(OrderFetchTest, AllInstrumentsAreConfirmedFirst) {
    win::CMessageBoxResponder boxes;
    // Queued ahead of the call, because the box is raised and answered inside CancelAllOrders.
    boxes.QueueAnswer(win::IDNO);
    COrderRequest request;
    EXPECT_EQ(request.CancelAllOrders(AllInstruments(), kWndOrder), 0);
    EXPECT_EQ(Error(request), std::pair(161, 3));
    EXPECT_TRUE(SentCodes().empty()) << "No posts nothing";
    boxes.QueueAnswer(win::IDYES);
    EXPECT_EQ(request.CancelAllOrders(AllInstruments(), kWndOrder), 1);
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[1].text, "All Orders will be cancelled.");
    EXPECT_EQ(boxes.Boxes()[1].type, win::MB_YESNO | win::MB_ICONQUESTION);
    // Goes straight to the cancellation, without the count request 1730 that precedes it for one
    // contract.
    EXPECT_EQ(SentCodes(), std::vector<int16_t>{2060});
    // A token of -1 stands for no particular contract. It is the first message sent, as the "No"
    // posted nothing.
    EXPECT_EQ(FromWire(reinterpret_cast<const OrderMessage*>(sent[0].constData())->lToken), -1);

    // No other window kind is asked.
    EXPECT_EQ(request.CancelAllOrders(AllInstruments(), kWndTrade), 0);
    // Still the two boxes from before, so the trade window's call was turned down without a
    // question.
    EXPECT_EQ(boxes.Boxes().size(), 2u);
}

TEST_F(OrderFetchTest, TheQuestionsOfEachWindow) {
    struct Case {
        int kind;
        std::function<void(OrderEntryRecord&)> change;
        const char* question;
    };
    // Builds a change that picks client C001 and the given book. The book is captured by value, as
    // the parameter is gone when the change runs.
    const auto client = [](int16_t book) {
        return [book](OrderEntryRecord& c) {
            c.accountKind = 2;
            SetFieldText(c.accountCriterion, "C001");
            c.bookType = book;
        };
    };
    const Case cases[] = {
        {kWndOrder, [](OrderEntryRecord& c) { c.side = 1; }, "All Buy Orders will be cancelled."},
        {kWndOrder, [](OrderEntryRecord& c) { c.side = 2; }, "All Sell Orders will be cancelled."},
        {kWndOutstandingOrdersInq, [](OrderEntryRecord& c) { c.side = 1; },
         "All RL/SL/MIT & Spread Buy orders across all instruments will be cancelled"},
        {kWndOutstandingOrdersInq,
         [](OrderEntryRecord& c) {
             c.side = 2;
             c.bookType = 1;
         },
         "All Sell orders across all instruments will be cancelled"},
        {kWndOutstandingOrdersInq, client(1),
         "All the following orders of client  C001 will be cancelled \n Regular Lot orders. "
         "\nDo you want to continue?"},
        {kWndOutstandingOrdersInq,
         [](OrderEntryRecord& c) {
             // The account keeps its "ACCOUNT" prompt, so the question speaks of client orders in
             // general and names no client.
             c.accountKind = 2;
             c.bookType = 3;
         },
         "All the following client orders will be cancelled \n Stop loss orders. \nDo you want "
         "to continue?"},
        {kWndOutstandingOrdersInq, [](OrderEntryRecord& c) { c.accountKind = 1; },
         "All the following pro orders will be cancelled \n Normal orders. \n Spread orders. \n "
         "Auction Orders. \nDo you want to continue?"},
        {kWndOutstandingOrdersInq, [](OrderEntryRecord& c) { c.bookType = 2; }, ""},
        {kWndSpdOutOrdDetails, [](OrderEntryRecord& c) { c.side = 1; },
         "All Spread & Normal Buy orders across all instruments will be cancelled"},
        {kWndSpdOutOrdDetails, client(8),
         "All the following orders of client  C001 will be cancelled \n Normal orders. \n Spread "
         "orders. \nDo you want to continue?"},
        {kWndSpdOutOrdDetails, [](OrderEntryRecord& c) { c.accountKind = 1; },
         "All the following PRO orders will be cancelled \n Normal orders. \n Spread orders. "
         "\nDo you want to continue?"},
        {kWndSpdOutOrdDetails, [](OrderEntryRecord&) {},
         "All the following orders will be cancelled \n Normal orders. \n Spread orders. \nDo "
         "you want to continue?"},
    };
    for (const Case& k : cases) {
        OrderEntryRecord c = AllInstruments();
        k.change(c);
        // Static, so the texts are checked without raising a box. The match is exact, down to the
        // double space before C001 and the spaces around each line break.
        EXPECT_EQ(COrderRequest::CancelAllQuestion(c, k.kind), QString::fromLatin1(k.question));
    }
}

} // namespace
