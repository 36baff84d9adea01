#pragma once

// The interactive reply relay (window kind 27, hidden, in worker thread 3): the routing tables
// send it nearly every interactive reply and the host's message broadcasts. It passes the
// currency-derivatives market's messages to its dispatcher, which has the message formatter turn
// them into message-area records, posts those to the message server, stores them, and runs the
// message-area download part by part. It also lets other windows use two services of the
// host-transaction object in this thread.

#include "localdb/MessageRecords.h"
#include "messages/MessageDownload.h"
#include "platform/win/MsgTarget.h"

#include <QByteArrayView>

#include <array>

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

    // formatter: the message server's (market 1); owner: the relay, whose timer retries the
    // download requests.
    CReplyDispatcher(CMessageFormatter* formatter, const win::CMsgTarget* owner);
    virtual ~CReplyDispatcher();

    virtual void SetRouteByte(int routeByte) { m_nRouteByte = routeByte; }
    virtual bool IsBroadcast() const { return m_nRouteByte > 1; }

    // One message (header in local order).
    void Dispatch(QByteArrayView message);
    // The timer of the download request.
    void OnRequestTimer();
    // Releases the message locks a market's unfinished download holds; false when a release
    // failed.
    bool ReleaseDownloadLocks(int market);
    bool HoldsDownloadLocks(int market) const { return m_bLocksHeld[size_t(market)]; }

private:
    void OnPartEnd();
    void PostToMessageServers(QByteArrayView message, const MessageRecord& record);
    void StoreMessageRecord(QByteArrayView message, MessageRecord& record);
    // Adds a record of a market while its download runs: under the message locks, which the
    // first record of a part takes and the end of the part gives back.
    void AddDuringDownload(const MessageRecord& record, int market);

    CMessageFormatter* m_pFormatter;
    const win::CMsgTarget* m_pOwner;
    int m_nRouteByte = 0;
    CDownloadRequestSender m_Sender;
    std::array<bool, 2> m_bLocksHeld{}; // this thread only
};

class CReplyRelayWnd : public win::CMsgTarget {
public:
    static constexpr int kControlId = 27;

    // The formatter: the message server's, taken when the relay is made.
    explicit CReplyRelayWnd(CMessageFormatter* formatter);
    ~CReplyRelayWnd() override;

    CReplyDispatcher& Dispatcher() { return *m_pDispatcher; }

private:
    win::LRESULT OnHostMessage(win::WPARAM wParam, win::LPARAM lParam);
    win::LRESULT OnReleaseLocks(int market);

    std::unique_ptr<CReplyDispatcher> m_pDispatcher;
};
