#include "platform/ui/FocusReturn.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace win {

namespace {

class CFocusReturn : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* e) override {
        const QEvent::Type type = e->type();
        if ((type != QEvent::Show && type != QEvent::Hide && type != QEvent::WindowActivate) ||
            !watched->isWidgetType())
            return false;
        auto* window = static_cast<QWidget*>(watched);
        if (!window->isWindow()) return false;
        if (type == QEvent::WindowActivate) {
            m_lastActive = window;
            std::erase_if(m_activated, [window](const QPointer<QWidget>& w) {
                return !w || w == window;
            });
            m_activated.push_back(window);
            return false;
        }
        // What the window system shows or hides (a minimised window) is its own to give back.
        if (e->spontaneous()) return false;
        if (type == QEvent::Show) {
            if (window->isModal()) Opened(window);
        } else {
            Closed(window);
        }
        return false;
    }

private:
    struct Open {
        QPointer<QWidget> modal;
        QPointer<QWidget> before; // the active window when it opened
        QPointer<QWidget> field;  // the widget that had the keyboard then
    };

    void Opened(QWidget* modal) {
        Forget(modal);
        QWidget* before = QApplication::activeWindow();
        if (before == modal) before = nullptr;
        QWidget* field = QApplication::focusWidget();
        m_open.push_back({modal, before, field && field->window() == before ? field : nullptr});
    }

    void Closed(QWidget* window) {
        QWidget* active = QApplication::activeWindow();
        QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
        QWidget* target = nullptr;
        QWidget* field = nullptr;
        const auto it = std::find_if(m_open.begin(), m_open.end(),
                                     [window](const Open& o) { return o.modal == window; });
        if (it != m_open.end()) {
            target = it->before;
            field = it->field;
            m_open.erase(it);
            // A window the program activated meanwhile keeps the keyboard. It is activated
            // again all the same: a box answered before the window system's word of its
            // activation came through leaves the window system's keyboard on the closed box.
            if (active && active != window) {
                if (active != target) field = nullptr;
                target = active;
            }
        } else if (active != window && (active || m_lastActive != window)) {
            // A window without the keyboard leaves it where it is.
            return;
        }
        if (!target || !target->isVisible()) target = owner;
        // A window of no owner that had the keyboard gives it to the window active before it (the
        // window system may have taken the keyboard from it already as it hid).
        if (!target && (active == window || (!active && m_lastActive == window)))
            target = ActiveBefore(window);
        // Another modal window still open keeps the keyboard.
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != window)
            target = modal;
        if (!target || target == window || !target->isVisible() || target->isMinimized()) return;
        target->activateWindow();
        // The field that had the keyboard has it again, its text selected as Tab leaves it.
        if (!field || field->window() != target || !field->isVisible() || !field->isEnabled())
            return;
        field->setFocus(Qt::TabFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->selectAll();
    }

    // The window last active before `window` that is still shown.
    QWidget* ActiveBefore(const QWidget* window) const {
        for (auto it = m_activated.rbegin(); it != m_activated.rend(); ++it)
            if (*it && *it != window && (*it)->isVisible() && !(*it)->isMinimized()) return *it;
        return nullptr;
    }

    // Entries of windows that are gone or opened again.
    void Forget(QWidget* modal) {
        std::erase_if(m_open, [modal](const Open& o) { return !o.modal || o.modal == modal; });
    }

    std::vector<Open> m_open;       // GUI thread only
    QPointer<QWidget> m_lastActive; // the window last activated; GUI thread only
    std::vector<QPointer<QWidget>> m_activated; // windows in the order last activated; GUI thread
};

} // namespace

void InstallFocusReturn() {
    static QPointer<CFocusReturn> filter; // GUI thread only; goes with the application
    if (filter || !qApp) return;
    filter = new CFocusReturn;
    filter->setParent(qApp);
    qApp->installEventFilter(filter);
}

} // namespace win
