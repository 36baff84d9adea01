/*
 * Runs the pop-up month calendar of a date field and keeps the calendar's selection, m_CurrentDate
 * and the text in the field in step. Clicks, day steps and jumps between expiry dates meet in
 * SendSelNotify, which updates all three. An event filter takes the keys that close the pop-up or
 * jump before the calendar can use them. DoModal initialises first and then runs the dialog; until
 * OnInitDialog, selection changes are ignored.
 */
#include "controls/CalendarPopupDlg.h"

#include "controls/ControlNotify.h"
#include "controls/GEdit.h"
#include "platform/win/DialogItems.h"
#include "platform/win/Keys.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/VirtualKeys.h"
#include "platform/win/WinMessages.h"
#include "resources/ControlIds.h"
#include "resources/StringIds.h"
#include "services/DateText.h"
#include "services/ExpiryDateList.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QPainter>

namespace {
// Space left of, right of and below the calendar.
constexpr int kMargin = 5;
} // namespace

QString CalendarDateText(const QDate& date) {
    return QStringLiteral("%1%2%3")
        .arg(date.day(), 2, 10, QChar('0'))
        .arg(QString::fromLatin1(DateText::MonthAbbreviation(date.month())))
        .arg(date.year());
}

QCalendarWidget* MakeMonthCalendar(QWidget* parent) {
    auto* calendar = new QCalendarWidget(parent);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    return calendar;
}

// Looks the date up and takes its neighbour in the list's own order. With three dates, forward
// from index 2 gives index 0, and back from index 0 gives index 2. A list of one date answers that
// same date.
std::optional<QDate> StepExpiryDate(const QDate& current, bool forward) {
    const ExpiryDateList& dates = gExpiryDateList;
    const qsizetype i = dates.indexOf(current);
    if (i < 0) return std::nullopt;
    if (forward) return i + 1 < dates.size() ? dates[i + 1] : dates.front();
    return i > 0 ? dates[i - 1] : dates.back();
}

CCalendarPopupDlg::CCalendarPopupDlg(CGEdit* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint), m_pOwner(owner),
      m_pCalendar(MakeMonthCalendar(this)) {
    setObjectName(win::DialogItemName(kIdCalendarPopup));
    m_pCalendar->setObjectName(win::DialogItemName(kIdcCalendarPopupMonth));
    const QSize size = m_pCalendar->sizeHint();
    m_pCalendar->setGeometry(kMargin, 0, size.width(), size.height());
    setFixedSize(size.width() + 2 * kMargin, size.height() + kMargin);
    connect(m_pCalendar, &QCalendarWidget::selectionChanged, this,
            [this] { SendSelNotify(m_pCalendar->selectedDate(), MCN_SELCHANGE); });
    // The dialog sees every key first, whichever part of the calendar has the focus.
    installEventFilter(this);
    // findChildren goes through the whole tree, so the widgets inside the calendar are covered
    // too; it has to run after the calendar is built.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

void CCalendarPopupDlg::paintEvent(QPaintEvent*) {
    // A thin line round the pop-up, which has no frame of its own, sets it off the window.
    QPainter p(this);
    p.setPen(palette().color(QPalette::Dark));
    // drawRect's outline reaches one pixel past the rectangle's width and height, so without the
    // -1 the right and bottom lines would fall outside the window.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

int CCalendarPopupDlg::DoModal() {
    OnInitDialog();
    return exec();
}

void CCalendarPopupDlg::OnInitDialog() {
    // Set first, because setSelectedDate below can signal a change, which SendSelNotify drops
    // until this flag is on.
    m_bInitialised = true;
    m_CurrentDate = gExpiryDateList.front();
    m_pCalendar->setSelectedDate(m_CurrentDate);
    // A new calendar has today selected and signals nothing when given the date it already has. If
    // the first expiry is today, this call and the next are what build the text and fill the
    // field.
    SendSelNotify(m_CurrentDate, MCN_SELECT);
    if (m_pOwner) m_pOwner->SetFieldText(m_strDate);
    PlaceUnderOwner();
    m_pCalendar->setFocus();
}

void CCalendarPopupDlg::SendSelNotify(const QDate& date, int code) {
    if (code == MCN_SELCHANGE) {
        if (!m_bInitialised) return;
        m_CurrentDate = date;
        SendSelNotify(date, MCN_SELECT);
        if (m_pOwner) m_pOwner->SetFieldText(m_strDate);
        // For a change that came from the calendar this date is already selected and nothing more
        // happens. From GoToDate it moves the calendar, whose signal comes back here once with the
        // same date and then stops.
        m_pCalendar->setSelectedDate(date);
    } else if (code == MCN_SELECT) {
        m_strDate = CalendarDateText(date);
    }
}

void CCalendarPopupDlg::PlaceUnderOwner() {
    // The point (0, height) is just below the field's left edge. It is turned into screen
    // coordinates because the dialog is a window of its own.
    if (m_pOwner) move(m_pOwner->mapToGlobal(QPoint(0, m_pOwner->height())));
}

void CCalendarPopupDlg::GoToDate(const QDate& date) {
    m_CurrentDate = date;
    SendSelNotify(date, MCN_SELCHANGE);
}

void CCalendarPopupDlg::PostKeyToOwner(QKeyEvent* e, int vk) {
    if (!m_pOwner) return;
    // Posted rather than sent, so the field gets the key from the message queue after this handler
    // has returned. That is why the call may stand before or after accept and reject.
    win::PostMessage(m_pOwner->GetSafeHwnd(), win::WM_KEYDOWN, static_cast<win::WPARAM>(vk),
                     win::TranslateKeyEvent(*e).lParam);
}

bool CCalendarPopupDlg::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, e);
    auto* key = static_cast<QKeyEvent*>(e);
    switch (key->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        accept();
        if (m_pOwner) m_pOwner->SetFieldText(m_strDate);
        PostKeyToOwner(key, win::VK_TAB);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        PostKeyToOwner(key, win::VK_RETURN);
        accept();
        return true;
    case Qt::Key_Escape:
        PostKeyToOwner(key, win::VK_ESCAPE);
        reject();
        return true;
    case Qt::Key_Up:
        // Up closes the pop-up without passing the key on; the field already holds the last date
        // selected.
        accept();
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // A jump replaces the calendar's own step of a day, which would leave the expiry dates
        // and stop the next jump; off the expiry dates the calendar steps by days.
        if (const auto next = StepExpiryDate(m_CurrentDate, key->key() == Qt::Key_Right)) {
            GoToDate(*next);
            return true;
        }
        return QDialog::eventFilter(watched, e);
    default:
        return QDialog::eventFilter(watched, e);
    }
}
