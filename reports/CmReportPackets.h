#pragma once

// The report packets of the capital market as they arrive: the 40-byte message header
// (already in local order) and a body whose numbers are most-significant byte first. The
// record packets of the order and trade reports share the derivatives market's frame
// (`ReportRecordPacket`: branch at 42, branch text at 44, count at 70, records from 72), the
// statistics packets its count frame (`StatisticsRecordPacket`: count at 42, records from 44)
// and the sub-sector packet 1839 its layout (`SubSectorIndexPacket`). Each layout is read only
// after the packet's length was checked against it.

#include "protocol/MessageHeader.h"
#include "reports/ReportPackets.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// Record type 'H': the header of a capital-market report.
struct CmReportHeaderPacket {
    MessageHeader header;
    char recordType; // 'H'
    char reserved;
    std::int32_t reportDate; // host time of the report's generation
    std::int16_t userType;   // 0 dealer, 4 corporate manager, 5 branch manager
    char tmId[5];
    char tmName[25];
    std::int16_t userId;
    char reserved2[2];
    char text[26];
};

// One order of an open orders (1821) or order log (1824) packet.
struct CmOrderRecord {
    char symbol[10];
    char series[2];
    std::int16_t bookType; // 1 normal, 2 odd lot, 3 retail debt, 4 auction
    double orderNumber;
    std::int32_t quantity;
    std::int32_t balanceQuantity;
    std::int32_t disclosedQuantity;
    std::int32_t disclosedRemaining;
    std::int32_t price;        // paise
    std::int32_t triggerPrice; // paise, its magnitude is shown
    std::int32_t mfQuantity;
    std::int32_t goodTillDate; // host time, 0 for none
    char account[10];
    char remarks[25];
    char participant[12];
    char reserved;
    std::int32_t entryTime; // host time
    char reserved2[26];
    std::int16_t dealerId;
    std::int16_t buySell;      // 1 buy, 2 sell
    std::int16_t activity;     // order log: 3 cancelled, 4 modified, 8 cancelled by the system
    std::int16_t proClient;    // 1 client, 2 proprietary
    std::int16_t changingUser; // order log: who cancelled or modified
    std::uint8_t exchangeFlags; // order log: 0x40 done by the exchange
    char reserved3;
    std::uint8_t terms; // CmOrderTerms, read as it arrives
    char reserved4;
};

// One trade of a trades done today packet (1827).
struct CmTradeRecord {
    char symbol[10];
    char series[2];
    std::int16_t bookType;
    std::int32_t quantity;
    std::int32_t price; // paise
    double orderNumber;
    std::int16_t dealerId;
    std::int16_t buySell; // 1 buy, 2 sell
    char account[10];
    char participant[12];
    char reserved[6];
    std::int16_t reserved16; // converted, not shown
    char reserved2[2];
    std::int16_t status; // 2 traded, 5 modified, 6 cancelled, 7 outside the grouping
    std::int32_t tradeNumber;
    std::int32_t tradeTime; // host time
};

// One security of a market statistics packet (1062, 1833).
struct CmStatisticsRecord {
    char symbol[10];
    char series[2]; // two blanks for a line without a series
    std::int16_t bookType;
    std::int32_t openPrice; // paise
    std::int32_t highPrice;
    std::int32_t lowPrice;
    std::int32_t closePrice;
    std::int32_t tradedQuantity; // without a series: a percentage in hundredths
    double tradedValue;          // paise
    std::int32_t previousClose;
    std::int32_t high52;
    std::int32_t low52;
    char indicator[4];
};

// One index of a market indices packet (1836): values in hundredths.
struct CmIndexRecord {
    char name[24];
    std::int32_t previousClose;
    std::int32_t open;
    std::int32_t high;
    std::int32_t low;
    std::int32_t close;
    std::int32_t percentChange;
    std::int32_t high52;
    std::int32_t low52;
    char reserved[4];
};

// One record of an index packet 1837 (count at 42, records from 44).
struct CmIndexValueRecord {
    char name[21];
    char reserved[3];
    std::int32_t values[5];
};

#pragma pack(pop)

static_assert(sizeof(CmReportHeaderPacket) == 108);
static_assert(offsetof(CmReportHeaderPacket, reportDate) == 42);
static_assert(offsetof(CmReportHeaderPacket, userType) == 46);
static_assert(offsetof(CmReportHeaderPacket, tmId) == 48);
static_assert(offsetof(CmReportHeaderPacket, tmName) == 53);
static_assert(offsetof(CmReportHeaderPacket, userId) == 78);
static_assert(offsetof(CmReportHeaderPacket, text) == 82);
static_assert(sizeof(CmOrderRecord) == 146);
static_assert(offsetof(CmOrderRecord, bookType) == 12);
static_assert(offsetof(CmOrderRecord, orderNumber) == 14);
static_assert(offsetof(CmOrderRecord, disclosedRemaining) == 34);
static_assert(offsetof(CmOrderRecord, goodTillDate) == 50);
static_assert(offsetof(CmOrderRecord, account) == 54);
static_assert(offsetof(CmOrderRecord, remarks) == 64);
static_assert(offsetof(CmOrderRecord, participant) == 89);
static_assert(offsetof(CmOrderRecord, entryTime) == 102);
static_assert(offsetof(CmOrderRecord, dealerId) == 132);
static_assert(offsetof(CmOrderRecord, buySell) == 134);
static_assert(offsetof(CmOrderRecord, activity) == 136);
static_assert(offsetof(CmOrderRecord, proClient) == 138);
static_assert(offsetof(CmOrderRecord, changingUser) == 140);
static_assert(offsetof(CmOrderRecord, exchangeFlags) == 142);
static_assert(offsetof(CmOrderRecord, terms) == 144);
static_assert(sizeof(CmTradeRecord) == 76);
static_assert(offsetof(CmTradeRecord, quantity) == 14);
static_assert(offsetof(CmTradeRecord, orderNumber) == 22);
static_assert(offsetof(CmTradeRecord, dealerId) == 30);
static_assert(offsetof(CmTradeRecord, account) == 34);
static_assert(offsetof(CmTradeRecord, participant) == 44);
static_assert(offsetof(CmTradeRecord, reserved16) == 62);
static_assert(offsetof(CmTradeRecord, status) == 66);
static_assert(offsetof(CmTradeRecord, tradeNumber) == 68);
static_assert(offsetof(CmTradeRecord, tradeTime) == 72);
static_assert(sizeof(CmStatisticsRecord) == 58);
static_assert(offsetof(CmStatisticsRecord, tradedValue) == 34);
static_assert(offsetof(CmStatisticsRecord, indicator) == 54);
static_assert(sizeof(CmIndexRecord) == 60);
static_assert(offsetof(CmIndexRecord, percentChange) == 44);
static_assert(sizeof(CmIndexValueRecord) == 44);

// Order terms of a capital-market order record (its byte at offset 144).
namespace CmOrderTerms {
inline constexpr std::uint8_t kMinimumFill = 0x01;
inline constexpr std::uint8_t kAllOrNone = 0x02;
inline constexpr std::uint8_t kImmediateOrCancel = 0x04;
inline constexpr std::uint8_t kGoodTillCancelled = 0x08;
inline constexpr std::uint8_t kDay = 0x10;
inline constexpr std::uint8_t kStopLoss = 0x20;
inline constexpr std::uint8_t kMarketOrder = 0x40;
inline constexpr std::uint8_t kAtTheOpen = 0x80;
} // namespace CmOrderTerms
