#pragma once

// CLocalDBInterface: every operation of the local database as a pure virtual function, in the
// fixed order of the operation list. Operations are added here, in that order, as their
// record families are built.

#include "localdb/RDMAppDatabase.h"

#include <cstdint>

class CLocalDBInterface {
public:
    virtual ~CLocalDBInterface() = default;

    virtual void WriteOperationTrace() = 0;
    virtual int16_t RestoreOldOEDFromFile(int32_t market) = 0;
    virtual int16_t RestoreOldSDFromFile(int32_t market) = 0;
    virtual int16_t RestoreOldPortfFromFile(int32_t market) = 0;
    virtual int16_t RestoreOldClientMasterFromFile(int32_t market) = 0;
    virtual int16_t OpenDatabase(const char* folder, const char* sameFolder, int16_t dbn,
                                 const char* name, const char* mode, const char* taskName,
                                 const char* secondFolder, int16_t slot, DbTaskBlock* block) = 0;
    virtual int16_t CloseDatabase(int16_t slot, DbTaskBlock* block) = 0;
    virtual int16_t BeginTransactions(int16_t slot) = 0;
    virtual int16_t AbortTransactions(int16_t slot) = 0;
    virtual int16_t EndTransactions(int16_t slot) = 0;
    virtual int16_t InitTransactionFileService(const char* rootFolder) = 0;
    virtual int16_t TermTransactionFileService() = 0;
    virtual int16_t ReservedOperation(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                      int32_t, int32_t, int32_t, int32_t) = 0;
    virtual int16_t ReinitCommonGroupD() = 0;
    virtual int16_t InitializeDbFile(int32_t file, int32_t mode, int16_t slot, int32_t lockAll,
                                     int32_t recordType) = 0;
    virtual int16_t ReinitCommonGroupB() = 0;
    virtual int16_t ReinitIndividualGroup(int16_t slot) = 0;
    virtual int16_t ReinitMessageFiles(int16_t slot) = 0;
    virtual int16_t ReinitCommonGroupA() = 0;
    virtual int16_t ReinitCommonGroupC() = 0;
    virtual int16_t InitializeRptLDB(int32_t unused) = 0;
    virtual int16_t LockRecType(int32_t recordType, const char* mode, int16_t slot) = 0;
    virtual int16_t FreeRecType(int32_t recordType, int16_t slot) = 0;
    virtual int16_t InitializeIdvDb(int16_t slot) = 0;
    virtual int16_t InitializeTmpOrdInfo(int16_t slot) = 0;
    virtual int16_t InitializeAtLogon(int16_t slot) = 0;
};
