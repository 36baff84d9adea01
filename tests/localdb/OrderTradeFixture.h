#pragma once

// Order and trade records of one contract in the individual database of market 1, built and
// listed the way the order tests set their stage and check it.

#include "localdb/OrderTradeRecords.h"
#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"
#include "protocol/FieldText.h"
#include "tests/localdb/ReferenceDbFixture.h"

#include <QByteArray>

#include <cstring>

#include <map>
#include <vector>

// Kind and latest status of one record of an order's chain.
struct OrderState {
    int16_t kind;
    int16_t latest;
    bool operator==(const OrderState&) const = default;
};
inline void PrintTo(const OrderState& s, std::ostream* os) {
    *os << "{kind " << s.kind << ", latest " << s.latest << "}";
}

class OrderTradeFixture : public ReferenceDbFixture {
protected:
    static constexpr int16_t kSlot = 1;

    // An order record of the USDINR future of January 2022.
    static OrderTradeRecord Order(double number, int16_t kind, int16_t latest, int16_t buySell = 1,
                                  int32_t remaining = 10) {
        OrderTradeRecord r{};
        r.iOrderTradeStatus = kind;
        r.iLatestStatus = latest;
        r.dOrderNumber = number;
        SetFieldText(r.cInstrumentName, "FUTCUR");
        SetFieldText(r.cSymbol, "USDINR");
        SetFieldText(r.cSeries, "XX");
        r.lExpiryDate = Expiry(2022, 1, 27);
        r.lStrikePrice = -1;
        SetFieldText(r.cOptionType, "XX");
        r.iBuySell = buySell;
        r.iBookType = 1;
        r.iMarketType = 1;
        r.lVolume = 10;
        r.lTotalVolRemaining = remaining;
        r.lPrice = buySell == 1 ? -745000000 : 745000000;
        return r;
    }
    // One side of a trade of an order.
    static OrderTradeRecord Trade(double number, int32_t fill, int32_t time, int16_t buySell = 1,
                                  int32_t quantity = 5) {
        OrderTradeRecord r = Order(number, OrderKind::kTrade, LatestStatus::kTrade, buySell);
        r.lFillNumber = fill;
        r.lActivityTime = time;
        r.lFillQty = quantity;
        r.lFillPrice = 745000000;
        return r;
    }

    // The contract of the fixture's orders.
    static OrderContract OrdersContract() {
        const OrderTradeRecord r = Order(0, 0, 0);
        OrderContract c{};
        std::memcpy(c.cInstrumentName, r.cInstrumentName, sizeof c.cInstrumentName);
        std::memcpy(c.cSymbol, r.cSymbol, sizeof c.cSymbol);
        std::memcpy(c.cSeries, r.cSeries, sizeof c.cSeries);
        c.lExpiryDate = r.lExpiryDate;
        c.lStrikePrice = r.lStrikePrice;
        std::memcpy(c.cOptionType, r.cOptionType, sizeof c.cOptionType);
        return c;
    }

    static void Store(const OrderTradeRecord& r) {
        ReferenceDbFixture::Store(IdvRec::ORDER_TRADE, r, kSlot);
    }
    static void Store(std::initializer_list<OrderTradeRecord> records) {
        for (const OrderTradeRecord& r : records)
            Store(r);
    }

    // Every stored record (of the auction book's table when asked), in the order of storing.
    static std::vector<OrderTradeRecord> All(int32_t table = IdvRec::ORDER_TRADE) {
        const DbTaskBlock& b = Block(kSlot);
        std::vector<OrderTradeRecord> out;
        OrderTradeRecord r;
        for (int s = zdb::RecFirst(table, b.task, b.dbn); s == zdb::kOkay;
             s = zdb::RecNext(table, b.task, b.dbn)) {
            EXPECT_EQ(zdb::RecRead(&r, b.task, b.dbn), zdb::kOkay);
            out.push_back(r);
        }
        return out;
    }
    // The stored bytes of every record, to see that nothing changed.
    static QByteArray Image(int32_t table = IdvRec::ORDER_TRADE) {
        QByteArray image;
        for (const OrderTradeRecord& r : All(table))
            image.append(reinterpret_cast<const char*>(&r), sizeof r);
        return image;
    }

    using State = OrderState;
    // Kind and latest status of each record of an order, as the order's chain key reads them:
    // its history in the order it was superseded, its current state, its trades.
    static std::vector<State> Chain(double number, int32_t table = IdvRec::ORDER_TRADE) {
        const DbTaskBlock& b = Block(kSlot);
        const int key = table == IdvRec::ORDER_TRADE ? IdvKey::ORDER_TRADE_INDEXB
                                                     : IdvKey::AUCTION_ORDER_TRADE_INDEXB;
        std::vector<State> out;
        OrderTradeRecord r;
        for (int s = zdb::KeyFirst(key, b.task, b.dbn); s == zdb::kOkay;
             s = zdb::KeyNext(key, b.task, b.dbn)) {
            EXPECT_EQ(zdb::RecRead(&r, b.task, b.dbn), zdb::kOkay);
            if (r.dOrderNumber == number) out.push_back({r.iOrderTradeStatus, r.iLatestStatus});
        }
        return out;
    }
    // How many current records each order has.
    static std::map<double, int> CurrentCounts() {
        std::map<double, int> out;
        for (const OrderTradeRecord& r : All())
            if (r.iLatestStatus != LatestStatus::kTrade)
                out[r.dOrderNumber] += r.iLatestStatus == LatestStatus::kCurrent;
        return out;
    }
};
