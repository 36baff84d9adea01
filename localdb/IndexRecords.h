#pragma once

// The index records of the common database: the index information (INDEX_INFO, 10011) with the
// latest values of the index broadcast, and the broadcast map (BCAST_MAP, 10012) that pairs an
// index's broadcast name with its index name. Texts are NUL-terminated without trailing blanks.

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

struct IndexInfoRecord {
    int32_t updateTime; // log time of the broadcast that last wrote the values
    int32_t values[12]; // in the order of the broadcast entry; values[0] is the current value
    int32_t value52;
    int32_t indexNumber; // kIndexNumberUnset in a record a broadcast added
    int16_t zero60;
    char name[22];
    char entryChar; // the one-character value of the broadcast entry
    uint8_t zero85[3];
};
static_assert(sizeof(IndexInfoRecord) == 88);
static_assert(offsetof(IndexInfoRecord, values) == 4);
static_assert(offsetof(IndexInfoRecord, value52) == 52);
static_assert(offsetof(IndexInfoRecord, indexNumber) == 56);
static_assert(offsetof(IndexInfoRecord, name) == 62);
static_assert(offsetof(IndexInfoRecord, entryChar) == 84);

// One entry of the index broadcast (after the entry count at body offset 0).
struct IndexBroadcastEntry {
    char name[21];
    uint8_t unused21;
    int32_t values[12];
    char entryChar;
    uint8_t unused71;
};
static_assert(sizeof(IndexBroadcastEntry) == 72);
static_assert(offsetof(IndexBroadcastEntry, values) == 22);
static_assert(offsetof(IndexBroadcastEntry, entryChar) == 70);

// An index name passed by value: a text of up to 23 characters and its NUL.
struct IndexNameText {
    char text[24];
};

// One item of ReadIndexNames.
struct IndexNameItem {
    char name[24];
    int32_t indexNumber;
};
static_assert(sizeof(IndexNameItem) == 28);

// One entry of the index window's list that DeleteInvalidIndexInfoData reads.
struct IndexListEntry {
    char name[103];
    int32_t valid; // 1 for an index the window keeps
};
static_assert(sizeof(IndexListEntry) == 107);

struct BcastMapRecord {
    char broadcastName[27];
    char indexName[11];
    char code;
    uint8_t reserved39;
    int32_t value;
};
static_assert(sizeof(BcastMapRecord) == 44);
static_assert(offsetof(BcastMapRecord, indexName) == 27);
static_assert(offsetof(BcastMapRecord, code) == 38);
static_assert(offsetof(BcastMapRecord, value) == 40);

// Lookup value of BCAST_MAP_INDEX, an index name as the callers pass it.
struct BcastIndexName {
    char text[12];
};

// A broadcast name as the callers pass it.
struct BcastName {
    char text[28];
};

#pragma pack(pop)

inline constexpr int32_t kIndexNumberUnset = -1;
