#pragma once

// The link of the Charts dialog to the chart-history server (KDS): one TCP connection, made at
// the first request and kept for the requests after it, over which a request of 58 bytes goes
// out and its reply comes back as 1,024-byte blocks. The link is a message target of the thread
// that made it: socket events reach it as message 1291, the request time-out as its timer 1.
// It keeps the records of the reply and tells its owner of what the user sees.

#include "platform/net/Socket.h"
#include "platform/win/MsgTarget.h"
#include "protocol/ChartHistory.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The status texts the link writes, and the boxes it shows.
enum class KdsStatus : int {
    Clear,
    Connecting,
    Processing,
    SendFailed,
    NoRecords,
    BadReply,
    TimedOut
};
enum class KdsBox : int { NoSocket, CannotConnect, NotRunning, ConnectTimedOut };
QString KdsStatusText(KdsStatus status);
QString KdsBoxText(KdsBox box);

// What the link tells the dialog that owns it.
class CKdsLinkOwner {
public:
    virtual ~CKdsLinkOwner() = default;
    virtual void SetLinkStatus(KdsStatus status) = 0;
    // Request, Day, Historical and Exit together.
    virtual void EnableRequestControls(bool enable) = 0;
    virtual void ShowLinkBox(KdsBox box) = 0;
    // The last block of a reply with records came: the records are on hand.
    virtual void OnRecordsComplete() = 0;
    // The server has no records, or a send failed: the data on hand are dropped.
    virtual void ForgetData() = 0;
};

class CKdsLink : public win::CMsgTarget {
public:
    static constexpr win::UINT kSocketEvent = 1291;
    static constexpr win::UINT_PTR kTimeoutTimer = 1;
    static constexpr win::UINT kRequestTimeoutMs = 20000;
    static constexpr int kReceiveBuffer = 153600;
    // Blocks one read event takes at most before waiting for the next.
    static constexpr int kBlocksPerRead = 16;
    // The most records one reply may bring: a tick every 30 ms through an eight-hour day, a bar
    // for each trading day of a hundred years. A server that sends more ends the request.
    static constexpr std::size_t kIntradayRoom = 1000000;
    static constexpr std::size_t kDailyRoom = 25000;

    explicit CKdsLink(CKdsLinkOwner* owner);
    ~CKdsLink() override;

    // At every opening of the dialog: the profile's address and port texts.
    void Init(const QString& address, const QString& port);
    // Sends the request when connected, else starts connecting ("Connecting...") and sends it on
    // the connection. Starts the 20-second time-out. The request is the one of
    // ChartHistory::IntradayRequest or ::DailyRequest; its type chooses the records kept.
    void Request(const QByteArray& request);
    // Closes the connection; the time-out is stopped too (hiding the dialog).
    void Close();
    bool IsConnected() const { return m_bConnected; }

    const std::vector<ChartHistory::IntradayTick>& IntradayRecords() const { return m_intraday; }
    const std::vector<ChartHistory::HistoricalBar>& DailyRecords() const { return m_daily; }
    // Records received for the current request.
    int RecordCount() const { return m_recordCount; }
    // Hands the records of the current request over, each array cut to the records received,
    // and keeps none.
    void TakeRecords(std::vector<ChartHistory::IntradayTick>& intraday,
                     std::vector<ChartHistory::HistoricalBar>& daily, int& count);

protected:
    void OnSocketEvent(win::WPARAM wParam, win::LPARAM lParam);
    void OnTimer(win::UINT_PTR id);

private:
    // Creates the socket and starts connecting; false after a failure it has shown.
    bool Connect();
    void SendRequest();
    void OnDataReady();
    // Stores one whole block's records and acts on its end flag.
    void ProcessBlock();
    // A reply that cannot be read ends the request; its records are dropped.
    void EndBadReply();
    void DropRecords();
    static std::size_t RoomOf(uint16_t type);
    void StopTimeout();
    void CloseSocket();

    CKdsLinkOwner* m_owner;
    net::SOCKET m_socket = net::INVALID_SOCKET;
    QString m_strAddress;
    QString m_strPort;
    bool m_bConnected = false;
    QByteArray m_request;
    ChartHistory::BlockAssembler m_block;
    std::vector<ChartHistory::IntradayTick> m_intraday;
    std::vector<ChartHistory::HistoricalBar> m_daily;
    int m_recordCount = 0;
    // The record type of the request whose reply is awaited; 0 while none is (idle after the
    // reply's last block, or closed).
    uint16_t m_awaiting = 0;
    bool m_strayLogged = false; // a block without a request was logged since the last request
};

// The records of a reply as the link hands them over.
struct KdsRecords {
    std::vector<ChartHistory::IntradayTick> intraday;
    std::vector<ChartHistory::HistoricalBar> daily;
    int count = 0;
};

// The link as a hidden window of a worker thread serving a dialog of another thread. The dialog
// sends it its requests (kOpen, kRequest, kClose, kTakeRecords; each carries the dialog's request
// number) and hears back by posted kNotice messages: wParam the request number, lParam the
// notice (kind in the high word, status, box or enable in the low word). A notice of another
// request than the one the dialog waits for is not its.
class CKdsRelayLink : public CKdsLink, private CKdsLinkOwner {
public:
    // The link's own messages.
    static constexpr win::UINT kOpen = 2101;    // lParam: const KdsOpen*
    static constexpr win::UINT kRequest = 2102; // wParam: request number, lParam: const QByteArray*
    static constexpr win::UINT kClose = 2103;   // the dialog hides: the connection is closed
    static constexpr win::UINT kTakeRecords =
        2104; // wParam: request number, lParam: KdsRecords*; 1 when handed
    static constexpr win::UINT kEnd = 2105;    // the dialog goes: closed and its handle destroyed
    static constexpr win::UINT kNotice = 2106; // to the dialog

    enum NoticeKind : int { kStatus = 1, kEnable, kBox, kComplete, kForget };
    struct KdsOpen {
        win::HWND dialog;
        QString address, port;
    };
    static int NoticeKindOf(win::LPARAM notice) { return int((uint32_t(notice) >> 16) & 0xFFFF); }
    static int NoticeValueOf(win::LPARAM notice) { return int(uint32_t(notice) & 0xFFFF); }

    CKdsRelayLink();

private:
    void Notify(int kind, int value);
    void SetLinkStatus(KdsStatus status) override;
    void EnableRequestControls(bool enable) override;
    void ShowLinkBox(KdsBox box) override;
    void OnRecordsComplete() override;
    void ForgetData() override;

    win::HWND m_dialog = 0;
    win::WPARAM m_serial = 0;
};

// Deletes a relay link: from another thread than its own, its thread first closes it and takes
// its handle away (a send, so that its socket and timer go on the thread they belong to).
struct KdsRelayLinkDelete {
    void operator()(CKdsRelayLink* link) const;
};
using KdsRelayLinkPtr = std::unique_ptr<CKdsRelayLink, KdsRelayLinkDelete>;
// A relay link made on the calling thread, its handle created.
KdsRelayLinkPtr MakeKdsRelayLink();
