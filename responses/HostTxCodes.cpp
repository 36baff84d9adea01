#include "responses/HostTxCodes.h"

#include "protocol/TransCodes.h"
#include "services/GlobalHandlerCodes.h"

#include <algorithm>

namespace {

using Op = HostTxOp;
namespace TC = TransCode;

constexpr HostTxCode kCodes[] = {
    {TC::RegularLotRequested, Op::FormatRegularLotRequested, Op::None},
    {TC::AuctionOrderRequested, Op::None, Op::FormatAuctionOrderRequested},
    {TC::NegOrderSentToRegularLot, Op::FormatNegOrderSentToRegularLot, Op::None},
    {TC::NegOrderByCounterParty, Op::FormatNegotiatedOrderByCounterParty, Op::None},
    {TC::OddLotRequested, Op::FormatOddLotRequested, Op::None},
    {TC::SpecialTermsRequested, Op::FormatSpecialTermsRequested, Op::None},
    {TC::ModificationRequested, Op::FormatModificationRequested, Op::None},
    {TC::OrderRejected, Op::FormatOrderRejection, Op::None},
    {TC::AuctionCancelRequested, Op::None, Op::FormatAuctionCancelRequested},
    {TC::QuickCancelRequested, Op::FormatQuickCancelRequested, Op::None},
    {TC::CancellationRequested, Op::FormatCancellationRequested,
     Op::FormatAuctionCancellationRequested},
    {TC::CancelRejected, Op::FormatCancelRejection, Op::FormatAuctionCancelRejection},
    {TC::OrderConfirmed, Op::FormatOrderConfirmation, Op::FormatAuctionOrderConfirmation},
    {TC::OrderModified, Op::FormatOrderModification, Op::None},
    {TC::OrderCancelled, Op::FormatOrderCancellation, Op::FormatAuctionOrderCancellation},
    {TC::NegOrderRejected, Op::FormatNegOrderRejected, Op::None},
    {TC::AuctionCancelled, Op::None, Op::FormatAuctionCancelled},
    {TC::StopLossRequested, Op::FormatStopLossRequested, Op::None},
    {TC::Freeze, Op::FormatFreeze, Op::None},
    {TC::FreezeApproved, Op::FormatFreezeApproved, Op::None},
    {TC::NegOrderApproved, Op::FormatNegOrderApproved, Op::None},
    {TC::FreezeRejected, Op::FormatFreezeRejected, Op::None},
    {TC::StopLossTriggered, Op::StoreStopLossTrigger, Op::None},
    {TC::TradeConfirmed, Op::FormatTradeConfirmation, Op::FormatAuctionTradeConfirmation},
    {TC::QuickCancelResult, Op::FormatQuickCancelResult, Op::FormatAuctionQuickCancelResult},
    {TC::TradeCancelled, Op::FormatTradeCancelled, Op::FormatAuctionTradeCancelled},
    {TC::TradeCxlRejected, Op::FormatTradeCxlRejected, Op::FormatAuctionTradeCxlRejected},
    {TC::TradeModified, Op::FormatTradeModified, Op::FormatAuctionTradeModified},
    {TC::TradeModRejected, Op::FormatTradeModRejected, Op::FormatAuctionTradeModRejected},
    {TC::GiveUpRequest4501, Op::FormatGiveUpRequest, Op::None},
    {TC::GiveUpResult4502, Op::FormatGiveUpResult, Op::FormatAuctionGiveUpResult},
    {TC::GiveUpRequest4504, Op::FormatGiveUpRequest, Op::None},
    {TC::GiveUpResult4505, Op::FormatGiveUpResult, Op::FormatAuctionGiveUpResult},
    {TC::GiveUpResult4506, Op::FormatGiveUpResult, Op::FormatAuctionGiveUpResult},
    {TC::GiveUpResult4507, Op::FormatGiveUpResult, Op::FormatAuctionGiveUpResult},
    {TC::GiveUpTradeNew, Op::FormatGiveUpTradeNew, Op::None},
    {TC::GiveUpTradeUpdate4509, Op::FormatGiveUpTradeUpdate, Op::None},
    {TC::GiveUpTradeUpdate4510, Op::FormatGiveUpTradeUpdate, Op::None},
    {TC::GiveUpRequestState4511, Op::UpdateGiveUpRequestState, Op::None},
    {TC::GiveUpRequestState4512, Op::UpdateGiveUpRequestState, Op::None},
    {TC::TradeCxlNotice5441, Op::FormatTradeCxlNotice5441, Op::FormatAuctionTradeCxlNotice5441},
    {TC::TradeCxlNotice5442, Op::FormatTradeCxlNotice5442, Op::FormatAuctionTradeCxlNotice5442},
    {TC::TradeModNotice5446, Op::FormatTradeModNotice5446, Op::FormatAuctionTradeModNotice5446},
    {TC::TradeModNotice5447, Op::FormatTradeModNotice5447, Op::FormatAuctionTradeModNotice5447},
    {TC::TradeCxlNotice5561, Op::FormatTradeCxlNotice5561, Op::FormatAuctionTradeCxlNotice5561},
    {TC::TradeModNotice5566, Op::FormatTradeModNotice5566, Op::FormatAuctionTradeModNotice5566},
    {TC::CollateralLimit, Op::FormatCollateralLimitMessage, Op::None},
    {TC::SystemCancellation, Op::FormatSystemCancellation, Op::FormatAuctionSystemCancellation},
};

} // namespace

std::span<const HostTxCode> HostTxCodes() {
    return kCodes;
}

HostTxOp HostTxOperationFor(int16_t code, int16_t bookType) {
    const auto* end = std::end(kCodes);
    const auto* it = std::lower_bound(std::begin(kCodes), end, code,
                                      [](const HostTxCode& e, int16_t c) { return e.code < c; });
    if (it == end || it->code != code) return HostTxOp::None;
    return bookType == BookType::Auction ? it->auction : it->regular;
}
