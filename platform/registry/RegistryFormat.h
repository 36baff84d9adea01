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
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace zreg {

struct RegValue {
    QString name; // as first written; empty for the default value
    std::uint32_t type = 0;
    QString text;            // REG_SZ
    std::uint32_t dword = 0; // REG_DWORD
};

struct RegNode {
    QString name;                 // as created
    std::vector<RegValue> values; // in the order first written
    // By case-folded name, which also gives the enumeration order.
    std::map<QString, std::shared_ptr<RegNode>> children;
    bool deleted = false; // set on a deleted key that an open handle may still hold

    RegValue* findValue(const QString& valueName);
    std::shared_ptr<RegNode> findChild(const QString& childName) const;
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
// Reads `text` into `top` (made by NewRegistryTop). Lines that cannot be read are passed
// over; everything readable is kept.
ParseReport ParseRegistry(const QByteArray& text, RegNode& top);

} // namespace zreg
