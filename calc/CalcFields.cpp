/*
 * Hooks a line edit's textChanged so that each edit passes through the shared numeric check and is
 * put back corrected.
 */
#include "calc/CalcFields.h"

#include "services/GlobalHandler.h"

#include <QLineEdit>

void CalcFields::KeepNumeric(QLineEdit* field, int integerDigits, int decimals) {
    QObject::connect(field, &QLineEdit::textChanged, field,
                     [field, integerDigits, decimals](const QString& typed) {
                         QString text = typed;
                         int caret = field->cursorPosition();
                         gHandler.ValidateNumericEdit(text, caret, integerDigits, decimals);
                         if (text == typed) return;
                         // Blocked so that setText does not run this handler again on its own
                         // correction.
                         const QSignalBlocker block(field);
                         field->setText(text);
                         field->setCursorPosition(caret);
                     });
}
