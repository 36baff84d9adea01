// An offline order run against the exchange simulator, through the order request object, the
// market's interactive link in a worker thread and the routing of the host's answers to the
// list page (window kind 26): the start request is answered with the host's delay, each order
// goes out with the offline mark and waits for its own acknowledgement and then for the delay,
// and the end request carries the count of acknowledged orders.

#include "offline/OfflnOrd.h"
#include "offline/OfflnOrdList.h"
#include "platform/win/DialogItems.h"
#include "services/DataPaths.h"
#include "tests/offline/OfflineFixture.h"
#include "tests/orders/OrderLink.h"
#include "tests/orders/OrderStepsFixture.h"
#include "tests/support/SourceTree.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>

namespace {

class OfflineEndToEndTest : public OrderStepsFixture {
protected:
    void SetUp() override {
        OrderStepsFixture::SetUp();
        db->AddClient("C001", "");
        gHandler.AddContractDecimals(1500, "USDINR", 4);
        for (CConfigStore& store : gApp.m_ConfigStores)
            SetFieldText(store.m_Profile.LogDrive, "D");
        gApp.InstallPathInputs();
        chooser = COfflnOrdList::s_fnChooseFile;
        COfflnOrdList::s_fnChooseFile = [this](bool, const QString&) { return basket; };
    }
    void TearDown() override {
        delete sheet.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (network) StopOrderLink(networkThread, network);
        COfflnOrdList::s_fnChooseFile = chooser;
        DataPaths::SetInputs({});
        for (CConfigStore& store : gApp.m_ConfigStores)
            store.m_Profile.LogDrive[0] = '\0';
        gApp.m_bOfflineSheetSending = 0;
        gApp.m_LastClientDetails[kMarketCD] = {};
        OrderStepsFixture::TearDown();
    }
    int Count(int code) const {
        int n = 0;
        for (const SimRequest& r : sim.Requests())
            n += r.code == code;
        return n;
    }
    QByteArray Request(int code, int nth) const {
        for (const SimRequest& r : sim.Requests())
            if (r.code == code && nth-- == 0) return r.message;
        return {};
    }

    wintest::Watchdog watchdog{"the offline run end to end"};
    CHostSimulator sim;
    wintest::Worker networkThread;
    std::unique_ptr<CInteractiveNetworkWnd> network;
    int32_t counter = 0;
    std::function<QString(bool, const QString&)> chooser;
    QString basket;
    QPointer<COfflnOrd> sheet;
};

TEST_F(OfflineEndToEndTest, OrdersGoOneAtATimeAtTheHostsPace) {
    // The logon's message download is over: the network window holds the host's answers to
    // orders until then.
    gApp.m_Sessions[kMarketCD].m_bDownloadComplete = 1;
    Scenario scenario;
    QString error;
    ASSERT_TRUE(scenario.LoadFile(SourcePath("tools/hostsim/scenarios/offline-orders.txt"), &error))
        << error.toStdString();
    sim.Load(scenario);
    StartOrderLink(sim, networkThread, network, counter);
    if (HasFatalFailure()) return;

    const QByteArray line = LineText().Set("pc", "1").Set("acct", "").Text() + "\r\n";
    QFile file(QDir(workFolder()).filePath("basket.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(line + LineText().Set("pc", "1").Set("acct", "").Set("qty", "3").Text() + "\r\n");
    file.close();
    basket = QStringLiteral(".\\basket.txt");

    sheet = new win::Final<COfflnOrd>(QString::fromLatin1(kSheetCaption), nullptr, 0);
    sheet->CreateHandle();
    sheet->Prepare();
    sheet->show();
    COfflnOrdList* page = sheet->ListPage();
    auto click = [page](int id) {
        page->findChild<QPushButton*>(win::DialogItemName(id))->click();
    };
    click(ctl::kLoad);
    ASSERT_EQ(page->Message(), "2 order(s) loaded") << page->Message().toStdString();
    click(ctl::kSend);
    ASSERT_EQ(gApp.m_bOfflineSheetSending, 1) << page->Message().toStdString();

    // The moment each order reaches the host; the run lasts while the flag that keeps logoff
    // away is up.
    std::vector<qint64> arrivals;
    QElapsedTimer clock;
    clock.start();
    bool flagHeld = true;
    ASSERT_TRUE(wintest::PumpUntil(
        [&] {
            while (int(arrivals.size()) < Count(2000))
                arrivals.push_back(clock.elapsed());
            if (page->Message().contains(QLatin1String("Orders Placed"))) return true;
            flagHeld = flagHeld && gApp.m_bOfflineSheetSending == 1;
            return false;
        },
        20000))
        << page->Message().toStdString() << '\n'
        << sim.Log().join('\n').toStdString();
    EXPECT_TRUE(flagHeld);
    EXPECT_EQ(page->Message(), "2 Orders Placed : 2 Successful : 0 Failed");
    EXPECT_EQ(gApp.m_bOfflineSheetSending, 0);
    ASSERT_EQ(arrivals.size(), 2u);
    // The second order waited for the first one's acknowledgement and the host's second.
    EXPECT_GE(arrivals[1] - arrivals[0], 900);
    EXPECT_EQ(page->List()->topLevelItem(0)->text(10), "1100000000000001");
    EXPECT_EQ(page->List()->topLevelItem(1)->text(10), "1100000000000002");

    ASSERT_TRUE(wintest::PumpUntil([&] { return Count(9020) == 2; }, 10000));
    EXPECT_EQ(Request(9020, 0).mid(40, 8).toHex(), "0100000000000000");
    EXPECT_EQ(Request(9020, 1).mid(40, 8).toHex(), "0000000000020000");
    EXPECT_TRUE(sim.Mismatches().isEmpty()) << sim.Mismatches().join('\n').toStdString();
    EXPECT_TRUE(sim.ProtocolErrors().isEmpty());
}

} // namespace
