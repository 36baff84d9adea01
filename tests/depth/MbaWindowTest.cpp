// The market-by-aggregate window: its criteria fields and checks, the requests it sends, and the
// replies and broadcasts it shows.

#include "controls/ControlNotify.h"
#include "depth/MBAWnd.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/VirtualKeys.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/Messages.h"
#include "tests/depth/MbpFixture.h"
#include "tests/platform/WinTestSupport.h"

#include <QLabel>
#include <QLineEdit>

#include <bit>

namespace {

using mbptest::Book;
using mbptest::Level;

constexpr int32_t kToken = 1001;
constexpr int kBuy = CMBAWnd::kBuyGridId, kSell = CMBAWnd::kSellGridId;

// A cumulative broadcast (7215, 7216) in wire order, buy parts only.
std::vector<uint8_t> CumBcast(int16_t code, int32_t token,
                              const std::vector<std::pair<int32_t, int32_t>>& parts) {
    std::vector<uint8_t> m(298);
    mbptest::Header(m, code);
    Wire::PutU32(m.data() + 40, uint32_t(token));
    Wire::PutU16(m.data() + 44, uint16_t(parts.size()));
    Wire::PutU32(m.data() + 54, uint32_t(parts.empty() ? 0 : parts[0].second));
    for (size_t n = 0; n < parts.size(); ++n) {
        uint8_t* p = m.data() + 58 + n * 48;
        Wire::PutU32(p, uint32_t(parts[n].first));
        Wire::PutU32(p + 4, uint32_t(parts[n].second));
        Wire::PutU32(p + 20, uint32_t(parts[n].second));
    }
    return m;
}

Book Depth(std::vector<Level> buy, std::vector<Level> sell) {
    Book b;
    b.token = kToken;
    for (int i = 0; i < 5; ++i) {
        b.buy[i] = i < int(buy.size()) ? buy[i] : Level{};
        b.sell[i] = i < int(sell.size()) ? sell[i] : Level{};
    }
    return b;
}

// An order window that records the keys the depth windows hand it.
class OrderStandIn : public CMDIChildView {
public:
    OrderStandIn() {
        m_nWindowKind = kWndOrder;
        CreateHandle();
        OnMessage(Msg::AggregateKey, [this](win::WPARAM w, win::LPARAM) {
            keys.push_back(int(w));
            return win::LRESULT(0);
        });
    }
    std::vector<int> keys;
};

class MbaWindowTest : public ReferenceDbFixture {
protected:
    void SetUp() override {
        ReferenceDbFixture::SetUp();
        ExchangeTime::SetClock([] { return qint64(1797309930000); });
        ExchangeTime::SetClockInputs({[] { return 0; }, [] { return QByteArray("10:15:30"); }});
        Store(Instrument(300, "FUTCUR"));
        Store(Instrument(1100, "OPTCUR"));
        ContractRecord future = Contract(kToken, "FUTCUR", "USDINR", Expiry(2031, 1, 29));
        future.contractValue = 100; // minimum lot
        future.regularLot = 50;
        future.priceRangeLow = 440000000;
        future.priceRangeHigh = 450000000;
        Store(future);
        gApp.m_Sessions[kMarketCD].m_bLoggedOn = 1;
        network.OnMessage(Msg::SendRequest, [this](win::WPARAM w, win::LPARAM l) {
            uint8_t* data = nullptr;
            gHandler.LockMessageBuffer(l, &data, CGlobalHandler::PoolBlock);
            requests.push_back(QByteArray(reinterpret_cast<char*>(data), win::HIWORD(w)));
            gHandler.FreeMessageBuffer(l, CGlobalHandler::PoolBlock);
            return 0;
        });
        network.CreateHandle();
        gHandler.SetInteractiveWindow(kMarketCD, &network);
        window = std::make_unique<win::Final<CMBAWnd>>();
        window->resize(800, 260);
        slot = gApp.m_WindowKinds.Register(kWndMBA, window.get());
        gApp.m_WindowKinds.SetFree(kWndMBA, slot, true);
        window->show();
        ASSERT_EQ(window->ShowView(0, nullptr), 1);
        Flush();
    }
    void TearDown() override {
        gApp.m_WindowKinds.Unregister(kWndMBA, slot);
        window.reset();
        gHandler.SetInteractiveWindow(kMarketCD, nullptr);
        gApp.m_Sessions[kMarketCD].m_bLoggedOn = 0;
        ExchangeTime::SetClockInputs({});
        ExchangeTime::SetClock({});
        ReferenceDbFixture::TearDown();
    }
    void Flush() { QCoreApplication::sendPostedEvents(); }

    // Names the future and chooses a view, as the user would before Enter.
    void Criteria(int view, const QString& figure = QString(), int side = 1) {
        window->SelectEditItem(CMBAWnd::kInstrumentField, QStringLiteral("FUTCUR"), 0, 0);
        window->SetFieldText(CMBAWnd::kSymbolField, QStringLiteral("USDINR"));
        window->SetFieldText(CMBAWnd::kExpiryField, QStringLiteral("29JAN2031"));
        window->SelectItem(CMBAWnd::kViewField, view);
        window->OnFieldChanged(CMBAWnd::kViewField);
        if (view >= MbaView::kUserCumValue) window->SelectItem(CMBAWnd::kSideField, side);
        const int field = view == MbaView::kUserCumQty     ? CMBAWnd::kCumQtyField
                          : view == MbaView::kUserCumValue ? CMBAWnd::kCumValueField
                                                           : CMBAWnd::kWapField;
        if (!figure.isEmpty()) window->SetFieldText(field, figure);
    }
    // A key typed in a criteria field, as the field reports it.
    void Key(int field, uint32_t code) {
        ctrl::NMGEDIT nm{};
        nm.idFrom = field;
        nm.code = code;
        win::SendMessage(window->GetSafeHwnd(), win::WM_NOTIFY, win::WPARAM(field),
                         reinterpret_cast<win::LPARAM>(&nm));
    }
    win::LRESULT Deliver(const std::vector<uint8_t>& m) {
        BlockDescriptor* block = gHandler.CopyToMessageBuffer(m.data(), int(m.size()));
        const win::WPARAM wParam = (win::WPARAM(uint16_t(m.size())) << 16) | win::WPARAM(kMarketCD);
        return window->OnMarketData(wParam, reinterpret_cast<win::LPARAM>(block));
    }
    QString Text(int grid, int row, int column) const {
        return window->Grid(grid)->GetItemText(row, column);
    }
    QString Status() const { return window->StatusText().trimmed(); }
    bool Enabled(int field) const { return window->GetInput(field)->isEnabled(); }

    wintest::Target network;
    std::vector<QByteArray> requests;
    std::unique_ptr<CMBAWnd> window;
    int slot = -1;
};

TEST_F(MbaWindowTest, OpensOnBestFiveAndSendsItsRequest) {
    // The market watch names nothing: the placeholders stay and the contract is refused.
    EXPECT_EQ(Status(), StringTable::LoadString(IDS_INQ_NOT_VALID_CONTRACT));
    EXPECT_TRUE(requests.empty());
    Criteria(MbaView::kBestFive);
    ASSERT_EQ(window->SendInquiry(), 1);
    Flush();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(Wire::GetI16(reinterpret_cast<const uint8_t*>(requests[0].constData()) + 10), 1020);
    EXPECT_EQ(window->CurrentView(), MbaView::kBestFive);
    EXPECT_EQ(window->Inquiry().GetToken(), kToken);
    EXPECT_EQ(Status(), QStringLiteral("Sending Message to host"));
    // The relay learns the request of the shown window and the broadcasts its view takes.
    DepthKit::DepthContract shown;
    ASSERT_TRUE(DepthKit::Find(window->GetSafeHwnd(), &shown));
    EXPECT_TRUE(shown.visible);
    EXPECT_EQ(shown.token, kToken);
    EXPECT_EQ(shown.bookType, 1);
    EXPECT_EQ(shown.aggregateMode, MbaView::kBestFive);
    Criteria(MbaView::kUserCumQty, QStringLiteral("250"));
    ASSERT_EQ(window->SendInquiry(), 1);
    ASSERT_TRUE(DepthKit::Find(window->GetSafeHwnd(), &shown));
    EXPECT_EQ(shown.aggregateMode, 0);
}

TEST_F(MbaWindowTest, ViewChoosesTheCriteriaFields) {
    struct Case {
        int view;
        bool side, quantity, value, wap;
    };
    const Case cases[] = {
        {MbaView::kBestFive, false, false, false, false},
        {MbaView::kStdCumQty, false, false, false, false},
        {MbaView::kStdCumValue, false, false, false, false},
        {MbaView::kUserCumValue, true, false, true, false},
        {MbaView::kUserCumQty, true, true, false, false},
        {MbaView::kUserWap, true, false, false, true},
    };
    // The side chosen last comes back with each user-defined view.
    window->SelectItem(CMBAWnd::kSideField, 2);
    window->OnFieldChanged(CMBAWnd::kSideField);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        window->SetFieldText(CMBAWnd::kCumQtyField, QStringLiteral("5"));
        window->SelectItem(CMBAWnd::kViewField, c.view);
        window->OnFieldChanged(CMBAWnd::kViewField);
        EXPECT_EQ(Enabled(CMBAWnd::kSideField), c.side);
        EXPECT_EQ(Enabled(CMBAWnd::kCumQtyField), c.quantity);
        EXPECT_EQ(Enabled(CMBAWnd::kCumValueField), c.value);
        EXPECT_EQ(Enabled(CMBAWnd::kWapField), c.wap);
        EXPECT_EQ(window->FieldText(CMBAWnd::kCumQtyField).isEmpty(), !c.quantity);
        if (c.side) {
            EXPECT_EQ(window->FieldText(CMBAWnd::kSideField), QStringLiteral("SELL"));
        }
        EXPECT_EQ(window->CurrentView(), CMBAWnd::kNoView);
    }
}

TEST_F(MbaWindowTest, ChecksQuantityAndWapBeforeSending) {
    struct Case {
        int view;
        const char* figure;
        int refusal; // 0: sent
    };
    const Case cases[] = {
        {MbaView::kUserCumQty, "250", 0},
        {MbaView::kUserCumQty, "260", IDS_ORDER_QUANTITY_NOT_LOT},
        {MbaView::kUserCumQty, "0", IDS_ORDER_QUANTITY_MISSING},
        {MbaView::kUserWap, "250", IDS_MBA_WAP_OVER_LIMIT},
        {MbaView::kUserWap, "43.5", IDS_MBA_WAP_OUT_OF_RANGE},
        {MbaView::kUserWap, "44.125", 0},
        {MbaView::kUserCumValue, "0", IDS_MBA_VALUE_MISSING},
        {MbaView::kUserCumValue, "1000", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.figure);
        requests.clear();
        Criteria(c.view, QString::fromLatin1(c.figure));
        const int sent = window->SendInquiry();
        Flush();
        EXPECT_EQ(sent, c.refusal == 0 ? 1 : 0);
        EXPECT_EQ(requests.size(), c.refusal == 0 ? 1u : 0u);
    }
    // The refusal reaches the status line through Enter.
    Criteria(MbaView::kUserCumQty, QStringLiteral("260"));
    Key(CMBAWnd::kCumQtyField, win::VK_RETURN);
    EXPECT_EQ(Status(), QStringLiteral("Quantity should be a multiple of Regular Lot."));
}

TEST_F(MbaWindowTest, ShowsLevelsAndKeepsThemCurrent) {
    Criteria(MbaView::kBestFive);
    ASSERT_EQ(window->SendInquiry(), 1);
    const auto five =
        Depth({{10, 441200000}, {30, 441300000}, {5, 441100000}, {5, 441000000}, {5, 440900000}},
              {{20, 441400000}});
    ASSERT_EQ(Deliver(mbptest::Reply(five)), 1);
    EXPECT_EQ(Text(kBuy, 1, 4), QStringLiteral("44.1300"));
    EXPECT_EQ(Text(kBuy, 1, 3), QStringLiteral("40"));
    EXPECT_EQ(Text(kBuy, 1, 2), QStringLiteral("44.1275"));
    EXPECT_EQ(Text(kBuy, 1, 1), QStringLiteral("1765100"));
    EXPECT_EQ(Text(kSell, 0, 0), QStringLiteral("44.1400"));
    EXPECT_EQ(Text(kBuy, 4, 3), QStringLiteral("55"));
    EXPECT_FALSE(window->Cleared());
    EXPECT_EQ(window->Grid(kBuy)->GetCurRow(), 0);

    // Three buy levels after five: rows 3 and 4 go blank. The WAP of row 1 fell: pair 2.
    const auto three = Depth({{10, 441200000}, {30, 441250000}, {5, 441100000}}, {{20, 441400000}});
    ASSERT_EQ(Deliver(mbptest::OnlyMbp({three})), 1);
    EXPECT_TRUE(Text(kBuy, 3, 3).isEmpty());
    EXPECT_TRUE(Text(kBuy, 4, 4).isEmpty());
    EXPECT_EQ(Text(kBuy, 1, 2), QStringLiteral("44.1238"));
    CGGrid* buy = window->Grid(kBuy);
    EXPECT_EQ(buy->GetItemPairBkColor(1, 2), win::RGB(0, 0, 255));
    EXPECT_EQ(buy->GetItemPairBkColor(0, 2), win::RGB(100, 150, 0));

    // In another view a 1021 is not shown.
    window->SelectItem(CMBAWnd::kViewField, MbaView::kStdCumQty);
    ASSERT_EQ(window->SendInquiry(), 1);
    EXPECT_EQ(Deliver(mbptest::Reply(five)), 0);
    EXPECT_TRUE(Text(kBuy, 0, 3).isEmpty());
}

TEST_F(MbaWindowTest, TypingStopsUpdatesAndBackspaceOnlyBlanks) {
    Criteria(MbaView::kStdCumQty);
    ASSERT_EQ(window->SendInquiry(), 1);
    const auto bcast = CumBcast(TransCode::AggregateBuyBcast, kToken, {{10, 441200000}});
    ASSERT_EQ(Deliver(bcast), 1);
    EXPECT_EQ(Text(kBuy, 0, 3), QStringLiteral("10"));

    // Backspace blanks the levels and shows the prompt; the request stays and fills them again.
    Key(CMBAWnd::kSymbolField, win::VK_BACK);
    EXPECT_TRUE(window->Cleared());
    EXPECT_TRUE(Text(kBuy, 0, 3).isEmpty());
    EXPECT_EQ(window->Inquiry().GetToken(), kToken);
    ASSERT_EQ(Deliver(bcast), 1);
    EXPECT_EQ(Text(kBuy, 0, 3), QStringLiteral("10"));

    // After a new request, one typed character ends it: nothing more of it is shown.
    ASSERT_EQ(window->SendInquiry(), 1);
    ASSERT_EQ(Deliver(bcast), 1);
    Key(CMBAWnd::kSymbolField, 'X');
    EXPECT_TRUE(Text(kBuy, 0, 3).isEmpty());
    EXPECT_EQ(window->CurrentView(), CMBAWnd::kNoView);
    Deliver(bcast);
    EXPECT_TRUE(Text(kBuy, 0, 3).isEmpty());
}

TEST_F(MbaWindowTest, HostRejectionsShowTheirText) {
    Criteria(MbaView::kStdCumQty);
    ASSERT_EQ(window->SendInquiry(), 1);
    struct Case {
        int16_t error;
        const char* text;
        bool shown;
    };
    const Case cases[] = {{17036, "MBA Inquiry is not allowed for selected contract.", false},
                          {17037, "Insufficient Records.", true},
                          {99, "Unknown Error.", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        std::vector<uint8_t> m = CumBcast(TransCode::AggregateStdCumQtyReply, kToken, {{7, 1}});
        m.resize(300);
        // The reply form: count at 46, levels at 60.
        std::fill(m.begin() + 44, m.end(), 0);
        Wire::PutU16(m.data() + 46, 1);
        Wire::PutU32(m.data() + 60, 7);
        MessageHeader h{};
        std::memcpy(&h, m.data(), sizeof h);
        h.errorCode = c.error;
        std::memcpy(m.data(), &h, sizeof h);
        window->Grid(kBuy)->SetItemText(0, 3, QString(), 0);
        Deliver(m);
        EXPECT_EQ(Status(), QString::fromLatin1(c.text));
        EXPECT_EQ(Text(kBuy, 0, 3) == QStringLiteral("7"), c.shown);
    }
}

TEST_F(MbaWindowTest, EscapeGoesToAVisibleOrderWindow) {
    auto order = std::make_unique<win::Final<OrderStandIn>>();
    const int orderSlot = gApp.m_WindowKinds.Register(kWndOrder, order.get());
    order->show();
    Key(CMBAWnd::kInstrumentField, win::VK_ESCAPE);
    EXPECT_EQ(order->keys, std::vector<int>{win::VK_ESCAPE});
    EXPECT_TRUE(window->isVisible());
    gApp.m_WindowKinds.Unregister(kWndOrder, orderSlot);
}

} // namespace
