#pragma once

#include "platform/win/Win.h"
#include "services/ContractParams.h"
#include "services/MarketWatchRegistry.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

class BondDataMap;
class QObject;
class QAbstractItemModel;
class CBlockPoolManager;
class CPendingList;
class HolidayList;
struct BlockDescriptor;
struct LegQuotePair;
struct MessageHeader;
struct SpreadQuote;
namespace win {
class CMsgTarget;
}

// CGlobalHandler: the one application-wide service object (gHandler). Its operations are
// grouped below by area; each group is implemented in its own GlobalHandler<Area>.cpp. It holds
// what needs neither the local database nor the windows: the operations that read the database
// are those of CGlobalHandlerDB (localdb/GlobalHandlerDB.h), the operations on windows and the
// application data those of CGlobalHandlerShell (shell/GlobalHandlerShell.h).
//
// Text conventions: a "buffer" the operation writes is a QByteArray (single-byte text); a string
// of the user interface is a QString; "char*" texts are NUL-terminated and changed in place. A
// null "char*" is the empty text to every operation: one that reads it answers as for "", one
// that changes a text in place leaves it alone.
// Host times are seconds since 1980-01-01 00:00 exchange time, held as 64-bit values.

namespace zfs {
class TextFile;
}

class CGlobalHandler {
public:
    CGlobalHandler();
    virtual ~CGlobalHandler();
    CGlobalHandler(const CGlobalHandler&) = delete;
    CGlobalHandler& operator=(const CGlobalHandler&) = delete;

    // The ten database file-name tables, in the order the handler builds them.
    enum FileNameTableId {
        DatabaseFiles,
        DatabaseBackups,
        PortfolioFiles,
        PortfolioFilesAgain,
        IndexFiles,
        IndexBackups,
        InstrumentFiles,
        InstrumentBackups,
        ComparisonFiles,
        ComparisonBackups,
        FileNameTableCount
    };
    // Names of a table, blank-padded (23 characters in the first two tables, 18 in the others).
    const QList<QByteArray>& FileNameTable(FileNameTableId table) const;
    int FileNameCount() const { return m_nFileNames; }

    // --- message blocks ---
    // A message block travels in a posted message's long parameter; the word parameter holds
    // the data length in its high 16 bits and a sub-code in its low 16 bits. kind 1: a pool
    // block (everything posted through PostDataMessage); kind 0: a heap block (std::malloc) of a
    // few senders.
    enum BlockKind { HeapBlock = 0, PoolBlock = 1 };

    // Copies the data into a block and posts it; 1 posted, 0 not posted (dead window, more than
    // 1024 bytes, no block, failed post: then the block is back in its pool). A send request
    // (1224) to a network window with a TCP link uses up one send invitation of its market.
    int PostDataMessage(const win::CMsgTarget* target, uint32_t message, uint16_t subCode,
                        const void* data, int length);
    // The same to a window named by its handle; a 1224 posted this way uses no invitation.
    int PostDataMessage(win::HWND hwnd, uint32_t message, uint16_t subCode, const void* data,
                        int length);
    // A block of the smallest fitting pool holding the data; the rest of the block is zero.
    // Null above 1024 bytes or when no block can be had.
    BlockDescriptor* CopyToMessageBuffer(const void* data, int length);
    // Posts a block of CopyToMessageBuffer in the long parameter, marked as travelling: when the
    // message is thrown away undelivered, the block goes back to its pool and releaseWord, when
    // given, is handed the word parameter (what it points to is the receiver's too). 1 posted;
    // 0 not posted, the block then back in its pool and the word still the sender's.
    int PostMessageBuffer(win::HWND hwnd, uint32_t message, win::WPARAM wParam,
                          BlockDescriptor* block, void (*releaseWord)(win::WPARAM) = nullptr);
    // Stores the block's data pointer; non-zero when there is one.
    int LockMessageBuffer(intptr_t handle, uint8_t** data, int kind);
    void FreeMessageBuffer(intptr_t handle, int kind);
    CBlockPoolManager* GetPoolManager();
    // Send invitations still open for market 0 and 1 (set by the TCP link, used up by posts).
    void SetInvitationCount(int market, int16_t count);
    int16_t GetInvitationCount(int market) const;
    // The interactive network window of market 0 and 1, which takes the send requests: the
    // window enters itself while it lives (null clears the entry). Null when there is none.
    void SetInteractiveWindow(int market, win::CMsgTarget* window);
    win::CMsgTarget* GetInteractiveWindow(int market) const;

    // --- paced sending ---
    // Whether a request of a bulk-sending window may go to market's host now: not while the
    // caller's list holds requests (they leave in the order they were made) or the market has no
    // send invitation left. 1: send it now; 0: it must wait, and it was appended to the list when
    // queue is set and both message and list are given (at most 1024 bytes of it are kept).
    int CanSendElseQueue(const void* message, CPendingList* list, int length, int market,
                         bool queue);
    // Posts the list's requests, oldest first, to the market's interactive network window while
    // invitations last. 1 when done as far as invitations allowed; 0 when a post failed, and
    // that request stays first in the list.
    int SendPendingMessages(CPendingList* list, int market);

    // --- application log ---
    // Appends an entry to ".\appln.log" in the working folder: a line feed, the line
    // " ERROR: Time: hh:mm:ss  Date: dd/mm/yyyy " (each number padded with blanks to its width),
    // a line feed, a blank, the text and a line feed. When the file cannot be opened the box
    // "Error opening Application Log File." is shown and the entry is lost.
    void WriteApplicationLog(const QByteArray& text) const;
    // Opens the application log for appending; when it cannot, shows the box above and answers
    // null.
    std::FILE* OpenApplicationLog() const;

    // --- host message header and byte order ---
    // Reverses the size bytes (1 to 8) of a field in place; other sizes leave it unchanged.
    void SwapBytes(void* field, int size) const;
    // Converts transaction code, error code, length and log time between wire and local order.
    void SwapMessageHeader(MessageHeader* msg) const;
    // The same four fields in the order the broadcast reader takes them.
    void SwapMessageHeaderAlt(MessageHeader* msg) const;
    // Hour, minute, second and hundredths of the current exchange time of day.
    void GetTimeStampParts(quint8& hour, quint8& minute, quint8& second, quint8& hundredths) const;

    // --- characters, texts and input checks ---
    bool IsDigit(int c) const;
    bool IsAlpha(int c) const;
    bool IsUpper(int c) const;
    bool IsAlphaNumeric(int c) const;
    bool IsGraphic(int c) const;
    bool IsSpace(int c) const;
    int CountChar(const char* text, char c) const;
    int BoundedLength(const char* text, int maximum) const;
    bool IsAllBlanks(const char* text, int n) const;
    bool IsBlankText(const char* text) const;
    void StripTrailingBlanks(char* text) const;
    int TrimRightInPlace(QString& text) const;
    void TrimRightCStringCopy(QString& text) const;
    void KeepDigits(QString& text) const;
    void AppendZeros(QString& text, int n) const;
    void AppendZeros(QString& text, int have, int want) const;
    void MakeNumberPairKey(long a, long b, QString& out) const;
    int IntToText(int value, char* buffer, int size, int radix) const;
    int ParseInteger(const char* text, int& value) const;
    int ParseDouble(const char* text, double& value) const;
    bool IsIntegerText(const char* text, int maxDigits) const;
    bool IsDecimalText(const char* text, int maxIntegerDigits, int maxDecimals) const;
    int DoubleToUnits(double value) const;
    // out = a x b cut towards zero, plus 1 when the cut-off part is 0.5 or more. False with out
    // untouched when the product is not a number or its result lies outside the int range.
    [[nodiscard]] bool MultiplyAndRound(double a, double b, int& out) const;
    qint64 LeastCommonMultiple(int a, int b) const;
    bool IsInRange1To1000(int value) const;
    bool IsAbove1000(int value) const;
    int CompareDoublesByDigits(double a, double b) const;
    int CompareAt7Decimals(double a, double b) const;

    void TrimLeft(char* text) const;
    void TrimRightCString(QString& text) const;
    void CutAtBlank(char* text, int n) const;
    void CutAfterLastPeriod(char* text) const;
    int GetTextLength(const QString& text) const;
    int CompareTrimmed(const char* a, const char* b) const;
    void SplitAtDecimalPoint(const char* text, QByteArray& integerPart,
                             QByteArray& fractionPart) const;
    void JoinDecimalParts(const char* integerPart, const char* fractionPart, QByteArray& out) const;
    QString GetSystemDateText() const;
    int MatchStringTableText(QString& text, std::uint16_t id) const;
    int SplitText(QStringList& out, const QString& text, QChar separator) const;
    void EmptyHook(void* argument) const;
    int GetPackedStringsSize(const QStringList& texts, int n) const;
    int PackStrings(const QStringList& texts, int n, QByteArray& block) const;
    // Reads the first n texts of a block of size bytes; stops at the block's end.
    int UnpackStrings(QStringList& out, const char* block, int size, int n) const;
    // The error text of a host rejection of msgLength bytes (kind 0: offset 52, kind 1: 54).
    void GetReplyErrorText(const char* msg, int msgLength, QString& out, int kind, bool cut) const;
    void GetReplyErrorTextBuf(const char* msg, int msgLength, QByteArray& out, int kind,
                              bool cut) const;
    int IsDigitText(const char* text) const;
    int ValidateNumericText(QString& text, int integerDigits, int decimals, bool minusAllowed,
                            bool pointAllowed) const;
    // The check an edit field runs on every change, on its text and caret position.
    void ValidateNumericEdit(QString& text, int& caret, int integerDigits, int decimals) const;

    // --- host time, dates and their texts ---
    // Host times with a date run from 0 (01JAN1980) to ExchangeTime::kLastHostTime (31DEC9999);
    // any 64-bit value may be passed.
    // Seconds to add to the local clock for the exchange's; 0 for a host time with no date.
    int HostClockOffset(qint64 hostTime) const;
    // date: {two-digit year, month, day}; time: {hour, minute, second, 0}. These and the other
    // operations that always write show a host time with no date as 01JAN1980 00:00:00.
    void SplitHostTime(qint64 hostTime, short& fullYear, short date[3], short time[4]) const;
    void FormatHostDateTime(qint64 hostTime, QByteArray* date, QByteArray* time) const;
    void FormatHostDateTimeEx(qint64 hostTime, QByteArray* date, QByteArray* time,
                              bool spaced) const;
    // 0 means today. Times before 1980 down to year 1 are broken down too; 0 with out unchanged
    // for a time outside years 0001-9999.
    int FormatHostDate(qint64 hostTime, QByteArray& out) const;
    // 0 means now; an empty text for a time outside years 0001-9999.
    void FormatHostTime(qint64 hostTime, QByteArray& out) const;
    // Writes nothing for a Unix time of 0 or less or past 9999.
    void FormatClockTime(qint64 unixTime, QByteArray& out) const;
    void FormatCurrentTime(QString& out, const char* format) const;
    // date: {year, month, day}; time: {hour, minute, second}; either may be null. The date is
    // read from the first nine characters of its text (what follows is not looked at) and must
    // be a calendar date; a text that is none gives a date part of 0 and the time of day alone.
    qint64 DateTimeToHostTime(short* date, const char* dateText, short* time,
                              const char* timeText) const;
    void MonthNameToNumber(char* text) const;
    qint64 ToExpiryTime(qint64 hostDate) const;
    double YearsToExpiry(const char* dateText) const;
    // The years from one host time to another as YearsToExpiry counts them (from today's
    // midnight to the expiry date's).
    double YearsBetween(qint64 from, qint64 to) const;
    int ValidateDateText(const char* text, QByteArray& out, bool strict) const;
    int ValidateTimeText(const char* text, QByteArray& out) const;

    // --- prices and numbers ---
    void FormatPrice(double value, QByteArray& out, int decimals, short kind) const;
    void FormatPriceInt(int value, QByteArray& out, int decimals, short kind) const;
    void FormatPriceShort(double value, QByteArray& out) const;
    void FormatLong9(double value, QByteArray& out) const;
    void FormatQuantity(int value, QByteArray& out) const;
    // A typed decimal text as the host's digits with seven implied decimals, in place: white
    // space at the ends dropped, a leading '-' kept, the point removed, at least three integer
    // digits when there was a point, the decimals filled to seven ("1.5" gives 0015000000, "1234.5"
    // 12345000000, "12" 120000000). False with the text unchanged when it is no such number
    // (empty, other characters, a non-zero digit past the seventh decimal, more than 18
    // digits).
    [[nodiscard]] bool ToImpliedDecimalText(QByteArray& text) const;
    // A typed or uploaded decimal text as a count of units of 10^-decimals (decimals 0 to 22),
    // read digit for digit through ToImpliedDecimalText, never by scaling a double: "8.20" with 2
    // is 820, "70.0700" with 7 is 700700000, "1.07" with 12 is 1070000000000, so a figure typed
    // equal to one the host sent compares equal. A leading '-' gives a negative count. Refused
    // (nothing, or false with units untouched) for a text ToImpliedDecimalText refuses or with a
    // non-zero digit past `decimals`; TextToUnits refuses a count beyond 32 bits too, and
    // DecimalTextToUnits is exact up to 2^53 and the nearest double beyond.
    [[nodiscard]] std::optional<std::int32_t> TextToUnits(QByteArrayView text, int decimals) const;
    [[nodiscard]] bool DecimalTextToUnits(QByteArrayView text, int decimals, double& units) const;
    double ContinuousRate(int a, int b, int c, double t) const;
    int TrimRight(char* text) const;
    void AppendBlanks(QString& text, int n) const;
    void PrependBlanks(QString& text, int n) const;
    void PadLeft(QByteArray& text, int n) const;

    double RoundTo4Decimals(double x) const;
    double ComputeValueRounded(double quantity, std::int32_t price, bool scale) const;
    short CompareDoubles(double a, double b) const;
    double WireInt64ToDouble(const unsigned char field[8]) const;
    int TimeTextToMinutes(const char* text) const;
    void FormatMinSec(short seconds, QByteArray& out) const;
    qint64 TimeTextToHostTime(const char* text) const;
    qint64 ParseExpiryDate(const char* text) const;
    void FormatHostDateTimeSpaced(qint64 hostTime, QByteArray* date, QByteArray* time,
                                  bool seconds) const;
    QString FormatSpreadExpiryName(qint64 hostTime1, qint64 hostTime2) const;
    void BuildCrcTable(quint32 table[256]) const;
    quint32 UpdateCrc(int length, quint32 start, const void* data, const quint32 table[256]) const;

    // --- book types, market types, status letters, months ---
    void InitBookTypeMap();
    int GetBookType(const QString& name) const;
    void BookTypeCode(int bookType, int mitFlag, QByteArray& out) const;
    int MarketTypeOfBookType(short bookType) const;
    int BookTypeToMarketType(int bookType) const;
    void MarketStatusLetter(QByteArray& out, int status, int mode) const;
    int IsValidMarketIndex(int index) const;
    void ExpandMonthName(QByteArray& date) const;

    // --- code texts and message boxes ---
    // Enables (flag 1) or disables (flag 0) the controls of dialog with ids first to last; an id
    // the dialog lacks is passed over.
    void EnableDlgItems(QObject* dialog, int first, int last, int flag) const;
    // Adds extended style bits to a control of the parent (they gather in its "exStyle"
    // property) and has its border drawn again: the control is made one pixel smaller inside its
    // rectangle and given the rectangle back. Nothing for a null control.
    void SetExStyleAndRefresh(QObject* parent, QObject* control, std::uint32_t bits) const;
    // The default beep.
    void Beep() const;
    // Shows the string-table text id, formatted with value and followed by suffix, in a box
    // captioned "ZOVA-CDS"; returns the button pressed.
    int ShowMessage(quint32 parent, std::uint16_t id, unsigned style, int value,
                    const char* suffix) const;
    QString MarketTypeToText(int code) const;
    unsigned char MarketTypeFromText(const QString& text) const;
    int MarketTypeToBookType(const QString& text) const;
    void BookTypeToShortText(int bookType, QByteArray& out) const;
    char CodeToLetter(int code) const;
    QString GetMarketTypeText(int code) const;
    int GetMarketTypeCodeOfText(const QString& text) const;
    void GetColOrderTypeText(int code, QString& text) const;
    QString GetBulkUploadStatusText(int code) const;
    void GetInstrumentMultiplier(const char* name, double& multiplier) const;
    int IsRealInstrumentName(const char* name) const;
    void BlankSymbolForType7(int type, char* buffer, int length) const;
    void BlankSymbolTextForType7(int type, QString& text) const;
    void ZeroForType7(int type, std::int32_t& value) const;
    void ClearExpiryForType7(int type, std::int32_t& value) const;

    // --- option pricing and implied volatility ---
    // Pure functions: rates and volatilities are fractions a year, times are years, greeks are
    // unscaled (theta a year, vega per unit of volatility, rho per unit of rate). No operation
    // gives a result that is not a finite number: inputs that price nothing give the failure
    // result each operation names.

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
    // Prices. With sigma x sqrt(T) = 0 (at expiry, or no volatility) the intrinsic value against
    // the discounted strike, max(S - K e^(-rT), 0) for a call (at T = 0 simply max(S - K, 0)).
    // 0 when S or K is not above 0, sigma or T is below 0, or an input is not a finite number.
    double BlackScholesCall(double S, double K, double r, double sigma, double T) const;
    double BlackScholesPut(double S, double K, double r, double sigma, double T) const;
    // 0 when none is found, and for S, K, T or the price not above 0 or not finite.
    double ImpliedVolatilityCall(double S, double K, double r, double T, double price) const;
    double ImpliedVolatilityPut(double S, double K, double r, double T, double price) const;
    // The strike in units of 1e-7; a type text beginning with 'P' is a put, any other a call.
    // Six zeros when sigma, S, the strike or T is not above 0 or an input is not finite.
    void OptionPriceAndGreeks(double sigma, double r, double S, qint32 strike, double T,
                              QByteArrayView optionType, GreekValues& out) const;
    // As OptionPriceAndGreeks, leaving out.price untouched.
    void OptionGreeks(double sigma, double r, double S, qint32 strike, double T,
                      QByteArrayView optionType, GreekValues& out) const;
    // Garman-Kohlhagen: domestic rate rd, foreign rate rf, discount factors (1 + rate)^-T. At
    // expiry and for bad inputs as the Black-Scholes prices; 0 also for a rate of -1 or less.
    double TwoRateCallPrice(double S, double K, double rd, double rf, double sigma, double T) const;
    double TwoRatePutPrice(double S, double K, double rd, double rf, double sigma, double T) const;
    // 0 when none is found, and for an input not above 0 or not finite.
    double ImpliedVolatilityCallTwoRate(double S, double K, double rd, double rf, double T,
                                        double price) const;
    double ImpliedVolatilityPutTwoRate(double S, double K, double rd, double rf, double T,
                                       double price) const;
    // 1 when computed; 0 with out untouched when an input is not above 0 or not finite.
    int TwoRateCallPriceAndGreeks(double S, double K, double rd, double rf, double T, double sigma,
                                  GreekValues& out) const;
    int TwoRatePutPriceAndGreeks(double S, double K, double rd, double rf, double T, double sigma,
                                 GreekValues& out) const;
    // Years of 365 days from date1 to date2 (DDMMMYYYY texts); 0 when a text is not a date.
    double YearsBetweenDates(QByteArrayView date1, QByteArrayView date2) const;
    // The time an option is priced over, for its implied volatility and its greeks alike: on
    // its expiry day (0 years left) it still has one day, 1/365, to run; any other time as it
    // is.
    double OptionPricingYears(double yearsToExpiry) const;
    // Newton iteration with restarts, for the market watch: rate in percent, strike in 1e-7.
    // 0 when none is found, and for a price of 0, S, the strike or T not above 0, or an input
    // that is not finite.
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
    // A price that is not a finite number, or of 1e11 or more either way (its units pass the
    // 64-bit range), is returned as it is.
    double RoundToTick(double price, qint32 tick) const;
    // |value + 0.5 / 10^n| cut to n decimals (as printed with six decimals), never negative; a
    // value that already has no digits past the n-th decimal in a double is returned as
    // |value|, one that is not a number as it is.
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
    // A date text is DDMMMYYYY with any day from 1 to 31 in every month (30FEB is a coupon
    // date); one that cannot be read gives 0. The coupon operations below read dates alike.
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

    // --- contract lookup maps, contract keys ---
    // The maps are filled from the local database's contract records at logon completion, on
    // the main thread (CGlobalHandlerDB::BuildContractMaps and the operations beside it); keys
    // of contracts that have gone keep their old values. A symbol is looked up by its first 10
    // characters without trailing blanks; for a symbol shared by several contracts the entry
    // made last wins. Missing keys give decimals 7, multiplier 1000 and an empty expiry text.
    // Entries of one contract: its price decimals, its parameters, its expiry text, its key.
    void AddContractDecimals(std::int32_t token, QByteArrayView symbol, std::int16_t decimals);
    void AddContractParams(std::int32_t token, QByteArrayView symbol, const ContractParams& params);
    // A contract's decimals and parameters as AddContractDecimals and AddContractParams enter
    // them, by token and by symbol apart.
    void AddTokenEntries(std::int32_t token, const ContractParams& params);
    void AddSymbolEntries(QByteArrayView symbol, const ContractParams& params);
    void AddSymbolExpiryText(QByteArrayView symbol, const QByteArray& expiry);
    void AddContractKey(const QByteArray& key, std::int32_t token);
    std::int16_t GetTokenDecimals(std::int32_t token) const;
    std::int16_t GetSymbolDecimals(QByteArrayView symbol) const;
    void GetSymbolContractParams(QByteArrayView symbol, ContractParams& out) const;
    QByteArray GetSymbolExpiryText(QByteArrayView symbol) const;
    // As many "0" as the symbol's decimals in the parameters map.
    QByteArray GetDecimalZeros(QByteArrayView symbol) const;
    // Two edit controls: the expiry edit gets the expiry text of the symbol edit's symbol (0),
    // or the date placeholder when none is known (-1). -1 and nothing written otherwise.
    int FillExpiryFromSymbolEdit(QObject* symbolEdit, QObject* expiryEdit) const;
    // The id of the name in the instrument map; -1 when absent.
    std::int16_t LookupInstrumentId(QByteArrayView name) const;
    // instrument + symbol + MMMYYYY of the expiry, then for a strike other than -1 the strike
    // with the symbol's decimals and the option type.
    void MakeContractKey(QByteArray& out, QByteArrayView instrument, QByteArrayView symbol,
                         qint64 expiry, std::int32_t strike, QByteArrayView optionType) const;
    const QHash<QByteArray, std::int32_t>& GetContractKeyMap() const { return m_contractKeyMap; }
    // Emptied before the master files are loaded again: the map is built anew from them.
    void ClearContractKeyMap() { m_contractKeyMap.clear(); }
    // Cuts the text's trailing blanks in place; out: its last seven characters.
    void LastSevenChars(QByteArray& out, char* text) const;

    // --- prices of host order messages ---
    // A host price (a limit or trigger price, a price difference) as the records keep it:
    // negated for a buy. The one price without a negative, -2^31, is kept as the largest price
    // and told in the application log.
    int32_t SignedPrice(int32_t price, bool buy) const;

    // --- market-watch registry, delimited fields, rectangles, broadcast streams ---
    int AddMarketWatch(const QString& name, int rows);
    int FindMarketWatch(int id) const;
    int GetMarketWatchName(int id, QString& name) const;
    int RenameMarketWatch(int id, const QString& name);
    int GetMarketWatchRows(int id) const;
    int UpdateMarketWatch(int id, int rows);
    int CountMarketWatches() const;
    int GetMarketWatchIds(std::vector<std::uint32_t>& ids) const;
    int GetClosedMarketWatchIds(std::vector<std::uint32_t>& ids,
                                const MarketWatchRegistry& registry) const;
    int NextMarketWatchId() const;
    int FirstFreeMarketWatch() const;
    int GetSelectedContract(ContractDescriptor& out) const;

    // Field n (from 0) of a text whose fields each end with the delimiter.
    int GetToken(int n, const QString& text, QString& out, const QString& delim) const;
    // "left,top,right,bottom" into a rectangle whose width is right - left and height
    // bottom - top; 1 when it is not empty.
    int ParseRect(const QString& text, QRect& rect) const;
    // Mode 0: market -> broadcast stream number; mode 1: stream number -> market; else -1.
    int GetBroadcastStream(int value, int mode) const;

    // The market-watch registry and the selected contract that the operations above keep:
    // written and read on the GUI thread (the registry also by the market-watch store window
    // while the GUI thread waits for it).
    MarketWatchRegistry m_MarketWatchRegistry;
    ContractDescriptor m_SelectedContract{};
    // The broadcast stream number of each market: the network windows store the ones they use
    // on their threads while any thread maps them: atomic.
    std::atomic<int> m_nBcastStream[2] = {4, 6};

    // The first X.25 address text of a broadcast channel (2 for market 0, 3 for market 1) in the
    // network profile of the default market's configuration, which the shell holds; installed
    // at start-up. Unset means no address is configured.
    std::function<QString(int channel)> m_fnChannelX25Address;

    // --- list export lines and message field texts (GlobalHandlerLines.cpp) ---
    // The rows first to last and columns first to last of a list's model (its horizontal
    // header gives the column titles and alignments) as aligned text lines in out: with header
    // a centred line of the titles first, columns joined by the separator; each column as wide
    // as its longest item (and title, with header), padded by its title's alignment (useFormat)
    // or centred. The last row and column are cut to the list's; clear empties out first.
    struct ListExportRequest {
        const QAbstractItemModel* list = nullptr;
        QStringList* out = nullptr;
        int firstRow = 0;
        int firstColumn = 0;
        int lastRow = 0;
        int lastColumn = 0;
        bool header = false;
        bool clear = false;
        QString separator;
        bool useFormat = false;
    };
    // 1; 0 when the first row or column is negative (nothing is added then).
    int ExportListRows(const ListExportRequest& request) const;
    // The length of the longest item text of a column (0 for an empty list).
    int MaxColumnTextWidth(const QAbstractItemModel* list, int column) const;
    // Append a field of a host message, still in wire order, to text: a 16-bit number ("%d"),
    // a 32-bit number ("%ld"), an IEEE double ("%.0f"), each followed by two blanks; a 32-bit
    // quantity as FormatQuantity prints it without its leading blanks, one blank before it
    // unless noBlank, and at most 10 less those leading blanks characters of it.
    void AppendWireShort(const void* field, QByteArray& text) const;
    void AppendWireLong(const void* field, QByteArray& text) const;
    void AppendWireDouble(const void* field, QByteArray& text) const;
    void AppendWireQuantity(const void* field, QByteArray& text, bool noBlank) const;
    // Makes the text end with exactly n blanks.
    void SetTrailingBlanks(QByteArray& text, int n) const;
    // The instrument (first 6 bytes) and symbol (next 10) of a 16-byte field, each up to its
    // first blank or NUL, joined by a blank and padded with blanks to 17 characters.
    void FormatInstrumentSymbol(const char* field, QByteArray& out) const;

    // --- data folders, registry key paths, operating-system check ---
    // A data folder, database folder or registry key path of a market by kind (DataPaths.h);
    // an unknown kind gives the data drive's root. Only kind 12 of market 0 (no market name)
    // ends with a separator.
    QString GetPath(int market, int kind) const;
    // The database folder of a market, on the backup drive (BackUPDrive, "A" when missing) or
    // the data drive, for its user when perUser, followed by subPath.
    QString GetDBFolderPath(int market, const QString& subPath, bool perUser, bool backup) const;
    // The market-form user key path: ...\User Settings\<market name>\<user>.
    QString GetUserKeyPath(int market, const QString& user) const;
    // Makes the data folders of the logon market's user; 1 when all exist afterwards.
    int CreateUserDataFolders() const;
    // Records the system's version class in the OsVer file of the logon market; answers 1.
    int CheckOsChange() const;
    // "Color_<user id>_<market name>" of the current market.
    QString GetColorSchemeName() const;

    // --- the local database's folders ---
    // The name of a user's database and of its folders: "User" and the whole user id.
    static QString UserDatabaseName(std::int32_t user);
    // D:\ZOVACDDB-PLW\User<id>: the folder of the market user's database (where the engine
    // finds the database of that name).
    QString GetUserDatabaseFolder(int market) const;
    // Makes the market user's database folder and fills a new (or empty) one from the template
    // of an individual database in the INITIAL folder, keeping files already there. 2 made and
    // filled, 1 there already with content, 0 not there afterwards (after a warning box whose
    // whole text is the folder that could not be made).
    int CreateIndividualDatabase(int market) const;
    // Deletes a folder with everything in it; a file that cannot be deleted stops the deletion
    // of its folder, which stays with what is left.
    void DeleteFolderTree(const QString& path) const;

    // --- usable windows, the option chain's tests ---
    // A window is usable when its pointer is that of a live message target; the pointer is
    // looked up, never followed, so the stale pointer of a deleted window is not usable.
    bool IsValidWindow(const win::CMsgTarget* window) const;
    // The option chain's tests of values (those of contract records: CGlobalHandlerDB).
    // --- text lists and text files (GlobalHandlerTextLists.cpp) ---
    // The texts before each "," in list (two adjacent commas give an empty element), then what
    // follows the last comma when it is not empty; an empty text gives an empty list.
    void SplitByCommas(QByteArrayView text, QList<QByteArray>& list) const;
    // As SplitByCommas, but the remainder after the last comma is always added, without its
    // line feeds (a line ending in a comma gives a final empty element); nothing for an empty
    // text.
    void SplitByCommasToLine(QByteArrayView text, QList<QByteArray>& list) const;
    // The elements joined with "," (empty for an empty list).
    QByteArray JoinWithCommas(const QList<QByteArray>& list) const;
    // The lines of a text file, each with its line feed; a file that ends with a line feed
    // gives a last empty element. 1 read; 0 when the file cannot be opened (list unchanged).
    int ReadFileLines(const QString& path, QList<QByteArray>& list) const;
    // Replaces the file whole (through a temporary file) with the elements one after the other,
    // in text mode (they carry their own line feeds). 1 when every element was written; 0 when
    // the file cannot be written, which leaves it as it was, or when the list is empty (the
    // file is then left empty).
    int WriteFileLines(const QString& path, const QList<QByteArray>& list) const;
    // The next line of an open text file with its line feed (empty at the file's end). 1; 0 on
    // a read error.
    int ReadLine(zfs::TextFile& file, QByteArray& text) const;

    bool IsTextOne(QByteArrayView text) const; // the text is "1"
    bool IsThree(int value) const;
    bool IsNotZeroChar(char c) const;
    // Host time of 00:00 of today's exchange date; 1, or 0 when the date cannot be formed.
    int GetTodayHostDate(qint64& out) const;
    // Start is set, start <= today, and end is unset or today < end.
    bool IsTodayInWindow(qint64 start, qint64 end) const;
    int ReturnZero() const { return 0; }

private:
    // Lookup maps, filled at logon completion on the main thread and read afterwards.
    QHash<QByteArray, std::int32_t> m_contractKeyMap; // contract key text -> token
    // Send invitations of market 0 and 1; written by the TCP link's thread, used up by posting
    // threads: atomic.
    std::atomic<int16_t> m_invitationCounts[2] = {0, 0};
    // The interactive network windows: entered by their threads, read by any sender: atomic.
    std::atomic<win::CMsgTarget*> m_interactiveWindows[2] = {nullptr, nullptr};
    QHash<std::int32_t, std::int16_t> m_tokenDecimals; // token -> price decimals
    QHash<QByteArray, std::int16_t> m_symbolDecimals;  // symbol -> price decimals
    QHash<std::int32_t, ContractParams> m_tokenParams; // token -> parameters
    QHash<QByteArray, ContractParams> m_symbolParams;  // symbol -> parameters
    QHash<QByteArray, QByteArray> m_symbolExpiryTexts; // symbol -> expiry "DDMMMYYYY"
    QHash<QString, int> m_bookTypeMap; // book-type name -> code; filled at construction only
    int m_nFileNames = 0;
    QList<QByteArray> m_fileNames[FileNameTableCount]; // constant after construction
};

extern CGlobalHandler& gHandler;
