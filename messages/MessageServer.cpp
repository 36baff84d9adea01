/*
 * Routes incoming message records and texts to the formatter of their market and requests the
 * message-area download. For a download, ShowView calls RequestMessageDownload, which picks the
 * starting sequence from the local database, and SendMessageDownloadRequest resets the session's
 * flags and hands the request to m_Sender, which also gets the timer ticks. The flags in gApp are
 * shared with the message windows, which hold back their drawing while m_bMsgDownload is set.
 */
#include "messages/MessageServer.h"

#include "localdb/LocalDB.h"
#include "messages/MessageFormatter.h"
#include "messages/MessageWindow.h"
#include "messages/OnlineFilterDlg.h"
#include "messages/PostedMessage.h"
#include "platform/win/Timers.h"
#include "platform/win/WinMessages.h"
#include "protocol/BlockPool.h"
#include "services/GlobalHandler.h"
#include "services/LogAnswers.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/WindowKinds.h"

#include <cstring>

const ViewClass CMessageServer::kClass{
    "CMessageServer", [] { return static_cast<CMDIChildView*>(new win::Final<CMessageServer>); }};

CMessageServer::CMessageServer() {
    m_nWindowKind = kWndMessageServer;
    for (int i = 0; i < 2; ++i)
        m_Filters[size_t(i)] = std::make_unique<COnlineFilterDlg>(i);
    // Each filter holds a plain pointer to the other; both belong to m_Filters, so neither may be
    // replaced alone.
    m_Filters[0]->Filter().SetPartner(&m_Filters[1]->Filter());
    m_Filters[1]->Filter().SetPartner(&m_Filters[0]->Filter());
    COnlineFilterDlg* filters[2] = {m_Filters[0].get(), m_Filters[1].get()};
    // The formatter gets plain pointers to the dialogs. It is declared after m_Filters and so is
    // destroyed before them.
    m_pFormatter = std::make_unique<CMessageFormatter>(filters);

    OnMessage(Msg::MessageRecords,
              [this](win::WPARAM w, win::LPARAM l) { return OnMessageRecords(w, l); });
    OnMessage(Msg::StatusText,
              [this](win::WPARAM w, win::LPARAM l) { return OnMessageText(w, l); });
    OnMessage(Msg::OpenWindow, [this](win::WPARAM w, win::LPARAM l) {
        return win::LRESULT(ShowView(int(w), reinterpret_cast<const void*>(l)));
    });
    OnMessage(win::WM_TIMER, [this](win::WPARAM id, win::LPARAM) {
        if (id == CDownloadRequestSender::kTimerId) {
            const CMarketSession& session = gApp.m_Sessions[gApp.m_nCurrentMarket];
            // Tells the sender whether the current market is logged on with its download still
            // incomplete.
            m_Sender.OnTimer(GetSafeHwnd(), session.m_bLoggedOn && !session.m_bDownloadComplete);
        }
        return win::LRESULT(0);
    });
}

// Defined here because the header only forward-declares the types its unique_ptr members delete.
CMessageServer::~CMessageServer() = default;

CMessageServer* CMessageServer::Find() {
    // The cast gives null for an empty slot as well as for a view of another class.
    return dynamic_cast<CMessageServer*>(CMDIChildView::InSlot(kWndMessageServer, 0));
}

CMessageFormatter* CMessageServer::GetFormatter(int market) const {
    // Null for other markets is what makes the two message handlers drop their records and texts.
    return market == CMessageFormatter::kMarket ? m_pFormatter.get() : nullptr;
}

COnlineFilterDlg* CMessageServer::Filter(int index) const {
    return index == 0 || index == 1 ? m_Filters[size_t(index)].get() : nullptr;
}

void CMessageServer::RunOnlineFilter(int messageWindow) {
    if (COnlineFilterDlg* filter = Filter(messageWindow)) filter->exec();
}

void CMessageServer::SaveOnlineFilters(int market) const {
    // The first filter saves its partner's strings with its own.
    if (const COnlineFilterDlg* filter = Filter(0)) filter->Filter().Save(market);
}

int CMessageServer::ShowView(int, const void*) {
    return RequestMessageDownload();
}

int CMessageServer::RequestMessageDownload() {
    const int market = gApp.m_nCurrentMarket;
    // Answers 0 with nothing sent when there is no valid current market or no local database; the
    // market indexes the sessions below.
    if (market < 0 || market >= kNumMarkets || !gLocalDB) return 0;
    const auto slot = int16_t(market);
    const uint64_t mark = gApp.m_Sessions[market].m_nMsgSeqMark;
    int32_t newest[2] = {0, 0};
    gLocalDB->GetLastSeqNoForDwnloadReq(newest, slot);
    // Messages older than the host's first of the session are another day's: they go, once a
    // run (a later logon's server is a new one).
    if (MessageDownload::Sequence(newest) < mark && !gApp.m_bMessageFilesReinitialised) {
        gLocalDB->ReinitMessageFiles(slot);
        gApp.m_bMessageFilesReinitialised = 1;
    }
    // Read after the files may have been reinitialised, so the start reflects what is stored now.
    // If it comes to 0, SendMessageDownloadRequest starts from the session's mark.
    int32_t start[2] = {0, 0};
    if (market == 0)
        gLocalDB->GetLastIntSeqNo(start, slot);
    else if (gApp.m_bMultiPartDownload)
        gLocalDB->GetLastSeqNo(start, 1, slot);
    else
        gLocalDB->GetLastSeqNoForDwnloadReq(start, slot);
    SendMessageDownloadRequest(MessageDownload::Sequence(start), 1, market);
    return 1;
}

void CMessageServer::SendMessageDownloadRequest(uint64_t start, int stream, int market) {
    // The market is used as an index unchecked, so callers must pass a valid one, as
    // RequestMessageDownload does.
    CMarketSession& session = gApp.m_Sessions[market];
    if (start == 0) start = session.m_nMsgSeqMark;
    // The download starts over: every part is to come, and its records are stored under the
    // message lock until it ends.
    session.m_bDownloadComplete = 0;
    // At least one part is counted, even when the session gives 0.
    if (market == kMarketCD)
        gApp.m_nDownloadPartCounter = std::max<short>(1, session.m_nDownloadParts);
    gApp.m_bMessageLocking = 1;
    // The stream number goes into the request only for a multi-part download; otherwise it is 0.
    m_Sender.Send(GetSafeHwnd(), market,
                  MessageDownload::BuildRequest(start, gApp.m_bMultiPartDownload ? stream : 0));

    const QString line = QStringLiteral("%1 %2 %3")
                             .arg(CAppData::GetMarketName(market))
                             .arg(QLatin1Char('-'))
                             .arg(QLatin1String(kDownloadText));
    for (int i = 0; i < 2; ++i)
        if (auto* window = dynamic_cast<CMessageWindow*>(CMDIChildView::InSlot(kWndMessage, i)))
            window->ShowDownloadLine(line, market);
    // Until this is set again for the current market, OnMessageText drops the texts it receives.
    session.m_bMessageAreaReady = 0;
    // Set after the windows have their download line: CMessageWindow::ClearLines returns early
    // while this flag is set, so the old lines would stay around the notice.
    gApp.m_bMsgDownload = 1;
}

win::LRESULT CMessageServer::OnMessageRecords(win::WPARAM wParam, win::LPARAM lParam) {
    MessageRecordRun run = TakeAnswerRun<MessageRecordRun>(wParam, lParam);
    // A market without a formatter yields null, which differs from m_pFormatter, so its records
    // leave the run.
    std::erase_if(run, [this](const ShownRecord& shown) {
        return GetFormatter(shown.block.market) != m_pFormatter.get();
    });
    m_pFormatter->ShowMessageRecords(run);
    return 0;
}

win::LRESULT CMessageServer::OnMessageText(win::WPARAM wParam, win::LPARAM lParam) {
    uint8_t* data = nullptr;
    const int current = gApp.m_nCurrentMarket;
    if (lParam && gHandler.LockMessageBuffer(lParam, &data, CGlobalHandler::PoolBlock) &&
        current >= 0 && current < kNumMarkets && gApp.m_Sessions[current].m_bMessageAreaReady) {
        const int size = BlockOf(lParam)->blockSize;
        // The length comes from the high word of wParam but is capped by the block: 300 stated for
        // a block of 200 reads at most 200 bytes, and strnlen stops sooner at a NUL.
        const int length = std::min<int>(int(win::HIWORD(wParam)), size);
        const auto* text = reinterpret_cast<const char*>(data);
        const QByteArrayView view(text, qsizetype(strnlen(text, size_t(std::max(0, length)))));
        CMessageFormatter* formatter = nullptr;
        // A marked text goes to the current market's formatter in store mode 2. Otherwise the low
        // byte of wParam names the market: 1 finds the formatter, 0 finds none and the text is
        // dropped.
        if (wParam & MessageText::kCurrentMarketMark) {
            formatter = GetFormatter(current);
            if (formatter) formatter->SetStoreMode(2);
        } else {
            formatter = GetFormatter(int(wParam & 0xFF));
        }
        if (formatter) formatter->ShowText(view, wParam);
    }
    // Done on every path, so a block whose text was dropped goes back to the pool too.
    if (lParam) gHandler.FreeMessageBuffer(lParam, CGlobalHandler::PoolBlock);
    return 0;
}
