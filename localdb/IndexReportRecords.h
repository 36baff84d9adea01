#pragma once

// The index-composition store of the common database that the report generator keeps:
// industries (INDUSTRY, 10004), their sectors (SECTOR, 10005) and the sectors' sub-sectors
// (SUB_SECTOR, 10006). The operations move the images whole.

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

struct IndustryRecord {
    char name[22];
    uint8_t zero22[2];
    int32_t value[4];
    int32_t value40;
};
static_assert(sizeof(IndustryRecord) == 44);
static_assert(offsetof(IndustryRecord, value) == 24);

struct SectorRecord {
    char industry[22];
    char sector[24];
    uint8_t zero46[2];
    int32_t value;
};
static_assert(sizeof(SectorRecord) == 52);
static_assert(offsetof(SectorRecord, value) == 48);

struct SubSectorRecord {
    char industry[22];
    char sector[22];
    char subSector[24];
    int32_t value;
};
static_assert(sizeof(SubSectorRecord) == 72);
static_assert(offsetof(SubSectorRecord, value) == 68);

// Lookup values of INDUSTRY_KEY, SECTOR_KEY (industry, sector) and SUB_SECTOR_KEY (industry,
// sector).
struct IndustryKey {
    char name[22];
};
struct SectorKey {
    char industry[22];
    char sector[24];
};
static_assert(sizeof(SectorKey) == 46);
struct SubSectorKey {
    char industry[22];
    char sector[22];
};
static_assert(sizeof(SubSectorKey) == 44);

#pragma pack(pop)
