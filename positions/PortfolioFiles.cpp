// The portfolio's position files: the net-position file saved at the end of a day, its upload
// on a later day with the ".out" file of every line's outcome, and the square-off file of
// offline orders that close the ticked positions at market.

#include "positions/PortfolioEngine.h"

#include "localdb/LocalDB.h"
#include "localdb/SecurityRecords.h"
#include "offline/OfflineCodes.h"
#include "offline/OfflineOrderFile.h"
#include "platform/fs/Drives.h"
#include "platform/fs/FsErrors.h"
#include "platform/fs/TextFile.h"
#include "platform/win/MessageBox.h"
#include "positions/PortfolioUnits.h"
#include "positions/PositionContracts.h"
#include "protocol/FieldText.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "responses/OrderEntryRecord.h"
#include "services/CsvText.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/UserTypes.h"

#include <QFileInfo>
#include <QHash>

#include <climits>
#include <cstdlib>

namespace {

using namespace portfolio;

// Values in lakhs carry seven decimals, a paisa exactly (a lakh is 10,000,000 paise); files
// written with fewer are read as well.
constexpr int kValueDecimals = 7;
constexpr int kValueIntegerDigits = 7;
constexpr int kLineFields = 14;
const char kNoOutFileText[] = "Can not open the out file ";

// The user id both files carry: the logged-on (effective) user's, so that a user uploads what
// the same user saved whichever way the user signed on.
int32_t FileUserId() {
    return Session().m_nUserId;
}

int32_t ExpiryAt1430(const QByteArray& date) {
    return int32_t(gHandler.ToExpiryTime(
        gHandler.DateTimeToHostTime(nullptr, date.constData(), nullptr, nullptr)));
}

// Field 4 of the file: a strike in units of 1e-7 with the symbol's decimals, -1 for futures.
QByteArray PortfolioFilesStrikeText(const CumNetPosRecord& r) {
    const bool option = PositionContracts::IsOption(FieldText(r.instrumentName));
    return PositionContracts::PriceText(option ? r.strikePrice * kPriceUnit : -1,
                                        FieldText(r.symbol));
}

// A strike text in units of 1e-7, converted exactly; false when it is no such number or lies
// outside the record's range.
bool PortfolioFilesStrikeUnits(const QByteArray& text, int32_t& out) {
    QByteArray digits = text;
    if (!gHandler.ToImpliedDecimalText(digits)) return false;
    const long long units = std::strtoll(digits.constData(), nullptr, 10);
    if (units < INT32_MIN || units > INT32_MAX) return false;
    out = int32_t(units);
    return true;
}

bool IsAlphaNumeric(QByteArrayView text) {
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return false;
    return true;
}

// Copies a text into its record field; false when it does not fit.
template <std::size_t N> bool CopyWhole(char (&field)[N], QByteArrayView text) {
    if (std::size_t(text.size()) >= N) return false;
    SetFieldText(field, text);
    return true;
}

// Adds a line's figures to the position of an earlier line of its key; false with the code of
// the quantity that would overflow.
bool AddToPosition(CumNetPosRecord& position, const CumNetPosRecord& line, int& error) {
    const long long buy = (long long)position.buyQty + line.buyQty;
    const long long sell = (long long)position.sellQty + line.sellQty;
    if (buy < INT32_MIN || buy > INT32_MAX) return error = UploadError::kBuyQty, false;
    if (sell < INT32_MIN || sell > INT32_MAX) return error = UploadError::kSellQty, false;
    position.buyQty = int32_t(buy);
    position.sellQty = int32_t(sell);
    position.buyValue += line.buyValue;
    position.sellValue += line.sellValue;
    return true;
}

} // namespace

QString CPortfolioEngine::OutFileName(const QString& path) {
    // Only the file name's own extension is replaced: a '.' in a folder name is not one.
    const qsizetype nameStart =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1;
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return (dot >= nameStart ? path.left(dot) : path) + QStringLiteral(".out");
}

void CPortfolioEngine::MergeTradesIntoNetPositions(const std::vector<OrderTradeRecord>& trades,
                                                   NetPositionMap& map) const {
    for (const OrderTradeRecord& t : trades) {
        CumNetPosRecord r{};
        CopyFieldText(r.instrumentName, t.cInstrumentName);
        CopyFieldText(r.symbol, t.cSymbol);
        r.expiryDate = t.lExpiryDate;
        r.strikePrice = t.lStrikePrice;
        CopyFieldText(r.optionType, t.cOptionType);
        r.userId = t.iTraderNum;
        r.branchId = t.iUsrBranchNo;
        r.clientPro = t.iProClient;
        SetFieldText(r.accountCode, FieldText(t.cAccountNumber));
        CopyFieldText(r.participant, t.cParticipant);
        const double lakhs =
            PositionContracts::Value(double(t.lFillQty) * Multiplier(FieldText(t.cSymbol)),
                                     t.lFillPrice) /
            kRupeesPerLakh;
        const QByteArray key = NetPositionKey(r);
        auto it = map.find(key);
        if (it == map.end()) it = map.insert(key, r);
        if (t.iBuySell == 1) {
            it->buyQty += t.lFillQty;
            it->buyValue += lakhs;
        } else {
            it->sellQty += t.lFillQty;
            it->sellValue += lakhs;
        }
    }
}

int CPortfolioEngine::SaveNetPositionFile(const QString& path) {
    std::vector<OrderTradeRecord> trades;
    NetPositionMap map;
    if (gLocalDB) {
        gLocalDB->GetAllTradesData(trades);
        gLocalDB->GetAllCummulativeNetPositionData(map);
    }
    MergeTradesIntoNetPositions(trades, map);
    // Nothing to save leaves the chosen file as it was.
    if (map.isEmpty()) return SaveResult::kNoPositions;
    const CMarketSession& s = Session();
    QByteArray text;
    for (const CumNetPosRecord& r : map) {
        // The texts of the contract and the account as a line holds them: one with a comma
        // stays one field.
        const QByteArray line =
            QString::asprintf(
                "%s,%s,%s,%s,%s,%ld,%.*lf,%ld,%.*lf,%d,%d,%3s,%s,%s\n",
                CsvText::Escape(FieldText(r.instrumentName)).constData(),
                CsvText::Escape(FieldText(r.symbol)).constData(),
                ExpiryText(r.expiryDate).constData(), PortfolioFilesStrikeText(r).constData(),
                CsvText::Escape(FieldText(r.optionType)).constData(), long(r.buyQty),
                kValueDecimals, r.buyValue, long(r.sellQty), kValueDecimals, r.sellValue,
                FileUserId(), int(s.m_nBranch), r.clientPro == kClientAccount ? "CLI" : "PRO",
                CsvText::Escape(FieldText(r.accountCode)).constData(),
                CsvText::Escape(FieldText(r.participant)).constData())
                .toLatin1();
        text += line;
    }
    // Replaced whole: a save that fails keeps the file as it was.
    return zfs::WriteWholeTextFile(path, text) == zfs::ERROR_SUCCESS ? SaveResult::kSaved
                                                                     : SaveResult::kNotSaved;
}

bool CPortfolioEngine::ParseNetPositionLine(QList<QByteArray> f, CumNetPosRecord& r,
                                            int& error) const {
    using namespace UploadError;
    r = CumNetPosRecord{};
    if (f.size() > kLineFields) {
        error = kTooManyFields;
        return false;
    }
    while (f.size() < kLineFields)
        f.append(QByteArray());

    // The contract: every text must fit its field and name a contract of the local database.
    error = kContract;
    const bool option = PositionContracts::IsOption(f[0]);
    int32_t strike = -1;
    if (!CopyWhole(r.instrumentName, f[0]) || !CopyWhole(r.symbol, f[1]) || f[2].size() > 11 ||
        !CopyWhole(r.optionType, f[4]) ||
        (option && !PortfolioFilesStrikeUnits(f[3].trimmed(), strike)))
        return false;
    r.expiryDate = ExpiryAt1430(f[2]);
    r.strikePrice = strike;
    ContractKey key{};
    SetFieldText(key.instrumentName, f[0]);
    SetFieldText(key.symbol, f[1]);
    SetFieldText(key.series, "XX");
    key.expiryDate = r.expiryDate;
    key.strikePrice = r.strikePrice;
    SetFieldText(key.optionType, f[4]);
    key.caLevel = -1;
    ContractRecord contract{};
    if (!gLocalDB || gLocalDB->GetSecRecordByDescriptor(key, &contract, kMarketCD) != 0)
        return false;

    for (int i = 5; i <= 10; ++i)
        f[i] = f[i].trimmed();
    int quantity = 0;
    double value = 0;
    auto readQty = [&](const QByteArray& text, int32_t& out) {
        if (!gHandler.IsIntegerText(text.constData(), 10) ||
            !gHandler.ParseInteger(text.constData(), quantity))
            return false;
        out = quantity;
        return true;
    };
    auto readValue = [&](const QByteArray& text, double& out) {
        if (!gHandler.IsDecimalText(text.constData(), kValueIntegerDigits, kValueDecimals) ||
            !gHandler.ParseDouble(text.constData(), value))
            return false;
        out = value;
        return true;
    };
    if (!readQty(f[5], r.buyQty)) return error = kBuyQty, false;
    if (!readValue(f[6], r.buyValue)) return error = kBuyValue, false;
    if (!readQty(f[7], r.sellQty)) return error = kSellQty, false;
    if (!readValue(f[8], r.sellValue)) return error = kSellValue, false;

    const CMarketSession& s = Session();
    int number = 0;
    if (f[9] != QByteArray::number(FileUserId()) || !gHandler.IsIntegerText(f[9].constData(), 5) ||
        !gHandler.ParseInteger(f[9].constData(), number) || number < 1 || number > 60000)
        return error = kUserId, false;
    r.userId = number;
    if (f[10] != QByteArray::number(s.m_nBranch) || !gHandler.IsIntegerText(f[10].constData(), 3) ||
        !gHandler.ParseInteger(f[10].constData(), number) || number < 1 || number > 999)
        return error = kBranchId, false;
    r.branchId = int16_t(number);

    const QByteArray side = f[11].toUpper();
    if (side != "PRO" && side != "CLI") return error = kSide, false;
    const bool pro = side == "PRO";
    r.clientPro = pro ? kProAccount : kClientAccount;

    const QByteArray member = TrimmedFieldText(s.m_szMemberId).toByteArray();
    const QByteArray account = f[12].trimmed();
    if (account.isEmpty() || account.size() > 10 ||
        (pro ? account != member
             : account == "ACCOUNT" || account == member || !IsAlphaNumeric(account)))
        return error = UploadError::kAccount, false;
    SetFieldText(r.accountCode, account);
    const QByteArray participant = f[13].trimmed();
    if (participant.isEmpty() || participant.size() > 12 ||
        (pro ? participant != member : !IsAlphaNumeric(participant)))
        return error = UploadError::kParticipant, false;
    SetFieldText(r.participant, participant);
    error = 0;
    return true;
}

int CPortfolioEngine::UploadNetPositionFile(const QString& path) {
    using namespace UploadResult;
    zfs::TextFile in;
    if (in.open(path, zfs::TextFile::Mode::Read) != 0) return kUnreadable;
    QList<QByteArray> lines;
    QByteArray line, more;
    while (in.readLine(&line)) {
        // A quoted field may hold line ends: the line goes on in the next one.
        while (CsvText::Unclosed(line) && in.readLine(&more))
            line += more;
        lines.append(line);
    }
    in.close();
    if (lines.isEmpty()) return kNoLines;

    // Lines of one contract and account are one position: their quantities and values add.
    std::vector<CumNetPosRecord> records;
    QByteArray out;
    QHash<QByteArray, size_t> recordOf;
    bool refused = false;
    for (QByteArray text : lines) {
        if (text.endsWith('\n')) text.chop(1);
        QList<QByteArray> fields = CsvText::Split(text);
        CumNetPosRecord record;
        int error = 0;
        bool accepted = ParseNetPositionLine(fields, record, error);
        if (accepted) {
            const QByteArray key = NetPositionKey(record);
            if (const auto at = recordOf.constFind(key); at != recordOf.cend()) {
                accepted = AddToPosition(records[*at], record, error);
            } else {
                recordOf.insert(key, records.size());
                records.push_back(record);
            }
        }
        refused = refused || !accepted;
        while (fields.size() <= kLineFields)
            fields.append(QByteArray());
        fields[kLineFields] =
            accepted ? QByteArray() : QByteArray("Err#") + QByteArray::number(error);
        out += CsvText::Line(fields) + '\n';
    }
    // Every line's outcome replaces the ".out" file whole before anything is stored: an outcome
    // file that cannot be written stores nothing and keeps the one there was.
    // Beside a file the user chose, the outcome file is the user's too.
    const QString outName = zfs::UserPath(OutFileName(path));
    if (zfs::WriteWholeTextFile(outName, out) != zfs::ERROR_SUCCESS) {
        win::MessageBox(0, QString::fromLatin1(kNoOutFileText) + outName,
                        QString::fromLatin1(kBoxCaption), win::MB_OK | win::MB_ICONINFORMATION);
        return kNoOutFile;
    }
    if (refused) return kLinesRefused;
    // The table is replaced in one transaction: a failed write keeps the old positions.
    if (!gLocalDB || gLocalDB->WriteNetPosition(records) != 0) return kDatabaseRefused;
    return kStored;
}

void CPortfolioEngine::CollectContractTrades(const PositionRow& row,
                                             std::vector<OrderTradeRecord>& trades) const {
    if (!gLocalDB) return;
    OrderTradeIndexG key{};
    SetFieldText(key.contract.cInstrumentName, row.instrument);
    SetFieldText(key.contract.cSymbol, row.symbol);
    SetFieldText(key.contract.cSeries, "XX");
    key.contract.lExpiryDate = ExpiryAt1430(row.expiry);
    int32_t strike = -1;
    if (PositionContracts::IsOption(row.instrument) &&
        PortfolioFilesStrikeUnits(row.strike.trimmed(), strike)) {
        key.contract.lStrikePrice = strike;
        SetFieldText(key.contract.cOptionType, row.optionType);
    } else {
        key.contract.lStrikePrice = -1;
        SetFieldText(key.contract.cOptionType, "XX");
    }
    key.iMarketType = 1;
    key.iLatestStatus = LatestStatus::kTrade;
    gLocalDB->GetContractTradesData(key, trades);
}

void CPortfolioEngine::FillRowTexts(const CumNetPosRecord& r, PositionRow& row) const {
    row.instrument = FieldText(r.instrumentName).toByteArray();
    row.symbol = FieldText(r.symbol).toByteArray();
    row.expiry = ExpiryText(r.expiryDate);
    row.strike = PortfolioFilesStrikeText(r);
    row.optionType = FieldText(r.optionType).toByteArray();
}

OrderEntryRecord CPortfolioEngine::FormatSquareOffLine(const PositionRow& row,
                                                       const CumNetPosRecord& r,
                                                       int duration) const {
    using namespace offline;
    OrderEntryRecord e{};
    e.openClose = 'O';
    e.carriedFlag = 'U';
    e.bookType = int16_t(EntryBook::kRegularLot);
    e.side = int16_t(row.netQty > 0 ? LineSide::kSell : LineSide::kBuy);
    SetFieldText(e.instrument, row.instrument);
    SetFieldText(e.symbol, row.symbol);
    SetFieldText(e.expiry, row.expiry);
    if (PositionContracts::IsOption(row.instrument)) {
        SetFieldText(e.strike, row.strike);
        SetFieldText(e.optionType, row.optionType);
    }
    e.duration = int16_t(duration == kSquareOffIoc ? EntryDuration::kIoc : EntryDuration::kDay);
    SetFieldString(e.price, StringTable::LoadString(IDS_PRICE_MARKET));
    SetFieldText(e.quantity, QByteArray::number(std::abs(row.netQty)));
    CopyFieldText(e.participant, r.participant);
    const bool client = r.clientPro == kClientAccount;
    e.accountKind = int16_t(client ? EntryProCli::kCli : EntryProCli::kPro);
    if (client) SetFieldText(e.account, FieldText(r.accountCode));
    return e;
}

int CPortfolioEngine::GenerateSquareOffFile(const PositionRowArray& selected, const QString& path,
                                            PositionCriteria criteria, int duration) {
    using namespace SquareOffResult;
    if (selected.empty()) return kNoRows;
    if (criteria.account == "ACCOUNT") criteria.account.clear();
    std::vector<OrderTradeRecord> trades;
    for (const PositionRow& row : selected)
        CollectContractTrades(row, trades);
    FilterTrades(criteria, trades);
    NetPositionMap map;
    MergeTradesIntoNetPositions(trades, map);

    COfflnOrderFile file;
    for (const CumNetPosRecord& r : map) {
        PositionRow row;
        FillRowTexts(r, row);
        row.buyQty = r.buyQty;
        row.sellQty = r.sellQty;
        row.netQty = row.buyQty - row.sellQty;
        if (row.netQty != 0) file.StoreEntry(FormatSquareOffLine(row, r, duration), -1);
    }
    // No order to write leaves the chosen file as it was.
    if (file.Count() == 0) return kNothingWritten;
    return file.SaveFile(path) != 0 ? kCannotOpen : kWritten;
}
