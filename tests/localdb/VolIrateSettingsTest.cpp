// The user's pricing settings (model, volatility and interest rates) and the inputs a pricing
// window takes from them.

#include "localdb/AssetRecords.h"
#include "localdb/PricingInputs.h"
#include "localdb/VolIrateRecords.h"
#include "tests/localdb/ReferenceDbFixture.h"

namespace {

// Checks how the per-user pricing records are created, changed and read, and which figures a
// pricing window ends up with. Logon stands in for the logon update and may run again over
// existing records, while StoreAsset supplies the exchange's own figures, which
// ChoosePricingInputs uses wherever the user's do not apply. The first test covers the records
// themselves, including absent ones and a refused lock; the second switches the sources and
// compares the chosen inputs.
class VolIrateSettingsTest : public ReferenceDbFixture {
protected:
    // What the logon's update stores: the exchange's values of each asset, the four settings.
    static void Logon(int32_t volatility, int32_t foreignRate, int32_t domesticRate) {
        CLocalDB& db = Db();
        for (int32_t token : {7, 8})
            db.InitAssetVolIntRateDB(volatility, foreignRate, 0, VolIrateSetting::kAssetValues,
                                     token);
        // These three records carry only a source, so their figures are passed as zero; token 0
        // marks a setting that belongs to no asset.
        for (char type : {VolIrateSetting::kModel, VolIrateSetting::kVolatility,
                          VolIrateSetting::kForeignRates})
            db.InitAssetVolIntRateDB(0, 0, 0, type, 0);
        db.InitAssetVolIntRateDB(0, 0, domesticRate, VolIrateSetting::kDomesticRate, 0);
    }
    // A failed read fails the test without stopping it and hands back the zeroed record, so the
    // caller's own comparison then usually fails too.
    static AssetVolIrateRecord Setting(char type, int32_t token = 0) {
        AssetVolIrateRecord r{};
        EXPECT_EQ(Db().GetAssetVolIntRateFromDB(type, token, &r), 0) << type;
        return r;
    }
    static void StoreAsset(int32_t token, int32_t volatility, int32_t foreignRate,
                           int32_t domesticRate = 0) {
        AssetRecord a{};
        a.token = token;
        a.volatility = volatility;
        a.foreignRate = foreignRate;
        a.domesticRate = domesticRate;
        Store(ComRec::ASSET, a);
    }
};

} // namespace

TEST_F(VolIrateSettingsTest, LogonCreatesSettingsOnceAndTheUserChangesThem) {
    CLocalDB& db = Db();
    AssetVolIrateRecord out{};
    // Before any logon the record is absent, reported as -2; a refused lock gives -3 further down.
    EXPECT_EQ(db.GetAssetVolIntRateFromDB('4', 7, &out), -2);
    Logon(1100, 220, 650);
    // Two asset records (7 and 8) plus the four settings make 6. The same count after the second
    // logon shows that it adds no duplicates.
    EXPECT_EQ(Count(IdvRec::ASSET_VOL_IRATE, 1), 6);
    EXPECT_EQ(Setting('1').source, 'B');
    EXPECT_EQ(Setting('2').source, 'E');
    EXPECT_EQ(Setting('3').source, 'E');
    EXPECT_EQ(Setting('3').domesticRate, 650);
    EXPECT_EQ(Setting('5').source, 'E');
    EXPECT_EQ(Setting('4', 7).source, ' ');
    EXPECT_EQ(Setting('4', 7).volatility, 1100);

    // The user's values stay through the next logon.
    ASSERT_EQ(db.WriteUserAssetVolIntRateDB(1500, 300, 0, '4', 7, ' '), 0);
    ASSERT_EQ(db.WriteUserAssetVolIntRateDB(0, 0, 0, '1', 0, 'G'), 0);
    Logon(1200, 230, 660);
    EXPECT_EQ(Count(IdvRec::ASSET_VOL_IRATE, 1), 6);
    EXPECT_EQ(Setting('4', 7).volatility, 1500);
    EXPECT_EQ(Setting('4', 7).foreignRate, 300);
    EXPECT_EQ(Setting('1').source, 'G');

    // The domestic rate is replaced only with the user's own choice.
    ASSERT_EQ(db.WriteUserAssetVolIntRateDB(0, 0, 700, '3', 0, 'U'), 0);
    EXPECT_EQ(Setting('3').domesticRate, 700);
    // The 0 passed with 'E' must not overwrite the rate: only the source changes, and 700 stays
    // stored.
    ASSERT_EQ(db.WriteUserAssetVolIntRateDB(0, 0, 0, '3', 0, 'E'), 0);
    EXPECT_EQ(Setting('3').domesticRate, 700);
    EXPECT_EQ(Setting('3').source, 'E');

    // An asset without values of its own gets none.
    EXPECT_EQ(db.WriteUserAssetVolIntRateDB(1, 2, 0, '4', 9, ' '), -2);
    EXPECT_EQ(Count(IdvRec::ASSET_VOL_IRATE, 1), 6);

    // The list holds the assets' values only, and reaches the caller.
    std::vector<AssetVolIrateRecord> list(3);
    ASSERT_EQ(db.GetAllAssetVolIntRates(list), 0);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].assetToken, 7);
    EXPECT_EQ(list[1].assetToken, 8);

    // Stays in force to the end of the test, so both reads below are refused. The list still holds
    // two entries here, which shows that a failed read empties it.
    LockHeldElsewhere refused(IdvRec::ASSET_VOL_IRATE, LockHeldElsewhere::Reading, 1);
    EXPECT_EQ(db.GetAllAssetVolIntRates(list), -3);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(db.GetAssetVolIntRateFromDB('1', 0, &out), -3);
}

TEST_F(VolIrateSettingsTest, SettingsChooseThePricingInputs) {
    StoreAsset(7, 11, 22);                     // the exchange's values of asset 7
    StoreAsset(kDomesticRateToken, 0, 0, 650); // and the exchange's domestic rate
    Logon(11, 22, 650);
    CLocalDB& db = Db();
    // From here the user's record of asset 7 holds 1500 and 300, so an expected 11 or 22 can come
    // only from the exchange's asset record.
    ASSERT_EQ(db.WriteUserAssetVolIntRateDB(1500, 300, 0, '4', 7, ' '), 0);

    struct Case {
        char model, volatility, foreign, domestic;
        PricingInputs expected;
    };
    // Each source is chosen independently. In the second row only volatility is 'U', giving 1500
    // marked custom, while the foreign rate stays 22 although the user's record holds 300.
    const Case cases[] = {
        {'B', 'E', 'E', 'E', {'B', 11, false, 22, false, 650, false}},
        {'G', 'U', 'E', 'E', {'G', 1500, true, 22, false, 650, false}},
        {'B', 'E', 'U', 'E', {'B', 11, false, 300, true, 650, false}},
        {'B', 'E', 'E', 'U', {'B', 11, false, 22, false, 725, true}},
        {'G', 'U', 'U', 'U', {'G', 1500, true, 300, true, 725, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((std::string{c.model, c.volatility, c.foreign, c.domestic}));
        ASSERT_EQ(db.WriteUserAssetVolIntRateDB(0, 0, 0, '1', 0, c.model), 0);
        ASSERT_EQ(db.WriteUserAssetVolIntRateDB(0, 0, 0, '2', 0, c.volatility), 0);
        ASSERT_EQ(db.WriteUserAssetVolIntRateDB(0, 0, 0, '5', 0, c.foreign), 0);
        // 725 is passed in every case but is expected back only where the source is 'U'; the 'E'
        // rows expect 650.
        ASSERT_EQ(db.WriteUserAssetVolIntRateDB(0, 0, 725, '3', 0, c.domestic), 0);
        const PricingInputs in = ChoosePricingInputs(db, 7);
        EXPECT_EQ(in.model, c.expected.model);
        EXPECT_EQ(in.volatility, c.expected.volatility);
        EXPECT_EQ(in.customVolatility, c.expected.customVolatility);
        EXPECT_EQ(in.foreignRate, c.expected.foreignRate);
        EXPECT_EQ(in.customForeignRate, c.expected.customForeignRate);
        EXPECT_EQ(in.domesticRate, c.expected.domesticRate);
        EXPECT_EQ(in.customDomesticRate, c.expected.customDomesticRate);
    }

    // An asset the user gave no values of its own is priced with the exchange's.
    StoreAsset(9, 33, 44);
    const PricingInputs in = ChoosePricingInputs(db, 9);
    EXPECT_EQ(in.volatility, 33);
    EXPECT_FALSE(in.customVolatility);
    EXPECT_EQ(in.foreignRate, 44);
}
