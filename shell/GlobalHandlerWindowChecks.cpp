// The global handler's checks of window pointers, the first visible market watch's frame and
// selected row, and the default-from-market-watch user value: they know the shell's windows and
// settings.

#include "platform/win/MsgTarget.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/AppSettings.h"
#include "shell/CommandTargets.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/MDIChild.h"
#include "shell/MDIChildView.h"

#include <QWidget>

namespace {
constexpr char kDefaultFromMW[] = "DefaultFromMW";

// Null both when no market watch is shown and when the shown view does not implement
// CSelectedRowSource, so the callers treat the two cases alike.
const CSelectedRowSource* VisibleRows() {
    return dynamic_cast<const CSelectedRowSource*>(gHandlerShell.GetVisibleMarketWatch());
}
} // namespace

bool CGlobalHandlerShell::IsWindowShown(const win::CMsgTarget* window) const {
    // This check comes first because dynamic_cast reads the object behind the pointer, which must
    // still exist by then. A target that is not a QWidget counts as not shown.
    if (!gHandler.IsValidWindow(window)) return false;
    const auto* widget = dynamic_cast<const QWidget*>(window);
    return widget && widget->isVisible();
}

CMDIChild* CGlobalHandlerShell::GetVisibleMarketWatchFrame() const {
    CMDIChildView* watch = GetVisibleMarketWatch();
    // The view has to pass before GetFrame is called on it, and the frame is then checked
    // separately.
    if (!gHandler.IsValidWindow(watch)) return nullptr;
    CMDIChild* frame = watch->GetFrame();
    return gHandler.IsValidWindow(frame) ? frame : nullptr;
}

int CGlobalHandlerShell::SaveDefaultFromMW(int market) const {
    // Stores the flag as it stands at the call, so a change to it must be made before saving.
    const QString value = QLatin1String(gApp.m_bDefaultFromMW ? "1" : "0");
    return CAppSettings().WriteUserValue(QLatin1String(kDefaultFromMW), value, market);
}

int CGlobalHandlerShell::GetSelContractFromMW(ContractDescriptor& out) const {
    const CSelectedRowSource* rows = VisibleRows();
    return rows ? rows->GetSelRowContract(out) : kRowNoMarketWatch;
}

void CGlobalHandlerShell::GetSelTokenFromMW(std::int32_t& token) const {
    // With no market watch the token keeps its old value, so the caller must initialise it.
    if (const CSelectedRowSource* rows = VisibleRows()) rows->GetSelRowToken(token);
}

void CGlobalHandlerShell::GetSelSpreadPriceFromMW(QString& out, int side) const {
    const CSelectedRowSource* rows = VisibleRows();
    // Unlike the token, the text is overwritten in either case, so no earlier price survives.
    out = rows ? rows->GetSelSpreadRowPrice(side) : QString();
}

void CGlobalHandlerShell::GetSelCrossPriceFromMW(QString& out, int side) const {
    const CSelectedRowSource* rows = VisibleRows();
    out = rows ? rows->GetSelCrossCurRowPrice(side) : QString();
}
