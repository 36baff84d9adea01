#pragma once

// The snap quote's exchange with the host and its one-row picture, without the widget: the
// request 1120 in the layout of the contract's market, the reply 1121 read within its length in
// either market's layout (or its error text), and the texts of the quote's 14 cells.

#include "services/ContractCriteria.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstdint>

namespace SnapQuote {

inline constexpr int kColumns = 14;
inline constexpr int kValueDateColumn = 5;
inline constexpr int16_t kSuspended = 3;
inline constexpr int kCdRequestLength = 46;
inline constexpr int kCmRequestLength = 44;
inline constexpr int kErrorTextLength = 81;
inline constexpr const char* kSuspendedText = "SUSPENDED";

// The values of one quote, in local order.
struct Quote {
    int16_t status = -1;
    char marker = ' '; // '#' or blank
    char trend = ' ';  // '+', '-' or blank
    int32_t valueDate = 0;
    int64_t buyPrice = 0;
    int64_t sellPrice = 0;
    int32_t buyQuantity = 0;
    int32_t sellQuantity = 0;
    int32_t lastTradePrice = 0;
    int32_t openInterest = -1;
};

// Currency derivatives: instrument ids above 100.
inline bool IsDerivatives(int instrumentId) {
    return instrumentId > 100;
}

// Request 1120: 46 bytes for currency derivatives (int32 token), 44 for the capital market
// (the token's low 16 bits); bytes 8 and 9 of the header carry the symbol's first two characters.
QByteArray Request(const ContractCriteria& criteria, bool derivatives);

enum class ReplyKind {
    Ignored,  // another code, an unknown market, or shorter than its layout
    Rejected, // the host's error text is in the out text
    Taken,    // the quote's values were read
};
// A 1121 from market index 0 (capital market) or 1 (currency derivatives), read within its
// length. The value date is left as it was.
ReplyKind ReadReply(QByteArrayView message, int market, Quote* quote, QString* error);

// The transaction code of a message (its header in local order), and the contract token a 1121 of
// the market carries: its first body field, 16 bits wide in the capital market's layout. A
// refusal, or a message too short, names no token (CAwaitedReply::kNoKey).
int16_t ReplyCode(QByteArrayView message);
int64_t ReplyToken(QByteArrayView message, int market);

// The host's error text: trailing blanks cut, then one final ".".
QString TrimErrorText(QByteArrayView raw);

// The cell texts of a quote. A suspended contract fills columns 0 to 5 only, column 5 with
// "SUSPENDED"; a quote without an open interest leaves its cell blank.
std::array<QString, kColumns> Cells(const ContractCriteria& criteria, const Quote& quote,
                                    int decimals);
// The column's tool-tip heading; empty for the marker column.
QString Heading(int column, bool suspended);

} // namespace SnapQuote
