// The portfolio records: the user's portfolios kept by the set-up page and the exchange's stored
// from the host's download, read as runs of one name.

#include "localdb/PortfolioRecords.h"
#include "protocol/Wire.h"
#include "tests/localdb/ReferenceDbFixture.h"

#include <string>
#include <vector>

namespace {

// Checks how portfolios are stored as one record per token and read back as runs of neighbouring
// records that share a name. Most tests fill slot 1 through the helpers, call one operation and
// then compare names, tokens or counts. The result code of a run depends on what stopped it,
// another name or the end of the key, so the place of a portfolio among the others decides the
// expected value. The later tests add the host's download with its update times, the join with the
// contract table and a save that is rolled back.
class PortfolioRecordsTest : public ReferenceDbFixture {
protected:
    // The defaults describe a user's entry without an update time; tests name only what differs.
    static PortfolioRecord Entry(const char* name, int32_t token, char type = kUserPortfolio,
                                 int32_t updateTime = 0, int16_t listKind = 1) {
        PortfolioRecord r{};
        SetFieldText(r.name, name);
        r.type = type;
        r.token = token;
        r.listKind = listKind;
        r.updateTime = updateTime;
        return r;
    }
    static PortfolioKey Key(const char* name) {
        PortfolioKey k{};
        SetFieldText(k.name, name);
        k.type = kUserPortfolio;
        return k;
    }
    static void Add(const char* name, std::initializer_list<int32_t> tokens,
                    char type = kUserPortfolio, int32_t updateTime = 0) {
        for (int32_t token : tokens) {
            // The assertion is fatal for this helper only: after a failed add Add() returns, and
            // the calling test goes on with fewer records.
            const PortfolioRecord r = Entry(name, token, type, updateTime);
            ASSERT_EQ(Db().AddPortfRecord(&r, 1), 0);
        }
    }
    // A download entry as the host sends it.
    static ExchPortfEntry Download(const char* name, int32_t token, int32_t time, char flag = 'N') {
        // Unlike a stored record, the entry holds its numbers as wire bytes and its name padded,
        // so they go through the wire helpers. Flag 'N' stores the entry and 'Y' deletes it.
        ExchPortfEntry e{};
        SetPaddedText(e.name, name);
        Wire::PutU32(e.token, uint32_t(token));
        Wire::PutU32(e.updateTime, uint32_t(time));
        e.deleteFlag = flag;
        e.spare = ' ';
        return e;
    }
    // The portfolio's tokens in key order.
    static std::vector<int32_t> Tokens(const char* name) {
        std::vector<PortfolioRecord> list;
        // The result code is dropped, so a portfolio that does not exist simply gives an empty
        // list.
        Db().ReadPortfolioEntries(Key(name), list, 1);
        std::vector<int32_t> tokens;
        for (const PortfolioRecord& r : list)
            tokens.push_back(r.token);
        return tokens;
    }
    static std::vector<std::string> Names() {
        std::vector<PortfolioRecord> list;
        Db().GetPortfolioNames(list, 1);
        std::vector<std::string> names;
        // The type is appended as a letter, so "AUTOU" is the user's portfolio AUTO and "MAJORSE"
        // the exchange's MAJORS.
        for (const PortfolioRecord& r : list)
            names.push_back(std::string(r.name) + r.type);
        return names;
    }
};

TEST_F(PortfolioRecordsTest, NamesEntriesAndRunsOfOneName) {
    std::vector<PortfolioRecord> list;
    EXPECT_EQ(Db().GetPortfolioNames(list, 1), 4); // empty table
    PortfolioRecord first{};
    EXPECT_EQ(Db().GetPortfolioInfo(&first, 1), 1);
    EXPECT_EQ(Db().IsPortfolioTableEmpty(1), -2);

    // BANKS is stored before AUTO, so the order checked below comes from the key and not from the
    // order of adding.
    Add("BANKS", {1001, 1002, 1003});
    Add("AUTO", {1004, 1005});
    EXPECT_EQ(Db().IsPortfolioTableEmpty(1), 0);
    // The list is complete here; -2 says that the walk reached the end of the key, while 4 above
    // meant nothing was found.
    EXPECT_EQ(Db().GetPortfolioNames(list, 1), -2);
    EXPECT_EQ(Names(), (std::vector<std::string>{"AUTOU", "BANKSU"}));
    EXPECT_EQ(Db().GetPortfolioInfo(&first, 1), 0);
    EXPECT_STREQ(first.name, "AUTO");

    EXPECT_EQ(Tokens("BANKS"), (std::vector<int32_t>{1001, 1002, 1003}));
    // Cleared before each read, so that the size checked counts that read alone.
    list.clear();
    EXPECT_EQ(Db().ReadPortfolioEntries(Key("AUTO"), list, 1), 0); // BANKS follows
    EXPECT_EQ(list.size(), 2u);
    list.clear();
    EXPECT_EQ(Db().ReadPortfolioEntries(Key("BANKS"), list, 1), -2); // the end of the key
    list.clear();
    EXPECT_EQ(Db().ReadPortfolioEntries(Key("NONE"), list, 1), 4);
    EXPECT_TRUE(list.empty());

    // Only the leading portfolio is read from the first key.
    EXPECT_EQ(Db().ReadMultiplePortf(Key("BANKS"), list, 1), 0);
    EXPECT_TRUE(list.empty());
    // A name in lower case still matches AUTO, the first portfolio in the key, whereas BANKS,
    // being second, gave an empty list with the same result 0.
    EXPECT_EQ(Db().ReadMultiplePortf(Key("auto"), list, 1), 0);
    EXPECT_EQ(list.size(), 2u);

    list.clear();
    EXPECT_EQ(Db().GetTotalPortfSecurities(Key("AUTO"), list, 1), 0);
    EXPECT_EQ(list.size(), 2u);
    list.clear();
    // The end of the key is reported as 1 here, not as the -2 of ReadPortfolioEntries; callers of
    // the two must test for different values.
    EXPECT_EQ(Db().GetTotalPortfSecurities(Key("BANKS"), list, 1), 1);
    EXPECT_EQ(list.size(), 3u);
}

TEST_F(PortfolioRecordsTest, AReadStopsRightAfter499Entries) {
    std::vector<PortfolioRecord> many;
    for (int32_t t = 0; t < 499; ++t)
        many.push_back(Entry("BIG", 2000 + t));
    ASSERT_EQ(Db().AddPortfRecords(many, 1), 0);
    std::vector<PortfolioRecord> list;
    // The table holds exactly 499 entries, yet the result is -6 and not -2: the limit stops the
    // read before it looks for a further record. A full list therefore does not say whether more
    // would follow.
    EXPECT_EQ(Db().ReadPortfolioEntries(Key("BIG"), list, 1), -6);
    EXPECT_EQ(list.size(), 499u);
}

TEST_F(PortfolioRecordsTest, ExistsFillsTheRecordOrZeroesIt) {
    Add("BANKS", {1001});
    PortfolioRecord r;
    // Filled with a pattern first, so that the zeros found after a failed search must have been
    // written by the call.
    std::memset(&r, 0x55, sizeof r);
    EXPECT_EQ(Db().PortfolioExists(Key("BANKS"), &r, 1), 0);
    EXPECT_EQ(r.token, 1001);
    EXPECT_EQ(r.listKind, 1);
    std::memset(&r, 0x55, sizeof r);
    EXPECT_EQ(Db().PortfolioExists(Key("NONE"), &r, 1), -2);
    const PortfolioRecord zero{};
    EXPECT_EQ(std::memcmp(&r, &zero, sizeof r), 0);
}

TEST_F(PortfolioRecordsTest, ARefusedLockIsNeitherExistsNorAdded) {
    Add("BANKS", {1001});
    {
        LockHeldElsewhere refused(IdvRec::PORTFOLIO, LockHeldElsewhere::Reading, 1);
        PortfolioRecord r{};
        EXPECT_EQ(Db().PortfolioExists(Key("NEW"), &r, 1), -3);
        // Any value but 0 will do: the check below shows that a refused lock also sets the time to
        // 0.
        int32_t time = 7;
        EXPECT_EQ(Db().GetPortfUpdateTime(&time, 1), -3);
        EXPECT_EQ(time, 0);
    }
    {
        LockHeldElsewhere refused(IdvRec::PORTFOLIO, LockHeldElsewhere::Writing, 1);
        const PortfolioRecord r = Entry("NEW", 1002);
        EXPECT_EQ(Db().AddPortfRecord(&r, 1), -3);
        EXPECT_EQ(Db().DeleteLDBPortfRecord(Key("BANKS"), 1), -3);
    }
    // Both locks are gone by now; the one record is BANKS, neither deleted nor joined by NEW.
    EXPECT_EQ(Count(IdvRec::PORTFOLIO, 1), 1);
}

TEST_F(PortfolioRecordsTest, DeletingAPortfolioTakesOnlyItsRun) {
    Add("AUTO", {1004, 1005});
    Add("BANKS", {1001, 1002});
    // BANKSX starts with the whole name BANKS and follows it in the key, so a comparison by prefix
    // would delete it too.
    Add("BANKSX", {1003});
    EXPECT_EQ(Db().DeleteLDBPortfRecord(Key("NONE"), 1), 4);
    EXPECT_EQ(Db().DeleteLDBPortfRecord(Key("BANK"), 1), 4); // a prefix is another name
    // 2 + 2 + 1 records: the two deletes that found no portfolio removed nothing.
    EXPECT_EQ(Count(IdvRec::PORTFOLIO, 1), 5);
    EXPECT_EQ(Db().DeleteLDBPortfRecord(Key("BANKS"), 1), 0); // BANKSX follows
    EXPECT_EQ(Names(), (std::vector<std::string>{"AUTOU", "BANKSXU"}));
    // Both 0 and 1 mean that the run was deleted; 1 only says that no other portfolio came after
    // it.
    EXPECT_EQ(Db().DeleteLDBPortfRecord(Key("BANKSX"), 1), 1); // the end of the key
    EXPECT_EQ(Count(IdvRec::PORTFOLIO, 1), 2);
}

TEST_F(PortfolioRecordsTest, ADeletedContractLeavesEveryPortfolio) {
    Add("AUTO", {1004, 1005});
    // Token 1005 is in both portfolios, so the delete has to go on past the first one it finds.
    Add("BANKS", {1005, 1001});
    EXPECT_EQ(Db().DeletePortfEntriesByToken(1005, 1), 0);
    EXPECT_EQ(Tokens("AUTO"), (std::vector<int32_t>{1004}));
    EXPECT_EQ(Tokens("BANKS"), (std::vector<int32_t>{1001}));
}

TEST_F(PortfolioRecordsTest, CarryingOverSkipsTheExchangesPortfoliosOfSlotOne) {
    // The exchange's entry stands between two of the user's, which shows that it is passed over
    // without ending the copy. The result is still 0, so a caller does not learn of the skip.
    const std::vector<PortfolioRecord> old = {
        Entry("MINE", 1001), Entry("EXCH", 1002, kExchangePortfolio, 50), Entry("MINE", 1003)};
    EXPECT_EQ(Db().AddPortfRecords(old, 1), 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"MINEU"}));
    EXPECT_EQ(Tokens("MINE"), (std::vector<int32_t>{1001, 1003}));
}

TEST_F(PortfolioRecordsTest, TheDownloadStoresAndDeletesAndKeepsTheNewestTime) {
    // Starts at -1 to show that the call sets 0 when there is no time to report.
    int32_t time = -1;
    EXPECT_EQ(Db().GetPortfUpdateTime(&time, 1), -2);
    EXPECT_EQ(time, 0);

    Add("MINE", {1009}, kUserPortfolio, 900); // a user's time never counts
    const std::vector<ExchPortfEntry> first = {Download("NIFTYFX", 1001, 100),
                                               Download("NIFTYFX", 1002, 200),
                                               Download("MAJORS", 1003, 300)};
    EXPECT_EQ(Db().OnPortfResponce(first, 1), 0);
    // Two NIFTYFX entries give one name, and the user's portfolio stays beside those of the
    // exchange.
    EXPECT_EQ(Names(), (std::vector<std::string>{"MAJORSE", "MINEU", "NIFTYFXE"}));
    PortfolioNameToken key{};
    SetFieldText(key.name, "NIFTYFX");
    key.token = 1002;
    PortfolioRecord r{};
    ASSERT_EQ(Db().ReadPortFolioRecord(&key, &r, 1), 0);
    EXPECT_EQ(r.type, kExchangePortfolio);
    EXPECT_EQ(r.listKind, 1);
    EXPECT_EQ(r.updateTime, 200);
    EXPECT_EQ(Db().GetPortfUpdateTime(&time, 1), 0);
    // The newest of 100, 200 and 300; the user's 900 is left out.
    EXPECT_EQ(time, 300);

    // The record with the newest time goes; its time stays with a neighbour.
    const std::vector<ExchPortfEntry> second = {Download("MAJORS", 1003, 400, 'Y')};
    EXPECT_EQ(Db().OnPortfResponce(second, 1), 0);
    EXPECT_EQ(Tokens("MAJORS"), std::vector<int32_t>{});
    EXPECT_EQ(Db().GetPortfUpdateTime(&time, 1), 0);
    // Without the time being passed on, deleting MAJORS would let the newest time fall back from
    // 300 to 200, and the change of 400 would be forgotten.
    EXPECT_EQ(time, 400);

    std::vector<PortfolioRecord> all;
    EXPECT_EQ(Db().ReadAllExchPortfsFull(all, 1), -2);
    // The two NIFTYFX entries; the user's MINE is not among them.
    EXPECT_EQ(all.size(), 2u);
}

TEST_F(PortfolioRecordsTest, APortfolioShowsTheContractsStillListed) {
    Store(Contract(1001, "FUTCUR", "USDINR", Expiry(2027, 1, 25)));
    Store(Contract(1002, "OPTCUR", "EURINR", Expiry(2027, 1, 25), 742500000, "CE"));
    // The three entries get the kinds 2, 1 and 3, so a kind matched to the wrong contract would be
    // noticed.
    PortfolioRecord r = Entry("FX", 1001, kUserPortfolio, 0, 2);
    ASSERT_EQ(Db().AddPortfRecord(&r, 1), 0);
    r = Entry("FX", 1500, kUserPortfolio, 0, 1); // no longer listed
    ASSERT_EQ(Db().AddPortfRecord(&r, 1), 0);
    r = Entry("FX", 1002, kUserPortfolio, 0, 3);
    ASSERT_EQ(Db().AddPortfRecord(&r, 1), 0);

    std::vector<ContractRecord> contracts;
    std::vector<PortfolioRecord> kinds;
    EXPECT_EQ(Db().GetMultipleSecByPorf(Key("FX"), contracts, kinds, 1), 1);
    ASSERT_EQ(contracts.size(), 2u);
    EXPECT_EQ(contracts[0].token, 1001);
    EXPECT_EQ(contracts[1].strikePrice, 742500000);
    // Contracts and kinds run in parallel by index. The unlisted 1500 must be left out of both, or
    // the kind of 1002 would move to another place.
    ASSERT_EQ(kinds.size(), 2u);
    EXPECT_EQ(kinds[0].listKind, 2);
    EXPECT_EQ(kinds[1].listKind, 3);
    EXPECT_NE(Db().GetMultipleSecByPorf(Key("NONE"), contracts, kinds, 1), 0);
}

// The set-up page saves a portfolio as one change: the old entries go and the new come, or, when
// a write fails, the old portfolio stays whole.
TEST_F(PortfolioRecordsTest, ASaveInOneTransactionKeepsTheOldPortfolioOnFailure) {
    Add("FX", {1001, 1002});
    ASSERT_EQ(Db().BeginTransactions(1), 0);
    // 1 and not 0, because FX is the only portfolio and its run ends with the key.
    ASSERT_EQ(Db().DeleteLDBPortfRecord(Key("FX"), 1), 1);
    const PortfolioRecord a = Entry("FX", 1003);
    ASSERT_EQ(Db().AddPortfRecord(&a, 1), 0);
    // Undoes the delete as well as the add; 1001 and 1002 come back and 1003 is gone.
    ASSERT_EQ(Db().AbortTransactions(1), 0);
    EXPECT_EQ(Tokens("FX"), (std::vector<int32_t>{1001, 1002}));
}

} // namespace
