// The slips of give-up trade results: from the host's result (queued while online printing is
// on) and from stored give-up records, in both forms.

#include "tests/printing/SlipDbFixture.h"

#include "localdb/GiveUpRecords.h"
#include "printing/SlipPrinter.h"
#include "printing/SlipSettings.h"
#include "protocol/Wire.h"
#include "responses/GiveUpMessages.h"
#include "tests/support/SourceTree.h"

#include <QDir>
#include <QImage>

#include <gmock/gmock.h>

#include <cstring>

using namespace sliptest;
using testing::Contains;
using testing::HasSubstr;
using testing::Not;

namespace {

template <std::size_t N> void SlipGiveUpsPut(char (&field)[N], const char* text) {
    std::memset(field, ' ', N);
    std::memcpy(field, text, std::min(N, std::strlen(text)));
}

template <class T> QByteArray SlipGiveUpsBytes(const T& value) {
    return QByteArray(reinterpret_cast<const char*>(&value), sizeof value);
}

// The approval of a give-up: order 1000000000000042 bought 3 GUSYM January calls of strike
// 123.45 at 1.25 in trade 4321, opening, given up to PART9 at 10:15:30.
GiveUpResultMessage SlipGiveUpsResult(int16_t code, int16_t bookType = 1) {
    GiveUpResultMessage m{};
    m.header.transCode = code;
    m.dOrderNumber = ToWire(1000000000000042.0);
    m.lTradeNumber = ToWire<int32_t>(4321);
    SlipGiveUpsPut(m.cInstrument, "OPTCUR");
    SlipGiveUpsPut(m.cSymbol, "GUSYM");
    m.lExpiry = ToWire(HostAt(2027, 1, 28, 14, 30));
    m.lStrike = ToWire(kOptionStrike);
    SlipGiveUpsPut(m.cOptionType, "CE");
    m.lQuantity = ToWire<int32_t>(3);
    m.lPrice = ToWire<int32_t>(12500000);
    m.iBuySell = ToWire<int16_t>(1);
    m.iClass = bookType; // travels in local order
    m.lResultTime = ToWire(Today(10, 15, 30));
    m.cOpenClose = 'O';
    SlipGiveUpsPut(m.cParticipant, "PART9");
    return m;
}

// The same give-up as stored, with the status letter given.
GiveUpRecord SlipGiveUpsRecord(char status) {
    GiveUpRecord r{};
    r.orderNumber = 1000000000000042.0;
    r.tradeNumber = 4321;
    std::strcpy(r.instrumentName, "OPTCUR");
    std::strcpy(r.symbol, "GUSYM");
    r.expiry = HostAt(2027, 1, 28, 14, 30);
    r.strikePrice = kOptionStrike;
    std::strcpy(r.optionType, "CE");
    r.buySell = 1;
    r.tradeQuantity = 3;
    r.tradePrice = 12500000;
    r.type = 1;
    r.value64 = Today(10, 15, 30);
    r.keyFlag = 'N';
    r.openClose = 'O';
    r.coverUncover = 'U';
    std::strcpy(r.participantId, "PART9");
    r.status = status;
    return r;
}

class SlipGiveUpsTest : public SlipDbTest {
protected:
    CSlipPrinter printer;
};

// A queued approval prints its one-line slip at once: a client's, with no further lines.
TEST_F(SlipGiveUpsTest, AQueuedApprovalPrintsItsOneLineSlip) {
    EXPECT_EQ(
        printer.QueueSlip(CSlipPrinter::kGiveUp, SlipGiveUpsBytes(SlipGiveUpsResult(4502)), 1), 1);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].bytes.toStdString(),
              "\n\rGIVEUP TRADE APPROVAL CONFIRMATION SLIP Trade No: 4321 OPEN UNCOVERED Bought\n\r"
              "\rQty: 3 in OPTCUR GUSYM 28JAN2027 123.4500 CE @ Price: 1.2500 Amt:3750.00 for \n\r"
              "\rCLI Participant:PART9 at:10:15:30 on 15DEC2026\n\r"
              "\rOrder Number:1000000000000042 Remarks:\n\r");
    EXPECT_EQ(printer.QueuedCount(), 0u);

    // Online printing off: nothing is kept.
    gApp.m_bOnlineSlipPrinting = 0;
    EXPECT_EQ(
        printer.QueueSlip(CSlipPrinter::kGiveUp, SlipGiveUpsBytes(SlipGiveUpsResult(4505)), 1), 0);
    EXPECT_EQ(jobs.size(), 1u);
}

TEST_F(SlipGiveUpsTest, TitlesByCodeAndByStoredStatus) {
    struct Case {
        int16_t code;
        const char* title;
    };
    const Case cases[] = {
        {4502, "GIVEUP TRADE APPROVAL CONFIRMATION SLIP"},
        {4506, "GIVEUP TRADE APPROVAL CONFIRMATION SLIP"},
        {4505, "GIVEUP TRADE REJECTION CONFIRMATION SLIP"},
        {4507, "GIVEUP TRADE REJECTION CONFIRMATION SLIP"},
        {4508, ""},
    };
    for (const Case& c : cases) {
        const QStringList lines =
            CSlipPrinter::GiveUpSlipLines(CSlipPrinter::GiveUpFields(SlipGiveUpsResult(c.code)));
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("\n\r") + c.title + " Trade No: 4321"))
            << c.code << ' ' << lines[0].toStdString();
    }
    // A stored approval prints as the one received; a rejection likewise.
    EXPECT_EQ(CSlipPrinter::GiveUpSlipLines(CSlipPrinter::GiveUpFields(SlipGiveUpsRecord('A'))),
              CSlipPrinter::GiveUpSlipLines(CSlipPrinter::GiveUpFields(SlipGiveUpsResult(4502))));
    EXPECT_EQ(CSlipPrinter::GiveUpFields(SlipGiveUpsRecord('R')).code, 4505);
}

// A stored give-up of another status: no title, a proprietary's lines with the time printed and
// the remarks line.
TEST_F(SlipGiveUpsTest, AStoredGiveUpOfAnotherStatusPrintsWithoutTitle) {
    gApp.m_bOnlineSlipPrinting = 0;
    GiveUpRecord r = SlipGiveUpsRecord('X');
    r.coverUncover = 'C';
    r.buySell = 2;
    printer.PrintSlip(CSlipPrinter::kSubStoredGiveUp, SlipGiveUpsBytes(r));
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].bytes.toStdString(),
              "\n\r Trade No: 4321 OPEN COVERED Sold\n\r"
              "\rQty: 3 in OPTCUR GUSYM 28JAN2027 123.4500 CE @ Price: 1.2500 Amt:3750.00 for \n\r"
              "\rPRO Participant:PART9 at:10:15:30 on 15DEC2026\n\r"
              "\rOrder Number:1000000000000042 at:10:00:00 Remarks:\n\r"
              "\rRemarks:                          UserId: 0     Branch: 0  \n\r");
}

// The tabular form: an option in the regular book, then a future in the auction book (no
// expiry, no strike or option type, market "A").
TEST_F(SlipGiveUpsTest, TabularGiveUpSlips) {
    gApp.m_nSlipForms = SlipSettings::kOnlineTabular;
    printer.PrintSlip(CSlipPrinter::kSubGiveUp, SlipGiveUpsBytes(SlipGiveUpsResult(4505)));
    // Columns of 36 units, rows of 53.
    EXPECT_THAT(Calls(0, 5), testing::ElementsAre(
                                 "StartDoc ZOVACD - Participant Trade Slip", "StartPage",
                                 "604 53 L ", "604 106 L GIVEUP TRADE REJECTION CONFIRMATION SLIP",
                                 "604 159 R ________________________________________"));
    EXPECT_THAT(Calls(), Contains("2340 212 V  : 15DEC2026"));
    EXPECT_THAT(Calls(), Contains("504 318 V  : 1000000000000042"));
    EXPECT_THAT(Calls(), Contains("1800 318 L GIVEUP TIME"));
    EXPECT_THAT(Calls(), Contains("2340 318 V  : 10:15:30"));
    EXPECT_THAT(Calls(), Contains("504 371 V  : 4321"));
    EXPECT_THAT(Calls(), Contains("756 477 L SYMBOL"));
    EXPECT_THAT(Calls(), Contains("1188 530 V 28JAN2027"));
    EXPECT_THAT(Calls(), Contains("1656 530 V 123.4500"));
    EXPECT_THAT(Calls(), Contains("2196 530 V CE"));
    EXPECT_THAT(Calls(), Contains("900 636 V OPEN"));
    EXPECT_THAT(Calls(), Contains("1152 742 V UNCOVERED"));
    EXPECT_THAT(Calls(), Contains("144 954 V BUY"));
    EXPECT_THAT(Calls(), Contains("504 954 V 1.2500"));
    EXPECT_THAT(Calls(), Contains("1404 954 V 3750.00"));
    EXPECT_THAT(Calls(), Contains("1980 954 V N"));
    EXPECT_THAT(Calls(), Contains("504 1060 V CLI"));
    EXPECT_THAT(Calls(), Contains("576 1166 L A/C NO."));
    EXPECT_THAT(Calls(), Contains("144 1378 V PART9"));
    EXPECT_EQ(calls.last(), "EndDoc");

    calls.clear();
    GiveUpResultMessage future = SlipGiveUpsResult(4502, 7);
    SlipGiveUpsPut(future.cInstrument, "FUTCUR");
    future.lStrike = ToWire<int32_t>(-1);
    SlipGiveUpsPut(future.cOptionType, "XX");
    printer.PrintSlip(CSlipPrinter::kSubGiveUp, SlipGiveUpsBytes(future));
    EXPECT_THAT(Calls(), Contains("1188 530 V "));
    EXPECT_THAT(Calls(), Not(Contains(HasSubstr("STRIKE PRICE"))));
    EXPECT_THAT(Calls(), Not(Contains(HasSubstr(" XX"))));
    EXPECT_THAT(Calls(), Contains("1980 954 V A"));
    // The one-line form likewise.
    const QStringList lines = CSlipPrinter::GiveUpSlipLines(CSlipPrinter::GiveUpFields(future));
    EXPECT_THAT(lines[1].toStdString(), HasSubstr(" in FUTCUR GUSYM  @ Price: 1.2500 "));
}

// A give-up slip painted on an A4 page as a printer at 300 dots to the inch measures it.
TEST_F(SlipGiveUpsTest, AGiveUpSlipPaintsOnOnePage) {
    QImage page(2480, 3508, QImage::Format_RGB32);
    page.setDotsPerMeterX(11811);
    page.setDotsPerMeterY(11811);
    CPrinterDC::SetDeviceMaker([&page]() -> std::unique_ptr<CPrinterDevice> {
        return std::make_unique<PaintedSlipDevice>(&page);
    });
    printer.DrawGiveUpSlipTabular(CSlipPrinter::GiveUpFields(SlipGiveUpsResult(4502)));
    SaveGrab(page.scaledToWidth(1240, Qt::SmoothTransformation), "giveup_slip.png");
    EXPECT_EQ(ErrorBoxes(), 0);
}

} // namespace
