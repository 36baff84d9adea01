// Option pricing: the normal distribution, Black-Scholes and Garman-Kohlhagen prices and greeks,
// and implied volatility by bisection (calculators) and by Newton steps (market watch).
#include "services/GlobalHandler.h"
#include "services/OptionType.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string_view>

namespace {

// Abramowitz and Stegun 26.2.17, with the constants the figures users compare against use.
constexpr double kTailScale = 0.2316419;
constexpr double kB1 = 0.31938153;
constexpr double kB2 = -0.356563782;
constexpr double kB3 = 1.781477937;
constexpr double kB4 = -1.821255978;
constexpr double kB5 = 1.330274429;
// The density factor of the plain cumulative normal (short of the full 1/sqrt(2 pi)).
constexpr double kShortDensityFactor = 0.3989423;
// 2 pi to ten digits, for the density.
constexpr double kTwoPi = 6.283185308;
// Beyond +-6 the distribution is taken as 1 or 0.
constexpr double kTailLimit = 6.0;

// Bracketing and bisection of the implied-volatility search.
constexpr double kBracketStart = 0.3;
constexpr double kBracketLimit = 1e10;
constexpr double kBisectLow = 0.00001;
constexpr double kPriceTolerance = 0.00001;
constexpr int kBisectRounds = 100;
// The market price must reach this share of the discounted intrinsic value.
constexpr double kIntrinsicShare = 0.99;

// Newton search of the market watch: starts 0.5, 1.0, ... 4.5, 26 steps each.
constexpr double kNewtonStartStep = 0.5;
constexpr int kNewtonStarts = 9;
constexpr int kNewtonSteps = 26;

constexpr double kStrikeUnit = 0.0000001;
constexpr double kPercent = 0.01;
// One over the seconds of a 365-day year.
constexpr double kYearsPerSecond = 0.000000031709791983764586;

double Density(double x) {
    return std::exp(-x * x / 2) / std::sqrt(kTwoPi);
}

// N(x) by the polynomial, with the given factor in front of e^(-x^2/2), no tail limits.
double Polynomial(double x, double densityFactor) {
    const double k = 1 / (1 + kTailScale * std::fabs(x));
    const double p = k * (kB1 + k * (kB2 + k * (kB3 + k * (kB4 + k * kB5))));
    const double c = 1 - densityFactor * std::exp(-x * x / 2) * p;
    return x >= 0 ? c : 1 - c;
}

// N(x) of the pricing formulas: the short density factor, 1 above 6 and 0 below -6.
double ShortNormal(double x) {
    if (x > kTailLimit) return 1;
    if (x < -kTailLimit) return 0;
    return Polynomial(x, kShortDensityFactor);
}

// N(x) of the greeks: the full density factor, 1 above 6 and 0 below -6.
double GreekNormal(double x) {
    if (x > kTailLimit) return 1;
    if (x < -kTailLimit) return 0;
    return Polynomial(x, 1 / std::sqrt(kTwoPi));
}

bool Finite(std::initializer_list<double> values) {
    for (const double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

// Inputs a price can be computed from: finite, spot and strike above 0, volatility and time
// not below 0.
bool PricedInputs(double S, double K, double sigma, double T, std::initializer_list<double> rates) {
    return Finite({S, K, sigma, T}) && Finite(rates) && S > 0 && K > 0 && sigma >= 0 && T >= 0;
}

// Bracket the volatility from 0.3 upwards by doubling, then bisect. 0 when none is found.
template <class Model> double SearchVolatility(double marketPrice, Model model) {
    double hi = kBracketStart;
    if (model(hi) < marketPrice) {
        do {
            hi *= 2;
            if (hi > kBracketLimit) return 0;
        } while (model(hi) < marketPrice);
    }
    double lo = kBisectLow;
    for (int round = 0; round < kBisectRounds; ++round) {
        const double mid = (hi + lo) / 2;
        const double diff = model(mid) - marketPrice;
        if (std::fabs(diff) < kPriceTolerance) return mid;
        if (diff >= 0)
            hi = mid;
        else
            lo = mid;
    }
    return 0;
}

// The price of a call or a put from its terms. With no volatility left to run (sigma x sqrt(T)
// is 0: at expiry, or with no volatility) the option is worth its intrinsic value against the
// discounted strike.
double ModelPrice(bool put, double discountedS, double discountedK, double v, double d1) {
    if (v == 0) return std::max(put ? discountedK - discountedS : discountedS - discountedK, 0.0);
    const double d2 = d1 - v;
    return put ? discountedK * ShortNormal(-d2) - discountedS * ShortNormal(-d1)
               : discountedS * ShortNormal(d1) - discountedK * ShortNormal(d2);
}

double BlackScholesPrice(bool put, double S, double K, double r, double sigma, double T) {
    if (!PricedInputs(S, K, sigma, T, {r})) return 0;
    const double v = sigma * std::sqrt(T);
    const double d1 = (std::log(S / K) + r * T) / v + v / 2;
    const double price = ModelPrice(put, S, K * std::exp(-r * T), v, d1);
    return std::isfinite(price) ? price : 0; // a rate whose discounting overflows
}

struct TwoRateTerms {
    double d1;
    double d2;
    double foreignDiscount;
    double domesticDiscount;
};

TwoRateTerms TwoRate(double S, double K, double rd, double rf, double sigma, double T) {
    const double v = sigma * std::sqrt(T);
    const double d1 = (std::log(S / K) + (rd - rf + sigma * sigma / 2) * T) / v;
    return {d1, d1 - v, std::pow(1 + rf, -T), std::pow(1 + rd, -T)};
}

// A discount factor (1 + rate)^-T needs a rate above -1.
double TwoRatePrice(bool put, double S, double K, double rd, double rf, double sigma, double T) {
    if (!PricedInputs(S, K, sigma, T, {rd, rf}) || !(rd > -1) || !(rf > -1)) return 0;
    const TwoRateTerms t = TwoRate(S, K, rd, rf, sigma, T);
    const double price =
        ModelPrice(put, S * t.foreignDiscount, K * t.domesticDiscount, sigma * std::sqrt(T), t.d1);
    return std::isfinite(price) ? price : 0; // a rate whose discounting overflows
}

bool Finite(const CGlobalHandler::GreekValues& g) {
    return Finite({g.delta, g.gamma, g.theta, g.vega, g.rho, g.price});
}

// The Black-Scholes price and greeks; all zero for inputs that price nothing. Deep in the money,
// where d1 and d2 pass the tail limit, the formulas still hold (N = 1, n = 0): the call is worth
// S - K e^(-rT) with delta 1, so it is not zeroed there.
CGlobalHandler::GreekValues BlackScholesGreeks(double sigma, double r, double S, qint32 strike,
                                               double T, QByteArrayView optionType) {
    CGlobalHandler::GreekValues g;
    if (!Finite({sigma, r, S, T}) || !(sigma > 0) || !(S > 0) || strike <= 0 || !(T > 0)) return g;
    const double K = strike * kStrikeUnit;
    const double sqrtT = std::sqrt(T);
    const double d1 = ((r + sigma * sigma / 2) * T + std::log(S / K)) / (sigma * sqrtT);
    const double d2 = d1 - sigma * sqrtT;
    const double Nd1 = GreekNormal(d1);
    const double Nd2 = GreekNormal(d2);
    const double nd1 = std::fabs(d1) > kTailLimit ? 0 : Density(d1);
    const double discountedK = K * std::exp(-r * T);
    g.gamma = nd1 / (S * sigma * sqrtT);
    g.vega = S * sqrtT * nd1;
    if (OptionType::IsPut(optionType)) {
        g.delta = Nd1 - 1;
        g.theta = -S * nd1 * sigma / (2 * sqrtT) + r * discountedK * (1 - Nd2);
        g.rho = -T * discountedK * (1 - Nd2);
        g.price = discountedK * (1 - Nd2) - S * (1 - Nd1);
    } else {
        g.delta = Nd1;
        g.theta = -S * nd1 * sigma / (2 * sqrtT) - r * discountedK * Nd2;
        g.rho = T * discountedK * Nd2;
        g.price = S * Nd1 - discountedK * Nd2;
    }
    // Rates so large that the discounting itself overflows price nothing either.
    return Finite(g) ? g : CGlobalHandler::GreekValues{};
}

void StoreGreeks(const CGlobalHandler::GreekValues& g, CGlobalHandler::GreekValues& out,
                 bool withPrice) {
    const double price = out.price;
    out = g;
    if (!withPrice) out.price = price;
}

// The Garman-Kohlhagen price and greeks; 0 with out untouched when an input is not above 0.
// As for Black-Scholes, a deep in-the-money option keeps its price and greeks.
int TwoRateGreeks(double S, double K, double rd, double rf, double T, double sigma, bool put,
                  CGlobalHandler::GreekValues& out) {
    if (!(S > 0) || !(K > 0) || !(rd > 0) || !(T > 0) || !(rf > 0) || !(sigma > 0)) return 0;
    if (!Finite({S, K, rd, rf, T, sigma})) return 0;
    const TwoRateTerms t = TwoRate(S, K, rd, rf, sigma, T);
    const double Gd = std::log(1 + rd);
    const double Gf = std::log(1 + rf);
    const double Df = std::exp(-Gf * T);
    const double Dd = std::exp(-Gd * T);
    const double sqrtT = std::sqrt(T);
    const double nd1 = Density(t.d1);
    const double decay = -S * Df * nd1 * sigma / (2 * sqrtT);
    CGlobalHandler::GreekValues g;
    g.gamma = Df * nd1 / (S * sigma * sqrtT);
    g.vega = S * sqrtT * Df * nd1;
    if (put) {
        const double Nmd1 = ShortNormal(-t.d1);
        const double Nmd2 = ShortNormal(-t.d2);
        g.delta = Df * (ShortNormal(t.d1) - 1);
        g.theta = decay + Gd * K * Dd * Nmd2 - Gf * S * Df * Nmd1;
        g.rho = -T * K * Dd * Nmd2;
        g.price = K * Dd * Nmd2 - S * Df * Nmd1;
    } else {
        const double Nd1 = ShortNormal(t.d1);
        const double Nd2 = ShortNormal(t.d2);
        g.delta = Df * Nd1;
        g.theta = decay - Gd * K * Dd * Nd2 + Gf * S * Df * Nd1;
        g.rho = T * K * Dd * Nd2;
        g.price = S * Df * Nd1 - K * Dd * Nd2;
    }
    if (!Finite(g)) return 0;
    out = g;
    return 1;
}

} // namespace

double CGlobalHandler::CumulativeNormal(double x) const {
    return ShortNormal(x);
}

double CGlobalHandler::NormalDensity(double x) const {
    return Density(x);
}

double CGlobalHandler::BlackScholesCall(double S, double K, double r, double sigma,
                                        double T) const {
    return BlackScholesPrice(false, S, K, r, sigma, T);
}

double CGlobalHandler::BlackScholesPut(double S, double K, double r, double sigma, double T) const {
    return BlackScholesPrice(true, S, K, r, sigma, T);
}

double CGlobalHandler::ImpliedVolatilityCall(double S, double K, double r, double T,
                                             double price) const {
    if (!(S > 0) || !(K > 0) || !(T > 0) || !(price > 0) || !Finite({S, K, r, T, price})) return 0;
    if (price < kIntrinsicShare * (S - K * std::exp(-r * T))) return 0;
    return SearchVolatility(price, [&](double v) { return BlackScholesCall(S, K, r, v, T); });
}

double CGlobalHandler::ImpliedVolatilityPut(double S, double K, double r, double T,
                                            double price) const {
    if (!(S > 0) || !(K > 0) || !(T > 0) || !(price > 0) || !Finite({S, K, r, T, price})) return 0;
    if (price < kIntrinsicShare * (K * std::exp(-r * T) - S)) return 0;
    return SearchVolatility(price, [&](double v) { return BlackScholesPut(S, K, r, v, T); });
}

void CGlobalHandler::OptionPriceAndGreeks(double sigma, double r, double S, qint32 strike, double T,
                                          QByteArrayView optionType, GreekValues& out) const {
    StoreGreeks(BlackScholesGreeks(sigma, r, S, strike, T, optionType), out, true);
}

void CGlobalHandler::OptionGreeks(double sigma, double r, double S, qint32 strike, double T,
                                  QByteArrayView optionType, GreekValues& out) const {
    StoreGreeks(BlackScholesGreeks(sigma, r, S, strike, T, optionType), out, false);
}

double CGlobalHandler::TwoRateCallPrice(double S, double K, double rd, double rf, double sigma,
                                        double T) const {
    return TwoRatePrice(false, S, K, rd, rf, sigma, T);
}

double CGlobalHandler::TwoRatePutPrice(double S, double K, double rd, double rf, double sigma,
                                       double T) const {
    return TwoRatePrice(true, S, K, rd, rf, sigma, T);
}

double CGlobalHandler::ImpliedVolatilityCallTwoRate(double S, double K, double rd, double rf,
                                                    double T, double price) const {
    if (!(S > 0) || !(K > 0) || !(rd > 0) || !(T > 0) || !(price > 0) || !(rf > 0)) return 0;
    if (!Finite({S, K, rd, rf, T, price})) return 0;
    if (price < kIntrinsicShare * (S * std::exp(-rf * T) - K * std::exp(-rd * T))) return 0;
    return SearchVolatility(price, [&](double v) { return TwoRateCallPrice(S, K, rd, rf, v, T); });
}

double CGlobalHandler::ImpliedVolatilityPutTwoRate(double S, double K, double rd, double rf,
                                                   double T, double price) const {
    if (!(S > 0) || !(K > 0) || !(rd > 0) || !(T > 0) || !(price > 0) || !(rf > 0)) return 0;
    if (!Finite({S, K, rd, rf, T, price})) return 0;
    if (price < kIntrinsicShare * (K * std::exp(-rd * T) - S * std::exp(-rf * T))) return 0;
    return SearchVolatility(price, [&](double v) { return TwoRatePutPrice(S, K, rd, rf, v, T); });
}

int CGlobalHandler::TwoRateCallPriceAndGreeks(double S, double K, double rd, double rf, double T,
                                              double sigma, GreekValues& out) const {
    return TwoRateGreeks(S, K, rd, rf, T, sigma, false, out);
}

int CGlobalHandler::TwoRatePutPriceAndGreeks(double S, double K, double rd, double rf, double T,
                                             double sigma, GreekValues& out) const {
    return TwoRateGreeks(S, K, rd, rf, T, sigma, true, out);
}

double CGlobalHandler::YearsBetweenDates(QByteArrayView date1, QByteArrayView date2) const {
    short day1[3];
    short day2[3];
    const qint64 from = DateTimeToHostTime(day1, date1.toByteArray().constData(), nullptr, nullptr);
    const qint64 to = DateTimeToHostTime(day2, date2.toByteArray().constData(), nullptr, nullptr);
    if (day1[1] == 0 || day2[1] == 0) return 0; // not a date
    return double(to - from) * kYearsPerSecond;
}

double CGlobalHandler::OptionPricingYears(double yearsToExpiry) const {
    return yearsToExpiry == 0 ? 1.0 / 365 : yearsToExpiry;
}

double CGlobalHandler::ImpliedVolatilityNewton(double price, double ratePercent, double S,
                                               qint32 strike, double T,
                                               QByteArrayView optionType) const {
    if (price == 0 || !(T > 0) || !(S > 0) || strike <= 0) return 0;
    if (!Finite({price, ratePercent, S, T})) return 0;
    const double r = ratePercent * kPercent;
    const double K = strike * kStrikeUnit;
    const double L = std::log(S / K);
    const double q = std::sqrt(T);
    const double discountedK = K * std::exp(-r * T);
    const double densityFactor = 1 / std::sqrt(kTwoPi);
    const bool put = OptionType::IsPut(optionType);
    for (int start = 1; start <= kNewtonStarts; ++start) {
        double sigma = start * kNewtonStartStep;
        for (int step = 0; step < kNewtonSteps; ++step) {
            const double d1 = (L + (r + sigma * sigma / 2) * T) / (sigma * q);
            const double d2 = d1 - sigma * q;
            const double nd1 = Density(d1);
            if (nd1 == 0) break;
            const double Nd1 = Polynomial(d1, densityFactor);
            const double Nd2 = Polynomial(d2, densityFactor);
            const double model =
                put ? discountedK * (1 - Nd2) - S * (1 - Nd1) : S * Nd1 - discountedK * Nd2;
            const double f = price - model;
            if (std::fabs(f) < kPriceTolerance) {
                // A volatility of 0 or below prices nothing real (a negative one prices the
                // other side of parity): that start failed.
                if (sigma > 0) return sigma;
                break;
            }
            sigma += f / (q * nd1 * S);
        }
    }
    return 0;
}
