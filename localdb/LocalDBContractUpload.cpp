// Contracts loaded from the exchange's contract master file into SECURITY: whether a line's
// token is stored, the add, rewrite or delete of one line with its report line, and the loaders
// that turn a contract line (or a capital-market security line) into a contract record.

#include "localdb/ContractLine.h"
#include "localdb/LocalDB.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"
#include "platform/fs/TextFile.h"
#include "platform/win/MessageBox.h"
#include "protocol/FieldText.h"

#include <QByteArray>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

using DbResult::kDone;
using DbResult::kFailed;
using DbResult::kLockRefused;

// The same -1 serves as GetContractInfo's answer for an unknown token and as the mode that makes
// UpdateLineContract add the contract.
constexpr int16_t kLocalDBContractUploadNotFound = -1;
constexpr int16_t kLineFailed = -1;
constexpr char kDeleteLine = 'Y';
constexpr int16_t kAllTickers = 15;

QByteArrayView LocalDBContractUploadText(const ContractLine& line, int column) {
    return ContractText(line, column);
}

int32_t Number(const ContractLine& line, int column) {
    return TextNumber(LocalDBContractUploadText(line, column));
}

// A decimal number cut to an integer, held to the int32 range.
int32_t Truncated(double value) {
    // A NaN would pass through clamp unchanged, and converting it to an integer is undefined, so
    // it becomes 0 here.
    if (std::isnan(value)) return 0;
    // The clamp has to come before the cast, because converting a double outside the int32 range
    // is undefined. 12.9 gives 12, -12.9 gives -12 and 3000000000 gives 2147483647.
    return int32_t(std::clamp(std::trunc(value), double(INT32_MIN), double(INT32_MAX)));
}

// Every blank removed, then at most 25 characters.
template <size_t N> void SetWithoutBlanks(char (&to)[N], QByteArrayView text) {
    QByteArray out;
    // Blanks inside the text go too, so "AB CD" is stored as "ABCD"; SetTrimmed drops them at the
    // right end only.
    for (char c : text)
        if (c != ' ') out += c;
    SetFieldText(to, out);
}

template <size_t N> void SetTrimmed(char (&to)[N], QByteArrayView text) {
    SetFieldText(to, TrimmedRight(text));
}

void ErrorBox(const char* text, const char* caption) {
    win::MessageBox(0, QString::fromLatin1(text), QString::fromLatin1(caption),
                    win::MB_OK | win::MB_ICONERROR);
}

// The report is optional: with a null pointer the upload runs the same and writes no report lines.
void Report(zfs::TextFile* report, const QByteArray& text) {
    if (report) report->write(text);
}

// What differs between a contract line and a security line in UpdateContractData's procedure.
struct LineRules {
    const char* caption;
    const char* deleteFailed;
    const char* readFailed;
    const char* addFailed;
    // Offsets into the line's text. The two kinds of line keep the token, delete flag and update
    // time in different places, but with the same widths: 6, 1 and 10 characters.
    int token;
    int deleteFlag;
    int updateTime;
    // The line's own symbol and series, named when the stored record cannot be read.
    QByteArray lineName;
};

// The symbol and series of a record, as the report names a contract.
QByteArray RecordName(const ContractRecord& rec) {
    return FieldText(rec.symbol).toByteArray() + ' ' + FieldText(rec.series).toByteArray();
}

} // namespace

// Answers 0 for a stored token, -1 for an unknown one, kLockRefused when the lock was not granted
// and a positive number for an engine error. The first two are values that UpdateLineContract acts
// on as its mode.
int16_t CLocalDB::GetContractInfo(int32_t token, ContractRecord* out) {
    const DbTaskBlock& b = Task(-1);
    // Kept outside the lambda so that the engine's status is still there after the operation, when
    // the error answer is made from it.
    int32_t engine = 0;
    const int16_t result = ReadOperation(m_db, b, ComRec::SECURITY, [&]() -> int16_t {
        // Read into a local, so out is written only when the token was found.
        ContractRecord rec;
        engine = m_db.KeyFindRead(b.dbn, ComKey::SECURITY_TOKEN, &token, &rec, b.task);
        switch (LookupOf(engine)) {
        case Lookup::Found:
            *out = rec;
            return kDone;
        case Lookup::Missing:
            return kLocalDBContractUploadNotFound;
        case Lookup::Failed:
            break;
        }
        return kFailed;
    });
    // A refused lock is no answer about the token: the caller must not take it for "found".
    if (result != kFailed) return result;
    ErrorBox("Error in Positioning and Updating the Database", "ZOVA-CDS");
    // The engine's error, negated: never one of the answers that let an upload go on.
    const int status = int16_t(uint32_t(engine) >> 16);
    return int16_t(status < 0 ? -status : 1);
}

// The add, rewrite or delete of one master line's contract; `load` fills a record from the line.
template <class Load>
static int16_t UpdateLineContract(CRDMAppDatabase& db, const DbTaskBlock& b, const char* image,
                                  int mode, zfs::TextFile* report, const LineRules& rules,
                                  Load load) {
    // The token is taken from the line itself, and both the lookup and the change below use it as
    // the key.
    const int32_t token = TextNumber(QByteArrayView(image + rules.token, 6));
    const bool deleting = image[rules.deleteFlag] == kDeleteLine;
    const int32_t lineTime = TextNumber(QByteArrayView(image + rules.updateTime, 10));
    // A write whose lock another task holds stores nothing: the line is told as not stored and
    // the upload stops, rather than reporting a change that was never made.
    const auto notStored = [&](const QByteArray& name) {
        Report(report, name + " Not stored in LDB: the database was locked.\n");
        return kLockRefused;
    };

    // Both modes lead to an add: the contract is taken as not stored, and no lookup is made here.
    if (mode == kLocalDBContractUploadNotFound || mode == kFailed) {
        // A delete for a contract that is not stored has nothing to do and counts as done, without
        // a report line.
        if (deleting) return kDone;
        // Zeroed first because a loader need not set every field: LoadDBObjectSecurity leaves
        // priceDecimals, multiplier and symbolCode alone, so they are 0 or empty in an added
        // record.
        ContractRecord rec{};
        load(rec);
        // A refused lock has its own answer, apart from the kFailed of the body, because the two
        // are reported differently: a locked database gets a report line only, a failed add also
        // an error box.
        const int16_t added =
            WriteOperation(db, b, ComRec::SECURITY, "w", kLockRefused, [&]() -> int16_t {
                return !DbFailed(db.FillNew(ComRec::SECURITY, b.dbn, &rec, b.task)) ? kDone
                                                                                    : kFailed;
            });
        if (added == kLockRefused) return notStored(RecordName(rec));
        if (added != kDone) {
            ErrorBox("Error in Adding Record in  Database", rules.caption);
            Report(report, "\nError in Adding Record. Program Aborted.\n \nLast Record Read was " +
                               RecordName(rec));
            return kLineFailed;
        }
        Report(report, RecordName(rec) + " Added to LDB.\n");
        return kDone;
    }
    // Any other mode stores nothing and still answers 0, so the caller has to deal with a refused
    // lock or an engine error from GetContractInfo before it comes here.
    if (mode != kDone) return kDone;

    ContractRecord stored;
    const int16_t read = ReadOperation(db, b, ComRec::SECURITY, [&]() -> int16_t {
        return !DbFailed(db.KeyFindRead(b.dbn, ComKey::SECURITY_TOKEN, &token, &stored, b.task))
                   ? kDone
                   : kFailed;
    });
    // Deletes or rewrites the stored record.
    const auto change = [&](bool remove) {
        // The lambda holds stored by reference, so it writes what the record contains at the time
        // of the call. For a rewrite, load must therefore run before change(false).
        return WriteOperation(db, b, ComRec::SECURITY, "w", kLockRefused, [&] {
            return AddRewriteOrDelete(db, b, ComRec::SECURITY, ComKey::SECURITY_TOKEN, &token,
                                      &stored, remove);
        });
    };

    if (deleting) {
        if (read == kLockRefused) return kLockRefused;
        if (read != kDone) return kLocalDBContractUploadNotFound;
        const int16_t deleted = change(true);
        // The name comes from the stored record, which the delete path never loads over, so the
        // report shows the contract as the database had it.
        if (deleted == kLockRefused) return notStored(RecordName(stored));
        if (deleted != kDone) {
            ErrorBox(rules.deleteFailed, rules.caption);
            Report(report, "\nError in Deleting Record. Program Aborted. " + RecordName(stored));
            return deleted;
        }
        Report(report, RecordName(stored) + " Deleted from LDB.\n");
        return kDone;
    }
    if (read == kLockRefused) return notStored(rules.lineName);
    if (read != kDone) {
        ErrorBox(rules.readFailed, rules.caption);
        Report(report, "\nError in Reading from LDB. Program Aborted.Record " + rules.lineName);
        return kLineFailed;
    }
    // Only a newer line rewrites the record. With a stored time of 1000, lines timed 999 and 1000
    // are passed over as done and without a report line, and 1001 goes on. Loading the same file
    // again thus rewrites nothing.
    if (lineTime <= stored.updateTime) return kDone;
    // The line is loaded over the stored record and not into an empty one, so fields that the
    // loader does not set keep their stored values. From here on RecordName gives the line's
    // symbol and series.
    load(stored);
    const int16_t rewritten = change(false);
    if (rewritten == kLockRefused) return notStored(RecordName(stored));
    if (rewritten != kDone) {
        ErrorBox("Error in Updating Database", rules.caption);
        Report(report, "\nError in Rewriting Record. Program Aborted.Record " + RecordName(stored));
        return kLineFailed;
    }
    Report(report, RecordName(stored) + " Updated in LDB.\n");
    return kDone;
}

// The unnamed first parameter is not used; the token is read from the line at the offset given in
// the rules.
int16_t CLocalDB::UpdateContractData(int32_t, const ContractLine* line, int mode,
                                     zfs::TextFile* report) {
    const LineRules rules{
        "ZOVA-CDS",
        "Error in Deleting record and updating database",
        "Error in reading Contract from database",
        "Error in Adding Record in  Database",
        ContractColumn::kToken,
        ContractColumn::kDeleteFlag,
        ContractColumn::kUpdateTime,
        LocalDBContractUploadText(*line, ContractColumn::kSymbol).toByteArray() + ' ' +
            LocalDBContractUploadText(*line, ContractColumn::kSeries).toByteArray()};
    return UpdateLineContract(m_db, Task(-1), line->text, mode, report, rules,
                              [&](ContractRecord& rec) { LoadDBObjectContract(&rec, line); });
}

// Fills the record from fixed columns of the line. It serves both adds and rewrites, so a field
// left out here would be zero in a new record and keep its old value in a rewritten one.
void CLocalDB::LoadDBObjectContract(ContractRecord* out, const ContractLine* line) {
    const ContractLine& l = *line;
    ContractRecord& r = *out;
    r.token = Number(l, 0);
    r.assetToken = Number(l, 7);
    SetTrimmed(r.instrumentName, LocalDBContractUploadText(l, 14));
    SetTrimmed(r.symbol, LocalDBContractUploadText(l, 21));
    SetTrimmed(r.series, LocalDBContractUploadText(l, 32));
    SetTrimmed(r.secondCode, LocalDBContractUploadText(l, 35));
    r.expiryDate = Number(l, 38);
    r.strikePrice = Number(l, 49);
    SetTrimmed(r.optionType, LocalDBContractUploadText(l, 60));
    r.reserved43 = 0;
    // A single character holds the number of decimals: '4' gives 4, and a blank or any other
    // character that is no digit gives 0.
    const char decimals = l.text[63];
    r.priceDecimals = int16_t(decimals >= '0' && decimals <= '9' ? decimals - '0' : 0);
    r.caLevel = int16_t(Number(l, 64));
    SetTrimmed(r.flagText, LocalDBContractUploadText(l, 71));
    r.value48 = int16_t(Number(l, 73));
    r.rate = int16_t(Number(l, 75));
    // Start columns of the four status numbers, 4 apart. The eligibility character lies 2 further
    // on, so the second entry takes its status from 84 and its eligibility from 86.
    constexpr int kStatus[4] = {80, 84, 88, 92};
    for (int i = 0; i < 4; ++i) {
        r.marketTypes[i].status = int16_t(Number(l, kStatus[i]));
        r.marketTypes[i].eligibility = l.text[kStatus[i] + 2];
        r.marketTypes[i].zero = 0;
    }
    // This list and kDateColumns are matched by position, so both must change together: entry 2,
    // lastTradingDate, is read from column 118. The loop runs to the length of the column list.
    int32_t* const dates[] = {&r.value68,       &r.interestPaymentDate, &r.lastTradingDate,
                              &r.initialMargin, &r.contractValue,       &r.regularLot,
                              &r.tickSize};
    constexpr int kDateColumns[] = {96, 107, 118, 129, 139, 149, 159};
    for (size_t i = 0; i < std::size(kDateColumns); ++i)
        *dates[i] = Number(l, kDateColumns[i]);
    r.value96 = TextDecimal(LocalDBContractUploadText(l, 169));
    // These two are decimals in the line but integers in the record, so their fraction is dropped;
    // value96 above keeps its own.
    r.value104 = Truncated(TextDecimal(LocalDBContractUploadText(l, 190)));
    r.value108 = Truncated(TextDecimal(LocalDBContractUploadText(l, 211)));
    // Paired by position with kValueColumns, 14 entries each. The updateTime read from column 353
    // becomes the stored time against which UpdateLineContract measures the next line for this
    // token.
    int32_t* const values[] = {
        &r.value112,       &r.value116,      &r.value120,       &r.recordDate, &r.noDeliveryStart,
        &r.noDeliveryEnd,  &r.priceRangeLow, &r.priceRangeHigh, &r.exDate,     &r.bookClosureStart,
        &r.bookClosureEnd, &r.updateTime,    &r.value160,       &r.value164};
    constexpr int kValueColumns[] = {232, 243, 254, 265, 276, 287, 298,
                                     309, 320, 331, 342, 353, 364, 375};
    for (size_t i = 0; i < std::size(kValueColumns); ++i)
        *values[i] = Number(l, kValueColumns[i]);
    r.tickerBits = kAllTickers;
    // One number from column 393 fills both fields.
    r.oldContractToken = r.multiplier = Number(l, 393);
    SetFieldText(r.priceBandText, LocalDBContractUploadText(l, 400));
    SetWithoutBlanks(r.securityName, LocalDBContractUploadText(l, 413));
    SetWithoutBlanks(r.remarks, LocalDBContractUploadText(l, 443));
    // Four single characters in columns 439 to 442, directly before the remarks at 443. They are
    // copied as they stand, while LoadDBObjectSecurity works its indicators out from pairs of
    // characters.
    r.indicatorA = l.text[439];
    r.interestDividendIndicator = l.text[440];
    r.rightsBonusIndicator = l.text[441];
    r.indicatorB = l.text[442];
    std::memcpy(r.flags, l.text + 468, sizeof r.flags);
    r.flags[4] = '\0'; // column 472 holds no flag of its own
    SetTrimmed(r.code251, LocalDBContractUploadText(l, 474));
    SetTrimmed(r.code262, LocalDBContractUploadText(l, 484));
    r.faceValue = Number(l, 491);
    SetTrimmed(r.symbolCode, LocalDBContractUploadText(l, 503));
}

// --- capital-market security lines ---

namespace {

// Fields of a security line are given by start and width, whereas a contract line's text is
// fetched by its start column alone.
QByteArrayView SecText(const SecurityLine& line, int column, int width) {
    return ImageText(line.text, sizeof line.text, column, width);
}
int32_t SecNumber(const SecurityLine& line, int column, int width) {
    return TextNumber(SecText(line, column, width));
}

// An indicator from two '0'/'1' characters: the first gives 1, the second 2.
char Indicator(const SecurityLine& line, int first, int second) {
    // '1' then '0' gives '1', '0' then '1' gives '2', both set give '3' and neither gives '0'. Any
    // character other than '1' counts as not set.
    return char('0' + (line.text[first] == '1' ? 1 : 0) + (line.text[second] == '1' ? 2 : 0));
}

// The digit is the position in the list, so '2' gives "DEBNTR"; a blank or a digit above '4' gives
// "XXXX" and never reads past the end of the list.
const char* InstrumentOfType(char digit) {
    static const char* const kNames[] = {"EQUITY", "PREFSH", "DEBNTR", "WARRNT", "MISC"};
    return digit >= '0' && digit <= '4' ? kNames[digit - '0'] : "XXXX";
}

} // namespace

int16_t CLocalDB::UpdateSecurityData(int32_t, const SecurityLine* line, int mode,
                                     zfs::TextFile* report) {
    // The token starts the line at offset 0. The update time fills 297 to 306, and the delete flag
    // follows directly at 307.
    const LineRules rules{"ZovaPlus",
                          "Error in deleting security record in Database",
                          "Error in record Security from database",
                          "Error in Adding Record in  Database",
                          0,
                          307,
                          297,
                          SecText(*line, 6, 11).toByteArray() + ' ' +
                              SecText(*line, 17, 3).toByteArray()};
    return UpdateLineContract(m_db, Task(-1), line->text, mode, report, rules,
                              [&](ContractRecord& rec) { LoadDBObjectSecurity(&rec, line); });
}

// Fills the same record type as LoadDBObjectContract from a line with fewer fields. Many fields
// without a column here get a fixed value, so that a rewrite does not leave an older one in them.
void CLocalDB::LoadDBObjectSecurity(ContractRecord* out, const SecurityLine* line) {
    const SecurityLine& l = *line;
    ContractRecord& r = *out;
    r.token = SecNumber(l, 0, 6);
    r.assetToken = 0;
    SetFieldText(r.instrumentName, InstrumentOfType(l.text[20]));
    SetTrimmed(r.symbol, SecText(l, 6, 11));
    SetTrimmed(r.series, SecText(l, 17, 3));
    SetFieldText(r.secondCode, "");
    // A security line gives no expiry, strike or option type; -1, -1 and "XX" are stored in their
    // place.
    r.expiryDate = -1;
    r.strikePrice = -1;
    SetFieldText(r.optionType, "XX");
    r.reserved43 = ' ';
    r.caLevel = 0;
    SetFieldText(r.flagText, "");
    r.value96 = TextDecimal(SecText(l, 22, 21));
    r.value48 = int16_t(SecNumber(l, 43, 2));
    SetFieldText(r.priceBandText, SecText(l, 45, 13));
    // The entries are only 3 apart here: a status of two characters with its eligibility right
    // behind it, such as 58 and 59 followed by 60.
    constexpr int kStatus[4] = {58, 61, 64, 67};
    for (int i = 0; i < 4; ++i) {
        r.marketTypes[i].status = int16_t(SecNumber(l, kStatus[i], 2));
        r.marketTypes[i].eligibility = l.text[kStatus[i] + 2];
        r.marketTypes[i].zero = 0;
    }
    r.regularLot = SecNumber(l, 70, 10);
    r.tickSize = SecNumber(l, 80, 10);
    SetWithoutBlanks(r.securityName, SecText(l, 90, 26));
    r.rate = int16_t(SecNumber(l, 116, 5));
    r.value68 = SecNumber(l, 121, 11);
    r.interestPaymentDate = SecNumber(l, 132, 11);
    r.lastTradingDate = SecNumber(l, 143, 11);
    r.value104 = Truncated(TextDecimal(SecText(l, 154, 6)));
    r.value112 = SecNumber(l, 160, 11);
    r.value116 = SecNumber(l, 171, 11);
    r.value120 = SecNumber(l, 182, 11);
    r.exDate = SecNumber(l, 193, 11);
    r.recordDate = SecNumber(l, 204, 11);
    r.noDeliveryStart = SecNumber(l, 215, 11);
    r.noDeliveryEnd = SecNumber(l, 226, 11);
    r.value108 = Truncated(TextDecimal(SecText(l, 240, 6)));
    r.bookClosureStart = SecNumber(l, 246, 10);
    r.bookClosureEnd = SecNumber(l, 256, 10);
    SetWithoutBlanks(r.remarks, SecText(l, 272, 25));
    r.updateTime = SecNumber(l, 297, 10);
    r.faceValue = SecNumber(l, 308, 12);
    // The order of the two columns matters, since the first counts 1 and the second 2. For
    // indicatorB a '1' in column 239 alone gives '1', and one in column 238 alone gives '2'.
    r.indicatorB = Indicator(l, 239, 238);
    r.indicatorA = Indicator(l, 271, 270);
    r.interestDividendIndicator = Indicator(l, 269, 266);
    r.rightsBonusIndicator = Indicator(l, 267, 268);
    r.initialMargin = r.contractValue = r.value160 = r.value164 = r.oldContractToken = 0;
    r.priceRangeLow = r.priceRangeHigh = 0;
    r.tickerBits = kAllTickers;
    // Blanks go into every byte, the last included, so unlike the contract loader this one puts no
    // ending zero at index 4.
    std::memset(r.flags, ' ', sizeof r.flags);
    SetFieldText(r.code251, "");
    SetFieldText(r.code262, "");
}
