#include "controls/DateTimePicker.h"

#include <QDateTimeEdit>
#include <QEvent>
#include <QLineEdit>

namespace {

// Selects the picker's field at the caret once a click has put the caret there; a drag that
// selected text keeps it.
class CClickedFieldSelector : public QObject {
public:
    explicit CClickedFieldSelector(QDateTimeEdit* picker) : QObject(picker), m_pPicker(picker) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease &&
            !static_cast<QLineEdit*>(watched)->hasSelectedText())
            m_pPicker->setSelectedSection(m_pPicker->currentSection());
        return false;
    }

private:
    QDateTimeEdit* m_pPicker;
};

} // namespace

void DateTimePicker::SelectFieldOnClick(QDateTimeEdit* picker) {
    if (auto* text = picker->findChild<QLineEdit*>())
        text->installEventFilter(new CClickedFieldSelector(picker));
}
