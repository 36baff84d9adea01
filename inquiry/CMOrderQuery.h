#pragma once

// CCMOrderQuery: the outstanding-order engine of the cash-market contracts (instruments of id
// 100 or less), whose orders are kept in the auction book's table. It pages, totals and asks the
// host as the derivatives engine does; it reads its own book, names its contracts with series
// "GS" and no expiry, shows only the orders of the inquiry's auction number, and titles a page
// with the markets of its book type.

#include "inquiry/OrderQuery.h"

class CCMOrderQuery : public CFOOrderQuery {
protected:
    bool LookupContract(ContractRecord* record) const override;
    OrderTradeBook ContractBook(int16_t marker, int32_t price, int32_t time) const override;
    OrderShowing Showing() const override;
    bool TakesToken(int32_t token) const override;
    int16_t ReadBookPage(int16_t mode, const OrderTradeBook& key, int16_t side) override;
    int16_t ReadBookTotals(const OrderTradeBook& key) override;
    int16_t MoveInBook(int16_t direction, const OrderTradeBook& key, ContractCriteria* found,
                       int32_t* message) override;
    int32_t BookRecordType() const override;
    void BuildResult(OrderQueryResult& result) const override;

private:
    int16_t AuctionNumber() const;
};
