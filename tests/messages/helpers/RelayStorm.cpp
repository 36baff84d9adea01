// Child process of the relay kill test: enters the orders of the storm into the individual
// database "User7" below the database root, then feeds their trade confirmations to the reply
// relay as the network window posts them, a few at a time from a thread of its own (about as
// fast as the relay takes them), so that the relay takes them in its own groups. A window of the
// trade log's kind prints "<fill number>" for each confirmation the relay passes on to it (once its
// group is committed), until the process is killed.
//
//   zova-messages-helper <database root>

#include "tests/messages/RelayStorm.h"
#include "localdb/LocalDB.h"
#include "localdb/ThreadTasks.h"
#include "messages/MessageFormatter.h"
#include "messages/ReplyRelayWnd.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/MsgTarget.h"
#include "services/GlobalHandler.h"
#include "services/LogAnswers.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/WindowKinds.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

constexpr int kMarket = CReplyDispatcher::kMarket;
constexpr int kRelaySlot = 3;
constexpr int kFeedAtOnce = 25; // confirmations posted together, then a pause

// The storm's own trade log: what the relay passes on to it is shown, so acknowledged.
class ShownLog : public win::CMsgTarget {
public:
    ShownLog() {
        OnMessage(Msg::LogAnswers, [](win::WPARAM w, win::LPARAM l) {
            for (const QByteArray& message : TakeLogAnswers(w, l)) {
                TradeMessage fill;
                if (message.size() < qsizetype(sizeof fill)) continue;
                std::memcpy(&fill, message.constData(), sizeof fill);
                std::printf("%d\n", FromWire(fill.lFillNumber));
            }
            std::fflush(stdout);
            return win::LRESULT(0);
        });
    }
};

// A fill as the network window posts it to the relay: header in local order, the host's message
// sequence (the fill number, most significant byte first) and the reply stream.
QByteArray Posted(TradeMessage fill) {
    const int32_t number = FromWire(fill.lFillNumber);
    fill.header.logTime = 86400 + number;
    for (int i = 0; i < 8; ++i)
        fill.header.reserved2[i] = char(uint64_t(number) >> (8 * (7 - i)));
    QByteArray message(reinterpret_cast<const char*>(&fill), sizeof fill);
    message[37] = char(1);
    return message;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    QCoreApplication app(argc, argv);
    SetThreadTasksLookup([] {
        thread_local DbThreadTasks tasks;
        return &tasks;
    });
    gLocalDB = new CLocalDB;
    if (gLocalDB->InitTransactionFileService(argv[1]) != 0 ||
        gLocalDB->OpenDatabase("", "", 0, "User7", "s", "relay", "", TradeStorm::kSlot, nullptr) !=
            0)
        return 3;
    for (int order = 1; order <= RelayStorm::kOrders; ++order)
        if (gLocalDB->StoreOrderState(RelayStorm::Entered(order), TradeStorm::kSlot) != 0) return 4;
    CMarketSession& session = gApp.m_Sessions[kMarket];
    session.m_bLoggedOn = 1;
    session.m_bDownloadComplete = 1;
    session.m_bMessageAreaReady = 1;
    gApp.SetThreadSlot(kRelaySlot, win::GetCurrentThreadId());
    gApp.m_bIndividualDbOpen[kRelaySlot][kMarket] = 1;

    CMessageFormatter formatter(nullptr);
    win::Final<CReplyRelayWnd> relay(&formatter);
    relay.CreateHandle();
    win::Final<ShownLog> log;
    log.CreateHandle();
    gApp.m_WindowKinds.Register(kWndPrevTradesVList, &log);
    std::printf("ready\n");
    std::fflush(stdout);

    const win::HWND to = relay.GetSafeHwnd();
    std::thread feeder([to] {
        for (int32_t n = 1;; ++n) {
            const QByteArray message = Posted(RelayStorm::Fill(n));
            BlockDescriptor* copy =
                gHandler.CopyToMessageBuffer(message.constData(), int(message.size()));
            if (copy)
                win::PostMessage(to, Msg::HostMessage,
                                 win::WPARAM(kMarket << 8) | win::WPARAM(kMarket),
                                 win::LPARAM(copy));
            if (n % kFeedAtOnce == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    feeder.detach(); // it runs until the process is killed
    return app.exec();
}
