// Asset records: loads from the master file and the host, the price and rate writes, and the
// lists with and without the domestic-rate record.

#include "localdb/AssetRecords.h"
#include "tests/localdb/ReferenceDbFixture.h"

namespace {

// Writes asset records into the local database through its loading, price and rate calls and reads
// them back to see which fields each call touched and what it returned. The records are keyed by
// token, and the domestic rate lives in a record of its own under a reserved token that some lists
// include and others omit. Result codes for a missing record or a refused lock differ from call to
// call, so the tests pin them one by one.
class AssetRecordsTest : public ReferenceDbFixture {
protected:
    // Gives the fields that a partial write should leave alone nonzero values, so that a wrongly
    // cleared one is noticed.
    static AssetRecord Asset(int32_t token, const char* name, int32_t updateTime = 10) {
        AssetRecord a{};
        a.token = token;
        SetFieldText(a.name, name);
        a.updateTime = updateTime;
        a.precision = 4;
        a.multiplier = 1000;
        a.volatility = 11;
        a.foreignRate = 22;
        return a;
    }
    // The lookup's result is dropped, so a missing record would show up just in the field values.
    // The tests call this for tokens they have stored.
    static AssetRecord Read(int32_t token) {
        AssetRecord a{};
        a.token = 12345;
        gLocalDB->GetAssetInfoFromDB(token, &a);
        return a;
    }
    static AssetNameText Name(const char* text) {
        AssetNameText n{};
        SetFieldText(n.text, text);
        return n;
    }
    // Keeps the list's order, so comparing the tokens checks the sorting as well as the contents.
    template <class List> static std::vector<int32_t> Tokens(const List& list) {
        std::vector<int32_t> out;
        for (const AssetRecord& a : list)
            out.push_back(a.token);
        return out;
    }
};

} // namespace

TEST_F(AssetRecordsTest, HostReloadKeepsMaturityAndCouponAndClearsPrices) {
    CLocalDB& db = Db();
    EXPECT_EQ(db.GetLastAssetUpdt(), 0);
    AssetRecord bond = Asset(500, "GS2030", 100);
    bond.maturityDate = 123456;
    bond.couponRate = 7.26;
    bond.dealPrice = 5;
    // Loading with 1 takes maturity and coupon from the record but not its price: the 5 set above
    // reads back as 0.
    ASSERT_EQ(db.InitialiseAssetDB(bond, 1), 0);
    EXPECT_EQ(Read(500).dealPrice, 0);
    EXPECT_EQ(Read(500).couponRate, 7.26);

    AssetRecord prices = Asset(500, "");
    prices.updateTime = 200;
    prices.dealPrice = 1;
    prices.bidPrice = 2;
    prices.askPrice = 3;
    prices.closePrice = 4;
    ASSERT_EQ(db.WriteAssetInfo(prices), 0);
    EXPECT_EQ(Read(500).askPrice, 3);
    // The price write also moves the table's latest update time, from 100 to 200.
    EXPECT_EQ(db.GetLastAssetUpdt(), 200);

    AssetRecord reload = Asset(500, "GS2030X", 300);
    reload.maturityDate = 1;
    reload.couponRate = 1.5;
    reload.volatility = 99;
    // With 0 the name and volatility are replaced, while the stored maturity and coupon outlive
    // the different values passed in.
    ASSERT_EQ(db.InitialiseAssetDB(reload, 0), 0);
    const AssetRecord a = Read(500);
    EXPECT_STREQ(a.name, "GS2030X");
    EXPECT_EQ(a.volatility, 99);
    EXPECT_EQ(a.maturityDate, 123456);
    EXPECT_EQ(a.couponRate, 7.26);
    // The prices were 1, 2, 3 and 4 before the reload, so a sum of 0 shows that they were cleared.
    EXPECT_EQ(a.dealPrice + a.bidPrice + a.askPrice + a.closePrice, 0);
    EXPECT_EQ(Count(ComRec::ASSET), 1);
    EXPECT_EQ(db.GetLastAssetUpdt(), 300);
}

TEST_F(AssetRecordsTest, PriceAndRateWritesTouchOnlyTheirFields) {
    CLocalDB& db = Db();
    ASSERT_EQ(db.InitialiseAssetDB(Asset(1, "USDINR"), 0), 0);
    ASSERT_EQ(db.InitialiseAssetDB(Asset(kDomesticRateToken, "DOMESTIC"), 0), 0);

    AssetRecord tick = Asset(1, "");
    tick.updateTime = 77;
    tick.dealPrice = 10;
    tick.bidPrice = 20;
    tick.askPrice = 30;
    EXPECT_EQ(db.WriteDealPriceFromAssetBcast(tick), 0);
    EXPECT_EQ(db.WriteBidAskPriceFromCCILMBP(tick), 0);
    AssetRecord a = Read(1);
    EXPECT_EQ(a.dealPrice, 10);
    EXPECT_EQ(a.bidPrice, 20);
    // The tick carried 77, but these two writes leave the stored time at 10, unlike
    // WriteAssetInfo.
    EXPECT_EQ(a.updateTime, 10);
    tick.token = 2;
    // An unknown token yields 1 and no new record; the count stays at two.
    EXPECT_EQ(db.WriteDealPriceFromAssetBcast(tick), 1);
    EXPECT_EQ(Count(ComRec::ASSET), 2);

    AssetRecord narrow{};
    // Set to a value that is not in the stored record, so it can be seen whether this field is
    // copied.
    narrow.volatility = 999;
    EXPECT_EQ(db.ReadAssetInfo(1, &narrow), 0);
    EXPECT_EQ(narrow.dealPrice, 10);
    EXPECT_EQ(narrow.askPrice, 30);
    EXPECT_EQ(narrow.multiplier, 1000);
    EXPECT_EQ(narrow.volatility, 999); // not copied
    EXPECT_EQ(db.ReadAssetInfo(2, &narrow), 1);
    int32_t deal = 0;
    EXPECT_EQ(db.GetAssetValueByKey(1, &deal), 0);
    EXPECT_EQ(deal, 10);
    EXPECT_EQ(db.GetAssetValueByKey(2, &deal), -2);
    EXPECT_EQ(db.GetAssetByName(Name("USDINR"), &a), 0);
    EXPECT_EQ(a.token, 1);
    // The name must match in full: "USD" does not find "USDINR".
    EXPECT_EQ(db.GetAssetByName(Name("USD"), &a), -2);

    // The rate broadcast: the asset's volatility and foreign rate, the domestic rate in its
    // own record; an asset that is not stored takes nothing.
    AssetRecord rates{};
    rates.token = 1;
    rates.volatility = 5;
    rates.foreignRate = 6;
    EXPECT_EQ(db.UpdtAssetDBOnVolDomForIntRateBcast(rates), 0);
    rates = {};
    rates.token = kDomesticRateToken;
    rates.domesticRate = 650;
    EXPECT_EQ(db.UpdtAssetDBOnVolDomForIntRateBcast(rates), 0);
    rates.token = 3;
    // An unknown asset is reported as success here, unlike in the price write above, so the count
    // below has to show that nothing was added.
    EXPECT_EQ(db.UpdtAssetDBOnVolDomForIntRateBcast(rates), 0);
    EXPECT_EQ(Read(1).volatility, 5);
    EXPECT_EQ(Read(1).foreignRate, 6);
    EXPECT_EQ(Read(kDomesticRateToken).domesticRate, 650);
    EXPECT_EQ(Count(ComRec::ASSET), 2);

    // Refused locks are failures, with nothing written.
    rates.token = kDomesticRateToken;
    rates.domesticRate = 1;
    {
        // The lock is held until the end of the block, so the reads after the blocks work again.
        LockHeldElsewhere refused(ComRec::ASSET, LockHeldElsewhere::Writing);
        EXPECT_EQ(db.UpdtAssetDBOnVolDomForIntRateBcast(rates), -3);
        EXPECT_EQ(db.WriteAssetInfo(tick), -3);
        // A refused lock gives -2 from this call and -3 from the others.
        EXPECT_EQ(db.InitialiseAssetDB(Asset(4, "X"), 0), -2);
    }
    {
        LockHeldElsewhere refused(ComRec::ASSET, LockHeldElsewhere::Reading);
        EXPECT_EQ(db.ReadAssetInfo(1, &narrow), -3);
        EXPECT_EQ(db.GetAssetInfoFromDB(1, &a), -3);
    }
    EXPECT_EQ(Read(kDomesticRateToken).domesticRate, 650);
    EXPECT_EQ(Count(ComRec::ASSET), 2);
}

TEST_F(AssetRecordsTest, ListsLeaveOutTheDomesticRateRecordExceptTheWholeTableReads) {
    CLocalDB& db = Db();
    std::vector<AssetRecord> list;
    EXPECT_EQ(db.GetAllAssetRecords(list), -2);
    EXPECT_EQ(db.ReadAssetsBySelection(Name(""), list, 0), -2);
    // Stored out of token and name order, so that stored, token and name order give different
    // lists.
    for (const AssetRecord& a : {Asset(3, "USDINR"), Asset(kDomesticRateToken, "US-RATE"),
                                 Asset(1, "EURINR"), Asset(2, "USDJPY"), Asset(4, "GBPINR")})
        Store(ComRec::ASSET, a);

    struct Case {
        const char* name;
        int16_t mode;
        int16_t result;
        std::vector<int32_t> tokens;
    };
    // Mode 1 selects by the start of the name and sorts by name, so "US" gives USDINR and USDJPY
    // but not US-RATE, the domestic-rate record. Mode 0 keeps the stored order, and an unknown
    // mode fails.
    for (const Case& c :
         {Case{"US", 1, 0, {3, 2}}, Case{"", 1, 0, {1, 4, 3, 2}}, Case{"ZZ", 1, -2, {}},
          Case{"", 0, 0, {3, 1, 2, 4}}, Case{"", 5, -2, {}}}) {
        // The old entry must disappear in every case, including the failing ones.
        list = {Asset(9, "stale")};
        EXPECT_EQ(db.ReadAssetsBySelection(Name(c.name), list, c.mode), c.result) << c.name;
        EXPECT_EQ(Tokens(list), c.tokens) << c.name << " mode " << c.mode;
    }
    list.clear();
    EXPECT_EQ(db.GetAllAssetRecords(list), 0);
    EXPECT_EQ(Tokens(list), (std::vector<int32_t>{1, 2, 3, 4}));

    list.clear();
    // Success is the number of records here, not 0, and the domestic-rate record, token -1, is
    // counted.
    EXPECT_EQ(db.GetIRFDataFromAssetInfo(list), 5);
    EXPECT_EQ(Tokens(list), (std::vector<int32_t>{3, -1, 1, 2, 4}));
    list.clear();
    EXPECT_EQ(db.GetAssetsByToken(list, {}, 0), 0);
    EXPECT_EQ(Tokens(list), (std::vector<int32_t>{-1, 1, 2, 3, 4}));
    list.clear();
    // With 1 the given tokens are looked up in the order given, and 7, which is not stored, is
    // passed over without an error.
    EXPECT_EQ(db.GetAssetsByToken(list, {4, 7, 1}, 1), 0);
    EXPECT_EQ(Tokens(list), (std::vector<int32_t>{4, 1}));

    QMap<int32_t, AssetNameEntry> names;
    // Starts at a value that is no valid count, so it is clear that the call set it.
    int16_t count = -1;
    EXPECT_EQ(db.ReadAllAssets(names, &count), 0);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(names.value(2).name, "USDJPY");
    EXPECT_EQ(names.value(2).precision, 4);
    EXPECT_FALSE(names.contains(kDomesticRateToken));
}
