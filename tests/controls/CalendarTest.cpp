// Date fields and their calendars: the drop-down calendar control and the calendar pop-up
// dialog step through the expiry dates and write DDMMMYYYY into the field.

#include "controls/CalendarPopupDlg.h"
#include "controls/ControlStyles.h"
#include "controls/GEdit.h"
#include "platform/win/DialogItems.h"
#include "platform/win/VirtualKeys.h"
#include "resources/ControlIds.h"
#include "services/ExpiryDateList.h"
#include "tests/controls/ControlsTestSupport.h"

#include <QCalendarWidget>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class CalendarTest : public ::testing::Test {
protected:
    void SetUp() override {
        gExpiryDateList = {QDate(2024, 1, 5), QDate(2024, 2, 22), QDate(2024, 3, 28)};
        field = new win::Final<CGEdit>(QString(), ctrl::WS_VISIBLE | ctrl::WS_BORDER,
                                       QRect(20, 30, 120, 24), &sink, 4, CGEdit::KindDate, 0, 0);
        ShowActive(sink);
        field->setFocus();
        sink.TakeCodes();
    }
    void TearDown() override { gExpiryDateList.clear(); }

    QCalendarWidget* OpenCalendar() const {
        return sink.findChild<QCalendarWidget*>(win::DialogItemName(kIdcEditCalendar));
    }

    win::Final<NotifySink> sink;
    CGEdit* field = nullptr;
};

TEST_F(CalendarTest, DownOpensACalendarUnderTheFieldAndArrowsStepThroughExpiries) {
    Type(field, "{DOWN}");
    QCalendarWidget* calendar = OpenCalendar();
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->parentWidget()->pos(), QPoint(20, 54)); // the field's bottom-left corner
    EXPECT_EQ(field->text(), "05JAN2024");

    std::vector<QString> shown;
    for (const char* key : {"{RIGHT}", "{RIGHT}", "{RIGHT}", "{LEFT}"}) {
        Type(field, key);
        shown.push_back(field->text());
    }
    EXPECT_EQ(shown, (std::vector<QString>{"22FEB2024", "28MAR2024", "05JAN2024", "28MAR2024"}));

    // A day picked in the calendar is written too; off the expiry dates the arrows do not jump.
    calendar->setSelectedDate(QDate(2024, 3, 10));
    EXPECT_EQ(field->text(), "10MAR2024");
    Type(field, "{RIGHT}");
    EXPECT_EQ(field->text(), "10MAR2024");

    Type(field, "{TAB}");
    EXPECT_FALSE(calendar->isVisible());
    EXPECT_EQ(sink.TakeCodes(), std::vector<std::uint32_t>{win::VK_TAB});
}

TEST_F(CalendarTest, NoCalendarWithoutExpiryDates) {
    gExpiryDateList.clear();
    field->setText("x");
    Type(field, "{DOWN}");
    EXPECT_EQ(OpenCalendar(), nullptr);
    EXPECT_EQ(field->text(), "x");
}

TEST_F(CalendarTest, PopupDialogStepsWithWrapAndHandsTabBackToTheField) {
    field->SetCalendarDialog(1);
    QString firstText;
    QPoint dialogAt;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CCalendarPopupDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        firstText = field->text();
        dialogAt = dialog->pos();
        QWidget* calendar = dialog->Calendar();
        Press(calendar, Qt::Key_Left); // from the first expiry to the last
        Press(calendar, Qt::Key_Left);
        Press(calendar, Qt::Key_Tab, "\t");
    });
    Type(field, "{DOWN}"); // runs the dialog modally
    EXPECT_EQ(firstText, "05JAN2024");
    EXPECT_EQ(dialogAt, field->mapToGlobal(QPoint(0, field->height())));
    EXPECT_EQ(field->text(), "22FEB2024");
    // The Tab reaches the field after the dialog closed, as if typed there.
    EXPECT_EQ(sink.TakeCodes(), std::vector<std::uint32_t>{win::VK_TAB});
}

TEST_F(CalendarTest, PopupDialogEscapeKeepsTheLastDate) {
    field->SetCalendarDialog(1);
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CCalendarPopupDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        Press(dialog->Calendar(), Qt::Key_Right);
        Press(dialog->Calendar(), Qt::Key_Escape, "\x1b");
    });
    Type(field, "{DOWN}");
    EXPECT_EQ(field->text(), "22FEB2024");
    EXPECT_EQ(sink.TakeCodes(), std::vector<std::uint32_t>{win::VK_ESCAPE});
}

} // namespace
