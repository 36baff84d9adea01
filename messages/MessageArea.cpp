#include "messages/MessageArea.h"

#include "controls/ControlStyles.h"
#include "messages/MessageFormatter.h"
#include "messages/MessageServer.h"
#include "messages/MessageWindow.h"
#include "messages/ReplyRelayWnd.h"
#include "platform/win/MessageQueue.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/MDIChild.h"
#include "shell/MainFrameAccess.h"
#include "shell/ThreadWnd.h"
#include "shell/WindowKinds.h"

#include <QWidget>

namespace {

// The thread that makes the reply relay.
constexpr int kRelayThread = 3;
constexpr int kMessageWindows = 2;
constexpr QRgb kGreyBrush = 0xC0C0C0;

CMDIChild* MakeFrame(const ViewClass* viewClass, int kind, const QRect& place, bool visible) {
    auto info = std::make_unique<MDIWindowCreateInfo>();
    info->left = place.x();
    info->top = place.y();
    info->width = place.width();
    info->height = place.height();
    info->style = ctrl::WS_CHILD | (visible ? ctrl::WS_VISIBLE : 0);
    info->viewClass = viewClass;
    info->background = QColor::fromRgb(kGreyBrush);
    info->windowKind = kind;
    return CMDIChild::Create(std::move(info));
}

} // namespace

void InstallMessageArea() {
    SetThreadKindWindowMaker(kWndReplyRelay, []() -> std::unique_ptr<win::CMsgTarget> {
        CMessageServer* server = CMessageServer::Find();
        return std::make_unique<win::Final<CReplyRelayWnd>>(
            server ? server->GetFormatter(CMessageFormatter::kMarket) : nullptr);
    });
}

void CreateMessageArea() {
    // Stand-in until the window creators make these windows: the frames as the creators will.
    const QWidget* main = gApp.m_pMainFrame ? gApp.m_pMainFrame->MainWindow() : nullptr;
    const int width = main ? main->width() : gApp.ScreenSize().width();
    const int bottom = main ? main->height() : gApp.ScreenSize().height();
    for (int i = gApp.m_WindowKinds.OpenCount(kWndMessage); i < kMessageWindows; ++i)
        MakeFrame(
            &CMessageWindow::kClass, kWndMessage,
            QRect(0, bottom - CMessageWindow::kStripHeight, width, CMessageWindow::kStripHeight),
            i == 0);
    if (gApp.m_WindowKinds.OpenCount(kWndMessageServer) == 0)
        MakeFrame(&CMessageServer::kClass, kWndMessageServer, QRect(), false);
    if (gApp.m_WindowKinds.OpenCount(kWndReplyRelay) == 0)
        if (const win::HWND thread = gApp.GetThreadWindow(kRelayThread))
            win::SendMessage(thread, Msg::CreateThreadWindow, kWndReplyRelay, 0);
    for (int i = 0; i < kMessageWindows; ++i)
        if (auto* window = dynamic_cast<CMessageWindow*>(CMDIChildView::InSlot(kWndMessage, i)))
            window->RefreshLines(1);
}
