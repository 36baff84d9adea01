/*
 * Keeps a market's report kinds as one fixed-size byte image and moves it between memory and two
 * files in the market's report folder, the user's own and the common one. Reading and changing an
 * entry works directly on the image, at offsets that the market's layout gives. Load comes before
 * Save, because Save writes nothing unless the last Load read or created the user's file. Load
 * lays the common file's broadcast entries over the user's, and Save carries their copies back
 * there.
 */
#include "reports/ReportRequest.h"

#include "platform/fs/FileOps.h"
#include "platform/fs/FsErrors.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/DataPaths.h"
#include "services/GlobalHandler.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

// The order of the rows is the list position: position 3 holds number 4. The row count goes into
// the file's head and CheckImage compares it, so with a row added or removed the existing files
// count as damaged.
constexpr ReportKind kReportRequestDerivKinds[] = {
    {1800, 1, IDS_RPT_OPEN_ORDERS},       {1913, 2, IDS_RPT_ORDER_LOG},
    {1850, 3, IDS_RPT_TRADES_DONE_TODAY}, {1916, 4, IDS_RPT_MARKET_STATISTICS},
    {1952, 5, IDS_RPT_SPREAD_ORDER_LOG},  {1954, 6, IDS_RPT_SPREAD_TRADES_TODAY},
    {1920, 7, IDS_RPT_MARKET_INDICES},    {1, 8, IDS_RPT_SPREAD_MARKET_STATISTICS},
};
// The market indices are at position 4 here but at position 6 in the derivatives table, so a
// position means nothing without its market.
constexpr ReportKind kReportRequestCmKinds[] = {
    {1800, 1, IDS_RPT_OPEN_ORDERS},       {1913, 2, IDS_RPT_ORDER_LOG},
    {1850, 3, IDS_RPT_TRADES_DONE_TODAY}, {1916, 4, IDS_RPT_MARKET_STATISTICS},
    {1920, 5, IDS_RPT_MARKET_INDICES},
};
// The broadcast reports' list positions, whose entries the common file holds.
constexpr int kReportRequestDerivBroadcast[] = {3, 6, 7};
// Positions, not numbers: 3 and 4 pick the kinds numbered 4 and 5.
constexpr int kReportRequestCmBroadcast[] = {3, 4};

constexpr char kReportRequestPrefix[] = "TRPT";
constexpr char kReportRequestSuffix[] = ".RRQ";

// An accessor that was not set counts as an unknown drive; calling an empty std::function would
// throw.
QString ReportRequestDriveOf(const std::function<QString(int)>& accessor, int market) {
    return accessor ? accessor(market) : QString();
}

} // namespace

QString ReportFolder(int market) {
    if (market != 0 && market != 1) return QString();
    const DataPaths::Inputs& inputs = DataPaths::GetInputs();
    QString drive = ReportRequestDriveOf(inputs.reportDrive, market);
    if (drive.isEmpty()) drive = ReportRequestDriveOf(inputs.dataDrive, market);
    if (drive.isEmpty()) return QString();
    // The drive text is expected without its colon, which is added here: "D" on market 0 becomes
    // "D:\ZovaPlusData-PLW\CMReports\".
    return drive + (market == 0 ? QStringLiteral(":\\ZovaPlusData-PLW\\CMReports\\")
                                : QStringLiteral(":\\ZovaCDData-PLW\\CDReports\\"));
}

bool CreateReportFolders(const QString& filePath) {
    const qsizetype slash = filePath.lastIndexOf(QLatin1Char('\\'));
    // A path with no backslash, or with one at its very start, names no folder to make and counts
    // as done.
    return slash <= 0 || zfs::CreateFolders(filePath.left(slash)) == zfs::ERROR_SUCCESS;
}

// The image has room for all 30 entries however few kinds the market lists, and its size is what
// files are later compared with. It starts as zeros, with a count of 0, until Load, ResetEntries
// or TakeImage fills it.
CReportRequest::CReportRequest(std::int16_t market, std::span<const ReportKind> kinds,
                               Layout layout, std::span<const int> broadcastPositions)
    : m_nMarket(market), m_Kinds(kinds), m_Layout(layout), m_BroadcastPositions(broadcastPositions),
      m_Image(4 + kEntries * layout.entrySize, '\0') {}

// In the 72-byte entry the title takes bytes 42 to 53, the time 64 to 67 and the constant 68 to
// 71, which ends the entry exactly.
CDerivReportRequest::CDerivReportRequest()
    : CReportRequest(1, kReportRequestDerivKinds, {72, 42, 64, 68}, kReportRequestDerivBroadcast) {}

CCmReportRequest::CCmReportRequest()
    : CReportRequest(0, kReportRequestCmKinds, {52, 23, 44, 48}, kReportRequestCmBroadcast) {}

// Does not check the position, so callers keep it within the list. Position 2 of a 72-byte layout
// starts at 4 + 2 * 72 = 148. The non-const data() detaches a shared image first, so a write does
// not reach its copies.
char* CReportRequest::Entry(QByteArray& image, int position) const {
    return image.data() + 4 + position * m_Layout.entrySize;
}
const char* CReportRequest::Entry(const QByteArray& image, int position) const {
    return image.constData() + 4 + position * m_Layout.entrySize;
}

QString CReportRequest::CheckImage(const QByteArray& image) const {
    // The size is tested first because the reads below need the four bytes of the head.
    if (image.size() != m_Image.size())
        return QStringLiteral("%1 bytes where %2 belong").arg(image.size()).arg(m_Image.size());
    const auto count = qFromLittleEndian<std::int16_t>(image.constData());
    const auto reserved = qFromLittleEndian<std::int16_t>(image.constData() + 2);
    if (count != GetCount() || reserved != 0)
        return QStringLiteral("%1 report kinds where %2 belong").arg(count).arg(GetCount());
    return QString();
}

// Rewrites the head and the fixed fields of the listed entries and leaves their times and copies
// alone, which lets Save call it on the image in use.
void CReportRequest::WriteKinds(QByteArray& image) const {
    for (int position = 0; position < GetCount(); ++position) {
        char* entry = Entry(image, position);
        const QByteArray title = LoadTitle(m_Kinds[position].titleId, kTitleLength);
        // The field is cleared first so that a shorter title leaves no tail of the old one.
        // LoadTitle's cut at 12 bytes keeps the copy inside the field; a title of full length has
        // no closing zero.
        std::memset(entry + m_Layout.titleOffset, 0, kTitleLength);
        std::memcpy(entry + m_Layout.titleOffset, title.constData(), title.size());
        entry[kNumberOffset] = char(m_Kinds[position].number);
        qToLittleEndian<std::int32_t>(1, entry + m_Layout.constantOffset);
    }
    qToLittleEndian<std::int16_t>(std::int16_t(GetCount()), image.data());
    qToLittleEndian<std::int16_t>(0, image.data() + 2);
}

// The times stay zero, which GetEntryInfo takes as never generated. The copies are the character
// '1', not the number 1.
QByteArray CReportRequest::DefaultImage() const {
    QByteArray image(m_Image.size(), '\0');
    for (int position = 0; position < GetCount(); ++position)
        Entry(image, position)[kCopiesOffset] = '1';
    WriteKinds(image);
    return image;
}

void CReportRequest::ResetEntries() {
    m_Image = DefaultImage();
}

QByteArray CReportRequest::LoadTitle(std::uint32_t stringId, int length) {
    return StringTable::Load(std::uint16_t(stringId)).left(std::max(0, length));
}

QString CReportRequest::GetRequestFilePathEx(int market, bool common) const {
    const QString folder = ReportFolder(market);
    if (folder.isEmpty()) return QString();
    const std::int32_t user = common ? 0
                              : DataPaths::GetInputs().userId
                                  ? DataPaths::GetInputs().userId(market)
                                  : 0;
    // User 7 gives "TRPT00007.RRQ". Five digits are the least width, so a longer number is written
    // in full.
    return folder +
           QString::asprintf("%s%0*d%s", kReportRequestPrefix, 5, int(user), kReportRequestSuffix);
}

int CReportRequest::Load() {
    m_strLastError.clear();
    // Cleared before anything can fail, so that Save stays blocked after a Load that took no file.
    m_bFileRead = false;
    const QString path = GetRequestFilePath(m_nMarket);
    QByteArray image;
    const int read = zfs::ReadWholeFile(path, m_Image.size(), &image);
    if (read == zfs::ERROR_SUCCESS) {
        const QString damage = CheckImage(image);
        if (!damage.isEmpty()) {
            // Never read past what the file holds: the defaults stand, and the file stays for
            // whoever looks into it.
            ResetEntries();
            m_strLastError =
                QStringLiteral("Report request file %1 is damaged: %2").arg(path, damage);
            return 0;
        }
        m_Image = image;
        m_bFileRead = true;
    } else if (read == zfs::ERROR_FILE_NOT_FOUND || read == zfs::ERROR_PATH_NOT_FOUND) {
        ResetEntries();
        // The defaults are written out at once because Save only replaces a file that it finds on
        // the disk.
        if (path.isEmpty() || !CreateReportFolders(path) ||
            zfs::WriteWholeFile(path, m_Image) != zfs::ERROR_SUCCESS) {
            m_strLastError = QStringLiteral("Report request file %1 cannot be created").arg(path);
            return 0;
        }
        m_bFileRead = true;
    } else if (read == zfs::ERROR_FILE_TOO_LARGE) {
        ResetEntries();
        m_strLastError = QStringLiteral("Report request file %1 is damaged: longer than %2 bytes")
                             .arg(path)
                             .arg(m_Image.size());
        return 0;
    }

    // The broadcast entries follow the common file, which every user of the machine shares.
    QByteArray common;
    const int commonRead =
        zfs::ReadWholeFile(GetRequestFilePathEx(m_nMarket, true), m_Image.size(), &common);
    const bool commonWhole = commonRead == zfs::ERROR_SUCCESS && CheckImage(common).isEmpty();
    const bool commonMissing =
        commonRead == zfs::ERROR_FILE_NOT_FOUND || commonRead == zfs::ERROR_PATH_NOT_FOUND;
    // A missing common file sets the broadcast entries back to one copy and never generated. One
    // that is damaged or cannot be read leaves them as the image has them.
    if (commonWhole || commonMissing) {
        for (int position : m_BroadcastPositions) {
            char* entry = Entry(m_Image, position);
            if (commonWhole) {
                const char* from = Entry(common, position);
                // Title and number stay those of the image; just the time and the copies digit
                // come from the common file.
                std::memcpy(entry + m_Layout.timeOffset, from + m_Layout.timeOffset, 4);
                entry[kCopiesOffset] = from[kCopiesOffset];
            } else {
                qToLittleEndian<std::int32_t>(0, entry + m_Layout.timeOffset);
                entry[kCopiesOffset] = '1';
            }
        }
    }
    return 1;
}

int CReportRequest::Save() {
    const QString path = GetRequestFilePath(m_nMarket);
    // Only a file the list was read from is written back: a damaged one, or one that could not
    // be read, stays as it is for the user.
    if (!m_bFileRead || path.isEmpty() || zfs::FindFile(path) != zfs::ERROR_SUCCESS) return 0;
    // Brings titles and numbers up to date with the tables before the image goes out.
    WriteKinds(m_Image);
    if (zfs::WriteWholeFile(path, m_Image) != zfs::ERROR_SUCCESS) return 0;
    // Runs after the user's file was written, and its outcome does not change the result.
    SaveBroadcastCopies();
    return 1;
}

void CReportRequest::SaveBroadcastCopies() const {
    // Load takes the broadcast entries from the common file, so their copies are kept there;
    // the generation times in it stay as the generator wrote them.
    const QString path = GetRequestFilePathEx(m_nMarket, true);
    // The common file is read afresh here and just the copies digits are replaced, so times
    // written to it since Load are kept.
    QByteArray common;
    const int read = zfs::ReadWholeFile(path, m_Image.size(), &common);
    if (read == zfs::ERROR_FILE_NOT_FOUND || read == zfs::ERROR_PATH_NOT_FOUND)
        common = DefaultImage();
    else if (read != zfs::ERROR_SUCCESS || !CheckImage(common).isEmpty())
        return; // a damaged common file stays for whoever looks into it
    bool changed = false;
    for (int position : m_BroadcastPositions) {
        char& copies = Entry(common, position)[kCopiesOffset];
        const char mine = Entry(m_Image, position)[kCopiesOffset];
        if (copies != mine) {
            copies = mine;
            changed = true;
        }
    }
    // Nothing is written when no digit differs: with the common file missing and all broadcast
    // copies at '1', none is created.
    if (changed) zfs::WriteWholeFile(path, common);
}

void CReportRequest::GetEntryInfo(ReportEntryInfo& info, int position) const {
    info = ReportEntryInfo();
    if (position < 0 || position >= GetCount()) return;
    const char* entry = Entry(m_Image, position);
    const auto generated = qFromLittleEndian<std::int32_t>(entry + m_Layout.timeOffset);
    if (generated > 0) {
        QByteArray date, time;
        gHandler.FormatHostDateTimeEx(generated, &date, &time, true);
        info.date = QString::fromLatin1(date);
        info.time = QString::fromLatin1(time);
    }
    // The title is looked up by the number stored in the entry, not by its position; a number that
    // the table lacks leaves the title empty.
    const auto kind = std::find_if(m_Kinds.begin(), m_Kinds.end(), [&](const ReportKind& k) {
        return k.number == std::int16_t(std::uint8_t(entry[kNumberOffset]));
    });
    // The title comes from the string table with up to 140 characters, as the entry itself holds
    // no more than 12.
    if (kind != m_Kinds.end()) info.title = QString::fromLatin1(LoadTitle(kind->titleId, 140));
    const char copies = entry[kCopiesOffset];
    info.copies = QString(QLatin1Char(copies));
    // '3' gives 3. A byte that is no digit counts as 0 here, though the copies text still shows
    // it.
    info.copiesNumber = std::int16_t(copies >= '0' && copies <= '9' ? copies - '0' : 0);
}

void CReportRequest::SetCopies(int position, char digit) {
    if (position < 0 || position >= GetCount() || digit < '0' || digit > '9') return;
    Entry(m_Image, position)[kCopiesOffset] = digit;
}

// Does not touch the mark that Load sets, so taking an image does not by itself allow a Save.
bool CReportRequest::TakeImage(const QByteArray& image) {
    if (!CheckImage(image).isEmpty()) return false;
    m_Image = image;
    return true;
}

// Changes the image in memory alone. Save takes the time to the user's file but not to the common
// one, whose time replaces it for a broadcast entry when Load reads that file whole.
void CReportRequest::SetGenerated(int number, std::int32_t hostTime) {
    for (int position = 0; position < GetCount(); ++position) {
        char* entry = Entry(m_Image, position);
        if (std::uint8_t(entry[kNumberOffset]) == number) {
            qToLittleEndian<std::int32_t>(hostTime, entry + m_Layout.timeOffset);
            return;
        }
    }
}
