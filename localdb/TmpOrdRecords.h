#pragma once

// The small records of record types 10008 and 10009 of the common database: the mark that a
// common database was initialised (DB_INIT_MARK) and the per-token values that the market-watch
// store window keeps from the broadcast (TMP_ORD_VALUE).

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// DB_INIT_MARK: one record, no key.
struct DbInitMarkRecord {
    int32_t mark; // 1 once the database was initialised
};
static_assert(sizeof(DbInitMarkRecord) == 4);

// TMP_ORD_VALUE: one record per token (key TMP_ORD_VALUE_TOKEN). value[0] is the reference
// value market watches subtract from the current one; -1 in an image means "no value".
struct TmpOrdValueRecord {
    int32_t token;
    char text[4];
    int32_t value[7];
};
static_assert(sizeof(TmpOrdValueRecord) == 36);
static_assert(offsetof(TmpOrdValueRecord, value) == 8);

// InitializeAndMarkDb's argument.
struct InitMarkRequest {
    int32_t kind; // InitMarkKind
    int16_t market;
    uint8_t reserved6[2];
};
static_assert(sizeof(InitMarkRequest) == 8);
static_assert(offsetof(InitMarkRequest, market) == 4);

#pragma pack(pop)

namespace InitMarkKind {
// The calling thread has the common database open already.
inline constexpr int32_t kOpen = 1;
// The common database is first opened for the calling thread.
inline constexpr int32_t kOpenFirst = 2;
} // namespace InitMarkKind
