// The host-transaction object: the traded totals per token, kept under a lock from two threads
// and not at all for a restricted user; the request counter, advanced only by a posted request
// and never handing out a number twice; the one object made once whichever threads ask; and the
// operations table by transaction code.

#include "responses/HostTransaction.h"
#include "localdb/LocalDB.h"
#include "platform/fault/FaultInjection.h"
#include "protocol/Wire.h"
#include "responses/HostTxCodes.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "tests/localdb/OrderTradeFixture.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/protocol/BlockPoolSupport.h"

#include <atomic>
#include <cstring>
#include <latch>
#include <set>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kJanToken = 1001;

class HostTransactionTest : public OrderTradeFixture {
protected:
    void SetUp() override {
        OrderTradeFixture::SetUp();
        ReferenceDbFixture::Store(Contract(kJanToken, "FUTCUR", "USDINR", Expiry(2022, 1, 27)));
        m_inputs.session = [this] {
            HostSession s;
            s.restrictionClass = int16_t(m_class.load());
            return s;
        };
    }
    void TearDown() override {
        for (const win::LPARAM block : m_blocks)
            gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
        OrderTradeFixture::TearDown();
    }

    static TokenTradeTotals Totals(const CHostTransaction& h, uint32_t token) {
        TokenTradeTotals t{-1, -1};
        EXPECT_EQ(h.LookupTokenTotals(token, &t), 1) << token;
        return t;
    }
    // A window on the test thread that keeps the blocks posted to it with one message.
    std::unique_ptr<wintest::Target> Window(win::UINT message) {
        auto w = std::make_unique<wintest::Target>();
        w->OnMessage(message, [this](win::WPARAM, win::LPARAM block) {
            m_blocks.push_back(block);
            return 0;
        });
        w->CreateHandle();
        return w;
    }
    template <class T> T Posted(size_t i) const {
        uint8_t* data = nullptr;
        EXPECT_TRUE(gHandler.LockMessageBuffer(m_blocks.at(i), &data, CGlobalHandler::PoolBlock));
        T value;
        std::memcpy(&value, data, sizeof value);
        return value;
    }

    std::atomic<int> m_class{0};
    HostTransactionInputs m_inputs;
    std::vector<win::LPARAM> m_blocks;
};

} // namespace

TEST_F(HostTransactionTest, TotalsAreRebuiltFromTheDaysTradesOfStoredContracts) {
    OrderTradeRecord elsewhere = Trade(103, 9003, 300, 1, 7); // a contract not stored
    SetFieldText(elsewhere.cSymbol, "EURINR");
    OrderTradeRecord cancelled = Trade(104, 9004, 400, 2, 9);
    cancelled.iOrderTradeStatus = OrderKind::kTradeCancelled;
    Store({Trade(101, 9001, 100, 1, 5), Trade(102, 9002, 200, 2, 3), elsewhere, cancelled});
    CHostTransaction h(m_inputs);
    TokenTradeTotals t{};
    EXPECT_EQ(h.LookupTokenTotals(kJanToken, &t), 0); // nothing before the first rebuild
    for (int rebuild = 0; rebuild < 2; ++rebuild) {
        h.RebuildTokenMap();
        t = Totals(h, kJanToken);
        EXPECT_EQ(t.bought, 5);
        EXPECT_EQ(t.sold, 3);
    }
    h.AddTradedQuantity(kJanToken, 0, 4);
    EXPECT_EQ(Totals(h, kJanToken).sold, 7);
    EXPECT_EQ(h.LookupTokenTotals(kJanToken + 1, &t), 0);

    // A restricted user keeps no totals: rebuilding, adding and looking up do nothing.
    m_class = CHostTransaction::kRestrictedClass;
    CHostTransaction restricted(m_inputs);
    restricted.RebuildTokenMap();
    restricted.AddTradedQuantity(kJanToken, 1, 1);
    EXPECT_EQ(restricted.LookupTokenTotals(kJanToken, &t), 0);
    EXPECT_EQ(h.LookupTokenTotals(kJanToken, &t), 0);
    m_class = 4;
    EXPECT_EQ(restricted.LookupTokenTotals(kJanToken, &t), 0); // it never kept any
}

// The main thread adds the trades it stores while the reply relay's thread reads and rebuilds:
// every quantity added from either thread is counted.
TEST_F(HostTransactionTest, TotalsAddedFromTwoThreadsAreAllKept) {
    CHostTransaction h(m_inputs);
    constexpr int kAdds = 20000;
    std::atomic<bool> adding{true};
    std::thread buyer([&] {
        for (int i = 0; i < kAdds; ++i)
            h.AddTradedQuantity(kJanToken + uint32_t(i % 7), 1, 0);
    });
    std::thread seller([&] {
        for (int i = 0; i < kAdds; ++i)
            h.AddTradedQuantity(kJanToken + uint32_t(i % 7), 0, 1);
    });
    std::thread reader([&] {
        TokenTradeTotals t;
        while (adding)
            h.LookupTokenTotals(kJanToken, &t);
    });
    buyer.join();
    seller.join();
    adding = false;
    reader.join();
    double bought = 0, sold = 0;
    for (uint32_t token = kJanToken; token < kJanToken + 7; ++token) {
        bought += Totals(h, token).bought;
        sold += Totals(h, token).sold;
    }
    EXPECT_EQ(bought, kAdds);
    EXPECT_EQ(sold, kAdds);
}

TEST_F(HostTransactionTest, EveryMarketWatchHearsOfATokensNewTotals) {
    // Answers have blocks of their own: a backlog that took every other block holds none back.
    const SharedPoolsTaken backlog;
    auto first = Window(Msg::TradedQtyUpdate);
    auto second = Window(Msg::TradedQtyUpdate);
    m_inputs.marketWatches = [&]() -> std::vector<uint32_t> {
        return {first->GetSafeHwnd(), second->GetSafeHwnd()};
    };
    CHostTransaction h(m_inputs);
    h.AddTradedQuantity(kJanToken, 2, 0);
    h.AddTradedQuantity(kJanToken, 0, 3);
    ASSERT_TRUE(wintest::PumpUntil([&] { return m_blocks.size() == 4; }, 5000));
    const TradedQtyUpdate last = Posted<TradedQtyUpdate>(3);
    EXPECT_EQ(last.token, kJanToken);
    EXPECT_EQ(last.bought, 2);
    EXPECT_EQ(last.sold, 3);

    m_class = CHostTransaction::kRestrictedClass;
    h.AddTradedQuantity(kJanToken, 1, 1);
    ASSERT_TRUE(wintest::DeliverPosted());
    EXPECT_EQ(m_blocks.size(), 4u);
}

TEST_F(HostTransactionTest, OnlyAPostedOrderRequestAdvancesTheRequestCounter) {
    constexpr int32_t kBlock = CHostTransaction::kReservedRequestNumbers;
    int32_t counter = 41;
    auto window = Window(Msg::SendRequest);
    const win::CMsgTarget* target = window.get();
    m_inputs.interactiveWindow = [&] { return target; };
    m_inputs.requestCounter = [&] { return counter; };
    m_inputs.setRequestCounter = [&](int32_t n) { counter = n; };
    CHostTransaction h(m_inputs);
    char request[224] = {};

    // The first request reserves a block of numbers in the database before it leaves.
    ASSERT_EQ(h.PostOrderRequest(request, sizeof request), 1);
    EXPECT_EQ(counter, 42);
    ASSERT_TRUE(wintest::PumpUntil([&] { return m_blocks.size() == 1; }, 5000));
    uint8_t* sent = nullptr;
    ASSERT_TRUE(gHandler.LockMessageBuffer(m_blocks[0], &sent, CGlobalHandler::PoolBlock));
    EXPECT_EQ(Wire::GetU32(sent + 220), 42u); // the last four bytes, big-endian
    int32_t stored = 0;
    ASSERT_EQ(Db().GetUniqueSeqNo(&stored, kSlot), 0);
    EXPECT_EQ(stored, 41 + kBlock);

    // The window is gone: nothing posted, the counter and the stored number stay.
    target = nullptr;
    EXPECT_EQ(h.PostOrderRequest(request, sizeof request), 0);
    EXPECT_FALSE(h.LastRequestNotStored()); // the link took nothing
    EXPECT_EQ(counter, 42);
    ASSERT_EQ(Db().GetUniqueSeqNo(&stored, kSlot), 0);
    EXPECT_EQ(stored, 41 + kBlock);
    // The next posted requests carry the next numbers. Once the block's last number has left,
    // the next block is reserved, before any request waits for it.
    target = window.get();
    for (int32_t number = 43; number <= 41 + kBlock; ++number) {
        ASSERT_EQ(h.PostOrderRequest(request, sizeof request), 1);
        ASSERT_EQ(Wire::GetU32(reinterpret_cast<uint8_t*>(request) + 220), uint32_t(number));
    }
    ASSERT_EQ(Db().GetUniqueSeqNo(&stored, kSlot), 0);
    EXPECT_EQ(stored, 41 + 2 * kBlock);
    // A reservation that could not be stored then is tried again by the next request, which goes
    // nowhere when it fails again.
    for (int32_t number = 42 + kBlock; number < 41 + 2 * kBlock; ++number)
        ASSERT_EQ(h.PostOrderRequest(request, sizeof request), 1);
    {
        fault::ScopedReset reset;
        fault::FailOnCall("db.step", 1, 100);
        ASSERT_EQ(h.PostOrderRequest(request, sizeof request), 1); // the block's last number
        EXPECT_EQ(h.PostOrderRequest(request, sizeof request), 0);
        EXPECT_TRUE(h.LastRequestNotStored());
    }
    EXPECT_EQ(counter, 41 + 2 * kBlock);
    ASSERT_EQ(Db().GetUniqueSeqNo(&stored, kSlot), 0);
    EXPECT_EQ(stored, 41 + 2 * kBlock);
    ASSERT_EQ(h.PostOrderRequest(request, sizeof request), 1);
    EXPECT_EQ(Wire::GetU32(reinterpret_cast<uint8_t*>(request) + 220), uint32_t(42 + 2 * kBlock));
    ASSERT_EQ(Db().GetUniqueSeqNo(&stored, kSlot), 0);
    EXPECT_EQ(stored, 41 + 3 * kBlock);
}

TEST_F(HostTransactionTest, NoRequestNumberIsSentTwiceFromTwoThreadsOrAfterARestart) {
    constexpr int kPerThread = 40;
    std::atomic<int32_t> counter = 0; // the application's request counter
    auto window = Window(Msg::SendRequest);
    const win::CMsgTarget* target = window.get();
    m_inputs.interactiveWindow = [&] { return target; };
    // The other thread gets every chance to take a number between the read and the advance.
    m_inputs.requestCounter = [&] {
        const int32_t c = counter;
        std::this_thread::yield();
        return c;
    };
    m_inputs.setRequestCounter = [&](int32_t n) { counter = n; };
    CHostTransaction h(m_inputs);
    std::latch ready(2);
    auto post = [&] {
        EXPECT_EQ(gLocalDB->OpenDatabase("", "", 0, kUser, "s", "poster", "", kSlot, nullptr), 0);
        ready.arrive_and_wait();
        for (int i = 0; i < kPerThread; ++i) {
            char request[224] = {};
            EXPECT_EQ(h.PostOrderRequest(request, sizeof request), 1);
        }
        gLocalDB->CloseDatabase(kSlot, nullptr);
    };
    std::thread first(post), second(post);
    first.join();
    second.join();
    ASSERT_TRUE(wintest::PumpUntil([&] { return m_blocks.size() == 2 * kPerThread; }, 5000));
    std::set<uint32_t> numbers;
    for (const win::LPARAM block : m_blocks) {
        uint8_t* sent = nullptr;
        ASSERT_TRUE(gHandler.LockMessageBuffer(block, &sent, CGlobalHandler::PoolBlock));
        numbers.insert(Wire::GetU32(sent + 220));
    }
    EXPECT_EQ(numbers.size(), size_t(2 * kPerThread));
    EXPECT_EQ(*numbers.rbegin(), uint32_t(2 * kPerThread));

    // After a crash or a restart the counter is read back from the database, which is not
    // behind any number sent, and goes on after it.
    int32_t stored = 0;
    ASSERT_EQ(Db().GetUniqueSeqNo(&stored, kSlot), 0);
    EXPECT_GE(stored, 2 * kPerThread);
    counter = stored;
    CHostTransaction restarted(m_inputs);
    char request[224] = {};
    ASSERT_EQ(restarted.PostOrderRequest(request, sizeof request), 1);
    EXPECT_EQ(Wire::GetU32(reinterpret_cast<uint8_t*>(request) + 220), uint32_t(stored + 1));
}

TEST(HostTransactionObject, IsMadeOnceWhicheverThreadsAskFirst) {
    std::vector<CHostTransaction*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (auto& s : seen)
        threads.emplace_back([&s] { s = GetHostTransaction(); });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(std::set<CHostTransaction*>(seen.begin(), seen.end()).size(), 1u);
    EXPECT_EQ(GetHostTransaction(), seen[0]);
    DeleteHostTransaction();
    DeleteHostTransaction(); // nothing left to delete
}

TEST(HostTxCodes, EachCodeIsListedOnceAndAnAuctionMessageTakesOnlyItsAuctionOperation) {
    int16_t previous = 0;
    for (const HostTxCode& e : HostTxCodes()) {
        SCOPED_TRACE(e.code);
        EXPECT_GT(e.code, previous);
        previous = e.code;
        EXPECT_TRUE(e.regular != HostTxOp::None || e.auction != HostTxOp::None);
        for (int16_t book = 1; book <= 6; ++book)
            EXPECT_EQ(HostTxOperationFor(e.code, book), e.regular);
        EXPECT_EQ(HostTxOperationFor(e.code, 7), e.auction);
    }
    EXPECT_EQ(HostTxOperationFor(2222, 1), HostTxOp::FormatTradeConfirmation);
    EXPECT_EQ(HostTxOperationFor(2222, 7), HostTxOp::FormatAuctionTradeConfirmation);
    // A code with a regular operation only calls nothing for the auction book, and the other
    // way round.
    EXPECT_EQ(HostTxOperationFor(2074, 7), HostTxOp::None);
    EXPECT_EQ(HostTxOperationFor(2005, 1), HostTxOp::None);
    EXPECT_EQ(HostTxOperationFor(2005, 7), HostTxOp::FormatAuctionOrderRequested);
    EXPECT_EQ(HostTxOperationFor(1234, 1), HostTxOp::None);
}
