#include "positions/PositionContracts.h"

#include "services/ContractParams.h"
#include "services/GlobalHandler.h"

#include <QString>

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

} // namespace PositionContracts
