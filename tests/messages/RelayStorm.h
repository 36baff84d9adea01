#pragma once

// The storm of the relay kill test: fills of one unit, numbered from 1, on the orders in turn,
// for as long as the child runs; each order has room for every fill it can get.

#include "tests/responses/TradeStorm.h"

namespace RelayStorm {

inline constexpr int kOrders = TradeStorm::kOrders;
inline constexpr int32_t kRoom = 1000000;

inline OrderTradeRecord Entered(int order) {
    OrderTradeRecord r = TradeStorm::Entered(order);
    r.lVolume = r.lTotalVolRemaining = kRoom;
    return r;
}

// Fill n (from 1): unit (n - 1) / kOrders + 1 of order (n - 1) % kOrders + 1.
inline TradeMessage Fill(int32_t n) {
    const int order = (n - 1) % kOrders + 1;
    const int unit = (n - 1) / kOrders + 1;
    TradeMessage m = TradeStorm::Fill(order, n, unit);
    m.lVolume = ToWire(kRoom);
    m.lTotalVolRemaining = ToWire(kRoom - unit);
    return m;
}

} // namespace RelayStorm
