#pragma once

// CLocalDB: the one local-database object (gLocalDB). Every operation works on the database
// task of the calling thread, chosen afresh on each call from the thread's identity, so all
// threads share the object without locks of their own; tasks exclude each other only through
// the engine's record-type locks.

#include "localdb/LocalDBInterface.h"
#include "localdb/OperationShape.h"
#include "localdb/RDMAppDatabase.h"
#include "localdb/StandIns.h"

#include <array>
#include <cstdint>

class CLocalDB : public CLocalDBInterface {
public:
    CLocalDB();
    ~CLocalDB() override = default;
    CLocalDB(const CLocalDB&) = delete;
    CLocalDB& operator=(const CLocalDB&) = delete;

    // --- protocol ---
    void WriteOperationTrace() override;
    int16_t BeginTransactions(int16_t slot) override;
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

protected:
    // The calling thread's block for a slot: -1 the common database, 0 or 1 the individual
    // database of that market index; null for any other slot.
    DbTaskBlock* Block(int16_t slot);

    CRDMAppDatabase m_db;
    // The main thread's object (the application object), taken when the object is built.
    StandIn::CThreadObject* m_pMainThread = nullptr;

private:
    template <size_t N> bool InitFiles(const DbTaskBlock& block, const std::array<int, N>& files);
    template <size_t N>
    int16_t ReinitInTransaction(DbTaskBlock* block, bool common, const std::array<int, N>& files);
    template <size_t N>
    int16_t ReinitLocked(DbTaskBlock* block, bool common, const std::array<int, N>& files,
                         int16_t lockFailed);
    template <size_t N>
    int16_t Restore(int32_t market, bool userFolder, const std::array<const char*, N>& names);
};

// The one local-database object; the application object creates it before any window exists.
extern CLocalDB* gLocalDB;
