// Import: rows of a comma-separated file of the kind Export writes, put in from the current row
// down, one line to a row; a line the local database cannot resolve empties its row and is
// written to the import error log.

#include "marketwatch/MarketWatch.h"

#include "controls/GGrid.h"
#include "localdb/AssetRecords.h"
#include "localdb/LocalDB.h"
#include "localdb/SecurityRecords.h"
#include "localdb/SpreadContractLines.h"
#include "localdb/SpreadContractRecords.h"
#include "platform/fs/Drives.h"
#include "platform/fs/FileOps.h"
#include "platform/win/MessageBox.h"
#include "printing/ReportFile.h"
#include "protocol/FieldText.h"
#include "services/CsvText.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"

#include <QFile>
#include <QFileDialog>

namespace {

using namespace MW;

// Reads a CSV file and adds its lines to the market watch. ImportCsv empties the error log and
// asks for a file, ReadImportFile checks the size and titles and splits the text into lines of
// fields, and ApplyImportLines resolves each line and adds a contract, spread, cross-currency or
// asset row. The target row moves on only after a line was added, so skipped lines leave no gaps.
// Lines that fail are appended to the log by LogImportError, which is why the log must be emptied
// before the lines are applied.
constexpr char kImportCaption[] = "Import";
constexpr char kLogFolder[] = ":\\ZOVACDDATA-PLW\\";
constexpr char kLogName[] = "ImportError.log";
constexpr char kLogFailed[] = "Error Opening Log File.";
constexpr char kLogLineFailed[] = "Error Opening Log File. Cannot Log errors";
constexpr char kFileFailed[] = "Error Opening File. Cannot Import";
constexpr char kTooFewTitles[] = "Insufficient fields. Cannot Import Market Watch";
constexpr char kNoRecords[] = "Import File does not contain any records.";
constexpr char kNotFound[] = "\nSecurity does not exist.(Check if insufficient data to Import )\n";
constexpr char kCsvName[] = "MWDataExport.csv";
constexpr char kCsvFilter[] = "Comma Separated Value Files (*.csv)";
// 16 shifted left by 20 is 16777216 bytes, or 16 MiB; a larger file is refused before it is read
// into memory.
constexpr qint64 kMaxFileBytes = 16 << 20;
constexpr int kMaxLines = 500;
// Positions in the display order count from 0, so 499 is the 500th row.
constexpr int kLastPosition = 499;
constexpr int kRequiredTitles = 4;

// The log goes to the drive named in the current market's profile; just the first letter is taken,
// since the folder text brings its own colon.
QString LogPath() {
    const CConfigStore& store = gApp.m_ConfigStores[static_cast<size_t>(gApp.m_nCurrentMarket)];
    return FieldString(store.m_Profile.LogDrive).left(1) + QLatin1String(kLogFolder) +
           QLatin1String(kLogName);
}

void ImportBox(const char* text) {
    win::MessageBox(0, QString::fromLatin1(text), QString::fromLatin1(kImportCaption),
                    win::MB_OK | win::MB_ICONERROR);
}

// A field of a fixed width as it stands, NULs included, then "," and a NUL.
template <size_t N> void AppendField(QByteArray& line, const char (&field)[N]) {
    // The explicit lengths matter: as plain C strings, both the field and the separator would stop
    // at their first NUL. A field of 10 characters adds 12 bytes to the line.
    line.append(field, N).append(",\0", 2);
}

} // namespace

// Counts the titles that match the four required names exactly, case and spaces included. Mkt,
// Instrument, Symbol, Expiry and Strike give 4 and pass; without Expiry the count is 3 and the
// result is 0. Order does not matter, because the fields are later assigned by title.
int CMarketWatch::CheckImportTitles(const QStringList& titles) {
    int matches = 0;
    for (const QString& title : titles)
        for (const char* wanted : {"Mkt", "Instrument", "Symbol", "Expiry"})
            matches += title == QLatin1String(wanted) ? 1 : 0;
    return matches < kRequiredTitles ? 0 : matches;
}

void CMarketWatch::ImportCsv() {
    const QString log = LogPath();
    // Creates or empties the log before the dialog opens, so it holds the errors of one import. If
    // that fails there is no import, and cancelling the dialog still leaves the log empty.
    if (zfs::WriteWholeFile(log, QByteArray()) != 0) {
        ImportBox(kLogFailed);
        return;
    }
    // Where the market watch's exports go.
    const QString path = QFileDialog::getOpenFileName(
        this, QString(), ReportFile::ExportPath(QString::fromLatin1(kCsvName)),
        QString::fromLatin1(kCsvFilter));
    if (!path.isEmpty()) ReadImportFile(path);
}

// Returns the number of lines gone through, or 0 when the file was refused or has no usable lines.
// Each refusal made here shows its own message.
int CMarketWatch::ReadImportFile(const QString& path) {
    // The file dialog's own path.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes) {
        ImportBox(kFileFailed);
        return 0;
    }
    const QByteArray bytes = file.readAll();
    QList<QByteArray> pieces = bytes.split('\n');
    // A file that ends with a line feed leaves an empty piece that is no line.
    const bool lastUnended = !bytes.endsWith('\n');
    // Splitting a text of two ended lines gives three pieces, the last of them empty; that one is
    // dropped.
    if (!lastUnended) pieces.removeLast();
    if (pieces.isEmpty()) {
        ImportBox(kNoRecords);
        return 0;
    }
    // Removes every carriage return, those inside quoted fields too, so files with either kind of
    // line end read alike.
    const auto clean = [](QByteArray line) { return line.replace('\r', QByteArray()); };
    // A quoted field may hold line ends: its line goes on in the next piece.
    qsizetype next = 0;
    const auto takeLine = [&] {
        QByteArray line = clean(pieces[next++]);
        // Joins pieces until the quote is closed, putting back the line feed the split took out. A
        // quote that is never closed takes in the rest of the file, and the bound on next ends the
        // loop.
        while (CsvText::Unclosed(line) && next < pieces.size())
            line += '\n' + clean(pieces[next++]);
        QStringList fields;
        for (const QByteArray& field : CsvText::Split(line))
            fields << QString::fromLatin1(field);
        return fields;
    };
    const QStringList titles = takeLine();
    if (!CheckImportTitles(titles)) {
        ImportBox(kTooFewTitles);
        return 0;
    }
    std::vector<QStringList> lines;
    // The limit counts accepted lines, so lines dropped for a wrong number of fields do not use it
    // up.
    while (next < pieces.size() && int(lines.size()) < kMaxLines) {
        QStringList fields = takeLine();
        const bool last = lastUnended && next == pieces.size();
        // A line must have as many fields as there are titles. The exception is a last line
        // without a line feed, which is taken even when it is shorter or longer; ApplyImportLines
        // stops at the smaller of the two counts.
        if (!last && fields.size() != titles.size()) continue;
        lines.push_back(std::move(fields));
    }
    if (lines.empty()) {
        ImportBox(kNoRecords);
        return 0;
    }
    return ApplyImportLines(titles, lines);
}

int CMarketWatch::ApplyImportLines(const QStringList& titles,
                                   const std::vector<QStringList>& lines) {
    if (!m_pGrid || !gLocalDB) return 0;
    CGGrid& grid = *m_pGrid;
    // An open row edit is ended first, because the import is about to fill rows itself.
    if (grid.IsEditing()) grid.EndRowEdit(0);
    int row = CurrentRow();
    if (!grid.IsValidRow(row)) {
        // Without a valid current row the import starts at the top of the display order, which
        // need not be row 0.
        row = grid.GetRowOrderArray().front();
        grid.SelectRow(row, 1);
    }
    // Counts lines looked at, including blank, duplicate and failed ones, so the result is not the
    // number of rows added.
    int handled = 0;
    // Reset here so that the notice about contracts already shown appears at most once per import.
    m_bDuplicateShown = 0;
    for (const QStringList& fields : lines) {
        ++handled;
        // A line that names no contract takes no row.
        const bool empty = std::all_of(fields.begin(), fields.end(),
                                       [](const QString& f) { return f.trimmed().isEmpty(); });
        if (empty) continue;
        // The fields by title, left to right, until a missing market, instrument or symbol.
        QString kindText, instrument, symbol, expiry, strike, optionType, caLevel, matchText;
        for (qsizetype i = 0; i < titles.size() && i < fields.size(); ++i) {
            const QString& title = titles[i];
            const QString value = fields[i].trimmed();
            const bool key = title == QLatin1String("Mkt") ||
                             title == QLatin1String("Instrument") ||
                             title == QLatin1String("Symbol");
            // Stops at the first blank key field, so everything to its right stays empty. With
            // Symbol blank, an expiry in a later column is not read and the lookup works with what
            // came before.
            if (key && value.isEmpty()) break;
            if (title == QLatin1String("Mkt"))
                kindText = value;
            else if (title == QLatin1String("Instrument"))
                instrument = value;
            else if (title == QLatin1String("Symbol"))
                symbol = value;
            else if (title == QLatin1String("Expiry"))
                expiry = value;
            else if (title == QLatin1String("Strike"))
                strike = value;
            else if (title == QLatin1String("Option Type"))
                optionType = value;
            else if (title == QLatin1String("CA"))
                caLevel = value;
            else if (title == QLatin1String("Match Type"))
                matchText = value;
        }
        const int kind = MarketTypeFromLetter(kindText.left(1));
        ContractKey key{};
        SetFieldString(key.instrumentName, instrument.left(6));
        SetFieldString(key.symbol, symbol.left(10));
        if (!expiry.isEmpty()) {
            const QByteArray text = expiry.toUpper().toLatin1();
            const qint64 host =
                gHandler.DateTimeToHostTime(nullptr, text.constData(), nullptr, kExpiryClose);
            // A missing or unreadable expiry is 0 here, where KeyFromTexts uses -1; LogImportError
            // relies on the 0 to write NULL.
            key.expiryDate = host >= 1 ? static_cast<int32_t>(host) : 0;
        }
        // The strike's decimal text taken exactly, in units of 1e-7.
        QByteArray strikeText = strike.toLatin1();
        // Blank, unreadable and zero strikes all end as -1, the value KeyFromTexts gives a
        // contract without a strike.
        key.strikePrice = -1;
        if (!strikeText.isEmpty() && gHandler.ToImpliedDecimalText(strikeText) &&
            strikeText.toLongLong() != 0)
            key.strikePrice = int32_t(strikeText.toLongLong());
        SetFieldString(key.optionType, optionType.left(2));
        key.caLevel = static_cast<int16_t>(caLevel.toInt());
        // A match type that is blank or not one of the three gives 0. Spreads turn that 0 into 1
        // below, while cross-currency rows pass it on as it is.
        const int matchType = matchText == QLatin1String("NOR")   ? 1
                              : matchText == QLatin1String("DIR") ? 2
                              : matchText == QLatin1String("PVR") ? 3
                                                                  : 0;
        // Spreads and cross-currency pairs are looked up by name, with the Expiry text used
        // unparsed as the name of the expiry pair.
        SpdContractNameKey byName{};
        SetFieldString(byName.instrument, instrument);
        SetFieldString(byName.symbol, symbol);
        SetFieldString(byName.expiryPairName, expiry);

        // What the line names, when the local database knows it: a contract the market watch
        // shows already is not put in again, and its line takes no row.
        bool added = false;
        // Cleared for assets, whose failures are not written to the log.
        bool logged = true;
        bool shown = false;
        if (kind == Kind::Spread) {
            SpdContractRecord spread{};
            const int type = matchType ? matchType : 1;
            if (gLocalDB->GetSpdContractInfoByName(byName, &spread) == 0) {
                shown = SpreadRowExists(spread.leg1Token, spread.leg2Token, type);
                // Mind the results of the add calls: spread and cross-currency rows report success
                // with 0, asset rows with a value other than 0, and contract rows fail with -1.
                added = !shown && AddSpreadRow(row, spread.leg1Token, spread.leg2Token, type) == 0;
            }
        } else if (kind == Kind::CrossCurrency) {
            CrossCurrContractRecord pair{};
            if (gLocalDB->GetCrossCurrencyContractInfoByName(byName, &pair) == 0) {
                shown = CrossCurrencyRowExists(pair.leg1Token, pair.leg2Token, matchType);
                added = !shown &&
                        AddCrossCurrencyRow(row, pair.leg1Token, pair.leg2Token, matchType) == 0;
            }
        } else if (kind == Kind::Asset) {
            AssetNameText name{};
            SetFieldString(name.text, symbol);
            AssetRecord asset{};
            if (gLocalDB->GetAssetByName(name, &asset) == 0) {
                shown = ShowsToken(Kind::Asset, asset.token);
                added = !shown && AddAssetRow(row, asset.token) != 0;
            }
            logged = false;
        } else {
            ContractRecord record{};
            // The lookup gets a copy, so the key added or logged below stays as the line gave it.
            ContractKey named = key;
            shown = LookupContractKey(named, record) && ShowsToken(Kind::Contract, record.token);
            if (!shown) {
                const int result = AddContractRow(key, row, 1, 0, 1, nullptr);
                // A result of -2 ends the whole import, whereas -1 fails this line alone and is
                // logged.
                if (result == -2) break;
                added = result != -1;
            }
        }
        if (shown) {
            if (!m_bDuplicateShown) Tell(kAlreadySetUp);
            m_bDuplicateShown = 1;
            continue;
        }
        // Nor does one the local database cannot resolve: it is logged, the next line goes
        // into this row.
        if (!added) {
            if (logged) LogImportError(key);
            continue;
        }
        // A row just filled at position 499 is the last, so the import ends there without a
        // message. At 498 it still moves on once.
        if (grid.GetRowPosition(row) > kLastPosition - 1) break;
        // The next row is selected only after an added line; a negative result means there is no
        // further row, and the user is told about the limit.
        row = SelectNextRow();
        if (row < 0) {
            Tell(kRowLimit);
            break;
        }
    }
    return handled;
}

// Appends one record, opening and closing the log each time. When the log cannot be opened, a
// message is shown for that line and the import goes on.
void CMarketWatch::LogImportError(const ContractKey& key) {
    QFile file(zfs::NativePath(LogPath()));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        ImportBox(kLogLineFailed);
        return;
    }
    QByteArray line;
    AppendField(line, key.instrumentName);
    AppendField(line, key.symbol);
    AppendField(line, key.series);
    char expiry[10] = {};
    QByteArray date = QByteArrayLiteral("NULL");
    if (key.expiryDate != 0) gHandler.FormatHostDate(key.expiryDate, date);
    // At most 9 characters are copied into the zeroed array of 10, so the field keeps its width
    // and ends in a NUL however long the date text is.
    std::memcpy(expiry, date.constData(), std::min<size_t>(size_t(date.size()), sizeof expiry - 1));
    AppendField(line, expiry);
    AppendField(line, key.optionType);
    // The strike is written as its raw bytes in memory, not as digits, so the log is not plain
    // text throughout.
    char strike[sizeof key.strikePrice];
    std::memcpy(strike, &key.strikePrice, sizeof strike);
    AppendField(line, strike);
    line.append(kNotFound);
    file.write(line);
}
