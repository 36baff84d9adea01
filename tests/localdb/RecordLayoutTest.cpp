// The laid-out records and key values of the local-database operations against the schemas
// the engine reads: sizes, and where each key component sits in its lookup value.

#include "localdb/AssetRecords.h"
#include "localdb/ClientRecords.h"
#include "localdb/ExPlRecords.h"
#include "localdb/GiveUpRecords.h"
#include "localdb/IndexRecords.h"
#include "localdb/IndexReportRecords.h"
#include "localdb/InstrumentRecords.h"
#include "localdb/MarketInfoRecords.h"
#include "localdb/MarketWatchStoreRecords.h"
#include "localdb/NetPositionRecords.h"
#include "localdb/OrderEntryRecords.h"
#include "localdb/OrderTradeRecords.h"
#include "localdb/ParticipantRecords.h"
#include "localdb/PortfolioRecords.h"
#include "localdb/PriceLimitRecords.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"
#include "localdb/SecurityRecords.h"
#include "localdb/ShortDescRecords.h"
#include "localdb/SpreadContractLines.h"
#include "localdb/SpreadContractRecords.h"
#include "localdb/TmpOrdRecords.h"
#include "localdb/UserStatusRecords.h"
#include "localdb/VolIrateRecords.h"
#include "platform/db/DbSchema.h"
#include "services/MbpRecords.h"
#include "tests/support/SourceTree.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Loads a schema from the source tree. The check is an EXPECT because GoogleTest's ASSERT cannot
// be used in a function that returns a value. After a failed load the schema is still returned,
// and the null checks in the test then stop at a record or key it lacks.
zdb::DbSchema Schema(const char* file) {
    zdb::DbSchema schema;
    std::string error;
    // Load fills the error text, which is printed only when the check fails.
    EXPECT_TRUE(schema.Load(SourcePath("resources/db/").toStdString() + file, &error)) << error;
    return schema;
}

} // namespace

// Records and key values pass between program and engine as raw bytes, so a struct that disagrees
// with its schema would put fields in the wrong place without a compile error. The test runs two
// tables: the first compares total record sizes, the second the size and component offsets of the
// values passed to key lookups. A new record struct or key value needs a row here to be covered.
TEST(RecordLayout, RecordsAndKeyValuesMatchTheSchemas) {
    // Both schemas must outlive the tables below, whose rows hold references to them and not
    // copies.
    const zdb::DbSchema common = Schema("ComZovaCDDB.dbd");
    const zdb::DbSchema individual = Schema("IdvZovaCDDB.dbd");
    // One row pairs a record number with the struct used for it. The schema must be the one the
    // number belongs to: ComRec numbers go with the common database, IdvRec numbers with the
    // individual one.
    struct Record {
        const zdb::DbSchema& schema;
        int32_t type;
        // sizeof counts padding at the end. An int32_t followed by an int16_t, for instance, takes
        // 8 bytes and not 6 under normal alignment, so the schema must declare 8 for such a
        // record.
        size_t size;
    };
    // Some structs serve two record types: ClientRecord stands for CLIENT and DEBARRED_CLIENT,
    // OrderTradeRecord for TMP_ORD_INFO and AUCTION_ORDER_TRADE. Changing the size of such a
    // struct means changing both records in the schema. UNIQUE_SEQ_NO has no struct and is a bare
    // int32_t.
    for (const Record& r :
         {Record{common, ComRec::SECURITY, sizeof(ContractRecord)},
          Record{common, ComRec::INSTRUMENT, sizeof(InstrumentRecord)},
          Record{common, ComRec::PARTICIPANT, sizeof(ParticipantRecord)},
          Record{common, ComRec::SPD_CONTRACT, sizeof(SpdContractRecord)},
          Record{common, ComRec::CROSS_CURR_CONTRACT, sizeof(CrossCurrContractRecord)},
          Record{individual, IdvRec::DIV_IRATE, sizeof(DivIrateRecord)},
          Record{common, ComRec::ASSET, sizeof(AssetRecord)},
          Record{common, ComRec::INDEX_INFO, sizeof(IndexInfoRecord)},
          Record{common, ComRec::BCAST_MAP, sizeof(BcastMapRecord)},
          Record{individual, IdvRec::USER_STATUS, sizeof(UserStatusRecord)},
          Record{individual, IdvRec::GIVE_UP, sizeof(GiveUpRecord)},
          Record{individual, IdvRec::EXPL, sizeof(ExPlRecord)},
          Record{individual, IdvRec::SHORT_DESC, sizeof(ShortDescRecord)},
          Record{individual, IdvRec::PORTFOLIO, sizeof(PortfolioRecord)},
          Record{common, ComRec::DB_INIT_MARK, sizeof(DbInitMarkRecord)},
          Record{common, ComRec::TMP_ORD_VALUE, sizeof(TmpOrdValueRecord)},
          Record{individual, IdvRec::TMP_ORD_INFO, sizeof(OrderTradeRecord)},
          Record{individual, IdvRec::ASSET_VOL_IRATE, sizeof(AssetVolIrateRecord)},
          Record{individual, IdvRec::OPEN_NET_POSITION, sizeof(OpNpRecord)},
          Record{individual, IdvRec::PRO_OPEN_NET_POSITION, sizeof(ProOpNpRecord)},
          Record{individual, IdvRec::CUM_NET_POSITION, sizeof(CumNetPosRecord)},
          Record{common, ComRec::INDUSTRY, sizeof(IndustryRecord)},
          Record{common, ComRec::SECTOR, sizeof(SectorRecord)},
          Record{common, ComRec::SUB_SECTOR, sizeof(SubSectorRecord)},
          Record{individual, IdvRec::MW_LIST, sizeof(MwListRecord)},
          Record{individual, IdvRec::MW_ROW, sizeof(MwRowRecord)},
          Record{individual, IdvRec::ORDER_ENTRY_DEFAULTS, sizeof(OrderEntryDefaultsRecord)},
          Record{individual, IdvRec::TRANSACTION_COST, sizeof(TransactionCostRecord)},
          Record{individual, IdvRec::UNIQUE_SEQ_NO, sizeof(int32_t)},
          Record{common, ComRec::CLIENT, sizeof(ClientRecord)},
          Record{common, ComRec::DEBARRED_CLIENT, sizeof(ClientRecord)},
          Record{individual, IdvRec::SUOQL_LIMIT, sizeof(SuoqlLimitRecord)},
          Record{individual, IdvRec::SUOQL_TIME, sizeof(SuoqlTimeRecord)},
          Record{individual, IdvRec::USER_PRICE_LIMIT, sizeof(UserPriceLimit)},
          Record{individual, IdvRec::ORDER_ENTRY_LIMIT, sizeof(OrderEntryLimit)},
          Record{common, ComRec::FILE_REINIT_MARK, sizeof(FileReinitMark)},
          Record{individual, IdvRec::AUCTION_ORDER_TRADE, sizeof(OrderTradeRecord)},
          Record{common, ComRec::MKT_INFO, sizeof(MktInfoRecord)},
          Record{common, ComRec::YEAR_HIGH_LOW, sizeof(YearHighLowRecord)},
          Record{common, ComRec::SPREAD_MARKET_INFO, sizeof(SpreadMbpView)},
          Record{common, ComRec::INDEX_VALUE, sizeof(IndexValueRecord)},
          Record{common, ComRec::BUY_BACK, sizeof(BuyBackRecord)},
          Record{common, ComRec::CCIL_MKT_INFO, sizeof(CcilMktInfoRecord)},
          Record{individual, IdvRec::CM_MKT_INFO, sizeof(CmMktInfoRecord)}}) {
        // The lookup goes by number, so a row fails here when its record type is not declared in
        // the schema it names.
        const zdb::DbRecordType* rec = r.schema.Record(r.type);
        // Ends the test on a missing record, because the next line dereferences the pointer. The
        // number is printed since there is no name to show.
        ASSERT_NE(rec, nullptr) << r.type;
        // A difference in size is reported and the loop goes on, so one run lists the mismatched
        // records together.
        EXPECT_EQ(size_t(rec->size), r.size) << rec->name;
    }

    // A value passed for a key holds each component where the engine reads it; a value may be
    // longer than the key (reserved bytes at its end).
    struct Key {
        const zdb::DbSchema& schema;
        int32_t key;
        // The size of what a caller hands over for the lookup: a key struct, a single field of a
        // record, or two int32_t in a row where no struct is used.
        size_t valueSize;
        // The byte offset of each key component inside that value, in the order in which the key
        // declares its components. {0, 4} describes two components, the second starting right
        // after a 4-byte first one.
        std::vector<int> offsets;
    };
    // The offsets are written out as numbers, so a change to a key struct has to be carried into
    // its row and into the schema. The auction books use the same structs as the ordinary books
    // and repeat their offsets, so these rows change in pairs. PriceLimitSideKey serves two keys:
    // USER_PRICE_LIMIT_INSTR reads the component at 0, while USER_PRICE_LIMIT_SIDE also reads the
    // one at 7.
    const Key keys[] = {
        {common, ComKey::SECURITY_CONTRACT, sizeof(ContractKey), {0, 7, 18, 24, 28, 32, 36}},
        {common, ComKey::SECURITY_SYMBOL_SERIES, sizeof(SymbolSeriesKey), {0, 11}},
        {common, ComKey::SECURITY_TOKEN, sizeof(int32_t), {0}},
        {common, ComKey::SECURITY_CODE, sizeof(ContractRecord::symbolCode), {0}},
        {common, ComKey::SECURITY_KEY8, 2 * sizeof(int32_t), {0, 4}},
        {common, ComKey::PARTICIPANT_MKT_ID, sizeof(ParticipantKey), {0, 4}},
        {common, ComKey::PARTICIPANT_MKT_UPDT, sizeof(ParticipantUpdateKey), {0, 4}},
        {common, ComKey::INSTRUMENT_NAME, sizeof(InstrumentName), {0}},
        {common, ComKey::INSTRUMENT_ID, sizeof(int16_t), {0}},
        {common, ComKey::INSTRUMENT_UPDT, sizeof(int32_t), {0}},
        {individual, IdvKey::DIV_IRATE_TOKEN, sizeof(int32_t), {0}},
        {common, ComKey::ASSET_NAME, sizeof(AssetName), {0}},
        {common, ComKey::ASSET_TOKEN, sizeof(int32_t), {0}},
        {common, ComKey::INDEX_INFO_NO, sizeof(int32_t), {0}},
        {common, ComKey::BCAST_MAP_NAME, sizeof(BcastMapRecord::broadcastName), {0}},
        {common, ComKey::BCAST_MAP_INDEX, sizeof(BcastIndexName), {0}},
        {common, ComKey::SPD_CONTRACT_TOKENS, sizeof(LegTokens), {0, 4}},
        {common, ComKey::SPD_CONTRACT_TOKEN2, sizeof(int32_t), {0}},
        {common, ComKey::SPD_CONTRACT_LEGS, sizeof(SpdContractCriteria), {0, 7, 18, 32, 36}},
        {common, ComKey::SPD_CONTRACT_NAME, sizeof(SpdContractNameKey), {0, 7, 18}},
        {common, ComKey::CROSS_CURR_CONTRACT_TOKENS, sizeof(LegTokens), {0, 4}},
        {common, ComKey::CROSS_CURR_CONTRACT_SYMBOL, sizeof(CrossCurrCriteria), {0, 7, 20, 24}},
        {common, ComKey::CROSS_CURR_CONTRACT_NAME, sizeof(SpdContractNameKey), {0, 7, 18}},
        {individual, IdvKey::GIVE_UP_TRADE, sizeof(GiveUpKey), {0, 8, 12}},
        {individual, IdvKey::EXPL_NO, sizeof(ExPlNoKey), {0, 8, 10}},
        {individual, IdvKey::EXPL_PROCLI, sizeof(ExPlProCliKey), {0, 4}},
        {individual, IdvKey::EXPL_PRO, sizeof(ExPlProKey), {0, 4, 6}},
        {individual, IdvKey::EXPL_ACCNO, sizeof(ExPlAccountKey), {0, 4, 15}},
        {common, ComKey::TMP_ORD_VALUE_TOKEN, sizeof(int32_t), {0}},
        {individual, IdvKey::ASSET_VOL_IRATE_TYPE_TOKEN, sizeof(AssetVolIrateKey), {0, 4}},
        {common, ComKey::INDUSTRY_KEY, sizeof(IndustryKey), {0}},
        {common, ComKey::SECTOR_KEY, sizeof(SectorKey), {0, 22}},
        {common, ComKey::SUB_SECTOR_KEY, sizeof(SubSectorKey), {0, 22}},
        {individual, IdvKey::PORTFOLIO_NAME_TOKEN, sizeof(PortfolioNameToken), {0, 12}},
        {individual, IdvKey::PORTFOLIO_NAME, sizeof(PortfolioRecord::name), {0}},
        {individual, IdvKey::PORTFOLIO_UPDT, sizeof(int32_t), {0}},
        {individual, IdvKey::SHORT_DESC_TEXT, sizeof(ShortDescText), {0}},
        {individual, IdvKey::SHORT_DESC_NO, sizeof(int32_t), {0}},
        {individual, IdvKey::SHORT_DESC_TOKEN, sizeof(ShortDescTokenKey), {0, 4}},
        {individual, IdvKey::MW_LIST_KEY, sizeof(MwListKey), {0, 2}},
        {individual, IdvKey::MW_ROW_KEY, sizeof(MwRowKey), {0, 4, 8}},
        {individual,
         IdvKey::TRANSACTION_COST_INSTRUMENT,
         sizeof(TransactionCostRecord::instrumentName),
         {0}},
        {common, ComKey::CLIENT_ACC_NAME, sizeof(ClientSearchKey), {0, 11, 37}},
        {common, ComKey::CLIENT_ACC_MEMBER, sizeof(ClientKey), {0, 11}},
        {common, ComKey::DEBARRED_CLIENT_ACC_NAME, sizeof(ClientSearchKey), {0, 11, 37}},
        {common, ComKey::DEBARRED_CLIENT_ACC_MEMBER, sizeof(ClientKey), {0, 11}},
        {individual, IdvKey::SUOQL_LIMIT_SYMBOL, sizeof(SuoqlSymbol), {0}},
        {individual, IdvKey::USER_PRICE_LIMIT_INSTR, sizeof(PriceLimitSideKey), {0}},
        {individual, IdvKey::USER_PRICE_LIMIT_SIDE, sizeof(PriceLimitSideKey), {0, 7}},
        {individual,
         IdvKey::ORDER_ENTRY_LIMIT_CONTRACT,
         sizeof(OrderEntryLimitKey),
         {0, 7, 20, 24, 28}},
        {common, ComKey::MKT_INFO_TOKEN_BOOK, sizeof(MktInfoKey), {0, 4, 6}},
        {common, ComKey::MKT_INFO_TOKEN, sizeof(int32_t), {0}},
        {common, ComKey::YEAR_HIGH_LOW_TOKEN, sizeof(int32_t), {0}},
        {common, ComKey::SPREAD_MARKET_TOKENS, 2 * sizeof(int32_t), {0, 4}},
        {common, ComKey::BUY_BACK_ID, sizeof(int16_t), {0}},
        {common, ComKey::CCIL_MKT_INFO_TOKEN, sizeof(int32_t), {0}},
        {individual, IdvKey::CM_MKT_INFO_TOKEN, sizeof(int32_t), {0}},
        {individual,
         IdvKey::ORDER_TRADE_BOOK,
         sizeof(OrderTradeBook),
         {0, 7, 18, 24, 28, 32, 36, 40, 42, 44, 48, 52, 54, 56, 64}},
        {individual,
         IdvKey::AUCTION_ORDER_TRADE_BOOK,
         sizeof(OrderTradeBook),
         {0, 7, 18, 24, 28, 32, 36, 40, 42, 44, 48, 52, 54, 56, 64}},
        {individual,
         IdvKey::ORDER_TRADE_SLBOOK,
         sizeof(OrderTradeSLBook),
         {0, 7, 18, 24, 28, 32, 36, 38, 40, 44, 48, 56, 64}},
        {individual,
         IdvKey::AUCTION_ORDER_TRADE_SLBOOK,
         sizeof(OrderTradeSLBook),
         {0, 7, 18, 24, 28, 32, 36, 38, 40, 44, 48, 56, 64}},
        {individual,
         IdvKey::ORDER_TRADE_CMBOOK,
         sizeof(OrderTradeCMBook),
         {0, 7, 18, 24, 28, 30, 32, 36, 40, 42, 44}},
        {individual, IdvKey::ORDER_TRADE_ACCOUNT, sizeof(OrderTradeAccount), {0, 2, 13}},
        {individual, IdvKey::ORDER_TRADE_TRDDATA, sizeof(OrderTradeTrdData), {0, 2, 4}},
    };
    for (const Key& k : keys) {
        const zdb::DbKey* key = k.schema.Key(k.key);
        // Must stay ahead of the trace below, which already reads the key's name.
        ASSERT_NE(key, nullptr) << k.key;
        // Adds the key's name to the failures reported in the rest of this pass, since the size
        // and offset checks do not print it themselves.
        SCOPED_TRACE(key->name);
        // The engine takes a value by its address and works with its own length for it. A struct
        // shorter than that length would make it read past the end of the struct.
        EXPECT_LE(size_t(key->valueSize), k.valueSize);
        // Allows at most two spare bytes at the end. A key whose value is 38 bytes long accepts
        // structs of 38 to 40 bytes and rejects 41, so a struct that has gained another int32_t at
        // its end fails here even though its earlier offsets still match.
        EXPECT_GE(size_t(key->valueSize) + 2, k.valueSize);
        // Collected anew for each key, from what the engine worked out when it loaded the schema.
        std::vector<int> offsets;
        for (const zdb::DbKeyComponent& c : key->components)
            offsets.push_back(c.valueOffset);
        // Comparing whole vectors checks the number and the order of the components as well as
        // their positions: a component added to the schema's key fails even when the ones before
        // it have not moved.
        EXPECT_EQ(offsets, k.offsets);
    }
}
