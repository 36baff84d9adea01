// Checks the schema files of the two local databases as the database engine reads them: the
// syntax, the layout of every record, the keys with the lookup-value layouts that the record
// operations build, the file map, and the numbered file groups and named files that the
// database lifecycle empties or restores.

#include "platform/db/DbSchema.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using zdb::DbField;
using zdb::DbFile;
using zdb::DbKey;
using zdb::DbRecordType;
using zdb::DbSchema;

const char kCommonPath[] = ZOVA_DBD_DIR "/ComZovaCDDB.dbd";
const char kIndividualPath[] = ZOVA_DBD_DIR "/IdvZovaCDDB.dbd";

// A schema as the engine loads it; a file that does not load leaves it empty, which the parse
// test reports and the other tests fail on.
DbSchema Loaded(const char* path) {
    DbSchema schema;
    schema.Load(path, nullptr);
    return schema;
}

const DbSchema& Common() {
    static const DbSchema schema = Loaded(kCommonPath);
    return schema;
}

const DbSchema& Individual() {
    static const DbSchema schema = Loaded(kIndividualPath);
    return schema;
}

struct Named {
    const char* label;
    const char* path;
    const DbSchema& (*schema)();
};
const Named kSchemas[] = {{"ComZovaCDDB", kCommonPath, Common},
                          {"IdvZovaCDDB", kIndividualPath, Individual}};

// The key of the given name, searched over every record.
const DbKey* KeyNamed(const DbSchema& s, const std::string& name) {
    for (const auto& [type, record] : s.Records())
        for (int id : record.keys) {
            const DbKey* k = s.Key(id);
            if (k && k->name == name) return k;
        }
    return nullptr;
}

std::vector<int> Range(int first, int last) {
    std::vector<int> out;
    for (int n = first; n <= last; ++n)
        out.push_back(n);
    return out;
}

std::vector<int> Concat(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> out;
    for (const std::vector<int>& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The record types whose data and key files are exactly the given files, or a message naming
// the first file that breaks a table apart (a file outside the map, or a table of which only
// some files are in the set).
std::set<std::string> WholeTables(const DbSchema& s, const std::vector<int>& numbers,
                                  std::string& problem) {
    std::set<int> wanted(numbers.begin(), numbers.end());
    std::set<std::string> tables;
    for (int n : wanted) {
        const DbFile* f = s.File(n);
        if (!f) {
            problem = "file " + std::to_string(n) + " is not in the map";
            return {};
        }
        const DbRecordType* r = s.Record(f->recordType);
        if (!r) {
            problem = "file " + std::to_string(n) + " belongs to no record";
            return {};
        }
        tables.insert(r->name);
    }
    for (const DbFile& f : s.Files()) {
        const DbRecordType* r = s.Record(f.recordType);
        if (r && tables.count(r->name) && !wanted.count(f.number)) {
            problem = "file " + std::to_string(f.number) + " of " + r->name + " is left out";
            return {};
        }
    }
    return tables;
}

TEST(DbdSchema, BothFilesParseWithoutErrors) {
    EXPECT_EQ(Common().Name(), "ComZovaCDDB");
    EXPECT_EQ(Individual().Name(), "IdvZovaCDDB");
    for (const Named& n : kSchemas) {
        SCOPED_TRACE(n.label);
        DbSchema schema;
        std::string error;
        EXPECT_TRUE(schema.Load(n.path, &error)) << error;
    }
}

TEST(DbdSchema, RecordTypesAreNumberedFromTenThousandWithTheirSizes) {
    const std::map<std::string, int> commonSizes = {
        {"INSTRUMENT", 44},     {"MKT_INFO", 472},
        {"SECURITY", 296},      {"PARTICIPANT", 52},
        {"INDUSTRY", 44},       {"SECTOR", 52},
        {"SUB_SECTOR", 72},     {"YEAR_HIGH_LOW", 16},
        {"DB_INIT_MARK", 4},    {"TMP_ORD_VALUE", 36},
        {"ASSET", 88},          {"INDEX_INFO", 88},
        {"BCAST_MAP", 44},      {"SPREAD_MARKET_INFO", 192},
        {"INDEX_VALUE", 32},    {"FILE_REINIT_MARK", 12},
        {"CLIENT", 76},         {"BUY_BACK", 72},
        {"SPD_CONTRACT", 152},  {"DEBARRED_CLIENT", 76},
        {"CCIL_MKT_INFO", 280}, {"CROSS_CURR_CONTRACT", 104}};
    const std::map<std::string, int> individualSizes = {{"MESSAGE", 692},
                                                        {"MSG_FILTER", 28},
                                                        {"PORTFOLIO", 24},
                                                        {"DIV_IRATE", 12},
                                                        {"SHORT_DESC", 24},
                                                        {"MW_LIST", 20},
                                                        {"MW_ROW", 184},
                                                        {"USER_STATUS", 28},
                                                        {"ORDER_TRADE", 296},
                                                        {"TMP_ORD_INFO", 296},
                                                        {"SPD_ORDER", 360},
                                                        {"EXPL", 112},
                                                        {"GIVE_UP", 88},
                                                        {"OPEN_NET_POSITION", 48},
                                                        {"ORDER_ENTRY_DEFAULTS", 56},
                                                        {"ORDER_ENTRY_LIMIT", 60},
                                                        {"USER_PRICE_LIMIT", 24},
                                                        {"CM_MKT_INFO", 44},
                                                        {"PRO_OPEN_NET_POSITION", 76},
                                                        {"SUOQL_LIMIT", 28},
                                                        {"SUOQL_TIME", 8},
                                                        {"INT_SEQ", 8},
                                                        {"AUCTION_ORDER_TRADE", 296},
                                                        {"ASSET_VOL_IRATE", 20},
                                                        {"CUM_NET_POSITION", 96},
                                                        {"TRANSACTION_COST", 136},
                                                        {"UNIQUE_SEQ_NO", 4}};
    const struct {
        const DbSchema& schema;
        const std::map<std::string, int>& sizes;
    } cases[] = {{Common(), commonSizes}, {Individual(), individualSizes}};

    ASSERT_EQ(Common().Records().size(), 22u);
    ASSERT_EQ(Individual().Records().size(), 27u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.schema.Name());
        std::set<std::string> names;
        int index = 0; // the engine keeps the records in type order
        for (const auto& [type, r] : c.schema.Records()) {
            EXPECT_EQ(r.type, 10000 + index++) << r.name;
            EXPECT_TRUE(names.insert(r.name).second) << "record name repeated: " << r.name;
            const auto expected = c.sizes.find(r.name);
            if (expected == c.sizes.end())
                ADD_FAILURE() << "unexpected record " << r.name;
            else
                EXPECT_EQ(r.size, expected->second) << r.name;
        }
        EXPECT_EQ(names.size(), c.sizes.size());
    }
}

TEST(DbdSchema, FieldsLieInsideTheirRecordWithoutOverlapping) {
    for (const Named& n : kSchemas) {
        SCOPED_TRACE(n.label);
        for (const auto& [type, r] : n.schema().Records()) {
            EXPECT_FALSE(r.fields.empty()) << r.name;
            std::vector<const DbField*> byOffset;
            for (const DbField& f : r.fields) {
                EXPECT_GE(f.offset, 0) << r.name << "." << f.name;
                EXPECT_LE(f.offset + f.width, r.size) << r.name << "." << f.name;
                byOffset.push_back(&f);
            }
            std::sort(byOffset.begin(), byOffset.end(),
                      [](const DbField* a, const DbField* b) { return a->offset < b->offset; });
            for (size_t i = 1; i < byOffset.size(); ++i)
                EXPECT_LE(byOffset[i - 1]->offset + byOffset[i - 1]->width, byOffset[i]->offset)
                    << r.name << ": " << byOffset[i - 1]->name << " overlaps " << byOffset[i]->name;
        }
    }
}

TEST(DbdSchema, ConstantsAndNamesBelongToTheirRecord) {
    for (const Named& n : kSchemas) {
        SCOPED_TRACE(n.label);
        std::set<std::string> keyNames;
        for (const auto& [type, r] : n.schema().Records()) {
            const int index = r.type - 10000;
            std::set<int> constants;
            std::set<std::string> fieldNames;
            for (size_t i = 0; i < r.fields.size(); ++i) {
                const DbField& f = r.fields[i];
                EXPECT_EQ(f.id, index * 1000 + static_cast<int>(i)) << r.name << "." << f.name;
                EXPECT_TRUE(constants.insert(f.id).second) << r.name << "." << f.name;
                EXPECT_TRUE(fieldNames.insert(f.name).second) << r.name << "." << f.name;
            }
            for (int id : r.keys) {
                const DbKey* k = n.schema().Key(id);
                ASSERT_NE(k, nullptr) << r.name << " key " << id;
                EXPECT_EQ(k->id / 1000, index) << r.name << " key " << k->name;
                EXPECT_TRUE(constants.insert(k->id).second)
                    << r.name << " key " << k->name << " reuses a constant";
                EXPECT_TRUE(keyNames.insert(k->name).second) << "key name repeated: " << k->name;
            }
        }
    }
}

TEST(DbdSchema, KeyComponentsAreFieldsOfTheirRecord) {
    for (const Named& n : kSchemas) {
        SCOPED_TRACE(n.label);
        for (const auto& [type, r] : n.schema().Records())
            for (int id : r.keys) {
                const DbKey* k = n.schema().Key(id);
                ASSERT_NE(k, nullptr) << r.name << " key " << id;
                EXPECT_EQ(k->recordType, r.type) << k->name;
                EXPECT_FALSE(k->components.empty()) << k->name;
                std::set<int> seen;
                for (const zdb::DbKeyComponent& c : k->components) {
                    ASSERT_TRUE(c.field >= 0 && c.field < static_cast<int>(r.fields.size()))
                        << k->name << ": no field " << c.field;
                    EXPECT_TRUE(seen.insert(c.field).second)
                        << k->name << ": " << r.fields[static_cast<size_t>(c.field)].name
                        << " twice";
                }
            }
    }
}

// The record operations build lookup values as C structures of the key's components; where a
// value layout is fixed, the engine's layout of its components must end where that layout ends
// (tail padding and filler after the last component aside).
TEST(DbdSchema, KeyComponentsGiveTheLookupValueLayouts) {
    const struct {
        const DbSchema& (*schema)();
        const char* key;
        int end;
    } cases[] = {
        {Common, "MKT_INFO_TOKEN_BOOK", 8},
        {Common, "SECURITY_CONTRACT", 38},      // ContractKey, 40 bytes with CA level at 36
        {Common, "SECURITY_SYMBOL_SERIES", 14}, // SymbolSeriesKey, 16 bytes
        {Common, "PARTICIPANT_MKT_ID", 17},     // ParticipantKey: id at 4
        {Common, "CLIENT_ACC_NAME", 43},        // ClientSearchKey
        {Common, "CLIENT_ACC_MEMBER", 17},      // ClientKey
        {Common, "DEBARRED_CLIENT_ACC_NAME", 43},
        {Common, "DEBARRED_CLIENT_ACC_MEMBER", 17},
        {Common, "SPD_CONTRACT_TOKENS", 8},
        {Common, "SPD_CONTRACT_LEGS", 40},
        {Common, "SPD_CONTRACT_NAME", 34},
        {Common, "CROSS_CURR_CONTRACT_SYMBOL", 28},
        {Common, "CROSS_CURR_CONTRACT_NAME", 34},
        {Individual, "PORTFOLIO_NAME_TOKEN", 16},
        {Individual, "SHORT_DESC_TOKEN", 8},
        {Individual, "MW_LIST_KEY", 4},
        {Individual, "MW_ROW_KEY", 12},
        {Individual, "ORDER_TRADE_BOOK", 56},
        {Individual, "ORDER_TRADE_INDEXB", 20},
        {Individual, "ORDER_TRADE_ACTIVITY", 64},
        {Individual, "ORDER_TRADE_INDEXG", 44},
        {Individual, "ORDER_TRADE_SLBOOK", 66}, // zero-filled to 72
        {Individual, "ORDER_TRADE_FILLNO", 12},
        {Individual, "ORDER_TRADE_CMBOOK", 46}, // 48 bytes
        {Individual, "ORDER_TRADE_INDEXL", 8},
        {Individual, "ORDER_TRADE_ACCOUNT", 26},
        {Individual, "ORDER_TRADE_STATUS_KIND", 8},
        {Individual, "AUCTION_ORDER_TRADE_BOOK", 56},
        {Individual, "AUCTION_ORDER_TRADE_INDEXB", 20},
        {Individual, "SPD_ORDER_LEGS", 63}, // SpdOrderLegs, pointer array at 64
        {Individual, "SPD_ORDER_BOOK", 67}, // SpdOrderCriteria, leg 2 option type at 64
        {Individual, "SPD_ORDER_INDEXB", 10},
        {Individual, "EXPL_NO", 11},
        {Individual, "GIVE_UP_TRADE", 13}, // GiveUpKey, 16 bytes
        {Individual, "OPEN_NET_POSITION_KEY", 16},
        {Individual, "ORDER_ENTRY_LIMIT_CONTRACT", 31}, // OrderEntryLimitKey, 32 bytes
        {Individual, "USER_PRICE_LIMIT_SIDE", 8},
        {Individual, "PRO_OPEN_NET_POSITION_KEY", 36},
        {Individual, "ASSET_VOL_IRATE_TYPE_TOKEN", 8},
    };
    for (const auto& c : cases) {
        const DbKey* key = KeyNamed(c.schema(), c.key);
        ASSERT_NE(key, nullptr) << c.key;
        const DbRecordType* record = c.schema().Record(key->recordType);
        ASSERT_NE(record, nullptr) << c.key;
        int end = 0;
        for (const zdb::DbKeyComponent& component : key->components) {
            const DbField& f = record->fields.at(static_cast<size_t>(component.field));
            end = std::max(end, component.valueOffset + f.width);
        }
        EXPECT_EQ(end, c.end) << c.key;
    }
}

TEST(DbdSchema, FileMapNamesEveryRecordAndKeyOnceInNumberOrder) {
    for (const Named& n : kSchemas) {
        const DbSchema& s = n.schema();
        SCOPED_TRACE(n.label);
        std::set<std::string> names;
        std::map<int, int> dataFiles; // record type -> count
        std::map<int, int> keyFiles;  // key constant -> count
        for (size_t i = 0; i < s.Files().size(); ++i) {
            const DbFile& f = s.Files()[i];
            EXPECT_EQ(f.number, static_cast<int>(i)) << f.name;
            EXPECT_TRUE(names.insert(f.name).second) << "file name repeated: " << f.name;
            if (f.key != 0) {
                EXPECT_NE(s.Key(f.key), nullptr) << f.name << ": no key " << f.key;
                ++keyFiles[f.key];
            } else {
                EXPECT_NE(s.Record(f.recordType), nullptr)
                    << f.name << ": no record " << f.recordType;
                ++dataFiles[f.recordType];
            }
        }
        for (const auto& [type, r] : s.Records()) {
            EXPECT_EQ(dataFiles[r.type], 1) << r.name;
            for (int id : r.keys)
                EXPECT_EQ(keyFiles[id], 1) << s.Key(id)->name;
        }
    }
}

// The lifecycle empties files by number; each group must be whole tables, and the groups whose
// content is given must hold those tables.
TEST(DbdSchema, NumberedFileGroupsAreWholeTables) {
    const std::vector<int> atLogon =
        Concat({{9},
                Range(56, 64),
                {0},
                Range(24, 29),
                {3, 34, 6, 40, 7, 41, 42, 8},
                Range(43, 47),
                {51, 48, 50, 49},
                Range(52, 55),
                {100, 101, 22},
                Range(88, 97),
                {10},
                Range(65, 69),
                {11},
                Range(70, 73),
                {12},
                Range(74, 76),
                {13, 77, 78, 17, 82, 18, 83, 84, 19, 85, 20, 86, 21, 87}});
    const std::vector<int> keptAtLogon = Concat(
        {{1, 2, 4, 5}, Range(14, 16), {23}, Range(30, 33), Range(35, 39), Range(79, 81), {98, 99}});
    ASSERT_EQ(atLogon.size(), 80u);
    ASSERT_EQ(keptAtLogon.size(), 22u);

    const struct {
        const char* group;
        const DbSchema& (*schema)();
        std::vector<int> files;
        std::set<std::string> tables; // empty: any whole tables
    } cases[] = {
        {"InitializeAtLogon", Individual, atLogon, {}},
        {"InitializeTmpOrdInfo", Individual, Concat({{9}, Range(56, 64)}), {"TMP_ORD_INFO"}},
        {"ReinitMessageFiles", Individual, Concat({{0}, Range(24, 29)}), {"MESSAGE"}},
        {"ReinitIndividualGroup", Individual, {6, 40}, {"MW_ROW"}},
        {"market-watch store", Individual, {6, 40, 5, 38, 39}, {"MW_ROW", "MW_LIST"}},
        {"InitializeRptLDB", Common, {6, 7, 8, 31, 32, 33}, {"INDUSTRY", "SECTOR", "SUB_SECTOR"}},
        {"ReinitCommonGroupA", Common, {13, 49}, {}},
        {"ReinitCommonGroupB", Common, {11, 35, 36}, {}},
        {"ReinitCommonGroupC", Common, {9, 34}, {}},
        {"ReinitCommonGroupD", Common, {20, 64}, {}},
        {"Batch1EndTime", Common, {20, 64, 11, 35, 36, 4, 27, 9, 34, 2, 24, 16, 52}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.group);
        std::string problem;
        const std::set<std::string> tables = WholeTables(c.schema(), c.files, problem);
        EXPECT_TRUE(problem.empty()) << problem;
        if (!c.tables.empty()) {
            EXPECT_EQ(tables, c.tables);
        }
    }

    // What the logon keeps: every file below 102 outside its group, and nothing it empties.
    std::set<int> emptied(atLogon.begin(), atLogon.end());
    EXPECT_EQ(emptied.size(), 80u);
    for (int n : keptAtLogon)
        EXPECT_FALSE(emptied.count(n)) << n;
    for (int n = 0; n < 102; ++n)
        EXPECT_TRUE(emptied.count(n) ||
                    std::find(keptAtLogon.begin(), keptAtLogon.end(), n) != keptAtLogon.end())
            << n;
    // The daily reset's individual file is a data file the logon keeps.
    const DbFile* daily = Individual().File(23);
    ASSERT_NE(daily, nullptr);
    EXPECT_EQ(daily->key, 0);
}

TEST(DbdSchema, RestoredFilesAreWholeTablesOfTheirRecord) {
    const struct {
        const char* operation;
        const DbSchema& (*schema)();
        std::vector<std::string> names;
        const char* table;
    } cases[] = {
        {"RestoreOldOEDFromFile", Individual, {"ldborddef.dat"}, "ORDER_ENTRY_DEFAULTS"},
        {"RestoreOldSDFromFile",
         Individual,
         {"ldbshortdesc.dat", "ldbshortdesc.ka", "ldbshortdesc.kb", "ldbshortdesc.kc"},
         "SHORT_DESC"},
        {"RestoreOldPortfFromFile",
         Individual,
         {"ldbportf.dat", "ldbportf.kp", "ldbportf.kq", "ldbportf.kr"},
         "PORTFOLIO"},
        {"RestoreOldClientMasterFromFile",
         Common,
         {"ldbclientinfo.dat", "ldbclientinfoaccname.ka", "ldbclientinfoacc.kb"},
         "CLIENT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        std::vector<int> numbers;
        for (const std::string& name : c.names) {
            const DbFile* f = c.schema().FileByName(name);
            ASSERT_NE(f, nullptr) << name;
            numbers.push_back(f->number);
        }
        std::string problem;
        EXPECT_EQ(WholeTables(c.schema(), numbers, problem), std::set<std::string>{c.table});
        EXPECT_TRUE(problem.empty()) << problem;
    }
    // The client master's key files hold the keys the client operations name.
    const DbFile* accName = Common().FileByName("ldbclientinfoaccname.ka");
    const DbFile* acc = Common().FileByName("ldbclientinfoacc.kb");
    ASSERT_NE(accName, nullptr);
    ASSERT_NE(acc, nullptr);
    EXPECT_EQ(accName->key, 16006);
    EXPECT_EQ(acc->key, 16007);
}

} // namespace
