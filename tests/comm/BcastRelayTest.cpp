// The broadcast relay's matching of depth windows and the ticker relay's lock batches.

#include "comm/BcastRelayWnd.h"
#include "comm/BcastSubscriptionWnd.h"
#include "localdb/LocalDB.h"
#include "protocol/Wire.h"
#include "tests/comm/NetTestSupport.h"
#include "tests/localdb/ReferenceDbFixture.h"

#include <map>

namespace {

using nettest::Recorder;

// What the site answers for one depth window; AddDepth files one under the window's handle, and
// fields left out of its braces stay 0.
struct Depth {
    int32_t token = 0;
    int16_t type = 0;
    int mode = 0;
    int32_t asset = 0;
};

class BcastRelaySite : public CSubscriptionSite {
public:
    bool IsVisible(win::HWND) const override { return true; }
    // A window that AddDepth never registered gives false and leaves token and type as the caller
    // had them.
    bool DepthContract(win::HWND hwnd, int32_t& token, int16_t& type) const override {
        const auto it = depth.find(hwnd);
        if (it == depth.end()) return false;
        token = it->second.token;
        type = it->second.type;
        return true;
    }
    // Unlike DepthContract, this throws for a window missing from the map, so a test must register
    // each window whose mode is asked for.
    int AggregateMode(win::HWND hwnd) const override { return depth.at(hwnd).mode; }
    int32_t DepthAssetToken(win::HWND hwnd) const override { return depth.at(hwnd).asset; }
    // The first four bytes of a record serve as its number, which lets the trace show which
    // records came and in what order.
    void HandTickerRecord(win::HWND, std::span<const uint8_t> record, int) override {
        trace.push_back("record " + std::to_string(Wire::GetU32(record.data())));
    }
    std::map<win::HWND, Depth> depth;
    std::vector<std::string> trace;
};

// Records the ticker's lock and release calls beside the records handed on.
class LockSpy : public CLocalDB {
public:
    // Keeps a reference to the site's trace, so lock calls and records interleave in one list;
    // that trace must outlive the spy.
    explicit LockSpy(std::vector<std::string>& trace) : m_trace(trace) {}
    // The attempt is traced before its outcome is known. A refusal returns 1 without calling the
    // base class, so no lock is taken.
    int16_t LockRecType(int32_t type, const char* mode, int16_t slot) override {
        m_trace.push_back("lock");
        return failLock ? 1 : CLocalDB::LockRecType(type, mode, slot);
    }
    int16_t FreeRecType(int32_t type, int16_t slot) override {
        m_trace.push_back("free");
        return CLocalDB::FreeRecType(type, slot);
    }
    bool failLock = false;

private:
    std::vector<std::string>& m_trace;
};

// Builds a zeroed message with code and length in the machine's own byte order at offsets 10 and
// 38; length must be at least 40 and fit in 16 bits.
QByteArray BcastRelayMessage(int16_t code, int length) {
    QByteArray m(length, '\0');
    const int16_t len = int16_t(length);
    std::memcpy(m.data() + 10, &code, 2);
    std::memcpy(m.data() + 38, &len, 2);
    return m;
}

class BcastRelayTest : public ReferenceDbFixture {
protected:
    void SetUp() override {
        ReferenceDbFixture::SetUp();
        SetNetworkSite(&netSite);
        SetSubscriptionSite(&site);
        relay.CreateHandle();
        ticker.CreateHandle();
    }
    // The global site pointers are cleared here because they refer to members that die with the
    // fixture.
    void TearDown() override {
        SetSubscriptionSite(nullptr);
        SetNetworkSite(nullptr);
        ReferenceDbFixture::TearDown();
    }
    void Send(win::CMsgTarget& to, const QByteArray& m, int market = 1) {
        auto* block = gHandler.CopyToMessageBuffer(m.constData(), int(m.size()));
        win::SendMessage(to.GetSafeHwnd(), Msg::HostMessage, win::WPARAM(market),
                         reinterpret_cast<win::LPARAM>(block));
        // The condition never holds, so it cannot end the pump early; messages still queued get
        // their chance before a test counts what arrived.
        wintest::PumpUntil([] { return false; }, 50);
    }
    win::HWND AddDepth(int kind, Recorder& r, Depth d) {
        netSite.Add(kind, r.Hwnd());
        site.depth[r.Hwnd()] = d;
        return r.Hwnd();
    }

    // The sites are declared before the windows and so are destroyed after them.
    nettest::Site netSite;
    BcastRelaySite site;
    win::Final<CBcastRelayWnd> relay;
    win::Final<CTickerRelayWnd> ticker;
};

TEST_F(BcastRelayTest, MarketPicturesReachTheWindowsOfTheirContract) {
    Recorder subscription, first, second, aggregateBuy, aggregateSell;
    netSite.Add(CBcastRelayWnd::kSubscriptionKind, subscription.Hwnd());
    AddDepth(CBcastRelayWnd::kMarketByPriceKind, first, {1001, 1});
    AddDepth(CBcastRelayWnd::kMarketByPriceKind, second, {1002, 1});
    AddDepth(CBcastRelayWnd::kAggregateKind, aggregateBuy, {1001, 1, 2});
    AddDepth(CBcastRelayWnd::kAggregateKind, aggregateSell, {1001, 1, 3});

    // One record of 1001; the bytes where a second record would stand name 1002.
    QByteArray m = BcastRelayMessage(7208, 42 + 2 * 214);
    auto* d = reinterpret_cast<uint8_t*>(m.data());
    Wire::PutU16(d + 40, 1);
    Wire::PutU32(d + 42, 1001);
    Wire::PutU16(d + 46, 1);
    Wire::PutU32(d + 42 + 214, 1002);
    Wire::PutU16(d + 46 + 214, 1);
    // The cut leaves 256 bytes, header and one record, so the length field, written as 470 by the
    // helper, has to be set again.
    m.resize(42 + 214);
    const int16_t len = int16_t(m.size());
    std::memcpy(m.data() + 38, &len, 2);
    Send(relay, m);
    EXPECT_EQ(subscription.Count(Msg::HostMessage), 1);
    ASSERT_EQ(first.Count(Msg::HostMessage), 1);
    EXPECT_EQ(first.Of(Msg::HostMessage)[0].data, m); // handed on as it came
    EXPECT_EQ(second.Count(Msg::HostMessage), 0);
    // A message that no depth window shows still reaches the subscription window.
    Wire::PutU32(reinterpret_cast<uint8_t*>(m.data()) + 42, 1500);
    Send(relay, m);
    EXPECT_EQ(subscription.Count(Msg::HostMessage), 2);

    // 7215 goes to the aggregate window in mode 2, 7216 to mode 3.
    for (const int16_t code : {int16_t(7215), int16_t(7216)}) {
        QByteArray side = BcastRelayMessage(code, 48);
        // These messages carry the token at offset 40, with no record count before it.
        Wire::PutU32(reinterpret_cast<uint8_t*>(side.data()) + 40, 1001);
        Send(relay, side);
    }
    // Both windows show contract 1001 of type 1, so only the mode tells them apart. A count of 1
    // also proves that neither 7208 message came here.
    ASSERT_EQ(aggregateBuy.Count(Msg::HostMessage), 1);
    EXPECT_EQ(aggregateBuy.Of(Msg::HostMessage)[0].Code(), 7215);
    ASSERT_EQ(aggregateSell.Count(Msg::HostMessage), 1);
    EXPECT_EQ(aggregateSell.Of(Msg::HostMessage)[0].Code(), 7216);
}

TEST_F(BcastRelayTest, TickerRecordsTenPerLock) {
    CLocalDB* real = gLocalDB;
    LockSpy spy(site.trace);
    // The spy is local to this test, so the real database must be back before it goes out of
    // scope; the checks are EXPECT, which never return early and skip that.
    gLocalDB = &spy;
    netSite.Add(CTickerRelayWnd::kCDTickerKind, relay.GetSafeHwnd()); // any live window
    constexpr int kCount = 25;
    QByteArray m = BcastRelayMessage(7202, 42 + kCount * 26);
    for (int i = 0; i < kCount; ++i)
        Wire::PutU32(reinterpret_cast<uint8_t*>(m.data()) + 42 + 26 * i, uint32_t(i));
    Wire::PutU16(reinterpret_cast<uint8_t*>(m.data()) + 40, kCount);
    Send(ticker, m);
    // For 25 records the locks come before 0, 10 and 20 and the releases after 9, 19 and 24, the
    // last closing a batch of five.
    std::vector<std::string> expected;
    for (int i = 0; i < kCount; ++i) {
        if (i % 10 == 0) expected.push_back("lock");
        expected.push_back("record " + std::to_string(i));
        if (i % 10 == 9 || i == kCount - 1) expected.push_back("free");
    }
    EXPECT_EQ(site.trace, expected);

    // A lock refused: that record is not shown, the rest of its batch goes without the lock.
    site.trace.clear();
    spy.failLock = true;
    // Only the count shrinks; the message keeps its 25 records, so the trace also shows that the
    // count bounds the loop.
    Wire::PutU16(reinterpret_cast<uint8_t*>(m.data()) + 40, 3);
    Send(ticker, m);
    // No "free" is expected, since a lock that was refused must not be released.
    EXPECT_EQ(site.trace, (std::vector<std::string>{"lock", "record 1", "record 2"}));
    gLocalDB = real;
}

} // namespace
