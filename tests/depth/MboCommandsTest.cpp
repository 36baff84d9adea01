// The market-by-order window's user side and its relay: the popup menu's commands, the order
// defaults, the report, the layout value, and the shares the relay posts.

#include "tests/depth/MboFixture.h"

#include "depth/MboRelayWnd.h"
#include "shell/AppSettings.h"
#include "tests/depth/Goldens.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/support/SourceTree.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMenu>

namespace {

using namespace mbotest;

// Runs a market-by-order window through its user commands and compares what comes out with fixed
// values or golden files. SetUp inquires first and then delivers one book, so each test starts
// with that book already in the window. Commands go in through DoCommand, and results are read
// back from the grids, menu, clipboard, exported files, stored settings or packed state. The relay
// test adds a relay and a separate target window, then hands a copy of the relay's share to the
// market-by-order window.
class MboCommandsTest : public MboFixture {
protected:
    void SetUp() override {
        MboFixture::SetUp();
        Inquire();
        MboBook b;
        b.buy[0].terms = 0x80;
        b.buy[0].minimumFill = 40;
        b.sell[1].terms = 0x40;
        // A fatal failure here makes GoogleTest skip the test body, so no test runs against a
        // window that did not take the book.
        ASSERT_EQ(Deliver(Message(b)), 1);
    }
    void TearDown() override {
        // The hook is global and the export test's lambda captures a local path by reference.
        // Clearing it here also covers a test that an ASSERT ended early.
        DepthKit::g_fnChooseExportFile = {};
        MboFixture::TearDown();
    }
    static QString Golden(const char* name) { return DepthGolden(name); }
};

TEST_F(MboCommandsTest, HiddenColumnsComeBackAtTheirDefaultWidths) {
    // Ids 64 to 68 toggle sell grid columns 0 to 4, the column being the id minus 64: 65 is column
    // 1.
    for (int id = 64; id <= 68; ++id)
        mbo->DoCommand(unsigned(id));
    const std::unique_ptr<QMenu> menu = mbo->BuildContextMenu();
    QMenu* columns = nullptr;
    // The column submenu is found by being an action that owns a menu, not by its caption; with
    // several such actions the last would win.
    for (QAction* a : menu->actions())
        if (a->menu()) columns = a->menu();
    ASSERT_NE(columns, nullptr);
    int checkedSell = 0;
    for (QAction* a : columns->actions())
        if (a->data().toInt() >= 64 && a->isChecked()) ++checkedSell;
    EXPECT_EQ(checkedSell, 0);
    mbo->DoCommand(65);
    EXPECT_EQ(mbo->Grid(CMBO::kSellGrid)->GetColumnWidth(1), 90);
    // Column 0 was hidden by the same loop and must stay at width 0 when only column 1 is brought
    // back.
    EXPECT_EQ(mbo->Grid(CMBO::kSellGrid)->GetColumnWidth(0), 0);
}

TEST_F(MboCommandsTest, HeadersMoveTheOrderGridsFifteenPixels) {
    CGGrid* buy = mbo->Grid(CMBO::kBuyGrid);
    ASSERT_TRUE(buy->IsHeaderVisible());
    EXPECT_EQ(buy->geometry(), QRect(10, 53, 380, 97));
    mbo->DoCommand(CMBO::kToggleHeaders);
    // The bottom edge stays put: 53 + 97 and 68 + 82 both give 150, so the height loses the 15
    // pixels the top moves down.
    EXPECT_EQ(buy->geometry(), QRect(10, 68, 380, 82));
    EXPECT_EQ(mbo->Grid(CMBO::kSellGrid)->geometry(), QRect(410, 68, 380, 82));
    mbo->DoCommand(CMBO::kToggleHeaders);
    EXPECT_EQ(buy->geometry(), QRect(10, 53, 380, 97));
}

TEST_F(MboCommandsTest, OrderDefaultsTakeTheBestOrderOfTheOtherSide) {
    OrderPreset buy{};
    buy.side = 1;
    ASSERT_EQ(mbo->GetOrderDefaults(&buy), 1);
    EXPECT_EQ(buy.source, 5);
    EXPECT_EQ(FieldText(buy.price).toByteArray(), "74.5250");
    EXPECT_EQ(FieldText(buy.quantity).toByteArray(), "150");
    EXPECT_EQ(FieldText(buy.instrument).toByteArray(), "FUTCUR");
    OrderPreset sell{};
    sell.side = 2;
    ASSERT_EQ(mbo->GetOrderDefaults(&sell), 1);
    EXPECT_EQ(FieldText(sell.price).toByteArray(), "74.5000");
    EXPECT_EQ(FieldText(sell.quantity).toByteArray(), "100");
}

TEST_F(MboCommandsTest, TheReportPrintsCopiesAndExports) {
    EXPECT_EQ(mbo->PrintReportLines().join(QLatin1Char('\n')) + QLatin1Char('\n'),
              Golden("mbo-print.txt"));
    mbo->DoCommand(CMBO::kCopy);
    QString clip = QApplication::clipboard()->text();
    // The clipboard text has its CRLF pairs turned into LF before it is compared with the golden
    // file.
    EXPECT_EQ(clip.replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
              Golden("mbo-clipboard.txt"));
    for (const char* name : {"MBODataExport.TXT", "MBODataExport.csv"}) {
        const QString path = workFolder() + QLatin1Char('/') + QLatin1String(name);
        // The hook stands in for the file chooser. The proposed name has no extension in either
        // pass, so the extension of the returned path is what selects the text or CSV format.
        DepthKit::g_fnChooseExportFile = [&](QWidget*, const QString& proposed, const QString&,
                                             const QString&) {
            EXPECT_EQ(proposed, QStringLiteral("MBODataExport"));
            return path;
        };
        mbo->DoCommand(CMBO::kExport);
        // Opened without the Text flag, so Qt translates no line endings and the comparison sees
        // them as written.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        EXPECT_EQ(QString::fromLatin1(f.readAll()),
                  Golden(QByteArray(name).endsWith("TXT") ? "mbo-export.txt" : "mbo-export.csv"));
    }
}

TEST_F(MboCommandsTest, LayoutValueAndPackedStateRoundTrip) {
    mbo->DoCommand(CMBO::kToggleGridLines);
    mbo->DoCommand(CMBO::kToggleHeaders);
    mbo->DoCommand(68);
    ASSERT_EQ(mbo->SaveLayout(1), 1);
    QString value;
    ASSERT_EQ(CAppSettings().ReadCurrentUserValue(QStringLiteral("MBO-1"), value), 1);
    // Command 68 hid sell column 4, hence the 4:0 closing the second width list. Only the tail of
    // the value is checked.
    EXPECT_TRUE(value.endsWith(
        QStringLiteral("|0|0|0:60,1:57,2:90,3:90,4:80|0:80,1:90,2:90,3:57,4:0|1|1|")))
        << value.toStdString();
    EXPECT_EQ(mbo->GetWindowId(), 12001);

    const QByteArray state = mbo->GetThemeState();
    CMBO* other = OpenMbo();
    other->ApplyThemeState(&state);
    EXPECT_EQ(other->GridLines(), 1);
    EXPECT_EQ(other->Highlight(), 1);
    EXPECT_EQ(other->Grid(CMBO::kBuyGrid)->IsHeaderVisible(), 0);
    EXPECT_EQ(other->Grid(CMBO::kSellGrid)->GetColumnWidth(4), 0);
    // Packing the second window again must give identical bytes, which also covers state not
    // checked singly above.
    EXPECT_EQ(other->GetThemeState(), state);
}

// Each 1271 carries its own copy: a window that reads its share after the relay took the next
// message still reads the message it was posted for.
TEST_F(MboCommandsTest, TheRelayPostsEachWindowItsOwnCopy) {
    win::Final<CMboRelayWnd> relay;
    relay.CreateHandle();
    wintest::Target window;
    std::vector<int32_t> read;
    window.OnMessage(MboRelay::kShare, [&](win::WPARAM, win::LPARAM l) {
        // The posted message carries a raw pointer that the receiver owns; the unique_ptr frees
        // the share once it has been read.
        const std::unique_ptr<MboRelayShare> share(reinterpret_cast<MboRelayShare*>(l));
        read.push_back(share->summary.lastTradedPrice);
        return win::LRESULT(1);
    });
    window.CreateHandle();
    DepthKit::Publish(window.GetSafeHwnd(), {true, mbptest::kFuture, 1});
    MboRelayRegistration r;
    r.token = mbptest::kFuture;
    r.bookType = 2;
    r.window = window.GetSafeHwnd();
    ASSERT_EQ(relay.OnRegister(r), 1);
    r.bookType = 1; // the same window again: its share is updated, not doubled
    relay.OnRegister(r);
    ASSERT_EQ(relay.Shares().size(), 1u);
    EXPECT_EQ(relay.Shares()[0]->registeredBookType, 1);

    const auto relayed = [&](int32_t last) {
        MboBook b;
        b.last = last;
        const std::vector<uint8_t> m = Message(b, TransCode::MarketByOrderBcast);
        const mbptest::PooledMessage p = mbptest::Pool(m);
        return relay.OnDataMessage(p.wParam, p.block);
    };
    ASSERT_EQ(relayed(746000000), 1);
    ASSERT_EQ(relayed(747000000), 1);
    // Both messages are relayed before either post is delivered. If the posts shared one buffer,
    // the window would read 747000000 twice.
    ASSERT_TRUE(wintest::DeliverPosted());
    EXPECT_EQ(read, (std::vector<int32_t>{746000000, 747000000}));

    // The market-by-order window takes a share of its own key.
    MboRelayShare share = *relay.Shares()[0];
    // The copy still holds the last relayed price, so 747000000 shows as 74.7000 in the summary
    // grid.
    share.transCode = TransCode::MarketByOrderBcast;
    EXPECT_EQ(mbo->OnRelayedData(share), 1);
    EXPECT_EQ(Cell(CMBO::kSummaryGrid, 0, 8), "74.7000");
    // Changing nothing but the message's book type is enough for the window to refuse the share
    // with 0.
    share.messageBookType = 2;
    EXPECT_EQ(mbo->OnRelayedData(share), 0);
    DepthKit::Forget(window.GetSafeHwnd());
}

} // namespace

TEST_F(MboCommandsTest, TabInAnOrderGridGoesToTheOtherGridsFirstOrder) {
    mbo->show();
    CGGrid* buy = mbo->Grid(CMBO::kBuyGrid);
    CGGrid* sell = mbo->Grid(CMBO::kSellGrid);
    // Starting on row 1 shows that Tab lands on the other grid's first row rather than the same
    // index. The grid being left drops its current row to -1.
    buy->SelectRow(1);
    wintest::PressAndRelease(buy, Qt::Key_Tab);
    EXPECT_EQ(buy->GetCurRow(), -1);
    EXPECT_EQ(sell->GetCurRow(), 0);
    wintest::PressAndRelease(sell, Qt::Key_Tab);
    EXPECT_EQ(sell->GetCurRow(), -1);
    EXPECT_EQ(buy->GetCurRow(), 0);
}
