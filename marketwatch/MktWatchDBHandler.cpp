/*
 * Keeps the market-watch rows in the local database in step with the registry, the grids and the
 * text store file. When its window is created it checks the store and, if need be, empties it,
 * loads the file and adds placeholders; when destroyed it writes the file back. In between, row
 * notices, store requests and broadcasts arrive as window messages. A filled list entry needs a
 * matching row record, assets excepted. The registry's row counts bound what is checked, freed and
 * written, so the store is changed first and the registry after it.
 */
#include "marketwatch/MktWatchDBHandler.h"

#include "controls/GGrid.h"
#include "localdb/LocalDB.h"
#include "marketwatch/MarketWatch.h"
#include "marketwatch/MarketWatchCells.h"
#include "platform/fs/FileOps.h"
#include "platform/fs/FsErrors.h"
#include "platform/win/MessageBox.h"
#include "platform/win/WinMessages.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "services/DataPaths.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/AppSettings.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <span>

namespace {

using MarketWatchStoreFile::Line;

// Files of the individual database that hold the store: the row snapshots (6, 40) and the list
// entries (5, 38, 39).
constexpr int kStoreFiles[] = {6, 40, 5, 38, 39};
// The subset for a reload, which replaces the list entries but leaves the row snapshots alone.
constexpr int kListFiles[] = {5, 38, 39};
constexpr int32_t kEmptyFile = 1;
constexpr int32_t kAllRecordTypes = 1;
constexpr int32_t kNoRecordType = -1;

constexpr int16_t kFreeNumber = -1; // market-watch number of a free list entry
constexpr int16_t kNoType = -1;     // market type of an empty row
constexpr int kMinWatches = 2;      // a new store has entries for at least two market watches
constexpr int kMaxFlag = 3;         // row flags of spread and cross-currency rows
constexpr int kLoggedLines = 20;    // skipped lines a report names
constexpr double kPriceScale = 1e7;

// Logon kinds of a control user who signs on through a dealer: the store is made anew, from the
// dealer's file.
bool ThroughDealer(const CMarketSession& session) {
    return session.m_nLogonKind == 1 || session.m_nLogonKind == 2;
}

bool ValidMarket(int market) {
    return market >= 0 && market < kNumMarkets;
}

int16_t Slot(int market) {
    return static_cast<int16_t>(market);
}

// The market watches of the registry that hold an entry: their ids and recorded rows (the rows
// held to 0 to 500).
struct Watch {
    int id;
    int rows;
};
// An id can stand in the registry with a minus sign, as SaveGrid passes it for a closing watch, so
// the absolute value is returned. A recorded count of -1 comes back as 0.
std::vector<Watch> RegisteredWatches() {
    std::vector<Watch> watches;
    for (const auto& [id, rows] : gHandler.m_MarketWatchRegistry.entries)
        if (id != 0) watches.push_back({std::abs(id), std::clamp(rows, 0, MW::kMaxRows)});
    return watches;
}

// The result is 0 both for an id the registry does not hold and for a watch without rows.
int RegisteredRows(int id) {
    for (const Watch& w : RegisteredWatches())
        if (w.id == id) return w.rows;
    return 0;
}

// A number cell in units of 10^-decimals, held to the int32 range; a price in units of 1e-7.
int32_t MktWatchDBHandlerCellUnits(const CGGrid& grid, int row, int column, int decimals) {
    // The clamp works on 64 bits before the cast, so a value out of range stops at the limit
    // instead of wrapping to the other sign.
    return static_cast<int32_t>(
        std::clamp<qint64>(MW::CellUnits(grid, row, column, decimals), INT32_MIN, INT32_MAX));
}
int32_t MktWatchDBHandlerPriceUnits(const CGGrid& grid, int row, int column) {
    // 74.25 becomes 742500000; the largest price that fits is 214.7483647, and anything above it
    // is held to INT32_MAX.
    return MktWatchDBHandlerCellUnits(grid, row, column, 7);
}

int32_t Number(const CGGrid& grid, int row, int column) {
    int32_t value = 0;
    grid.GetItemLong(row, column, value);
    return value;
}

// The writes of one change of the store, in one transaction: all of them are kept, or, when one
// fails, none. A store whose every entry has its row record is found whole at the next logon,
// however the program ended.
template <class Work> bool Together(int market, Work work) {
    // If no transaction can be begun, the work still runs and its own result is returned. Nothing
    // is then committed or aborted, because this call has no transaction of its own to end.
    const bool own = gLocalDB->BeginTransactions(Slot(market)) == 0;
    const bool done = work();
    if (!own) return done;
    if (!done) {
        gLocalDB->AbortTransactions(Slot(market));
        return false;
    }
    // A commit that fails counts as a failure of the work, so the caller reports it like any
    // other.
    return gLocalDB->EndTransactions(Slot(market)) == 0;
}

void ReportNotStored(int id) {
    gHandler.WriteApplicationLog(
        QStringLiteral("Market watch %1: the rows could not be stored").arg(id).toLatin1());
}

// The spare row a new store is filled with, under the key (token 0, market type -1) by which
// the row writer takes a spare for a contract that has no row yet.
MwRowRecord SpareRowImage() {
    MwRowRecord row{};
    row.token = 0;
    row.marketType = kNoType;
    SetFieldString(row.instrument, QStringLiteral("******"));
    SetFieldString(row.symbol, QStringLiteral("**********"));
    SetFieldString(row.series, QStringLiteral("**"));
    SetFieldString(row.optionType, QStringLiteral("**"));
    std::memset(row.status, ' ', sizeof row.status);
    return row;
}

// Number, row and type are narrowed to 16 bits without a check; lines read from a file therefore
// pass Acceptable before they get here.
MwListRecord ListEntry(int id, int row, int32_t token, int type, int32_t second, int32_t flag) {
    MwListRecord entry{};
    entry.mwNumber = static_cast<int16_t>(id);
    entry.rowIndex = static_cast<int16_t>(row);
    entry.token = token;
    entry.marketType = static_cast<int16_t>(type);
    entry.secondToken = second;
    entry.rowFlag = flag;
    return entry;
}

// The contract, combination or asset a stored row names still exists.
bool RowTargetExists(const Line& line) {
    // Spreads and currency pairs are looked up by both tokens, an asset or a single contract by
    // the first alone. The records filled in are thrown away; the return code is the answer.
    switch (line.marketType) {
    case MW::Kind::Spread: {
        SpdContractRecord spread;
        return gLocalDB->GetSpdContractInfo(line.token, line.secondToken, &spread) == 0;
    }
    case MW::Kind::CrossCurrency: {
        CrossCurrContractRecord pair;
        return gLocalDB->GetCrossCurrencyContractInfo(line.token, line.secondToken, &pair) == 0;
    }
    case MW::Kind::Asset: {
        AssetRecord asset;
        return gLocalDB->GetAssetInfoFromDB(line.token, &asset) == 0;
    }
    default: {
        ContractRecord contract;
        return gLocalDB->GetSecRecordByToken(line.token, &contract) == 0;
    }
    }
}

// A row line within the limits of a stored row of one of the user's market watches.
bool Acceptable(const Line& line) {
    // The order matters for the number: it is known to be positive before the registry is searched
    // for it. The lower bound of 1 on the type also turns away the -1 of an empty row.
    return line.token > 0 && line.secondToken >= 0 && line.marketType >= 1 &&
           line.marketType <= MW::Kind::CrossCurrency && line.mwNumber > 0 &&
           gHandler.FindMarketWatch(line.mwNumber) >= 0 && line.rowFlag >= 0 &&
           line.rowFlag <= kMaxFlag && line.row >= 0 && line.row <= MW::kMaxRows;
}

// Keeps a broadcast value of a token for the market watches: values 1 to 7, -1 for none.
int16_t StoreValues(int32_t token, std::array<int32_t, 7> values, int flag) {
    // The array fills the record's values in order, and the database's result goes back unchanged
    // for StoreTickerRecords to interpret.
    TmpOrdValueRecord record{};
    record.token = token;
    std::copy(values.begin(), values.end(), record.value);
    return gLocalDB->UpdateTmpOrdValue(token, &record, flag);
}

// Neither this reader nor Get16 checks the length. The caller must first make sure that the
// message reaches past the offset, by a size test or through RecordsHeld.
int32_t Get32(QByteArrayView message, qsizetype offset) {
    return static_cast<int32_t>(
        Wire::GetU32(reinterpret_cast<const uint8_t*>(message.data()) + offset));
}
int16_t Get16(QByteArrayView message, qsizetype offset) {
    return Wire::GetI16(reinterpret_cast<const uint8_t*>(message.data()) + offset);
}

// The records of a broadcast that the message really holds: its count, held to what fits.
int RecordsHeld(QByteArrayView message, int count, qsizetype first, qsizetype size) {
    // A message of 100 bytes with a count of 5, records from offset 42 and 26 bytes each gives
    // (100 - 42) / 26 = 2. The division drops a record that is cut off at the end, and a negative
    // count gives 0.
    if (count <= 0 || message.size() < first) return 0;
    return static_cast<int>(std::min<qsizetype>(count, (message.size() - first) / size));
}

} // namespace

const ViewClass CMktWatchDBHandler::kClass{
    "CMktWatchDBHandler",
    [] { return static_cast<CMDIChildView*>(new win::Final<CMktWatchDBHandler>); }};

// Each handler works on the object through the captured pointer. The store is rebuilt before the
// temporary file is looked for, and both steps use the market current at creation.
CMktWatchDBHandler::CMktWatchDBHandler() {
    m_nWindowKind = kWndMktWatchDBHandler;
    OnMessage(win::WM_CREATE, [this](win::WPARAM, win::LPARAM) {
        RebuildStore();
        const int market = gApp.m_nCurrentMarket;
        if (CMarketWatch::TempFileExists(market)) CMarketWatch::RemoveTempFile(market);
        return win::LRESULT(0);
    });
    // The file is written here from the database and the registry, so both must still be usable
    // when the window is destroyed.
    OnMessage(win::WM_DESTROY, [this](win::WPARAM, win::LPARAM) {
        WriteStoreFile(gApp.m_nCurrentMarket);
        return win::LRESULT(0);
    });
    OnMessage(Msg::MarketWatchRowNotice,
              [this](win::WPARAM w, win::LPARAM l) { return OnRowNotice(w, l); });
    OnMessage(Msg::MarketWatchStore, [this](win::WPARAM w, win::LPARAM l) {
        const auto* request = reinterpret_cast<const MWStoreRequest*>(w);
        // Request and grid are borrowed from the sender through the message parameters and must
        // live until the handler returns. The grid may be null, which OnStoreRequest takes to mean
        // that the watch is not open.
        return request ? OnStoreRequest(*request, reinterpret_cast<const CGGrid*>(l))
                       : win::LRESULT(0);
    });
    OnMessage(Msg::SaveUserSettings,
              [this](win::WPARAM w, win::LPARAM l) { return OnSaveSettings(w, l); });
    OnMessage(Msg::HostMessage,
              [this](win::WPARAM w, win::LPARAM l) { return OnHostMessage(w, l); });
}

// --- the store at logon ---

void CMktWatchDBHandler::RebuildStore() {
    const int market = gApp.m_nCurrentMarket;
    if (!ValidMarket(market) || !gLocalDB) return;
    // Without this mark the store is still emptied and filled with placeholders, but the file is
    // not loaded.
    const bool listed = CAppSettings().ReadPaneInfo(market) == 1;
    // Only a store that is listed, not reached through a dealer and found whole is kept. The
    // database walk comes last, so it is spared when one of the cheaper tests already calls for a
    // rebuild.
    if (listed && !ThroughDealer(gApp.m_Sessions[market]) && StoreIsConsistent(market)) return;
    EmptyStore(market, true);
    // One transaction for the store's hundreds of records.
    const bool together = gLocalDB->BeginTransactions(Slot(market)) == 0;
    // The file's rows must go in before FillStore, which adds a placeholder for each registered
    // row without looking whether the file has supplied that row.
    if (listed) LoadStoreFile(market);
    FillStore(market);
    // If the transaction could not be begun, the records were still added above and there is
    // nothing to end.
    if (together) gLocalDB->EndTransactions(Slot(market));
}

// Walks the registered rows and looks for the row record behind each filled entry. A false result
// makes RebuildStore empty the store, so a single missing record is enough to have everything
// built again.
bool CMktWatchDBHandler::StoreIsConsistent(int market) const {
    if (gHandler.CountMarketWatches() < 1) return false;
    MwListRecord entry{};
    if (gLocalDB->IsCompEmpty(&entry, Slot(market)) != 0) return false;
    // The raw registry is read here rather than RegisteredWatches, because that function clamps
    // the counts and would hide the out-of-range count that has to fail the check.
    for (const auto& [id, rows] : gHandler.m_MarketWatchRegistry.entries) {
        if (id == 0) continue;
        if (rows < 0 || rows > MW::kMaxRows) return false;
        for (int r = 0; r < rows; ++r) {
            const MwListKey key{static_cast<int16_t>(std::abs(id)), static_cast<int16_t>(r)};
            // A missing entry, an empty one and an asset have no row record to look for, so they
            // do not count against the store.
            if (gLocalDB->GetMwListRecord(key, &entry, Slot(market)) != 0 || entry.token <= 0 ||
                entry.marketType == kNoType || entry.marketType == MW::Kind::Asset)
                continue;
            MwRowRecord row{};
            if (gLocalDB->GetSubSectorRecord({entry.token, entry.marketType, {}, entry.secondToken},
                                             &row, Slot(market)) != 0)
                return false;
        }
    }
    return true;
}

void CMktWatchDBHandler::EmptyStore(int market, bool rowsToo) const {
    // With rowsToo all the store files are emptied, otherwise just those of the list entries. Both
    // arrays are viewed through a span because their lengths differ.
    for (int file : rowsToo ? std::span<const int>(kStoreFiles) : std::span<const int>(kListFiles))
        gLocalDB->InitializeDbFile(file, kEmptyFile, Slot(market), kAllRecordTypes, kNoRecordType);
}

void CMktWatchDBHandler::FillStore(int market) const {
    const MwRowRecord spare = SpareRowImage();
    // The spare rows form one pool for the market, not one for each watch.
    for (int i = 0; i < MW::kMaxRows; ++i)
        gLocalDB->AddMwRowRecord(&spare, Slot(market));
    std::vector<Watch> watches = RegisteredWatches();
    // Adds the lowest unused ids until there are two watches. A registry with watch 2 alone gains
    // watch 1, and an empty one gains 1 and 2, each with no rows.
    for (int id = 1; static_cast<int>(watches.size()) < kMinWatches; ++id)
        if (std::none_of(watches.begin(), watches.end(),
                         [id](const Watch& w) { return w.id == id; }))
            watches.push_back({id, 0});
    const MwListRecord free = ListEntry(kFreeNumber, 0, -1, 0, 0, 0);
    for (const Watch& w : watches) {
        // A watch with 3 recorded rows gets 3 numbered placeholders and, up to the limit of 500,
        // 497 free entries. The placeholders carry token -1, which the readers here treat as an
        // empty row.
        for (int r = 0; r < w.rows; ++r) {
            const MwListRecord entry = ListEntry(w.id, r, -1, 0, 0, 0);
            gLocalDB->AddMwListRecord(&entry, 0, Slot(market));
        }
        for (int r = w.rows; r < MW::kMaxRows; ++r)
            gLocalDB->AddMwListRecord(&free, 1, Slot(market));
    }
}

// --- the store file ---

void CMktWatchDBHandler::LoadStoreFile(int market) const {
    const CMarketSession& session = gApp.m_Sessions[market];
    // A logon through a dealer reads the file under the other user id, while WriteStoreFile uses
    // m_nUserId whatever the logon kind.
    const QString path = MarketWatchStoreFile::Path(
        market, ThroughDealer(session) ? session.m_nAltUserId : session.m_nUserId);
    QByteArray bytes;
    const int read = zfs::ReadWholeFile(path, MarketWatchStoreFile::kMaxBytes, &bytes);
    if (read == zfs::ERROR_FILE_TOO_LARGE) {
        gHandler.WriteApplicationLog(
            QStringLiteral("Market watch store file %1 is too large; nothing read")
                .arg(path)
                .toLatin1());
        return;
    }
    // Other read errors, a missing file among them, end the load without a log entry.
    if (read != zfs::ERROR_SUCCESS) return;
    const MarketWatchStoreFile::Contents contents = MarketWatchStoreFile::Parse(bytes);
    // Only a wrong version is reported. A file with another tag goes on from here with no rows and
    // no bad lines, so nothing is added and nothing logged.
    if (contents.status == MarketWatchStoreFile::Contents::BadVersion) {
        gHandler.WriteApplicationLog(
            QStringLiteral("Market watch store file %1 has an unknown version; nothing read")
                .arg(path)
                .toLatin1());
        return;
    }
    std::vector<int> skipped = contents.badLines;
    for (const Line& line : contents.lines) {
        // Lines that parsed but break a limit join the unreadable ones in a single report. Rows
        // whose contract is gone are not listed there.
        if (!Acceptable(line)) {
            skipped.push_back(line.number);
            continue;
        }
        // Rows whose contract has gone are dropped.
        if (!RowTargetExists(line)) continue;
        const MwListRecord entry = ListEntry(line.mwNumber, line.row, line.token, line.marketType,
                                             line.secondToken, line.rowFlag);
        gLocalDB->AddMwListRecord(&entry, 0, Slot(market));
    }
    // The two kinds of skipped line were collected one after the other: 4 and 9 unreadable and
    // then 6 unacceptable is sorted to 4, 6, 9.
    std::sort(skipped.begin(), skipped.end());
    ReportSkipped(path, skipped);
}

// Expects the numbers in ascending order, so that the first ones in the file are named. With 23
// skipped lines the report names 20 and ends with "and 3 more".
void CMktWatchDBHandler::ReportSkipped(const QString& path, const std::vector<int>& lines) const {
    if (lines.empty()) return;
    QStringList numbers;
    for (std::size_t i = 0; i < lines.size() && i < kLoggedLines; ++i)
        numbers << QString::number(lines[i]);
    // Both arguments go in with one arg call, so a percent sign and digit in the path are not
    // taken for the second placeholder. The tail below is formatted on its own for the same
    // reason.
    QString text = QStringLiteral("Market watch store file %1: skipped line %2")
                       .arg(path, numbers.join(QStringLiteral(", ")));
    if (lines.size() > kLoggedLines)
        text += QStringLiteral(" and %1 more").arg(lines.size() - kLoggedLines);
    gHandler.WriteApplicationLog(text.toLatin1());
}

void CMktWatchDBHandler::WriteStoreFile(int market) const {
    if (!ValidMarket(market) || !gLocalDB) return;
    // The market's own store is written; a store that cannot be read leaves the file as it is.
    MwListRecord entry{};
    if (gLocalDB->IsCompEmpty(&entry, Slot(market)) != 0) return;
    std::vector<Line> rows;
    // The registry decides which rows are looked up, so a stored row beyond a watch's recorded
    // count does not reach the file.
    for (const Watch& w : RegisteredWatches()) {
        for (int r = 0; r < w.rows; ++r) {
            const MwListKey key{static_cast<int16_t>(w.id), static_cast<int16_t>(r)};
            if (gLocalDB->GetMwListRecord(key, &entry, Slot(market)) != 0 || entry.token <= 0 ||
                entry.marketType <= 0)
                continue;
            const bool pair = MwMarketType::HasSecondToken(entry.marketType);
            // The leading 0 is the line number, which Format does not write. For types without a
            // second token the last two fields are forced to 0, whatever the entry holds.
            rows.push_back({0, entry.mwNumber, entry.rowIndex, entry.marketType, entry.token,
                            pair ? entry.secondToken : 0, pair ? entry.rowFlag : 0});
        }
    }
    const QString path = MarketWatchStoreFile::Path(market, gApp.m_Sessions[market].m_nUserId);
    const QString folder = gHandler.GetPath(market, DataPaths::kMarketWatchBackup);
    const bool exists = zfs::FindFile(path) == zfs::ERROR_SUCCESS;
    // The folder matters only when the file is not there yet. A folder that cannot be created
    // shows up as the write failure below.
    if (!exists && zfs::FindFile(folder) != zfs::ERROR_SUCCESS) zfs::CreateFolder(folder);
    // Each successful save leaves the file read-only, so it has to be made writable before it can
    // be replaced. With no filled rows it is still rewritten, holding the tag line alone.
    if (exists) zfs::MakeWritable(path);
    if (zfs::WriteWholeFile(path, MarketWatchStoreFile::Format(rows)) != zfs::ERROR_SUCCESS) {
        gHandler.WriteApplicationLog(
            QStringLiteral("Market watch store file %1 could not be written").arg(path).toLatin1());
        return;
    }
    zfs::MakeReadOnly(path);
}

// --- rows from the market watches ---

win::LRESULT CMktWatchDBHandler::OnRowNotice(win::WPARAM wParam, win::LPARAM block) {
    // The block comes locked from the message pool, with its length in the high word of wParam.
    // Once the lock succeeds, every path must reach FreeMessageBuffer; if it fails there is
    // nothing to free.
    uint8_t* data = nullptr;
    if (!gHandler.LockMessageBuffer(block, &data, CGlobalHandler::PoolBlock)) return 0;
    MWRowNotice entry{};
    // The length is tested first, so the copy never reads past a block shorter than one notice.
    if (gLocalDB && win::HIWORD(wParam) >= sizeof entry) {
        std::memcpy(&entry, data, sizeof entry);
        // A spread's leg type and a cross-currency pair's match type are kept, as a save keeps
        // them.
        if (!MwMarketType::HasSecondToken(entry.marketType)) entry.secondToken = entry.rowFlag = 0;
        const int market = gApp.m_nCurrentMarket;
        // List entry and row record belong in one transaction: an entry left without its record
        // would make StoreIsConsistent fail at the next logon and the store be built anew.
        const bool stored = Together(market, [&] {
            return gLocalDB->WriteMwListRecord({entry.mwNumber, entry.rowIndex}, &entry, 1,
                                               Slot(market)) == 0 &&
                   KeepRowRecord(entry, market);
        });
        if (!stored) ReportNotStored(entry.mwNumber);
    }
    gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
    return 0;
}

// Makes sure that a row record exists for a list entry. It returns true when none is needed, the
// same cases StoreIsConsistent passes over, and when one is already there, whose values are then
// left untouched.
bool CMktWatchDBHandler::KeepRowRecord(const MwListRecord& entry, int market) const {
    if (entry.token <= 0 || entry.marketType <= 0 || entry.marketType == MW::Kind::Asset)
        return true;
    MwRowRecord row{};
    if (gLocalDB->GetSubSectorRecord({entry.token, entry.marketType, {}, entry.secondToken}, &row,
                                     Slot(market)) == 0)
        return true;
    // The row's contract names it until the grid's values are stored with the row.
    row.token = entry.token;
    row.marketType = entry.marketType;
    row.secondToken = entry.secondToken;
    std::memset(row.status, ' ', sizeof row.status);
    int16_t result = 0;
    // Success is judged by the return value alone; the result parameter is required by the call
    // but not looked at.
    return gLocalDB->StoreMwRow(entry.token, entry.marketType, entry.secondToken, &row, &result,
                                Slot(market), 1, 1) == 0;
}

// The request flags are tried in a fixed order: reload, purge without a grid, delete, and last the
// saving of a grid. The first match ends the request, so a reload flag overrides the others.
win::LRESULT CMktWatchDBHandler::OnStoreRequest(const MWStoreRequest& request, const CGGrid* grid) {
    const int market = request.market;
    if (!ValidMarket(market) || !gLocalDB) return 0;
    const int id = std::abs(request.id);
    if (request.reload) {
        // Only the list entries are replaced, from the file; the row snapshots stay and no
        // placeholders are added.
        EmptyStore(market, false);
        LoadStoreFile(market);
        return 1;
    }
    // A purge that comes with a grid is not handled here but in SaveGrid, which frees the rows
    // past the last filled one itself.
    if (request.purge && !grid) {
        // A market watch that is not open goes from the registry with its stored rows.
        if (!Together(market, [&] { return FreeEntries(id, request.firstRow, market); }))
            ReportNotStored(id);
        // The registry must change after FreeEntries, which takes the number of rows to free from
        // it.
        gHandler.UpdateMarketWatch(id, -1);
        return 1;
    }
    if (request.del) {
        // A deleted market watch leaves no rows and no registry entry behind.
        if (!Together(market, [&] { return FreeEntries(id, 0, market); })) ReportNotStored(id);
        gHandler.UpdateMarketWatch(id, -1);
        // The window's end writes the file of the current market only, so another market's file is
        // brought up to date at once. It follows the registry update because WriteStoreFile goes
        // by the registry.
        if (market != gApp.m_nCurrentMarket) WriteStoreFile(market);
        CAppSettings().WritePaneInfo(market);
        return 1;
    }
    if (grid) SaveGrid(request, *grid);
    return 1;
}

// Turns the stored entries of a watch, from the given row on, into free ones. A write that fails
// returns false, so that the caller's transaction is given up.
bool CMktWatchDBHandler::FreeEntries(int id, int first, int market) const {
    const int last = RegisteredRows(id);
    // The end is inclusive, one row past the recorded count: with 3 recorded rows, rows 0 to 3 are
    // tried. Rows that have no entry are simply passed over.
    for (int r = std::max(first, 0); r <= last; ++r) {
        const MwListKey key{static_cast<int16_t>(id), static_cast<int16_t>(r)};
        MwListRecord entry{};
        if (gLocalDB->GetMwListRecord(key, &entry, Slot(market)) != 0) continue;
        const MwListRecord free = ListEntry(kFreeNumber, r, 0, kNoType, 0, 0);
        // The entry is found under its old key and overwritten with number -1, so the record stays
        // in the file but no longer belongs to the watch.
        if (gLocalDB->WriteMwListRecord(key, &free, 0, Slot(market)) != 0) return false;
    }
    return true;
}

void CMktWatchDBHandler::SaveGrid(const MWStoreRequest& request, const CGGrid& grid) const {
    const int market = request.market;
    const int id = std::abs(request.id);
    // Maps a position on the screen to a grid row. Positions are what the store numbers its rows
    // by, so a sorted or rearranged grid comes back in the order shown.
    const std::vector<int>& order = grid.GetRowOrderArray();
    const int shown = static_cast<int>(order.size());
    int lastFilled = -1;
    // Searches from the bottom for the last position with a token; -1 is left when the grid has no
    // filled row.
    for (int p = shown - 1; p >= 0 && lastFilled < 0; --p)
        if (grid.GetRowData(order[static_cast<std::size_t>(p)], MW::Word::Token) != 0)
            lastFilled = p;
    int first = request.firstRow;
    // With 10 rows shown and the last filled at 4, a request for 0 to 9 is cut to 0 to 4.
    int last = std::min(request.lastRow, lastFilled < 0 ? shown - 1 : lastFilled);
    // A request wholly below the filled rows turns round here: 7 to 9 with the last filled at 4
    // gives 7 and 4, so positions 4 to 7 are stored, the blank ones as empty rows.
    if (first > last) std::swap(first, last);
    first = std::max(first, 0);
    // For a grid with no rows this makes last -1, so the loop does not run.
    last = std::min(last, std::min(shown, MW::kMaxRows) - 1);

    // Each row goes with its row record, the values the grid shows; a purge gives up the stored
    // rows past the grid's last filled row.
    const auto store = [&] {
        for (int m = first; m <= last; ++m) {
            const int row = order[static_cast<std::size_t>(m)];
            const int32_t token = grid.GetRowData(row, MW::Word::Token);
            // The flags word holds the kind together with the status bits that RowImage shifts
            // out, so it has to be masked.
            const int type = static_cast<int>(
                static_cast<uint32_t>(grid.GetRowData(row, MW::Word::Flags)) & MW::kKindMask);
            const bool pair = MwMarketType::HasSecondToken(static_cast<int16_t>(type));
            const int32_t second = pair ? grid.GetRowData(row, MW::Word::Second) : 0;
            const MwListRecord entry =
                token == 0 ? ListEntry(id, m, 0, kNoType, 0, 0)
                           : ListEntry(id, m, token, type, second,
                                       pair ? grid.GetRowData(row, MW::Word::LegType) : 0);
            // The row record is written before the entry that names it. Even where Together has no
            // transaction of its own, a failure here leaves no new entry without its record.
            if (token != 0 && type != MW::Kind::Asset) {
                const MwRowRecord image = RowImage(grid, row, type);
                if (gLocalDB->WriteMwRowRecord({token, static_cast<int16_t>(type), {}, second},
                                               &image, Slot(market)) != 0)
                    return false;
            }
            // Blank positions are written too, with token 0 and type -1, so that a row cleared in
            // the grid also replaces what was stored there.
            if (gLocalDB->WriteMwListRecord({static_cast<int16_t>(id), static_cast<int16_t>(m)},
                                            &entry, 1, Slot(market)) != 0)
                return false;
        }
        return !request.purge || FreeEntries(id, lastFilled + 1, market);
    };
    // This must run before the registry update below, since a purge frees rows up to the old
    // recorded count. A failure is logged, but the registry and the pane settings are still
    // updated.
    if (!Together(market, store)) ReportNotStored(id);

    // The recorded rows: through the last filled row.
    gHandler.UpdateMarketWatch(id, (lastFilled < 0 ? 0 : lastFilled) + 1);
    if (request.close) gHandler.UpdateMarketWatch(-id, 0);
    CAppSettings().WritePaneInfo(market);
}

// Builds the stored form of a grid row: first the columns common to the kinds, then those of
// single contracts, then those of rows with a second token. Fields that do not apply to the kind
// keep the 0 of the initialiser.
MwRowRecord CMktWatchDBHandler::RowImage(const CGGrid& grid, int row, int marketType) const {
    using namespace MW::Col;
    MwRowRecord image{};
    image.token = grid.GetRowData(row, MW::Word::Token);
    image.marketType = static_cast<int16_t>(marketType);
    SetFieldString(image.instrument, grid.GetItemText(row, Instrument));
    SetFieldString(image.symbol, grid.GetItemText(row, Symbol));
    std::memset(image.status, ' ', sizeof image.status);
    image.column9 = Number(grid, row, BuyVolume);
    image.column11 = MktWatchDBHandlerPriceUnits(grid, row, BuyPrice);
    image.column14 = Number(grid, row, SellVolume);
    image.column12 = MktWatchDBHandlerPriceUnits(grid, row, SellPrice);
    image.column15 = MktWatchDBHandlerPriceUnits(grid, row, Ltp);
    image.column21 = Number(grid, row, TradedQuantity);
    image.column27 = MktWatchDBHandlerPriceUnits(grid, row, HighPrice);
    image.column28 = MktWatchDBHandlerPriceUnits(grid, row, LowPrice);
    const bool single = marketType >= MW::Kind::Contract && marketType <= 4;
    if (single) {
        SetFieldString(image.optionType, grid.GetItemText(row, MW::Col::OptionType));
        image.strikePrice = MktWatchDBHandlerPriceUnits(grid, row, Strike);
        // The cast to unsigned keeps the shift from dragging in the sign bit; the mask then leaves
        // the status nibble.
        image.dataBits = static_cast<int16_t>(
            (static_cast<uint32_t>(grid.GetRowData(row, MW::Word::Flags)) >> MW::kStatusShift) &
            MW::kNibble);
        const QString indicator = grid.GetItemText(row, LtpIndicator);
        image.status[2] = indicator.isEmpty() ? ' ' : indicator.at(0).toLatin1();
        image.column25 = Number(grid, row, ContractOi);
        // The percentage is kept in hundredths, so 1.25 becomes 125. It is held to 16 bits because
        // two of the three fields below are that narrow; 400 percent is stored as 32767.
        const int32_t change = std::clamp<int32_t>(
            MktWatchDBHandlerCellUnits(grid, row, PercentChange, 2), INT16_MIN, INT16_MAX);
        image.column23a = static_cast<int16_t>(change);
        image.column23b = static_cast<int16_t>(change);
        image.column23c = change;
        const QString money = grid.GetItemText(row, MoneyIndicator);
        // An empty cell means no moneyness, and any text other than ITM or OTM counts as at the
        // money.
        image.moneyness = money.isEmpty()                 ? MwMoneyness::kNone
                          : money == QLatin1String("ITM") ? MwMoneyness::kInTheMoney
                          : money == QLatin1String("OTM") ? MwMoneyness::kOutOfTheMoney
                                                          : MwMoneyness::kAtTheMoney;
        grid.GetItemDouble(row, CostOfCarry, image.column29);
    }
    // Rows that are not single contracts get the price change only when their token lies below the
    // first derivative token.
    if (single || image.token < MW::kFirstDerivativeToken)
        image.column24 = MktWatchDBHandlerPriceUnits(grid, row, PriceChange);
    if (MwMarketType::HasSecondToken(image.marketType)) {
        // An empty spread cell is stored as INT32_MAX, because 0 is a spread a row can really
        // have.
        image.column19 = grid.GetItemText(row, MW::Col::Spread).isEmpty()
                             ? INT32_MAX
                             : MktWatchDBHandlerPriceUnits(grid, row, MW::Col::Spread);
        image.secondToken = grid.GetRowData(row, MW::Word::Second);
        SetFieldString(image.legText, grid.GetItemText(row, Expiry));
    }
    return image;
}

win::LRESULT CMktWatchDBHandler::OnSaveSettings(win::WPARAM market, win::LPARAM reason) {
    // Only the low word of the reason is compared. Other reasons save nothing but are answered
    // with 1 as well.
    switch (win::LOWORD(static_cast<win::DWORD>(reason))) {
    case 1:
    case 2:
    case 4:
    case 6:
        if (ValidMarket(static_cast<int>(market)))
            CAppSettings().WritePaneInfo(static_cast<int>(market));
        break;
    default:
        break;
    }
    return 1;
}

// --- values from the broadcast ---

win::LRESULT CMktWatchDBHandler::OnHostMessage(win::WPARAM wParam, win::LPARAM block) {
    uint8_t* data = nullptr;
    if (!gHandler.LockMessageBuffer(block, &data, CGlobalHandler::PoolBlock)) return 0;
    // The view points into the locked block, so nothing may hold on to it after FreeMessageBuffer.
    // The high word of wParam gives the length, the low byte the market.
    const QByteArrayView message(reinterpret_cast<const char*>(data), win::HIWORD(wParam));
    const int market = win::LOWORD(wParam) & 0xFF;
    if (gLocalDB && message.size() >= static_cast<qsizetype>(sizeof(MessageHeader))) {
        // The header is copied out rather than read in place, and only after the length test has
        // shown that it is complete.
        MessageHeader header;
        std::memcpy(&header, message.data(), sizeof header);
        // The broadcasts below are stored for this one market; the underlying open interest alone
        // is taken from any.
        const bool derivatives = market == kMarketCD;
        switch (header.transCode) {
        case TransCode::TickerTrade:
            if (derivatives) StoreTickerRecords(message, true);
            break;
        case TransCode::MarketWatchOpenInterest:
            if (derivatives) StoreTickerRecords(message, false);
            break;
        case TransCode::MarketWatchRoundRobin:
            if (derivatives) StoreRoundRobin(message);
            break;
        case TransCode::UnderlyingOpenInterest:
            StoreUnderlyingOI(message);
            break;
        case TransCode::MarketWatchQuoteReply:
            if (derivatives && header.errorCode == 0) StoreQuoteReply(message, market);
            break;
        default:
            break;
        }
    }
    gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
    return 1;
}

void CMktWatchDBHandler::StoreTickerRecords(QByteArrayView message, bool all) const {
    constexpr qsizetype kCount = 40;
    constexpr qsizetype kFirst = 42;
    constexpr qsizetype kSize = 26;
    constexpr qsizetype kOi = 14, kHighOi = 18, kLowOi = 22;
    // The count field ends where the records start, so this test also covers the read of the
    // count.
    if (message.size() < kFirst) return;
    const int held = RecordsHeld(message, Get16(message, kCount), kFirst, kSize);
    // A ticker broadcast gives all its records with their day's range; the other message its
    // first record alone, and what went wrong with it is told.
    for (int i = 0; i < (all ? held : std::min(held, 1)); ++i) {
        // Record 1 starts at 42 + 26 = 68. Its token is read from there and its open interest from
        // 82.
        const qsizetype r = kFirst + i * kSize;
        const int16_t result =
            StoreValues(Get32(message, r),
                        {-1, -1, Get32(message, r + kOi), Get32(message, r + kHighOi),
                         Get32(message, r + kLowOi), -1, -1},
                        all ? 1 : 0);
        const char* trouble = result == -3   ? " Record not lOCKED"
                              : result == -2 ? " Record not Found"
                              : result == -1 ? " End of set"
                                             : nullptr;
        // A result other than the three codes above leaves trouble null, and no box is shown.
        if (!all && trouble)
            win::MessageBox(GetSafeHwnd(), QString::fromLatin1(trouble),
                            QString::fromLatin1(MW::kCaption), win::MB_OK);
    }
}

void CMktWatchDBHandler::StoreRoundRobin(QByteArrayView message) const {
    constexpr qsizetype kCount = 40;
    constexpr qsizetype kFirst = 42;
    constexpr qsizetype kSize = 86;
    constexpr qsizetype kOi = 82;
    if (message.size() < kFirst) return;
    // One complete record is enough, since only the first is stored, however many the message
    // counts.
    if (RecordsHeld(message, Get16(message, kCount), kFirst, kSize) < 1) return;
    const int32_t oi = Get32(message, kFirst + kOi);
    // The open interest goes into the first and the third value. The fourth and fifth, where a
    // ticker record puts the day's high and low, are set to 0 and not to the -1 for none.
    StoreValues(Get32(message, kFirst), {oi, -1, oi, 0, 0, -1, -1}, 0);
}

// The length has been checked against the header by OnHostMessage, which this function relies on
// when it reads the count.
void CMktWatchDBHandler::StoreUnderlyingOI(QByteArrayView message) const {
    constexpr qsizetype kFirst = 40;
    constexpr qsizetype kSize = 8;
    // The count is the header's field at offset 12, in local order like the rest of the header.
    const int held = RecordsHeld(
        message, reinterpret_cast<const MessageHeader*>(message.data())->errorCode, kFirst, kSize);
    for (int i = 0; i < held; ++i) {
        // A message of 56 bytes with a count of 3 holds (56 - 40) / 8 = 2 records, at offsets 40
        // and 48; each is a token followed by its open interest.
        const qsizetype r = kFirst + i * kSize;
        StoreValues(Get32(message, r), {-1, -1, Get32(message, r + 4), -1, -1, -1, -1}, 0);
    }
}

void CMktWatchDBHandler::StoreQuoteReply(QByteArrayView message, int market) const {
    namespace Q = QuoteReply;
    // The fields are read at fixed offsets, so a reply shorter than the full length is dropped
    // whole.
    if (message.size() < Q::kLength) return;
    MwRowRecord image{};
    image.token = Get32(message, Q::kToken);
    image.marketType = Get16(message, Q::kKind);
    image.dataBits = Get16(message, Q::kStatus);
    // The indicator's first byte, as it came: the trade-type bits.
    const auto indicator = static_cast<uint8_t>(message[Q::kIndicator]);
    // The two bits are independent: an indicator of 0x30 marks both positions, 0x10 only the
    // second.
    image.status[0] = (indicator & 0x20) ? '#' : ' ';
    image.status[1] = (indicator & 0x10) ? '#' : ' ';
    image.column9 = Get32(message, Q::kBuyQty);
    image.column11 = Get32(message, Q::kBuyPrice);
    image.column14 = Get32(message, Q::kSellQty);
    image.column12 = Get32(message, Q::kSellPrice);
    image.column15 = Get32(message, Q::kLtp);
    image.column25 = Get32(message, Q::kOpenInterest);
    int16_t result = 0;
    // The second token is given as 0. The market type in the key comes from the reply itself,
    // while the market passed in picks the database.
    gLocalDB->StoreMwRow(image.token, image.marketType, 0, &image, &result, Slot(market), 1, 0);
}
