#pragma once

// The market pictures the broadcast leaves in the local database: the latest market by price
// and by order of each contract and book (MKT_INFO), the year's high and low (YEAR_HIGH_LOW),
// the latest spread market by price of each pair of legs (SPREAD_MARKET_INFO, laid out as the
// spread window's SpreadMbpView), the index values of the day (INDEX_VALUE), the asset depth
// (CCIL_MKT_INFO), the buy-backs (BUY_BACK) and, in the individual database, the closing prices
// of cash-market securities (CM_MKT_INFO). Prices are int32 in units of 1e-7 unless a field
// says otherwise.

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// One of the ten best orders of a market-by-order picture.
struct MboEntry {
    int32_t values[4]; // the first is the trader id
    int16_t value16;
    uint8_t zero18[6];
};
static_assert(sizeof(MboEntry) == 24);

// One of the ten best price levels of a market-by-price picture.
struct MbpEntry {
    int32_t quantity;
    int32_t price;
    int16_t orders;
    int16_t buyBackFlag;
};
static_assert(sizeof(MbpEntry) == 12);

// MKT_INFO (10001 of the common database), 472 bytes.
struct MktInfoRecord {
    int32_t token;
    int16_t bookType;
    int16_t bookMarker;
    int32_t volumeTradedToday;
    int32_t lastTradedPrice;
    int16_t tradingStatus;
    char netChangeIndicator;
    char statusChar; // a blank after every market-by-price update
    int32_t netPriceChange;
    int32_t lastTradeQuantity;
    int32_t lastTradeTime;
    int32_t averageTradePrice;
    int32_t closingPrice;
    int32_t openingPrice;
    int32_t highPrice;
    int32_t lowPrice;
    int32_t value52;
    int32_t value56;
    int16_t auctionNumber;
    char auctionStatus;
    char initiatorSide; // 'B' or 'S'
    int32_t initiatorPrice;
    int32_t initiatorQuantity;
    int32_t auctionPrice;
    int32_t auctionQuantity;
    uint8_t sideFlags;   // 1 buy side, 2 sell side, 3 both
    char netChangeSign;  // '+', '-' or a blank
    char text82[2];      // kept empty
    MboEntry orders[10]; // five best buy orders, then five best sell orders
    MbpEntry levels[10]; // five buy levels, then five sell levels
    int16_t totalBuyFlag;
    int16_t totalSellFlag;
    // By price: total buy quantity at 448 and total sell quantity at 456 (8 bytes each); by
    // order: four int32 totals.
    uint8_t totals[16];
    char statusChar464;
    char text465[3];      // kept empty
    int32_t exchangeTime; // host time of the clock tick at the last market-by-price store
};
static_assert(sizeof(MktInfoRecord) == 472);
static_assert(offsetof(MktInfoRecord, tradingStatus) == 16);
static_assert(offsetof(MktInfoRecord, netPriceChange) == 20);
static_assert(offsetof(MktInfoRecord, value56) == 56);
static_assert(offsetof(MktInfoRecord, auctionNumber) == 60);
static_assert(offsetof(MktInfoRecord, initiatorPrice) == 64);
static_assert(offsetof(MktInfoRecord, sideFlags) == 80);
static_assert(offsetof(MktInfoRecord, text82) == 82);
static_assert(offsetof(MktInfoRecord, orders) == 84);
static_assert(offsetof(MktInfoRecord, levels) == 324);
static_assert(offsetof(MktInfoRecord, totalBuyFlag) == 444);
static_assert(offsetof(MktInfoRecord, totals) == 448);
static_assert(offsetof(MktInfoRecord, statusChar464) == 464);
static_assert(offsetof(MktInfoRecord, exchangeTime) == 468);

// Lookup value of MKT_INFO_TOKEN_BOOK.
struct MktInfoKey {
    int32_t token;
    int16_t bookType;
    int16_t bookMarker;
};
static_assert(sizeof(MktInfoKey) == 8);

// Readers pass the book type and the marker as one 32-bit book key: book type in the low half,
// marker in the high half.
namespace MktInfoBook {
inline constexpr int16_t kAuction = 7;
inline constexpr int32_t Key(int16_t bookType, int16_t marker = 0) {
    return int32_t(uint32_t(uint16_t(bookType)) | (uint32_t(uint16_t(marker)) << 16));
}
inline constexpr int16_t TypeOf(int32_t bookKey) {
    return int16_t(uint16_t(uint32_t(bookKey) & 0xFFFF));
}
inline constexpr int16_t MarkerOf(int32_t bookKey) {
    return int16_t(uint16_t(uint32_t(bookKey) >> 16));
}
} // namespace MktInfoBook

// The capital-market market-by-price window's record (GetMBPInfoCM).
struct CmMbpRecord {
    uint8_t header[40];
    int16_t token; // the capital market's tokens are 16-bit
    int16_t bookType;
    int16_t tradingStatus;
    int32_t volumeTradedToday;
    int32_t lastTradedPrice;
    char netChangeIndicator;
    uint8_t reserved55;
    int32_t netPriceChange;
    int32_t lastTradeQuantity;
    int32_t lastTradeTime;
    int32_t averageTradePrice;
    uint8_t levels[100]; // the first 100 bytes of the market-by-price area
    int16_t totalBuyFlag;
    int16_t totalSellFlag;
    int32_t totals[4];
    uint8_t reserved192[2];
    int32_t highPrice;
    int32_t lowPrice;
};
static_assert(sizeof(CmMbpRecord) == 202);
static_assert(offsetof(CmMbpRecord, volumeTradedToday) == 46);
static_assert(offsetof(CmMbpRecord, netChangeIndicator) == 54);
static_assert(offsetof(CmMbpRecord, netPriceChange) == 56);
static_assert(offsetof(CmMbpRecord, levels) == 72);
static_assert(offsetof(CmMbpRecord, totalBuyFlag) == 172);
static_assert(offsetof(CmMbpRecord, totals) == 176);
static_assert(offsetof(CmMbpRecord, highPrice) == 194);

// YEAR_HIGH_LOW (10007 of the common database).
struct YearHighLowRecord {
    int32_t token;
    int32_t value4; // kept as stored
    int32_t yearHigh;
    int32_t yearLow;
};
static_assert(sizeof(YearHighLowRecord) == 16);

// INDEX_VALUE (10014 of the common database): one value of the index broadcast.
struct IndexValueRecord {
    char name[24];
    int32_t value;
    int32_t time; // host time
};
static_assert(sizeof(IndexValueRecord) == 32);

// The index name the history is asked for: text and NUL, padded.
struct IndexValueName {
    char text[28];
};

// One point of an index's history: the value and the time as seconds since 1970 (local time).
struct IndexValuePoint {
    float value;
    int32_t time;
};
static_assert(sizeof(IndexValuePoint) == 8);

// CM_MKT_INFO (10017 of the individual database): a cash-market security's closing price.
struct CmMktInfoRecord {
    char instrumentName[7]; // "EQUITY"
    char symbol[11];
    uint8_t reserved18[2];
    int32_t expiry;      // -1
    int32_t strikePrice; // -1
    int32_t token;
    int32_t portfolioUpdateTime;
    char series[4];
    int32_t underlyingClose; // hundredths
};
static_assert(sizeof(CmMktInfoRecord) == 44);
static_assert(offsetof(CmMktInfoRecord, token) == 28);
static_assert(offsetof(CmMktInfoRecord, series) == 36);

// BUY_BACK (10017 of the common database): prices in hundredths.
struct BuyBackRecord {
    int16_t buyBackId;
    char symbol[11];
    char series[3];
    double volumeToday;
    int32_t highToday;
    int32_t lowToday;
    int32_t weightedAverageToday;
    uint8_t reserved36[4];
    double previousVolume;
    int32_t previousHigh;
    int32_t previousLow;
    int32_t previousWeightedAverage;
    int32_t startDate;
    int32_t endDate;
    uint8_t reserved68[4];
};
static_assert(sizeof(BuyBackRecord) == 72);
static_assert(offsetof(BuyBackRecord, volumeToday) == 16);
static_assert(offsetof(BuyBackRecord, previousVolume) == 40);
static_assert(offsetof(BuyBackRecord, startDate) == 60);

// One price level of CCIL_MKT_INFO, stored as the asset broadcast carries it (wire order).
struct CcilLevel {
    int32_t value0;
    int32_t price;
    int32_t value8;
    int32_t reserved12;
    int32_t value16;
    int32_t value20;
};
static_assert(sizeof(CcilLevel) == 24);

// CCIL_MKT_INFO (10020 of the common database): the asset depth.
struct CcilMktInfoRecord {
    int32_t token;
    uint8_t reserved4[36];
    CcilLevel levels[10];
};
static_assert(sizeof(CcilMktInfoRecord) == 280);

// The asset market-by-price window's picture, with the levels where the asset broadcast has them.
struct AssetDepthImage {
    uint8_t header[40];
    int32_t token;
    char text44[10];
    int32_t levels[10][5];
    uint8_t reserved254[2];
    char text256[6];
};
static_assert(sizeof(AssetDepthImage) == 262);
static_assert(offsetof(AssetDepthImage, levels) == 54);
static_assert(offsetof(AssetDepthImage, text256) == 256);

#pragma pack(pop)
