// The market-watch store's row check, the option chain's tests of a contract record, the
// default interest rate and the implied volatility of a chain entry.

#include "localdb/GlobalHandlerDB.h"

#include "localdb/AssetRecords.h"
#include "localdb/LocalDB.h"
#include "localdb/MarketInfoRecords.h"
#include "localdb/MarketWatchStoreRecords.h"
#include "localdb/SecurityRecords.h"
#include "protocol/FieldText.h"
#include "services/DataPaths.h"
#include "services/GlobalHandler.h"
#include "services/OptionType.h"

#include <QByteArray>

#include <cstring>

namespace {

constexpr int16_t kLastRowKind = 7;
constexpr int32_t kLastRowFlag = 3;
constexpr int16_t kLastRow = 500;
constexpr double kPercentPerRateUnit = 0.01; // rates are held in hundredths of a percent
constexpr double kPriceUnit = 0.0000001;     // prices and strikes are held in units of 1e-7
constexpr double kPercent = 100.0;
constexpr double kRatePerPercent = 0.01;
constexpr int16_t kNormalBook = 1;  // the market-info record of the normal market
constexpr int16_t kContractRow = 1; // the stored market-watch row of a contract

} // namespace

// The stored market-watch row is read only when the market-info read fails. A market-info record
// that is found but holds a price of 0 gives 0, without trying the row.
int32_t CGlobalHandlerDB::StoredLastPrice(int32_t token) const {
    if (!gLocalDB) return 0;
    MktInfoRecord info{};
    if (gLocalDB->ReadMktInfoRecord(token, MktInfoBook::Key(kNormalBook), &info) == 0)
        return info.lastTradedPrice;
    const DataPaths::Inputs& in = DataPaths::GetInputs();
    // Without a currentMarket callback the row is looked up in market 1.
    const int market = in.currentMarket ? in.currentMarket() : 1;
    MwRowRecord row{};
    if (gLocalDB->GetSubSectorRecord({token, kContractRow, {}, 0}, &row, int16_t(market)) == 0)
        return row.column15;
    return 0;
}

bool CGlobalHandlerDB::IsValidMarketWatchRow(const MwListRecord* row) const {
    // The null test has to stay first, since every later test reads the row. The upper bounds are
    // inclusive: with 5 market watches, number 5 passes and 6 is refused.
    return row && row->token > 0 && row->secondToken >= 0 && row->marketType >= 1 &&
           row->marketType <= kLastRowKind && row->mwNumber >= 0 &&
           row->mwNumber <= m_handler.CountMarketWatches() && row->rowFlag >= 0 &&
           row->rowFlag <= kLastRowFlag && row->rowIndex >= 0 && row->rowIndex <= kLastRow;
}

bool CGlobalHandlerDB::IsRecordFlagOne(const ContractRecord* record) const {
    return record && m_handler.IsTextOne(FieldText(record->flagText));
}

bool CGlobalHandlerDB::IsMarketStatusThree(const ContractRecord* record, int n) const {
    // Market types are numbered from 1; the record holds four.
    constexpr int kMarketTypes = int(sizeof record->marketTypes / sizeof record->marketTypes[0]);
    // An n of 1 reads marketTypes[0]; an n of 0 or 5 answers false before the array is indexed.
    return record && n >= 1 && n <= kMarketTypes &&
           m_handler.IsThree(record->marketTypes[n - 1].status);
}

bool CGlobalHandlerDB::IsFirstEligible(const ContractRecord* record) const {
    return record && m_handler.IsNotZeroChar(record->marketTypes[0].eligibility);
}

bool CGlobalHandlerDB::IsTodayInRecordWindow(const ContractRecord* record) const {
    return record && m_handler.IsTodayInWindow(record->value116, record->value120);
}

double CGlobalHandlerDB::GetDefaultInterestRate() const {
    AssetRecord asset{};
    if (!gLocalDB || gLocalDB->GetAssetInfoFromDB(kDomesticRateToken, &asset) != 0) return 0.0;
    // A stored rate of 650 gives 6.5 percent.
    return asset.domesticRate * kPercentPerRateUnit;
}

double CGlobalHandlerDB::ComputeChainImpliedVolatility(ChainEntry& entry) const {
    if (!gLocalDB) return 0;
    // Zeroed because the calculation goes on when the token is not found: the strike, the asset
    // token and the years are then all 0.
    ContractRecord record{};
    double years = 0;
    if (gLocalDB->GetSecRecordByToken(entry.token, &record) == 0) {
        QByteArray expiry;
        if (m_handler.FormatHostDate(PricingDate(record), expiry))
            years = m_handler.YearsToExpiry(expiry.constData());
    }
    if (entry.underlyingPrice <= 0) {
        // An underlying reference of 1 or more numbers an index.
        const int32_t underlying = record.assetToken;
        // The price found is written to the entry, so a later call with the same entry skips the
        // lookup. A failed index read leaves 0, which makes the next call try again.
        int32_t indexValue = 0;
        if (underlying >= 1)
            entry.underlyingPrice =
                gLocalDB->GetIndexValueByNo(underlying, &indexValue) == 0 ? indexValue : 0;
        else
            entry.underlyingPrice = StoredLastPrice(underlying);
    }
    if (entry.optionPrice <= 0) entry.optionPrice = StoredLastPrice(entry.token);

    // The volatility functions take the rate as a fraction: a stored 650 comes back as 6.5 and
    // becomes 0.065.
    const double rate = GetDefaultInterestRate() * kRatePerPercent;
    // Prices and strike go in as rupees: 1500000000 units become 150.0.
    const double S = entry.underlyingPrice * kPriceUnit;
    const double K = record.strikePrice * kPriceUnit;
    const double price = entry.optionPrice * kPriceUnit;
    // At most two characters are read, so the type needs no terminator after them.
    const QByteArrayView type(record.optionType, qsizetype(strnlen(record.optionType, 2)));
    const bool call = OptionType::IsCall(type);
    // A type that is not a call is computed as a put. The result is a fraction, and 0.2 is
    // returned as 20.
    return (call ? m_handler.ImpliedVolatilityCall(S, K, rate, years, price)
                 : m_handler.ImpliedVolatilityPut(S, K, rate, years, price)) *
           kPercent;
}
