#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <span>

// The program's string table: single-byte texts looked up by their 16-bit id
// (resources/StringIds.h). The texts are declared as data in StringTable.cpp.
namespace StringTable {

struct Entry {
    std::uint16_t id;
    const char* text;
};

// Every entry, in ascending id order.
std::span<const Entry> Entries();

// The text of an id; a null QByteArray when the table has no such id.
QByteArray Load(std::uint16_t id);

// The same as a QString (the texts are Latin-1).
QString LoadString(std::uint16_t id);

} // namespace StringTable
