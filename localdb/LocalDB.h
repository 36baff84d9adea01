#pragma once

// CLocalDB: the one local-database object (gLocalDB). Every operation works on the database
// task of the calling thread, chosen afresh on each call from the thread's identity, so all
// threads share the object without locks of their own; tasks exclude each other only through
// the engine's record-type locks.

#include "localdb/DbFileGroups.h"
#include "localdb/LocalDBInterface.h"
#include "localdb/OperationShape.h"
#include "localdb/RDMAppDatabase.h"
#include "localdb/ThreadTasks.h"

#include <QList>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <unordered_map>

struct OrderTradeTable;

// The market pictures as one store thread last wrote them: each stored record of a contract and
// book with its row in the file, read whole when first needed and again whenever anything else
// changed the pictures since the store's latest commit. Used only by the thread that owns it.
class MktInfoRows {
public:
    size_t Size() const { return m_rows.size(); }

private:
    friend class CLocalDB;
    struct Row {
        int64_t id = 0;
        MktInfoRecord record{};
    };
    std::unordered_map<uint64_t, Row> m_rows; // by token, book type and marker
    bool m_read = false;
    uint64_t m_version = 0; // of the pictures the rows hold, while m_read
    bool m_wrote = false;   // written inside the running transaction
};

class CLocalDB : public CLocalDBInterface {
public:
    CLocalDB();
    ~CLocalDB() override = default;
    CLocalDB(const CLocalDB&) = delete;
    CLocalDB& operator=(const CLocalDB&) = delete;

    // --- protocol ---
    void WriteOperationTrace() override;
    int16_t BeginTransactions(int16_t slot) override;
    int16_t BeginBatchTransactions(int16_t slot) override;
    int16_t AbortTransactions(int16_t slot) override;
    int16_t EndTransactions(int16_t slot) override;
    int16_t InitTransactionFileService(const char* rootFolder) override;
    int16_t TermTransactionFileService() override;
    int16_t ReservedOperation(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                              int32_t, int32_t, int32_t, int32_t) override;
    int16_t LockRecType(int32_t recordType, const char* mode, int16_t slot) override;
    int16_t FreeRecType(int32_t recordType, int16_t slot) override;

    // --- database files and lifecycle ---
    int16_t RestoreOldOEDFromFile(int32_t market) override;
    int16_t RestoreOldSDFromFile(int32_t market) override;
    int16_t RestoreOldPortfFromFile(int32_t market) override;
    int16_t RestoreOldClientMasterFromFile(int32_t market) override;
    int16_t OpenDatabase(const char* folder, const char* sameFolder, int16_t dbn, const char* name,
                         const char* mode, const char* taskName, const char* secondFolder,
                         int16_t slot, DbTaskBlock* block) override;
    int16_t CloseDatabase(int16_t slot, DbTaskBlock* block) override;
    int16_t ReinitCommonGroupD() override;
    int16_t InitializeDbFile(int32_t file, int32_t mode, int16_t slot, int32_t lockAll,
                             int32_t recordType) override;
    int16_t ReinitCommonGroupB() override;
    int16_t ReinitIndividualGroup(int16_t slot) override;
    int16_t ReinitMessageFiles(int16_t slot) override;
    int16_t ReinitCommonGroupA() override;
    int16_t ReinitCommonGroupC() override;
    int16_t InitializeRptLDB(int32_t unused) override;
    int16_t InitializeIdvDb(int16_t slot) override;
    int16_t InitializeTmpOrdInfo(int16_t slot) override;
    int16_t InitializeAtLogon(int16_t slot) override;

    // --- security and contract records ---
    int32_t ReadAllSecRecords(std::vector<ContractRecord>& table) override;
    int16_t GetSecRecordByCode(QByteArrayView code, ContractRecord* out) override;
    int16_t GetSecRecordByToken(int32_t token, ContractRecord* out) override;
    int16_t IsSecurityValidInTxn(int32_t token, int mode) override;
    int16_t IsSecurityValid(int32_t token) override;
    int16_t GetSecRecordByDescriptor(ContractKey key, ContractRecord* out, int16_t slot) override;
    int16_t IsSecurityTableEmpty() override;
    int16_t SecRecordMatchesKey(const ContractKey* key, const ContractRecord* record) override;

    // --- security lookups ---
    int16_t SymbolExists(QByteArrayView symbol) override;
    int16_t GetSecurityDataFromToken(int32_t token, ContractRecord* out) override;
    int16_t GetCMSecurityInfo(SymbolSeriesKey key, ContractRecord* out) override;
    int16_t GetSecInfobLock(int32_t token, ContractRecord* out, int lock) override;
    int16_t GetSecInfo(int32_t token, ContractRecord* out) override;
    int16_t SecInfoExists(ContractKey key, ContractRecord* out) override;
    int16_t WriteSecInfo(int32_t token, int32_t unused, const void* item) override;
    int16_t GetTokenNo(SymbolSeriesKey key, int32_t* token) override;
    int16_t GetSecurityToken(ContractKey key, int32_t* token) override;
    int16_t GetSecurityData(int32_t token, ContractRecord* out) override;
    int16_t GetAssetTokenWithStrike(int32_t token, ContractRecord* out) override;
    int16_t GetAssetTokenWithLTP(int32_t token, MktInfoRecord* out) override;
    int16_t GetSecInfoFields(int32_t token, ContractRecord* out) override;
    int16_t GetCorpActionFlags(int32_t token, char* flags) override;
    int16_t GetSecTokenByKey8(int32_t first, int32_t second, int32_t unused,
                              int32_t* token) override;
    int16_t GetCorpActionText(int32_t token, char* text) override;
    int16_t GetSecTickerBits(int32_t token) override;
    int16_t GetSecNameByToken(int32_t token, ContractRecord* out) override;
    int16_t GetSecLastTradeDate(ContractKey key, int32_t* date) override;
    int16_t LDBSecurityStatusInfo(const ContractKey* key, ContractRecord* out) override;
    int16_t GetSecurityForNetPos(ContractKey key, ContractRecord* out) override;
    int16_t GetSecurityStatus(const ContractKey* key, ContractRecord* out) override;
    int16_t ReadSecurityInfoByInstru(const ContractKey* key, ContractRecord* out) override;
    int16_t ReadNextSecurityInfoByToken(ContractRecord* out) override;
    int16_t GetInstrument(SymbolSeriesKey key, char* instrumentName) override;
    int16_t CheckSymbolInLDB(SymbolSeriesKey key) override;

    // --- contracts from the contract master file ---
    // GetContractInfo: 0 stored (read into *out), -1 not stored, -3 the lock was refused, a
    // positive engine error otherwise. UpdateContractData and UpdateSecurityData: 0 done, -1 or
    // -2 the line failed but the next may follow, -3 nothing stored because a lock was refused.
    int16_t GetContractInfo(int32_t token, ContractRecord* out) override;
    int16_t UpdateContractData(int32_t token, const ContractLine* line, int mode,
                               zfs::TextFile* report) override;
    void LoadDBObjectContract(ContractRecord* out, const ContractLine* line) override;
    int16_t UpdateSecurityData(int32_t token, const SecurityLine* line, int mode,
                               zfs::TextFile* report) override;
    void LoadDBObjectSecurity(ContractRecord* out, const SecurityLine* line) override;

    // --- participant and rate records ---
    int16_t GetParticpantInfo(ParticipantKey key, ParticipantRecord* out) override;
    int16_t UpdateParticipantData(ParticipantKey key, const ParticipantLine* line, int16_t previous,
                                  zfs::TextFile* report) override;
    int16_t WriteParticipantRecord(ParticipantKey key, ParticipantRecord record,
                                   int deleteFlag) override;
    int32_t GetLastParticipantUpdt(int32_t market) override;
    int16_t ReinitParticipantIfEmpty() override;
    int16_t GetDivIrate(int32_t token, DivIrateRecord* out, int16_t slot) override;
    int16_t SetDivIrate(int32_t token, int32_t dividendYield, int32_t interestRate,
                        int16_t slot) override;

    // --- instrument records and the instrument map ---
    int16_t GetInstrumentInfo(InstrumentName name, InstrumentRecord* out) override;
    int16_t ValidateInstrument(InstrumentName name, InstrumentRecord* out) override;
    int16_t GetInstrumentById(int16_t id, InstrumentRecord* out) override;
    int16_t ReadMultipleInstrument(std::vector<InstrumentRecord>& list) override;
    int16_t GetAllInstruments(std::vector<InstrumentRecord>& list) override;
    int16_t IsInstrumentTableEmpty() override;
    int32_t GetLastInstrumentUpdt() override;
    int16_t WriteInstrumentRecord(int32_t id, InstrumentRecord record, int deleteFlag) override;
    void FillAllInstrumentMap() override;

    // --- order, trade and spread order records ---
    int16_t GetAllLatestTrdes(OrderTradeStatusKind key, std::vector<OrderTradeRecord>& out,
                              int16_t slot) override;
    int16_t CheckForDuplicateTrade(OrderTradeIndexL key, int16_t slot) override;
    int16_t GetTradeLT(const OrderTradeTrades* key, OrderTradeRecord* out, int16_t slot) override;
    int16_t GetTradeGT(const OrderTradeTrades* key, OrderTradeRecord* out, int16_t slot) override;
    int16_t GetTradeNext(OrderTradeRecord* out, int16_t slot) override;
    int16_t GetTradePrev(OrderTradeRecord* out, int16_t slot) override;
    int16_t ReadOrderTrade(OrderTradeRecord* out, int16_t slot) override;
    int16_t ReadOrderTradeIndexG(const OrderTradeIndexG* key, OrderTradeRecord* out,
                                 int16_t slot) override;
    void GetSpdDisplayRecordsForOutOrdVList(std::vector<SpdOrderRecord>& out) override;
    int16_t GetSpreadInfo(std::vector<SpdOrderRecord>& out) override;
    int16_t ReadOrderTradeIndexB(const OrderTradeIndexB* key, OrderTradeRecord* out, int16_t slot,
                                 int flag) override;
    int16_t GetOrdTrdByIndexB(const OrderTradeIndexB* key, OrderTradeRecord* out,
                              int16_t slot) override;
    int16_t UpdateSecOrdFlagsByKey(ContractKey security, OrderTradeIndexG contract, int32_t price,
                                   int16_t slot) override;
    int16_t UpdateSecOrdFlags(int32_t token, int16_t marketType, int16_t latestStatus,
                              int32_t price, int16_t slot) override;
    int16_t StoreUniqueSeqNo(int32_t number, int16_t slot) override;
    int16_t GetUniqueSeqNo(int32_t* number, int16_t slot) override;
    int16_t AddOrdConOutLDB(const OrderTradeRecord* record, int16_t slot, int flag) override;
    int16_t AddOrdTrdRecord(const OrderTradeRecord* record, int16_t slot) override;
    int16_t AddOrdTrdSupersede(const OrderTradeRecord* record, OrderTradeIndexB current,
                               int16_t errorCode, int16_t slot) override;
    int16_t ReadSpdOrderTradeIndexB(const SpdOrderIndexB* key, SpdOrderRecord* out, int16_t slot,
                                    int flag) override;
    int16_t GetSpdOrderRecord(const SpdOrderIndexB* key, SpdOrderRecord* out,
                              int16_t slot) override;
    int16_t UpdateOnStopNotfnLDB(StopNotification notice) override;
    int16_t UpdateLDBIndexBRec(const OrderTradeIndexB* key, int16_t transCode, int32_t value,
                               int16_t slot) override;
    int16_t AddSpdOrdTrdLDB(const SpdOrderRecord* record, int16_t slot, int flag) override;
    int16_t AddSpdOrderRecord(const SpdOrderRecord* record, int16_t slot) override;
    int16_t RewriteSpdOrdTrdLDB(const SpdOrderIndexB* key, const SpdOrderRecord* record,
                                int16_t slot, int flag) override;
    int16_t RewriteSpdOrderRecord(const SpdOrderIndexB* key, const SpdOrderRecord* record,
                                  int16_t slot) override;
    int16_t LDBReadSpdOrd(SpdOrderCriteria criteria) override;
    int16_t RewriteOrderInfoLDB(int16_t slot, OrderTradeIndexL key,
                                const OrderTradeRecord* record) override;
    int16_t ReadOrderTradeIndexL(const OrderTradeIndexL* key, OrderTradeRecord* out,
                                 int16_t slot) override;
    int16_t AddOrderInfoLDB(int16_t slot, const OrderTradeRecord* record) override;
    int16_t GetOrderInfo_SPD(SpdOrderIndexB key, SpdOrderRecord* out, int16_t slot) override;
    int16_t GetOrderInfo(OrderTradeIndexB key, OrderTradeRecord* out, int16_t slot) override;
    int16_t GetOrderInfoIndexG(OrderTradeIndexG key, OrderTradeRecord* out, int16_t slot) override;
    int16_t ReadOfflnPrintSpdOrder(std::vector<SpdOrderRecord>& out, int entered, int modified,
                                   int cancelled, int systemCancelled, int16_t slot, double lowest,
                                   double highest) override;
    int16_t UpdateTrdIdxFillNoLastTrdStatus(int32_t fillNumber, int16_t* state,
                                            OrderTradeRecord* out, int16_t slot) override;
    int16_t ReadTrdIdxFillNo(int16_t slot, int32_t fillNumber, OrderTradeRecord* first,
                             OrderTradeRecord* other, int32_t* found) override;
    int16_t ReadTradeIndexB(int16_t slot, OrderTradeIndexB key, OrderTradeRecord* out) override;
    int16_t RewriteOrdTrdLDBEx(OrderTradeIndexB key, const OrderTradeRecord* record, int16_t slot,
                               int flag) override;
    int16_t RewriteOrdTrdLDB_Ptr_sIndexB(const OrderTradeIndexB* key,
                                         const OrderTradeRecord* record, int16_t slot,
                                         int flag) override;
    int16_t RewriteOrdTrdRecord(const OrderTradeIndexB* key, const OrderTradeRecord* record,
                                int16_t slot) override;
    int16_t ReadTrdInfoLE(OrderTradeIndexB key, OrderTradeRecord* out, int16_t slot) override;
    int16_t ReadTrdInfoOnPcptMod(int16_t slot, OrderTradeFillNo key, QByteArrayView buyParticipant,
                                 QByteArrayView sellParticipant) override;
    int16_t ReadOrderTradeNxtIndexG(OrderTradeRecord* out, int16_t slot) override;
    int16_t GetSpdActivityLog(SpdOrderLegs legs, std::vector<SpdOrderRecord>& out) override;
    int16_t GetGTOrder(OrderTradeIndexB key, OrderTradeRecord* out, int16_t slot) override;
    int16_t GetGEOrder(OrderTradeIndexB key, OrderTradeRecord* out, int16_t slot) override;
    int16_t GetLTOrder(OrderTradeActivity key, OrderTradeRecord* out, int16_t slot) override;
    int16_t GetOSInd(OrderTradeIndexB key, QByteArray* modified, QByteArray* cancelled,
                     QByteArray* rejected, int16_t slot) override;
    void UpdateOrderLDBForPostClose(const MessageHeader* message) override;
    int16_t UpdateTrdFillLastStatus(int32_t fillNumber, int16_t* state, OrderTradeRecord* out,
                                    int16_t slot) override;
    int16_t GetTrdByIndexFillNo(const OrderTradeFillNo* key, OrderTradeRecord* out,
                                int16_t slot) override;
    int16_t GetLDBOrderStatusInfo(const OrderTradeIndexB* key, OrderTradeRecord* out,
                                  int16_t slot) override;
    int16_t GetLDBOrderStatusData(const OrderTradeIndexB* key, OrderTradeRecord* out,
                                  int16_t slot) override;
    int16_t RewriteOrdTrdLDB(OrderTradeIndexB key, const OrderTradeRecord* record,
                             int16_t slot) override;

    // --- confirmation writes ---
    // The writes of the host's confirmations that change an order's chain of records. Each is
    // one transaction of the calling thread's task on the slot's database (a part of the
    // caller's transaction when it has one open): everything it writes is kept together or
    // nothing is; a refused lock answers -3 and any other failure kConfirmationFailed. They keep
    // one current record per order: its current record, when it has one, takes the order's new
    // state in place (its row and the key entries whose values stay) and the state it held is
    // appended as history, so an order's history records follow its current one in row order.
    static constexpr int16_t kConfirmationFailed = -4;
    // A new state of an order (entered, modified, cancelled) becomes its current record.
    int16_t StoreOrderState(const OrderTradeRecord& state, int16_t slot);
    // A trade of an order: when the order's current record is stored, `applyFill` turns a copy
    // of it into the order's new state, which becomes its current record; then `trade` is added
    // as a trade record. An order stored elsewhere (none current) gets only the trade.
    int16_t StoreTrade(const OrderTradeRecord& trade,
                       const std::function<void(OrderTradeRecord& state)>& applyFill, int16_t slot);
    // The answers of the host about an order are applied once, in whatever order they come:
    // each of these writes nothing, and answers kAnswerNotApplied, for an answer the order's
    // records hold already (the message area's download replays the answers after the last
    // message it kept, which may have been applied already) or one that would re-open an order
    // that has ended. An answer that comes before its order's confirmation is kept: the order's
    // state is what the host says of it last, whatever the order its messages arrive in.
    static constexpr int16_t kAnswerNotApplied = 1;
    // Whether an order's current state has ended it: fully traded, cancelled, or closed by the
    // host (a current record of kind 6). Nothing the host says of the order changes that state.
    static bool OrderEnded(const OrderTradeRecord& state);
    // The same of a spread, two-leg or three-leg order, whose kind 5 is a partial fill of a
    // two-leg or three-leg order unless the state is a cancellation ("OC").
    static bool SpreadOrderEnded(const SpdOrderRecord& state);
    // How a state the host reports joins its order's chain, beside the order's confirmation
    // (StoreOrderEntry). The answer's place in the chain is set by the write.
    enum class AnswerRule {
        // A modification or a cancellation: the order's current state, unless it has ended.
        NewState,
        // A rejected request: history beside the order's current state.
        Beside,
        // An order error, the result of a quick cancellation: the current state of an order
        // still as it was entered, history beside any other.
        EndsEntered,
        // The result of a quick cancellation by which the host closed the order: the current
        // state of an open order, whose state before becomes history of the answer's kind;
        // history beside an order that has ended.
        EndsOpen,
    };
    // A state the host reports of an order. An order without a state here (the answer came
    // before its confirmation) takes it as its current state, a rejected request as history.
    int16_t StoreOrderAnswer(const OrderTradeRecord& state, AnswerRule rule, int16_t slot);
    // Turns a copy of an order's state into its state after a stored trade; false: the fill is
    // left out.
    using FillApplier = std::function<bool(const OrderTradeRecord& trade, OrderTradeRecord& state)>;
    // A confirmed order's first state, unless the order has one already. Its trades stored before
    // it (the host may confirm a fill first) are applied to it in their order by `applyFill`,
    // each fill's state superseding the one before. When answers about the order came before
    // it, the last of them stays its current state (it carries the fills before it) and the
    // confirmation is added as history; the states stored without the order's entry time
    // (lEntryDateTime 0: none was stored to take it from) take the confirmation's.
    int16_t StoreOrderEntry(const OrderTradeRecord& entered, const FillApplier& applyFill,
                            int16_t slot);
    // The same two on the auction book's table.
    int16_t StoreAuctionOrderAnswer(const OrderTradeRecord& state, AnswerRule rule, int16_t slot);
    int16_t StoreAuctionOrderEntry(const OrderTradeRecord& entered, const FillApplier& applyFill,
                                   int16_t slot);
    // The same two on the spread order table (spread orders' trades are not kept there).
    int16_t StoreSpreadOrderAnswer(const SpdOrderRecord& state, AnswerRule rule, int16_t slot);
    int16_t StoreSpreadOrderEntry(const SpdOrderRecord& entered, int16_t slot);
    // A change the host made to a stored trade, `live` the trade's record the caller found and
    // completed `change` from. A cancellation or a modification (a `change` of place kTrade)
    // supersedes the live record, unless the order's records hold the change already or the
    // live record is gone or is the trade's cancellation (a cancelled trade changes no more):
    // then nothing is written, kAnswerNotApplied. A rejected request is added as history beside
    // it (its record does not tell one request from another).
    int16_t StoreTradeChange(const OrderTradeRecord& change, const OrderTradeRecord& live,
                             int16_t slot);
    int16_t StoreAuctionTradeChange(const OrderTradeRecord& change, const OrderTradeRecord& live,
                                    int16_t slot);
    // The auction book's cancellation of an order: `record` is written over the stored record of
    // `key`, when there is one, and what it held is appended with the close record's latest
    // status and, with `closeFlag`, also its kind, order quantity and flag word (lSortPrice);
    // without one `record` is added. Nothing is written, kAnswerNotApplied,
    // when the order already holds the state of `record`.
    int16_t AddAuctionCxlRecord(const OrderTradeRecord* record, const OrderTradeRecord* close,
                                OrderTradeIndexB key, int closeFlag, int16_t slot);
    // --- logon reference records: user status, security updates, spread and cross-currency
    // contracts, assets, broadcast map and give-up trades, index information ---
    int16_t GetStoredPassword(PasswordVerifier* out, int16_t slot) override;
    int16_t AddStoredPassword(QByteArrayView password, int16_t slot) override;
    int16_t UpdateStoredPassword(QByteArrayView password, int16_t slot) override;
    int16_t GetStoredBatchEndTime(UserStatusRecord* out, int16_t slot) override;
    int16_t StoreBatchEndTime(int32_t batchEndTime, int16_t slot) override;
    int16_t SetUserLogonFlag(int16_t value, int16_t slot) override;
    int16_t UpdateUserStatus(UserStatusRecord status, int16_t slot) override;
    int16_t CheckUserStatusAtLogon(int16_t slot) override;
    int16_t Batch1EndTime(int32_t stored, int32_t current, int16_t slot) override;

    int16_t UpdateContractFromHost(ContractRecord record, int deleteFlag) override;
    // Each record as UpdateContractFromHost(record, 0) stores it: inside the caller's transaction
    // of the common database a new contract's asset is read once for the lot.
    void UpdateContractsFromHost(std::span<const ContractRecord> records);
    int16_t UpdateSecurityStatus(int32_t token, ContractRecord status) override;
    int16_t UpdateSecurityStatusBcast(const std::vector<SecurityStatusEntry>& list) override;
    int16_t ResetSecurityFlag(int16_t value, int market) override;
    int16_t SetSecurityStatusRange(int flag, int unused, int32_t firstToken,
                                   int32_t endToken) override;
    int16_t UpdateContractsOfAsset(int32_t assetToken, int32_t multiplier,
                                   int16_t decimals) override;
    int32_t GetLastSecurityUpdt(int16_t market) override;
    int16_t UpdateSecurityInfo(int32_t token, int kind, int16_t value) override;
    // A market picture's contract inside the caller's transaction bracket: found by its token and
    // its status word of `kind` set as UpdateSecurityInfo sets it (0), not stored (-2), or -3
    // when the engine failed to read or the status to be written; one look-up for both.
    int16_t UpdatePictureStatusInTxn(int32_t token, int kind, int16_t value);
    int16_t PurgeShortDescriptors(int16_t slot) override;

    int16_t InitialiseSpdContractInfo() override;
    int16_t RewriteSpdContractInfo(const SpreadContractLine* line) override;
    int16_t FillSpdContractLegValues(SpdContractRecord* spread) override;
    int16_t GetSpdContractInfoByName(SpdContractNameKey key, SpdContractRecord* out) override;
    int16_t GetSpdContractInfo(int32_t leg1Token, int32_t leg2Token,
                               SpdContractRecord* out) override;
    int16_t UpdateSpdContractData(const SpreadContractLine* line, int mode) override;
    void LoadDBObjectSpdContract(SpdContractRecord* out, const SpreadContractLine* line) override;
    int16_t UpdateSpdContractFromHost(SpdContractRecord spread, int deleteFlag) override;
    int16_t UpdateSpdContractLegValues(const ContractRecord& contract, int operation) override;
    int16_t ReadCrossCurrContractsBySymbol(CrossCurrCriteria criteria,
                                           std::vector<CrossCurrContractRecord>& list) override;
    int16_t ReadSpdContractsBySymbol(SpdContractCriteria criteria,
                                     std::vector<SpdContractRecord>& list) override;
    int16_t ReadAllCrossCurrContracts(CrossCurrCriteria criteria,
                                      std::vector<CrossCurrContractRecord>& list) override;
    int16_t ReadAllSpdContracts(SpdContractCriteria criteria,
                                std::vector<SpdContractRecord>& list) override;
    int16_t GetCrossCurrencyContractInfoByName(SpdContractNameKey key,
                                               CrossCurrContractRecord* out) override;
    int16_t GetCrossCurrencyContractInfo(int32_t leg1Token, int32_t leg2Token,
                                         CrossCurrContractRecord* out) override;
    int16_t InitCrossCurrencyContractInfo() override;
    int16_t RewriteCrossCurrContractInfo(const CombContractLine* line) override;
    void LoadDBObjectCrossCurrContract(CrossCurrContractRecord* out,
                                       const CombContractLine* line) override;

    int16_t UpdtAssetDBOnVolDomForIntRateBcast(AssetRecord asset) override;
    int16_t ReadAssetsBySelection(AssetNameText name, std::vector<AssetRecord>& list,
                                  int16_t mode) override;
    int16_t GetAllAssetRecords(std::vector<AssetRecord>& list) override;
    int16_t ReadAssetInfo(int32_t token, AssetRecord* out) override;
    int16_t WriteAssetInfo(AssetRecord asset) override;
    int16_t ReadAllAssets(QMap<int32_t, AssetNameEntry>& map, int16_t* count) override;
    int16_t WriteBidAskPriceFromCCILMBP(AssetRecord asset) override;
    int16_t WriteDealPriceFromAssetBcast(AssetRecord asset) override;
    int16_t InitialiseAssetDB(AssetRecord asset, int mode) override;
    int32_t GetLastAssetUpdt() override;
    int32_t GetIRFDataFromAssetInfo(std::vector<AssetRecord>& list) override;
    int16_t GetAssetValueByKey(int32_t token, int32_t* dealPrice) override;
    int16_t GetAssetInfoFromDB(int32_t token, AssetRecord* out) override;
    int16_t GetAssetByName(AssetNameText name, AssetRecord* out) override;
    int16_t GetAssetsByToken(std::vector<AssetRecord>& list, const std::vector<int32_t>& tokens,
                             int flag) override;

    int16_t UpdateBcastMapTable(BcastMapRecord record) override;
    int16_t ReadBcastMapInfo(BcastIndexName indexName, BcastMapRecord* out) override;
    int16_t ReadFirstBcastMapInfo(BcastMapRecord* out) override;
    int16_t ReadBcastMapByName(BcastName name, BcastMapRecord* out) override;
    int16_t IsBcastMapTableEmpty() override;
    int16_t CopyBcastNamesToIndexInfo() override;
    int16_t AddGiveUpInfoLDB(int16_t slot, const GiveUpRecord* record) override;
    int16_t ReadGiveUpInfo(int16_t slot, GiveUpKey key, GiveUpRecord* out) override;
    int16_t RewriteGiveUpInfoLDB(int16_t slot, GiveUpKey key, const GiveUpRecord* record) override;
    int16_t GetGiveupStruct(GiveUpKey key, GiveUpRecord* out, double orderNumber,
                            int32_t tradeNumber, int16_t slot) override;
    int16_t GetMultipleGvUpInfo(int16_t slot, std::vector<GiveUpRecord>& list) override;
    int16_t GetGvUpInfo(std::vector<GiveUpRecord>& list, int16_t slot) override;
    int16_t ReadMultipleGvUpInfo(std::vector<GiveUpRecord>& list, int16_t slot) override;
    int16_t AddExPlRec(ExPlWriteArgument argument) override;
    int16_t RewriteExPlRec(ExPlWriteArgument argument) override;
    int16_t GetExPLOnExplNo(const ExPlNoKey* key, ExPlRecord* out, int16_t slot) override;
    int16_t GetExPlRecords(ExPlNoKey key, const ExPlRowReceiver& receiver, int16_t* answer,
                           int onlyOne) override;
    int16_t GetExPlAllProCli(ExPlProCliKey key, const ExPlRowReceiver& receiver,
                             int16_t slot) override;
    int16_t GetExPlAllPro(ExPlProKey key, const ExPlRowReceiver& receiver, int16_t slot) override;
    int16_t GetExPlAccNo(ExPlAccountKey key, const ExPlRowReceiver& receiver,
                         int16_t slot) override;
    int16_t GetAllExPlNum(std::vector<double>& numbers, int16_t slot) override;
    int16_t ReadOfflnPrintExPl(std::vector<ExPlRecord>& out, const int printTypes[3], int16_t slot,
                               double from, double to) override;
    int16_t GetExPlInfo(std::vector<ExPlRecord>& out) override;

    int16_t UpdtIndexOnBcast(QByteArrayView message) override;
    int16_t UpdtIndexOnBcastIndices(IndexInfoRecord record) override;
    int16_t InitialiseIndexDB(IndexInfoRecord record) override;
    int16_t IsIndexInfoConsistent() override;
    int16_t DeleteInvalidIndexInfoData(const std::vector<IndexListEntry>& list) override;
    int16_t GetIndexInfo(int32_t indexNumber, IndexInfoRecord* out) override;
    int16_t GetIndexValueByNo(int32_t indexNumber, int32_t* value) override;
    int16_t GetSpotFromIndexInfo(int32_t indexNumber, int32_t* value) override;
    int16_t ReadIndexInfo(IndexNameText name, std::vector<IndexInfoRecord>& list) override;
    int16_t ReadAllIndexInfo(std::vector<IndexInfoRecord>& list) override;
    int16_t ReadIndexNames(std::vector<IndexNameItem>& list) override;
    int16_t FillIndexNameMap(QHash<QByteArray, int>& map, int16_t* count) override;
    int16_t ReadIndexInfoByFilter(std::vector<IndexInfoRecord>& list,
                                  const std::vector<int32_t>& indexNumbers, int byList) override;
    int16_t IsIndexTableEmpty() override;
    int32_t GetLastIndexUpdt() override;
    int16_t IsIndexNamePresent() override;
    int16_t InitializeIndexData() override;
    // --- end of the logon reference records ---
    // --- temporary order values, volatility and rate settings, security lists, descriptors
    // and the market-watch store ---
    int16_t SetDbInitMark() override;
    void InitializeAndMarkDb(InitMarkRequest request) override;
    int16_t UpdateTmpOrdValue(int32_t token, const TmpOrdValueRecord* source, int flag) override;
    int16_t WriteTmpOrdRecord(int32_t token, const TmpOrdValueRecord* source,
                              int16_t* status) override;
    int16_t GetTmpOrdValue(int32_t token, TmpOrdValueRecord* out) override;
    int16_t GetTmpOrdInfo(int32_t token, TmpOrdValueRecord* out) override;
    int16_t UpdateTmpOrdInfo(int16_t slot) override;

    int16_t GetAssetVolIntRateFromDB(int settingType, int32_t token,
                                     AssetVolIrateRecord* out) override;
    int16_t InitAssetVolIntRateDB(int32_t volatility, int32_t foreignRate, int32_t domesticRate,
                                  int settingType, int32_t token) override;
    int16_t WriteUserAssetVolIntRateDB(int32_t volatility, int32_t foreignRate,
                                       int32_t domesticRate, int settingType, int32_t token,
                                       int source) override;
    int16_t GetAllAssetVolIntRates(std::vector<AssetVolIrateRecord>& list) override;

    int16_t GetMultipleSecurity(ContractKey unused, std::vector<ContractRecord>& list) override;
    int16_t GetMultipleContracts(ContractKey unused, std::vector<ContractRecord>& list) override;
    int16_t GetMultipleSecurityByName(SecurityNameText name,
                                      std::vector<ContractRecord>& list) override;
    int16_t GetMultipleSecBySelection(ContractKey criteria,
                                      std::vector<ContractRecord>& list) override;
    int16_t GetMultipleSecByNameSelection(SecurityNameText name, ContractKey criteria,
                                          std::vector<ContractRecord>& list) override;
    int16_t GetOptionContracts(ContractKey criteria, std::vector<ContractRecord>& list,
                               int matchExpiry, int matchStrike) override;
    int16_t GetMultipleSecRecord(ContractKey unused, std::vector<ContractRecord>& list,
                                 int flag) override;
    int16_t ReadMultipleSec(int32_t firstToken, std::vector<ContractRecord>& list,
                            std::span<const IndexCompositionEntry> composition) override;
    int16_t CollectContractSymbols(QHash<QByteArray, QByteArray>* securities,
                                   QHash<QByteArray, QByteArray>* contracts,
                                   int32_t tokenLimit) override;
    int16_t GetAllSD(std::vector<ContractRecord>& securities,
                     std::vector<ShortDescRecord>& descriptors, int16_t slot) override;

    // Portfolio records (individual database; callers pass slot 1).
    int16_t GetPortfolioInfo(PortfolioRecord* out, int16_t slot) override;
    int16_t ReadPortfolioInfo(PortfolioRecord* out, int16_t slot) override;
    int16_t ReadPortfolioInfo1(PortfolioRecord* out, QByteArrayView name, int16_t slot) override;
    int16_t PortfolioExists(PortfolioKey key, PortfolioRecord* out, int16_t slot) override;
    int16_t ReadPortFolioRecord(const PortfolioNameToken* key, PortfolioRecord* out,
                                int16_t slot) override;
    int16_t GetPortfUpdateTime(int32_t* time, int16_t slot) override;
    int16_t IsPortfolioTableEmpty(int16_t slot) override;
    int16_t GetPortfolioNames(std::vector<PortfolioRecord>& list, int16_t slot) override;
    int16_t GetMultiplePortf(std::vector<PortfolioRecord>& list, int16_t mode,
                             int16_t slot) override;
    int16_t ReadPortfolioEntries(PortfolioKey key, std::vector<PortfolioRecord>& list,
                                 int16_t slot) override;
    int16_t ReadMultiplePortf(PortfolioKey key, std::vector<PortfolioRecord>& list,
                              int16_t slot) override;
    int16_t GetTotalPortfSecurities(PortfolioKey key, std::vector<PortfolioRecord>& list,
                                    int16_t slot) override;
    int16_t GetMultipleSecByPorf(PortfolioKey key, std::vector<ContractRecord>& securities,
                                 std::vector<PortfolioRecord>& list, int16_t slot) override;
    int16_t ReadAllExchPortfsFull(std::vector<PortfolioRecord>& list, int16_t slot) override;
    int16_t AddPortfRecord(const PortfolioRecord* entry, int16_t slot) override;
    int16_t AddPortfRecords(const std::vector<PortfolioRecord>& list, int16_t slot) override;
    int16_t DeleteLDBPortfRecord(PortfolioKey key, int16_t slot) override;
    int16_t DeletePortfEntriesByToken(int32_t token, int16_t slot) override;
    int16_t OnPortfResponce(std::span<const ExchPortfEntry> entries, int16_t slot) override;

    int16_t ReadIndustryIndexFirstRecord(IndustryRecord* out) override;
    int16_t ReadIndustryRecordGE(IndustryKey key, IndustryRecord* out) override;
    int16_t ReadIndustryRecordGT(IndustryKey key, IndustryRecord* out) override;
    int16_t ReadSectorRecordGE(SectorKey key, SectorRecord* out) override;
    int16_t ReadSectorRecordGT(SectorKey key, SectorRecord* out) override;
    int16_t ReadSubSectorRecordGE(SubSectorKey key, SubSectorRecord* out) override;
    int16_t ReadSubSectorRecordGT(SubSectorKey key, SubSectorRecord* out) override;
    // Every sub-sector of a sector (the key's industry and sector): 0, 1 none, -3.
    int16_t ReadSubSectorRecords(SubSectorKey key, std::vector<SubSectorRecord>* out);
    int16_t AddSubSectorIndexToLDB(const SubSectorRecord* record) override;

    int16_t AddShortDescRecords(const std::vector<ShortDescRecord>& list, int16_t slot) override;
    int16_t GetMultipleSDName(const std::vector<ContractRecord>& contracts,
                              QList<QByteArray>& names, int16_t tokenKind, int16_t slot) override;
    int16_t GetSDInfo(ShortDescText text, std::vector<ShortDescRecord>& list,
                      int16_t slot) override;
    int16_t GetShortDescText(ShortDescText text, ShortDescRecord* out, int16_t slot) override;
    int16_t GetShortDescList(ShortDescText text, int16_t tokenKind, int32_t token,
                             int16_t slot) override;
    int16_t GetShortDescByToken(int16_t tokenKind, int32_t token, ShortDescRecord* out,
                                int16_t slot) override;
    int16_t ReadAllShortDesc(std::vector<ShortDescRecord>& list, int16_t slot) override;
    int16_t GetShortDescByNo(int32_t token, ShortDescRecord* out, int16_t slot) override;
    int16_t DeleteLDBSecDes(int16_t tokenKind, int32_t token, int16_t slot) override;
    int16_t AddOrRewriteSecDes(int16_t tokenKind, int32_t token, ShortDescText text,
                               int16_t slot) override;

    int16_t IsCompEmpty(MwListRecord* out, int16_t slot) override;
    int16_t GetMwListRecord(MwListKey key, MwListRecord* out, int16_t slot) override;
    int16_t ReadMwListRecords(MwListKey start, std::vector<MwListRecord>& list, int32_t count,
                              int16_t slot) override;
    int16_t WriteMwListRecord(MwListKey key, const MwListRecord* entry, int overwrite,
                              int16_t slot) override;
    int16_t AddMwListRecord(const MwListRecord* entry, int addAnyway, int16_t slot) override;
    int16_t GetSubSectorRecord(MwRowKey key, MwRowRecord* out, int16_t slot) override;
    int16_t AddMwRowRecord(const MwRowRecord* row, int16_t slot) override;
    int16_t WriteMwRowRecord(MwRowKey key, const MwRowRecord* row, int16_t slot) override;
    int16_t StoreMwRow(int32_t token, int16_t marketType, int32_t secondToken,
                       const MwRowRecord* image, int16_t* result, int16_t slot,
                       int fillFromSecurity, int overwrite) override;
    // --- end of the temporary order values ... market-watch store ---

    // --- order-entry support records: order-entry defaults, transaction costs, the client
    // master and debarred clients, SUOQL limits, order price limits, auction orders and trades ---
    int16_t GetOrderEntryDefaults(OrderEntryDefaults* out, int16_t slot) override;
    int16_t StoreOrderEntryDefaults(OrderEntryDefaults defaults, int16_t slot) override;
    int16_t RestoreOrderEntryDefaults(const OrderEntryDefaultsRecord* record,
                                      int16_t slot) override;
    int16_t AddTransactionCostToDB(const TransactionCostRecord* record, int16_t slot) override;
    int16_t ReadTransactionCostFromDB(TransactionCostRecord* record, int16_t slot) override;
    int16_t ReadTransactionCostFromDBFirstRecord(TransactionCostRecord* out, int32_t kind,
                                                 int16_t slot) override;
    void UpdateTransactionCostTableForNewInstruments(int16_t slot) override;
    int16_t RestoreTransactionCost(const std::vector<TransactionCostRecord>& records,
                                   int16_t slot) override;
    int16_t RestoreUniqueSeqNo(int32_t number, int16_t slot) override;

    int16_t ReadMultipleClient(std::vector<ClientRecord>& list) override;
    int16_t SearchClientDB(QByteArrayView participant, ClientSearchKey key,
                           std::vector<ClientRecord>& list, int32_t market,
                           QByteArrayView pan) override;
    int16_t AddClient(ClientRecord client) override;
    int16_t ModifyClientDB(ClientRecord client) override;
    int16_t DeleteClient(ClientRecord client) override;
    int16_t ReadAllClientInfo(std::vector<ClientRecord>& list) override;
    int16_t ClientExists(ClientKey key) override;
    int16_t ReadClientInfo(ClientKey key, std::vector<ClientRecord>& list, int32_t unused) override;
    int16_t GetClientAccInfo(ClientKey key, std::vector<ClientRecord>& list,
                             int32_t market) override;
    int16_t RestoreClients(const std::vector<ClientRecord>& records) override;
    int16_t AddDebarredClient(ClientRecord client) override;
    int16_t SearchDebarredClientDB(QByteArrayView participant, ClientSearchKey key,
                                   std::vector<ClientRecord>& list, int32_t market,
                                   QByteArrayView pan) override;
    int16_t DeleteDebarredClient(ClientRecord client) override;
    int16_t ModifyDebarredClientDB(ClientRecord client) override;
    int16_t FindDebarredClient(ClientKey key) override;
    int16_t RestoreDebClients(const std::vector<ClientRecord>& records) override;
    int16_t GetClientInfo(ClientKey key, ClientRecord* out) override;
    int16_t IsDebarredCliDBEmpty() override;

    int16_t ReadSUOQLFirstRecord(SuoqlLimitRecord* out, int16_t slot) override;
    int16_t ReadSUOQLRecordGT(const SuoqlSymbol* symbol, SuoqlLimitRecord* out,
                              int16_t slot) override;
    int16_t ReadSUOQLRecordEQ(const SuoqlSymbol* symbol, SuoqlLimitRecord* out,
                              int16_t slot) override;
    int16_t ReadSUOQLRecord(SuoqlSymbol symbol, SuoqlLimitRecord* out, int16_t slot) override;
    int16_t CheckSymbolInSUOQLLDB(const SuoqlSymbol* symbol, int16_t slot) override;
    int16_t RewriteSUOQLLDB(int16_t slot, SuoqlSymbol symbol,
                            const SuoqlLimitRecord* record) override;
    void AddSUOQLUsedQty(SuoqlSymbol symbol, int32_t firstDelta, int32_t secondDelta,
                         int16_t slot) override;
    int16_t UpdateSUOQLFromDownload(QByteArrayView message, int16_t slot) override;
    int16_t UpdateSUOQLLDBOnResponse(SuoqlLimitRecord record, SuoqlSymbol symbol,
                                     QByteArrayView message, int16_t slot) override;
    int16_t ReadSUOQLTime(SuoqlTimeRecord* out, int16_t slot) override;

    int16_t InitOrderPriceLimits(UserPriceLimit* out) override;
    int16_t FetchEntryLimit(UserPriceLimit* out, PriceLimitSideKey key) override;
    int16_t UpdateOrderPriceLimit(UserPriceLimit setting) override;
    void UpdtLDBUserPriceLimits(QByteArrayView message) override;
    // The same for each message of a logon batch: inside the caller's transaction of the user's
    // database an instrument without limits is looked up once for the lot.
    void UpdtLDBUserPriceLimits(std::span<const QByteArray> messages);
    int16_t GetOrdEntLim(ContractCriteria criteria, std::vector<OrderEntryLimit>& list) override;
    int16_t GetOrdEntLimRecord(OrderEntryLimitKey key, OrderEntryLimit* out, int16_t slot) override;
    int16_t GetOrdEntLimValues(OrderEntryLimitKey key, OrderEntryLimit* out, int16_t slot) override;
    int16_t GetSpreadPriceLimit(OrderEntryLimitKey key, OrderEntryLimit* out,
                                int16_t slot) override;
    void ReinitCommonFilesOnce(int32_t market) override;
    int16_t SetFileReinitMark(int16_t value) override;

    int16_t GetAuctionTradeLT(const OrderTradeTrades* key, OrderTradeRecord* out,
                              int16_t slot) override;
    int16_t GetAuctionTradeGT(const OrderTradeTrades* key, OrderTradeRecord* out,
                              int16_t slot) override;
    int16_t GetAuctionTradeNext(OrderTradeRecord* out, int16_t slot) override;
    int16_t GetAuctionTradePrev(OrderTradeRecord* out, int16_t slot) override;
    int16_t ReadAuctionOrderTrade(OrderTradeRecord* out, int16_t slot) override;
    int16_t ReadAuctionOrderTradeIndexG(const OrderTradeIndexG* key, OrderTradeRecord* out,
                                        int16_t slot) override;
    void GetAllAuctionData(std::vector<OrderTradeRecord>& out) override;
    int16_t GetAuctionOrdTrdByIndexB2(const OrderTradeIndexB* key, OrderTradeRecord* out,
                                      int16_t slot) override;
    int16_t ReplaceAuctionOrdTrd(const OrderTradeRecord* record, const OrderTradeRecord* held,
                                 OrderTradeIndexB key, int flag, int16_t slot) override;
    int16_t ReplaceAuctionOrdTrd2(const OrderTradeRecord* record, const OrderTradeRecord* held,
                                  OrderTradeIndexB key, int flag, int16_t slot) override;
    int16_t ReadAuctionOrderTradeIndexL(const OrderTradeIndexL* key, OrderTradeRecord* out,
                                        int16_t slot) override;
    int16_t RewriteAuctionOrderInfoLDB(int16_t slot, OrderTradeIndexL key,
                                       const OrderTradeRecord* record) override;
    int16_t AddAuctionOrderInfoLDB(int16_t slot, const OrderTradeRecord* record) override;
    int16_t ReadTrdIdxFillNoAuction(int16_t slot, int32_t fillNumber, OrderTradeRecord* first,
                                    OrderTradeRecord* other, int32_t* found) override;
    int16_t ReadAuctionOrderTradeIndexB(const OrderTradeIndexB* key, OrderTradeRecord* out,
                                        int16_t slot, int flag) override;
    int16_t GetAuctionOrdTrdByIndexB(const OrderTradeIndexB* key, OrderTradeRecord* out,
                                     int16_t slot) override;
    int16_t AddAuctionOrdConOutLDB(const OrderTradeRecord* record, int16_t slot, int flag) override;
    int16_t AddAuctionOrdTrdRecord(const OrderTradeRecord* record, int16_t slot) override;
    int16_t AddAuctionOrdTrdSupersede(const OrderTradeRecord* record, OrderTradeIndexB current,
                                      int16_t errorCode, int16_t slot) override;
    int16_t RewriteAuctionOrdTrdLDB_Ptr_sIndexB(const OrderTradeIndexB* key,
                                                const OrderTradeRecord* record, int16_t slot,
                                                int flag) override;
    int16_t RewriteAuctionOrdTrdLDB(const OrderTradeIndexB* key, const OrderTradeRecord* record,
                                    int16_t slot) override;
    int16_t ReadAuctionTrdInfoLE(OrderTradeIndexB key, OrderTradeRecord* out,
                                 int16_t slot) override;
    int16_t ReadAuctionTradeIndexB(int16_t slot, OrderTradeIndexB key,
                                   OrderTradeRecord* out) override;
    // --- end of the order-entry support records ---

    // --- message records and the message sequence record ---
    int16_t AddMessageRecord(const MessageRecord* record, int16_t slot) override;
    int16_t AddMessageRecordTxn(const MessageRecord* record, int16_t slot,
                                int ownTransaction) override;
    int32_t ReadLDBMessages(int32_t time, int32_t lineLimit, std::vector<MessageRow>& rows,
                            int* beginningReached, int32_t seqLow, int32_t seqHigh, int mode,
                            int16_t slot, const MessageFilter& filter) override;
    int32_t GetAllFilteredMsgLines(QStringList& lines, int16_t slot,
                                   const MessageFilter& filter) override;
    int16_t ReadLastMessages(MessageLineLists* lists, int32_t lineLimit, int16_t slot,
                             const MessageMarketFilter& onlineFilter) override;
    int16_t ReadMessagesByRef(QHash<QString, int>& categories, int16_t code, int16_t market,
                              QStringList& found) override;
    int16_t AnyNewMessage(int32_t time, int16_t slot) override;
    int16_t AnyNewMessageBySeq(int32_t seqLow, int32_t seqHigh, int16_t slot) override;
    int16_t IsMsgRecordPresent(const char* timeText, int16_t slot, int lock) override;
    int16_t IsMessageTimePresent(const char* timeText, int16_t slot) override;
    int16_t GetLastMessageTime(int32_t* time, int16_t slot) override;
    int16_t GetFirstMessageTime(int32_t* time, int16_t slot) override;
    int16_t GetLastMsgSeqByTime(int32_t seq[2], int16_t slot) override;
    void GetLastSeqNo(int32_t seq[2], int16_t stream, int16_t slot) override;
    void GetLastSeqNoForDwnloadReq(int32_t seq[2], int16_t slot) override;
    int16_t SetIntSeqNoTxn(int32_t seqLow, int32_t seqHigh, int16_t slot, int lock) override;
    int16_t SetIntSeq(int32_t seqLow, int32_t seqHigh, int16_t slot) override;
    int16_t GetLastIntSeqNo(int32_t seq[2], int16_t slot) override;
    // The message-order switch: on, the message reads walk the messages in sequence order
    // instead of time order. Set from the host's system information at logon (any thread).
    void SetMessageOrderBySequence(bool on) { m_bMessagesBySequence = on; }
    bool MessageOrderBySequence() const { return m_bMessagesBySequence; }
    // --- end of the message records ---

    // --- market-info, year high-low, spread market, index value, closing price, buy-back and
    // asset depth records ---
    int16_t UpdateMktInfo(int32_t token, int32_t bookKey, const MktInfoRecord* image,
                          int ownTransaction) override;
    int16_t UpdateMktInfoCm(int32_t token, int32_t bookKey, const MktInfoRecord* image) override;
    // UpdateMktInfo inside the caller's transaction, which holds lock w, through `rows`: a picture
    // they hold is rewritten by its row, without a look-up or a read; a new one is added and
    // joins them. The caller tells MktInfoRowsEnded how each transaction ended.
    int16_t UpdateMktInfoByRow(MktInfoRows& rows, int32_t token, int32_t bookKey,
                               const MktInfoRecord* image);
    void MktInfoRowsEnded(MktInfoRows& rows, bool committed);
    // Reads the pictures into `rows` now, as UpdateMktInfoByRow would when they are next
    // written, so that the first burst does not wait for them: 0, or the read's failure.
    int16_t ReadMktInfoRows(MktInfoRows& rows);
    int16_t UpdateMktInfoOnMBOUpdt(int32_t token, int32_t bookKey,
                                   const MktInfoRecord* image) override;
    int16_t UpdateMktInfoAuctionStatus(int32_t token, int32_t bookKey,
                                       QByteArrayView message) override;
    // The auction status change of the book its token and auction number name.
    int16_t UpdateAuctionStatusByNo(QByteArrayView message) override;
    int16_t GetMarketInfo(int32_t token, MktInfoRecord* out) override;
    int16_t GetMktInfoRecordByAsset(int32_t token, MktInfoRecord* out) override;
    int16_t GetSpotFromMktInfo(int32_t token, MktInfoRecord* out) override;
    int16_t GetLtpFromMktInfo(int32_t token, int32_t* price) override;
    int16_t GetMktInfoRecord(int32_t token, int32_t bookKey, MktInfoRecord* out) override;
    int16_t ReadMktInfoRecord(int32_t token, int32_t bookKey, MktInfoRecord* out) override;
    int16_t GetPrvTrdStatusInfo(const MktInfoKey* key, MktInfoRecord* out) override;
    int16_t GetMBOInfo(int32_t token, int32_t bookKey, MktInfoRecord* out) override;
    int16_t GetBestTraderid(int32_t token, int32_t bookKey, MktInfoRecord* out) override;
    int16_t GetMBPInfoFO(int32_t token, int32_t bookKey, MbpReply* out) override;
    int16_t GetMBPInfoCM(int32_t token, int32_t bookKey, CmMbpRecord* out) override;
    int16_t ReadMktInfoRecords(std::vector<MktInfoRecord>& list,
                               const std::vector<MktInfoKey>& keys, int byList) override;

    int16_t UpdateYearHighLowData(int32_t token, const YearHighLowRecord* image) override;
    int16_t GetYearHighLow(int32_t token, YearHighLowRecord* out) override;
    int16_t UpdateSpdMktInfo(int32_t firstToken, int32_t secondToken,
                             const SpreadMbpView* image) override;
    int16_t GetSpdMktInfoRecord(int32_t firstToken, int32_t secondToken,
                                SpreadMbpView* out) override;
    int16_t AddIndexValuesToLDB(IndexValueRecord record) override;
    int16_t GetIndexValueHistory(IndexValueName name, std::vector<IndexValuePoint>& points,
                                 int32_t* count) override;
    int16_t GetLastIndexValues(IndexValueRecord* out) override;

    int16_t ReadCMMktInfoByToken(const int32_t* token, CmMktInfoRecord* out, int16_t slot) override;
    int16_t ReadCMMktInfoByToken(int32_t token, CmMktInfoRecord* out, int16_t slot) override;
    int16_t UpdateCMMktInfo(const CmMktInfoRecord* record, int16_t slot) override;
    int16_t AddCMMktInfoRecord(const CmMktInfoRecord* record, int16_t slot) override;
    int16_t UpdateBuyBackLDB(BuyBackRecord record) override;
    int16_t GetAllBuyBackRecs(std::vector<BuyBackRecord>& list) override;
    int16_t UpdateCCILMktInfo(int32_t token, const CcilMktInfoRecord* image) override;
    int16_t GetCCILMBPInfo(int32_t token, AssetDepthImage* out) override;
    // --- end of the market-info ... asset depth records ---

    // --- outstanding-order books and order and trade lists ---
    int16_t GetFOLDBOORecords(int16_t mode, const OrderTradeBook* key,
                              OrderTradeRecord* out) override;
    int16_t GetFOLDBOORecordsSL(int16_t mode, const OrderTradeSLBook* key,
                                OrderTradeRecord* out) override;
    int16_t GetCMLDBOORecords(int16_t mode, const OrderTradeCMBook* key,
                              OrderTradeRecord* out) override;
    int16_t GetAllFOLDBOORecords(int16_t mode, OrderTradeBook key, int32_t rowLimit, int16_t side,
                                 OutstandingOrdersQuery& query, BookPageBounds& bounds,
                                 int16_t bookSelector) override;
    int16_t GetAllCMLDBOORecords(int16_t mode, OrderTradeBook key, int32_t rowLimit, int16_t side,
                                 OutstandingOrdersQuery& query, BookPageBounds& bounds,
                                 int16_t bookSelector) override;
    int16_t GetFOOOTotals(OrderTradeBook key, BookTotals* totals, int16_t bookSelector,
                          OutstandingOrdersQuery& query) override;
    int16_t GetCMOOTotals(OrderTradeBook key, BookTotals* totals, int16_t bookSelector,
                          OutstandingOrdersQuery& query) override;
    int16_t GetNewSecurityFO(int16_t mode, OrderTradeBook key, ContractCriteria* next,
                             int16_t bookSelector, int32_t* messageId,
                             OutstandingOrdersQuery& query) override;
    int16_t GetNewSecurityCMAuction(int16_t mode, OrderTradeBook key, ContractCriteria* next,
                                    int16_t bookSelector, int32_t* messageId,
                                    OutstandingOrdersQuery& query) override;
    int16_t GetNewSecurityCM(int16_t mode, OrderTradeCMBook key, int32_t* messageId) override;

    int16_t GetDisplayRecordsFromDB(int16_t step, OrderTradeRecord* buffer,
                                    TradeQueryConsumer& query, int16_t slot) override;
    int16_t GetAuctionDisplayRecordsFromDB(int16_t step, OrderTradeRecord* buffer,
                                           TradeQueryConsumer& query, int16_t slot) override;
    int16_t GetTotalRecordsFromDB(const OrderTradeIndexG* key, OrderTradeRecord* buffer,
                                  TradeQueryConsumer& query, int16_t slot) override;
    int16_t GetAuctionTotalRecordsFromDB(const OrderTradeIndexG* key, OrderTradeRecord* buffer,
                                         TradeQueryConsumer& query, int16_t slot) override;
    int16_t GetActivityRecord(OrderTradeActivity key, int forward, int16_t slot,
                              ActivityConsumer& log) override;
    void GetDisplayRecordsForPrvTrdVList(std::vector<OrderTradeRecord>& out) override;
    void GetDisplayRecordsForOutOrdVList(std::vector<OrderTradeRecord>& out) override;
    int16_t GetOrderTradeInfo(std::vector<OrderTradeRecord>& out, int16_t slot) override;
    int16_t GetAuctionOrderTradeInfo(std::vector<OrderTradeRecord>& out, int16_t slot) override;
    int16_t GetOrdTrdNumberList(std::vector<double>& out, int type, int16_t slot) override;
    int16_t GetAuctionOrdTrdNumberList(std::vector<double>& out, int type, int16_t slot) override;
    int16_t GetOrdTrdForOfflinePrint(std::vector<OrderTradeRecord>& out, int flag1, int flag2,
                                     int flag3, int flag4, int type, int16_t slot, double lower,
                                     double upper) override;
    int16_t GetAuctionOrdTrdForOfflinePrint(std::vector<OrderTradeRecord>& out, int flag1,
                                            int flag2, int flag3, int flag4, int type, int16_t slot,
                                            double lower, double upper) override;
    int16_t GetTrdRecordsFromFillNo(const OrderTradeFillNo* key, std::vector<OrderTradeRecord>& out,
                                    int16_t slot) override;
    int16_t GetOrdTrdListByFillNumber(const OrderTradeFillNo* key,
                                      std::vector<OrderTradeRecord>& out, int16_t slot) override;
    int16_t GetNetPosDetails(OrderTradeIndexG key, std::vector<OrderTradeRecord>& out,
                             int16_t slot) override;
    int16_t GetMultipleOrdInfo(OrderTradeIndexG key, std::vector<OrderTradeRecord>& out,
                               int16_t slot) override;
    int16_t GetMultipleOrderTradeStatus(std::vector<OrderTradeRecord>& out, int16_t slot) override;
    int16_t GetTradesData(OrderTradeTrdData criteria, std::vector<OrderTradeRecord>& out) override;
    void GetAllTradesData(std::vector<OrderTradeRecord>& out) override;
    void UpdateTrdAccFromGiveUp(std::vector<OrderTradeRecord>& trades) override;
    void GetContractTradesData(OrderTradeIndexG key, std::vector<OrderTradeRecord>& out) override;
    int16_t GetOrderNoFormAccCPCode(OrderTradeAccount criteria, std::set<double>& orders) override;
    int16_t GetOrderNoFormAccCPCodeG(OrderTradeSLBook contract, QByteArrayView account,
                                     QByteArrayView counterParty,
                                     std::set<double>& orders) override;
    int16_t GetSpdTradeData(std::vector<SpreadTradeRow>& rows, SpreadOrderView& view,
                            OrderTradeIndexB key, int16_t slot) override;
    // --- end of the outstanding-order books and order and trade lists ---

    // --- opening, pro and cumulative net positions ---
    // UpdateNetPos: 0 written, -2 the write or the lock failed. GetOpNpInfo: 0 found, -2 not
    // found, -3 the lock refused. The list reads answer NetPosRead: 9 nothing at or after the
    // key, -2 records appended, 0 the lock refused. WriteNetPosition replaces the cumulative
    // table with the records in one transaction: 0 done, 1 nothing changed.
    int16_t UpdateNetPos(OpNpKey key, OpNpRecord record, int16_t slot) override;
    int16_t GetOpNpInfo(OpNpKey key, OpNpRecord* out, int16_t slot) override;
    int16_t GetOpNpDetails(OpNpKey key, std::vector<OpNpRecord>& out, int16_t slot) override;
    int16_t GetMultipleOpNpInfo(std::vector<OpNpRecord>& out, int16_t slot) override;
    void GetAllCummulativeNetPositionData(QMap<QByteArray, CumNetPosRecord>& map) override;
    int16_t WriteNetPosition(const std::vector<CumNetPosRecord>& records) override;
    int16_t InitializeCummulativeNetPosInfo() override;
    void GetAllCumNetPositionRecords(std::vector<CumNetPosRecord>& out) override;
    int16_t GetMultipleProOpNpInfo(std::vector<ProOpNpRecord>& out, int16_t slot) override;
    int16_t GetOpNpProDetails(ProOpNpKey criteria, std::vector<ProOpNpRecord>& out,
                              int16_t slot) override;
    int16_t GetOpNpInSeq(std::vector<ProOpNpRecord>& out, int16_t slot) override;
    // --- end of the net positions ---

    // --- carry-overs of retained tables ---
    // Takes the tables of `carries` from the retained copy `sourceDataFile` into the calling
    // thread's database of `slot`, in one transaction, each record type under a write lock,
    // and removes them from the copy before that transaction commits, so that a copy is taken
    // in once: 0 when all came in; -2 when not (the database and the copy are as they were,
    // unless the commit failed after the removal, which goes to the application log), -3 when
    // a lock is refused.
    int16_t CarryTablesIn(int16_t slot, const std::string& sourceDataFile,
                          std::span<const DbFiles::CarryOver> carries);
    // --- end of the carry-overs ---

    // Fills the expiry lists of the contract dialogs from the contract expiries (host times):
    // runs on the GUI thread, which owns the lists.
    void FillSpreadExpiryLists(QList<int32_t> expiries);

    // --- versions of record types ---
    // The version of a record type's records in the database of `slot` (-1 common, 0 or 1
    // individual) as the calling thread's task sees it: it moves on once a change to them can be
    // read, so a reader may keep what it read while it stays; 0 without a database.
    uint64_t RecordVersion(int32_t recordType, int16_t slot);
    // The committed changes of a record type that keeps them, as the calling thread's task
    // reads them (zdb::ChangesPosition, zdb::FollowChanges): the position (0 while a commit is
    // under way, for a type that keeps none and without a database), and a follower added that
    // is handed each change committed from then on, with the position it follows from (0: it
    // follows none, or a commit was under way).
    uint64_t RecordChangesPosition(int32_t recordType, int16_t slot);
    uint64_t FollowRecordChanges(int32_t recordType, int16_t slot,
                                 const std::shared_ptr<zdb::ChangeFollower>& follower);
    // --- end of the versions of record types ---

protected:
    // The calling thread's block for a slot: -1 the common database, 0 or 1 the individual
    // database of that market index; null for any other slot and on a thread without tasks.
    DbTaskBlock* Block(int16_t slot);
    // The same as a reference: a closed block (task 0, on which every engine call fails) where
    // Block gives none, so that a thread without database slots gets the operation's failure.
    const DbTaskBlock& Task(int16_t slot);

    CRDMAppDatabase m_db;

private:
    // Reads the pictures into `rows` unless they hold the version the calling task sees; the
    // caller keeps writers out.
    int16_t ReadRows(MktInfoRows& rows);
    // What a lot of contracts stored in the caller's transaction keeps: the assets read, and the
    // contracts added, for the handler's maps after the lot.
    struct ContractBatch {
        std::vector<AssetRecord> assets;
        std::vector<ContractRecord> added;
    };
    // UpdateContractFromHost as part of a lot (batch), or alone (null).
    int16_t StoreContractFromHost(ContractRecord record, bool deleting, ContractBatch* batch);
    // The box a read of every instrument shows when the table holds none.
    static void ReportNoInstruments();
    // One write of the confirmation writes on a record type, kAnswerNotApplied when `write`
    // cleared `applied`.
    int16_t WriteConfirmation(int16_t slot, int32_t recordType,
                              const std::function<bool(const DbTaskBlock&, bool& applied)>& write);
    int16_t StoreAnswer(const OrderTradeTable& table, const OrderTradeRecord& state,
                        AnswerRule rule, int16_t slot);
    int16_t StoreEntry(const OrderTradeTable& table, const OrderTradeRecord& entered,
                       const FillApplier& applyFill, int16_t slot);
    int16_t StoreTradeChange(const OrderTradeTable& table, const OrderTradeRecord& change,
                             const OrderTradeRecord& live, int16_t slot);
    // The security record that findSecurity finds gets the normal market's status 2, and the
    // at-the-opening orders of its contract become priced orders at `price`; both databases in
    // one change.
    int16_t UpdateSecurityAndOrders(
        const std::function<Lookup(ContractRecord&)>& findSecurity,
        const std::function<OrderTradeIndexG(const ContractRecord&)>& contractKey, int32_t price,
        int16_t slot);
    bool InitFiles(const DbTaskBlock& block, std::span<const int> files);
    int16_t ReinitInTransaction(DbTaskBlock* block, bool common, std::span<const int> files,
                                int16_t lockFailed = DbResult::kFailed);
    template <size_t N>
    int16_t Restore(int32_t market, bool userFolder, const std::array<const char*, N>& names);
    // The one request sequence number record: written, or with `onlyHigher` raised only.
    int16_t WriteUniqueSeqNo(int32_t number, bool onlyHigher, int16_t slot);
    // Written at logon by the thread that reads the system information, read by every thread
    // that reads messages: atomic.
    std::atomic<bool> m_bMessagesBySequence{false};
};

// The one local-database object; the application object creates it before any window exists.
extern CLocalDB* gLocalDB;
