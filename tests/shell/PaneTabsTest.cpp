// Pane tabs of a child frame: showing the strip, adding and removing panes, the remove command,
// renaming in place, and a look at a frame with three panes.

#include "controls/GTabCtrl.h"
#include "platform/win/MessageBox.h"
#include "platform/win/WinMessages.h"
#include "shell/ResourceIds.h"
#include "tests/shell/FrameTestSupport.h"
#include "tests/support/SourceTree.h"

#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace {

class PaneTabsTest : public FrameTest {
protected:
    // A market-watch frame with the scroll bar in its tab row, as the market watch opens.
    CMDIChild* WatchFrame(int panes) {
        auto info =
            FrameInfo(ViewOf<kWndMarketWatch>(), kWndMarketWatch, {10, 10, 420, 200},
                      ctrl::WS_CHILD | ctrl::WS_VISIBLE | ctrl::WS_THICKFRAME | ctrl::WS_CAPTION);
        info->background = QColor(Qt::white);
        CMDIChild* frame = CMDIChild::Create(std::move(info));
        frame->SetScrollBarFlag(1);
        frame->ShowTabs();
        for (int i = 1; i < panes; ++i)
            frame->AddPane(0);
        return frame;
    }
    static QStringList Texts(const CMDIChild* frame) {
        QStringList texts;
        for (int i = 0; i < frame->TabStrip()->count(); ++i)
            texts << frame->TabStrip()->tabText(i);
        return texts;
    }
    static void Type(QWidget* target, int key, const QString& text = {}) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(target, &e);
    }
};

TEST_F(PaneTabsTest, TheFirstTabIsNamedByPositionOrNumber) {
    CMDIChild* frame = MakeFrame(ViewOf<kWndMarketWatch>(), kWndMarketWatch);
    const int height = frame->height();
    ASSERT_EQ(frame->ShowTabs(), 1);
    EXPECT_EQ(Texts(frame), QStringList{"View 1"});
    EXPECT_EQ(frame->GetView()->GetCaption(), QString()); // the view keeps its caption
    EXPECT_EQ(frame->height(), height + CMDIChild::kTabRowHeight);
    EXPECT_EQ(frame->AreTabsVisible(), 1);
    EXPECT_EQ(frame->GetTabsFlag(), 1);
    ASSERT_EQ(frame->HideTabs(0), 1);
    EXPECT_EQ(frame->height(), height);

    CMDIChild* messages = MakeFrame(ViewOf<kWndMessage>(), kWndMessage, QRect(0, 400, 600, 40));
    const int width = messages->width();
    messages->SetVerticalTabs(1);
    messages->ShowTabs();
    EXPECT_EQ(Texts(messages), QStringList{"1"});
    EXPECT_EQ(messages->GetView()->GetCaption(), "1");
    EXPECT_EQ(messages->width(), width + CMDIChild::kWideTabColumnWidth); // a low frame
    messages->AddPane(0);
    EXPECT_EQ(Texts(messages), (QStringList{"1", "2"}));

    // Locked states refuse.
    frame->Placement().tabsState = kStateLockedOff;
    EXPECT_EQ(frame->ShowTabs(), 0);
    messages->Placement().tabsState = kStateLockedOn;
    EXPECT_EQ(messages->HideTabs(0), 0);
}

TEST_F(PaneTabsTest, PanesAreAddedUpToTheKindsLimitAndTheLastIsNeverDestroyed) {
    CMDIChild* frame = WatchFrame(5);
    EXPECT_EQ(Texts(frame), (QStringList{"View 1", "View 2", "View 3", "View 4", "View 5"}));
    EXPECT_EQ(gApp.m_WindowKinds.OpenCount(kWndMarketWatch), 5);
    EXPECT_EQ(frame->AddPane(1), 0); // kind 7 allows five
    EXPECT_EQ(frame->TabStrip()->count(), 5);
    EXPECT_EQ(frame->PaneAt(3)->GetCaption(), "View 4");
    EXPECT_EQ(frame->GetView(), frame->PaneAt(0)); // added without selecting

    // Removing the selected first pane shows the second.
    CMDIChildView* second = frame->PaneAt(1);
    ASSERT_EQ(frame->RemovePane(0, 1), 1);
    EXPECT_EQ(frame->GetView(), second);
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(frame->GetCurrentTab(), 0);
    EXPECT_EQ(gApp.m_WindowKinds.OpenCount(kWndMarketWatch), 4);
    // The table row stays filled from slot 0.
    EXPECT_EQ(gApp.m_WindowKinds.Slot(kWndMarketWatch, 0).pWnd, second);
    EXPECT_EQ(gApp.m_WindowKinds.Slot(kWndMarketWatch, 4).pWnd, nullptr);

    for (int left = 4; left > 1; --left)
        ASSERT_EQ(frame->RemovePane(0, 1), 1);
    EXPECT_EQ(frame->RemovePane(0, 1), 0);
    EXPECT_EQ(frame->TabStrip()->count(), 1);
    EXPECT_EQ(frame->RemovePane(9, 0), 0); // no pane with that id
}

TEST_F(PaneTabsTest, SelectingByDirectionWrapsWhenAsked) {
    CMDIChild* frame = WatchFrame(3);
    EXPECT_EQ(frame->SelectAdjacentTab(-1, 0), 0);
    EXPECT_EQ(frame->SelectAdjacentTab(-1, 1), 2);
    EXPECT_EQ(frame->GetView(), frame->PaneAt(2));
    EXPECT_EQ(frame->SelectAdjacentTab(1, 1), 0);
    EXPECT_EQ(frame->SelectAdjacentTab(2, 1), -1);
    EXPECT_EQ(frame->SelectTab(5), -1);
    EXPECT_EQ(frame->GetPaneIdAt(5), -1);
}

TEST_F(PaneTabsTest, TheRemoveCommandRemovesThePaneOfTheContextTab) {
    CMDIChild* frame = WatchFrame(4);
    // Market watches keep their own numbers as pane ids, unlike the tab places.
    for (int i = 0; i < 4; ++i)
        frame->PaneAt(i)->SetPaneId(static_cast<std::int16_t>(10 + i));
    CMDIChildView* third = frame->PaneAt(2);
    const QPointer<CMDIChildView> gone = third;

    // A right click on the third tab makes it the context tab; its view hears of the click.
    const QPoint onThird = frame->TabStrip()->tabRect(2).center();
    QMouseEvent click(QEvent::MouseButtonPress, onThird, frame->TabStrip()->mapToGlobal(onThird),
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(frame->TabStrip(), &click);
    EXPECT_EQ(frame->GetContextTabIndex(), 2);

    win::SendMessage(frame->GetSafeHwnd(), win::WM_COMMAND, kIdRemovePane, 0);
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(frame->TabStrip()->count(), 3);
    EXPECT_EQ(frame->GetPaneIdAt(2), 13);
    EXPECT_EQ(frame->GetContextTabIndex(), -1);
    win::SendMessage(frame->GetSafeHwnd(), win::WM_COMMAND, kIdRemovePane, 0); // no context tab
    EXPECT_EQ(frame->TabStrip()->count(), 3);

    win::SendMessage(frame->GetSafeHwnd(), win::WM_COMMAND, kIdAddPane, 0);
    EXPECT_EQ(frame->TabStrip()->count(), 4);
    EXPECT_EQ(frame->GetCurrentTab(), 3); // the command selects the new pane
}

TEST_F(PaneTabsTest, RenamingInPlaceKeepsTheTitleRules) {
    CMDIChild* frame = WatchFrame(2);
    frame->Placement().titleLimit = 10;
    win::CMessageBoxResponder responder;
    struct Case {
        const char* typed;
        const char* refusal; // null: accepted
        const char* tab;
    };
    const Case cases[] = {
        {"   ", "Cannot set a blank title!", nullptr},
        {"Nifty,Bank", "The title cannot contain any of the following characters:\n\t,  :  ;",
         nullptr},
        {"a;b", "The title cannot contain any of the following characters:\n\t,  :  ;", nullptr},
        {" R&D ", nullptr, "R&&D"},
        {"A&&B", nullptr, "A&&B"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(frame->EditPaneTitle(-2), 1) << c.typed;
        CGEdit* editor = frame->TitleEditor();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->objectName(), QString::number(kIdcPaneTitleEditor));
        EXPECT_EQ(frame->EditPaneTitle(-2), 0); // one at a time
        editor->setText(QString::fromLatin1(c.typed));
        editor->setFocus();
        Type(editor, Qt::Key_Return, QStringLiteral("\r"));
        Deliver();
        const auto boxes = responder.Boxes();
        if (c.refusal) {
            ASSERT_FALSE(boxes.empty());
            EXPECT_EQ(boxes.back().text, QString::fromLatin1(c.refusal));
            EXPECT_EQ(frame->TitleEditor(), editor); // left open for correction
            Type(editor, Qt::Key_Escape, QStringLiteral("\x1b"));
            Deliver();
            EXPECT_EQ(frame->TitleEditor(), nullptr);
            EXPECT_EQ(frame->TabStrip()->tabText(0), "View 1");
        } else {
            EXPECT_EQ(frame->TitleEditor(), nullptr);
            EXPECT_EQ(frame->TabStrip()->tabText(0), c.tab);
            EXPECT_EQ(frame->PaneAt(0)->GetCaption(), c.tab);
        }
    }
    // The editor takes the tab's text with single ampersands, and no more than the limit.
    ASSERT_EQ(frame->EditPaneTitle(0), 1);
    EXPECT_EQ(frame->TitleEditor()->text(), "A&B");
    EXPECT_EQ(frame->TitleEditor()->maxLength(), 10);
    // Choosing another tab cancels the rename.
    frame->TabStrip()->setCurrentIndex(1);
    EXPECT_EQ(frame->TitleEditor(), nullptr);
    EXPECT_EQ(frame->GetView(), frame->PaneAt(1));
}

TEST_F(PaneTabsTest, AFrameWithThreePanesAsTheDealerSeesIt) {
    gApp.CreateFonts();
    CMDIChild* frame = WatchFrame(3);
    frame->setWindowTitle("Market Watch");
    frame->PaneAt(1)->SetCaption("Nifty");
    frame->TabStrip()->setTabText(1, "Nifty");
    frame->PaneAt(1)->SetTabColors(QColor(255, 255, 160), QColor(0, 0, 128));
    frame->SelectTab(1);
    frame->OnTabSelChange();
    QCoreApplication::processEvents();

    const QImage image = frame->grab().toImage();
    SaveGrab(image, "pane-tabs.png");
    // The selected tab shows in its own colour, the view fills the rest above the tab row.
    const QRect tab = frame->TabStrip()->tabRect(1).translated(frame->TabStrip()->pos());
    EXPECT_EQ(image.pixelColor(tab.left() + 3, tab.center().y()), QColor(255, 255, 160));
    const QRect client = frame->ClientRect();
    EXPECT_EQ(frame->GetView()->geometry(), client.adjusted(0, 0, 0, -CMDIChild::kTabRowHeight));
    EXPECT_EQ(frame->TabScrollBar()->geometry().left(), frame->TabStrip()->geometry().right() + 1);
    EXPECT_EQ(frame->TabScrollBar()->geometry().right(), client.right());
}

} // namespace
