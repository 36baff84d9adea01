#pragma once

#include "services/ContractParams.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

struct MessageHeader;

// CGlobalHandler: the one application-wide service object (gHandler). Its operations are
// grouped below by area; each group is implemented in its own GlobalHandler<Area>.cpp.
//
// Text conventions: a "buffer" the operation writes is a QByteArray (single-byte text); a string
// of the user interface is a QString; "char*" texts are NUL-terminated and changed in place.
// Host times are seconds since 1980-01-01 00:00 exchange time, held as 64-bit values.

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
    void MultiplyAndRound(double a, double b, int& out) const;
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
    int HostClockOffset(qint64 hostTime) const;
    // date: {two-digit year, month, day}; time: {hour, minute, second, 0}.
    void SplitHostTime(qint64 hostTime, short& fullYear, short date[3], short time[4]) const;
    void FormatHostDateTime(qint64 hostTime, QByteArray* date, QByteArray* time) const;
    void FormatHostDateTimeEx(qint64 hostTime, QByteArray* date, QByteArray* time,
                              bool spaced) const;
    int FormatHostDate(qint64 hostTime, QByteArray& out) const;
    void FormatHostTime(qint64 hostTime, QByteArray& out) const;
    void FormatClockTime(qint64 unixTime, QByteArray& out) const;
    void FormatCurrentTime(QString& out, const char* format) const;
    // date: {year, month, day}; time: {hour, minute, second}; either may be null.
    qint64 DateTimeToHostTime(short* date, const char* dateText, short* time,
                              const char* timeText) const;
    void MonthNameToNumber(char* text) const;
    qint64 ToExpiryTime(qint64 hostDate) const;
    double YearsToExpiry(const char* dateText) const;
    int ValidateDateText(const char* text, QByteArray& out, bool strict) const;
    int ValidateTimeText(const char* text, QByteArray& out) const;

    // --- prices and numbers ---
    void FormatPrice(double value, QByteArray& out, int decimals, short kind) const;
    void FormatPriceInt(int value, QByteArray& out, int decimals, short kind) const;
    void FormatPriceShort(double value, QByteArray& out) const;
    void FormatLong9(double value, QByteArray& out) const;
    void FormatQuantity(int value, QByteArray& out) const;
    void ToImpliedDecimalText(QByteArray& text) const;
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

    // --- treasury-bill futures and bond arithmetic ---

    // --- spread and cross-currency quotes ---

private:
    // Lookup maps, filled at logon completion on the main thread and read afterwards.
    QHash<QByteArray, std::int32_t> m_contractKeyMap;  // contract key text -> token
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
