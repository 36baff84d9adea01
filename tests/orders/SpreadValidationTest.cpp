// The spread, two-leg and three-leg checks: the legs' contracts and their consistency, the leg
// prices and quantities, and the trader's binary price-difference limit file.

#include "localdb/SpreadContractRecords.h"
#include "orders/OrderRequest.h"
#include "platform/fs/Drives.h"
#include "platform/fs/FileOps.h"
#include "protocol/Wire.h"
#include "resources/StringIds.h"
#include "responses/HostTransaction.h"
#include "services/DataPaths.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "tests/orders/RequestFixture.h"
#include "tests/platform/WinTestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>

namespace {

// Runs order requests through the checks of spread and three-leg entries, and through the send
// that follows, against contracts and limits held in memory. The fixture replaces the base
// fixture's database with one that can also answer a spread-leg limit, and a helper builds a valid
// spread that each table row then spoils in one way. A COrderRequest carries state between its
// calls: the leg checks come first, and the limit check, the error text and the send then work on
// the same object. A derived fixture adds a window standing in for the network, so posted messages
// can be read back by byte offset. Prices are whole numbers at seven decimals, so 80.0000 is
// 800000000 and the contracts' tick of 25000 is 0.0025.
constexpr int32_t kJan = 1454077800, kFeb = 1456756200;

class SpreadDB : public RequestDB {
public:
    // The request numbers the host transaction object reserves.
    int16_t StoreUniqueSeqNo(int32_t, int16_t) override { return 0; }
    // The trader's spread-leg limits: one contract's, by its symbol.
    int16_t GetSpreadPriceLimit(OrderEntryLimitKey key, OrderEntryLimit* out, int16_t) override {
        // The symbol alone decides; instrument and expiry are ignored. The answer is 2 both when
        // no limit is set and when it belongs to another symbol.
        if (!spreadLimit || FieldText(key.symbol) != FieldText(spreadLimit->symbol)) return 2;
        *out = *spreadLimit;
        return 0;
    }
    // Empty until a test sets it. Reset leaves it alone, so a table that changes it has to assign
    // it again for each row.
    std::optional<OrderEntryLimit> spreadLimit;
};

class SpreadValidationTest : public RequestFixture {
protected:
    // Swaps the database after the base set-up, because that step creates a plain RequestDB. What
    // the base put into it goes with it: the participants are entered again here and the contracts
    // by Reset, but the instruments are not.
    void SetUp() override {
        RequestFixture::SetUp();
        // From here until gLocalDB is assigned again the global still points at the deleted
        // database, so nothing between may look anything up. The base TearDown deletes the
        // replacement.
        delete db;
        db = new SpreadDB;
        db->participants["P0001"] = 'A';
        db->participants["P0002"] = 'S';
        gLocalDB = db;
        gApp.InstallPathInputs();
        SetFieldText(gApp.m_ConfigStores[kMarketCD].m_Profile.LogDrive, "D");
        Reset();
    }
    // The drive letter and the path inputs are global and the base TearDown does not touch them,
    // so they are cleared here or later tests would inherit them.
    void TearDown() override {
        SetFieldText(gApp.m_ConfigStores[kMarketCD].m_Profile.LogDrive, "");
        DataPaths::SetInputs({});
        RequestFixture::TearDown();
    }
    // Three futures of tokens 1500 to 1502, freezing at 500; a dealer, user 1001.
    void Reset() {
        // Also undoes what the previous table row did to the contracts, the user type and the
        // request. Tests index the contracts by position: 0 is USDINR, 1 EURINR, 2 GBPINR.
        db->contracts.clear();
        for (const char* symbol : {"USDINR", "EURINR", "GBPINR"}) {
            ContractRecord c = Future("FUTCUR", symbol);
            // The size is read before the push, which gives 1500, 1501 and 1502 in turn.
            c.token = 1500 + int32_t(db->contracts.size());
            c.value104 = 500; // freeze quantity
            db->contracts.push_back(c);
        }
        // The user number must agree with the file name in WriteLimits, Pricediff1001.dat.
        Session().m_nUserId = 1001;
        Session().m_nUserType = 0;
        // A new request holds no error or leg data from an earlier check.
        request = std::make_unique<COrderRequest>();
    }

    // The option type "XX" and strike -1 are the values Future gives its contracts.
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
    static SpreadDetailsRecord Spread(int kind = SpreadKind::kBuySpread) {
        SpreadDetailsRecord r{};
        r.kind = kind;
        SetLeg(r.legs[0], "USDINR", kJan, "0.0100", 10);
        // Leg 2 starts without price or quantity, which a two-leg spread accepts because the
        // difference on leg 1 prices both. A three-leg test has to fill them in before
        // ValidateSecondLegPrice. EURINR keeps the three contracts distinct, as alike legs are
        // refused.
        SetLeg(r.legs[1], kind == SpreadKind::kThreeLeg ? "EURINR" : "USDINR", kFeb, "", 0);
        SetLeg(r.legs[2], "GBPINR", kFeb, "80.0000", 10);
        return r;
    }

    // The limit file of user 1001: a spread limit and a two-leg limit, each on or off.
    static void WriteLimits(double spread, int16_t spreadOn, double twoLeg, int16_t twoLegOn) {
        // The layout is fixed by offset: the two limits as doubles at 0 and 8, their switches as
        // 16-bit words at 32 and 34, and zeros elsewhere. Values are copied in the machine's own
        // byte order.
        QByteArray record(48, '\0');
        std::memcpy(record.data(), &spread, 8);
        std::memcpy(record.data() + 8, &twoLeg, 8);
        std::memcpy(record.data() + 32, &spreadOn, 2);
        std::memcpy(record.data() + 34, &twoLegOn, 2);
        // The ASSERT macros need a void function and leave just this helper when they fail, so the
        // calling test would carry on without a file.
        const QString folder = gHandler.GetPath(kMarketCD, DataPaths::kUserDatabase);
        ASSERT_TRUE(QDir().mkpath(zfs::NativePath(folder)));
        ASSERT_EQ(zfs::WriteWholeFile(folder + QStringLiteral("\\Pricediff1001.dat"), record), 0);
    }

    // The first leg's checks with the leg-1 price difference, then the limit check.
    int LimitResult(int kind, const char* price) {
        SpreadDetailsRecord r = Spread(kind);
        SetFieldText(r.legs[0].price, price);
        // CheckPriceDiffLimit takes no record; it works from what ValidateSpreadLegs left in the
        // same request, so the two run in this order on a new object. The object stays in the
        // member, where the caller can read its error text.
        request = std::make_unique<COrderRequest>();
        EXPECT_EQ(request->ValidateSpreadLegs(&r), 0) << price;
        return request->CheckPriceDiffLimit();
    }

    // The cast holds because SetUp installed a SpreadDB; a test that put another kind of database
    // in place could not use this.
    SpreadDB* Spreads() const { return static_cast<SpreadDB*>(db); }

    std::unique_ptr<COrderRequest> request;
};

} // namespace

// Each row makes one change to a valid spread and expects both the returned code and the message
// id, where -1 means no error was recorded.
TEST_F(SpreadValidationTest, TheLegChecksReturnTheirCodes) {
    using Edit =
        std::function<void(SpreadDetailsRecord&, std::vector<ContractRecord>&, CMarketSession&)>;
    // The edge values are exact. 214.7483648 becomes 2147483648, one more than a 32-bit integer
    // holds. 0.0101 is 101000, or 4.04 ticks of 25000. A quantity of 500 equals the freeze and is
    // already refused, and a second leg one second earlier than the first counts as expiring
    // first.
    const struct {
        const char* name;
        int kind;
        Edit edit;
        int code, messageId;
    } cases[] = {
        {"a spread that passes", SpreadKind::kBuySpread, [](auto&, auto&, auto&) {}, 0, -1},
        {"second leg expiring first", SpreadKind::kSellSpread,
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
        {"price '-.'", SpreadKind::kBuySpread,
         [](auto& r, auto&, auto&) { SetFieldText(r.legs[0].price, "-."); }, 10,
         IDS_SPREAD_PRICE_INVALID},
        {"price over the maximum", SpreadKind::kBuySpread,
         [](auto& r, auto&, auto&) { SetFieldText(r.legs[0].price, "214.7483648"); }, 10,
         IDS_ORDER_PRICE_OVER_MAXIMUM},
        {"no price", SpreadKind::kBuySpread,
         [](auto& r, auto&, auto&) { SetFieldText(r.legs[0].price, ""); }, 42,
         IDS_ORDER_PRICE_MISSING},
        {"off the tick", SpreadKind::kBuySpread,
         [](auto& r, auto&, auto&) { SetFieldText(r.legs[0].price, "0.0101"); }, 45,
         IDS_ORDER_PRICE_NOT_TICK},
        {"a quantity at the freeze", SpreadKind::kBuySpread,
         [](auto& r, auto&, auto&) { r.legs[0].remaining = 500; }, 58,
         IDS_SPREAD_QUANTITY_AT_FREEZE},
        {"below the minimum lot", SpreadKind::kBuySpread,
         [](auto& r, auto& contracts, auto&) {
             // Contract 0 serves both USDINR legs, since the database does not compare expiries.
             // The quantity of 10 is then under the minimum lot of 20.
             contracts[0].contractValue = 20;
             r.legs[0].remaining = 10;
         },
         52, IDS_ORDER_QUANTITY_BELOW_MIN_LOT},
        {"a contract not stored", SpreadKind::kBuySpread,
         [](auto& r, auto&, auto&) { SetFieldText(r.legs[1].symbol, "JPYINR"); }, 31,
         IDS_TRD_DATA_NOT_AVAILABLE},
        {"a suspended leg", SpreadKind::kBuySpread,
         [](auto&, auto& contracts, auto&) { contracts[0].marketTypes[0].status = 3; }, 33,
         IDS_ORDER_CONTRACT_SUSPENDED},
        {"a suspended leg without the suspension test", SpreadKind::kBuySpread,
         [](auto& r, auto& contracts, auto&) {
             // The same suspended contract as the row above, which gave 33; with noCheck set it
             // passes.
             contracts[0].marketTypes[0].status = 3;
             r.noCheck = 1;
         },
         0, -1},
        {"an inquiry user", SpreadKind::kBuySpread,
         [](auto&, auto&, auto& session) { session.m_nUserType = 3; }, 28, IDS_SPREAD_INQUIRY_USER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Must precede the edit: without it a minimum lot of 20 or user type 3 from one row would
        // spoil the rows after it.
        Reset();
        SpreadDetailsRecord r = Spread(c.kind);
        c.edit(r, db->contracts, Session());
        EXPECT_EQ(request->ValidateSpreadLegs(&r), c.code);
        EXPECT_EQ(request->GetErrorText(nullptr, nullptr), c.messageId);
    }
}

// One request and one record serve the whole test, so each fault is put right before the next is
// tried.
TEST_F(SpreadValidationTest, TheLaterLegsAreCheckedInTurn) {
    SpreadDetailsRecord r = Spread(SpreadKind::kThreeLeg);
    SetFieldText(r.legs[1].price, "80.0000");
    r.legs[1].remaining = 10;
    ASSERT_EQ(request->ValidateSpreadLegs(&r), 0);
    ASSERT_EQ(request->ValidateSecondLegPrice(&r), 0);
    // LegSlot counts from 0, so 1 is the second leg.
    EXPECT_EQ(request->LegSlot(1).price, 800000000);
    // Over the freeze of 500. The third leg answers with its own codes, 60 for the quantity and 44
    // for a zero price, where the first leg gives 58 and 42.
    r.legs[2].remaining = 600;
    EXPECT_EQ(request->ValidateThirdLeg(&r), 60);
    r.legs[2].remaining = 10;
    SetFieldText(r.legs[2].price, "0");
    EXPECT_EQ(request->ValidateThirdLeg(&r), 44);
    SetFieldText(r.legs[2].price, "80.0000");
    EXPECT_EQ(request->ValidateThirdLeg(&r), 0);

    // A preset window's contracts alone.
    r.legs[1].expiry = kJan - 1;
    // Leg 2 now expires a second before leg 1. That is refused when the second argument is 1, and
    // the same legs pass when it is 0.
    EXPECT_EQ(request->ValidateLegContracts(r.legs, 1, SpreadKind::kBuySpread), 29);
    EXPECT_EQ(request->ValidateLegContracts(r.legs, 0, SpreadKind::kBuySpread), 0);
}

TEST_F(SpreadValidationTest, ThePriceDifferenceLimitIsReadInBinaryAndConvertedExactly) {
    EXPECT_EQ(LimitResult(SpreadKind::kBuySpread, "9.0000"), 0); // no file, no limit

    WriteLimits(1.5, 1, 0.5005, 1);
    // A tick of 1 is 0.0000001. With the usual 25000 a price such as 1.5000001 would fail the tick
    // check before it reached the limit.
    for (ContractRecord& contract : db->contracts)
        contract.tickSize = 1;
    // The first limit caps a bought spread: 15000000 passes and 15000001 gives 51. The second is a
    // floor for a sold one: 5005000 passes and 5004999 gives 51, a row that would pass if the
    // conversion cut the limit to 5004999. Three legs are not held to either.
    const struct {
        int kind;
        const char* price;
        int result;
    } cases[] = {
        {SpreadKind::kBuySpread, "1.5", 0},
        {SpreadKind::kBuySpread, "1.5000001", 51},
        {SpreadKind::kSellSpread, "0.5005", 0},
        // A cut conversion gave a limit of 0.5004999.
        {SpreadKind::kSellSpread, "0.5004999", 51},
        {SpreadKind::kThreeLeg, "9.0000", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.price);
        EXPECT_EQ(LimitResult(c.kind, c.price), c.result);
        EXPECT_EQ(request->GetErrorText(nullptr, nullptr),
                  c.result ? IDS_SPREAD_PRICE_DIFF_LIMIT : -1);
    }
    // A 3.3 limit holds the byte 0x0A: read as it is, and switched off it limits nothing.
    WriteLimits(3.3, 1, 0, 0);
    EXPECT_EQ(LimitResult(SpreadKind::kBuySpread, "3.3"), 0);
    EXPECT_EQ(LimitResult(SpreadKind::kBuySpread, "3.3000001"), 51);
    // The second limit is 0 with its switch off. Were it on, -5 would lie below that floor and be
    // refused.
    EXPECT_EQ(LimitResult(SpreadKind::kSellSpread, "-5"), 0);
}

TEST_F(SpreadValidationTest, ALegNotEligibleForTheNormalMarketIsNamed) {
    ContractKey key{};
    SetFieldText(key.instrumentName, "FUTCUR");
    SetFieldText(key.symbol, "EURINR");
    SetFieldText(key.series, "XX");
    // The returned value is a message id, not one of the leg codes. The second argument chooses
    // which leg the message names; the contract looked up is the same for 1 and 2.
    EXPECT_EQ(request->CheckLegNormalMarket(key, 2), 0);
    db->contracts[1].marketTypes[0].eligibility = '0';
    EXPECT_EQ(request->CheckLegNormalMarket(key, 2), IDS_SPREAD_LEG2_NOT_NORMAL);
    EXPECT_EQ(request->CheckLegNormalMarket(key, 1), IDS_SPREAD_LEG1_NOT_NORMAL);
}

// Being unchanged is the error case here: a match returns 1 and records a message, while any
// listed difference returns 0 and records none.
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
        // A new request for each row, so the message of the unchanged row cannot show up in the
        // next.
        COrderRequest r;
        EXPECT_EQ(r.IsSpreadUnchanged(edited, stored), c.unchanged);
        EXPECT_EQ(r.GetErrorText(nullptr, nullptr), c.unchanged ? IDS_ORDER_UNCHANGED : -1);
    }
    // The record read back has proClient 0, and an edited value of 2 counts as equal to it. Going
    // from 1 to 2, as in the table, is a change.
    SpreadDetailsRecord proprietary = Spread(), readBack = Spread();
    proprietary.proClient = 2;
    EXPECT_EQ(request->IsSpreadUnchanged(proprietary, readBack), 1);
}

// The requests the host transaction object posts, as the interactive network window gets them.
class SpreadSendTest : public SpreadValidationTest {
protected:
    void SetUp() override {
        SpreadValidationTest::SetUp();
        m_window = std::make_unique<wintest::Target>();
        // The receiver owns the posted block, so the bytes are copied out before it is freed. The
        // copy has the fixed size of a SpreadOrderMessage, whatever the request.
        m_window->OnMessage(Msg::SendRequest, [this](win::WPARAM, win::LPARAM block) {
            uint8_t* data = nullptr;
            gHandler.LockMessageBuffer(block, &data, CGlobalHandler::PoolBlock);
            m_sent.push_back(
                QByteArray(reinterpret_cast<const char*>(data), int(sizeof(SpreadOrderMessage))));
            gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
            return 0;
        });
        // The window needs its handle before it is linked, as messages are posted to that handle.
        m_window->CreateHandle();
        Link(m_window.get());
    }
    void TearDown() override {
        // The inputs capture this fixture and its window, and the host transaction object outlives
        // both, so they are cleared before the window is destroyed.
        GetHostTransaction()->SetInputs({});
        m_window.reset();
        SpreadValidationTest::TearDown();
    }
    // A null window stands for a link that is down. The pointer is captured as it is, so the
    // window must live until the inputs are replaced.
    void Link(const win::CMsgTarget* window) {
        HostTransactionInputs in;
        in.session = [] {
            HostSession s;
            s.userId = 1001;
            std::memcpy(s.brokerId, "M1234", 5);
            return s;
        };
        in.interactiveWindow = [window] { return window; };
        // The counter is a member of the fixture, so every test starts its request numbers from 0.
        in.requestCounter = [this] { return m_counter; };
        in.setRequestCounter = [this](int32_t n) { m_counter = n; };
        GetHostTransaction()->SetInputs(std::move(in));
    }
    // The legs' checks as the multi-leg window runs them, then the send.
    int Send(SpreadDetailsRecord r) {
        // The record is passed by value, so whatever the checks write into it does not reach the
        // caller, who can send the same record again. The EXPECTs do not stop a failed check from
        // going on to the send.
        request = std::make_unique<COrderRequest>();
        EXPECT_EQ(request->ValidateSpreadLegs(&r), 0);
        EXPECT_EQ(request->ValidateSecondLegPrice(&r), 0);
        if (r.kind == SpreadKind::kThreeLeg) {
            EXPECT_EQ(request->ValidateThirdLeg(&r), 0);
        }
        return request->ValidateAndSendSpreadOrder(&r);
    }
    QByteArray LastSent() {
        // Posting is asynchronous, so events are run until a message arrives or five seconds pass.
        // An earlier message satisfies the wait at once; tests that send again clear m_sent first.
        EXPECT_TRUE(wintest::PumpUntil([&] { return !m_sent.empty(); }, 5000));
        return m_sent.empty() ? QByteArray() : m_sent.back();
    }
    // Offsets such as 54 and 298 are not multiples of four, so the value is read through Wire and
    // not through an int32_t pointer.
    static int32_t At32(const QByteArray& m, int at) {
        return int32_t(Wire::GetU32(reinterpret_cast<const uint8_t*>(m.constData()) + at));
    }
    static int16_t Code(const QByteArray& m) {
        return reinterpret_cast<const MessageHeader*>(m.constData())->transCode;
    }

    std::unique_ptr<wintest::Target> m_window;
    std::vector<QByteArray> m_sent;
    int32_t m_counter = 0;
};

TEST_F(SpreadSendTest, TheEntrysKindAndOperationChooseTheRequest) {
    for (ContractRecord& contract : db->contracts)
        contract.tickSize = 1;
    // A spread bought or sold goes as a spread at its difference, both legs its quantity.
    for (const int kind : {SpreadKind::kBuySpread, SpreadKind::kSellSpread}) {
        SCOPED_TRACE(kind);
        ASSERT_EQ(Send(Spread(kind)), 0);
        const QByteArray m = LastSent();
        EXPECT_EQ(Code(m), 2100);
        EXPECT_EQ(At32(m, 240), 100000); // 0.0100
        EXPECT_EQ(At32(m, 132), 10);
        // The second leg's block starts at 244 with its token and has the quantity 54 bytes on.
        // Spread left that quantity at 0, so the 10 was taken from leg 1.
        EXPECT_EQ(At32(m, 244 + 54), 10);
        EXPECT_EQ(At32(m, 54), 1500);
        // Both legs carry token 1500, because January and February find the same stored contract.
        EXPECT_EQ(At32(m, 244), 1500);
        m_sent.clear();
    }
    // A three-leg combination with each leg's own price; a cancellation of it.
    SpreadDetailsRecord r = Spread(SpreadKind::kThreeLeg);
    SetFieldText(r.legs[1].price, "80.0000");
    r.legs[1].remaining = 10;
    ASSERT_EQ(Send(r), 0);
    QByteArray m = LastSent();
    EXPECT_EQ(Code(m), 2104);
    // The common difference stays 0, as each leg has its own price; leg 2's is 62 bytes into its
    // block. The third leg's block starts at 324 with the GBPINR token.
    EXPECT_EQ(At32(m, 240), 0);
    EXPECT_EQ(At32(m, 244 + 62), 800000000);
    EXPECT_EQ(At32(m, 324), 1502);
    m_sent.clear();
    // The operation travels in noCheck, so the same record turns from an entry, 2104, into a
    // cancellation, 2106.
    r.noCheck = SpreadOperation::kCancellation;
    r.orderNumber = 4321;
    ASSERT_EQ(Send(r), 0);
    m = LastSent();
    EXPECT_EQ(Code(m), 2106);
    EXPECT_EQ(FromWire(ReadMessage<SpreadOrderMessage>(m)->leg1.dOrderNumber), 4321);
}

TEST_F(SpreadSendTest, AClientsAccountParticipantAndAllOrNoneAreCheckedBeforeSending) {
    using Edit = std::function<void(SpreadDetailsRecord&, std::vector<ContractRecord>&)>;
    // These checks belong to the send, after the leg checks have passed. The prompt text counts as
    // no account, and the member's own number is recognised despite a trailing blank. As
    // participant the member passes without being in the participant table.
    const struct {
        const char* name;
        Edit edit;
        int code, messageId;
    } cases[] = {
        {"no account", [](auto& r, auto&) { SetFieldText(r.account, ""); }, 61,
         IDS_TRADE_ACCOUNT_MISSING},
        {"the account prompt", [](auto& r, auto&) { SetFieldText(r.account, "ACCOUNT"); }, 61,
         IDS_TRADE_ACCOUNT_MISSING},
        {"the member's own account", [](auto& r, auto&) { SetFieldText(r.account, "M1234 "); }, 62,
         IDS_ORDER_ACCOUNT_IS_MEMBER},
        {"an unknown participant", [](auto& r, auto&) { SetFieldText(r.participant, "P9"); }, 63,
         IDS_ORDER_PARTICIPANT_INVALID},
        {"a suspended participant", [](auto& r, auto&) { SetFieldText(r.participant, "P0002"); },
         64, IDS_ORDER_PARTICIPANT_INACTIVE},
        {"the member as participant", [](auto& r, auto&) { SetFieldText(r.participant, "M1234"); },
         0, -1},
        {"a proprietary order is not checked",
         [](auto& r, auto&) {
             r.proClient = 2;
             SetFieldText(r.account, "");
         },
         0, -1},
        {"all or none on a leg not eligible",
         [](auto& r, auto& contracts) {
             r.allOrNone = 1;
             // Future gives the contracts '3' here, with which the next row's all-or-none order
             // passes.
             contracts[0].indicatorB = '1';
         },
         65, IDS_ORDER_AON_NOT_ALLOWED},
        {"all or none on eligible legs", [](auto& r, auto&) { r.allOrNone = 1; }, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        // Has to follow Reset, which rebuilds the contracts with the tick of 25000.
        for (ContractRecord& contract : db->contracts)
            contract.tickSize = 1;
        SpreadDetailsRecord r = Spread();
        r.proClient = 1;
        SetFieldText(r.account, "C001");
        SetFieldText(r.participant, "P0001");
        c.edit(r, db->contracts);
        m_sent.clear();
        EXPECT_EQ(Send(r), c.code);
        EXPECT_EQ(request->GetErrorText(nullptr, nullptr), c.messageId);
        if (c.code == 0) {
            EXPECT_EQ(Code(LastSent()), 2100);
        } else {
            // The condition is never true, so this runs events for 20 ms. Without it the list
            // would be empty even if a message had been posted and was still waiting.
            wintest::PumpUntil([] { return false; }, 20);
            EXPECT_TRUE(m_sent.empty());
        }
    }
}

TEST_F(SpreadSendTest, TheLimitHoldsBackASpreadButNeverItsCancellation) {
    for (ContractRecord& contract : db->contracts)
        contract.tickSize = 1;
    // The limit is 50000 and the spread's difference of 0.0100 is 100000, so a bought spread is
    // refused.
    WriteLimits(0.005, 1, 0, 0);
    SpreadDetailsRecord r = Spread();
    EXPECT_EQ(Send(r), 51);
    // Immediate-or-cancel is no cancellation: the limit holds it back too.
    r.carriedWord = 1;
    EXPECT_EQ(Send(r), 51);
    r.noCheck = SpreadOperation::kCancellation;
    EXPECT_EQ(Send(r), 0);
    EXPECT_TRUE(wintest::PumpUntil([&] { return m_sent.size() == 1; }, 5000));
}

TEST_F(SpreadSendTest, ARequestThatCannotBePostedIsNotReportedAsSent) {
    for (ContractRecord& contract : db->contracts)
        contract.tickSize = 1;
    // The checks still pass; the failure comes from the posting step and must reach the caller as
    // a code and a message.
    Link(nullptr);
    EXPECT_EQ(Send(Spread()), SpreadCode::kNotSent);
    EXPECT_EQ(request->GetErrorText(nullptr, nullptr), IDS_SPREAD_NOT_SENT);
}

TEST_F(SpreadValidationTest, TheSpreadContractLimitsTheCombination) {
    std::vector<SpdContractRecord> contracts(1);
    contracts[0].eligibility = '1';
    contracts[0].priceRangeLow = -5000000;  // -0.5
    contracts[0].priceRangeHigh = 10000000; // 1.0
    // With no spread contract to compare against, even a difference of 9 passes.
    EXPECT_EQ(request->CheckSpreadCombination({}, 9, 0), 0);
    // Both ends of the range belong to it: 1.0 and -0.5 pass, 1.01 and -0.51 do not. A skip of 1
    // turns off the eligibility and the range test together.
    const struct {
        char eligibility;
        double difference;
        int skip, result, field;
    } cases[] = {
        {'1', 1.0, 0, 0, -1},
        {'1', -0.5, 0, 0, -1},
        {'1', 1.01, 0, IDS_SPREAD_BEYOND_DAYS_RANGE, 10},
        {'1', -0.51, 0, IDS_SPREAD_BEYOND_DAYS_RANGE, 10},
        {'0', 0.0, 0, IDS_SPREAD_COMBINATION_NOT_ELIGIBLE, 2},
        {'0', 5.0, 1, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.difference);
        request = std::make_unique<COrderRequest>();
        contracts[0].eligibility = c.eligibility;
        EXPECT_EQ(request->CheckSpreadCombination(contracts, c.difference, c.skip), c.result);
        int field = -1;
        request->GetErrorText(nullptr, &field);
        EXPECT_EQ(field, c.field);
    }
}

TEST_F(SpreadValidationTest, ACombinationLegsPriceKeepsWithinTheTradersLimit) {
    // The trader may buy GBPINR between 79 and 80 and sell it between 81 and 82.
    OrderEntryLimit limit{};
    SetFieldText(limit.symbol, "GBPINR");
    limit.buyMinimum = 790000000;
    limit.buyMaximum = 800000000;
    limit.sellMinimum = 810000000;
    limit.sellMaximum = 820000000;
    limit.checkFlag = 1;
    // 80.0025 is 800025000, a whole number of ticks but above the buy maximum of 800000000, hence
    // 50. A price of 90 passes once the contract's own band ends at 85, because the trader's limit
    // is not applied to a price outside that band.
    const struct {
        const char* name;
        int kind;
        const char* price;
        int32_t side;
        std::function<void()> edit;
        int code;
    } cases[] = {
        {"a buy inside", SpreadKind::kThreeLeg, "80.0000", 1, [] {}, 0},
        {"a buy above", SpreadKind::kThreeLeg, "80.0025", 1, [] {}, 50},
        {"a sell below", SpreadKind::kThreeLeg, "80.0000", 2, [] {}, 50},
        {"a sell inside", SpreadKind::kThreeLeg, "81.0000", 2, [] {}, 0},
        {"at market", SpreadKind::kThreeLeg, "MARKET", 1, [] {}, 0},
        {"no side", SpreadKind::kThreeLeg, "90.0000", 0, [] {}, 0},
        {"the limit off", SpreadKind::kThreeLeg, "90.0000", 1,
         [this] { Spreads()->spreadLimit->checkFlag = 0; }, 0},
        {"outside the contract's band", SpreadKind::kThreeLeg, "90.0000", 1,
         [this] { db->contracts[2].priceRangeHigh = 850000000; }, 0},
        {"no limit of the contract", SpreadKind::kThreeLeg, "90.0000", 1,
         [this] { Spreads()->spreadLimit.reset(); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        // Assigned before the edit, since two of the edits reach into it, and anew for each row,
        // since one edit removes it.
        Spreads()->spreadLimit = limit;
        c.edit();
        SpreadDetailsRecord r = Spread(c.kind);
        // Legs 1 and 2 are USDINR and EURINR, for which the database reports no limit, so the
        // GBPINR limit can affect leg 3 alone.
        SetFieldText(r.legs[1].price, "80.0000");
        r.legs[1].remaining = 10;
        SetFieldText(r.legs[2].price, c.price);
        r.legs[2].side = c.side;
        ASSERT_EQ(request->ValidateSpreadLegs(&r), 0);
        ASSERT_EQ(request->ValidateSecondLegPrice(&r), 0);
        EXPECT_EQ(request->ValidateThirdLeg(&r), c.code);
        int field = -1;
        EXPECT_EQ(request->GetErrorText(nullptr, &field),
                  c.code ? IDS_ORDER_PRICE_OUTSIDE_TRADER_LIMIT : -1);
        EXPECT_EQ(field, c.code ? c.code : -1);
    }
    // The first leg of a three-leg order is held to its own contract's limit; a spread's legs
    // are priced by their difference alone.
    Reset();
    // A maximum of 1 is 0.0000001, below both 80.0000 and the spread's 0.0100. The three-leg order
    // therefore fails with 48, and the spread passes because the limit is not applied to its
    // difference.
    limit.buyMaximum = 1;
    SetFieldText(limit.symbol, "USDINR");
    Spreads()->spreadLimit = limit;
    SpreadDetailsRecord r = Spread(SpreadKind::kThreeLeg);
    SetFieldText(r.legs[0].price, "80.0000");
    r.legs[0].side = 1;
    EXPECT_EQ(request->ValidateSpreadLegs(&r), 48);
    r = Spread();
    r.legs[0].side = 1;
    EXPECT_EQ(request->ValidateSpreadLegs(&r), 0);
}
