/*
 * Translates between a contract's criteria, the bytes exchanged with the host and the texts of the
 * quote row. Request builds the question; ReplyCode and ReplyToken let the caller match an answer
 * to it before ReadReply fills a Quote, and Cells turns that Quote into one text per column. The
 * two markets use different layouts, so the market must be passed in correctly: it cannot be read
 * from the message here. The functions keep no state between calls.
 */
#include "quotes/SnapQuoteData.h"

#include "protocol/FieldText.h"
#include "protocol/MessageHeader.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "services/AwaitedReply.h"
#include "services/GlobalHandler.h"

#include <cstring>

namespace SnapQuote {

namespace {

constexpr int kCapitalMarket = 0, kDerivatives = 1;
// Bits of the reply's flag byte, tested in ReadReply.
constexpr uint8_t kRiseBit = 0x80, kFallBit = 0x40, kMarkerBit = 0x20;
// Prices travel as whole numbers of this unit: 882500000 is 88.25.
constexpr double kSnapQuoteDataPriceUnit = 1e-7;

// Offsets of the reply's fields in the two layouts.
struct ReplyLayout {
    // Offsets count from the start of the message, header included. The error text lies over some
    // of the numbers, so the header's error code decides which of the two may be read.
    int status, flag, buyQuantity, buyPrice, sellQuantity, sellPrice, lastTradePrice;
    int openInterest; // -1: none
    int errorText;
    int length; // what the numbers need
};
// The token at offset 40 takes four bytes here and two in kCm, and the fields up to the last trade
// price lie two bytes later accordingly. The open interest at 74 ends at 78, the length required.
constexpr ReplyLayout kCd{46, 48, 50, 54, 58, 62, 66, 74, 54, 78};
constexpr ReplyLayout kCm{44, 46, 48, 52, 56, 60, 64, -1, 52, 72};

constexpr const char* kSnapQuoteDataHeadings[kColumns] = {"Instrument Name",
                                                          "Symbol",
                                                          "Expiry Date",
                                                          "Strike Price",
                                                          "Option Type",
                                                          "Value Date",
                                                          "",
                                                          "Buy Volume",
                                                          "Buy Price",
                                                          "Sell Price",
                                                          "Sell Volume",
                                                          "Last Trade Price",
                                                          "LastTradeMoreLess Indicator",
                                                          "Open Interest"};

// The cast brings back the sign: 0xFFFFFFFF reads as -1.
int32_t I32(const uint8_t* p, int at) {
    return int32_t(Wire::GetU32(p + at));
}

// With 4 decimals, 882500000 becomes "88.2500".
QString SnapQuoteDataPrice(int64_t units, int decimals) {
    return QString::number(double(units) * kSnapQuoteDataPriceUnit, 'f', decimals);
}

} // namespace

// The header goes in local order, as every request posted to the link; the link converts it.
QByteArray Request(const ContractCriteria& c, bool derivatives) {
    const int length = derivatives ? kCdRequestLength : kCmRequestLength;
    // The zero fill covers the bytes that no line below sets.
    QByteArray bytes(length, '\0');
    auto* p = reinterpret_cast<uint8_t*>(bytes.data());
    MessageHeader h{};
    h.transCode = TransCode::SnapQuote;
    h.length = int16_t(length);
    // Copies at most two characters and stops at the end of a shorter symbol; the rest of the
    // field stays zero.
    std::memcpy(h.twoChars, c.symbol, strnlen(c.symbol, 2));
    std::memcpy(p, &h, sizeof h);
    // The lookup takes text, so the first letter of the market type is given its own terminator.
    const char letter[2] = {c.marketType[0], '\0'};
    const uint16_t marketType = gHandler.MarketTypeFromText(QString::fromLatin1(letter));
    // The token's width moves the market type behind it: to 44 after four bytes, to 42 after two.
    if (derivatives) {
        Wire::PutU32(p + 40, uint32_t(c.token));
        Wire::PutU16(p + 44, marketType);
    } else {
        Wire::PutU16(p + 40, uint16_t(c.token));
        Wire::PutU16(p + 42, marketType);
    }
    return bytes;
}

int16_t ReplyCode(QByteArrayView message) {
    // Too short for a header gives 0, so the message cannot be read beyond its end.
    if (message.size() < qsizetype(sizeof(MessageHeader))) return 0;
    MessageHeader header{};
    std::memcpy(&header, message.data(), sizeof header);
    return header.transCode;
}

int64_t ReplyToken(QByteArrayView message, int market) {
    constexpr int kTokenAt = 40;
    const auto* p = reinterpret_cast<const uint8_t*>(message.data());
    // The width must match the layout that Request and ReadReply use for the same market.
    const int width = market == kDerivatives ? 4 : 2;
    if (message.size() < kTokenAt + width) return CAwaitedReply::kNoKey;
    MessageHeader header{};
    std::memcpy(&header, p, sizeof header);
    // A refusal is not searched for a token: it gives kNoKey, as does a message that ends before
    // the token does.
    if (header.errorCode != 0) return CAwaitedReply::kNoKey;
    // The short token is read unsigned, so 0xFFFF is 65535 and not -1.
    return width == 4 ? int64_t(I32(p, kTokenAt)) : int64_t(Wire::GetU16(p + kTokenAt));
}

QString TrimErrorText(QByteArrayView raw) {
    QByteArray text = FieldText(raw.data(), size_t(raw.size())).toByteArray();
    // The padding has to go first, or the full stop would not be at the end. One stop is removed:
    // "Not allowed.  " becomes "Not allowed", while "Wait.." keeps one.
    while (text.endsWith(' '))
        text.chop(1);
    if (text.endsWith('.')) text.chop(1);
    return QString::fromLatin1(text);
}

ReplyKind ReadReply(QByteArrayView message, int market, Quote* quote, QString* error) {
    if (market != kCapitalMarket && market != kDerivatives) return ReplyKind::Ignored;
    if (message.size() < qsizetype(sizeof(MessageHeader))) return ReplyKind::Ignored;
    const auto* p = reinterpret_cast<const uint8_t*>(message.data());
    // The link hands the header on in local order and the body as sent.
    MessageHeader header{};
    std::memcpy(&header, p, sizeof header);
    if (header.transCode != TransCode::SnapQuoteReply) return ReplyKind::Ignored;
    const ReplyLayout& l = market == kDerivatives ? kCd : kCm;
    // Tested before the length, because a refusal need not be long enough for the numbers. The
    // quote is left alone.
    if (header.errorCode != 0) {
        // Start and length are both cut to what arrived. For a derivatives message of 60 bytes the
        // text starts at 54 and has 6 bytes; with 50 bytes it is empty, not out of range.
        const qsizetype available = std::max<qsizetype>(0, message.size() - l.errorText);
        *error = TrimErrorText(message.sliced(std::min<qsizetype>(l.errorText, message.size()),
                                              std::min<qsizetype>(kErrorTextLength, available)));
        return ReplyKind::Rejected;
    }
    // Checked before the first write, so a short message leaves the quote as it was.
    if (message.size() < l.length) return ReplyKind::Ignored;
    const uint8_t flag = p[l.flag];
    quote->status = Wire::GetI16(p + l.status);
    // Rise is tested first and wins if both bits are set. A flag of 0xA0 gives '+' here and '#' as
    // the marker.
    quote->trend = flag & kRiseBit ? '+' : flag & kFallBit ? '-' : ' ';
    quote->marker = flag & kMarkerBit ? '#' : ' ';
    quote->buyQuantity = I32(p, l.buyQuantity);
    quote->buyPrice = I32(p, l.buyPrice);
    quote->sellQuantity = I32(p, l.sellQuantity);
    quote->sellPrice = I32(p, l.sellPrice);
    quote->lastTradePrice = I32(p, l.lastTradePrice);
    // The capital market has no such field, so the old value stays in the quote, as does the value
    // date in both markets; the caller deals with these.
    if (l.openInterest >= 0) quote->openInterest = I32(p, l.openInterest);
    return ReplyKind::Taken;
}

std::array<QString, kColumns> Cells(const ContractCriteria& c, const Quote& q, int decimals) {
    std::array<QString, kColumns> cells;
    const QString expiry = FieldString(c.expiry);
    const QString strike = FieldString(c.strike);
    const QString option = FieldString(c.optionType);
    cells[0] = FieldString(c.instrumentName);
    cells[1] = FieldString(c.symbol);
    // The criteria use "-1" for no expiry or strike and "XX" for no option type; the row shows
    // these as empty cells.
    cells[2] = expiry.compare(QLatin1String("-1"), Qt::CaseInsensitive) == 0 ? QString() : expiry;
    cells[3] = strike == QLatin1String("-1") ? QString() : strike;
    cells[4] = option.compare(QLatin1String("XX"), Qt::CaseInsensitive) == 0 ? QString() : option;
    // A suspended contract gets its description and the status text; the cells after it stay
    // empty.
    if (q.status == kSuspended) {
        cells[kValueDateColumn] = QString::fromLatin1(kSuspendedText);
        return cells;
    }
    QByteArray date;
    gHandler.FormatHostDate(q.valueDate, date);
    cells[5] = QString::fromLatin1(date);
    cells[6] = QString(QLatin1Char(q.marker));
    cells[7] = QString::number(q.buyQuantity);
    cells[8] = SnapQuoteDataPrice(q.buyPrice, decimals);
    cells[9] = SnapQuoteDataPrice(q.sellPrice, decimals);
    cells[10] = QString::number(q.sellQuantity);
    cells[11] = SnapQuoteDataPrice(q.lastTradePrice, decimals);
    cells[12] = QString(QLatin1Char(q.trend));
    // A negative value means none, while an open interest of 0 is shown as "0".
    cells[13] = q.openInterest < 0 ? QString() : QString::number(q.openInterest);
    return cells;
}

QString Heading(int column, bool suspended) {
    // The value date column changes its heading because Cells puts the status text there. A column
    // outside the table gives an empty text.
    if (column == kValueDateColumn && suspended) return QStringLiteral("Security Status");
    return column >= 0 && column < kColumns ? QString::fromLatin1(kSnapQuoteDataHeadings[column])
                                            : QString();
}

} // namespace SnapQuote
