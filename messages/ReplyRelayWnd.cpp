/*
 * Takes host messages posted to the relay window, lets the formatter turn each into a record with
 * flags, and by those flags shows it in the message servers, stores it in the local database and
 * passes it to the trade and order list windows. A download arrives as a start, wrapped messages
 * and part ends; its records are stored under locks that are held across messages and released at
 * each part's end. Consecutive trade confirmations outside a download are handled as one group,
 * whose posts wait for the commit. If the commit fails, the group's messages are dispatched again
 * one by one.
 */
#include "messages/ReplyRelayWnd.h"

#include "localdb/LocalDB.h"
#include "localdb/RecordTypes.h"
#include "messages/MessageFormatter.h"
#include "messages/PostedMessage.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/WinMessages.h"
#include "printing/SlipSettings.h"
#include "protocol/BlockPool.h"
#include "protocol/MessageHeader.h"
#include "protocol/TransCodes.h"
#include "responses/HostTransaction.h"
#include "services/GlobalHandler.h"
#include "services/LogAnswers.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/WindowKinds.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <span>
#include <utility>

namespace {

constexpr int kReplyRelayWndHeader = int(sizeof(MessageHeader));
constexpr int kReplyRelayWndSequenceOffset = int(offsetof(MessageHeader, reserved2));
constexpr int kBroadcastStreamOffset = 30;
constexpr int kReplyStreamOffset = 37;
constexpr int kBroadcastStreamDigits = 7;

// This and ErrorCode read inside the header without a check, so callers must have made sure of a
// whole header. The bytes are copied because the view may start at any alignment.
int16_t Code(QByteArrayView m) {
    int16_t code = 0;
    std::memcpy(&code, m.data() + offsetof(MessageHeader, transCode), sizeof code);
    return code;
}

int16_t ErrorCode(QByteArrayView m) {
    int16_t error = 0;
    std::memcpy(&error, m.data() + offsetof(MessageHeader, errorCode), sizeof error);
    return error;
}

// The stream a message came in: a broadcast names it in text at offset 30, a reply as the
// last decimal digit of header byte 37.
int StreamOf(QByteArrayView m, bool broadcast) {
    if (broadcast) {
        // One byte longer than the copied text and zeroed, so strtol finds an end even after seven
        // digits. Text that does not start with a number gives 0.
        char digits[kBroadcastStreamDigits + 1] = {};
        std::memcpy(digits, m.data() + kBroadcastStreamOffset, kBroadcastStreamDigits);
        return int(std::strtol(digits, nullptr, 10));
    }
    // A byte of 23 gives stream 3.
    return static_cast<int8_t>(m[kReplyStreamOffset]) % 10;
}

} // namespace

// --- the dispatcher ---

CReplyDispatcher::CReplyDispatcher(CMessageFormatter* formatter, const win::CMsgTarget* owner)
    : m_pFormatter(formatter), m_pOwner(owner) {}

// A download that broke off may still hold locks in either market.
CReplyDispatcher::~CReplyDispatcher() {
    for (int m = 0; m < 2; ++m)
        ReleaseDownloadLocks(m);
}

void CReplyDispatcher::Dispatch(QByteArrayView message) {
    Dispatch(message, true);
}

// toLogs is false for a message unwrapped from a download: the list windows do not get those one
// by one, but a single Msg::RefreshLists when the last part has ended.
void CReplyDispatcher::Dispatch(QByteArrayView message, bool toLogs) {
    if (message.size() < kReplyRelayWndHeader) return;
    CMarketSession& session = gApp.m_Sessions[kMarket];
    const int16_t code = Code(message);
    if (code == MessageDownload::kStart) {
        if (m_pFormatter) m_pFormatter->SetDownloading(1);
        // The day's confirmations replayed now print no slips.
        SlipSettings::SuspendOnlinePrinting();
        return;
    }
    if (code == MessageDownload::kMessage) {
        // Past the end of the download wrapped messages are ignored. Two headers are the least
        // that can be unwrapped, the outer one and the message's own.
        if (session.m_bDownloadComplete || message.size() < 2 * kReplyRelayWndHeader) return;
        // The wrapped message, with its own header turned to local order.
        QByteArray inner(message.data() + kReplyRelayWndHeader,
                         message.size() - kReplyRelayWndHeader);
        // The swap works on the copy, as the view is read-only, and has to come before the length
        // is read.
        gHandler.SwapMessageHeader(reinterpret_cast<MessageHeader*>(inner.data()));
        int16_t length = 0;
        std::memcpy(&length, inner.constData() + offsetof(MessageHeader, length), sizeof length);
        // The wrapped header decides where the message ends, but it can neither cut into the
        // header nor reach past the bytes received.
        inner.truncate(std::clamp<qsizetype>(length, kReplyRelayWndHeader, inner.size()));
        Dispatch(inner, false);
        return;
    }
    MessageRecord record{};
    MessageFlags flags = 0;
    int stream = 0;
    if (code == MessageDownload::kPartEnd) {
        OnPartEnd();
        if (!session.m_bDownloadComplete) return;
        flags = MessageFlag::kShow; // the empty record tells the message server the end
    } else {
        stream = StreamOf(message, IsBroadcast());
        int handled = 0;
        // Compared with the count after the formatter has run: if it moved, a store was refused,
        // and the list windows are not sent this message.
        const uint64_t refused = CHostTransaction::RefusedStores();
        if (m_pFormatter) m_pFormatter->Dispatch(&handled, message, code, &record, &flags);
        toLogs = toLogs && m_pFormatter && CHostTransaction::RefusedStores() == refused;
    }
    // Posted before the store step, so the servers' copy of the record lacks the stream, time and
    // sequence that are set there.
    if (flags & MessageFlag::kShow)
        PostToMessageServers({{message.toByteArray(), {kMarket, record}}});
    if (flags & MessageFlag::kStore) {
        record.stream = int16_t(stream);
        StoreMessageRecord(message, record);
    }
    if (toLogs) {
        const QByteArray answer = message.toByteArray();
        PostToLogs({&answer, 1});
    }
}

// AddToGroup depends on these conditions: it uses the formatter unchecked and reads the stream the
// way a reply carries it. An empty view fails the size test and so is never groupable.
bool CReplyDispatcher::Groupable(QByteArrayView message) const {
    return m_pFormatter && message.size() >= kReplyRelayWndHeader &&
           Code(message) == TransCode::TradeConfirmed && ErrorCode(message) == 0 &&
           !IsBroadcast() && gApp.m_Sessions[kMarket].m_bDownloadComplete &&
           !m_pFormatter->IsDownloading();
}

bool CReplyDispatcher::BeginGroup() {
    CHostTransaction* host = GetHostTransaction();
    if (!host || !host->BeginGroup()) return false;
    // Posts are held only once the group is open. On false nothing has changed and the caller
    // dispatches the message singly; on true EndGroup must follow, as it releases or drops the
    // held posts.
    m_pFormatter->HoldPosts();
    return true;
}

void CReplyDispatcher::AddToGroup(QByteArrayView message) {
    MessageRecord record{};
    MessageFlags flags = 0;
    int handled = 0;
    m_pFormatter->Dispatch(&handled, message, Code(message), &record, &flags);
    // The group needs its own copy, because the caller may free the message's block before
    // EndGroup uses it.
    QByteArray copy = message.toByteArray();
    // Shown as Dispatch shows it (before the store's marks), stored as Dispatch stores it.
    if (flags & MessageFlag::kShow) m_groupShown.push_back({copy, {kMarket, record}});
    if (flags & MessageFlag::kStore) {
        record.stream = int16_t(StreamOf(message, false));
        StoreMessageRecord(message, record);
    }
    m_groupMessages.push_back(std::move(copy));
}

void CReplyDispatcher::EndGroup() {
    std::vector<QByteArray> messages;
    MessageRecordRun shown;
    // Emptying the members first keeps a message added while this group is being posted out of it;
    // for the same reason the room is given back below only if they are still empty.
    messages.swap(m_groupMessages);
    shown.swap(m_groupShown);
    CHostTransaction* host = GetHostTransaction();
    if (host && host->CommitGroup()) {
        // Released after the commit, so that no window hears of trades whose store failed.
        m_pFormatter->ReleasePosts();
        if (!shown.empty()) PostToMessageServers(shown);
        PostToLogs(messages);
    } else {
        // The held posts are dropped because the dispatch of each message below makes its posts
        // anew; the collected records are not posted either, for the same reason.
        m_pFormatter->DropPosts();
        for (const QByteArray& message : messages)
            Dispatch(message);
    }
    // The next group fills the room this one took.
    messages.clear();
    shown.clear();
    if (m_groupMessages.empty()) m_groupMessages.swap(messages);
    if (m_groupShown.empty()) m_groupShown.swap(shown);
}

void CReplyDispatcher::OnPartEnd() {
    CMarketSession& session = gApp.m_Sessions[kMarket];
    // The part's records are in: the locks go before this thread reads the next part's start
    // (a read's own lock and free on this task would drop them) and before the message server
    // reads the messages at the download's end.
    ReleaseDownloadLocks(kMarket);
    // With 5 parts and the counter at 5, the first end leaves 4 and asks for part 5 - 4 + 1 = 2;
    // the end that leaves 1 asks for part 5, and the next one finishes the download.
    const short remaining = --gApp.m_nDownloadPartCounter;
    if (remaining > 0) {
        const int part = session.m_nDownloadParts - remaining + 1;
        int32_t last[2] = {0, 0};
        if (gLocalDB) gLocalDB->GetLastSeqNo(last, int16_t(part), int16_t(kMarket));
        // The request starts from the last sequence stored for that part. If that comes to 0, the
        // session's mark is used instead.
        uint64_t start = MessageDownload::Sequence(last);
        if (start == 0) start = session.m_nMsgSeqMark;
        m_Sender.Send(m_pOwner->GetSafeHwnd(), kMarket, MessageDownload::BuildRequest(start, part));
        return;
    }
    if (m_pFormatter) m_pFormatter->SetDownloading(0);
    // Dispatch looks at this flag right after the call: once set, it posts the empty record that
    // marks the end, and later messages count as live.
    session.m_bDownloadComplete = 1;
    session.m_bMessageAreaReady = 1;
    for (const int kind : {kPrevTradesListKind, kOutstandingListKind})
        gApp.PostToKindWindow(kind, 0, Msg::RefreshLists, 0, 0);
    // Ends the suspension of slip printing that began with the download's start.
    SlipSettings::LoadOnlinePrintSetting();
}

void CReplyDispatcher::OnRequestTimer() {
    const CMarketSession& session = gApp.m_Sessions[kMarket];
    // The second argument tells the sender whether a request still matters: only while the market
    // is logged on and its download is incomplete.
    m_Sender.OnTimer(m_pOwner->GetSafeHwnd(), session.m_bLoggedOn && !session.m_bDownloadComplete);
}

bool CReplyDispatcher::OnAnswersTimer(uintptr_t id) {
    return m_pOwner && m_answers.OnTimer(m_pOwner->GetSafeHwnd(), id);
}

template <class Run>
void CReplyDispatcher::PostRun(win::HWND to, uint32_t message, const Run& run) {
    // A dispatcher driven without a relay window has no timer to retry with: posted once.
    if (!m_pOwner) {
        PostAnswerRun(to, message, run);
        return;
    }
    // The first lambda posts at once and may refer to the arguments. The second builds a closure
    // with copies of its own, since a retry runs after this call has returned and the caller's run
    // may be gone.
    m_answers.Send(
        m_pOwner->GetSafeHwnd(), to, [&] { return PostAnswerRun(to, message, run); },
        [&] { return [to, message, run] { return int(PostAnswerRun(to, message, run)); }; });
}

void CReplyDispatcher::PostToMessageServers(const MessageRecordRun& run) {
    const WindowKindTable::Snapshot servers = gApp.m_WindowKinds.Windows(kWndMessageServer);
    for (int i = 0; i < servers.count; ++i) {
        const win::HWND server = servers.handles[size_t(i)];
        // The handles are a snapshot, and a window may have been destroyed since it was taken.
        if (win::IsWindow(server)) PostRun(server, Msg::MessageRecords, run);
    }
}

void CReplyDispatcher::PostToLogs(std::span<const QByteArray> messages) {
    for (const auto& [kind, codes] :
         {std::pair{kPrevTradesListKind, std::span<const int16_t>(kTradeLogCodes)},
          std::pair{kOutstandingListKind, std::span<const int16_t>(kOrderLogCodes)}}) {
        const WindowKindTable::Snapshot logs = gApp.m_WindowKinds.Windows(kind);
        // Without a window of the kind, the messages need not be searched or copied.
        if (logs.count == 0) continue;
        LogAnswerRun run;
        for (const QByteArray& message : messages)
            if (std::find(codes.begin(), codes.end(), Code(message)) != codes.end())
                run.push_back(message);
        // A window is not posted an empty run when none of the messages has a code of its kind.
        if (run.empty()) continue;
        for (int i = 0; i < logs.count; ++i)
            PostRun(logs.handles[size_t(i)], Msg::LogAnswers, run);
    }
}

void CReplyDispatcher::StoreMessageRecord(QByteArrayView message, MessageRecord& record) {
    std::memcpy(&record.logTime, message.data() + offsetof(MessageHeader, logTime),
                sizeof record.logTime);
    uint64_t sequence = 0;
    std::memcpy(&sequence, message.data() + kReplyRelayWndSequenceOffset, sizeof sequence);
    gHandler.SwapBytes(&sequence, sizeof sequence);
    // A sequence of 0 counts as no sequence and is stored as kNoMessageSeq.
    SetMessageSeq(record, sequence != 0 ? sequence : kNoMessageSeq);
    if (!gLocalDB) return;
    if (!IsBroadcast()) {
        if (gApp.m_Sessions[kMarket].m_bDownloadComplete)
            gLocalDB->AddMessageRecord(&record, int16_t(kMarket));
        else
            AddDuringDownload(record, kMarket);
        return;
    }
    // A broadcast is not tied to the market it came through, so it is stored once for each market
    // that is logged on.
    for (int m = 0; m < kNumMarkets; ++m) {
        const CMarketSession& session = gApp.m_Sessions[m];
        if (session.m_bLoggedOn != 1) continue;
        if (gApp.m_bMessageLocking && !session.m_bDownloadComplete)
            AddDuringDownload(record, m);
        else
            gLocalDB->AddMessageRecord(&record, int16_t(m));
    }
}

void CReplyDispatcher::AddDuringDownload(const MessageRecord& record, int market) {
    const auto slot = int16_t(market);
    bool& held = m_bLocksHeld[size_t(market)];
    if (!held) {
        held = DbOk(gLocalDB->LockRecType(IdvRec::MESSAGE, "w", slot));
        // Held means both locks: if the second fails, the first is given back, the record is added
        // the ordinary way, and the next record tries again.
        if (held && DbFailed(gLocalDB->LockRecType(IdvRec::INT_SEQ, "w", slot))) {
            gLocalDB->FreeRecType(IdvRec::MESSAGE, slot);
            held = false;
        }
    }
    if (held)
        gLocalDB->AddMessageRecordTxn(&record, slot, 0);
    else
        gLocalDB->AddMessageRecord(&record, slot);
}

bool CReplyDispatcher::ReleaseDownloadLocks(int market) {
    bool& held = m_bLocksHeld[size_t(market)];
    if (!held || !gLocalDB) return true;
    // Cleared before the frees, so a failed free is reported once and not tried again; a later
    // call finds nothing held and answers true.
    held = false;
    const auto slot = int16_t(market);
    // Both results are taken before they are combined, because a short-circuit after a failed
    // first free would leave the second lock held.
    const bool message = DbOk(gLocalDB->FreeRecType(IdvRec::MESSAGE, slot));
    const bool sequence = DbOk(gLocalDB->FreeRecType(IdvRec::INT_SEQ, slot));
    return message && sequence;
}

// --- the relay window ---

CReplyRelayWnd::CReplyRelayWnd(CMessageFormatter* formatter)
    : m_pDispatcher(std::make_unique<CReplyDispatcher>(formatter, this)) {
    OnMessage(Msg::HostMessage,
              [this](win::WPARAM w, win::LPARAM l) { return OnHostMessage(w, l); });
    OnMessage(Msg::CloseIndividualDatabase,
              [this](win::WPARAM market, win::LPARAM) { return OnReleaseLocks(int(market)); });
    // lParam is the address of the asker's totals, so they must stay alive until the answer: the
    // message has to be sent, not posted. The answer is 0 without a host transaction or an
    // address.
    OnMessage(Msg::TokenQuantities, [](win::WPARAM token, win::LPARAM out) {
        CHostTransaction* host = GetHostTransaction();
        return win::LRESULT(
            host && out
                ? host->LookupTokenTotals(uint32_t(token), reinterpret_cast<TokenTradeTotals*>(out))
                : 0);
    });
    OnMessage(Msg::RebuildTokenMap, [](win::WPARAM, win::LPARAM) {
        if (CHostTransaction* host = GetHostTransaction()) host->RebuildTokenMap();
        return win::LRESULT(1);
    });
    OnMessage(win::WM_TIMER, [this](win::WPARAM id, win::LPARAM) {
        if (id == CDownloadRequestSender::kTimerId)
            m_pDispatcher->OnRequestTimer();
        else
            m_pDispatcher->OnAnswersTimer(id);
        return win::LRESULT(0);
    });
}

CReplyRelayWnd::~CReplyRelayWnd() = default;

win::LRESULT CReplyRelayWnd::OnHostMessage(win::WPARAM wParam, win::LPARAM lParam) {
    // The low byte is the market and the next one the route: 0x0100 is market 0 by route 1, a
    // reply, and 0x0200 is market 0 by route 2, which is not.
    const int market = int(wParam & 0xFF);
    const int route = int((wParam >> 8) & 0xFF);
    const bool reply = route < 2;
    if (reply) gApp.m_nLastReplyMarket = market;
    const QByteArrayView message = PostedMessage(lParam);
    win::LRESULT answer = 1;
    const int slot = gApp.GetThreadSlot(win::GetCurrentThreadId());
    const bool databaseOpen = slot >= 0 && market >= 0 && market < kNumMarkets &&
                              gApp.m_bIndividualDbOpen[slot][market] != 0;
    // A reply is handled only if this thread has the market's database open; other routes do not
    // need it.
    if (message.size() >= kReplyRelayWndHeader && (!reply || databaseOpen)) {
        const int16_t code = Code(message);
        if (ErrorCode(message) != 0 &&
            std::find(std::begin(CReplyDispatcher::kDroppedRejections),
                      std::end(CReplyDispatcher::kDroppedRejections),
                      code) != std::end(CReplyDispatcher::kDroppedRejections)) {
            // These rejections go no further, and the 0 tells the sender so; other messages are
            // answered with 1, even when they are ignored.
            answer = 0;
        } else if (market == CReplyDispatcher::kMarket) {
            m_pDispatcher->SetRouteByte(route);
            if (m_pDispatcher->Groupable(message))
                ApplyGroup(wParam, message);
            else
                m_pDispatcher->Dispatch(message);
        }
    }
    // The view points into this block, so it is freed last, and on every path, whether or not the
    // message was handled.
    if (lParam) gHandler.FreeMessageBuffer(lParam, CGlobalHandler::PoolBlock);
    return answer;
}

void CReplyRelayWnd::ApplyGroup(win::WPARAM wParam, QByteArrayView first) {
    if (!m_pDispatcher->BeginGroup()) {
        m_pDispatcher->Dispatch(first);
        return;
    }
    m_pDispatcher->AddToGroup(first);
    const auto until = std::chrono::steady_clock::now() + m_groupTime;
    win::MSG next;
    // The count and the deadline both bound the group, so a steady stream of confirmations cannot
    // keep the window from its other messages.
    for (int taken = 1; taken < kGroupCount && std::chrono::steady_clock::now() < until; ++taken) {
        // The next message is looked at first and taken only if it fits, so one that does not
        // stays in the queue in its order. An equal wParam means the same market and route, so the
        // checks made for the first message hold for it as well.
        if (!win::PeekMessage(next, GetSafeHwnd(), win::PM_NOREMOVE) ||
            next.message != Msg::HostMessage || next.wParam != wParam ||
            !m_pDispatcher->Groupable(PostedMessage(next.lParam)) ||
            !win::PeekMessage(next, GetSafeHwnd(), win::PM_REMOVE))
            break;
        m_pDispatcher->AddToGroup(PostedMessage(next.lParam));
        // AddToGroup has made its copy, and OnHostMessage does not see this block, so it is freed
        // here.
        gHandler.FreeMessageBuffer(next.lParam, CGlobalHandler::PoolBlock);
    }
    m_pDispatcher->EndGroup();
}

win::LRESULT CReplyRelayWnd::OnReleaseLocks(int market) {
    // The answer is 1 when there is nothing to release: an unknown market, a finished download or
    // locking turned off. It is 0 only when freeing a lock failed.
    if (market < 0 || market >= kNumMarkets) return 1;
    if (gApp.m_Sessions[market].m_bDownloadComplete || !gApp.m_bMessageLocking) return 1;
    return m_pDispatcher->ReleaseDownloadLocks(market) ? 1 : 0;
}
