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

    // Market status letters, mode 1 and mode 0.
    IDS_STATUS1_P = 65084,
    IDS_STATUS1_X = 65085,
    IDS_STATUS1_O = 65086,
    IDS_STATUS1_S = 65087,
    IDS_STATUS0_P = 65183,
    IDS_STATUS0_S = 65184,
};
