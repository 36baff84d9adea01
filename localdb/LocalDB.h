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
