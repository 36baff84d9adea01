/*
 * Filters, sorts and exports the rows of the order log and the trade log, working on vectors of
 * row pointers so that the rows themselves are never moved or copied. A column sort takes the
 * column's kind from a table and its direction from a flag, makes one key per row through the cell
 * function, sorts the keys and then turns the flag over. The flags are static, so the direction
 * left by one sort decides the next sort of that column, whichever vector is passed. Export walks
 * the vector as it stands and so follows the last sort, leaving out hidden rows.
 */
#include "orderbook/LogLists.h"

#include "services/CsvText.h"
#include "services/FloatFormat.h"
#include "services/GlobalHandler.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace LogLists {

namespace {

// A filter text lets a row's text through when it is empty, the field's prompt, or equal.
bool Matches(const QString& filter, const char* prompt, const QString& text) {
    return filter.isEmpty() || filter == QLatin1String(prompt) || filter == text;
}

// Reads the leading number of the text and gives 0 when there is none.
double NumberOf(const QString& text) {
    return std::atof(text.toLatin1().constData());
}

// A cell's text as Latin-1 bytes, as QString::toLatin1 gives them (a character beyond Latin-1
// reads '?'), held on the stack for the short texts of the lists.
class LogListsLatin1 {
public:
    explicit LogListsLatin1(const QString& text) {
        // A text of 63 characters still fits with its terminator; from 64 on the bytes live in
        // m_Long. In both cases m_pText points into this object, so the text is good only while
        // the object lives.
        if (text.size() >= qsizetype(sizeof m_Short)) {
            m_Long = text.toLatin1();
            m_pText = m_Long.constData();
            return;
        }
        qsizetype i = 0;
        for (const QChar c : text)
            m_Short[i++] = c.unicode() < 0x100 ? char(c.unicode()) : '?';
        m_Short[i] = '\0';
        m_pText = m_Short;
    }
    const char* Text() const { return m_pText; }

private:
    char m_Short[64];
    QByteArray m_Long;
    const char* m_pText;
};

// The cell functions return references, so the empty text they give for an unknown column has to
// outlive the call.
const QString& LogListsNoText() {
    static const QString none;
    return none;
}

// A text of digits alone (as the lists write whole numbers), read as atol reads it; false for
// any other text, which is left to atol.
bool LogListsDigits(const QString& text, double& value) {
    const qsizetype n = text.size();
    // Eighteen digits stay below the long long limit of about 9.22e18, while nineteen could
    // overflow. An empty text is left to atol, which gives 0.
    if (n == 0 || n > 18) return false;
    const QChar* c = text.constData();
    long long v = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = c[i].unicode();
        if (u < u'0' || u > u'9') return false;
        // "123" builds up as 1, 12, 123.
        v = v * 10 + (u - u'0');
    }
    // A double holds whole numbers exactly up to 2^53; beyond that, neighbouring values can become
    // equal keys and then keep their earlier order.
    value = double(v);
    return true;
}

// The value a number, date or time column sorts by.
double LogListsNumberOf(SortKind kind, const QString& text) {
    double digits = 0;
    // Plain digits skip the byte conversion; a text with a sign or a space falls through to atol
    // below.
    if (kind == SortKind::Integer && LogListsDigits(text, digits)) return digits;
    const LogListsLatin1 bytes(text);
    switch (kind) {
    case SortKind::Number:
        return std::atof(bytes.Text());
    case SortKind::Integer:
        return double(std::atol(bytes.Text()));
    case SortKind::Date:
        return double(gHandler.DateTimeToHostTime(nullptr, bytes.Text(), nullptr, nullptr));
    case SortKind::Time:
        return double(gHandler.TimeTextToHostTime(bytes.Text()));
    case SortKind::Text:
        break;
    }
    return 0;
}

// The rows in the order of their keys, each key made once; equal keys keep their order.
template <class Key, class Row, class MakeKey>
void LogListsSortByKey(std::vector<Row*>& rows, bool ascending, MakeKey makeKey) {
    std::vector<std::pair<Key, Row*>> keyed;
    keyed.reserve(rows.size());
    for (Row* row : rows)
        keyed.emplace_back(makeKey(*row), row);
    // Only the keys are compared, never the row pointers. Descending swaps the operands instead of
    // reversing the result, so rows with equal keys keep their earlier order in both directions.
    std::stable_sort(keyed.begin(), keyed.end(), [ascending](const auto& a, const auto& b) {
        return ascending ? a.first < b.first : b.first < a.first;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        rows[i] = keyed[i].second;
}

// Flag 0: texts ascending, numbers, dates and times descending; flag 1 the other way. The flag
// is turned over afterwards.
template <class Row, class Cell>
void SortBy(std::vector<Row*>& rows, int column, SortKind kind, int& flag, Cell cell) {
    // Text with flag 0 gives true == true, ascending; a number with flag 0 gives false == true,
    // descending; a number with flag 1 gives false == false, ascending.
    const bool ascending = (kind == SortKind::Text) == (flag == 0);
    if (kind == SortKind::Text)
        LogListsSortByKey<QString>(rows, ascending,
                                   [&](const Row& row) { return cell(row, column); });
    else
        LogListsSortByKey<double>(rows, ascending, [&](const Row& row) {
            return LogListsNumberOf(kind, cell(row, column));
        });
    flag = flag == 1 ? 0 : 1;
}

// Indexed by the column numbers of OrderCell; a column added or moved there must be changed here
// too.
constexpr std::array<SortKind, kOrderColumns> kOrderSorts = {
    SortKind::Text,    SortKind::Text,   SortKind::Text,   SortKind::Date,
    SortKind::Text,    SortKind::Text,   SortKind::Number, SortKind::Text,
    SortKind::Integer, SortKind::Number, SortKind::Text,   SortKind::Integer};

// Indexed by the column numbers of TradeCell, which differ from those of the order log.
constexpr std::array<SortKind, kTradeColumns> kTradeSorts = {
    SortKind::Text,   SortKind::Text,    SortKind::Date, SortKind::Text,    SortKind::Text,
    SortKind::Number, SortKind::Integer, SortKind::Text, SortKind::Integer, SortKind::Number,
    SortKind::Time,   SortKind::Text,    SortKind::Text, SortKind::Text};

// The direction flag of a column: the two columns named share the first column's flag.
template <std::size_t N> int& FlagOf(int (&flags)[N], int column, int sharedA, int sharedB) {
    // The shared columns use flag 0, that of column 0. Sorting orders by column 4 ascending
    // therefore leaves column 0 to sort descending next. Other columns are clamped into the array.
    const bool shared = column == sharedA || column == sharedB;
    return flags[shared ? 0 : std::clamp(column, 0, int(N) - 1)];
}

// Latest first by a time member; equal times keep their order. Each row's time is read once.
template <class Row, class Time> void SortLatestFirst(std::vector<Row*>& rows, Time Row::*time) {
    LogListsSortByKey<Time>(rows, false, [time](const Row& row) { return row.*time; });
}

} // namespace

// --- the order log ---

bool OrderFilter::Passes(const OrderLogRow& r) const {
    // Stays false for a side text not listed below, so such a filter hides every row.
    bool sidePasses = false;
    if (side.isEmpty() || side == QLatin1String("ALL"))
        sidePasses = true;
    else if (side == QLatin1String("RL"))
        sidePasses = r.Side == QLatin1String("B") || r.Side == QLatin1String("S");
    else if (side == QLatin1String("SPD"))
        sidePasses = r.Side == QLatin1String("BSP") || r.Side == QLatin1String("SSP");
    else if (side == QLatin1String("B") || side == QLatin1String("S") ||
             side == QLatin1String("BSP") || side == QLatin1String("SSP"))
        sidePasses = r.Side == side;
    // All criteria must hold together. Of the two symbols only Symbol1 is compared.
    return sidePasses && Matches(symbol, "SYMBOL", r.Symbol1) &&
           Matches(expiry, "DDMMMYYYY", r.Expiry) && Matches(proCli, "ALL", r.ProCli) &&
           Matches(account, "ACCOUNT", r.Account) && Matches(instrument, "ALL", r.Instrument) &&
           Matches(strike, "STRIKE", r.StrikePrice) && Matches(optionType, "ALL", r.OptionType);
}

// The reference points into the row, so it lasts no longer than the row's text does.
const QString& OrderCell(const OrderLogRow& r, int column) {
    switch (column) {
    case 0:
        return r.Instrument;
    case 1:
        return r.Symbol1;
    case 2:
        return r.Symbol2;
    case 3:
        return r.Expiry;
    case 4:
        return r.StrikePrice;
    case 5:
        return r.OptionType;
    case 6:
        return r.OrderNo;
    case 7:
        return r.Side;
    case 8:
        return r.Quantity;
    case 9:
        return r.Price;
    case 10:
        return r.ProCli;
    case 11:
        return r.Account;
    default:
        return LogListsNoText();
    }
}

int& OrderSortFlag(int column) {
    static int flags[kOrderColumns] = {}; // program-wide, GUI thread
    return FlagOf(flags, column, 4, 5);
}

void SortOrders(std::vector<OrderLogRow*>& rows, int column) {
    // The sort table is indexed without a clamp, so a bad column must stop here; no flag is turned
    // over.
    if (column < 0 || column >= kOrderColumns) return;
    SortBy(rows, column, kOrderSorts[std::size_t(column)], OrderSortFlag(column), OrderCell);
}

// Leaves the column flags alone, so the next column sort keeps its direction.
void SortOrdersByEntryTime(std::vector<OrderLogRow*>& rows) {
    SortLatestFirst(rows, &OrderLogRow::EntryTime);
}

// The heading and the fields below are matched by position only and must change together.
QStringList OrderExportLines(const std::vector<OrderLogRow*>& rows) {
    QStringList lines{QStringLiteral("Instrument,Symbol1,Symbol2,Expiry,Strike Price,Option "
                                     "Type,Order No,B/S,Quantity,Price,Pro/Cli,Account")};
    for (const OrderLogRow* r : rows)
        if (!r->Hidden)
            lines << CsvText::Line({r->Instrument, r->Symbol1, r->Symbol2, r->Expiry,
                                    r->StrikePrice, r->OptionType, r->OrderNo, r->Side, r->Quantity,
                                    r->Price, r->ProCli, r->Account});
    return lines;
}

// --- the trade log ---

bool TradeFilter::Passes(const TradeLogRow& r) const {
    // The side of a trade is not among the criteria.
    return Matches(symbol, "SYMBOL", r.Symbol) && Matches(expiry, "DDMMMYYYY", r.Expiry) &&
           Matches(proCli, "ALL", r.ProCli) && Matches(account, "ACCOUNT", r.Account) &&
           Matches(tradeType, "ALL", r.TradeType) && Matches(instrument, "ALL", r.Instrument) &&
           Matches(strike, "STRIKE", r.StrikePrice) && Matches(optionType, "ALL", r.OptionType);
}

const QString& TradeCell(const TradeLogRow& r, int column) {
    switch (column) {
    case 0:
        return r.Instrument;
    case 1:
        return r.Symbol;
    case 2:
        return r.Expiry;
    case 3:
        return r.StrikePrice;
    case 4:
        return r.OptionType;
    case 5:
        return r.OrderNo;
    case 6:
        return r.TradeNo;
    case 7:
        return r.Side;
    case 8:
        return r.Quantity;
    case 9:
        return r.Price;
    case 10:
        return r.TimeText;
    case 11:
        return r.ProCli;
    case 12:
        return r.Account;
    case 13:
        return r.TradeType;
    default:
        return LogListsNoText();
    }
}

int& TradeSortFlag(int column) {
    static int flags[kTradeColumns] = {}; // program-wide, GUI thread
    return FlagOf(flags, column, 3, 4);
}

void SortTrades(std::vector<TradeLogRow*>& rows, int column) {
    if (column < 0 || column >= kTradeColumns) return;
    SortBy(rows, column, kTradeSorts[std::size_t(column)], TradeSortFlag(column), TradeCell);
}

void SortTradesByTradeTime(std::vector<TradeLogRow*>& rows) {
    SortLatestFirst(rows, &TradeLogRow::TradeTime);
}

// Pro/Cli and Account come before B/S here, unlike the column order of TradeCell, so the fields
// cannot be taken by column number.
QStringList TradeExportLines(const std::vector<TradeLogRow*>& rows) {
    QStringList lines{QStringLiteral("Instrument,Symbol,Expiry,Strike Price,Option Type,Order "
                                     "No,Trade No,Pro/Cli,Account,B/S,Quantity,Price,Time,Trade "
                                     "Type")};
    for (const TradeLogRow* r : rows)
        if (!r->Hidden)
            lines << CsvText::Line({r->Instrument, r->Symbol, r->Expiry, r->StrikePrice,
                                    r->OptionType, r->OrderNo, r->TradeNo, r->ProCli, r->Account,
                                    r->Side, r->Quantity, r->Price, r->TimeText, r->TradeType});
    return lines;
}

QString StrikeFilterText(const QString& strike, const QString& symbol) {
    // Without a real symbol there are no decimals to look up, and an empty strike or the prompt
    // must stay as it is for Matches to let every row through.
    if (symbol.isEmpty() || symbol == QLatin1String("SYMBOL") || strike.isEmpty() ||
        strike == QLatin1String("STRIKE"))
        return strike;
    // A text with any other character, such as "-1", is returned unchanged.
    for (const QChar c : strike)
        if (!c.isDigit() && c != QLatin1Char('.')) return strike;
    QByteArray format;
    // Matches compares whole texts, so "100" and "100.00" are different strikes; the symbol's
    // decimals settle the form. The format must take exactly one double, the only argument passed
    // below.
    BuildFloatFormat(format, 3, gHandler.GetSymbolDecimals(symbol.toLatin1()), 1);
    return QString::asprintf(format.constData(), NumberOf(strike));
}

} // namespace LogLists
