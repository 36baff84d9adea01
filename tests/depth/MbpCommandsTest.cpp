// The market-by-price window's user side: orders from the selection, the walk of the selection,
// the popup menu and its commands, the report, Escape and the window's layout and state.

#include "tests/depth/MbpFixture.h"

#include "orders/PresetCodes.h"
#include "platform/fault/FaultInjection.h"
#include "platform/win/VirtualKeys.h"
#include "services/Messages.h"
#include "shell/AppSettings.h"
#include "tests/depth/Goldens.h"
#include "tests/support/SourceTree.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMenu>
#include <QMouseEvent>

namespace {

using namespace mbptest;

// A visible order window that records the keys the depth windows pass it.
class OrderWindowStandIn : public CMDIChildView {
public:
    // The handler keeps wParam, which holds the key code, and answers 0. The window is not shown
    // here: a test calls show() or hide() to choose whether the depth window finds a visible order
    // window.
    OrderWindowStandIn() {
        m_nWindowKind = kWndOrder;
        CreateHandle();
        OnMessage(Msg::DepthKey, [this](win::WPARAM w, win::LPARAM) {
            keys.push_back(int(w));
            return win::LRESULT(0);
        });
    }
    std::vector<int> keys;
};

// Each test starts with a window that has taken a reply of the default Book: rows 0 to 2 filled on
// both sides, rows 3 and 4 empty. Order presets are collected in a vector in place of opening an
// order window.
class MbpCommandsTest : public MbpFixture {
protected:
    void SetUp() override {
        MbpFixture::SetUp();
        // The hook is static and holds this fixture's address, so TearDown has to empty it before
        // the fixture goes.
        CMBP::s_fnOpenOrder = [this](const OrderPreset& p) { presets.push_back(p); };
        Inquire(mbp, kFuture, "FUTCUR");
        ASSERT_EQ(Deliver(Reply(Book{})), 1);
    }
    void TearDown() override {
        // The export hook set by the report test refers to that test's local variables, which are
        // gone by now.
        DepthKit::g_fnChooseExportFile = {};
        CMBP::s_fnOpenOrder = {};
        MbpFixture::TearDown();
    }
    // A double-click (or a press) on a depth row, as the mouse gives it.
    void Click(int grid, int row, QEvent::Type type) {
        CGGrid* g = mbp->Grid(grid);
        // The cell's centre is in viewport coordinates, so the event goes to the viewport and not
        // to the grid. sendEvent returns after the grid has handled it, so the result can be
        // checked at once.
        const QPoint at = g->GetCellRect(row, 1).center();
        QMouseEvent press(type, at, g->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(g->viewport(), &press);
    }
    static std::string Field(QByteArrayView text) { return text.toByteArray().toStdString(); }
    // The current row, or -1 when the grid has none.
    int Current(int grid) const { return mbp->Grid(grid)->GetCurRow(); }

    std::vector<OrderPreset> presets;
};

TEST_F(MbpCommandsTest, ADepthRowOpensAnOrderPresetFromIt) {
    Click(CMBP::kBuyGrid, 1, QEvent::MouseButtonPress);
    EXPECT_EQ(Current(CMBP::kBuyGrid), 1);
    EXPECT_TRUE(presets.empty()); // a single click only selects

    Click(CMBP::kBuyGrid, 1, QEvent::MouseButtonDblClick);
    ASSERT_EQ(presets.size(), 1u);
    const OrderPreset& p = presets[0];
    // A buy row opens the opposite side, a sell order at that row's price.
    EXPECT_EQ(p.side, PresetSide::kSell);
    EXPECT_EQ(p.origin, -1);
    EXPECT_EQ(p.operation, PresetOp::kOrderEntry);
    EXPECT_EQ(p.source, PresetSource::kMarketByPrice);
    EXPECT_EQ(Field(FieldText(p.price)), "74.4750");
    EXPECT_EQ(Field(FieldText(p.quantity)), "300"); // a future: rows 0 and 1 summed
    EXPECT_EQ(Field(FieldText(p.instrument)), "FUTCUR");
    EXPECT_EQ(Field(FieldText(p.expiry)), "29JAN2031");
    EXPECT_EQ(Field(FieldText(p.bookType)), "N");
}

// Sell row 2 tells the two rules apart: the future gives 150 + 250 + 350 = 750, the cash contract
// the row's own 350.
TEST_F(MbpCommandsTest, TheQuantityOfAFutureSumsTheLevelsUpToTheRow) {
    const struct {
        int32_t token;
        const char* instrument;
        const char* quantity;
    } cases[] = {{kFuture, "FUTCUR", "750"}, {kCash, "CURSPT", "350"}};
    for (const auto& c : cases) {
        presets.clear();
        CMBP* w = Open();
        Inquire(w, c.token, c.instrument);
        Book b;
        // The reply must carry the token the window was asked for.
        b.token = c.token;
        ASSERT_EQ(Deliver(w, Reply(b)), 1);
        w->Grid(CMBP::kSellGrid)->SelectRow(2);
        w->OpenOrderFromSelection(PresetSide::kBuy, -1);
        ASSERT_EQ(presets.size(), 1u) << c.instrument;
        EXPECT_EQ(presets[0].side, PresetSide::kBuy);
        EXPECT_EQ(Field(FieldText(presets[0].price)), "74.5750");
        EXPECT_EQ(Field(FieldText(presets[0].quantity)), c.quantity) << c.instrument;
    }
    // No current row, or an empty one: no order.
    presets.clear();
    // The cases above selected rows in windows of their own, so this one still has no current row.
    // Row 4, selected next, is empty because the default Book fills three rows.
    mbp->OpenOrderFromSelection(PresetSide::kBuy, -1);
    mbp->Grid(CMBP::kSellGrid)->SelectRow(4);
    mbp->OpenOrderFromSelection(PresetSide::kBuy, -1);
    EXPECT_TRUE(presets.empty());
}

// The side already in the preset picks the book: a sell takes buy row 0, 100 at 74.5000, and a buy
// takes sell row 0, 150 at 74.5250.
TEST_F(MbpCommandsTest, TheMainFramesOrderTakesTheBestPrice) {
    OrderPreset p{};
    p.side = PresetSide::kSell;
    ASSERT_EQ(mbp->GetOrderDefaults(&p), 1);
    EXPECT_EQ(p.source, 3);
    EXPECT_EQ(Field(FieldText(p.price)), "74.5000");
    EXPECT_EQ(Field(FieldText(p.quantity)), "100");
    OrderPreset buy{};
    buy.side = PresetSide::kBuy;
    ASSERT_EQ(mbp->GetOrderDefaults(&buy), 1);
    EXPECT_EQ(Field(FieldText(buy.price)), "74.5250");
    EXPECT_EQ(Field(FieldText(buy.quantity)), "150");
}

// The ring is not the same in both directions: down from the last sell row leads to buy row 0, but
// up from buy row 0 leads to sell row 0. Rows 3 and 4 are empty, so the walk turns at row 2.
TEST_F(MbpCommandsTest, TheSelectionWalksARingOverTheFilledRows) {
    using namespace win;
    struct Step {
        int key;
        int buy, sell; // current rows afterwards
    };
    // The selection carries over from step to step, so a step added or moved changes the start of
    // those after it.
    const Step steps[] = {
        {VK_DOWN, 0, -1}, // nothing selected: buy row 0
        {VK_DOWN, 1, -1},  {VK_DOWN, 2, -1},
        {VK_DOWN, -1, 0}, // the last filled buy row goes on to sell row 0
        {VK_DOWN, -1, 1},  {VK_DOWN, -1, 2},
        {VK_DOWN, 0, -1},  // the last filled sell row goes round to buy row 0
        {VK_UP, -1, 0},    // up from buy row 0: sell row 0
        {VK_UP, 2, -1},    // up from sell row 0: the last filled buy row
        {VK_RIGHT, -1, 0}, // across to the sell side
        {VK_RIGHT, -1, 0}, // nothing further right
        {VK_LEFT, 0, -1},
    };
    for (const Step& s : steps) {
        // The key is given from the grid that has the current row, or from the buy grid when
        // neither has one.
        CGGrid* from =
            Current(CMBP::kSellGrid) >= 0 ? mbp->Grid(CMBP::kSellGrid) : mbp->Grid(CMBP::kBuyGrid);
        mbp->MoveSelection(from, s.key);
        // The pointer difference prints the index of the failing step.
        EXPECT_EQ(Current(CMBP::kBuyGrid), s.buy) << &s - steps;
        EXPECT_EQ(Current(CMBP::kSellGrid), s.sell) << &s - steps;
    }
}

// With an order window shown, Escape (27) is passed to it and the depth window keeps its token.
// With the order window hidden but still registered, the same call clears the token to -1 and
// blanks the cells, so visibility decides and not registration.
TEST_F(MbpCommandsTest, EscapeGoesToAVisibleOrderWindow) {
    auto order = std::make_unique<win::Final<OrderWindowStandIn>>();
    const int slot = gApp.m_WindowKinds.Register(kWndOrder, order.get());
    order->show();
    mbp->CloseView();
    EXPECT_EQ(order->keys, std::vector<int>{27});
    EXPECT_TRUE(mbp->isVisible());
    EXPECT_EQ(mbp->TokenFilter(), kFuture);

    order->hide();
    mbp->CloseView();
    EXPECT_EQ(mbp->TokenFilter(), -1);
    EXPECT_EQ(Text(CMBP::kGridC, 0, 3), QStringLiteral(" "));
    // The order window is a local of this test, so it leaves the table before it is destroyed.
    gApp.m_WindowKinds.Unregister(kWndOrder, slot);
}

// Keys on the window itself act on the depth only while an order window is shown.
TEST_F(MbpCommandsTest, WindowKeysWalkTheDepthWhileAnOrderWindowIsShown) {
    auto order = std::make_unique<win::Final<OrderWindowStandIn>>();
    const int slot = gApp.m_WindowKinds.Register(kWndOrder, order.get());
    order->show();
    mbp->OnKeyDown(win::VK_UP); // no current row anywhere: nothing selected
    EXPECT_EQ(Current(CMBP::kBuyGrid), -1);
    EXPECT_EQ(Current(CMBP::kSellGrid), -1);
    mbp->OnKeyDown(win::VK_DOWN); // from no row: the sell grid's first
    EXPECT_EQ(Current(CMBP::kSellGrid), 0);
    mbp->OnKeyDown(win::VK_DOWN);
    mbp->OnKeyDown(win::VK_RETURN);
    // Two presses of Down reached sell row 1, so Return opens a buy at 745500000, shown as
    // 74.5500.
    ASSERT_EQ(presets.size(), 1u);
    EXPECT_EQ(presets[0].side, PresetSide::kBuy);
    EXPECT_EQ(Field(FieldText(presets[0].price)), "74.5500");

    order->hide();
    // Nothing moves now: the current row stays at 1.
    mbp->OnKeyDown(win::VK_DOWN);
    EXPECT_EQ(Current(CMBP::kSellGrid), 1);
    gApp.m_WindowKinds.Unregister(kWndOrder, slot);
}

TEST_F(MbpCommandsTest, ThePopupMenuFollowsTheWindowsState) {
    // Flattens the menu: a submenu is replaced by its own items, which give their check mark,
    // while plain items give their text. Separators are left out, so the indexes below count
    // commands. The menu is built anew on each call and so shows the state of that moment.
    const auto items = [this] {
        std::vector<std::pair<int, std::string>> out;
        const std::unique_ptr<QMenu> menu = mbp->BuildContextMenu();
        for (const QAction* a : menu->actions()) {
            if (a->menu())
                for (const QAction* c : a->menu()->actions())
                    out.emplace_back(c->data().toInt(), c->isChecked() ? "checked" : "");
            else if (!a->isSeparator())
                out.emplace_back(a->data().toInt(), a->text().toStdString());
        }
        return out;
    };
    auto first = items();
    ASSERT_EQ(first.size(), 15u);
    EXPECT_EQ(first[0].second, "System Config&uration");
    EXPECT_EQ(first[1].second, "Disable &HighLight");
    EXPECT_EQ(first[2].second, "Show &Grid Lines");
    EXPECT_EQ(first[5].second, "checked"); // column 59
    // 59, 60 and 61 switch the three buy columns off; the other two turn round the highlight and
    // grid line items.
    for (const int command : {59, 60, 61, 58, 52})
        mbp->DoCommand(unsigned(command));
    auto second = items();
    EXPECT_EQ(second[1].second, "Enable &HighLight");
    EXPECT_EQ(second[2].second, "Hide &Grid Lines");
    for (int i = 5; i < 8; ++i)
        EXPECT_EQ(second[size_t(i)].second, "") << i; // every buy column hidden
    EXPECT_EQ(second[8].second, "checked");
    // The same command again brings the column back at its width of 30 rather than at 0.
    mbp->DoCommand(59);
    EXPECT_EQ(mbp->Grid(CMBP::kBuyGrid)->GetColumnWidth(0), 30);
}

// The report's three forms against their goldens.
TEST_F(MbpCommandsTest, TheReportPrintsCopiesAndExports) {
    const auto golden = DepthGolden;
    // join puts no line end after the last line, so one is added to match the golden.
    EXPECT_EQ(mbp->PrintReportLines().join(QLatin1Char('\n')) + QLatin1Char('\n'),
              golden("print.txt"));
    mbp->DoCommand(CMBP::kCopy);
    QString clip = QApplication::clipboard()->text();
    // The clipboard text has CRLF line ends, which are brought to the golden's single LF before
    // comparing.
    EXPECT_EQ(clip.replace(QStringLiteral("\r\n"), QStringLiteral("\n")), golden("clipboard.txt"));
    for (const char* name : {"MBPDataExport.TXT", "MBPDataExport.csv"}) {
        const QString path = workFolder() + QLatin1Char('/') + QLatin1String(name);
        // Stands in for the file dialog: it checks the proposed name, which has no ending, and
        // answers with the path. The ending of that path selects the text or the csv form.
        DepthKit::g_fnChooseExportFile = [&](QWidget*, const QString& proposed, const QString&,
                                             const QString&) {
            EXPECT_EQ(proposed, QStringLiteral("MBPDataExport"));
            return path;
        };
        mbp->DoCommand(CMBP::kExport);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        EXPECT_EQ(QString::fromLatin1(f.readAll()),
                  golden(QByteArray(name).endsWith("TXT") ? "export.txt" : "export.csv"));
    }

    // An export that fails part way keeps the dealer's file as it was and says so.
    const QString mine = workFolder() + QStringLiteral("/mine.csv");
    {
        QFile f(mine);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the dealer's own lines\r\n");
    }
    DepthKit::g_fnChooseExportFile = [&](QWidget*, const QString&, const QString&, const QString&) {
        return mine;
    };
    // The two points fail at different stages, one while the lines are written and one when the
    // file is renamed. In both cases the old content must survive.
    for (const char* point : {"file.write", "file.rename"}) {
        const size_t boxes = BoxRecords().size();
        {
            // Declared inside its own block so that the fault is disarmed before the file is read
            // back and before the next point is armed.
            fault::ScopedReset disarm;
            fault::FailOnCall(point, 1);
            mbp->DoCommand(CMBP::kExport);
        }
        // One failed export adds exactly one message box.
        ASSERT_EQ(BoxRecords().size(), boxes + 1) << point;
        EXPECT_EQ(BoxRecords().back().text,
                  QStringLiteral("The export file could not be written."));
        QFile f(mine);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "the dealer's own lines\r\n") << point;
    }
}

TEST_F(MbpCommandsTest, LayoutValueAndPackedStateRoundTrip) {
    // These commands flip the starting state: grid lines go from off to on and highlight from on
    // to off.
    mbp->DoCommand(CMBP::kToggleGridLines);
    mbp->DoCommand(CMBP::kToggleHighlight);
    mbp->DoCommand(CMBP::kToggleHeaders);
    mbp->DoCommand(CMBP::kSellOrdersColumn);
    // The number becomes part of the value's name: 1 is read back as "MBP-1".
    ASSERT_EQ(mbp->SaveLayout(1), 1);
    QString value;
    ASSERT_EQ(CAppSettings().ReadCurrentUserValue(QStringLiteral("MBP-1"), value), 1);
    // The headers were hidden, and are shown now.
    EXPECT_TRUE(value.endsWith(QStringLiteral("|1|1|0:30,1:60,2:80|0:80,1:60,2:0|1|0|")))
        << value.toStdString();

    const QByteArray state = mbp->GetThemeState();
    // A newly opened window has none of these changes, so what it shows below comes from the
    // packed state. The hidden sell column 2 has to arrive with width 0 while its neighbour keeps
    // 60.
    CMBP* other = Open();
    other->ApplyThemeState(&state);
    EXPECT_EQ(other->GridLines(), 1);
    EXPECT_EQ(other->Highlight(), 0);
    EXPECT_EQ(other->Grid(CMBP::kBuyGrid)->IsHeaderVisible(), 1);
    EXPECT_EQ(other->Grid(CMBP::kBuyGrid)->geometry().top(), 70);
    EXPECT_EQ(other->Grid(CMBP::kSellGrid)->GetColumnWidth(2), 0);
    EXPECT_EQ(other->Grid(CMBP::kSellGrid)->GetColumnWidth(1), 60);
    // Packing the second window again must give the same bytes, so a field that is written but not
    // applied would show up here if it differs from the default.
    EXPECT_EQ(other->GetThemeState(), state);
}

} // namespace
