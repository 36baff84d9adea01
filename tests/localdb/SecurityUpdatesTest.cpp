// Contract updates from the host and the broadcast: what a host update keeps, what it adds,
// the spreads that follow a leg, the status words, the asset parameters and the short
// descriptors of contracts that have gone.

#include "localdb/AssetRecords.h"
#include "localdb/ShortDescRecords.h"
#include "localdb/SpreadContractRecords.h"
#include "platform/fault/FaultInjection.h"
#include "services/GlobalHandler.h"
#include "tests/localdb/HandlerContracts.h"
#include "tests/localdb/ReferenceDbFixture.h"

#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace {

class SecurityUpdatesTest : public ReferenceDbFixture {
protected:
    void TearDown() override {
        // The contracts the updates added entered the handler's maps.
        handlerContracts.ForgetStoredContracts();
        handlerContracts.GiveBack();
        ReferenceDbFixture::TearDown();
    }
    HandlerContracts handlerContracts;
    const int32_t kJan = Expiry(2024, 1, 29);
    const int32_t kFeb = Expiry(2024, 2, 27);

    static ContractRecord Stored(int32_t token) {
        ContractRecord rec{};
        rec.token = -1;
        gLocalDB->GetSecRecordByToken(token, &rec);
        return rec;
    }
    static SpdContractRecord Spread(int32_t leg1, int32_t leg2) {
        SpdContractRecord s{};
        s.leg1Token = leg1;
        s.leg2Token = leg2;
        SetFieldText(s.leg1Instrument, "FUTCUR");
        SetFieldText(s.leg1Symbol, "USDINR");
        s.leg1RegularLot = 1;
        s.leg2RegularLot = 1;
        s.eligibility = '1';
        return s;
    }
    static SpdContractRecord StoredSpread(int32_t leg1, int32_t leg2) {
        SpdContractRecord s{};
        s.leg1Token = -1;
        gLocalDB->GetSpdContractInfo(leg1, leg2, &s);
        return s;
    }
    static AssetRecord Asset(int32_t token, const char* name, int16_t precision,
                             int32_t multiplier) {
        AssetRecord a{};
        a.token = token;
        SetFieldText(a.name, name);
        a.precision = precision;
        a.multiplier = multiplier;
        return a;
    }
};

} // namespace

TEST_F(SecurityUpdatesTest, HostUpdatesKeepMasterFieldsAndCarryTheSpreads) {
    CLocalDB& db = Db();
    Store(Contract(1001, "FUTCUR", "USDINR", kJan));
    Store(Contract(1002, "FUTCUR", "USDINR", kFeb));
    Store(Contract(1003, "FUTCUR", "USDINR", Expiry(2024, 3, 26)));
    Store(ComRec::SPD_CONTRACT, Spread(1001, 1002));
    Store(ComRec::SPD_CONTRACT, Spread(1001, 1003));
    Store(ComRec::SPD_CONTRACT, Spread(1002, 1001));
    Store(ComRec::SPD_CONTRACT, Spread(1002, 1003));

    // Everything but multiplier, decimals and symbol code comes from the host.
    ContractRecord update = Contract(1001, "FUTCUR", "USDINR", kJan);
    update.multiplier = 1;
    update.priceDecimals = 2;
    SetFieldText(update.symbolCode, "OTHER");
    SetFieldText(update.securityName, "renamed");
    update.marketTypes[0].eligibility = '1';
    update.regularLot = 5;
    update.tickSize = 50000;
    EXPECT_EQ(db.UpdateContractFromHost(update, 0), 0);
    ContractRecord stored = Stored(1001);
    EXPECT_STREQ(stored.securityName, "renamed");
    EXPECT_EQ(stored.regularLot, 5);
    EXPECT_EQ(stored.multiplier, 1000);
    EXPECT_EQ(stored.priceDecimals, 4);
    EXPECT_STREQ(stored.symbolCode, "USDINR");
    // The spreads follow the leg, on whichever side it is.
    EXPECT_EQ(StoredSpread(1001, 1002).leg1RegularLot, 5);
    EXPECT_EQ(StoredSpread(1001, 1002).leg1TickSize, 50000);
    EXPECT_EQ(StoredSpread(1001, 1003).leg1RegularLot, 5);
    EXPECT_EQ(StoredSpread(1002, 1001).leg2RegularLot, 5);
    EXPECT_EQ(StoredSpread(1002, 1001).leg1RegularLot, 1);
    EXPECT_EQ(StoredSpread(1002, 1003).leg1RegularLot, 1);

    // A refused lock, of the contracts or of the spreads that would follow, changes nothing.
    update.regularLot = 7;
    {
        LockHeldElsewhere refused(ComRec::SECURITY, LockHeldElsewhere::Writing);
        EXPECT_EQ(db.UpdateContractFromHost(update, 0), -3);
    }
    {
        LockHeldElsewhere refused(ComRec::SPD_CONTRACT, LockHeldElsewhere::Writing);
        EXPECT_EQ(db.UpdateContractFromHost(update, 0), -3);
    }
    EXPECT_EQ(Stored(1001).regularLot, 5);
    EXPECT_EQ(StoredSpread(1001, 1002).leg1RegularLot, 5);

    // Deleting a leg deletes every spread built on it.
    EXPECT_EQ(db.UpdateContractFromHost(update, 1), 0);
    EXPECT_EQ(Stored(1001).token, -1);
    EXPECT_EQ(Count(ComRec::SPD_CONTRACT), 1);
    EXPECT_EQ(StoredSpread(1002, 1003).leg1Token, 1002);
    EXPECT_EQ(db.UpdateContractFromHost(update, 1), -2);

    // A corporate-action level other than 0 deletes the stored contract.
    ContractRecord adjusted = Contract(1003, "FUTCUR", "USDINR", Expiry(2024, 3, 26));
    adjusted.caLevel = 1;
    EXPECT_EQ(db.UpdateContractFromHost(adjusted, 0), 0);
    EXPECT_EQ(Stored(1003).token, -1);
}

TEST_F(SecurityUpdatesTest, ALogonBatchGivesEachContractItsOwnAssetsParameters) {
    // Each takes its own asset's parameters, however often its asset was met before in the
    // batch.
    CLocalDB& db = Db();
    Store(ComRec::ASSET, Asset(7, "EURINR", 3, 500));
    Store(ComRec::ASSET, Asset(8, "GBPINR", 2, 250));
    std::vector<ContractRecord> batch;
    for (const int32_t token : {1010, 1011, 1012, 1013}) {
        batch.push_back(Contract(token, "FUTCUR", token % 2 ? "GBPINR" : "EURINR",
                                 kJan + 86400 * (token - 1010)));
        batch.back().assetToken = token % 2 ? 8 : 7;
    }
    ASSERT_EQ(db.BeginBatchTransactions(-1), 0);
    db.UpdateContractsFromHost(batch);
    ASSERT_EQ(db.EndTransactions(-1), 0);
    for (const ContractRecord& c : batch) {
        EXPECT_EQ(Stored(c.token).multiplier, c.token % 2 ? 250 : 500) << c.token;
        EXPECT_EQ(Stored(c.token).priceDecimals, c.token % 2 ? 2 : 3) << c.token;
    }
}

TEST_F(SecurityUpdatesTest, ALogonBatchEntersItsNewContractsInTheLookupsAsOneByOne) {
    // Runs of contracts of a symbol whose assets differ: the symbol reads as its last contract
    // in the batch made it, each token as its own contract, and an option's key carries the
    // strike with its own contract's decimals.
    CLocalDB& db = Db();
    Store(ComRec::ASSET, Asset(7, "EURINR", 3, 500));
    Store(ComRec::ASSET, Asset(8, "GBPINR", 2, 250));
    constexpr int32_t kStrike = 742500000;
    struct Case {
        int32_t token;
        const char* symbol;
        int32_t asset;
        int32_t strike;
    };
    const Case cases[] = {{1020, "EURINR", 7, -1},      {1021, "EURINR", 7, kStrike},
                          {1022, "EURINR", 8, kStrike}, {1023, "GBPINR", 7, -1},
                          {1024, "GBPINR", 8, kStrike}, {1025, "EURINR", 8, kStrike},
                          {1026, "EURINR", 7, -1}};
    std::vector<ContractRecord> batch;
    for (const Case& c : cases) {
        // A month apart: each its own contract key.
        batch.push_back(Contract(c.token, c.strike < 0 ? "FUTCUR" : "OPTCUR", c.symbol,
                                 kJan + 31 * 86400 * (c.token - 1020), c.strike,
                                 c.strike < 0 ? "XX" : "CE"));
        batch.back().assetToken = c.asset;
    }
    ASSERT_EQ(db.BeginBatchTransactions(-1), 0);
    db.UpdateContractsFromHost(batch);
    ASSERT_EQ(db.EndTransactions(-1), 0);
    for (const ContractRecord& c : batch) {
        const int decimals = c.assetToken == 7 ? 3 : 2;
        EXPECT_EQ(gHandler.GetTokenDecimals(c.token), decimals) << c.token;
        QByteArray key;
        gHandler.MakeContractKey(key, FieldText(c.instrumentName), FieldText(c.symbol),
                                 c.expiryDate, -1, "XX");
        if (c.strikePrice >= 0)
            key += QByteArray::number(c.strikePrice / 1e7, 'f', decimals) + "CE";
        EXPECT_EQ(gHandler.GetContractKeyMap().value(key), c.token) << key.constData();
    }
    ContractParams params{};
    gHandler.GetSymbolContractParams("EURINR", params);
    EXPECT_EQ(params.multiplier, 500);
    EXPECT_EQ(gHandler.GetSymbolDecimals("EURINR"), 3);
    gHandler.GetSymbolContractParams("GBPINR", params);
    EXPECT_EQ(params.multiplier, 250);
    EXPECT_EQ(gHandler.GetSymbolDecimals("GBPINR"), 2);
}

TEST_F(SecurityUpdatesTest, NewContractsTakeTheirAssetsParameters) {
    CLocalDB& db = Db();
    ContractRecord fresh = Contract(1005, "FUTCUR", "EURINR", kJan);
    fresh.assetToken = 7;
    fresh.multiplier = 1;
    fresh.priceDecimals = 1;
    EXPECT_EQ(db.UpdateContractFromHost(fresh, 0), -2); // no such asset
    EXPECT_EQ(Count(ComRec::SECURITY), 0);

    Store(ComRec::ASSET, Asset(7, "EURINR", 3, 500));
    EXPECT_EQ(db.UpdateContractFromHost(fresh, 0), 0);
    const ContractRecord stored = Stored(1005);
    EXPECT_EQ(stored.multiplier, 500);
    EXPECT_EQ(stored.priceDecimals, 3);
    EXPECT_EQ(stored.tickerBits, 15);
    // The lookups know it at once.
    EXPECT_EQ(gHandler.GetTokenDecimals(1005), 3);
    ContractParams params{};
    gHandler.GetSymbolContractParams("EURINR", params);
    EXPECT_EQ(params.multiplier, 500);
    QByteArray key;
    gHandler.MakeContractKey(key, "FUTCUR", "EURINR", kJan, -1, "XX");
    EXPECT_EQ(gHandler.GetContractKeyMap().value(key), 1005);

    // The host's asset update sets multiplier and decimals of all the asset's contracts, and
    // keeps them even when those are the last of the key.
    Store(Contract(1006, "FUTCUR", "EURINR", kFeb));
    EXPECT_EQ(db.UpdateContractsOfAsset(0, 1, 1), -1);
    EXPECT_EQ(db.UpdateContractsOfAsset(99, 1, 1), -2);
    EXPECT_EQ(db.UpdateContractsOfAsset(7, 2000, 5), -2);
    EXPECT_EQ(Stored(1005).multiplier, 2000);
    EXPECT_EQ(Stored(1005).priceDecimals, 5);
    EXPECT_EQ(Stored(1006).multiplier, 1000);          // asset 1
    EXPECT_EQ(db.UpdateContractsOfAsset(1, 10, 2), 0); // the walk reaches asset 7
    EXPECT_EQ(Stored(1006).multiplier, 10);
    EXPECT_EQ(Stored(1005).multiplier, 2000);

    // The newest update asks the host for everything when it is an asset's.
    ContractRecord asset = Contract(500, "FUTIRD", "GS2030", kJan);
    asset.updateTime = 999999;
    Store(asset);
    EXPECT_EQ(db.GetLastSecurityUpdt(1), 0);
    EXPECT_EQ(db.GetLastSecurityUpdt(0), 999999);
    asset.token = 1009;
    SetFieldText(asset.symbol, "GS2031");
    asset.updateTime = 1000000;
    Store(asset);
    EXPECT_EQ(db.GetLastSecurityUpdt(1), 1000000);
}

TEST_F(SecurityUpdatesTest, StatusWords) {
    CLocalDB& db = Db();
    for (int32_t token : {1001, 1002, 1003})
        Store(Contract(token, "FUTCUR", "USDINR", kJan + token));
    const auto words = [](int32_t token) {
        const ContractRecord c = Stored(token);
        return std::vector<int>{c.marketTypes[0].status, c.marketTypes[1].status,
                                c.marketTypes[2].status, c.marketTypes[3].status};
    };

    EXPECT_EQ(db.SetSecurityStatusRange(0, 0, 1001, -1), 0);
    EXPECT_EQ(words(1003), (std::vector<int>{1, 2, 2, 2}));
    EXPECT_EQ(db.SetSecurityStatusRange(1, 0, 1002, 1003), 0);
    EXPECT_EQ(words(1001), (std::vector<int>{1, 2, 2, 2}));
    EXPECT_EQ(words(1002), (std::vector<int>{2, 2, 2, 2}));
    EXPECT_EQ(words(1003), (std::vector<int>{1, 2, 2, 2}));
    EXPECT_EQ(db.SetSecurityStatusRange(1, 0, 1004, -1), -2);

    // A host status update leaves market type 4's word.
    ContractRecord status{};
    for (int i = 0; i < 4; ++i)
        status.marketTypes[i].status = int16_t(5 + i);
    EXPECT_EQ(db.UpdateSecurityStatus(1001, status), 0);
    EXPECT_EQ(words(1001), (std::vector<int>{5, 6, 7, 2}));
    EXPECT_EQ(db.UpdateSecurityStatus(1009, status), -2);

    // The broadcast sets all four; the answer is that of its last entry.
    std::vector<SecurityStatusEntry> list = {{1002, {3, 3, 3, 3}}, {1009, {4, 4, 4, 4}}};
    EXPECT_EQ(db.UpdateSecurityStatusBcast(list), 1);
    EXPECT_EQ(words(1002), (std::vector<int>{3, 3, 3, 3}));
    std::swap(list[0], list[1]);
    EXPECT_EQ(db.UpdateSecurityStatusBcast(list), 0);
    EXPECT_EQ(db.UpdateSecurityStatusBcast({}), 0);

    // A market-status change sets market type 1 of every derivatives contract.
    EXPECT_EQ(db.ResetSecurityFlag(9, 1), 1);
    EXPECT_EQ(words(1002), (std::vector<int>{9, 3, 3, 3}));
    EXPECT_EQ(words(1003)[0], 9);

    // Inside the handler window's bracket, one word by kind.
    ASSERT_EQ(db.BeginTransactions(-1), 0);
    EXPECT_EQ(db.UpdateSecurityInfo(1003, 6, 8), 0);
    EXPECT_EQ(db.UpdateSecurityInfo(1009, 6, 8), 1);
    ASSERT_EQ(db.EndTransactions(-1), 0);
    EXPECT_EQ(words(1003), (std::vector<int>{9, 2, 8, 2}));
    // The same word again (every market picture brings one) changes nothing that readers of
    // security records would have to read again, and locks nothing they would wait for.
    const uint64_t version = db.RecordVersion(ComRec::SECURITY, -1);
    ASSERT_EQ(db.BeginTransactions(-1), 0);
    EXPECT_EQ(db.UpdateSecurityInfo(1003, 6, 8), 0);
    EXPECT_NE(db.FreeRecType(ComRec::SECURITY, -1), 0); // not locked
    ASSERT_EQ(db.EndTransactions(-1), 0);
    EXPECT_EQ(db.RecordVersion(ComRec::SECURITY, -1), version);
    ASSERT_EQ(db.BeginTransactions(-1), 0);
    EXPECT_EQ(db.UpdateSecurityInfo(1003, 6, 4), 0);
    ASSERT_EQ(db.EndTransactions(-1), 0);
    EXPECT_NE(db.RecordVersion(ComRec::SECURITY, -1), version);
    EXPECT_EQ(words(1003), (std::vector<int>{9, 2, 4, 2}));

    // Refused locks are failures, with nothing written.
    {
        LockHeldElsewhere refused(ComRec::SECURITY, LockHeldElsewhere::Writing);
        EXPECT_EQ(db.UpdateSecurityStatus(1001, ContractRecord{}), -3);
        EXPECT_EQ(db.UpdateSecurityStatusBcast(list), -3);
        EXPECT_EQ(db.ResetSecurityFlag(1, 1), -3);
    }
    EXPECT_EQ(words(1001), (std::vector<int>{9, 6, 7, 2}));
    // The engine failing on the way leaves the whole message unstored, and says so in the log.
    for (const auto& [what, store] : std::vector<std::pair<const char*, std::function<int16_t()>>>{
             {"Security status broadcast", [&] { return db.UpdateSecurityStatusBcast(list); }},
             {"Market status change", [&] { return db.ResetSecurityFlag(1, 1); }}}) {
        fault::ScopedReset reset;
        fault::FailOnCall("db.step", 2);
        EXPECT_EQ(store(), -2) << what;
        EXPECT_TRUE(Log().contains(QByteArray(what) + " not stored")) << what;
    }
    EXPECT_EQ(words(1001), (std::vector<int>{9, 6, 7, 2}));
    EXPECT_EQ(words(1002), (std::vector<int>{9, 3, 3, 3}));
}

TEST_F(SecurityUpdatesTest, ShortDescriptorsOfGoneContractsArePurged) {
    CLocalDB& db = Db();
    EXPECT_EQ(db.PurgeShortDescriptors(1), -2);
    Store(Contract(1001, "FUTCUR", "USDINR", kJan));
    for (int32_t token : {1001, 1002, 1001, 1003}) {
        ShortDescRecord d{};
        d.token = token;
        Store(IdvRec::SHORT_DESC, d, 1);
    }
    EXPECT_EQ(db.PurgeShortDescriptors(1), 1);
    EXPECT_EQ(Count(IdvRec::SHORT_DESC, 1), 2);
    EXPECT_EQ(db.PurgeShortDescriptors(1), 1);
    EXPECT_EQ(Count(IdvRec::SHORT_DESC, 1), 2);
}
