#pragma once

// The message area's tests: the individual database of market 1 open on the test's thread, a
// main window with an MDI area for the message windows, market 1 logged on with its message area
// ready, and builders of host messages.

#include "controls/GGrid.h"
#include "localdb/DbFileGroups.h"
#include "messages/MessageArea.h"
#include "messages/MessageFormatter.h"
#include "messages/MessageServer.h"
#include "messages/MessageWindow.h"
#include "messages/OnlineFilterDlg.h"
#include "platform/win/WinMessages.h"
#include "protocol/MessageHeader.h"
#include "responses/HostTransaction.h"
#include "services/DataPaths.h"
#include "services/ExchangeTime.h"
#include "shell/AppData.h"
#include "shell/ThreadWnd.h"
#include "shell/WindowCreator.h"
#include "tests/localdb/LocalDbFixture.h"
#include "tests/shell/FrameTestSupport.h"

#include <QApplication>

#include <cstring>
#include <memory>

class MessageAreaTest : public LocalDbFixture {
protected:
    static constexpr char kUser[] = "User7";
    static constexpr int kMarket = 1;
    static constexpr char kClockText[] = "12:34:56";

    void SetUp() override {
        for (int slot = 0; slot < CAppData::kThreadSlots; ++slot)
            m_threadSlots[slot] = gApp.m_nThreadSlots[slot].load();
        LocalDbFixture::SetUp();
        InstallSchemaFile(kUser, RealSchema(DbFiles::kIndividualSchema));
        ASSERT_EQ(gLocalDB->InitTransactionFileService(DbRoot().toLocal8Bit().constData()), 0);
        Open(kUser, kMarket);
        ResetApp();
        gApp.InstallPathInputs();
        ExchangeTime::SetClockInputs({[] { return 0; }, [] { return QByteArray(kClockText); }});
        CMarketSession& session = gApp.m_Sessions[kMarket];
        session.m_bLoggedOn = 1;
        session.m_bDownloadComplete = 1;
        session.m_bMessageAreaReady = 1;
        session.m_nDownloadParts = 1;
        main = std::make_unique<TestMainFrame>();
    }
    void TearDown() override {
        main.reset();
        CWindowCreator::SetViewClass(kWndMessage, nullptr);
        CWindowCreator::SetViewClass(kWndMessageServer, nullptr);
        CWindowCreator::SetViewClass(kWndFullMessage, nullptr);
        SetThreadKindWindowMaker(kWndReplyRelay, nullptr);
        ResetApp();
        gApp.InstallPathInputs();
        ExchangeTime::SetClockInputs({});
        DataPaths::SetInputs({});
        LocalDbFixture::TearDown();
        CLocalDB db;
        EXPECT_EQ(db.TermTransactionFileService(), 0);
        // The host transaction lives as long as the program: the inputs a test gave it and the
        // traded totals its trades built go with the test (with no database the totals are empty).
        GetHostTransaction()->SetInputs({});
        GetHostTransaction()->RebuildTokenMap();
        // A test that stands in for a worker thread gives its slot back: a later logon's threads
        // are found by their own ids.
        for (int slot = 0; slot < CAppData::kThreadSlots; ++slot)
            gApp.SetThreadSlot(slot, m_threadSlots[slot]);
    }
    static void ResetApp() {
        for (CMarketSession& s : gApp.m_Sessions) {
            s.Reset();
            s.m_bMessageAreaReady = 0;
        }
        gApp.m_nCurrentMarket = gApp.m_nLogonMarket = kMarket;
        gApp.m_bMsgDownload = 0;
        gApp.m_bMessageLocking = 0;
        gApp.m_bMultiPartDownload = 0;
        gApp.m_nDownloadPartCounter = 0;
        gApp.m_bMessageFilesReinitialised = 0;
        for (auto& slot : gApp.m_nThreadSlots)
            slot = 0;
    }

    // The message windows and the server, as a logon makes them: through their creators.
    void MakeArea() {
        InstallMessageArea();
        CWindowCreator creator;
        ASSERT_NE(creator.CreateMessageWindow(1), nullptr);
        ASSERT_NE(creator.CreateMessageServer(1), nullptr);
        Settle();
        ASSERT_NE(Window(0), nullptr);
        ASSERT_NE(Window(1), nullptr);
        ASSERT_NE(Server(), nullptr);
    }
    static CMessageWindow* Window(int index) {
        return dynamic_cast<CMessageWindow*>(CMDIChildView::InSlot(kWndMessage, index));
    }
    static CMessageServer* Server() { return CMessageServer::Find(); }
    static CMessageFormatter* Formatter() {
        return Server() ? Server()->GetFormatter(kMarket) : nullptr;
    }
    static void Settle() {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    // A host message (header in local order): code, log time, header bytes set, body size.
    static QByteArray Message(int16_t code, int32_t logTime = 0, int size = 60) {
        QByteArray m(size, '\0');
        MessageHeader h{};
        h.transCode = code;
        h.logTime = logTime;
        h.length = int16_t(size);
        std::memcpy(m.data(), &h, sizeof h);
        return m;
    }
    // Host time of a time of day on 2 Jan 1980.
    static int32_t At(int h, int m, int s) { return 86400 + h * 3600 + m * 60 + s; }
    static QString Line(const MessageRecord& r, int i) { return QString::fromLatin1(r.lines[i]); }

    std::unique_ptr<TestMainFrame> main;
    win::DWORD m_threadSlots[CAppData::kThreadSlots] = {};
};
