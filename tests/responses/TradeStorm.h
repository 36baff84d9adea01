#pragma once

// The storm of the trade kill test: orders of ten units each, filled one unit at a time, the
// fills of all orders interleaved.

#include "localdb/OrderTradeRecords.h"
#include "protocol/FieldText.h"
#include "responses/OrderMessages.h"

#include <cstring>
#include <vector>

namespace TradeStorm {

inline constexpr int16_t kSlot = 1;
inline constexpr int kOrders = 150;
inline constexpr int kUnits = 10;

inline int32_t FillNumber(int order, int unit) {
    return order * 100 + unit;
}

inline OrderTradeRecord Entered(int order) {
    OrderTradeRecord r{};
    r.iOrderTradeStatus = OrderKind::kEntered;
    r.dOrderNumber = order;
    SetFieldText(r.cInstrumentName, QByteArrayView("FUTCUR"));
    SetFieldText(r.cSymbol, QByteArrayView("USDINR"));
    SetFieldText(r.cSeries, QByteArrayView("XX"));
    r.lStrikePrice = -1;
    SetFieldText(r.cOptionType, QByteArrayView("XX"));
    r.iBuySell = 1;
    r.iBookType = 1;
    r.lVolume = kUnits;
    r.lTotalVolRemaining = kUnits;
    return r;
}

// One unit of an order filled, as the host confirms it.
inline TradeMessage Fill(int order, int32_t fillNumber, int unit) {
    TradeMessage m{};
    m.header.transCode = 2222;
    m.header.length = int16_t(sizeof m);
    m.dOrderNumber = ToWire(double(order));
    std::memcpy(m.cBrokerId, "M0001", 5);
    std::memcpy(m.cAccount, "M0001     ", 10);
    m.iBuySell = ToWire(int16_t(1));
    m.lVolume = ToWire(int32_t(kUnits));
    m.lTotalVolRemaining = ToWire(int32_t(kUnits - unit));
    m.lFillNumber = ToWire(fillNumber);
    m.lFillQty = ToWire(int32_t(1));
    m.lFillPrice = ToWire(int32_t(745000000));
    m.lVolFilledToday = ToWire(int32_t(unit));
    m.lTradeTime = ToWire(int32_t(86400 + unit));
    m.lToken = ToWire(int32_t(1001));
    std::memcpy(m.contract.instrument, "FUTCUR", 6);
    std::memcpy(m.contract.symbol, "USDINR    ", 10);
    m.contract.strike = ToWire(int32_t(-1));
    std::memcpy(m.contract.optionType, "XX", 2);
    m.cOpenClose = 'O';
    m.cBookType = '1';
    std::memcpy(m.cParticipant, "M0001       ", 12);
    return m;
}

// Unit u (from 1) of every order, then unit u + 1, and so on.
inline std::vector<TradeMessage> Fills() {
    std::vector<TradeMessage> out;
    for (int unit = 1; unit <= kUnits; ++unit)
        for (int order = 1; order <= kOrders; ++order)
            out.push_back(Fill(order, FillNumber(order, unit), unit));
    return out;
}

} // namespace TradeStorm
