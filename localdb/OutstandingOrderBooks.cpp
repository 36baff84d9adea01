// The outstanding-order books: a page of one side of a contract's stored orders, the open
// quantity of each side, and the move to the next or previous contract with stored orders; on
// the regular and the stop-loss book of the ordinary books' and of the auction book's orders,
// and on the capital-market book. The query object decides which record is a row; these
// operations position, step and count.

#include "localdb/LocalDB.h"
#include "localdb/OrderTradeQueries.h"
#include "localdb/OrderTradeTables.h"
#include "localdb/RecordKeys.h"
#include "platform/win/MessageBox.h"
#include "protocol/FieldText.h"
#include "resources/StringIds.h"
#include "services/GlobalHandler.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstring>

namespace {

using DbResult::kDone;
using DbResult::kFailed;
using DbResult::kLockRefused;

// The books of the currency-derivatives market's database; the capital-market book is in the
// other market's.
constexpr int16_t kBookSlot = 1;
constexpr int16_t kCMBookSlot = 0;
// The move found no further contract.
constexpr int16_t kNoContract = -1;

constexpr char kLockError[] = "Error while locking record in Outstanding Orders";
constexpr char kCaption[] = "ZOVA-CDS";
constexpr char kCMCaption[] = "ZovaPlus";

// A read of the record type under lock "r"; a refused lock is shown in a message box and
// answered -3.
template <class Body>
int16_t BookRead(CRDMAppDatabase& db, const DbTaskBlock& b, int32_t recordType, const char* caption,
                 Body body) {
    bool refused = true;
    const int16_t result = ReadOperation(db, b, recordType, [&]() -> int16_t {
        refused = false;
        return body();
    });
    if (!refused) return result;
    win::MessageBox(0, QString::fromLatin1(kLockError), QString::fromLatin1(caption),
                    win::MB_OK | win::MB_ICONERROR);
    return kLockRefused;
}

bool ReadsPage(int16_t mode) {
    return mode >= 1 && mode <= BookPage::kLast;
}
bool PageForward(int16_t mode) {
    return mode < BookPage::kPrevious;
}

// The key a book selector reads and the value a read of it starts from: the regular book from
// the query's value, the stop-loss book from the stop-loss value made of it.
class BookPosition {
public:
    BookPosition(const OrderTradeTable& table, int16_t selector, const OrderTradeBook& value)
        : m_stopLoss(selector == BookPage::kStopLossBook),
          m_key(m_stopLoss ? table.slBook : table.book), m_book(value),
          m_sl(m_stopLoss ? FillIndexForStopLossBookFO(value) : OrderTradeSLBook{}) {}

    int32_t Key() const { return m_key; }
    const void* Value() const {
        return m_stopLoss ? static_cast<const void*>(&m_sl) : static_cast<const void*>(&m_book);
    }
    // A page goes on from a row it showed: the row's entry is named down to its order number
    // and status, so the page starts right beside it even among orders of one price and time.
    void ContinueFrom(const OrderTradeRecord& row) {
        if (m_stopLoss) {
            m_sl.lTriggerPrice = row.lTriggerPrice;
            m_sl.lLastModified = row.lLastModified;
            m_sl.dOrderNumber = row.dOrderNumber;
            m_sl.iLatestStatus = row.iLatestStatus;
            return;
        }
        m_book.lFillNumber = row.lFillNumber;
        m_book.iCALevel = row.iCALevel;
        m_book.iBuySell = row.iBuySell;
        m_book.lPrice = row.lPrice;
        m_book.lLastModified = row.lLastModified;
        m_book.iAuctionNumber = row.iAuctionNumber;
        m_book.iBookType = row.iBookType;
        m_book.dOrderNumber = row.dOrderNumber;
        m_book.iLatestStatus = row.iLatestStatus;
    }

private:
    bool m_stopLoss;
    int32_t m_key;
    OrderTradeBook m_book;
    OrderTradeSLBook m_sl;
};

// One page of one side of a book.
int16_t ReadPage(CRDMAppDatabase& db, const DbTaskBlock& b, const OrderTradeTable& table,
                 const char* caption, int16_t mode, const OrderTradeBook& value, int32_t rowLimit,
                 int16_t side, OutstandingOrdersQuery& query, BookPageBounds& bounds,
                 int16_t selector) {
    // A mode that reads nothing would hand the query the same record again and again: such a
    // page, and one of no side, ends at once without a row.
    if (!ReadsPage(mode) || (side != 1 && side != 2)) return kFailed;
    OrderTradeRecord& first = bounds.first[side - 1];
    OrderTradeRecord& last = bounds.last[side - 1];
    BookPosition at(table, selector, value);
    if (mode == BookPage::kNext) at.ContinueFrom(last);
    if (mode == BookPage::kPrevious) at.ContinueFrom(first);
    const bool forward = PageForward(mode);
    return BookRead(db, b, table.record, caption, [&]() -> int16_t {
        OrderTradeRecord rec;
        int32_t rows = 0;
        for (bool firstRead = true; rows < rowLimit; firstRead = false) {
            const int32_t read = firstRead ? ReadBeyond(db, b, at.Key(), forward, at.Value(), &rec)
                                           : ReadStep(db, b, at.Key(), forward, &rec);
            if (DbFailed(read)) return kFailed;
            bool stop = false;
            if (query.MatchOrder(value, rec, side, stop, mode)) {
                query.AddOrderRow(rec, side);
                if (rows == 0) first = rec;
                last = rec;
                ++rows;
            }
            if (stop) break;
        }
        return kDone;
    });
}

// The first record a page mode reads on a key; a zero record when it reads none.
int16_t FirstOfPage(CRDMAppDatabase& db, const DbTaskBlock& b, int32_t recordType, int32_t key,
                    const char* caption, int16_t mode, const void* value, OrderTradeRecord* out) {
    return BookRead(db, b, recordType, caption, [&]() -> int16_t {
        OrderTradeRecord rec{};
        const bool read =
            ReadsPage(mode) && DbOk(ReadBeyond(db, b, key, PageForward(mode), value, &rec));
        *out = read ? rec : OrderTradeRecord{};
        return read ? kDone : kFailed;
    });
}

// Adds the open quantity of the orders the query accepts to the totals of their side.
int16_t AddTotals(CRDMAppDatabase& db, const DbTaskBlock& b, const OrderTradeTable& table,
                  const char* caption, const OrderTradeBook& value, BookTotals* totals,
                  int16_t selector, OutstandingOrdersQuery& query) {
    const BookPosition at(table, selector, value);
    return BookRead(db, b, table.record, caption, [&]() -> int16_t {
        OrderTradeRecord rec;
        for (int32_t r = db.ReadGT(b.dbn, at.Key(), at.Value(), &rec, b.task); DbOk(r);
             r = db.KeyNextRead(b.dbn, at.Key(), &rec, b.task)) {
            bool stop = false;
            if (query.MatchTotalsRecord(value, rec, stop)) {
                if (rec.iBuySell == 1) totals->buy += rec.lTotalVolRemaining;
                if (rec.iBuySell == 2) totals->sell += rec.lTotalVolRemaining;
            } else if (stop) {
                break;
            }
        }
        return kDone;
    });
}

// Where a move to another contract starts: after or before a key value, or at an end of the
// key.
struct MoveStart {
    int32_t key;
    const void* value; // null: the key's first entry (forward) or last (backward)
};

// Reads in the direction of the move until `leaving` says a record is not of the contract
// being left; hands that record to `found`. At the end of the key the message id tells why
// there is no contract to move to.
template <class Leaving, class Found>
int16_t MoveToContract(CRDMAppDatabase& db, const DbTaskBlock& b, int32_t recordType,
                       const char* caption, int16_t mode, MoveStart start, int32_t* messageId,
                       Leaving leaving, Found found) {
    if (mode < ContractMove::kFirst || mode > ContractMove::kNext) return kNoContract;
    const bool forward = mode != ContractMove::kPrevious;
    return BookRead(db, b, recordType, caption, [&]() -> int16_t {
        OrderTradeRecord rec;
        int32_t r;
        if (start.value) {
            r = ReadBeyond(db, b, start.key, forward, start.value, &rec);
        } else {
            r = forward ? db.KeyFirst(b.dbn, start.key, b.task)
                        : db.KeyLast(b.dbn, start.key, b.task);
            if (DbOk(r)) r = db.RecRead(recordType, b.dbn, &rec, b.task);
        }
        for (; DbOk(r); r = ReadStep(db, b, start.key, forward, &rec)) {
            if (!leaving(rec)) {
                found(rec);
                return kDone;
            }
        }
        if (messageId)
            *messageId = mode == ContractMove::kFirst      ? IDS_NO_OUTSTANDING_ORDERS_QUOTED
                         : mode == ContractMove::kPrevious ? IDS_FIRST_PAGE_VIEWED
                                                           : IDS_END_OF_LIST;
        return kNoContract;
    });
}

// The criteria of the contract of a stored order, as texts.
void FillCriteria(ContractCriteria& c, const OrderTradeRecord& rec, const char* series) {
    c = ContractCriteria{};
    SetFieldText(c.instrumentName, FieldText(rec.cInstrumentName));
    SetFieldText(c.symbol, FieldText(rec.cSymbol));
    SetFieldText(c.series, series);
    QByteArray expiry;
    gHandler.FormatHostDate(rec.lExpiryDate, expiry);
    SetFieldText(c.expiry, expiry);
    const int decimals = std::max<int>(gHandler.GetSymbolDecimals(FieldText(rec.cSymbol)), 0);
    SetFieldText(c.strike, rec.lStrikePrice == -1
                               ? QByteArray("-1")
                               : QByteArray::number(rec.lStrikePrice / 1e7, 'f', decimals));
    SetFieldText(c.optionType, FieldText(rec.cOptionType));
    SetFieldText(c.caLevel, QByteArray::number(rec.iCALevel));
}

// The move to another contract of a book of orders for the outstanding-orders query. The
// search for the first contract keeps its option type for the contract test.
int16_t MoveInBook(CRDMAppDatabase& db, const DbTaskBlock& b, int32_t recordType,
                   const char* caption, int16_t mode, MoveStart start, const OrderTradeBook& value,
                   ContractCriteria* next, const char* series, int32_t* messageId,
                   OutstandingOrdersQuery& query) {
    if (mode == ContractMove::kFirst)
        std::memcpy(query.optionTypeFilter, value.cOptionType, sizeof query.optionTypeFilter);
    return MoveToContract(
        db, b, recordType, caption, mode, start, messageId,
        [&](const OrderTradeRecord& rec) { return query.MatchNewSecurityRecord(value, rec); },
        [&](const OrderTradeRecord& rec) {
            if (next) FillCriteria(*next, rec, series);
        });
}

} // namespace

OrderTradeSLBook FillIndexForStopLossBookFO(const OrderTradeBook& book) {
    OrderTradeSLBook sl{};
    OrderContract& c = sl.contract;
    std::memcpy(c.cInstrumentName, book.cInstrumentName, sizeof c.cInstrumentName);
    std::memcpy(c.cSymbol, book.cSymbol, sizeof c.cSymbol);
    SetFieldText(c.cSeries, "XX");
    c.lExpiryDate = book.lExpiryDate;
    c.lStrikePrice = book.lStrikePrice;
    std::memcpy(c.cOptionType, book.cOptionType, sizeof c.cOptionType);
    c.iCALevel = book.iCALevel;
    sl.iBookType = book.iBookType;
    sl.iBuySell = book.iBuySell;
    sl.lTriggerPrice = book.lPrice;
    sl.lLastModified = book.lLastModified;
    return sl;
}

int16_t CLocalDB::GetFOLDBOORecords(int16_t mode, const OrderTradeBook* key,
                                    OrderTradeRecord* out) {
    return FirstOfPage(m_db, Task(kBookSlot), kOrderTrades.record, kOrderTrades.book, kCaption,
                       mode, key, out);
}

int16_t CLocalDB::GetFOLDBOORecordsSL(int16_t mode, const OrderTradeSLBook* key,
                                      OrderTradeRecord* out) {
    return FirstOfPage(m_db, Task(kBookSlot), kOrderTrades.record, kOrderTrades.slBook, kCaption,
                       mode, key, out);
}

int16_t CLocalDB::GetCMLDBOORecords(int16_t mode, const OrderTradeCMBook* key,
                                    OrderTradeRecord* out) {
    return FirstOfPage(m_db, Task(kCMBookSlot), kOrderTrades.record, IdvKey::ORDER_TRADE_CMBOOK,
                       kCMCaption, mode, key, out);
}

int16_t CLocalDB::GetAllFOLDBOORecords(int16_t mode, OrderTradeBook key, int32_t rowLimit,
                                       int16_t side, OutstandingOrdersQuery& query,
                                       BookPageBounds& bounds, int16_t bookSelector) {
    return ReadPage(m_db, Task(kBookSlot), kOrderTrades, kCaption, mode, key, rowLimit, side, query,
                    bounds, bookSelector);
}

int16_t CLocalDB::GetAllCMLDBOORecords(int16_t mode, OrderTradeBook key, int32_t rowLimit,
                                       int16_t side, OutstandingOrdersQuery& query,
                                       BookPageBounds& bounds, int16_t bookSelector) {
    return ReadPage(m_db, Task(kBookSlot), kAuctionOrderTrades, kCaption, mode, key, rowLimit, side,
                    query, bounds, bookSelector);
}

int16_t CLocalDB::GetFOOOTotals(OrderTradeBook key, BookTotals* totals, int16_t bookSelector,
                                OutstandingOrdersQuery& query) {
    return AddTotals(m_db, Task(kBookSlot), kOrderTrades, kCaption, key, totals, bookSelector,
                     query);
}

int16_t CLocalDB::GetCMOOTotals(OrderTradeBook key, BookTotals* totals, int16_t bookSelector,
                                OutstandingOrdersQuery& query) {
    return AddTotals(m_db, Task(kBookSlot), kAuctionOrderTrades, kCMCaption, key, totals,
                     bookSelector, query);
}

int16_t CLocalDB::GetNewSecurityFO(int16_t mode, OrderTradeBook key, ContractCriteria* next,
                                   int16_t bookSelector, int32_t* messageId,
                                   OutstandingOrdersQuery& query) {
    const BookPosition at(kOrderTrades, bookSelector, key);
    return MoveInBook(m_db, Task(kBookSlot), kOrderTrades.record, kCaption, mode,
                      {at.Key(), at.Value()}, key, next, "XX", messageId, query);
}

int16_t CLocalDB::GetNewSecurityCMAuction(int16_t mode, OrderTradeBook key, ContractCriteria* next,
                                          int16_t bookSelector, int32_t* messageId,
                                          OutstandingOrdersQuery& query) {
    // The regular auction book is searched from one of its ends, the stop-loss book from the
    // value.
    const BookPosition at(kAuctionOrderTrades, bookSelector, key);
    const bool stopLoss = bookSelector == BookPage::kStopLossBook;
    return MoveInBook(m_db, Task(kBookSlot), kAuctionOrderTrades.record, kCaption, mode,
                      {at.Key(), stopLoss ? at.Value() : nullptr}, key, next,
                      stopLoss ? "XX" : "GS", messageId, query);
}

int16_t CLocalDB::GetNewSecurityCM(int16_t mode, OrderTradeCMBook key, int32_t* messageId) {
    // No contract test is given: every record is passed over to the end of the key.
    return MoveToContract(
        m_db, Task(kCMBookSlot), kOrderTrades.record, kCMCaption, mode,
        {IdvKey::ORDER_TRADE_CMBOOK, &key}, messageId, [](const OrderTradeRecord&) { return true; },
        [](const OrderTradeRecord&) {});
}
