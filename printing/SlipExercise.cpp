// The slips of exercise requests and position liquidations: their fields from the host's
// confirmation or a stored request, and their tabular and one-line forms.

#include "localdb/ExPlRecords.h"
#include "localdb/InstrumentRecords.h"
#include "localdb/LocalDB.h"
#include "printing/SlipPrinter.h"
#include "printing/SlipSettings.h"
#include "printing/SlipTexts.h"
#include "protocol/Wire.h"
#include "resources/StringIds.h"
#include "responses/ExPlMessages.h"
#include "services/GlobalHandler.h"

#include <cstring>

using namespace SlipTexts;

namespace {

constexpr int16_t kSlipExerciseChoiceExercise = 1;
constexpr int16_t kSlipExerciseChoiceDont = 2;

// A position liquidation or an unlisted code gets an empty title, and both forms still print the
// rest of the slip.
QString SlipExerciseTitle(const ExerciseSlipFields& f) {
    if (!f.exercise) return {};
    switch (f.code) {
    case 4002:
        return QStringLiteral("EXERCISE REQUEST CONFIRMATION SLIP");
    case 4007:
        return QStringLiteral("EXERCISE MODIFICATION SLIP");
    case 4010:
        return QStringLiteral("EXERCISE CANCELLATION SLIP");
    default:
        return {};
    }
}

QString SlipExerciseMarketText(int16_t marketType) {
    switch (marketType) {
    case 1:
        return QStringLiteral("Normal");
    case 2:
        return QStringLiteral("Odd Lot");
    case 3:
        return QStringLiteral("Spot");
    case 4:
        return QStringLiteral("Auction");
    default:
        return {};
    }
}

// The one-line wording for the codes SlipExerciseMarketText names on the tabular form: type 3 is
// "S market" here and "Spot" there. A new type needs a case in both.
QString SlipExerciseMarketLine(int16_t marketType) {
    switch (marketType) {
    case 1:
        return QStringLiteral("N market");
    case 2:
        return QStringLiteral("O market");
    case 3:
        return QStringLiteral("S market");
    case 4:
        return QStringLiteral("A market");
    default:
        return {};
    }
}

// Looks the name up in the local database and tells a future by its id, above kLastCash and up to
// kLastFutures. Without a database, or when the lookup fails, the answer is false and the one-line
// slip prints strike and option type.
bool SlipExerciseIsFutures(const QString& instrument) {
    if (!gLocalDB) return false;
    InstrumentName name{};
    const QByteArray text = instrument.toLatin1();
    // Copies at most one byte less than the array holds, so the zero-initialised last byte stays
    // as the terminator and a longer name is cut.
    std::memcpy(name.name, text.constData(), std::min<size_t>(sizeof name.name - 1, text.size()));
    InstrumentRecord record{};
    return gLocalDB->GetInstrumentInfo(name, &record) == 0 &&
           record.instrumentId > InstrumentIds::kLastCash &&
           record.instrumentId <= InstrumentIds::kLastFutures;
}

} // namespace

// Turns the numbers of a host message into local order on a copy. Strike and expiry are left as
// they came, because ExerciseFields converts those two itself; doing it here as well would apply
// FromWire twice.
ExPlRequest CSlipPrinter::ExerciseSlipRecord(const ExPlRequest& m) {
    ExPlRequest r = m;
    r.explKind = FromWire(m.explKind);
    r.explNumber = FromWire(m.explNumber);
    r.marketType = FromWire(m.marketType);
    r.quantity = FromWire(m.quantity);
    r.proClient = FromWire(m.proClient);
    r.exerciseChoice = FromWire(m.exerciseChoice);
    r.entryTime = FromWire(m.entryTime);
    r.branchId = FromWire(m.branchId);
    r.userId = FromWire(m.userId);
    return r;
}

// Builds the slip's texts from a request whose numbers are already local, except strike and
// expiry. A host message must therefore pass through ExerciseSlipRecord first, while a request
// made by BuildExPlSlipRecord comes here directly.
ExerciseSlipFields CSlipPrinter::ExerciseFields(const ExPlRequest& r) {
    ExerciseSlipFields f;
    f.code = r.header.transCode;
    f.exercise = r.explKind == kExPlExercise;
    f.requestType = r.exerciseChoice;
    f.marketType = r.marketType;
    f.member = Text(Field(r.tradingMember));
    f.user = QString::number(r.userId);
    f.branch = QString::number(r.branchId);
    // The number is a double; "%.0f" writes its digits without exponent or decimals, so 1234567890
    // prints as "1234567890", where QString::number by default would give "1.23457e+09".
    f.requestNumber = QString::asprintf("%.0f", r.explNumber);
    f.quantity = QString::number(r.quantity);
    f.date = Today();
    f.account = Text(Field(r.account));
    f.clientFlag = r.proClient == kExPlClient ? QStringLiteral("CLI") : QStringLiteral("PRO");
    f.remarks = Text(Field(r.remarks));
    f.time = Time(r.entryTime);
    const QByteArray symbol = Field(r.symbol);
    f.symbol = Text(symbol);
    f.instrument = Text(Field(r.instrument));
    f.optionType = Text(Field(r.optionType));
    // Texts are cut of their trailing blanks, as a stored request keeps them. Expiry and strike
    // stay in the host's order in the confirmation and in a stored request
    // made into one.
    const int32_t strike = FromWire(r.strike);
    // A strike of -1 bypasses the price formatting and stays the exact text "-1", which
    // DrawExerciseSlipTabular compares against to leave strike and option type empty.
    f.strike =
        strike == -1 ? QStringLiteral("-1") : Units7(strike, gHandler.GetSymbolDecimals(symbol));
    f.expiry = Date(FromWire(r.expiry));
    f.participant = Text(Field(r.participant));
    return f;
}

void CSlipPrinter::PrintExerciseSlip(const ExPlRequest& message) {
    const ExerciseSlipFields f = ExerciseFields(ExerciseSlipRecord(message));
    // One form is printed, never both: tabular when the online bit is set, else one-line. Stored
    // slips test a bit of their own.
    if (SlipSettings::Forms() & SlipSettings::kOnlineTabular)
        DrawExerciseSlipTabular(f);
    else
        WriteExerciseSlipOneLine(f);
}

// Rebuilds a request from the stored record so that both sources share ExerciseFields.
// ExerciseSlipRecord is skipped, since it would convert numbers that are already local.
void CSlipPrinter::PrintStoredExerciseSlip(const ExPlRecord& record) {
    ExPlRequest slip{};
    BuildExPlSlipRecord(record, &slip);
    const ExerciseSlipFields f = ExerciseFields(slip);
    if (SlipSettings::Forms() & SlipSettings::kOfflineTabular)
        DrawExerciseSlipTabular(f);
    else
        WriteExerciseSlipOneLine(f);
}

// Gives five entries in every case, with the line breaks as part of their text. A position
// liquidation, or a request type other than 1 or 2, keeps the first entry as a bare break, so the
// later entries hold their places.
QStringList CSlipPrinter::ExerciseSlipLines(const ExerciseSlipFields& f) {
    QString first = QStringLiteral("\n\r");
    if (f.exercise && (f.requestType == kSlipExerciseChoiceExercise ||
                       f.requestType == kSlipExerciseChoiceDont)) {
        const bool futures = SlipExerciseIsFutures(f.instrument);
        const bool dont = f.requestType == kSlipExerciseChoiceDont;
        // For a future the strike and option type are empty but their separating blanks stay, so
        // three blanks stand between expiry and market text. Request 12 of member 07 opens with
        // "Exercise Request:E12 of TM:07".
        first += (dont ? QStringLiteral("\n\rDon't Exercise Request:E")
                       : QStringLiteral("\n\rExercise Request:E")) +
                 f.requestNumber + QStringLiteral(" of TM:") + f.member + QStringLiteral(" \n\r") +
                 u' ' + f.instrument + u' ' + f.symbol + u' ' + f.expiry + u' ' +
                 (futures ? QString() : f.strike) + u' ' + (futures ? QString() : f.optionType) +
                 u' ' + SlipExerciseMarketLine(f.marketType) +
                 (dont ? QStringLiteral(" \n\r") : QStringLiteral("\n\r"));
    }
    QString second =
        QStringLiteral("For Qty:") + f.quantity + QStringLiteral(" For ") + f.clientFlag;
    if (f.clientFlag == QLatin1String("CLI")) second += u' ' + f.account;
    second += QStringLiteral(" For Participant:") + f.participant + QStringLiteral(" For UserID:") +
              f.user + QStringLiteral(" Branch:") + f.branch + QStringLiteral("\n\r");
    return {
        first,
        second,
        SlipExerciseTitle(f) + QStringLiteral(" at:") + f.time + QStringLiteral("\n\r"),
        QStringLiteral("Remarks:") + f.remarks + QStringLiteral("\n\r"),
        QStringLiteral("\n\r"),
    };
}

void CSlipPrinter::WriteExerciseSlipOneLine(const ExerciseSlipFields& f) {
    WriteLines(ExerciseSlipLines(f));
}

// Lays the fields out by row and column; when the page is not Ok nothing is drawn and the caller
// is not told. A position liquidation keeps all the labels, but its request type, number and
// account stay empty.
void CSlipPrinter::DrawExerciseSlipTabular(const ExerciseSlipFields& f) {
    SlipPage page(*this, QStringLiteral(" "));
    if (!page.Ok()) return;
    page.Title(1, SlipExerciseTitle(f));
    page.LabelText(3, 4, QStringLiteral("REQUEST TYPE"));
    // One column clear of its label, which fills the columns up to it.
    if (f.exercise)
        page.Value(3, 17,
                   f.requestType == kSlipExerciseChoiceExercise ? QStringLiteral("EXERCISE ")
                   : f.requestType == kSlipExerciseChoiceDont   ? QStringLiteral("DON'T EXERCISE ")
                                                                : QString());
    // The label's ten characters fill columns 34 to 43, so its value starts at 44 without a gap; a
    // longer label needs the value's column moved.
    page.LabelText(3, 34, QStringLiteral("REQUEST NO"));
    if (f.exercise) page.Value(3, 44, QStringLiteral(": E") + f.requestNumber);
    page.LabelText(3, 63, QStringLiteral("DATE"));
    page.Value(3, 67, QStringLiteral(" : ") + f.date);
    page.LabelText(4, 4, QStringLiteral("REQUEST TIME"));
    page.Value(4, 16, QStringLiteral(": ") + f.time);
    page.LabelText(4, 34, QStringLiteral("PRO/CLI"));
    page.Value(4, 44, QStringLiteral(": ") + f.clientFlag);
    page.Label(5, 4, IDS_OT_USR);
    page.Value(5, 14, QStringLiteral(" : ") + Left(f.user, 5));
    page.Label(5, 50, IDS_OT_BR);
    page.Value(5, 65, QStringLiteral(" : ") + Left(f.branch, 3));
    page.LabelText(7, 63, QStringLiteral("A/C"));
    if (f.exercise) page.Value(7, 67, QStringLiteral(": ") + f.account);
    page.Label(8, 4, IDS_SLIP_PARTICIPANT);
    page.Value(8, 16, QStringLiteral(": ") + f.participant);
    page.LabelText(10, 4, QStringLiteral("REQUEST DETAILS"));
    page.LabelText(12, 4, QStringLiteral("INSTRUMENT"));
    page.Label(12, 18, IDS_SLIP_SYMBOL);
    page.LabelText(12, 29, QStringLiteral("EXPIRY DATE"));
    page.LabelText(12, 55, QStringLiteral("STR. PRICE"));
    page.LabelText(12, 66, QStringLiteral("OPT. TYPE"));
    const bool noStrike = f.strike == QLatin1String("-1");
    page.Value(13, 4, Left(f.instrument, 4));
    page.Value(13, 18, Right(f.symbol, 2));
    page.Value(13, 34, Right(f.expiry, 7));
    page.Value(13, 55, noStrike ? QString() : f.strike);
    page.Value(13, 66, noStrike ? QString() : Right(f.optionType, 5));
    page.Label(15, 4, IDS_SLIP_MF_QTY);
    page.LabelText(15, 24, QStringLiteral("MKT TYPE"));
    page.LabelText(15, 34, QStringLiteral("TMID"));
    page.Value(16, 4, Left(f.quantity, 5));
    page.Value(16, 24, SlipExerciseMarketText(f.marketType));
    page.Value(16, 34, Right(f.member, 5));
    page.Label(18, 4, IDS_SLIP_REMARKS);
    page.Value(19, 4, Left(f.remarks, 5));
}
