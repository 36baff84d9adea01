// Valuing the portfolio's rows: last traded price, averages, net figures, mark to market, profit
// and loss, the time to expiry and, for options, implied volatility and greeks through the
// global handler's option pricing.

#include "positions/PortfolioEngine.h"

#include "localdb/AssetRecords.h"
#include "localdb/LocalDB.h"
#include "localdb/MarketInfoRecords.h"
#include "localdb/PricingInputs.h"
#include "localdb/SecurityRecords.h"
#include "positions/PortfolioUnits.h"
#include "positions/PositionContracts.h"
#include "protocol/FieldText.h"
#include "services/GlobalHandler.h"
#include "services/OptionType.h"
#include "shell/UserTypes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

using namespace portfolio;

// Turns a rate into a fraction: 725, meaning 7.25 percent, becomes 0.0725.
constexpr double kRateUnit = 0.0001; // hundredths of a percent

// The strike text as a whole number of units of 1e-7.
int32_t PortfolioValuationStrikeUnits(const QByteArray& strike) {
    // 74.25 is held as 742500000. An int32_t reaches 2147483647, so the highest strike it can hold
    // is 214.7483647.
    return TextNumber(strike);
}

// Clears the implied volatility along with the greeks, so a caller that wants to mark it as not
// found must set it afterwards.
void ClearGreeks(PositionRow& row) {
    row.impliedVolatility = row.delta = row.gamma = row.vega = row.theta = row.rho = 0;
}

void TakeGreeks(PositionRow& row, const CGlobalHandler::GreekValues& g) {
    row.delta = g.delta;
    row.gamma = g.gamma;
    row.vega = g.vega;
    row.theta = g.theta;
    row.rho = g.rho;
}

} // namespace

// Returns 0 with the record in out, or -1 when there is no database or no match. The descriptor
// must match as a whole, so the strike has to be text in units of 1e-7, not a decimal price.
int CPortfolioEngine::LookupContract(QByteArrayView instrument, QByteArrayView symbol,
                                     QByteArrayView expiry, QByteArrayView optionType,
                                     QByteArrayView strike, ContractRecord& out) const {
    if (!gLocalDB) return -1;
    ContractKey key{};
    SetFieldText(key.instrumentName, instrument);
    SetFieldText(key.symbol, symbol);
    SetFieldText(key.series, "XX");
    const QByteArray date = expiry.toByteArray();
    // An empty expiry is searched as -1; any other text is converted first to host time and then
    // to the form expiries are stored in.
    key.expiryDate = date.isEmpty() ? -1
                                    : int32_t(gHandler.ToExpiryTime(gHandler.DateTimeToHostTime(
                                          nullptr, date.constData(), nullptr, nullptr)));
    key.strikePrice = TextNumber(strike);
    SetFieldText(key.optionType, optionType);
    key.caLevel = -1;
    return gLocalDB->GetSecRecordByDescriptor(key, &out, kMarketCD) == 0 ? 0 : -1;
}

// Gives 0 both when the record can't be read and when its price is 0; FindRowContract takes either
// as no trade yet. A stored 742500000 comes out as 74.25.
double CPortfolioEngine::GetLastTradedPrice(int32_t token) const {
    MktInfoRecord info{};
    if (!gLocalDB || gLocalDB->GetMarketInfo(token, &info) != 0) return 0;
    return info.lastTradedPrice * kPriceUnit;
}

double CPortfolioEngine::GetAssetPrice(int32_t assetToken) const {
    AssetRecord asset{};
    if (!gLocalDB || gLocalDB->ReadAssetInfo(assetToken, &asset) != 0) return 0;
    return asset.dealPrice * kPriceUnit;
}

// The underlying is either "SPOT", which gives the asset's own price, or the expiry text of a
// future, which gives that future's last traded price. A missing asset token is looked up and kept
// in the row for later use. The result is 0 when no price is found.
double CPortfolioEngine::GetUnderlyingPrice(PositionRow& row, const QByteArray& underlying) const {
    if (row.assetToken == 0) {
        ContractRecord c{};
        if (LookupContract(row.instrument, row.symbol, row.expiry, row.optionType, row.strike, c) ==
            0)
            row.assetToken = c.assetToken;
    }
    if (underlying == "SPOT") return GetAssetPrice(row.assetToken);
    QByteArray futures = row.instrument;
    // The future shares the option's symbol and differs in the instrument's first three letters,
    // so OPTCUR becomes FUTCUR. It is then searched with "XX" as option type and -1 as strike.
    if (futures.startsWith("OPT")) futures.replace(0, 3, "FUT");
    ContractRecord c{};
    if (LookupContract(futures, row.symbol, underlying, "XX", "-1", c) != 0) return 0;
    return GetLastTradedPrice(c.token);
}

// Leaves its results in members, and without a database leaves those members as they were; a
// caller that must not see an earlier asset's rate resets it first.
void CPortfolioEngine::LoadAssetRates(int32_t assetToken) {
    if (!gLocalDB) return;
    const PricingInputs in = ChoosePricingInputs(*gLocalDB, assetToken);
    m_nAssetVolatility = in.volatility;
    m_nAssetForeignRate = in.foreignRate;
}

// Net value is money received less money paid: 1000 bought for 74000 with nothing sold gives a net
// value of -74000.
void CPortfolioEngine::ComputeNetFigures(PositionRow& row) {
    row.netQty = row.buyQty - row.sellQty;
    row.netValue = row.sellValue - row.buyValue;
}

// Takes the cost out of netValue in place, so it must run once per fresh net value; a second call
// would deduct the cost again. With a net value of -74000, a cost of 10, one lot of 1000 and a
// price of 74.25, the net value becomes -74010, mark to market 74250 and profit 240.
void CPortfolioEngine::ComputeMarkToMarket(PositionRow& row, double multiplier) {
    row.netValue -= row.transactionCost;
    row.markToMarket = row.netQty * row.ltp * multiplier;
    row.profitLoss = row.netValue + row.markToMarket;
}

// The tokens are cleared first, so a failed lookup leaves both at 0 and the row's price untouched.
void CPortfolioEngine::FindRowContract(PositionRow& row) const {
    row.token = row.assetToken = 0;
    ContractRecord c{};
    if (LookupContract(row.instrument, row.symbol, row.expiry, row.optionType, row.strike, c) != 0)
        return;
    row.token = c.token;
    row.assetToken = c.assetToken;
    row.ltp = GetLastTradedPrice(c.token);
    // No trade yet: the contract's reference price.
    if (row.ltp == 0) row.ltp = c.faceValue * kPriceUnit;
}

// Starts from quantities and total values and derives the averages: 148000 for 2 lots of 1000 is
// 74. A side with no quantity gets an average of 0 instead of a division by zero.
void CPortfolioEngine::ValueRow(PositionRow& row, int model, int domesticRate, int foreignRate,
                                const QByteArray& underlying) {
    FindRowContract(row);
    const double multiplier = Multiplier(row.symbol);
    row.buyAvgPrice = row.buyQty != 0 ? row.buyValue / (row.buyQty * multiplier) : 0;
    row.sellAvgPrice = row.sellQty != 0 ? row.sellValue / (row.sellQty * multiplier) : 0;
    ComputeNetFigures(row);
    ComputeMarkToMarket(row, multiplier);
    ComputeExpiryAndGreeks(row, model, domesticRate, foreignRate, underlying);
}

// Unlike ValueRow, leaves the averages and net quantity as the row brings them; its net value must
// not yet have the transaction cost taken off.
void CPortfolioEngine::ValueHostRow(PositionRow& row, int model, int domesticRate, int foreignRate,
                                    const QByteArray& underlying) {
    FindRowContract(row);
    ComputeMarkToMarket(row, Multiplier(row.symbol));
    ComputeExpiryAndGreeks(row, model, domesticRate, foreignRate, underlying);
}

void CPortfolioEngine::ComputeExpiryAndGreeks(PositionRow& row, int model, int domesticRate,
                                              int /*foreignRate*/, const QByteArray& underlying) {
    QByteArray today;
    gHandler.FormatHostDate(0, today);
    const double years = gHandler.YearsBetweenDates(today, row.expiry);
    // Past its expiry a contract has no time left: the time stays 0 and an option gets no
    // volatility or greeks.
    const bool expired = years < 0;
    row.yearsToExpiry = std::max(years, 0.0);
    // Rounds to the nearest day, so 0.2 years gives 73.
    row.daysToExpiry = int16_t(std::lround(row.yearsToExpiry * 365));
    if (!PositionContracts::IsOption(row.instrument)) return;
    if (expired) {
        ClearGreeks(row);
        return;
    }
    // Comes before the rates are loaded, because it may fill in the asset token they are read by.
    const double S = GetUnderlyingPrice(row, underlying);
    // The foreign rate used is the asset's, not the caller's. Resetting it keeps a previous row's
    // rate from being used when nothing can be loaded.
    m_nAssetForeignRate = 0;
    LoadAssetRates(row.assetToken);
    ComputeGreeksFromPrice(row, model, S, domesticRate, m_nAssetForeignRate);
}

// Finds the volatility that explains row.ltp, then takes the greeks at that volatility. The rates
// are in hundredths of a percent, rate1 domestic and rate2 foreign.
void CPortfolioEngine::ComputeGreeksFromPrice(PositionRow& row, int model, double S, int rate1,
                                              int rate2) {
    if (!PositionContracts::IsOption(row.instrument)) return;
    if (row.yearsToExpiry < 0) {
        ClearGreeks(row);
        return;
    }
    // Both forms of the strike are needed: OptionPriceAndGreeks takes whole units, the other
    // pricing calls take the price.
    const int32_t K7 = PortfolioValuationStrikeUnits(row.strike);
    const double K = K7 * kPriceUnit;
    // On the expiry day the volatility search and the greeks both take one day.
    const double T = gHandler.OptionPricingYears(row.yearsToExpiry);
    const bool call = OptionType::IsCall(row.optionType);
    const bool put = OptionType::IsPut(row.optionType);
    double iv = 0;
    CGlobalHandler::GreekValues g;
    if (model == kModelGarmanKohlhagen) {
        const double rd = rate1 * kRateUnit, rf = rate2 * kRateUnit;
        if (call) {
            iv = gHandler.ImpliedVolatilityCallTwoRate(S, K, rd, rf, T, row.ltp);
            gHandler.TwoRateCallPriceAndGreeks(S, K, rd, rf, T, iv, g);
        } else if (put) {
            iv = gHandler.ImpliedVolatilityPutTwoRate(S, K, rd, rf, T, row.ltp);
            gHandler.TwoRatePutPriceAndGreeks(S, K, rd, rf, T, iv, g);
        }
    } else {
        // This model takes a single rate, the domestic less the foreign: 725 and 300 give 0.0425.
        const double r = (rate1 - rate2) * kRateUnit;
        if (call) iv = gHandler.ImpliedVolatilityCall(S, K, r, T, row.ltp);
        if (put) iv = gHandler.ImpliedVolatilityPut(S, K, r, T, row.ltp);
        gHandler.OptionPriceAndGreeks(iv, r, S, K7, T, row.optionType, g);
    }
    // Written as a negation so that a NaN from the search is caught as well as 0 or less. An
    // option type that is neither call nor put also ends here, since iv is still 0.
    if (!(iv > 0)) {
        ClearGreeks(row);
        row.impliedVolatility = PositionRow::kNoVolatility;
        return;
    }
    // The row holds percent while the pricing calls work in fractions, so 0.05 is stored as 5.
    row.impliedVolatility = iv * 100;
    TakeGreeks(row, g);
}

// The reverse of ComputeGreeksFromPrice: the volatility is given, and the model's price replaces
// row.ltp, so the mark to market has to be computed after this call.
void CPortfolioEngine::ComputeGreeksFromVolatility(PositionRow& row, int model, double S, int rate1,
                                                   int rate2) {
    if (!PositionContracts::IsOption(row.instrument)) return;
    CGlobalHandler::GreekValues g;
    if (row.yearsToExpiry >= 0) {
        const int32_t K7 = PortfolioValuationStrikeUnits(row.strike);
        const double K = K7 * kPriceUnit;
        const double sigma = row.impliedVolatility * 0.01;
        const double T = gHandler.OptionPricingYears(row.yearsToExpiry);
        if (model == kModelGarmanKohlhagen) {
            const double rd = rate1 * kRateUnit, rf = rate2 * kRateUnit;
            if (OptionType::IsCall(row.optionType))
                gHandler.TwoRateCallPriceAndGreeks(S, K, rd, rf, T, sigma, g);
            if (OptionType::IsPut(row.optionType))
                gHandler.TwoRatePutPriceAndGreeks(S, K, rd, rf, T, sigma, g);
        } else {
            gHandler.OptionPriceAndGreeks(sigma, rate1 * kRateUnit, S, K7, T, row.optionType, g);
        }
    }
    row.ltp = g.price;
    TakeGreeks(row, g);
}

bool CPortfolioEngine::RateFromPercentText(QByteArrayView text, int32_t& hundredths) {
    // Seven implied decimals, of which the hundredths of a percent keep two.
    QByteArray digits = text.toByteArray();
    if (!gHandler.ToImpliedDecimalText(digits)) return false;
    // 7.25 arrives as 72500000 and gives 725. The division drops further decimals rather than
    // rounding, so 7.259 gives 725 too. On failure the caller's value is left untouched.
    const long long units = std::strtoll(digits.constData(), nullptr, 10) / 100000;
    if (units < INT32_MIN || units > INT32_MAX) return false;
    hundredths = int32_t(units);
    return true;
}

// Works the opposite way to ValueRow: the edited quantities and averages are the input, and the
// total values follow from them.
void CPortfolioEngine::RevalueScenarioRow(PositionRow& row, int scenarioProClient) {
    const double multiplier = Multiplier(row.symbol);
    row.buyValue = row.buyQty * multiplier * row.buyAvgPrice;
    row.sellValue = row.sellQty * multiplier * row.sellAvgPrice;
    const int16_t proClient = scenarioProClient == kScenarioPro      ? kProAccount
                              : scenarioProClient == kScenarioClient ? kClientAccount
                                                                     : 0;
    // For any other account type the cost already in the row stands and is still deducted below.
    if (proClient != 0) {
        LoadTransactionCost(row.instrument);
        // CostPercent gives a percentage, hence the 0.01: at 0.5 percent a buy value of 74000
        // costs 370.
        row.transactionCost = row.buyValue * CostPercent(true, proClient) * 0.01 +
                              row.sellValue * CostPercent(false, proClient) * 0.01;
    }
    // Must come before the mark to market, which subtracts the cost from the net value set here.
    ComputeNetFigures(row);
    ComputeMarkToMarket(row, multiplier);
}
