// The multi-record reads of the contract table: lists, the name search, the selection filters,
// option strikes, an index composition's contracts, the whole table, the symbols and expiries,
// and the user's short descriptors with their contracts.

#include "localdb/ShellInputs.h"
#include "localdb/ShortDescRecords.h"
#include "services/ExpiryDateList.h"
#include "tests/localdb/ReferenceDbFixture.h"

#include <algorithm>

namespace {

// Each test starts from empty tables and stores what it needs, mostly through StoreMarket.
// Contracts go to the common database, short descriptors to the individual database in slot 1.
class SecurityListsTest : public ReferenceDbFixture {
protected:
    // The shell inputs and gExpiryDateList outlive a test. One test installs a callback that
    // refers to its own local variable, so the inputs must be reset before another test could call
    // it.
    void TearDown() override {
        LocalDbShell::SetInputs({});
        gExpiryDateList.clear();
        ReferenceDbFixture::TearDown();
    }

    // Counted in seconds from 1 January 1980: 16099 days * 86400 + 52200 = 1391005800, which fits
    // an int32_t.
    const int32_t kJan = Expiry(2024, 1, 29);
    const int32_t kFeb = Expiry(2024, 2, 27);
    // The strike that the contract names show as 82 is stored as 82 * 10000000. At this scale an
    // int32_t holds strikes up to 214.
    static constexpr int32_t kStrike82 = 820000000;
    static constexpr int32_t kStrike83 = 830000000;

    // Futures and options of two symbols, and a government-security asset.
    void StoreMarket() {
        // Works on a copy and returns it. The name has to be set here because Contract leaves
        // securityName empty.
        const auto named = [](ContractRecord c, const char* name) {
            SetFieldText(c.securityName, name);
            return c;
        };
        // The series "GS" is what sets this record apart, as Contract gives the others "XX". Its
        // instrument still begins with "FUT", so a search by that prefix finds it too.
        ContractRecord asset = named(Contract(500, "FUTIRT", "GS2030", kJan), "GOVT BOND");
        SetFieldText(asset.series, "GS");
        Store(asset);
        Store(named(Contract(1001, "FUTCUR", "USDINR", kJan), "USDINR JAN FUT"));
        Store(named(Contract(1002, "FUTCUR", "USDINR", kFeb), "USDINR FEB FUT"));
        Store(named(Contract(1003, "OPTCUR", "USDINR", kJan, kStrike82, "CE"), "USDINR JAN 82 CE"));
        Store(named(Contract(1004, "OPTCUR", "USDINR", kJan, kStrike82, "PE"), "USDINR JAN 82 PE"));
        Store(named(Contract(1005, "OPTCUR", "USDINR", kJan, kStrike83, "CE"), "USDINR JAN 83 CE"));
        Store(named(Contract(1006, "OPTCUR", "USDINR", kFeb, kStrike82, "CE"), "USDINR FEB 82 CE"));
        Store(named(Contract(1007, "OPTCUR", "EURINR", kJan, kStrike82, "CE"), "EURINR JAN 82 CE"));
        Store(named(Contract(1008, "FUTIRD", "NSE91", kJan), "T-BILL JAN"));
    }

    static ContractKey Criteria(const char* instrument, const char* symbol, const char* series,
                                const char* optionType, int32_t expiry, int32_t strike) {
        ContractKey k{};
        SetFieldText(k.instrumentName, instrument);
        SetFieldText(k.symbol, symbol);
        SetFieldText(k.series, series);
        // Copies at most three bytes, so "ALL" is taken whole and no terminator is written after
        // it. A shorter text such as "P" is followed by the zeros already in the key.
        std::memcpy(k.optionType, optionType, std::min<size_t>(std::strlen(optionType), 3));
        k.expiryDate = expiry;
        k.strikePrice = strike;
        return k;
    }
    static SecurityNameText Name(const char* text) {
        SecurityNameText n{};
        SetFieldText(n.text, text);
        return n;
    }
    // Sorted, so the expected tokens can be written in ascending order whatever order the list
    // came in.
    static std::vector<int32_t> TokensOf(const std::vector<ContractRecord>& list) {
        std::vector<int32_t> out;
        for (const ContractRecord& c : list)
            out.push_back(c.token);
        std::sort(out.begin(), out.end());
        return out;
    }
    static void StoreShortDesc(int32_t token, const char* text) {
        ShortDescRecord r{};
        r.token = token;
        r.tokenKind = 2;
        SetFieldText(r.text, text);
        Store(IdvRec::SHORT_DESC, r, 1);
    }
};

using SecurityListsTokens = std::vector<int32_t>;

} // namespace

TEST_F(SecurityListsTest, SelectionFiltersListTheMatchingContracts) {
    StoreMarket();
    struct Case {
        const char* what;
        ContractKey criteria;
        int16_t result;
        SecurityListsTokens tokens;
    };
    // An expiry or strike of 0 leaves that field open, and so does "XX" as the series: the first
    // case lists 500 although its series is "GS". Instrument, symbol and option type match by
    // their beginning, so "P" finds the put 1004. An option type of "ALL", "XX", blank or empty
    // lets every kind through. "ZZZ" sorts after the stored instruments, which gives -2 and not an
    // empty success.
    const Case cases[] = {
        {"instrument prefix, any of the rest",
         Criteria("FUT", "", "XX", "ALL", 0, 0),
         0,
         {500, 1001, 1002, 1008}},
        {"one expiry, all strikes, calls",
         Criteria("OPTCUR", "USDINR", "XX", "CE", kJan, 0),
         0,
         {1003, 1005}},
        {"one strike, both kinds",
         Criteria("OPTCUR", "USDINR", "XX", "ALL", kJan, kStrike82),
         0,
         {1003, 1004}},
        {"option type by prefix", Criteria("OPTCUR", "USD", "XX", "P", 0, 0), 0, {1004}},
        {"option type blank or XX", Criteria("OPTCUR", "EUR", "XX", " ", 0, 0), 0, {1007}},
        {"series", Criteria("", "", "GS", "XX", 0, 0), 0, {500}},
        {"empty instrument passes all", Criteria("", "USDINR", "XX", "", kFeb, 0), 0, {1002, 1006}},
        {"nothing at or after", Criteria("ZZZ", "", "XX", "ALL", 0, 0), -2, {}},
    };
    CLocalDB& db = Db();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ContractRecord> list;
        EXPECT_EQ(db.GetMultipleSecBySelection(c.criteria, list), c.result);
        EXPECT_EQ(TokensOf(list), c.tokens);
    }

    // By name, the selection decides among the names that begin with the text.
    std::vector<ContractRecord> list;
    // Four names begin with "USDINR JAN": 1001, 1003, 1004 and 1005. The strike of 82 then drops
    // the future 1001 and the 83 call 1005.
    EXPECT_EQ(db.GetMultipleSecByNameSelection(Name("USDINR JAN"),
                                               Criteria("", "", "XX", "ALL", 0, kStrike82), list),
              0);
    EXPECT_EQ(TokensOf(list), (SecurityListsTokens{1003, 1004}));
    list.clear();
    EXPECT_EQ(db.GetMultipleSecByNameSelection(Name("ZZ"), Criteria("", "", "XX", "", 0, 0), list),
              -2);

    // A selection's list carries the list-view fields.
    list.clear();
    ASSERT_EQ(db.GetMultipleSecBySelection(Criteria("FUTIRD", "", "XX", "", 0, 0), list), 0);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_STREQ(list[0].securityName, "T-BILL JAN");
    EXPECT_EQ(list[0].assetToken, 1);
    EXPECT_EQ(list[0].lastTradingDate, kJan - 86400);
    // The contract was stored with a multiplier of 1000, so the 0 shows that a list entry is a
    // partial record. Code that needs the other fields has to read the contract itself.
    EXPECT_EQ(list[0].multiplier, 0); // not a list field

    // Holds the lock until the end of the test, so anything added below would be refused as well.
    // The answer -3 keeps a refused lock apart from -2, where nothing was found.
    LockHeldElsewhere refused(ComRec::SECURITY, LockHeldElsewhere::Reading);
    list.clear();
    EXPECT_EQ(db.GetMultipleSecBySelection(Criteria("FUT", "", "XX", "ALL", 0, 0), list), -3);
    EXPECT_TRUE(list.empty());
}

TEST_F(SecurityListsTest, AllContractsNamesAndOptionStrikes) {
    CLocalDB& db = Db();
    std::vector<ContractRecord> list;
    EXPECT_EQ(db.GetMultipleSecurity({}, list), 1); // an empty table too
    StoreMarket();
    EXPECT_EQ(db.GetMultipleSecurity({}, list), 1);
    EXPECT_EQ(list.size(), 9u);
    list.clear();
    EXPECT_EQ(db.GetMultipleContracts({}, list), 1);
    EXPECT_EQ(list.size(), 8u); // not the asset
    list.clear();
    // With 1 as the last argument the call answers 0 and adds nothing; with 0 it lists the whole
    // table and answers 1.
    EXPECT_EQ(db.GetMultipleSecRecord({}, list, 1), 0);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(db.GetMultipleSecRecord({}, list, 0), 1);
    EXPECT_EQ(list.size(), 9u);

    // By name: a prefix; a text no name begins with but before others; nothing after it.
    list.clear();
    EXPECT_EQ(db.GetMultipleSecurityByName(Name("USDINR JAN"), list), 0);
    EXPECT_EQ(TokensOf(list), (SecurityListsTokens{1001, 1003, 1004, 1005}));
    list.clear();
    // "T-BILL JAN" sorts before "TA" because '-' comes before 'A'. The search therefore lands on a
    // "USDINR" name, which does not begin with the text: the answer is 0 with an empty list. "ZZ"
    // has no name after it and gives -2.
    EXPECT_EQ(db.GetMultipleSecurityByName(Name("TA"), list), 0);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(db.GetMultipleSecurityByName(Name("ZZ"), list), -2);

    // Option strikes of a symbol: all, or of one expiry, or one strike; never a future.
    struct Case {
        ContractKey criteria;
        int matchExpiry, matchStrike;
        int16_t result;
        SecurityListsTokens tokens;
    };
    // The two flags decide whether the expiry and strike in the criteria count. The first case
    // carries January and 82 but has both flags off, so it also lists 1005 (strike 83) and 1006
    // (February). Turning on the expiry drops 1006.
    const Case cases[] = {
        {Criteria("OPTCUR", "USDINR", "", "ALL", kJan, kStrike82),
         0,
         0,
         0,
         {1003, 1004, 1005, 1006}},
        {Criteria("OPTCUR", "USDINR", "", "ALL", kJan, kStrike82), 1, 0, 0, {1003, 1004, 1005}},
        {Criteria("OPTCUR", "USDINR", "", "CE", kFeb, kStrike82), 1, 1, 0, {1006}},
        {Criteria("FUTCUR", "USDINR", "", "ALL", kJan, 0), 0, 0, -2, {}},
    };
    for (const Case& c : cases) {
        list.clear();
        EXPECT_EQ(db.GetOptionContracts(c.criteria, list, c.matchExpiry, c.matchStrike), c.result);
        EXPECT_EQ(TokensOf(list), c.tokens);
    }
}

TEST_F(SecurityListsTest, IndexCompositionAndWholeTableLimits) {
    const DbTaskBlock& b = Block(-1);
    ASSERT_EQ(zdb::TrBegin("fill", b.task), zdb::kOkay);
    // Adding the token to the expiry gives each contract its own expiry, which keeps apart records
    // that otherwise share instrument, symbol and strike.
    for (int32_t t = 1001; t <= 13001; ++t) // 12001 contracts
        Store(Contract(t, "FUTCUR", "USDINR", kJan + t));
    ASSERT_EQ(zdb::TrEnd(b.task), zdb::kOkay);
    CLocalDB& db = Db();

    // The table grows by 5000 whenever the next record would fill it; the rest stays zero.
    std::vector<ContractRecord> table;
    // The answer is the number of records read, not the size of the vector: 12001 records leave it
    // at 3 * 5000 = 15000 entries. A caller must go by the answer, since the entries after it are
    // blank.
    EXPECT_EQ(db.ReadAllSecRecords(table), 12001);
    ASSERT_EQ(table.size(), 15000u);
    EXPECT_EQ(table[12000].token, 13001);
    EXPECT_TRUE(std::all_of(table.begin() + 12001, table.end(),
                            [](const ContractRecord& c) { return c.token == 0; }));

    // A composition of n tokens in all: the given one, then entries from the second on.
    const auto composition = [](int n) {
        // For n = 3 the entries hold 0, 1002, 1003, 0. The first is skipped because the given
        // token 1001 takes its place, and the zero token at the end closes the list.
        std::vector<IndexCompositionEntry> entries(size_t(n) + 1, IndexCompositionEntry{});
        for (int i = 1; i < n; ++i)
            entries[size_t(i)].token = 1001 + i;
        return entries;
    };
    // The list holds at most 499 contracts, and reaching that number already counts as too many:
    // 498 tokens answer 1, 499 answer -6 with all of them listed, and 600 answer -6 with the first
    // 499, ending at token 1499.
    struct Case {
        int tokens;
        int16_t result;
        size_t listed;
    };
    for (const Case& c :
         {Case{3, 1, 3}, Case{498, 1, 498}, Case{499, -6, 499}, Case{600, -6, 499}}) {
        SCOPED_TRACE(c.tokens);
        std::vector<ContractRecord> list;
        EXPECT_EQ(db.ReadMultipleSec(1001, list, composition(c.tokens)), c.result);
        ASSERT_EQ(list.size(), c.listed);
        EXPECT_EQ(list.back().token, int32_t(1000 + c.listed));
    }
    // Entries the caller does not have count as the end.
    std::vector<ContractRecord> list;
    // Kept in a named variable because the span only refers to the entries. Its first three hold
    // 0, 1002 and 1003 with no closing zero, so together with 1001 three contracts are listed.
    const std::vector<IndexCompositionEntry> cut = composition(5);
    EXPECT_EQ(db.ReadMultipleSec(1001, list, std::span(cut).first(3)), 1);
    EXPECT_EQ(list.size(), 3u);
}

TEST_F(SecurityListsTest, SymbolsAndExpiriesOfAllContracts) {
    StoreMarket();
    QList<int32_t> handedOn;
    LocalDbShell::Inputs in;
    // The callback writes into a local variable of this test, and TearDown removes it from the
    // shell inputs.
    in.setExpiryTable = [&](const QList<int32_t>& expiries) { handedOn = expiries; };
    LocalDbShell::SetInputs(in);
    QHash<QByteArray, QByteArray> securities, contracts;
    EXPECT_EQ(Db().CollectContractSymbols(&securities, &contracts, 1001), 0);
    // The symbol of the "GS" record goes to one table and the symbols of the other eight contracts
    // to the second, where they shrink to three: USDINR, EURINR and NSE91.
    EXPECT_EQ(securities.keys(), QList<QByteArray>{"GS2030"});
    EXPECT_EQ(contracts.value("EURINR"), "EURINR");
    EXPECT_EQ(contracts.size(), 3);
    // Nine contracts share two expiry dates. Each is handed on once, the earlier first, and the
    // global list ends up with the same number.
    EXPECT_EQ(handedOn, (QList<int32_t>{kJan, kFeb}));
    EXPECT_EQ(gExpiryDateList.size(), 2);
}

TEST_F(SecurityListsTest, ShortDescriptorsWithTheirContracts) {
    CLocalDB& db = Db();
    std::vector<ContractRecord> contracts;
    std::vector<ShortDescRecord> descriptors;
    // Both tables are still empty at this point, and that has its own answer, 5.
    EXPECT_EQ(db.GetAllSD(contracts, descriptors, 1), 5);
    StoreMarket();
    StoreShortDesc(1001, "UJ");
    StoreShortDesc(9999, "GONE"); // its contract is no longer there
    StoreShortDesc(1003, "UJ82C");
    EXPECT_EQ(db.GetAllSD(contracts, descriptors, 1), 1);
    EXPECT_EQ(TokensOf(contracts), (SecurityListsTokens{1001, 1003}));
    // The descriptor without a contract is left out of both lists, so entry i of one belongs to
    // entry i of the other: "UJ82C" at index 1 goes with the call 1003.
    ASSERT_EQ(descriptors.size(), 2u);
    EXPECT_STREQ(descriptors[1].text, "UJ82C");
    EXPECT_EQ(descriptors[1].tokenKind, 2);
    EXPECT_STREQ(contracts[1].optionType, "CE");
    EXPECT_STREQ(contracts[1].securityName, ""); // not a field of this list

    // Two descriptors of one text in a row: the walk stops at the second.
    StoreShortDesc(1004, "UJ82C");
    // In text order the walk meets GONE, UJ, UJ82C, UJ82C, UJ83C. It stops at the repeated text
    // with 0 instead of 1, so 1005 is not reached, and what was gathered before the stop stays in
    // the lists.
    StoreShortDesc(1005, "UJ83C");
    contracts.clear();
    descriptors.clear();
    EXPECT_EQ(db.GetAllSD(contracts, descriptors, 1), 0);
    EXPECT_EQ(TokensOf(contracts), (SecurityListsTokens{1001, 1003}));

    // Either lock refused lists nothing and says so (the descriptors' lock used to answer 0).
    contracts.clear();
    descriptors.clear();
    {
        // The block ends this lock before the next one is set up, so each call meets a single
        // refused lock: first the descriptors in slot 1, then the contracts in the common
        // database.
        LockHeldElsewhere refused(IdvRec::SHORT_DESC, LockHeldElsewhere::Reading, 1);
        EXPECT_EQ(db.GetAllSD(contracts, descriptors, 1), -3);
    }
    {
        LockHeldElsewhere refused(ComRec::SECURITY, LockHeldElsewhere::Reading);
        EXPECT_EQ(db.GetAllSD(contracts, descriptors, 1), -3);
    }
    // Checked after both calls: a refusal on one table must not leave entries from the other
    // behind.
    EXPECT_TRUE(contracts.empty());
    EXPECT_TRUE(descriptors.empty());
}
