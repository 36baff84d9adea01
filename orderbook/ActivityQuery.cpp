/*
 * Fetches the activities of one contract page by page, from the exchange's host or from the local
 * database, and keeps the current page as display rows. Start resolves the contract and chooses
 * the source, so it has to come before any paging. On the host path one request record is built
 * and then reused by SendPageRequest for each page, and OnReply turns the answer into rows. On the
 * local path each row's place in the database is remembered, and the next walk starts beside the
 * first or last of them, with MatchRecord judging the records. Both paths fill the same row array
 * and row count.
 */
#include "orderbook/ActivityQuery.h"

#include "localdb/LocalDB.h"
#include "orderbook/ActivityCodes.h"
#include "protocol/FieldText.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/UserTypes.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

constexpr int16_t kSlot = kMarketCD;
constexpr int32_t kLowestDerivativeToken = 1001;
constexpr int kErrorTextLimit = 128;
// A reply whose record count its block cannot hold.
constexpr char kBadReplyText[] = "Invalid reply from the exchange";

// The record types the log leaves out: partly and fully traded states (a fully traded order
// whose second word is 1), system cancellations, and the records that only carry a trade's
// last state.
bool SkippedType(const OrderTradeRecord& r) {
    switch (r.iOrderTradeStatus) {
    case 3:
    case 6:
    case 7:
    case 8:
    case 14:
    case 15:
    case 16:
        return true;
    case OrderKind::kFullyTraded:
        // A fully traded order with any other second word stays in the log and is shown as an
        // order.
        return r.iLatestStatus == 1;
    default:
        return false;
    }
}

// This and IsTradeRecord decide which fields RowFromRecord reads: an order's volume and price, or
// a trade's fill quantity and fill price.
bool IsOrderRecord(int16_t type) {
    return type == OrderKind::kEntered || type == OrderKind::kModified ||
           type == OrderKind::kFullyTraded || type == OrderKind::kCancelled;
}
bool IsTradeRecord(int16_t type) {
    return type == OrderKind::kTrade || type == OrderKind::kParticipantChanged ||
           type == OrderKind::kTradeCancelled || type == OrderKind::kGiveUpApproved ||
           type == OrderKind::kGiveUpRejected;
}

// The code goes into both the host request and the local page key. Code 4 is the one PriceText
// treats as the auction market; an empty, longer or unknown text gives -1.
int16_t MarketTypeCode(QByteArrayView letter) {
    if (letter.size() != 1) return -1;
    switch (letter[0]) {
    case 'N':
    case 'n':
        return 1;
    case 'O':
    case 'o':
        return 2;
    case 'D':
    case 'd':
        return 3;
    case 'A':
    case 'a':
        return 4;
    default:
        return -1;
    }
}

// The result serves both paths: it is sent to the host in the request, and MatchRecord compares it
// with each local record, taking 'A' as no filter.
char OpenCloseFilter(QByteArrayView text) {
    const QByteArray upper = text.toByteArray().toUpper();
    if (upper == "OPEN") return 'O';
    if (upper == "CLOSE") return 'C';
    // "ALL", and any other text: nothing is filtered out.
    return 'A';
}

double ReadWireDouble(const unsigned char (&bytes)[8]) {
    return FromWire(ReadAt<double>(bytes));
}
// The request holds the order number as eight raw bytes, so the converted value is copied in
// bytewise rather than assigned.
void WriteWireDouble(unsigned char (&bytes)[8], double value) {
    const double wire = ToWire(value);
    std::memcpy(bytes, &wire, sizeof bytes);
}

} // namespace

// Exactly two characters are compared, so padding counts: two blanks are a type of their own here,
// and a one-letter trade type matches only with its blank behind it.
bool IsOrderActivity(const char (&type)[3]) {
    const QByteArrayView t(type, 2);
    return t == "  " || t == "OM" || t == "OC";
}
bool IsTradeActivity(const char (&type)[3]) {
    const QByteArrayView t(type, 2);
    return t == "B " || t == "S " || t == "TM" || t == "TC";
}

// --- start and mode ---

bool CFOActivityQuery::LocalMode(short userType, short logonKind, int32_t askedUser,
                                 int32_t ownUser, int32_t askedBranch, int32_t ownBranch) {
    // Logon kinds 0 to 2 let some user types read their own data locally. A branch manager asking
    // for their own user id is served from the local database, but asking for another dealer goes
    // to the host; a corporate manager must match in the branch as well.
    const bool ownLogon = logonKind >= 0 && logonKind <= 2;
    switch (userType) {
    case kUserDealer:
        return ownLogon;
    case kUserControl0:
    case kUserControl1:
    case kUserInquiry:
        return false;
    case kUserCorpMgr:
        return ownLogon && askedUser == ownUser && askedBranch == ownBranch;
    case kUserBrMgr:
        return ownLogon && askedUser == ownUser;
    default:
        // Types numbered above the branch manager read locally whatever their logon kind; other
        // unlisted ones ask the host.
        return userType > kUserBrMgr;
    }
}

int CFOActivityQuery::Start(const ActivityLogCriteria& criteria) {
    // A copy is kept because later local pages still filter by its account.
    m_Criteria = criteria;
    const ActivityLogCriteria& c = m_Criteria;

    ContractKey key{};
    SetFieldText(key.instrumentName, FieldText(c.instrument));
    SetFieldText(key.symbol, FieldText(c.symbol));
    // PageKey uses the same fixed series, so the contract lookup and the activity walk agree on
    // it.
    SetFieldText(key.series, "XX");
    const QByteArray expiry = FieldText(c.expiry).toByteArray();
    key.expiryDate = int32_t(gHandler.ToExpiryTime(
        gHandler.DateTimeToHostTime(nullptr, expiry.constData(), nullptr, nullptr)));
    if (FieldText(c.strike) != "-1") {
        QByteArray strike = FieldText(c.strike).toByteArray();
        bool number = gHandler.ToImpliedDecimalText(strike);
        // The strike is parsed in 64 bits and checked before it is narrowed. A value of 3000000000
        // would wrap in 32 bits and could name another contract; here it ends as an unknown one.
        const qlonglong units = number ? strike.toLongLong(&number) : 0;
        // A strike that is no price names no contract.
        if (!number || units < INT_MIN || units > INT_MAX) return kContractUnknown;
        key.strikePrice = int32_t(units);
        SetFieldText(key.optionType, FieldText(c.optionType));
    } else {
        key.strikePrice = -1;
        SetFieldText(key.optionType, "XX");
    }
    key.caLevel = -1;
    if (gLocalDB->GetSecRecordByDescriptor(key, &m_Security, kSlot) != 0) return kContractUnknown;
    // This can be tested only after the lookup, which supplies the token.
    if (m_Security.token < kLowestDerivativeToken) return kTokenTooLow;

    const CMarketSession& s = gApp.m_Sessions[kMarketCD];
    m_bLocalMode = LocalMode(s.m_nUserType, s.m_nLogonKind, FieldNumber(c.userId), s.m_nUserId,
                             FieldNumber(c.branchId), s.m_nBranch)
                       ? 1
                       : 0;
    m_nMarketType = MarketTypeCode(FieldText(c.marketType));
    m_cOpenClose = OpenCloseFilter(FieldText(c.position));

    // The same result means two things. In local mode the page has already been read when Start
    // returns, possibly with no rows; in host mode the request has only been posted, and the rows
    // come with OnReply.
    if (m_bLocalMode) {
        ReadLocalPage(kFirstPage);
        return kStarted;
    }
    BuildRequest();
    return SendPageRequest(kFirstPage) ? kStarted : kNotPosted;
}

// --- the host ---

void CFOActivityQuery::BuildRequest() {
    const ActivityLogCriteria& c = m_Criteria;
    const CMarketSession& s = gApp.m_Sessions[kMarketCD];
    ActivityLogRequest& r = m_Request;
    // The whole record is cleared first, so nothing from an earlier inquiry is sent along. The
    // text fields are then filled with blanks before their values are copied in.
    r = ActivityLogRequest{};
    r.header.transCode = TransCode::ActivityLog;
    r.header.length = int16_t(sizeof r);
    r.token = ToWire(m_Security.token);
    r.marketType = ToWire(int16_t(m_nMarketType));
    std::memset(r.memberId, ' ', sizeof r.memberId);
    const QByteArrayView member = FieldText(c.memberId);
    // The copy is limited to the field, so a longer member id is cut and a shorter one keeps its
    // blanks.
    std::memcpy(r.memberId, member.data(), std::min<size_t>(sizeof r.memberId, member.size()));
    r.branchId = ToWire(int16_t(FieldNumber(c.branchId)));
    r.userId = ToWire(FieldNumber(c.userId));

    std::memset(r.account, ' ', sizeof r.account);
    const QByteArrayView account = FieldText(c.account);
    if (account == "PRO") {
        // The member's own account: its id, cut after the last character that is not a blank.
        std::memcpy(r.account, r.memberId, sizeof r.memberId);
        const qsizetype used = TrimmedRight(QByteArrayView(r.account, sizeof r.account)).size();
        // Only a partly used field gets an end mark: "AB" with blanks behind it becomes "AB", a
        // NUL, then the remaining blanks. An empty member id leaves the field all blank, and a
        // full field has no room for a mark.
        if (used > 0 && used < qsizetype(sizeof r.account)) r.account[used] = '\0';
    } else if (!account.isEmpty()) {
        // Any other text, "ALL" and "ALL CLIENT" included, is sent as it stands. An empty account
        // skips this branch and goes out as blanks.
        const size_t n = std::min<size_t>(sizeof r.account, account.size());
        std::memcpy(r.account, account.data(), n);
        if (n < sizeof r.account) r.account[n] = '\0';
    }
    // The user type travels as one digit. The clamp keeps it between '0' and '6', so a type of 9
    // is sent as '6'.
    r.userType = char('0' + std::clamp<int>(s.m_nUserType, 0, 6));
    r.openClose = m_cOpenClose;
    // A new inquiry starts with no position: order number 0 and a blank continuation key.
    // SendPageRequest fills in the direction.
    m_dRequestOrderNumber = 0;
    std::memset(r.continuationKey, ' ', sizeof r.continuationKey);
    r.direction = ' ';
}

bool CFOActivityQuery::SendPageRequest(int direction) {
    // One request at a time: until OnReply clears the flag, a further call is refused and
    // m_strError is left alone.
    if (m_bRequestPending) return false;
    ActivityLogRequest& r = m_Request;
    // 'D' and 'U' go on from the last page that had rows; 'H' and 'E' keep the position the
    // previous request sent.
    const ActivityRow* from = nullptr;
    switch (direction) {
    case kPrevPage:
        r.direction = 'U';
        if (m_nShownRows > 0) from = &m_Rows[0];
        break;
    case kNextPage:
        r.direction = 'D';
        // m_nShownRows is used rather than m_nRowCount because an empty reply sets the latter to 0
        // while the old page is still on view. After a page of three rows, 'D' goes on from
        // m_Rows[2], even if an empty reply came in between.
        if (m_nShownRows > 0) from = &m_Rows[m_nShownRows - 1];
        break;
    case kFirstPage:
        r.direction = 'H';
        break;
    case kLastPage:
        r.direction = 'E';
        break;
    default:
        return false;
    }
    if (from) {
        m_dRequestOrderNumber = from->orderNumber;
        std::memcpy(r.continuationKey, from->continuationKey, sizeof r.continuationKey);
    }
    WriteWireDouble(r.orderNumber, m_dRequestOrderNumber);

    const win::CMsgTarget* link = gHandler.GetInteractiveWindow(kMarketCD);
    if (!link || !gHandler.PostDataMessage(link, Msg::SendRequest, 0, &r, int(sizeof r))) {
        // Nothing will answer: the next page key may ask again.
        m_strError = StringTable::LoadString(IDS_COMMUNICATIONS_FAILED).toLatin1();
        return false;
    }
    m_bRequestPending = 1;
    return true;
}

int CFOActivityQuery::OnReply(QByteArrayView message) {
    // Cleared before any check, so that a bad or refused reply doesn't block the next request.
    // Each return of 1 leaves rows and counts as they were and puts the reason in m_strError.
    m_bRequestPending = 0;
    const auto header = ReadMessage<MessageHeader>(message);
    if (!header) {
        m_strError = kBadReplyText;
        return 1;
    }
    if (header->errorCode != 0) {
        QByteArray text;
        gHandler.GetReplyErrorTextBuf(message.data(), int(message.size()), text, kMarketCD, false);
        m_strError = text.left(kErrorTextLimit);
        return 1;
    }
    // The count is outside input: the block must hold every record it announces.
    if (message.size() < kReplyRecordsAt) {
        m_strError = kBadReplyText;
        return 1;
    }
    // The count stands directly behind the message header.
    const int16_t count = FromWire(ReadAt<int16_t>(message.data(), sizeof(MessageHeader)));
    // A negative count needs its own test, since it would make the needed size smaller and so pass
    // the comparison with the block's length.
    if (count < 0 ||
        qsizetype(kReplyRecordsAt) + qsizetype(count) * qsizetype(sizeof(ActivityReplyRecord)) >
            message.size()) {
        m_strError = kBadReplyText;
        return 1;
    }
    // A reply may announce more records than a page holds; the surplus is ignored, as the row
    // array ends at kPageRows.
    const int taken = std::min<int>(count, kPageRows);
    for (int i = 0; i < taken; ++i) {
        const auto record = ReadMessage<ActivityReplyRecord>(message.sliced(
            kReplyRecordsAt + qsizetype(i) * qsizetype(sizeof(ActivityReplyRecord))));
        RowFromReply(*record, m_Rows[i]);
    }
    // With no records the row count becomes 0, which makes the list show its paging status, while
    // m_nShownRows still describes the page to go on from.
    m_nRowCount = taken;
    if (taken > 0) m_nShownRows = taken;
    return 0;
}

void CFOActivityQuery::RowFromReply(const ActivityReplyRecord& r, ActivityRow& row) const {
    row.userId = FromWire(r.userId);
    // The row's field is zeroed first, so any bytes beyond the wire field's length are zero.
    std::memset(row.participant, 0, sizeof row.participant);
    std::memcpy(row.participant, r.participant, sizeof r.participant);
    row.orderNumber = ReadWireDouble(r.orderNumber);
    row.openClose = r.openClose;
    row.coverUncover = r.coverUncover;
    row.buySell = FromWire(r.buySell);
    row.quantity = FromWire(r.quantity);
    const bool buy = row.buySell == 1;
    const int32_t price = FromWire(r.price);
    // The closing zero makes this the three-byte form that IsOrderActivity and IsTradeActivity
    // take.
    char type[3] = {r.activityType[0], r.activityType[1], '\0'};

    if (IsOrderActivity(type)) {
        // A buy's price has its sign turned and a sell's is kept, so a buy sent as -10050 is held
        // as 10050. The trigger price follows the same rule.
        row.price = buy ? NegatedPrice(price) : price;
        // If both bits are set, market wins over at-the-opening; with neither it is a limit price.
        row.priceType = r.terms1 & ReplyTerms::kMarketPrice    ? ActivityPriceType::kMarket
                        : r.terms1 & ReplyTerms::kAtTheOpening ? ActivityPriceType::kAtTheOpening
                                                               : ActivityPriceType::kLimit;
        // One duration: GTC wins over DAY, DAY over IOC.
        uint16_t terms = 0;
        // At most one duration bit reaches the row, so the order in which ActivityCells tests them
        // makes no difference. With none set, the row is shown as good till date.
        if (r.terms1 & ReplyTerms::kGoodTillCancelled)
            terms |= ActivityTerms::kGoodTillCancelled;
        else if (r.terms1 & ReplyTerms::kDay)
            terms |= ActivityTerms::kDay;
        else if (r.terms1 & ReplyTerms::kImmediateOrCancel)
            terms |= ActivityTerms::kImmediateOrCancel;
        if (r.terms1 & ReplyTerms::kAllOrNone) terms |= ActivityTerms::kAllOrNone;
        if (r.terms2 & ReplyTerms::kMinimumFill) terms |= ActivityTerms::kMinimumFill;
        row.terms = terms;
        row.goodTillDate = FromWire(r.goodTillDate);
        row.disclosedQuantity = FromWire(r.disclosedQuantity);
        row.minFillQuantity = FromWire(r.minFillQuantity);
        const int32_t trigger = FromWire(r.triggerPrice);
        row.triggerPrice = buy ? NegatedPrice(trigger) : trigger;
    } else if (IsTradeActivity(type)) {
        // A trade leaves the duration, disclosed quantity, minimum fill and trigger fields
        // untouched. That does no harm, because ActivityCells reads them only for order
        // activities.
        row.price = buy ? NegatedPrice(price) : price;
        row.priceType = ActivityPriceType::kLimit;
    }
    row.tradeNumber = FromWire(r.tradeNumber);
    std::memcpy(row.activityType, type, sizeof type);
    row.activityTime = FromWire(r.activityTime);
    // The key is kept as received and goes back unchanged when a later request continues from this
    // row.
    std::memcpy(row.continuationKey, r.continuationKey, sizeof r.continuationKey);
}

// --- the local database ---

ActivityKey CFOActivityQuery::PageKey() const {
    // Only the contract and market type are filled in. The order number, times, record type and
    // trade number stay zero, which puts a forward read ahead of the contract's first order.
    ActivityKey k{};
    OrderContract& o = k.contract;
    CopyFieldText(o.cInstrumentName, m_Security.instrumentName);
    CopyFieldText(o.cSymbol, m_Security.symbol);
    SetFieldText(o.cSeries, "XX");
    o.lExpiryDate = m_Security.expiryDate;
    o.lStrikePrice = m_Security.strikePrice;
    CopyFieldText(o.cOptionType, m_Security.optionType);
    o.iCALevel = m_Security.caLevel;
    k.iMarketType = int16_t(m_nMarketType);
    return k;
}

bool CFOActivityQuery::Place::SameKey(const Place& o) const {
    // Index and direction are left out on purpose: they tell apart records for which all five of
    // these values are equal.
    return orderNumber == o.orderNumber && lastModified == o.lastModified &&
           recordType == o.recordType && tradeNumber == o.tradeNumber && tradeTime == o.tradeTime;
}

bool CFOActivityQuery::Place::KeyBefore(const Place& o) const {
    // The fields must be compared in the order by which the database walk is sorted, since
    // MatchRecord uses this to decide what lies before or behind a place.
    if (orderNumber != o.orderNumber) return orderNumber < o.orderNumber;
    if (lastModified != o.lastModified) return lastModified < o.lastModified;
    if (recordType != o.recordType) return recordType < o.recordType;
    if (tradeNumber != o.tradeNumber) return tradeNumber < o.tradeNumber;
    return tradeTime < o.tradeTime;
}

CFOActivityQuery::Place CFOActivityQuery::Place::Of(const OrderTradeRecord& r) {
    // The index and the end it is counted from aren't known from the record alone; MatchRecord
    // sets them.
    Place p;
    p.orderNumber = r.dOrderNumber;
    p.lastModified = r.lLastModified;
    p.recordType = r.iOrderTradeStatus;
    p.tradeNumber = r.lFillNumber;
    p.tradeTime = r.lActivityTime;
    return p;
}

int CFOActivityQuery::ReadFrom(const ActivityKey& key, int fill, bool forward) {
    // fill is the row the first accepted record takes: 0 when reading forward, kPageRows - 1 when
    // reading back, where the page fills from the bottom up. The run of equal keys is forgotten,
    // because its index is counted anew in each walk.
    position = fill;
    count = 0;
    m_bReadForward = forward;
    m_bInRun = false;
    gLocalDB->GetActivityRecord(key, forward ? 1 : 0, kSlot, *this);
    return count;
}

ActivityKey CFOActivityQuery::KeyAt(const Place& place, bool forward) const {
    ActivityKey k = PageKey();
    k.dOrderNumber = place.orderNumber;
    k.lLastModified = place.lastModified;
    k.iOrderTradeStatus = place.recordType;
    k.lFillNumber = place.tradeNumber;
    // The read goes past its key (forward) or below it (back): a key just below the place's
    // starts it at the first record of the place's key, one just above at the last.
    const int32_t t = place.tradeTime;
    // A place with time 500 gives a key of 499 going forward and 501 going back. At the ends of
    // the range the time is left unshifted, as the step would overflow.
    k.lActivityTime = forward ? (t > INT_MIN ? t - 1 : t) : (t < INT_MAX ? t + 1 : t);
    return k;
}

uint32_t CFOActivityQuery::CountKey(const Place& place) {
    // While this mode is on, MatchRecord only counts and stores no row or place, so the page on
    // view survives. It overwrites m_Beside, which is why ReadBeside sets that after calling here.
    // The mode must be reset before the next page read.
    m_Reading = Reading::kCount;
    m_Beside = place;
    m_nCounted = 0;
    ReadFrom(KeyAt(place, true), 0, true);
    m_Reading = Reading::kPage;
    return m_nCounted;
}

// The place is taken by value for good reason: callers pass an element of m_Places, which the walk
// overwrites while still comparing against the place.
int CFOActivityQuery::ReadBeside(Place place, int fill, bool forward) {
    // A place counted from the other end of its key's records is turned round first.
    if (place.fromLast == forward) {
        // Of five records with the same key, the one at index 1 from the first is at index 5 - 1 -
        // 1 = 3 from the last. If fewer records are counted than the index needs, 0 is used
        // instead of letting the unsigned subtraction wrap.
        const uint32_t n = CountKey(place);
        place.index = n > place.index ? n - 1 - place.index : 0;
        place.fromLast = !forward;
    }
    // The flag makes MatchRecord pass over what was already shown. It is cleared after the walk,
    // or a later first or last page would skip records too.
    m_bBeside = true;
    m_Beside = place;
    const int found = ReadFrom(KeyAt(place, forward), fill, forward);
    m_bBeside = false;
    return found;
}

void CFOActivityQuery::ReadLocalPage(int direction) {
    ActivityKey key = PageKey();
    int found = 0;
    switch (direction) {
    case kFirstPage:
        found = ReadFrom(key, 0, true);
        break;
    case kNextPage:
        // -1 means that no page with rows has been read yet, so there is no place to go on from
        // and the state stays as it is.
        if (m_nLastRow == -1) return;
        found = ReadBeside(m_Places[m_nLastRow], 0, true);
        break;
    case kPrevPage:
        if (m_nFirstRow == -1) return;
        // The walk runs backwards from the first row shown and fills from the bottom row up, which
        // keeps the page in ascending order.
        found = ReadBeside(m_Places[m_nFirstRow], kPageRows - 1, false);
        // The top of the log: the first page instead.
        if (found > 0 && found < kPageRows) {
            // With six matching records, End shows 3 to 6 and Page Up finds only 1 and 2, which
            // would sit in the lower half of the page. Reading the first page instead gives a full
            // 1 to 4. When nothing is found this is skipped and the shown rows stay.
            ReadLocalPage(kFirstPage);
            return;
        }
        break;
    case kLastPage:
        // High values in every part of the key put the start behind the contract's last record,
        // from where the walk goes back.
        key.dOrderNumber = 1e16;
        key.lLastModified = INT_MAX;
        key.iOrderTradeStatus = 16;
        key.lFillNumber = INT_MAX;
        key.lActivityTime = INT_MAX;
        found = ReadFrom(key, kPageRows - 1, false);
        if (found > 0 && found < kPageRows) {
            // A short last page was filled from the bottom, so it is moved to the top: with two
            // rows found, rows 2 and 3 become 0 and 1. The places have to move with them, since
            // row and place belong together by index.
            std::move(m_Rows + kPageRows - found, m_Rows + kPageRows, m_Rows);
            std::move(m_Places + kPageRows - found, m_Places + kPageRows, m_Places);
        }
        break;
    default:
        return;
    }
    // An empty read sets the row count to 0 but keeps the first and last row, so the next page key
    // still starts from the page on view.
    m_nRowCount = found;
    if (found != 0) {
        m_nFirstRow = 0;
        m_nLastRow = found - 1;
    }
}

// Judges one record of a database walk. kStop ends the walk, 3 passes over the record and goes on,
// and kAccept keeps it as a row. Records of one contract and market type lie together in key
// order, so the first one that differs ends the walk.
int CFOActivityQuery::MatchRecord(const OrderTradeRecord& r, const ActivityKey& key) {
    const OrderContract& k = key.contract;
    if (FieldText(r.cInstrumentName) != FieldText(k.cInstrumentName) ||
        FieldText(r.cSymbol) != FieldText(k.cSymbol) ||
        FieldText(r.cSeries) != FieldText(k.cSeries) || r.lExpiryDate != k.lExpiryDate ||
        r.lStrikePrice != k.lStrikePrice || FieldText(r.cOptionType) != FieldText(k.cOptionType) ||
        r.iMarketType != key.iMarketType)
        return kStop;
    // Records of one key come in the order they were stored: each is told apart by its index
    // among them, counted from where the read met the first of them.
    Place here = Place::Of(r);
    // This has to stay ahead of all filters. CountKey counts every record of a key, including
    // those the log leaves out, and the two indexes must agree when ReadBeside turns a place
    // round.
    if (m_bInRun && here.SameKey(m_Run)) {
        ++m_Run.index;
    } else {
        m_Run = here;
        m_bInRun = true;
    }
    here.index = m_Run.index;
    here.fromLast = !m_bReadForward;
    if (m_Reading == Reading::kCount) {
        // The walk starts just below the key, so records before it may turn up and are passed
        // over; the first one behind it ends the count.
        if (here.KeyBefore(m_Beside)) return 3;
        if (!here.SameKey(m_Beside)) return kStop;
        ++m_nCounted;
        return 3;
    }
    if (m_bBeside) {
        // What lies on the near side of the place, and the place itself, was shown already.
        if (m_bReadForward ? here.KeyBefore(m_Beside) : m_Beside.KeyBefore(here)) return 3;
        // With a place at index 1, the records of its key at 0 and 1 are passed over and 2 is the
        // next one taken. This works only because ReadBeside has made both indexes count from the
        // same end.
        if (here.SameKey(m_Beside) && here.index <= m_Beside.index) return 3;
    }
    if (SkippedType(r)) return 3;
    if (r.iMarketType != m_nMarketType) return 3;
    if (m_cOpenClose != 'A' && r.cOpenClose != m_cOpenClose) return 3;
    // "PRO" and "ALL CLIENT" select by the record's own pro/client code, and "ALL" takes both. Any
    // other text must equal the record's account number, with blanks at the end disregarded.
    const QByteArrayView account = FieldText(m_Criteria.account);
    if (account == "PRO") {
        if (r.iProClient != ProClient::kPro) return 3;
    } else if (account == "ALL CLIENT") {
        if (r.iProClient != ProClient::kClient) return 3;
    } else if (account != "ALL") {
        if (TrimmedFieldText(r.cAccountNumber) != TrimmedRight(account)) return 3;
    }
    // The page has four rows; a walk that strays past them stops.
    if (position < 0 || position >= kPageRows) return kStop;
    RowFromRecord(r, m_Rows[position]);
    // The place is stored under the row's own index, so that a later page can start beside it.
    m_Places[position] = here;
    return kAccept;
}

void CFOActivityQuery::RowFromRecord(const OrderTradeRecord& r, ActivityRow& row) const {
    // Rows are reused from page to page; the reset keeps an order's terms and trigger price from
    // lingering in a trade. It also supplies the zero behind the two activity letters copied
    // below.
    row = ActivityRow{};
    row.userId = r.iTraderNum;
    CopyFieldText(row.participant, r.cParticipant);
    row.orderNumber = r.dOrderNumber;
    row.openClose = r.cOpenClose;
    row.coverUncover = r.cCoverUncover;
    row.buySell = r.iBuySell;
    std::memcpy(row.activityType, r.cActivity, 2);
    // The time shown is that of the last modification; lActivityTime serves as the trade time in
    // the record's place.
    row.activityTime = r.lLastModified;
    row.tradeNumber = r.lFillNumber;
    row.recordType = r.iOrderTradeStatus;
    row.proClient = r.iProClient;
    row.colOrderType = r.iBocColFlag;
    const bool buy = r.iBuySell == 1;
    if (IsOrderRecord(r.iOrderTradeStatus)) {
        row.quantity = r.lVolume;
        // Every other letter is taken as a limit price, so the row holds one of three known types.
        row.priceType = r.cOrderType == ActivityPriceType::kAtTheOpening ||
                                r.cOrderType == ActivityPriceType::kMarket
                            ? r.cOrderType
                            : ActivityPriceType::kLimit;
        row.price = buy ? NegatedPrice(r.lPrice) : r.lPrice;
        // A good-till-date order matches none of these cases and so gets no duration bit, which is
        // how ActivityCells recognises it. Its date is set below.
        switch (r.cDuration) {
        case RecordLetter::kImmediateOrCancel:
            row.terms = ActivityTerms::kImmediateOrCancel;
            break;
        case RecordLetter::kDay:
            row.terms = ActivityTerms::kDay;
            break;
        case RecordLetter::kGoodTillCancelled:
            row.terms = ActivityTerms::kGoodTillCancelled;
            break;
        default:
            break;
        }
        row.goodTillDate = r.cDuration == RecordLetter::kGoodTillDate ? r.lGoodTillDate : 0;
        row.disclosedQuantity = r.lDisclosedVol;
        if (r.cAON == RecordLetter::kAllOrNone) row.terms |= ActivityTerms::kAllOrNone;
        // A minimum fill replaces all-or-none, so such a row shows "MF" alone.
        if (r.lMinFillQty != 0)
            row.terms = (row.terms & ~ActivityTerms::kAllOrNone) | ActivityTerms::kMinimumFill;
        row.minFillQuantity = r.lMinFillQty;
        row.triggerPrice = buy ? NegatedPrice(r.lTriggerPrice) : r.lTriggerPrice;
    } else if (IsTradeRecord(r.iOrderTradeStatus)) {
        // A trade's figures come from the fill fields, and its price is taken as stored. Records
        // that are neither order nor trade keep the zeros of the reset.
        row.quantity = r.lFillQty;
        row.price = r.lFillPrice;
        row.priceType = ActivityPriceType::kLimit;
    }
}
