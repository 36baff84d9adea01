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
        const auto draw = [&] {
            std::string value(valueSize, 'a');
            const auto n = random() % 40;
            value.front() = char(n * 5); // bytes over 127 too
            value.back() = char(n % 3);
            return MemoryEntry{value, int64_t(random() % 6000) - 50};
        };
        for (int step = 0; step < 24000; ++step) {
            // Growing at first, then shrinking: erases aim at held entries.
            const bool grow = step < 12000 ? random() % 4 != 0 : random() % 8 == 0;
            MemoryEntry e = draw();
            if (!grow && !model.empty()) {
                const auto at = model.lower_bound(e);
                e = at == model.end() ? *model.begin() : *at;
            }
            if (grow) {
                keys.Insert(7, e.first, e.second);
                model.insert(e);
            } else {
                keys.Erase(7, e.first, e.second);
                model.erase(e);
            }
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
        while (!model.empty()) {
            const auto at = model.lower_bound(draw());
            const MemoryEntry e = at == model.end() ? *model.begin() : *at;
            keys.Erase(7, e.first, e.second);
            model.erase(e);
        }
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
