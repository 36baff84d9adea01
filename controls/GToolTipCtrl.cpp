/*
 * Shows tips for rectangles inside a window by filtering the window's tooltip events. AddRectTool
 * stores each rectangle in a RectTools object that is a child of the window, so Qt deletes the
 * tools together with it. When a tip is requested, the filter searches the tools in the order they
 * were added.
 */
#include "controls/GToolTipCtrl.h"

#include <QAbstractScrollArea>
#include <QHelpEvent>
#include <QRect>
#include <QToolTip>
#include <vector>

namespace {

// The tools of one window, a child of it that watches its tip requests.
class RectTools : public QObject {
public:
    struct Tool {
        unsigned id;
        QRect rect;
        QString text;
    };

    explicit RectTools(QWidget* client) : QObject(client), m_client(client) {
        client->installEventFilter(this);
    }

    static RectTools* Of(QWidget* client) {
        // RectTools has no Q_OBJECT macro, so qobject_cast cannot be used to find it. Reusing the
        // existing child keeps one filter per window.
        for (QObject* child : client->children())
            if (auto* tools = dynamic_cast<RectTools*>(child)) return tools;
        return new RectTools(client);
    }

    std::vector<Tool> tools;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_client || event->type() != QEvent::ToolTip)
            return QObject::eventFilter(watched, event);
        const auto* help = static_cast<QHelpEvent*>(event);
        for (const Tool& tool : tools) {
            if (tool.rect.contains(help->pos())) {
                QToolTip::showText(help->globalPos(), tool.text, m_client, tool.rect);
                return true;
            }
        }
        // A request outside the rectangles continues to the widget's own handling.
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_client;
};

} // namespace

void CGToolTipCtrl::AddRectTool(QWidget* window, const QString& text, const QRect& rect,
                                unsigned toolId) {
    if (!window) return;
    QWidget* client = window;
    // A scroll area's viewport covers its content and receives the tooltip events there.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(window)) client = area->viewport();
    std::vector<RectTools::Tool>& tools = RectTools::Of(client)->tools;
    for (RectTools::Tool& tool : tools)
        if (tool.id == toolId) {
            tool = {toolId, rect, text};
            return;
        }
    tools.push_back({toolId, rect, text});
}
