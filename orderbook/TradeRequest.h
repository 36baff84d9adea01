#pragma once

// The trade request object: carries one of the day's trades through a modification or a
// cancellation for the trade window. It finds the trade (the local order/trade book, the local
// auction book, else the host), keeps the trade as fetched beside the trade as the user edited
// it, checks the edit (contract, quantity rules, accounts, debarred clients, participants), has
// the request sent and reads the host's replies. The first failing step leaves a string-table
// id and a field code (which field the window focuses). Used on the main thread only.

#include "localdb/SecurityRecords.h"
#include "responses/OrderReplies.h"

#include <QByteArrayView>
#include <QString>

#include <cstdint>

class CPendingList;
struct OrderTradeRecord;

// The field codes the checks name; the trade window maps them to its fields.
namespace TradeErrorCode {
inline constexpr int kNone = -1;
inline constexpr int kContract = 2;
inline constexpr int kContractMarket = 3;
inline constexpr int kQuantityText = 8;
inline constexpr int kRetrieving = 71;
inline constexpr int kBuyParticipant = 82;
inline constexpr int kSellParticipant = 83;
inline constexpr int kBuyParticipantInactive = 84;
inline constexpr int kSellParticipantInactive = 85;
inline constexpr int kUnchanged = 86;
inline constexpr int kBuyAccount = 89;
inline constexpr int kSellAccount = 90;
inline constexpr int kTradeNotFound = 91;
inline constexpr int kNotPosted = 92;
inline constexpr int kCancelled = 93;
inline constexpr int kOtherMember = 94;
inline constexpr int kTradeNumberZero = 95;
inline constexpr int kLotMultiple = 96;
inline constexpr int kIssuedCapital = 98;
inline constexpr int kQuantityRaised = 99;
inline constexpr int kMinimumLot = 101;
} // namespace TradeErrorCode

// The request kinds of a TradeChangeRecord and its own-sides values.
namespace TradeKind {
inline constexpr int16_t kModification = 1;
inline constexpr int16_t kCancellation = 2;
inline constexpr int16_t kOwnBuy = 1;
inline constexpr int16_t kOwnSell = 2;
inline constexpr int16_t kOwnBoth = 3;
} // namespace TradeKind

class CTradeRequestBase {
public:
    virtual ~CTradeRequestBase() = default;
    // 1 found locally (record filled), 0 not (error set; the host may have been asked).
    virtual int FetchTrade(int32_t tradeNumber, TradeChangeRecord& record) = 0;
    // The post result; 0 when an error is set.
    virtual int SendForDerivative() = 0;
    virtual int SendForSecurity() = 0;
    // The account checks of Validate alone.
    virtual int ValidateAccounts(TradeChangeRecord record) = 0;
    // The error's string-table id with its text and field code; -1, an empty text and code -1
    // when none is set.
    virtual int GetError(QString& text, int& code) const;
    virtual int Validate(TradeChangeRecord record) = 0;
    virtual int Reserved() = 0;
    virtual int CheckLot(int32_t regularLot) = 0;

protected:
    int m_nErrorCode = TradeErrorCode::kNone;
    int m_nErrorTextId = -1;
};

class CTradeRequest : public CTradeRequestBase {
public:
    int FetchTrade(int32_t tradeNumber, TradeChangeRecord& record) override;
    int SendForDerivative() override;
    int SendForSecurity() override;
    int ValidateAccounts(TradeChangeRecord record) override;
    int Validate(TradeChangeRecord record) override;
    int Reserved() override { return 0; }
    int CheckLot(int32_t regularLot) override;

    // Has the host-reply interpreter read a reply into the record; a trade details reply (1701)
    // becomes the fetched record. 1 accepted (trade details, a trade confirmation with its
    // text), 0 rejected (text: the host's or an invalid-code text).
    int TakeReply(QByteArrayView reply, TradeChangeRecord& record, SpreadDetailsRecord& order,
                  int& code, QString& text);
    // The same without a request object: a confirmation may come before any fetch.
    static int InterpretReply(QByteArrayView reply, TradeChangeRecord& record,
                              SpreadDetailsRecord& order, int& code, QString& text);

    // --- every trade of one order at once (the multiple trade change) ---
    // The new account and participant given for all trades: 1 valid, 0 refused (error set).
    int CheckNewAccount(QByteArrayView account);
    int CheckNewParticipant(QByteArrayView participant);
    // The cancellation (5440) or modification (5445) of one trade of the order: the trade
    // window's request, its instrument zero-padded, the logged-on user's id; a modification's
    // new volume is the trade's own quantity text.
    static void BuildChangeRequest(const TradeChangeRecord& trade, bool modification,
                                   TradeModMessage& out);
    enum class Sent { Posted, Queued, Failed };
    // Sends it on the currency-derivatives interactive link; a TCP link paces it through
    // `pending` (it waits there while earlier requests wait or no invitation is left).
    static Sent SendChangeRequest(const TradeChangeRecord& trade, bool modification,
                                  CPendingList& pending);

    const TradeChangeRecord& Fetched() const { return m_Fetched; }
    const TradeChangeRecord& Edited() const { return m_Edited; }

private:
    // Steps 2 to 7 of a fetch on one book's records: 1 taken, 0 refused with an error, -1 to
    // be looked up further.
    int TakeTrade(int32_t tradeNumber, TradeChangeRecord& record, const OrderTradeRecord& first,
                  const OrderTradeRecord* second, bool anyUser);
    int FetchAuctionTrade(int32_t tradeNumber, TradeChangeRecord& record);
    static void TakeSide(TradeChangeRecord& record, const OrderTradeRecord& trade);
    static void BuildFromTrade(const OrderTradeRecord& trade, TradeChangeRecord& record);
    bool IsUnchanged(const TradeChangeRecord& record) const;
    bool CheckDerivativeContract(TradeChangeRecord& record);
    bool CheckSecurityContract(TradeChangeRecord& record);
    bool FindContract(ContractKey key);
    bool CheckQuantity();
    bool CheckAccount(int side, QByteArrayView participant, QByteArrayView account);
    bool CheckParticipant(int side, QByteArrayView participant);
    bool CheckNotDebarred(QByteArrayView account) const;
    bool CheckSides(const TradeChangeRecord& record);
    int Send(bool auction);
    bool Fail(int textId, int code);

    TradeChangeRecord m_Edited{};
    TradeChangeRecord m_Fetched{};
    ContractRecord m_Contract{};
};
