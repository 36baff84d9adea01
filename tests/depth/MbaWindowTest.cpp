// The market-by-aggregate window: its criteria fields and checks, the requests it sends, and the
// replies and broadcasts it shows.

#include "controls/ControlNotify.h"
#include "depth/DepthKit.h"
#include "depth/MBAWnd.h"
#include "orders/PresetCodes.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/VirtualKeys.h"
#include "protocol/FieldText.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/Messages.h"
#include "services/OrderPreset.h"
#include "shell/HiddenComboBox.h"
#include "tests/controls/ControlsTestSupport.h"
#include "tests/depth/MbpFixture.h"
#include "tests/platform/WinTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <bit>

namespace {

using mbptest::Book;
using mbptest::Level;

constexpr int32_t kMbaWindowToken = 1001;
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

Book MbaWindowDepth(std::vector<Level> buy, std::vector<Level> sell) {
    Book b;
    b.token = kMbaWindowToken;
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
        ContractRecord future = Contract(kMbaWindowToken, "FUTCUR", "USDINR", Expiry(2031, 1, 29));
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
        CMBAWnd::s_fnOpenOrder = [this](const OrderPreset& p) { presets.push_back(p); };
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
        CMBAWnd::s_fnOpenOrder = {};
        DepthKit::g_fnChooseExportFile = {};
        gHandler.SetInteractiveWindow(kMarketCD, nullptr);
        gApp.m_Sessions[kMarketCD].m_bLoggedOn = 0;
        ExchangeTime::SetClockInputs({});
        ExchangeTime::SetClock({});
        ReferenceDbFixture::TearDown();
    }
    void Flush() { wintest::DeliverPosted(); }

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
    // A notification of a grid: a click on a row (LButtonDown and the like) or a key.
    win::LRESULT GridEvent(int grid, int code, int row = -1, int key = 0) {
        NMGRID nm{};
        nm.hdr.idFrom = win::UINT_PTR(grid);
        nm.hdr.code = win::UINT(code);
        nm.row = row;
        nm.extra = key;
        return win::SendMessage(window->GetSafeHwnd(), win::WM_NOTIFY, win::WPARAM(grid),
                                reinterpret_cast<win::LPARAM>(&nm));
    }
    // The best five prices of the future on show: buy levels of 10, 30 and 5, sell levels of 20
    // and 15.
    void ShowBestFive() {
        Criteria(MbaView::kBestFive);
        ASSERT_EQ(window->SendInquiry(), 1);
        ASSERT_EQ(Deliver(mbptest::Reply(
                      MbaWindowDepth({{10, 441200000}, {30, 441100000}, {5, 441000000}},
                                     {{20, 441400000}, {15, 441500000}}))),
                  1);
    }
    QString Status() const { return window->StatusText().trimmed(); }
    bool Enabled(int field) const { return window->GetInput(field)->isEnabled(); }

    wintest::Target network;
    std::vector<QByteArray> requests;
    std::vector<OrderPreset> presets;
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
    MessageHeader sent{};
    std::memcpy(&sent, requests[0].constData(), sizeof sent);
    EXPECT_EQ(sent.transCode, 1020);
    EXPECT_EQ(window->CurrentView(), MbaView::kBestFive);
    EXPECT_EQ(window->Inquiry().GetToken(), kMbaWindowToken);
    EXPECT_EQ(Status(), QStringLiteral("Sending Message to host"));
    // The relay learns the request of the shown window and the broadcasts its view takes.
    DepthKit::DepthContract shown;
    ASSERT_TRUE(DepthKit::Find(window->GetSafeHwnd(), &shown));
    EXPECT_TRUE(shown.visible);
    EXPECT_EQ(shown.token, kMbaWindowToken);
    EXPECT_EQ(shown.bookType, 1);
    EXPECT_EQ(shown.aggregateMode, MbaView::kBestFive);
    Criteria(MbaView::kUserCumQty, QStringLiteral("250"));
    ASSERT_EQ(window->SendInquiry(), 1);
    ASSERT_TRUE(DepthKit::Find(window->GetSafeHwnd(), &shown));
    EXPECT_EQ(shown.aggregateMode, 0);
}

TEST_F(MbaWindowTest, TheSymbolCompletesFromTheDerivativesSymbols) {
    win::Final<CHiddenComboBox> symbols(nullptr, true);
    symbols.AddString(QStringLiteral("EURINR"));
    symbols.AddString(QStringLiteral("USDINR"));
    gApp.m_pSecurityList[kMarketCD] = &symbols;
    gApp.m_WindowKinds.SetFree(kWndMBA, slot, true);
    ASSERT_EQ(window->ShowView(0, nullptr), 1);
    gApp.m_pSecurityList[kMarketCD] = nullptr;
    QWidget* symbol = window->GetInput(CMBAWnd::kSymbolField);
    window->SetFieldText(CMBAWnd::kSymbolField, QString());
    Type(symbol, QStringLiteral("EU"));
    EXPECT_EQ(window->FieldText(CMBAWnd::kSymbolField), QStringLiteral("EURINR"));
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
    const auto five = MbaWindowDepth(
        {{10, 441200000}, {30, 441300000}, {5, 441100000}, {5, 441000000}, {5, 440900000}},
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
    const auto three =
        MbaWindowDepth({{10, 441200000}, {30, 441250000}, {5, 441100000}}, {{20, 441400000}});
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
    const auto bcast = CumBcast(TransCode::AggregateBuyBcast, kMbaWindowToken, {{10, 441200000}});
    ASSERT_EQ(Deliver(bcast), 1);
    EXPECT_EQ(Text(kBuy, 0, 3), QStringLiteral("10"));

    // Backspace blanks the levels and shows the prompt; the request stays and fills them again.
    Key(CMBAWnd::kSymbolField, win::VK_BACK);
    EXPECT_TRUE(window->Cleared());
    EXPECT_TRUE(Text(kBuy, 0, 3).isEmpty());
    EXPECT_EQ(window->Inquiry().GetToken(), kMbaWindowToken);
    ASSERT_EQ(Deliver(bcast), 1);
    EXPECT_EQ(Text(kBuy, 0, 3), QStringLiteral("10"));
    // Figures shown again are blanked again by the next edit: none of the old request stays
    // frozen under the edited fields.
    Key(CMBAWnd::kSymbolField, 'X');
    EXPECT_TRUE(Text(kBuy, 0, 3).isEmpty());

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
        std::vector<uint8_t> m =
            CumBcast(TransCode::AggregateStdCumQtyReply, kMbaWindowToken, {{7, 1}});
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
    // Escape in a level grid as well.
    EXPECT_EQ(GridEvent(kSell, GridNotify::KeyDown, 0, win::VK_ESCAPE), 0);
    EXPECT_EQ(order->keys, (std::vector<int>{win::VK_ESCAPE, win::VK_ESCAPE}));
    EXPECT_TRUE(window->isVisible());
    gApp.m_WindowKinds.Unregister(kWndOrder, orderSlot);
    // Without an order window Escape in a grid closes the window: its slot is free again.
    GridEvent(kBuy, GridNotify::KeyDown, 0, win::VK_ESCAPE);
    EXPECT_EQ(gApp.m_WindowKinds.Slot(kWndMBA, slot).bFree, 1);
}

TEST_F(MbaWindowTest, ArrowsWalkTheFilledLevels) {
    ShowBestFive();
    struct Case {
        int fromGrid, fromRow, key, toGrid, toRow;
    };
    const Case cases[] = {
        {0, -1, win::VK_DOWN, kBuy, 0},    // no selection: the first buy level
        {kBuy, 1, win::VK_UP, kBuy, 0},    // up a level
        {kBuy, 1, win::VK_DOWN, kBuy, 2},  // down a level
        {kBuy, 2, win::VK_DOWN, kSell, 0}, // the last buy level goes on to the first sell level
        {kSell, 0, win::VK_UP, kBuy, 2},   // and back to the last buy level
        {kBuy, 0, win::VK_UP, kSell, 0},   // the first buy level goes up to the first sell level
        {kSell, 1, win::VK_DOWN, kBuy, 0}, // the last sell level goes round to the first buy
        {kBuy, 2, win::VK_RIGHT, kSell, 0}, {kSell, 1, win::VK_LEFT, kBuy, 0},
        {kBuy, 1, win::VK_LEFT, kBuy, 1}, // Left from the buy grid: nothing
    };
    CGGrid* buy = window->Grid(kBuy);
    CGGrid* sell = window->Grid(kSell);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fromGrid << "/" << c.fromRow << " key " << c.key);
        DepthKit::ClearSelection(buy);
        DepthKit::ClearSelection(sell);
        if (c.fromGrid) window->Grid(c.fromGrid)->SelectRow(c.fromRow);
        // The grid does not move its own row after the window's move.
        EXPECT_EQ(GridEvent(c.fromGrid ? c.fromGrid : kBuy, GridNotify::KeyDown, c.fromRow, c.key),
                  0);
        EXPECT_EQ(buy->GetCurRow(), c.toGrid == kBuy ? c.toRow : -1);
        EXPECT_EQ(sell->GetCurRow(), c.toGrid == kSell ? c.toRow : -1);
    }

    // With no sell level: Right and Down from the last buy level do nothing.
    Deliver(mbptest::Reply(MbaWindowDepth({{10, 441200000}, {30, 441100000}, {5, 441000000}}, {})));
    for (const int key : {win::VK_RIGHT, win::VK_DOWN}) {
        buy->SelectRow(2);
        GridEvent(kBuy, GridNotify::KeyDown, 2, key);
        EXPECT_EQ(buy->GetCurRow(), 2);
        EXPECT_EQ(sell->GetCurRow(), -1);
    }
    // Tab in the buy grid goes on to the first sell level, not along the focus chain.
    wintest::PressAndRelease(buy, Qt::Key_Tab);
    EXPECT_EQ(buy->GetCurRow(), -1);
    EXPECT_EQ(sell->GetCurRow(), 0);
    // Tab on from the last enabled field reaches the first buy level; from a field with enabled
    // fields after it the base moves the focus.
    DepthKit::ClearSelection(buy);
    EXPECT_EQ(window->OnTabFromField(CMBAWnd::kViewField), 1);
    EXPECT_EQ(buy->GetCurRow(), 0);
    EXPECT_EQ(window->OnTabFromField(CMBAWnd::kSymbolField), 0);
}

TEST_F(MbaWindowTest, ALevelOpensAnOrderOfItsPriceAndTheQuantityUpToIt) {
    ShowBestFive();
    // A click on buy row 2: a sell order at its price for the 45 of rows 0 to 2.
    GridEvent(kBuy, GridNotify::LButtonDown, 2);
    EXPECT_EQ(window->Grid(kBuy)->GetCurRow(), 2);
    EXPECT_EQ(window->Grid(kSell)->GetCurRow(), -1);
    GridEvent(kSell, GridNotify::LDblClk, 1);
    GridEvent(kBuy, GridNotify::LButtonDown, 4); // no level there: no order
    ASSERT_EQ(presets.size(), 2u);
    const OrderPreset& sell = presets[0];
    EXPECT_EQ(sell.side, PresetSide::kSell);
    EXPECT_EQ(sell.operation, PresetOp::kOrderEntry);
    EXPECT_EQ(sell.source, PresetSource::kMarketByAggregateToo);
    EXPECT_EQ(sell.origin, 1);
    EXPECT_EQ(FieldString(sell.price), QStringLiteral("44.1000"));
    EXPECT_EQ(FieldString(sell.quantity), QStringLiteral("45"));
    EXPECT_EQ(FieldString(sell.instrument), QStringLiteral("FUTCUR"));
    EXPECT_EQ(FieldString(sell.symbol), QStringLiteral("USDINR"));
    EXPECT_EQ(FieldString(sell.expiry), QStringLiteral("29JAN2031"));
    const OrderPreset& buy = presets[1];
    EXPECT_EQ(buy.side, PresetSide::kBuy);
    EXPECT_EQ(buy.origin, -1);
    EXPECT_EQ(FieldString(buy.price), QStringLiteral("44.1500"));
    EXPECT_EQ(FieldString(buy.quantity), QStringLiteral("35"));

    // The main frame's order defaults: the selected level (buy row 4 now, which is empty), else
    // the first.
    OrderPreset defaults{};
    defaults.side = PresetSide::kSell;
    EXPECT_EQ(window->GetOrderDefaults(&defaults), 0);
    defaults.side = PresetSide::kBuy;
    EXPECT_EQ(window->GetOrderDefaults(&defaults), 1);
    EXPECT_EQ(defaults.source, PresetSource::kMarketByAggregate);
    EXPECT_EQ(FieldString(defaults.price), QStringLiteral("44.1400"));
    EXPECT_EQ(FieldString(defaults.quantity), QStringLiteral("20"));
    EXPECT_EQ(FieldString(defaults.symbol), QStringLiteral("USDINR"));

    // Backspace in the symbol leaves the request in force, and its broadcast refills the levels:
    // an order from them is for the request's contract, not the half-typed one.
    window->SetFieldText(CMBAWnd::kSymbolField, QStringLiteral("USDIN"));
    Key(CMBAWnd::kSymbolField, win::VK_BACK);
    ASSERT_EQ(Deliver(mbptest::OnlyMbp({MbaWindowDepth({{10, 441200000}}, {})})), 1);
    presets.clear();
    GridEvent(kBuy, GridNotify::LButtonDown, 0);
    ASSERT_EQ(presets.size(), 1u);
    EXPECT_EQ(FieldString(presets[0].symbol), QStringLiteral("USDINR"));
    EXPECT_EQ(FieldString(presets[0].quantity), QStringLiteral("10"));
}

TEST_F(MbaWindowTest, TheReportOnTheClipboardAndInFiles) {
    ShowBestFive();
    window->DoCommand(CMBAWnd::kCopy);
    const QStringList clip =
        QApplication::clipboard()->text().split(QStringLiteral("\r\n"), Qt::KeepEmptyParts);
    const QString blanks(47, QLatin1Char(' '));
    ASSERT_GE(clip.size(), 10);
    EXPECT_EQ(clip[0], blanks + QStringLiteral("MARKET  BY  AGGREGATE REPORT"));
    EXPECT_EQ(clip[2], QStringLiteral("Instrument: FUTCUR\tSymbol: USDINR\tExpiry: 29JAN2031\t"
                                      "Strike: \tOpt. Type: \t"));
    EXPECT_EQ(clip[4], QStringLiteral("MBA View: BEST FIVE PRICES\t"));
    EXPECT_EQ(clip[6], QStringLiteral("Mid Price: 44.1300"));
    // The heading pair of lines, then a level each: buy half, " \t ", sell half.
    EXPECT_TRUE(clip[8].startsWith(QStringLiteral("Impact Cost %\t ")));
    EXPECT_TRUE(clip[8].contains(QStringLiteral("Buy Price \t Sell Price")));
    // Columns and sides parted alike: four columns a side and the join between them.
    EXPECT_EQ(clip[10].count(QStringLiteral("\t ")), 9);
    EXPECT_TRUE(clip[10].contains(QRegularExpression(QStringLiteral("44\\.1200 +\t +44\\.1400"))))
        << clip[10].toStdString();
    EXPECT_EQ(clip[clip.size() - 2],
              blanks + QStringLiteral("End of MARKET  BY  AGGREGATE  REPORT"));

    // Files: the text form pads columns with 7 blanks and parts the sides with a bar, the
    // comma form uses "      ," for both; the title and end line take their other blanks.
    QTemporaryDir dir;
    for (const char* name : {"MBADataExport.TXT", "MBADataExport.csv"}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QLatin1String(name));
        DepthKit::g_fnChooseExportFile = [&](QWidget*, const QString& proposed, const QString&,
                                             const QString&) {
            EXPECT_EQ(proposed, QStringLiteral("MBADataExport"));
            return path;
        };
        window->DoCommand(CMBAWnd::kExport);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"));
        ASSERT_GE(lines.size(), 12);
        EXPECT_EQ(lines[0], blanks + QStringLiteral("MARKET  BY  AGGREGATE  REPORT"));
        const bool text = path.endsWith(QLatin1String("TXT"));
        const QString& level = lines[10];
        if (text) {
            const QStringList sides = level.split(QStringLiteral("      |      "));
            ASSERT_EQ(sides.size(), 2) << level.toStdString();
            EXPECT_TRUE(
                sides[0].contains(QRegularExpression(QStringLiteral("10 {8,}44\\.1200 +$"))))
                << level.toStdString();
            EXPECT_TRUE(sides[1].trimmed().startsWith(QStringLiteral("44.1400")));
            EXPECT_FALSE(level.contains(QLatin1Char(',')));
        } else {
            EXPECT_EQ(level.count(QStringLiteral("      ,")), 9) << level.toStdString();
        }
        EXPECT_EQ(lines[lines.size() - 2],
                  blanks + QStringLiteral("End of MARKET  BY  AGGREGATE REPORT"));
    }
}

TEST_F(MbaWindowTest, MenuCommandsAndTheSavedState) {
    CGGrid* buy = window->Grid(kBuy);
    CGGrid* sell = window->Grid(kSell);
    window->SetDefaultPlacement();
    // With W = 800 the grids part the window between x 396 and 401.
    EXPECT_EQ(buy->geometry().left(), 4);
    EXPECT_EQ(buy->geometry().right(), 396);
    EXPECT_EQ(sell->geometry().left(), 401);
    EXPECT_EQ(sell->geometry().right(), 793);
    const QRect made = buy->geometry();
    // On this narrow screen the five columns share each grid's width: the buy price, the last
    // column of the buy grid, stays in view beside the sell price.
    window->show();
    EXPECT_LE(5 * buy->GetColumnWidth(4), buy->viewport()->width());
    EXPECT_LE(5 * sell->GetColumnWidth(0), sell->viewport()->width());

    // Headers off moves each grid 15 pixels down; on again restores its place.
    window->DoCommand(CMBAWnd::kToggleHeaders);
    EXPECT_FALSE(buy->IsHeaderVisible());
    EXPECT_EQ(buy->geometry().top(), made.top() + 15);
    auto menu = window->BuildContextMenu();
    QStringList texts;
    for (const QAction* a : menu->actions())
        texts << a->text();
    EXPECT_EQ(texts,
              (QStringList{"System Config&uration", "Disable &HighLight", "", "Show &Grid Lines",
                           "Show &Header", "Show &Caption", "", "&Export", "&Copy"}));
    window->DoCommand(CMBAWnd::kToggleHeaders);
    EXPECT_TRUE(buy->IsHeaderVisible());
    EXPECT_EQ(buy->geometry(), made);

    // The saved state: headers shown, grid lines off, two empty texts.
    const QByteArray state = window->GetThemeState();
    EXPECT_EQ(state, QByteArray("\x01\0\0\0\x01\0\0\0\0\0\0\0\0\0", 14));
    // A state with grid lines on turns them on; highlighting keeps the window's own setting.
    window->DoCommand(CMBAWnd::kToggleHighlight);
    EXPECT_EQ(window->Highlight(), 0);
    QByteArray lined = state;
    lined[8] = 1;
    window->ApplyThemeState(&lined);
    EXPECT_EQ(window->GridLines(), 1);
    EXPECT_TRUE(buy->GetHorzGridLines());
    EXPECT_TRUE(sell->GetVertGridLines());
    EXPECT_EQ(window->Highlight(), 0);
    // Highlighting off: a colour change leaves a fallen value in the normal colours.
    win::SendMessage(window->GetSafeHwnd(), Msg::ColoursChanged, 0, 0);
    win::COLORREF text = 0, back = 0;
    buy->GetColorPair(text, back, 2);
    EXPECT_EQ(back, win::RGB(100, 150, 0));
}

} // namespace
