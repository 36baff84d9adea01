// An offline order run against the exchange simulator, through the order request object, the
// market's interactive link in a worker thread and the routing of the host's answers to the
// list page (window kind 26): the start request is answered with the host's delay, each order
// goes out with the offline mark and waits for its own acknowledgement and then for the delay,
// and the end request carries the count of acknowledged orders. A spread order file goes the
// same way, its acknowledgement written over its own line of the result file.

#include "offline/OfflnOrd.h"
#include "offline/OfflnOrdList.h"
#include "platform/fs/Drives.h"
#include "platform/win/DialogItems.h"
#include "services/DataPaths.h"
#include "tests/offline/OfflineFixture.h"
#include "tests/offline/SpdLineText.h"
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
    // The simulator answering as offline-orders.txt says, on the market's link; the logon's
    // message download is over (the network window holds the host's answers to orders until
    // then).
    void StartHost() {
        gApp.m_Sessions[kMarketCD].m_bDownloadComplete = 1;
        Scenario scenario;
        QString error;
        ASSERT_TRUE(
            scenario.LoadFile(SourcePath("tools/hostsim/scenarios/offline-orders.txt"), &error))
            << error.toStdString();
        sim.Load(scenario);
        StartOrderLink(sim, networkThread, network, counter);
    }
    // The sheet shown, on its list page.
    COfflnOrdList* OpenSheet() {
        sheet = new win::Final<COfflnOrd>(QString::fromLatin1(kSheetCaption), nullptr, 0);
        sheet->CreateHandle();
        sheet->Prepare();
        sheet->show();
        return sheet->ListPage();
    }
    static void Click(COfflnOrdList* page, int id) {
        page->findChild<QAbstractButton*>(win::DialogItemName(id))->click();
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
    StartHost();
    if (HasFatalFailure()) return;

    const QByteArray line = LineText().Set("pc", "1").Set("acct", "").Text() + "\r\n";
    QFile file(QDir(workFolder()).filePath("basket.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(line + LineText().Set("pc", "1").Set("acct", "").Set("qty", "3").Text() + "\r\n");
    file.close();
    basket = QStringLiteral(".\\basket.txt");

    COfflnOrdList* page = OpenSheet();
    Click(page, ctl::kLoad);
    ASSERT_EQ(page->Message(), "2 order(s) loaded") << page->Message().toStdString();
    Click(page, ctl::kSend);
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

TEST_F(OfflineEndToEndTest, ASpreadOrderGoesOutWithBothLegsAndItsAckFillsItsOwnLine) {
    // The January and February futures and their spread.
    db->contracts = {OrderStage::Future(1500, OrderStage::kJanuary),
                     OrderStage::Future(1501, OrderStage::kFebruary)};
    gHandlerDB.RegisterContract(db->contracts[1]);
    db->spreads.push_back(OrderStage::JanuaryFebruarySpread());
    StartHost();
    if (HasFatalFailure()) return;

    // One PRO spread: sell January, buy February, 10 at 0.0100.
    const SpdText text = SpdText().Set("pc", "1").Set("acct", "").Set("part", "");
    QFile file(QDir(workFolder()).filePath("spdbasket.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.Text() + "\r\n");
    file.close();
    basket = QStringLiteral(".\\spdbasket.txt");

    COfflnOrdList* page = OpenSheet();
    Click(page, ctl::kSpread);
    ASSERT_EQ(page->ListKind(), kSpreadList);
    Click(page, ctl::kLoad);
    ASSERT_EQ(page->Message(), "1 order(s) loaded, Error in 0 order(s)")
        << page->Message().toStdString();
    Click(page, ctl::kSend);
    ASSERT_EQ(gApp.m_bOfflineSheetSending, 1) << page->Message().toStdString();
    ASSERT_TRUE(wintest::PumpUntil(
        [&] { return page->Message().contains(QLatin1String("Orders Placed")); }, 20000))
        << page->Message().toStdString() << '\n'
        << sim.Log().join('\n').toStdString();
    EXPECT_EQ(page->Message(), "1 Orders Placed : 1 Successful : 0 Failed");
    EXPECT_EQ(Count(2100), 1);
    // The order number shows in the spread list's last column, its remark.
    EXPECT_EQ(page->List()->topLevelItem(0)->text(page->List()->columnCount() - 1),
              "1200000000000001");

    ASSERT_TRUE(wintest::PumpUntil([&] { return Count(9020) == 2; }, 10000));
    EXPECT_EQ(Request(9020, 1).mid(40, 8).toHex(), "0000000000010000");
    EXPECT_TRUE(sim.Mismatches().isEmpty()) << sim.Mismatches().join('\n').toStdString();
    EXPECT_TRUE(sim.ProtocolErrors().isEmpty());

    // The result file holds the line once, in its slot of 265 bytes, with the order number.
    QFile result(zfs::NativePath(page->Engine()->ResultFile()));
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    EXPECT_EQ(result.readAll(), SpdText(text).Set("ordno", "1200000000000001").Text() + "\r\r\n");
}

} // namespace
