#include "shell/FrameLayout.h"

#include "shell/AppData.h"
#include "shell/MDIChild.h"
#include "shell/MDIChildView.h"
#include "shell/MainFrameAccess.h"
#include "shell/WindowKinds.h"

#include <QApplication>
#include <QMdiArea>
#include <QStyle>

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

QRect CFrameLayout::CapitalMarketTicker(const Inputs& in) {
    const int y = in.tickerVisible[1] ? kTickerHeight : 0;
    return {in.client.left(), y, in.client.right(), kTickerHeight};
}

QRect CFrameLayout::DerivativesTicker(const Inputs& in) {
    return {in.client.left(), 0, in.client.right(), kTickerHeight};
}

QRect CFrameLayout::DockedMessageWindow(const Inputs& in) {
    const int h = in.messageHeight;
    return {in.client.left(), in.client.bottom() - h - in.toolbarBand, in.client.right(), h};
}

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
    if (!area) return in;
    in.toolbarBand = IsToolbarDocked() && main->IsToolbarVisible() ? gApp.GetToolbarHeight() : 0;
    // The MDI area is the client area less the docked toolbar's band, which the placements
    // take off again.
    const QRect viewport = area->viewport()->rect();
    in.client = QRect(QPoint(0, 0), QPoint(viewport.width(), viewport.height() + in.toolbarBand));
    in.menuHeight = gApp.m_bMenuBarOn ? gApp.GetMenuHeight() : 0;
    in.tickerVisible[0] = IsTickerVisible(0) != 0;
    in.tickerVisible[1] = IsTickerVisible(1) != 0;
    in.screenHeight = gApp.ScreenSize().height();
    in.captionHeight = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const int index = gApp.m_nCurrentMsgWindow;
    in.messageHeight = index == 0 || index == 1 ? gApp.m_nMessageWindowHeight[index] : 0;
    return in;
}

void CFrameLayout::Arrange(int what) {
    if (!gApp.m_pMainFrame || !gApp.m_pMainFrame->MdiArea()) return;
    switch (what) {
    case kWndCMTicker:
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

int CFrameLayout::IsTickerVisible(int which) const {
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

CTempHideWindow::CTempHideWindow(QWidget* window) {
    if (!window || !window->isVisible()) return;
    window->hide();
    m_pHidden = window;
}

void CTempHideWindow::Restore() {
    if (!m_pHidden || m_pHidden->isVisible()) return;
    m_pHidden->show();
    m_pHidden = nullptr;
}
