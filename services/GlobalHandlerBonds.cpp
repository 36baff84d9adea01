// Treasury-bill futures conversions, price rounding, traded values, working days and the 30/360
// bond arithmetic of the government-security future.
#include "services/BondDataMap.h"
#include "services/DateText.h"
#include "services/GlobalHandler.h"
#include "services/HolidayList.h"

#include <QByteArray>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

namespace {

// 36500 / 91: a simple yield a year on a 365-day year over the bill's 91 days.
constexpr double kTBillYieldFactor = 401.09890109890114;

// Integer prices and ticks count in this unit, so 96.5 is 965000000. RoundToTick and
// ComputeTradeValue convert with it.
constexpr double kPriceUnit = 0.0000001;
// From 2^53 on every double is a whole number.
constexpr double kWholeDoubles = 9007199254740992.0;
constexpr double kTradeValueScale = 0.00001;
constexpr char kTBillFuturePrefix[] = "FUTIRT";
// The next working day reads the date from the first characters of its text.
constexpr qsizetype kWorkingDayTextLength = 12;

constexpr qint64 kGlobalHandlerBondsSecondsPerDay = 86400;
constexpr qint64 kDaysPerWeek = 7;
// 01JAN1980, host day 0, was a Tuesday; weekdays count from Sunday = 0.
constexpr qint64 kWeekdayOfHostDay0 = 2;
constexpr qint64 kFriday = 5;
constexpr qint64 kSaturday = 6;

// 30/360 calendar.
constexpr int k30360BaseYear = 1980;
// 360 days of 86400 seconds; the month below is 30 such days, so twelve months make exactly one
// year.
constexpr qint64 k30360SecondsPerYear = 31104000;
constexpr qint64 k30360SecondsPerMonth = 2592000;
constexpr int k30360LastDay = 30;
constexpr int kMonthsPerYear = 12;
constexpr int kCouponMonths = 6;
constexpr qint64 kHalfYearDays = 180;
constexpr double k30360DaysPerYear = 360;

// Bond yield search.
constexpr double kRedemption = 100;
// Divides by 100 for percent and by 2 for the half year: a yield of 6 becomes 0.03.
constexpr double kHalfYearRate = 0.005; // yield in percent to the rate of a half year
constexpr double kAccrualPerDay = 0.002777777777777778; // 1 / 360
constexpr double kYieldTolerance = 0.000001;
constexpr int kYieldRounds = 185;

std::string_view View(QByteArrayView bytes) {
    return {bytes.data(), size_t(bytes.size())};
}

// Accepts plain digits only: a sign, a space or empty text fails. There is no overflow check, so
// callers pass two-character pieces.
bool ReadDigits(std::string_view text, int& value) {
    value = 0;
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// The integer part of a value below 2^53 either way, as printed with six decimals, so that
// 2.9999999 counts as 3.
qint64 PrintedIntegerPart(double value) {
    // Below 2^53 the text has at most 16 digits before the point, so sign, point and six decimals
    // fit easily.
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    // strtoll stops at the decimal point, which cuts the fraction that %f has already rounded to
    // six places.
    return std::strtoll(text, nullptr, 10);
}

// The next weekday after the day of a host time, as the host time of its midnight.
qint64 NextWeekday(qint64 hostTime) {
    qint64 day = hostTime / kGlobalHandlerBondsSecondsPerDay;
    // Division truncates toward zero, so a time before day 0 needs this step down: -1 second
    // belongs to day -1, not day 0.
    if (hostTime % kGlobalHandlerBondsSecondsPerDay < 0) --day;
    // The second modulo keeps the result in 0 to 6 for days before 1980: day -3 gives -1, then 6,
    // a Saturday.
    const qint64 weekday =
        ((day + kWeekdayOfHostDay0) % kDaysPerWeek + kDaysPerWeek) % kDaysPerWeek;
    // Day 3 is a Friday (3 + 2 = 5), so it moves to day 6, a Monday. Sunday falls under the plain
    // single step.
    day += weekday == kFriday ? 3 : weekday == kSaturday ? 2 : 1;
    return day * kGlobalHandlerBondsSecondsPerDay;
}

// The year, month and day of a DDMMMYYYY text on the 30/360 calendar: any day up to 31 in
// every month (a coupon date moved on from the 30th can be 30FEB), day 31 counting as 30.
std::optional<CGlobalHandler::Date30360> Read30360Date(std::string_view text) {
    const std::optional<DateText::Date> read = DateText::Read(text, DateText::DayRule::Upto31);
    if (!read) return std::nullopt;
    return CGlobalHandler::Date30360{qint16(read->year), qint16(read->month),
                                     qint16(std::min(read->day, k30360LastDay))};
}

// Counts seconds from 01JAN1980 with 30-day months; earlier dates come out negative. 15MAR1981 is
// one year, two months and 14 days: 31104000 + 5184000 + 1209600 = 37497600.
qint64 Seconds30360(const CGlobalHandler::Date30360& d, const CGlobalHandler::Time30360& t = {}) {
    return (qint64(d.year) - k30360BaseYear) * k30360SecondsPerYear +
           (qint64(d.month) - 1) * k30360SecondsPerMonth +
           (qint64(std::min<int>(d.day, k30360LastDay)) - 1) * kGlobalHandlerBondsSecondsPerDay +
           qint64(t.hour) * 3600 + qint64(t.minute) * 60 + t.second;
}

// The result must stay readable by Read30360Date, because NextCouponDate parses its own output
// again on the following call.
QByteArray Text30360(const CGlobalHandler::Date30360& d) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d%s%04d", std::min<int>(d.day, k30360LastDay),
                  DateText::MonthAbbreviation(d.month).constData(), int(d.year));
    return text;
}

} // namespace

// Quote price and discount yield always add up to 100: a quote of 96 is a discount yield of 4.
double CGlobalHandler::TBillDiscountYieldFromQuotePrice(double quotePrice) const {
    return 100 - quotePrice;
}

double CGlobalHandler::TBillQuotePriceFromDiscountYield(double discountYield) const {
    return 100 - discountYield;
}

// Only a quarter of the yearly discount comes off the face value of 100: a discount yield of 4
// gives a valuation of 99.
double CGlobalHandler::TBillValuationFromDiscountYield(double discountYield) const {
    return 100 - discountYield * 0.25;
}

// Relates the discount to the price paid instead of to the face value: a discount yield of 4 gives
// 1 / 99 * 401.0989, about 4.0515.
double CGlobalHandler::TBillYieldFromDiscountYield(double discountYield) const {
    const double x = discountYield * 0.25;
    if (100 - x == 0) return 0;
    return x / (100 - x) * kTBillYieldFactor;
}

// The same valuation as going through the discount yield, since 100 - (100 - q) / 4 equals q / 4 +
// 75: 96 gives 99.
double CGlobalHandler::TBillValuationFromQuotePrice(double quotePrice) const {
    return quotePrice * 0.25 + 75;
}

double CGlobalHandler::TBillYieldFromQuotePrice(double quotePrice) const {
    if (quotePrice == 0) return 0;
    const double v = quotePrice * 0.25 + 75;
    // Reached for a quote of -300, where the division below would have a zero divisor.
    if (v == 0) return 0;
    return (25 - quotePrice * 0.25) / v * kTBillYieldFactor;
}

double CGlobalHandler::TBillDiscountYieldFromValuation(double valuation) const {
    return (100 - valuation) * 4;
}

double CGlobalHandler::TBillQuotePriceFromValuation(double valuation) const {
    return 100 - (100 - valuation) * 4;
}

double CGlobalHandler::TBillYieldFromValuation(double valuation) const {
    if (valuation == 0) return 0;
    return (100 - valuation) / valuation * kTBillYieldFactor;
}

// Inverse of TBillYieldFromValuation, solved for the valuation with the factor written as 36500 /
// 91: a yield of about 4.0515 gives 99 again. The two conversions below build on it.
double CGlobalHandler::TBillValuationFromYield(double yield) const {
    return 3650000 / (91 * yield + 36500);
}

double CGlobalHandler::TBillQuotePriceFromYield(double yield) const {
    return 100 - (100 - TBillValuationFromYield(yield)) * 4;
}

double CGlobalHandler::TBillDiscountYieldFromYield(double yield) const {
    return (100 - TBillValuationFromYield(yield)) * 4;
}

// Works on whole price units taken from the printed text, so binary fractions cannot disturb the
// remainder. Decimals beyond the sixth are rounded away by the print first.
double CGlobalHandler::RoundToTick(double price, qint32 tick) const {
    char printed[400];
    std::snprintf(printed, sizeof printed, "%f", price);
    QByteArray digits(printed);
    if (!ToImpliedDecimalText(digits)) return price; // not finite, or beyond 64-bit units
    qint64 u = digits.toLongLong();
    // A tick of zero or less skips the rounding to a tick and also keeps the modulo from dividing
    // by zero.
    if (tick > 0) {
        const qint64 r = u % tick; // carries the sign of u
        if (r != 0) {
            u -= r;
            // Half a tick or more goes up. With a tick of 5000000 (0.5), 100.3 is 1003000000
            // units, r is 3000000, and the result is 1005000000, or 100.5.
            if (2 * r >= tick) u += tick;
        }
    }
    return double(u) * kPriceUnit;
}

double CGlobalHandler::RoundToDecimals(double value, int decimals) const {
    const double x = std::pow(10.0, decimals);
    // Adding half a unit of the last kept decimal turns the later cut into rounding: 2.345 to two
    // decimals becomes about 235, then 2.35.
    const double scaled = x * std::fabs(value + 0.5 / x);
    if (std::isnan(scaled)) return value;
    // From this size on there is no fraction left to cut, and PrintedIntegerPart is only meant for
    // smaller values. Infinity also leaves here.
    if (!(scaled < kWholeDoubles)) return std::fabs(value);
    return double(PrintedIntegerPart(scaled)) / x;
}

qint32 CGlobalHandler::IntegerPartOfDouble(double value) const {
    if (std::isnan(value)) return 0;
    constexpr qint64 lowest = std::numeric_limits<qint32>::min();
    constexpr qint64 highest = std::numeric_limits<qint32>::max();
    // The limits are tested before any conversion to an integer, so huge and infinite values
    // saturate instead of overflowing.
    if (value >= double(highest) + 1) return qint32(highest);
    if (value <= double(lowest) - 1) return qint32(lowest);
    // The clamp is still needed because printing can round up past the limit: 2147483647.9999998
    // prints as 2147483648.000000.
    return qint32(std::clamp<qint64>(PrintedIntegerPart(value), lowest, highest));
}

double CGlobalHandler::ComputeTradeValue(double quantity, qint32 price, QByteArrayView instrument,
                                         bool scaled) const {
    if (instrument.startsWith(kTBillFuturePrefix)) {
        // These instruments are valued at the bill's valuation, not at the quote: a price of
        // 960000000 is a quote of 96, valued at 99, so the price becomes 990000000.
        const double valuation = RoundTo4Decimals(TBillValuationFromQuotePrice(price * kPriceUnit));
        // Rounds to the nearest unit because the division can land just below a whole number,
        // which a plain cast would cut to one unit less.
        price = qint32(std::llround(valuation / kPriceUnit));
    }
    return ComputeValueRounded(quantity, price, scaled);
}

QByteArray CGlobalHandler::GetNextWorkingDay(QByteArrayView date,
                                             const HolidayList& holidays) const {
    // The copy ends the text with a NUL, which a view does not promise and the character pointer
    // passed below relies on.
    const QByteArray head = date.first(std::min(date.size(), kWorkingDayTextLength)).toByteArray();
    short day[3];
    const qint64 hostTime = DateTimeToHostTime(day, head.constData(), nullptr, nullptr);
    if (day[1] == 0) return {}; // not a date
    // Moves on at least one day, so a date that is itself a working day is not returned.
    qint64 next = NextWeekday(hostTime);
    // Each holiday hit steps by NextWeekday, not by one day, so a holiday on Friday leads to
    // Monday, which is then checked as well.
    if (holidays.IsLoaded() && holidays.Count() > 0)
        while (holidays.Contains(next))
            next = NextWeekday(next);
    QByteArray text;
    FormatHostDateTime(next, &text, nullptr);
    return text;
}

// The date and time arguments are both input and output. A date text that is empty or starts with
// a space keeps the caller's date; an unreadable one clears it and returns 0 without touching the
// time.
qint64 CGlobalHandler::DateTo30360Seconds(Date30360& date, QByteArrayView dateTextBytes,
                                          Time30360& time, QByteArrayView timeTextBytes) const {
    const std::string_view dateText = View(dateTextBytes);
    const std::string_view timeText = View(timeTextBytes);
    if (!dateText.empty() && dateText.front() != ' ') {
        const std::optional<Date30360> read = Read30360Date(dateText);
        if (!read) {
            date = {};
            return 0;
        }
        date = *read;
    }
    Time30360 clock;
    // With a blank time text the count uses midnight, while the caller's time stays as it was.
    if (!timeText.empty() && timeText.front() != ' ') {
        int hour = 0;
        int minute = 0;
        int second = 0;
        // Hours and minutes are read by position, whatever separates them, and seconds only from a
        // text of exactly 8 characters. If a piece is not numeric, the whole time becomes
        // midnight.
        if (timeText.size() >= 5 && ReadDigits(timeText.substr(0, 2), hour) &&
            ReadDigits(timeText.substr(3, 2), minute) &&
            (timeText.size() != 8 || ReadDigits(timeText.substr(6, 2), second)))
            clock = {qint16(hour), qint16(minute), qint16(second)};
        time = clock;
    }
    // 64-bit: the count passes the 32-bit range in 2049.
    return Seconds30360(date, clock);
}

// Puts the coupon day into the year of the date, then shifts it by half a year or a year to get
// the latest coupon on or before the date. Unreadable input gives an empty text.
QByteArray CGlobalHandler::GetLastCouponDate(QByteArrayView couponDayMonthBytes,
                                             QByteArrayView date) const {
    const std::string_view couponDayMonth = View(couponDayMonthBytes);
    const std::optional<Date30360> on = Read30360Date(View(date));
    int couponDay = 0;
    const int couponMonth =
        couponDayMonth.size() >= 5 ? DateText::MonthOfAbbreviation(couponDayMonth.substr(2, 3)) : 0;
    if (!on || couponMonth == 0 || !ReadDigits(couponDayMonth.substr(0, 2), couponDay) ||
        couponDay < 1 || couponDay > 31)
        return {};
    Date30360 coupon{on->year, qint16(couponMonth), qint16(std::min(couponDay, k30360LastDay))};
    const qint64 a = Seconds30360(*on);
    const qint64 b = Seconds30360(coupon);
    const qint64 days = (a > b ? a - b : b - a) / kGlobalHandlerBondsSecondsPerDay;
    // The later coupon of the year has already been reached: for 15MAR and 10OCT2020 the gap is
    // 205 days, so the answer is 15SEP2020.
    if (b < a && days >= kHalfYearDays) {
        coupon.month += kCouponMonths;
        if (coupon.month > kMonthsPerYear) {
            coupon.month -= kMonthsPerYear;
            ++coupon.year;
        }
    } else if (b > a) {
        // For 15JUN and 10MAR2020 the gap is 95 days, so the coupon half a year earlier counts:
        // 15DEC2019. At exactly 180 days that earlier coupon is the date itself.
        if (days <= kHalfYearDays) {
            coupon.month -= kCouponMonths;
            if (coupon.month <= 0) {
                coupon.month += kMonthsPerYear;
                --coupon.year;
            }
        } else {
            // More than half a year ahead, even the coupon six months earlier is still to come:
            // 15NOV seen from 10MAR2020 gives 15NOV2019.
            --coupon.year;
        }
    }
    return Text30360(coupon);
}

// Moves the caller's text on by six months and returns the new date in 30/360 seconds. Unreadable
// text is left alone and gives 0.
qint64 CGlobalHandler::NextCouponDate(QByteArray& couponDate) const {
    std::optional<Date30360> d = Read30360Date(View(couponDate));
    if (!d) return 0;
    if (d->month > kCouponMonths) {
        d->month -= kCouponMonths;
        ++d->year;
    } else {
        d->month += kCouponMonths;
    }
    // The day is kept even where the month is shorter, so 30AUG goes to 30FEB and back to 30AUG
    // without drifting.
    couponDate = Text30360(*d);
    return Seconds30360(*d);
}

// Lists the coupons after couponDate up to the first one at or past maturity: from 15MAR2020 to
// 15MAR2021 that is 15SEP2020 and 15MAR2021. The text is taken by value, so the stepping stays
// local.
QList<qint64> CGlobalHandler::FillCouponDates(QByteArray couponDate,
                                              QByteArrayView maturity) const {
    QList<qint64> dates;
    const std::optional<Date30360> end = Read30360Date(View(maturity));
    // Both texts must be readable before the loop: NextCouponDate would keep returning 0 for a bad
    // one, and the loop would never reach maturity.
    if (!end || !Read30360Date(View(couponDate))) return dates;
    const qint64 m = Seconds30360(*end);
    if (m <= 0) return dates;
    for (;;) {
        const qint64 next = NextCouponDate(couponDate);
        dates.push_back(next);
        if (next >= m) break;
    }
    return dates;
}

// Searches for the yearly yield in percent, compounded each half year, at which the discounted
// coupons and redemption equal the price plus accrued interest. The coupon dates must be 30/360
// seconds in ascending order, as FillCouponDates makes them; 0 means no result.
double CGlobalHandler::BondYieldFromPrice(double coupon, double cleanPrice,
                                          QByteArrayView settlement, QByteArrayView lastCoupon,
                                          const QList<qint64>& couponDates) const {
    const std::optional<Date30360> settled = Read30360Date(View(settlement));
    const std::optional<Date30360> last = Read30360Date(View(lastCoupon));
    if (couponDates.empty() || !settled || !last) return 0;
    const qint64 s = Seconds30360(*settled);
    const qint64 days = (s - Seconds30360(*last)) / kGlobalHandlerBondsSecondsPerDay;
    // Adds the interest earned since the last coupon: a coupon of 6 over 90 days adds 1.5, so a
    // clean price of 98.5 becomes 100.
    const double dirty = cleanPrice + coupon * double(days) * kAccrualPerDay;
    // Written as a negation so that a NaN price is refused too.
    if (!(dirty > 0)) return 0;
    const double cashFlow = coupon * 0.5;
    const double count = double(couponDates.size());
    // Starts from the coupon relative to the price paid, which is already the answer for a bond
    // priced at 100 on a coupon date.
    double y = coupon * 100 / dirty;
    for (int round = 0; round < kYieldRounds; ++round) {
        double pv = 0;
        for (qsizetype i = 0; i < couponDates.size(); ++i) {
            const double t = double(couponDates[i] - s) / kGlobalHandlerBondsSecondsPerDay / k30360DaysPerYear;
            // The last date pays the redemption on top of the half-year coupon: 103 for a coupon
            // of 6.
            const double flow = cashFlow + (i + 1 == couponDates.size() ? kRedemption : 0);
            pv += flow / std::pow(1 + y * kHalfYearRate, 2 * t);
        }
        const double diff = dirty - pv;
        if (std::fabs(diff) <= kYieldTolerance) return y;
        // A price above the present value means the yield is too high, so it goes down, and the
        // other way round. Dividing by the number of coupons damps the step for long bonds, whose
        // value reacts more strongly to yield.
        y += (diff >= 0 ? -1 : 1) * std::fabs(diff) / count;
    }
    // The search did not settle: no yield rather than the last guess.
    return 0;
}

int CGlobalHandler::FillBondDataMap(BondDataMap& map, const QList<QByteArray>& assetRecords) const {
    int stored = 0;
    for (const QByteArray& bytes : assetRecords) {
        // Records too short for the structure are skipped and not counted; bytes beyond it are
        // ignored.
        if (bytes.size() < qsizetype(sizeof(IRFAssetRecord))) continue;
        IRFAssetRecord record;
        // Copied out because the byte array need not be aligned for the structure.
        std::memcpy(&record, bytes.constData(), sizeof record);
        QByteArray maturity;
        FormatHostDateTime(record.maturity, &maturity, nullptr);
        map.Insert(record.assetId, BondData{maturity, record.coupon});
        // Counts the records handed to the map, so two records with the same asset id count twice.
        ++stored;
    }
    return stored;
}
