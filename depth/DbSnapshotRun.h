#pragma once

// One run of the timed market-by-price snapshot: at every tick the market-information records of
// the chosen contracts (or of all) and the records of the chosen assets (or of all) are read from
// the local database, and a CSV row is appended to the day's snapshot file for each record whose
// figures changed since the row last written for it. Contracts of the capital market (tokens
// below 1) go to the CM file, everything else to the CD file. No widgets: the DB snapshot dialog
// drives it, tests drive it with their own clock.

#include "platform/fs/TextFile.h"

#include <QByteArray>
#include <QHash>
#include <QPair>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

struct MktInfoRecord;
struct AssetRecord;

// A contract of the selected list: its token and the book type of its market letter.
struct SnapContract {
    int32_t token = 0;
    int16_t bookType = -1;
    int16_t zero = 0;
};
static_assert(sizeof(SnapContract) == 8);

// What the head of a row shows and what was last written, per contract token or asset id.
struct SnapshotState {
    QByteArray instrument, symbol, series;
    int16_t bookType = 0;
    QByteArray expiry, strike, optionType;
    int16_t caLevel = 0;
    QByteArray caText;
    uint32_t stamp = 0;
    uint32_t checksum = 0;
};

namespace DbSnapshot {

inline constexpr const char* kCMHeader =
    "TimeOfLogging,Symbol,Series,BookType,VolTradedToday,LastTradeQty,HighPrice,LowPrice,"
    "LastTradedPrice,ClosingPrice,OpenPrice,BuyPrice1,BuyQty1,BuyPrice2,BuyQty2,BuyPrice3,"
    "BuyQty3,BuyPrice4,BuyQty4,BuyPrice5,BuyQty5,SellPrice1,SellQty1,SellPrice2,SellQty2,"
    "SellPrice3,SellQty3,SellPrice4,SellQty4,SellPrice5,SellQty5,Corp-Action\n";
inline constexpr const char* kCDHeader =
    "TimeOfLogging,Instrument,Symbol,ExpiryDate,StrikePrice,OptionType,CALevel,Book Type,"
    "VolTradedToday,LastTradeQty,HighPrice,LowPrice,LastTradedPrice,ClosingPrice,OpenPrice,"
    "BuyPrice1,BuyQty1,BuyPrice2,BuyQty2,BuyPrice3,BuyQty3,BuyPrice4,BuyQty4,BuyPrice5,BuyQty5,"
    "SellPrice1,SellQty1,SellPrice2,SellQty2,SellPrice3,SellQty3,SellPrice4,SellQty4,SellPrice5,"
    "SellQty5,CorporateAction,Current OI\n";
inline constexpr uint32_t kCrcStart = 123456;
inline constexpr const char* kEndTimeReached = "End Time Reached";

// 0 a capital-market token (below 1), 2 a token from 1 to 1000, 1 above.
int GetTokenClass(int32_t token);
// The book type of a market letter: 1 "N", 5 "O", 6 "D", -1 any other (compared exactly).
int16_t MarketLetterToBookType(const QString& letter);
// The book index of a market letter: 0 "N", 1 "O", 2 "D", -1 any other.
int MarketLetterToBookIndex(const QString& letter);
// A Unix time of the exchange clock as "%H:%M:%S" and as "%d%b%Y" ("16Dec2026").
QByteArray TimeText(int64_t unixSeconds);
QByteArray DateText(int64_t unixSeconds);
// A folder with one backslash added when it does not end in one.
QString WithBackslash(const QString& folder);

// The schedule's decision at "&Start": the end already passed, a wait for the start (its
// milliseconds), or the first snapshot at once.
struct StartDecision {
    enum Kind { EndReached, Wait, BeginNow } kind;
    int64_t waitMs = 0;
};
StartDecision DecideStart(int64_t start, int64_t end, int64_t now);
// The first of the schedule's time checks that fails, as its message, or empty: the start must
// be earlier than the end, the interval not empty, the first interval within the end.
QString CheckTimes(int64_t start, int64_t end, int intervalSeconds);

} // namespace DbSnapshot

class CDbSnapshotRun {
public:
    struct Settings {
        QString cmFolder, cdFolder; // the dialog's fields, a backslash added where missing
        bool overwrite = true;
        bool selectedOnly = false;
        std::vector<SnapContract> contracts;
        std::vector<int32_t> assets;
        int64_t end = 0; // Unix seconds of the exchange clock
    };
    enum Result { Done = 1, Stopped = 0 };

    // The box shown when a file cannot be opened; a message box by default, tests record it.
    std::function<void(const QString& text)> onOpenFailure;

    CDbSnapshotRun();
    ~CDbSnapshotRun();

    // A new run (the checksum table filled afresh, nothing written yet).
    void Begin(Settings settings);
    // One snapshot at the exchange time given. Done: the files flushed, the status text set to
    // "Last Snapshot Taken at " and the time. Stopped: the end time had passed or a file could
    // not be opened, written or flushed; the run is then ended (Stop) and the status says why.
    Result TakeSnapshot(int64_t now);
    // Closes the files and forgets what was written, so the next run writes every row anew.
    void Stop();

    bool Running() const { return m_bRunning; }
    const QString& Status() const { return m_strStatus; }
    // The full paths of the files while they are open.
    const QString& CMPath() const { return m_strCMPath; }
    const QString& CDPath() const { return m_strCDPath; }

private:
    struct Row {
        QByteArray line;
        int kind = 0; // 1 the CM file, 2 the CD file
        uint32_t checksum = 0;
    };
    SnapshotState& StateOf(int32_t token, int16_t bookType);
    // The row of a record whose stamp moved, or an empty line when its figures did not change.
    Row ContractRow(const MktInfoRecord& record, SnapshotState& state, const QByteArray& time);
    Row AssetRow(const AssetRecord& record, SnapshotState& state, const QByteArray& time);
    bool Write(int kind, const QByteArray& line, int64_t now);
    // Closes the kind's file and shows the box of a file that cannot be written.
    void WriteFailed(int kind);
    bool OpenFile(int kind, int64_t now);

    Settings m_Settings;
    std::array<uint32_t, 256> m_CrcTable{};
    // What was last written, per contract token and book type and, apart, per asset id: an
    // asset id may equal a contract's token, and a capital-market token has a book per type.
    QHash<QPair<int32_t, int16_t>, SnapshotState> m_States;
    QHash<int32_t, SnapshotState> m_AssetStates;
    zfs::TextFile m_FileCM, m_FileCD;
    QString m_strCMPath, m_strCDPath, m_strStatus;
    bool m_bRunning = false;
};
