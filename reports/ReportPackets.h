#pragma once

// The report packets of the currency-derivatives market as they arrive: the 40-byte message
// header (already in local order) and a body whose numbers are most-significant byte first.
// Each layout is read only after the packet's length was checked against it.

#include "protocol/MessageHeader.h"
#include "services/ExchangeTime.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// Record type 'H': the header of a report.
struct ReportHeaderPacket {
    MessageHeader header;
    char recordType; // 'H'
    char reserved;
    std::int32_t reportDate; // host time of the report's generation
    std::int16_t userType;   // 0 dealer, 4 corporate manager, 5 branch manager
    char tmId[5];
    char tmName[25];
    std::int32_t userId;
    char userName[26];
};

// Record type 'R' of the open orders and order log reports: the packet's fixed part.
struct ReportRecordPacket {
    MessageHeader header;
    char recordType; // 'R'
    char reserved;
    std::int16_t branchId;
    char branchName[25];
    char reserved2;
    std::int16_t recordCount;
};

// One order of an open orders or order log packet.
struct ReportOrderRecord {
    char instrument[6];
    char symbol[10];
    std::int32_t expiry;     // host time
    std::int32_t strike;     // 1e-7 units; -1 for a contract without strike
    char optionType[2];      // "XX" for futures
    std::int16_t caLevel;    // corporate-action level
    std::int16_t marketType; // 1 normal, 2 odd lot, 3 spot, 4 auction
    double orderNumber;
    std::int32_t quantity;
    std::int32_t balanceQuantity;
    std::int32_t disclosedQuantity;
    std::int32_t displayedQuantity;
    std::int32_t price;
    std::int32_t triggerPrice; // its magnitude is shown
    std::int32_t mfQuantity;
    std::int32_t goodTillDate; // host time, 0 for none
    char account[10];
    char remarks[24];
    char openClose; // 'O' or 'C', either case
    char cover;     // 'V' covered
    char participant[12];
    std::int32_t entryTime; // host time
    char userName[26];
    std::int32_t userId;
    std::int16_t buySell;      // 1 buy
    std::int16_t activity;     // order log only
    std::int16_t proClient;    // 1 client, 2 pro
    std::int32_t changingUser; // order log only
    char exchangeAction;       // order log only
    char reserved;
    std::uint16_t flags; // ReportOrderFlag
};

// One trade of a trades done today packet (1827, 1993), after the fixed part of a record packet.
struct ReportTradeRecord {
    char instrument[6];
    char symbol[10];
    std::int32_t expiry;     // host time
    std::int32_t strike;     // 1e-7 units; -1 for a contract without strike
    char optionType[2];      // "XX" for futures
    std::int16_t caLevel;    // corporate-action level
    std::int16_t marketType; // 1 normal, 2 odd lot, 3 spot, 4 auction
    std::int32_t quantity;
    std::int32_t price;
    double orderNumber;
    std::int32_t userId;
    std::int16_t buySell; // 1 buy
    char account[10];
    char participant[12];
    char reserved[6];
    std::int32_t hostTime;
    std::uint8_t flags; // 0x80 open, else close; 0x10 covered
    char reserved2;
    std::int16_t activity; // 2 trade, 5 modification, 6 cancellation, 7 not reported
    std::int32_t tradeNumber;
    std::int32_t tradeTime; // host time
};

// Record type 'R' of the market statistics report (1833): the count, then its records.
struct StatisticsRecordPacket {
    MessageHeader header;
    char recordType; // 'R'
    char reserved;
    std::int16_t recordCount;
};

// One contract of a market statistics packet.
struct StatisticsRecord {
    char instrument[6];
    char symbol[10];
    std::int32_t expiry;     // host time
    std::int32_t strike;     // 1e-7 units; -1 = none
    char optionType[2];      // "XX" for futures
    std::int16_t caLevel;    // corporate-action level
    std::int16_t marketType; // 1 normal, 2 odd lot, 3 spot, 4 auction
    std::int32_t openPrice;
    std::int32_t highPrice;
    std::int32_t lowPrice;
    std::int32_t closePrice;
    std::int32_t tradedQuantity;
    double tradedValue; // 1e-7 units
    std::int32_t previousClose;
    std::int32_t openInterest;
    std::int32_t openInterestChange;
    std::int32_t unused;
};

#pragma pack(pop)

static_assert(sizeof(ReportHeaderPacket) == 108);
static_assert(offsetof(ReportHeaderPacket, reportDate) == 42);
static_assert(offsetof(ReportHeaderPacket, userType) == 46);
static_assert(offsetof(ReportHeaderPacket, tmId) == 48);
static_assert(offsetof(ReportHeaderPacket, tmName) == 53);
static_assert(offsetof(ReportHeaderPacket, userId) == 78);
static_assert(offsetof(ReportHeaderPacket, userName) == 82);
static_assert(sizeof(ReportRecordPacket) == 72);
static_assert(offsetof(ReportRecordPacket, branchId) == 42);
static_assert(offsetof(ReportRecordPacket, branchName) == 44);
static_assert(offsetof(ReportRecordPacket, recordCount) == 70);
static_assert(sizeof(ReportOrderRecord) == 166);
static_assert(offsetof(ReportOrderRecord, expiry) == 16);
static_assert(offsetof(ReportOrderRecord, optionType) == 24);
static_assert(offsetof(ReportOrderRecord, marketType) == 28);
static_assert(offsetof(ReportOrderRecord, orderNumber) == 30);
static_assert(offsetof(ReportOrderRecord, price) == 54);
static_assert(offsetof(ReportOrderRecord, goodTillDate) == 66);
static_assert(offsetof(ReportOrderRecord, account) == 70);
static_assert(offsetof(ReportOrderRecord, remarks) == 80);
static_assert(offsetof(ReportOrderRecord, openClose) == 104);
static_assert(offsetof(ReportOrderRecord, participant) == 106);
static_assert(offsetof(ReportOrderRecord, entryTime) == 118);
static_assert(offsetof(ReportOrderRecord, userName) == 122);
static_assert(offsetof(ReportOrderRecord, userId) == 148);
static_assert(offsetof(ReportOrderRecord, buySell) == 152);
static_assert(offsetof(ReportOrderRecord, proClient) == 156);
static_assert(offsetof(ReportOrderRecord, changingUser) == 158);
static_assert(offsetof(ReportOrderRecord, exchangeAction) == 162);
static_assert(offsetof(ReportOrderRecord, flags) == 164);
static_assert(sizeof(ReportTradeRecord) == 96);
static_assert(sizeof(StatisticsRecordPacket) == 44);
static_assert(sizeof(StatisticsRecord) == 74);
static_assert(offsetof(StatisticsRecord, tradedValue) == 50);
static_assert(offsetof(StatisticsRecord, openInterestChange) == 66);
static_assert(offsetof(ReportTradeRecord, quantity) == 30);
static_assert(offsetof(ReportTradeRecord, orderNumber) == 38);
static_assert(offsetof(ReportTradeRecord, account) == 52);
static_assert(offsetof(ReportTradeRecord, participant) == 62);
static_assert(offsetof(ReportTradeRecord, hostTime) == 80);
static_assert(offsetof(ReportTradeRecord, flags) == 84);
static_assert(offsetof(ReportTradeRecord, activity) == 86);
static_assert(offsetof(ReportTradeRecord, tradeTime) == 92);

// One pair of a spread market statistics packet (1862): the count at 42, the pairs from 44.
#pragma pack(push, 1)
struct SpreadStatisticsRecord {
    std::int16_t marketType; // 1 normal, 2 odd lot, 3 spot, 4 auction
    char instrument1[6];
    char symbol1[10];
    std::int32_t expiry1; // host time
    std::int32_t strike1; // 1e-7 units; -1 = none
    char optionType1[2];  // "XX" for futures
    std::int16_t value1;
    char instrument2[6];
    char symbol2[10];
    std::int32_t expiry2;
    std::int32_t strike2;
    char optionType2[2];
    std::int16_t value2;
    std::int32_t openDifference;
    std::int32_t highDifference;
    std::int32_t lowDifference;
    std::int32_t lastDifference;
    std::int32_t contractsTraded;
};

// One order of a spread order log packet (1992): the first leg's order as in the order log,
// then the second leg's contract.
struct SpreadReportRecord {
    ReportOrderRecord leg1;
    char instrument2[6];
    char symbol2[10];
    std::int32_t expiry2;
    std::int32_t strike2;
    char optionType2[2];
    char reserved[8];
};

// A sub-sector index packet (1839): the industry and sector, the count at 84, then its
// sub-sectors.
struct SubSectorIndexPacket {
    MessageHeader header;
    char recordType;
    char reserved;
    char industry[21];
    char sector[21];
    std::int16_t recordCount;
};
struct SubSectorIndexEntry {
    char subSector[21];
    char reserved;
    std::int32_t value; // hundredths
};
#pragma pack(pop)
static_assert(sizeof(SpreadStatisticsRecord) == 78);
static_assert(offsetof(SpreadStatisticsRecord, value1) == 28);
static_assert(offsetof(SpreadStatisticsRecord, instrument2) == 30);
static_assert(offsetof(SpreadStatisticsRecord, openDifference) == 58);
static_assert(offsetof(SpreadStatisticsRecord, contractsTraded) == 74);
static_assert(sizeof(SpreadReportRecord) == 200);
static_assert(offsetof(SpreadReportRecord, instrument2) == 166);
static_assert(offsetof(SpreadReportRecord, expiry2) == 182);
static_assert(offsetof(SpreadReportRecord, optionType2) == 190);
static_assert(sizeof(SubSectorIndexPacket) == 86);
static_assert(offsetof(SubSectorIndexPacket, sector) == 63);
static_assert(sizeof(SubSectorIndexEntry) == 26);

// The report-connection request that starts a download of the interactive reports.
#pragma pack(push, 1)
struct ReportDownloadPacket {
    MessageHeader header; // code 1900, length 214, all else zero
    std::int32_t userId;  // most-significant byte first
    char password[8];     // blank-padded; all blanks without a password
    char reserved1[38];
    char tmId[5]; // blank-padded
    char reserved2[73];
    char localAddress[14]; // the profile's LocalAddress, blank-padded
    char reserved3[32];
};
#pragma pack(pop)
static_assert(sizeof(ReportDownloadPacket) == 214);
static_assert(offsetof(ReportDownloadPacket, password) == 44);
static_assert(offsetof(ReportDownloadPacket, tmId) == 90);
static_assert(offsetof(ReportDownloadPacket, localAddress) == 168);

// Order flags of a report record.
namespace ReportOrderFlag {
inline constexpr std::uint16_t kAllOrNone = 0x0001;
inline constexpr std::uint16_t kImmediateOrCancel = 0x0002;
inline constexpr std::uint16_t kGoodTillCancelled = 0x0004;
inline constexpr std::uint16_t kDay = 0x0008;
inline constexpr std::uint16_t kMarketIfTouched = 0x0010;
inline constexpr std::uint16_t kStopLoss = 0x0020;
inline constexpr std::uint16_t kMarketOrder = 0x0040;
inline constexpr std::uint16_t kAtTheOpen = 0x0080;
inline constexpr std::uint16_t kMinimumFill = 0x8000;
} // namespace ReportOrderFlag

// The whole days from an order's entry to its good-till date, cut toward zero; 0 when it has
// none. Both are 32-bit host times of any value, so they are subtracted in 64 bits: the widest
// figure, 49,710 days either way, still fits the six columns the data files give it.
constexpr std::int64_t ReportGoodTillDays(std::int32_t goodTillDate, std::int32_t entryTime) {
    if (goodTillDate == 0) return 0;
    return (std::int64_t{goodTillDate} - entryTime) / ExchangeTime::kSecondsPerDay;
}
static_assert(ReportGoodTillDays(INT32_MIN, INT32_MAX) == -49710 &&
              ReportGoodTillDays(INT32_MAX, INT32_MIN) == 49710);
