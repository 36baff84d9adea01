#pragma once

// The interactive reply relay (window kind 27, hidden, in worker thread 3): the routing tables
// send it nearly every interactive reply and the host's message broadcasts. It passes the
// currency-derivatives market's messages to its dispatcher, which has the message formatter turn
// them into message-area records, posts those to the message server, stores them, and runs the
// message-area download part by part. It also lets other windows use two services of the
// host-transaction object in this thread.

#include "localdb/MessageRecords.h"
#include "messages/MessageDownload.h"
#include "messages/MessageFormatterBase.h"
#include "platform/win/MsgTarget.h"
#include "services/WaitingPosts.h"

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <chrono>
#include <memory>
#include <span>
#include <vector>

class CMessageFormatter;

class CReplyDispatcher {
public:
    static constexpr int kMarket = 1;
    // Order and trade windows get these rejections through the routing tables themselves.
    static constexpr int16_t kDroppedRejections[16] = {1741, 2001, 2003, 2005, 2007, 2011,
                                                       2021, 2031, 2041, 2044, 2061, 2071,
                                                       2081, 5441, 5446, 5581};
    static constexpr int kPrevTradesListKind = 64;
    static constexpr int kOutstandingListKind = 65;
    // The answers the trade log and the order log take, passed on to them by the relay once
    // stored, so that a log never shows what the local database may not hold.
    static constexpr int16_t kTradeLogCodes[] = {2222, 2282, 2287};
    static constexpr int16_t kOrderLogCodes[] = {2012, 2073, 2074, 2075, 2124, 2130,
                                                 2136, 2212, 2222, 2231, 9002, 9004};

    // formatter: the message server's (market 1); owner: the relay, whose timer retries the
    // download requests.
    CReplyDispatcher(CMessageFormatter* formatter, const win::CMsgTarget* owner);
    virtual ~CReplyDispatcher();

    virtual void SetRouteByte(int routeByte) { m_nRouteByte = routeByte; }
    virtual bool IsBroadcast() const { return m_nRouteByte > 1; }

    // One message (header in local order). A log's answer goes on to the open logs once it is
    // stored; one whose store the database refused does not.
    void Dispatch(QByteArrayView message);

    // Trade confirmations waiting together are applied as a group, in one transaction of the
    // local database: each is formatted and stored, and its record kept, as Dispatch does; its
    // lines are shown (its slip posted, the logs told) only once the group is committed. A
    // group that cannot be committed leaves nothing behind, and its confirmations are
    // dispatched again one by one, each retried or reported alone.
    //
    // Whether a message may join a group: a trade confirmation, not a rejection, in a reply
    // once the message-area download is over.
    bool Groupable(QByteArrayView message) const;
    // False when the group's transaction could not be opened (dispatch the message alone).
    bool BeginGroup();
    void AddToGroup(QByteArrayView message);
    void EndGroup();
    // The timer of the download request.
    void OnRequestTimer();
    // The timer that posts again the runs waiting for a message block; false for another timer.
    static constexpr uintptr_t kAnswersTimerId = 7001;
    bool OnAnswersTimer(uintptr_t id);
    // Runs for the logs and the message servers waiting for a message block.
    size_t AnswersWaiting() const { return m_answers.Waiting(); }
    // Releases the message locks a market's unfinished download holds; false when a release
    // failed.
    bool ReleaseDownloadLocks(int market);
    bool HoldsDownloadLocks(int market) const { return m_bLocksHeld[size_t(market)]; }

private:
    // toLogs: false for a message of the download, which the logs read from the database.
    void Dispatch(QByteArrayView message, bool toLogs);
    void OnPartEnd();
    // Passes the records to show on to the message servers, in their order and in one run.
    void PostToMessageServers(const MessageRecordRun& run);
    // Passes the messages on to the open logs, each log those whose codes it takes, in their
    // order and in one run.
    void PostToLogs(std::span<const QByteArray> messages);
    // Posts a run to a receiver, or keeps it waiting behind the receiver's runs that wait.
    template <class Run> void PostRun(win::HWND to, uint32_t message, const Run& run);
    void StoreMessageRecord(QByteArrayView message, MessageRecord& record);
    // Adds a record of a market while its download runs: under the message locks, which the
    // first record of a part takes and the end of the part gives back.
    void AddDuringDownload(const MessageRecord& record, int market);

    CMessageFormatter* m_pFormatter;
    // The open group: its confirmations in order, and the records of those the message servers
    // show. A group takes the room the one before it took.
    std::vector<QByteArray> m_groupMessages;
    MessageRecordRun m_groupShown;
    const win::CMsgTarget* m_pOwner;
    int m_nRouteByte = 0;
    CDownloadRequestSender m_Sender;
    std::array<bool, 2> m_bLocksHeld{};       // this thread only
    CWaitingPosts m_answers{kAnswersTimerId}; // this thread only
};

class CReplyRelayWnd : public win::CMsgTarget {
public:
    static constexpr int kControlId = 27;

    // The formatter: the message server's, taken when the relay is made.
    explicit CReplyRelayWnd(CMessageFormatter* formatter);
    ~CReplyRelayWnd() override;

    CReplyDispatcher& Dispatcher() { return *m_pDispatcher; }

    // A group takes the confirmations queued behind its first while it holds fewer than
    // kGroupCount and has run for less than its time (kGroupTime unless set; a test on a slow
    // build sets a longer one so that what it queued goes in one group).
    static constexpr int kGroupCount = 200;
    static constexpr std::chrono::milliseconds kGroupTime{20};
    void SetGroupTime(std::chrono::milliseconds time) { m_groupTime = time; }

private:
    win::LRESULT OnHostMessage(win::WPARAM wParam, win::LPARAM lParam);
    // Applies the confirmation `first` with those queued behind it, posted with the same wParam.
    void ApplyGroup(win::WPARAM wParam, QByteArrayView first);
    win::LRESULT OnReleaseLocks(int market);

    std::unique_ptr<CReplyDispatcher> m_pDispatcher;
    std::chrono::milliseconds m_groupTime = kGroupTime;
};
