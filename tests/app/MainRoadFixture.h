// The fixture of the whole-program road tests: the program as main() puts it together and the
// exchange simulator as the README's run command starts it, on this test's ports; the dealer
// logs on through the logon window. A grab of the main frame at each step is saved under
// $ZOVA_GRAB_DIR when it is set.

#pragma once

#include "app/Program.h"
#include "controls/GEdit.h"
#include "controls/GGrid.h"
#include "depth/MBAWnd.h"
#include "depth/MBP.h"
#include "inquiry/OutstandingOrdersInq.h"
#include "localdb/DbFileGroups.h"
#include "localdb/LocalDB.h"
#include "localdb/MarketInfoRecords.h"
#include "localdb/OrderTradeRecords.h"
#include "localdb/SecurityRecords.h"
#include "marketwatch/MarketWatch.h"
#include "marketwatch/MarketWatchDefs.h"
#include "messages/MessageWindow.h"
#include "orderbook/VListWnd.h"
#include "orders/OrderSteps.h"
#include "orders/OrderWindow.h"
#include "platform/fs/Drives.h"
#include "platform/win/Keys.h"
#include "platform/win/MessageBox.h"
#include "printing/PrintView.h"
#include "protocol/FieldText.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/CommandIds.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/Logon.h"
#include "shell/MDIChild.h"
#include "shell/MDIChildView.h"
#include "shell/RegistryKey.h"
#include "shell/TraderApp.h"
#include "shell/UploadProcessDlg.h"
#include "shell/UserTypes.h"
#include "shell/WindowKinds.h"
#include "shell/ZOVAMain.h"
#include "tests/comm/FreePort.h"
#include "tests/hostsim/ScenarioFiles.h"
#include "tests/localdb/HandlerContracts.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/shell/AppServicesTestSupport.h"
#include "tests/shell/AppStateTestSupport.h"
#include "tests/support/Sandbox.h"
#include "tests/support/SourceTree.h"
#include "tools/hostsim/HostSimulator.h"
#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>

namespace roadtest {

inline const QString kProduct = QStringLiteral("SOFTWARE\\QXEIL\\ZovaCD-PLW");
inline const QString kAppSettings = kProduct + QStringLiteral("\\Application Settings");
inline const QHostAddress kGroup(QStringLiteral("239.255.10.41"));
constexpr int32_t kRoadFuture = 1001;        // the simulator's first contract
constexpr char kX25Broadcast[] = "40030001"; // the run command's X.25 address of the broadcast
constexpr int kRoadStream = 6;               // the stream of the market's pictures
// The market's picture of the future, standing still: a lot to buy at 82.3475 and a lot to sell
// at 82.3525, last traded at 82.3500.
constexpr char kRoadBid[] = "82.3475";
constexpr char kRoadOffer[] = "82.3525";

inline void SetValue(const QString& path, const QString& name, const QString& text) {
    CRegistryKey key;
    ASSERT_TRUE(key.Open(zreg::HKEY_CURRENT_USER, path, QString(), true));
    ASSERT_TRUE(key.WriteString(name, text));
}

class MainRoadTest : public Sandbox {
protected:
    void SetUp() override {
        Sandbox::SetUp();
        oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        const QString runtime = root() + QStringLiteral("/runtime");
        ASSERT_TRUE(QDir().mkpath(runtime));
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
        boxes = std::make_unique<win::CMessageBoxResponder>();

        // The simulator as the run command starts it, its market standing still at the prices
        // it opens with.
        Scenario exchange = LoadExchange();
        for (SimMoves& moves : exchange.moves)
            moves.intervalMs = 0;
        sim.Load(exchange);
        QString error;
        auto logon = std::make_unique<SimLogon>();
        ASSERT_TRUE(logon->LoadFile(SourcePath("tools/hostsim/logon/logon.txt"), &error))
            << error.toStdString();
        sim.SetLogon(std::move(logon));
        ASSERT_TRUE(sim.OpenMarket(QString(), &error)) << error.toStdString();
        ASSERT_TRUE(sim.Listen());
        // The XOT peer: the report channel is an X.25 call.
        ASSERT_TRUE(sim.ListenXot());
        broadcastPort = nettest::FreeUdpPort().setting;

        // The settings the run command writes for a new user, on this test's ports.
        SetValue(kProduct, QStringLiteral("DefaultMarket"), QStringLiteral("CD"));
        SetValue(kAppSettings, QStringLiteral("CDDefault"), QStringLiteral("Simulator"));
        const QString config = kAppSettings + QStringLiteral("\\Simulator");
        const std::pair<const char*, QString> values[] = {
            {"Market", QStringLiteral("CD")},
            {"KeyBoard", QStringLiteral("IBM PS/2")},
            {"LocalAddress", QStringLiteral("40010001")},
            {"LocalIPAddress", QStringLiteral("127.0.0.1")},
            {"LogDrive", QStringLiteral("D")},
            {"ReportDrive", QStringLiteral("D")},
            {"InteractiveProtocol", QStringLiteral("TCP")},
            {"InteractiveAddress", QStringLiteral("40020001")},
            {"InteractiveCallData", QStringLiteral("ZOVA_CD")},
            {"EiconServerName", QStringLiteral("127.0.0.1:%1").arg(sim.XotPort())},
            {"Interactive IP Address", QStringLiteral("127.0.0.1")},
            {"Interactive TCP Port", QString::number(sim.InteractivePort())},
            {"PrimaryMarketProtocol", QStringLiteral("UDP")},
            {"PrimaryMarketAddressUDP", kGroup.toString()},
            {"PrimaryMarketCallDataUDP", broadcastPort},
            {"SecondaryMarketProtocol", QStringLiteral("UDP")},
            {"SecondaryMarketAddressUDP", kGroup.toString()},
            {"SecondaryMarketCallDataUDP", broadcastPort},
        };
        for (const auto& [name, value] : values)
            SetValue(config, QLatin1String(name), value);
        if (x25Links) {
            // Both channels over X.25, called through the simulator's XOT peer.
            sim.SetX25Broadcast(kX25Broadcast);
            const std::pair<const char*, QString> x25[] = {
                {"InteractiveProtocol", QStringLiteral("X25")},
                {"PrimaryMarketProtocol", QStringLiteral("X25")},
                {"PrimaryMarketAddressX25", QLatin1String(kX25Broadcast)},
                {"PrimaryMarketCallDataX25", QStringLiteral("CD")},
                {"SecondaryMarketProtocol", QStringLiteral("X25")},
                {"SecondaryMarketAddressX25", QLatin1String(kX25Broadcast)},
                {"SecondaryMarketCallDataX25", QStringLiteral("CD")},
            };
            for (const auto& [name, value] : x25)
                SetValue(config, QLatin1String(name), value);
        }
        // The dealer made his self-trade-prevention choice at an earlier logon, and confirms
        // each order with the right-hand Ctrl.
        const QString dealer = kProduct + QStringLiteral("\\User Settings\\CD\\1001");
        SetValue(dealer, QStringLiteral("STP Default Value"), QStringLiteral("0"));
        SetValue(dealer, QStringLiteral("OrderConfirmation"), QStringLiteral("1"));
        InstallDatabaseSchemas();

        // What main() does; the keys the order window reads are tracked as the program's are.
        win::InstallKeyStateTracker();
        InstallProgramWindows();
        m_bHadLocalDB = gLocalDB != nullptr;
        app = std::make_unique<CTraderApp>();
        ASSERT_TRUE(app->InitInstance());
        InstallProgramServices(*app);
        ASSERT_TRUE(wintest::PumpUntil(
            [] { return CMDIChildView::InSlot(kWndLogon, 0) != nullptr; }, 20000));
    }
    void TearDown() override {
        // The logon entered the local database's contracts into the handler's maps.
        if (gLocalDB) handlerContracts.ForgetStoredContracts();
        handlerContracts.GiveBack();
        RemoveProgramServices();
        // The main thread's databases close as the program closes them, their open flags with
        // them: the next start's logon opens its own.
        gApp.CloseIndividualDatabase(kMarketCD);
        gApp.CloseCommonDatabase();
        gHandlerShell.m_bCommonRestoreTried = 0;
        gApp.m_bMessageFilesReinitialised = 0;
        gApp.m_bDebarredClients = 0;
        if (app) app->ExitInstance();
        app.reset();
        GiveBackAppServices();
        // The local-database object the application made lives on past it, and the start left
        // its transaction-file service running (the main frame's close stops it): given back.
        if (!m_bHadLocalDB && gLocalDB) {
            gLocalDB->TermTransactionFileService();
            delete gLocalDB;
            gLocalDB = nullptr;
        }
        boxes.reset();
        RestoreEnv("XDG_RUNTIME_DIR", oldRuntime);
        Sandbox::TearDown();
    }

    // The schemas an installation puts in the database folder of drive D (there already when an
    // earlier start of the program in this test's folders installed them).
    static void InstallDatabaseSchemas() {
        const QString root = zfs::NativePath(QStringLiteral("D:\\ZOVACDDB-PLW"));
        const std::pair<QString, const char*> schemas[] = {
            {root + QLatin1Char('/') + QLatin1String(DbFiles::kCommonDbName),
             DbFiles::kCommonSchema},
            {root + QStringLiteral("/INITIAL"), DbFiles::kIndividualSchema}};
        for (const auto& [folder, schema] : schemas) {
            ASSERT_TRUE(QDir().mkpath(folder));
            const QString installed = folder + QLatin1Char('/') + schema;
            ASSERT_TRUE(
                QFile::exists(installed) ||
                QFile::copy(SourcePath("resources/db/") + QLatin1String(schema), installed));
        }
    }

    void Grab(const char* name) {
        const QImage image = app->MainFrame()->grab().toImage();
        EXPECT_FALSE(image.isNull()) << name;
        SaveGrab(image, name);
    }
    // A key pressed and let go in a widget, and what it posted delivered.
    static void Key(QWidget* to, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier,
                    quint32 scan = 0) {
        wintest::PressAndRelease(to, key, mods, scan);
        wintest::DeliverPosted();
    }

    // The main road from the logon window, or from the upload of the master files before it.
    enum class Start { Logon, Upload };
    void Run(Start start);
    // The master files the run command puts on drive D, loaded with the logon window's Upload
    // before the first logon.
    void UploadMasterFiles(CLogon* logon) {
        for (const QString& name : QDir(SourcePath("tools/hostsim/master")).entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(SourcePath("tools/hostsim/master/") + name,
                                    zfs::NativePath(QStringLiteral("D:\\") + name)));
        static_cast<QAbstractButton*>(logon->GetInput(CLogon::kUploadButton))->click();
        ASSERT_EQ(logon->StatusText(), "Upload Completed Successfully")
            << logon->UploadDialog().Status().toStdString();
    }
    // A user (the dealer unless named) logs on through the logon window; the day's messages are
    // downloaded.
    void LogOn(CLogon* logon, const char* user = "1001", const char* password = "Dealer#1");
    // The future's row put in the logon's market watch, as its row entry puts a typed contract.
    CGGrid* AddFutureRow();
    // The future's row in the logon's market watch, selected, in the active main frame.
    CGGrid* SelectFutureRow() {
        CGGrid* grid = AddFutureRow();
        if (!grid) return nullptr;
        app->MainFrame()->activateWindow();
        if (!wintest::PumpUntil([this] { return QApplication::activeWindow() == app->MainFrame(); },
                                10000))
            return nullptr;
        grid->SelectRow(0, 1);
        grid->setFocus();
        return grid;
    }
    // How many requests of `code` the exchange took.
    int Requests(int code) const {
        int count = 0;
        for (const SimRequest& r : sim.Requests())
            count += r.code == code ? 1 : 0;
        return count;
    }
    // The market-by-price window that F6 on the future's row opens.
    void OpenDepth();
    // The exchange broadcasts its picture of the future until the row (the first of the grid)
    // shows its sell price.
    void BroadcastPicture(CGGrid* grid);

    // Each test is a fresh start of the program: the application data's session state and the
    // contracts its logon entered are given back.
    KeptAppState keptState;
    HandlerContracts handlerContracts;
    QByteArray oldRuntime;
    // The guards only end a test that hangs: a loaded machine (CI's under load ~35) takes
    // minutes over a start and a logon that take seconds alone, within CTest's 600 s.
    wintest::Watchdog watchdog{"the main road", std::chrono::seconds(540)};
    std::unique_ptr<win::CMessageBoxResponder> boxes;
    CHostSimulator sim;
    // The profile's links: the run command's (interactive over TCP, broadcast over UDP), or, when
    // a test sets this before its start, both over X.25.
    bool x25Links = false;
    QString broadcastPort;
    std::unique_ptr<CTraderApp> app;
    bool m_bHadLocalDB = false;
    CMarketSession& session = gApp.m_Sessions[kMarketCD];
};

inline void MainRoadTest::LogOn(CLogon* logon, const char* user, const char* password) {
    const std::pair<int, const char*> typed[] = {{CLogonForm::kUserIdField, user},
                                                 {CLogonForm::kMemberIdField, "ZOVA1"},
                                                 {CLogonForm::kPasswordField, password}};
    for (const auto& [field, text] : typed) {
        auto* edit = static_cast<QLineEdit*>(logon->GetInput(field));
        edit->setFocus();
        edit->setText(QLatin1String(text));
    }
    Grab("1-logon.png");
    static_cast<QAbstractButton*>(logon->GetInput(CLogon::kConfirmButton))->click();
    ASSERT_TRUE(wintest::PumpUntil(
        [this] { return session.m_bLoggedOn == 1 && session.m_bDownloadComplete == 1; }, 240000))
        << logon->StatusText().toStdString();
}

inline void MainRoadTest::BroadcastPicture(CGGrid* grid) {
    const std::optional<SimWire::SimPicture> future = sim.Market().Picture(kRoadFuture);
    ASSERT_TRUE(future.has_value());
    const SimDatagram picture{
        0, kRoadStream, {SimRecord{SimMessage{SimWire::MarketPictures({*future})}, true}}};
    // Over X.25 the datagrams go to the broadcast circuit the program called.
    if (!x25Links) {
        ASSERT_TRUE(sim.StartBroadcast(kGroup, broadcastPort));
    }
    QElapsedTimer sent;
    ASSERT_TRUE(wintest::PumpUntil(
        [&] {
            // Sent again now and then: a datagram may be lost.
            if (!sent.isValid() || sent.hasExpired(200)) {
                sim.SendDatagram(picture);
                sent.start();
            }
            return grid->GetItemText(0, MW::Col::SellPrice) == kRoadOffer;
        },
        20000));
    // The store writes the picture, and the status it carries, a moment after the window shows
    // it: wait for that, so that what a test then writes to the contract stays.
    ASSERT_TRUE(wintest::PumpUntil(
        [&] {
            MktInfoRecord stored{};
            return gLocalDB->GetMBOInfo(kRoadFuture, MktInfoBook::Key(1), &stored) == 0 &&
                   stored.lastTradedPrice == future->ltp;
        },
        20000));
}

inline CGGrid* MainRoadTest::AddFutureRow() {
    auto* watch = dynamic_cast<CMarketWatch*>(CMDIChildView::InSlot(kWndMarketWatch, 0));
    ContractRecord future{};
    if (!watch || gLocalDB->GetSecRecordByToken(kRoadFuture, &future) != 0 ||
        watch->AddContractRow(ContractKeyOf(future), 0, 0, 1, 0, nullptr) != 0)
        return nullptr;
    return watch->GetGrid();
}

} // namespace roadtest
