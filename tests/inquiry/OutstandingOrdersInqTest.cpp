// The outstanding orders inquiry window: its criteria rules, the host's pages and the remembered
// ends, the ring of orders the arrow keys walk with the order window following, the presets
// handed to the order window, cancelling from the list, and the report forms.

#include "inquiry/OutstandingOrdersInq.h"

#include "controls/ControlNotify.h"
#include "controls/GEdit.h"
#include "controls/GGrid.h"
#include "controls/GLabel.h"
#include "localdb/LocalDB.h"
#include "localdb/OrderTradeRecords.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/Timers.h"
#include "platform/win/VirtualKeys.h"
#include "platform/win/WinMessages.h"
#include "printing/PrintView.h"
#include "protocol/Wire.h"
#include "responses/HostTransaction.h"
#include "responses/OrderEntryRecord.h"
#include "services/ExchangeTime.h"
#include "services/OrderPreset.h"
#include "shell/UserTypes.h"
#include "shell/WindowKinds.h"
#include "tests/inquiry/InquiryTestSupport.h"
#include "tests/printing/PrintTestSupport.h"
#include "tests/support/ScreenGrab.h"
#include "tests/support/SourceTree.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <algorithm>

#include <cstring>

namespace {

using namespace inqtest;
using OutstandingOrdersInqW = COutstandingOrdersInq;

constexpr int16_t kOutstandingOrdersInqSlot = 1;
constexpr int32_t kOutstandingOrdersInqToken = 5001;
constexpr int kBuy = OutstandingOrdersInqW::kBuyGridId, kSell = OutstandingOrdersInqW::kSellGridId;

using OrderWindowRecorder = OrderKeyRecorder<Msg::OrderListKey>;

class OutstandingOrdersInqTest : public DealerInquiryFixture {
protected:
    void SetUp() override {
        DealerInquiryFixture::SetUp();
        Store(Contract(kOutstandingOrdersInqToken + 1, "FUTCUR", "EURINR", Expiry(2022, 1, 27)));
    }
    void TearDown() override {
        OutstandingOrdersInqW::s_fnChooseExportFile = nullptr;
        DealerInquiryFixture::TearDown();
    }

    // A current order of the user on the USDINR future.
    static OrderTradeRecord Order(double number, int16_t side, int32_t price, int16_t book = 1) {
        OrderTradeRecord r{};
        r.iOrderTradeStatus = OrderKind::kEntered;
        r.iLatestStatus = LatestStatus::kCurrent;
        r.dOrderNumber = number;
        SetFieldText(r.cInstrumentName, "FUTCUR");
        SetFieldText(r.cSymbol, "USDINR");
        SetFieldText(r.cSeries, "XX");
        r.lExpiryDate = Expiry(2022, 1, 27);
        r.lStrikePrice = -1;
        SetFieldText(r.cOptionType, "XX");
        r.iBuySell = side;
        r.iBookType = book;
        r.iMarketType = 1;
        r.lVolume = 10;
        r.lTotalVolRemaining = 10;
        r.lPrice = side == 1 ? -price : price;
        r.lLastModified = int32_t(number);
        r.iProClient = 2;
        r.iTraderNum = 7;
        SetFieldText(r.cAccountNumber, "ACC1");
        r.cOpenClose = 'O';
        r.cCoverUncover = 'V';
        r.cOrderType = '0';
        return r;
    }
    static void StoreOrders(std::initializer_list<OrderTradeRecord> orders) {
        for (const OrderTradeRecord& o : orders)
            Store(IdvRec::ORDER_TRADE, o, kOutstandingOrdersInqSlot);
    }
    // Two buys and three sells.
    static void StorePage() {
        StoreOrders({Order(1001, 1, 745000000), Order(1002, 1, 744000000),
                     Order(2001, 2, 746000000), Order(2002, 2, 747000000),
                     Order(2003, 2, 748000000)});
    }

    std::unique_ptr<OutstandingOrdersInqW> Open() {
        auto w = OpenWindow<OutstandingOrdersInqW>(false);
        w->resize(1024, 155);
        w->ShowView(CComInquiryWnd::kOutstandingOrders, nullptr);
        w->Field(OutstandingOrdersInqW::kInstrumentField)->setText(QStringLiteral("FUTCUR"));
        w->Field(OutstandingOrdersInqW::kSymbolField)->setText(QStringLiteral("USDINR"));
        w->Field(OutstandingOrdersInqW::kExpiryField)->setText(QStringLiteral("27JAN2022"));
        return w;
    }
    std::unique_ptr<OutstandingOrdersInqW> OpenAndSubmit() {
        auto w = Open();
        w->Submit();
        Deliver();
        return w;
    }
    static QStringList Column(const OutstandingOrdersInqW& w, int grid, int column) {
        QStringList out;
        for (int r = 0; r < 4; ++r)
            out << w.Grid(grid)->GetItemText(r, column).trimmed();
        return out;
    }
    static void Tab(OutstandingOrdersInqW& w, int field) {
        ctrl::NMGEDIT nm{};
        nm.hwndFrom = w.Field(field)->GetSafeHwnd();
        nm.idFrom = field;
        nm.code = win::VK_TAB;
        win::SendMessage(w.GetSafeHwnd(), win::WM_NOTIFY, win::WPARAM(field),
                         reinterpret_cast<win::LPARAM>(&nm));
    }
    static void Post(OutstandingOrdersInqW& w, uint32_t message, const void* data, int size) {
        gHandler.PostDataMessage(&w, message, kMarketCD, data, size);
        Deliver();
    }
    // The host's confirmation of a cancellation (2075, or the system's 9002), after the order's
    // new state was stored as the host's answers store it.
    static void CancelStored(OrderTradeRecord order) {
        order.iOrderTradeStatus = OrderKind::kCancelled;
        ASSERT_EQ(gLocalDB->StoreOrderAnswer(order, CLocalDB::AnswerRule::NewState,
                                             kOutstandingOrdersInqSlot),
                  0);
    }
    static void Confirm(OutstandingOrdersInqW& w, int code, double number) {
        const double wire = ToWire(number);
        gHandler.PostDataMessage(&w, Msg::OrderCancelledNotice, std::uint16_t(code), &wire,
                                 int(sizeof wire));
        Deliver();
    }
};

TEST_F(OutstandingOrdersInqTest, TheCriteriaRules) {
    auto w = Open();
    EXPECT_EQ(w->FieldText(OutstandingOrdersInqW::kMemberField), "M0001");
    EXPECT_TRUE(w->Field(OutstandingOrdersInqW::kOrderTypeField)->isEnabled());

    // Another dealer: leaving the field resets and disables the order type; a stale "COL" from
    // before is refused on Enter.
    w->Field(OutstandingOrdersInqW::kOrderTypeField)->setText(QStringLiteral("COL"));
    w->Field(OutstandingOrdersInqW::kDealerField)->setText(QStringLiteral("8"));
    Tab(*w, OutstandingOrdersInqW::kDealerField);
    EXPECT_EQ(w->FieldText(OutstandingOrdersInqW::kOrderTypeField), "ALL");
    EXPECT_FALSE(w->Field(OutstandingOrdersInqW::kOrderTypeField)->isEnabled());
    w->Field(OutstandingOrdersInqW::kOrderTypeField)->setText(QStringLiteral("COL"));
    EXPECT_EQ(w->Submit(), 0);
    EXPECT_EQ(w->StatusLine(),
              "Inquiry for COL order type is not allowed for other branches and users");
    EXPECT_TRUE(m_recorder->requests.empty());

    // The user's own orders, none there: "PRO" reaches the engine as the member id.
    w->Field(OutstandingOrdersInqW::kDealerField)->setText(QStringLiteral("7"));
    w->Field(OutstandingOrdersInqW::kOrderTypeField)->setText(QStringLiteral("ALL"));
    w->Field(OutstandingOrdersInqW::kForField)->setText(QStringLiteral("PRO"));
    w->Submit();
    EXPECT_EQ(QByteArray(w->QueryCriteria().account), "M0001");
    EXPECT_EQ(w->StatusLine(), "No Outstanding Orders");
    EXPECT_EQ(w->Engine(), nullptr);
    EXPECT_EQ(w->GetDisplayState(), OutstandingOrdersInqW::kCriteriaShown);
    EXPECT_TRUE(m_recorder->requests.empty());
}

// A 1041 of the USDINR future: the header in local order, as the link hands it on.
QByteArray HostReply(std::initializer_list<double> buys, std::initializer_list<double> sells,
                     int32_t token = kOutstandingOrdersInqToken) {
    OrderInquiryReply r{};
    r.header.transCode = 1041;
    r.header.length = int16_t(sizeof r);
    r.token = ToWire(token);
    r.count[0] = ToWire(int16_t(buys.size()));
    r.count[1] = ToWire(int16_t(sells.size()));
    r.status[0] = ToWire(int16_t(1));
    auto entry = [](double number, int32_t price) {
        OrderInquiryEntry e{};
        e.userId = ToWire(int32_t(9));
        e.bookType = '1';
        e.openClose = 'O';
        std::memcpy(e.account, "ACC9      ", 10);
        e.price = ToWire(price);
        e.proClient = ToWire(int16_t(2));
        e.lastModified = ToWire(int32_t(number));
        e.orderNumber = ToWire(number);
        e.quantity = ToWire(int32_t(5));
        return e;
    };
    int i = 0;
    for (const double n : buys)
        r.entry[0][i++] = entry(n, -745000000);
    i = 0;
    for (const double n : sells)
        r.entry[1][i++] = entry(n, 746000000);
    r.total[0] = ToWire(5.0 * double(buys.size()));
    r.total[1] = ToWire(5.0 * double(sells.size()));
    return QByteArray(reinterpret_cast<const char*>(&r), sizeof r);
}

// A contract of the cash market (instrument id up to 100) is answered from the cash market's own
// book, locally for a dealer.
TEST_F(OutstandingOrdersInqTest, ACashContractListsTheOrdersOfItsOwnBook) {
    Store(Instrument(1, "UNDIRD"));
    ContractRecord c = Contract(77, "UNDIRD", "ABC", -1);
    SetFieldText(c.series, "GS");
    Store(c);
    OrderTradeRecord cash = Order(3001, 1, 745000000);
    SetFieldText(cash.cInstrumentName, "UNDIRD");
    SetFieldText(cash.cSymbol, "ABC");
    SetFieldText(cash.cSeries, "GS");
    cash.lExpiryDate = -1;
    Store(IdvRec::AUCTION_ORDER_TRADE, cash, kOutstandingOrdersInqSlot);
    // The derivatives book's order of that name is not the cash market's.
    StoreOrders({Order(1001, 1, 745000000)});
    auto w = Open();
    w->Field(OutstandingOrdersInqW::kInstrumentField)->setText(QStringLiteral("UNDIRD"));
    w->Field(OutstandingOrdersInqW::kSymbolField)->setText(QStringLiteral("ABC"));
    w->Field(OutstandingOrdersInqW::kSeriesField)->setText(QStringLiteral("GS"));
    EXPECT_EQ(w->Submit(), 1);
    Deliver();
    ASSERT_NE(w->Engine(), nullptr);
    EXPECT_EQ(w->GetDisplayState(), OutstandingOrdersInqW::kListShown)
        << w->StatusLine().toStdString();
    EXPECT_EQ(w->Grid(OutstandingOrdersInqW::kBuyTotalGridId)->GetItemText(0, 1), "10");
    EXPECT_EQ(w->Grid(OutstandingOrdersInqW::kSellTotalGridId)->GetItemText(0, 1), "0");
    EXPECT_TRUE(m_recorder->requests.empty());
}

// Opening asks the common inquiry window to close: a shown one resets its strip, a hidden one is
// left as it is. The same request from another opening window closes this one's list.
TEST_F(OutstandingOrdersInqTest, OneInquiryWindowAtATime) {
    auto common = OpenWindow<CComInquiryWnd>(false);
    common->Field(OutstandingOrdersInqW::kSymbolField)->setText(QStringLiteral("EURINR"));
    auto w = Open();
    Deliver();
    EXPECT_EQ(common->FieldText(OutstandingOrdersInqW::kSymbolField), "EURINR");
    common->show();
    w->ShowView(CComInquiryWnd::kOutstandingOrders, nullptr);
    Deliver();
    EXPECT_EQ(common->FieldText(OutstandingOrdersInqW::kSymbolField), "SYMBOL");

    StorePage();
    w->Field(OutstandingOrdersInqW::kSymbolField)->setText(QStringLiteral("USDINR"));
    w->Field(OutstandingOrdersInqW::kExpiryField)->setText(QStringLiteral("27JAN2022"));
    w->Submit();
    Deliver();
    ASSERT_EQ(w->GetDisplayState(), OutstandingOrdersInqW::kListShown)
        << w->StatusLine().toStdString();
    w->show();
    win::PostMessage(w->GetSafeHwnd(), Msg::InquiryOpening, 0, 0);
    Deliver();
    EXPECT_EQ(w->FieldText(OutstandingOrdersInqW::kSymbolField), "SYMBOL");
}

// With "Disable Inquiry" on, the window asks at once as it opens. Its focus can come after the
// answer (the frame's focus steps are queued); that focus leaves the answer, a later one clears
// the status line as ever.
TEST_F(OutstandingOrdersInqTest, TheOpeningsAnswerOutlivesTheFocusThatFollowsIt) {
    gApp.m_bDisablePrimary = 1;
    Select("N", "FUTCUR", "USDINR", "27JAN2022");
    auto w = OpenWindow<OutstandingOrdersInqW>(false);
    w->ShowView(CComInquiryWnd::kOutstandingOrders, nullptr);
    Deliver();
    EXPECT_EQ(w->StatusLine(), "No Outstanding Orders");
    w->TakeFocus();
    EXPECT_EQ(w->StatusLine(), "No Outstanding Orders");
    w->TakeFocus();
    EXPECT_EQ(w->StatusLine(), "");
    gApp.m_bDisablePrimary = 0;
    gHandler.m_SelectedContract = ContractDescriptor{};
}

TEST_F(OutstandingOrdersInqTest, TheHostsPagesAndTheRememberedEnds) {
    gApp.m_Sessions[kMarketCD].m_nUserType = kUserControl0;
    auto w = Open();
    // A reply before any host request is given back unread.
    const QByteArray first = HostReply({3001, 3002}, {4001});
    Post(*w, Msg::HostMessage, first.constData(), int(first.size()));
    EXPECT_EQ(w->GetDisplayState(), OutstandingOrdersInqW::kCriteriaShown);

    w->Submit();
    Deliver();
    ASSERT_EQ(m_recorder->requests.size(), 1u);
    EXPECT_EQ(m_recorder->requests[0][122], ' ');
    // A short reply is given back unread; the whole one shows its page.
    Post(*w, Msg::HostMessage, first.constData(), 100);
    EXPECT_EQ(w->GetDisplayState(), OutstandingOrdersInqW::kCriteriaShown);
    Post(*w, Msg::HostMessage, first.constData(), int(first.size()));
    ASSERT_EQ(w->GetDisplayState(), OutstandingOrdersInqW::kListShown);
    EXPECT_EQ(Column(*w, kBuy, 5), (QStringList{"3001", "3002", "", ""}));
    EXPECT_EQ(Column(*w, kSell, 1), (QStringList{"9", "", "", ""}));
    EXPECT_EQ(w->Grid(OutstandingOrdersInqW::kBuyTotalGridId)->GetItemText(0, 1), "10");

    // Page Down past the end: the host's empty page keeps the list and is remembered, so the
    // next Page Down says so without asking; Page Up asks again.
    w->OnPageKey(win::VK_NEXT);
    Deliver();
    ASSERT_EQ(m_recorder->requests.size(), 2u);
    EXPECT_EQ(m_recorder->requests[1][122], 'D');
    const QByteArray empty = HostReply({}, {});
    Post(*w, Msg::HostMessage, empty.constData(), int(empty.size()));
    EXPECT_EQ(w->LastReplyCode(), 61235);
    EXPECT_EQ(Column(*w, kBuy, 5)[0], "3001");
    w->OnPageKey(win::VK_NEXT);
    Deliver();
    EXPECT_EQ(w->StatusLine(), "End of list.");
    EXPECT_EQ(m_recorder->requests.size(), 2u);
    w->OnPageKey(win::VK_PRIOR);
    Deliver();
    ASSERT_EQ(m_recorder->requests.size(), 3u);
    EXPECT_EQ(m_recorder->requests[2][122], 'U');
    EXPECT_EQ(w->LastReplyCode(), 0);

    // Escape in the list brings the criteria back; the engine is gone.
    w->CloseView();
    EXPECT_EQ(w->GetDisplayState(), OutstandingOrdersInqW::kCriteriaShown);
    EXPECT_EQ(w->Engine(), nullptr);
    EXPECT_FALSE(w->Field(OutstandingOrdersInqW::kSymbolField)->isHidden());
}

// The window shows only the page of the request it sent last: never another contract's, never
// the page of a request that a later key replaced; a page that never comes is given up.
TEST_F(OutstandingOrdersInqTest, OnlyThePageOfTheLatestRequestIsShown) {
    gApp.m_Sessions[kMarketCD].m_nUserType = kUserControl0;
    auto w = Open();
    auto post = [&](const QByteArray& m) {
        Post(*w, Msg::HostMessage, m.constData(), int(m.size()));
    };
    w->Submit();
    post(HostReply({7001}, {}, kOutstandingOrdersInqToken + 1));
    EXPECT_EQ(w->GetDisplayState(), OutstandingOrdersInqW::kCriteriaShown);
    post(HostReply({3001, 3002}, {4001}));
    ASSERT_EQ(w->GetDisplayState(), OutstandingOrdersInqW::kListShown);

    w->OnPageKey(win::VK_NEXT);
    w->OnPageKey(win::VK_HOME);
    Deliver();
    ASSERT_EQ(m_recorder->requests.size(), 3u);
    post(HostReply({3003}, {}));
    EXPECT_EQ(Column(*w, kBuy, 5)[0], "3001");
    post(HostReply({3004}, {}));
    EXPECT_EQ(Column(*w, kBuy, 5)[0], "3004");

    w->OnPageKey(win::VK_NEXT);
    EXPECT_EQ(win::GetTimerPeriod(w->GetSafeHwnd(), OutstandingOrdersInqW::kReplyTimer), 30000u);
    win::SendMessage(w->GetSafeHwnd(), win::WM_TIMER, OutstandingOrdersInqW::kReplyTimer, 0);
    EXPECT_EQ(w->StatusLine(), "No reply from the host; try again.");
    EXPECT_EQ(win::GetTimerPeriod(w->GetSafeHwnd(), OutstandingOrdersInqW::kReplyTimer), 0u);
}

TEST_F(OutstandingOrdersInqTest, TheArrowRingAndTheOrderWindowFollowing) {
    StorePage();
    auto order = OpenWindow<OrderWindowRecorder>(false);
    order->show();
    auto w = OpenAndSubmit();
    ASSERT_EQ(w->GetDisplayState(), OutstandingOrdersInqW::kListShown);
    EXPECT_EQ(Column(*w, kBuy, 5), (QStringList{"1001", "1002", "", ""}));
    EXPECT_EQ(Column(*w, kSell, 5), (QStringList{"2001", "2002", "2003", ""}));
    EXPECT_EQ(w->Grid(kBuy)->GetCurRow(), 0);

    struct Step {
        int grid, key;
        int toGrid, toRow;
    };
    const Step steps[] = {
        {kBuy, win::VK_UP, kSell, 0},    // up from buy row 0: sell row 0
        {kSell, win::VK_LEFT, kBuy, 0},  // left: buy row 0
        {kBuy, win::VK_DOWN, kBuy, 1},   // down within the buys
        {kBuy, win::VK_DOWN, kSell, 0},  // down from the last buy: sell row 0
        {kSell, win::VK_UP, kBuy, 1},    // up from sell row 0: the last buy
        {kBuy, win::VK_RIGHT, kSell, 0}, // right: sell row 0
        {kSell, win::VK_DOWN, kSell, 1}, //
        {kSell, win::VK_DOWN, kSell, 2}, //
        {kSell, win::VK_DOWN, kBuy, 0},  // down from the last sell: buy row 0
    };
    for (const Step& s : steps) {
        order->keys.clear();
        w->OnListKey(s.grid, s.key, 0, false);
        const int other = s.toGrid == kBuy ? kSell : kBuy;
        EXPECT_EQ(w->Grid(s.toGrid)->GetCurRow(), s.toRow) << s.grid << ' ' << s.key;
        EXPECT_EQ(w->Grid(other)->GetCurRow(), -1) << s.grid << ' ' << s.key;
        const double number = (s.toGrid == kBuy ? 1001 : 2001) + s.toRow;
        EXPECT_EQ(order->keys, (std::vector<OrderWindowRecorder::Key>{{s.key, number}}));
    }

    // Digits and Escape go to the order window while it is shown.
    order->keys.clear();
    EXPECT_TRUE(w->OnListKey(kBuy, '5', 0, false));
    EXPECT_TRUE(w->OnListKey(kBuy, win::VK_ESCAPE, 0, false));
    EXPECT_EQ(order->keys, (std::vector<OrderWindowRecorder::Key>{{'5', -1}, {27, -1}}));
    EXPECT_EQ(w->GetDisplayState(), OutstandingOrdersInqW::kListShown);

    // The presets: a click, a double click, an order command and the order defaults.
    w->OnGridClick(kSell, 1, false);
    w->OnGridClick(kSell, 2, true);
    w->OnListKey(kBuy, win::VK_DOWN, 0, false); // buy row 1
    Post(*w, Msg::InquiryOrderCommand, nullptr, 0);
    win::SendMessage(w->GetSafeHwnd(), Msg::InquiryOrderCommand, 3, 0);
    Deliver();
    ASSERT_EQ(order->presets.size(), 3u);
    struct Preset {
        int operation;
        double number;
        int source, fetchAtOnce;
    };
    const Preset expected[] = {{4, 2002, 14, 0}, {4, 2003, 14, 1}, {3, 1002, 0, 1}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(order->presets[i].operation, expected[i].operation) << i;
        EXPECT_EQ(order->presets[i].orderNumber, expected[i].number) << i;
        EXPECT_EQ(order->presets[i].source, expected[i].source) << i;
        EXPECT_EQ(order->presets[i].fetchAtOnce, expected[i].fetchAtOnce) << i;
    }
    OrderPreset defaults{};
    EXPECT_EQ(w->GetOrderDefaults(&defaults), 1);
    EXPECT_EQ(defaults.orderNumber, 1002);
    EXPECT_EQ(defaults.source, 10);
    EXPECT_EQ(QByteArray(defaults.symbol), "USDINR");
    EXPECT_EQ(QByteArray(defaults.expiry), "27JAN2022");
}

TEST_F(OutstandingOrdersInqTest, ASellOnlyPageSelectsSellRowZero) {
    StoreOrders({Order(2001, 2, 746000000)});
    auto w = OpenAndSubmit();
    EXPECT_EQ(w->Grid(kSell)->GetCurRow(), 0);
    EXPECT_EQ(w->Grid(kBuy)->GetCurRow(), -1);
    w->OnListKey(kSell, win::VK_LEFT, 0, false);
    EXPECT_EQ(w->Grid(kSell)->GetCurRow(), 0);
    // Without an order window Escape hides the list.
    w->OnListKey(kSell, win::VK_ESCAPE, 0, false);
    EXPECT_EQ(w->GetDisplayState(), OutstandingOrdersInqW::kCriteriaShown);
}

TEST_F(OutstandingOrdersInqTest, CancellingFromTheList) {
    // The order requests go to the recorded network window.
    HostTransactionInputs inputs;
    inputs.session = [] {
        HostSession s;
        SetFieldText(s.brokerId, "M0001");
        s.userType = gApp.m_Sessions[kMarketCD].m_nUserType;
        return s;
    };
    inputs.interactiveWindow = [] { return gHandler.GetInteractiveWindow(kMarketCD); };
    inputs.requestCounter = [] { return int32_t(1); };
    inputs.setRequestCounter = [](int32_t) {};
    GetHostTransaction()->SetInputs(std::move(inputs));
    struct Reset {
        ~Reset() { GetHostTransaction()->SetInputs({}); }
    } reset;
    StoreOrders({Order(1001, 1, 745000000), Order(2001, 2, 746000000), Order(2002, 2, 747000000)});
    auto w = OpenAndSubmit();
    ASSERT_EQ(w->GetDisplayState(), OutstandingOrdersInqW::kListShown);

    // No selection: buy row 0 is cancelled and selected.
    w->Grid(kBuy)->SelectRow(-1);
    w->OnListKey(kBuy, win::VK_DELETE, 0, false);
    Deliver();
    EXPECT_EQ(w->Grid(kBuy)->GetCurRow(), 0);
    ASSERT_EQ(m_recorder->requests.size(), 1u);
    MessageHeader h{};
    std::memcpy(&h, m_recorder->requests[0].constData(), sizeof h);
    EXPECT_EQ(h.transCode, 2070);

    // A row of book "AU" is fetched from the auction book, any other from the regular book,
    // which does not hold an auction order.
    OrderTradeRecord auction = Order(3001, 2, 746000000, 7);
    auction.iAuctionNumber = 12;
    Store(IdvRec::AUCTION_ORDER_TRADE, auction, kOutstandingOrdersInqSlot);
    w->Grid(kSell)->SetItemText(1, OutstandingOrdersInqW::kOrderNumberColumn,
                                QStringLiteral("3001"), 0);
    w->Grid(kBuy)->SelectRow(-1);
    w->Grid(kSell)->SelectRow(1);
    w->Grid(kSell)->SetItemText(1, OutstandingOrdersInqW::kBookColumn, QStringLiteral("RL"), 0);
    w->OnListKey(kSell, win::VK_DELETE, 0, false);
    Deliver();
    EXPECT_EQ(w->StatusLine(), "Cannot cancel order");
    EXPECT_EQ(m_recorder->requests.size(), 1u);
    w->Grid(kSell)->SetItemText(1, OutstandingOrdersInqW::kBookColumn, QStringLiteral("AU"), 0);
    w->OnListKey(kSell, win::VK_DELETE, 0, false);
    Deliver();
    EXPECT_EQ(m_recorder->requests.size(), 2u);

    // Ctrl+Delete for another dealer is refused even with the user's own member.
    w->Field(OutstandingOrdersInqW::kDealerField)->setText(QStringLiteral("8"));
    w->OnListKey(kSell, win::VK_DELETE, 0, true);
    Deliver();
    EXPECT_EQ(w->StatusLine(), "Cannot cancel orders");
    EXPECT_EQ(m_recorder->requests.size(), 2u);
    w->Field(OutstandingOrdersInqW::kDealerField)->setText(QStringLiteral("7"));
    w->Field(OutstandingOrdersInqW::kForField)->setText(QStringLiteral("ALL CLIENTS"));
    OrderEntryRecord entry{};
    EXPECT_TRUE(w->MatchingOrdersCriteria(&entry));
    EXPECT_EQ(QByteArray(entry.accountCriterion), "ACCOUNT");
    EXPECT_EQ(entry.accountKind, 2);
    EXPECT_EQ(entry.operation, 6);
    EXPECT_EQ(entry.selection, '0');
    EXPECT_EQ(entry.openClose, '0'); // open and close orders alike
    EXPECT_EQ(entry.carriedFlag, '0');
    EXPECT_EQ(entry.criteriaFlag, '0');

    // The host's confirmation in a short block is not read; a whole one reads the user's own
    // list again from the local database (the row edited above comes back as stored).
    w->Grid(kSell)->SetItemText(1, OutstandingOrdersInqW::kOrderNumberColumn,
                                QStringLiteral("2009"), 0);
    const double number = ToWire(2002.0);
    Post(*w, Msg::OrderCancelledNotice, &number, 4);
    EXPECT_EQ(Column(*w, kSell, OutstandingOrdersInqW::kOrderNumberColumn),
              (QStringList{"2001", "2009", "", ""}));
    Post(*w, Msg::OrderCancelledNotice, &number, int(sizeof number));
    EXPECT_EQ(Column(*w, kSell, OutstandingOrdersInqW::kOrderNumberColumn),
              (QStringList{"2001", "2002", "", ""}));
    EXPECT_EQ(Column(*w, kSell, OutstandingOrdersInqW::kCancelColumn),
              (QStringList{"", "", "", ""}));

    // The interpreter hears of the shown list and its contract.
    const OrderListWatch watch = OutstandingOrdersInqW::CancelWatch();
    EXPECT_EQ(watch.window, w.get());
    EXPECT_TRUE(watch.showingResults);
    EXPECT_EQ(watch.token, kOutstandingOrdersInqToken);
}

// The user's own list follows the host's confirmations as a new inquiry reads it: a cancelled
// order (2075, or the system's 9002) leaves the list, the order that takes its row is selected,
// and the title tells the time of the reading; with the last one gone the window says "No
// Outstanding Orders". It does so after an inquiry of the host's pages too, where a cancelled or
// closed order is marked "CXL" and a fill marks nothing.
TEST_F(OutstandingOrdersInqTest, TheOwnListFollowsAConfirmedCancellation) {
    // The workstation's clock, stepped.
    CExchangeClock& clock = gApp.m_ExchangeClock;
    struct RestoreClock {
        ~RestoreClock() {
            ExchangeTime::SetClock({});
            gApp.m_ExchangeClock.OnTick();
        }
    } restore;
    const auto tickAt = [&](qint64 unixTime) {
        ExchangeTime::SetClock([unixTime] { return unixTime * 1000; });
        clock.OnTick();
    };
    constexpr int kNumber = OutstandingOrdersInqW::kOrderNumberColumn;
    gApp.m_Sessions[kMarketCD].m_nUserType = kUserBrMgr;
    auto w = Open();

    // Another dealer's orders are the host's pages.
    w->Field(OutstandingOrdersInqW::kDealerField)->setText(QStringLiteral("8"));
    w->Submit();
    const QByteArray page = HostReply({3001}, {4001});
    Post(*w, Msg::HostMessage, page.constData(), int(page.size()));
    ASSERT_EQ(w->GetDisplayState(), OutstandingOrdersInqW::kListShown);
    Confirm(*w, 2075, 4001);
    EXPECT_EQ(Column(*w, kSell, OutstandingOrdersInqW::kCancelColumn),
              (QStringList{"CXL", "", "", ""}));
    EXPECT_EQ(Column(*w, kSell, kNumber)[0], "4001");
    // A fill marks nothing there; the host's closing by a quick cancellation does.
    Confirm(*w, 2222, 3001);
    EXPECT_EQ(Column(*w, kBuy, OutstandingOrdersInqW::kCancelColumn),
              (QStringList{"", "", "", ""}));
    Confirm(*w, 2231, 3001);
    EXPECT_EQ(Column(*w, kBuy, OutstandingOrdersInqW::kCancelColumn),
              (QStringList{"CXL", "", "", ""}));
    w->CloseView();

    // The user's own.
    const OrderTradeRecord buy = Order(1001, 1, 745000000), sell1 = Order(2001, 2, 746000000),
                           sell2 = Order(2002, 2, 747000000);
    StoreOrders({buy, sell1, sell2});
    tickAt(1700000000);
    w->Field(OutstandingOrdersInqW::kDealerField)->setText(QStringLiteral("7"));
    w->Submit();
    Deliver();
    ASSERT_EQ(w->GetDisplayState(), OutstandingOrdersInqW::kListShown);
    const QString title = w->GetLabel(CComInquiryWnd::kTitleLabel)->text();
    EXPECT_TRUE(title.endsWith(clock.GetTimeText())) << title.toStdString();
    w->Grid(kBuy)->SelectRow(-1);
    w->Grid(kSell)->SelectRow(0);

    tickAt(1700003723);
    CancelStored(sell1);
    Confirm(*w, 2075, 2001);
    EXPECT_EQ(Column(*w, kSell, kNumber), (QStringList{"2002", "", "", ""}));
    EXPECT_EQ(Column(*w, kSell, OutstandingOrdersInqW::kCancelColumn),
              (QStringList{"", "", "", ""}));
    EXPECT_EQ(w->Grid(kSell)->GetCurRow(), 0);
    const QString later = w->GetLabel(CComInquiryWnd::kTitleLabel)->text();
    EXPECT_NE(later, title);
    EXPECT_TRUE(later.endsWith(clock.GetTimeText())) << later.toStdString();
    w->show();
    SaveGrab(w->grab().toImage(), "outstanding-after-cancel.png");

    CancelStored(buy);
    Confirm(*w, 9002, 1001);
    EXPECT_EQ(Column(*w, kBuy, kNumber), (QStringList{"", "", "", ""}));
    EXPECT_EQ(Column(*w, kSell, kNumber)[0], "2002");

    CancelStored(sell2);
    Confirm(*w, 2075, 2002);
    EXPECT_EQ(w->GetDisplayState(), OutstandingOrdersInqW::kCriteriaShown);
    EXPECT_EQ(w->StatusLine(), "No Outstanding Orders");
    EXPECT_EQ(w->Engine(), nullptr);
    EXPECT_EQ(OutstandingOrdersInqW::CancelWatch().showingResults, false);
    SaveGrab(w->grab().toImage(), "outstanding-all-cancelled.png");
}

// What the screen shows of the list after a cancellation is what the list holds: every row that
// changed is painted again, whether the cancelled order was on the first, a middle or the last
// row. The screen is the window's picture as last painted; a fresh drawing of the list is what it
// should be.
TEST_F(OutstandingOrdersInqTest, TheScreenShowsTheListAfterACancellation) {
    std::vector<OrderTradeRecord> buys;
    for (int i = 0; i < 5; ++i)
        buys.push_back(Order(1001 + i, 1, 745000000 - i * 1000000));
    for (const OrderTradeRecord& o : buys)
        StoreOrders({o});
    auto w = OpenAndSubmit();
    ASSERT_EQ(w->GetDisplayState(), OutstandingOrdersInqW::kListShown);
    w->show();
    Deliver();
    CGGrid* grid = w->Grid(kBuy);
    QWidget* list = grid->viewport();
    ASSERT_EQ(OnScreen(list), Drawn(list));

    constexpr int kNumber = OutstandingOrdersInqW::kOrderNumberColumn;
    const struct {
        const char* where;
        int row;
        QStringList left;
    } cases[] = {{"first", 0, {"1002", "1003", "1004", "1005"}},
                 {"middle", 1, {"1002", "1004", "1005", ""}},
                 {"last", 2, {"1002", "1004", "", ""}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        grid->SelectRow(c.row);
        const double number = Column(*w, kBuy, kNumber)[c.row].toDouble();
        const auto order = std::find_if(buys.begin(), buys.end(), [&](const OrderTradeRecord& o) {
            return o.dOrderNumber == number;
        });
        ASSERT_NE(order, buys.end());
        CancelStored(*order);
        Confirm(*w, 2075, number);
        EXPECT_EQ(Column(*w, kBuy, kNumber), c.left);
        const QImage screen = OnScreen(list);
        SaveGrab(screen, (std::string("outstanding-after-delete-") + c.where + ".png").c_str());
        EXPECT_TRUE(screen == Drawn(list));
    }
}

TEST_F(OutstandingOrdersInqTest, TheReportsOfAPage) {
    StorePage();
    auto w = OpenAndSubmit();
    w->show();
    Deliver();
    ExpectExportGoldens<OutstandingOrdersInqW>(
        [&] { w->OnListCommand(OutstandingOrdersInqW::kCmdExport); }, "orders", "outstanding");
    // A column hidden from the menu is left out of the reports: the buy and sell user ids.
    const auto heading = [](const QString& text) {
        for (const QString& line : text.split(QStringLiteral("\r\n")))
            if (line.contains(QStringLiteral("Buy Order No."))) return line;
        return QString();
    };
    const QString all = heading(w->ClipboardText());
    w->OnListCommand(OutstandingOrdersInqW::kCmdFirstBuyColumn + 1);
    w->OnListCommand(OutstandingOrdersInqW::kCmdFirstSellColumn + 1);
    const QString shown = heading(w->ClipboardText());
    EXPECT_TRUE(all.contains(QStringLiteral("User")));
    EXPECT_FALSE(shown.contains(QStringLiteral("User"))) << shown.toStdString();
    EXPECT_EQ(shown.count(QLatin1Char('\t')), all.count(QLatin1Char('\t')) - 2);
    w->OnListCommand(OutstandingOrdersInqW::kCmdFirstBuyColumn + 1);
    w->OnListCommand(OutstandingOrdersInqW::kCmdFirstSellColumn + 1);

    w->OnListCommand(OutstandingOrdersInqW::kCmdCopy);
    QString clip = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(clip.startsWith(QString(47, ' ') + "OUTSTANDING  ORDER  REPORT\r\n"));
    EXPECT_EQ(clip.replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
              Golden("outstanding-clipboard.txt"));

    QWidget frame;
    CPrintView* view = CPrintView::Create(&frame, new QWidget(&frame));
    w->BuildPrintLines();
    EXPECT_EQ(view->Lines().join(QLatin1Char('\n')) + QLatin1Char('\n'),
              Golden("outstanding-print.txt"));
    delete view;

    // A file that cannot be opened is reported and nothing is left.
    const QString bad = QDir::currentPath() + "/none/orders.csv";
    OutstandingOrdersInqW::s_fnChooseExportFile = [&](QWidget*) { return bad; };
    w->OnListCommand(OutstandingOrdersInqW::kCmdExport);
    EXPECT_EQ(w->StatusLine(), "Unable to write the file " + bad);
    EXPECT_FALSE(QFile::exists(bad));
}

// The print commands fill a free print view with the report and preview it; while the view is
// busy they leave it alone.
TEST_F(OutstandingOrdersInqTest, PrintFillsOnlyAFreePrintView) {
    StorePage();
    auto w = OpenAndSubmit();
    w->show();
    Deliver();
    PdfPrinting printing(QDir::currentPath() + "/orders.pdf");
    QWidget frame;
    CPrintView* view = CPrintView::Create(&frame, new QWidget(&frame));
    w->OnListCommand(OutstandingOrdersInqW::kCmdPrintPreview);
    ASSERT_TRUE(view->IsPrinting());
    // The preview took the title, the footer and the column header; the body stays.
    const QStringList shown = view->Lines();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(Golden("outstanding-print.txt").contains(shown.join(QLatin1Char('\n'))));
    w->OnListCommand(OutstandingOrdersInqW::kCmdPrint);
    EXPECT_EQ(view->Lines(), shown);
    EXPECT_EQ(printing.dialogs, 0);
    view->ClosePreview();
    delete view;
}

TEST_F(OutstandingOrdersInqTest, TheCriteriaReadApartAtEveryScreenWidth) {
    auto w = Open();
    w->show();
    for (const float x : {1.0f, 1.28f, 2.0f})
        ExpectScopeRowApart(*w, x, OutstandingOrdersInqW::kMemberLabel,
                            OutstandingOrdersInqW::kMemberField, 6);
    SaveGrab(w->grab().toImage(), "outstanding-criteria-1600.png");
}

TEST_F(OutstandingOrdersInqTest, GrabOfTheResultList) {
    StorePage();
    auto w = OpenAndSubmit();
    w->resize(1024, 155);
    w->show();
    Deliver();
    SaveGrab(w->grab().toImage(), "outstanding-results.png");
    // The selected row is black on white, also once the keys have gone elsewhere.
    CGGrid* buys = w->Grid(kBuy);
    ASSERT_EQ(buys->GetCurRow(), 0);
    buys->clearFocus();
    ASSERT_FALSE(buys->hasFocus());
    const QImage rows = buys->viewport()->grab().toImage();
    const QRect row = buys->GetRowRect(0);
    EXPECT_EQ(rows.pixelColor(row.left() + 3, row.center().y()), QColor(Qt::white));
    EXPECT_NE(rows.pixelColor(row.left() + 3, buys->GetRowRect(1).center().y()), QColor(Qt::white));
    w->CloseView();
    w->ShowView(CComInquiryWnd::kOutstandingOrders, nullptr);
    w->show();
    Deliver();
    SaveGrab(w->grab().toImage(), "outstanding-criteria.png");
}

} // namespace
