// Gathering the portfolio's positions: the day's trades, a participant's give-ups, the stored
// cumulative records and the host's net-position pages, with their transaction costs.

#include "positions/PortfolioEngine.h"

#include "localdb/LocalDB.h"
#include "localdb/SecurityRecords.h"
#include "platform/win/MessageBox.h"
#include "positions/NetPosCodec.h"
#include "positions/PortfolioUnits.h"
#include "protocol/FieldText.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/UserTypes.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace portfolio;

constexpr int16_t kBranchManagerRefused = 16567;
constexpr int16_t kGiveUpStatusCode = 17;
constexpr char kGiveUpApproved = 'A';
constexpr char kGiveUpKeyFlag = 'N';
// A host net value below this many units of 1e-7 shows as nothing.
constexpr double kSmallestHostValue = 100000;

const char kCumulativeRefused[] = "Cumulative Positions for Participant option is not allowed !";
const char kBranchManagerText[] = "Branch Manager can not view Net Position of Corporate Manager";
const char kNoPositions[] = "No positions available to display.";

bool IsBuy(int16_t buySell) {
    return buySell == 1;
}

// What the branch, user, kind and participant rules of the filters ask of a record.
bool Matches(const PositionCriteria& c, int32_t branchId, int32_t userId, int16_t proClient,
             QByteArrayView account, QByteArrayView participant) {
    // Branch and user must match for every kind, the "all positions" kind included; the switch
    // only narrows the result further.
    if (branchId != c.branchId || userId != c.userId) return false;
    switch (c.kind) {
    case kPositionsProprietary:
        return proClient == kProAccount;
    case kPositionsClients:
        // An empty account in the criteria takes in the records of every client account; otherwise
        // the account texts must be equal.
        return proClient == kClientAccount && (c.account.isEmpty() || account == c.account);
    case kPositionsParticipant:
        return participant == c.participant;
    default:
        return true;
    }
}

} // namespace

namespace portfolio {

CMarketSession& Session() {
    return gApp.m_Sessions[kMarketCD];
}

QByteArray ExpiryText(int32_t expiry) {
    QByteArray text;
    gHandler.FormatHostDate(expiry, text);
    return text;
}

} // namespace portfolio

// Moves the five texts into a default-built row and puts that row in place of this one, so tokens,
// volatility and greeks are reset along with the sums. A figure added to the struct is cleared
// without a change here, but a new text is lost unless it is moved across too.
void PositionRow::ClearFigures() {
    PositionRow cleared;
    cleared.instrument = std::move(instrument);
    cleared.symbol = std::move(symbol);
    cleared.expiry = std::move(expiry);
    cleared.strike = std::move(strike);
    cleared.optionType = std::move(optionType);
    *this = std::move(cleared);
}

// Joins the parts with no separator, the strike as a plain integer. OPTCUR, USDINR, strike
// 845000000 and CE give "OPTCURUSDINR", the expiry text, then "845000000CE". Callers must pass the
// expiry in the form ExpiryText gives, or one contract splits into two rows. As the expiry is text
// starting with the day, the map's order is not by date.
QByteArray PositionKey(QByteArrayView instrument, QByteArrayView symbol, QByteArrayView expiry,
                       int32_t strike, QByteArrayView optionType) {
    return instrument.toByteArray() + symbol.toByteArray() + expiry.toByteArray() +
           QByteArray::number(strike) + optionType.toByteArray();
}

// Extends the contract key with account type, account and participant, so positions of different
// accounts in one contract stay apart, whereas PositionKey alone merges them.
QByteArray NetPositionKey(const CumNetPosRecord& r) {
    return PositionKey(FieldText(r.instrumentName), FieldText(r.symbol), ExpiryText(r.expiryDate),
                       r.strikePrice, FieldText(r.optionType)) +
           QByteArray::number(r.clientPro) + FieldText(r.accountCode).toByteArray() +
           FieldText(r.participant).toByteArray();
}

namespace {

// The map's row of a contract, added with the contract's names on its first use.
PositionRow& ContractRow(PositionMap& map, QByteArrayView instrument, QByteArrayView symbol,
                         const QByteArray& expiry, int32_t strike, QByteArrayView optionType) {
    // A contract already in the map keeps its row, so trades, give-ups and cumulative records of
    // one contract add up in a single line. The reference stays valid while further rows are
    // inserted, as std::map does not move its nodes.
    auto [it, added] = map.try_emplace(PositionKey(instrument, symbol, expiry, strike, optionType));
    PositionRow& row = it->second;
    if (added) {
        row.instrument = instrument.toByteArray();
        row.symbol = symbol.toByteArray();
        row.expiry = expiry;
        row.strike = QByteArray::number(strike);
        row.optionType = optionType.toByteArray();
    }
    return row;
}

} // namespace

CPortfolioEngine::CPortfolioEngine() {
    // The link window is looked up at each post, not once here, so a window that appears or
    // changes later is used. With no window the result is false, and the request is not counted as
    // owed.
    m_fnPost = [](const QByteArray& request) {
        const win::CMsgTarget* link = gHandler.GetInteractiveWindow(kMarketCD);
        return link && gHandler.PostDataMessage(link, Msg::SendRequest, 0, request.constData(),
                                                int(request.size())) != 0;
    };
}

// Adds to whatever the map already holds, so a caller wanting a fresh list passes an empty map.
// Valuing comes last because it needs the complete sums of both sources. For a participant query
// sent to the host the rows are not in this map; they arrive later through OnNetPositionReply.
void CPortfolioEngine::GetPositions(const PositionCriteria& criteria, PositionMap& map, int model,
                                    int domesticRate, int foreignRate, const QByteArray& underlying,
                                    int cumulative) {
    // This argument, not criteria.cumulative, decides whether the stored records are added.
    if (cumulative == 1) AddCumulativePositions(criteria, map);
    CollectTodayPositions(criteria, map);
    for (auto& [key, row] : map)
        ValueRow(row, model, domesticRate, foreignRate, underlying);
}

int CPortfolioEngine::AddCumulativePositions(const PositionCriteria& criteria, PositionMap& map) {
    std::vector<CumNetPosRecord> records;
    if (gLocalDB) gLocalDB->GetAllCumNetPositionRecords(records);
    // The database hands over records without regard to the selection, so they must be filtered
    // before they are summed; once merged into contract rows, the user and account can no longer
    // be told apart.
    FilterNetPosRecords(criteria, records);
    AddNetPosRecords(records, map);
    return 0;
}

int CPortfolioEngine::CollectTodayPositions(const PositionCriteria& criteria, PositionMap& map) {
    // Every query replaces the one before: the pages still owed to it are not shown.
    m_nReplacedPages = m_nOwedPages;
    std::vector<OrderTradeRecord> trades;
    switch (criteria.kind) {
    case kPositionsAll:
        if (gLocalDB) gLocalDB->GetAllTradesData(trades);
        break;
    case kPositionsProprietary:
    case kPositionsClients: {
        OrderTradeTrdData key{};
        key.iLatestStatus = LatestStatus::kTrade;
        key.iProClient = criteria.kind == kPositionsProprietary ? kProAccount : kClientAccount;
        if (criteria.kind == kPositionsClients) SetFieldText(key.cAccountNumber, criteria.account);
        if (gLocalDB) gLocalDB->GetTradesData(key, trades);
        break;
    }
    case kPositionsParticipant:
        // The host is tried before the cumulative check below, so cumulative participant positions
        // are refused only when the session has no host inquiry.
        if (Session().m_nHostInquiry) {
            // The token and row count restart for the new list, and the criteria are kept because
            // each later page is requested from the reply handler, which is not given them.
            m_nLastToken = 0;
            m_nHostRows = 0;
            m_SavedCriteria = criteria;
            SendParticipantPositionRequest(criteria);
            return 1;
        }
        if (criteria.cumulative == 1) {
            win::MessageBox(0, QString::fromLatin1(kCumulativeRefused),
                            QString::fromLatin1(kBoxCaption), win::MB_OK | win::MB_ICONINFORMATION);
            return 2;
        }
        CollectParticipantGiveUps(criteria, trades);
        break;
    default:
        break;
    }
    AddTradesToPositions(trades, map);
    return 0;
}

void CPortfolioEngine::LoadTransactionCost(QByteArrayView instrument) {
    m_Cost = TransactionCostRecord{};
    SetFieldText(m_Cost.instrumentName, instrument);
    if (!gLocalDB || gLocalDB->ReadTransactionCostFromDB(&m_Cost, kMarketCD) != 0) {
        // Cleared a second time so that a failed read leaves neither partial figures nor the costs
        // of the previous instrument; the cost percentages are then zero.
        m_Cost = TransactionCostRecord{};
        SetFieldText(m_Cost.instrumentName, instrument);
    }
}

// Uses the costs last loaded by LoadTransactionCost, so that call must come first for each
// instrument. An account type that is neither proprietary nor client costs nothing.
double CPortfolioEngine::CostPercent(bool buy, int16_t proClient) const {
    if (proClient == kProAccount) return buy ? m_Cost.proBuy.total : m_Cost.proSell.total;
    if (proClient == kClientAccount) return buy ? m_Cost.clientBuy.total : m_Cost.clientSell.total;
    return 0;
}

void CPortfolioEngine::AddTradesToPositions(std::vector<OrderTradeRecord>& trades,
                                            PositionMap& map) {
    for (const OrderTradeRecord& t : trades) {
        LoadTransactionCost(FieldText(t.cInstrumentName));
        const QByteArray expiry = ExpiryText(t.lExpiryDate);
        // The quantity is scaled by the symbol's multiplier for the value only; the row's
        // quantities below add up the unscaled fill.
        const double value = PositionContracts::Value(
            double(t.lFillQty) * Multiplier(FieldText(t.cSymbol)), t.lFillPrice);
        const bool buy = IsBuy(t.iBuySell);
        // The rate is in percent: a value of 200000 at 0.05 percent costs 200000 * 0.05 * 0.01 =
        // 100.
        const double cost = value * CostPercent(buy, t.iProClient) * 0.01;
        PositionRow& row = ContractRow(map, FieldText(t.cInstrumentName), FieldText(t.cSymbol),
                                       expiry, t.lStrikePrice, FieldText(t.cOptionType));
        if (buy) {
            row.buyQty += t.lFillQty;
            row.buyValue += value;
        } else {
            row.sellQty += t.lFillQty;
            row.sellValue += value;
        }
        row.transactionCost += cost;
    }
    trades.clear();
}

void CPortfolioEngine::AddNetPosRecords(const std::vector<CumNetPosRecord>& records,
                                        PositionMap& map) {
    for (const CumNetPosRecord& r : records) {
        LoadTransactionCost(FieldText(r.instrumentName));
        const QByteArray expiry = ExpiryText(r.expiryDate);
        // Stored values are in lakhs while rows hold rupees: 2.5 becomes 250000.
        const double buyValue = r.buyValue * kRupeesPerLakh;
        const double sellValue = r.sellValue * kRupeesPerLakh;
        // One record carries both sides, so each is charged at its own rate, unlike a trade, which
        // has a single side.
        const double cost = buyValue * CostPercent(true, r.clientPro) * 0.01 +
                            sellValue * CostPercent(false, r.clientPro) * 0.01;
        PositionRow& row = ContractRow(map, FieldText(r.instrumentName), FieldText(r.symbol),
                                       expiry, r.strikePrice, FieldText(r.optionType));
        row.buyQty += r.buyQty;
        row.sellQty += r.sellQty;
        row.buyValue += buyValue;
        row.sellValue += sellValue;
        row.transactionCost += cost;
    }
}

void CPortfolioEngine::FilterTrades(const PositionCriteria& c,
                                    std::vector<OrderTradeRecord>& trades) {
    std::erase_if(trades, [&](const OrderTradeRecord& t) {
        return !Matches(c, t.iUsrBranchNo, t.iTraderNum, t.iProClient, FieldText(t.cAccountNumber),
                        FieldText(t.cParticipant));
    });
}

void CPortfolioEngine::FilterNetPosRecords(const PositionCriteria& c,
                                           std::vector<CumNetPosRecord>& records) {
    std::erase_if(records, [&](const CumNetPosRecord& r) {
        return !Matches(c, r.branchId, r.userId, r.clientPro, FieldText(r.accountCode),
                        FieldText(r.participant));
    });
}

void CPortfolioEngine::CollectParticipantGiveUps(const PositionCriteria& criteria,
                                                 std::vector<OrderTradeRecord>& trades) {
    std::vector<GiveUpRecord> giveUps;
    if (gLocalDB) gLocalDB->GetGvUpInfo(giveUps, kMarketCD);
    for (GiveUpRecord& g : giveUps) {
        // The stored id may be padded with blanks, which would make the exact comparison below
        // fail. The blanks are cut in the local copy of the record.
        gHandler.StripTrailingBlanks(g.participantId);
        if (g.status != kGiveUpApproved || g.keyFlag != kGiveUpKeyFlag ||
            FieldText(g.participantId) != criteria.participant)
            continue;
        OrderTradeRecord trade;
        GiveUpToTradeRecord(trade, g);
        trades.push_back(trade);
    }
}

// Makes a give-up look like a trade so that AddTradesToPositions can sum both alike. Fields not
// set here, such as branch, user and account, stay zero.
void CPortfolioEngine::GiveUpToTradeRecord(OrderTradeRecord& t, const GiveUpRecord& g) {
    t = OrderTradeRecord{};
    t.iLatestStatus = LatestStatus::kTrade;
    t.iOrderTradeStatus = kGiveUpStatusCode;
    CopyFieldText(t.cParticipant, g.participantId);
    CopyFieldText(t.cInstrumentName, g.instrumentName);
    CopyFieldText(t.cSymbol, g.symbol);
    CopyFieldText(t.cOptionType, g.optionType);
    t.lStrikePrice = g.strikePrice;
    t.iBuySell = g.buySell;
    t.lFillNumber = g.tradeNumber;
    t.lFillQty = g.tradeQuantity;
    t.lFillPrice = g.tradePrice;
    // The handler may change the expiry it is given, so it works on a copy and the give-up stays
    // as it was.
    int32_t expiry = g.expiry;
    gHandler.ClearExpiryForType7(g.type, expiry);
    t.lExpiryDate = expiry;
}

int CPortfolioEngine::SendParticipantPositionRequest(const PositionCriteria& criteria) {
    const CMarketSession& s = Session();
    NetPosQuery q;
    const QByteArray member = FieldText(s.m_szMemberId).toByteArray();
    if (s.m_nMemberCategory != 1) q.sessionMember = member;
    q.tradingMember = member;
    q.memberCategory = s.m_nMemberCategory;
    q.branchId = int16_t(criteria.branchId);
    q.userId = criteria.userId;
    q.lastToken = m_nLastToken;
    static constexpr NetPosFor kFor[] = {kForAll, kForProprietary, kForAllClients, kForParticipant};
    // The table is indexed by the position kind, so its order must follow the kinds' values; a
    // kind outside 0 to 3 is sent as a participant query.
    q.netPosFor = criteria.kind >= 0 && criteria.kind < 4 ? kFor[criteria.kind] : kForParticipant;
    q.cumulative = criteria.cumulative == 1;
    // The participant goes as typed, followed by zero bytes.
    q.participant = criteria.participant.left(12).leftJustified(12, '\0');
    if (!m_fnPost || !m_fnPost(NetPosCodec::BuildRequest(q))) return 0;
    // Counted only after a successful post, since a request that never left brings no page and
    // would cause a later one to be misjudged.
    ++m_nOwedPages;
    return 1;
}

// Takes one page at a time: its rows are appended and the next page is asked for from the last
// token, until a page without records ends the list.
int CPortfolioEngine::OnNetPositionReply(QByteArrayView message, QString& text,
                                         PositionRowArray& rows) {
    if (message.isEmpty()) return -1;
    // Counted off before the page is read, so an unreadable page or an error reply still settles
    // its request.
    if (m_nOwedPages > 0) --m_nOwedPages;
    // Pages of replaced queries come first. With one page owed when a new query is posted,
    // replaced is 1 and owed 2; the first page is dropped here and the second is taken as the new
    // query's.
    if (m_nReplacedPages > 0) {
        --m_nReplacedPages;
        return 2;
    }
    NetPosCodec::Reply reply;
    if (!NetPosCodec::ReadReply(message, &reply)) return -1;
    if (reply.errorCode == kBranchManagerRefused) {
        text = QString::fromLatin1(kBranchManagerText);
        return -1;
    }
    if (reply.errorCode != 0) {
        gHandler.GetReplyErrorText(message.data(), int(message.size()), text, 1, true);
        return -1;
    }
    for (const NetPosReplyRecord& r : reply.records) {
        // Set before the contract lookup, so the next request continues past a token the local
        // database does not know.
        m_nLastToken = r.token;
        ContractRecord c{};
        if (!gLocalDB || gLocalDB->GetSecInfo(r.token, &c) != 0) continue;
        PositionRow row;
        row.ClearFigures();
        row.instrument = FieldText(c.instrumentName).toByteArray();
        row.symbol = FieldText(c.symbol).toByteArray();
        row.expiry = ExpiryText(c.expiryDate);
        row.strike = QByteArray::number(c.strikePrice);
        row.optionType = FieldText(c.optionType).toByteArray();
        row.netQty = r.netQty;
        // The host's sign is reversed for the row. A host value of 99999 gives 0, while 100000
        // gives -100000 * kPriceUnit.
        row.netValue = std::fabs(r.netValue) >= kSmallestHostValue ? -r.netValue * kPriceUnit : 0;
        rows.push_back(row);
        ++m_nHostRows;
    }
    if (!reply.records.empty()) {
        SendParticipantPositionRequest(m_SavedCriteria);
        return 0;
    }
    // Only rows with a known contract were counted, so a list made up entirely of unknown tokens
    // ends with the "no positions" text.
    if (m_nHostRows > 0) {
        m_nHostRows = 0;
        return 1;
    }
    text = QString::fromLatin1(kNoPositions);
    return -1;
}

bool CPortfolioEngine::GiveUpOwedPages() {
    // Replaced pages are part of the owed ones, so a surplus belongs to the current query: 2 owed
    // and 1 replaced gives true, 1 and 1 gives false. This must be worked out before the counters
    // are reset.
    const bool current = m_nOwedPages > m_nReplacedPages;
    m_nOwedPages = 0;
    m_nReplacedPages = 0;
    return current;
}
