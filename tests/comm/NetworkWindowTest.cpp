// The network window's routing by the three tables, the held replies and their replay, and the
// handling of a lost interactive connection. Messages are handed to the window as its link
// would hand them; no socket is involved.

#include "comm/InteractiveNetworkWnd.h"
#include "localdb/LatestPictures.h"
#include "protocol/Wire.h"
#include "tests/comm/NetTestSupport.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/protocol/BlockPoolSupport.h"

#include <gtest/gtest.h>

using namespace nettest;

namespace {

constexpr int kReplyRelay = 27;
constexpr int kOrderStatus = 40;
constexpr int kMainFrame = 0;

class NetworkWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetNetworkSite(&site);
        ASSERT_TRUE(worker.Start());
    }
    void TearDown() override {
        worker.Run([&] { window.reset(); });
        worker.Stop();
        SetNetworkSite(nullptr);
    }
    // A window whose link never connects: no request reaches it.
    void Make(int market, const Routes& routes) {
        worker.Run([&] {
            window = CreateInteractiveNetworkWnd(market, routes.Tables(),
                                                 {QStringLiteral("X25"), {}, {}, {}});
        });
    }
    void Deliver(const QByteArray& message) {
        worker.Run([&] {
            window->DeliverMessage(reinterpret_cast<const uint8_t*>(message.constData()),
                                   int(message.size()), -1);
        });
    }
    static QByteArray Numbered(int code, int i, int length = 62) {
        QByteArray m = LocalMessage(code, length);
        std::memcpy(m.data() + 40, &i, sizeof i);
        return m;
    }
    static int NumberOf(const Received& r) {
        int i = 0;
        std::memcpy(&i, r.data.constData() + 40, sizeof i);
        return i;
    }

    const Routes none{};
    Site site;
    wintest::Worker worker;
    std::unique_ptr<CInteractiveNetworkWnd> window;
};

} // namespace

TEST_F(NetworkWindowTest, RoutesACodeToEveryOpenWindowOfTheKindsItsEntriesName) {
    Routes routes{{1131, kReplyRelay}, {1131, kOrderStatus}, {1071, 32}, {2001, kReplyRelay}};
    routes.Disable(2001);
    Recorder relayA, relayB, status, other;
    site.Add(kReplyRelay, relayA.Hwnd());
    site.Add(kReplyRelay, relayB.Hwnd());
    site.Add(kOrderStatus, status.Hwnd());
    site.Add(31, other.Hwnd()); // next to kind 32 in the same table: must not hear of 1071
    Make(1, routes);

    Deliver(LocalMessage(1131, 80));
    Deliver(LocalMessage(9999)); // routed nowhere
    Deliver(LocalMessage(1071)); // its one kind has no open window
    Deliver(LocalMessage(2001)); // a listed code whose entry is disabled: neither posted
    ASSERT_TRUE(wintest::PumpUntil([&] { return status.Count(Msg::HostMessage) == 1; }, 5000));
    worker.Run([] {}); // everything the window posted is queued by now
    ASSERT_TRUE(wintest::DeliverPosted());

    for (const Recorder* r : {&relayA, &relayB, &status}) {
        const auto got = r->Of(Msg::HostMessage);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].Word(), 257); // the market in both bytes
        EXPECT_EQ(got[0].data, LocalMessage(1131, 80));
    }
    EXPECT_EQ(other.Count(Msg::HostMessage), 0u);
    int held = -1;
    worker.Run([&] { held = window->HeldCount(); });
    EXPECT_EQ(held, 0); // nor held
}

TEST_F(NetworkWindowTest, ListedRepliesWaitForTheDownloadAndAreReplayedInOrderThirtyAPass) {
    // 2003 is listed in two tables: it is held, and replayed, once per table.
    Routes routes{
        {2001, kReplyRelay}, {2003, kReplyRelay}, {2003, kOrderStatus}, {1131, kReplyRelay}};
    Recorder relay, status;
    site.Add(kReplyRelay, relay.Hwnd());
    site.Add(kOrderStatus, status.Hwnd());
    Make(1, routes);

    for (int i = 0; i < 43; ++i)
        Deliver(Numbered(2001, i, i == 7 ? 700 : 62)); // one longer than half a block
    Deliver(Numbered(2003, 43));
    Deliver(Numbered(1131, 100)); // not listed: posted at once
    ASSERT_TRUE(wintest::PumpUntil([&] { return relay.Count(Msg::HostMessage) == 1; }, 5000));
    int held = 0;
    worker.Run([&] { held = window->HeldCount(); });
    EXPECT_EQ(held, 45);

    // Once the download is complete, the next routed message starts the replay: a pass of 30,
    // then the message itself, then the other 15 in the next pass (message 1232); after that
    // listed codes go at once.
    site.downloaded[1] = true;
    Deliver(Numbered(1131, 101));
    ASSERT_TRUE(wintest::PumpUntil([&] { return relay.Count(Msg::HostMessage) == 46; }, 5000));
    Deliver(Numbered(2001, 102));
    ASSERT_TRUE(wintest::PumpUntil([&] { return relay.Count(Msg::HostMessage) == 47; }, 5000));

    std::vector<int> order;
    for (const Received& r : relay.Of(Msg::HostMessage))
        order.push_back(NumberOf(r));
    std::vector<int> want{100};
    for (int i = 0; i < 30; ++i)
        want.push_back(i);
    want.push_back(101);
    for (int i = 30; i < 44; ++i)
        want.push_back(i);
    want.push_back(102);
    EXPECT_EQ(order, want);

    const auto replies = relay.Of(Msg::HostMessage);
    EXPECT_EQ(replies[0].Word(), 257);
    EXPECT_EQ(replies[1].Word(), 1);                    // a replayed reply carries the market alone
    EXPECT_EQ(replies[8].data, Numbered(2001, 7, 700)); // replayed whole, not cut at 512
    ASSERT_EQ(status.Count(Msg::HostMessage), 1u);
    EXPECT_EQ(NumberOf(status.Of(Msg::HostMessage)[0]), 43);

    // A session reset returns the window to holding.
    site.downloaded[1] = false;
    win::SendMessage(window->GetSafeHwnd(), Msg::SessionReset, 0, 0);
    Deliver(Numbered(2001, 103));
    worker.Run([&] { held = window->HeldCount(); });
    EXPECT_EQ(held, 1);
}

// 7208s for a window that keeps pictures wait there, the latest record of each contract and book
// alone, with one wake-up per run; any other message for it ends the run, so that the window
// meets the pictures and the message in the order they came. A window without pictures, and a
// 7208 that carries an error, are posted the message as ever.
TEST_F(NetworkWindowTest, PicturesWaitForTheirStoreOnePerContractAndAnyOtherMessageEndsTheRun) {
    constexpr int kStore = 16, kWatch = 30;
    Routes routes{{7208, kStore}, {7208, kWatch}, {7200, kStore}};
    Recorder store, watch;
    site.Add(kStore, store.Hwnd());
    site.Add(kWatch, watch.Hwnd());
    const auto pictures = std::make_shared<CLatestPictures>();
    CLatestPictures::Enter(store.Hwnd(), pictures);
    Make(1, routes);
    // A 7208 of one record per (token, price).
    const auto onlyMbp = [](std::initializer_list<std::pair<int32_t, int32_t>> records,
                            int error = 0) {
        QByteArray m = LocalMessage(7208, 42 + 214 * int(records.size()), error);
        auto* b = reinterpret_cast<uint8_t*>(m.data());
        Wire::PutU16(b + 40, uint16_t(records.size()));
        int i = 0;
        for (const auto& [token, price] : records) {
            uint8_t* r = b + 42 + 214 * i++;
            Wire::PutU32(r, uint32_t(token));
            Wire::PutU16(r + 4, 1);
            Wire::PutU32(r + 12, uint32_t(price));
        }
        return m;
    };
    for (int i = 0; i < 50; ++i)
        Deliver(onlyMbp({{1001, 100 + i}, {1002, 200 + i}}));
    Deliver(LocalMessage(7200, 410));
    Deliver(onlyMbp({{1001, 999}}));
    Deliver(onlyMbp({{1001, 5}}, 16000)); // refused by the host: the store shows it
    worker.Run([] {});
    ASSERT_TRUE(wintest::PumpUntil([&] { return store.Messages().size() == 4; }, 5000));
    const std::vector<win::UINT> order = {Msg::PicturesWaiting, Msg::HostMessage,
                                          Msg::PicturesWaiting, Msg::HostMessage};
    EXPECT_EQ(store.Messages(), order);
    EXPECT_EQ(store.Of(Msg::HostMessage)[0].Code(), 7200);
    EXPECT_EQ(store.Of(Msg::HostMessage)[1].Code(), 7208);
    EXPECT_EQ(watch.Count(Msg::HostMessage), 52u);
    EXPECT_EQ(pictures->Waiting(), 3u);

    // Each run holds the latest record of its contracts, in the order of their latest records.
    const auto prices = [](COnlyMbpRun run) {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (const COnlyMbpRun::Entry* e : run.InOrder())
            out.emplace_back(int32_t(Wire::GetU32(e->message.data() + 42)),
                             int32_t(Wire::GetU32(e->message.data() + 42 + 12)));
        return out;
    };
    using Prices = std::vector<std::pair<int32_t, int32_t>>;
    EXPECT_EQ(prices(pictures->Take()), (Prices{{1001, 149}, {1002, 249}}));
    EXPECT_EQ(prices(pictures->Take()), (Prices{{1001, 999}}));
    EXPECT_EQ(pictures->Waiting(), 0u);
    CLatestPictures::Remove(store.Hwnd());
}

// A 7208 waits in the pictures its store window has at the time: taken out, the window is posted
// the 7208 itself; entered anew under the same window, the new pictures take it.
TEST_F(NetworkWindowTest, PicturesAreThoseTheStoreWindowHasAtTheTime) {
    constexpr int kStore = 16;
    Routes routes{{7208, kStore}};
    Recorder store;
    site.Add(kStore, store.Hwnd());
    const auto first = std::make_shared<CLatestPictures>();
    CLatestPictures::Enter(store.Hwnd(), first);
    Make(1, routes);
    QByteArray m = LocalMessage(7208, 42 + 214);
    Wire::PutU16(reinterpret_cast<uint8_t*>(m.data()) + 40, 1);
    Wire::PutU32(reinterpret_cast<uint8_t*>(m.data()) + 42, 1001);
    Deliver(m);
    CLatestPictures::Remove(store.Hwnd());
    Deliver(m);
    const auto second = std::make_shared<CLatestPictures>();
    CLatestPictures::Enter(store.Hwnd(), second);
    Deliver(m);
    worker.Run([] {});
    ASSERT_TRUE(wintest::PumpUntil([&] { return store.Messages().size() == 3; }, 5000));
    const std::vector<win::UINT> order = {Msg::PicturesWaiting, Msg::HostMessage,
                                          Msg::PicturesWaiting};
    EXPECT_EQ(store.Messages(), order);
    EXPECT_EQ(first->Waiting(), 1u);
    EXPECT_EQ(second->Waiting(), 1u);
    CLatestPictures::Remove(store.Hwnd());
}

TEST_F(NetworkWindowTest, ALostConnectionLogsTheMarketOff) {
    struct Case {
        int market;
        bool loggedOn0, loggedOn1;
        QStringList boxes;
        std::vector<win::UINT> toMainFrame;
        QStringList steps;
    } cases[] = {
        // The only market logged on: its session is reset.
        {0,
         true,
         false,
         {QStringLiteral(": Network error - Interactive connection lost")},
         {Msg::SessionEnded, Msg::SessionReset},
         {"error on", "save 0", "entries", "logged off 0", "clear 0", "error off"}},
        // One of two: the other stays, and its security list is refreshed.
        {1,
         true,
         true,
         {QStringLiteral("CD: Network error - Interactive connection lost")},
         {Msg::SessionEnded},
         {"error on", "save 1", "logged off 1", "clear 1", "refresh", "error off"}},
        // Not logged on: the main frame hears of it, nothing else happens.
        {1, false, false, {}, {Msg::SessionEnded}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.market);
        Site caseSite;
        SetNetworkSite(&caseSite);
        caseSite.loggedOn[0] = c.loggedOn0;
        caseSite.loggedOn[1] = c.loggedOn1;
        Recorder mainFrame;
        caseSite.Add(kMainFrame, mainFrame.Hwnd());
        win::CMessageBoxResponder boxes;
        Make(c.market, none);
        win::PostMessage(window->GetSafeHwnd(), Msg::LinkLost, 0, 0);
        ASSERT_TRUE(wintest::PumpUntil(
            [&] {
                return mainFrame.Messages().size() == c.toMainFrame.size() &&
                       caseSite.Steps().size() == c.steps.size();
            },
            5000));
        EXPECT_EQ(mainFrame.Messages(), c.toMainFrame);
        EXPECT_EQ(BoxTexts(boxes), c.boxes);
        EXPECT_EQ(caseSite.Steps(), c.steps);
        worker.Run([&] { window.reset(); });
    }
    SetNetworkSite(&site);
}

TEST_F(NetworkWindowTest, AReportConnectionThatClosesEndsTheDownloadNotTheSession) {
    Site caseSite;
    SetNetworkSite(&caseSite);
    caseSite.loggedOn[1] = true;
    Recorder mainFrame, reports;
    caseSite.Add(kMainFrame, mainFrame.Hwnd());
    caseSite.Add(CInteractiveNetworkWnd::kReportWindowKind, reports.Hwnd());
    win::CMessageBoxResponder boxes;
    win::CMsgTarget* interactive = gHandler.GetInteractiveWindow(1);
    worker.Run([&] {
        window = CreateReportNetworkWnd(1, none.Tables(), {QStringLiteral("TCP"), {}, {}, {}});
    });
    // The market's requests still go to its interactive window.
    EXPECT_EQ(gHandler.GetInteractiveWindow(1), interactive);
    win::PostMessage(window->GetSafeHwnd(), Msg::LinkLost, 0, 0);
    ASSERT_TRUE(wintest::PumpUntil([&] { return !reports.Messages().empty(); }, 5000));
    EXPECT_EQ(reports.Messages(), std::vector<win::UINT>{Msg::ReportFinished});
    wintest::DeliverPosted();
    EXPECT_TRUE(mainFrame.Messages().empty());
    EXPECT_TRUE(caseSite.Steps().isEmpty());
    EXPECT_TRUE(BoxTexts(boxes).isEmpty());
    worker.Run([&] { window.reset(); });
    SetNetworkSite(&site);
}

// Replies take blocks of the answers' own pools, which a broadcast backlog does not touch; while
// those are all out too, the replies wait in the window and reach their windows in their order
// once blocks come back.
TEST_F(NetworkWindowTest, RepliesWaitForABlockInTheirOrderAndAreNeverLost) {
    Recorder status;
    site.Add(kOrderStatus, status.Hwnd());
    const Routes routes{{1131, kOrderStatus}};
    Make(1, routes);
    std::vector<BlockDescriptor*> broadcast = TakeEveryBlock(62, BlockBudget::Shared);
    Deliver(Numbered(1131, 1));
    std::vector<BlockDescriptor*> answers = TakeEveryBlock(62, BlockBudget::Answers);
    Deliver(Numbered(1131, 2));
    Deliver(Numbered(1131, 3));
    size_t waiting = 0;
    worker.Run([&] { waiting = window->AnswersWaiting(); });
    EXPECT_EQ(waiting, 2u);
    GiveBackEvery(answers);
    ASSERT_TRUE(wintest::PumpUntil([&] { return status.Count(Msg::HostMessage) == 3; }, 5000));
    const auto got = status.Of(Msg::HostMessage);
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(NumberOf(got[i]), int(i) + 1);
    worker.Run([&] { waiting = window->AnswersWaiting(); });
    EXPECT_EQ(waiting, 0u);
    GiveBackEvery(broadcast);
}
