// Date keys of the typed edit field: Down opens a calendar under the field (a calendar control,
// or the calendar pop-up dialog), Left and Right step through the expiry dates while the
// control is open, and the date chosen is written into the field as DDMMMYYYY.

#include "controls/CalendarPopupDlg.h"
#include "controls/GEdit.h"
#include "platform/win/DialogItems.h"
#include "platform/win/VirtualKeys.h"
#include "resources/ControlIds.h"
#include "services/ExpiryDateList.h"

#include <QCalendarWidget>
#include <QFrame>
#include <QScreen>

void CGEdit::DateKey(int vk) {
    if (gExpiryDateList.isEmpty()) return;
    switch (vk) {
    case win::VK_DOWN:
        if (m_bCalendarDialog) {
            CCalendarPopupDlg dialog(this);
            dialog.DoModal();
        } else if (!m_pCalendar) {
            OpenCalendar();
        }
        break;
    case win::VK_LEFT:
    case win::VK_RIGHT:
        if (m_pCalendar && m_bAcceptNextChar) {
            if (const auto next = StepExpiryDate(m_pCalendar->selectedDate(), vk == win::VK_RIGHT))
                m_pCalendar->setSelectedDate(*next); // written into the field by its signal
        }
        break;
    case win::VK_TAB:
    case win::VK_RETURN:
    case win::VK_ESCAPE:
    case win::VK_UP:
        CloseCalendar();
        break;
    default:
        break;
    }
}

void CGEdit::OpenCalendar() {
    QWidget* main = window();
    // The calendar in a one-pixel border, as a bordered child of the main window.
    auto* frame = new QFrame(main);
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    QCalendarWidget* calendar = MakeMonthCalendar(frame);
    calendar->setObjectName(win::DialogItemName(kIdcEditCalendar));
    // The field keeps the focus (and its keys) while the calendar is open.
    calendar->setFocusPolicy(Qt::NoFocus);
    for (QWidget* child : calendar->findChildren<QWidget*>())
        child->setFocusPolicy(Qt::NoFocus);
    const QSize size = calendar->sizeHint();
    calendar->setGeometry(1, 1, size.width(), size.height());
    frame->resize(size.width() + 2, size.height() + 2);

    // Below the field, or above it when it would pass the screen's bottom.
    QPoint at = mapTo(main, QPoint(0, height()));
    const QScreen* screen = this->screen();
    if (screen && mapToGlobal(QPoint(0, height())).y() + frame->height() >
                      screen->availableGeometry().bottom())
        at.setY(mapTo(main, QPoint(0, 0)).y() - frame->height());
    frame->move(at);

    m_pCalendar = calendar;
    calendar->setSelectedDate(gExpiryDateList.front());
    WriteDate(gExpiryDateList.front());
    connect(calendar, &QCalendarWidget::selectionChanged, this,
            [this, calendar] { WriteDate(calendar->selectedDate()); });
    connect(calendar, &QCalendarWidget::activated, this, [this] { CloseCalendar(); });
    frame->show();
    frame->raise();
}

void CGEdit::CloseCalendar() {
    if (!m_pCalendar) return;
    QWidget* frame = m_pCalendar->parentWidget();
    frame->hide();
    frame->deleteLater(); // may be called from one of the calendar's own signals
    m_pCalendar = nullptr;
}

void CGEdit::WriteDate(const QDate& date) {
    SetFieldText(CalendarDateText(date));
}
