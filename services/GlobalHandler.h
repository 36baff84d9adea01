#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

class BondDataMap;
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

    double CumulativeNormal(double x) const;
    double NormalDensity(double x) const;
    double BlackScholesCall(double S, double K, double r, double sigma, double T) const;
    double BlackScholesPut(double S, double K, double r, double sigma, double T) const;
    double ImpliedVolatilityCall(double S, double K, double r, double T, double price) const;
    double ImpliedVolatilityPut(double S, double K, double r, double T, double price) const;
    // The strike in units of 1e-7; a type text beginning with 'P' is a put, any other a call.
    void OptionPriceAndGreeks(double sigma, double r, double S, qint32 strike, double T,
                              QByteArrayView optionType, GreekValues& out) const;
    // As OptionPriceAndGreeks, leaving out.price untouched.
    void OptionGreeks(double sigma, double r, double S, qint32 strike, double T,
                      QByteArrayView optionType, GreekValues& out) const;
    // Garman-Kohlhagen: domestic rate rd, foreign rate rf, discount factors (1 + rate)^-T.
    double TwoRateCallPrice(double S, double K, double rd, double rf, double sigma, double T) const;
    double TwoRatePutPrice(double S, double K, double rd, double rf, double sigma, double T) const;
    double ImpliedVolatilityCallTwoRate(double S, double K, double rd, double rf, double T,
                                        double price) const;
    double ImpliedVolatilityPutTwoRate(double S, double K, double rd, double rf, double T,
                                       double price) const;
    // 1 when computed; 0 with out untouched when an input is not above 0.
    int TwoRateCallPriceAndGreeks(double S, double K, double rd, double rf, double T, double sigma,
                                  GreekValues& out) const;
    int TwoRatePutPriceAndGreeks(double S, double K, double rd, double rf, double T, double sigma,
                                 GreekValues& out) const;
    // Years of 365 days from date1 to date2 (DDMMMYYYY texts); 0 when a text is not a date.
    double YearsBetweenDates(QByteArrayView date1, QByteArrayView date2) const;
    // Newton iteration with restarts, for the market watch: rate in percent, strike in 1e-7.
    double ImpliedVolatilityNewton(double price, double ratePercent, double S, qint32 strike,
                                   double T, QByteArrayView optionType) const;

    // --- treasury-bill futures and bond arithmetic ---
    // Quote price Q, futures discount yield D = 100 - Q, valuation price V = 100 - D/4 and
    // yield Y (simple, 365-day year over the bill's 91 days) of a 91-day treasury-bill future.
    double TBillDiscountYieldFromQuotePrice(double quotePrice) const;
    double TBillQuotePriceFromDiscountYield(double discountYield) const;
    double TBillValuationFromDiscountYield(double discountYield) const;
    double TBillYieldFromDiscountYield(double discountYield) const;
    double TBillValuationFromQuotePrice(double quotePrice) const;
    double TBillYieldFromQuotePrice(double quotePrice) const;
    double TBillDiscountYieldFromValuation(double valuation) const;
    double TBillQuotePriceFromValuation(double valuation) const;
    double TBillYieldFromValuation(double valuation) const;
    double TBillValuationFromYield(double yield) const;
    double TBillQuotePriceFromYield(double yield) const;
    double TBillDiscountYieldFromYield(double yield) const;

    // The price as printed with six decimals, rounded to a multiple of the tick (units of 1e-7;
    // half a tick rounds up, negative prices move towards zero); a tick of 0 or less leaves it.
    double RoundToTick(double price, qint32 tick) const;
    double RoundToDecimals(double value, int decimals) const;
    // The integer part of the value as printed with six decimals, held to the 32-bit range.
    qint32 IntegerPartOfDouble(double value) const;
    // quantity x price (units of 1e-7; a "FUTIRT" quote is valued at its valuation price),
    // x 0.00001 when scaled, rounded half away from zero to 0.01.
    double ComputeTradeValue(double quantity, qint32 price, QByteArrayView instrument,
                             bool scaled = false) const;
    // The next working day after a DDMMMYYYY date: over the weekend, then past every listed
    // holiday once the list is loaded. Empty when the text is not a date.
    QByteArray GetNextWorkingDay(QByteArrayView date, const HolidayList& holidays) const;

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
    qint64 DateTo30360Seconds(Date30360& date, QByteArrayView dateText, Time30360& time,
                              QByteArrayView timeText) const;
    // The last half-yearly coupon date (coupon day and month as DDMMM) on or before the date.
    QByteArray GetLastCouponDate(QByteArrayView couponDayMonth, QByteArrayView date) const;
    // Moves the DDMMMYYYY coupon date six months on in place; its 30/360 seconds (0 when the
    // text cannot be read).
    qint64 NextCouponDate(QByteArray& couponDate) const;
    // The 30/360 seconds of every coupon date after the given one up to and including the
    // first that is not before maturity.
    QList<qint64> FillCouponDates(QByteArray couponDate, QByteArrayView maturity) const;
    // Yield in percent a year (half-yearly compounding, 30/360) of a bond with the coupon in
    // percent and the clean price per 100; 0 when the search does not converge.
    double BondYieldFromPrice(double coupon, double cleanPrice, QByteArrayView settlement,
                              QByteArrayView lastCoupon, const QList<qint64>& couponDates) const;
    // Fills the map from the interest-rate-future asset records of the local database (88 bytes
    // each); shorter records are skipped. The number of entries stored.
    int FillBondDataMap(BondDataMap& map, const QList<QByteArray>& assetRecords) const;

    // --- spread and cross-currency quotes ---
    // Synthetic prices of a spread from its two legs and their edge over the spread's own book.
    void ComputeSpreadQuote(const LegQuotePair& legs, SpreadQuote& quote) const;
    // Price ratios of a cross-currency pair from its two legs.
    void ComputeCrossQuote(const LegQuotePair& legs, SpreadQuote& quote) const;
    // Turns the wire-order 32-bit fields of a broadcast quote record that the quotes read into
    // host order in place; false (nothing changed) when the record is too short for them.
    bool SwapQuoteRecordFields(char* record, qsizetype length) const;

private:
};

extern CGlobalHandler& gHandler;
