/*
 * Writes changed market figures of contracts and assets as CSV rows, one batch per call of
 * TakeSnapshot between Begin and Stop. A batch is read from the local database, turned into rows
 * and passed to Write, which opens the day's capital market or derivatives file only when a first
 * row needs it. Per-contract and per-asset states hold the texts and the checksum of the last
 * figures, so unchanged figures give no row. Begin must come first, because it builds the checksum
 * table the rows use. A failed open, write or flush is reported through onOpenFailure and ends the
 * run.
 */
#include "depth/DbSnapshotRun.h"

#include "localdb/AssetRecords.h"
#include "localdb/LocalDB.h"
#include "localdb/MarketInfoRecords.h"
#include "localdb/SecurityRecords.h"
#include "localdb/TmpOrdRecords.h"
#include "platform/fs/FsErrors.h"
#include "platform/win/MessageBox.h"
#include "protocol/Wire.h"
#include "services/CsvText.h"
#include "services/ExchangeTime.h"
#include "services/FloatFormat.h"
#include "services/GlobalHandler.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kSnapCM = 1, kSnapCD = 2;
constexpr int kSnapOpenInterest = 2; // the open interest's word in the order-value record
// Fixed English names keep the date in the file names independent of the system's locale.
constexpr const char* kSnapMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Stops at the first null byte or at the field's size, so a text that fills its field without a
// terminator is not read past its end.
QByteArray SnapText(const char* field, size_t size) {
    return QByteArray(field, int(strnlen(field, size)));
}

// A contract text the record holds as "XX" when it has none.
QByteArray SnapUnlessXX(const QByteArray& text) {
    return text == "XX" ? QByteArray() : text;
}

void SnapShowBox(const QString& text) {
    win::MessageBox(0, text, QString(), win::MB_OK);
}

} // namespace

namespace DbSnapshot {

// Token ranges decide the class: below 1 gives 0 (capital market), 1 to 1000 gives 2, and above
// 1000 gives 1. ContractRow sends 0 to the CM file and both others to the CD file, and adds open
// interest only for class 1.
int GetTokenClass(int32_t token) {
    if (token < 1) return 0;
    return token <= 1000 ? 2 : 1;
}

// The three book types returned here are the same ones TakeSnapshot lets through. Matching is
// case-sensitive, and other text gives -1.
int16_t MarketLetterToBookType(const QString& letter) {
    if (letter == QLatin1String("N")) return 1;
    if (letter == QLatin1String("O")) return 5;
    if (letter == QLatin1String("D")) return 6;
    return -1;
}

int MarketLetterToBookIndex(const QString& letter) {
    if (letter == QLatin1String("N")) return 0;
    if (letter == QLatin1String("O")) return 1;
    if (letter == QLatin1String("D")) return 2;
    return -1;
}

QByteArray TimeText(int64_t unixSeconds) {
    const ExchangeTime::Civil c = ExchangeTime::FromUnix(unixSeconds);
    return QString::asprintf("%02d:%02d:%02d", c.hour, c.minute, c.second).toLatin1();
}

// Gives a text such as 05Jan2024. Civil months count from 1, hence the minus one into the name
// table.
QByteArray DateText(int64_t unixSeconds) {
    const ExchangeTime::Civil c = ExchangeTime::FromUnix(unixSeconds);
    return QString::asprintf("%02d%s%04d", c.day, kSnapMonths[c.month - 1], c.year).toLatin1();
}

QString WithBackslash(const QString& folder) {
    return folder.endsWith(QLatin1Char('\\')) ? folder : folder + QLatin1Char('\\');
}

// The end is tested first, so a window already past never starts. Both limits are inclusive: now
// equal to the end still begins. The wait is in milliseconds: with the start 30 seconds away it is
// 30000.
StartDecision DecideStart(int64_t start, int64_t end, int64_t now) {
    if (end < now) return {StartDecision::EndReached};
    if (now >= start) return {StartDecision::BeginNow};
    return {StartDecision::Wait, (start - now) * 1000};
}

// An empty result means the times are valid. The interval may fill the window exactly: from 36000
// to 36060, 60 seconds passes and 61 is refused.
QString CheckTimes(int64_t start, int64_t end, int intervalSeconds) {
    if (start >= end) return QStringLiteral("End time should be more than Start time");
    if (intervalSeconds <= 0) return QStringLiteral("Please enter a time interval");
    if (start + intervalSeconds > end)
        return QStringLiteral("Time interval invalid for specified start and end time");
    return {};
}

} // namespace DbSnapshot

// Failures show a message box unless the owner replaces the callback.
CDbSnapshotRun::CDbSnapshotRun() : onOpenFailure(SnapShowBox) {}

CDbSnapshotRun::~CDbSnapshotRun() {
    m_FileCM.close();
    m_FileCD.close();
}

// Stopping first drops the states and files of an earlier run, so rows are not compared with its
// checksums. No file is opened here, so a bad folder shows up only when the first row is written.
void CDbSnapshotRun::Begin(Settings settings) {
    Stop();
    m_Settings = std::move(settings);
    gHandler.BuildCrcTable(m_CrcTable.data());
    m_bRunning = true;
}

// Leaves m_strStatus alone; TakeSnapshot sets it after calling this.
void CDbSnapshotRun::Stop() {
    m_FileCM.close();
    m_FileCD.close();
    m_States.clear();
    m_AssetStates.clear();
    m_bRunning = false;
}

// The database is asked once per token and book type in a run. A token it does not know is kept
// too, with empty texts, and is not looked up again until Stop clears the states.
SnapshotState& CDbSnapshotRun::StateOf(int32_t token, int16_t bookType) {
    const QPair<int32_t, int16_t> key(token, bookType);
    auto it = m_States.find(key);
    if (it != m_States.end()) return *it;
    SnapshotState state;
    state.bookType = bookType;
    ContractRecord c{};
    // A token the local database does not know keeps empty texts.
    if (gLocalDB && gLocalDB->GetSecRecordByToken(token, &c) == 0) {
        state.instrument = SnapText(c.instrumentName, sizeof c.instrumentName);
        state.symbol = SnapText(c.symbol, sizeof c.symbol);
        state.series = SnapUnlessXX(SnapText(c.series, sizeof c.series));
        // An expiry or strike of -1 means the contract has none, and its text stays empty.
        if (c.expiryDate != -1) gHandler.FormatHostDateTime(c.expiryDate, &state.expiry, nullptr);
        if (c.strikePrice != -1)
            state.strike = QString::asprintf("%3.*f", int(gHandler.GetSymbolDecimals(state.symbol)),
                                             c.strikePrice * 1e-7)
                               .toLatin1();
        state.optionType = SnapUnlessXX(SnapText(c.optionType, sizeof c.optionType));
        state.caLevel = c.caLevel;
    }
    return *m_States.insert(key, state);
}

// Builds the figures first and compares their checksum with the last one. An empty line in the
// result means nothing has changed. The state is only read here; TakeSnapshot updates it once the
// row is written.
CDbSnapshotRun::Row CDbSnapshotRun::ContractRow(const MktInfoRecord& r, SnapshotState& state,
                                                const QByteArray& time) {
    Row row;
    const int tokenClass = DbSnapshot::GetTokenClass(r.token);
    const bool cm = tokenClass == 0;
    // The capital market keeps hundredths, the derivatives market units of 1e-7.
    const double unit = cm ? 0.01 : 1e-7;
    const int decimals = cm ? 2 : gHandler.GetTokenDecimals(r.token);
    // With the capital market's unit, 123450 becomes 1234.50; with the derivatives unit, 825000000
    // becomes 82.5, padded to the token's decimals.
    const auto price = [&](int32_t value) { return FixedText(value * unit, decimals).toLatin1(); };
    QByteArray figures =
        QByteArray::number(r.volumeTradedToday) + ',' + QByteArray::number(r.lastTradeQuantity);
    for (const int32_t value :
         {r.highPrice, r.lowPrice, r.lastTradedPrice, r.closingPrice, r.openingPrice})
        figures += ',' + price(value);
    for (const MbpEntry& level : r.levels) {
        // The levels are kept in the host's byte order.
        const int32_t quantity =
            int32_t(Wire::GetU32(reinterpret_cast<const uint8_t*>(&level.quantity)));
        const int32_t levelPrice =
            int32_t(Wire::GetU32(reinterpret_cast<const uint8_t*>(&level.price)));
        figures += ',' + price(levelPrice) + ',' + QByteArray::number(quantity);
    }
    // Only the figures are covered. The time is left out, as it would make every row look new, and
    // the open interest is added later, so a change in it alone gives no row.
    row.checksum = gHandler.UpdateCrc(int(figures.size()), DbSnapshot::kCrcStart,
                                      figures.constData(), m_CrcTable.data());
    if (row.checksum == state.checksum) return row;
    // The contract's texts come from the host: one holding a comma stays one field.
    const QByteArray symbol = CsvText::Escape(state.symbol);
    QByteArray head;
    if (cm) {
        head = time + ',' + symbol + ',' + CsvText::Escape(state.series) + ',' +
               QByteArray::number(r.bookType) + ',';
    } else {
        // A missing strike or option type is written as XX, while a missing expiry leaves its
        // field empty.
        head = time + ',' + CsvText::Escape(state.instrument) + ',' + symbol + ',' + state.expiry +
               ',' + (state.strike.isEmpty() ? QByteArray("XX") : state.strike) + ',' +
               (state.optionType.isEmpty() ? QByteArray("XX") : state.optionType) + ',' +
               QByteArray::number(state.caLevel) + ',' + QByteArray::number(r.bookType) + ',';
    }
    row.line = head + figures + ',' + state.caText;
    // Tokens from 1 to 1000 get no open interest field. For the others it is 0 when the database
    // has no order-value record.
    if (tokenClass == 1) {
        TmpOrdValueRecord value{};
        const bool found = gLocalDB && gLocalDB->GetTmpOrdInfo(r.token, &value) == 0;
        row.line += ',' + QByteArray::number(found ? value.value[kSnapOpenInterest] : 0);
    }
    row.line += '\n';
    row.kind = cm ? kSnapCM : kSnapCD;
    return row;
}

// Lays an asset out in the columns of a derivatives contract row, with XX where it has no figure.
// The deal price falls under the last traded price, the bid under the first level's price and the
// ask under the sixth level's price.
CDbSnapshotRun::Row CDbSnapshotRun::AssetRow(const AssetRecord& a, SnapshotState& state,
                                             const QByteArray& time) {
    Row row;
    const auto value = [&](int32_t v) {
        // The precision comes from the record, so it is held to 0 to 9 decimals before formatting.
        return FixedText(v * 1e-7, std::clamp(int(a.precision), 0, 9)).toLatin1();
    };
    // The best buy of the asset's depth is its bid, the best sell its ask.
    const QByteArray figures = value(a.dealPrice) + ',' + value(a.closePrice) + ",XX," +
                               value(a.bidPrice) + ",XX,XX,XX,XX,XX,XX,XX,XX,XX," +
                               value(a.askPrice);
    row.checksum = gHandler.UpdateCrc(int(figures.size()), DbSnapshot::kCrcStart,
                                      figures.constData(), m_CrcTable.data());
    if (row.checksum == state.checksum) return row;
    // The nine XX stand for expiry, strike, option type, caLevel, book type, volume, last
    // quantity, high and low. Adding or removing one would shift the prices into the wrong
    // columns.
    row.line = time + ",ASSET," + CsvText::Escape(state.symbol) + ",XX,XX,XX,XX,XX,XX,XX,XX,XX," +
               figures + ",XX,XX,XX,XX,XX,XX,XX,XX,XX,XX,XX\n";
    row.kind = kSnapCD;
    return row;
}

// The date in the name is that of the first row written. The file then stays open until Stop or a
// failure, so later rows of the run go to the same file.
bool CDbSnapshotRun::OpenFile(int kind, int64_t now) {
    const bool cm = kind == kSnapCM;
    QString& path = cm ? m_strCMPath : m_strCDPath;
    zfs::TextFile& file = cm ? m_FileCM : m_FileCD;
    path = DbSnapshot::WithBackslash(cm ? m_Settings.cmFolder : m_Settings.cdFolder) +
           QLatin1String(cm ? "FCM_MBPData_" : "CD_MBPData_") +
           QString::fromLatin1(DbSnapshot::DateText(now)) + QLatin1String(".csv");
    const auto mode =
        m_Settings.overwrite ? zfs::TextFile::Mode::Write : zfs::TextFile::Mode::Append;
    bool open = file.open(path, mode) == zfs::ERROR_SUCCESS;
    // When appending, the header goes only into an empty file, so a second run on the same day
    // does not repeat it among the rows.
    if (open && (m_Settings.overwrite || file.size() == 0))
        open = file.write(cm ? DbSnapshot::kCMHeader : DbSnapshot::kCDHeader);
    if (!open) {
        // Closing also covers a file that opened but refused its header, so it does not count as
        // open afterwards.
        file.close();
        onOpenFailure(QLatin1String(cm ? "Unable to open CM snapshot file"
                                       : "Unable to open F&O snapshot file"));
    }
    return open;
}

bool CDbSnapshotRun::Write(int kind, const QByteArray& line, int64_t now) {
    zfs::TextFile& file = kind == kSnapCM ? m_FileCM : m_FileCD;
    // OpenFile has already reported its failure, so WriteFailed is not called and the user sees
    // one message.
    if (!file.isOpen() && !OpenFile(kind, now)) return false;
    if (file.write(line)) return true;
    WriteFailed(kind);
    return false;
}

// Closes only the file concerned and reports it; the run itself is ended by TakeSnapshot, which
// sees the failure and calls Stop.
void CDbSnapshotRun::WriteFailed(int kind) {
    // A row that cannot be written ends the run as a file that cannot be opened does.
    (kind == kSnapCM ? m_FileCM : m_FileCD).close();
    onOpenFailure(QLatin1String(kind == kSnapCM ? "Unable to open CM snapshot file"
                                                : "Unable to open F&O snapshot file"));
}

CDbSnapshotRun::Result CDbSnapshotRun::TakeSnapshot(int64_t now) {
    // A snapshot falling exactly on the end time is still taken.
    if (m_Settings.end < now) {
        Stop();
        m_strStatus = QLatin1String(DbSnapshot::kEndTimeReached);
        return Stopped;
    }
    std::vector<MktInfoRecord> contracts;
    std::vector<AssetRecord> assets;
    // Without a database both lists stay empty, and the snapshot still counts as done, with no
    // rows.
    if (gLocalDB) {
        std::vector<MktInfoKey> keys;
        keys.reserve(m_Settings.contracts.size());
        for (const SnapContract& c : m_Settings.contracts)
            keys.push_back({c.token, c.bookType, 0});
        gLocalDB->ReadMktInfoRecords(contracts, keys, m_Settings.selectedOnly ? 1 : 0);
        gLocalDB->GetAssetsByToken(assets, m_Settings.assets, m_Settings.selectedOnly ? 1 : 0);
    }
    // One time is used for all rows of the snapshot, however long the writing takes.
    const QByteArray time = DbSnapshot::TimeText(now);
    bool failed = false;
    for (const MktInfoRecord& r : contracts) {
        if (r.bookType != 1 && r.bookType != 5 && r.bookType != 6) continue;
        SnapshotState& state = StateOf(r.token, r.bookType);
        const uint32_t stamp = uint32_t(r.exchangeTime);
        // An unchanged exchange time skips the record before any formatting is done.
        if (state.stamp == stamp) continue;
        const Row row = ContractRow(r, state, time);
        if (!row.line.isEmpty() && !Write(row.kind, row.line, now)) {
            failed = true;
            break;
        }
        // Reached also when the figures were unchanged: the new stamp is kept, so the same record
        // is not formatted again next time.
        state.stamp = stamp;
        state.checksum = row.checksum;
    }
    for (const AssetRecord& a : assets) {
        // The record of the exchange's domestic interest rate is kept among the assets but is
        // none: it has no name and no prices.
        if (a.token == kDomesticRateToken) continue;
        // StateOf is not used here, because an asset's name comes from its own record and its
        // state is keyed by token alone.
        auto it = m_AssetStates.find(a.token);
        if (it == m_AssetStates.end()) {
            SnapshotState fresh;
            fresh.instrument = "ASSET";
            fresh.symbol = SnapText(a.name, sizeof a.name);
            it = m_AssetStates.insert(a.token, fresh);
        }
        SnapshotState& state = *it;
        // The best prices of the asset's depth change without moving its update time: the
        // checksum of the figures alone tells a changed asset.
        const Row row = AssetRow(a, state, time);
        if (!row.line.isEmpty() && !Write(row.kind, row.line, now)) {
            failed = true;
            break;
        }
        state.stamp = uint32_t(a.updateTime);
        state.checksum = row.checksum;
    }
    // The snapshot's rows reach the disk, or the run ends as for a row that cannot be written: a
    // snapshot is never told as taken when its rows were lost.
    for (const int kind : {kSnapCM, kSnapCD}) {
        zfs::TextFile& file = kind == kSnapCM ? m_FileCM : m_FileCD;
        // The failed flag also skips the second file once the first flush fails, so only one
        // message appears.
        if (!failed && file.isOpen() && !file.flush()) {
            WriteFailed(kind);
            failed = true;
        }
    }
    if (failed) {
        Stop();
        // The status is cleared because the failure has already been reported through the
        // callback.
        m_strStatus.clear();
        return Stopped;
    }
    m_strStatus = QLatin1String("Last Snapshot Taken at ") + QString::fromLatin1(time);
    return Done;
}
