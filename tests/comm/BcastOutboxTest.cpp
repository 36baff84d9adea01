// A window that takes the broadcast more slowly than it comes: what the broadcast network window
// and the other senders keep for it. The receiving windows here take nothing until the test lets
// them, as a window behind a storm.

#include "comm/BcastOutbox.h"
#include "comm/BcastNetworkWnd.h"
#include "protocol/Wire.h"
#include "tests/comm/FreePort.h"
#include "tests/comm/NetTestSupport.h"
#include "tests/platform/WinTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <numeric>
#include <set>

using namespace nettest;

namespace {

constexpr int kOutboxMarket = 1;
constexpr int kOutboxMessageServer = 19;
constexpr int kOutboxStore = 14;
constexpr int kOutboxSubscription = 24;
constexpr int kOutboxTickerRelay = 58;
constexpr int kOutboxAlerts = 59;
constexpr int kOutboxContracts = 50;
constexpr int32_t kOutboxFirstToken = 35001;
constexpr int kOutboxTickerRecord = 26;
constexpr int kOutboxPictureRecord = 214;
constexpr win::WORD kOutboxWord = 0x0301; // the currency-derivatives market

// A 7202 of `count` records (host header in local order, records in wire order): contracts
// `first` to first + count - 1, each with the open interest `oi`.
QByteArray Tickers(int first, int32_t oi, int count = 10) {
    QByteArray m = LocalMessage(7202, 42 + count * kOutboxTickerRecord);
    auto* b = reinterpret_cast<uint8_t*>(m.data());
    Wire::PutU16(b + 40, uint16_t(count));
    for (int i = 0; i < count; ++i) {
        uint8_t* r = b + 42 + i * kOutboxTickerRecord;
        std::memset(r, 0, kOutboxTickerRecord);
        Wire::PutU32(r, uint32_t(kOutboxFirstToken + first + i));
        Wire::PutU16(r + 4, 1);
        Wire::PutU32(r + 14, uint32_t(oi));
    }
    return m;
}

// A 7208 of one market picture (host header in local order, record in wire order): the contract
// `token` with the figure `value` (where a ticker record has its open interest).
QByteArray Picture(int32_t token, int32_t value) {
    QByteArray m = LocalMessage(7208, 42 + kOutboxPictureRecord);
    auto* b = reinterpret_cast<uint8_t*>(m.data());
    Wire::PutU16(b + 40, 1);
    std::memset(b + 42, 0, kOutboxPictureRecord);
    Wire::PutU32(b + 42, uint32_t(token));
    Wire::PutU16(b + 46, 1);
    Wire::PutU32(b + 42 + 14, uint32_t(value));
    return m;
}

std::span<const uint8_t> Bytes(const QByteArray& m) {
    return std::span(reinterpret_cast<const uint8_t*>(m.constData()), size_t(m.size()));
}

// The contracts and figures of a 7202 or 7208 as a window receives it.
std::vector<std::pair<int32_t, int32_t>> RecordsOf(const Received& r) {
    std::vector<std::pair<int32_t, int32_t>> out;
    const auto* b = reinterpret_cast<const uint8_t*>(r.data.constData());
    const int count = Wire::GetI16(b + 40);
    const int size = r.Code() == 7208 ? kOutboxPictureRecord : kOutboxTickerRecord;
    EXPECT_EQ(r.data.size(), 42 + count * size);
    for (int i = 0; i < count; ++i)
        out.emplace_back(int32_t(Wire::GetU32(b + 42 + i * size)),
                         int32_t(Wire::GetU32(b + 42 + i * size + 14)));
    return out;
}

// Every record a window received, in order.
std::vector<std::pair<int32_t, int32_t>> AllRecords(const Recorder& r, int code) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const Received& m : r.Of(Msg::HostMessage))
        if (m.Code() == code)
            for (const auto& record : RecordsOf(m))
                out.push_back(record);
    return out;
}

// Lets the window take what travels and what waits, until nothing is left.
bool TakeAll(CBcastOutbox& outbox) {
    return wintest::PumpUntil(
        [&] { return !outbox.Flush() && outbox.Travelling() == 0; }, 20000);
}

class BcastOutboxTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetNetworkSite(&site);
        site.Add(kOutboxMessageServer, messages.Hwnd());
        site.Add(kOutboxStore, store.Hwnd());
        site.Add(kOutboxSubscription, subscription.Hwnd());
        site.Add(kOutboxTickerRelay, relay.Hwnd());
        site.Add(kOutboxAlerts, alerts.Hwnd());
        ASSERT_TRUE(worker.Start());
        worker.Run([&] {
            window = CreateBcastNetworkWnd(kOutboxMarket, routes.Tables(), 'S',
                                           {QStringLiteral("UDP"), QStringLiteral("239.194.8.10"),
                                            FreeUdpPort().setting, QStringLiteral("127.0.0.1")},
                                           QByteArray("\x01\x06", 2));
        });
        ASSERT_TRUE(window);
    }
    void TearDown() override {
        worker.Run([&] { window.reset(); });
        worker.Stop();
        SetNetworkSite(nullptr);
    }
    // As the link delivers a broadcast record: the message in local order, a copy taken.
    void Deliver(const QByteArray& message) {
        window->DeliverMessage(reinterpret_cast<const uint8_t*>(message.constData()),
                               int(message.size()), 6);
    }

    const Routes routes{{7202, kOutboxStore},      {7202, kOutboxSubscription},
                        {7202, kOutboxTickerRelay}, {6511, kOutboxStore},
                        {6511, kOutboxSubscription}, {6511, kOutboxTickerRelay},
                        {7208, kOutboxStore},      {7208, kOutboxAlerts}};
    Site site;
    Recorder messages, store, subscription, relay, alerts;
    wintest::Worker worker;
    std::unique_ptr<CBcastNetworkWnd> window;
};

} // namespace

// A storm of ticker records for windows that take nothing meanwhile. The store and the
// subscription window, which need each contract's latest record, have it waiting one per contract,
// a market status message between two stretches of the storm coming between them as it came; their
// queues hold a bounded number of messages however long the storm. The ticker relay gets every
// trade, in order. Each record merged is counted once, however many windows it was merged for.
TEST_F(BcastOutboxTest, TickerRecordsWaitOnePerContractWhereTheLatestIsNeededAndAllForTheTicker) {
    const uint64_t mergedBefore = BcastLoad::Merged();
    const uint64_t droppedBefore = BcastLoad::Dropped();
    constexpr int kRounds = 200;
    worker.Run([&] {
        for (int round = 0; round < kRounds; ++round)
            for (int first = 0; first < kOutboxContracts; first += 10)
                Deliver(Tickers(first, round));
        Deliver(LocalMessage(6511, 300));
        for (int round = 0; round < kRounds; ++round)
            for (int first = 0; first < kOutboxContracts; first += 10)
                Deliver(Tickers(first, 1000 + round));
    });
    // Every contract's last record has come: the last message of a round is not enough, as a
    // round's records travel in several messages.
    const auto caughtUp = [&](const Recorder& r) {
        std::set<int32_t> last;
        for (const auto& [token, oi] : AllRecords(r, 7202))
            if (oi == 1000 + kRounds - 1) last.insert(token);
        return last.size() == size_t(kOutboxContracts);
    };
    ASSERT_TRUE(wintest::PumpUntil(
        [&] { return caughtUp(store) && caughtUp(subscription) && caughtUp(relay); }, 10000));
    ASSERT_TRUE(wintest::DeliverPosted());

    for (const Recorder* r : {&store, &subscription}) {
        const std::vector<Received> got = r->Of(Msg::HostMessage);
        // The first messages went as they came; then one record per contract, the status
        // message, one record per contract.
        EXPECT_LE(got.size(), size_t(CBcastOutbox::kTravelling + 2 * kOutboxContracts + 1));
        size_t status = got.size();
        for (size_t i = 0; i < got.size(); ++i)
            if (got[i].Code() == 6511) status = i;
        ASSERT_LT(status, got.size());
        EXPECT_EQ(got[status].data.mid(16), LocalMessage(6511, 300).mid(16));
        std::map<int32_t, int32_t> beforeStatus, last;
        for (size_t i = 0; i < got.size(); ++i) {
            if (i == status) continue;
            EXPECT_EQ(got[i].Word(), kOutboxWord);
            for (const auto& [token, oi] : RecordsOf(got[i])) {
                EXPECT_EQ(oi >= 1000, i > status) << token << " " << oi;
                (i < status ? beforeStatus : last)[token] = oi;
            }
        }
        ASSERT_EQ(beforeStatus.size(), size_t(kOutboxContracts));
        ASSERT_EQ(last.size(), size_t(kOutboxContracts));
        for (const auto& [token, oi] : beforeStatus)
            EXPECT_EQ(oi, kRounds - 1) << token;
        for (const auto& [token, oi] : last)
            EXPECT_EQ(oi, 1000 + kRounds - 1) << token;
    }
    // Every trade reached the ticker relay, in the order it came, the status message between.
    std::vector<std::pair<int32_t, int32_t>> want;
    for (int stretch : {0, 1000})
        for (int round = 0; round < kRounds; ++round)
            for (int i = 0; i < kOutboxContracts; ++i)
                want.emplace_back(kOutboxFirstToken + i, stretch + round);
    EXPECT_EQ(AllRecords(relay, 7202), want);
    EXPECT_EQ(relay.Count(Msg::HostMessage), size_t(2 * kRounds * kOutboxContracts / 10 + 1));

    // The store and the subscription window were sent the same records and merged the same.
    const uint64_t sent = 2 * kRounds * kOutboxContracts;
    ASSERT_EQ(AllRecords(store, 7202), AllRecords(subscription, 7202));
    EXPECT_EQ(BcastLoad::Merged() - mergedBefore, sent - AllRecords(store, 7202).size());
    EXPECT_EQ(BcastLoad::Dropped(), droppedBefore);
}

// Messages that merge into nothing are never dropped while their window lives, past the room kept
// too: the window gets them all, in order. A word the sender handed over is the receiver's once
// delivered; what still waits when the outbox goes is given back.
TEST_F(BcastOutboxTest, MessagesThatDoNotMergeAreNeverDropped) {
    Recorder window;
    int released = 0;
    static int* s_released = nullptr;
    s_released = &released;
    constexpr int kMessages = 12000; // 12 MB: more than the room kept
    constexpr int kSize = 1000;
    constexpr int kTaken = 10 * CBcastOutbox::kTravelling;
    {
        CBcastOutbox outbox(window.Hwnd());
        for (int i = 0; i < kMessages; ++i) {
            QByteArray m = LocalMessage(7201, kSize);
            std::memcpy(m.data() + 40, &i, sizeof i);
            if (i % 2)
                outbox.Put(Msg::HostMessage, Bytes(m), kOutboxWord);
            else
                outbox.PutWord(Msg::HostMessage, Bytes(m), (win::WPARAM(kSize) << 16) | kOutboxWord,
                               [](win::WPARAM) { ++*s_released; });
        }
        EXPECT_EQ(outbox.Dropped(), 0u);
        EXPECT_EQ(released, 0);
        EXPECT_EQ(outbox.WaitingCount() + CBcastOutbox::kTravelling, size_t(kMessages));
        // The window takes some; the rest goes with the outbox, its words given back.
        ASSERT_TRUE(wintest::PumpUntil(
            [&] {
                outbox.Flush();
                return window.Count(Msg::HostMessage) >= size_t(kTaken);
            },
            20000));
        ASSERT_TRUE(wintest::PumpUntil([&] { return outbox.Travelling() == 0; }, 20000));
        std::vector<int> numbers;
        for (const Received& r : window.Of(Msg::HostMessage)) {
            int i = 0;
            std::memcpy(&i, r.data.constData() + 40, sizeof i);
            numbers.push_back(i);
            EXPECT_EQ(r.Code(), 7201);
        }
        std::vector<int> want(numbers.size());
        std::iota(want.begin(), want.end(), 0);
        EXPECT_EQ(numbers, want);
        EXPECT_EQ(numbers.size() + outbox.WaitingCount(), size_t(kMessages));
    }
    const int received = int(window.Count(Msg::HostMessage));
    EXPECT_EQ(released, (kMessages - received) / 2); // the even ones still waiting
}

// A window held up while the storm's mix comes (pictures of 500 contracts and a market-by-order
// message each round) until more than the room kept has come: the pictures that later ones
// replaced make room, so the window gets every message that does not merge, in order, a market
// status change and a quiet contract's picture sent into the full outbox among them, and each
// contract's latest picture.
TEST_F(BcastOutboxTest, AWindowHeldUpUnderTheStormsMixGetsWhatDoesNotMergeAndTheLatestPictures) {
    Recorder window;
    constexpr int kContracts = 500;
    constexpr int kRounds = 80; // about 10 MB of pictures
    constexpr int32_t kQuiet = kOutboxFirstToken + kContracts;
    CBcastOutbox outbox(window.Hwnd());
    uint64_t sentPictures = 0;
    for (int round = 0; round < kRounds; ++round) {
        for (int i = 0; i < kContracts; ++i, ++sentPictures)
            outbox.Put(Msg::HostMessage, Bytes(Picture(kOutboxFirstToken + i, round)), kOutboxWord);
        QByteArray byOrder = LocalMessage(7200, 400);
        std::memcpy(byOrder.data() + 40, &round, sizeof round);
        outbox.Put(Msg::HostMessage, Bytes(byOrder), kOutboxWord);
        ASSERT_LE(outbox.WaitingBytes(), CBcastOutbox::kWaitingBytes);
    }
    // Full now: room was made.
    EXPECT_GT(outbox.Merged(), 0u);
    outbox.Put(Msg::HostMessage, Bytes(LocalMessage(6581, 120)), kOutboxWord);
    outbox.Put(Msg::HostMessage, Bytes(Picture(kQuiet, 7)), kOutboxWord);
    ++sentPictures;
    ASSERT_TRUE(TakeAll(outbox));

    std::vector<int> byOrder;
    std::map<int32_t, int32_t> latest;
    bool status = false;
    for (const Received& r : window.Of(Msg::HostMessage)) {
        if (r.Code() == 7200) {
            int round = 0;
            std::memcpy(&round, r.data.constData() + 40, sizeof round);
            byOrder.push_back(round);
        } else if (r.Code() == 6581) {
            EXPECT_EQ(r.data, LocalMessage(6581, 120));
            status = true;
        } else {
            for (const auto& [token, value] : RecordsOf(r))
                latest[token] = value;
        }
    }
    std::vector<int> rounds(kRounds);
    std::iota(rounds.begin(), rounds.end(), 0);
    EXPECT_EQ(byOrder, rounds);
    EXPECT_TRUE(status);
    ASSERT_EQ(latest.size(), size_t(kContracts + 1));
    for (int i = 0; i < kContracts; ++i)
        EXPECT_EQ(latest[kOutboxFirstToken + i], kRounds - 1) << i;
    EXPECT_EQ(latest[kQuiet], 7);
    const uint64_t receivedPictures = window.Count(Msg::HostMessage) - kRounds - 1;
    EXPECT_EQ(outbox.Merged(), sentPictures - receivedPictures);
    EXPECT_EQ(outbox.Dropped(), 0u);
}

// An outbox full of messages that do not merge: a picture of a contract that finds no room marks
// its contract, and the contract's latest picture reaches the window once room comes back.
TEST_F(BcastOutboxTest, AContractWithoutRoomGetsItsLatestPictureWhenRoomComesBack) {
    Recorder window;
    CBcastOutbox outbox(window.Hwnd());
    constexpr int kSize = 1000;
    int messages = 0;
    while (outbox.WaitingBytes() < CBcastOutbox::kWaitingBytes) {
        QByteArray m = LocalMessage(7201, kSize);
        std::memcpy(m.data() + 40, &messages, sizeof messages);
        outbox.Put(Msg::HostMessage, Bytes(m), kOutboxWord);
        ++messages;
    }
    for (int value = 1; value <= 3; ++value)
        outbox.Put(Msg::HostMessage, Bytes(Picture(kOutboxFirstToken, value)), kOutboxWord);
    outbox.Put(Msg::HostMessage, Bytes(LocalMessage(6581, 120)), kOutboxWord);
    EXPECT_EQ(outbox.MarkedCount(), 1u);
    EXPECT_FALSE(outbox.Idle());
    ASSERT_TRUE(TakeAll(outbox));
    EXPECT_EQ(window.Count(Msg::HostMessage), size_t(messages + 2));
    EXPECT_EQ(AllRecords(window, 7208), (std::vector<std::pair<int32_t, int32_t>>{
                                            {kOutboxFirstToken, 3}}));
    EXPECT_EQ(outbox.Merged(), 2u);
    EXPECT_EQ(outbox.Dropped(), 0u);
    EXPECT_TRUE(outbox.Idle());
}

// A window that shows every record, behind: every message waits as it came, and once they take the
// room kept the oldest waiting go, their records counted as dropped.
TEST_F(BcastOutboxTest, AWindowOfEveryRecordLosesTheOldestBeyondItsRoomCounted) {
    Recorder window;
    CBcastOutbox outbox(window.Hwnd(), CBcastOutbox::Keep::Every);
    const uint64_t droppedBefore = BcastLoad::Dropped();
    constexpr int kRecords = 37;     // as many as a block holds
    constexpr int kMessages = 10000; // about 11 MB of tickers
    for (int i = 0; i < kMessages; ++i) {
        outbox.Put(Msg::HostMessage, Bytes(Tickers(0, i, kRecords)), kOutboxWord);
        ASSERT_LE(outbox.WaitingBytes(), CBcastOutbox::kWaitingBytes);
    }
    const uint64_t dropped = outbox.Dropped();
    EXPECT_GT(dropped, 0u);
    EXPECT_EQ(dropped % kRecords, 0u);
    EXPECT_EQ(BcastLoad::Dropped() - droppedBefore, dropped);
    EXPECT_EQ(outbox.Merged(), 0u);
    ASSERT_TRUE(TakeAll(outbox));
    // What travelled first, then the newest, in order.
    std::vector<int32_t> got;
    for (const Received& r : window.Of(Msg::HostMessage)) {
        const auto records = RecordsOf(r);
        ASSERT_EQ(records.size(), size_t(kRecords));
        got.push_back(records.front().second);
    }
    std::vector<int32_t> want(CBcastOutbox::kTravelling);
    std::iota(want.begin(), want.end(), 0);
    for (int i = CBcastOutbox::kTravelling + int(dropped / kRecords); i < kMessages; ++i)
        want.push_back(i);
    EXPECT_EQ(got, want);
}

// The ticker relay and the price alerts behind: three trades of one contract reach the ticker as
// three, and every price of a contract reaches the alerts, where the store has the latest.
TEST_F(BcastOutboxTest, TheTickerAndTheAlertsBehindGetEveryRecord) {
    constexpr int32_t kTraded = kOutboxFirstToken;
    worker.Run([&] {
        for (int i = 0; i < 2 * CBcastOutbox::kTravelling; ++i) { // the windows fall behind
            Deliver(LocalMessage(6511, 100));
            Deliver(Picture(kTraded + 1, i));
        }
        for (int32_t value = 1; value <= 3; ++value) {
            Deliver(Tickers(0, value, 1));
            Deliver(Picture(kTraded, 100 * value));
        }
    });
    using Records = std::vector<std::pair<int32_t, int32_t>>;
    const auto of = [](const Recorder& r, int code) {
        Records out;
        for (const auto& record : AllRecords(r, code))
            if (record.first == kTraded) out.push_back(record);
        return out;
    };
    ASSERT_TRUE(wintest::PumpUntil(
        [&] {
            return of(relay, 7202).size() >= 3 && of(alerts, 7208).size() >= 3 &&
                   !of(store, 7208).empty() && of(store, 7208).back().second == 300;
        },
        10000));
    ASSERT_TRUE(wintest::DeliverPosted());
    EXPECT_EQ(of(relay, 7202), (Records{{kTraded, 1}, {kTraded, 2}, {kTraded, 3}}));
    EXPECT_EQ(of(alerts, 7208), (Records{{kTraded, 100}, {kTraded, 200}, {kTraded, 300}}));
    EXPECT_EQ(of(store, 7208), (Records{{kTraded, 300}}));
    EXPECT_EQ(AllRecords(alerts, 7208).size(), size_t(2 * CBcastOutbox::kTravelling + 3));
}

// A window gone: what waits for it and what comes later is given back, nothing posted.
TEST_F(BcastOutboxTest, AWindowGoneGetsNothingAndItsWordsComeBack) {
    auto window = std::make_unique<Recorder>();
    int released = 0;
    static int* s_released = nullptr;
    s_released = &released;
    CBcastOutbox outbox(window->Hwnd());
    const QByteArray m = LocalMessage(7201, 100);
    const auto bytes = std::span(reinterpret_cast<const uint8_t*>(m.constData()), 100);
    for (int i = 0; i < CBcastOutbox::kTravelling + 5; ++i)
        outbox.PutWord(Msg::HostMessage, bytes, 1, [](win::WPARAM) { ++*s_released; });
    EXPECT_EQ(outbox.WaitingCount(), 5u);
    window.reset(); // its queued messages and their blocks are thrown away and given back
    ASSERT_TRUE(wintest::DeliverPosted());
    EXPECT_EQ(outbox.Travelling(), 0);
    EXPECT_EQ(released, CBcastOutbox::kTravelling);
    outbox.Flush();
    EXPECT_TRUE(outbox.Gone());
    EXPECT_TRUE(outbox.Idle());
    EXPECT_EQ(released, CBcastOutbox::kTravelling + 5);
    outbox.PutWord(Msg::HostMessage, bytes, 1, [](win::WPARAM) { ++*s_released; });
    outbox.Put(Msg::HostMessage, bytes, 0x0301);
    EXPECT_EQ(released, CBcastOutbox::kTravelling + 6);
    EXPECT_TRUE(outbox.Idle());
}

// The operator sees the figures while they move and for a while after, then nothing.
TEST(BcastLoadWatchTest, TheFiguresShowWhileTheStormLasts) {
    BcastLoad::Watch watch;
    constexpr uint64_t kQuiet = BcastLoad::Watch::kQuietMs;
    EXPECT_EQ(watch.Poll(1000), QString()); // what came before the watch is no storm
    struct Step {
        uint64_t now;
        int moves; // 0 none, 1 lost, 2 merged, 3 dropped
        bool shown;
    };
    const Step steps[] = {
        {2000, 0, false},          {3000, 1, true},           {4000, 0, true},
        {3000 + kQuiet, 0, true},  {4000 + kQuiet, 0, false}, {5000 + kQuiet, 2, true},
        {6000 + kQuiet, 3, true},  {7000 + 2 * kQuiet, 0, false},
    };
    for (const Step& step : steps) {
        if (step.moves == 1) BcastLoad::AddLost(5);
        if (step.moves == 2) BcastLoad::AddMerged(7);
        if (step.moves == 3) BcastLoad::AddDropped(1);
        EXPECT_EQ(watch.Poll(step.now), step.shown ? BcastLoad::Text() : QString()) << step.now;
    }
    EXPECT_EQ(BcastLoad::Text(), QStringLiteral("BROADCAST FASTER THAN SHOWN: %1 DATAGRAMS LOST, "
                                                "%2 RECORDS MERGED, %3 DROPPED")
                                     .arg(BcastLoad::Lost())
                                     .arg(BcastLoad::Merged())
                                     .arg(BcastLoad::Dropped()));
}
