#include "platform/registry/RegistryFormat.h"

#include "platform/registry/Registry.h"

#include <QStringList>

namespace zreg {

namespace {

const QString kHeader = QStringLiteral("Windows Registry Editor Version 5.00");
const char* const kRootNames[] = {"HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"};

bool HasControlCharacter(const QString& text) {
    for (QChar c : text)
        if (c.unicode() < 0x20) return true;
    return false;
}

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
    if (!isRoot || !node.values.empty()) {
        out += QLatin1Char('[') + path + QStringLiteral("]\n");
        for (const RegValue& v : node.values) {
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
// past the closing quote.
bool ReadQuoted(const QString& line, int& pos, QString& out) {
    out.clear();
    for (int i = pos + 1; i < line.size(); ++i) {
        QChar c = line[i];
        if (c == QLatin1Char('"')) {
            pos = i + 1;
            return true;
        }
        if (c == QLatin1Char('\\')) {
            if (++i >= line.size()) return false;
            c = line[i];
        }
        out += c;
    }
    return false;
}

bool ReadHexString(const QString& hex, QString& out) {
    const QStringList parts = hex.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (parts.size() % 2 != 0) return false;
    out.clear();
    for (int i = 0; i < parts.size(); i += 2) {
        bool okLow = false, okHigh = false;
        const uint low = parts[i].trimmed().toUInt(&okLow, 16);
        const uint high = parts[i + 1].trimmed().toUInt(&okHigh, 16);
        if (!okLow || !okHigh || low > 0xFF || high > 0xFF) return false;
        const ushort unit = ushort(low | (high << 8));
        if (unit == 0) break; // the terminating zero
        out += QChar(unit);
    }
    return true;
}

void SetValue(RegNode& node, const RegValue& value) {
    if (RegValue* existing = node.findValue(value.name)) {
        existing->type = value.type;
        existing->text = value.text;
        existing->dword = value.dword;
    } else {
        node.values.push_back(value);
    }
}

} // namespace

QString FoldName(const QString& name) {
    return name.toCaseFolded();
}

RegValue* RegNode::findValue(const QString& valueName) {
    const QString folded = FoldName(valueName);
    for (RegValue& v : values)
        if (FoldName(v.name) == folded) return &v;
    return nullptr;
}

std::shared_ptr<RegNode> RegNode::findChild(const QString& childName) const {
    auto it = children.find(FoldName(childName));
    return it == children.end() ? nullptr : it->second;
}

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

ParseReport ParseRegistry(const QByteArray& bytes, RegNode& top) {
    ParseReport report;
    QByteArray raw = bytes;
    if (raw.startsWith("\xEF\xBB\xBF")) raw.remove(0, 3);
    const QStringList lines = QString::fromUtf8(raw).split(QLatin1Char('\n'));

    auto damage = [&report](int lineIndex, const QString& problem) {
        if (report.damaged) return;
        report.damaged = true;
        report.line = lineIndex + 1;
        report.problem = problem;
    };

    bool headerSeen = false;
    std::shared_ptr<RegNode> current;
    bool inDeletedSection = false;
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        while (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';'))) continue;
        if (!headerSeen) {
            headerSeen = true;
            if (trimmed == kHeader) continue;
            damage(i, QStringLiteral("the header is missing"));
        }
        if (trimmed.startsWith(QLatin1Char('['))) {
            current.reset();
            inDeletedSection = false;
            if (!trimmed.endsWith(QLatin1Char(']'))) {
                damage(i, QStringLiteral("a key line is cut short"));
                continue;
            }
            QString path = trimmed.mid(1, trimmed.size() - 2);
            if (path.startsWith(QLatin1Char('-'))) { // a deletion entry: nothing to keep
                inDeletedSection = true;
                continue;
            }
            const QStringList parts = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
            std::shared_ptr<RegNode> node =
                parts.isEmpty() ? nullptr : top.findChild(parts.front());
            if (!node) {
                damage(i, QStringLiteral("unknown root key"));
                continue;
            }
            for (int p = 1; p < parts.size(); ++p) {
                auto child = node->findChild(parts[p]);
                if (!child) {
                    child = std::make_shared<RegNode>();
                    child->name = parts[p];
                    node->children[FoldName(parts[p])] = child;
                }
                node = child;
            }
            current = node;
            continue;
        }
        if (inDeletedSection) continue;
        if (!current) {
            damage(i, QStringLiteral("a value outside any key"));
            continue;
        }
        RegValue value;
        int pos = 0;
        if (trimmed.startsWith(QLatin1Char('@'))) {
            pos = 1;
        } else if (!trimmed.startsWith(QLatin1Char('"')) || !ReadQuoted(trimmed, pos, value.name)) {
            damage(i, QStringLiteral("a value name cannot be read"));
            continue;
        }
        if (pos >= trimmed.size() || trimmed[pos] != QLatin1Char('=')) {
            damage(i, QStringLiteral("a value line has no '='"));
            continue;
        }
        QString data = trimmed.mid(pos + 1).trimmed();
        if (data.startsWith(QLatin1Char('"'))) {
            int end = 0;
            if (!ReadQuoted(data, end, value.text) || !data.mid(end).trimmed().isEmpty()) {
                damage(i, QStringLiteral("a text value is cut short"));
                continue;
            }
            value.type = REG_SZ;
        } else if (data.startsWith(QLatin1String("dword:"))) {
            const QString digits = data.mid(6);
            bool ok = false;
            value.dword = digits.toUInt(&ok, 16);
            if (!ok || digits.isEmpty() || digits.size() > 8) {
                damage(i, QStringLiteral("a dword value cannot be read"));
                continue;
            }
            value.type = REG_DWORD;
        } else if (data.startsWith(QLatin1String("hex(1):"))) {
            QString hex = data.mid(7);
            while (hex.endsWith(QLatin1Char('\\')) && i + 1 < lines.size()) {
                hex.chop(1);
                hex += lines[++i].trimmed();
            }
            if (!ReadHexString(hex, value.text)) {
                damage(i, QStringLiteral("a text value in hex cannot be read"));
                continue;
            }
            value.type = REG_SZ;
        } else if (data == QLatin1String("-")) {
            continue; // a deletion entry
        } else {
            damage(i, QStringLiteral("a value of an unknown type"));
            continue;
        }
        SetValue(*current, value);
    }
    return report;
}

} // namespace zreg
