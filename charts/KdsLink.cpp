/*
 * Carries one chart request at a time to the history server and collects the reply. Request starts
 * the time-out and sends at once or after connecting; socket events then lead through OnDataReady
 * to ProcessBlock, which stores records until an end flag closes the wait. m_awaiting, the type of
 * the reply waited for, decides whether a block is taken, and m_recordCount tells how many array
 * elements are real. CKdsRelayLink runs the same link on a worker thread, taking orders as
 * messages and posting its owner calls back to the dialog. Init has to come before the first
 * request, since timer and socket events need the handle.
 */
#include "charts/KdsLink.h"

#include "platform/win/MessageQueue.h"
#include "platform/win/Timers.h"
#include "platform/win/WinMessages.h"
#include "protocol/Wire.h"
#include "services/GlobalHandler.h"

#include <algorithm>
#include <cstring>

using namespace ChartHistory;

namespace {

constexpr std::size_t kKdsLinkIntradayStep = 2500;
constexpr std::size_t kKdsLinkDailyStep = 250;

// Grows a record array by its step so that index fits, the new elements zeroed.
template <class T>
void KdsLinkMakeRoom(std::vector<T>& records, std::size_t index, std::size_t step) {
    if (index < records.size()) return;
    // The new size is the next multiple of step above index: with step 2500, index 2500 gives 2500
    // + 1 + 2499 - 0 = 5000, and index 2501 gives 2502 + 2499 - 1 = 5000 as well.
    records.resize(index + 1 + step - 1 - (index % step), T{});
}

} // namespace

QString KdsStatusText(KdsStatus status) {
    switch (status) {
    case KdsStatus::Clear:
        return {};
    case KdsStatus::Connecting:
        return QStringLiteral("Connecting...");
    case KdsStatus::Processing:
        return QStringLiteral("Processing ...");
    case KdsStatus::SendFailed:
        return QStringLiteral("Error in sending data");
    case KdsStatus::NoRecords:
        return QStringLiteral("No records found");
    case KdsStatus::BadReply:
        return QStringLiteral("Invalid Reply from KDS");
    case KdsStatus::TimedOut:
        return QStringLiteral("Request Timed Out");
    }
    // Reached when an integer cast to KdsStatus matches none of its names.
    return {};
}

QString KdsBoxText(KdsBox box) {
    switch (box) {
    case KdsBox::NoSocket:
        return QStringLiteral("Unable to Create Socket");
    case KdsBox::CannotConnect:
        return QStringLiteral("Cannot connect to socket");
    case KdsBox::NotRunning:
        return QStringLiteral("KDS not Running Please Start KDS");
    case KdsBox::ConnectTimedOut:
        return QStringLiteral("Connection Timedout");
    }
    return {};
}

CKdsLink::CKdsLink(CKdsLinkOwner* owner) : m_owner(owner) {
    OnMessage(kSocketEvent, [this](win::WPARAM w, win::LPARAM l) {
        OnSocketEvent(w, l);
        return 0;
    });
    OnMessage(win::WM_TIMER, [this](win::WPARAM w, win::LPARAM) {
        OnTimer(w);
        return 0;
    });
}

CKdsLink::~CKdsLink() {
    CloseSocket();
}

// Texts are just stored here; Connect turns the port into a number, so a bad one shows up at the
// first request.
void CKdsLink::Init(const QString& address, const QString& port) {
    CreateHandle();
    m_strAddress = address.trimmed();
    m_strPort = port.trimmed();
}

void CKdsLink::Request(const QByteArray& request) {
    // Kept as a member because the connection may be made long after this call returns; FD_CONNECT
    // then sends it.
    m_request = request;
    // Setting the same timer id again restarts the 20 seconds. They cover connecting and the whole
    // reply together.
    win::SetTimer(GetSafeHwnd(), kTimeoutTimer, kRequestTimeoutMs);
    if (m_bConnected) {
        SendRequest();
        return;
    }
    m_owner->SetLinkStatus(KdsStatus::Connecting);
    // The result is not looked at: after a failed start the timer still runs, and OnTimer gives
    // the controls back.
    Connect();
}

bool CKdsLink::Connect() {
    // An attempt still under way from an earlier request is given up, so that just one socket
    // belongs to the link.
    CloseSocket();
    m_socket = net::Socket(net::Kind::Stream);
    if (m_socket == net::INVALID_SOCKET) {
        m_owner->ShowLinkBox(KdsBox::NoSocket);
        return false;
    }
    if (net::SetReuseAddress(m_socket, true) != 0 || net::SetNoDelay(m_socket, true) != 0 ||
        net::SetReceiveBuffer(m_socket, kReceiveBuffer) != 0)
        return false;
    bool ok = false;
    const uint16_t port = uint16_t(m_strPort.toUInt(&ok));
    // The events are asked for before connecting, so the outcome arrives as FD_CONNECT;
    // kWouldBlock means the attempt is under way. A port text that is no number, or gives 0,
    // counts as a failed connect.
    if (net::AsyncSelect(m_socket, GetSafeHwnd(), kSocketEvent,
                         net::FD_READ | net::FD_CONNECT | net::FD_CLOSE) != 0 ||
        !ok || port == 0 ||
        (net::Connect(m_socket, m_strAddress, port) != 0 && net::LastError() != net::kWouldBlock)) {
        m_owner->ShowLinkBox(KdsBox::CannotConnect);
        CloseSocket();
        return false;
    }
    return true;
}

void CKdsLink::OnSocketEvent(win::WPARAM wParam, win::LPARAM lParam) {
    // Events of a socket closed meanwhile may still be queued; they must not touch its successor.
    if (net::SOCKET(wParam) != m_socket || m_socket == net::INVALID_SOCKET) return;
    // The high word is the error, the low word the event: 0x274D0010 holds error 10061 and event
    // 16.
    const int error = int((uint32_t(lParam) >> 16) & 0xFFFF);
    const int event = int(uint32_t(lParam) & 0xFFFF);
    if (error == net::kConnRefused || error == 10064 || error == net::kNotSocket ||
        error == net::kTimedOut) {
        m_owner->ShowLinkBox(error == net::kTimedOut ? KdsBox::ConnectTimedOut
                                                     : KdsBox::NotRunning);
        m_owner->EnableRequestControls(true);
        CloseSocket();
        m_owner->SetLinkStatus(KdsStatus::Clear);
        return;
    }
    if (event == net::FD_CONNECT) {
        if (error != 0) return; // another failure: the time-out ends the request
        m_bConnected = true;
        SendRequest();
    } else if (event == net::FD_READ) {
        OnDataReady();
    } else if (event == net::FD_CLOSE) {
        // The owner is not told. A request still waiting ends by its time-out, and the next one
        // connects anew.
        CloseSocket();
    }
}

void CKdsLink::SendRequest() {
    // Records of the previous reply go before the new request leaves, and so does a half-filled
    // block, whose bytes would otherwise be joined to the new reply.
    DropRecords();
    m_block.Reset();
    // The request's first two bytes name its type. Whatever is not intraday is kept as daily bars.
    const uint16_t type = ReadAt<uint16_t>(m_request.constData(), 0);
    if (type == kIntradayType) {
        m_intraday.assign(kKdsLinkIntradayStep, IntradayTick{});
    } else {
        m_daily.assign(kKdsLinkDailyStep, HistoricalBar{});
    }
    if (net::Send(m_socket, m_request.constData(), int(m_request.size())) == net::SOCKET_ERROR) {
        m_owner->SetLinkStatus(KdsStatus::SendFailed);
        m_owner->EnableRequestControls(true);
        m_owner->ForgetData();
        return;
    }
    // Set after the send succeeded; from here on ProcessBlock accepts blocks, and this type also
    // picks the record limit.
    m_awaiting = type;
    m_strayLogged = false;
    m_owner->SetLinkStatus(KdsStatus::Processing);
}

void CKdsLink::OnDataReady() {
    // A block may come in pieces: the bytes of this read wait with the block for the next read
    // event, and the request's time-out keeps running meanwhile.
    for (int blocks = 0; blocks < kBlocksPerRead && m_socket != net::INVALID_SOCKET;) {
        const int n = net::Recv(m_socket, m_block.WritePos(), int(m_block.Want()));
        if (n == net::SOCKET_ERROR) {
            const int error = net::LastError();
            // Would-block is the normal end of the loop: what had arrived has been read.
            if (error != net::kWouldBlock) gHandler.WriteApplicationLog(QByteArray::number(error));
            return;
        }
        if (n == 0) {
            gHandler.WriteApplicationLog(QByteArray::number(net::LastError()) +
                                         " Connection closed by host");
            return;
        }
        if (!m_block.Wrote(std::size_t(n))) continue;
        // Pieces do not count towards the limit of 16, whole blocks do. ProcessBlock may close the
        // socket, which is why the loop tests it before each read.
        ++blocks;
        ProcessBlock();
    }
}

void CKdsLink::ProcessBlock() {
    // A block while no request waits (after the last block of a reply, a server that sends a
    // reply twice) is no answer to anything: it is dropped, and the records on hand stay.
    if (m_awaiting == 0) {
        if (!m_strayLogged)
            gHandler.WriteApplicationLog("Block from KDS without a request dropped");
        // One log entry is enough until the next request is sent, however many stray blocks come.
        m_strayLogged = true;
        return;
    }
    const std::optional<Block> block = ReadBlock(m_block.Bytes());
    const bool records = block && (block->type == kIntradayType || block->type == kDailyType);
    // Records of the other kind than asked for, or more than the request has room for, end it.
    if (!block || (records && block->type != m_awaiting) ||
        std::size_t(m_recordCount) + std::size_t(block->count) > RoomOf(m_awaiting)) {
        // Checked before anything of the block is stored, so a block is taken whole or not at all:
        // with 24,998 daily bars on hand, two more fit, while three would make 25,001 and end the
        // request.
        EndBadReply();
        return;
    }
    for (int i = 0; i < block->count; ++i) {
        const std::size_t index = std::size_t(m_recordCount);
        if (block->type == kIntradayType) {
            KdsLinkMakeRoom(m_intraday, index, kKdsLinkIntradayStep);
            // Copied as bytes, since a record's place in the block need not suit the alignment of
            // its type.
            std::memcpy(&m_intraday[index], block->records + i * sizeof(IntradayTick),
                        sizeof(IntradayTick));
        } else {
            KdsLinkMakeRoom(m_daily, index, kKdsLinkDailyStep);
            std::memcpy(&m_daily[index], block->records + i * sizeof(HistoricalBar),
                        sizeof(HistoricalBar));
        }
        ++m_recordCount;
    }
    // The flag is looked at after the records are stored, so those of the last block are counted
    // when the owner hears of completion.
    if (block->endFlag == kEndNoRecords) {
        m_awaiting = 0;
        StopTimeout();
        m_owner->SetLinkStatus(KdsStatus::NoRecords);
        m_owner->EnableRequestControls(true);
        m_owner->ForgetData();
    } else if (block->endFlag == kEndLast) {
        m_owner->SetLinkStatus(KdsStatus::Clear);
        if (records) {
            // The wait and the timer end before the owner is told. If it asked again from within
            // OnRecordsComplete, ending them afterwards would cancel the new request.
            m_awaiting = 0;
            StopTimeout();
            m_owner->OnRecordsComplete();
            m_owner->EnableRequestControls(true);
        }
    }
}

std::size_t CKdsLink::RoomOf(uint16_t type) {
    return type == kIntradayType ? kIntradayRoom : kDailyRoom;
}

void CKdsLink::EndBadReply() {
    StopTimeout();
    // Closing the connection discards the rest of the bad reply and also stops the loop in
    // OnDataReady.
    CloseSocket();
    DropRecords();
    gHandler.WriteApplicationLog("Invalid block from KDS");
    m_owner->SetLinkStatus(KdsStatus::BadReply);
    m_owner->EnableRequestControls(true);
}

void CKdsLink::DropRecords() {
    m_intraday = {};
    m_daily = {};
    m_recordCount = 0;
}

// A timer repeats until it is killed. The connection is closed as well, so that a late reply
// cannot be taken for the answer to the next request; records already received stay until that one
// is sent.
void CKdsLink::OnTimer(win::UINT_PTR id) {
    if (id != kTimeoutTimer) return;
    m_owner->SetLinkStatus(KdsStatus::TimedOut);
    m_owner->EnableRequestControls(true);
    StopTimeout();
    CloseSocket();
}

void CKdsLink::StopTimeout() {
    // Close may come before Init, when there is no handle yet.
    if (GetSafeHwnd()) win::KillTimer(GetSafeHwnd(), kTimeoutTimer);
}

void CKdsLink::Close() {
    StopTimeout();
    CloseSocket();
}

// May be called with no socket open. Records on hand are left alone.
void CKdsLink::CloseSocket() {
    m_bConnected = false;
    m_awaiting = 0;
    m_block.Reset();
    if (m_socket != net::INVALID_SOCKET) net::CloseSocket(m_socket);
    m_socket = net::INVALID_SOCKET;
}

void CKdsLink::TakeRecords(std::vector<IntradayTick>& intraday, std::vector<HistoricalBar>& daily,
                           int& count) {
    // Only the records received: the array of the other kind holds none, and the growth step's
    // zeroed tail is left behind.
    const std::size_t received = std::size_t(m_recordCount);
    // The min keeps resize from lengthening the unused array: after 3,100 ticks the intraday array
    // goes from 5,000 to 3,100 elements and the daily one stays at 0.
    m_intraday.resize(std::min(m_intraday.size(), received));
    m_daily.resize(std::min(m_daily.size(), received));
    intraday = std::move(m_intraday);
    daily = std::move(m_daily);
    count = m_recordCount;
    DropRecords();
}

// The base merely stores the owner pointer while constructing; calls through it begin with the
// messages. The pointers in lParam belong to the sender, so these messages have to be sent, not
// posted.
CKdsRelayLink::CKdsRelayLink() : CKdsLink(this) {
    OnMessage(kOpen, [this](win::WPARAM, win::LPARAM l) {
        const auto* open = reinterpret_cast<const KdsOpen*>(l);
        m_dialog = open->dialog;
        Init(open->address, open->port);
        return 1;
    });
    OnMessage(kRequest, [this](win::WPARAM serial, win::LPARAM l) {
        // Set before Request, which already notifies the dialog and needs the new number for that.
        m_serial = serial;
        Request(*reinterpret_cast<const QByteArray*>(l));
        return 1;
    });
    OnMessage(kClose, [this](win::WPARAM, win::LPARAM) {
        Close();
        return 1;
    });
    OnMessage(kTakeRecords, [this](win::WPARAM serial, win::LPARAM l) {
        // A dialog asking with an outdated number gets 0, and the records stay here.
        if (serial != m_serial) return 0;
        auto* records = reinterpret_cast<KdsRecords*>(l);
        TakeRecords(records->intraday, records->daily, records->count);
        return 1;
    });
    OnMessage(kEnd, [this](win::WPARAM, win::LPARAM) {
        Close();
        DestroyHandle();
        return 1;
    });
}

void CKdsRelayLink::Notify(int kind, int value) {
    // Posted, so the worker does not wait for the dialog. Status Processing travels as kind 1 and
    // value 2, lParam 0x00010002. Before kOpen there is nobody to tell.
    if (m_dialog)
        win::PostMessage(m_dialog, kNotice, m_serial,
                         win::LPARAM((uint32_t(kind) << 16) | (uint32_t(value) & 0xFFFF)));
}

void CKdsRelayLink::SetLinkStatus(KdsStatus status) {
    Notify(kStatus, int(status));
}

void CKdsRelayLink::EnableRequestControls(bool enable) {
    Notify(kEnable, enable ? 1 : 0);
}

void CKdsRelayLink::ShowLinkBox(KdsBox box) {
    Notify(kBox, int(box));
}

void CKdsRelayLink::OnRecordsComplete() {
    // Carries no records; the dialog fetches them with kTakeRecords under the same request number.
    Notify(kComplete, 0);
}

void CKdsRelayLink::ForgetData() {
    Notify(kForget, 0);
}

void KdsRelayLinkDelete::operator()(CKdsRelayLink* link) const {
    const win::HWND hwnd = link->GetSafeHwnd();
    // The send returns after the link's thread has handled kEnd, so that thread must still be
    // serving messages. On the link's own thread the destructor closes the socket itself.
    if (hwnd && win::GetWindowThreadId(hwnd) != win::GetCurrentThreadId())
        win::SendMessage(hwnd, CKdsRelayLink::kEnd, 0, 0);
    delete link;
}

// Call this on the thread that is to serve the link, as its messages arrive there.
KdsRelayLinkPtr MakeKdsRelayLink() {
    KdsRelayLinkPtr link(new win::Final<CKdsRelayLink>());
    link->CreateHandle();
    return link;
}
