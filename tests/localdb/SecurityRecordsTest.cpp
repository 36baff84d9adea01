// Contract records: reads by token, descriptor, code and symbol, the whole-table read, the
// corporate-action flags and the ticker bits.

#include "localdb/LocalDB.h"
#include "localdb/MarketInfoRecords.h"
#include "localdb/RecordKeys.h"
#include "platform/fault/FaultInjection.h"
#include "services/ExchangeTime.h"
#include "tests/localdb/ReferenceDbFixture.h"

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <utility>

namespace {

// Fixture for the contract-record tests: it adds a key builder and three expiry dates to the
// reference database, and undoes the clock that the corporate-action test replaces.
class SecurityRecordsTest : public ReferenceDbFixture {
protected:
    // The clock is set through a static call and so outlives a test. Handing it an empty function
    // here, even after a failed assertion, keeps the fixed time of one test out of the next.
    void TearDown() override {
        ExchangeTime::SetClock({});
        ReferenceDbFixture::TearDown();
    }

    // The defaults describe a future with no strike and level -1. That level matters:
    // GetSecRecordByDescriptor reads it as the highest level, while the exact reads and the status
    // read take it literally and find nothing. Pass 0 to name a plain contract exactly.
    static ContractKey Key(const char* instrument, const char* symbol, int32_t expiry,
                           int32_t strike = -1, const char* optionType = "XX",
                           int16_t caLevel = -1) {
        ContractKey k{};
        SetFieldText(k.instrumentName, instrument);
        SetFieldText(k.symbol, symbol);
        SetFieldText(k.series, "XX");
        k.expiryDate = expiry;
        k.strikePrice = strike;
        SetFieldText(k.optionType, optionType);
        k.caLevel = caLevel;
        return k;
    }
    // Rising dates. One test stores January and March only and asks for February, so that a search
    // lands on a neighbour.
    const int32_t kJan = Expiry(2022, 1, 27);
    const int32_t kFeb = Expiry(2022, 2, 24);
    const int32_t kMar = Expiry(2022, 3, 29);
};

// A record whose every byte is the sentinel, to see which fields an operation copies.
constexpr unsigned char kSentinel = 0x5A;
// The fill covers the whole struct, so a comparison over sizeof shows a write to any byte, not
// just to the fields listed below.
ContractRecord Sentinel() {
    ContractRecord r;
    std::memset(&r, kSentinel, sizeof r);
    return r;
}

// One field of ContractRecord as raw bytes. Text is compared up to its terminator, the rest over
// the full width.
struct FieldSpan {
    const char* name;
    size_t offset;
    size_t width;
    bool text;
};
// Offsets are written by hand and must follow the layout of ContractRecord: series, for instance,
// ends at 26 + 3 = 29 and expiry starts at 32. The names are matched against the sets in the test
// below; a name misspelt there would make its field count as one that must stay untouched.
constexpr FieldSpan kFields[] = {
    {"token", 0, 4, false},
    {"assetToken", 4, 4, false},
    {"instrument", 8, 7, true},
    {"symbol", 15, 11, true},
    {"series", 26, 3, true},
    {"expiry", 32, 4, false},
    {"strike", 36, 4, false},
    {"optionType", 40, 3, true},
    {"status1", 54, 2, false},
    {"ipDate", 72, 4, false},
    {"lastTradingDate", 76, 4, false},
    {"tickerBits", 168, 2, false},
    {"securityName", 189, 26, true},
    {"multiplier", 276, 4, false},
    {"decimals", 280, 2, false},
    {"symbolCode", 282, 11, true},
};

} // namespace

// Each read is wrapped in one signature and run three times over a sentinel record: for a stored
// token, an unknown one and a refused lock. A field it copies must equal the stored one, and a
// listed field it does not copy must still hold the sentinel.
TEST_F(SecurityRecordsTest, ReadsByTokenAnswerFoundMissingAndRefusedAndCopyOnlyTheirFields) {
    ContractRecord stored = Contract(1001, "FUTCUR", "USDINR", kJan);
    stored.interestPaymentDate = 77;
    stored.tickerBits = 9;
    stored.marketTypes[0].status = 3;
    SetFieldText(stored.securityName, "USDINRJAN");
    Store(stored);

    using Op = std::function<int16_t(int32_t, ContractRecord*)>;
    CLocalDB& db = Db();
    struct Row {
        const char* name;
        Op op;
        // The answer for an unknown token, which differs between the reads: the first two give 1,
        // the others -2.
        int16_t missing;
        std::set<std::string> copied;
    };
    const std::set<std::string> descriptor = {"token",  "instrument", "symbol",    "series",
                                              "expiry", "strike",     "optionType"};
    // Takes its set by value and adds the descriptor's names to it, so the shared descriptor set
    // stays unchanged from row to row.
    auto with = [&](std::set<std::string> more) {
        more.insert(descriptor.begin(), descriptor.end());
        return more;
    };
    const Row rows[] = {
        {"GetSecInfo", [&](int32_t t, ContractRecord* r) { return db.GetSecInfo(t, r); }, 1,
         with({"tickerBits", "ipDate", "symbolCode"})},
        {"GetSecInfobLock",
         [&](int32_t t, ContractRecord* r) { return db.GetSecInfobLock(t, r, 1); }, 1,
         with({"tickerBits", "decimals"})},
        {"GetSecurityData",
         [&](int32_t t, ContractRecord* r) { return db.GetSecurityData(t, r); },
         -2,
         {"instrument", "symbol", "series", "optionType", "expiry", "strike", "securityName",
          "status1"}},
        {"GetSecurityDataFromToken",
         [&](int32_t t, ContractRecord* r) { return db.GetSecurityDataFromToken(t, r); },
         -2,
         {"assetToken", "strike", "lastTradingDate", "expiry", "optionType", "symbol"}},
        {"GetSecInfoFields",
         [&](int32_t t, ContractRecord* r) { return db.GetSecInfoFields(t, r); },
         -2,
         {"assetToken", "strike", "lastTradingDate", "expiry"}},
        {"GetAssetTokenWithStrike",
         [&](int32_t t, ContractRecord* r) { return db.GetAssetTokenWithStrike(t, r); },
         -2,
         {"assetToken", "strike"}},
        {"GetSecNameByToken",
         [&](int32_t t, ContractRecord* r) { return db.GetSecNameByToken(t, r); }, -2, descriptor},
        {"GetSecRecordByToken",
         [&](int32_t t, ContractRecord* r) { return db.GetSecRecordByToken(t, r); }, -2,
         with({"assetToken", "status1", "ipDate", "lastTradingDate", "tickerBits", "securityName",
               "multiplier", "decimals", "symbolCode"})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ContractRecord out = Sentinel();
        ASSERT_EQ(row.op(1001, &out), 0);
        const auto* got = reinterpret_cast<const unsigned char*>(&out);
        const auto* want = reinterpret_cast<const unsigned char*>(&stored);
        for (const FieldSpan& f : kFields) {
            SCOPED_TRACE(f.name);
            if (!row.copied.count(f.name)) {
                for (size_t i = 0; i < f.width; ++i)
                    EXPECT_EQ(got[f.offset + i], kSentinel);
            } else if (f.text) {
                // Only the text up to the terminator has to agree; bytes behind it in the field
                // may differ.
                EXPECT_STREQ(reinterpret_cast<const char*>(got + f.offset),
                             reinterpret_cast<const char*>(want + f.offset));
            } else {
                EXPECT_EQ(std::memcmp(got + f.offset, want + f.offset, f.width), 0);
            }
        }
        // Missing and refused leave the caller's record as it was.
        out = Sentinel();
        // The record is not refilled between the unknown token and the refused lock, so the single
        // comparison after them covers both calls.
        EXPECT_EQ(row.op(1002, &out), row.missing);
        {
            // The inner scope gives the lock back before the next row, whose first read must
            // succeed.
            LockHeldElsewhere refused(ComRec::SECURITY, LockHeldElsewhere::Reading);
            EXPECT_EQ(row.op(1001, &out), -3);
        }
        const ContractRecord untouched = Sentinel();
        EXPECT_EQ(std::memcmp(&out, &untouched, sizeof out), 0);
    }

    // The validity tests and the ticker bits.
    EXPECT_EQ(db.IsSecurityValid(1001), 0);
    EXPECT_EQ(db.IsSecurityValid(1002), -2);
    EXPECT_EQ(db.IsSecurityValidInTxn(1001, 1), 0);
    // Both 0 and 1 are accepted as the last argument. With 2 the answer below is -1 and not -3
    // although the lock is refused, so the argument is checked first.
    EXPECT_EQ(db.IsSecurityValidInTxn(1001, 0), 0);
    EXPECT_EQ(db.IsSecurityValidInTxn(1002, 1), -2);
    EXPECT_EQ(db.GetSecTickerBits(1001), 9);
    // An unknown token and a refused lock both answer 0, the same as a contract with no bits set.
    // The answer alone does not tell them apart.
    EXPECT_EQ(db.GetSecTickerBits(1002), 0);
    {
        LockHeldElsewhere refused(ComRec::SECURITY, LockHeldElsewhere::Reading);
        EXPECT_EQ(db.IsSecurityValid(1001), -3);
        EXPECT_EQ(db.IsSecurityValidInTxn(1001, 2), -1); // no database call at all
        EXPECT_EQ(db.GetSecTickerBits(1001), 0);
    }
    // Without its own lock the read runs inside the caller's.
    ASSERT_EQ(db.LockRecType(ComRec::SECURITY, "r", -1), 0);
    ContractRecord out{};
    EXPECT_EQ(db.GetSecInfobLock(1001, &out, 0), 0);
    EXPECT_EQ(out.priceDecimals, 4);
    EXPECT_EQ(db.FreeRecType(ComRec::SECURITY, -1), 0);
}

// The read goes in two steps: contract to asset token, then asset token to the market picture with
// book type 1. Each step can miss or be refused separately, and the output record shows how far
// the read came.
TEST_F(SecurityRecordsTest, TheLastPriceOfAContractsAssetFromItsNormalBook) {
    CLocalDB& db = Db();
    // Token 1001 gets asset 7 and January, 1002 gets asset 8 and February. Only asset 7 receives a
    // market picture.
    for (const auto& [token, asset] : {std::pair{1001, 7}, {1002, 8}}) {
        ContractRecord future = Contract(token, "FUTCUR", "USDINR", token == 1001 ? kJan : kFeb);
        future.assetToken = asset;
        Store(future);
    }
    // The asset's normal book, and another book of it that the read passes over.
    MktInfoRecord book{};
    book.token = 7;
    book.bookType = 1;
    // The book is found with number 4, whereas the miss further down leaves 0 in this field, so
    // the auction number does not have to match.
    book.auctionNumber = 4;
    book.lastTradedPrice = 830000000;
    book.closingPrice = 820000000;
    Store(ComRec::MKT_INFO, book);
    // Same asset, other book type, price 1: a read that picked this record would return 1 in place
    // of 830000000.
    book.bookType = 2;
    book.lastTradedPrice = 1;
    Store(ComRec::MKT_INFO, book);

    MktInfoRecord out{};
    EXPECT_EQ(db.GetAssetTokenWithLTP(1001, &out), 0);
    EXPECT_EQ(out.token, 7);
    EXPECT_EQ(out.bookType, 1);
    EXPECT_EQ(out.auctionNumber, 4);
    EXPECT_EQ(out.lastTradedPrice, 830000000);
    EXPECT_EQ(out.closingPrice, 0); // nothing else is copied

    // Asset 8 has no picture: out names its book, its price left as it was.
    out = {};
    // The values 9 and 5 are planted to separate the two effects of a miss: the auction number is
    // reset to 0, the price is left alone.
    out.auctionNumber = 9;
    out.lastTradedPrice = 5;
    EXPECT_EQ(db.GetAssetTokenWithLTP(1002, &out), -2);
    EXPECT_EQ(out.token, 8);
    EXPECT_EQ(out.bookType, 1);
    EXPECT_EQ(out.auctionNumber, 0);
    EXPECT_EQ(out.lastTradedPrice, 5);
    // No such contract, or either lock refused: nothing written.
    out = {};
    EXPECT_EQ(db.GetAssetTokenWithLTP(1003, &out), -2);
    // Contract and market records are locked separately, and refusal of either gives the same -3;
    // the printed type tells which one failed.
    for (const int32_t type : {ComRec::SECURITY, ComRec::MKT_INFO}) {
        LockHeldElsewhere refused(type, LockHeldElsewhere::Reading);
        EXPECT_EQ(db.GetAssetTokenWithLTP(1001, &out), -3) << type;
    }
    EXPECT_EQ(out.token, 0);
    EXPECT_EQ(out.lastTradedPrice, 0);
}

// In key order the records are January level 0, January level 5, March, then the option.
// Descriptor reads take the record at or before the key and then compare everything except the
// level, so a neighbouring contract is turned down but a lower level of the same contract is
// accepted.
TEST_F(SecurityRecordsTest, DescriptorReadsTakeTheHighestLevelAndRefuseTheWrongNeighbour) {
    Store(Contract(1001, "FUTCUR", "USDINR", kJan, -1, "XX", 0));
    Store(Contract(1002, "FUTCUR", "USDINR", kJan, -1, "XX", 5));
    Store(Contract(1003, "FUTCUR", "USDINR", kMar));
    Store(Contract(1004, "OPTCUR", "USDINR", kJan, 742500000, "CE"));
    CLocalDB& db = Db();

    // The status read takes the level as it is: -1 lies before every level of the contract.
    struct Case {
        const char* what;
        ContractKey key;
        int16_t result;
        int32_t token;
        int16_t statusResult;
        int32_t statusToken;
    };
    // Level 3 falls between the stored levels 0 and 5, so the search stops at level 0, token 1001.
    // The February key stops at January level 5, token 1002, whose expiry differs, hence -2.
    // Strike 742600000 stops at 742500000 and fails in the same way.
    const Case cases[] = {
        {"level -1 reads as 99: the highest level", Key("FUTCUR", "USDINR", kJan), 0, 1002, -2, 0},
        {"level 5", Key("FUTCUR", "USDINR", kJan, -1, "XX", 5), 0, 1002, 0, 1002},
        {"level 3: the nearest lower level", Key("FUTCUR", "USDINR", kJan, -1, "XX", 3), 0, 1001, 0,
         1001},
        {"level 120 reads as 99", Key("FUTCUR", "USDINR", kJan, -1, "XX", 120), 0, 1002, 0, 1002},
        {"an expiry between two contracts lands on the earlier one and is refused",
         Key("FUTCUR", "USDINR", kFeb), -2, 0, -2, 0},
        {"another strike of the option", Key("OPTCUR", "USDINR", kJan, 742600000, "CE", 0), -2, 0,
         -2, 0},
        {"the option", Key("OPTCUR", "USDINR", kJan, 742500000, "CE", 0), 0, 1004, 0, 1004},
        {"before every record", Key("AAAAAA", "USDINR", kJan), -2, 0, -2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ContractRecord out{};
        EXPECT_EQ(db.GetSecRecordByDescriptor(c.key, &out, 1), c.result);
        EXPECT_EQ(out.token, c.token);
        // Planted so that the zeroing on a miss can be seen; the record would otherwise hold 0
        // already.
        out.token = 77;
        EXPECT_EQ(db.LDBSecurityStatusInfo(&c.key, &out), c.statusResult);
        EXPECT_EQ(out.token, c.statusToken); // zeroed when nothing matched
    }

    // The exact reads take the level as it is: -1 names no record.
    int32_t token = 55, date = 55;
    EXPECT_EQ(db.GetSecurityToken(Key("FUTCUR", "USDINR", kJan), &token), -2);
    EXPECT_EQ(token, 0);
    EXPECT_EQ(db.GetSecurityToken(Key("FUTCUR", "USDINR", kJan, -1, "XX", 5), &token), 0);
    EXPECT_EQ(token, 1002);
    EXPECT_EQ(db.GetSecLastTradeDate(Key("FUTCUR", "USDINR", kMar, -1, "XX", 0), &date), 0);
    // The stored last trading date is one day, 86400 seconds, before the expiry.
    EXPECT_EQ(date, kMar - 86400);
    ContractKey missing = Key("FUTCUR", "USDINR", kFeb, -1, "XX", 0);
    ContractRecord out{};
    EXPECT_EQ(db.ReadSecurityInfoByInstru(&missing, &out), 1);

    // The unchecked reads hand over the neighbour; the caller's comparison tells.
    EXPECT_EQ(db.GetSecurityForNetPos(missing, &out), 0);
    EXPECT_EQ(out.token, 1002);
    // Here 1 means a match and 0 a difference, the reverse of the reads, where 0 is success. A
    // caller of the unchecked reads needs this test before using the record.
    EXPECT_EQ(db.SecRecordMatchesKey(&missing, &out), 0);
    EXPECT_EQ(db.GetSecurityStatus(&missing, &out), 0);
    EXPECT_EQ(out.token, 1002);
    out = {};
    EXPECT_EQ(db.SecInfoExists(missing, &out), 0); // at or after: the March future
    EXPECT_EQ(out.token, 1003);
    EXPECT_EQ(out.symbol[0], 'U');
    // This key sorts behind every stored record, so there is nothing at or after it.
    EXPECT_EQ(db.SecInfoExists(Key("ZZZZZZ", "USDINR", kJan), &out), 1);

    // The comparison leaves the level out.
    const ContractRecord level5 = Contract(1002, "FUTCUR", "USDINR", kJan, -1, "XX", 5);
    const ContractKey level0 = Key("FUTCUR", "USDINR", kJan, -1, "XX", 0);
    EXPECT_EQ(db.SecRecordMatchesKey(&level0, &level5), 1);

    LockHeldElsewhere refused(ComRec::SECURITY, LockHeldElsewhere::Reading);
    token = 55;
    // Token 9 shows which reads touch the output before they have the lock: the first leaves it,
    // the status read clears it.
    out = Contract(9, "X", "X", 1);
    EXPECT_EQ(db.GetSecRecordByDescriptor(level0, &out, 1), -3);
    EXPECT_EQ(out.token, 9);
    EXPECT_EQ(db.GetSecurityToken(level0, &token), -3);
    EXPECT_EQ(token, 55);
    EXPECT_EQ(db.LDBSecurityStatusInfo(&level0, &out), -3);
    EXPECT_EQ(out.token, 0); // zeroed before the lock
}

TEST_F(SecurityRecordsTest, CodeAndSymbolReads) {
    ContractRecord asset = Contract(900, "FUTIRT", "GS2030", kJan);
    SetFieldText(asset.series, "GS");
    asset.priceDecimals = 2;
    asset.multiplier = 2000;
    Store(asset);
    ContractRecord future = Contract(1001, "FUTCUR", "USDINR", kJan);
    future.assetToken = 7;
    Store(future);
    CLocalDB& db = Db();

    // By code: the first ten characters without trailing blanks; 7 and 1000 when not found.
    struct CodeCase {
        const char* code;
        int16_t decimals;
        int32_t multiplier;
    };
    // "GS2030    XY" is cut to ten characters, which drops XY, and then loses its four blanks,
    // leaving "GS2030".
    for (const CodeCase& c : {CodeCase{"GS2030", 2, 2000}, CodeCase{"GS2030    ", 2, 2000},
                              CodeCase{"GS2030    XY", 2, 2000}, CodeCase{"EURINR", 7, 1000}}) {
        SCOPED_TRACE(c.code);
        ContractRecord out{};
        EXPECT_EQ(db.GetSecRecordByCode(c.code, &out), c.decimals);
        EXPECT_EQ(out.multiplier, c.multiplier);
    }
    {
        LockHeldElsewhere refused(ComRec::SECURITY, LockHeldElsewhere::Reading);
        ContractRecord out{};
        // A refused lock looks just like an unknown code: 7 and 1000 again.
        EXPECT_EQ(db.GetSecRecordByCode("GS2030", &out), 7);
        EXPECT_EQ(out.multiplier, 1000);
    }

    // By symbol and series.
    SymbolSeriesKey gs{}, xx{}, none{};
    SetFieldText(gs.symbol, "GS2030");
    SetFieldText(gs.series, "GS");
    SetFieldText(xx.symbol, "USDINR");
    SetFieldText(xx.series, "XX");
    // "ZZZ" sorts after both stored symbols, so a search at or after it finds nothing.
    SetFieldText(none.symbol, "ZZZ");
    int32_t token = 5;
    char instrument[7] = {};
    ContractRecord out{};
    EXPECT_EQ(db.GetTokenNo(gs, &token), 0);
    EXPECT_EQ(token, 900);
    EXPECT_EQ(db.GetTokenNo(none, &token), -2);
    EXPECT_EQ(token, 0);
    EXPECT_EQ(db.GetInstrument(xx, instrument), 0);
    EXPECT_STREQ(instrument, "FUTCUR");
    EXPECT_EQ(db.GetCMSecurityInfo(gs, &out), 0);
    EXPECT_EQ(out.token, 900);
    EXPECT_EQ(db.GetCMSecurityInfo(none, &out), -2);
    EXPECT_EQ(db.SymbolExists("USDINR"), 1); // with the series "XX"
    // GS2030 is stored, but with series "GS", and so does not count here. A refused lock also
    // gives 0, as the end of the test shows.
    EXPECT_EQ(db.SymbolExists("GS2030"), 0);
    // An asset's symbol passes; a contract's does not; nothing at or after answers 1.
    EXPECT_EQ(db.CheckSymbolInLDB(gs), 0);
    EXPECT_EQ(db.CheckSymbolInLDB(xx), -1);
    EXPECT_EQ(db.CheckSymbolInLDB(none), 1);
    // The 8-byte key: asset token, then token.
    EXPECT_EQ(db.GetSecTokenByKey8(7, 1001, 0, &token), 0);
    EXPECT_EQ(token, 1001);
    // Asset 7 exists but has no contract 1002; both halves of the key must match.
    EXPECT_EQ(db.GetSecTokenByKey8(7, 1002, 0, &token), -2);

    LockHeldElsewhere refused(ComRec::SECURITY, LockHeldElsewhere::Reading);
    token = 5;
    EXPECT_EQ(db.GetTokenNo(gs, &token), -3);
    EXPECT_EQ(token, 5);
    EXPECT_EQ(db.SymbolExists("USDINR"), 0);
    EXPECT_EQ(db.CheckSymbolInLDB(gs), -3);
}

// The vector grows in blocks of 5000 and its unused tail is zeroed, so the return value, not the
// vector's size, is the number of contracts.
TEST_F(SecurityRecordsTest, WholeTableReadGrowsByFiveThousandAndEmptyTest) {
    CLocalDB& db = Db();
    EXPECT_EQ(db.IsSecurityTableEmpty(), -2);
    std::vector<ContractRecord> table;
    EXPECT_EQ(db.ReadAllSecRecords(table), 0);
    EXPECT_EQ(table.size(), 5000u);

    const DbTaskBlock& b = Block(-1);
    ASSERT_EQ(zdb::TrBegin("fill", b.task), zdb::kOkay);
    // 1001 to 6001 inclusive is one contract more than a block holds, which forces a second block.
    // Adding the token to the expiry gives each contract its own key and makes record order follow
    // token order.
    for (int32_t t = 1001; t <= 6001; ++t)
        Store(Contract(t, "FUTCUR", "USDINR", kJan + t)); // 5001 contracts
    ASSERT_EQ(zdb::TrEnd(b.task), zdb::kOkay);
    EXPECT_EQ(db.IsSecurityTableEmpty(), 0);

    table.clear();
    EXPECT_EQ(db.ReadAllSecRecords(table), 5001);
    EXPECT_EQ(table.size(), 10000u);
    EXPECT_EQ(table[0].token, 1001); // record order
    EXPECT_EQ(table[5000].token, 6001);
    EXPECT_EQ(table[5001].token, 0);
    EXPECT_EQ(table[9999].token, 0);

    // Stepping on along the token key from where a read left the task.
    ContractRecord out{};
    // This read sets the position that the next two calls step on from, so no other read of
    // contracts may come between them.
    ASSERT_EQ(db.GetSecRecordByToken(6000, &out), 0);
    EXPECT_EQ(db.ReadNextSecurityInfoByToken(&out), 0);
    EXPECT_EQ(out.token, 6001);
    EXPECT_EQ(db.ReadNextSecurityInfoByToken(&out), 1);

    LockHeldElsewhere refused(ComRec::SECURITY, LockHeldElsewhere::Reading);
    std::vector<ContractRecord> none;
    // A refused lock gives 0 with one zeroed block, as an empty table does; only
    // IsSecurityTableEmpty separates the two, with -3 against -2.
    EXPECT_EQ(db.ReadAllSecRecords(none), 0);
    EXPECT_EQ(none.size(), 5000u);
    EXPECT_EQ(db.IsSecurityTableEmpty(), -3); // refused: not taken for an empty table
}

TEST_F(SecurityRecordsTest, AFailedReadIsNoEmptyTable) {
    fault::ScopedReset disarm;
    Store(Contract(1001, "FUTCUR", "USDINR", kJan));
    // Armed after the store, so that the failing step falls in the empty test. The second call
    // then succeeds, which shows that only one step failed and that the record was there.
    fault::FailOnCall("db.step", 1);
    EXPECT_EQ(Db().IsSecurityTableEmpty(), -3);
    EXPECT_EQ(Db().IsSecurityTableEmpty(), 0);
}

TEST_F(SecurityRecordsTest, CorporateActionFlagsAroundTheExDate) {
    // The first letter is C before the ex-date and X on the day; after it all is blank. The second
    // names the action, and in the flags '*' stands for several at once. The text has separate
    // places: characters 0-1 for the first indicator, 3-4 for R and 6-7 for B. The first four
    // characters are blanked beforehand, and others not written keep the caller's text.
    struct Case {
        char interestDividend;
        char rightsBonus;
        int daysToExDate; // from today
        const char* flags;
        const char* text; // the caller's text was "........"
    };
    // Take '0','3' on the day itself: R and B both apply, so the flags are "X*" and the text has
    // XR at 3 and XB at 6. An interest indicator of '3' counts only before the ex-date: with '1'
    // beside it, the day itself shows XR alone.
    const Case cases[] = {
        {'2', '1', 1, "C*  ", "CD CR..."},  {'2', '1', 0, "X*  ", "XD XR..."},
        {'2', '1', -1, "    ", "    ...."}, {'1', '0', 1, "CI  ", "CI  ...."},
        {'1', '0', 0, "XI  ", "XI  ...."},  {'3', '0', 1, "C*  ", "C*  ...."},
        {'3', '0', 0, "    ", "    ...."},  {'3', '1', 0, "XR  ", "   XR..."},
        {'0', '2', 1, "CB  ", "    ..CB"},  {'0', '3', 0, "X*  ", "   XR.XB"},
        {'0', '3', 1, "C*  ", "   CR.CB"},
    };
    // A fixed time keeps the cases independent of the day the test runs. The value is widened to
    // 64 bits before the multiplication, since the milliseconds would not fit in 32.
    ExchangeTime::SetClock(
        [] { return (qint64(HostDay(2022, 3, 10)) + 36000 + 315513000) * 1000; });
    int32_t token = 1001;
    for (const Case& c : cases) {
        // Token and expiry both move on with each case, so every contract is a new record and none
        // replaces an earlier one.
        ContractRecord r = Contract(token, "FUTCUR", "USDINR", Expiry(2022, 3, 29) + token);
        r.interestDividendIndicator = c.interestDividend;
        r.rightsBonusIndicator = c.rightsBonus;
        r.exDate = HostDay(2022, 3, 10 + c.daysToExDate);
        Store(r);
        SCOPED_TRACE(std::string(1, c.interestDividend) + c.rightsBonus + " days " +
                     std::to_string(c.daysToExDate));
        char flags[5] = "????";
        char text[9] = "........";
        EXPECT_EQ(Db().GetCorpActionFlags(token, flags), 0);
        EXPECT_STREQ(flags, c.flags);
        EXPECT_EQ(Db().GetCorpActionText(token, text), 0);
        EXPECT_STREQ(text, c.text);
        ++token;
    }
    // No ex-date: no flags.
    ContractRecord r = Contract(token, "FUTCUR", "USDINR", Expiry(2022, 3, 29) + token);
    r.interestDividendIndicator = '1';
    Store(r);
    char flags[5] = "????";
    EXPECT_EQ(Db().GetCorpActionFlags(token, flags), 0);
    EXPECT_STREQ(flags, "    ");
    // Refilled because the call before blanked it; an unknown token must leave the caller's flags
    // as they are.
    strcpy(flags, "????");
    EXPECT_EQ(Db().GetCorpActionFlags(99999, flags), -2);
    EXPECT_STREQ(flags, "????");
}

TEST_F(SecurityRecordsTest, TickerBitsAreRewrittenInTheRecord) {
    Store(Contract(1001, "FUTCUR", "USDINR", kJan));
    // WriteSecInfo gets this struct by bare address, so the compiler does not check that order and
    // widths of the fields are those it reads.
    struct Item {
        int32_t token;
        int16_t bits;
    } item{1001, 6};
    CLocalDB& db = Db();
    EXPECT_EQ(db.WriteSecInfo(1001, 0, &item), 0);
    EXPECT_EQ(db.GetSecTickerBits(1001), 6);
    // The item still carries token 1001, which exists; the answer 1 shows that the token argument
    // selects the record.
    EXPECT_EQ(db.WriteSecInfo(1002, 0, &item), 1);
    // A new value for the refused write, so that reading 6 afterwards proves nothing was stored.
    item.bits = 15;
    {
        LockHeldElsewhere refused(ComRec::SECURITY, LockHeldElsewhere::Writing);
        EXPECT_EQ(db.WriteSecInfo(1001, 0, &item), -3);
    }
    EXPECT_EQ(db.GetSecTickerBits(1001), 6);
    EXPECT_EQ(zdb::TransactionLabel(Block(-1).task), "");
}
