#pragma once

#include "comm/BcastOutbox.h"
#include "comm/HostLink.h"
#include "comm/TxRoute.h"
#include "platform/win/MsgTarget.h"
#include "services/WaitingPosts.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <deque>
#include <memory>

class CLatestPictures;

// The hidden window that owns a host link in a worker thread. It turns the link's socket
// events and the session messages into handlers, posts every message the link delivers (1225)
// to all open windows of the kinds the routing tables name, and holds back a fixed set of reply
// codes while the market's logon is still downloading messages, replaying them afterwards in
// their order of arrival, 30 per pass. The broadcast and interactive network windows derive
// from it; made as win::Final<T> and used on their own thread.
class CNetworkWindow : public win::CMsgTarget, public CHostLinkOwner {
public:
    static constexpr int kHoldCodes = 80;
    static constexpr int kReplayPerPass = 30;
    static constexpr uintptr_t kWatchdogTimerBase = 200;
    static constexpr uintptr_t kRestartTimerBase = 100;
    // The timer that posts again the answers waiting for a message block.
    static constexpr uintptr_t kAnswersTimerId = 400;
    // Window kinds these windows address.
    static constexpr int kMainFrameKind = 0;
    static constexpr int kMessageServerKind = 19;
    // The ticker and the price alerts show every trade and test every price: their records
    // never merge on the way.
    static constexpr int kTickerKind = 58;
    static constexpr int kAlertsKind = 59;

    // The routing tables are read, not copied: they outlive the window.
    CNetworkWindow(int market, const TxRouteTables& routes);
    ~CNetworkWindow() override;

    // CHostLinkOwner.
    void DeliverMessage(const uint8_t*, int, int) override {}
    uint32_t OwnerWindow() const override { return GetSafeHwnd(); }
    uintptr_t GetWatchdogTimerId() const override { return m_nWatchdogTimerId; }

    virtual void OnTimer(uintptr_t id);
    // One replay pass of at most kReplayPerPass held messages; answers how many are still held.
    int ReRouteMessage();
    bool IsLinkOpen() const { return m_pLink && m_pLink->IsOpen(); }
    // Posts "<market name>  <text>" to the message server (kind 19) as a status line.
    void ShowStatusLine(const QString& text) override;
    int GetSubCode() const override { return m_nSubCode; }
    void SetSubCode(int subCode) { m_nSubCode = subCode; }
    // Frees the held messages and returns to holding for the next logon.
    void DeleteList();
    // Handles the loss of the interactive connection of the window's market: logs the market
    // off (with a session reset when it was the only one logged on) and tells the user.
    void OnNetworkError();

    CHostLink* Link() const { return m_pLink.get(); }
    int HeldCount() const { return int(m_held.size()); }
    bool IsHoldCode(int16_t code) const;
    // The messages waiting for the windows of the broadcast, over all their outboxes.
    size_t WaitingCount() const { return m_outboxes.WaitingCount(); }
    // The answers waiting for a message block to be posted to their windows.
    size_t AnswersWaiting() const { return m_answers.Waiting(); }

protected:
    // Passes the link's transport events, arriving as `message`, to the link.
    void TakeLinkEvents(win::UINT message);
    // Message handlers.
    virtual win::LRESULT OnSendRequest(win::WPARAM wParam, win::LPARAM lParam);
    virtual win::LRESULT OnReRoute(win::WPARAM wParam, win::LPARAM lParam);
    virtual win::LRESULT OnLinkLost(win::WPARAM wParam, win::LPARAM lParam);
    virtual win::LRESULT OnSessionReset(win::WPARAM wParam, win::LPARAM lParam);
    virtual win::LRESULT OnLogonComplete(win::WPARAM wParam, win::LPARAM lParam);

    // Routes a message (header in local order) of `length` bytes: posted at once with wParam
    // low word w, or held while the market's download is not complete and its code is listed.
    void Route(const uint8_t* message, int length, win::WORD w);
    // The first open window of a kind, 0 when none.
    static win::HWND FirstWindow(int kind);

    std::unique_ptr<CHostLink> m_pLink;
    int m_nMarket;
    // Set by the broadcast network window: its messages go through the outboxes.
    bool m_bOutboxes = false;
    uintptr_t m_nWatchdogTimerId = kWatchdogTimerBase;
    uintptr_t m_nRestartTimerId = kRestartTimerBase;
    // Without outboxes (the interactive link), messages are posted as they come, each taking a
    // block of the answers' pools, and wait here while none is to be had; this window's thread
    // only.
    CWaitingPosts m_answers{kAnswersTimerId};

private:
    struct Held {
        QByteArray message;
        uint32_t mask;
        int firstKind;
    };
    void PostToKinds(uint32_t mask, int firstKind, const uint8_t* message, int length, win::WORD w,
                     CBcastOutbox::Merges& merges);
    // The waiting pictures of a store window (CLatestPictures::Of), the last answer kept while
    // no window entered or removed its pictures.
    CLatestPictures* PicturesOf(win::HWND window);

    TxRouteTables m_Routes;
    bool m_bReRouteDone = false;
    bool m_bReRoutePending = true;
    std::deque<Held> m_held; // in order of arrival; this window's thread only
    int m_nSubCode = 0;
    // The routing of the code last routed: its entry in each table (null where it has none) and
    // whether it is held; this window's thread only.
    struct Routing {
        int16_t code = 0;
        bool hold = false;
        std::array<const TxRouteEntry*, TxRouteTables::kTables> entries{};
    };
    const Routing& RoutingOf(int16_t code);
    Routing m_routing;
    bool m_bRouting = false; // m_routing holds a code
    // PicturesOf's last answer; this window's thread only.
    win::HWND m_hPicturesOf = 0;
    uint64_t m_nPicturesOfChanges = 0;
    std::shared_ptr<CLatestPictures> m_pPicturesOf;
    CBcastOutboxes m_outboxes; // this window's thread only
};
