// The spread, two-leg and three-leg checks: the legs' contracts and their consistency, the leg
// prices and quantities, and the trader's binary price-difference limit file.

#include "orders/OrderRequest.h"
#include "platform/fs/Drives.h"
#include "platform/fs/FileOps.h"
#include "resources/StringIds.h"
#include "services/DataPaths.h"
#include "services/GlobalHandler.h"
#include "tests/orders/RequestFixture.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

constexpr int32_t kJan = 1454077800, kFeb = 1456756200;

class SpreadDB : public RequestDB {
public:
    int16_t GetSecRecordByToken(int32_t token, ContractRecord* out) override {
        for (const ContractRecord& rec : contracts)
            if (rec.token == token) {
                *out = rec;
                return 0;
            }
        return -2;
    }
};

class SpreadValidationTest : public RequestFixture {
protected:
    void SetUp() override {
        RequestFixture::SetUp();
        delete db;
        db = new SpreadDB;
        gLocalDB = db;
        gApp.InstallPathInputs();
        SetFieldText(gApp.m_ConfigStores[kMarketCD].m_Profile.LogDrive, "D");
        Reset();
    }
    void TearDown() override {
        SetFieldText(gApp.m_ConfigStores[kMarketCD].m_Profile.LogDrive, "");
        DataPaths::SetInputs({});
        RequestFixture::TearDown();
    }
    // Three futures of tokens 1500 to 1502, freezing at 500; a dealer, user 1001.
    void Reset() {
        db->contracts.clear();
        for (const char* symbol : {"USDINR", "EURINR", "GBPINR"}) {
            ContractRecord c = Future("FUTCUR", symbol);
            c.token = 1500 + int32_t(db->contracts.size());
            c.value104 = 500; // freeze quantity
            db->contracts.push_back(c);
        }
        Session().m_nUserId = 1001;
        Session().m_nUserType = 0;
        request = std::make_unique<COrderRequest>();
    }

    static void SetLeg(SpreadDetailsLeg& leg, const char* symbol, int32_t expiry, const char* price,
                       int32_t quantity) {
        SetFieldText(leg.instrument, "FUTCUR");
        SetFieldText(leg.symbol, symbol);
        SetFieldText(leg.optionType, "XX");
        leg.expiry = expiry;
        leg.strike = -1;
        SetFieldText(leg.price, price);
        leg.remaining = quantity;
    }
    // A spread of 10 USDINR January against February at a difference of 0.0100.
    static SpreadDetailsRecord Spread(int kind = SpreadKind::kSpread) {
        SpreadDetailsRecord r{};
        r.kind = kind;
        SetLeg(r.legs[0], "USDINR", kJan, "0.0100", 10);
        SetLeg(r.legs[1], kind == SpreadKind::kThreeLeg ? "EURINR" : "USDINR", kFeb, "", 0);
        SetLeg(r.legs[2], "GBPINR", kFeb, "80.0000", 10);
        return r;
    }

    // The limit file of user 1001: a spread limit and a two-leg limit, each on or off.
    static void WriteLimits(double spread, int16_t spreadOn, double twoLeg, int16_t twoLegOn) {
        QByteArray record(48, '\0');
        std::memcpy(record.data(), &spread, 8);
        std::memcpy(record.data() + 8, &twoLeg, 8);
        std::memcpy(record.data() + 32, &spreadOn, 2);
        std::memcpy(record.data() + 34, &twoLegOn, 2);
        const QString folder = gHandler.GetPath(kMarketCD, DataPaths::kUserDatabase);
        ASSERT_TRUE(QDir().mkpath(zfs::NativePath(folder)));
        ASSERT_EQ(zfs::WriteWholeFile(folder + QStringLiteral("\\Pricediff1001.dat"), record), 0);
    }

    // The first leg's checks with the leg-1 price difference, then the limit check.
    int LimitResult(int kind, const char* price) {
        SpreadDetailsRecord r = Spread(kind);
        SetFieldText(r.legs[0].price, price);
        request = std::make_unique<COrderRequest>();
        EXPECT_EQ(request->ValidateSpreadLegs(&r), 0) << price;
        return request->CheckPriceDiffLimit();
    }

    std::unique_ptr<COrderRequest> request;
};

} // namespace

TEST_F(SpreadValidationTest, TheLegChecksReturnTheirCodes) {
    using Edit =
        std::function<void(SpreadDetailsRecord&, std::vector<ContractRecord>&, CMarketSession&)>;
    const struct {
        const char* name;
        int kind;
        Edit edit;
        int code, messageId;
    } cases[] = {
        {"a spread that passes", SpreadKind::kSpread, [](auto&, auto&, auto&) {}, 0, -1},
        {"second leg expiring first", SpreadKind::kTwoLeg,
         [](auto& r, auto&, auto&) { r.legs[1].expiry = kJan - 1; }, 29, IDS_INQ_LATER_EXPIRY},
        {"three legs, legs 2 and 3 alike", SpreadKind::kThreeLeg,
         [](auto& r, auto&, auto&) { SetFieldText(r.legs[2].symbol, "EURINR"); }, 40,
         IDS_SPREAD_SAME_CONTRACTS},
        {"three legs, legs 1 and 2 alike", SpreadKind::kThreeLeg,
         [](auto& r, auto&, auto&) { SetFieldText(r.legs[1].symbol, "USDINR"); }, 39,
         IDS_SPREAD_SAME_CONTRACTS},
        {"three legs, a zero price difference", SpreadKind::kThreeLeg,
         [](auto& r, auto&, auto&) { SetFieldText(r.legs[0].price, "0.0000"); }, 42,
         IDS_SPREAD_PRICE_INVALID},
        {"price '-.'", SpreadKind::kSpread,
         [](auto& r, auto&, auto&) { SetFieldText(r.legs[0].price, "-."); }, 10,
         IDS_SPREAD_PRICE_INVALID},
        {"price over the maximum", SpreadKind::kSpread,
         [](auto& r, auto&, auto&) { SetFieldText(r.legs[0].price, "214.7483648"); }, 10,
         IDS_ORDER_PRICE_OVER_MAXIMUM},
        {"no price", SpreadKind::kSpread,
         [](auto& r, auto&, auto&) { SetFieldText(r.legs[0].price, ""); }, 42,
         IDS_ORDER_PRICE_MISSING},
        {"off the tick", SpreadKind::kSpread,
         [](auto& r, auto&, auto&) { SetFieldText(r.legs[0].price, "0.0101"); }, 45,
         IDS_ORDER_PRICE_NOT_TICK},
        {"a quantity at the freeze", SpreadKind::kSpread,
         [](auto& r, auto&, auto&) { r.legs[0].remaining = 500; }, 58,
         IDS_SPREAD_QUANTITY_AT_FREEZE},
        {"below the minimum lot", SpreadKind::kSpread,
         [](auto& r, auto& contracts, auto&) {
             contracts[0].contractValue = 20;
             r.legs[0].remaining = 10;
         },
         52, IDS_ORDER_QUANTITY_BELOW_MIN_LOT},
        {"a contract not stored", SpreadKind::kSpread,
         [](auto& r, auto&, auto&) { SetFieldText(r.legs[1].symbol, "JPYINR"); }, 31,
         IDS_TRD_DATA_NOT_AVAILABLE},
        {"a suspended leg", SpreadKind::kSpread,
         [](auto&, auto& contracts, auto&) { contracts[0].marketTypes[0].status = 3; }, 33,
         IDS_ORDER_CONTRACT_SUSPENDED},
        {"a suspended leg without the suspension test", SpreadKind::kSpread,
         [](auto& r, auto& contracts, auto&) {
             contracts[0].marketTypes[0].status = 3;
             r.noCheck = 1;
         },
         0, -1},
        {"an inquiry user", SpreadKind::kSpread,
         [](auto&, auto&, auto& session) { session.m_nUserType = 3; }, 28, IDS_SPREAD_INQUIRY_USER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        SpreadDetailsRecord r = Spread(c.kind);
        c.edit(r, db->contracts, Session());
        EXPECT_EQ(request->ValidateSpreadLegs(&r), c.code);
        EXPECT_EQ(request->GetErrorText(nullptr, nullptr), c.messageId);
    }
}

TEST_F(SpreadValidationTest, TheLaterLegsAreCheckedInTurn) {
    SpreadDetailsRecord r = Spread(SpreadKind::kThreeLeg);
    SetFieldText(r.legs[1].price, "80.0000");
    r.legs[1].remaining = 10;
    ASSERT_EQ(request->ValidateSpreadLegs(&r), 0);
    ASSERT_EQ(request->ValidateSecondLegPrice(&r), 0);
    EXPECT_EQ(request->LegSlot(1).price, 800000000);
    r.legs[2].remaining = 600;
    EXPECT_EQ(request->ValidateThirdLeg(&r), 60);
    r.legs[2].remaining = 10;
    SetFieldText(r.legs[2].price, "0");
    EXPECT_EQ(request->ValidateThirdLeg(&r), 44);
    SetFieldText(r.legs[2].price, "80.0000");
    EXPECT_EQ(request->ValidateThirdLeg(&r), 0);

    // A preset window's contracts alone.
    r.legs[1].expiry = kJan - 1;
    EXPECT_EQ(request->ValidateLegContracts(r.legs, 1, SpreadKind::kSpread), 29);
    EXPECT_EQ(request->ValidateLegContracts(r.legs, 0, SpreadKind::kSpread), 0);
}

TEST_F(SpreadValidationTest, ThePriceDifferenceLimitIsReadInBinaryAndConvertedExactly) {
    EXPECT_EQ(LimitResult(SpreadKind::kSpread, "9.0000"), 0); // no file, no limit

    WriteLimits(1.5, 1, 0.5005, 1);
    for (ContractRecord& contract : db->contracts)
        contract.tickSize = 1;
    const struct {
        int kind;
        const char* price;
        int result;
    } cases[] = {
        {SpreadKind::kSpread, "1.5", 0},
        {SpreadKind::kSpread, "1.5000001", 51},
        {SpreadKind::kTwoLeg, "0.5005", 0},
        {SpreadKind::kTwoLeg, "0.5004999",
         51}, // a cut conversion gave a limit of 0.5004999 {SpreadKind::kThreeLeg, "9.0000", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.price);
        EXPECT_EQ(LimitResult(c.kind, c.price), c.result);
        EXPECT_EQ(request->GetErrorText(nullptr, nullptr),
                  c.result ? IDS_SPREAD_PRICE_DIFF_LIMIT : -1);
    }
    // A 3.3 limit holds the byte 0x0A: read as it is, and switched off it limits nothing.
    WriteLimits(3.3, 1, 0, 0);
    EXPECT_EQ(LimitResult(SpreadKind::kSpread, "3.3"), 0);
    EXPECT_EQ(LimitResult(SpreadKind::kSpread, "3.3000001"), 51);
    EXPECT_EQ(LimitResult(SpreadKind::kTwoLeg, "-5"), 0);
}

TEST_F(SpreadValidationTest, ALegNotEligibleForTheNormalMarketIsNamed) {
    ContractKey key{};
    SetFieldText(key.instrumentName, "FUTCUR");
    SetFieldText(key.symbol, "EURINR");
    SetFieldText(key.series, "XX");
    EXPECT_EQ(request->CheckLegNormalMarket(key, 2), 0);
    db->contracts[1].marketTypes[0].eligibility = '0';
    EXPECT_EQ(request->CheckLegNormalMarket(key, 2), IDS_SPREAD_LEG2_NOT_NORMAL);
    EXPECT_EQ(request->CheckLegNormalMarket(key, 1), IDS_SPREAD_LEG1_NOT_NORMAL);
}

TEST_F(SpreadValidationTest, AnUnchangedSpreadModificationIsTold) {
    SpreadDetailsRecord stored = Spread();
    stored.proClient = 1;
    SetFieldText(stored.account, "C001");
    SetFieldText(stored.participant, "P0001");
    SetFieldText(stored.remarks, "R");
    using Edit = std::function<void(SpreadDetailsRecord&)>;
    const struct {
        const char* name;
        Edit edit;
        int unchanged;
    } cases[] = {
        {"nothing changed", [](auto&) {}, 1},
        {"the price difference", [](auto& r) { SetFieldText(r.legs[0].price, "0.0125"); }, 0},
        {"the quantity", [](auto& r) { r.legs[0].remaining = 20; }, 0},
        {"leg 2's open/close", [](auto& r) { r.legs[1].openClose = 'C'; }, 0},
        {"the account", [](auto& r) { SetFieldText(r.account, "C002"); }, 0},
        {"the participant", [](auto& r) { SetFieldText(r.participant, "P0002"); }, 0},
        {"the remarks", [](auto& r) { SetFieldText(r.remarks, "S"); }, 0},
        {"all or none", [](auto& r) { r.allOrNone = 1; }, 0},
        {"proprietary both", [](auto& r) { r.proClient = 2; }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SpreadDetailsRecord edited = stored;
        c.edit(edited);
        COrderRequest r;
        EXPECT_EQ(r.IsSpreadUnchanged(edited, stored), c.unchanged);
        EXPECT_EQ(r.GetErrorText(nullptr, nullptr), c.unchanged ? IDS_ORDER_UNCHANGED : -1);
    }
    SpreadDetailsRecord proprietary = Spread(), readBack = Spread();
    proprietary.proClient = 2;
    EXPECT_EQ(request->IsSpreadUnchanged(proprietary, readBack), 1);
}
