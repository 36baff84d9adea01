#pragma once

// The bare SQLite references lay their tables out as the local database does: a record type's
// table holds the record and a column for each key the file keeps, with an index on each (unique
// keys unique, the others ordered by row after the key); the keys the schema keeps in memory are
// ordered sets of (value, row) beside the connection, kept in memory as the program keeps them.

#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"
#include "localdb/SecurityRecords.h"
#include "platform/db/DbCheckpoint.h"
#include "platform/db/DbSchema.h"
#include "platform/db/DbTables.h"

#include <QTemporaryDir>
#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

inline std::string BareTableSql(const zdb::DbSchema& schema, int type) {
    const zdb::DbRecordType& record = *schema.Record(type);
    const std::string table = zdb::TableName(type);
    std::string sql = "CREATE TABLE " + table + "(id INTEGER PRIMARY KEY, rec BLOB NOT NULL";
    for (const int key : record.keys)
        if (!schema.Key(key)->memory) sql += ", " + zdb::KeyColumn(key) + " BLOB NOT NULL";
    sql += ");";
    for (const int key : record.keys) {
        if (schema.Key(key)->memory) continue;
        const bool unique = schema.Key(key)->unique;
        sql += std::string("CREATE ") + (unique ? "UNIQUE " : "") + "INDEX i" +
               std::to_string(key) + " ON " + table + "(" + zdb::KeyColumn(key) +
               (unique ? "" : ", id") + ");";
    }
    return sql;
}

// A bare SQLite database of one run, in a folder of its own, with the local database's
// connection settings (its file locking and journal); the statements it prepares last as long
// as it does.
class BareSqliteDb {
public:
    explicit BareSqliteDb(const zdb::DbSchema& schema) : m_schema(schema) {
        const QByteArray path = m_dir.filePath(QStringLiteral("common.db")).toLocal8Bit();
        m_path = path.toStdString();
        m_ok = sqlite3_open_v2(path.constData(), &m_db,
                               SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                               "unix-excl") == SQLITE_OK &&
               sqlite3_busy_timeout(m_db, 10000) == SQLITE_OK && Exec(zdb::kWriterSettings);
    }
    ~BareSqliteDb() {
        for (sqlite3_stmt* s : m_statements)
            sqlite3_finalize(s);
        m_checkpointer.reset();
        sqlite3_close(m_db);
    }
    BareSqliteDb(const BareSqliteDb&) = delete;
    BareSqliteDb& operator=(const BareSqliteDb&) = delete;

    bool Ok() const { return m_ok; }
    // From here on the log is copied back as the program's is: on a thread of its own, off the
    // writing thread.
    void CheckpointOffThread() {
        m_checkpointer = std::make_unique<zdb::Checkpointer>(m_path);
        m_checkpointer->Attach(m_db);
    }
    bool Exec(const std::string& sql) {
        return sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    int64_t Count(int type) {
        sqlite3_stmt* s = nullptr;
        const std::string sql = "SELECT count(*) FROM " + zdb::TableName(type);
        const bool ok = sqlite3_prepare_v2(m_db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK &&
                        sqlite3_step(s) == SQLITE_ROW;
        const int64_t count = ok ? sqlite3_column_int64(s, 0) : -1;
        sqlite3_finalize(s);
        return count;
    }

protected:
    bool Prepare(const std::string& sql, sqlite3_stmt** s) {
        if (sqlite3_prepare_v3(m_db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, s, nullptr) !=
            SQLITE_OK)
            return false;
        m_statements.push_back(*s);
        return true;
    }
    // The insert of a record with its key columns.
    bool PrepareInsert(int type, sqlite3_stmt** s) {
        std::string columns = "rec", values = "?1";
        int n = 1;
        for (const int key : m_schema.Record(type)->keys) {
            if (m_schema.Key(key)->memory) continue;
            columns += ", " + zdb::KeyColumn(key);
            values += ", ?" + std::to_string(++n);
        }
        return Prepare(
            "INSERT INTO " + zdb::TableName(type) + "(" + columns + ") VALUES(" + values + ")", s);
    }
    // The look-up of `what` by one key column.
    bool PrepareFind(const char* what, int type, int key, sqlite3_stmt** s) {
        return Prepare(std::string("SELECT ") + what + " FROM " + zdb::TableName(type) + " WHERE " +
                           zdb::KeyColumn(key) + "=?1",
                       s);
    }
    // A record inserted by a statement of PrepareInsert: its key columns bound, its entries put
    // into the keys kept in memory that hold it.
    bool InsertRecord(sqlite3_stmt* insert, int type, const void* record) {
        const zdb::DbRecordType& layout = *m_schema.Record(type);
        std::vector<std::string> columns;
        for (const int key : layout.keys)
            if (!m_schema.Key(key)->memory)
                columns.push_back(m_schema.EncodeFromRecord(*m_schema.Key(key), record));
        bool ok = Blob(insert, 1, record, size_t(layout.size));
        for (std::size_t k = 0; k < columns.size(); ++k)
            ok = ok && Blob(insert, int(k) + 2, columns[k].data(), columns[k].size());
        if (!ok || Step(insert) != SQLITE_DONE) return false;
        const int64_t id = sqlite3_last_insert_rowid(m_db);
        for (const int key : layout.keys)
            if (m_schema.Key(key)->memory && m_schema.Key(key)->Holds(record))
                m_memory[key].emplace(m_schema.EncodeFromRecord(*m_schema.Key(key), record), id);
        return true;
    }
    // The rewrite of a record by its row: the record and every key column.
    bool PrepareUpdate(int type, sqlite3_stmt** s) {
        std::string sets = "rec = ?1";
        int n = 1;
        for (const int key : m_schema.Record(type)->keys)
            if (!m_schema.Key(key)->memory)
                sets += ", " + zdb::KeyColumn(key) + " = ?" + std::to_string(++n);
        return Prepare("UPDATE " + zdb::TableName(type) + " SET " + sets + " WHERE id = ?" +
                           std::to_string(n + 1),
                       s);
    }
    // Row `id`, which held `before`, rewritten with `record` by a statement of PrepareUpdate: its
    // key columns bound, its entries moved in the keys kept in memory that hold it.
    bool UpdateRecord(sqlite3_stmt* update, int type, int64_t id, const void* before,
                      const void* record) {
        const zdb::DbRecordType& layout = *m_schema.Record(type);
        std::vector<std::string> columns;
        for (const int key : layout.keys)
            if (!m_schema.Key(key)->memory)
                columns.push_back(m_schema.EncodeFromRecord(*m_schema.Key(key), record));
        bool ok = Blob(update, 1, record, size_t(layout.size));
        for (std::size_t k = 0; k < columns.size(); ++k)
            ok = ok && Blob(update, int(k) + 2, columns[k].data(), columns[k].size());
        ok = ok && sqlite3_bind_int64(update, int(columns.size()) + 2, id) == SQLITE_OK;
        if (!ok || Step(update) != SQLITE_DONE || sqlite3_changes(m_db) != 1) return false;
        for (const int key : layout.keys) {
            const zdb::DbKey& k = *m_schema.Key(key);
            if (!k.memory) continue;
            auto& entries = m_memory[key];
            if (k.Holds(before)) entries.erase({m_schema.EncodeFromRecord(k, before), id});
            if (k.Holds(record)) entries.emplace(m_schema.EncodeFromRecord(k, record), id);
        }
        return true;
    }
    int64_t LastRow() const { return sqlite3_last_insert_rowid(m_db); }
    // The entries of a key kept in memory, in key order.
    const std::set<std::pair<std::string, int64_t>>& MemoryKey(int key) { return m_memory[key]; }

    static bool Blob(sqlite3_stmt* s, int column, const void* data, size_t size) {
        return sqlite3_bind_blob(s, column, data, int(size), SQLITE_STATIC) == SQLITE_OK;
    }
    // A step, the statement reset for the next.
    static int Step(sqlite3_stmt* s) {
        const int result = sqlite3_step(s);
        sqlite3_reset(s);
        return result;
    }
    static int Find(sqlite3_stmt* s, const std::string& key) {
        return Blob(s, 1, key.data(), key.size()) ? Step(s) : SQLITE_ERROR;
    }

    const zdb::DbSchema& m_schema;
    bool m_ok = false;

private:
    QTemporaryDir m_dir;
    std::string m_path;
    sqlite3* m_db = nullptr;
    std::unique_ptr<zdb::Checkpointer> m_checkpointer;
    std::vector<sqlite3_stmt*> m_statements;
    std::map<int, std::set<std::pair<std::string, int64_t>>> m_memory;
};

// Bare tables of records and their look-ups by one key each, in one database, as the local
// database's keyed reads find a record (every answer checked by the caller).
class BareLookups : public BareSqliteDb {
public:
    explicit BareLookups(const zdb::DbSchema& schema) : BareSqliteDb(schema) {}
    // A table of `type` holding the records, filled in one transaction.
    template <typename Record> bool Fill(int type, const std::vector<Record>& records) {
        sqlite3_stmt* insert = nullptr;
        m_ok = m_ok && Exec(BareTableSql(m_schema, type)) && PrepareInsert(type, &insert) &&
               Exec("BEGIN");
        for (const Record& r : records)
            m_ok = m_ok && InsertRecord(insert, type, &r);
        m_ok = m_ok && Exec("COMMIT");
        return m_ok;
    }
    // The look-up of a record of `type` by `key`: its number for Find, or -1.
    int Lookup(int type, int key) {
        sqlite3_stmt* find = nullptr;
        if (!PrepareFind("rec", type, key, &find)) return -1;
        m_finds.push_back({find, m_schema.Key(key)});
        return int(m_finds.size()) - 1;
    }
    // Whether a record has the value; the record copied to `out` when one is given.
    template <typename Value, typename Record = char>
    bool Find(int lookup, const Value& value, Record* out = nullptr) {
        const Look& look = m_finds[std::size_t(lookup)];
        const std::string key = m_schema.EncodeFromValue(*look.key, &value);
        const bool found = Blob(look.find, 1, key.data(), key.size()) &&
                           sqlite3_step(look.find) == SQLITE_ROW &&
                           (!out || sqlite3_column_bytes(look.find, 0) == int(sizeof *out));
        if (found && out) std::memcpy(out, sqlite3_column_blob(look.find, 0), sizeof *out);
        sqlite3_reset(look.find);
        return found;
    }

private:
    struct Look {
        sqlite3_stmt* find;
        const zdb::DbKey* key;
    };
    std::vector<Look> m_finds;
};

// Contract records in a bare SQLite table, read by token.
class BareContracts : public BareSqliteDb {
public:
    BareContracts(const zdb::DbSchema& schema, const std::vector<ContractRecord>& records)
        : BareSqliteDb(schema) {
        sqlite3_stmt* insert = nullptr;
        m_ok = m_ok && Exec(BareTableSql(schema, ComRec::SECURITY)) &&
               PrepareInsert(ComRec::SECURITY, &insert) && Exec("BEGIN");
        for (const ContractRecord& c : records) {
            if (!m_ok) break;
            bool bound = Blob(insert, 1, &c, sizeof c);
            std::vector<std::string> keys;
            for (const int key : schema.Record(ComRec::SECURITY)->keys)
                keys.push_back(schema.EncodeFromRecord(*schema.Key(key), &c));
            int n = 2;
            for (const std::string& k : keys)
                bound = bound && Blob(insert, n++, k.data(), k.size());
            m_ok = bound && Step(insert) == SQLITE_DONE;
        }
        m_ok = m_ok && Exec("COMMIT") &&
               PrepareFind("rec", ComRec::SECURITY, ComKey::SECURITY_TOKEN, &m_find);
    }
    bool Read(int32_t token, ContractRecord* record) {
        const std::string key =
            m_schema.EncodeFromValue(*m_schema.Key(ComKey::SECURITY_TOKEN), &token);
        bool found = Blob(m_find, 1, key.data(), key.size()) && sqlite3_step(m_find) == SQLITE_ROW;
        if (found) std::memcpy(record, sqlite3_column_blob(m_find, 0), sizeof *record);
        sqlite3_reset(m_find);
        return found;
    }

private:
    sqlite3_stmt* m_find = nullptr;
};
