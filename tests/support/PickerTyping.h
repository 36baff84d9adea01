#pragma once

// Typing into a date or time picker as a user does: a click on one of its fields (0 the first,
// 1 the second, ...; each two digits and a separator wide), then digits.

#include <QApplication>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

inline void TypeIntoPickerField(QDateTimeEdit* picker, int field, QStringView digits) {
    auto* text = picker->findChild<QLineEdit*>();
    const QPoint at(text->fontMetrics().horizontalAdvance(text->text().left(3 * field + 1)),
                    text->height() / 2);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent click(type, at, text->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(text, &click);
    }
    for (const QChar digit : digits) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_0 + digit.digitValue(), Qt::NoModifier,
                      QString(digit));
        QApplication::sendEvent(picker, &key);
    }
}
