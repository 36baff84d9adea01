/*
 * Manages an X.25 circuit from call to hang-up for the links derived from it. Init must run before
 * Open, since it stores the owner's window and builds the user data that Open sends. Each
 * notification makes OnEvent take completions one by one into m_Completion, and Dispatch picks the
 * handler from the command and code. All handlers share that single record, and the next
 * completion overwrites it, so a handler must free the record's buffer before it returns.
 */
#include "comm/X25Link.h"

#include "comm/InteractiveNetworkWnd.h"
#include "comm/NetworkSite.h"
#include "platform/win/MessageQueue.h"
#include "protocol/BlockPool.h"
#include "protocol/LinkNotice.h"
#include "services/Messages.h"

#include <QDebug>
#include <algorithm>
#include <array>
#include <cstring>

namespace {

using X25Handler = CX25Link::Handler;
using X25Entry = CX25Link::EventEntry;

// Kind 0, the call: refusals and failures of the network clear it, a reset resets it.
constexpr X25Entry kX25CallTable[] = {
    {X25Handler::Completion, 0},  {X25Handler::Clear, 9},    {X25Handler::Clear, 18},
    {X25Handler::Clear, 144},     {X25Handler::Clear, 145},  {X25Handler::Clear, 146},
    {X25Handler::Clear, 147},     {X25Handler::Clear, 160},  {X25Handler::Clear, 176},
    {X25Handler::Reset, 10},      {X25Handler::Disconnect, CX25Link::kEndOfTable}};
constexpr X25Entry kX25Kind1Table[] = {{X25Handler::Completion, 0},
                                       {X25Handler::Disconnect, CX25Link::kEndOfTable}};
// Kind 3, a send.
constexpr X25Entry kX25SendTable[] = {{X25Handler::Completion, 0},
                                      {X25Handler::Reset, 10},
                                      {X25Handler::Disconnect, CX25Link::kEndOfTable}};
// Kind 7, a receive.
constexpr X25Entry kX25ReceiveTable[] = {{X25Handler::Completion, 0},
                                         {X25Handler::Reset, 10},
                                         {X25Handler::Reset, 24},
                                         {X25Handler::Disconnect, CX25Link::kEndOfTable}};
constexpr X25Entry kX25Kind8Table[] = {{X25Handler::Completion, 0},
                                       {X25Handler::Reset, 20},
                                       {X25Handler::Reset, 145},
                                       {X25Handler::Disconnect, CX25Link::kEndOfTable}};

// Error codes of the completion call that only say that nothing (more) is waiting.
constexpr int kX25QuietErrors[] = {x25::kNothingWaiting, x25::kNoSuchCircuit, x25::kCircuitEnded};

constexpr int kX25ErrorTextSize = 256;

QByteArray X25Text(const QString& text) {
    return text.toLatin1();
}

} // namespace

// The addresses and call data are kept twice: the saved copies take changes at any time, and Open
// copies them into the ones used for the call.
CX25Link::CX25Link(CHostLinkOwner* owner, const QString& remoteAddress,
                   const QString& localAddress, const QString& callData,
                   const QString& serverName)
    : CHostLink(owner), m_strRemoteAddress(X25Text(remoteAddress)),
      m_strLocalAddress(X25Text(localAddress)), m_strCallData(X25Text(callData)),
      m_strServerName(X25Text(serverName)), m_strSavedRemoteAddress(m_strRemoteAddress),
      m_strSavedLocalAddress(m_strLocalAddress), m_strSavedCallData(m_strCallData) {}

// Calls the library directly because a virtual Close would resolve to this class's empty version
// here. A circuit ended this way gets no cause block, whichever link it belonged to.
CX25Link::~CX25Link() {
    // A circuit left up would go on posting to a window that is gone.
    if (IsOpen()) x25::HangUp(int(m_transport), nullptr, x25::kAnyLine, m_ownerWindow);
}

std::span<const CX25Link::EventEntry> CX25Link::EventTable(int command) {
    switch (command) {
    case 0:
        return kX25CallTable;
    case 1:
        return kX25Kind1Table;
    case 3:
        return kX25SendTable;
    case 7:
        return kX25ReceiveTable;
    case 8:
        return kX25Kind8Table;
    default:
        return {};
    }
}

CX25Link::Handler CX25Link::HandlerFor(int command, int code) {
    // The end entry matches any code, so it must stay last in its table. For command 7, code 24
    // gives Reset, while code 9 reaches the end entry and gives Disconnect; for command 0, code 9
    // gives Clear.
    for (const EventEntry& entry : EventTable(command))
        if (entry.code == code || entry.code == kEndOfTable) return entry.handler;
    return Handler::Disconnect;
}

int CX25Link::Init() {
    m_ownerWindow = m_owner->OwnerWindow();
    if (x25::Init(x25::kNotifyByMessage, Msg::X25Event) != 0)
        ShowLinkNotice(QStringLiteral("Error in X25init"));
    // The call data of the next call: those of the latest address.
    m_UserData = {};
    // The remainder is always below 16: 18 bytes of call data send the first 2, and exactly 16
    // send none. A SetAddress made after Init changes the addresses of the next Open but not these
    // bytes, so Init has to run again after it.
    const int length = int(m_strSavedCallData.size() % kCallDataModulo);
    m_UserData.length = uint8_t(length);
    std::memcpy(m_UserData.bytes, m_strSavedCallData.constData(), size_t(length));
    return 1;
}

// A result of 1 means only that the call was placed. The link counts as connected once the call's
// completion reaches Receive.
int CX25Link::Open() {
    m_strRemoteAddress = m_strSavedRemoteAddress;
    m_strLocalAddress = m_strSavedLocalAddress;
    m_strCallData = m_strSavedCallData;
    m_bConnected = 0;
    int circuit = -1;
    int answer = -1;
    if (!m_strServerName.isEmpty()) {
        m_ServerUserData = m_UserData;
        m_ServerName = {};
        // The name is cut to leave one byte free; as the structure was just zeroed, the text stays
        // zero-terminated.
        const int length =
            std::min<int>(int(m_strServerName.size()), int(sizeof m_ServerName.text) - 1);
        m_ServerName.length = uint8_t(length);
        std::memcpy(m_ServerName.text, m_strServerName.constData(), size_t(length));
        x25::CallOptions options;
        options.line = x25::kAnyLine;
        answer = x25::CallServer(&circuit, 0, &options, 0, 0, m_ServerUserData, m_ServerName,
                                 m_strRemoteAddress.constData(), m_strLocalAddress.constData(),
                                 m_ownerWindow);
    } else {
        answer = x25::Call(m_strRemoteAddress.constData(), m_strLocalAddress.constData(),
                           m_UserData, x25::kAnyLine, nullptr, &circuit, m_ownerWindow);
    }
    if (answer == -1) {
        PostLost();
        return 0;
    }
    // Completions are matched against this number, which lets the links discard receives that
    // belong to an earlier circuit.
    m_transport = circuit;
    return 1;
}

void CX25Link::OnEvent(uintptr_t word, intptr_t data) {
    // With 12 completions waiting, three notifications take 5, 5 and 2; the third then gets a
    // quiet error and stops without posting another.
    for (int taken = 0; taken < kCompletionsPerEvent; ++taken) {
        const int answer = TakeCompletion(word, &m_Completion);
        if (answer == -1) {
            const int code = LastError();
            // Running out of completions is the normal end of the loop, so only other errors are
            // shown to the user.
            if (std::find(std::begin(kX25QuietErrors), std::end(kX25QuietErrors), code) ==
                std::end(kX25QuietErrors))
                ShowLinkNotice(QString::asprintf("X25 Error - code %04Xh", unsigned(code)));
            return;
        }
        if (answer != 0) {
            ShowLinkNotice(QStringLiteral("Unexpected EICON error code"));
            return;
        }
        Dispatch();
    }
    // More may be waiting: taken from the message loop, after what else is queued there.
    win::PostMessage(m_ownerWindow, Msg::X25Event, word, data);
}

void CX25Link::Dispatch() {
    switch (HandlerFor(m_Completion.command, m_Completion.code)) {
    case Handler::Completion:
        Receive();
        break;
    case Handler::Clear:
        OnClear();
        break;
    case Handler::Reset:
        OnReset();
        break;
    case Handler::Disconnect:
        OnDisconnect();
        break;
    }
}

int CX25Link::TakeCompletion(uintptr_t word, x25::Completion* record) {
    return x25::Done(word, 0, record);
}

int CX25Link::LastError() {
    return x25::Error();
}

// A circuit already up is not affected: the new values are used from the next Init and Open.
void CX25Link::SetAddress(const QString& remote, const QString& local, const QString& callData) {
    m_strSavedRemoteAddress = X25Text(remote);
    m_strSavedLocalAddress = X25Text(local);
    m_strSavedCallData = X25Text(callData);
}

void CX25Link::SetAddressEx(const QString& remote, const QString& local, const QString& callData,
                            const QString& serverName) {
    SetAddress(remote, local, callData);
    m_strServerName = X25Text(serverName);
}

void CX25Link::PostLost() {
    win::PostMessage(m_ownerWindow, Msg::LinkLost, 0, 0);
}

bool CX25Link::FreeRecordBuffer() {
    if (!m_Completion.buffer) return true;
    const bool freed = x25::Free(m_Completion.buffer) == 0;
    // Cleared even when the library refuses the free, so a second call on the same record returns
    // true instead of freeing the pointer twice.
    m_Completion.buffer = nullptr;
    return freed;
}

void CX25Link::ShowMemoryProblem() {
    qWarning() << "X.25 buffer not freed, error" << LastError();
    ShowLinkNotice(QStringLiteral("EICON Memory problem"));
}

void CX25Link::OnDisconnect() {
    // What the library refused from the peer was never read: the user hears of it.
    if (m_Completion.code == x25::kRefused)
        ShowLinkNotice(QString::asprintf("X25 Error - code %04Xh", unsigned(x25::kRefused)));
    // m_transport is left as it is, unlike in OnReset, so IsOpen stays true until the link is hung
    // up.
    FreeRecordBuffer();
    PostLost();
}

void CX25Link::OnClear() {
    std::array<char, kX25ErrorTextSize> text{};
    // The reason is fetched before the buffer is freed, because another library call could replace
    // it.
    x25::ErrorText(text.data(), text.size());
    qWarning() << "X.25 circuit cleared, code" << m_Completion.code << "cause"
               << m_Completion.cause << "diagnostic" << m_Completion.diagnostic << text.data();
    FreeRecordBuffer();
    PostLost();
}

void CX25Link::OnReset() {
    // The circuit is forgotten without a hang-up, so a later HangUp makes no library call for it.
    // This base version does not tell the owner; the derived links do that after calling it.
    m_transport = -1;
    m_bConnected = 0;
    FreeRecordBuffer();
    if (m_owner->GetSubCode() != 0) {
        // Only the first window found of the report kind is told.
        win::HWND reports[CNetworkSite::kMaxKindWindows];
        if (NetworkSite().KindWindows(CInteractiveNetworkWnd::kReportWindowKind, reports) > 0)
            win::PostMessage(reports[0], Msg::ReportFinished, 0, 0);
    }
}

void CX25Link::PostReceive(int size) {
    void* buffer = x25::Alloc(size);
    if (!buffer) {
        ShowLinkNotice(QStringLiteral("Error in x25alloc"));
        return;
    }
    // An accepted receive hands the buffer to the library, and it returns in m_Completion.buffer.
    // A refused one never completes, so the buffer is freed here.
    if (x25::Recv(int(m_transport), buffer, size, 0, m_ownerWindow) == -1) {
        PostLost();
        x25::Free(buffer);
    }
}

// Can be called again, or without a circuit: the library is called only while one is held, and
// both fields are reset in either case.
void CX25Link::HangUp(const x25::ClearCause* cause) {
    if (IsOpen()) x25::HangUp(int(m_transport), cause, x25::kAnyLine, m_ownerWindow);
    m_transport = -1;
    m_bConnected = 0;
}

// A null result means that the buffer is already freed and the loss posted, so the caller must
// just leave. For the broadcast link's 1024-byte buffer, a length of 1025 is refused; lengths
// equal to either limit pass.
uint8_t* CX25Link::Received(int bufferSize, int minimum) {
    const int length = m_Completion.length;
    if (length < minimum || length > bufferSize) {
        qWarning() << "X.25 message of" << length << "bytes refused";
        ShowLinkNotice(QString::asprintf("X25 Error - code %04Xh", unsigned(x25::kRefused)));
        FreeRecordBuffer();
        PostLost();
        return nullptr;
    }
    return static_cast<uint8_t*>(m_Completion.buffer);
}
