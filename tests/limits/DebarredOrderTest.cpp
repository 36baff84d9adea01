// A debarred client end to end: the first client added in the Debarred Client Master sets the
// application's flag, and an order for that account is refused at the order window (65320)
// with nothing sent on the interactive link to the exchange; an order for another client goes.

#include "comm/InteractiveNetworkWnd.h"
#include "controls/GEdit.h"
#include "controls/GLabel.h"
#include "limits/DebarredClientDlg.h"
#include "localdb/DbFileGroups.h"
#include "localdb/ThreadTasks.h"
#include "orders/OrderWindow.h"
#include "platform/win/DialogItems.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "shell/MDIChild.h"
#include "shell/WindowCreator.h"
#include "shell/WindowKinds.h"
#include "tests/orders/OrderLink.h"
#include "tests/orders/OrderStepsFixture.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/support/SourceTree.h"
#include "tools/hostsim/HostSimulator.h"

#include <QDir>
#include <QPushButton>

namespace {

class DebarredOrderTest : public OrderStepsFixture {
protected:
    void SetUp() override {
        OrderStepsFixture::SetUp();
        // The common database, where the debarred clients are kept, on the test's drive D.
        const QString root = drivesRoot() + QStringLiteral("/D/ZOVACDDB-PLW");
        const QString folder = root + '/' + DbFiles::kCommonDbName;
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::copy(SourcePath("resources/db/") + DbFiles::kCommonSchema,
                                folder + '/' + DbFiles::kCommonDbName + ".dbd"));
        SetThreadTasksLookup([] {
            thread_local DbThreadTasks tasks;
            return &tasks;
        });
        ASSERT_EQ(db->InitTransactionFileService(root.toLocal8Bit().constData()), 0);
        ASSERT_EQ(db->OpenDatabase("", "", 0, DbFiles::kCommonDbName, "s", "e2e", "", -1, nullptr),
                  0);
        gApp.InstallLocalDbInputs();
        gApp.m_bDebarredClients = 0;

        gApp.m_bOrderConfirmation = 1;
        MakeOrderWindow(&CWindowCreator::CreateOrderWindow, kWndOrder);
        if (HasFatalFailure()) return;
        gApp.m_Sessions[kMarketCD].m_bDownloadComplete = 1;

        // The exchange, and the market's interactive link to it in a worker thread.
        QObject::connect(&sim, &CHostSimulator::requestReceived,
                         [this](int code) { received.push_back(code); });
        StartOrderLink(sim, networkThread, network, counter);
    }
    void TearDown() override {
        StopOrderLink(networkThread, network);
        CWindowCreator::SetViewClass(kWndOrder, nullptr);
        for (DbTaskBlock& b : CurrentThreadTasks()->blocks)
            if (b.task) db->CloseDatabase(0, &b);
        db->TermTransactionFileService();
        SetThreadTasksLookup({});
        LocalDbShell::SetInputs({});
        gApp.m_bDebarredClients = 0;
        OrderStepsFixture::TearDown();
    }

    // F1 on the future for a client's account, the quantity typed and the keypad Enter.
    COrderWindow* EnterOrderFor(const char* account) {
        PresetTarget* watch = AddTarget(kWndMarketWatch, true, false);
        watch->fill = [account](OrderPreset& p) {
            SetFieldText(p.instrument, "FUTCUR");
            SetFieldText(p.symbol, "USDINR");
            SetFieldText(p.expiry, "28JAN2026");
            SetFieldText(p.quantity, "100");
            SetFieldText(p.price, "80.0025");
            p.proClient = 2;
            SetFieldText(p.account, account);
            return 1;
        };
        app->OnOrderCommand(OrderCommand::kBuy);
        Deliver();
        auto* window = dynamic_cast<COrderWindow*>(CMDIChildView::InSlot(kWndOrder, 0));
        if (!window) return nullptr;
        window->Field(COrderWindow::kParticipant)->setText(QStringLiteral("M1234"));
        window->Field(COrderWindow::kQuantity)->setText(QStringLiteral("100"));
        Key(window->Field(COrderWindow::kQuantity), Qt::Key_Enter, Qt::KeypadModifier);
        return window;
    }

    wintest::Watchdog watchdog{"the debarred order"};
    CHostSimulator sim;
    std::vector<int> received;
    wintest::Worker networkThread;
    std::unique_ptr<CInteractiveNetworkWnd> network;
    int32_t counter = 0;
};

} // namespace

TEST_F(DebarredOrderTest, AnOrderForAFirstDebarredClientNeverLeavesTheWorkStation) {
    {
        win::Final<CDebarredClientDlg> dialog;
        dialog.OnInitDialog();
        dialog.findChild<CGEdit*>(win::DialogItemName(CClientMasterDlg::kIdAccount))
            ->setText(QStringLiteral("AB1"));
        dialog.findChild<CGEdit*>(win::DialogItemName(CClientMasterDlg::kIdName))
            ->setText(QStringLiteral("BARRED"));
        dialog.findChild<QPushButton*>(win::DialogItemName(CClientMasterDlg::kIdAdd))->click();
    }
    ASSERT_EQ(gApp.m_bDebarredClients, 1);

    COrderWindow* window = EnterOrderFor("AB1");
    ASSERT_TRUE(window);
    EXPECT_EQ(window->GetLabel(COrderWindow::kErrorLine)->text(),
              StringTable::LoadString(IDS_ORDER_ACCOUNT_DEBARRED));
    EXPECT_NE(window->GetStepState(), Complete);

    // Another client's order goes the same way to the exchange: the first never went.
    window->Field(COrderWindow::kAccount)->setText(QStringLiteral("AC2"));
    Key(window->Field(COrderWindow::kQuantity), Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_EQ(window->GetStepState(), AwaitingConfirm)
        << window->GetLabel(COrderWindow::kErrorLine)->text().toStdString();
    Key(window, Qt::Key_Control, Qt::ControlModifier, win::X11_KEYCODE_RIGHT_CONTROL);
    ASSERT_TRUE(wintest::PumpUntil([&] { return !received.empty(); }, 20000))
        << sim.Log().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(received, (std::vector<int>{2000}));
    EXPECT_EQ(counter, 1); // one request numbered and sent in all
}
