/*
 * Turns the texts an order preset carries into the typed values order entry works with: a zero
 * test for number texts, and a local-database key in which a missing series, expiry, strike or
 * option type becomes a fixed placeholder.
 */
#include "orders/PresetText.h"

#include "services/GlobalHandler.h"

#include <cstdlib>
#include <limits>

namespace {

constexpr char kPresetTextNoSeries[] = "XX";
constexpr char kNoOptionType[] = "XX";
constexpr char kPresetTextNoStrike[] = "-1";
constexpr std::int32_t kPresetTextNone = -1;
constexpr std::int16_t kPresetTextAnyLevel = -1;

} // namespace

bool ReadsAsZero(QByteArrayView text) {
    const QByteArray copy = text.toByteArray(); // NUL-terminated for strtod
    return std::strtod(copy.constData(), nullptr) == 0.0;
}

ContractKey PresetContractKey(const OrderPreset& preset) {
    ContractKey key{};
    SetFieldText(key.instrumentName, FieldText(preset.instrument));
    SetFieldText(key.symbol, FieldText(preset.symbol));
    const QByteArrayView series = FieldText(preset.series);
    SetFieldText(key.series, series.isEmpty() ? QByteArrayView(kPresetTextNoSeries) : series);
    // Copied because the host-time call takes a C string, and a view need not end with a NUL.
    const QByteArray expiry = FieldText(preset.expiry).toByteArray();
    key.expiryDate = expiry.isEmpty()
                         ? kPresetTextNone
                         : std::int32_t(gHandler.ToExpiryTime(gHandler.DateTimeToHostTime(
                               nullptr, expiry.constData(), nullptr, nullptr)));
    QByteArray strike = FieldText(preset.strike).toByteArray();
    key.strikePrice = kPresetTextNone;
    // ToImpliedDecimalText rewrites the copy in place; when it reports failure, the strike keeps
    // the -1 set above.
    if (!strike.isEmpty() && strike != kPresetTextNoStrike &&
        gHandler.ToImpliedDecimalText(strike)) {
        // With seven implied decimals "82.5" becomes 825000000 and fits; "215" becomes 2150000000,
        // above 2147483647, so the strike stays -1 instead of wrapping.
        const long long units = std::strtoll(strike.constData(), nullptr, 10);
        if (units >= 0 && units <= std::numeric_limits<std::int32_t>::max())
            key.strikePrice = std::int32_t(units);
    }
    const QByteArrayView optionType = FieldText(preset.optionType);
    SetFieldText(key.optionType, optionType.isEmpty() ? QByteArrayView(kNoOptionType) : optionType);
    key.caLevel = kPresetTextAnyLevel;
    return key;
}
