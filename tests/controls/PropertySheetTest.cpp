// The property sheet's page keys, typed into the sheet's window as the window system delivers
// them (through the application's shortcuts to the control with the focus): Ctrl+Tab and
// Ctrl+Page Down show the next page, Ctrl+Shift+Tab and Ctrl+Page Up the previous one, from a
// field of a page as from the sheet's buttons. Tab goes through the tabs, the shown page's
// fields and the buttons.

#include "controls/PropertySheet.h"
#include "controls/GEdit.h"
#include "tests/controls/ControlsTestSupport.h"

#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>
#include <QtTest/qtestkeyboard.h>
#include <QtTest/qtestmouse.h>
#include <gtest/gtest.h>

namespace {

// A page with a typed field made with it and a second one made when the page is first shown;
// it lets go of the focus unless told to keep it.
class FieldPage : public CPropertyPage {
public:
    explicit FieldPage(int number)
        : CPropertyPage(100 + number, QStringLiteral("Page %1").arg(number)),
          field(new win::Final<CGEdit>(0, 0, -1, this)) {
        (new QVBoxLayout(this))->addWidget(field);
    }
    void OnInitDialog() override {
        late = new win::Final<CGEdit>(0, 0, -1, this);
        layout()->addWidget(late);
    }
    bool OnKillActive() override { return !keep; }

    CGEdit* field;
    CGEdit* late = nullptr;
    bool keep = false;
};

class PropertySheetTest : public ::testing::Test {
protected:
    PropertySheetTest() : sheet(QStringLiteral("Sheet"), nullptr, 0) {
        for (int i = 0; i < 4; ++i) {
            pages.push_back(new FieldPage(i));
            sheet.AddPage(pages.back());
        }
        sheet.Prepare();
        ShowActive(sheet);
    }

    // A key typed into the sheet's window with the focus on `at`.
    void Key(QWidget* at, Qt::Key key, Qt::KeyboardModifiers mods) {
        at->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), at);
        QTest::keyClick(sheet.windowHandle(), key, mods);
        QCoreApplication::processEvents();
    }

    CPropertySheet sheet;
    std::vector<FieldPage*> pages;
};

TEST_F(PropertySheetTest, PageKeysFromAFieldAndFromTheButtons) {
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const struct {
        const char* name;
        bool onButton; // else on the shown page's field
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int page;
    } steps[] = {
        {"Ctrl+Tab in a field", false, Qt::Key_Tab, ctrl, 1},
        {"Ctrl+Tab on OK", true, Qt::Key_Tab, ctrl, 2},
        {"Ctrl+Page Down", false, Qt::Key_PageDown, ctrl, 3},
        {"Ctrl+Tab round to the first", false, Qt::Key_Tab, ctrl, 0},
        // Shift+Tab reaches the window as Backtab.
        {"Ctrl+Shift+Tab round to the last", false, Qt::Key_Backtab, ctrl | Qt::ShiftModifier, 3},
        {"Ctrl+Page Up on OK", true, Qt::Key_PageUp, ctrl, 2},
        {"Ctrl+Shift+Tab on OK", true, Qt::Key_Backtab, ctrl | Qt::ShiftModifier, 1},
    };
    for (const auto& s : steps) {
        QWidget* at = s.onButton ? static_cast<QWidget*>(sheet.Button(CPropertySheet::kIdOk))
                                 : pages[size_t(sheet.GetActiveIndex())]->field;
        Key(at, s.key, s.mods);
        EXPECT_EQ(sheet.GetActiveIndex(), s.page) << s.name;
        EXPECT_TRUE(pages[size_t(s.page)]->IsFilled()) << s.name;
    }
}

TEST_F(PropertySheetTest, APageThatKeepsTheFocusAndAWizardStay) {
    pages[0]->keep = true;
    Key(pages[0]->field, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    pages[0]->keep = false;

    sheet.SetWizardMode();
    Key(pages[0]->field, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
}

TEST_F(PropertySheetTest, TabGoesThroughTheShownPagesFieldsThenTheButtons) {
    QWidget* tabs = sheet.findChild<QTabBar*>();
    QWidget* ok = sheet.Button(CPropertySheet::kIdOk);
    QWidget* cancel = sheet.Button(CPropertySheet::kIdCancel);
    QWidget* apply = sheet.Button(CPropertySheet::kIdApply);
    const auto type = [this](Qt::Key key) {
        QTest::keyClick(sheet.windowHandle(), key,
                        key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        QCoreApplication::processEvents();
        return QApplication::focusWidget();
    };
    // The stops of a page in order, round from the tabs back to them; Shift+Tab walks them
    // backwards.
    const auto walk = [&](const char* name, const std::vector<QWidget*>& stops) {
        for (size_t i = 1; i < stops.size(); ++i)
            EXPECT_EQ(type(Qt::Key_Tab), stops[i]) << name << ": Tab to stop " << i;
        EXPECT_EQ(type(Qt::Key_Tab), stops[0]) << name << ": Tab round";
        for (size_t i = stops.size(); i-- > 0;)
            EXPECT_EQ(type(Qt::Key_Backtab), stops[i]) << name << ": Shift+Tab to stop " << i;
    };

    // The sheet opens with the tabs focused; the first Tab reaches the page's first field.
    ASSERT_EQ(QApplication::focusWidget(), tabs);
    walk("first page", {tabs, pages[0]->field, pages[0]->late, ok, cancel});
    pages[0]->SetModified();
    walk("Apply enabled", {tabs, pages[0]->field, pages[0]->late, ok, cancel, apply});

    // A page shown by Ctrl+Tab from a field: its first field has the focus, its own stops follow.
    Key(pages[0]->late, Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_EQ(sheet.GetActiveIndex(), 1);
    EXPECT_EQ(QApplication::focusWidget(), pages[1]->field);
    walk("second page", {pages[1]->field, pages[1]->late, ok, cancel, apply, tabs});

    // A page shown by a click on its tab while OK has the focus.
    ok->setFocus();
    QTabBar* bar = sheet.findChild<QTabBar*>();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(3).center());
    ASSERT_EQ(sheet.GetActiveIndex(), 3);
    walk("clicked page", {ok, cancel, apply, tabs, pages[3]->field, pages[3]->late});
}

} // namespace
