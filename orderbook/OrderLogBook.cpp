/*
 * Builds the rows of an order log and keeps them findable by order number. Rows come from two
 * sources: Load turns local database records into rows, and the confirmation builders decode wire
 * messages at fixed offsets. Each source has its own code-to-text functions for side and
 * pro/client, so stored and live codes must not be mixed. SetAt takes ownership of a row and
 * indexes it. The display list and the index hold plain pointers into the owned rows, which stay
 * valid until DeleteAllRows or the book's destruction.
 */
#include "orderbook/OrderLogBook.h"

#include "localdb/LocalDB.h"
#include "localdb/OrderTradeRecords.h"
#include "localdb/SpreadOrderRecords.h"
#include "orderbook/LogCodes.h"
#include "orderbook/LogText.h"
#include "protocol/FieldText.h"
#include "services/GlobalHandler.h"

#include <cmath>
#include <limits>

namespace {

using namespace LogText;

constexpr int16_t kStopLossBook = 3;
constexpr int16_t kAuctionBook = 7;

// Wire offsets of the order confirmations, header included.
namespace At {
// The fields are packed: the 10-byte symbol at 64 ends where the expiry starts at 74, and the
// 4-byte expiry ends at the strike, 78.
constexpr int kInstrument = 58, kSymbol = 64, kExpiry = 74, kStrike = 78, kOptionType = 82;
constexpr int kOrderNumber = 98, kAccount = 106, kBookType = 116, kSide = 118;
constexpr int kRemaining = 128, kPrice = 140, kTriggerPrice = 144, kEntryTime = 152;
// The price difference and second-leg offsets are read only for spread confirmations; the account,
// side, remaining quantity and entry time offsets serve both kinds.
constexpr int kProCli = 214, kPriceDifference = 240, kLeg2Symbol = 254, kLeg2Expiry = 264;
} // namespace At

} // namespace

COrderLogBook::COrderLogBook() = default;
COrderLogBook::~COrderLogBook() = default;

COrderLogBook::Key COrderLogBook::KeyOf(double orderNumber) {
    // Order numbers are whole numbers well inside the range; anything else shares one key.
    constexpr double kLimit = 9.2e18;
    // NaN, infinity and huge values are caught first because casting them to an integer is
    // undefined. The limit sits just under 2^63, about 9.223e18.
    if (!std::isfinite(orderNumber) || std::fabs(orderNumber) >= kLimit)
        return std::numeric_limits<Key>::min();
    // The cast drops any fraction, so 1001.0 and 1001.5 both give key 1001.
    return Key(orderNumber);
}

// The raw pointer is taken before the move empties the unique_ptr. A repeated order number
// redirects the index to the newest row, while the older row stays owned, so display pointers to
// it still hold.
OrderLogRow* COrderLogBook::SetAt(double orderNumber, std::unique_ptr<OrderLogRow> row) {
    OrderLogRow* stored = row.get();
    m_Rows.push_back(std::move(row));
    m_Map[KeyOf(orderNumber)] = stored;
    return stored;
}

OrderLogRow* COrderLogBook::Lookup(double orderNumber) const {
    const auto it = m_Map.find(KeyOf(orderNumber));
    return it == m_Map.end() ? nullptr : it->second;
}

// Single orders come first, then spreads. Without a database the display list ends up empty. Only
// that list is cleared here; rows stored earlier remain owned and indexed.
void COrderLogBook::Load(std::vector<OrderLogRow*>& display) {
    std::vector<OrderTradeRecord> orders;
    std::vector<SpdOrderRecord> spreads;
    if (gLocalDB) {
        gLocalDB->GetDisplayRecordsForOutOrdVList(orders);
        gLocalDB->GetSpdDisplayRecordsForOutOrdVList(spreads);
    }
    display.clear();
    display.reserve(orders.size() + spreads.size());
    for (const OrderTradeRecord& r : orders)
        display.push_back(SetAt(r.dOrderNumber, RowFromOrderRecord(r)));
    for (const SpdOrderRecord& r : spreads)
        display.push_back(SetAt(r.dOrderNumber, RowFromSpreadOrderRecord(r)));
}

// Every pointer handed out by SetAt, Lookup or Load dangles after this, so display lists must be
// emptied too.
void COrderLogBook::DeleteAllRows() {
    m_Map.clear();
    m_Rows.clear();
}

std::unique_ptr<OrderLogRow> COrderLogBook::RowFromOrderRecord(const OrderTradeRecord& r) {
    auto row = std::make_unique<OrderLogRow>();
    const QByteArrayView symbol = FieldText(r.cSymbol);
    row->OrderNo = OrderNumber(r.dOrderNumber);
    row->Symbol1 = Field(r.cSymbol);
    row->Expiry = Date(r.lExpiryDate);
    row->Side = LogCodes::StoredSideText(r.iBuySell);
    row->ProCli = LogCodes::StoredProCliText(r.iProClient);
    row->Account = Field(r.cAccountNumber);
    row->Quantity = QString::number(r.lTotalVolRemaining);
    // Stop-loss orders show their trigger price: with trigger 10050 and limit 10100, the row shows
    // 10050. The sign is dropped after widening to double, so even the smallest int32 cannot
    // overflow.
    const int32_t price = r.iBookType == kStopLossBook ? r.lTriggerPrice : r.lPrice;
    row->Price = Price(std::fabs(double(price)), symbol);
    // Both -1 and 0 mean no strike here, and the column stays blank.
    if (r.lStrikePrice != -1 && r.lStrikePrice != 0)
        row->StrikePrice = Price(double(r.lStrikePrice), symbol);
    if (FieldText(r.cOptionType) != "XX") row->OptionType = Field(r.cOptionType);
    row->Instrument = Field(r.cInstrumentName);
    row->EntryTime = r.lEntryDateTime;
    row->Kind = QStringLiteral("N");
    return row;
}

std::unique_ptr<OrderLogRow> COrderLogBook::RowFromSpreadOrderRecord(const SpdOrderRecord& r) {
    auto row = std::make_unique<OrderLogRow>();
    row->OrderNo = OrderNumber(r.dOrderNumber);
    row->Symbol1 = Field(r.cLeg1Symbol);
    row->Symbol2 = Field(r.cLeg2Symbol);
    row->Expiry = gHandler.FormatSpreadExpiryName(r.leg1.lExpiryDate, r.leg2.lExpiryDate);
    row->Side = LogCodes::StoredSpreadSideText(r.leg1.iBuySell);
    row->ProCli = LogCodes::StoredProCliText(r.iProClient);
    row->Account = Field(r.cAccountNumber);
    row->Quantity = QString::number(r.leg1.lTotalVolRemaining);
    // Unlike a single order's price, the difference keeps its sign, so -250 stays negative.
    row->Price = Price(double(ConfirmedPriceDifference(r)), FieldText(r.cLeg1Symbol));
    row->Instrument = Field(r.cLeg1Instrument);
    row->EntryTime = r.lEntryDateTime;
    row->Kind = QStringLiteral("S");
    return row;
}

std::unique_ptr<OrderLogRow> COrderLogBook::RowFromOrderConfirmation(QByteArrayView m,
                                                                     double* orderNumber) {
    // Too short a message gives null before any offset is read. On each null return, orderNumber
    // is left unwritten.
    if (m.size() < kOrderConfirmationLength) return nullptr;
    const int16_t book = Int16At(m, At::kBookType);
    if (book == kAuctionBook) return nullptr;
    auto row = std::make_unique<OrderLogRow>();
    const QByteArray symbol = BytesAt(m, At::kSymbol, 10);
    row->Side = LogCodes::LiveSideText(Int16At(m, At::kSide));
    row->ProCli = LogCodes::LiveProCliText(Int16At(m, At::kProCli));
    row->Expiry = Date(Int32At(m, At::kExpiry));
    row->Symbol1 = QString::fromLatin1(symbol);
    const int32_t price = Int32At(m, book == kStopLossBook ? At::kTriggerPrice : At::kPrice);
    row->Price = Price(std::fabs(double(price)), symbol);
    row->Account = TextAt(m, At::kAccount, 10);
    row->Quantity = QString::number(Int32At(m, At::kRemaining));
    const double number = DoubleAt(m, At::kOrderNumber);
    row->OrderNo = OrderNumber(number);
    row->EntryTime = Int32At(m, At::kEntryTime);
    row->Instrument = TextAt(m, At::kInstrument, 6);
    const int32_t strike = Int32At(m, At::kStrike);
    // One test governs both columns: a strike of -1 leaves the option type blank as well.
    if (strike != -1) {
        row->StrikePrice = Strike(strike, symbol);
        row->OptionType = TextAt(m, At::kOptionType, 2);
    }
    row->Kind = QStringLiteral("N");
    // Callers get the unformatted number because SetAt and Lookup take the double, not the row's
    // formatted OrderNo.
    if (orderNumber) *orderNumber = number;
    return row;
}

// Both legs share one row, and the first leg's symbol decides how the price difference is
// formatted.
std::unique_ptr<OrderLogRow> COrderLogBook::RowFromSpreadConfirmation(QByteArrayView m,
                                                                      double* orderNumber) {
    if (m.size() < kSpreadConfirmationLength) return nullptr;
    auto row = std::make_unique<OrderLogRow>();
    const QByteArray symbol = BytesAt(m, At::kSymbol, 10);
    row->Side = LogCodes::LiveSpreadSideText(Int16At(m, At::kSide));
    row->ProCli = LogCodes::LiveProCliText(Int16At(m, At::kProCli));
    row->Expiry =
        gHandler.FormatSpreadExpiryName(Int32At(m, At::kExpiry), Int32At(m, At::kLeg2Expiry));
    row->Symbol1 = QString::fromLatin1(symbol);
    row->Symbol2 = TextAt(m, At::kLeg2Symbol, 10);
    row->Price = Price(double(Int32At(m, At::kPriceDifference)), symbol);
    row->Account = TextAt(m, At::kAccount, 10);
    row->Quantity = QString::number(Int32At(m, At::kRemaining));
    const double number = DoubleAt(m, At::kOrderNumber);
    row->OrderNo = OrderNumber(number);
    row->EntryTime = Int32At(m, At::kEntryTime);
    row->Instrument = TextAt(m, At::kInstrument, 6);
    row->Kind = QStringLiteral("S");
    if (orderNumber) *orderNumber = number;
    return row;
}
