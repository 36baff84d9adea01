/*
 * Holds the program's texts in one constant array sorted by id and answers each lookup with a
 * binary search over it. A caller passes an id to Load for the bytes or to LoadString for a
 * QString; LoadString goes through Load, so both treat an unknown id alike, as empty text and not
 * as an error. Some ids are computed, such as a base plus a month or a window kind, so the numbers
 * in StringIds.h and the rows here have to move together. Nothing is changed at run time, so no
 * call has to come before another.
 */
#include "resources/StringTable.h"

#include "resources/StringIds.h"

#include <algorithm>

namespace StringTable {
namespace {

// Keep in ascending id order: lookups are binary searches (a test checks the order).
constexpr Entry kEntries[] = {
    // The logon exchange.
    {IDS_ENTER_DEALER_ID, "Please enter the Dealer Id"},
    {IDS_LOCAL_DB_UPDATED, "Local Database Updation Complete"},
    {IDS_UPDATING_LOCAL_DB, "Updating Local Database..."},
    {IDS_MARKET_STATUS_CHANGING, "Market Status is changing. Cannot logon for sometime."},
    {IDS_UPDATING_SECURITY_STATUS, "Updating Security Status..."},
    {IDS_END_OF_LIST, "End of list."},
    {IDS_MONTH_JAN, "JAN"},
    {IDS_MONTH_FEB, "FEB"},
    {IDS_MONTH_MAR, "MAR"},
    {IDS_MONTH_APR, "APR"},
    {IDS_MONTH_MAY, "MAY"},
    {IDS_MONTH_JUN, "JUN"},
    {IDS_MONTH_JUL, "JUL"},
    {IDS_MONTH_AUG, "AUG"},
    {IDS_MONTH_SEP, "SEP"},
    {IDS_MONTH_OCT, "OCT"},
    {IDS_MONTH_NOV, "NOV"},
    {IDS_MONTH_DEC, "DEC"},
    {IDS_KIND_CAPTION_BASE, "Frame"},
    {IDS_KIND_CAPTION_BASE + 1, "Logon Screen"},
    {IDS_KIND_CAPTION_BASE + 2, "CMTicker"},
    {IDS_KIND_CAPTION_BASE + 3, "CDTicker"},
    {IDS_KIND_CAPTION_BASE + 4, "Message Window"},
    {IDS_KIND_CAPTION_BASE + 5, "Market By Price"},
    {IDS_KIND_CAPTION_BASE + 6, "Asset Window"},
    {IDS_KIND_CAPTION_BASE + 7, "Market Watch"},
    {IDS_KIND_CAPTION_BASE + 8, "Spread Market By Price"},
    {IDS_KIND_CAPTION_BASE + 9, "Common Inquiry"},
    {IDS_KIND_CAPTION_BASE + 10, "Full Message Display"},
    {IDS_KIND_CAPTION_BASE + 11, "Market Inquiry"},
    {IDS_KIND_CAPTION_BASE + 12, "Market By Order"},
    {IDS_KIND_CAPTION_BASE + 13, "Index Graph"},
    {IDS_INDEX_BCAST_ERROR, "Error in Index Broadcast"},
    {IDS_CM_CATEGORY_FIRST, "SYS"},
    {IDS_CM_CATEGORY_FIRST + 1, "AUC"},
    {IDS_CM_CATEGORY_FIRST + 2, "AUI"},
    {IDS_CM_CATEGORY_FIRST + 3, "LIS"},
    {IDS_CM_CATEGORY_FIRST + 4, "ORD"},
    {IDS_CM_CATEGORY_FIRST + 5, "OTH"},
    {IDS_CM_CATEGORY_FIRST + 6, "SPD"},
    {IDS_CM_CATEGORY_FIRST + 7, "TRD"},
    {IDS_MACHINE_PREFIX, "M/C :"},
    {IDS_MW_EXPELLED, "EXPELLED"},
    {IDS_MW_SUSPENDED, "SUSPENDED"},
    {IDS_MKT_ALL, "ALL"},
    {IDS_MKT_NORMAL, "NORMAL"},
    {IDS_MKT_ODDLOT, "ODDLOT"},
    {IDS_MKT_RETDEBT, "RETDEBT"},
    {IDS_MKT_AUCTION, "AUCTION"},
    {IDS_MKT_ALL_LETTER, "L"},
    {IDS_MKT_NORMAL_LETTER, "N"},
    {IDS_MKT_ODDLOT_LETTER, "O"},
    {IDS_MKT_RETDEBT_LETTER, "D"},
    {IDS_MKT_AUCTION_LETTER, "A"},
    {IDS_BOOK_RL, "RL"},
    {IDS_BOOK_ST, "ST"},
    {IDS_BOOK_OL, "OL"},
    {IDS_BOOK_RD, "RD"},
    {IDS_BOOK_AU, "AU"},
    {IDS_BOOK_SL, "SL"},
    {IDS_BOOK_NT, "NT"},
    {IDS_DATE_PLACEHOLDER, "DDMMMYYYY"},
    {IDS_INVALID_TRANS_CODE, "Invalid Trans Code %d received from Host. Contact Support"},
    {IDS_BOOK_MT, "MT"},
    {IDS_NO_BROADCAST_CIRCUIT, "Unable to connect to Broadcast Circuit"},
    {IDS_STATUS1_P, "P"},
    {IDS_STATUS1_X, "X"},
    {IDS_STATUS1_O, "O"},
    {IDS_STATUS1_S, "S"},
    {IDS_FIRST_PAGE_VIEWED, "First page is being viewed."},
    {IDS_NO_OUTSTANDING_ORDERS_QUOTED, "\" No Outstanding Orders.\""},
    {IDS_INDICATOR_REJ, "REJ"},
    {IDS_INDICATOR_MOD, "MOD"},
    {IDS_INDICATOR_CXL, "CXL"},
    {IDS_KIND_CAPTION_ORDER, "Order Window"},
    {IDS_KIND_CAPTION_TRADE, "Trade Window"},
    {IDS_KIND_CAPTION_OUTSTANDING, "Outstanding Orders"},
    {IDS_KIND_CAPTION_OUTSTANDING2, "Secondary Outstanding Orders"},
    {IDS_KIND_CAPTION_ORDER_STATUS, "Order Status"},
    {IDS_KIND_CAPTION_SPD_ORDER_STATUS, "Spread Order Status"},
    {IDS_KIND_CAPTION_PREV_TRADES, "Previous Trades"},
    {IDS_KIND_CAPTION_PREV_TRADES2, "Secondary Previous Trades"},
    {IDS_KIND_CAPTION_ACTIVITY_LOG, "Activity Log "},
    {IDS_KIND_CAPTION_ACTIVITY_LOG2, "Secondary Activity Log "},
    {IDS_KIND_CAPTION_MULTILEG, "MultiLeg-Order Window"},
    {IDS_KIND_CAPTION_SNAP_QUOTE, "Snap Quote"},
    {IDS_KIND_CAPTION_SPD_OUTSTANDING, "Spread Outstanding Orders"},
    {IDS_KIND_CAPTION_SPD_ACTIVITY_LOG, "Spread Activity Log Details"},
    {IDS_STATUS0_P, "P"},
    {IDS_STATUS0_S, "S"},
    {IDS_KIND_CAPTION_AUCTION_INQ, "Auction Inquiry "},
    {IDS_KIND_CAPTION_AUCTION_INQ2, "Secondary Auction Inquiry"},
    {IDS_CD_CATEGORY_FIRST, "SYS"},
    {IDS_CD_CATEGORY_FIRST + 1, "ORD"},
    {IDS_CD_CATEGORY_FIRST + 2, "OTH"},
    {IDS_CD_CATEGORY_FIRST + 3, "SPD"},
    {IDS_CD_CATEGORY_FIRST + 4, "TRD"},
    {IDS_CD_CATEGORY_FIRST + 5, "SPR"},
    {IDS_CD_CATEGORY_FIRST + 6, "VFZ"},
    {IDS_CD_CATEGORY_FIRST + 7, "PFZ"},
    {IDS_CD_CATEGORY_FIRST + 8, "PRT"},
    {IDS_CD_CATEGORY_FIRST + 9, "MWL"},
    {IDS_CD_CATEGORY_FIRST + 10, "MAR"},
    {IDS_KIND_CAPTION_ASSET_MBP, "ASSET MBP"},
    {IDS_KIND_CAPTION_MBA, "Market By Aggregate"},
    {IDS_CATEGORY_TMD, "TMD"},
    {IDS_KIND_CAPTION_TBILL_MBP, "91 Day T Bill MBP"},
    {IDS_KIND_CAPTION_OPTION_CHAIN, "Options Chain"},
};

} // namespace

// The span views the array itself and copies nothing. It stays valid for the whole run because the
// array has static storage.
std::span<const Entry> Entries() {
    return kEntries;
}

QByteArray Load(std::uint16_t id) {
    const auto* end = std::end(kEntries);
    // Finds the first row whose id is not below the wanted one, which need not be a match. Id
    // 61246 lands on its own row, "MAR"; id 61243, the base of the months, has no row and lands on
    // 61244, "JAN".
    const auto* it = std::lower_bound(std::begin(kEntries), end, id,
                                      [](const Entry& e, std::uint16_t key) { return e.id < key; });
    // The test against the end has to come first: an id above the last row's 65401 leaves `it` one
    // past the array, where nothing may be read. The second test turns away a neighbour's row, as
    // with 61243 above.
    if (it == end || it->id != id) return {};
    // Copies the text, so a caller may change or extend its result without touching the table. The
    // text comes back as stored: trailing spaces stay, and a "%d" is still there for the caller to
    // fill.
    return QByteArray(it->text);
}

// Latin-1 turns each byte into exactly one character, so the conversion cannot fail. An id without
// a row gives an empty string.
QString LoadString(std::uint16_t id) {
    return QString::fromLatin1(Load(id));
}

} // namespace StringTable
