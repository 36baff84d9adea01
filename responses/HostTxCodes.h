#pragma once

// The host-transaction object's operations that the message formatter calls by the transaction
// code of a host message, as a table: for each code the operation of the regular books and the
// one of the auction book (either may be none).

#include <cstdint>
#include <span>

enum class HostTxOp : uint8_t {
    None,
    StoreStopLossTrigger,
    FormatOrderConfirmation,
    FormatQuickCancelResult,
    FormatRegularLotRequested,
    FormatOddLotRequested,
    FormatSpecialTermsRequested,
    FormatAuctionOrderRequested,
    FormatAuctionCancelRequested,
    FormatAuctionCancelled,
    FormatStopLossRequested,
    FormatNegotiatedOrderByCounterParty,
    FormatModificationRequested,
    FormatOrderModification,
    FormatOrderRejection,
    FormatSystemCancellation,
    FormatFreeze,
    FormatFreezeApproved,
    FormatFreezeRejected,
    FormatCancellationRequested,
    FormatCancelRejection,
    FormatOrderCancellation,
    FormatQuickCancelRequested,
    FormatNegOrderApproved,
    FormatNegOrderRejected,
    FormatNegOrderSentToRegularLot,
    FormatTradeModNotice5447,
    FormatTradeModNotice5566,
    FormatGiveUpTradeUpdate,
    FormatGiveUpTradeNew,
    FormatGiveUpResult,
    FormatAuctionGiveUpResult,
    UpdateGiveUpRequestState,
    FormatGiveUpRequest,
    FormatCollateralLimitMessage,
    FormatTradeModRejected,
    FormatTradeModified,
    FormatTradeModNotice5446,
    FormatTradeCancelled,
    FormatTradeCxlRejected,
    FormatTradeCxlNotice5561,
    FormatTradeCxlNotice5442,
    FormatTradeCxlNotice5441,
    FormatTradeConfirmation,
    FormatAuctionQuickCancelResult,
    FormatAuctionOrderConfirmation,
    FormatAuctionSystemCancellation,
    FormatAuctionOrderCancellation,
    FormatAuctionCancelRejection,
    FormatAuctionCancellationRequested,
    FormatAuctionTradeConfirmation,
    FormatAuctionTradeCancelled,
    FormatAuctionTradeModified,
    FormatAuctionTradeModRejected,
    FormatAuctionTradeCxlNotice5441,
    FormatAuctionTradeCxlNotice5442,
    FormatAuctionTradeCxlNotice5561,
    FormatAuctionTradeModNotice5446,
    FormatAuctionTradeModNotice5447,
    FormatAuctionTradeModNotice5566,
    FormatAuctionTradeCxlRejected,
};

struct HostTxCode {
    int16_t code;
    HostTxOp regular; // every book but the auction book
    HostTxOp auction; // the auction book (7)
};

// In ascending code order.
std::span<const HostTxCode> HostTxCodes();

// The operation for a message of the code and book type: the auction book takes the auction
// operation only, every other book the regular one; None when the code has none for it.
HostTxOp HostTxOperationFor(int16_t code, int16_t bookType);
