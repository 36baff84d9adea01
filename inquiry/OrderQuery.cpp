// The outstanding-order engine: the checks of an inquiry, the choice of the source, the row
// filter, the local pages and moves over the user's order books, and the page handed to the
// window. The host's pages are in OrderQueryHost.cpp.

#include "inquiry/OrderQuery.h"

#include "inquiry/InquiryRequests.h"
#include "localdb/LocalDB.h"
#include "localdb/RecordTypes.h"
#include "protocol/FieldText.h"
#include "resources/StringIds.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/UserTypes.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

namespace {

constexpr int32_t kLowestDerivativeToken = 1001;
constexpr int16_t kLookupCaLevel = 99;
constexpr int16_t kFirstOptionInstrument = 1001;
// The page modes of the book reads.
constexpr int16_t kFirstRows = 2;

// The index of side 1 (buy) or 2 (sell) in the engine's arrays.
int Index(int16_t side) {
    // Any side other than 1 lands in the sell half.
    return side == 1 ? 0 : 1;
}

bool IsOrderKind(int16_t kind) {
    return kind == OrderKind::kEntered || kind == OrderKind::kModified ||
           kind == OrderKind::kPartlyTraded;
}

// The market whose name and status letter a book type's title carries (1 normal, 2 odd lot,
// 3 retail debt, 4 auction).
int MarketOfBookType(int16_t bookType) {
    switch (bookType) {
    case 5:
        return 2;
    case 6:
        return 3;
    case 7:
        return 4;
    default:
        return 1;
    }
}

} // namespace

// The user, branch, type and logon kind are copied once from the session; a later change there
// does not affect this query.
CFOOrderQuery::CFOOrderQuery() {
    const CMarketSession& s = gApp.m_Sessions[kMarketCD];
    m_userId = s.m_nUserId;
    m_branch = s.m_nBranch;
    m_userType = s.m_nUserType;
    m_altLogon = s.m_bAltSignOn;
}

// Read from the session at each call, unlike the values copied in the constructor.
bool CFOOrderQuery::SpecialTermsMerge() const {
    return gApp.m_Sessions[kMarketCD].m_nSecondBatch != 0;
}

int16_t CFOOrderQuery::BookSelector() const {
    return m_bookType == kStopLossBookType ? BookPage::kStopLossBook : int16_t(1);
}

// --- start ---

int CFOOrderQuery::Start(OrderInquiryCriteria* criteria, int32_t& error, OrderQueryResult& result) {
    // The pointer is kept, not the contents: the row filter reads the account and the other
    // choices through it on later pages, so the criteria must outlive their use here.
    m_criteria = criteria;
    m_totals = BookTotals{};
    // Totals still running for an earlier inquiry must not answer this one.
    m_running.Forget();
    error = 0;
    ContractCriteria& c = Contract();
    const QByteArrayView symbol = FieldText(c.symbol);
    // These are the prompts of the entry fields; finding one means that the user never filled the
    // field in.
    if (symbol == "SYMBOL" || FieldText(c.expiry) == "DDMMMYYYY") {
        error = IDS_ORDER_CONTRACT_INVALID;
        return 0;
    }
    m_bookType = int16_t(gHandler.GetBookType(QString::fromLatin1(FieldText(c.bookType))));

    // An empty symbol, or one starting with a blank, asks for every contract in turn instead of
    // one.
    m_allSecurities = symbol.isEmpty() || symbol.startsWith(' ');
    if (m_allSecurities) {
        // Walking through all contracts is done on the local books alone, so it is offered only
        // for the user's own orders.
        if (criteria->branch != m_branch || criteria->userId != m_userId) {
            error = IDS_OO_ALL_SECURITIES_OWN_ONLY;
            return 0;
        }
    } else {
        ContractRecord record{};
        if (!LookupContract(&record)) {
            error = IDS_ORDER_CONTRACT_INVALID;
            return 0;
        }
        if (!TakesToken(record.token)) {
            error = IDS_ORDER_CONTRACT_NOT_DERIVATIVE;
            return 0;
        }
        // The level found here goes into the book keys that ContractBook builds from now on.
        m_caLevel = record.caLevel;
        m_token = record.token;
    }
    // Fills in the first contract that has an order to show. When there is none the start still
    // goes on and returns 1 with an empty page, so a caller has to look at error as well as the
    // return value.
    if (m_allSecurities && MoveToNewContract(ContractMove::kFirst) != 0)
        error = IDS_NO_OUTSTANDING_ORDERS_QUOTED;

    const bool otherUser = criteria->userId != m_userId;
    const bool otherBranch = criteria->branch != m_branch;
    // The local books serve a user's own orders and the host serves the rest. A corporate manager
    // asking for his own user and branch reads locally, but goes to the host for another user or
    // branch; for a branch manager only the user is compared. An alternate logon sends all three
    // kinds of trading user to the host.
    switch (m_userType) {
    case kUserDealer:
        m_useHost = m_altLogon != 0;
        break;
    case kUserControl0:
    case kUserControl1:
    case kUserInquiry:
        m_useHost = true;
        break;
    case kUserCorpMgr:
        m_useHost = m_altLogon != 0 || otherBranch || otherUser;
        break;
    case kUserBrMgr:
        m_useHost = m_altLogon != 0 || otherUser;
        break;
    default:
        // Other users (an administrator) see an empty page and page through nothing.
        m_readsNothing = true;
        BuildResult(result);
        return 1;
    }
    // Overrides the choice above, since the move from contract to contract works on the local
    // books.
    if (m_allSecurities) m_useHost = false;
    if (m_useHost) {
        // When the host inquiry cannot start, result is left unfilled and error comes from
        // StartHost.
        if (!StartHost(error)) return 0;
    } else {
        StartLocal();
    }
    BuildResult(result);
    return 1;
}

bool CFOOrderQuery::LookupContract(ContractRecord* record) const {
    const ContractCriteria& c = Contract();
    ContractKey key{};
    SetFieldText(key.instrumentName, FieldText(c.instrumentName));
    SetFieldText(key.symbol, FieldText(c.symbol));
    SetFieldText(key.series, FieldText(c.series));
    // Built only for its converted expiry and strike, so a lookup and a book read turn the typed
    // texts into the same numbers.
    const OrderTradeBook book = ContractBook(0, 0, 0);
    key.expiryDate = book.lExpiryDate;
    key.strikePrice = book.lStrikePrice;
    SetFieldText(key.optionType, FieldText(c.optionType));
    // A fixed level is used because the contract's own level is known only after this lookup.
    key.caLevel = kLookupCaLevel;
    return gLocalDB->LDBSecurityStatusInfo(&key, record) == 0;
}

// Builds a position in the order book: the contract's fields, then marker, price and time. The
// marker is normally a side, 1 or 2, but a higher value makes a position behind the contract's
// sell orders.
OrderTradeBook CFOOrderQuery::ContractBook(int16_t marker, int32_t price, int32_t time) const {
    const ContractCriteria& c = Contract();
    OrderTradeBook b{};
    SetFieldText(b.cInstrumentName, FieldText(c.instrumentName));
    SetFieldText(b.cSymbol, FieldText(c.symbol));
    SetFieldText(b.cSeries, "XX");
    b.lExpiryDate = int32_t(gHandler.ToExpiryTime(gHandler.DateTimeToHostTime(
        nullptr, FieldText(c.expiry).toByteArray().constData(), nullptr, nullptr)));
    // Exactly, digit by digit: a strike read through a double could miss its contract by a unit.
    if (!InquiryRequests::StrikeUnits(c.strike, &b.lStrikePrice)) b.lStrikePrice = -1;
    SetFieldText(b.cOptionType, FieldText(c.optionType));
    b.iCALevel = m_caLevel;
    b.iBuySell = marker;
    b.lPrice = price;
    b.lLastModified = time;
    b.iBookType = m_bookType;
    return b;
}

bool CFOOrderQuery::TakesToken(int32_t token) const {
    return token >= kLowestDerivativeToken;
}

int16_t CFOOrderQuery::ReadBookPage(int16_t mode, const OrderTradeBook& key, int16_t side) {
    // This object goes along as the matcher: MatchOrder judges the records and AddOrderRow
    // collects those that are taken. m_bounds carries the ends of the last page, from which the
    // next and previous pages go on.
    return gLocalDB->GetAllFOLDBOORecords(mode, key, kPageRows, side, *this, m_bounds,
                                          BookSelector());
}

int16_t CFOOrderQuery::ReadBookTotals(const OrderTradeBook& key) {
    return gLocalDB->GetFOOOTotals(key, &m_totals, BookSelector(), *this);
}

int16_t CFOOrderQuery::MoveInBook(int16_t direction, const OrderTradeBook& key,
                                  ContractCriteria* found, int32_t* message) {
    return gLocalDB->GetNewSecurityFO(direction, key, found, BookSelector(), message, *this);
}

int32_t CFOOrderQuery::BookRecordType() const {
    return IdvRec::ORDER_TRADE;
}

// --- the row filter ---

OrderShowing CFOOrderQuery::Showing() const {
    // The filter is copied by value, so the running totals can go on using it without the query or
    // its criteria.
    OrderShowing s;
    s.bookType = m_bookType;
    s.mergeSpecialTerms = SpecialTermsMerge();
    std::memcpy(s.account, m_criteria->account, sizeof s.account);
    std::memcpy(s.memberId, m_criteria->memberId, sizeof s.memberId);
    s.openClose = m_criteria->openClose;
    s.orderTypeFilter = m_criteria->orderTypeFilter;
    return s;
}

bool OrderShowing::Shows(const OrderTradeRecord& r) const {
    // Only live states of an order count, and an order replaced by a newer record is left out, so
    // it is not shown twice.
    if (!IsOrderKind(r.iOrderTradeStatus) || r.iLatestStatus == LatestStatus::kSuperseded)
        return false;
    // Book type 0 lets every type through. An inquiry on book 1 also takes type 2 when special
    // terms are merged, but one on book 2 does not take type 1.
    if (bookType != 0 && r.iBookType != bookType &&
        !(bookType == 1 && r.iBookType == 2 && mergeSpecialTerms))
        return false;
    // Both sides are trimmed, so padding in the stored field does not hide a matching account.
    const QByteArrayView account = TrimmedFieldText(r.cAccountNumber);
    const QByteArrayView asked = TrimmedFieldText(this->account);
    if (asked == "ALL CLIENT") {
        // The member's own (proprietary) orders are not a client's.
        if (account == TrimmedRight(FieldText(memberId, 5))) return false;
    } else if (asked != "ALL" && account != asked) {
        return false;
    }
    // '1' keeps opening orders and '2' closing ones; another value keeps both.
    if (openClose == '1' && r.cOpenClose != 'O') return false;
    if (openClose == '2' && r.cOpenClose != 'C') return false;
    if (orderTypeFilter != 0 && r.iBocColFlag != orderTypeFilter) return false;
    // A negative auction number asks for no particular auction.
    return auctionNumber < 0 || r.iAuctionNumber == auctionNumber;
}

// The series and the CA level are not compared, so records differing only in those count as the
// same contract.
bool CFOOrderQuery::OfContract(const OrderTradeBook& key, const OrderTradeRecord& r) const {
    return FieldText(r.cSymbol) == FieldText(key.cSymbol) &&
           FieldText(r.cInstrumentName) == FieldText(key.cInstrumentName) &&
           r.lExpiryDate == key.lExpiryDate && r.lStrikePrice == key.lStrikePrice &&
           FieldText(r.cOptionType) == FieldText(key.cOptionType);
}

bool CFOOrderQuery::MatchOrder(const OrderTradeBook& key, const OrderTradeRecord& r, int16_t side,
                               bool& stop, int16_t) {
    // A page goes on right beside the row it showed, so orders that share a price and time
    // across a page boundary are each shown once: no record needs passing over here.
    if (!OfContract(key, r)) {
        // The book is read in key order, so the first record of another contract means that
        // nothing more of this one follows. A record of the other side or one that is filtered out
        // is merely skipped, without ending the read.
        stop = true;
        return false;
    }
    return r.iBuySell == side && Shows(r);
}

bool CFOOrderQuery::OfTotalsContract(const OrderTradeBook& key, const OrderTradeRecord& r) {
    return FieldText(r.cSymbol) == FieldText(key.cSymbol) &&
           FieldText(r.cInstrumentName) == FieldText(key.cInstrumentName) &&
           FieldText(r.cOptionType) == FieldText(key.cOptionType) &&
           r.lExpiryDate == key.lExpiryDate &&
           (r.lStrikePrice == key.lStrikePrice || r.lStrikePrice == -1);
}

bool CFOOrderQuery::MatchTotalsRecord(const OrderTradeBook& key, const OrderTradeRecord& r,
                                      bool& stop) {
    if (!OfTotalsContract(key, r)) {
        stop = true;
        return false;
    }
    return Shows(r);
}

// True means pass over this record and false means stop at it, the reverse of the other match
// functions.
bool CFOOrderQuery::MatchNewSecurityRecord(const OrderTradeBook& key, const OrderTradeRecord& r) {
    if (r.iLatestStatus != LatestStatus::kCurrent) return true;
    // The move stays within the instrument it started from; the option type must agree too, unless
    // the filter is "AL".
    if (FieldText(r.cInstrumentName) != FieldText(key.cInstrumentName)) return true;
    if (FieldText(r.cOptionType) != FieldText(key.cOptionType) &&
        FieldText(optionTypeFilter) != "AL")
        return true;
    // Other orders of the present contract are passed over, otherwise the move could end where it
    // began.
    if (OfContract(key, r)) return true;
    // Only a contract with an order the page would show is moved to.
    return !((r.iBuySell == kBuy || r.iBuySell == kSell) && Shows(r));
}

// --- rows ---

void CFOOrderQuery::AddOrderRow(const OrderTradeRecord& r, int16_t side) {
    // Rows are collected only while ReadRows has its list set.
    if (!m_reading) return;
    m_priceDecimals = gHandler.GetSymbolDecimals(FieldText(r.cSymbol));
    OrderRow row{};
    row.UserId = m_userId;
    row.BookType = r.iBookType;
    row.MitType = r.iMITtype;
    CopyFieldText(row.AccountNumber, r.cAccountNumber);
    const bool stopLoss = r.iBookType == kStopLossBookType;
    // The record keeps buy prices negated; the row shows them as they were asked.
    const int64_t price = side == kBuy ? -int64_t{r.lPrice} : r.lPrice;
    const int64_t trigger =
        stopLoss ? (side == kBuy ? -int64_t{r.lTriggerPrice} : r.lTriggerPrice) : 0;
    // A sell stop-loss row keeps Price at 0 and shows its trigger instead. The 64-bit value is
    // capped: 2147483648 becomes 2147483647.
    if (side == kBuy || !stopLoss) row.Price = int32_t(std::min<int64_t>(price, INT32_MAX));
    row.TriggerPrice = int32_t(std::min<int64_t>(trigger, INT32_MAX));
    row.OrderNumber = r.dOrderNumber;
    row.TotalVolRemaining = r.lTotalVolRemaining;
    row.LastModified = r.lLastModified;
    row.ProClient = r.iProClient;
    QByteArray letters;
    gHandler.BookTypeCode(r.iBookType, r.iMITtype, letters);
    SetFieldText(row.BookTypeText, letters);
    // Order types other than '1' and '2' become '0', so SetPriceText has only three to tell apart.
    row.OrderType = r.cOrderType == '1' || r.cOrderType == '2' ? r.cOrderType : '0';
    // Called after BookType and OrderType are set, since the text depends on both. It gets the
    // uncapped price.
    SetPriceText(row, side, side == kBuy || !stopLoss ? price : 0, trigger, m_priceDecimals);
    row.OpenClose = r.cOpenClose;
    row.CoverUncover = r.cCoverUncover;
    m_reading->push_back(row);
}

void CFOOrderQuery::SetPriceText(OrderRow& row, int16_t side, int64_t price, int64_t trigger,
                                 int decimals) {
    // The price that stands for "at the open" is the best possible one on each side: the highest
    // for a buy, which is stored as -INT32_MAX, and 0 for a sell.
    const int64_t sentinel = side == kBuy ? INT32_MAX : 0;
    const bool stopLoss = row.BookType == kStopLossBookType;
    QByteArray text;
    // The tests run from the most special case to a plain number. An auction order at 0 must be
    // caught first, or a sell at 0 would read as ATO. Stop-loss rows skip the words and show the
    // trigger price.
    if (row.BookType == 7 && price == 0)
        text = "ATA";
    else if (!stopLoss && (row.OrderType == '1' || price == sentinel))
        text = "ATO";
    else if (!stopLoss && row.OrderType == '2' && price == 0)
        text = "Market";
    else
        gHandler.FormatPrice(double(stopLoss ? trigger : price), text, decimals, 1);
    SetFieldText(row.PriceText, text);
}

// --- the local pages ---

CFOOrderQuery::Rows CFOOrderQuery::ReadRows(int16_t mode, int16_t side) {
    // The first page of a side starts before its first entry, the last page after its last;
    // the other pages go on from the side's page bounds.
    OrderTradeBook key = ContractBook(side, 0, 0);
    // No stored price or time lies below INT32_MIN, so the read begins before the side's first
    // order.
    if (mode == kFirstRows) key.lPrice = key.lLastModified = INT32_MIN;
    if (mode == BookPage::kLast) {
        // The lowest position of the next marker lies just behind this side: for buys it is the
        // start of marker 2, for sells that of marker 3, which holds no orders. The page is then
        // read backwards from there.
        key.iBuySell = int16_t(side + 1);
        key.lPrice = key.lLastModified = INT32_MIN;
    }
    Rows rows;
    // AddOrderRow writes through this pointer during the read. It is cleared again right after,
    // because the list belongs to this call.
    m_reading = &rows;
    ReadBookPage(mode, key, side);
    m_reading = nullptr;
    return rows;
}

CFOOrderQuery::Rows CFOOrderQuery::ReadFirstRows(int16_t side) {
    Rows rows = ReadRows(kFirstRows, side);
    // Only the start flag is set; whether the side also ends on this page is left to the caller.
    m_side[Index(side)].atStart = true;
    return rows;
}

CFOOrderQuery::Rows CFOOrderQuery::ReadNextRows(int16_t side) {
    Rows rows = ReadRows(BookPage::kNext, side);
    // A short page proves the end. A full one proves nothing: when the orders fill the last page
    // exactly, the next read comes back empty and sets the flag.
    if (rows.size() < kPageRows) m_side[Index(side)].atEnd = true;
    return rows;
}

CFOOrderQuery::Rows CFOOrderQuery::ReadPreviousRows(int16_t side) {
    Rows rows = ReadRows(BookPage::kPrevious, side);
    if (!rows.empty()) {
        // The read ran backwards, so its first row is the lowest on the page. Rows and bounds are
        // both turned round; with only one of them turned, the next page would go on from the
        // wrong end.
        SwapPageBounds(side);
        std::reverse(rows.begin(), rows.end());
    }
    if (rows.size() < kPageRows) {
        m_side[Index(side)].atStart = true;
        // Fewer than a page lie before the page shown: the side's first page is shown.
        if (!rows.empty()) rows = ReadFirstRows(side);
    }
    return rows;
}

CFOOrderQuery::Rows CFOOrderQuery::ReadLastRows(int16_t side) {
    Rows rows = ReadRows(BookPage::kLast, side);
    if (!rows.empty()) {
        // Also read backwards, so rows and bounds are turned round as for a previous page.
        SwapPageBounds(side);
        std::reverse(rows.begin(), rows.end());
    }
    m_side[Index(side)].atEnd = true;
    return rows;
}

void CFOOrderQuery::SwapPageBounds(int16_t side) {
    std::swap(m_bounds.first[Index(side)], m_bounds.last[Index(side)]);
}

void CFOOrderQuery::SetRows(int16_t side, const Rows& rows) {
    Side& s = m_side[Index(side)];
    // Blanked first, so a shorter page leaves no rows of the former one behind its count.
    std::fill(std::begin(s.rows), std::end(s.rows), OrderRow{});
    s.count = int16_t(std::min<size_t>(rows.size(), kPageRows));
    std::copy_n(rows.begin(), s.count, s.rows);
}

// Shows the contract's first page on both sides, then its market statuses and totals. Start and
// PageDown use it whenever a new contract comes up.
void CFOOrderQuery::StartLocal() {
    for (int16_t side : {kBuy, kSell}) {
        const Rows rows = ReadFirstRows(side);
        SetRows(side, rows);
        // Decided here since ReadFirstRows sets only the start flag; a side that fits on one page
        // is at both ends.
        m_side[Index(side)].atEnd = rows.size() < kPageRows;
    }
    ReadMarketStatuses();
    ReadTotals();
}

void CFOOrderQuery::ReadMarketStatuses() {
    ContractRecord record{};
    // When the contract is not found the earlier statuses stay as they are.
    if (!LookupContract(&record)) return;
    for (int i = 0; i < 4; ++i) {
        m_status[i] = record.marketTypes[i].status;
        gHandler.MarketStatusLetter(m_statusLetter[i], m_status[i], 1);
    }
}

void CFOOrderQuery::ReadTotals() {
    OrderTradeBook key = ContractBook(1, -INT32_MAX, 0);
    key.iCALevel = 0;
    // The totals follow the book as it changes while what they count stays (the contract and
    // the filter): a page costs its rows, not the whole book.
    const int16_t selector = BookSelector();
    const OrderShowing showing = Showing();
    // The stamp is the identity of what was counted: contract position, book and every filter
    // value as bytes. If one of them changes the stamp differs, and totals counted for something
    // else are not reused. A new filter field has to be added here too.
    QByteArray stamp(reinterpret_cast<const char*>(&key), sizeof key);
    const auto add = [&stamp](const auto value) {
        stamp.append(reinterpret_cast<const char*>(&value), sizeof value);
    };
    add(selector);
    add(showing.bookType);
    add(showing.mergeSpecialTerms);
    add(showing.openClose);
    add(showing.orderTypeFilter);
    add(showing.auctionNumber);
    // The zero byte keeps the two texts apart: account "AB" with member "C" must not look like "A"
    // with "BC".
    stamp.append(TrimmedFieldText(showing.account)).append('\0');
    stamp.append(TrimmedRight(FieldText(showing.memberId, 5)));
    if (m_running.Read(BookRecordType(), stamp, &m_totals)) return;
    // Captured by value, as the function may be applied to later book changes, when this call's
    // variables are gone.
    const auto fold = [key, selector, showing](BookTotals& totals, const void* before,
                                               const void* after) {
        // A change takes the old record out and puts the new one in. An order going from 500 to
        // 300 remaining adds -500 and then 300, in all -200; a new order has no before, a removed
        // one no after.
        for (const auto& [record, sign] : {std::pair{before, -1.0}, {after, 1.0}}) {
            if (!record) continue;
            OrderTradeRecord r;
            std::memcpy(&r, record, sizeof r);
            // Old and new record are tested separately, so an order that a change takes out of the
            // filter is subtracted and not added again.
            if (!InTotals(key, selector, showing, r)) continue;
            if (r.iBuySell == kBuy) totals.buy += sign * r.lTotalVolRemaining;
            if (r.iBuySell == kSell) totals.sell += sign * r.lTotalVolRemaining;
        }
    };
    m_running.Recount(BookRecordType(), stamp, fold, [&](BookTotals* totals) {
        // The book read counts into m_totals, so it is cleared first and then copied out. A failed
        // read is reported as false, so that its partial sums are not taken for a full count.
        m_totals = BookTotals{};
        const bool read = ReadBookTotals(key) == 0;
        *totals = m_totals;
        return read;
    });
}

bool CFOOrderQuery::InTotals(const OrderTradeBook& key, int16_t selector,
                             const OrderShowing& showing, const OrderTradeRecord& r) {
    // The stretch of the book the totals read from `key`: the contract's orders (fill number 0)
    // of its series, or on the stop-loss book the contract's records of its series.
    if (FieldText(r.cSeries) != FieldText(key.cSeries) || r.lStrikePrice != key.lStrikePrice)
        return false;
    // This test and the ones around it must accept the same records as the full read. Otherwise
    // the running totals would drift away from what a recount gives.
    if (selector != BookPage::kStopLossBook && r.lFillNumber != key.lFillNumber) return false;
    return OfTotalsContract(key, r) && showing.Shows(r);
}

// --- the local moves ---

void CFOOrderQuery::Navigate(int key, OrderQueryResult& result, int& contractChanged,
                             int32_t& error, OrderInquiryCriteria* criteria) {
    char action = 0;
    switch (key) {
    case OrderQueryKey::kPageUp:
        action = 'U';
        break;
    case OrderQueryKey::kPageDown:
        action = 'D';
        break;
    case OrderQueryKey::kEnd:
        action = 'E';
        break;
    case OrderQueryKey::kHome:
        action = 'H';
        break;
    default:
        // Another key changes nothing, not even error or the criteria.
        return;
    }
    // The window may pass changed choices with each key, so the filter reads from the new
    // criteria.
    m_criteria = criteria;
    contractChanged = 0;
    error = 0;
    if (m_readsNothing) {
        BuildResult(result);
        return;
    }
    if (m_useHost) {
        // The host's page arrives later as a reply, so result is not filled on this way out.
        SendInquiry(action, error);
        return;
    }
    switch (action) {
    case 'U':
        error = PageUp(contractChanged);
        break;
    case 'D':
        error = PageDown(contractChanged);
        break;
    case 'E':
        error = LastPage();
        break;
    default:
        error = FirstPage();
        break;
    }
    // Done even when the page does not move, because orders may have changed since the last key.
    ReadTotals();
    if (error == 0) {
        BuildResult(result);
    } else {
        // With an error the rows on the window stay, and only the totals are brought up to date.
        result.buyTotal = m_totals.buy;
        result.sellTotal = m_totals.sell;
    }
}

int32_t CFOOrderQuery::PageDown(int& contractChanged) {
    Side& buy = m_side[0];
    Side& sell = m_side[1];
    if (!(buy.atEnd && sell.atEnd)) {
        Rows rows[2];
        // The flags are read before the loop because ReadNextRows changes them. A side already at
        // its end is not read and shows empty while the other goes on.
        const bool read[2] = {!buy.atEnd, !sell.atEnd};
        for (int16_t side : {kBuy, kSell})
            if (read[Index(side)]) rows[Index(side)] = ReadNextRows(side);
        if (!rows[0].empty() || !rows[1].empty()) {
            SetRows(kBuy, rows[0]);
            SetRows(kSell, rows[1]);
            // Both sides now lie behind their first page, the exhausted one too, so that PageUp
            // can bring its rows back.
            buy.atStart = sell.atStart = false;
            return 0;
        }
        // Nothing follows on either side: the page shown stays, as at the end of the list.
        buy.atEnd = sell.atEnd = true;
    }
    if (!m_allSecurities) return IDS_END_OF_LIST;
    contractChanged = 1;
    // The answer is a message id, or 0 when a contract was found.
    if (const int32_t none = MoveToNewContract(ContractMove::kNext)) {
        buy.atEnd = sell.atEnd = true;
        return none;
    }
    StartLocal();
    return 0;
}

int32_t CFOOrderQuery::PageUp(int& contractChanged) {
    Side& buy = m_side[0];
    Side& sell = m_side[1];
    if (buy.atStart && sell.atStart) {
        if (!m_allSecurities) return IDS_FIRST_PAGE_VIEWED;
        contractChanged = 1;
        if (const int32_t none = MoveToNewContract(ContractMove::kPrevious)) {
            buy.atStart = sell.atStart = true;
            return none;
        }
        for (int16_t side : {kBuy, kSell}) {
            // Going back enters the earlier contract from its end, so that paging up runs through
            // the list without a jump.
            const Rows rows = ReadLastRows(side);
            SetRows(side, rows);
            // A last page that is not full is also the whole side, so the next PageUp can leave
            // this contract at once.
            m_side[Index(side)].atStart = rows.size() < kPageRows;
        }
        // The statuses belong to the contract and must be read again; the totals follow in
        // Navigate.
        ReadMarketStatuses();
        return 0;
    }
    Rows rows[2];
    const bool read[2] = {!buy.atStart, !sell.atStart};
    for (int16_t side : {kBuy, kSell})
        if (read[Index(side)]) rows[Index(side)] = ReadPreviousRows(side);
    const bool any = !rows[0].empty() || !rows[1].empty();
    if (m_allSecurities || any) buy.atEnd = sell.atEnd = false;
    // Nothing was read on either side, so the rows shown are left alone.
    if (!any) return IDS_FIRST_PAGE_VIEWED;
    SetRows(kBuy, rows[0]);
    SetRows(kSell, rows[1]);
    return 0;
}

int32_t CFOOrderQuery::FirstPage() {
    if (m_side[0].atStart && m_side[1].atStart) return IDS_FIRST_PAGE_VIEWED;
    for (int16_t side : {kBuy, kSell}) {
        SetRows(side, ReadFirstRows(side));
        // The first page may also be the last; a following PageDown finds that out by reading
        // nothing.
        m_side[Index(side)].atEnd = false;
    }
    return 0;
}

int32_t CFOOrderQuery::LastPage() {
    // Both sides must be at their end; if one still has rows, both are read again.
    if (m_side[0].atEnd && m_side[1].atEnd) return IDS_END_OF_LIST;
    for (int16_t side : {kBuy, kSell}) {
        SetRows(side, ReadLastRows(side));
        m_side[Index(side)].atStart = false;
    }
    return 0;
}

int32_t CFOOrderQuery::MoveToNewContract(int16_t direction) {
    const bool next = direction == ContractMove::kNext;
    // To go forward the search starts behind the whole present contract, at marker 3 with the
    // highest price and time. The other directions start at its beginning, before the buy orders.
    const OrderTradeBook key =
        next ? ContractBook(3, INT32_MAX, INT32_MAX) : ContractBook(1, -INT32_MAX, 0);
    ContractCriteria found{};
    int32_t message = 0;
    if (MoveInBook(direction, key, &found, &message) != 0) {
        // A message from the search is preferred; the texts below only fill in when it gave none.
        if (message) return message;
        return direction == ContractMove::kFirst      ? IDS_NO_OUTSTANDING_ORDERS_QUOTED
               : direction == ContractMove::kPrevious ? IDS_FIRST_PAGE_VIEWED
                                                      : IDS_END_OF_LIST;
    }
    // The contract's texts; the inquiry's own (book type, auction number) stay.
    ContractCriteria& c = Contract();
    CopyFieldText(c.instrumentName, found.instrumentName);
    CopyFieldText(c.symbol, found.symbol);
    CopyFieldText(c.series, found.series);
    CopyFieldText(c.expiry, found.expiry);
    CopyFieldText(c.strike, found.strike);
    CopyFieldText(c.optionType, found.optionType);
    CopyFieldText(c.caLevel, found.caLevel);
    // Later book keys take their level from here, so it has to follow the contract.
    m_caLevel = int16_t(FieldNumber(found.caLevel));
    return 0;
}

// --- the page for the window ---

void CFOOrderQuery::BuildResult(OrderQueryResult& result) const {
    const ContractCriteria& c = Contract();
    const int market = MarketOfBookType(m_bookType);
    QByteArray title = CAppData::GetMarketTypeName(market).toLatin1();
    // The title is a list separated by tabs: market name, status letter, instrument, symbol,
    // expiry. A reader that splits it depends on this order, and on the strike and option type
    // being added for options alone.
    for (QByteArrayView part :
         {QByteArrayView(m_statusLetter[market - 1]), FieldText(c.instrumentName),
          FieldText(c.symbol), FieldText(c.expiry)})
        title.append('\t').append(part);
    title.append('\t');
    if (gHandler.LookupInstrumentId(FieldText(c.instrumentName)) >= kFirstOptionInstrument)
        title.append(FieldText(c.strike)).append('\t').append(FieldText(c.optionType)).append('\t');
    SetFieldText(result.title, title);
    CopyRows(result);
}

void CFOOrderQuery::CopyRows(OrderQueryResult& result) const {
    result.buyCount = m_side[0].count;
    result.sellCount = m_side[1].count;
    // The full arrays are copied, blank rows included, so rows of an earlier page do not remain in
    // result.
    std::copy(std::begin(m_side[0].rows), std::end(m_side[0].rows), result.buy);
    std::copy(std::begin(m_side[1].rows), std::end(m_side[1].rows), result.sell);
    result.buyTotal = m_totals.buy;
    result.sellTotal = m_totals.sell;
    result.valid = 1;
}
