// An offline order run against the exchange simulator, through the order request object, the
// market's interactive link in a worker thread and the routing of the host's answers to the
// list page (window kind 26): the start request is answered with the host's delay, each order
// goes out with the offline mark and waits for its own acknowledgement and then for the delay,
// and the end request carries the count of acknowledged orders. A spread order file goes the
// same way, its acknowledgement written over its own line of the result file. Orders added on
// the edit pages from a market watch's rows are saved, loaded back and sent the same way.

#include "controls/ControlStyles.h"
#include "controls/GGrid.h"
#include "marketwatch/MarketWatch.h"
#include "offline/OfflnEdit.h"
#include "offline/SPDOfflnEdit.h"
#include "orders/OrderWindow.h"
#include "shell/MDIChild.h"
#include "tests/offline/OfflineFixture.h"
#include "tests/offline/OfflineRunFixture.h"
#include "tests/offline/SpdLineText.h"
#include "tests/shell/FrameTestSupport.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTreeWidget>
#include <QtEndian>

namespace {

using OfflineEndToEndTest = OfflineRunFixture;

TEST_F(OfflineEndToEndTest, OrdersGoOneAtATimeAtTheHostsPace) {
    StartHost("offline-orders.txt");
    if (HasFatalFailure()) return;

    const QByteArray line = LineText().Set("pc", "1").Set("acct", "").Text() + "\r\n";
    QFile file(QDir(workFolder()).filePath("basket.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(line + LineText().Set("pc", "1").Set("acct", "").Set("qty", "3").Text() + "\r\n");
    file.close();
    basket = QStringLiteral(".\\basket.txt");

    COfflnOrdList* page = OpenSheet();
    Click(page, ctl::kLoad);
    ASSERT_EQ(page->Message(), "2 order(s) loaded") << page->Message().toStdString();
    Click(page, ctl::kSend);
    ASSERT_EQ(gApp.m_bOfflineSheetSending, 1) << page->Message().toStdString();

    // The moment each order reaches the host; the run lasts while the flag that keeps logoff
    // away is up.
    std::vector<qint64> arrivals;
    QElapsedTimer clock;
    clock.start();
    bool flagHeld = true;
    ASSERT_TRUE(wintest::PumpUntil(
        [&] {
            while (int(arrivals.size()) < Count(2000))
                arrivals.push_back(clock.elapsed());
            if (page->Message().contains(QLatin1String("Orders Placed"))) return true;
            flagHeld = flagHeld && gApp.m_bOfflineSheetSending == 1;
            return false;
        },
        20000))
        << page->Message().toStdString() << '\n'
        << sim.Log().join('\n').toStdString();
    EXPECT_TRUE(flagHeld);
    EXPECT_EQ(page->Message(), "2 Orders Placed : 2 Successful : 0 Failed");
    EXPECT_EQ(gApp.m_bOfflineSheetSending, 0);
    ASSERT_EQ(arrivals.size(), 2u);
    // The second order waited for the first one's acknowledgement and the host's second.
    EXPECT_GE(arrivals[1] - arrivals[0], 900);
    EXPECT_EQ(page->List()->topLevelItem(0)->text(10), "1100000000000001");
    EXPECT_EQ(page->List()->topLevelItem(1)->text(10), "1100000000000002");

    ASSERT_TRUE(wintest::PumpUntil([&] { return Count(9020) == 2; }, 10000));
    EXPECT_EQ(Request(9020, 0).mid(40, 8).toHex(), "0100000000000000");
    EXPECT_EQ(Request(9020, 1).mid(40, 8).toHex(), "0000000000020000");
    EXPECT_TRUE(sim.Mismatches().isEmpty()) << sim.Mismatches().join('\n').toStdString();
    EXPECT_TRUE(sim.ProtocolErrors().isEmpty());
}

// The exchange of the run command, which acknowledges, confirms and fills every order: the run
// counts the order placed at once, with its number.
TEST_F(OfflineEndToEndTest, TheRunCommandsExchangeCountsTheOrderPlaced) {
    StartHost("order-confirmation.txt");
    if (HasFatalFailure()) return;
    QFile file(QDir(workFolder()).filePath("basket.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(LineText().Set("pc", "1").Set("acct", "").Text() + "\r\n");
    file.close();
    basket = QStringLiteral(".\\basket.txt");

    COfflnOrdList* page = OpenSheet();
    Click(page, ctl::kLoad);
    ASSERT_EQ(page->Message(), "1 order(s) loaded") << page->Message().toStdString();
    Click(page, ctl::kSend);
    ASSERT_TRUE(wintest::PumpUntil(
        [&] { return page->Message().contains(QLatin1String("Orders Placed")); }, 10000))
        << page->Message().toStdString() << '\n'
        << sim.Log().join('\n').toStdString();
    EXPECT_EQ(page->Message(), "1 Orders Placed : 1 Successful : 0 Failed");
    EXPECT_EQ(page->List()->topLevelItem(0)->text(10), "1100000000000001");
}

TEST_F(OfflineEndToEndTest, ASpreadOrderGoesOutWithBothLegsAndItsAckFillsItsOwnLine) {
    AddJanuaryFebruarySpread();
    StartHost("offline-orders.txt");
    if (HasFatalFailure()) return;

    // One PRO spread: sell January, buy February, 10 at 0.0100.
    const SpdText text = SpdText().Set("pc", "1").Set("acct", "").Set("part", "");
    QFile file(QDir(workFolder()).filePath("spdbasket.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.Text() + "\r\n");
    file.close();
    basket = QStringLiteral(".\\spdbasket.txt");

    COfflnOrdList* page = OpenSheet();
    Click(page, ctl::kSpread);
    ASSERT_EQ(page->ListKind(), kSpreadList);
    Click(page, ctl::kLoad);
    ASSERT_EQ(page->Message(), "1 order(s) loaded, Error in 0 order(s)")
        << page->Message().toStdString();
    Click(page, ctl::kSend);
    ASSERT_EQ(gApp.m_bOfflineSheetSending, 1) << page->Message().toStdString();
    ASSERT_TRUE(wintest::PumpUntil(
        [&] { return page->Message().contains(QLatin1String("Orders Placed")); }, 20000))
        << page->Message().toStdString() << '\n'
        << sim.Log().join('\n').toStdString();
    EXPECT_EQ(page->Message(), "1 Orders Placed : 1 Successful : 0 Failed");
    EXPECT_EQ(Count(2100), 1);
    // The order number shows in the spread list's last column, its remark.
    EXPECT_EQ(page->List()->topLevelItem(0)->text(page->List()->columnCount() - 1),
              "1200000000000001");

    ASSERT_TRUE(wintest::PumpUntil([&] { return Count(9020) == 2; }, 10000));
    EXPECT_EQ(Request(9020, 1).mid(40, 8).toHex(), "0000000000010000");
    EXPECT_TRUE(sim.Mismatches().isEmpty()) << sim.Mismatches().join('\n').toStdString();
    EXPECT_TRUE(sim.ProtocolErrors().isEmpty());

    // The result file holds the line once, in its slot of 265 bytes, with the order number.
    QFile result(zfs::NativePath(page->Engine()->ResultFile()));
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    EXPECT_EQ(result.readAll(), SpdText(text).Set("ordno", "1200000000000001").Text() + "\r\r\n");
}

// The dealer adds an order of each kind on the sheet's edit pages from the selected market-watch
// row (the page asks the market watch for it, the order launcher hands it over), saves each
// list to a file, loads it back and sends it.
TEST_F(OfflineEndToEndTest, OrdersAddedFromMarketWatchRowsAreSavedAndSent) {
    AddJanuaryFebruarySpread();
    StartHost("offline-orders.txt");
    if (HasFatalFailure()) return;

    // A market watch with the January future on its first row and the spread on its second.
    main->area.show();
    InstallOrderWindows();
    CMarketWatch::Process().rowsLoaded = 1;
    const std::unique_ptr<CMDIChild> frame(
        CMDIChild::Create(FrameInfo(&CMarketWatch::kClass, kWndMarketWatch, {0, 0, 900, 300})));
    ASSERT_NE(frame, nullptr);
    auto* watch = dynamic_cast<CMarketWatch*>(frame->GetView());
    ASSERT_NE(watch, nullptr);
    ContractRecord january{};
    ASSERT_EQ(db->GetSecRecordByToken(1500, &january), 0);
    ASSERT_EQ(watch->AddContractRow(ContractKeyOf(january), 0, 0, 1, 0, nullptr), 0);
    ASSERT_EQ(watch->AddSpreadRow(1, 1500, 1501, 1), 0);
    CGGrid* grid = watch->GetGrid();

    COfflnOrdList* page = OpenSheet();
    const auto edit = [&](int id) {
        return qobject_cast<QLineEdit*>(win::GetDlgItem(sheet->GetActivePage(), id));
    };
    // What the dealer picks from a list.
    const auto choose = [&](int id, const char* text) {
        auto* combo = qobject_cast<QComboBox*>(win::GetDlgItem(sheet->GetActivePage(), id));
        combo->setCurrentIndex(combo->findText(QLatin1String(text)));
        emit combo->activated(combo->currentIndex());
    };
    // The list saved to a file of the user folder and loaded back from it.
    const auto saveAndLoad = [&](const char* name, const char* saved, const char* loaded) {
        basket = QString::fromLatin1(name);
        Click(page, ctl::kSave);
        EXPECT_EQ(page->Message(), saved);
        page->List()->clear();
        Click(page, ctl::kLoad);
        EXPECT_EQ(page->Message(), loaded);
        ASSERT_EQ(page->List()->topLevelItemCount(), 1);
    };
    const auto send = [&](int code) {
        Click(page, ctl::kSelectAll);
        Click(page, ctl::kSend);
        ASSERT_TRUE(wintest::PumpUntil(
            [&] { return page->Message().contains(QLatin1String("Orders Placed")); }, 20000))
            << page->Message().toStdString() << '\n'
            << sim.Log().join('\n').toStdString();
        EXPECT_EQ(page->Message(), "1 Orders Placed : 1 Successful : 0 Failed");
        EXPECT_EQ(Count(code), 1);
    };

    // The future's row: the page takes its contract; the dealer gives 5 at 83.2500.
    grid->SelectRow(0);
    Click(page, ctl::kAdd);
    ASSERT_EQ(sheet->GetActiveIndex(), offline::kEditPage);
    ASSERT_TRUE(wintest::PumpUntil(
        [&] { return edit(ContractCtl::Symbol)->text() == QLatin1String("USDINR"); }, 5000));
    EXPECT_EQ(sheet->EditPage()->ExpiryEdit().text(), "28JAN2026");
    choose(COfflnEdit::IdProCli, "PRO");
    edit(COfflnEdit::IdQuantity)->setText(QStringLiteral("5"));
    edit(COfflnEdit::IdPriceInteger)->setText(QStringLiteral("83"));
    edit(COfflnEdit::IdPriceDecimal)->setText(QStringLiteral("25"));
    SaveGrab(sheet->grab().toImage(), "offline-edit-from-row.png");
    sheet->StoreButton()->click();
    ASSERT_EQ(sheet->GetActiveIndex(), offline::kListPage)
        << sheet->EditPage()->MessageText().toStdString();
    ASSERT_NO_FATAL_FAILURE(saveAndLoad(".\\rows.txt", "Order file saved", "1 order(s) loaded"));
    ASSERT_NO_FATAL_FAILURE(send(2000));

    // The spread's row: both legs from it; the dealer sells the near month and buys the far, 10
    // at a difference of 0.0100.
    Click(page, ctl::kSpread);
    grid->SelectRow(1);
    Click(page, ctl::kAdd);
    ASSERT_EQ(sheet->GetActiveIndex(), offline::kSpdEditPage);
    ASSERT_TRUE(wintest::PumpUntil(
        [&] { return edit(CSPDOfflnEdit::IdExpiry2)->text() == QLatin1String("25FEB2026"); },
        5000));
    EXPECT_EQ(edit(CSPDOfflnEdit::IdSymbol1)->text(), "USDINR");
    EXPECT_EQ(edit(CSPDOfflnEdit::IdExpiry1)->text(), "28JAN2026");
    choose(CSPDOfflnEdit::IdSide, "BSP");
    choose(CSPDOfflnEdit::IdProCli, "PRO");
    edit(CSPDOfflnEdit::IdQuantity)->setText(QStringLiteral("10"));
    edit(CSPDOfflnEdit::IdPriceDiff)->setText(QStringLiteral("0.0100"));
    SaveGrab(sheet->grab().toImage(), "offline-spread-from-row.png");
    // Enter in the page stores the order.
    wintest::PressAndRelease(edit(CSPDOfflnEdit::IdPriceDiff), Qt::Key_Return);
    ASSERT_EQ(sheet->GetActiveIndex(), offline::kListPage)
        << sheet->SpdEditPage()->MessageText().toStdString();
    ASSERT_NO_FATAL_FAILURE(saveAndLoad(".\\spdrows.txt", "Spread order file saved",
                                        "1 order(s) loaded, Error in 0 order(s)"));
    ASSERT_NO_FATAL_FAILURE(send(2100));

    // Each request as the scenario expects it; the row's contract and the dealer's quantity and
    // price in the normal order besides.
    EXPECT_TRUE(sim.Mismatches().isEmpty()) << sim.Mismatches().join('\n').toStdString();
    EXPECT_TRUE(sim.ProtocolErrors().isEmpty());
    const QByteArray order = Request(2000, 0);
    const auto int32At = [&order](int offset) {
        return qFromBigEndian<int32_t>(order.constData() + offset);
    };
    EXPECT_EQ(int32At(54), 1500);
    EXPECT_EQ(int32At(74), OrderStage::kJanuary);
    EXPECT_EQ(int32At(132), 5);
    EXPECT_EQ(int32At(140), 832500000);
}

} // namespace
