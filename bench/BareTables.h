#pragma once

// The bare SQLite references lay their tables out as the local database does: a record type's
// table holds the record and a column for each key, with an index on each key (unique keys
// unique, the others ordered by row after the key).

#include "platform/db/DbSchema.h"
#include "platform/db/DbTables.h"

#include <string>

inline std::string BareTableSql(const zdb::DbSchema& schema, int type) {
    const zdb::DbRecordType& record = *schema.Record(type);
    const std::string table = zdb::TableName(type);
    std::string sql = "CREATE TABLE " + table + "(id INTEGER PRIMARY KEY, rec BLOB NOT NULL";
    for (const int key : record.keys)
        sql += ", " + zdb::KeyColumn(key) + " BLOB NOT NULL";
    sql += ");";
    for (const int key : record.keys) {
        const bool unique = schema.Key(key)->unique;
        sql += std::string("CREATE ") + (unique ? "UNIQUE " : "") + "INDEX i" +
               std::to_string(key) + " ON " + table + "(" + zdb::KeyColumn(key) +
               (unique ? "" : ", id") + ");";
    }
    return sql;
}
