// The column Customize dialog of the grid: its column mode (show, hide and move columns) and its
// freeze mode (the freeze limit and the frozen divider's colour).

#include "tests/controls/GridFixture.h"

#include "controls/ColourButton.h"
#include "controls/CustomizeColumnsDlg.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageQueue.h"
#include "resources/ControlIds.h"
#include "tests/support/SourceTree.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

using namespace gridtest;

namespace {

constexpr uint32_t kHeader =
    GridOpt::HeaderVisible | GridOpt::HeaderEnabled | GridOpt::VertGridLines | GridOpt::Scrolling;

// The tests run the dialog on a real grid held by the fixture. Open prepares it without a modal
// loop, the helpers read and set its list rows, and accept or reject ends it. Results are then
// read from the grid: column order, widths, frozen count and divider colour.
class CustomizeColumnsTest : public GridTest {
protected:
    // Five columns titled C0 to C4; column 3 holds the longest text.
    void SetUp() override {
        Make(3, 5, kHeader, {500, 200});
        for (int c = 0; c < 5; ++c) {
            grid->SetColumnTitle(c, QStringLiteral("C%1").arg(c));
            Fill(c, {"x", "y", c == 3 ? "a much longer text" : "z"});
        }
    }
    // The chooser is set through the class, not through a dialog, so it would outlast the test
    // that installed it. TearDown also runs after a failed ASSERT, so no later test gets the fixed
    // colour.
    void TearDown() override { ColourChooser::SetChooser({}); }
    // The grid and the mode are set before OnInitDialog, which is called by hand because the
    // dialog isn't run modally here. The caller owns the dialog; the grid stays with the fixture.
    std::unique_ptr<CCustomizeColumnsDlg> Open(int mode) {
        auto dialog = std::make_unique<CCustomizeColumnsDlg>(&owner);
        dialog->SetGrid(grid.get());
        dialog->SetMode(mode);
        dialog->OnInitDialog();
        return dialog;
    }
    // Row texts come in list order, with the blank that the dialog puts before a title: column
    // title "C0" reads " C0".
    static QStringList Texts(const CCustomizeColumnsDlg& d) {
        QStringList texts;
        for (int i = 0; i < d.List()->count(); ++i)
            texts << d.List()->item(i)->text();
        return texts;
    }
    static std::vector<bool> Checks(const CCustomizeColumnsDlg& d) {
        std::vector<bool> checks;
        for (int i = 0; i < d.List()->count(); ++i)
            checks.push_back(d.List()->item(i)->checkState() == Qt::Checked);
        return checks;
    }
    // Changes the item itself, as a click on its box would. The dialog has reacted by the time
    // this returns, so Checks can be read straight after it.
    static void Check(CCustomizeColumnsDlg& d, int row, bool on) {
        d.List()->item(row)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
};

TEST_F(CustomizeColumnsTest, FreezeModeOffersAllButTheLastColumnAndTakesOneCheck) {
    // The chooser answers at once, so the click on the colour button below opens nothing that
    // would wait for a user.
    ColourChooser::SetChooser([](QWidget*, win::COLORREF) { return win::RGB(1, 2, 3); });
    auto d = Open(CCustomizeColumnsDlg::kFreezeMode);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Freeze Column"));
    EXPECT_EQ(d->Prompt()->text(),
              QStringLiteral("Select till which column you wish to freeze..."));
    EXPECT_EQ(Texts(*d), QStringList({" C0", " C1", " C2", " C3"}));
    EXPECT_EQ(Checks(*d), std::vector<bool>(4, false));
    auto* up = d->findChild<QPushButton*>(win::DialogItemName(kIdcMoveUp));
    auto* colour = d->findChild<CColourButton*>(win::DialogItemName(kIdcFreezeColourButton));
    ASSERT_TRUE(up && colour);
    // isHidden is asked because the dialog isn't shown yet: isVisible would be false for both
    // buttons.
    EXPECT_TRUE(up->isHidden());
    EXPECT_FALSE(colour->isHidden());
    EXPECT_EQ(colour->Colour(), grid->GetFrozenLineColor());
    d->show();
    SaveGrab(d->grab().toImage(), "customize-freeze.png");

    Check(*d, 1, true);
    Check(*d, 2, true); // the second check takes the first one's place
    EXPECT_EQ(Checks(*d), std::vector<bool>({false, false, true, false}));
    EXPECT_EQ(d->ChosenColumn(), 2);
    colour->click();
    d->accept();
    EXPECT_TRUE(grid->IsFrozen());
    // The chosen column is frozen too: choice 2 freezes columns 0, 1 and 2, which makes 3.
    EXPECT_EQ(grid->GetFrozenCount(), 3);
    EXPECT_EQ(grid->GetFrozenLineColor(), win::RGB(1, 2, 3));

    // With the check taken away again nothing is frozen.
    grid->UnfreezeColumns();
    auto again = Open(CCustomizeColumnsDlg::kFreezeMode);
    Check(*again, 0, true);
    Check(*again, 0, false);
    EXPECT_EQ(again->ChosenColumn(), -1);
    again->accept();
    EXPECT_FALSE(grid->IsFrozen());
}

TEST_F(CustomizeColumnsTest, MovesTakeEffectAtOnceAndCancelPutsTheOrderBack) {
    // Width 0 means hidden, so C4 starts unchecked in the list.
    grid->SetColumnWidth(4, 0, 1);
    auto d = Open(0);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Customize"));
    EXPECT_EQ(Texts(*d), QStringList({" C0", " C1", " C2", " C3", " C4"}));
    EXPECT_EQ(Checks(*d), std::vector<bool>({true, true, true, true, false}));
    d->show();
    SaveGrab(d->grab().toImage(), "customize-columns.png");

    d->List()->setCurrentRow(0);
    d->OnMoveUp(); // nothing before the first
    d->List()->setCurrentRow(4);
    d->OnMoveDown(); // nothing after the last
    EXPECT_EQ(grid->GetColumnOrderArray(), std::vector<int>({0, 1, 2, 3, 4}));
    // Row 4 is still current. The selection follows the moved row, so both calls move C4: from
    // place 4 to 3, then to 2. Its cleared check travels with it.
    d->OnMoveUp();
    d->OnMoveUp();
    EXPECT_EQ(grid->GetColumnOrderArray(), std::vector<int>({0, 1, 4, 2, 3}));
    EXPECT_EQ(Texts(*d), QStringList({" C0", " C1", " C4", " C2", " C3"}));
    EXPECT_EQ(Checks(*d), std::vector<bool>({true, true, false, true, true}));
    EXPECT_EQ(d->List()->currentRow(), 2);

    Check(*d, 0, false); // shown and hidden change only on OK
    // Cancel has to undo the two moves, which had already reached the grid. The cleared check of
    // C0 never did, so its width is still above 0.
    d->reject();
    EXPECT_EQ(grid->GetColumnOrderArray(), std::vector<int>({0, 1, 2, 3, 4}));
    EXPECT_GT(grid->GetColumnWidth(0), 0);
}

TEST_F(CustomizeColumnsTest, OwnersRefuseMovesAndToggles) {
    // A header drag the owner refuses moves nothing in the grid nor in the list.
    grid->SetHeaderDragNotify(1);
    owner.answers[GridNotify::HeaderDrag] = 0;
    auto d = Open(0);
    d->List()->setCurrentRow(1);
    d->OnMoveUp();
    EXPECT_EQ(grid->GetColumnOrderArray(), std::vector<int>({0, 1, 2, 3, 4}));
    EXPECT_EQ(Texts(*d).first(), QStringLiteral(" C0"));

    // OK: a column newly checked is as wide as its widest text and 4 more, one unchecked is
    // hidden, and one whose owner answers the toggle notification with 0 keeps its width.
    grid->SetColumnWidth(3, 0, 1);
    grid->SetColumnWidth(2, 0, 1);
    grid->SetColumnToggleNotify(1);
    // The fixture keeps one answer per notification code, so the hook sets it anew for each column
    // asked about: 0 for column 2, 1 for the others.
    owner.hook = [this](const NMGRID& nm) {
        owner.answers[GridNotify::ColumnToggle] = nm.column == 2 ? 0 : 1;
    };
    auto ok = Open(0);
    Check(*ok, 3, true);
    Check(*ok, 2, true);
    Check(*ok, 0, false);
    ok->accept();
    EXPECT_EQ(grid->GetColumnWidth(3), grid->GetFitWidth(3, 2) + 4);
    // Shows that the width just checked comes from the long text of column 3 and isn't one width
    // common to all columns.
    EXPECT_GT(grid->GetFitWidth(3, 2), grid->GetFitWidth(1, 2));
    EXPECT_EQ(grid->GetColumnWidth(2), 0);
    EXPECT_LT(grid->GetColumnWidth(0), 1);
    std::vector<int> asked;
    for (const Note& n : owner.Of(GridNotify::ColumnToggle))
        asked.push_back(n.column);
    // The owner is asked in column order, not in the order of the checks (3, 2, 0), and only about
    // columns whose state changed: 1 and 4 are missing.
    EXPECT_EQ(asked, std::vector<int>({0, 2, 3}));
}

TEST_F(CustomizeColumnsTest, TheColumnMenuOpensTheDialogInItsMode) {
    QString caption;
    // The timer is started first because the command returns only after the modal dialog closes.
    // It fires inside the dialog's own loop, notes the caption and closes the dialog.
    QTimer::singleShot(0, [&] {
        if (auto* d = qobject_cast<CCustomizeColumnsDlg*>(QApplication::activeModalWidget())) {
            caption = d->windowTitle();
            d->reject();
        }
    });
    win::SendMessage(grid->GetSafeHwnd(), win::WM_COMMAND, GridCmd::Freeze, 0);
    EXPECT_EQ(caption, QStringLiteral("Freeze Column"));
    // The caption still holds "Freeze Column" here, so the last check fails unless a second dialog
    // really opened with the other title.
    QTimer::singleShot(0, [&] {
        if (auto* d = qobject_cast<CCustomizeColumnsDlg*>(QApplication::activeModalWidget())) {
            caption = d->windowTitle();
            d->reject();
        }
    });
    win::SendMessage(grid->GetSafeHwnd(), win::WM_COMMAND, GridCmd::Customize, 0);
    EXPECT_EQ(caption, QStringLiteral("Customize"));
}

} // namespace
