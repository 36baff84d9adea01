/*
 * Exercises a toolbar's layout as text and on screen: parsing it, applying it, saving it and
 * changing it by hand. The first tests call ToolbarLayout directly on a small window, where a list
 * of signed command ids stands for order and visibility and four numbers stand for the position.
 * The later ones drive the main frame, so the same text passes through the user's settings and the
 * customize dialog. State is compared before and after a change, so a test first makes sure that
 * the two differ. Modal dialogs block their caller, which is why the code that closes them is
 * queued before they open.
 */
#include "shell/ToolbarLayout.h"
#include "platform/win/DialogItems.h"
#include "shell/AppSettings.h"
#include "shell/CustomizeToolbarDlg.h"
#include "tests/shell/MainFrameTestSupport.h"
#include "tests/support/SourceTree.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolBar>

namespace {

// A frame with a toolbar docked at its top; a button's name is its command id.
struct Frame {
    QMainWindow window;
    // Held as a plain pointer because addToolBar makes the window its parent, and the window then
    // deletes it.
    QToolBar* bar = new QToolBar;
    Frame() {
        // The position test depends on these numbers: the window's client area covers x 100 to 899
        // and y 100 to 699 on the screen.
        window.setGeometry(100, 100, 800, 600);
        window.addToolBar(Qt::TopToolBarArea, bar);
        window.show();
    }
    QAction* Add(int id) {
        // Id 0 stands for a separator, which gets no object name.
        if (id == 0) return bar->addSeparator();
        QAction* a = bar->addAction(QString::number(id));
        a->setObjectName(QString::number(id));
        return a;
    }
    // Uses the sign rule of ButtonsText, a minus for a hidden button, but lists the toolbar's
    // actions one by one, so two neighbouring separators would both appear here.
    QStringList Order() const {
        QStringList ids;
        for (const QAction* a : bar->actions())
            ids << QString::number(a->isVisible() ? ToolbarLayout::CommandOf(a)
                                                  : -ToolbarLayout::CommandOf(a));
        return ids;
    }
};

} // namespace

// The toolbar holds 101, 0, 0, 102 with 102 hidden, and the text becomes 101,0,-102: one separator
// is dropped and the hidden button keeps its place.
TEST(ToolbarLayout, ButtonsTextLeavesOutTheSecondOfTwoSeparatorsAndNegatesHiddenButtons) {
    Frame f;
    for (int id : {101, 0, 0, 102})
        f.Add(id);
    f.bar->actions().last()->setVisible(false);
    EXPECT_EQ(ToolbarLayout::ButtonsText(*f.bar), QStringLiteral("101,0,-102"));
}

// Traced from 101, 102, 103: 103 goes first, 101 goes second and is hidden, 999 matches no button,
// and 102 comes last.
TEST(ToolbarLayout, AppliedButtonsMoveAndHideAndPassOverWhatTheToolbarHasNot) {
    Frame f;
    for (int id : {101, 102, 103})
        f.Add(id);
    // Entries past the toolbar's three buttons are ignored, and so is an id it has not.
    const auto entries = ToolbarLayout::ParseButtons(QStringLiteral("103,-101,999,102,104"));
    // Stops the test on a refused text, since the next line dereferences the result.
    ASSERT_TRUE(entries);
    ToolbarLayout::ApplyButtons(*f.bar, *entries);
    EXPECT_EQ(f.Order(), QStringList({"103", "-101", "102"}));

    // Saved and applied to a toolbar in its first order, the layout comes back.
    const QString saved = ToolbarLayout::ButtonsText(*f.bar);
    // A fresh frame still has the order 101, 102, 103, so a match with the first frame can come
    // only from the saved text.
    Frame g;
    for (int id : {101, 102, 103})
        g.Add(id);
    ToolbarLayout::ApplyButtons(*g.bar, *ToolbarLayout::ParseButtons(saved));
    EXPECT_EQ(g.Order(), f.Order());
}

// One bad item makes the parser return nothing, so a caller doesn't get half a layout.
TEST(ToolbarLayout, DamagedValuesAreRefusedWhole) {
    // In turn: no text, an empty item, a letter, a leading blank and a wrong separator.
    for (const char* text : {"", "101,,102", "101,x", " 101", "101;102"})
        EXPECT_FALSE(ToolbarLayout::ParseButtons(QLatin1String(text))) << text;
    // A position needs exactly four numbers; three, five, a letter or a trailing blank are
    // refused.
    for (const char* text : {"", "1,2,3", "1,2,3,4,5", "a,2,3,4", "1,2,3,4 "})
        EXPECT_FALSE(ToolbarLayout::ParsePosition(QLatin1String(text))) << text;
    // The number -0 equals 0, so the docked state has to come from the minus sign in the text and
    // not from the parsed value.
    const auto docked = ToolbarLayout::ParsePosition(QStringLiteral("-0,0,30,400"));
    ASSERT_TRUE(docked);
    EXPECT_TRUE(docked->docked);
}

// The numbers start with the top and then the left: 200,150 puts the corner at x 150, y 200. In
// the refused text the last number, 2000, lies far past the frame's right edge near 900.
TEST(ToolbarLayout, APositionDocksAtTheTopOrFloatsOnlyInsideTheFrame) {
    Frame f;
    f.Add(101);
    // Starts at the bottom so that finding the toolbar at the top proves that ApplyPosition moved
    // it.
    ToolbarLayout::DockBottom(f.window, *f.bar);
    // A negative top docks at the top whatever the other numbers say.
    ToolbarLayout::ApplyPosition(f.window, *f.bar,
                                 *ToolbarLayout::ParsePosition(QStringLiteral("-900,5000,2,1")));
    EXPECT_EQ(f.window.toolBarArea(f.bar), Qt::TopToolBarArea);
    EXPECT_TRUE(ToolbarLayout::IsDocked(*f.bar));

    // A rectangle reaching outside the frame changes nothing.
    ToolbarLayout::ApplyPosition(f.window, *f.bar,
                                 *ToolbarLayout::ParsePosition(QStringLiteral("150,150,180,2000")));
    EXPECT_TRUE(ToolbarLayout::IsDocked(*f.bar));

    // One inside floats the toolbar there; its place reads back as not docked.
    ToolbarLayout::ApplyPosition(f.window, *f.bar,
                                 *ToolbarLayout::ParsePosition(QStringLiteral("200,150,230,300")));
    EXPECT_FALSE(ToolbarLayout::IsDocked(*f.bar));
    EXPECT_EQ(ToolbarLayout::ScreenRect(*f.bar).topLeft(), QPoint(150, 200));
    // The missing minus is what tells a floating position from a docked one when the text is read
    // again.
    EXPECT_FALSE(ToolbarLayout::PositionText(*f.bar).startsWith(QLatin1Char('-')));
}

using ToolbarSettings = MainFrameTest;

TEST_F(ToolbarSettings, TheLayoutIsSavedWithTheUsersSettingsAndRestoredAtLogon) {
    ASSERT_EQ(frame->CreateToolbar(), 1);
    frame->show();
    // The values are kept per user, so the session gets its user id before anything is saved.
    gApp.m_Sessions[kMarketCD].m_nUserId = 1001;
    QToolBar* bar = frame->Toolbar();
    // Reads the toolbar anew on each call, so the same lambda gives the first, the arranged and
    // the restored order.
    auto order = [bar] {
        QStringList ids;
        for (const QAction* a : bar->actions())
            ids << QString::number(a->isVisible() ? ToolbarLayout::CommandOf(a)
                                                  : -ToolbarLayout::CommandOf(a));
        return ids;
    };
    const QStringList first = order();
    // Moving index 3 to 0 turns A B C D into D A B C, so index 1, hidden next, is the button that
    // used to be first.
    ToolbarLayout::MoveButton(*bar, 3, 0);
    bar->actions()[1]->setVisible(false);
    const QStringList arranged = order();
    // If nothing had changed, the comparison after the restore would prove nothing.
    ASSERT_NE(arranged, first);

    CAppSettings settings;
    ASSERT_EQ(settings.SaveToolbar(kMarketCD), 1);
    QString buttons, position;
    ASSERT_TRUE(settings.ReadUserValue(QStringLiteral("ToolButtons"), buttons, kMarketCD));
    ASSERT_TRUE(settings.ReadUserValue(QStringLiteral("ToolPos"), position, kMarketCD));
    EXPECT_TRUE(position.startsWith(QLatin1Char('-'))) << position.toStdString();
    // The bars' visibility goes with it.
    gApp.m_bMenuBarOn = 0;
    EXPECT_EQ(settings.SaveBarVisibility(kMarketCD), 1);
    QString toolbarShown, menuShown;
    settings.ReadUserValue(QStringLiteral("Toolbar"), toolbarShown, kMarketCD);
    settings.ReadUserValue(QStringLiteral("Menu"), menuShown, kMarketCD);
    EXPECT_EQ(toolbarShown, QStringLiteral("1"));
    EXPECT_EQ(menuShown, QStringLiteral("0"));

    // Put back as first made, then restored from the settings.
    for (QAction* a : bar->actions())
        a->setVisible(true);
    // The reverse move turns D A B C back into A B C D; the following check makes sure that the
    // later match is the work of RestoreToolbar.
    ToolbarLayout::MoveButton(*bar, 0, 3);
    ASSERT_EQ(order(), first);
    EXPECT_EQ(settings.RestoreToolbar(kMarketCD), 1);
    EXPECT_EQ(order(), arranged);
    EXPECT_EQ(frame->toolBarArea(bar), Qt::TopToolBarArea);
}

// The dialog changes the toolbar while it is still open, so Cancel has to undo moves already made.
// The names taken beforehand are the measure for that.
TEST_F(ToolbarSettings, TheCustomizeDialogListsOnlyCustomisableButtonsAndCancelPutsBackTheOrder) {
    ASSERT_EQ(frame->CreateToolbar(), 1);
    frame->show();
    QToolBar* bar = frame->Toolbar();
    QStringList before;
    for (const QAction* a : bar->actions())
        before << a->objectName();
    int listed = 0;
    for (const QAction* a : bar->actions())
        listed += CCustomizeToolbarDlg::Listed(a);
    ASSERT_LT(listed, bar->actions().size()); // some buttons are fixed

    auto run = [&](auto&& act) {
        CCustomizeToolbarDlg dialog(frame.get());
        // DoModal doesn't return until the dialog closes, so the action is queued first and runs
        // inside the dialog's event loop. It must end in accept or reject, or the test would hang.
        QTimer::singleShot(0, [&] { act(dialog); });
        dialog.DoModal();
    };
    run([&](CCustomizeToolbarDlg& d) {
        QListWidget* list = d.List();
        EXPECT_EQ(list->count(), listed);
        SaveGrab(d.grab().toImage(), "customize-toolbar.png");
        list->setCurrentRow(0);
        d.findChild<QPushButton*>(win::DialogItemName(5))->click(); // Move Down
        EXPECT_NE(bar->actions()[0]->objectName(), before[0]);      // moved at once
        d.reject();
    });
    QStringList after;
    for (const QAction* a : bar->actions())
        after << a->objectName();
    EXPECT_EQ(after, before);

    // OK hides the unchecked button and takes the look.
    run([&](CCustomizeToolbarDlg& d) {
        QListWidget* list = d.List();
        list->item(0)->setCheckState(Qt::Unchecked);
        d.findChild<QRadioButton*>(win::DialogItemName(1031))->setChecked(true); // 3D Look
        d.accept();
    });
    QAction* first = nullptr;
    // Row 0 of the list is the first customisable button, which need not be the toolbar's first
    // action, so fixed ones are passed over.
    for (QAction* a : bar->actions())
        if (CCustomizeToolbarDlg::Listed(a)) {
            first = a;
            break;
        }
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->isVisible());
    EXPECT_FALSE(ToolbarLayout::IsFlat(*bar));
}

TEST_F(ToolbarSettings, TheFramesCommandAndAShiftRightDoubleClickOpenTheCustomizeDialog) {
    ASSERT_EQ(frame->CreateToolbar(), 1);
    frame->show();
    QToolBar* bar = frame->Toolbar();
    int opened = 0;
    // Call this before whatever may open the dialog, as it can't run afterwards while the dialog
    // blocks. With no modal widget, or another one, the cast gives null and nothing is counted.
    auto closeDialog = [&opened] {
        QTimer::singleShot(0, [&opened] {
            if (auto* d = qobject_cast<CCustomizeToolbarDlg*>(QApplication::activeModalWidget())) {
                ++opened;
                d->reject();
            }
        });
    };
    closeDialog();
    frame->RouteCommand(7028);
    EXPECT_EQ(opened, 1);

    // Two pixels inside the right edge at half height; a bar of 800 by 30 would give 798, 15.
    const QPoint at(bar->width() - 2, bar->height() / 2);
    // The plain double click comes first and leaves the count at 1; the one with Shift raises it
    // to 2.
    for (Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
        closeDialog();
        QMouseEvent click(QEvent::MouseButtonDblClick, at, bar->mapToGlobal(at), Qt::RightButton,
                          Qt::RightButton, modifiers);
        QCoreApplication::sendEvent(bar, &click);
        QCoreApplication::processEvents(); // an unused close goes before the next dialog
    }
    EXPECT_EQ(opened, 2); // only with Shift
}
