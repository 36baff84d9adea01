#pragma once

// The embedded record database, on SQLite.
//
// A database named N lives in the folder N below the root folder of the transaction-file
// service: its schema N.dbd (see DbSchema.h) and its data N.db, one SQLite file in WAL mode
// with one table per record type (rowid, the record's bytes, one byte-comparable column per
// key, an index per key on (key, rowid) so that equal keys keep the order of insertion; a key
// that the schema keeps in memory has neither: its entries are held in order by the process,
// see DbMemoryKeys.h, and it answers every key call as a key in the file does). Each
// table is stamped with its record type's layout; a file whose tables hold records of another
// layout than the schema gives is refused (kErrLayout) instead of being read with the wrong
// one, and an empty table of another layout is made again (see DbTables.h).
//
// A task is a caller's handle; each database it opens gets its own SQLite connection, its own
// current record and its own key positions, so another task's reads never move this task's
// position. Calls on one task come from one thread at a time.
//
// Record-type locks: "r" is shared, "w" and "x" are exclusive; locks taken inside a
// transaction are released when it ends or aborts, others by RecFree (which, inside a
// transaction, leaves the lock held to its end). Locks of tasks of one
// thread never conflict with each other. A lock that cannot be granted makes the caller wait
// (asleep) until it can; a read lock held keeps every writer of another thread out, and a
// writer asleep on a record type goes before new readers that hold no lock yet.
//
// Writers: SQLite allows one writer per file, so every database has a writer gate, held by one
// thread at a time from the start of a transaction to its end (a transaction takes the gates of
// all its task's databases at once), from a "w" or "x" lock taken outside a transaction to its
// release, or for the one statement of a write outside a transaction. Writers on different
// databases do not wait for each other.
//
// Waits that could never end: before a thread goes to sleep, the lock manager follows who
// waits for whom; when the threads in the way wait, directly or through others, for this one
// (two writers crossing two databases in opposite orders, a reader that holds a read lock
// while it waits for the writer gate that a writer of the same type holds), the request that
// would close the circle is refused at once with kUnavailable: RecLock, TrBegin and a write
// outside a transaction answer it, and the caller backs out (a read fails, a write aborts its
// transaction), so that the others go on. A thread that holds nothing is never refused.
//
// Durability: transactions commit to the WAL with synchronous=NORMAL: a committed transaction
// survives the process being killed; an operating-system crash or power loss may lose the last
// transactions, never the file's integrity. A commit writes the log and does not wait for the
// disk: the log is copied back into the file by a thread of the database's own (DbCheckpoint.h),
// where the syncs are.
//
// The files are opened through SQLite's "unix-excl" file system: the process holds each open
// database file for itself and keeps the WAL index in its own memory, so reads take no file
// locks. The program runs as a single instance and nothing else opens these files while it has
// them open; once closed they are ordinary SQLite files (the sqlite3 tool can check them).

#include "platform/db/DbChanges.h"
#include "platform/db/DbStatus.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zdb {

using TaskHandle = std::uint32_t;
using TfsHandle = std::uint32_t;
using ErrorCallback = void (*)(int status, const char* text);

// --- transaction-file service: the root folder of the databases ---
int TfsInit(const char* rootFolder, TfsHandle* handle);
int TfsTerm(TfsHandle handle);

// --- tasks and databases ---
int OpenTask(TaskHandle* task);
int CloseTask(TaskHandle task); // closes its databases, rolling back an active transaction
int SetErrorCallback(ErrorCallback callback, TaskHandle task);
// Opens database `name` in the task; mode "s" (shared). Numbers are given from 0 in the order
// of opening.
int Open(const char* name, const char* mode, TaskHandle task);
int CloseDb(TaskHandle task, int dbn);
int Initialize(TaskHandle task, int dbn); // empties every record type
// Empties one file by number: a data file loses its records (and with them their entries in
// every key); a key file holds no records of its own, so emptying it alone changes nothing.
int InitFile(int file, TaskHandle task, int dbn);

// --- locks ---
int RecLock(int recordType, const char* mode, TaskHandle task, int dbn);
int RecFree(int recordType, TaskHandle task, int dbn);
// The number of threads asleep in a lock or writer-gate wait (diagnostics).
int LockWaiters();
// The version of a record type's records in the database: it moves on each time they change
// (a write outside a transaction once it is committed; a transaction that wrote them once it
// ends), never to a number it had before. A reader that finds it where it was may keep what it
// read before: a change made since is readable once the version moves. 0 for an unknown type.
uint64_t TypeVersion(int recordType, TaskHandle task, int dbn);
// The version that the task's latest committed change of the record type's records gave them
// (0 when it committed none): while TypeVersion still answers it, nothing else changed them.
uint64_t CommittedVersion(int recordType, TaskHandle task, int dbn);

// --- committed changes of a record type marked "changes" (DbChanges.h) ---
// The number of the latest change committed to the type's records: a reader that reads the
// position, reads the records and finds the position as it was read them as of that change.
// 0 while a commit of changes is under way, and for a type that keeps none.
uint64_t ChangesPosition(int recordType, TaskHandle task, int dbn);
// Adds `follower` to the type's followers: each change committed from now on is handed to it
// until it is destroyed or left behind (ChangeFollower). kOkay, *position the position it
// follows from (0 while a commit is under way); kErrRecordType for a type that keeps none.
int FollowChanges(int recordType, const std::shared_ptr<ChangeFollower>& follower,
                  uint64_t* position, TaskHandle task, int dbn);

// --- keys: positions are per task and key ---
// A find lands on the first entry of the value (entries of one value are in order of
// insertion); a find that fails leaves the key positioned between the neighbours of the value.
int KeyFind(int key, const void* value, TaskHandle task, int dbn);
// Whether the key holds an entry of the value whose record the task can read (kOkay) or none
// (kNotFound); the task's key positions and current record stay as they are.
int KeyHolds(int key, const void* value, TaskHandle task, int dbn);
int KeyNext(int key, TaskHandle task, int dbn); // from no position: the first entry
int KeyPrev(int key, TaskHandle task, int dbn); // from no position: the last entry
int KeyFirst(int key, TaskHandle task, int dbn);
int KeyLast(int key, TaskHandle task, int dbn);

// --- records: a key call that lands on an entry makes its record current ---
// Reads the current record; with recordType non-zero it must be of that type.
int RecRead(void* record, TaskHandle task, int dbn, int recordType = 0);
int RecFirst(int recordType, TaskHandle task, int dbn); // record order: order of insertion
int RecNext(int recordType, TaskHandle task, int dbn);
int FillNew(int recordType, const void* record, TaskHandle task, int dbn);
int RecWrite(const void* record, TaskHandle task, int dbn); // rewrites the current record
// The id of the current record, and the record of that id made current unread (as the record a
// look-up found; a RecWrite of a record that is gone answers kErrNoCurrent).
int RecCurrentId(int64_t* id, TaskHandle task, int dbn);
int RecSetCurrent(int recordType, int64_t id, TaskHandle task, int dbn);
// RecWrite of a current record the caller holds as stored (`stored`), which is not read again.
int RecWriteOver(const void* stored, const void* record, TaskHandle task, int dbn);
int Delete(TaskHandle task, int dbn); // deletes the current record

// --- transactions: one per task, over every database it has open ---
// A second TrBegin while one is active is refused (kErrTrActive).
int TrBegin(const char* label, TaskHandle task);
// A batch's transaction, for parts that the caller can store again one by one: its marks make
// no savepoints, and a mark rolled back (a part that failed) spoils it: TrEnd then aborts it and
// answers kErrStorage, so that the batch is committed whole or not at all.
int TrBeginWhole(const char* label, TaskHandle task);
int TrEnd(TaskHandle task);
int TrAbort(TaskHandle task);
bool InTransaction(TaskHandle task);
// The label of the task's active transaction ("" when none).
std::string TransactionLabel(TaskHandle task);
// Marks inside the active transaction, for a part of it that must succeed or fail whole:
// SavepointRollback undoes what the task wrote since the latest mark, SavepointRelease keeps
// it; either removes the mark. Marks nest. kErrTrNotActive without a transaction or a mark.
int SavepointBegin(TaskHandle task);
int SavepointRollback(TaskHandle task);
int SavepointRelease(TaskHandle task);

// --- named files kept outside a database ---
// The schema's named files (a data file and the key files of its record type) are kept
// together as that record type's table. A copy of them outside the database's own folder is a
// SQLite file of the same layout, folder/<database name>.db, holding the tables copied there.
// File names resolve through the schema of the task's database; a set of names copies each
// record type they name once. Every copy is whole or nothing: a failure changes neither side.
std::string DataFilePath(const std::string& folder, const std::string& name);
// folder/<name>.dbd: the schema of the database `name` in its folder.
std::string SchemaFilePath(const std::string& folder, const std::string& name);

// How the records of a copy come into the task's database.
enum class CopyMode {
    Replace,      // the type's records become those of the source
    Add,          // the source's records are added; one whose unique key is taken is passed over
    ReplaceIfAny, // Replace when the source holds records of the type; otherwise nothing changes
};
// kOkay when `dataFile` holds the table of every named file, kNotFound when it lacks one (or the
// file is missing).
int FilesExist(const std::vector<std::string>& names, const std::string& dataFile, TaskHandle task,
               int dbn);
// Copies the tables of the named files from `sourceDataFile` into the task's database (keys
// rebuilt), inside the task's transaction or a transaction of its own. kNotFound (nothing
// copied) when Replace finds a table missing from the source; Add and ReplaceIfAny take a
// missing table as an empty one. kErrLayout when the source holds a table in another layout
// than the task's schema gives.
int CopyFilesIn(const std::vector<std::string>& names, const std::string& sourceDataFile,
                CopyMode mode, TaskHandle task, int dbn);
// Writes the tables of the named files from the task's database into `targetDataFile` (made
// when missing), replacing those tables there, in one transaction of the target file.
int CopyFilesOut(const std::vector<std::string>& names, const std::string& targetDataFile,
                 TaskHandle task, int dbn);
// Removes the tables of the named files from `dataFile`.
int RemoveFiles(const std::vector<std::string>& names, const std::string& dataFile, TaskHandle task,
                int dbn);

// --- errors ---
// Shows an engine error to the user at once, in a message box ("ZOVA-CDS", OK).
void DisplayErrorNow(const char* text);

} // namespace zdb
