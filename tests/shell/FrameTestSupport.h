#pragma once

// What the child-frame tests share: a main window with an MDI area standing in for the main
// frame, views that record what the base routes to them, a worker thread whose window makes and
// destroys views on request, and a fixture that leaves the application data's frame state as it
// found it.

#include "controls/ControlStyles.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/UIThread.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/MDIChild.h"
#include "shell/MDIChildView.h"
#include "shell/MainFrameAccess.h"
#include "shell/ThreadWindowRequests.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/shell/WindowKindsTestSupport.h"
#include "tests/support/Sandbox.h"
#include "tests/support/TextPrinter.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>

#include <ostream>

// A child frame of the main frame's area with a view of the class, at a place and with a style,
// as the window creators ask for one; the caller may set the rest of the record before
// `CMDIChild::Create`.
inline std::unique_ptr<MDIWindowCreateInfo>
FrameInfo(const ViewClass* viewClass, int kind, QRect place,
          std::uint32_t style = ctrl::WS_CHILD | ctrl::WS_VISIBLE) {
    auto info = std::make_unique<MDIWindowCreateInfo>();
    info->left = place.x();
    info->top = place.y();
    info->width = place.width();
    info->height = place.height();
    info->style = style;
    info->viewClass = viewClass;
    info->windowKind = kind;
    return info;
}

class TestMainFrame : public CMainFrameAccess {
public:
    TestMainFrame() : area(new QMdiArea) {
        window.setCentralWidget(area);
        window.setGeometry(0, 0, 1000, 700);
        gApp.m_pMainFrame = this;
        window.show();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        QCoreApplication::processEvents();
    }
    ~TestMainFrame() override {
        for (QMdiSubWindow* frame : area->subWindowList())
            delete frame;
        gApp.m_pMainFrame = nullptr;
    }
    QWidget* MainWindow() const override { return const_cast<QMainWindow*>(&window); }
    QMdiArea* MdiArea() const override { return area; }
    int ToolbarWindowHeight() const override { return toolbarHeight; }
    bool IsToolbarVisible() const override { return toolbarVisible; }
    bool IsToolbarDocked() const override { return true; }
    bool HasMenu() const override { return hasMenu; }
    void SetMenuShown(bool shown) override { hasMenu = shown; }
    int MenuBarHeight() const override { return menuHeight; }

    QMainWindow window;
    QMdiArea* area;
    int toolbarHeight = 30;
    bool toolbarVisible = true;
    bool hasMenu = true;
    int menuHeight = 20;
};

// A view of a chosen kind with input and label slots that records the calls of the base's
// routing (as "name index" texts) and keeps a window id.
class SlotRecordingView : public CMDIChildView {
public:
    SlotRecordingView(int kind, int inputs, int labels) {
        m_nWindowKind = kind;
        SetSlotCounts(inputs, 0, labels);
    }
    int OnEnterKey(int index, win::LPARAM value) override {
        calls << QStringLiteral("enter %1").arg(index);
        enterValue = value;
        return CMDIChildView::OnEnterKey(index, value);
    }
    void OnInputKey(int index) override {
        calls << QStringLiteral("key %1").arg(index);
        CMDIChildView::OnInputKey(index);
    }
    void OnInputNotify(int index, std::uint32_t code, std::uint32_t) override {
        calls << QStringLiteral("notify %1 %2").arg(index).arg(code);
    }
    int Submit() override {
        calls << QStringLiteral("submit");
        return 1;
    }
    void OnClickAt(int x, int y) override { calls << QStringLiteral("click %1,%2").arg(x).arg(y); }
    void SetPresetSourceFlag(int flag) override {
        ++presetCalls;
        if (throwOnPreset) throw std::runtime_error("preset source");
        CMDIChildView::SetPresetSourceFlag(flag);
    }
    int GetWindowId() override { return MakeWindowId(); }
    void SetDefaultPlacement() override {
        FramePlacement& p = GetFrame()->Placement();
        p.displayMode = kDisplayNormal;
        p.titleLimit = 25;
        p.stackLevel = 0;
    }

    QStringList calls;
    win::LPARAM enterValue = 0;
    bool throwOnPreset = false;
    int presetCalls = 0;
};

// The view class of a kind, with a number of input and label slots.
template <int Kind, int Inputs = 0, int Labels = 0> const ViewClass* ViewOf() {
    static const ViewClass kClass{"SlotRecordingView", [] {
                                      return static_cast<CMDIChildView*>(
                                          new win::Final<SlotRecordingView>(Kind, Inputs, Labels));
                                  }};
    return &kClass;
}

// A worker thread whose window makes frame views (1262) and destroys kind windows (1261).
class TestWorker : public win::CUIThread {
public:
    ~TestWorker() override { Stop(); }

protected:
    class Window : public win::CMsgTarget {
    public:
        Window() {
            OnMessage(Msg::CreateFrameView, [](win::WPARAM, win::LPARAM l) {
                return CreateFrameView(reinterpret_cast<MDIWindowCreateInfo*>(l));
            });
            OnMessage(Msg::DestroyKindWindow, [](win::WPARAM kind, win::LPARAM index) {
                return DestroyKindWindow(static_cast<int>(kind), static_cast<int>(index));
            });
        }
    };
    std::unique_ptr<win::CMsgTarget> CreateThreadWindow() override {
        return std::make_unique<win::Final<Window>>();
    }
};

// Hosts frames in a test main window and restores the application data's frame state.
class FrameTest : public Sandbox {
protected:
    void SetUp() override {
        Sandbox::SetUp();
        Reset();
        main = std::make_unique<TestMainFrame>();
    }
    void TearDown() override {
        main.reset();
        Reset();
        Sandbox::TearDown();
    }
    static void Reset() {
        gApp.m_FocusHistory.clear();
        gApp.m_StackedFrames.clear();
        gApp.m_FocusList.clear();
        gApp.m_bFocusTracking = 0;
        gApp.m_bMarketWatchFocused = 0;
        gApp.m_bPresetFromMarketWatch = 1;
        gApp.m_bOptionChainActive = 0;
        gApp.m_bNewUserFolder = 0;
        gApp.m_nStandardView = gApp.m_nPreviousView = 1;
        gApp.m_nResetView = 0;
        gApp.m_fThemeXFactor = gApp.m_fThemeYFactor = 1.0f;
        for (auto& slot : gApp.m_nThreadSlots)
            slot = 0;
    }

    // A frame of the view class at a place in the MDI area, shown unless told.
    static CMDIChild*
    MakeFrame(const ViewClass* viewClass, int kind, QRect place = {10, 10, 300, 150},
              std::uint32_t style = ctrl::WS_CHILD | ctrl::WS_VISIBLE | ctrl::WS_THICKFRAME,
              int threadSlot = 0) {
        auto info = FrameInfo(viewClass, kind, place, style);
        info->threadSlot = threadSlot;
        info->background = QColor(100, 150, 0);
        return CMDIChild::Create(std::move(info));
    }
    static SlotRecordingView* ViewIn(const CMDIChild* frame) {
        return frame ? dynamic_cast<SlotRecordingView*>(frame->GetView()) : nullptr;
    }
    // Delivers what was posted, and what that posted in turn.
    static void Deliver() {
        for (int i = 0; i < 3; ++i)
            wintest::DeliverPosted();
    }

    std::unique_ptr<TestMainFrame> main;

private:
    // Closing a view frees its slot, which keeps the flag when the view goes.
    KeptFreeFlags m_keptFree;
};
