// The spread market-by-price window: the reply and the broadcast of its legs in either order,
// its depth and status, spread orders from it, its print and its layout value.

#include "tests/depth/MbpFixture.h"

#include "depth/SpdMBPDetails.h"
#include "orders/PresetCodes.h"
#include "shell/AppSettings.h"
#include "shell/MDIChild.h"
#include "shell/WindowCreator.h"
#include "tests/localdb/HandlerContracts.h"
#include "tests/orders/OrderStage.h"
#include "tests/printing/PrintTestSupport.h"
#include "tests/support/ScreenGrab.h"
#include "tests/support/SourceTree.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>

namespace {

using namespace mbptest;

// Drives a spread market-by-price window with two legs through its messages, the orders opened
// from it, its report lines and its saved layout. Spread builds a record in host order and swaps
// it to wire order, Send hands it to the window, and Cell and LabelText read back the outcome. The
// first fixture makes the window itself and must give it its legs before a message can match;
// orders it opens are caught in a list through a static callback. The second fixture lets the
// window creator make the window inside a frame and checks geometry, titles and keys at two scale
// factors.
constexpr int32_t kLegA = 2001, kLegB = 2002;

// Makes a futures leg: a strike of -1 and option type XX mean it has neither. Tests that need an
// option overwrite those two fields afterwards.
ContractCriteria Leg(int32_t token, const char* instrument, const char* expiry) {
    ContractCriteria c{};
    c.token = token;
    c.marketType[0] = 'N';
    SetFieldText(c.instrumentName, instrument);
    SetFieldText(c.symbol, "SPDUSD");
    SetFieldText(c.expiry, expiry);
    SetFieldText(c.strike, "-1");
    SetFieldText(c.optionType, "XX");
    return c;
}

// A spread message of the tokens, in wire order.
std::vector<uint8_t> Spread(int16_t code, int32_t first, int32_t second,
                            std::vector<SpreadMbpLevel> buy, std::vector<SpreadMbpLevel> sell,
                            int16_t error = 0) {
    // Zeroed first, so levels that are not passed stay empty and show as blank rows.
    SpreadMbpMessage m{};
    m.header.transCode = code;
    m.header.errorCode = error;
    m.header.length = int16_t(sizeof m);
    m.leg1Token = first;
    m.leg2Token = second;
    // A recognisable value that lets a test see whether the window kept this field (77) or cleared
    // it (0).
    m.value52 = 77;
    m.value56 = 1200; // traded quantity
    // The caller must not pass more levels than the record's arrays hold.
    for (size_t i = 0; i < buy.size(); ++i)
        m.buy[i] = buy[i];
    for (size_t i = 0; i < sell.size(); ++i)
        m.sell[i] = sell[i];
    m.totalBuyQuantity = 30;
    m.totalSellQuantity = 40;
    // In units of 1e-7, the first three appear as Open 1.00, High 2.00 and Low 0.50.
    m.priceDifferences[0] = 10000000;
    m.priceDifferences[1] = 20000000;
    m.priceDifferences[2] = 5000000;
    m.priceDifferences[3] = 15000000;
    std::vector<uint8_t> bytes(sizeof m);
    std::memcpy(bytes.data(), &m, sizeof m);
    // The swap works on the finished bytes, so everything above can be filled in host order.
    SwapSpreadMbpRecord(bytes);
    return bytes;
}

// Holds the window directly, without a frame. It starts out shown, with two futures legs, an empty
// depth and a status text in place of the totals.
class SpdMbpTest : public MbpFixture {
protected:
    HandlerContracts handlerContracts; // the contracts entered, given back at the end
    void SetUp() override {
        MbpFixture::SetUp();
        // With two decimals for the symbol, 15000000 is displayed as 1.50.
        handlerContracts.AddContractDecimals(kLegA, "SPDUSD", 2);
        // The callback is static and captures this fixture, so it has to be cleared again in
        // TearDown.
        CSpdMBPDetails::s_fnOpenOrder = [this](const OrderPreset& p) { presets.push_back(p); };
        spread = std::make_unique<win::Final<CSpdMBPDetails>>();
        spread->resize(650, 180);
        slot = gApp.m_WindowKinds.Register(kWndSpdMBPDetails, spread.get());
        legs[0] = Leg(kLegA, "FUTCUR", "29JAN2031");
        legs[1] = Leg(kLegB, "FUTCUR", "26FEB2031");
        spread->SetLegs(legs);
        // The depth is cleared and the status set before ShowView, so the first display already
        // shows the empty state.
        spread->ClearSpreadMbp();
        spread->SetStatusMessage("No spread MBP found for this combination", 1);
        spread->show();
        spread->ShowView(0, nullptr);
    }
    // The window is unregistered while it still exists, then destroyed. The callback goes next,
    // since it points into this fixture, and the base is torn down last.
    void TearDown() override {
        gApp.m_WindowKinds.Unregister(kWndSpdMBPDetails, slot);
        spread.reset();
        CSpdMBPDetails::s_fnOpenOrder = {};
        MbpFixture::TearDown();
    }
    // Returns the window's own answer: 1 when it took the message, 0 when it dropped it.
    win::LRESULT Send(const std::vector<uint8_t>& m) {
        const PooledMessage p = Pool(m);
        return spread->OnMarketData(p.wParam, p.block);
    }
    QString Cell(int grid, int row, int column) const {
        return spread->Grid(grid)->GetItemText(row, column);
    }
    // The parameter is a label number and hides the member of the same name, which is the window's
    // registration slot.
    QString LabelText(int slot) const { return spread->Label(slot)->text(); }
    // Turns a field into a std::string so that a failed comparison prints readable text.
    static std::string Field(QByteArrayView text) { return text.toByteArray().toStdString(); }

    std::unique_ptr<CSpdMBPDetails> spread;
    ContractCriteria legs[2];
    int slot = -1;
    std::vector<OrderPreset> presets;
};

TEST_F(SpdMbpTest, RepliesAndBroadcastsOfTheLegsInEitherOrder) {
    // Each level is given as orders, quantity and price difference: {2, 10, 15000000} is two
    // orders for 10 at 1.50.
    const std::vector<SpreadMbpLevel> buy = {{2, 10, 15000000}, {1, 20, 12500000}};
    const std::vector<SpreadMbpLevel> sell = {{3, 30, 17500000}};
    // The reply's buy differences are negated; a broadcast's are shown as sent.
    ASSERT_EQ(Send(Spread(TransCode::SpreadMarketByPriceReply, kLegA, kLegB, buy, sell)), 1);
    EXPECT_EQ(Cell(CSpdMBPDetails::kBuyGrid, 0, 2), QStringLiteral("-1.50"));
    EXPECT_EQ(Cell(CSpdMBPDetails::kSellGrid, 0, 0), QStringLiteral("1.75"));
    EXPECT_EQ(spread->View().value12, 77);
    // The legs are swapped here and the message is still taken. The sign change from -1.50 to 1.50
    // comes from the message type, not from the order of the legs.
    ASSERT_EQ(Send(Spread(TransCode::SpreadMbpBcast, kLegB, kLegA, buy, sell)), 1);
    EXPECT_EQ(Cell(CSpdMBPDetails::kBuyGrid, 0, 2), QStringLiteral("1.50"));
    EXPECT_EQ(Cell(CSpdMBPDetails::kBuyGrid, 0, 0), QStringLiteral("2"));
    EXPECT_EQ(Cell(CSpdMBPDetails::kBuyGrid, 1, 1), QStringLiteral("20"));
    EXPECT_EQ(Cell(CSpdMBPDetails::kSellGrid, 0, 2), QStringLiteral("3"));
    EXPECT_EQ(spread->View().value12, 0); // cleared for a broadcast
    for (int row = 2; row < 5; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(Cell(CSpdMBPDetails::kBuyGrid, row, column), QString()) << row << column;
    EXPECT_EQ(LabelText(22), QStringLiteral("Open PD   1.00"));
    EXPECT_EQ(LabelText(23), QStringLiteral("Low PD   0.50"));
    EXPECT_EQ(LabelText(24), QStringLiteral("High PD   2.00"));
    EXPECT_EQ(LabelText(26), QStringLiteral("TTQ  1200"));
    EXPECT_EQ(LabelText(17), QStringLiteral("30"));
    // Label 19 holds the status text and shares its place with the totals: one is hidden while the
    // other shows.
    EXPECT_TRUE(spread->Label(19)->isHidden());
    EXPECT_FALSE(spread->Label(17)->isHidden());

    // Another pair of legs, a short message or another market: dropped.
    EXPECT_EQ(Send(Spread(TransCode::SpreadMbpBcast, kLegA, 9999, {{1, 1, 1}}, {})), 0);
    std::vector<uint8_t> shortMessage = Spread(TransCode::SpreadMbpBcast, kLegA, kLegB, {}, {});
    // The legs match, so the cut to 150 bytes is the only reason for dropping this message.
    shortMessage.resize(150);
    EXPECT_EQ(Send(shortMessage), 0);
    EXPECT_EQ(Cell(CSpdMBPDetails::kBuyGrid, 0, 2), QStringLiteral("1.50"));

    // An error: the status text in place of the totals, the depth kept.
    ASSERT_EQ(Send(Spread(TransCode::SpreadMbpBcast, kLegA, kLegB, {}, {}, 16388)), 1);
    EXPECT_EQ(LabelText(19), QStringLiteral("Error in receiving broadcast"));
    EXPECT_TRUE(spread->Label(17)->isHidden());
    EXPECT_EQ(Cell(CSpdMBPDetails::kBuyGrid, 0, 2), QStringLiteral("1.50"));

    spread->hide();
    // The legs match again, but a hidden window takes nothing.
    EXPECT_EQ(Send(Spread(TransCode::SpreadMbpBcast, kLegA, kLegB, {{9, 9, 9}}, {})), 0);
}

// The screen shows the levels of a reply as the window holds them: its grids paint their cells
// only when asked, and every message the window takes asks them.
TEST_F(SpdMbpTest, TheScreenShowsTheLevelsOfAReply) {
    QWidget* buy = spread->Grid(CSpdMBPDetails::kBuyGrid)->viewport();
    // The two images must agree before the message, so that a difference afterwards can only come
    // from the message.
    ASSERT_EQ(OnScreen(buy), Drawn(buy));
    ASSERT_EQ(
        Send(Spread(TransCode::SpreadMarketByPriceReply, kLegA, kLegB, {{1, 1000, 1000000}}, {})),
        1);
    // The held value is checked before the picture, which tells a missing repaint apart from a
    // level that never arrived.
    EXPECT_EQ(Cell(CSpdMBPDetails::kBuyGrid, 0, 1), QStringLiteral("1000"));
    const QImage screen = OnScreen(buy);
    SaveGrab(screen, "spread-mbp-reply-on-screen.png");
    EXPECT_TRUE(screen == Drawn(buy));
}

TEST_F(SpdMbpTest, StatusTextsAreCutAt75Characters) {
    // 75 characters are the longest text kept whole; the 77 of the longer one lose their last two.
    const std::string exact(75, 'x'), longer = exact + "yz";
    spread->SetStatusMessage(exact.c_str(), 1);
    // The label is read only after Refresh, which brings the stored status text to the screen.
    spread->Refresh();
    EXPECT_EQ(LabelText(19).size(), 75);
    spread->SetStatusMessage(longer.c_str(), 1);
    spread->Refresh();
    EXPECT_EQ(LabelText(19).toStdString(), exact);
}

TEST_F(SpdMbpTest, SpreadOrdersFromTheDepth) {
    // The keyboard's buy on an empty depth: quantity 1 and the price left to the dealer.
    OrderPreset keyed{};
    keyed.side = PresetSide::kBuy;
    keyed.origin = PresetSide::kSpreadBuy;
    EXPECT_EQ(spread->GetOrderDefaults(&keyed), 1);
    // One call opens exactly one order. ASSERT ends the test here if the list is empty, since the
    // lines below read its first element.
    ASSERT_EQ(presets.size(), 1u);
    EXPECT_EQ(presets[0].operation, PresetOp::kSpreadOrder);
    EXPECT_EQ(presets[0].source, 4);
    EXPECT_EQ(Field(FieldText(presets[0].quantity)), "1");
    EXPECT_EQ(Field(FieldText(presets[0].price)), "PRICE DIFF");
    EXPECT_EQ(Field(FieldText(presets[0].leg2Expiry)), "26FEB2031");
    EXPECT_EQ(Field(FieldText(presets[0].bookType)), "N");

    // A click on an empty row opens nothing; on a filled one the levels up to it are summed.
    presets.clear();
    ASSERT_EQ(Send(Spread(TransCode::SpreadMbpBcast, kLegA, kLegB,
                          {{2, 10, 15000000}, {1, 20, 12500000}}, {})),
              1);
    // Builds the notification the grid would send for a left button press and gives it straight to
    // the window. Rows count from zero.
    const auto click = [this](int row) {
        NMGRID nm{};
        nm.hdr.idFrom = CSpdMBPDetails::kBuyGrid;
        nm.hdr.code = GridNotify::LButtonDown;
        nm.row = row;
        spread->OnGridNotify(reinterpret_cast<win::LPARAM>(&nm));
    };
    // Only rows 0 and 1 are filled, so row 3 has no level to trade against.
    click(3);
    EXPECT_TRUE(presets.empty());
    // Row 1 takes the quantities of rows 0 and 1, 10 + 20 = 30, with the price difference of the
    // clicked row, 1.25. A click on the buy side opens a sell, because the order trades against
    // the buyers shown.
    click(1);
    ASSERT_EQ(presets.size(), 1u);
    EXPECT_EQ(presets[0].side, PresetSide::kSell);
    EXPECT_EQ(presets[0].origin, PresetSide::kSpreadSell);
    EXPECT_EQ(Field(FieldText(presets[0].quantity)), "30");
    EXPECT_EQ(Field(FieldText(presets[0].price)), "1.25");
}

// A futures leg hides its strike and option type; what an option leg showed there before is
// neither shown nor printed.
TEST_F(SpdMbpTest, HiddenLabelsKeepNoPreviousContract) {
    ContractCriteria options[2] = {Leg(kLegA, "OPTCUR", "29JAN2031"),
                                   Leg(kLegB, "OPTCUR", "26FEB2031")};
    SetFieldText(options[0].strike, "74.5");
    SetFieldText(options[0].optionType, "CE");
    // The option legs are shown first to put 74.5 into a label that the futures legs then hide.
    // Without this step there would be no old text to find.
    spread->SetLegs(options);
    spread->ShowView(0, nullptr);
    EXPECT_EQ(LabelText(4), QStringLiteral("74.5"));
    spread->SetLegs(legs);
    spread->ShowView(0, nullptr);
    EXPECT_TRUE(spread->Label(4)->isHidden());
    EXPECT_TRUE(spread->Label(5)->isHidden());
    const QStringList lines = spread->ReportLines();
    // Guards the reads of lines[0] and lines[2] below.
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("Spread Market By Price"));
    EXPECT_FALSE(lines[2].contains(QStringLiteral("74.5"))) << lines[2].toStdString();
    EXPECT_FALSE(lines[2].contains(QStringLiteral("CE"))) << lines[2].toStdString();
    EXPECT_TRUE(lines[2].contains(QStringLiteral("26FEB2031")));
}

TEST_F(SpdMbpTest, LayoutValueAndPrint) {
    ASSERT_EQ(spread->SaveLayout(2), 1);
    QString value;
    // Only the presence of the value is checked: saving under number 2 must have written SMBP-2.
    EXPECT_EQ(CAppSettings().ReadCurrentUserValue(QStringLiteral("SMBP-2"), value), 1);
    EXPECT_EQ(spread->GetWindowId(), 8001);

    ASSERT_EQ(Send(Spread(TransCode::SpreadMbpBcast, kLegA, kLegB, {{2, 10, 15000000}},
                          {{3, 30, 17500000}})),
              1);
    const QStringList lines = spread->ReportLines();
    // 23 spaces and the three letters of BUY make up the 26 characters compared.
    EXPECT_EQ(lines[3].left(26), QString(23, QLatin1Char(' ')) + QStringLiteral("BUY"));
    EXPECT_TRUE(lines[3].endsWith(QStringLiteral("TIME:10:15:30"))) << lines[3].toStdString();
    EXPECT_TRUE(lines.last().contains(QStringLiteral("Total Buy")));
    // Some line must hold both sides of a level, 1.50 and 1.75, with the separator between
    // columns. Finding the two prices on different lines is not enough.
    bool depth = false;
    for (const QString& line : lines)
        depth = depth ||
                (line.contains(QStringLiteral("1.50")) &&
                 line.contains(QStringLiteral("\t\t|\t")) && line.contains(QStringLiteral("1.75")));
    EXPECT_TRUE(depth);
}

} // namespace

namespace {

// The window after a broadcast of its legs (saved under $ZOVA_GRAB_DIR when it is set).
TEST_F(SpdMbpTest, AGrabOfTheFilledWindow) {
    ASSERT_EQ(
        Send(Spread(TransCode::SpreadMbpBcast, kLegA, kLegB, {{2, 10, 15000000}, {1, 20, 12500000}},
                    {{3, 30, 17500000}, {1, 5, 18000000}, {4, 25, 18500000}})),
        1);
    // Pending events are handled first so the grab shows the window after the broadcast. Only an
    // empty picture fails the test.
    QCoreApplication::processEvents();
    const QImage image = spread->grab().toImage();
    ASSERT_FALSE(image.isNull());
    SaveGrab(image, "spread-mbp-window.png");
}

} // namespace

namespace {

// The window as its creator makes it, at its default size, on screens of factor 1 and 2.
class SpdMbpFrameTest : public MbpFixture {
protected:
    void SetUp() override {
        MbpFixture::SetUp();
        handlerContracts.AddContractDecimals(kLegA, "SPDUSD", 2);
        // The registered class is global, so the previous one is remembered and put back in
        // TearDown.
        previousClass = CWindowCreator::GetViewClass(kWndSpdMBPDetails);
        CWindowCreator::SetViewClass(kWndSpdMBPDetails, &CSpdMBPDetails::kClass);
        main.area.resize(1600, 900);
        main.area.show();
        // The area is made the active window because a widget inside it can only hold the keyboard
        // focus then, and the test asks for the focus widget.
        QApplication::setActiveWindow(&main.area);
        gApp.m_pMainFrame = &main;
    }
    void TearDown() override {
        // Removes frames left behind when an assertion ended the test early. subWindowList returns
        // a list of its own, so deleting frames does not disturb the loop.
        for (QMdiSubWindow* frame : main.area.subWindowList())
            delete frame;
        // The pointer refers to a member of this fixture and the scale factor is global; neither
        // may remain set for the next test.
        gApp.m_pMainFrame = nullptr;
        gApp.m_fXFactor = 1.0f;
        CWindowCreator::SetViewClass(kWndSpdMBPDetails, previousClass);
        MbpFixture::TearDown();
    }
    HandlerContracts handlerContracts;
    const ViewClass* previousClass = nullptr;
    win::Final<OrdersMain> main;
};

TEST_F(SpdMbpFrameTest, TheDefaultSizeShowsBothLegsBothSidesAndTheTotals) {
    for (const float factor : {1.0f, 2.0f}) {
        SCOPED_TRACE(factor);
        // The factor must be in place before the creator runs, since the default size is what is
        // being tested.
        gApp.m_fXFactor = factor;
        CMDIChild* frame = CWindowCreator().CreateSpreadMBPWindow(1);
        ASSERT_NE(frame, nullptr);
        // Gives null if the creator made a view of another class, which the next line catches.
        auto* spread = dynamic_cast<CSpdMBPDetails*>(frame->GetView());
        ASSERT_NE(spread, nullptr);
        const ContractCriteria legs[2] = {Leg(kLegA, "FUTCUR", "29JAN2031"),
                                          Leg(kLegB, "FUTCUR", "26FEB2031")};
        spread->SetLegs(legs);
        spread->ClearSpreadMbp();
        spread->SetStatusMessage(nullptr, 0);
        spread->ShowView(0, nullptr);
        const PooledMessage m =
            Pool(Spread(TransCode::SpreadMbpBcast, kLegA, kLegB, {{2, 10, 15000000}},
                        {{3, 30, 17500000}, {1, 5, 18000000}}));
        ASSERT_EQ(spread->OnMarketData(m.wParam, m.block), 1);
        // Lets outstanding layout and paint events run before any geometry is measured.
        QCoreApplication::processEvents();

        // Every label the window shows and both grids lie inside its client area.
        const QRect client = spread->rect();
        // Labels 4 and 5 are absent because a futures leg hides its strike and option type, and 19
        // because the status text gives way to the totals.
        for (const int slot : std::initializer_list<int>{
                 1, 2, 3, 6, 7, 8, CSpdMBPDetails::kBuyLabel, CSpdMBPDetails::kSellLabel,
                 CSpdMBPDetails::kTotalBuyTitle, CSpdMBPDetails::kTotalSellTitle,
                 CSpdMBPDetails::kTotalBuy, CSpdMBPDetails::kTotalSell, 22, 23, 24, 25, 26}) {
            const QLabel* label = spread->Label(slot);
            EXPECT_TRUE(label->isVisibleTo(spread)) << slot;
            // Measures the text itself from the label's position, so a label narrower than its
            // text cannot hide that the text runs out of the window.
            const QRect text(label->pos(), label->fontMetrics().size(0, label->text()));
            EXPECT_TRUE(client.contains(text)) << slot << " " << label->text().toStdString();
        }
        for (const int grid : {CSpdMBPDetails::kBuyGrid, CSpdMBPDetails::kSellGrid})
            EXPECT_TRUE(client.contains(spread->Grid(grid)->geometry())) << grid;
        // Each grid is headed by its columns, over all five levels, above the totals.
        const struct {
            int grid;
            QStringList titles;
        } headed[] = {
            {CSpdMBPDetails::kBuyGrid, {"No of Buy Orders", "Total Buy Qty", "Buy Price Diff"}},
            {CSpdMBPDetails::kSellGrid, {"Sell Price Diff", "Total Sell Qty", "No of Sell Orders"}},
        };
        for (const auto& h : headed) {
            CGGrid* grid = spread->Grid(h.grid);
            ASSERT_TRUE(grid->IsHeaderVisible()) << h.grid;
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(grid->GetColumnTitle(c), h.titles[c]) << h.grid;
                // A column at least as wide as its title shows the heading uncut.
                EXPECT_GE(grid->GetColumnWidth(c), grid->GetTitleWidth(c)) << h.grid;
            }
            // Five rows of at least 14 pixels need a height of 70 at either factor.
            EXPECT_GE(grid->viewport()->height(), 5 * 14) << h.grid;
            // The grid must end no lower than the top of the totals, or it would cover them.
            EXPECT_LE(grid->geometry().bottom(),
                      spread->Label(CSpdMBPDetails::kTotalBuy)->geometry().top())
                << h.grid;
        }
        // Each side's total stands under its own grid.
        EXPECT_LT(spread->Label(CSpdMBPDetails::kTotalBuy)->x(),
                  spread->Grid(CSpdMBPDetails::kSellGrid)->x());
        EXPECT_GE(spread->Label(CSpdMBPDetails::kTotalSellTitle)->x(),
                  spread->Grid(CSpdMBPDetails::kSellGrid)->x());
        SaveGrab(frame->grab().toImage(),
                 factor == 1.0f ? "spread-mbp-default-size.png" : "spread-mbp-default-size-2x.png");

        // The keys are the view's at once: Escape closes it.
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_TRUE(spread->isAncestorOf(focus) || focus == spread);
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // The key goes to whichever widget has the focus, as a real key press would. Events are
        // processed afterwards so that a close that was only posted also takes effect.
        QApplication::sendEvent(focus, &escape);
        QCoreApplication::processEvents();
        EXPECT_FALSE(frame->isVisible());
        // Escape only has to make the frame invisible; deleting it here gives the next factor an
        // empty area.
        delete frame;
    }
}

} // namespace
