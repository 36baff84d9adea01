/*
 * Maps a host message's transaction code and book type to the one formatting or storing operation
 * that handles it. The mapping is a constant table, and nothing here calls the operations: a
 * caller receives an enum value and dispatches on it. A lookup goes first by code, through a
 * binary search, and then by book, which picks one of the two operation columns. The same table is
 * also handed out whole, so a caller that walks it and a caller that looks up one code see the
 * same data. There is no mutable state, so calls need no order.
 */
#include "responses/HostTxCodes.h"

#include "protocol/TransCodes.h"
#include "services/GlobalHandlerCodes.h"

#include <algorithm>

namespace {

using HostTxCodesOp = HostTxOp;
namespace TC = TransCode;

// The rows must stay sorted by the numeric value of the code, because HostTxOperationFor searches
// by halving; a row out of place could make its own code, or a neighbour's, come back as None. A
// code should also appear once, since the search stops at the first match. Several codes may share
// an operation, as the GiveUpResult rows do. None in a column means that messages of that code
// have no operation for that kind of book, not that the code is unknown.
constexpr HostTxCode kCodes[] = {
    {TC::RegularLotRequested, HostTxCodesOp::FormatRegularLotRequested, HostTxCodesOp::None},
    {TC::AuctionOrderRequested, HostTxCodesOp::None, HostTxCodesOp::FormatAuctionOrderRequested},
    {TC::NegOrderSentToRegularLot, HostTxCodesOp::FormatNegOrderSentToRegularLot, HostTxCodesOp::None},
    {TC::NegOrderByCounterParty, HostTxCodesOp::FormatNegotiatedOrderByCounterParty, HostTxCodesOp::None},
    {TC::OddLotRequested, HostTxCodesOp::FormatOddLotRequested, HostTxCodesOp::None},
    {TC::SpecialTermsRequested, HostTxCodesOp::FormatSpecialTermsRequested, HostTxCodesOp::None},
    {TC::ModificationRequested, HostTxCodesOp::FormatModificationRequested, HostTxCodesOp::None},
    {TC::OrderRejected, HostTxCodesOp::FormatOrderRejection, HostTxCodesOp::None},
    {TC::AuctionCancelRequested, HostTxCodesOp::None, HostTxCodesOp::FormatAuctionCancelRequested},
    {TC::QuickCancelRequested, HostTxCodesOp::FormatQuickCancelRequested, HostTxCodesOp::None},
    {TC::CancellationRequested, HostTxCodesOp::FormatCancellationRequested,
     HostTxCodesOp::FormatAuctionCancellationRequested},
    {TC::CancelRejected, HostTxCodesOp::FormatCancelRejection, HostTxCodesOp::FormatAuctionCancelRejection},
    {TC::OrderConfirmed, HostTxCodesOp::FormatOrderConfirmation, HostTxCodesOp::FormatAuctionOrderConfirmation},
    {TC::OrderModified, HostTxCodesOp::FormatOrderModification, HostTxCodesOp::None},
    {TC::OrderCancelled, HostTxCodesOp::FormatOrderCancellation, HostTxCodesOp::FormatAuctionOrderCancellation},
    {TC::NegOrderRejected, HostTxCodesOp::FormatNegOrderRejected, HostTxCodesOp::None},
    {TC::AuctionCancelled, HostTxCodesOp::None, HostTxCodesOp::FormatAuctionCancelled},
    {TC::StopLossRequested, HostTxCodesOp::FormatStopLossRequested, HostTxCodesOp::None},
    {TC::Freeze, HostTxCodesOp::FormatFreeze, HostTxCodesOp::None},
    {TC::FreezeApproved, HostTxCodesOp::FormatFreezeApproved, HostTxCodesOp::None},
    {TC::NegOrderApproved, HostTxCodesOp::FormatNegOrderApproved, HostTxCodesOp::None},
    {TC::FreezeRejected, HostTxCodesOp::FormatFreezeRejected, HostTxCodesOp::None},
    {TC::StopLossTriggered, HostTxCodesOp::StoreStopLossTrigger, HostTxCodesOp::None},
    {TC::TradeConfirmed, HostTxCodesOp::FormatTradeConfirmation, HostTxCodesOp::FormatAuctionTradeConfirmation},
    {TC::QuickCancelResult, HostTxCodesOp::FormatQuickCancelResult, HostTxCodesOp::FormatAuctionQuickCancelResult},
    {TC::TradeCancelled, HostTxCodesOp::FormatTradeCancelled, HostTxCodesOp::FormatAuctionTradeCancelled},
    {TC::TradeCxlRejected, HostTxCodesOp::FormatTradeCxlRejected, HostTxCodesOp::FormatAuctionTradeCxlRejected},
    {TC::TradeModified, HostTxCodesOp::FormatTradeModified, HostTxCodesOp::FormatAuctionTradeModified},
    {TC::TradeModRejected, HostTxCodesOp::FormatTradeModRejected, HostTxCodesOp::FormatAuctionTradeModRejected},
    {TC::GiveUpRequest4501, HostTxCodesOp::FormatGiveUpRequest, HostTxCodesOp::None},
    {TC::GiveUpResult4502, HostTxCodesOp::FormatGiveUpResult, HostTxCodesOp::FormatAuctionGiveUpResult},
    {TC::GiveUpRequest4504, HostTxCodesOp::FormatGiveUpRequest, HostTxCodesOp::None},
    {TC::GiveUpResult4505, HostTxCodesOp::FormatGiveUpResult, HostTxCodesOp::FormatAuctionGiveUpResult},
    {TC::GiveUpResult4506, HostTxCodesOp::FormatGiveUpResult, HostTxCodesOp::FormatAuctionGiveUpResult},
    {TC::GiveUpResult4507, HostTxCodesOp::FormatGiveUpResult, HostTxCodesOp::FormatAuctionGiveUpResult},
    {TC::GiveUpTradeNew, HostTxCodesOp::FormatGiveUpTradeNew, HostTxCodesOp::None},
    {TC::GiveUpTradeUpdate4509, HostTxCodesOp::FormatGiveUpTradeUpdate, HostTxCodesOp::None},
    {TC::GiveUpTradeUpdate4510, HostTxCodesOp::FormatGiveUpTradeUpdate, HostTxCodesOp::None},
    {TC::GiveUpRequestState4511, HostTxCodesOp::UpdateGiveUpRequestState, HostTxCodesOp::None},
    {TC::GiveUpRequestState4512, HostTxCodesOp::UpdateGiveUpRequestState, HostTxCodesOp::None},
    {TC::TradeCxlNotice5441, HostTxCodesOp::FormatTradeCxlNotice5441, HostTxCodesOp::FormatAuctionTradeCxlNotice5441},
    {TC::TradeCxlNotice5442, HostTxCodesOp::FormatTradeCxlNotice5442, HostTxCodesOp::FormatAuctionTradeCxlNotice5442},
    {TC::TradeModNotice5446, HostTxCodesOp::FormatTradeModNotice5446, HostTxCodesOp::FormatAuctionTradeModNotice5446},
    {TC::TradeModNotice5447, HostTxCodesOp::FormatTradeModNotice5447, HostTxCodesOp::FormatAuctionTradeModNotice5447},
    {TC::TradeCxlNotice5561, HostTxCodesOp::FormatTradeCxlNotice5561, HostTxCodesOp::FormatAuctionTradeCxlNotice5561},
    {TC::TradeModNotice5566, HostTxCodesOp::FormatTradeModNotice5566, HostTxCodesOp::FormatAuctionTradeModNotice5566},
    {TC::CollateralLimit, HostTxCodesOp::FormatCollateralLimitMessage, HostTxCodesOp::None},
    {TC::SystemCancellation, HostTxCodesOp::FormatSystemCancellation, HostTxCodesOp::FormatAuctionSystemCancellation},
};

} // namespace

// The span refers to the constant table itself, which has static storage, so it stays valid for
// the whole run and nothing is copied or owned by the caller.
std::span<const HostTxCode> HostTxCodes() {
    return kCodes;
}

// None has two sources that the caller can't tell apart: the code has no row, or its row has None
// for this book. OrderModified with the auction book, for instance, gives None although the code
// is listed.
HostTxOp HostTxOperationFor(int16_t code, int16_t bookType) {
    const auto* end = std::end(kCodes);
    // Finds the first row whose code is not below the one sought, comparing the code field alone.
    const auto* it = std::lower_bound(std::begin(kCodes), end, code,
                                      [](const HostTxCode& e, int16_t c) { return e.code < c; });
    // The end test must come first, because a code above the last row leaves nothing to
    // dereference. A code falling between two rows lands on the next higher one, which the second
    // test turns away.
    if (it == end || it->code != code) return HostTxOp::None;
    // There is no fallback from one column to the other. A book type outside the known values
    // counts as a regular book.
    return bookType == BookType::Auction ? it->auction : it->regular;
}
