// The treasury-bill market-by-price window: every price as quote, valuation and yield, its
// price grid, its state, its commands, its orders and its report.

#include "tests/depth/MbpFixture.h"

#include "depth/TBillMBP.h"
#include "orders/PresetCodes.h"
#include "tests/depth/Goldens.h"
#include "tests/printing/PrintTestSupport.h"
#include "tests/support/SourceTree.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QMenu>

namespace {

using namespace mbptest;

// A book of a 91-day bill quoted near 92.
Book Bill() {
    // Prices are integers with 10,000,000 to the unit, so 920000000 shows as 92.00. The third sell
    // level is zeroed to give the two sides different depths. The buy quantities 100, 200 and 300
    // differ so that a sum over levels can be told from one level's own figure.
    Book b;
    b.token = kRateFuture;
    b.last = 920000000;
    b.reference = 910000000;
    b.average = 919000000;
    b.high = 921000000;
    b.low = 918000000;
    b.buy[0] = {100, 920000000, 2};
    b.buy[1] = {200, 919500000, 3};
    b.buy[2] = {300, 919000000, 4};
    b.sell[0] = {150, 920500000, 1};
    b.sell[1] = {250, 921000000, 2};
    b.sell[2] = {};
    return b;
}

// Each test starts with one bill window that has been inquired for but has no book yet; Deliver
// then feeds it replies and broadcasts. The fixture owns the windows it opens in bills, and bill
// points at the first of them.
class TBillMbpTest : public MbpFixture {
protected:
    // The base fixture comes first, and the order hook is in place before a window exists. Presets
    // land in a list instead of opening an order window, so a test can count and read them.
    void SetUp() override {
        MbpFixture::SetUp();
        CMBP::s_fnOpenOrder = [this](const OrderPreset& p) { presets.push_back(p); };
        bill = OpenBill();
        Inquire(bill, kRateFuture, "FUTIRT");
        bill->SetPriceDecimals(2);
    }
    void TearDown() override {
        // Registrations hold plain pointers, so each window leaves the registry before bills
        // destroys it. A negative slot means the window is no longer registered and there is
        // nothing to undo.
        for (const auto& w : bills) {
            const int slot = gApp.m_WindowKinds.FindWindowIndex(kWnd91TBillMBP, w.get());
            if (slot >= 0) gApp.m_WindowKinds.Unregister(kWnd91TBillMBP, slot);
        }
        bills.clear();
        // Both hooks outlive the test, while the functions put in them capture the fixture or a
        // test's local path. Emptying them here keeps a later test from calling into objects that
        // are gone.
        DepthKit::g_fnChooseExportFile = {};
        CMBP::s_fnOpenOrder = {};
        MbpFixture::TearDown();
    }
    // Opens a further window and hands back a plain pointer that stays good until TearDown.
    // Growing bills moves only the owning pointers, not the windows, so earlier results remain
    // usable.
    C91TBillMBP* OpenBill() {
        auto view = std::make_unique<win::Final<C91TBillMBP>>();
        view->resize(800, 238);
        gApp.m_WindowKinds.Register(kWnd91TBillMBP, view.get());
        bills.push_back(std::move(view));
        return bills.back().get();
    }
    // Reads from the first window, whichever others are open. Trimming drops the padding around a
    // cell's text, so a blank cell compares equal to an empty QString.
    QString Cell(int grid, int row, int column) const {
        return bill->Grid(grid)->GetItemText(row, column).trimmed();
    }
    // Pair works on the window in the fixture's mbp, so the bill stands in for it during the call
    // and the former pointer is put back afterwards. The casts are needed only because this helper
    // is const; the fixture object itself is not.
    int BillPair(int grid, int row, int column) const {
        CMBP* saved = mbp;
        const_cast<TBillMbpTest*>(this)->mbp = bill;
        const int pair = Pair(grid, row, column);
        const_cast<TBillMbpTest*>(this)->mbp = saved;
        return pair;
    }
    static std::string Field(QByteArrayView text) { return text.toByteArray().toStdString(); }

    std::vector<std::unique_ptr<C91TBillMBP>> bills;
    C91TBillMBP* bill = nullptr;
    std::vector<OrderPreset> presets;
};

// The valuation takes off a quarter of the quote's distance from 100: 92.00 gives 100 - 8 / 4 =
// 98.00, and 92.05 gives 98.0125, shown as 98.01. The yield then comes from the valuation, so a
// higher quote has a lower yield.
TEST_F(TBillMbpTest, EveryPriceShowsAsQuoteValuationAndYield) {
    ASSERT_EQ(Deliver(bill, Reply(Bill())), 1);
    // Buy columns: orders, quantity, valuation, yield, quote; the sell side mirrored.
    EXPECT_EQ(Cell(CMBP::kBuyGrid, 0, 4), QStringLiteral("92.00"));
    EXPECT_EQ(Cell(CMBP::kBuyGrid, 0, 2), QStringLiteral("98.00"));
    EXPECT_EQ(Cell(CMBP::kBuyGrid, 0, 3), QStringLiteral("8.19")); // 2 / 98 x 36500 / 91
    EXPECT_EQ(Cell(CMBP::kBuyGrid, 0, 1), QStringLiteral("100"));
    EXPECT_EQ(Cell(CMBP::kBuyGrid, 0, 0), QStringLiteral("2"));
    EXPECT_EQ(Cell(CMBP::kSellGrid, 0, 0), QStringLiteral("92.05"));
    EXPECT_EQ(Cell(CMBP::kSellGrid, 0, 2), QStringLiteral("98.01"));
    EXPECT_EQ(Cell(CMBP::kSellGrid, 0, 4), QStringLiteral("1"));
    // Three buy levels, two sell levels: the rest blank in all five columns.
    for (int column = 0; column < 5; ++column) {
        for (int row = 3; row < 5; ++row)
            EXPECT_EQ(Cell(CMBP::kBuyGrid, row, column), QString()) << row << column;
        for (int row = 2; row < 5; ++row)
            EXPECT_EQ(Cell(CMBP::kSellGrid, row, column), QString()) << row << column;
    }
    // The price grid: high, low, last traded; valuation, yield, quote.
    EXPECT_EQ(Cell(CMBP::kGridD, 0, 2), QStringLiteral("92.10"));
    EXPECT_EQ(Cell(CMBP::kGridD, 0, 0), QStringLiteral("98.03")); // 98.025 rounded
    // From the unrounded valuation: 1.975 / 98.025 x 36500 / 91 = 8.08. The high quote therefore
    // carries the lowest yield of the row set, below the 8.19 of the last trade at 92.00.
    EXPECT_EQ(Cell(CMBP::kGridD, 0, 1), QStringLiteral("8.08"));  // the lowest yield
    EXPECT_EQ(Cell(CMBP::kGridD, 2, 2), QStringLiteral("92.00"));
    EXPECT_EQ(Cell(CMBP::kGridD, 2, 1), QStringLiteral("8.19"));
    // The trading grid: status, traded quantity, underlying, average, indicator, change and
    // the traded values on the average and on its valuation (500 x 1000).
    EXPECT_EQ(Cell(CMBP::kGridC, 0, 1), QStringLiteral("500"));
    EXPECT_EQ(Cell(CMBP::kGridC, 0, 2), QStringLiteral("74.40"));
    EXPECT_EQ(Cell(CMBP::kGridC, 0, 3), QStringLiteral("91.90"));
    EXPECT_EQ(Cell(CMBP::kGridC, 0, 4), QStringLiteral("+"));
    EXPECT_EQ(Cell(CMBP::kGridC, 0, 5), QStringLiteral("1.09"));
    // 500 x 1000 x 91.90 = 45,950,000, shown in units of 100,000 as 459.50. On the average's
    // valuation of 97.975 the product is 48,987,500, which is 489.875 and rounds to 489.88.
    EXPECT_EQ(Cell(CMBP::kGridC, 0, 6), QStringLiteral("459.50"));
    EXPECT_EQ(Cell(CMBP::kGridC, 0, 7), QStringLiteral("489.88"));
    EXPECT_EQ(Cell(CMBP::kGridA, 0, 2), QStringLiteral("FUTIRT"));
}

// The reply sets the figures that the broadcast is compared with, so it has to come first. Pair 2
// marks a rise and pair 1 a fall, and each of the three price columns is judged on its own figure.
TEST_F(TBillMbpTest, ChangesAndSpecialLevels) {
    ASSERT_EQ(Deliver(bill, Reply(Bill())), 1);
    Book next = Bill();
    next.buy[0].price = 921000000; // a rising bid: its yield falls
    next.buy[1].price = -1;        // at the open
    // Put through the formula, a zero price would give a valuation of 100 - 100 / 4 = 75. The
    // checks on the price grid ask for 0.00 in both derived cells instead.
    next.high = 0;                 // no high yet
    ASSERT_EQ(Deliver(bill, Broadcast(next)), 1);
    EXPECT_EQ(BillPair(CMBP::kBuyGrid, 0, 4), 2);
    EXPECT_EQ(BillPair(CMBP::kBuyGrid, 0, 2), 2);
    EXPECT_EQ(BillPair(CMBP::kBuyGrid, 0, 3), 1);
    EXPECT_EQ(Cell(CMBP::kBuyGrid, 1, 4), QStringLiteral("ATO"));
    for (const int column : {2, 3}) {
        EXPECT_EQ(Cell(CMBP::kBuyGrid, 1, column), QStringLiteral("0.00"));
        // Taken as a number, -1 lies far below the previous 919500000, yet the derived cells show
        // neither the rise nor the fall pair but pair 3.
        EXPECT_EQ(BillPair(CMBP::kBuyGrid, 1, column), 3);
    }
    EXPECT_EQ(Cell(CMBP::kGridD, 0, 0), QStringLiteral("0.00"));
    EXPECT_EQ(Cell(CMBP::kGridD, 0, 1), QStringLiteral("0.00"));
}

TEST_F(TBillMbpTest, ASavedStateOpensWithItsHeadersHidden) {
    DepthKit::PackedState saved;
    // A stored 1 for headers and grid lines means hidden: the checks below find both off. The
    // highlight is stored the plain way round, 0 for off.
    saved.buyHeader = saved.sellHeader = saved.gridLines = 1;
    saved.highlight = 0;
    saved.buyLayout = QStringLiteral("0:0,1:60,2:80,3:80,4:80");
    saved.title = QStringLiteral("Bills");
    const QByteArray state = DepthKit::PackState(saved);
    bill->ApplyThemeState(&state);
    // The pixel positions and widths below hold only at a scale factor of one, so the test stops
    // here at any other.
    ASSERT_EQ(gApp.m_fXFactor, 1.0f);
    for (const int id : {CMBP::kGridD, CMBP::kBuyGrid, CMBP::kSellGrid})
        EXPECT_EQ(bill->Grid(id)->IsHeaderVisible(), 0) << id;
    EXPECT_EQ(bill->Grid(CMBP::kBuyGrid)->geometry().top(), 120);
    EXPECT_EQ(bill->GridLines(), 0);
    EXPECT_EQ(bill->Highlight(), 0);
    EXPECT_EQ(bill->GetCaption(), QStringLiteral("Bills"));
    EXPECT_EQ(bill->Grid(CMBP::kBuyGrid)->GetColumnWidth(0), 30); // the layout is not applied
}

// The window opens with the depth headers hidden. Showing them moves the grids up by 15 pixels,
// from 120 to 105 and from 51 to 36, and a second toggle puts them back.
TEST_F(TBillMbpTest, HeadersAndColumnsFollowTheirCommands) {
    bill->DoCommand(C91TBillMBP::kToggleHeaders);
    EXPECT_EQ(bill->Grid(CMBP::kBuyGrid)->geometry().top(), 105);
    EXPECT_EQ(bill->Grid(CMBP::kSellGrid)->geometry().top(), 105);
    EXPECT_EQ(bill->Grid(CMBP::kGridD)->geometry().top(), 36);
    EXPECT_EQ(bill->Grid(CMBP::kGridD)->IsHeaderVisible(), 1);
    bill->DoCommand(C91TBillMBP::kToggleHeaders);
    EXPECT_EQ(bill->Grid(CMBP::kBuyGrid)->geometry().top(), 120);
    EXPECT_EQ(bill->Grid(CMBP::kGridD)->geometry().top(), 51);

    bill->DoCommand(CMBP::kToggleGridLines);
    EXPECT_EQ(bill->Grid(CMBP::kGridD)->GetHorzGridLines(), 1);
    bill->DoCommand(68); // the sell orders column
    EXPECT_EQ(bill->Grid(CMBP::kSellGrid)->GetColumnWidth(4), 0);
    bill->DoCommand(68);
    EXPECT_EQ(bill->Grid(CMBP::kSellGrid)->GetColumnWidth(4), 30);

    // A caption names what the command would do next, so the list depends on the toggles above:
    // the headers are hidden again and offer Show, while the grid lines were switched on once and
    // offer Hide.
    std::vector<std::string> texts;
    const std::unique_ptr<QMenu> menu = bill->BuildContextMenu();
    for (const QAction* a : menu->actions())
        if (!a->isSeparator()) texts.push_back(a->text().toStdString());
    EXPECT_EQ(texts, (std::vector<std::string>{"System Config&uration", "Disable &HighLight",
                                               "Hide &Grid Lines", "Show &Header", "Show &Caption",
                                               "&Columns Visible", "&Export"}));
}

TEST_F(TBillMbpTest, OrdersFromTheQuoteColumns) {
    const struct {
        int32_t token;
        const char* instrument;
        const char* quantity;
    } cases[] = {{kRateFuture, "FUTIRT", "600"}, {kCash, "CURSPT", "300"}};
    // A fresh window per instrument keeps one case's selection and book out of the next. The
    // chosen row is the third buy level: the future is expected to order the depth down to it, 100
    // + 200 + 300 = 600, and the cash contract the level's own 300.
    for (const auto& c : cases) {
        presets.clear();
        C91TBillMBP* w = OpenBill();
        Inquire(w, c.token, c.instrument);
        w->SetPriceDecimals(2);
        Book b = Bill();
        b.token = c.token;
        ASSERT_EQ(Deliver(w, Reply(b)), 1);
        w->Grid(CMBP::kBuyGrid)->SelectRow(2);
        w->OpenOrderFromSelection(PresetSide::kSell, 1);
        ASSERT_EQ(presets.size(), 1u) << c.instrument;
        EXPECT_EQ(presets[0].source, 24);
        EXPECT_EQ(presets[0].origin, 1);
        EXPECT_EQ(Field(FieldText(presets[0].price)), "91.90");
        EXPECT_EQ(Field(FieldText(presets[0].quantity)), c.quantity) << c.instrument;
    }
    // Without a selection the defaults come from the top of the opposite side: a buy takes the
    // best sell, 92.05 for 150. Until a book has arrived the call returns 0.
    OrderPreset p{};
    p.side = PresetSide::kBuy;
    ASSERT_EQ(bill->GetOrderDefaults(&p), 0); // nothing shown yet
    ASSERT_EQ(Deliver(bill, Reply(Bill())), 1);
    ASSERT_EQ(bill->GetOrderDefaults(&p), 1);
    EXPECT_EQ(p.source, 23);
    EXPECT_EQ(Field(FieldText(p.price)), "92.05");
    EXPECT_EQ(Field(FieldText(p.quantity)), "150");
}

TEST_F(TBillMbpTest, TheReportExportsItsTextAndCommaForms) {
    ASSERT_EQ(Deliver(bill, Reply(Bill())), 1);
    // The ending of the chosen file name selects the form: bars between the depth columns for TXT,
    // commas for csv. The same checks run on both, with the separator expectations turned round by
    // text.
    for (const char* name : {"X.TXT", "X.csv"}) {
        const QString path = workFolder() + QLatin1Char('/') + QLatin1String(name);
        DepthKit::g_fnChooseExportFile = [&](QWidget*, const QString&, const QString&,
                                             const QString&) { return path; };
        bill->DoCommand(CMBP::kExport);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        const QStringList lines = QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
        const bool text = QByteArray(name).endsWith("TXT");
        EXPECT_EQ(lines[0],
                  QString(47, QLatin1Char(' ')) + QStringLiteral("MARKET  BY  PRICE  REPORT"));
        // Contract, trading and price grids keep their blanks; depth and totals take commas in
        // the comma form.
        for (int i = 1; i <= 8; ++i)
            EXPECT_FALSE(lines[i].contains(QLatin1Char(','))) << name << i;
        const QString depth = lines[10];
        EXPECT_TRUE(depth.contains(QStringLiteral("Buy Quote Price"))) << depth.toStdString();
        EXPECT_EQ(depth.contains(QStringLiteral("      ,")), !text) << name;
        EXPECT_EQ(depth.contains(QStringLiteral("      |      ")), text) << name;
        const QString totals = lines[lines.size() - 4];
        EXPECT_TRUE(totals.contains(QString(49, QLatin1Char(' ')) + QLatin1Char('|')))
            << totals.toStdString();
    }
}

// The print and the clipboard forms against their goldens: the plain window's report with the
// bill's own summary and its five-column depth.
TEST_F(TBillMbpTest, TheReportPrintsAndCopies) {
    ASSERT_EQ(Deliver(bill, Reply(Bill())), 1);
    // join puts breaks only between lines, so one more is added to match a golden that ends with a
    // line break.
    EXPECT_EQ(bill->PrintReportLines().join(QLatin1Char('\n')) + QLatin1Char('\n'),
              DepthGolden("tbill-print.txt"));
    bill->DoCommand(CMBP::kCopy);
    QString clip = QApplication::clipboard()->text();
    // The clipboard text uses carriage return and line feed. They are reduced to line feeds so
    // that the same kind of golden file serves for both forms.
    EXPECT_EQ(clip.replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
              DepthGolden("tbill-clipboard.txt"));
}

// The print view keeps what it shows while it is busy: the print commands leave it alone.
TEST_F(TBillMbpTest, PrintLeavesABusyPrintViewAlone) {
    ASSERT_EQ(Deliver(bill, Reply(Bill())), 1);
    PdfPrinting printing(workFolder() + QStringLiteral("/bill.pdf"));
    QWidget frame;
    auto* client = new QWidget(&frame);
    CPrintView* view = CPrintView::Create(&frame, client);
    // The first preview fills the view and leaves it printing, which is the busy state that the
    // later commands meet.
    bill->DoCommand(CMBP::kPrintPreview);
    ASSERT_TRUE(view->IsPrinting());
    const QStringList shown = view->Lines();
    EXPECT_TRUE(shown.value(0).contains(QStringLiteral("MBP as of")))
        << shown.value(0).toStdString();
    Book next = Bill();
    // A changed quantity makes a newly built report differ from the one shown. Without it, an
    // overwritten view would hold the same lines and the comparison would prove nothing.
    next.buy[0].quantity = 999;
    ASSERT_EQ(Deliver(bill, Reply(next)), 1);
    bill->DoCommand(CMBP::kPrintPreview);
    bill->DoCommand(CMBP::kPrint);
    EXPECT_EQ(view->Lines(), shown);
    EXPECT_EQ(printing.dialogs, 0);
    view->ClosePreview();
    delete view;
}

} // namespace

namespace {

// The window as a dealer sees it after a reply and a broadcast that moves the bid (saved under
// $ZOVA_GRAB_DIR when it is set).
TEST_F(TBillMbpTest, AGrabOfTheFilledWindow) {
    ASSERT_EQ(Deliver(bill, Reply(Bill())), 1);
    Book moved = Bill();
    moved.buy[0].price = 921000000;
    // The broadcast also fills the sell level that was blank in the reply, so the picture holds a
    // new row as well as a changed price.
    moved.sell[2] = {90, 921500000, 1};
    ASSERT_EQ(Deliver(bill, Broadcast(moved)), 1);
    // Pending events are handled before the grab, so that queued updates from the two deliveries
    // can reach the picture.
    QCoreApplication::processEvents();
    const QImage image = bill->grab().toImage();
    ASSERT_FALSE(image.isNull());
    SaveGrab(image, "tbill-mbp-window.png");
}

} // namespace
