#pragma once

// The text schema of one local database: record types with their sizes and fields, keys with
// their components, and the numbered data and key files. The format, one statement a line:
//
//     database <Name>
//     record <type> <NAME> <size> [arrival] [changes]
//     field <const> <NAME> <offset> <kind> <width>
//     key <const> <NAME> unique|duplicate <FIELD>[,<FIELD>...] [spare|memory [only
//     <FIELD>=<n>[,<n>...] [<FIELD>=<n>[,<n>...]...]]]
//     file <number> "<file name>" record <type> file <number> "<file name>" key <const>
//
// '#' starts a comment; field and key statements belong to the record above them; file
// numbers run from 0 in the order of the file statements. A spare key (a duplicate key that
// keeps a key file belonging to its record, through which no operation finds) has no index of
// its own: every write of the record saves the index's upkeep, and a find through it reads the
// whole table. A memory key (a duplicate key that only windows find through) has neither column
// nor index in the file: its entries are kept in order in memory, built from the records when the
// database is opened (see DbMemoryKeys.h), so that a write of the record moves no index entry of
// it on disk. A memory key marked `only` holds the records whose integer fields named there each
// have one of the values given for it, and no others: the kinds of record its readers look up
// through it, so that a write of another kind moves no entry of it.
//
// A record type marked `arrival` keeps with each record the order in which records came (its
// arrival, not part of the record): a walk in record order (RecFirst, RecNext) goes by it instead
// of by row, so that a writer may rewrite a record in place and append what it held and still
// have the walk meet them in the order they came (see DbFollowing.h).
//
// A record type marked `changes` hands each committed change to the readers that follow it (see
// FollowChanges in DbEngine.h), so that a reader that added its records up keeps its figures by
// what changed instead of adding them all up again. It is no part of the stored layout.
//
// A key's lookup value (what a caller passes to find a key) lays its components out as a C
// structure would: each component at the next offset aligned to its natural alignment (1 for
// texts, bytes and 8-bit integers, 2, 4 or 8 for wider numbers), the size rounded up to the
// widest alignment. A key of one field therefore takes the field's own bytes.
//
// Stored key columns are byte-comparable: signed integers big-endian with the sign bit
// flipped, unsigned integers big-endian, doubles in sortable form, texts up to their NUL and
// zero-padded to the field's width, bytes as they are. Comparing two encoded keys with memcmp
// orders them as the components compare, most significant component first.

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace zdb {

enum class FieldKind { Text, Bytes, Int8, UInt8, Int16, UInt16, Int32, UInt32, Int64, Double };

struct DbField {
    int id = 0;
    std::string name;
    int offset = 0;
    FieldKind kind = FieldKind::Bytes;
    int width = 0;
};

struct DbKeyComponent {
    int field = 0;       // index into the record's fields
    int valueOffset = 0; // offset of the component in the lookup value
    // The field's place, kind and width in the record, kept here so that a key is encoded
    // without looking its record type up.
    int recordOffset = 0;
    FieldKind kind = FieldKind::Bytes;
    int width = 0;
};

struct DbKey {
    int id = 0;
    std::string name;
    bool unique = false;
    bool spare = false;  // no index: see the format above
    bool memory = false; // kept in memory: no column, no index
    int recordType = 0;
    std::vector<DbKeyComponent> components;
    int valueSize = 0;   // bytes of a lookup value
    int encodedSize = 0; // bytes of the stored key column
    // A memory key marked `only`: the integer fields it filters by (each one's place, kind and
    // width in the record) and the values each may have in the records it holds; none when it
    // holds every record.
    struct Filter {
        int offset = 0;
        FieldKind kind = FieldKind::Int32;
        int width = 0;
        std::vector<std::int64_t> values;
    };
    std::vector<Filter> only;

    // Whether the key holds an entry of this record (of the key's type).
    bool Holds(const void* record) const;
};

struct DbRecordType {
    int type = 0;
    std::string name;
    int size = 0;
    std::vector<DbField> fields;
    std::vector<int> keys; // key constants, in schema order
    // The same keys as declared, kept with the record for the writes, which go through all of
    // them: the places in keyList of those that have a column in the table, and whether any is
    // kept in memory.
    std::vector<DbKey> keyList;
    std::vector<size_t> columnKeys;
    bool memoryKeys = false;
    bool arrival = false; // walked in record order by arrival: see the format above
    bool changes = false; // hands its committed changes to followers: see the format above
};

struct DbFile {
    int number = 0;
    std::string name;
    int recordType = 0; // the record type whose data or key this file holds
    int key = 0;        // key constant for a key file, 0 for a data file
};

class DbSchema {
public:
    // Parses schema text; on failure returns false and describes the first fault in *error
    // ("line N: ...").
    bool Parse(const std::string& text, std::string* error);
    bool Load(const std::string& path, std::string* error);

    const std::string& Name() const { return m_name; }
    const DbRecordType* Record(int type) const;
    const DbKey* Key(int id) const;
    const DbFile* File(int number) const;
    const DbFile* FileByName(const std::string& name) const; // case-insensitive
    const std::map<int, DbRecordType>& Records() const { return m_records; }
    const std::vector<DbFile>& Files() const { return m_files; }

    // Everything of a record type that its stored records and key columns depend on, as text:
    // the size, every field's offset, kind and width, and every key's constant, uniqueness and
    // components. Names and comments are left out, so renaming a field changes nothing.
    std::string LayoutStamp(int type) const;

    // The stored key column of a record, or of a lookup value.
    std::string EncodeFromRecord(const DbKey& key, const void* record) const;
    std::string EncodeFromValue(const DbKey& key, const void* value) const;
    // The key column of a record into *out, whose capacity is kept.
    void EncodeFromRecord(const DbKey& key, const void* record, std::string* out) const;
    // Whether two records of the key's type hold the same bytes in every field of the key (and
    // so the same key value).
    bool SameKeyFields(const DbKey& key, const void* a, const void* b) const;

private:
    std::string m_name;
    std::map<int, DbRecordType> m_records;
    std::unordered_map<int, DbKey> m_keys; // looked up on every write: by hash
    std::vector<DbFile> m_files;
};

} // namespace zdb
