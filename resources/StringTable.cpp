#include "resources/StringTable.h"

#include "resources/StringIds.h"

#include <algorithm>

namespace StringTable {
namespace {

// Keep in ascending id order: lookups are binary searches (a test checks the order).
constexpr Entry kEntries[] = {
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
    {IDS_STATUS1_P, "P"},
    {IDS_STATUS1_X, "X"},
    {IDS_STATUS1_O, "O"},
    {IDS_STATUS1_S, "S"},
    {IDS_INDICATOR_REJ, "REJ"},
    {IDS_INDICATOR_MOD, "MOD"},
    {IDS_INDICATOR_CXL, "CXL"},
    {IDS_STATUS0_P, "P"},
    {IDS_STATUS0_S, "S"},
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
