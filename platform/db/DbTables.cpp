/*
 * Builds and checks the SQLite tables that hold a schema's records, and fills in-memory keys from
 * them. PrepareTables wraps one transaction around PrepareTable for each record type, which
 * compares the stored stamp with the schema's and then keeps the table, refuses the file or makes
 * the table again. CheckTableLayout does the comparison alone and writes nothing. ReadMemoryKey
 * scans stored records for keys that have no column here, and it relies on the record size the
 * stamp comparison is there to protect.
 */
#include "platform/db/DbTables.h"

#include "platform/db/DbMemoryKeys.h"
#include "platform/db/DbSchema.h"
#include "platform/db/DbStatus.h"

#include <sqlite3.h>

#include <utility>
#include <vector>

namespace zdb {
namespace {

constexpr char kCreateLayoutTable[] =
    "CREATE TABLE IF NOT EXISTS zdb_layout(type INTEGER PRIMARY KEY, layout TEXT NOT NULL)";

// The first column of the first row of a query with one integer parameter, as text; false when
// the query answers no row.
bool QueryText(sqlite3* sql, const std::string& query, int param, std::string* out) {
    sqlite3_stmt* s = nullptr;
    bool found = false;
    if (sqlite3_prepare_v2(sql, query.c_str(), -1, &s, nullptr) == SQLITE_OK) {
        sqlite3_bind_int(s, 1, param);
        if (sqlite3_step(s) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(s, 0);
            // The text belongs to the statement, so it is copied before sqlite3_finalize. An SQL
            // NULL gives an empty string but still counts as found.
            out->assign(text ? reinterpret_cast<const char*>(text) : "");
            found = true;
        }
    }
    sqlite3_finalize(s);
    return found;
}

bool HasTableNamed(sqlite3* sql, const std::string& name) {
    sqlite3_stmt* s = nullptr;
    bool found = false;
    if (sqlite3_prepare_v2(sql, "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1", -1,
                           &s, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(s, 1, name.c_str(), static_cast<int>(name.size()), SQLITE_STATIC);
        found = sqlite3_step(s) == SQLITE_ROW;
    }
    sqlite3_finalize(s);
    return found;
}

// The stamp the file keeps for the type; empty when it keeps none.
std::string StoredStamp(sqlite3* sql, int type) {
    std::string stamp;
    // A file without the layout table and one without a row for this type both give an empty
    // stamp, which callers report as unstamped.
    if (HasTableNamed(sql, "zdb_layout"))
        QueryText(sql, "SELECT layout FROM zdb_layout WHERE type=?1", type, &stamp);
    return stamp;
}

std::string LayoutMismatch(const DbSchema& schema, int type, const std::string& file,
                           bool stamped) {
    return file + ": record type " + std::to_string(type) + " (" + schema.Record(type)->name +
           ") is stored " +
           (stamped ? "with another layout than the schema gives"
                    : "without a layout stamp, by an earlier version of the program") +
           "; it is not read with this schema. Move the file aside to have the database "
           "created afresh";
}

// The type must exist in the schema. For type 7 with arrival, unique key 3 and non-unique key 4,
// this gives table r7 with columns id, rec, k3, k4 and arr, then unique index a7 on arr, unique
// index i3 on k3, and index i4 on (k4, id).
std::string CreateTableSql(const DbSchema& schema, int type) {
    const DbRecordType& rec = *schema.Record(type);
    const std::string table = TableName(type);
    std::string ddl = "CREATE TABLE " + table + "(id INTEGER PRIMARY KEY, rec BLOB NOT NULL";
    for (int k : rec.keys)
        if (!schema.Key(k)->memory) ddl += ", " + KeyColumn(k) + " BLOB NOT NULL";
    if (rec.arrival) ddl += ", " + std::string(kArrivalColumn) + " INTEGER NOT NULL";
    ddl += ");";
    if (rec.arrival)
        ddl += "CREATE UNIQUE INDEX a" + std::to_string(type) + " ON " + table + "(" +
               kArrivalColumn + ");";
    for (int k : rec.keys) {
        // A spare key keeps its column but gets no index; a memory key has neither.
        if (schema.Key(k)->spare || schema.Key(k)->memory) continue;
        const bool unique = schema.Key(k)->unique;
        // The id in a non-unique index puts records with equal key values in id order.
        ddl += std::string("CREATE ") + (unique ? "UNIQUE " : "") + "INDEX i" + std::to_string(k) +
               " ON " + table + "(" + KeyColumn(k) + (unique ? "" : ", id") + ");";
    }
    return ddl;
}

} // namespace

std::string TableName(int type) {
    return std::string("r").append(std::to_string(type));
}

std::string KeyColumn(int key) {
    return std::string("k").append(std::to_string(key));
}

int Exec(sqlite3* sql, const char* text, std::string* error) {
    char* msg = nullptr;
    const int rc = sqlite3_exec(sql, text, nullptr, nullptr, &msg);
    // SQLite may fail without setting a message, so the text of the result code stands in.
    if (rc != SQLITE_OK && error) *error = msg ? msg : sqlite3_errstr(rc);
    sqlite3_free(msg);
    return rc;
}

bool HasTable(sqlite3* sql, int type) {
    return HasTableNamed(sql, TableName(type));
}

int PrepareTable(sqlite3* sql, const DbSchema& schema, int type, const std::string& file,
                 std::string* detail) {
    if (Exec(sql, kCreateLayoutTable, detail) != SQLITE_OK) return kErrStorage;
    const std::string stamp = schema.LayoutStamp(type);
    if (HasTable(sql, type)) {
        const std::string stored = StoredStamp(sql, type);
        if (stored == stamp) return kOkay;
        // Only whether a row exists matters; its value is dropped. The limit is passed as the
        // parameter because QueryText binds exactly one integer.
        std::string any;
        if (QueryText(sql, "SELECT 1 FROM " + TableName(type) + " LIMIT ?1", 1, &any)) {
            *detail = LayoutMismatch(schema, type, file, !stored.empty());
            return kErrLayout;
        }
        // Dropping the table also drops its indexes, which frees their names for the CREATE
        // statements below.
        if (Exec(sql, ("DROP TABLE " + TableName(type)).c_str(), detail) != SQLITE_OK)
            return kErrStorage;
    }
    if (Exec(sql, CreateTableSql(schema, type).c_str(), detail) != SQLITE_OK) return kErrStorage;
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(
        sql, "INSERT OR REPLACE INTO zdb_layout(type, layout) VALUES(?1, ?2)", -1, &s, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_int(s, 1, type);
        sqlite3_bind_text(s, 2, stamp.c_str(), static_cast<int>(stamp.size()), SQLITE_STATIC);
        rc = sqlite3_step(s) == SQLITE_DONE ? SQLITE_OK : SQLITE_ERROR;
    }
    // The message is taken before further calls on the connection can replace it.
    if (rc != SQLITE_OK) *detail = sqlite3_errmsg(sql);
    sqlite3_finalize(s);
    return rc == SQLITE_OK ? kOkay : kErrStorage;
}

int PrepareTables(sqlite3* sql, const DbSchema& schema, const std::string& file,
                  std::string* detail) {
    // IMMEDIATE takes the write lock at once, so no other connection can change a table between
    // the stamp check and its re-creation.
    if (Exec(sql, "BEGIN IMMEDIATE", detail) != SQLITE_OK) {
        Exec(sql, "ROLLBACK", nullptr);
        return kErrStorage;
    }
    for (const auto& entry : schema.Records()) {
        const int status = PrepareTable(sql, schema, entry.first, file, detail);
        if (status != kOkay) {
            // No error target is passed, so *detail keeps the text of the failure that led here.
            // The rollback also undoes tables already made for earlier types.
            Exec(sql, "ROLLBACK", nullptr);
            return status;
        }
    }
    if (Exec(sql, "COMMIT", detail) != SQLITE_OK) {
        // A COMMIT that fails, for instance because the file is busy, can leave the transaction
        // open; this ends it.
        Exec(sql, "ROLLBACK", nullptr);
        return kErrStorage;
    }
    return kOkay;
}

int CheckTableLayout(sqlite3* sql, const DbSchema& schema, int type, const std::string& file,
                     std::string* detail) {
    const std::string stored = StoredStamp(sql, type);
    if (stored == schema.LayoutStamp(type)) return kOkay;
    *detail = LayoutMismatch(schema, type, file, !stored.empty());
    return kErrLayout;
}

bool ReadMemoryKey(sqlite3* sql, const DbSchema& schema, const DbKey& key,
                   MemoryKeyEntries* entries) {
    const int size = schema.Record(key.recordType)->size;
    sqlite3_stmt* s = nullptr;
    const std::string q = "SELECT id, rec FROM " + TableName(key.recordType);
    int rc = sqlite3_prepare_v2(sql, q.c_str(), -1, &s, nullptr);
    std::string value;
    if (rc == SQLITE_OK)
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            // Leaving here keeps rc at SQLITE_ROW, so a record of the wrong size makes the
            // function return false. Entries added before it stay in *entries.
            if (sqlite3_column_bytes(s, 1) != size) break;
            const void* record = sqlite3_column_blob(s, 1);
            // A record the key does not hold is skipped without failing the read.
            if (!key.Holds(record)) continue;
            schema.EncodeFromRecord(key, record, &value);
            entries->Add(value, sqlite3_column_int64(s, 0));
        }
    sqlite3_finalize(s);
    // Only a scan that ran to its end succeeds; an empty table does so with no entries.
    return rc == SQLITE_DONE;
}

} // namespace zdb
