// The application data's operations on frames and windows: the main frame's bars, the client
// area, the option chain and the first market watch's frame, frame stacking, and the focus
// history.

#include "platform/win/MessageQueue.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/MDIChild.h"
#include "shell/MDIChildView.h"
#include "shell/MainFrameAccess.h"

#include <QMdiArea>

#include <algorithm>

namespace {

// The frame of the first window of a kind while it is shown.
const CMDIChild* VisibleFirstFrame(int kind) {
    const CMDIChildView* view = CMDIChildView::InSlot(kind, 0);
    const CMDIChild* frame = view ? view->GetFrame() : nullptr;
    return frame && frame->isVisible() ? frame : nullptr;
}

// A handle that no longer maps to a frame counts as level 0, the same as an unstacked frame, so
// stale entries in the stacking list never hold back an insertion.
int LevelOf(win::HWND hwnd) {
    const CMDIChild* frame = CMDIChild::FromHandle(hwnd);
    return frame ? frame->Placement().stackLevel : 0;
}

} // namespace

// The 2 is subtracted only when there is a main frame: a toolbar window 30 high gives 28, and a
// missing main frame gives 0 rather than -2.
int CAppData::GetToolbarHeight() const {
    return m_pMainFrame ? m_pMainFrame->ToolbarWindowHeight() - 2 : 0;
}

int CAppData::GetMenuHeight() const {
    return m_pMainFrame ? m_pMainFrame->MenuBarHeight() : 0;
}

// With no MDI area the caller's rect is left untouched. When the bars use up all the room the
// result is also false, but rect has then been overwritten.
bool CAppData::GetClientArea(FrameRect& rect) const {
    QMdiArea* area = m_pMainFrame ? m_pMainFrame->MdiArea() : nullptr;
    if (!area) return false;
    rect = FrameRect::FromQRect(area->viewport()->rect());
    // Both tickers take their height from the top, one after the other, and the message window
    // takes its own from the bottom. Tickers of 20 each and a message window of 100 move top down
    // by 40 and bottom up by 100; a hidden one takes nothing.
    for (const int ticker : {kWndCMTicker, kWndFOTicker})
        if (const CMDIChild* frame = VisibleFirstFrame(ticker)) rect.top += frame->height();
    if (const CMDIChild* frame = VisibleFirstFrame(kWndMessage)) rect.bottom -= frame->height();
    return !rect.IsEmpty();
}

QWidget* CAppData::GetOptionChainWindow() const {
    return CMDIChildView::InSlot(kWndOptionChain, 0);
}

void CAppData::RefreshOptionChain() const {
    if (const CMDIChildView* chain = CMDIChildView::InSlot(kWndOptionChain, 0))
        win::SendMessage(chain->GetSafeHwnd(), Msg::RefreshOptionChain, 0, 0);
}

void CAppData::EnableMarketWatchFrame(int flag) {
    // Only the value 1 enables the frame; any other value, other nonzero ones included, disables
    // it.
    if (const CMDIChildView* watch = CMDIChildView::InSlot(kWndMarketWatch, 0))
        if (CMDIChild* frame = watch->GetFrame()) frame->setEnabled(flag == 1);
}

// Keeps the list in descending level order, with the newest frame first among equals: inserting
// level 2 into levels 3, 2, 1 puts it straight after the 3. Level 0 returns before the list is
// touched.
void CAppData::InsertFrameByLevel(win::HWND frame, int level) {
    if (level == 0) return;
    auto& list = m_StackedFrames;
    // The old entry has to go before the search, so that a frame is listed once and is never
    // compared with itself.
    list.erase(std::remove(list.begin(), list.end(), frame), list.end());
    const auto before = std::find_if(
        list.begin(), list.end(), [level](win::HWND listed) { return LevelOf(listed) <= level; });
    list.insert(before, frame);
}

void CAppData::ForgetFrame(win::HWND frame) {
    std::erase(m_FocusHistory, frame);
}

void CAppData::ActivatePreviousWindow(win::HWND hiding) {
    auto& history = m_FocusHistory;
    try {
        CMDIChild* hidingFrame = CMDIChild::FromHandle(hiding);
        // The keys go back to where they were when it showed, when that window takes them.
        if (hidingFrame && hidingFrame->GiveKeysBack()) {
            // This path returns before the clean-up at the end of the method, so the hiding frame
            // is dropped from the history here.
            ForgetFrame(hiding);
            return;
        }
        if ((hidingFrame && hidingFrame->Placement().displayMode != kDisplayNormal) ||
            history.empty()) {
            gHandlerShell.FocusMarketWatch();
            return;
        }
        // From the most recent entry back: the first other frame still shown is the target.
        CMDIChild* target = nullptr;
        // The walk goes on after a target is found until the hiding frame's entry is met, so dead
        // entries above that one are pruned as well.
        bool hidingSeen = false;
        // Walking down by index keeps the erase below valid, since removing entry i doesn't move
        // the lower ones. The signed index lets the loop end after entry 0.
        for (auto i = static_cast<std::ptrdiff_t>(history.size()) - 1; i >= 0; --i) {
            CMDIChild* frame = CMDIChild::FromHandle(history[i]);
            if (history[i] == hiding) {
                hidingSeen = true;
            } else if (!frame || !frame->isVisible()) {
                history.erase(history.begin() + i);
                continue;
            } else if (!target) {
                target = frame;
                if (frame->GetFocusMode() == kFocusMarketWatch) {
                    // It gives the focus to the option chain or the market watch.
                    NoteKeysHandedOn(frame);
                    m_bMarketWatchFocused = 1;
                    const CMDIChildView* chain = CMDIChildView::InSlot(kWndOptionChain, 0);
                    CMDIChild* chainFrame = chain ? chain->GetFrame() : nullptr;
                    const CMDIChildView* watch = CMDIChildView::InSlot(kWndMarketWatch, 0);
                    // The option chain is preferred only while it is active, enabled and visible.
                    // If neither window yields a frame, target is null again and the walk tries
                    // older entries.
                    if (m_bOptionChainActive && chainFrame && chainFrame->isEnabled() &&
                        chainFrame->isVisible())
                        target = chainFrame;
                    else
                        target = watch ? watch->GetFrame() : nullptr;
                }
            }
            if (target && hidingSeen) break;
        }
        if (!target) {
            gHandlerShell.FocusMarketWatch();
        } else if (target->isVisible()) {
            if (CMDIChildView* view = target->GetView()) view->TakeFocus();
            if (m_bFocusTracking && target->Placement().displayMode == kDisplayNormal)
                history.push_back(target->GetSafeHwnd());
        }
        // A handle can be in the history more than once, because the target is pushed without a
        // search for older entries; hence all of the hiding frame's entries are removed.
        history.erase(std::remove(history.begin(), history.end(), hiding), history.end());
    } catch (const std::exception&) {
        gHandlerShell.FocusMarketWatch();
    }
}

void CAppData::UpdateFocusList(win::HWND window, int first, int remove) {
    // Removal is refused for a dead handle too, so a window must be taken off the list while it
    // still exists.
    if (!win::IsWindow(window)) return;
    auto& list = m_FocusList;
    const auto listed = std::find(list.begin(), list.end(), window);
    if (remove) {
        if (listed != list.end()) list.erase(listed);
        return;
    }
    // A listed window keeps its place, even when first is set; moving it takes a removal followed
    // by an insertion.
    if (listed != list.end()) return;
    if (first)
        list.push_front(window);
    else
        list.push_back(window);
}

void CAppData::NoteKeysHandedOn(const CMDIChild* frame) {
    if (!frame || !frame->isVisible() || frame->Placement().displayMode != kDisplayNormal) return;
    const CMDIChildView* view = frame->GetView();
    if (!view || view->GetWindowKind() == kWndMarketWatch) return;
    // The two calls together move the frame to the front: the second alone would do nothing for a
    // frame already listed.
    UpdateFocusList(frame->GetSafeHwnd(), 0, 1);
    UpdateFocusList(frame->GetSafeHwnd(), 1, 0);
}
