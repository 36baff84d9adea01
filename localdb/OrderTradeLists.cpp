// Reads of many order and trade records at once: the pages of the previous-trades inquiry and
// of the activity log, the trade totals, the order log and trade log, the record lists of the
// online backup, the offline print, the net position and the trade changes, the trades of an
// account, and the trades of the legs of a spread order. What the ordinary books and the
// auction book share is written once for both tables.

#include "localdb/LocalDB.h"
#include "localdb/OrderTradeQueries.h"
#include "localdb/OrderTradeTables.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"
#include "localdb/ShellInputs.h"
#include "protocol/FieldText.h"

#include <QByteArray>

#include <array>
#include <optional>

namespace {

using DbResult::kDone;
using DbResult::kFailed;
using DbResult::kLockRefused;
using IdvRec::ORDER_TRADE;
using namespace OrderKind;

// The lists of the currency-derivatives market's database.
constexpr int16_t kListSlot = 1;
constexpr int16_t kCMSlot = 0;

// Results of GetNetPosDetails, GetMultipleOrdInfo and GetMultipleOrderTradeStatus.
constexpr int16_t kNothingFound = 8;
constexpr int16_t kRecordsFound = -2;
constexpr int16_t kWalkLockRefused = 0;
// Result of GetTradesData and GetOrderNoFormAccCPCode when the lock is refused.
constexpr int16_t kAccountLockRefused = 1;

// Types of GetOrdTrdNumberList and of the offline print selection.
constexpr int kOrderNumbers = 1;
constexpr int kFillNumbers = 2;
constexpr int kSpreadOrderNumbers = -1;

// The trade activity after a cancellation in the offline print's choice.
constexpr int16_t kFurtherTradeActivity = 14;

constexpr int16_t kOrderTradeListsBuy = 1;
constexpr int16_t kOrderTradeListsSell = 2;

// A read under lock "r" of the calling thread's block of a slot; `refused` (and nothing read)
// when the slot has no block or the lock is refused.
template <class Body>
int16_t ListRead(CRDMAppDatabase& db, const DbTaskBlock* b, int32_t recordType, int16_t refused,
                 Body body) {
    if (!b) return refused;
    bool locked = false;
    const int16_t result = ReadOperation(db, *b, recordType, [&]() -> int16_t {
        locked = true;
        return body();
    });
    return locked ? result : refused;
}

// How a walk's first read reaches its first record.
auto GE(CRDMAppDatabase& db, const DbTaskBlock& b, int32_t key, const void* value) {
    return [&db, &b, key, value](OrderTradeRecord& rec) {
        return db.ReadGE(b.dbn, key, value, &rec, b.task);
    };
}
auto GT(CRDMAppDatabase& db, const DbTaskBlock& b, int32_t key, const void* value) {
    return [&db, &b, key, value](OrderTradeRecord& rec) {
        return db.ReadGT(b.dbn, key, value, &rec, b.task);
    };
}
auto OrderTradeListsFind(CRDMAppDatabase& db, const DbTaskBlock& b, int32_t key, const void* value) {
    return [&db, &b, key, value](OrderTradeRecord& rec) {
        return db.KeyFindRead(b.dbn, key, value, &rec, b.task);
    };
}

bool IsTradeOfAccountLists(const OrderTradeRecord& r) {
    return r.iOrderTradeStatus == kTrade || r.iOrderTradeStatus == kParticipantChanged ||
           r.iOrderTradeStatus == kGiveUpRejected;
}
bool IsTradeOfOrderNumberSets(const OrderTradeRecord& r) {
    return IsTradeOfAccountLists(r) || r.iOrderTradeStatus == kGiveUpApproved;
}

// A trade as the account lists give it: a counter-party code of a participant ('P') or a
// retail member ('R') is shown as the trade's broker id.
OrderTradeRecord WithCounterParty(OrderTradeRecord r) {
    if (r.cParticipant[0] == 'P' || r.cParticipant[0] == 'R')
        SetFieldText(r.cParticipant, FieldText(r.cBrokerId));
    return r;
}

// An empty criteria text matches every value.
template <size_t N, size_t M> bool TextMatches(const char (&stored)[N], const char (&criteria)[M]) {
    return criteria[0] == '\0' || FieldText(stored) == FieldText(criteria);
}
bool TextMatches(QByteArrayView stored, QByteArrayView criteria) {
    return criteria.isEmpty() || stored == criteria;
}

// The previous-trades pages: from the query's search key, forward or backward by the step,
// until the page holds four rows or the query stops it.
int16_t TradePage(CRDMAppDatabase& db, const DbTaskBlock* b, const OrderTradeTable& t,
                  TradeBook book, int16_t step, OrderTradeRecord* buffer,
                  TradeQueryConsumer& query) {
    // A step that reads nothing would hand the query the same record again and again.
    if (step < 0 || step > 5) return kDone;
    return ListRead(db, b, t.record, kLockRefused, [&]() -> int16_t {
        bool position = true;
        bool forward = true;
        while (query.RowCount() < TradeQueryConsumer::kPageRows) {
            OrderTradeRecord rec;
            int32_t r;
            if (position) {
                forward = step == 0 || step == 2 || step == 3 || (step == 5 && query.Forward());
                const OrderTradeTrades key = query.SearchKey(book);
                r = ReadBeyond(db, *b, t.trades, forward, &key, &rec);
                position = false;
            } else {
                r = ReadStep(db, *b, t.trades, forward, &rec);
            }
            const bool read = DbOk(r);
            if (read) *buffer = rec;
            const int answer = read ? query.OnTradeRecord(book, *buffer, step)
                                    : query.OnRecordsEnd(book, step, *buffer);
            if (answer == TradeQueryConsumer::kStop) break;
            if (answer == TradeQueryConsumer::kReposition)
                position = true;
            else if (!read)
                break;
        }
        return kDone;
    });
}

// Adds a trade to the totals of its side.
void AddToTotals(TradeQueryConsumer::SideTotals& side, const OrderTradeRecord& trade) {
    side.count += 1;
    side.quantity += trade.lFillQty;
    side.value += double(trade.lFillQty) * trade.lFillPrice * 1e-7;
    if (side.quantity != 0) side.averagePrice = side.value / side.quantity;
}

// Whether a record carries the key value: its contract, market type, latest status and side.
bool OfIndexG(const OrderTradeRecord& r, const OrderTradeIndexG& k) {
    return SameContract(r, k.contract) && r.iCALevel == k.contract.iCALevel &&
           r.iMarketType == k.iMarketType && r.iLatestStatus == k.iLatestStatus &&
           r.iBuySell == k.iBuySell;
}

// The trade totals: the records of the key value (one side of a contract's trades), the trades
// the query counts.
int16_t TradeTotals(CRDMAppDatabase& db, const DbTaskBlock* b, const OrderTradeTable& t,
                    TradeBook book, const OrderTradeIndexG* key, OrderTradeRecord* buffer,
                    TradeQueryConsumer& query) {
    // The key value's records in trade order along the trade key, whose entries differ one
    // from another: stepping along many equal entries of the contract key costs far more.
    const OrderTradeTrades from{
        key->contract, key->iMarketType, key->iBuySell, key->iLatestStatus, 0, 0, 0, {}};
    return ListRead(db, b, t.record, kLockRefused, [&]() -> int16_t {
        WalkFrom<OrderTradeRecord>(db, *b, t.trades, true, GE(db, *b, t.trades, &from),
                                   [&](const OrderTradeRecord& rec) {
                                       if (!OfIndexG(rec, *key)) return false;
                                       *buffer = rec;
                                       if (query.OnTotalsRecord(book, *key, rec) &&
                                           (rec.iBuySell == kOrderTradeListsBuy ||
                                            rec.iBuySell == kOrderTradeListsSell))
                                           AddToTotals(query.Totals(rec.iBuySell), rec);
                                       return true;
                                   });
        return kDone;
    });
}

// The order numbers of the current orders (type 1) or the trade numbers (type 2) of a table;
// the auction book's list leaves out the current records without an order number.
int16_t NumberList(CRDMAppDatabase& db, const DbTaskBlock* b, const OrderTradeTable& t,
                   std::vector<double>& out, int type, bool auction) {
    const size_t before = out.size();
    if (type == kOrderNumbers) {
        ListRead(db, b, t.record, kFailed, [&]() -> int16_t {
            WalkKey<OrderTradeRecord>(db, *b, t.record, t.indexB, [&](const OrderTradeRecord& r) {
                if (r.iLatestStatus == LatestStatus::kCurrent && !(auction && r.dOrderNumber == 0))
                    out.push_back(r.dOrderNumber);
            });
            return kDone;
        });
    } else if (type == kFillNumbers) {
        // Both sides of a trade between two of the user's orders are stored; the number is
        // listed once.
        ListRead(db, b, t.record, kFailed, [&]() -> int16_t {
            const OrderTradeFillNo from{1, LatestStatus::kTrade, {}, 0};
            std::optional<int32_t> last;
            WalkFrom<OrderTradeRecord>(db, *b, t.fillNo, true, GE(db, *b, t.fillNo, &from),
                                       [&](const OrderTradeRecord& r) {
                                           if (last != r.lFillNumber) out.push_back(r.lFillNumber);
                                           last = r.lFillNumber;
                                           return true;
                                       });
            return kDone;
        });
    } else if (type == kSpreadOrderNumbers && !auction) {
        ListRead(db, b, IdvRec::SPD_ORDER, kFailed, [&]() -> int16_t {
            WalkKey<SpdOrderRecord>(db, *b, IdvRec::SPD_ORDER, IdvKey::SPD_ORDER_INDEXB,
                                    [&](const SpdOrderRecord& r) {
                                        if (r.iLatestStatus == LatestStatus::kCurrent)
                                            out.push_back(r.dOrderNumber);
                                    });
            return kDone;
        });
    }
    return out.size() > before ? kDone : kFailed;
}

// The offline print's choice: orders (type 1) by order number or trades (type 2) by trade
// number within the bounds, of the kinds whose flags are set.
bool PrintSelects(const OrderTradeRecord& r, const std::array<int, 4>& flags, int type,
                  double lower, double upper) {
    static constexpr std::array<int16_t, 4> kOrderKinds{kEntered, kModified, kCancelled,
                                                        kSystemCancelled};
    static constexpr std::array<int16_t, 4> kTradeKinds{kTrade, kParticipantChanged,
                                                        kTradeCancelled, kFurtherTradeActivity};
    if (type != kOrderNumbers && type != kFillNumbers) return false;
    const bool orders = type == kOrderNumbers;
    const double number = orders ? r.dOrderNumber : double(r.lFillNumber);
    if (number < lower || number > upper) return false;
    if (r.iLatestStatus == LatestStatus::kCurrent && !orders) return false;
    if (r.iLatestStatus == LatestStatus::kTrade && orders) return false;
    const std::array<int16_t, 4>& kinds = orders ? kOrderKinds : kTradeKinds;
    for (size_t i = 0; i < kinds.size(); ++i)
        if (r.iOrderTradeStatus == kinds[i]) return flags[i] != 0;
    return false;
}

int16_t OfflinePrint(CRDMAppDatabase& db, const DbTaskBlock* b, const OrderTradeTable& t,
                     std::vector<OrderTradeRecord>& out, const std::array<int, 4>& flags, int type,
                     double lower, double upper) {
    const size_t before = out.size();
    ListRead(db, b, t.record, kFailed, [&]() -> int16_t {
        WalkRecords<OrderTradeRecord>(db, *b, t.record, [&](const OrderTradeRecord& r) {
            if (PrintSelects(r, flags, type, lower, upper)) out.push_back(r);
        });
        return kDone;
    });
    return out.size() > before ? kDone : kFailed;
}

// The order log and the trade log: the records of one latest status, by the status key.
template <class Listed>
void StatusList(CRDMAppDatabase& db, const DbTaskBlock* b, int16_t status,
                std::vector<OrderTradeRecord>& out, Listed listed) {
    ListRead(db, b, ORDER_TRADE, kFailed, [&]() -> int16_t {
        WalkFrom<OrderTradeRecord>(db, *b, IdvKey::ORDER_TRADE_VLIST, true,
                                   GE(db, *b, IdvKey::ORDER_TRADE_VLIST, &status),
                                   [&](const OrderTradeRecord& r) {
                                       if (r.iLatestStatus != status) return false;
                                       if (listed(r)) out.push_back(r);
                                       return true;
                                   });
        return kDone;
    });
}

// From a first read on along a key to its end, every record appended: kNothingFound or
// kRecordsFound.
template <class First>
int16_t AppendToEnd(CRDMAppDatabase& db, const DbTaskBlock* b, int32_t key, First first,
                    std::vector<OrderTradeRecord>& out) {
    constexpr int16_t kWalked = 1;
    bool any = false;
    const int16_t result = ListRead(db, b, ORDER_TRADE, kWalkLockRefused, [&]() -> int16_t {
        WalkFrom<OrderTradeRecord>(db, *b, key, true, first, [&](const OrderTradeRecord& r) {
            out.push_back(r);
            any = true;
            return true;
        });
        return kWalked;
    });
    if (result != kWalked) return kWalkLockRefused;
    return any ? kRecordsFound : kNothingFound;
}

bool SameText(QByteArrayView a, QByteArrayView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A trade of the contract of a stop-loss book value: instrument, symbol and option type in any
// case, a stored strike of -1 for a criteria strike of 0 and a stored option type "XX" for an
// empty one.
bool OfContract(const OrderTradeRecord& r, const OrderContract& c) {
    const QByteArrayView optionType = FieldText(r.cOptionType);
    return SameText(FieldText(r.cInstrumentName), FieldText(c.cInstrumentName)) &&
           SameText(FieldText(r.cSymbol), FieldText(c.cSymbol)) && r.lExpiryDate == c.lExpiryDate &&
           (r.lStrikePrice == c.lStrikePrice || (r.lStrikePrice == -1 && c.lStrikePrice == 0)) &&
           (SameText(optionType, FieldText(c.cOptionType)) ||
            (optionType == "XX" && FieldText(c.cOptionType).isEmpty()));
}

} // namespace

bool SameContract(const OrderTradeRecord& r, const OrderContract& c) {
    return FieldText(r.cInstrumentName) == FieldText(c.cInstrumentName) &&
           FieldText(r.cSymbol) == FieldText(c.cSymbol) &&
           FieldText(r.cSeries) == FieldText(c.cSeries) && r.lExpiryDate == c.lExpiryDate &&
           r.lStrikePrice == c.lStrikePrice && FieldText(r.cOptionType) == FieldText(c.cOptionType);
}

// --- the previous-trades pages and totals ---

int16_t CLocalDB::GetDisplayRecordsFromDB(int16_t step, OrderTradeRecord* buffer,
                                          TradeQueryConsumer& query, int16_t slot) {
    return TradePage(m_db, Block(slot), kOrderTrades, TradeBook::Ordinary, step, buffer, query);
}
int16_t CLocalDB::GetAuctionDisplayRecordsFromDB(int16_t step, OrderTradeRecord* buffer,
                                                 TradeQueryConsumer& query, int16_t slot) {
    return TradePage(m_db, Block(slot), kAuctionOrderTrades, TradeBook::Auction, step, buffer,
                     query);
}

int16_t CLocalDB::GetTotalRecordsFromDB(const OrderTradeIndexG* key, OrderTradeRecord* buffer,
                                        TradeQueryConsumer& query, int16_t slot) {
    return TradeTotals(m_db, Block(slot), kOrderTrades, TradeBook::Ordinary, key, buffer, query);
}
int16_t CLocalDB::GetAuctionTotalRecordsFromDB(const OrderTradeIndexG* key,
                                               OrderTradeRecord* buffer, TradeQueryConsumer& query,
                                               int16_t slot) {
    return TradeTotals(m_db, Block(slot), kAuctionOrderTrades, TradeBook::Auction, key, buffer,
                       query);
}

// --- the activity log ---

int16_t CLocalDB::GetActivityRecord(OrderTradeActivity key, int forward, int16_t slot,
                                    ActivityConsumer& log) {
    int32_t accepted = 0;
    const DbTaskBlock* b = Block(slot);
    const int32_t byActivity = IdvKey::ORDER_TRADE_ACTIVITY;
    const int16_t result = ListRead(m_db, b, ORDER_TRADE, kFailed, [&]() -> int16_t {
        WalkFrom<OrderTradeRecord>(
            m_db, *b, byActivity, forward != 0,
            [&](OrderTradeRecord& rec) {
                return ReadBeyond(m_db, *b, byActivity, forward != 0, &key, &rec);
            },
            [&](const OrderTradeRecord& rec) {
                const int answer = log.MatchRecord(rec, key);
                if (answer == ActivityConsumer::kAccept) {
                    ++accepted;
                    log.position += forward ? 1 : -1;
                }
                return answer != ActivityConsumer::kStop &&
                       accepted < TradeQueryConsumer::kPageRows;
            });
        return kDone;
    });
    log.count = accepted;
    return result;
}

// --- the order log and the trade log ---

void CLocalDB::GetDisplayRecordsForPrvTrdVList(std::vector<OrderTradeRecord>& out) {
    // The user's own cancelled trades are left out.
    const QByteArray memberId = LocalDbShell::TradingMemberId(kListSlot);
    const QByteArrayView member = TrimmedRight(memberId);
    StatusList(m_db, Block(kListSlot), LatestStatus::kTrade, out, [&](const OrderTradeRecord& r) {
        return !(r.iOrderTradeStatus == kTradeCancelled &&
                 TrimmedRight(FieldText(r.cBrokerId)) == member);
    });
}

void CLocalDB::GetDisplayRecordsForOutOrdVList(std::vector<OrderTradeRecord>& out) {
    StatusList(m_db, Block(kListSlot), LatestStatus::kCurrent, out, [](const OrderTradeRecord& r) {
        return r.iOrderTradeStatus != kFullyTraded && r.iOrderTradeStatus != kCancelled &&
               r.iOrderTradeStatus != kSystemCancelled;
    });
}

// --- whole tables and number lists ---

int16_t CLocalDB::GetOrderTradeInfo(std::vector<OrderTradeRecord>& out, int16_t slot) {
    return ReadAllRecords(m_db, Block(slot), kOrderTrades.record, out);
}
int16_t CLocalDB::GetAuctionOrderTradeInfo(std::vector<OrderTradeRecord>& out, int16_t slot) {
    return ReadAllRecords(m_db, Block(slot), kAuctionOrderTrades.record, out);
}

int16_t CLocalDB::GetOrdTrdNumberList(std::vector<double>& out, int type, int16_t slot) {
    return NumberList(m_db, Block(slot), kOrderTrades, out, type, false);
}
int16_t CLocalDB::GetAuctionOrdTrdNumberList(std::vector<double>& out, int type, int16_t slot) {
    return NumberList(m_db, Block(slot), kAuctionOrderTrades, out, type, true);
}

int16_t CLocalDB::GetOrdTrdForOfflinePrint(std::vector<OrderTradeRecord>& out, int flag1, int flag2,
                                           int flag3, int flag4, int type, int16_t slot,
                                           double lower, double upper) {
    return OfflinePrint(m_db, Block(slot), kOrderTrades, out, {flag1, flag2, flag3, flag4}, type,
                        lower, upper);
}
int16_t CLocalDB::GetAuctionOrdTrdForOfflinePrint(std::vector<OrderTradeRecord>& out, int flag1,
                                                  int flag2, int flag3, int flag4, int type,
                                                  int16_t slot, double lower, double upper) {
    return OfflinePrint(m_db, Block(slot), kAuctionOrderTrades, out, {flag1, flag2, flag3, flag4},
                        type, lower, upper);
}

int16_t CLocalDB::GetTrdRecordsFromFillNo(const OrderTradeFillNo* key,
                                          std::vector<OrderTradeRecord>& out, int16_t slot) {
    // Only the capital-market database keeps its trades this way.
    if (slot != kCMSlot) return kFailed;
    const DbTaskBlock* b = Block(slot);
    const int16_t result = b ? AppendToEnd(m_db, b, IdvKey::ORDER_TRADE_FILLNO,
                                           GE(m_db, *b, IdvKey::ORDER_TRADE_FILLNO, key), out)
                             : kWalkLockRefused;
    return result == kRecordsFound ? kDone : kFailed;
}

int16_t CLocalDB::GetOrdTrdListByFillNumber(const OrderTradeFillNo* key,
                                            std::vector<OrderTradeRecord>& out, int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kFailed;
    const size_t before = out.size();
    ListRead(m_db, b, ORDER_TRADE, kFailed, [&]() -> int16_t {
        WalkFrom<OrderTradeRecord>(
            m_db, *b, IdvKey::ORDER_TRADE_FILLNO, true,
            GE(m_db, *b, IdvKey::ORDER_TRADE_FILLNO, key), [&](const OrderTradeRecord& r) {
                if (r.lFillNumber != key->lFillNumber || r.iLatestStatus != key->iLatestStatus)
                    return false;
                out.push_back(r);
                return true;
            });
        return kDone;
    });
    return out.size() > before ? kDone : kFailed;
}

// --- a contract's records from a position ---

int16_t CLocalDB::GetNetPosDetails(OrderTradeIndexG key, std::vector<OrderTradeRecord>& out,
                                   int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kWalkLockRefused;
    return AppendToEnd(m_db, b, IdvKey::ORDER_TRADE_INDEXG,
                       GT(m_db, *b, IdvKey::ORDER_TRADE_INDEXG, &key), out);
}

int16_t CLocalDB::GetMultipleOrdInfo(OrderTradeIndexG key, std::vector<OrderTradeRecord>& out,
                                     int16_t slot) {
    return GetNetPosDetails(key, out, slot);
}

int16_t CLocalDB::GetMultipleOrderTradeStatus(std::vector<OrderTradeRecord>& out, int16_t slot) {
    const DbTaskBlock* b = Block(slot);
    if (!b) return kWalkLockRefused;
    // From where the task stands on the contract key.
    const int16_t result = AppendToEnd(
        m_db, b, IdvKey::ORDER_TRADE_INDEXG,
        [&](OrderTradeRecord& rec) {
            return m_db.KeyNextRead(b->dbn, IdvKey::ORDER_TRADE_INDEXG, &rec, b->task);
        },
        out);
    return result == kWalkLockRefused ? result : kNothingFound;
}

// --- trades by account ---

int16_t CLocalDB::GetTradesData(OrderTradeTrdData criteria, std::vector<OrderTradeRecord>& out) {
    const DbTaskBlock* b = Block(kListSlot);
    return ListRead(m_db, b, ORDER_TRADE, kAccountLockRefused, [&]() -> int16_t {
        WalkFrom<OrderTradeRecord>(
            m_db, *b, IdvKey::ORDER_TRADE_TRDDATA, true,
            GE(m_db, *b, IdvKey::ORDER_TRADE_TRDDATA, &criteria), [&](const OrderTradeRecord& r) {
                if (r.iLatestStatus != criteria.iLatestStatus ||
                    r.iProClient != criteria.iProClient)
                    return false;
                if (IsTradeOfAccountLists(r) && r.iLatestStatus == LatestStatus::kTrade &&
                    TextMatches(r.cAccountNumber, criteria.cAccountNumber))
                    out.push_back(WithCounterParty(r));
                return true;
            });
        return kDone;
    });
}

void CLocalDB::GetAllTradesData(std::vector<OrderTradeRecord>& out) {
    const DbTaskBlock* b = Block(kListSlot);
    ListRead(m_db, b, ORDER_TRADE, kFailed, [&]() -> int16_t {
        WalkRecords<OrderTradeRecord>(m_db, *b, ORDER_TRADE, [&](const OrderTradeRecord& r) {
            if (IsTradeOfAccountLists(r) && r.iLatestStatus == LatestStatus::kTrade)
                out.push_back(WithCounterParty(r));
        });
        return kDone;
    });
}

void CLocalDB::UpdateTrdAccFromGiveUp(std::vector<OrderTradeRecord>& trades) {
    // A trade whose give-up was approved is shown with the account it was given up to.
    const DbTaskBlock* b = Block(kListSlot);
    ListRead(m_db, b, ORDER_TRADE, kFailed, [&]() -> int16_t {
        for (OrderTradeRecord& trade : trades) {
            const OrderTradeStatusKind key{LatestStatus::kTrade, kGiveUpApproved,
                                           trade.lFillNumber};
            OrderTradeRecord approval;
            if (DbFailed(m_db.KeyFindRead(b->dbn, IdvKey::ORDER_TRADE_STATUS_KIND, &key, &approval,
                                          b->task)))
                continue;
            CopyFieldText(trade.cAccountNumber, approval.cAccountNumber);
            trade.iProClient = approval.iProClient;
        }
        return kDone;
    });
}

void CLocalDB::GetContractTradesData(OrderTradeIndexG key, std::vector<OrderTradeRecord>& out) {
    // From the key value on, the contract's trades; a key of anything but the trades of the
    // normal market stops at the first record.
    const bool trades = key.iMarketType == 1 && key.iLatestStatus == LatestStatus::kTrade;
    const DbTaskBlock* b = Block(kListSlot);
    ListRead(m_db, b, ORDER_TRADE, kFailed, [&]() -> int16_t {
        WalkFrom<OrderTradeRecord>(m_db, *b, IdvKey::ORDER_TRADE_INDEXG, true,
                                   OrderTradeListsFind(m_db, *b, IdvKey::ORDER_TRADE_INDEXG, &key),
                                   [&](const OrderTradeRecord& r) {
                                       if (!SameContract(r, key.contract)) return false;
                                       if (IsTradeOfAccountLists(r)) out.push_back(r);
                                       return trades;
                                   });
        return kDone;
    });
}

int16_t CLocalDB::GetOrderNoFormAccCPCode(OrderTradeAccount criteria, std::set<double>& orders) {
    const DbTaskBlock* b = Block(kListSlot);
    return ListRead(m_db, b, ORDER_TRADE, kAccountLockRefused, [&]() -> int16_t {
        WalkFrom<OrderTradeRecord>(m_db, *b, IdvKey::ORDER_TRADE_ACCOUNT, true,
                                   GE(m_db, *b, IdvKey::ORDER_TRADE_ACCOUNT, &criteria),
                                   [&](const OrderTradeRecord& r) {
                                       if (TextMatches(r.cAccountNumber, criteria.cAccountNumber) &&
                                           TextMatches(r.cParticipant, criteria.cParticipant) &&
                                           IsTradeOfOrderNumberSets(r))
                                           orders.insert(r.dOrderNumber);
                                       return true;
                                   });
        return kDone;
    });
}

int16_t CLocalDB::GetOrderNoFormAccCPCodeG(OrderTradeSLBook contract, QByteArrayView account,
                                           QByteArrayView counterParty, std::set<double>& orders) {
    // From the contract to the end along the trades' key, which begins with the contract as the
    // stop-loss book does: the stop-loss book holds no trades.
    const OrderTradeTrades from{contract.contract, 0, 0, 0, 0, 0, 0, {}};
    const DbTaskBlock* b = Block(kListSlot);
    return ListRead(m_db, b, ORDER_TRADE, kLockRefused, [&]() -> int16_t {
        WalkFrom<OrderTradeRecord>(
            m_db, *b, IdvKey::ORDER_TRADE_TRADES, true,
            GE(m_db, *b, IdvKey::ORDER_TRADE_TRADES, &from), [&](const OrderTradeRecord& r) {
                if (OfContract(r, contract.contract) &&
                    TextMatches(FieldText(r.cAccountNumber), account) &&
                    TextMatches(FieldText(r.cParticipant), counterParty) &&
                    r.iLatestStatus == LatestStatus::kTrade && IsTradeOfOrderNumberSets(r))
                    orders.insert(r.dOrderNumber);
                return true;
            });
        return kDone;
    });
}

// --- the trades of a spread order's legs ---

int16_t CLocalDB::GetSpdTradeData(std::vector<SpreadTradeRow>& rows, SpreadOrderView& view,
                                  OrderTradeIndexB key, int16_t slot) {
    struct Leg {
        int32_t quantity = 0;
        int32_t firstDone = 0;
    };
    std::array<Leg, 3> legs;
    const size_t before = rows.size();
    const DbTaskBlock* b = Block(slot);
    const int16_t result = ListRead(m_db, b, ORDER_TRADE, kFailed, [&]() -> int16_t {
        WalkFrom<OrderTradeRecord>(
            m_db, *b, IdvKey::ORDER_TRADE_INDEXB, true,
            GE(m_db, *b, IdvKey::ORDER_TRADE_INDEXB, &key), [&](const OrderTradeRecord& r) {
                // The order's trades follow its order states under its number.
                if (r.dOrderNumber != key.dOrderNumber || r.iLatestStatus != LatestStatus::kTrade)
                    return false;
                const int leg = view.MatchLeg(r);
                if (leg < 1 || leg > int(legs.size())) return true;
                Leg& figures = legs[size_t(leg - 1)];
                figures.quantity += r.lFillQty;
                if (r.iOrderTradeStatus == kTrade)
                    figures.firstDone += r.lFillQty;
                else
                    view.AddEarlierStateQty(leg, r, figures.firstDone);
                if (FieldText(r.cActivity) == "TC") figures.quantity -= r.lFillQty;
                SpreadTradeRow row{};
                row.lFillNumber = r.lFillNumber;
                SetFieldText(row.cLeg, "LEG" + QByteArray::number(leg));
                row.lFillQty = r.lFillQty;
                row.lFillPrice = r.lFillPrice;
                row.lActivityTime = r.lActivityTime;
                CopyFieldText(row.cActivity, r.cActivity);
                rows.push_back(row);
                return true;
            });
        return kDone;
    });
    if (result != kDone) return kFailed;
    for (size_t i = 0; i < legs.size(); ++i)
        view.SetLegFill(int(i + 1), legs[i].quantity, legs[i].firstDone);
    return rows.size() > before ? kDone : kFailed;
}
