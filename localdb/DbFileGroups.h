#pragma once

// Database names, the order in which every record type is locked, the numbered file groups
// that the re-initialisations empty and the named files that the restores bring back.

#include "localdb/RecordTypes.h"
#include "platform/db/DbEngine.h"

#include <array>
#include <cstdint>
#include <span>

namespace DbFiles {

inline constexpr char kCommonDbName[] = "ComZovaCDDB";
inline constexpr char kCommonSchema[] = "ComZovaCDDB.dbd";
inline constexpr char kIndividualSchema[] = "IdvZovaCDDB.dbd";

// LockAllCommon / FreeAllCommon.
inline constexpr std::array<int32_t, 22> kLockAllCommon = {
    ComRec::SECURITY,   ComRec::MKT_INFO,           ComRec::PARTICIPANT,   ComRec::INDUSTRY,
    ComRec::SECTOR,     ComRec::SUB_SECTOR,         ComRec::YEAR_HIGH_LOW, ComRec::DB_INIT_MARK,
    ComRec::INDEX_INFO, ComRec::BUY_BACK,           ComRec::INSTRUMENT,    ComRec::TMP_ORD_VALUE,
    ComRec::BCAST_MAP,  ComRec::SPREAD_MARKET_INFO, ComRec::INDEX_VALUE,   ComRec::FILE_REINIT_MARK,
    ComRec::CLIENT,     ComRec::DEBARRED_CLIENT,    ComRec::SPD_CONTRACT,  ComRec::CCIL_MKT_INFO,
    ComRec::ASSET,      ComRec::CROSS_CURR_CONTRACT};

// LockAllIndividual / FreeAllIndividual.
inline constexpr std::array<int32_t, 27> kLockAllIndividual = {IdvRec::AUCTION_ORDER_TRADE,
                                                               IdvRec::USER_STATUS,
                                                               IdvRec::ORDER_TRADE,
                                                               IdvRec::MW_ROW,
                                                               IdvRec::TMP_ORD_INFO,
                                                               IdvRec::MESSAGE,
                                                               IdvRec::INT_SEQ,
                                                               IdvRec::SUOQL_TIME,
                                                               IdvRec::SUOQL_LIMIT,
                                                               IdvRec::MSG_FILTER,
                                                               IdvRec::PORTFOLIO,
                                                               IdvRec::DIV_IRATE,
                                                               IdvRec::SHORT_DESC,
                                                               IdvRec::MW_LIST,
                                                               IdvRec::SPD_ORDER,
                                                               IdvRec::EXPL,
                                                               IdvRec::GIVE_UP,
                                                               IdvRec::OPEN_NET_POSITION,
                                                               IdvRec::ORDER_ENTRY_DEFAULTS,
                                                               IdvRec::ORDER_ENTRY_LIMIT,
                                                               IdvRec::USER_PRICE_LIMIT,
                                                               IdvRec::CM_MKT_INFO,
                                                               IdvRec::PRO_OPEN_NET_POSITION,
                                                               IdvRec::TRANSACTION_COST,
                                                               IdvRec::CUM_NET_POSITION,
                                                               IdvRec::UNIQUE_SEQ_NO,
                                                               IdvRec::ASSET_VOL_IRATE};

// Individual database: the daily files emptied at logon, in this order; every other file keeps
// its contents.
inline constexpr std::array<int, 80> kAtLogon = {
    9,  56, 57, 58, 59, 60, 61, 62, 63, 64, 0,  24, 25, 26, 27, 28, 29, 3,  34,  6,
    40, 7,  41, 42, 8,  43, 44, 45, 46, 47, 51, 48, 50, 49, 52, 53, 54, 55, 100, 101,
    22, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 10, 65, 66, 67, 68, 69, 11, 70,  71,
    72, 73, 12, 74, 75, 76, 13, 77, 78, 17, 82, 18, 83, 84, 19, 85, 20, 86, 21,  87};
inline constexpr std::array<int, 10> kTmpOrdInfo = {9, 56, 57, 58, 59, 60, 61, 62, 63, 64};
inline constexpr std::array<int, 7> kMessageFiles = {0, 24, 25, 26, 27, 28, 29};
inline constexpr std::array<int, 2> kIndividualGroup = {6, 40};

// Common database.
inline constexpr std::array<int, 6> kReportFiles = {6, 7, 8, 31, 32, 33};
inline constexpr std::array<int, 2> kCommonGroupA = {13, 49};
inline constexpr std::array<int, 3> kCommonGroupB = {11, 35, 36};
inline constexpr std::array<int, 2> kCommonGroupC = {9, 34};
inline constexpr std::array<int, 2> kCommonGroupD = {20, 64};
inline constexpr std::array<int, 2> kParticipantFiles = {5, 29};

// Named files of the restores, in the order they are brought back.
inline constexpr std::array<const char*, 1> kRestoreOED = {"ldborddef.dat"};
inline constexpr std::array<const char*, 4> kRestoreSD = {"ldbshortdesc.dat", "ldbshortdesc.ka",
                                                          "ldbshortdesc.kb", "ldbshortdesc.kc"};
inline constexpr std::array<const char*, 4> kRestorePortf = {"ldbportf.dat", "ldbportf.kp",
                                                             "ldbportf.kq", "ldbportf.kr"};
inline constexpr std::array<const char*, 3> kRestoreClientMaster = {
    "ldbclientinfo.dat", "ldbclientinfoaccname.ka", "ldbclientinfoacc.kb"};

} // namespace DbFiles

// File groups of the logon reference records.
namespace DbFiles {
// Common database: the market data of one trading day, emptied at logon while nobody is
// logged on.
inline constexpr std::array<int, 13> kDailyCommon = {20, 64, 11, 35, 36, 4, 27,
                                                     9,  34, 2,  24, 16, 52};
// Individual database: the user's volatility and rate settings, taken afresh on a new
// exchange day.
inline constexpr std::array<int, 1> kVolIrateSettings = {23};
inline constexpr std::array<int, 6> kSpdContractFiles = {18, 57, 58, 59, 60, 61};
inline constexpr std::array<int, 6> kCrossCurrFiles = {65, 66, 67, 68, 69, 70};
inline constexpr std::array<int, 5> kIndexInfoFiles = {12, 37, 38, 39, 40};
} // namespace DbFiles

// The database files of the backup drive.
namespace DbFiles {
// Tables of retained copies on the backup drive that come into today's databases once: the
// named files (one table), the record type they hold and how its records come in (lists are
// added to, the one-record settings replaced when the copy has one).
struct CarryOver {
    std::span<const char* const> files;
    int32_t recordType;
    zdb::CopyMode mode;
};
inline constexpr std::array<const char*, 3> kDebarredClientFiles = {
    "ldbdebarredcliinfo.dat", "ldbdebarredclientinfoaccname.ka", "ldbdebarredclientinfoacc.kb"};
inline constexpr std::array<const char*, 2> kTransactionCostFiles = {"ldbtransactioncostinst.dat",
                                                                     "ldbtransactioncostinst.ka"};
inline constexpr std::array<const char*, 1> kUniqueSeqNoFiles = {"ldbseqnoinfo.dat"};

// Into the common database, from <backup>\ComZovaCDDB.
inline constexpr CarryOver kClientMasterCarry{kRestoreClientMaster, ComRec::CLIENT,
                                              zdb::CopyMode::Add};
inline constexpr CarryOver kDebarredClientCarry{kDebarredClientFiles, ComRec::DEBARRED_CLIENT,
                                                zdb::CopyMode::Add};
// Into the user's database, from the retained user database.
inline constexpr std::array<CarryOver, 5> kUserDatabaseCarry = {{
    {kRestoreOED, IdvRec::ORDER_ENTRY_DEFAULTS, zdb::CopyMode::ReplaceIfAny},
    {kRestoreSD, IdvRec::SHORT_DESC, zdb::CopyMode::Add},
    {kRestorePortf, IdvRec::PORTFOLIO, zdb::CopyMode::Add},
    {kTransactionCostFiles, IdvRec::TRANSACTION_COST, zdb::CopyMode::Add},
    {kUniqueSeqNoFiles, IdvRec::UNIQUE_SEQ_NO, zdb::CopyMode::ReplaceIfAny},
}};
} // namespace DbFiles
