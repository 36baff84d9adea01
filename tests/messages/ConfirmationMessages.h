#pragma once

// Order and trade confirmations as the message area's tests hand them on: header in local order,
// body in wire order.

#include "responses/OrderMessages.h"

#include <algorithm>
#include <cstring>

namespace msgtest {

// A text field, padded with blanks.
template <std::size_t N> void Put(char (&field)[N], const char* text) {
    std::memset(field, ' ', N);
    std::memcpy(field, text, std::min(N, std::strlen(text)));
}

// A DAY buy of 100 USDINR futures at 74.5 by member M0001, order 1234, in the book given.
inline OrderMessage DayBuy(int16_t code, int16_t bookType, int32_t logTime) {
    OrderMessage m{};
    m.header.transCode = code;
    m.header.length = int16_t(sizeof m);
    m.header.logTime = logTime;
    Put(m.contract.instrument, "FUTCUR");
    Put(m.contract.symbol, "USDINR");
    m.contract.strike = ToWire(int32_t(-1));
    Put(m.contract.optionType, "XX");
    m.dOrderNumber = ToWire(1234.0);
    m.iBookType = ToWire(bookType);
    m.iBuySell = ToWire(int16_t(1));
    m.lVolume = m.lTotalVolRemaining = ToWire(int32_t(100));
    m.lPrice = ToWire(int32_t(745000000));
    m.terms[0] = OrderTerms::kDay;
    m.cOpenClose = 'O';
    Put(m.cBrokerId, "M0001");
    Put(m.cParticipant, "M0001");
    m.iProClient = ToWire(int16_t(2));
    return m;
}

// A fill of 2 bought by member M0001 for an order of USDINR futures in the regular book.
inline TradeMessage Bought(double order, int32_t fillNumber, int32_t tradeTime) {
    TradeMessage m{};
    m.header.transCode = 2222;
    m.header.length = int16_t(sizeof m);
    m.dOrderNumber = ToWire(order);
    Put(m.cBrokerId, "M0001");
    Put(m.cAccount, "M0001");
    m.iBuySell = ToWire(int16_t(1));
    m.lFillNumber = ToWire(fillNumber);
    m.lFillQty = ToWire(int32_t(2));
    m.lTradeTime = ToWire(tradeTime);
    Put(m.contract.instrument, "FUTCUR");
    Put(m.contract.symbol, "USDINR");
    m.contract.strike = ToWire(int32_t(-1));
    Put(m.contract.optionType, "XX");
    m.cBookType = '1';
    Put(m.cParticipant, "M0001");
    return m;
}

} // namespace msgtest
