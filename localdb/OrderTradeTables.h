#pragma once

// The two tables of order and trade records in the individual database: the ordinary books'
// (ORDER_TRADE) and the auction book's (AUCTION_ORDER_TRADE), of the same record layout and
// with keys of the same components. An operation on one is the same operation on the other,
// given the table.

#include "localdb/RecordKeys.h"
#include "localdb/RecordTypes.h"

#include <cstdint>

struct OrderTradeTable {
    int32_t record;
    int32_t indexB; // OrderTradeIndexB
    int32_t trades; // OrderTradeTrades
    int32_t indexG; // OrderTradeIndexG
    int32_t fillNo; // OrderTradeFillNo
    int32_t indexL; // OrderTradeIndexL
    int32_t book;   // OrderTradeBook
    int32_t slBook; // OrderTradeSLBook
};

inline constexpr OrderTradeTable kOrderTrades{
    IdvRec::ORDER_TRADE,        IdvKey::ORDER_TRADE_INDEXB, IdvKey::ORDER_TRADE_TRADES,
    IdvKey::ORDER_TRADE_INDEXG, IdvKey::ORDER_TRADE_FILLNO, IdvKey::ORDER_TRADE_INDEXL,
    IdvKey::ORDER_TRADE_BOOK,   IdvKey::ORDER_TRADE_SLBOOK};

inline constexpr OrderTradeTable kAuctionOrderTrades{
    IdvRec::AUCTION_ORDER_TRADE,        IdvKey::AUCTION_ORDER_TRADE_INDEXB,
    IdvKey::AUCTION_ORDER_TRADE_TRADES, IdvKey::AUCTION_ORDER_TRADE_INDEXG,
    IdvKey::AUCTION_ORDER_TRADE_FILLNO, IdvKey::AUCTION_ORDER_TRADE_INDEXL,
    IdvKey::AUCTION_ORDER_TRADE_BOOK,   IdvKey::AUCTION_ORDER_TRADE_SLBOOK};
