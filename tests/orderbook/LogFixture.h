#pragma once

// The order log's and the trade log's stage: the local databases on their real schemas, member
// M0001 logged on, USDINR with four price decimals, and the host's confirmations as the logs get
// them (header in local order, body as it travels).

#include "localdb/OrderTradeRecords.h"
#include "localdb/SpreadOrderRecords.h"
#include "orderbook/LogLists.h"
#include "orderbook/VListWnd.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "responses/OrderMessages.h"
#include "services/GlobalHandler.h"
#include "shell/WindowKinds.h"
#include "tests/inquiry/InquiryTestSupport.h"
#include "tests/localdb/HandlerContracts.h"
#include "tests/messages/ConfirmationMessages.h"

#include <cstring>

namespace logtest {

using msgtest::Put;

constexpr int16_t kSlot = 1;
constexpr int32_t kEntry = 1000000;
constexpr int32_t kToken = 5001;

class LogFixture : public inqtest::InquiryFixture {
protected:
    HandlerContracts handlerContracts; // the contracts entered, given back at the end
    void SetUp() override {
        InquiryFixture::SetUp();
        std::strcpy(gApp.m_Sessions[kMarketCD].m_szMemberId, "M0001");
        gApp.m_Sessions[kMarketCD].m_bDownloadComplete = 1;
        handlerContracts.AddContractDecimals(kToken, "USDINR", 4);
        Store(Instrument(201, "FUTCUR"));
        Store(Instrument(1001, "OPTCUR"));
        ClearSortFlags();
    }
    void TearDown() override {
        ClearSortFlags();
        std::memset(gApp.m_Sessions[kMarketCD].m_szMemberId, 0, 6);
        gApp.m_Sessions[kMarketCD].m_bDownloadComplete = 0;
        CVListWnd::s_fnChooseExportFile = nullptr;
        CVListWnd::s_fnTrackMenu = nullptr;
        InquiryFixture::TearDown();
    }

    // The logs' sort directions, which outlive their windows, as at the program's start.
    static void ClearSortFlags() {
        for (int column = 0; column < LogLists::kOrderColumns; ++column)
            LogLists::OrderSortFlag(column) = 0;
        for (int column = 0; column < LogLists::kTradeColumns; ++column)
            LogLists::TradeSortFlag(column) = 0;
    }

    static QByteArray Bytes(const void* m, std::size_t size) {
        return QByteArray(static_cast<const char*>(m), qsizetype(size));
    }

    // A DAY order of 100 USDINR futures at 74.5 by the member for client C001.
    static OrderMessage Order(int16_t code, double number, int16_t side = 1,
                              int32_t entry = kEntry) {
        OrderMessage m = msgtest::DayBuy(code, 1, 0);
        m.dOrderNumber = ToWire(number);
        m.iBuySell = ToWire(side);
        m.lEntryDateTime = ToWire(entry);
        m.contract.expiry = ToWire(Expiry(2026, 1, 28));
        Put(m.cAccount, "C001");
        m.iProClient = ToWire(int16_t(1));
        return m;
    }
    // A spread whose first leg sells and second buys, at a difference of 0.0250.
    static SpreadOrderMessage Spread(int16_t code, double number) {
        SpreadOrderMessage m{};
        m.leg1 = Order(code, number, 2);
        m.lPriceDifference = ToWire(int32_t(250000));
        Put(m.leg2.contract.instrument, "FUTCUR");
        Put(m.leg2.contract.symbol, "USDINR");
        m.leg2.contract.expiry = ToWire(Expiry(2026, 2, 25));
        m.leg2.contract.strike = ToWire(int32_t(-1));
        Put(m.leg2.contract.optionType, "XX");
        m.leg2.iBuySell = ToWire(int16_t(1));
        m.leg1.header.length = int16_t(sizeof m);
        return m;
    }
    // A fill of 2 for the member's own account.
    static TradeMessage Trade(int16_t code, double order, int32_t fill, int16_t side = 1,
                              int32_t time = kEntry + 60) {
        TradeMessage m = msgtest::Bought(order, fill, time);
        m.header.transCode = code;
        m.iBuySell = ToWire(side);
        m.lFillPrice = ToWire(int32_t(745000000));
        m.contract.expiry = ToWire(Expiry(2026, 1, 28));
        return m;
    }
    // The order's open record as the host transaction stores it.
    static OrderTradeRecord StoredOrder(double number, int32_t entry = kEntry) {
        OrderTradeRecord r{};
        r.iOrderTradeStatus = OrderKind::kEntered;
        r.iLatestStatus = LatestStatus::kCurrent;
        r.dOrderNumber = number;
        SetFieldText(r.cInstrumentName, "FUTCUR");
        SetFieldText(r.cSymbol, "USDINR");
        SetFieldText(r.cSeries, "XX");
        r.lExpiryDate = Expiry(2026, 1, 28);
        r.lStrikePrice = -1;
        SetFieldText(r.cOptionType, "XX");
        r.iBuySell = 1;
        r.iProClient = 1;
        SetFieldText(r.cAccountNumber, "C001");
        r.iBookType = 1;
        r.lTotalVolRemaining = 100;
        r.lPrice = -745000000;
        r.lEntryDateTime = entry;
        return r;
    }
    static OrderTradeRecord StoredTrade(double order, int32_t fill, int16_t side, int32_t time,
                                        int16_t kind = 1) {
        OrderTradeRecord r = StoredOrder(order);
        r.iOrderTradeStatus = OrderKind::kTrade;
        r.iLatestStatus = LatestStatus::kTrade;
        SetFieldText(r.cBrokerId, "M0001");
        r.iBuySell = side;
        r.lFillNumber = fill;
        r.lFillQty = 2;
        r.lFillPrice = 745000000;
        r.lActivityTime = time;
        r.iTradeOrigin = kind;
        return r;
    }
    // A spread of 10 USDINR futures as the local database stores it, 4 remaining: leg 1 January
    // sells, leg 2 February buys, at a difference of 0.0250 (stored negated: the second leg buys).
    static SpdOrderRecord StoredSpread(double number) {
        SpdOrderRecord r{};
        r.iOrderTradeStatus = OrderKind::kPartlyTraded;
        r.iLatestStatus = LatestStatus::kCurrent;
        r.dOrderNumber = number;
        r.iNumLegs = 1;
        SetFieldText(r.cLeg1Instrument, "FUTCUR");
        SetFieldText(r.cLeg1Symbol, "USDINR");
        SetFieldText(r.cLeg2Instrument, "FUTCUR");
        SetFieldText(r.cLeg2Symbol, "USDINR");
        for (SpdOrderLeg* l : {&r.leg1, &r.leg2}) {
            l->lStrikePrice = -1;
            SetFieldText(l->cOptionType, "XX");
            l->lVolume = 10;
            l->lTotalVolRemaining = 4;
            l->cOpenClose = 'O';
        }
        r.leg1.lExpiryDate = Expiry(2026, 1, 28);
        r.leg2.lExpiryDate = Expiry(2026, 2, 25);
        r.leg1.iBuySell = 2;
        r.leg2.iBuySell = 1;
        r.lPriceDifference = -250000;
        return r;
    }

    template <class W> std::unique_ptr<W> Open() {
        auto w = inqtest::OpenWindow<W>(false);
        w->resize(800, 300);
        return w;
    }
};

} // namespace logtest
