// The broadcast store windows: market pictures, a burst of 7208 messages per transaction, by-order,
// spread, asset and auction pictures, index values and the broadcast map.

#include "localdb/BcastDBHandlers.h"
#include "localdb/AssetRecords.h"
#include "localdb/IndexRecords.h"
#include "localdb/LatestPictures.h"
#include "localdb/MarketInfoRecords.h"
#include "platform/fault/FaultInjection.h"
#include "platform/win/MessageBox.h"
#include "platform/win/MessageQueue.h"
#include "protocol/Wire.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "tests/localdb/ReferenceDbFixture.h"
#include "tests/platform/WinTestSupport.h"

#include <chrono>
#include <cstring>
#include <functional>
#include <span>
#include <thread>
#include <vector>

namespace {

constexpr int kMarketCD = 1;

QByteArray BcastDBHandlersMessage(int16_t code, int length) {
    QByteArray m(length, '\0');
    const int16_t len = int16_t(length);
    std::memcpy(m.data() + 10, &code, 2);
    std::memcpy(m.data() + 38, &len, 2);
    return m;
}
uint8_t* BcastDBHandlersBytes(QByteArray& m) {
    return reinterpret_cast<uint8_t*>(m.data());
}

// A currency-derivatives 7208 with one record per token: last price = token * 10, total-buy
// flag 1.
QByteArray OnlyMbp(std::initializer_list<int32_t> tokens) {
    QByteArray m = BcastDBHandlersMessage(7208, 42 + int(tokens.size()) * 214);
    Wire::PutU16(BcastDBHandlersBytes(m) + 40, uint16_t(tokens.size()));
    int i = 0;
    for (const int32_t token : tokens) {
        uint8_t* r = BcastDBHandlersBytes(m) + 42 + 214 * i++;
        Wire::PutU32(r, uint32_t(token));
        Wire::PutU16(r + 4, 1);
        Wire::PutU32(r + 12, uint32_t(token * 10));
        Wire::PutU32(r + 56, 7);      // best buy quantity
        Wire::PutU32(r + 60, 123456); // best buy price
        Wire::PutU16(r + 176, 1);     // total-buy flag
        Wire::PutU16(r + 196, 0x40 | 0x20);
    }
    return m;
}

class BcastDBHandlersTest : public ReferenceDbFixture {
protected:
    void SetUp() override {
        ReferenceDbFixture::SetUp();
        int day = 1;
        for (int32_t token : {5, 1001, 1002, 1003, 1004, 1005, 1006})
            Store(Contract(token, "FUTCUR", "USDINR", Expiry(2026, 3, day++)));
        inq = std::make_unique<win::Final<CInqDBHandler>>();
        inq->CreateHandle();
        index = std::make_unique<win::Final<CIndexDBHandler>>();
        index->CreateHandle();
    }
    void TearDown() override {
        inq.reset();
        index.reset();
        BcastStoreShell::SetInputs({});
        ReferenceDbFixture::TearDown();
    }
    static win::LPARAM Block(const QByteArray& m) {
        return reinterpret_cast<win::LPARAM>(
            gHandler.CopyToMessageBuffer(m.constData(), int(m.size())));
    }
    static bool Post(win::HWND hwnd, const QByteArray& m) {
        return win::PostMessage(hwnd, Msg::HostMessage, kMarketCD, Block(m));
    }
    static win::LRESULT Send(win::HWND hwnd, const QByteArray& m, int market = kMarketCD) {
        return win::SendMessage(hwnd, Msg::HostMessage, win::WPARAM(market), Block(m));
    }
    static bool Stored(int32_t token, MktInfoRecord* out = nullptr) {
        MktInfoRecord rec{};
        const bool found = gLocalDB->GetMarketInfo(token, &rec) == 0;
        if (out) *out = rec;
        return found;
    }
    static void Pump() {
        wintest::PumpUntil([] { return false; }, 50);
    }

    std::unique_ptr<win::Final<CInqDBHandler>> inq;
    std::unique_ptr<win::Final<CIndexDBHandler>> index;
};

TEST_F(BcastDBHandlersTest, OnlyMbpBurstUnderOneTransaction) {
    const win::HWND hwnd = inq->GetSafeHwnd();
    // What waits in the queue behind the one handed over is stored with it.
    for (const int32_t token : {1002, 1003, 1004, 1005})
        ASSERT_TRUE(Post(hwnd, OnlyMbp({token})));
    EXPECT_EQ(Send(hwnd, OnlyMbp({1001})), 1);
    EXPECT_EQ(inq->BatchCount(), 1);
    for (const int32_t token : {1001, 1002, 1003, 1004, 1005})
        EXPECT_TRUE(Stored(token)) << token;
    win::MSG next;
    EXPECT_FALSE(win::PeekMessage(next, hwnd, win::PM_NOREMOVE));

    // A 7200 in the queue ends the batch; the next dispatch stores it.
    QByteArray byOrder = BcastDBHandlersMessage(7200, 410);
    Wire::PutU32(BcastDBHandlersBytes(byOrder) + 40, 1006);
    Wire::PutU16(BcastDBHandlersBytes(byOrder) + 44, 1);
    Wire::PutU32(BcastDBHandlersBytes(byOrder) + 52, 777);
    Wire::PutU32(BcastDBHandlersBytes(byOrder) + 96, 42); // first order's trader id
    ASSERT_TRUE(Post(hwnd, byOrder));
    EXPECT_EQ(Send(hwnd, OnlyMbp({1001})), 1);
    EXPECT_EQ(inq->BatchCount(), 2);
    ASSERT_TRUE(win::PeekMessage(next, hwnd, win::PM_NOREMOVE));
    Pump();
    MktInfoRecord rec{};
    ASSERT_EQ(gLocalDB->GetMBOInfo(1006, MktInfoBook::Key(1), &rec), 0);
    EXPECT_EQ(rec.lastTradedPrice, 777);
    EXPECT_EQ(rec.orders[0].values[0], 42);

    // The store rewrites the pictures it wrote by their rows; one that something else wrote
    // since is taken as that left it: by price over the orders of the latest 7200.
    for (const int32_t trader : {42, 43}) {
        EXPECT_EQ(Send(hwnd, OnlyMbp({1006})), 1);
        ASSERT_EQ(gLocalDB->GetMBOInfo(1006, MktInfoBook::Key(1), &rec), 0);
        EXPECT_EQ(rec.lastTradedPrice, 10060);
        EXPECT_EQ(rec.orders[0].values[0], trader);
        Wire::PutU32(BcastDBHandlersBytes(byOrder) + 96, uint32_t(trader + 1));
        EXPECT_EQ(Send(hwnd, byOrder), 1);
    }
}

// A burst of 7208s that rewrites a few pictures many times: each picture is written once per
// batch, whatever the number of records, and holds its latest record; the contract's status word,
// which its books share, holds that of its last record of any book; the queue is drained.
TEST_F(BcastDBHandlersTest, ABurstWritesTheLatestPictureOncePerBatch) {
    const win::HWND hwnd = inq->GetSafeHwnd();
    struct Rec {
        int32_t token;
        int16_t book;
        int16_t status;
        int32_t price;
    };
    const auto message = [](const std::vector<Rec>& records) {
        QByteArray m = BcastDBHandlersMessage(7208, 42 + int(records.size()) * 214);
        Wire::PutU16(BcastDBHandlersBytes(m) + 40, uint16_t(records.size()));
        for (size_t i = 0; i < records.size(); ++i) {
            uint8_t* r = BcastDBHandlersBytes(m) + 42 + 214 * i;
            Wire::PutU32(r, uint32_t(records[i].token));
            Wire::PutU16(r + 4, uint16_t(records[i].book));
            Wire::PutU16(r + 6, uint16_t(records[i].status));
            Wire::PutU32(r + 12, uint32_t(records[i].price));
        }
        return m;
    };
    // BcastDBHandlersMessage i: 1001 in book 1 then book 2, 1002 and 1003 in book 1; 1001's book-1
    // record of the last message comes after its book-2 record.
    constexpr int kMessages = 120;
    const auto records = [](int i) {
        std::vector<Rec> r = {{1001, 1, int16_t(2 + i % 2), 100 + i},
                              {1001, 2, int16_t(4 + i % 2), 200 + i},
                              {1002, 1, int16_t(2 + i % 2), 300 + i},
                              {1003, 1, 2, 400 + i}};
        if (i == kMessages - 1) std::swap(r[0], r[1]);
        return r;
    };
    // The writes of one message that changes every picture and status.
    const int batches = inq->BatchCount();
    int oneMessage;
    {
        fault::ScopedReset reset;
        fault::FailOnCall("db.step", 1 << 30);
        ASSERT_EQ(Send(hwnd, message(records(0))), 1);
        oneMessage = fault::CallCount("db.step");
    }
    int burst;
    {
        fault::ScopedReset reset;
        fault::FailOnCall("db.step", 1 << 30);
        for (int i = 1; i < kMessages; ++i)
            ASSERT_TRUE(Post(hwnd, message(records(i))));
        wintest::PumpUntil(
            [&] {
                win::MSG next;
                return !win::PeekMessage(next, hwnd, win::PM_NOREMOVE);
            },
            5000);
        burst = fault::CallCount("db.step");
    }
    win::MSG next;
    EXPECT_FALSE(win::PeekMessage(next, hwnd, win::PM_NOREMOVE));
    const int burstBatches = inq->BatchCount() - batches - 1; // beside the first message's
    ASSERT_GE(burstBatches, 1);
    // A batch's statements are those of one message of the same pictures, give or take a
    // status word rewritten: nothing like one message's for each message of the burst.
    EXPECT_LE(burst, burstBatches * 2 * oneMessage) << burstBatches << " batches";
    for (const Rec& r : records(kMessages - 1)) {
        MktInfoRecord rec{};
        ASSERT_EQ(gLocalDB->GetMBOInfo(r.token, MktInfoBook::Key(r.book), &rec), 0) << r.token;
        EXPECT_EQ(rec.lastTradedPrice, r.price) << r.token << " book " << r.book;
    }
    ContractRecord c{};
    ASSERT_EQ(gLocalDB->GetContractInfo(1001, &c), 0);
    EXPECT_EQ(c.marketTypes[0].status, records(kMessages - 1)[1].status); // its book-1 record
    ASSERT_EQ(gLocalDB->GetContractInfo(1002, &c), 0);
    EXPECT_EQ(c.marketTypes[0].status, records(kMessages - 1)[2].status);
}

// The pictures the network window puts for the store while a burst lasts: one wake-up per run,
// the run under one transaction, each contract's picture its last record; the store's pictures
// are known under its window from its creation to its end.
TEST_F(BcastDBHandlersTest, WaitingPicturesAreStoredTheLatestOfEachContractOnceARun) {
    const win::HWND hwnd = inq->GetSafeHwnd();
    const std::shared_ptr<CLatestPictures> pictures = CLatestPictures::Of(hwnd);
    ASSERT_TRUE(pictures);
    const auto put = [&](int32_t first, int32_t price) {
        QByteArray m = OnlyMbp({first, first + 1, first + 2});
        for (int i = 0; i < 3; ++i)
            Wire::PutU32(BcastDBHandlersBytes(m) + 42 + 214 * i + 12, uint32_t(price + i));
        bool wake = false;
        EXPECT_TRUE(
            pictures->Put(kMarketCD, std::span(BcastDBHandlersBytes(m), size_t(m.size())), &wake));
        if (wake) {
            EXPECT_TRUE(win::PostMessage(hwnd, Msg::PicturesWaiting, 0, 0));
        }
    };
    const int batches = inq->BatchCount();
    for (int i = 0; i < 200; ++i)
        put(1001 + i % 4, 10 * i); // 1001..1006 last come in the messages 196..199
    EXPECT_EQ(pictures->Waiting(), 6u);
    // The run is stored once its records stopped coming, or it is kRunMs old.
    ASSERT_TRUE(wintest::PumpUntil([&] { return pictures->Waiting() == 0; }, 5000));
    Pump();
    EXPECT_EQ(inq->BatchCount(), batches + 1);
    const std::pair<int32_t, int32_t> last[] = {{1001, 1960}, {1002, 1970}, {1003, 1980},
                                                {1004, 1990}, {1005, 1991}, {1006, 1992}};
    for (const auto& [token, price] : last) {
        MktInfoRecord rec{};
        ASSERT_TRUE(Stored(token, &rec)) << token;
        EXPECT_EQ(rec.lastTradedPrice, price) << token;
    }
    // A run that comes after the first is stored by its own wake-up; a message for the store
    // behind a run put off has the run stored first.
    put(1001, 5);
    QByteArray byOrder = BcastDBHandlersMessage(7200, 410);
    Wire::PutU32(BcastDBHandlersBytes(byOrder) + 40, 1002);
    Wire::PutU16(BcastDBHandlersBytes(byOrder) + 44, 1);
    Wire::PutU32(BcastDBHandlersBytes(byOrder) + 52, 777);
    win::SendMessage(hwnd, Msg::PicturesWaiting, 0, 0); // the run is put off
    pictures->Seal();
    ASSERT_EQ(Send(hwnd, byOrder), 1);
    EXPECT_EQ(pictures->Waiting(), 0u);
    Pump();
    EXPECT_EQ(inq->BatchCount(), batches + 2);
    MktInfoRecord rec{};
    ASSERT_TRUE(Stored(1003, &rec));
    EXPECT_EQ(rec.lastTradedPrice, 7);
    ASSERT_TRUE(Stored(1002, &rec));
    EXPECT_EQ(rec.lastTradedPrice, 777);

    inq.reset();
    EXPECT_FALSE(CLatestPictures::Of(hwnd));
}

// The store reads the pictures it rewrites as it opens: its first run costs the engine no more
// statements than the next one.
TEST_F(BcastDBHandlersTest, ThePicturesAreReadAsTheStoreOpens) {
    const std::vector<int32_t> tokens = {1001, 1002, 1003, 1004, 1005, 1006};
    std::vector<int16_t> statuses;
    for (const int32_t token : tokens) {
        MktInfoRecord picture{};
        picture.token = token;
        picture.bookType = 1;
        ASSERT_EQ(gLocalDB->UpdateMktInfo(token, MktInfoBook::Key(1), &picture, 1), 0);
        ContractRecord c{};
        ASSERT_EQ(gLocalDB->GetContractInfo(token, &c), 0);
        statuses.push_back(c.marketTypes[0].status);
    }
    inq.reset();
    inq = std::make_unique<win::Final<CInqDBHandler>>();
    inq->CreateHandle();
    const win::HWND hwnd = inq->GetSafeHwnd();
    const std::shared_ptr<CLatestPictures> pictures = CLatestPictures::Of(hwnd);
    ASSERT_TRUE(pictures);
    // Statements of a run of every picture at a new price, the contracts' statuses kept.
    const auto run = [&](int32_t price) {
        QByteArray m = OnlyMbp({1001, 1002, 1003, 1004, 1005, 1006});
        for (size_t i = 0; i < tokens.size(); ++i) {
            uint8_t* r = BcastDBHandlersBytes(m) + 42 + 214 * i;
            Wire::PutU16(r + 6, uint16_t(statuses[i]));
            Wire::PutU32(r + 12, uint32_t(price));
        }
        bool wake = false;
        EXPECT_TRUE(
            pictures->Put(kMarketCD, std::span(BcastDBHandlersBytes(m), size_t(m.size())), &wake));
        pictures->Seal();
        fault::ScopedReset reset;
        fault::FailOnCall("db.step", 1 << 30);
        win::SendMessage(hwnd, Msg::PicturesWaiting, 0, 0);
        EXPECT_EQ(pictures->Waiting(), 0u);
        return fault::CallCount("db.step");
    };
    const int first = run(100);
    EXPECT_EQ(first, run(200));
    MktInfoRecord rec{};
    ASSERT_TRUE(Stored(1006, &rec));
    EXPECT_EQ(rec.lastTradedPrice, 200);
}

// An open run is taken once it is old enough or, asked so, once no record came for a pause.
TEST(LatestPicturesTest, AnOpenRunIsTakenOnceItsRecordsPause) {
    using namespace std::chrono_literals;
    CLatestPictures pictures;
    QByteArray m = OnlyMbp({1001});
    bool wake = false;
    ASSERT_TRUE(
        pictures.Put(kMarketCD, std::span(BcastDBHandlersBytes(m), size_t(m.size())), &wake));
    ASSERT_TRUE(wake);
    std::chrono::milliseconds wait{};
    // The record just came: the run stays, to be looked at again after the pause.
    EXPECT_TRUE(pictures.Take(1h, 500ms, &wait).Empty());
    EXPECT_EQ(wait, 500ms);
    std::this_thread::sleep_for(600ms);
    // Without a pause it stays until it is old enough.
    EXPECT_TRUE(pictures.Take(1h, {}, &wait).Empty());
    EXPECT_GT(wait, 500ms);
    EXPECT_EQ(pictures.Take(1h, 500ms, &wait).Size(), 1u);
    EXPECT_EQ(wait, 0ms);
    EXPECT_EQ(pictures.Waiting(), 0u);
}

// A run of many contracts of both markets keeps each one's latest record; a book the other
// market brought first keeps the status that record gave.
TEST(LatestPicturesTest, ARunOfManyContractsKeepsTheLatestRecordOfEach) {
    constexpr int kMarketCM = 0;
    constexpr int32_t kContracts = 500;
    COnlyMbpRun run;
    for (int pass = 1; pass <= 2; ++pass)
        for (int32_t token = 1001; token < 1001 + kContracts; ++token) {
            QByteArray m = OnlyMbp({token});
            Wire::PutU16(BcastDBHandlersBytes(m) + 42 + 6, uint16_t(pass)); // trading status
            Wire::PutU32(BcastDBHandlersBytes(m) + 42 + 12, uint32_t(token * 10 + pass));
            ASSERT_TRUE(run.Add(kMarketCD, std::span(BcastDBHandlersBytes(m), size_t(m.size()))));
        }
    // The capital market's record of 1001: 16-bit token, fields 2 bytes earlier.
    QByteArray cm = BcastDBHandlersMessage(7208, 42 + 192);
    uint8_t* r = BcastDBHandlersBytes(cm) + 42;
    Wire::PutU16(BcastDBHandlersBytes(cm) + 40, 1);
    Wire::PutU16(r, 1001);
    Wire::PutU16(r + 2, 1); // book
    Wire::PutU16(r + 4, 9); // trading status
    ASSERT_TRUE(run.Add(kMarketCM, std::span(BcastDBHandlersBytes(cm), size_t(cm.size()))));
    ASSERT_EQ(run.Size(), size_t(kContracts) + 1);
    std::vector<COnlyMbpRun::Entry*> entries = run.InOrder();
    const COnlyMbpRun::Entry* last = entries.back();
    EXPECT_EQ(last->market, kMarketCM);
    EXPECT_EQ(last->firstStatus, 1);
    entries.pop_back();
    int32_t token = 1001;
    for (const COnlyMbpRun::Entry* e : entries) {
        const uint8_t* record = e->message.data() + 42;
        EXPECT_EQ(int32_t(Wire::GetU32(record)), token);
        EXPECT_EQ(int32_t(Wire::GetU32(record + 12)), token * 10 + 2);
        EXPECT_EQ(e->firstStatus, 1) << token;
        ++token;
    }
    // Emptied, it takes records as new.
    run.Clear();
    QByteArray again = OnlyMbp({1001});
    ASSERT_TRUE(run.Add(kMarketCD, std::span(BcastDBHandlersBytes(again), size_t(again.size()))));
    ASSERT_EQ(run.Size(), 1u);
    EXPECT_EQ(run.InOrder().front()->firstStatus, 0);
}

// A burst with the engine failing at each of its statements in turn, then at its commit, once
// (the burst is stored again message by message and ends as a run without a failure) or from
// then on (nothing of it is stored and the failure is answered).
TEST_F(BcastDBHandlersTest, AFailingBurstEndsWholeOrAsBefore) {
    // Both stores' records, their sizes.
    const std::vector<std::pair<int32_t, size_t>> types = {
        {ComRec::SECURITY, sizeof(ContractRecord)},
        {ComRec::MKT_INFO, sizeof(MktInfoRecord)},
        {ComRec::INDEX_VALUE, sizeof(IndexValueRecord)},
        {ComRec::BCAST_MAP, sizeof(BcastMapRecord)},
        {ComRec::INDEX_INFO, sizeof(IndexInfoRecord)}};
    const DbTaskBlock& b = ReferenceDbFixture::Block(-1);
    const auto image = [&] {
        QByteArray bytes;
        for (const auto& [type, size] : types) {
            std::string rec(size, '\0');
            for (int r = zdb::RecFirst(type, b.task, b.dbn); r == zdb::kOkay;
                 r = zdb::RecNext(type, b.task, b.dbn)) {
                EXPECT_EQ(zdb::RecRead(rec.data(), b.task, b.dbn), zdb::kOkay);
                bytes.append(rec.data(), qsizetype(size));
            }
        }
        return bytes;
    };
    // Three 7208s of four records; each brings a new trading status to its contracts.
    const auto pictures = [&] {
        const win::HWND hwnd = inq->GetSafeHwnd();
        QByteArray a = OnlyMbp({1001, 1002}), b = OnlyMbp({1003, 4242}), c = OnlyMbp({1004});
        for (QByteArray* m : {&a, &b, &c})
            for (int i = 0; i < Wire::GetI16(BcastDBHandlersBytes(*m) + 40); ++i)
                Wire::PutU16(BcastDBHandlersBytes(*m) + 42 + 214 * i + 6, 2);
        EXPECT_TRUE(Post(hwnd, b));
        EXPECT_TRUE(Post(hwnd, c));
        return Send(hwnd, a);
    };
    // Index values, the broadcast map and an index broadcast.
    const auto indexes = [&] {
        const win::HWND hwnd = index->GetSafeHwnd();
        QByteArray values = BcastDBHandlersMessage(1201, 42 + 8);
        Wire::PutU16(BcastDBHandlersBytes(values) + 40, 1);
        Wire::PutU32(BcastDBHandlersBytes(values) + 46, 500);
        QByteArray map = BcastDBHandlersMessage(7326, 42 + 42);
        Wire::PutU16(BcastDBHandlersBytes(map) + 40, 1);
        std::memcpy(map.data() + 42, "USD INR REFERENCE RATE    ", 26);
        QByteArray bcast = BcastDBHandlersMessage(7213, 42 + int(sizeof(IndexBroadcastEntry)));
        Wire::PutU16(BcastDBHandlersBytes(bcast) + 40, 1);
        std::memcpy(bcast.data() + 42, "USDINR", 6);
        Wire::PutU32(BcastDBHandlersBytes(bcast) + 42 + offsetof(IndexBroadcastEntry, values), 777);
        EXPECT_TRUE(Post(hwnd, map));
        EXPECT_TRUE(Post(hwnd, bcast));
        return Send(hwnd, values);
    };
    const std::pair<std::function<win::LRESULT()>, CBcastStoreWnd*> stores[] = {
        {pictures, inq.get()}, {indexes, index.get()}};
    for (const auto& [burst, store] : stores) {
        const QByteArray before = image();
        const auto restage = [&] {
            ASSERT_EQ(zdb::Initialize(b.task, b.dbn), zdb::kOkay);
            int day = 1;
            for (int32_t token : {5, 1001, 1002, 1003, 1004, 1005, 1006})
                Store(Contract(token, "FUTCUR", "USDINR", Expiry(2026, 3, day++)));
            ASSERT_EQ(image(), before);
        };
        const int batches = store->BatchCount();
        ASSERT_EQ(burst(), 1);
        EXPECT_EQ(store->BatchCount(), batches + 1); // the burst under one transaction
        const QByteArray after = image();
        ASSERT_NE(after, before);
        for (const int times : {1, 1000}) {
            for (const char* point : {"db.step", "db.commit"}) {
                for (int n = 1;; ++n) {
                    restage();
                    win::LRESULT answer;
                    {
                        fault::ScopedReset reset;
                        fault::FailOnCall(point, n, times);
                        answer = burst();
                        if (fault::CallCount(point) < n) break;
                    }
                    const QByteArray now = image();
                    EXPECT_TRUE(times == 1 ? now == after && answer == 1
                                           : now == before && answer == 0)
                        << point << " " << n << " failing " << times << " times: answered "
                        << answer << ", database "
                        << (now == before  ? "as before"
                            : now == after ? "as after"
                                           : "half changed");
                }
            }
        }
        restage();
    }
}

TEST_F(BcastDBHandlersTest, OnlyMbpImageAndBadRecords) {
    const win::HWND hwnd = inq->GetSafeHwnd();
    // An unknown token in the middle is skipped; the records after it are kept.
    EXPECT_EQ(Send(hwnd, OnlyMbp({5, 4242, 1002})), 1);
    MktInfoRecord asset, contract;
    ASSERT_TRUE(Stored(5, &asset));
    ASSERT_TRUE(Stored(1002, &contract));
    EXPECT_FALSE(Stored(4242));
    EXPECT_EQ(contract.lastTradedPrice, 10020);
    // The depth is kept in wire order.
    EXPECT_EQ(Wire::GetU32(reinterpret_cast<const uint8_t*>(&contract.levels[0].price)), 123456u);
    EXPECT_EQ(Wire::GetU32(reinterpret_cast<const uint8_t*>(&contract.levels[0].quantity)), 7u);
    EXPECT_EQ(contract.sideFlags, 1);
    EXPECT_EQ(contract.netChangeSign, '-');
    EXPECT_EQ(contract.initiatorSide, 'S');
    EXPECT_EQ(contract.totalBuyFlag, 0); // contracts carry no total flags
    EXPECT_EQ(asset.totalBuyFlag, 1);

    // A count that runs past the message: nothing of it is stored.
    QByteArray bad = OnlyMbp({1003});
    Wire::PutU16(BcastDBHandlersBytes(bad) + 40, 2);
    EXPECT_EQ(Send(hwnd, bad), 0);
    EXPECT_FALSE(Stored(1003));
    // A capital-market 7200 is given back unstored.
    QByteArray cm = BcastDBHandlersMessage(7200, 410);
    Wire::PutU32(BcastDBHandlersBytes(cm) + 40, 1004);
    EXPECT_EQ(Send(hwnd, cm, 0), 1);
    EXPECT_FALSE(Stored(1004));
}

TEST_F(BcastDBHandlersTest, AssetDepthSetsBidFromTheBuySideAndAskFromTheSell) {
    AssetRecord usd{};
    usd.token = 7;
    Store(ComRec::ASSET, usd);
    QByteArray m = BcastDBHandlersMessage(7214, 254);
    Wire::PutU32(BcastDBHandlersBytes(m) + 40, 7);
    Wire::PutU32(BcastDBHandlersBytes(m) + 54 + 4, 830000000);          // best buy
    Wire::PutU32(BcastDBHandlersBytes(m) + 54 + 5 * 20 + 4, 831000000); // best sell
    EXPECT_EQ(Send(inq->GetSafeHwnd(), m), 1);
    AssetRecord stored{};
    ASSERT_EQ(gLocalDB->GetAssetInfoFromDB(7, &stored), 0);
    EXPECT_EQ(stored.bidPrice, 830000000);
    EXPECT_EQ(stored.askPrice, 831000000);
    AssetDepthImage depth{};
    ASSERT_EQ(gLocalDB->GetCCILMBPInfo(7, &depth), 0);
    EXPECT_EQ(depth.token, 7);
}

TEST_F(BcastDBHandlersTest, IndexBroadcastStoresEveryRecordAndWaitsOutAnUpdate) {
    bool updating = true;
    int cleared = 0;
    BcastStoreShell::SetInputs({[&] { return updating; },
                                [&] {
                                    updating = false;
                                    ++cleared;
                                },
                                {},
                                {}});
    // Every record from the first on; thirteen is the most a 1024-byte block holds.
    constexpr int kCount = 13;
    QByteArray m = BcastDBHandlersMessage(7213, 42 + kCount * 72);
    const int32_t logTime = 1400000000;
    std::memcpy(m.data() + 4, &logTime, 4);
    Wire::PutU16(BcastDBHandlersBytes(m) + 40, kCount);
    for (int i = 0; i < kCount; ++i) {
        uint8_t* r = BcastDBHandlersBytes(m) + 42 + 72 * i;
        std::snprintf(reinterpret_cast<char*>(r), 22, "INDEX%02d", i);
        Wire::PutU32(r + 22, uint32_t(1000 + i));
    }
    const win::HWND hwnd = index->GetSafeHwnd();
    EXPECT_EQ(Send(hwnd, m), 1);
    for (const int i : {0, 6, 12}) {
        IndexValueName name{};
        std::snprintf(name.text, sizeof name.text, "INDEX%02d", i);
        std::vector<IndexValuePoint> points;
        int32_t n = 0;
        ASSERT_EQ(gLocalDB->GetIndexValueHistory(name, points, &n), 0) << i;
        ASSERT_EQ(points.size(), 1u);
        EXPECT_FLOAT_EQ(points[0].value, float((1000 + i) * 1e-7));
    }
    // While the update runs the timer starts once; its end clears the flag.
    EXPECT_TRUE(index->TimerRunning());
    EXPECT_EQ(Send(hwnd, m), 1);
    win::SendMessage(hwnd, win::WM_TIMER, CIndexDBHandler::kUpdateTimer, 0);
    EXPECT_FALSE(index->TimerRunning());
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(Send(hwnd, m), 1);
    EXPECT_FALSE(index->TimerRunning());

    // No records: a warning box; a count past the message: refused.
    Wire::PutU16(BcastDBHandlersBytes(m) + 40, 0);
    EXPECT_EQ(Send(hwnd, m), 0);
    ASSERT_EQ(m_boxes->Boxes().size(), 1u);
    EXPECT_TRUE(m_boxes->Boxes()[0].text.startsWith(QStringLiteral("Error in Index Broadcast")));
    Wire::PutU16(BcastDBHandlersBytes(m) + 40, kCount + 1);
    EXPECT_EQ(Send(hwnd, m), 0);
}

TEST_F(BcastDBHandlersTest, IndexValuesAndTheBroadcastMap) {
    const win::HWND hwnd = index->GetSafeHwnd();
    QByteArray values = BcastDBHandlersMessage(1201, 42 + 2 * 8);
    Wire::PutU16(BcastDBHandlersBytes(values) + 40, 2);
    for (int i = 0; i < 2; ++i) {
        Wire::PutU32(BcastDBHandlersBytes(values) + 42 + 8 * i, uint32_t(1400000000 + i));
        Wire::PutU32(BcastDBHandlersBytes(values) + 46 + 8 * i, uint32_t(500 + i));
    }
    EXPECT_EQ(Send(hwnd, values), 1);
    IndexValueName name{};
    std::strcpy(name.text, "S&P QRB Zelky");
    std::vector<IndexValuePoint> points;
    int32_t n = 0;
    ASSERT_EQ(gLocalDB->GetIndexValueHistory(name, points, &n), 0);
    EXPECT_EQ(points.size(), 2u);
    Wire::PutU16(BcastDBHandlersBytes(values) + 40, 3); // past the message
    EXPECT_EQ(Send(hwnd, values), 0);

    QByteArray map = BcastDBHandlersMessage(7326, 42 + 42);
    Wire::PutU16(BcastDBHandlersBytes(map) + 40, 1);
    std::memcpy(map.data() + 42, "USD INR REFERENCE RATE    ", 26);
    std::memcpy(map.data() + 42 + 26, "USDINR    ", 10);
    map[42 + 36] = 'R';
    Wire::PutU32(BcastDBHandlersBytes(map) + 42 + 38, 17);
    EXPECT_EQ(Send(hwnd, map), 1);
    BcastMapRecord rec{};
    BcastName key{};
    std::strcpy(key.text, "USD INR REFERENCE RATE");
    ASSERT_EQ(gLocalDB->ReadBcastMapByName(key, &rec), 0);
    EXPECT_STREQ(rec.indexName, "USDINR");
    EXPECT_EQ(rec.code, 'R');
    EXPECT_EQ(rec.value, 17);
}

// The values of the main index's reply name their index in the index table, which the index
// graph lists: added once, its current value and time following the latest reply; what an index
// broadcast wrote into the record stays.
TEST_F(BcastDBHandlersTest, IndexValuesNameTheirIndexInTheIndexTable) {
    const win::HWND hwnd = index->GetSafeHwnd();
    const auto reply = [](std::initializer_list<std::pair<int32_t, int32_t>> values) {
        QByteArray m = BcastDBHandlersMessage(1201, 42 + int(values.size()) * 8);
        Wire::PutU16(BcastDBHandlersBytes(m) + 40, uint16_t(values.size()));
        int i = 0;
        for (const auto& [time, value] : values) {
            Wire::PutU32(BcastDBHandlersBytes(m) + 42 + 8 * i, uint32_t(time));
            Wire::PutU32(BcastDBHandlersBytes(m) + 46 + 8 * i++, uint32_t(value));
        }
        return m;
    };
    const auto mainIndex = [] {
        std::vector<IndexInfoRecord> all;
        gLocalDB->ReadAllIndexInfo(all);
        std::vector<IndexInfoRecord> named;
        for (const IndexInfoRecord& r : all)
            if (std::strcmp(r.name, "S&P QRB Zelky") == 0) named.push_back(r);
        return named;
    };
    const struct {
        const char* what;
        std::function<void()> send;
        int32_t value, time; // of the one record afterwards
        int32_t broadcastValue;
    } steps[] = {
        {"the first reply names it",
         [&] {
             EXPECT_EQ(Send(hwnd, reply({{1400000060, 1504317923}, {1400000000, 1500000000}})), 1);
         },
         15043, 1400000060, 0},
        {"an older reply leaves it",
         [&] {
             EXPECT_EQ(Send(hwnd, reply({{1399990000, 1400000000}})), 1);
         },
         15043, 1400000060, 0},
        {"an index broadcast writes it",
         [&] {
             QByteArray m = BcastDBHandlersMessage(7213, 42 + int(sizeof(IndexBroadcastEntry)));
             const int32_t logTime = 1400000100;
             std::memcpy(m.data() + 4, &logTime, 4);
             Wire::PutU16(BcastDBHandlersBytes(m) + 40, 1);
             std::memcpy(m.data() + 42, "S&P QRB Zelky", 13);
             Wire::PutU32(BcastDBHandlersBytes(m) + 42 + 22, 15100);
             Wire::PutU32(BcastDBHandlersBytes(m) + 42 + 26, 14900);
             EXPECT_EQ(Send(hwnd, m), 1);
         },
         15100, 1400000100, 14900},
        {"a later reply brings its value",
         [&] {
             EXPECT_EQ(Send(hwnd, reply({{1400000160, -1234567}})), 1);
         },
         -12, 1400000160, 14900},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.send();
        const std::vector<IndexInfoRecord> named = mainIndex();
        ASSERT_EQ(named.size(), 1u);
        EXPECT_EQ(named[0].values[0], step.value);
        EXPECT_EQ(named[0].updateTime, step.time);
        EXPECT_EQ(named[0].values[1], step.broadcastValue);
        EXPECT_EQ(named[0].indexNumber, kIndexNumberUnset);
        std::vector<IndexNameItem> names;
        ASSERT_EQ(gLocalDB->ReadIndexNames(names), 0);
        ASSERT_EQ(names.size(), 1u);
        EXPECT_STREQ(names[0].name, "S&P QRB Zelky");
    }
}

TEST_F(BcastDBHandlersTest, AHostErrorIsShownAndNothingStored) {
    QByteArray m = OnlyMbp({1001});
    const int16_t error = 16000;
    std::memcpy(m.data() + 12, &error, 2);
    std::memcpy(m.data() + 54, "Market closed. more", 19);
    EXPECT_EQ(Send(inq->GetSafeHwnd(), m), 0);
    EXPECT_FALSE(Stored(1001));
    EXPECT_EQ(m_boxes->Boxes().size(), 1u);
}

} // namespace
