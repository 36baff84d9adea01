#pragma once

// The market watch's numbers and tables: limits, timers, the five row data words, row kinds,
// the 36 columns with their titles, tips, display types, alignments, widths and editors, and the
// texts the market watch shows.

#include <cstdint>

namespace MW {

// The id AssignMarketWatchId gets when the user's five market watches are all taken.
inline constexpr int kRegistryFull = 100;

// Rows: at most 500 hold contracts. The grid starts with 100 rows (or the recorded count
// rounded up to a step) and grows by a step while its last row's position is below 476.
inline constexpr int kMaxRows = 500;
inline constexpr int kLastRowPosition = 499; // of a contract put into a row
inline constexpr int kGrowBelow = 476;
inline constexpr int kGrowStep = 25;
inline constexpr int kInitialRows = 100;

// The grid: control id, columns, data words per row, the option word and the second font's
// height difference.
inline constexpr int kGridId = 500;
inline constexpr int kColumnCount = 36;
inline constexpr int kRowDataWords = 5;
inline constexpr std::uint32_t kGridOptions = 0xE74F79BF;
inline constexpr int kGridFontOffset = 5;
inline constexpr int kHighlightTicks = 3;

// Timers: the change marks age on 1700; 1800 paces the quote requests.
inline constexpr unsigned kAgeTimer = 1700;
inline constexpr unsigned kAgeTimerMs = 3700;
inline constexpr unsigned kQuoteTimer = 1800;

// The market watch's window id: its kind times 1000.
inline constexpr int kWindowId = 7000;

// The five row data words.
namespace Word {
inline constexpr int Token = 0;    // contract, first leg or asset token; 0 = empty row
inline constexpr int Flags = 1;    // kind, status, expelled flag, announced bit
inline constexpr int Second = 2;   // a contract's asset token or the second leg's token
inline constexpr int Decimals = 3; // the row's price decimals (the grid reads it)
inline constexpr int LegType = 4;  // 1 to 3 of a spread or combination row
} // namespace Word

// Fields of word 1.
inline constexpr std::uint32_t kKindMask = 0xF;
inline constexpr int kStatusShift = 4;
inline constexpr int kExpelledShift = 8;
inline constexpr std::uint32_t kNibble = 0xF;
inline constexpr std::uint32_t kAnnounced = 0x80000000u; // the store window has the row

// Row kinds: the market-type codes.
namespace Kind {
inline constexpr int Empty = 0;
inline constexpr int Contract = 1;
inline constexpr int Spread = 5;
inline constexpr int Asset = 6;
inline constexpr int CrossCurrency = 7;
} // namespace Kind

// Security status of a suspended contract.
inline constexpr int kSuspended = 3;

// Tokens: up to 1000 assets and capital-market contracts, from 1001 derivatives contracts.
inline constexpr int32_t kLastAssetToken = 1000;
inline constexpr int32_t kFirstDerivativeToken = 1001;

// Prices travel in units of 1e-7; changes show 2 decimals, greeks 4.
inline constexpr double kPriceUnit = 1e-7;
inline constexpr int kChangeDecimals = 2;
inline constexpr int kGreekDecimals = 4;

// The cells a broadcast changes are painted together, up to this many.
inline constexpr int kBroadcastPaintQueue = 200;
// While broadcasts come faster than this frame (milliseconds), the cells they change are painted
// at most once a frame; a broadcast after a quiet frame is painted at once.
inline constexpr int kBroadcastPaintFrame = 10;
// The bytes of one currency-derivatives market-picture record (7208).
inline constexpr int kPictureRecord = 214;

// Columns.
constexpr bool IsColumn(int column) {
    return column >= 0 && column < kColumnCount;
}
namespace Col {
inline constexpr int Instrument = 0;
inline constexpr int Symbol = 1;
inline constexpr int Expiry = 2;
inline constexpr int Strike = 3;
inline constexpr int OptionType = 4;
inline constexpr int CaLevel = 5;
inline constexpr int MatchType = 6;
inline constexpr int ValueDate = 7;
inline constexpr int UpdateIndicator = 8;
inline constexpr int BuyVolume = 9;
inline constexpr int BuyYield = 10;
inline constexpr int BuyPrice = 11;
inline constexpr int SellPrice = 12;
inline constexpr int SellYield = 13;
inline constexpr int SellVolume = 14;
inline constexpr int Ltp = 15;
inline constexpr int LtpYield = 16;
inline constexpr int UserBuyQty = 17;
inline constexpr int UserSellQty = 18;
inline constexpr int Spread = 19;
inline constexpr int MoneyIndicator = 20;
inline constexpr int TradedQuantity = 21;
inline constexpr int LtpIndicator = 22;
inline constexpr int PercentChange = 23;
inline constexpr int PriceChange = 24;
inline constexpr int ContractOi = 25;
inline constexpr int UnderlyingOi = 26;
inline constexpr int HighPrice = 27;
inline constexpr int LowPrice = 28;
inline constexpr int CostOfCarry = 29;
inline constexpr int Iv = 30;
inline constexpr int Delta = 31;
inline constexpr int Rho = 35;
} // namespace Col

// Display types of the columns; price columns take the second font's type while the enlarged
// price font is on.
inline constexpr int kTypePrice = -1; // in the column table: one of the two below
inline constexpr int kTypeNumber = 2;
inline constexpr int kTypeLargePrice = 7;

enum class Align : std::uint8_t { Left, Right, Centre };

struct Column {
    const char* title;
    const char* tip; // null: none
    int type;        // display type, or kTypePrice
    Align align;
};

// The column layout a theme saves for a new market watch.
inline constexpr char kDefaultLayout[] =
    "0:20,1:56,2:83,3:35,4:71,5:41,6:26,7:23,8:23,9:40,10:59,11:61,12:55,13:60,14:39,15:70,16:"
    "23,17:34,18:52,19:52,20:0,21:39,22:66,23:59,24:65,25:58,26:41,27:33,28:0,29:0,30:46";

// In-place editors of a row.
inline constexpr int kSymbolChars = 10;
inline constexpr int kStrikeChars = 11;
inline constexpr int kCaLevelChars = 2;
inline constexpr char kOptionTypes[] = "CA\nCE\nPA\nPE";
// What the row editors show until something is typed, and the widths of short-descriptor entry.
inline constexpr char kSymbolPlaceholder[] = "Symbol";
inline constexpr char kExpiryPlaceholder[] = "DDMMMYYYY";
inline constexpr char kStrikePlaceholder[] = "STRIKE";
inline constexpr char kStrikeText[] = "Strike";
inline constexpr char kOptionPlaceholder[] = "CA";
inline constexpr char kCaLevelPlaceholder[] = "0";
inline constexpr char kExpiryClose[] = "14:30:00";
inline constexpr int kShortDescChars = 15;
inline constexpr int kShortDescRight = 360;
// Instrument ids: cash up to 100, futures up to 1000, options above.
inline constexpr int kLastCashInstrument = 100;
inline constexpr int kLastFuturesInstrument = 1000;

// The contract-descriptor popup: its height and its layout kinds.
inline constexpr int kDescriptorHeight = 65;
inline constexpr int kDescriptorContractLayout = 1;
inline constexpr int kDescriptorSpreadLayout = 5;

// Registry values.
inline constexpr char kDefaultColumnsValue[] = "MWColSettingsDefault";
inline constexpr char kUserColumnsValue[] = "MWColSettingsUser-MW%1";
inline constexpr char kGridLinesValue[] = "MWGridSettings-MW%1";
inline constexpr char kContainerValue[] = "MW_CONTAINER";
inline constexpr char kPaneValue[] = "MW%1";
inline constexpr char kContainerDefault[] = "1,111,802,567|0| |1|0|";
inline constexpr char kPriceFontValue[] = "MarketWatchPriceFont";

// Files: the marker of saved settings and the store file of a market.
inline constexpr char kTempFile[] = "\\MWTemp.dat";

// Texts.
inline constexpr char kCaption[] = "ZOVA-CDS";
inline constexpr char kFrameTitle[] = "Market Watch";
inline constexpr char kNameFormat[] = "MW%1";
inline constexpr char kNoSecurity[] = "Security Does Not Exist ";
inline constexpr char kRowLimit[] = "Cannot Add Rows To this Market watch";
inline constexpr char kMoreRowsLimit[] = "Cannot Add More Rows To this Market watch";
inline constexpr char kAlreadySetUp[] = "Security Already Set Up";
inline constexpr char kSpreadAlreadySetUp[] =
    "Spread contract already set up in this Market Watch!";
inline constexpr char kCrossAlreadySetUp[] =
    "Cross Currency Contract already set up in this Market Watch!";
inline constexpr char kNoShortDescriptor[] = "Short Descriptor Does Not Exist";
inline constexpr char kPanesFull[] =
    "Maximum Number of Panes possible have already been created !!";
inline constexpr char kAgeTimerFailed[] = "Couldn't initialize random MW update timer!";
inline constexpr char kQuoteTimerFailed[] = "Couldn't initialize  MW refresh timer!";
inline constexpr char kQuoteTimerNotKilled[] = "Couldn't Kill  MW refresh timer!";

} // namespace MW
