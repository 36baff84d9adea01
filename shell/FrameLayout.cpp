/*
 * Computes where the tickers, message windows and panes of the main frame go, and moves them
 * there. CurrentInputs gathers the measurements, static functions turn them into rectangles
 * without touching a window, and Arrange applies the one for the requested band. FitPanes handles
 * the remaining windows when the area changes size, keeping a record per pane between calls so
 * that each fit starts from the pane's original place and not from the last rounded result.
 */
#include "shell/FrameLayout.h"

#include "shell/AppData.h"
#include "shell/MDIChild.h"
#include "shell/MDIChildView.h"
#include "shell/MainFrameAccess.h"
#include "shell/WindowKinds.h"

#include <QApplication>
#include <QMdiArea>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace {

// The frame of the first window of a kind (or of an instance), null when there is none.
CMDIChild* FrameLayoutFrameOf(int kind, int index = 0) {
    CMDIChildView* view = CMDIChildView::InSlot(kind, index);
    return view ? view->GetFrame() : nullptr;
}

void Place(CMDIChild* frame, const QRect& rect) {
    frame->setGeometry(rect);
    frame->update();
}

} // namespace

// Sits below the derivatives ticker when that is shown, at y 23, and moves up to 0 when it is not.
// The right edge serves as the width, which holds because CurrentInputs puts the left edge at 0.
QRect CFrameLayout::CapitalMarketTicker(const Inputs& in) {
    const int y = in.tickerVisible[1] ? kTickerHeight : 0;
    return {in.client.left(), y, in.client.right(), kTickerHeight};
}

QRect CFrameLayout::DerivativesTicker(const Inputs& in) {
    return {in.client.left(), 0, in.client.right(), kTickerHeight};
}

// The toolbar's band is taken off because the client rectangle includes it. A viewport 600 high
// with a band of 30 gives a bottom of 630; a height of 36 then puts the window at 564, ending at
// 600.
QRect CFrameLayout::DockedMessageWindow(const Inputs& in) {
    const int h = in.messageHeight;
    return {in.client.left(), in.client.bottom() - h - in.toolbarBand, in.client.right(), h};
}

// The height is what the screen leaves after caption, toolbar, menu, tickers and gap. With a
// screen of 1080, caption 24, toolbar 30, menu 20 and both tickers (46), it is 924. That holds 54
// whole lines of 17, so the list is 918 high and the frame keeps the odd 6.
CFrameLayout::FullMessage CFrameLayout::FullMessageWindow(const Inputs& in) {
    const int tickers = int(in.tickerVisible[0]) + int(in.tickerVisible[1]);
    const int covered = in.toolbarBand + in.menuHeight + kTickerHeight * tickers;
    const int height = in.screenHeight - in.captionHeight - covered - kFullMessageGap;
    FullMessage out;
    out.lines = height / kFullMessageLine;
    out.frame = {in.client.left(), kTickerHeight * tickers, in.client.right(), height};
    out.list = {0, 0, int(in.client.right() - kFullMessageListInset), out.lines * kFullMessageLine};
    return out;
}

CFrameLayout::Inputs CFrameLayout::CurrentInputs() const {
    Inputs in;
    const CMainFrameAccess* main = gApp.m_pMainFrame;
    const QMdiArea* area = main ? main->MdiArea() : nullptr;
    // Without a window area the inputs stay at their defaults, with all heights 0.
    if (!area) return in;
    in.toolbarBand = IsToolbarDocked() && main->IsToolbarVisible() ? gApp.GetToolbarHeight() : 0;
    // The MDI area is the client area less the docked toolbar's band, which the placements
    // take off again.
    const QRect viewport = area->viewport()->rect();
    // Built from two points so that right() and bottom() return exactly the width and height;
    // QRect's size constructor would make them one less.
    in.client = QRect(QPoint(0, 0), QPoint(viewport.width(), viewport.height() + in.toolbarBand));
    in.menuHeight = gApp.m_bMenuBarOn ? gApp.GetMenuHeight() : 0;
    in.tickerVisible[0] = IsTickerVisible(0) != 0;
    in.tickerVisible[1] = IsTickerVisible(1) != 0;
    in.screenHeight = gApp.ScreenSize().height();
    in.captionHeight = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const int index = gApp.m_nCurrentMsgWindow;
    // The test also keeps the index within the two stored heights.
    in.messageHeight = index == 0 || index == 1 ? gApp.m_nMessageWindowHeight[index] : 0;
    return in;
}

void CFrameLayout::Arrange(int what) {
    if (!gApp.m_pMainFrame || !gApp.m_pMainFrame->MdiArea()) return;
    switch (what) {
    case kWndCMTicker:
        // A hidden ticker is not placed.
        if (IsTickerVisible(0))
            Place(FrameLayoutFrameOf(kWndCMTicker), CapitalMarketTicker(CurrentInputs()));
        break;
    case kWndFOTicker:
        if (IsTickerVisible(1))
            Place(FrameLayoutFrameOf(kWndFOTicker), DerivativesTicker(CurrentInputs()));
        break;
    case kWndMessage: {
        const CMDIChildView* view = CMDIChildView::InSlot(kWndMessage, gApp.m_nCurrentMsgWindow);
        if (view && view->isVisible() && view->GetFrame())
            Place(view->GetFrame(), DockedMessageWindow(CurrentInputs()));
        break;
    }
    case kWndFullMessage: {
        // Placed before it is shown, and only beside the currency-derivatives ticker.
        CMDIChild* frame = FrameLayoutFrameOf(kWndFullMessage);
        if (!frame || frame->isVisible() || !CMDIChildView::InSlot(kWndFOTicker, 0)) break;
        const FullMessage placed = FullMessageWindow(CurrentInputs());
        gApp.m_nFullMsgLines = placed.lines;
        Place(frame, placed.frame);
        break;
    }
    default:
        break;
    }
}

QRect CFrameLayout::FitPane(const QRect& pane, const QSize& from, const QSize& to, int band,
                            const QSize& least, bool keepsSize) {
    // Scales a horizontal position; an empty old width leaves it as it is instead of dividing by
    // zero.
    const auto across = [&](int x) {
        return from.width() > 0 ? int(std::lround(double(x) * to.width() / from.width())) : x;
    };
    int left = across(pane.left());
    // Both edges are scaled and the width taken between them, so neighbours still meet after
    // rounding. Halving the area takes an edge at 333 to 167 for the pane that ends there and for
    // the one that starts there.
    int width = keepsSize ? pane.width() : across(pane.left() + pane.width()) - left;
    int top = pane.top();
    int height = pane.height();
    const int grown = to.height() - from.height();
    if (pane.top() < band) {
        // The band above the panes stays as it is.
    } else if (keepsSize) {
        // The place keeps its share of the height below the band. From 600 to 400 high with a band
        // of 100, a top of 300 becomes 100 + 200 * 300 / 500 = 220.
        const int below = from.height() - band;
        if (below > 0)
            top = band + int(std::lround(double(pane.top() - band) * (to.height() - band) / below));
    } else if (pane.top() == band) {
        height += grown;
    } else {
        top += grown;
    }
    width = std::max(width, least.width());
    height = std::max(height, least.height());
    // Runs after the minimum size is applied, as that may push the pane past the edge. When the
    // pane is larger than the area the outer max wins, and it starts at 0.
    left = std::max(0, std::min(left, to.width() - width));
    top = std::max(0, std::min(top, to.height() - height));
    return {left, top, width, height};
}

void CFrameLayout::FitPanes(const QSize& was, const QSize& now) {
    const CMainFrameAccess* main = gApp.m_pMainFrame;
    QMdiArea* area = main ? main->MdiArea() : nullptr;
    if (!area || !was.isValid() || !now.isValid() || was == now) return;
    // The guarded pointers turn null when their frames are destroyed; those records are dropped.
    std::erase_if(m_Panes, [](const Pane& p) { return !p.frame; });
    // The docked message window keeps its band at the bottom: the panes share what is above it.
    const CMDIChildView* messages = CMDIChildView::InSlot(kWndMessage, gApp.m_nCurrentMsgWindow);
    const int message = messages && messages->isVisible() ? CurrentInputs().messageHeight : 0;
    const QSize from(was.width(), was.height() - message), to(now.width(), now.height() - message);
    std::vector<CMDIChild*> panes;
    // The band is the smallest top among the panes that stay shown, so all panes are gathered
    // before the first is fitted. With none of that mode it remains the full height, and panes
    // starting above it keep their top.
    int band = from.height();
    for (QMdiSubWindow* window : area->subWindowList()) {
        auto* frame = dynamic_cast<CMDIChild*>(window);
        if (!frame || !frame->isVisible() || frame->isMinimized() || frame->isMaximized()) continue;
        switch (frame->GetWindowKind()) {
        case kWndLogon:
        case kWndCMTicker:
        case kWndFOTicker:
        case kWndMessage:
        case kWndFullMessage:
            continue;
        default:
            break;
        }
        panes.push_back(frame);
        if (frame->Placement().displayMode == kDisplayStays)
            band = std::min(band, frame->geometry().top());
    }
    for (CMDIChild* frame : panes) {
        auto it = std::find_if(m_Panes.begin(), m_Panes.end(),
                               [frame](const Pane& p) { return p.frame == frame; });
        if (it == m_Panes.end()) it = m_Panes.insert(m_Panes.end(), Pane{frame, {}, {}, {}, 0});
        // A geometry other than the last fitted one means that something else moved the pane, or
        // that the record is new, so the present place becomes the starting point. Otherwise the
        // old one is kept: a left of 333 goes to 167 when the width is halved and returns to 333,
        // not 334, when it is restored.
        if (it->placed != frame->geometry()) *it = Pane{frame, {}, frame->geometry(), from, band};
        it->placed = FitPane(it->place, it->area, to, it->band, frame->minimumSize(),
                             frame->Placement().displayMode != kDisplayStays);
        frame->setGeometry(it->placed);
        // Read back because the window may not take exactly the rectangle it was given; the
        // difference would otherwise look like a move by the user at the next fit.
        it->placed = frame->geometry();
    }
}

int CFrameLayout::IsTickerVisible(int which) const {
    // Any other number counts as not visible.
    if (which != 0 && which != 1) return 0;
    const CMDIChildView* view = CMDIChildView::InSlot(which == 0 ? kWndCMTicker : kWndFOTicker, 0);
    return view && view->isVisible() ? 1 : 0;
}

int CFrameLayout::IsToolbarDocked() const {
    const CMainFrameAccess* main = gApp.m_pMainFrame;
    return main && main->MainWindow() && main->MainWindow()->isVisible() && main->IsToolbarDocked()
               ? 1
               : 0;
}

// A window that was already hidden is not remembered, so Restore cannot show it by mistake. There
// is no restoring destructor: the caller must call Restore.
CTempHideWindow::CTempHideWindow(QWidget* window) {
    if (!window || !window->isVisible()) return;
    window->hide();
    m_pHidden = window;
}

void CTempHideWindow::Restore() {
    // The guarded pointer is null if the window was destroyed meanwhile.
    if (!m_pHidden || m_pHidden->isVisible()) return;
    m_pHidden->show();
    m_pHidden = nullptr;
}
