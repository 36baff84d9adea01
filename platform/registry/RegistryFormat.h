#pragma once

// The settings store's tree in memory and its text form, the registry-export format:
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CURRENT_USER\SOFTWARE\Key]
//   "name"="text with \\ and \" escaped"
//   @="the key's default value"
//   "count"=dword:0000002a
//   "lines"=hex(1):41,00,0a,00,00,00
//
// Texts holding control characters (a line feed, a tab) are written in the hex(1) form, the
// format's own spelling of a string value as UTF-16LE bytes, so that every value stays on one
// line and round-trips exactly.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace zreg {

// Longest key name (one component of a key path) and longest value name.
inline constexpr int kMaxKeyNameLength = 255;
inline constexpr int kMaxValueNameLength = 16383;

struct RegValue {
    QString name; // as first written; empty for the default value
    std::uint32_t type = 0;
    QString text;            // REG_SZ
    std::uint32_t dword = 0; // REG_DWORD
};

class RegNode {
public:
    QString name; // as created
    // By case-folded name, which also gives the enumeration order.
    std::map<QString, std::shared_ptr<RegNode>> children;
    bool deleted = false; // set on a deleted key that an open handle may still hold

    // The values in the order they were first written.
    const std::vector<RegValue>& values() const { return m_values; }
    RegValue* findValue(const QString& valueName);
    // Sets a value; an existing one keeps its place and the spelling of its name.
    void setValue(const RegValue& value);
    bool removeValue(const QString& valueName);
    // Makes the values those of `other`.
    void copyValuesFrom(const RegNode& other);
    std::shared_ptr<RegNode> findChild(const QString& childName) const;

private:
    std::vector<RegValue> m_values;
    QHash<QString, std::size_t> m_valueIndex; // folded name -> position in m_values
};

// The fold under which key and value names compare.
QString FoldName(const QString& name);

// The top node holds one child per root, named "HKEY_CURRENT_USER" and "HKEY_LOCAL_MACHINE".
std::shared_ptr<RegNode> NewRegistryTop();

QByteArray SerializeRegistry(const RegNode& top);

struct ParseReport {
    bool damaged = false;
    int line = 0;    // first line that could not be read (1-based), 0 when none
    QString problem; // what was wrong with it
};
// Reads `text` into `top` (made by NewRegistryTop). Lines that cannot be read (not UTF-8, a
// name too long, a text holding a NUL, ...) are passed over, and so are the values of a key
// line that cannot be read; everything readable is kept.
ParseReport ParseRegistry(const QByteArray& text, RegNode& top);

} // namespace zreg
