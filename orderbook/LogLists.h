#pragma once

// What the order log and the trade log decide about their rows, apart from the windows: the
// filters, the column sorts with their program-wide direction flags, the cell texts and the
// export lines.

#include "orderbook/OrderLogBook.h"
#include "orderbook/TradeLogBook.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace LogLists {

// How a column compares its texts.
enum class SortKind { Text, Number, Integer, Date, Time };

// --- the order log ---
inline constexpr int kOrderColumns = 12;
struct OrderFilter {
    QString symbol, expiry, proCli, account, side, instrument, strike, optionType;
    bool Passes(const OrderLogRow& row) const;
};
// The text of a row's column (an empty text past the last column).
const QString& OrderCell(const OrderLogRow& row, int column);
// Sorts by a column with its direction flag, then turns the flag over.
void SortOrders(std::vector<OrderLogRow*>& rows, int column);
// Latest entry first.
void SortOrdersByEntryTime(std::vector<OrderLogRow*>& rows);
QStringList OrderExportLines(const std::vector<OrderLogRow*>& rows);
// The direction flag a column reads: Instrument, Strike Price and Option Type share one.
int& OrderSortFlag(int column);

// --- the trade log ---
inline constexpr int kTradeColumns = 14;
struct TradeFilter {
    QString symbol, expiry, proCli, account, tradeType, instrument, strike, optionType;
    bool Passes(const TradeLogRow& row) const;
};
const QString& TradeCell(const TradeLogRow& row, int column);
void SortTrades(std::vector<TradeLogRow*>& rows, int column);
void SortTradesByTradeTime(std::vector<TradeLogRow*>& rows);
QStringList TradeExportLines(const std::vector<TradeLogRow*>& rows);
int& TradeSortFlag(int column);

// A typed strike filter as the rows show strikes: with a symbol typed and nothing but digits and
// points in it, its value with the symbol's decimal places; otherwise as typed.
QString StrikeFilterText(const QString& strike, const QString& symbol);

} // namespace LogLists
