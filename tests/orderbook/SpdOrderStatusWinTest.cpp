// The spread order status window: a spread and a three-leg order from the local database, the
// Enter refusals, the inquiry user's refusal, the remembered number, the trade pages, and the
// popup's report commands.

#include "orderbook/SpdOrderStatusWin.h"
#include "controls/GEdit.h"
#include "controls/GGrid.h"
#include "platform/win/VirtualKeys.h"
#include "printing/PrintView.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/OrderPreset.h"
#include "shell/WindowCreator.h"
#include "tests/orderbook/LogFixture.h"
#include "tests/printing/PrintTestSupport.h"
#include "tests/support/SourceTree.h"

#include <QFile>

namespace {

using logtest::kSlot;
using SpdOrderStatusWinW = CSpdOrderStatusWin;

// Sixteen digits fit a double exactly here, as the value is below 2 to the 53rd
// (9007199254740992), so the number prints back unchanged.
constexpr double kSpdOrderStatusWinNumber = 2026121500000777.0;

// Works the window as a user would: a posted preset opens it, a number is typed and submitted, and
// the grids are read back as text. Records must be stored before Enter, which looks the order up.
class SpdOrderStatusWinTest : public logtest::LogFixture {
protected:
    void SetUp() override {
        LogFixture::SetUp();
        gApp.m_Sessions[kMarketCD].m_bLoggedOn = 1;
        // Both hooks are globals that the export test replaces with lambdas over its own locals.
        // The earlier values are kept so that TearDown can put them back before another test runs.
        m_tracker = OrderStatusKit::g_fnTrackPopup;
        m_chooser = ListReport::g_fnChooseExportFile;
        w = Open<SpdOrderStatusWinW>();
        w->resize(844, 300);
    }
    void TearDown() override {
        w.reset();
        gApp.m_Sessions[kMarketCD].m_bLoggedOn = 0;
        // One test switches to an inquiry user, for whom the window refuses presets, so the type
        // is set back here.
        gApp.m_Sessions[kMarketCD].m_nUserType = kUserDealer;
        OrderStatusKit::g_fnTrackPopup = m_tracker;
        ListReport::g_fnChooseExportFile = m_chooser;
        LogFixture::TearDown();
    }

    // The stored spread (10 USDINR futures, 4 remaining, at 0.0250) of client C001.
    static SpdOrderRecord Spread(double number = kSpdOrderStatusWinNumber) {
        SpdOrderRecord r = StoredSpread(number);
        // These codes choose the texts of the order row: iProClient 1 gives CLI and 2 PRO,
        // cFillCondition '1' gives AON and '0' nothing, cDuration '0' gives DAY and '1' IOC.
        r.iProClient = 1;
        SetFieldText(r.cAccountNumber, "C001");
        SetFieldText(r.cParticipant, "PART01");
        SetFieldText(r.cBrokerId, "M0001");
        r.cFillCondition = '1';
        r.cDuration = '0';
        return r;
    }
    // Four trades of the spread, alternating legs, each of 1 at 74.5 (leg 1) or 74.6.
    static void StoreTrades(const SpdOrderRecord& r) {
        // Side and expiry alternate together, so that a trade agrees with one leg alone. The times
        // start 100 seconds after kEntry: trade 9001 shows 13:48:20, which puts kEntry at
        // 13:46:40.
        for (int i = 0; i < 4; ++i) {
            OrderTradeRecord t =
                StoredTrade(r.dOrderNumber, 9001 + i, i % 2 ? 1 : 2, logtest::kEntry + 100 + i);
            t.lExpiryDate = i % 2 ? r.leg2.lExpiryDate : r.leg1.lExpiryDate;
            t.lFillQty = 1;
            t.lFillPrice = i % 2 ? 746000000 : 745000000;
            Store(IdvRec::ORDER_TRADE, t, kSlot);
        }
    }
    // Opens as the launcher does: the preset posted in a message block.
    void OpenFor(double number) {
        // An order number of 0 means none is given, and the window then offers the one it
        // remembers. The preset is a local, still alive while Deliver handles the message.
        OrderPreset preset{};
        preset.market = kMarketCD;
        preset.orderNumber = number;
        gHandler.PostDataMessage(w.get(), Msg::OpenOrPreset, 0, &preset, int(sizeof preset));
        Deliver();
    }
    void Enter(double number) {
        OpenFor(0);
        // Format 'f' without decimals writes all sixteen digits; the default format keeps six
        // significant ones and would give 2.02612e+15.
        w->FieldAt(SpdOrderStatusWinW::kOrderNumberField)->setText(QString::number(number, 'f', 0));
        w->Submit();
        Deliver();
    }
    // Joins the cells of a row with bars, so that one comparison covers the blank cells too: an
    // empty cell shows as two adjoining bars.
    QString Row(int grid, int row = 0) const {
        QStringList cells;
        const CGGrid* g = w->Grid(grid);
        for (int c = 0; c < int(g->GetColumnCount()); ++c)
            cells << g->GetItemText(row, c);
        return cells.join(QLatin1Char('|'));
    }
    QString TradeNumbers() const {
        QStringList numbers;
        // A page holds three trades, and its three rows are read whether filled or not: one trade
        // on the last page gives "9004,," and an order without trades ",,".
        for (int r = 0; r < 3; ++r)
            numbers << w->Grid(SpdOrderStatusWinW::kTradesGrid)->GetItemText(r, 0);
        return numbers.join(QLatin1Char(','));
    }

    std::unique_ptr<SpdOrderStatusWinW> w;
    OrderStatusKit::PopupTracker m_tracker;
    ListReport::ExportChooser m_chooser;
};

TEST_F(SpdOrderStatusWinTest, ASpreadFromTheLocalDatabase) {
    const SpdOrderRecord spread = Spread();
    Store(IdvRec::SPD_ORDER, spread, kSlot);
    StoreTrades(spread);
    Enter(kSpdOrderStatusWinNumber);
    ASSERT_EQ(w->GetDisplayState(), SpdOrderStatusWinW::kOrderShown);
    EXPECT_EQ(w->Grid(SpdOrderStatusWinW::kLegsGrid)->GetRowCount(), 2u);
    EXPECT_EQ(Row(SpdOrderStatusWinW::kLegsGrid, 0),
              QStringLiteral("L1|S|O|V|FUTCUR|USDINR|28JAN2026||"));
    EXPECT_EQ(Row(SpdOrderStatusWinW::kLegsGrid, 1),
              QStringLiteral("L2|B|O|V|FUTCUR|USDINR|25FEB2026||"));
    // The price difference with the confirmation's sign; no per-leg prices.
    EXPECT_TRUE(w->PriceDifferenceShown());
    EXPECT_EQ(w->FieldAt(SpdOrderStatusWinW::kPriceDiffField)->text(), QStringLiteral("0.0250"));
    // The start and the end of the row are compared, which leaves out the time between them. The
    // final blank is the order type of an order without iColFlag.
    const QString order = Row(SpdOrderStatusWinW::kOrderGrid);
    EXPECT_TRUE(order.startsWith(QStringLiteral("2026121500000777|DAY| |AON|N|CLI|C001|PART01|")))
        << order.toStdString();
    EXPECT_TRUE(order.endsWith(QStringLiteral("| "))) << order.toStdString();
    // Each leg traded 2 of the 2 done; 4 remain of 6.
    EXPECT_EQ(Row(SpdOrderStatusWinW::kTotalsGrid, 0), QStringLiteral("L1|2|0|6|4|"));
    EXPECT_EQ(Row(SpdOrderStatusWinW::kTotalsGrid, 1), QStringLiteral("L2|2|0|6|4|"));

    // Four trades, three a page.
    EXPECT_EQ(TradeNumbers(), QStringLiteral("9001,9002,9003"));
    SaveGrab(w->grab().toImage(), "spread-order-status.png");
    EXPECT_EQ(Row(SpdOrderStatusWinW::kTradesGrid, 1).section(QLatin1Char('|'), 1, 3),
              QStringLiteral("LEG2|1|74.6000"));
    // Four trades make a page of three and a page of one. The second Next finds no further page
    // and does not move, so a single Prior comes back to 9001.
    w->OnKey(win::VK_NEXT);
    EXPECT_EQ(TradeNumbers(), QStringLiteral("9004,,"));
    w->OnKey(win::VK_NEXT);
    EXPECT_EQ(w->StatusText(), QStringLiteral("End of list."));
    w->OnKey(win::VK_PRIOR);
    EXPECT_EQ(TradeNumbers(), QStringLiteral("9001,9002,9003"));
    w->OnKey(win::VK_PRIOR);
    EXPECT_EQ(w->StatusText(), QStringLiteral("First page is being viewed."));

    // Escape closes; the number is remembered for the next open.
    w->OnKey(win::VK_ESCAPE);
    EXPECT_EQ(w->GetDisplayState(), SpdOrderStatusWinW::kEntry);
    EXPECT_FALSE(w->PriceDifferenceShown());
    OpenFor(0);
    EXPECT_EQ(w->FieldAt(SpdOrderStatusWinW::kOrderNumberField)->text(),
              QStringLiteral("2026121500000777"));
}

// With a third leg the single price difference goes away and the totals grid shows a price for
// each leg. The order is also cancelled, pro, IOC and flagged, which covers the other texts of the
// order row.
TEST_F(SpdOrderStatusWinTest, AThreeLegOrderShowsEachLegsPrice) {
    SpdOrderRecord r = Spread();
    r.iNumLegs = 3;
    r.iProClient = 2;
    r.cFillCondition = '0';
    r.cDuration = '1';
    r.iOrderTradeStatus = OrderKind::kCancelled;
    r.iColFlag = 1;
    SetFieldText(r.cLeg3Instrument, "OPTCUR");
    SetFieldText(r.cLeg3Symbol, "USDINR");
    r.leg3.lExpiryDate = Expiry(2026, 1, 28);
    r.leg3.lStrikePrice = 752500000;
    SetFieldText(r.leg3.cOptionType, "CE");
    r.leg3.lVolume = 6;
    r.leg1.lPrice = 745000000;
    // The sign is not shown: -12500000 / 10,000,000 reads 1.2500. Leg 2 is given no price in this
    // test and reads MARKET.
    r.leg3.lPrice = -12500000;
    Store(IdvRec::SPD_ORDER, r, kSlot);
    Enter(kSpdOrderStatusWinNumber);
    ASSERT_EQ(w->GetDisplayState(), SpdOrderStatusWinW::kOrderShown);
    EXPECT_FALSE(w->PriceDifferenceShown());
    EXPECT_EQ(w->Grid(SpdOrderStatusWinW::kLegsGrid)->GetRowCount(), 3u);
    EXPECT_EQ(Row(SpdOrderStatusWinW::kLegsGrid, 2),
              QStringLiteral("L3|S|C|V|OPTCUR|USDINR|28JAN2026|75.2500|CE"));
    // A pro order shows the member's own code for its account and participant.
    EXPECT_TRUE(Row(SpdOrderStatusWinW::kOrderGrid)
                    .startsWith(QStringLiteral("2026121500000777|IOC|CXL||N|PRO|M0001|M0001|")));
    EXPECT_TRUE(Row(SpdOrderStatusWinW::kOrderGrid).endsWith(QStringLiteral("|COL")));
    // No trades: nothing traded, the rest cancelled.
    EXPECT_EQ(TradeNumbers(), QStringLiteral(",,"));
    // The cancelled quantity is the volume less what was traded, 10 - 0 = 10, and not the 4 still
    // remaining in the record. Leg 3 gets its 6 from its own lVolume.
    EXPECT_EQ(Row(SpdOrderStatusWinW::kTotalsGrid, 0), QStringLiteral("L1|0|10|10|0|74.5000"));
    EXPECT_EQ(Row(SpdOrderStatusWinW::kTotalsGrid, 1), QStringLiteral("L2|0|10|10|0|MARKET"));
    EXPECT_EQ(Row(SpdOrderStatusWinW::kTotalsGrid, 2), QStringLiteral("L3|0|6|6|0|1.2500"));
    SaveGrab(w->grab().toImage(), "three-leg-order-status.png");
}

// Submit must return 0 and stay in the entry state in these cases. No order is stored, so a number
// that is long enough is not found; with the session off, the same number gives the logon message
// instead.
TEST_F(SpdOrderStatusWinTest, EnterRefusalsAndTheInquiryUser) {
    const struct {
        const char* number;
        bool loggedOn;
        QString status;
    } cases[] = {
        {"123456", true, QStringLiteral("Order Number is required.")},
        {"1234567", true, QStringLiteral("Order Status not available.")}, // seven is enough
        {"1234567", false, StringTable::LoadString(IDS_INQ_LOG_INTO_CD)},
    };
    for (const auto& c : cases) {
        gApp.m_Sessions[kMarketCD].m_bLoggedOn = c.loggedOn ? 1 : 0;
        OpenFor(0);
        w->FieldAt(SpdOrderStatusWinW::kOrderNumberField)->setText(QString::fromLatin1(c.number));
        EXPECT_EQ(w->Submit(), 0);
        EXPECT_EQ(w->StatusText(), c.status) << c.number;
        EXPECT_EQ(w->GetDisplayState(), SpdOrderStatusWinW::kEntry);
    }

    // The preset's number replaces the remembered one only with nine digits or more.
    const auto shown = [&] { return w->FieldAt(SpdOrderStatusWinW::kOrderNumberField)->text(); };
    // Eight digits are too few, so the field keeps 1234567, which is remembered although no order
    // was found for it. The loop leaves the session logged off, and a preset of nine digits is
    // taken all the same.
    OpenFor(87654321);
    EXPECT_EQ(shown(), QStringLiteral("1234567"));
    OpenFor(123456789);
    EXPECT_EQ(shown(), QStringLiteral("123456789"));

    // An inquiry user is refused at once: the preset is not taken.
    gApp.m_Sessions[kMarketCD].m_nUserType = kUserInquiry;
    // This number has nine digits, so its length is no reason to refuse it; the user type is.
    OpenFor(987654321);
    EXPECT_EQ(w->StatusText(), QStringLiteral("Function Not Available"));
    EXPECT_EQ(shown(), QStringLiteral("123456789"));
}

// Takes one order through export, preview and print. ShowPopup gets its choice from the tracker
// hook and has carried out the command when it returns, so the results are read right after it.
TEST_F(SpdOrderStatusWinTest, ExportCopyAndPrint) {
    const SpdOrderRecord spread = Spread();
    Store(IdvRec::SPD_ORDER, spread, kSlot);
    StoreTrades(spread);
    Enter(kSpdOrderStatusWinNumber);
    ASSERT_EQ(w->GetDisplayState(), SpdOrderStatusWinW::kOrderShown);

    // The popup: "Color" first, the caption item last.
    const std::vector<OrderStatusKit::PopupItem> items = w->PopupItems();
    ASSERT_EQ(items.size(), 7u);
    EXPECT_EQ(items[0].id, 24100);
    EXPECT_EQ(items[0].text, QStringLiteral("Color"));
    EXPECT_EQ(items[6].id, 24101);

    // Export to a text file through the popup.
    const QString good = workFolder() + QStringLiteral("/spd.txt");
    // The two lambdas refer to path and chosen, so setting these variables redirects a later
    // command without installing the hooks again. Both must stay alive until the last ShowPopup.
    QString path = good;
    ListReport::g_fnChooseExportFile = [&](QWidget*, const QString& name) {
        EXPECT_EQ(name, QStringLiteral("SPDOSDataExport"));
        return path;
    };
    int chosen = SpdOrderStatusWinW::kCommandBase + OrderStatusKit::kExport;
    OrderStatusKit::g_fnTrackPopup = [&](QWidget*, const std::vector<OrderStatusKit::PopupItem>&) {
        return chosen;
    };
    w->ShowPopup();
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Each leg after an empty line; two empty lines before the order; the trades' lines but the
    // last with the eleven continuation blanks; the totals' first two lines with the price
    // difference's label and text. (The exchange clock does not run here: no time is shown.)
    const QStringList golden{
        "                                        Spread Order Status",
        "",
        "    Leg       B/S       O/C       V/U       Instru       Symbol        Exp Date       Str "
        "Price       Opt",
        "",
        "     L1        S         O         V        FUTCUR       USDINR       28JAN2026           "
        "               ",
        "",
        "     L2        B         O         V        FUTCUR       USDINR       25FEB2026           "
        "               ",
        "",
        "",
        "        Order No           Duration       Status       AON       Mkt       Pro/Cli       "
        "Account No       Part Id       Time       Order Type",
        "",
        "    2026121500000777          DAY                      AON        N          CLI          "
        "  C001           PART01                            ",
        "",
        "",
        "    Trd No        Leg       Trd Qty       Trd Price       Trd Time       IND           ",
        "",
        "     9001        LEG1          1           74.5000        13:48:20                     ",
        "",
        "     9002        LEG2          1           74.6000        13:48:21                     ",
        "",
        "     9003        LEG1          1           74.5000        13:48:22          ",
        "",
        "",
        "    Leg       Qty Trd Today       Qty Cxl Today       TOQ       Outstanding Bal           "
        "Price diff",
        "",
        "",
        "     L1             2                   0              6               4                  "
        "0.0250",
        "",
        "",
        "     L2             2                   0              6               4       ",
        "",
        "                                               END OF REPORT",
        "",
    };
    // The whole file is compared, blanks included. The last empty string comes from the line break
    // after END OF REPORT. Trade 9004 is absent because the export holds the page in view, not the
    // whole list.
    EXPECT_EQ(QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n")), golden);
    // A file that cannot be made is told.
    path = workFolder() + QStringLiteral("/missing/spd.txt");
    w->ShowPopup();
    EXPECT_FALSE(w->StatusText().isEmpty());

    // While the print view is busy Print and Preview are greyed and change nothing.
    PdfPrinting printing(workFolder() + QStringLiteral("/spd.pdf"));
    QWidget frame;
    auto* client = new QWidget(&frame);
    // The order window is not handed this view and reaches it by itself, so the view has to exist
    // before Preview is chosen.
    CPrintView* view = CPrintView::Create(&frame, client);
    // Asks for the popup items anew at each call, because a list taken earlier would not show a
    // change in the enabled state.
    const auto printEnabled = [&] {
        std::vector<bool> enabled;
        for (const OrderStatusKit::PopupItem& item : w->PopupItems())
            if (item.text == QLatin1String("Print") || item.text == QLatin1String("Preview"))
                enabled.push_back(item.enabled);
        return enabled;
    };
    EXPECT_EQ(printEnabled(), (std::vector<bool>{true, true}));
    chosen = SpdOrderStatusWinW::kCommandBase + OrderStatusKit::kPreview;
    w->ShowPopup();
    ASSERT_TRUE(view->IsPrinting());
    // The print lines: the blocks with their own separators.
    const QStringList shown = view->Lines();
    EXPECT_TRUE(shown.contains(QStringLiteral("     L1       S        O        V       FUTCUR      "
                                              "USDINR      28JAN2026                        ")))
        << shown.join('\n').toStdString();
    EXPECT_TRUE(
        shown.contains(QStringLiteral("     L1                   2                         0"
                                      "                    6                     4       "
                                      "           0.0250")))
        << shown.join('\n').toStdString();
    EXPECT_EQ(printEnabled(), (std::vector<bool>{false, false}));
    w->CloseView();
    // No real menu is shown, so the tracker can return Print although the item is greyed. The
    // command must then do nothing: the view keeps its lines and no print dialog is counted.
    chosen = SpdOrderStatusWinW::kCommandBase + OrderStatusKit::kPrint;
    w->ShowPopup();
    EXPECT_EQ(view->Lines(), shown);
    EXPECT_EQ(printing.dialogs, 0);
    // The preview is closed before its view is deleted, and the view is deleted while the frame it
    // was created with still exists.
    view->ClosePreview();
    delete view;
}

TEST_F(SpdOrderStatusWinTest, TheCreatorMakesTheWindowForItsKind) {
    // The class registered for a window kind outlasts the test, so the earlier entry is kept and
    // put back at the end.
    const ViewClass* before = CWindowCreator::GetViewClass(kWndSpdOrderStatus);
    InstallSpdOrderStatusWindow();
    EXPECT_EQ(CWindowCreator::GetViewClass(kWndSpdOrderStatus), &SpdOrderStatusWinW::kClass);
    CWindowCreator::SetViewClass(kWndSpdOrderStatus, before);
}

} // namespace
