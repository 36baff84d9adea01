// Valuing the portfolio's rows against the option pricing's own results on the same inputs.

#include "tests/positions/PortfolioFixture.h"

#include <cmath>
#include <string>

namespace {

using GH = CGlobalHandler;

// Runs the portfolio engine over hand-made rows and compares what it fills in with the prices and
// greeks gHandler gives for the same inputs. A test puts contracts, last prices, the spot and a
// foreign rate into the fixture's database, then calls the engine on a row, which is changed in
// place. Strikes and last prices are integers in units of 1e-7, so 830000000 is 83. Rates are
// hundredths of a percent (725 is 7.25 %) and a row's volatility is in percent, while the pricing
// takes both as fractions. Days count from 25 January 2026: that expiry has 0 left.
constexpr double kDay = 1.0 / 365;

// Quantities, prices and volatility keep the defaults of PositionRow, so a test sets those it
// needs. Futures pass "-1" as the strike and "XX" as the option type.
PositionRow Row(const char* instrument, const char* expiry, const char* strike,
                const char* optionType) {
    PositionRow row;
    row.instrument = instrument;
    row.symbol = "USDINR";
    row.expiry = expiry;
    row.strike = strike;
    row.optionType = optionType;
    return row;
}

// Compares the five greeks within an absolute 1e-9. Price and volatility are left to the caller,
// and two sets of zeros agree, so tests also check that a value is not zero.
void ExpectGreeks(const PositionRow& row, const GH::GreekValues& g) {
    EXPECT_NEAR(row.delta, g.delta, 1e-9);
    EXPECT_NEAR(row.gamma, g.gamma, 1e-9);
    EXPECT_NEAR(row.vega, g.vega, 1e-9);
    EXPECT_NEAR(row.theta, g.theta, 1e-9);
    EXPECT_NEAR(row.rho, g.rho, 1e-9);
}

// An option 29 days out, priced in the market at 20 % volatility: the row finds 20 % back from
// its LTP and takes the greeks the pricing gives at that volatility.
TEST_F(PortfolioFixture, AnOptionRowIsValuedAsThePricingValuesIt) {
    AddOption(2001, ExpiryOf("23FEB2026"), 830000000, "CE");
    SetSpot(82.5);
    const double T = 29 * kDay, r = 0.0725, S = 82.5, K = 83;
    const double price = gHandler.BlackScholesCall(S, K, r, 0.20, T);
    // Rounding to a whole 1e-7 moves the price by at most half a unit, hence the 1e-7 tolerance on
    // the LTP below and the looser one on the volatility.
    pdb->lastPrices[2001] = int32_t(std::llround(price * 1e7));

    PositionRow row = Row("OPTCUR", "23FEB2026", "830000000", "CE");
    row.buyQty = 2;
    // Two lots of 1000 at 0.50 make 1000. The valuation divides back to the average of 0.5, and
    // with nothing sold the net value is 0 - 1000.
    row.buyValue = 2 * 1000 * 0.5;
    portfolio.ValueRow(row, kModelBlackScholes, 725, 0, "SPOT");
    EXPECT_EQ(row.token, 2001);
    EXPECT_EQ(row.assetToken, kAsset);
    EXPECT_EQ(row.daysToExpiry, 29);
    EXPECT_NEAR(row.yearsToExpiry, T, 1e-12);
    EXPECT_NEAR(row.ltp, price, 1e-7);
    EXPECT_DOUBLE_EQ(row.buyAvgPrice, 0.5);
    EXPECT_EQ(row.netQty, 2);
    EXPECT_DOUBLE_EQ(row.netValue, -1000);
    EXPECT_NEAR(row.markToMarket, 2 * row.ltp * 1000, 1e-9);
    EXPECT_NEAR(row.profitLoss, row.netValue + row.markToMarket, 1e-9);
    EXPECT_NEAR(row.impliedVolatility, 20, 0.01);
    GH::GreekValues g;
    // The greeks are priced at the volatility the row found, not at 0.20: the search may stop
    // slightly off, and that difference would show at 1e-9.
    gHandler.OptionPriceAndGreeks(row.impliedVolatility / 100, r, S, 830000000, T, "CE", g);
    ExpectGreeks(row, g);
    // At 20 % this call's delta is about 0.51, so the band rules out a row and a pricing that
    // agree on zero.
    EXPECT_GT(row.delta, 0.3);
    EXPECT_LT(row.delta, 0.6);
}

TEST_F(PortfolioFixture, GarmanKohlhagenTakesTheAssetsForeignRate) {
    AddOption(2002, ExpiryOf("23FEB2026"), 820000000, "PE");
    SetSpot(82.5);
    pdb->assets[kAsset].foreignRate = 150;
    const double T = 29 * kDay, rd = 0.0725, rf = 0.015;
    const double price = gHandler.TwoRatePutPrice(82.5, 82, rd, rf, 0.08, T);
    pdb->lastPrices[2002] = int32_t(std::llround(price * 1e7));
    PositionRow row = Row("OPTCUR", "23FEB2026", "820000000", "PE");
    row.sellQty = 1;
    // The 150 reaches the valuation through the asset record alone; the call itself passes 725 and
    // 0. The 8 % comes back because the price above was made with the same 1.5 % foreign rate.
    portfolio.ValueRow(row, kModelGarmanKohlhagen, 725, 0, "SPOT");
    EXPECT_EQ(portfolio.AssetForeignRate(), 150);
    EXPECT_NEAR(row.impliedVolatility, 8, 0.01);
    GH::GreekValues g;
    gHandler.TwoRatePutPriceAndGreeks(82.5, 82, rd, rf, T, row.impliedVolatility / 100, g);
    ExpectGreeks(row, g);
}

// With 725 and 150 the one Black & Scholes rate is 5.75 % from a price and 7.25 % from a
// volatility.
TEST_F(PortfolioFixture, TheRatesOfThePriceAndTheVolatilityPaths) {
    const double T = 6 * kDay, S = 82.5, K = 82.5;
    PositionRow row = Row("OPTCUR", "31JAN2026", "825000000", "CE");
    // The two static functions called here take the time from the row and do not work it out from
    // the expiry text, so it is set by hand.
    row.yearsToExpiry = T;
    // 725 - 150 = 575 hundredths, the 0.0575 used here. A price made at 7.25 % would lead the
    // search to a volatility other than 12.
    row.ltp = gHandler.BlackScholesCall(S, K, 0.0575, 0.12, T);
    CPortfolioEngine::ComputeGreeksFromPrice(row, kModelBlackScholes, S, 725, 150);
    EXPECT_NEAR(row.impliedVolatility, 12, 0.01);

    // The search left the volatility within 0.01 of 12. It is set to exactly 12 because the price
    // below is compared within 1e-12.
    row.impliedVolatility = 12;
    CPortfolioEngine::ComputeGreeksFromVolatility(row, kModelBlackScholes, S, 725, 150);
    GH::GreekValues g;
    gHandler.OptionPriceAndGreeks(0.12, 0.0725, S, 825000000, T, "CE", g);
    EXPECT_NEAR(row.ltp, g.price, 1e-12);
    ExpectGreeks(row, g);
}

// On its expiry day an option still has one day to run, for its volatility and its greeks: an
// 82.50 call at 0.15 with the spot at 82.60 and 7.25 % is at about 4.55 % with a delta of 0.72.
TEST_F(PortfolioFixture, AnOptionExpiringTodayIsValuedOverOneDay) {
    AddOption(2003, ExpiryOf("25JAN2026"), 825000000, "CE");
    SetSpot(82.6);
    pdb->lastPrices[2003] = 1500000;
    PositionRow call = Row("OPTCUR", "25JAN2026", "825000000", "CE");
    portfolio.ValueRow(call, kModelBlackScholes, 725, 0, "SPOT");
    EXPECT_EQ(call.daysToExpiry, 0);
    // The one day used for pricing is not written to the row: its years stay 0 although its
    // volatility and greeks are those of 1/365.
    EXPECT_EQ(call.yearsToExpiry, 0);
    EXPECT_NEAR(call.impliedVolatility, 4.55, 0.01);
    EXPECT_NEAR(call.delta, 0.72, 0.01);
    GH::GreekValues g;
    gHandler.OptionPriceAndGreeks(call.impliedVolatility / 100, 0.0725, 82.6, 825000000, kDay, "CE",
                                  g);
    EXPECT_NEAR(g.price, 0.15, 1e-5);
    ExpectGreeks(call, g);

    // Garman-Kohlhagen alike, with the asset's foreign rate.
    pdb->assets[kAsset].foreignRate = 150;
    // A new row, so that no figure left by the Black & Scholes run can satisfy the checks.
    call = Row("OPTCUR", "25JAN2026", "825000000", "CE");
    portfolio.ValueRow(call, kModelGarmanKohlhagen, 725, 0, "SPOT");
    EXPECT_GT(call.impliedVolatility, 1);
    gHandler.TwoRateCallPriceAndGreeks(82.6, 82.5, 0.0725, 0.015, kDay,
                                       call.impliedVolatility / 100, g);
    // Putting the found volatility back into the pricing must return the traded 0.15, which checks
    // the search without knowing the volatility beforehand.
    EXPECT_NEAR(g.price, 0.15, 1e-5);
    ExpectGreeks(call, g);

    PositionRow row = Row("OPTCUR", "25JAN2026", "825000000", "CE");
    row.impliedVolatility = 10;
    // The row's time was not filled in, and the option is still priced over one day, as on its
    // expiry day.
    CPortfolioEngine::ComputeGreeksFromVolatility(row, kModelBlackScholes, 82.6, 725, 0);
    EXPECT_NEAR(row.ltp, gHandler.BlackScholesCall(82.6, 82.5, 0.0725, 0.10, kDay), 1e-7);
}

// Past its expiry an option keeps no time and gets no greeks, whatever its price.
TEST_F(PortfolioFixture, AnOptionPastItsExpiryGetsNoTimeAndNoGreeks) {
    AddOption(2004, ExpiryOf("22JAN2026"), 825000000, "CE");
    SetSpot(82.6);
    pdb->lastPrices[2004] = 1500000;
    PositionRow row = Row("OPTCUR", "22JAN2026", "825000000", "CE");
    // A stale delta: the valuation has to clear the greeks of an expired option, not merely skip
    // them.
    row.delta = 0.5;
    portfolio.ValueRow(row, kModelGarmanKohlhagen, 725, 0, "SPOT");
    // An expired row reads 0 days and 0 years just as one expiring today does, so these two fields
    // cannot tell them apart.
    EXPECT_EQ(row.daysToExpiry, 0);
    EXPECT_EQ(row.yearsToExpiry, 0);
    EXPECT_EQ(row.impliedVolatility, 0);
    EXPECT_EQ(row.delta, 0);
    EXPECT_DOUBLE_EQ(row.ltp, 0.15);

    PositionRow scenario = Row("OPTCUR", "22JAN2026", "825000000", "CE");
    // A negative time marks an option as expired for the path from a volatility, which then gives
    // a price of 0. A time of exactly 0 would get the one day instead.
    scenario.yearsToExpiry = -3 * kDay;
    scenario.impliedVolatility = 10;
    CPortfolioEngine::ComputeGreeksFromVolatility(scenario, kModelBlackScholes, 82.6, 725, 0);
    EXPECT_EQ(scenario.ltp, 0);
    EXPECT_EQ(scenario.gamma, 0);
}

TEST_F(PortfolioFixture, DaysToExpiryAreWholeDays) {
    // From 25 January, the 31st is 6 days away and 23 February is 6 + 23 = 29.
    for (const auto& [expiry, days] :
         {std::pair{"28JAN2026", 3}, std::pair{"31JAN2026", 6}, std::pair{"23FEB2026", 29}}) {
        PositionRow row = Row("FUTCUR", expiry, "-1", "XX");
        portfolio.ComputeExpiryAndGreeks(row, kModelBlackScholes, 725, 0, "SPOT");
        EXPECT_EQ(row.daysToExpiry, days) << expiry;
    }
}

TEST_F(PortfolioFixture, FuturesAndNonOptionRowsGetPricesButNoGreeks) {
    pdb->lastPrices[1001] = 826000000;
    PositionRow futures = Row("FUTCUR", "28JAN2026", "-1", "XX");
    futures.buyQty = 3;
    futures.buyValue = 3 * 1000 * 82.5;
    futures.transactionCost = 10;
    portfolio.ValueRow(futures, kModelBlackScholes, 725, 0, "SPOT");
    EXPECT_DOUBLE_EQ(futures.ltp, 82.6);
    // The cost already in the row is taken off the net value: -(3 * 1000 * 82.5) - 10 = -247510.
    // With 247800 marked to market, the profit is 290.
    EXPECT_DOUBLE_EQ(futures.netValue, -247500 - 10);
    EXPECT_NEAR(futures.markToMarket, 3 * 82.6 * 1000, 1e-6);
    EXPECT_NEAR(futures.profitLoss, 3 * 1000 * 0.1 - 10, 1e-6);
    // Nothing was sold, so the average is 0 and no division by a zero quantity takes place.
    EXPECT_EQ(futures.sellAvgPrice, 0);
    EXPECT_EQ(futures.delta, 0);

    // No trade yet: the reference price of the contract.
    pdb->contracts[0].faceValue = 824000000;
    pdb->lastPrices.clear();
    portfolio.ValueRow(futures, kModelBlackScholes, 725, 0, "SPOT");
    EXPECT_DOUBLE_EQ(futures.ltp, 82.4);

    // Strike, option type, price and spot would all do for an option; the instrument name alone
    // keeps this row from getting a volatility.
    PositionRow other = Row("XYZCUR", "28JAN2026", "825000000", "CE");
    other.ltp = 0.1;
    SetSpot(82.5);
    portfolio.ComputeExpiryAndGreeks(other, kModelBlackScholes, 725, 0, "SPOT");
    EXPECT_EQ(other.daysToExpiry, 3);
    EXPECT_EQ(other.impliedVolatility, 0);
    EXPECT_EQ(other.delta, 0);
}

// American options ("CA", "PA") are calls and puts as the European ones are: on the same market
// price each model finds the same volatility and greeks for both, from the price and from a
// volatility.
TEST_F(PortfolioFixture, AmericanOptionsAreValuedAsTheirCallsAndPuts) {
    SetSpot(82.5);
    pdb->assets[kAsset].foreignRate = 150;
    const char* const pairs[][2] = {{"CA", "CE"}, {"PA", "PE"}};
    // Each option gets its own token. The second model adds the same contracts again under 2105 to
    // 2108, all priced at 0.60 too, so the LTP is the same whichever token a row finds.
    int32_t token = 2100;
    for (const int model : {kModelBlackScholes, kModelGarmanKohlhagen})
        for (const auto& [american, european] : pairs) {
            SCOPED_TRACE(std::string(american) + " model " + std::to_string(model));
            PositionRow rows[2];
            for (int i = 0; i < 2; ++i) {
                const char* type = i == 0 ? american : european;
                AddOption(++token, ExpiryOf("23FEB2026"), 825000000, type);
                pdb->lastPrices[token] = 6000000; // 0.60
                rows[i] = Row("OPTCUR", "23FEB2026", "825000000", type);
                rows[i].buyQty = 1;
                portfolio.ValueRow(rows[i], model, 725, 0, "SPOT");
            }
            EXPECT_GT(rows[1].impliedVolatility, 1);
            EXPECT_NEAR(rows[0].impliedVolatility, rows[1].impliedVolatility, 1e-9);
            // The European row's greeks are copied into the pricing's struct so that ExpectGreeks
            // can compare one row with another.
            GH::GreekValues greeks{};
            greeks.delta = rows[1].delta;
            greeks.gamma = rows[1].gamma;
            greeks.vega = rows[1].vega;
            greeks.theta = rows[1].theta;
            greeks.rho = rows[1].rho;
            ExpectGreeks(rows[0], greeks);
            EXPECT_NE(rows[0].delta, 0);

            for (PositionRow& row : rows) {
                row.impliedVolatility = 10;
                CPortfolioEngine::ComputeGreeksFromVolatility(row, model, 82.5, 725, 150);
            }
            EXPECT_GT(rows[1].ltp, 0);
            EXPECT_NEAR(rows[0].ltp, rows[1].ltp, 1e-12);
            EXPECT_NEAR(rows[0].delta, rows[1].delta, 1e-12);
        }
}

TEST_F(PortfolioFixture, TheUnderlyingIsTheSpotOrTheChosenFuture) {
    AddOption(2005, kJan28, 825000000, "CE");
    pdb->lastPrices[1004] = 830000000; // USDINR FEB future
    PositionRow row = Row("OPTCUR", "28JAN2026", "825000000", "CE");
    EXPECT_EQ(portfolio.GetUnderlyingPrice(row, "SPOT"), 0); // no asset record
    EXPECT_EQ(row.assetToken, kAsset);
    SetSpot(82.7);
    EXPECT_DOUBLE_EQ(portfolio.GetUnderlyingPrice(row, "SPOT"), 82.7);
    // The third argument is "SPOT" or a future's expiry, which need not be the option's own: this
    // January option is valued on the February future.
    EXPECT_DOUBLE_EQ(portfolio.GetUnderlyingPrice(row, "25FEB2026"), 83.0);
    EXPECT_EQ(portfolio.GetUnderlyingPrice(row, "25MAR2026"), 0);
}

// ValueRow works out the net quantity from buys and sells, which are not set here. ValueHostRow
// keeps the -2 and 165000 it is given and adds the market value: 165000 - 165200 = -200.
TEST_F(PortfolioFixture, HostRowsKeepTheirNetFigures) {
    pdb->lastPrices[1001] = 826000000;
    PositionRow row = Row("FUTCUR", "28JAN2026", "-1", "XX");
    row.netQty = -2;
    row.netValue = 165000;
    portfolio.ValueHostRow(row, kModelBlackScholes, 725, 0, "SPOT");
    EXPECT_EQ(row.netQty, -2);
    EXPECT_DOUBLE_EQ(row.netValue, 165000);
    EXPECT_NEAR(row.profitLoss, 165000 - 2 * 82.6 * 1000, 1e-6);
}

TEST_F(PortfolioFixture, ScenarioRowsTakeTheCostsOfTheirAccountType) {
    pdb->costs["OPTCUR"] = Cost("OPTCUR", 0.1, 0.2, 0.3, 0.4);
    PositionRow row = Row("OPTCUR", "28JAN2026", "825000000", "CE");
    row.buyQty = 2;
    row.buyAvgPrice = 0.5;
    row.sellQty = 1;
    row.sellAvgPrice = 0.6;
    row.ltp = 0.55;
    // Values come from quantity and average here, the reverse of ValueRow. The professional rates
    // of 0.1 % and 0.2 % cost 1 + 1.2 = 2.2, for a profit of 600 - 1000 - 2.2 + 550 = 147.8.
    portfolio.RevalueScenarioRow(row, kScenarioPro);
    EXPECT_DOUBLE_EQ(row.buyValue, 1000);
    EXPECT_DOUBLE_EQ(row.sellValue, 600);
    EXPECT_NEAR(row.transactionCost, 1000 * 0.001 + 600 * 0.002, 1e-12);
    EXPECT_NEAR(row.profitLoss, 600 - 1000 - row.transactionCost + 1 * 0.55 * 1000, 1e-9);
    // The client cost of 3 + 2.4 = 5.4 replaces the earlier 2.2 and is not added to it.
    portfolio.RevalueScenarioRow(row, kScenarioClient);
    EXPECT_NEAR(row.transactionCost, 1000 * 0.003 + 600 * 0.004, 1e-12);
    portfolio.RevalueScenarioRow(row, 3); // neither: the cost stays
    EXPECT_NEAR(row.transactionCost, 1000 * 0.003 + 600 * 0.004, 1e-12);
}

TEST(PortfolioRates, TypedPercentagesBecomeHundredthsExactly) {
    // 0.29 * 100 in doubles falls just below 29, and cutting it would give 28. Digits past the
    // second decimal are dropped, not rounded: 7.2599 gives 725.
    for (const auto& [text, hundredths] :
         {std::pair{"7.25", 725}, std::pair{"0.29", 29}, std::pair{"8.1", 810},
          std::pair{"7.2599", 725}, std::pair{"12", 1200}, std::pair{"-1.5", -150}}) {
        int32_t value = 0;
        ASSERT_TRUE(CPortfolioEngine::RateFromPercentText(text, value)) << text;
        EXPECT_EQ(value, hundredths) << text;
    }
    // A text that is refused, here for its decimal comma, leaves the caller's value as it was.
    int32_t value = 5;
    EXPECT_FALSE(CPortfolioEngine::RateFromPercentText("7,25", value));
    EXPECT_EQ(value, 5);
}

} // namespace
