// When a window that has the keyboard closes, a window of the program has it again: after a modal
// window the one that had it when the modal window opened (else the modal window's owner) and
// there the field that had it, after an owned window its owner, after a window of no owner the
// window active before it; never against another modal window still open or a window the
// program activated meanwhile.

#include "platform/ui/FocusReturn.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>

namespace {

class UiFocusReturn : public ::testing::Test {
protected:
    UiFocusReturn() {
        win::InstallFocusReturn();
        for (QWidget* w : {&main, &other}) {
            w->resize(200, 100);
            w->show();
        }
    }
    ~UiFocusReturn() override {
        // The windows go before the next case starts, and so do the activations their hiding
        // asks for.
        QApplication::setActiveWindow(nullptr);
        main.hide();
        other.hide();
        QCoreApplication::processEvents();
    }

    static void Activate(QWidget* window) {
        QApplication::setActiveWindow(window);
        QCoreApplication::processEvents();
    }
    // Runs a modal dialog of `owner`; `meanwhile` runs while it is up, then it closes.
    static void RunModal(QWidget* owner, const std::function<void(QDialog&)>& meanwhile = {}) {
        QDialog dialog(owner);
        QTimer::singleShot(0, &dialog, [&] {
            Activate(&dialog);
            if (meanwhile) meanwhile(dialog);
            dialog.accept();
        });
        dialog.exec();
        QCoreApplication::processEvents();
    }

    QWidget main;
    QWidget other;
};

TEST_F(UiFocusReturn, AfterAModalWindowTheWindowThatHadTheKeyboard) {
    // The active window, whoever owns the box.
    Activate(&other);
    RunModal(nullptr);
    EXPECT_EQ(QApplication::activeWindow(), &other);
    RunModal(&main);
    EXPECT_EQ(QApplication::activeWindow(), &other);

    // None was active: the box's owner.
    Activate(nullptr);
    RunModal(&main);
    EXPECT_EQ(QApplication::activeWindow(), &main);

    // A box inside a dialog gives it back to the dialog; the dialog to the window before it.
    Activate(&other);
    RunModal(&main, [](QDialog& dialog) {
        RunModal(&dialog);
        EXPECT_EQ(QApplication::activeWindow(), &dialog);
    });
    EXPECT_EQ(QApplication::activeWindow(), &other);

    // A window the program activated while the box was up keeps the keyboard, and the window
    // system is told so again: a box answered before the window system's word of its activation
    // came through has the window system's keyboard still.
    RunModal(&main, [&](QDialog&) { Activate(&main); });
    EXPECT_EQ(QApplication::activeWindow(), &main);
    EXPECT_EQ(QGuiApplication::focusWindow(), main.windowHandle());
}

TEST_F(UiFocusReturn, AfterAModalWindowTheFieldThatHadTheKeyboardWithItsTextSelected) {
    auto* layout = new QVBoxLayout(&main);
    auto* quantity = new QLineEdit(QStringLiteral("1000"), &main);
    layout->addWidget(new QLineEdit(QStringLiteral("USDINR"), &main));
    layout->addWidget(quantity);
    for (QWidget* field : main.findChildren<QLineEdit*>())
        field->show();
    Activate(&main);
    quantity->setFocus();
    quantity->deselect();
    // Whatever took the window's focus while the box was up (the window's frame here).
    RunModal(&main, [&](QDialog&) { main.setFocus(); });
    EXPECT_EQ(QApplication::activeWindow(), &main);
    EXPECT_EQ(QApplication::focusWidget(), quantity);
    EXPECT_EQ(quantity->selectedText(), QStringLiteral("1000"));
}

TEST_F(UiFocusReturn, AfterAnOwnedWindowItsOwner) {
    QDialog sheet(&main);
    sheet.show();
    Activate(&sheet);
    sheet.hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &main);

    // One that did not have the keyboard leaves it where it is.
    sheet.show();
    QCoreApplication::processEvents();
    Activate(&other);
    sheet.hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &other);
}

TEST_F(UiFocusReturn, AfterAWindowOfNoOwnerTheWindowActiveBeforeIt) {
    QWidget graph;
    graph.resize(200, 100);
    Activate(&main);
    graph.show();
    Activate(&other);
    Activate(&graph);
    RunModal(&graph); // its own box comes and goes
    ASSERT_EQ(QApplication::activeWindow(), &graph);
    graph.hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &other);
}

} // namespace
