#pragma once

// CPortfolioEngine: the position engine of the portfolio monitor. For a selection it gathers the
// user's positions per contract from the day's trades, the participant's give-ups, the
// cumulative records an earlier upload stored and the host's net-position pages; it values the
// rows (last traded price, mark to market, profit and loss, implied volatility and greeks) and
// keeps the positions in files: the net-position file saved at the end of a day and uploaded on
// a later one, and the square-off file of offline orders that close the ticked positions.

#include "localdb/GiveUpRecords.h"
#include "localdb/NetPositionRecords.h"
#include "localdb/OrderEntryRecords.h"
#include "localdb/OrderTradeRecords.h"
#include "positions/NetPosCodes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

struct ContractRecord;
struct OrderEntryRecord;

// The monitor's selection, copied into every call.
struct PositionCriteria {
    QByteArray account; // client account, kind 2 (at most 10 characters)
    int32_t kind = kPositionsAll;
    int32_t cumulative = 0; // 1: cumulative positions of a participant (kind 3 only)
    int32_t branchId = 0;
    int32_t userId = 0;
    QByteArray participant; // kind 3 (at most 12 characters)
};

// One line of the position list, in the list's column order.
struct PositionRow {
    QByteArray instrument;
    QByteArray symbol;
    QByteArray expiry;     // DDMMMYYYY
    QByteArray strike;     // units of 1e-7 as "%ld" in the engine's rows
    QByteArray optionType; // "CE", "PE" or "XX"
    int32_t buyQty = 0;
    double buyAvgPrice = 0;
    double buyValue = 0; // rupees
    int32_t sellQty = 0;
    double sellAvgPrice = 0;
    double sellValue = 0;
    int32_t netQty = 0;
    double netValue = 0; // sell value - buy value - transaction cost
    double markToMarket = 0;
    double transactionCost = 0;
    double profitLoss = 0;
    double ltp = 0;               // price units
    // Percent; kNoVolatility for an option whose price no volatility gives (none, or under what
    // exercise is worth): it has no greeks either.
    double impliedVolatility = 0;
    static constexpr double kNoVolatility = -1;
    double delta = 0, gamma = 0, vega = 0, theta = 0, rho = 0;
    int16_t daysToExpiry = 0;
    double yearsToExpiry = 0;
    int32_t token = 0;      // 0 when the contract is not in the local database
    int32_t assetToken = 0; // the contract's underlying asset

    // Every figure back to zero; the texts stay.
    void ClearFigures();
};

// Rows by their contract key text, in the byte order of the keys.
using PositionMap = std::map<QByteArray, PositionRow>;
// Cumulative records by contract, account type, account and participant.
using NetPositionMap = QMap<QByteArray, CumNetPosRecord>;
using PositionRowArray = std::vector<PositionRow>;

// Results of the position files.
namespace UploadResult {
inline constexpr int kStored = 0;
inline constexpr int kUnreadable = -1;
inline constexpr int kNoLines = -2;
inline constexpr int kNoOutFile = -3;
inline constexpr int kLinesRefused = -4;
inline constexpr int kDatabaseRefused = -5;
} // namespace UploadResult

// Upload error codes of a line; the first failing check decides.
namespace UploadError {
inline constexpr int kTooManyFields = 2200;
inline constexpr int kContract = 2201;
inline constexpr int kBuyQty = 2202;
inline constexpr int kBuyValue = 2203;
inline constexpr int kSellQty = 2204;
inline constexpr int kSellValue = 2205;
inline constexpr int kUserId = 2206;
inline constexpr int kBranchId = 2207;
inline constexpr int kSide = 2208;
inline constexpr int kAccount = 2209;
inline constexpr int kParticipant = 2210;
} // namespace UploadError

namespace SaveResult {
inline constexpr int kNotSaved = 0; // the file could not be written; it is as it was
inline constexpr int kSaved = 1;
inline constexpr int kNoPositions = 2; // nothing to save; the file is as it was
} // namespace SaveResult

namespace SquareOffResult {
inline constexpr int kWritten = 0;
inline constexpr int kCannotOpen = 1;
inline constexpr int kNothingWritten = 2;
inline constexpr int kNoRows = 3;
} // namespace SquareOffResult

// The duration of square-off orders.
enum SquareOffDuration : int { kSquareOffDay = 0, kSquareOffIoc = 1 };

class CPortfolioEngine {
public:
    CPortfolioEngine();

    // --- gathering positions ---
    // The monitor's Get and Refresh: fills the map and values every row. The foreign rate is
    // taken from the asset settings; the argument is passed through unused.
    void GetPositions(const PositionCriteria& criteria, PositionMap& map, int model,
                      int domesticRate, int foreignRate, const QByteArray& underlying,
                      int cumulative);
    // 0 the day's trades were added; 1 the participant request was sent instead; 2 cumulative
    // participant positions were refused.
    int CollectTodayPositions(const PositionCriteria& criteria, PositionMap& map);
    int AddCumulativePositions(const PositionCriteria& criteria, PositionMap& map);
    // Adds the trades, then empties the array.
    void AddTradesToPositions(std::vector<OrderTradeRecord>& trades, PositionMap& map);
    void AddNetPosRecords(const std::vector<CumNetPosRecord>& records, PositionMap& map);
    // Remove in place what does not match; the rest keep their order.
    static void FilterTrades(const PositionCriteria& criteria,
                             std::vector<OrderTradeRecord>& trades);
    static void FilterNetPosRecords(const PositionCriteria& criteria,
                                    std::vector<CumNetPosRecord>& records);
    void CollectParticipantGiveUps(const PositionCriteria& criteria,
                                   std::vector<OrderTradeRecord>& trades);
    static void GiveUpToTradeRecord(OrderTradeRecord& trade, const GiveUpRecord& giveUp);
    // Posts request 1771 for the saved criteria and the last token; the post's result.
    int SendParticipantPositionRequest(const PositionCriteria& criteria);
    // A 1772 page: 0 another page was asked for; 1 the list ended with rows; -1 an error or
    // nothing, with the text to show in `message`; 2 a page owed to a query that a later one
    // replaced, dropped. Rows are appended to `rows`.
    int OnNetPositionReply(QByteArrayView reply, QString& message, PositionRowArray& rows);
    // Whether a page is still owed to a request posted.
    bool PagesOwed() const { return m_nOwedPages > 0; }
    // The owed pages will not come any more (none came within the reply time limit): nothing is
    // owed after it, so no later query takes its own pages for theirs. True when the page of the
    // current query was among them.
    bool GiveUpOwedPages();

    // --- valuation ---
    void ValueRow(PositionRow& row, int model, int domesticRate, int foreignRate,
                  const QByteArray& underlying);
    // Rows of the host: their net quantity and net value stay as received.
    void ValueHostRow(PositionRow& row, int model, int domesticRate, int foreignRate,
                      const QByteArray& underlying);
    // 0 found, with the contract's record in `out`.
    int LookupContract(QByteArrayView instrument, QByteArrayView symbol, QByteArrayView expiry,
                       QByteArrayView optionType, QByteArrayView strike, ContractRecord& out) const;
    double GetLastTradedPrice(int32_t token) const;
    double GetAssetPrice(int32_t assetToken) const;
    double GetUnderlyingPrice(PositionRow& row, const QByteArray& underlying) const;
    void LoadAssetRates(int32_t assetToken);
    static void ComputeNetFigures(PositionRow& row);
    static void ComputeMarkToMarket(PositionRow& row, double multiplier);
    void ComputeExpiryAndGreeks(PositionRow& row, int model, int domesticRate, int foreignRate,
                                const QByteArray& underlying);
    // Implied volatility from the row's LTP, then the greeks; rates in hundredths of a percent.
    static void ComputeGreeksFromPrice(PositionRow& row, int model, double underlyingPrice,
                                       int rate1, int rate2);
    // Price and greeks from the row's implied volatility (scenario rows).
    static void ComputeGreeksFromVolatility(PositionRow& row, int model, double underlyingPrice,
                                            int rate1, int rate2);
    // A rate typed in percent as hundredths of a percent, converted exactly and truncated
    // ("7.25" is 725); false when the text is no number or the rate is out of range.
    static bool RateFromPercentText(QByteArrayView text, int32_t& hundredths);
    // Values and cost from quantities and average prices; proClient a ScenarioProClient.
    void RevalueScenarioRow(PositionRow& row, int scenarioProClient);

    // --- position files ---
    // A SaveResult: the file is replaced whole, and only by positions.
    int SaveNetPositionFile(const QString& path);
    // An UploadResult.
    int UploadNetPositionFile(const QString& path);
    // True when the line is accepted; else false with its UploadError code.
    bool ParseNetPositionLine(QList<QByteArray> fields, CumNetPosRecord& record, int& error) const;
    // A SquareOffResult; duration a SquareOffDuration.
    int GenerateSquareOffFile(const PositionRowArray& selected, const QString& path,
                              PositionCriteria criteria, int duration);
    // The ".out" file of an uploaded file: the extension of the file name alone is replaced.
    static QString OutFileName(const QString& path);

    int32_t LastToken() const { return m_nLastToken; }
    int32_t AssetVolatility() const { return m_nAssetVolatility; }
    int32_t AssetForeignRate() const { return m_nAssetForeignRate; }

    // Hands a request to the host's link; false when it cannot go. Posts to the interactive
    // network window unless a test puts its own in.
    std::function<bool(const QByteArray& request)> m_fnPost;

private:
    // The row's tokens and LTP from its contract record.
    void FindRowContract(PositionRow& row) const;
    // Costs of the trade's or record's instrument, zero when none is stored.
    void LoadTransactionCost(QByteArrayView instrument);
    double CostPercent(bool buy, int16_t proClient) const;
    void MergeTradesIntoNetPositions(const std::vector<OrderTradeRecord>& trades,
                                     NetPositionMap& map) const;
    void CollectContractTrades(const PositionRow& row, std::vector<OrderTradeRecord>& trades) const;
    void FillRowTexts(const CumNetPosRecord& record, PositionRow& row) const;
    OrderEntryRecord FormatSquareOffLine(const PositionRow& row, const CumNetPosRecord& record,
                                         int duration) const;

    int32_t m_nLastToken = 0;
    TransactionCostRecord m_Cost{};
    int32_t m_nAssetVolatility = 0;
    int32_t m_nAssetForeignRate = 0; // hundredths of a percent
    int m_nHostRows = 0;
    PositionCriteria m_SavedCriteria;
    // Requests posted whose page has not come yet, and how many of them a later query replaced.
    // The host answers in order, so the replaced ones' pages come first.
    int m_nOwedPages = 0;
    int m_nReplacedPages = 0;
};

// Contract and account key texts of the maps.
QByteArray PositionKey(QByteArrayView instrument, QByteArrayView symbol, QByteArrayView expiry,
                       int32_t strike, QByteArrayView optionType);
QByteArray NetPositionKey(const CumNetPosRecord& record);
