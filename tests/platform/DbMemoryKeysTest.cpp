#include "platform/db/DbMemoryKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <set>
#include <vector>

using namespace zdb;

namespace {

// Every answer of the key about (value, rowid) against the same entries in an ordered set.
std::string Differences(const MemoryKeys& keys, int key, const std::set<MemoryEntry>& model,
                        const MemoryEntry& probe) {
    std::string out;
    const auto expect = [&](const char* what, bool found, const MemoryEntry& got, auto it) {
        const bool there = it != model.end();
        if (found != there || (there && got != *it))
            out += std::string(what) +
                   (found ? " found rowid " + std::to_string(got.second) : " found nothing") + "; ";
    };
    const auto lower = model.lower_bound(probe);
    const auto before = lower == model.begin() ? model.end() : std::prev(lower);
    MemoryEntry got;
    expect("seek", keys.Seek(key, probe.first, probe.second, true, &got), got, lower);
    expect("seek back", keys.Seek(key, probe.first, probe.second, false, &got), got, before);
    expect("step", keys.Step(key, probe.first, probe.second, true, &got), got,
           model.upper_bound(probe));
    // A step from the entry given answers into the same entry, as a walk does.
    got = probe;
    expect("step back", keys.Step(key, got.first, got.second, false, &got), got, before);
    expect("first", keys.End(key, true, &got), got, model.begin());
    expect("last", keys.End(key, false, &got), got,
           model.empty() ? model.end() : std::prev(model.end()));
    return out;
}

// The whole key walked forward and back, as the set orders it.
bool WalksAsTheSet(const MemoryKeys& keys, int key, const std::set<MemoryEntry>& model) {
    std::vector<MemoryEntry> forward, back;
    MemoryEntry e;
    for (bool found = keys.End(key, true, &e); found;
         found = keys.Step(key, e.first, e.second, true, &e))
        forward.push_back(e);
    for (bool found = keys.End(key, false, &e); found;
         found = keys.Step(key, e.first, e.second, false, &e))
        back.push_back(e);
    return std::equal(forward.begin(), forward.end(), model.begin(), model.end()) &&
           std::equal(back.begin(), back.end(), model.rbegin(), model.rend());
}

// An entry drawn at random: one of 40 values (bytes over 127 among them), so that many entries
// share a value, and a rowid, negative or positive.
MemoryEntry Draw(std::mt19937& random, size_t valueSize) {
    std::string value(valueSize, 'a');
    const auto n = random() % 40;
    value.front() = char(n * 5);
    value.back() = char(n % 3);
    return MemoryEntry{value, int64_t(random() % 6000) - 50};
}

// The entry put in (`put`) or taken out of key 7 and the set alike.
void Change(MemoryKeys& keys, std::set<MemoryEntry>& model, const MemoryEntry& e, bool put) {
    if (put) {
        keys.Insert(7, e.first, e.second);
        model.insert(e);
    } else {
        keys.Erase(7, e.first, e.second);
        model.erase(e);
    }
}

// A held entry: the first at or after `probe`, else the first of all (the set holds some).
MemoryEntry HeldNear(const std::set<MemoryEntry>& model, const MemoryEntry& probe) {
    const auto at = model.lower_bound(probe);
    return at == model.end() ? *model.begin() : *at;
}

} // namespace

// Entries put in and taken out at random, many of one value (kept in rowid order, negative
// rowids before positive ones), until the key holds thousands of them over several levels of
// nodes, then taken out until none is left: the key answers as an ordered set of the same
// entries throughout. Short values fill wide nodes, long ones narrow nodes and a deeper tree.
TEST(DbMemoryKeysTest, AnswersAsAnOrderedSetWhileGrowingAndShrinking) {
    for (const size_t valueSize : {size_t{2}, size_t{200}}) {
        SCOPED_TRACE(valueSize);
        MemoryKeys keys;
        keys.Reset(7, valueSize);
        std::set<MemoryEntry> model;
        std::mt19937 random(21);
        const auto draw = [&] { return Draw(random, valueSize); };
        for (int step = 0; step < 24000; ++step) {
            // Growing at first, then shrinking: erases aim at held entries.
            const bool grow = step < 12000 ? random() % 4 != 0 : random() % 8 == 0;
            MemoryEntry e = draw();
            if (!grow && !model.empty()) e = HeldNear(model, e);
            Change(keys, model, e, grow);
            if (step % 50 == 0) {
                ASSERT_EQ(Differences(keys, 7, model, draw()), "") << "step " << step;
                if (!model.empty()) {
                    ASSERT_EQ(Differences(keys, 7, model, *model.begin()), "") << "step " << step;
                }
            }
            if (step % 3000 == 0) {
                ASSERT_TRUE(WalksAsTheSet(keys, 7, model)) << "step " << step;
            }
        }
        while (!model.empty())
            Change(keys, model, HeldNear(model, draw()), false);
        EXPECT_TRUE(WalksAsTheSet(keys, 7, model));
        EXPECT_EQ(Differences(keys, 7, model, draw()), "");
        // Emptied, it grows again; a reset empties it.
        keys.Insert(7, draw().first, 3);
        MemoryEntry e;
        EXPECT_TRUE(keys.End(7, true, &e));
        keys.Reset(7, valueSize);
        EXPECT_FALSE(keys.End(7, true, &e));
    }
}

// A key built at once from entries given in no order, some of them twice: from none, one, and
// every count around a full leaf (18 entries of 200-byte values) and the leaves a build makes, to
// several levels of narrow nodes (3,000 entries) and of wide ones (2-byte values). Every answer
// about each entry and about values between them is the ordered set's, and stays so while
// entries are put in and then all taken out again.
TEST(DbMemoryKeysTest, AKeyBuiltAtOnceAnswersAsAnOrderedSetAndGoesOnChanging) {
    std::vector<std::pair<size_t, size_t>> cases; // value size, entries
    for (size_t n = 0; n <= 40; ++n)
        cases.emplace_back(200, n);
    cases.emplace_back(200, 3000);
    cases.emplace_back(2, 20000);
    std::mt19937 random(5);
    for (const auto& c : cases) {
        const size_t valueSize = c.first, count = c.second;
        SCOPED_TRACE(std::to_string(count) + " entries of " + std::to_string(valueSize) + " bytes");
        const auto draw = [&] { return Draw(random, valueSize); };
        MemoryKeyEntries given(valueSize);
        std::set<MemoryEntry> model;
        for (size_t i = 0; i < count; ++i) {
            const MemoryEntry e = draw();
            given.Add(e.first, e.second);
            if (i % 7 == 3) given.Add(e.first, e.second);
            model.insert(e);
        }
        MemoryKeys keys;
        keys.Reset(7, valueSize);
        keys.Insert(7, draw().first, 1); // what the key held before goes
        keys.Build(7, std::move(given));
        for (const MemoryEntry& e : model)
            ASSERT_EQ(Differences(keys, 7, model, e), "") << "entry rowid " << e.second;
        for (int i = 0; i < 50; ++i)
            ASSERT_EQ(Differences(keys, 7, model, draw()), "");
        ASSERT_TRUE(WalksAsTheSet(keys, 7, model));

        // Mostly inserts at first, then every entry erased.
        for (size_t step = 0; step < count + 50; ++step) {
            const MemoryEntry e = draw();
            Change(keys, model, e, random() % 4 != 0);
            if (step % 25 == 0) {
                ASSERT_EQ(Differences(keys, 7, model, draw()), "") << step;
            }
        }
        ASSERT_TRUE(WalksAsTheSet(keys, 7, model));
        for (size_t step = 0; !model.empty(); ++step) {
            Change(keys, model, HeldNear(model, draw()), false);
            if (step % 25 == 0) {
                ASSERT_EQ(Differences(keys, 7, model, draw()), "") << step;
            }
        }
        EXPECT_TRUE(WalksAsTheSet(keys, 7, model));
        EXPECT_EQ(Differences(keys, 7, model, draw()), "");
    }
}

// Writes that land side by side, as a day's numbers and times do: runs of growing and of falling
// rowids under a few values, an entry moved from one place to the next as a rewritten record's,
// and leaves emptied from either end, split and merged along the way. The key answers as an
// ordered set of the same entries throughout.
TEST(DbMemoryKeysTest, WritesSideBySideAnswerAsAnOrderedSet) {
    for (const size_t valueSize : {size_t{2}, size_t{200}}) {
        SCOPED_TRACE(valueSize);
        MemoryKeys keys;
        keys.Reset(7, valueSize);
        std::set<MemoryEntry> model;
        std::mt19937 random(139);
        const auto value = [&](int n) {
            std::string v(valueSize, 'a');
            v.front() = char(n * 60);
            return v;
        };
        const auto check = [&](int step) {
            ASSERT_EQ(
                Differences(keys, 7, model, {value(int(random() % 4)), int64_t(random() % 9000)}),
                "")
                << "step " << step;
            if (!model.empty()) {
                ASSERT_EQ(Differences(keys, 7, model, *model.begin()), "") << "step " << step;
                ASSERT_EQ(Differences(keys, 7, model, *model.rbegin()), "") << "step " << step;
            }
        };
        int step = 0;
        // Growing runs under values 1 and 3, a falling one under 2, taken in turns.
        for (int64_t i = 0; i < 3000; ++i, ++step) {
            Change(keys, model, {value(1 + 2 * (i % 2)), i}, true);
            Change(keys, model, {value(2), 8000 - i}, true);
            if (step % 100 == 0) check(step);
        }
        ASSERT_TRUE(WalksAsTheSet(keys, 7, model));
        // An entry moved from one rowid to the next, and a neighbour put in beside it.
        for (int64_t i = 0; i < 1500; ++i, ++step) {
            Change(keys, model, {value(1 + 2 * (i % 2)), i}, false);
            Change(keys, model, {value(1 + 2 * (i % 2)), 4000 + i}, true);
            Change(keys, model, {value(0), i}, true);
            if (step % 100 == 0) check(step);
        }
        ASSERT_TRUE(WalksAsTheSet(keys, 7, model));
        // Taken out from the front of one run and the back of another.
        for (int64_t i = 0; i < 3000; ++i, ++step) {
            Change(keys, model, {value(2), 5001 + i}, false);
            if (i < 1500) Change(keys, model, {value(0), i}, false);
            if (step % 100 == 0) check(step);
        }
        ASSERT_TRUE(WalksAsTheSet(keys, 7, model));
        while (!model.empty()) {
            Change(keys, model, *model.begin(), false);
            if (++step % 100 == 0) check(step);
        }
        EXPECT_TRUE(WalksAsTheSet(keys, 7, model));
    }
}

// A key holding megabytes of nodes (well past the point where its room is taken in large
// blocks), thinned out so that freed nodes are taken again, then emptied by a reset and grown
// again: it answers as the ordered set throughout.
TEST(DbMemoryKeysTest, AKeyOfManyMegabytesAnswersAsAnOrderedSetAndAfterAReset) {
    MemoryKeys keys;
    keys.Reset(7, 200);
    std::mt19937 random(2);
    const auto value = [](int64_t n) {
        std::string v(200, 'a');
        v.front() = char(n % 251);
        v[1] = char(n / 251 % 251);
        return v;
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::set<MemoryEntry> model;
        for (int64_t i = 0; i < 20000; ++i)
            Change(keys, model, {value(int64_t(random() % 20000)), i}, true);
        ASSERT_TRUE(WalksAsTheSet(keys, 7, model));
        for (int step = 0; step < 16000; ++step) {
            const MemoryEntry probe{value(int64_t(random() % 20000)), int64_t(random() % 60000)};
            if (step % 2 == 0) Change(keys, model, HeldNear(model, probe), false);
            else Change(keys, model, probe, true);
            if (step % 1000 == 0) {
                ASSERT_EQ(Differences(keys, 7, model, probe), "") << step;
            }
        }
        ASSERT_TRUE(WalksAsTheSet(keys, 7, model));
        keys.Reset(7, 200);
        MemoryEntry e;
        ASSERT_FALSE(keys.End(7, true, &e));
    }
}
