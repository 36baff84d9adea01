// Contract drag and drop between windows by the kind of the source list, and rectangle tips.

#include "tests/controls/ControlsTestSupport.h"

#include "controls/GDropTarget.h"
#include "controls/GToolTipCtrl.h"
#include "platform/win/MsgTarget.h"
#include "services/Messages.h"

#include <QDropEvent>
#include <QHelpEvent>
#include <QMimeData>
#include <QPixmap>
#include <QToolTip>
#include <gtest/gtest.h>

namespace {

// A window holding a list that takes drops; it counts the requests to add dropped contracts.
class ListWindow : public QWidget, public win::CMsgTarget {
public:
    // The message handler only counts, so a test reads `dropped` to see how many add requests one
    // drag caused.
    ListWindow() {
        resize(300, 200);
        // The list ends at x 209 in a window 300 wide, and starts at y 10. Window point (250, 5),
        // used further down, therefore lies inside the window but outside the list; moving or
        // widening the list must keep that true.
        list->setGeometry(10, 10, 200, 150);
        CreateHandle();
        OnMessage(Msg::ContractsDropped, [this](win::WPARAM, win::LPARAM) {
            ++dropped;
            return win::LRESULT(0);
        });
    }
    // This initializer runs before the constructor body, which already places the list. The window
    // owns the list as its child.
    QWidget* list = new QWidget(this);
    int dropped = 0;
};

// The target's answers to the three events of one drag, kept apart because hovering and dropping
// may give different actions.
struct DragOutcome {
    bool entered;
    Qt::DropAction over;    // IgnoreAction when the move was refused
    Qt::DropAction dropped; // IgnoreAction when the drop was refused
};

// Plays one drag with the left button held, offering both copy and move. The events are handled
// before sendEvent returns, so their answers can be read directly afterwards. They keep only a
// pointer to `data`, which has to outlive the call.
DragOutcome Drag(QWidget* target, const QMimeData& data, QPoint at) {
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    // A drop event carries a proposed action even when nobody accepts it, so acceptance is asked
    // first and a refusal becomes IgnoreAction.
    return {enter.isAccepted(), move.isAccepted() ? move.dropAction() : Qt::IgnoreAction,
            drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction};
}

// Taking a drop and asking for its contracts are separate results. A security list is taken by
// both the market watch and the portfolio list, with copy while hovering and move on the drop, but
// only the market watch raises the count to 1.
TEST(ContractDragTest, TargetsTakeTheKindsTheirMaskHolds) {
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/basket.txt"))});
    QMimeData junk;
    // The data has the contract format itself, so the refusal has to come from its content.
    junk.setData(QString::fromLatin1(kContractDragMime), "7x");
    // The table holds plain pointers to these two, which therefore live until the end of the test.
    const std::unique_ptr<QMimeData> security = CGDropSource::DragData(DragKind::SecurityList);
    const std::unique_ptr<QMimeData> snapshot = CGDropSource::DragData(DragKind::SnapshotResults);
    const struct {
        const char* what;
        const QMimeData* data;
        int mask;
        DragOutcome outcome;
        int added;
    } cases[] = {
        {"security list on a market watch",
         security.get(),
         DragKind::MarketWatch,
         {true, Qt::CopyAction, Qt::MoveAction},
         1},
        {"snapshot results on a market watch",
         snapshot.get(),
         DragKind::MarketWatch,
         {false, Qt::IgnoreAction, Qt::IgnoreAction},
         0},
        {"snapshot results on their own selection",
         snapshot.get(),
         DragKind::SnapshotResults,
         {true, Qt::CopyAction, Qt::MoveAction},
         0},
        {"security list on the portfolio list",
         security.get(),
         DragKind::PortfolioList,
         {true, Qt::CopyAction, Qt::MoveAction},
         0},
        {"files from another program",
         &files,
         DragKind::MarketWatch,
         {false, Qt::IgnoreAction, Qt::IgnoreAction},
         0},
        {"a kind that is no number",
         &junk,
         DragKind::MarketWatch,
         {false, Qt::IgnoreAction, Qt::IgnoreAction},
         0},
    };
    // A new window and target for each row start the count at 0 and keep the mask and registration
    // of one row out of the next.
    for (const auto& c : cases) {
        win::Final<ListWindow> window;
        window.show();
        CGDropTarget target;
        ASSERT_TRUE(target.Register(window.list));
        target.m_pTargetWnd = window.list;
        target.m_nMask = c.mask;
        const DragOutcome got = Drag(window.list, *c.data, QPoint(100, 100));
        NotifySink::Deliver();
        EXPECT_EQ(got.entered, c.outcome.entered) << c.what;
        EXPECT_EQ(got.over, c.outcome.over) << c.what;
        EXPECT_EQ(got.dropped, c.outcome.dropped) << c.what;
        EXPECT_EQ(window.dropped, c.added) << c.what;
    }
    // Outside the target window, or without one, nothing may drop.
    win::Final<ListWindow> window;
    window.show();
    CGDropTarget target;
    target.m_nMask = DragKind::MarketWatch;
    const QPoint inside = window.list->mapToGlobal(QPoint(5, 5));
    // OnDragOver is called directly with screen coordinates. Data and mask stay the same through
    // the three calls; first the target window is missing, then it is set, then the point leaves
    // it.
    EXPECT_EQ(target.OnDragOver(security.get(), inside), Qt::IgnoreAction);
    target.m_pTargetWnd = window.list;
    EXPECT_EQ(target.OnDragOver(security.get(), inside), Qt::CopyAction);
    EXPECT_EQ(target.OnDragOver(security.get(), window.mapToGlobal(QPoint(250, 5))),
              Qt::IgnoreAction);
}

// Eight lines must give the same size as the first six. The five-line image has to be lower, which
// shows that the height follows the lines up to the limit instead of being fixed.
TEST(ContractDragTest, DragImageShowsAtMostSixLines) {
    const QStringList lines{"a", "b", "c", "d", "e", "f", "g", "h"};
    const QPixmap six = CGDropSource::DragImage(lines.mid(0, 6), Qt::green);
    EXPECT_EQ(CGDropSource::DragImage(lines, Qt::green).size(), six.size());
    EXPECT_GT(six.height(), CGDropSource::DragImage(lines.mid(0, 5), Qt::green).height());
}

// The rectangles lie one above the other, covering y 0 to 19 and 20 to 39. Point (10, 25)
// therefore belongs to the second, and (150, 25) is to the right of both.
TEST(ToolTipCtrlTest, RectangleToolsShowTheirTexts) {
    QWidget window;
    window.resize(200, 100);
    window.show();
    CGToolTipCtrl tips;
    tips.AddRectTool(&window, QStringLiteral("Instrument"), QRect(0, 0, 100, 20), 0);
    tips.AddRectTool(&window, QStringLiteral("Book Type"), QRect(0, 20, 100, 20), 1);
    // Sends the help event that Qt raises when the mouse rests. An event that is not accepted
    // gives an empty string, so the text of an earlier tip is not taken for an answer.
    const auto restAt = [&](QPoint at) {
        QToolTip::hideText();
        QHelpEvent e(QEvent::ToolTip, at, window.mapToGlobal(at));
        QApplication::sendEvent(&window, &e);
        return e.isAccepted() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(restAt(QPoint(10, 5)), QStringLiteral("Instrument"));
    EXPECT_EQ(restAt(QPoint(10, 25)), QStringLiteral("Book Type"));
    EXPECT_EQ(restAt(QPoint(150, 25)), QString());
    // A tool added again under its id takes the place of the one before.
    tips.AddRectTool(&window, QStringLiteral("Series"), QRect(0, 0, 100, 20), 0);
    EXPECT_EQ(restAt(QPoint(10, 5)), QStringLiteral("Series"));
}

} // namespace
