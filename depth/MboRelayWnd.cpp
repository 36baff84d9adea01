/*
 * Decodes each market-by-order message once and passes the result on to the windows that
 * registered for it. A registration gives the window a share in m_Shares; OnDataMessage takes a
 * host message, has Relay write it into the shares, then posts a copy of its share to each visible
 * window. A hidden window gets no post, but its share is still updated as long as another
 * registered window is visible. The byte order flag in m_bHostOrder is common to all shares.
 */
#include "depth/MboRelayWnd.h"

#include "depth/DepthKit.h"
#include "depth/MboDecode.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/WinMessages.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"

#include <cstring>
#include <vector>

namespace {

constexpr int16_t kMboRelayWndOpenStatusCode = 6013;

// A window that has been closed fails IsWindow, so its share can stay in m_Shares without being
// posted to.
bool Visible(win::HWND hwnd) {
    DepthKit::DepthContract contract;
    return win::IsWindow(hwnd) && DepthKit::Find(hwnd, &contract) && contract.visible;
}

} // namespace

CMboRelayWnd::CMboRelayWnd() {
    OnMessage(MboRelay::kRegister, [this](win::WPARAM, win::LPARAM l) {
        const auto* registration = reinterpret_cast<const MboRelayRegistration*>(l);
        return registration ? OnRegister(*registration) : win::LRESULT(0);
    });
    OnMessage(Msg::HostMessage,
              [this](win::WPARAM w, win::LPARAM l) { return OnDataMessage(w, l); });
}

CMboRelayWnd::~CMboRelayWnd() = default;

win::LRESULT CMboRelayWnd::OnRegister(const MboRelayRegistration& r) {
    MboRelayShare* share = nullptr;
    for (const auto& s : m_Shares)
        if (s->window == r.window) share = s.get();
    // A second registration of the same window changes its share in place and keeps what was last
    // decoded into it.
    if (!share) share = m_Shares.emplace_back(std::make_unique<MboRelayShare>()).get();
    share->hostOrder = r.hostOrder;
    share->registeredAuction = r.auctionNumber;
    share->registeredBookType = r.bookType;
    share->registeredToken = r.token;
    share->window = r.window;
    // The relay has one flag for all windows: the last registration sets it for the next decoding,
    // whichever window that message concerns.
    m_bHostOrder = r.hostOrder;
    return 1;
}

win::LRESULT CMboRelayWnd::OnDataMessage(win::WPARAM wParam, win::LPARAM lParam) {
    std::optional<DepthKit::HostMessage> message =
        DepthKit::TakeHostMessage(wParam, lParam, true, 0);
    if (!message) return 0;
    std::vector<uint8_t>& m = message->bytes;
    bool anyVisible = false;
    for (const auto& s : m_Shares)
        anyVisible = anyVisible || Visible(s->window);
    // With no visible window the message is not decoded at all, and the shares stay as the last
    // relayed message left them.
    if (!anyVisible || !Relay(m)) return 0;
    for (const auto& s : m_Shares) {
        if (!Visible(s->window)) continue;
        s->transCode = m_nLastCode;
        // Each window gets its own copy and frees it; a copy that cannot be posted is freed here.
        auto copy = std::make_unique<MboRelayShare>(*s);
        if (win::PostMessage(s->window, MboRelay::kShare, 0,
                             reinterpret_cast<win::LPARAM>(copy.get())))
            copy.release();
    }
    return 1;
}

bool CMboRelayWnd::Relay(std::span<uint8_t> m) {
    m_nLastCode = ReadAt<int16_t>(m.data() + 10);
    switch (m_nLastCode) {
    case TransCode::MarketByOrderReply:
    case TransCode::MarketByOrderBcast: {
        // No key is passed, so any token is accepted and the receiving window has to compare the
        // message fields with its registered ones. The decoding converts the bytes in place, so
        // the key can be read with ReadAt only after it; the cases below work on unconverted bytes
        // and read them through Wire.
        if (!DecodeMboRecord(m, &m_View, &m_bHostOrder, nullptr)) return false;
        m_MessageKey = {ReadAt<int32_t>(m.data() + 40), ReadAt<int16_t>(m.data() + 44),
                        ReadAt<int16_t>(m.data() + 74)};
        for (const auto& s : m_Shares) {
            s->messageToken = m_MessageKey.token;
            s->messageBookType = m_MessageKey.bookType;
            s->messageAuction = m_MessageKey.auctionNumber;
            s->statusLetter = m_View.statusLetter;
            s->summary = m_View.summary;
            std::copy(std::begin(m_View.incoming), std::end(m_View.incoming), s->incoming);
            std::copy(std::begin(m_View.shown), std::end(m_View.shown), s->shown);
        }
        return true;
    }
    case kMboRelayWndOpenStatusCode: {
        if (m.size() < MboLayout::kOpenLength) return false;
        const int32_t token = int32_t(Wire::GetU32(m.data() + MboLayout::kOpenTokenAt));
        for (const auto& s : m_Shares) {
            s->messageToken = token;
            // Every share gets the message's token, but only one registered for that token and
            // already holding a book type from 1 to 4 is marked open.
            if (s->registeredToken == token && s->summary.bookType >= 1 &&
                s->summary.bookType <= 4) {
                s->summary.tradingStatus = 2;
                s->statusLetter = 'O';
            }
        }
        return true;
    }
    case TransCode::SecurityUpdate: {
        if (m.size() < MboLayout::kStatusLength) return false;
        const int32_t token = int32_t(Wire::GetU32(m.data() + MboLayout::kStatusTokenAt));
        for (const auto& s : m_Shares) {
            s->messageToken = token;
            // The place of the status depends on the book type last decoded into the share; with
            // offset 0 the share is passed over.
            const size_t at = MboStatusOffset(s->summary.bookType);
            if (s->registeredToken != token || at == 0) continue;
            const int16_t status = Wire::GetI16(m.data() + at);
            // The letter is worked out only when the status changes, because it depends on the
            // letter before as well as on the new status.
            if (status != s->summary.tradingStatus) {
                s->summary.tradingStatus = status;
                s->statusLetter = MboStatusLetter(status, s->statusLetter);
            }
        }
        return true;
    }
    case TransCode::AuctionStatusChange: {
        if (m.size() < MboLayout::kAuctionLength) return false;
        const int16_t number = Wire::GetI16(m.data() + MboLayout::kAuctionNumberAt);
        for (const auto& s : m_Shares)
            if (s->registeredAuction == number)
                s->summary.auctionStatus = char(m[MboLayout::kAuctionLetterAt]);
        return true;
    }
    default:
        return true;
    }
}
