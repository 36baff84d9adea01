// The checks of an exercise or position-liquidation request before it is sent.

#include "posttrade/ExPlValidator.h"
#include "tests/posttrade/ExPlFixture.h"

namespace {

// Runs the checks against the fixture's contracts, session and participants. A failing check
// returns 0 and leaves a control id and a text with the validator, which the tests collect through
// Taken; the recording sheet shows which controls a check opens or closes.
class ExPlValidatorTest : public ExPlFixture {
protected:
    // The failure left by the last check, taken.
    std::pair<int, QString> Taken() {
        // Starts as 0 and an empty text, the values that stand for no failure. Taking also clears,
        // so a caller needing both parts must keep the pair from one call.
        std::pair<int, QString> error;
        validator.TakeError(error.first, error.second);
        return error;
    }
    static void SetToday(int day) {
        // The day is captured by value because the clock calls the lambda after SetToday has
        // returned. The time is 10:00 at 19800 seconds, five and a half hours, ahead of UTC, which
        // keeps the date right whatever the machine's own time zone.
        ExchangeTime::SetClock([day] {
            return QDateTime(QDate(2026, 1, day), QTime(10, 0), QTimeZone(19800))
                .toMSecsSinceEpoch();
        });
    }
    RecordingSheet sheet;
    CExPlValidator validator{&sheet};
};

} // namespace

TEST_F(ExPlValidatorTest, StrikesAreConvertedExactlyToFindTheirContracts) {
    // Scaled as doubles and cut, these looked for 20013999 and 2506999.
    ContractRecord found{};
    ExPlCriteria usd = Criteria();
    ASSERT_EQ(validator.LookupContract(usd, &found), 1);
    EXPECT_EQ(found.token, kUsdOption);
    ExPlCriteria eur = Criteria();
    SetFieldText(eur.symbol, "EURINR");
    // Converted to 2507000 units; a result lower by one would find no contract.
    SetFieldText(eur.strike, "0.2507");
    SetFieldText(eur.optionType, "PE");
    ASSERT_EQ(validator.LookupContract(eur, &found), 1);
    EXPECT_EQ(found.token, kEurOption);
    // No strike: the future.
    ExPlCriteria future = Criteria();
    SetFieldText(future.instrument, "FUTCUR");
    SetFieldText(future.strike, "-1");
    ASSERT_EQ(validator.LookupContract(future, &found), 1);
    EXPECT_EQ(found.token, kUsdFuture);
    // One step away from a listed strike gives 0, so the lookup does not settle for the nearest
    // contract.
    SetFieldText(eur.strike, "0.2508");
    EXPECT_EQ(validator.LookupContract(eur, &found), 0);
    EXPECT_EQ(validator.GetInstrumentId("FUTCUR"), 300);
    // An unknown instrument gives -1, which cannot be mistaken for an id such as 300.
    EXPECT_EQ(validator.GetInstrumentId("NOSUCH"), -1);
}

TEST_F(ExPlValidatorTest, ContractChecksInTheirOrder) {
    struct Case {
        const char* name;
        void (*change)(ExPlCriteria&);
        int today;
        const char* error; // null: valid
    } const cases[] = {
        {"futures exercise, before any lookup",
         [](ExPlCriteria& c) {
             SetFieldText(c.instrument, "FUTCUR");
             // This symbol is unknown too, so the expected text proves the order: had the lookup
             // come first, the error would be "Invalid Contract".
             SetFieldText(c.symbol, "NOSUCH");
         },
         20, "Exercise not allowed for futures security"},
        {"futures liquidation",
         [](ExPlCriteria& c) {
             SetFieldText(c.instrument, "FUTCUR");
             SetFieldText(c.strike, "-1");
             // Kind 2 is a liquidation, which futures do allow; the same instrument as kind 1 is
             // refused above.
             c.explKind = 2;
         },
         20, nullptr},
        {"token 1000",
         [](ExPlCriteria& c) {
             SetFieldText(c.symbol, "GBPINR");
             SetFieldText(c.strike, "80");
         },
         20, "Invalid Contract"},
        {"unknown contract", [](ExPlCriteria& c) { SetFieldText(c.strike, "2.0015"); }, 20,
         "Invalid Contract"},
        {"last exercise day", [](ExPlCriteria&) {}, 20, nullptr},
        {"the day after", [](ExPlCriteria&) {}, 21,
         "Exercise Request after Exercise End Date is not Possible"},
        {"before the first day", [](ExPlCriteria&) {}, 9,
         "Exercise Request before Exercise Start Date is not Possible"},
        {"do not exercise", [](ExPlCriteria& c) { c.exerciseChoice = 2; }, 20, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The exercise period includes its last day: the 20th passes, the 21st is too late and the
        // 9th too early.
        SetToday(c.today);
        ExPlCriteria criteria = Criteria();
        c.change(criteria);
        ContractRecord contract{};
        EXPECT_EQ(validator.ValidateContract(criteria, &contract), c.error ? 0 : 1);
        // Taken once into both names, since a second call would find the error already cleared.
        const auto [focus, text] = Taken();
        EXPECT_EQ(text, c.error ? QString::fromLatin1(c.error) : QString());
        EXPECT_EQ(focus, c.error ? 1040 : 0);
        if (!c.error && criteria.explKind == 1) {
            // A valid exercise rewrites the strike in place, from "2.0014" to "20014000". The
            // criteria then hold units rather than the typed decimal, so the check changes its
            // input and has to run before the request is sent.
            EXPECT_STREQ(criteria.strike, "20014000"); // the strike in units for the request
        }
    }
    // After the last case has been taken, nothing may remain for a later check to report.
    EXPECT_EQ(Taken(), (std::pair<int, QString>{0, QString()}));
}

TEST_F(ExPlValidatorTest, QuantityFitsTheLots) {
    // Quantity 30 leaves 5 over a lot of 25 and gives 529, while 50 fits twice. With no lot in the
    // contract the market's 1000 applies, so 1500 leaves 500 over. Zero and negative quantities
    // count as not entered and give 1566.
    struct Case {
        int32_t quantity, base, lot;
        int expected, error;
    } const cases[] = {
        {25, 25, 25, 1, 0},   {50, 25, 25, 1, 0}, {30, 25, 25, 0, 529},
        {0, 25, 25, 0, 1566}, {1000, 0, 0, 1, 0}, {1500, 0, 0, 0, 529}, // the market's lot of 1000
        {-5, 0, 25, 0, 1566},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quantity);
        // Reset for each case, because a valid quantity is expected to leave it at 0.
        int error = 0;
        EXPECT_EQ(validator.ValidateQuantity(c.quantity, c.base, c.lot, error), c.expected);
        EXPECT_EQ(error, c.error);
        const auto [focus, text] = Taken();
        EXPECT_EQ(focus, c.expected ? 0 : 1113);
        if (c.error == 529) {
            EXPECT_EQ(text, "Quantity should be a multiple of Regular Lot.");
        } else if (c.error == 1566) {
            EXPECT_EQ(text, "QUANTITY must be entered.");
        }
    }
    // Neither the contract nor the market has a lot: nothing to divide by.
    gApp.m_Sessions[kMarketCD].m_nDefaultLot = 0;
    int error = 0;
    // With all three lots at 0 the quantity 7 is accepted; taking a remainder here would divide by
    // zero.
    EXPECT_EQ(validator.ValidateQuantity(7, 0, 0, error), 1);
}

TEST_F(ExPlValidatorTest, AccountsAndParticipantsByRequestAndMemberType) {
    // With proCli 2, the member's own id is refused at control 1110, and an empty account or one
    // with a leading blank at 1100. With proCli 1 an empty account passes for kind 1 but not for
    // kind 2.
    struct Account {
        int16_t proCli, kind;
        const char* account;
        int focus; // 0 valid
    } const accounts[] = {
        {2, 1, "TM001", 1110}, {2, 1, "", 1100}, {2, 1, " A", 1100},
        {1, 1, "", 0},         {1, 2, "", 1100}, {2, 2, "ACC1", 0},
    };
    for (const Account& a : accounts) {
        SCOPED_TRACE(a.account);
        ExPlCriteria c = Criteria();
        c.proCli = a.proCli;
        c.explKind = a.kind;
        SetFieldText(c.account, a.account);
        EXPECT_EQ(validator.ValidateAccount(c), a.focus ? 0 : 1);
        EXPECT_EQ(Taken().first, a.focus);
    }

    // Type 1 accepts the trading member itself or a stored participant; type 3 accepts PART01 but
    // not TM001, and an empty name fails for both. Type 4 lets an unknown participant pass for
    // TM002 but not for the user's own TM001. The lower-case tm001 row shows that the member's
    // case does not matter there.
    struct Participant {
        int memberType;
        const char* member;
        const char* participant;
        bool valid;
    } const participants[] = {
        {1, "TM001", "TM001", true},   {1, "TM001", "PART01", true},
        {1, "TM001", "NOBODY", false}, {1, "TM001", "", false},
        {3, "TM001", "", false},       {3, "TM001", "TM001", false}, // must be stored
        {3, "tm001", "PART01", true},  {4, "TM001", "TM001", true},
        {4, "TM002", "NOBODY", true},  {4, "TM001", "NOBODY", false},
    };
    for (const Participant& p : participants) {
        SCOPED_TRACE(testing::Message() << p.memberType << " " << p.member << " " << p.participant);
        // The member type is read from the session, not the criteria, so it has to be set before
        // each check.
        gApp.m_Sessions[kMarketCD].m_nMemberCategory = int16_t(p.memberType);
        ExPlCriteria c = Criteria();
        SetFieldText(c.tradingMember, p.member);
        SetFieldText(c.participant, p.participant);
        sheet.ranges.clear();
        EXPECT_EQ(validator.ValidateParticipant(c, false), p.valid ? 1 : 0);
        const auto [focus, text] = Taken();
        EXPECT_EQ(focus, p.valid ? 0 : 1124);
        EXPECT_EQ(text, p.valid ? QString() : QStringLiteral("Participant is Invalid."));
    }
    // A participant not found opens the request's fields again for the user to mend.
    gApp.m_Sessions[kMarketCD].m_nMemberCategory = 1;
    sheet.ranges.clear();
    // Both calls reopen 1113 to 1122. The second argument decides the rest: true closes 1100,
    // while false closes 1110 and opens 1100. The vectors compare in order, so the sequence of the
    // calls is part of what is expected.
    EXPECT_EQ(validator.CheckParticipantExists("NOBODY", true), 0);
    EXPECT_EQ(sheet.ranges,
              (std::vector<RecordingSheet::Range>{{true, 1113, 1122}, {false, 1100, 1100}}));
    sheet.ranges.clear();
    EXPECT_EQ(validator.CheckParticipantExists("NOBODY", false), 0);
    EXPECT_EQ(sheet.ranges, (std::vector<RecordingSheet::Range>{
                                {true, 1113, 1122}, {false, 1110, 1110}, {true, 1100, 1100}}));
}
