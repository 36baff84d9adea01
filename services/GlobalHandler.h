#pragma once

#include <QtGlobal>
#include <string>
#include <string_view>
#include <vector>

class BondDataMap;
class QByteArray;
class HolidayList;
struct LegQuotePair;
struct SpreadQuote;

// CGlobalHandler: the one application-wide service object (gHandler). Its operations are
// grouped below by area; each group is implemented in its own GlobalHandler<Area>.cpp.

class CGlobalHandler {
public:
    CGlobalHandler();
    virtual ~CGlobalHandler();
    CGlobalHandler(const CGlobalHandler&) = delete;
    CGlobalHandler& operator=(const CGlobalHandler&) = delete;

    // --- message blocks ---

    // --- host message header and byte order ---

    // --- characters, texts and input checks ---

    // --- host time, dates and their texts ---

    // --- prices and numbers ---

    // --- book types, market types, status letters, months ---

    // --- code texts and message boxes ---

    // --- option pricing and implied volatility ---
    // Pure functions: rates and volatilities are fractions a year, times are years, greeks are
    // unscaled (theta a year, vega per unit of volatility, rho per unit of rate). An implied
    // volatility of 0 means none was found.

    // Outputs of the price-and-greeks operations.
    struct GreekValues {
        double delta = 0;
        double gamma = 0;
        double theta = 0;
        double vega = 0;
        double rho = 0;
        double price = 0;
    };

    static double CumulativeNormal(double x);
    static double NormalDensity(double x);
    static double BlackScholesCall(double S, double K, double r, double sigma, double T);
    static double BlackScholesPut(double S, double K, double r, double sigma, double T);
    static double ImpliedVolatilityCall(double S, double K, double r, double T, double price);
    static double ImpliedVolatilityPut(double S, double K, double r, double T, double price);
    // The strike in units of 1e-7; a type text beginning with 'P' is a put, any other a call.
    static void OptionPriceAndGreeks(double sigma, double r, double S, qint32 strike, double T,
                                     std::string_view optionType, GreekValues& out);
    // As OptionPriceAndGreeks, leaving out.price untouched.
    static void OptionGreeks(double sigma, double r, double S, qint32 strike, double T,
                             std::string_view optionType, GreekValues& out);
    // Garman-Kohlhagen: domestic rate rd, foreign rate rf, discount factors (1 + rate)^-T.
    static double TwoRateCallPrice(double S, double K, double rd, double rf, double sigma,
                                   double T);
    static double TwoRatePutPrice(double S, double K, double rd, double rf, double sigma, double T);
    static double ImpliedVolatilityCallTwoRate(double S, double K, double rd, double rf, double T,
                                               double price);
    static double ImpliedVolatilityPutTwoRate(double S, double K, double rd, double rf, double T,
                                              double price);
    // 1 when computed; 0 with out untouched when an input is not above 0.
    static int TwoRateCallPriceAndGreeks(double S, double K, double rd, double rf, double T,
                                         double sigma, GreekValues& out);
    static int TwoRatePutPriceAndGreeks(double S, double K, double rd, double rf, double T,
                                        double sigma, GreekValues& out);
    // Years of 365 days from date1 to date2 (DDMMMYYYY texts); 0 when a text is not a date.
    static double YearsBetweenDates(std::string_view date1, std::string_view date2);
    // Newton iteration with restarts, for the market watch: rate in percent, strike in 1e-7.
    static double ImpliedVolatilityNewton(double price, double ratePercent, double S, qint32 strike,
                                          double T, std::string_view optionType);

    // --- treasury-bill futures and bond arithmetic ---
    // Quote price Q, futures discount yield D = 100 - Q, valuation price V = 100 - D/4 and
    // yield Y (simple, 365-day year over the bill's 91 days) of a 91-day treasury-bill future.
    static double TBillDiscountYieldFromQuotePrice(double quotePrice);
    static double TBillQuotePriceFromDiscountYield(double discountYield);
    static double TBillValuationFromDiscountYield(double discountYield);
    static double TBillYieldFromDiscountYield(double discountYield);
    static double TBillValuationFromQuotePrice(double quotePrice);
    static double TBillYieldFromQuotePrice(double quotePrice);
    static double TBillDiscountYieldFromValuation(double valuation);
    static double TBillQuotePriceFromValuation(double valuation);
    static double TBillYieldFromValuation(double valuation);
    static double TBillValuationFromYield(double yield);
    static double TBillQuotePriceFromYield(double yield);
    static double TBillDiscountYieldFromYield(double yield);

    // The price as printed with six decimals, rounded to a multiple of the tick (units of 1e-7;
    // half a tick rounds up, negative prices move towards zero); a tick of 0 or less leaves it.
    static double RoundToTick(double price, qint32 tick);
    static double RoundToDecimals(double value, int decimals);
    // The integer part of the value as printed with six decimals, held to the 32-bit range.
    static qint32 IntegerPartOfDouble(double value);
    // quantity x price (units of 1e-7; a "FUTIRT" quote is valued at its valuation price),
    // x 0.00001 when scaled, rounded half away from zero to 0.01.
    static double ComputeTradeValue(double quantity, qint32 price, std::string_view instrument,
                                    bool scaled = false);
    // The next working day after a DDMMMYYYY date: over the weekend, then past every listed
    // holiday once the list is loaded. Empty when the text is not a date.
    static std::string GetNextWorkingDay(std::string_view date, const HolidayList& holidays);

    // A date and a time of day on the 30/360 calendar (day 31 counts as day 30).
    struct Date30360 {
        qint16 year = 0;
        qint16 month = 0;
        qint16 day = 0;
    };
    struct Time30360 {
        qint16 hour = 0;
        qint16 minute = 0;
        qint16 second = 0;
    };
    // Seconds since 01JAN1980 00:00 on the 30/360 calendar. An empty date text or one that
    // begins with a blank uses the parts already in date; such a time text counts as 00:00:00.
    // A date text that cannot be read gives 0.
    static qint64 DateTo30360Seconds(Date30360& date, std::string_view dateText, Time30360& time,
                                     std::string_view timeText);
    // The last half-yearly coupon date (coupon day and month as DDMMM) on or before the date.
    static std::string GetLastCouponDate(std::string_view couponDayMonth, std::string_view date);
    // Moves the DDMMMYYYY coupon date six months on in place; its 30/360 seconds (0 when the
    // text cannot be read).
    static qint64 NextCouponDate(std::string& couponDate);
    // The 30/360 seconds of every coupon date after the given one up to and including the
    // first that is not before maturity.
    static std::vector<qint64> FillCouponDates(std::string couponDate, std::string_view maturity);
    // Yield in percent a year (half-yearly compounding, 30/360) of a bond with the coupon in
    // percent and the clean price per 100; 0 when the search does not converge.
    static double BondYieldFromPrice(double coupon, double cleanPrice, std::string_view settlement,
                                     std::string_view lastCoupon,
                                     const std::vector<qint64>& couponDates);
    // Fills the map from the interest-rate-future asset records of the local database (88 bytes
    // each); shorter records are skipped. The number of entries stored.
    static int FillBondDataMap(BondDataMap& map, const std::vector<QByteArray>& assetRecords);

    // --- spread and cross-currency quotes ---
    // Synthetic prices of a spread from its two legs and their edge over the spread's own book.
    static void ComputeSpreadQuote(const LegQuotePair& legs, SpreadQuote& quote);
    // Price ratios of a cross-currency pair from its two legs.
    static void ComputeCrossQuote(const LegQuotePair& legs, SpreadQuote& quote);
    // Turns the wire-order 32-bit fields of a broadcast quote record that the quotes read into
    // host order in place; false (nothing changed) when the record is too short for them.
    static bool SwapQuoteRecordFields(char* record, qsizetype length);

private:
};

extern CGlobalHandler& gHandler;
