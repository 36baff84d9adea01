#pragma once

#include <cstdint>

// Ids of the string table (resources/StringTable.cpp holds the texts). Grouped by use.
enum StringId : std::uint16_t {
    // Month abbreviations; the month m (1-12) is IDS_MONTH_BASE + m.
    IDS_MONTH_BASE = 61243,
    IDS_MONTH_JAN = 61244,
    IDS_MONTH_FEB = 61245,
    IDS_MONTH_MAR = 61246,
    IDS_MONTH_APR = 61247,
    IDS_MONTH_MAY = 61248,
    IDS_MONTH_JUN = 61249,
    IDS_MONTH_JUL = 61250,
    IDS_MONTH_AUG = 61251,
    IDS_MONTH_SEP = 61252,
    IDS_MONTH_OCT = 61253,
    IDS_MONTH_NOV = 61254,
    IDS_MONTH_DEC = 61255,

    // Notes across a market-watch row whose contract cannot be traded.
    IDS_MW_EXPELLED = 61519,
    IDS_MW_SUSPENDED = 61520,

    // Market types: "ALL", the long names, "L" and the one-letter names.
    IDS_MKT_ALL = 61537,
    IDS_MKT_NORMAL = 61538,
    IDS_MKT_ODDLOT = 61539,
    IDS_MKT_RETDEBT = 61540,
    IDS_MKT_AUCTION = 61541,
    IDS_MKT_ALL_LETTER = 61542,
    IDS_MKT_NORMAL_LETTER = 61543,
    IDS_MKT_ODDLOT_LETTER = 61544,
    IDS_MKT_RETDEBT_LETTER = 61545,
    IDS_MKT_AUCTION_LETTER = 61546,

    // Two-letter book-type codes.
    IDS_BOOK_RL = 61554,
    IDS_BOOK_ST = 61555,
    IDS_BOOK_OL = 61556,
    IDS_BOOK_RD = 61557,
    IDS_BOOK_AU = 61558,
    IDS_BOOK_SL = 61559,
    IDS_BOOK_NT = 61560,
    IDS_BOOK_MT = 61741,

    // Placeholder shown in an expiry field that has no date.
    IDS_DATE_PLACEHOLDER = 61647,

    // Host replies.
    IDS_INVALID_TRANS_CODE = 61684,

    // What followed an order state, in the order status windows.
    IDS_INDICATOR_REJ = 65110,
    IDS_INDICATOR_MOD = 65111,
    IDS_INDICATOR_CXL = 65112,

    // Captions of the window kinds with colours. Kinds 0 to 13 are IDS_KIND_CAPTION_BASE + kind.
    IDS_KIND_CAPTION_BASE = 61334,
    IDS_KIND_CAPTION_ORDER = 65126,
    IDS_KIND_CAPTION_TRADE = 65127,
    IDS_KIND_CAPTION_OUTSTANDING = 65128,
    IDS_KIND_CAPTION_OUTSTANDING2 = 65129,
    IDS_KIND_CAPTION_ORDER_STATUS = 65130,
    IDS_KIND_CAPTION_SPD_ORDER_STATUS = 65131,
    IDS_KIND_CAPTION_PREV_TRADES = 65132,
    IDS_KIND_CAPTION_PREV_TRADES2 = 65133,
    IDS_KIND_CAPTION_ACTIVITY_LOG = 65134,
    IDS_KIND_CAPTION_ACTIVITY_LOG2 = 65135,
    IDS_KIND_CAPTION_MULTILEG = 65136,
    IDS_KIND_CAPTION_SNAP_QUOTE = 65137,
    IDS_KIND_CAPTION_SPD_OUTSTANDING = 65138,
    IDS_KIND_CAPTION_SPD_ACTIVITY_LOG = 65141,
    IDS_KIND_CAPTION_AUCTION_INQ = 65192,
    IDS_KIND_CAPTION_AUCTION_INQ2 = 65193,
    IDS_KIND_CAPTION_ASSET_MBP = 65330,
    IDS_KIND_CAPTION_MBA = 65365,
    IDS_KIND_CAPTION_TBILL_MBP = 65393,
    IDS_KIND_CAPTION_OPTION_CHAIN = 65401,

    // Market status letters, mode 1 and mode 0.
    IDS_STATUS1_P = 65084,
    IDS_STATUS1_X = 65085,
    IDS_STATUS1_O = 65086,
    IDS_STATUS1_S = 65087,
    IDS_STATUS0_P = 65183,
    IDS_STATUS0_S = 65184,

    // The logon exchange.
    IDS_ENTER_DEALER_ID = 169,
    IDS_LOCAL_DB_UPDATED = 180,
    IDS_UPDATING_LOCAL_DB = 181,
    IDS_MARKET_STATUS_CHANGING = 183,
    IDS_UPDATING_SECURITY_STATUS = 8592,
    IDS_NO_BROADCAST_CIRCUIT = 61761,
    // Message area: the machine field of a message line's prefix, and the categories of the
    // online filter (capital market 61448 to 61455, currency derivatives 65303 to 65313; 65314
    // ends the derivatives range and names no category), "TMD" after both.
    IDS_CM_CATEGORY_FIRST = 61448,
    IDS_MACHINE_PREFIX = 61478,
    IDS_CD_CATEGORY_FIRST = 65303,
    IDS_CD_CATEGORY_END = 65314,
    IDS_CATEGORY_TMD = 65387,

    // Paging the outstanding-order books: no further contract or page that way.
    IDS_END_OF_LIST = 61235,
    IDS_FIRST_PAGE_VIEWED = 65088,
    IDS_NO_OUTSTANDING_ORDERS_QUOTED = 65090,

    // The broadcast store windows: an index broadcast without records.
    IDS_INDEX_BCAST_ERROR = 61445,
};
