/*
 * Finds a dialog's controls by the decimal text of their ids and switches them through their Qt
 * property.
 */
#include "platform/win/DialogItems.h"

#include <QVariant>

namespace win {

QString DialogItemName(int id) {
    return QString::number(id);
}

QObject* GetDlgItem(const QObject* dialog, int id) {
    return dialog ? dialog->findChild<QObject*>(DialogItemName(id)) : nullptr;
}

bool EnableWindow(QObject* item, bool enable) {
    // Also false for an object that declares no such property.
    return item && item->setProperty("enabled", enable);
}

} // namespace win
