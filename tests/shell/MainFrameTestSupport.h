#pragma once

// A main frame made for a test, with its six worker threads, in a sandbox; the application
// data's session and frame state put back afterwards.

#include "controls/ControlStyles.h"
#include "platform/win/MessageBox.h"
#include "shell/AppData.h"
#include "shell/MDIChild.h"
#include "shell/MDIChildView.h"
#include "shell/ThreadWnd.h"
#include "shell/ZOVAMain.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/shell/FrameTestSupport.h"
#include "tests/support/Sandbox.h"

#include <QCoreApplication>

#include <memory>

// The main frame with its message map open to the tests.
class TestFrame : public CZOVAMain {
public:
    using CMsgTarget::OnMessage;
};

class MainFrameTest : public Sandbox {
protected:
    void SetUp() override {
        Sandbox::SetUp();
        ResetSessions();
        responder = std::make_unique<win::CMessageBoxResponder>();
        gApp.InstallPathInputs();
        // The workers' database tasks, as the application object finds them.
        SetThreadTasksLookup([] { return CZPlusThread::CurrentTasks(); });
        SetThreadWindowMakers(makers);
        frame = std::make_unique<win::Final<TestFrame>>();
        ASSERT_TRUE(frame->Create());
    }
    void TearDown() override {
        frame.reset();
        SetThreadWindowMakers({});
        SetThreadTasksLookup({});
        responder.reset();
        ResetSessions();
        Sandbox::TearDown();
    }
    static void ResetSessions() {
        for (CMarketSession& s : gApp.m_Sessions)
            s.Reset();
        gApp.m_bMsgDownload = gApp.m_bMenuBarOn = gApp.m_bToolbarPending = 0;
        gApp.m_bLogonScreen = gApp.m_bScreenLocked = 0;
        gApp.m_DialogSlots = {};
    }
    // A window of a kind in the main frame, shown or hidden.
    static CMDIChild* MakeWindow(int kind, const ViewClass* viewClass, bool shown) {
        return CMDIChild::Create(FrameInfo(viewClass, kind, {0, 0, 300, 200},
                                           ctrl::WS_CHILD | (shown ? ctrl::WS_VISIBLE : 0)));
    }
    // Runs what was posted to the GUI thread, and what that posted in turn.
    static void Deliver() {
        for (int i = 0; i < 3; ++i)
            wintest::DeliverPosted();
    }

    ThreadWindowMakers makers; // set before SetUp runs to give the threads makers
    std::unique_ptr<win::CMessageBoxResponder> responder;
    std::unique_ptr<TestFrame> frame;

private:
    // A logon marks its windows free, and a slot keeps the flag when its window goes.
    KeptFreeFlags m_keptFree;
};
