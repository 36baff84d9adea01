// What the two outstanding-order engines' tests share: a dealer (user 7, branch 3) of the
// currency-derivatives market logged on with the requests recorded, the criteria of one contract,
// a page's result, and current orders as their books keep them.

#pragma once

#include "inquiry/OrderQuery.h"
#include "localdb/OrderTradeRecords.h"
#include "tests/inquiry/InquiryTestSupport.h"

#include <memory>
#include <vector>

namespace inqtest {

class OrderQueryFixture : public InquiryFixture {
protected:
    void SetUp() override {
        InquiryFixture::SetUp();
        CMarketSession& s = gApp.m_Sessions[kMarketCD];
        s.m_nUserType = kUserDealer;
        s.m_nBranch = 3;
        s.m_bAltSignOn = 0;
        s.m_nSecondBatch = 0;
        m_recorder = std::make_unique<RequestRecorder>();
    }
    void TearDown() override {
        m_recorder.reset();
        CMarketSession& s = gApp.m_Sessions[kMarketCD];
        s.m_nUserType = 0;
        s.m_nBranch = 0;
        s.m_bAltSignOn = 0;
        s.m_nSecondBatch = 0;
        InquiryFixture::TearDown();
    }

    // The criteria of the contract in `m_contract`, as the dealer asks for every order.
    void AskForContract() {
        m_criteria = OrderInquiryCriteria{&m_contract, "M0001", 3, 7, "ALL", '0', 0};
    }

    // A current order of the user, entered with 10 open; the price as asked (the record keeps a
    // buy price negated).
    static OrderTradeRecord CurrentOrder(double number, int16_t side, int32_t price, int32_t time,
                                         const char* instrument, const char* symbol,
                                         const char* series, int32_t expiry) {
        OrderTradeRecord r{};
        r.iOrderTradeStatus = OrderKind::kEntered;
        r.iLatestStatus = LatestStatus::kCurrent;
        r.dOrderNumber = number;
        SetFieldText(r.cInstrumentName, instrument);
        SetFieldText(r.cSymbol, symbol);
        SetFieldText(r.cSeries, series);
        r.lExpiryDate = expiry;
        r.lStrikePrice = -1;
        SetFieldText(r.cOptionType, "XX");
        r.iBuySell = side;
        r.iBookType = 1;
        r.iMarketType = 1;
        r.lTotalVolRemaining = 10;
        r.lPrice = side == 1 ? -price : price;
        r.lLastModified = time;
        r.iProClient = 1;
        SetFieldText(r.cAccountNumber, "ACC1");
        r.cOpenClose = 'O';
        r.cCoverUncover = 'V';
        r.cOrderType = '0';
        return r;
    }

    // The order numbers of a page's side.
    static std::vector<int> Numbers(const OrderQueryResult& r, int16_t side) {
        std::vector<int> out;
        const OrderRow* rows = side == 1 ? r.buy : r.sell;
        for (int i = 0; i < (side == 1 ? r.buyCount : r.sellCount); ++i)
            out.push_back(int(rows[i].OrderNumber));
        return out;
    }

    ContractCriteria m_contract{};
    OrderInquiryCriteria m_criteria{};
    OrderQueryResult m_result{};
    std::unique_ptr<RequestRecorder> m_recorder;
};

} // namespace inqtest
