/*
 * Turns records of the local database into text files of comma-separated columns, one file per
 * chosen category, in two phases. RunBackup first takes the options, derives the run's modes and
 * refuses a bad choice before any file is touched. The write phase empties a temporary file per
 * category, reads the records, keeps those that pass the criteria and appends their lines. The
 * commit phase reads the temporary files back, reports empty categories, compares the size with
 * the free space and replaces the targets. The phases pass failures through per-category flags
 * rather than return values, and the commit turns them into one result code. The destination
 * folder must be set before RunBackup, which does not take it.
 */
#include "posttrade/OnlineBackupWriter.h"

#include "localdb/ExPlRecords.h"
#include "localdb/LocalDB.h"
#include "localdb/OrderTradeRecords.h"
#include "localdb/SecurityRecords.h"
#include "localdb/SpreadOrderRecords.h"
#include "platform/fs/Drives.h"
#include "platform/fs/FileOps.h"
#include "platform/fs/FsErrors.h"
#include "platform/fs/TextFile.h"
#include "platform/win/MessageBox.h"
#include "protocol/FieldText.h"
#include "services/DataPaths.h"
#include "services/ExchangeTime.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/UserTypes.h"

#include <QDate>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace {

constexpr const char* kBkpCaption = "ZOVA-CDS";
constexpr int kBkpExpiryTimeOfDay = 52200; // an expiry is at 14:30
// In a number criterion -1 means no limit on that side, so -1 itself cannot serve as a limit.
constexpr double kBkpNoBound = -1.0;
// A local database read that found nothing; any other answer than 0 or this one is a read that
// failed, which says nothing about the records.
constexpr int16_t kBkpNoRecords = -2;
// The longest file a commit reads (a temporary file, or a target that timed runs add to).
constexpr qint64 kBkpMaxFile = qint64(1) << 31;

// What a category falls back on: the file name used when the user typed none, and the text of the
// message box of an untimed run without data.
struct BkpCategoryTexts {
    const char* fileName;
    const char* noData;
};
// Looked up by BackupCategory value, so the rows must stay in the order of that enumeration. The
// order in which a run works through the categories is the separate list below.
const BkpCategoryTexts kBkpCategories[BackupCategory::Count] = {
    {"TRADECD.TXT", "No trade satisfies given parameters. Not creating backup for trades."},
    {"ORDERCD.TXT", "No order satisfies given parameters. Not creating backup for orders."},
    {"SPREADCD.TXT", "No spread satisfies given parameters. Not creating backup for spread."},
    {"EXOP.TXT", "No exercise satisfies given parameters. Not creating backup for exercise."},
    {"PLOP.TXT", "No position liquidation satisfies given parameters. Not creating backup for "
                 "position liquidation."},
};
// The order in which a run tests and copies its categories, with each one's place in the codes
// 44 to 59.
const int kBkpRunOrder[] = {BackupCategory::Order, BackupCategory::Trade, BackupCategory::Spread,
                            BackupCategory::Exercise, BackupCategory::PositionLiquidation};
// Added to the first code of a kind of failure, it names the category as well: kCannotMake + 2 is
// a spread file that could not be made. The values must follow the run order; an unlisted category
// counts as position liquidation.
int BkpCodeOffset(int category) {
    switch (category) {
    case BackupCategory::Order:
        return 0;
    case BackupCategory::Trade:
        return 1;
    case BackupCategory::Spread:
        return 2;
    case BackupCategory::Exercise:
        return 3;
    default:
        return 4;
    }
}

const CMarketSession& BkpCd() {
    return gApp.m_Sessions[kMarketCD];
}
// Looks at all markets, while BkpCdSignedOn looks at one. With another market logged on but not
// this one both are false, and the user columns of the lines have a branch for that case.
bool BkpOfflineUse() {
    return gApp.GetLoggedOnMarketCount() == 0;
}
bool BkpCdSignedOn() {
    return BkpCd().m_bLoggedOn != 0;
}

// --- the pieces of a line ---

QByteArray BkpLeft(QByteArray text, int width) {
    // Fills up but does not cut: a text longer than the width passes whole and moves the later
    // columns. Where a stored text may be too long, BkpColumn is the one to use.
    return text + CBackupWriterBase::Blanks(width - int(text.size()));
}
QByteArray BkpRight(const QByteArray& text, int width) {
    return CBackupWriterBase::Blanks(width - int(text.size())) + text;
}
// A stored text, cut to its column and filled to it.
QByteArray BkpColumn(QByteArrayView text, int width) {
    // The length is limited first because a view may not be asked for more characters than it has.
    // "ABC" in a column of 5 becomes "ABC" and two blanks; in a column of 2 it becomes "AB".
    return BkpLeft(text.first(std::min<qsizetype>(text.size(), width)).toByteArray(), width);
}
// The same with "Nil" for an empty text.
QByteArray BkpColumnOrNil(QByteArrayView text, int width) {
    return text.isEmpty() ? BkpLeft("Nil", width) : BkpColumn(text, width);
}
QByteArray BkpNum(long long value) {
    return QByteArray::number(value);
}
QByteArray BkpFixed(double value, int width, int decimals) {
    // The width is a minimum: 12.5 with width 11 and 2 decimals gives six blanks and "12.50",
    // while a longer number takes the room it needs.
    return QString::asprintf("%*.*f", width, decimals, value).toLatin1();
}
// A price or strike of 1e-7 units with d decimals, at least `width` characters.
QByteArray BkpPrice(int64_t units, int width, int decimals) {
    // 725000000 units with 4 decimals give "72.5000". The division is for display; comparisons of
    // strikes stay in whole units.
    return BkpFixed(double(units) / 1e7, width, decimals);
}
QByteArray BkpOrderNumber(double number) {
    // Order numbers are held as doubles, so they are printed without decimals, right-aligned in 16
    // characters.
    return QString::asprintf("%16.0f", number).toLatin1();
}
QByteArray BkpDate(int64_t hostTime) {
    QByteArray date;
    gHandler.FormatHostDateTime(hostTime, &date, nullptr);
    return date;
}
QByteArray BkpDateTime(int64_t hostTime) {
    QByteArray date, time;
    gHandler.FormatHostDateTimeSpaced(hostTime, &date, &time, true);
    return date + ' ' + time;
}
QByteArray BkpDateTimeOrNil(int64_t hostTime) {
    // A time of 0 means that none was stored; without this test it would be printed as a real
    // date. Both cases fill 20 characters.
    return hostTime == 0 ? BkpLeft("Nil", 20) : BkpLeft(BkpDateTime(hostTime), 20);
}
// A flag character; `none` for NUL (a NUL never reaches the file).
QByteArray BkpChar(char c, const char* none) {
    return c == '\0' ? QByteArray(none) : QByteArray(1, c);
}
int BkpDecimals(QByteArrayView symbol) {
    // A negative answer counts as no decimals, which keeps it from reaching the format as a
    // precision.
    return std::max<int>(gHandler.GetSymbolDecimals(symbol), 0);
}
QByteArray BkpOpenClose(char c, const char* close) {
    // Any character but 'O' counts as a close. The caller gives the close text because order and
    // trade lines use "CLOSE " with a trailing blank and spread lines use "CLOSE" without one.
    return c == 'O' ? "OPEN " : close;
}

// The line being built: each field followed by its separator.
class BkpLine {
public:
    // Returns the line itself, so calls chain in column order. A separator must end in exactly one
    // character that End may drop; " ," puts a blank before the comma.
    BkpLine& operator()(const QByteArray& field, const char* separator = ",") {
        m_text += field;
        m_text += separator;
        return *this;
    }
    QByteArray End() {
        // "a,b," becomes "a,b" and a line feed. Call it once per line: a second call would cut the
        // last character of the last field.
        m_text.chop(1); // the last separator becomes the line feed
        return m_text + '\n';
    }

private:
    QByteArray m_text;
};

// The book type abbreviation of the order and trade lines; empty for a book without one.
QByteArray BkpBookAbbreviation(int bookType, bool mit, bool auction, const char* stopLoss) {
    // On an empty answer the order and trade lines leave out the field together with its comma, so
    // a line of such a book has one column fewer. The caller supplies the text for a plain book 3,
    // since it differs between order and trade lines.
    switch (bookType) {
    case 1:
        return "RL ";
    case 2:
        return "ST ";
    case 3:
        return mit ? "MT " : stopLoss;
    case 4:
        return "NT ";
    case 7:
        return auction ? "AU " : "";
    default:
        return "";
    }
}

// A typed strike in 1e-7 units, converted exactly; false when it is no price.
bool BkpStrikeUnits(const char* text, int64_t& units) {
    QByteArray digits(text);
    // Strikes are compared for equality with the stored units, so a value rounded on its way
    // through a double could miss its own contract.
    if (!gHandler.ToImpliedDecimalText(digits)) return false;
    bool ok = false;
    units = digits.toLongLong(&ok);
    return ok;
}

// The client-account test the three selections share: "All"; "Pro" and "All Clients" against
// the member id over the account's length; any other text exactly.
bool BkpAccountMatches(const char* criterion, QByteArrayView account) {
    const QByteArrayView member = FieldText(BkpCd().m_szMemberId);
    // The account is the member's own when the member id begins with it: for the member "12345"
    // the accounts "12345" and "123" are own, "123456" is not. An empty account counts as own too.
    const bool own = member.first(std::min(member.size(), account.size())) == account &&
                     account.size() <= member.size();
    if (!std::strcmp(criterion, "All")) return true;
    if (!std::strcmp(criterion, "Pro")) return own;
    if (!std::strcmp(criterion, "All Clients")) return !own;
    return account == QByteArrayView(criterion);
}

// Words in the list accept any value; another criterion must equal the value exactly, with the
// case of its letters.
bool BkpIsAnyText(const char* criterion, QByteArrayView value,
                  std::initializer_list<const char*> any) {
    for (const char* a : any)
        if (!std::strcmp(criterion, a)) return true;
    return value == QByteArrayView(criterion);
}

// The bound itself is inside the range here and in BkpAboveBound, so a range from 100 to 100
// selects number 100.
bool BkpBelowBound(double value, double bound) {
    return bound != kBkpNoBound && value < bound;
}
bool BkpAboveBound(double value, double bound) {
    return bound != kBkpNoBound && value > bound;
}

// The folder must already end in a backslash, as the one set up by the constructor does, because
// the name is simply joined to it.
QByteArray BkpTempPath(const QString& dataFolder, int category) {
    return (dataFolder + COnlineBackupWriter::TempFileName(category)).toLatin1();
}

} // namespace

// A count below one gives an empty text, so the padding helpers can pass width minus length
// unchecked: 5 - 8 = -3 adds nothing.
QByteArray CBackupWriterBase::Blanks(int n) {
    return n < 1 ? QByteArray() : QByteArray(n, ' ');
}

// The backslash is added here once, since the temporary paths are made by plain joining. The
// free-space query is held as a value so that another can take its place.
COnlineBackupWriter::COnlineBackupWriter()
    : m_strDataFolder(gHandler.GetPath(kMarketCD, DataPaths::kDataFolder) + '\\'),
      m_freeSpace(zfs::FreeSpace) {}

// The category indexes the table directly and must lie in 0 to Count - 1.
QString COnlineBackupWriter::DefaultFileName(int category) {
    return QString::fromLatin1(kBkpCategories[category].fileName);
}
QString COnlineBackupWriter::TempFileName(int category) {
    // Depends on the category alone and not on the file name the user chose, so each run reuses
    // the same file, for orders TempORDERCD.TXT. That is why PrepareFiles has to empty it first.
    return QStringLiteral("Temp") + DefaultFileName(category);
}

// The name is later joined to a folder, so it must not lead out of it: "..\A.TXT", "C:A.TXT" and
// "" are refused, "A.TXT" is accepted.
bool COnlineBackupWriter::IsPlainFileName(const QString& name) {
    return !name.isEmpty() && !name.contains('\\') && !name.contains('/') && !name.contains(':') &&
           name != QLatin1String(".") && name != QLatin1String("..");
}

QString COnlineBackupWriter::MakeDatedFileName(const QString& name, const QString& folder) {
    // The day comes from the market's clock, that is the local clock plus its known offset, so a
    // wrongly set machine still stamps the market's date.
    const ExchangeTime::Civil now =
        ExchangeTime::FromUnix(ExchangeTime::NowUnix() + ExchangeTime::CurrentMarketClockOffset());
    // Fixed English names keep the file name independent of the machine's language. The month is
    // expected as 1 to 12.
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QString stamp =
        QString::asprintf("_%02d%s%04d", now.day, months[now.month - 1], now.year);
    QString dated = name;
    // Searched in an upper-case copy so that ".txt" is found as well. On the 5th of March
    // "orders.txt" gets "_05Mar" and the year before ".txt"; "orders" gets the same stamp and then
    // ".TXT". In "a.txt.bak" the stamp goes before ".txt", not at the end.
    const qsizetype at = name.toUpper().indexOf(QLatin1String(".TXT"));
    if (at >= 0)
        dated.insert(at, stamp);
    else
        dated += stamp + QLatin1String(".TXT");
    return folder.isEmpty() ? dated : folder + '\\' + dated;
}

int COnlineBackupWriter::CheckTargetFile(int category, QString& path,
                                         const BackupOptionSet& options) {
    // On entry the path is the destination folder, and on return the full path of the target.
    // Folder and options are also kept in the writer, where TargetPath uses them. When the name is
    // refused the path still holds the folder.
    m_strDestFolder = path;
    for (int i = 0; i < BackupCategory::Count; ++i)
        m_options[i] = options[i];
    QString name = options[category].strFileName;
    if (name.isEmpty()) name = DefaultFileName(category);
    if (!IsPlainFileName(name)) return zfs::ERROR_INVALID_NAME;
    const QString folder = path.isEmpty() ? m_strDataFolder : path;
    if (m_bAppendDate) name = MakeDatedFileName(name, QString());
    // A file of the user's folder is the user's even where the folder is not (the machine's root).
    path = zfs::UserPath(folder.endsWith('\\') ? folder + name : folder + '\\' + name);
    return zfs::FindFile(path);
}

// 1 is orders, 2 is trades, 3 is both and 0 neither. One number serves for the pair because both
// come from the same records in a single read.
int COnlineBackupWriter::GetOrderTradeMode() const {
    const bool order = m_options[BackupCategory::Order].bSelected;
    const bool trade = m_options[BackupCategory::Trade].bSelected;
    return order && trade ? 3 : order ? 1 : trade ? 2 : 0;
}

bool COnlineBackupWriter::AnyCategorySelected() const {
    for (const BackupCategoryOptions& o : m_options)
        if (o.bSelected) return true;
    return false;
}

bool COnlineBackupWriter::HasSideChoice() const {
    // A chosen order or trade category without any side checked could not match a record, so
    // RunBackup refuses it. A category that is not chosen does not count.
    for (int c : {int(BackupCategory::Order), int(BackupCategory::Trade)})
        if (m_options[c].bSelected && !m_options[c].AnySide()) return false;
    return true;
}

int COnlineBackupWriter::RunBackup(int, int, const BackupOptionSet& options,
                                   const OnlineBackupCriteria* criteria, char marketType) {
    // The options are copied, but of the criteria just the pointer is kept: the caller's object
    // must stay alive and unchanged during the run. The first two arguments are not used.
    m_cMarketType = marketType;
    for (int i = 0; i < BackupCategory::Count; ++i)
        m_options[i] = options[i];
    m_pCriteria = criteria;
    // The checks from here on come before the first file is opened, so a refused run leaves the
    // temporary and target files as they were.
    if (!AnyCategorySelected())
        return BkpCd().m_nMemberCategory == kRestrictedMemberCategory
                   ? BackupResult::kNoCategoryRestricted
                   : BackupResult::kNoCategory;
    // From here InRun can answer, as it reads the three modes set here and not the options. They
    // have to be set before the name check below.
    m_orderTradeMode = GetOrderTradeMode();
    const bool exercise = m_options[BackupCategory::Exercise].bSelected;
    const bool liquidation = m_options[BackupCategory::PositionLiquidation].bSelected;
    // 4 is exercise, 5 is position liquidation, 6 is both and 0 neither; as with orders and
    // trades, one read serves both.
    m_exPlMode = exercise && liquidation ? 6 : exercise ? 4 : liquidation ? 5 : 0;
    m_spreadSelected = m_options[BackupCategory::Spread].bSelected;
    if (m_orderTradeMode != 0 && !HasSideChoice()) return BackupResult::kNoSide;
    // The two options stand for the exercise choices 1 and 2 that MatchExPlRecord tests, so with
    // neither checked those requests would all be dropped.
    const BackupCategoryOptions& ex = m_options[BackupCategory::Exercise];
    if (m_exPlMode != 0 && ex.bSelected && !ex.bOption1 && !ex.bOption2)
        return BackupResult::kNoExerciseChoice;
    if (!m_pCriteria) return BackupResult::kDatabase;
    // TargetPath joins the names without looking at them, so they are checked before PrepareFiles
    // opens a target. An empty name is replaced by the default first. A bad spread name gives
    // kCannotMake + 2.
    for (int c : kBkpRunOrder)
        if (InRun(c) &&
            !IsPlainFileName(m_options[c].strFileName.isEmpty() ? DefaultFileName(c)
                                                                : m_options[c].strFileName))
            return BackupResult::kCannotMake + BkpCodeOffset(c);
    // The answer is not needed: what went wrong is in the category flags, which CommitFiles reads
    // first.
    WriteTemporaryFiles();
    return CommitFiles();
}

int COnlineBackupWriter::WriteTemporaryFiles() {
    // A part that fails does not keep the next one from running. It marks its categories, and the
    // commit decides what that means for the whole run.
    if (m_orderTradeMode != 0) WriteOrderTradeFiles(m_pCriteria->nBookType);
    if (m_spreadSelected) WriteSpreadFile(m_pCriteria->nBookType);
    if (m_exPlMode != 0) WriteExercisePlFiles();
    return 1;
}

// Translates the modes back into categories; a value not listed is taken as position liquidation.
// Valid once RunBackup has set the modes.
bool COnlineBackupWriter::InRun(int category) const {
    switch (category) {
    case BackupCategory::Order:
        return m_orderTradeMode == 1 || m_orderTradeMode == 3;
    case BackupCategory::Trade:
        return m_orderTradeMode == 2 || m_orderTradeMode == 3;
    case BackupCategory::Spread:
        return m_spreadSelected != 0;
    case BackupCategory::Exercise:
        return m_exPlMode == 4 || m_exPlMode == 6;
    default:
        return m_exPlMode == 5 || m_exPlMode == 6;
    }
}

QString COnlineBackupWriter::TargetPath(int category) const {
    // Has to follow the same steps as CheckTargetFile, or the file looked at beforehand would not
    // be the one written.
    QString name = m_options[category].strFileName;
    if (name.isEmpty()) name = DefaultFileName(category);
    // The stamp is worked out anew on each call, so a timed run that passes midnight goes on in a
    // new file.
    if (m_bAppendDate) name = MakeDatedFileName(name, QString());
    // A root such as "D:\" already ends in a backslash and must not get a second one.
    return zfs::UserPath(m_strDestFolder.endsWith('\\') ? m_strDestFolder + name
                                                          : m_strDestFolder + '\\' + name);
}

bool COnlineBackupWriter::PrepareFiles(int category) {
    // FlushLines appends to the temporary file, so it is opened for writing and closed here just
    // to empty it.
    zfs::TextFile temp;
    if (temp.open(QString::fromLatin1(BkpTempPath(m_strDataFolder, category)),
                  zfs::TextFile::Mode::Write) != 0) {
        m_tempFailed[category] = true; // an older run's lines are still in it
        return false;
    }
    temp.close();
    zfs::TextFile target;
    // A timed run opens the target for appending, which keeps the lines of the earlier ticks.
    // Opening it now also shows before the long read whether the target can be made at all.
    const auto mode = m_timedRun ? zfs::TextFile::Mode::Append : zfs::TextFile::Mode::Write;
    if (target.open(TargetPath(category), mode) != 0) {
        m_targetFailed[category] = true;
        return false;
    }
    return true;
}

// --- orders and trades ---

int COnlineBackupWriter::SecurityName(const ContractKey& key, QByteArray& name) {
    // A run reads the contracts once each: a day's records are on few of them.
    const QByteArray lookup(reinterpret_cast<const char*>(&key), sizeof key);
    // The key is the raw bytes of the contract key, so callers start from a cleared one: leftover
    // bytes behind a short text would make equal contracts look different and cost another read.
    auto known = m_securityNames.constFind(lookup);
    if (known == m_securityNames.constEnd()) {
        ContractRecord contract{};
        const int16_t read = gLocalDB->GetSecRecordByDescriptor(key, &contract, 1);
        // Returned before anything is remembered, so the next record of the same contract tries
        // the read again.
        if (read != 0 && read != kBkpNoRecords) return kNotRead;
        // A contract that does not exist is remembered as an empty optional, which differs from a
        // key not in the map. Its later records then need no further read.
        known = m_securityNames.insert(
            lookup, read == 0 ? std::optional(FieldText(contract.securityName).toByteArray())
                              : std::nullopt);
    }
    if (!*known) return kMissing;
    name = **known;
    return kFound;
}

bool COnlineBackupWriter::ReadAll(int16_t read, std::initializer_list<int> categories) {
    // Finding no records gives false without a flag, so the commit meets an empty temporary file
    // and reports that there is no data. A failed read marks each running category of the list,
    // and the commit leaves their targets alone.
    if (read == 0) return true;
    if (read != kBkpNoRecords)
        for (int c : categories)
            if (InRun(c)) m_readFailed[c] = true;
    return false;
}

int COnlineBackupWriter::WriteOrderTradeFiles(int bookType) {
    // Both files are made ready before the records are read; the first that fails ends this part.
    for (int c : {int(BackupCategory::Order), int(BackupCategory::Trade)})
        if (InRun(c) && !PrepareFiles(c)) return c == BackupCategory::Order ? 27 : 29;
    std::vector<OrderTradeRecord> records;
    const auto pass = [&](bool auction) {
        for (OrderTradeRecord& r : records) {
            const int status = r.iOrderTradeStatus;
            // Statuses up to 8 are orders and those from 11 on are trades; 9 and 10 are neither
            // and give no line. A status of 14 gives a trade line in modes 2 and 3 and nothing in
            // mode 1.
            const bool order = status <= 8 && m_orderTradeMode != 2;
            const bool trade = status >= 11 && m_orderTradeMode != 1;
            if ((order || trade) && MatchRecord(r, bookType, auction)) FormatRecord(r, auction);
        }
        // Writing after each pass puts the auction lines behind the normal ones in the same
        // temporary file, and empties the lists for the next pass.
        FlushLines(BackupCategory::Order, m_orderLines);
        FlushLines(BackupCategory::Trade, m_tradeLines);
    };
    const std::initializer_list<int> both = {BackupCategory::Order, BackupCategory::Trade};
    // 'N' reads the normal market, 'A' the auction market and 'X' both. If the normal read fails,
    // the auction pass still runs, but the mark it left keeps these targets unchanged.
    if (m_cMarketType == 'X' || m_cMarketType == 'N') {
        if (ReadAll(gLocalDB->GetOrderTradeInfo(records, 1), both)) pass(false);
    }
    if (m_cMarketType == 'A' || m_cMarketType == 'X') {
        if (ReadAll(gLocalDB->GetAuctionOrderTradeInfo(records, 1), both)) {
            pass(true);
            return 1;
        }
    }
    return 0;
}

bool COnlineBackupWriter::ContractBounds(int64_t& expiry, int64_t& strike) const {
    // -1 means that the bound is not tested. An empty criterion leaves it so.
    expiry = strike = -1;
    if (m_pCriteria->szExpiry[0]) {
        short date[3];
        expiry = gHandler.ToExpiryTime(
            gHandler.DateTimeToHostTime(date, m_pCriteria->szExpiry, nullptr, nullptr));
    }
    // A typed strike that is no price makes the function fail, and the matching functions then
    // reject the record. The run therefore finds nothing rather than ignoring the criterion.
    if (m_pCriteria->szStrike[0] && !BkpStrikeUnits(m_pCriteria->szStrike, strike)) return false;
    return true;
}

bool COnlineBackupWriter::MatchRecord(const OrderTradeRecord& r, int bookType, bool auction) {
    const OnlineBackupCriteria& c = *m_pCriteria;
    const bool admin = gApp.IsAdminUser();
    const bool isTrade = r.iOrderTradeStatus >= 11;
    // Auction records skip the tests of account, contract and participant, and the administrator's
    // test of user and branch further down. Side, book type, time and numbers apply to them as
    // well.
    if (!auction) {
        // A record whose latest status is 0 is passed over unless its own status is 14, 15 or 16.
        if (r.iLatestStatus == 0 && r.iOrderTradeStatus != 14 && r.iOrderTradeStatus != 15 &&
            r.iOrderTradeStatus != 16)
            return false;
        const QByteArrayView account = FieldText(r.cAccountNumber);
        // For an administrator the record's own mark decides, 2 for "Pro" and 1 for "All Clients",
        // because the member id that other users' accounts are compared with says nothing about
        // other members. "All" or a typed account goes through the common test.
        if (admin && !std::strcmp(c.szClientAccount, "Pro")) {
            if (r.iProClient != 2) return false;
        } else if (admin && !std::strcmp(c.szClientAccount, "All Clients")) {
            if (r.iProClient != 1) return false;
        } else if (!BkpAccountMatches(c.szClientAccount, account)) {
            return false;
        }
        // The word for any instrument is "ALL" in capitals, while the account test above knows
        // "All". The comparison is exact, so the two cannot be exchanged.
        if (!BkpIsAnyText(c.szInstrument, FieldText(r.cInstrumentName), {"ALL"})) return false;
        if (c.szSymbol[0] && FieldText(r.cSymbol) != QByteArrayView(c.szSymbol)) return false;
        if (!BkpIsAnyText(c.szOptionType, FieldText(r.cOptionType), {"ALL", "XX"})) return false;
        int64_t expiry, strike;
        if (!ContractBounds(expiry, strike)) return false;
        if (expiry != -1 && expiry != r.lExpiryDate) return false;
        if (strike != -1 && strike != r.lStrikePrice) return false;
        const BackupCategoryOptions& t = m_options[BackupCategory::Trade];
        if (t.bOption1 && isTrade) {
            const QByteArrayView participant = FieldText(r.cParticipant);
            // With a participant typed, trades with that participant alone are kept. With none
            // typed, trades whose participant is the record's own broker are dropped: broker "123"
            // with participant "123" goes, with participant "456" stays.
            if (c.szParticipant[0] ? participant != QByteArrayView(c.szParticipant)
                                   : participant == TrimmedFieldText(r.cBrokerId))
                return false;
            // Counts just while the first option is on, and narrows those trades to status 17.
            if (t.bOption2 && r.iOrderTradeStatus != 17) return false;
        }
    }
    // Besides its answer this sets m_bIncludeOrder and m_bIncludeTrade, which FormatRecord reads.
    // A record must therefore be formatted right after it was matched, before the next one is
    // tested.
    if (!MatchSide(r)) return false;
    // Book type 0 in the criteria stands for all books.
    if (bookType != 0 && r.iBookType != bookType) return false;
    if (!MatchTimeWindow(r) || !MatchNumberRange(r)) return false;
    if (!auction && admin) {
        // An administrator's read covers more than one user, so the record must belong to the
        // typed user and branch. An empty field reads as 0.
        if (r.iTraderNum != std::atoi(c.szUserId) || r.iUsrBranchNo != std::atoi(c.szBranchId))
            return false;
    }
    return true;
}

bool COnlineBackupWriter::MatchSide(const OrderTradeRecord& r) {
    // Cleared first, so a record rejected below leaves nothing behind from the one before.
    m_bIncludeOrder = m_bIncludeTrade = false;
    const BackupCategoryOptions& o = m_options[BackupCategory::Order];
    const BackupCategoryOptions& t = m_options[BackupCategory::Trade];
    if (r.cOpenClose != 'O' && r.cOpenClose != 'C') return false;
    const bool open = r.cOpenClose == 'O';
    if (r.iBuySell == 1) {
        m_bIncludeOrder = open ? o.bOpenBuy : o.bCloseBuy;
        m_bIncludeTrade = open ? t.bOpenBuy : t.bCloseBuy;
        // Broader than the two flags: true when either category wants any buy. An opening buy with
        // just the order's close-buy checked passes here, but both flags are false and no line is
        // written.
        return o.bOpenBuy || o.bCloseBuy || t.bOpenBuy || t.bCloseBuy;
    }
    if (r.iBuySell == 2) {
        m_bIncludeOrder = open ? o.bOpenSell : o.bCloseSell;
        m_bIncludeTrade = open ? t.bOpenSell : t.bCloseSell;
        return o.bOpenSell || o.bCloseSell || t.bOpenSell || t.bCloseSell;
    }
    return false;
}

bool COnlineBackupWriter::MatchTimeWindow(const OrderTradeRecord& r) const {
    const int status = r.iOrderTradeStatus;
    // These statuses have no window to be tested against; the caller takes neither of them as an
    // order or a trade.
    if (status == 9 || status == 10) return true;
    // Orders are placed by the time they were entered, trades by the time of the trade.
    return status <= 8 ? InWindow(BackupCategory::Order, r.lEntryDateTime)
                       : InWindow(BackupCategory::Trade, r.lActivityTime);
}

bool COnlineBackupWriter::InWindow(int category, int64_t time) const {
    // The later of the two starts counts, which lets each category go on from its own point in a
    // timed run. With a start of 1000, a category start of 1601 and an end of 1800, times from
    // 1601 to 1800 pass, both ends included.
    const int64_t start = std::max<int64_t>(m_pCriteria->lStartTime, m_categoryStart[category]);
    return start <= time && time <= m_pCriteria->lEndTime;
}

bool COnlineBackupWriter::MatchNumberRange(const OrderTradeRecord& r) const {
    const OnlineBackupCriteria& c = *m_pCriteria;
    // The range of order numbers also holds for trades, by the order they belong to, while a side
    // is checked for orders. With a range from 500, a trade of order 400 is dropped whatever its
    // own number.
    if (m_options[BackupCategory::Order].AnySide() &&
        (BkpBelowBound(r.dOrderNumber, c.dOrderStartNo) ||
         BkpAboveBound(r.dOrderNumber, c.dOrderEndNo)))
        return false;
    if (r.iOrderTradeStatus >= 11 && m_options[BackupCategory::Trade].AnySide()) {
        if (c.lTradeStartNo != -1 && r.lFillNumber < c.lTradeStartNo) return false;
        if (c.lTradeEndNo != -1 && r.lFillNumber > c.lTradeEndNo) return false;
    }
    return true;
}

void COnlineBackupWriter::FormatRecord(OrderTradeRecord& r, bool auction) {
    // The key must be spelled as the contract is stored: series "GS" for auctions and "XX"
    // otherwise, and option type "XX" for a future, which is known by its strike of -1.
    ContractKey key{};
    SetFieldText(key.instrumentName, FieldText(r.cInstrumentName));
    SetFieldText(key.symbol, FieldText(r.cSymbol));
    SetFieldText(key.series, auction ? "GS" : "XX");
    key.expiryDate = r.lExpiryDate;
    key.strikePrice = r.lStrikePrice;
    SetFieldText(key.optionType,
                 r.lStrikePrice == -1 ? QByteArrayView("XX") : FieldText(r.cOptionType));
    key.caLevel = 99;
    const bool order = r.iOrderTradeStatus <= 8;
    const int category = order ? BackupCategory::Order : BackupCategory::Trade;
    QByteArray name;
    switch (SecurityName(key, name)) {
    case kFound:
        break;
    case kMissing:
        // Without a contract there is no security name and so no line. The record is noted with
        // its order or trade number, and the run goes on.
        m_skipped.append({category, order ? r.dOrderNumber : double(r.lFillNumber)});
        return;
    default:
        // The missing line would make the file incomplete, so the whole category is marked and the
        // commit leaves its target untouched.
        m_readFailed[category] = true;
        return;
    }
    // The sides come from MatchSide and the mode from RunBackup. Both are needed, as side boxes
    // may be checked for a category that is not chosen.
    if (order && m_bIncludeOrder && (m_orderTradeMode == 1 || m_orderTradeMode == 3))
        FormatOrderLine(r, name, auction);
    if (!order && m_bIncludeTrade && (m_orderTradeMode == 2 || m_orderTradeMode == 3))
        FormatTradeLine(r, name, auction);
}

void COnlineBackupWriter::FormatOrderLine(const OrderTradeRecord& record,
                                          const QByteArray& securityName, bool auction) {
    // A copy, because the book type is changed below for orders with a trigger price.
    OrderTradeRecord r = record;
    const int d = BkpDecimals(FieldText(r.cSymbol));
    const bool future = r.lStrikePrice == -1;
    const CMarketSession& cd = BkpCd();
    const bool offline = BkpOfflineUse();
    BkpLine line;
    line(BkpOrderNumber(r.dOrderNumber))(BkpNum(r.iOrderTradeStatus), " ,");
    line(FieldText(r.cInstrumentName).toByteArray())(BkpColumn(FieldText(r.cSymbol), 10));
    // Fields without a value are filled with blanks of the same width, so the columns stay in line
    // for auctions and futures. A strike of 72.5 with 4 decimals is "72.5000" behind four blanks,
    // 11 characters like the blanks of a future.
    line(auction ? Blanks(9) : BkpDate(r.lExpiryDate));
    line(future ? Blanks(11) : BkpRight(BkpPrice(r.lStrikePrice, 3, d), 11));
    line(future ? Blanks(2) : BkpColumn(FieldText(r.cOptionType), 2));
    line(BkpColumn(securityName, 25));
    // Has to come before the next two fields, as both the number and the abbreviation of the book
    // are taken from it.
    if (r.lTriggerPrice != 0) r.iBookType = 3;
    line(BkpLeft(BkpNum(r.iBookType), 2));
    const QByteArray abbreviation =
        BkpBookAbbreviation(r.iBookType, r.iMITtype == 1, auction, "SL ");
    if (!abbreviation.isEmpty()) line(abbreviation);
    line(BkpLeft(BkpNum(r.iMarketType), 2));
    QByteArray user;
    // A signed-on user's own id comes first, then the trader of a normal record. For auction
    // records it is the typed member id when no market is logged on, and the session's user id
    // otherwise.
    if (BkpCdSignedOn())
        user = BkpNum(cd.m_nUserId);
    else if (!auction)
        user = BkpNum(r.iTraderNum);
    else
        user =
            offline ? QByteArray(m_pCriteria ? m_pCriteria->szMemberId : "") : BkpNum(cd.m_nUserId);
    line(BkpLeft(user, 5));
    // The session has no branch of use while no market is logged on, so the record's own is
    // written then.
    line(BkpLeft(BkpNum(offline ? r.iUsrBranchNo : cd.m_nBranch), 3));
    line(BkpNum(r.iBuySell));
    for (int32_t quantity : {r.lDisclosedVol, r.lDisclosedVolRemaining, r.lTotalVolRemaining,
                             r.lVolume, r.lMinFillQty})
        line(BkpLeft(BkpNum(quantity), 9));
    line(BkpChar(r.cAON, "0"))(BkpLeft(BkpNum(r.lVolFilledToday), 9));
    // Order type '1' gets a fixed 0.01 in place of its stored price; with 4 decimals the column
    // reads "0.0100" behind five blanks. Other prices are written without their sign.
    line(r.cOrderType == '1' ? BkpFixed(0.01, 11, d)
                             : BkpPrice(std::llabs(int64_t(r.lPrice)), 11, d));
    line(BkpColumnOrNil(FieldText(r.cBrokerId), 5))(BkpChar(r.cOrderType, ""));
    line(BkpDateTimeOrNil(r.lGoodTillDate))(BkpChar(r.cDuration, ""))(BkpNum(r.iProClient));
    line(BkpColumn(FieldText(r.cAccountNumber), 10));
    const QByteArrayView participant = FieldText(r.cParticipant);
    // A single blank counts as no participant here, in addition to the empty text.
    line(participant == " " ? BkpLeft("Nil", 12) : BkpColumnOrNil(participant, 12));
    line(BkpOpenClose(r.cOpenClose, "CLOSE "))(r.iBocColFlag == 1 ? "COL    " : "UNCOVER");
    line(BkpDateTimeOrNil(r.lLastEntryDateTime))(BkpColumnOrNil(FieldText(r.cOERemarks), 24));
    line(BkpLeft(BkpDateTime(r.lEntryDateTime), 20));
    // Just book type 4 has this broker; other books write "Nil" filled to six characters.
    line(r.iBookType == 4 ? FieldText(r.cOpBrokerId).toByteArray() : QByteArray("Nil   "));
    m_orderLines.append(line.End());
}

void COnlineBackupWriter::FormatTradeLine(const OrderTradeRecord& r, const QByteArray& securityName,
                                          bool auction) {
    // Unlike the order line, this one leaves the book type as stored, takes user and branch from
    // the record itself, and abbreviates a plain book 3 as "ST ".
    const int d = BkpDecimals(FieldText(r.cSymbol));
    const bool future = r.lStrikePrice == -1;
    BkpLine line;
    line(BkpLeft(BkpNum(r.lFillNumber), 8))(BkpNum(r.iOrderTradeStatus));
    line(BkpColumn(FieldText(r.cInstrumentName), 6))(BkpColumn(FieldText(r.cSymbol), 10));
    line(auction ? Blanks(9) : BkpDate(r.lExpiryDate));
    if (future) {
        line(Blanks(11));
    } else {
        const QByteArray strike = BkpPrice(r.lStrikePrice, 3, d);
        line(strike == "0" ? BkpLeft("Nil", 11) : BkpRight(strike, 11));
    }
    line(future ? Blanks(2) : BkpColumn(FieldText(r.cOptionType), 2));
    line(BkpColumn(securityName, 25))(BkpNum(r.iBookType), " ,");
    const QByteArray abbreviation =
        BkpBookAbbreviation(r.iBookType, r.iMITtype == 1, auction, "ST ");
    if (!abbreviation.isEmpty()) line(abbreviation);
    line(BkpNum(r.iMarketType),
         " ,")(BkpLeft(BkpNum(r.iTraderNum), 5))(BkpLeft(BkpNum(r.iUsrBranchNo), 3));
    line(BkpNum(r.iBuySell))(BkpLeft(BkpNum(r.lFillQty), 9))(BkpPrice(r.lFillPrice, 11, d));
    line(BkpNum(r.iProClient))(BkpColumn(FieldText(r.cAccountNumber), 10));
    line(BkpColumnOrNil(FieldText(r.cParticipant), 12))(BkpOpenClose(r.cOpenClose, "CLOSE "));
    line(r.cCoverUncover == 'V' ? "COVER " : "UNCOVER");
    line(BkpDateTimeOrNil(r.lActivityTime))(BkpDateTimeOrNil(r.lLastModified));
    line(BkpOrderNumber(r.dOrderNumber));
    QByteArrayView broker = "Nil";
    // An administrator sees the record's broker. Other users see a broker on trades of book type 4
    // and "Nil" on the rest, cut or filled to five characters in each case.
    if (gApp.IsAdminUser())
        broker = FieldText(r.cBrokerId);
    else if (r.iBookType == 4)
        broker = FieldText(r.cOpBrokerId);
    line(BkpColumn(broker, 5))(BkpDateTimeOrNil(r.lLastEntryDateTime));
    m_tradeLines.append(line.End());
}

// --- spread orders ---

void COnlineBackupWriter::WriteSpreadFile(int bookType) {
    if (!PrepareFiles(BackupCategory::Spread)) return;
    std::vector<SpdOrderRecord> records;
    if (!ReadAll(gLocalDB->GetSpreadInfo(records), {BackupCategory::Spread})) return;
    for (const SpdOrderRecord& r : records) {
        // The read can bring other statuses too; those above 8 are no orders and have no place in
        // this file.
        if (r.iOrderTradeStatus > 8 || !MatchSpreadRecord(r, bookType)) continue;
        const int named = FormatSpreadRecord(r);
        // One leg without a contract costs the whole spread its line. It is noted by order number,
        // while a failed read marks the category for the commit.
        if (named == kMissing)
            m_skipped.append({int(BackupCategory::Spread), r.dOrderNumber});
        else if (named != kFound)
            m_readFailed[BackupCategory::Spread] = true;
    }
    FlushLines(BackupCategory::Spread, m_spreadLines);
}

bool COnlineBackupWriter::MatchSpreadRecord(const SpdOrderRecord& r, int bookType) const {
    const OnlineBackupCriteria& c = *m_pCriteria;
    if (r.iLatestStatus == 0 && r.iOrderTradeStatus != 14) return false;
    if (!BkpAccountMatches(c.szClientAccount, FieldText(r.cAccountNumber))) return false;
    int64_t expiry, strike;
    if (!ContractBounds(expiry, strike)) return false;
    const int legs = 3;
    const QByteArrayView instruments[legs] = {
        FieldText(r.cLeg1Instrument), FieldText(r.cLeg2Instrument), FieldText(r.cLeg3Instrument)};
    const QByteArrayView symbols[legs] = {FieldText(r.cLeg1Symbol), FieldText(r.cLeg2Symbol),
                                          FieldText(r.cLeg3Symbol)};
    const SpdOrderLeg* legRecords[legs] = {&r.leg1, &r.leg2, &r.leg3};
    // Each criterion asks for any one leg, and not for the same leg throughout: a symbol found on
    // leg 1 and an expiry found on leg 2 together let the spread pass.
    const auto anyLeg = [&](auto test) {
        for (int i = 0; i < legs; ++i)
            if (test(i)) return true;
        return false;
    };
    const QByteArrayView instrument(c.szInstrument), symbol(c.szSymbol), option(c.szOptionType);
    // Texts are compared by their beginning here, while MatchRecord wants them equal: the symbol
    // "USD" also finds a leg "USDINR".
    if (instrument != "ALL" &&
        !anyLeg([&](int i) { return instruments[i].startsWith(instrument); }))
        return false;
    if (!symbol.isEmpty() && !anyLeg([&](int i) { return symbols[i].startsWith(symbol); }))
        return false;
    // Turned round so that any beginning of "ALL", the empty text included, means every option
    // type. A criterion that begins with "XX" does the same.
    if (!QByteArrayView("ALL").startsWith(option) && !option.startsWith("XX") &&
        !anyLeg([&](int i) { return FieldText(legRecords[i]->cOptionType).startsWith(option); }))
        return false;
    if (expiry != -1 && !anyLeg([&](int i) { return legRecords[i]->lExpiryDate == expiry; }))
        return false;
    if (strike != -1 && !anyLeg([&](int i) { return legRecords[i]->lStrikePrice == strike; }))
        return false;
    if (bookType != 0 && r.iBookType != bookType) return false;
    if (r.iOrderTradeStatus <= 8 && !InWindow(BackupCategory::Spread, r.lEntryDateTime))
        return false;
    return !BkpBelowBound(r.dOrderNumber, c.dSpreadStartNo) &&
           !BkpAboveBound(r.dOrderNumber, c.dSpreadEndNo);
}

int COnlineBackupWriter::FormatSpreadRecord(const SpdOrderRecord& r) {
    struct Leg {
        const char* instrument;
        const char* symbol;
        const SpdOrderLeg& leg;
    };
    const Leg legs[3] = {{r.cLeg1Instrument, r.cLeg1Symbol, r.leg1},
                         {r.cLeg2Instrument, r.cLeg2Symbol, r.leg2},
                         {r.cLeg3Instrument, r.cLeg3Symbol, r.leg3}};
    QByteArray names[3];
    // Two legs are looked up unless the record says three, and the third name stays empty then.
    // The names are complete before the line is begun, so no half-built line is ever added.
    for (int i = 0; i < (r.iNumLegs == 3 ? 3 : 2); ++i) {
        ContractKey key{};
        // The leg holds plain pointers, which no longer know the size of their fields, so 7 and 11
        // are given by hand.
        SetFieldText(key.instrumentName, FieldText(legs[i].instrument, 7));
        SetFieldText(key.symbol, FieldText(legs[i].symbol, 11));
        SetFieldText(key.series, "XX");
        key.expiryDate = legs[i].leg.lExpiryDate;
        key.strikePrice = legs[i].leg.lStrikePrice;
        SetFieldText(key.optionType, key.strikePrice == -1 ? QByteArrayView("XX")
                                                           : FieldText(legs[i].leg.cOptionType));
        key.caLevel = 99;
        if (const int named = SecurityName(key, names[i]); named != kFound) return named;
    }
    FormatSpreadLine(r, names);
    return kFound;
}

void COnlineBackupWriter::FormatSpreadLine(const SpdOrderRecord& record,
                                           const QByteArray names[3]) {
    // A copy, as the book type may be changed for this line alone.
    SpdOrderRecord r = record;
    // Decides the layout. Kind 1 leaves out the price of leg 1 and the volumes of leg 2 and writes
    // a price difference instead of the second price; kind 3 adds a third leg at the end.
    const int kind = r.iNumLegs;
    const int d[3] = {BkpDecimals(FieldText(r.cLeg1Symbol)), BkpDecimals(FieldText(r.cLeg2Symbol)),
                      BkpDecimals(FieldText(r.cLeg3Symbol))};
    const CMarketSession& cd = BkpCd();
    const bool offline = BkpOfflineUse();
    QByteArray user;
    if (BkpCdSignedOn())
        user = BkpNum(cd.m_nUserId);
    else if (offline)
        user = m_pCriteria ? QByteArray(m_pCriteria->szMemberId) : QByteArray();
    else
        user = BkpNum(cd.m_nUserId);
    // Both NUL and a blank become "0", so a NUL cannot get into the text file and the column is
    // not left blank.
    const auto characterRule = [](char c) {
        return c == '\0' || c == ' ' ? QByteArray("0") : QByteArray(1, c);
    };
    // Shared by all legs, so a change to these six columns changes each leg's part of the line
    // alike.
    const auto contract = [&](BkpLine& line, const char* instrument, const char* symbol,
                              const SpdOrderLeg& leg, int decimals, const QByteArray& name) {
        const bool future = leg.lStrikePrice == -1;
        line(BkpColumn(FieldText(instrument, 7), 6))(BkpColumn(FieldText(symbol, 11), 10));
        line(BkpDate(leg.lExpiryDate));
        line(future ? Blanks(11) : BkpRight(BkpPrice(leg.lStrikePrice, 3, decimals), 11));
        line(future ? Blanks(2) : BkpColumn(FieldText(leg.cOptionType), 2));
        line(BkpColumn(name, 25));
    };
    const auto legPrice = [](const SpdOrderLeg& leg, int decimals) {
        return BkpLeft(BkpPrice(std::llabs(int64_t(leg.lPrice)), 3, decimals), 13);
    };
    const auto cover = [](int16_t code) { return code == 1 ? "COL    " : "UNCOVER"; };

    BkpLine line;
    line(BkpLeft(BkpNum(kind), 2))(BkpOrderNumber(r.dOrderNumber))(
        BkpLeft(BkpNum(r.iOrderTradeStatus), 2));
    contract(line, r.cLeg1Instrument, r.cLeg1Symbol, r.leg1, d[0], names[0]);
    // A trigger price on the first leg makes the spread a book 3, before number and abbreviation
    // are written. Book 3 has no abbreviation here, and the field stays as an empty one between
    // its commas.
    if (r.leg1.lTriggerPrice != 0) r.iBookType = 3;
    line(BkpLeft(BkpNum(r.iBookType), 2));
    line(r.iBookType == 1 ? "RL " : r.iBookType == 2 ? "ST " : r.iBookType == 4 ? "NT " : "");
    line(BkpLeft(BkpNum(r.iMarketType), 2))(BkpLeft(user, 5));
    // With no market logged on the record's own branch is written, otherwise the one from the
    // criteria.
    line(BkpLeft(
        offline ? BkpNum(r.iBranchId) : QByteArray(m_pCriteria ? m_pCriteria->szBranchId : ""), 3));
    line(BkpNum(r.leg1.iBuySell));
    for (int32_t quantity : {r.leg1.lDisclosedVol, r.leg1.lDisclosedVolRemaining,
                             r.leg1.lTotalVolRemaining, r.leg1.lVolume, r.leg1.lMinFillQty})
        line(BkpLeft(BkpNum(quantity), 9));
    line(BkpChar(r.cFillCondition, "0"));
    if (kind != 1) line(legPrice(r.leg1, d[0]));
    line(BkpColumnOrNil(FieldText(r.cBrokerId), 3))(characterRule(r.leg1.cPriceKind));
    line(characterRule(r.cDuration))(BkpNum(r.iProClient))(
        BkpColumn(FieldText(r.cAccountNumber), 10));
    line(BkpColumnOrNil(FieldText(r.cParticipant), 12))(BkpOpenClose(r.leg1.cOpenClose, "CLOSE"));
    line(cover(r.iColFlag))(BkpDateTimeOrNil(r.lStateDateTime));
    line(BkpColumnOrNil(FieldText(r.cOERemarks), 24))(BkpDateTime(r.lEntryDateTime));
    contract(line, r.cLeg2Instrument, r.cLeg2Symbol, r.leg2, d[1], names[1]);
    line(BkpLeft(user, 5))(BkpNum(r.leg2.iBuySell));
    if (kind != 1)
        for (int32_t quantity : {r.leg2.lDisclosedVol, r.leg2.lDisclosedVolRemaining,
                                 r.leg2.lTotalVolRemaining, r.leg2.lVolume})
            line(BkpLeft(BkpNum(quantity), 9));
    line(BkpLeft(BkpNum(r.leg2.lMinFillQty), 9));
    if (kind != 1) {
        line(legPrice(r.leg2, d[1]));
    } else {
        // The sign follows the side of the second leg: a difference of 2500000 units is written as
        // 0.2500 when leg 2 sells and as -0.2500 when it buys, with 4 decimals.
        const int64_t difference =
            r.leg2.iBuySell == 1 ? -int64_t(r.lPriceDifference) : int64_t(r.lPriceDifference);
        line(BkpPrice(difference, 11, d[1]));
    }
    line(characterRule(r.leg2.cPriceKind))(BkpOpenClose(r.leg2.cOpenClose, "CLOSE"));
    line(cover(r.iColFlag));
    if (kind == 3) {
        contract(line, r.cLeg3Instrument, r.cLeg3Symbol, r.leg3, d[2], names[2]);
        line(BkpNum(r.leg3.iBuySell));
        for (int32_t quantity : {r.leg3.lDisclosedVol, r.leg3.lDisclosedVolRemaining,
                                 r.leg3.lTotalVolRemaining, r.leg3.lVolume, r.leg3.lMinFillQty})
            line(BkpLeft(BkpNum(quantity), 9));
        line(legPrice(r.leg3, d[2]))(characterRule(r.leg3.cPriceKind));
        line(BkpOpenClose(r.leg3.cOpenClose, "CLOSE"));
        line(r.leg3.cCoverUncover == 'V' ? "COVER  " : "UNCOVER");
    }
    m_spreadLines.append(line.End());
}

// --- exercise and position-liquidation requests ---

int COnlineBackupWriter::WriteExercisePlFiles() {
    // Each running category gets its files ready before the common read, and the first failure
    // ends this part.
    if ((m_exPlMode == 4 || m_exPlMode == 6) && !PrepareFiles(BackupCategory::Exercise)) return 42;
    if ((m_exPlMode == 5 || m_exPlMode == 6) && !PrepareFiles(BackupCategory::PositionLiquidation))
        return 43;
    std::vector<ExPlRecord> records;
    if (!ReadAll(gLocalDB->GetExPlInfo(records),
                 {BackupCategory::Exercise, BackupCategory::PositionLiquidation}))
        return 1;
    for (const ExPlRecord& r : records) {
        // 'E' marks an exercise request and 'P' a position liquidation. Each is taken when the
        // mode does not limit the run to the other one, and requests of a kind other than 1 are
        // passed over.
        const bool exercise = r.entryMode == 'E' && m_exPlMode != 5;
        const bool liquidation = r.entryMode == 'P' && m_exPlMode != 4;
        if (r.kind != 1 || !(exercise || liquidation)) continue;
        ContractRecord contract{};
        const int matched = MatchExPlRecord(r, contract);
        // It is not known whether the request would have matched, so its category is marked as not
        // read and its target stays unchanged.
        if (matched == kNotRead)
            m_readFailed[exercise ? BackupCategory::Exercise
                                  : BackupCategory::PositionLiquidation] = true;
        else if (matched == kFound)
            FormatExPlLine(r, FieldText(contract.securityName).toByteArray(), contract);
    }
    // The list of a category outside the run is empty, and FlushLines then leaves its file alone.
    FlushLines(BackupCategory::Exercise, m_exLines);
    FlushLines(BackupCategory::PositionLiquidation, m_plLines);
    return 1;
}

int COnlineBackupWriter::MatchExPlRecord(const ExPlRecord& r, ContractRecord& contract) const {
    // Answers kFound for a request to be written, kMissing for one to be passed over and kNotRead
    // when its contract could not be read. The contract is filled in for FormatExPlLine along the
    // way.
    const OnlineBackupCriteria& c = *m_pCriteria;
    if (r.kind == 0) return kMissing;
    if (!BkpAccountMatches(c.szClientAccount, FieldText(r.account))) return kMissing;
    int64_t expiry, strike;
    if (!ContractBounds(expiry, strike)) return kMissing;
    // A request holds just the token of its contract, so symbol, expiry and strike can be tested
    // after this read alone. The tests that need no contract come first and spare the read.
    if (const int16_t read = gLocalDB->GetSecurityData(r.token, &contract); read != 0)
        return read == kBkpNoRecords ? kMissing : kNotRead;
    if (!BkpIsAnyText(c.szInstrument, FieldText(contract.instrumentName), {"ALL"})) return kMissing;
    if (c.szSymbol[0] && FieldText(contract.symbol) != QByteArrayView(c.szSymbol)) return kMissing;
    if (!BkpIsAnyText(c.szOptionType, FieldText(contract.optionType), {"ALL", "XX"}))
        return kMissing;
    if (expiry != -1 && expiry != contract.expiryDate) return kMissing;
    if (strike != -1 && strike != contract.strikePrice) return kMissing;
    if (!InWindow(r.entryMode == 'E' ? BackupCategory::Exercise
                                     : BackupCategory::PositionLiquidation,
                  r.logTime))
        return kMissing;
    if (r.entryMode == 'E') {
        const BackupCategoryOptions& ex = m_options[BackupCategory::Exercise];
        if (BkpBelowBound(r.explNumber, c.dExerciseStartNo) ||
            BkpAboveBound(r.explNumber, c.dExerciseEndNo))
            return kMissing;
        // Choice 1 needs the first option and choice 2 the second; a request with any other choice
        // is not held back.
        if ((r.exerciseChoice == 1 && !ex.bOption1) || (r.exerciseChoice == 2 && !ex.bOption2))
            return kMissing;
        return kFound;
    }
    return BkpBelowBound(r.explNumber, c.dPlStartNo) || BkpAboveBound(r.explNumber, c.dPlEndNo)
               ? kMissing
               : kFound;
}

void COnlineBackupWriter::FormatExPlLine(const ExPlRecord& r, const QByteArray& securityName,
                                         const ContractRecord& contract) {
    const int d = BkpDecimals(FieldText(contract.symbol));
    const bool future = contract.strikePrice == -1;
    const CMarketSession& cd = BkpCd();
    QByteArray user;
    // The session's user id is written when signed on and for requests marked "CM", the request's
    // own user id otherwise.
    if (BkpCdSignedOn() || FieldText(r.otherMemberMark) == "CM")
        user = BkpNum(cd.m_nUserId);
    else
        user = BkpNum(r.userId);
    BkpLine line;
    // The letter and a number of 13 characters make 14, filled to 16: request 42 of an exercise is
    // "E", eleven blanks, "42" and two blanks.
    line(BkpLeft(QString::asprintf("%c%13.0f", r.entryMode, r.explNumber).toLatin1(), 16));
    line(BkpLeft(BkpNum(r.exerciseChoice), 2))(BkpLeft(BkpNum(r.requestType), 2));
    line(BkpColumn(FieldText(contract.instrumentName), 6))(
        BkpColumn(FieldText(contract.symbol), 10));
    line(BkpDate(contract.expiryDate));
    // A future gets nine blanks here, not the eleven of the order and trade lines.
    line(future ? Blanks(9) : BkpPrice(contract.strikePrice, 3, d));
    line(future ? Blanks(2) : FieldText(contract.optionType).toByteArray());
    line(BkpColumn(securityName, 25))(BkpLeft(BkpNum(r.marketType), 2))(
        BkpLeft(BkpNum(r.quantity), 9));
    line(BkpColumnOrNil(FieldText(r.memberId), 5));
    line(BkpLeft(BkpOfflineUse() ? BkpNum(r.branchId)
                                 : QByteArray(m_pCriteria ? m_pCriteria->szBranchId : ""),
                 3));
    line(BkpLeft(user, 5))(BkpNum(r.proClient))(BkpColumn(FieldText(r.account), 10));
    line(BkpDateTimeOrNil(r.logTime))(TrimmedFieldText(r.participant).toByteArray());
    line(BkpColumnOrNil(FieldText(r.remarks), 30))(BkpDateTime(r.entryTime));
    (r.entryMode == 'P' ? m_plLines : m_exLines).append(line.End());
}

// --- files ---

void COnlineBackupWriter::FlushLines(int category, QList<QByteArray>& lines) {
    // With no lines the file is not opened at all: it stays empty as PrepareFiles left it, or
    // untouched when the category is not in the run.
    if (lines.isEmpty()) return;
    QByteArray all;
    for (const QByteArray& line : lines)
        all += line;
    // The list is used again by the auction pass, which would otherwise write the normal lines a
    // second time.
    lines.clear();
    // The temporary file keeps bare line feeds; the commit makes them CR LF.
    QFile temp(zfs::NativePath(QString::fromLatin1(BkpTempPath(m_strDataFolder, category))));
    // The flush brings out an error of the buffered write while it can still be noticed. A short
    // write counts as a failure too, as the commit would otherwise copy a file with lines missing.
    if (!temp.open(QIODevice::Append) || temp.write(all) != all.size() || !temp.flush())
        m_tempFailed[category] = true;
}

int COnlineBackupWriter::CommitFiles() {
    int result = 0;
    bool anyData = false;
    std::uint64_t needed = 0;
    QByteArray contents[BackupCategory::Count];
    // Cleared at the start, so that after an early return no category passes for dealt with
    // because of an earlier run.
    for (bool& filed : m_filed)
        filed = false;
    // A file the write phase could not make ends it before the categories after it are read:
    // their empty temporary files are no run without data.
    for (int c : kBkpRunOrder) {
        if (!InRun(c)) continue;
        if (m_tempFailed[c]) return BackupResult::kCannotRead + BkpCodeOffset(c);
        if (m_targetFailed[c]) return BackupResult::kCannotMake + BkpCodeOffset(c);
    }
    // A category whose records could not be read from the local database is left as it is:
    // its file does not change, and its window is taken again by the next run.
    int notRead = 0;
    // All temporary files are read into memory before the first target is written, so an
    // unreadable one ends the run with the targets still unchanged.
    for (int c : kBkpRunOrder) {
        if (!InRun(c)) continue;
        if (m_readFailed[c]) {
            // The first category that was not read gives the run its code; the others are still
            // carried out.
            if (!notRead) notRead = BackupResult::kDatabaseNotRead + BkpCodeOffset(c);
            continue;
        }
        const QString temp = QString::fromLatin1(BkpTempPath(m_strDataFolder, c));
        QByteArray& bytes = contents[c];
        // A temporary file that cannot be read is no run without data.
        if (zfs::ReadWholeFile(temp, kBkpMaxFile, &bytes) != 0)
            return BackupResult::kCannotRead + BkpCodeOffset(c);
        // Each line feed grows to two bytes in the target, so it is counted twice: 200 lines of
        // 20000 bytes in all need 20200.
        needed += std::uint64_t(bytes.size() + bytes.count('\n'));
        if (!bytes.isEmpty()) {
            anyData = true;
            continue;
        }
        // An empty window is finished as well, so a timed run may go on behind it and need not
        // search it again.
        m_filed[c] = true; // the window holds nothing for this file
        // A later empty category replaces the code of an earlier one. It becomes the run's answer
        // just when no category had data.
        result = BackupResult::kNoOrder + BkpCodeOffset(c);
        // A timed run reports through its result alone; a message box on each tick would wait for
        // someone to close it.
        if (!m_timedRun)
            win::MessageBox(0, QString::fromLatin1(kBkpCategories[c].noData),
                            QString::fromLatin1(kBkpCaption), win::MB_ICONERROR);
        const bool exPl = m_exPlMode != 0;
        const bool stop =
            (c == BackupCategory::Order && m_orderTradeMode == 1 && !exPl) ||
            (c == BackupCategory::Trade && m_orderTradeMode == 2 && !exPl) ||
            c == BackupCategory::Spread ||
            (c == BackupCategory::Exercise && m_exPlMode == 4 && m_orderTradeMode == 0) ||
            (c == BackupCategory::PositionLiquidation && m_exPlMode == 5 && m_orderTradeMode == 0);
        if (stop) return notRead ? notRead : result;
    }
    std::uint64_t free = 0;
    // A query that fails counts as no space, and the free space must exceed the need, not just
    // equal it. Nothing has been written to a target by the commit up to here.
    if (m_freeSpace(m_strDestFolder, &free) != 0 || needed >= free) return BackupResult::kNoSpace;
    // The targets follow one another, so a failure here leaves the categories before it finished
    // and marked in m_filed, and those after it undone.
    for (int c : kBkpRunOrder) {
        if (!InRun(c) || m_readFailed[c]) continue;
        QByteArray bytes = contents[c];
        // A tick without new lines has nothing to add, so the target is not rewritten.
        if (m_timedRun && bytes.isEmpty()) continue;
        // Done before the earlier lines are put in front: those already end in CR LF and would get
        // a second CR.
        bytes.replace('\n', "\r\n");
        const QString target = TargetPath(c);
        const int failed = BackupResult::kCannotMake + BkpCodeOffset(c);
        if (m_timedRun) {
            // A tick's lines follow the earlier ticks' lines in the target.
            QByteArray earlier;
            if (zfs::ReadWholeFile(target, kBkpMaxFile, &earlier) != 0) return failed;
            bytes.prepend(earlier);
        }
        // The whole file or none of it: written beside the target, then renamed over it, so a
        // failure leaves the target as the runs before made it.
        if (zfs::WriteWholeFile(target, bytes) != 0) return failed;
        // Set after the write has succeeded, so a category whose target failed is not taken as
        // done.
        m_filed[c] = true;
    }
    // A failed read outweighs everything else, even when other categories were written. Then comes
    // success if any category had data, and last the code of the last empty category.
    return notRead ? notRead : anyData ? BackupResult::kDone : result;
}
