/*
 * Builds the about box and the progress box and checks the texts, fonts and window flags of the
 * controls inside them. Both tests look a control up by its id through `Control` and assert that
 * it was found before they use it. The about box's support button is also clicked, with a
 * responder in place to record the message box that this opens.
 */
#include "platform/win/DialogItems.h"
#include "platform/win/MessageBox.h"
#include "shell/AboutBox.h"
#include "shell/ResourceIds.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {

// Finds the child by the object name derived from its id; the result is null if no child has that
// name or if it is not a T, so callers assert first.
template <class T> T* Control(QWidget& dialog, int id) {
    return dialog.findChild<T*>(win::DialogItemName(id));
}

TEST(AboutBox, ShowsTheProductVersionInAllThreeLines) {
    CAboutBox box;
    EXPECT_EQ(box.windowTitle(), QStringLiteral("About ZOVA-CDS"));
    for (const int id : {kIdcAboutVersion1, kIdcAboutVersion2, kIdcAboutVersion3}) {
        QLabel* line = Control<QLabel>(box, id);
        ASSERT_NE(line, nullptr) << id;
        EXPECT_EQ(line->text(), QStringLiteral("ZOVA-CDS Version\t\t - 3.2.0"));
    }
    ASSERT_NE(Control<QLabel>(box, kIdcAboutLegal), nullptr);
    EXPECT_DOUBLE_EQ(Control<QLabel>(box, kIdcAboutLegal)->font().pointSizeF(), 6.8);
    for (const int id : {kIdcAboutTitle1, kIdcAboutTitle2}) {
        QLabel* title = Control<QLabel>(box, id);
        ASSERT_NE(title, nullptr) << id;
        EXPECT_TRUE(title->font().bold());
        EXPECT_EQ(title->font().pixelSize(), 13);
    }
    QPushButton* support = Control<QPushButton>(box, kIdcTechSupport);
    ASSERT_NE(support, nullptr);
    EXPECT_EQ(support->text(), QStringLiteral("Tech Support..."));
    ASSERT_NE(Control<QPushButton>(box, kIdOk), nullptr);

    // Must exist before the click, since the message box is read back from its record.
    win::CMessageBoxResponder responder;
    support->click();
    const auto boxes = responder.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("ZOVA-CDS"));
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("support")));
    // The mask leaves only the button set, so an icon flag in the type would not fail the check.
    EXPECT_EQ(boxes[0].type & win::MB_TYPEMASK, win::MB_OK);
}

TEST(ProgressBox, HasItsBarAndTextAndNoCaption) {
    CProgressBox box;
    QProgressBar* bar = Control<QProgressBar>(box, kIdcProgressBar);
    QLabel* text = Control<QLabel>(box, kIdcProgressText);
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_FALSE(box.windowFlags() & Qt::WindowTitleHint);
    // Its owner drives it.
    text->setText(QStringLiteral("Logon in Progress .."));
    // The range comes first because QProgressBar ignores a value outside its current range.
    bar->setRange(0, 200);
    bar->setValue(100);
    EXPECT_EQ(bar->value(), 100);
}

} // namespace
