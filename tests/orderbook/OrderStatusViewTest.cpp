// The order record views: the texts of a stored order, its fills and indicators from the local
// database, the order status request and the intake of the host's reply.

#include "orders/OrderRecordView.h"
#include "tests/orderbook/LogFixture.h"
#include "tests/orderbook/StatusReply.h"

namespace {

using logtest::kSlot;
using logtest::StatusReply;

// The number is a double and holds all sixteen digits exactly, since 2026121500000123 is below
// 2^53. Neighbours such as kNumber + 1 are therefore distinct orders.
constexpr double kNumber = logtest::kStatusOrder;

// The one view member serves a whole test, so it shows whichever record was set last. Tests call
// View again to swap the record and then read through either the returned reference or the member.
class OrderStatusViewTest : public logtest::LogFixture {
protected:
    // The view over an order of the fixture's contract, changed by the test.
    COrdStatusRecordView& View(const std::function<void(OrderTradeRecord&)>& change = {}) {
        // Each call starts from a zeroed record, so nothing a previous change set carries over. A
        // plain View() is thus the way back to the defaults.
        OrderStatusRecord record{};
        record.marketIndex = kMarketCD;
        record.order = StoredOrder(kNumber);
        SetFieldText(record.order.cBrokerId, "M0001");
        record.order.cDuration = '0';
        // Runs after the defaults so that a test can override them, the broker and the duration
        // included.
        if (change) change(record.order);
        view.SetRecord(record);
        return view;
    }
    // The text starts empty, so a getter that writes an empty text and one that leaves its
    // argument alone look the same here. Tests that must tell them apart call the getter directly
    // on a string holding "kept".
    static QString Of(void (COrderRecordView::*text)(QString&), COrderRecordView& v) {
        QString out;
        (v.*text)(out);
        return out;
    }

    COrdStatusRecordView view;
};

// Prices are integers with seven implied decimals, shown with four: 1234500000 / 10^7 gives
// 123.4500. The order type matters at zero, where '2' reads Market and '0' reads 0.0000.
TEST_F(OrderStatusViewTest, PriceTexts) {
    const struct {
        int16_t side;
        int32_t price;
        char kind;
        const char* text;
    } cases[] = {
        {1, -1234500000, '0', "123.4500"}, // a stored buy price turns positive
        {2, 1234500000, '0', "123.4500"},
        {2, 1, '0', "ATO"},
        {2, 2147483647, '2', "ATO"},
        {1, -5, '1', "ATO"},
        {2, 0, '2', "Market"},
        {2, 0, '0', "0.0000"},
        {1, INT32_MIN, '0', "ATO"}, // no positive twin in 32 bits: the largest price
    };
    for (const auto& c : cases) {
        COrdStatusRecordView& v = View([&](OrderTradeRecord& o) {
            o.iBuySell = c.side;
            o.lPrice = c.price;
            o.cOrderType = c.kind;
        });
        // Trimmed because only the figure matters here, not any padding around it.
        EXPECT_EQ(Of(&COrderRecordView::GetPriceText, v).trimmed(), QString::fromLatin1(c.text))
            << c.price;
    }
    // The trigger price of a buy is shown positive too; none is empty.
    COrdStatusRecordView& v = View([](OrderTradeRecord& o) { o.lTriggerPrice = -745000000; });
    EXPECT_EQ(Of(&COrderRecordView::GetTriggerPriceText, v).trimmed(), QStringLiteral("74.5000"));
    View([](OrderTradeRecord& o) { o.lTriggerPrice = 0; });
    // A zero trigger price means there is none, so the text is blank and not 0.0000.
    EXPECT_EQ(Of(&COrderRecordView::GetTriggerPriceText, view), QString());
    // Negating INT32_MIN would overflow, so the largest price stands in: 2147483647 / 10^7 is
    // 214.7483647, rounded to 214.7484. Unlike the order price, the trigger price has no ATO
    // reading for it.
    View([](OrderTradeRecord& o) { o.lTriggerPrice = INT32_MIN; });
    EXPECT_EQ(Of(&COrderRecordView::GetTriggerPriceText, view).trimmed(),
              QStringLiteral("214.7484"));
}

TEST_F(OrderStatusViewTest, TermsDurationQuantityAndTypeTexts) {
    // All-or-none wins over a minimum fill.
    View([](OrderTradeRecord& o) {
        o.cAON = '1';
        o.lMinFillQty = 5;
    });
    EXPECT_EQ(Of(&COrderRecordView::GetOrderTermsText, view), QStringLiteral("AON"));
    // The all-or-none mark decides only the terms text; the minimum quantity is still given as 5.
    EXPECT_EQ(Of(&COrderRecordView::GetMinFillQtyText, view).trimmed(), QStringLiteral("5"));
    View([](OrderTradeRecord& o) { o.lMinFillQty = 5; });
    EXPECT_EQ(Of(&COrderRecordView::GetOrderTermsText, view), QStringLiteral("MF"));
    View();
    EXPECT_EQ(Of(&COrderRecordView::GetOrderTermsText, view), QString());
    EXPECT_EQ(Of(&COrderRecordView::GetMinFillQtyText, view), QString());

    // A zero duration reads as GTD, the same as '3', so a record whose duration was not filled in
    // also shows its date.
    const struct {
        char duration;
        const char* text;
        bool date;
    } durations[] = {{'0', "DAY", false},
                     {'1', "IOC", false},
                     {'2', "GTC", false},
                     {'3', "GTD", true},
                     {'\0', "GTD", true}};
    for (const auto& d : durations) {
        View([&](OrderTradeRecord& o) {
            o.cDuration = d.duration;
            o.lGoodTillDate = Expiry(2026, 1, 28);
        });
        EXPECT_EQ(Of(&COrderRecordView::GetDurationText, view), QString::fromLatin1(d.text));
        // The date getter writes only for a GTD order and otherwise leaves the string as it was. A
        // caller that reuses one string has to clear it between orders.
        QString date = QStringLiteral("kept");
        view.GetGoodTillDateText(date);
        EXPECT_EQ(date, d.date ? QStringLiteral("28JAN2026") : QStringLiteral("kept"));
    }

    // A cancellation shows nothing outstanding, whatever remained.
    View([](OrderTradeRecord& o) { o.iOrderTradeStatus = OrderKind::kCancelled; });
    EXPECT_EQ(Of(&COrderRecordView::GetOutstandingQtyText, view).trimmed(), QStringLiteral("0"));
    View();
    // The same record without the cancelled status shows its 100, so the zero above comes from the
    // status and not from the stored quantity.
    EXPECT_EQ(Of(&COrderRecordView::GetOutstandingQtyText, view).trimmed(), QStringLiteral("100"));

    const std::pair<int16_t, const char*> types[] = {
        {0, " "}, {1, "COL"}, {2, "BOC"}, {3, "BOC-COL"}, {4, ""}};
    for (const auto& [code, text] : types) {
        // C++17 does not let a lambda capture a structured binding by name, so the init capture
        // makes a copy of it.
        View([code = code](OrderTradeRecord& o) { o.iBocColFlag = code; });
        QString out;
        view.GetOrderTypeText(out);
        // Compared untrimmed on purpose: code 0 gives a single blank while the unlisted code 4
        // gives an empty text.
        EXPECT_EQ(out, QString::fromLatin1(text)) << code;
    }
    View([](OrderTradeRecord& o) { o.cOpenClose = 'C'; });
    EXPECT_EQ(Of(&COrderRecordView::GetOpenCloseText, view), QStringLiteral("CLOSE"));
    EXPECT_EQ(Of(&COrderRecordView::GetSideText, view), QStringLiteral("Buy"));
    EXPECT_EQ(Of(&COrderRecordView::GetOrderNumberText, view), QStringLiteral("2026121500000123"));
}

// For code 2 the text is CLI only when the order's broker is the session's member and the account
// is not the member's own code. Blanks after the account are ignored, so "M0001  " counts as M0001
// and gives PRO.
TEST_F(OrderStatusViewTest, ProCliRule) {
    // The session's member is M0001.
    const struct {
        int16_t code;
        const char* broker;
        const char* account;
        const char* text;
    } cases[] = {
        {1, "M0002", "M0002", "CLI"}, // a client order is always CLI
        {2, "M0002", "C001", "PRO"},  // another member's order
        {2, "M0001", "M0001  ", "PRO"},
        {2, "M0001", "C001", "CLI"},
    };
    for (const auto& c : cases) {
        View([&](OrderTradeRecord& o) {
            o.iProClient = c.code;
            SetFieldText(o.cBrokerId, c.broker);
            SetFieldText(o.cAccountNumber, c.account);
        });
        EXPECT_EQ(Of(&COrderRecordView::GetProCliText, view), QString::fromLatin1(c.text))
            << c.broker << " " << c.account;
    }
    EXPECT_EQ(QByteArray(view.Record().order.cAccountNumber), QByteArray("C001"));
    // The base view has no pro/client text.
    COrderRecordView base;
    QString kept = QStringLiteral("kept");
    base.GetProCliText(kept);
    EXPECT_EQ(kept, QStringLiteral("kept"));
}

// The order of the Store calls matters: the views look for trades and later changes in the records
// that follow the order's own.
TEST_F(OrderStatusViewTest, FillsIndicatorsAndTheLocalRead) {
    // Entered, then modified: the entry is superseded by the modification.
    OrderTradeRecord order = StoredOrder(kNumber);
    order.iLatestStatus = LatestStatus::kSuperseded;
    Store(IdvRec::ORDER_TRADE, order, kSlot);
    OrderTradeRecord modified = StoredOrder(kNumber);
    modified.iOrderTradeStatus = OrderKind::kModified;
    Store(IdvRec::ORDER_TRADE, modified, kSlot);
    for (int i = 0; i < 3; ++i)
        Store(IdvRec::ORDER_TRADE, StoredTrade(kNumber, 500 + i, 1, 100 + i), kSlot);
    // Another order's trade after them is not one of its fills.
    Store(IdvRec::ORDER_TRADE, StoredTrade(kNumber + 1, 900, 1, 50), kSlot);

    OrderStatusRecord record{};
    record.userType = 0;
    record.marketIndex = kMarketCD;
    ASSERT_EQ(view.ReadOrder(kNumber, kMarketCD, &record), 1);
    EXPECT_EQ(record.order.lTotalVolRemaining, 100);
    EXPECT_EQ(record.marketIndex, kMarketCD);
    OrderStatusRecord untouched{};
    // A marker value: a read that finds no order returns 0 and must leave the caller's record as
    // it was.
    untouched.userType = 4;
    EXPECT_EQ(view.ReadOrder(kNumber + 5, kMarketCD, &untouched), 0);
    EXPECT_EQ(untouched.userType, 4);

    view.SetRecord(record);
    OrderFillList fills;
    // Starts non-empty to show that CollectFills clears the traded text when it finds fills.
    QString traded = QStringLiteral("x");
    view.CollectFills(fills, traded);
    ASSERT_EQ(fills.size(), 3u);
    EXPECT_EQ(fills[0].fillNumber, 500);
    EXPECT_EQ(fills[2].fillTime, 102);
    EXPECT_EQ(fills[1].fillQty, 2);
    EXPECT_EQ(fills[1].fillPrice, 745000000);
    EXPECT_EQ(traded, QString());

    OrderIndicators marks;
    view.GetStatusIndicators(marks);
    EXPECT_EQ(marks.modified, QStringLiteral("MOD"));
    EXPECT_EQ(marks.cancelled, QString());
    // The entry record learns of the modification from the stored records after it.
    record.order = order;
    view.SetRecord(record);
    // Emptied first, or the MOD left from the previous call would satisfy the check below.
    marks = {};
    view.GetStatusIndicators(marks);
    EXPECT_EQ(marks.modified, QStringLiteral("MOD"));

    // An order without trades whose next stored record carries the traded mark.
    OrderTradeRecord lone = StoredOrder(kNumber + 2);
    Store(IdvRec::ORDER_TRADE, lone, kSlot);
    OrderTradeRecord next = StoredOrder(kNumber + 3);
    next.cTradedOrder = 1;
    Store(IdvRec::ORDER_TRADE, next, kSlot);
    record.order = lone;
    view.SetRecord(record);
    fills.clear();
    view.CollectFills(fills, traded);
    EXPECT_TRUE(fills.empty());
    // With no trade found, the mark comes from the next stored record, even though that one
    // belongs to another order.
    EXPECT_EQ(traded, QStringLiteral("TRD"));

    // A record of a rejection and of a cancellation names itself.
    record.order.iOrderTradeStatus = OrderKind::kSystemCancelled;
    view.SetRecord(record);
    view.GetStatusIndicators(marks);
    EXPECT_EQ(marks.rejected, QStringLiteral("REJ"));
    record.order.iOrderTradeStatus = OrderKind::kCancelled;
    view.SetRecord(record);
    view.GetStatusIndicators(marks);
    EXPECT_EQ(marks.cancelled, QStringLiteral("CXL"));
    // The marks were not reset after the rejection, so this shows that the getter clears the ones
    // that do not apply.
    EXPECT_EQ(marks.rejected, QString());
}

TEST_F(OrderStatusViewTest, StatusRequestGolden) {
    CMarketSession& s = gApp.m_Sessions[kMarketCD];
    s.m_nUserType = 1;
    s.m_nBranch = 3;
    const OrderStatusRequest r = COrdStatusRecordView::BuildStatusRequest(kNumber);
    // The session is global and outlives the test, so both fields are put back as soon as the
    // request is built.
    s.m_nUserType = 0;
    s.m_nBranch = 0;
    // The whole struct is compared as raw bytes, so its size, its gaps and every offset are fixed
    // along with the values.
    const QByteArray bytes(reinterpret_cast<const char*>(&r), sizeof r);
    QByteArray expected(70, '\0');
    expected[8] = ' ';
    expected[9] = ' ';
    // The two numbers up to offset 38 are little-endian, while those from offset 40 on are
    // big-endian, the double at 50 included. The value at 38 equals the full size of 70 bytes.
    qToLittleEndian<int16_t>(1030, expected.data() + 10);
    qToLittleEndian<int16_t>(70, expected.data() + 38);
    qToBigEndian<int16_t>(1, expected.data() + 40);
    std::memcpy(expected.data() + 42, "M0001", 5);
    qToBigEndian<int16_t>(3, expected.data() + 48);
    qToBigEndian(kNumber, expected.data() + 50);
    expected[68] = ' ';
    EXPECT_EQ(bytes.toHex(' '), expected.toHex(' '));
}

TEST_F(OrderStatusViewTest, ReplyIntake) {
    Store(Contract(logtest::kToken, "FUTCUR", "USDINR", Expiry(2026, 1, 28)));
    // Bit 0x01 sets all-or-none, 0x02, 0x04 and 0x08 choose duration '1', '2' and '0', and 0x10
    // sets the MIT type. When two duration bits are set, both 0x02 and 0x08 win over 0x04. With
    // none the duration stays zero.
    const struct {
        uint8_t terms;
        char aon, duration;
        int16_t mit;
    } cases[] = {
        {0x01 | 0x08, '1', '0', 0},  {0x02, '\0', '1', 0},        {0x04, '\0', '2', 0},
        {0x02 | 0x04, '\0', '1', 0}, {0x08 | 0x04, '\0', '0', 0}, {0x10, '\0', '\0', 1},
    };
    for (const auto& c : cases) {
        // A new view for each case, so a field that the terms leave unset cannot show the previous
        // case's value.
        COrdStatusRecordView v;
        ASSERT_EQ(v.TakeStatusReply(StatusReply(c.terms, {}), nullptr), 1);
        const OrderTradeRecord& o = v.Record().order;
        EXPECT_EQ(o.cAON, c.aon) << int(c.terms);
        EXPECT_EQ(o.cDuration, c.duration) << int(c.terms);
        EXPECT_EQ(o.iMITtype, c.mit) << int(c.terms);
    }
    COrdStatusRecordView v;
    // Each fill is number, quantity, price and time. The quantities 2 and 4 add up to the 6 filled
    // today that is checked below.
    const QByteArray reply = StatusReply(0x08, {{7, 2, 745100000, 300}, {8, 4, 745200000, 301}});
    ASSERT_EQ(v.TakeStatusReply(reply, nullptr), 1);
    const OrderStatusRecord& r = v.Record();
    EXPECT_EQ(r.marketIndex, kMarketCD);
    EXPECT_EQ(r.order.dOrderNumber, kNumber);
    EXPECT_EQ(r.order.iBuySell, 2);
    EXPECT_EQ(r.order.lPrice, 745000000);
    EXPECT_EQ(r.order.lTotalVolRemaining, 94);
    EXPECT_EQ(r.order.lDisclosedVolRemaining, 40);
    EXPECT_EQ(r.order.lVolFilledToday, 6);
    EXPECT_EQ(r.order.cCoverUncover, ' ');
    EXPECT_EQ(QByteArray(r.order.cAccountNumber), QByteArray("C001"));
    EXPECT_EQ(QByteArray(r.order.cParticipant), QByteArray("PART01"));
    EXPECT_EQ(QByteArray(r.order.cSymbol), QByteArray("USDINR"));
    EXPECT_EQ(r.order.lExpiryDate, Expiry(2026, 1, 28));
    OrderFillList fills;
    // The fills are not part of the record: they are taken from the same reply by a second call.
    v.TakeReplyFills(reply, fills);
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[1].fillNumber, 8);
    EXPECT_EQ(fills[1].fillQty, 4);
    EXPECT_EQ(fills[1].fillPrice, 745200000);
    EXPECT_EQ(fills[1].fillTime, 301);

    // A refusal leaves the record and gives its text up to the first full stop.
    QByteArray refusal = StatusReply(0x08, {});
    // Here a refusal carries a 128-byte text field at offset 54. The 30 bytes copied there have no
    // terminator, but the text is cut at the full stop after 20 characters, so what follows does
    // not matter.
    refusal.resize(54 + 128);
    MessageHeader h{};
    std::memcpy(&h, refusal.data(), sizeof h);
    h.errorCode = 16273;
    std::memcpy(refusal.data(), &h, sizeof h);
    std::memcpy(refusal.data() + 54, "Order does not exist. Check it", 30);
    QString failure;
    EXPECT_EQ(v.TakeStatusReply(refusal, &failure), 0);
    EXPECT_EQ(failure, QStringLiteral("Order does not exist"));
    EXPECT_EQ(v.Record().order.lTotalVolRemaining, 94);

    // A reply naming more fills than it carries is refused, nothing taken.
    const QByteArray overclaiming = StatusReply(0x08, {{7, 2, 745100000, 300}}, 2);
    EXPECT_EQ(v.TakeStatusReply(overclaiming, &failure), 0);
    EXPECT_FALSE(failure.isEmpty());
    fills.clear();
    // This call checks the count against the reply's length itself, since it does not depend on
    // TakeStatusReply having accepted the reply.
    v.TakeReplyFills(overclaiming, fills);
    EXPECT_TRUE(fills.empty());
    EXPECT_EQ(v.Record().order.lTotalVolRemaining, 94);
    // A negative fill count is refused as well, not treated as no fills.
    EXPECT_EQ(v.TakeStatusReply(StatusReply(0x08, {}, -2), &failure), 0);
}

} // namespace
