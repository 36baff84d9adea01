/*
 * Keeps the single transaction object and its shared state: running traded totals per token, the
 * numbering of outgoing order requests, and the dispatch of host messages to their text
 * operations. Totals are rebuilt from stored trades by RebuildTokenMap, then moved by
 * AddTradedQuantity, with m_tokenLock guarding the map. Order requests pass through
 * PostOrderRequest, which holds m_sequenceLock from reserving a number to advancing the counter.
 * Format picks the operation for a message, while RetryRefused and AppendNotStoredLine serve
 * stores that the database refuses. SetInputs has to come before the first request, since without
 * its functions nothing is posted.
 */
#include "responses/HostTransaction.h"

#include "localdb/LocalDB.h"
#include "protocol/FieldText.h"
#include "protocol/MessageHeader.h"
#include "protocol/Wire.h"
#include "services/AnswerBlocks.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

constexpr int16_t kDerivativesSlot = 1;
constexpr int kSequenceNumberSize = 4;

// The one object; made and destroyed under the lock, read without it once made.
std::mutex gObjectLock;
std::atomic<CHostTransaction*> gObject{nullptr};

// The contract of a stored trade as the contract records are keyed.
ContractKey ContractOf(const OrderTradeRecord& r) {
    // Value-initialised, so whatever is not set below starts as zero in the key used for the
    // lookup.
    ContractKey key{};
    CopyFieldText(key.instrumentName, r.cInstrumentName);
    CopyFieldText(key.symbol, r.cSymbol);
    CopyFieldText(key.series, r.cSeries);
    key.expiryDate = r.lExpiryDate;
    key.strikePrice = r.lStrikePrice;
    CopyFieldText(key.optionType, r.cOptionType);
    key.caLevel = r.iCALevel;
    return key;
}

} // namespace

HostSession CHostTransaction::Session() const {
    // Without a session function the default has restriction class 0, so the user counts as
    // unrestricted.
    return m_inputs.session ? m_inputs.session() : HostSession{};
}

bool CHostTransaction::IsRestrictedUser() const {
    return Session().restrictionClass == kRestrictedClass;
}

void CHostTransaction::RebuildTokenMap() {
    // Returning here leaves the map as it was; LookupTokenTotals hides it from a restricted user.
    if (IsRestrictedUser()) return;
    // The trades are read and totalled outside the lock; the new totals replace the old at once.
    std::unordered_map<uint32_t, TokenTradeTotals> totals;
    std::vector<OrderTradeRecord> trades;
    const OrderTradeStatusKind firstTrade{LatestStatus::kTrade, 0, 0};
    // With no database, or when the read fails, totals stays empty and the swap below still
    // replaces the old map, so lookups then find nothing.
    if (gLocalDB && gLocalDB->GetAllLatestTrdes(firstTrade, trades, kDerivativesSlot) == 0) {
        for (const OrderTradeRecord& trade : trades) {
            int32_t token = 0;
            if (gLocalDB->GetSecurityToken(ContractOf(trade), &token) != 0) continue;
            // Side 1 counts as bought and any other value as sold. Buys of 50 and 25 and a sell of
            // 30 for one token end as {75, 30}.
            TokenTradeTotals& t =
                totals.try_emplace(uint32_t(token), TokenTradeTotals{0, 0}).first->second;
            (trade.iBuySell == 1 ? t.bought : t.sold) += trade.lFillQty;
        }
    }
    // Held for the swap alone. The lock is declared after totals, so it is released first and the
    // old map is freed without holding up readers.
    std::lock_guard lock(m_tokenLock);
    m_mapTokenTotals.swap(totals);
}

int16_t CHostTransaction::LookupTokenTotals(uint32_t token, TokenTradeTotals* out) const {
    if (IsRestrictedUser()) return 0;
    std::lock_guard lock(m_tokenLock);
    const auto it = m_mapTokenTotals.find(token);
    // On a 0 answer *out is not written, so the caller must test the result before reading it.
    if (it == m_mapTokenTotals.end()) return 0;
    *out = it->second;
    return 1;
}

void CHostTransaction::AddTradedQuantity(uint32_t token, double bought, double sold) {
    if (IsRestrictedUser()) return;
    TradedQtyUpdate update{token, {}, 0, 0};
    {
        // The scope ends before the posting, so the lock is not held while windows are messaged.
        // The new totals are copied out under it: {100, 40} plus 50 bought posts {150, 40}.
        std::lock_guard lock(m_tokenLock);
        TokenTradeTotals& t =
            m_mapTokenTotals.try_emplace(token, TokenTradeTotals{0, 0}).first->second;
        t.bought += bought;
        t.sold += sold;
        update.bought = t.bought;
        update.sold = t.sold;
    }
    if (!m_inputs.marketWatches) return;
    for (const uint32_t watch : m_inputs.marketWatches())
        PostAnswer(win::HWND(watch), Msg::TradedQtyUpdate, 0, &update, sizeof update);
}

void CHostTransaction::SetInputs(HostTransactionInputs inputs) {
    // This lock guards the numbering only. Session and AddTradedQuantity read m_inputs without it,
    // so inputs must be in place before other threads use the object.
    std::lock_guard lock(m_sequenceLock);
    m_inputs = std::move(inputs);
    // Equal values mean that no block is held, so the next request must reserve one, and the
    // reservation then starts from the new counter.
    m_nLastRequestNumber = m_nReservedRequestNumber = 0;
}

int CHostTransaction::PostOrderRequest(char* request, int length, int sequenceAt) {
    // A 240-byte request gets its number at offset 236.
    if (sequenceAt < 0) sequenceAt = length - kSequenceNumberSize;
    // The number must lie behind the header and fit inside the request: offset 236 of 240 bytes
    // passes, 237 does not.
    if (sequenceAt < int(sizeof(MessageHeader)) || sequenceAt + kSequenceNumberSize > length ||
        !m_inputs.requestCounter || !m_inputs.setRequestCounter || !m_inputs.interactiveWindow)
        return 0;
    // Held through the post as well; released earlier, two threads could send the same number.
    std::lock_guard lock(m_sequenceLock);
    // The reservation runs only when the block is used up, so the flag is set by a failed store
    // alone and cleared by a request that needs none.
    m_bLastRequestNotStored =
        m_nLastRequestNumber >= m_nReservedRequestNumber && !ReserveRequestNumbers();
    if (m_bLastRequestNotStored) return 0;
    // Only a candidate until the post succeeds; after a failed post the next request takes the
    // same number again.
    const int32_t number = m_nLastRequestNumber + 1;
    Wire::PutU32(reinterpret_cast<uint8_t*>(request + sequenceAt), uint32_t(number));
    if (!gHandler.PostDataMessage(m_inputs.interactiveWindow(), Msg::SendRequest, 0, request,
                                  length))
        return 0;
    m_nLastRequestNumber = number;
    m_inputs.setRequestCounter(number);
    // The block's last number has left: the next block is reserved now, while the request is on
    // its way, rather than by the next request before it can leave. A reservation that fails
    // here is tried again then.
    if (number >= m_nReservedRequestNumber) ReserveRequestNumbers();
    // The request has left, so the answer is 1 even when reserving the next block just failed.
    return 1;
}

int32_t CHostTransaction::LastRequestNumber() {
    // Waits for a request being posted, so the number read is that of a finished post.
    std::lock_guard lock(m_sequenceLock);
    return m_nLastRequestNumber;
}

bool CHostTransaction::LastRequestNotStored() {
    std::lock_guard lock(m_sequenceLock);
    return m_bLastRequestNotStored;
}

bool CHostTransaction::ReserveRequestNumbers() {
    // The next block, after the counter as the application keeps it when that is ahead.
    const int32_t last = std::max(m_nLastRequestNumber, m_inputs.requestCounter());
    // With 10 sent last and the counter at 40, last is 40 and reserved 104: the block is numbers
    // 41 to 104.
    const int32_t reserved = last + kReservedRequestNumbers;
    // Stored before the members change, so a refusal leaves the old block state intact and can be
    // retried. Without a database object the block is taken unstored.
    if (gLocalDB && gLocalDB->StoreUniqueSeqNo(reserved, kDerivativesSlot) != 0) return false;
    m_nLastRequestNumber = last;
    m_nReservedRequestNumber = reserved;
    return true;
}

CHostTransaction::StoreStep
CHostTransaction::RetryRefused(const std::function<StoreStep()>& attempt) {
    // Five attempts are separated by pauses of 20, 40, 80 and 160 ms, so a store refused
    // throughout holds the calling thread for at least 300 ms.
    int wait = kFirstRetryMs;
    for (int tried = 1;; ++tried, wait *= 2) {
        const StoreStep step = attempt();
        // Done and NothingToDo both end the loop; the last refusal returns without a further
        // pause.
        if (step != StoreStep::Refused || tried == kStoreAttempts) return step;
        std::this_thread::sleep_for(std::chrono::milliseconds(wait));
    }
}

namespace {
thread_local uint64_t tRefusedStores = 0; // its thread's own
} // namespace

// The count only grows, so comparing it before and after a text operation on the same thread shows
// whether that text reported a refusal.
uint64_t CHostTransaction::RefusedStores() {
    return tRefusedStores;
}

// The line count is clamped to find the last line: 0 or 1 gives index 0, 2 gives index 1, and a
// count above kLines gives the last index.
void CHostTransaction::AppendNotStoredLine(MessageRecord& record, QByteArrayView what) {
    ++tRefusedStores;
    // After the last line of the text; when the text fills every line, at the end of the last.
    RecordLines out(record, std::clamp<int>(record.lineCount, 1, MessageRecord::kLines) - 1);
    out.NextLine();
    out << what << " not stored: the local database refused it." << '\t';
    out.CountLines();
}

int CHostTransaction::Format(HostTxOp op, QByteArray& message, MessageRecord& record,
                             const ConfirmationTexts& texts) {
    using O = HostTxOp;
    // There is no default case: an operation without a case would fall through to the final return
    // and answer 1. Only the trade confirmation and collateral limit cases pass on a result of
    // their own.
    switch (op) {
    case O::FormatOrderConfirmation:
        FormatOrderConfirmation(message, record);
        break;
    case O::FormatRegularLotRequested:
    case O::FormatOddLotRequested:
    case O::FormatSpecialTermsRequested:
    case O::FormatStopLossRequested:
        FormatOrderRequested(message, record);
        break;
    case O::FormatModificationRequested:
        FormatModificationRequested(message, record);
        break;
    case O::FormatOrderModification:
        FormatOrderModification(message, record);
        break;
    case O::FormatNegotiatedOrderByCounterParty:
        FormatNegotiatedOrderByCounterParty(message, record);
        break;
    case O::FormatOrderRejection:
        FormatOrderRejection(message, record, texts);
        break;
    // Stores without receiving the record, so the text stays as the caller prepared it and the
    // answer is still 1.
    case O::StoreStopLossTrigger:
        StoreStopLossTrigger(message);
        break;
    case O::FormatTradeConfirmation:
        return FormatTradeConfirmation(message, record);
    case O::FormatAuctionTradeConfirmation:
        FormatAuctionTradeConfirmation(message, record);
        break;
    case O::FormatCancellationRequested:
        FormatCancellationRequested(message, record);
        break;
    case O::FormatSystemCancellation:
        FormatSystemCancellation(message, record);
        break;
    case O::FormatOrderCancellation:
        FormatOrderCancellation(message, record);
        break;
    case O::FormatCancelRejection:
        FormatCancelRejection(message, record, texts);
        break;
    case O::FormatQuickCancelResult:
        FormatQuickCancelResult(message, record, texts);
        break;
    case O::FormatQuickCancelRequested:
        FormatQuickCancelRequested(message, record);
        break;
    case O::FormatNegOrderApproved:
        FormatNegOrderApproved(message, record);
        break;
    case O::FormatNegOrderRejected:
        FormatNegOrderRejected(message, record);
        break;
    case O::FormatNegOrderSentToRegularLot:
        FormatNegOrderSentToRegularLot(message, record);
        break;
    case O::FormatCollateralLimitMessage:
        return FormatCollateralLimitMessage(message, record);
    case O::FormatFreeze:
    case O::FormatFreezeApproved:
    case O::FormatFreezeRejected:
        // The header must be complete before its code is read. That code, not op, tells
        // FormatFreeze which of the three outcomes to write; a shorter message leaves the record
        // alone.
        if (message.size() >= int(sizeof(MessageHeader)))
            FormatFreeze(reinterpret_cast<const MessageHeader*>(message.constData())->transCode,
                         message, record, texts);
        break;
    case O::FormatAuctionOrderRequested:
    case O::FormatAuctionCancelRequested:
    case O::FormatAuctionCancelled:
    case O::FormatAuctionQuickCancelResult:
    case O::FormatAuctionOrderConfirmation:
    case O::FormatAuctionSystemCancellation:
    case O::FormatAuctionOrderCancellation:
    case O::FormatAuctionCancelRejection:
    case O::FormatAuctionCancellationRequested:
        // op goes along because these nine operations share one entry and are told apart there.
        FormatAuctionOrder(op, message, record, texts);
        break;
    case O::FormatTradeCancelled:
    case O::FormatTradeCxlRejected:
    case O::FormatTradeModified:
    case O::FormatTradeModRejected:
        // The last argument selects the book: false regular, true auction.
        FormatTradeNotice(message, record, texts, false);
        break;
    case O::FormatAuctionTradeCancelled:
    case O::FormatAuctionTradeCxlRejected:
    case O::FormatAuctionTradeModified:
    case O::FormatAuctionTradeModRejected:
        FormatTradeNotice(message, record, texts, true);
        break;
    case O::FormatTradeCxlNotice5441:
    case O::FormatTradeCxlNotice5442:
    case O::FormatTradeCxlNotice5561:
    case O::FormatTradeModNotice5446:
    case O::FormatTradeModNotice5447:
    case O::FormatTradeModNotice5566:
        FormatTradeModNotice(message, record, false);
        break;
    case O::FormatAuctionTradeCxlNotice5441:
    case O::FormatAuctionTradeCxlNotice5442:
    case O::FormatAuctionTradeCxlNotice5561:
    case O::FormatAuctionTradeModNotice5446:
    case O::FormatAuctionTradeModNotice5447:
    case O::FormatAuctionTradeModNotice5566:
        FormatTradeModNotice(message, record, true);
        break;
    case O::FormatGiveUpTradeNew:
        FormatGiveUpTradeNew(message, record);
        break;
    case O::FormatGiveUpTradeUpdate:
        FormatGiveUpTradeUpdate(message, record);
        break;
    case O::FormatGiveUpResult:
        FormatGiveUpResult(message, record);
        break;
    case O::FormatAuctionGiveUpResult:
        FormatAuctionGiveUpResult(message, record);
        break;
    case O::UpdateGiveUpRequestState:
        UpdateGiveUpRequestState(message);
        break;
    case O::FormatGiveUpRequest:
        FormatGiveUpRequest(message, record);
        break;
    case O::None:
        break;
    }
    return 1;
}

CHostTransaction* GetHostTransaction() {
    // The acquire pairs with the release store below, so a thread that sees the pointer also sees
    // the constructed object, and later calls skip the lock.
    if (CHostTransaction* object = gObject.load(std::memory_order_acquire)) return object;
    std::lock_guard lock(gObjectLock);
    // Checked again because another thread may have made the object while this one waited; the
    // lock already orders this read.
    CHostTransaction* object = gObject.load(std::memory_order_relaxed);
    if (!object) {
        // Starts without inputs, also after a deletion, so SetInputs is needed again before it can
        // post requests.
        object = new CHostTransaction;
        gObject.store(object, std::memory_order_release);
    }
    return object;
}

void DeleteHostTransaction() {
    std::lock_guard lock(gObjectLock);
    // The pointer is cleared before the destructor runs, and a caller that then finds null waits
    // on the lock until it ends. Pointers handed out earlier become invalid, so their users must
    // have finished. With no object, deleting null does nothing.
    delete gObject.exchange(nullptr, std::memory_order_acq_rel);
}
