// The header's events and column menu, frozen columns while scrolling, and layout strings.

#include "tests/controls/GridFixture.h"

#include "platform/win/MessageQueue.h"

#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionHeader>

using namespace gridtest;

namespace {

// Drives a grid through its header with synthetic mouse events, direct QHeaderView calls and
// scroll commands, then reads back widths, orders, layout strings and the notifications the owner
// recorded. MakeTitled builds a new grid each time it is called, so header and scroll bar pointers
// must be fetched again after it. The owner's answers map steers the vetoes: an entry of 0
// refuses, and erasing the entry restores the owner's usual answer. A column's width leaves out
// its vertical line, so a width of 70 is a header section of 71, and a width of -1 means the
// column is not shown.
constexpr uint32_t kGridHeaderHeader =
    GridOpt::HeaderVisible | GridOpt::HeaderEnabled | GridOpt::VertGridLines | GridOpt::Scrolling;

// Notes the last title the style was asked to draw for each header item, with the rectangle it
// is to fit.
class LabelRecorder : public QProxyStyle {
public:
    struct Label {
        QString text;
        QRect rect;
    };
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        // The cast yields null for other kinds of option, and the element test leaves out the
        // header's section and arrow drawing. The call is forwarded in either case, so the header
        // still paints normally.
        if (const auto* h = qstyleoption_cast<const QStyleOptionHeader*>(option);
            h && element == CE_HeaderLabel)
            labels[h->section] = {h->text, h->rect};
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    // Mutable because drawControl is const. The key is the logical section, so repainting a header
    // item replaces its entry, and the map's size is the number of different columns painted.
    mutable std::map<int, Label> labels;
};

class GridHeaderTest : public GridTest {
protected:
    // Columns titled C0, C1, ... each holding one text per row.
    void MakeTitled(uint32_t columns, uint32_t options = kGridHeaderHeader,
                    QSize size = {400, 200}) {
        // Three rows, to match the three texts that Fill puts in each column below.
        Make(3, columns, options, size);
        for (int c = 0; c < int(columns); ++c) {
            grid->SetColumnTitle(c, QStringLiteral("C%1").arg(c));
            Fill(c, {"x", "y", "z"});
        }
    }
    // Mouse events go to the viewport because QHeaderView is a scroll area and handles them there.
    // sendEvent delivers before it returns, so the event can live on the stack.
    void HeaderMouse(QEvent::Type type, QPoint at, Qt::MouseButton button) {
        QWidget* header = grid->GetHeaderCtrl()->viewport();
        // In Qt the buttons held after a release no longer include the one released, hence
        // NoButton there; the other event types report the button as held.
        QMouseEvent e(type, at, header->mapToGlobal(at), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button),
                      Qt::NoModifier);
        QApplication::sendEvent(header, &e);
    }
    // A point on the divider after a column's header item.
    QPoint Divider(int column) {
        const QHeaderView* h = grid->GetHeaderCtrl();
        // The last pixel of the section, close enough to its edge for the header to treat as a
        // resize grip. With sections of 71, column 1 starts at 71 and this gives 71 + 71 - 1 =
        // 141.
        return {h->sectionViewportPosition(column) + h->sectionSize(column) - 1, 5};
    }
    // Press and release on a divider: the end of a header drag that moved nothing.
    void EndHeaderDrag(int column) {
        HeaderMouse(QEvent::MouseButtonPress, Divider(column), Qt::LeftButton);
        HeaderMouse(QEvent::MouseButtonRelease, Divider(column), Qt::LeftButton);
    }
    // Logical column numbers listed from left to right, the same form as GetColumnOrder, so the
    // two can be compared directly to see that grid and header agree.
    std::vector<int> HeaderOrder() {
        std::vector<int> order;
        for (int p = 0; p < grid->GetHeaderCtrl()->count(); ++p)
            order.push_back(grid->GetHeaderCtrl()->logicalIndex(p));
        return order;
    }
    // GetFitWidth measures the texts alone. The 4 added equals the left and right margins of 2
    // that a new column starts with.
    int FitWidth(int column) { return grid->GetFitWidth(column, 2) + 4; }
    // The width of the rectangle the style draws a column's title in.
    int LabelWidth(int column) {
        // The answer comes from whatever style the header has at the time of the call and from its
        // current section size, so the width under test must be set first.
        const QHeaderView* h = grid->GetHeaderCtrl();
        QStyleOptionHeader option;
        option.initFrom(h);
        option.rect = QRect(0, 0, h->sectionSize(column), h->height());
        option.orientation = Qt::Horizontal;
        option.section = column;
        return h->style()->subElementRect(QStyle::SE_HeaderLabel, &option, h).width();
    }
    QString Layout() {
        QString text;
        grid->GetColumnLayout(text);
        return text;
    }
};

TEST_F(GridHeaderTest, ColumnMenuEntries) {
    // More columns than the menu lists: 20 column entries and the "More" entry make 21. The access
    // key is a digit for the first ten columns and then a letter, so C10 gets A and C19, nine
    // further on, gets J.
    MakeTitled(25);
    auto entries = grid->HeaderMenuEntries();
    ASSERT_EQ(entries.size(), 21u);
    const struct {
        size_t entry;
        const char* text;
    } labels[] = {{0, "&1   C0"},   {8, "&9   C8"},   {9, "1&0 C9"},
                  {10, "&A   C10"}, {19, "&J   C19"}, {20, "&More..."}};
    for (const auto& l : labels)
        EXPECT_EQ(entries[l.entry].text, QString::fromLatin1(l.text));
    // A literal number fails if the column commands are renumbered, which a sum built on
    // GridCmd::FirstColumn would not notice.
    EXPECT_EQ(entries[19].command, 69);

    // With four columns there is no "More" entry: four column entries plus size to fit, customize
    // and freeze make 7. Hidden column 2 keeps its entry, unchecked, so it can be shown again.
    MakeTitled(4);
    grid->SetColumnWidth(2, -1, 1);
    grid->EnableSizeToFitMenu(1);
    grid->EnableFreezeMenu(1);
    entries = grid->HeaderMenuEntries();
    ASSERT_EQ(entries.size(), 7u);
    EXPECT_TRUE(entries[1].checked);
    EXPECT_FALSE(entries[2].checked);
    EXPECT_EQ(entries[4].text, QStringLiteral("Si&ze Columns to Fit Data"));
    EXPECT_EQ(entries[5].text, QStringLiteral("Customize..."));
    EXPECT_EQ(entries[6].text, QStringLiteral("Freeze Column..."));
    // The local entries are a copy taken before the freeze, so the list has to be asked for again
    // to see the changed text.
    grid->FreezeColumns(0);
    EXPECT_EQ(grid->HeaderMenuEntries()[6].text, QStringLiteral("Unfreeze Column..."));
}

TEST_F(GridHeaderTest, RightClickOpensTheMenuWhoseEntriesToggleColumns) {
    // The shift binds tighter than the |, so notification n turns on the option bit n - 1 places
    // above GridOpt::FirstNotify. The same pattern is used wherever a test asks for a
    // notification.
    MakeTitled(4, kGridHeaderHeader | GridOpt::FirstNotify << (GridNotify::HeaderRClick - 1));
    owner.answers[GridNotify::HeaderRClick] = 0;
    HeaderMouse(QEvent::MouseButtonRelease, QPoint(10, 5), Qt::RightButton);
    // A refused click must create no menu at all, which makes the menu found after the second
    // click the one that click opened.
    EXPECT_EQ(grid->findChild<QMenu*>(), nullptr);
    owner.answers.erase(GridNotify::HeaderRClick);
    HeaderMouse(QEvent::MouseButtonRelease, QPoint(10, 5), Qt::RightButton);
    auto* menu = grid->findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    // The refused click was notified too, hence two.
    EXPECT_EQ(owner.Of(GridNotify::HeaderRClick).size(), 2u);
    EXPECT_EQ(owner.Of(GridNotify::HeaderRClick).back().info, 1); // the right button

    // Hidden from the menu, and shown again at its text's width rather than its old one.
    grid->SetColumnWidth(1, 150, 1);
    // Menu entries and columns have the same index here, so action 1 hides column 1. Its width was
    // just set to 150 so that coming back at the fit width cannot be mistaken for the old width
    // being restored.
    menu->actions()[1]->trigger();
    EXPECT_EQ(grid->GetColumnWidth(1), -1);
    grid->OnToggleColumn(GridCmd::FirstColumn + 1);
    EXPECT_EQ(grid->GetColumnWidth(1), FitWidth(1));
    EXPECT_EQ(grid->GetHeaderCtrl()->sectionSize(1), FitWidth(1) + 1);
    // Only an answer of exactly 1 to notification 23 lets it change.
    for (int answer : {0, 2}) {
        // ColumnToggle has no option bit and starts switched on, so MakeTitled was not asked for
        // it above.
        owner.answers[GridNotify::ColumnToggle] = answer;
        grid->OnToggleColumn(GridCmd::FirstColumn + 1);
        EXPECT_EQ(grid->GetColumnWidth(1), FitWidth(1));
    }
    EXPECT_EQ(owner.Of(GridNotify::ColumnToggle).back().column, 1);
}

TEST_F(GridHeaderTest, TitlesWiderThanTheirItemShowTheirBeginningAndAnEllipsis) {
    // Each title is drawn as its elided form would be; a title that fits stays whole.
    const struct {
        const char* title;
        int width;
        // States whether the title should fit at this width. Checking it guards the picture
        // comparison, which would prove nothing about eliding if a narrow case happened to fit.
        bool fits;
    } cases[] = {{"Instrument", 40, false}, {"Option Type", 26, false}, {"Symbol", 111, true}};
    MakeTitled(2);
    QHeaderView* header = grid->GetHeaderCtrl();
    // Settles first so that the title and width just set are in effect, then grabs only the one
    // header item, in viewport coordinates.
    const auto picture = [header](int column) {
        Settle();
        const QRect item(header->sectionViewportPosition(column), 0, header->sectionSize(column),
                         header->height());
        return header->viewport()->grab(item).toImage();
    };
    for (const auto& c : cases) {
        grid->SetColumnWidth(0, c.width, 1);
        // Worked out after the width is set, because LabelWidth reads the current section size.
        const QString elided =
            header->fontMetrics().elidedText(QLatin1String(c.title), Qt::ElideRight, LabelWidth(0));
        EXPECT_EQ(elided == QLatin1String(c.title), c.fits) << c.title;
        grid->SetColumnTitle(0, QLatin1String(c.title));
        // The header paints the full title here and the already shortened text below. Equal
        // pictures mean it cut the title at the end and added the ellipsis itself; a title clipped
        // on both sides would differ.
        const QImage shown = picture(0);
        grid->SetColumnTitle(0, elided);
        EXPECT_EQ(shown, picture(0)) << c.title;
    }
}

// A column as wide as its title width shows the title whole as the style paints it: the text it
// is handed is the title, and the title fits the rectangle the style draws it in, whatever the
// header's font and the grid's lines.
TEST_F(GridHeaderTest, AColumnAtItsTitleWidthShowsTheTitleWhole) {
    const char* const titles[] = {"Instrument",       "Option Type", "% Price Change", "Qty",
                                  "Last Traded Time", "W",           "Activity Type"};
    constexpr int kTitles = int(std::size(titles));
    for (const int font : {8, 9, 12}) {
        // Run with and without vertical lines because the line is part of the header section but
        // not of the column width, so the room for the title must come out right in both.
        for (const uint32_t lines : {0u, uint32_t(GridOpt::VertGridLines)}) {
            SCOPED_TRACE(testing::Message() << font << " pt, lines " << lines);
            // The base options contain the vertical line flag, so it is cleared before the loop's
            // choice is added. The grid is 1200 wide so that all seven titles are in view and get
            // painted by the grab.
            MakeTitled(kTitles, (kGridHeaderHeader & ~GridOpt::VertGridLines) | lines, {1200, 200});
            QHeaderView* header = grid->GetHeaderCtrl();
            QFont f = header->font();
            f.setPointSize(font);
            // The font must be set before GetTitleWidth is called below, or the widths would be
            // measured with the old one.
            header->setFont(f);
            for (int c = 0; c < kTitles; ++c) {
                grid->SetColumnTitle(c, QLatin1String(titles[c]));
                grid->SetColumnWidth(c, grid->GetTitleWidth(c), 1);
            }
            LabelRecorder recorder;
            // setStyle does not take ownership, so the recorder has to outlive its use by the
            // header.
            header->setStyle(&recorder);
            Settle();
            // The picture is thrown away; the grab is there to make the header paint through the
            // recorder.
            header->viewport()->grab();
            // Taken off before the recorder goes out of scope, and before the ASSERT below, which
            // leaves the test at once when it fails. LabelWidth further down then asks the
            // ordinary style again.
            header->setStyle(nullptr);
            ASSERT_EQ(recorder.labels.size(), size_t(kTitles));
            // Fractional metrics, so that an advance slightly over the rectangle's whole-pixel
            // width is not rounded away.
            const QFontMetricsF metrics(header->font());
            for (int c = 0; c < kTitles; ++c) {
                const LabelRecorder::Label& label = recorder.labels[c];
                EXPECT_EQ(label.text, QLatin1String(titles[c]));
                EXPECT_LE(metrics.horizontalAdvance(label.text), label.rect.width()) << titles[c];
                EXPECT_EQ(metrics.elidedText(label.text, Qt::ElideRight, label.rect.width()),
                          label.text);
            }
            // One pixel less and the title no longer fits.
            grid->SetColumnWidth(0, grid->GetTitleWidth(0) - 1, 1);
            EXPECT_NE(header->fontMetrics().elidedText(QLatin1String(titles[0]), Qt::ElideRight,
                                                       LabelWidth(0)),
                      QLatin1String(titles[0]));
        }
    }
}

TEST_F(GridHeaderTest, SizeToFitHidesEmptyColumns) {
    MakeTitled(3);
    // Empties every cell of column 2 but leaves its title, so the -1 below shows that a title
    // alone does not keep a column visible when sizing to fit.
    grid->FillText(QString(), 2, GridScope::Column);
    win::SendMessage(grid->GetSafeHwnd(), win::WM_COMMAND, GridCmd::SizeToFit, 0);
    EXPECT_EQ(grid->GetColumnWidth(0), FitWidth(0));
    EXPECT_EQ(grid->GetColumnWidth(2), -1);
}

TEST_F(GridHeaderTest, HeaderEventsAndTheirVetoes) {
    MakeTitled(3, kGridHeaderHeader | GridOpt::FirstNotify << (GridNotify::HeaderChange - 1) |
                      GridOpt::FirstNotify << (GridNotify::DividerDblClk - 1));
    // A width change the owner refuses is put back.
    owner.answers[GridNotify::HeaderChange] = 0;
    // The header section is resized directly, as a drag would do. After the refusal both the
    // grid's width and the section must be back, at 70 and 71, or the two would disagree.
    grid->GetHeaderCtrl()->resizeSection(1, 120);
    EXPECT_EQ(grid->GetColumnWidth(1), 70);
    EXPECT_EQ(grid->GetHeaderCtrl()->sectionSize(1), 71);
    owner.answers.erase(GridNotify::HeaderChange);
    grid->GetHeaderCtrl()->resizeSection(1, 120);
    // The section's 120 pixels include the vertical line, which leaves 119 for the column.
    EXPECT_EQ(grid->GetColumnWidth(1), 119);

    // A divider double click sizes the column to its texts; in linked mode 0 the owner hears
    // of it with message 1174 whatever it answers.
    grid->SetNoResizeMessage(0);
    owner.answers[GridNotify::DividerDblClk] = 0;
    HeaderMouse(QEvent::MouseButtonDblClick, Divider(1), Qt::LeftButton);
    Settle();
    // Refusing keeps the width at 119, yet the owner's count of fit messages still goes up.
    EXPECT_EQ(grid->GetColumnWidth(1), 119);
    EXPECT_EQ(owner.columnsFitted, 1);
    owner.answers.erase(GridNotify::DividerDblClk);
    HeaderMouse(QEvent::MouseButtonDblClick, Divider(1), Qt::LeftButton);
    Settle();
    EXPECT_EQ(grid->GetColumnWidth(1), FitWidth(1));
    EXPECT_EQ(owner.columnsFitted, 2);
}

TEST_F(GridHeaderTest, HeaderReorderIsTakenUnlessRefused) {
    MakeTitled(4, kGridHeaderHeader | GridOpt::HeaderDragDrop |
                      GridOpt::FirstNotify << (GridNotify::HeaderDrag - 1));
    QHeaderView* header = grid->GetHeaderCtrl();
    owner.answers[GridNotify::HeaderDrag] = 0;
    // moveSection takes positions, not column numbers. Moving position 3 to 0 would give 3, 0, 1,
    // 2, which the refusal must undo.
    header->moveSection(3, 0);
    EndHeaderDrag(1);
    EXPECT_EQ(HeaderOrder(), (std::vector<int>{0, 1, 2, 3}));
    owner.answers.erase(GridNotify::HeaderDrag);
    header->moveSection(3, 0);
    EndHeaderDrag(1);
    EXPECT_EQ(grid->GetColumnOrder(), (std::vector<int>{3, 0, 1, 2}));

    // With two columns frozen, a column may not cross into or out of the frozen part.
    grid->FreezeColumns(1);
    header->moveSection(3, 1);
    EndHeaderDrag(2);
    EXPECT_EQ(HeaderOrder(), (std::vector<int>{3, 0, 1, 2}));
    // Both positions lie inside the frozen part, so this move is kept and columns 3 and 0 change
    // places.
    header->moveSection(1, 0);
    EndHeaderDrag(2);
    EXPECT_EQ(grid->GetColumnOrder(), (std::vector<int>{0, 3, 1, 2}));
}

TEST_F(GridHeaderTest, FrozenColumnsStayWhileTheOthersCollapse) {
    MakeTitled(9, kGridHeaderHeader | GridOpt::SelectionFrame,
               {300, 200});         // room for two beside the frozen
    grid->SetColumnWidth(6, -1, 1); // hidden by its owner
    ASSERT_EQ(grid->FreezeColumns(1), 1);
    // With columns frozen, each step right collapses the first scrollable column still shown to a
    // width of -1. Three steps take columns 2, 3 and 4.
    for (int i = 0; i < 3; ++i)
        grid->OnHScroll(win::SB_LINERIGHT, 0);
    for (int c : {2, 3, 4})
        EXPECT_EQ(grid->GetColumnWidth(c), -1) << c;
    EXPECT_EQ(grid->GetColumnWidth(5), 70);
    EXPECT_EQ(grid->GetLeftColumn(), 0);
    EXPECT_EQ(grid->GetCellRect(0, 5).left(), 2 * 71); // beside the frozen ones
    // The layout gives collapsed columns their real width of 70 and only the hidden one -1, so a
    // layout saved while scrolled does not lose widths.
    EXPECT_EQ(Layout(), QStringLiteral("0:70,1:70,2:70,3:70,4:70,5:70,6:-1,7:70,8:70"));
    // The scroll position counts collapsed columns at full width: the five columns before column 5
    // take 5 * 71 = 355 pixels.
    EXPECT_EQ(grid->horizontalScrollBar()->value(), 5 * 71);

    // Moves within the frozen part or among shown scrollable columns are allowed. Crossing the
    // boundary either way is not, and neither is moving column 3, which is collapsed.
    const struct {
        int from, to, canMove;
    } moves[] = {{0, 1, 1}, {0, 5, 0}, {5, 1, 0}, {5, 8, 1}, {3, 7, 0}};
    for (const auto& m : moves)
        EXPECT_EQ(grid->CanMoveColumn(m.from, m.to), m.canMove) << m.from << "->" << m.to;
    EXPECT_EQ(grid->CanSizeColumn(0), 1);
    EXPECT_EQ(grid->CanSizeColumn(3), 0);
    EXPECT_EQ(grid->CanSizeColumn(5), 1);
    EXPECT_TRUE(grid->HeaderMenuEntries()[3].checked); // collapsed, not hidden
    // The divider at the left edge of the first shown scrollable column is the last collapsed
    // column's: dragging it is refused.
    grid->SetHeaderChangeNotify(1);
    // Collapsed sections have no width, so column 4's divider lies where column 5 begins and a
    // press one pixel inside column 5 takes hold of it.
    const QPoint edge(grid->GetHeaderCtrl()->sectionViewportPosition(5) + 1, 5);
    HeaderMouse(QEvent::MouseButtonPress, edge, Qt::LeftButton);
    HeaderMouse(QEvent::MouseMove, edge + QPoint(30, 0), Qt::LeftButton);
    HeaderMouse(QEvent::MouseButtonRelease, edge + QPoint(30, 0), Qt::LeftButton);
    EXPECT_EQ(owner.Of(GridNotify::HeaderTrack).back().column, 4);
    EXPECT_EQ(grid->GetColumnWidth(4), -1);
    EXPECT_EQ(Layout(), QStringLiteral("0:70,1:70,2:70,3:70,4:70,5:70,6:-1,7:70,8:70"));
    grid->SetHeaderChangeNotify(0);

    // Right again passes over the hidden column; left brings the collapsed ones back in turn.
    grid->OnHScroll(win::SB_LINERIGHT, 0);
    // Column 6 is hidden, so once column 5 collapses column 7 is next beside the frozen ones, at 2
    // * 71 = 142.
    EXPECT_EQ(grid->GetColumnWidth(5), -1);
    EXPECT_EQ(grid->GetCellRect(0, 7).left(), 2 * 71);
    grid->OnHScroll(win::SB_LINELEFT, 0);
    EXPECT_EQ(grid->GetColumnWidth(5), 70);
    grid->OnHScroll(win::SB_LINELEFT, 0);
    EXPECT_EQ(grid->GetColumnWidth(4), 70);
    EXPECT_EQ(grid->GetColumnWidth(3), -1);
    grid->OnHScroll(win::SB_LEFT, 0);
    EXPECT_EQ(grid->GetColumnWidth(2), 70);
    grid->OnHScroll(win::SB_LINELEFT, 0); // nothing collapsed before: nothing happens
    EXPECT_EQ(grid->GetCellRect(0, 2).left(), 2 * 71);

    grid->OnHScroll(win::SB_PAGERIGHT, 0);
    EXPECT_GT(grid->GetCellRect(0, 8).left(), 0);
    // The freeze command works as a toggle: on a frozen grid it unfreezes. Collapsed columns get
    // their 70 back, while column 6 stays hidden because its owner hid it.
    win::SendMessage(grid->GetSafeHwnd(), win::WM_COMMAND, GridCmd::Freeze, 0);
    EXPECT_FALSE(grid->IsFrozen());
    for (int c : {2, 3, 4, 5})
        EXPECT_EQ(grid->GetColumnWidth(c), 70) << c;
    EXPECT_EQ(grid->GetColumnWidth(6), -1);
}

TEST_F(GridHeaderTest, LineChangesKeepTheFrozenWidth) {
    MakeTitled(6, kGridHeaderHeader, {300, 200});
    ASSERT_EQ(grid->FreezeColumns(1), 1);
    const QScrollBar* bar = grid->horizontalScrollBar();
    EXPECT_EQ(bar->minimum(), 2 * 71); // the frozen columns with their lines
    grid->SetVertLineWidth(3);
    EXPECT_EQ(bar->minimum(), 2 * 73);
    // Turning the lines off takes their 3 pixels from each frozen column, giving 140. The line
    // width is remembered, so turning them on again gives 146 and not 142.
    grid->SetVertGridLines(0);
    EXPECT_EQ(bar->minimum(), 2 * 70);
    grid->SetVertGridLines(1);
    EXPECT_EQ(bar->minimum(), 2 * 73);
}

TEST_F(GridHeaderTest, LayoutStringsAreTakenWholeOrRefused) {
    const struct {
        const char* text;
        int applied;
        const char* layout; // afterwards
    } cases[] = {
        {"1:50,0:60,2:-1", 1, "1:50,0:60,2:-1"},
        {"", 1, "0:70,1:70,2:70"},
        {"0:70,1:80", 0, nullptr}, // a piece short
        {"0:70,1:80,2:1,0:4", 0, nullptr},
        {"1:50,0:60,2", 0, nullptr},    // no ':'
        {"1:50,1:60,2:10", 0, nullptr}, // a column twice
        {"5:1,0:2,1:3", 0, nullptr},    // no such column
        {"a:1,0:2,1:3", 0, nullptr},
        {"1:x,0:2,2:3", 0, nullptr},
        {"1:50,,2:1", 0, nullptr},
        {"1:99999,0:1,2:1", 0, nullptr}, // no such width
    };
    for (const auto& c : cases) {
        MakeTitled(3);
        // Makes the starting layout differ from the default. A refused string that reset the
        // columns or applied its first pieces would show, and the empty string is seen to restore
        // 70.
        grid->SetColumnWidth(2, 33, 1);
        const QString before = Layout();
        EXPECT_EQ(grid->SetColumnLayout(QString::fromLatin1(c.text)), c.applied) << c.text;
        EXPECT_EQ(Layout(), c.layout ? QString::fromLatin1(c.layout) : before) << c.text;
        // Checked after refusals as well, so a rejected string may not leave the header in another
        // order than the grid.
        EXPECT_EQ(HeaderOrder(), grid->GetColumnOrder()) << c.text;
    }
    MakeTitled(2);
    EXPECT_EQ(grid->RestoreColumnLayout(QStringLiteral("1:40,0:30")), 1);
    EXPECT_EQ(grid->GetColumnOrder(), (std::vector<int>{1, 0}));
    EXPECT_EQ(grid->GetHeaderCtrl()->sectionSize(1), 41);

    // Rows use the same form with heights: position order is 2, 0, 1, and a height of 0 is
    // accepted.
    EXPECT_EQ(grid->SetRowLayout(QStringLiteral("2:20,0:16,1:0")), 1);
    EXPECT_EQ(grid->GetRowOrder(), (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(grid->GetRowHeight(2), 20);
    QString rows;
    EXPECT_EQ(grid->GetRowLayout(rows), 3);
    EXPECT_EQ(rows, QStringLiteral("2:20,0:16,1:0"));
    EXPECT_EQ(grid->SetRowLayout(QStringLiteral("2:20,0:16")), 0);
    // An empty string puts rows back in their natural order at the default height, so row 2 goes
    // from 20 to 16.
    EXPECT_EQ(grid->SetRowLayout(QString()), 1);
    EXPECT_EQ(grid->GetRowOrder(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(grid->GetRowHeight(2), 16);
}

TEST_F(GridHeaderTest, LayoutKeepsTheFrozenPart) {
    MakeTitled(5, kGridHeaderHeader, {250, 200});
    grid->FreezeColumns(0);
    // Two steps right collapse columns 1 and 2, so the new layout is applied to a scrolled grid.
    grid->OnHScroll(win::SB_LINERIGHT, 0);
    grid->OnHScroll(win::SB_LINERIGHT, 0);
    EXPECT_EQ(Layout(), QStringLiteral("0:70,1:70,2:70,3:70,4:70"));
    EXPECT_EQ(grid->SetColumnLayout(QStringLiteral("4:50,3:60,2:70,1:80,0:90")), 1);
    EXPECT_TRUE(grid->IsFrozen());
    // The arguments are positions: 0 is frozen and 1 is not, so the move would cross the boundary.
    EXPECT_EQ(grid->CanMoveColumn(0, 1), 0); // column 4 is the frozen one now
    // Column 3 is second in the new order and starts right after frozen column 4, at 50 + 1 = 51.
    // It is shown, so the earlier collapse of that position did not carry over.
    EXPECT_EQ(grid->GetCellRect(0, 3).left(), 51);
}

} // namespace
