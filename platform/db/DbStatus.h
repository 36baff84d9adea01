#pragma once

// Status values of the database engine. Callers rely on 0, 2 and 5; every other value is a
// failure. Failures below 0 are errors: they are also reported through the task's error
// callback with a text.

namespace zdb {

enum Status : int {
    kOkay = 0,
    kNotFound = 2,    // no such key value or record; also the end of a key or record scan
    kDuplicate = 3,   // a unique key already holds the value
    kUnavailable = 5, // the lock is held by another task

    kErrTask = -1,         // no such task
    kErrDbNumber = -2,     // no database open under that number in the task
    kErrNoDatabase = -3,   // no database of that name under the root folder
    kErrSchema = -4,       // the schema file is missing or invalid
    kErrRecordType = -5,   // no such record type in the schema
    kErrKey = -6,          // no such key in the schema
    kErrFile = -7,         // no such file number in the schema
    kErrNoCurrent = -8,    // no current record (or not one of the type asked for)
    kErrMode = -9,         // unknown open or lock mode
    kErrTrActive = -10,    // a transaction is already active in the task
    kErrTrNotActive = -11, // no transaction is active in the task
    kErrStorage = -12,     // the storage layer failed (the text says how)
    kErrNotLocked = -13,   // the record type is not locked by the task
    kErrService = -14,     // the transaction-file service is not running, or already running
    kErrAccess = -15,      // a database file or folder cannot be created or opened
    kErrLayout = -16,      // a table holds records stored with another layout than the schema's
};

// "NOTFOUND", "ERR_KEY", ...; "UNKNOWN" for other values.
const char* ErrorName(int status);
// A short English text for the value.
const char* ErrorText(int status);

} // namespace zdb
