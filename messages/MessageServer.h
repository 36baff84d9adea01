#pragma once

// CMessageServer: the hidden hub of the message area (window kind 19). It owns the formatter of
// the currency-derivatives market and the two online filters, takes the records of stored
// host messages (a run per stored group) and the free texts of other parts (1229) and has the formatter show them in
// the message windows, and at logon asks the host for the messages the user missed (the
// message-area download, 7000).

#include "messages/MessageDownload.h"
#include "shell/CommandTargets.h"
#include "shell/MDIChildView.h"

#include <array>
#include <memory>

class CMessageFormatter;
class COnlineFilterDlg;

class CMessageServer : public CMDIChildView, public COnlineFilterHost {
    Q_OBJECT
public:
    static const ViewClass kClass;
    static constexpr const char* kDownloadText = "Message Area Download In Progress";

    // The message windows must exist: the formatter takes their handles.
    CMessageServer();
    ~CMessageServer() override;

    // The server of the window-kind table; null when there is none. The relay's maker asks
    // from worker thread 3 while the GUI thread, which made the server, waits for the relay.
    static CMessageServer* Find();
    // The formatter of a market: only market 1 has one.
    CMessageFormatter* GetFormatter(int market) const;
    // Filter 0 belongs to the first message window, filter 1 to the second.
    COnlineFilterDlg* Filter(int index) const;
    // Opens the filter of a message window as a modal dialog.
    void RunOnlineFilter(int messageWindow) override;
    void SaveOnlineFilters(int market) const override;

    // 1250 (0, 0), posted once the logon is far enough on: the message-area download of the
    // current market.
    int ShowView(int mode, const void* record) override;
    int RequestMessageDownload();
    // Posts the request of a download part (stream) from start (the session's message
    // sequence when 0) and shows the download line in the message windows; a request that
    // cannot be posted is posted again until it goes.
    void SendMessageDownloadRequest(uint64_t start, int stream, int market);
    bool DownloadRequestPending() const { return m_Sender.Pending(); }

private:
    win::LRESULT OnMessageRecords(win::WPARAM wParam, win::LPARAM lParam);
    win::LRESULT OnMessageText(win::WPARAM wParam, win::LPARAM lParam);

    std::array<std::unique_ptr<COnlineFilterDlg>, 2> m_Filters;
    std::unique_ptr<CMessageFormatter> m_pFormatter; // market 1's
    CDownloadRequestSender m_Sender;
};
