/*
 * Decides whether a stored message passes a list of filter criteria. Criteria are alternatives, so
 * one that accepts is enough, while the tests inside one criterion must hold together. Period and
 * market are checked first, then a rule chosen by the criterion's code compares the category, the
 * contract fields and, for some codes, words in the record's text lines. No state is kept between
 * calls.
 */
#include "messages/OfflineFilter.h"

#include "services/GlobalHandler.h"

#include <QByteArrayView>

#include <cstring>

namespace {

// The length stops at the field's width, so a text that fills its array without a NUL is still
// read within bounds. The view points into the field and must not outlive it.
QByteArrayView Text(const char* field, size_t width) {
    return QByteArrayView(field, qsizetype(strnlen(field, width)));
}
template <size_t N> QByteArrayView Text(const char (&field)[N]) {
    return Text(field, N);
}

bool Is(QByteArrayView text, std::initializer_list<const char*> any) {
    for (const char* candidate : any)
        if (text == QByteArrayView(candidate)) return true;
    return false;
}

// Whether one of the record's four lines holds the text.
bool LineHolds(const MessageRecord& record, QByteArrayView text) {
    for (const auto& line : record.lines)
        if (Text(line).contains(text)) return true;
    return false;
}

// The blanks make LineHolds find whole words: " 12 " is not found inside " 123 ".
QByteArray Padded(QByteArrayView word) {
    return ' ' + word.toByteArray() + ' ';
}

bool ContractMatches(const OfflineMsgCriterion& c, const MessageRecord& r) {
    const QByteArrayView instrument = Text(c.instrument);
    const bool all = instrument == "ALL";
    if (!all && instrument != Text(r.instrument)) return false;
    if (!Text(c.symbol).isEmpty() && Text(c.symbol) != Text(r.symbol)) return false;
    if (c.expiry != 0 && c.expiry != r.expiry) return false;
    // Futures: strike and option type say nothing.
    if (!all && gHandler.LookupInstrumentId(instrument) < 1001) return true;
    // Zero means any strike, but the option type has no such blank: only "ALL" accepts every type.
    if (c.strike != 0 && c.strike != r.strike) return false;
    return Text(c.optionType) == "ALL" || Text(c.optionType) == Text(r.optionType);
}

// A trade-like category with its approved and rejected forms, by the criterion's status.
bool TradeCategory(const OfflineMsgCriterion& c, QByteArrayView category, const char* plain,
                   const char* approved, const char* rejected) {
    // For "TRD", status 1 takes just "TAP", 2 just "TRJ", and any other value all three.
    switch (c.tradeStatus) {
    case 1:
        return category == approved;
    case 2:
        return category == rejected;
    default:
        return category == plain || category == approved || category == rejected;
    }
}

bool Accepts(const OfflineMsgCriterion& c, const MessageRecord& r) {
    const QByteArrayView code = Text(c.code);
    const QByteArrayView category = Text(r.category);
    const QByteArrayView participant = Text(c.participant);
    const bool participantShown = participant.isEmpty() || LineHolds(r, Padded(participant));
    if (code == "ALL") return ContractMatches(c, r);
    if (code == "CLI") {
        if (category == "CLI") return ContractMatches(c, r);
        if (!Is(category, {"ORD", "TRD", "SPR", "TMD"})) return false;
        const QByteArrayView account = Text(c.account);
        // Account A12 gives "CLI A12 ", so the account must directly follow the mark; without an
        // account any " CLI " will do.
        const QByteArray word = account.isEmpty() ? Padded("CLI") : "CLI" + Padded(account);
        return LineHolds(r, word) && ContractMatches(c, r);
    }
    if (Is(code, {"ORD", "SPR"}))
        return category == code && participantShown && ContractMatches(c, r);
    if (code == "TRD")
        return TradeCategory(c, category, "TRD", "TAP", "TRJ") && participantShown &&
               ContractMatches(c, r);
    if (code == "PRT")
        return TradeCategory(c, category, "PRT", "CAP", "CRJ") && participantShown &&
               ContractMatches(c, r);
    if (Is(code, {"TMD", "EX", "PL"})) return category == code && ContractMatches(c, r);
    // Both codes select "ORD" records. The participant is searched without blanks here, so part of
    // a longer word matches too.
    if (Is(code, {"ORO", "ORC"}))
        return category == "ORD" && (participant.isEmpty() || LineHolds(r, participant)) &&
               ContractMatches(c, r);
    // Other codes compare the category alone and ignore the contract fields.
    return category == code;
}

} // namespace

bool MatchOfflineMsgFilter(std::span<const OfflineMsgCriterion> criteria,
                           const MessageRecord& record) {
    if (criteria.empty()) return true;
    for (const OfflineMsgCriterion& c : criteria) {
        // Both bounds are inclusive, and a zero bound is open.
        if (c.start != 0 && record.logTime < c.start) continue;
        if (c.end != 0 && record.logTime > c.end) continue;
        if (Text(c.market) != "CD" || record.market != 1) continue;
        if (Accepts(c, record)) return true;
    }
    return false;
}
