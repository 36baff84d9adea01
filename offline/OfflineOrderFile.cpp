/*
 * Keeps offline orders as fixed-column text lines: it loads them from a file, adds, replaces and
 * deletes them in memory, checks them, and writes each order's outcome back. m_Lines holds the
 * orders themselves; the rows handed to a list are derived from it and tied to it only by
 * position. StoreEntry turns an order-entry record into a line and LineToEntry turns a line into a
 * record, both through the code tables of OfflineCodes.h. CheckRecordFields judges the columns of
 * a line by themselves, while CheckEntry needs the line together with the entry made from it. The
 * marks for sent and failed orders go to the file named by m_strResultFile, which a successful
 * save sets, so the lines are saved before they are marked.
 */
#include "offline/OfflineOrderFile.h"

#include "localdb/InstrumentRecords.h"
#include "localdb/LocalDB.h"
#include "localdb/SecurityRecords.h"
#include "offline/OfflineCodes.h"
#include "orders/OrderSession.h"
#include "platform/fs/TextFile.h"
#include "protocol/FieldText.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/ExchangeTime.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/UserTypes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

namespace offline {

namespace {

// The columns after the line kind in the order a line holds them; order number and status are
// never read.
constexpr Column kReadColumns[] = {
    col::kOpenClose, col::kCoverUncover, col::kBook,         col::kMarketIfTouched,
    col::kSide,      col::kInstrument,   col::kSymbol,       col::kExpiry,
    col::kStrike,    col::kOptionType,   col::kValidity,     col::kGtd,
    col::kTerms,     col::kMinimumFill,  col::kPrice,        col::kTrigger,
    col::kQuantity,  col::kDisclosed,    col::kParticipant,  col::kProCli,
    col::kAccount,   col::kRemarks,      col::kOrderTypeFlag};

// The limit is inclusive: a date exactly 19 days after today still passes, since CheckValidity
// refuses only a larger difference.
constexpr qint64 kMaxGtdSeconds = 1641600; // 19 days

// The price or trigger column of a line, against the decimals of its symbol.
bool CheckPriceText(QByteArray& line, Column c) {
    return CheckPriceColumn(line, c, ColumnTrimmed(line, col::kSymbol), false);
}

// The whole text has to match, in either case, so "mkt" counts but a text with blanks around it
// does not; callers cut the column first.
bool IsMarket(QByteArrayView text) {
    return QByteArrayView("MKT").compare(text, Qt::CaseInsensitive) == 0;
}
// Compares with a string-table text. Entries hold such display texts for a market price and for an
// empty disclosed quantity, whereas lines hold a fixed "MKT" or blanks.
bool IsString(QByteArrayView text, uint16_t id) {
    return QString::fromLatin1(text).compare(StringTable::LoadString(id), Qt::CaseInsensitive) == 0;
}

// A decimal text of digits with at most one point, in hundred-millionths, held so that a value
// above the largest limit price still compares above it.
struct Decimal {
    // Hundred-millionths, so 1.5 is held as 150000000 and two prices compare exactly, without
    // floating-point rounding.
    long long units = 0;
    bool operator<(const Decimal& o) const { return units < o.units; }
    bool operator>(const Decimal& o) const { return units > o.units; }
};
// Digits are gathered as one integer while the decimals are counted, then the result is scaled to
// eight decimals. For "12.5" the loop leaves 125 with one decimal, and seven more factors of ten
// give 1250000000. Reading stops at the first character that is neither digit nor point, and an
// empty text gives 0.
Decimal ToDecimal(QByteArrayView text) {
    Decimal d;
    int decimals = -1;
    for (char c : text) {
        if (c == '.') {
            decimals = 0;
            continue;
        }
        if (c < '0' || c > '9') break;
        if (decimals >= 8) {
            // Keeps a tiny excess visible to comparisons: 0.000000001 becomes 1 unit rather than
            // 0, so it still ranks above zero.
            if (c != '0') d.units += 1; // a digit beyond the last kept one still counts
            continue;
        }
        d.units = std::min(d.units * 10 + (c - '0'), 1LL << 60);
        if (decimals >= 0) ++decimals;
    }
    // Brings texts with different numbers of decimals to one scale, so "12" and "12.00" come out
    // equal. A text without a point still has decimals at -1, which counts as none.
    for (int i = std::max(decimals, 0); i < 8; ++i)
        d.units *= 10;
    return d;
}

// Only good-till-date and good-till-days orders are tested against the calendar; other validities
// return no error here. The order of the tests decides which code is reported when several would
// apply.
int CheckValidity(const QByteArray& line) {
    const int validity = NumericValue(ColumnText(line, col::kValidity));
    qint64 todayDate = 0;
    gHandler.GetTodayHostDate(todayDate);
    const qint64 today = gHandler.ToExpiryTime(todayDate);
    const qint64 expiry = ExpiryHostTime(ColumnTrimmed(line, col::kExpiry));
    if (validity == int(LineValidity::kGtd)) {
        const QByteArrayView gtd = ColumnTrimmed(line, col::kGtd);
        auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
        auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
        // The form is two digits, three letters and four digits, as in 05JAN2030. The length is
        // tested first because the tests after it index into the text.
        if (gtd.size() != 9 || !isDigit(gtd[0]) || !isDigit(gtd[1]) || !isLetter(gtd[2]) ||
            !isLetter(gtd[3]) || !isLetter(gtd[4]) ||
            !std::all_of(gtd.begin() + 5, gtd.end(), isDigit))
            return err::kGtdFormat;
        const int day = TextNumber(gtd.first(2));
        if (day < 1 || day > 31) return err::kGtdDay;
        static const char* const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                              "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
        // Month names are compared in capitals only: "Jan" passes the letter test above but ends
        // here as a wrong month.
        if (std::none_of(std::begin(kMonths), std::end(kMonths),
                         [&](const char* m) { return gtd.sliced(2, 3) == m; }))
            return err::kGtdMonth;
        const qint64 date = ExpiryHostTime(gtd);
        // Today's date has its own code because a one-day order should be entered as a day order,
        // so it is singled out before the range tests. The expiry test comes before the past-date
        // test, so a past date that also lies after the contract's expiry is reported as exceeding
        // expiry.
        if (date == today) return err::kGtdOneDay;
        if (date > expiry) return err::kGtdAfterExpiry;
        if (date < today) return err::kGtdBeforeToday;
        if (date - today > kMaxGtdSeconds) return err::kGtdTooFar;
    } else if (validity == int(LineValidity::kGtDays)) {
        const int days = TextNumber(ColumnText(line, col::kGtd));
        // Today counts as the first day, hence days - 1. With an expiry two days ahead, 3 days
        // reach exactly the expiry and pass, while 4 days fail.
        if (today + qint64(days - 1) * ExchangeTime::kSecondsPerDay > expiry)
            return err::kGtdAfterExpiry;
        // Tested after the expiry, so a one-day order on a contract that has already expired gets
        // the expiry code instead.
        if (days == 1) return err::kGtdOneDay;
    }
    return err::kNone;
}

// Builds the key under which the local database finds the contract of a line. The key starts
// zeroed and the text fields are filled from trimmed columns.
ContractKey LineContractKey(const QByteArray& line) {
    ContractKey key{};
    SetFieldText(key.instrumentName, ColumnTrimmed(line, col::kInstrument));
    SetFieldText(key.symbol, ColumnTrimmed(line, col::kSymbol));
    SetFieldText(key.series, "XX");
    key.expiryDate = int32_t(ExpiryHostTime(ColumnTrimmed(line, col::kExpiry)));
    QByteArray strike = ColumnTrimmed(line, col::kStrike).toByteArray();
    // A blank strike marks a contract without one. It is keyed with strike -1 and option type
    // "XX", and whatever the option type column holds is then ignored.
    if (strike.isEmpty()) {
        key.strikePrice = -1;
        SetFieldText(key.optionType, "XX");
    } else {
        // ToImpliedDecimalText rewrites the local copy of the strike into a whole number, which
        // strtoll then reads; that is why a copy is taken and the line stays untouched. A strike
        // that cannot be converted gives 0.
        key.strikePrice = gHandler.ToImpliedDecimalText(strike)
                              ? int32_t(std::strtoll(strike.constData(), nullptr, 10))
                              : 0;
        SetFieldText(key.optionType, ColumnTrimmed(line, col::kOptionType));
    }
    key.caLevel = -1;
    return key;
}

// The index given must be the line's position in m_Lines, because that is how a row is later
// traced back to its line.
OfflineOrderRow RowOfLine(const QByteArray& line, int index) {
    OfflineOrderRow row;
    row.instrument = ColumnTrimmed(line, col::kInstrument).toByteArray();
    row.symbol = ColumnTrimmed(line, col::kSymbol).toByteArray();
    row.expiry = ColumnTrimmed(line, col::kExpiry).toByteArray();
    row.strike = ColumnTrimmed(line, col::kStrike).toByteArray();
    row.optionType = ColumnTrimmed(line, col::kOptionType).toByteArray();
    row.side = NumericValue(ColumnText(line, col::kSide));
    row.quantity = ColumnTrimmed(line, col::kQuantity).toByteArray();
    row.price = ColumnTrimmed(line, col::kPrice).toByteArray();
    row.remarks = ColumnTrimmed(line, col::kRemarks).toByteArray();
    row.index = index;
    // Only the PRO code hides the account; a line with a blank or unknown pro/client code still
    // shows what its account column holds.
    if (NumericValue(ColumnText(line, col::kProCli)) != int(LineProCli::kPro))
        row.account = NoBlanks(ColumnText(line, col::kAccount));
    return row;
}

} // namespace

// One layout serves reading, building blank lines and rewriting slots in the file, so these agree
// on where the columns lie and how long a line is.
const LineLayout kOrderLayout{kReadColumns, col::kOrderNumber, col::kStatus, kLineChars};

QByteArray ReadOrderLine(QByteArrayView text) {
    return ReadLine(text, kOrderLayout);
}

// Translates the ids of entry checks into the codes used for order lines. Several ids may share a
// code (10007 and 10066 both give 542), and an id without an entry is returned unchanged. Many
// results have a text in GetErrorText: 10008 gives 543, "Participant not active".
int MapEntryError(int id) {
    static const std::map<int, int> kMap = {
        {10000, 512},   {10001, 518},   {10007, 542},   {10066, 542},   {10008, 543},
        {10009, 1572},  {10010, 1757},  {10011, 1450},  {10012, 1315},  {10013, 1627},
        {10014, 534},   {10015, 1314},  {10016, 528},   {10020, 1593},  {10027, 522},
        {65317, 522},   {65318, 522},   {10028, 8566},  {10035, 526},   {10036, 527},
        {10037, 8571},  {10038, 1567},  {10039, 1566},  {10040, 529},   {10063, 529},
        {10041, 544},   {65316, 18051}, {10046, 532},   {10047, 18007}, {10048, 531},
        {10065, 531},   {10049, 5054},  {10050, 538},   {10051, 539},   {10052, 535},
        {10054, 535},   {10053, 533},   {10055, 16322}, {10056, 1594},  {10057, 536},
        {10060, 1651},  {10061, 513},   {10067, 18305}, {10070, 18004}, {10073, 18003},
        {10074, 18001}, {10075, 18019}, {61231, 7747},  {61688, 18054}, {61689, 18055},
        {65291, 18056}, {65355, 18056}, {65320, 16695}, {65413, 18021}};
    const auto it = kMap.find(id);
    return it == kMap.end() ? id : it->second;
}

} // namespace offline

using namespace offline;

// Returns 0 when loaded, 1 when the file cannot be opened and 2 when a contract is not found.
// Lines and rows are appended while positions count from 0, so both lists must be empty on entry
// for the row indexes to match.
int COfflnOrderFile::LoadFile(const QString& path, std::vector<OfflineOrderRow>& rows) {
    zfs::TextFile file;
    if (file.open(path, zfs::TextFile::Mode::Read) != 0) return 1;
    QByteArray text;
    int position = 0;
    while (file.readLine(&text)) {
        if (text.endsWith('\n')) text.chop(1);
        const QByteArray line = ReadOrderLine(text);
        ContractRecord contract{};
        if (!gLocalDB ||
            gLocalDB->GetSecRecordByDescriptor(LineContractKey(line), &contract, kMarketCD) != 0) {
            // Loading is all or nothing: one line whose contract the database does not know, or no
            // database at all, empties both lists, including the lines already accepted.
            m_Lines.clear();
            rows.clear();
            return 2;
        }
        // Line and row are added together, which keeps row.index equal to the line's position in
        // m_Lines.
        m_Lines.push_back(line);
        rows.push_back(RowOfLine(line, position++));
    }
    return 0;
}

int COfflnOrderFile::SaveFile(const QString& path) {
    return SaveLines(path, m_Lines);
}

int COfflnOrderFile::SaveLines(const QString& path, const std::vector<QByteArray>& lines) {
    // Replaced whole: a save that fails keeps the file as it was.
    if (!ReplaceWithLines(path, lines)) return 1;
    // Set only after the file was replaced, so a failed save leaves later marks going to the
    // earlier result file.
    m_strResultFile = path;
    return 0;
}

// Index -1 appends a line and an existing index replaces that line; any other index changes
// nothing and returns an empty row. The line is built from a blank one, so an order number or
// status in the replaced line is not carried over.
OfflineOrderRow COfflnOrderFile::StoreEntry(OrderEntryRecord e, int index) {
    if (index < -1 || index >= Count()) return {};
    QByteArray line = BlankLine(kOrderLayout);
    if (index == -1)
        SetColumn(line, col::kKind, "1");
    else
        SetColumn(line, col::kKind, ColumnText(m_Lines[std::size_t(index)], col::kKind));
    line[col::kOpenClose.start] = e.openClose;
    line[col::kCoverUncover.start] = e.carriedFlag;
    // A code of 0 means the line has no such choice. The column then stays blank, and
    // CheckRecordFields refuses a blank book type, side or validity.
    const int book = ToLineBook(e.bookType);
    if (book) SetColumn(line, col::kBook, QByteArray::number(book));
    // A market-if-touched order has no book number of its own in a line: entry book 10 is written
    // as book 3 with this flag at '1', and a plain stop-loss as book 3 with '0'.
    line[col::kMarketIfTouched.start] =
        e.bookType == int16_t(EntryBook::kMarketIfTouched) ? '1' : '0';
    if (e.side == 1 || e.side == 2) SetColumn(line, col::kSide, QByteArray::number(e.side));
    SetColumn(line, col::kInstrument, FieldText(e.instrument));
    SetColumn(line, col::kSymbol, FieldText(e.symbol));
    SetColumn(line, col::kExpiry, FieldText(e.expiry));
    SetColumn(line, col::kStrike, FieldText(e.strike));
    SetColumn(line, col::kOptionType, FieldText(e.optionType));
    const int validity = ToLineValidity(e.duration);
    if (validity) SetColumn(line, col::kValidity, QByteArray::number(validity));
    // One column serves both validities, holding either the date or the number of days. It stays
    // blank for the others, as CheckRecordFields requires for day, GTC and IOC orders.
    if (e.duration == int16_t(EntryDuration::kGtd))
        SetColumn(line, col::kGtd, FieldText(e.goodTillDate));
    else if (e.duration == int16_t(EntryDuration::kGtDays))
        SetColumn(line, col::kGtd, FieldText(e.goodTillDays));
    const int terms = ToLineTerms(e.specialTerms);
    if (terms) SetColumn(line, col::kTerms, QByteArray::number(terms));
    SetColumn(line, col::kMinimumFill, FieldText(e.minimumFill));
    // The entry carries the display text for a market price; the line gets the fixed word "MKT",
    // so the file does not depend on the string table.
    const bool market = IsString(FieldText(e.price), IDS_PRICE_MARKET);
    SetColumn(line, col::kPrice, market ? QByteArrayView("MKT") : FieldText(e.price));
    SetColumn(line, col::kTrigger, FieldText(e.triggerPrice));
    SetColumn(line, col::kQuantity, FieldText(e.quantity));
    // The placeholder shown for no disclosed quantity must not reach the file, where it would be
    // read as a value; the column is left blank instead.
    if (!IsString(FieldText(e.disclosedQuantity), IDS_DISCLOSED_PLACEHOLDER))
        SetColumn(line, col::kDisclosed, FieldText(e.disclosedQuantity));
    SetColumn(line, col::kParticipant, FieldText(e.participant));
    const int proCli = ToLineProCli(e.accountKind);
    if (proCli) SetColumn(line, col::kProCli, QByteArray::number(proCli));
    SetColumn(line, col::kAccount, FieldText(e.account));
    SetColumn(line, col::kRemarks, FieldText(e.remarks));
    SetColumn(line, col::kOrderTypeFlag, QByteArray::number(e.orderType));

    // Taken before the line is added, when the count equals the position the new line will get.
    const int position = index == -1 ? Count() : index;
    if (index == -1)
        m_Lines.push_back(line);
    else
        m_Lines[std::size_t(index)] = line;
    OfflineOrderRow row = RowOfLine(line, position);
    // The row shows price and account as the entry holds them, not as read back from the columns.
    // A PRO order shows no account even if the entry has one.
    row.price = market ? QByteArray("MKT") : FieldText(e.price).toByteArray();
    row.account = e.accountKind == int16_t(EntryProCli::kPro) ? QByteArray()
                                                              : FieldText(e.account).toByteArray();
    return row;
}

// Lines after the deleted one move up by one place, so rows made earlier for them carry an index
// one too high until they are renewed.
int COfflnOrderFile::DeleteRecord(int index) {
    if (index < 0 || index >= Count()) return -1;
    m_Lines.erase(m_Lines.begin() + index);
    if (m_Lines.empty()) m_Lines.shrink_to_fit();
    return 0;
}

// An index out of range also clears the caller's entry, so no values from a previous order remain
// in it.
bool COfflnOrderFile::GetEntry(int index, OrderEntryRecord* entry) const {
    if (index < 0 || index >= Count()) {
        *entry = OrderEntryRecord{};
        return false;
    }
    *entry = LineToEntry(m_Lines[std::size_t(index)]);
    return true;
}

// Blank columns become the values an entry uses for "not given": strike "-1", option type "XX",
// the placeholder for the disclosed quantity. The line should have passed CheckRecordFields if its
// codes matter, since unknown codes are turned into defaults here without an error.
OrderEntryRecord COfflnOrderFile::LineToEntry(const QByteArray& line) {
    OrderEntryRecord e{};
    e.operation = 5;
    SetFieldText(e.instrument, ColumnTrimmed(line, col::kInstrument));
    SetFieldText(e.symbol, ColumnTrimmed(line, col::kSymbol));
    SetFieldText(e.series, "XX");
    SetFieldText(e.expiry, ColumnTrimmed(line, col::kExpiry));
    const QByteArrayView strike = TrimmedRight(ColumnText(line, col::kStrike).first(11));
    SetFieldText(e.strike, strike.isEmpty() ? QByteArrayView("-1") : strike);
    const QByteArrayView option = ColumnTrimmed(line, col::kOptionType);
    SetFieldText(e.optionType, option.isEmpty() ? QByteArrayView("XX") : option);
    SetFieldText(e.quantity, ColumnTrimmed(line, col::kQuantity));
    const QByteArrayView price = TrimmedRight(ColumnText(line, col::kPrice).first(11));
    if (IsMarket(price))
        SetFieldString(e.price, StringTable::LoadString(IDS_PRICE_MARKET));
    else
        SetFieldText(e.price, price);
    SetFieldText(e.account, NoBlanks(ColumnText(line, col::kAccount)));
    const QByteArrayView disclosed = ColumnTrimmed(line, col::kDisclosed);
    if (disclosed.isEmpty())
        SetFieldString(e.disclosedQuantity, StringTable::LoadString(IDS_DISCLOSED_PLACEHOLDER));
    else
        SetFieldText(e.disclosedQuantity, disclosed);
    SetFieldText(e.minimumFill, ColumnTrimmed(line, col::kMinimumFill));
    SetFieldText(e.triggerPrice, TrimmedRight(ColumnText(line, col::kTrigger).first(11)));
    const int validity = NumericValue(ColumnText(line, col::kValidity));
    if (validity == int(LineValidity::kGtd))
        SetFieldText(e.goodTillDate, ColumnTrimmed(line, col::kGtd));
    else if (validity == int(LineValidity::kGtDays))
        SetFieldText(e.goodTillDays, TrimmedRight(ColumnText(line, col::kGtd).first(2)));
    const QByteArrayView participant = ColumnTrimmed(line, col::kParticipant);
    // An order without a participant is entered under the member's own id, taken from the session
    // of this market.
    if (participant.isEmpty())
        SetFieldText(e.participant, FieldText(gApp.m_Sessions[kMarketCD].m_szMemberId));
    else
        SetFieldText(e.participant, participant);
    SetFieldText(e.remarks, ColumnTrimmed(line, col::kRemarks));
    e.openClose = line[col::kOpenClose.start];
    e.carriedFlag = line[col::kCoverUncover.start];
    // Anything other than the buy code becomes a sell, so a blank or wrong side has to be caught
    // beforehand.
    e.side = NumericValue(ColumnText(line, col::kSide)) == int(LineSide::kBuy) ? 1 : 2;
    const int book = NumericValue(ColumnText(line, col::kBook));
    const bool mit = line[col::kMarketIfTouched.start] == '1';
    // Book and flag are read together, here and for the trigger kind below: book 3 with flag '1'
    // gives book type 10 and trigger kind 3, and with '0' it gives book type 3 and trigger kind 4.
    e.bookType = int16_t(ToEntryBook(book, mit));
    e.specialTerms = int16_t(ToEntryTerms(NumericValue(ColumnText(line, col::kTerms))));
    e.accountKind = int16_t(ToEntryProCli(NumericValue(ColumnText(line, col::kProCli))));
    e.duration = int16_t(ToEntryDuration(validity));
    e.triggerKind = int16_t(ToEntryTrigger(book, mit));
    e.orderType = int16_t(NumericValue(ColumnText(line, col::kOrderTypeFlag)));
    return e;
}

// Stops at the first wrong column and returns its code, so a line with several mistakes reports
// one at a time. The contract, the dates and the relation of price to trigger are left to
// CheckEntry.
int COfflnOrderFile::CheckRecordFields(QByteArray& line) {
    auto text = [&](Column c) { return ColumnText(line, c); };
    if (line[col::kOpenClose.start] != 'C' && line[col::kOpenClose.start] != 'O')
        return err::kOpenClose;
    if (line[col::kCoverUncover.start] != 'U' && line[col::kCoverUncover.start] != 'V')
        return err::kCoverUncover;
    const int book = NumericValue(text(col::kBook));
    if (!IsNumeric(text(col::kBook)) || book < 1 || book > 3) return err::kBookType;
    const char mit = line[col::kMarketIfTouched.start];
    // The flag must be written as '0' or '1', and '1' is allowed only with the stop-loss book, the
    // one book whose translation looks at it.
    if ((mit != '0' && mit != '1') || (mit == '1' && book != int(LineBook::kStopLoss)))
        return err::kMitType;
    const int side = NumericValue(text(col::kSide));
    if (side != 1 && side != 2) return err::kBuySell;
    const int validity = NumericValue(text(col::kValidity));
    if (validity < 1 || validity > 5) return err::kInstruction;
    if ((validity == int(LineValidity::kDay) || validity == int(LineValidity::kGtc) ||
         validity == int(LineValidity::kIoc)) &&
        !IsBlank(text(col::kGtd)))
        return err::kInstruction;
    // A good-till-cancelled order is accepted only where the session's good-till word for this
    // market is not zero.
    if (validity == int(LineValidity::kGtc) && OrderSession::GoodTillWord(kMarketCD) == 0)
        return err::kInstruction;
    if (!IsBlank(text(col::kTerms))) {
        const int terms = NumericValue(text(col::kTerms));
        if (terms != 1 && terms != 2) return err::kTerms;
    }
    if (!IsBlank(text(col::kMinimumFill)) && NumericValue(text(col::kMinimumFill)) <= 0)
        return err::kMinimumFill;
    const QByteArrayView price = ColumnTrimmed(line, col::kPrice);
    const bool market = IsMarket(price);
    // A market price has no number to check, so it skips both the format test here and the upper
    // limit at the end.
    if (!market) {
        if (price.isEmpty()) return err::kPriceMandatory;
        if (!CheckPriceText(line, col::kPrice)) return err::kPriceFormat;
    }
    if (!IsBlank(text(col::kTrigger)) && !CheckPriceText(line, col::kTrigger)) return err::kTrigger;
    if (IsBlank(text(col::kQuantity))) return err::kQuantityMandatory;
    if (NumericValue(text(col::kQuantity)) <= 0) return err::kVolumeFormat;
    if (!IsBlank(text(col::kDisclosed)) && NumericValue(text(col::kDisclosed)) <= 0)
        return err::kDisclosed;
    const int proCli = NumericValue(text(col::kProCli));
    const bool account = !IsBlank(text(col::kAccount));
    // Account and code must agree: PRO without an account, or CLI with one. A blank or unknown
    // code fails in either case.
    if (!((proCli == int(LineProCli::kPro) && !account) ||
          (proCli == int(LineProCli::kCli) && account)))
        return err::kProCli;
    const QByteArrayView flag = text(col::kOrderTypeFlag);
    const int flagValue = NumericValue(flag);
    // A blank flag is refused rather than taken as 0; StoreEntry therefore writes the order type
    // even when it is 0.
    if (IsBlank(flag) || !IsNumeric(flag) || flagValue < 0 || flagValue > 1) return err::kOrderType;
    // The remarks go out as the line holds them; the price limit compares the exact value.
    if (!market && ToDecimal(ColumnTrimmed(line, col::kPrice)) > ToDecimal("9999999.99"))
        return err::kPriceFormat;
    return err::kNone;
}

// The entry must come from this same line, because some tests read the entry's codes and others
// the line's texts. It also sets the entry's series.
int COfflnOrderFile::CheckEntry(const QByteArray& line, OrderEntryRecord& e) {
    SetFieldText(e.series, "XX");
    InstrumentName name{};
    SetFieldText(name.name, FieldText(e.instrument));
    InstrumentRecord instrument{};
    // An unopened database gives the same code as an unknown instrument, so no order passes
    // without the lookup.
    if (!gLocalDB || gLocalDB->GetInstrumentInfo(name, &instrument) != 0)
        return err::kContractDescriptor;
    // Instruments in this id range take no option type. LineToEntry writes "XX" for a blank
    // column, so any other text here means the line named one.
    if (instrument.instrumentId >= 201 && instrument.instrumentId <= 1000 &&
        FieldText(e.optionType) != "XX")
        return err::kContractDescriptor;
    if (const int code = CheckValidity(line)) return code;
    const QByteArrayView disclosed = ColumnTrimmed(line, col::kDisclosed);
    // A disclosed quantity equal to the whole quantity is accepted; only a larger one fails.
    if (!disclosed.isEmpty() &&
        TextNumber(disclosed) > TextNumber(ColumnTrimmed(line, col::kQuantity)))
        return err::kDisclosedAboveQuantity;
    if (e.bookType == int16_t(EntryBook::kMarketIfTouched) &&
        e.duration == int16_t(EntryDuration::kIoc))
        return err::kIocNotAllowed;
    const QByteArrayView price = ColumnTrimmed(line, col::kPrice);
    // A market, blank or zero price sets no limit that the trigger could be compared with, so the
    // comparison is left out.
    if ((e.bookType == int16_t(EntryBook::kStopLoss) ||
         e.bookType == int16_t(EntryBook::kMarketIfTouched)) &&
        !IsMarket(price) && ToDecimal(price).units != 0) {
        const Decimal limit = ToDecimal(price);
        const Decimal trigger = ToDecimal(ColumnTrimmed(line, col::kTrigger));
        const bool buy = e.side == 1;
        // The two books have opposite rules, and equal prices pass in both. For a buy limited at
        // 100, a stop-loss accepts a trigger of 95 and refuses 105, while market-if-touched
        // accepts 105 and refuses 95. For a sell each rule is turned round.
        if (e.bookType == int16_t(EntryBook::kMarketIfTouched)) {
            if (buy && trigger < limit) return err::kTriggerBelowPrice;
            if (!buy && trigger > limit) return err::kTriggerAbovePrice;
        } else {
            if (buy && trigger > limit) return err::kTriggerAbovePrice;
            if (!buy && trigger < limit) return err::kTriggerBelowPrice;
        }
    }
    return err::kNone;
}

COfflnOrderFile::COfflnOrderFile() = default;

COfflnOrderFile::~COfflnOrderFile() {
    // Either condition is enough by itself: a start can be posted before m_nNextIndex holds an
    // index.
    if (m_nNextIndex >= 0 || m_bStartPosted) StopSending();
}

// The mark is set on a copy and written to the file, so the line in m_Lines stays unmarked. The
// slot is found by index alone, which means the result file must hold the lines in the same order
// as m_Lines.
bool COfflnOrderFile::MarkRecordError(int index, int code) {
    if (index < 0 || index >= Count()) return false;
    QByteArray line = m_Lines[std::size_t(index)];
    // A line carries either an order number or an error, so setting one blanks the other;
    // MarkRecordSent does the reverse.
    SetColumn(line, col::kOrderNumber, {});
    SetColumn(line, col::kStatus, ErrorMark(code));
    return WriteSlot(m_strResultFile, kOrderLayout, index, line);
}

bool COfflnOrderFile::MarkRecordSent(int index, double orderNumber) {
    if (index < 0 || index >= Count()) return false;
    QByteArray line = m_Lines[std::size_t(index)];
    // Format 'f' with no decimals writes every digit of the number. The default format would
    // shorten 1100000000012345 to 1.1e+15.
    SetColumn(line, col::kOrderNumber, QByteArray::number(orderNumber, 'f', 0));
    SetColumn(line, col::kStatus, {});
    return WriteSlot(m_strResultFile, kOrderLayout, index, line);
}

// Returns an empty string for a code without a text, so a caller can tell that there is nothing to
// show.
QString COfflnOrderFile::GetErrorText(int code) {
    if (code == 16695) return StringTable::LoadString(IDS_ORDER_ACCOUNT_DEBARRED);
    if (code == 18021) return StringTable::LoadString(IDS_ORDER_MARKET_NOT_FOR_BOC);
    // The literal for 534 is split after \xA0 because the following "c" would otherwise be read as
    // another hexadecimal digit of the escape.
    static const std::map<int, const char*> kTexts = {
        {512, "Trading member not active"},
        {513, "Invalid Contract Descriptor"},
        {514, "Order entry in normal market not allowed"},
        {518, "Trading member not eligible in normal market"},
        {522, "Contract not allowed to trade in normal market"},
        {526, "Contract maturity date expired"},
        {527, "Contract not available for trading"},
        {528, "Price not a multiple of tick size"},
        {529, "Quantity not multiple of regular lot"},
        {531, "DQ not multiple of regular lot"},
        {532, "TM code not allowed in Client A/c No."},
        {533, "MF condition not valid"},
        {534, "AON\xA0"
              "condition not valid"},
        {535, "MF qty required"},
        {536, "MF greater than DQ"},
        {538, "Limit price less than Trg price"},
        {539, "Limit price greater than Trg price"},
        {542, "Invalid participant"},
        {543, "Participant not active"},
        {544, "Order qty exceeds issued capital"},
        {1314, "Trg price mandatory"},
        {1315, "Max. GTDays not valid"},
        {1450, "GTDate less than System date"},
        {1566, "Order qty mandatory"},
        {1567, "Qty not a multiple of regular lot"},
        {1570, "GTD duration cannot be a day"},
        {1572, "GTD details not specified"},
        {1573, "Invalid Terms"},
        {1581, "MIN FILL QTY must be greater than, and a regular lot multiple"},
        {1593, "Order price mandatory"},
        {1594, "MF qty greater than order qty"},
        {1615, "Invalid price format for this Contract type"},
        {1616, "Invalid volume format for this Contract type"},
        {1627, "Invalid value in GTDays"},
        {1651, "Invalid contract descriptor"},
        {1654, "Invalid Pro / Cli"},
        {1669, "GTDate month is inadmissible"},
        {1687, "GTD exceeds expiry date"},
        {1757, "GTDate in invalid format"},
        {3260, "Invalid Broker Id"},
        {5054, "DQ lesser than percentage specified"},
        {5074, "DQ greater than order qty"},
        {8566, "Contract suspended in normal market"},
        {8571, "Contract expelled"},
        {16322, "MF qty not multiple of regular lot"},
        {18001, "Disclosed Quantity entry not allowed"},
        {18002, "Immediate OR Cancel\tentry not allowed"},
        {18003, "Minimum Fill OR All or None entry not allowed"},
        {18004, "Invalid Booktype"},
        {18005, "Invalid Buy/Sell"},
        {18006, "Invalid Instruction"},
        {18007, "Invalid Disclosed Quantity"},
        {18008, "Invalid Trigger Price"},
        {18009, "Invalid PRO/CLI"},
        {18011, "Invalid Open Close"},
        {18012, "Invalid Cover Uncover"},
        {18018, "Invalid MIT Type"},
        {18019, "Minimum Fill quantity not allowed"},
        {18020, "Invalid Order Type"},
        {err::kNoAcknowledgement, "No acknowledgement from host"},
        {18305, "ACCOUNT NO. must be entered."}};
    const auto it = kTexts.find(code);
    // The texts are decoded as Latin-1 because the byte A0 in one of them is a no-break space
    // there, but not valid UTF-8 by itself.
    return it == kTexts.end() ? QString() : QString::fromLatin1(it->second);
}
