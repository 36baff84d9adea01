// The spread order lines of COfflnOrderFile: two futures legs traded as one order at a price
// difference. Unlike normal lines, every spread line is checked when its file is loaded; a line
// that fails carries its mark in the file itself and is never sent.

#include "offline/OfflineOrderFile.h"

#include "limits/ClientDialogs.h"
#include "localdb/ClientRecords.h"
#include "localdb/LocalDB.h"
#include "localdb/SecurityRecords.h"
#include "localdb/SpreadContractLines.h"
#include "localdb/SpreadContractRecords.h"
#include "offline/OfflineCodes.h"
#include "orders/OrderLauncher.h"
#include "orders/OrderRequest.h"
#include "orders/OrderSession.h"
#include "platform/fs/TextFile.h"
#include "platform/win/MessageBox.h"
#include "protocol/FieldText.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/UserTypes.h"

#include <map>

namespace offline::spd {

namespace {

// Order number and status are left out of this list; the layout names them separately because the
// marking functions write those two on their own.
constexpr Column kSpreadOrderFileReadColumns[] = {
    kValidity,        kBook,         kLeg1.openClose, kLeg1.cover,  kLeg1.side,
    kLeg1.instrument, kLeg1.symbol,  kLeg1.expiry,    kLeg1.strike, kLeg1.optionType,
    kLeg1.price,      kQuantity,     kLeg2.openClose, kLeg2.cover,  kLeg2.side,
    kLeg2.instrument, kLeg2.symbol,  kLeg2.expiry,    kLeg2.strike, kLeg2.optionType,
    kLeg2.price,      kLeg2Quantity, kPriceDiff,      kProCli,      kAccount,
    kParticipant,     kRemarks,      kOrderTypeFlag};

} // namespace

const LineLayout kLayout{kSpreadOrderFileReadColumns, kOrderNumber, kStatus, kLineChars};

QByteArray ReadLine(QByteArrayView text) {
    return offline::ReadLine(text, kLayout);
}

} // namespace offline::spd

using namespace offline;
using namespace offline::spd;

namespace {

// Compares exact capitals, so a lower-case 'o' fails and CheckSpdRecordFields returns kOpenClose
// for the line.
bool IsOpenClose(char c) {
    return c == 'O' || c == 'C';
}
bool IsCoverUncover(char c) {
    return c == 'U' || c == 'V';
}
bool IsSide(int side) {
    return side == int(LineSide::kBuy) || side == int(LineSide::kSell);
}
// Plain ASCII ranges, independent of the locale, so an accented letter in an account does not
// count as a letter.
bool SpreadOrderFileIsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool SpreadOrderFileIsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Trailing blanks are cut so the id can be compared with trimmed field text; the result is an
// owned copy, so a caller that keeps a view must also keep the array alive.
QByteArray SpreadOrderFileMemberId() {
    return TrimmedRight(OrderSession::MemberId(kMarketCD)).toByteArray();
}
// Ignores case, so "ab01" and "AB01" are the same text; used for the account and participant
// comparisons in CheckSpdRecord.
bool SpreadOrderFileSameText(QByteArrayView a, QByteArrayView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A leg names a known futures contract: no strike, no option type, and the contract of its
// instrument, symbol and expiry in the local database.
bool HasLegContract(const QByteArray& line, const LegColumns& leg) {
    // Any text in the strike or option type column rules the leg out before the database is asked.
    if (!IsBlank(ColumnText(line, leg.strike)) || !IsBlank(ColumnText(line, leg.optionType)))
        return false;
    // The key describes a future the same way SpdLineToEntry does: strike -1 and option type "XX".
    // The key starts zeroed so that nothing undefined takes part in the lookup.
    ContractKey key{};
    SetFieldText(key.instrumentName, ColumnTrimmed(line, leg.instrument));
    SetFieldText(key.symbol, ColumnTrimmed(line, leg.symbol));
    SetFieldText(key.series, "XX");
    key.expiryDate = int32_t(ExpiryHostTime(ColumnTrimmed(line, leg.expiry)));
    key.strikePrice = -1;
    SetFieldText(key.optionType, "XX");
    key.caLevel = -1;
    ContractRecord contract{};
    // The lookup returns 0 when it finds the contract. Without an open local database every leg
    // counts as unknown, which makes LoadSpdFile refuse the file.
    return gLocalDB && gLocalDB->GetSecRecordByDescriptor(key, &contract, kMarketCD) == 0;
}

// Builds the list row from the line text alone; index must be the line's position in m_SpdLines,
// since the row is tied to its line by that number. Instrument and quantity are taken once, from
// leg 1's columns and the shared quantity.
SpdOfflineOrderRow SpreadOrderFileRowOfLine(const QByteArray& line, int index) {
    SpdOfflineOrderRow row;
    row.instrument = ColumnTrimmed(line, kLeg1.instrument).toByteArray();
    row.symbol1 = ColumnTrimmed(line, kLeg1.symbol).toByteArray();
    row.symbol2 = ColumnTrimmed(line, kLeg2.symbol).toByteArray();
    row.expiry1 = ColumnTrimmed(line, kLeg1.expiry).toByteArray();
    row.expiry2 = ColumnTrimmed(line, kLeg2.expiry).toByteArray();
    // The row shows one side for the whole spread, worked out from the sides of both legs
    // together.
    row.side = int32_t(RowSpreadSideOfLegs(NumericValue(ColumnText(line, kLeg1.side)),
                                           NumericValue(ColumnText(line, kLeg2.side))));
    row.quantity = ColumnTrimmed(line, kQuantity).toByteArray();
    // Takes the first 12 characters and cuts blanks only on the right, so leading blanks stay in
    // the row. The column must be at least 12 characters wide for first(12) to be valid.
    row.priceDiff = TrimmedRight(ColumnText(line, kPriceDiff).first(12)).toByteArray();
    row.status = ColumnTrimmed(line, kStatus).toByteArray();
    row.index = index;
    // A proprietary order has no client account, so the row's account stays empty.
    if (NumericValue(ColumnText(line, kProCli)) != int(LineProCli::kPro))
        row.account = NoBlanks(ColumnText(line, kAccount));
    return row;
}

QByteArray FormatExpiry(int32_t hostTime) {
    QByteArray date;
    gHandler.FormatHostDate(hostTime, date);
    return date;
}

} // namespace

// Returns 0 when loaded, 1 when the file cannot be opened, 2 when a leg has no known contract and
// 3 when error marks could not be written back. Loaded lines are appended to those already held.
// One request object serves all lines, each check feeding it the current entry.
int COfflnOrderFile::LoadSpdFile(const QString& path, std::vector<SpdOfflineOrderRow>& rows) {
    zfs::TextFile file;
    if (file.open(path, zfs::TextFile::Mode::Update) != 0) return 1;
    COrderRequest request;
    std::vector<QByteArray> read;
    bool marked = false;
    QByteArray text;
    while (file.readLine(&text)) {
        if (text.endsWith('\n')) text.chop(1);
        QByteArray line = spd::ReadLine(text);
        // An unknown contract rejects the whole load, not just the line: normal and spread lines
        // already held are dropped too. The file keeps its old content because the rewrite below
        // is never reached.
        if (!HasLegContract(line, kLeg1) || !HasLegContract(line, kLeg2)) {
            m_Lines.clear();
            m_SpdLines.clear();
            rows.clear();
            return 2;
        }
        // Any other failure only marks the line. The mark is set before the row is built and the
        // line stored, so the row, the held line and the rewritten file all carry it.
        if (const int code = CheckSpdRecord(line, request)) {
            SetColumn(line, kStatus, ErrorMark(code));
            marked = true;
        }
        // SpdCount() is read before the line is added, so it is the position the line is about to
        // take: with three lines held, the new row gets index 3.
        rows.push_back(SpreadOrderFileRowOfLine(line, SpdCount()));
        m_SpdLines.push_back(line);
        read.push_back(line);
    }
    // The marks of this load go into the file, replaced whole; what followed the last line is
    // cut.
    file.close();
    // A failed rewrite matters only if a mark had to be stored; otherwise the load still counts as
    // good. With 3 returned, the rows and lines stay loaded.
    if (!ReplaceWithLines(path, read) && marked) return 3;
    return 0;
}

// Writes the held lines without checking them; a line made by StoreSpdEntry goes through
// CheckSpdRecord when the file is next loaded.
int COfflnOrderFile::SaveSpdFile(const QString& path) {
    return SaveLines(path, m_SpdLines);
}

// Turns an entry into a line and returns its list row. Index -1 appends; 0 to SpdCount() - 1
// replaces that line; anything else stores nothing and returns an empty row. The line is rebuilt
// from blank, so the old status and order number are not carried over.
SpdOfflineOrderRow COfflnOrderFile::StoreSpdEntry(SpreadDetailsRecord e, int index) {
    if (index < -1 || index >= SpdCount()) return {};
    QByteArray line = BlankLine(kLayout);
    // A new line gets kind "1", while a replaced line keeps the kind it had.
    if (index == -1)
        SetColumn(line, kKindColumn, "1");
    else
        SetColumn(line, kKindColumn, ColumnText(m_SpdLines[std::size_t(index)], kKindColumn));
    SetColumn(line, kValidity, e.carriedWord ? "5" : "1");
    SetColumn(line, kBook, "1");
    // Both legs are written by the same steps through kLegs, so the order of kLegs must match that
    // of e.legs.
    for (int i = 0; i < 2; ++i) {
        const LegColumns& c = kLegs[i];
        const SpreadDetailsLeg& leg = e.legs[i];
        line[c.openClose.start] = leg.openClose;
        line[c.cover.start] = leg.cover;
        // The side comes from the spread's kind and the leg's number, not from leg.side, so the
        // two legs cannot disagree with the kind.
        SetColumn(line, c.side, QByteArray::number(int(LegSideOfSpread(e.kind, i))));
        SetColumn(line, c.instrument, FieldText(leg.instrument));
        SetColumn(line, c.symbol, FieldText(leg.symbol));
        SetColumn(line, c.expiry, FormatExpiry(leg.expiry));
    }
    // Quantity and price difference belong to the spread as a whole and are taken from leg 0. The
    // second leg's quantity and both leg prices are not set, as CheckSpdRecordFields refuses a
    // line that has them.
    SetColumn(line, kQuantity, QByteArray::number(e.legs[0].remaining));
    SetColumn(line, kPriceDiff, FieldText(e.legs[0].price));
    SetColumn(line, kProCli, QByteArray::number(int(ToLineSpreadProCli(e.proClient))));
    SetColumn(line, kAccount, FieldText(e.account));
    SetColumn(line, kParticipant, FieldText(e.participant));
    SetColumn(line, kOrderTypeFlag, e.col == 1 ? "1" : "0");

    // Must be worked out before push_back, while SpdCount() is still the new line's index.
    const int position = index == -1 ? SpdCount() : index;
    if (index == -1)
        m_SpdLines.push_back(line);
    else
        m_SpdLines[std::size_t(index)] = line;
    SpdOfflineOrderRow row;
    row.instrument = FieldText(e.legs[0].instrument).toByteArray();
    row.symbol1 = FieldText(e.legs[0].symbol).toByteArray();
    row.symbol2 = FieldText(e.legs[1].symbol).toByteArray();
    row.expiry1 = FormatExpiry(e.legs[0].expiry);
    row.expiry2 = FormatExpiry(e.legs[1].expiry);
    row.side = e.kind;
    row.quantity = QByteArray::number(e.legs[0].remaining);
    row.priceDiff = FieldText(e.legs[0].price).toByteArray();
    row.index = position;
    row.account = FieldText(e.account).toByteArray();
    return row;
}

// Lines after the deleted one move down by one: after deleting 1 of 0 to 3, the old 2 is now 1.
// Indexes kept in list rows from before the call must be renewed.
int COfflnOrderFile::DeleteSpdRecord(int index) {
    if (index < 0 || index >= SpdCount()) return -1;
    m_SpdLines.erase(m_SpdLines.begin() + index);
    if (m_SpdLines.empty()) m_SpdLines.shrink_to_fit();
    return 0;
}

void COfflnOrderFile::RemoveAllSpd() {
    m_SpdLines.clear();
    m_SpdLines.shrink_to_fit();
}

// On a bad index the entry is still overwritten, with an empty record, so a caller never goes on
// with old data. The pointer must not be null.
bool COfflnOrderFile::GetSpdEntry(int index, SpreadDetailsRecord* entry) const {
    if (index < 0 || index >= SpdCount()) {
        *entry = SpreadDetailsRecord{};
        return false;
    }
    *entry = SpdLineToEntry(m_SpdLines[std::size_t(index)]);
    return true;
}

// Reads a line back into an entry without judging it. CheckSpdRecord runs the column checks first,
// but GetSpdEntry converts any held line, including one marked as failed.
SpreadDetailsRecord COfflnOrderFile::SpdLineToEntry(const QByteArray& line) {
    SpreadDetailsRecord e{};
    const QByteArrayView priceDiff = ColumnTrimmed(line, kPriceDiff);
    for (int i = 0; i < 2; ++i) {
        const LegColumns& c = kLegs[i];
        SpreadDetailsLeg& leg = e.legs[i];
        SetFieldText(leg.instrument, ColumnTrimmed(line, c.instrument));
        SetFieldText(leg.symbol, ColumnTrimmed(line, c.symbol));
        leg.expiry = int32_t(ExpiryHostTime(ColumnTrimmed(line, c.expiry)));
        leg.strike = -1;
        SetFieldText(leg.optionType, "XX");
        leg.side = int16_t(TextNumber(ColumnText(line, c.side)));
        // The line has one price difference, and both legs receive it; StoreSpdEntry reads it back
        // from leg 0.
        SetFieldText(leg.price, priceDiff);
        // Each leg goes out with the open/close and cover/uncover its line gives.
        leg.openClose = line[c.openClose.start];
        leg.cover = line[c.cover.start];
    }
    e.legs[0].remaining = TextNumber(ColumnText(line, kQuantity));
    e.legs[1].remaining = TextNumber(ColumnText(line, kLeg2Quantity));
    // Needs both leg sides, so it must come after the loop.
    e.kind = int32_t(SpreadSideOfLegs(e.legs[0].side, e.legs[1].side));
    e.carriedWord = NumericValue(ColumnText(line, kValidity)) == int(LineValidity::kIoc) ? 1 : 0;
    e.proClient = int16_t(ToEntrySpreadProCli(NumericValue(ColumnText(line, kProCli))));
    SetFieldText(e.account, NoBlanks(ColumnText(line, kAccount)));
    const QByteArrayView participant = ColumnTrimmed(line, kParticipant);
    // A blank participant becomes the member's own id, which lets a proprietary line with that
    // column empty pass the participant comparison in CheckSpdRecord. The id is a temporary, so
    // its view holds only until this call ends.
    SetFieldText(e.participant,
                 participant.isEmpty() ? QByteArrayView(SpreadOrderFileMemberId()) : participant);
    SetFieldText(e.remarks, ColumnTrimmed(line, kRemarks));
    e.col = TextNumber(ColumnText(line, kOrderTypeFlag)) == 1 ? 1 : 0;
    return e;
}

// Checks the columns one by one and returns the code of the first rule broken, so a line with
// several errors shows only one. No order request is involved; kNone must be 0, as callers treat
// any other value as a failure.
int COfflnOrderFile::CheckSpdRecordFields(QByteArray& line) {
    auto text = [&](Column c) { return ColumnText(line, c); };
    const QByteArrayView validity = text(kValidity);
    const int validityValue = NumericValue(validity);
    if (IsBlank(validity) || !IsNumeric(validity) ||
        (validityValue != int(LineValidity::kDay) && validityValue != int(LineValidity::kIoc)))
        return spd::err::kInstruction;
    const QByteArrayView book = text(kBook);
    if (IsBlank(book) || !IsNumeric(book) || NumericValue(book) != int(LineBook::kRegularLot))
        return spd::err::kTerms;
    const QByteArrayView flag = text(kOrderTypeFlag);
    const int flagValue = TextNumber(flag);
    // Letters are tested apart from the number, in the first two characters, so a flag such as
    // "1A" is refused whatever number the text converts to.
    if (IsBlank(flag) || SpreadOrderFileIsLetter(flag[0]) || SpreadOrderFileIsLetter(flag[1]) ||
        (flagValue != 0 && flagValue != 1))
        return spd::err::kOrderType;
    if (!IsOpenClose(line[kLeg1.openClose.start])) return spd::err::kOpenClose;
    if (!IsCoverUncover(line[kLeg1.cover.start])) return spd::err::kCoverUncover;
    const QByteArrayView side1 = text(kLeg1.side);
    if (!IsNumeric(side1) || !IsSide(NumericValue(side1))) return spd::err::kLeg1Side;
    // A missing quantity and a bad one get different codes: blank gives kQuantityMandatory, "0"
    // gives kVolumeFormat.
    if (IsBlank(text(kQuantity))) return spd::err::kQuantityMandatory;
    if (NumericValue(text(kQuantity)) <= 0) return spd::err::kVolumeFormat;
    if (!IsBlank(text(kLeg1.price))) return spd::err::kLegPrice;
    if (!IsOpenClose(line[kLeg2.openClose.start])) return spd::err::kOpenClose;
    if (!IsCoverUncover(line[kLeg2.cover.start])) return spd::err::kCoverUncover;
    const QByteArrayView side2 = text(kLeg2.side);
    if (!IsNumeric(side2) || !IsSide(NumericValue(side2))) return spd::err::kLeg2Side;
    // A spread is traded in one quantity, so the second leg must not give its own, even if it
    // equals the first.
    if (!IsBlank(text(kLeg2Quantity))) return spd::err::kLeg2Quantity;
    if (!IsBlank(text(kLeg2.price))) return spd::err::kLeg2Price;
    if (ColumnTrimmed(line, kPriceDiff).isEmpty() ||
        !CheckPriceColumn(line, kPriceDiff, ColumnTrimmed(line, kLeg1.symbol), true))
        return spd::err::kPriceDiff;
    // Both sides are known to be valid here, so equal values mean two buys or two sells, which do
    // not make a spread.
    if (NumericValue(side1) == NumericValue(side2)) return spd::err::kSameSides;
    const int proCli = NumericValue(text(kProCli));
    const QByteArrayView account = text(kAccount);
    // The account must agree with the PRO/CLI value: a proprietary line with an account fails, and
    // so does a client line without one. Both give kProCli rather than kAccount.
    if ((proCli != int(LineProCli::kPro) && proCli != int(LineProCli::kCli)) ||
        (proCli == int(LineProCli::kPro) && !IsBlank(account)) ||
        (proCli == int(LineProCli::kCli) && IsBlank(account)))
        return spd::err::kProCli;
    // Blanks pass along with letters and digits: "AB 12" is accepted, "AB-12" fails with kAccount.
    if (proCli == int(LineProCli::kCli))
        for (const char c : account)
            if (!SpreadOrderFileIsLetter(c) && !SpreadOrderFileIsDigit(c) && c != ' ')
                return spd::err::kAccount;
    return offline::err::kNone;
}

// Goes from cheap to costly: column rules, then the order request's checks, then account and
// participant. The price difference limit check takes no entry and works on what the request
// already holds, so it has to follow the calls that are given the entry.
int COfflnOrderFile::CheckSpdRecord(QByteArray& line, COrderRequest& request) {
    if (const int code = CheckSpdRecordFields(line)) return code;
    const SpreadDetailsRecord entry = SpdLineToEntry(line);
    // Reads the request's last error when called, so it must be used straight after the failing
    // check, before another call to the request.
    const auto requestError = [&] { return MapEntryError(request.GetErrorText(nullptr, nullptr)); };
    if (request.ValidateSpreadLegs(&entry) || request.ValidateSecondLegPrice(&entry))
        return requestError();
    if (const int code = CheckSpdCombination(entry, request)) return code;
    if (request.CheckPriceDiffLimit()) return spd::err::kPriceDiffLimit;

    // Kept in a local because the comparisons below take views of it.
    const QByteArray member = SpreadOrderFileMemberId();
    const QByteArrayView account = FieldText(entry.account);
    const bool client = entry.proClient == int16_t(EntrySpreadProCli::kCli);
    // A client order may not use a blank account, the placeholder text, the member's own id or a
    // debarred account. A proprietary order must instead name the member as participant.
    if (client) {
        if (account.isEmpty() ||
            SpreadOrderFileSameText(account,
                                    StringTable::LoadString(IDS_ACCOUNT_PLACEHOLDER).toLatin1()))
            return spd::err::kAccount;
        if (SpreadOrderFileSameText(account, member)) return spd::err::kAccountIsMember;
        if (COrderRequest::IsAccountDebarred(account))
            return MapEntryError(IDS_ORDER_ACCOUNT_DEBARRED);
    } else if (!SpreadOrderFileSameText(FieldText(entry.participant), member)) {
        return MapEntryError(IDS_ORDER_PROPRIETARY_FOR_PARTICIPANT);
    }
    OrderEntryRecord participant{};
    CopyFieldText(participant.participant, entry.participant);
    // CheckParticipant is given only the market, so the participant has to be copied into the
    // request first. Here 1 means success, unlike the checks above, where nonzero means failure.
    request.CopyParticipant(&participant);
    if (request.CheckParticipant(kMarketCD) != 1) return requestError();
    // Comes last so that a line that fails never raises the question. The user's answer does not
    // change the result of the check.
    if (client) OfferClientMasterAdd(account);
    return offline::err::kNone;
}

// A nonzero result from the request is the failure; its error text is then mapped to a line code.
int COfflnOrderFile::CheckSpdCombination(const SpreadDetailsRecord& entry, COrderRequest& request) {
    if (!request.CheckSpreadCombinationOf(entry, COrderRequest::SpreadLegs::kBoth))
        return offline::err::kNone;
    return MapEntryError(request.GetErrorText(nullptr, nullptr));
}

// Works on a copy: the mark goes to the line's slot in the result file, while the held line stays
// as it was. The slot is the index, so the result file must have its lines in the same order as
// m_SpdLines. The order number is emptied, as a failed order has none.
bool COfflnOrderFile::MarkSpdRecordError(int index, int code) {
    if (index < 0 || index >= SpdCount()) return false;
    QByteArray line = m_SpdLines[std::size_t(index)];
    SetColumn(line, spd::kOrderNumber, {});
    SetColumn(line, spd::kStatus, ErrorMark(code));
    return WriteSlot(m_strResultFile, spd::kLayout, index, line);
}

bool COfflnOrderFile::MarkSpdRecordSent(int index, double orderNumber) {
    if (index < 0 || index >= SpdCount()) return false;
    QByteArray line = m_SpdLines[std::size_t(index)];
    // Format 'f' with no decimals writes every digit: 1100000000012345 stays so, where the default
    // format would give an exponent such as 1.1e+15.
    SetColumn(line, spd::kOrderNumber, QByteArray::number(orderNumber, 'f', 0));
    SetColumn(line, spd::kStatus, {});
    return WriteSlot(m_strResultFile, spd::kLayout, index, line);
}

// Asks whether to add an account the client master does not have. The message box waits for the
// user, so loading a file can stop at each line with an unknown account.
void COfflnOrderFile::OfferClientMasterAdd(QByteArrayView account) {
    const QByteArrayView trimmed = TrimmedRight(account);
    if (!gLocalDB || gApp.m_OrderEntryModes[kMarketCD].b != 1) return;
    ClientSearchKey key{};
    SetFieldText(key.accountNumber, trimmed);
    std::vector<ClientRecord> clients;
    gLocalDB->SearchClientDB({}, key, clients, kMarketCD, {});
    // The search result is compared again for the exact account, and with case: a record "ab12"
    // does not stop the question for "AB12".
    for (const ClientRecord& c : clients)
        if (FieldText(c.accountNumber) == trimmed) return;
    if (win::MessageBox(0, StringTable::LoadString(IDS_ACCOUNT_NOT_IN_CLIENT_MASTER),
                        QLatin1String(COrderLauncher::kMessageCaption),
                        win::MB_YESNO | win::MB_ICONQUESTION) == win::IDYES)
        AddToClientMaster(nullptr, kMarketCD, QString::fromLatin1(trimmed));
}

// Gives the text for a code found in a marked line. Two codes use the string table, the rest the
// map below, which is built once on the first call; an unknown code gives an empty string.
QString COfflnOrderFile::GetSpdErrorText(int code) {
    if (code == 16695) return StringTable::LoadString(IDS_ORDER_ACCOUNT_DEBARRED);
    if (code == 18021) return StringTable::LoadString(IDS_ORDER_MARKET_NOT_FOR_BOC);
    static const std::map<int, const char*> kTexts = {
        {528, "Price difference not a multiple of tick size"},
        {529, "Quantity not multiple of regular lot"},
        {532, "TM code not allowed in Client A/c No."},
        {542, "Invalid participant"},
        {543, "Participant not active"},
        {1566, "Order qty mandatory"},
        {1573, "Invalid Terms"},
        {1593, "Order price mandatory"},
        {1615, "Invalid 1st leg price"},
        {1616, "Invalid volume format"},
        {1651, "Invalid contract descriptor"},
        {7747, "Not a valid derivative contract"},
        {8566, "Contract suspended in normal market"},
        {16204, "Spread Price Difference exceeds limit set by user"},
        {16633, "Buy/Sell combination error"},
        {18005, "Invalid 1st leg Buy/Sell"},
        {18006, "Invalid Instruction"},
        {18009, "Invalid PRO/CLI"},
        {18011, "Invalid Open Close"},
        {18012, "Invalid Cover Uncover"},
        {18020, "Invalid Order Type"},
        {18050, "Invalid 2nd Leg Buy/Sell"},
        {18051, "Invalid price difference"},
        {18052, "Invalid 2nd leg price"},
        {18053, "Invalid 2nd leg qunatity"},
        {18054, "Second leg should be of later expiry"},
        {18055, "Quantity is greater than freeze quantity"},
        {18056, "Price difference is Beyond Days range"},
        {18305, "Invalid Account No."}};
    const auto it = kTexts.find(code);
    return it == kTexts.end() ? QString() : QString::fromLatin1(it->second);
}
