#include "shell/StandInView.h"

#include "platform/win/MsgTarget.h"
#include "services/Messages.h"
#include "shell/FramePlacement.h"
#include "shell/MDIChild.h"
#include "shell/WindowKinds.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>

namespace {
constexpr char kNotAvailable[] = "not available in this version";
} // namespace

CStandInView::CStandInView(int kind, const QString& title, bool showsOnOpen) : m_strTitle(title) {
    m_nWindowKind = kind;
    setObjectName(QStringLiteral("StandIn%1").arg(kind));
    if (showsOnOpen)
        OnMessage(Msg::OpenWindow, [this](win::WPARAM, win::LPARAM) {
            if (CMDIChild* frame = GetFrame()) frame->ShowFrame(1);
            return win::LRESULT{0};
        });
    // It has no state to store when the user's settings are saved: it takes the save.
    OnMessage(Msg::SaveUserSettings, [](win::WPARAM, win::LPARAM) { return win::LRESULT{1}; });
}

void CStandInView::SetDefaultPlacement() {
    if (CMDIChild* frame = GetFrame()) frame->Placement().displayMode = kDisplayNormal;
}

const ViewClass* CStandInView::ClassOf(int kind, const char* title, bool showsOnOpen) {
    if (kind < 0 || kind >= kNumWindowKinds) return nullptr;
    static std::mutex lock; // creators run on the GUI thread, their worker views elsewhere
    static std::array<std::unique_ptr<ViewClass>, kNumWindowKinds> classes;
    std::lock_guard<std::mutex> guard(lock);
    auto& slot = classes[static_cast<size_t>(kind)];
    if (!slot)
        slot = std::make_unique<ViewClass>(
            ViewClass{"CStandInView",
                      [kind, text = QString::fromLatin1(title), showsOnOpen]() -> CMDIChildView* {
                          return new win::Final<CStandInView>(kind, text, showsOnOpen);
                      }});
    return slot.get();
}

void CStandInView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QRect area = rect().adjusted(4, 2, -4, -2);
    // Readable on the kind's background, dark or light.
    const bool dark = autoFillBackground() && palette().color(QPalette::Window).lightness() < 128;
    painter.setPen(dark ? Qt::white : Qt::black);
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    const int line = painter.fontMetrics().height();
    // A thin window says both on one line, in a font that fits it.
    if (area.height() < 3 * line) {
        if (area.height() < line) {
            bold.setPixelSize(std::max(1, rect().height() - 2));
            painter.setFont(bold);
            area = rect();
        }
        painter.drawText(area, Qt::AlignCenter,
                         m_strTitle + QLatin1String(" - ") + QLatin1String(kNotAvailable));
        return;
    }
    // The name just above the middle, the note just below it.
    const int middle = area.height() / 2;
    painter.drawText(area.adjusted(0, 0, 0, -middle), Qt::AlignHCenter | Qt::AlignBottom,
                     m_strTitle);
    painter.setFont(font());
    painter.drawText(area.adjusted(0, area.height() - middle, 0, 0),
                     Qt::AlignHCenter | Qt::AlignTop, QLatin1String(kNotAvailable));
}
