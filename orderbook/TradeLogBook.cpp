/*
 * Turns stored trade records and host messages read at fixed offsets into text rows, and keeps the
 * rows in a vector with a hash map from key to position. Load rebuilds both containers together
 * and gives the window plain pointers; a row made from a message is stored by a separate SetAt
 * call under the key its builder gave out. Each row sits behind a unique_ptr, so growth of the
 * vector leaves handed-out pointers valid. A replaced row stays in the vector, unkeyed, until the
 * next load or DeleteAllRows.
 */
#include "orderbook/TradeLogBook.h"

#include "localdb/LocalDB.h"
#include "localdb/OrderTradeRecords.h"
#include "orderbook/LogCodes.h"
#include "orderbook/LogText.h"
#include "protocol/FieldText.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace LogText;

// Wire offsets of the trade messages, header included.
namespace TradeLogBookAt {
constexpr int kOrderNumber = 40, kBroker = 48, kAccount = 58, kSide = 68,
              kFillNumber = 96;
constexpr int kFillQty = 100, kFillPrice = 104, kTradeTime = 114, kInstrument = 136;
constexpr int kSymbol = 142, kExpiry = 152, kStrike = 156, kOptionType = 160, kBookType = 166;
// Read for a modification alone, in place of kFillQty.
constexpr int kNewTradeQty = 168;
} // namespace TradeLogBookAt

constexpr int16_t kTradeModified = TransCode::TradeModified;

} // namespace

CTradeLogBook::CTradeLogBook() = default;
CTradeLogBook::~CTradeLogBook() = default;

// The side takes bit 0 and the fill number the bits above it: fill 5 gives 10 for a buy and 11 for
// a sell. The cast through uint32_t keeps a negative number from spreading its sign into the upper
// half of the key.
CTradeLogBook::Key CTradeLogBook::KeyOf(int32_t fillNumber, int16_t buySell) {
    return (Key(uint32_t(fillNumber)) << 1) | (buySell == LogCodes::kLiveBuy ? 0u : 1u);
}

// Appends and never overwrites, so the display may go on pointing at the row that lost its key.
TradeLogRow* CTradeLogBook::SetAt(Key key, std::unique_ptr<TradeLogRow> row) {
    TradeLogRow* stored = row.get();
    const std::size_t at = m_Rows.size();
    m_Rows.push_back({std::move(row), true});
    const auto [it, added] = m_Map.try_emplace(key, at);
    if (!added) {
        // The old row is reached through the map entry, so its flag must be cleared before the
        // entry is pointed at the new row.
        m_Rows[it->second].keyed = false;
        it->second = at;
    }
    return stored;
}

TradeLogRow* CTradeLogBook::Lookup(Key key) const {
    const auto it = m_Map.find(key);
    return it == m_Map.end() ? nullptr : m_Rows[it->second].row.get();
}

// With no local database the trade list stays empty: the display is emptied, while rows under
// existing keys are carried over.
void CTradeLogBook::Load(std::vector<TradeLogRow*>& display) {
    std::vector<OrderTradeRecord> trades;
    if (gLocalDB) gLocalDB->GetDisplayRecordsForPrvTrdVList(trades);
    // The rows are made and keyed in the order the trades were read. The display takes them
    // latest first (equal times in the order read), and a fill read twice is kept by the row the
    // display meets last.
    std::vector<std::size_t> latestFirst(trades.size());
    for (std::size_t i = 0; i < latestFirst.size(); ++i)
        latestFirst[i] = i;
    // Positions are sorted, not the trades, so one index still means the same fill in trades,
    // latestFirst and rows.
    std::stable_sort(latestFirst.begin(), latestFirst.end(), [&](std::size_t a, std::size_t b) {
        return trades[a].lActivityTime > trades[b].lActivityTime;
    });
    std::vector<Held> rows;
    rows.reserve(trades.size());
    std::unordered_map<Key, std::size_t> map;
    map.reserve(trades.size());
    std::vector<Key> readTwice;
    for (const OrderTradeRecord& r : trades) {
        const std::size_t at = rows.size();
        rows.push_back({RowFromTradeRecord(r), false});
        const auto [it, added] = map.try_emplace(KeyOf(r.lFillNumber, r.iBuySell), at);
        // A repeated key moves to the later read for now. A key read three times enters readTwice
        // twice, which the search below tolerates.
        if (!added) {
            it->second = at;
            readTwice.push_back(it->first);
        }
    }
    display.clear();
    display.reserve(trades.size());
    std::sort(readTwice.begin(), readTwice.end());
    for (const std::size_t i : latestFirst) {
        display.push_back(rows[i].row.get());
        if (!readTwice.empty()) {
            const Key key = KeyOf(trades[i].lFillNumber, trades[i].iBuySell);
            // If a fill is read at index 0 with time 900 and at index 1 with time 1000, the map
            // holds 1 after reading; the display meets 1, then 0, so the key ends on 0.
            if (std::binary_search(readTwice.begin(), readTwice.end(), key)) map[key] = i;
        }
    }
    // A key of the book that the load does not hold keeps its row; the other rows of earlier
    // loads are reached from nowhere now (the display holds the new rows alone): they go, and the
    // book holds one load's rows, however often it is loaded.
    for (const auto& [key, at] : m_Map)
        if (map.try_emplace(key, rows.size()).second)
            rows.push_back({std::move(m_Rows[at].row), false});
    // Flags are set only here, once repeats and carried rows have settled which row each key ends
    // on.
    for (const auto& [key, at] : map)
        rows[at].keyed = true;
    m_Map = std::move(map);
    // This frees the old rows that were not moved across; the display was refilled above and no
    // longer points at them.
    m_Rows = std::move(rows);
}

// Pointers from SetAt, Lookup and Load dangle after this, and the display array is not touched
// here.
void CTradeLogBook::DeleteAllRows() {
    m_Map.clear();
    m_Rows.clear();
}

std::unique_ptr<TradeLogRow> CTradeLogBook::RowFromTradeRecord(const OrderTradeRecord& r) {
    auto row = std::make_unique<TradeLogRow>();
    const QByteArrayView symbol = FieldText(r.cSymbol);
    row->OrderNo = OrderNumber(r.dOrderNumber);
    row->TradeNo = QString::number(r.lFillNumber);
    row->Symbol = Field(r.cSymbol);
    row->Expiry = Date(r.lExpiryDate);
    row->Side = LogCodes::StoredSideText(r.iBuySell);
    row->ProCli = LogCodes::StoredProCliText(r.iProClient);
    row->Quantity = QString::number(r.lFillQty);
    row->Price = Price(double(r.lFillPrice), symbol);
    row->Account = Field(r.cAccountNumber);
    row->TimeText = Time(r.lActivityTime);
    row->TradeTime = r.lActivityTime;
    row->TradeType = LogCodes::TradeKindText(r.iTradeOrigin);
    row->Instrument = Field(r.cInstrumentName);
    // A strike of -1 or 0 leaves the text empty, as does the option type XX.
    if (r.lStrikePrice != -1 && r.lStrikePrice != 0)
        row->StrikePrice = Price(double(r.lStrikePrice), symbol);
    if (FieldText(r.cOptionType) != "XX") row->OptionType = Field(r.cOptionType);
    return row;
}

// Gives 172 for a modification (168 plus a four-byte quantity) and 167 for any other code.
int CTradeLogBook::MinimumLength(int16_t code) {
    // Every code is checked for the book-type byte at 166; a modification carries its new
    // quantity after it.
    return code == kTradeModified ? TradeLogBookAt::kNewTradeQty + 4 : TradeLogBookAt::kBookType + 1;
}

std::unique_ptr<TradeLogRow> CTradeLogBook::RowFromTradeConfirmation(
    QByteArrayView m, const std::function<bool(double)>& spreadOrder, Key* key) const {
    const int16_t code = ReadAt<int16_t>(m.data(), 10);
    if (m.size() < MinimumLength(code)) return nullptr;
    auto row = std::make_unique<TradeLogRow>();
    const QByteArray symbol = BytesAt(m, TradeLogBookAt::kSymbol, 10);
    row->TradeTime = Int32At(m, TradeLogBookAt::kTradeTime);
    row->TimeText = Time(row->TradeTime);
    const int16_t side = Int16At(m, TradeLogBookAt::kSide);
    row->Side = LogCodes::LiveSideText(side);
    row->Expiry = Date(Int32At(m, TradeLogBookAt::kExpiry));
    row->Symbol = QString::fromLatin1(symbol);
    row->Price = Price(double(Int32At(m, TradeLogBookAt::kFillPrice)), symbol);
    const QByteArray account = BytesAt(m, TradeLogBookAt::kAccount, 10);
    row->Account = QString::fromLatin1(account);
    row->Quantity =
        QString::number(Int32At(m, code == kTradeModified ? TradeLogBookAt::kNewTradeQty : TradeLogBookAt::kFillQty));
    // The account must equal the broker text exactly to count as PRO.
    row->ProCli =
        BytesAt(m, TradeLogBookAt::kBroker, 5) == account ? QStringLiteral("PRO") : QStringLiteral("CLI");
    const int32_t fill = Int32At(m, TradeLogBookAt::kFillNumber);
    row->TradeNo = QString::number(fill);
    const double orderNumber = DoubleAt(m, TradeLogBookAt::kOrderNumber);
    row->OrderNo = OrderNumber(orderNumber);
    const Key k = KeyOf(fill, side);
    if (code == kTradeModified) {
        // Reads the row that this one will replace, so the new row must be built before SetAt is
        // called with its key. Without a stored row of either type, TradeType stays empty.
        if (const TradeLogRow* stored = Lookup(k);
            stored &&
            (stored->TradeType == QLatin1String("RL") || stored->TradeType == QLatin1String("SPD")))
            row->TradeType = stored->TradeType;
    } else {
        // An empty spreadOrder function counts as no spread order and gives RL.
        row->TradeType =
            spreadOrder && spreadOrder(orderNumber) ? QStringLiteral("SPD") : QStringLiteral("RL");
    }
    row->Instrument = TextAt(m, TradeLogBookAt::kInstrument, 6);
    const int32_t strike = Int32At(m, TradeLogBookAt::kStrike);
    // With a strike of -1 the option type is left empty too.
    if (strike != -1) {
        row->StrikePrice = Strike(strike, symbol);
        row->OptionType = TextAt(m, TradeLogBookAt::kOptionType, 2);
    }
    // The caller may pass null; after a message that is too short the key is left as it was.
    if (key) *key = k;
    return row;
}
