#pragma once
// Trade confirmations (2222) stored with plain SQLite in the individual database's physical
// layout: the order table and the message table with the same columns and file indexes, the
// same connection settings, the log copied back on a thread of its own as the program's
// checkpointer does, and nothing else. No key is kept in memory and no key is encoded by the
// program's schema: the few key columns in the file are written by encoders of their own, from
// the fields of the records. A confirmation is six statements: the look-up of its fill by the
// fill-number index, the read of the order's current record by the order index, the update of
// that record in place to the new state, the inserts of the state before as history, of the
// trade and of the message record; each answer is checked.

#include "bench/BareConfirmations.h"

#include <sqlite3.h>

#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace confirmbench {

class PlainConfirmationStore {
public:
    // The tables as the individual database makes them: the order table walked by arrival
    // (a unique index on it), its indexed key columns (order and fill number) and two kept
    // without an index; the message table with its four indexed and two unindexed key columns.
    static constexpr const char* kTables =
        "CREATE TABLE r10008(id INTEGER PRIMARY KEY, rec BLOB NOT NULL, k8063 BLOB NOT NULL, "
        "k8068 BLOB NOT NULL, k8075 BLOB NOT NULL, k8076 BLOB NOT NULL, arr INTEGER NOT NULL);"
        "CREATE UNIQUE INDEX a10008 ON r10008(arr);"
        "CREATE INDEX i8063 ON r10008(k8063, id);"
        "CREATE INDEX i8068 ON r10008(k8068, id);"
        "CREATE TABLE r10000(id INTEGER PRIMARY KEY, rec BLOB NOT NULL, k24 BLOB NOT NULL, "
        "k25 BLOB NOT NULL, k26 BLOB NOT NULL, k27 BLOB NOT NULL, k28 BLOB NOT NULL, "
        "k29 BLOB NOT NULL);"
        "CREATE INDEX i24 ON r10000(k24, id);"
        "CREATE INDEX i25 ON r10000(k25, id);"
        "CREATE INDEX i27 ON r10000(k27, id);"
        "CREATE INDEX i29 ON r10000(k29, id);";

    explicit PlainConfirmationStore(int orders) : m_orders(orders) {
        m_path = (m_dir.path() + QStringLiteral("/plain.db")).toStdString();
        if (sqlite3_open_v2(m_path.c_str(), &m_sql,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            "unix-excl") != SQLITE_OK ||
            sqlite3_busy_timeout(m_sql, 10000) != SQLITE_OK)
            Fail("the file cannot be opened");
        Exec(zdb::kWriterSettings);
        Exec("BEGIN");
        Exec(kTables);
        Prepare(&m_findFill, "SELECT rec FROM r10008 WHERE k8068 >= ?1 AND k8068 < ?2");
        Prepare(&m_current,
                "SELECT id, rec, arr FROM r10008 WHERE k8063 = ?1 ORDER BY k8063, id LIMIT 1");
        Prepare(&m_update, "UPDATE r10008 SET rec = ?1, arr = ?2 WHERE id = ?3");
        Prepare(&m_insert, "INSERT INTO r10008(rec, k8063, k8068, k8075, k8076, arr) "
                           "VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
        Prepare(&m_insertMessage, "INSERT INTO r10000(rec, k24, k25, k26, k27, k28, k29) "
                                  "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        for (int i = 1; i <= orders; ++i) {
            OrderTradeRecord r = OpenOrder(i);
            r.iLatestStatus = LatestStatus::kCurrent;
            Insert(r, m_nextArrival++);
        }
        Exec("COMMIT; PRAGMA wal_checkpoint(TRUNCATE)");
        m_checkpointer = std::make_unique<zdb::Checkpointer>(m_path);
        m_checkpointer->Attach(m_sql);
    }
    ~PlainConfirmationStore() {
        for (sqlite3_stmt* s : {m_findFill, m_current, m_update, m_insert, m_insertMessage})
            sqlite3_finalize(s);
        m_checkpointer.reset();
        sqlite3_close_v2(m_sql);
    }
    PlainConfirmationStore(const PlainConfirmationStore&) = delete;
    PlainConfirmationStore& operator=(const PlainConfirmationStore&) = delete;

    const std::string& Path() const { return m_path; }

    void Exec(const char* text) {
        char* error = nullptr;
        if (sqlite3_exec(m_sql, text, nullptr, nullptr, &error) != SQLITE_OK)
            Fail(error ? error : sqlite3_errmsg(m_sql));
    }

    // One confirmation, inside the caller's transaction; the message record stored.
    MessageRecord Confirm(const QByteArray& message) {
        TradeMessage m;
        std::memcpy(&m, message.constData(), sizeof m);
        OrderTradeRecord trade = BareConfirmationStore::TradeRecord(m);
        trade.iOrderTradeStatus = OrderKind::kTrade;
        trade.iLatestStatus = LatestStatus::kTrade;

        // 1. The fill is new: no trade of its side holds its number.
        Key from, to;
        from.Int32(trade.lFillNumber).Int16(LatestStatus::kTrade);
        to.Int32(trade.lFillNumber).Int16(LatestStatus::kTrade + 1);
        Bind(m_findFill, 1, from);
        Bind(m_findFill, 2, to);
        int rc;
        while ((rc = sqlite3_step(m_findFill)) == SQLITE_ROW) {
            OrderTradeRecord stored;
            Take(m_findFill, 0, &stored);
            if (stored.iBuySell == trade.iBuySell) Fail("a new trade was found stored");
        }
        Done(m_findFill, rc);

        // 2. The order's current record.
        Key current;
        current.Double(trade.dOrderNumber).Int16(LatestStatus::kCurrent).Int32(0).Int32(0);
        Bind(m_current, 1, current);
        if (sqlite3_step(m_current) != SQLITE_ROW) Fail("an order has no current state");
        const sqlite3_int64 id = sqlite3_column_int64(m_current, 0);
        OrderTradeRecord state;
        Take(m_current, 1, &state);
        const sqlite3_int64 arrival = sqlite3_column_int64(m_current, 2);
        sqlite3_reset(m_current);

        // 3. The new state written over it, last in the order of arrival: a fill changes none
        // of the order's indexed fields.
        OrderTradeRecord next = state;
        CHostTransaction::ApplyFillToOrder(trade, next);
        next.iLatestStatus = LatestStatus::kCurrent;
        if (next.dOrderNumber != state.dOrderNumber || next.lFillNumber != state.lFillNumber ||
            next.lActivityTime != state.lActivityTime)
            Fail("a fill changed an indexed field of its order");
        sqlite3_bind_blob(m_update, 1, &next, sizeof next, SQLITE_STATIC);
        sqlite3_bind_int64(m_update, 2, m_nextArrival++);
        sqlite3_bind_int64(m_update, 3, id);
        Run(m_update);
        if (sqlite3_changes(m_sql) != 1) Fail("the order's state was not rewritten");

        // 4, 5. The state before as history, in its place in the order of arrival; the trade.
        OrderTradeRecord history = state;
        history.iLatestStatus = LatestStatus::kSuperseded;
        Insert(history, arrival);
        Insert(trade, m_nextArrival++);

        // 6. The message record.
        const MessageRecord record = BareConfirmationStore::Record(m);
        sqlite3_bind_blob(m_insertMessage, 1, &record, sizeof record, SQLITE_STATIC);
        Key time, code, category, seq, marketTime, streamSeq;
        time.Int32(record.logTime);
        code.Int16(record.transCode);
        category.Text(record.category);
        seq.UInt32(record.seqHigh).UInt32(record.seqLow);
        marketTime.Int16(record.market).Int32(record.logTime);
        streamSeq.Int16(record.stream).UInt32(record.seqHigh).UInt32(record.seqLow);
        int n = 1;
        for (const Key* k : {&time, &code, &category, &seq, &marketTime, &streamSeq})
            Bind(m_insertMessage, ++n, *k);
        Run(m_insertMessage);
        ++m_trades;
        return record;
    }

    // Every order has one current state, carrying the fills given of it; every trade and every
    // message is stored once.
    bool Check(const FillStream& fills) {
        std::vector<int> currents(size_t(m_orders) + 1, 0);
        int64_t trades = 0;
        bool sound = true;
        sqlite3_stmt* s = nullptr;
        Prepare(&s, "SELECT rec FROM r10008");
        while (sqlite3_step(s) == SQLITE_ROW) {
            OrderTradeRecord r;
            Take(s, 0, &r);
            const auto order = int(r.dOrderNumber);
            if (r.iLatestStatus == LatestStatus::kTrade) ++trades;
            if (r.iLatestStatus != LatestStatus::kCurrent) continue;
            if (order < 1 || order > m_orders ||
                r.lTotalVolRemaining != kRoom - fills.FillsOf(order)) {
                sound = false;
                break;
            }
            ++currents[size_t(order)];
        }
        sqlite3_finalize(s);
        for (size_t i = 1; i < currents.size(); ++i)
            sound = sound && currents[i] == 1;
        Prepare(&s, "SELECT count(*) FROM r10000");
        const int64_t messages = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
        sqlite3_finalize(s);
        return sound && trades == m_trades && messages == m_trades && m_trades == fills.LastFill();
    }

private:
    // A key column as the file keeps it: each field byte-comparable, one after the other.
    class Key {
    public:
        Key& Int16(int16_t v) { return Big(uint16_t(v) ^ 0x8000u, 2); }
        Key& Int32(int32_t v) { return Big(uint32_t(v) ^ 0x80000000u, 4); }
        Key& UInt32(uint32_t v) { return Big(v, 4); }
        Key& Double(double v) {
            uint64_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            return Big(bits >> 63 ? ~bits : bits ^ (uint64_t{1} << 63), 8);
        }
        // A text up to its NUL, zero-padded to the field's width.
        template <size_t N> Key& Text(const char (&text)[N]) {
            const size_t length = strnlen(text, N);
            std::memcpy(m_bytes + m_size, text, length);
            std::memset(m_bytes + m_size + length, 0, N - length);
            m_size += N;
            return *this;
        }
        const unsigned char* data() const { return m_bytes; }
        int size() const { return int(m_size); }

    private:
        Key& Big(uint64_t v, int width) {
            for (int i = width - 1; i >= 0; --i)
                m_bytes[m_size++] = static_cast<unsigned char>(v >> (8 * i));
            return *this;
        }
        unsigned char m_bytes[24];
        size_t m_size = 0;
    };

    [[noreturn]] static void Fail(const char* what) {
        std::fprintf(stderr, "plain reference: %s\n", what);
        std::abort();
    }
    void Prepare(sqlite3_stmt** s, const char* text) {
        if (sqlite3_prepare_v3(m_sql, text, -1, SQLITE_PREPARE_PERSISTENT, s, nullptr) != SQLITE_OK)
            Fail(sqlite3_errmsg(m_sql));
    }
    static void Bind(sqlite3_stmt* s, int i, const Key& key) {
        sqlite3_bind_blob(s, i, key.data(), key.size(), SQLITE_TRANSIENT);
    }
    template <class Record> static void Take(sqlite3_stmt* s, int column, Record* out) {
        if (sqlite3_column_bytes(s, column) != int(sizeof *out)) Fail("a record of another size");
        std::memcpy(out, sqlite3_column_blob(s, column), sizeof *out);
    }
    void Done(sqlite3_stmt* s, int rc) {
        sqlite3_reset(s);
        if (rc != SQLITE_DONE) Fail(sqlite3_errmsg(m_sql));
    }
    void Run(sqlite3_stmt* s) { Done(s, sqlite3_step(s)); }
    // An order or trade record with its key columns, at `arrival` in the order of arrival.
    void Insert(const OrderTradeRecord& r, sqlite3_int64 arrival) {
        Key byOrder, byFill, order, time;
        byOrder.Double(r.dOrderNumber)
            .Int16(r.iLatestStatus)
            .Int32(r.lActivityTime)
            .Int32(r.lFillNumber);
        byFill.Int32(r.lFillNumber).Int16(r.iLatestStatus).Int32(r.lActivityTime);
        order.Double(r.dOrderNumber);
        time.Int32(r.lActivityTime);
        sqlite3_bind_blob(m_insert, 1, &r, sizeof r, SQLITE_STATIC);
        int n = 1;
        for (const Key* k : {&byOrder, &byFill, &order, &time})
            Bind(m_insert, ++n, *k);
        sqlite3_bind_int64(m_insert, ++n, arrival);
        Run(m_insert);
    }

    QTemporaryDir m_dir;
    std::string m_path;
    sqlite3* m_sql = nullptr;
    std::unique_ptr<zdb::Checkpointer> m_checkpointer;
    sqlite3_stmt* m_findFill = nullptr;
    sqlite3_stmt* m_current = nullptr;
    sqlite3_stmt* m_update = nullptr;
    sqlite3_stmt* m_insert = nullptr;
    sqlite3_stmt* m_insertMessage = nullptr;
    int64_t m_trades = 0;
    sqlite3_int64 m_nextArrival = 1; // the place in the order of arrival of the next record
    int m_orders = 0;
};

} // namespace confirmbench
