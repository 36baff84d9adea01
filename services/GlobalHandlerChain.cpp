// The market-watch store's row check, the option chain's tests of a contract record, the
// default interest rate and the implied volatility of a chain entry.

#include "localdb/AssetRecords.h"
#include "localdb/LocalDB.h"
#include "localdb/MarketInfoRecords.h"
#include "localdb/MarketWatchStoreRecords.h"
#include "localdb/SecurityRecords.h"
#include "services/DataPaths.h"
#include "services/GlobalHandler.h"

#include <QByteArray>

#include <cstring>

namespace {

constexpr int16_t kLastRowKind = 7;
constexpr int32_t kLastRowFlag = 3;
constexpr int16_t kLastRow = 500;
constexpr int kHaltedStatus = 3;
constexpr double kPercentPerRateUnit = 0.01; // rates are held in hundredths of a percent
constexpr char kMidnight[] = "00:00";
constexpr double kPriceUnit = 0.0000001; // prices and strikes are held in units of 1e-7
constexpr double kPercent = 100.0;
constexpr double kRatePerPercent = 0.01;
constexpr int16_t kNormalBook = 1;  // the market-info record of the normal market
constexpr int16_t kContractRow = 1; // the stored market-watch row of a contract

} // namespace

int32_t CGlobalHandler::StoredLastPrice(int32_t token) const {
    if (!gLocalDB) return 0;
    MktInfoRecord info{};
    if (gLocalDB->ReadMktInfoRecord(token, MktInfoBook::Key(kNormalBook), &info) == 0)
        return info.lastTradedPrice;
    const DataPaths::Inputs& in = DataPaths::GetInputs();
    const int market = in.currentMarket ? in.currentMarket() : 1;
    MwRowRecord row{};
    if (gLocalDB->GetSubSectorRecord({token, kContractRow, {}, 0}, &row, int16_t(market)) == 0)
        return row.column15;
    return 0;
}

bool CGlobalHandler::IsValidMarketWatchRow(const MwListRecord* row) const {
    return row && row->token > 0 && row->secondToken >= 0 && row->marketType >= 1 &&
           row->marketType <= kLastRowKind && row->mwNumber >= 0 &&
           row->mwNumber <= CountMarketWatches() && row->rowFlag >= 0 &&
           row->rowFlag <= kLastRowFlag && row->rowIndex >= 0 && row->rowIndex <= kLastRow;
}

bool CGlobalHandler::IsTextOne(QByteArrayView text) const {
    return text == "1";
}

bool CGlobalHandler::IsRecordFlagOne(const ContractRecord* record) const {
    return record &&
           IsTextOne(QByteArrayView(record->flagText,
                                    qsizetype(strnlen(record->flagText, sizeof record->flagText))));
}

bool CGlobalHandler::IsThree(int value) const {
    return value == kHaltedStatus;
}

bool CGlobalHandler::IsMarketStatusThree(const ContractRecord* record, int n) const {
    // Market types are numbered from 1; the record holds four.
    constexpr int kMarketTypes = int(sizeof record->marketTypes / sizeof record->marketTypes[0]);
    return record && n >= 1 && n <= kMarketTypes && IsThree(record->marketTypes[n - 1].status);
}

bool CGlobalHandler::IsNotZeroChar(char c) const {
    return c != '0';
}

bool CGlobalHandler::IsFirstEligible(const ContractRecord* record) const {
    return record && IsNotZeroChar(record->marketTypes[0].eligibility);
}

int CGlobalHandler::GetTodayHostDate(qint64& out) const {
    QByteArray today;
    if (!FormatHostDate(0, today)) return 0;
    short date[3] = {0, 0, 0};
    const qint64 time = DateTimeToHostTime(date, today.constData(), nullptr, kMidnight);
    if (date[1] == 0) return 0; // the text did not read back as a date
    out = time;
    return 1;
}

bool CGlobalHandler::IsTodayInWindow(qint64 start, qint64 end) const {
    qint64 today = 0;
    if (start == 0 || !GetTodayHostDate(today)) return false;
    return start <= today && (end == 0 || today < end);
}

bool CGlobalHandler::IsTodayInRecordWindow(const ContractRecord* record) const {
    return record && IsTodayInWindow(record->value116, record->value120);
}

double CGlobalHandler::GetDefaultInterestRate() const {
    AssetRecord asset{};
    if (!gLocalDB || gLocalDB->GetAssetInfoFromDB(kDomesticRateToken, &asset) != 0) return 0.0;
    return asset.domesticRate * kPercentPerRateUnit;
}

double CGlobalHandler::ComputeChainImpliedVolatility(ChainEntry& entry) const {
    if (!gLocalDB) return 0;
    ContractRecord record{};
    double years = 0;
    if (gLocalDB->GetSecRecordByToken(entry.token, &record) == 0) {
        QByteArray expiry;
        if (FormatHostDate(record.lastTradingDate, expiry))
            years = YearsToExpiry(expiry.constData());
    }
    if (entry.underlyingPrice <= 0) {
        // An underlying reference of 1 or more numbers an index.
        const int32_t underlying = record.assetToken;
        int32_t indexValue = 0;
        if (underlying >= 1)
            entry.underlyingPrice =
                gLocalDB->GetIndexValueByNo(underlying, &indexValue) == 0 ? indexValue : 0;
        else
            entry.underlyingPrice = StoredLastPrice(underlying);
    }
    if (entry.optionPrice <= 0) entry.optionPrice = StoredLastPrice(entry.token);

    const double rate = GetDefaultInterestRate() * kRatePerPercent;
    const double S = entry.underlyingPrice * kPriceUnit;
    const double K = record.strikePrice * kPriceUnit;
    const double price = entry.optionPrice * kPriceUnit;
    const QByteArrayView type(record.optionType, qsizetype(strnlen(record.optionType, 2)));
    const bool call = type == "CE" || type == "CA";
    return (call ? ImpliedVolatilityCall(S, K, rate, years, price)
                 : ImpliedVolatilityPut(S, K, rate, years, price)) *
           kPercent;
}
