/*
 * Turns host messages and stored records into printed slips and tells the user when slips are
 * lost. QueueSlip and PrintQueuedSlips serve messages by type, PrintSlip serves one source by
 * sub-code; both copy the bytes into a layout first. Order and trade slips then become display
 * fields and are drawn as a table or written as raw lines, as the slip settings say. A table is
 * one SlipPage, whose constructor starts the print job and whose destructor ends it. Both forms
 * report to Printed or NotPrinted, which share the count of missed slips.
 */
#include "printing/SlipPrinter.h"

#include "localdb/ExPlRecords.h"
#include "localdb/GiveUpRecords.h"
#include "localdb/LocalDB.h"
#include "localdb/OrderTradeRecords.h"
#include "localdb/SecurityRecords.h"
#include "localdb/SpreadOrderRecords.h"
#include "printing/PrintFonts.h"
#include "printing/SlipMessages.h"
#include "printing/SlipSettings.h"
#include "printing/SlipTexts.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "responses/ExPlMessages.h"
#include "responses/GiveUpMessages.h"
#include "responses/OrderMessages.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/WindowKinds.h"

#include <QFont>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

namespace {

// The source lengths of the queued types 1-8 and of the sub-codes 0-13.
constexpr int kSlipPrinterTypeLengths[] = {150, 210, 212, 240, 134, 404, 122, 160};
// Indexed by the sub-code itself, while the table above starts at type 1. A new sub-code needs its
// entry at the matching position and the bound in SourceLength raised.
constexpr int kSlipPrinterSubCodeLengths[] = {212, 296, 240, 296, 150, 296, 210,
                                              296, 404, 360, 134, 122, 88,  112};

// The x of the title block in device units.
constexpr int kSlipPrinterTitleX = 604;

// A layout read from a source copy; the relay's copies have every source's full length.
template <class T> T SlipPrinterSource(QByteArrayView source) {
    // Copying into a zeroed value avoids reading a possibly misaligned buffer through a struct
    // pointer, and leaves the tail zero if the source is shorter. T has to be trivially copyable.
    T value{};
    std::memcpy(&value, source.data(), std::min<size_t>(sizeof value, size_t(source.size())));
    return value;
}

} // namespace

int CSlipPrinter::MessageLength(int type) {
    // Type 3 reads entry 2, which is 212; a type outside 1 to 8 answers 0 instead of reading
    // beyond the table.
    return type >= 1 && type <= 8 ? kSlipPrinterTypeLengths[type - 1] : 0;
}

int CSlipPrinter::SourceLength(int subCode) {
    return subCode >= 0 && subCode <= 13 ? kSlipPrinterSubCodeLengths[subCode] : 0;
}

CSlipPrinter& CSlipPrinter::Instance() {
    static CSlipPrinter printer;
    return printer;
}

int CSlipPrinter::QueueSlip(int type, QByteArrayView message, int printNow) {
    // With online slip printing off the message is dropped and 0 returned. The 1 at the end says
    // that the slip was queued, not that it was printed.
    if (!gApp.m_bOnlineSlipPrinting) return 0;
    SlipPrintRecord record;
    record.type = type;
    // A message longer than the record's buffer is cut to it.
    std::memcpy(record.message, message.data(),
                std::min<size_t>(sizeof record.message, size_t(message.size())));
    m_Queue.push_back(record);
    // This drains the whole queue, so slips queued earlier without printNow come out first, in
    // their order of arrival.
    if (printNow) PrintQueuedSlips();
    return 1;
}

void CSlipPrinter::PrintQueuedSlips() {
    while (!m_Queue.empty()) {
        // The record is copied and taken off before printing: a reference to the front would
        // dangle after pop_front. A slip that fails is therefore not tried again from this queue,
        // and an unknown type is dropped in the same way.
        const SlipPrintRecord record = m_Queue.front();
        m_Queue.pop_front();
        const QByteArrayView message(record.message, sizeof record.message);
        switch (record.type) {
        case kCmTrade:
            PrintTradeSlip(SlipPrinterSource<CmTradeSlipMessage>(message));
            break;
        case kDerivTrade:
            PrintDerivTradeSlip(SlipPrinterSource<TradeMessage>(message));
            break;
        case kCmOrder:
            PrintOrderSlip(SlipPrinterSource<CmOrderSlipMessage>(message));
            break;
        case kDerivOrder:
            PrintDerivOrderSlip(SlipPrinterSource<OrderMessage>(message));
            break;
        case kSpreadOrder:
            PrintSpreadOrderSlip(SlipPrinterSource<SpreadOrderMessage>(message));
            break;
        case kTradeNotice:
            PrintTradeNoticeSlip(SlipPrinterSource<TradeNoticeMessage>(message));
            break;
        case kGiveUp:
            PrintGiveUpSlip(SlipPrinterSource<GiveUpResultMessage>(message));
            break;
        case kExercise:
            PrintExerciseSlip(SlipPrinterSource<ExPlRequest>(message));
            break;
        default:
            break;
        }
    }
}

void CSlipPrinter::PrintSlip(int subCode, QByteArrayView source) {
    // A source that is too short returns without printing or counting a failure. An unknown
    // sub-code has length 0, so it passes this test and ends in the default case.
    if (source.size() < SourceLength(subCode)) return;
    switch (subCode) {
    case kSubCmOrder:
        PrintOrderSlip(SlipPrinterSource<CmOrderSlipMessage>(source));
        break;
    case kSubStoredCmOrder:
        PrintStoredOrderSlip(SlipPrinterSource<OrderTradeRecord>(source));
        break;
    case kSubDerivOrder:
        PrintDerivOrderSlip(SlipPrinterSource<OrderMessage>(source));
        break;
    case kSubStoredDerivOrder:
        PrintStoredDerivOrderSlip(SlipPrinterSource<OrderTradeRecord>(source));
        break;
    case kSubCmTrade:
        PrintTradeSlip(SlipPrinterSource<CmTradeSlipMessage>(source));
        break;
    case kSubStoredCmTrade:
        PrintStoredTradeSlip(SlipPrinterSource<OrderTradeRecord>(source));
        break;
    case kSubDerivTrade:
        PrintDerivTradeSlip(SlipPrinterSource<TradeMessage>(source));
        break;
    case kSubStoredDerivTrade:
        PrintStoredDerivTradeSlip(SlipPrinterSource<OrderTradeRecord>(source));
        break;
    case kSubSpreadOrder:
        PrintSpreadOrderSlip(SlipPrinterSource<SpreadOrderMessage>(source));
        break;
    case kSubStoredSpreadOrder:
        PrintStoredSpreadOrderSlip(SlipPrinterSource<SpdOrderRecord>(source));
        break;
    case kSubTradeNotice:
        PrintTradeNoticeSlip(SlipPrinterSource<TradeNoticeMessage>(source));
        break;
    case kSubGiveUp:
        PrintGiveUpSlip(SlipPrinterSource<GiveUpResultMessage>(source));
        break;
    case kSubStoredGiveUp:
        PrintStoredGiveUpSlip(SlipPrinterSource<GiveUpRecord>(source));
        break;
    case kSubStoredExercise:
        PrintStoredExerciseSlip(SlipPrinterSource<ExPlRecord>(source));
        break;
    default:
        break;
    }
}

void CSlipPrinter::PrintOrderSlip(const CmOrderSlipMessage& message) {
    // Host messages follow the online form setting and their stored twins the offline one, though
    // both meet in the same fields and the same drawing code. Without the tabular bit the one-line
    // form is used.
    const OrderSlipFields f = OrderFields(message);
    if (SlipSettings::Forms() & SlipSettings::kOnlineTabular)
        DrawOrderSlipTabular(f);
    else
        WriteOrderSlipOneLine(f);
}

void CSlipPrinter::PrintStoredOrderSlip(const OrderTradeRecord& record) {
    const OrderSlipFields f = OrderFields(record);
    if (SlipSettings::Forms() & SlipSettings::kOfflineTabular)
        DrawOrderSlipTabular(f);
    else
        WriteOrderSlipOneLine(f);
}

void CSlipPrinter::PrintDerivOrderSlip(const OrderMessage& message) {
    const DerivOrderSlipFields f = DerivOrderFields(message);
    if (SlipSettings::Forms() & SlipSettings::kOnlineTabular)
        DrawDerivOrderSlipTabular(f);
    else
        WriteDerivOrderSlipOneLine(f);
}

void CSlipPrinter::PrintStoredDerivOrderSlip(const OrderTradeRecord& record) {
    const DerivOrderSlipFields f = DerivOrderFields(record);
    if (SlipSettings::Forms() & SlipSettings::kOfflineTabular)
        DrawDerivOrderSlipTabular(f);
    else
        WriteDerivOrderSlipOneLine(f);
}

void CSlipPrinter::PrintTradeSlip(const CmTradeSlipMessage& message) {
    const TradeSlipFields f = TradeFields(message);
    if (SlipSettings::Forms() & SlipSettings::kOnlineTabular)
        DrawTradeSlipTabular(f);
    else
        WriteTradeSlipOneLine(f);
}

void CSlipPrinter::PrintStoredTradeSlip(const OrderTradeRecord& record) {
    const TradeSlipFields f = TradeFields(record);
    if (SlipSettings::Forms() & SlipSettings::kOfflineTabular)
        DrawTradeSlipTabular(f);
    else
        WriteTradeSlipOneLine(f);
}

void CSlipPrinter::PrintDerivTradeSlip(const TradeMessage& message) {
    // Derivatives trades share TradeSlipFields with the capital market but are filled and drawn by
    // functions of their own, so a change to that type touches both markets.
    const TradeSlipFields f = DerivTradeFields(message);
    if (SlipSettings::Forms() & SlipSettings::kOnlineTabular)
        DrawDerivTradeSlipTabular(f);
    else
        WriteDerivTradeSlipOneLine(f);
}

void CSlipPrinter::PrintStoredDerivTradeSlip(const OrderTradeRecord& record) {
    const TradeSlipFields f = DerivTradeFields(record);
    if (SlipSettings::Forms() & SlipSettings::kOfflineTabular)
        DrawDerivTradeSlipTabular(f);
    else
        WriteDerivTradeSlipOneLine(f);
}

void CSlipPrinter::WriteLines(const QStringList& lines) {
    // The lines go out in one call, so a slip counts once, whether printed or not. The false marks
    // the raw path for the state lookup; SlipPage passes true for the drawing device.
    if (CPrinterDC::RawPrintLines(lines))
        Printed();
    else
        NotPrinted(false);
}

QString CSlipPrinter::StateText(PrinterState state) {
    switch (state) {
    case PrinterState::NoService:
        return QString::fromLatin1(kNoService);
    case PrinterState::NoPrinter:
        return QString::fromLatin1(kNoPrinter);
    case PrinterState::Refusing:
        return QString::fromLatin1(kQueueRefusing);
    case PrinterState::Ready:
        break;
    }
    // Ready has no text, and NotPrintedReason takes the empty answer as its cue to give the
    // general refusal.
    return {};
}

QString CSlipPrinter::NotPrintedReason(bool device) {
    // The state is asked only after the failure, so the printer may well report Ready; kRefused
    // then stands for the reason.
    const QString text = StateText(CPrinterDC::State(device));
    return text.isEmpty() ? QString::fromLatin1(kRefused) : text;
}

void CSlipPrinter::NotPrinted(bool device) {
    // The count goes up with each failure, but only the first since the last success is told, so a
    // run of lost slips raises one message. Three failures in a row leave 3 here for Printed to
    // report.
    if (m_nNotPrinted++ == 0)
        gApp.TellUser(StringTable::LoadString(IDS_CANNOT_START_PRINT_JOB) +
                      QStringLiteral(". Slips are not printed. ") + NotPrintedReason(device) +
                      QStringLiteral(" Offline Print (Ctrl+F) prints them later."));
}

void CSlipPrinter::Printed() {
    if (m_nNotPrinted == 0) return;
    // The exchange reads the count and clears it while the message is being built, so it is
    // already 0 when TellUser runs. A later failure starts a new run and is told again.
    gApp.TellUser(QStringLiteral("Slips print again; %1 were not printed: Offline Print "
                                 "(Ctrl+F) prints them.")
                      .arg(std::exchange(m_nNotPrinted, 0)));
}

void CSlipPrinter::CreateSlipFonts(QFont& valueFont, QFont& labelFont) {
    valueFont = DefaultPrinterFont();
    valueFont.setWeight(QFont::Light);
    labelFont = DefaultPrinterFont();
    labelFont.setWeight(QFont::Bold);
}

// --- shared texts ---

namespace SlipTexts {

QByteArray Field(const char* field, std::size_t width) {
    // strnlen stops at the width, since a field filled to its last byte has no terminating zero.
    // Trailing blanks are then removed and leading ones stay.
    const std::size_t length = strnlen(field, width);
    QByteArray text(field, qsizetype(length));
    while (!text.isEmpty() && text.back() == ' ')
        text.chop(1);
    return text;
}

QString Time(int32_t hostTime) {
    // Zero has to be caught here, because it is what Now passes to the same formatter to get the
    // current time.
    if (hostTime == 0) return QStringLiteral("00:00:00");
    QByteArray text;
    gHandler.FormatHostTime(hostTime, text);
    return QString::fromLatin1(text);
}

QString Now() {
    QByteArray text;
    gHandler.FormatHostTime(0, text);
    return QString::fromLatin1(text);
}

QString Date(int32_t hostTime) {
    // As in Time, zero must not reach the formatter, where Today uses it; an unset date prints
    // blank.
    if (hostTime == 0) return {};
    QByteArray text;
    gHandler.FormatHostDate(hostTime, text);
    return QString::fromLatin1(text);
}

QString Today() {
    QByteArray text;
    gHandler.FormatHostDate(0, text);
    return QString::fromLatin1(text);
}

QString GoodTill(int32_t goodTill) {
    // 999 prints as 999 Days, while 1000 is already taken as a date; 0 prints as 0 Days.
    return goodTill <= 999 ? QStringLiteral("%1 Days").arg(goodTill) : Date(goodTill);
}

QString Hundredths(int64_t value) {
    // 12345 becomes 123.45.
    return QString::asprintf("%.2f", double(value) * 0.01);
}

QString Units7(int32_t value, int decimals) {
    // The value counts units of 1e-7: 455000000 gives 45.50 with 2 decimals and 45.5000 with 4.
    // The width of 3 is a minimum and cuts nothing.
    return QString::asprintf("%3.*f", decimals, double(value) * 1e-7);
}

QString BookType(int16_t bookType) {
    QByteArray text;
    gHandler.BookTypeToShortText(bookType, text);
    return QString::fromLatin1(text);
}

QString BuySell(int16_t side) {
    // Only 1 is tested, so any other side reads as a sell; BoughtSold follows the same rule.
    return side == 1 ? QStringLiteral("BUY") : QStringLiteral("SELL");
}

QString BoughtSold(int16_t side) {
    return side == 1 ? QStringLiteral("Bought") : QStringLiteral("Sold");
}

QString ProCli(int16_t proCli) {
    if (proCli == 1) return QStringLiteral("CLI");
    if (proCli == 2) return QStringLiteral("PRO");
    return {};
}

QString Left(const QString& text, int width) {
    // Pads but does not cut: a text longer than the width goes out whole. Right does the same from
    // the other side.
    return text.leftJustified(width);
}

QString Right(const QString& text, int width) {
    return text.rightJustified(width);
}

QString Text(const QByteArray& field) {
    return QString::fromLatin1(field);
}

QString OpenClose(char letter) {
    // Any letter but O prints CLOSE, a zero byte included.
    return letter == 'O' ? QStringLiteral("OPEN") : QStringLiteral("CLOSE");
}

QString Covered(char letter) {
    return letter == 'U' ? QStringLiteral("UNCOVERED") : QStringLiteral("COVERED");
}

QString ColText(int16_t colType) {
    if (colType == 0) return QStringLiteral("None");
    QString text;
    gHandler.GetColOrderTypeText(colType, text);
    return text;
}

Contract ContractOf(const QByteArray& symbol) {
    Contract contract;
    // Without a local database the Contract's own default values stand.
    if (!gLocalDB) return contract;
    // The read answers the record's decimals, and leaves 7 and 1000 in it for a symbol it does
    // not know.
    ContractRecord record{};
    gLocalDB->GetSecRecordByCode(symbol, &record);
    contract.decimals = record.priceDecimals;
    contract.multiplier = record.multiplier;
    return contract;
}

QString DerivValue(int32_t quantity, int32_t price, const QByteArray& instrument,
                   const Contract& contract) {
    // The product is formed in double, so a large quantity cannot overflow an integer on the way:
    // 3 at a multiplier of 1000 passes 3000.
    const double value = gHandler.ComputeTradeValue(double(quantity) * contract.multiplier, price,
                                                    instrument, false);
    return QString::asprintf("%.2lf", value);
}

QString DerivMarket(int16_t bookType) {
    // A book other than the auction one shows the normal-market letter.
    return StringTable::LoadString(bookType == kBookAuction ? IDS_MKT_AUCTION_LETTER
                                                            : IDS_MKT_NORMAL_LETTER);
}

QString OrderTitle(int16_t code) {
    switch (code) {
    case 2073:
        return QStringLiteral("ORDER CONFIRMATION SLIP");
    case 2074:
        return QStringLiteral("ORDER MODIFICATION SLIP");
    case 2075:
        return QStringLiteral("ORDER CANCELLATION SLIP");
    case 2042:
        return QStringLiteral("ORDER MODIFICATION REJECTION SLIP");
    case 2072:
        return QStringLiteral("ORDER CANCELLATION REJECTION SLIP");
    // The default takes 2231 and with it each code without a case, the 0 of an unknown stored type
    // included. A new event needs its own case or it prints as a rejection.
    default:
        return QStringLiteral("ORDER REJECTION SLIP");
    }
}

QString TradeTimeLabel(int16_t code) {
    if (code == 2282) return StringTable::LoadString(IDS_SLIP_TRADE_CXL_TIME);
    if (code == 2287) return StringTable::LoadString(IDS_SLIP_TRADE_MOD_TIME);
    return StringTable::LoadString(IDS_SLIP_TRADE_TIME);
}

SlipPage::SlipPage(CSlipPrinter& printer, const QString& documentName)
    : m_printer(printer), m_DC(printer.m_DC) {
    // If Open fails there is nothing to close. If the document or the page does not start, the
    // device is closed before the failure is reported. Either way the caller finds Ok() false and
    // just returns.
    if (!m_DC.Open()) {
        m_printer.NotPrinted(true);
        return;
    }
    if (!m_DC.StartDocument(documentName) || !m_DC.StartPage()) {
        m_DC.Close();
        m_printer.NotPrinted(true);
        return;
    }
    CSlipPrinter::CreateSlipFonts(m_Value, m_Label);
    // Set last, so the destructor ends and reports only a job that started fully; the failures
    // above have been reported already.
    m_bOk = true;
}

SlipPage::~SlipPage() {
    if (!m_bOk) return;
    // Both results are kept in variables so that EndDocument runs even if EndPage fails, which a
    // short-circuiting && around the two calls would prevent.
    const bool pageEnded = m_DC.EndPage();
    const bool documentEnded = m_DC.EndDocument();
    m_DC.Close();
    // A slip whose end the printer refused is not printed.
    if (pageEnded && documentEnded)
        m_printer.Printed();
    else
        m_printer.NotPrinted(true);
}

void SlipPage::Label(int row, int column, std::uint16_t id) {
    LabelText(row, column, StringTable::LoadString(id));
}

void SlipPage::LabelText(int row, int column, const QString& text) {
    // Positions are character cells: column 14 in row 5 lies 14 character widths across and 5 line
    // heights down.
    m_DC.DrawText(m_DC.CharWidth() * column, m_DC.LineHeight() * row, text, m_Label);
}

void SlipPage::Value(int row, int column, const QString& text) {
    m_DC.DrawText(m_DC.CharWidth() * column, m_DC.LineHeight() * row, text, m_Value);
}

void SlipPage::Title(int row, const QString& title) {
    if (row > 1)
        m_DC.DrawText(kSlipPrinterTitleX, m_DC.LineHeight() * (row - 1), QString(), m_Label);
    m_DC.DrawText(kSlipPrinterTitleX, m_DC.LineHeight() * row, title, m_Label);
    // The rule: "_" as many as the title has, in a font two units high whose characters are
    // nine tenths of the character width apart.
    QFont rule = DefaultPrinterFont();
    rule.setWeight(QFont::Bold);
    rule.setPixelSize(2);
    // Multiplying before dividing matters in whole numbers: a character width of 50 gives 45,
    // while 9 / 10 on its own would be 0.
    rule.setLetterSpacing(QFont::AbsoluteSpacing, m_DC.CharWidth() * 9 / 10);
    m_DC.DrawText(kSlipPrinterTitleX, m_DC.LineHeight() * (row + 1),
                  QString(title.size(), QLatin1Char('_')), rule);
}

void SlipPage::TitleLine(int row, const QString& text) {
    // Starts at the same x as Title but draws no rule. A Title at row 2 already uses rows 1 to 3,
    // the last for its rule, so further lines belong below that.
    m_DC.DrawText(kSlipPrinterTitleX, m_DC.LineHeight() * row, text, m_Label);
}

} // namespace SlipTexts
