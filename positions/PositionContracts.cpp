#include "positions/PositionContracts.h"

#include "services/ContractParams.h"
#include "services/GlobalHandler.h"

#include <QString>

#include <cmath>

namespace PositionContracts {

bool IsFutures(QByteArrayView instrument) {
    return IsFuturesId(gHandler.LookupInstrumentId(instrument));
}

bool IsOption(QByteArrayView instrument) {
    return IsOptionId(gHandler.LookupInstrumentId(instrument));
}

double Multiplier(QByteArrayView symbol) {
    ContractParams params{};
    gHandler.GetSymbolContractParams(symbol, params);
    return params.multiplier;
}

QByteArray PriceText(double value, QByteArrayView symbol) {
    return QString::asprintf("%3.*f", int(gHandler.GetSymbolDecimals(symbol)), value).toLatin1();
}

QByteArray StrikeText(int32_t strike, QByteArrayView symbol) {
    if (strike == -1) return {};
    return PriceText(strike * 1e-7, symbol);
}

double Value(double units, double price) {
    // The product of whole numbers is exact; one division rounds it once.
    return units * price / 1e7;
}

double Lakhs(double rupees) {
    // Taken to whole paise first, the value's half of a hundredth of a lakh is an exact half,
    // whatever error its sum or its units brought.
    return std::round(std::round(rupees * 100) / 100000) / 100;
}

} // namespace PositionContracts
