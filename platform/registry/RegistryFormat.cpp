/*
 * Turns the settings tree into registry-export text and back, and holds the node operations both
 * directions rely on. SerializeRegistry walks the tree from its roots and emits one section per
 * key; ParseRegistry reads such bytes line by line into a tree that must already hold the roots,
 * as NewRegistryTop builds it. Parsing goes on past a bad line, keeps what it can read and reports
 * the first problem. Value and child lookups go through FoldName, so names differing only in case
 * meet in one entry that keeps its first spelling.
 */
#include "platform/registry/RegistryFormat.h"

#include "platform/fs/TextFile.h"
#include "platform/registry/Registry.h"

#include <QStringDecoder>
#include <QStringList>
#include <algorithm>

namespace zreg {

namespace {

const QString kHeader = QStringLiteral("Windows Registry Editor Version 5.00");
const char* const kRootNames[] = {"HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"};

// Decides between the quoted and the hex form. A line break inside quotes would split the value
// over two lines, and the parser reads quoted text from a single line.
bool HasControlCharacter(const QString& text) {
    for (QChar c : text)
        if (c.unicode() < 0x20) return true;
    return false;
}

// Escapes only the backslash and the quote, which ReadQuoted undoes by taking whatever follows a
// backslash literally: C:\x is written as "C:\\x".
QString Quote(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"')) out += QLatin1Char('\\');
        out += c;
    }
    out += QLatin1Char('"');
    return out;
}

// Writes each UTF-16 unit low byte first, then a zero unit. A lone line feed (0x000A) becomes
// hex(1):0a,00,00,00 once the last comma is chopped.
QString HexString(const QString& text) {
    QString out = QStringLiteral("hex(1):");
    auto addByte = [&out](unsigned byte) {
        out += QStringLiteral("%1,").arg(byte, 2, 16, QLatin1Char('0'));
    };
    for (QChar c : text) {
        addByte(c.unicode() & 0xFF);
        addByte(c.unicode() >> 8);
    }
    addByte(0);
    addByte(0);
    out.chop(1);
    return out;
}

void WriteNode(const RegNode& node, const QString& path, bool isRoot, QString& out) {
    // A key without values still gets its section line, otherwise it would vanish on the next
    // read. An empty root needs none, because NewRegistryTop creates the roots anyway.
    if (!isRoot || !node.values().empty()) {
        out += QLatin1Char('[') + path + QStringLiteral("]\n");
        for (const RegValue& v : node.values()) {
            out += v.name.isEmpty() ? QStringLiteral("@") : Quote(v.name);
            out += QLatin1Char('=');
            if (v.type == REG_DWORD)
                out += QStringLiteral("dword:%1").arg(v.dword, 8, 16, QLatin1Char('0'));
            else
                out += HasControlCharacter(v.text) ? HexString(v.text) : Quote(v.text);
            out += QLatin1Char('\n');
        }
        out += QLatin1Char('\n');
    }
    for (const auto& entry : node.children)
        WriteNode(*entry.second, path + QLatin1Char('\\') + entry.second->name, false, out);
}

// Reads a quoted text starting at `pos` (which holds the opening quote); on success `pos` is
// past the closing quote. A NUL inside is refused: no text of the store can hold one.
bool ReadQuoted(const QString& line, qsizetype& pos, QString& out) {
    out.clear();
    for (qsizetype i = pos + 1; i < line.size(); ++i) {
        QChar c = line[i];
        if (c == QLatin1Char('"')) {
            pos = i + 1;
            return true;
        }
        if (c == QLatin1Char('\\')) {
            // A backslash as the last character has nothing to escape, so the text counts as cut
            // short.
            if (++i >= line.size()) return false;
            c = line[i];
        }
        if (c.unicode() == 0) return false;
        out += c;
    }
    return false;
}

// The UTF-16LE bytes of a text and its terminating zero; a zero anywhere else is refused.
bool ReadHexString(const QString& hex, QString& out) {
    const QStringList parts = hex.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (parts.size() % 2 != 0) return false;
    out.clear();
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        bool okLow = false, okHigh = false;
        const uint low = parts[i].trimmed().toUInt(&okLow, 16);
        const uint high = parts[i + 1].trimmed().toUInt(&okHigh, 16);
        if (!okLow || !okHigh || low > 0xFF || high > 0xFF) return false;
        // The low byte comes first: ac,20 gives 0x20AC.
        const ushort unit = ushort(low | (high << 8));
        if (unit == 0) return i + 2 == parts.size(); // the terminating zero ends the text
        out += QChar(unit);
    }
    return true;
}

} // namespace

QString FoldName(const QString& name) {
    return name.toCaseFolded();
}

// The result points into m_values, so adding or removing a value can leave it dangling. Its name
// must not be changed through the pointer, as the index would still hold the old one.
RegValue* RegNode::findValue(const QString& valueName) {
    const auto it = m_valueIndex.constFind(FoldName(valueName));
    return it == m_valueIndex.constEnd() ? nullptr : &m_values[*it];
}

// An existing value keeps its position and the spelling of its name; only type and data are
// replaced. A new one goes to the end, which keeps the order of first writing.
void RegNode::setValue(const RegValue& value) {
    const QString folded = FoldName(value.name);
    const auto it = m_valueIndex.constFind(folded);
    if (it == m_valueIndex.constEnd()) {
        m_valueIndex.insert(folded, m_values.size());
        m_values.push_back(value);
        return;
    }
    RegValue& existing = m_values[*it];
    existing.type = value.type;
    existing.text = value.text;
    existing.dword = value.dword;
}

bool RegNode::removeValue(const QString& valueName) {
    const auto it = m_valueIndex.constFind(FoldName(valueName));
    if (it == m_valueIndex.constEnd()) return false;
    m_values.erase(m_values.begin() + qsizetype(*it));
    // Erasing shifts every later value down by one, so the stored positions are rebuilt: with A,
    // B, C, removing A moves B to 0 and C to 1.
    m_valueIndex.clear();
    for (std::size_t i = 0; i < m_values.size(); ++i)
        m_valueIndex.insert(FoldName(m_values[i].name), i);
    return true;
}

// The index holds positions, not pointers, so it stays right for the copied values as long as both
// are copied together. Name and children stay untouched.
void RegNode::copyValuesFrom(const RegNode& other) {
    m_values = other.m_values;
    m_valueIndex = other.m_valueIndex;
}

std::shared_ptr<RegNode> RegNode::findChild(const QString& childName) const {
    auto it = children.find(FoldName(childName));
    return it == children.end() ? nullptr : it->second;
}

// The top node is a nameless holder of the roots. ParseRegistry never creates a root, so a key
// line under a root missing here is reported as damage.
std::shared_ptr<RegNode> NewRegistryTop() {
    auto top = std::make_shared<RegNode>();
    for (const char* rootName : kRootNames) {
        auto root = std::make_shared<RegNode>();
        root->name = QLatin1String(rootName);
        top->children[FoldName(root->name)] = root;
    }
    return top;
}

QByteArray SerializeRegistry(const RegNode& top) {
    QString out = kHeader + QStringLiteral("\n\n");
    for (const char* rootName : kRootNames) {
        const auto root = top.findChild(QLatin1String(rootName));
        if (root) WriteNode(*root, root->name, true, out);
    }
    return out.toUtf8();
}

// Merges into `top` without clearing it, so a fresh tree is needed to get exactly the content of
// `bytes`.
ParseReport ParseRegistry(const QByteArray& bytes, RegNode& top) {
    ParseReport report;
    const QByteArrayView raw = zfs::WithoutByteOrderMark(bytes);
    QList<QByteArrayView> lines;
    // The bound includes raw.size(), so input ending in a line break yields one last empty line,
    // skipped later as blank. A carriage return before the break goes when the line is trimmed.
    for (qsizetype start = 0; start <= raw.size();) {
        qsizetype end = raw.indexOf('\n', start);
        if (end < 0) end = raw.size();
        lines.append(raw.sliced(start, end - start));
        start = end + 1;
    }

    auto damage = [&report](qsizetype lineIndex, const QString& problem) {
        // Only the first problem is kept; its line number counts from 1.
        if (report.damaged) return;
        report.damaged = true;
        report.line = int(lineIndex + 1);
        report.problem = problem;
    };
    // Line i as text, false when it is not UTF-8.
    auto lineText = [&lines](qsizetype i, QString& text) {
        // Stateless decoding makes a character cut off at the line's end an error instead of
        // holding it back for more input. The assignment runs the decoding, so hasError must come
        // after it.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = decoder(lines[i]);
        return !decoder.hasError();
    };

    bool headerSeen = false;
    std::shared_ptr<RegNode> current;
    bool skipSection = false; // the values of a deletion entry or of a key line not read
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line;
        if (!lineText(i, line)) {
            damage(i, QStringLiteral("a line is not UTF-8 text"));
            // Without this, the values below the unreadable key line would land in the key before
            // it. An unreadable value line costs only itself.
            if (lines[i].toByteArray().trimmed().startsWith('[')) { // a key line: skip its values
                current.reset();
                skipSection = true;
            }
            continue;
        }
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';'))) continue;
        if (!headerSeen) {
            headerSeen = true;
            if (trimmed == kHeader) continue;
            // No `continue` here: the line may already be a key or a value and is parsed as such.
            damage(i, QStringLiteral("the header is missing"));
        }
        if (trimmed.startsWith(QLatin1Char('['))) {
            // Set before the checks so that each early exit below leaves the section skipped; only
            // a fully resolved path turns it off again.
            current.reset();
            skipSection = true;
            if (!trimmed.endsWith(QLatin1Char(']'))) {
                damage(i, QStringLiteral("a key line is cut short"));
                continue;
            }
            const QString path = trimmed.mid(1, trimmed.size() - 2);
            if (path.startsWith(QLatin1Char('-'))) continue; // a deletion entry: nothing to keep
            const QStringList parts = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
            std::shared_ptr<RegNode> node =
                parts.isEmpty() ? nullptr : top.findChild(parts.front());
            if (!node) {
                damage(i, QStringLiteral("unknown root key"));
                continue;
            }
            // Checked before the walk, so a refused path leaves no half-built chain of keys
            // behind.
            if (std::any_of(parts.begin(), parts.end(),
                            [](const QString& part) { return part.size() > kMaxKeyNameLength; })) {
                damage(i, QStringLiteral("a key name is longer than %1 characters")
                              .arg(kMaxKeyNameLength));
                continue;
            }
            // Starts at 1 because part 0 is the root. Missing parents are created on the way, and
            // a key listed twice resolves to the same node, so its sections merge.
            for (qsizetype p = 1; p < parts.size(); ++p) {
                auto child = node->findChild(parts[p]);
                if (!child) {
                    child = std::make_shared<RegNode>();
                    child->name = parts[p];
                    node->children[FoldName(parts[p])] = child;
                }
                node = child;
            }
            current = node;
            skipSection = false;
            continue;
        }
        // Silent, since a bad key line was reported when met and a deletion entry is no damage.
        if (skipSection) continue;
        if (!current) {
            damage(i, QStringLiteral("a value outside any key"));
            continue;
        }
        RegValue value;
        qsizetype pos = 0;
        // The name stays empty for @, the form WriteNode uses for the default value.
        if (trimmed.startsWith(QLatin1Char('@'))) {
            pos = 1;
        } else if (!trimmed.startsWith(QLatin1Char('"')) || !ReadQuoted(trimmed, pos, value.name)) {
            damage(i, QStringLiteral("a value name cannot be read"));
            continue;
        }
        if (value.name.size() > kMaxValueNameLength) {
            damage(i, QStringLiteral("a value name is longer than %1 characters")
                          .arg(kMaxValueNameLength));
            continue;
        }
        if (pos >= trimmed.size() || trimmed[pos] != QLatin1Char('=')) {
            damage(i, QStringLiteral("a value line has no '='"));
            continue;
        }
        const QString data = trimmed.mid(pos + 1).trimmed();
        if (data.startsWith(QLatin1Char('"'))) {
            qsizetype end = 0;
            if (!ReadQuoted(data, end, value.text) || !data.mid(end).trimmed().isEmpty()) {
                damage(i, QStringLiteral("a text value cannot be read"));
                continue;
            }
            value.type = REG_SZ;
        } else if (data.startsWith(QLatin1String("dword:"))) {
            const QString digits = data.mid(6);
            bool ok = false;
            value.dword = digits.toUInt(&ok, 16);
            // The length test also refuses longer numbers that would fit, such as nine digits with
            // leading zeros. Accepted: dword:0000001f, which gives 31.
            if (!ok || digits.isEmpty() || digits.size() > 8) {
                damage(i, QStringLiteral("a dword value cannot be read"));
                continue;
            }
            value.type = REG_DWORD;
        } else if (data.startsWith(QLatin1String("hex(1):"))) {
            const qsizetype first = i;
            QString hex = data.mid(7);
            bool readable = true;
            while (readable && hex.endsWith(QLatin1Char('\\')) && i + 1 < lines.size()) {
                hex.chop(1);
                QString next;
                readable = lineText(++i, next);
                hex += next.trimmed();
            }
            if (!readable || !ReadHexString(hex, value.text)) {
                damage(first, QStringLiteral("a text value in hex cannot be read"));
                continue;
            }
            value.type = REG_SZ;
        } else if (data == QLatin1String("-")) {
            continue; // a deletion entry
        } else {
            damage(i, QStringLiteral("a value of an unknown type"));
            continue;
        }
        // Reached only with a fully read value. If a name occurs twice in a key, the later data
        // wins at the earlier position.
        current->setValue(value);
    }
    return report;
}

} // namespace zreg
