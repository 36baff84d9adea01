// The widget presenter: a box's buttons, icon and default button follow its type, and a box
// raised from a worker is shown on the GUI thread, parented to its owner window there, and
// answered with the button the user pressed.

#include "platform/ui/WidgetPresenter.h"
#include "tests/platform/WinTestSupport.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

using namespace win;
using namespace wintest;

namespace {

TEST(UiMessageBox, ButtonsIconAndDefaultFollowTheType) {
    const struct {
        UINT type;
        QMessageBox::StandardButtons buttons;
        QMessageBox::Icon icon;
        QMessageBox::StandardButton defaultButton;
    } cases[] = {
        {MB_OK, QMessageBox::Ok, QMessageBox::NoIcon, QMessageBox::Ok},
        {MB_OK | MB_ICONINFORMATION, QMessageBox::Ok, QMessageBox::Information, QMessageBox::Ok},
        {MB_OKCANCEL | MB_ICONWARNING, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Warning,
         QMessageBox::Ok},
        {MB_OKCANCEL | MB_DEFBUTTON2, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::NoIcon,
         QMessageBox::Cancel},
        {MB_YESNO | MB_ICONQUESTION, QMessageBox::Yes | QMessageBox::No, QMessageBox::Question,
         QMessageBox::Yes},
        {MB_YESNO | MB_ICONERROR | MB_DEFBUTTON2, QMessageBox::Yes | QMessageBox::No,
         QMessageBox::Critical, QMessageBox::No},
    };
    for (const auto& c : cases) {
        QMessageBox box;
        CWidgetPresenter::Prepare(box, c.type);
        EXPECT_EQ(box.standardButtons(), c.buttons) << "type " << c.type;
        EXPECT_EQ(box.icon(), c.icon) << "type " << c.type;
        EXPECT_EQ(box.standardButton(box.defaultButton()), c.defaultButton) << "type " << c.type;
    }
}

// An owner window of the GUI thread.
class OwnerWindow : public QWidget, public CMsgTarget {
public:
    OwnerWindow() { CreateHandle(); }
};

TEST(UiMessageBox, BoxFromAWorkerIsShownOnTheGuiThreadAndAnswersTheButtonPressed) {
    InstallWidgetPresenter();
    Final<OwnerWindow> owner;
    QMessageBox* seen = nullptr;
    QWidget* seenParent = nullptr;
    bool seenOnGui = false;
    // Presses No in the box once it is up.
    std::function<void()> press = [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            QTimer::singleShot(5, press);
            return;
        }
        seen = box;
        seenParent = box->parentWidget();
        seenOnGui = box->thread() == QCoreApplication::instance()->thread();
        EXPECT_EQ(box->text(), "Do you want to exit?");
        EXPECT_EQ(box->windowTitle(), "ZOVA-CDS");
        box->button(QMessageBox::No)->click();
    };
    QTimer::singleShot(0, press);

    Worker w;
    ASSERT_TRUE(w.Start());
    int answer = 0;
    w.Run([&] {
        answer = MessageBox(owner.GetSafeHwnd(), "Do you want to exit?", "ZOVA-CDS",
                            MB_YESNO | MB_ICONQUESTION);
    });
    SetUiPresenter(nullptr);
    ASSERT_NE(seen, nullptr);
    EXPECT_TRUE(seenOnGui);
    EXPECT_EQ(seenParent, &owner);
    EXPECT_EQ(answer, IDNO);
}

} // namespace
