#pragma once

// The trade log's rows and their keyed store: one row per fill of the logged-on trading member,
// made from the stored trades at a load and from the host's trade confirmations afterwards.
// A fill is keyed by its number and its side, so the two sides of one trade between two orders
// of the member are two rows. The book owns every row it made; the window's display array points
// into it. A walk of the book meets the keyed rows in the order they were made, where they lie in
// memory one after another.

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

struct OrderTradeRecord;

struct TradeLogRow {
    QString OrderNo; // "%16.0f"
    QString TradeNo;
    QString Symbol;
    QString Expiry; // "DDMMMYYYY"
    QString Side;   // "B", "S"
    QString ProCli; // "PRO", "CLI"
    QString Quantity;
    QString Price;
    QString Account;
    QString TimeText;   // "HH:MM:SS"
    int32_t Hidden = 0; // 1: the trade was cancelled
    int32_t TradeTime = 0;
    QString TradeType; // "RL", "SPD" or empty
    QString Instrument;
    QString StrikePrice;
    QString OptionType;
};

class CTradeLogBook {
public:
    CTradeLogBook();
    virtual ~CTradeLogBook();
    CTradeLogBook(const CTradeLogBook&) = delete;
    CTradeLogBook& operator=(const CTradeLogBook&) = delete;

    using Key = uint64_t;
    // The key of a fill number and its buy/sell value (1 a buy, anything else a sell).
    static Key KeyOf(int32_t fillNumber, int16_t buySell);

    // Stores the row in place of any row under the key (which stays owned by the book).
    TradeLogRow* SetAt(Key key, std::unique_ptr<TradeLogRow> row);
    TradeLogRow* Lookup(Key key) const;
    std::size_t Count() const { return m_Map.size(); }
    // The rows the book owns: those of its keys and those the last load showed.
    std::size_t RowCount() const { return m_Rows.size(); }
    // Every keyed row, in the order the rows were made.
    template <class F> void ForEach(F&& f) const {
        for (const Held& held : m_Rows)
            if (held.keyed) f(*held.row);
    }
    // Adds the stored trades and makes the display array exactly those rows, latest first.
    void Load(std::vector<TradeLogRow*>& display);
    void DeleteAllRows();

    static std::unique_ptr<TradeLogRow> RowFromTradeRecord(const OrderTradeRecord& r);
    // From a trade confirmation (2222) or modification (2287) of at least the code's length
    // (MinimumLength). A 2222's trade type comes from `spreadOrder` (whether the order number is
    // a spread order's); a 2287 keeps the type of the row stored under its key.
    std::unique_ptr<TradeLogRow>
    RowFromTradeConfirmation(QByteArrayView message,
                             const std::function<bool(double orderNumber)>& spreadOrder,
                             Key* key) const;

    // The bytes a trade message of a code must hold for the log to read it.
    static int MinimumLength(int16_t code);

private:
    struct Held {
        std::unique_ptr<TradeLogRow> row;
        bool keyed = false; // the row of its key
    };
    std::unordered_map<Key, std::size_t> m_Map; // into m_Rows
    std::vector<Held> m_Rows;
};
