#include "protocol/BlockPool.h"
#include "services/GlobalHandler.h"
#include "services/HostSendTarget.h"
#include "services/Messages.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/services/HeapCount.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

namespace {

struct Posted {
    win::UINT msg;
    win::WPARAM wParam;
    win::LPARAM lParam;
};

// A window on the test thread that records what is posted to it; as a network window it also
// names its market and link.
class Window : public wintest::Handlers, public CHostSendTarget {
public:
    Window(std::vector<Posted>& posted, int market = -1, bool tcp = false)
        : m_market(market), m_tcp(tcp) {
        for (win::UINT msg : {Msg::SendRequest, win::UINT(1225), win::UINT(1229)})
            OnMessage(msg, [&posted, msg](win::WPARAM w, win::LPARAM l) {
                posted.push_back({msg, w, l});
                return 0;
            });
        CreateHandle();
    }
    int GetMarketIndex() const override { return m_market; }
    bool HasTcpLink() const override { return m_tcp; }

private:
    int m_market;
    bool m_tcp;
};

class MessageBlocks : public ::testing::Test {
protected:
    void SetUp() override {
        gHandler.SetInvitationCount(0, 5);
        gHandler.SetInvitationCount(1, 5);
    }
    void TearDown() override {
        for (const Posted& p : posted)
            gHandler.FreeMessageBuffer(p.lParam, CGlobalHandler::PoolBlock);
    }
    bool Delivered(size_t n) {
        return wintest::PumpUntil([&] { return posted.size() >= n; }, 5000);
    }
    static CBlockPool* Pool(int blockSize) {
        CBlockPoolManager* pools = gHandler.GetPoolManager();
        const int id = blockSize == 128   ? pools->SmallPoolId()
                       : blockSize == 512 ? pools->MediumPoolId()
                                          : pools->LargePoolId();
        return pools->FindPool(id);
    }
    static int Queued(int blockSize) { return Pool(blockSize)->BlocksQueued(); }
    // Blocks handed out and not given back; a pool that makes its first block on a refused post
    // and takes it straight back still has none out.
    static int Out(int blockSize) {
        return Pool(blockSize)->BlocksMade() - Pool(blockSize)->BlocksQueued();
    }
    std::vector<Posted> posted;
};

} // namespace

TEST_F(MessageBlocks, CopyFillsTheSmallestBlockAndZeroesTheRest) {
    const struct {
        int length;
        int blockSize;
    } cases[] = {{0, 128},   {1, 128},   {127, 128},  {128, 128},
                 {129, 512}, {512, 512}, {513, 1024}, {1024, 1024}};
    std::vector<uint8_t> data(1024, 0xEE);
    // Dirty every block first so that reuse would show.
    std::vector<BlockDescriptor*> dirty;
    for (int size : {128, 512, 1024}) {
        BlockDescriptor* b = gHandler.CopyToMessageBuffer(data.data(), size);
        ASSERT_NE(b, nullptr);
        dirty.push_back(b);
    }
    for (BlockDescriptor* b : dirty)
        gHandler.FreeMessageBuffer(reinterpret_cast<intptr_t>(b), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        BlockDescriptor* block = gHandler.CopyToMessageBuffer(data.data(), c.length);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->blockSize, c.blockSize);
        for (int i = 0; i < c.blockSize; ++i)
            ASSERT_EQ(block->data[i], i < c.length ? 0xEE : 0) << i;
        uint8_t* p = nullptr;
        EXPECT_NE(gHandler.LockMessageBuffer(reinterpret_cast<intptr_t>(block), &p, 1), 0);
        EXPECT_EQ(p, block->data);
        gHandler.FreeMessageBuffer(reinterpret_cast<intptr_t>(block), 1);
    }
    EXPECT_EQ(gHandler.CopyToMessageBuffer(data.data(), 1025), nullptr);
    uint8_t* p = reinterpret_cast<uint8_t*>(1);
    EXPECT_EQ(gHandler.LockMessageBuffer(0, &p, 1), 0);
    EXPECT_EQ(p, nullptr);
}

TEST_F(MessageBlocks, PostCarriesLengthSubCodeAndTheBlock) {
    const char record[] = "ABCDEFGHIJ";
    win::Final<Window> window(posted);
    ASSERT_EQ(gHandler.PostDataMessage(&window, 1229, 2, record, 10), 1);
    ASSERT_TRUE(Delivered(1));
    EXPECT_EQ(posted[0].msg, 1229u);
    EXPECT_EQ(posted[0].wParam, (win::WPARAM(10) << 16) | 2);
    uint8_t* data = nullptr;
    ASSERT_TRUE(gHandler.LockMessageBuffer(posted[0].lParam, &data, 1));
    EXPECT_EQ(std::memcmp(data, record, 10), 0);
    EXPECT_EQ(data[10], 0);
}

// A receiver that frees a message's block twice, the second time once the block is out with
// another sender, takes nothing from that sender.
TEST_F(MessageBlocks, AMessageFreedTwiceLeavesItsBlocksNextSenderAlone) {
    const char record[] = "ABCDEFGHIJ";
    win::Final<Window> window(posted);
    ASSERT_EQ(gHandler.PostDataMessage(&window, 1229, 2, record, 10), 1);
    ASSERT_TRUE(Delivered(1));
    const win::LPARAM freed = posted[0].lParam;
    posted.clear();
    gHandler.FreeMessageBuffer(freed, CGlobalHandler::PoolBlock);
    // Blocks taken until the freed one is out again (the queue hands blocks out in turn).
    std::vector<BlockDescriptor*> taken;
    for (int i = Queued(128); i > 0 && (taken.empty() || taken.back() != BlockOf(freed)); --i)
        taken.push_back(gHandler.CopyToMessageBuffer(record, 10));
    ASSERT_EQ(taken.back(), BlockOf(freed));
    const int out = Out(128);
    gHandler.FreeMessageBuffer(freed, CGlobalHandler::PoolBlock);
    EXPECT_EQ(Out(128), out);
    for (BlockDescriptor* block : taken)
        gHandler.FreeMessageBuffer(reinterpret_cast<intptr_t>(block), CGlobalHandler::PoolBlock);
}

TEST_F(MessageBlocks, NothingIsPostedOrTakenForADeadWindowOrAnOversizedRecord) {
    std::vector<uint8_t> data(1025, 1);
    const int out = Out(128);
    win::Final<Window> dead(posted, 1, true);
    dead.DestroyHandle();
    EXPECT_EQ(gHandler.PostDataMessage(&dead, Msg::SendRequest, 0, data.data(), 60), 0);
    EXPECT_EQ(gHandler.PostDataMessage(nullptr, Msg::SendRequest, 0, data.data(), 60), 0);
    win::Final<Window> live(posted, 1, true);
    EXPECT_EQ(gHandler.PostDataMessage(&live, Msg::SendRequest, 0, data.data(), 1025), 0);
    EXPECT_EQ(Out(128), out);
    EXPECT_EQ(gHandler.GetInvitationCount(1), 5);
    ASSERT_TRUE(wintest::DeliverPosted());
    EXPECT_TRUE(posted.empty());
}

TEST_F(MessageBlocks, ABlockQueuedForAWindowThatDiesGoesBackToItsPool) {
    const uint8_t record[40] = {7};
    int queuedWhilePosted = 0;
    {
        win::Final<Window> doomed(posted, 1, false);
        ASSERT_EQ(gHandler.PostDataMessage(&doomed, 1225, 0, record, sizeof record), 1);
        queuedWhilePosted = Queued(128);
        doomed.DestroyHandle(); // before its message was delivered
    }
    EXPECT_TRUE(wintest::PumpUntil([&] { return Queued(128) == queuedWhilePosted + 1; }, 5000));
    EXPECT_TRUE(posted.empty());
}

TEST_F(MessageBlocks, SendRequestsUseUpTheInvitationsOfTheTcpWindowsMarket) {
    const uint8_t request[64] = {};
    const struct {
        const char* name;
        int market;
        bool tcp;
        uint32_t message;
        int16_t market0;
        int16_t market1;
    } cases[] = {
        {"tcp market 0", 0, true, Msg::SendRequest, 4, 5},
        {"tcp market 1", 1, true, Msg::SendRequest, 5, 4},
        {"x25 market 1", 1, false, Msg::SendRequest, 5, 5},
        {"another message", 1, true, 1225, 5, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gHandler.SetInvitationCount(0, 5);
        gHandler.SetInvitationCount(1, 5);
        win::Final<Window> window(posted, c.market, c.tcp);
        EXPECT_EQ(gHandler.PostDataMessage(&window, c.message, 0, request, 64), 1);
        EXPECT_EQ(gHandler.GetInvitationCount(0), c.market0);
        EXPECT_EQ(gHandler.GetInvitationCount(1), c.market1);
        ASSERT_TRUE(Delivered(posted.size() + 1));
    }
    // A plain window that is no network window takes a 1224 without touching the counts.
    wintest::Target plain;
    plain.OnMessage(Msg::SendRequest, [this](win::WPARAM w, win::LPARAM l) {
        posted.push_back({Msg::SendRequest, w, l});
        return 0;
    });
    plain.CreateHandle();
    EXPECT_EQ(gHandler.PostDataMessage(&plain, Msg::SendRequest, 0, request, 64), 1);
    EXPECT_EQ(gHandler.GetInvitationCount(1), 5);
    EXPECT_TRUE(Delivered(posted.size() + 1));
}

// Posting a record takes its block from the pool and nothing from the heap once the pool has
// blocks: a burst of posts allocates no more than the window layer's own posts of the bare
// handles (its queue and wake-up event).
TEST_F(MessageBlocks, PostingInTheSteadyStateTakesNothingFromTheHeap) {
    constexpr int kBurst = 64;
    const uint8_t record[100] = {1};
    win::Final<Window> window(posted);
    posted.reserve(kBurst);
    // Delivers the burst and gives its blocks back; answers the allocations of the posts.
    auto burst = [&](bool blocks) {
        long allocations = 0;
        {
            HeapCount count;
            for (int i = 0; i < kBurst; ++i)
                if (blocks)
                    gHandler.PostDataMessage(&window, 1225, 0, record, sizeof record);
                else
                    win::PostMessage(window.GetSafeHwnd(), 1229, 0, 0);
            allocations = count.Allocations();
        }
        EXPECT_TRUE(Delivered(kBurst));
        for (const Posted& p : posted)
            if (p.msg == 1225) gHandler.FreeMessageBuffer(p.lParam, CGlobalHandler::PoolBlock);
        posted.clear();
        return allocations;
    };
    burst(true); // the pool makes its blocks
    const long bare = burst(false);
    const long withBlocks = burst(true);
    EXPECT_LE(withBlocks, bare + 1) << "bare posts: " << bare; // a queue chunk more at most
}

TEST_F(MessageBlocks, HeapBlocksAreFreedByKindZero) {
    auto* heap = static_cast<uint8_t*>(std::malloc(16));
    uint8_t* p = nullptr;
    EXPECT_TRUE(gHandler.LockMessageBuffer(reinterpret_cast<intptr_t>(heap), &p, 0));
    EXPECT_EQ(p, heap);
    gHandler.FreeMessageBuffer(reinterpret_cast<intptr_t>(heap), 0); // the leak checker watches
}
