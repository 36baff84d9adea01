#pragma once

// The security list file of the DB snapshot dialog: its "Selected Security List" kept as CSV
// text, a header line and one line per row of the eight column texts (an empty cell as "XX", a
// text holding a comma, a quote or a line end in quotes).
// Reading matches each line again against the local database, so a line becomes a row only
// while its contract, asset or index is known. No widgets: the dialog shows the rows.

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

// One row of the selected list: the market letter, instrument (or "ASSET", "INDEX"), symbol
// (or the asset's or index's name), series, expiry, strike, option type and name, and the
// contract's token (an asset's id, an index's number).
struct SecurityListRow {
    std::array<QString, 8> cells;
    int32_t id = 0;
    bool IsAsset() const { return cells[1] == QLatin1String("ASSET"); }
};

namespace SecurityListFile {

inline constexpr const char* kHeader =
    "Market, Instrument, Symbol, Series, Expiry Date, Strike Price, Option Type, Name\n";

// Writes the rows; false when the file cannot be written, the file as it was before kept.
bool Save(const QString& path, const std::vector<SecurityListRow>& rows);
// The rows of the file whose contract, asset or index the local database knows, each id once;
// false when the file cannot be read. A line of fewer than eight fields is skipped; in a line of
// more (a name saved without quotes) the rest of the line is the name.
bool Load(const QString& path, std::vector<SecurityListRow>* rows);

} // namespace SecurityListFile
