// The texts of the host's answers about spread, two-leg and three-leg orders.

#include "protocol/Wire.h"
#include "responses/CodeTexts.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/protocol/BlockPoolSupport.h"
#include "tests/responses/ConfirmationFixture.h"

#include <array>
#include <cstdio>

namespace {

using namespace OrderTerms;

// Formats the host's answers about multi-leg orders with m_host.FormatSpreadOrder and checks the
// lines, the record's fields and the messages posted to the windows. Answer builds one message
// with all three legs filled; a test changes the fields it is about and passes it to Text, which
// supplies the line prefix and the error and reason tables loaded in SetUp. How many legs appear
// depends on the transaction code, not on the message. Some codes also store the order, so the
// text of those answers reflects the message as the store left it.
class SpreadTextsTest : public ConfirmationFixture {
protected:
    void SetUp() override {
        ConfirmationFixture::SetUp();
        // The tables are static, so they outlive every test whether or not Add copies them. Codes
        // such as 17000 and reason 0 are left out, which lets a test see how a code without a text
        // reads.
        static constexpr std::array<CodeText, 4> kErrors{{
            {16012, "Invalid Symbol/Series."},
            {16387, "Contract not allowed to trade in"},
            {16418, "Rate Exceeded."},
            {16606, "Quantity is greater than freeze quantity."},
        }};
        static constexpr std::array<CodeText, 4> kReasons{{
            {12, "Normal"},
            {19, "Instrument"},
            {34, "CLI Account No."},
            {35, "Normal market is in postclose -"},
        }};
        m_errors.Add(kErrors);
        m_reasons.Add(kReasons);
    }

    // A DAY spread of 100 bought in January and sold in February at a difference of 0.25, the
    // third leg March bought.
    static SpreadOrderMessage Answer(int16_t code) {
        // Leg 1 is a complete order message with its own header, so one call fills the header, the
        // account and the first contract.
        SpreadOrderMessage m{};
        m.leg1 = OrderMsg(code, 2001);
        // The length must cover all three legs and not just the order message that OrderMsg
        // builds.
        m.leg1.header.length = int16_t(sizeof m);
        // With no price on the first leg, a spread shows the difference, 2500000 or 0.25, while
        // two-leg and three-leg texts show the word Market for that leg.
        m.leg1.lPrice = ToWire(int32_t(0));
        m.lPriceDifference = ToWire(int32_t(2500000));
        m.leg2.lToken = ToWire(int32_t(1002));
        PutContract(m.leg2.contract, "USDINR", Expiry(2022, 2, 24));
        m.leg2.iBuySell = ToWire(int16_t(2));
        m.leg2.lVolume = m.leg2.lTotalVolRemaining = ToWire(int32_t(100));
        m.leg2.lPrice = ToWire(int32_t(747000000));
        m.leg2.cOpenClose = 'O';
        m.leg2.terms[0] = kDay;
        // The third leg differs from the others in symbol, strike, type and open or close mark, so
        // text taken from the wrong leg would be noticed.
        PutContract(m.leg3.contract, "EURINR", Expiry(2022, 3, 29), 800000000, "CE");
        m.leg3.iBuySell = ToWire(int16_t(1));
        m.leg3.lVolume = ToWire(int32_t(100));
        m.leg3.lPrice = ToWire(int32_t(12500000));
        m.leg3.cOpenClose = 'C';
        m.leg3.terms[0] = kDay;
        return m;
    }
    MessageRecord Text(const SpreadOrderMessage& m, int16_t code = 0) {
        MessageRecord r{};
        std::strcpy(r.lines[0], "10:00:00  M/C :1  ");
        QByteArray bytes = Bytes(m);
        EXPECT_EQ(m_host.FormatSpreadOrder(code ? code : m.leg1.header.transCode, bytes, r,
                                           {&m_errors, &m_reasons}),
                  1);
        return r;
    }
    // The bar after each line lets a search tell where a line ends: "For CLI |" matches only when
    // nothing follows the space after CLI.
    static std::string All(const MessageRecord& r) {
        std::string all;
        for (int i = 0; i < MessageRecord::kLines; ++i)
            all += std::string(r.lines[i]) + "|";
        return all;
    }

    // The last line holding text.
    static std::string LastLine(const MessageRecord& r) {
        int i = MessageRecord::kLines - 1;
        while (i > 0 && Line(r, i).empty())
            --i;
        return Line(r, i);
    }

    CodeTexts m_errors, m_reasons;
};

} // namespace

// The answer codes that the four-line test runs through. The request code 2100 is not among them,
// since the formatter returns 0 for it.
constexpr int16_t kSpreadCodes[] = {2101, 2119, 2124, 2125, 2126, 2127, 2128,
                                    2129, 2130, 2131, 2132, 2133, 2134, 2135,
                                    2136, 2137, 2138, 2154, 2155, 2156, 9004};

TEST_F(SpreadTextsTest, ASpreadConfirmationNamesBothLegsTheTermsAndTheOrder) {
    SpreadOrderMessage m = Answer(2124);
    m.leg1.header.reserved2[15] = 1; // machine 1
    Put(m.leg1.cRemarks, "hedge");
    const MessageRecord r = Text(m);

    EXPECT_STREQ(r.category, "SPR");
    EXPECT_STREQ(r.symbol, "USDINR");
    EXPECT_STREQ(r.instrument, "FUTCUR");
    EXPECT_STREQ(r.member, "M0001");
    EXPECT_STREQ(r.optionType, "XX");
    EXPECT_EQ(r.expiry, Jan());
    // A future has no strike: the record carries -1 and the option type XX, while the text leaves
    // both out.
    EXPECT_EQ(r.strike, -1);
    EXPECT_EQ(r.logTime, 5000);
    // The machine number 1 from the header is kept as the character '1'.
    EXPECT_EQ(r.reserved652[2], '1');
    EXPECT_EQ(r.lineCount, 3);
    // The line breaks inside the second contract: its symbol ends this line and its expiry opens
    // the next one after two tabs.
    EXPECT_EQ(Line(r, 0), "10:00:00  M/C :1  Buy O U FUTCUR USDINR      27JAN2022  N   AND   "
                          "Sell  O U FUTCUR USDINR      ");
    // The price difference 2500000 is printed with seven decimals, as 0.2500000. The second leg's
    // own price of 74.7 does not appear in a spread's text.
    EXPECT_EQ(Line(r, 1), "\t\t24FEB2022  N Qty  100  PD at 0.2500000 DAY  For 55   M0001 ");
    EXPECT_EQ(Line(r, 2), "\t\tRe:hedge SellSpread ORDER 2001   CONFIRMED\t");
    EXPECT_EQ(Line(r, 3), "");
    // The confirmation is the order's first record.
    std::vector<SpdOrderRecord> stored;
    // Formatting the confirmation also stored the order; no separate call to the store is made
    // here.
    gLocalDB->GetSpreadInfo(stored);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].dOrderNumber, 2001);
}

TEST_F(SpreadTextsTest, AThreeLegConfirmationPutsTheThirdLegOnTheSecondLine) {
    SpreadOrderMessage m = Answer(2126);
    Put(m.leg1.cRemarks, "three");
    const MessageRecord r = Text(m);
    EXPECT_EQ(r.lineCount, 4);
    // The first leg's price is 0 and reads Market; the other legs print their own prices,
    // 747000000 as 74.7000000 and 12500000 as 1.2500000.
    EXPECT_EQ(Line(r, 0), "10:00:00  M/C :1  Buy O U FUTCUR USDINR      27JAN2022  N   Qty  100  "
                          "Market  Sell  O U FUTCUR USDINR      ");
    // The third leg's contract is an option, so its strike 800000000 and its type appear between
    // the expiry and the book letter.
    EXPECT_EQ(Line(r, 1), "\t\t24FEB2022  N Qty  100   at 74.7000000 AND  Buy C U FUTCUR EURINR"
                          "      29MAR2022  80.0000000 CE N  ");
    EXPECT_EQ(Line(r, 2), "\t\t Qty  100  at 1.2500000 DAY  For 55   M0001 ");
    EXPECT_EQ(Line(r, 3), "\t\tRe:three COMBINATION 3L  ORDER 2001    CONFIRMED\t");
}

TEST_F(SpreadTextsTest, OnlyTheSpreadConfirmationJoinsItsLegsWithAnd) {
    // 2126 is left out, as are its sister codes: a three-leg text has an AND of its own, before
    // the third leg on the second line.
    for (const int16_t code : {2101, 2119, 2124, 2127, 2130, 2133, 2136, 2154, 9004}) {
        SCOPED_TRACE(code);
        const std::string line = Line(Text(Answer(code)), 0);
        // The comparison works both ways: 2124 must have the word, and each other code in the list
        // must not.
        EXPECT_EQ(line.find(" AND ") != std::string::npos, code == 2124) << line;
    }
}

TEST_F(SpreadTextsTest, DetailsShowTheDurationTheContractsAndTheAccount) {
    struct Case {
        const char* name;
        std::function<void(SpreadOrderMessage&)> change;
        const char* expected; // in the text
        const char* absent;   // not in the text; "" for none
    } cases[] = {
        {"good for one day",
         [](SpreadOrderMessage& m) { m.leg1.terms[0] = 0, m.leg1.lGoodTill = ToWire(1); },
         " GTD   1 DAY ", ""},
        {"good for thirty days",
         [](SpreadOrderMessage& m) { m.leg1.terms[0] = 0, m.leg1.lGoodTill = ToWire(30); },
         " GTD   30 DAYS ", ""},
        {"good till a date",
         [](SpreadOrderMessage& m) {
             // terms[0] is cleared in the good-till cases because a DAY mark would be shown in
             // place of the period. A small value counts days, so 1 reads "1 DAY" and 30 reads "30
             // DAYS"; a value as large as an expiry is printed as a date.
             m.leg1.terms[0] = 0, m.leg1.lGoodTill = ToWire(Expiry(2022, 2, 24));
         },
         " GTD  24FEB2022 ", "DAYS"},
        // The answers that store the order read it as stored: IOC, not DAY.
        {"IOC and DAY unstored", [](SpreadOrderMessage& m) { m.leg1.terms[0] = kIoc | kDay; },
         " DAY ", " IOC "},
        {"a future shows no strike", [](SpreadOrderMessage&) {}, "27JAN2022  N", "XX"},
        {"an option shows its strike and type",
         [](SpreadOrderMessage& m) { PutContract(m.leg1.contract, "USDINR", 0, 745000000, "PE"); },
         "27JAN2022  74.5000000 PE N", ""},
        {"a client account beginning CLI is not shown",
         [](SpreadOrderMessage& m) {
             // The account is dropped but the word CLI stays, and the bar in the expected text
             // shows that nothing comes after it.
             m.leg1.iProClient = ToWire(int16_t(1));
             Put(m.leg1.cAccount, "CLI77");
         },
         "For CLI |", "CLI77"},
        {"a client account",
         [](SpreadOrderMessage& m) {
             m.leg1.iProClient = ToWire(int16_t(1));
             Put(m.leg1.cAccount, "AC77");
         },
         "For CLI AC77 ", ""},
        {"another member's account reads as a client's",
         [](SpreadOrderMessage& m) {
             // The account X9 is not the member's own code M0001, so it reads as a client's
             // although iProClient is not 1.
             m.leg1.iProClient = 0;
             Put(m.leg1.cAccount, "X9");
         },
         "For CLI X9 ", ""},
        {"a participant", [](SpreadOrderMessage& m) { Put(m.leg1.cParticipant, "PART12"); },
         " PC PART12 ", ""},
        {"COL, all-or-none, minimum fill, disclosed",
         [](SpreadOrderMessage& m) {
             m.leg1.cOrderFlags = OrderFlags::kCol;
             // The bit is added, so the DAY mark set by Answer stays; the minimum fill mark
             // belongs in the second terms byte.
             m.leg1.terms[0] |= kAllOrNone;
             m.leg1.terms[1] = kMinimumFill;
             m.leg1.lMinFillQty = ToWire(int32_t(20));
             m.leg1.lDisclosedVol = ToWire(int32_t(30));
         },
         " COL For 55   M0001 AON MF  20 DQ  30 ", ""},
        {"the stop-loss book's trigger",
         [](SpreadOrderMessage& m) {
             // Book 3 brings the trigger price into the text: 5000000 reads 0.5000000.
             m.leg1.iBookType = ToWire(int16_t(3));
             m.leg1.lTriggerPrice = ToWire(int32_t(5000000));
         },
         "TP 0.5000000 ", ""},
        {"the negotiated book's counter party",
         [](SpreadOrderMessage& m) {
             // Book 4 brings in the counter party, taken from cOpBrokerId.
             m.leg1.iBookType = ToWire(int16_t(4));
             Put(m.leg1.cOpBrokerId, "M0009");
         },
         "CP M0009 ", ""},
        {"a market second leg",
         [](SpreadOrderMessage& m) { m.lPriceDifference = 0, m.leg2.terms[0] = kMarket; },
         "PD Market", ""},
        {"a second leg at the open", [](SpreadOrderMessage& m) { m.leg2.terms[0] = kAtTheOpen; },
         "PD ATO", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh message, so changes do not pile up. Code 2101 does not
        // store the order, which is why the case with both IOC and DAY still reads DAY.
        SpreadOrderMessage m = Answer(2101);
        c.change(m);
        const std::string all = All(Text(m));
        EXPECT_NE(all.find(c.expected), std::string::npos) << all;
        // An empty text is found in every string, so a case with nothing to exclude has to skip
        // this check.
        if (*c.absent) {
            EXPECT_EQ(all.find(c.absent), std::string::npos) << all;
        }
    }
    // An answer that stores the order reads it as stored: IOC, not DAY.
    SpreadOrderMessage m = Answer(2124);
    m.leg1.terms[0] = kIoc | kDay;
    EXPECT_EQ(Line(Text(m), 1), "\t\t24FEB2022  N Qty  100  PD at 0.2500000 IOC  For 55   M0001 ");
}

TEST_F(SpreadTextsTest, AZeroLegPriceReadsMarketOrTheAuctionsPrice) {
    SpreadOrderMessage m = Answer(2125);
    EXPECT_NE(Line(Text(m), 0).find("Qty  100  Market"), std::string::npos);
    // Book 7 changes three things at once: the letter N becomes A, the word Market becomes ATA,
    // and the second line gains an auction number.
    m.leg1.iBookType = ToWire(int16_t(7));
    const MessageRecord r = Text(m);
    EXPECT_NE(Line(r, 0).find("27JAN2022  A    Qty  100  ATA"), std::string::npos) << Line(r, 0);
    EXPECT_NE(Line(r, 1).find("Auc No.  "), std::string::npos) << Line(r, 1);
}

TEST_F(SpreadTextsTest, RejectionsGiveTheirReasons) {
    struct Case {
        int16_t code, error, reason;
        const char* ending;
    } cases[] = {
        // A rate refusal of an entry is the error alone, whatever the reason.
        {2154, 16418, 19, "CAN request rejected - Rate Exceeded. \t"},
        {2155, 16387, 0,
         "CAN request rejected - Contract not allowed to trade in Normal Market \t"},
        {2133, 16387, 35,
         "CFO request rejected - Contract not allowed to trade in Normal market is in postclose - "
         "Market \t"},
        {2127, 16606, 19,
         "CAN request rejected - Instrument Quantity is greater than freeze quantity. \t"},
        // No reason for an invalid contract; a modification's rate refusal reads as any error.
        {2134, 16012, 19, "CFO request rejected - Invalid Symbol/Series. \t"},
        {2135, 16418, 34, "CFO request rejected - CLI Account No. Rate Exceeded. \t"},
        {2156, 17000, 0, "CAN request rejected - \t"},
    };
    // The text is CAN or CFO by the code, then the reason, then the error. Error 16387 is an open
    // sentence instead: a reason text follows it, or Normal when there is none, and then the word
    // Market. Where neither code has a text, as with 17000 and reason 0, the line stops after the
    // dash.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        SpreadOrderMessage m = Answer(c.code);
        // The error code goes into the header as it is; the reason is a body field and needs
        // ToWire.
        m.leg1.header.errorCode = c.error;
        m.leg1.iReasonCode = ToWire(c.reason);
        const MessageRecord r = Text(m);
        // Only the end of the last line is compared, since the text before it varies with the
        // code's legs and order name.
        EXPECT_TRUE(LastLine(r).ends_with(c.ending)) << All(r);
    }
}

TEST_F(SpreadTextsTest, CancellationsTellWhoCancelledAndWhatRemained) {
    struct Case {
        const char* name;
        int16_t code, error;
        uint8_t terms;
        char modifier;
        // The count of lines expected in the record; it also picks the line whose ending is
        // compared, so both must agree.
        int16_t lines;
        const char* last;
    } cases[] = {
        {"IOC with 50 of 200 left", 2131, 0, kIoc, ' ', 1,
         "COMBINATION 2L  ORDER 2001    Remaining Quantity 50 Cancelled by System.\t"},
        {"IOC cancelled whole", 2132, 16332, kIoc, ' ', 1, "Order Cancelled by System.\t"},
        {"by the exchange", 2130, 0, kDay, 'C', 3, "Order Cancelled by Exchange.\t"},
        {"price range", 2131, 17070, kDay, ' ', 2,
         "\t\tThe Price is out of the current execution range\t"},
        {"self trade", 2130, 17071, kDay, ' ', 4,
         "\t\tThe Order could have resulted in self trade\t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpreadOrderMessage m = Answer(c.code);
        m.leg1.header.errorCode = c.error;
        m.leg1.terms[0] = c.terms;
        m.leg1.cModifier = c.modifier;
        m.leg1.lVolume = ToWire(int32_t(200));
        // For the two IOC cases this leaves 50 of 200 when there is no error and nothing when
        // there is one. The first then names the order and the remainder, the second says only
        // that the order was cancelled.
        m.leg1.lTotalVolRemaining = ToWire(int32_t(c.error ? 0 : 50));
        // The DAY cases replace that with the full 200: these orders are cancelled with nothing
        // traded.
        if (c.terms == kDay) m.leg1.lTotalVolRemaining = ToWire(int32_t(200));
        const MessageRecord r = Text(m);
        EXPECT_EQ(r.lineCount, c.lines);
        EXPECT_TRUE(Line(r, c.lines - 1).ends_with(c.last)) << All(r);
    }
}

TEST_F(SpreadTextsTest, WindowsHearOfTheirSpreadOrders) {
    // Answers have blocks of their own: a backlog that took every other block holds none back.
    const SharedPoolsTaken backlog;
    // Declared before the window, so it is still there for the handlers until the window is gone.
    std::vector<std::pair<win::UINT, QByteArray>> heard;
    auto window = std::make_unique<wintest::Target>();
    // message is captured by value because the handlers run long after the loop variable has
    // changed.
    for (const win::UINT message : {Msg::HostMessage, Msg::OrderCancelledNotice})
        window->OnMessage(message, [&heard, message](win::WPARAM w, win::LPARAM block) {
            uint8_t* data = nullptr;
            gHandler.LockMessageBuffer(block, &data, CGlobalHandler::PoolBlock);
            // The high word of w is the length of the data and the low word the transaction code.
            // The code is appended in decimal, so one comparison covers both: the 404 bytes of a
            // message followed by "2155".
            heard.emplace_back(message,
                               QByteArray(reinterpret_cast<const char*>(data), int(w >> 16)) +
                                   QByteArray::number(int(w & 0xFFFF)));
            // The receiver owns the posted block and gives it back once the bytes are copied.
            gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
            return 0;
        });
    window->CreateHandle();
    const win::CMsgTarget* target = window.get();
    int32_t tokens[2] = {int32_t(kToken), 1002};
    m_inputs.multiLegOrderWindow = [&] { return target; };
    // The list's tokens are read again at each call, so changing tokens[1] later changes what the
    // list shows without setting the inputs again.
    m_inputs.spreadOutstandingOrders = [&] {
        return SpreadListWatch{target, {tokens[0], tokens[1]}};
    };
    m_host.SetInputs(m_inputs);

    // Every answer to a multi-leg order reaches the multi-leg window whole, which waits for the
    // answer to its request: a refusal for the freeze quantity, one for another reason.
    SpreadOrderMessage refused = Answer(2155);
    refused.leg1.header.errorCode = 16606;
    // The formatter posts to the windows as it writes the text, so the returned record is not
    // needed here.
    Text(refused);
    refused.leg1.header.errorCode = 16418;
    Text(refused);
    // A cancellation of the legs the list shows, which the list hears of too; then of other legs.
    Text(Answer(2130));
    // The message's second leg is 1002, so with 1003 here the list no longer shows this order and
    // hears nothing; the multi-leg window still gets the 2127.
    tokens[1] = 1003;
    Text(Answer(2127));
    // A cancellation by the system answers no request of the window.
    Text(Answer(9004));
    // A modification of the legs the list shows: the window and the list hear of it.
    tokens[1] = 1002;
    // The list gets the same kind of notice for a modification as for a cancellation; only the
    // code that comes with it, 2136 or 2130, tells them apart.
    Text(Answer(2136));
    // Posted messages arrive only while the queue is pumped. Seven are due: one for each of the
    // five answers to the window's requests and two notices to the list.
    ASSERT_TRUE(wintest::PumpUntil([&] { return heard.size() >= 7; }, 5000));
    // The condition is never met, so this pumps for the full 50 milliseconds and an eighth message
    // would be caught by the count below.
    wintest::PumpUntil([] { return false; }, 50); // nothing more arrives
    ASSERT_EQ(heard.size(), 7u);
    // The expected message is built anew, which shows that the window gets the answer whole and
    // unchanged.
    SpreadOrderMessage sent = Answer(2155);
    sent.leg1.header.errorCode = 16606;
    EXPECT_EQ(heard[0], std::pair(Msg::HostMessage, Bytes(sent) + "2155"));
    sent.leg1.header.errorCode = 16418;
    EXPECT_EQ(heard[1], std::pair(Msg::HostMessage, Bytes(sent) + "2155"));
    EXPECT_EQ(heard[2].first, Msg::HostMessage);
    EXPECT_TRUE(heard[2].second.endsWith("2130"));
    // A notice to the list carries only the order number, as the raw bytes of a double, and not
    // the message.
    const double number = 2001;
    EXPECT_EQ(
        heard[3],
        std::pair(Msg::OrderCancelledNotice,
                  QByteArray(reinterpret_cast<const char*>(&number), sizeof number) + "2130"));
    EXPECT_EQ(heard[4].first, Msg::HostMessage);
    EXPECT_TRUE(heard[4].second.endsWith("2127"));
    EXPECT_EQ(heard[5].first, Msg::HostMessage);
    EXPECT_EQ(
        heard[6],
        std::pair(Msg::OrderCancelledNotice,
                  QByteArray(reinterpret_cast<const char*>(&number), sizeof number) + "2136"));
}

TEST_F(SpreadTextsTest, AShortMessageKeepsThePrefixAlone) {
    MessageRecord r{};
    std::strcpy(r.lines[0], "prefix ");
    r.lineCount = 1;
    // One byte short of the 404 that a whole message has.
    QByteArray bytes = Bytes(Answer(2124)).left(403);
    // The result is still 1, so the prefix is shown, but no text is added and the order is not
    // stored.
    EXPECT_EQ(m_host.FormatSpreadOrder(2124, bytes, r, {}), 1);
    EXPECT_EQ(Line(r, 0), "prefix ");
    EXPECT_EQ(r.lineCount, 1);
    std::vector<SpdOrderRecord> stored;
    gLocalDB->GetSpreadInfo(stored);
    EXPECT_TRUE(stored.empty());
    // The same short bytes under a request code return 0, so a code that is not an answer is told
    // apart from an answer cut short.
    EXPECT_EQ(m_host.FormatSpreadOrder(2100, bytes, r, {}), 0);
}

// Every code with the longest contracts, every term, remarks and an error: each text keeps
// within the record's four lines, its count covers every line written and it ends as a
// finished text.
TEST_F(SpreadTextsTest, EveryCodeKeepsWithinFourLines) {
    for (const int16_t code : kSpreadCodes) {
        // 16387 adds its sentence with the market, 17071 and 17070 add the lines about self trade
        // and price range, and 0 leaves the plain text.
        for (const int16_t error : {int16_t(0), int16_t(16387), int16_t(17071), int16_t(17070)}) {
            SCOPED_TRACE(testing::Message() << code << " error " << error);
            SpreadOrderMessage m = Answer(code);
            for (WireContract* c : {&m.leg1.contract, &m.leg2.contract, &m.leg3.contract}) {
                Put(c->instrument, "OPTCUR");
                Put(c->symbol, "ABCDEFGHIJ");
                // The largest strike reads 214.7483647, as wide as a strike can get.
                c->strike = ToWire(int32_t(2147483647));
                Put(c->optionType, "CE");
            }
            m.leg1.header.errorCode = error;
            m.leg1.iReasonCode = ToWire(int16_t(35));
            m.leg1.iBookType = ToWire(int16_t(4));
            // No DAY mark is set, so the longer good-till period of 999 days takes its place in
            // the text.
            m.leg1.terms[0] = kAllOrNone;
            m.leg1.terms[1] = kMinimumFill;
            m.leg1.lGoodTill = ToWire(int32_t(999));
            m.leg1.cOrderFlags = OrderFlags::kCol;
            m.leg1.lDisclosedVol = m.leg1.lMinFillQty = m.leg1.lVolume = ToWire(int32_t(999999999));
            m.leg1.lTotalVolRemaining = ToWire(int32_t(5));
            m.leg1.lTraderId = ToWire(int32_t(-2147483647));
            m.leg1.iProClient = ToWire(int16_t(1));
            // The account does not begin with CLI, so it is printed and takes up its full width.
            Put(m.leg1.cAccount, "ACCOUNT123");
            Put(m.leg1.cParticipant, "PARTICIPANT1");
            Put(m.leg1.cRemarks, "REMARKS OF TWENTY-FOUR..");
            Put(m.leg1.cOpBrokerId, "CPART");
            // One above the smallest 32-bit value: it prints with a sign and ten digits, and it
            // still has a positive counterpart if a leg's side turns its sign.
            m.lPriceDifference = m.leg1.lPrice = m.leg2.lPrice = m.leg3.lPrice =
                ToWire(int32_t(-2147483647));
            const MessageRecord r = Text(m);
            // The count is asserted before it is used as the start of the loop below; a count that
            // is out of range ends the test here.
            ASSERT_GE(r.lineCount, 1);
            ASSERT_LE(r.lineCount, 4);
            for (int i = r.lineCount; i < MessageRecord::kLines; ++i)
                EXPECT_EQ(Line(r, i), "") << i;
            // The last line written ends the text (a line cut at its 150 characters loses its
            // closing tab).
            const std::string last = LastLine(r);
            if (last.size() < size_t(MessageRecord::kLineChars)) {
                EXPECT_EQ(last.back(), '\t') << All(r);
            }
        }
    }
}
