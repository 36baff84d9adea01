// The order request object: the checks per book type, what a successful check completes, the
// confirm level, modification and the texts of its errors.

#include "tests/orders/RequestFixture.h"

#include "resources/StringIds.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using Change = std::function<void(OrderEntryRecord&, CMarketSession&, ContractRecord&)>;

// Day d of January 2026 at 00:00, host time.
std::int32_t Day(int d) {
    // Midnight in a zone 19,800 seconds (5 h 30 min) east of UTC, counted from the host's epoch
    // instead of the Unix one. The cases below treat 15 January as today, so Day(15) is today and
    // Day(16) tomorrow.
    return std::int32_t(
        QDateTime(QDate(2026, 1, d), QTime(0, 0), QTimeZone(19800)).toSecsSinceEpoch() -
        ExchangeTime::kHostEpochUnix);
}

// Taking the array by reference keeps the field's size, which would be lost with a plain char
// pointer.
template <std::size_t N> void OrderRequestSet(char (&field)[N], const char* text) {
    SetFieldText(field, text);
}

// Each case starts from an entry that passes, changes one thing in the entry, the session or the
// contract, and expects one message id with the code of the field to focus. Entries are new each
// time, but session, contract and database answers are shared, so the tables restore them between
// cases.
class OrderRequestTest : public RequestFixture {
protected:
    // Validates the good entry after the case's change; the message id and field code left.
    std::pair<int, int> Run(const Change& change, int16_t book = 1) {
        OrderEntryRecord e = GoodEntry();
        // Set before the change runs, so a case can still replace it.
        e.bookType = book;
        // The change gets the live session and contract, not copies; what it alters there outlasts
        // this call.
        if (change) change(e, Session(), Contract());
        const int valid = request.Validate(e);
        QString text;
        int field = 0;
        const int id = request.GetErrorText(&text, &field);
        // The return value and the error text must agree: Validate gives 1 exactly when the
        // message id is -1. A pass is then returned as 0, 0 so that the tables stay readable.
        EXPECT_EQ(valid, id == -1 ? 1 : 0);
        return id == -1 ? std::pair{0, 0} : std::pair{id, field};
    }
    void RunTable(const std::vector<RequestCase>& cases, int16_t book) {
        for (const RequestCase& c : cases) {
            SCOPED_TRACE(c.name);
            // Puts the contract back first, since many cases change its status, dates, lots or
            // tick, and those changes would make the following cases fail for the wrong reason.
            db->contracts.front() = Future("FUTCUR", "USDINR");
            ResetWorld();
            EXPECT_EQ(Run(c.change, book), std::pair(c.messageId, c.fieldCode));
        }
    }
    // Puts back the session values the cases change.
    void ResetWorld() {
        // Every value here lets an order through. A new case that changes another session value,
        // database answer or gApp flag needs that value restored here too.
        CMarketSession& s = Session();
        s.m_bLoggedOn = 1;
        s.m_nLogonKind = 0;
        s.m_cSignOnByte = 'A';
        // The checks read single entries by market: index 0 for the regular lot and index 3 for
        // the auction.
        for (short& word : s.m_nSignOnFlags)
            word = 1;
        // Index 0 is the normal market and index 3 the auction market. The cases use 4 at index 0
        // for postclose and 2 at index 3 for a closed auction.
        s.m_nTradingStatus[0] = 2;
        s.m_nTradingStatus[3] = 1;
        s.m_cSpecialTermsEligibility = '3';
        // The answer for a client that is not debarred.
        db->debarredAnswer = -2;
        db->hasLimit = false;
        gApp.m_bDebarredClients = 1;
    }

    // One object serves all cases of a test, so each validation must also replace the error left
    // by the one before; a passing case after a failing one shows that.
    COrderRequest request;
};

TEST_F(OrderRequestTest, NoErrorBeforeValidation) {
    // Start values that differ from the expected ones, so the test notices if either output is
    // left untouched.
    QString text = "x";
    int field = 0;
    EXPECT_EQ(request.GetErrorText(&text, &field), -1);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(field, -1);
}

// The good entry is for a quantity of 100 at 80.0025. Each pair is message id and field code, and
// the same message can point to different fields: 10060 goes with 2, 3, 5 or 6, depending on which
// part of the contract is missing or unknown.
TEST_F(OrderRequestTest, RegularLotChecks) {
    RunTable(
        {
            {"passes", {}, 0, 0},
            {"not logged on", [](auto&, auto& s, auto&) { s.m_bLoggedOn = 0; }, 10072, 1},
            {"member suspended", [](auto&, auto& s, auto&) { s.m_cSignOnByte = 'S'; }, 10000, 1},
            {"member not in the normal market",
             [](auto&, auto& s, auto&) { s.m_nSignOnFlags[0] = 0; }, 10001, 1},
            {"a dealer's control user is not checked",
             [](auto&, auto& s, auto&) {
                 // The same 'S' gives message 10000 in the suspended case; logon kind 1 is what
                 // turns the member check off.
                 s.m_cSignOnByte = 'S';
                 s.m_nLogonKind = 1;
             },
             0, 0},
            {"no instrument", [](auto& e, auto&, auto&) { OrderRequestSet(e.instrument, ""); }, 10060, 2},
            {"no symbol", [](auto& e, auto&, auto&) { OrderRequestSet(e.symbol, ""); }, 10060, 3},
            {"no expiry", [](auto& e, auto&, auto&) { OrderRequestSet(e.expiry, ""); }, 10060, 5},
            {"option without strike",
             [](auto& e, auto&, auto&) {
                 // The instrument makes the strike compulsory. A future may leave it empty, as
                 // ValidationCompletesTheEntry shows.
                 OrderRequestSet(e.instrument, "OPTCUR");
                 OrderRequestSet(e.strike, "");
             },
             10060, 6},
            {"unknown instrument", [](auto& e, auto&, auto&) { OrderRequestSet(e.instrument, "FUTXXX"); },
             10060, 2},
            {"unknown contract", [](auto& e, auto&, auto&) { OrderRequestSet(e.symbol, "EURINR"); }, 10060, 2},
            {"cash token", [](auto&, auto&, auto& c) { c.token = 1000; }, 10061, 3},
            {"contract not eligible",
             [](auto&, auto&, auto& c) { c.marketTypes[0].eligibility = '0'; }, 10027, 1},
            {"contract suspended", [](auto&, auto&, auto& c) { c.marketTypes[0].status = 3; },
             10028, 1},
            {"matured today", [](auto&, auto&, auto& c) { c.lastTradingDate = Day(15); }, 10035, 3},
            {"admitted tomorrow", [](auto&, auto&, auto& c) { c.value112 = Day(16); }, 10036, 3},
            {"expelled today", [](auto&, auto&, auto& c) { c.value116 = Day(15); }, 10037, 3},
            {"readmitted tomorrow",
             [](auto&, auto&, auto& c) {
                 // Expelled on the 10th and back on the 16th, so on the 15th the contract is still
                 // out.
                 c.value116 = Day(10);
                 c.value120 = Day(16);
             },
             10037, 3},
            {"readmitted today",
             [](auto&, auto&, auto& c) {
                 // The day of readmission itself counts as admitted, just as the day of expulsion
                 // counts as expelled.
                 c.value116 = Day(10);
                 c.value120 = Day(15);
             },
             0, 0},
            {"quantity with a comma", [](auto& e, auto&, auto&) { OrderRequestSet(e.quantity, "1,000"); },
             10038, 8},
            {"quantity with a sign", [](auto& e, auto&, auto&) { OrderRequestSet(e.quantity, "-5"); }, 10038,
             8},
            {"quantity empty", [](auto& e, auto&, auto&) { OrderRequestSet(e.quantity, ""); }, 10038, 8},
            {"quantity of ten digits",
             [](auto& e, auto&, auto&) { std::memcpy(e.quantity, "0000000100", 10); }, 10038, 8},
            {"quantity with leading zeros",
             [](auto& e, auto&, auto&) { OrderRequestSet(e.quantity, "000000100"); }, 0, 0},
            {"quantity 0", [](auto& e, auto&, auto&) { OrderRequestSet(e.quantity, "0"); }, 10039, 8},
            {"below the minimum lot", [](auto&, auto&, auto& c) { c.contractValue = 200; }, 10063,
             8},
            {"not a regular lot",
             [](auto&, auto&, auto& c) {
                 // 100 is five whole lots of 20, so a plain multiple test would let it pass.
                 // Taking off the minimum lot first leaves 90, which is not a multiple of 20.
                 c.contractValue = 10;
                 c.regularLot = 20;
             },
             10040, 8},
            {"over the issued capital", [](auto&, auto&, auto& c) { c.value96 = 99; }, 10041, 8},
            {"book-or-cancel market order",
             [](auto& e, auto&, auto&) {
                 // A market price and order type 2 are each allowed elsewhere; the combination is
                 // what is refused. Close-out orders accept it, see CloseOutChecks.
                 OrderRequestSet(e.price, "MARKET");
                 e.orderType = 2;
             },
             65413, 9},
            {"price with too many decimals",
             [](auto& e, auto&, auto&) { OrderRequestSet(e.price, "80.00250"); }, 10020, 9},
            {"price ending in a point", [](auto& e, auto&, auto&) { OrderRequestSet(e.price, "80."); }, 10020,
             9},
            {"price 0", [](auto& e, auto&, auto&) { OrderRequestSet(e.price, "0.0000"); }, 10020, 9},
            {"price above the largest",
             [](auto& e, auto&, auto& c) {
                 // The finest tick and seven decimals keep the tick and decimals checks from
                 // refusing the price first. 214.7483648 is 2,147,483,648 units, one more than a
                 // signed 32-bit field holds.
                 c.tickSize = 1;
                 c.priceDecimals = 7;
                 OrderRequestSet(e.price, "214.7483648");
             },
             65291, 10},
            {"largest price",
             [](auto& e, auto&, auto& c) {
                 // 2,147,483,647 units, the largest signed 32-bit value, still passes.
                 c.tickSize = 1;
                 c.priceDecimals = 7;
                 OrderRequestSet(e.price, "214.7483647");
             },
             0, 0},
            {"price off the tick", [](auto& e, auto&, auto&) { OrderRequestSet(e.price, "80.0010"); }, 10016,
             9},
            {"treasury-bill price at face value",
             [](auto& e, auto&, auto& c) {
                 // Entry and contract both change their instrument; with only one of them changed
                 // the lookup would fail before the price is checked.
                 OrderRequestSet(e.instrument, "FUTIRT");
                 OrderRequestSet(c.instrumentName, "FUTIRT");
                 OrderRequestSet(e.price, "100.0000");
             },
             65386, 10},
            {"good till cancelled in postclose",
             [](auto& e, auto& s, auto&) {
                 // Duration 3 is good till cancelled, which the postclose status 4 does not allow.
                 e.duration = 3;
                 s.m_nTradingStatus[0] = 4;
             },
             10064, 1},
            {"good-till date placeholder",
             [](auto& e, auto&, auto&) {
                 e.duration = 4;
                 // The placeholder is recognised in lower case too and counts as nothing entered,
                 // so the message is 10009 and not the 10010 of a wrong date.
                 OrderRequestSet(e.goodTillDate, "ddmmmyyyy");
             },
             10009, 15},
            {"good-till date not a date",
             [](auto& e, auto&, auto&) {
                 e.duration = 4;
                 // Has the right form but names no day of the calendar, so the form alone is not
                 // enough to pass.
                 OrderRequestSet(e.goodTillDate, "31FEB2026");
             },
             10010, 15},
            {"good-till date today",
             [](auto& e, auto&, auto&) {
                 e.duration = 4;
                 // The date must lie after today; today itself is refused.
                 OrderRequestSet(e.goodTillDate, "15JAN2026");
             },
             10011, 15},
            {"good-till date at the most days",
             [](auto& e, auto&, auto&) {
                 e.duration = 4;
                 // The session allows 10 days: 15 + 10 = 25 is the last date accepted, and the
                 // 26th in the next case is one too many.
                 OrderRequestSet(e.goodTillDate, "25JAN2026");
             },
             0, 0},
            {"good-till date past the most days",
             [](auto& e, auto&, auto&) {
                 e.duration = 4;
                 OrderRequestSet(e.goodTillDate, "26JAN2026");
             },
             10012, 15},
            {"good-for days empty", [](auto& e, auto&, auto&) { e.duration = 5; }, 10013, 16},
            {"good-for days -1",
             [](auto& e, auto&, auto&) {
                 e.duration = 5;
                 // A negative count is reported as past the maximum (10012), while 1, the
                 // placeholder and an empty field give 10013.
                 OrderRequestSet(e.goodTillDays, "-1");
             },
             10012, 16},
            {"good-for days placeholder",
             [](auto& e, auto&, auto&) {
                 e.duration = 5;
                 OrderRequestSet(e.goodTillDays, "DAY");
             },
             10013, 16},
            {"good-for days 1",
             [](auto& e, auto&, auto&) {
                 e.duration = 5;
                 OrderRequestSet(e.goodTillDays, "1");
             },
             10013, 16},
            {"good-for days 2",
             [](auto& e, auto&, auto&) {
                 e.duration = 5;
                 // The smallest count accepted; the largest is the session's 10, so 11 is refused
                 // in the next case.
                 OrderRequestSet(e.goodTillDays, "2");
             },
             0, 0},
            {"good-for days past the most",
             [](auto& e, auto&, auto&) {
                 e.duration = 5;
                 OrderRequestSet(e.goodTillDays, "11");
             },
             10012, 16},
            {"disclosed not digits", [](auto& e, auto&, auto&) { OrderRequestSet(e.disclosedQuantity, "2O"); },
             10047, 18},
            {"disclosed below the minimum lot",
             [](auto& e, auto&, auto& c) {
                 // 40 is less than the order's 100 and more than the 25 that the percentage asks
                 // for, so the minimum lot of 50 is the one rule it breaks.
                 c.contractValue = 50;
                 OrderRequestSet(e.disclosedQuantity, "40");
             },
             10065, 18},
            {"disclosed above the quantity",
             [](auto& e, auto&, auto&) { OrderRequestSet(e.disclosedQuantity, "101"); }, 10048, 18},
            {"disclosed at the percentage",
             [](auto& e, auto&, auto&) { OrderRequestSet(e.disclosedQuantity, "25"); }, 0, 0},
            {"disclosed below the percentage",
             [](auto& e, auto&, auto&) { OrderRequestSet(e.disclosedQuantity, "24"); }, 10049, 18},
            {"disclosed on an IOC order",
             [](auto& e, auto&, auto&) {
                 // Duration 2 is immediate-or-cancel. A disclosed 50 would satisfy the lot,
                 // quantity and percentage rules, so the refusal comes from the duration.
                 e.duration = 2;
                 OrderRequestSet(e.disclosedQuantity, "50");
             },
             10074, 18},
            {"special terms in the regular lot", [](auto& e, auto&, auto&) { e.specialTerms = 2; },
             10073, 26},
        },
        1);
}

// Account kind 1 is the member's own account, which may name no participant but the member. A
// client order needs a real account that is neither the placeholder nor the member's own id.
TEST_F(OrderRequestTest, AccountParticipantAndDebarredChecks) {
    RunTable(
        {
            {"own account with the member as participant",
             [](auto& e, auto&, auto&) {
                 e.accountKind = 1;
                 // Lower case and trailing blanks must not matter when the participant is compared
                 // with the member M1234.
                 OrderRequestSet(e.participant, "m1234  ");
             },
             0, 0},
            {"own account for a participant", [](auto& e, auto&, auto&) { e.accountKind = 1; },
             10066, 19},
            {"client account placeholder", [](auto& e, auto&, auto&) { OrderRequestSet(e.account, "Account"); },
             10045, 12},
            {"client account empty", [](auto& e, auto&, auto&) { OrderRequestSet(e.account, ""); }, 10045, 12},
            {"client account starting with a blank",
             [](auto& e, auto&, auto&) { OrderRequestSet(e.account, " C001"); }, 10045, 12},
            {"client account is the member",
             [](auto& e, auto&, auto&) { OrderRequestSet(e.account, "m1234 "); }, 10046, 12},
            {"participant unknown", [](auto& e, auto&, auto&) { OrderRequestSet(e.participant, "P0009"); },
             10007, 19},
            {"participant suspended", [](auto& e, auto&, auto&) { OrderRequestSet(e.participant, "P0002"); },
             10008, 19},
            {"participant is the member",
             [](auto& e, auto&, auto&) { OrderRequestSet(e.participant, "M1234"); }, 0, 0},
        },
        1);
}

// The lookup answers -5 for a client found, -2 for one not found and -3 when the table is locked.
// A locked table cannot rule the client out, so the order is refused as if the client had been
// found.
TEST_F(OrderRequestTest, DebarredClientIsRefusedEvenWhenTheTableIsBusy) {
    const struct {
        const char* name;
        int flag;
        int16_t answer;
        int messageId;
    } cases[] = {
        {"debarred", 1, -5, 65320},
        {"table locked by another task", 1, -3, 65320},
        {"not debarred", 1, -2, 0},
        {"no debarred clients", 0, -5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With the flag at 0 the order passes even though the database would answer -5.
        gApp.m_bDebarredClients = c.flag;
        db->debarredAnswer = c.answer;
        db->debarredKeys.clear();
        const auto result = Run({});
        EXPECT_EQ(result.first, c.messageId);
        // Run returns field 0 for a pass, so the field is compared only when an error is expected.
        if (c.messageId) {
            EXPECT_EQ(result.second, 62);
        }
    }
    // The key is the account followed by the member.
    gApp.m_bDebarredClients = 1;
    db->debarredKeys.clear();
    Run({});
    // One validation must make exactly one lookup.
    ASSERT_EQ(db->debarredKeys.size(), 1u);
    EXPECT_EQ(FieldText(db->debarredKeys[0].accountNumber), "C001");
    EXPECT_EQ(FieldText(db->debarredKeys[0].memberId), "M1234");
    // The account as the request carries it, upper-cased: "c001" is debarred client "C001".
    db->debarredKeys.clear();
    Run([](auto& e, auto&, auto&) { OrderRequestSet(e.account, "c001"); });
    ASSERT_EQ(db->debarredKeys.size(), 1u);
    EXPECT_EQ(FieldText(db->debarredKeys[0].accountNumber), "C001");
}

// The limit applies per side, and only while it exists, is switched on and the price lies inside
// the contract's own band.
TEST_F(OrderRequestTest, TraderPriceLimit) {
    db->limit.buyMinimum = 790000000;
    // 80.0000 in units of 1e-7. The good entry's 80.0025 is 25,000 units above it, so a buy is
    // refused, while the same price falls inside the sell range of 80 to 81.
    db->limit.buyMaximum = 800000000;
    db->limit.sellMinimum = 800000000;
    db->limit.sellMaximum = 810000000;
    const struct {
        const char* name;
        bool hasLimit;
        int16_t enabled;
        int16_t side;
        int32_t bandHigh;
        int messageId;
    } cases[] = {
        {"buy above the buy high", true, 1, 1, INT32_MAX, 10062},
        {"sell inside the sell range", true, 1, 2, INT32_MAX, 0},
        {"limit switched off", true, 0, 1, INT32_MAX, 0},
        {"no limit for the contract", false, 1, 1, INT32_MAX, 0},
        {"price outside the contract's band", true, 1, 1, 800000000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db->hasLimit = c.hasLimit;
        db->limit.checkFlag = c.enabled;
        // Set in every case, so no band is left over from the one before. A high of 80.0000 puts
        // 80.0025 outside the band, and the trader's limit is then not applied.
        Contract().priceRangeHigh = c.bandHigh;
        const auto result = Run([&](auto& e, auto&, auto&) { e.side = c.side; });
        EXPECT_EQ(result.first, c.messageId);
        if (c.messageId) {
            EXPECT_EQ(result.second, 9);
        }
    }
}

TEST_F(OrderRequestTest, SpecialTermsChecks) {
    // Builds the change for a minimum-fill order. The default "DISCLOSED" is the field's
    // placeholder and counts as no disclosed quantity.
    const auto mf = [](const char* fill, const char* disclosed = "DISCLOSED") {
        // Captured by value because the function runs after mf has returned. The copied pointers
        // remain valid because they point to string literals.
        return [=](OrderEntryRecord& e, CMarketSession&, ContractRecord&) {
            e.specialTerms = 2;
            SetFieldText(e.minimumFill, fill);
            SetFieldText(e.disclosedQuantity, disclosed);
        };
    };
    RunTable(
        {
            {"minimum fill", mf("50"), 0, 0},
            {"minimum fill not digits", mf("5x"), 10052, 21},
            {"minimum fill not allowed for the member",
             [&](auto& e, auto& s, auto& c) {
                 // First makes a valid minimum-fill order, then withdraws one permission, so that
                 // permission is the sole cause of the error.
                 mf("50")(e, s, c);
                 s.m_cSpecialTermsEligibility = '2';
             },
             10053, 26},
            {"minimum fill not allowed for the contract",
             [&](auto& e, auto& s, auto& c) {
                 mf("50")(e, s, c);
                 // Member and contract must both permit the term. '3' on the member's side lets
                 // both kinds through, while '2' on either side refuses a minimum fill.
                 c.indicatorB = '2';
             },
             10053, 26},
            {"minimum fill 0", mf("0"), 10054, 21},
            {"minimum fill not a lot",
             [&](auto& e, auto& s, auto& c) {
                 mf("50")(e, s, c);
                 // With minimum and regular lot both 20 the quantity of 100 is in order; the fill
                 // of 50 is not, as it makes two and a half lots.
                 c.regularLot = 20;
                 c.contractValue = 20;
                 SetFieldText(e.quantity, "100");
             },
             10055, 21},
            {"minimum fill above the quantity", mf("101"), 10056, 21},
            {"minimum fill above the disclosed", mf("50", "40"), 10057, 21},
            {"all or none", [](auto& e, auto&, auto&) { e.specialTerms = 1; }, 0, 0},
            {"all or none not allowed",
             [](auto& e, auto&, auto& c) {
                 e.specialTerms = 1;
                 // '1' refuses all-or-none, as '2' refuses a minimum fill above.
                 c.indicatorB = '1';
             },
             10014, 26},
            {"all or none with a disclosed quantity",
             [](auto& e, auto&, auto&) {
                 e.specialTerms = 1;
                 // 10 is also below 25% of 100, but the message is 10074 and not the percentage's
                 // 10049: all-or-none excludes any disclosed quantity before its size matters.
                 SetFieldText(e.disclosedQuantity, "10");
             },
             10074, 18},
            {"all or none with a minimum fill",
             [](auto& e, auto&, auto&) {
                 e.specialTerms = 1;
                 SetFieldText(e.minimumFill, "10");
             },
             10075, 21},
        },
        2);
}

// Book 3 holds stop-loss orders and book 10 market-if-touched orders. They share the trigger
// checks but compare trigger and limit in opposite directions.
TEST_F(OrderRequestTest, StopLossAndMarketIfTouchedChecks) {
    // Builds the change from limit price, trigger and side, where side 1 buys and 2 sells. Passing
    // prices are multiples of the 0.0025 tick, so the tick check stays out of the comparison
    // cases.
    const auto stop = [](const char* price, const char* trigger, int16_t side = 1) {
        return [=](OrderEntryRecord& e, CMarketSession&, ContractRecord&) {
            SetFieldText(e.price, price);
            SetFieldText(e.triggerPrice, trigger);
            e.side = side;
        };
    };
    // A stop-loss buy may trigger at 80.0000 with a limit of 80.0025, but not the other way round;
    // a sell is the mirror image. With "000" or a market price there is no limit to compare, so
    // the trigger alone has to be valid.
    RunTable(
        {
            {"buy triggering below its limit", stop("80.0025", "80.0000"), 0, 0},
            {"buy triggering above its limit", stop("80.0000", "80.0025"), 10051, 23},
            {"sell triggering below its limit", stop("80.0025", "80.0000", 2), 10050, 23},
            {"price 000 is not compared", stop("000", "80.0025"), 0, 0},
            {"market price is not compared", stop("market", "80.0025"), 0, 0},
            {"no trigger", stop("80.0025", ""), 10015, 22},
            {"trigger 0", stop("80.0025", "0"), 10015, 22},
            {"trigger off the tick", stop("80.0025", "80.0010"), 10016, 22},
            {"postclose",
             [&](auto& e, auto& s, auto& c) {
                 stop("80.0025", "80.0000")(e, s, c);
                 s.m_nTradingStatus[0] = 4;
             },
             10058, 1},
            {"with a disclosed quantity",
             [&](auto& e, auto& s, auto& c) {
                 stop("80.0025", "80.0000")(e, s, c);
                 // 30 lies between the 25 that the percentage needs and the quantity of 100, so
                 // the refusal comes from the stop-loss book.
                 SetFieldText(e.disclosedQuantity, "30");
             },
             10074, 18},
        },
        3);
    // The same price pairs with the results turned round: here a buy must trigger above its limit
    // and a sell below it. The message follows the direction, so 10050 now goes with buys and
    // 10051 with sells.
    RunTable(
        {
            {"buy touching above its limit", stop("80.0000", "80.0025"), 0, 0},
            {"buy touching below its limit", stop("80.0025", "80.0000"), 10050, 23},
            {"sell touching below its limit", stop("80.0025", "80.0000", 2), 0, 0},
            {"sell touching above its limit", stop("80.0000", "80.0025", 2), 10051, 23},
        },
        10);
}

// Book 4 needs a named counter-party and a price in figures. It also needs the contract to be
// open: status 1 is refused here, while the regular lot takes it, as PriceKindLetter shows.
TEST_F(OrderRequestTest, NegotiatedChecks) {
    const auto counterParty = [](const char* id) {
        return [=](OrderEntryRecord& e, CMarketSession&, ContractRecord&) {
            SetFieldText(e.counterParty, id);
        };
    };
    RunTable(
        {
            {"negotiated", counterParty("B0001"), 0, 0},
            {"counter-party placeholder", counterParty("CPID"), 10021, 24},
            {"market price", [](auto& e, auto&, auto&) { SetFieldText(e.price, "MARKET"); }, 10020,
             10},
            {"contract not open", [](auto&, auto&, auto& c) { c.marketTypes[0].status = 1; }, 10059,
             1},
        },
        4);
}

TEST_F(OrderRequestTest, AuctionChecks) {
    ContractRecord security = Future("UNDIRD", "GS2030");
    // A low token marks a cash security, which the auction needs. The regular lot refuses such a
    // token with 10061, and the auction refuses the future in the last case with the same message.
    security.token = 800;
    SetFieldText(security.series, "GS");
    // Added behind the future, because the fixture's own contract stays at the front.
    db->contracts.push_back(security);
    const auto auction = [](OrderEntryRecord& e, CMarketSession&, ContractRecord&) {
        SetFieldText(e.instrument, "UNDIRD");
        SetFieldText(e.symbol, "GS2030");
        SetFieldText(e.series, "GS");
        // The security has no expiry, and the auction book must accept the empty field that the
        // regular lot refuses.
        SetFieldText(e.expiry, "");
        SetFieldText(e.auctionNumber, "12");
    };
    // Applies the auction entry first and then the case's own change, so the change is not
    // overwritten.
    const auto with = [&](std::function<void(OrderEntryRecord&, CMarketSession&)> more) {
        return [=](OrderEntryRecord& e, CMarketSession& s, ContractRecord& c) {
            auction(e, s, c);
            more(e, s);
        };
    };
    for (const RequestCase& c : std::vector<RequestCase>{
             {"auction order", auction, 0, 0},
             {"market price", with([](auto&e, auto&) { SetFieldText(e.price, "MARKET"); }), 10020,
              10},
             {"auction number not digits",
              with([](auto&e, auto&) { SetFieldText(e.auctionNumber, "1A"); }), 10023, 25},
             {"auction market closed", with([](auto&, auto&s) { s.m_nTradingStatus[3] = 2; }),
              10024, 1},
             {"member not in the auction market",
              with([](auto&, auto&s) { s.m_nSignOnFlags[3] = 0; }), 10004, 1},
             {"derivative contract", with([](auto&e, auto&) {
                  SetFieldText(e.symbol, "USDINR");
                  SetFieldText(e.instrument, "FUTCUR");
                  SetFieldText(e.series, "XX");
              }),
              10061, 3},
         }) {
        SCOPED_TRACE(c.name);
        // The session is all that has to be put back here, since none of these cases alters a
        // contract.
        ResetWorld();
        EXPECT_EQ(Run(c.change, 7), std::pair(c.messageId, c.fieldCode));
    }
    // The auction contract is looked up without expiry and strike.
    EXPECT_EQ(db->keys.back().expiryDate, -1);
    EXPECT_EQ(db->keys.back().strikePrice, -1);
}

// A book without a checker gives 10070, and an exception thrown during a check gives 10071.
// Neither may escape from Validate, so the caller sees an ordinary refusal focused on field 1.
TEST_F(OrderRequestTest, OtherBooksAndFailuresInsideAChecker) {
    EXPECT_EQ(Run({}, 5), std::pair(10070, 1));
    EXPECT_EQ(Run({}, 0), std::pair(10070, 1));
    db->throwOnInstrument = true;
    EXPECT_EQ(Run({}), std::pair(10071, 1));
}

// A passing check fills in what the user need not type: the series, the "-1" and "XX" markers for
// a missing strike and option type, the contract's token and the codes for trigger and price. The
// results are read from request.Entry().
TEST_F(OrderRequestTest, ValidationCompletesTheEntry) {
    OrderEntryRecord e = GoodEntry();
    e.bookType = 3;
    SetFieldText(e.triggerPrice, "80.0000");
    SetFieldText(e.strike, "");
    ASSERT_EQ(request.Validate(e), 1);
    const OrderEntryRecord& v = request.Entry();
    EXPECT_EQ(FieldText(v.series), "XX");
    EXPECT_EQ(FieldText(v.strike), "-1");
    EXPECT_EQ(FieldText(v.optionType), "XX");
    EXPECT_EQ(v.token, 1500);
    EXPECT_EQ(v.level, 3);
    EXPECT_EQ(v.triggerKind, 4);
    EXPECT_EQ(v.priceKind, 'L');
    // The contract was read by its expiry's 14:30.
    EXPECT_EQ(db->keys.back().expiryDate, Day(28) + 14 * 3600 + 30 * 60);
    e.bookType = 10;
    // Moved above the limit of 80.0025, because a market-if-touched buy must trigger above it. The
    // trigger kind changes from 4 to 3 with the book.
    SetFieldText(e.triggerPrice, "80.0050");
    ASSERT_EQ(request.Validate(e), 1);
    EXPECT_EQ(request.Entry().triggerKind, 3);
}

// A typed price gives 'L' whatever the market's state. "MARKET" gives 'M' while the contract's
// status is 2, and 'A' in the other two states tried.
TEST_F(OrderRequestTest, PriceKindLetter) {
    const struct {
        const char* price;
        int16_t status;
        char letter;
    } cases[] = {
        {"MARKET", 2, 'M'},  {"MARKET", 1, 'A'},  {"MARKET", 4, 'A'},
        {"80.0025", 1, 'L'}, {"80.0025", 2, 'L'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.price) + " " + std::to_string(c.status));
        // The letter depends on the contract's own status; the session's trading status is not
        // touched here.
        Contract().marketTypes[0].status = c.status;
        OrderEntryRecord e = GoodEntry();
        SetFieldText(e.price, c.price);
        ASSERT_EQ(request.Validate(e), 1);
        EXPECT_EQ(request.Entry().priceKind, c.letter);
    }
}

// Level 2 is reached as soon as the quantity equals the freeze quantity: 500 against 500. Below
// that, level 1 asks for a plain confirmation unless the confirm quantity is higher than the
// order, as with 200 against 100. A freeze quantity of 0 asks nothing, even for 100000.
TEST_F(OrderRequestTest, ConfirmLevelAndPrompt) {
    const struct {
        int32_t confirm;
        int32_t freeze;
        const char* quantity;
        int16_t book;
        int level;
        const char* prompt;
    } cases[] = {
        {0, 500, "100", 1, 1, "Press Confirm to confirm the Order."},
        {0, 500, "500", 1, 2, "Order Qty will cause Freeze. Press Confirm."},
        {0, 500, "500", 3, 2, "Order Qty will cause Freeze on Triggering. Press Confirm."},
        {200, 500, "100", 1, 0, ""},
        {0, 0, "100000", 1, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quantity);
        Contract().value108 = c.confirm;
        Contract().value104 = c.freeze;
        OrderEntryRecord e = GoodEntry();
        SetFieldText(e.quantity, c.quantity);
        // Needed by the book 3 case; the regular lot passes with it set.
        SetFieldText(e.triggerPrice, "80.0000");
        e.bookType = c.book;
        // The level belongs to the entry last validated, so the check has to come first.
        ASSERT_EQ(request.Validate(e), 1);
        // Level 0 must empty the prompt, not leave the old text in place.
        QString prompt = "x";
        EXPECT_EQ(request.GetConfirmPrompt(&prompt), c.level);
        EXPECT_EQ(request.GetConfirmLevel(), c.level);
        EXPECT_EQ(prompt, QString::fromLatin1(c.prompt));
    }
}

// The 10 days and the 25% in these texts are the limits the checks themselves apply, so message
// and rule cannot drift apart unnoticed.
TEST_F(OrderRequestTest, ErrorTextsNameTheSessionLimits) {
    QString text;
    int field = 0;
    Run([](auto& e, auto&, auto&) {
        e.duration = 5;
        SetFieldText(e.goodTillDays, "30");
    });
    // Run has already fetched this error once, so this also shows that reading an error does not
    // clear it.
    EXPECT_EQ(request.GetErrorText(&text, &field), 10012);
    EXPECT_EQ(text, "Maximum GTD days allowed is 10");
    Run([](auto& e, auto&, auto&) { SetFieldText(e.disclosedQuantity, "10"); });
    EXPECT_EQ(request.GetErrorText(&text, &field), 10049);
    EXPECT_EQ(text, "DQ should be equal to 25% of original Volume");
    Run([](auto& e, auto&, auto&) { SetFieldText(e.quantity, "0"); });
    EXPECT_EQ(request.GetErrorText(&text, &field), 10039);
    EXPECT_EQ(text, "QUANTITY must be entered.");
}

TEST_F(OrderRequestTest, ModificationAndCancellation) {
    // The stored order as fetched: the good entry, validated, marked a limit order.
    OrderEntryRecord stored = GoodEntry();
    SetFieldText(stored.remarks, "hedge");
    stored.priceKind = 'L';
    // Sets the order that a modification is compared with. It has to be set before Validate sees
    // operation 3.
    request.SetSavedEntry(stored);

    OrderEntryRecord change = GoodEntry();
    // Operation 3 is a modification. One that changes nothing is refused, and a remarks field that
    // differs just by its placeholder does not count as a change.
    change.operation = 3;
    EXPECT_EQ(request.Validate(change), 0) << "only the remarks placeholder differs";
    QString text;
    int field = 0;
    EXPECT_EQ(request.GetErrorText(&text, &field), 61744);
    EXPECT_EQ(text, "Order Information Unchanged.");
    EXPECT_EQ(field, 72);

    SetFieldText(change.price, "80.00250"); // the same price written longer
    EXPECT_EQ(request.Validate(change), 0);
    // Back to the stored price, so the quantity in the next line is the single difference that
    // makes the order acceptable.
    SetFieldText(change.price, "80.0025");
    SetFieldText(change.quantity, "200");
    EXPECT_EQ(request.Validate(change), 1);

    // A cancellation is taken as it is, whatever its fields hold.
    OrderEntryRecord cancel{};
    cancel.operation = 4;
    // Logged off and with an empty entry, a new order would fail at once; the cancellation still
    // passes and also clears the earlier error.
    Session().m_bLoggedOn = 0;
    EXPECT_EQ(request.Validate(cancel), 1);
    EXPECT_EQ(request.GetErrorText(&text, &field), -1);
}

TEST_F(OrderRequestTest, CloseOutChecks) {
    // Does for ValidateCloseOut what Run does for Validate. Nothing is reset between the calls, so
    // the logoff of the second case stays in force for the later ones; that does no harm, as
    // close-out does not look at it.
    const auto closeOut = [&](const Change& change) {
        OrderEntryRecord e = GoodEntry();
        if (change) change(e, Session(), Contract());
        const int valid = request.ValidateCloseOut(e);
        QString text;
        int field = 0;
        const int id = request.GetErrorText(&text, &field);
        EXPECT_EQ(valid, id == -1 ? 1 : 0);
        return id == -1 ? std::pair{0, 0} : std::pair{id, field};
    };
    EXPECT_EQ(closeOut({}), std::pair(0, 0));
    // The member and the session's limits are not checked, the price failures all focus the
    // price's range field, and only the client account must be given.
    EXPECT_EQ(closeOut([](auto&, auto& s, auto&) { s.m_bLoggedOn = 0; }), std::pair(0, 0));
    // Book 2 has a checker for new orders but is not accepted for closing out.
    EXPECT_EQ(closeOut([](auto& e, auto&, auto&) { e.bookType = 2; }), std::pair(10070, 1));
    EXPECT_EQ(closeOut([](auto& e, auto&, auto&) { SetFieldText(e.price, "80.0010"); }),
              std::pair(10016, 10));
    EXPECT_EQ(closeOut([](auto& e, auto&, auto&) { SetFieldText(e.price, "x"); }),
              std::pair(10020, 10));
    // The pair that a regular-lot order is refused for with 65413.
    EXPECT_EQ(closeOut([](auto& e, auto&, auto&) {
                  SetFieldText(e.price, "MARKET");
                  e.orderType = 2;
              }),
              std::pair(0, 0));
    // The placeholder is recognised in capitals as well as in the mixed case used earlier.
    EXPECT_EQ(closeOut([](auto& e, auto&, auto&) { SetFieldText(e.account, "ACCOUNT"); }),
              std::pair(10045, 12));
    // A proprietary order has no account of its own to type.
    EXPECT_EQ(closeOut([](auto& e, auto&, auto&) {
                  e.accountKind = 1;
                  SetFieldText(e.account, "");
              }),
              std::pair(0, 0));
    // An unknown participant gives 10007 for a new order but is not looked at here.
    EXPECT_EQ(closeOut([](auto& e, auto&, auto&) { SetFieldText(e.participant, "P0009"); }),
              std::pair(0, 0));
}

// Typed prices become units of 1e-7 digit for digit; a double's rounding would make 0.5005
// 5004999 and refuse it as off a 0.0005 tick.
TEST_F(OrderRequestTest, TypedPricesToUnitsExactly) {
    const struct {
        const char* text;
        // 64 bits wide, because the conversion itself sets no price limit: 99999999999 converts,
        // and the largest price is a separate check in Validate.
        qint64 units;
    } cases[] = {
        {"0.5005", 5005000},
        {"16.0250", 160250000},
        {"80", 800000000},
        {"80.0025", 800025000},
        {".5", 5000000},
        {"0.0000001", 1},
        {"214.7483647", 2147483647},
        {"1.1", 11000000},
        {"0.29", 2900000},
        {"4.35", 43500000},
        {"99999999999", 999999999990000000},
    };
    for (const auto& c : cases) {
        qint64 units = -1;
        EXPECT_TRUE(COrderRequest::PriceUnits(c.text, units)) << c.text;
        EXPECT_EQ(units, c.units) << c.text;
    }
    // Refused are an empty text, a word, a second point, an exponent, and an eighth decimal, which
    // would be less than one unit.
    for (const char* text : {"", "MARKET", "1.2.3", "1e5", "0.00000001"}) {
        qint64 units = -1;
        EXPECT_FALSE(COrderRequest::PriceUnits(text, units)) << text;
    }
    // A tick of 0.0005. The price 0.5005 is 5,005,000 units, exactly 1,001 ticks, so it has to
    // pass.
    Contract().tickSize = 5000;
    EXPECT_EQ(Run([](auto& e, auto&, auto&) { SetFieldText(e.price, "0.5005"); }), std::pair(0, 0));
}

TEST_F(OrderRequestTest, ProtectedPrice) {
    // Five percent, added to the base for a buy and taken off for a sell: 80 x 1.05 = 84 and 80 x
    // 0.95 = 76. Base and tick go in as units of 1e-7, while the result is an ordinary price.
    Session().m_dMarketPriceProtection = 5;
    EXPECT_DOUBLE_EQ(request.ComputeProtectedPrice(800000000, 25000, "BUY"), 84.0);
    EXPECT_DOUBLE_EQ(request.ComputeProtectedPrice(800000000, 25000, "SELL"), 76.0);
    // 80.0025 x 1.05 = 84.002625, raised to the next tick.
    EXPECT_DOUBLE_EQ(request.ComputeProtectedPrice(800025000, 25000, "BUY"), 84.005);
    // The percentage comes from the user's file: one that moves the base past any price gives
    // none, on either side.
    Session().m_dMarketPriceProtection = 1e300;
    // Zero stands for no price, so a caller has to test for it before using the result.
    EXPECT_EQ(request.ComputeProtectedPrice(800000000, 25000, "BUY"), 0);
    EXPECT_EQ(request.ComputeProtectedPrice(800000000, 25000, "SELL"), 0);
}

// Both checks work without a full validation and leave their result in the same error state. An
// auction number refused here gives 65328, whereas Validate reports 10023; the field is 25 both
// times.
TEST_F(OrderRequestTest, AuctionNumberAndParticipantAlone) {
    QString text;
    int field = 0;
    EXPECT_EQ(request.CheckAuctionNumber("12"), 1);
    EXPECT_EQ(request.GetErrorText(&text, &field), -1);
    for (const char* number : {"0", "", "A1"}) {
        EXPECT_EQ(request.CheckAuctionNumber(number), 0) << number;
        EXPECT_EQ(request.GetErrorText(&text, &field), 65328);
        EXPECT_EQ(text, "Enter a valid auction number");
        EXPECT_EQ(field, 25);
    }
    OrderEntryRecord source{};
    SetFieldText(source.participant, "P0002");
    EXPECT_EQ(request.CopyParticipant(&source), 6);
    // Judges the participant copied in the line above. P0002 is suspended and gives the same
    // message and field as in the full check.
    EXPECT_EQ(request.CheckParticipant(1), 0);
    EXPECT_EQ(request.GetErrorText(&text, &field), 10008);
    EXPECT_EQ(field, 19);
}
} // namespace
