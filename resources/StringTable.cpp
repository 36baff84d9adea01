#include "resources/StringTable.h"

#include "resources/StringIds.h"

#include <algorithm>

namespace StringTable {
namespace {

// Keep in ascending id order: lookups are binary searches (a test checks the order).
constexpr Entry kEntries[] = {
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
    {IDS_OPT_CA, "CA"},
    {IDS_OPT_PA, "PA"},
    {IDS_OPT_CE, "CE"},
    {IDS_OPT_PE, "PE"},
    {IDS_OPT_ALL, "ALL"},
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
    {IDS_LOAD_DATA_ERROR, "Error in Loading Data. Call Support!"},
    {IDS_PROCLI_ALL, "ALL"},
    {IDS_PROCLI_PRO, "PRO"},
    {IDS_PROCLI_CLI, "CLI"},
    {IDS_PROCLI_WHS, "WHS"},
    {IDS_SIDE_BUY, "BUY"},
    {IDS_SIDE_SELL, "SELL"},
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
    {IDS_OPENCLOSE_O, "O"},
    {IDS_OPENCLOSE_C, "C"},
    {IDS_DURATION_DAY, "DAY"},
    {IDS_DURATION_IOC, "IOC"},
    {IDS_DURATION_GTDT, "GTDT"},
    {IDS_DURATION_GTD, "GTD"},
    {IDS_DURATION_GTC, "GTC"},
    {IDS_TERMS_MF, "MF"},
    {IDS_TERMS_AON, "AON"},
    {IDS_SYMBOL_PLACEHOLDER, "SYMBOL"},
    {IDS_DATE_PLACEHOLDER, "DDMMMYYYY"},
    {IDS_QUANTITY_PLACEHOLDER, "ORD QTY"},
    {IDS_PRICE_WHOLE_ZERO, "000"},
    {IDS_ACCOUNT_PLACEHOLDER, "ACCOUNT"},
    {IDS_REMARKS_PLACEHOLDER, "REMARKS"},
    {IDS_AUCTION_VALUE_1, "1"},
    {IDS_AUCTION_VALUE_7, "7"},
    {IDS_BOOK_LIST_MT, "MT"},
    {IDS_INVALID_TRANS_CODE, "Invalid Trans Code %d received from Host. Contact Support"},
    {IDS_BOOK_MT, "MT"},
    {IDS_TITLE_ORDER_CANCELLATION, "Order Cancellation"},
    {IDS_TITLE_ORDER_MODIFICATION, "Order Modification"},
    {IDS_BRANCH_PLACEHOLDER, "BRID"},
    {IDS_USER_PLACEHOLDER, "USER"},
    {IDS_BOOK_ALL, "ALL"},
    {IDS_INSTRUMENT_PLACEHOLDER, "INSTR"},
    {IDS_SIDE_ALL, "ALL"},
    {IDS_TITLE_QUICK_CANCELLATION, "Quick Order Cancellation"},
    {IDS_MARKET_TAG_CM, "CM"},
    {IDS_MARKET_TAG_CD, "CD"},
    {IDS_STATUS1_P, "P"},
    {IDS_STATUS1_X, "X"},
    {IDS_STATUS1_O, "O"},
    {IDS_STATUS1_S, "S"},
    {IDS_FIRST_PAGE_VIEWED, "First page is being viewed."},
    {IDS_NO_OUTSTANDING_ORDERS_QUOTED, "\" No Outstanding Orders.\""},
    {IDS_INDICATOR_REJ, "REJ"},
    {IDS_INDICATOR_MOD, "MOD"},
    {IDS_INDICATOR_CXL, "CXL"},
    {IDS_OPENCLOSE_A, "A"},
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
    {IDS_PRICE_DECIMAL_ZERO, "0000000"},
    {IDS_KIND_CAPTION_ASSET_MBP, "ASSET MBP"},
    {IDS_KIND_CAPTION_MBA, "Market By Aggregate"},
    {IDS_KIND_CAPTION_TBILL_MBP, "91 Day T Bill MBP"},
    {IDS_KIND_CAPTION_OPTION_CHAIN, "Options Chain"},
    {IDS_DURATION_BOC, "BOC"},
};

} // namespace

std::span<const Entry> Entries() {
    return kEntries;
}

QByteArray Load(std::uint16_t id) {
    const auto* end = std::end(kEntries);
    const auto* it = std::lower_bound(std::begin(kEntries), end, id,
                                      [](const Entry& e, std::uint16_t key) { return e.id < key; });
    if (it == end || it->id != id) return {};
    return QByteArray(it->text);
}

QString LoadString(std::uint16_t id) {
    return QString::fromLatin1(Load(id));
}

} // namespace StringTable
