/*
 * Names the numbers by which the database calls select a record type, in one namespace for each
 * database. A type is 10000 plus the record's index, and the same index times 1000 begins its keys
 * in RecordKeys.h. The compiler sees plain integers and cannot tell the two sets apart, so a
 * constant must go with a task that has its own database open.
 */
#pragma once

// Record types of the two local databases. A number names a different record in each: the
// common database "ComZovaCDDB" has 10000 to 10021, each user's individual database 10000 to
// 10027.

#include <cstdint>

namespace ComRec {
// Index 0, so its keys have no thousands: INSTRUMENT_NAME is 7.
inline constexpr int32_t INSTRUMENT = 10000;
inline constexpr int32_t MKT_INFO = 10001;
// Index 2 gives keys from 2000 on, such as SECURITY_TOKEN, 2064.
inline constexpr int32_t SECURITY = 10002;
inline constexpr int32_t PARTICIPANT = 10003;
inline constexpr int32_t INDUSTRY = 10004;
inline constexpr int32_t SECTOR = 10005;
inline constexpr int32_t SUB_SECTOR = 10006;
inline constexpr int32_t YEAR_HIGH_LOW = 10007;
inline constexpr int32_t DB_INIT_MARK = 10008;
inline constexpr int32_t TMP_ORD_VALUE = 10009;
inline constexpr int32_t ASSET = 10010;
inline constexpr int32_t INDEX_INFO = 10011;
inline constexpr int32_t BCAST_MAP = 10012;
inline constexpr int32_t SPREAD_MARKET_INFO = 10013;
inline constexpr int32_t INDEX_VALUE = 10014;
inline constexpr int32_t FILE_REINIT_MARK = 10015;
inline constexpr int32_t CLIENT = 10016;
inline constexpr int32_t BUY_BACK = 10017;
// The same number as IdvRec::PRO_OPEN_NET_POSITION; their keys share the 18000 range too, 18031
// here and 18008 there.
inline constexpr int32_t SPD_CONTRACT = 10018;
inline constexpr int32_t DEBARRED_CLIENT = 10019;
inline constexpr int32_t CCIL_MKT_INFO = 10020;
inline constexpr int32_t CROSS_CURR_CONTRACT = 10021;
} // namespace ComRec

namespace IdvRec {
inline constexpr int32_t MESSAGE = 10000;
inline constexpr int32_t MSG_FILTER = 10001;
inline constexpr int32_t PORTFOLIO = 10002;
inline constexpr int32_t DIV_IRATE = 10003;
inline constexpr int32_t SHORT_DESC = 10004;
inline constexpr int32_t MW_LIST = 10005;
inline constexpr int32_t MW_ROW = 10006;
inline constexpr int32_t USER_STATUS = 10007;
inline constexpr int32_t ORDER_TRADE = 10008;
inline constexpr int32_t TMP_ORD_INFO = 10009;
inline constexpr int32_t SPD_ORDER = 10010;
inline constexpr int32_t EXPL = 10011;
inline constexpr int32_t GIVE_UP = 10012;
inline constexpr int32_t OPEN_NET_POSITION = 10013;
inline constexpr int32_t ORDER_ENTRY_DEFAULTS = 10014;
inline constexpr int32_t ORDER_ENTRY_LIMIT = 10015;
inline constexpr int32_t USER_PRICE_LIMIT = 10016;
inline constexpr int32_t CM_MKT_INFO = 10017;
inline constexpr int32_t PRO_OPEN_NET_POSITION = 10018;
inline constexpr int32_t SUOQL_LIMIT = 10019;
inline constexpr int32_t SUOQL_TIME = 10020;
inline constexpr int32_t INT_SEQ = 10021;
// Its keys sit at the same positions as those of ORDER_TRADE: the book key is 8062 there and 22062
// here.
inline constexpr int32_t AUCTION_ORDER_TRADE = 10022;
inline constexpr int32_t ASSET_VOL_IRATE = 10023;
inline constexpr int32_t CUM_NET_POSITION = 10024;
inline constexpr int32_t TRANSACTION_COST = 10025;
inline constexpr int32_t UNIQUE_SEQ_NO = 10026;
} // namespace IdvRec
