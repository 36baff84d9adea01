// Cancellations, quick cancellations and freezes: the chains they leave (one current record per
// order), the reasons they give and the freeze lines.

#include "responses/CodeTexts.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/protocol/BlockPoolSupport.h"
#include "tests/responses/ConfirmationFixture.h"

#include <functional>

namespace {

using namespace OrderTerms;

// Has the same shape as the auction book's tests, but looks at the regular table, which the
// fixture's Store(), Chain() and Current() use when no table is named.
class CancellationTextsTest : public ConfirmationFixture {
protected:
    void SetUp() override {
        ConfirmationFixture::SetUp();
        m_errors.Add(std::initializer_list<CodeText>{{16273, "not found."}});
        // Names looked up by the message's reason code: 16 appears in the answer of a quick
        // cancellation that found nothing, 17 in the freeze lines.
        m_names.Add(std::initializer_list<CodeText>{{16, "ORDERS"}, {17, "PRICE_FREEZE"}});
    }
    MessageRecord Text(HostTxOp op, const OrderMessage& m) {
        MessageRecord r{};
        r.lineCount = 2;
        QByteArray bytes = Bytes(m);
        m_host.Format(op, bytes, r, {&m_errors, &m_names});
        return r;
    }
    CodeTexts m_errors, m_names;
};

// Differs from the auction book's details in two ways: there are two blanks after DAY, and no
// auction number follows the broker id.
const std::string kCancellationTextsDetails = "\t\tat 74.5000 DAY  For 55   M0001 ";

} // namespace

// In the pairs the first number is the record's kind and the second its latest status, 1 for
// current and 0 for superseded. Whatever the answer does, an order must end up with exactly one
// record whose second number is 1.
TEST_F(CancellationTextsTest, EndingAnOrderLeavesOneCurrentRecord) {
    const auto stored = [](double number, int16_t kind) {
        Store(Order(number, kind, LatestStatus::kCurrent));
    };
    stored(1, OrderKind::kEntered);
    Text(HostTxOp::FormatOrderCancellation, OrderMsg(2075, 1));
    EXPECT_EQ(Chain(1), (std::vector<State>{{1, 0}, {5, 1}}));
    EXPECT_STREQ(Current(1).cActivity, "OC");

    // The system's cancellation of another dealer's order is stored for every user.
    stored(2, OrderKind::kPartlyTraded);
    OrderMessage others = OrderMsg(9002, 2);
    others.lTraderId = ToWire(int32_t(77));
    Text(HostTxOp::FormatSystemCancellation, others);
    EXPECT_EQ(Chain(2), (std::vector<State>{{3, 0}, {5, 1}}));
    // Their cancellation by the dealer is not, for a class-0 user.
    stored(3, OrderKind::kEntered);
    // The message still names dealer 77; only the code and the order number change, so the
    // operation alone accounts for the different outcome.
    others.header.transCode = 2075;
    others.dOrderNumber = ToWire(3.0);
    Text(HostTxOp::FormatOrderCancellation, others);
    EXPECT_EQ(Chain(3), (std::vector<State>{{1, 1}}));

    // A rejected cancellation is history beside the order's current state.
    Text(HostTxOp::FormatCancelRejection, OrderMsg(2072, 3));
    EXPECT_EQ(Chain(3), (std::vector<State>{{6, 0}, {1, 1}}));

    // A quick cancellation closing the orders, whatever the last change of an open order was;
    // one the host refused leaves an order it did not close open.
    stored(4, OrderKind::kPartlyTraded);
    stored(5, OrderKind::kModified);
    stored(6, OrderKind::kModified);
    for (const double number : {4.0, 5.0, 6.0}) {
        OrderMessage result = OrderMsg(2231, number);
        // Orders 4 and 5 are closed by 16677, and 6 is refused with 16273. That is why 6 keeps its
        // modified record, kind 2, as the current one beside the rejection.
        result.header.errorCode = number == 6 ? 16273 : 16677;
        Text(HostTxOp::FormatQuickCancelResult, result);
    }
    EXPECT_EQ(Chain(4), (std::vector<State>{{6, 0}, {6, 1}}));
    EXPECT_EQ(Chain(5), (std::vector<State>{{6, 0}, {6, 1}}));
    EXPECT_EQ(Chain(6), (std::vector<State>{{6, 0}, {2, 1}}));
    // Looks at all orders of this test together, so a second current record is noticed whichever
    // answer caused it.
    for (const auto& [number, count] : CurrentCounts())
        EXPECT_EQ(count, 1) << number;
}

// The reason comes from the error code first, then from the modifier and the order's terms. The
// operation matters as well: the system's cancellation and the dealer's have sentences of their
// own.
TEST_F(CancellationTextsTest, CancellationsSayWhyTheOrderEnded) {
    struct Case {
        const char* name;
        HostTxOp op;
        std::function<void(OrderMessage&)> change;
        std::string line2, line3 = {};
    } cases[] = {
        {"out of the execution range", HostTxOp::FormatOrderCancellation,
         [](OrderMessage& m) { m.header.errorCode = 17070; },
         kCancellationTextsDetails + "Order Cancelled by System - ",
         "\t\tThe Price is out of the current execution range\t"},
        {"an IOC order's part out of range", HostTxOp::FormatOrderCancellation,
         [](OrderMessage& m) {
             // An IOC order normally ends without a word. With 17070 it does get a sentence, which
             // names the part that was left, here 30.
             m.header.errorCode = 17070;
             m.terms[0] = kIoc;
             m.lTotalVolRemaining = ToWire(int32_t(30));
         },
         "\t\tat 74.5000 IOC  For 55   M0001 Remaining Quantity 30 Cancelled by System.\t",
         "\t\tThe Price is out of the current execution range\t"},
        {"by the exchange", HostTxOp::FormatOrderCancellation,
         [](OrderMessage& m) { m.cModifier = 'C'; },
         kCancellationTextsDetails + "Order Cancelled by Exchange.\t"},
        {"by the dealer", HostTxOp::FormatOrderCancellation, [](OrderMessage&) {},
         kCancellationTextsDetails + "Order Cancelled By Trader.\t"},
        {"an IOC order: no word", HostTxOp::FormatOrderCancellation,
         [](OrderMessage& m) { m.terms[0] = kIoc; }, "\t\tat 74.5000 IOC  For 55   M0001 \t"},
        {"by the system for OI", HostTxOp::FormatSystemCancellation,
         [](OrderMessage& m) { m.header.errorCode = 16796; },
         kCancellationTextsDetails + "Order Cancelled due to OI violation.\t"},
        {"by the system", HostTxOp::FormatSystemCancellation,
         [](OrderMessage& m) { m.header.errorCode = 16001; },
         kCancellationTextsDetails + "Order Cancelled By System.\t"},
        {"a requested cancellation", HostTxOp::FormatCancellationRequested, [](OrderMessage&) {},
         kCancellationTextsDetails + "CAN REQUESTED\t"},
        {"a quick cancellation closing the order", HostTxOp::FormatQuickCancelResult,
         [](OrderMessage& m) {
             m.header.errorCode = 16677;
             // The third line quotes this quantity. The second line says that the request was
             // rejected, even though the host closed the order.
             m.lTotalVolRemaining = ToWire(int32_t(12));
         },
         kCancellationTextsDetails + "CAN\trequest rejected",
         "\t\tOrder Quantity 12 cancelled by the system. \t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Code 2075 is used throughout, including the rows for other operations, so the wording
        // follows the operation that is passed and not the code in the header.
        OrderMessage m = OrderMsg(2075);
        c.change(m);
        const MessageRecord r = Text(c.op, m);
        EXPECT_EQ(Line(r, 1), c.line2);
        EXPECT_EQ(Line(r, 2), c.line3);
        EXPECT_EQ(r.lineCount, c.line3.empty() ? 2 : 3);
    }

    // A quick cancellation of all orders that found none.
    OrderMessage none = OrderMsg(2231, 0);
    none.header.errorCode = 16273;
    // Reason 16 is looked up in the names and puts "ORDERS" at the front of the second line.
    none.iReasonCode = ToWire(int16_t(16));
    const MessageRecord r = Text(HostTxOp::FormatQuickCancelResult, none);
    EXPECT_EQ(Line(r, 0), "Quick Cancellation request rejected - ");
    EXPECT_EQ(Line(r, 1), "\t\tORDERS No Orders to cancel for this request. \t");
    EXPECT_EQ(r.lineCount, 2);
}

TEST_F(CancellationTextsTest, AQuickCancellationAcknowledgementNamesWhatIsCancelled) {
    struct Case {
        const char* name;
        std::function<void(OrderMessage&)> change;
        std::string line0, line1;
    } cases[] = {
        {"everything",
         [](OrderMessage& m) {
             // Zero for the branch and the user, 8 for the book, a blank symbol, client kind 0 and
             // side 3 are the values that stand for "all".
             m.iBranchId = 0;
             m.lTraderId = 0;
             m.iBookType = ToWire(int16_t(8));
             Put(m.contract.symbol, "");
             Put(m.cAccount, "");
             m.iProClient = ToWire(int16_t(0));
             m.iBuySell = ToWire(int16_t(3));
         },
         "Quick Order Cancel for ALL Branches ALL Users ALL Books  ALL Securities ALL Pro/Cli ",
         "\t\tALL Buy/Sell Orders Requested."},
        {"one user's stop-loss buys of a future, his own account",
         [](OrderMessage& m) {
             // The golden text has no blank between the branch number and "User", nor between the
             // user number and the book's letters.
             m.iBranchId = ToWire(int16_t(7));
             m.iBookType = ToWire(int16_t(3));
         },
         "Quick Order Cancel for Branch 7User 55SLFUTCUR USDINR    27JAN2022  PRO ",
         "\t\tBUY Orders Requested."},
        {"market-if-touched sells of a call for a client",
         [](OrderMessage& m) {
             m.iBookType = ToWire(int16_t(3));
             // Market-if-touched shares book type 3 with stop loss; this bit turns the "SL" of the
             // case above into "MT".
             m.terms[0] = OrderTerms::kMarketIfTouched;
             // The strike 825000000 is printed as 82.5000, so the wire value is the price times
             // ten million.
             PutContract(m.contract, "USDINR", 0, 825000000, "CE");
             m.iProClient = ToWire(int16_t(1));
             m.iBuySell = ToWire(int16_t(2));
         },
         "Quick Order Cancel for ALL Branches User 55MTFUTCUR USDINR    27JAN2022  82.5000CE "
         "CLI M0001     ",
         "\t\tSELL Orders Requested."},
        {"branch 5 and user 12 in a book that has no name of its own",
         [](OrderMessage& m) {
             m.iBranchId = ToWire(int16_t(5));
             m.lTraderId = ToWire(int32_t(12));
             // A book without letters of its own is shown by its number, as "Book 5".
             m.iBookType = ToWire(int16_t(5));
         },
         "Quick Order Cancel for Branch 5User 12Book 5 FUTCUR USDINR    27JAN2022  PRO ",
         "\t\tBUY Orders Requested."},
        {"every client's regular orders",
         [](OrderMessage& m) {
             // A blank account with client kind 1 reads "ALL CLI"; it takes kind 0 to get "ALL
             // Pro/Cli".
             Put(m.cAccount, "");
             m.iProClient = ToWire(int16_t(1));
         },
         "Quick Order Cancel for ALL Branches User 55RLFUTCUR USDINR    27JAN2022  ALL CLI ",
         "\t\tBUY Orders Requested."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrderMessage m = OrderMsg(2061, 0);
        // Cleared before the case's change is applied, so a case that does not set a branch reads
        // "ALL Branches".
        m.iBranchId = 0;
        c.change(m);
        const MessageRecord r = Text(HostTxOp::FormatQuickCancelRequested, m);
        EXPECT_EQ(Line(r, 0), c.line0);
        EXPECT_EQ(Line(r, 1), c.line1);
        EXPECT_EQ(r.lineCount, 2);
        EXPECT_STREQ(r.category, "ORD");
        EXPECT_STREQ(r.member, "M0001");
    }
}

// One message is carried through the three stages of a freeze, so what an earlier step sets, such
// as the quantity or the reason, is still there in the next.
TEST_F(CancellationTextsTest, AFreezeShowsTheOrderItHoldsAndWhatTheExchangeDid) {
    OrderMessage m = OrderMsg(2170);
    // The freeze line shows the quantity remaining, so 500 is expected in the text.
    m.lTotalVolRemaining = ToWire(int32_t(500));
    MessageRecord r = Text(HostTxOp::FormatFreeze, m);
    EXPECT_EQ(Line(r, 0), "ORDER 1234    BUY 500 FUTCUR USDINR 27JAN2022  N at 74.5000 \t");
    EXPECT_EQ(Line(r, 1), "\t\thas caused a Quantity Freeze  awaiting Exchange action \t");
    EXPECT_STREQ(r.category, "VFZ");
    EXPECT_EQ(r.lineCount, 2);

    m.header.transCode = 2171;
    // The reason changes more than the wording: the category goes from VFZ, a quantity freeze, to
    // PFZ.
    m.iReasonCode = ToWire(int16_t(17)); // a price freeze
    r = Text(HostTxOp::FormatFreezeApproved, m);
    EXPECT_EQ(Line(r, 1), "\t\tPRICE_FREEZE approved by Exchange \t");
    EXPECT_STREQ(r.category, "PFZ");
    m.header.transCode = 2173;
    // The bit is added to the terms already set. The word Market then takes the place of the
    // price, although the price is still in the message.
    m.terms[0] |= kMarket;
    r = Text(HostTxOp::FormatFreezeRejected, m);
    EXPECT_EQ(Line(r, 0), "ORDER 1234    BUY 500 FUTCUR USDINR 27JAN2022  N Market \t");
    EXPECT_EQ(Line(r, 1), "\t\tPRICE_FREEZE rejected by Exchange \t");
}

TEST_F(CancellationTextsTest, OnlyAShownInquiryOfTheOrdersContractHearsOfItsEnd) {
    // Answers have blocks of their own: a backlog that took every other block holds none back.
    const SharedPoolsTaken backlog;
    std::vector<QByteArray> notices;
    std::vector<int> codes;
    wintest::Target inquiry;
    // The notice carries the transaction code in the low word and the number of data bytes in the
    // high word; the data itself lies in a pool block passed as the second parameter.
    inquiry.OnMessage(Msg::OrderCancelledNotice, [&](win::WPARAM w, win::LPARAM block) {
        uint8_t* data = nullptr;
        gHandler.LockMessageBuffer(block, &data, CGlobalHandler::PoolBlock);
        codes.push_back(int(win::LOWORD(w)));
        notices.emplace_back(reinterpret_cast<const char*>(data), int(win::HIWORD(w)));
        // The receiver gives the block back once the bytes are copied; otherwise it would stay
        // taken from the pool.
        gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
        return 0;
    });
    inquiry.CreateHandle();
    OrderListWatch watch{&inquiry, true, 0};
    // Captured by reference, so assigning to watch later changes what the host sees without
    // setting the inputs again.
    m_inputs.outstandingOrders = [&] { return watch; };
    m_host.SetInputs(m_inputs);
    struct Case {
        OrderListWatch watch;
        bool heard;
    };
    // A contract of 0 accepts orders of any contract, and any other value has to equal the order's
    // token. The window must also exist and be shown, so two of the five rows are heard.
    const Case cases[] = {
        {{&inquiry, true, 0}, true},
        {{&inquiry, true, int32_t(kToken)}, true},
        {{&inquiry, true, int32_t(kToken) + 1}, false},
        {{&inquiry, false, 0}, false},
        {{nullptr, true, 0}, false},
    };
    std::size_t expected = 0;
    for (const Case& c : cases) {
        watch = c.watch;
        Text(HostTxOp::FormatOrderCancellation, OrderMsg(2075, 42));
        expected += c.heard ? 1 : 0;
    }
    ASSERT_TRUE(wintest::PumpUntil([&] { return notices.size() == expected; }, 5000));
    // Pumps for another 50 milliseconds, so that a notice which should not have been sent has time
    // to arrive before the count is checked.
    wintest::PumpUntil([] { return false; }, 50);
    const auto wire = [](double number) {
        // The notice holds the order number in wire order, the eight bytes just as they stood in
        // the message.
        const double sent = ToWire(number);
        return QByteArray(reinterpret_cast<const char*>(&sent), 8);
    };
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0], wire(42));
    EXPECT_EQ(codes[0], 2075);

    // The system's cancellations, of the regular and of the auction book, are heard alike.
    watch = {&inquiry, true, 0};
    Text(HostTxOp::FormatSystemCancellation, OrderMsg(9002, 43));
    Text(HostTxOp::FormatAuctionSystemCancellation, OrderMsg(9002, 44));
    ASSERT_TRUE(wintest::PumpUntil([&] { return notices.size() == 4; }, 5000));
    EXPECT_EQ(notices[2], wire(43));
    EXPECT_EQ(notices[3], wire(44));
    EXPECT_EQ(codes[2], 9002);
    EXPECT_EQ(codes[3], 9002);

    // A quick cancellation's result is heard when the host closed the order, of either book.
    OrderMessage quick = OrderMsg(2231, 45);
    // This result must stay unheard. The same order is then reported as closed, so 45 is expected
    // once in the list and not twice.
    quick.header.errorCode = 16675; // not completely cancelled
    Text(HostTxOp::FormatQuickCancelResult, quick);
    quick.header.errorCode = 16677;
    Text(HostTxOp::FormatQuickCancelResult, quick);
    quick.dOrderNumber = ToWire(46.0);
    Text(HostTxOp::FormatAuctionQuickCancelResult, quick);
    // Four notices came before, and the two closed orders, 45 and 46, make six. The extra wait
    // that follows would reveal a seventh.
    ASSERT_TRUE(wintest::PumpUntil([&] { return notices.size() == 6; }, 5000));
    wintest::PumpUntil([] { return false; }, 50);
    ASSERT_EQ(notices.size(), 6u);
    EXPECT_EQ(notices[4], wire(45));
    EXPECT_EQ(notices[5], wire(46));
    EXPECT_EQ(codes[4], 2231);
}
