#pragma once

// Helpers of the link and network-window tests: a site that stands for the application data,
// windows on the test thread that record what reaches them, a send-error dialog that records
// its showing and can be cancelled, and a worker thread that hosts the network windows.

#include "comm/NetworkSite.h"
#include "comm/SendErrorDialog.h"
#include "comm/TxRoute.h"
#include "platform/win/MessageBox.h"
#include "platform/win/MessageQueue.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/support/TextPrinter.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <ostream>
#include <vector>


namespace nettest {

// The application data as the network windows see it: windows by kind, session flags, and a
// trace of the logoff steps taken.
class Site : public CNetworkSite {
public:
    void Add(int kind, win::HWND hwnd) {
        std::lock_guard lock(m_mutex);
        m_kinds[kind].push_back(hwnd);
    }
    int KindWindows(int kind, win::HWND* out) const override {
        std::lock_guard lock(m_mutex);
        const auto it = m_kinds.find(kind);
        if (it == m_kinds.end()) return 0;
        std::copy(it->second.begin(), it->second.end(), out);
        return int(it->second.size());
    }
    QString MarketName(int market) const override {
        return market == 1 ? QStringLiteral("CD") : QString();
    }
    bool IsLoggedOn(int market) const override { return loggedOn[market]; }
    int LoggedOnCount() const override { return int(loggedOn[0]) + int(loggedOn[1]); }
    bool IsDownloadComplete(int market) const override { return downloaded[market]; }
    bool IsBroadcastSuspended() const override { return suspended; }
    void SetNetworkError(bool on) override { Step(on ? "error on" : "error off"); }
    void SaveUserSettings(int market) override { Step("save", market); }
    void MarketLoggedOff(int market) override { Step("logged off", market); }
    void ClearLoggedOn(int market) override {
        loggedOn[market] = false;
        Step("clear", market);
    }
    void RefreshSecurityList() override { Step("refresh"); }
    void ClearSessionEntries() override { Step("entries"); }

    QStringList Steps() const {
        std::lock_guard lock(m_mutex);
        return m_steps;
    }

    std::atomic<bool> loggedOn[2] = {false, false};
    std::atomic<bool> downloaded[2] = {false, false};
    std::atomic<bool> suspended{false};

private:
    void Step(const char* what, int market = -1) {
        std::lock_guard lock(m_mutex);
        m_steps << (market < 0 ? QString::fromLatin1(what)
                               : QStringLiteral("%1 %2").arg(QLatin1String(what)).arg(market));
    }
    mutable std::mutex m_mutex; // guards the members below
    std::map<int, std::vector<win::HWND>> m_kinds;
    QStringList m_steps;
};

// One message as a recording window received it; the data of a message block is copied out
// and the block given back.
struct Received {
    win::UINT message = 0;
    win::WPARAM wParam = 0;
    win::LPARAM lParam = 0;
    QByteArray data;

    win::WORD Word() const { return win::LOWORD(wParam); }
    int Code() const {
        int16_t code = 0;
        std::memcpy(&code, data.constData() + 10, 2);
        return code;
    }
};

// A window on the test thread that records the messages of the network windows.
class Recorder {
public:
    Recorder() {
        for (const win::UINT message : {Msg::HostMessage, Msg::StatusText})
            m_target.OnMessage(message, [this, message](win::WPARAM w, win::LPARAM l) {
                uint8_t* data = nullptr;
                gHandler.LockMessageBuffer(l, &data, CGlobalHandler::PoolBlock);
                m_received.push_back(
                    {message, w, 0, QByteArray(reinterpret_cast<char*>(data), win::HIWORD(w))});
                gHandler.FreeMessageBuffer(l, CGlobalHandler::PoolBlock);
                return 0;
            });
        for (const win::UINT message : {Msg::SessionReset, Msg::SessionEnded, Msg::StartupReady,
                                        Msg::InvitationNotice, Msg::PicturesWaiting,
                                        Msg::ReportFinished})
            m_target.OnMessage(message, [this, message](win::WPARAM w, win::LPARAM l) {
                m_received.push_back({message, w, l, {}});
                return 0;
            });
        m_target.CreateHandle();
    }
    win::HWND Hwnd() const { return m_target.GetSafeHwnd(); }
    win::CMsgTarget* Window() { return &m_target; }
    std::vector<Received> Of(win::UINT message) const {
        std::vector<Received> out;
        for (const Received& r : m_received)
            if (r.message == message) out.push_back(r);
        return out;
    }
    std::vector<win::UINT> Messages() const {
        std::vector<win::UINT> out;
        for (const Received& r : m_received)
            out.push_back(r.message);
        return out;
    }
    size_t Count(win::UINT message) const { return Of(message).size(); }

private:
    wintest::Target m_target;
    std::vector<Received> m_received; // the test thread only
};

// A send-error dialog that records its showing and closing and is cancelled on request.
class Dialogs : public CSendErrorDialogPresenter {
public:
    void Show(win::HWND notify, win::UINT message, win::WPARAM ticket) override {
        std::lock_guard lock(m_mutex);
        m_notify = notify;
        m_message = message;
        m_open.push_back(ticket);
        ++shown;
    }
    void Close(win::WPARAM ticket) override {
        std::lock_guard lock(m_mutex);
        std::erase(m_open, ticket);
        ++closed;
    }
    int Open() const {
        std::lock_guard lock(m_mutex);
        return int(m_open.size());
    }
    // The user presses Cancel in the dialog shown last.
    void Cancel() {
        std::lock_guard lock(m_mutex);
        if (m_open.empty()) return;
        const win::WPARAM ticket = m_open.back();
        m_open.pop_back();
        win::PostMessage(m_notify, m_message, ticket, 0);
    }
    std::atomic<int> shown{0};
    std::atomic<int> closed{0};

private:
    mutable std::mutex m_mutex; // guards the members below
    win::HWND m_notify = 0;
    win::UINT m_message = 0;
    std::vector<win::WPARAM> m_open;
};

// Routing tables for tests: entries {code, kind}, placed in the table of the kind.
class Routes {
public:
    Routes(std::initializer_list<std::pair<int16_t, int>> routes) {
        for (const auto& route : routes) {
            const int16_t code = route.first;
            const int kind = route.second;
            auto& table = m_tables[size_t(kind / TxRouteTables::kKindsPerTable)];
            const uint32_t bit = 1u << (kind % TxRouteTables::kKindsPerTable + 1);
            auto it = std::find_if(table.begin(), table.end(),
                                   [code](const TxRouteEntry& e) { return e.nTransCode == code; });
            if (it == table.end())
                table.push_back({code, bit, 1});
            else
                it->nKindMask |= bit;
        }
        for (auto& table : m_tables)
            std::sort(table.begin(), table.end(), [](const TxRouteEntry& a, const TxRouteEntry& b) {
                return a.nTransCode < b.nTransCode;
            });
    }
    void Disable(int16_t code) {
        for (auto& table : m_tables)
            for (TxRouteEntry& e : table)
                if (e.nTransCode == code) e.bEnabled = 0;
    }
    TxRouteTables Tables() const {
        TxRouteTables t;
        for (size_t i = 0; i < m_tables.size(); ++i)
            t.tables[i] = m_tables[i];
        return t;
    }

private:
    std::array<std::vector<TxRouteEntry>, TxRouteTables::kTables> m_tables;
};

// A host message of `length` bytes with its header in local order: code, error and length.
inline QByteArray LocalMessage(int code, int length = 62, int error = 0) {
    QByteArray m(length, '\0');
    const int16_t c = int16_t(code), e = int16_t(error), l = int16_t(length);
    std::memcpy(m.data() + 10, &c, 2);
    std::memcpy(m.data() + 12, &e, 2);
    std::memcpy(m.data() + 38, &l, 2);
    for (int i = 40; i < length; ++i)
        m[i] = char('a' + i % 26);
    return m;
}

inline QStringList BoxTexts(const win::CMessageBoxResponder& boxes) {
    QStringList texts;
    for (const win::MessageBoxRecord& box : boxes.Boxes())
        texts << box.text;
    return texts;
}

} // namespace nettest
