/*
 * Answers a trade inquiry four rows at a time, either by requests to the host or by walking the
 * local trades database. Start checks the criteria, turns them into m_Filter and picks the route;
 * the paging methods ask PagingRoute again on their own. A local step places m_Key, resets the
 * counters and calls Walk, which reports records to OnTradeRecord and OnRecordsEnd; ShowPage then
 * derives the positions, totals and summary. The next step starts from those positions, so they
 * must be set after each page. An inquiry over all contracts finds one contract with trades and
 * runs Start again on it.
 */
#include "inquiry/TradeQuery.h"

#include "inquiry/InquiryRequests.h"
#include "localdb/LocalDB.h"
#include "localdb/RecordTypes.h"
#include "protocol/FieldText.h"
#include "protocol/TransCodes.h"
#include "services/ContractDescriptorLayout.h"
#include "services/ExchangeTime.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/UserTypes.h"

#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

namespace {

constexpr int16_t kSlot = kMarketCD;
constexpr int16_t kTradeQueryBuy = 1;
constexpr int16_t kTradeQuerySell = 2;
constexpr int16_t kAuctionMarket = 4;
constexpr int32_t kTradeQueryLowestDerivativeToken = 1001;
constexpr int16_t kTradeQueryLookupCaLevel = 99;

// Walk steps.
constexpr int16_t kStepStart = 0;
// Counts the matching trades without filling rows; PrevPage uses it to see whether a full page
// lies before the one shown.
constexpr int16_t kStepPrevCount = 1;
constexpr int16_t kStepNext = 2;
constexpr int16_t kStepFirst = 3;
constexpr int16_t kStepLast = 4;
// The second pass of PrevPage. It can run either way, so OnRecordsEnd asks Forward() for the
// direction, where the other steps have a fixed one.
constexpr int16_t kStepRefill = 5;

// Positions before and after every trade of a side.
constexpr CTradeQuery::Position kBeforeAll{0, 0};
// Time comes first and the fill number second, as in m_Key. INT_MAX in both puts a backward search
// behind the last trade of a side.
constexpr CTradeQuery::Position kAfterAll{INT_MAX, INT_MAX};

const CMarketSession& TradeQuerySession() {
    return gApp.m_Sessions[kMarketCD];
}

bool IsTradeKind(int16_t kind) {
    return kind == OrderKind::kTrade || kind == OrderKind::kParticipantChanged ||
           kind == OrderKind::kGiveUpApproved || kind == OrderKind::kGiveUpRejected;
}

// True for an unset field, be it empty or a single blank, and for one still holding its
// placeholder text.
template <size_t N> bool EmptyOr(const char (&field)[N], QByteArrayView other) {
    const QByteArrayView text = FieldText(field);
    return text.isEmpty() || text == " " || text == other;
}

// A strike as its text: "-1", or the price with the trailing zeros of its decimals cut.
QByteArray StrikeText(int32_t strike) {
    // -1 marks a contract without a strike and is kept as it is; scaled like a price it would read
    // "-0.0000001".
    if (strike == -1) return "-1";
    const qint64 v = strike;
    // Strikes are held in units of 1/10000000. 1255000000 gives "125.5000000" and then "125.5";
    // 1000000000 gives "100.0000000", where the cut stops at the point, so the zeros of 100 stay
    // and the text ends as "100". The 64-bit copy lets abs take even the lowest 32-bit value.
    QByteArray text = QByteArray::number(std::abs(v) / 10000000) + '.' +
                      QByteArray::number(std::abs(v) % 10000000).rightJustified(7, '0');
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.')) text.chop(1);
    return v < 0 ? '-' + text : text;
}

void SetDescriptorText(ContractDescriptor& d, Descriptor::Field f, QByteArrayView text) {
    SetFieldText(d.bytes + f.offset, size_t(f.width), text);
}

// Blank-padded without a NUL.
template <size_t N> void TradeQueryBlanked(char (&to)[N], QByteArrayView text) {
    // A text longer than the field is cut to its width.
    std::memset(to, ' ', N);
    std::memcpy(to, text.data(), std::min<size_t>(N, size_t(text.size())));
}

// The numbers of the host requests travel in big-endian order, so each one goes through Wire32 or
// Wire16 before it is stored in a request.
int32_t Wire32(int32_t v) {
    return qToBigEndian(v);
}
int16_t Wire16(int16_t v) {
    return qToBigEndian(v);
}

} // namespace

// --- checks and routing ---

int CTradeQuery::Start(TradeQueryCriteria criteria, int) {
    // The parameter is a copy, so FindContractWithTrades can pass m_Criteria itself when it
    // restarts the inquiry.
    m_Criteria = criteria;
    ContractCriteria& c = Contract();
    m_nMarketType =
        int16_t(gHandler.MarketTypeFromText(QString::fromLatin1(FieldText(c.marketType))));

    if (m_Criteria.startTime) {
        // The current exchange minute, whatever the machine's zone.
        const qint64 now = gApp.m_ExchangeClock.GetExchangeTime() - ExchangeTime::kHostEpochUnix;
        // The start time is compared with the beginning of the running minute. At 36125 the
        // remainder is 5 and the limit 36120: a start of 36120 passes, 36121 is refused.
        const qint64 minute = now - now % 60;
        // Zero means that a time was not given. The two times come as a pair, so one without the
        // other is an error.
        if (!m_Criteria.endTime) return SetError(IDS_TRD_END_TIME_MISSING), 0;
        if (m_Criteria.startTime > minute) return SetError(IDS_TRD_START_AFTER_NOW), 0;
        if (m_Criteria.startTime > m_Criteria.endTime) return SetError(IDS_TRD_START_AFTER_END), 0;
    } else if (m_Criteria.endTime) {
        return SetError(IDS_TRD_START_TIME_MISSING), 0;
    }

    BuildHeader();
    m_Filter = Filter{};
    m_Filter.userId = FieldNumber(m_Criteria.userId);
    m_Filter.branchId = int16_t(FieldNumber(m_Criteria.branchId));
    m_Filter.memberId = TrimmedFieldText(m_Criteria.tradingMemberId).toByteArray();
    m_Filter.account =
        TrimmedRight(FieldText(m_Criteria.account, sizeof m_Criteria.account)).toByteArray();
    // "PRO" stands for the member's own trades, which carry the member id as their account.
    if (m_Filter.account == "PRO") m_Filter.account = m_Filter.memberId;
    // A value other than 'O' or 'C' becomes 'A', which Matches takes as no restriction. The cover
    // flag below works the same way with 'V' and 'U'.
    m_Filter.position =
        m_Criteria.position == 'O' || m_Criteria.position == 'C' ? m_Criteria.position : 'A';
    m_Filter.cover = m_Criteria.cover == 'V' || m_Criteria.cover == 'U' ? m_Criteria.cover : 'A';
    m_Filter.auctionNumber = AuctionNumber();

    if (AllContractsAsked()) {
        // The flag is not reset when the search restarts Start with a contract filled in. That
        // second run therefore skips the lookup and the host, and NextPage and PrevPage know that
        // they may go on to another contract.
        m_bAllContracts = 1;
        SetFieldText(c.symbol, "");
        if (Cash())
            SetFieldText(c.series, "");
        else
            SetFieldText(c.expiry, "");
        // The header was built above from the criteria as they came in, so its symbol has to be
        // emptied separately.
        SetDescriptorText(m_Header, Descriptor::kSymbol, "");
    }

    const CMarketSession& s = TradeQuerySession();
    switch (s.m_nUserType) {
    case kUserControl0:
    case kUserControl1:
        PrepareTradeInquiry();
        // PrevPage compares the top row of the page with m_FirstRow to recognise the first page,
        // so each route that ends here records it.
        m_FirstRow = m_Rows[0];
        return 1;
    case kUserInquiry:
        return 1;
    default:
        break;
    }

    bool host = NeedsHost(s.m_nUserType);
    // A dealer's empty symbol names no contract yet: the first one with trades is taken.
    const bool firstSymbol = !Cash() && !m_bAllContracts && FieldText(c.symbol).isEmpty() &&
                             s.m_nUserType == kUserDealer;
    if (!m_bAllContracts && !firstSymbol) {
        ContractRecord record{};
        if (!LookupContract(&record)) {
            SetError(IDS_ORDER_CONTRACT_INVALID);
            m_FirstRow = m_Rows[0];
            return 0;
        }
        if (!Cash()) {
            // ContractKeyOf reads the level back from the criteria and InKeyRange compares it with
            // each trade, so it must be that of the contract found. The clamp keeps it to two
            // digits at most.
            SetFieldText(c.caLevel, QByteArray::number(std::clamp<int>(record.caLevel, 0, 99)));
            if (record.token < kTradeQueryLowestDerivativeToken) {
                SetError(IDS_ORDER_CONTRACT_NOT_DERIVATIVE);
                m_FirstRow = m_Rows[0];
                return 0;
            }
        }
    } else if (Cash() && (m_Filter.branchId != s.m_nBranch || m_Filter.userId != s.m_nUserId)) {
        // In cash this branch is reached just for all contracts, and that search covers the
        // session's own branch and user alone. Another user's trades need a symbol.
        SetError(IDS_TRD_SYMBOL_REQUIRED);
        m_FirstRow = m_Rows[0];
        return 0;
    }

    // A trades request names one token, so a search over all contracts has to run locally. A
    // session whose inquiries belong to the host is turned down a few lines below.
    if (m_bAllContracts) host = false;
    if (host) {
        PrepareTradeInquiry();
        m_FirstRow = m_Rows[0];
        return 1;
    }
    if (m_bAllContracts && s.m_nHostInquiry) {
        SetError(IDS_TRD_DATA_NOT_AVAILABLE);
        m_FirstRow = m_Rows[0];
        return 0;
    }
    if (m_Filter.account.isEmpty()) {
        SetError(IDS_TRD_ACCOUNT_MISSING);
        m_FirstRow = m_Rows[0];
        return 0;
    }
    if (m_bAllContracts && FieldText(c.symbol).trimmed().isEmpty()) {
        // The contract search takes over and restarts the engine on the contract it finds.
        SetFieldText(c.symbol, Cash() ? " " : "");
        if (Cash()) SetFieldText(c.series, " ");
        m_nFlags |= kForward;
        // When a contract is found, Start has already run again inside this call, with a symbol
        // that is no longer empty, so it passed this branch and went on to LocalStart. The page,
        // m_FirstRow and ErrorId are then those of the inner run.
        FindContractWithTrades(kSearchFirst);
        return 0;
    }
    LocalStart();
    m_FirstRow = m_Rows[0];
    return ErrorId == 0 ? 1 : 0;
}

bool CTradeQuery::NeedsHost(short userType) const {
    // Decides by user type whether the trades asked for must come from the host. With
    // m_nHostInquiry at 0, a kUserBrMgr reads his own trades locally and another user's from the
    // host, while a kUserCorpMgr goes to the host for another user or branch only if
    // m_nInquiryScope is set. Types not listed go to the host.
    const CMarketSession& s = TradeQuerySession();
    const bool otherUser = m_Filter.userId != s.m_nUserId;
    const bool otherBranch = m_Filter.branchId != s.m_nBranch;
    switch (userType) {
    case kUserDealer:
        return s.m_nHostInquiry != 0;
    case kUserCorpMgr:
        return s.m_nHostInquiry != 0 || ((otherBranch || otherUser) && s.m_nInquiryScope != 0);
    case kUserBrMgr:
        return s.m_nHostInquiry != 0 || otherUser;
    case kUserAdmin:
        return false;
    default:
        return true;
    }
}

int CTradeQuery::PagingRoute() const {
    // Gives -1 when the user may not page, which the paging methods answer with a beep, 1 for the
    // host and 0 for the local database. The filter must be set by then, since NeedsHost compares
    // its user and branch with the session.
    const short type = TradeQuerySession().m_nUserType;
    if (type == kUserInquiry) return -1;
    if (type == kUserControl0 || type == kUserControl1) return 1;
    const short word = TradeQuerySession().m_nHostInquiry;
    return word == 1 || word == 2 || NeedsHost(type) ? 1 : 0;
}

void CTradeQuery::SetError(int32_t id) {
    ErrorId = id;
    // The paging flags go with the error. Code that needs a flag afterwards sets it after this
    // call or writes ErrorId directly, as FindContractWithTrades does.
    m_nFlags = 0;
}

void CTradeQuery::ClearPage() {
    std::fill(std::begin(m_Rows), std::end(m_Rows), TradeRow{});
    std::fill(std::begin(m_CMRows), std::end(m_CMRows), CMTradeRow{});
}

void CTradeQuery::BuildHeader() {
    // The header is a snapshot of the criteria, so it has to be built again after
    // TakeTradeContract has changed the contract.
    const ContractCriteria& c = Contract();
    m_Header = ContractDescriptor{};
    SetDescriptorText(m_Header, Descriptor::kKind, FieldText(c.marketType));
    SetDescriptorText(m_Header, Descriptor::kInstrument, FieldText(c.instrumentName));
    SetDescriptorText(m_Header, Descriptor::kSymbol, FieldText(c.symbol));
    SetDescriptorText(m_Header, Descriptor::kSeries, FieldText(c.series));
    SetDescriptorText(m_Header, Descriptor::kExpiry, FieldText(c.expiry));
    SetDescriptorText(m_Header, Descriptor::kStrike, FieldText(c.strike));
    SetDescriptorText(m_Header, Descriptor::kOptionType, FieldText(c.optionType));
    SetDescriptorText(m_Header, Descriptor::kCaLevel, FieldText(c.caLevel));
}

int16_t CTradeQuery::BookTypeCode(int16_t marketType) {
    // The market information is keyed by its own codes, not by the market type: type 4 becomes 7,
    // for instance. LoadSummary puts the result in its key, and a type outside 1 to 4 gives 0.
    switch (marketType) {
    case 1:
        return 1;
    case 2:
        return 4;
    case 3:
        return 5;
    case 4:
        return 7;
    default:
        return 0;
    }
}

int CTradeQuery::ContractMatches(const ContractKey& key, const ContractRecord& r) {
    // Answers 0 for the same contract, like the database calls it is tested beside. The CA level
    // is not compared, because LookupKey fills it with a fixed value and not with the contract's
    // own.
    const bool same = FieldText(r.instrumentName) == FieldText(key.instrumentName) &&
                      FieldText(r.symbol) == FieldText(key.symbol) &&
                      FieldText(r.series) == FieldText(key.series) &&
                      r.expiryDate == key.expiryDate && r.strikePrice == key.strikePrice &&
                      FieldText(r.optionType) == FieldText(key.optionType);
    return same ? 0 : 1;
}

int16_t CTradeQuery::MarketTypeCode() const {
    return m_nMarketType;
}

int16_t CTradeQuery::AuctionNumber() const {
    return int16_t(FieldNumber(Contract().auctionNo));
}

bool CTradeQuery::AllContractsAsked() const {
    const ContractCriteria& c = Contract();
    // In cash the symbol alone decides. For derivatives both symbol and expiry must be open: an
    // empty symbol with "DDMMMYYYY" asks for all contracts, while an empty symbol with a real
    // expiry does not, and for a dealer leads to the first contract with trades.
    if (Cash()) return FieldText(c.symbol).isEmpty() || FieldText(c.symbol) == "SYMBOL";
    return EmptyOr(c.symbol, "SYMBOL") && EmptyOr(c.expiry, "DDMMMYYYY");
}

ContractKey CTradeQuery::LookupKey() const {
    const OrderTradeTrades trades = ContractKeyOf();
    ContractKey key{};
    CopyFieldText(key.instrumentName, trades.contract.cInstrumentName);
    CopyFieldText(key.symbol, trades.contract.cSymbol);
    CopyFieldText(key.series, trades.contract.cSeries);
    key.expiryDate = trades.contract.lExpiryDate;
    key.strikePrice = trades.contract.lStrikePrice;
    CopyFieldText(key.optionType, trades.contract.cOptionType);
    key.caLevel = Cash() ? 0 : kTradeQueryLookupCaLevel;
    return key;
}

bool CTradeQuery::LookupContract(ContractRecord* record) const {
    const ContractKey key = LookupKey();
    // The record that was read is compared with the key once more, so a successful read of some
    // other contract does not pass.
    return gLocalDB->GetSecurityStatus(&key, record) == 0 && ContractMatches(key, *record) == 0;
}

OrderTradeTrades CTradeQuery::ContractKeyOf() const {
    // Turns the criteria texts into the key form of the trades. Side, latest status, time and fill
    // number stay zero; the paging methods set them to place the search.
    const ContractCriteria& c = Contract();
    OrderTradeTrades k{};
    OrderContract& o = k.contract;
    SetFieldText(o.cSymbol, FieldText(c.symbol));
    if (Cash()) {
        SymbolSeriesKey names{};
        SetFieldText(names.symbol, FieldText(c.symbol));
        SetFieldText(names.series, FieldText(c.series));
        // The cash criteria are looked up by symbol and series, which yields the instrument name.
        // Expiry, strike and option type get the fixed values of a contract that has none.
        gLocalDB->GetInstrument(names, o.cInstrumentName);
        SetFieldText(o.cSeries, FieldText(c.series));
        o.lExpiryDate = -1;
        o.lStrikePrice = -1;
        SetFieldText(o.cOptionType, "XX");
        if (MarketTypeCode() == kAuctionMarket) k.iAuctionNumber = AuctionNumber();
    } else {
        SetFieldText(o.cInstrumentName, FieldText(c.instrumentName));
        SetFieldText(o.cSeries, "XX");
        const QByteArray expiry = FieldText(c.expiry).toByteArray();
        o.lExpiryDate = expiry == "-1" ? -1
                                       : int32_t(gHandler.ToExpiryTime(gHandler.DateTimeToHostTime(
                                             nullptr, expiry.constData(), nullptr, nullptr)));
        // A strike text that cannot be converted counts as no strike.
        if (!InquiryRequests::StrikeUnits(c.strike, &o.lStrikePrice)) o.lStrikePrice = -1;
        SetFieldText(o.cOptionType, FieldText(c.optionType));
        o.iCALevel = int16_t(FieldNumber(c.caLevel));
    }
    k.iMarketType = MarketTypeCode();
    return k;
}

// --- the host requests ---

void CTradeQuery::PrepareTradeInquiry() {
    // Builds the request for the first page in m_Request. It is kept as a member because
    // SetPagingDirection later changes just the paging key, direction, side and position and sends
    // the rest again.
    const CMarketSession& s = TradeQuerySession();
    if (s.m_nUserType == kUserAdmin) return;
    int32_t token = 0;
    if (!m_bAllContracts) {
        // Never ask the host with the token of another contract.
        ContractRecord record{};
        if (!LookupContract(&record)) {
            SetError(IDS_ORDER_CONTRACT_INVALID);
            return;
        }
        token = record.token;
    }
    const int16_t marketType = MarketTypeCode();
    PrevTradesRequest& r = m_Request;
    r = PrevTradesRequest{};
    r.token = Wire32(token);
    r.marketType = Wire16(marketType);
    TradeQueryBlanked(r.tradingMemberId, m_Filter.memberId);
    r.branchId = Wire16(m_Filter.branchId);
    r.userId = Wire32(m_Filter.userId);
    // "PRO" is replaced by the member id, as in the filter. Other accounts go out as typed, with
    // the rest of the field blank.
    const QByteArrayView selection = FieldText(m_Criteria.account, sizeof m_Criteria.account);
    TradeQueryBlanked(r.account, TrimmedRight(selection) == "PRO"
                                     ? QByteArrayView(m_Filter.memberId)
                                     : selection);
    r.auctionNumber = Wire16(marketType == kAuctionMarket ? m_Filter.auctionNumber : 0);
    r.endTime = Wire32(m_Criteria.endTime);
    r.startTime = Wire32(m_Criteria.startTime);
    // There is no row to continue from yet; SetPagingDirection fills the key from a row of the
    // page.
    std::memset(r.pagingKey, ' ', sizeof r.pagingKey);
    r.side = '1';
    r.position = m_Filter.position == 'O' ? '1' : m_Filter.position == 'C' ? '2' : '0';
    r.direction = ' ';
    // Cash passes the cover character through unchanged, while derivatives send a digit: 'V'
    // becomes '1', 'U' becomes '2' and the rest '0'.
    if (Cash())
        r.cover = m_Criteria.cover;
    else
        r.cover = m_Filter.cover == 'V' ? '1' : m_Filter.cover == 'U' ? '2' : '0';
    if (Cash() && m_Filter.auctionNumber == 0) {
        SetError(IDS_ORDER_AUCTION_NUMBER_MISSING);
        return;
    }
    if (!m_bAllContracts) SendPrevTradesRequest();
}

bool CTradeQuery::PostRequest(const void* data, int length) {
    // Requests go out through the interactive window of the market session. Without that window
    // the answer is false, and the callers report a communications failure.
    const win::CMsgTarget* link = gHandler.GetInteractiveWindow(kMarketCD);
    return link && gHandler.PostDataMessage(link, Msg::SendRequest, 0, data, length) != 0;
}

void CTradeQuery::SendPrevTradesRequest() {
    AwaitingReply = 1;
    m_Request.header.transCode = TransCode::PrevTrades;
    m_Request.header.length = int16_t(sizeof m_Request);
    // Until the reply arrives ErrorId holds this mark instead of a result.
    ErrorId = TradeQueryError::kAwaitingHost;
    if (!PostRequest(&m_Request, int(sizeof m_Request))) {
        // Nothing will answer: the window must not wait.
        AwaitingReply = 0;
        ErrorId = IDS_COMMUNICATIONS_FAILED;
    }
}

void CTradeQuery::SendSummaryRequest() {
    // Unlike the trades request, this one leaves ErrorId alone when it was posted, so the outcome
    // of the page stays in place.
    AwaitingReply = 1;
    m_SummaryRequest.header.transCode = TransCode::PrevTradesSummary;
    m_SummaryRequest.header.length = int16_t(sizeof m_SummaryRequest);
    if (!PostRequest(&m_SummaryRequest, int(sizeof m_SummaryRequest))) {
        AwaitingReply = 0;
        ErrorId = IDS_COMMUNICATIONS_FAILED;
    }
}

void CTradeQuery::SetPagingDirection(char direction) {
    PrevTradesRequest& r = m_Request;
    r.direction = direction;
    // 'U' continues from the top row and 'D' from the last one, row 3 of a page of four; an empty
    // page falls back to row 0. 'H' and 'E' give -1 and leave the paging key and side as they
    // were.
    const int from = direction == 'U' ? 0 : direction == 'D' ? std::max(m_nRows - 1, 0) : -1;
    if (from >= 0) {
        int16_t side = 0;
        if (Cash()) {
            std::memcpy(r.pagingKey, m_CMRows[from].pagingKey, sizeof r.pagingKey);
            side = m_CMRows[0].buySell ? m_CMRows[from].buySell : 0;
        } else {
            std::memcpy(r.pagingKey, m_Rows[from].pagingKey, sizeof r.pagingKey);
            side = m_Rows[0].side ? m_Rows[from].side : 0;
        }
        // The side is sent as a character, 1 as '1' and 2 as '2'. An empty page has no side to
        // give and sends '2'.
        r.side = side ? char('0' + side) : '2';
    }
    r.position = m_Filter.position == 'O' ? '1' : m_Filter.position == 'C' ? '2' : '0';
    // A zero token, which is zero in either byte order, means that no contract was prepared, and
    // nothing is sent.
    if (r.token != 0 && !m_bAllContracts) SendPrevTradesRequest();
}

void CTradeQuery::HostPaging(char direction) {
    if (m_bAllContracts && TradeQuerySession().m_nHostInquiry) {
        SetError(IDS_TRD_DATA_NOT_AVAILABLE);
        return;
    }
    SetPagingDirection(direction);
}

void CTradeQuery::LoadSummary() {
    // Prefers the market information in the local database and asks the host only when there is
    // none. A contract that is not found gives token 0 and leaves m_nSecurityStatus unchanged.
    ContractRecord record{};
    const bool found = LookupContract(&record);
    const int16_t marketType = MarketTypeCode();
    if (found) {
        if (Cash())
            m_nSecurityStatus = record.marketTypes[0].status;
        else if (marketType >= 1 && marketType <= 4)
            m_nSecurityStatus = record.marketTypes[marketType - 1].status;
    }
    BuildHeader();
    if (found && !Cash())
        SetDescriptorText(m_Header, Descriptor::kCaLevel, QByteArray::number(record.caLevel));
    const int32_t token = found ? record.token : 0;
    const int16_t auction = marketType == kAuctionMarket ? m_Filter.auctionNumber : 0;
    m_SummaryKey = MktInfoKey{token, BookTypeCode(marketType), auction};
    MktInfoRecord info{};
    if (gLocalDB->GetPrvTrdStatusInfo(&m_SummaryKey, &info) == 0) {
        m_Summary.token = info.token;
        m_Summary.marketType = marketType;
        m_Summary.lastTradedPrice = info.lastTradedPrice;
        m_Summary.lastTradedQuantity = info.lastTradeQuantity;
        m_Summary.lastTradeTime = info.lastTradeTime;
        m_Summary.totalTradedQuantity = info.volumeTradedToday;
        return;
    }
    // The administrator's session sends no requests, so the summary stays as it is.
    if (TradeQuerySession().m_nUserType == kUserAdmin) return;
    m_SummaryRequest = PrevTradesSummaryRequest{};
    m_SummaryRequest.token = Wire32(token);
    m_SummaryRequest.marketType = Wire16(marketType);
    m_SummaryRequest.auctionNumber = Wire16(auction);
    SendSummaryRequest();
    m_Summary.token = token;
}

// --- the record filter ---

bool CTradeQuery::TradeMatches(const OrderTradeRecord& t) const {
    return Matches(m_Filter, MarketTypeCode(), m_Criteria.startTime, m_Criteria.endTime, Cash(),
                   t);
}

bool CTradeQuery::Matches(const Filter& filter, int16_t marketType, int32_t startTime,
                          int32_t endTime, bool cash, const OrderTradeRecord& t) {
    // Works on its arguments alone, which lets the fold in LoadTotals apply the same test with
    // copies of the filter. A user, branch or time of zero and a position or cover of 'A' do not
    // restrict; the member id and market type must always agree.
    if (t.iLatestStatus != LatestStatus::kTrade || !IsTradeKind(t.iOrderTradeStatus)) return false;
    if (filter.userId && t.iTraderNum != filter.userId) return false;
    if (filter.branchId && t.iUsrBranchNo != filter.branchId) return false;
    if (TrimmedFieldText(t.cBrokerId) != filter.memberId) return false;
    if (t.iMarketType != marketType) return false;
    // Both bounds are exclusive: with a start of 36000 a trade at 36000 is left out and one at
    // 36001 is taken.
    if (startTime && t.lActivityTime <= startTime) return false;
    if (endTime && t.lActivityTime >= endTime) return false;
    const QByteArrayView account = TrimmedFieldText(t.cAccountNumber);
    // "ALL CLIENT" takes every account except the member's own, which is stored under the member
    // id. "ALL" takes that one too.
    if (filter.account == "ALL CLIENT") {
        if (account == filter.memberId) return false;
    } else if (filter.account != "ALL" && account != filter.account) {
        return false;
    }
    if (filter.position != 'A' && t.cOpenClose != filter.position) return false;
    if (filter.cover != 'A' && t.cCoverUncover != filter.cover) return false;
    return !(cash && filter.auctionNumber && t.iAuctionNumber != filter.auctionNumber);
}

bool CTradeQuery::OfKeyContract(const OrderTradeRecord& t) const {
    return OfContract(m_Key.contract, Cash(), t);
}

bool CTradeQuery::OfContract(const OrderContract& k, bool cash, const OrderTradeRecord& t) {
    // Cash contracts are told apart by series, derivatives by expiry, strike and option type. The
    // CA level plays no part here; InKeyRange adds it where a run of the key matters.
    const bool names = FieldText(t.cSymbol) == FieldText(k.cSymbol) &&
                       FieldText(t.cInstrumentName) == FieldText(k.cInstrumentName);
    if (cash) return names && FieldText(t.cSeries) == FieldText(k.cSeries);
    return names && t.lExpiryDate == k.lExpiryDate && t.lStrikePrice == k.lStrikePrice &&
           FieldText(t.cOptionType) == FieldText(k.cOptionType);
}

bool CTradeQuery::InKeyRange(const OrderTradeRecord& t) const {
    // The latest status is not compared, so a start key may carry another status than the trades
    // it leads to; Matches sorts those out.
    const OrderContract& k = m_Key.contract;
    return OfKeyContract(t) && FieldText(t.cSeries) == FieldText(k.cSeries) &&
           t.lExpiryDate == k.lExpiryDate && t.lStrikePrice == k.lStrikePrice &&
           FieldText(t.cOptionType) == FieldText(k.cOptionType) && t.iCALevel == k.iCALevel &&
           t.iMarketType == m_Key.iMarketType && t.iBuySell == m_Key.iBuySell;
}

// --- the database walk ---

OrderTradeTrades CTradeQuery::SearchKey(TradeBook) const {
    // The walk starts where the paging method left m_Key. OnRecordsEnd moves the same key before
    // it answers kReposition.
    return m_Key;
}

int CTradeQuery::OnTradeRecord(TradeBook book, const OrderTradeRecord& t, int16_t step) {
    if (book != Book()) return kStop;
    // The key's trades are one run of the key: past it, the side has no more.
    if (!InKeyRange(t)) return OnRecordsEnd(book, step, t);
    if (!TradeMatches(t)) return 0;
    // Counted before the step is looked at, since PrevPage needs the number from a pass that shows
    // nothing.
    ++m_nRows;
    if (step == kStepPrevCount) return 0;
    ++(t.iBuySell == kTradeQueryBuy ? m_nBuys : m_nSells);
    AddTradeRow(t);
    return 0;
}

int CTradeQuery::OnRecordsEnd(TradeBook book, int16_t step, const OrderTradeRecord&) {
    if (book != Book()) return kStop;
    // The two sides are separate runs of the key, so a page that crosses from one to the other
    // needs a new start position.
    const bool forward = step == kStepStart || step == kStepNext || step == kStepFirst ||
                         (step == kStepRefill && Forward());
    // Buys come before sells: forward the sells follow the buys, backward the buys precede
    // the sells.
    if (forward && m_Key.iBuySell == kTradeQueryBuy) {
        m_Key.iBuySell = kTradeQuerySell;
        // Going on from the last sell shown keeps sells from appearing twice. If the page held
        // buys only, m_LastSell is kBeforeAll and the sells begin with their first one.
        m_Key.lActivityTime = m_LastSell.time;
        m_Key.lFillNumber = m_LastSell.number;
        return kReposition;
    }
    if (!forward && m_Key.iBuySell == kTradeQuerySell) {
        m_Key.iBuySell = kTradeQueryBuy;
        m_Key.lActivityTime = m_FirstBuy.time;
        m_Key.lFillNumber = m_FirstBuy.number;
        return kReposition;
    }
    return kStop;
}

bool CTradeQuery::TotalsMatch(TradeBook book, const OrderTradeIndexG& key,
                              const OrderTradeRecord& t) const {
    // OfKeyContract compares with m_Key, so LoadTotals puts its contract there before it reads.
    return book == Book() && t.iBuySell == key.iBuySell && OfKeyContract(t) && TradeMatches(t);
}

bool CTradeQuery::OnTotalsRecord(TradeBook book, const OrderTradeIndexG& key,
                                 const OrderTradeRecord& t) {
    // The totals are counted exactly here, so that the trades changed later can be taken out
    // and put in again to the unit.
    if (!TotalsMatch(book, key, t)) return false;
    m_Counted.Add(t, 1);
    return true;
}

void CTradeQuery::AddTradeRow(const OrderTradeRecord& t) {
    // NextPage leaves the old rows in place, and they go only when the first new one arrives. If
    // no trade follows, the page shown stays.
    if ((m_nFlags & kNextPage) && m_nRowIndex == 0) ClearPage();
    // Matches beyond the four rows are dropped here, in either direction.
    if (m_nRowIndex < 0 || m_nRowIndex > 3) return;
    TradeRow& r = m_Rows[m_nRowIndex];
    r = TradeRow{};
    r.orderNumber = t.dOrderNumber;
    r.side = t.iBuySell;
    r.openClose = t.cOpenClose;
    r.coverUncover = t.cCoverUncover;
    r.proClient = t.iProClient;
    std::memcpy(r.participant, t.cParticipant, sizeof r.participant);
    r.giveUp = t.cGiveupflag;
    std::memcpy(r.account, t.cAccountNumber, sizeof r.account);
    r.tradeNumber = t.lFillNumber;
    r.quantity = t.lFillQty;
    r.price = t.lFillPrice;
    r.tradeTime = t.lActivityTime;
    SetFieldText(r.tradingMemberId, TrimmedFieldText(t.cBrokerId));
    r.userId = t.iTraderNum;
    r.branchId = t.iUsrBranchNo;
    r.inUse = 1;
    r.userId2 = t.iTraderNum;
    // Backward steps start at row 3 and fill upwards, so a page reads in the same order whichever
    // way it was reached.
    m_nRowIndex += (m_nFlags & (kPrevPage | kEnd)) ? -1 : 1;
}

bool CTradeQuery::Walk(int16_t step) {
    OrderTradeRecord buffer{};
    // False means that the database could not be read. A walk without matches can still be true,
    // so NextPage tests m_nRows as well.
    const int16_t result =
        Cash() ? gLocalDB->GetAuctionDisplayRecordsFromDB(step, &buffer, *this, kSlot)
               : gLocalDB->GetDisplayRecordsFromDB(step, &buffer, *this, kSlot);
    return result == 0;
}

int CTradeQuery::ShowPage(bool header) {
    // The positions come first because the next paging step starts from them, even if the totals
    // below cannot be read.
    SetPositions();
    if (header) BuildHeader();
    LoadTotals();
    LoadSummary();
    return 1;
}

CTradeQuery::KeptPage CTradeQuery::KeepPage() const {
    KeptPage page{{}, m_nRows, m_nBuys, m_nSells};
    std::copy(std::begin(m_Rows), std::end(m_Rows), page.rows);
    return page;
}

int CTradeQuery::RestorePage(const KeptPage& page) {
    std::copy(std::begin(page.rows), std::end(page.rows), m_Rows);
    m_nRows = page.count;
    m_nBuys = page.buys;
    m_nSells = page.sells;
    // The old rows stay on view after a failed read, and the error also drops the paging flag of
    // the step that failed.
    return SetError(IDS_TRD_RECORDS_LOCKED), 0;
}

void CTradeQuery::SetPositions() {
    // A side missing from the page still needs a position. On a page of sells, buys count as
    // wholly passed: forward finds no more of them, backward starts from the last one. On a page
    // of buys, the sells are all still to come.
    m_FirstBuy = m_LastBuy = kAfterAll;
    m_FirstSell = m_LastSell = kBeforeAll;
    bool buys = false;
    bool sells = false;
    for (const TradeRow& r : m_Rows) {
        if (!r.inUse) continue;
        const Position p{r.tradeTime, r.tradeNumber};
        if (r.side == kTradeQueryBuy) {
            if (!buys) m_FirstBuy = p;
            m_LastBuy = p;
            buys = true;
        } else if (r.side == kTradeQuerySell) {
            if (!sells) m_FirstSell = p;
            m_LastSell = p;
            sells = true;
        }
    }
    // With no rows at all both sides stand before their first trade, so paging forward starts at
    // the beginning.
    if (!buys && !sells) m_FirstBuy = m_LastBuy = kBeforeAll;
}

void CTradeQuery::LoadTotals() {
    OrderTradeIndexG key{};
    const OrderTradeTrades page = ContractKeyOf();
    key.contract = page.contract;
    key.iMarketType = page.iMarketType;
    key.iLatestStatus = LatestStatus::kTrade;
    // The totals follow the trades as they are stored and changed while what they count stays
    // (the contract and the filter): a page costs its rows, not every trade of the contract.
    QByteArray stamp(reinterpret_cast<const char*>(&key), sizeof key);
    const auto add = [&stamp](const auto value) {
        stamp.append(reinterpret_cast<const char*>(&value), sizeof value);
    };
    add(Cash());
    add(MarketTypeCode());
    add(m_Filter.userId);
    add(m_Filter.branchId);
    add(m_Filter.position);
    add(m_Filter.cover);
    add(m_Filter.auctionNumber);
    add(m_Criteria.startTime);
    add(m_Criteria.endTime);
    // The zero byte separates the two texts; without it member "AB" with account "C" and member
    // "A" with account "BC" would give the same stamp.
    stamp.append(m_Filter.memberId).append('\0').append(m_Filter.account);
    const int32_t type = Cash() ? IdvRec::AUCTION_ORDER_TRADE : IdvRec::ORDER_TRADE;
    if (!m_Running.Read(type, stamp, &m_Counted)) {
        // The walk's stretch of the trades key: the contract's trades of the market type and
        // side, those the filter takes.
        const auto fold = [key, filter = m_Filter, marketType = MarketTypeCode(),
                           start = m_Criteria.startTime, end = m_Criteria.endTime,
                           cash = Cash()](ExactTradeTotals& totals, const void* before,
                                          const void* after) {
            // A change takes the old record out and puts the new one in: a quantity going from 50
            // to 30 subtracts 50 and adds 30, and the count stays the same. A null record is
            // skipped, so a trade with just one of the two counts once.
            for (const auto& [record, sign] : {std::pair{before, -1}, {after, 1}}) {
                if (!record) continue;
                OrderTradeRecord t;
                std::memcpy(&t, record, sizeof t);
                // Add books whatever is not a buy as a sell, so other sides have to be kept out
                // here.
                if (t.iBuySell != kTradeQueryBuy && t.iBuySell != kTradeQuerySell) continue;
                if (!SameContract(t, key.contract) || t.iCALevel != key.contract.iCALevel ||
                    t.iMarketType != key.iMarketType || t.iLatestStatus != key.iLatestStatus ||
                    !OfContract(key.contract, cash, t) ||
                    !Matches(filter, marketType, start, end, cash, t))
                    continue;
                totals.Add(t, sign);
            }
        };
        // Kept so that a failed count can put the earlier totals back instead of leaving a partial
        // sum.
        const ExactTradeTotals counted = m_Counted;
        // The count borrows m_Key for its contract; the paging key has to return afterwards,
        // whether the count succeeded or not.
        const OrderTradeTrades walkKey = m_Key;
        m_Key.contract = page.contract; // the contract the totals filter compares with
        const bool read = m_Running.Recount(type, stamp, fold, [&](ExactTradeTotals* totals) {
            // OnTotalsRecord adds to m_Counted, so it is emptied at the start of the count and
            // copied out only after both sides were read.
            m_Counted = ExactTradeTotals{};
            bool all = true;
            for (int16_t side : {kTradeQueryBuy, kTradeQuerySell}) {
                key.iBuySell = side;
                OrderTradeRecord buffer{};
                const int16_t result =
                    Cash() ? gLocalDB->GetAuctionTotalRecordsFromDB(&key, &buffer, *this, kSlot)
                           : gLocalDB->GetTotalRecordsFromDB(&key, &buffer, *this, kSlot);
                all = all && result == 0;
            }
            *totals = m_Counted;
            return all;
        });
        m_Key = walkKey;
        if (!read) {
            m_Counted = counted;
            SetError(IDS_TRD_RECORDS_LOCKED);
        }
    }
    m_Totals = m_Counted.Totals();
}

CTradeQuery::ExactTradeTotals&
CTradeQuery::ExactTradeTotals::operator+=(const ExactTradeTotals& other) {
    for (const auto& [to, from] : {std::pair{&buy, &other.buy}, {&sell, &other.sell}}) {
        to->count += from->count;
        to->quantity += from->quantity;
        to->value += from->value;
    }
    return *this;
}

void CTradeQuery::ExactTradeTotals::Add(const OrderTradeRecord& t, int sign) {
    // The sums are integers, so a trade taken out with -1 cancels its earlier +1 exactly;
    // floating-point sums could leave a remainder. The value is 128 bits wide because quantity
    // times unscaled price grows fast over many trades.
    Side& s = t.iBuySell == kTradeQueryBuy ? buy : sell;
    s.count += sign;
    s.quantity += sign * int64_t{t.lFillQty};
    s.value += sign * (__int128{t.lFillQty} * t.lFillPrice);
}

TradeTotals CTradeQuery::ExactTradeTotals::Totals() const {
    const auto of = [](const Side& s) {
        // Prices are scaled only here. 50 at 1255000000 and 50 at 1265000000 sum to 126000000000,
        // which is a value of 12600 and an average of 126 over 100. Without quantity the average
        // stays 0, which avoids a division by zero.
        TradeQueryConsumer::SideTotals out{int32_t(s.count), int32_t(s.quantity),
                                           double(s.value) * 1e-7, 0};
        if (out.quantity != 0) out.averagePrice = out.value / out.quantity;
        return out;
    };
    return {of(buy), of(sell)};
}

// --- the local steps ---

void CTradeQuery::TakeTradeContract(const OrderTradeRecord& t, bool header) {
    // Writes the contract of a trade back into the criteria as text, then forms the key from those
    // texts, so criteria, header and key name the same contract.
    ContractCriteria& c = Contract();
    SetFieldText(c.instrumentName, FieldText(t.cInstrumentName));
    SetFieldText(c.symbol, FieldText(t.cSymbol));
    if (Cash()) {
        SetFieldText(c.series, FieldText(t.cSeries));
    } else {
        SetFieldText(c.optionType, FieldText(t.cOptionType));
        QByteArray expiry;
        gHandler.FormatHostDate(t.lExpiryDate, expiry);
        SetFieldText(c.expiry, expiry);
        SetFieldText(c.strike, StrikeText(t.lStrikePrice));
        SetFieldText(c.caLevel, QByteArray::number(t.iCALevel));
    }
    if (header) BuildHeader();
    m_Key.contract = ContractKeyOf().contract;
}

void CTradeQuery::StartOnFirstContract(bool last) {
    OrderTradeTrades key = ContractKeyOf();
    SetFieldText(key.contract.cSymbol, last ? "Z" : "A");
    OrderTradeRecord first{};
    const int16_t found = last ? (Cash() ? gLocalDB->GetAuctionTradeLT(&key, &first, kSlot)
                                         : gLocalDB->GetTradeLT(&key, &first, kSlot))
                               : (Cash() ? gLocalDB->GetAuctionTradeGT(&key, &first, kSlot)
                                         : gLocalDB->GetTradeGT(&key, &first, kSlot));
    // If the search finds nothing, the criteria keep the contract they already have.
    if (found == 0) TakeTradeContract(first, false);
}

void CTradeQuery::LocalStart() {
    if (Cash() && MarketTypeCode() == kAuctionMarket && m_Filter.auctionNumber == 0) {
        SetError(IDS_ORDER_AUCTION_NUMBER_MISSING);
        return;
    }
    if (!Cash() && FieldText(Contract().symbol).isEmpty() &&
        TradeQuerySession().m_nUserType == kUserDealer) {
        // m_bFirstSymbol stays set, so FirstPage and LastPage look for their contract anew;
        // m_bFirstLookup ends once a contract was found.
        m_bFirstSymbol = 1;
        m_bFirstLookup = 1;
    }
    if (m_bFirstLookup) {
        OrderTradeTrades key = ContractKeyOf();
        SetFieldText(key.contract.cSymbol, "A");
        OrderTradeRecord first{};
        if (gLocalDB->GetTradeGT(&key, &first, kSlot) != 0) {
            SetError(IDS_TRD_NO_TRADES);
            return;
        }
        TakeTradeContract(first, false);
        m_nFlags |= kForward;
        m_bFirstLookup = 0;
    }
    m_Key = ContractKeyOf();
    m_Key.iBuySell = kTradeQueryBuy;
    m_Key.iLatestStatus = LatestStatus::kSuperseded;
    m_Key.lActivityTime = m_Criteria.startTime;
    m_Key.lFillNumber = 0;
    // The walk goes over to the sells from this position, so they begin at the same start time as
    // the buys.
    m_LastSell = Position{m_Criteria.startTime, 0};
    m_nRows = m_nBuys = m_nSells = m_nRowIndex = 0;
    ClearPage();
    if (!Walk(kStepStart)) {
        SetError(IDS_TRD_RECORDS_LOCKED);
        return;
    }
    ShowPage(false);
}

int CTradeQuery::NextPage() {
    const int route = PagingRoute();
    if (route < 0) return gHandler.Beep(), 0;
    if (route > 0) return HostPaging('D'), 1;

    // After the end of the list, or after LastPage, paging forward begins again with the first
    // trades.
    const bool restart = m_nRows == 0 || (m_nFlags & kEnd);
    const int16_t rows = m_nRows, buys = m_nBuys, sells = m_nSells;
    m_nFlags = kNextPage;
    m_Key = ContractKeyOf();
    m_Key.iLatestStatus = LatestStatus::kTrade;
    m_Key.iBuySell = kTradeQueryBuy;
    const Position from = restart ? kBeforeAll : m_LastBuy;
    if (restart) m_LastSell = kBeforeAll;
    m_Key.lActivityTime = from.time;
    m_Key.lFillNumber = from.number;
    m_nRows = m_nBuys = m_nSells = m_nRowIndex = 0;
    const bool read = Walk(kStepNext);
    if (!read || m_nRows == 0) {
        // No new row has replaced the page if no trade followed, so its counts are put back to
        // agree with the rows still shown.
        m_nRows = rows;
        m_nBuys = buys;
        m_nSells = sells;
        if (!read) return SetError(IDS_TRD_RECORDS_LOCKED), 0;
        // Zero means that the next contract was found and Start has already built its page. Only
        // without one is the end of the list reported, and an error set by the search is kept.
        if (m_bAllContracts && FindContractWithTrades(kSearchNext) == 0) return 1;
        if (ErrorId == 0) ErrorId = IDS_END_OF_LIST;
        m_nFlags = kEnd;
        return 0;
    }
    return ShowPage(true);
}

int CTradeQuery::PrevPage() {
    const int route = PagingRoute();
    if (route < 0) return gHandler.Beep(), 0;
    if (route > 0) return HostPaging('U'), 1;

    // At the top of the first page there is nothing earlier in this contract, so an inquiry over
    // all contracts turns to the previous one, which Start then shows from its first page.
    if (m_Rows[0].tradeNumber == m_FirstRow.tradeNumber &&
        m_Rows[0].orderNumber == m_FirstRow.orderNumber) {
        m_nFlags = kPrevPage;
        if (m_bAllContracts && FindContractWithTrades(kSearchPrevious) == 0) return 1;
        if (ErrorId == 0) ErrorId = IDS_FIRST_PAGE_VIEWED;
        m_nFlags = kFirstPageReached;
        return 0;
    }
    const KeptPage kept = KeepPage();

    // Count up to four trades before the page shown, then read them back from the same place,
    // or the first page when fewer come before it.
    m_nFlags = kPrevPage;
    m_Key = ContractKeyOf();
    m_Key.iLatestStatus = LatestStatus::kTrade;
    m_Key.iBuySell = kTradeQuerySell;
    m_Key.lActivityTime = m_FirstSell.time;
    m_Key.lFillNumber = m_FirstSell.number;
    m_nRows = 0;
    bool read = Walk(kStepPrevCount);
    if (read) {
        // With ten trades LastPage shows 7 to 10 and one step back gives 3 to 6. The next step
        // counts just two, so the page is read forward from the start as 1 to 4 and no short page
        // appears in front.
        const bool four = m_nRows == kPageRows;
        // The counting pass may have moved m_Key over to the buys, so the key is built afresh for
        // the second pass.
        m_Key = ContractKeyOf();
        m_nRows = m_nBuys = m_nSells = 0;
        ClearPage();
        if (four) {
            m_Key.iLatestStatus = LatestStatus::kTrade;
            m_Key.iBuySell = kTradeQuerySell;
            m_Key.lActivityTime = m_FirstSell.time;
            m_Key.lFillNumber = m_FirstSell.number;
            m_nRowIndex = 3;
        } else {
            // Without kPrevPage AddTradeRow fills the rows downwards from 0, as this forward pass
            // needs.
            m_nFlags = kForward;
            m_Key.iLatestStatus = LatestStatus::kSuperseded;
            m_Key.iBuySell = kTradeQueryBuy;
            m_Key.lActivityTime = m_Criteria.startTime;
            m_LastSell = Position{m_Criteria.startTime, 0};
            m_nRowIndex = 0;
        }
        read = Walk(kStepRefill);
    }
    if (!read) return RestorePage(kept);
    return ShowPage(false);
}

int CTradeQuery::FirstPage() {
    const int route = PagingRoute();
    if (route < 0) return gHandler.Beep(), 0;
    if (route > 0) return HostPaging('H'), 1;

    const KeptPage kept = KeepPage();
    m_nFlags = kFirstPage;
    if (m_bFirstSymbol) StartOnFirstContract(false);
    m_Key = ContractKeyOf();
    m_Key.iLatestStatus = LatestStatus::kSuperseded;
    m_Key.iBuySell = kTradeQueryBuy;
    // Sells shown earlier must not shorten the first page, so their position goes back before all
    // of them.
    m_LastSell = kBeforeAll;
    m_nRows = m_nBuys = m_nSells = m_nRowIndex = 0;
    ClearPage();
    if (!Walk(kStepFirst)) return RestorePage(kept);
    return ShowPage(false);
}

int CTradeQuery::LastPage() {
    // A page that is not full has no later one to go to, so only its totals and summary are
    // refreshed.
    if (m_nRows < kPageRows) {
        LoadTotals();
        LoadSummary();
        return 1;
    }
    const int route = PagingRoute();
    if (route < 0) return gHandler.Beep(), 0;
    if (route > 0) return HostPaging('E'), 1;

    const KeptPage kept = KeepPage();
    m_nFlags = kEnd;
    if (m_bFirstSymbol) StartOnFirstContract(true);
    m_Key = ContractKeyOf();
    m_Key.iLatestStatus = LatestStatus::kTrade;
    m_Key.iBuySell = kTradeQuerySell;
    m_Key.lActivityTime = INT_MAX;
    m_Key.lFillNumber = INT_MAX;
    // The walk starts at the end of the sells and, when they run out, must enter the buys at their
    // end as well.
    m_FirstBuy = kAfterAll;
    m_nRowIndex = 3;
    m_nRows = m_nBuys = m_nSells = 0;
    ClearPage();
    if (!Walk(kStepLast)) return RestorePage(kept);
    if (m_nRows > 0 && m_nRows < kPageRows) {
        // Filling from row 3 leaves a short page at the bottom. With two trades, rows 2 and 3 move
        // to 0 and 1 and the old places are cleared.
        std::copy(m_Rows + (kPageRows - m_nRows), m_Rows + kPageRows, m_Rows);
        std::fill(m_Rows + m_nRows, m_Rows + kPageRows, TradeRow{});
    }
    return ShowPage(true);
}

// --- all contracts ---

int CTradeQuery::FindContractWithTrades(int direction) {
    // Looks for another contract that has trades passing the filter. The answer is 0 when one was
    // found and Start has run on it, and 1 when the page must stay as it is.
    const CMarketSession& s = TradeQuerySession();
    if (m_Filter.branchId != s.m_nBranch || m_Filter.userId != s.m_nUserId) {
        ErrorId = IDS_TRD_DATA_NOT_AVAILABLE;
        return 1;
    }
    const OrderTradeTrades current = ContractKeyOf();
    const bool anyOption =
        FieldText(Contract().optionType) == "AL" || FieldText(Contract().optionType) == "ALL";
    const bool forward = direction != kSearchPrevious;
    // OfKeyContract compares with m_Key, which is how the contract already shown is left out
    // below.
    m_Key = current;

    bool found = false;
    OrderTradeRecord best{};
    // Buys and sells are searched separately and may lead to different contracts. This order picks
    // the nearer one: going forward, "BC" from the sells wins over "CD" from the buys, and going
    // back the later one wins.
    auto before = [&](const OrderTradeRecord& a, const OrderTradeRecord& b) {
        const int bySymbol = FieldText(a.cSymbol).compare(FieldText(b.cSymbol));
        if (bySymbol != 0) return bySymbol < 0;
        if (a.lExpiryDate != b.lExpiryDate) return a.lExpiryDate < b.lExpiryDate;
        if (a.lStrikePrice != b.lStrikePrice) return a.lStrikePrice < b.lStrikePrice;
        return FieldText(a.cOptionType).compare(FieldText(b.cOptionType)) < 0;
    };
    for (int16_t side : {kTradeQueryBuy, kTradeQuerySell}) {
        OrderTradeTrades key = current;
        key.iLatestStatus = LatestStatus::kTrade;
        key.lActivityTime = 0;
        if (direction == kSearchFirst) {
            // One below the side sought, 0 for buys and 1 for sells, so that a search for greater
            // keys starts ahead of that side's trades.
            key.iBuySell = int16_t(side - 1);
        } else if (direction == kSearchPrevious) {
            // Above both sides, 1 and 2, for a search that goes down.
            key.iBuySell = 3;
        } else {
            key.iBuySell = int16_t(side - 1);
            key.iLatestStatus = 3;
            key.lActivityTime = INT_MAX;
        }
        OrderTradeRecord t{};
        int16_t r = forward ? (Cash() ? gLocalDB->GetAuctionTradeGT(&key, &t, kSlot)
                                      : gLocalDB->GetTradeGT(&key, &t, kSlot))
                            : (Cash() ? gLocalDB->GetAuctionTradeLT(&key, &t, kSlot)
                                      : gLocalDB->GetTradeLT(&key, &t, kSlot));
        for (; r == 0; r = forward ? (Cash() ? gLocalDB->GetAuctionTradeNext(&t, kSlot)
                                             : gLocalDB->GetTradeNext(&t, kSlot))
                                   : (Cash() ? gLocalDB->GetAuctionTradePrev(&t, kSlot)
                                             : gLocalDB->GetTradePrev(&t, kSlot))) {
            if (t.iBuySell != side) continue;
            if (FieldText(t.cInstrumentName) != FieldText(current.contract.cInstrumentName))
                continue;
            if (!Cash() && !anyOption &&
                FieldText(t.cOptionType) != FieldText(current.contract.cOptionType))
                continue;
            // A trade that fails the filter must not select its contract, or the restarted inquiry
            // would show an empty page.
            if (OfKeyContract(t) || !TradeMatches(t)) continue;
            if (!found || (forward ? before(t, best) : before(best, t))) best = t;
            found = true;
            break;
        }
    }
    if (!found) {
        // The paging step is over without a new page. ErrorId is written directly, since SetError
        // would also clear the flags that remain; for the next and previous searches the caller
        // supplies the message.
        m_nFlags &= ~(kNextPage | kPrevPage | kFirstPage);
        if (direction == kSearchFirst)
            ErrorId = Cash() ? IDS_TRD_NO_AUCTION_TRADES : IDS_TRD_NO_TRADES;
        if (direction == kSearchNext) m_nFlags |= kEnd;
        return 1;
    }
    TakeTradeContract(best, true);
    // The restart fills its rows from 0 downwards. A kPrevPage left over from PrevPage would make
    // AddTradeRow step to -1 after the first trade and drop the others.
    m_nFlags = 0;
    Start(m_Criteria, 1);
    return 0;
}
