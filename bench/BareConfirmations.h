#pragma once
// Trade confirmations (2222) on a table of open orders, one unit each from an order taken in a
// fixed random order with a new fill number, and the bare database work of one straight on
// SQLite: prepared statements on tables of the individual database's layout, indexes and
// connection settings, the keys the schema keeps in memory held in the program's container of
// them (zdb::MemoryKeys; the program builds such a key on its first read, so a benchmark whose
// windows read only some of them names those), the log copied back on a thread of its own as the program's
// checkpointer does. Shared by the benchmarks of the reply relay and of what a dealer sees of a
// trade.

#include "bench/BenchDatabases.h"
#include "localdb/MessageRecords.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"
#include "platform/db/DbCheckpoint.h"
#include "platform/db/DbMemoryKeys.h"
#include "platform/db/DbSchema.h"
#include "platform/db/DbTables.h"
#include "protocol/FieldText.h"
#include "responses/HostTransaction.h"
#include "tests/responses/TradeStorm.h"
#include "tests/support/SourceTree.h"

#include <sqlite3.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace confirmbench {

inline constexpr int32_t kRoom = 1000000000; // an order's volume: room for every fill of the run
inline constexpr int16_t kSlot = 1;
inline constexpr int kStream = 1; // the reply stream of the confirmations

// The orders hit by the fills, in a fixed random order, and the fill numbers, rising; the fills
// given per order, for the check.
class FillStream {
public:
    explicit FillStream(int orders) : m_pick(1, orders), m_fills(size_t(orders) + 1, 0) {}
    int NextOrder() {
        const int order = m_pick(m_random);
        ++m_fills[size_t(order)];
        return order;
    }
    int32_t NextFill() { return ++m_fill; }
    int32_t LastFill() const { return m_fill; }
    int FillsOf(int order) const { return m_fills[size_t(order)]; }

private:
    std::mt19937 m_random{7};
    std::uniform_int_distribution<int> m_pick;
    int32_t m_fill = 0;
    std::vector<int> m_fills;
};

inline OrderTradeRecord OpenOrder(int number) {
    OrderTradeRecord r = TradeStorm::Entered(number);
    r.lVolume = r.lTotalVolRemaining = kRoom;
    return r;
}

// The next confirmation as a network window posts it to the relay: header in local order, the
// host's message sequence (the fill number, most significant byte first) and the reply stream.
inline QByteArray NextConfirmation(FillStream& fills) {
    const int order = fills.NextOrder();
    const int32_t fill = fills.NextFill();
    TradeMessage m = TradeStorm::Fill(order, fill, 1);
    // The host counts what the order has had filled today, this fill included.
    m.lVolFilledToday = ToWire(int32_t(fills.FillsOf(order)));
    m.header.logTime = 86400 + fill;
    // Each fill is traded at a time of its own, as the bare reference's trade records are.
    m.lTradeTime = ToWire(int32_t(86400 + fill));
    for (int i = 0; i < 8; ++i)
        m.header.reserved2[i] = char(uint64_t(fill) >> (8 * (7 - i)));
    QByteArray message(reinterpret_cast<const char*>(&m), sizeof m);
    message[37] = char(kStream);
    return message;
}

// What a side stored in a table, to compare with the other side's: a digest of each record's
// bytes, in digest order.
struct StoredRecords {
    std::vector<uint64_t> digests;
    void Add(const void* record, size_t size) {
        digests.push_back(std::hash<std::string_view>{}({static_cast<const char*>(record), size}));
    }
    StoredRecords& Sorted() {
        std::sort(digests.begin(), digests.end());
        return *this;
    }
    bool operator==(const StoredRecords&) const = default;
};

// The bare database work of the confirmations, one open order stored for each of `orders`: the
// i-th (from 1) made by `open`, current.
class BareConfirmationStore {
public:
    // The memory keys a confirmation reads: the duplicate look-up's and the one that places an
    // order's new state.
    static inline const std::vector<int> kConfirmationKeys{IdvKey::ORDER_TRADE_INDEXL,
                                                           IdvKey::ORDER_TRADE_ACTIVITY};

    // `kept`: the memory keys held (among them those a confirmation reads); none named: every
    // memory key of the schema.
    explicit BareConfirmationStore(int orders, OrderTradeRecord (*open)(int) = OpenOrder,
                                   const std::vector<int>& kept = {})
        : m_orders(orders) {
        const std::string path = (m_dir.path() + QStringLiteral("/bare.db")).toStdString();
        std::string error;
        if (!m_schema.Load(SourcePath("resources/db/IdvZovaCDDB.dbd").toStdString(), &error) ||
            sqlite3_open_v2(path.c_str(), &m_sql,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            "unix-excl") != SQLITE_OK ||
            sqlite3_busy_timeout(m_sql, 10000) != SQLITE_OK ||
            zdb::Exec(m_sql, zdb::kWriterSettings, &error) != SQLITE_OK ||
            zdb::Exec(m_sql, "BEGIN", &error) != SQLITE_OK ||
            zdb::PrepareTable(m_sql, m_schema, IdvRec::ORDER_TRADE, path, &error) != 0 ||
            zdb::PrepareTable(m_sql, m_schema, IdvRec::MESSAGE, path, &error) != 0)
            Fail(error.c_str());
        m_record = m_schema.Record(IdvRec::ORDER_TRADE);
        for (const int id : m_record->keys)
            if (!m_schema.Key(id)->memory)
                m_fileKeys.push_back(id);
            else if (kept.empty() || std::find(kept.begin(), kept.end(), id) != kept.end())
                m_memoryKeys.push_back(id);
        for (const int id : m_memoryKeys)
            m_memory.Reset(id, size_t(Key(id).encodedSize));
        m_insert = PrepareInsert(IdvRec::ORDER_TRADE);
        m_insertMessage = PrepareInsert(IdvRec::MESSAGE);
        Prepare(&m_current, "SELECT id, rec, arr FROM " + zdb::TableName(IdvRec::ORDER_TRADE) +
                                " WHERE k8063 = ?1 ORDER BY k8063, id "
                                "LIMIT 1");
        Prepare(&m_following, "SELECT id, rec FROM " + zdb::TableName(IdvRec::ORDER_TRADE) +
                                  " WHERE id > ?1 ORDER BY id LIMIT 1");
        Prepare(&m_delete, "DELETE FROM " + zdb::TableName(IdvRec::ORDER_TRADE) + " WHERE id = ?1");
        for (int i = 1; i <= orders; ++i) {
            OrderTradeRecord r = open(i);
            r.iLatestStatus = LatestStatus::kCurrent;
            Add(r);
        }
        // The fill copied back before the timed writes, so that none of them waits for it.
        Exec("COMMIT; PRAGMA wal_checkpoint(TRUNCATE)");
        // From here on the log is copied back as the program's is: off the writing thread.
        m_checkpointer = std::make_unique<zdb::Checkpointer>(path);
        m_checkpointer->Attach(m_sql);
    }
    ~BareConfirmationStore() {
        for (sqlite3_stmt* s : {m_insert, m_insertMessage, m_current, m_following, m_delete})
            sqlite3_finalize(s);
        for (auto& [changed, s] : m_updates)
            sqlite3_finalize(s);
        m_checkpointer.reset();
        sqlite3_close_v2(m_sql);
    }

    void Exec(const char* text) {
        std::string error;
        if (zdb::Exec(m_sql, text, &error) != SQLITE_OK) Fail(error.c_str());
    }

    // The database work of one confirmation, inside the caller's transaction: the duplicate
    // look-up, the read of the order's current record, its update in place to the new state
    // (the key columns and memory entries whose values change), the inserts of the state before
    // as history, of the trade and of the message record (answered).
    MessageRecord Confirm(const QByteArray& message) {
        TradeMessage m;
        std::memcpy(&m, message.constData(), sizeof m);
        const int order = int(FromWire(m.dOrderNumber));
        OrderTradeRecord trade = TradeRecord(m);
        const OrderTradeIndexL side{trade.lFillNumber, LatestStatus::kTrade, trade.iBuySell};
        const std::string fill = m_schema.EncodeFromValue(Key(IdvKey::ORDER_TRADE_INDEXL), &side);
        zdb::MemoryEntry found;
        if (m_memory.Seek(IdvKey::ORDER_TRADE_INDEXL, fill, 0, true, &found) && found.first == fill)
            Fail("a new trade was found stored");
        Supersede(order,
                  [&](OrderTradeRecord& next) { CHostTransaction::ApplyFillToOrder(trade, next); });
        trade.iOrderTradeStatus = OrderKind::kTrade;
        trade.iLatestStatus = LatestStatus::kTrade;
        Add(trade);
        const MessageRecord record = Record(m);
        Insert(m_insertMessage, IdvRec::MESSAGE, &record);
        ++m_trades;
        return record;
    }

    // The order's current record read by its key and superseded by the state `change` makes of
    // it (in the file and in the keys kept in memory). The row after the current record decides
    // where: when nothing follows it, or a record that came beside its state, the current record
    // becomes history where it stands and the new state is added; otherwise the new state is
    // written in place and the one before added as history.
    template <class Change> void Supersede(double order, Change change) {
        const OrderTradeIndexB current = CurrentOrderKey(order);
        Bind(m_current, 1, m_schema.EncodeFromValue(Key(IdvKey::ORDER_TRADE_INDEXB), &current));
        if (sqlite3_step(m_current) != SQLITE_ROW) Fail("an order has no current state");
        const sqlite3_int64 id = sqlite3_column_int64(m_current, 0);
        const sqlite3_int64 arrival = sqlite3_column_int64(m_current, 2);
        OrderTradeRecord state;
        std::memcpy(&state, sqlite3_column_blob(m_current, 1), sizeof state);
        sqlite3_reset(m_current);
        OrderTradeRecord next = state;
        change(next);
        next.iLatestStatus = LatestStatus::kCurrent;

        sqlite3_bind_int64(m_following, 1, id);
        const int following = sqlite3_step(m_following);
        if (following != SQLITE_ROW && following != SQLITE_DONE) Fail(sqlite3_errmsg(m_sql));
        bool inPlace = following == SQLITE_ROW;
        if (inPlace && sqlite3_column_int64(m_following, 0) == id + 1) {
            OrderTradeRecord after;
            std::memcpy(&after, sqlite3_column_blob(m_following, 1), sizeof after);
            inPlace = !(after.dOrderNumber == state.dOrderNumber &&
                        after.iLatestStatus == LatestStatus::kSuperseded &&
                        after.lFillNumber == 0 && after.lActivityTime == 0);
        }
        sqlite3_reset(m_following);
        // A new state whose activity key value a record holds already goes after it.
        const std::string activity =
            m_schema.EncodeFromRecord(Key(IdvKey::ORDER_TRADE_ACTIVITY), &next);
        zdb::MemoryEntry tied;
        OrderTradeRecord history = state;
        history.iLatestStatus = LatestStatus::kSuperseded;
        if (inPlace && m_memory.Seek(IdvKey::ORDER_TRADE_ACTIVITY, activity, 0, true, &tied) &&
            tied.first == activity) {
            // The current record gives way to the state before, appended with its place in the
            // order of arrival, and the new state comes after it.
            Remove(id, state);
            Insert(m_insert, IdvRec::ORDER_TRADE, &history, arrival);
            Add(next);
            return;
        }
        // In the order of arrival the state before keeps its place and the new one comes last.
        if (inPlace) {
            Rewrite(id, state, next, m_nextArrival++);
            Insert(m_insert, IdvRec::ORDER_TRADE, &history, arrival);
        } else {
            Rewrite(id, state, history);
            Add(next);
        }
    }
    // An order or trade record added with its keys, last in the order of arrival.
    void Add(const OrderTradeRecord& r) {
        Insert(m_insert, IdvRec::ORDER_TRADE, &r, m_nextArrival++);
    }

    // Every record of the order table handed to `use`.
    template <class Use> void ForEachOrderRecord(Use use) {
        sqlite3_stmt* s = nullptr;
        Prepare(&s, "SELECT rec FROM " + zdb::TableName(IdvRec::ORDER_TRADE));
        while (sqlite3_step(s) == SQLITE_ROW) {
            OrderTradeRecord r;
            std::memcpy(&r, sqlite3_column_blob(s, 0), sizeof r);
            use(r);
        }
        sqlite3_finalize(s);
    }

    // The records of a table.
    StoredRecords Stored(int type) {
        StoredRecords out;
        sqlite3_stmt* s = nullptr;
        Prepare(&s, "SELECT rec FROM " + zdb::TableName(type));
        while (sqlite3_step(s) == SQLITE_ROW)
            out.Add(sqlite3_column_blob(s, 0), size_t(sqlite3_column_bytes(s, 0)));
        sqlite3_finalize(s);
        return out.Sorted();
    }

    // Every order's current state carries the fills given of it, every trade is stored once, and
    // so is every message.
    bool Check(const FillStream& fills) {
        std::vector<int> currents(size_t(m_orders) + 1, 0);
        int64_t trades = 0;
        bool sound = true;
        ForEachOrderRecord([&](const OrderTradeRecord& r) {
            const auto order = int(r.dOrderNumber);
            if (r.iLatestStatus == LatestStatus::kTrade) ++trades;
            if (r.iLatestStatus != LatestStatus::kCurrent) return;
            ++currents[size_t(order)];
            sound = sound && r.lTotalVolRemaining == kRoom - fills.FillsOf(order);
        });
        sqlite3_stmt* s = nullptr;
        for (size_t i = 1; i < currents.size(); ++i)
            sound = sound && currents[i] == 1;
        Prepare(&s, "SELECT count(*) FROM " + zdb::TableName(IdvRec::MESSAGE));
        const int64_t messages = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
        sqlite3_finalize(s);
        return sound && trades == m_trades && messages == m_trades && m_trades == fills.LastFill();
    }

    // The trade record of a fill of one unit, as the confirmation builds it: the order's
    // contract and terms, and what the message tells of the fill and its parties.
    static OrderTradeRecord TradeRecord(const TradeMessage& m) {
        OrderTradeRecord t = OpenOrder(int(FromWire(m.dOrderNumber)));
        t.lVolume = FromWire(m.lVolume);
        t.lTotalVolRemaining = FromWire(m.lTotalVolRemaining);
        t.lVolFilledToday = FromWire(m.lVolFilledToday);
        t.lFillNumber = FromWire(m.lFillNumber);
        t.lFillQty = FromWire(m.lFillQty);
        t.lFillPrice = FromWire(m.lFillPrice);
        t.lActivityTime = FromWire(m.lTradeTime);
        t.lLastModified = t.lActivityTime;
        SetFieldText(t.cBrokerId, FieldText(m.cBrokerId));
        SetFieldText(t.cAccountNumber, TrimmedFieldText(m.cAccount));
        SetFieldText(t.cParticipant, TrimmedFieldText(m.cParticipant));
        t.iMarketType = 1; // of the regular lot book
        t.cOpenClose = m.cOpenClose;
        t.cCoverUncover = 'U';
        t.cDuration = '3';  // no term of duration given
        t.iTradeOrigin = 1; // of an order stored here
        return t;
    }
    // The message-area record of the confirmation: its header fields and the two lines the
    // dealer reads, as the program writes them for these contracts (the futures' asset of
    // StageFuturesAsset) and parties.
    static MessageRecord Record(const TradeMessage& m) {
        MessageRecord r{};
        const int32_t fill = FromWire(m.lFillNumber);
        const int32_t quantity = FromWire(m.lFillQty);
        const double price = FromWire(m.lFillPrice) / 1e7;
        // The host's time counts from a midnight of the exchange's clock.
        const int32_t time = FromWire(m.lTradeTime) % 86400;
        r.logTime = m.header.logTime;
        r.seqLow = uint32_t(fill);
        SetFieldText(r.category, "TRD");
        SetFieldText(r.symbol, "USDINR");
        SetFieldText(r.member, "M0001");
        SetFieldText(r.instrument, "FUTCUR");
        SetFieldText(r.optionType, "XX");
        r.strike = -1;
        r.reserved652[2] = '1'; // the trade's machine is named (the stream's byte)
        r.lineCount = 2;
        std::snprintf(r.lines[0], sizeof r.lines[0],
                      "%02d:%02d:%02d  M/C :%d  TRD : BOUGHT for Ord %.0f   O U FUTCUR USDINR "
                      "01JAN1980 N  %d OF",
                      time / 3600, time / 60 % 60, time % 60, kStream % 10,
                      FromWire(m.dOrderNumber), quantity);
        std::snprintf(r.lines[1], sizeof r.lines[1],
                      "\t\t%d at %.*f Amt %.2f Trd %d   Usr 0   Br 0  \t",
                      FromWire(m.lTotalVolRemaining) + quantity, int(kFuturesDecimals), price,
                      quantity * kFuturesLot * price, fill);
        r.market = kSlot;
        r.stream = int16_t(kStream);
        return r;
    }

private:
    [[noreturn]] static void Fail(const char* what) {
        std::fprintf(stderr, "bare reference: %s\n", what);
        std::abort();
    }
    void Prepare(sqlite3_stmt** s, const std::string& text) {
        if (sqlite3_prepare_v3(m_sql, text.c_str(), -1, SQLITE_PREPARE_PERSISTENT, s, nullptr) !=
            SQLITE_OK)
            Fail(sqlite3_errmsg(m_sql));
    }
    sqlite3_stmt* PrepareInsert(int type) {
        const zdb::DbRecordType& record = *m_schema.Record(type);
        std::string columns = "rec", values = "?1";
        int n = 1;
        for (const int key : record.keys) {
            if (Key(key).memory) continue;
            columns += ", " + zdb::KeyColumn(key);
            values += ", ?" + std::to_string(++n);
        }
        if (record.arrival) {
            columns += std::string(", ") + zdb::kArrivalColumn;
            values += ", ?" + std::to_string(++n);
        }
        sqlite3_stmt* s = nullptr;
        Prepare(&s,
                "INSERT INTO " + zdb::TableName(type) + "(" + columns + ") VALUES(" + values + ")");
        return s;
    }
    const zdb::DbKey& Key(int id) const { return *m_schema.Key(id); }
    static void Bind(sqlite3_stmt* s, int i, const std::string& value) {
        sqlite3_bind_blob(s, i, value.data(), int(value.size()), SQLITE_TRANSIENT);
    }
    static int Step(sqlite3_stmt* s) {
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        return rc;
    }
    // An insert of `type`; `arrival` is the record's place in the order of arrival of a type
    // walked by arrival.
    void Insert(sqlite3_stmt* insert, int type, const void* r, sqlite3_int64 arrival = 0) {
        const zdb::DbRecordType& record = *m_schema.Record(type);
        sqlite3_bind_blob(insert, 1, r, record.size, SQLITE_STATIC);
        int n = 1;
        for (const int key : record.keys)
            if (!Key(key).memory) Bind(insert, ++n, m_schema.EncodeFromRecord(Key(key), r));
        if (record.arrival) sqlite3_bind_int64(insert, ++n, arrival);
        if (Step(insert) != SQLITE_DONE) Fail(sqlite3_errmsg(m_sql));
        const sqlite3_int64 id = sqlite3_last_insert_rowid(m_sql);
        std::string value;
        for (const int key : record.keys)
            if (Key(key).memory && Key(key).Holds(r)) {
                m_schema.EncodeFromRecord(Key(key), r, &value);
                m_memory.Insert(key, value, id);
            }
    }
    // Writes `now` over the record `id` that holds `was`: the record, the key columns whose value
    // changes (a statement per set of them), its new place in the order of arrival when it takes
    // one, and the memory entries that move.
    void Rewrite(sqlite3_int64 id, const OrderTradeRecord& was, const OrderTradeRecord& now,
                 sqlite3_int64 arrival = 0) {
        std::vector<std::string> keys;
        uint32_t changed = 0;
        for (size_t i = 0; i < m_fileKeys.size(); ++i) {
            const zdb::DbKey& key = Key(m_fileKeys[i]);
            std::string value = m_schema.EncodeFromRecord(key, &now);
            if (value == m_schema.EncodeFromRecord(key, &was)) continue;
            changed |= 1u << i;
            keys.push_back(std::move(value));
        }
        if (arrival) changed |= 1u << m_fileKeys.size();
        sqlite3_stmt*& s = m_updates[changed];
        if (!s) {
            std::string sets = "rec = ?1";
            int n = 1;
            for (size_t i = 0; i < m_fileKeys.size(); ++i)
                if (changed >> i & 1)
                    sets += ", " + zdb::KeyColumn(m_fileKeys[i]) + " = ?" + std::to_string(++n);
            if (arrival)
                sets += std::string(", ") + zdb::kArrivalColumn + " = ?" + std::to_string(++n);
            Prepare(&s, "UPDATE " + zdb::TableName(IdvRec::ORDER_TRADE) + " SET " + sets +
                            " WHERE id = ?" + std::to_string(n + 1));
        }
        sqlite3_bind_blob(s, 1, &now, sizeof now, SQLITE_STATIC);
        int n = 1;
        for (const std::string& value : keys)
            Bind(s, ++n, value);
        if (arrival) sqlite3_bind_int64(s, ++n, arrival);
        sqlite3_bind_int64(s, n + 1, id);
        if (Step(s) != SQLITE_DONE) Fail(sqlite3_errmsg(m_sql));
        std::string before, after;
        for (const int key : m_memoryKeys) {
            const bool held = Key(key).Holds(&was), holds = Key(key).Holds(&now);
            if (!held && !holds) continue;
            if (held && holds && m_schema.SameKeyFields(Key(key), &was, &now)) continue;
            if (held) m_schema.EncodeFromRecord(Key(key), &was, &before);
            if (holds) m_schema.EncodeFromRecord(Key(key), &now, &after);
            if (held && holds && before == after) continue;
            if (held) m_memory.Erase(key, before, id);
            if (holds) m_memory.Insert(key, after, id);
        }
    }
    // Deletes the record `id` that holds `was`, with its memory entries.
    void Remove(sqlite3_int64 id, const OrderTradeRecord& was) {
        sqlite3_bind_int64(m_delete, 1, id);
        if (Step(m_delete) != SQLITE_DONE) Fail(sqlite3_errmsg(m_sql));
        std::string value;
        for (const int key : m_memoryKeys) {
            if (!Key(key).Holds(&was)) continue;
            m_schema.EncodeFromRecord(Key(key), &was, &value);
            m_memory.Erase(key, value, id);
        }
    }
    QTemporaryDir m_dir;
    zdb::DbSchema m_schema;
    const zdb::DbRecordType* m_record = nullptr;
    // The record's keys kept in the file and those kept in memory.
    std::vector<int> m_fileKeys;
    std::vector<int> m_memoryKeys;
    // The entries of the keys kept in memory, in key order, as the program keeps them.
    zdb::MemoryKeys m_memory;
    sqlite3* m_sql = nullptr;
    std::unique_ptr<zdb::Checkpointer> m_checkpointer;
    sqlite3_stmt* m_insert = nullptr;
    sqlite3_stmt* m_insertMessage = nullptr;
    // The rewrites of a record, per set of key columns that change.
    std::unordered_map<uint32_t, sqlite3_stmt*> m_updates;
    sqlite3_stmt* m_current = nullptr;
    sqlite3_stmt* m_following = nullptr;
    sqlite3_stmt* m_delete = nullptr;
    int64_t m_trades = 0;
    sqlite3_int64 m_nextArrival = 1; // the place in the order of arrival of the next record
    int m_orders = 0;
};

} // namespace confirmbench
