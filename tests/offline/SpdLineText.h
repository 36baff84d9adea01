/*
 * Builds one spread order line, column by column, for the tests. A test changes named columns of a
 * valid default line with Set, Text pads and joins them in file order, and Line passes the result
 * through the program's own reader.
 */
#pragma once

// A spread order line as a person writes it, for the spread tests.

#include "offline/OfflineOrderFile.h"

#include <QByteArray>

#include <map>
#include <string>
#include <utility>

// The columns of a spread line as a person writes them, each padded to its width.
struct SpdText {
    // The defaults pass the checks: leg 1 sells the January future and leg 2 buys the February
    // one.
    std::map<std::string, QByteArray> col{
        {"kind", "1"},         {"val", "1"},       {"book", "1"},         {"oc1", "O"},
        {"cu1", "U"},          {"side1", "2"},     {"inst1", "FUTCUR"},   {"sym1", "USDINR"},
        {"exp1", "28JAN2026"}, {"strike1", ""},    {"opt1", ""},          {"price1", ""},
        {"qty", "10"},         {"oc2", "O"},       {"cu2", "U"},          {"side2", "1"},
        {"inst2", "FUTCUR"},   {"sym2", "USDINR"}, {"exp2", "25FEB2026"}, {"strike2", ""},
        {"opt2", ""},          {"price2", ""},     {"qty2", ""},          {"pd", "0.0100"},
        {"pc", "2"},           {"acct", "C001"},   {"part", "P0001"},     {"rem", "R1"},
        {"flag", "0"},         {"ordno", ""},      {"status", ""}};
    // The name must be one that the order table in Text uses; another key stays in the map and is
    // never written out.
    SpdText& Set(const char* name, QByteArray value) {
        col[name] = std::move(value);
        return *this;
    }
    QByteArray Text() const {
        static const std::pair<const char*, int> order[] = {
            {"kind", 13}, {"val", 2},     {"book", 2},  {"oc1", 1},   {"cu1", 1},
            {"side1", 2}, {"inst1", 6},   {"sym1", 10}, {"exp1", 10}, {"strike1", 11},
            {"opt1", 2},  {"price1", 10}, {"qty", 9},   {"oc2", 1},   {"cu2", 1},
            {"side2", 2}, {"inst2", 6},   {"sym2", 10}, {"exp2", 10}, {"strike2", 11},
            {"opt2", 2},  {"price2", 10}, {"qty2", 9},  {"pd", 13},   {"pc", 2},
            {"acct", 10}, {"part", 12},   {"rem", 24},  {"flag", 2},  {"ordno", 16}};
        QByteArray out;
        // A value longer than its column is cut to the width. Thirty columns with their commas
        // take 250 characters and the status 12, 262 in all.
        for (const auto& [name, width] : order)
            out += col.at(name).leftJustified(width, ' ', true) + ',';
        return out + col.at("status").leftJustified(12, ' ', true);
    }
    QByteArray Line() const { return offline::spd::ReadLine(Text()); }
};
