#pragma once

#include "platform/win/Win.h"

#include <QDate>
#include <QDialog>
#include <QPointer>

#include <optional>

class CGEdit;
class QCalendarWidget;

// The text a date field shows for a date: day in two digits, month abbreviation, year
// ("05JAN2024").
QString CalendarDateText(const QDate& date);
// A month calendar as the date fields show it (no week numbers).
QCalendarWidget* MakeMonthCalendar(QWidget* parent);
// The expiry date before (forward false) or after the given one in the program's expiry list,
// wrapping at both ends; none when the date is not listed.
std::optional<QDate> StepExpiryDate(const QDate& current, bool forward);

// The small modal month calendar a date field opens under itself. It starts on the earliest
// expiry date, writes the selected date into the field on every change, jumps from expiry to
// expiry with Left and Right, and hands Tab, Enter and Escape back to the field, which goes on
// as if the key had been pressed there. Open it only while the expiry list is not empty.
class CCalendarPopupDlg : public QDialog {
    Q_OBJECT
public:
    // Notification codes of the calendar's selection.
    static constexpr int MCN_SELCHANGE = -749;
    static constexpr int MCN_SELECT = -746;

    explicit CCalendarPopupDlg(CGEdit* owner);

    // Initialises, shows modally and answers Accepted or Rejected.
    int DoModal();
    void OnInitDialog();
    const QDate& GetCurrentDate() const { return m_CurrentDate; }
    QCalendarWidget* Calendar() const { return m_pCalendar; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    // The calendar's selection notification: a change (once initialised) takes the date,
    // writes it into the field and selects it; every notification builds the date text.
    void SendSelNotify(const QDate& date, int code);
    void PlaceUnderOwner();
    void GoToDate(const QDate& date);
    void PostKeyToOwner(QKeyEvent* e, int vk);

    QPointer<CGEdit> m_pOwner;
    QString m_strDate;
    QDate m_CurrentDate;
    bool m_bInitialised = false;
    QCalendarWidget* m_pCalendar;
};
