/*
 * Checks how a schema text becomes a usable schema: the text is parsed into a DbSchema, its
 * records, keys and files are looked up, and the bytes of records and lookup values are turned
 * into keys that sort. One sample schema serves the layout and ordering tests, while the faulty
 * and the selective keys have short texts of their own. Each DbSchema is local to its test or
 * case, so nothing carries over. Lookups by number return pointers, so Parse has to succeed before
 * they are dereferenced.
 */
#include "platform/db/DbSchema.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace zdb;

namespace {

// A key statement names no record: it belongs to the record declared above it. The gaps in the
// layout matter: OPTION_TYPE ends at 39 and CA_LEVEL starts at 40, so offsets in the record differ
// from those in the lookup value of key 2066, and the tests below use both.
const char kContract[] = R"(# a contract record and its descriptor key
database Test
record 10002 SECURITY 56
field 2000 TOKEN 0 int32 4
field 2001 INSTRUMENT 4 text 7
field 2002 SYMBOL 11 text 11
field 2003 SERIES 22 text 3
field 2004 EXPIRY 28 int32 4
field 2005 STRIKE 32 int32 4
field 2006 OPTION_TYPE 36 text 3
field 2007 CA_LEVEL 40 int16 2
field 2008 PRICE 48 double 8
key 2064 SECURITY_TOKEN unique TOKEN
key 2066 SECURITY_CONTRACT unique INSTRUMENT,SYMBOL,SERIES,EXPIRY,STRIKE,OPTION_TYPE,CA_LEVEL
key 2067 SECURITY_PRICE duplicate PRICE
file 0 "ldbsec.dat" record 10002
file 1 "ldbsec.kp" key 2064   # trailing comment
file 2 "LdbSec.kq" key 2066
)";

} // namespace

TEST(DbSchemaTest, ParsesRecordsKeysAndFilesAndLaysOutLookupValuesAsAStructure) {
    DbSchema s;
    std::string error;
    ASSERT_TRUE(s.Parse(kContract, &error)) << error;
    EXPECT_EQ(s.Name(), "Test");
    ASSERT_NE(s.Record(10002), nullptr);
    EXPECT_EQ(s.Record(10002)->size, 56);
    EXPECT_EQ(s.Record(10002)->fields.size(), 9u);

    // The 40-byte contract lookup value: 7 + 11 + 3 texts, then int32s aligned to 24 and 28, a
    // text at 32, the int16 aligned to 36, the size rounded to 4.
    const DbKey* contract = s.Key(2066);
    ASSERT_NE(contract, nullptr);
    std::vector<int> offsets;
    for (const DbKeyComponent& c : contract->components)
        offsets.push_back(c.valueOffset);
    EXPECT_EQ(offsets, (std::vector<int>{0, 7, 18, 24, 28, 32, 36}));
    EXPECT_EQ(contract->valueSize, 40);
    EXPECT_TRUE(contract->unique);
    EXPECT_EQ(s.Key(2064)->valueSize, 4);
    EXPECT_FALSE(s.Key(2067)->unique);

    ASSERT_EQ(s.Files().size(), 3u);
    EXPECT_EQ(s.File(2)->key, 2066);
    // File 2 names just key 2066, so its record type has to come from the record that key was
    // declared under.
    EXPECT_EQ(s.File(2)->recordType, 10002);
    // File names match whatever their case: the schema text spells this one LdbSec.kq.
    EXPECT_EQ(s.FileByName("ldbsec.KQ"), s.File(2));
    // Files are numbered from 0, so with three of them 2 is the last and 3 answers null.
    EXPECT_EQ(s.File(3), nullptr);
}

TEST(DbSchemaTest, RejectsFaultyStatementsNamingTheLine) {
    // Each text has its fault on its last line, and the message must carry that line's number,
    // counted from 1. Field F at offset 2 with width 4 would end at 6 in a 4-byte record; A.DAT
    // clashes with a.dat because case does not count. A field in an `only` list must exist, must
    // not be a text, needs a value and may be named once.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"record 1 A 4\n", "line 1: the first statement must be 'database'"},
        {"database D\nfield 1 F 0 int32 4\n", "line 2: field outside a record"},
        {"database D\nrecord 1 A 4\nfield 1 F 2 int32 4\n",
         "line 3: field F lies outside the record"},
        {"database D\nrecord 1 A 4\nfield 1 F 0 int16 4\n",
         "line 3: field F: width does not fit kind int16"},
        {"database D\nrecord 1 A 4\nfield 1 F 0 float 4\n", "line 3: bad field statement"},
        {"database D\nrecord 1 A 4\nfield 1 F 0 int32 4\nkey 2 K unique G\n",
         "line 4: key K: no field G"},
        {"database D\nrecord 1 A 4\nfile 1 \"a.dat\" record 1\n",
         "line 3: file 1 out of sequence (expected 0)"},
        {"database D\nrecord 1 A 4\nfile 0 \"a.dat\" record 2\n", "line 3: file 0: no record 2"},
        {"database D\nrecord 1 A 4\nfile 0 \"a.dat\" record 1\nfile 1 \"A.DAT\" record 1\n",
         "line 4: file name A.DAT used twice"},
        {"database D\nrecord 1 A 4\nfile 0 \"a.dat record 1\n",
         "line 3: unterminated quoted string"},
        {"database D\nrecord 1 A 4\nrecord 1 B 4\n", "line 3: record type 1 declared twice"},
        {"database D\nrecord 1 A 4 changes changes\n", "line 2: bad record statement"},
        {"database D\nrecord 1 A 4 arrival later\n", "line 2: bad record statement"},
        {"database D\nindex 1\n", "line 2: unknown statement 'index'"},
        {"database D\nrecord 1 A 4\nfield 1 F 0 int32 4\nkey 2 K unique F spare\n",
         "line 4: bad key statement"},
        {"database D\nrecord 1 A 4\nfield 1 F 0 int32 4\nkey 2 K duplicate F spared\n",
         "line 4: bad key statement"},
        {"database D\nrecord 1 A 4\nfield 1 F 0 int32 4\nkey 2 K duplicate F spare only F=1\n",
         "line 4: bad key statement"},
        {"database D\nrecord 1 A 4\nfield 1 F 0 text 4\nkey 2 K duplicate F memory only F=1\n",
         "line 4: key K: bad 'only' F=1"},
        {"database D\nrecord 1 A 4\nfield 1 F 0 int32 4\nkey 2 K duplicate F memory only F=\n",
         "line 4: key K: bad 'only' F="},
        {"database D\nrecord 1 A 4\nfield 1 F 0 int32 4\nkey 2 K duplicate F memory only G=1\n",
         "line 4: key K: bad 'only' G=1"},
        {"database D\nrecord 1 A 4\nfield 1 F 0 int32 4\nkey 2 K duplicate F memory only F=1 F=2\n",
         "line 4: key K: bad 'only' F=2"},
    };
    for (const auto& c : cases) {
        DbSchema s;
        std::string error;
        EXPECT_FALSE(s.Parse(c.text, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        // Holds even for the texts whose record 1 was declared correctly before the fault: a
        // failed parse leaves no half-read record to look up.
        EXPECT_EQ(s.Record(1), nullptr);
    }
}

TEST(DbSchemaTest, EncodedKeysCompareAsTheirComponents) {
    DbSchema s;
    // A caller that does not want the error text may pass null.
    ASSERT_TRUE(s.Parse(kContract, nullptr));
    const DbKey& token = *s.Key(2064);
    const DbKey& price = *s.Key(2067);
    const DbKey& contract = *s.Key(2066);
    // The lookup value of a key with one component is that number's raw bytes, so the argument's
    // address serves as the value: 4 bytes for TOKEN, 8 for PRICE.
    auto tokenKey = [&](int32_t v) { return s.EncodeFromValue(token, &v); };
    auto priceKey = [&](double v) { return s.EncodeFromValue(price, &v); };
    // Keys are compared with plain <, so the encoding itself must put negative numbers first: the
    // raw bits of -1 are 0xFFFFFFFF, above those of 0.
    EXPECT_LT(tokenKey(INT32_MIN), tokenKey(-1));
    EXPECT_LT(tokenKey(-1), tokenKey(0));
    EXPECT_LT(tokenKey(0), tokenKey(255));
    // As little-endian bytes 255 is FF 00 00 00 and 256 is 00 01 00 00, which would sort the wrong
    // way round if compared from the first byte.
    EXPECT_LT(tokenKey(255), tokenKey(256));
    EXPECT_LT(tokenKey(256), tokenKey(INT32_MAX));
    EXPECT_LT(priceKey(-1e9), priceKey(-1.5));
    // The raw bits of negative doubles grow with their magnitude, so -1.5 has the larger bits and
    // must still sort before -0.25.
    EXPECT_LT(priceKey(-1.5), priceKey(-0.25));
    EXPECT_LT(priceKey(-0.25), priceKey(0.0));
    EXPECT_LT(priceKey(0.0), priceKey(0.25));
    EXPECT_LT(priceKey(0.25), priceKey(3.0));

    // Texts compare up to their NUL: bytes after it do not count; a shorter text sorts first.
    auto contractKey = [&](const char* symbol, const char* junk, int16_t ca) {
        // Zeroed, so the components not set here are equal in every key compared. SYMBOL sits at 7
        // with 11 bytes: "USD" and its NUL take 4, which leaves room for the junk before SERIES at
        // 18.
        unsigned char value[40] = {};
        std::memcpy(value + 7, symbol, std::strlen(symbol) + 1);
        std::memcpy(value + 7 + std::strlen(symbol) + 1, junk, std::strlen(junk));
        std::memcpy(value + 36, &ca, 2);
        return s.EncodeFromValue(contract, value);
    };
    EXPECT_EQ(contractKey("USD", "zz", 1), contractKey("USD", "", 1));
    // The first component that differs decides: USD comes before USDINR although its CA_LEVEL, 1,
    // is the higher.
    EXPECT_LT(contractKey("USD", "", 1), contractKey("USDINR", "", 0));
    EXPECT_LT(contractKey("USD", "", -1), contractKey("USD", "", 0));

    // A record and its lookup value give the same key.
    unsigned char record[56] = {};
    // In the record SYMBOL is at 11 and CA_LEVEL at 40, against 7 and 36 in the lookup value. The
    // 4 bytes copied include the NUL.
    std::memcpy(record + 11, "USD", 4);
    const int16_t ca = 1;
    std::memcpy(record + 40, &ca, 2);
    EXPECT_EQ(s.EncodeFromRecord(contract, record), contractKey("USD", "", 1));
}

// A key marked `only` holds a record when each field it names has one of its values, signed
// fields compared by their signed value.
TEST(DbSchemaTest, AKeyOnlyForSomeValuesHoldsTheRecordsWhoseFieldsAllMatch) {
    DbSchema s;
    std::string error;
    // The fields under `only` need not be components of the key, which is built on N alone, nor
    // follow the order of their declaration.
    ASSERT_TRUE(s.Parse("database D\nrecord 1 A 8\nfield 1 KIND 0 int16 2\n"
                        "field 2 STATUS 2 int16 2\nfield 3 N 4 uint8 1\n"
                        "key 4 ALL duplicate N memory\n"
                        "key 5 SOME duplicate N memory only STATUS=1,2 KIND=-1,3\n",
                        &error))
        << error;
    struct Row {
        int16_t kind, status;
        bool held;
    };
    // Both fields have to match: {3, 0} fails on STATUS, {2, 1} on KIND, and {-1, -1} on STATUS,
    // since -1 is listed for KIND alone.
    const Row rows[] = {{3, 1, true}, {-1, 2, true}, {3, 0, false}, {2, 1, false}, {-1, -1, false}};
    for (const Row& row : rows) {
        unsigned char record[8]{};
        std::memcpy(record, &row.kind, 2);
        std::memcpy(record + 2, &row.status, 2);
        // Key 4 has no `only` list, so it holds every row, the ones key 5 refuses included.
        EXPECT_TRUE(s.Key(4)->Holds(record));
        EXPECT_EQ(s.Key(5)->Holds(record), row.held) << row.kind << " " << row.status;
    }
}
