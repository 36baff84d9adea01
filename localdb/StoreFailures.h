#pragma once

// Storing in the local database that fails (a full drive, a folder that cannot be written):
// why it fails, in words the dealer can act on, and a notice that tells the dealer once when a
// kind of record stops being stored and, once it is stored again, how many were not.

#include <QString>

#include <cstdint>
#include <mutex>

namespace StoreFailures {

// The database folder the cause names ("D:\ZOVACDDB-PLW\"), as the transaction service started
// in it.
void SetDatabaseFolder(const QString& folder);
// Why the database cannot store: "drive D is full: free space on drive D" when its file system
// has no room left, else "the folder D:\ZOVACDDB-PLW\ cannot be written: check drive D".
QString Cause();

} // namespace StoreFailures

class CStoreFailureNotice {
public:
    // `what` names the records in the notice's sentences ("Broadcasts").
    explicit CStoreFailureNotice(QString what) : m_what(std::move(what)) {}

    // One record not stored: the first of a run is told, with the cause, and written to the
    // application log.
    void Failed();
    // One stored: after a run of failures, how many were not stored is told.
    void Stored();
    std::uint64_t NotStored() const;

private:
    const QString m_what;
    mutable std::mutex m_lock; // the count, for stores on several threads
    std::uint64_t m_nNotStored = 0;
};
