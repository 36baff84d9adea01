#include "shell/MDIChild.h"

#include "controls/ControlStyles.h"
#include "controls/GEdit.h"
#include "controls/GTabCtrl.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/UIThread.h"
#include "platform/win/WinMessages.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/FrameRules.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/MDIChildView.h"
#include "shell/MainFrameAccess.h"
#include "shell/ResourceIds.h"
#include "shell/ThreadWindowRequests.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLinearGradient>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <qdrawutil.h>

#include <algorithm>
#include <cstring>

int CMDIChild::s_nProgramFocus = 0;
QPointer<QWidget> CMDIChild::s_pLastKeys;

namespace {

bool IsSizingPart(int part) {
    return part >= HTLEFT && part <= HTBOTTOMRIGHT;
}

Qt::CursorShape CursorOf(int part) {
    switch (part) {
    case HTLEFT:
    case HTRIGHT:
        return Qt::SizeHorCursor;
    case HTTOP:
    case HTBOTTOM:
        return Qt::SizeVerCursor;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
        return Qt::SizeFDiagCursor;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
        return Qt::SizeBDiagCursor;
    default:
        return Qt::ArrowCursor;
    }
}

QMdiArea* Area() {
    return gApp.m_pMainFrame ? gApp.m_pMainFrame->MdiArea() : nullptr;
}

// Frame rectangles are screen coordinates measured across from the main window's client area:
// the main window covers the screen from its left edge, and a border the window system draws on
// its left is no room for frames. A frame placed at the screen's left edge thus shows whole at
// the MDI area's left, as our frames have no border of their own to lose there.
QPoint ScreenOffset() {
    const QWidget* main = gApp.m_pMainFrame ? gApp.m_pMainFrame->MainWindow() : nullptr;
    return main ? QPoint(main->mapToGlobal(QPoint(0, 0)).x(), 0) : QPoint();
}

QPoint ToScreen(const QWidget* widget) {
    return widget->mapToGlobal(QPoint(0, 0)) - ScreenOffset();
}

// The MDI area's origin on the screen.
QPoint AreaOrigin() {
    QMdiArea* area = Area();
    return area ? ToScreen(area->viewport()) : QPoint();
}

} // namespace

// --- creation ---

CMDIChild::CMDIChild(std::unique_ptr<MDIWindowCreateInfo> info) : m_pCreateInfo(std::move(info)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    m_bCaption = (m_pCreateInfo->style & ctrl::WS_CAPTION) == ctrl::WS_CAPTION;
    // The focus rules answer every focus change that enters a frame from outside it.
    [[maybe_unused]] static const bool hooked = [] {
        QObject::connect(qApp, &QApplication::focusChanged, qApp, &CMDIChild::OnFocusChanged);
        return true;
    }();
    CreateHandle();
    OnMessage(win::WM_COMMAND, [this](win::WPARAM w, win::LPARAM l) { return OnCommand(w, l); });
    OnMessage(win::WM_NOTIFY, [this](win::WPARAM w, win::LPARAM l) { return OnNotify(w, l); });
    OnMessage(win::WM_CLOSE, [this](win::WPARAM, win::LPARAM) {
        m_bCloseRequested = true;
        close();
        return win::LRESULT(0);
    });
}

CMDIChild* CMDIChild::Create(std::unique_ptr<MDIWindowCreateInfo> info) {
    QMdiArea* area = Area();
    if (!area || !info) return nullptr;
    const MDIWindowCreateInfo& record = *info;
    auto* frame = new win::Final<CMDIChild>(std::move(info));
    area->addSubWindow(frame, Qt::SubWindow | Qt::FramelessWindowHint);
    frame->setGeometry(record.left, record.top, record.width, record.height);
    if (!frame->OnCreate()) {
        delete frame;
        return nullptr;
    }
    frame->setVisible(record.style & ctrl::WS_VISIBLE);
    return frame;
}

bool CMDIChild::OnCreate() {
    MDIWindowCreateInfo& info = *m_pCreateInfo;
    info.frame = GetSafeHwnd();
    if (!info.viewClass) {
        // A frame without a view class shows a plain view, kept out of the window-kind table.
        CMDIChildView* view = CMDIChildView::kClass.create();
        PlaceView(view, info.background);
        view->CreateHandle();
        view->show();
        Adopt(view);
        return true;
    }
    if (info.threadSlot > 0) {
        // The worker thread makes the view and owns it; the frame waits for it.
        const win::DWORD threadId = info.threadSlot < CAppData::kThreadSlots
                                        ? gApp.m_nThreadSlots[info.threadSlot].load()
                                        : 0;
        const win::CUIThread* thread = win::CUIThread::FromThreadId(threadId);
        if (!thread) return false;
        win::SendMessage(thread->ThreadWindow(), Msg::CreateFrameView, 0,
                         reinterpret_cast<win::LPARAM>(&info));
        m_bViewOwned = false;
    } else {
        CreateFrameView(&info);
    }
    if (info.viewSlot < 0) return false;
    auto* view =
        dynamic_cast<CMDIChildView*>(gApp.m_WindowKinds.Slot(info.windowKind, info.viewSlot).pWnd);
    if (!view) return false;
    Adopt(view);
    return true;
}

void CMDIChild::Adopt(CMDIChildView* view) {
    view->SetFrame(this);
    m_pView = view;
    m_nWindowId = view->GetWindowId();
    view->SetDefaultPlacement();
    // The frame stands at its level among the others from the start, not only once a layout is
    // applied to it: a window made after the logon's layouts (opened by its key) stays above a
    // lower one that takes the focus, as the market watch does after an inquiry's answer.
    if (m_Placement.stackLevel != kStackKeep)
        gApp.InsertFrameByLevel(GetSafeHwnd(), m_Placement.stackLevel);
}

void CMDIChild::PlaceView(CMDIChildView* view, const std::optional<QColor>& background) {
    view->setParent(this);
    view->setObjectName(QString::number(kIdFirstPane));
    if (background) {
        QPalette p = view->palette();
        p.setColor(QPalette::Window, *background);
        view->setPalette(p);
    } else {
        view->setAutoFillBackground(false);
    }
    view->setGeometry(ClientRect());
}

CMDIChild::~CMDIChild() {
    delete m_pTitleEditor.data();
    // The panes made here go with the frame; a view made by a worker thread stays for that
    // thread to destroy, out of the frame.
    if (m_pTabStrip) {
        for (int i = m_pTabStrip->count() - 1; i >= 0; --i) {
            CMDIChildView* pane = PaneAt(i);
            if (pane && pane != m_pView) delete pane;
        }
    }
    if (m_pView) {
        if (m_bViewOwned) {
            delete m_pView.data();
        } else {
            m_pView->hide();
            m_pView->SetFrame(nullptr);
            m_pView->setParent(nullptr);
        }
    }
    auto& stacked = gApp.m_StackedFrames;
    stacked.erase(std::remove(stacked.begin(), stacked.end(), GetSafeHwnd()), stacked.end());
    DestroyHandle();
}

CMDIChild* CMDIChild::FromHandle(win::HWND hwnd) {
    return dynamic_cast<CMDIChild*>(win::CMsgTarget::FromHandle(hwnd));
}

CMDIChild* CMDIChild::FrameOf(const QWidget* widget) {
    for (QWidget* w = const_cast<QWidget*>(widget); w; w = w->parentWidget())
        if (auto* frame = qobject_cast<CMDIChild*>(w)) return frame;
    return nullptr;
}

// --- showing and hiding ---

void CMDIChild::ShowFrame(int cmd) {
    if (gApp.m_bFocusTracking && cmd == 0 && isHidden()) return;
    if (m_Placement.displayMode == kDisplayNever) return;
    if (m_Placement.displayMode == kDisplayStays && cmd == 0) return;
    if (cmd != 0) {
        RestoreFocusMode();
        RaiseStackedAbove();
    }
    // Every window of the kind shown in this frame is free while it is hidden.
    const int kind = GetWindowKind();
    for (int i = 0; i < gApp.m_WindowKinds.MaxInstances(kind); ++i) {
        const CMDIChildView* view = CMDIChildView::InSlot(kind, i);
        if (view && view->GetFrame() == this) gApp.m_WindowKinds.SetFree(kind, i, cmd == 0);
    }
    setVisible(cmd != 0);
    if (cmd == 0) return;
    auto& history = gApp.m_FocusHistory;
    if (gApp.m_bFocusTracking && (history.empty() || history.back() != GetSafeHwnd()) &&
        m_nFocusMode != kFocusNever && m_Placement.displayMode == kDisplayNormal) {
        history.push_back(GetSafeHwnd());
        if (m_pView) m_pView->TakeFocus();
    }
    raise();
    if (QMdiArea* area = mdiArea()) {
        ProgramFocus programFocus;
        area->setActiveSubWindow(this);
    }
    if (m_pView) m_pView->SetPresetSourceFlag(0);
}

void CMDIChild::setVisible(bool visible) {
    // The keys go back to where they were when the frame shows, when it hides with them. They
    // may be in no control, or in another window, at that moment: the last control of a frame
    // that had them. Until the session's frames are all made, nobody has brought a window up.
    if (visible && !isVisible()) m_pKeysBefore = gApp.m_bFocusTracking ? s_pLastKeys : nullptr;
    const bool hiding = isVisible() && !visible;
    // The main window's keys, while another window has the keyboard too.
    const bool hadKeys = hiding && isAncestorOf(window()->focusWidget());
    QMdiSubWindow::setVisible(visible);
    if (hadKeys)
        gApp.ActivatePreviousWindow(GetSafeHwnd());
    else if (hiding)
        gApp.ForgetFrame(GetSafeHwnd());
}

bool CMDIChild::GiveKeysBack() {
    QWidget* target = m_pKeysBefore;
    CMDIChild* frame = FrameOf(target);
    if (!target || !frame || frame == this || !target->isVisible() || !target->isEnabled() ||
        frame->GetFocusMode() != kFocusKeep || frame->Placement().displayMode == kDisplayThemeShown)
        return false;
    const ProgramFocus programFocus;
    if (QMdiArea* area = frame->mdiArea()) area->setActiveSubWindow(frame);
    target->setFocus(Qt::OtherFocusReason);
    return true;
}

int CMDIChild::SetFocusMode(int mode) {
    return std::exchange(m_nFocusMode, static_cast<std::uint8_t>(mode));
}

int CMDIChild::SetDefaultFocusMode(int mode) {
    m_nFocusMode = static_cast<std::uint8_t>(mode);
    return std::exchange(m_nDefaultFocusMode, static_cast<std::uint8_t>(mode));
}

int CMDIChild::RestoreFocusMode() {
    return std::exchange(m_nFocusMode, m_nDefaultFocusMode);
}

int CMDIChild::SetFrameFlag(int value) {
    return std::exchange(m_nFrameFlag, value);
}

int CMDIChild::SetVerticalTabs(int value) {
    if (m_pTabStrip) return m_bVerticalTabs;
    return std::exchange(m_bVerticalTabs, value);
}

// --- focus ---

void CMDIChild::OnFocusChanged(QWidget* old, QWidget* now) {
    CMDIChild* frame = FrameOf(now);
    if (!frame) return;
    // A frame about to show may take the keys a moment before it does.
    if (now->isVisible()) s_pLastKeys = now;
    if (FrameOf(old) == frame || s_nProgramFocus > 0) return;
    // The rules run once the MDI area has activated the frame, so that their own focus moves
    // are the last word.
    QMetaObject::invokeMethod(
        frame, [frame, from = QPointer<QWidget>(old)] { frame->OnSetFocus(from); },
        Qt::QueuedConnection);
}

void CMDIChild::OnSetFocus(QWidget* old) {
    try {
        const CMDIChild* oldFrame = FrameOf(old);
        const QWidget* mainWindow = gApp.m_pMainFrame ? gApp.m_pMainFrame->MainWindow() : nullptr;
        FrameFocusSituation s;
        s.tracking = gApp.m_bFocusTracking != 0;
        s.oldValid = old != nullptr;
        s.oldFromMain = old && !oldFrame && mainWindow && old->window() == mainWindow;
        s.oldFrameHidden = oldFrame && !oldFrame->isVisible();
        s.mostRecent = !gApp.m_FocusHistory.empty() && gApp.m_FocusHistory.back() == GetSafeHwnd();
        s.focusMode = m_nFocusMode;
        s.displayMode = m_Placement.displayMode;
        // The view takes the focus unless the user put it on one of its controls already.
        const auto viewTakesFocus = [this] {
            QWidget* focus = QApplication::focusWidget();
            if (!m_pView) return;
            if (focus && focus != this && m_pView->isAncestorOf(focus))
                m_pView->SetPresetSourceFlag(0);
            else
                m_pView->TakeFocus();
        };
        switch (DecideFrameFocus(s)) {
        case FrameFocusStep::ViewTakesFocus:
            viewTakesFocus();
            break;
        case FrameFocusStep::ToMarketWatch:
            gHandlerShell.FocusMarketWatch();
            break;
        case FrameFocusStep::BackToOld: {
            const ProgramFocus programFocus;
            old->setFocus(Qt::OtherFocusReason);
            break;
        }
        case FrameFocusStep::RecordToMarketWatch:
            gApp.m_FocusHistory.push_back(GetSafeHwnd());
            gHandlerShell.FocusMarketWatch();
            break;
        case FrameFocusStep::RecordViewTakesFocus:
            gApp.m_FocusHistory.push_back(GetSafeHwnd());
            viewTakesFocus();
            break;
        }
    } catch (const std::exception&) {
        gHandlerShell.FocusMarketWatch();
    }
}

// --- geometry ---

int CMDIChild::BorderWidth() const {
    const std::uint32_t style = m_pCreateInfo->style;
    if (style & ctrl::WS_THICKFRAME) return kSizingBorder;
    if (style & ctrl::WS_DLGFRAME) return kDialogFrame;
    if (style & ctrl::WS_BORDER) return kThinBorder;
    return 0;
}

QRect CMDIChild::ClientRect() const {
    const int b = BorderWidth();
    const int top = b + (m_bCaption ? kCaptionHeight : 0);
    return QRect(b, top, std::max(0, width() - 2 * b), std::max(0, height() - top - b));
}

FrameRect CMDIChild::WindowRect() const {
    return FrameRect::FromQRect(QRect(ToScreen(this), size()));
}

int CMDIChild::AreaScreenTop() {
    return AreaOrigin().y();
}

void CMDIChild::MoveToScreenRect(const FrameRect& rect) {
    QRect r = rect.ToQRect();
    r.translate(-AreaOrigin());
    setGeometry(r);
}

int CMDIChild::ShiftOfMainFrame() const {
    const CMainFrameAccess* main = gApp.m_pMainFrame;
    if (!main) return 0;
    return (main->IsToolbarVisible() ? 0 : gApp.GetToolbarHeight()) +
           (main->HasMenu() ? 0 : gApp.GetMenuHeight());
}

void CMDIChild::ToggleCaption(int extraHeight) {
    if (m_Placement.captionState == kStateLockedOff) return;
    // The frame keeps its place; its height changes by the caption so that the client area
    // keeps its size.
    const int change = kCaptionHeight + (extraHeight == 1 ? 4 : 0);
    QRect r = geometry();
    m_bCaption = !m_bCaption;
    r.setHeight(r.height() + (m_bCaption ? change : -change));
    setGeometry(r);
    LayoutPanes();
    if (m_bScrollBar && m_pView) m_pView->OnFrameLayoutChanged();
    update();
}

void CMDIChild::ApplyCaptionState() {
    const bool wanted =
        m_Placement.captionState == kStateShown || m_Placement.captionState == kStateLockedOn;
    if (wanted != m_bCaption) {
        QRect r = geometry();
        m_bCaption = wanted;
        r.setHeight(r.height() + (wanted ? kCaptionHeight : -kCaptionHeight));
        setGeometry(r);
    }
    LayoutPanes();
    update();
}

// --- painting ---

void CMDIChild::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& pal = palette();
    painter.fillRect(rect(), pal.color(QPalette::Button));
    const int b = BorderWidth();
    if (b >= kDialogFrame)
        qDrawWinPanel(&painter, rect(), pal, false);
    else if (b == kThinBorder)
        qDrawPlainRect(&painter, rect(), pal.color(QPalette::Shadow));
    if (!m_bCaption) return;
    const QRect caption(b, b, width() - 2 * b, kCaptionHeight);
    const bool active = mdiArea() && mdiArea()->activeSubWindow() == this;
    QLinearGradient gradient(caption.topLeft(), caption.topRight());
    gradient.setColorAt(0, active ? QColor(10, 36, 106) : QColor(128, 128, 128));
    gradient.setColorAt(1, active ? QColor(166, 202, 240) : QColor(192, 192, 192));
    painter.fillRect(caption, gradient);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(11);
    painter.setFont(font);
    painter.setPen(active ? Qt::white : QColor(212, 208, 200));
    const QRect text = caption.adjusted(4, 0, -4, 0);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(windowTitle(), Qt::ElideRight, text.width()));
}

void CMDIChild::resizeEvent(QResizeEvent* e) {
    QMdiSubWindow::resizeEvent(e);
    LayoutPanes();
}

bool CMDIChild::event(QEvent* e) {
    switch (e->type()) {
    case QEvent::ZOrderChange:
        RaiseStackedAbove();
        break;
    case QEvent::WindowTitleChange:
    case QEvent::WindowStateChange:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        update();
        break;
    default:
        break;
    }
    return QMdiSubWindow::event(e);
}

// --- moving and sizing by the mouse ---

int CMDIChild::RawHitTest(const QPoint& pos) const {
    if (!rect().contains(pos)) return HTNOWHERE;
    const int b = BorderWidth();
    const int x = pos.x();
    const int y = pos.y();
    const int w = width();
    const int h = height();
    const bool left = x < b;
    const bool right = x >= w - b;
    const bool top = y < b;
    const bool bottom = y >= h - b;
    if (left || right || top || bottom) {
        if (b < kSizingBorder) return HTBORDER;
        // The corners reach along the edges as far as a caption is high.
        const int corner = kCaptionHeight;
        const bool nearLeft = x < corner;
        const bool nearRight = x >= w - corner;
        const bool nearTop = y < corner;
        const bool nearBottom = y >= h - corner;
        if ((top && nearLeft) || (left && nearTop)) return HTTOPLEFT;
        if ((top && nearRight) || (right && nearTop)) return HTTOPRIGHT;
        if ((bottom && nearLeft) || (left && nearBottom)) return HTBOTTOMLEFT;
        if ((bottom && nearRight) || (right && nearBottom)) return HTBOTTOMRIGHT;
        if (left) return HTLEFT;
        if (right) return HTRIGHT;
        return top ? HTTOP : HTBOTTOM;
    }
    if (m_bCaption && y < b + kCaptionHeight) return HTCAPTION;
    return HTCLIENT;
}

void CMDIChild::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        e->accept();
        return;
    }
    if (QMdiArea* area = mdiArea()) area->setActiveSubWindow(this);
    const Qt::KeyboardModifiers mods = e->modifiers();
    const bool ctrlShift = (mods & Qt::ControlModifier) && (mods & Qt::ShiftModifier);
    const int part =
        ApplyFrameHitTest(RawHitTest(e->position().toPoint()), m_Placement, ctrlShift, true);
    if (part == HTCAPTION || IsSizingPart(part)) {
        m_nDragPart = part;
        m_DragStart = e->globalPosition().toPoint();
        m_DragGeometry = geometry();
    }
    e->accept();
}

void CMDIChild::mouseMoveEvent(QMouseEvent* e) {
    if (m_nDragPart == 0) {
        const Qt::KeyboardModifiers mods = e->modifiers();
        const bool ctrlShift = (mods & Qt::ControlModifier) && (mods & Qt::ShiftModifier);
        const int part = ApplyFrameHitTest(RawHitTest(e->position().toPoint()), m_Placement,
                                           ctrlShift, e->buttons() & Qt::LeftButton);
        setCursor(CursorOf(part));
        e->accept();
        return;
    }
    const QPoint delta = e->globalPosition().toPoint() - m_DragStart;
    if (m_nDragPart == HTCAPTION) {
        move(m_DragGeometry.topLeft() + delta);
    } else {
        FrameRect r = FrameRect::FromQRect(m_DragGeometry);
        if (m_nDragPart == HTLEFT || m_nDragPart == HTTOPLEFT || m_nDragPart == HTBOTTOMLEFT)
            r.left += delta.x();
        if (m_nDragPart == HTRIGHT || m_nDragPart == HTTOPRIGHT || m_nDragPart == HTBOTTOMRIGHT)
            r.right += delta.x();
        if (m_nDragPart == HTTOP || m_nDragPart == HTTOPLEFT || m_nDragPart == HTTOPRIGHT)
            r.top += delta.y();
        if (m_nDragPart == HTBOTTOM || m_nDragPart == HTBOTTOMLEFT || m_nDragPart == HTBOTTOMRIGHT)
            r.bottom += delta.y();
        setGeometry(ApplyTrackingLimits(r, m_nDragPart, m_Placement).ToQRect());
    }
    e->accept();
}

void CMDIChild::mouseReleaseEvent(QMouseEvent* e) {
    m_nDragPart = 0;
    e->accept();
}

void CMDIChild::mouseDoubleClickEvent(QMouseEvent* e) {
    // A double click on the frame's own parts neither maximises nor closes it.
    e->accept();
}

void CMDIChild::closeEvent(QCloseEvent* e) {
    // Only the file-close command closes a frame; the system's close is refused.
    if (!m_bCloseRequested) {
        e->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(e);
}

// --- commands ---

win::LRESULT CMDIChild::OnCommand(win::WPARAM wParam, win::LPARAM) {
    OnCmdMsg(win::LOWORD(wParam));
    return 0;
}

bool CMDIChild::OnCmdMsg(int id) {
    // The current view gets every command first.
    if (m_pView && m_pView->OnCmdMsg(id)) return true;
    switch (id) {
    case kIdAddPane:
        AddPane(1);
        return true;
    case kIdRenamePane:
        if (m_nContextTab >= 0) EditPaneTitle(m_nContextTab);
        return true;
    case kIdRemovePane:
        // The context tab names a place among the tabs, not a pane id: the pane at that place
        // goes, whatever number its view keeps.
        if (m_nContextTab >= 0) RemovePaneAt(m_nContextTab, 1);
        m_nContextTab = -1;
        return true;
    case kIdFileClose:
        win::SendMessage(GetSafeHwnd(), win::WM_CLOSE, 0, 0);
        return true;
    default:
        return false;
    }
}

// --- stacking ---

void CMDIChild::RaiseStackedAbove() {
    // A window the dealer brought up (one the themes hide) comes in front of the other such
    // windows whatever their levels: only the windows the themes keep shown (tickers, message
    // windows, the asset window) stay above it by level. A kept-shown window that moves or takes
    // the keys, like a window of no level, stays below every window of a higher level.
    const std::vector<win::HWND>& stacked = gApp.m_StackedFrames;
    const bool broughtUp =
        m_Placement.displayMode == kDisplayNormal &&
        std::find(stacked.begin(), stacked.end(), GetSafeHwnd()) != stacked.end();
    std::vector<CMDIChild*> above;
    for (const win::HWND hwnd : stacked) {
        CMDIChild* frame = FromHandle(hwnd);
        if (frame == this) break;
        if (frame && frame->m_Placement.stackLevel == m_Placement.stackLevel) break;
        if (!frame || !frame->isVisible()) continue;
        if (broughtUp && frame->m_Placement.displayMode == kDisplayNormal) continue;
        above.push_back(frame);
    }
    if (above.empty()) return;
    // Raised from the lowest on screen up, so that the windows brought up keep their order.
    if (QMdiArea* area = mdiArea()) {
        const QList<QMdiSubWindow*> order = area->subWindowList(QMdiArea::StackingOrder);
        std::stable_sort(above.begin(), above.end(), [&order](CMDIChild* a, CMDIChild* b) {
            return order.indexOf(a) < order.indexOf(b);
        });
    }
    for (CMDIChild* frame : above)
        if (frame->isVisible()) frame->raise();
}

// --- layouts ---

PlacementContext CMDIChild::MakePlacementContext() const {
    PlacementContext c;
    c.xFactor = gApp.m_fXFactor;
    c.yFactor = gApp.m_fYFactor;
    const QSize screen = gApp.ScreenSize();
    c.screenWidth = screen.width();
    c.screenHeight = screen.height();
    const QPoint origin = AreaOrigin();
    if (const QWidget* main = gApp.m_pMainFrame ? gApp.m_pMainFrame->MainWindow() : nullptr) {
        c.reference = FrameRect::FromQRect(QRect(origin, main->size()));
        c.mainWindow = FrameRect::FromQRect(main->frameGeometry().translated(-ScreenOffset()));
    }
    c.mdiOriginY = origin.y();
    c.captionHeight = kCaptionHeight;
    const bool viewChanged = gApp.m_nStandardView != gApp.m_nPreviousView || gApp.m_nResetView == 1;
    c.reset = viewChanged || gApp.m_bNewUserFolder == 1;
    c.resetKeepsUser = viewChanged;
    c.standardViewZero = gApp.m_nStandardView == 0;
    c.firstInstance = !m_pView || gApp.m_WindowKinds.FindWindowIndex(GetWindowKind(), m_pView) <= 0;
    c.marketWatchRect = gApp.m_MarketWatchRect;
    c.assetRect = gApp.m_AssetWindowRect;
    c.defaultFrameRect = gApp.m_DefaultFrameRect;
    return c;
}

int CMDIChild::ApplyLayout(const QByteArray* record) {
    if (m_nWindowId == -1) return 0;
    const int kind = GetWindowKind();
    if (record) {
        if (record->size() < static_cast<qsizetype>(sizeof(FramePlacement))) return 0;
        std::memcpy(&m_Placement, record->constData(), sizeof(FramePlacement));
        const QByteArray rest = record->mid(sizeof(FramePlacement));
        const qsizetype end = rest.indexOf('\0');
        setWindowTitle(QString::fromLatin1(end < 0 ? rest : rest.left(end)));
        m_Placement.rect =
            ScaleSavedRect(kind, m_Placement.rect, gApp.m_fThemeXFactor, gApp.m_fThemeYFactor);
    }
    FrameRect rect = CheckPlacement(kind, m_Placement.rect, MakePlacementContext());
    if (kind != kWndMessage) rect.Offset(0, -ShiftOfMainFrame());
    if (m_bCaption) ToggleCaption(0);
    MoveToScreenRect(rect);
    // Message windows are fitted by the frame layout of the tickers and message windows.
    if (kind == kWndMessage)
        gApp.m_FrameLayout.Arrange(kWndMessage);
    else
        ApplyCaptionState();
    if (m_Placement.stackLevel != kStackKeep)
        gApp.InsertFrameByLevel(GetSafeHwnd(), m_Placement.stackLevel);
    if (m_Placement.tabsState == kStateShown || m_Placement.tabsState == kStateLockedOn)
        ShowTabs();
    else
        HideTabs(0);
    if (SelectTab(m_Placement.selectedTab) >= 0) OnTabSelChange();
    return 1;
}

int CMDIChild::CaptureLayout() {
    if (m_nWindowId == -1) return 0;
    const bool message = GetWindowKind() == kWndMessage;
    std::uint8_t& caption = m_Placement.captionState;
    if (!message) {
        if (caption != kStateLockedOff && caption != kStateLockedOn)
            caption = m_bCaption ? kStateShown : kStateHidden;
        if (m_bCaption) ToggleCaption(0);
    }
    m_Placement.rect = WindowRect();
    if (!message) m_Placement.rect.Offset(0, ShiftOfMainFrame());
    std::uint8_t& tabs = m_Placement.tabsState;
    if (tabs != kStateLockedOff && tabs != kStateLockedOn)
        tabs = AreTabsVisible() ? kStateShown : kStateHidden;
    m_Placement.selectedTab = static_cast<std::uint8_t>(std::max(0, GetCurrentTab()));
    if (!message && caption != kStateHidden && caption != kStateLockedOff) ToggleCaption(0);
    return 1;
}

QByteArray CMDIChild::LayoutRecord() const {
    QByteArray record(reinterpret_cast<const char*>(&m_Placement), sizeof(FramePlacement));
    record += windowTitle().toLatin1();
    record += '\0';
    return record;
}
