// The slips of exercise requests and position liquidations: from the host's confirmation
// (queued while online printing is on) and from stored requests, in both forms.

#include "tests/printing/SlipDbFixture.h"

#include "localdb/ExPlRecords.h"
#include "printing/SlipPrinter.h"
#include "printing/SlipSettings.h"
#include "protocol/Wire.h"
#include "responses/ExPlMessages.h"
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

template <std::size_t N> void SlipExercisePut(char (&field)[N], const char* text) {
    std::memset(field, ' ', N);
    std::memcpy(field, text, std::min(N, std::strlen(text)));
}

// A field of a packed layout, by value.
template <class T> T SlipExerciseValue(T value) {
    return value;
}

template <class T> QByteArray SlipExerciseBytes(const T& value) {
    return QByteArray(reinterpret_cast<const char*>(&value), sizeof value);
}

// Member M1234's client exercise request 12345 for 40 GUSYM January calls of strike 123.45 in
// the normal market, account ACC77, entered at 10:20:05 by user 77 of branch 5.
ExPlRequest SlipExerciseConfirmation(int16_t code = 4002) {
    ExPlRequest m{};
    m.header.transCode = code;
    m.token = ToWire(kOptionToken);
    SlipExercisePut(m.instrument, "OPTCUR");
    SlipExercisePut(m.symbol, "GUSYM");
    m.expiry = ToWire(HostAt(2027, 1, 28, 14, 30));
    m.strike = ToWire(kOptionStrike);
    SlipExercisePut(m.optionType, "CE");
    m.explKind = ToWire<int16_t>(1);
    m.explNumber = ToWire(12345.0);
    m.marketType = ToWire<int16_t>(1);
    SlipExercisePut(m.account, "ACC77");
    m.quantity = ToWire<int32_t>(40);
    m.proClient = ToWire<int16_t>(1);
    m.exerciseChoice = ToWire<int16_t>(1);
    m.entryTime = ToWire(Today(10, 20, 5));
    m.branchId = ToWire<int16_t>(5);
    m.userId = ToWire<int16_t>(77);
    SlipExercisePut(m.tradingMember, "M1234");
    SlipExercisePut(m.remarks, "EXR");
    SlipExercisePut(m.participant, "PART9");
    return m;
}

// The request as the exercise windows store it.
ExPlRecord SlipExerciseRecord(int16_t requestType = 1, char mode = 'E') {
    ExPlRecord r{};
    r.explNumber = 12345;
    r.kind = 1;
    r.entryMode = mode;
    r.entryTime = Today(10, 20, 5);
    r.quantity = 40;
    r.token = kOptionToken;
    r.requestType = requestType;
    r.marketType = 1;
    r.proClient = 1;
    r.branchId = 5;
    r.exerciseChoice = 1;
    std::memcpy(r.participant, "PART9       ", 12);
    std::strcpy(r.account, "ACC77");
    std::strcpy(r.memberId, "M1234");
    std::strcpy(r.remarks, "EXR");
    r.userId = 77;
    return r;
}

const char kSlipExerciseGolden[] =
    "\n\r\n\rExercise Request:E12345 of TM:M1234 \n\r"
    " OPTCUR GUSYM 28JAN2027 123.4500 CE N market\n\r"
    "For Qty:40 For CLI ACC77 For Participant:PART9 For UserID:77 Branch:5\n\r"
    "EXERCISE REQUEST CONFIRMATION SLIP at:10:20:05\n\r"
    "Remarks:EXR\n\r";

class SlipExerciseTest : public SlipDbTest {
protected:
    CSlipPrinter printer;
};

// A queued confirmation prints its one-line slip at once; with online printing off nothing is
// kept.
TEST_F(SlipExerciseTest, AQueuedConfirmationPrintsItsOneLineSlip) {
    EXPECT_EQ(printer.QueueSlip(CSlipPrinter::kExercise,
                                SlipExerciseBytes(SlipExerciseConfirmation()), 1),
              1);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].bytes.toStdString(), kSlipExerciseGolden);
    EXPECT_EQ(jobs[0].name, "\n\r\n\rExercise Request:E12345 of TM:M1234 \n\r"
                            " OPTCUR GUSYM 28JAN2027 123.4500 CE N market\n\r");
    gApp.m_bOnlineSlipPrinting = 0;
    EXPECT_EQ(printer.QueueSlip(CSlipPrinter::kExercise,
                                SlipExerciseBytes(SlipExerciseConfirmation()), 1),
              0);
    EXPECT_EQ(jobs.size(), 1u);
}

// A stored request made into a confirmation prints the slip of the confirmation it came from;
// the conversion keeps expiry and strike in the host's order and the rest in local order.
TEST_F(SlipExerciseTest, AStoredRequestPrintsAsTheConfirmationItCameFrom) {
    ExPlRequest built{};
    BuildExPlSlipRecord(SlipExerciseRecord(), &built);
    const ExPlRequest live = CSlipPrinter::ExerciseSlipRecord(SlipExerciseConfirmation());
    EXPECT_EQ(int16_t(built.header.transCode), 4002);
    EXPECT_EQ(SlipExerciseValue(built.expiry), SlipExerciseValue(live.expiry));
    EXPECT_EQ(SlipExerciseValue(built.strike), SlipExerciseValue(live.strike));
    EXPECT_EQ(FromWire(int32_t(built.strike)), kOptionStrike);
    EXPECT_EQ(SlipExerciseValue(built.explKind), SlipExerciseValue(live.explKind));
    EXPECT_EQ(SlipExerciseValue(built.explNumber), SlipExerciseValue(live.explNumber));
    EXPECT_EQ(SlipExerciseValue(built.marketType), SlipExerciseValue(live.marketType));
    EXPECT_EQ(SlipExerciseValue(built.quantity), SlipExerciseValue(live.quantity));
    EXPECT_EQ(SlipExerciseValue(built.proClient), SlipExerciseValue(live.proClient));
    EXPECT_EQ(SlipExerciseValue(built.exerciseChoice), SlipExerciseValue(live.exerciseChoice));
    EXPECT_EQ(SlipExerciseValue(built.entryTime), SlipExerciseValue(live.entryTime));
    EXPECT_EQ(SlipExerciseValue(built.branchId), SlipExerciseValue(live.branchId));
    EXPECT_EQ(SlipExerciseValue(built.userId), SlipExerciseValue(live.userId));

    gApp.m_bOnlineSlipPrinting = 0;
    printer.PrintSlip(CSlipPrinter::kSubStoredExercise, SlipExerciseBytes(SlipExerciseRecord()));
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].bytes.toStdString(), kSlipExerciseGolden);
}

// Titles by code for exercise requests; a "do not exercise" request; a liquidation without
// title, request number or exercise line; a proprietary request without its account; a future
// without strike and option type.
TEST_F(SlipExerciseTest, OneLineVariants) {
    const auto lines = [](const ExPlRequest& m) {
        return CSlipPrinter::ExerciseSlipLines(
            CSlipPrinter::ExerciseFields(CSlipPrinter::ExerciseSlipRecord(m)));
    };
    EXPECT_EQ(lines(SlipExerciseConfirmation(4007))[2],
              "EXERCISE MODIFICATION SLIP at:10:20:05\n\r");
    EXPECT_EQ(lines(SlipExerciseConfirmation(4010))[2],
              "EXERCISE CANCELLATION SLIP at:10:20:05\n\r");
    EXPECT_EQ(lines(SlipExerciseConfirmation(4001))[2], " at:10:20:05\n\r");

    ExPlRequest m = SlipExerciseConfirmation();
    m.exerciseChoice = ToWire<int16_t>(2);
    m.marketType = ToWire<int16_t>(4);
    EXPECT_EQ(lines(m)[0], "\n\r\n\rDon't Exercise Request:E12345 of TM:M1234 \n\r"
                           " OPTCUR GUSYM 28JAN2027 123.4500 CE A market \n\r");
    m.exerciseChoice = ToWire<int16_t>(3);
    EXPECT_EQ(lines(m)[0], "\n\r");

    m = SlipExerciseConfirmation();
    m.explKind = ToWire<int16_t>(2);
    m.proClient = ToWire<int16_t>(2);
    EXPECT_EQ(lines(m).join(QString()).toStdString(),
              "\n\r"
              "For Qty:40 For PRO For Participant:PART9 For UserID:77 Branch:5\n\r"
              " at:10:20:05\n\r"
              "Remarks:EXR\n\r"
              "\n\r");

    m = SlipExerciseConfirmation();
    SlipExercisePut(m.instrument, "FUTCUR");
    EXPECT_EQ(lines(m)[0], "\n\r\n\rExercise Request:E12345 of TM:M1234 \n\r"
                           " FUTCUR GUSYM 28JAN2027   N market\n\r");
}

TEST_F(SlipExerciseTest, TabularExerciseAndLiquidationSlips) {
    gApp.m_nSlipForms = SlipSettings::kOnlineTabular;
    printer.PrintSlip(CSlipPrinter::kSubStoredExercise, QByteArray());
    EXPECT_TRUE(calls.isEmpty()); // a source too short prints nothing
    printer.QueueSlip(CSlipPrinter::kExercise, SlipExerciseBytes(SlipExerciseConfirmation()), 1);
    // Columns of 36 units, rows of 53; the title at 604.
    EXPECT_THAT(Calls(0, 4), testing::ElementsAre("StartDoc  ", "StartPage",
                                                  "604 53 L EXERCISE REQUEST CONFIRMATION SLIP",
                                                  "604 106 R __________________________________"));
    EXPECT_THAT(Calls(), Contains("144 159 L REQUEST TYPE"));
    EXPECT_THAT(Calls(), Contains("612 159 V EXERCISE "));
    EXPECT_THAT(Calls(), Contains("1584 159 V : E12345"));
    EXPECT_THAT(Calls(), Contains("2412 159 V  : 15DEC2026"));
    EXPECT_THAT(Calls(), Contains("576 212 V : 10:20:05"));
    EXPECT_THAT(Calls(), Contains("1584 212 V : CLI"));
    EXPECT_THAT(Calls(), Contains("504 265 V  : 77   "));
    EXPECT_THAT(Calls(), Contains("2340 265 V  : 5  "));
    EXPECT_THAT(Calls(), Contains("2412 371 V : ACC77"));
    EXPECT_THAT(Calls(), Contains("576 424 V : PART9"));
    EXPECT_THAT(Calls(), Contains("144 689 V OPTCUR"));
    EXPECT_THAT(Calls(), Contains("648 689 V GUSYM"));
    EXPECT_THAT(Calls(), Contains("1224 689 V 28JAN2027"));
    EXPECT_THAT(Calls(), Contains("1980 689 V 123.4500"));
    EXPECT_THAT(Calls(), Contains("2376 689 V    CE"));
    EXPECT_THAT(Calls(), Contains("144 848 V 40   "));
    EXPECT_THAT(Calls(), Contains("864 848 V Normal"));
    EXPECT_THAT(Calls(), Contains("1224 848 V M1234"));
    EXPECT_THAT(Calls(), Contains("144 1007 V EXR  "));
    EXPECT_EQ(calls.last(), "EndDoc");

    // A liquidation of a future: no title, request type, number or account; no strike.
    calls.clear();
    ExPlRequest m = SlipExerciseConfirmation();
    m.explKind = ToWire<int16_t>(2);
    m.strike = ToWire<int32_t>(-1);
    SlipExercisePut(m.instrument, "FUTCUR");
    printer.QueueSlip(CSlipPrinter::kExercise, SlipExerciseBytes(m), 1);
    EXPECT_THAT(Calls(), Contains("604 53 L "));
    EXPECT_THAT(Calls(), Not(Contains(HasSubstr("EXERCISE"))));
    EXPECT_THAT(Calls(), Not(Contains(HasSubstr("E12345"))));
    EXPECT_THAT(Calls(), Not(Contains(HasSubstr("ACC77"))));
    EXPECT_THAT(Calls(), Contains("1980 689 V "));
    EXPECT_THAT(Calls(), Contains("2376 689 V "));
}

// An exercise slip painted on an A4 page as a printer at 300 dots to the inch measures it.
TEST_F(SlipExerciseTest, AnExerciseSlipPaintsOnOnePage) {
    QImage page(2480, 3508, QImage::Format_RGB32);
    page.setDotsPerMeterX(11811);
    page.setDotsPerMeterY(11811);
    CPrinterDC::SetDeviceMaker([&page]() -> std::unique_ptr<CPrinterDevice> {
        return std::make_unique<PaintedSlipDevice>(&page);
    });
    printer.DrawExerciseSlipTabular(
        CSlipPrinter::ExerciseFields(CSlipPrinter::ExerciseSlipRecord(SlipExerciseConfirmation())));
    SaveGrab(page.scaledToWidth(1240, Qt::SmoothTransformation), "exercise_slip.png");
    EXPECT_EQ(ErrorBoxes(), 0);
}

} // namespace
