#pragma once

// The online backup: the user's orders, trades, spread orders, exercise and position-liquidation
// requests copied out of the local database into text files, one line per record. A run writes
// the lines of every chosen category into a temporary file in the data folder ("Temp" and the
// category's default name), then checks the temporary files and the free space of the target
// folder and copies each onto its target file (lines end in CR LF there). A run answers one
// result code (BackupResult), which the Online Backup dialog shows.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>

struct OrderTradeRecord;
struct SpdOrderRecord;
struct ExPlRecord;

// The categories in their fixed order: the index of the options array everywhere.
namespace BackupCategory {
enum : int { Trade = 0, Order = 1, Spread = 2, Exercise = 3, PositionLiquidation = 4, Count = 5 };
}

// Result codes of a run.
namespace BackupResult {
inline constexpr int kDone = 0;
inline constexpr int kDatabase = 1;
inline constexpr int kNoOrder = 44; // 44 + per category: Order, Trade, Spread, Exercise, PL
inline constexpr int kNoSpace = 49;
inline constexpr int kCannotRead = 50; // likewise 50 to 54
inline constexpr int kCannotMake = 55; // likewise 55 to 59
inline constexpr int kNoCategory = 60;
inline constexpr int kNoCategoryRestricted = 61;
inline constexpr int kNoSide = 62;
inline constexpr int kNoExerciseChoice = 63;
// The local database could not be read; likewise 64 to 68.
inline constexpr int kDatabaseNotRead = 64;
} // namespace BackupResult

// The dialog's choices for one category.
struct BackupCategoryOptions {
    int32_t bSelected = 0;
    int32_t bOpenBuy = 0;   // Order and Trade: buy records with open/close flag 'O'
    int32_t bCloseBuy = 0;  // ... buy with 'C'
    int32_t bOpenSell = 0;  // ... sell with 'O'
    int32_t bCloseSell = 0; // ... sell with 'C'
    int32_t bOption1 = 0;   // Trade: "Give Up"; Exercise: "Exercise Request"
    int32_t bOption2 = 0;   // Trade: "Confirm"; Exercise: "Don't Exercise Request"
    double dStartNo = 0;    // as typed (the run takes its bounds from the criteria)
    double dEndNo = 0;
    QString strFileName; // a file name of the target folder

    bool AnySide() const { return bOpenBuy || bCloseBuy || bOpenSell || bCloseSell; }
};
using BackupOptionSet = BackupCategoryOptions[BackupCategory::Count];

// The selection of one run, filled by the dialog; texts NUL-terminated.
struct OnlineBackupCriteria {
    char szMemberId[6];
    char szBranchId[5];
    char szUserId[6];
    char szParticipant[13];   // give-up trades; empty = any
    char szClientAccount[11]; // "All", "All Clients", "Pro" or an account
    char szSymbol[11];        // empty = any
    char szSeries[3];
    char szOptionType[4]; // "ALL" or "XX" = any
    char szExpiry[12];    // DDMMMYYYY; empty = any
    char szStrike[12];    // empty = any
    char szInstrument[7]; // "ALL" = any
    int32_t lStartTime;   // host times, both included
    int32_t lEndTime;
    int32_t lTradeStartNo; // -1 = no bound
    int32_t lTradeEndNo;
    double dOrderStartNo; // -1.0 = no bound, as the other number bounds
    double dOrderEndNo;
    double dSpreadStartNo, dSpreadEndNo;
    double dExerciseStartNo, dExerciseEndNo;
    double dPlStartNo, dPlEndNo;
    int32_t nBookType; // 0 any, 1 RL, 2 ST, 3 SL, 4 NT, 5 odd lot, 6 retail debt, 7 auction
    int32_t reserved;
};

// A record whose contract has no security record: left out of its file, named here.
struct BackupSkippedRecord {
    int category;
    double number;
};

class CBackupWriterBase {
public:
    virtual ~CBackupWriterBase() = default;

    virtual int WriteTemporaryFiles() = 0;
    virtual int RunBackup(int reserved1, int reserved2, const BackupOptionSet& options,
                          const OnlineBackupCriteria* criteria, char marketType) = 0;
    virtual int CommitFiles() = 0;
    virtual int CheckTargetFile(int category, QString& path, const BackupOptionSet& options) = 0;
    virtual void SetAppendDate(int16_t on) = 0;

    // n blanks; none for n below 1.
    static QByteArray Blanks(int n);
};

class COnlineBackupWriter : public CBackupWriterBase {
public:
    COnlineBackupWriter();

    int WriteTemporaryFiles() override;
    int RunBackup(int reserved1, int reserved2, const BackupOptionSet& options,
                  const OnlineBackupCriteria* criteria, char marketType) override;
    int CommitFiles() override;
    // Stores the folder and options, builds the target path into `path` and answers 0 when the
    // file exists, 2 when it does not, 3 when the folder is missing, 123 when the file name
    // names a folder too.
    int CheckTargetFile(int category, QString& path, const BackupOptionSet& options) override;
    void SetAppendDate(int16_t on) override { m_bAppendDate = on != 0; }

    // "_" and the exchange date ("%d%b%Y") before the name's first ".TXT" (any case), or with
    // ".TXT" after a name without one; behind the folder and a backslash when there is one.
    static QString MakeDatedFileName(const QString& name, const QString& folder);
    // Whether a target name stays in its folder: no separator, drive or parent step.
    static bool IsPlainFileName(const QString& name);

    // The free space of a folder, as zfs::FreeSpace answers it (tests put a query of theirs).
    using FreeSpaceQuery = std::function<int(const QString& folder, std::uint64_t* bytes)>;
    void SetFreeSpaceQuery(FreeSpaceQuery query) { m_freeSpace = std::move(query); }

    // The line layouts, one line with its line feed per call.
    void FormatOrderLine(const OrderTradeRecord& record, const QByteArray& securityName,
                         bool auction);
    void FormatTradeLine(const OrderTradeRecord& record, const QByteArray& securityName,
                         bool auction);
    void FormatSpreadLine(const SpdOrderRecord& record, const QByteArray names[3]);
    void FormatExPlLine(const ExPlRecord& record, const QByteArray& securityName,
                        const struct ContractRecord& contract);

    const QList<QByteArray>& OrderLines() const { return m_orderLines; }
    const QList<QByteArray>& TradeLines() const { return m_tradeLines; }
    const QList<QByteArray>& SpreadLines() const { return m_spreadLines; }
    const QList<QByteArray>& ExerciseLines() const { return m_exLines; }
    const QList<QByteArray>& LiquidationLines() const { return m_plLines; }
    const QList<BackupSkippedRecord>& SkippedRecords() const { return m_skipped; }
    static QString DefaultFileName(int category);
    static QString TempFileName(int category);

    // A timed run: the records of the category before `hostTime` are in its target already, so
    // its window starts there when that is later than the criteria's start.
    void SetCategoryStart(int category, int64_t hostTime) { m_categoryStart[category] = hostTime; }
    // After a run: the category's records of the window are all in its target (copied, or none
    // to add).
    bool Filed(int category) const { return m_filed[category]; }
    // The target of a category, from the folder CheckTargetFile took.
    QString TargetPath(int category) const;

    // Set by the dialog while its timer runs the backup: no no-data boxes, targets appended to.
    int m_timedRun = 0;

private:
    // What a look-up of a record's contract found: the contract, none (the record is left out
    // and named), or nothing because the local database could not be read.
    enum : int { kFound, kMissing, kNotRead };

    int WriteOrderTradeFiles(int bookType);
    // A whole-table read's answer: true when it handed back records; a read that failed fails
    // those of the categories that take part in the run.
    bool ReadAll(int16_t read, std::initializer_list<int> categories);
    void WriteSpreadFile(int bookType);
    int WriteExercisePlFiles();
    // Creates a category's temporary file empty and its target (kept in a timed run).
    bool PrepareFiles(int category);
    bool MatchRecord(const OrderTradeRecord& record, int bookType, bool auction);
    bool MatchSide(const OrderTradeRecord& record);
    bool MatchTimeWindow(const OrderTradeRecord& record) const;
    // Whether a time lies in the run's window of a category.
    bool InWindow(int category, int64_t time) const;
    bool MatchNumberRange(const OrderTradeRecord& record) const;
    bool MatchSpreadRecord(const SpdOrderRecord& record, int bookType) const;
    // kFound when the request is in the run, kMissing when not.
    int MatchExPlRecord(const ExPlRecord& record, struct ContractRecord& contract) const;
    void FormatRecord(OrderTradeRecord& record, bool auction);
    // Whether the legs' contracts were found (kFound: the line is made).
    int FormatSpreadRecord(const SpdOrderRecord& record);
    void FlushLines(int category, QList<QByteArray>& lines);
    // The name of the contract of a descriptor.
    int SecurityName(const struct ContractKey& key, QByteArray& name);
    int GetOrderTradeMode() const;
    bool AnyCategorySelected() const;
    bool HasSideChoice() const;
    // Whether the category takes part in the run.
    bool InRun(int category) const;
    // The contract criteria held by every category: the expiry's host time and the strike's
    // units (each -1 when open); false when a typed strike is no number.
    bool ContractBounds(int64_t& expiry, int64_t& strike) const;

    const OnlineBackupCriteria* m_pCriteria = nullptr;
    int m_spreadSelected = 0;
    int m_exPlMode = 0;       // 4 Exercise, 5 Position Liquidation, 6 both, 0 neither
    int m_orderTradeMode = 0; // 1 Order, 2 Trade, 3 both, 0 neither
    QString m_strDestFolder;
    char m_cMarketType = 'X'; // 'X' both books, 'N' the regular book, 'A' the auction book
    bool m_bAppendDate = false;
    QList<QByteArray> m_orderLines;
    QList<QByteArray> m_tradeLines;
    QList<QByteArray> m_spreadLines;
    QList<QByteArray> m_exLines;
    QList<QByteArray> m_plLines;
    QList<BackupSkippedRecord> m_skipped;
    bool m_tempFailed[BackupCategory::Count] = {};
    bool m_readFailed[BackupCategory::Count] = {}; // the local database could not be read
    bool m_targetFailed[BackupCategory::Count] = {};
    bool m_filed[BackupCategory::Count] = {};
    int64_t m_categoryStart[BackupCategory::Count] = {INT64_MIN, INT64_MIN, INT64_MIN, INT64_MIN,
                                                      INT64_MIN};
    BackupOptionSet m_options;
    bool m_bIncludeOrder = false;
    bool m_bIncludeTrade = false;
    QString m_strDataFolder;
    FreeSpaceQuery m_freeSpace;
    QHash<QByteArray, std::optional<QByteArray>> m_securityNames; // by descriptor bytes
};
