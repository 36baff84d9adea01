/*
 * Distributes host messages to the program's windows by transaction code. Route looks the code up
 * in the route tables and either passes the message to PostToKinds or stores a copy in m_held
 * while a logon is still loading. DeleteList switches holding on; once the download is complete,
 * ReRouteMessage empties the queue in batches, and from then on the hold codes go straight
 * through. PostToKinds picks one of three ways for each window: its picture store, its outbox or a
 * posted answer. OnNetworkError carries out the logoff after a lost connection.
 */
#include "comm/NetworkWindow.h"

#include "comm/HostMessage.h"
#include "comm/NetworkSite.h"
#include "localdb/LatestPictures.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/Timers.h"
#include "platform/win/WinMessages.h"
#include "protocol/LinkNotice.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "services/AnswerBlocks.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <span>

namespace {

// Replies held from the start of a logon until the market's message download is complete.
constexpr std::array<int16_t, CNetworkWindow::kHoldCodes> kHoldCodeList = {
    1701, 1711, 1721, 1723, 1725, 1731, 1741, 2001, 2003, 2007, 2008, 2011, 2012, 2021, 2041, 2042,
    2044, 2061, 2071, 2072, 2073, 2074, 2075, 2076, 2077, 2078, 2081, 2101, 2103, 2105, 2107, 2109,
    2111, 2119, 2121, 2123, 2124, 2125, 2126, 2127, 2128, 2129, 2130, 2131, 2132, 2133, 2134, 2135,
    2136, 2137, 2138, 2154, 2155, 2156, 2170, 2212, 2222, 2231, 2282, 2286, 2287, 2288, 2292, 5123,
    5125, 5127, 5129, 5294, 5295, 5303, 5327, 5442, 5446, 5447, 5717, 5731, 5733, 6013, 9002, 9004};
// IsHoldCode uses a binary search, which needs ascending order. A code added in the wrong place
// stops the build here.
static_assert(std::is_sorted(kHoldCodeList.begin(), kHoldCodeList.end()));

int16_t TransCodeOf(const uint8_t* message) {
    int16_t code = 0;
    // Copied with memcpy because the buffer need not be aligned for an int16_t. No bytes are
    // swapped, so the header must already be in local order.
    std::memcpy(&code, message + HostMessage::TransCodeOffset, sizeof code);
    return code;
}

} // namespace

CNetworkWindow::CNetworkWindow(int market, const TxRouteTables& routes)
    : m_nMarket(market), m_Routes(routes), m_outboxes(*this) {
    // The handlers for timers, link loss, send requests and session resets call virtual methods,
    // so a derived window changes the reaction by overriding and need not register again.
    OnMessage(win::WM_TIMER, [this](win::WPARAM id, win::LPARAM) {
        OnTimer(id);
        return 0;
    });
    OnMessage(Msg::LinkLost, [this](win::WPARAM w, win::LPARAM l) { return OnLinkLost(w, l); });
    OnMessage(Msg::SendRequest,
              [this](win::WPARAM w, win::LPARAM l) { return OnSendRequest(w, l); });
    OnMessage(Msg::ReRoute, [this](win::WPARAM w, win::LPARAM l) { return OnReRoute(w, l); });
    OnMessage(Msg::SessionReset,
              [this](win::WPARAM w, win::LPARAM l) { return OnSessionReset(w, l); });
    OnMessage(Msg::LogonComplete,
              [this](win::WPARAM w, win::LPARAM l) { return OnLogonComplete(w, l); });
}

CNetworkWindow::~CNetworkWindow() = default;

void CNetworkWindow::OnTimer(uintptr_t id) {
    if (id == CBcastOutboxes::kFlushTimerId) m_outboxes.OnTimer();
}

bool CNetworkWindow::IsHoldCode(int16_t code) const {
    return std::binary_search(kHoldCodeList.begin(), kHoldCodeList.end(), code);
}

win::HWND CNetworkWindow::FirstWindow(int kind) {
    win::HWND windows[CNetworkSite::kMaxKindWindows];
    // Answers 0 when no window of the kind is open; otherwise the window in the first slot.
    return NetworkSite().KindWindows(kind, windows) > 0 ? windows[0] : 0;
}

const CNetworkWindow::Routing& CNetworkWindow::RoutingOf(int16_t code) {
    // Remembers the last code, so a run of messages with one code is looked up once. m_bRouting
    // marks the cache as filled; without it, the initial value of m_routing.code could pass for a
    // match. The returned reference changes its content at the next call with another code.
    if (!m_bRouting || code != m_routing.code) {
        m_routing.code = code;
        m_routing.hold = IsHoldCode(code);
        for (int t = 0; t < TxRouteTables::kTables; ++t)
            m_routing.entries[size_t(t)] = m_Routes.Find(t, code);
        m_bRouting = true;
    }
    return m_routing;
}

void CNetworkWindow::Route(const uint8_t* message, int length, win::WORD w) {
    const int16_t code = TransCodeOf(message);
    const Routing& routing = RoutingOf(code);
    CBcastOutbox::Merges merges; // over all the windows, each record once
    for (int t = 0; t < TxRouteTables::kTables; ++t) {
        const TxRouteEntry* entry = routing.entries[size_t(t)];
        if (!entry || entry->bEnabled != 1) continue;
        // The first routed message after the download completes starts the replay, ahead of its
        // own dispatch. If replies remain, m_bReRouteDone stays false, so a new message with a
        // hold code joins the end of the queue and keeps its place. Other codes do not wait.
        if (m_bReRoutePending && !m_bReRouteDone && NetworkSite().IsDownloadComplete(m_nMarket)) {
            if (ReRouteMessage() < 1) {
                m_bReRouteDone = true;
                m_bReRoutePending = false;
            } else {
                win::PostMessage(GetSafeHwnd(), Msg::ReRoute, 0, 0);
            }
        }
        const int firstKind = t * TxRouteTables::kKindsPerTable;
        if (m_bReRouteDone || !routing.hold)
            PostToKinds(entry->nKindMask, firstKind, message, length, w, merges);
        else
            m_held.push_back({QByteArray(reinterpret_cast<const char*>(message), length),
                              entry->nKindMask, firstKind});
    }
    if (const uint64_t merged = merges.Count()) BcastLoad::AddMerged(merged);
}

void CNetworkWindow::PostToKinds(uint32_t mask, int firstKind, const uint8_t* message, int length,
                                 win::WORD w, CBcastOutbox::Merges& merges) {
    // A market picture by price without error goes to the pictures of a store window that keeps
    // them, its latest record per contract and book waiting there; any other message ends the
    // run waiting before it, so that the store writes in the order of arrival. Through an
    // outbox, the pictures go there only while nothing waits in the store window's outbox.
    const bool picture = length >= HostMessage::HeaderSize &&
                         TransCodeOf(message) == TransCode::OnlyMbpBcast &&
                         ReadAt<int16_t>(message, offsetof(MessageHeader, errorCode)) == 0;
    // Bit 0 of the mask is not used; bit n stands for kind firstKind + n - 1. A mask of 0x0A, bits
    // 1 and 3, becomes 5 and selects k = 0 and k = 2.
    const uint32_t kinds = (mask >> 1) & ((1u << TxRouteTables::kKindsPerTable) - 1);
    // Each step clears the lowest set bit, 5 to 4 to 0, so kinds are served in ascending order.
    for (uint32_t left = kinds; left; left &= left - 1) {
        const int k = std::countr_zero(left);
        // Matters only on the outbox path: the ticker and alerts windows ask for every record, the
        // others only for the latest.
        const CBcastOutbox::Keep keep =
            firstKind + k == kTickerKind || firstKind + k == kAlertsKind
                ? CBcastOutbox::Keep::Every
                : CBcastOutbox::Keep::Latest;
        win::HWND windows[CNetworkSite::kMaxKindWindows];
        const int count = NetworkSite().KindWindows(firstKind + k, windows);
        for (int i = 0; i < count; ++i) {
            if (CLatestPictures* pictures = PicturesOf(windows[i])) {
                if (picture && (!m_bOutboxes || m_outboxes.Idle(windows[i]))) {
                    bool wake = false;
                    pictures->Put(int(w & 0xFF), std::span(message, size_t(length)), &wake);
                    // Posted only when Put asks for it. If the post fails, the window would not
                    // learn of the waiting pictures, so its store is removed.
                    if (wake && !win::PostMessage(windows[i], Msg::PicturesWaiting, 0, 0))
                        CLatestPictures::Remove(windows[i]);
                    continue;
                }
                pictures->Seal();
            }
            if (m_bOutboxes) {
                m_outboxes.Put(windows[i], Msg::HostMessage, std::span(message, size_t(length)), w,
                               keep, &merges);
                continue;
            }
            const win::HWND to = windows[i];
            // The first callable posts straight from the caller's buffer. The second builds a
            // callable with its own copy of the bytes, for a post made after this method has
            // returned, when that buffer may be gone.
            m_answers.Send(
                GetSafeHwnd(), to,
                [&] { return PostAnswer(to, Msg::HostMessage, w, message, length); },
                [&] {
                    return [to, w, bytes = QByteArray(reinterpret_cast<const char*>(message),
                                                      length)] {
                        return PostAnswer(to, Msg::HostMessage, w, bytes.constData(),
                                          int(bytes.size()));
                    };
                });
        }
    }
}

CLatestPictures* CNetworkWindow::PicturesOf(win::HWND window) {
    // Read before the look-up: a change while it runs makes the next call look again.
    const uint64_t changes = CLatestPictures::RegistryChanges();
    // Looks up again only for another window or after a registry change. A null result is cached
    // too, so a window without a store costs no repeated look-up. The raw pointer is meant for use
    // before the next call, which may replace m_pPicturesOf.
    if (window != m_hPicturesOf || changes != m_nPicturesOfChanges) {
        m_pPicturesOf = CLatestPictures::Of(window);
        m_hPicturesOf = window;
        m_nPicturesOfChanges = changes;
    }
    return m_pPicturesOf.get();
}

int CNetworkWindow::ReRouteMessage() {
    // Limited to kReplayPerPass messages, so that a long queue does not keep the thread from its
    // other messages. The result is the number still held: if a pass took 10, then 25 held
    // messages would give 15, 5 and 0.
    for (int pass = 0; pass < kReplayPerPass && !m_held.empty(); ++pass) {
        CBcastOutbox::Merges merges;
        // Taken off the queue before posting, so nothing the posting sets off can replay the same
        // entry.
        const Held held = std::move(m_held.front());
        m_held.pop_front();
        // Replayed whole, with the length it came with.
        PostToKinds(held.mask, held.firstKind,
                    reinterpret_cast<const uint8_t*>(held.message.constData()),
                    int(held.message.size()), win::WORD(m_nMarket), merges);
        if (const uint64_t merged = merges.Count()) BcastLoad::AddMerged(merged);
    }
    return int(m_held.size());
}

win::LRESULT CNetworkWindow::OnReRoute(win::WPARAM, win::LPARAM) {
    if (ReRouteMessage() < 1) {
        m_bReRouteDone = true;
        m_bReRoutePending = false;
    } else {
        // Posting to itself, instead of looping, lets messages already queued run between two
        // batches.
        win::PostMessage(GetSafeHwnd(), Msg::ReRoute, 0, 0);
    }
    return 0;
}

void CNetworkWindow::DeleteList() {
    // Replies of the ended session are dropped, not replayed. The two flags then make Route hold
    // again and let it start a replay once the next download is complete.
    m_held.clear();
    m_bReRouteDone = false;
    m_bReRoutePending = true;
}

void CNetworkWindow::ShowStatusLine(const QString& text) {
    // Market 1 named "CD" gives "CD  text"; an empty name leaves two leading spaces. Characters
    // outside Latin-1 are lost in the conversion.
    const QByteArray line =
        (NetworkSite().MarketName(m_nMarket) + QStringLiteral("  ") + text).toLatin1();
    gHandler.PostDataMessage(FirstWindow(kMessageServerKind), Msg::StatusText,
                             uint16_t(Msg::kCurrentMarketText + m_nMarket), line.constData(),
                             int(line.size()));
}

void CNetworkWindow::OnNetworkError() {
    CNetworkSite& site = NetworkSite();
    // A market that is not logged on has nothing to undo. This also keeps a second report of the
    // same loss from repeating the steps and the notice, once ClearLoggedOn has taken effect.
    if (!site.IsLoggedOn(m_nMarket)) return;
    site.SetNetworkError(true);
    // Counted before ClearLoggedOn lowers the number. With two markets on, this is false and the
    // count below is 1, so the security list is refreshed; with one, the whole session is reset.
    const bool onlyMarket = site.LoggedOnCount() <= 1;
    site.SaveUserSettings(m_nMarket);
    if (onlyMarket) site.ClearSessionEntries();
    site.MarketLoggedOff(m_nMarket);
    site.ClearLoggedOn(m_nMarket);
    if (onlyMarket)
        win::SendMessage(FirstWindow(kMainFrameKind), Msg::SessionReset, 0, 0);
    else if (site.LoggedOnCount() > 0)
        site.RefreshSecurityList();
    // Comes after the logoff steps, so they do not wait for the user. The network-error flag stays
    // set until this call returns.
    ShowLinkNotice(site.MarketName(m_nMarket) +
                   QStringLiteral(": Network error - Interactive connection lost"));
    site.SetNetworkError(false);
}

void CNetworkWindow::TakeLinkEvents(win::UINT message) {
    OnMessage(message, [this](win::WPARAM socket, win::LPARAM event) {
        // m_pLink is read at each event, so an event that arrives while there is no link is
        // ignored.
        if (m_pLink) m_pLink->OnEvent(socket, event);
        return 0;
    });
}

win::LRESULT CNetworkWindow::OnSendRequest(win::WPARAM, win::LPARAM lParam) {
    // Nothing is sent at this level, but the request's block has to go back to the pool. An
    // override takes over that duty along with the block.
    gHandler.FreeMessageBuffer(lParam, CGlobalHandler::PoolBlock);
    return 0;
}

win::LRESULT CNetworkWindow::OnLinkLost(win::WPARAM, win::LPARAM) {
    OnNetworkError();
    return 0;
}

win::LRESULT CNetworkWindow::OnSessionReset(win::WPARAM, win::LPARAM) {
    // Does nothing by default; CInteractiveNetworkWnd overrides it to close its link and drop the
    // held replies.
    return 0;
}

win::LRESULT CNetworkWindow::OnLogonComplete(win::WPARAM, win::LPARAM) {
    return 0;
}
