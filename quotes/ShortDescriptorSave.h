#pragma once

// The Save step of the Short Descriptor dialog: give, change or remove the short descriptor of
// the selected contract in one market's local database, and say what the dialog shows.

#include <QString>

#include <cstdint>

struct ShortDescSaveResult {
    QString status;           // the status line's text, empty when the database failed
    bool writeName = false;   // the row's name column takes the saved text (empty after removal)
    bool added = false;       // a new name: the application's pick list takes it
    bool refillNames = false; // the names of the market changed
};

// `name` is the text of the descriptor field, `code` the row's market-type code and `token`
// its contract; `slot` the chosen market. The row changes only once the database has answered
// that it stored or removed the name.
ShortDescSaveResult SaveShortDescriptor(const QString& name, int16_t code, int32_t token,
                                        int16_t slot);
