// The slips of spread, two-leg and three-leg orders: from the host's message (queued while
// online printing is on) and from stored spread orders, in both forms.

#include "localdb/SpreadOrderRecords.h"
#include "platform/win/MsgTarget.h"
#include "printing/SlipPrinter.h"
#include "printing/SlipSettings.h"
#include "printing/ThreadHandlerWnd.h"
#include "protocol/Wire.h"
#include "responses/OrderMessages.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/printing/SlipTestSupport.h"
#include "tests/support/SourceTree.h"

#include <QApplication>
#include <QDir>
#include <QImage>

#include <gmock/gmock.h>

#include <cstring>
#include <utility>

using namespace sliptest;
using testing::Contains;
using testing::HasSubstr;
using testing::Not;

namespace {

// Fills a wire text field as the host sends it: padded with blanks to its full width and with no
// terminator. A text longer than the field is cut at N, and one of exactly N characters leaves no
// blank behind it.
template <std::size_t N> void SlipSpreadsPut(char (&field)[N], const char* text) {
    std::memset(field, ' ', N);
    std::memcpy(field, text, std::min(N, std::strlen(text)));
}

// A negative strike makes the contract a future ("FUTCUR", type "XX"); zero or more makes it a
// call option. Strikes count ten-millionths, so 750000000 prints as 75.0000.
void SlipSpreadsContract(WireContract& c, const char* symbol, int month, int32_t strike) {
    SlipSpreadsPut(c.instrument, strike < 0 ? "FUTCUR" : "OPTCUR");
    SlipSpreadsPut(c.symbol, symbol);
    c.expiry = ToWire(HostAt(2027, month, 28));
    c.strike = ToWire(strike);
    SlipSpreadsPut(c.optionType, strike < 0 ? "XX" : "CE");
}

// A spread order of 5 SPDSYM futures: leg 1 sells January at 74.5, leg 2 buys February at
// 74.75 (price difference 0.25), leg 3 sells March calls of strike 75 at 1.25; DAY, entered at
// 9:45:00, cancelled at 10:05:00.
SpreadOrderMessage SlipSpreadsMessage(int16_t code) {
    // Starts zeroed, so whatever is not set below reads as 0. The header, account, book type,
    // times and remarks are set on leg 1 alone; the other two legs carry just their own contract,
    // side, volume, price and terms.
    SpreadOrderMessage m{};
    OrderMessage& o = m.leg1;
    o.header.transCode = code;
    SlipSpreadsContract(o.contract, "SPDSYM", 1, -1);
    // The order number travels as a double. Sixteen digits are still exact here, below 2^53 (about
    // 9.007e15), so the slip can print its last digit, 7.
    o.dOrderNumber = ToWire(2000000000000007.0);
    SlipSpreadsPut(o.cAccount, "CLIENT7");
    o.iBookType = ToWire<int16_t>(1);
    o.iBuySell = ToWire<int16_t>(2);
    o.lVolume = ToWire<int32_t>(5);
    o.lPrice = ToWire<int32_t>(745000000);
    // Entry and last change differ by twenty minutes so that a slip shows which of the two it
    // printed: 09:45:00 or 10:05:00.
    o.lEntryDateTime = ToWire(Today(9, 45, 0));
    o.lLastModified = ToWire(Today(10, 5, 0));
    o.terms[0] = uint8_t(kDerivTermDay);
    SlipSpreadsPut(o.cBrokerId, "TM002");
    SlipSpreadsPut(o.cRemarks, "SPR");
    o.cOpenClose = 'O';
    SlipSpreadsPut(o.cParticipant, "PART9");
    o.iProClient = ToWire<int16_t>(1);
    // 747500000 - 745000000 = 2500000, printed as 0.2500.
    m.lPriceDifference = ToWire<int32_t>(2500000);
    SlipSpreadsContract(m.leg2.contract, "SPDSYM", 2, -1);
    m.leg2.iBuySell = ToWire<int16_t>(1);
    m.leg2.lVolume = ToWire<int32_t>(5);
    m.leg2.lPrice = ToWire<int32_t>(747500000);
    m.leg2.terms[0] = uint8_t(kDerivTermDay);
    m.leg2.cOpenClose = 'C';
    SlipSpreadsContract(m.leg3.contract, "SPDSYM", 3, 750000000);
    m.leg3.iBuySell = ToWire<int16_t>(2);
    // Differs from the 5 of the other legs, so a third leg printed with another leg's quantity
    // would fail the comparison.
    m.leg3.lVolume = ToWire<int32_t>(7);
    m.leg3.lPrice = ToWire<int32_t>(12500000);
    m.leg3.cOpenClose = 'O';
    return m;
}

// The same order as stored: prices of buying legs negated, a cancellation of a two-leg order.
SpdOrderRecord SlipSpreadsRecord(int16_t state, int16_t legs) {
    // Unlike the message, the record holds its numbers without ToWire and its texts end in a zero
    // byte, hence plain assignments and strcpy.
    SpdOrderRecord r{};
    r.iOrderTradeStatus = state;
    r.iLatestStatus = 1;
    r.dOrderNumber = 2000000000000007.0;
    // One leg stands for a spread order, though both legs are filled in; 2 and 3 stand for two-leg
    // and three-leg orders. The state and this number together choose the slip's code.
    r.iNumLegs = legs;
    std::strcpy(r.cLeg1Instrument, "FUTCUR");
    std::strcpy(r.cLeg1Symbol, "SPDSYM");
    r.leg1.lExpiryDate = HostAt(2027, 1, 28);
    r.leg1.lStrikePrice = -1;
    std::strcpy(r.leg1.cOptionType, "XX");
    r.leg1.lVolume = 5;
    r.leg1.lPrice = 745000000;
    r.leg1.iBuySell = 2;
    r.leg1.cOpenClose = 'O';
    r.leg1.cPriceKind = '0';
    std::strcpy(r.cLeg2Instrument, "FUTCUR");
    std::strcpy(r.cLeg2Symbol, "SPDSYM");
    r.leg2.lExpiryDate = HostAt(2027, 2, 28);
    r.leg2.lStrikePrice = -1;
    std::strcpy(r.leg2.cOptionType, "XX");
    r.leg2.lVolume = 5;
    // A buying leg is stored negative: SpreadOrderFields must give back 747500000. The selling leg
    // above keeps its sign.
    r.leg2.lPrice = -747500000;
    r.leg2.iBuySell = 1;
    r.leg2.cOpenClose = 'C';
    // The stored slip is expected to show "MKT" for this leg in spite of the price above, while
    // leg 1 has kind '0'.
    r.leg2.cPriceKind = '2';
    r.lPriceDifference = -2500000;
    std::strcpy(r.cBrokerId, "TM002");
    r.iProClient = 2;
    std::strcpy(r.cAccountNumber, "CLIENT7");
    std::strcpy(r.cParticipant, "PART9");
    r.iBookType = 1;
    r.lEntryDateTime = Today(9, 45, 0);
    r.lLastModified = Today(10, 5, 0);
    std::strcpy(r.cOERemarks, "SPR");
    // With the two lines below, this yields "AON :YES IOC/DAY:IOC OrdType:COL"; the host message,
    // with its day term alone, yields NO, DAY and None.
    r.cFillCondition = '1';
    r.cDuration = '1';
    r.iColFlag = 1;
    return r;
}

// Copies the object's bytes, so a temporary may be passed. It suits plain structures without
// pointers, as the printer gets nothing but these bytes.
template <class T> QByteArray SlipSpreadsBytes(const T& value) {
    return QByteArray(reinterpret_cast<const char*>(&value), sizeof value);
}

// The base SetUp has to run first: it prepares the sandbox, the recording printer and the fixed
// clock. The contract's four decimals are then registered, which the expected prices rely on, such
// as 74.5000 and 0.2500.
class SlipSpreadsTest : public SlipTest {
protected:
    void SetUp() override {
        SlipTest::SetUp();
        gHandler.AddContractDecimals(990002, "SPDSYM", 4);
    }
    CSlipPrinter printer;
};

// A queued spread confirmation prints at once: every leg's contract, the quantity and the price
// difference after the second leg, and no price per leg.
TEST_F(SlipSpreadsTest, AQueuedSpreadConfirmationPrintsItsOneLineSlip) {
    EXPECT_EQ(printer.QueueSlip(CSlipPrinter::kSpreadOrder,
                                SlipSpreadsBytes(SlipSpreadsMessage(2124)), 1),
              1);
    // Stops the test here if nothing was printed, since jobs[0] below would not exist. The job
    // lands in the raw queue because the stage resets the slip form to 0, the one-line form.
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].bytes.toStdString(),
              "\n\r BUY SPREAD ORDER CONFIRMATION SLIP for order no.:2000000000000007\n\r"
              "  of TM:TM002\n\r"
              "\r for CLI A/C No.:CLIENT7 & Participant:PART9 at:09:45:00\n\r"
              "\r AON :NO IOC/DAY:DAY OrdType:None\n\r Remarks:SPR\n\r"
              "\r FIRST LEG OF SPREAD ORDER :OPEN UNCOVERED SELL Order on \n\r"
              "\rFUTCUR SPDSYM 28JAN2027\n\r"
              " AND \n\r"
              "\r SECOND LEG OF SPREAD ORDER :CLOSE UNCOVERED BUY Order on \n\r"
              "\rFUTCUR SPDSYM 28FEB2027\n\r"
              "\r For Qty:5         @ Price Diff: 0.2500\n\r");
    EXPECT_EQ(printer.QueuedCount(), 0u);
}

// The formatter's 2030 copy reaches the printer through the relay and prints at once.
TEST_F(SlipSpreadsTest, TheRelayPrintsASpreadCopy) {
    win::Final<CThreadHandlerWnd> relay;
    relay.CreateHandle();
    // PostSlip is given no window, so the relay's handle has to be in place before the call.
    gApp.m_hPrintRelayWnd = relay.GetSafeHwnd();
    EXPECT_EQ(CThreadHandlerWnd::PostSlip(Msg::SpreadOrderSlip,
                                          SlipSpreadsBytes(SlipSpreadsMessage(2136))),
              1);
    // A posted message reaches the relay when it is delivered; several rounds leave room for one
    // posted while another is being handled.
    for (int i = 0; i < 3; ++i)
        wintest::DeliverPosted();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(jobs[0].bytes.startsWith("\n\r SPREAD ORDER MODIFICATION SLIP for order no."));
    // The relay ends with this test, and its handle must not stay behind in the global data for
    // the next one.
    gApp.m_hPrintRelayWnd = 0;
}

// For code 2124 the second leg's side picks the word in the title: 1 gives BUY, 2 gives SELL and 3
// gives neither. A code without a title still produces a slip, with nothing before "for order
// no.:".
TEST_F(SlipSpreadsTest, TitlesByCodeAndSecondLegSide) {
    struct Case {
        int16_t code;
        int16_t secondSide;
        const char* title;
    };
    const Case cases[] = {
        {2124, 1, " BUY SPREAD ORDER CONFIRMATION SLIP"},
        {2124, 2, " SELL SPREAD ORDER CONFIRMATION SLIP"},
        {2124, 3, " SPREAD ORDER CONFIRMATION SLIP"},
        {2125, 1, " 2L ORDER CONFIRMATION SLIP"},
        {2130, 1, "SPREAD ORDER CANCELLATION SLIP"},
        {2132, 1, " 3L ORDER CANCELLATION SLIP"},
        {2137, 1, " 2L ORDER MODIFICATION SLIP"},
        {2138, 1, " 3L ORDER MODIFCATION SLIP"},
        {2156, 1, " 3L ORDER REJECTION SLIP"},
        {2133, 1, ""},
        {9004, 1, ""},
    };
    for (const Case& c : cases) {
        SpreadOrderMessage m = SlipSpreadsMessage(c.code);
        m.leg2.iBuySell = ToWire(c.secondSide);
        const QStringList lines =
            CSlipPrinter::SpreadOrderSlipLines(CSlipPrinter::SpreadOrderFields(m));
        // The title is held between the line start and " for order no.:", so an extra word or a
        // different leading blank fails. This matters most for side 3 and for the empty titles.
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("\n\r") + c.title + " for order no.:"))
            << c.code << ' ' << lines[0].toStdString();
    }
    // Cancellations and rejections are timed when they happened, the others at entry.
    EXPECT_THAT(CSlipPrinter::SpreadOrderSlipLines(
                    CSlipPrinter::SpreadOrderFields(SlipSpreadsMessage(2130)))[1]
                    .toStdString(),
                HasSubstr(" at:10:05:00"));
}

// A three-leg order: no "AND" before the second leg, one before the third; prices per leg, the
// option leg with strike and option type, the book type on the third leg; "MKT" and "ATA".
TEST_F(SlipSpreadsTest, AThreeLegOrderOneLine) {
    SpreadOrderMessage m = SlipSpreadsMessage(2126);
    QStringList lines = CSlipPrinter::SpreadOrderSlipLines(CSlipPrinter::SpreadOrderFields(m));
    // The first three entries hold the heading, the account and the terms, so the legs begin at
    // entry 3. The second leg's contract is then entry 6 and the third's entry 9, which the checks
    // further down use.
    EXPECT_EQ(lines.mid(3).join(QString()).toStdString(),
              "\r FIRST LEG OF 3L ORDER :OPEN UNCOVERED SELL Order on \n\r"
              "\rFUTCUR SPDSYM 28JAN2027 for Qty:5         @Price:74.5000\n\r"
              " SECOND LEG OF 3L ORDER :CLOSE UNCOVERED BUY Order on \n\r"
              "\rFUTCUR SPDSYM 28FEB2027 for Qty:5         @Price:74.7500\n\r"
              "\r AND \n\r"
              "\r THIRD LEG OF 3L ORDER :OPEN UNCOVERED SELL Order on \n\r"
              "\rOPTCUR SPDSYM 28MAR2027 75.0000 CE RL for Qty:7 @Price:1.2500\n\r"
              "\n\r");
    EXPECT_EQ(lines.filter(QStringLiteral(" AND ")).size(), 1);

    // The market term wins over the price: leg 2 still holds 747500000 but prints "MKT".
    m.leg2.terms[0] = uint8_t(kDerivTermMarket);
    // This and the next change both show on the third leg's line: 1.2500 gives way to "ATA" and
    // "RL" to "AU". The book type is set on leg 1, the leg that carries it for the whole order.
    m.leg3.lPrice = 0;
    m.leg1.iBookType = ToWire<int16_t>(7);
    lines = CSlipPrinter::SpreadOrderSlipLines(CSlipPrinter::SpreadOrderFields(m));
    EXPECT_THAT(lines[6].toStdString(), HasSubstr("@Price:MKT\n\r"));
    EXPECT_THAT(lines[9].toStdString(), HasSubstr(" AU for Qty:7 @Price:ATA\n\r"));
}

// The tabular form goes to the printer device rather than the raw queue, so the checks read the
// recorded calls. It prints the spread first, then the three-leg order, whose rows shift because
// its second leg has no "AND" above it.
TEST_F(SlipSpreadsTest, TabularSpreadAndThreeLegPlaceTheirLegs) {
    gApp.m_nSlipForms = SlipSettings::kOnlineTabular;
    printer.PrintSlip(CSlipPrinter::kSubSpreadOrder, SlipSpreadsBytes(SlipSpreadsMessage(2124)));
    // Columns of 36 units, rows of 53.
    EXPECT_THAT(Calls(), Contains("604 106 L  BUY SPREAD ORDER CONFIRMATION SLIP"));
    // Column 4 of row 7: 4 * 36 = 144 and 7 * 53 = 371. The headings at 604 lie on no column, as
    // 604 is not a multiple of 36.
    EXPECT_THAT(Calls(), Contains("144 371 L TM ID"));
    EXPECT_THAT(Calls(), Contains("684 530 V  : PART9"));
    EXPECT_THAT(Calls(), Contains("360 848 L  FIRST LEG OF SPREAD ORDER :"));
    // Side, quantity and book type of the first leg share row 25 (25 * 53 = 1325), at columns 4,
    // 16 and 34.
    EXPECT_THAT(Calls(), Contains("144 1325 V SELL"));
    EXPECT_THAT(Calls(), Contains("576 1325 V 5"));
    EXPECT_THAT(Calls(), Contains("1224 1325 V RL"));
    EXPECT_THAT(Calls(), Contains("604 1378 L AND"));
    EXPECT_THAT(Calls(), Contains("604 1431 L SECOND LEG OF SPREAD ORDER"));
    EXPECT_THAT(Calls(), Contains("144 1855 V BUY"));
    EXPECT_THAT(Calls(), Contains("756 1961 V 0.2500"));
    EXPECT_THAT(Calls(), Contains("504 2067 V DAY"));
    EXPECT_THAT(Calls(), Contains("1512 2067 V None"));
    EXPECT_THAT(Calls(), Contains("504 2173 V : SPR"));
    EXPECT_THAT(Calls(), Contains("144 1961 L @ a PRICE DIFF:"));
    // The document has to be closed after the last text.
    EXPECT_EQ(calls.last(), "EndDoc");

    // The calls pile up from slip to slip. Without this the first slip's "AND" and "PRICE DIFF"
    // would still be found and the negative checks below would fail.
    calls.clear();
    printer.PrintSlip(CSlipPrinter::kSubSpreadOrder, SlipSpreadsBytes(SlipSpreadsMessage(2126)));
    EXPECT_THAT(Calls(), Not(Contains("604 1378 L AND")));
    EXPECT_THAT(Calls(), Contains("604 1484 L SECOND LEG OF 3L ORDER"));
    // The quantity under its label, clear of the price.
    EXPECT_THAT(Calls(), Contains("576 1908 V 74.7500"));
    // At 36 units a character, the seven of "74.7500" run from 576 to 828, so a quantity at 864
    // does not touch them.
    EXPECT_THAT(Calls(), Contains("864 1908 V 5"));
    EXPECT_THAT(Calls(), Contains("604 1961 L AND"));
    EXPECT_THAT(Calls(), Contains("604 2014 L THIRD LEG OF THE 3L ORDER"));
    EXPECT_THAT(Calls(), Contains("1656 2173 V 75.0000"));
    EXPECT_THAT(Calls(), Contains("144 2544 L REMARKS"));
    // A three-leg order shows a price for each leg instead of a difference.
    EXPECT_THAT(Calls(), Not(Contains(HasSubstr("PRICE DIFF"))));
}

// Stored orders: the code from state and legs, buying legs' prices turned back, the difference
// negated when the first leg sells, the terms from the record's letters.
TEST_F(SlipSpreadsTest, StoredSpreadOrders) {
    // State 5 with two legs is a two-leg cancellation, code 2131, so the time taken is the last
    // change, 10:05:00. Leg 1 sells, so the stored difference of -2500000 turns into 2500000.
    SpreadOrderSlipFields f = CSlipPrinter::SpreadOrderFields(SlipSpreadsRecord(5, 2));
    EXPECT_EQ(f.code, 2131);
    EXPECT_EQ(f.legs[0].price, 745000000);
    EXPECT_EQ(f.legs[1].price, 747500000);
    EXPECT_EQ(f.priceDifference, 2500000);
    EXPECT_EQ(f.time, Today(10, 5, 0));
    QStringList lines = CSlipPrinter::SpreadOrderSlipLines(f);
    EXPECT_EQ(lines[2], "\r AON :YES IOC/DAY:IOC OrdType:COL\n\r Remarks:SPR\n\r");
    EXPECT_THAT(lines[7].toStdString(), HasSubstr("@Price:MKT\n\r"));

    // The opposite case: leg 1 buys, so its price is the one turned back, and the difference keeps
    // its stored sign, -2500000. State 1 with one leg is a spread confirmation, timed at entry.
    SpdOrderRecord r = SlipSpreadsRecord(1, 1);
    r.leg1.iBuySell = 1;
    r.leg1.lPrice = -745000000;
    r.leg2.iBuySell = 2;
    r.leg2.lPrice = 747500000;
    f = CSlipPrinter::SpreadOrderFields(r);
    EXPECT_EQ(f.code, 2124);
    EXPECT_EQ(f.legs[0].price, 745000000);
    EXPECT_EQ(f.legs[1].price, 747500000);
    EXPECT_EQ(f.priceDifference, -2500000);
    EXPECT_EQ(f.time, Today(9, 45, 0));

    // Printed offline in the form chosen; a state or number of legs without a slip prints nothing.
    gApp.m_bOnlineSlipPrinting = 0;
    printer.PrintSlip(CSlipPrinter::kSubStoredSpreadOrder,
                      SlipSpreadsBytes(SlipSpreadsRecord(6, 3)));
    ASSERT_EQ(jobs.size(), 1u);
    // The raw document's name begins with the slip's own text, so the title can be checked there.
    EXPECT_TRUE(jobs[0].name.startsWith("\n\r 3L ORDER REJECTION SLIP"));
    // States 3 and 9 have no slip, and neither have 4 or 0 legs. Code 0 says so, and PrintSlip
    // must then start no document.
    const std::pair<int16_t, int16_t> unprinted[] = {{3, 1}, {1, 4}, {9, 2}, {1, 0}};
    for (const auto& [state, legs] : unprinted) {
        EXPECT_EQ(CSlipPrinter::SpreadOrderFields(SlipSpreadsRecord(state, legs)).code, 0);
        printer.PrintSlip(CSlipPrinter::kSubStoredSpreadOrder,
                          SlipSpreadsBytes(SlipSpreadsRecord(state, legs)));
    }
    // Still the one job from the rejection above, and no call to the device, so neither form
    // printed anything.
    EXPECT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(calls.isEmpty());
}

// A three-leg slip painted on an A4 page as a printer at 300 dots to the inch measures it.
TEST_F(SlipSpreadsTest, AThreeLegSlipPaintsOnOnePage) {
    // A4 is 210 by 297 mm: 210 / 25.4 * 300 is about 2480 dots and 297 / 25.4 * 300 about 3508.
    // The resolution below is the same 300 dots to the inch, 300 / 0.0254 = 11811 to the metre,
    // and fonts are measured by it.
    QImage page(2480, 3508, QImage::Format_RGB32);
    page.setDotsPerMeterX(11811);
    page.setDotsPerMeterY(11811);
    // The maker holds the page by reference, so printing is possible only while the page lives.
    // Both slips use the same page; the device's StartDoc paints it white, which keeps the second
    // slip from lying over the first.
    CPrinterDC::SetDeviceMaker([&page]() -> std::unique_ptr<CPrinterDevice> {
        return std::make_unique<PaintedSlipDevice>(&page);
    });
    // Calls the tabular drawing directly, so the slip form setting, reset to one-line by the
    // stage, plays no part.
    printer.DrawSpreadOrderSlipTabular(CSlipPrinter::SpreadOrderFields(SlipSpreadsMessage(2126)));
    SaveGrab(page.scaledToWidth(1240, Qt::SmoothTransformation), "three_leg_slip.png");
    printer.DrawSpreadOrderSlipTabular(CSlipPrinter::SpreadOrderFields(SlipSpreadsMessage(2124)));
    SaveGrab(page.scaledToWidth(1240, Qt::SmoothTransformation), "spread_slip.png");
    // The grabs, at half size, are there to be looked at; what is asserted is that no "cannot
    // start print job" box appeared for either slip.
    EXPECT_EQ(ErrorBoxes(), 0);
}

} // namespace
