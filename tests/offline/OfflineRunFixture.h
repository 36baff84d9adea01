#pragma once

// An offline order run against the exchange simulator, as the end-to-end tests drive it: the
// order stage with the market's interactive link in a worker thread, the user folder on drive D
// where the result file goes, the sheet (window kind 26) with its list page, and the file the
// page's Load button is given.

#include "offline/OfflineOrderFile.h"
#include "offline/OfflnOrd.h"
#include "offline/OfflnOrdList.h"
#include "platform/fs/Drives.h"
#include "platform/win/DialogItems.h"
#include "services/DataPaths.h"
#include "tests/orders/OrderLink.h"
#include "tests/orders/OrderStepsFixture.h"
#include "tests/support/SourceTree.h"

#include <QFile>
#include <QPointer>
#include <QPushButton>

class OfflineRunFixture : public OrderStepsFixture {
protected:
    void SetUp() override {
        OrderStepsFixture::SetUp();
        db->AddClient("C001", "");
        handlerContracts.AddContractDecimals(1500, "USDINR", 4);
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

    // The simulator playing the scenario file of tools/hostsim/scenarios, linked to the program;
    // the logon's message download is over, so the host's answers to orders reach the windows.
    void StartHost(const char* scenarioFile) {
        gApp.m_Sessions[kMarketCD].m_bDownloadComplete = 1;
        Scenario scenario;
        QString error;
        const QByteArray path = QByteArray("tools/hostsim/scenarios/") + scenarioFile;
        ASSERT_TRUE(scenario.LoadFile(SourcePath(path.constData()), &error)) << error.toStdString();
        sim.Load(scenario);
        StartOrderLink(sim, networkThread, network, counter);
    }
    // The January and February futures (tokens 1500 and 1501) and their spread.
    void AddJanuaryFebruarySpread() {
        db->contracts = {OrderStage::Future(1500, OrderStage::kJanuary),
                         OrderStage::Future(1501, OrderStage::kFebruary)};
        handlerContracts.RegisterContract(db->contracts[1]);
        db->spreads.push_back(OrderStage::JanuaryFebruarySpread());
    }
    // The sheet opened and shown; its list page.
    COfflnOrdList* OpenSheet() {
        sheet = new win::Final<COfflnOrd>(QString::fromLatin1(offline::kSheetCaption), nullptr, 0);
        sheet->CreateHandle();
        sheet->Prepare();
        sheet->show();
        return sheet->ListPage();
    }
    static void Click(COfflnOrdList* page, int id) {
        page->findChild<QAbstractButton*>(win::DialogItemName(id))->click();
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
    // The slot of line `index` in the run's result file in the user folder.
    static QByteArray ResultSlot(int index) {
        QFile f(zfs::NativePath(gHandler.GetPath(kMarketCD, DataPaths::kUserDataFolder) +
                                QStringLiteral("\\offlnres.txt")));
        return f.open(QIODevice::ReadOnly)
                   ? f.readAll().mid(index * offline::kLineSlot, offline::kLineSlot)
                   : QByteArray();
    }

    wintest::Watchdog watchdog{"the offline run end to end"};
    CHostSimulator sim;
    wintest::Worker networkThread;
    std::unique_ptr<CInteractiveNetworkWnd> network;
    int32_t counter = 0;
    std::function<QString(bool, const QString&)> chooser;
    QString basket; // the file the Load button opens
    QPointer<COfflnOrd> sheet;
};
