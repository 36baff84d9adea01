// The market watch's rows kept current from the market-picture broadcasts: which rows a record
// updates, which cells change and how a changed cell is coloured and marked; the snapshot fill
// of a row from the host's quote reply or from the local database; and the fill of a row from
// the price snapshot the store window keeps.

#include "marketwatch/MarketWatch.h"

#include "comm/BcastDelivery.h"
#include "controls/GGrid.h"
#include "localdb/LocalDB.h"
#include "localdb/MarketInfoRecords.h"
#include "localdb/TmpOrdRecords.h"
#include "marketwatch/MarketWatchCells.h"
#include "protocol/MessageHeader.h"
#include "protocol/RecordList.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "services/GlobalHandler.h"
#include "services/PriceMove.h"
#include "shell/AppData.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

namespace {

using namespace MW;

using RecordList::kCountAt;
using RecordList::kRecordsAt;
// Position of the error code in a message. OnUnderlyingOI reads its entry count from the same
// place.
constexpr int kErrorCodeAt = 12;
constexpr int kOddLot = 2;
// The implied volatility a stored snapshot keeps (a double).
constexpr size_t kStoredIvAt = 136;

// The indicator bits of a record: the last trade was higher or lower than the one before, and
// the kind of the last trade (the two bits that the stored picture keeps as a code 1 to 3).
constexpr int kHigher = 0x80;
constexpr int kLower = 0x40;
constexpr int kTradeTypeFirst = 0x20;
constexpr int kTradeTypeSecond = 0x10;

// What one broadcast record says of a contract row.
struct Picture {
    // The zero defaults matter: a message that lacks a value leaves it at 0, and ApplyPicture
    // cannot tell that from a real 0. A variant must therefore name only steps whose values its
    // reader fills.
    int32_t token = 0;
    int marketType = 0;
    int32_t buyQty = 0;
    int32_t buyPrice = 0;
    int32_t sellQty = 0;
    int32_t sellPrice = 0;
    int32_t ltp = 0;
    int indicator = 0;
    int32_t volume = 0;
    int32_t close = 0;
    int32_t high = 0;
    int32_t low = 0;
    int32_t openInterest = 0;
};

// Where the records keep those values. The subscription window converts the numbers it reads
// itself to local order and leaves the depth and the indicator bits as they travel.
struct Layout {
    // The constants below fill these members by position, so a member added or moved here shifts
    // the meaning of every number in them.
    int size;       // of one record; the 7200 message is one record from its start
    int token;      // local
    int tokenWidth; // 4, or 2 for the capital market
    int marketType; // int16, local
    int volume;     // local
    int ltp;        // local
    int buyQty;     // wire, as are the three below
    int buyPrice;
    int sellQty;
    int sellPrice;
    int indicator; // int16, wire
    int close;     // local, as are the two below
    int high;
    int low;
};
// Here the message header counts as part of the record, which is why the token stands at 40. In
// kOnlyMbpCD, whose records follow a header and a count, it stands at 0.
constexpr Layout kMbpCD{410, 40, 4, 44, 48, 52, 276, 280, 326, 330, 392, 394, 402, 406};
// Differs from kMbpCD only in the token width of 2.
constexpr Layout kMbpCM{410, 40, 2, 44, 48, 52, 276, 280, 326, 330, 392, 394, 402, 406};
constexpr Layout kOnlyMbpCD{kPictureRecord, 0, 4, 4, 8, 12, 56, 60, 116, 120, 196, 198, 206, 210};

// Reads without checking any bounds: the caller must have made sure that l.size bytes are there.
// Prices stay in the integer units of the wire and are multiplied by kPriceUnit only when a cell
// is written.
Picture Read(const uint8_t* r, const Layout& l) {
    Picture p;
    p.token = l.tokenWidth == 4 ? Local32(r + l.token) : Local16(r + l.token);
    p.marketType = Local16(r + l.marketType);
    p.volume = Local32(r + l.volume);
    p.ltp = Local32(r + l.ltp);
    p.buyQty = int32_t(Wire::GetU32(r + l.buyQty));
    p.buyPrice = int32_t(Wire::GetU32(r + l.buyPrice));
    p.sellQty = int32_t(Wire::GetU32(r + l.sellQty));
    p.sellPrice = int32_t(Wire::GetU32(r + l.sellPrice));
    p.indicator = Wire::GetI16(r + l.indicator);
    p.close = Local32(r + l.close);
    p.high = Local32(r + l.high);
    p.low = Local32(r + l.low);
    return p;
}

// 7201: records of 86 bytes (currency derivatives: int32 token, three market blocks from 4, the
// open interest at 82) or 80 (capital market: int16 token, blocks from 2). A block serves rows of
// its market kind: indicator bits (wire), then buy quantity and price, sell quantity and price
// and the last traded price (local).
constexpr int kRoundRobinCD = 86;
constexpr int kRoundRobinCM = 80;
constexpr int kRoundRobinOpenInterest = 82;
constexpr int kBlock = 26;

// The kind selects the block and must be 1 to 3, which UpdateFromRoundRobin checks. For kind 2 the
// block starts at 4 + 26 = 30 with a 4-byte token and at 2 + 26 = 28 with a 2-byte one. Kind 3 of
// the capital market ends at 2 + 78 = 80, exactly the record's size. Volume, close, high and low
// are not in the block and stay 0.
Picture ReadBlock(const uint8_t* r, int tokenWidth, int kind) {
    const uint8_t* b = r + tokenWidth + (kind - 1) * kBlock;
    Picture p;
    p.token = tokenWidth == 4 ? Local32(r) : Local16(r);
    p.marketType = kind;
    p.indicator = Wire::GetI16(b);
    p.buyQty = Local32(b + 2);
    p.buyPrice = Local32(b + 6);
    p.sellQty = Local32(b + 10);
    p.sellPrice = Local32(b + 14);
    p.ltp = Local32(b + 18);
    return p;
}

// 7202: records of 26 bytes, converted whole: token, market kind, the open interest at 14.
constexpr int kTickerRecord = 26;
constexpr int kTickerOpenInterest = 14;

// The market type of the stored picture of a row kind.
int MarketTypeOfKind(int kind) {
    // Kind 2 is stored under 5 and kind 3 under 6; all others share 1. The result goes into the
    // key for ReadMktInfoRecord, so a wrong value finds another book's picture or none.
    switch (kind) {
    case 2:
        return 5;
    case 3:
        return 6;
    default:
        return 1;
    }
}

// Which of the columns a broadcast changes, and by which rules.
enum Step : unsigned {
    // The values are single bits, so a variant can combine them with | and ApplyPicture can test
    // each on its own.
    kQuotes = 1,     // buy, sell and last prices with their volumes, yields and basis; trend
    kTrades = 2,     // traded quantity, high, low
    kChanges = 4,    // percentage and price change against the previous close
    kGreeks = 8,     // implied volatility and greeks, or the cost of carry
    kContractOi = 16 // contract open interest
};
struct Variant {
    unsigned steps;
    bool sellZeroRule;      // a sell price of 0 counts as a rise (new) or a fall (old)
    bool oddLotKeepsQuotes; // a record of market type 2 leaves the quotes
    bool buyYield;
    bool otherYields;
    bool percentFromEntry; // the subscription window's percentage, else computed here
};
// The two 410-byte messages follow the same rules except that the capital market leaves the buy
// yield alone.
constexpr Variant kMbpCDRules{kQuotes | kTrades | kChanges, true, true, true, true, false};
constexpr Variant kMbpCMRules{kQuotes | kTrades | kChanges, true, true, false, true, false};
// The only rules that take the percentage from the subscription entry, so they need an entry to
// show one.
constexpr Variant kOnlyMbpRules{
    kQuotes | kTrades | kChanges | kGreeks, false, true, true, true, true};
// Trades and changes are left out because ReadBlock fills neither volume, high and low nor the
// close.
constexpr Variant kRoundRobinCDRules{
    kQuotes | kContractOi | kGreeks, true, false, true, true, false};
constexpr Variant kRoundRobinCMRules{kQuotes, true, false, false, false, false};
// Quotes must stay out of these rules: a ticker record brings no prices, and its zeros would wipe
// those shown.
constexpr Variant kOpenInterestRules{kContractOi, false, false, false, false, false};

} // namespace

// --- rows and entries ---

std::vector<int> CMarketWatch::RowsInOrder() const {
    // Gives the rows in screen order, as a copy, so a caller can go on looping even if the grid's
    // own order array changes. The recorded count caps the list and a negative count is taken as
    // 0.
    std::vector<int> rows;
    if (!m_pGrid) return rows;
    const std::vector<int>& order = m_pGrid->GetRowOrderArray();
    const size_t count = std::min(order.size(), size_t(std::max(0, RecordedRows())));
    rows.assign(order.begin(), order.begin() + std::ptrdiff_t(count));
    return rows;
}

// Keeps a sorted index from token to rows and rebuilds it only when the grid, its row version or
// the recorded count differs from the last call. The result refers to the shared index, so a later
// call that rebuilds it changes what an earlier caller still holds. A grid must exist.
const CMarketWatch::TokenIndex& CMarketWatch::RowsByToken() {
    TokenIndex& index = m_TokenIndex;
    const int recorded = RecordedRows();
    if (index.grid == m_pGrid && index.version == m_pGrid->RowVersion() &&
        index.recorded == recorded)
        return index;
    index.grid = m_pGrid;
    index.version = m_pGrid->RowVersion();
    index.recorded = recorded;
    index.rows = RowsInOrder();
    index.byToken.clear();
    // The second number of each pair is the position in index.rows, not the grid's row number.
    // Rows are also listed under their second token, so that a picture of an underlying finds its
    // contracts; when both tokens are equal one entry is enough and the row is not updated twice.
    for (int i = 0; i < int(index.rows.size()); ++i) {
        const int32_t first = m_pGrid->GetRowData(index.rows[size_t(i)], Word::Token);
        const int32_t second = m_pGrid->GetRowData(index.rows[size_t(i)], Word::Second);
        index.byToken.emplace_back(first, i);
        if (second != first) index.byToken.emplace_back(second, i);
    }
    // Sorted by token and then by position, which the callers' binary searches rely on.
    std::sort(index.byToken.begin(), index.byToken.end());
    return index;
}

void CMarketWatch::HoldPaintsForFrame() {
    // A broadcast after a quiet frame is painted at once; one that comes within a frame of the
    // one before it holds the paints until a frame has passed, with those that follow.
    const bool quiet =
        !m_LastBroadcast.isValid() || m_LastBroadcast.elapsed() >= kBroadcastPaintFrame;
    // Restarted by each broadcast, so quiet is measured from the last broadcast and not from the
    // last paint.
    m_LastBroadcast.start();
    // Of three broadcasts in quick succession, the first paints at once, the second locks and
    // starts the frame, and the third finds the frame running and adds no second lock.
    if (quiet || m_PaintFrame.isActive()) return;
    m_pGrid->LockUpdate(1, kBroadcastPaintQueue);
    m_PaintFrame.start();
}

// Clears away what may cover the row, its note and a security descriptor shown over it. It runs
// before cells are written, even if none of them turns out to change.
void CMarketWatch::TouchRow(int row) {
    ClearRowNote(row);
    HideDescriptorOverRow(row);
}

void CMarketWatch::HideDescriptorOverRow(int row) {
    if (IsRowUnderDescriptor(row)) HideSecurityDescriptor();
}

// --- cell rules ---

int64_t CMarketWatch::CellNumber(int row, int column, bool price, bool* empty) {
    // Emptiness is taken from the text before the kept number is tried, because a number alone
    // cannot tell a blank cell from one showing 0.
    if (empty) *empty = m_pGrid->ItemText(row, column).isEmpty();
    int64_t value = 0;
    if (m_pGrid->KeptWhole(row, column, value)) return value;
    if (price) {
        value = PriceUnits(*m_pGrid, row, column);
    } else {
        int32_t quantity = 0;
        m_pGrid->GetItemLong(row, column, quantity);
        value = quantity;
    }
    m_pGrid->KeepWhole(row, column, value);
    return value;
}

// The counterpart of CellNumber for real numbers: the kept value is used if there is one,
// otherwise the cell is read once and kept.
double CMarketWatch::CellDouble(int row, int column) {
    double number = 0;
    if (m_pGrid->KeptReal(row, column, number)) return number;
    m_pGrid->GetItemDouble(row, column, number);
    m_pGrid->KeepReal(row, column, number);
    return number;
}

void CMarketWatch::KeepCellNumber(int row, int column, int64_t value) {
    m_pGrid->KeepWhole(row, column, value);
}

// Writes a changed price and returns its colour pair, 0 or 1, or -1 if the price is the same. For
// buy and last prices a rise gives 0 and a fall 1; for sell prices it is the other way round. From
// 100 to 105 gives 0 on the buy side and 1 on the sell side. With zeroRule a sell price going from
// 100 to 0 gives 1 and from 0 to 100 gives 0, the reverse of the plain sell rule.
int CMarketWatch::SetPriceCell(int row, int column, int32_t value, bool sell, bool zeroRule) {
    const int64_t old = CellNumber(row, column, true);
    // An equal price leaves cell, colour and mark alone; it also means that the comparisons below
    // never meet equal values.
    if (old == value) return -1;
    int pair;
    if (!sell)
        pair = old >= value ? 1 : 0;
    else if (zeroRule && value == 0)
        pair = 1;
    else if (zeroRule && old == 0)
        pair = 0;
    else
        pair = old <= value ? 1 : 0;
    m_pGrid->SetItemColorPair(row, column, pair);
    m_pGrid->SetItemDouble(row, column, value * kPriceUnit, 1, -1);
    // Kept after the cell is written, so that the next broadcast is compared with the exact
    // integer and not with rounded text.
    KeepCellNumber(row, column, value);
    return pair;
}

// A rise gives pair 0, for instance 50 to 80, and anything else 1. The result is -1 if nothing was
// written.
int CMarketWatch::SetQuantityCell(int row, int column, int32_t value, int mark) {
    bool empty = true;
    const int64_t old = CellNumber(row, column, false, &empty);
    // A blank cell is written even when its number equals the new one, so a first quantity of 0
    // appears as 0 and does not stay blank.
    if (old == value && !empty) return -1;
    const int pair = old >= value ? 1 : 0;
    m_pGrid->SetItemColorPair(row, column, pair);
    m_pGrid->SetItemLong(row, column, value, mark);
    KeepCellNumber(row, column, value);
    return pair;
}

// Used when the price beside the quantity has changed. The volume takes the price's colour and is
// written even if it is the same, so that both cells stand out together.
void CMarketWatch::SetQuantityWithPair(int row, int column, int32_t value, int pair) {
    m_pGrid->SetItemColorPair(row, column, pair);
    m_pGrid->SetItemLong(row, column, value, 1);
    KeepCellNumber(row, column, value);
}

// The higher bit wins if both are set, and neither bit gives a blank. The cell is written only
// when the sign differs, which avoids a needless change.
void CMarketWatch::SetTrend(int row, int indicator) {
    const QString trend = (indicator & kHigher)  ? QStringLiteral("+")
                          : (indicator & kLower) ? QStringLiteral("-")
                                                 : QString();
    if (m_pGrid->ItemText(row, Col::LtpIndicator) != trend)
        m_pGrid->SetItemText(row, Col::LtpIndicator, trend, 0);
}

// --- one record into one row ---

void CMarketWatch::ApplyPicture(int row, const void* picture, const void* variant,
                                const SubscriptionEntry* entry) {
    // Both types are local to this file, so they arrive as untyped pointers. A caller must pass
    // exactly a Picture and a Variant, as the compiler cannot check it.
    const Picture& p = *static_cast<const Picture*>(picture);
    const Variant& v = *static_cast<const Variant*>(variant);
    CGGrid& grid = *m_pGrid;
    TouchRow(row);
    // Without an entry the last price's yield is passed as 0, and the greeks further down are
    // skipped.
    const double ltpYield = entry ? entry->ltpYield : 0;
    if (v.steps & kQuotes) {
        if (!(v.oddLotKeepsQuotes && p.marketType == kOddLot)) {
            // When the price moved, its volume follows in the same colour. When it did not, the
            // volume is compared with its own old value and coloured by that.
            if (const int pair = SetPriceCell(row, Col::BuyPrice, p.buyPrice, false, false);
                pair >= 0) {
                if (v.buyYield) UpdateYield(row, Col::BuyYield, 0);
                SetQuantityWithPair(row, Col::BuyVolume, p.buyQty, pair);
            } else {
                SetQuantityCell(row, Col::BuyVolume, p.buyQty, 1);
            }
            if (const int pair =
                    SetPriceCell(row, Col::SellPrice, p.sellPrice, true, v.sellZeroRule);
                pair >= 0) {
                if (v.otherYields) UpdateYield(row, Col::SellYield, 0);
                SetQuantityWithPair(row, Col::SellVolume, p.sellQty, pair);
            } else {
                SetQuantityCell(row, Col::SellVolume, p.sellQty, 1);
            }
            // The basis is worked out only after the last price has changed, and only for rows
            // without an option type.
            if (SetPriceCell(row, Col::Ltp, p.ltp, false, false) >= 0) {
                if (v.otherYields) UpdateYield(row, Col::LtpYield, ltpYield);
                if (grid.ItemText(row, Col::OptionType).isEmpty())
                    UpdateBasis(row, AssetPrice(row));
            }
        }
        // Stands outside the odd-lot test, so a record of market type 2 still sets the trend
        // although it leaves the quotes.
        SetTrend(row, p.indicator);
        // Removes the "?" that a fill from local data leaves in this cell, since the row now shows
        // a broadcast.
        if (!grid.ItemText(row, Col::UpdateIndicator).isEmpty())
            grid.SetItemText(row, Col::UpdateIndicator, QString(), 0);
    }
    // The mark is 0 here and for the traded quantity, whereas changed quotes are written with 1.
    if (v.steps & kContractOi) SetQuantityCell(row, Col::ContractOi, p.openInterest, 0);
    if (v.steps & kTrades) {
        SetQuantityCell(row, Col::TradedQuantity, p.volume, 0);
        SetPriceCell(row, Col::HighPrice, p.high, false, false);
        SetPriceCell(row, Col::LowPrice, p.low, false, false);
    }
    if (v.steps & kChanges) {
        // Before the first trade, or without a close, there is no move, whatever the
        // subscription window made of it.
        const PriceMove move = PriceMoveOf(p.ltp, p.close);
        // With a percentage from the entry but no entry at hand, the cell keeps its old value. The
        // price change below is computed here in either case.
        if (v.percentFromEntry) {
            if (entry) UpdatePercentChange(row, move.priced ? entry->percentChange : 0, true);
        } else {
            UpdatePercentChange(row, move.percent, false);
        }
        UpdatePriceChange(row, move.change);
    }
    // Tokens below the first derivative token never get greeks, whatever the variant says.
    if ((v.steps & kGreeks) && p.token >= kFirstDerivativeToken && entry)
        UpdateGreeks(row, *entry, nullptr);
}

// --- the updates by transaction code ---

void CMarketWatch::UpdateFromMbp(std::span<const uint8_t> m,
                                 const std::vector<SubscriptionEntry>* entries, int market) {
    const bool cd = market == kMarketCD;
    const Layout& layout = cd ? kMbpCD : kMbpCM;
    // Read checks no bounds itself, so a message shorter than one record has to be turned away
    // here.
    if (m.size() < size_t(layout.size)) return;
    const Picture p = Read(m.data(), layout);
    // The currency-derivatives record names the row kind itself.
    const int kind = cd ? p.marketType : KindOfMarketType(p.marketType);
    if (kind == 0) return;
    // A capital-market record touches the rows of the contracts on it as an asset.
    const bool asAsset = !cd && FindSubscription(p.token, kind, entries) >= 0;
    // The loop runs on after a match, since a contract may be shown in more than one row.
    for (const int row : RowsInOrder()) {
        if (GetRowKind(row) != kind) continue;
        // A row whose own token matches takes the whole picture. One that matches only by its
        // second token has its note and descriptor cleared, with no cell written.
        if (m_pGrid->GetRowData(row, Word::Token) == p.token)
            ApplyPicture(row, &p, cd ? &kMbpCDRules : &kMbpCMRules, nullptr);
        else if (asAsset && m_pGrid->GetRowData(row, Word::Second) == p.token)
            TouchRow(row);
    }
}

void CMarketWatch::UpdateFromMbpCD(std::span<const uint8_t> m,
                                   const std::vector<SubscriptionEntry>* entries) {
    UpdateFromMbp(m, entries, kMarketCD);
}

void CMarketWatch::UpdateFromMbpCM(std::span<const uint8_t> m,
                                   const std::vector<SubscriptionEntry>* entries) {
    UpdateFromMbp(m, entries, kMarketCM);
}

void CMarketWatch::UpdateFromOnlyMbp(
    std::span<const uint8_t> m,
    const std::shared_ptr<const std::vector<SubscriptionEntry>>& entries,
    const std::vector<DerivedQuote>* quotes) {
    if (m.size() < kRecordsAt) return;
    const int count = Local16(m.data() + kCountAt);
    // The message's count is not taken at its word: it is limited to the whole records that fit
    // into the bytes received, and a negative count becomes 0.
    const int fitting = std::clamp(count, 0, int((m.size() - kRecordsAt) / kOnlyMbpCD.size));
    // The derived quotes are applied at once, while the pictures below are only queued.
    if (fitting > 0 && quotes) UpdateFromDerivedQuotes(*quotes);
    // Without entries the broadcast brought only the derived quotes.
    if (!entries) return;
    // Refers into the shared index, which holds through the loop because PendPicture queues
    // records and changes no rows.
    const std::vector<std::pair<int32_t, int>>& shown = RowsByToken().byToken;
    for (int i = 0; i < fitting; ++i) {
        const uint8_t* r = m.data() + kRecordsAt + i * kOnlyMbpCD.size;
        const int32_t token = Local32(r + kOnlyMbpCD.token);
        // The records of contracts that other market watches show wait for nothing here.
        const auto row = std::lower_bound(shown.begin(), shown.end(), std::pair(token, 0));
        if (row == shown.end() || row->first != token) continue;
        const int kind = KindOfMarketType(Local16(r + kOnlyMbpCD.marketType));
        const int found = FindSubscription(token, kind, entries.get());
        // The entry is remembered by its position, so it must go together with the very list in
        // which it was found.
        if (kind != 0 && found >= 0) PendPicture(r, token, kind, entries, size_t(found));
    }
}

// Applies what was joined since the last call: derived quotes first, then open interest at once,
// and finally the pictures, which go through the same queue as those of UpdateFromOnlyMbp.
void CMarketWatch::UpdateFromJoinedPictures(CJoinedPictures& joined) {
    const CJoinedPictures::Taken taken = joined.Take();
    if (!taken.quotes.empty()) UpdateFromDerivedQuotes(taken.quotes);
    if (!taken.tickers.empty()) {
        // Fetched once for all tickers, because their updates write cells and add no rows.
        const std::vector<int> rows = RowsInOrder();
        for (const CJoinedPictures::Ticker& ticker : taken.tickers)
            UpdateOpenInterestOf(ticker.data(), rows);
    }
    if (taken.pictures.empty()) return;
    const std::vector<std::pair<int32_t, int>>& shown = RowsByToken().byToken;
    for (const CJoinedPictures::Picture& picture : taken.pictures) {
        const uint8_t* r = picture.record.data();
        const int32_t token = Local32(r + kOnlyMbpCD.token);
        const auto row = std::lower_bound(shown.begin(), shown.end(), std::pair(token, 0));
        if (row == shown.end() || row->first != token) continue;
        // The picture already carries the position of its entry, so no subscription is looked up
        // again.
        PendPicture(r, token, KindOfMarketType(Local16(r + kOnlyMbpCD.marketType)), picture.entries,
                    picture.entry);
    }
}

// Keeps only the latest record for each token and kind until the event loop gets round to applying
// them. A burst of ten records of one contract therefore costs one row update and not ten.
void CMarketWatch::PendPicture(const uint8_t* record, int32_t token, int kind,
                               const std::shared_ptr<const std::vector<SubscriptionEntry>>& entries,
                               size_t entry) {
    // The key puts the kind into the low 8 bits, so token 5 with kind 1 gives 5 * 256 + 1 = 1281.
    // The value offered is the position that a new element is about to take; for a known key
    // try_emplace leaves the old position in place.
    const auto [at, added] =
        m_PendingIndex.try_emplace((int64_t(token) << 8) | kind, m_PendingPictures.size());
    if (added) m_PendingPictures.emplace_back();
    PendingPicture& pending = m_PendingPictures[at->second];
    // The bytes are copied because the caller's buffer need not last until the queued call runs.
    std::memcpy(pending.record.data(), record, pending.record.size());
    // The shared pointer keeps the list alive until then, even if the sender has replaced it with
    // a newer one.
    pending.entries = entries;
    pending.entry = entry;
    // One queued call serves the whole batch; the flag stops further records from adding more.
    if (!m_bApplyQueued) {
        m_bApplyQueued = true;
        QMetaObject::invokeMethod(this, &CMarketWatch::ApplyPendingPictures, Qt::QueuedConnection);
    }
}

void CMarketWatch::ApplyPendingPictures() {
    // Lowered before any work, so that a picture arriving from here on queues its own call.
    m_bApplyQueued = false;
    if (m_PendingPictures.empty()) return;
    std::vector<PendingPicture> pending;
    // The batch is taken out whole. The positions in m_PendingIndex refer to the list just taken,
    // so both must be emptied together, or a new record would be written to an element that no
    // longer exists.
    pending.swap(m_PendingPictures);
    m_PendingIndex.clear();
    if (!m_pGrid) return;
    // Nothing below works the index out again while it is read.
    const TokenIndex& index = RowsByToken();
    const std::vector<int>& rows = index.rows;
    const std::vector<std::pair<int32_t, int>>& byToken = index.byToken;
    // Raised only for the loop. m_AssetPrices is cleared right after it, so that prices held there
    // do not outlast the batch.
    m_bInBroadcast = true;
    for (const PendingPicture& item : pending) {
        const Picture p = Read(item.record.data(), kOnlyMbpCD);
        const int kind = KindOfMarketType(p.marketType);
        const SubscriptionEntry& entry = (*item.entries)[item.entry];
        // The bounds (token, 0) and (token, INT_MAX) enclose every position listed under this
        // token, both as a row's own token and as its second.
        const auto from = std::lower_bound(byToken.begin(), byToken.end(), std::pair(p.token, 0));
        const auto to = std::upper_bound(from, byToken.end(), std::pair(p.token, INT_MAX));
        for (auto it = from; it != to; ++it) {
            // The index gives a position, which has to be turned into the grid's row number before
            // any cell is touched.
            const int row = rows[size_t(it->second)];
            if (GetRowKind(row) != kind) continue;
            if (m_pGrid->GetRowData(row, Word::Token) == p.token) {
                ApplyPicture(row, &p, &kOnlyMbpRules, &entry);
            } else {
                // The contracts on it as an underlying: their moneyness.
                TouchRow(row);
                UpdateMoneyness(row, p.ltp);
            }
        }
    }
    m_bInBroadcast = false;
    m_AssetPrices.clear();
    // The list's room serves the next turn's records.
    pending.clear();
    // The emptied list goes back only if nothing new is pending; a swap otherwise would throw
    // those pictures away when this function ends.
    if (m_PendingPictures.empty()) m_PendingPictures.swap(pending);
}

// Handles the records of both markets. A row is updated only if its token matches, its kind has a
// block in the record and a subscription entry exists for it.
void CMarketWatch::UpdateFromRoundRobin(std::span<const uint8_t> m,
                                        const std::vector<SubscriptionEntry>* entries, int market) {
    const bool cd = market == kMarketCD;
    const int size = cd ? kRoundRobinCD : kRoundRobinCM;
    if (m.size() < kRecordsAt) return;
    const int count = Local16(m.data() + kCountAt);
    // Cuts the stated count to the records that are really present, since the blocks are read
    // without further checks.
    const int fitting = std::clamp(count, 0, int((m.size() - kRecordsAt) / size_t(size)));
    const std::vector<int> rows = RowsInOrder();
    for (int i = 0; i < fitting; ++i) {
        const uint8_t* r = m.data() + kRecordsAt + i * size;
        const int32_t token = cd ? Local32(r) : Local16(r);
        for (const int row : rows) {
            const int kind = GetRowKind(row);
            // The currency derivatives' record serves the normal market's rows alone.
            if (m_pGrid->GetRowData(row, Word::Token) != token || kind < 1 || kind > (cd ? 1 : 3))
                continue;
            const int found = FindSubscription(token, kind, entries);
            if (found < 0) continue;
            const SubscriptionEntry& entry = (*entries)[size_t(found)];
            // Compared before the cells are written; the status is then set only if one of the two
            // values differs from what the row holds.
            const bool statusChanged =
                entry.status != GetRowStatus(row) || entry.secondStatus != GetRowExpelled(row);
            Picture p = ReadBlock(r, cd ? 4 : 2, kind);
            // Only the currency derivatives' record has this field. The capital market rules leave
            // out the open interest step, so the 0 left there is never shown.
            if (cd) p.openInterest = Local32(r + kRoundRobinOpenInterest);
            ApplyPicture(row, &p, cd ? &kRoundRobinCDRules : &kRoundRobinCMRules, &entry);
            // The status last, so that the cells written above do not cover its note.
            if (statusChanged) SetRowStatus(row, entry.status, entry.secondStatus);
        }
    }
}

void CMarketWatch::UpdateFromRoundRobinCD(std::span<const uint8_t> m,
                                          const std::vector<SubscriptionEntry>* entries) {
    UpdateFromRoundRobin(m, entries, kMarketCD);
}

void CMarketWatch::UpdateFromRoundRobinCM(std::span<const uint8_t> m,
                                          const std::vector<SubscriptionEntry>* entries) {
    UpdateFromRoundRobin(m, entries, kMarketCM);
}

void CMarketWatch::UpdateOpenInterest(std::span<const uint8_t> m) {
    if (m.size() < kRecordsAt) return;
    const int count = Local16(m.data() + kCountAt);
    // With 60 bytes after the count and a stated count of 5, only 60 / 26 = 2 records are read.
    const int fitting = std::clamp(count, 0, int((m.size() - kRecordsAt) / kTickerRecord));
    const std::vector<int> rows = RowsInOrder();
    for (int i = 0; i < fitting; ++i)
        UpdateOpenInterestOf(m.data() + kRecordsAt + i * kTickerRecord, rows);
}

// Fills in only token, market kind and open interest, and relies on kOpenInterestRules to keep the
// zeros in the other members away from the row. The market kind is compared directly with the row
// kind, without KindOfMarketType.
void CMarketWatch::UpdateOpenInterestOf(const uint8_t* r, const std::vector<int>& rows) {
    Picture p;
    p.token = Local32(r);
    p.marketType = Local16(r + 4);
    p.openInterest = Local32(r + kTickerOpenInterest);
    for (const int row : rows)
        if (m_pGrid->GetRowData(row, Word::Token) == p.token && GetRowKind(row) == p.marketType)
            ApplyPicture(row, &p, &kOpenInterestRules, nullptr);
}

void CMarketWatch::OnUnderlyingOI(std::span<const uint8_t> m) {
    constexpr int kEntry = 8;
    if (m.size() < size_t(kErrorCodeAt + 2)) return;
    // In this message the number of entries stands where other replies carry their error code, and
    // the entries follow directly after the header.
    const int count = Local16(m.data() + kErrorCodeAt);
    const int fitting = std::clamp(count, 0, int((m.size() - sizeof(MessageHeader)) / kEntry));
    const std::vector<int> rows = RowsInOrder();
    for (int i = 0; i < fitting; ++i) {
        const uint8_t* e = m.data() + sizeof(MessageHeader) + i * kEntry;
        const int32_t asset = Local32(e);
        const int32_t openInterest = Local32(e + 4);
        // Only asset tokens are accepted; any other number could match the second token of a row
        // that has no such underlying.
        if (asset < 1 || asset > kLastAssetToken) continue;
        for (const int row : rows) {
            // Matched by the second token, so one entry updates every contract on that underlying.
            if (m_pGrid->GetRowData(row, Word::Second) != asset) continue;
            TouchRow(row);
            int32_t old = 0;
            m_pGrid->GetItemLong(row, Col::UnderlyingOi, old);
            // An unchanged figure keeps its colour and gets no new mark, although the row's note
            // has already been cleared.
            if (old == openInterest) continue;
            m_pGrid->SetItemColorPair(row, Col::UnderlyingOi, openInterest > old ? 0 : 1);
            m_pGrid->SetItemLong(row, Col::UnderlyingOi, openInterest, 1);
        }
    }
}

// --- the snapshot of a row ---

void CMarketWatch::FillRowFromSnapshot(std::span<const uint8_t> m, int local) {
    namespace Q = QuoteReply;
    // A reply that is too short or carries an error code leaves the rows as they are.
    if (m.size() < size_t(Q::kLength) || Local16(m.data() + kErrorCodeAt) != 0) return;
    const uint8_t* d = m.data();
    const auto wire32 = [d](int at) { return int32_t(Wire::GetU32(d + at)); };
    const int32_t token = wire32(Q::kToken);
    const int kind = Wire::GetI16(d + Q::kKind);
    const int status = Wire::GetI16(d + Q::kStatus);
    const int indicator = d[Q::kIndicator];
    ContractRecord contract{};
    // A contract missing from the local database is still filled, but then counts as not expelled.
    const bool known = gLocalDB && gLocalDB->GetSecRecordByToken(token, &contract) == 0;
    MktInfoRecord picture{};
    // The reply has no volume, high, low or close; these come from the stored picture of the same
    // token and market type, if there is one.
    const bool stored =
        gLocalDB && gLocalDB->ReadMktInfoRecord(
                        token, MktInfoBook::Key(int16_t(MarketTypeOfKind(kind))), &picture) == 0;
    CGGrid& grid = *m_pGrid;
    for (const int row : RowsInOrder()) {
        if (grid.GetRowData(row, Word::Token) != token || GetRowKind(row) != kind) continue;
        TouchRow(row);
        // A snapshot writes with mark 0 and sets no colours, unlike a broadcast: it shows a state
        // and not a move.
        grid.SetItemLong(row, Col::BuyVolume, wire32(Q::kBuyQty), 0);
        grid.SetItemLong(row, Col::SellVolume, wire32(Q::kSellQty), 0);
        grid.SetItemDouble(row, Col::BuyPrice, wire32(Q::kBuyPrice) * kPriceUnit, 0, -1);
        grid.SetItemDouble(row, Col::SellPrice, wire32(Q::kSellPrice) * kPriceUnit, 0, -1);
        const int32_t ltp = wire32(Q::kLtp);
        grid.SetItemDouble(row, Col::Ltp, ltp * kPriceUnit, 0, -1);
        UpdateYield(row, Col::BuyYield, 0);
        UpdateYield(row, Col::SellYield, 0);
        UpdateYield(row, Col::LtpYield, 0);
        if (grid.GetItemText(row, Col::OptionType).isEmpty()) UpdateBasis(row, AssetPrice(row));
        SetTrend(row, indicator);
        // The "?" marks prices that came from the local database and not from the host. The next
        // broadcast that updates the quotes takes it away.
        grid.SetItemText(row, Col::UpdateIndicator, local ? QStringLiteral("?") : QString(), 0);
        SetRowStatus(row, status, known ? ExpelledFlag(contract) : 0);
        if (stored) {
            grid.SetItemLong(row, Col::TradedQuantity, picture.volumeTradedToday, 0);
            grid.SetItemDouble(row, Col::HighPrice, picture.highPrice * kPriceUnit, 0, -1);
            grid.SetItemDouble(row, Col::LowPrice, picture.lowPrice * kPriceUnit, 0, -1);
            // The move combines the reply's last price with the stored close. Without a close both
            // change cells are left as they were.
            if (picture.closingPrice > 0) {
                const PriceMove move = PriceMoveOf(ltp, picture.closingPrice);
                grid.SetItemDouble(row, Col::PercentChange, move.percent, 0, kChangeDecimals);
                grid.SetItemDouble(row, Col::PriceChange, double(move.change) * kPriceUnit, 0, -1);
            }
            if (token >= kFirstDerivativeToken)
                grid.SetItemLong(row, Col::ContractOi, wire32(Q::kOpenInterest), 0);
            grid.SetItemText(row, Col::MoneyIndicator, QString(), 0);
        } else {
            grid.SetItemDouble(row, Col::PercentChange, 0, 0, kChangeDecimals);
        }
        // The store is asked for by screen position, which differs from the row number once rows
        // have been reordered.
        const int position = grid.GetRowPosition(row);
        RequestStore(position, position, m_nId, 0, 0, 1, 0, gApp.m_nCurrentMarket);
    }
}

// Passes the row on by its token: derivatives are filled from local data at once, capital market
// rows are not. Gives 0 without a request if the row has no token or skip is set.
int CMarketWatch::SnapshotRowByToken(int row, int announce, int keep, int result, int skip) {
    const int32_t token = GetRowToken(row);
    if (token <= 0 || skip) return 0;
    return token >= kFirstDerivativeToken ? RequestRowSnapshot(row, announce, keep, result)
                                          : RequestRowSnapshotCM(row, announce, keep, result);
}

// Builds, from the local database, a record laid out like the host's quote reply, so that
// FillRowFromSnapshot can read either. Returns 1 if the record is usable. The caller's result is
// kept when a stored picture exists and set to 0 when none does.
int CMarketWatch::BuildRowSnapshot(int row, int keep, int& result, bool cm,
                                   std::array<uint8_t, QuoteReply::kLength>& out) const {
    namespace Q = QuoteReply;
    // The capital market's record has a 16-bit token: its fields stand 2 bytes earlier.
    const int s = cm ? -2 : 0;
    const int32_t token = GetRowToken(row);
    const int kind = GetRowKind(row);
    // Whatever is not filled in below reads as 0, so without a stored picture the row shows zero
    // prices and quantities.
    out.fill(0);
    MessageHeader header{};
    header.transCode = TransCode::MarketWatchQuoteReply;
    header.length = Q::kLength;
    std::memcpy(out.data(), &header, sizeof header);
    uint8_t* d = out.data();
    if (cm)
        Wire::PutU16(d + Q::kToken, uint16_t(token));
    else
        Wire::PutU32(d + Q::kToken, uint32_t(token));
    Wire::PutU16(d + Q::kKind + s, uint16_t(kind));
    MktInfoRecord picture{};
    if (gLocalDB && gLocalDB->ReadMktInfoRecord(
                        token, MktInfoBook::Key(int16_t(MarketTypeOfKind(kind))), &picture) == 0) {
        Wire::PutU16(d + Q::kStatus + s, uint16_t(picture.tradingStatus));
        Wire::PutU32(d + Q::kLtp + s, uint32_t(picture.lastTradedPrice));
        if (!cm) {
            TmpOrdValueRecord openInterest{};
            if (gLocalDB->GetTmpOrdValue(token, &openInterest) == 0)
                Wire::PutU32(d + Q::kOpenInterest, uint32_t(openInterest.value[2]));
        }
        // The stored depth keeps the order it travelled in.
        std::memcpy(d + Q::kBuyQty + s, &picture.levels[0].quantity, 4);
        // These bytes are copied and not passed through PutU32, which would reorder bytes that are
        // already in wire order. Level 0 supplies the buy side and level 5 the sell side.
        std::memcpy(d + Q::kBuyPrice + s, &picture.levels[0].price, 4);
        std::memcpy(d + Q::kSellQty + s, &picture.levels[5].quantity, 4);
        std::memcpy(d + Q::kSellPrice + s, &picture.levels[5].price, 4);
        // Rebuilds the indicator bits of a broadcast from the stored codes. A '+' with side flags
        // 3 gives 0x80 | 0x20 | 0x10 = 0xB0, and SetTrend then shows "+".
        int bits = picture.netChangeSign == '-'   ? kLower
                   : picture.netChangeSign == '+' ? kHigher
                                                  : 0;
        if (picture.sideFlags & 1) bits |= kTradeTypeFirst;
        if (picture.sideFlags & 2) bits |= kTradeTypeSecond;
        d[Q::kIndicator + s] = uint8_t(bits);
        return 1;
    }
    // With no stored picture the trading status is looked up separately, and result tells the
    // caller that no stored prices were found.
    Wire::PutU16(d + Q::kStatus + s, uint16_t(GetRecordShort(token, kind)));
    result = 0;
    // A row that keeps waiting for the host builds nothing while its request would be refused.
    if (keep == 1 && !m_bRequestAllowed && LoggedOn(cm ? kMarketCM : kMarketCD)) return 0;
    return 1;
}

// The local record is handed over as if it had come from the host, with the flag that puts a "?"
// on the row. When nothing was built there is neither a notice nor a fill.
int CMarketWatch::RequestRowSnapshot(int row, int announce, int keep, int result) {
    std::array<uint8_t, QuoteReply::kLength> record{};
    if (!BuildRowSnapshot(row, keep, result, false, record)) return 0;
    if (announce) PostRowNotice(row);
    FillRowFromSnapshot(record, 1);
    return result;
}

// Only the outcome of BuildRowSnapshot counts here; the record itself is not written to the row.
int CMarketWatch::RequestRowSnapshotCM(int row, int announce, int keep, int result) {
    std::array<uint8_t, QuoteReply::kLength> record{};
    if (!BuildRowSnapshot(row, keep, result, true, record)) return 0;
    // The capital market's rows wait for the host's reply.
    if (announce) PostRowNotice(row);
    return result;
}

// --- the stored price snapshot ---

void CMarketWatch::FillRowFromStoredSnapshot(int row, const MwRowRecord& snapshot) {
    // The two public forms differ only in the size of the price unit.
    FillFromStored(row, snapshot, kPriceUnit);
}

void CMarketWatch::FillRowFromStoredSnapshotCM(int row, const MwRowRecord& snapshot) {
    // Capital market prices are stored in hundredths, so 12345 becomes 123.45.
    constexpr double kPaise = 0.01;
    FillFromStored(row, snapshot, kPaise);
}

void CMarketWatch::FillFromStored(int row, const MwRowRecord& s, double unit) {
    ContractRecord contract{};
    // A contract the local database does not know leaves the row entirely untouched.
    if (!gLocalDB || gLocalDB->GetSecRecordByToken(s.token, &contract) != 0) return;
    // The contract's own cells come first, and the note test must follow, because a row covered by
    // a note is not to have prices written under it.
    FillContractRow(row, contract);
    CGGrid& grid = *m_pGrid;
    if (grid.GetRowSpan(row) >= 0) return; // a note stands over the row
    grid.SetItemLong(row, Col::BuyVolume, s.column9, 0);
    grid.SetItemLong(row, Col::SellVolume, s.column14, 0);
    grid.SetItemDouble(row, Col::BuyPrice, s.column11 * unit, 0, -1);
    grid.SetItemDouble(row, Col::SellPrice, s.column12 * unit, 0, -1);
    grid.SetItemDouble(row, Col::Ltp, s.column15 * unit, 0, -1);
    UpdateYield(row, Col::BuyYield, 0);
    UpdateYield(row, Col::SellYield, 0);
    UpdateYield(row, Col::LtpYield, 0);
    const QString optionType = FieldString(s.optionType);
    if (optionType.isEmpty()) UpdateBasis(row, AssetPrice(row));
    // Any character other than '+' or '-' gives a blank, so an unset byte never reaches the cell.
    const char trend = s.status[2];
    grid.SetItemText(row, Col::LtpIndicator,
                     trend == '+' || trend == '-' ? QString(QChar::fromLatin1(trend)) : QString(),
                     0);
    // Stored prices may be out of date and carry the same "?" as a local snapshot, until a
    // broadcast updates the quotes.
    grid.SetItemText(row, Col::UpdateIndicator, QStringLiteral("?"), 0);
    grid.SetItemLong(row, Col::TradedQuantity, s.column21, 0);
    // The percentage is stored in hundredths: 250 shows as 2.5.
    grid.SetItemDouble(row, Col::PercentChange, s.column23a / 100.0, 0, kChangeDecimals);
    grid.SetItemDouble(row, Col::HighPrice, s.column27 * unit, 0, -1);
    grid.SetItemDouble(row, Col::LowPrice, s.column28 * unit, 0, -1);
    grid.SetItemDouble(row, Col::PriceChange, s.column24 * unit, 0, -1);
    grid.SetItemLong(row, Col::ContractOi, s.column25, 0);
    // Implied volatility is written for options only; a row without an option type gets the basis
    // further up instead.
    if (!optionType.isEmpty()) {
        double iv = 0;
        // The record is read here by byte position and not through a member. Copying the bytes
        // works whatever the alignment of that position, but it depends on the record's layout, so
        // a change to MwRowRecord must keep kStoredIvAt in step.
        std::memcpy(&iv, reinterpret_cast<const char*>(&s) + kStoredIvAt, sizeof iv);
        grid.SetItemDouble(row, Col::Iv, iv, 0, kChangeDecimals);
    }
    // The store keeps the cost of carry as the row showed it.
    if (FieldString(s.instrument) != QLatin1String("FUTIRT"))
        grid.SetItemDouble(row, Col::CostOfCarry, s.column29, 0, kChangeDecimals);
}
