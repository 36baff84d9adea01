// The owner-drawn tab control (reordering by drag after the mouse rests, colour pairs moving with
// their tabs) and the opacity dialog.

#include "controls/GTabCtrl.h"
#include "controls/OpacityDlg.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/Timers.h"
#include "platform/win/WinMessages.h"
#include "services/Messages.h"
#include "tests/controls/ControlsTestSupport.h"

#include <QLabel>
#include <QMouseEvent>
#include <QSlider>
#include <gtest/gtest.h>

#include <array>

namespace {

class TabCtrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        tabs = new win::Final<CGTabCtrl>(&host);
        for (int i = 0; i < 5; ++i) {
            tabs->addTab(QString::number(i));
            backs[i] = QColor(10 * i, 0, 0);
            texts[i] = QColor(0, 10 * i, 0);
            tabs->SetTabData(i, &backs[i], &texts[i]);
        }
        tabs->setGeometry(0, 0, 400, 20);
        host.resize(400, 40);
        host.show();
    }

    QStringList Order() const {
        QStringList order;
        for (int i = 0; i < tabs->count(); ++i)
            order << tabs->tabText(i);
        return order;
    }
    QPoint At(int place) const { return tabs->tabRect(place).center(); }
    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, tabs->mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(tabs, &e);
    }
    // Presses on a place and, when rest is set, lets the mouse rest there for the hover report.
    void Press(int place, bool rest) {
        Mouse(QEvent::MouseButtonPress, At(place), Qt::LeftButton);
        if (!rest) return;
        EXPECT_EQ(win::GetTimerPeriod(tabs->GetSafeHwnd(), CGTabCtrl::kHoverTimer), 1000u);
        win::SendMessage(tabs->GetSafeHwnd(), win::WM_TIMER, CGTabCtrl::kHoverTimer, 0);
    }
    void DropAt(QPoint at) {
        Mouse(QEvent::MouseMove, at, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
    }

    QWidget host;
    CGTabCtrl* tabs = nullptr;
    std::array<QColor, 5> backs;
    std::array<QColor, 5> texts;
};

TEST_F(TabCtrlTest, ATabDraggedFromPlace0To3LandsThereWithItsColours) {
    Press(0, true);
    ASSERT_TRUE(tabs->IsDragging());
    EXPECT_EQ(tabs->cursor().shape(), Qt::UpArrowCursor);
    DropAt(At(3));
    EXPECT_FALSE(tabs->IsDragging());
    EXPECT_EQ(Order(), (QStringList{"1", "2", "3", "0", "4"}));
    EXPECT_EQ(tabs->currentIndex(), 3);
    EXPECT_EQ(tabs->TabColors(3).first, backs[0]);
    EXPECT_EQ(tabs->TabColors(3).second, texts[0]);
    EXPECT_EQ(tabs->TabColors(0).first, backs[1]);

    // And back from place 3 to place 1.
    Press(3, true);
    DropAt(At(1));
    EXPECT_EQ(Order(), (QStringList{"1", "0", "2", "3", "4"}));
    EXPECT_EQ(tabs->TabColors(1).first, backs[0]);
}

TEST_F(TabCtrlTest, OnlyAPressThatRestsOnTheCurrentTabStartsADrag) {
    // Released before the second has passed: no drag, and the hover report is off.
    Press(0, false);
    DropAt(At(3));
    EXPECT_EQ(win::GetTimerPeriod(tabs->GetSafeHwnd(), CGTabCtrl::kHoverTimer), 0u);
    EXPECT_EQ(Order(), (QStringList{"0", "1", "2", "3", "4"}));

    // Dropped outside every tab: order and selection stay.
    Press(0, true);
    ASSERT_TRUE(tabs->IsDragging());
    DropAt(QPoint(395, 10));
    EXPECT_EQ(Order(), (QStringList{"0", "1", "2", "3", "4"}));
    EXPECT_EQ(tabs->currentIndex(), 0);

    // With dragging off a press and hold only selects.
    tabs->EnableTabDrag(0);
    Press(2, true);
    EXPECT_FALSE(tabs->IsDragging());
    DropAt(At(4));
    EXPECT_EQ(tabs->currentIndex(), 2);
    EXPECT_EQ(Order(), (QStringList{"0", "1", "2", "3", "4"}));
}

TEST_F(TabCtrlTest, DeletingATabMovesTheLaterColoursUp) {
    tabs->DeleteItem(4); // the last place: its entry goes
    EXPECT_FALSE(tabs->HasTabData(4));
    tabs->DeleteItem(1); // of four: places 2 and 3 move to 1 and 2
    EXPECT_EQ(Order(), (QStringList{"0", "2", "3"}));
    EXPECT_EQ(tabs->TabColors(1).first, backs[2]);
    EXPECT_EQ(tabs->TabColors(2).first, backs[3]);
    EXPECT_FALSE(tabs->HasTabData(3));
    // The owner recolours a tab through its own colours.
    backs[2] = Qt::cyan;
    EXPECT_EQ(tabs->TabColors(1).first, QColor(Qt::cyan));
}

TEST_F(TabCtrlTest, SelectionNotificationsComeOnlyFromTheUser) {
    int changing = 0;
    int changed = 0;
    QObject::connect(tabs, &CGTabCtrl::selChanging, [&] { ++changing; });
    QObject::connect(tabs, &CGTabCtrl::selChanged, [&] { ++changed; });
    EXPECT_EQ(tabs->SetCurSel(2), 0);
    EXPECT_EQ(tabs->SetCurSel(7), -1);
    EXPECT_EQ(changed, 0);
    Press(4, false);
    DropAt(At(4));
    EXPECT_EQ(changing, 1);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(tabs->currentIndex(), 4);
}

// A window that keeps the opacities it is sent.
class OpacityTarget : public QWidget, public win::CMsgTarget {
public:
    OpacityTarget() {
        CreateHandle();
        OnMessage(Msg::SetOpacity, [this](win::WPARAM alpha, win::LPARAM lParam) {
            received.push_back(static_cast<int>(alpha));
            EXPECT_EQ(lParam, 0);
            return win::LRESULT(0);
        });
    }
    std::vector<int> received;
};

TEST(OpacityDlg, GoesFrom180To255WithOneOpacityOnRelease) {
    win::Final<OpacityTarget> target;
    COpacityDlg dlg(&target, 0x1100); // its low byte is below 180
    dlg.OnInitDialog();
    QSlider* slider = dlg.Slider();
    EXPECT_EQ(slider->value(), 180);
    EXPECT_EQ(slider->minimum(), 180);
    EXPECT_EQ(slider->maximum(), 255);
    EXPECT_EQ(dlg.findChild<QLabel*>("1121")->text(), "70%");
    EXPECT_EQ(dlg.findChild<QLabel*>("1122")->text(), "100%");

    // Keys move the thumb and send nothing.
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QCoreApplication::sendEvent(slider, &right);
    EXPECT_EQ(slider->value(), 181);
    EXPECT_TRUE(target.received.empty());

    // The mouse drags the thumb to the end: one opacity when it lets go.
    slider->setSliderDown(true);
    slider->setValue(255);
    const QPoint at(slider->width() - 2, slider->height() / 2);
    QMouseEvent release(QEvent::MouseButtonRelease, at, slider->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(slider, &release);
    EXPECT_EQ(target.received, std::vector<int>{255});

    COpacityDlg opaque(&target, 200);
    opaque.OnInitDialog();
    EXPECT_EQ(opaque.Slider()->value(), 200);
}

} // namespace
