// Checks the schema files of the two local databases as the database engine reads them: the
// syntax and numbering, then every record layout, key, file number and file name that the
// record operations and their callers give, from tables written down from those layouts.

#include "platform/db/DbSchema.h"
#include "tests/support/SourceTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using zdb::DbField;
using zdb::DbFile;
using zdb::DbKey;
using zdb::DbRecordType;
using zdb::DbSchema;

const char kCommonFile[] = "resources/db/ComZovaCDDB.dbd";
const char kIndividualFile[] = "resources/db/IdvZovaCDDB.dbd";

// A schema as the engine loads it; a file that does not load leaves it empty, which the parse
// test reports and the other tests fail on.
DbSchema Loaded(const char* file) {
    DbSchema schema;
    schema.Load(SourcePath(file).toStdString(), nullptr);
    return schema;
}

// Loaded on the first call and kept for the whole run, so later calls read no file, and pointers
// to its records, fields and keys stay valid from one helper to the next.
const DbSchema& Common() {
    static const DbSchema schema = Loaded(kCommonFile);
    return schema;
}

const DbSchema& Individual() {
    static const DbSchema schema = Loaded(kIndividualFile);
    return schema;
}

using SchemaOf = const DbSchema& (*)();

// Holds the schema as a function, not as a reference, so that building the tables at namespace
// scope loads no file; loading waits until a test calls it.
struct Named {
    const char* label;
    const char* file;
    SchemaOf schema;
};
const Named kSchemas[] = {{"ComZovaCDDB", kCommonFile, Common},
                          {"IdvZovaCDDB", kIndividualFile, Individual}};

// Walks the records until the name matches, since the schema keys them by type. The pointer leads
// into the schema itself; null means no such record, and callers have to check it before use.
const DbRecordType* RecordNamed(const DbSchema& s, const std::string& name) {
    for (const auto& [type, record] : s.Records())
        if (record.name == name) return &record;
    return nullptr;
}

// Both ends belong to the range: Range(56, 64) gives nine numbers. A first above last gives an
// empty list.
std::vector<int> Range(int first, int last) {
    std::vector<int> out;
    for (int n = first; n <= last; ++n)
        out.push_back(n);
    return out;
}

// Joins the lists in the order given and keeps duplicates, which lets the size checks on the file
// number lists notice a number typed twice.
std::vector<int> Concat(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> out;
    for (const std::vector<int>& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Splits at any run of white space, so the tables below can break their strings across lines as
// long as a space remains at the break. An empty text gives no words and so nothing to check.
std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

TEST(DbdSchema, BothFilesParseWithoutErrors) {
    EXPECT_EQ(Common().Name(), "ComZovaCDDB");
    EXPECT_EQ(Individual().Name(), "IdvZovaCDDB");
    for (const Named& n : kSchemas) {
        SCOPED_TRACE(n.label);
        // Loads each file anew instead of using the shared copy, because only this load asks for
        // the error text.
        DbSchema schema;
        std::string error;
        EXPECT_TRUE(schema.Load(SourcePath(n.file).toStdString(), &error)) << error;
    }
}

TEST(DbdSchema, RecordTypesAreNumberedFromTenThousandWithTheirSizes) {
    // A map finds the size by name, so the order of these entries carries no meaning; the order of
    // types is checked from the schema. A record added to a schema needs an entry here and a
    // higher count below.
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
                                                        {"USER_STATUS", 80},
                                                        {"ORDER_TRADE", 296},
                                                        {"TMP_ORD_INFO", 296},
                                                        {"SPD_ORDER", 360},
                                                        {"EXPL", 112},
                                                        {"GIVE_UP", 88},
                                                        {"OPEN_NET_POSITION", 48},
                                                        {"ORDER_ENTRY_DEFAULTS", 54},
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
            // Types must run without a gap: the 22 common records take 10000 to 10021. The field
            // and key constants rest on this, as type minus 10000 gives their thousands, so a
            // record put in the middle renumbers all that follow.
            EXPECT_EQ(r.type, 10000 + index++) << r.name;
            EXPECT_TRUE(names.insert(r.name).second) << "record name repeated: " << r.name;
            const auto expected = c.sizes.find(r.name);
            if (expected == c.sizes.end())
                ADD_FAILURE() << "unexpected record " << r.name;
            else
                EXPECT_EQ(r.size, expected->second) << r.name;
        }
        // The loop has checked that the names found are expected ones; equal counts add that no
        // expected record is missing.
        EXPECT_EQ(names.size(), c.sizes.size());
    }
}

TEST(DbdSchema, FieldsLieInsideTheirRecordWithoutOverlapping) {
    for (const Named& n : kSchemas) {
        SCOPED_TRACE(n.label);
        for (const auto& [type, r] : n.schema().Records()) {
            EXPECT_FALSE(r.fields.empty()) << r.name;
            // Pointers into the schema's own field list are sorted instead of the fields, so the
            // declared order, which gives the field constants, stays untouched.
            std::vector<const DbField*> byOffset;
            for (const DbField& f : r.fields) {
                EXPECT_GE(f.offset, 0) << r.name << "." << f.name;
                EXPECT_LE(f.offset + f.width, r.size) << r.name << "." << f.name;
                byOffset.push_back(&f);
            }
            std::sort(byOffset.begin(), byOffset.end(),
                      [](const DbField* a, const DbField* b) { return a->offset < b->offset; });
            // After sorting by offset, comparing neighbours is enough to rule out an overlap
            // anywhere. A field may begin exactly where the one before ends, as 4:2 after 0:4
            // does, and gaps pass because padding and reserved bytes need not be declared.
            for (size_t i = 1; i < byOffset.size(); ++i)
                EXPECT_LE(byOffset[i - 1]->offset + byOffset[i - 1]->width, byOffset[i]->offset)
                    << r.name << ": " << byOffset[i - 1]->name << " overlaps " << byOffset[i]->name;
        }
    }
}

TEST(DbdSchema, ConstantsAndNamesBelongToTheirRecord) {
    for (const Named& n : kSchemas) {
        SCOPED_TRACE(n.label);
        // Key names must differ across the whole schema, so this set outlives the single record;
        // the two sets inside the loop start empty for each record.
        std::set<std::string> keyNames;
        for (const auto& [type, r] : n.schema().Records()) {
            const int index = r.type - 10000;
            std::set<int> constants;
            std::set<std::string> fieldNames;
            for (size_t i = 0; i < r.fields.size(); ++i) {
                const DbField& f = r.fields[i];
                // A field's constant is its record's index times 1000 plus its position from 0:
                // position 3 in record 10002 must be 2003. Inserting or moving a field therefore
                // shifts the constants of the fields after it.
                EXPECT_EQ(f.id, index * 1000 + static_cast<int>(i)) << r.name << "." << f.name;
                EXPECT_TRUE(constants.insert(f.id).second) << r.name << "." << f.name;
                EXPECT_TRUE(fieldNames.insert(f.name).second) << r.name << "." << f.name;
            }
            // Keys share the set filled by the fields, as both draw on the same thousand. In
            // record 10002 the key 2064 is free only while the record has no more than 64 fields,
            // 2000 to 2063.
            for (int id : r.keys) {
                const DbKey* k = n.schema().Key(id);
                ASSERT_NE(k, nullptr) << r.name << " key " << id;
                // Whole-number division strips the position within the record: 16006 / 1000 is 16,
                // record 10016.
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
                // The key names its record again by type; this has to agree with the record that
                // lists the key, since the components are looked up in that record's fields.
                EXPECT_EQ(k->recordType, r.type) << k->name;
                EXPECT_FALSE(k->components.empty()) << k->name;
                std::set<int> seen;
                for (const zdb::DbKeyComponent& c : k->components) {
                    // A component holds the position of a field in the record, not its constant.
                    // The check is fatal because the next one may index the list with it.
                    ASSERT_TRUE(c.field >= 0 && c.field < static_cast<int>(r.fields.size()))
                        << k->name << ": no field " << c.field;
                    EXPECT_TRUE(seen.insert(c.field).second)
                        << k->name << ": " << r.fields[static_cast<size_t>(c.field)].name
                        << " twice";
                }
            }
    }
}

// --- record layouts --------------------------------------------------------------------------

// The layout of a record as its record operations and their callers lay it out, one entry per
// field: "offset:width" a field the operations use, which the schema declares with that offset
// and width; "~offset:width" a field of the layout that no declared field may straddle (a
// declared field starting inside it ends inside it); "-offset:width" reserved bytes, which no
// declared field may overlap.
struct Layout {
    SchemaOf schema;
    const char* record;
    const char* fields;
};

// OrderTradeRecord: the record operations' fields, the auction number at 170 that the trade and
// order searches key on, and the record's own layout around them (its broker id is char[6]).
constexpr char kOrderTrade[] =
    "0:2 2:2 -4:4 8:8 16:7 23:11 34:3 -37:3 40:4 44:4 48:3 -51:1 52:2 -54:2 ~56:4 ~60:4 64:4 "
    "~68:4 72:4 76:4 ~80:4 ~84:4 88:6 ~94:2 96:2 98:2 100:11 ~111:1 ~112:1 -113:1 114:2 116:2 "
    "-118:2 120:4 124:4 ~128:26 ~154:1 155:13 ~168:1 -169:1 170:2 ~172:2 ~174:1 ~175:1 176:4 "
    "180:4 184:4 188:3 ~191:1 192:4 -196:4 ~200:8 ~208:6 ~214:11 225:13 238:13 ~251:1 ~252:4 "
    "~256:1 ~257:1 258:1 ~259:1 ~260:2 -262:2 264:4 ~268:4 ~272:12 284:4 -288:2 ~290:2 -292:4";

// Bytes that no entry mentions are left open, such as 11 to 27 of EXPL: a declared field may lie
// there if it does not run into the next entry. Where the entries leave no gap they add up to the
// record size, as in CCIL_MKT_INFO with 4 + 36 + 240 = 280. INDUSTRY, SECTOR, SUB_SECTOR,
// MSG_FILTER, MW_LIST and MW_ROW have no row, so their fields are held to the general rules and
// the record size alone.
const Layout kLayouts[] = {
    {Common, "INSTRUMENT", "0:4 4:2 -6:2 8:7 -15:1 16:26 -42:2"},
    {Common, "MKT_INFO",
     "0:4 4:2 6:2 8:4 12:4 16:2 18:1 19:1 20:4 24:4 28:4 32:4 36:4 40:4 44:4 48:4 52:4 ~56:4 "
     "60:2 62:1 63:1 64:4 68:4 72:4 76:4 80:1 81:1 82:2 84:240 324:120 444:2 446:2 448:16 464:1 "
     "465:3 468:4"},
    {Common, "SECURITY",
     "0:4 4:4 8:7 15:11 26:3 29:3 32:4 36:4 40:3 -43:1 44:2 46:2 48:2 50:2 52:1 54:2 56:1 58:2 "
     "60:1 62:2 64:1 66:2 68:4 72:4 76:4 80:4 84:4 88:4 92:4 96:8 104:4 108:4 112:4 116:4 120:4 "
     "124:4 128:4 132:4 136:4 140:4 144:4 148:4 152:4 156:4 160:4 164:4 168:2 -170:2 172:4 "
     "176:13 189:26 215:1 216:1 217:1 218:1 219:26 245:6 251:11 262:10 272:4 276:4 280:2 282:11 "
     "-293:3"},
    {Common, "PARTICIPANT", "0:13 13:26 39:1 40:4 -44:1 -45:3 48:4"},
    {Common, "YEAR_HIGH_LOW", "0:4 ~4:4 8:4 12:4"},
    {Common, "DB_INIT_MARK", "0:4"},
    {Common, "TMP_ORD_VALUE", "0:4 4:4 8:4 12:4 16:4 20:4 24:4 28:4 32:4"},
    {Common, "ASSET",
     "0:4 4:4 8:4 12:4 -16:2 18:22 -40:4 44:4 48:2 -50:2 52:4 56:4 60:4 64:4 68:4 72:4 -76:4 "
     "80:8"},
    {Common, "INDEX_INFO", "0:4 4:4 ~4:48 ~52:4 56:4 ~60:2 62:22 84:1 -85:3"},
    {Common, "BCAST_MAP", "0:27 27:11 38:1 -39:1 40:4"},
    {Common, "SPREAD_MARKET_INFO",
     "0:4 4:4 8:2 10:2 12:4 16:4 -20:4 24:8 32:60 92:60 152:8 160:8 168:4 172:16 -188:4"},
    {Common, "INDEX_VALUE", "0:24 24:4 28:4"},
    {Common, "FILE_REINIT_MARK", "0:2 -2:10"},
    {Common, "CLIENT", "0:11 11:26 37:13 50:6 56:4 60:16"},
    {Common, "BUY_BACK",
     "0:2 2:11 13:3 16:8 24:4 28:4 32:4 -36:4 40:8 48:4 52:4 56:4 60:4 64:4 -68:4"},
    {Common, "SPD_CONTRACT",
     "0:4 4:4 8:4 12:7 19:11 30:3 -33:3 36:4 40:4 44:3 -47:1 48:2 50:7 57:11 68:3 -71:1 72:4 "
     "76:4 80:3 -83:1 84:2 -86:2 88:4 92:4 96:4 100:4 104:4 108:4 112:4 116:4 120:4 124:4 128:4 "
     "132:1 133:1 134:16 -150:2"},
    {Common, "DEBARRED_CLIENT", "0:11 11:26 37:13 50:6 56:4 60:16"},
    {Common, "CCIL_MKT_INFO", "0:4 -4:36 40:240"},
    {Common, "CROSS_CURR_CONTRACT",
     "0:4 4:4 ~8:4 12:7 19:11 -30:2 32:4 36:4 40:3 43:7 50:11 -61:3 64:4 68:4 72:3 75:16 91:11 "
     "-102:2"},

    // MessageRecord as the message formatter builds it: category of up to 3 characters, the
    // contract and member fields, the transaction code at 36, the flag character at 654.
    {Individual, "MESSAGE",
     "0:4 4:4 8:4 12:4 16:11 27:3 30:6 36:2 38:2 40:151 191:151 342:151 493:151 -644:1 645:7 "
     "-652:2 654:1 -655:1 656:4 660:4 664:3 -667:19 686:2 688:2 -690:2"},
    {Individual, "PORTFOLIO", "0:11 11:1 12:4 16:2 -18:2 20:4"},
    {Individual, "DIV_IRATE", "0:4 4:4 8:4"},
    {Individual, "SHORT_DESC", "0:4 4:16 20:2 -22:2"},
    // The password is kept only as its verifier (rounds, salt, digest) after the status fields.
    {Individual, "USER_STATUS", "-0:4 -4:4 8:1 -9:3 12:4 16:2 -18:10 28:52"},
    {Individual, "ORDER_TRADE", kOrderTrade},
    {Individual, "TMP_ORD_INFO", kOrderTrade},
    {Individual, "AUCTION_ORDER_TRADE", kOrderTrade},
    // The record operations' fields and, around the order's own code at 272, the spread order
    // record as the response interpreter stores it.
    {Individual, "SPD_ORDER",
     "0:2 2:2 8:8 16:2 18:7 25:11 36:4 40:4 44:3 ~48:2 ~52:20 ~72:4 ~76:4 ~80:4 ~84:2 100:7 "
     "107:11 120:4 124:4 128:3 ~132:2 ~136:20 ~156:4 ~160:4 168:2 ~170:1 ~184:7 ~191:11 ~204:4 "
     "~208:4 ~212:3 ~216:2 ~220:20 ~240:4 ~244:4 ~252:2 ~260:4 ~264:3 272:6 ~278:2 ~280:2 282:11 "
     "~293:13 ~306:1 ~308:2 ~310:2 ~312:4 ~316:4 ~320:25 ~346:2 ~348:1 ~349:1 ~352:4 ~356:2"},
    {Individual, "EXPL", "0:8 8:2 10:1 28:2"},
    {Individual, "GIVE_UP",
     "0:8 8:4 12:7 19:11 -30:2 32:4 36:4 40:3 43:1 ~44:2 46:2 48:4 52:4 56:6 62:2 ~64:4 68:1 "
     "69:1 70:1 71:13 84:1 85:1 -86:2"},
    {Individual, "OPEN_NET_POSITION", "0:12 12:4 16:4 20:4 24:4 -28:4 32:8 40:4 -44:4"},
    // The order window's defaults record: a 24-character remark keeps its NUL.
    {Individual, "ORDER_ENTRY_DEFAULTS", "0:10 10:26 36:2 38:2 40:2 42:10 52:2"},
    {Individual, "ORDER_ENTRY_LIMIT",
     "0:7 7:11 -18:2 ~20:4 24:4 28:4 32:3 -35:1 36:4 40:4 44:4 48:4 52:4 56:2 -58:2"},
    {Individual, "USER_PRICE_LIMIT", "0:7 7:1 8:1 -9:3 12:4 16:4 20:2 22:1 -23:1"},
    {Individual, "CM_MKT_INFO", "0:7 7:11 -18:2 20:4 24:4 28:4 32:4 36:4 40:4"},
    // The net-position engine's opening-position record: id, account class, the token at 72.
    {Individual, "PRO_OPEN_NET_POSITION", "0:14 14:2 ~16:16 ~32:4 ~36:4 ~40:16 ~56:16 72:4"},
    {Individual, "SUOQL_LIMIT", "0:11 -11:1 12:4 16:4 20:4 24:4"},
    {Individual, "SUOQL_TIME", "0:4 4:4"},
    {Individual, "INT_SEQ", "0:4 4:4"},
    {Individual, "ASSET_VOL_IRATE", "0:1 1:1 -2:2 4:4 8:4 12:4 16:4"},
    {Individual, "CUM_NET_POSITION", "0:7 7:11 20:4 24:4 28:3 68:2 70:2 72:11 83:13"},
    {Individual, "TRANSACTION_COST", "0:8 ~8:32 ~40:32 ~72:32 ~104:32"},
    {Individual, "UNIQUE_SEQ_NO", "0:4"},
};

// Compares each entry with all the fields of the record, rather than pairing them in order, so a
// row may list its entries in any order and leave some fields out.
TEST(DbdSchema, RecordsHoldTheLayoutsTheirOperationsAndCallersGive) {
    for (const Layout& l : kLayouts) {
        SCOPED_TRACE(l.record);
        const DbRecordType* r = RecordNamed(l.schema(), l.record);
        // A missing record ends the whole test, so the rows after it go unchecked until the name
        // is found.
        ASSERT_NE(r, nullptr);
        for (const std::string& entry : Words(l.fields)) {
            const char mark = entry[0] == '~' || entry[0] == '-' ? entry[0] : '=';
            int offset = 0, width = 0;
            // The mark has to be skipped before reading: "-37:3" taken whole would give the offset
            // -37, and "~56:4" would give no number at all. Anything other than two numbers is a
            // mistake in the table and stops the test.
            ASSERT_EQ(std::sscanf(entry.c_str() + (mark == '=' ? 0 : 1), "%d:%d", &offset, &width),
                      2)
                << entry;
            const int end = offset + width;
            bool declared = false;
            for (const DbField& f : r->fields) {
                // End positions are one past the last byte, so a field that ends at 37 and an
                // entry that starts at 37 merely touch.
                const int fEnd = f.offset + f.width;
                if (f.offset == offset && f.width == width) declared = true;
                if (mark == '-') {
                    // The entry -37:3 covers bytes 37 to 39: a field 34:3 passes because it ends
                    // at 37, while 36:2 would be reported since 36 < 40 and 37 < 38.
                    EXPECT_FALSE(f.offset < end && offset < fEnd)
                        << f.name << " lies in the reserved bytes " << entry;
                } else if (f.offset >= offset && f.offset < end) {
                    // A field that starts inside may be shorter than the entry but not reach
                    // beyond it: in ~4:48 of INDEX_INFO a field 4:4 is fine, and 48:8 would be
                    // reported because it ends at 56, past 52.
                    EXPECT_LE(fEnd, end) << f.name << " runs past the field " << entry;
                } else if (f.offset < offset) {
                    // This catches the field that starts earlier and would cover the entry from
                    // the left; fields starting at or after its end concern other entries.
                    EXPECT_LE(fEnd, offset) << f.name << " runs into the field " << entry;
                }
            }
            // Only a plain entry demands a field of exactly this place and width; the other two
            // kinds restrict what is declared but are satisfied by nothing at all.
            if (mark == '=') {
                EXPECT_TRUE(declared) << "no field " << entry;
            }
        }
    }
}

// --- keys ---------------------------------------------------------------------------------------

// A key as its callers build the lookup value: "value@record" for each component the layout
// names (its offset in the value, then the offset in the record of the field it comes from; "?"
// where the layout leaves the field open), and the size of the value the callers pass (0 where
// it is not fixed): the engine must find every component at its place and read no byte past
// the value.
struct KeyLayout {
    SchemaOf schema;
    // The key's constant; its thousands give the record, so 2066 belongs to record 10002.
    int key;
    int valueSize;
    const char* components;
};

// ORDER_TRADE's keys; the auction table's twins 22062 to 22070 have the same layouts.
const KeyLayout kOrderTradeKeys[] = {
    // the outstanding-orders search key: CA level or status word at 40, side marker at 42,
    // price and time bounds at 44 and 48 (the order's signed price and its last activity),
    // auction number at 52, book type at 54, then order number and latest status to go on
    // right beside a row shown
    {Individual, 8062, 72,
     "0@16 7@23 18@34 28@40 32@44 36@48 40@52 42@96 44@72 48@124 52@170 54@114 56@8 64@2"},
    {Individual, 8063, 20, "0@8 8@2 12@192 16@176"},
    // the activity log's key: market type at 38, record kind at 52, trade number at 56
    {Individual, 8064, 64,
     "0@16 7@23 18@34 24@40 28@44 32@48 36@52 38@116 40@8 48@124 52@0 56@176 60@?"},
    // the previous-trades search key, 13 components
    {Individual, 8065, 56,
     "0@16 7@23 18@34 24@40 28@44 32@48 36@52 38@116 40@96 42@2 44@192 48@176 52@170"},
    {Individual, 8066, 44, "0@16 7@23 18@34 24@40 28@44 32@48 36@52 38@116 40@2"},
    // built from a book value: 36 from its 40, 38 from its 54, 40 from its 42; the price bound
    // against the signed trigger price
    {Individual, 8067, 72, "0@16 7@23 18@34 24@40 28@44 32@48 36@52 38@114 40@96 44@76 48@124"},
    {Individual, 8068, 12, "0@176 4@2 8@192"},
    {Individual, 8069, 48, ""},
    {Individual, 8070, 8, "0@176 4@2 6@96"},
};

// The value has its own order, not the record's: 18008 puts the field at 72 first. Key 16006 takes
// 11 bytes from 0, 26 from 11 and 6 from 50, and 11 + 26 + 6 = 43 is the size passed. Components
// need not touch: in 21017 the second ends at 7 + 11 = 18 and the next starts at 20. A component
// that a row does not list, such as one in the first four bytes of 10088, goes unreported and
// counts only towards the value size.
const KeyLayout kKeys[] = {
    {Common, 7, 8, "0@8"},
    {Common, 8, 2, "0@4"},
    {Common, 9, 4, "0@0"},
    {Common, 1046, 8, "0@0 4@4 6@6"},
    {Common, 1047, 4, "0@0"},
    {Common, 2064, 4, "0@0"},
    {Common, 2065, 4, "0@156"},
    {Common, 2066, 40, "0@8 7@15 18@26 24@32 28@36 32@40 36@44"}, // ContractKey
    {Common, 2067, 4, "0@4"},
    {Common, 2068, 8, "0@? 4@?"},
    {Common, 2069, 16, "0@15 11@26"}, // SymbolSeriesKey
    {Common, 2071, 0, "0@189"},
    {Common, 2072, 0, "0@282"},
    {Common, 3006, 20, "0@48 4@0"}, // ParticipantKey
    {Common, 3007, 0, "0@48 4@40"},
    {Common, 7004, 4, "0@0"},
    {Common, 9009, 4, "0@0"},
    {Common, 10016, 22, "0@18"},
    {Common, 10017, 4, "0@44"},
    {Common, 10018, 4, "0@0"},
    {Common, 11017, 0, "0@62"},
    {Common, 11018, 4, "0@56"},
    {Common, 11019, 4, "0@0"},
    {Common, 12004, 27, "0@0"},
    {Common, 12005, 12, "0@27"},
    {Common, 13023, 8, "0@0 4@4"},
    {Common, 16006, 43, "0@0 11@11 37@50"}, // ClientSearchKey
    {Common, 16007, 17, "0@0 11@50"},       // ClientKey
    {Common, 17013, 2, "0@0"},
    {Common, 18031, 8, "0@0 4@4"},
    {Common, 18033, 40, "0@12 7@19 18@57 32@36 36@72"}, // SpdContractCriteria
    {Common, 18034, 34, "0@12 7@19 18@134"},            // SpdContractNameKey
    {Common, 18035, 4, "0@4"},
    {Common, 19006, 43, "0@0 11@11 37@50"},
    {Common, 19007, 17, "0@0 11@50"},
    {Common, 20008, 4, "0@0"},
    {Common, 21015, 8, "0@0 4@4"},
    {Common, 21017, 28, "0@12 7@91 20@32 24@64"}, // CrossCurrCriteria
    {Common, 21018, 34, "0@12 7@91 18@75"},
    {Individual, 24, 4, "0@0"},
    {Individual, 25, 2, "0@36"}, // the message code the filters look up
    {Individual, 27, 8, "0@8 4@4"},
    {Individual, 29, 0, "0@688 4@8 8@4"},
    {Individual, 2006, 16, "0@0 12@12"},
    {Individual, 2007, 0, "0@0"},
    {Individual, 2008, 4, "0@20"},
    {Individual, 3003, 4, "0@0"},
    {Individual, 4003, 0, "0@4"},
    {Individual, 4004, 4, "0@0"},
    {Individual, 4005, 8, "0@20 4@0"},
    {Individual, 5006, 4, "0@0 2@2"},
    {Individual, 8071, 2, "0@2"},
    {Individual, 8072, 0, "0@2 2@100 13@155"},
    {Individual, 8073, 0, "0@2 2@98 4@100"},
    {Individual, 8074, 8, "0@2 2@0 4@176"},
    {Individual, 10086, 64, "0@18 7@25 20@36 24@40 28@44 31@100 38@107 52@120 56@124 60@128"},
    {Individual, 10087, 16, "0@8 8@2"},
    {Individual, 10088, 76, "4@18 11@25 24@36 28@40 32@44 35@100 42@107 56@120 60@124 64@128"},
    {Individual, 11021, 0, "0@0"},
    {Individual, 12022, 16, "0@0 8@8 12@68"}, // GiveUpKey
    {Individual, 13008, 16, "0@40 4@0"},
    {Individual, 15013, 32, "0@0 7@7 20@24 24@28 28@32"}, // OrderEntryLimitKey
    {Individual, 16007, 7, "0@0"},
    {Individual, 16008, 8, "0@0 7@7"},
    {Individual, 17008, 4, "0@28"},
    // the engine's 36-byte criteria, grouping the records by token
    {Individual, 18008, 36, "0@72 4@0 18@14 20@?"},
    {Individual, 19005, 12, "0@0"},
    {Individual, 23006, 8, "0@0 4@4"},
};

// Checks one key against a row, with the key number passed apart from the row because the auction
// keys reuse the rows of ORDER_TRADE. Its ASSERTs end this call alone, so the remaining keys are
// still checked.
void ExpectKeyLayout(const KeyLayout& k, int key) {
    SCOPED_TRACE("key " + std::to_string(key));
    const DbKey* dbKey = k.schema().Key(key);
    ASSERT_NE(dbKey, nullptr);
    const DbRecordType* record = k.schema().Record(dbKey->recordType);
    ASSERT_NE(record, nullptr);
    int end = 0;
    // Finds the first byte past all components: the furthest sum of position in the value and
    // field width. Taking the largest and not the last keeps this right whatever order the
    // components have. A field number out of range makes at() throw, which fails the test instead
    // of reading outside the list.
    for (const zdb::DbKeyComponent& c : dbKey->components)
        end = std::max(end, c.valueOffset + record->fields.at(static_cast<size_t>(c.field)).width);
    // A size of 0 switches the bound off. Otherwise the end may equal the size but not exceed it:
    // key 16007 has 11 + 6 = 17, all of its 17 bytes.
    if (k.valueSize) {
        EXPECT_LE(end, k.valueSize) << "the engine reads past the caller's value";
    }
    // A row with an empty text, as 8069 has, skips this loop, so that key is held to its value
    // size alone.
    for (const std::string& entry : Words(k.components)) {
        const size_t at = entry.find('@');
        const int valueOffset = std::stoi(entry.substr(0, at));
        const std::string source = entry.substr(at + 1);
        // Matches by place in the value and not by sequence, so a row says nothing about the order
        // in which the schema lists the components.
        const auto c = std::find_if(
            dbKey->components.begin(), dbKey->components.end(),
            [&](const zdb::DbKeyComponent& d) { return d.valueOffset == valueOffset; });
        ASSERT_NE(c, dbKey->components.end()) << "no component at " << valueOffset;
        const DbField& f = record->fields.at(static_cast<size_t>(c->field));
        // With "?" the component must exist at this place but may come from any field. Otherwise
        // just the field's offset is compared; its width matters only for the end worked out
        // above.
        if (source != "?") {
            EXPECT_EQ(f.offset, std::stoi(source)) << entry << " is " << f.name;
        }
    }
}

TEST(DbdSchema, KeysAreBuiltFromTheComponentsTheirCallersPass) {
    for (const KeyLayout& k : kKeys)
        ExpectKeyLayout(k, k.key);
    for (const KeyLayout& k : kOrderTradeKeys) {
        ExpectKeyLayout(k, k.key);
        // The auction table's record comes 14 places after ORDER_TRADE's, 10022 against 10008,
        // which makes its keys 14000 higher: 8062 becomes 22062. 8064 is the one row not carried
        // over to the auction table.
        if (k.key != 8064) {
            ExpectKeyLayout(k, k.key + 14000); // the auction twin
        }
    }
}

// --- file numbers and names --------------------------------------------------------------------

TEST(DbdSchema, FileMapNamesEveryRecordAndKeyOnceInNumberOrder) {
    for (const Named& n : kSchemas) {
        const DbSchema& s = n.schema();
        SCOPED_TRACE(n.label);
        // File names must be unique within a schema, as FileByName finds a file by its name alone.
        std::set<std::string> names;
        std::map<int, int> dataFiles; // record type -> count
        std::map<int, int> keyFiles;  // key constant -> count
        for (size_t i = 0; i < s.Files().size(); ++i) {
            const DbFile& f = s.Files()[i];
            // A file's number is its position in the map, counted from 0, and the operations empty
            // files by that number; a file put in the middle would shift the meaning of the
            // numbers after it.
            EXPECT_EQ(f.number, static_cast<int>(i)) << f.name;
            EXPECT_TRUE(names.insert(f.name).second) << "file name repeated: " << f.name;
            // Key 0 marks a data file. No key can have the constant 0, because the first field of
            // record 10000 already holds it.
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
            // A type without a data file has no entry in the counts; the lookup then creates one
            // with 0, so a missing file is reported just as a repeated one is.
            EXPECT_EQ(dataFiles[r.type], 1) << r.name;
            for (int id : r.keys)
                EXPECT_EQ(keyFiles[id], 1) << s.Key(id)->name;
        }
    }
}

// The operations that empty files by number: each group empties the tables whose data files it
// names (the engine empties a table with its data file; a key file alone empties nothing), so
// every key file of a group must belong to one of those tables, and where the operation says
// what it empties, those must be its tables.
TEST(DbdSchema, FileNumbersTheOperationsEmptyMeanTheirTables) {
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
    // Together the lists have 80 + 22 = 102 entries. As the last loop requires each of the numbers
    // 0 to 101 in one of them, no room is left for a number given twice or in both.
    ASSERT_EQ(atLogon.size(), 80u);
    ASSERT_EQ(keptAtLogon.size(), 22u);

    const struct {
        const char* operation;
        SchemaOf schema;
        std::vector<int> files;
        std::set<std::string> tables; // empty: the operation leaves the content open
    } cases[] = {
        {"InitializeRptLDB", Common, {6, 7, 8, 31, 32, 33}, {"INDUSTRY", "SECTOR", "SUB_SECTOR"}},
        {"ReinitParticipantIfEmpty", Common, {5, 29}, {"PARTICIPANT"}},
        {"InitializeIndexData", Common, Concat({{12}, Range(37, 40)}), {"INDEX_INFO"}},
        {"InitialiseSpdContractInfo", Common, Concat({{18}, Range(57, 61)}), {"SPD_CONTRACT"}},
        {"InitCrossCurrencyContractInfo", Common, Range(65, 70), {"CROSS_CURR_CONTRACT"}},
        {"ReinitCommonGroupA", Common, {13, 49}, {}},
        {"ReinitCommonGroupB", Common, {11, 35, 36}, {}},
        {"ReinitCommonGroupC", Common, {9, 34}, {}},
        {"ReinitCommonGroupD", Common, {20, 64}, {}},
        {"Batch1EndTime", Common, {20, 64, 11, 35, 36, 4, 27, 9, 34, 2, 24, 16, 52}, {}},
        {"InitializeAtLogon", Individual, atLogon, {}},
        {"InitializeTmpOrdInfo", Individual, Concat({{9}, Range(56, 64)}), {"TMP_ORD_INFO"}},
        {"ReinitMessageFiles", Individual, Concat({{0}, Range(24, 29)}), {"MESSAGE"}},
        {"ReinitIndividualGroup", Individual, {6, 40}, {}},
        {"market-watch list store", Individual, {5, 38, 39}, {"MW_LIST"}},
        {"Batch1EndTime", Individual, {23}, {}},
        {"InitializeCummulativeNetPosInfo", Individual, {100, 101}, {"CUM_NET_POSITION"}},
    };
    // Filled by the loop when it reaches the logon case and read after it. Were that case to leave
    // the table, this set would stay empty and the check on the kept files would pass whatever
    // they are.
    std::set<int> emptiedAtLogon; // record types
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        const DbSchema& s = c.schema();
        std::set<int> types;
        // Key files are set aside until the whole list is read, so that a key file may come before
        // its data file in the list.
        std::vector<const DbFile*> keyFiles;
        for (int n : c.files) {
            const DbFile* f = s.File(n);
            ASSERT_NE(f, nullptr) << "file " << n << " is not in the map";
            if (f->key)
                keyFiles.push_back(f);
            else
                types.insert(f->recordType);
        }
        // A key file whose table is not emptied is reported; the other way round, a data file
        // listed without some of its key files passes here.
        for (const DbFile* f : keyFiles)
            EXPECT_TRUE(types.count(f->recordType))
                << "key file " << f->number << " of " << s.Record(f->recordType)->name
                << " without its data file";
        std::set<std::string> tables;
        for (int type : types)
            tables.insert(s.Record(type)->name);
        // An empty set of tables skips the comparison; the case then only has to pair its key
        // files with data files.
        if (!c.tables.empty()) {
            EXPECT_EQ(tables, c.tables);
        }
        if (c.files == atLogon) emptiedAtLogon = types;
    }

    // What the logon keeps stays: no kept file belongs to a table it empties.
    for (int n : keptAtLogon) {
        const DbFile* f = Individual().File(n);
        ASSERT_NE(f, nullptr) << n;
        // Judged by record type, so this covers a kept key file as well as a kept data file:
        // either fails if its table is among those emptied.
        EXPECT_FALSE(emptiedAtLogon.count(f->recordType))
            << "file " << n << " of " << Individual().Record(f->recordType)->name;
    }
    std::set<int> emptied(atLogon.begin(), atLogon.end());
    // The two lists speak for the numbers 0 to 101. The file set in the next test has 106 names,
    // so the files numbered from 102 on are in neither list.
    for (int n = 0; n < 102; ++n)
        EXPECT_TRUE(emptied.count(n) ||
                    std::find(keptAtLogon.begin(), keptAtLogon.end(), n) != keptAtLogon.end())
            << n;
}

// File names that the layouts tie to a table (the data file first; "=key" where the layout says
// which key a file holds), and the whole file set of a user's database, which is copied by name.
TEST(DbdSchema, FileNamesNameTheirTables) {
    const struct {
        SchemaOf schema;
        const char* table;
        const char* names;
    } cases[] = {
        {Common, "INSTRUMENT", "ldbinstr.dat ldbinstr.ki ldbinstr.kj ldbinstr.kl"},
        {Common, "INDEX_INFO", "ldbindex.dat ldbind.ki ldbind.kj ldbind.kk ldbind.kl"},
        {Common, "BCAST_MAP", "ldbbcmp.dat ldbind.kb ldbind.kc"},
        {Common, "PARTICIPANT", "ldbpar.dat ldbpar.ks ldbpar.kt ldbpar.ku"},
        {Common, "CLIENT",
         "ldbclientinfo.dat ldbclientinfoaccname.ka=16006 ldbclientinfoacc.kb=16007"},
        {Common, "DEBARRED_CLIENT",
         "ldbdebarredcliinfo.dat ldbdebarredclientinfoaccname.ka=19006 "
         "ldbdebarredclientinfoacc.kb=19007"},
        {Common, "CCIL_MKT_INFO", "ldbccilmkt.dat ldbccilmkt.ka=20008"},
        {Individual, "PORTFOLIO", "ldbportf.dat ldbportf.kp ldbportf.kq ldbportf.kr"},
        {Individual, "SHORT_DESC",
         "ldbshortdesc.dat ldbshortdesc.ka ldbshortdesc.kb ldbshortdesc.kc"},
        {Individual, "ORDER_ENTRY_DEFAULTS", "ldborddef.dat"},
        {Individual, "SUOQL_LIMIT", "ldbsuoql.dat ldbsuoqlsym.ka=19005"},
        {Individual, "SUOQL_TIME", "ldbsqltm.dat"},
        {Individual, "CM_MKT_INFO", "ldbcmmkt.dat ldbcmmkt.kv=17008"},
        {Individual, "CUM_NET_POSITION", "ldbnetposinfo.dat ldbnetposinfo.ka"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        const DbRecordType* r = RecordNamed(c.schema(), c.table);
        ASSERT_NE(r, nullptr);
        bool first = true;
        for (const std::string& entry : Words(c.names)) {
            const size_t eq = entry.find('=');
            // Without "=" find gives npos, and substr(0, npos) takes the whole entry, so both
            // forms go through the same line.
            const std::string name = entry.substr(0, eq);
            const DbFile* f = c.schema().FileByName(name);
            ASSERT_NE(f, nullptr) << name;
            // The stem of a name does not tell the table: ldbind.kb belongs to BCAST_MAP and
            // ldbind.ki to INDEX_INFO. So the record type of the file is compared.
            EXPECT_EQ(f->recordType, r->type) << name;
            EXPECT_EQ(f->key == 0, first) << name;
            if (eq != std::string::npos) {
                EXPECT_EQ(f->key, std::stoi(entry.substr(eq + 1)));
            }
            first = false;
        }
    }

    const char* const userFileSet =
        "ldbimvol.dat ldbimvol.ka ldbmsg.dat ldbmsg.ka ldbmsg.kb ldbmsg.kc ldbmsg.ke ldbmsg.ks "
        "ldbmsgfilter.dat ldbmsgfilter.ka ldbportf.dat ldbportf.kp ldbportf.kq ldbportf.kr "
        "ldbshortdesc.dat ldbshortdesc.ka ldbshortdesc.kb ldbshortdesc.kc ldbuserinfo.dat "
        "ldbuserinfoflag.ka ldbuserinfoseq.kb ldbwatchcomp.dat ldbwatchcompline.km "
        "ldbwatchcomprecord.kn ldbwatchinfo.dat ldbwatchinforecord.ko ldbord.dat ldbord.ka "
        "ldbord.kb ldbord.kc ldbord.kd ldbord.kg ldbord.kh ldbord.ki ldbord.kz ldbord.kj ldbord.kl "
        "ldbord.kk ldbtmpord.dat ldbtmp.ka ldbtmp.kb ldbtmp.kc ldbtmp.kd ldbtmp.kg ldbtmp.kh "
        "ldbtmp.ki ldbtmp.kj ldbtmp.kz ldbspdord.dat ldbspdordinstsymb1.ka ldbspdordinstsymb2.ka "
        "ldbspdordinstsymb12.ka ldbspdordnumltstus.ks ldbspdordltstusordtyp.ka ldbexpl.dat "
        "ldbexpl.ka ldbexpl.kb ldbexpl.kc ldbexpl.kd ldbgvup.dat ldbgvup.ka ldbgvup.kb ldbgvup.kk "
        "ldbopnp.dat ldbopnp.ka ldbopnp.kb ldborddef.dat ldbordentlim.dat ldboel.kc "
        "ldbordentrylim.dat ldbordentl.ka ldbordentl.kb ldbcmmkt.dat ldbcmmkt.kv ldbopnppro.dat "
        "ldbopnppro.ka ldbopnppro.kb ldbsuoql.dat ldbsuoqlsym.ka ldbsqltm.dat ldbsuoqltmlohi.ka "
        "ldbintseqno.dat ldbseqnolohi.ka ldbord.km ldbauctionord.dat ldbauctionord.ka "
        "ldbauctionord.kb ldbauctionord.kc ldbauctionord.kd ldbauctionord.kg ldbauctionord.ki "
        "ldbauctionord.kz ldbauctionord.kj ldbauctionord.kl ldbauctionord.km ldbord.kn "
        "ldbassetvolforintrate.dat ldbassetvolforintrate.ka ldbnetposinfo.dat ldbnetposinfo.ka "
        "ldbord.ko ldbord.kp ldbtransactioncostinst.dat ldbtransactioncostinst.ka ldbmsg.kf "
        "ldbseqnoinfo.dat";
    const std::vector<std::string> set = Words(userFileSet);
    // Makes a name lost from or added to the long text show by count, apart from the lookups by
    // name below.
    EXPECT_EQ(set.size(), 106u);
    std::set<int> numbers;
    for (const std::string& name : set) {
        const DbFile* f = Individual().FileByName(name);
        ASSERT_NE(f, nullptr) << name;
        numbers.insert(f->number);
        // Data files and no others end in .dat. The length test has to come first: for a name
        // under four characters size() - 4 would wrap round and substr would throw.
        EXPECT_EQ(f->key == 0, name.size() > 4 && name.substr(name.size() - 4) == ".dat") << name;
    }
    // Copying the set copies the whole database.
    EXPECT_EQ(numbers.size(), Individual().Files().size());
}

} // namespace
