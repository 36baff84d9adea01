#pragma once

// Key constants of the two local databases: record index x 1000 + the key's position after the
// record's data fields. Like the record types, a number names a key of one database only.

#include <cstdint>

namespace ComKey {
inline constexpr int32_t INSTRUMENT_NAME = 7;
inline constexpr int32_t INSTRUMENT_ID = 8;
inline constexpr int32_t INSTRUMENT_UPDT = 9;

inline constexpr int32_t SECURITY_TOKEN = 2064;
inline constexpr int32_t SECURITY_UPDT = 2065;
inline constexpr int32_t SECURITY_CONTRACT = 2066;
inline constexpr int32_t SECURITY_ASSET = 2067;
inline constexpr int32_t SECURITY_KEY8 = 2068;
inline constexpr int32_t SECURITY_SYMBOL_SERIES = 2069;
inline constexpr int32_t SECURITY_NAME = 2071;
inline constexpr int32_t SECURITY_CODE = 2072;

inline constexpr int32_t PARTICIPANT_MKT_ID = 3006;
inline constexpr int32_t PARTICIPANT_MKT_UPDT = 3007;
} // namespace ComKey

namespace IdvKey {
inline constexpr int32_t DIV_IRATE_TOKEN = 3003;

// Order, trade and spread order records.
inline constexpr int32_t ORDER_TRADE_BOOK = 8062;
inline constexpr int32_t ORDER_TRADE_INDEXB = 8063;
inline constexpr int32_t ORDER_TRADE_ACTIVITY = 8064;
inline constexpr int32_t ORDER_TRADE_TRADES = 8065;
inline constexpr int32_t ORDER_TRADE_INDEXG = 8066;
inline constexpr int32_t ORDER_TRADE_SLBOOK = 8067;
inline constexpr int32_t ORDER_TRADE_FILLNO = 8068;
inline constexpr int32_t ORDER_TRADE_CMBOOK = 8069;
inline constexpr int32_t ORDER_TRADE_INDEXL = 8070;
inline constexpr int32_t ORDER_TRADE_VLIST = 8071;
inline constexpr int32_t ORDER_TRADE_ACCOUNT = 8072;
inline constexpr int32_t ORDER_TRADE_TRDDATA = 8073;
inline constexpr int32_t ORDER_TRADE_STATUS_KIND = 8074;
inline constexpr int32_t SPD_ORDER_LEGS = 10086;
inline constexpr int32_t SPD_ORDER_INDEXB = 10087;
inline constexpr int32_t SPD_ORDER_BOOK = 10088;
} // namespace IdvKey

// Keys of the logon reference records.
namespace ComKey {
inline constexpr int32_t ASSET_NAME = 10016;
inline constexpr int32_t ASSET_TOKEN = 10017;
inline constexpr int32_t ASSET_UPDT = 10018;

inline constexpr int32_t INDEX_INFO_NAME = 11017;
inline constexpr int32_t INDEX_INFO_NO = 11018;
inline constexpr int32_t INDEX_INFO_UPDT = 11019;

inline constexpr int32_t BCAST_MAP_NAME = 12004;
inline constexpr int32_t BCAST_MAP_INDEX = 12005;

inline constexpr int32_t SPD_CONTRACT_TOKENS = 18031;
inline constexpr int32_t SPD_CONTRACT_LEGS = 18033;
inline constexpr int32_t SPD_CONTRACT_NAME = 18034;
inline constexpr int32_t SPD_CONTRACT_TOKEN2 = 18035;

inline constexpr int32_t CROSS_CURR_CONTRACT_TOKENS = 21015;
inline constexpr int32_t CROSS_CURR_CONTRACT_SYMBOL = 21017;
inline constexpr int32_t CROSS_CURR_CONTRACT_NAME = 21018;
} // namespace ComKey

namespace IdvKey {
inline constexpr int32_t GIVE_UP_TRADE = 12022;
inline constexpr int32_t GIVE_UP_LIST = 12023;

inline constexpr int32_t EXPL_NO = 11021;
inline constexpr int32_t EXPL_PROCLI = 11022;
inline constexpr int32_t EXPL_PRO = 11023;
inline constexpr int32_t EXPL_ACCNO = 11024;
} // namespace IdvKey

// Keys of the temporary order values, the index-composition store, the portfolios, the short
// descriptors, the market-watch store and the volatility and rate settings.
namespace ComKey {
inline constexpr int32_t INDUSTRY_KEY = 4006;
inline constexpr int32_t SECTOR_KEY = 5003;
inline constexpr int32_t SUB_SECTOR_KEY = 6004;
inline constexpr int32_t TMP_ORD_VALUE_TOKEN = 9009;
} // namespace ComKey

namespace IdvKey {
inline constexpr int32_t PORTFOLIO_NAME_TOKEN = 2006;
inline constexpr int32_t PORTFOLIO_NAME = 2007;
inline constexpr int32_t PORTFOLIO_UPDT = 2008;
inline constexpr int32_t SHORT_DESC_TEXT = 4003;
inline constexpr int32_t SHORT_DESC_NO = 4004;
inline constexpr int32_t SHORT_DESC_TOKEN = 4005;
inline constexpr int32_t MW_LIST_KEY = 5006;
inline constexpr int32_t MW_ROW_KEY = 6041;
inline constexpr int32_t ASSET_VOL_IRATE_TYPE_TOKEN = 23006;
} // namespace IdvKey

// Keys of the order-entry support records: client master and debarred clients, price limits,
// SUOQL limits, transaction costs and the auction book's order and trade records.
namespace ComKey {
inline constexpr int32_t CLIENT_ACC_NAME = 16006;
inline constexpr int32_t CLIENT_ACC_MEMBER = 16007;
inline constexpr int32_t DEBARRED_CLIENT_ACC_NAME = 19006;
inline constexpr int32_t DEBARRED_CLIENT_ACC_MEMBER = 19007;
} // namespace ComKey

namespace IdvKey {
inline constexpr int32_t ORDER_ENTRY_LIMIT_CONTRACT = 15013;
inline constexpr int32_t USER_PRICE_LIMIT_INSTR = 16007;
inline constexpr int32_t USER_PRICE_LIMIT_SIDE = 16008;
inline constexpr int32_t SUOQL_LIMIT_SYMBOL = 19005;
inline constexpr int32_t AUCTION_ORDER_TRADE_INDEXB = 22063;
inline constexpr int32_t AUCTION_ORDER_TRADE_TRADES = 22065;
inline constexpr int32_t AUCTION_ORDER_TRADE_INDEXG = 22066;
inline constexpr int32_t AUCTION_ORDER_TRADE_FILLNO = 22068;
inline constexpr int32_t AUCTION_ORDER_TRADE_CMBOOK = 22069;
inline constexpr int32_t AUCTION_ORDER_TRADE_INDEXL = 22070;
inline constexpr int32_t TRANSACTION_COST_INSTRUMENT = 25017;
} // namespace IdvKey

// Keys of the message records and the message sequence record.
namespace IdvKey {
inline constexpr int32_t MESSAGE_TIME = 24;
inline constexpr int32_t MESSAGE_CODE = 25;
inline constexpr int32_t MESSAGE_SEQ = 27;
inline constexpr int32_t MESSAGE_STREAM_SEQ = 29;
inline constexpr int32_t INT_SEQ_KEY = 21003;
} // namespace IdvKey

// Keys of the market-info, year high-low, spread market, index value, closing price, buy-back
// and asset depth records.
namespace ComKey {
inline constexpr int32_t MKT_INFO_TOKEN_BOOK = 1046;
inline constexpr int32_t MKT_INFO_TOKEN = 1047;
inline constexpr int32_t YEAR_HIGH_LOW_TOKEN = 7004;
inline constexpr int32_t SPREAD_MARKET_TOKENS = 13023;
inline constexpr int32_t INDEX_VALUE_KEY = 14003;
inline constexpr int32_t BUY_BACK_ID = 17013;
inline constexpr int32_t CCIL_MKT_INFO_TOKEN = 20008;
} // namespace ComKey

namespace IdvKey {
inline constexpr int32_t CM_MKT_INFO_TOKEN = 17008;
} // namespace IdvKey

// Keys of the outstanding-order books of the auction book.
namespace IdvKey {
inline constexpr int32_t AUCTION_ORDER_TRADE_BOOK = 22062;
inline constexpr int32_t AUCTION_ORDER_TRADE_SLBOOK = 22067;
} // namespace IdvKey

// Keys of the opening-position records.
namespace IdvKey {
inline constexpr int32_t OPEN_NET_POSITION_KEY = 13008;
inline constexpr int32_t PRO_OPEN_NET_POSITION_KEY = 18008;
} // namespace IdvKey
