// An offline order run against the exchange simulator, through the order request object, the
// market's interactive link in a worker thread and the routing of the host's answers to the
// list page (window kind 26): the start request is answered with the host's delay, each order
// goes out with the offline mark and waits for its own acknowledgement and then for the delay,
// and the end request carries the count of acknowledged orders. A spread order file goes the
// same way, its acknowledgement written over its own line of the result file.

#include "tests/offline/OfflineFixture.h"
#include "tests/offline/OfflineRunFixture.h"
#include "tests/offline/SpdLineText.h"

#include <QElapsedTimer>
#include <QTreeWidget>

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

TEST_F(OfflineEndToEndTest, ASpreadOrderGoesOutWithBothLegsAndItsAckFillsItsOwnLine) {
    // The January and February futures and their spread.
    db->contracts = {OrderStage::Future(1500, OrderStage::kJanuary),
                     OrderStage::Future(1501, OrderStage::kFebruary)};
    gHandlerDB.RegisterContract(db->contracts[1]);
    db->spreads.push_back(OrderStage::JanuaryFebruarySpread());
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

} // namespace
