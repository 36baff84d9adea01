// The net positions computed from the local database: the day's position of the user's own
// trades and the clients' opening positions, the day's position of one chosen contract, and the
// cumulative position of a trading member or a participant.

#include "positions/NetPosEngine.h"

#include "localdb/GiveUpRecords.h"
#include "localdb/LocalDB.h"
#include "positions/PositionContracts.h"
#include "protocol/FieldText.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/ContractDescriptorLayout.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>

namespace {

using namespace NetPosCtl;

constexpr int16_t kSlot = 1;
constexpr int kAccountWidth = 10;
constexpr char kTBillInstrument[] = "FUTIRT";
constexpr int16_t kGiveUpTypeWithoutExpiry = 7;
constexpr int kMarketTypeCleared = 5;

const CMarketSession& NetPosComputeS() {
    return gApp.m_Sessions[kMarketCD];
}

QByteArray Trimmed(QByteArrayView text) {
    return TrimmedRight(text).toByteArray();
}

// A strike text as a whole number of units of 1e-7, read exactly; none when it is no number.
std::optional<long long> StrikeUnits(const QByteArray& text) {
    // The conversion rewrites its argument in place, so it gets a copy. An empty text is turned
    // away before the conversion is tried.
    QByteArray digits = text;
    if (text.isEmpty() || !gHandler.ToImpliedDecimalText(digits)) return std::nullopt;
    return digits.toLongLong();
}

} // namespace

// caLevel takes no part here or in the equality below, so trades of one contract at different
// levels fall into one group and one row. Both operators must go on comparing the same fields, or
// map lookups and == would disagree.
bool CNetPosEngineFO::Contract::operator<(const Contract& o) const {
    return std::tie(symbol, instrument, expiry, strike, optionType) <
           std::tie(o.symbol, o.instrument, o.expiry, o.strike, o.optionType);
}

bool CNetPosEngineFO::Contract::operator==(const Contract& o) const {
    return std::tie(symbol, instrument, expiry, strike, optionType) ==
           std::tie(o.symbol, o.instrument, o.expiry, o.strike, o.optionType);
}

// The values are given by position, so their order must follow the fields of Contract. Both
// overloads trim the texts in the same way; otherwise a trade's contract would not equal the one
// made from its contract record.
CNetPosEngineFO::Contract CNetPosEngineFO::ContractOf(const OrderTradeRecord& t) {
    return {Trimmed(FieldText(t.cInstrumentName)),
            Trimmed(FieldText(t.cSymbol)),
            Trimmed(FieldText(t.cOptionType)),
            t.lExpiryDate,
            t.lStrikePrice,
            t.iCALevel};
}

CNetPosEngineFO::Contract CNetPosEngineFO::ContractOf(const ContractRecord& c) {
    return {Trimmed(FieldText(c.instrumentName)),
            Trimmed(FieldText(c.symbol)),
            Trimmed(FieldText(c.optionType)),
            c.expiryDate,
            c.strikePrice,
            c.caLevel};
}

// The contract record of a contract: the one at or before its descriptor, taken only when it
// is that contract.
std::optional<ContractRecord> CNetPosEngineFO::FindContract(const Contract& c) const {
    ContractKey key{};
    SetFieldText(key.instrumentName, c.instrument);
    SetFieldText(key.symbol, c.symbol);
    SetFieldText(key.series, "XX");
    key.expiryDate = c.expiry;
    key.strikePrice = c.strike;
    SetFieldText(key.optionType, c.optionType);
    key.caLevel = 99;
    // A future is looked up with strike -1 and option type XX, whatever the trade carries. The
    // check below therefore compares these two fields with the key and not with c: a future traded
    // with strike 0 would otherwise not be found.
    if (PositionContracts::IsFutures(c.instrument)) {
        key.strikePrice = -1;
        SetFieldText(key.optionType, "XX");
    }
    ContractRecord rec{};
    if (gLocalDB->GetSecurityForNetPos(key, &rec) != 0) return std::nullopt;
    const Contract found = ContractOf(rec);
    if (found.instrument != c.instrument || found.symbol != c.symbol ||
        found.expiry != key.expiryDate || found.strike != key.strikePrice ||
        found.optionType != Trimmed(FieldText(key.optionType)))
        return std::nullopt;
    return rec;
}

// --- which trades and opening positions count ---

bool CNetPosEngineFO::IsOwnTrade(const OrderTradeRecord& t) const {
    return t.iTraderNum == NetPosComputeS().m_nUserId && t.iUsrBranchNo == NetPosComputeS().m_nBranch;
}

// Applies the chosen class to a trade of the day. A trade flagged kRetail counts as proprietary
// even on a client account, and not as a client's, since the client classes ask for kOwn.
// kForParticipant takes no trade here.
bool CNetPosEngineFO::DayTradeCounts(const OrderTradeRecord& t) const {
    const bool own = t.cGiveupflag == GiveUpFlag::kOwn;
    switch (m_nNetPosFor) {
    case kForAll:
        return true;
    case kForProprietary:
        // One rule for every trade of a computation, the first included.
        return t.cGiveupflag == GiveUpFlag::kRetail || (own && t.iProClient == kProAccount);
    case kForAllClients:
        return own && t.iProClient == kClientAccount;
    case kForAccount:
        return own && t.iProClient == kClientAccount && !m_szAccount.isEmpty() &&
               TrimmedFieldText(t.cAccountNumber) == m_szAccount;
    default:
        return false;
    }
}

// ComputeCumulativePosition has already narrowed the trades to one member or participant, so
// kForAll and kForParticipant take them all. The proprietary and client classes follow the day's
// rule, and kForAccount takes nothing.
bool CNetPosEngineFO::CumulativeTradeCounts(const OrderTradeRecord& t) const {
    switch (m_nNetPosFor) {
    case kForAll:
    case kForParticipant:
        return true;
    case kForProprietary:
    case kForAllClients:
        return DayTradeCounts(t);
    default:
        return false;
    }
}

// Openings count as clients' positions: the proprietary class takes none, and ComputeNetPosition
// does not even read them for it.
bool CNetPosEngineFO::OpeningCounts(const OpNpRecord& r) const {
    switch (m_nNetPosFor) {
    case kForAll:
    case kForAllClients:
        return true;
    case kForAccount:
        // Only the chosen account's, and none while no account is chosen.
        return !m_szAccount.isEmpty() && TrimmedFieldText(r.accountCode) == m_szAccount;
    default:
        return false;
    }
}

void CNetPosEngineFO::Accumulate(const OrderTradeRecord& t, Figures& f) const {
    double price = t.lFillPrice;
    // For this instrument the quote is first turned into a valuation. It goes in as a plain number
    // (units of 1e-7 times 1e-7), and the result is brought back to those units, since 1e8 * 0.1
    // is 1e7: a valuation of 98.5 becomes 985000000.
    if (FieldText(t.cInstrumentName) == kTBillInstrument)
        price = std::trunc(gHandler.TBillValuationFromQuotePrice(t.lFillPrice * 1e-7) * 1e8 * 0.1);
    const double value = PositionContracts::Value(
        double(t.lFillQty) * PositionContracts::Multiplier(FieldText(t.cSymbol)), price);
    if (t.iBuySell == 1) {
        f.buyValue += value;
        f.buyQty += t.lFillQty;
    } else if (t.iBuySell == 2) {
        f.sellValue += value;
        f.sellQty += t.lFillQty;
    }
}

// The upload's market price is a price of one unit, as a trade's: lots are valued with the
// contract's multiplier, so that openings and trades add up in one row.
void CNetPosEngineFO::AddOpening(const OpNpRecord& r, double multiplier, Figures& f) {
    // Open and close quantities are summed into one side: with 50 + 25 bought, a multiplier of
    // 1000 and a market price of 10, buyQty grows by 75 and buyValue by 750000.
    const double buy = double(r.buyOpenQty) + r.buyCloseQty;
    const double sell = double(r.sellOpenQty) + r.sellCloseQty;
    f.buyQty += buy;
    f.buyValue += buy * multiplier * r.marketPrice;
    f.sellQty += sell;
    f.sellValue += sell * multiplier * r.marketPrice;
}

// Makes the row of one contract and adds its figures to the grand totals. With no quantity on
// either side there is no row and nothing is added, so callers may pass empty figures.
void CNetPosEngineFO::FinishRow(const Contract& c, const Figures& f) {
    if (f.buyQty == 0 && f.sellQty == 0) return;
    const double multiplier = PositionContracts::Multiplier(c.symbol);
    NetPosRow row;
    row.symbol = c.symbol;
    row.instrument = c.instrument;
    row.expiry = ExpiryText(c.expiry);
    row.expiryTime = c.expiry;
    row.strike = PositionContracts::StrikeText(c.strike, c.symbol);
    row.optionType = c.optionType;
    row.buyQty = f.buyQty;
    row.sellQty = f.sellQty;
    row.buyValue = f.buyValue;
    row.sellValue = f.sellValue;
    row.netQty = f.buyQty - f.sellQty;
    // Quantity is bought minus sold, but value is sold minus bought. Buying 3 for 300 and selling
    // 1 for 110 gives a netQty of 2 and a netValue of -190.
    row.netValue = f.sellValue - f.buyValue;
    // The value contains the multiplier, so it is divided out again to give the price of one unit:
    // 750000 / 75 / 1000 = 10. A side without quantity gets 0 instead of a division by zero.
    row.buyAvgPrice = f.buyQty != 0 ? f.buyValue / f.buyQty / multiplier : 0;
    row.sellAvgPrice = f.sellQty != 0 ? f.sellValue / f.sellQty / multiplier : 0;
    m_Rows.push_back(row);
    m_dTotBuyValue += f.buyValue;
    m_dTotSellValue += f.sellValue;
    m_dTotNetValue += row.netValue;
    m_dTotBuyQty += f.buyQty;
    m_dTotSellQty += f.sellQty;
}

// Hands the collected rows to AddDayLines by symbol, then by expiry. The stable sort keeps rows
// equal in both, such as the strikes of one expiry, in the order they were computed. The rows are
// then dropped, so a second call does not list them again.
void CNetPosEngineFO::ListRows() {
    std::stable_sort(m_Rows.begin(), m_Rows.end(), [](const NetPosRow& a, const NetPosRow& b) {
        return std::tie(a.symbol, a.expiryTime) < std::tie(b.symbol, b.expiryTime);
    });
    for (const NetPosRow& row : m_Rows)
        AddDayLines(row);
    m_Rows.clear();
}

// --- the day's net position ---

void CNetPosEngineFO::ComputeNetPosition() {
    // The result is built in steps: the user's own trades are grouped by contract, each group
    // becomes a row together with its openings, and openings of contracts without a group get rows
    // of their own. The totals and a possible message follow from what was counted on the way.
    m_bThreeLines = false;
    m_nNetPosKind = kDayNetPos;
    m_Page[kStatus].enabled = false;
    m_Page[kStatus].text.clear();
    m_szAccount = m_Page[kAccount].text.left(kAccountWidth).toLatin1().trimmed();
    m_Page.lines.clear();
    m_Rows.clear();
    m_dTotBuyQty = m_dTotSellQty = m_dTotBuyValue = m_dTotSellValue = m_dTotNetValue = 0;

    // The groups hold pointers into this vector, so it must not change until they have been worked
    // through.
    std::vector<OrderTradeRecord> all;
    gLocalDB->GetAllTradesData(all);
    // The user's trades grouped by contract, in the order each contract first comes.
    std::vector<std::pair<Contract, std::vector<const OrderTradeRecord*>>> groups;
    // Maps a contract to its index in groups. An index stays right while that vector grows, where
    // a pointer to a group would not.
    std::map<Contract, size_t> groupOf;
    for (const OrderTradeRecord& t : all) {
        if (!IsOwnTrade(t)) continue;
        const Contract c = ContractOf(t);
        auto [it, added] = groupOf.try_emplace(c, groups.size());
        if (added) groups.push_back({c, {}});
        groups[it->second].second.push_back(&t);
    }
    const bool proprietary = m_nNetPosFor == kForProprietary;
    // These record that something matched the chosen class, not that a row came out of it; the
    // messages at the end rest on them.
    bool tradeCounted = false, openingCounted = false;
    // Tokens whose openings belong to a contract with trades; the later pass skips them so that
    // they are not listed twice.
    std::set<int32_t> tokens;

    // Makes one row from each run of openings with the same token whose contract is known. The
    // records of a token must lie next to each other, or it would get several rows. A matching
    // record sets openingCounted even when its row is left out.
    auto openingPass = [&](bool skipHandled) {
        std::vector<OpNpRecord> open;
        if (gLocalDB->GetMultipleOpNpInfo(open, kSlot) == NetPosRead::kNone) return;
        for (size_t i = 0; i < open.size();) {
            const int32_t token = open[i].token;
            ContractRecord c{};
            // A position whose contract is unknown here is left out alone.
            const bool known =
                (!skipHandled || !tokens.count(token)) && gLocalDB->GetSecInfo(token, &c) == 0;
            const double multiplier = PositionContracts::Multiplier(FieldText(c.symbol));
            Figures f;
            size_t end = i;
            for (; end < open.size() && open[end].token == token; ++end)
                if (OpeningCounts(open[end])) {
                    AddOpening(open[end], multiplier, f);
                    openingCounted = true;
                }
            if (known) FinishRow(ContractOf(c), f);
            i = end;
        }
    };

    if (groups.empty()) {
        if (!proprietary) openingPass(false);
    } else {
        for (const auto& [contract, trades] : groups) {
            Figures f;
            for (const OrderTradeRecord* t : trades)
                if (DayTradeCounts(*t)) {
                    Accumulate(*t, f);
                    tradeCounted = true;
                }
            // A contract without a record of its own still gets a row from its trades, only
            // without openings.
            if (!proprietary)
                if (const auto rec = FindContract(contract)) {
                    const double multiplier = PositionContracts::Multiplier(contract.symbol);
                    tokens.insert(rec->token);
                    if (m_nNetPosFor == kForAccount) {
                        OpNpKey key{rec->token, {}};
                        SetFieldText(key.accountCode, m_szAccount);
                        OpNpRecord open{};
                        if (!m_szAccount.isEmpty() &&
                            gLocalDB->GetOpNpInfo(key, &open, kSlot) == 0 && OpeningCounts(open))
                            AddOpening(open, multiplier, f);
                    } else {
                        std::vector<OpNpRecord> open;
                        gLocalDB->GetOpNpDetails(OpNpKey{rec->token, {}}, open, kSlot);
                        for (const OpNpRecord& r : open)
                            if (r.token == rec->token && OpeningCounts(r))
                                AddOpening(r, multiplier, f);
                    }
                }
            FinishRow(contract, f);
        }
        if (!proprietary) {
            const bool before = openingCounted;
            openingCounted = false;
            openingPass(true);
            openingCounted = openingCounted || before;
        }
    }

    ShowTotals();
    m_dTotBuyQty = m_dTotSellQty = m_dTotBuyValue = m_dTotSellValue = m_dTotNetValue = 0;
    int message = 0;
    const bool found = tradeCounted || openingCounted;
    switch (m_nNetPosFor) {
    case kForAll:
        if (!found) message = groups.empty() ? IDS_NP_DATABASE_EMPTY : IDS_NP_NO_TRADES;
        break;
    case kForProprietary:
        if (!tradeCounted) message = IDS_NP_NO_PRO_TRADES;
        break;
    case kForAllClients:
        if (!found) message = IDS_NP_NO_CLIENT_TRADES;
        break;
    case kForAccount:
        if (!found) {
            m_Page.lines.clear();
            // With no account typed nothing can be found either, but that is not reported: the
            // page just stays empty.
            if (!m_szAccount.isEmpty()) {
                message = IDS_NP_ACCOUNT_NOT_FOUND;
                for (int id : {kTotalQty, kTotalValue, kTotalNet})
                    m_Page[id].enabled = false;
            }
        }
        break;
    default:
        break;
    }
    if (message) {
        m_Page.lines.clear();
        m_Page[kStatus].enabled = true;
        m_Page[kStatus].text = StringTable::LoadString(uint16_t(message));
    }
    m_Page.focus = kNetPosFor;
    ListRows();
}

// --- the day's net position of one chosen contract ---

void CNetPosEngineFO::OnContractNetPos() {
    if (!m_Page[kContractNp].checked) {
        ListRows();
        return;
    }
    m_nNetPosKind = kContractNetPos;
    m_bThreeLines = false;
    m_Page[kUser].text = QString::number(NetPosComputeS().m_nUserId);
    m_Page[kBranch].text = QString::number(NetPosComputeS().m_nBranch);
    m_Page.lines.clear();
    m_Rows.clear();

    ContractDescriptor chosen{};
    bool any = m_Host.selectedContract && m_Host.selectedContract(chosen);
    // A chosen contract of this market type is treated as no choice. The test for an empty text is
    // needed because startsWith is true for an empty prefix and would turn every contract away.
    const QByteArray cleared = gHandler.MarketTypeToText(kMarketTypeCleared).toLatin1().left(1);
    if (any && !cleared.isEmpty() && DescriptorField(chosen, Descriptor::kKind).startsWith(cleared))
        any = false;
    const bool account = m_nNetPosFor == kForAccount;
    m_Page[kAccount].enabled = m_Page[kAccount].visible = account;
    m_Page[kAccountLabel].enabled = m_Page[kAccountLabel].visible = account;
    if (!account) m_Page[kAccount].text.clear();
    m_szAccount = m_Page[kAccount].text.left(kAccountWidth).toLatin1().trimmed();
    for (int id : {kTotalQty, kTotalValue, kTotalNet})
        m_Page[id].visible = m_Page[id].enabled = false;
    if (!any) return;

    Contract c;
    c.instrument = Trimmed(DescriptorField(chosen, Descriptor::kInstrument));
    c.symbol = Trimmed(DescriptorField(chosen, Descriptor::kSymbol));
    const QByteArray expiry = Trimmed(DescriptorField(chosen, Descriptor::kExpiry));
    QByteArray strike = Trimmed(DescriptorField(chosen, Descriptor::kStrike));
    // A strike of -1 means the contract has none; the emptied text switches off the strike test in
    // the loop.
    if (strike == "-1") strike.clear();
    c.optionType = Trimmed(DescriptorField(chosen, Descriptor::kOptionType));
    if (c.optionType.isEmpty()) c.optionType = "XX";

    // The contract's records from its first on; records of later contracts are left out.
    OrderTradeIndexG key{};
    // Only instrument and symbol are set in the key, so the read can bring other expiries, strikes
    // and option types, which the loop has to sort out.
    SetFieldText(key.contract.cInstrumentName, c.instrument);
    SetFieldText(key.contract.cSymbol, c.symbol);
    std::vector<OrderTradeRecord> records;
    gLocalDB->GetMultipleOrdInfo(key, records, kSlot);
    // Strikes are compared as numbers: the chosen contract's text has four decimals, a trade's
    // strike is printed with its symbol's own.
    const std::optional<long long> chosenStrike = StrikeUnits(strike);
    Figures f;
    int32_t expiryTime = 0;
    for (const OrderTradeRecord& t : records) {
        const bool trade = (t.iOrderTradeStatus == OrderKind::kTrade ||
                            t.iOrderTradeStatus == OrderKind::kParticipantChanged ||
                            t.iOrderTradeStatus == OrderKind::kGiveUpRejected) &&
                           t.iLatestStatus == LatestStatus::kTrade;
        if (!trade || !IsOwnTrade(t)) continue;
        const Contract tc = ContractOf(t);
        if (tc.instrument != c.instrument || tc.symbol != c.symbol ||
            tc.optionType != c.optionType || ExpiryText(t.lExpiryDate) != expiry)
            continue;
        // A trade is left out when either strike cannot be read as a number. Texts of different
        // length still match: 100.0000 and 100.00 both give 1000000000.
        if (!strike.isEmpty() && (!chosenStrike || StrikeUnits(PositionContracts::StrikeText(
                                                       t.lStrikePrice, tc.symbol)) != chosenStrike))
            continue;
        if (!DayTradeCounts(t)) continue;
        // The descriptor gives expiry and strike only as text, so their numbers come from the
        // trades that matched. With no match the figures stay empty and FinishRow makes no row.
        expiryTime = t.lExpiryDate;
        c.strike = t.lStrikePrice;
        Accumulate(t, f);
    }
    c.expiry = expiryTime;
    FinishRow(c, f);
    if (!m_Rows.empty()) {
        m_Rows.back().expiry = expiry;
        m_Rows.back().strike = strike;
    }
    m_dTotBuyQty = m_dTotSellQty = m_dTotBuyValue = m_dTotSellValue = m_dTotNetValue = 0;
    ListRows();
}

// --- the cumulative net position ---

void CNetPosEngineFO::ComputeCumulativePosition() {
    m_bThreeLines = true;
    // The position is cumulative only when the day box is both enabled and unchecked; a disabled
    // box means the day's position.
    m_nNetPosKind =
        !m_Page[kDayNp].enabled || m_Page[kDayNp].checked ? kDayNetPos : kCumulativeNetPos;
    m_Page[kStatus].enabled = false;
    m_Page.lines.clear();
    for (int id : {kTotalQty, kTotalValue, kTotalNet}) {
        m_Page[id].visible = m_Page[id].enabled = false;
        m_Page[id].text.clear();
    }
    const QByteArray member = m_szTradingMemberId.trimmed();
    const QByteArray participant = m_szParticipantId.trimmed();

    std::vector<OrderTradeRecord> trades;
    if (m_bParticipantMode) {
        std::vector<GiveUpRecord> giveUps;
        gLocalDB->GetGvUpInfo(giveUps, kSlot);
        for (const GiveUpRecord& g : giveUps) {
            if (g.status != 'A' || g.keyFlag != 'N' ||
                TrimmedFieldText(g.participantId) != participant)
                continue;
            // An approved give-up is rewritten as a trade record, so that the grouping, the class
            // test and the valuation below are the same as for real trades. Fields not set here
            // stay zero.
            OrderTradeRecord t{};
            t.iOrderTradeStatus = OrderKind::kGiveUpApproved;
            t.iLatestStatus = LatestStatus::kTrade;
            SetFieldText(t.cParticipant, participant);
            CopyFieldText(t.cInstrumentName, g.instrumentName);
            CopyFieldText(t.cSymbol, g.symbol);
            t.lExpiryDate = g.type == kGiveUpTypeWithoutExpiry ? 0 : g.expiry;
            t.lStrikePrice = g.strikePrice;
            CopyFieldText(t.cOptionType, g.optionType);
            t.lFillNumber = g.tradeNumber;
            t.lFillQty = g.tradeQuantity;
            t.lFillPrice = g.tradePrice;
            t.iBuySell = g.buySell;
            t.cOpenClose = g.openClose;
            // This flag is neither kOwn nor kRetail, so give-ups count for kForAll and
            // kForParticipant but not for the proprietary and all-clients classes.
            t.cGiveupflag = GiveUpFlag::kApproved;
            trades.push_back(t);
        }
    } else {
        std::vector<OrderTradeRecord> all;
        gLocalDB->GetAllTradesData(all);
        // A user or branch number of 0 means any; the member has to match in either case.
        for (const OrderTradeRecord& t : all)
            if ((m_nUserId == 0 || t.iTraderNum == m_nUserId) &&
                (m_nBranchId == 0 || t.iUsrBranchNo == m_nBranchId) &&
                TrimmedFieldText(t.cBrokerId) == member)
                trades.push_back(t);
    }

    auto identity = [&](const ProOpNpRecord& r) {
        return FieldText(r.id) == (m_bParticipantMode ? participant : member);
    };
    // The two sets of codes run crosswise: 1 is kForProprietary but kClientAccount, and 2 is
    // kForAllClients but kProAccount. A record is therefore taken when the numbers differ: the
    // proprietary choice (1) takes class 2 and leaves out class 1.
    auto classTaken = [&](const ProOpNpRecord& r) {
        return m_nNetPosFor == kForAll || m_nNetPosFor == kForParticipant ||
               m_nNetPosFor != r.accountClass;
    };
    // These records carry finished buy and sell values as text, so no price or multiplier is
    // applied as it is in AddOpening.
    auto addOpening = [](const ProOpNpRecord& r, Figures& f) {
        f.buyQty += r.buyQty;
        f.sellQty += r.sellQty;
        f.buyValue += TextDecimal(FieldText(r.buyValue));
        f.sellValue += TextDecimal(FieldText(r.sellValue));
    };

    if (!trades.empty()) {
        // The contracts in contract order, each with its trades.
        std::map<Contract, Figures> contracts;
        for (const OrderTradeRecord& t : trades) {
            // The entry is made before the class test, so a contract whose trades do not count is
            // there too. It can still receive openings below, and is passed over at the end if it
            // has no quantity.
            Figures& f = contracts[ContractOf(t)];
            if (CumulativeTradeCounts(t)) Accumulate(t, f);
        }
        std::vector<ProOpNpRecord> opening;
        // Contracts that have only openings get an entry with empty figures, while try_emplace
        // leaves the figures of those with trades as they are. The first read serves only to find
        // contracts; the amounts come from the second.
        if (m_nNetPosKind == kCumulativeNetPos) {
            std::vector<ProOpNpRecord> inSeq;
            gLocalDB->GetOpNpInSeq(inSeq, kSlot);
            for (const ProOpNpRecord& r : inSeq) {
                ContractRecord c{};
                // A position whose contract is unknown here is left out alone.
                if (gLocalDB->GetSecInfo(r.token, &c) == 0) contracts.try_emplace(ContractOf(c));
            }
            gLocalDB->GetOpNpProDetails(ProOpNpKey{}, opening, kSlot);
        }
        for (auto& [contract, f] : contracts) {
            if (m_nNetPosKind == kCumulativeNetPos)
                if (const auto rec = FindContract(contract))
                    for (const ProOpNpRecord& r : opening)
                        if (r.token == rec->token && identity(r) && classTaken(r)) addOpening(r, f);
            if (f.buyQty != 0 || f.sellQty != 0) AddCumulativeLines(contract, f);
        }
        m_Page.focus = kNetPosFor;
        return;
    }

    // Set from the records of the right member or participant before the class and contract tests;
    // the messages below are chosen from them.
    bool counted = false, proCounted = false, clientCounted = false;
    if (m_nNetPosKind == kCumulativeNetPos) {
        std::vector<ProOpNpRecord> opening;
        gLocalDB->GetMultipleProOpNpInfo(opening, kSlot);
        std::optional<Contract> current;
        Figures f;
        int32_t currentToken = 0;
        // Writes out the contract being summed and empties the figures. Tokens 5, 5, 9 give one
        // sum for 5, written when 9 arrives, and one for 9, written by the call after the loop;
        // without that call the last contract would be missing.
        auto close = [&] {
            if (current && (f.buyQty != 0 || f.sellQty != 0)) AddCumulativeLines(*current, f);
            f = Figures{};
        };
        for (const ProOpNpRecord& r : opening) {
            if (!identity(r)) continue;
            counted = true;
            (r.accountClass == kProAccount ? proCounted : clientCounted) = true;
            if (!classTaken(r)) continue;
            if (current && r.token != currentToken) {
                close();
                // If the new token's contract turns out to be unknown, the loop goes on with no
                // contract open.
                current.reset();
            }
            ContractRecord c{};
            if (gLocalDB->GetSecInfo(r.token, &c) != 0) continue;
            currentToken = r.token;
            current = ContractOf(c);
            addOpening(r, f);
        }
        close();
    }
    int message = 0;
    const bool cumulative = m_nNetPosKind == kCumulativeNetPos;
    // For the day's position no openings were read, so the flags are still false and each of the
    // four choices named here gives a message. kForAccount gives none.
    switch (m_nNetPosFor) {
    case kForAll:
        if (!counted) message = IDS_NP_DATABASE_EMPTY;
        break;
    case kForProprietary:
        if (!cumulative || !proCounted) message = IDS_NP_NO_PRO_TRADES;
        break;
    case kForAllClients:
        if (!cumulative || !clientCounted) message = IDS_NP_NO_CLIENT_TRADES;
        break;
    case kForParticipant:
        if (!cumulative || !counted) message = IDS_NP_NO_PARTICIPANT_TRADES;
        break;
    default:
        break;
    }
    if (message) {
        m_Page[kStatus].enabled = true;
        m_Page[kStatus].text = StringTable::LoadString(uint16_t(message));
        m_Page.lines.clear();
    }
    m_Page.focus = kNetPosFor;
}
