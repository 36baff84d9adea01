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

using namespace nettest;

namespace {

constexpr int kOutboxMarket = 1;
constexpr int kOutboxMessageServer = 19;
constexpr int kOutboxStore = 14;
constexpr int kOutboxTickerRelay = 58;
constexpr int kOutboxContracts = 50;
constexpr int32_t kOutboxFirstToken = 35001;
constexpr int kOutboxTickerRecord = 26;

// A 7202 of ten records (host header in local order, records in wire order): contracts `first`
// to first + 9, each with the open interest `oi`.
QByteArray Tickers(int first, int32_t oi) {
    QByteArray m = LocalMessage(7202, 42 + 10 * kOutboxTickerRecord);
    auto* b = reinterpret_cast<uint8_t*>(m.data());
    Wire::PutU16(b + 40, 10);
    for (int i = 0; i < 10; ++i) {
        uint8_t* r = b + 42 + i * kOutboxTickerRecord;
        std::memset(r, 0, kOutboxTickerRecord);
        Wire::PutU32(r, uint32_t(kOutboxFirstToken + first + i));
        Wire::PutU16(r + 4, 1);
        Wire::PutU32(r + 14, uint32_t(oi));
    }
    return m;
}

// The contracts and open interests of a 7202 as a window receives it.
std::vector<std::pair<int32_t, int32_t>> RecordsOf(const Received& r) {
    std::vector<std::pair<int32_t, int32_t>> out;
    const auto* b = reinterpret_cast<const uint8_t*>(r.data.constData());
    const int count = Wire::GetI16(b + 40);
    EXPECT_EQ(r.data.size(), 42 + count * kOutboxTickerRecord);
    for (int i = 0; i < count; ++i)
        out.emplace_back(int32_t(Wire::GetU32(b + 42 + i * kOutboxTickerRecord)),
                         int32_t(Wire::GetU32(b + 42 + i * kOutboxTickerRecord + 14)));
    return out;
}

class BcastOutboxTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetNetworkSite(&site);
        site.Add(kOutboxMessageServer, messages.Hwnd());
        site.Add(kOutboxStore, store.Hwnd());
        site.Add(kOutboxTickerRelay, relay.Hwnd());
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

    const Routes routes{{7202, kOutboxStore},
                        {7202, kOutboxTickerRelay},
                        {6511, kOutboxStore},
                        {6511, kOutboxTickerRelay}};
    Site site;
    Recorder messages, store, relay;
    wintest::Worker worker;
    std::unique_ptr<CBcastNetworkWnd> window;
};

} // namespace

// A storm of ticker records for two windows that take nothing meanwhile: what waits for them is
// the latest record of each contract, and a market status message between two stretches of the
// storm comes between them as it came. Each window's queue holds a bounded number of messages,
// however long the storm; the records merged are counted and told on the status line.
TEST_F(BcastOutboxTest, TickerRecordsWaitOnePerContractAndOtherMessagesInTheirPlace) {
    const uint64_t mergedBefore = BcastLoad::Merged();
    const uint64_t droppedBefore = BcastLoad::Dropped();
    BcastLoad::TakeNews();
    constexpr int kRounds = 200;
    size_t waitingPeak = 0;
    worker.Run([&] {
        for (int round = 0; round < kRounds; ++round) {
            for (int first = 0; first < kOutboxContracts; first += 10)
                Deliver(Tickers(first, round));
            waitingPeak = std::max(waitingPeak, window->WaitingCount());
        }
        Deliver(LocalMessage(6511, 300));
        for (int round = 0; round < kRounds; ++round) {
            for (int first = 0; first < kOutboxContracts; first += 10)
                Deliver(Tickers(first, 1000 + round));
            waitingPeak = std::max(waitingPeak, window->WaitingCount());
        }
    });
    // Two stretches of 50 contracts and the status message, for each of the two windows.
    EXPECT_LE(waitingPeak, size_t(2 * (2 * kOutboxContracts + 1)));

    const auto lastOf = [](const Recorder& r) {
        std::map<int32_t, int32_t> last;
        for (const Received& m : r.Of(Msg::HostMessage))
            if (m.Code() == 7202)
                for (const auto& [token, oi] : RecordsOf(m))
                    last[token] = oi;
        return last;
    };
    const auto caughtUp = [&](const Recorder& r) {
        const std::map<int32_t, int32_t> last = lastOf(r);
        return last.size() == size_t(kOutboxContracts) &&
               std::all_of(last.begin(), last.end(),
                           [](const auto& l) { return l.second == 1000 + kRounds - 1; });
    };
    ASSERT_TRUE(wintest::PumpUntil([&] { return caughtUp(store) && caughtUp(relay); }, 10000));
    ASSERT_TRUE(wintest::DeliverPosted());

    for (const Recorder* r : {&store, &relay}) {
        const std::vector<Received> got = r->Of(Msg::HostMessage);
        // The first messages went as they came; then one record per contract, the status
        // message, one record per contract.
        EXPECT_LE(got.size(), size_t(CBcastOutbox::kTravelling + 2 * kOutboxContracts + 1));
        size_t status = got.size();
        for (size_t i = 0; i < got.size(); ++i)
            if (got[i].Code() == 6511) status = i;
        ASSERT_LT(status, got.size());
        EXPECT_EQ(got[status].data.mid(16), LocalMessage(6511, 300).mid(16));
        std::map<int32_t, int32_t> beforeStatus;
        for (size_t i = 0; i < got.size(); ++i) {
            if (i == status) continue;
            EXPECT_EQ(got[i].Word(), 0x0301);
            for (const auto& [token, oi] : RecordsOf(got[i])) {
                EXPECT_EQ(oi >= 1000, i > status) << token << " " << oi;
                if (i < status) beforeStatus[token] = oi;
            }
        }
        ASSERT_EQ(beforeStatus.size(), size_t(kOutboxContracts));
        for (const auto& [token, oi] : beforeStatus)
            EXPECT_EQ(oi, kRounds - 1) << token;
    }
    const uint64_t sent = 2 * 2 * kRounds * kOutboxContracts; // records, to two windows
    uint64_t received = 0;
    for (const Recorder* r : {&store, &relay})
        for (const Received& m : r->Of(Msg::HostMessage))
            if (m.Code() == 7202) received += RecordsOf(m).size();
    EXPECT_EQ(BcastLoad::Merged() - mergedBefore, sent - received);
    EXPECT_EQ(BcastLoad::Dropped(), droppedBefore);

    // The status line tells it once.
    win::SendMessage(window->GetSafeHwnd(), win::WM_TIMER, CBcastNetworkWnd::kLoadTimerId, 0);
    win::SendMessage(window->GetSafeHwnd(), win::WM_TIMER, CBcastNetworkWnd::kLoadTimerId, 0);
    ASSERT_TRUE(wintest::DeliverPosted());
    const std::vector<Received> lines = messages.Of(Msg::StatusText);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].data, QStringLiteral("CD  BROADCAST FASTER THAN SHOWN: %1 RECORDS MERGED, "
                                            "%2 DROPPED")
                                 .arg(BcastLoad::Merged())
                                 .arg(BcastLoad::Dropped())
                                 .toLatin1());
}

// Messages that merge into nothing wait in order while they fit the room kept; what would pass
// it is dropped and counted, and a word the sender handed over is given back with it.
TEST_F(BcastOutboxTest, WhatPassesTheRoomKeptIsDroppedAndCounted) {
    Recorder window;
    int released = 0;
    static int* s_released = nullptr;
    s_released = &released;
    constexpr int kMessages = 12000;
    constexpr int kSize = 1000;
    int evenDropped = 0;
    int evenWaiting = 0;
    {
        CBcastOutbox outbox(window.Hwnd());
        for (int i = 0; i < kMessages; ++i) {
            QByteArray m = LocalMessage(7201, kSize);
            std::memcpy(m.data() + 40, &i, sizeof i);
            const auto bytes = std::span(reinterpret_cast<const uint8_t*>(m.constData()), kSize);
            const uint64_t before = outbox.Dropped();
            if (i % 2)
                outbox.Put(Msg::HostMessage, bytes, 0x0301);
            else
                outbox.PutWord(Msg::HostMessage, bytes, (win::WPARAM(kSize) << 16) | 0x0301,
                               [](win::WPARAM) { ++*s_released; });
            if (i % 2 == 0 && outbox.Dropped() > before) ++evenDropped;
            ASSERT_LE(outbox.WaitingBytes(), CBcastOutbox::kWaitingBytes);
        }
        const uint64_t dropped = outbox.Dropped();
        const size_t waiting = outbox.WaitingCount();
        EXPECT_EQ(outbox.Travelling(), CBcastOutbox::kTravelling);
        EXPECT_GT(dropped, 0u);
        EXPECT_EQ(dropped + waiting + CBcastOutbox::kTravelling, size_t(kMessages));
        // Once the room is taken, whatever comes is dropped, the words given back.
        EXPECT_EQ(evenDropped, int(dropped / 2));
        EXPECT_EQ(released, evenDropped);
        // The window takes what travels; then what waits, in order, as it takes them.
        const size_t taken = 10 * CBcastOutbox::kTravelling;
        ASSERT_TRUE(wintest::PumpUntil(
            [&] {
                outbox.Flush();
                return window.Count(Msg::HostMessage) >= taken;
            },
            20000));
        const size_t received = window.Count(Msg::HostMessage);
        const size_t travelling = size_t(outbox.Travelling());
        EXPECT_EQ(outbox.WaitingCount() + received + travelling,
                  waiting + CBcastOutbox::kTravelling);
        // What still waits goes with the outbox, its words given back.
        for (size_t i = received + travelling; i < received + travelling + outbox.WaitingCount();
             ++i)
            evenWaiting += i % 2 == 0 ? 1 : 0;
        // What travels reaches the window before the test ends (no word is given back later).
        ASSERT_TRUE(wintest::PumpUntil([&] { return outbox.Travelling() == 0; }, 20000));
        EXPECT_EQ(window.Count(Msg::HostMessage), received + travelling);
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
    }
    EXPECT_EQ(released, evenDropped + evenWaiting); // delivered words are the receiver's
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
