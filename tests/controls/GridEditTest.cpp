// In-place row editing with its notifications and Tab order, and the tips of cells and column
// titles.

#include "tests/controls/ControlsTestSupport.h"
#include "tests/controls/GridFixture.h"

#include "controls/BalloonTip.h"
#include "controls/GEdit.h"
#include "platform/win/Keys.h"
#include "platform/win/VirtualKeys.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QToolTip>

using namespace gridtest;

namespace {

// These tests drive the grid's row editing and its tips through real key and help events, and
// check the notifications the owner window records. The owner's answer steers the grid: an absent
// entry in its answers counts as 1, and a test stores 0 to refuse a step. An edit runs from
// BeginRowEdit through the per-column fields to EndRowEdit, which either writes the field texts
// into the cells or drops them. Tips come from OnToolTipText, where the owner can replace or
// refuse the text before it reaches the tool tip or the balloon.
constexpr uint32_t kBase = GridOpt::HeaderVisible | GridOpt::SelectionFrame | GridOpt::Scrolling |
                           GridOpt::HorzGridLines | GridOpt::VertGridLines;

class GridEditTest : public GridTest {
protected:
    // Four columns; columns 0, 2 and 3 edit in place.
    void MakeEditable() {
        Make(4, 4, kBase);
        for (int c = 0; c < 4; ++c)
            Fill(c, {"r0", "r1", "r2", "r3"});
        // Column 1 is left without a field on purpose, so the tests can show that saving leaves
        // its text alone and that Tab jumps over it.
        for (int c : {0, 2, 3})
            ASSERT_EQ(grid->SetColumnEdit(c, nullptr), 1);
    }
    // Shift goes down first and is released only after the pending notifications are delivered, so
    // it still counts as held while the grid handles the move. Without the release, the next plain
    // Tab would start with Shift down. Qt reports Shift+Tab as Key_Backtab, hence the different
    // key.
    void PressTab(CGEdit* edit, bool shift = false) {
        if (shift) {
            Press(edit, Qt::Key_Shift, QString(), Qt::ShiftModifier);
            Press(edit, Qt::Key_Backtab, QString(), Qt::ShiftModifier);
        } else {
            Press(edit, Qt::Key_Tab, QStringLiteral("\t"));
        }
        NotifySink::Deliver();
        if (shift) {
            QKeyEvent up(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
            QApplication::sendEvent(edit, &up);
        }
    }
    // Null when nothing has the focus or the focused widget is not a CGEdit.
    CGEdit* Focused() { return qobject_cast<CGEdit*>(QApplication::focusWidget()); }
};

TEST_F(GridEditTest, RowEditBeginsAndEndsWithItsNotifications) {
    MakeEditable();
    grid->SetBeginEditNotify(1);
    grid->SetEndEditNotify(1);
    owner.answers[GridNotify::BeginEdit] = 0;
    grid->BeginRowEdit(2);
    EXPECT_FALSE(grid->IsEditing());
    // Without an entry the owner answers 1 again, which lets the next BeginRowEdit through.
    owner.answers.erase(GridNotify::BeginEdit);

    grid->BeginRowEdit(2);
    ASSERT_EQ(grid->GetEditRow(), 2);
    EXPECT_EQ(grid->GetCurRow(), 2);
    CGEdit* edit = grid->GetColumnEdit(2);
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->isVisible());
    EXPECT_EQ(edit->text(), QStringLiteral("r2"));
    EXPECT_EQ(edit->GetCtrlId(), 2);
    const QRect cell = grid->GetCellRect(2, 2);
    // Against a nominal cell 70 wide and 16 high, the field is one pixel narrower and one taller,
    // starting one pixel above the cell.
    EXPECT_EQ(edit->geometry(), QRect(cell.left(), cell.top() - 1, 69, 17));
    // While the row is edited it stays current and the grid does not scroll.
    EXPECT_EQ(grid->SelectRow(0, 0), 2);
    EXPECT_EQ(grid->GetCurRow(), 2);

    grid->GetColumnEdit(0)->setText(QStringLiteral("new0"));
    grid->GetColumnEdit(3)->setText(QStringLiteral("new3"));
    owner.answers[GridNotify::EndEdit] = 5;
    // The argument 1 saves the texts and arrives as info in the notification; the owner's answer,
    // here 5, becomes the return value. With no edit running the result is -1, as checked below.
    EXPECT_EQ(grid->EndRowEdit(1), 5);
    EXPECT_FALSE(grid->IsEditing());
    EXPECT_FALSE(edit->isVisible());
    EXPECT_EQ(grid->GetItemText(2, 0), QStringLiteral("new0"));
    EXPECT_EQ(grid->GetItemText(2, 1), QStringLiteral("r2"));
    EXPECT_EQ(grid->GetItemText(2, 3), QStringLiteral("new3"));
    const auto ends = owner.Of(GridNotify::EndEdit);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].row, 2);
    EXPECT_EQ(ends[0].info, 1);
    EXPECT_EQ(grid->EndRowEdit(1), -1);

    // Discarded texts stay out of the cells; removing the edited row ends the edit.
    grid->BeginRowEdit(3);
    grid->GetColumnEdit(0)->setText(QStringLiteral("lost"));
    // Three rows leave indexes 0 to 2, so edited row 3 disappears and the edit ends with info 0,
    // the discarding form.
    grid->SetRowCount(3);
    EXPECT_FALSE(grid->IsEditing());
    EXPECT_EQ(owner.Of(GridNotify::EndEdit).back().info, 0);
    // A live field only changes its kind; a column beyond the count has none.
    const GridColumnEditSpec date{QString(), CGEdit::KindDate, 0, -1};
    EXPECT_EQ(grid->SetColumnEdit(0, &date), 1);
    EXPECT_EQ(grid->GetColumnEdit(0)->GetInputType(), int(CGEdit::KindDate));
    EXPECT_EQ(grid->SetColumnEdit(4, &date), 0);
    grid->SetColumnCount(2);
    EXPECT_EQ(grid->GetColumnEdit(2), nullptr);
}

TEST_F(GridEditTest, TabMovesAlongTheUsableFieldsAndWraps) {
    win::InstallKeyStateTracker();
    MakeEditable();
    // QApplication::focusWidget reports a widget only while the application has an active window,
    // so the owner must be active before focus is checked.
    ShowActive(owner);
    grid->BeginRowEdit(1);
    ASSERT_EQ(Focused(), grid->GetColumnEdit(0));
    PressTab(grid->GetColumnEdit(0));
    EXPECT_EQ(Focused(), grid->GetColumnEdit(2));
    const auto notes = owner.Of(GridNotify::EditNotify);
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.back().row, 1);
    // The notification names the field being left, column 0, not the one that receives the focus.
    EXPECT_EQ(notes.back().column, 0);
    EXPECT_EQ(notes.back().extra, win::VK_TAB);
    PressTab(grid->GetColumnEdit(2));
    PressTab(grid->GetColumnEdit(3));
    EXPECT_EQ(Focused(), grid->GetColumnEdit(0));
    PressTab(grid->GetColumnEdit(0), true);
    EXPECT_EQ(Focused(), grid->GetColumnEdit(3));
    // A disabled field is passed over; an owner that answers 0 keeps the focus where it is.
    grid->GetColumnEdit(0)->setEnabled(false);
    // From column 3 the order wraps to 0, which is disabled, and so goes on to 2.
    PressTab(grid->GetColumnEdit(3));
    EXPECT_EQ(Focused(), grid->GetColumnEdit(2));
    owner.answers[GridNotify::EditNotify] = 0;
    PressTab(grid->GetColumnEdit(2));
    EXPECT_EQ(Focused(), grid->GetColumnEdit(2));
}

TEST_F(GridEditTest, CellAndHeaderTips) {
    Make(2, 2, kBase);
    grid->SetColumnTitle(1, QStringLiteral("LTP"));
    Fill(0, {"fits", std::string(120, 'W')});
    const int id = 500;
    const QPoint fits = grid->GetCellRect(0, 0).center();
    const QPoint cut = grid->GetCellRect(1, 0).center();
    EXPECT_EQ(grid->OnToolTipText(id, fits), QString());
    // A cell gets a tip only when its text is cut, and the tip is limited too: 79 of the 120
    // characters remain.
    EXPECT_EQ(grid->OnToolTipText(id, cut), QString(79, QLatin1Char('W')));
    const QPoint title(grid->GetHeaderCtrl()->sectionViewportPosition(1) + 10, 5);
    EXPECT_EQ(grid->OnToolTipText(GridDefaults::HeaderId, title), QStringLiteral("LTP"));

    // The owner may write a tip of its own, or refuse one.
    grid->SetHeaderTipNotify(1);
    // The extra field carries the address of a QString, so the hook can write the tip although the
    // notification itself is const.
    owner.hook = [](const NMGRID& nm) {
        if (nm.hdr.code == GridNotify::HeaderTip)
            *reinterpret_cast<QString*>(nm.extra) = nm.info == GridTip::Cell
                                                        ? QStringLiteral("cell %1").arg(nm.row)
                                                        : QStringLiteral("Last traded price");
    };
    EXPECT_EQ(grid->OnToolTipText(id, fits), QStringLiteral("cell 0"));
    EXPECT_EQ(grid->OnToolTipText(GridDefaults::HeaderId, title),
              QStringLiteral("Last traded price"));
    // The hook runs before the answer is looked up, so it still writes a text here; the answer 0
    // makes the grid drop it.
    owner.answers[GridNotify::HeaderTip] = 0;
    EXPECT_EQ(grid->OnToolTipText(id, cut), QString());
    const auto tips = owner.Of(GridNotify::HeaderTip);
    EXPECT_EQ(tips.back().row, 1);
    EXPECT_EQ(tips.back().info, GridTip::Cell);
    owner.answers.erase(GridNotify::HeaderTip);

    // The tip shows when the mouse rests on the cell.
    QHelpEvent rest(QEvent::ToolTip, fits, grid->viewport()->mapToGlobal(fits));
    QApplication::sendEvent(grid->viewport(), &rest);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("cell 0"));
    QToolTip::hideText();

    // With balloon tips on the balloon shows the text and the tool tip gets none.
    EXPECT_EQ(grid->SetBalloonTips(1), 0);
    // With no delay the balloon has its size as soon as the tip is requested, so the test need not
    // wait.
    grid->GetBalloonTip()->SetDelayedShow(0);
    EXPECT_EQ(grid->OnToolTipText(id, fits), QString());
    EXPECT_FALSE(grid->GetBalloonTip()->BalloonSize().isEmpty());
    // SetBalloonTips returns the previous setting, 0 on the first call and 1 here.
    EXPECT_EQ(grid->SetBalloonTips(0), 1);
    EXPECT_EQ(grid->GetBalloonTip(), nullptr);
}

} // namespace
