#include "shell/ColourBlock.h"

#include "platform/win/MsgTarget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

namespace {

CColourBlock::Colours Uniform(int count, win::COLORREF colour) {
    return CColourBlock::Colours(std::size_t(count), colour);
}

TEST(ColourBlock, ReachedByItsWindowsHandleOnlyWhileAttached) {
    win::Final<win::CMsgTarget> window;
    const win::HWND hwnd = window.CreateHandle();
    CColourBlock::Colours read;
    {
        CColourBlock block(3);
        EXPECT_FALSE(CColourBlock::Write(hwnd, {1, 2}));
        block.Attach(hwnd);
        EXPECT_TRUE(CColourBlock::Write(hwnd, {1, 2}));
        EXPECT_EQ(block.Get(), (CColourBlock::Colours{1, 2, 0}));
        // Longer than the block: nothing written.
        EXPECT_FALSE(CColourBlock::Write(hwnd, {9, 9, 9, 9}));
        EXPECT_FALSE(CColourBlock::Read(hwnd, 4, read));
        ASSERT_TRUE(CColourBlock::Read(hwnd, 2, read));
        EXPECT_EQ(read, (CColourBlock::Colours{1, 2}));
    }
    // The block went with its window's end.
    EXPECT_FALSE(CColourBlock::Write(hwnd, {1}));
    EXPECT_FALSE(CColourBlock::Read(hwnd, 1, read));
}

// A window of a worker thread reads its colours on that thread while the colour scheme writes
// them from the GUI thread: every read sees one whole block, and a block whose window ends
// meanwhile is never touched again.
TEST(ColourBlock, WritesFromAnotherThreadNeverTearAReadOrOutliveTheBlock) {
    constexpr int kColours = 12;
    constexpr int kWrites = 20000;
    constexpr int kMaxReads = 5000000;
    win::Final<win::CMsgTarget> window;
    const win::HWND hwnd = window.CreateHandle();
    auto block = std::make_unique<CColourBlock>(kColours);
    block->Set(Uniform(kColours, 1));
    block->Attach(hwnd);

    std::atomic<bool> writing{true};
    std::atomic<bool> ended{false};
    std::atomic<int> written{0};
    std::atomic<int> triedAfterEnd{0};
    std::atomic<int> late{0}; // writes that reached the block after its window ended
    std::thread writer([&] {
        for (int i = 0; writing.load(); ++i) {
            const bool gone = ended.load();
            if (CColourBlock::Write(hwnd, Uniform(kColours, win::COLORREF(1 + i % 2)))) {
                ++written;
                if (gone) ++late;
            }
            if (gone) ++triedAfterEnd;
        }
    });
    // Reads overlap a good number of writes, within a bound of reads.
    int torn = 0;
    for (int i = 0; i < kMaxReads && written.load() < kWrites; ++i) {
        const CColourBlock::Colours seen = block->Get();
        if (std::count(seen.begin(), seen.end(), seen.front()) != kColours) ++torn;
    }
    block.reset(); // the window ends while the writer goes on
    ended = true;
    while (triedAfterEnd.load() < 1000)
        std::this_thread::yield();
    writing = false;
    writer.join();
    EXPECT_EQ(torn, 0);
    EXPECT_GT(written.load(), 0);
    EXPECT_EQ(late.load(), 0);
}

TEST(InitialColourRecords, GrowToWhatIsWrittenAndReadZeroWhereEmpty) {
    CInitialColourRecords records;
    EXPECT_EQ(records.Get(8, 0, 2), Uniform(2, 0));
    records.Set(8, 0, {5, 6, 7});
    records.Set(8, 0, {9});
    EXPECT_EQ(records.Get(8, 0, 4), (CColourBlock::Colours{9, 6, 7, 0}));
    EXPECT_EQ(records.Get(8, 1, 1), Uniform(1, 0));
}

} // namespace
