#pragma once

// The host's order, trade and spread-order answers as the host-transaction object receives them
// (header in local order, body in wire order), built from a few readable fields, and the object
// with a logged-on dealer's session over the individual database of market 1.

#include "localdb/LocalDB.h"
#include "localdb/MessageRecords.h"
#include "responses/HostTransaction.h"
#include "responses/OrderMessages.h"
#include "tests/localdb/OrderTradeFixture.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstring>
#include <string>

class ConfirmationFixture : public OrderTradeFixture {
protected:
    static constexpr int32_t kUser = 55;
    static constexpr int16_t kBranch = 9;
    static constexpr uint32_t kToken = 1001;

    void SetUp() override {
        OrderTradeFixture::SetUp();
        ReferenceDbFixture::Store(Contract(int32_t(kToken), "FUTCUR", "USDINR", Jan()));
        m_session.userId = kUser;
        m_session.branchId = kBranch;
        std::memcpy(m_session.tradingMember, "M0001", 5);
        std::memcpy(m_session.brokerId, "M0001", 5);
        m_inputs.session = [this] { return m_session; };
        m_host.SetInputs(m_inputs);
        m_host.SetDecimals(4);
    }

    static int32_t Jan() { return Expiry(2022, 1, 27); }

    template <std::size_t N> static void Put(char (&field)[N], QByteArrayView text) {
        std::memset(field, ' ', N);
        if (!text.isEmpty())
            std::memcpy(field, text.data(), std::min<std::size_t>(N, std::size_t(text.size())));
    }
    static void PutContract(WireContract& c, const char* symbol = "USDINR", int32_t expiry = 0,
                            int32_t strike = -1, const char* optionType = "XX") {
        Put(c.instrument, "FUTCUR");
        Put(c.symbol, symbol);
        c.expiry = ToWire(expiry ? expiry : Jan());
        c.strike = ToWire(strike);
        Put(c.optionType, optionType);
    }

    // A proprietary DAY buy order of 100 at 74.5 in the regular lot, by the logged-on dealer.
    static OrderMessage OrderMsg(int16_t code, double number = 1234) {
        OrderMessage m{};
        m.header.transCode = code;
        m.header.length = int16_t(sizeof m);
        m.header.logTime = 5000;
        m.lToken = ToWire(int32_t(kToken));
        PutContract(m.contract);
        Put(m.cOpBrokerId, "");
        m.dOrderNumber = ToWire(number);
        Put(m.cAccount, "M0001");
        m.iBookType = ToWire(int16_t(1));
        m.iBuySell = ToWire(int16_t(1));
        m.lTotalVolRemaining = ToWire(int32_t(100));
        m.lVolume = ToWire(int32_t(100));
        m.lPrice = ToWire(int32_t(745000000));
        m.lEntryDateTime = ToWire(int32_t(4000));
        m.terms[0] = OrderTerms::kDay;
        m.lTraderId = ToWire(kUser);
        Put(m.cBrokerId, "M0001");
        Put(m.cRemarks, "");
        m.cOpenClose = 'O';
        Put(m.cParticipant, "M0001");
        m.iProClient = ToWire(int16_t(2));
        return m;
    }

    // A fill of an order of the contract by the logged-on dealer: 5 bought at 74.5 of 10.
    static TradeMessage Fill(double order, int32_t fillNumber, int32_t quantity = 5,
                             int32_t remainingAfter = 5, int16_t side = 1) {
        TradeMessage m{};
        m.header.transCode = 2222;
        m.header.length = int16_t(sizeof m);
        m.header.logTime = 6000;
        m.header.reserved2[15] = 1; // machine 1
        m.dOrderNumber = ToWire(order);
        Put(m.cBrokerId, "M0001");
        m.lTraderId = ToWire(kUser);
        Put(m.cAccount, "M0001");
        m.iBuySell = ToWire(side);
        m.lVolume = ToWire(int32_t(10));
        m.lTotalVolRemaining = ToWire(remainingAfter);
        m.lPrice = ToWire(int32_t(745000000));
        m.terms[0] = OrderTerms::kDay;
        m.lFillNumber = ToWire(fillNumber);
        m.lFillQty = ToWire(quantity);
        m.lFillPrice = ToWire(int32_t(745000000));
        // The order's quantity traded today with this trade: of its 10, all but what is left.
        m.lVolFilledToday = ToWire(std::max(quantity, 10 - remainingAfter));
        m.cActivity[0] = m.cActivity[1] = ' ';
        m.lTradeTime = ToWire(int32_t(86400 + 10 * 3600 + 15 * 60 + 30)); // 10:15:30
        Put(m.cOpBrokerId, "M0002");
        m.lToken = ToWire(int32_t(kToken));
        PutContract(m.contract);
        m.cOpenClose = 'O';
        m.cBookType = '1';
        Put(m.cParticipant, "M0001");
        return m;
    }

    // A host answer about a spread order: the order's first leg as OrderMsg makes it, the
    // second leg February sold.
    static SpreadOrderMessage SpreadMsg(int16_t code, double number = 2001,
                                        int32_t entered = 4000) {
        SpreadOrderMessage m{};
        m.leg1 = OrderMsg(code, number);
        m.leg1.header.length = int16_t(sizeof m);
        m.leg1.lEntryDateTime = ToWire(entered);
        m.lPriceDifference = ToWire(int32_t(2500000));
        PutContract(m.leg2.contract, "USDINR", Expiry(2022, 2, 24));
        m.leg2.iBuySell = ToWire(int16_t(2));
        m.leg2.lVolume = m.leg2.lTotalVolRemaining = ToWire(int32_t(100));
        m.leg2.lPrice = ToWire(int32_t(747000000));
        m.leg2.lMinFillQty = ToWire(int32_t(20));
        m.leg2.cOpenClose = 'O';
        m.leg2.cMarker = 'P';
        return m;
    }

    template <class Message> static QByteArray Bytes(const Message& m) {
        return QByteArray(reinterpret_cast<const char*>(&m), sizeof m);
    }
    static std::string Line(const MessageRecord& r, int i) { return r.lines[i]; }

    // The current record of an order; kind -1 when it has none.
    static OrderTradeRecord Current(double number) {
        OrderTradeRecord r{};
        r.iOrderTradeStatus = -1;
        const OrderTradeIndexB key = CurrentOrderKey(number);
        gLocalDB->GetOrdTrdByIndexB(&key, &r, kSlot);
        return r;
    }

    HostSession m_session;
    HostTransactionInputs m_inputs;
    CHostTransaction m_host;
};
