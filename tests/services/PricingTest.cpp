#include "services/GlobalHandler.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

using GH = CGlobalHandler;

namespace {

constexpr qint32 kUnitsPerRupee = 10000000; // strikes travel in units of 1e-7

double ExactNormal(double x) {
    return 0.5 * std::erfc(-x / std::sqrt(2.0));
}

} // namespace

TEST(CumulativeNormal, FollowsTheDistributionAndCutsOffBeyondSix) {
    // The polynomial approximation is good to about 1e-7 everywhere inside the cut-offs.
    for (double x = -6; x <= 6; x += 0.25)
        EXPECT_NEAR(gHandler.CumulativeNormal(x), ExactNormal(x), 2e-7) << x;
    EXPECT_NEAR(gHandler.CumulativeNormal(0), 0.5, 1e-7);
    EXPECT_LT(gHandler.CumulativeNormal(6), 1.0); // 6 itself is computed
    EXPECT_GT(gHandler.CumulativeNormal(-6), 0.0);
    EXPECT_EQ(gHandler.CumulativeNormal(6.000001), 1.0);
    EXPECT_EQ(gHandler.CumulativeNormal(-6.000001), 0.0);
    EXPECT_NEAR(gHandler.NormalDensity(0), 1 / std::sqrt(2 * M_PI), 1e-9);
}

TEST(BlackScholes, MatchesTheTextbookExample) {
    // Hull, "Options, Futures, and Other Derivatives", worked example of the Black-Scholes-Merton
    // chapter: S = 42, K = 40, r = 10 %, sigma = 20 %, T = 0.5 gives c = 4.76 and p = 0.81.
    EXPECT_NEAR(gHandler.BlackScholesCall(42, 40, 0.10, 0.20, 0.5), 4.76, 0.005);
    EXPECT_NEAR(gHandler.BlackScholesPut(42, 40, 0.10, 0.20, 0.5), 0.81, 0.005);
}

TEST(OptionPriceAndGreeks, MatchTheTextbookGreeks) {
    // Hull, "Options, Futures, and Other Derivatives", chapter on the Greek letters: S = 49,
    // K = 50, r = 5 %, sigma = 20 %, T = 20 weeks (0.3846): price 2.40, delta 0.522,
    // gamma 0.066, theta -4.31 a year, vega 12.1, rho 8.91.
    const double T = 20.0 / 52;
    GH::GreekValues call;
    gHandler.OptionPriceAndGreeks(0.20, 0.05, 49, 50 * kUnitsPerRupee, T, "CE", call);
    EXPECT_NEAR(call.price, 2.40, 0.005);
    EXPECT_NEAR(call.delta, 0.522, 0.0005);
    EXPECT_NEAR(call.gamma, 0.066, 0.0005);
    EXPECT_NEAR(call.theta, -4.31, 0.005);
    EXPECT_NEAR(call.vega, 12.1, 0.05);
    EXPECT_NEAR(call.rho, 8.91, 0.005);

    // The put of the same contract: parity ties it to the call.
    GH::GreekValues put;
    gHandler.OptionPriceAndGreeks(0.20, 0.05, 49, 50 * kUnitsPerRupee, T, "PE", put);
    const double discountedK = 50 * std::exp(-0.05 * T);
    EXPECT_NEAR(call.price - put.price, 49 - discountedK, 1e-9);
    EXPECT_NEAR(call.delta - put.delta, 1, 1e-12);
    EXPECT_DOUBLE_EQ(put.gamma, call.gamma);
    EXPECT_DOUBLE_EQ(put.vega, call.vega);
    EXPECT_NEAR(call.theta - put.theta, -0.05 * discountedK, 1e-9);
    EXPECT_NEAR(call.rho - put.rho, T * discountedK, 1e-9);

    // Only a type beginning with 'P' is a put.
    for (const char* type : {"CE", "XX", ""}) {
        GH::GreekValues g;
        gHandler.OptionPriceAndGreeks(0.20, 0.05, 49, 50 * kUnitsPerRupee, T, type, g);
        EXPECT_DOUBLE_EQ(g.price, call.price) << type;
    }

    // OptionGreeks gives the same greeks and leaves the price alone.
    GH::GreekValues greeks;
    greeks.price = -1;
    gHandler.OptionGreeks(0.20, 0.05, 49, 50 * kUnitsPerRupee, T, "CE", greeks);
    EXPECT_EQ(greeks.price, -1);
    EXPECT_DOUBLE_EQ(greeks.delta, call.delta);
    EXPECT_DOUBLE_EQ(greeks.rho, call.rho);
}

TEST(OptionPriceAndGreeks, DegenerateInputsGiveZeros) {
    const double nan = std::nan(""), inf = HUGE_VAL;
    struct Case {
        double sigma, S, T;
        qint32 strike;
    } cases[] = {{0, 49, 0.5, 50},    {0.2, 0, 0.5, 50},   {0.2, 49, 0, 50},   {0.2, 49, -1, 50},
                 {-0.2, 49, 0.5, 50}, {0.2, -49, 0.5, 50}, {0.2, 49, 0.5, 0},  {0.2, 49, 0.5, -50},
                 {nan, 49, 0.5, 50},  {0.2, nan, 0.5, 50}, {0.2, 49, nan, 50}, {inf, 49, 0.5, 50},
                 {0.2, inf, 0.5, 50}, {0.2, 49, inf, 50}};
    for (const Case& c : cases) {
        GH::GreekValues g{1, 1, 1, 1, 1, 1};
        gHandler.OptionPriceAndGreeks(c.sigma, 0.05, c.S, c.strike * kUnitsPerRupee, c.T, "CE", g);
        EXPECT_EQ(g.delta + g.gamma + g.theta + g.vega + g.rho + g.price, 0)
            << c.sigma << ' ' << c.S << ' ' << c.T << ' ' << c.strike;
        GH::GreekValues h{1, 1, 1, 1, 1, 1};
        gHandler.OptionGreeks(c.sigma, 0.05, c.S, c.strike * kUnitsPerRupee, c.T, "PE", h);
        EXPECT_EQ(h.delta + h.gamma + h.theta + h.vega + h.rho, 0);
        EXPECT_EQ(h.price, 1);
    }
    GH::GreekValues g{1, 1, 1, 1, 1, 1};
    gHandler.OptionPriceAndGreeks(0.2, nan, 49, 50 * kUnitsPerRupee, 0.5, "CE", g);
    EXPECT_EQ(g.price + g.delta, 0);
}

TEST(OptionPrices, InputsThatPriceNothingGiveNoNaN) {
    // At expiry, or with no volatility, the intrinsic value against the discounted strike;
    // inputs that price nothing give 0. A price is never NaN and never below 0.
    const double nan = std::nan(""), inf = HUGE_VAL;
    const double r = 0.05, T = 0.5, fwdK = 100 * std::exp(-r * T);
    struct Case {
        double S, K, sigma, T, call, put;
    } cases[] = {
        {100, 100, 0.2, 0, 0, 0},                                       // at the money at expiry
        {110, 100, 0.2, 0, 10, 0},                                      // in the money at expiry
        {90, 100, 0.3, 0, 0, 10},      {100, 100, 0, T, 100 - fwdK, 0}, // no volatility
        {90, 100, 0, T, 0, fwdK - 90}, {100, 100, -0.2, T, 0, 0},       // negative volatility
        {-100, 100, 0.2, T, 0, 0},                                      // negative underlying
        {100, -100, 0.2, T, 0, 0},     {0, 100, 0.2, T, 0, 0},
        {100, 100, 0.2, -0.5, 0, 0}, // before now
        {nan, 100, 0.2, T, 0, 0},      {100, 100, nan, T, 0, 0},
        {100, 100, 0.2, inf, 0, 0},    {inf, 100, 0.2, T, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.S << ' ' << c.K << ' ' << c.sigma << ' ' << c.T);
        EXPECT_NEAR(gHandler.BlackScholesCall(c.S, c.K, r, c.sigma, c.T), c.call, 1e-12);
        EXPECT_NEAR(gHandler.BlackScholesPut(c.S, c.K, r, c.sigma, c.T), c.put, 1e-12);
    }
    // The two-rate model discounts by (1 + rate)^-T.
    const double Df = std::pow(1.03, -T), Dd = std::pow(1.05, -T);
    EXPECT_NEAR(gHandler.TwoRateCallPrice(100, 100, 0.05, 0.03, 0, T), 100 * Df - 100 * Dd, 1e-12);
    EXPECT_EQ(gHandler.TwoRatePutPrice(100, 100, 0.05, 0.03, 0, T), 0);
    EXPECT_EQ(gHandler.TwoRateCallPrice(110, 100, 0.05, 0.03, 0.2, 0), 10);
    for (const Case& c : cases) {
        if (c.T == 0 || c.sigma == 0) continue; // the limits checked above
        EXPECT_EQ(gHandler.TwoRateCallPrice(c.S, c.K, 0.05, 0.03, c.sigma, c.T), 0);
        EXPECT_EQ(gHandler.TwoRatePutPrice(c.S, c.K, 0.05, 0.03, c.sigma, c.T), 0);
    }
    EXPECT_EQ(gHandler.TwoRateCallPrice(100, 100, -1, 0.03, 0.2, T), 0);
    EXPECT_EQ(gHandler.TwoRatePutPrice(100, 100, 0.05, -2, 0.2, T), 0);
    // A rate whose discounting overflows prices nothing either.
    EXPECT_EQ(gHandler.BlackScholesPut(100, 100, -1e308, 0.2, 10), 0);
    GH::GreekValues g{1, 1, 1, 1, 1, 1};
    gHandler.OptionPriceAndGreeks(0.2, -1e308, 100, 100 * kUnitsPerRupee, 10, "PE", g);
    EXPECT_EQ(g.price + g.delta + g.theta + g.rho, 0);

    // The searches built on the prices find nothing rather than NaN.
    EXPECT_EQ(gHandler.ImpliedVolatilityCall(100, 100, nan, T, 5), 0);
    EXPECT_EQ(gHandler.ImpliedVolatilityPutTwoRate(100, 100, 0.05, inf, T, 5), 0);
    EXPECT_EQ(gHandler.ImpliedVolatilityNewton(5, 5, -100, 100 * kUnitsPerRupee, T, "CE"), 0);
    EXPECT_EQ(gHandler.ImpliedVolatilityNewton(5, 5, 100, 0, T, "CE"), 0);
    EXPECT_EQ(gHandler.ImpliedVolatilityNewton(5, nan, 100, 100 * kUnitsPerRupee, T, "CE"), 0);
    GH::GreekValues kept{1, 1, 1, 1, 1, 1};
    EXPECT_EQ(gHandler.TwoRateCallPriceAndGreeks(100, 100, 0.05, 0.03, T, inf, kept), 0);
    EXPECT_EQ(kept.price, 1);
}

TEST(OptionPriceAndGreeks, DeepInTheMoneyCallKeepsItsValue) {
    // d1 and d2 are far above 6: the call is worth the discounted intrinsic value with delta 1,
    // not nothing.
    const double r = 0.05, T = 0.25;
    const double discountedK = 50 * std::exp(-r * T);
    GH::GreekValues call;
    gHandler.OptionPriceAndGreeks(0.10, r, 100, 50 * kUnitsPerRupee, T, "CE", call);
    EXPECT_NEAR(call.price, 100 - discountedK, 1e-9);
    EXPECT_EQ(call.delta, 1);
    EXPECT_EQ(call.gamma, 0);
    EXPECT_EQ(call.vega, 0);
    EXPECT_NEAR(call.theta, -r * discountedK, 1e-9);
    EXPECT_NEAR(call.rho, T * discountedK, 1e-9);
    GH::GreekValues put;
    gHandler.OptionPriceAndGreeks(0.10, r, 100, 50 * kUnitsPerRupee, T, "PE", put);
    EXPECT_EQ(put.price, 0);
    EXPECT_EQ(put.delta, 0);

    GH::GreekValues twoRate;
    ASSERT_EQ(gHandler.TwoRateCallPriceAndGreeks(100, 50, 0.05, 0.02, T, 0.10, twoRate), 1);
    EXPECT_NEAR(twoRate.price, 100 * std::pow(1.02, -T) - 50 * std::pow(1.05, -T), 1e-9);
    EXPECT_NEAR(twoRate.delta, std::pow(1.02, -T), 1e-12);
}

TEST(GarmanKohlhagen, MatchesTheTextbookExamples) {
    // Discount factors here are (1 + rate)^-T: the textbook's continuous rates are passed as
    // their annual equivalents e^r - 1.
    auto annual = [](double continuous) { return std::exp(continuous) - 1; };
    // Hull, "Options, Futures, and Other Derivatives", end-of-chapter problem on currency
    // options: an 8-month put, strike 0.50, spot 0.52, volatility 12 %, domestic rate 4 %,
    // foreign rate 8 %: 0.0162.
    EXPECT_NEAR(gHandler.TwoRatePutPrice(0.52, 0.50, annual(0.04), annual(0.08), 0.12, 8.0 / 12),
                0.0162, 0.00005);
    // Hull, the index-option example (the dividend yield plays the foreign rate): index 930,
    // strike 900, r = 8 %, q = 3 %, sigma = 20 %, two months: 51.83.
    EXPECT_NEAR(gHandler.TwoRateCallPrice(930, 900, annual(0.08), annual(0.03), 0.20, 2.0 / 12),
                51.83, 0.005);
}

TEST(GarmanKohlhagen, GreeksAreTheDerivativesOfThePrice) {
    // With equal rates the model is the textbook one with continuous rate ln(1 + r), so the
    // greeks must match central differences of the price operations (to the accuracy of the
    // polynomial for N, whose slope is not exactly the density).
    const double S = 83.2, K = 84, r = 0.06, sigma = 0.07, T = 0.3;
    const double h = 1e-4;
    for (const bool put : {false, true}) {
        auto price = [&](double s, double rd, double rf, double v, double t) {
            return put ? gHandler.TwoRatePutPrice(s, K, rd, rf, v, t)
                       : gHandler.TwoRateCallPrice(s, K, rd, rf, v, t);
        };
        auto ofRate = [&](double continuous) { return std::exp(continuous) - 1; };
        GH::GreekValues g;
        const int done = put ? gHandler.TwoRatePutPriceAndGreeks(S, K, r, r, T, sigma, g)
                             : gHandler.TwoRateCallPriceAndGreeks(S, K, r, r, T, sigma, g);
        ASSERT_EQ(done, 1);
        const double G = std::log(1 + r);
        EXPECT_NEAR(g.price, price(S, r, r, sigma, T), 1e-12);
        EXPECT_NEAR(g.delta,
                    (price(S + h, r, r, sigma, T) - price(S - h, r, r, sigma, T)) / (2 * h), 5e-5);
        EXPECT_NEAR(
            g.gamma,
            (price(S + 0.01, r, r, sigma, T) - 2 * g.price + price(S - 0.01, r, r, sigma, T)) /
                1e-4,
            1e-4);
        EXPECT_NEAR(g.vega, (price(S, r, r, sigma + h, T) - price(S, r, r, sigma - h, T)) / (2 * h),
                    1e-4);
        EXPECT_NEAR(g.theta,
                    -(price(S, r, r, sigma, T + h) - price(S, r, r, sigma, T - h)) / (2 * h), 1e-3);
        EXPECT_NEAR(g.rho,
                    (price(S, ofRate(G + h), r, sigma, T) - price(S, ofRate(G - h), r, sigma, T)) /
                        (2 * h),
                    1e-3);
    }
}

TEST(GarmanKohlhagen, RejectsRatesAndInputsNotAboveZero) {
    const double good[6] = {83, 84, 0.06, 0.04, 0.3, 0.07}; // S K rd rf T sigma
    for (int bad = 0; bad < 6; ++bad) {
        double a[6];
        std::copy(std::begin(good), std::end(good), a);
        a[bad] = 0;
        GH::GreekValues g{7, 7, 7, 7, 7, 7};
        EXPECT_EQ(gHandler.TwoRateCallPriceAndGreeks(a[0], a[1], a[2], a[3], a[4], a[5], g), 0)
            << bad;
        EXPECT_EQ(gHandler.TwoRatePutPriceAndGreeks(a[0], a[1], a[2], a[3], a[4], a[5], g), 0)
            << bad;
        EXPECT_EQ(g.delta + g.gamma + g.theta + g.vega + g.rho + g.price, 42) << bad;
    }
    // A zero rate: the one-rate search accepts it, the two-rate search does not.
    const double call = gHandler.BlackScholesCall(83, 84, 0, 0.07, 0.3);
    EXPECT_GT(gHandler.ImpliedVolatilityCall(83, 84, 0, 0.3, call), 0);
    EXPECT_EQ(gHandler.ImpliedVolatilityCallTwoRate(83, 84, 0, 0.04, 0.3, call), 0);
    EXPECT_EQ(gHandler.ImpliedVolatilityCallTwoRate(83, 84, 0.06, 0, 0.3, call), 0);
}

TEST(ImpliedVolatility, RoundTripsThroughBothModels) {
    // Volatilities below and above the 0.3 start of the bracket (the latter need doubling).
    const double S = 83.2, r = 0.065, rd = 0.065, rf = 0.03, T = 0.25;
    for (const double K : {75.0, 83.0, 92.0}) {
        for (const double sigma : {0.03, 0.12, 0.29, 0.6, 2.5}) {
            const double prices[4] = {gHandler.BlackScholesCall(S, K, r, sigma, T),
                                      gHandler.BlackScholesPut(S, K, r, sigma, T),
                                      gHandler.TwoRateCallPrice(S, K, rd, rf, sigma, T),
                                      gHandler.TwoRatePutPrice(S, K, rd, rf, sigma, T)};
            const double found[4] = {
                gHandler.ImpliedVolatilityCall(S, K, r, T, prices[0]),
                gHandler.ImpliedVolatilityPut(S, K, r, T, prices[1]),
                gHandler.ImpliedVolatilityCallTwoRate(S, K, rd, rf, T, prices[2]),
                gHandler.ImpliedVolatilityPutTwoRate(S, K, rd, rf, T, prices[3])};
            const double back[4] = {gHandler.BlackScholesCall(S, K, r, found[0], T),
                                    gHandler.BlackScholesPut(S, K, r, found[1], T),
                                    gHandler.TwoRateCallPrice(S, K, rd, rf, found[2], T),
                                    gHandler.TwoRatePutPrice(S, K, rd, rf, found[3], T)};
            for (int i = 0; i < 4; ++i) {
                if (prices[i] < 1e-4) continue; // too far out of the money to carry a volatility
                EXPECT_GT(found[i], 0) << K << ' ' << sigma << ' ' << i;
                EXPECT_NEAR(back[i], prices[i], 1e-5) << K << ' ' << sigma << ' ' << i;
            }
        }
    }
}

TEST(ImpliedVolatility, GivesZeroWhereNoVolatilityExists) {
    const double S = 100, K = 90, r = 0.05, T = 0.5;
    const double intrinsic = S - K * std::exp(-r * T);
    // Above the spot no volatility reaches the price; below 99 % of the discounted intrinsic
    // value none is looked for.
    EXPECT_EQ(gHandler.ImpliedVolatilityCall(S, K, r, T, S + 1), 0);
    EXPECT_EQ(gHandler.ImpliedVolatilityCall(S, K, r, T, 0.98 * intrinsic), 0);
    EXPECT_EQ(gHandler.ImpliedVolatilityPut(K, S, r, T, K + S), 0);
    EXPECT_EQ(gHandler.ImpliedVolatilityCallTwoRate(S, K, 0.05, 0.02, T, S + 1), 0);
    EXPECT_EQ(gHandler.ImpliedVolatilityPutTwoRate(S, K, 0.05, 0.02, T, K + 1), 0);
    // Inputs not above 0.
    EXPECT_EQ(gHandler.ImpliedVolatilityCall(0, K, r, T, 5), 0);
    EXPECT_EQ(gHandler.ImpliedVolatilityCall(S, 0, r, T, 5), 0);
    EXPECT_EQ(gHandler.ImpliedVolatilityCall(S, K, r, 0, 5), 0);
    EXPECT_EQ(gHandler.ImpliedVolatilityPut(S, K, r, T, 0), 0);
}

TEST(ImpliedVolatilityNewton, RoundTripsCallsAndPutsAcrossAChain) {
    const double S = 83.2, ratePercent = 6.5, T = 0.1;
    for (int k = 0; k < 9; ++k) {
        const qint32 strike = qint32((79 + k) * double(kUnitsPerRupee));
        for (const double sigma : {0.04, 0.1, 0.35, 1.2}) {
            for (const char* type : {"CE", "PE"}) {
                GH::GreekValues g;
                gHandler.OptionPriceAndGreeks(sigma, ratePercent / 100, S, strike, T, type, g);
                if (g.price < 0.001) continue;
                const double found =
                    gHandler.ImpliedVolatilityNewton(g.price, ratePercent, S, strike, T, type);
                ASSERT_GT(found, 0) << k << ' ' << sigma << type;
                // Deep in the money the price hardly moves with the volatility, so the round
                // trip is judged by the price it gives back.
                GH::GreekValues back;
                gHandler.OptionPriceAndGreeks(found, ratePercent / 100, S, strike, T, type, back);
                EXPECT_NEAR(back.price, g.price, 1e-5) << k << ' ' << sigma << type;
                if (g.vega > 1) {
                    EXPECT_NEAR(found, sigma, 1e-4) << k << ' ' << sigma << type;
                }
            }
        }
    }
}

TEST(ImpliedVolatilityNewton, GivesZeroWithoutASolution) {
    const qint32 strike = 90 * kUnitsPerRupee;
    EXPECT_EQ(gHandler.ImpliedVolatilityNewton(0, 6.5, 100, strike, 0.5, "CE"), 0);
    EXPECT_EQ(gHandler.ImpliedVolatilityNewton(12, 6.5, 100, strike, 0, "CE"), 0);
    // Below the intrinsic value of 10.
    EXPECT_EQ(gHandler.ImpliedVolatilityNewton(5, 6.5, 100, strike, 0.5, "CE"), 0);
    EXPECT_EQ(gHandler.ImpliedVolatilityNewton(5, 6.5, 80, strike, 0.5, "PE"), 0);
    // A negative price would only be met by a negative volatility.
    EXPECT_EQ(gHandler.ImpliedVolatilityNewton(-0.5, 6.5, 100, strike, 0.5, "CE"), 0);
    // A put price read as a call ("XX" and "" are calls) is below the call's intrinsic value.
    GH::GreekValues put;
    gHandler.OptionPriceAndGreeks(0.2, 0.065, 85, strike, 0.5, "PE", put);
    EXPECT_GT(gHandler.ImpliedVolatilityNewton(put.price, 6.5, 85, strike, 0.5, "PE"), 0);
    EXPECT_EQ(gHandler.ImpliedVolatilityNewton(put.price, 6.5, 100, strike, 0.5, "XX"), 0);
    EXPECT_EQ(gHandler.ImpliedVolatilityNewton(put.price, 6.5, 100, strike, 0.5, ""), 0);
}

TEST(YearsBetweenDates, CountsYearsOf365Days) {
    EXPECT_NEAR(gHandler.YearsBetweenDates("01JAN2024", "01JAN2025"), 366.0 / 365, 1e-12);
    EXPECT_NEAR(gHandler.YearsBetweenDates("01JAN2025", "01JAN2024"), -366.0 / 365, 1e-12);
    EXPECT_NEAR(gHandler.YearsBetweenDates("28FEB2039", "01MAR2041"), (365 * 2 + 2) / 365.0, 1e-12);
    EXPECT_EQ(gHandler.YearsBetweenDates("01XYZ2024", "01JAN2025"), 0);
}
