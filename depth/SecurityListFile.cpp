/*
 * Writes the selected securities as CSV text and reads them back as rows. Load joins lines that a
 * quoted field has split, cuts them into fields and has ListLookup find the id in the local
 * database; a line without an id gives no row. The id itself is not in the file, so the same file
 * can give other rows when the database has changed. Without a local database Load still succeeds
 * but returns no rows.
 */
#include "depth/SecurityListFile.h"

#include "depth/DbSnapshotRun.h"
#include "localdb/AssetRecords.h"
#include "localdb/IndexRecords.h"
#include "localdb/LocalDB.h"
#include "localdb/SecurityRecords.h"
#include "platform/fs/FileOps.h"
#include "platform/fs/FsErrors.h"
#include "platform/fs/TextFile.h"
#include "protocol/FieldText.h"
#include "services/CsvText.h"
#include "services/GlobalHandler.h"


#include <algorithm>
#include <cstring>

namespace {

constexpr int kListFields = 8;

// The text is cut to limit and then to N - 1 bytes. As the whole field is zeroed first, it ends in
// a zero and has no stray bytes behind the text, whatever the length.
template <std::size_t N> void ListCopy(char (&field)[N], const QString& text, int limit) {
    const QByteArray bytes = text.toLatin1().left(limit);
    std::memset(field, 0, N);
    std::memcpy(field, bytes.constData(), std::min<size_t>(size_t(bytes.size()), N - 1));
}

bool IsXX(const QString& text) {
    return text.compare(QLatin1String("XX"), Qt::CaseInsensitive) == 0;
}

// The id a line names, or -1 when the local database does not know it.
int32_t ListLookup(const std::array<QString, kListFields>& f) {
    if (!gLocalDB) return -1;
    if (f[1].compare(QLatin1String("INDEX"), Qt::CaseInsensitive) == 0) {
        std::vector<IndexInfoRecord> indexes;
        // The index table is read anew for each INDEX line; the first name that matches without
        // regard to case wins.
        gLocalDB->ReadAllIndexInfo(indexes);
        for (const IndexInfoRecord& r : indexes)
            if (QString::fromLatin1(r.name, int(strnlen(r.name, sizeof r.name)))
                    .compare(f[2], Qt::CaseInsensitive) == 0)
                return r.indexNumber;
        return -1;
    }
    if (f[1] == QLatin1String("ASSET")) {
        // An asset is found among the assets by its name.
        AssetNameText name{};
        ListCopy(name.text, f[2], int(sizeof name.text) - 1);
        AssetRecord asset{};
        return gLocalDB->GetAssetByName(name, &asset) == 0 ? asset.token : -1;
    }
    ContractKey key{};
    ListCopy(key.instrumentName, f[1], 6);
    ListCopy(key.symbol, f[2], 10);
    ListCopy(key.series, f[3], 2);
    ListCopy(key.optionType, f[6], 2);
    // A strike of "XX" stays -1 in the key, as does an expiry of "XX" below. A strike text that
    // cannot be converted ends the lookup, so that it is not taken for a contract without a
    // strike.
    key.strikePrice = -1;
    if (!IsXX(f[5])) {
        QByteArray strike = f[5].left(11).toLatin1();
        if (!gHandler.ToImpliedDecimalText(strike)) return -1;
        key.strikePrice = int32_t(strike.toLongLong());
    }
    key.expiryDate = -1;
    if (!IsXX(f[4])) {
        short date[3] = {};
        const QByteArray text = f[4].toLatin1();
        const qint64 day = gHandler.DateTimeToHostTime(date, text.constData(), nullptr, nullptr);
        // A date that could not be read leaves date[0] at 0, and the line is then treated as
        // unknown.
        if (date[0] == 0) return -1;
        key.expiryDate = int32_t(gHandler.ToExpiryTime(day));
    }
    int32_t token = -1;
    return gLocalDB->GetSecurityToken(key, &token) == 0 ? token : -1;
}

} // namespace

namespace SecurityListFile {

bool Save(const QString& path, const std::vector<SecurityListRow>& rows) {
    if (path.isEmpty()) return false;
    QByteArray text = QByteArray(kHeader).replace("\n", "\r\n");
    for (const SecurityListRow& row : rows) {
        QStringList cells;
        // Only cells after the first are written as "XX" when empty; Load turns back the same
        // cells, so the market letter is kept as it is in both directions.
        for (int i = 0; i < kListFields; ++i)
            cells << (i > 0 && row.cells[size_t(i)].isEmpty() ? QStringLiteral("XX")
                                                              : row.cells[size_t(i)]);
        text += CsvText::Line(cells).toLatin1() + "\r\n";
    }
    // Written beside the old file and put in its place only when whole.
    return zfs::WriteWholeFile(path, text) == zfs::ERROR_SUCCESS;
}

bool Load(const QString& path, std::vector<SecurityListRow>* rows) {
    rows->clear();
    zfs::TextFile file;
    if (path.isEmpty() || file.open(path, zfs::TextFile::Mode::Read) != zfs::ERROR_SUCCESS)
        return false;
    QByteArray line;
    file.readLine(&line); // the header, whatever it holds
    // Counts whole records for the warning, the header being 1. The extra lines of a quoted field
    // are not counted.
    int number = 1;
    while (file.readLine(&line)) {
        ++number;
        // A quoted field may hold line ends: the line goes on in the next one.
        QByteArray more;
        while (CsvText::Unclosed(line) && file.readLine(&more))
            line += more;
        if (line.endsWith('\n')) line.chop(1);
        const QList<QByteArray> fields = CsvText::Split(line);
        if (fields.size() < kListFields) {
            qWarning("security list line %d skipped: fewer than eight fields", number);
            continue;
        }
        std::array<QString, kListFields> f;
        for (int i = 0; i < kListFields; ++i)
            f[size_t(i)] = QString::fromLatin1(fields[i]);
        // A name written without quotes by earlier versions may hold commas: the rest of the
        // line is the name.
        for (qsizetype i = kListFields; i < fields.size(); ++i)
            f[kListFields - 1] += QLatin1Char(',') + QString::fromLatin1(fields[i]);
        // The market letter is tested before the lookup, so a line of an unknown market costs no
        // database call.
        if (DbSnapshot::MarketLetterToBookIndex(f[0]) < 0) continue;
        const int32_t id = ListLookup(f);
        if (id < 0) continue;
        const bool asset = f[1] == QLatin1String("ASSET");
        // The first line of a security wins. Assets and contracts are numbered apart, so asset 25
        // and contract 25 are both kept, while a second asset 25 is dropped.
        if (std::any_of(rows->begin(), rows->end(), [&](const SecurityListRow& r) {
                return r.id == id && r.IsAsset() == asset;
            }))
            continue;
        SecurityListRow row;
        row.id = id;
        for (int i = 0; i < kListFields; ++i)
            row.cells[size_t(i)] =
                i > 0 && f[size_t(i)] == QLatin1String("XX") ? QString() : f[size_t(i)];
        rows->push_back(row);
    }
    return true;
}

} // namespace SecurityListFile
