/*
 * Holds one process-wide set of accessors that SetInputs replaces whole and the readers share;
 * TradingMemberId answers an empty array while its accessor is unset.
 */
#include "localdb/ShellInputs.h"

#include <utility>

namespace LocalDbShell {

namespace {
Inputs& Installed() {
    static Inputs inputs;
    return inputs;
}
} // namespace

void SetInputs(Inputs inputs) {
    Installed() = std::move(inputs);
}

const Inputs& GetInputs() {
    return Installed();
}

QByteArray TradingMemberId(int market) {
    const Inputs& in = Installed();
    return in.tradingMemberId ? in.tradingMemberId(market) : QByteArray();
}

} // namespace LocalDbShell
