// The global handler's window lookups, focus and small window operations. They walk the child
// frames and views, so they live with the shell, which owns them.

#include "controls/ControlNotify.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/UIThread.h"
#include "platform/win/WinMessages.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/FrameRules.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/MDIChild.h"
#include "shell/MDIChildView.h"
#include "shell/MainFrameAccess.h"
#include "shell/TraderApp.h"
#include "shell/WindowCreator.h"

#include <QApplication>
#include <QDialog>
#include <QGraphicsOpacityEffect>
#include <QMdiArea>
#include <QRect>
#include <QScreen>

#include <initializer_list>

namespace {

// A failing attempt to put the focus on the market watch is tried again this often.
constexpr int kFocusAttempts = 3;
constexpr std::uint32_t kSelectionNotifyCode = 27;
// The market watch's default place on an 800 x 600 screen: its top below the bars, its bottom
// this far above the screen's bottom (less its lines, scaled).
constexpr int kWindowsMarketWatchTop = 20;
constexpr int kWindowsMarketWatchBottomGap = 31;
constexpr int kWindowsMarketWatchBottomLines = 191 - 3;
constexpr int kWindowsMarketWatchSpacing = 2;

bool GlobalHandlerWindowsIsOneOf(int kind, std::initializer_list<int> kinds) {
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

int FocusMarketWatchOnce() {
    if (gApp.GetOptionChainActive()) {
        if (CMDIChildView* chain = CMDIChildView::InSlot(kWndOptionChain, 0)) {
            CMDIChild* frame = chain->GetFrame();
            if (CMDIChildView* view = frame ? frame->GetView() : chain) view->TakeFocus();
            return 1;
        }
    }
    CMDIChildView* watch = CMDIChildView::InSlot(kWndMarketWatch, 0);
    if (!watch) return 0;
    CMDIChild* frame = watch->GetFrame();
    if (CMDIChildView* view = frame ? frame->GetView() : watch) view->TakeFocus();
    if (frame) {
        frame->showNormal();
        if (QMdiArea* area = frame->mdiArea()) {
            const CMDIChild::ProgramFocus programFocus;
            area->setActiveSubWindow(frame);
        }
    }
    return 1;
}

// The table index of the first shown window of a kind in table order, -1 for none; its view.
int FirstShownIndex(int kind) {
    for (int i = 0; i < gApp.m_WindowKinds.MaxInstances(kind); ++i)
        if (const CMDIChildView* view = CMDIChildView::InSlot(kind, i); view && view->isVisible())
            return i;
    return -1;
}
CMDIChildView* FirstShown(int kind) {
    const int index = FirstShownIndex(kind);
    return index < 0 ? nullptr : CMDIChildView::InSlot(kind, index);
}

} // namespace

CMDIChildView* CGlobalHandlerShell::FindVisibleWindow(int kind) const {
    const auto& history = gApp.m_FocusHistory;
    if (!history.empty()) {
        for (auto it = history.rbegin(); it != history.rend(); ++it) {
            const CMDIChild* frame = CMDIChild::FromHandle(*it);
            CMDIChildView* view = frame ? frame->GetView() : nullptr;
            if (view && view->GetWindowKind() == kind && frame->isVisible()) return view;
        }
        return nullptr;
    }
    for (int i = gApp.m_WindowKinds.MaxInstances(kind) - 1; i >= 0; --i)
        if (CMDIChildView* view = CMDIChildView::InSlot(kind, i); view && view->isVisible())
            return view;
    return nullptr;
}

int CGlobalHandlerShell::FindVisibleMarketWatchIndex() const {
    return FirstShownIndex(kWndMarketWatch);
}

CMDIChildView* CGlobalHandlerShell::GetVisibleMarketWatch() const {
    return FirstShown(kWndMarketWatch);
}

CMDIChildView* CGlobalHandlerShell::GetSelectedContractWindow() const {
    return FirstShown(gApp.GetOptionChainActive() ? kWndOptionChain : kWndMarketWatch);
}

int CGlobalHandlerShell::FindMarketWatchIndex(int id) const {
    for (int i = 0; i < gApp.m_WindowKinds.MaxInstances(kWndMarketWatch); ++i)
        if (const CMDIChildView* view = CMDIChildView::InSlot(kWndMarketWatch, i);
            view && view->GetPaneId() == id)
            return i;
    return -1;
}

int CGlobalHandlerShell::GetFreeMarketWatchIds(std::vector<std::uint32_t>& ids) const {
    ids.clear();
    for (int id = 1; id <= MarketWatchRegistry::kMaxEntries; ++id)
        if (FindMarketWatchIndex(id) < 0) ids.push_back(static_cast<std::uint32_t>(id));
    return static_cast<int>(ids.size());
}

CMDIChildView* CGlobalHandlerShell::GetActiveContractWindow() const {
    const auto& history = gApp.m_FocusHistory;
    for (auto it = history.rbegin(); it != history.rend(); ++it) {
        const CMDIChild* frame = CMDIChild::FromHandle(*it);
        CMDIChildView* view = frame ? frame->GetView() : nullptr;
        if (!view || !frame->isVisible()) return nullptr;
        const int kind = view->GetWindowKind();
        if (GlobalHandlerWindowsIsOneOf(
                kind, {kWndMBP, kWndSpdMBPDetails, kWndMktInq, kWndMBO, kWndMBA, kWnd91TBillMBP}))
            return view;
        if (!GlobalHandlerWindowsIsOneOf(kind, {kWndOrder, kWndMultiLegOrder, kWndOptionChain}))
            return nullptr;
    }
    return nullptr;
}

int CGlobalHandlerShell::FocusMarketWatch() {
    gApp.NoteKeysHandedOn(CMDIChild::FrameOf(QApplication::focusWidget()));
    for (int attempt = 0; attempt < kFocusAttempts; ++attempt) {
        try {
            return FocusMarketWatchOnce();
        } catch (const std::exception&) {
            // A window went away under the attempt: look again.
        }
    }
    return 0;
}

win::LRESULT CGlobalHandlerShell::SendSelectionNotify(win::HWND window, win::HWND sender) const {
    return SendNotifyCode(window, kSelectionNotifyCode, sender);
}

win::LRESULT CGlobalHandlerShell::SendNotifyCode(win::HWND window, std::uint32_t code,
                                                 win::HWND sender) const {
    ctrl::NMGPOINT nm{{sender, 0, code, 0, 0}, 0, 0};
    return win::SendMessage(window, win::WM_NOTIFY, 0, reinterpret_cast<win::LPARAM>(&nm));
}

CMDIChildView* CGlobalHandlerShell::SendNotifyToActiveView(std::uint32_t code,
                                                           win::HWND sender) const {
    if (gApp.m_FocusHistory.empty()) return nullptr;
    const CMDIChild* frame = CMDIChild::FromHandle(gApp.m_FocusHistory.back());
    CMDIChildView* view = frame ? frame->GetView() : nullptr;
    if (!view || frame->GetDefaultFocusMode() != kFocusMarketWatch || !frame->isVisible())
        return nullptr;
    SendNotifyCode(view->GetSafeHwnd(), code, sender);
    return view;
}

int CGlobalHandlerShell::CloseWindowsOfKind(int kind) {
    const win::DWORD mainThread =
        gApp.m_nThreadSlots[0] ? gApp.m_nThreadSlots[0].load() : win::GetCurrentThreadId();
    WindowKindTable& table = gApp.m_WindowKinds;
    for (int i = 0; i < table.MaxInstances(kind); ++i) {
        const WindowSlot slot = table.Slot(kind, i);
        if (!slot.pWnd) continue;
        if (slot.nThreadId != 0 && slot.nThreadId != mainThread) {
            // The owner thread destroys its window and clears the entry; the request is sent,
            // so that the entry is settled before the next one is looked at.
            const win::CUIThread* owner = win::CUIThread::FromThreadId(slot.nThreadId);
            if (owner && win::IsWindow(slot.hWnd))
                win::SendMessage(owner->ThreadWindow(), Msg::DestroyKindWindow,
                                 static_cast<win::WPARAM>(kind), static_cast<win::LPARAM>(i));
        } else if (auto* view = CMDIChildView::InSlot(kind, i)) {
            // Dialogs stay; a view goes with its frame, which takes its other panes along.
            if (!qobject_cast<QDialog*>(view))
                if (CMDIChild* frame = view->GetFrame()) delete frame;
        }
        // What is left of the entry (a window that is gone, a dialog, a thread that did not
        // answer) is cleared; a destroyed view has cleared its own.
        if (table.Slot(kind, i).pWnd == slot.pWnd) table.Unregister(kind, i);
    }
    return kind;
}

void CGlobalHandlerShell::ClearFrameStackingList() const {
    gApp.m_StackedFrames.clear();
}

void CGlobalHandlerShell::SetWindowTransparency(QWidget* window, int alpha) const {
    if (!window) return;
    const double opacity = std::clamp(alpha, 0, 255) / 255.0;
    if (window->isWindow()) {
        window->setWindowOpacity(opacity);
    } else {
        // A child window is drawn translucent over what lies below it.
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(window->graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(window);
            window->setGraphicsEffect(effect);
        }
        effect->setOpacity(opacity);
    }
    window->update();
}

void CGlobalHandlerShell::PlaceRectAboveWindow(int kind, QRect& rect) const {
    const CMDIChildView* view = CMDIChildView::InSlot(kind, 0);
    const CMDIChild* frame = view ? view->GetFrame() : nullptr;
    if (frame) rect.moveTop(frame->geometry().top() - rect.height());
}

int CGlobalHandlerShell::ScaleRect(FrameRect& rect, float xFactor, float yFactor) const {
    return ScaleRectBy(rect, xFactor, yFactor, gApp.m_fThemeXFactor, gApp.m_fThemeYFactor);
}

int CGlobalHandlerShell::GetMainFrameTopHeight() const {
    return gApp.GetToolbarHeight() + gApp.GetMenuHeight() + CMDIChild::kCaptionHeight + 1;
}

int CGlobalHandlerShell::GetMarketWatchDefaultTop() const {
    return kWindowsMarketWatchTop + GetMainFrameTopHeight() + kWindowsMarketWatchSpacing;
}

int CGlobalHandlerShell::GetMarketWatchDefaultBottom() const {
    return gApp.ScreenSize().height() - kWindowsMarketWatchBottomGap -
           static_cast<int>(kWindowsMarketWatchBottomLines * gApp.m_fYFactor) +
           GetMainFrameTopHeight() + kWindowsMarketWatchSpacing;
}

int CGlobalHandlerShell::GetWindowAreaTop() const {
    return CMDIChild::AreaScreenTop();
}

void CGlobalHandlerShell::FitLogonWindow() const {
    CMDIChildView* logon = CMDIChildView::InSlot(kWndLogon, 0);
    CMDIChild* frame = logon ? logon->GetFrame() : nullptr;
    const QWidget* main = gApp.m_pMainFrame ? gApp.m_pMainFrame->MainWindow() : nullptr;
    const QMdiArea* area = gApp.m_pMainFrame ? gApp.m_pMainFrame->MdiArea() : nullptr;
    if (!frame || !main || !area) return;
    // In the area's own coordinates: the menu and the toolbar the session showed above the area
    // go as the logon window comes back, and the area grows; its frame grows with it (the main
    // frame's viewport filter calls this again).
    frame->setGeometry(main->isMinimized() ? QRect(QPoint(0, 0), gApp.ScreenSize())
                                           : area->viewport()->rect());
}

void CGlobalHandlerShell::ShowLogonWindow() const {
    CMDIChildView* logon = CMDIChildView::InSlot(kWndLogon, 0);
    CMDIChild* frame = logon ? logon->GetFrame() : nullptr;
    if (!frame) return;
    FitLogonWindow();
    frame->show();
    frame->raise();
    logon->TakeFocus();
}

void CGlobalHandlerShell::RefreshMarketWatchFrame(CMDIChildView* marketWatch) const {
    CMDIChild* frame = marketWatch ? marketWatch->GetFrame() : nullptr;
    if (!frame) return;
    const QRect place = frame->geometry();
    frame->setGeometry(place.adjusted(1, 1, -1, -1));
    frame->setGeometry(place);
}

int CGlobalHandlerShell::GetMarketWatchSelectedRowKind() const {
    ContractDescriptor contract{};
    return GetSelContractFromMW(contract);
}

int CGlobalHandlerShell::IsFunctionAllowed(int functionId) const {
    const CTraderApp* app = CTraderApp::Instance();
    return app ? app->CheckFunctionAllowed(functionId) : 0;
}

void CGlobalHandlerShell::ResetOptionChainWindow() {
    if (CMDIChildView::InSlot(kWndOptionChain, 0)) return;
    CWindowCreator creator;
    CMDIChild* frame = creator.CreateOptionChainWindow(1);
    CMDIChildView* chain = frame ? frame->GetView() : nullptr;
    if (!chain) return;
    // Kept ready, hidden and free, for the option-chain command.
    frame->hide();
    const int index = gApp.m_WindowKinds.FindWindowIndex(kWndOptionChain, chain);
    if (index >= 0) gApp.m_WindowKinds.SetFree(kWndOptionChain, index, true);
}
