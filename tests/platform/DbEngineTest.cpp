#include "platform/db/DbEngine.h"
#include "platform/db/DbCheckpoint.h"
#include "platform/db/DbFollowing.h"
#include "platform/fault/FaultInjection.h"
#include "tests/platform/DbFixture.h"

#include <QFileInfo>
#include <QProcess>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <future>
#include <random>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

using namespace zdb;

namespace {

const char kItems[] = R"(database Items
record 10000 ITEM 24
field 0 ID 0 int32 4
field 1 NAME 4 text 12
field 2 PRICE 16 double 8
key 3 ITEM_ID duplicate ID
key 4 ITEM_NAME unique NAME
record 10001 NOTE 8
field 1000 N 0 int32 4
field 1001 M 4 int32 4
key 1002 NOTE_N duplicate N
file 0 "item.dat" record 10000
file 1 "item.ka" key 3
file 2 "item.kb" key 4
file 3 "note.dat" record 10001
file 4 "note.ka" key 1002
)";

constexpr int kItem = 10000;
constexpr int kNote = 10001;
constexpr int kItemId = 3;
constexpr int kItemName = 4;

struct Item {
    int32_t id;
    char name[12];
    double price;
};
static_assert(sizeof(Item) == 24);

Item MakeItem(int32_t id, const char* name, double price = 0) {
    Item item{};
    item.id = id;
    std::snprintf(item.name, sizeof item.name, "%s", name);
    item.price = price;
    return item;
}

int Add(TaskHandle task, int32_t id, const char* name, int dbn = 0) {
    const Item item = MakeItem(id, name);
    return FillNew(kItem, &item, task, dbn);
}

// The names of every item in record order.
std::string AllNames(TaskHandle task) {
    std::string names;
    for (int s = RecFirst(kItem, task, 0); s == kOkay; s = RecNext(kItem, task, 0)) {
        Item item{};
        EXPECT_EQ(RecRead(&item, task, 0), kOkay);
        names += item.name;
    }
    return names;
}

std::string CurrentName(TaskHandle task) {
    Item item{};
    return RecRead(&item, task, 0) == kOkay ? std::string(item.name) : std::string("?");
}

// Runs `work` on this thread under a watchdog: a run that has not ended within `limit` is a
// deadlock, which no test could recover from, so the process ends there with a failure.
void EndsWithin(std::chrono::seconds limit, const std::function<void()>& work) {
    std::promise<void> ended;
    std::thread watchdog([limit, done = ended.get_future()] {
        if (done.wait_for(limit) == std::future_status::ready) return;
        std::fprintf(stderr, "deadlock: the work did not end within %llds\n",
                     static_cast<long long>(limit.count()));
        std::_Exit(1);
    });
    work();
    ended.set_value();
    watchdog.join();
}

// Spins until `condition` holds (on another thread's progress).
void Until(const std::function<bool()>& condition) {
    while (!condition())
        std::this_thread::yield();
}

double ProcessCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

class DbEngineTest : public DbFixture {
protected:
    void SetUp() override {
        DbFixture::SetUp();
        InstallSchema("Items", kItems);
        StartService();
    }

    // A task that reports into Errors() and has not opened anything yet.
    static TaskHandle ReportingTask() {
        TaskHandle task = 0;
        EXPECT_EQ(OpenTask(&task), kOkay);
        SetErrorCallback(&DbFixture::Collect, task);
        return task;
    }
};

} // namespace

TEST_F(DbEngineTest, KeyFindPositionsBetweenNeighboursAndDuplicatesKeepInsertionOrder) {
    const TaskHandle t = OpenDb("Items");
    ASSERT_EQ(Add(t, 20, "b"), kOkay);
    ASSERT_EQ(Add(t, 30, "d"), kOkay);
    ASSERT_EQ(Add(t, 10, "a"), kOkay);
    ASSERT_EQ(Add(t, 20, "c"), kOkay);

    const struct {
        int32_t find;
        int step; // 0 none, 1 next, -1 prev
        int status;
        const char* name;
    } cases[] = {
        {20, 0, kOkay, "b"},    {20, 1, kOkay, "c"},    {20, -1, kOkay, "a"},
        {25, 0, kNotFound, ""}, {25, 1, kOkay, "d"},    {25, -1, kOkay, "c"},
        {5, 1, kOkay, "a"},     {5, -1, kNotFound, ""}, {35, 1, kNotFound, ""},
        {35, -1, kOkay, "d"},   {30, 1, kNotFound, ""}, {10, -1, kNotFound, ""},
    };
    for (const auto& c : cases) {
        int status = KeyFind(kItemId, &c.find, t, 0);
        if (c.step > 0) status = KeyNext(kItemId, t, 0);
        if (c.step < 0) status = KeyPrev(kItemId, t, 0);
        EXPECT_EQ(status, c.status) << c.find << " step " << c.step;
        if (status == kOkay) {
            EXPECT_EQ(CurrentName(t), c.name) << c.find << " step " << c.step;
        }
    }

    // Walks in key order, equal keys in insertion order, and starts over after the end.
    std::string walk;
    for (int s = KeyFirst(kItemId, t, 0); s == kOkay; s = KeyNext(kItemId, t, 0))
        walk += CurrentName(t);
    EXPECT_EQ(walk, "abcd");
    EXPECT_EQ(KeyNext(kItemId, t, 0), kOkay);
    EXPECT_EQ(CurrentName(t), "a");
    ASSERT_EQ(KeyLast(kItemId, t, 0), kOkay);
    EXPECT_EQ(CurrentName(t), "d");
    EXPECT_EQ(KeyPrev(kItemId, t, 0), kOkay);
    EXPECT_EQ(CurrentName(t), "c");
    EXPECT_TRUE(Errors().empty());
    CloseTask(t);
}

TEST_F(DbEngineTest, RecordsRoundTripByteForByteAndRewritesMoveTheirKeys) {
    const TaskHandle t = OpenDb("Items");
    unsigned char raw[24];
    for (size_t i = 0; i < sizeof raw; ++i)
        raw[i] = static_cast<unsigned char>(0xA5 ^ (i * 37));
    raw[4] = 'x';
    raw[5] = 0; // bytes after the name's NUL are kept as they are
    ASSERT_EQ(FillNew(kItem, raw, t, 0), kOkay);
    ASSERT_EQ(RecFirst(kItem, t, 0), kOkay);
    unsigned char back[24] = {};
    ASSERT_EQ(RecRead(back, t, 0, kItem), kOkay);
    EXPECT_EQ(std::memcmp(raw, back, sizeof raw), 0);

    ASSERT_EQ(Add(t, 5, "y"), kOkay);
    Item moved = MakeItem(99, "y", -2.5);
    ASSERT_EQ(RecWrite(&moved, t, 0), kOkay); // "y" is current after FillNew
    ASSERT_EQ(KeyLast(kItemId, t, 0), kOkay);
    Item last{};
    ASSERT_EQ(RecRead(&last, t, 0), kOkay);
    EXPECT_EQ(last.id, 99);
    EXPECT_EQ(last.price, -2.5);
    const int32_t five = 5;
    EXPECT_EQ(KeyFind(kItemId, &five, t, 0), kNotFound);

    // A unique key refuses a second value, without an error report, and adds nothing.
    EXPECT_EQ(Add(t, 7, "y"), kDuplicate);
    EXPECT_EQ(AllNames(t), "xy");
    EXPECT_TRUE(Errors().empty());
    CloseTask(t);
}

TEST_F(DbEngineTest, RecordOrderIsInsertionOrderAndADeleteKeepsTheScanGoing) {
    const TaskHandle t = OpenDb("Items");
    for (const char* n : {"c", "a", "d", "b"})
        ASSERT_EQ(Add(t, 1, n), kOkay);
    EXPECT_EQ(AllNames(t), "cadb");

    std::string kept;
    for (int s = RecFirst(kItem, t, 0); s == kOkay; s = RecNext(kItem, t, 0)) {
        const std::string name = CurrentName(t);
        if (name == "a" || name == "d")
            ASSERT_EQ(Delete(t, 0), kOkay);
        else
            kept += name;
    }
    EXPECT_EQ(kept, "cb");
    EXPECT_EQ(AllNames(t), "cb");
    EXPECT_EQ(RecFirst(kNote, t, 0), kNotFound);
    CloseTask(t);
}

// A walk forward, in record order or along a key, meets every change made while it goes on:
// another task's committed writes, the writes of this task's transaction to records ahead of it
// or to the key of the record it stands on, and a part of a transaction rolled back, as a walk
// that asked the database at each step would.
TEST_F(DbEngineTest, AWalkMeetsWhatIsWrittenWhileItGoesOn) {
    const TaskHandle t = OpenDb("Items");
    const TaskHandle other = OpenDb("Items");
    const auto rewrite = [](TaskHandle task, const char* name, int32_t id, const char* as) {
        char key[12] = {};
        std::snprintf(key, sizeof key, "%s", name);
        const Item item = MakeItem(id, as);
        return KeyFind(kItemName, key, task, 0) == kOkay && RecWrite(&item, task, 0) == kOkay;
    };
    const auto back = [](TaskHandle task) { // this task's record position back on "2"
        char key[12] = "2";
        return KeyFind(kItemName, key, task, 0) == kOkay;
    };
    const struct {
        const char* what;
        // Run with the walk on "2"; answers the names it walked on itself.
        std::function<std::string(TaskHandle, int (*)(TaskHandle))> change;
        const char* recordOrder;
        const char* keyOrder;    // of the ids (a key with duplicates)
        const char* uniqueOrder; // of the names
    } cases[] = {
        {"another task rewrites a record ahead",
         [&](TaskHandle, auto) { return rewrite(other, "4", 4, "x") ? "" : "?"; }, "3x56", "3x56",
         "356x"},
        {"another task adds a record",
         [&](TaskHandle, auto) { return Add(other, 4, "y") == kOkay ? "" : "?"; }, "3456y", "34y56",
         "3456y"},
        {"another task deletes a record ahead",
         [&](TaskHandle, auto) {
             char key[12] = "4";
             return KeyFind(kItemName, key, other, 0) == kOkay && Delete(other, 0) == kOkay ? ""
                                                                                            : "?";
         },
         "356", "356", "356"},
        {"this task's transaction rewrites a record ahead and goes back",
         [&](TaskHandle w, auto) {
             return TrBegin("walk", w) == kOkay && rewrite(w, "4", 4, "x") && back(w) ? "" : "?";
         },
         "3x56", "3x56", "356x"},
        {"this task's transaction moves the record it stands on along the key",
         [&](TaskHandle w, auto) {
             const Item item = MakeItem(5, "2");
             return TrBegin("walk", w) == kOkay && RecWrite(&item, w, 0) == kOkay ? "" : "?";
         },
         "3456", "34256", "3456"},
        {"this task rolls back a part that rewrote a record ahead",
         [&](TaskHandle w, int (*step)(TaskHandle)) {
             std::string walked;
             if (TrBegin("walk", w) != kOkay || SavepointBegin(w) != kOkay ||
                 !rewrite(w, "4", 4, "x") || !back(w) || step(w) != kOkay)
                 return std::string("?");
             walked = CurrentName(w);
             if (SavepointRollback(w) != kOkay) walked += "?";
             return walked;
         },
         "3456", "3456", "3456"},
    };
    int (*const recordStep)(TaskHandle) = [](TaskHandle w) { return RecNext(kItem, w, 0); };
    int (*const keyStep)(TaskHandle) = [](TaskHandle w) { return KeyNext(kItemId, w, 0); };
    int (*const uniqueStep)(TaskHandle) = [](TaskHandle w) { return KeyNext(kItemName, w, 0); };
    for (const auto& c : cases) {
        for (const int order : {0, 1, 2}) {
            ASSERT_EQ(Initialize(t, 0), kOkay);
            for (int i = 1; i <= 6; ++i)
                ASSERT_EQ(Add(t, i, std::to_string(i).c_str()), kOkay);
            const auto step = order == 0 ? recordStep : order == 1 ? keyStep : uniqueStep;
            ASSERT_EQ(order == 0   ? RecFirst(kItem, t, 0)
                      : order == 1 ? KeyFirst(kItemId, t, 0)
                                   : KeyFirst(kItemName, t, 0),
                      kOkay);
            ASSERT_EQ(step(t), kOkay);
            ASSERT_EQ(CurrentName(t), "2");
            std::string rest = c.change(t, step);
            for (int s = step(t); s == kOkay; s = step(t))
                rest += CurrentName(t);
            if (InTransaction(t)) {
                EXPECT_EQ(TrEnd(t), kOkay);
            }
            EXPECT_EQ(rest, order == 0   ? c.recordOrder
                            : order == 1 ? c.keyOrder
                                         : c.uniqueOrder)
                << c.what << " (order " << order << ")";
        }
    }
    // From between two entries of a unique key, the next step finds a value added there since.
    char between[12] = "35";
    ASSERT_EQ(KeyFind(kItemName, between, t, 0), kNotFound);
    ASSERT_EQ(Add(other, 35, "35"), kOkay);
    ASSERT_EQ(KeyNext(kItemName, t, 0), kOkay);
    EXPECT_EQ(CurrentName(t), "35");
    EXPECT_TRUE(Errors().empty());
    CloseTask(t);
    CloseTask(other);
}

TEST_F(DbEngineTest, AnotherTasksReadsNeverMoveThisTasksPosition) {
    const TaskHandle mine = OpenDb("Items");
    const TaskHandle other = OpenDb("Items");
    for (int i = 1; i <= 5; ++i)
        ASSERT_EQ(Add(mine, i, std::to_string(i).c_str()), kOkay);
    const int32_t two = 2;
    ASSERT_EQ(KeyFind(kItemId, &two, mine, 0), kOkay);
    ASSERT_EQ(RecFirst(kItem, mine, 0), kOkay);
    ASSERT_EQ(RecNext(kItem, mine, 0), kOkay);

    ASSERT_EQ(KeyLast(kItemId, other, 0), kOkay);
    ASSERT_EQ(RecFirst(kItem, other, 0), kOkay);
    ASSERT_EQ(KeyFind(kItemName, "4\0\0\0\0\0\0\0\0\0\0", other, 0), kOkay);

    EXPECT_EQ(CurrentName(mine), "2");
    ASSERT_EQ(RecNext(kItem, mine, 0), kOkay);
    EXPECT_EQ(CurrentName(mine), "3");
    ASSERT_EQ(KeyNext(kItemId, mine, 0), kOkay);
    EXPECT_EQ(CurrentName(mine), "3");
    EXPECT_EQ(CurrentName(other), "4");
    CloseTask(mine);
    CloseTask(other);
}

TEST_F(DbEngineTest, AnAbortedTransactionLeavesNothingAndACommittedOneIsSeenByOthers) {
    const TaskHandle t = OpenDb("Items");
    const TaskHandle reader = OpenDb("Items");
    ASSERT_EQ(Add(t, 1, "a"), kOkay);

    ASSERT_EQ(TrBegin("txn# 1", t), kOkay);
    EXPECT_EQ(TransactionLabel(t), "txn# 1");
    ASSERT_EQ(RecLock(kItem, "w", t, 0), kOkay);
    ASSERT_EQ(Add(t, 2, "b"), kOkay);
    ASSERT_EQ(Add(t, 3, "c"), kOkay);
    const Item changed = MakeItem(1, "z");
    ASSERT_EQ(RecFirst(kItem, t, 0), kOkay);
    ASSERT_EQ(RecWrite(&changed, t, 0), kOkay);
    EXPECT_EQ(AllNames(t), "zbc");
    EXPECT_EQ(AllNames(reader), "a"); // uncommitted work is the task's own
    ASSERT_EQ(TrAbort(t), kOkay);
    EXPECT_EQ(TransactionLabel(t), "");
    EXPECT_EQ(AllNames(t), "a");

    ASSERT_EQ(TrBegin("txn# 2", t), kOkay);
    ASSERT_EQ(Add(t, 2, "b"), kOkay);
    ASSERT_EQ(TrEnd(t), kOkay);
    EXPECT_EQ(AllNames(reader), "ab");
    EXPECT_EQ(RecFree(kItem, t, 0), kErrNotLocked); // released with the transaction
    CloseTask(t);
    CloseTask(reader);
}

TEST_F(DbEngineTest, PartsOfATransactionAndOfABatch) {
    const TaskHandle t = OpenDb("Items");
    // A part rolled back undoes only itself; one kept stays.
    ASSERT_EQ(TrBegin("txn# 1", t), kOkay);
    for (const auto& [id, name, keep] : {std::tuple(1, "a", true), std::tuple(2, "b", false)}) {
        ASSERT_EQ(SavepointBegin(t), kOkay);
        ASSERT_EQ(Add(t, id, name), kOkay);
        ASSERT_EQ(keep ? SavepointRelease(t) : SavepointRollback(t), kOkay);
    }
    ASSERT_EQ(TrEnd(t), kOkay);
    EXPECT_EQ(AllNames(t), "a");
    // A batch with a part rolled back is not committed at all; one whose parts all held is.
    for (const bool fails : {true, false}) {
        ASSERT_EQ(TrBeginWhole("batch# 1", t), kOkay);
        for (const auto& [id, name] : {std::pair(3, "c"), std::pair(4, "d")}) {
            ASSERT_EQ(SavepointBegin(t), kOkay);
            ASSERT_EQ(Add(t, id, name), kOkay);
            ASSERT_EQ(fails && id == 4 ? SavepointRollback(t) : SavepointRelease(t), kOkay);
        }
        EXPECT_EQ(TrEnd(t), fails ? kErrStorage : kOkay);
        EXPECT_FALSE(InTransaction(t));
        EXPECT_EQ(AllNames(t), fails ? "a" : "acd");
    }
    CloseTask(t);
}

TEST_F(DbEngineTest, ATypesVersionMovesOnlyWhenItsChangesCanBeRead) {
    const TaskHandle t = OpenDb("Items");
    const TaskHandle reader = OpenDb("Items");
    ASSERT_EQ(Add(t, 1, "a"), kOkay);
    // What the reader sees: a version of each type, unchanged until a change is readable.
    uint64_t item = TypeVersion(kItem, reader, 0);
    uint64_t note = TypeVersion(kNote, reader, 0);
    EXPECT_NE(item, 0u);
    const auto moved = [&](int type, uint64_t& seen) {
        const uint64_t now = TypeVersion(type, reader, 0);
        const bool changed = now != seen;
        seen = now;
        return changed;
    };
    // Whether the version the reader sees is the one t's latest commit of items gave them.
    const struct {
        const char* step;
        std::function<void()> run;
        bool itemMoves;
        bool committedByT = true;
    } steps[] = {
        {"a read", [&] { AllNames(t); }, false},
        {"an add", [&] { Add(t, 2, "b"); }, true},
        {"a rewrite",
         [&] {
             const Item changed = MakeItem(2, "c");
             KeyFind(kItemId, &changed.id, t, 0);
             RecWrite(&changed, t, 0);
         },
         true},
        {"a delete",
         [&] {
             const int32_t id = 2;
             KeyFind(kItemId, &id, t, 0);
             Delete(t, 0);
         },
         true},
        {"a transaction's writes, before it ends",
         [&] {
             TrBegin("txn", t);
             Add(t, 3, "d");
         },
         false},
        {"its end", [&] { TrEnd(t); }, true},
        {"an aborted one",
         [&] {
             TrBegin("txn", t);
             Add(t, 4, "e");
             TrAbort(t);
         },
         true, false},
        {"a failed add (the name is taken)", [&] { Add(t, 5, "a"); }, false, false},
        {"another task's add", [&] { Add(reader, 6, "f"); }, true, false},
        {"emptying the file", [&] { InitFile(0, t, 0); }, true},
    };
    for (const auto& s : steps) {
        s.run();
        EXPECT_EQ(moved(kItem, item), s.itemMoves) << s.step;
        EXPECT_FALSE(moved(kNote, note)) << s.step;
        EXPECT_EQ(CommittedVersion(kItem, t, 0) == item, s.committedByT) << s.step;
    }
    // A database opened again never gives an earlier number; an unknown type has none.
    const uint64_t last = TypeVersion(kItem, t, 0);
    CloseTask(t);
    CloseTask(reader);
    const TaskHandle again = OpenDb("Items");
    ASSERT_EQ(Add(again, 1, "a"), kOkay);
    EXPECT_GT(TypeVersion(kItem, again, 0), last);
    EXPECT_EQ(TypeVersion(9999, again, 0), 0u);
    CloseTask(again);
}

// A record made current again by its id, without a look-up, is rewritten as a found one, also
// over the record as the caller holds it; an id whose record is gone rewrites nothing.
TEST_F(DbEngineTest, ARecordIsRewrittenByItsId) {
    const TaskHandle t = OpenDb("Items");
    ASSERT_EQ(Add(t, 1, "a"), kOkay);
    ASSERT_EQ(Add(t, 2, "b"), kOkay);
    int64_t first = 0;
    const int32_t one = 1;
    ASSERT_EQ(KeyFind(kItemId, &one, t, 0), kOkay);
    ASSERT_EQ(RecCurrentId(&first, t, 0), kOkay);
    ASSERT_EQ(Add(t, 3, "c"), kOkay); // another record current
    ASSERT_EQ(RecSetCurrent(kItem, first, t, 0), kOkay);
    const Item changed = MakeItem(1, "z");
    ASSERT_EQ(RecWrite(&changed, t, 0), kOkay);
    EXPECT_EQ(AllNames(t), "zbc");
    // Over the record as the caller holds it: its name key moves as with a read one.
    const Item renamed = MakeItem(1, "y");
    ASSERT_EQ(RecSetCurrent(kItem, first, t, 0), kOkay);
    ASSERT_EQ(RecWriteOver(&changed, &renamed, t, 0), kOkay);
    const char z[12] = "z", y[12] = "y";
    EXPECT_EQ(KeyFind(kItemName, z, t, 0), kNotFound);
    EXPECT_EQ(KeyFind(kItemName, y, t, 0), kOkay);
    EXPECT_EQ(AllNames(t), "ybc");
    ASSERT_EQ(KeyFind(kItemId, &one, t, 0), kOkay);
    ASSERT_EQ(Delete(t, 0), kOkay);
    ASSERT_EQ(RecSetCurrent(kItem, first, t, 0), kOkay);
    EXPECT_EQ(RecWrite(&changed, t, 0), kErrNoCurrent);
    EXPECT_EQ(AllNames(t), "bc");
    CloseTask(t);
}

TEST_F(DbEngineTest, InitFileEmptiesADataFileAndInitializeEveryOne) {
    const TaskHandle t = OpenDb("Items");
    ASSERT_EQ(Add(t, 1, "a"), kOkay);
    const int32_t note[2] = {1, 2};
    ASSERT_EQ(FillNew(kNote, note, t, 0), kOkay);

    EXPECT_EQ(InitFile(2, t, 0), kOkay); // a key file: its entries go only with their records
    EXPECT_EQ(AllNames(t), "a");
    EXPECT_EQ(InitFile(0, t, 0), kOkay);
    EXPECT_EQ(AllNames(t), "");
    EXPECT_EQ(RecFirst(kNote, t, 0), kOkay);
    EXPECT_EQ(InitFile(5, t, 0), kErrFile);

    ASSERT_EQ(Add(t, 1, "a"), kOkay);
    EXPECT_EQ(Initialize(t, 0), kOkay);
    EXPECT_EQ(AllNames(t), "");
    EXPECT_EQ(RecFirst(kNote, t, 0), kNotFound);
    EXPECT_EQ(RecRead(nullptr, t, 0), kErrNoCurrent);
    CloseTask(t);
}

TEST_F(DbEngineTest, ErrorsReachTheTaskCallbackWithANameAndText) {
    const TaskHandle t = OpenDb("Items");
    Errors().clear();
    const int32_t v = 1;
    EXPECT_EQ(KeyFind(99, &v, t, 0), kErrKey);
    EXPECT_EQ(RecLock(kItem, "q", t, 0), kErrMode);
    EXPECT_EQ(RecLock(12345, "r", t, 0), kErrRecordType);
    EXPECT_EQ(KeyFirst(kItemId, t, 3), kErrDbNumber);
    EXPECT_EQ(TrEnd(t), kErrTrNotActive);
    EXPECT_EQ(Open("Missing", "s", t), kErrNoDatabase);
    EXPECT_EQ(Open("Items", "x", t), kErrMode);
    EXPECT_EQ(Errors(), (std::vector<std::string>{
                            "ERR_KEY: KeyFind: invalid key (key 99)",
                            "ERR_MODE: RecLock: invalid mode (q)",
                            "ERR_RECTYPE: RecLock: invalid record type (12345)",
                            "ERR_DBN: KeyFirst: database not open in this task (database 3)",
                            "ERR_TRNOTACT: TrEnd: no transaction active",
                            "ERR_NODB: Open: no such database under the root folder (Missing)",
                            "ERR_MODE: Open: invalid mode (x)",
                        }));
    EXPECT_EQ(KeyFirst(kItemId, 987654, 0), kErrTask);
    EXPECT_STREQ(ErrorName(kNotFound), "NOTFOUND");
    EXPECT_STREQ(ErrorText(kUnavailable), "record type locked by another task");
    CloseTask(t);
    EXPECT_EQ(KeyFirst(kItemId, t, 0), kErrTask); // a closed task is gone, though used just now

    // Without the service no database opens; a second start is refused.
    TaskHandle u = 0;
    ASSERT_EQ(OpenTask(&u), kOkay);
    EXPECT_EQ(TfsInit(DbRoot().toLocal8Bit().constData(), nullptr), kErrService);
    StopService();
    EXPECT_EQ(Open("Items", "s", u), kErrService);
    CloseTask(u);
}

TEST_F(DbEngineTest, RecordsOfAnotherLayoutAreRefusedAndAnEmptyTableTakesTheNewOne) {
    TaskHandle t = OpenDb("Items");
    ASSERT_EQ(Add(t, 7, "kept"), kOkay);
    CloseTask(t);

    // The name key now keys on the price: the stored record was keyed on its name.
    const QByteArray moved = QByteArray(kItems).replace("unique NAME", "unique PRICE");
    InstallSchema("Items", moved);
    Errors().clear();
    t = ReportingTask();
    EXPECT_EQ(Open("Items", "s", t), kErrLayout);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("ERR_LAYOUT: Open: records stored with another layout than the "
                               "schema gives ("),
              std::string::npos)
        << Errors()[0];
    EXPECT_NE(Errors()[0].find("Items.db: record type 10000 (ITEM) is stored with another layout"),
              std::string::npos)
        << Errors()[0];
    CloseTask(t);

    // The refused file is as it was; renaming a field is no change of layout.
    InstallSchema("Items", QByteArray(kItems).replace("NAME", "LABEL"));
    t = OpenDb("Items");
    EXPECT_EQ(AllNames(t), "kept");
    ASSERT_EQ(RecFirst(kItem, t, 0), kOkay);
    ASSERT_EQ(Delete(t, 0), kOkay);
    CloseTask(t);

    // Emptied, the table is made again in the new layout, and the other table keeps its records.
    const int32_t note[2] = {3, 4};
    t = OpenDb("Items");
    ASSERT_EQ(FillNew(kNote, note, t, 0), kOkay);
    CloseTask(t);
    InstallSchema("Items", moved);
    t = OpenDb("Items");
    const Item priced = MakeItem(1, "x", 2.5);
    ASSERT_EQ(FillNew(kItem, &priced, t, 0), kOkay);
    const double price = 2.5;
    EXPECT_EQ(KeyFind(kItemName, &price, t, 0), kOkay);
    EXPECT_EQ(RecFirst(kNote, t, 0), kOkay);
    CloseTask(t);
}

TEST_F(DbEngineTest, FilesWithoutALayoutStampAndBackupsOfAnotherLayoutAreNotRead) {
    // A database file written before tables carried their layout, holding one record.
    ASSERT_TRUE(QDir().mkpath(DbRoot() + QStringLiteral("/Old")));
    InstallSchema("Old", kItems);
    sqlite3* sql = nullptr;
    ASSERT_EQ(
        sqlite3_open((DbRoot() + QStringLiteral("/Old/Old.db")).toLocal8Bit().constData(), &sql),
        SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(sql,
                           "CREATE TABLE r10000(id INTEGER PRIMARY KEY, rec BLOB NOT NULL, k3 BLOB "
                           "NOT NULL, k4 BLOB NOT NULL); INSERT INTO r10000 VALUES(1, "
                           "zeroblob(24), x'00', x'00')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(sql);
    Errors().clear();
    TaskHandle t = ReportingTask();
    EXPECT_EQ(Open("Old", "s", t), kErrLayout);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("(ITEM) is stored without a layout stamp"), std::string::npos)
        << Errors()[0];
    CloseTask(t);

    // A backup made under another layout is not copied in; the live table stays as it was.
    InstallSchema("Moved", QByteArray(kItems).replace("unique NAME", "unique PRICE"));
    t = OpenDb("Moved");
    ASSERT_EQ(Add(t, 1, "backup"), kOkay);
    CloseTask(t);
    t = OpenDb("Items");
    ASSERT_EQ(Add(t, 2, "live"), kOkay);
    Errors().clear();
    const std::string backup =
        DataFilePath((DbRoot() + QStringLiteral("/Moved")).toStdString(), "Moved");
    EXPECT_EQ(CopyFilesIn({"item.dat"}, backup, CopyMode::Replace, t, 0), kErrLayout);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("Moved.db: record type 10000 (ITEM) is stored with another layout"),
              std::string::npos)
        << Errors()[0];
    EXPECT_EQ(AllNames(t), "live");
    CloseTask(t);
}

TEST_F(DbEngineTest, NamedFilesCopyOutAndBackAsWholeTables) {
    const TaskHandle t = OpenDb("Items");
    for (const auto& [id, name] : {std::pair{1, "a"}, {2, "b"}, {3, "c"}})
        ASSERT_EQ(Add(t, id, name), kOkay);
    const int32_t note[2] = {7, 8};
    ASSERT_EQ(FillNew(kNote, note, t, 0), kOkay);
    const std::string folder = (DbRoot() + QStringLiteral("/Copy")).toStdString();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    const std::string copy = DataFilePath(folder, "Items");

    // The item's three files are one table: copied once, and only it.
    ASSERT_EQ(CopyFilesOut({"item.dat", "item.ka", "item.kb"}, copy, t, 0), kOkay);
    EXPECT_EQ(FilesExist({"item.kb"}, copy, t, 0), kOkay);
    EXPECT_EQ(FilesExist({"item.dat", "note.dat"}, copy, t, 0), kNotFound);

    // Restored over a changed table, the records and their keys are those of the copy.
    ASSERT_EQ(RecFirst(kItem, t, 0), kOkay);
    ASSERT_EQ(Delete(t, 0), kOkay);
    ASSERT_EQ(Add(t, 4, "d"), kOkay);
    ASSERT_EQ(CopyFilesIn({"item.dat"}, copy, CopyMode::Replace, t, 0), kOkay);
    EXPECT_EQ(AllNames(t), "abc");
    const Item d = MakeItem(0, "d");
    EXPECT_EQ(KeyFind(kItemName, d.name, t, 0), kNotFound);
    const Item b = MakeItem(0, "b");
    EXPECT_EQ(KeyFind(kItemName, b.name, t, 0), kOkay);
    EXPECT_EQ(CurrentName(t), "b");

    // A restore that lacks one of its tables copies none of them.
    ASSERT_EQ(Add(t, 5, "e"), kOkay);
    EXPECT_EQ(CopyFilesIn({"item.dat", "note.dat"}, copy, CopyMode::Replace, t, 0), kNotFound);
    EXPECT_EQ(AllNames(t), "abce");
    EXPECT_EQ(CopyFilesIn({"item.dat"}, folder + "/none.db", CopyMode::Replace, t, 0), kNotFound);

    EXPECT_EQ(RemoveFiles({"item.ka"}, copy, t, 0), kOkay);
    EXPECT_EQ(FilesExist({"item.dat"}, copy, t, 0), kNotFound);
    Errors().clear();
    EXPECT_EQ(FilesExist({"nofile.dat"}, copy, t, 0), kErrFile);
    CloseTask(t);
}

TEST_F(DbEngineTest, CopyModesAddReplaceOrKeepTheTasksRecords) {
    const std::string folder = (DbRoot() + QStringLiteral("/Copy")).toStdString();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    const std::string withItems = DataFilePath(folder, "WithItems");
    const std::string emptyItems = DataFilePath(folder, "EmptyItems");
    const TaskHandle t = OpenDb("Items");
    ASSERT_EQ(Add(t, 1, "a"), kOkay);
    ASSERT_EQ(Add(t, 2, "x"), kOkay);
    ASSERT_EQ(CopyFilesOut({"item.dat"}, withItems, t, 0), kOkay);
    ASSERT_EQ(InitFile(0, t, 0), kOkay);
    ASSERT_EQ(CopyFilesOut({"item.dat"}, emptyItems, t, 0), kOkay);

    const struct {
        const char* what;
        std::string source;
        CopyMode mode;
        const char* after; // the task's items were "b", "x"
    } cases[] = {
        {"add passes over a taken name", withItems, CopyMode::Add, "bxa"},
        {"replace if any, with records", withItems, CopyMode::ReplaceIfAny, "ax"},
        {"replace if any, from an empty table", emptyItems, CopyMode::ReplaceIfAny, "bx"},
        {"replace, from an empty table", emptyItems, CopyMode::Replace, ""},
        {"add from a missing file", folder + "/none.db", CopyMode::Add, "bx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(InitFile(0, t, 0), kOkay);
        ASSERT_EQ(Add(t, 3, "b"), kOkay);
        ASSERT_EQ(Add(t, 4, "x"), kOkay);
        EXPECT_EQ(CopyFilesIn({"item.dat"}, c.source, c.mode, t, 0), kOkay);
        EXPECT_EQ(AllNames(t), c.after);
    }
    CloseTask(t);
}

TEST_F(DbEngineTest, AFailedCopyChangesNeitherSide) {
    fault::ScopedReset disarm;
    const std::string folder = (DbRoot() + QStringLiteral("/Copy")).toStdString();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    const std::string copy = DataFilePath(folder, "Items");
    const TaskHandle t = OpenDb("Items");
    ASSERT_EQ(Add(t, 1, "a"), kOkay);
    ASSERT_EQ(CopyFilesOut({"item.dat"}, copy, t, 0), kOkay);
    ASSERT_EQ(Add(t, 2, "b"), kOkay);

    // A backup whose commit fails keeps the previous backup.
    fault::FailOnCall("db.commit", 1);
    EXPECT_EQ(CopyFilesOut({"item.dat"}, copy, t, 0), kErrStorage);
    // A restore whose second insert fails leaves the table as it was.
    ASSERT_EQ(CopyFilesOut({"item.dat"}, folder + "/Two.db", t, 0), kOkay);
    ASSERT_EQ(RecFirst(kItem, t, 0), kOkay);
    ASSERT_EQ(Delete(t, 0), kOkay);
    // Three steps read the source's two records, two more insert them: the second insert fails.
    fault::FailOnCall("db.step", 5);
    EXPECT_EQ(CopyFilesIn({"item.dat"}, folder + "/Two.db", CopyMode::Replace, t, 0), kErrStorage);
    EXPECT_EQ(AllNames(t), "b");
    ASSERT_EQ(CopyFilesIn({"item.dat"}, copy, CopyMode::Replace, t, 0), kOkay);
    EXPECT_EQ(AllNames(t), "a");
    CloseTask(t);
}

TEST_F(DbEngineTest, AReaderWaitsWhileAnotherThreadHoldsTheWriteLock) {
    const TaskHandle writer = OpenDb("Items");
    const TaskHandle reader = OpenDb("Items");
    ASSERT_EQ(TrBegin("w", writer), kOkay);
    ASSERT_EQ(RecLock(kItem, "w", writer, 0), kOkay);
    ASSERT_EQ(Add(writer, 1, "a"), kOkay);

    std::atomic<bool> locked{false};
    std::string seen;
    std::thread t([&] {
        EXPECT_EQ(RecLock(kItem, "r", reader, 0), kOkay);
        locked = true;
        seen = AllNames(reader);
        EXPECT_EQ(RecFree(kItem, reader, 0), kOkay);
    });
    while (LockWaiters() == 0)
        std::this_thread::yield();
    EXPECT_FALSE(locked);
    ASSERT_EQ(Add(writer, 2, "b"), kOkay);
    ASSERT_EQ(TrEnd(writer), kOkay);
    t.join();
    EXPECT_TRUE(locked);
    EXPECT_EQ(seen, "ab");
    CloseTask(writer);
    CloseTask(reader);
}

TEST_F(DbEngineTest, AWaitingWriterGoesBeforeNewReaders) {
    const TaskHandle first = OpenDb("Items");
    const TaskHandle writer = OpenDb("Items");
    const TaskHandle later = OpenDb("Items");
    ASSERT_EQ(RecLock(kItem, "r", first, 0), kOkay);

    std::string seen;
    std::thread w([&] {
        ASSERT_EQ(TrBegin("w", writer), kOkay);
        ASSERT_EQ(RecLock(kItem, "w", writer, 0), kOkay); // waits for the first reader
        ASSERT_EQ(Add(writer, 1, "w"), kOkay);
        ASSERT_EQ(TrEnd(writer), kOkay);
    });
    while (LockWaiters() < 1)
        std::this_thread::yield();
    std::thread r([&] {
        EXPECT_EQ(RecLock(kItem, "r", later, 0), kOkay); // waits behind the writer
        seen = AllNames(later);
        EXPECT_EQ(RecFree(kItem, later, 0), kOkay);
    });
    while (LockWaiters() < 2)
        std::this_thread::yield();
    ASSERT_EQ(RecFree(kItem, first, 0), kOkay);
    w.join();
    r.join();
    EXPECT_EQ(seen, "w");
    CloseTask(first);
    CloseTask(writer);
    CloseTask(later);
}

// Writers that cross two databases in opposite orders, read-then-write transactions and
// exclusive locks taken outside transactions while a read lock is held, all at once: every
// thread finishes. A request that would close a circle of waits is refused (kUnavailable); its
// thread backs out and tries again.
TEST_F(DbEngineTest, CrossDatabaseWritersAndTheirMirrorDoNotDeadlock) {
    InstallSchema("Alpha", QByteArray(kItems).replace("database Items", "database Alpha"));
    InstallSchema("Beta", QByteArray(kItems).replace("database Items", "database Beta"));
    constexpr int kRounds = 1000;
    std::atomic<int> refused{0};

    // Two tasks (one per database) for each of four threads, as each thread has its own.
    auto writer = [&](const char* first, const char* second, int base) {
        const TaskHandle a = OpenDb(first);
        const TaskHandle b = OpenDb(second);
        for (int i = 0; i < kRounds;) {
            ASSERT_EQ(TrBegin("outer", a), kOkay); // holding nothing, a thread is never refused
            ASSERT_EQ(RecLock(kItem, "w", a, 0), kOkay);
            ASSERT_EQ(Add(a, base + i, std::to_string(base + i).c_str()), kOkay);
            if (const int inner = TrBegin("inner", b); inner != kOkay) {
                ASSERT_EQ(inner, kUnavailable);
                ++refused;
                ASSERT_EQ(TrAbort(a), kOkay);
                continue;
            }
            ASSERT_EQ(RecLock(kItem, "w", b, 0), kOkay);
            ASSERT_EQ(Add(b, base + i, std::to_string(base + i).c_str()), kOkay);
            ASSERT_EQ(TrEnd(b), kOkay);
            ASSERT_EQ(TrEnd(a), kOkay);
            ++i;
        }
        CloseTask(a);
        CloseTask(b);
    };
    auto readThenWrite = [&] {
        const TaskHandle a = OpenDb("Alpha");
        for (int i = 0; i < kRounds;) {
            ASSERT_EQ(TrBegin("rw", a), kOkay);
            ASSERT_EQ(RecLock(kNote, "r", a, 0), kOkay);
            RecFirst(kNote, a, 0);
            if (const int upgrade = RecLock(kNote, "w", a, 0); upgrade != kOkay) {
                ASSERT_EQ(upgrade, kUnavailable);
                ++refused;
                ASSERT_EQ(TrAbort(a), kOkay);
                continue;
            }
            const int32_t note[2] = {i, i};
            ASSERT_EQ(FillNew(kNote, note, a, 0), kOkay);
            ASSERT_EQ(TrEnd(a), kOkay);
            ++i;
        }
        CloseTask(a);
    };
    auto exclusiveOutside = [&] {
        const TaskHandle a = OpenDb("Alpha");
        const TaskHandle b = OpenDb("Beta");
        for (int i = 0; i < kRounds;) {
            ASSERT_EQ(RecLock(kNote, "r", a, 0), kOkay); // held while waiting for the next lock
            if (const int x = RecLock(kNote, "x", b, 0); x != kOkay) {
                ASSERT_EQ(x, kUnavailable);
                ++refused;
                ASSERT_EQ(RecFree(kNote, a, 0), kOkay);
                continue;
            }
            const int32_t note[2] = {i, -i};
            ASSERT_EQ(FillNew(kNote, note, b, 0), kOkay);
            ASSERT_EQ(RecFree(kNote, b, 0), kOkay);
            ASSERT_EQ(RecFree(kNote, a, 0), kOkay);
            ++i;
        }
        CloseTask(a);
        CloseTask(b);
    };
    EndsWithin(std::chrono::seconds(300), [&] {
        std::thread t1(writer, "Alpha", "Beta", 0);
        std::thread t2(writer, "Beta", "Alpha", 100000);
        std::thread t3(readThenWrite);
        std::thread t4(exclusiveOutside);
        t1.join();
        t2.join();
        t3.join();
        t4.join();
    });

    for (const char* name : {"Alpha", "Beta"}) {
        const TaskHandle t = OpenDb(name);
        int items = 0, notes = 0;
        for (int s = RecFirst(kItem, t, 0); s == kOkay; s = RecNext(kItem, t, 0))
            ++items;
        for (int s = RecFirst(kNote, t, 0); s == kOkay; s = RecNext(kNote, t, 0))
            ++notes;
        EXPECT_EQ(items, 2 * kRounds) << name;
        EXPECT_EQ(notes, kRounds) << name;
        CloseTask(t);
    }
    EXPECT_TRUE(Errors().empty());
    std::printf("requests refused to break a circle of waits: %d\n", refused.load());
}

TEST_F(DbEngineTest, ThreadsWaitingForALockSleep) {
    const TaskHandle writer = OpenDb("Items");
    const TaskHandle readers[2] = {OpenDb("Items"), OpenDb("Items")};
    ASSERT_EQ(TrBegin("w", writer), kOkay);
    ASSERT_EQ(RecLock(kItem, "w", writer, 0), kOkay);
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (TaskHandle reader : readers)
        threads.emplace_back([&done, reader] {
            EXPECT_EQ(RecLock(kItem, "r", reader, 0), kOkay);
            EXPECT_EQ(RecFree(kItem, reader, 0), kOkay);
            ++done;
        });
    Until([] { return LockWaiters() == 2; });
    const double before = ProcessCpuSeconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double used = ProcessCpuSeconds() - before;
    EXPECT_EQ(done, 0);
    EXPECT_LT(used, 0.05) << "two waiting readers used " << used << " s of processor time";
    std::printf("processor time of the process over 0.5 s of two waits: %.4f s\n", used);
    ASSERT_EQ(TrEnd(writer), kOkay);
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(done, 2);
    for (TaskHandle t : {writer, readers[0], readers[1]})
        CloseTask(t);
}

TEST_F(DbEngineTest, AReadLockKeepsWritersOutWhileItsHolderWaitsForAnotherLock) {
    InstallSchema("Alpha", QByteArray(kItems).replace("database Items", "database Alpha"));
    const TaskHandle holder = OpenDb("Items");
    ASSERT_EQ(TrBegin("w", holder), kOkay);
    ASSERT_EQ(RecLock(kItem, "w", holder, 0), kOkay);
    const TaskHandle readerNotes = OpenDb("Alpha"), readerItems = OpenDb("Items");
    const TaskHandle writer = OpenDb("Alpha");

    std::atomic<bool> writerGranted{false};
    std::thread reader([&] {
        ASSERT_EQ(RecLock(kNote, "r", readerNotes, 0), kOkay);
        EXPECT_EQ(RecLock(kItem, "r", readerItems, 0), kOkay); // asleep until the holder ends
        EXPECT_FALSE(writerGranted);
        EXPECT_EQ(RecFree(kItem, readerItems, 0), kOkay);
        EXPECT_EQ(RecFree(kNote, readerNotes, 0), kOkay);
    });
    Until([] { return LockWaiters() == 1; });
    std::thread w([&] {
        EXPECT_EQ(RecLock(kNote, "w", writer, 0), kOkay);
        writerGranted = true;
        EXPECT_EQ(RecFree(kNote, writer, 0), kOkay);
    });
    Until([&] { return writerGranted || LockWaiters() == 2; });
    EXPECT_FALSE(writerGranted);
    ASSERT_EQ(TrEnd(holder), kOkay);
    reader.join();
    w.join();
    EXPECT_TRUE(writerGranted);
    for (TaskHandle t : {holder, readerNotes, readerItems, writer})
        CloseTask(t);
}

TEST_F(DbEngineTest, WritersOnDifferentDatabasesDoNotWaitForEachOther) {
    InstallSchema("Alpha", QByteArray(kItems).replace("database Items", "database Alpha"));
    InstallSchema("Beta", QByteArray(kItems).replace("database Items", "database Beta"));
    const TaskHandle a = OpenDb("Alpha"), b = OpenDb("Beta");
    ASSERT_EQ(TrBegin("a", a), kOkay);
    ASSERT_EQ(Add(a, 1, "a"), kOkay);
    std::atomic<bool> committed{false};
    std::thread other([&] {
        EXPECT_EQ(TrBegin("b", b), kOkay);
        EXPECT_EQ(Add(b, 1, "b"), kOkay);
        EXPECT_EQ(TrEnd(b), kOkay);
        committed = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    Until([&] { return committed || std::chrono::steady_clock::now() > deadline; });
    EXPECT_TRUE(committed) << "the writer on Beta waited for the transaction on Alpha";
    ASSERT_EQ(TrEnd(a), kOkay);
    other.join();
    CloseTask(a);
    CloseTask(b);
}

// A thread holding the writer gate of Beta asks for that of a database opened later whose name
// sorts first, while the thread holding it waits for Beta: the request is refused at once, and
// once the first thread backs out the other goes on.
TEST_F(DbEngineTest, AWaitThatCouldNeverEndIsRefused) {
    InstallSchema("Beta", QByteArray(kItems).replace("database Items", "database Beta"));
    const TaskHandle beta = OpenDb("Beta");
    ASSERT_EQ(TrBegin("outer", beta), kOkay);
    ASSERT_EQ(Add(beta, 1, "mine"), kOkay);

    InstallSchema("Aardvark", QByteArray(kItems).replace("database Items", "database Aardvark"));
    const TaskHandle aardvark = OpenDb("Aardvark");
    const TaskHandle otherAardvark = OpenDb("Aardvark"), otherBeta = OpenDb("Beta");
    std::thread other([&] {
        ASSERT_EQ(TrBegin("first", otherAardvark), kOkay);
        ASSERT_EQ(Add(otherAardvark, 1, "theirs"), kOkay);
        EXPECT_EQ(TrBegin("second", otherBeta), kOkay); // waits for this thread's Beta
        EXPECT_EQ(Add(otherBeta, 2, "theirs"), kOkay);
        EXPECT_EQ(TrEnd(otherBeta), kOkay);
        EXPECT_EQ(TrEnd(otherAardvark), kOkay);
    });
    Until([] { return LockWaiters() == 1; });
    EndsWithin(std::chrono::seconds(10),
               [&] { EXPECT_EQ(TrBegin("inner", aardvark), kUnavailable); });
    EXPECT_EQ(TransactionLabel(aardvark), "");
    ASSERT_EQ(TrAbort(beta), kOkay);
    other.join();
    EXPECT_EQ(AllNames(aardvark), "theirs");
    EXPECT_EQ(AllNames(beta), "theirs");
    EXPECT_TRUE(Errors().empty()); // a refusal is an answer, not an error
    for (TaskHandle t : {beta, aardvark, otherAardvark, otherBeta})
        CloseTask(t);
}

TEST_F(DbEngineTest, TheErrorCallbackMayCallTheEngine) {
    static std::atomic<int> calls;
    calls = 0;
    TaskHandle t = 0;
    ASSERT_EQ(OpenTask(&t), kOkay);
    SetErrorCallback(
        [](int, const char*) {
            TaskHandle other = 0;
            OpenTask(&other);
            CloseTask(other);
            ++calls;
        },
        t);
    EndsWithin(std::chrono::seconds(10),
               [&] { EXPECT_EQ(Open("Missing", "s", t), kErrNoDatabase); });
    EXPECT_EQ(calls, 1);
    CloseTask(t);
}

TEST_F(DbEngineTest, ACommittedTransactionSurvivesTheProcessBeingKilled) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        TaskHandle t = 0;
        OpenTask(&t);
        Open("Items", "s", t);
        TrBegin("kill", t);
        RecLock(kItem, "w", t, 0);
        for (int i = 0; i < 100; ++i)
            Add(t, i, std::to_string(i).c_str());
        const int committed = TrEnd(t);
        TrBegin("unfinished", t);
        Add(t, 1000, "lost");
        if (write(ready[1], &committed, sizeof committed) != sizeof committed) _exit(2);
        raise(SIGKILL); // dies with a commit behind it and a transaction open
        _exit(3);
    }
    close(ready[1]);
    int committed = -1;
    ASSERT_EQ(read(ready[0], &committed, sizeof committed), static_cast<ssize_t>(sizeof committed));
    close(ready[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    EXPECT_EQ(committed, kOkay);

    const TaskHandle t = OpenDb("Items");
    const int32_t id = 99;
    ASSERT_EQ(KeyFind(kItemId, &id, t, 0), kOkay);
    EXPECT_EQ(CurrentName(t), "99");
    const int32_t lost = 1000;
    EXPECT_EQ(KeyFind(kItemId, &lost, t, 0), kNotFound);
    CloseTask(t);

    QProcess check;
    check.start(QStringLiteral("sqlite3"), {DbRoot() + QStringLiteral("/Items/Items.db"),
                                            QStringLiteral("PRAGMA integrity_check;")});
    ASSERT_TRUE(check.waitForFinished(60000));
    EXPECT_EQ(check.readAllStandardOutput().trimmed(), QByteArray("ok"));
}

TEST_F(DbEngineTest, TheLogIsCopiedBackWhileWritersGoOnAndStartsAgainFromItsBeginning) {
    InstallSchema("Pages", R"(database Pages
record 10000 PAGE 2000
field 0 ID 0 int32 4
field 1 DATA 4 bytes 1996
key 1 PAGE_ID duplicate ID
file 0 "page.dat" record 10000
file 1 "page.ka" key 1
)");
    const TaskHandle t = OpenDb("Pages");
    const QString log = DbRoot() + QStringLiteral("/Pages/Pages.db-wal");
    // Three times the log's length at which a commit waits for a checkpoint, in commits of about
    // 100 pages (of 2 KB): the log never grows much past that length.
    std::vector<char> page(2000, 'x');
    int32_t id = 0;
    qint64 longest = 0;
    const int commits = 3 * Checkpointer::kLogLimit / 100;
    for (int commit = 0; commit < commits; ++commit) {
        ASSERT_EQ(TrBegin("pages", t), kOkay);
        ASSERT_EQ(RecLock(kItem, "w", t, 0), kOkay);
        for (int i = 0; i < 100; ++i, ++id) {
            std::memcpy(page.data(), &id, sizeof id);
            ASSERT_EQ(FillNew(kItem, page.data(), t, 0), kOkay);
        }
        ASSERT_EQ(TrEnd(t), kOkay);
        longest = std::max(longest, QFileInfo(log).size());
    }
    EXPECT_LT(longest, (Checkpointer::kLogLimit + 200) * (2048 + 24));
    CloseTask(t);

    QProcess check;
    check.start(QStringLiteral("sqlite3"),
                {DbRoot() + QStringLiteral("/Pages/Pages.db"),
                 QStringLiteral("PRAGMA integrity_check; SELECT count(*) FROM r10000;")});
    ASSERT_TRUE(check.waitForFinished(60000));
    EXPECT_EQ(check.readAllStandardOutput().trimmed(), "ok\n" + QByteArray::number(commits * 100));
}

TEST_F(DbEngineTest, ASpareKeyHasNoIndexAndFindsAsAnyOther) {
    InstallSchema("Spares", R"(database Spares
record 10000 ITEM 24
field 0 ID 0 int32 4
field 1 NAME 4 text 12
field 2 PRICE 16 double 8
key 3 ITEM_ID duplicate ID spare
key 4 ITEM_NAME unique NAME
file 0 "item.dat" record 10000
file 1 "item.ka" key 3
file 2 "item.kb" key 4
)");
    const TaskHandle t = OpenDb("Spares");
    for (const auto& [id, name] : {std::pair{2, "b1"}, {1, "a"}, {2, "b2"}, {3, "c"}})
        ASSERT_EQ(Add(t, id, name), kOkay);
    const int32_t two = 2;
    ASSERT_EQ(KeyFind(kItemId, &two, t, 0), kOkay);
    EXPECT_EQ(CurrentName(t), "b1");
    ASSERT_EQ(KeyNext(kItemId, t, 0), kOkay);
    EXPECT_EQ(CurrentName(t), "b2");
    ASSERT_EQ(KeyNext(kItemId, t, 0), kOkay);
    EXPECT_EQ(CurrentName(t), "c");
    CloseTask(t);

    sqlite3* sql = nullptr;
    ASSERT_EQ(
        sqlite3_open((DbRoot() + QStringLiteral("/Spares/Spares.db")).toUtf8().constData(), &sql),
        SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(sql, "SELECT name FROM sqlite_master WHERE type='index'", -1, &s,
                                 nullptr),
              SQLITE_OK);
    std::vector<std::string> indexes;
    while (sqlite3_step(s) == SQLITE_ROW)
        indexes.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    sqlite3_close(sql);
    EXPECT_EQ(indexes, std::vector<std::string>{"i4"});
}

// A type walked by arrival: a record rewritten in place whose former bytes are added with its
// arrival, and a record moved to the end of the table with its own, keep the walk in record
// order (read ahead in growing batches) as they came; copies keep it too.
TEST_F(DbEngineTest, ATypeWalkedByArrivalMeetsItsRecordsAsTheyCameWhereverTheyStand) {
    InstallSchema("Arrivals", R"(database Arrivals
record 10000 ITEM 24 arrival
field 0 ID 0 int32 4
field 1 NAME 4 text 12
field 2 PRICE 16 double 8
key 3 ITEM_ID duplicate ID
key 4 ITEM_NAME unique NAME
file 0 "item.dat" record 10000
file 1 "item.ka" key 3
file 2 "item.kb" key 4
)");
    const TaskHandle t = OpenDb("Arrivals");
    std::string came;
    for (int i = 0; i < 40; ++i) {
        const std::string name(1, static_cast<char>('0' + i));
        ASSERT_EQ(Add(t, i, name.c_str()), kOkay);
        came += name;
    }
    // Every third record gives way to a new state written over it: its former bytes go to the
    // end of the table with its arrival, the new state to the end of the order of arrival.
    for (int i = 0; i < 40; i += 3) {
        const int32_t id = i;
        ASSERT_EQ(KeyFind(kItemId, &id, t, 0), kOkay);
        Item was{};
        ASSERT_EQ(RecRead(&was, t, 0), kOkay);
        Item now = was;
        now.name[0] = static_cast<char>('a' + i / 3);
        int64_t arrival = 0;
        ASSERT_EQ(RecWriteRenewing(&now, &arrival, t, 0), kOkay);
        EXPECT_EQ(FillNewArriving(kItem, &was, arrival + 1, t, 0), kDuplicate) << i;
        ASSERT_EQ(FillNewArriving(kItem, &was, arrival, t, 0), kOkay);
        came += now.name[0];
    }
    // Every fifth moves to the end of the table, keeping its place in the order of arrival.
    for (int i = 1; i < 40; i += 5) {
        const int32_t id = i;
        ASSERT_EQ(KeyFind(kItemId, &id, t, 0), kOkay);
        Item item{};
        ASSERT_EQ(RecRead(&item, t, 0), kOkay);
        int64_t arrival = 0;
        ASSERT_EQ(RecArrival(&arrival, t, 0), kOkay);
        ASSERT_EQ(Delete(t, 0), kOkay);
        ASSERT_EQ(FillNewArriving(kItem, &item, arrival, t, 0), kOkay);
    }
    EXPECT_EQ(AllNames(t), came);

    // Copied out and back, and added after the records a table holds.
    const std::string folder = (DbRoot() + QStringLiteral("/Copy")).toStdString();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    const std::string copy = DataFilePath(folder, "Arrivals");
    ASSERT_EQ(CopyFilesOut({"item.dat"}, copy, t, 0), kOkay);
    ASSERT_EQ(CopyFilesIn({"item.dat"}, copy, CopyMode::Replace, t, 0), kOkay);
    EXPECT_EQ(AllNames(t), came);
    ASSERT_EQ(RecFirst(kItem, t, 0), kOkay);
    ASSERT_EQ(Delete(t, 0), kOkay);
    ASSERT_EQ(Add(t, 99, "~"), kOkay);
    ASSERT_EQ(CopyFilesIn({"item.dat"}, copy, CopyMode::Add, t, 0), kOkay);
    EXPECT_EQ(AllNames(t), came.substr(1) + "~" + came.front());
    CloseTask(t);

    // A type walked by row has no arrival.
    const TaskHandle items = OpenDb("Items");
    ASSERT_EQ(Add(items, 1, "a"), kOkay);
    int64_t arrival = 0;
    Errors().clear();
    EXPECT_EQ(RecArrival(&arrival, items, 0), kErrRecordType);
    CloseTask(items);
}

namespace {

// Database `name` of items walked by arrival, kept by ID in the file and by NAME in memory.
QByteArray KeptSchema(const char* name) {
    return QByteArray("database ") + name + R"(
record 10000 ITEM 24 arrival
field 0 ID 0 int32 4
field 1 NAME 4 text 12
field 2 PRICE 16 double 8
key 3 ITEM_ID duplicate ID
key 4 ITEM_NAME duplicate NAME memory
file 0 "item.dat" record 10000
file 1 "item.ka" key 3
file 2 "item.kb" key 4
)";
}

} // namespace

// Two record types alike but for their keys on ID and on NAME: kept in the file by one, in
// memory by the other. The same writes on both, with parts rolled back and transactions aborted,
// must leave both keys answering alike (a rewrite moves the one and leaves the other), and so
// must the memory keys rebuilt when the database opens again.
// Inside a transaction, a record just found or written is rewritten from what is stored: the
// arrival it had, and its memory entries moved from its stored values, also when a part of the
// transaction that rewrote it was undone since.
TEST_F(DbEngineTest, ARewriteInATransactionStartsFromTheRecordAsStored) {
    InstallSchema("Kept", KeptSchema("Kept"));
    const TaskHandle t = OpenDb("Kept");
    ASSERT_EQ(Add(t, 1, "first"), kOkay);
    ASSERT_EQ(Add(t, 2, "second"), kOkay);
    int64_t arrivals[3] = {};
    for (const int32_t id : {1, 2}) {
        ASSERT_EQ(KeyFind(kItemId, &id, t, 0), kOkay);
        ASSERT_EQ(RecArrival(&arrivals[id], t, 0), kOkay);
    }
    ASSERT_EQ(TrBegin("kept", t), kOkay);
    const int32_t second = 2;
    ASSERT_EQ(KeyFind(kItemId, &second, t, 0), kOkay);
    ASSERT_EQ(SavepointBegin(t), kOkay);
    const Item undone = MakeItem(2, "undone");
    ASSERT_EQ(RecWrite(&undone, t, 0), kOkay);
    ASSERT_EQ(SavepointRollback(t), kOkay);
    const Item now = MakeItem(2, "now");
    int64_t was = 0;
    ASSERT_EQ(RecWriteRenewing(&now, &was, t, 0), kOkay);
    EXPECT_EQ(was, arrivals[2]);
    const int32_t first = 1;
    ASSERT_EQ(KeyFind(kItemId, &first, t, 0), kOkay);
    const Item renamed = MakeItem(1, "renamed");
    ASSERT_EQ(RecWriteRenewing(&renamed, &was, t, 0), kOkay);
    EXPECT_EQ(was, arrivals[1]);
    ASSERT_EQ(TrEnd(t), kOkay);
    for (const char* name : {"first", "second", "undone"}) {
        char value[12] = {};
        std::snprintf(value, sizeof value, "%s", name);
        EXPECT_EQ(KeyFind(kItemName, value, t, 0), kNotFound) << name;
    }
    for (const char* name : {"renamed", "now"}) {
        char value[12] = {};
        std::snprintf(value, sizeof value, "%s", name);
        EXPECT_EQ(KeyFind(kItemName, value, t, 0), kOkay) << name;
    }
    CloseTask(t);
}

// A rewrite writes the key columns whose fields changed and only those: a look-up by a changed
// key finds the record at its new value and no longer at the old one, and a key whose field
// changed only past the end of its text keeps its value. Each way a rewrite learns the record
// as stored.
TEST_F(DbEngineTest, ARewriteMovesTheKeysWhoseFieldsChanged) {
    enum class Way { ReadInATransaction, GivenAsStored, OutsideATransaction };
    const TaskHandle t = OpenDb("Items");
    int32_t id = 0;
    for (const Way way : {Way::ReadInATransaction, Way::GivenAsStored, Way::OutsideATransaction})
        for (const int change : {0, 1, 2}) { // the id, the name, the name's bytes past its end
            SCOPED_TRACE(testing::Message() << "way " << int(way) << ", change " << change);
            const int32_t was = ++id, now = change == 0 ? 1000 + was : was;
            char name[12] = {}, renamed[12] = {};
            std::snprintf(name, sizeof name, "n%d", was);
            std::snprintf(renamed, sizeof renamed, change == 1 ? "m%d" : "n%d", was);
            const Item stored = MakeItem(was, name);
            Item next = MakeItem(now, renamed);
            if (change == 2) next.name[sizeof next.name - 1] = 'x';
            ASSERT_EQ(FillNew(kItem, &stored, t, 0), kOkay);
            const bool inTransaction = way == Way::ReadInATransaction;
            ASSERT_EQ(inTransaction ? TrBegin("rewrite", t) : kOkay, kOkay);
            ASSERT_EQ(KeyFind(kItemId, &was, t, 0), kOkay);
            ASSERT_EQ(CurrentName(t), name);
            ASSERT_EQ(way == Way::GivenAsStored ? RecWriteOver(&stored, &next, t, 0)
                                                : RecWrite(&next, t, 0),
                      kOkay);
            ASSERT_EQ(inTransaction ? TrEnd(t) : kOkay, kOkay);
            ASSERT_EQ(KeyFind(kItemId, &now, t, 0), kOkay);
            Item read{};
            ASSERT_EQ(RecRead(&read, t, 0), kOkay);
            EXPECT_EQ(std::memcmp(&read, &next, sizeof read), 0);
            EXPECT_EQ(KeyFind(kItemId, &was, t, 0), now == was ? kOkay : kNotFound);
            EXPECT_EQ(KeyFind(kItemName, renamed, t, 0), kOkay);
            EXPECT_EQ(CurrentName(t), renamed);
            EXPECT_EQ(KeyFind(kItemName, name, t, 0), change == 1 ? kNotFound : kOkay);
        }
    EXPECT_TRUE(Errors().empty());
    CloseTask(t);
}

TEST_F(DbEngineTest, AMemoryKeyAnswersAsAKeyInTheFileThroughRollbacksAndReopening) {
    const QByteArray twins = R"(database Twins
record 10000 ITEM 24
field 0 ID 0 int32 4
field 1 NAME 4 text 12
field 2 PRICE 16 double 8
key 3 ITEM_ID duplicate ID,PRICE
key 4 ITEM_NAME duplicate NAME
record 10001 MITEM 24
field 1000 ID 0 int32 4
field 1001 NAME 4 text 12
field 1002 PRICE 16 double 8
key 1003 MITEM_ID duplicate ID,PRICE memory
key 1004 MITEM_NAME duplicate NAME memory
key 1005 MITEM_EVEN duplicate ID,PRICE memory only ID=0,2,4
file 0 "item.dat" record 10000
file 1 "item.ka" key 3
file 2 "mitem.dat" record 10001
file 3 "mitem.ka" key 1003
file 4 "item.kb" key 4
file 5 "mitem.kb" key 1004
file 6 "mitem.kc" key 1005
)";
    InstallSchema("Twins", twins);
    struct IdPrice {
        int32_t id;
        int32_t pad;
        double price;
    };
    // Every answer of the key: walks both ways, and finds of each value with the steps after.
    const auto answers = [](TaskHandle t, int key) {
        std::string out;
        for (int s = KeyFirst(key, t, 0); s == kOkay; s = KeyNext(key, t, 0))
            out += CurrentName(t) + ",";
        out += "|";
        for (int s = KeyLast(key, t, 0); s == kOkay; s = KeyPrev(key, t, 0))
            out += CurrentName(t) + ",";
        for (int32_t id = 0; id <= 6; ++id) {
            const IdPrice value{id, 0, 1.5};
            out += "|" + std::to_string(KeyFind(key, &value, t, 0));
            if (KeyNext(key, t, 0) == kOkay) out += CurrentName(t);
            if (KeyPrev(key, t, 0) == kOkay) out += CurrentName(t);
            KeyFind(key, &value, t, 0);
            if (KeyPrev(key, t, 0) == kOkay) out += CurrentName(t);
        }
        return out;
    };
    // The names along a key both ways; `even`: only the records of an even id, as the key that
    // holds only those answers.
    const auto held = [](TaskHandle t, int key, bool even) {
        std::string out;
        const auto add = [&] {
            Item item{};
            if (RecRead(&item, t, 0) != kOkay) out += "?";
            if (!even || item.id % 2 == 0) out += CurrentName(t) + ",";
        };
        for (int s = KeyFirst(key, t, 0); s == kOkay; s = KeyNext(key, t, 0))
            add();
        out += "|";
        for (int s = KeyLast(key, t, 0); s == kOkay; s = KeyPrev(key, t, 0))
            add();
        return out;
    };
    TaskHandle t = OpenDb("Twins");
    std::mt19937 random(7);
    int names = 0;
    for (int round = 0; round < 60; ++round) {
        const int action = int(random() % 4); // 0: committed, 1: aborted, 2: a part rolled back
        const int32_t id = int32_t(random() % 6);
        const double price = (random() % 2) ? 1.5 : 2.5;
        const bool rewrite = random() % 3 == 0, remove = random() % 5 == 0;
        const std::string name = "n" + std::to_string(++names);
        ASSERT_EQ(TrBegin("twins", t), kOkay);
        if (action == 2) {
            ASSERT_EQ(SavepointBegin(t), kOkay);
        }
        for (const auto& [type, key] : {std::pair{kItem, 3}, {kItem + 1, 1003}}) {
            const IdPrice value{id, 0, price};
            if ((rewrite || remove) && KeyFind(key, &value, t, 0) == kOkay) {
                if (remove) {
                    ASSERT_EQ(Delete(t, 0), kOkay);
                    continue;
                }
                Item item{};
                ASSERT_EQ(RecRead(&item, t, 0), kOkay);
                item.id = (item.id + 1) % 6;
                ASSERT_EQ(RecWrite(&item, t, 0), kOkay);
                continue;
            }
            const Item item = MakeItem(id, name.c_str(), price);
            ASSERT_EQ(FillNew(type, &item, t, 0), kOkay);
        }
        if (action == 2) {
            ASSERT_EQ(SavepointRollback(t), kOkay);
        }
        ASSERT_EQ(action == 1 ? TrAbort(t) : TrEnd(t), kOkay);
        ASSERT_EQ(answers(t, 1003), answers(t, 3)) << "round " << round;
        ASSERT_EQ(answers(t, 1004), answers(t, 4)) << "round " << round;
        ASSERT_EQ(held(t, 1005, false), held(t, 3, true)) << "round " << round;
        // Whether a value is held, asked of either key, as a find answers it; the asking moves
        // neither the current record nor a key's position.
        std::vector<int> found;
        for (int32_t id = 0; id <= 6; ++id) {
            const IdPrice value{id, 0, 1.5};
            found.push_back(KeyFind(3, &value, t, 0));
        }
        std::string second = "none";
        if (KeyFirst(4, t, 0) == kOkay && KeyNext(4, t, 0) == kOkay) second = CurrentName(t);
        if (KeyFirst(4, t, 0) != kOkay) continue;
        const std::string first = CurrentName(t);
        for (int32_t id = 0; id <= 6; ++id) {
            const IdPrice value{id, 0, 1.5};
            ASSERT_EQ(KeyHolds(1003, &value, t, 0), found[size_t(id)]) << "round " << round;
            ASSERT_EQ(KeyHolds(3, &value, t, 0), found[size_t(id)]) << "round " << round;
        }
        ASSERT_EQ(CurrentName(t), first);
        ASSERT_EQ(KeyNext(4, t, 0) == kOkay ? CurrentName(t) : "none", second);
    }
    const std::string before = answers(t, 3);
    const std::string byName = answers(t, 4);
    const std::string evens = held(t, 3, true);
    EXPECT_GT(evens.size(), 20u);
    EXPECT_GT(before.size(), 40u);
    CloseTask(t);
    StopService();
    StartService();
    t = OpenDb("Twins");
    EXPECT_EQ(answers(t, 1003), before);
    EXPECT_EQ(answers(t, 3), before);
    EXPECT_EQ(answers(t, 1004), byName);
    EXPECT_EQ(held(t, 1005, false), evens);
    CloseTask(t);

    // The file holds no column and no index of the memory key; a file whose table holds records
    // under the key kept in the file is refused by the schema that keeps it in memory.
    sqlite3* sql = nullptr;
    ASSERT_EQ(
        sqlite3_open((DbRoot() + QStringLiteral("/Twins/Twins.db")).toUtf8().constData(), &sql),
        SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(sql, "SELECT sql FROM sqlite_master WHERE tbl_name='r10001'", -1,
                                 &s, nullptr),
              SQLITE_OK);
    std::string ddl;
    while (sqlite3_step(s) == SQLITE_ROW)
        ddl += reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
    sqlite3_close(sql);
    EXPECT_EQ(ddl.find("k1003"), std::string::npos) << ddl;
    StopService();
    QByteArray moved = twins;
    moved.replace("key 3 ITEM_ID duplicate ID,PRICE", "key 3 ITEM_ID duplicate ID,PRICE memory");
    InstallSchema("Twins", moved);
    StartService();
    TaskHandle refused = ReportingTask();
    EXPECT_EQ(Open("Twins", "s", refused), kErrLayout);
    CloseTask(refused);
}

// A key kept in memory is built when it is first read, from the records as the writes left them:
// inside a transaction with what it wrote, and what is undone leaves it again.
TEST_F(DbEngineTest, AMemoryKeyBuiltOnItsFirstReadHoldsWhatTheWritesLeft) {
    const auto byName = [](TaskHandle t) {
        std::string out;
        for (int s = KeyFirst(kItemName, t, 0); s == kOkay; s = KeyNext(kItemName, t, 0))
            out += CurrentName(t) + ",";
        return out;
    };
    enum class End { Commit, Abort, PartUndone };
    const struct {
        End end;
        const char* names;
        const char* thenLater; // the names once a record "later" is added
    } cases[] = {{End::Commit, "kept,written,", "kept,later,written,"},
                 {End::Abort, "kept,", "kept,later,"},
                 {End::PartUndone, "after,kept,", "after,kept,later,"}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names);
        const std::string name = "Lazy" + std::to_string(n++);
        InstallSchema(QString::fromStdString(name), KeptSchema(name.c_str()));
        const TaskHandle t = OpenDb(name.c_str());
        ASSERT_EQ(Add(t, 1, "kept"), kOkay);
        ASSERT_EQ(TrBegin("lazy", t), kOkay);
        if (c.end == End::PartUndone) {
            ASSERT_EQ(SavepointBegin(t), kOkay);
        }
        ASSERT_EQ(Add(t, 2, "written"), kOkay);
        char written[12] = "written";
        ASSERT_EQ(KeyFind(kItemName, written, t, 0), kOkay);
        if (c.end == End::PartUndone) {
            ASSERT_EQ(SavepointRollback(t), kOkay);
            ASSERT_EQ(Add(t, 3, "after"), kOkay);
        }
        ASSERT_EQ(c.end == End::Abort ? TrAbort(t) : TrEnd(t), kOkay);
        EXPECT_EQ(byName(t), c.names);
        ASSERT_EQ(Add(t, 4, "later"), kOkay);
        EXPECT_EQ(byName(t), c.thenLater);
        CloseTask(t);
    }

    // A key numbered 0 built inside a transaction that is aborted.
    InstallSchema("Zero", R"(database Zero
record 10000 ITEM 24
field 1 ID 0 int32 4
field 2 NAME 4 text 12
field 3 PRICE 16 double 8
key 0 ITEM_NAME duplicate NAME memory
file 0 "item.dat" record 10000
file 1 "item.ka" key 0
)");
    const TaskHandle t = OpenDb("Zero");
    ASSERT_EQ(Add(t, 1, "kept"), kOkay);
    ASSERT_EQ(TrBegin("zero", t), kOkay);
    ASSERT_EQ(Add(t, 2, "undone"), kOkay);
    ASSERT_EQ(KeyFirst(0, t, 0), kOkay);
    ASSERT_EQ(TrAbort(t), kOkay);
    ASSERT_EQ(Add(t, 3, "later"), kOkay);
    std::string names;
    for (int s = KeyFirst(0, t, 0); s == kOkay; s = KeyNext(0, t, 0))
        names += CurrentName(t) + ",";
    EXPECT_EQ(names, "kept,later,");
    CloseTask(t);
}

// A key first read while another task's transaction writes its type holds, once that ends, every
// record committed and none undone: read before the transaction began, during it in each way a
// reader gets in (the writer's lock freed by a read inside it and held all the same, a writer
// that takes no lock, a second task of the writer's thread), or after it ended. The reader
// never waits for the writer but for a lock the writer holds, and during the transaction it
// sees what was committed before.
TEST_F(DbEngineTest, AMemoryKeyFirstReadBesideATransactionHoldsWhatItCommits) {
    const auto byName = [](TaskHandle t) {
        std::string out;
        for (int s = KeyFirst(kItemName, t, 0); s == kOkay; s = KeyNext(kItemName, t, 0))
            out += CurrentName(t) + ",";
        return out;
    };
    enum class Reader { Before, FreedLock, WriterTakesNoLock, WritersThread, After };
    const struct {
        Reader reader;
        bool abort;
        const char* seen; // what the reader's first read lists
    } cases[] = {{Reader::Before, false, "kept,"},
                 {Reader::FreedLock, false, "kept,late,written,"},
                 {Reader::WriterTakesNoLock, false, "kept,"},
                 {Reader::WritersThread, false, "kept,"},
                 {Reader::After, false, "kept,late,written,"},
                 {Reader::FreedLock, true, "kept,"},
                 {Reader::WriterTakesNoLock, true, "kept,"},
                 {Reader::WritersThread, true, "kept,"}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "reader " << int(c.reader) << (c.abort ? ", abort" : ""));
        const std::string name = "Beside" + std::to_string(n++);
        InstallSchema(QString::fromStdString(name), KeptSchema(name.c_str()));
        const TaskHandle writer = OpenDb(name.c_str());
        const TaskHandle reader = OpenDb(name.c_str());
        ASSERT_EQ(Add(writer, 1, "kept"), kOkay);
        std::string seen;
        const auto read = [&] {
            ASSERT_EQ(RecLock(kItem, "r", reader, 0), kOkay);
            seen = byName(reader);
            ASSERT_EQ(RecFree(kItem, reader, 0), kOkay);
        };
        if (c.reader == Reader::Before) read();
        ASSERT_EQ(TrBegin("w", writer), kOkay);
        const bool locks = c.reader != Reader::WriterTakesNoLock;
        if (locks) {
            ASSERT_EQ(RecLock(kItem, "w", writer, 0), kOkay);
        }
        ASSERT_EQ(Add(writer, 2, "written"), kOkay);
        if (locks) {
            // A read of the writer's own, as every read is shaped: lock, read, free.
            const int32_t id = 1;
            ASSERT_EQ(RecLock(kItem, "r", writer, 0), kOkay);
            ASSERT_EQ(KeyFind(kItemId, &id, writer, 0), kOkay);
            ASSERT_EQ(RecFree(kItem, writer, 0), kOkay);
        }
        std::atomic<bool> done{false};
        std::thread beside;
        if (c.reader == Reader::WritersThread) read();
        if (c.reader == Reader::FreedLock || c.reader == Reader::WriterTakesNoLock) {
            beside = std::thread([&] {
                read();
                done = true;
            });
            Until([&] { return done || LockWaiters() == 1; });
        }
        ASSERT_EQ(Add(writer, 3, "late"), kOkay);
        ASSERT_EQ(c.abort ? TrAbort(writer) : TrEnd(writer), kOkay);
        if (beside.joinable()) beside.join();
        if (c.reader == Reader::After) read();
        EXPECT_EQ(seen, c.seen);
        const char* now = c.abort ? "kept," : "kept,late,written,";
        EXPECT_EQ(byName(reader), now);
        EXPECT_EQ(byName(writer), now);
        char written[12] = "written";
        EXPECT_EQ(KeyFind(kItemName, written, reader, 0), c.abort ? kNotFound : kOkay);
        EXPECT_TRUE(Errors().empty());
        CloseTask(writer);
        CloseTask(reader);
    }
}

// A first read never waits for a writer, so it is never refused where a read of the built key
// would go on: here its task holds a lock of another type that a transaction waits for.
TEST_F(DbEngineTest, AFirstReadIsNotRefusedForALockItsTaskHolds) {
    InstallSchema("Crossed", KeptSchema("Crossed") + "record 10001 NOTE 8\n"
                                                     "field 1000 N 0 int32 4\n"
                                                     "file 3 \"note.dat\" record 10001\n");
    const TaskHandle holder = OpenDb("Crossed");
    const TaskHandle writer = OpenDb("Crossed");
    ASSERT_EQ(Add(holder, 1, "kept"), kOkay);
    ASSERT_EQ(RecLock(kNote, "r", holder, 0), kOkay);
    std::thread w([&] {
        ASSERT_EQ(TrBegin("w", writer), kOkay);
        ASSERT_EQ(RecLock(kNote, "w", writer, 0), kOkay);
        ASSERT_EQ(Add(writer, 2, "written"), kOkay);
        ASSERT_EQ(TrEnd(writer), kOkay);
    });
    Until([] { return LockWaiters() == 1; });
    EXPECT_EQ(KeyFirst(kItemName, holder, 0), kOkay);
    EXPECT_EQ(CurrentName(holder), "kept");
    ASSERT_EQ(RecFree(kNote, holder, 0), kOkay);
    w.join();
    char written[12] = "written";
    EXPECT_EQ(KeyFind(kItemName, written, holder, 0), kOkay);
    EXPECT_TRUE(Errors().empty());
    CloseTask(holder);
    CloseTask(writer);
}

// Keys first read one after another while another thread commits, undoes and rolls back parts
// of its writes as fast as it can: each build takes in the commits its read of the table missed,
// so that every key lists at the end what a key in the file lists.
TEST_F(DbEngineTest, KeysBuiltWhileCommitsGoOnHoldEveryCommittedRecord) {
    QByteArray schema = KeptSchema("Busy");
    QByteArray keys;
    constexpr int kBuilt = 8;
    for (int k = 0; k < kBuilt; ++k)
        keys += "key " + QByteArray::number(100 + k) + " NAME" + QByteArray::number(k) +
                " duplicate NAME memory\n";
    keys += "key 99 FILE_NAME duplicate NAME\n";
    schema.replace("file 0", keys + "file 0");
    InstallSchema("Busy", schema);
    const TaskHandle writer = OpenDb("Busy");
    const TaskHandle reader = OpenDb("Busy");
    ASSERT_EQ(TrBegin("fill", writer), kOkay);
    for (int32_t id = 0; id < 3000; ++id) {
        ASSERT_EQ(Add(writer, id, ("n" + std::to_string(id % 500)).c_str()), kOkay);
    }
    ASSERT_EQ(TrEnd(writer), kOkay);
    const auto walk = [](TaskHandle t, int key) {
        std::string out;
        for (int s = KeyFirst(key, t, 0); s == kOkay; s = KeyNext(key, t, 0)) {
            Item item{};
            EXPECT_EQ(RecRead(&item, t, 0), kOkay);
            out += std::to_string(item.id) + item.name + ",";
        }
        return out;
    };
    std::atomic<int> rounds{0};
    std::thread w([&] {
        std::mt19937 random(11);
        for (int round = 0; round < 400; ++round, ++rounds) {
            ASSERT_EQ(TrBegin("busy", writer), kOkay);
            const bool part = random() % 4 == 0;
            if (part) {
                ASSERT_EQ(SavepointBegin(writer), kOkay);
            }
            for (int i = 0; i < 3; ++i) {
                const int32_t id = int32_t(random() % 3200);
                const std::string name = "m" + std::to_string(random() % 700);
                if (KeyFind(kItemId, &id, writer, 0) != kOkay) {
                    ASSERT_EQ(Add(writer, id, name.c_str()), kOkay);
                } else if (random() % 3 == 0) {
                    ASSERT_EQ(Delete(writer, 0), kOkay);
                } else {
                    const Item item = MakeItem(id, name.c_str());
                    ASSERT_EQ(RecWrite(&item, writer, 0), kOkay);
                }
            }
            if (part) {
                ASSERT_EQ(SavepointRollback(writer), kOkay);
            }
            ASSERT_EQ(random() % 5 == 0 ? TrAbort(writer) : TrEnd(writer), kOkay);
        }
    });
    for (int k = 0; k < kBuilt; ++k) {
        Until([&] { return rounds >= k * 40; });
        EXPECT_EQ(KeyFirst(100 + k, reader, 0), kOkay);
    }
    w.join();
    const std::string inFile = walk(reader, 99);
    for (int k = 0; k < kBuilt; ++k) {
        const std::string inMemory = walk(reader, 100 + k);
        const auto apart = std::mismatch(inMemory.begin(), inMemory.end(), inFile.begin(),
                                         inFile.end());
        EXPECT_EQ(inMemory.size(), inFile.size()) << "key " << 100 + k;
        EXPECT_TRUE(apart.first == inMemory.end())
            << "key " << 100 + k << " parts from the file's at "
            << std::string(apart.first, std::min(apart.first + 40, inMemory.end()));
    }
    EXPECT_TRUE(Errors().empty());
    CloseTask(writer);
    CloseTask(reader);
}

TEST_F(DbEngineTest, FiguresKeptByTheCommittedChangesEqualARecountThroughRollbacks) {
    // Two types that keep their changes, one with a key in memory and one with a key in the
    // file (a rewrite reads the record as it was either way).
    InstallSchema("Ledger", R"(database Ledger
record 10000 ITEM 24 changes
field 0 ID 0 int32 4
field 1 NAME 4 text 12
field 2 PRICE 16 double 8
key 3 ITEM_ID duplicate ID
record 10001 MITEM 24 arrival changes
field 1000 ID 0 int32 4
field 1001 NAME 4 text 12
field 1002 PRICE 16 double 8
key 1003 MITEM_ID duplicate ID memory
record 10002 OTHER 24
field 2000 ID 0 int32 4
field 2001 NAME 4 text 12
field 2002 PRICE 16 double 8
file 0 "item.dat" record 10000
file 1 "item.ka" key 3
file 2 "mitem.dat" record 10001
file 3 "mitem.ka" key 1003
file 4 "other.dat" record 10002
)");
    const TaskHandle writer = OpenDb("Ledger");
    const TaskHandle reader = OpenDb("Ledger");
    // A reader's figure of a type: the records and the sum of their prices, followed by the
    // changes committed after it was added up.
    struct Sums {
        int64_t count = 0;
        double sum = 0;
    };
    struct Figure : ChangeFollower {
        Sums sums;
        void Changed(const void* before, const void* after) override {
            for (const auto& [record, sign] : {std::pair{before, -1}, {after, 1}}) {
                if (!record) continue;
                sums.count += sign;
                sums.sum += sign * static_cast<const Item*>(record)->price;
            }
        }
    };
    const auto recount = [&](int type) {
        Sums f;
        for (int s = RecFirst(type, reader, 0); s == kOkay; s = RecNext(type, reader, 0)) {
            Item item{};
            EXPECT_EQ(RecRead(&item, reader, 0), kOkay);
            ++f.count;
            f.sum += item.price;
        }
        return f;
    };
    // The figure as its follower holds it; added up again (and true) when there is none or it
    // was left behind.
    const auto keepUp = [&](int type, std::shared_ptr<Figure>& f, Sums* sums) {
        if (f && f->Hold([&] { *sums = f->sums; })) return false;
        auto fresh = std::make_shared<Figure>();
        uint64_t at = 0;
        EXPECT_EQ(FollowChanges(type, fresh, &at, reader, 0), kOkay);
        *sums = recount(type);
        f.reset();
        if (at != 0 && ChangesPosition(type, reader, 0) == at) {
            fresh->Hold([&] {
                fresh->sums.count += sums->count;
                fresh->sums.sum += sums->sum;
            });
            f = std::move(fresh);
        }
        return true;
    };
    EXPECT_EQ(ChangesPosition(kItem + 2, reader, 0), 0u); // a type that keeps no changes
    uint64_t none = 0;
    EXPECT_EQ(FollowChanges(kItem + 2, std::make_shared<Figure>(), &none, reader, 0),
              kErrRecordType);
    std::shared_ptr<Figure> figures[2];
    int recounts = 0;
    std::mt19937 random(11);
    for (int round = 0; round < 150; ++round) {
        const int action = int(random() % 6); // 0, 1: committed, 2: aborted, 3: a part rolled
                                              // back, 4: outside a transaction, 5: emptied
        const bool inTxn = action != 4 && action != 5;
        if (inTxn) {
            ASSERT_EQ(TrBegin("ledger", writer), kOkay);
        }
        if (action == 3) {
            ASSERT_EQ(SavepointBegin(writer), kOkay);
        }
        for (const auto& [type, key] : {std::pair{kItem, 3}, {kItem + 1, 1003}}) {
            if (action == 5) {
                if (round % 20 == 0) {
                    ASSERT_EQ(InitFile(type == kItem ? 0 : 2, writer, 0), kOkay);
                }
                continue;
            }
            for (int k = 0; k < 3; ++k) {
                const int32_t id = int32_t(random() % 8);
                const int what =
                    int(random() % 4); // 0: add, 1: rewrite, 2: rewrite over, 3: delete
                if (what != 0 && KeyFind(key, &id, writer, 0) == kOkay) {
                    Item item{};
                    ASSERT_EQ(RecRead(&item, writer, 0), kOkay);
                    if (what == 3) {
                        ASSERT_EQ(Delete(writer, 0), kOkay);
                        continue;
                    }
                    Item next = item;
                    next.price = double(random() % 100);
                    if (random() % 2) next.id = int32_t(random() % 8);
                    ASSERT_EQ(what == 1 ? RecWrite(&next, writer, 0)
                                        : RecWriteOver(&item, &next, writer, 0),
                              kOkay);
                    continue;
                }
                const Item item = MakeItem(id, "n", double(random() % 100));
                ASSERT_EQ(FillNew(type, &item, writer, 0), kOkay);
            }
        }
        if (action == 3) {
            ASSERT_EQ(SavepointRollback(writer), kOkay);
        }
        if (inTxn) {
            ASSERT_EQ(action == 2 ? TrAbort(writer) : TrEnd(writer), kOkay);
        }
        if (random() % 3 == 0) continue; // the reader skips a round now and then
        for (int i = 0; i < 2; ++i) {
            Sums kept;
            recounts += keepUp(kItem + i, figures[i], &kept);
            const Sums truth = recount(kItem + i);
            ASSERT_EQ(kept.count, truth.count) << "round " << round;
            ASSERT_EQ(kept.sum, truth.sum) << "round " << round;
        }
    }
    // The first reading and each emptying made the reader add up again; nothing else did.
    EXPECT_GE(recounts, 2);
    EXPECT_LE(recounts, 2 + 2 * 8);

    // A burst of thousands of changes, in one commit and in a commit each, is followed through
    // without adding up again.
    Sums kept;
    ASSERT_TRUE(figures[0]);
    ASSERT_FALSE(keepUp(kItem, figures[0], &kept));
    ASSERT_EQ(TrBegin("many", writer), kOkay);
    for (int i = 0; i < 6000; ++i) {
        const Item item = MakeItem(1, "m", 1);
        ASSERT_EQ(FillNew(kItem, &item, writer, 0), kOkay);
    }
    ASSERT_EQ(TrEnd(writer), kOkay);
    for (int i = 0; i < 6000; ++i) {
        const Item item = MakeItem(2, "m", 2);
        ASSERT_EQ(FillNew(kItem, &item, writer, 0), kOkay);
    }
    EXPECT_FALSE(keepUp(kItem, figures[0], &kept));
    const Sums truth = recount(kItem);
    EXPECT_EQ(kept.count, truth.count);
    EXPECT_EQ(kept.sum, truth.sum);

    // The database closed leaves its followers behind: what it was is none of it opened again.
    CloseTask(reader);
    CloseTask(writer);
    EXPECT_FALSE(figures[0]->Hold([] {}));
    const TaskHandle again = OpenDb("Ledger");
    uint64_t position = 0;
    auto follower = std::make_shared<Figure>();
    ASSERT_EQ(FollowChanges(kItem, follower, &position, again, 0), kOkay);
    EXPECT_NE(position, 0u);
    const Item item = MakeItem(3, "r", 5);
    ASSERT_EQ(FillNew(kItem, &item, again, 0), kOkay);
    EXPECT_TRUE(follower->Hold([&] { EXPECT_EQ(follower->sums.count, 1); }));
    CloseTask(again);
}

TEST_F(DbEngineTest, AWalkAlongAKeyInMemoryMeetsWhatIsWrittenWhileItGoesOnAsAKeyInTheFile) {
    // A long walk reads the records of a key kept in memory ahead, many at once: what is written
    // while it goes on is met as a walk along its twin in the file meets it.
    InstallSchema("Walks", R"(database Walks
record 10000 ITEM 24
field 0 ID 0 int32 4
field 1 NAME 4 text 12
field 2 PRICE 16 double 8
key 3 ITEM_ID duplicate ID
record 10001 MITEM 24
field 1000 ID 0 int32 4
field 1001 NAME 4 text 12
field 1002 PRICE 16 double 8
key 1003 MITEM_ID duplicate ID memory
file 0 "item.dat" record 10000
file 1 "item.ka" key 3
file 2 "mitem.dat" record 10001
file 3 "mitem.ka" key 1003
)");
    const TaskHandle t = OpenDb("Walks");
    const TaskHandle other = OpenDb("Walks");
    // Rewrites the record of `id` (the first of its id) to `to` and `name`.
    const auto rewrite = [](TaskHandle task, int key, int32_t id, int32_t to, const char* name) {
        const Item item = MakeItem(to, name);
        return KeyFind(key, &id, task, 0) == kOkay && RecWrite(&item, task, 0) == kOkay;
    };
    const struct {
        const char* what;
        // Run with the walk on the record of id 10; false when a call failed.
        std::function<bool(int type, int key)> change;
    } cases[] = {
        {"another task adds records ahead and behind",
         [&](int type, int) {
             const Item ahead = MakeItem(12, "a"), behind = MakeItem(3, "b");
             return FillNew(type, &ahead, other, 0) == kOkay &&
                    FillNew(type, &behind, other, 0) == kOkay;
         }},
        {"another task deletes a record ahead",
         [&](int, int key) {
             const int32_t id = 20;
             return KeyFind(key, &id, other, 0) == kOkay && Delete(other, 0) == kOkay;
         }},
        {"another task moves a record from ahead to behind",
         [&](int, int key) { return rewrite(other, key, 15, 5, "m"); }},
        {"this task's transaction moves a record from behind to ahead and goes back",
         [&](int, int key) {
             const int32_t id = 10;
             return TrBegin("walk", t) == kOkay && rewrite(t, key, 4, 13, "f") &&
                    KeyFind(key, &id, t, 0) == kOkay;
         }},
        {"this task's transaction moves the record it stands on ahead",
         [&](int, int) {
             const Item item = MakeItem(14, "s");
             return TrBegin("walk", t) == kOkay && RecWrite(&item, t, 0) == kOkay;
         }},
        {"another task's transaction adds a record ahead that it has not committed",
         [&](int type, int) {
             const Item item = MakeItem(16, "u");
             return TrBegin("open", other) == kOkay && FillNew(type, &item, other, 0) == kOkay;
         }},
    };
    for (const auto& c : cases) {
        std::string walks[2];
        for (const auto& [type, key] : {std::pair{kItem, 3}, {kItem + 1, 1003}}) {
            ASSERT_EQ(Initialize(t, 0), kOkay);
            for (int32_t id = 1; id <= 40; ++id) {
                const Item item = MakeItem(id, ("n" + std::to_string(id)).c_str());
                ASSERT_EQ(FillNew(type, &item, t, 0), kOkay);
            }
            ASSERT_EQ(KeyFirst(key, t, 0), kOkay);
            for (int s = 1; s < 10; ++s)
                ASSERT_EQ(KeyNext(key, t, 0), kOkay);
            ASSERT_EQ(CurrentName(t), "n10");
            ASSERT_TRUE(c.change(type, key)) << c.what;
            std::string& walked = walks[type - kItem];
            for (int s = KeyNext(key, t, 0); s == kOkay; s = KeyNext(key, t, 0))
                walked += CurrentName(t) + ",";
            if (InTransaction(t)) {
                EXPECT_EQ(TrEnd(t), kOkay);
            }
            if (InTransaction(other)) {
                EXPECT_EQ(TrAbort(other), kOkay);
            }
        }
        EXPECT_EQ(walks[1], walks[0]) << c.what;
        EXPECT_NE(walks[0].find("n40,"), std::string::npos) << c.what;
    }
    EXPECT_TRUE(Errors().empty());
    CloseTask(t);
    CloseTask(other);
}

// A task reads the file through its connection's page cache, never through a map of it: each
// connection's map is its own and keeps resident every page read through it, so a file read whole
// on several connections (the user's database at a relogon: the logs and the message windows on
// one thread, the trade totals on another) would count in the process's memory once per reader.
// Read here in record order and along a key kept in memory, which is built on a connection of its
// own.
TEST_F(DbEngineTest, TasksReadTheFileWithoutMappingIt) {
    InstallSchema("Kept", KeptSchema("Kept"));
    const TaskHandle writer = OpenDb("Kept");
    ASSERT_EQ(TrBegin("items", writer), kOkay);
    ASSERT_EQ(RecLock(kItem, "w", writer, 0), kOkay);
    constexpr int kRecords = 1000;
    for (int32_t id = 0; id < kRecords; ++id)
        ASSERT_EQ(Add(writer, id, ("n" + std::to_string(id)).c_str()), kOkay);
    ASSERT_EQ(TrEnd(writer), kOkay);
    CloseTask(writer); // the last connection: the log is copied back into the file
    const QString data = QFileInfo(DbRoot() + QStringLiteral("/Kept/Kept.db")).canonicalFilePath();
    ASSERT_FALSE(data.isEmpty());

    std::vector<TaskHandle> readers;
    for (int i = 0; i < 3; ++i) {
        const TaskHandle t = readers.emplace_back(OpenDb("Kept"));
        int walked = 0, keyed = 0;
        for (int s = RecFirst(kItem, t, 0); s == kOkay; s = RecNext(kItem, t, 0))
            walked += CurrentName(t) != "?";
        for (int s = KeyFirst(kItemName, t, 0); s == kOkay; s = KeyNext(kItemName, t, 0))
            keyed += CurrentName(t) != "?";
        EXPECT_EQ(walked, kRecords);
        EXPECT_EQ(keyed, kRecords);
    }
    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly | QIODevice::Text));
    int mapped = 0;
    for (const QByteArray& line : maps.readAll().split('\n'))
        mapped += line.endsWith(' ' + data.toLocal8Bit());
    EXPECT_EQ(mapped, 0);
    for (const TaskHandle t : readers)
        CloseTask(t);
    EXPECT_TRUE(Errors().empty());
}
