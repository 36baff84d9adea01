/*
 * Turns schema text into in-memory tables and encodes keys from them. Parse takes the text line by
 * line, Tokenize splits each line, and a field or key statement goes to the record statement last
 * read, so a key finds just the fields above it and a file just the records and keys above it. A
 * key statement copies its fields' offsets, kinds and widths into the DbKey, and from then on the
 * encoding methods need that alone. Both encoding paths end in EncodeComponent, so a record and a
 * lookup value with equal fields give equal bytes. Look-ups answer pointers into the schema's own
 * containers, which the next Parse empties.
 */
#include "platform/db/DbSchema.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace zdb {
namespace {

struct KindInfo {
    const char* name;
    FieldKind kind;
    int width; // 0: any width
    int align;
};

// The order of the rows matters in one place: KindOf falls back to the second row, bytes, for a
// kind it does not find.
constexpr KindInfo kKinds[] = {
    {"text", FieldKind::Text, 0, 1},   {"bytes", FieldKind::Bytes, 0, 1},
    {"int8", FieldKind::Int8, 1, 1},   {"uint8", FieldKind::UInt8, 1, 1},
    {"int16", FieldKind::Int16, 2, 2}, {"uint16", FieldKind::UInt16, 2, 2},
    {"int32", FieldKind::Int32, 4, 4}, {"uint32", FieldKind::UInt32, 4, 4},
    {"int64", FieldKind::Int64, 8, 8}, {"double", FieldKind::Double, 8, 8},
};

const KindInfo* KindByName(const std::string& name) {
    for (const KindInfo& k : kKinds)
        if (name == k.name) return &k;
    return nullptr;
}

const KindInfo& KindOf(FieldKind kind) {
    for (const KindInfo& k : kKinds)
        if (k.kind == kind) return k;
    return kKinds[1];
}

// The character goes through unsigned char because tolower is undefined for negative values, which
// plain char gives for bytes above 127 where it is signed.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Splits a line into blank-separated tokens; a double-quoted string is one token (quotes
// removed). Returns false on an unterminated quote.
bool Tokenize(const std::string& line, std::vector<std::string>* out) {
    out->clear();
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        // A '#' inside quotes never gets here, as the quoted branch below jumps past the closing
        // quote. The unquoted loop stops at '#' too, so in 12#note the token is 12 and the rest is
        // dropped.
        if (c == '#') break;
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // A quote counts only at the start of a token: a"b c" gives the two tokens a"b and c". An
        // empty pair of quotes gives an empty token, which still counts towards the statement's
        // size.
        if (c == '"') {
            const size_t end = line.find('"', i + 1);
            if (end == std::string::npos) return false;
            out->push_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        size_t end = i;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r' &&
               line[end] != '#')
            ++end;
        out->push_back(line.substr(i, end - i));
        i = end;
    }
    return true;
}

// Takes a decimal number that fills the whole token, so 12x fails. *v is left as it was on
// failure.
bool ToInt(const std::string& s, int* v) {
    if (s.empty()) return false;
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an older error would otherwise reject
    // a good number. Where long has 32 bits, errno is also the only sign of a number out of range.
    errno = 0;
    const long n = std::strtol(s.c_str(), &end, 10);
    if (*end != '\0' || errno != 0 || n < INT32_MIN || n > INT32_MAX) return false;
    *v = static_cast<int>(n);
    return true;
}

// Writes the byte-comparable form of one component read from src (f.width bytes) at out;
// answers where it ends.
char* EncodeComponent(const DbKeyComponent& f, const unsigned char* src, char* out) {
    // Writes the low `width` bytes of v, highest first, and moves `out` itself, since it holds it
    // by reference; the cases that use it need no step of their own.
    auto bigEndian = [&out](uint64_t v, int width) {
        for (int i = width - 1; i >= 0; --i)
            *out++ = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    // Copies into the low bytes of a zeroed 64-bit value, which holds only on a little-endian
    // machine. memcpy also allows for a source that is not aligned.
    auto loadLe = [src](int width) {
        uint64_t v = 0;
        std::memcpy(&v, src,
                    static_cast<size_t>(width)); // records are in local (little-endian) order
        return v;
    };
    switch (f.kind) {
    case FieldKind::Text: {
        // Bytes after the NUL are leftovers, so they are replaced by zeros; otherwise two equal
        // texts could encode differently. A text that fills its width has no NUL and is taken
        // whole.
        const void* nul = std::memchr(src, 0, static_cast<size_t>(f.width));
        const size_t n = nul ? static_cast<size_t>(static_cast<const unsigned char*>(nul) - src)
                             : static_cast<size_t>(f.width);
        std::memcpy(out, src, n);
        std::memset(out + n, 0, static_cast<size_t>(f.width) - n);
        out += f.width;
        break;
    }
    case FieldKind::Bytes:
        std::memcpy(out, src, static_cast<size_t>(f.width));
        out += f.width;
        break;
    case FieldKind::UInt8:
    case FieldKind::UInt16:
    case FieldKind::UInt32:
        bigEndian(loadLe(f.width), f.width);
        break;
    case FieldKind::Int8:
    case FieldKind::Int16:
    case FieldKind::Int32:
    case FieldKind::Int64:
        // Flipping the sign bit puts negative numbers below the others in unsigned byte order. For
        // an int8, -1 goes from FF to 7F, 0 from 00 to 80 and 1 from 01 to 81.
        bigEndian(loadLe(f.width) ^ (uint64_t{1} << (8 * f.width - 1)), f.width);
        break;
    case FieldKind::Double: {
        uint64_t bits = loadLe(8);
        // A negative double has all its bits inverted, since a larger magnitude must sort lower;
        // the others only get the sign bit set. The leading bytes of -2.0 become 3F FF, of -1.0 40
        // 0F and of 1.0 BF F0, which is their numeric order. -0.0 encodes just below 0.0, as a
        // value of its own.
        bits = (bits >> 63) ? ~bits : bits ^ (uint64_t{1} << 63);
        bigEndian(bits, 8);
        break;
    }
    }
    return out;
}

bool IntegerKind(FieldKind kind) {
    return kind != FieldKind::Text && kind != FieldKind::Bytes && kind != FieldKind::Double;
}

// One filter of a memory key marked `only`: "<FIELD>=<n>[,<n>...]", an integer field of the
// record named once.
bool ParseOnly(const DbRecordType& rec, const std::string& text, DbKey* key) {
    const size_t equals = text.find('=');
    if (equals == std::string::npos) return false;
    const std::string name = text.substr(0, equals);
    const auto field = std::find_if(rec.fields.begin(), rec.fields.end(),
                                    [&](const DbField& f) { return f.name == name; });
    if (field == rec.fields.end() || !IntegerKind(field->kind)) return false;
    DbKey::Filter filter{field->offset, field->kind, field->width, {}};
    // Fields are told apart by offset, so a second filter on the same place is refused even under
    // another field name.
    for (const DbKey::Filter& other : key->only)
        if (other.offset == filter.offset) return false;
    std::stringstream values(text.substr(equals + 1));
    std::string part;
    // An empty part between commas fails in ToInt, and a filter with nothing after '=' is refused
    // below for having no values. The key gets the filter only once all its values are read.
    while (std::getline(values, part, ',')) {
        int v = 0;
        if (!ToInt(part, &v)) return false;
        filter.values.push_back(v);
    }
    if (filter.values.empty()) return false;
    key->only.push_back(std::move(filter));
    return true;
}

// The value of an integer field of a record: its bytes (little-endian), sign-extended for a
// signed kind.
std::int64_t IntegerAt(const void* record, const DbKey::Filter& f) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, static_cast<const char*>(record) + f.offset, static_cast<size_t>(f.width));
    // Moves the field's top bit to bit 63, so that the shift back copies the sign downwards. An
    // int16 holding FFFE is shifted by 48 each way and gives -2, while a uint16 with the same
    // bytes stays 65534. Eight-byte fields have a shift of 0 and are taken as they are.
    const int shift = 64 - 8 * f.width;
    const bool sign = f.kind == FieldKind::Int8 || f.kind == FieldKind::Int16 ||
                      f.kind == FieldKind::Int32 || f.kind == FieldKind::Int64;
    return sign && shift > 0 ? static_cast<std::int64_t>(bits << shift) >> shift
                             : static_cast<std::int64_t>(bits);
}

} // namespace

// The record must pass each filter, and passes one by matching any of its values. With no filters
// the answer is true.
bool DbKey::Holds(const void* record) const {
    for (const Filter& f : only)
        if (std::find(f.values.begin(), f.values.end(), IntegerAt(record, f)) == f.values.end())
            return false;
    return true;
}

// An unreadable file leaves the schema as it was, unlike a fault in the text, after which Parse
// leaves it empty. Binary mode keeps carriage returns, which Tokenize skips as blanks.
bool DbSchema::Load(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return Parse(ss.str(), error);
}

bool DbSchema::Parse(const std::string& text, std::string* error) {
    *this = DbSchema();
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    // Points into m_records, a std::map, whose elements stay in place as further record types are
    // added.
    DbRecordType* current = nullptr;
    std::map<std::string, int> fileNames; // lower-case name -> number
    // Empties the schema again, so that a failed parse leaves no half-read one behind.
    auto fail = [&](const std::string& what) {
        if (error) *error = "line " + std::to_string(lineNo) + ": " + what;
        *this = DbSchema();
        return false;
    };
    std::vector<std::string> t;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!Tokenize(line, &t)) return fail("unterminated quoted string");
        if (t.empty()) continue;
        const std::string& stmt = t[0];
        if (m_name.empty() && stmt != "database")
            return fail("the first statement must be 'database'");
        if (stmt == "database") {
            if (t.size() != 2 || !m_name.empty()) return fail("bad database statement");
            m_name = t[1];
        } else if (stmt == "record") {
            int type = 0, size = 0;
            bool arrival = false, changes = false;
            bool flagsRead = t.size() >= 4 && t.size() <= 6;
            for (size_t i = 4; flagsRead && i < t.size(); ++i) {
                // Any word but arrival is bound to `changes` here; the next line then rejects
                // unknown words and a flag given twice. The two flags may come in either order.
                bool& flag = t[i] == "arrival" ? arrival : changes;
                flagsRead = (t[i] == "arrival" || t[i] == "changes") && !flag;
                flag = true;
            }
            if (!flagsRead || !ToInt(t[1], &type) || !ToInt(t[3], &size) || size <= 0)
                return fail("bad record statement");
            if (m_records.count(type)) return fail("record type " + t[1] + " declared twice");
            current = &m_records[type];
            current->type = type;
            current->name = t[2];
            current->size = size;
            current->arrival = arrival;
            current->changes = changes;
        } else if (stmt == "field") {
            DbField f;
            if (!current) return fail("field outside a record");
            const KindInfo* kind = t.size() == 6 ? KindByName(t[4]) : nullptr;
            if (!kind || !ToInt(t[1], &f.id) || !ToInt(t[3], &f.offset) || !ToInt(t[5], &f.width))
                return fail("bad field statement");
            if (f.width <= 0 || (kind->width && f.width != kind->width))
                return fail("field " + t[2] + ": width does not fit kind " + t[4]);
            // Reads of a record at a field's offset do no bounds check of their own, so the limit
            // is set here: offset 6 with width 4 is refused in a record of 8 bytes.
            if (f.offset < 0 || f.offset + f.width > current->size)
                return fail("field " + t[2] + " lies outside the record");
            // Only the name and the constant must be unique within the record; fields may overlap.
            for (const DbField& other : current->fields)
                if (other.name == t[2] || other.id == f.id)
                    return fail("field " + t[2] + " declared twice");
            f.name = t[2];
            f.kind = kind->kind;
            current->fields.push_back(f);
        } else if (stmt == "key") {
            DbKey k;
            if (!current) return fail("key outside a record");
            const bool only = t.size() >= 8 && t[5] == "memory" && t[6] == "only";
            // Three shapes pass: five tokens, six ending in spare or memory, and eight or more
            // with memory only and at least one filter. A unique key can have just the first.
            if ((t.size() != 5 && !(t.size() == 6 && (t[5] == "spare" || t[5] == "memory")) &&
                 !only) ||
                !ToInt(t[1], &k.id) || (t[3] != "unique" && t[3] != "duplicate") ||
                (t.size() > 5 && t[3] == "unique"))
                return fail("bad key statement");
            if (m_keys.count(k.id)) return fail("key " + t[1] + " declared twice");
            if (current->keys.size() >= 64)
                return fail("record " + current->name + " has more than 64 keys");
            k.name = t[2];
            k.unique = t[3] == "unique";
            k.spare = t.size() == 6 && t[5] == "spare";
            k.memory = t.size() >= 6 && t[5] == "memory";
            for (size_t i = 7; only && i < t.size(); ++i)
                if (!ParseOnly(*current, t[i], &k))
                    return fail("key " + k.name + ": bad 'only' " + t[i]);
            k.recordType = current->type;
            // `offset` runs through the lookup value, gaps included, while encodedSize adds up
            // widths alone. For an int16, a text of 3 and an int32, the components lie at 0, 2 and
            // 8, valueSize is 12 and encodedSize is 9.
            int offset = 0, maxAlign = 1;
            std::stringstream parts(t[4]);
            std::string part;
            while (std::getline(parts, part, ',')) {
                auto it = std::find_if(current->fields.begin(), current->fields.end(),
                                       [&](const DbField& f) { return f.name == part; });
                if (it == current->fields.end())
                    return fail("key " + k.name + ": no field " + part);
                const int align = KindOf(it->kind).align;
                maxAlign = std::max(maxAlign, align);
                offset = (offset + align - 1) / align * align;
                k.components.push_back({static_cast<int>(it - current->fields.begin()), offset,
                                        it->offset, it->kind, it->width});
                offset += it->width;
                k.encodedSize += it->width;
            }
            if (k.components.empty()) return fail("key " + k.name + " has no component");
            k.valueSize = (offset + maxAlign - 1) / maxAlign * maxAlign;
            current->keys.push_back(k.id);
            // Must come before the key joins keyList, as the list's size is then the place the key
            // is about to take. A spare key is listed too, since it keeps its column.
            if (!k.memory) current->columnKeys.push_back(current->keyList.size());
            current->memoryKeys = current->memoryKeys || k.memory;
            // The key is held twice, in its record and in m_keys by constant. Both copies are
            // taken once it is complete, so a later change would have to reach both.
            current->keyList.push_back(k);
            m_keys[k.id] = k;
        } else if (stmt == "file") {
            DbFile f;
            int number = 0, target = 0;
            if (t.size() != 5 || !ToInt(t[1], &number) || !ToInt(t[4], &target) ||
                (t[3] != "record" && t[3] != "key"))
                return fail("bad file statement");
            // Numbers without gaps let File use the number as an index into m_files.
            if (number != static_cast<int>(m_files.size()))
                return fail("file " + t[1] + " out of sequence (expected " +
                            std::to_string(m_files.size()) + ")");
            // Names that differ only in case count as the same, because FileByName ignores case
            // and could not tell them apart.
            if (!fileNames.emplace(Lower(t[2]), number).second)
                return fail("file name " + t[2] + " used twice");
            f.number = number;
            f.name = t[2];
            if (t[3] == "record") {
                f.recordType = target;
            } else {
                f.key = target;
                auto key = m_keys.find(target);
                if (key == m_keys.end()) return fail("file " + t[1] + ": no key " + t[4]);
                f.recordType = key->second.recordType;
            }
            if (!m_records.count(f.recordType)) return fail("file " + t[1] + ": no record " + t[4]);
            m_files.push_back(f);
        } else {
            return fail("unknown statement '" + stmt + "'");
        }
    }
    if (m_name.empty()) return fail("empty schema");
    return true;
}

// Answers null for a type the schema does not declare.
const DbRecordType* DbSchema::Record(int type) const {
    auto it = m_records.find(type);
    return it == m_records.end() ? nullptr : &it->second;
}

const DbKey* DbSchema::Key(int id) const {
    auto it = m_keys.find(id);
    return it == m_keys.end() ? nullptr : &it->second;
}

const DbFile* DbSchema::File(int number) const {
    return number >= 0 && number < static_cast<int>(m_files.size())
               ? &m_files[static_cast<size_t>(number)]
               : nullptr;
}

const DbFile* DbSchema::FileByName(const std::string& name) const {
    const std::string lower = Lower(name);
    for (const DbFile& f : m_files)
        if (Lower(f.name) == lower) return &f;
    return nullptr;
}

// An unknown type gives an empty stamp. One int32 field at 0 in a record of 8 bytes, with
// duplicate key 3 on it, gives "size 8; fields 0 int32 4,; key 3 duplicate 0 int32 4,". Statement
// order counts, and any change to this wording changes the stamps of unchanged layouts. The flags
// `changes` and `spare` and the `only` filters do not show in it.
std::string DbSchema::LayoutStamp(int type) const {
    const DbRecordType* rec = Record(type);
    if (!rec) return {};
    auto field = [](const DbField& f) {
        return std::to_string(f.offset) + " " + KindOf(f.kind).name + " " + std::to_string(f.width);
    };
    std::string out =
        "size " + std::to_string(rec->size) + (rec->arrival ? " arrival" : "") + "; fields";
    for (const DbField& f : rec->fields)
        out.append(" ").append(field(f)).append(",");
    for (int id : rec->keys) {
        // The constant is sure to be found: Parse adds it to the record's keys and to m_keys
        // together.
        const DbKey& k = m_keys.at(id);
        out += "; key " + std::to_string(id) + (k.unique ? " unique" : " duplicate");
        if (k.memory) out += " memory";
        for (const DbKeyComponent& c : k.components)
            out.append(" ").append(field(rec->fields[static_cast<size_t>(c.field)])).append(",");
    }
    return out;
}

std::string DbSchema::EncodeFromRecord(const DbKey& key, const void* record) const {
    std::string out;
    EncodeFromRecord(key, record, &out);
    return out;
}

void DbSchema::EncodeFromRecord(const DbKey& key, const void* record, std::string* out) const {
    // The component widths add up to encodedSize, so the loop overwrites every byte and older
    // contents of *out need no clearing.
    out->resize(static_cast<size_t>(key.encodedSize));
    char* at = out->data();
    for (const DbKeyComponent& c : key.components)
        at = EncodeComponent(c, static_cast<const unsigned char*>(record) + c.recordOffset, at);
}

// Compares raw bytes without encoding. False does not prove that the key values differ: two texts
// that differ only after their NUL answer false here yet encode alike.
bool DbSchema::SameKeyFields(const DbKey& key, const void* a, const void* b) const {
    return std::all_of(key.components.begin(), key.components.end(), [&](const DbKeyComponent& c) {
        return std::memcmp(static_cast<const char*>(a) + c.recordOffset,
                           static_cast<const char*>(b) + c.recordOffset,
                           static_cast<size_t>(c.width)) == 0;
    });
}

// Reads at valueOffset instead of recordOffset, so `value` must have the padded layout of
// valueSize bytes; the padding itself is not read.
std::string DbSchema::EncodeFromValue(const DbKey& key, const void* value) const {
    std::string out(static_cast<size_t>(key.encodedSize), '\0');
    char* at = out.data();
    for (const DbKeyComponent& c : key.components)
        at = EncodeComponent(c, static_cast<const unsigned char*>(value) + c.valueOffset, at);
    return out;
}

} // namespace zdb
