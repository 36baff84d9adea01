#include "services/BondDataMap.h"
#include "services/GlobalHandler.h"

#include <QByteArray>
#include <QDate>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

using GH = CGlobalHandler;

namespace {

constexpr qint64 kDay30360 = 86400;

qint64 Seconds(const char* date, const char* time = "") {
    GH::Date30360 d;
    GH::Time30360 t;
    return gHandler.DateTo30360Seconds(d, date, t, time);
}

} // namespace

TEST(TreasuryBill, ConvertsBetweenTheFourQuotes) {
    // Quote 96: discount yield 4, valuation 99, yield 1/99 x 36500/91.
    const double Q = 96, D = 4, V = 99, Y = 1.0 / 99 * 36500 / 91;
    EXPECT_DOUBLE_EQ(gHandler.TBillDiscountYieldFromQuotePrice(Q), D);
    EXPECT_DOUBLE_EQ(gHandler.TBillQuotePriceFromDiscountYield(D), Q);
    EXPECT_DOUBLE_EQ(gHandler.TBillValuationFromDiscountYield(D), V);
    EXPECT_DOUBLE_EQ(gHandler.TBillValuationFromQuotePrice(Q), V);
    EXPECT_DOUBLE_EQ(gHandler.TBillDiscountYieldFromValuation(V), D);
    EXPECT_DOUBLE_EQ(gHandler.TBillQuotePriceFromValuation(V), Q);
    EXPECT_NEAR(Y, 4.0515040515, 1e-9);
    EXPECT_DOUBLE_EQ(gHandler.TBillYieldFromDiscountYield(D), Y);
    EXPECT_DOUBLE_EQ(gHandler.TBillYieldFromQuotePrice(Q), Y);
    EXPECT_DOUBLE_EQ(gHandler.TBillYieldFromValuation(V), Y);
    EXPECT_NEAR(gHandler.TBillValuationFromYield(Y), V, 1e-12);
    EXPECT_NEAR(gHandler.TBillQuotePriceFromYield(Y), Q, 1e-11);
    EXPECT_NEAR(gHandler.TBillDiscountYieldFromYield(Y), D, 1e-11);
    // Zero yields and the guarded divisions.
    EXPECT_EQ(gHandler.TBillValuationFromYield(0), 100);
    EXPECT_EQ(gHandler.TBillQuotePriceFromYield(0), 100);
    EXPECT_EQ(gHandler.TBillYieldFromQuotePrice(0), 0);
    EXPECT_EQ(gHandler.TBillYieldFromValuation(0), 0);
    EXPECT_EQ(gHandler.TBillYieldFromDiscountYield(400), 0);
}

TEST(PriceRounding, RoundsToTicksAndDecimals) {
    struct Case {
        double price;
        qint32 tick;
        double expected;
    } cases[] = {
        {100.12345, 25000, 100.1225}, // below half a tick: down
        {100.12375, 25000, 100.125},  // exactly half: up
        {100.1237, 25000, 100.1225},
        {100.1238, 25000, 100.125},
        {-100.12375, 25000, -100.1225}, // negative prices move towards zero
        {96.0, 25000, 96.0},            // already on a tick
        {83.1234567, 0, 83.123457},     // no tick: the price as printed with six decimals
        {83.1234567, -5, 83.123457},
        // Prices of four integer digits and more round as the smaller ones do.
        {1000.0, 25000, 1000.0},
        {1234.12375, 25000, 1234.125},
        {-1234.12345, 25000, -1234.1225},
        {98765.4321, 50000000, 98765.0},
        {99999999999.99, 10000000, 100000000000.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(gHandler.RoundToTick(c.price, c.tick), c.expected,
                    std::max(1e-9, std::fabs(c.expected) * 1e-15))
            << c.price << ' ' << c.tick;
    // What cannot be held in 64-bit units of 1e-7 comes back as it went in.
    EXPECT_TRUE(std::isnan(gHandler.RoundToTick(std::nan(""), 25000)));
    EXPECT_EQ(gHandler.RoundToTick(1e11, 25000), 1e11);
    EXPECT_EQ(gHandler.RoundToTick(-HUGE_VAL, 25000), -HUGE_VAL);

    struct Decimals {
        double value;
        int decimals;
        double expected;
    } decimals[] = {
        {1.23456, 2, 1.23},
        {1.23556, 2, 1.24},
        {1.005, 2, 1.01}, // 100.99999... prints as 101
        {99.00004999, 4, 99.0},
        {2.5, 0, 3},
        // Past the 32-bit range of the scaled value.
        {123.456, 8, 123.456},
        {214.7483648, 7, 214.7483648},
        {9876543.21, 4, 9876543.21},
        {12345678901.123456, 3, 12345678901.123},
        // No digit past the n-th decimal left in a double: the value itself.
        {1e20, 2, 1e20},
        {123.456, 400, 123.456},
    };
    for (const Decimals& c : decimals)
        EXPECT_DOUBLE_EQ(gHandler.RoundToDecimals(c.value, c.decimals), c.expected)
            << c.value << ' ' << c.decimals;
    EXPECT_TRUE(std::isnan(gHandler.RoundToDecimals(std::nan(""), 2)));

    EXPECT_EQ(gHandler.IntegerPartOfDouble(12.7), 12);
    EXPECT_EQ(gHandler.IntegerPartOfDouble(-12.7), -12);
    EXPECT_EQ(gHandler.IntegerPartOfDouble(2.9999999), 3);
    EXPECT_EQ(gHandler.IntegerPartOfDouble(3e9), std::numeric_limits<qint32>::max());
    EXPECT_EQ(gHandler.IntegerPartOfDouble(-3e9), std::numeric_limits<qint32>::min());
    EXPECT_EQ(gHandler.IntegerPartOfDouble(std::nan("")), 0);
}

TEST(TradeValue, RoundsHalvesAwayFromZeroAndValuesBillQuotes) {
    EXPECT_DOUBLE_EQ(gHandler.ComputeTradeValue(1, 123451000, "FUTCUR"), 12.35);
    EXPECT_DOUBLE_EQ(gHandler.ComputeTradeValue(-1, 123451000, "FUTCUR"), -12.35);
    EXPECT_DOUBLE_EQ(gHandler.ComputeTradeValue(1000, 832512500, "OPTCUR"), 83251.25);
    // A treasury-bill future's quote of 96 is valued at 99 a unit.
    EXPECT_DOUBLE_EQ(gHandler.ComputeTradeValue(2000, 960000000, "FUTIRT"), 198000);
    EXPECT_DOUBLE_EQ(gHandler.ComputeTradeValue(2000, 960000000, "FUTIRC"), 192000);
    // Scaled by 1e-5: 100 x 1.0 is 0.001, which rounds to nothing.
    EXPECT_DOUBLE_EQ(gHandler.ComputeTradeValue(100, 10000000, "FUTCUR", false), 100);
    EXPECT_DOUBLE_EQ(gHandler.ComputeTradeValue(100, 10000000, "FUTCUR", true), 0);
}

TEST(Calendar30360, CountsTwelveMonthsOfThirtyDays) {
    EXPECT_EQ(Seconds("01JAN1980", "00:00:00"), 0);
    EXPECT_EQ(Seconds("01JAN1980", "14:30"), 52200);
    EXPECT_EQ(Seconds("01JAN1980", "14:30:15"), 52215);
    EXPECT_EQ(Seconds("31JAN1980"), Seconds("30JAN1980"));
    EXPECT_EQ(Seconds("01MAR1980") - Seconds("01JAN1980"), 60 * kDay30360);
    EXPECT_EQ(Seconds("01JAN1981") - Seconds("01JAN1980"), 360 * kDay30360);
    // Past 2049 the count leaves the 32-bit range and keeps going.
    EXPECT_EQ(Seconds("01JAN2050"), 70LL * 360 * kDay30360);
    EXPECT_GT(Seconds("01JAN2050"), std::numeric_limits<qint32>::max());
    EXPECT_EQ(Seconds("15FOO2024"), 0);

    // The out records, and a missing or blank date that reuses them.
    GH::Date30360 d;
    GH::Time30360 t;
    EXPECT_EQ(gHandler.DateTo30360Seconds(d, "31MAY2024", t, "09:15"),
              44LL * 31104000 + 4 * 2592000 + 29 * kDay30360 + 9 * 3600 + 15 * 60);
    EXPECT_EQ(d.year, 2024);
    EXPECT_EQ(d.month, 5);
    EXPECT_EQ(d.day, 30);
    EXPECT_EQ(t.hour, 9);
    EXPECT_EQ(t.minute, 15);
    EXPECT_EQ(gHandler.DateTo30360Seconds(d, "", t, ""), Seconds("30MAY2024"));
    EXPECT_EQ(gHandler.DateTo30360Seconds(d, " ", t, " "), Seconds("30MAY2024"));
}

TEST(CouponDates, FindsTheLastCouponAndTheDatesToMaturity) {
    struct Case {
        const char* coupon;
        const char* date;
        const char* last;
    } cases[] = {
        {"15JAN", "10MAR2024", "15JAN2024"}, {"15JAN", "10AUG2024", "15JUL2024"},
        {"15JAN", "10JAN2024", "15JUL2023"}, {"15JAN", "15JUL2024", "15JUL2024"}, // on a coupon day
        {"15JUL", "15JAN2024", "15JAN2024"}, {"15DEC", "10JAN2024", "15DEC2023"}, // a year back
        {"31MAR", "01APR2024", "30MAR2024"}, // day 31 shows as 30
        {"15XYZ", "10MAR2024", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gHandler.GetLastCouponDate(c.coupon, c.date), c.last)
            << c.coupon << ' ' << c.date;

    QByteArray coupon = "15JUL2024";
    EXPECT_EQ(gHandler.NextCouponDate(coupon), Seconds("15JAN2025"));
    EXPECT_EQ(coupon, "15JAN2025");
    EXPECT_EQ(gHandler.NextCouponDate(coupon), Seconds("15JUL2025"));
    EXPECT_EQ(coupon, "15JUL2025");

    const QByteArray last = "15JAN2024";
    const QList<qint64> toMaturity = gHandler.FillCouponDates(last, "15JAN2026");
    EXPECT_EQ(toMaturity, (QList<qint64>{Seconds("15JUL2024"), Seconds("15JAN2025"),
                                         Seconds("15JUL2025"), Seconds("15JAN2026")}));
    EXPECT_EQ(last, "15JAN2024");
    // A maturity off the coupon cycle ends the list at the first date not before it.
    EXPECT_EQ(gHandler.FillCouponDates(last, "01MAR2025").back(), Seconds("15JUL2025"));
    EXPECT_TRUE(gHandler.FillCouponDates(last, "garbage").empty());
}

TEST(BondYield, MatchesHandComputedYields) {
    // Two half-yearly coupons of 4 left, settled on the coupon date at 98: with v = 1/(1 + y/200),
    // 104 v^2 + 4 v - 98 = 0, so v = (-4 + sqrt(16 + 4 x 104 x 98)) / 208 and y = 10.15356...
    const QList<qint64> dates = gHandler.FillCouponDates("15JAN2024", "15JAN2025");
    const double v = (-4 + std::sqrt(16.0 + 4 * 104 * 98)) / 208;
    EXPECT_NEAR(gHandler.BondYieldFromPrice(8, 98, "15JAN2024", "15JAN2024", dates),
                200 * (1 / v - 1), 1e-5);
    // At par on the coupon date the yield is the coupon.
    EXPECT_NEAR(gHandler.BondYieldFromPrice(8, 100, "15JAN2024", "15JAN2024", dates), 8, 1e-6);

    // Settled 90 days on: 2 accrued; at 9 % the flows 0.25 and 0.75 years away are worth
    // 4/1.045^0.5 + 104/1.045^1.5 = 101.26807..., a clean price of 99.26807...
    const double clean = 4 / std::pow(1.045, 0.5) + 104 / std::pow(1.045, 1.5) - 2;
    EXPECT_NEAR(gHandler.BondYieldFromPrice(8, clean, "15APR2024", "15JAN2024", dates), 9, 1e-5);
}

TEST(BondYield, GivesZeroWithoutAYield) {
    const QList<qint64> dates = gHandler.FillCouponDates("15JAN2024", "15JAN2025");
    // No price of 10000 is reachable: the search runs out instead of settling.
    EXPECT_EQ(gHandler.BondYieldFromPrice(8, 10000, "15JAN2024", "15JAN2024", dates), 0);
    EXPECT_EQ(gHandler.BondYieldFromPrice(8, 98, "15JAN2024", "15JAN2024", {}), 0);
    EXPECT_EQ(gHandler.BondYieldFromPrice(8, 98, "nonsense", "15JAN2024", dates), 0);
}

TEST(BondDataMap, FillsFromAssetRecordsAndPricesTheChain) {
    auto record = [](qint32 asset, const QDate& maturity, double coupon) {
        IRFAssetRecord r{};
        r.assetId = asset;
        r.maturity = qint32(QDate(1980, 1, 1).daysTo(maturity) * 86400 + 52200);
        r.coupon = coupon;
        return QByteArray(reinterpret_cast<const char*>(&r), sizeof r);
    };
    BondDataMap map;
    const QList<QByteArray> records = {record(7, QDate(2025, 1, 15), 800),
                                       record(9, QDate(2034, 6, 30), 718), QByteArray(87, '\0')};
    EXPECT_EQ(gHandler.FillBondDataMap(map, records), 2);
    EXPECT_EQ(map.Count(), 2);
    EXPECT_FALSE(map.Find(8));
    const std::optional<BondData> bond = map.Find(7);
    ASSERT_TRUE(bond);
    EXPECT_EQ(bond->maturity, "15JAN2025");
    EXPECT_EQ(bond->coupon, 800);
    EXPECT_EQ(map.Find(9)->maturity, "30JUN2034");

    // The chain the government-security windows run, settled 90 days after a coupon.
    const QByteArray settlement = "15APR2024";
    const QByteArray last = gHandler.GetLastCouponDate(bond->maturity.left(5), settlement);
    EXPECT_EQ(last, "15JAN2024");
    const QList<qint64> dates = gHandler.FillCouponDates(last, bond->maturity);
    ASSERT_EQ(dates.size(), 2u);
    const double clean = 4 / std::pow(1.045, 0.5) + 104 / std::pow(1.045, 1.5) - 2;
    EXPECT_NEAR(gHandler.BondYieldFromPrice(bond->coupon * 0.01, clean, settlement, last, dates), 9,
                1e-5);
}
