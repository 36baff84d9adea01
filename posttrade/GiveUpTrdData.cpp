/*
 * Turns stored give-up trades into list rows, sends give-up requests to the host, and reads,
 * checks and logs the lines of an upload file. The three loaders read the records afresh on each
 * call and differ in what they let through to FormatRow. An upload line goes through
 * ParseUploadLine and then ValidateUploadLine, which logs its own refusals, so OpenErrorFile has
 * to come before it. Results from the host are logged through WriteResultLine as well, but open
 * their file for each entry. Saved lines fill empty columns with blanks, which the upload parser
 * still counts as fields.
 */
#include "posttrade/GiveUpTrdData.h"

#include "localdb/InstrumentRecords.h"
#include "localdb/LocalDB.h"
#include "localdb/ParticipantRecords.h"
#include "localdb/SecurityRecords.h"
#include "platform/fs/FileOps.h"
#include "platform/fs/FsErrors.h"
#include "platform/win/MessageBox.h"
#include "protocol/FieldText.h"
#include "responses/HostTransaction.h"
#include "responses/RecordLines.h"
#include "services/DataPaths.h"
#include "services/GlobalHandler.h"
#include "services/HostSendTarget.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/UserTypes.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int16_t kGvUpSlot = 1; // the currency-derivatives market
constexpr char kGvUpErrorFile[] = "\\CD\\Giveup_Error.txt";
constexpr char kGvUpApproveFile[] = "\\CD\\Giveup_Approve.txt";
constexpr char kGvUpResultFolder[] = "\\CD";
constexpr char kGvUpBoxCaption[] = "ZOVA-CDS";
constexpr char kGvUpNoErrorFile[] = "Can not open error file ";
constexpr char kGvUpNoApproveFile[] = "Can not open the file ";
constexpr int16_t kGvUpLastNoExpiryInstrument = 200; // ids up to it carry no expiry date
constexpr int32_t kGvUpExpiryTime = 52200;           // 14:30 on the expiry date

// Longest texts an upload field may hold.
constexpr int kGvUpTradeDigits = 10;
constexpr int kGvUpOrderDigits = 16;
constexpr int kGvUpParticipantWidth = 12;
constexpr int kGvUpInstrumentWidth = 6;
constexpr int kGvUpSymbolWidth = 10;
constexpr int kGvUpDateWidth = 9;
constexpr int kGvUpStrikeWidth = 16;
constexpr int kGvUpOptionWidth = 2;

QByteArray CutTo(QByteArray text, int n) {
    text.truncate(n);
    return text;
}

// Removes blanks inside the text as well as around it, so "12 MAR 2024" becomes "12MAR2024", the
// form without blanks that the 9-character date limit expects.
QByteArray Unblanked(QByteArray text) {
    text.replace(" ", "");
    return text;
}

// A text left-aligned and blank-filled to its width, a longer one whole.
QByteArray Filled(QByteArrayView text, int width) {
    QByteArray out = text.toByteArray();
    if (out.size() < width) out.append(width - out.size(), ' ');
    return out;
}

// "DDMMMYYYY" as "DD MMM YYYY"; other texts as they are.
QByteArray SpacedDate(QByteArrayView date) {
    if (date.size() != 9) return date.toByteArray();
    return date.first(2).toByteArray() + ' ' + date.sliced(2, 3).toByteArray() + ' ' +
           date.sliced(5).toByteArray();
}

bool AllDigits(QByteArrayView text) {
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Digits with at most one decimal point.
bool IsDecimalText(QByteArrayView text) {
    // ".5" and "5." pass, but a lone point does not, since it holds no digit.
    return !text.isEmpty() && text.count('.') <= 1 && text != "." &&
           std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

bool IsPrintable(QByteArrayView text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        // The casts matter where char is signed: a byte of 0x80 or more would otherwise compare as
        // negative.
        return static_cast<unsigned char>(c) >= 0x20 && c != 0x7f &&
               static_cast<unsigned char>(c) < 0x80;
    });
}

bool IsAlphaNumericText(QByteArrayView text) {
    // An empty text passes, so a caller that needs content must test for it separately. The
    // explicit ranges keep the result independent of the locale.
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
}

QString ResultFilePath(const char* name) {
    return gHandler.GetPath(kGvUpSlot, DataPaths::kDataFolder) + QLatin1String(name);
}

// The folder of the result files, made when it is missing so that the first upload can write.
void EnsureResultFolder() {
    const QString data = gHandler.GetPath(kGvUpSlot, DataPaths::kDataFolder);
    // With an empty data path the folder name alone would be left, which starts with a backslash
    // and points to the root of the drive.
    if (data.isEmpty()) return;
    // The parent has to exist before the subfolder. The results are not tested here; a folder that
    // could not be made shows when the file is opened.
    zfs::CreateFolder(data);
    zfs::CreateFolder(data + QLatin1String(kGvUpResultFolder));
}

void TellFailure(const char* text, const QString& path) {
    win::MessageBox(0, QLatin1String(text) + path, QLatin1String(kGvUpBoxCaption), win::MB_OK);
}

std::vector<GiveUpRecord> ReadRecords() {
    std::vector<GiveUpRecord> records;
    // Without a local database the list stays empty, and the loaders then succeed with no rows.
    if (gLocalDB) gLocalDB->ReadMultipleGvUpInfo(records, kGvUpSlot);
    return records;
}

bool Standing(const GiveUpRecord& r) {
    return r.from4510 == kGiveUpStanding;
}

} // namespace

// --- rows ---

void CGiveUpTrdData::FormatRow(const std::vector<GiveUpRecord>& records, size_t index,
                               GiveUpTradeRow& row) {
    const GiveUpRecord& r = records[index];
    using C = GiveUpTradeRow;
    // Text beyond 8 characters is cut at the end: 123456789 is shown as 12345678. The row
    // therefore also keeps the uncut number, which the save line uses.
    row.texts[C::kTradeNo] = Unblanked(CutTo(Printed("%8.0f", double(r.tradeNumber)), 8));
    row.texts[C::kBuySell] = r.buySell == 1 ? "B" : "S";
    row.texts[C::kBroker] = FieldText(r.tradingMemberId).toByteArray();
    row.texts[C::kParticipant] = FieldText(r.participantId).toByteArray();
    row.texts[C::kInstrument] = FieldText(r.instrumentName).toByteArray();
    row.texts[C::kSymbol] = FieldText(r.symbol).toByteArray();
    if (r.type == kGiveUpNoExpiryClass) {
        // Ten blanks instead of an empty text keep the column filled for trades of the class
        // without expiry.
        row.texts[C::kExpiry] = QByteArray(10, ' ');
    } else {
        QByteArray date;
        gHandler.FormatHostDateTime(r.expiry, &date, nullptr);
        row.texts[C::kExpiry] = date;
    }
    const int decimals = gHandler.GetSymbolDecimals(TrimmedFieldText(r.symbol));
    // A strike of -1 marks a contract without one and is shown as an empty text, just as the
    // option type "XX" is below.
    row.texts[C::kStrike] =
        r.strikePrice == -1 ? QByteArray() : CutTo(PriceText(r.strikePrice, decimals), 9);
    const QByteArrayView option = FieldText(r.optionType);
    row.texts[C::kOptionType] = option == "XX" ? QByteArray() : option.toByteArray();
    row.texts[C::kQuantity] = Unblanked(CutTo(Printed("%10.0f", double(r.tradeQuantity)), 10));
    row.texts[C::kPrice] = Unblanked(CutTo(PriceText(r.tradePrice, decimals), 9));
    row.texts[C::kStatus] = QByteArray(1, r.status);
    row.texts[C::kOpenClose] = QByteArray(1, r.openClose);
    row.texts[C::kCover] = QByteArray(1, r.coverUncover);
    // The order number is a double, which is exact for whole numbers up to 9007199254740992, a
    // number of 16 digits.
    row.texts[C::kOrderNo] = Unblanked(CutTo(Printed("%16.0f", r.orderNumber), 16));
    // The raw values go along with the texts, because the cut and formatted columns cannot be
    // turned back into them reliably.
    row.tradeTime = r.value64;
    row.tradeNumber = r.tradeNumber;
    row.orderNumber = r.orderNumber;
}

int CGiveUpTrdData::LoadPendingRows(GiveUpRowArray& rows) {
    const std::vector<GiveUpRecord> records = ReadRecords();
    // Rows are added behind those already in the array; a caller that wants a fresh list has to
    // empty it first.
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i].status == kGiveUpPending && Standing(records[i]))
            FormatRow(records, i, rows.emplace_back());
    return 1;
}

int CGiveUpTrdData::LoadAllRows(GiveUpRowArray& rows) {
    const std::vector<GiveUpRecord> records = ReadRecords();
    for (size_t i = 0; i < records.size(); ++i) {
        const char s = records[i].status;
        // Records with any other status are left out, so this list can be shorter than the stored
        // one.
        if ((s == kGiveUpPending || s == kGiveUpApprovedStatus || s == kGiveUpRejectedStatus) &&
            Standing(records[i]))
            FormatRow(records, i, rows.emplace_back());
    }
    return 1;
}

bool CGiveUpTrdData::LoadFilteredRows(GiveUpRowArray& rows, const GiveUpFilter& filter) {
    // An unknown participant is the one reason for false, and it leaves the rows untouched. A
    // filter that matches nothing still returns true.
    if (!filter.participant.isEmpty() && !IsKnownParticipant(filter.participant)) return false;
    const std::vector<GiveUpRecord> records = ReadRecords();
    for (size_t i = 0; i < records.size(); ++i) {
        const GiveUpRecord& r = records[i];
        if (r.status != filter.status || !Standing(r)) continue;
        // Any text other than "BUY" or "SELL" lets both sides through.
        if (filter.buySell == "BUY" && r.buySell != 1) continue;
        if (filter.buySell == "SELL" && r.buySell != 2) continue;
        if (!filter.participant.isEmpty() && FieldText(r.participantId) != filter.participant)
            continue;
        FormatRow(records, i, rows.emplace_back());
    }
    return true;
}

bool CGiveUpTrdData::IsKnownParticipant(QByteArrayView text) {
    if (text.isEmpty() || !gLocalDB) return false;
    ParticipantKey key{};
    key.market = kGvUpSlot;
    // The key was zeroed above, so a shorter id is followed by zeros; a longer one is cut to 13
    // characters.
    std::memcpy(key.participantId, text.data(), size_t(std::min<qsizetype>(text.size(), 13)));
    ParticipantRecord record{};
    return gLocalDB->GetParticpantInfo(key, &record) == 0;
}

// --- requests ---

CGiveUpTrdData::Sent CGiveUpTrdData::SendGiveUpRequest(const GiveUpRecord& record, int16_t code) {
    const GiveUpResultMessage request = BuildGiveUpRequest(record, code);
    const int length = int(sizeof request);
    win::CMsgTarget* window = gHandler.GetInteractiveWindow(kGvUpSlot);
    const auto* link = dynamic_cast<const CHostSendTarget*>(window);
    if (link && link->HasTcpLink()) {
        // The send call does not say why it did not send. Only a list that has grown shows that
        // the request was kept, so the count is taken beforehand.
        const int before = m_PendingList.GetCount();
        if (gHandler.CanSendElseQueue(&request, &m_PendingList, length, kGvUpSlot, true) != 1)
            // Waiting for invitations: it leaves in order with them, unless it could not be kept.
            return m_PendingList.GetCount() > before ? Sent::Queued : Sent::Failed;
    }
    // Reached when the window has no link of its own and also when the queue check answered 1,
    // meaning the request may leave now.
    return gHandler.PostDataMessage(window, Msg::SendRequest, 0, &request, length) ? Sent::Posted
                                                                                   : Sent::Failed;
}

bool CGiveUpTrdData::SendApproveAll() {
    const GiveUpApproveAllRequest request =
        BuildGiveUpApproveAll(FieldText(gApp.m_Sessions[kMarketCD].m_szMemberId));
    // Goes straight to the window and is not kept in the pending list, so a failed post has to be
    // repeated by the caller.
    return gHandler.PostDataMessage(gHandler.GetInteractiveWindow(kGvUpSlot), Msg::SendRequest, 0,
                                    &request, int(sizeof request)) != 0;
}

int CGiveUpTrdData::SendPending() {
    // Works through the same list and slot that SendGiveUpRequest queues into.
    return gHandler.SendPendingMessages(&m_PendingList, kGvUpSlot);
}

// --- upload ---

bool CGiveUpTrdData::ParseUploadLine(QByteArrayView line, QList<QByteArray>& fields) {
    fields.clear();
    if (line.endsWith('\n')) line.chop(1);
    int pieces = 0;
    qsizetype from = 0;
    // The end position is included so that the text after the last comma is read too. Setting from
    // to one past the end then stops the loop.
    while (from <= line.size()) {
        qsizetype comma = line.indexOf(',', from);
        if (comma < 0) comma = line.size();
        const QByteArrayView piece = line.sliced(from, comma - from);
        // Two adjacent commas hold no field: the fields after them move up.
        if (!piece.isEmpty()) {
            // A piece of blanks counts and gives an empty field, while nothing between two commas
            // does not: "A,,B, ,C" gives A, B, an empty field and C. Pieces beyond the last wanted
            // field are counted but not stored.
            ++pieces;
            if (fields.size() < GiveUpUpload::kFields)
                fields.append(Unblanked(piece.toByteArray()));
        }
        from = comma + 1;
    }
    return pieces >= GiveUpUpload::kFields;
}

int CGiveUpTrdData::ValidateUploadLine(QByteArrayView line, const QList<QByteArray>& fields) {
    using namespace GiveUpUpload;
    // The single way to kInvalid, so each refused line is also logged with its code. Lines
    // answered with kAlreadyDecided or kValid write nothing here.
    const auto refuse = [&](int code) {
        WriteResultLine(line, code);
        return kInvalid;
    };
    // Outside input: a line of another shape, with over-long fields or bytes that are no text
    // is refused whole before anything of it is read.
    QByteArrayView text = line;
    if (text.endsWith('\n')) text.chop(1);
    if (fields.size() < kFields || !IsPrintable(text)) return refuse(kBadTrade);
    const QByteArray& tradeText = fields[kTradeNo];
    const QByteArray& orderText = fields[kOrderNo];
    // The limit of 16 digits applies to the part before the point, so "1234567890123456.00"
    // passes. indexOf gives -1 without a point, and the whole length is tested instead.
    if (!AllDigits(tradeText) || tradeText.size() > kGvUpTradeDigits || !IsDecimalText(orderText) ||
        orderText.indexOf('.') > kGvUpOrderDigits ||
        (orderText.indexOf('.') < 0 && orderText.size() > kGvUpOrderDigits) ||
        fields[kStatus].size() != 1)
        return refuse(kBadTrade);
    const QByteArray& participant = fields[kParticipant];
    // An empty participant passes this shape check and is refused further down, where
    // IsKnownParticipant rejects empty texts.
    if (participant.size() > kGvUpParticipantWidth || !IsAlphaNumericText(participant))
        return refuse(kBadParticipant);
    const QByteArray& instrument = fields[kInstrument];
    const QByteArray& symbol = fields[kSymbol];
    const QByteArray& expiry = fields[kExpiry];
    const QByteArray& strike = fields[kStrike];
    const QByteArray& option = fields[kOptionType];
    if (instrument.size() > kGvUpInstrumentWidth || symbol.size() > kGvUpSymbolWidth ||
        expiry.size() > kGvUpDateWidth || option.size() > kGvUpOptionWidth ||
        strike.size() > kGvUpStrikeWidth || (!strike.isEmpty() && !IsDecimalText(strike)))
        return refuse(kBadContract);

    const double orderNumber = orderText.toDouble();
    // Ten digits can exceed 32 bits: 9999999999 is held at 2147483647 instead of wrapping round to
    // the number of a different trade.
    const int32_t tradeNumber = int32_t(std::min<qint64>(tradeText.toLongLong(), INT32_MAX));
    GiveUpRecord stored{};
    // The trade is read here, but its absence is reported only after the expiry check. A line that
    // fails both is therefore logged with the contract code.
    const bool found =
        gLocalDB &&
        gLocalDB->ReadGiveUpInfo(kGvUpSlot, GiveUpKeyOf(orderNumber, tradeNumber), &stored) == 0;
    InstrumentName name{};
    SetFieldText(name.name, instrument);
    InstrumentRecord known{};
    const bool instrumentKnown = gLocalDB && gLocalDB->GetInstrumentInfo(name, &known) == 0;
    // An instrument that is unknown or carries no expiry must come with an empty expiry field.
    if ((!instrumentKnown || known.instrumentId <= kGvUpLastNoExpiryInstrument) &&
        !expiry.isEmpty())
        return refuse(kBadContract);
    if (!found) return refuse(kBadTrade);
    const char status = fields[kStatus][0];
    // The file's own "A" is enough to skip the line, whatever the stored status is, but the trade
    // must exist.
    if (status == 'A' || status == 'a') return kAlreadyDecided;
    if (status != 'P' && status != 'p') return refuse(kBadTrade);
    // The file says pending; the stored trade may have been approved or rejected since.
    if (stored.status != kGiveUpPending) return kAlreadyDecided;
    if (!IsKnownParticipant(participant)) return refuse(kBadParticipant);

    ContractKey key{};
    SetFieldText(key.instrumentName, instrument);
    SetFieldText(key.symbol, symbol);
    SetFieldText(key.series, "XX");
    // The stored trade decides whether an expiry belongs in the key, not the date field of the
    // file.
    if (stored.type == kGiveUpNoExpiryClass) {
        key.expiryDate = 0;
    } else {
        // Blanks were removed while parsing, so the date is filled up to its full width again
        // before it is converted.
        const QByteArray date = expiry.leftJustified(kGvUpDateWidth, ' ');
        key.expiryDate = int32_t(gHandler.ToExpiryTime(
            gHandler.DateTimeToHostTime(nullptr, date.constData(), nullptr, nullptr)));
    }
    // An empty strike becomes -1, the mark of a contract without a strike, so it is not confused
    // with a strike of zero.
    key.strikePrice = strike.isEmpty() ? -1 : CHostTransaction::ImpliedUnits(strike);
    SetFieldText(key.optionType, option.isEmpty() ? QByteArrayView("XX") : option.first(2));
    ContractRecord contract{};
    if (gLocalDB && gLocalDB->GetSecRecordByDescriptor(key, &contract, -1) == 0) return kValid;
    // The second attempt keeps instrument, symbol, strike and option type, and changes only the
    // series and the expiry.
    SetFieldText(key.series, "GS");
    key.expiryDate = -1;
    if (gLocalDB && gLocalDB->GetSecRecordByDescriptor(key, &contract, -1) == 0) return kValid;
    return refuse(kBadContract);
}

QString CGiveUpTrdData::ErrorFilePath() {
    return ResultFilePath(kGvUpErrorFile);
}

QString CGiveUpTrdData::ApproveFilePath() {
    return ResultFilePath(kGvUpApproveFile);
}

bool CGiveUpTrdData::OpenErrorFile() {
    EnsureResultFolder();
    // Closing first lets a repeated call start over. Append mode keeps the entries of earlier
    // uploads.
    m_ErrorFile.close();
    return m_ErrorFile.open(ErrorFilePath(), zfs::TextFile::Mode::Append) == zfs::ERROR_SUCCESS;
}

void CGiveUpTrdData::CloseErrorFile() {
    m_ErrorFile.close();
}

bool CGiveUpTrdData::AppendEntry(const QString& path, const QByteArray& entry,
                                 const char* failure) {
    EnsureResultFolder();
    zfs::TextFile file;
    if (file.open(path, zfs::TextFile::Mode::Append) != zfs::ERROR_SUCCESS) {
        TellFailure(failure, path);
        return false;
    }
    // Flushing before the answer brings out a failed write, such as on a full disk, while the
    // caller can still react to it.
    const bool written = file.write(entry) && file.flush();
    file.close();
    if (!written) TellFailure(failure, path);
    return written;
}

bool CGiveUpTrdData::WriteResultLine(QByteArrayView line, int code) {
    using namespace GiveUpUpload;
    QByteArrayView read = line;
    if (read.endsWith('\n')) read.chop(1);
    switch (code) {
    case kBadContract:
    case kBadParticipant:
    case kBadTrade: {
        // The line break comes first, so the file does not end with one and a new file starts with
        // an empty line. The code follows the last character of the line with no comma between
        // them.
        const QByteArray entry = '\n' + read.toByteArray() + QByteArray::number(code);
        // These codes need the file that OpenErrorFile opened. While it is closed, each refused
        // line brings up a message box and returns false.
        if (m_ErrorFile.isOpen() && m_ErrorFile.write(entry)) return true;
        TellFailure(kGvUpNoErrorFile, ErrorFilePath());
        return false;
    }
    case kRefused:
        // Opens the error file by itself, so a refusal from the host can be logged after
        // CloseErrorFile too.
        return AppendEntry(ErrorFilePath(), '\n' + read.toByteArray() + QByteArray::number(code),
                           kGvUpNoErrorFile);
    case kConfirmed:
        if (!AppendEntry(ApproveFilePath(), '\n' + read.toByteArray(), kGvUpNoApproveFile))
            return false;
        // Counted only once the entry has been written and flushed, so the number matches what the
        // approve file received.
        ++m_nApprovedWritten;
        return true;
    // Other codes are not logged and bring up no message.
    default:
        return false;
    }
}

QByteArray CGiveUpTrdData::FormatApprovedLine(const GiveUpResultMessage& c) {
    const QByteArrayView symbol = TrimmedFieldText(c.cSymbol);
    ContractRecord security{};
    // Set before the lookup so that prices can still be formatted when there is no local database.
    security.priceDecimals = kDefaultPriceDecimals;
    if (gLocalDB) gLocalDB->GetSecRecordByCode(symbol, &security);
    const int decimals = security.priceDecimals;
    const int32_t strike = FromWire(c.lStrike);
    const int16_t contractClass = FromWire(c.iClass);
    QByteArray expiry;
    if (contractClass != kGiveUpNoExpiryClass) {
        QByteArray date;
        gHandler.FormatHostDateTime(FromWire(c.lExpiry), &date, nullptr);
        expiry = SpacedDate(date);
    }
    QByteArray date, time;
    // The last column takes the time of the host's result, whereas FormatSaveLine writes the time
    // of the trade.
    gHandler.FormatHostDateTime(FromWire(c.lResultTime), &date, &time);
    QByteArray line;
    line += Filled(QByteArray::number(FromWire(c.lTradeNumber)), 8) + ',';
    line += Filled(FromWire(c.iBuySell) == 1 ? "B" : "S", 4) + ',';
    line += Filled(TrimmedFieldText(c.cBrokerId), 6) + ',';
    line += Filled(TrimmedFieldText(c.cParticipant), 13) + ',';
    line += Filled(TrimmedFieldText(c.cInstrument), 7) + ',';
    line += Filled(symbol, 10) + ',';
    line += Filled(expiry, 12) + ',';
    // A strike of -1 leaves this column and the option type after it blank but still present, so
    // the later columns keep their position.
    line += Filled(strike == -1 ? QByteArray() : PriceText(strike, decimals), 11) + ',';
    line += Filled(strike == -1 ? QByteArrayView() : QByteArrayView(c.cOptionType, 2), 3) + ',';
    line += Filled(QByteArray::number(FromWire(c.lQuantity)), 13) + ',';
    // The price gets five blanks behind it whatever its length, so the columns after it can shift;
    // the commas still separate them.
    line += PriceText(FromWire(c.lPrice), decimals) + "     " + ',';
    line += Filled(QByteArrayView(&c.cStatus, 1), 5) + ',';
    line += Filled(QByteArrayView(&c.cOpenClose, 1), 4) + ',';
    // The cover column is a fixed "U" and is not read from the message.
    line += Filled("U", 4) + ',';
    line += Printed("%.0f", FromWire(c.dOrderNumber)) + ',';
    line += SpacedDate(date) + ' ' + time;
    return line;
}

// --- save file ---

QByteArray CGiveUpTrdData::FormatSaveLine(const GiveUpTradeRow& row) {
    using C = GiveUpTradeRow;
    // The widths are matched to the columns by position, so a new column needs its width in the
    // same place. A missing one would be 0, and the text would be written without filling.
    static constexpr int kWidths[C::kColumns] = {8, 4,  6,  13, 7, 10, 12, 11,
                                                 3, 13, 11, 5,  4, 4,  16};
    QByteArray line;
    for (int c = 0; c < C::kColumns; ++c) {
        // The upload finds the trade by its whole number, which the list's column may cut.
        const QByteArray text = c == C::kTradeNo  ? QByteArray::number(row.tradeNumber)
                                : c == C::kExpiry ? SpacedDate(row.texts[c])
                                                  : row.texts[c];
        // An empty text becomes a run of blanks here. Written as nothing at all, it would put two
        // commas together, and ParseUploadLine would move the later fields up.
        line += Filled(text, kWidths[c]) + ',';
    }
    QByteArray date, time;
    gHandler.FormatHostDateTime(row.tradeTime, &date, &time);
    // The spaced date takes 11 characters and the blank one more, which leaves 8 of the 20 for the
    // time.
    line += Filled(SpacedDate(date) + ' ' + time, 20) + ',';
    line += QByteArray(10, ' ');
    return line;
}
