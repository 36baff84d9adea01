// Checks the schema files of the two local databases on their own, without the engine that reads
// them: the syntax, the layout of every record, the keys with the lookup-value layouts that the
// record operations build, the file map, and the numbered file groups and named files that the
// database lifecycle empties or restores.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Field {
    int constant = 0;
    std::string name;
    int offset = 0;
    std::string kind;
    int width = 0;
};

struct Key {
    int constant = 0;
    std::string name;
    bool unique = false;
    std::vector<std::string> components;
};

struct Record {
    int type = 0;
    std::string name;
    int size = 0;
    std::vector<Field> fields;
    std::vector<Key> keys;

    const Field* field(const std::string& fieldName) const {
        for (const Field& f : fields)
            if (f.name == fieldName) return &f;
        return nullptr;
    }
};

struct File {
    int number = 0;
    std::string name;
    bool isKey = false;
    int target = 0; // record type or key constant
};

struct Schema {
    std::string database;
    std::vector<Record> records;
    std::vector<File> files;
    std::vector<std::string> errors;

    const Record* record(const std::string& recordName) const {
        for (const Record& r : records)
            if (r.name == recordName) return &r;
        return nullptr;
    }
    const Record* recordOfType(int type) const {
        for (const Record& r : records)
            if (r.type == type) return &r;
        return nullptr;
    }
    // The record that declares a key, and the key itself.
    std::pair<const Record*, const Key*> key(int constant) const {
        for (const Record& r : records)
            for (const Key& k : r.keys)
                if (k.constant == constant) return {&r, &k};
        return {nullptr, nullptr};
    }
    std::pair<const Record*, const Key*> key(const std::string& keyName) const {
        for (const Record& r : records)
            for (const Key& k : r.keys)
                if (k.name == keyName) return {&r, &k};
        return {nullptr, nullptr};
    }
    const File* file(int number) const {
        for (const File& f : files)
            if (f.number == number) return &f;
        return nullptr;
    }
    const File* file(const std::string& fileName) const {
        for (const File& f : files)
            if (f.name == fileName) return &f;
        return nullptr;
    }
    // The record type a file belongs to (its own record, or the record of its key); 0 if none.
    int owner(const File& f) const {
        if (!f.isKey) return f.target;
        const Record* r = key(f.target).first;
        return r ? r->type : 0;
    }
};

// Splits one line into tokens: blanks separate, "..." is one token (kept with its quotes),
// '#' outside quotes ends the line.
std::vector<std::string> Tokens(const std::string& line, bool& unterminated) {
    std::vector<std::string> out;
    unterminated = false;
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == '#') break;
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '"') {
            const size_t end = line.find('"', i + 1);
            if (end == std::string::npos) {
                unterminated = true;
                return out;
            }
            out.push_back(line.substr(i, end - i + 1));
            i = end + 1;
            continue;
        }
        size_t end = i;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r' &&
               line[end] != '#')
            ++end;
        out.push_back(line.substr(i, end - i));
        i = end;
    }
    return out;
}

bool ToInt(const std::string& text, int& value) {
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    value = std::stoi(text);
    return true;
}

std::vector<std::string> SplitComponents(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ','))
        out.push_back(part);
    return out;
}

// Width a numeric kind must have; 0 for text and bytes (any width of at least 1); -1 unknown.
int KindWidth(const std::string& kind) {
    static const std::map<std::string, int> widths = {
        {"text", 0},   {"bytes", 0}, {"int8", 1},   {"uint8", 1}, {"int16", 2},
        {"uint16", 2}, {"int32", 4}, {"uint32", 4}, {"int64", 8}, {"double", 8}};
    const auto it = widths.find(kind);
    return it == widths.end() ? -1 : it->second;
}

int Alignment(const Field& f) {
    const int width = KindWidth(f.kind);
    return width <= 0 ? 1 : width;
}

Schema Parse(const std::string& path) {
    Schema schema;
    std::ifstream in(path);
    if (!in) {
        schema.errors.push_back("cannot open " + path);
        return schema;
    }
    std::string line;
    int lineNumber = 0;
    bool sawStatement = false;
    while (std::getline(in, line)) {
        ++lineNumber;
        const std::string where = "line " + std::to_string(lineNumber) + ": ";
        bool unterminated = false;
        const std::vector<std::string> t = Tokens(line, unterminated);
        if (unterminated) schema.errors.push_back(where + "unterminated quoted string");
        if (t.empty()) continue;
        const std::string& verb = t[0];
        if (!sawStatement && verb != "database")
            schema.errors.push_back(where + "the first statement must be 'database'");
        sawStatement = true;
        if (verb == "database") {
            if (t.size() != 2 || !schema.database.empty())
                schema.errors.push_back(where + "bad or repeated database statement");
            else
                schema.database = t[1];
        } else if (verb == "record") {
            Record r;
            if (t.size() != 4 || !ToInt(t[1], r.type) || !ToInt(t[3], r.size))
                schema.errors.push_back(where + "record <type> <NAME> <size>");
            r.name = t.size() > 2 ? t[2] : "";
            schema.records.push_back(r);
        } else if (verb == "field") {
            Field f;
            if (t.size() != 6 || !ToInt(t[1], f.constant) || !ToInt(t[3], f.offset) ||
                !ToInt(t[5], f.width))
                schema.errors.push_back(where + "field <const> <NAME> <offset> <kind> <width>");
            f.name = t.size() > 2 ? t[2] : "";
            f.kind = t.size() > 4 ? t[4] : "";
            const int expected = KindWidth(f.kind);
            if (expected < 0)
                schema.errors.push_back(where + "unknown kind '" + f.kind + "'");
            else if ((expected > 0 && f.width != expected) || f.width < 1)
                schema.errors.push_back(where + "width " + std::to_string(f.width) +
                                        " does not fit kind " + f.kind);
            if (schema.records.empty())
                schema.errors.push_back(where + "field before any record");
            else
                schema.records.back().fields.push_back(f);
        } else if (verb == "key") {
            Key k;
            if (t.size() != 5 || !ToInt(t[1], k.constant) ||
                (t[3] != "unique" && t[3] != "duplicate"))
                schema.errors.push_back(where + "key <const> <NAME> unique|duplicate <FIELDS>");
            k.name = t.size() > 2 ? t[2] : "";
            k.unique = t.size() > 3 && t[3] == "unique";
            if (t.size() > 4) k.components = SplitComponents(t[4]);
            if (schema.records.empty())
                schema.errors.push_back(where + "key before any record");
            else
                schema.records.back().keys.push_back(k);
        } else if (verb == "file") {
            File f;
            if (t.size() != 5 || !ToInt(t[1], f.number) || t[2].size() < 3 || t[2].front() != '"' ||
                (t[3] != "record" && t[3] != "key") || !ToInt(t[4], f.target))
                schema.errors.push_back(where + "file <number> \"<name>\" record|key <n>");
            if (t.size() > 2 && t[2].size() >= 2) f.name = t[2].substr(1, t[2].size() - 2);
            f.isKey = t.size() > 3 && t[3] == "key";
            schema.files.push_back(f);
        } else {
            schema.errors.push_back(where + "unknown statement '" + verb + "'");
        }
    }
    return schema;
}

const Schema& Common() {
    static const Schema schema = Parse(ZOVA_DBD_DIR "/ComZovaCDDB.dbd");
    return schema;
}

const Schema& Individual() {
    static const Schema schema = Parse(ZOVA_DBD_DIR "/IdvZovaCDDB.dbd");
    return schema;
}

struct Named {
    const char* label;
    const Schema& (*schema)();
};
const Named kSchemas[] = {{"ComZovaCDDB", Common}, {"IdvZovaCDDB", Individual}};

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
std::set<std::string> WholeTables(const Schema& s, const std::vector<int>& numbers,
                                  std::string& problem) {
    std::set<int> wanted(numbers.begin(), numbers.end());
    std::set<std::string> tables;
    for (int n : wanted) {
        const File* f = s.file(n);
        if (!f) {
            problem = "file " + std::to_string(n) + " is not in the map";
            return {};
        }
        const Record* r = s.recordOfType(s.owner(*f));
        if (!r) {
            problem = "file " + std::to_string(n) + " belongs to no record";
            return {};
        }
        tables.insert(r->name);
    }
    for (const File& f : s.files) {
        const Record* r = s.recordOfType(s.owner(f));
        if (r && tables.count(r->name) && !wanted.count(f.number)) {
            problem = "file " + std::to_string(f.number) + " of " + r->name + " is left out";
            return {};
        }
    }
    return tables;
}

TEST(DbdSchema, BothFilesParseWithoutErrors) {
    EXPECT_EQ(Common().database, "ComZovaCDDB");
    EXPECT_EQ(Individual().database, "IdvZovaCDDB");
    for (const Named& n : kSchemas) {
        SCOPED_TRACE(n.label);
        for (const std::string& e : n.schema().errors)
            ADD_FAILURE() << e;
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
        const Schema& schema;
        const std::map<std::string, int>& sizes;
    } cases[] = {{Common(), commonSizes}, {Individual(), individualSizes}};

    ASSERT_EQ(Common().records.size(), 22u);
    ASSERT_EQ(Individual().records.size(), 27u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.schema.database);
        std::set<std::string> names;
        for (size_t i = 0; i < c.schema.records.size(); ++i) {
            const Record& r = c.schema.records[i];
            EXPECT_EQ(r.type, 10000 + static_cast<int>(i)) << r.name;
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
        for (const Record& r : n.schema().records) {
            EXPECT_FALSE(r.fields.empty()) << r.name;
            std::vector<const Field*> byOffset;
            for (const Field& f : r.fields) {
                EXPECT_GE(f.offset, 0) << r.name << "." << f.name;
                EXPECT_LE(f.offset + f.width, r.size) << r.name << "." << f.name;
                byOffset.push_back(&f);
            }
            std::sort(byOffset.begin(), byOffset.end(),
                      [](const Field* a, const Field* b) { return a->offset < b->offset; });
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
        for (const Record& r : n.schema().records) {
            const int index = r.type - 10000;
            std::set<int> constants;
            std::set<std::string> fieldNames;
            for (size_t i = 0; i < r.fields.size(); ++i) {
                const Field& f = r.fields[i];
                EXPECT_EQ(f.constant, index * 1000 + static_cast<int>(i))
                    << r.name << "." << f.name;
                EXPECT_TRUE(constants.insert(f.constant).second) << r.name << "." << f.name;
                EXPECT_TRUE(fieldNames.insert(f.name).second) << r.name << "." << f.name;
            }
            for (const Key& k : r.keys) {
                EXPECT_EQ(k.constant / 1000, index) << r.name << " key " << k.name;
                EXPECT_TRUE(constants.insert(k.constant).second)
                    << r.name << " key " << k.name << " reuses a constant";
                EXPECT_TRUE(keyNames.insert(k.name).second) << "key name repeated: " << k.name;
            }
        }
    }
}

TEST(DbdSchema, KeyComponentsAreFieldsOfTheirRecord) {
    for (const Named& n : kSchemas) {
        SCOPED_TRACE(n.label);
        for (const Record& r : n.schema().records)
            for (const Key& k : r.keys) {
                EXPECT_FALSE(k.components.empty()) << k.name;
                std::set<std::string> seen;
                for (const std::string& c : k.components) {
                    EXPECT_NE(r.field(c), nullptr) << k.name << ": no field " << c;
                    EXPECT_TRUE(seen.insert(c).second) << k.name << ": " << c << " twice";
                }
            }
    }
}

// The record operations build lookup values as C structures of the key's components; where a
// value layout is fixed, its components must end where that layout ends (tail padding and
// filler after the last component aside).
TEST(DbdSchema, KeyComponentsGiveTheLookupValueLayouts) {
    const struct {
        const Schema& (*schema)();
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
        const auto [record, key] = c.schema().key(c.key);
        ASSERT_NE(key, nullptr) << c.key;
        int end = 0;
        for (const std::string& name : key->components) {
            const Field* f = record->field(name);
            ASSERT_NE(f, nullptr) << c.key << ": " << name;
            const int align = Alignment(*f);
            end = (end + align - 1) / align * align + f->width;
        }
        EXPECT_EQ(end, c.end) << c.key;
    }
}

TEST(DbdSchema, FileMapNamesEveryRecordAndKeyOnceInNumberOrder) {
    for (const Named& n : kSchemas) {
        const Schema& s = n.schema();
        SCOPED_TRACE(n.label);
        std::set<std::string> names;
        std::map<int, int> dataFiles; // record type -> count
        std::map<int, int> keyFiles;  // key constant -> count
        for (size_t i = 0; i < s.files.size(); ++i) {
            const File& f = s.files[i];
            EXPECT_EQ(f.number, static_cast<int>(i)) << f.name;
            EXPECT_TRUE(names.insert(f.name).second) << "file name repeated: " << f.name;
            if (f.isKey) {
                EXPECT_NE(s.key(f.target).second, nullptr) << f.name << ": no key " << f.target;
                ++keyFiles[f.target];
            } else {
                EXPECT_NE(s.recordOfType(f.target), nullptr)
                    << f.name << ": no record " << f.target;
                ++dataFiles[f.target];
            }
        }
        for (const Record& r : s.records) {
            EXPECT_EQ(dataFiles[r.type], 1) << r.name;
            for (const Key& k : r.keys)
                EXPECT_EQ(keyFiles[k.constant], 1) << k.name;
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
        const Schema& (*schema)();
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
    const File* daily = Individual().file(23);
    ASSERT_NE(daily, nullptr);
    EXPECT_FALSE(daily->isKey);
}

TEST(DbdSchema, RestoredFilesAreWholeTablesOfTheirRecord) {
    const struct {
        const char* operation;
        const Schema& (*schema)();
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
            const File* f = c.schema().file(name);
            ASSERT_NE(f, nullptr) << name;
            numbers.push_back(f->number);
        }
        std::string problem;
        EXPECT_EQ(WholeTables(c.schema(), numbers, problem), std::set<std::string>{c.table});
        EXPECT_TRUE(problem.empty()) << problem;
    }
    // The client master's key files hold the keys the client operations name.
    EXPECT_EQ(Common().file("ldbclientinfoaccname.ka")->target, 16006);
    EXPECT_EQ(Common().file("ldbclientinfoacc.kb")->target, 16007);
}

} // namespace
