#pragma once

// The order log's rows and their keyed store: one row per order of the day, regular and spread
// orders alike, made from the stored records at a load and from the host's confirmations
// afterwards. The book owns every row it made; the window's display array points into it, and a
// row stays in the book (hidden at most) while the book lives.

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

struct OrderTradeRecord;
struct SpdOrderRecord;

struct OrderLogRow {
    QString OrderNo; // "%16.0f"
    QString Symbol1;
    QString Symbol2; // spread orders only
    QString Expiry;  // "DDMMMYYYY", or the two-leg expiry name of a spread order
    QString Side;    // "B", "S"; "SSP", "BSP" for a spread order
    QString ProCli;  // "PRO", "CLI"
    QString Account;
    QString Quantity; // what remains
    QString Price;    // the trigger price in the stop-loss book; a spread's price difference
    int32_t EntryTime = 0;
    int32_t Hidden = 0; // 1: cancelled, fully traded or closed; the row stays in the book
    QString Kind;       // "N" regular, "S" spread
    QString Instrument;
    QString StrikePrice;
    QString OptionType;
};

class COrderLogBook {
public:
    COrderLogBook();
    virtual ~COrderLogBook();
    COrderLogBook(const COrderLogBook&) = delete;
    COrderLogBook& operator=(const COrderLogBook&) = delete;

    // Rows are keyed by the whole order number.
    using Key = int64_t;
    static Key KeyOf(double orderNumber);

    // Stores the row under the order's key in place of any row stored there (which stays owned
    // by the book: the display array may still point to it). Answers the stored row.
    OrderLogRow* SetAt(double orderNumber, std::unique_ptr<OrderLogRow> row);
    OrderLogRow* Lookup(double orderNumber) const;
    std::size_t Count() const { return m_Map.size(); }
    // Every stored row, in the map's own order.
    template <class F> void ForEach(F&& f) const {
        for (const auto& [key, row] : m_Map)
            f(*row);
    }
    // Adds the stored open orders, then the stored open spread orders, and makes the display
    // array exactly those rows in that order.
    void Load(std::vector<OrderLogRow*>& display);
    void DeleteAllRows();

    static std::unique_ptr<OrderLogRow> RowFromOrderRecord(const OrderTradeRecord& r);
    static std::unique_ptr<OrderLogRow> RowFromSpreadOrderRecord(const SpdOrderRecord& r);
    // From an order confirmation (2073, 2074) of at least kOrderConfirmationLength bytes, its
    // header in local order and its body as it travels; null for an order of the auction book,
    // which the log does not show.
    static std::unique_ptr<OrderLogRow> RowFromOrderConfirmation(QByteArrayView message,
                                                                 double* orderNumber);
    // From a spread order confirmation (2124, 2136) of at least kSpreadConfirmationLength bytes.
    static std::unique_ptr<OrderLogRow> RowFromSpreadConfirmation(QByteArrayView message,
                                                                  double* orderNumber);

    static constexpr int kOrderConfirmationLength = 216;
    static constexpr int kSpreadConfirmationLength = 268;

private:
    std::unordered_map<Key, OrderLogRow*> m_Map;
    std::vector<std::unique_ptr<OrderLogRow>> m_Rows; // every row made, replaced ones too
};
