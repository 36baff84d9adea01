// Order price limits: the settings made when the dialog opens, a Set per side and what it does
// to every contract of the instrument (all or nothing), the re-derivation when the host updates
// a contract, the listing that purges expired contracts, the reads of order entry, and the mark
// that the common database's daily files were re-initialised once.

#include "localdb/LocalDB.h"
#include "platform/fault/FaultInjection.h"
#include "services/GlobalHandler.h"
#include "tests/localdb/ReferenceDbFixture.h"

#include <QByteArray>

#include <cstring>
#include <vector>

namespace {

constexpr int16_t kOrderPriceLimitsSlot = 1;
constexpr int32_t kTick = 25000;
constexpr int32_t kPercent = 10000000;

class OrderPriceLimitsTest : public ReferenceDbFixture {
protected:
    const int32_t kJan = Expiry(2031, 1, 29);
    const int32_t kFeb = Expiry(2031, 2, 26);

    void SetUp() override {
        ReferenceDbFixture::SetUp();
        Store(Instrument(201, "FUTCUR"));
        Store(Instrument(1001, "OPTCUR"));
        Store(Instrument(5, "INDEX"));
    }

    // A USDINR future with its exchange price range and base price.
    ContractRecord Future(int32_t token, int32_t expiry, int32_t low, int32_t high,
                          int32_t base) const {
        ContractRecord c = Contract(token, "FUTCUR", "USDINR", expiry);
        c.priceRangeLow = low;
        c.priceRangeHigh = high;
        c.faceValue = base; // the base price
        c.tickSize = kTick;
        return c;
    }

    static UserPriceLimit Setting(const char* instrument, char side, char mode, int32_t minimum,
                                  int32_t maximum, int16_t check = 1) {
        UserPriceLimit s{};
        SetFieldText(s.instrumentName, instrument);
        s.side = side;
        s.mode = mode;
        s.minimum = minimum;
        s.maximum = maximum;
        s.checkFlag = check;
        return s;
    }

    static OrderEntryLimitKey KeyOf(const ContractRecord& c) {
        OrderEntryLimitKey key{};
        CopyFieldText(key.instrumentName, c.instrumentName);
        CopyFieldText(key.symbol, c.symbol);
        key.expiry = c.expiryDate;
        key.strikePrice = c.strikePrice;
        CopyFieldText(key.optionType, c.optionType);
        return key;
    }

    // The limits derived for a contract: buy minimum and maximum, sell minimum and maximum.
    static std::vector<int32_t> Limits(const ContractRecord& c) {
        OrderEntryLimit l{};
        if (Db().GetOrdEntLimRecord(KeyOf(c), &l, kOrderPriceLimitsSlot) != 0) return {};
        return {l.buyMinimum, l.buyMaximum, l.sellMinimum, l.sellMaximum};
    }

    static UserPriceLimit Fetched(const char* instrument, char side) {
        PriceLimitSideKey key{};
        SetFieldText(key.instrumentName, instrument);
        key.side = side;
        UserPriceLimit s{};
        EXPECT_EQ(Db().FetchEntryLimit(&s, key), 0) << instrument << side;
        return s;
    }

    // Every record of both limit tables, to see that nothing changed.
    static QByteArray Image() {
        QByteArray image;
        for (const int32_t type : {IdvRec::ORDER_ENTRY_LIMIT, IdvRec::USER_PRICE_LIMIT}) {
            const DbTaskBlock& b = Block(kOrderPriceLimitsSlot);
            char rec[60];
            for (int r = zdb::RecFirst(type, b.task, b.dbn); r == zdb::kOkay;
                 r = zdb::RecNext(type, b.task, b.dbn)) {
                EXPECT_EQ(zdb::RecRead(rec, b.task, b.dbn), zdb::kOkay);
                image.append(rec, type == IdvRec::ORDER_ENTRY_LIMIT ? 60 : 24);
            }
        }
        return image;
    }

    // A contract-information message (7305) of a contract, numbers in local byte order.
    static QByteArray ContractInfo(const ContractRecord& c) {
        QByteArray m(ContractInfoMessage::kSize, ' ');
        auto text = [&](int at, const char* field) {
            std::memcpy(m.data() + at, field, strlen(field));
        };
        auto number = [&](int at, int32_t v) { std::memcpy(m.data() + at, &v, sizeof v); };
        text(ContractInfoMessage::kInstrumentName, c.instrumentName);
        text(ContractInfoMessage::kSymbol, c.symbol);
        number(ContractInfoMessage::kExpiry, c.expiryDate);
        number(ContractInfoMessage::kStrikePrice, c.strikePrice);
        text(ContractInfoMessage::kOptionType, c.optionType);
        number(ContractInfoMessage::kTickSize, c.tickSize);
        number(ContractInfoMessage::kPriceRangeLow, c.priceRangeLow);
        number(ContractInfoMessage::kPriceRangeHigh, c.priceRangeHigh);
        number(ContractInfoMessage::kBasePrice, c.faceValue);
        return m;
    }
};

} // namespace

TEST_F(OrderPriceLimitsTest, OpeningTheDialogKeepsOneSettingPerSideOfEachDerivativesInstrument) {
    // A setting of an instrument the exchange no longer has goes.
    Store(IdvRec::USER_PRICE_LIMIT, Setting("GONE", 'O', 'Y', 1, 2), kOrderPriceLimitsSlot);
    UserPriceLimit last{};
    EXPECT_EQ(Db().InitOrderPriceLimits(&last), 0); // none was set yet
    EXPECT_EQ(Db().InitOrderPriceLimits(&last), 0);
    EXPECT_EQ(Count(IdvRec::USER_PRICE_LIMIT, kOrderPriceLimitsSlot),
              6); // FUTCUR and OPTCUR, three sides each
    for (const char* instrument : {"FUTCUR", "OPTCUR"})
        for (const char side : {'O', 'B', 'S'}) {
            const UserPriceLimit s = Fetched(instrument, side);
            EXPECT_EQ(s.mode, 'N');
            EXPECT_EQ(s.minimum, 0);
            EXPECT_EQ(s.checkFlag, 0);
            EXPECT_EQ(s.lastSet, 'N');
        }

    Store(Future(1001, kJan, 700000000, 800000000, 745000000));
    ASSERT_EQ(Db().UpdateOrderPriceLimit(Setting("FUTCUR", 'S', 'Y', 740000000, 760000000)), 0);
    ASSERT_EQ(Db().InitOrderPriceLimits(&last), 1);
    EXPECT_STREQ(last.instrumentName, "FUTCUR");
    EXPECT_EQ(last.side, 'S');
    EXPECT_EQ(last.minimum, 740000000);
}

TEST_F(OrderPriceLimitsTest, ASetDerivesEveryContractAndAOneSidedSetKeepsTheOtherSide) {
    UserPriceLimit last{};
    Db().InitOrderPriceLimits(&last);
    const ContractRecord jan = Future(1001, kJan, 700000000, 800000000, 745000000);
    const ContractRecord feb = Future(1002, kFeb, 720000000, 820000000, 765000000);
    Store(jan);
    Store(feb);

    // Both sides; the minimum rounds up to the tick.
    ASSERT_EQ(Db().UpdateOrderPriceLimit(Setting("FUTCUR", 'O', 'Y', 740010000, 760000000)), 0);
    for (const ContractRecord& c : {jan, feb})
        EXPECT_EQ(Limits(c), (std::vector<int32_t>{740025000, 760000000, 740025000, 760000000}));

    // Buy side only: the buy pair takes it, the sell pair keeps the both-sides values, and the
    // both-sides setting moves to the sell side.
    ASSERT_EQ(Db().UpdateOrderPriceLimit(Setting("FUTCUR", 'B', 'Y', 730000000, 770000000)), 0);
    EXPECT_EQ(Limits(jan), (std::vector<int32_t>{730000000, 770000000, 740025000, 760000000}));
    const UserPriceLimit both = Fetched("FUTCUR", 'O');
    EXPECT_EQ(both.mode, 'N');
    EXPECT_EQ(both.minimum, 0);
    EXPECT_EQ(both.lastSet, 'N');
    const UserPriceLimit sell = Fetched("FUTCUR", 'S');
    EXPECT_EQ(sell.mode, 'Y');
    EXPECT_EQ(sell.minimum, 740010000);
    EXPECT_EQ(sell.maximum, 760000000);
    EXPECT_EQ(Fetched("FUTCUR", 'B').lastSet, 'Y');

    // The host updates the January contract with a new range: its limits are derived again
    // from the three settings ('O' now sets nothing, then 'B', then 'S').
    ContractRecord moved = jan;
    moved.priceRangeLow = 735000000;
    Db().UpdtLDBUserPriceLimits(ContractInfo(moved));
    EXPECT_EQ(Limits(jan), (std::vector<int32_t>{735000000, 770000000, 740025000, 760000000}));

    // A value inside the range of some contracts only changes those.
    ASSERT_EQ(Db().UpdateOrderPriceLimit(Setting("FUTCUR", 'S', 'Y', 710000000, 810000000)), 0);
    EXPECT_EQ(Limits(jan)[3], 760000000); // 810000000 is above January's range
    EXPECT_EQ(Limits(feb)[3], 810000000);
    EXPECT_EQ(Limits(jan)[2], 710000000);
    EXPECT_EQ(Limits(feb)[2], 740025000); // 710000000 is below February's range
}

TEST_F(OrderPriceLimitsTest, ARefusedSetChangesNoContractAndNoSetting) {
    UserPriceLimit last{};
    Db().InitOrderPriceLimits(&last);
    const ContractRecord jan = Future(1001, kJan, 700000000, 800000000, 745000000);
    Store(jan);
    Store(Future(1002, kFeb, 720000000, 820000000, 765000000));
    // Limits that any derivation would change: outside the contract's range and off its tick.
    OrderEntryLimit stored = LimitRecordOf(KeyOf(jan));
    stored.buyMinimum = 650000000;
    stored.buyMaximum = 850000000;
    stored.sellMinimum = 740010001;
    stored.sellMaximum = 760000000;
    Store(IdvRec::ORDER_ENTRY_LIMIT, stored, kOrderPriceLimitsSlot);
    const QByteArray before = Image();

    struct Case {
        const char* what;
        UserPriceLimit setting;
        int16_t result;
    };
    const Case cases[] = {
        {"a minimum of 0", Setting("FUTCUR", 'B', 'Y', 0, 760000000), 1},
        {"100 percent", Setting("FUTCUR", 'O', 'N', 5 * kPercent, 100 * kPercent), 2},
        {"above every contract's range", Setting("FUTCUR", 'O', 'Y', 740000000, 830000000), 3},
        {"an instrument without contracts", Setting("OPTCUR", 'O', 'Y', 1, 2), 3},
        {"percentages whose prices leave every range",
         Setting("FUTCUR", 'O', 'N', 50 * kPercent, 5 * kPercent), 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Db().UpdateOrderPriceLimit(c.setting), c.result) << c.what;
        EXPECT_EQ(Image(), before) << c.what;
    }
    {
        LockHeldElsewhere refused(IdvRec::USER_PRICE_LIMIT, LockHeldElsewhere::Writing,
                                  kOrderPriceLimitsSlot);
        EXPECT_EQ(Db().UpdateOrderPriceLimit(Setting("FUTCUR", 'B', 'Y', 730000000, 770000000)), 4);
    }
    EXPECT_EQ(Image(), before);

    // An engine failure at any statement of a Set leaves everything as it was.
    const UserPriceLimit set = Setting("FUTCUR", 'B', 'Y', 730000000, 770000000);
    int n = 1;
    for (;; ++n) {
        fault::ScopedReset reset;
        fault::FailOnCall("db.step", n);
        const int16_t result = Db().UpdateOrderPriceLimit(set);
        if (fault::CallCount("db.step") < n) {
            EXPECT_EQ(result, 0);
            break;
        }
        EXPECT_EQ(result, 4) << "statement " << n;
        EXPECT_EQ(Image(), before) << "statement " << n;
    }
    EXPECT_GT(n, 6);
    EXPECT_NE(Image(), before);
}

TEST_F(OrderPriceLimitsTest, AContractUpdateDerivesOnlyForLimitedInstruments) {
    UserPriceLimit last{};
    Db().InitOrderPriceLimits(&last);
    // An instrument that never had a limit set gets no contract records.
    const ContractRecord option = Contract(2001, "OPTCUR", "USDINR", kJan, 745000000, "CE");
    Db().UpdtLDBUserPriceLimits(ContractInfo(option));
    EXPECT_EQ(Count(IdvRec::ORDER_ENTRY_LIMIT, kOrderPriceLimitsSlot), 0);

    // A limit whose value lies one unit above a tick keeps its round-up when derived again.
    const ContractRecord jan = Future(1001, kJan, 100000000, 120000000, 110000000);
    Store(jan);
    ASSERT_EQ(Db().UpdateOrderPriceLimit(Setting("FUTCUR", 'O', 'Y', 107625001, 115000000)), 0);
    EXPECT_EQ(Limits(jan), (std::vector<int32_t>{107650000, 115000000, 107650000, 115000000}));
    Db().UpdtLDBUserPriceLimits(ContractInfo(jan));
    EXPECT_EQ(Limits(jan), (std::vector<int32_t>{107650000, 115000000, 107650000, 115000000}));

    // A new contract of a limited instrument gets its limits; the check flag follows the sell
    // side's setting.
    const ContractRecord feb = Future(1002, kFeb, 105000000, 125000000, 112000000);
    Db().UpdtLDBUserPriceLimits(ContractInfo(feb));
    EXPECT_EQ(Limits(feb), (std::vector<int32_t>{107650000, 115000000, 107650000, 115000000}));
    OrderEntryLimit rec{};
    ASSERT_EQ(Db().GetOrdEntLimRecord(KeyOf(feb), &rec, kOrderPriceLimitsSlot), 0);
    EXPECT_EQ(rec.checkFlag, 1);
    EXPECT_EQ(rec.basePrice, 112000000);

    // A message too short for the fields read is dropped.
    const QByteArray before = Image();
    Db().UpdtLDBUserPriceLimits(ContractInfo(feb).chopped(1));
    EXPECT_EQ(Image(), before);
}

// A logon batch derives in one transaction, message by message or as a whole, what each message
// alone would: an instrument without limits is looked up once, yet a later contract of a limited
// one still gets its limits; a
// statement that fails anywhere in the batch leaves it uncommitted and the tables as they were,
// or committed whole, never committed with a contract's limits missing.
TEST_F(OrderPriceLimitsTest, ALogonBatchDerivesAsEachMessageAloneAndFailsWhole) {
    UserPriceLimit last{};
    Db().InitOrderPriceLimits(&last);
    const ContractRecord jan = Future(1001, kJan, 100000000, 120000000, 110000000);
    Store(jan);
    ASSERT_EQ(Db().UpdateOrderPriceLimit(Setting("FUTCUR", 'O', 'Y', 107625001, 115000000)), 0);
    const ContractRecord call = Contract(2001, "OPTCUR", "USDINR", kJan, 745000000, "CE");
    const ContractRecord put = Contract(2002, "OPTCUR", "USDINR", kJan, 745000000, "PE");
    const std::vector<int32_t> limited = {107650000, 115000000, 107650000, 115000000};
    for (const bool whole : {false, true})
        for (int n = 1;; ++n) {
            // Two futures that are new to the limits in every round.
            const int32_t day = kFeb + 86400 * (whole ? n + 200 : n);
            const ContractRecord feb = Future(1002, day, 105000000, 125000000, 112000000);
            const ContractRecord mar =
                Future(1003, day + 86400 * 100, 105000000, 125000000, 112000000);
            const std::vector<QByteArray> batch = {ContractInfo(call), ContractInfo(feb),
                                                   ContractInfo(put), ContractInfo(mar)};
            const QByteArray before = Image();
            const int records = Count(IdvRec::ORDER_ENTRY_LIMIT, kOrderPriceLimitsSlot);
            bool committed = false;
            bool failed = false;
            {
                fault::ScopedReset reset;
                fault::FailOnCall("db.step", n);
                ASSERT_EQ(Db().BeginBatchTransactions(kOrderPriceLimitsSlot), 0);
                if (whole)
                    Db().UpdtLDBUserPriceLimits(batch);
                else
                    for (const QByteArray& message : batch)
                        Db().UpdtLDBUserPriceLimits(message);
                committed = Db().EndTransactions(kOrderPriceLimitsSlot) == 0;
                failed = fault::CallCount("db.step") >= n;
            }
            if (!committed) {
                EXPECT_EQ(Image(), before) << whole << " statement " << n;
                continue;
            }
            EXPECT_EQ(Limits(feb), limited) << whole << " statement " << n;
            EXPECT_EQ(Limits(mar), limited) << whole << " statement " << n;
            EXPECT_EQ(Limits(call), std::vector<int32_t>{}) << whole << " statement " << n;
            EXPECT_EQ(Limits(put), std::vector<int32_t>{}) << whole << " statement " << n;
            EXPECT_EQ(Count(IdvRec::ORDER_ENTRY_LIMIT, kOrderPriceLimitsSlot), records + 2)
                << whole << " statement " << n;
            if (!failed) break;
        }
}

TEST_F(OrderPriceLimitsTest, ReadsForOrderEntryTellARefusedLockFromNoLimits) {
    const ContractRecord jan = Future(1001, kJan, 700000000, 800000000, 745000000);
    OrderEntryLimit out{};
    out.basePrice = 77;
    EXPECT_EQ(Db().GetOrdEntLimValues(KeyOf(jan), &out, kOrderPriceLimitsSlot), -2);
    EXPECT_EQ(out.basePrice, 77);

    Store(jan);
    UserPriceLimit last{};
    Db().InitOrderPriceLimits(&last);
    ASSERT_EQ(Db().UpdateOrderPriceLimit(Setting("FUTCUR", 'O', 'Y', 740000000, 760000000)), 0);
    ASSERT_EQ(Db().GetOrdEntLimValues(KeyOf(jan), &out, kOrderPriceLimitsSlot), 0);
    EXPECT_EQ(out.buyMinimum, 740000000);
    EXPECT_EQ(out.sellMaximum, 760000000);
    EXPECT_EQ(out.checkFlag, 1);
    EXPECT_EQ(out.basePrice, 77); // only the limits and the flag are copied

    LockHeldElsewhere refused(IdvRec::ORDER_ENTRY_LIMIT, LockHeldElsewhere::Reading,
                              kOrderPriceLimitsSlot);
    EXPECT_EQ(Db().GetOrdEntLimRecord(KeyOf(jan), &out, kOrderPriceLimitsSlot), -3);
    EXPECT_EQ(Db().GetOrdEntLimValues(KeyOf(jan), &out, kOrderPriceLimitsSlot), -3);
}

TEST_F(OrderPriceLimitsTest, ASpreadLegIsBoundedAsTheContractOrderedAlone) {
    const ContractRecord jan = Future(1001, kJan, 700000000, 800000000, 745000000);
    OrderEntryLimit out{};
    EXPECT_EQ(Db().GetSpreadPriceLimit(KeyOf(jan), &out, kOrderPriceLimitsSlot), -2);
    Store(jan);
    UserPriceLimit last{};
    Db().InitOrderPriceLimits(&last);
    ASSERT_EQ(Db().UpdateOrderPriceLimit(Setting("FUTCUR", 'O', 'Y', 740000000, 760000000)), 0);
    out.basePrice = 77;
    ASSERT_EQ(Db().GetSpreadPriceLimit(KeyOf(jan), &out, kOrderPriceLimitsSlot), 0);
    EXPECT_EQ(out.buyMinimum, 740000000);
    EXPECT_EQ(out.sellMaximum, 760000000);
    EXPECT_EQ(out.checkFlag, 1);
    EXPECT_EQ(out.basePrice, 77); // only the limits and the flag are copied

    LockHeldElsewhere refused(IdvRec::ORDER_ENTRY_LIMIT, LockHeldElsewhere::Reading,
                              kOrderPriceLimitsSlot);
    EXPECT_EQ(Db().GetSpreadPriceLimit(KeyOf(jan), &out, kOrderPriceLimitsSlot), -3);
}

TEST_F(OrderPriceLimitsTest, TheListingFiltersAndPurgesExpiredContracts) {
    QByteArray today;
    gHandler.FormatHostDate(0, today);
    const int32_t todayExpiry = int32_t(gHandler.ToExpiryTime(
        gHandler.DateTimeToHostTime(nullptr, today.constData(), nullptr, nullptr)));
    auto limit = [](const char* instrument, const char* symbol, int32_t expiry, int32_t strike,
                    const char* optionType) {
        OrderEntryLimit l{};
        SetFieldText(l.instrumentName, instrument);
        SetFieldText(l.symbol, symbol);
        l.expiry = expiry;
        l.strikePrice = strike;
        SetFieldText(l.optionType, optionType);
        return l;
    };
    const int32_t later = todayExpiry + 30 * 86400;
    for (const OrderEntryLimit& l :
         {limit("OPTCUR", "USDINR", todayExpiry - 86400, 745000000, "CE"), // expired yesterday
          limit("FUTCUR", "USDINR", todayExpiry, -1, "XX"),
          limit("FUTCUR", "EURINR", later, -1, "XX"),
          limit("OPTCUR", "USDINR", later, 745000000, "CE"),
          limit("OPTCUR", "USDINR", later, 750000000, "PE")})
        Store(IdvRec::ORDER_ENTRY_LIMIT, l, kOrderPriceLimitsSlot);

    QByteArray laterText;
    gHandler.FormatHostDate(later, laterText);
    auto criteria = [](const char* instrument, const char* symbol, const char* expiry,
                       const char* strike, const char* optionType) {
        ContractCriteria c{};
        SetFieldText(c.instrumentName, instrument);
        SetFieldText(c.symbol, symbol);
        SetFieldText(c.expiry, expiry);
        SetFieldText(c.strike, strike);
        std::memcpy(c.optionType, optionType,
                    strnlen(optionType, sizeof c.optionType)); // "ALL" fills it
        return c;
    };
    struct Case {
        ContractCriteria criteria;
        size_t listed;
    };
    const Case cases[] = {
        {criteria("FUTCUR", "", "", "", ""), 2},
        {criteria("FUTCUR", "EURINR", "", "", "ALL"), 1},
        {criteria("OPTCUR", "", "", "", "CE"), 1},
        {criteria("OPTCUR", "USDINR", laterText.constData(), "75", ""), 1},
        {criteria("OPTCUR", "USDINR", "", "74.5", "PE"), 0},
    };
    for (const Case& c : cases) {
        std::vector<OrderEntryLimit> list;
        EXPECT_EQ(Db().GetOrdEntLim(c.criteria, list), 1);
        EXPECT_EQ(list.size(), c.listed)
            << c.criteria.instrumentName << c.criteria.symbol << c.criteria.optionType;
    }
    // The contract that expired yesterday went at the first listing, whatever it asked for.
    EXPECT_EQ(Count(IdvRec::ORDER_ENTRY_LIMIT, kOrderPriceLimitsSlot), 4);
}

TEST_F(OrderPriceLimitsTest, TheCommonDailyFilesAreReinitialisedOnceUntilTheMarkIsCleared) {
    StoreBlank<472>(ComRec::MKT_INFO);
    Db().ReinitCommonFilesOnce(1);
    EXPECT_EQ(Count(ComRec::MKT_INFO), 0);
    StoreBlank<472>(ComRec::MKT_INFO);
    Db().ReinitCommonFilesOnce(1);
    EXPECT_EQ(Count(ComRec::MKT_INFO), 1);
    ASSERT_EQ(Db().SetFileReinitMark(0), 0);
    Db().ReinitCommonFilesOnce(1);
    EXPECT_EQ(Count(ComRec::MKT_INFO), 0);
    EXPECT_EQ(Count(ComRec::FILE_REINIT_MARK), 1);
}
