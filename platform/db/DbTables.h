#pragma once

// The SQLite tables of a database file. Each record type of the schema is a table "r<type>"
// (rowid, the record's bytes, one byte-comparable column "k<key>" per key, an index per key,
// and for a type walked by arrival the column "arr" with a unique index)
// and the table "zdb_layout" holds, per record type, the layout stamp it was created with
// (DbSchema::LayoutStamp). A table is only ever read and written with the layout of its stamp:
// when the schema gives a record type another layout than the file was stamped with, an empty
// table is made again in the new layout and a table holding records refuses the file.

#include <string>

struct sqlite3;

namespace zdb {

class DbSchema;
class MemoryKeyEntries;
struct DbKey;

inline constexpr char kArrivalColumn[] = "arr";

// The settings of a connection that writes. Pages of 2 KB: a transaction that changes rows here
// and there logs a whole page for each, and smaller pages log (and copy back) less of what did
// not change. The page size only applies to a file being made; one made before keeps its own.
// No memory map of the file: each connection would have a map of its own, and every page a
// connection reads through its map is resident in it, so a file that several threads read whole
// (the user's database at a relogon) counts once per reader. Reads go through the connection's
// page cache; the logon, the confirmations and a relogon take as long so.
inline constexpr char kWriterSettings[] =
    "PRAGMA page_size=2048; PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; "
    "PRAGMA mmap_size=0; PRAGMA temp_store=MEMORY;";

std::string TableName(int type);
std::string KeyColumn(int key);

// sqlite3_exec; on failure the error text goes to *error (when given).
int Exec(sqlite3* sql, const char* text, std::string* error);

bool HasTable(sqlite3* sql, int type);

// Within a transaction of the caller: the layout table when the file lacks it, and the table of
// record type `type` in the schema's layout (an empty table of another layout is made again):
// kOkay, kErrLayout (a table holding records in another layout, named in *detail) or kErrStorage.
int PrepareTable(sqlite3* sql, const DbSchema& schema, int type, const std::string& file,
                 std::string* detail);

// Creates the tables of every record type of the schema that the file lacks and checks the
// stamps of those it has, in one transaction: kOkay, kErrLayout (a table that holds records
// was stamped with another layout, or with none; the file is left as it was and *detail names
// the record type) or kErrStorage (*detail holds SQLite's text). `file` names the file in the
// detail.
int PrepareTables(sqlite3* sql, const DbSchema& schema, const std::string& file,
                  std::string* detail);

// kOkay when the file's table of record type `type` carries the schema's layout stamp, else
// kErrLayout with *detail naming the record type and `file`.
int CheckTableLayout(sqlite3* sql, const DbSchema& schema, int type, const std::string& file,
                     std::string* detail);

// Gathers the entries of memory key `key` from the records of its type as `sql` sees them into
// *entries; false when the read fails.
bool ReadMemoryKey(sqlite3* sql, const DbSchema& schema, const DbKey& key,
                   MemoryKeyEntries* entries);

} // namespace zdb
