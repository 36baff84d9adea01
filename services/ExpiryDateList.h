#pragma once

#include <QDate>
#include <QList>

// The expiry dates of all contracts in the local database, in ascending order. The local
// database appends them while it fills the expiry lists of the contract dialogs; date fields and
// the calendar pop-up step through them. GUI thread only.
using ExpiryDateList = QList<QDate>;

// The one list of the program.
extern ExpiryDateList gExpiryDateList;
