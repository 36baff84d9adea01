// Contract lookup maps and contract keys: what the windows look up of the contracts once the
// local database's records have filled the maps (CGlobalHandlerDB::BuildContractMaps).

#include "protocol/FieldText.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/GlobalHandler.h"
#include "services/InstrumentIdMap.h"

#include <QObject>
#include <QVariant>

#include <algorithm>

namespace {

// Fills and reads the maps that give a contract's decimals, multiplier and expiry text by token or
// by symbol, and builds contract key texts. The Add methods have to run before the lookups, which
// otherwise answer with defaults or empty texts. Symbol maps are filled and read through
// SymbolKey, so both sides agree on one form of a symbol. Decimals are held apart from the full
// parameters, and an Add method may fill one kind of map or both.
constexpr qsizetype kSymbolKeyLength = 10;
// A strike of this value makes MakeContractKey leave out the strike and the option type.
constexpr int32_t kFutureStrike = -1;

// The key of a symbol in the symbol maps.
QByteArray SymbolKey(QByteArrayView symbol) {
    // Takes at most ten bytes and drops the blanks at the end, so a padded field and a plain "ABC"
    // meet under the same key. The minimum is needed because first() must not be asked for more
    // bytes than there are.
    return TrimmedRight(symbol.first(std::min(symbol.size(), kSymbolKeyLength))).toByteArray();
}

} // namespace

// --- lookup maps ---

void CGlobalHandler::AddContractDecimals(std::int32_t token, QByteArrayView symbol,
                                         std::int16_t decimals) {
    m_tokenDecimals.insert(token, decimals);
    m_symbolDecimals.insert(SymbolKey(symbol), decimals);
}

void CGlobalHandler::AddContractParams(std::int32_t token, QByteArrayView symbol,
                                       const ContractParams& params) {
    // Only the parameter maps are filled here: GetTokenDecimals and GetSymbolDecimals do not see
    // these decimals, unlike those given to AddTokenEntries or AddSymbolEntries.
    m_tokenParams.insert(token, params);
    m_symbolParams.insert(SymbolKey(symbol), params);
}

void CGlobalHandler::AddTokenEntries(std::int32_t token, const ContractParams& params) {
    m_tokenDecimals.insert(token, std::int16_t(params.decimals));
    m_tokenParams.insert(token, params);
}

void CGlobalHandler::AddSymbolEntries(QByteArrayView symbol, const ContractParams& params) {
    const QByteArray key = SymbolKey(symbol);
    m_symbolDecimals.insert(key, std::int16_t(params.decimals));
    m_symbolParams.insert(key, params);
}

void CGlobalHandler::AddSymbolExpiryText(QByteArrayView symbol, const QByteArray& expiry) {
    m_symbolExpiryTexts.insert(SymbolKey(symbol), expiry);
}

void CGlobalHandler::AddContractKey(const QByteArray& key, std::int32_t token) {
    // An empty key is dropped, so contracts without a key do not overwrite one another under it.
    if (!key.isEmpty()) m_contractKeyMap.insert(key, token);
}

std::int16_t CGlobalHandler::GetTokenDecimals(std::int32_t token) const {
    if (token <= 0) return kDefaultPriceDecimals;
    return m_tokenDecimals.value(token, kDefaultPriceDecimals);
}

std::int16_t CGlobalHandler::GetSymbolDecimals(QByteArrayView symbol) const {
    return m_symbolDecimals.value(SymbolKey(symbol), kDefaultPriceDecimals);
}

void CGlobalHandler::GetSymbolContractParams(QByteArrayView symbol, ContractParams& out) const {
    // Defaults are written first and stay when the symbol is unknown; a found entry replaces the
    // whole structure.
    out.multiplier = kDefaultMultiplier;
    out.decimals = kDefaultPriceDecimals;
    const auto it = m_symbolParams.constFind(SymbolKey(symbol));
    if (it != m_symbolParams.constEnd()) out = *it;
}

QByteArray CGlobalHandler::GetSymbolExpiryText(QByteArrayView symbol) const {
    const QByteArray key = SymbolKey(symbol);
    // A blank symbol is refused here, since AddSymbolExpiryText may have stored a text under the
    // empty key.
    return key.isEmpty() ? QByteArray() : m_symbolExpiryTexts.value(key);
}

QByteArray CGlobalHandler::GetDecimalZeros(QByteArrayView symbol) const {
    ContractParams params;
    GetSymbolContractParams(symbol, params);
    // Two decimals give "00"; a negative count is raised to 0 and gives an empty text.
    return QByteArray(std::max(params.decimals, 0), '0');
}

int CGlobalHandler::FillExpiryFromSymbolEdit(QObject* symbolEdit, QObject* expiryEdit) const {
    const auto isEdit = [](const QObject* o) { return o && o->inherits("QLineEdit"); };
    // With a missing object or one that is no line edit, neither field is touched. The same -1 is
    // returned after the placeholder has been written.
    if (!isEdit(symbolEdit) || !isEdit(expiryEdit)) return -1;
    const QByteArray expiry =
        GetSymbolExpiryText(symbolEdit->property("text").toString().toLatin1());
    if (!expiry.isEmpty()) {
        expiryEdit->setProperty("text", QString::fromLatin1(expiry));
        return 0;
    }
    expiryEdit->setProperty("text", StringTable::LoadString(IDS_DATE_PLACEHOLDER));
    return -1;
}

std::int16_t CGlobalHandler::LookupInstrumentId(QByteArrayView name) const {
    return gInstrumentIdMap().Lookup(name);
}

// --- contract keys ---

void CGlobalHandler::MakeContractKey(QByteArray& out, QByteArrayView instrument,
                                     QByteArrayView symbol, qint64 expiry, std::int32_t strike,
                                     QByteArrayView optionType) const {
    QByteArray date;
    FormatHostDateTime(expiry, &date, nullptr); // DDMMMYYYY
    out.clear();
    // The last seven characters of the date drop the day: "OPT", "ABC" and 25JAN2024 give
    // "OPTABCJAN2024". The minimum keeps last() within a shorter or empty date.
    out.append(instrument)
        .append(symbol)
        .append(QByteArrayView(date).last(std::min<qsizetype>(date.size(), 7)));
    if (strike != kFutureStrike) {
        const int decimals = std::max<int>(GetSymbolDecimals(symbol), 0);
        // The strike is held in units of 1/10000000. With two decimals, 1505000000 becomes
        // "150.50", followed by the option type. The symbol's decimals thus shape the key, so they
        // must be in the map before keys are built.
        out += QByteArray::number(strike / 1e7, 'f', decimals) + optionType.toByteArray();
    }
}

void CGlobalHandler::LastSevenChars(QByteArray& out, char* text) const {
    // The blanks go first so that they do not count among the seven characters. The text must end
    // in a NUL, as the view below finds its length from it.
    StripTrailingBlanks(text);
    const QByteArrayView t(text);
    out = t.last(std::min<qsizetype>(t.size(), 7)).toByteArray();
}
