#pragma once

// Controls of a dialog by their numeric control id. Every control carries its id as its object
// name (the decimal number), so code and tests find it the way the id names it.

#include <QObject>
#include <QString>

namespace win {

// The object name a control with this id carries.
QString DialogItemName(int id);
// The control given its id as its object name, for building a dialog's controls in one line.
template <class W> W* NamedItem(W* widget, int id) {
    widget->setObjectName(DialogItemName(id));
    return widget;
}
// The control of dialog with this id, or null.
QObject* GetDlgItem(const QObject* dialog, int id);
// Enables or disables a control (its "enabled" property); false for null.
bool EnableWindow(QObject* item, bool enable);

} // namespace win
