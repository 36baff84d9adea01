#pragma once

// How the records of an order follow one another in the order and trade tables (ORDER_TRADE and
// AUCTION_ORDER_TRADE). An order's current state is one record: a new state is written over it
// in place and the state it held is appended as history, so that the record keeps its row and
// the key entries whose values stay. History keeps the order in which the order's states and
// answers came: a record that comes beside a current state (an answer that does not become the
// order's state) is added directly after the current record, which first moves to the end of
// the table when something else follows it; the state that next supersedes such a current
// record turns it into history where it stands, before what came beside it, and is itself
// added at the end. Either way the history of an order reads, in row order and so along every
// key whose equal entries keep row order, as the states and answers came. A new state whose value
// along the contract's activity key some record of the order holds already goes after it: the
// current record is removed and the state before and the new state are added. A trade's record
// is an order's current record of its own kind, but the answers about a trade (a rejected change)
// are appended where they come, so that a trade keeps its row, and with it its place among the
// day's trades in record order, through its changes and their rejections.
//
// Both tables are walked by arrival (RecFirst, RecNext): whatever moves in the table, the
// records keep the order of arrival they would have had had each superseded state stayed where
// it stood and each new state and answer been added after everything: a state superseded keeps
// the arrival of the state it was, the current record written over it takes the next one.

#include "localdb/OrderTradeRecords.h"
#include "localdb/RDMAppDatabase.h"

#include <cstdint>

namespace OrderChains {

// The task stands on the order's current record (its current state, or the current record of
// one of its trades), which holds `was`: `next` takes its place and `was` becomes history. False
// when the engine failed.
bool Supersede(CRDMAppDatabase& db, const DbTaskBlock& b, int32_t recordType, OrderTradeRecord was,
               OrderTradeRecord next);

// The task stands on the order's current record (or a trade's), which holds `current`: `beside`,
// a record that does not take its place (an answer to a request about it), is added as history
// after it. False when the engine failed.
bool AddBeside(CRDMAppDatabase& db, const DbTaskBlock& b, int32_t recordType,
               const OrderTradeRecord& current, OrderTradeRecord beside);

// Inside the caller's transaction on the calling thread's database of `slot`, the task standing
// on the order's current record read as `was` (in the auction book's table with `auction`):
// Supersede. 0, or kSupersedeFailed.
inline constexpr int16_t kSupersedeFailed = -4;
int16_t SupersedeRead(int16_t slot, bool auction, const OrderTradeRecord& was,
                      const OrderTradeRecord& next);

} // namespace OrderChains
