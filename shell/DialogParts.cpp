/*
 * Gives dialogs a common font and a standard button row whose buttons can be found by their item
 * names.
 */
#include "shell/DialogParts.h"

#include "platform/win/DialogItems.h"

#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

namespace DialogParts {

namespace {
constexpr int kPointSize = 8;
} // namespace

void UseDialogFont(QWidget* dialog) {
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(kPointSize);
    dialog->setFont(font);
}

// The dialog owns the button box as its Qt parent. The box is returned so that the caller can
// connect its accepted signal, which is left unconnected here.
QDialogButtonBox* AddOkCancel(QDialog* dialog, QBoxLayout* layout) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(win::DialogItemName(kIdOk));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(win::DialogItemName(kIdCancel));
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return buttons;
}

} // namespace DialogParts
