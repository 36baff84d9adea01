#include "platform/db/DbEngine.h"
#include "platform/db/DbFollowing.h"

#include "platform/db/DbLocks.h"
#include "platform/db/DbSchema.h"
#include "platform/db/DbTables.h"

#include "platform/fault/FaultInjection.h"
#include "platform/win/MessageBox.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace zdb {
namespace {

// A key position: on the entry (value, rowid), or between entries when a find failed (rowid 0
// sorts before every entry of the value, as rowids start at 1).
struct KeyPos {
    bool valid = false;
    std::string value;
    sqlite3_int64 rowid = 0;
};

struct Stmt {
    sqlite3_stmt* s = nullptr;
    ~Stmt() { sqlite3_finalize(s); }
};

// Rows read ahead by a walk forward (a type's record order, or a key's order): the steps that
// follow are served from them while the walk stands on the last row served and nothing can have
// changed the rows: the type's version is the one read with them (no other task's write of the
// type committed since) and this connection neither wrote them nor undid a write (Touch,
// UndoMemoryKeys).
struct ReadAhead {
    struct Row {
        sqlite3_int64 id = 0;
        sqlite3_int64 order = 0; // where the row stands in the walk's order: its id or arrival
        size_t at = 0, size = 0, keySize = 0; // the record's bytes at `at`, the key value's next
    };
    std::vector<Row> rows;
    std::string bytes;
    size_t next = 0;      // the row the next step serves
    uint64_t version = 0; // the type's version before the rows were read
    int64_t batch = 0;    // rows asked by the last read

    void Drop() {
        rows.clear();
        bytes.clear();
        next = 0;
    }
    // The row the walk stands on, when it was served from here.
    const Row* Served() const {
        return next > 0 && next <= rows.size() ? &rows[next - 1] : nullptr;
    }
    // The rows asked by a read from `row` of records of `size` bytes: one, as a step without
    // rows ahead always read, and more each time a walk goes on past all that was read, up to
    // about 128 KB of them.
    int64_t Asked(sqlite3_int64 row, int size) {
        const Row* last = Served();
        const bool goesOn = last && next == rows.size() && last->id == row;
        const int64_t most = std::max<int64_t>(4, (128 << 10) / std::max(size, 1));
        batch = goesOn ? std::min(batch * 4, most) : 1;
        return batch;
    }
    // A walk that reached the end keeps no memory.
    void Release() {
        Drop();
        std::vector<Row>().swap(rows);
        std::string().swap(bytes);
    }
    void Add(sqlite3_stmt* s, int recColumn, int keyColumn, int orderColumn) {
        Row r;
        r.id = sqlite3_column_int64(s, 0);
        r.order = orderColumn < 0 ? r.id : sqlite3_column_int64(s, orderColumn);
        r.at = bytes.size();
        r.size = static_cast<size_t>(sqlite3_column_bytes(s, recColumn));
        bytes.append(static_cast<const char*>(sqlite3_column_blob(s, recColumn)), r.size);
        if (keyColumn >= 0) {
            r.keySize = static_cast<size_t>(sqlite3_column_bytes(s, keyColumn));
            bytes.append(static_cast<const char*>(sqlite3_column_blob(s, keyColumn)), r.keySize);
        }
        rows.push_back(r);
    }
    // A row read apart from a statement, with the key value it stands at.
    void Add(sqlite3_int64 id, std::string_view record, std::string_view key) {
        rows.push_back({id, id, bytes.size(), record.size(), key.size()});
        bytes.append(record);
        bytes.append(key);
    }
    // The rows of statement s, which stands on its first: that one is served, the rest read
    // ahead (none when a step fails: the next step asks again).
    void ReadOn(sqlite3_stmt* s, int recColumn, int keyColumn, int orderColumn = -1) {
        Add(s, recColumn, keyColumn, orderColumn);
        next = 1;
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW)
            Add(s, recColumn, keyColumn, orderColumn);
        if (rc != SQLITE_DONE) rows.resize(1);
    }
    std::string_view Record(const Row& r) const { return {bytes.data() + r.at, r.size}; }
    std::string_view Key(const Row& r) const { return {bytes.data() + r.at + r.size, r.keySize}; }
};

struct KeyStmts {
    Stmt findEq, holds, sameAfter, after, prev, first, last;
    ReadAhead ahead;
};

struct TypeStmts {
    Stmt read, exists, insert, oldKeys, del, recNext, recAhead, follow, arrival, lastArrival, rows;
    std::vector<std::string> keys; // the key columns an insert binds
    std::vector<std::string>
        rewritten; // the key columns a rewrite encodes (kept for their capacity)
    std::unordered_map<uint64_t, std::unique_ptr<Stmt>> updates; // by the set of keys changed
    ReadAhead ahead;
};

// One database opened by one task: its own SQLite connection and positions.
struct Conn {
    std::shared_ptr<SharedDb> db;
    sqlite3* sql = nullptr;
    bool sqlTxn = false;
    int curType = 0; // 0: no current record
    sqlite3_int64 curRowid = 0;
    // The current record's bytes as the call that made it current saw them, for a RecRead that
    // follows at once; any other call on the task drops them.
    bool cached = false;
    std::string cache;
    // Whether the cache holds the current record as stored in the connection's open transaction
    // (read there, or written there by it): no other connection writes meanwhile, so a rewrite
    // need not read it again until the connection writes or undoes something else. With it, the
    // current record's arrival when the call that made it current read or gave it.
    bool asStored = false;
    bool arrivalKnown = false;
    sqlite3_int64 curArrival = 0;
    std::unordered_map<int, KeyPos> keyPos;
    // Where each type's walk in record order stands: the id (the arrival, for a type walked by
    // arrival) of the record it last served, or of the last current record of a type walked by
    // id.
    std::unordered_map<int, sqlite3_int64> recPos;
    // The arrival the next record of a type walked by arrival takes, counted on from the last
    // one read or given inside the connection's open transaction (no other connection writes
    // meanwhile); emptied when a transaction begins or a write is undone.
    std::unordered_map<int, sqlite3_int64> nextArrival;
    std::unordered_map<int, std::unique_ptr<TypeStmts>> typeStmts;
    std::unordered_map<int, std::unique_ptr<KeyStmts>> keyStmts;
    Stmt begin, commit, savepoint, release, rollbackTo;
    // The task's marks that this connection has made in SQLite: a mark is made on a connection
    // only before the first write after it, so that a part that only reads costs nothing.
    int savepoints = 0;
    // Where each of the connection's marks began in the open transaction's writes logged for the
    // memory keys (the database's MemoryKeyLog: its one writer is this connection meanwhile).
    std::vector<size_t> undoMarks;
    // What the open transaction changed in the record types that keep their changes, handed to
    // their journals when it commits.
    PendingChanges changes;
    // The version that the task's latest committed change of each record type gave it.
    std::unordered_map<int, uint64_t> committed;

    ~Conn() {
        typeStmts.clear();
        keyStmts.clear();
        for (Stmt* st : {&begin, &commit, &savepoint, &release, &rollbackTo}) {
            sqlite3_finalize(st->s);
            st->s = nullptr;
        }
        if (sql) sqlite3_close_v2(sql);
    }
};

struct Task {
    TaskHandle handle = 0;
    ErrorCallback callback = nullptr;
    std::vector<std::unique_ptr<Conn>> dbs; // index = database number; null once closed
    bool inTxn = false;
    bool whole = false;            // a batch's transaction: its marks make no savepoints
    bool spoiled = false;          // a part of a batch's transaction was rolled back
    int savepoints = 0;            // marks open in the transaction
    std::vector<SharedDb*> txnDbs; // the databases of the transaction (kept for its capacity)
    std::string label;
    // The record types the open transaction wrote: their versions move on when it ends.
    std::vector<std::pair<SharedDb*, int>> written;
};

// Registry of tasks and of the transaction-file service. Guarded by gMutex.
std::mutex gMutex;
std::unordered_map<TaskHandle, std::shared_ptr<Task>> gTasks;
TaskHandle gNextTask = 1;
std::string gRoot; // empty while the service is stopped
TfsHandle gTfs = 0;
TfsHandle gNextTfs = 1;
std::unordered_map<std::string, std::weak_ptr<SharedDb>> gShared; // data path -> database

// Every call looks its task up; a thread keeps the tasks it used last, so that the registry's
// mutex is taken only on a miss. Closing a task moves the epoch on, which empties every cache.
std::atomic<uint64_t> gTaskEpoch{0};
struct CachedTask {
    TaskHandle handle = 0;
    uint64_t epoch = 0;
    std::shared_ptr<Task> task;
};
thread_local CachedTask tTasks[4];
thread_local unsigned tNextSlot = 0;

// The task of the handle, or null. Valid for the call: a task is closed only by its own thread.
Task* FindTask(TaskHandle handle) {
    const uint64_t epoch = gTaskEpoch.load(std::memory_order_acquire);
    for (const CachedTask& cached : tTasks)
        if (cached.handle == handle && cached.epoch == epoch && cached.task)
            return cached.task.get();
    std::shared_ptr<Task> task;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        auto it = gTasks.find(handle);
        if (it == gTasks.end()) return nullptr;
        task = it->second;
    }
    tTasks[tNextSlot++ % std::size(tTasks)] = {handle, epoch, task};
    return task.get();
}

int Report(const Task* task, int status, const char* call, const std::string& detail = {}) {
    if (status < 0 && task && task->callback) {
        std::string text = std::string(call) + ": " + ErrorText(status);
        if (!detail.empty()) text += " (" + detail + ")";
        if (task->inTxn) text += " in " + task->label;
        task->callback(status, text.c_str());
    }
    return status;
}

// Looks up task and database number; on failure reports and returns the status.
struct Call {
    Task* task = nullptr;
    Conn* conn = nullptr;
    int status = kOkay;
};

Call Resolve(TaskHandle handle, int dbn, const char* name, bool keepCache = false) {
    Call c;
    c.task = FindTask(handle);
    if (!c.task) {
        c.status = kErrTask;
    } else if (dbn < 0 || dbn >= static_cast<int>(c.task->dbs.size()) ||
               !c.task->dbs[static_cast<size_t>(dbn)]) {
        c.status = Report(c.task, kErrDbNumber, name, "database " + std::to_string(dbn));
    } else {
        c.conn = c.task->dbs[static_cast<size_t>(dbn)].get();
        if (!keepCache) c.conn->cached = false;
    }
    return c;
}

// The statement in `slot`, prepared from text() on its first use: the text is built only then.
template <class Text> sqlite3_stmt* Prepare(Conn& c, Stmt& slot, Text text) {
    if (!slot.s && sqlite3_prepare_v3(c.sql, std::string(text()).c_str(), -1,
                                      SQLITE_PREPARE_PERSISTENT, &slot.s, nullptr) != SQLITE_OK)
        return nullptr;
    return slot.s;
}

TypeStmts& Stmts(Conn& c, int type) {
    auto& p = c.typeStmts[type];
    if (!p) p = std::make_unique<TypeStmts>();
    return *p;
}

KeyStmts& Stmts(Conn& c, const DbKey& key) {
    auto& p = c.keyStmts[key.id];
    if (!p) p = std::make_unique<KeyStmts>();
    return *p;
}

// Runs a prepared statement to its first row. SQLITE_ROW or SQLITE_DONE on success.
int Step(sqlite3_stmt* s) {
    if (fault::ShouldFail("db.step")) return SQLITE_IOERR;
    return sqlite3_step(s);
}

// Runs a statement without parameters or rows, prepared on its first use; false with the
// reason in *error.
bool DbEngineRun(Conn& c, Stmt& slot, const char* text, std::string* error) {
    sqlite3_stmt* s = Prepare(c, slot, [text] { return text; });
    const int rc = s ? sqlite3_step(s) : sqlite3_errcode(c.sql);
    if (s) sqlite3_reset(s);
    if (rc == SQLITE_DONE) return true;
    *error = sqlite3_errmsg(c.sql);
    return false;
}

bool Begin(Conn& c, std::string* error) {
    c.nextArrival.clear();
    return DbEngineRun(c, c.begin, "BEGIN IMMEDIATE", error);
}

// Commits the connection's transaction; false with the reason in *error.
bool Commit(Conn& c, std::string* error) {
    if (fault::ShouldFail("db.commit")) {
        *error = sqlite3_errstr(SQLITE_IOERR);
        return false;
    }
    return DbEngineRun(c, c.commit, "COMMIT", error);
}

struct DbEngineReset {
    sqlite3_stmt* s;
    ~DbEngineReset() {
        if (s) sqlite3_reset(s); // every call binds all the parameters afresh
    }
};

void MakeCurrent(Conn& c, int type, sqlite3_int64 rowid, const void* bytes, int size) {
    c.curType = type;
    c.curRowid = rowid;
    if (!c.db->schema.Record(type)->arrival) c.recPos[type] = rowid;
    c.cached = true;
    c.cache.assign(static_cast<const char*>(bytes), static_cast<size_t>(size));
    c.asStored = c.sqlTxn;
    c.arrivalKnown = false;
}

// The current record's arrival, as the call that made it current read or gave it.
void KnowArrival(Conn& c, sqlite3_int64 arrival) {
    c.curArrival = arrival;
    c.arrivalKnown = true;
}

// Makes the row that statement s stands on current: its id in column 0, its record in `recColumn`.
void MakeCurrent(Conn& c, int type, sqlite3_stmt* s, int recColumn) {
    MakeCurrent(c, type, sqlite3_column_int64(s, 0), sqlite3_column_blob(s, recColumn),
                sqlite3_column_bytes(s, recColumn));
}

uint64_t VersionOf(const Conn& c, int type) {
    const auto it = c.db->versions.find(type);
    return it == c.db->versions.end() ? 0 : it->second.load(std::memory_order_acquire);
}

// Rows are about to be read into `ra`: the version they will be at least as new as.
void StartReadAhead(const Conn& c, int type, ReadAhead& ra) {
    ra.Drop();
    ra.version = VersionOf(c, type);
}

// Serves the next row read ahead: its record becomes current.
const ReadAhead::Row* TakeAhead(Conn& c, int type, ReadAhead& ra) {
    const ReadAhead::Row* row = &ra.rows[ra.next++];
    const std::string_view rec = ra.Record(*row);
    MakeCurrent(c, type, row->id, rec.data(), static_cast<int>(rec.size()));
    return row;
}

// The row after row `at` (and key value `key`, for a key's order) when it was read ahead and is
// still as stored; it is served (made current) and the read-ahead moves past it.
const ReadAhead::Row* ServeAhead(Conn& c, int type, ReadAhead& ra, sqlite3_int64 at,
                                 const std::string* key) {
    const ReadAhead::Row* on = ra.Served();
    if (!on || ra.next >= ra.rows.size() || on->order != at || (key && ra.Key(*on) != *key) ||
        ra.version != VersionOf(c, type))
        return nullptr;
    return TakeAhead(c, type, ra);
}

// This connection writes records of `type`: the rows read ahead of them are dropped, but for a
// rewrite of the row a walk stands on (`row`; 0 for any other write) that leaves its keys as
// they were, which changes none of the rows after it.
void Touch(Conn& c, int type, sqlite3_int64 row = 0) {
    c.asStored = false;
    const auto drop = [row](ReadAhead& ra) {
        const ReadAhead::Row* on = ra.Served();
        if (!row || !on || on->id != row) ra.Drop();
    };
    if (const auto it = c.typeStmts.find(type); it != c.typeStmts.end()) drop(it->second->ahead);
    for (int k : c.db->schema.Record(type)->keys)
        if (const auto it = c.keyStmts.find(k); it != c.keyStmts.end()) drop(it->second->ahead);
}

int OpenConnection(const std::string& path, int flags, sqlite3** out, std::string* error) {
    sqlite3* sql = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &sql, flags | SQLITE_OPEN_NOMUTEX, "unix-excl");
    if (rc == SQLITE_OK) rc = sqlite3_busy_timeout(sql, 10000);
    if (rc == SQLITE_OK && !(flags & SQLITE_OPEN_READONLY)) rc = Exec(sql, kWriterSettings, error);
    if (rc != SQLITE_OK) {
        if (error && error->empty()) *error = sql ? sqlite3_errmsg(sql) : sqlite3_errstr(rc);
        sqlite3_close_v2(sql);
        return rc;
    }
    *out = sql;
    return SQLITE_OK;
}

// Versions are taken from one clock for every database, so that a database opened again never
// gives a number that an earlier one gave.
std::atomic<uint64_t> gVersionClock{0};

// The type's new version (0 for an unknown type).
uint64_t MoveVersion(SharedDb& db, int type) {
    const auto it = db.versions.find(type);
    if (it == db.versions.end()) return 0;
    const uint64_t version = gVersionClock.fetch_add(1, std::memory_order_relaxed) + 1;
    it->second.store(version, std::memory_order_release);
    return version;
}

// The versions of what the task's transaction wrote move on: the change is committed (or
// undone) and readable. `db` null: every database's; else only that one's. A committed change
// leaves its versions with the task's connections.
void MoveWrittenVersions(Task& task, const SharedDb* db = nullptr, bool committed = false) {
    auto& written = task.written;
    for (const auto& [shared, type] : written) {
        if (db && shared != db) continue;
        const uint64_t version = MoveVersion(*shared, type);
        if (!committed) continue;
        for (const auto& c : task.dbs)
            if (c && c->db.get() == shared) c->committed[type] = version;
    }
    written.erase(std::remove_if(written.begin(), written.end(),
                                 [db](const auto& w) { return !db || w.first == db; }),
                  written.end());
}

// --- memory keys ---

// Moves the entries of a record of type `rec` in every built memory key of the type that holds
// it: they join (`join`) or leave. The caller holds the log's mutex.
void MoveEntries(SharedDb& db, const DbRecordType& rec, sqlite3_int64 rowid, const char* record,
                 bool join) {
    std::string value;
    for (const DbKey& key : rec.keyList) {
        if (!key.memory || !key.Holds(record) || !db.memoryKeys.Built(key.id)) continue;
        db.schema.EncodeFromRecord(key, record, &value);
        if (join)
            db.memoryKeys.Insert(key.id, value, rowid);
        else
            db.memoryKeys.Erase(key.id, value, rowid);
    }
}

// A record of a type with memory keys was written: its entries join (`join`) or leave the built
// keys, and the write is logged for a rollback and for the keys built while it is under way.
void MoveMemoryKeys(Conn& c, const DbRecordType& rec, sqlite3_int64 rowid, const void* record,
                    bool join) {
    if (!rec.memoryKeys) return;
    MemoryKeyLog& log = c.db->keyLog;
    std::lock_guard<std::mutex> lock(log.mutex);
    log.open.Add(join ? KeyedWrite::Join : KeyedWrite::Leave, rec.type, rowid, record,
                 static_cast<size_t>(rec.size));
    MoveEntries(*c.db, rec, rowid, static_cast<const char*>(record), join);
}

// Every record of the type went, or its records were written many at once: its memory keys are
// dropped, to be built again from its records when they are next read, and the writes that
// follow are logged from an empty type. The caller holds the log's mutex.
void ClearMemoryKeys(Conn& c, int type) {
    for (const DbKey& key : c.db->schema.Record(type)->keyList)
        if (key.memory) c.db->memoryKeys.Drop(key.id);
    c.db->keyLog.open.Add(KeyedWrite::Clear, type, 0, nullptr, 0);
}

// Undoes the writes logged since `mark`, once SQLite rolled the records back.
void UndoMemoryKeys(Conn& c, size_t mark) {
    c.asStored = false;
    c.nextArrival.clear();
    // What was read ahead may hold what is undone.
    for (auto& entry : c.typeStmts)
        entry.second->ahead.Drop();
    for (auto& entry : c.keyStmts)
        entry.second->ahead.Drop();
    MemoryKeyLog& log = c.db->keyLog;
    std::lock_guard<std::mutex> lock(log.mutex);
    KeyedWrites& open = log.open;
    for (size_t i = open.writes.size(); i-- > mark;) {
        const KeyedWrite& w = open.writes[i];
        const DbRecordType& rec = *c.db->schema.Record(w.type);
        if (w.kind == KeyedWrite::Clear) {
            // The entries cannot be put back: the keys are built again when next read.
            for (const DbKey& key : rec.keyList)
                if (key.memory) c.db->memoryKeys.Drop(key.id);
            continue;
        }
        // A rewrite logged its record's leaving, then its joining: undone in the other order,
        // an entry that it left as it was is erased, then put back.
        MoveEntries(*c.db, rec, w.rowid, open.records.data() + w.at, w.kind == KeyedWrite::Leave);
    }
    open.Truncate(mark);
}

// The number of writes the connection's open transaction logged so far.
size_t LoggedWrites(Conn& c) {
    std::lock_guard<std::mutex> lock(c.db->keyLog.mutex);
    return c.db->keyLog.open.writes.size();
}

// The connection's transaction committed: its logged writes are kept for the builds under way.
void CommitMemoryKeys(Conn& c) {
    MemoryKeyLog& log = c.db->keyLog;
    std::lock_guard<std::mutex> lock(log.mutex);
    log.Commit();
}

// Commits the connection's transaction; the journals of the record types it changed take its
// changes once it is committed (none when it failed). A reader sees no position of theirs while
// the commit is under way.
bool CommitWithChanges(Conn& c, std::string* error) {
    std::vector<ChangeJournal*> journals;
    for (const int type : c.changes.Types())
        if (const auto it = c.db->changes.find(type); it != c.db->changes.end())
            journals.push_back(it->second.get());
    for (ChangeJournal* j : journals)
        j->BeginCommit();
    const bool committed = Commit(c, error);
    for (ChangeJournal* j : journals)
        j->EndCommit(committed ? &c.changes : nullptr);
    c.changes.Clear();
    return committed;
}

// The task's marks that the connection has not made yet, made before its first write after
// them: a part of a transaction that only reads, or writes nothing in this database, costs no
// SQLite savepoint.
int MakeMarks(Task& task, Conn& c, const char* call) {
    if (task.whole) return kOkay;
    std::string error;
    for (; c.savepoints < task.savepoints; ++c.savepoints) {
        if (!DbEngineRun(c, c.savepoint, "SAVEPOINT part", &error))
            return Report(&task, kErrStorage, call, error);
        c.undoMarks.push_back(LoggedWrites(c));
        c.changes.Mark();
    }
    return kOkay;
}

// Runs `body` as a write of records of `types`: inside the task's transaction, or else in one of
// its own under the writer gate. body returns a status; a failing body rolls its own transaction
// back.
template <class Body>
int Write(Task& task, Conn& c, const char* call, std::span<const int> types, Body body) {
    if (task.inTxn) {
        if (const int marked = MakeMarks(task, c, call); marked != kOkay) return marked;
        for (const int type : types) {
            const std::pair<SharedDb*, int> w{c.db.get(), type};
            if (std::find(task.written.begin(), task.written.end(), w) == task.written.end())
                task.written.push_back(w);
        }
        return body();
    }
    if (const int gate = Locks().EnterWrite(c.db.get()); gate != kOkay) return gate;
    struct Leave {
        ~Leave() { Locks().LeaveWrite(); }
    } leave;
    std::string error;
    if (!Begin(c, &error)) return Report(&task, kErrStorage, call, error);
    const int status = body();
    if (status != kOkay) {
        Exec(c.sql, "ROLLBACK", nullptr);
        UndoMemoryKeys(c, 0);
        c.changes.Clear();
        return status;
    }
    if (!CommitWithChanges(c, &error)) {
        Exec(c.sql, "ROLLBACK", nullptr);
        UndoMemoryKeys(c, 0);
        return Report(&task, kErrStorage, call, error);
    }
    CommitMemoryKeys(c);
    for (const int type : types)
        c.committed[type] = MoveVersion(*c.db, type);
    return kOkay;
}

int StorageError(Task& task, Conn& c, const char* call) {
    return Report(&task, kErrStorage, call, sqlite3_errmsg(c.sql));
}

// Builds memory key `key` on its first read, waiting for no writer: from the records as the
// task's connection sees them inside its transaction, or else as committed, read on a connection
// of its own (its own may still be reading at an older moment); then, under the log's mutex,
// the key takes in the writes that the records read may lack (MemoryKeyLog) and joins the built
// keys, which every later write moves.
int ReadyMemoryKey(Task& task, Conn& c, const DbKey& key, const char* call) {
    MemoryKeys& keys = c.db->memoryKeys;
    if (keys.Built(key.id)) return kOkay;
    MemoryKeyLog& log = c.db->keyLog;
    std::uint64_t from;
    {
        std::lock_guard<std::mutex> lock(log.mutex);
        from = log.BeginBuild();
    }
    struct EndBuild {
        MemoryKeyLog& log;
        std::uint64_t from;
        ~EndBuild() {
            std::lock_guard<std::mutex> lock(log.mutex);
            log.EndBuild(from);
        }
    } end{log, from};
    const DbSchema& schema = c.db->schema;
    MemoryKeyEntries entries(static_cast<size_t>(key.encodedSize));
    std::string error;
    if (!sqlite3_get_autocommit(c.sql)) {
        if (!ReadMemoryKey(c.sql, schema, key, &entries)) return StorageError(task, c, call);
    } else {
        sqlite3* sql = nullptr;
        if (OpenConnection(c.db->dataPath, SQLITE_OPEN_READONLY, &sql, &error) != SQLITE_OK)
            return Report(&task, kErrStorage, call, error);
        const bool read = ReadMemoryKey(sql, schema, key, &entries);
        if (!read) error = sqlite3_errmsg(sql);
        sqlite3_close_v2(sql);
        if (!read) return Report(&task, kErrStorage, call, error);
    }
    std::lock_guard<std::mutex> lock(log.mutex);
    // Another reader may have built it meanwhile: the writes since have moved that one.
    if (keys.Built(key.id)) return kOkay;
    std::vector<MemoryKeyChange> changes;
    bool cleared = false;
    std::string value;
    const auto takeIn = [&](const KeyedWrites& written) {
        for (const KeyedWrite& w : written.writes) {
            if (w.type != key.recordType) continue;
            if (w.kind == KeyedWrite::Clear) {
                changes.clear();
                cleared = true;
                continue;
            }
            const char* record = written.records.data() + w.at;
            if (!key.Holds(record)) continue;
            schema.EncodeFromRecord(key, record, &value);
            changes.push_back({value, w.rowid, w.kind == KeyedWrite::Join});
        }
    };
    for (const auto& [number, written] : log.committed)
        if (number > from) takeIn(written);
    takeIn(log.open);
    if (cleared) entries = MemoryKeyEntries(static_cast<size_t>(key.encodedSize));
    keys.Build(key.id, std::move(entries), changes);
    return kOkay;
}

// The arrival after the last of a type's table (null when it is empty), read from its index.
std::string NextArrivalSql(int type) {
    return std::string("(SELECT max(") + kArrivalColumn + ") FROM " + TableName(type) + ") + 1";
}

// The insert of a record of the type with its key columns.
std::string InsertSql(const DbRecordType& rec) {
    std::string cols = "rec", params = "?1";
    int param = 1;
    for (const size_t i : rec.columnKeys) {
        cols += ", " + KeyColumn(rec.keyList[i].id);
        params += ", ?" + std::to_string(++param);
    }
    if (rec.arrival) {
        // The arrival given, or the next after the last.
        cols += std::string(", ") + kArrivalColumn;
        params +=
            ", coalesce(?" + std::to_string(++param) + ", " + NextArrivalSql(rec.type) + ", 1)";
    }
    return "INSERT INTO " + TableName(rec.type) + "(" + cols + ") VALUES(" + params + ")";
}

// The parameter of an insert that takes the record's arrival (null: the next one).
int ArrivalParam(const DbRecordType& rec) {
    return static_cast<int>(rec.columnKeys.size()) + 2;
}

// The arrival after the last of the type's records (1 for an empty table) into *next.
bool NextArrival(Conn& c, int type, sqlite3_int64* next) {
    if (const auto it = c.nextArrival.find(type); it != c.nextArrival.end()) {
        *next = it->second;
        return true;
    }
    sqlite3_stmt* s = Prepare(c, Stmts(c, type).lastArrival,
                              [&] { return "SELECT coalesce(" + NextArrivalSql(type) + ", 1)"; });
    if (!s) return false;
    DbEngineReset reset{s};
    if (Step(s) != SQLITE_ROW) return false;
    *next = sqlite3_column_int64(s, 0);
    c.nextArrival[type] = *next;
    return true;
}

// A record of the type took the arrival `given`: the next one follows it.
void ArrivalTaken(Conn& c, int type, sqlite3_int64 given) {
    if (const auto it = c.nextArrival.find(type); it != c.nextArrival.end())
        it->second = std::max(it->second, given + 1);
}

sqlite3_stmt* InsertStmt(Conn& c, int type, const DbRecordType& rec) {
    return Prepare(c, Stmts(c, type).insert, [&] { return InsertSql(rec); });
}

// Binds the record and its key columns to parameters 1..n+1 of an insert or update, the columns
// encoded into *keys (whose strings are reused from one record to the next). True when the type
// also has keys kept in memory.
bool BindRecord(sqlite3_stmt* s, const DbSchema& schema, const DbRecordType& rec,
                const void* record, std::vector<std::string>* keys) {
    sqlite3_bind_blob(s, 1, record, rec.size, SQLITE_STATIC);
    const size_t n = rec.columnKeys.size();
    keys->resize(n);
    for (size_t i = 0; i < n; ++i)
        schema.EncodeFromRecord(rec.keyList[rec.columnKeys[i]], record, &(*keys)[i]);
    for (size_t i = 0; i < n; ++i)
        sqlite3_bind_blob(s, static_cast<int>(i) + 2, (*keys)[i].data(),
                          static_cast<int>((*keys)[i].size()), SQLITE_STATIC);
    return rec.memoryKeys;
}

bool IsUniqueViolation(sqlite3* sql) {
    return sqlite3_extended_errcode(sql) == SQLITE_CONSTRAINT_UNIQUE;
}

// Positions key `key` by a query that answers (rowid, key) or nothing.
int StepKey(Task& task, Conn& c, const DbKey& key, sqlite3_stmt* s, const char* call) {
    if (!s) return StorageError(task, c, call);
    DbEngineReset reset{s};
    const int rc = Step(s);
    KeyPos& pos = c.keyPos[key.id];
    if (rc == SQLITE_DONE) {
        pos.valid = false; // past the end: the next step starts from the other end
        return kNotFound;
    }
    if (rc != SQLITE_ROW) return StorageError(task, c, call);
    pos.valid = true;
    pos.rowid = sqlite3_column_int64(s, 0);
    pos.value.assign(static_cast<const char*>(sqlite3_column_blob(s, 1)),
                     static_cast<size_t>(sqlite3_column_bytes(s, 1)));
    MakeCurrent(c, key.recordType, s, 2);
    return kOkay;
}

// Lands memory key `key` on the entry `e` (when `found`), reading its record: an entry whose
// record this connection cannot see yet (another task's transaction is writing it) is passed
// over in the direction of the walk. With `value`, only an entry of that value will do.
int LandMemoryKey(Task& task, Conn& c, const DbKey& key, bool found, MemoryEntry& e, bool forward,
                  const std::string* value, const char* call) {
    while (found && (!value || e.first == *value)) {
        sqlite3_stmt* s = Prepare(c, Stmts(c, key.recordType).read, [&] {
            return "SELECT rec FROM " + TableName(key.recordType) + " WHERE id = ?1";
        });
        if (!s) return StorageError(task, c, call);
        DbEngineReset reset{s};
        sqlite3_bind_int64(s, 1, e.second);
        const int rc = Step(s);
        if (rc == SQLITE_ROW) {
            KeyPos& pos = c.keyPos[key.id];
            pos.valid = true;
            pos.value = e.first;
            pos.rowid = e.second;
            MakeCurrent(c, key.recordType, e.second, sqlite3_column_blob(s, 0),
                        sqlite3_column_bytes(s, 0));
            return kOkay;
        }
        if (rc != SQLITE_DONE) return StorageError(task, c, call);
        found = c.db->memoryKeys.Step(key.id, e.first, e.second, forward, &e);
    }
    KeyPos& pos = c.keyPos[key.id];
    pos.valid = value != nullptr; // a find that fails stands between the neighbours of the value
    pos.value = value ? *value : std::string();
    pos.rowid = 0;
    return kNotFound;
}

const DbKey* KeyOf(Task& task, Conn& c, int key, const char* call) {
    const DbKey* k = c.db->schema.Key(key);
    if (!k) Report(&task, kErrKey, call, "key " + std::to_string(key));
    return k;
}

int KeyScanEnd(int keyConst, TaskHandle handle, int dbn, bool first, const char* call) {
    Call r = Resolve(handle, dbn, call);
    if (!r.conn) return r.status;
    const DbKey* key = KeyOf(*r.task, *r.conn, keyConst, call);
    if (!key) return kErrKey;
    if (key->memory) {
        if (const int ready = ReadyMemoryKey(*r.task, *r.conn, *key, call); ready != kOkay)
            return ready;
        MemoryEntry e;
        const bool found = r.conn->db->memoryKeys.End(key->id, first, &e);
        return LandMemoryKey(*r.task, *r.conn, *key, found, e, first, nullptr, call);
    }
    KeyStmts& ks = Stmts(*r.conn, *key);
    sqlite3_stmt* s = Prepare(*r.conn, first ? ks.first : ks.last, [&] {
        const std::string col = KeyColumn(key->id);
        return "SELECT id, " + col + ", rec FROM " + TableName(key->recordType) + " ORDER BY " +
               col + (first ? ", id LIMIT 1" : " DESC, id DESC LIMIT 1");
    });
    return StepKey(*r.task, *r.conn, *key, s, call);
}

// Stands a step forward on the row it served; with none, the walk is past the end: it keeps no
// memory, and the next step starts from the other end.
int LandAhead(ReadAhead& ra, const ReadAhead::Row* row, KeyPos& pos) {
    if (!row) {
        ra.Release();
        pos.valid = false;
        pos.rowid = 0;
        return kNotFound;
    }
    pos.valid = true;
    pos.value = ra.Key(*row);
    pos.rowid = row->id;
    return kOkay;
}

// A step forward along a key in the file, from the position `pos`: the entries after it among
// the equal values, then those of the values after it, each found by the index in its order
// (a row-value comparison would scan every equal key before the position, making a walk along a
// key shared by many records quadratic, and one query of both in key order would sort them).
// They are read ahead together, in one read of the database, and the first is landed on.
int KeyStepForward(Task& task, Conn& c, const DbKey& key, KeyStmts& ks, KeyPos& pos,
                   const char* call) {
    ReadAhead& ra = ks.ahead;
    const ReadAhead::Row* row = ServeAhead(c, key.recordType, ra, pos.rowid, &pos.value);
    if (!row) {
        const std::string from = "SELECT id, " + KeyColumn(key.id) + ", rec FROM " +
                                 TableName(key.recordType) + " WHERE " + KeyColumn(key.id);
        // An indexed unique key has no other entry of the value of a position on an entry.
        const bool equals = !key.unique || key.spare || pos.rowid == 0;
        sqlite3_stmt* same =
            equals ? Prepare(c, ks.sameAfter,
                             [&] { return from + " = ?1 AND id > ?2 ORDER BY id LIMIT ?3"; })
                   : nullptr;
        sqlite3_stmt* after = Prepare(c, ks.after, [&] {
            return from + " > ?1 ORDER BY " + KeyColumn(key.id) + ", id LIMIT ?2";
        });
        if ((equals && !same) || !after) return StorageError(task, c, call);
        DbEngineReset resetSame{same}, resetAfter{after}; // both read one state of the file
        const std::string value = pos.value;
        const int64_t asked = ra.Asked(pos.rowid, c.db->schema.Record(key.recordType)->size);
        StartReadAhead(c, key.recordType, ra);
        if (equals) {
            sqlite3_bind_blob(same, 1, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
            sqlite3_bind_int64(same, 2, pos.rowid);
            sqlite3_bind_int64(same, 3, asked);
        }
        // Either query failing at once fails the step; one that fails after some rows leaves
        // those, and the step after them asks again.
        const auto read = [&](sqlite3_stmt* s) {
            int rc = Step(s);
            if (rc != SQLITE_ROW && rc != SQLITE_DONE) return false;
            for (; rc == SQLITE_ROW; rc = sqlite3_step(s))
                ra.Add(s, 2, 1, -1);
            return rc == SQLITE_DONE;
        };
        bool whole = !equals || read(same);
        if (!whole && ra.rows.empty()) return StorageError(task, c, call);
        const int64_t left = asked - static_cast<int64_t>(ra.rows.size());
        if (whole && left > 0) {
            sqlite3_bind_blob(after, 1, value.data(), static_cast<int>(value.size()),
                              SQLITE_STATIC);
            sqlite3_bind_int64(after, 2, left);
            const size_t before = ra.rows.size();
            whole = read(after);
            if (!whole && ra.rows.size() == before) {
                ra.Drop();
                return StorageError(task, c, call);
            }
        }
        row = ra.rows.empty() ? nullptr : TakeAhead(c, key.recordType, ra);
    }
    return LandAhead(ra, row, pos);
}

// The records of the entries of a key kept in memory, read ahead in the entries' order; an entry
// whose record this connection cannot see yet (another task's transaction is writing it) is
// passed over. Entries that lie close together by row, as the entries of one value do, have
// their records read in one read of the table's rows between them; others one by one.
bool ReadEntriesAhead(Conn& c, const DbKey& key, const std::vector<MemoryEntry>& entries,
                      ReadAhead& ra) {
    std::vector<sqlite3_int64> ids;
    for (const MemoryEntry& e : entries)
        ids.push_back(e.second);
    // Entries in the order of their rows (those of one value) take their records as the read
    // meets them.
    const bool inRowOrder = std::is_sorted(ids.begin(), ids.end());
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    size_t next = 0; // the entry a read in row order fills next
    // The records found, by id, in the order of `ids`.
    std::vector<std::pair<sqlite3_int64, size_t>> found;
    std::string records;
    const auto keep = [&](sqlite3_stmt* s) {
        const sqlite3_int64 id = sqlite3_column_int64(s, 0);
        if (inRowOrder) {
            for (; next < entries.size() && entries[next].second < id; ++next) {
            }
            for (; next < entries.size() && entries[next].second == id; ++next)
                ra.Add(id,
                       std::string_view(static_cast<const char*>(sqlite3_column_blob(s, 1)),
                                        static_cast<size_t>(sqlite3_column_bytes(s, 1))),
                       entries[next].first);
            return;
        }
        if (!std::binary_search(ids.begin(), ids.end(), id)) return;
        found.emplace_back(id, records.size());
        records.append(static_cast<const char*>(sqlite3_column_blob(s, 1)),
                       static_cast<size_t>(sqlite3_column_bytes(s, 1)));
    };
    TypeStmts& ts = Stmts(c, key.recordType);
    constexpr sqlite3_int64 kRowsPerEntry = 16; // rows a read between them may pass per entry
    if (ids.back() - ids.front() < kRowsPerEntry * static_cast<sqlite3_int64>(ids.size())) {
        sqlite3_stmt* s = Prepare(c, ts.rows, [&] {
            return "SELECT id, rec FROM " + TableName(key.recordType) +
                   " WHERE id >= ?1 AND id <= ?2 ORDER BY id";
        });
        if (!s) return false;
        DbEngineReset reset{s};
        sqlite3_bind_int64(s, 1, ids.front());
        sqlite3_bind_int64(s, 2, ids.back());
        int rc;
        for (rc = Step(s); rc == SQLITE_ROW; rc = sqlite3_step(s))
            keep(s);
        if (rc != SQLITE_DONE) return false;
        if (inRowOrder) return true;
    } else {
        sqlite3_stmt* s = Prepare(c, ts.read, [&] {
            return "SELECT rec FROM " + TableName(key.recordType) + " WHERE id = ?1";
        });
        if (!s) return false;
        for (const sqlite3_int64 id : ids) {
            DbEngineReset reset{s};
            sqlite3_bind_int64(s, 1, id);
            const int rc = Step(s);
            if (rc == SQLITE_DONE) continue;
            if (rc != SQLITE_ROW) return false;
            found.emplace_back(id, records.size());
            records.append(static_cast<const char*>(sqlite3_column_blob(s, 0)),
                           static_cast<size_t>(sqlite3_column_bytes(s, 0)));
        }
    }
    for (const MemoryEntry& e : entries) {
        const auto at = std::lower_bound(found.begin(), found.end(),
                                         std::pair<sqlite3_int64, size_t>(e.second, 0));
        if (at == found.end() || at->first != e.second) continue;
        const size_t end = at + 1 == found.end() ? records.size() : (at + 1)->second;
        ra.Add(e.second, std::string_view(records).substr(at->second, end - at->second), e.first);
    }
    return true;
}

// A step forward along a key kept in memory, from the position `pos`: the entries after it are
// taken from the key together and their records read ahead (ReadEntriesAhead), so that a walk
// along many entries costs about the same for each however many the key holds; the first is
// landed on.
int MemoryKeyStepForward(Task& task, Conn& c, const DbKey& key, KeyPos& pos, const char* call) {
    ReadAhead& ra = Stmts(c, key).ahead;
    const ReadAhead::Row* row = ServeAhead(c, key.recordType, ra, pos.rowid, &pos.value);
    if (!row) {
        const int64_t asked = ra.Asked(pos.rowid, c.db->schema.Record(key.recordType)->size);
        StartReadAhead(c, key.recordType, ra);
        std::vector<MemoryEntry> entries;
        MemoryEntry from{pos.value, pos.rowid};
        // Entries whose records cannot be seen yet are passed over, a batch after another.
        while (ra.rows.empty()) {
            entries.clear();
            c.db->memoryKeys.Following(key.id, from.first, from.second, false,
                                       static_cast<size_t>(asked), &entries);
            if (entries.empty()) break;
            if (!ReadEntriesAhead(c, key, entries, ra)) {
                ra.Drop();
                return StorageError(task, c, call);
            }
            from = entries.back();
        }
        row = ra.rows.empty() ? nullptr : TakeAhead(c, key.recordType, ra);
    }
    return LandAhead(ra, row, pos);
}

int KeyStep(int keyConst, TaskHandle handle, int dbn, bool forward, const char* call) {
    Call r = Resolve(handle, dbn, call);
    if (!r.conn) return r.status;
    const DbKey* key = KeyOf(*r.task, *r.conn, keyConst, call);
    if (!key) return kErrKey;
    KeyPos& pos = r.conn->keyPos[key->id];
    if (!pos.valid) return KeyScanEnd(keyConst, handle, dbn, forward, call);
    if (key->memory)
        if (const int ready = ReadyMemoryKey(*r.task, *r.conn, *key, call); ready != kOkay)
            return ready;
    if (key->memory && forward) return MemoryKeyStepForward(*r.task, *r.conn, *key, pos, call);
    if (key->memory) {
        MemoryEntry e;
        const bool found = r.conn->db->memoryKeys.Step(key->id, pos.value, pos.rowid, false, &e);
        return LandMemoryKey(*r.task, *r.conn, *key, found, e, false, nullptr, call);
    }
    KeyStmts& ks = Stmts(*r.conn, *key);
    if (forward) return KeyStepForward(*r.task, *r.conn, *key, ks, pos, call);
    sqlite3_stmt* s = Prepare(*r.conn, ks.prev, [&] {
        // The entry before among the equal keys, and the last of the key before, each found by
        // the index: a row-value comparison would scan every equal key before the position,
        // making a walk along a key shared by many records quadratic.
        const std::string col = KeyColumn(key->id);
        const std::string from = "SELECT id, " + col + ", rec FROM " + TableName(key->recordType);
        return "SELECT id, " + col + ", rec FROM (SELECT * FROM (" + from + " WHERE " + col +
               " = ?1 AND id < ?2 ORDER BY id DESC LIMIT 1) UNION ALL SELECT * FROM (" + from +
               " WHERE " + col + " < ?1 ORDER BY " + col + " DESC, id DESC LIMIT 1)) ORDER BY " +
               col + " DESC, id DESC LIMIT 1";
    });
    if (!s) return StorageError(*r.task, *r.conn, call);
    const std::string value = pos.value; // StepKey overwrites the position
    sqlite3_bind_blob(s, 1, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
    sqlite3_bind_int64(s, 2, pos.rowid);
    return StepKey(*r.task, *r.conn, *key, s, call);
}

// Deletes every record of the types, inside the task's transaction or one of its own.
int EmptyTypes(Task& task, Conn& c, const std::vector<int>& types, const char* call) {
    return Write(task, c, call, types, [&] {
        for (int type : types) {
            const std::string sql = "DELETE FROM " + TableName(type);
            std::string error;
            if (Exec(c.sql, sql.c_str(), &error) != SQLITE_OK)
                return Report(&task, kErrStorage, call, error);
            if (c.curType == type) c.curType = 0;
            c.nextArrival.erase(type);
            Touch(c, type);
            if (c.db->schema.Record(type)->memoryKeys) {
                std::lock_guard<std::mutex> lock(c.db->keyLog.mutex);
                ClearMemoryKeys(c, type);
            }
            if (c.db->schema.Record(type)->changes) c.changes.Reset(type);
        }
        return static_cast<int>(kOkay);
    });
}

} // namespace

// ---------------------------------------------------------------------------------------------

const char* ErrorName(int status) {
    switch (status) {
    case kOkay:
        return "OKAY";
    case kNotFound:
        return "NOTFOUND";
    case kDuplicate:
        return "DUPLICATE";
    case kUnavailable:
        return "UNAVAIL";
    case kErrTask:
        return "ERR_TASK";
    case kErrDbNumber:
        return "ERR_DBN";
    case kErrNoDatabase:
        return "ERR_NODB";
    case kErrSchema:
        return "ERR_SCHEMA";
    case kErrRecordType:
        return "ERR_RECTYPE";
    case kErrKey:
        return "ERR_KEY";
    case kErrFile:
        return "ERR_FILE";
    case kErrNoCurrent:
        return "ERR_NOCR";
    case kErrMode:
        return "ERR_MODE";
    case kErrTrActive:
        return "ERR_TRACTIVE";
    case kErrTrNotActive:
        return "ERR_TRNOTACT";
    case kErrStorage:
        return "ERR_STORAGE";
    case kErrNotLocked:
        return "ERR_NOTLOCKED";
    case kErrService:
        return "ERR_SERVICE";
    case kErrAccess:
        return "ERR_ACCESS";
    case kErrLayout:
        return "ERR_LAYOUT";
    default:
        return "UNKNOWN";
    }
}

const char* ErrorText(int status) {
    switch (status) {
    case kOkay:
        return "success";
    case kNotFound:
        return "key value or record not found";
    case kDuplicate:
        return "duplicate value of a unique key";
    case kUnavailable:
        return "record type locked by another task";
    case kErrTask:
        return "invalid task";
    case kErrDbNumber:
        return "database not open in this task";
    case kErrNoDatabase:
        return "no such database under the root folder";
    case kErrSchema:
        return "schema file missing or invalid";
    case kErrRecordType:
        return "invalid record type";
    case kErrKey:
        return "invalid key";
    case kErrFile:
        return "invalid file number";
    case kErrNoCurrent:
        return "no current record";
    case kErrMode:
        return "invalid mode";
    case kErrTrActive:
        return "transaction already active";
    case kErrTrNotActive:
        return "no transaction active";
    case kErrStorage:
        return "storage failure";
    case kErrNotLocked:
        return "record type not locked by this task";
    case kErrService:
        return "transaction-file service not running or already running";
    case kErrAccess:
        return "cannot open or create the database file";
    case kErrLayout:
        return "records stored with another layout than the schema gives";
    default:
        return "unknown status";
    }
}

void DisplayErrorNow(const char* text) {
    win::MessageBox(0, QString::fromLocal8Bit(text), QStringLiteral("ZOVA-CDS"), win::MB_OK);
}

// --- service -----------------------------------------------------------------------------------

int TfsInit(const char* rootFolder, TfsHandle* handle) {
    std::lock_guard<std::mutex> lock(gMutex);
    if (!gRoot.empty()) return kErrService;
    std::error_code ec;
    if (!rootFolder || !fs::is_directory(rootFolder, ec)) return kErrAccess;
    gRoot = rootFolder;
    gTfs = gNextTfs++;
    if (handle) *handle = gTfs;
    return kOkay;
}

int TfsTerm(TfsHandle handle) {
    std::lock_guard<std::mutex> lock(gMutex);
    if (gRoot.empty() || handle != gTfs) return kErrService;
    gRoot.clear();
    gTfs = 0;
    return kOkay;
}

// --- tasks ---------------------------------------------------------------------------------------

int OpenTask(TaskHandle* task) {
    if (!task) return kErrTask;
    auto t = std::make_shared<Task>();
    std::lock_guard<std::mutex> lock(gMutex);
    t->handle = gNextTask++;
    gTasks[t->handle] = t;
    *task = t->handle;
    return kOkay;
}

int SetErrorCallback(ErrorCallback callback, TaskHandle handle) {
    auto task = FindTask(handle);
    if (!task) return kErrTask;
    task->callback = callback;
    return kOkay;
}

int CloseTask(TaskHandle handle) {
    auto task = FindTask(handle);
    if (!task) return kErrTask;
    for (size_t i = 0; i < task->dbs.size(); ++i)
        if (task->dbs[i]) CloseDb(handle, static_cast<int>(i));
    if (task->inTxn) {
        task->inTxn = false;
        Locks().EndTransaction(handle, {}); // its databases released their locks as they closed
    }
    std::lock_guard<std::mutex> lock(gMutex);
    gTasks.erase(handle);
    gTaskEpoch.fetch_add(1, std::memory_order_release);
    return kOkay;
}

namespace {

// The database `name` under the service's root, opened (and its tables made) by the first task
// that opens it. Called with gMutex held; on failure answers the status and its detail.
int SharedDatabase(const char* name, std::shared_ptr<SharedDb>* out, std::string* detail) {
    if (gRoot.empty()) return kErrService;
    const fs::path folder = fs::path(gRoot) / name;
    const std::string dataPath = DataFilePath(folder.string(), name);
    if ((*out = gShared[dataPath].lock())) return kOkay;
    gShared.erase(dataPath);
    auto fresh = std::make_shared<SharedDb>();
    fresh->name = name;
    fresh->dataPath = dataPath;
    std::string error;
    const std::string schemaPath = SchemaFilePath(folder.string(), name);
    std::error_code ec;
    if (!fs::exists(schemaPath, ec)) {
        *detail = name;
        return kErrNoDatabase;
    }
    if (!fresh->schema.Load(schemaPath, &error)) {
        *detail = schemaPath + ": " + error;
        return kErrSchema;
    }
    for (const auto& [type, record] : fresh->schema.Records()) {
        fresh->versions[type];
        if (record.changes)
            fresh->changes[type] = std::make_unique<ChangeJournal>(type, size_t(record.size));
    }
    sqlite3* sql = nullptr;
    if (OpenConnection(dataPath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &sql, &error) !=
        SQLITE_OK) {
        *detail = dataPath + ": " + error;
        return kErrAccess;
    }
    const int prepared = PrepareTables(sql, fresh->schema, dataPath, detail);
    sqlite3_close_v2(sql);
    if (prepared != kOkay) return prepared;
    fresh->checkpointer = std::make_unique<Checkpointer>(dataPath);
    gShared[dataPath] = fresh;
    *out = fresh;
    return kOkay;
}

} // namespace

int Open(const char* name, const char* mode, TaskHandle handle) {
    auto task = FindTask(handle);
    if (!task) return kErrTask;
    if (!mode || std::strcmp(mode, "s") != 0)
        return Report(task, kErrMode, "Open", mode ? mode : "");
    if (!name || !*name || std::strpbrk(name, "/\\") || std::strcmp(name, "..") == 0)
        return Report(task, kErrNoDatabase, "Open", name ? name : "");
    if (task->inTxn) return Report(task, kErrTrActive, "Open");

    std::shared_ptr<SharedDb> db;
    int status = kOkay;
    std::string detail;
    {
        // A failure is reported once the registry is unlocked: the callback may call the
        // engine, or show a message box and wait for a thread that calls it.
        std::lock_guard<std::mutex> lock(gMutex);
        status = SharedDatabase(name, &db, &detail);
    }
    if (status != kOkay) return Report(task, status, "Open", detail);
    auto conn = std::make_unique<Conn>();
    conn->db = db;
    std::string error;
    if (OpenConnection(db->dataPath, SQLITE_OPEN_READWRITE, &conn->sql, &error) != SQLITE_OK)
        return Report(task, kErrAccess, "Open", db->dataPath + ": " + error);
    db->checkpointer->Attach(conn->sql);
    task->dbs.push_back(std::move(conn));
    return kOkay;
}

int CloseDb(TaskHandle handle, int dbn) {
    Call r = Resolve(handle, dbn, "CloseDb");
    if (!r.conn) return r.status;
    if (r.conn->sqlTxn) {
        Exec(r.conn->sql, "ROLLBACK", nullptr);
        UndoMemoryKeys(*r.conn, 0);
        r.conn->changes.Clear();
        r.conn->sqlTxn = false;
    }
    SharedDb* db = r.conn->db.get();
    MoveWrittenVersions(*r.task, db);
    Locks().ReleaseAll(handle, db);
    auto& txnDbs = r.task->txnDbs; // a transaction goes on without it
    txnDbs.erase(std::remove(txnDbs.begin(), txnDbs.end(), db), txnDbs.end());
    r.task->dbs[static_cast<size_t>(dbn)].reset(); // the database goes with its last task
    return kOkay;
}

int Initialize(TaskHandle handle, int dbn) {
    Call r = Resolve(handle, dbn, "Initialize");
    if (!r.conn) return r.status;
    std::vector<int> types;
    for (const auto& entry : r.conn->db->schema.Records())
        types.push_back(entry.first);
    return EmptyTypes(*r.task, *r.conn, types, "Initialize");
}

int InitFile(int file, TaskHandle handle, int dbn) {
    Call r = Resolve(handle, dbn, "InitFile");
    if (!r.conn) return r.status;
    const DbFile* f = r.conn->db->schema.File(file);
    if (!f) return Report(r.task, kErrFile, "InitFile", "file " + std::to_string(file));
    if (f->key) return kOkay;
    return EmptyTypes(*r.task, *r.conn, {f->recordType}, "InitFile");
}

// --- locks ---------------------------------------------------------------------------------------

int RecLock(int recordType, const char* mode, TaskHandle handle, int dbn) {
    Call r = Resolve(handle, dbn, "RecLock");
    if (!r.conn) return r.status;
    if (!r.conn->db->schema.Record(recordType))
        return Report(r.task, kErrRecordType, "RecLock", std::to_string(recordType));
    LockMode m;
    if (mode && std::strcmp(mode, "r") == 0)
        m = LockMode::Read;
    else if (mode && (std::strcmp(mode, "w") == 0 || std::strcmp(mode, "x") == 0))
        m = LockMode::Write;
    else
        return Report(r.task, kErrMode, "RecLock", mode ? mode : "");
    return Locks().Lock(handle, r.conn->db.get(), recordType, m, r.task->inTxn);
}

int RecFree(int recordType, TaskHandle handle, int dbn) {
    Call r = Resolve(handle, dbn, "RecFree");
    if (!r.conn) return r.status;
    if (!r.conn->db->schema.Record(recordType))
        return Report(r.task, kErrRecordType, "RecFree", std::to_string(recordType));
    if (!Locks().Free(handle, r.conn->db.get(), recordType))
        return Report(r.task, kErrNotLocked, "RecFree", std::to_string(recordType));
    return kOkay;
}

int LockWaiters() {
    return Locks().Waiters();
}

uint64_t TypeVersion(int recordType, TaskHandle handle, int dbn) {
    Call r = Resolve(handle, dbn, "TypeVersion", true);
    if (!r.conn) return 0;
    const auto it = r.conn->db->versions.find(recordType);
    return it == r.conn->db->versions.end() ? 0 : it->second.load(std::memory_order_acquire);
}

uint64_t ChangesPosition(int recordType, TaskHandle handle, int dbn) {
    Call r = Resolve(handle, dbn, "ChangesPosition", true);
    if (!r.conn) return 0;
    const auto it = r.conn->db->changes.find(recordType);
    return it == r.conn->db->changes.end() ? 0 : it->second->Position();
}

int FollowChanges(int recordType, const std::shared_ptr<ChangeFollower>& follower,
                  uint64_t* position, TaskHandle handle, int dbn) {
    Call r = Resolve(handle, dbn, "FollowChanges", true);
    if (!r.conn) return r.status;
    const auto it = r.conn->db->changes.find(recordType);
    if (it == r.conn->db->changes.end())
        return Report(r.task, kErrRecordType, "FollowChanges", std::to_string(recordType));
    *position = it->second->Follow(follower);
    return kOkay;
}

uint64_t CommittedVersion(int recordType, TaskHandle handle, int dbn) {
    Call r = Resolve(handle, dbn, "CommittedVersion", true);
    if (!r.conn) return 0;
    const auto it = r.conn->committed.find(recordType);
    return it == r.conn->committed.end() ? 0 : it->second;
}

// --- keys ----------------------------------------------------------------------------------------

int KeyFind(int keyConst, const void* value, TaskHandle handle, int dbn) {
    Call r = Resolve(handle, dbn, "KeyFind");
    if (!r.conn) return r.status;
    const DbKey* key = KeyOf(*r.task, *r.conn, keyConst, "KeyFind");
    if (!key) return kErrKey;
    Conn& c = *r.conn;
    const std::string encoded = c.db->schema.EncodeFromValue(*key, value);
    if (key->memory) {
        if (const int ready = ReadyMemoryKey(*r.task, c, *key, "KeyFind"); ready != kOkay)
            return ready;
        MemoryEntry e;
        const bool found = c.db->memoryKeys.Seek(key->id, encoded, 0, true, &e);
        return LandMemoryKey(*r.task, c, *key, found, e, true, &encoded, "KeyFind");
    }
    // A record of a type walked by arrival is read with its arrival, for a rewrite that renews it.
    const bool arrival = c.db->schema.Record(key->recordType)->arrival;
    sqlite3_stmt* s = Prepare(c, Stmts(c, *key).findEq, [&] {
        const std::string col = KeyColumn(key->id);
        return "SELECT id, rec" + std::string(arrival ? ", " : "") +
               (arrival ? kArrivalColumn : "") + " FROM " + TableName(key->recordType) + " WHERE " +
               col + " = ?1 ORDER BY " + col + ", id LIMIT 1";
    });
    if (!s) return StorageError(*r.task, c, "KeyFind");
    DbEngineReset reset{s};
    sqlite3_bind_blob(s, 1, encoded.data(), static_cast<int>(encoded.size()), SQLITE_STATIC);
    const int rc = Step(s);
    KeyPos& pos = c.keyPos[key->id];
    pos.valid = true;
    pos.value = encoded;
    if (rc == SQLITE_DONE) {
        pos.rowid = 0;
        return kNotFound;
    }
    if (rc != SQLITE_ROW) {
        pos.valid = false;
        return StorageError(*r.task, c, "KeyFind");
    }
    pos.rowid = sqlite3_column_int64(s, 0);
    MakeCurrent(c, key->recordType, s, 1);
    if (arrival) KnowArrival(c, sqlite3_column_int64(s, 2));
    return kOkay;
}

int KeyHolds(int keyConst, const void* value, TaskHandle handle, int dbn) {
    Call r = Resolve(handle, dbn, "KeyHolds", true);
    if (!r.conn) return r.status;
    const DbKey* key = KeyOf(*r.task, *r.conn, keyConst, "KeyHolds");
    if (!key) return kErrKey;
    Conn& c = *r.conn;
    const std::string encoded = c.db->schema.EncodeFromValue(*key, value);
    const auto answer = [&](sqlite3_stmt* s, sqlite3_int64 rowid) {
        if (!s) return StorageError(*r.task, c, "KeyHolds");
        DbEngineReset reset{s};
        if (key->memory)
            sqlite3_bind_int64(s, 1, rowid);
        else
            sqlite3_bind_blob(s, 1, encoded.data(), static_cast<int>(encoded.size()),
                              SQLITE_STATIC);
        const int rc = Step(s);
        if (rc == SQLITE_ROW) return static_cast<int>(kOkay);
        return rc == SQLITE_DONE ? static_cast<int>(kNotFound)
                                 : StorageError(*r.task, c, "KeyHolds");
    };
    if (!key->memory)
        return answer(Prepare(c, Stmts(c, *key).holds,
                              [&] {
                                  return "SELECT 1 FROM " + TableName(key->recordType) + " WHERE " +
                                         KeyColumn(key->id) + " = ?1 LIMIT 1";
                              }),
                      0);
    if (const int ready = ReadyMemoryKey(*r.task, c, *key, "KeyHolds"); ready != kOkay)
        return ready;
    // An entry whose record this connection cannot see yet (another task's transaction is
    // writing it) does not count.
    MemoryEntry e;
    for (bool found = c.db->memoryKeys.Seek(key->id, encoded, 0, true, &e);
         found && e.first == encoded;
         found = c.db->memoryKeys.Step(key->id, e.first, e.second, true, &e)) {
        const int status = answer(Prepare(c, Stmts(c, key->recordType).exists,
                                          [&] {
                                              return "SELECT 1 FROM " + TableName(key->recordType) +
                                                     " WHERE id = ?1";
                                          }),
                                  e.second);
        if (status != kNotFound) return status;
    }
    return kNotFound;
}

int KeyNext(int key, TaskHandle task, int dbn) {
    return KeyStep(key, task, dbn, true, "KeyNext");
}
int KeyPrev(int key, TaskHandle task, int dbn) {
    return KeyStep(key, task, dbn, false, "KeyPrev");
}
int KeyFirst(int key, TaskHandle task, int dbn) {
    return KeyScanEnd(key, task, dbn, true, "KeyFirst");
}
int KeyLast(int key, TaskHandle task, int dbn) {
    return KeyScanEnd(key, task, dbn, false, "KeyLast");
}

// --- records -------------------------------------------------------------------------------------

int RecRead(void* record, TaskHandle handle, int dbn, int recordType) {
    Call r = Resolve(handle, dbn, "RecRead", true);
    if (!r.conn) return r.status;
    Conn& c = *r.conn;
    if (!c.curType || (recordType && recordType != c.curType))
        return Report(r.task, kErrNoCurrent, "RecRead");
    const DbRecordType* rec = c.db->schema.Record(c.curType);
    if (c.cached && static_cast<int>(c.cache.size()) == rec->size) {
        std::memcpy(record, c.cache.data(), c.cache.size());
        return kOkay;
    }
    sqlite3_stmt* s = Prepare(c, Stmts(c, c.curType).read, [&] {
        return "SELECT rec FROM " + TableName(c.curType) + " WHERE id = ?1";
    });
    if (!s) return StorageError(*r.task, c, "RecRead");
    DbEngineReset reset{s};
    sqlite3_bind_int64(s, 1, c.curRowid);
    const int rc = Step(s);
    if (rc == SQLITE_DONE) return Report(r.task, kErrNoCurrent, "RecRead", "record deleted");
    if (rc != SQLITE_ROW) return StorageError(*r.task, c, "RecRead");
    const int n = sqlite3_column_bytes(s, 0);
    if (n != rec->size)
        return Report(r.task, kErrStorage, "RecRead", "stored record of wrong size");
    std::memcpy(record, sqlite3_column_blob(s, 0), static_cast<size_t>(n));
    return kOkay;
}

static int RecScan(int recordType, TaskHandle handle, int dbn, bool first, const char* call) {
    Call r = Resolve(handle, dbn, call);
    if (!r.conn) return r.status;
    Conn& c = *r.conn;
    const DbRecordType* rec = c.db->schema.Record(recordType);
    if (!rec) return Report(r.task, kErrRecordType, call, std::to_string(recordType));
    auto it = c.recPos.find(recordType);
    const sqlite3_int64 from = first || it == c.recPos.end() ? 0 : it->second;
    TypeStmts& ts = Stmts(c, recordType);
    ReadAhead& ahead = ts.ahead;
    // A type walked by arrival is walked along its arrival's index.
    const int orderColumn = rec->arrival ? 2 : -1;
    const auto served = [&](const ReadAhead::Row& row) {
        if (rec->arrival) c.recPos[recordType] = row.order;
        return static_cast<int>(kOkay);
    };
    if (!first)
        if (const ReadAhead::Row* row = ServeAhead(c, recordType, ahead, from, nullptr))
            return served(*row);
    const auto walk = [&](const char* limit) {
        const std::string order = rec->arrival ? kArrivalColumn : "id";
        return "SELECT id, rec" + (rec->arrival ? ", " + order : std::string()) + " FROM " +
               TableName(recordType) + " WHERE " + order + " > ?1 ORDER BY " + order + " LIMIT " +
               limit;
    };
    // The first step of a walk reads one record, the steps after it read ahead.
    sqlite3_stmt* s = first ? Prepare(c, ts.recNext, [&] { return walk("1"); })
                            : Prepare(c, ts.recAhead, [&] { return walk("?2"); });
    if (!s) return StorageError(*r.task, c, call);
    DbEngineReset reset{s};
    sqlite3_bind_int64(s, 1, from);
    if (first)
        ahead.batch = 1;
    else
        sqlite3_bind_int64(s, 2, ahead.Asked(from, c.db->schema.Record(recordType)->size));
    StartReadAhead(c, recordType, ahead);
    const int rc = Step(s);
    if (rc == SQLITE_DONE) {
        ahead.Release();
        return kNotFound;
    }
    if (rc != SQLITE_ROW) return StorageError(*r.task, c, call);
    MakeCurrent(c, recordType, s, 1);
    ahead.ReadOn(s, 1, -1, orderColumn);
    return served(ahead.rows.front());
}

int RecFirst(int recordType, TaskHandle task, int dbn) {
    return RecScan(recordType, task, dbn, true, "RecFirst");
}
int RecNext(int recordType, TaskHandle task, int dbn) {
    return RecScan(recordType, task, dbn, false, "RecNext");
}

// A new record, with the given arrival (null: the next) when its type is walked by arrival.
static int Insert(int recordType, const void* record, const int64_t* arrival, TaskHandle handle,
                  int dbn, const char* call) {
    Call r = Resolve(handle, dbn, call);
    if (!r.conn) return r.status;
    Conn& c = *r.conn;
    const DbSchema& schema = c.db->schema;
    const DbRecordType* rec = schema.Record(recordType);
    if (!rec) return Report(r.task, kErrRecordType, call, std::to_string(recordType));
    if (arrival && !rec->arrival)
        return Report(r.task, kErrRecordType, call, std::to_string(recordType) + " has no arrival");
    return Write(*r.task, c, call, std::span(&recordType, 1), [&] {
        sqlite3_stmt* s = InsertStmt(c, recordType, *rec);
        if (!s) return StorageError(*r.task, c, call);
        Touch(c, recordType);
        DbEngineReset reset{s};
        sqlite3_int64 given = 0;
        if (rec->arrival) {
            if (arrival)
                given = *arrival;
            else if (!NextArrival(c, recordType, &given))
                return StorageError(*r.task, c, call);
        }
        const bool memory = BindRecord(s, schema, *rec, record, &Stmts(c, recordType).keys);
        if (rec->arrival) sqlite3_bind_int64(s, ArrivalParam(*rec), given);
        if (Step(s) != SQLITE_DONE)
            return IsUniqueViolation(c.sql) ? static_cast<int>(kDuplicate)
                                            : StorageError(*r.task, c, call);
        if (rec->arrival) ArrivalTaken(c, recordType, given);
        const sqlite3_int64 rowid = sqlite3_last_insert_rowid(c.sql);
        if (memory) MoveMemoryKeys(c, *rec, rowid, record, true);
        if (rec->changes) c.changes.Add(recordType, nullptr, record, size_t(rec->size));
        MakeCurrent(c, recordType, rowid, record, rec->size);
        if (rec->arrival) KnowArrival(c, given);
        return static_cast<int>(kOkay);
    });
}

int RecCurrentId(int64_t* id, TaskHandle handle, int dbn) {
    Call r = Resolve(handle, dbn, "RecCurrentId", true);
    if (!r.conn) return r.status;
    if (!r.conn->curType) return Report(r.task, kErrNoCurrent, "RecCurrentId");
    *id = r.conn->curRowid;
    return kOkay;
}

int RecSetCurrent(int recordType, int64_t id, TaskHandle handle, int dbn) {
    Call r = Resolve(handle, dbn, "RecSetCurrent");
    if (!r.conn) return r.status;
    Conn& c = *r.conn;
    const DbRecordType* rec = c.db->schema.Record(recordType);
    if (!rec) return Report(r.task, kErrRecordType, "RecSetCurrent", std::to_string(recordType));
    c.curType = recordType;
    c.curRowid = id;
    c.asStored = false;
    if (!rec->arrival) c.recPos[recordType] = id;
    return kOkay;
}

int FillNew(int recordType, const void* record, TaskHandle handle, int dbn) {
    return Insert(recordType, record, nullptr, handle, dbn, "FillNew");
}

int FillNewArriving(int recordType, const void* record, int64_t arrival, TaskHandle handle,
                    int dbn) {
    return Insert(recordType, record, &arrival, handle, dbn, "FillNewArriving");
}

// The current record rewritten; with `renew` it also takes the next arrival after the last
// (*renew gets the one it had). `stored`: the record as stored, when the caller knows it; else
// the connection's when it holds it (with its arrival, to renew it), or it is read.
static int Rewrite(const void* stored, const void* record, int64_t* renew, TaskHandle handle,
                   int dbn, const char* call) {
    Call r = Resolve(handle, dbn, call);
    if (!r.conn) return r.status;
    Conn& c = *r.conn;
    if (!c.curType) return Report(r.task, kErrNoCurrent, call);
    const DbSchema& schema = c.db->schema;
    const DbRecordType* rec = schema.Record(c.curType);
    const int type = c.curType;
    if (renew && !rec->arrival)
        return Report(r.task, kErrRecordType, call, std::to_string(type) + " has no arrival");
    return Write(*r.task, c, call, std::span(&type, 1), [&] {
        // Only the key columns whose value changes are written, so unchanged indexes stay as
        // they are.
        // A record with memory keys, or whose type keeps its changes, is read as it was, to move
        // their entries and to tell what changed.
        TypeStmts& ts = Stmts(c, c.curType);
        uint64_t changed = 0;
        const std::vector<size_t>& columns = rec->columnKeys;
        const auto column = [&](size_t i) -> const DbKey& { return rec->keyList[columns[i]]; };
        const bool memory = rec->memoryKeys || rec->changes;
        // The new key columns, each encoded only when it may have changed: with the record as
        // stored at hand, a column whose fields hold the same bytes keeps its value.
        std::vector<std::string>& keys = ts.rewritten;
        keys.resize(columns.size());
        const auto encode = [&](size_t i) { schema.EncodeFromRecord(column(i), record, &keys[i]); };
        std::string before;
        const bool held = !stored && c.asStored && (!renew || c.arrivalKnown) &&
                          static_cast<int>(c.cache.size()) == rec->size;
        if (held) {
            stored = c.cache.data();
            if (renew) *renew = c.curArrival;
        }
        if (stored) {
            std::string was;
            for (size_t i = 0; i < keys.size(); ++i) {
                const DbKey& key = column(i);
                if (schema.SameKeyFields(key, stored, record)) continue;
                encode(i);
                schema.EncodeFromRecord(key, stored, &was);
                if (was != keys[i]) changed |= uint64_t{1} << i;
            }
            if (memory) before.assign(static_cast<const char*>(stored), size_t(rec->size));
        } else {
            for (size_t i = 0; i < keys.size(); ++i)
                encode(i);
        }
        // The arrival is read with the old keys, for a rewrite that renews it.
        if (stored ? renew != nullptr && !held : !keys.empty() || memory || renew) {
            sqlite3_stmt* old = Prepare(c, ts.oldKeys, [&] {
                std::string cols;
                for (size_t i = 0; i < columns.size(); ++i)
                    cols += (cols.empty() ? "" : ", ") + KeyColumn(column(i).id);
                if (memory) cols += cols.empty() ? "rec" : ", rec";
                if (rec->arrival) cols += (cols.empty() ? "" : ", ") + std::string(kArrivalColumn);
                return "SELECT " + cols + " FROM " + TableName(c.curType) + " WHERE id = ?1";
            });
            if (!old) return StorageError(*r.task, c, call);
            DbEngineReset reset{old};
            sqlite3_bind_int64(old, 1, c.curRowid);
            const int rc = Step(old);
            if (rc == SQLITE_DONE) return Report(r.task, kErrNoCurrent, call, "record deleted");
            if (rc != SQLITE_ROW) return StorageError(*r.task, c, call);
            for (size_t i = 0; i < keys.size() && !stored; ++i) {
                const size_t n =
                    static_cast<size_t>(sqlite3_column_bytes(old, static_cast<int>(i)));
                const void* v = sqlite3_column_blob(old, static_cast<int>(i));
                if (n != keys[i].size() || std::memcmp(v, keys[i].data(), n) != 0)
                    changed |= uint64_t{1} << i;
            }
            if (memory && !stored) {
                const int at = static_cast<int>(keys.size());
                before.assign(static_cast<const char*>(sqlite3_column_blob(old, at)),
                              static_cast<size_t>(sqlite3_column_bytes(old, at)));
                if (static_cast<int>(before.size()) != rec->size)
                    return Report(r.task, kErrStorage, call, "stored record of wrong size");
            }
            if (renew) *renew = sqlite3_column_int64(old, static_cast<int>(keys.size()) + memory);
        }
        // A renewed arrival is one more column of the update (the set's top bit).
        constexpr uint64_t kRenewed = uint64_t{1} << 63;
        sqlite3_int64 next = 0;
        if (renew) {
            if (!NextArrival(c, type, &next)) return StorageError(*r.task, c, call);
            changed |= kRenewed;
        }
        Touch(c, c.curType, changed ? 0 : c.curRowid);
        auto& slot = ts.updates[changed];
        if (!slot) slot = std::make_unique<Stmt>();
        const int idParam = 2 + std::popcount(changed);
        sqlite3_stmt* s = Prepare(c, *slot, [&] {
            int param = 1;
            std::string sets = "rec = ?1";
            for (size_t i = 0; i < keys.size(); ++i)
                if (changed >> i & 1)
                    sets += ", " + KeyColumn(column(i).id) + " = ?" + std::to_string(++param);
            if (changed & kRenewed)
                sets += std::string(", ") + kArrivalColumn + " = ?" + std::to_string(++param);
            return "UPDATE " + TableName(c.curType) + " SET " + sets + " WHERE id = ?" +
                   std::to_string(idParam);
        });
        if (!s) return StorageError(*r.task, c, call);
        DbEngineReset reset{s};
        sqlite3_bind_blob(s, 1, record, rec->size, SQLITE_STATIC);
        int param = 1;
        for (size_t i = 0; i < keys.size(); ++i)
            if (changed >> i & 1)
                sqlite3_bind_blob(s, ++param, keys[i].data(), static_cast<int>(keys[i].size()),
                                  SQLITE_STATIC);
        if (renew) sqlite3_bind_int64(s, ++param, next);
        sqlite3_bind_int64(s, idParam, c.curRowid);
        if (Step(s) != SQLITE_DONE)
            return IsUniqueViolation(c.sql) ? static_cast<int>(kDuplicate)
                                            : StorageError(*r.task, c, call);
        if (sqlite3_changes(c.sql) == 0)
            return Report(r.task, kErrNoCurrent, call, "record deleted");
        if (renew) ArrivalTaken(c, type, next);
        if (rec->memoryKeys) {
            // The entries of the keys whose fields changed move, and those of the keys that hold
            // the record only before or after leave or join; a value is encoded only then. The
            // rewrite is logged when it moves an entry of any memory key, built or not.
            MemoryKeyLog& log = c.db->keyLog;
            std::lock_guard<std::mutex> lock(log.mutex);
            bool moved = false;
            std::string was, now;
            for (const DbKey& key : rec->keyList) {
                if (!key.memory) continue;
                const bool held = key.Holds(before.data()), holds = key.Holds(record);
                if (!held && !holds) continue;
                if (held && holds && schema.SameKeyFields(key, before.data(), record)) continue;
                if (held) schema.EncodeFromRecord(key, before.data(), &was);
                if (holds) schema.EncodeFromRecord(key, record, &now);
                if (held && holds && was == now) continue;
                moved = true;
                if (!c.db->memoryKeys.Built(key.id)) continue;
                if (held) c.db->memoryKeys.Erase(key.id, was, c.curRowid);
                if (holds) c.db->memoryKeys.Insert(key.id, now, c.curRowid);
            }
            if (moved) {
                const auto size = static_cast<size_t>(rec->size);
                log.open.Add(KeyedWrite::Leave, type, c.curRowid, before.data(), size);
                log.open.Add(KeyedWrite::Join, type, c.curRowid, record, size);
                // The record's entries moved: a walk along a key kept in memory reads again.
                for (const DbKey& key : rec->keyList)
                    if (const auto it = c.keyStmts.find(key.id);
                        key.memory && it != c.keyStmts.end())
                        it->second->ahead.Drop();
            }
        }
        if (rec->changes) c.changes.Add(type, before.data(), record, size_t(rec->size));
        const bool arrivalKept = c.arrivalKnown && !renew;
        MakeCurrent(c, c.curType, c.curRowid, record, rec->size);
        if (renew) KnowArrival(c, next);
        if (arrivalKept) c.arrivalKnown = true;
        return static_cast<int>(kOkay);
    });
}

int RecWrite(const void* record, TaskHandle task, int dbn) {
    return Rewrite(nullptr, record, nullptr, task, dbn, "RecWrite");
}

int RecWriteRenewing(const void* record, int64_t* was, TaskHandle task, int dbn) {
    return Rewrite(nullptr, record, was, task, dbn, "RecWriteRenewing");
}

int RecWriteOver(const void* stored, const void* record, TaskHandle task, int dbn) {
    return Rewrite(stored, record, nullptr, task, dbn, "RecWriteOver");
}

int Delete(TaskHandle handle, int dbn) {
    Call r = Resolve(handle, dbn, "Delete");
    if (!r.conn) return r.status;
    Conn& c = *r.conn;
    if (!c.curType) return Report(r.task, kErrNoCurrent, "Delete");
    const int type = c.curType;
    const DbRecordType& rec = *c.db->schema.Record(type);
    return Write(*r.task, c, "Delete", std::span(&type, 1), [&] {
        // A record with memory keys, or whose type keeps its changes, is read first, to take
        // its entries out of them and to tell what went.
        std::string before;
        if (rec.memoryKeys || rec.changes) {
            sqlite3_stmt* s = Prepare(c, Stmts(c, type).read, [&] {
                return "SELECT rec FROM " + TableName(type) + " WHERE id = ?1";
            });
            if (!s) return StorageError(*r.task, c, "Delete");
            DbEngineReset reset{s};
            sqlite3_bind_int64(s, 1, c.curRowid);
            const int rc = Step(s);
            if (rc == SQLITE_DONE) return Report(r.task, kErrNoCurrent, "Delete", "record deleted");
            if (rc != SQLITE_ROW || sqlite3_column_bytes(s, 0) != rec.size)
                return StorageError(*r.task, c, "Delete");
            before.assign(static_cast<const char*>(sqlite3_column_blob(s, 0)),
                          static_cast<size_t>(rec.size));
        }
        sqlite3_stmt* s = Prepare(c, Stmts(c, c.curType).del, [&] {
            return "DELETE FROM " + TableName(c.curType) + " WHERE id = ?1";
        });
        if (!s) return StorageError(*r.task, c, "Delete");
        Touch(c, c.curType, c.curRowid);
        DbEngineReset reset{s};
        sqlite3_bind_int64(s, 1, c.curRowid);
        if (Step(s) != SQLITE_DONE) return StorageError(*r.task, c, "Delete");
        if (sqlite3_changes(c.sql) == 0)
            return Report(r.task, kErrNoCurrent, "Delete", "record deleted");
        if (!before.empty()) MoveMemoryKeys(c, rec, c.curRowid, before.data(), false);
        if (rec.changes) c.changes.Add(type, before.data(), nullptr, size_t(rec.size));
        c.curType = 0; // the record-order position stays, so RecNext goes on after it
        return static_cast<int>(kOkay);
    });
}

int RecFollowing(void* record, bool* adjacent, bool* last, TaskHandle handle, int dbn) {
    Call r = Resolve(handle, dbn, "RecFollowing", true);
    if (!r.conn) return r.status;
    Conn& c = *r.conn;
    if (!c.curType) return Report(r.task, kErrNoCurrent, "RecFollowing");
    const DbRecordType* rec = c.db->schema.Record(c.curType);
    sqlite3_stmt* s = Prepare(c, Stmts(c, c.curType).follow, [&] {
        return "SELECT id, rec FROM " + TableName(c.curType) + " WHERE id > ?1 ORDER BY id LIMIT 1";
    });
    if (!s) return StorageError(*r.task, c, "RecFollowing");
    DbEngineReset reset{s};
    sqlite3_bind_int64(s, 1, c.curRowid);
    const int rc = Step(s);
    *last = rc == SQLITE_DONE;
    *adjacent = false;
    if (*last) return kOkay;
    if (rc != SQLITE_ROW) return StorageError(*r.task, c, "RecFollowing");
    if (sqlite3_column_int64(s, 0) != c.curRowid + 1) return kOkay;
    if (sqlite3_column_bytes(s, 1) != rec->size)
        return Report(r.task, kErrStorage, "RecFollowing", "stored record of wrong size");
    std::memcpy(record, sqlite3_column_blob(s, 1), static_cast<size_t>(rec->size));
    *adjacent = true;
    return kOkay;
}

// The current record's arrival.
int RecArrival(int64_t* arrival, TaskHandle handle, int dbn) {
    const char* call = "RecArrival";
    Call r = Resolve(handle, dbn, call, true);
    if (!r.conn) return r.status;
    Conn& c = *r.conn;
    if (!c.curType) return Report(r.task, kErrNoCurrent, call);
    const int type = c.curType;
    if (!c.db->schema.Record(type)->arrival)
        return Report(r.task, kErrRecordType, call, std::to_string(type) + " has no arrival");
    sqlite3_stmt* s = Prepare(c, Stmts(c, type).arrival, [&] {
        return std::string("SELECT ") + kArrivalColumn + " FROM " + TableName(type) +
               " WHERE id = ?1";
    });
    if (!s) return StorageError(*r.task, c, call);
    DbEngineReset reset{s};
    sqlite3_bind_int64(s, 1, c.curRowid);
    const int rc = Step(s);
    if (rc == SQLITE_DONE) return Report(r.task, kErrNoCurrent, call, "record deleted");
    if (rc != SQLITE_ROW) return StorageError(*r.task, c, call);
    *arrival = sqlite3_column_int64(s, 0);
    return kOkay;
}

// --- transactions ----------------------------------------------------------------------------

static int TrStart(const char* label, TaskHandle handle, bool whole) {
    auto task = FindTask(handle);
    if (!task) return kErrTask;
    if (task->inTxn) return Report(task, kErrTrActive, "TrBegin", label ? label : "");
    std::vector<SharedDb*>& dbs = task->txnDbs;
    dbs.clear();
    for (auto& c : task->dbs)
        if (c) dbs.push_back(c->db.get());
    if (const int status = Locks().BeginTransaction(handle, dbs); status != kOkay) return status;
    for (auto& c : task->dbs) {
        if (!c) continue;
        std::string error;
        if (!Begin(*c, &error)) {
            for (auto& d : task->dbs)
                if (d && d->sqlTxn) {
                    Exec(d->sql, "ROLLBACK", nullptr);
                    d->sqlTxn = false;
                }
            Locks().EndTransaction(handle, dbs);
            return Report(task, kErrStorage, "TrBegin", error);
        }
        c->sqlTxn = true;
    }
    task->inTxn = true;
    task->whole = whole;
    task->label = label ? label : "";
    return kOkay;
}

int TrBegin(const char* label, TaskHandle task) {
    return TrStart(label, task, false);
}
int TrBeginWhole(const char* label, TaskHandle task) {
    return TrStart(label, task, true);
}

static int TrFinish(TaskHandle handle, bool commit) {
    const char* call = commit ? "TrEnd" : "TrAbort";
    auto task = FindTask(handle);
    if (!task) return kErrTask;
    if (!task->inTxn) return Report(task, kErrTrNotActive, call);
    int status = kOkay;
    std::string error;
    if (commit && task->spoiled) {
        status = kErrStorage;
        error = "a part of the batch failed";
    }
    for (auto& c : task->dbs) {
        if (!c || !c->sqlTxn) continue;
        if (commit && status == kOkay && !CommitWithChanges(*c, &error)) status = kErrStorage;
        if (!commit || status != kOkay) {
            Exec(c->sql, "ROLLBACK", nullptr);
            UndoMemoryKeys(*c, 0);
        } else {
            CommitMemoryKeys(*c);
        }
        c->changes.Clear();
        c->undoMarks.clear();
        c->sqlTxn = false;
        c->asStored = false;
        c->savepoints = 0;
    }
    if (status != kOkay) Report(task, status, call, error);
    task->inTxn = task->whole = task->spoiled = false;
    task->savepoints = 0;
    task->label.clear();
    MoveWrittenVersions(*task, nullptr, commit && status == kOkay);
    Locks().EndTransaction(handle, task->txnDbs);
    return status;
}

int TrEnd(TaskHandle task) {
    return TrFinish(task, true);
}
int TrAbort(TaskHandle task) {
    return TrFinish(task, false);
}

bool InTransaction(TaskHandle handle) {
    auto task = FindTask(handle);
    return task && task->inTxn;
}

int SavepointBegin(TaskHandle handle) {
    auto task = FindTask(handle);
    if (!task) return kErrTask;
    if (!task->inTxn) return Report(task, kErrTrNotActive, "SavepointBegin");
    ++task->savepoints; // made in a database before the first write there (MakeMarks)
    return kOkay;
}

// Removes the latest mark, undoing what was written since it (`undo`) or keeping it.
static int SavepointEnd(TaskHandle handle, bool undo) {
    const char* call = undo ? "SavepointRollback" : "SavepointRelease";
    auto task = FindTask(handle);
    if (!task) return kErrTask;
    if (!task->inTxn || task->savepoints == 0) return Report(task, kErrTrNotActive, call);
    task->spoiled = task->spoiled || (undo && task->whole);
    int status = kOkay;
    std::string error;
    for (auto& c : task->dbs) {
        if (!c || !c->sqlTxn || c->savepoints < task->savepoints) continue;
        c->cached = false;
        if (undo) c->asStored = false;
        if (undo && !DbEngineRun(*c, c->rollbackTo, "ROLLBACK TO part", &error))
            status = kErrStorage;
        if (undo && !c->undoMarks.empty()) UndoMemoryKeys(*c, c->undoMarks.back());
        if (!DbEngineRun(*c, c->release, "RELEASE part", &error)) status = kErrStorage;
        if (!c->undoMarks.empty()) c->undoMarks.pop_back();
        c->changes.EndMark(undo);
        --c->savepoints;
    }
    --task->savepoints;
    return status == kOkay ? kOkay : Report(task, status, call, error);
}

int SavepointRollback(TaskHandle task) {
    return SavepointEnd(task, true);
}
int SavepointRelease(TaskHandle task) {
    return SavepointEnd(task, false);
}

std::string TransactionLabel(TaskHandle handle) {
    auto task = FindTask(handle);
    return task && task->inTxn ? task->label : std::string();
}

// --- named files outside the database ------------------------------------------------------

std::string DataFilePath(const std::string& folder, const std::string& name) {
    return (fs::path(folder) / (name + ".db")).string();
}

std::string SchemaFilePath(const std::string& folder, const std::string& name) {
    return (fs::path(folder) / (name + ".dbd")).string();
}

namespace {

using FileHandle = std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)>;

// Resolves file names of the task's schema to their record types, each type once, in the order
// first named.
int ResolveFiles(const std::vector<std::string>& names, TaskHandle handle, int dbn,
                 const char* call, Call* out, std::vector<int>* types) {
    *out = Resolve(handle, dbn, call);
    if (!out->conn) return out->status;
    for (const std::string& name : names) {
        const DbFile* f = out->conn->db->schema.FileByName(name);
        if (!f) return Report(out->task, kErrFile, call, name);
        if (std::find(types->begin(), types->end(), f->recordType) == types->end())
            types->push_back(f->recordType);
    }
    return kOkay;
}

// Opens a database file outside the service's root for one call; null (and the reason in
// *error) when it cannot be opened.
FileHandle OpenFile(const std::string& path, int flags, std::string* error) {
    sqlite3* sql = nullptr;
    OpenConnection(path, flags, &sql, error);
    return FileHandle(sql, &sqlite3_close_v2);
}

// Every record of a table in the order of insertion, each checked against the type's size; a
// record of a type walked by arrival carries its arrival in 8 bytes after it.
int ReadRecords(sqlite3* sql, const DbRecordType& rec, std::vector<std::string>* records,
                std::string* error) {
    sqlite3_stmt* s = nullptr;
    const std::string q = "SELECT rec" + (rec.arrival ? ", " + std::string(kArrivalColumn) : "") +
                          " FROM " + TableName(rec.type) + " ORDER BY id";
    if (sqlite3_prepare_v2(sql, q.c_str(), -1, &s, nullptr) != SQLITE_OK) {
        *error = sqlite3_errmsg(sql);
        return kErrStorage;
    }
    int rc;
    while ((rc = Step(s)) == SQLITE_ROW) {
        records->emplace_back(static_cast<const char*>(sqlite3_column_blob(s, 0)),
                              static_cast<size_t>(sqlite3_column_bytes(s, 0)));
        if (static_cast<int>(records->back().size()) != rec.size) rc = SQLITE_MISMATCH;
        if (rec.arrival) {
            const int64_t arrival = sqlite3_column_int64(s, 1);
            records->back().append(reinterpret_cast<const char*>(&arrival), sizeof arrival);
        }
        if (rc != SQLITE_ROW) break;
    }
    sqlite3_finalize(s);
    if (rc == SQLITE_DONE) return kOkay;
    *error = rc == SQLITE_MISMATCH ? "record of wrong size in " + TableName(rec.type)
                                   : std::string(sqlite3_errmsg(sql));
    return kErrStorage;
}

// Inserts records (as ReadRecords gives them) with their key columns into the type's table; with
// `skipTaken` a record whose unique key is taken is passed over. Records of a type walked by
// arrival keep their order of arrival, after the records the table holds.
int InsertRecords(sqlite3* sql, const DbSchema& schema, const DbRecordType& rec,
                  const std::vector<std::string>& records, bool skipTaken, std::string* error) {
    int64_t base = 0;
    if (rec.arrival) {
        sqlite3_stmt* q = nullptr;
        const std::string last = "SELECT coalesce(" + NextArrivalSql(rec.type) + ", 1)";
        int rc = sqlite3_prepare_v2(sql, last.c_str(), -1, &q, nullptr);
        if (rc == SQLITE_OK && (rc = Step(q)) == SQLITE_ROW) base = sqlite3_column_int64(q, 0);
        sqlite3_finalize(q);
        if (rc != SQLITE_ROW) {
            *error = sqlite3_errmsg(sql);
            return kErrStorage;
        }
    }
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(sql, InsertSql(rec).c_str(), -1, &s, nullptr) != SQLITE_OK) {
        *error = sqlite3_errmsg(sql);
        return kErrStorage;
    }
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> guard(s, &sqlite3_finalize);
    std::vector<std::string> keys;
    for (const std::string& data : records) {
        DbEngineReset reset{s};
        BindRecord(s, schema, rec, data.data(), &keys);
        if (rec.arrival) {
            int64_t arrival = 0;
            std::memcpy(&arrival, data.data() + rec.size, sizeof arrival);
            sqlite3_bind_int64(s, ArrivalParam(rec), base + arrival);
        }
        const int rc = Step(s);
        if (rc == SQLITE_DONE) continue;
        if (skipTaken && rc == SQLITE_CONSTRAINT && IsUniqueViolation(sql)) continue;
        *error = rc == SQLITE_CONSTRAINT ? sqlite3_errmsg(sql) : sqlite3_errstr(rc);
        return kErrStorage;
    }
    return kOkay;
}

// The type's records were copied in at once: its memory keys are built again when next read, and
// what the type holds now is logged for a key built while the copy is under way.
bool LogRecordsCopied(Conn& c, const DbRecordType& rec) {
    sqlite3_stmt* s = nullptr;
    const std::string q = "SELECT id, rec FROM " + TableName(rec.type);
    if (sqlite3_prepare_v2(c.sql, q.c_str(), -1, &s, nullptr) != SQLITE_OK) return false;
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> guard(s, &sqlite3_finalize);
    std::lock_guard<std::mutex> lock(c.db->keyLog.mutex);
    ClearMemoryKeys(c, rec.type);
    int rc;
    while ((rc = Step(s)) == SQLITE_ROW) {
        if (sqlite3_column_bytes(s, 1) != rec.size) return false;
        c.db->keyLog.open.Add(KeyedWrite::Join, rec.type, sqlite3_column_int64(s, 0),
                              sqlite3_column_blob(s, 1), static_cast<size_t>(rec.size));
    }
    return rc == SQLITE_DONE;
}

bool CommitFile(sqlite3* sql, std::string* error) {
    if (fault::ShouldFail("db.commit")) {
        *error = sqlite3_errstr(SQLITE_IOERR);
        return false;
    }
    return Exec(sql, "COMMIT", error) == SQLITE_OK;
}

} // namespace

int FilesExist(const std::vector<std::string>& names, const std::string& dataFile,
               TaskHandle handle, int dbn) {
    Call r;
    std::vector<int> types;
    if (int s = ResolveFiles(names, handle, dbn, "FilesExist", &r, &types); s != kOkay) return s;
    std::error_code ec;
    if (!fs::is_regular_file(dataFile, ec)) return kNotFound;
    const FileHandle file = OpenFile(dataFile, SQLITE_OPEN_READONLY, nullptr);
    if (!file) return kNotFound;
    for (int type : types)
        if (!HasTable(file.get(), type)) return kNotFound;
    return kOkay;
}

int CopyFilesIn(const std::vector<std::string>& names, const std::string& sourceDataFile,
                CopyMode mode, TaskHandle handle, int dbn) {
    Call r;
    std::vector<int> types;
    if (int s = ResolveFiles(names, handle, dbn, "CopyFilesIn", &r, &types); s != kOkay) return s;
    const DbSchema& schema = r.conn->db->schema;
    std::vector<std::pair<const DbRecordType*, std::vector<std::string>>> incoming;
    std::error_code ec;
    if (fs::is_regular_file(sourceDataFile, ec)) {
        std::string error;
        const FileHandle src = OpenFile(sourceDataFile, SQLITE_OPEN_READONLY, &error);
        if (!src) return Report(r.task, kErrAccess, "CopyFilesIn", sourceDataFile + ": " + error);
        for (int type : types) {
            if (!HasTable(src.get(), type)) {
                if (mode == CopyMode::Replace) return kNotFound;
                continue;
            }
            if (CheckTableLayout(src.get(), schema, type, sourceDataFile, &error) != kOkay)
                return Report(r.task, kErrLayout, "CopyFilesIn", error);
            std::vector<std::string> records;
            if (ReadRecords(src.get(), *schema.Record(type), &records, &error) != kOkay)
                return Report(r.task, kErrStorage, "CopyFilesIn", sourceDataFile + ": " + error);
            if (mode != CopyMode::Replace && records.empty()) continue;
            incoming.emplace_back(schema.Record(type), std::move(records));
        }
    } else if (mode == CopyMode::Replace) {
        return kNotFound;
    }
    if (incoming.empty()) return kOkay;
    Conn& c = *r.conn;
    return Write(*r.task, c, "CopyFilesIn", types, [&] {
        std::string error;
        for (const auto& [rec, records] : incoming) {
            if (mode != CopyMode::Add &&
                Exec(c.sql, ("DELETE FROM " + TableName(rec->type)).c_str(), &error) != SQLITE_OK)
                return Report(r.task, kErrStorage, "CopyFilesIn", error);
            if (c.curType == rec->type) c.curType = 0;
            Touch(c, rec->type);
            c.nextArrival.erase(rec->type);
            if (InsertRecords(c.sql, schema, *rec, records, mode == CopyMode::Add, &error) != kOkay)
                return Report(r.task, kErrStorage, "CopyFilesIn", error);
            if (rec->memoryKeys && !LogRecordsCopied(c, *rec))
                return StorageError(*r.task, c, "CopyFilesIn");
            if (rec->changes) c.changes.Reset(rec->type);
        }
        return static_cast<int>(kOkay);
    });
}

int CopyFilesOut(const std::vector<std::string>& names, const std::string& targetDataFile,
                 TaskHandle handle, int dbn) {
    Call r;
    std::vector<int> types;
    if (int s = ResolveFiles(names, handle, dbn, "CopyFilesOut", &r, &types); s != kOkay) return s;
    const DbSchema& schema = r.conn->db->schema;
    std::string error;
    std::vector<std::vector<std::string>> outgoing(types.size());
    {
        // One read of all the tables, as they stand at one moment.
        const bool own = !r.conn->sqlTxn && Exec(r.conn->sql, "BEGIN", nullptr) == SQLITE_OK;
        int read = kOkay;
        for (size_t i = 0; i < types.size() && read == kOkay; ++i)
            read = ReadRecords(r.conn->sql, *schema.Record(types[i]), &outgoing[i], &error);
        if (own) Exec(r.conn->sql, "COMMIT", nullptr);
        if (read != kOkay) return Report(r.task, kErrStorage, "CopyFilesOut", error);
    }
    const FileHandle target =
        OpenFile(targetDataFile, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &error);
    if (!target) return Report(r.task, kErrAccess, "CopyFilesOut", targetDataFile + ": " + error);
    sqlite3* sql = target.get();
    if (Exec(sql, "BEGIN IMMEDIATE", &error) != SQLITE_OK)
        return Report(r.task, kErrStorage, "CopyFilesOut", targetDataFile + ": " + error);
    int status = kOkay;
    for (size_t i = 0; i < types.size() && status == kOkay; ++i) {
        // The copy there is made afresh in the schema's layout.
        if (Exec(sql, ("DROP TABLE IF EXISTS " + TableName(types[i])).c_str(), &error) != SQLITE_OK)
            status = kErrStorage;
        else
            status = PrepareTable(sql, schema, types[i], targetDataFile, &error);
        if (status == kOkay)
            status =
                InsertRecords(sql, schema, *schema.Record(types[i]), outgoing[i], false, &error);
    }
    if (status == kOkay && !CommitFile(sql, &error)) status = kErrStorage;
    if (status == kOkay) return kOkay;
    Exec(sql, "ROLLBACK", nullptr);
    return Report(r.task, status, "CopyFilesOut", targetDataFile + ": " + error);
}

int RemoveFiles(const std::vector<std::string>& names, const std::string& dataFile,
                TaskHandle handle, int dbn) {
    Call r;
    std::vector<int> types;
    if (int s = ResolveFiles(names, handle, dbn, "RemoveFiles", &r, &types); s != kOkay) return s;
    std::error_code ec;
    if (!fs::is_regular_file(dataFile, ec)) return kNotFound;
    std::string error;
    const FileHandle file = OpenFile(dataFile, SQLITE_OPEN_READWRITE, &error);
    if (!file) return Report(r.task, kErrAccess, "RemoveFiles", dataFile + ": " + error);
    std::string drop = "BEGIN IMMEDIATE;";
    for (int type : types)
        drop += "DROP TABLE IF EXISTS " + TableName(type) + ";";
    if (Exec(file.get(), drop.c_str(), &error) != SQLITE_OK || !CommitFile(file.get(), &error)) {
        Exec(file.get(), "ROLLBACK", nullptr);
        return Report(r.task, kErrStorage, "RemoveFiles", dataFile + ": " + error);
    }
    return kOkay;
}

} // namespace zdb
