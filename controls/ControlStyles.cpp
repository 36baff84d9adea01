/*
 * Gives Qt widgets the behaviour and look that window style bits ask for.
 */
#include "controls/ControlStyles.h"

#include <QLineEdit>
#include <QTreeView>
#include <QWidget>

namespace ctrl {

void ApplyWindowStyle(QWidget* widget, std::uint32_t style) {
    widget->setEnabled(!(style & WS_DISABLED));
    // Without WS_TABSTOP the widget can still take the focus by a click.
    widget->setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) edit->setFrame(style & WS_BORDER);
    // Shown last, with its frame and state already set.
    widget->setVisible(style & WS_VISIBLE);
}

void ShowGridLines(QTreeView* list) {
    list->setStyleSheet(
        QStringLiteral("QTreeView::item { border-right: 1px solid palette(midlight); "
                       "border-bottom: 1px solid palette(midlight); }"));
}

} // namespace ctrl
