/*
 * Defines the abstract boundary between calling code and the stored records; it holds no data and
 * no logic beyond a defaulted destructor. Keys and records go in by value, const pointer or view,
 * and results come back through out pointers, lists, maps or consumer objects, while the returned
 * number is usually a status. Status codes belong to the single operation: 0 means found for
 * GetInstrumentInfo but a refused lock for ReadMultipleInstrument. A database is opened on a slot
 * first, and operations with a slot parameter then name the database they work on; the instrument
 * operations have none and use task -1.
 */
#pragma once

// CLocalDBInterface: every operation of the local database as a pure virtual function, in the
// fixed order of the operation list. Operations are added here, in that order, as their
// record families are built.

#include "localdb/AssetRecords.h"
#include "localdb/ClientRecords.h"
#include "localdb/ContractLine.h"
#include "localdb/ExPlRecords.h"
#include "localdb/GiveUpRecords.h"
#include "localdb/IndexRecords.h"
#include "localdb/IndexReportRecords.h"
#include "localdb/InstrumentRecords.h"
#include "localdb/MarketInfoRecords.h"
#include "localdb/MarketWatchStoreRecords.h"
#include "localdb/MessageRecords.h"
#include "localdb/NetPositionRecords.h"
#include "localdb/OrderEntryRecords.h"
#include "localdb/OrderTradeQueries.h"
#include "localdb/OrderTradeRecords.h"
#include "localdb/ParticipantRecords.h"
#include "localdb/PortfolioRecords.h"
#include "localdb/PriceLimitRecords.h"
#include "localdb/RDMAppDatabase.h"
#include "localdb/SecurityListRecords.h"
#include "localdb/SecurityRecords.h"
#include "localdb/ShortDescRecords.h"
#include "localdb/SpreadContractLines.h"
#include "localdb/SpreadContractRecords.h"
#include "localdb/SpreadOrderRecords.h"
#include "localdb/TmpOrdRecords.h"
#include "localdb/UserStatusRecords.h"
#include "localdb/VolIrateRecords.h"
#include "services/ContractCriteria.h"
#include "services/MbpRecords.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QMap>

#include <cstdint>
#include <set>
#include <span>
#include <vector>

namespace zfs {
// Named here only as the target of a pointer, for which a declaration is enough; code that writes
// to the report has to include the full type.
class TextFile;
}
class QByteArray;
// Used by UpdateOrderLDBForPostClose through a pointer, so the message layout is not needed by
// code that merely includes this interface.
struct MessageHeader;

// Every function but the destructor is pure, so a class stays abstract until it implements the
// whole list. Marking the implementations with override makes the compiler catch a signature
// changed here and not there.
class CLocalDBInterface {
public:
    // Virtual so that deleting an implementation through a CLocalDBInterface pointer runs the
    // destructor of the derived class.
    virtual ~CLocalDBInterface() = default;

    // The view borrows the caller's bytes for the call and carries its own length. It need not end
    // in a zero byte, so an implementation has to use size() and copy what it wants to keep.
    virtual int16_t SymbolExists(QByteArrayView symbol) = 0;
    // GetContractInfo, GetSecRecordByToken, GetSecInfo and GetSecurityData take the same two
    // arguments, so the compiler accepts one in place of another. Compare their answers and the
    // fields they fill before exchanging them.
    virtual int16_t GetSecurityDataFromToken(int32_t token, ContractRecord* out) = 0;
    // The answer is an int32_t, unlike the int16_t of the single-record reads around it; storing
    // it in an int16_t would cut off values above 32767.
    virtual int32_t ReadAllSecRecords(std::vector<ContractRecord>& table) = 0;
    virtual int16_t GetSecRecordByCode(QByteArrayView code, ContractRecord* out) = 0;
    virtual void WriteOperationTrace() = 0;
    // The four restore operations share one signature and are told apart by name alone. Each takes
    // the market as its sole argument, so the source file is not chosen by the caller.
    virtual int16_t RestoreOldOEDFromFile(int32_t market) = 0;
    virtual int16_t RestoreOldSDFromFile(int32_t market) = 0;
    virtual int16_t RestoreOldPortfFromFile(int32_t market) = 0;
    virtual int16_t RestoreOldClientMasterFromFile(int32_t market) = 0;
    virtual int16_t GetCMSecurityInfo(SymbolSeriesKey key, ContractRecord* out) = 0;
    // Several neighbouring arguments are plain C strings, so two exchanged ones still compile;
    // check the order folder, sameFolder, then name, mode, taskName, secondFolder. The same goes
    // for the two int16_t values, dbn and slot. The block belongs to the caller and carries the
    // dbn and task that reads hand to the engine.
    virtual int16_t OpenDatabase(const char* folder, const char* sameFolder, int16_t dbn,
                                 const char* name, const char* mode, const char* taskName,
                                 const char* secondFolder, int16_t slot, DbTaskBlock* block) = 0;
    // Takes the same slot and block as OpenDatabase, so the caller has to keep the block alive
    // from the opening to the closing call.
    virtual int16_t CloseDatabase(int16_t slot, DbTaskBlock* block) = 0;
    virtual int16_t GetParticpantInfo(ParticipantKey key, ParticipantRecord* out) = 0;
    // The key is passed apart from the line, and the line is const, so whatever has to be adjusted
    // before storing must be adjusted in a record and not in the parsed line.
    virtual int16_t UpdateParticipantData(ParticipantKey key, const ParticipantLine* line,
                                          int16_t previous, zfs::TextFile* report) = 0;
    virtual int16_t GetContractInfo(int32_t token, ContractRecord* out) = 0;
    // Shares its shape with UpdateSecurityData and differs in the line type. The token is a
    // separate argument, so the caller must make sure that it belongs to the line passed with it.
    virtual int16_t UpdateContractData(int32_t token, const ContractLine* line, int mode,
                                       zfs::TextFile* report) = 0;
    // Fills a record from a parsed line and has no return value, so a line that cannot be used has
    // to be recognised before this call or from the contents of out.
    virtual void LoadDBObjectContract(ContractRecord* out, const ContractLine* line) = 0;
    virtual int16_t UpdateSecurityData(int32_t token, const SecurityLine* line, int mode,
                                       zfs::TextFile* report) = 0;
    // Writes the same ContractRecord type as LoadDBObjectContract, which is why the contract and
    // security reads can share record and list types. A change to that record touches both
    // loaders.
    virtual void LoadDBObjectSecurity(ContractRecord* out, const SecurityLine* line) = 0;
    // The slot is the only handle of a transaction: the call that ends or aborts it must name the
    // slot it was begun on.
    virtual int16_t BeginTransactions(int16_t slot) = 0;
    // A batch's transaction, for writes the caller can make again one by one: a write that
    // fails inside it leaves the batch to be aborted, and EndTransactions then aborts it and
    // answers a failure, so that the batch is stored whole or not at all.
    virtual int16_t BeginBatchTransactions(int16_t slot) = 0;
    // Serves plain and batch transactions alike, since neither this call nor EndTransactions says
    // which kind was begun. The implementation has to remember that for the slot.
    virtual int16_t AbortTransactions(int16_t slot) = 0;
    // The answer matters for a batch: a failure here means that nothing of the batch was stored,
    // and the caller can then repeat the writes one by one.
    virtual int16_t EndTransactions(int16_t slot) = 0;
    // Paired with TermTransactionFileService, which takes no argument; the service is therefore
    // one per database object and not one per slot.
    virtual int16_t InitTransactionFileService(const char* rootFolder) = 0;
    virtual int16_t TermTransactionFileService() = 0;
    virtual int16_t GetSecRecordByToken(int32_t token, ContractRecord* out) = 0;
    // Same lookup arguments as GetSecInfo plus an explicit lock flag, which lets the caller have a
    // say in the locking of this read.
    virtual int16_t GetSecInfobLock(int32_t token, ContractRecord* out, int lock) = 0;
    virtual int16_t GetSecInfo(int32_t token, ContractRecord* out) = 0;
    // Takes a record to fill as well as the key, so it is not a plain yes-or-no test; out must
    // point to a real record even when the caller wants only the answer.
    virtual int16_t SecInfoExists(ContractKey key, ContractRecord* out) = 0;
    // The eleven parameters are unnamed, so the declaration gives them no meaning. It keeps a
    // place in the fixed order: taking it out would move every later virtual function up by one on
    // the usual ABIs and break callers that are not rebuilt.
    virtual int16_t ReservedOperation(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                      int32_t, int32_t, int32_t, int32_t) = 0;
    // The void pointer removes type checking: any object address compiles. The caller has to pass
    // exactly the item type the implementation reads, and it must stay valid during the call.
    virtual int16_t WriteSecInfo(int32_t token, int32_t unused, const void* item) = 0;
    // In CLocalDB the answers are 1 listed, 3 no instruments and 0 lock refused. Entries carry
    // only id and name, one per distinct name, and are appended to what list already holds.
    virtual int16_t ReadMultipleInstrument(std::vector<InstrumentRecord>& list) = 0;
    // CLocalDB fills out only when the id is found. An id that is not stored is a failure code
    // here, while the lookup by name has its own answer for that case.
    virtual int16_t GetInstrumentById(int16_t id, InstrumentRecord* out) = 0;
    // CLocalDB answers 0 found, 1 not stored and -3 lock refused, and leaves out alone unless the
    // answer is 0.
    virtual int16_t GetInstrumentInfo(InstrumentName name, InstrumentRecord* out) = 0;
    // CLocalDB appends id and name of each record in name order and keeps repeated names, so use
    // ReadMultipleInstrument where a name may appear only once.
    virtual int16_t GetAllInstruments(std::vector<InstrumentRecord>& list) = 0;
    // CLocalDB writes just the update time, id, name and description. Clear out beforehand if the
    // other fields will be read, and do not expect the separate -3 of GetInstrumentInfo.
    virtual int16_t ValidateInstrument(InstrumentName name, InstrumentRecord* out) = 0;
    // One of four common-group operations, A to D, which stand apart in this list because the
    // order is fixed. They take no slot, whereas ReinitIndividualGroup and ReinitMessageFiles do.
    virtual int16_t ReinitCommonGroupD() = 0;
    // Differs from IsSecurityValid in the extra mode argument. The token alone does not say which
    // check applies, so callers cannot move between the two without choosing a mode.
    virtual int16_t IsSecurityValidInTxn(int32_t token, int mode) = 0;
    virtual int16_t IsSecurityValid(int32_t token) = 0;
    // The token comes back through the pointer and the returned int16_t is the status; a 32-bit
    // token would not fit in it. GetSecurityToken works the same way from a ContractKey.
    virtual int16_t GetTokenNo(SymbolSeriesKey key, int32_t* token) = 0;
    virtual int16_t GetSecurityToken(ContractKey key, int32_t* token) = 0;
    virtual int16_t GetSecurityData(int32_t token, ContractRecord* out) = 0;
    virtual int16_t GetAssetTokenWithStrike(int32_t token, ContractRecord* out) = 0;
    // The read side of SetDivIrate. Both take a slot, and a value written on one slot has to be
    // asked for on the same one.
    virtual int16_t GetDivIrate(int32_t token, DivIrateRecord* out, int16_t slot) = 0;
    // The normal-market picture of the contract's asset: its token, book type, the word at 60
    // and the last traded price into out. Without that picture out names the asset's book
    // (token, book type 1, word 0) and the answer is -2, as it is without the contract.
    virtual int16_t GetAssetTokenWithLTP(int32_t token, MktInfoRecord* out) = 0;
    // Looks up by the same ContractKey as SecInfoExists but needs a slot as well, so the two calls
    // are not interchangeable.
    virtual int16_t GetSecRecordByDescriptor(ContractKey key, ContractRecord* out,
                                             int16_t slot) = 0;
    virtual int16_t GetSecInfoFields(int32_t token, ContractRecord* out) = 0;
    // The buffer is the caller's and no length is passed, so it must be large enough for what the
    // implementation writes. The same precondition holds for GetCorpActionText and GetInstrument.
    virtual int16_t GetCorpActionFlags(int32_t token, char* flags) = 0;
    // The three int32_t inputs convert freely into one another, so exchanged values still compile;
    // only the order first, second, unused tells them apart. The token found is returned through
    // the pointer.
    virtual int16_t GetSecTokenByKey8(int32_t first, int32_t second, int32_t unused,
                                      int32_t* token) = 0;
    // Yield and rate are neighbouring int32_t arguments in the order dividend, then interest. They
    // are whole numbers, so a fraction passed by a caller would be cut off.
    virtual int16_t SetDivIrate(int32_t token, int32_t dividendYield, int32_t interestRate,
                                int16_t slot) = 0;
    virtual int16_t GetCorpActionText(int32_t token, char* text) = 0;
    virtual int16_t GetSecTickerBits(int32_t token) = 0;
    virtual int16_t GetSecNameByToken(int32_t token, ContractRecord* out) = 0;
    // The int16_t slot stands between int32_t values. Integer conversions make a shifted argument
    // list compile, so count the positions when changing a call.
    virtual int16_t InitializeDbFile(int32_t file, int32_t mode, int16_t slot, int32_t lockAll,
                                     int32_t recordType) = 0;
    // Key and record are separate by-value arguments, so the implementation may alter its copies.
    // A caller that changes the key fields of the record has to change the key argument too.
    virtual int16_t WriteParticipantRecord(ParticipantKey key, ParticipantRecord record,
                                           int deleteFlag) = 0;
    // CLocalDB writes under id, clears the reserved fields in its own copy and updates the shared
    // instrument map only after a committed write. A nonzero deleteFlag removes the record and
    // maps its name to -1.
    virtual int16_t WriteInstrumentRecord(int32_t id, InstrumentRecord record, int deleteFlag) = 0;
    // The date is delivered through the pointer, so check the status before using it; initialise
    // the variable if it is read regardless of the answer.
    virtual int16_t GetSecLastTradeDate(ContractKey key, int32_t* date) = 0;
    virtual int16_t IsSecurityTableEmpty() = 0;
    virtual int16_t ReinitParticipantIfEmpty() = 0;
    virtual int16_t IsInstrumentTableEmpty() = 0;
    virtual int16_t ReinitCommonGroupB() = 0;
    virtual int16_t ReinitIndividualGroup(int16_t slot) = 0;
    virtual int16_t ReinitMessageFiles(int16_t slot) = 0;
    virtual int16_t ReinitCommonGroupA() = 0;
    virtual int16_t ReinitCommonGroupC() = 0;
    // The returned int32_t is the update time itself and there is no separate status, so a caller
    // cannot treat it as the 0-for-success code of the neighbouring operations.
    virtual int32_t GetLastParticipantUpdt(int32_t market) = 0;
    // CLocalDB takes the value from the update-time key of the instrument table, starting with
    // INT32_MAX as the key, and not from the instrument map.
    virtual int32_t GetLastInstrumentUpdt() = 0;
    // The key comes by pointer here and in GetSecurityStatus and ReadSecurityInfoByInstru, but by
    // value in GetSecurityForNetPos. The const keeps the caller's key unchanged in either form.
    virtual int16_t LDBSecurityStatusInfo(const ContractKey* key, ContractRecord* out) = 0;
    virtual int16_t GetSecurityForNetPos(ContractKey key, ContractRecord* out) = 0;
    // Both sides are supplied by the caller and both are const, so this can report a match but
    // cannot fill in missing fields of the record.
    virtual int16_t SecRecordMatchesKey(const ContractKey* key, const ContractRecord* record) = 0;
    virtual int16_t GetSecurityStatus(const ContractKey* key, ContractRecord* out) = 0;
    virtual int16_t ReadSecurityInfoByInstru(const ContractKey* key, ContractRecord* out) = 0;
    // No key is passed, so the record that comes next depends on a position kept outside the
    // arguments. Other reads made in between may matter; position first and then step without
    // interruption.
    virtual int16_t ReadNextSecurityInfoByToken(ContractRecord* out) = 0;
    virtual int16_t InitializeRptLDB(int32_t unused) = 0;
    virtual int16_t GetInstrument(SymbolSeriesKey key, char* instrumentName) = 0;
    virtual int16_t CheckSymbolInLDB(SymbolSeriesKey key) = 0;
    // --- logon reference records: user status, security updates, spread and cross-currency
    // contracts, assets, broadcast map and give-up trades, index information ---
    virtual int16_t GetStoredPassword(PasswordVerifier* out, int16_t slot) = 0;
    // The password arrives as a borrowed view, while GetStoredPassword hands back a
    // PasswordVerifier. A caller therefore checks an entered password against the verifier and
    // does not get the text back.
    virtual int16_t AddStoredPassword(QByteArrayView password, int16_t slot) = 0;
    virtual int16_t UpdateStoredPassword(QByteArrayView password, int16_t slot) = 0;
    virtual int16_t GetStoredBatchEndTime(UserStatusRecord* out, int16_t slot) = 0;
    // Stores a single value, as SetUserLogonFlag does; UpdateUserStatus replaces it with a whole
    // record. To change one field through the latter, read the current record first or the other
    // fields are lost.
    virtual int16_t StoreBatchEndTime(int32_t batchEndTime, int16_t slot) = 0;
    virtual int16_t SetUserLogonFlag(int16_t value, int16_t slot) = 0;
    virtual int16_t UpdateUserStatus(UserStatusRecord status, int16_t slot) = 0;
    virtual int16_t CheckUserStatusAtLogon(int16_t slot) = 0;
    // Stored and current are both int32_t, so exchanging them compiles and turns the comparison
    // around. Keep the order stored, then current.
    virtual int16_t Batch1EndTime(int32_t stored, int32_t current, int16_t slot) = 0;

    // Takes the full record by value with the same kind of delete flag as WriteInstrumentRecord.
    // There is no token argument, so the contract has to be identified by the record itself.
    virtual int16_t UpdateContractFromHost(ContractRecord record, int deleteFlag) = 0;
    virtual int16_t UpdateSecurityStatus(int32_t token, ContractRecord status) = 0;
    // The whole list is handed over by const reference in one call, with one status for all of it;
    // the answer alone cannot name the entry that failed.
    virtual int16_t UpdateSecurityStatusBcast(const std::vector<SecurityStatusEntry>& list) = 0;
    virtual int16_t ResetSecurityFlag(int16_t value, int market) = 0;
    virtual int16_t SetSecurityStatusRange(int flag, int unused, int32_t firstToken,
                                           int32_t endToken) = 0;
    // The token is that of the asset and not of a contract, although both are int32_t. Passing a
    // contract token compiles just as well.
    virtual int16_t UpdateContractsOfAsset(int32_t assetToken, int32_t multiplier,
                                           int16_t decimals) = 0;
    // The market is an int16_t here but an int32_t in GetLastParticipantUpdt. The result is again
    // the time itself and not a status.
    virtual int32_t GetLastSecurityUpdt(int16_t market) = 0;
    virtual int16_t UpdateSecurityInfo(int32_t token, int kind, int16_t value) = 0;
    virtual int16_t PurgeShortDescriptors(int16_t slot) = 0;

    virtual int16_t InitialiseSpdContractInfo() = 0;
    virtual int16_t RewriteSpdContractInfo(const SpreadContractLine* line) = 0;
    // The record is both input and output: no key or token is passed, so the legs must already be
    // set in it when this is called.
    virtual int16_t FillSpdContractLegValues(SpdContractRecord* spread) = 0;
    // Uses the same SpdContractNameKey type as GetCrossCurrencyContractInfoByName, so a key built
    // for one lookup is accepted by the other and only the method name picks the kind of contract.
    virtual int16_t GetSpdContractInfoByName(SpdContractNameKey key, SpdContractRecord* out) = 0;
    // The leg tokens are two plain int32_t values, so (100, 200) and (200, 100) both compile. Pass
    // them in the order in which the spread stores its legs.
    virtual int16_t GetSpdContractInfo(int32_t leg1Token, int32_t leg2Token,
                                       SpdContractRecord* out) = 0;
    virtual int16_t UpdateSpdContractData(const SpreadContractLine* line, int mode) = 0;
    virtual void LoadDBObjectSpdContract(SpdContractRecord* out,
                                         const SpreadContractLine* line) = 0;
    virtual int16_t UpdateSpdContractFromHost(SpdContractRecord spread, int deleteFlag) = 0;
    // The contract is read through a const reference and only the spreads can change. The
    // operation number has to agree with what was done to that contract, since the record does not
    // say so.
    virtual int16_t UpdateSpdContractLegValues(const ContractRecord& contract, int operation) = 0;
    // Has the same parameters as ReadAllCrossCurrContracts, so the compiler does not notice if one
    // is called for the other. The spread versions ReadSpdContractsBySymbol and
    // ReadAllSpdContracts form a second such pair.
    virtual int16_t ReadCrossCurrContractsBySymbol(CrossCurrCriteria criteria,
                                                   std::vector<CrossCurrContractRecord>& list) = 0;
    virtual int16_t ReadSpdContractsBySymbol(SpdContractCriteria criteria,
                                             std::vector<SpdContractRecord>& list) = 0;
    virtual int16_t ReadAllCrossCurrContracts(CrossCurrCriteria criteria,
                                              std::vector<CrossCurrContractRecord>& list) = 0;
    virtual int16_t ReadAllSpdContracts(SpdContractCriteria criteria,
                                        std::vector<SpdContractRecord>& list) = 0;
    virtual int16_t GetCrossCurrencyContractInfoByName(SpdContractNameKey key,
                                                       CrossCurrContractRecord* out) = 0;
    virtual int16_t GetCrossCurrencyContractInfo(int32_t leg1Token, int32_t leg2Token,
                                                 CrossCurrContractRecord* out) = 0;
    virtual int16_t InitCrossCurrencyContractInfo() = 0;
    // Takes a CombContractLine, whereas the spread version takes a SpreadContractLine; the parser
    // of the input has to choose the line type before either rewrite can be called.
    virtual int16_t RewriteCrossCurrContractInfo(const CombContractLine* line) = 0;
    virtual void LoadDBObjectCrossCurrContract(CrossCurrContractRecord* out,
                                               const CombContractLine* line) = 0;

    // This and the other asset writes that follow take the complete AssetRecord by value. The
    // method chosen, not the argument, decides what a write is for, so a partly filled record
    // suits only a method that ignores the rest.
    virtual int16_t UpdtAssetDBOnVolDomForIntRateBcast(AssetRecord asset) = 0;
    virtual int16_t ReadAssetsBySelection(AssetNameText name, std::vector<AssetRecord>& list,
                                          int16_t mode) = 0;
    virtual int16_t GetAllAssetRecords(std::vector<AssetRecord>& list) = 0;
    virtual int16_t ReadAssetInfo(int32_t token, AssetRecord* out) = 0;
    virtual int16_t WriteAssetInfo(AssetRecord asset) = 0;
    // The QMap keeps its entries in ascending token order with one entry per token. The count is
    // reported separately and is an int16_t, so it can express at most 32767.
    virtual int16_t ReadAllAssets(QMap<int32_t, AssetNameEntry>& map, int16_t* count) = 0;
    virtual int16_t WriteBidAskPriceFromCCILMBP(AssetRecord asset) = 0;
    virtual int16_t WriteDealPriceFromAssetBcast(AssetRecord asset) = 0;
    virtual int16_t InitialiseAssetDB(AssetRecord asset, int mode) = 0;
    virtual int32_t GetLastAssetUpdt() = 0;
    virtual int32_t GetIRFDataFromAssetInfo(std::vector<AssetRecord>& list) = 0;
    // Delivers a single price through the pointer, so a caller that needs just this value does not
    // have to hold an AssetRecord. The price is valid only with a successful status.
    virtual int16_t GetAssetValueByKey(int32_t token, int32_t* dealPrice) = 0;
    virtual int16_t GetAssetInfoFromDB(int32_t token, AssetRecord* out) = 0;
    virtual int16_t GetAssetByName(AssetNameText name, AssetRecord* out) = 0;
    // The first vector receives records and the second, const, names the tokens. The flag is a
    // separate input, so an empty token list and the flag have to be considered together.
    virtual int16_t GetAssetsByToken(std::vector<AssetRecord>& list,
                                     const std::vector<int32_t>& tokens, int flag) = 0;

    virtual int16_t UpdateBcastMapTable(BcastMapRecord record) = 0;
    virtual int16_t ReadBcastMapInfo(BcastIndexName indexName, BcastMapRecord* out) = 0;
    virtual int16_t ReadFirstBcastMapInfo(BcastMapRecord* out) = 0;
    virtual int16_t ReadBcastMapByName(BcastName name, BcastMapRecord* out) = 0;
    virtual int16_t IsBcastMapTableEmpty() = 0;
    virtual int16_t CopyBcastNamesToIndexInfo() = 0;
    // The slot comes first in this and in ReadGiveUpInfo and RewriteGiveUpInfoLDB, but last in
    // GetGiveupStruct. Check the position for each call of the family.
    virtual int16_t AddGiveUpInfoLDB(int16_t slot, const GiveUpRecord* record) = 0;
    virtual int16_t ReadGiveUpInfo(int16_t slot, GiveUpKey key, GiveUpRecord* out) = 0;
    // The key is given apart from the record, so the record to be replaced is named by the key and
    // not by what the new contents hold.
    virtual int16_t RewriteGiveUpInfoLDB(int16_t slot, GiveUpKey key,
                                         const GiveUpRecord* record) = 0;
    // The order number travels as a double, which represents whole numbers exactly up to
    // 9007199254740992 (2 to the power 53). Do not pass it through a float or a 32-bit integer on
    // the way.
    virtual int16_t GetGiveupStruct(GiveUpKey key, GiveUpRecord* out, double orderNumber,
                                    int32_t tradeNumber, int16_t slot) = 0;
    virtual int16_t GetMultipleGvUpInfo(int16_t slot, std::vector<GiveUpRecord>& list) = 0;
    // Takes its arguments in the opposite order to GetMultipleGvUpInfo, which has the slot first.
    // A mix-up does not compile, since a vector and an integer do not convert.
    virtual int16_t GetGvUpInfo(std::vector<GiveUpRecord>& list, int16_t slot) = 0;
    virtual int16_t ReadMultipleGvUpInfo(std::vector<GiveUpRecord>& list, int16_t slot) = 0;
    // Exercise and position-liquidation requests (EXPL): the writes answer 0, -4 failed, -3 lock
    // refused; the reads 0 found, 1 not found, -3 lock refused; the lists of numbers and copies
    // 0 when they appended one, -2 none (or the lock was refused).
    virtual int16_t AddExPlRec(ExPlWriteArgument argument) = 0;
    virtual int16_t RewriteExPlRec(ExPlWriteArgument argument) = 0;
    // A missing request is answered with 1 and a refused lock with -3, so a nonzero answer alone
    // does not prove that the number is unused.
    virtual int16_t GetExPLOnExplNo(const ExPlNoKey* key, ExPlRecord* out, int16_t slot) = 0;
    // There are two results: the returned status and the value written to answer. The receiver is
    // passed as a const reference, so the rows reach the caller through it while the call is
    // running and not afterwards in a list.
    virtual int16_t GetExPlRecords(ExPlNoKey key, const ExPlRowReceiver& receiver,
                                   int16_t* answer, int onlyOne) = 0;
    // The three receiver reads from here on differ in their key type and take a slot, which
    // GetExPlRecords does not. The key decides how far the selection is narrowed.
    virtual int16_t GetExPlAllProCli(ExPlProCliKey key, const ExPlRowReceiver& receiver,
                                     int16_t slot) = 0;
    virtual int16_t GetExPlAllPro(ExPlProKey key, const ExPlRowReceiver& receiver,
                                  int16_t slot) = 0;
    virtual int16_t GetExPlAccNo(ExPlAccountKey key, const ExPlRowReceiver& receiver,
                                 int16_t slot) = 0;
    // Here -2 covers both an empty result and a refused lock. A caller that must tell these apart
    // cannot do it from this answer.
    virtual int16_t GetAllExPlNum(std::vector<double>& numbers, int16_t slot) = 0;
    // The array bound in the parameter is not enforced: it is a plain pointer to the compiler, and
    // the caller must supply three elements. The slot stands before the two limits, not at the
    // end.
    virtual int16_t ReadOfflnPrintExPl(std::vector<ExPlRecord>& out, const int printTypes[3],
                                       int16_t slot, double from, double to) = 0;
    // Every record in record order: 0, -2 none, -3 not read (the lock refused or the engine
    // failed; nothing handed back).
    virtual int16_t GetExPlInfo(std::vector<ExPlRecord>& out) = 0;

    // Receives raw message bytes, while UpdtIndexOnBcastIndices receives a record already decoded.
    // The view must cover the complete message, as its length is the only bound the implementation
    // has.
    virtual int16_t UpdtIndexOnBcast(QByteArrayView message) = 0;
    virtual int16_t UpdtIndexOnBcastIndices(IndexInfoRecord record) = 0;
    virtual int16_t InitialiseIndexDB(IndexInfoRecord record) = 0;
    virtual int16_t IsIndexInfoConsistent() = 0;
    virtual int16_t DeleteInvalidIndexInfoData(const std::vector<IndexListEntry>& list) = 0;
    virtual int16_t GetIndexInfo(int32_t indexNumber, IndexInfoRecord* out) = 0;
    // Has the same parameters as GetSpotFromIndexInfo, so the two are told apart only by name.
    // Both deliver through the pointer and leave the return value for the status.
    virtual int16_t GetIndexValueByNo(int32_t indexNumber, int32_t* value) = 0;
    virtual int16_t GetSpotFromIndexInfo(int32_t indexNumber, int32_t* value) = 0;
    virtual int16_t ReadIndexInfo(IndexNameText name, std::vector<IndexInfoRecord>& list) = 0;
    virtual int16_t ReadAllIndexInfo(std::vector<IndexInfoRecord>& list) = 0;
    virtual int16_t ReadIndexNames(std::vector<IndexNameItem>& list) = 0;
    // A QHash holds one value per key when filled by insert, so repeated names end up as one
    // entry. Its iteration order is unspecified; sort the names before showing them.
    virtual int16_t FillIndexNameMap(QHash<QByteArray, int>& map, int16_t* count) = 0;
    // byList states whether the number list matters. It is an int and sits beside the vectors, so
    // an empty indexNumbers alone need not mean that no filter is wanted.
    virtual int16_t ReadIndexInfoByFilter(std::vector<IndexInfoRecord>& list,
                                          const std::vector<int32_t>& indexNumbers, int byList) = 0;
    virtual int16_t IsIndexTableEmpty() = 0;
    virtual int32_t GetLastIndexUpdt() = 0;
    virtual int16_t IsIndexNamePresent() = 0;
    virtual int16_t InitializeIndexData() = 0;
    // --- end of the logon reference records ---
    // --- temporary order values, volatility and rate settings, security lists, descriptors
    // and the market-watch store ---
    virtual int16_t SetDbInitMark() = 0;
    // Returns nothing, unlike SetDbInitMark, so a caller that must know whether the work succeeded
    // has to find out by another call.
    virtual void InitializeAndMarkDb(InitMarkRequest request) = 0;
    virtual int16_t UpdateTmpOrdValue(int32_t token, const TmpOrdValueRecord* source, int flag) = 0;
    // Reports through status in addition to its return value, which UpdateTmpOrdValue does not.
    // The pointer has to lead to a real int16_t.
    virtual int16_t WriteTmpOrdRecord(int32_t token, const TmpOrdValueRecord* source,
                                      int16_t* status) = 0;
    virtual int16_t GetTmpOrdValue(int32_t token, TmpOrdValueRecord* out) = 0;
    virtual int16_t GetTmpOrdInfo(int32_t token, TmpOrdValueRecord* out) = 0;
    // Takes only a slot and neither token nor source record, so it works on what the database
    // already holds and not on one value of the caller.
    virtual int16_t UpdateTmpOrdInfo(int16_t slot) = 0;

    // The setting type comes before the token, and both convert to each other without a warning at
    // many settings. The two writes below also end in setting type and token, but put the three
    // rates first.
    virtual int16_t GetAssetVolIntRateFromDB(int settingType, int32_t token,
                                             AssetVolIrateRecord* out) = 0;
    virtual int16_t InitAssetVolIntRateDB(int32_t volatility, int32_t foreignRate,
                                          int32_t domesticRate, int settingType, int32_t token) = 0;
    // The list of InitAssetVolIntRateDB with a source at the end. All six values are integers, so
    // a forgotten or exchanged rate shows up only in the stored data.
    virtual int16_t WriteUserAssetVolIntRateDB(int32_t volatility, int32_t foreignRate,
                                               int32_t domesticRate, int settingType, int32_t token,
                                               int source) = 0;
    virtual int16_t GetAllAssetVolIntRates(std::vector<AssetVolIrateRecord>& list) = 0;

    // The key has to be supplied although its name marks it as not used; a value-initialised
    // ContractKey satisfies the signature. GetMultipleContracts has the same parameters and is
    // easily taken for this one.
    virtual int16_t GetMultipleSecurity(ContractKey unused, std::vector<ContractRecord>& list) = 0;
    virtual int16_t GetMultipleContracts(ContractKey unused, std::vector<ContractRecord>& list) = 0;
    virtual int16_t GetMultipleSecurityByName(SecurityNameText name,
                                              std::vector<ContractRecord>& list) = 0;
    virtual int16_t GetMultipleSecBySelection(ContractKey criteria,
                                              std::vector<ContractRecord>& list) = 0;
    virtual int16_t GetMultipleSecByNameSelection(SecurityNameText name, ContractKey criteria,
                                                  std::vector<ContractRecord>& list) = 0;
    // The two match flags are neighbouring ints, expiry first and strike second. They are needed
    // because the criteria key has its expiry and strike fields whether or not they are to count.
    virtual int16_t GetOptionContracts(ContractKey criteria, std::vector<ContractRecord>& list,
                                       int matchExpiry, int matchStrike) = 0;
    virtual int16_t GetMultipleSecRecord(ContractKey unused, std::vector<ContractRecord>& list,
                                         int flag) = 0;
    // A span does not own its elements: the composition entries must stay in place until the call
    // returns. An empty span is a valid argument.
    virtual int16_t ReadMultipleSec(int32_t firstToken, std::vector<ContractRecord>& list,
                                    std::span<const IndexCompositionEntry> composition) = 0;
    // The two hashes are passed by pointer and have the same type, so they can be exchanged
    // unnoticed; securities come first, contracts second.
    virtual int16_t CollectContractSymbols(QHash<QByteArray, QByteArray>* securities,
                                           QHash<QByteArray, QByteArray>* contracts,
                                           int32_t tokenLimit) = 0;
    // Fills two separate vectors in one call with one status. Nothing in the signature promises
    // that entry n of one belongs to entry n of the other, so match them by their contents.
    virtual int16_t GetAllSD(std::vector<ContractRecord>& securities,
                             std::vector<ShortDescRecord>& descriptors, int16_t slot) = 0;

    // Portfolio records (individual database; callers pass slot 1).
    virtual int16_t GetPortfolioInfo(PortfolioRecord* out, int16_t slot) = 0;
    // No key is passed, so what selects the record must already stand in out or come from a
    // position the implementation keeps. ReadPortfolioInfo1 is the form that names the portfolio
    // explicitly.
    virtual int16_t ReadPortfolioInfo(PortfolioRecord* out, int16_t slot) = 0;
    virtual int16_t ReadPortfolioInfo1(PortfolioRecord* out, QByteArrayView name, int16_t slot) = 0;
    virtual int16_t PortfolioExists(PortfolioKey key, PortfolioRecord* out, int16_t slot) = 0;
    virtual int16_t ReadPortFolioRecord(const PortfolioNameToken* key, PortfolioRecord* out,
                                        int16_t slot) = 0;
    // The time goes through the pointer and the status is returned, the reverse of
    // GetLastIndexUpdt and GetLastAssetUpdt, which return the time directly.
    virtual int16_t GetPortfUpdateTime(int32_t* time, int16_t slot) = 0;
    virtual int16_t IsPortfolioTableEmpty(int16_t slot) = 0;
    virtual int16_t GetPortfolioNames(std::vector<PortfolioRecord>& list, int16_t slot) = 0;
    // Mode and slot are both int16_t and stand side by side, mode first. Exchanged arguments
    // compile without complaint.
    virtual int16_t GetMultiplePortf(std::vector<PortfolioRecord>& list, int16_t mode,
                                     int16_t slot) = 0;
    // This, ReadMultiplePortf and GetTotalPortfSecurities have identical parameters, so check the
    // name when a portfolio list looks too short or too long.
    virtual int16_t ReadPortfolioEntries(PortfolioKey key, std::vector<PortfolioRecord>& list,
                                         int16_t slot) = 0;
    virtual int16_t ReadMultiplePortf(PortfolioKey key, std::vector<PortfolioRecord>& list,
                                      int16_t slot) = 0;
    virtual int16_t GetTotalPortfSecurities(PortfolioKey key, std::vector<PortfolioRecord>& list,
                                            int16_t slot) = 0;
    // Delivers contract records and portfolio records into two lists. The securities come first,
    // ahead of the portfolio list that the other reads have in that place.
    virtual int16_t GetMultipleSecByPorf(PortfolioKey key, std::vector<ContractRecord>& securities,
                                         std::vector<PortfolioRecord>& list, int16_t slot) = 0;
    virtual int16_t ReadAllExchPortfsFull(std::vector<PortfolioRecord>& list, int16_t slot) = 0;
    virtual int16_t AddPortfRecord(const PortfolioRecord* entry, int16_t slot) = 0;
    // One status covers the whole list. Unless the caller holds a transaction, a failure does not
    // tell how many of the entries were stored before it.
    virtual int16_t AddPortfRecords(const std::vector<PortfolioRecord>& list, int16_t slot) = 0;
    virtual int16_t DeleteLDBPortfRecord(PortfolioKey key, int16_t slot) = 0;
    virtual int16_t DeletePortfEntriesByToken(int32_t token, int16_t slot) = 0;
    // The entries are borrowed as a span, so they can lie directly in a received message as long
    // as that buffer lives until the call returns.
    virtual int16_t OnPortfResponce(std::span<const ExchPortfEntry> entries, int16_t slot) = 0;

    // The only read of this group without a key. The others take theirs by value and cannot move
    // it on, so a caller that walks the records has to build the next key from the record just
    // delivered.
    virtual int16_t ReadIndustryIndexFirstRecord(IndustryRecord* out) = 0;
    virtual int16_t ReadIndustryRecordGE(IndustryKey key, IndustryRecord* out) = 0;
    virtual int16_t ReadIndustryRecordGT(IndustryKey key, IndustryRecord* out) = 0;
    virtual int16_t ReadSectorRecordGE(SectorKey key, SectorRecord* out) = 0;
    virtual int16_t ReadSectorRecordGT(SectorKey key, SectorRecord* out) = 0;
    virtual int16_t ReadSubSectorRecordGE(SubSectorKey key, SubSectorRecord* out) = 0;
    virtual int16_t ReadSubSectorRecordGT(SubSectorKey key, SubSectorRecord* out) = 0;
    virtual int16_t AddSubSectorIndexToLDB(const SubSectorRecord* record) = 0;

    virtual int16_t AddShortDescRecords(const std::vector<ShortDescRecord>& list, int16_t slot) = 0;
    // Contracts go in and names come out in a different kind of container, a QList. Token kind and
    // slot are both int16_t and adjacent, kind first.
    virtual int16_t GetMultipleSDName(const std::vector<ContractRecord>& contracts,
                                      QList<QByteArray>& names, int16_t tokenKind,
                                      int16_t slot) = 0;
    virtual int16_t GetSDInfo(ShortDescText text, std::vector<ShortDescRecord>& list,
                              int16_t slot) = 0;
    virtual int16_t GetShortDescText(ShortDescText text, ShortDescRecord* out, int16_t slot) = 0;
    // There is no out argument, so the status is the whole result. The token kind precedes the
    // token, as it does in GetShortDescByToken and DeleteLDBSecDes.
    virtual int16_t GetShortDescList(ShortDescText text, int16_t tokenKind, int32_t token,
                                     int16_t slot) = 0;
    virtual int16_t GetShortDescByToken(int16_t tokenKind, int32_t token, ShortDescRecord* out,
                                        int16_t slot) = 0;
    virtual int16_t ReadAllShortDesc(std::vector<ShortDescRecord>& list, int16_t slot) = 0;
    // Finds a descriptor by token without a token kind. Where the same number may occur under two
    // kinds, GetShortDescByToken is the one that can tell them apart.
    virtual int16_t GetShortDescByNo(int32_t token, ShortDescRecord* out, int16_t slot) = 0;
    virtual int16_t DeleteLDBSecDes(int16_t tokenKind, int32_t token, int16_t slot) = 0;
    virtual int16_t AddOrRewriteSecDes(int16_t tokenKind, int32_t token, ShortDescText text,
                                       int16_t slot) = 0;

    // Has a record to fill as well as a status, despite its yes-or-no name; pass a real record.
    virtual int16_t IsCompEmpty(MwListRecord* out, int16_t slot) = 0;
    virtual int16_t GetMwListRecord(MwListKey key, MwListRecord* out, int16_t slot) = 0;
    // The count goes in by value, so it cannot report how many records were read. Use the growth
    // of the list for that, remembering entries it held before.
    virtual int16_t ReadMwListRecords(MwListKey start, std::vector<MwListRecord>& list,
                                      int32_t count, int16_t slot) = 0;
    // The key is separate from the entry, whereas AddMwListRecord has only the entry and must take
    // the key from it. The overwrite flag decides what a record already stored under the key
    // means.
    virtual int16_t WriteMwListRecord(MwListKey key, const MwListRecord* entry, int overwrite,
                                      int16_t slot) = 0;
    virtual int16_t AddMwListRecord(const MwListRecord* entry, int addAnyway, int16_t slot) = 0;
    // Works on market-watch rows: the key is a MwRowKey and the result a MwRowRecord. The
    // sub-sector records themselves are read by ReadSubSectorRecordGE and ReadSubSectorRecordGT.
    virtual int16_t GetSubSectorRecord(MwRowKey key, MwRowRecord* out, int16_t slot) = 0;
    virtual int16_t AddMwRowRecord(const MwRowRecord* row, int16_t slot) = 0;
    virtual int16_t WriteMwRowRecord(MwRowKey key, const MwRowRecord* row, int16_t slot) = 0;
    // Returns a status and also writes to result, and the slot is followed by two more flags
    // instead of standing last. The flags are both ints, fillFromSecurity before overwrite.
    virtual int16_t StoreMwRow(int32_t token, int16_t marketType, int32_t secondToken,
                               const MwRowRecord* image, int16_t* result, int16_t slot,
                               int fillFromSecurity, int overwrite) = 0;
    // --- end of the temporary order values ... market-watch store ---
    virtual int16_t LockRecType(int32_t recordType, const char* mode, int16_t slot) = 0;
    // The counterpart of LockRecType. It takes record type and slot but no mode, so a lock has to
    // be released with the type and slot under which it was taken, on error paths too.
    virtual int16_t FreeRecType(int32_t recordType, int16_t slot) = 0;
    virtual int16_t InitializeIdvDb(int16_t slot) = 0;
    virtual int16_t InitializeTmpOrdInfo(int16_t slot) = 0;
    virtual int16_t InitializeAtLogon(int16_t slot) = 0;
    // CLocalDB sets a map entry for every record it reads and reports nothing back. Call it after
    // the database is open and the instrument table is filled; later writes through
    // WriteInstrumentRecord keep the map in step.
    virtual void FillAllInstrumentMap() = 0;

    // --- order, trade and spread order records ---
    virtual int16_t GetAllLatestTrdes(OrderTradeStatusKind key, std::vector<OrderTradeRecord>& out,
                                      int16_t slot) = 0;
    // The whole key is passed and nothing but a status comes back, so the duplicate itself is not
    // available from this call.
    virtual int16_t CheckForDuplicateTrade(OrderTradeIndexL key, int16_t slot) = 0;
    virtual int16_t GetTradeLT(const OrderTradeTrades* key, OrderTradeRecord* out,
                               int16_t slot) = 0;
    virtual int16_t GetTradeGT(const OrderTradeTrades* key, OrderTradeRecord* out,
                               int16_t slot) = 0;
    // Takes neither key nor direction argument, so it relies on a position kept for the slot.
    // GetTradeLT and GetTradeGT take the key that a walk can start from, and the kept position is
    // not visible to the caller.
    virtual int16_t GetTradeNext(OrderTradeRecord* out, int16_t slot) = 0;
    virtual int16_t GetTradePrev(OrderTradeRecord* out, int16_t slot) = 0;
    // Like the stepping reads it has no key, so the record it delivers depends on the calls made
    // before it on that slot.
    virtual int16_t ReadOrderTrade(OrderTradeRecord* out, int16_t slot) = 0;
    virtual int16_t ReadOrderTradeIndexG(const OrderTradeIndexG* key, OrderTradeRecord* out,
                                         int16_t slot) = 0;
    // Returns nothing, so an empty out may mean no records or a failed read. GetSpreadInfo is the
    // variant whose answer separates these cases.
    virtual void GetSpdDisplayRecordsForOutOrdVList(std::vector<SpdOrderRecord>& out) = 0;
    // Every record in record order: 0, -2 none, -3 not read (the lock refused or the engine
    // failed; nothing handed back).
    virtual int16_t GetSpreadInfo(std::vector<SpdOrderRecord>& out) = 0;
    virtual int16_t ReadOrderTradeIndexB(const OrderTradeIndexB* key, OrderTradeRecord* out,
                                         int16_t slot, int flag) = 0;
    // Has the parameters of ReadOrderTradeIndexB without the flag, which there follows the slot
    // and does not precede it.
    virtual int16_t GetOrdTrdByIndexB(const OrderTradeIndexB* key, OrderTradeRecord* out,
                                      int16_t slot) = 0;
    // Two keys of different types describe the order's instrument, one for the security and one
    // for the order index. They must refer to the same contract, as the signature cannot ensure
    // it.
    virtual int16_t UpdateSecOrdFlagsByKey(ContractKey security, OrderTradeIndexG contract,
                                           int32_t price, int16_t slot) = 0;
    virtual int16_t UpdateSecOrdFlags(int32_t token, int16_t marketType, int16_t latestStatus,
                                      int32_t price, int16_t slot) = 0;
    // Stores the number that GetUniqueSeqNo reads for the same slot. Reusing an earlier number
    // after a failed store would end its uniqueness, so the status has to be checked.
    virtual int16_t StoreUniqueSeqNo(int32_t number, int16_t slot) = 0;
    virtual int16_t GetUniqueSeqNo(int32_t* number, int16_t slot) = 0;
    virtual int16_t AddOrdConOutLDB(const OrderTradeRecord* record, int16_t slot, int flag) = 0;
    virtual int16_t AddOrdTrdRecord(const OrderTradeRecord* record, int16_t slot) = 0;
    // The record is new, while current is the key of the one it takes the place of. Error code and
    // slot are adjacent int16_t values, with the error code first.
    virtual int16_t AddOrdTrdSupersede(const OrderTradeRecord* record, OrderTradeIndexB current,
                                       int16_t errorCode, int16_t slot) = 0;
    virtual int16_t ReadSpdOrderTradeIndexB(const SpdOrderIndexB* key, SpdOrderRecord* out,
                                            int16_t slot, int flag) = 0;
    virtual int16_t GetSpdOrderRecord(const SpdOrderIndexB* key, SpdOrderRecord* out,
                                      int16_t slot) = 0;
    // The notice is taken by value and no slot is passed, so a caller cannot direct the update to
    // another database.
    virtual int16_t UpdateOnStopNotfnLDB(StopNotification notice) = 0;
    virtual int16_t UpdateLDBIndexBRec(const OrderTradeIndexB* key, int16_t transCode,
                                       int32_t value, int16_t slot) = 0;
    virtual int16_t AddSpdOrdTrdLDB(const SpdOrderRecord* record, int16_t slot, int flag) = 0;
    virtual int16_t AddSpdOrderRecord(const SpdOrderRecord* record, int16_t slot) = 0;
    // Key and record are both given, so the stored record is found by its old key even when the
    // new contents have other key fields. RewriteSpdOrderRecord is the same without the flag.
    virtual int16_t RewriteSpdOrdTrdLDB(const SpdOrderIndexB* key, const SpdOrderRecord* record,
                                        int16_t slot, int flag) = 0;
    virtual int16_t RewriteSpdOrderRecord(const SpdOrderIndexB* key, const SpdOrderRecord* record,
                                          int16_t slot) = 0;
    // Only the criteria go in and only a status comes out; the spread orders found are not handed
    // back through the arguments.
    virtual int16_t LDBReadSpdOrd(SpdOrderCriteria criteria) = 0;
    // The slot leads here and in AddOrderInfoLDB, but ends the argument list of
    // ReadOrderTradeIndexL, although the first and last work with the same index key type.
    virtual int16_t RewriteOrderInfoLDB(int16_t slot, OrderTradeIndexL key,
                                        const OrderTradeRecord* record) = 0;
    virtual int16_t ReadOrderTradeIndexL(const OrderTradeIndexL* key, OrderTradeRecord* out,
                                         int16_t slot) = 0;
    virtual int16_t AddOrderInfoLDB(int16_t slot, const OrderTradeRecord* record) = 0;
    virtual int16_t GetOrderInfo_SPD(SpdOrderIndexB key, SpdOrderRecord* out, int16_t slot) = 0;
    virtual int16_t GetOrderInfo(OrderTradeIndexB key, OrderTradeRecord* out, int16_t slot) = 0;
    virtual int16_t GetOrderInfoIndexG(OrderTradeIndexG key, OrderTradeRecord* out,
                                       int16_t slot) = 0;
    // Four separate ints choose the kinds of order, in the order entered, modified, cancelled,
    // systemCancelled. The limits are doubles with the lowest first; exchanged limits would
    // describe an empty range.
    virtual int16_t ReadOfflnPrintSpdOrder(std::vector<SpdOrderRecord>& out, int entered,
                                           int modified, int cancelled, int systemCancelled,
                                           int16_t slot, double lowest, double highest) = 0;
    // State is a non-const pointer to a caller's variable and may carry a value in as well as out.
    // Initialise it before the call.
    virtual int16_t UpdateTrdIdxFillNoLastTrdStatus(int32_t fillNumber, int16_t* state,
                                                    OrderTradeRecord* out, int16_t slot) = 0;
    // Up to two records come back, with found as a third result; look at it before reading other.
    // Slot and fill number are both integers, slot first.
    virtual int16_t ReadTrdIdxFillNo(int16_t slot, int32_t fillNumber, OrderTradeRecord* first,
                                     OrderTradeRecord* other, int32_t* found) = 0;
    virtual int16_t ReadTradeIndexB(int16_t slot, OrderTradeIndexB key, OrderTradeRecord* out) = 0;
    // The rewrites of order records differ in how the key arrives and in the flag: by value with a
    // flag here, by pointer with a flag in RewriteOrdTrdLDB_Ptr_sIndexB, by pointer without one in
    // RewriteOrdTrdRecord, and by value without one in RewriteOrdTrdLDB.
    virtual int16_t RewriteOrdTrdLDBEx(OrderTradeIndexB key, const OrderTradeRecord* record,
                                       int16_t slot, int flag) = 0;
    virtual int16_t RewriteOrdTrdLDB_Ptr_sIndexB(const OrderTradeIndexB* key,
                                                 const OrderTradeRecord* record, int16_t slot,
                                                 int flag) = 0;
    virtual int16_t RewriteOrdTrdRecord(const OrderTradeIndexB* key, const OrderTradeRecord* record,
                                        int16_t slot) = 0;
    virtual int16_t ReadTrdInfoLE(OrderTradeIndexB key, OrderTradeRecord* out, int16_t slot) = 0;
    // The two participant codes have the same view type, buy side first and sell side second.
    // Exchanging them compiles and would assign each code to the wrong side.
    virtual int16_t ReadTrdInfoOnPcptMod(int16_t slot, OrderTradeFillNo key,
                                         QByteArrayView buyParticipant,
                                         QByteArrayView sellParticipant) = 0;
    // Continues without a key, so it depends on the position left by an earlier read on that slot;
    // ReadOrderTradeIndexG is the read that takes this index's key.
    virtual int16_t ReadOrderTradeNxtIndexG(OrderTradeRecord* out, int16_t slot) = 0;
    virtual int16_t GetSpdActivityLog(SpdOrderLegs legs, std::vector<SpdOrderRecord>& out) = 0;
    virtual int16_t GetGTOrder(OrderTradeIndexB key, OrderTradeRecord* out, int16_t slot) = 0;
    virtual int16_t GetGEOrder(OrderTradeIndexB key, OrderTradeRecord* out, int16_t slot) = 0;
    // Takes an OrderTradeActivity key, unlike GetGTOrder and GetGEOrder, which use
    // OrderTradeIndexB. The same key object cannot serve a walk in both directions.
    virtual int16_t GetLTOrder(OrderTradeActivity key, OrderTradeRecord* out, int16_t slot) = 0;
    // Three texts are returned through pointers of the same type, in the order modified,
    // cancelled, rejected. All three arguments are needed to form the call.
    virtual int16_t GetOSInd(OrderTradeIndexB key, QByteArray* modified, QByteArray* cancelled,
                             QByteArray* rejected, int16_t slot) = 0;
    // Takes the message by its header pointer, and no length is passed beside it. The memory after
    // the header must therefore hold the complete message during the call.
    virtual void UpdateOrderLDBForPostClose(const MessageHeader* message) = 0;
    virtual int16_t UpdateTrdFillLastStatus(int32_t fillNumber, int16_t* state,
                                            OrderTradeRecord* out, int16_t slot) = 0;
    // The key is a struct and not the bare fill number that UpdateTrdFillLastStatus takes, so the
    // caller has to fill in its other fields as well.
    virtual int16_t GetTrdByIndexFillNo(const OrderTradeFillNo* key, OrderTradeRecord* out,
                                        int16_t slot) = 0;
    virtual int16_t GetLDBOrderStatusInfo(const OrderTradeIndexB* key, OrderTradeRecord* out,
                                          int16_t slot) = 0;
    virtual int16_t GetLDBOrderStatusData(const OrderTradeIndexB* key, OrderTradeRecord* out,
                                          int16_t slot) = 0;
    virtual int16_t RewriteOrdTrdLDB(OrderTradeIndexB key, const OrderTradeRecord* record,
                                     int16_t slot) = 0;

    // --- order-entry support records: order-entry defaults, transaction costs, the client
    // master and debarred clients, SUOQL limits, order price limits, auction orders and trades ---
    virtual int16_t GetOrderEntryDefaults(OrderEntryDefaults* out, int16_t slot) = 0;
    // Takes the settings by value, while RestoreOrderEntryDefaults takes a pointer to a
    // stored-record type. The second form suits data that already has the record layout.
    virtual int16_t StoreOrderEntryDefaults(OrderEntryDefaults defaults, int16_t slot) = 0;
    virtual int16_t RestoreOrderEntryDefaults(const OrderEntryDefaultsRecord* record,
                                              int16_t slot) = 0;
    virtual int16_t AddTransactionCostToDB(const TransactionCostRecord* record, int16_t slot) = 0;
    // The record is passed non-const and there is no key, so the fields that identify the cost
    // entry must be filled in before the call, and the contents may be replaced by it.
    virtual int16_t ReadTransactionCostFromDB(TransactionCostRecord* record, int16_t slot) = 0;
    virtual int16_t ReadTransactionCostFromDBFirstRecord(TransactionCostRecord* out, int32_t kind,
                                                         int16_t slot) = 0;
    // Returns nothing, so a failed update goes unseen by the caller. It works on the table of the
    // given slot, while the instrument table has no slot argument at all.
    virtual void UpdateTransactionCostTableForNewInstruments(int16_t slot) = 0;
    virtual int16_t RestoreTransactionCost(const std::vector<TransactionCostRecord>& records,
                                           int16_t slot) = 0;
    // Has the same arguments as StoreUniqueSeqNo. When a saved number is put back, it should not
    // be lower than one already given out, or numbers would repeat.
    virtual int16_t RestoreUniqueSeqNo(int32_t number, int16_t slot) = 0;

    virtual int16_t ReadMultipleClient(std::vector<ClientRecord>& list) = 0;
    // Two views stand in one argument list, the participant first and the pan last, with an
    // int32_t market between list and pan. SearchDebarredClientDB takes exactly the same
    // arguments.
    virtual int16_t SearchClientDB(QByteArrayView participant, ClientSearchKey key,
                                   std::vector<ClientRecord>& list, int32_t market,
                                   QByteArrayView pan) = 0;
    // Add, modify and delete all take a complete ClientRecord by value. The debarred-client
    // operations use the same type, so only the method name keeps a record out of the wrong table.
    virtual int16_t AddClient(ClientRecord client) = 0;
    virtual int16_t ModifyClientDB(ClientRecord client) = 0;
    virtual int16_t DeleteClient(ClientRecord client) = 0;
    virtual int16_t ReadAllClientInfo(std::vector<ClientRecord>& list) = 0;
    // Takes only a key and returns a status, as FindDebarredClient does; use GetClientInfo where
    // the record itself is needed as well.
    virtual int16_t ClientExists(ClientKey key) = 0;
    virtual int16_t ReadClientInfo(ClientKey key, std::vector<ClientRecord>& list,
                                   int32_t unused) = 0;
    virtual int16_t GetClientAccInfo(ClientKey key, std::vector<ClientRecord>& list,
                                     int32_t market) = 0;
    // The records are const and arrive as one list with a single status. Note that clients and
    // debarred clients have separate restore calls with the same argument type.
    virtual int16_t RestoreClients(const std::vector<ClientRecord>& records) = 0;
    virtual int16_t AddDebarredClient(ClientRecord client) = 0;
    virtual int16_t SearchDebarredClientDB(QByteArrayView participant, ClientSearchKey key,
                                           std::vector<ClientRecord>& list, int32_t market,
                                           QByteArrayView pan) = 0;
    virtual int16_t DeleteDebarredClient(ClientRecord client) = 0;
    virtual int16_t ModifyDebarredClientDB(ClientRecord client) = 0;
    virtual int16_t FindDebarredClient(ClientKey key) = 0;
    virtual int16_t RestoreDebClients(const std::vector<ClientRecord>& records) = 0;
    virtual int16_t GetClientInfo(ClientKey key, ClientRecord* out) = 0;
    virtual int16_t IsDebarredCliDBEmpty() = 0;

    // Starts without a symbol; ReadSUOQLRecordGT then takes a symbol to go on from. That symbol is
    // const, so the caller has to take the next one from the record delivered.
    virtual int16_t ReadSUOQLFirstRecord(SuoqlLimitRecord* out, int16_t slot) = 0;
    virtual int16_t ReadSUOQLRecordGT(const SuoqlSymbol* symbol, SuoqlLimitRecord* out,
                                      int16_t slot) = 0;
    virtual int16_t ReadSUOQLRecordEQ(const SuoqlSymbol* symbol, SuoqlLimitRecord* out,
                                      int16_t slot) = 0;
    // Same lookup arguments as ReadSUOQLRecordEQ, except that the symbol is passed by value here
    // and by pointer there.
    virtual int16_t ReadSUOQLRecord(SuoqlSymbol symbol, SuoqlLimitRecord* out, int16_t slot) = 0;
    virtual int16_t CheckSymbolInSUOQLLDB(const SuoqlSymbol* symbol, int16_t slot) = 0;
    virtual int16_t RewriteSUOQLLDB(int16_t slot, SuoqlSymbol symbol,
                                    const SuoqlLimitRecord* record) = 0;
    // The two amounts are differences and not new totals, so applying the same call twice counts
    // them twice. There is no status, and a failed update cannot be seen by the caller.
    virtual void AddSUOQLUsedQty(SuoqlSymbol symbol, int32_t firstDelta, int32_t secondDelta,
                                 int16_t slot) = 0;
    virtual int16_t UpdateSUOQLFromDownload(QByteArrayView message, int16_t slot) = 0;
    // Combines a record, a symbol and the raw response. The symbol is given separately and should
    // name the same entry as the record.
    virtual int16_t UpdateSUOQLLDBOnResponse(SuoqlLimitRecord record, SuoqlSymbol symbol,
                                             QByteArrayView message, int16_t slot) = 0;
    virtual int16_t ReadSUOQLTime(SuoqlTimeRecord* out, int16_t slot) = 0;

    virtual int16_t InitOrderPriceLimits(UserPriceLimit* out) = 0;
    // Unlike the calls around it, this puts the out pointer before the key. InitOrderPriceLimits
    // has only the out pointer, so it needs no key from the caller.
    virtual int16_t FetchEntryLimit(UserPriceLimit* out, PriceLimitSideKey key) = 0;
    virtual int16_t UpdateOrderPriceLimit(UserPriceLimit setting) = 0;
    virtual void UpdtLDBUserPriceLimits(QByteArrayView message) = 0;
    virtual int16_t GetOrdEntLim(ContractCriteria criteria, std::vector<OrderEntryLimit>& list) = 0;
    // GetOrdEntLimValues has the same parameters, and only the name tells them apart. Both use an
    // OrderEntryLimitKey, while GetOrdEntLim selects by a ContractCriteria and appends to a list.
    virtual int16_t GetOrdEntLimRecord(OrderEntryLimitKey key, OrderEntryLimit* out,
                                       int16_t slot) = 0;
    virtual int16_t GetOrdEntLimValues(OrderEntryLimitKey key, OrderEntryLimit* out,
                                       int16_t slot) = 0;
    // The trader's price limits of a contract for spread legs: its buy and sell ranges and
    // check flag (the other bytes of out stay). 0 found, -2 none, -3 its lock refused.
    virtual int16_t GetSpreadPriceLimit(OrderEntryLimitKey key, OrderEntryLimit* out,
                                        int16_t slot) = 0;
    // Has no return value; SetFileReinitMark next to it does. A caller cannot learn from this call
    // whether anything was reinitialised.
    virtual void ReinitCommonFilesOnce(int32_t market) = 0;
    virtual int16_t SetFileReinitMark(int16_t value) = 0;

    // The auction reads use the same key and record types as GetTradeLT and its neighbours, so a
    // call to the ordinary version by mistake compiles and reads the other kind of order.
    virtual int16_t GetAuctionTradeLT(const OrderTradeTrades* key, OrderTradeRecord* out,
                                      int16_t slot) = 0;
    virtual int16_t GetAuctionTradeGT(const OrderTradeTrades* key, OrderTradeRecord* out,
                                      int16_t slot) = 0;
    // Steps without a key, so it needs a position set earlier on that slot by a keyed auction
    // read, just as GetTradeNext does for ordinary trades.
    virtual int16_t GetAuctionTradeNext(OrderTradeRecord* out, int16_t slot) = 0;
    virtual int16_t GetAuctionTradePrev(OrderTradeRecord* out, int16_t slot) = 0;
    virtual int16_t ReadAuctionOrderTrade(OrderTradeRecord* out, int16_t slot) = 0;
    virtual int16_t ReadAuctionOrderTradeIndexG(const OrderTradeIndexG* key, OrderTradeRecord* out,
                                                int16_t slot) = 0;
    // Neither a slot nor a status: the size of out is the only sign of success, and an empty list
    // does not say why it is empty.
    virtual void GetAllAuctionData(std::vector<OrderTradeRecord>& out) = 0;
    virtual int16_t GetAuctionOrdTrdByIndexB2(const OrderTradeIndexB* key, OrderTradeRecord* out,
                                              int16_t slot) = 0;
    // Three things have to agree: the new record, the held one and the key. ReplaceAuctionOrdTrd2
    // has the same parameters, and in both the flag comes before the slot.
    virtual int16_t ReplaceAuctionOrdTrd(const OrderTradeRecord* record,
                                         const OrderTradeRecord* held, OrderTradeIndexB key,
                                         int flag, int16_t slot) = 0;
    virtual int16_t ReplaceAuctionOrdTrd2(const OrderTradeRecord* record,
                                          const OrderTradeRecord* held, OrderTradeIndexB key,
                                          int flag, int16_t slot) = 0;
    virtual int16_t ReadAuctionOrderTradeIndexL(const OrderTradeIndexL* key, OrderTradeRecord* out,
                                                int16_t slot) = 0;
    virtual int16_t RewriteAuctionOrderInfoLDB(int16_t slot, OrderTradeIndexL key,
                                               const OrderTradeRecord* record) = 0;
    virtual int16_t AddAuctionOrderInfoLDB(int16_t slot, const OrderTradeRecord* record) = 0;
    // The auction version of ReadTrdIdxFillNo, with the same argument order: slot, number, two
    // records, then found, which tells how to read the records.
    virtual int16_t ReadTrdIdxFillNoAuction(int16_t slot, int32_t fillNumber,
                                            OrderTradeRecord* first, OrderTradeRecord* other,
                                            int32_t* found) = 0;
    virtual int16_t ReadAuctionOrderTradeIndexB(const OrderTradeIndexB* key, OrderTradeRecord* out,
                                                int16_t slot, int flag) = 0;
    virtual int16_t GetAuctionOrdTrdByIndexB(const OrderTradeIndexB* key, OrderTradeRecord* out,
                                             int16_t slot) = 0;
    virtual int16_t AddAuctionOrdConOutLDB(const OrderTradeRecord* record, int16_t slot,
                                           int flag) = 0;
    virtual int16_t AddAuctionOrdTrdRecord(const OrderTradeRecord* record, int16_t slot) = 0;
    virtual int16_t AddAuctionOrdTrdSupersede(const OrderTradeRecord* record,
                                              OrderTradeIndexB current, int16_t errorCode,
                                              int16_t slot) = 0;
    // Takes a flag that RewriteAuctionOrdTrdLDB does not. Both pass the key by pointer, whereas
    // the ordinary RewriteOrdTrdLDB takes it by value.
    virtual int16_t RewriteAuctionOrdTrdLDB_Ptr_sIndexB(const OrderTradeIndexB* key,
                                                        const OrderTradeRecord* record,
                                                        int16_t slot, int flag) = 0;
    virtual int16_t RewriteAuctionOrdTrdLDB(const OrderTradeIndexB* key,
                                            const OrderTradeRecord* record, int16_t slot) = 0;
    virtual int16_t ReadAuctionTrdInfoLE(OrderTradeIndexB key, OrderTradeRecord* out,
                                         int16_t slot) = 0;
    virtual int16_t ReadAuctionTradeIndexB(int16_t slot, OrderTradeIndexB key,
                                           OrderTradeRecord* out) = 0;
    // --- end of the order-entry support records ---
    // --- market-info, year high-low, spread market, index value, closing price, buy-back and
    // asset depth records ---
    virtual int16_t UpdateMktInfo(int32_t token, int32_t bookKey, const MktInfoRecord* image,
                                  int ownTransaction) = 0;
    // Has the parameters of UpdateMktInfoOnMBOUpdt and lacks the ownTransaction flag of
    // UpdateMktInfo, so a caller cannot choose here who handles the transaction.
    virtual int16_t UpdateMktInfoCm(int32_t token, int32_t bookKey, const MktInfoRecord* image) = 0;
    virtual int16_t UpdateMktInfoOnMBOUpdt(int32_t token, int32_t bookKey,
                                           const MktInfoRecord* image) = 0;
    virtual int16_t UpdateMktInfoAuctionStatus(int32_t token, int32_t bookKey,
                                               QByteArrayView message) = 0;
    // The auction status change of the book its token and auction number name.
    virtual int16_t UpdateAuctionStatusByNo(QByteArrayView message) = 0;
    // Takes the token without a book key, so it cannot ask for a particular book; GetMktInfoRecord
    // and ReadMktInfoRecord take both values.
    virtual int16_t GetMarketInfo(int32_t token, MktInfoRecord* out) = 0;
    virtual int16_t GetMktInfoRecordByAsset(int32_t token, MktInfoRecord* out) = 0;
    virtual int16_t GetSpotFromMktInfo(int32_t token, MktInfoRecord* out) = 0;
    virtual int16_t GetLtpFromMktInfo(int32_t token, int32_t* price) = 0;
    virtual int16_t GetMktInfoRecord(int32_t token, int32_t bookKey, MktInfoRecord* out) = 0;
    virtual int16_t ReadMktInfoRecord(int32_t token, int32_t bookKey, MktInfoRecord* out) = 0;
    virtual int16_t GetPrvTrdStatusInfo(const MktInfoKey* key, MktInfoRecord* out) = 0;
    virtual int16_t GetMBOInfo(int32_t token, int32_t bookKey, MktInfoRecord* out) = 0;
    virtual int16_t GetBestTraderid(int32_t token, int32_t bookKey, MktInfoRecord* out) = 0;
    // FO and CM differ in their result type, MbpReply and CmMbpRecord. Mixing them up fails to
    // compile, unlike the many record reads here that share one type.
    virtual int16_t GetMBPInfoFO(int32_t token, int32_t bookKey, MbpReply* out) = 0;
    virtual int16_t GetMBPInfoCM(int32_t token, int32_t bookKey, CmMbpRecord* out) = 0;
    // The keys are const input and the records output. byList decides whether the keys count, so
    // an empty key vector must be judged together with it.
    virtual int16_t ReadMktInfoRecords(std::vector<MktInfoRecord>& list,
                                       const std::vector<MktInfoKey>& keys, int byList) = 0;

    virtual int16_t UpdateYearHighLowData(int32_t token, const YearHighLowRecord* image) = 0;
    virtual int16_t GetYearHighLow(int32_t token, YearHighLowRecord* out) = 0;
    // Both tokens are needed and both are int32_t. Use the same order of first and second here as
    // in GetSpdMktInfoRecord, or a stored picture may not be found again.
    virtual int16_t UpdateSpdMktInfo(int32_t firstToken, int32_t secondToken,
                                     const SpreadMbpView* image) = 0;
    virtual int16_t GetSpdMktInfoRecord(int32_t firstToken, int32_t secondToken,
                                        SpreadMbpView* out) = 0;
    virtual int16_t AddIndexValuesToLDB(IndexValueRecord record) = 0;
    // Points are returned in the vector and their number through count. If the vector was not
    // empty before the call, its size and the count need not agree.
    virtual int16_t GetIndexValueHistory(IndexValueName name, std::vector<IndexValuePoint>& points,
                                         int32_t* count) = 0;
    virtual int16_t GetLastIndexValues(IndexValueRecord* out) = 0;

    virtual int16_t ReadCMMktInfoByToken(const int32_t* token, CmMktInfoRecord* out,
                                         int16_t slot) = 0;
    // An overload of the pointer version above. A literal 0 selects this one, as int to int32_t is
    // the better match, while nullptr selects the other. A class that overrides one has to
    // override both to be concrete.
    virtual int16_t ReadCMMktInfoByToken(int32_t token, CmMktInfoRecord* out, int16_t slot) = 0;
    // Neither this nor AddCMMktInfoRecord takes a token, so the record must carry its own key. The
    // parameters are identical, and only the name says whether a record is expected to exist.
    virtual int16_t UpdateCMMktInfo(const CmMktInfoRecord* record, int16_t slot) = 0;
    virtual int16_t AddCMMktInfoRecord(const CmMktInfoRecord* record, int16_t slot) = 0;
    virtual int16_t UpdateBuyBackLDB(BuyBackRecord record) = 0;
    virtual int16_t GetAllBuyBackRecs(std::vector<BuyBackRecord>& list) = 0;
    virtual int16_t UpdateCCILMktInfo(int32_t token, const CcilMktInfoRecord* image) = 0;
    virtual int16_t GetCCILMBPInfo(int32_t token, AssetDepthImage* out) = 0;
    // --- end of the market-info ... asset depth records ---

    // --- message records and the message sequence record ---
    virtual int16_t AddMessageRecord(const MessageRecord* record, int16_t slot) = 0;
    // Adds an ownTransaction argument to AddMessageRecord. A caller that already has a transaction
    // open on the slot needs this form to say so.
    virtual int16_t AddMessageRecordTxn(const MessageRecord* record, int16_t slot,
                                        int ownTransaction) = 0;
    // Returns rows in the vector, a separate mark through beginningReached and an int32_t as its
    // answer. Time, line limit and the two sequence values are all int32_t, so their order must be
    // checked by hand.
    virtual int32_t ReadLDBMessages(int32_t time, int32_t lineLimit, std::vector<MessageRow>& rows,
                                    int* beginningReached, int32_t seqLow, int32_t seqHigh,
                                    int mode, int16_t slot, const MessageFilter& filter) = 0;
    virtual int32_t GetAllFilteredMsgLines(QStringList& lines, int16_t slot,
                                           const MessageFilter& filter) = 0;
    virtual int16_t ReadLastMessages(MessageLineLists* lists, int32_t lineLimit, int16_t slot,
                                     const MessageMarketFilter& onlineFilter) = 0;
    // The hash is passed by non-const reference, so the call may change it; pass a copy if the
    // categories must stay as they are. Code and market are adjacent int16_t values.
    virtual int16_t ReadMessagesByRef(QHash<QString, int>& categories, int16_t code, int16_t market,
                                      QStringList& found) = 0;
    virtual int16_t AnyNewMessage(int32_t time, int16_t slot) = 0;
    virtual int16_t AnyNewMessageBySeq(int32_t seqLow, int32_t seqHigh, int16_t slot) = 0;
    // Adds a lock argument to IsMessageTimePresent. The time is given as a C string and must end
    // in a zero byte, unlike the view arguments elsewhere.
    virtual int16_t IsMsgRecordPresent(const char* timeText, int16_t slot, int lock) = 0;
    virtual int16_t IsMessageTimePresent(const char* timeText, int16_t slot) = 0;
    virtual int16_t GetLastMessageTime(int32_t* time, int16_t slot) = 0;
    virtual int16_t GetFirstMessageTime(int32_t* time, int16_t slot) = 0;
    // seq must point to two int32_t elements; the bound in the parameter is not checked by the
    // compiler, and the address of a single variable would be accepted.
    virtual int16_t GetLastMsgSeqByTime(int32_t seq[2], int16_t slot) = 0;
    virtual void GetLastSeqNo(int32_t seq[2], int16_t stream, int16_t slot) = 0;
    virtual void GetLastSeqNoForDwnloadReq(int32_t seq[2], int16_t slot) = 0;
    // Extends SetIntSeq by a lock argument after the slot. The pair goes in as two separate
    // values, low before high, while GetLastIntSeqNo gives it back as an array of two.
    virtual int16_t SetIntSeqNoTxn(int32_t seqLow, int32_t seqHigh, int16_t slot, int lock) = 0;
    virtual int16_t SetIntSeq(int32_t seqLow, int32_t seqHigh, int16_t slot) = 0;
    virtual int16_t GetLastIntSeqNo(int32_t seq[2], int16_t slot) = 0;
    // --- end of the message records ---

    // --- outstanding-order books and order and trade lists ---
    virtual int16_t GetFOLDBOORecords(int16_t mode, const OrderTradeBook* key,
                                      OrderTradeRecord* out) = 0;
    // The three single-record book reads differ in their key type: OrderTradeBook,
    // OrderTradeSLBook and OrderTradeCMBook. The mode is an input beside the key, which is const
    // and so cannot be moved on by the read.
    virtual int16_t GetFOLDBOORecordsSL(int16_t mode, const OrderTradeSLBook* key,
                                        OrderTradeRecord* out) = 0;
    virtual int16_t GetCMLDBOORecords(int16_t mode, const OrderTradeCMBook* key,
                                      OrderTradeRecord* out) = 0;
    // Reads a page, not one record: query and bounds are references that the call can change, and
    // the caller has to keep the same bounds object to go on from one page to the next. rowLimit
    // and side are both integers.
    virtual int16_t GetAllFOLDBOORecords(int16_t mode, OrderTradeBook key, int32_t rowLimit,
                                         int16_t side, OutstandingOrdersQuery& query,
                                         BookPageBounds& bounds, int16_t bookSelector) = 0;
    virtual int16_t GetAllCMLDBOORecords(int16_t mode, OrderTradeBook key, int32_t rowLimit,
                                         int16_t side, OutstandingOrdersQuery& query,
                                         BookPageBounds& bounds, int16_t bookSelector) = 0;
    // Totals are written through a pointer, with the selector before the query; the page reads
    // have the selector at the end instead.
    virtual int16_t GetFOOOTotals(OrderTradeBook key, BookTotals* totals, int16_t bookSelector,
                                  OutstandingOrdersQuery& query) = 0;
    virtual int16_t GetCMOOTotals(OrderTradeBook key, BookTotals* totals, int16_t bookSelector,
                                  OutstandingOrdersQuery& query) = 0;
    virtual int16_t GetNewSecurityFO(int16_t mode, OrderTradeBook key, ContractCriteria* next,
                                     int16_t bookSelector, int32_t* messageId,
                                     OutstandingOrdersQuery& query) = 0;
    virtual int16_t GetNewSecurityCMAuction(int16_t mode, OrderTradeBook key,
                                            ContractCriteria* next, int16_t bookSelector,
                                            int32_t* messageId, OutstandingOrdersQuery& query) = 0;
    // Has neither selector nor query and takes an OrderTradeCMBook, so it cannot stand in for
    // GetNewSecurityFO or GetNewSecurityCMAuction.
    virtual int16_t GetNewSecurityCM(int16_t mode, OrderTradeCMBook key, int32_t* messageId) = 0;

    // The previous-trades pages and totals: 0 walked, -3 the lock was refused (nothing read).
    // The totals read the records of the key value (one side of a contract's trades) alone.
    virtual int16_t GetDisplayRecordsFromDB(int16_t step, OrderTradeRecord* buffer,
                                            TradeQueryConsumer& query, int16_t slot) = 0;
    virtual int16_t GetAuctionDisplayRecordsFromDB(int16_t step, OrderTradeRecord* buffer,
                                                   TradeQueryConsumer& query, int16_t slot) = 0;
    // Here a key replaces the step argument of the page read. The key is const and is the limit of
    // what is read, so it must name contract and side before the call.
    virtual int16_t GetTotalRecordsFromDB(const OrderTradeIndexG* key, OrderTradeRecord* buffer,
                                          TradeQueryConsumer& query, int16_t slot) = 0;
    virtual int16_t GetAuctionTotalRecordsFromDB(const OrderTradeIndexG* key,
                                                 OrderTradeRecord* buffer,
                                                 TradeQueryConsumer& query, int16_t slot) = 0;
    // Forward is an int that selects the direction, and the records go to log instead of a list.
    // The consumer is a reference, so there is no way to call this without one.
    virtual int16_t GetActivityRecord(OrderTradeActivity key, int forward, int16_t slot,
                                      ActivityConsumer& log) = 0;
    // No status is returned for this list or for the outstanding-order list below it; use
    // GetOrderTradeInfo where an empty result and a refused lock must be told apart.
    virtual void GetDisplayRecordsForPrvTrdVList(std::vector<OrderTradeRecord>& out) = 0;
    virtual void GetDisplayRecordsForOutOrdVList(std::vector<OrderTradeRecord>& out) = 0;
    // Every record in record order: 0, -2 none, -3 not read (the lock refused or the engine
    // failed; nothing handed back).
    virtual int16_t GetOrderTradeInfo(std::vector<OrderTradeRecord>& out, int16_t slot) = 0;
    virtual int16_t GetAuctionOrderTradeInfo(std::vector<OrderTradeRecord>& out, int16_t slot) = 0;
    // Numbers are delivered as doubles. Whole values up to 2 to the power 53 are exact, so they
    // can be compared for equality as long as no arithmetic has been done on them.
    virtual int16_t GetOrdTrdNumberList(std::vector<double>& out, int type, int16_t slot) = 0;
    virtual int16_t GetAuctionOrdTrdNumberList(std::vector<double>& out, int type,
                                               int16_t slot) = 0;
    // Flags 1 to 4 and type are five ints in a row, followed by the slot and then the two limits,
    // lower first. The auction version keeps exactly this order.
    virtual int16_t GetOrdTrdForOfflinePrint(std::vector<OrderTradeRecord>& out, int flag1,
                                             int flag2, int flag3, int flag4, int type,
                                             int16_t slot, double lower, double upper) = 0;
    virtual int16_t GetAuctionOrdTrdForOfflinePrint(std::vector<OrderTradeRecord>& out, int flag1,
                                                    int flag2, int flag3, int flag4, int type,
                                                    int16_t slot, double lower, double upper) = 0;
    // Has the same parameters as GetOrdTrdListByFillNumber, so either compiles where the other is
    // meant.
    virtual int16_t GetTrdRecordsFromFillNo(const OrderTradeFillNo* key,
                                            std::vector<OrderTradeRecord>& out, int16_t slot) = 0;
    // Appends every order/trade record whose trade number and kind are the key's, in index
    // order, of the market's database; 0 when at least one was found.
    virtual int16_t GetOrdTrdListByFillNumber(const OrderTradeFillNo* key,
                                              std::vector<OrderTradeRecord>& out, int16_t slot) = 0;
    virtual int16_t GetNetPosDetails(OrderTradeIndexG key, std::vector<OrderTradeRecord>& out,
                                     int16_t slot) = 0;
    virtual int16_t GetMultipleOrdInfo(OrderTradeIndexG key, std::vector<OrderTradeRecord>& out,
                                       int16_t slot) = 0;
    virtual int16_t GetMultipleOrderTradeStatus(std::vector<OrderTradeRecord>& out,
                                                int16_t slot) = 0;
    virtual int16_t GetTradesData(OrderTradeTrdData criteria,
                                  std::vector<OrderTradeRecord>& out) = 0;
    virtual void GetAllTradesData(std::vector<OrderTradeRecord>& out) = 0;
    // The list is input and output at once: the trades are passed by non-const reference and
    // without a second list, so accounts are changed in the caller's own records.
    virtual void UpdateTrdAccFromGiveUp(std::vector<OrderTradeRecord>& trades) = 0;
    virtual void GetContractTradesData(OrderTradeIndexG key,
                                       std::vector<OrderTradeRecord>& out) = 0;
    // A std::set keeps one copy of each number in ascending order, so an order with several trades
    // appears once. Numbers already in the set stay in it.
    virtual int16_t GetOrderNoFormAccCPCode(OrderTradeAccount criteria,
                                            std::set<double>& orders) = 0;
    // Takes the account and counterparty as two views of the same type, account first, and narrows
    // the search by contract. The numbers go into the same kind of set as above.
    virtual int16_t GetOrderNoFormAccCPCodeG(OrderTradeSLBook contract, QByteArrayView account,
                                             QByteArrayView counterParty,
                                             std::set<double>& orders) = 0;
    // Delivers rows and a view object together; both are references that can be changed. The key
    // names a single order, and the slot the database to search.
    virtual int16_t GetSpdTradeData(std::vector<SpreadTradeRow>& rows, SpreadOrderView& view,
                                    OrderTradeIndexB key, int16_t slot) = 0;
    // --- end of the outstanding-order books and order and trade lists ---

    // --- opening, pro and cumulative net positions ---
    virtual int16_t UpdateNetPos(OpNpKey key, OpNpRecord record, int16_t slot) = 0;
    // The read for one key; GetOpNpDetails also takes an OpNpKey but fills a list, and
    // GetMultipleOpNpInfo needs no key at all.
    virtual int16_t GetOpNpInfo(OpNpKey key, OpNpRecord* out, int16_t slot) = 0;
    virtual int16_t GetOpNpDetails(OpNpKey key, std::vector<OpNpRecord>& out, int16_t slot) = 0;
    virtual int16_t GetMultipleOpNpInfo(std::vector<OpNpRecord>& out, int16_t slot) = 0;
    // The map is keyed by a QByteArray, which QMap sorts byte by byte, so digits in a key sort as
    // text and "10" comes before "9".
    virtual void GetAllCummulativeNetPositionData(QMap<QByteArray, CumNetPosRecord>& map) = 0;
    // All records come in one const list with one status, so a failure does not say which record
    // caused it.
    virtual int16_t WriteNetPosition(const std::vector<CumNetPosRecord>& records) = 0;
    virtual int16_t InitializeCummulativeNetPosInfo() = 0;
    virtual void GetAllCumNetPositionRecords(std::vector<CumNetPosRecord>& out) = 0;
    // The pro positions have their own record and key types, so their lists cannot be mixed with
    // those of the opening positions.
    virtual int16_t GetMultipleProOpNpInfo(std::vector<ProOpNpRecord>& out, int16_t slot) = 0;
    virtual int16_t GetOpNpProDetails(ProOpNpKey criteria, std::vector<ProOpNpRecord>& out,
                                      int16_t slot) = 0;
    // Has the same parameters as GetMultipleProOpNpInfo; the order of the records is what a caller
    // has to consider when choosing between the two.
    virtual int16_t GetOpNpInSeq(std::vector<ProOpNpRecord>& out, int16_t slot) = 0;
    // --- end of the net positions ---
};
