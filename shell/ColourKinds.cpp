/*
 * Holds the fixed table that gives each window kind its caption, block size and default colours,
 * and answers lookups on it by kind. Table rows refer by span to static colour lists, and a
 * compile-time check makes sure these fit their blocks. Separate lists of kind numbers set the
 * order or choice of kinds for other code. Two system colours stand in the lists as markers until
 * Resolve swaps them for palette values.
 */
#include "shell/ColourKinds.h"

#include "resources/StringIds.h"
#include "shell/WindowKinds.h"

#include <QApplication>
#include <QPalette>

#include <algorithm>
#include <array>

namespace ColourKinds {
namespace {

using win::COLORREF;
using win::RGB;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(100, 150, 0);
constexpr COLORREF kCream = RGB(255, 255, 100);
constexpr COLORREF kSalmon = RGB(255, 150, 100);

// A colour's position in these lists is its index in the kind's block, so inserting or reordering
// an entry changes which item it colours. A list may be shorter than its block: kSnapQuote has two
// colours for a block of seven (28 bytes).
constexpr COLORREF kMainFrame[] = {kBlack};
constexpr COLORREF kLogon[] = {RGB(165, 164, 143), kWhite};
constexpr COLORREF kTicker[] = {RGB(0, 0, 128), RGB(255, 255, 0), RGB(0, 255, 64)};
constexpr COLORREF kMessage[] = {kBlack, RGB(255, 146, 100)};
constexpr COLORREF kMBP[] = {kGreen, kWhite, kBlue, kRed, kWhite, kWhite, kSalmon, kWhite};
constexpr COLORREF kAsset[] = {
    RGB(200, 100, 50), kCream, kBlue, kRed, kWhite, kWhite, kBlack, kWhite};
// Ten colours for a block of eleven (44 bytes). Indexes 7 to 9 are markers with the high bit set,
// which no RGB value has, so they cannot be mistaken for a real colour.
constexpr COLORREF kMarketWatch[] = {kBlack,
                                     kWhite,
                                     kBlue,
                                     kRed,
                                     kWhite,
                                     kWhite,
                                     RGB(240, 0, 240),
                                     kSysHighlight,
                                     kSysHighlightText,
                                     kSysHighlight};
constexpr COLORREF kSpreadMBP[] = {RGB(0, 0, 100), kWhite, RGB(205, 255, 255), kBlack};
constexpr COLORREF kComInquiry[] = {kGreen, kBlack, kCream, kBlack};
constexpr COLORREF kFullMessage[] = {kBlue, kWhite, kWhite};
constexpr COLORREF kMktInquiry[] = {RGB(225, 225, 225), kBlue, kBlack};
constexpr COLORREF kMBO[] = {RGB(150, 0, 155), kWhite, kBlue,   kRed,
                             kWhite,           kWhite, kSalmon, kWhite};
constexpr COLORREF kIndexGraph[] = {kBlack, kWhite, kBlack, kBlack, kWhite};
constexpr COLORREF kOrder[] = {RGB(6, 6, 152), kWhite, RGB(178, 45, 4), kWhite,
                               kWhite,         kRed,   kWhite,          kRed};
constexpr COLORREF kMultiLeg[] = {RGB(22, 225, 225), kBlack, kWhite, kRed};
constexpr COLORREF kTrade[] = {RGB(6, 6, 152), kWhite, RGB(178, 45, 4), kWhite, kWhite, kRed};
constexpr COLORREF kOutstanding[] = {RGB(140, 110, 90), kWhite, kCream, kBlack};
constexpr COLORREF kSnapQuote[] = {kGreen, kBlack};
constexpr COLORREF kSpdOutstanding[] = {RGB(0, 0, 100), kWhite};
constexpr COLORREF kPrevTrades[] = {RGB(50, 110, 110), kWhite, kCream, kBlack};
constexpr COLORREF kActivityLog[] = {kGreen, kBlack, kCream, kBlack};
constexpr COLORREF kSpdActivityLog[] = {kGreen, kBlack, kCream};
constexpr COLORREF kOrderStatus[] = {RGB(244, 164, 211), kBlack, kWhite, kBlack};
constexpr COLORREF kSpdOrderStatus[] = {RGB(176, 178, 4), kBlack, kWhite, kBlack};
constexpr COLORREF kAuctionInquiry[] = {kGreen, kBlack, kCream, kBlack};
constexpr COLORREF kAssetMBP[] = {RGB(164, 164, 0), kWhite, kBlue,   kRed,
                                  kWhite,           kWhite, kSalmon, kWhite};
constexpr COLORREF kMBA[] = {kGreen, kWhite, kBlack, kCream,  kBlack, kBlue,
                             kRed,   kWhite, kWhite, kSalmon, kWhite};

// Marks a missing list in a table row. The kWndMBO row has it for its reset colours, so
// ResetColour gives the caller's fallback for that kind, while kMBO serves only its initial
// records.
constexpr std::span<const COLORREF> kNone;

// Kind, caption, bytes, blocks of a new scheme, reset, initial records.
constexpr KindColours kKinds[] = {
    {kWndMain, IDS_KIND_CAPTION_BASE + 0, 4, 1, kMainFrame, kNone, false},
    {kWndLogon, IDS_KIND_CAPTION_BASE + 1, 8, 2, kLogon, kNone, false},
    {kWndCMTicker, IDS_KIND_CAPTION_BASE + 2, 12, 2, kTicker, kNone, false},
    {kWndFOTicker, IDS_KIND_CAPTION_BASE + 3, 12, 2, kTicker, kNone, false},
    {kWndMessage, IDS_KIND_CAPTION_BASE + 4, 8, 3, kMessage, kNone, false},
    {kWndMBP, IDS_KIND_CAPTION_BASE + 5, 32, 2, kMBP, kNone, false},
    {kWndIndex, IDS_KIND_CAPTION_BASE + 6, 32, 2, kAsset, kNone, false},
    {kWndMarketWatch, IDS_KIND_CAPTION_BASE + 7, 44, 0, kMarketWatch, kNone, false},
    {kWndSpdMBPDetails, IDS_KIND_CAPTION_BASE + 8, 16, 1, kSpreadMBP, kSpreadMBP, true},
    {kWndComInquiry, IDS_KIND_CAPTION_BASE + 9, 16, 2, kComInquiry, kNone, false},
    {kWndFullMessage, IDS_KIND_CAPTION_BASE + 10, 12, 2, kFullMessage, kNone, false},
    {kWndMktInq, IDS_KIND_CAPTION_BASE + 11, 12, 2, kMktInquiry, kMktInquiry, true},
    {kWndMBO, IDS_KIND_CAPTION_BASE + 12, 32, 2, kNone, kMBO, true},
    {kWndIndexGraph, IDS_KIND_CAPTION_BASE + 13, 20, 1, kIndexGraph, kNone, false},
    {kWndOrder, IDS_KIND_CAPTION_ORDER, 32, 1, kOrder, kNone, false},
    {kWndMultiLegOrder, IDS_KIND_CAPTION_MULTILEG, 16, 2, kMultiLeg, kNone, false},
    {kWndTrade, IDS_KIND_CAPTION_TRADE, 24, 1, kTrade, kNone, false},
    {kWndOutstandingOrdersInq, IDS_KIND_CAPTION_OUTSTANDING, 16, 1, kOutstanding, kNone, false},
    {kWndOutstandingOrderDisplay, IDS_KIND_CAPTION_OUTSTANDING2, 0, 0, kNone, kNone, false},
    {kWndSnapQuote, IDS_KIND_CAPTION_SNAP_QUOTE, 28, 1, kSnapQuote, kSnapQuote, true},
    {kWndSpdOutOrdDetails, IDS_KIND_CAPTION_SPD_OUTSTANDING, 8, 2, kNone, kSpdOutstanding, true},
    {kWndPreviousTradesInq, IDS_KIND_CAPTION_PREV_TRADES, 16, 1, kPrevTrades, kNone, false},
    {kWndPrevTrades, IDS_KIND_CAPTION_PREV_TRADES2, 0, 0, kNone, kNone, false},
    {kWndActivityLogInq, IDS_KIND_CAPTION_ACTIVITY_LOG, 16, 1, kNone, kActivityLog, true},
    {kWndActivityLogDetails, IDS_KIND_CAPTION_ACTIVITY_LOG2, 0, 0, kNone, kNone, false},
    {kWndSpdActivityLog, IDS_KIND_CAPTION_SPD_ACTIVITY_LOG, 12, 1, kNone, kSpdActivityLog, true},
    {kWndOrderStatus, IDS_KIND_CAPTION_ORDER_STATUS, 16, 1, kOrderStatus, kOrderStatus, true},
    {kWndSpdOrderStatus, IDS_KIND_CAPTION_SPD_ORDER_STATUS, 16, 1, kSpdOrderStatus, kSpdOrderStatus,
     true},
    {kWndAucInquiry, IDS_KIND_CAPTION_AUCTION_INQ, 16, 1, kNone, kAuctionInquiry, true},
    {kWndSecAucInquiry, IDS_KIND_CAPTION_AUCTION_INQ2, 0, 0, kNone, kNone, false},
    {kWndCCILMBP, IDS_KIND_CAPTION_ASSET_MBP, 32, 1, kAssetMBP, kNone, false},
    {kWndMBA, IDS_KIND_CAPTION_MBA, 44, 1, kMBA, kNone, false},
    {kWnd91TBillMBP, IDS_KIND_CAPTION_TBILL_MBP, 32, 1, kMBP, kNone, false},
    {kWndOptionChain, IDS_KIND_CAPTION_OPTION_CHAIN, 48, 1, kNone, kNone, false},
};

// These three lists hold plain kind numbers, not the kWnd names, so renumbering a kind means
// editing them by hand; the compile-time check below looks only at the table.
constexpr int kResetOrder[] = {4, 5,  68, 74, 73, 1,  11, 2,  3,  6,  10, 9,
                               8, 13, 7,  20, 21, 22, 30, 28, 40, 41, 33};
// Contains every kind of the reset list, and six that list leaves out: 12, 31, 37, 39, 47 and 77.
constexpr int kFileOrder[] = {7,  4,  5,  1,  12, 11, 2,  3,  6,  10, 9,  8,  13, 20, 21,
                              22, 30, 28, 40, 33, 41, 37, 39, 31, 47, 68, 73, 74, 77};
constexpr int kPropagated[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 68, 73, 74};

// A colour takes four bytes, so neither list of a row may need more than its block: kMarketWatch
// needs 10 * 4 = 40 of 44 bytes, and two more entries would need 48 and stop the build.
constexpr bool BlocksFitTheirColours() {
    for (const KindColours& k : kKinds)
        if (k.bytes % 4 != 0 || int(k.reset.size()) * 4 > k.bytes ||
            int(k.initial.size()) * 4 > k.bytes)
            return false;
    return true;
}
static_assert(BlocksFitTheirColours());

} // namespace

// Returns a pointer into the static table, valid for the whole run. A non-null result does not
// mean the kind has colours, since caption-only rows have 0 bytes; BlockColours gives 0 for those
// and for unknown kinds alike.
const KindColours* Find(int kind) {
    const auto* it = std::find_if(std::begin(kKinds), std::end(kKinds),
                                  [kind](const KindColours& k) { return k.kind == kind; });
    return it == std::end(kKinds) ? nullptr : it;
}

int BlockColours(int kind) {
    const KindColours* entry = Find(kind);
    return entry ? entry->bytes / 4 : 0;
}

QColor ResetColour(int kind, int index, const QColor& fallback) {
    const KindColours* entry = Find(kind);
    // The limit is the reset list, not the block: for kWndSnapQuote index 1 gives kBlack, while
    // index 2 already gives the fallback.
    if (!entry || int(entry->reset.size()) <= index) return fallback;
    return win::ToQColor(entry->reset[std::size_t(index)]);
}

// The flag is stored apart from the initial colours. In the present rows it is true exactly where
// that list is not empty, so a new row has to set both.
bool HasInitialRecords(int kind) {
    const KindColours* entry = Find(kind);
    return entry && entry->initialRecords;
}

std::span<const int> ResetOrder() {
    return kResetOrder;
}

std::span<const int> FileOrder() {
    return kFileOrder;
}

std::span<const int> PropagatedKinds() {
    return kPropagated;
}

// Works on a copy, so the markers stay in the static lists and each call takes the palette of that
// moment; a result does not follow a later palette change. It reads the application palette, so
// the QApplication must exist and the call belongs on the GUI thread.
CColourBlock::Colours Resolve(std::span<const COLORREF> colours) {
    CColourBlock::Colours out(colours.begin(), colours.end());
    const QPalette palette = QApplication::palette();
    for (COLORREF& colour : out) {
        if (colour == kSysHighlight)
            colour = win::ToColorRef(palette.color(QPalette::Highlight));
        else if (colour == kSysHighlightText)
            colour = win::ToColorRef(palette.color(QPalette::HighlightedText));
    }
    return out;
}

CColourBlock::Colours MarketWatchDefaults(COLORREF indicator) {
    CColourBlock::Colours colours(std::begin(kMarketWatch), std::end(kMarketWatch));
    // This is index 9 of the list, not the eleventh colour of the block, which CColourBlock::Write
    // leaves as it is when given these ten. Replacing before Resolve means an indicator passed as
    // kSysHighlight is translated too.
    colours.back() = indicator;
    return Resolve(colours);
}

} // namespace ColourKinds
