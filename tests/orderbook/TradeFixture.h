/*
 * Runs a trade request or a trade window on books kept in memory and on a host link that keeps
 * messages instead of sending them. A test fills the regular and auction books with records from
 * Side, lets the code under test look them up by number, then reads back the text id, the field
 * code or the transaction codes sent. A class built on the fixture runs this SetUp before its own
 * setup and this TearDown after its own.
 */
#pragma once

// Trades in the regular and auction books of a fixture database, and a host link that keeps
// what is sent: shared by the trade request's and the trade window's tests.

#include "localdb/ClientRecords.h"
#include "localdb/OrderTradeRecords.h"
#include "orderbook/TradeRequest.h"
#include "protocol/FieldText.h"
#include "protocol/Wire.h"
#include "responses/HostTransaction.h"
#include "responses/OrderReplies.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/UserTypes.h"
#include "tests/limits/ClientDialogProbe.h"
#include "tests/orders/RequestFixture.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/responses/SentRequests.h"

#include <gtest/gtest.h>

#include <map>

inline constexpr int32_t kExpiry28Jan2026 = 1454077800;

// The regular and auction books by trade number: the first side and, when present, the second.
class TradeDB : public RequestDB {
public:
    using Sides = std::vector<OrderTradeRecord>;
    // Counts the read before looking, so a test can prove that a refused number reached neither
    // book. The market is ignored.
    int16_t ReadTrdIdxFillNo(int16_t, int32_t number, OrderTradeRecord* first,
                             OrderTradeRecord* other, int32_t* found) override {
        ++reads;
        return Read(regular, number, first, other, found);
    }
    int16_t ReadTrdIdxFillNoAuction(int16_t, int32_t number, OrderTradeRecord* first,
                                    OrderTradeRecord* other, int32_t* found) override {
        ++reads;
        return Read(auction, number, first, other, found);
    }
    int16_t ValidateInstrument(InstrumentName name, InstrumentRecord* out) override {
        return GetInstrumentInfo(name, out);
    }
    // Appends the clients whose account matches without clearing the list first. While clients is
    // empty, an empty list gives -2 for any account.
    int16_t GetClientAccInfo(ClientKey key, std::vector<ClientRecord>& list, int32_t) override {
        for (const ClientRecord& rec : clients)
            if (FieldText(rec.accountNumber) == FieldText(key.accountNumber)) list.push_back(rec);
        return list.empty() ? -2 : 0;
    }
    std::map<int32_t, Sides> regular, auction;
    std::vector<ClientRecord> clients; // the client master
    int reads = 0;

private:
    static int16_t Read(const std::map<int32_t, Sides>& book, int32_t number,
                        OrderTradeRecord* first, OrderTradeRecord* other, int32_t* found) {
        const auto it = book.find(number);
        // 2 means no such trade and leaves the outputs untouched. A number in the book must have
        // at least one side, which becomes the first record.
        if (it == book.end()) return 2;
        *first = it->second[0];
        *found = it->second.size() > 1;
        if (*found) *other = it->second[1];
        return 0;
    }
};

// One side of trade `number`: 100 USDINR futures at 80.0025 between M1234 and M9999.
inline OrderTradeRecord Side(int32_t number, int16_t side, const char* member = "M1234") {
    OrderTradeRecord t{};
    t.iOrderTradeStatus = OrderKind::kTrade;
    SetFieldText(t.cInstrumentName, "FUTCUR");
    SetFieldText(t.cSymbol, "USDINR");
    SetFieldText(t.cSeries, "XX");
    t.lExpiryDate = kExpiry28Jan2026;
    t.lStrikePrice = -1;
    SetFieldText(t.cOptionType, "XX");
    SetFieldText(t.cBrokerId, member);
    SetFieldText(t.cOpBrokerId, "M9999");
    t.iBuySell = side;
    SetFieldText(t.cAccountNumber, side == 1 ? "C001" : "C002");
    SetFieldText(t.cParticipant, "P0001");
    t.cOpenClose = side == 1 ? 'O' : 'C';
    t.cCoverUncover = 'U';
    t.iMarketType = 1;
    t.lFillNumber = number;
    t.lFillQty = 100;
    // Prices carry seven decimals: 800025000 / 10000000 = 80.0025.
    t.lFillPrice = 800025000;
    return t;
}

class TradeFixture : public RequestFixture {
protected:
    // An account the client master does not hold is offered to it: the client master opened
    // for it is closed at once.
    CClientDialogProbe clientDialogs;

    void SetUp() override {
        RequestFixture::SetUp();
        tradeDb = ReplaceDatabase<TradeDB>();
        AddInstrument("FUTCUR", 201);
        db->contracts.push_back(Future("FUTCUR", "USDINR"));
        // With a lot of 25 the 100 of Side is four lots: 75 is a valid reduction, 60 is no
        // multiple and 10 is below the minimum.
        Contract().contractValue = 25; // minimum lot
        Contract().regularLot = 25;
        db->participants["P0001"] = 'A';
        db->participants["P0002"] = 'S';
        Session().m_nUserType = kUserDealer;

        KeepSentRequests(network, sent);
        // linkUp is looked at when something is sent, so a test can break and restore the link
        // midway.
        GetHostTransaction()->SetInputs(LinkedHostInputs(network, linkUp));
    }
    void TearDown() override {
        // The host transaction outlives the fixture, so it must let go of network and linkUp
        // before they are destroyed.
        GetHostTransaction()->SetInputs({});
        RequestFixture::TearDown();
    }
    std::vector<int16_t> SentCodes() {
        wintest::PumpUntil([] { return false; }, 50);
        std::vector<int16_t> codes;
        for (const QByteArray& m : sent)
            codes.push_back(reinterpret_cast<const MessageHeader*>(m.constData())->transCode);
        return codes;
    }
    static std::pair<int, int> Error(const CTradeRequest& r) {
        QString text;
        int code = 0;
        const int id = r.GetError(text, code);
        return {id, code};
    }
    int Fetch(CTradeRequest& r, int32_t number, TradeChangeRecord& record, int16_t kind = 1) {
        // Nothing of an earlier fetch may show through. Kind 1 asks for a modification, 2 for a
        // cancellation.
        record = TradeChangeRecord{};
        record.requestKind = kind;
        return r.FetchTrade(number, record);
    }

    TradeDB* tradeDb = nullptr;
    wintest::Target network;
    bool linkUp = true;
    std::vector<QByteArray> sent;
};
