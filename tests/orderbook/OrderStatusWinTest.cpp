// The order status window: a dealer's order from the local database, a control user's from the
// host (the same grids), the Enter refusals, the remembered numbers, the trade pages, the reply
// time limit, and the popup's report commands.

#include "orderbook/OrderStatusWin.h"
#include "controls/GEdit.h"
#include "controls/GGrid.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/VirtualKeys.h"
#include "platform/win/WinMessages.h"
#include "printing/PrintView.h"
#include "protocol/Wire.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/OrderPreset.h"
#include "tests/orderbook/LogFixture.h"
#include "tests/orderbook/StatusReply.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/printing/PrintTestSupport.h"

#include <QDir>

namespace {

using logtest::kSlot;
using logtest::kStatusOrder;
using OrderStatusWinW = COrderStatusWin;

constexpr int kTradeCount = 7;

class OrderStatusWinTest : public logtest::LogFixture {
protected:
    void SetUp() override {
        LogFixture::SetUp();
        Store(Contract(logtest::kToken, "FUTCUR", "USDINR", Expiry(2026, 1, 28)));
        m_tracker = OrderStatusKit::g_fnTrackPopup;
        m_chooser = ListReport::g_fnChooseExportFile;
        w = Open<OrderStatusWinW>();
        w->resize(1024, 180);
    }
    void TearDown() override {
        w.reset();
        gApp.m_Sessions[kMarketCD].m_nUserType = kUserDealer;
        gApp.m_Sessions[kMarketCM].m_bLoggedOn = 0;
        OrderStatusWinW::s_RememberedNumbers = {0, 0};
        CAwaitedReply::s_nLimitMs = 30000;
        OrderStatusKit::g_fnTrackPopup = m_tracker;
        ListReport::g_fnChooseExportFile = m_chooser;
        LogFixture::TearDown();
    }

    // The window opened for an order of the currency-derivatives market.
    void OpenFor(double number) {
        OrderPreset preset{};
        preset.market = kMarketCD;
        preset.orderNumber = number;
        w->ShowView(0, &preset);
    }
    void Enter(const QString& number) {
        OpenFor(0);
        w->FieldAt(OrderStatusWinW::kOrderNumberField)->setText(number);
        w->Submit();
        Deliver();
    }
    // The trades of the reply and of the local records alike: 2 at 74.5 each, numbered 500 on.
    static std::vector<std::array<int32_t, 4>> ReplyFills() {
        std::vector<std::array<int32_t, 4>> fills;
        for (int i = 0; i < kTradeCount; ++i)
            fills.push_back({500 + i, 2, 745000000, logtest::kEntry + 100 + i});
        return fills;
    }
    // The reply's order and trades as the local database would hold them.
    void StoreAsReplied() {
        COrdStatusRecordView view;
        ASSERT_EQ(view.TakeStatusReply(logtest::StatusReply(0x08, ReplyFills()), nullptr), 1);
        OrderTradeRecord order = view.Record().order;
        order.iOrderTradeStatus = OrderKind::kEntered;
        order.iLatestStatus = LatestStatus::kCurrent;
        Store(IdvRec::ORDER_TRADE, order, kSlot);
        for (const auto& f : ReplyFills())
            Store(IdvRec::ORDER_TRADE, StoredTrade(kStatusOrder, f[0], 2, f[3]), kSlot);
    }
    QStringList Row(int grid, int row = 0) const {
        QStringList cells;
        const CGGrid* g = w->Grid(grid);
        for (int c = 0; c < int(g->GetColumnCount()); ++c)
            cells << g->GetItemText(row, c);
        return cells;
    }
    QStringList AllCells() const {
        QStringList cells;
        for (int g = OrderStatusWinW::kHeaderGrid; g <= OrderStatusWinW::kTotalsGrid; ++g)
            for (int r = 0; r < int(w->Grid(g)->GetRowCount()); ++r)
                cells << Row(g, r).join(QLatin1Char('|'));
        return cells;
    }
    QString TradeNumbers() const {
        QStringList numbers;
        for (int r = 0; r < 3; ++r)
            numbers << w->Grid(OrderStatusWinW::kTradesGrid)->GetItemText(r, 3);
        return numbers.join(QLatin1Char(','));
    }
    void Reply(const QByteArray& reply) {
        gHandler.PostDataMessage(w.get(), Msg::HostMessage, 0, reply.data(), int(reply.size()));
        Deliver();
    }

    std::unique_ptr<OrderStatusWinW> w;
    OrderStatusKit::PopupTracker m_tracker;
    ListReport::ExportChooser m_chooser;
};

TEST_F(OrderStatusWinTest, ADealersOrderFromTheLocalDatabase) {
    StoreAsReplied();
    Enter(QString::number(kStatusOrder, 'f', 0));
    ASSERT_EQ(w->GetDisplayState(), OrderStatusWinW::kOrderShown);
    EXPECT_EQ(Row(OrderStatusWinW::kHeaderGrid).join(QLatin1Char('|')),
              QStringLiteral("RL||FUTCUR|USDINR||28JAN2026||"));
    const QStringList d1 = Row(OrderStatusWinW::kDetailsGrid1);
    EXPECT_EQ(d1[0], QStringLiteral("2026121500000123"));
    EXPECT_EQ(d1[1], QStringLiteral("Sell"));
    EXPECT_EQ(d1[2], QStringLiteral("OPEN"));
    EXPECT_EQ(d1[5], QStringLiteral("74.5000"));
    EXPECT_EQ(d1[6], QStringLiteral("CLI"));
    EXPECT_EQ(d1[7], QStringLiteral("C001"));
    EXPECT_EQ(d1[8], QStringLiteral("PART01"));
    EXPECT_EQ(Row(OrderStatusWinW::kTotalsGrid).join(QLatin1Char('|')),
              QStringLiteral("Qty. trd. today: |6|O/S Bal: |94|Wt Avg Price: |74.5000"));
    // Seven trades, three a page.
    EXPECT_EQ(TradeNumbers(), QStringLiteral("500,501,502"));
    w->OnKey(win::VK_NEXT);
    w->OnKey(win::VK_NEXT);
    EXPECT_EQ(TradeNumbers(), QStringLiteral("506,,"));
    w->OnKey(win::VK_NEXT);
    EXPECT_EQ(w->StatusText(), QStringLiteral("End of list."));
    w->OnKey(win::VK_HOME);
    w->OnKey(win::VK_END);
    EXPECT_EQ(TradeNumbers(), QStringLiteral("504,505,506"));
    EXPECT_EQ(w->Grid(OrderStatusWinW::kTradesGrid)->GetItemText(0, 0).trimmed(),
              QStringLiteral("2"));
    EXPECT_EQ(w->Grid(OrderStatusWinW::kTradesGrid)->GetItemText(0, 1), QStringLiteral("74.5000"));
    // Escape from the grids closes; the number is remembered for the next open.
    w->OnKey(win::VK_ESCAPE);
    EXPECT_EQ(w->GetDisplayState(), OrderStatusWinW::kEntry);
    EXPECT_TRUE(w->Trades().empty());
    OpenFor(0);
    EXPECT_EQ(w->FieldAt(OrderStatusWinW::kOrderNumberField)->text(),
              QStringLiteral("2026121500000123"));
}

TEST_F(OrderStatusWinTest, AnOrderWithoutTrades) {
    Store(IdvRec::ORDER_TRADE, StoredOrder(kStatusOrder), kSlot);
    // The trade search stops at the next order's record, which carries the traded mark.
    OrderTradeRecord next = StoredOrder(kStatusOrder + 1);
    next.cTradedOrder = '1';
    Store(IdvRec::ORDER_TRADE, next, kSlot);
    Enter(QString::number(kStatusOrder, 'f', 0));
    ASSERT_EQ(w->GetDisplayState(), OrderStatusWinW::kOrderShown);
    EXPECT_EQ(TradeNumbers(), QStringLiteral(",,"));
    EXPECT_EQ(w->Grid(OrderStatusWinW::kTotalsGrid)->GetItemText(0, 5), QStringLiteral("-"));
    EXPECT_EQ(w->Grid(OrderStatusWinW::kDetailsGrid2)->GetItemText(0, 8), QStringLiteral("TRD"));
    // A stored buy price shows positive.
    EXPECT_EQ(w->Grid(OrderStatusWinW::kDetailsGrid1)->GetItemText(0, 5),
              QStringLiteral("74.5000"));
    EXPECT_EQ(w->Grid(OrderStatusWinW::kDetailsGrid1)->GetItemText(0, 1), QStringLiteral("Buy"));
}

TEST_F(OrderStatusWinTest, EnterRefusals) {
    gApp.m_Sessions[kMarketCM].m_bLoggedOn = 1;
    const QString logIn = StringTable::LoadString(IDS_INQ_LOG_INTO_CD);
    const struct {
        const char* market;
        const char* number;
        QString status;
    } cases[] = {
        {"CD", "123456", QStringLiteral("Order Number is required.")},
        {"CD", "1234567", QStringLiteral("Order Status not available.")}, // seven is enough
        // The capital market's empty entry has no order status view: refused before one is
        // used.
        {"", "1234567", logIn},
        {"XY", "1234567", logIn},
    };
    for (const auto& c : cases) {
        OpenFor(0);
        w->FieldAt(OrderStatusWinW::kMarketField)->setText(QString::fromLatin1(c.market));
        w->FieldAt(OrderStatusWinW::kOrderNumberField)->setText(QString::fromLatin1(c.number));
        EXPECT_EQ(w->Submit(), 0);
        EXPECT_EQ(w->StatusText(), c.status) << c.market << " " << c.number;
        EXPECT_EQ(w->GetDisplayState(), OrderStatusWinW::kEntry);
    }
    EXPECT_EQ(OrderStatusWinW::s_RememberedNumbers[kMarketCM], 0);
}

TEST_F(OrderStatusWinTest, PresetNumbersAndTheRememberedOne) {
    const auto shown = [&] { return w->FieldAt(OrderStatusWinW::kOrderNumberField)->text(); };
    OpenFor(12345678); // nothing remembered yet: taken
    EXPECT_EQ(shown(), QStringLiteral("12345678"));
    OpenFor(87654321); // eight digits do not replace a remembered number
    EXPECT_EQ(shown(), QStringLiteral("12345678"));
    OpenFor(123456789); // nine do
    EXPECT_EQ(shown(), QStringLiteral("123456789"));
}

TEST_F(OrderStatusWinTest, AControlUsersOrderFromTheHostShowsAsTheLocalOne) {
    StoreAsReplied();
    Enter(QString::number(kStatusOrder, 'f', 0));
    ASSERT_EQ(w->GetDisplayState(), OrderStatusWinW::kOrderShown);
    const QStringList local = AllCells();
    w->CloseView();

    gApp.m_Sessions[kMarketCD].m_nUserType = kUserControl0;
    inqtest::RequestRecorder host;
    Enter(QString::number(kStatusOrder, 'f', 0));
    ASSERT_EQ(host.requests.size(), 1u);
    EXPECT_EQ(host.requests[0].size(), 70);
    EXPECT_TRUE(w->IsBusy());
    EXPECT_FALSE(w->FieldAt(OrderStatusWinW::kOrderNumberField)->isEnabled());
    EXPECT_EQ(w->StatusText(), QStringLiteral("Order Status"));
    w->Submit(); // nothing while busy
    EXPECT_EQ(host.requests.size(), 1u);

    Reply(logtest::StatusReply(0x08, ReplyFills()));
    EXPECT_FALSE(w->IsBusy());
    ASSERT_EQ(w->GetDisplayState(), OrderStatusWinW::kOrderShown);
    EXPECT_EQ(AllCells(), local);
    w->OnKey(win::VK_END);
    EXPECT_EQ(TradeNumbers(), QStringLiteral("504,505,506"));

    // A refusal returns to the entry with its text; a reply nobody waits for is dropped.
    w->CloseView();
    Enter(QStringLiteral("1234567"));
    QByteArray refusal = logtest::StatusReply(0x08, {});
    refusal.resize(54 + 128);
    MessageHeader h{};
    std::memcpy(&h, refusal.data(), sizeof h);
    h.errorCode = 16273;
    std::memcpy(refusal.data(), &h, sizeof h);
    std::memcpy(refusal.data() + 54, "Order does not exist. Check it", 30);
    Reply(refusal);
    EXPECT_EQ(w->GetDisplayState(), OrderStatusWinW::kEntry);
    EXPECT_TRUE(w->FieldAt(OrderStatusWinW::kOrderNumberField)->isEnabled());
    EXPECT_EQ(w->StatusText(), QStringLiteral("Order does not exist"));
    Reply(logtest::StatusReply(0x08, ReplyFills()));
    EXPECT_EQ(w->GetDisplayState(), OrderStatusWinW::kEntry);
}

// A request that is never answered, or never leaves, does not hold the window busy.
TEST_F(OrderStatusWinTest, AnUnansweredRequestRunsOutOfTime) {
    gApp.m_Sessions[kMarketCD].m_nUserType = kUserInquiry;
    Enter(QStringLiteral("1234567")); // no link to post to
    EXPECT_FALSE(w->IsBusy());
    EXPECT_EQ(w->StatusText(), QStringLiteral("Order Status request could not be sent."));

    // Long enough for the request's own steps on a loaded machine.
    CAwaitedReply::s_nLimitMs = 500;
    inqtest::RequestRecorder host;
    Enter(QStringLiteral("1234567"));
    ASSERT_TRUE(w->IsBusy());
    ASSERT_TRUE(wintest::PumpUntil([&] { return !w->IsBusy(); }, 5000));
    EXPECT_EQ(w->StatusText(), QStringLiteral("No reply from the host; try again."));
    EXPECT_TRUE(w->FieldAt(OrderStatusWinW::kOrderNumberField)->isEnabled());
    EXPECT_EQ(w->GetDisplayState(), OrderStatusWinW::kEntry);
    // The late reply is dropped; the user may ask again.
    Reply(logtest::StatusReply(0x08, ReplyFills()));
    EXPECT_EQ(w->GetDisplayState(), OrderStatusWinW::kEntry);
    w->Submit();
    Deliver();
    EXPECT_EQ(host.requests.size(), 2u);
    // Closed while asking: the request is given up and its reply dropped.
    ASSERT_TRUE(w->IsBusy());
    w->CloseView();
    EXPECT_FALSE(w->IsBusy());
    Reply(logtest::StatusReply(0x08, ReplyFills()));
    EXPECT_EQ(w->GetDisplayState(), OrderStatusWinW::kEntry);
    EXPECT_TRUE(w->FieldAt(OrderStatusWinW::kOrderNumberField)->isEnabled());
}

// Waiting for one order, the window takes no reply about another: the late answer of an earlier
// request (given up at the time limit) or a stray one.
TEST_F(OrderStatusWinTest, OnlyTheReplyAboutTheOrderAskedForIsShown) {
    gApp.m_Sessions[kMarketCD].m_nUserType = kUserInquiry;
    inqtest::RequestRecorder host;
    Enter(QStringLiteral("1234567"));
    ASSERT_TRUE(w->IsBusy());
    Reply(logtest::StatusReply(0x08, ReplyFills())); // about order 2026121500000123
    EXPECT_TRUE(w->IsBusy());
    EXPECT_TRUE(w->Grid(OrderStatusWinW::kDetailsGrid1)->GetItemText(0, 0).isEmpty());
    win::SendMessage(w->GetSafeHwnd(), win::WM_TIMER, OrderStatusWinW::kReplyTimer, 0);
    EXPECT_FALSE(w->IsBusy());
    EXPECT_EQ(w->StatusText(), QStringLiteral("No reply from the host; try again."));

    Enter(QString::number(kStatusOrder, 'f', 0));
    ASSERT_TRUE(w->IsBusy());
    QByteArray other = logtest::StatusReply(0x08, ReplyFills());
    const double otherNumber = ToWire(1234567.0);
    std::memcpy(other.data() + StatusReplyAt::kOrderNumber, &otherNumber, sizeof otherNumber);
    Reply(other);
    EXPECT_TRUE(w->IsBusy());
    Reply(logtest::StatusReply(0x08, ReplyFills()));
    EXPECT_FALSE(w->IsBusy());
    EXPECT_EQ(w->GetDisplayState(), OrderStatusWinW::kOrderShown);
    EXPECT_EQ(w->Grid(OrderStatusWinW::kDetailsGrid1)->GetItemText(0, 0), QStringLiteral("2026121500000123"));
}

TEST_F(OrderStatusWinTest, PopupAndReports) {
    StoreAsReplied();
    Enter(QString::number(kStatusOrder, 'f', 0));
    ASSERT_EQ(w->GetDisplayState(), OrderStatusWinW::kOrderShown);

    // Copy: the export lines, tab separated.
    const QStringList lines =
        OrderStatusKit::ExportLines(w->MakeReport(), ListReport::CopySeparators());
    ASSERT_EQ(lines.size(), 20);
    EXPECT_EQ(lines.first(), QString(47, QLatin1Char(' ')) + QStringLiteral("Order Status"));
    EXPECT_EQ(lines[1], QString());
    EXPECT_TRUE(lines[2].startsWith(QString(12, QLatin1Char(' ')) + QStringLiteral("RL\t")));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("    2026121500000123\t")));
    EXPECT_EQ(lines[4], QString());
    EXPECT_TRUE(lines[8].contains(QStringLiteral("Trd Qty"))) << lines[8].toStdString();
    EXPECT_EQ(lines[9], QString());
    EXPECT_TRUE(lines[10].endsWith(QStringLiteral("500 \t"))) << lines[10].toStdString();
    EXPECT_TRUE(lines[14].endsWith(QStringLiteral("502 "))) << lines[14].toStdString();
    EXPECT_EQ(lines[17],
              QStringLiteral("Qty. trd. today: \t6\tO/S Bal: \t94\tWt Avg Price: \t74.5000"));
    EXPECT_EQ(lines.last(), QString(47, QLatin1Char(' ')) + QStringLiteral("END OF REPORT"));

    // Export through the popup: the text form, and a file that cannot be made is told.
    const QString good = workFolder() + QStringLiteral("/os.TXT");
    QString path = good;
    ListReport::g_fnChooseExportFile = [&](QWidget*, const QString& name) {
        EXPECT_EQ(name, QStringLiteral("OSDataExport"));
        return path;
    };
    int chosen = OrderStatusWinW::kCommandBase + OrderStatusKit::kExport;
    OrderStatusKit::g_fnTrackPopup = [&](QWidget*, const std::vector<OrderStatusKit::PopupItem>&) {
        return chosen;
    };
    w->ShowPopup(true);
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    EXPECT_TRUE(written.startsWith(QByteArray(47, ' ') + "Order Status\r\n"));
    EXPECT_TRUE(written.contains("CLI       C001       PART01\r\n"));
    // The trades' rows but the last carry the twelve continuation blanks.
    EXPECT_TRUE(written.contains("500 " + QByteArray(12, ' ') + "\r\n"));
    EXPECT_EQ(w->StatusText(), QString());
    path = workFolder() + QStringLiteral("/missing/os.txt");
    w->ShowPopup(true);
    EXPECT_FALSE(w->StatusText().isEmpty());

    // While the print view is busy Print and Preview are greyed and change nothing.
    PdfPrinting printing(workFolder() + QStringLiteral("/os.pdf"));
    QWidget frame;
    auto* client = new QWidget(&frame);
    CPrintView* view = CPrintView::Create(&frame, client);
    const auto printItems = [&] {
        std::vector<bool> enabled;
        for (const OrderStatusKit::PopupItem& item : w->PopupItems(true))
            if (item.text == QLatin1String("Print") || item.text == QLatin1String("Preview"))
                enabled.push_back(item.enabled);
        return enabled;
    };
    EXPECT_EQ(printItems(), (std::vector<bool>{true, true}));
    chosen = OrderStatusWinW::kCommandBase + OrderStatusKit::kPreview;
    w->ShowPopup(true);
    ASSERT_TRUE(view->IsPrinting());
    const QStringList shown = view->Lines();
    // The print view took the title, the footer and the empty column header; the body's
    // fields are apart by the print separators.
    EXPECT_TRUE(shown.value(0).startsWith(QString(12, QLatin1Char(' ')) + QStringLiteral("RL") +
                                          QString(12, QLatin1Char(' ')) + QStringLiteral("FUTCUR")))
        << shown.value(0).toStdString();
    EXPECT_EQ(printItems(), (std::vector<bool>{false, false}));
    w->CloseView();
    chosen = OrderStatusWinW::kCommandBase + OrderStatusKit::kPrint;
    w->ShowPopup(true);
    EXPECT_EQ(view->Lines(), shown);
    EXPECT_EQ(printing.dialogs, 0);
    view->ClosePreview();
    delete view;
}

// The short popup of the entry state.
TEST_F(OrderStatusWinTest, EntryPopup) {
    OpenFor(0);
    const std::vector<OrderStatusKit::PopupItem> items = w->PopupItems(false);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id, 24000);
    EXPECT_EQ(items[1].id, 24001);
}

} // namespace
