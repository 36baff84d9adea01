// The formatter's order, trade and spread-order confirmations: which operation each code reaches
// in the family of its book, what is shown and stored, which confirmations go to the print relay
// as slips, and the one pair of rejection and name texts.

#include "localdb/LocalDB.h"
#include "protocol/Wire.h"
#include "responses/OrderMessages.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/WindowKinds.h"
#include "tests/messages/ConfirmationMessages.h"
#include "tests/messages/MessageAreaFixture.h"
#include "tests/platform/WinTestSupport.h"

#include <cstring>
#include <memory>
#include <string_view>

namespace {

class ConfirmationDispatchTest : public MessageAreaTest {
protected:
    void SetUp() override {
        MessageAreaTest::SetUp();
        m_relay = std::make_unique<wintest::Target>();
        for (const win::UINT slip : {Msg::OrderSlip, Msg::DerivTradeSlip, Msg::SpreadOrderSlip,
                                     Msg::GiveUpSlip, Msg::ExerciseSlip})
            m_relay->OnMessage(slip, [this, slip](win::WPARAM, win::LPARAM block) {
                m_slips.push_back({slip, block});
                return 0;
            });
        m_relay->CreateHandle();
        gApp.m_hPrintRelayWnd = m_relay->GetSafeHwnd();
        gApp.m_bOnlineSlipPrinting = 1;
        m_formatter = std::make_unique<CMessageFormatter>(nullptr);
    }
    void TearDown() override {
        for (const auto& [message, block] : m_slips)
            gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
        m_formatter.reset();
        gApp.m_bOnlineSlipPrinting = 0;
        gApp.m_hPrintRelayWnd = 0;
        m_relay.reset();
        MessageAreaTest::TearDown();
    }

    // A DAY buy of 100 USDINR futures at 74.5, order 1234, in the book given.
    static OrderMessage Order(int16_t code, int16_t bookType = 1) {
        return msgtest::DayBuy(code, bookType, At(10, 15, 30));
    }
    template <class M> static QByteArray Bytes(const M& m) {
        return QByteArray(reinterpret_cast<const char*>(&m), sizeof m);
    }

    // Formats one message: its record and flags; the slips it posted are in m_slips.
    MessageRecord Format(const QByteArray& message, MessageFlags* flags) {
        MessageRecord r{};
        int handled = 0;
        *flags = 0;
        m_formatter->Dispatch(
            &handled, message,
            reinterpret_cast<const MessageHeader*>(message.constData())->transCode, &r, flags);
        Settle();
        return r;
    }
    std::vector<win::UINT> SlipsSince(size_t first) const {
        std::vector<win::UINT> out;
        for (size_t i = first; i < m_slips.size(); ++i)
            out.push_back(m_slips[i].first);
        return out;
    }

    std::unique_ptr<wintest::Target> m_relay;
    std::unique_ptr<CMessageFormatter> m_formatter;
    std::vector<std::pair<win::UINT, win::LPARAM>> m_slips;
};

const QString kConfirmationDispatchPrefix = "10:15:30  M/C :0  ";

} // namespace

TEST_F(ConfirmationDispatchTest, EachOrderCodeReachesTheOperationOfItsBooksFamily) {
    using Slips = std::vector<win::UINT>;
    const Slips order{Msg::OrderSlip};
    struct Case {
        int16_t code;
        int16_t bookType;
        QString line1; // after the prefix
        QString line2; // its start
        Slips slips;
    } cases[] = {
        {2073, 1, "ORDER 1234   O U  BUY  100  FUTCUR USDINR     01JAN1980  N  ",
         "\t\tat 74.5000000 DAY  For 0  ", order},
        {2001,
         5,
         "ORDER 1234   O U  BUY  100  FUTCUR USDINR     01JAN1980  O  ",
         "\t\tat 74.5000",
         {}},
        {2042, 1, "ORDER 1234   O U  BUY  100  FUTCUR USDINR     01JAN1980  N  ", "\t\tat 74.5000",
         order},
        // The auction book's family: 2073 has its own operation there, 2042 and 2001 none.
        {2073, 7, "ORDER 1234   O U  BUY  100  FUTCUR USDINR     GS  A   ",
         "\t\tat 74.5000000 DAY For 0  ", order},
        {2042, 7, "", "", {}},
        {2005, 3, "", "", {}},
        {2292, 1, "", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 in book %2").arg(c.code).arg(c.bookType).toStdString());
        const size_t before = m_slips.size();
        MessageFlags flags = 0;
        const MessageRecord r = Format(Bytes(Order(c.code, c.bookType)), &flags);
        EXPECT_EQ(flags, MessageFlag::kStore | MessageFlag::kShow);
        EXPECT_EQ(Line(r, 0), kConfirmationDispatchPrefix + c.line1);
        EXPECT_TRUE(Line(r, 1).startsWith(c.line2)) << Line(r, 1).toStdString();
        EXPECT_EQ(r.lineCount, 2);
        EXPECT_EQ(SlipsSince(before), c.slips);
    }
    // The confirmation in the regular book stored its order; the slip is the message as it came.
    const OrderTradeIndexB key = CurrentOrderKey(1234);
    OrderTradeRecord stored{};
    EXPECT_EQ(gLocalDB->GetOrdTrdByIndexB(&key, &stored, kMarket), 0);
    uint8_t* slip = nullptr;
    ASSERT_TRUE(gHandler.LockMessageBuffer(m_slips[0].second, &slip, CGlobalHandler::PoolBlock));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(slip), 240), Bytes(Order(2073)));

    // No slip while online slip printing is off.
    gApp.m_bOnlineSlipPrinting = 0;
    const size_t before = m_slips.size();
    MessageFlags flags = 0;
    Format(Bytes(Order(2073)), &flags);
    EXPECT_EQ(m_slips.size(), before);
}

TEST_F(ConfirmationDispatchTest, ARejectionReadsTheFormattersOnePairOfTexts) {
    EXPECT_EQ(m_formatter->RejectionTexts().Size(), 166u);
    EXPECT_EQ(m_formatter->NameTexts().Size(), 19u);
    EXPECT_EQ(m_formatter->RejectionTexts().Find(16583), "can't be the  Broker ID.");
    EXPECT_TRUE(m_formatter->RejectionTexts().Find(16001).isEmpty());
    EXPECT_FALSE(m_formatter->RejectionTexts().Contains(16001));

    OrderMessage m = Order(2042);
    m.dOrderNumber = 0;
    m.header.errorCode = 16000;
    m.iReasonCode = ToWire(int16_t(34));
    MessageFlags flags = 0;
    const MessageRecord r = Format(Bytes(m), &flags);
    EXPECT_EQ(Line(r, 0), kConfirmationDispatchPrefix + "CFO request rejected -");
    EXPECT_EQ(Line(r, 1), "\t\tCLI Account No. Market is not open for trading.\t");
}

TEST_F(ConfirmationDispatchTest, TradesAndSpreadOrdersPostTheirSlipsAndADuplicateIsNotShown) {
    TradeMessage trade = msgtest::Bought(555, 91, At(11, 0, 0));

    MessageFlags flags = 0;
    MessageRecord r = Format(Bytes(trade), &flags);
    EXPECT_EQ(flags, MessageFlag::kStore | MessageFlag::kShow);
    EXPECT_TRUE(Line(r, 0).startsWith("11:00:00  M/C :0  TRD : BOUGHT for Ord 555"));
    r = Format(Bytes(trade), &flags);
    EXPECT_EQ(flags, 0); // the same trade again: neither shown nor stored
    trade.cBookType = '7';
    Format(Bytes(trade), &flags);
    EXPECT_EQ(flags, MessageFlag::kStore | MessageFlag::kShow);
    EXPECT_EQ(SlipsSince(0), (std::vector<win::UINT>(3, Msg::DerivTradeSlip)));

    SpreadOrderMessage spread{};
    spread.leg1 = Order(2124);
    spread.leg1.header.length = int16_t(sizeof spread);
    r = Format(Bytes(spread), &flags);
    EXPECT_TRUE(Line(r, 0).startsWith(kConfirmationDispatchPrefix + QString("Buy O U FUTCUR USDINR")))
        << Line(r, 0).toStdString();
    EXPECT_EQ(r.lineCount, 3);
    std::vector<SpdOrderRecord> records;
    EXPECT_EQ(gLocalDB->GetSpreadInfo(records), 0);
    EXPECT_EQ(records.size(), 1u);
    spread.leg1.header.transCode = 2127;
    Format(Bytes(spread), &flags);
    EXPECT_EQ(SlipsSince(3), (std::vector<win::UINT>{Msg::SpreadOrderSlip}));
    // A spread answer too short for its layout is the prefix alone.
    r = Format(Bytes(spread).left(int(sizeof spread) - 1), &flags);
    EXPECT_EQ(Line(r, 0), kConfirmationDispatchPrefix);
    EXPECT_EQ(r.lineCount, 1);
}

TEST_F(ConfirmationDispatchTest, AnIndexNoticeChangesTheStoredOrderAndShowsNothing) {
    OrderTradeRecord order{};
    order.iOrderTradeStatus = 1;
    order.iLatestStatus = 1;
    order.dOrderNumber = 1234;
    ASSERT_EQ(gLocalDB->AddOrdTrdRecord(&order, kMarket), 0);
    OrderMessage notice = Order(2012);
    notice.lPrice = ToWire(int32_t(123));
    MessageFlags flags = 3;
    const MessageRecord r = Format(Bytes(notice), &flags);
    EXPECT_EQ(flags, 0);
    EXPECT_EQ(r.lines[0][0], '\0');
    const OrderTradeIndexB key = CurrentOrderKey(1234);
    ASSERT_EQ(gLocalDB->GetOrdTrdByIndexB(&key, &order, kMarket), 0);
    EXPECT_EQ(order.lPrice, 123);
}

TEST_F(ConfirmationDispatchTest, TradeChangesGiveUpsAndRequestOutcomesPostTheirCopies) {
    // The Give up Trades dialog, open while the first cases run.
    std::vector<QByteArray> toDialog;
    auto dialog = std::make_unique<wintest::Target>();
    dialog->OnMessage(Msg::HostMessage, [&](win::WPARAM wParam, win::LPARAM block) {
        uint8_t* bytes = nullptr;
        if (gHandler.LockMessageBuffer(block, &bytes, CGlobalHandler::PoolBlock))
            toDialog.emplace_back(reinterpret_cast<const char*>(bytes), int(wParam >> 16));
        gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
        return 0;
    });
    dialog->CreateHandle();
    const int slot = gApp.m_WindowKinds.Register(kWndGiveUpTrades, dialog.get());
    ASSERT_GE(slot, 0);

    using Slips = std::vector<win::UINT>;
    const Slips trade{Msg::DerivTradeSlip};
    const Slips giveUp{Msg::GiveUpSlip};
    struct Case {
        int16_t code;
        int selectorAt; // where the second family's mark goes; -1 none
        std::string_view mark;
        Slips slips;
        int dialogBytes; // 0: nothing to the dialog
    } cases[] = {
        {2282, -1, {}, trade, 0},
        {2282, 166, "7", {}, 0}, // the auction book's trade changes print no slip
        {2287, -1, {}, trade, 0},
        {5441, 84, "4", {}, 0},
        {4508, -1, {}, trade, 0},
        {4510, -1, {}, trade, 0},
        {4502, -1, {}, giveUp, 122},
        {4505, 98, std::string_view("\0\7", 2), giveUp, 122}, // the auction book's result
        {4506, -1, {}, giveUp, 0},
        {4511, -1, {}, {}, 290},
        {4501, -1, {}, {}, 0},
        {5719, -1, {}, {}, 0},
        {2008, -1, {}, {}, 0},
        {2061, -1, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        QByteArray message = Message(c.code, At(10, 15, 30), 300);
        for (int i = 0; i < 300 - 40; ++i)
            message[40 + i] = char('a' + i % 26);
        if (c.selectorAt >= 0)
            message.replace(c.selectorAt, int(c.mark.size()), c.mark.data(), int(c.mark.size()));
        const size_t slipsBefore = m_slips.size();
        const size_t dialogBefore = toDialog.size();
        MessageFlags flags = 0;
        const MessageRecord r = Format(message, &flags);
        EXPECT_EQ(flags, MessageFlag::kStore | MessageFlag::kShow);
        // The give-up trades and results begin with the time of the trade or result.
        const bool ownTime = c.code >= 4502 && c.code <= 4510;
        if (ownTime)
            EXPECT_EQ(Line(r, 0).indexOf("  M/C :0  "), 8) << Line(r, 0).toStdString();
        else if (c.code == 2008) // the negotiated order's text in place of the prefix
            EXPECT_TRUE(Line(r, 0).startsWith("10:15:30  Neg Trd : ORDER "))
                << Line(r, 0).toStdString();
        else
            EXPECT_TRUE(Line(r, 0).startsWith(kConfirmationDispatchPrefix)) << Line(r, 0).toStdString();
        EXPECT_GE(r.lineCount, 1);
        EXPECT_EQ(SlipsSince(slipsBefore), c.slips);
        if (c.dialogBytes) {
            // The message as it came, before its operation read or changed it.
            ASSERT_EQ(toDialog.size(), dialogBefore + 1);
            EXPECT_EQ(toDialog.back(), message.first(c.dialogBytes));
        } else {
            EXPECT_EQ(toDialog.size(), dialogBefore);
        }
    }

    // A collateral limit the host refused adds no line: nothing is shown or stored.
    QByteArray refused = Message(5719, At(10, 15, 30), 300);
    reinterpret_cast<MessageHeader*>(refused.data())->errorCode = 16000;
    MessageFlags refusedFlags = MessageFlag::kShow;
    Format(refused, &refusedFlags);
    EXPECT_EQ(refusedFlags, 0);

    // Closed, the dialog is told nothing; the result is only shown.
    gApp.m_WindowKinds.Unregister(kWndGiveUpTrades, slot);
    MessageFlags flags = 0;
    const MessageRecord r = Format(Message(4505, At(10, 15, 30), 300), &flags);
    EXPECT_EQ(flags, MessageFlag::kStore | MessageFlag::kShow);
    EXPECT_TRUE(Line(r, 0).contains("GIVEUP REJECT : CONFIRMED")) << Line(r, 0).toStdString();
    EXPECT_EQ(toDialog.size(), 3u);
}

// Accepted exercise and liquidation answers go to the print relay as they came, 160 bytes;
// refusals, the other answers and a message too short for the layout do not.
TEST_F(ConfirmationDispatchTest, AcceptedExerciseAnswersPostTheirSlips) {
    struct Case {
        int16_t code;
        int16_t error;
        int length;
        bool slip;
    } cases[] = {
        {4002, 0, 160, true},      {4007, 0, 160, true},  {4010, 0, 160, true},
        {4002, 16000, 160, false}, {4001, 0, 160, false}, {4006, 0, 160, false},
        {4009, 0, 160, false},     {4002, 0, 159, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        QByteArray message = Message(c.code, At(10, 15, 30), c.length);
        for (int i = 40; i < c.length; ++i)
            message[i] = char('a' + i % 26);
        reinterpret_cast<MessageHeader*>(message.data())->errorCode = c.error;
        const size_t before = m_slips.size();
        MessageFlags flags = 0;
        Format(message, &flags);
        ASSERT_EQ(m_slips.size(), before + (c.slip ? 1 : 0));
        if (!c.slip) continue;
        EXPECT_EQ(m_slips.back().first, Msg::ExerciseSlip);
        uint8_t* slip = nullptr;
        ASSERT_TRUE(
            gHandler.LockMessageBuffer(m_slips.back().second, &slip, CGlobalHandler::PoolBlock));
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(slip), 160), message);
    }
}
