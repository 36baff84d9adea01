// What a user keeps from one day to the next for order entry: the order-entry defaults, the
// transaction cost rates per instrument with the fill for new instruments, and the request
// sequence number as the carry-over to a new day brings it back.

#include "localdb/LocalDB.h"
#include "tests/localdb/ReferenceDbFixture.h"

#include <cstring>

namespace {

// Stores, reads back and restores what a user keeps for order entry, all in this one slot of the
// fixture's database. The defaults and the sequence number are single records that a later store
// overwrites, while transaction costs are kept one record per instrument name. The restore calls
// bring back values from the day before, and the tests start the defaults and cost files afresh
// with zdb::InitFile before restoring into them.
constexpr int16_t kOrderEntrySettingsSlot = 1;

class OrderEntrySettingsTest : public ReferenceDbFixture {
protected:
    static OrderEntryDefaults Defaults(const char* quantity, const char* remarks,
                                       const char* account, int16_t choice) {
        OrderEntryDefaults d{};
        SetFieldText(d.defaultQuantity, quantity);
        SetFieldText(d.remarks, remarks);
        SetFieldText(d.accountNumber, account);
        d.quantityChoice = choice;
        d.marketType = 1;
        d.proClient = 2;
        return d;
    }
    static TransactionCostRecord Cost(const char* instrument, double stt) {
        TransactionCostRecord c{};
        SetFieldText(c.instrumentName, instrument);
        // The fourth value is the sum of the first three. The sell side doubles stt, so a mix-up
        // of sides shows: an stt of 0.2 gives a buy total of 0.212 and a sell total of 0.412.
        c.proBuy = {stt, 0.01, 0.002, stt + 0.012};
        c.clientSell = {stt * 2, 0.01, 0.002, stt * 2 + 0.012};
        return c;
    }
    // With an expected code other than 0 the call is made for that check alone, and the record
    // returned is of no use beyond its name.
    static TransactionCostRecord Read(const char* instrument, int16_t expected = 0) {
        TransactionCostRecord c{};
        SetFieldText(c.instrumentName, instrument);
        EXPECT_EQ(Db().ReadTransactionCostFromDB(&c, kOrderEntrySettingsSlot), expected)
            << instrument;
        return c;
    }
};

} // namespace

TEST_F(OrderEntrySettingsTest, DefaultsAreStoredInOneRecordWithItsReservedWordCleared) {
    // Filled beforehand so that a read that finds nothing can be seen to leave the caller's text
    // alone.
    OrderEntryDefaults out = Defaults("untouched", "", "", 9);
    EXPECT_EQ(Db().GetOrderEntryDefaults(&out, kOrderEntrySettingsSlot), -2);
    EXPECT_STREQ(out.defaultQuantity, "untouched");

    OrderEntryDefaults typed = Defaults("REG LOT", "hedge", "AC1", DefaultQuantity::kRegularLot);
    typed.zero34 = 5;
    ASSERT_EQ(Db().StoreOrderEntryDefaults(typed, kOrderEntrySettingsSlot), 0);
    ASSERT_EQ(Db().StoreOrderEntryDefaults(Defaults("25", "", "AC22", DefaultQuantity::kTyped),
                                           kOrderEntrySettingsSlot),
              0);
    EXPECT_EQ(Count(IdvRec::ORDER_ENTRY_DEFAULTS, kOrderEntrySettingsSlot), 1);
    // Every text is filled with something else first, so the empty remarks must really be written
    // over the old ones, and zero34 must come back as 0 from the read.
    out = Defaults("left over", "left over", "left over", 9);
    out.zero34 = 5;
    ASSERT_EQ(Db().GetOrderEntryDefaults(&out, kOrderEntrySettingsSlot), 0);
    EXPECT_STREQ(out.defaultQuantity, "25");
    EXPECT_STREQ(out.remarks, "");
    EXPECT_STREQ(out.accountNumber, "AC22");
    EXPECT_EQ(out.quantityChoice, DefaultQuantity::kTyped);
    EXPECT_EQ(out.proClient, 2);
    EXPECT_EQ(out.zero34, 0);

    // Yesterday's defaults come back to a new day's database without their remarks.
    constexpr int kDefaultsFile = 14;
    const DbTaskBlock& b = Block(kOrderEntrySettingsSlot);
    // Task and database number come from the slot's block, so the file reset is the one the calls
    // on this slot use.
    ASSERT_EQ(zdb::InitFile(kDefaultsFile, b.task, b.dbn), zdb::kOkay);
    OrderEntryDefaultsRecord yesterday{};
    SetFieldText(yesterday.defaultQuantity, "50");
    SetFieldText(yesterday.remarks, "yesterday");
    SetFieldText(yesterday.accountNumber, "AC3");
    ASSERT_EQ(Db().RestoreOrderEntryDefaults(&yesterday, kOrderEntrySettingsSlot), 0);
    ASSERT_EQ(Db().GetOrderEntryDefaults(&out, kOrderEntrySettingsSlot), 0);
    EXPECT_STREQ(out.defaultQuantity, "50");
    EXPECT_STREQ(out.remarks, "");
    EXPECT_STREQ(out.accountNumber, "AC3");
}

TEST_F(OrderEntrySettingsTest, NewInstrumentsTakeTheCostsOfTheFirstInstrumentOfTheirClass) {
    // Two futures instruments, one options instrument and an index: enough to tell an instrument
    // that has a donor of its class from one that has none.
    Store(Instrument(5, "INDEX"));
    Store(Instrument(201, "FUTCUR"));
    Store(Instrument(202, "FUTIRD"));
    Store(Instrument(1001, "OPTCUR"));
    TransactionCostRecord out{};
    // A class number that does not exist answers -2, the same code as a class for which no rates
    // are stored yet.
    EXPECT_EQ(Db().ReadTransactionCostFromDBFirstRecord(&out, 2, kOrderEntrySettingsSlot),
              -2); // no such class
    EXPECT_EQ(Db().ReadTransactionCostFromDBFirstRecord(&out, CostInstrumentKind::kFutures,
                                                        kOrderEntrySettingsSlot),
              -2);
    Read("FUTCUR", -2);

    // A record of a name the instruments do not hold, then the futures record.
    const TransactionCostRecord gone = Cost("GONE", 0.5);
    const TransactionCostRecord first = Cost("FUTCUR", 0.1);
    const TransactionCostRecord second = Cost("FUTCUR", 0.2);
    // GONE goes in first, so the first-record read has to skip it, as no instrument bears that
    // name, and go on to FUTCUR.
    ASSERT_EQ(Db().AddTransactionCostToDB(&gone, kOrderEntrySettingsSlot), 0);
    ASSERT_EQ(Db().AddTransactionCostToDB(&first, kOrderEntrySettingsSlot), 0);
    ASSERT_EQ(Db().AddTransactionCostToDB(&second, kOrderEntrySettingsSlot), 0); // rewritten
    EXPECT_EQ(Read("FUTCUR").proBuy.stt, 0.2);
    ASSERT_EQ(Db().ReadTransactionCostFromDBFirstRecord(&out, CostInstrumentKind::kFutures,
                                                        kOrderEntrySettingsSlot),
              0);
    EXPECT_STREQ(out.instrumentName, "FUTCUR");

    // The new futures instrument takes FUTCUR's rates under its own name; the options
    // instrument gets nothing while no options instrument has rates, nor does the index.
    Db().UpdateTransactionCostTableForNewInstruments(kOrderEntrySettingsSlot);
    const TransactionCostRecord irf = Read("FUTIRD");
    EXPECT_EQ(irf.proBuy.stt, 0.2);
    // FUTCUR's sell total, 0.2 * 2 + 0.012, copied unchanged from the rewritten record and not
    // from the earlier one with 0.1.
    EXPECT_DOUBLE_EQ(irf.clientSell.total, 0.412);
    Read("OPTCUR", -2);
    Read("INDEX", -2);
    // GONE, FUTCUR and the new FUTIRD: the fill adds records but removes none, even one whose
    // instrument is gone.
    EXPECT_EQ(Count(IdvRec::TRANSACTION_COST, kOrderEntrySettingsSlot), 3);

    // The carry-over adds yesterday's records in the order given.
    constexpr int kCostFile = 104;
    const DbTaskBlock& b = Block(kOrderEntrySettingsSlot);
    // The cost file is started afresh so that the restored records do not meet the ones added
    // above.
    ASSERT_EQ(zdb::InitFile(kCostFile, b.task, b.dbn), zdb::kOkay);
    // An empty list is no error.
    EXPECT_EQ(Db().RestoreTransactionCost({}, kOrderEntrySettingsSlot), 0);
    EXPECT_EQ(Db().RestoreTransactionCost({Cost("OPTCUR", 0.3), Cost("FUTCUR", 0.4)},
                                          kOrderEntrySettingsSlot),
              0);
    ASSERT_EQ(Db().ReadTransactionCostFromDBFirstRecord(&out, CostInstrumentKind::kOptions,
                                                        kOrderEntrySettingsSlot),
              0);
    EXPECT_EQ(out.proBuy.stt, 0.3);
}

TEST_F(OrderEntrySettingsTest, ARestoredSequenceNumberNeverLowersTheOneInUse) {
    int32_t number = 0;
    // With no number stored yet, the restored one is taken as it is.
    ASSERT_EQ(Db().RestoreUniqueSeqNo(40, kOrderEntrySettingsSlot), 0); // a new day's database
    ASSERT_EQ(Db().GetUniqueSeqNo(&number, kOrderEntrySettingsSlot), 0);
    EXPECT_EQ(number, 40);
    ASSERT_EQ(Db().StoreUniqueSeqNo(45, kOrderEntrySettingsSlot), 0);
    // The larger number wins: 42 against 45 leaves 45, and 50 below replaces it. Going back would
    // hand out numbers already used.
    ASSERT_EQ(Db().RestoreUniqueSeqNo(42, kOrderEntrySettingsSlot), 0); // yesterday's, lower
    ASSERT_EQ(Db().GetUniqueSeqNo(&number, kOrderEntrySettingsSlot), 0);
    EXPECT_EQ(number, 45);
    ASSERT_EQ(Db().RestoreUniqueSeqNo(50, kOrderEntrySettingsSlot), 0);
    ASSERT_EQ(Db().GetUniqueSeqNo(&number, kOrderEntrySettingsSlot), 0);
    EXPECT_EQ(number, 50);
    EXPECT_EQ(Count(IdvRec::UNIQUE_SEQ_NO, kOrderEntrySettingsSlot), 1);
}
