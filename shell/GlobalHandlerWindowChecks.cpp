// The global handler's checks of window pointers, the first visible market watch's frame and
// the default-from-market-watch user value: they know the shell's windows and settings.

#include "platform/win/MsgTarget.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/AppSettings.h"
#include "shell/MDIChild.h"
#include "shell/MDIChildView.h"

#include <QWidget>

namespace {
constexpr char kDefaultFromMW[] = "DefaultFromMW";
} // namespace

bool CGlobalHandler::IsValidWindow(const win::CMsgTarget* window) const {
    return win::IsLiveTarget(window);
}

bool CGlobalHandler::IsWindowShown(const win::CMsgTarget* window) const {
    if (!IsValidWindow(window)) return false;
    const auto* widget = dynamic_cast<const QWidget*>(window);
    return widget && widget->isVisible();
}

CMDIChild* CGlobalHandler::GetVisibleMarketWatchFrame() const {
    CMDIChildView* watch = GetVisibleMarketWatch();
    if (!IsValidWindow(watch)) return nullptr;
    CMDIChild* frame = watch->GetFrame();
    return IsValidWindow(frame) ? frame : nullptr;
}

int CGlobalHandler::SaveDefaultFromMW(int market) const {
    const QString value = QLatin1String(gApp.m_bDefaultFromMW ? "1" : "0");
    return CAppSettings().WriteUserValue(QLatin1String(kDefaultFromMW), value, market);
}
