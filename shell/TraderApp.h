#pragma once

// CTraderApp: the application object. It decides the order in which the long-lived objects come
// and go, keeps the program to one running instance, installs the crash report, installs into
// the engine folders what the shell owns (paths, the clock, each thread's database tasks),
// creates the main frame, and on the very first start (no stored settings) runs the System
// Configuration sheet instead of the main window.

#include "localdb/ThreadTasks.h"
#include "platform/win/MsgTarget.h"

#include <QObject>
#include <QString>

#include <memory>

class CZOVAMain;
class CThreadWnd;

class CTraderApp : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kMutexName = "DCAVOZWLP";
    static constexpr const char* kAlreadyRunning = "APPLICATION ALREADY RUNNING";
    static constexpr const char* kCrashFileName = "ZOVACDCrash_%d.dmp";
    static constexpr int kNoSpreadSide = 4;

    // Makes the shared local-database object (once per process) and the main thread's window.
    CTraderApp();
    ~CTraderApp() override;

    // True when the main frame was created and shown; false ends the program.
    bool InitInstance();
    // After the main frame's run (or a false InitInstance): the frame and the clock go; 0.
    int ExitInstance();

    // The folder crash reports go to: the data drive's database folder of the default
    // configuration ("D:\ZOVACDDB-PLW\"), or ".\" when the settings do not name one.
    static QString GetCrashDumpFolder();

    // Runs the System Configuration sheet modally on a page, owned by the main frame.
    void RunSystemConfiguration(int page);

    CZOVAMain* MainFrame() const { return m_pMainFrame.get(); }
    DbThreadTasks& MainThreadTasks() { return m_Tasks; }

    int m_nPendingSpreadSide = kNoSpreadSide;

    // --- order-entry commands (orders/TraderAppOrders.cpp, with the order launcher) ---
    // Each asks the window the command starts from to fill an order preset and has the order
    // launcher open the window of the operation; an inquiry or book window that carries out the
    // operation itself gets the command instead.
    void OnBuyOrderEntry();
    void OnSellOrderEntry();
    // 0 when the option chain is not active (the caller goes on), else 1.
    int BuyFromOptionChain();
    int SellFromOptionChain();
    void OnSpreadOrder();
    int SpreadFromOptionChain();
    void SpreadFromMarketWatch();
    void OnOrderModification();
    void OnOrderCancellation();
    void OnQuickOrderCancellation();
    void OnTradeModification();
    void OnTradeCancellation();
    void OnOrderStatus();
    void OnSpreadOrderStatus();
    // Runs the order-entry command of the id; false for any other id.
    bool OnOrderCommand(int id);

protected:
    // Every event of the main thread passes the main frame's idle watch while the current
    // market's idle time-out is set.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void InstallServices();

    std::unique_ptr<CZOVAMain> m_pMainFrame;
    std::unique_ptr<win::CMsgTarget> m_pThreadWnd; // the main thread's window (slot 0)
    DbThreadTasks m_Tasks;                         // the main thread's database tasks
};
