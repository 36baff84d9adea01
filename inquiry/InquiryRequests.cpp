/*
 * Turns contract criteria into host requests and into local contract tokens; sending is left to
 * the caller. Each request starts zeroed, gets its header, and then has its body numbers swapped
 * to big-endian, so fields not set go out as zero. StrikeUnits serves both the spread request and
 * the token lookup, which keeps their strikes in the same units and with the same -1 for none.
 */
#include "inquiry/InquiryRequests.h"

#include "localdb/LocalDB.h"
#include "protocol/FieldText.h"
#include "protocol/TransCodes.h"
#include "services/GlobalHandler.h"
#include "services/GlobalHandlerCodes.h"

#include <QtEndian>

#include <cstring>
#include <limits>

namespace {

// A header of a request: its code, its length and the symbol's first two characters.
MessageHeader Header(int16_t code, size_t length, const char* symbol = nullptr) {
    MessageHeader h{};
    h.transCode = code;
    h.length = int16_t(length);
    // The two characters carry no NUL. A one-letter symbol leaves the second byte zero, and
    // strnlen keeps the copy from reading beyond the symbol's end.
    if (symbol) std::memcpy(h.twoChars, symbol, strnlen(symbol, 2));
    return h;
}

// A text copied without its NUL into a blank-filled field.
template <size_t N, size_t M> void Blanked(char (&to)[N], const char (&from)[M]) {
    std::memset(to, ' ', N);
    // A text longer than the field is cut at N; a shorter one keeps the blanks after it, so "ABC"
    // in a field of six ends in three blanks.
    std::memcpy(to, from, std::min(N, strnlen(from, M)));
}

} // namespace

namespace InquiryRequests {

bool StrikeUnits(const char (&text)[12], int32_t* strike) {
    const size_t n = strnlen(text, sizeof text);
    QByteArray digits(text, qsizetype(n));
    // Must come before the scaling, which would turn the marker for "no strike" into -10000000.
    if (digits == "-1") {
        *strike = -1;
        return true;
    }
    if (!gHandler.ToImpliedDecimalText(digits)) return false;
    bool ok = false;
    const qlonglong value = digits.toLongLong(&ok);
    // The 32-bit range ends at 2147483647, a strike of 214.7483647, so "215" is refused. On
    // refusal the caller's strike is left unwritten.
    if (!ok || value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<int32_t>::max())
        return false;
    *strike = int32_t(value);
    return true;
}

int16_t BookTypeCode(const char* text) {
    static constexpr struct {
        const char* name;
        int16_t code;
    } kCodes[] = {{"Regular Lot", BookType::RegularLot},
                  {"Special Terms", BookType::SpecialTerms},
                  {"Odd Lot", BookType::OddLot},
                  {"Retail Debt", BookType::RetailDebt},
                  {"Auction", BookType::Auction}};
    // The match is exact, including case and blanks, and the text must end in a NUL.
    for (const auto& c : kCodes)
        if (std::strcmp(text, c.name) == 0) return c.code;
    return 0;
}

MbpRequest MarketByPrice(const MbpRequest& key, const ContractCriteria& criteria) {
    MbpRequest r{};
    r.header = Header(TransCode::MarketByPrice, sizeof r, criteria.symbol);
    // The key's numbers are expected in local order and its header is ignored. Passing an already
    // built request as the key would swap its numbers back.
    r.token = qToBigEndian(key.token);
    r.bookType = qToBigEndian(key.bookType);
    r.auctionNumber = qToBigEndian(key.auctionNumber);
    return r;
}

MboRequest MarketByOrder(const MbpRequest& key, const ContractCriteria& criteria) {
    MboRequest r{};
    r.header = Header(TransCode::MarketByOrder, sizeof r, criteria.symbol);
    r.token = qToBigEndian(key.token);
    r.bookType = qToBigEndian(key.bookType);
    r.auctionNumber = qToBigEndian(key.auctionNumber);
    return r;
}

MktInqRequest MarketInquiry(const ContractCriteria& criteria) {
    MktInqRequest r{};
    r.header = Header(TransCode::MarketInquiry, sizeof r, criteria.symbol);
    // Only the first letter of the market type decides the book type here; the criteria's
    // book-type text plays no part.
    const char letter[2] = {criteria.marketType[0], '\0'};
    r.token = qToBigEndian(criteria.token);
    r.bookType = qToBigEndian(int16_t(gHandler.MarketTypeToBookType(QString::fromLatin1(letter))));
    return r;
}

bool SpreadMarketByPrice(const ContractCriteria legs[2], int32_t userId, SpreadMbpRequest* out) {
    SpreadMbpRequest r{};
    r.header = Header(TransCode::SpreadMarketByPrice, sizeof r);
    r.userId = qToBigEndian(userId);
    for (int i = 0; i < 2; ++i) {
        const ContractCriteria& c = legs[i];
        SpreadMbpRequestLeg& leg = r.legs[i];
        int32_t strike = 0;
        // A bad strike in either leg ends the build before `out` is written, so the caller never
        // sees a half-filled request.
        if (!StrikeUnits(c.strike, &strike)) return false;
        leg.token = qToBigEndian(c.token);
        Blanked(leg.instrument, c.instrumentName);
        Blanked(leg.symbol, c.symbol);
        // One byte longer than the field, so that an expiry filling it completely still ends in a
        // NUL.
        char expiry[sizeof c.expiry + 1] = {};
        std::memcpy(expiry, c.expiry, sizeof c.expiry);
        const qint64 hostDate = gHandler.DateTimeToHostTime(nullptr, expiry, nullptr, nullptr);
        leg.expiry = qToBigEndian(int32_t(gHandler.ToExpiryTime(hostDate)));
        leg.strike = qToBigEndian(strike);
        // The strike decides here: without one, the leg goes out as "XX" whatever option type the
        // criteria hold.
        if (strike == -1)
            std::memcpy(leg.optionType, "XX", 2);
        else
            Blanked(leg.optionType, c.optionType);
        std::memcpy(leg.xx, "XX", 2);
    }
    *out = r;
    return true;
}

int32_t LegToken(const ContractCriteria& leg) {
    constexpr int16_t kAnyLevel = 99;
    ContractKey key{};
    SetFieldText(key.instrumentName, FieldText(leg.instrumentName));
    SetFieldText(key.symbol, FieldText(leg.symbol));
    SetFieldText(key.series, FieldText(leg.series));
    const QByteArrayView option = FieldText(leg.optionType);
    // An empty option type is looked up as "XX", unlike the spread request, where the strike makes
    // that choice.
    SetFieldText(key.optionType, option.isEmpty() ? QByteArrayView("XX") : option);
    key.expiryDate = int32_t(gHandler.ToExpiryTime(gHandler.DateTimeToHostTime(
        nullptr, FieldText(leg.expiry).toByteArray().constData(), nullptr, nullptr)));
    // An unreadable strike gives the same -1 as an unknown contract or a missing database, so
    // callers cannot tell these apart.
    if (!StrikeUnits(leg.strike, &key.strikePrice)) return -1;
    key.caLevel = kAnyLevel;
    ContractRecord record{};
    if (!gLocalDB || gLocalDB->GetSecRecordByDescriptor(key, &record, -1) != 0) return -1;
    return record.token;
}

} // namespace InquiryRequests
