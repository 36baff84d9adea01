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

    // The words of the order texts of the message area.
    IDS_OT_OPEN = 61562,
    IDS_OT_ORDER = 61564,
    IDS_OT_NT = 61565,
    IDS_OT_SL = 61566,
    IDS_OT_BOOK_N = 61567,
    IDS_OT_BOOK_O = 61568,
    IDS_OT_BOOK_D = 61569,
    IDS_OT_BOOK_A = 61570,
    IDS_OT_ATO = 61571,
    IDS_OT_MARKET = 61573,
    IDS_OT_AT = 61574,
    IDS_OT_DAY = 61575,
    IDS_OT_GTC = 61576,
    IDS_OT_IOC = 61577,
    IDS_OT_GTD_DAYS = 61578,
    IDS_OT_GTD_DATE = 61579,
    IDS_OT_DAYS = 61580,
    IDS_OT_AON = 61581,
    IDS_OT_MF = 61583,
    IDS_OT_TP = 61585,
    IDS_OT_CP = 61586,
    IDS_OT_CLI = 61587,
    IDS_OT_PC = 61589,
    IDS_OT_REMARKS = 61590,
    IDS_OT_CONFIRMED = 61591,
    IDS_OT_REQUESTED = 61593,
    IDS_OT_REJECTED = 61595,
    IDS_OT_MT = 61603,
    IDS_OT_BUY = 61604,
    IDS_OT_SELL = 61605,
    IDS_OT_FOR = 61606,
    IDS_OT_DQ = 61607,
    IDS_OT_IN_NT_BOOK = 61610,
    IDS_OT_NT_BUY = 61611,
    IDS_OT_NT_SELL = 61612,
    IDS_OT_NT_DAY = 61613,
    IDS_OT_CP_CANCELLED = 61614,
    IDS_OT_CP_ENTERED = 61615,
    IDS_OT_CFO = 61772,
    IDS_OT_MODIFIED_BY_EXCHANGE = 61773,
    IDS_OT_MODIFIED_BY_TRADER = 61774,
    IDS_OT_MIT_TRIGGERED = 65185,
    IDS_OT_SL_TRIGGERED = 65186,
};
