// The broadcast relay and the ticker relay.
#include "comm/BcastRelayWnd.h"

#include "comm/BcastSubscriptionWnd.h"
#include "comm/NetworkSite.h"
#include "localdb/LocalDB.h"
#include "localdb/RecordTypes.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/WinMessages.h"
#include "protocol/MessageHeader.h"
#include "protocol/RecordList.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "services/GlobalHandler.h"
#include "services/MbpRecords.h"
#include "services/Messages.h"
#include "services/PooledMessage.h"

#include <QByteArray>

#include <cstring>
#include <vector>

namespace {

using RecordList::kCountAt;
using RecordList::kRecordsAt;
// Byte offset of the token that the asset and aggregate broadcasts carry. OnBroadcast reads it
// straight from the message, so it is still in wire order there.
constexpr int kTokenAt = 40;
constexpr int kMarketCM = 0;
constexpr int kMarketCD = 1;
constexpr int16_t kCommon = -1;
constexpr int kTickerRecordCD = 26;
constexpr int kTickerRecordCM = 16;
// Display modes of the market-by-aggregate window: by price, the buy side, the sell side.
constexpr int kAggregateByPrice = 1;
constexpr int kAggregateBuy = 2;
constexpr int kAggregateSell = 3;

// Copies the code out with memcpy because the field need not be aligned in the byte span. It does
// no length check and no byte swap: the message must reach past the field, and the header must
// already be in local order.
int16_t CodeOf(std::span<const uint8_t> m) {
    int16_t code = 0;
    std::memcpy(&code, m.data() + offsetof(MessageHeader, transCode), sizeof code);
    return code;
}

// The handles are copied into a vector, so a loop over them walks a fixed list even if windows of
// the kind open or close meanwhile. The result is empty when there is no window of the kind.
std::vector<win::HWND> Windows(int kind) {
    win::HWND out[CNetworkSite::kMaxKindWindows] = {};
    const int n = NetworkSite().KindWindows(kind, out);
    return {out, out + n};
}

// The contracts (token, market type) of the first one or two records of a converted 7208.
struct BcastRelayWndContract {
    // Held in 32 bits for both markets; the capital market's 16-bit token is widened, so one
    // comparison with a window's contract serves both.
    int32_t token;
    int16_t marketType;
};

} // namespace

// --- CBcastRelayWnd ---

CBcastRelayWnd::CBcastRelayWnd() {
    OnMessage(Msg::HostMessage,
              [this](win::WPARAM wParam, win::LPARAM block) { return OnBroadcast(wParam, block); });
    // The outboxes' timer arrives as a message of this window. Without this handler, messages left
    // waiting after the last broadcast of a burst would have no timer to post them. Other timer
    // ids are ignored.
    OnMessage(win::WM_TIMER, [this](win::WPARAM id, win::LPARAM) {
        if (id == CBcastOutboxes::kFlushTimerId) m_outboxes.OnTimer();
        return win::LRESULT(0);
    });
}

// The outbox posts or keeps a pooled copy of its own, so m stays the caller's and the same span
// can be handed to several windows in turn.
void CBcastRelayWnd::Hand(win::HWND hwnd, uint16_t subCode, std::span<const uint8_t> m) {
    m_outboxes.Put(hwnd, Msg::HostMessage, m, subCode);
}

win::LRESULT CBcastRelayWnd::OnBroadcast(win::WPARAM wParam, win::LPARAM block) {
    const std::span<const uint8_t> m = PooledMessage(block);
    const int market = int(wParam & 0xFF);
    // The low word includes the market in its low byte, so passing it on as the word w also tells
    // each receiver the market.
    const uint16_t subCode = win::LOWORD(wParam);
    const CSubscriptionSite& site = SubscriptionSite();
    if (!m.empty()) {
        const int16_t code = CodeOf(m);
        const auto toSubscription = [&] {
            for (const win::HWND hwnd : Windows(kSubscriptionKind))
                Hand(hwnd, subCode, m);
        };
        // Answers 0 when the message ends before byte 44, so a short message is never read past
        // its end.
        const auto tokenAt40 = [&] {
            return m.size() >= size_t(kTokenAt + 4) ? int32_t(Wire::GetU32(m.data() + kTokenAt))
                                                    : 0;
        };
        if (code == TransCode::OnlyMbpBcast) {
            toSubscription();
            RelayOnlyMbp(m, market, subCode);
        } else if (code == TransCode::AssetMbpBcast) {
            toSubscription();
            // Index windows take every asset picture while they are visible; the asset depth
            // windows must also show the asset the picture is for. In the capital market only the
            // subscription window gets it.
            if (market == kMarketCD) {
                const int32_t asset = tokenAt40();
                for (const win::HWND hwnd : Windows(kAssetMarketByPriceKind))
                    if (site.IsVisible(hwnd) && site.DepthAssetToken(hwnd) == asset)
                        Hand(hwnd, subCode, m);
                for (const win::HWND hwnd : Windows(kIndexKind))
                    if (site.IsVisible(hwnd)) Hand(hwnd, subCode, m);
            }
        } else if ((code == TransCode::AggregateBuyBcast ||
                    code == TransCode::AggregateSellBcast) &&
                   market == kMarketCD) {
            // Each of the two codes carries one side of the book, so a window gets the message
            // only if its mode asks for that side. A window in by-price mode is served by
            // RelayOnlyMbp instead.
            const int mode = code == TransCode::AggregateBuyBcast ? kAggregateBuy : kAggregateSell;
            for (const win::HWND hwnd : Windows(kAggregateKind)) {
                int32_t token = 0;
                int16_t type = 0;
                if (site.IsVisible(hwnd) && site.DepthContract(hwnd, token, type) &&
                    token == tokenAt40() && site.AggregateMode(hwnd) == mode)
                    Hand(hwnd, subCode, m);
            }
        }
    }
    // Given back once, after the last Hand, because m points into this block. It also runs for a
    // block whose message came out empty, which would otherwise be lost to the pool.
    if (block) gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
    return 0;
}

void CBcastRelayWnd::RelayOnlyMbp(std::span<const uint8_t> m, int market, uint16_t subCode) {
    if (market != kMarketCD && market != kMarketCM) return;
    // The numbers are read on a private copy; the receivers get the message as it came.
    std::vector<uint8_t> copy(m.begin(), m.end());
    const bool cd = market == kMarketCD;
    // The conversion has to succeed before the count and records are read from the copy. When it
    // refuses the message, no depth window gets it.
    if (!(cd ? SwapOnlyMbpRecordsCD(copy) : SwapOnlyMbpRecordsCM(copy))) return;
    int16_t count = 0;
    std::memcpy(&count, copy.data() + kCountAt, sizeof count);
    const size_t size = cd ? MbpLayout::kOnlyMbpRecordCD : MbpLayout::kOnlyMbpRecordCM;
    std::vector<BcastRelayWndContract> contracts;
    // A zero or negative count leaves the list empty, and then no window matches. With a count of
    // 5 only records 0 and 1 are compared with the windows' contracts.
    for (int i = 0; i < std::min<int>(count, 2); ++i) {
        const uint8_t* r = copy.data() + kRecordsAt + size_t(i) * size;
        BcastRelayWndContract c{};
        if (cd) {
            std::memcpy(&c.token, r, 4);
            std::memcpy(&c.marketType, r + 4, 2);
        } else {
            int16_t token = 0;
            std::memcpy(&token, r, 2);
            c.token = token;
            std::memcpy(&c.marketType, r + 2, 2);
        }
        contracts.push_back(c);
    }
    const CSubscriptionSite& site = SubscriptionSite();
    // Token and market type must both agree, as the same token can be quoted in more than one
    // market type. Hidden windows and windows without a contract get nothing.
    const auto matches = [&](win::HWND hwnd) {
        int32_t token = 0;
        int16_t type = 0;
        if (!site.IsVisible(hwnd) || !site.DepthContract(hwnd, token, type)) return false;
        for (const BcastRelayWndContract& c : contracts)
            if (c.token == token && c.marketType == type) return true;
        return false;
    };
    for (const win::HWND hwnd : Windows(kMarketByPriceKind))
        if (matches(hwnd)) Hand(hwnd, subCode, m);
    if (!cd) return;
    for (const win::HWND hwnd : Windows(kAggregateKind))
        if (matches(hwnd) && site.AggregateMode(hwnd) == kAggregateByPrice) Hand(hwnd, subCode, m);
    for (const win::HWND hwnd : Windows(kTBillMarketByPriceKind))
        if (matches(hwnd)) Hand(hwnd, subCode, m);
}

// --- CTickerRelayWnd ---

CTickerRelayWnd::CTickerRelayWnd() {
    OnMessage(Msg::HostMessage,
              [this](win::WPARAM wParam, win::LPARAM block) { return OnBroadcast(wParam, block); });
}

win::LRESULT CTickerRelayWnd::OnBroadcast(win::WPARAM wParam, win::LPARAM block) {
    const std::span<const uint8_t> m = PooledMessage(block);
    const int market = int(wParam & 0xFF);
    if (!m.empty() && (market == kMarketCD || market == kMarketCM) &&
        CodeOf(m) == TransCode::TickerTrade && m.size() >= kRecordsAt) {
        const int recordSize = market == kMarketCD ? kTickerRecordCD : kTickerRecordCM;
        // The count comes from the message and is not relied on alone. If 60 bytes follow the
        // count field and a record takes 26, two records fit, so a count of 5 is cut to 2; a
        // negative count becomes 0.
        const int count = Wire::GetI16(m.data() + kCountAt);
        // Only the records the message holds.
        const int fitting = std::max(
            0, std::min<int>(count, int((m.size() - kRecordsAt) / size_t(recordSize))));
        const std::vector<win::HWND> tickers =
            Windows(market == kMarketCD ? kCDTickerKind : kCMTickerKind);
        CSubscriptionSite& site = SubscriptionSite();
        bool held = false;
        for (int i = 0; i < fitting; ++i) {
            if (i == 0 || (i % kLockBatch == 0 && !held)) {
                if (gLocalDB->LockRecType(ComRec::SECURITY, "r", kCommon) != 0) continue;
                held = true;
            }
            const std::span<const uint8_t> record =
                m.subspan(kRecordsAt + size_t(i) * size_t(recordSize), size_t(recordSize));
            // Tested again for each record, since a ticker in the list may have been closed while
            // earlier records were handed over.
            for (const win::HWND ticker : tickers)
                if (win::IsWindow(ticker)) site.HandTickerRecord(ticker, record, market);
            // With 23 records the lock is given back after indexes 9, 19 and 22, so other users of
            // the security records can get in between batches. A nonzero answer leaves held set,
            // and the next batch then goes on without locking again.
            if (held && (i % kLockBatch == kLockBatch - 1 || i == fitting - 1))
                held = gLocalDB->FreeRecType(ComRec::SECURITY, kCommon) != 0;
        }
        // Tries once more when the release after the last record did not succeed.
        if (held) gLocalDB->FreeRecType(ComRec::SECURITY, kCommon);
    }
    if (block) gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
    return 0;
}
