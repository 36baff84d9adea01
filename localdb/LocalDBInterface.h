#pragma once

// CLocalDBInterface: every operation of the local database as a pure virtual function, in the
// fixed order of the operation list. Operations are added here, in that order, as their
// record families are built.

#include "localdb/InstrumentRecords.h"
#include "localdb/ParticipantRecords.h"
#include "localdb/RDMAppDatabase.h"
#include "localdb/SecurityRecords.h"

#include <QByteArrayView>

#include <cstdint>
#include <vector>

namespace zfs {
class TextFile;
}

class CLocalDBInterface {
public:
    virtual ~CLocalDBInterface() = default;

    virtual int16_t SymbolExists(QByteArrayView symbol) = 0;
    virtual int16_t GetSecurityDataFromToken(int32_t token, ContractRecord* out) = 0;
    virtual int32_t ReadAllSecRecords(std::vector<ContractRecord>& table) = 0;
    virtual int16_t GetSecRecordByCode(QByteArrayView code, ContractRecord* out) = 0;
    virtual void WriteOperationTrace() = 0;
    virtual int16_t RestoreOldOEDFromFile(int32_t market) = 0;
    virtual int16_t RestoreOldSDFromFile(int32_t market) = 0;
    virtual int16_t RestoreOldPortfFromFile(int32_t market) = 0;
    virtual int16_t RestoreOldClientMasterFromFile(int32_t market) = 0;
    virtual int16_t GetCMSecurityInfo(SymbolSeriesKey key, ContractRecord* out) = 0;
    virtual int16_t OpenDatabase(const char* folder, const char* sameFolder, int16_t dbn,
                                 const char* name, const char* mode, const char* taskName,
                                 const char* secondFolder, int16_t slot, DbTaskBlock* block) = 0;
    virtual int16_t CloseDatabase(int16_t slot, DbTaskBlock* block) = 0;
    virtual int16_t GetParticpantInfo(ParticipantKey key, ParticipantRecord* out) = 0;
    virtual int16_t UpdateParticipantData(ParticipantKey key, const ParticipantLine* line,
                                          int16_t previous, zfs::TextFile* report) = 0;
    virtual int16_t BeginTransactions(int16_t slot) = 0;
    virtual int16_t AbortTransactions(int16_t slot) = 0;
    virtual int16_t EndTransactions(int16_t slot) = 0;
    virtual int16_t InitTransactionFileService(const char* rootFolder) = 0;
    virtual int16_t TermTransactionFileService() = 0;
    virtual int16_t GetSecRecordByToken(int32_t token, ContractRecord* out) = 0;
    virtual int16_t GetSecInfobLock(int32_t token, ContractRecord* out, int lock) = 0;
    virtual int16_t GetSecInfo(int32_t token, ContractRecord* out) = 0;
    virtual int16_t SecInfoExists(ContractKey key, ContractRecord* out) = 0;
    virtual int16_t ReservedOperation(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                      int32_t, int32_t, int32_t, int32_t) = 0;
    virtual int16_t WriteSecInfo(int32_t token, int32_t unused, const void* item) = 0;
    virtual int16_t ReadMultipleInstrument(std::vector<InstrumentRecord>& list) = 0;
    virtual int16_t GetInstrumentById(int16_t id, InstrumentRecord* out) = 0;
    virtual int16_t GetInstrumentInfo(InstrumentName name, InstrumentRecord* out) = 0;
    virtual int16_t GetAllInstruments(std::vector<InstrumentRecord>& list) = 0;
    virtual int16_t ValidateInstrument(InstrumentName name, InstrumentRecord* out) = 0;
    virtual int16_t ReinitCommonGroupD() = 0;
    virtual int16_t IsSecurityValidInTxn(int32_t token, int mode) = 0;
    virtual int16_t IsSecurityValid(int32_t token) = 0;
    virtual int16_t GetTokenNo(SymbolSeriesKey key, int32_t* token) = 0;
    virtual int16_t GetSecurityToken(ContractKey key, int32_t* token) = 0;
    virtual int16_t GetSecurityData(int32_t token, ContractRecord* out) = 0;
    virtual int16_t GetAssetTokenWithStrike(int32_t token, ContractRecord* out) = 0;
    virtual int16_t GetDivIrate(int32_t token, DivIrateRecord* out, int16_t slot) = 0;
    virtual int16_t GetSecRecordByDescriptor(ContractKey key, ContractRecord* out,
                                             int16_t slot) = 0;
    virtual int16_t GetSecInfoFields(int32_t token, ContractRecord* out) = 0;
    virtual int16_t GetCorpActionFlags(int32_t token, char* flags) = 0;
    virtual int16_t GetSecTokenByKey8(int32_t first, int32_t second, int32_t unused,
                                      int32_t* token) = 0;
    virtual int16_t SetDivIrate(int32_t token, int32_t dividendYield, int32_t interestRate,
                                int16_t slot) = 0;
    virtual int16_t GetCorpActionText(int32_t token, char* text) = 0;
    virtual int16_t GetSecTickerBits(int32_t token) = 0;
    virtual int16_t GetSecNameByToken(int32_t token, ContractRecord* out) = 0;
    virtual int16_t InitializeDbFile(int32_t file, int32_t mode, int16_t slot, int32_t lockAll,
                                     int32_t recordType) = 0;
    virtual int16_t WriteParticipantRecord(ParticipantKey key, ParticipantRecord record,
                                           int deleteFlag) = 0;
    virtual int16_t WriteInstrumentRecord(int32_t id, InstrumentRecord record, int deleteFlag) = 0;
    virtual int16_t GetSecLastTradeDate(ContractKey key, int32_t* date) = 0;
    virtual int16_t IsSecurityTableEmpty() = 0;
    virtual int16_t ReinitParticipantIfEmpty() = 0;
    virtual int16_t IsInstrumentTableEmpty() = 0;
    virtual int16_t ReinitCommonGroupB() = 0;
    virtual int16_t ReinitIndividualGroup(int16_t slot) = 0;
    virtual int16_t ReinitMessageFiles(int16_t slot) = 0;
    virtual int16_t ReinitCommonGroupA() = 0;
    virtual int16_t ReinitCommonGroupC() = 0;
    virtual int32_t GetLastParticipantUpdt(int32_t market) = 0;
    virtual int32_t GetLastInstrumentUpdt() = 0;
    virtual int16_t LDBSecurityStatusInfo(const ContractKey* key, ContractRecord* out) = 0;
    virtual int16_t GetSecurityForNetPos(ContractKey key, ContractRecord* out) = 0;
    virtual int16_t SecRecordMatchesKey(const ContractKey* key, const ContractRecord* record) = 0;
    virtual int16_t GetSecurityStatus(const ContractKey* key, ContractRecord* out) = 0;
    virtual int16_t ReadSecurityInfoByInstru(const ContractKey* key, ContractRecord* out) = 0;
    virtual int16_t ReadNextSecurityInfoByToken(ContractRecord* out) = 0;
    virtual int16_t InitializeRptLDB(int32_t unused) = 0;
    virtual int16_t GetInstrument(SymbolSeriesKey key, char* instrumentName) = 0;
    virtual int16_t CheckSymbolInLDB(SymbolSeriesKey key) = 0;
    virtual int16_t LockRecType(int32_t recordType, const char* mode, int16_t slot) = 0;
    virtual int16_t FreeRecType(int32_t recordType, int16_t slot) = 0;
    virtual int16_t InitializeIdvDb(int16_t slot) = 0;
    virtual int16_t InitializeTmpOrdInfo(int16_t slot) = 0;
    virtual int16_t InitializeAtLogon(int16_t slot) = 0;
    virtual void FillAllInstrumentMap() = 0;
};
