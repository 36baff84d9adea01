// The portfolio engine's gathering: rows per contract from trades, give-ups and cumulative
// records with their costs, the selection's filters, and the host's net-position pages.

#include "platform/win/MessageBox.h"
#include "tests/positions/PortfolioFixture.h"

namespace {

// The named codes the files, requests and scenario rows carry.
TEST(PortfolioCodes, KeepTheirValues) {
    EXPECT_EQ(kClientAccount, 1);
    EXPECT_EQ(kProAccount, 2);
    // Scenario rows number the two the other way round from accounts: a client is 1 as an account
    // and 2 in a scenario. A value of one kind must be converted before it is used as the other.
    EXPECT_EQ(kScenarioPro, 1);
    EXPECT_EQ(kScenarioClient, 2);
    EXPECT_EQ(kPositionsAll, 0);
    EXPECT_EQ(kPositionsProprietary, 1);
    EXPECT_EQ(kPositionsClients, 2);
    EXPECT_EQ(kPositionsParticipant, 3);
    EXPECT_EQ(kModelBlackScholes, 1);
    EXPECT_EQ(kModelGarmanKohlhagen, 2);
}

// A selection by branch 3 and user 7, the ids the fixture's trades are expected to match. Account
// and participant stay empty unless a test narrows the selection by them.
PositionCriteria Criteria(int32_t kind, const char* account = "", const char* participant = "") {
    PositionCriteria c;
    c.kind = kind;
    c.branchId = 3;
    c.userId = 7;
    c.account = account;
    c.participant = participant;
    return c;
}

TEST_F(PortfolioFixture, TradesOfOneContractMakeOneRowWithTheirCosts) {
    // The percentages are read by account type and side: the first two charge a proprietary buy
    // and sell, the third a client's buy. The four differ, so a charge taken from the wrong place
    // changes the sum.
    pdb->costs["FUTCUR"] = Cost("FUTCUR", 0.1, 0.2, 0.3, 0.4);
    const ContractRecord& usd = C(1001);
    pdb->trades = {Trade(usd, 1, 2, 825000000, kClientAccount, 'P', "C1"),
                   Trade(usd, 2, 1, 830000000, kProAccount, 'P', "C2"),
                   // An account type that is neither adds quantity and value, never cost.
                   Trade(usd, 1, 1, 820000000, 3, 'P', "C3")};
    PositionMap map;
    // 0 means that the map was filled at once from the stored trades; a query passed on to the
    // host gives 1 instead.
    EXPECT_EQ(portfolio.CollectTodayPositions(Criteria(kPositionsAll), map), 0);
    ASSERT_EQ(map.size(), 1u);
    const PositionRow& row = map.begin()->second;
    // The key joins instrument, symbol, expiry, strike and option type without separators. A
    // future has -1 as its strike and XX as its option type.
    EXPECT_EQ(map.begin()->first, "FUTCURUSDINR28JAN2026-1XX");
    EXPECT_EQ(row.strike, "-1");
    EXPECT_EQ(row.buyQty, 3);
    EXPECT_EQ(row.sellQty, 1);
    // Prices are whole numbers scaled by 10000000, so 825000000 is 82.5, and a lot is 1000 units.
    // Two lots at 82.5 and one at 82 give 165000 + 82000 = 247000.
    EXPECT_DOUBLE_EQ(row.buyValue, 82.5 * 1000 * 2 + 82.0 * 1000);
    EXPECT_DOUBLE_EQ(row.sellValue, 83.0 * 1000);
    // The client's buy costs 0.3% of 165000, which is 495, and the proprietary sell 0.2% of 83000,
    // which is 166: 661 together. The 82000 of the third trade is in buyValue but is not charged.
    EXPECT_NEAR(row.transactionCost, 165000 * 0.3 * 0.01 + 83000 * 0.2 * 0.01, 1e-9);
}

TEST_F(PortfolioFixture, RowsComeOutInTheByteOrderOfTheirKeys) {
    pdb->trades = {Trade(Contract(1, "FUTCUR", "USDINR", ExpiryOf("28DEC2017")), 1, 1, 650000000),
                   Trade(Contract(2, "FUTCUR", "USDINR", ExpiryOf("05JAN2018")), 1, 1, 650000000)};
    PositionMap map;
    portfolio.CollectTodayPositions(Criteria(kPositionsAll), map);
    ASSERT_EQ(map.size(), 2u);
    // The expiry stands in the key as text with its day first, so 05JAN2018 sorts before 28DEC2017
    // because '0' is less than '2'. The map's order is therefore not the order of dates.
    EXPECT_EQ(map.begin()->second.expiry, "05JAN2018");
    EXPECT_EQ(std::next(map.begin())->second.expiry, "28DEC2017");
}

TEST_F(PortfolioFixture, CumulativeRecordsAreChargedOnBothSides) {
    pdb->costs["FUTCUR"] = Cost("FUTCUR", 0.1, 0.2, 0.3, 0.4);
    CumNetPosRecord r = CumFuture(4);
    // Cumulative records hold values in lakhs, 100000 each: 3.3 is 330000 and 0.83 is 83000.
    r.buyValue = 3.3;
    r.sellQty = 1;
    r.sellValue = 0.83;
    r.clientPro = kProAccount;
    pdb->cumulative = {r};
    pdb->trades = {Trade(C(1001), 1, 1, 825000000)};
    PositionMap map;
    portfolio.GetPositions(Criteria(kPositionsAll), map, kModelBlackScholes, 725, 0, "SPOT", 1);
    ASSERT_EQ(map.size(), 1u);
    const PositionRow& row = map.begin()->second;
    EXPECT_EQ(row.buyQty, 5);
    EXPECT_NEAR(row.buyValue, 330000 + 82500, 1e-6);
    // The record pays the proprietary rates on both its sides, 330 + 166, and the day's client
    // trade pays 247.50 on its 82500: 743.50 in one row, since record and trade name the same
    // contract.
    EXPECT_NEAR(row.transactionCost, 330000 * 0.001 + 83000 * 0.002 + 82500 * 0.003, 1e-6);
    EXPECT_EQ(row.netQty, 4);
    EXPECT_EQ(row.token, 1001);
}

TEST_F(PortfolioFixture, FiltersKeepTheSelectionInOrder) {
    const ContractRecord& usd = C(1001);
    auto trade = [&](int16_t proClient, const char* account, const char* participant,
                     int16_t branch = 3) {
        OrderTradeRecord t = Trade(usd, 1, 1, 825000000, proClient, 'P', account);
        SetFieldText(t.cParticipant, participant);
        t.iUsrBranchNo = branch;
        return t;
    };
    // The last trade belongs to branch 4 and repeats account C1. It must drop out of each case
    // below, so a second C1 in a result would show that the branch was not looked at.
    const std::vector<OrderTradeRecord> all = {
        trade(kProAccount, "", "P0001"), trade(kClientAccount, "C1", ""),
        trade(kClientAccount, "C2", "P0001"), trade(kClientAccount, "C1", "", 4)};
    struct Case {
        PositionCriteria criteria;
        std::vector<QByteArray> accounts;
    } cases[] = {
        {Criteria(kPositionsAll), {"", "C1", "C2"}},
        {Criteria(kPositionsProprietary), {""}},
        {Criteria(kPositionsClients), {"C1", "C2"}},
        {Criteria(kPositionsClients, "C2"), {"C2"}},
        {Criteria(kPositionsParticipant, "", "P0001"), {"", "C2"}},
    };
    for (const Case& c : cases) {
        std::vector<OrderTradeRecord> trades = all;
        // FilterTrades removes from the vector it is given, hence a new copy of the trades for
        // each case. A participant's selection goes by the participant alone and keeps proprietary
        // and client trades alike.
        CPortfolioEngine::FilterTrades(c.criteria, trades);
        std::vector<QByteArray> accounts;
        for (const OrderTradeRecord& t : trades)
            accounts.push_back(FieldText(t.cAccountNumber).toByteArray());
        EXPECT_EQ(accounts, c.accounts) << c.criteria.kind;
    }
}

TEST_F(PortfolioFixture, ClientsWithoutAnAccountTakeEveryClientTrade) {
    const ContractRecord& usd = C(1001);
    // Quantities of 1, 2 and 4 make each possible sum tell which trades were taken: 3 can only be
    // the two client trades.
    pdb->trades = {Trade(usd, 1, 1, 825000000, kClientAccount, 'P', "C1"),
                   Trade(usd, 1, 2, 825000000, kClientAccount, 'P', "C2"),
                   Trade(usd, 1, 4, 825000000, kProAccount, 'P', "")};
    PositionMap map;
    portfolio.CollectTodayPositions(Criteria(kPositionsClients), map);
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map.begin()->second.buyQty, 3);
}

TEST_F(PortfolioFixture, AParticipantsApprovedGiveUpsBecomeTrades) {
    auto giveUp = [](const char* participant, char status, int16_t type) {
        GiveUpRecord g{};
        SetFieldText(g.instrumentName, "FUTCUR");
        SetFieldText(g.symbol, "USDINR");
        g.expiry = kJan28;
        g.strikePrice = -1;
        SetFieldText(g.optionType, "XX");
        g.buySell = 2;
        g.tradeQuantity = 3;
        g.tradePrice = 825000000;
        g.tradeNumber = 55;
        g.type = type;
        g.keyFlag = 'N';
        g.status = status;
        SetFieldText(g.participantId, participant);
        return g;
    };
    // The second record fails on its status and the third on its participant. The first carries
    // blanks after the id and still matches P0001; the fourth is approved too, with a type that
    // changes how its expiry is read.
    pdb->giveUps = {giveUp("P0001   ", 'A', 1), giveUp("P0001", 'P', 1), giveUp("P0002", 'A', 1),
                    giveUp("P0001", 'A', 7)};
    std::vector<OrderTradeRecord> trades;
    portfolio.CollectParticipantGiveUps(Criteria(kPositionsParticipant, "", "P0001"), trades);
    ASSERT_EQ(trades.size(), 2u);
    EXPECT_EQ(trades[0].lExpiryDate, kJan28);
    EXPECT_EQ(trades[1].lExpiryDate, 0); // type 7 has no expiry
    EXPECT_EQ(trades[0].iOrderTradeStatus, 17);
    EXPECT_EQ(trades[0].iLatestStatus, LatestStatus::kTrade);
    EXPECT_EQ(trades[0].lFillNumber, 55);
    EXPECT_EQ(trades[0].iBuySell, 2);
    EXPECT_EQ(FieldText(trades[0].cParticipant), "P0001");
}

TEST_F(PortfolioFixture, CumulativePositionsOfAParticipantAreRefusedOnceWithoutTheHost) {
    // Answers the message box in place of a user and records it, so the test does not wait and can
    // count the boxes.
    win::CMessageBoxResponder boxes;
    CumNetPosRecord r = CumFuture(2);
    SetFieldText(r.participant, "P0001");
    pdb->cumulative = {r};
    PositionCriteria c = Criteria(kPositionsParticipant, "", "P0001");
    // The host inquiry is not switched on here, so nothing is sent. The message does not empty the
    // result either: the stored record of 2 still makes its row.
    c.cumulative = 1;
    PositionMap map;
    portfolio.GetPositions(c, map, kModelBlackScholes, 0, 0, "SPOT", 1);
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map.begin()->second.buyQty, 2);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text,
              QStringLiteral("Cumulative Positions for Participant option is not allowed !"));
    EXPECT_TRUE(requests.empty());
}

// The host's pages for a participant: each request carries the last token of the page before,
// an unknown contract is skipped yet its token carried, small values show as nothing.
TEST_F(PortfolioFixture, TheHostsPagesBecomeRowsUntilAnEmptyPage) {
    // With the host inquiry on, a participant's positions are asked of the host: the call returns
    // 1 with an empty map, and the rows arrive later through OnNetPositionReply.
    Session().m_nHostInquiry = 1;
    Session().m_nMemberCategory = 2;
    PositionMap map;
    EXPECT_EQ(portfolio.CollectTodayPositions(Criteria(kPositionsParticipant, "", "P0001"), map),
              1);
    EXPECT_TRUE(map.empty());
    ASSERT_EQ(requests.size(), 1u);
    const QByteArray& first = requests[0];
    // The layout is fixed by offset: two five-character ids at 40 and 45, the token, six bytes at
    // 62 and the participant in twelve bytes from 68, filled up with zeros. Token 0 asks for the
    // first page.
    ASSERT_EQ(first.size(), 80);
    EXPECT_EQ(first.mid(40, 5), "M1234");
    EXPECT_EQ(first.mid(45, 5), "M1234");
    EXPECT_EQ(TokenOf(first), 0);
    // The length is passed because the bytes hold zeros, at which a plain string would end.
    EXPECT_EQ(first.mid(62, 6), QByteArray("A\0\0\0DN", 6));
    EXPECT_EQ(first.mid(68, 12), QByteArray("P0001\0\0\0\0\0\0\0", 12));

    PositionRowArray rows;
    QString text;
    // The result tells the caller what to do: 0 is a page taken with the next one requested, 1 the
    // end of a sequence that had rows, 2 a dropped page, and -1 an end with a text or an unusable
    // reply.
    EXPECT_EQ(portfolio.OnNetPositionReply(
                  Reply({{1001, 5, 99999}, {1002, -1, -2000000}, {9999, 3, -2000000}}), text, rows),
              0);
    ASSERT_EQ(rows.size(), 2u);
    // Values come scaled by 10000000 with the opposite sign: -2000000 becomes 0.2, while 99999
    // would be about -0.01 and shows as 0.
    EXPECT_EQ(rows[0].netValue, 0);
    EXPECT_DOUBLE_EQ(rows[1].netValue, 0.2);
    EXPECT_EQ(rows[1].symbol, "EURINR");
    EXPECT_EQ(rows[1].netQty, -1);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(TokenOf(requests[1]), 9999);
    EXPECT_EQ(requests[1].mid(68, 5), "P0001");

    // This empty page closes the sequence and clears its count of rows, which is why the same
    // reply just below is taken as a sequence without rows.
    EXPECT_EQ(portfolio.OnNetPositionReply(Reply({}), text, rows), 1);
    // A sequence without rows ends with the text to show.
    EXPECT_EQ(portfolio.OnNetPositionReply(Reply({}), text, rows), -1);
    EXPECT_EQ(text, QStringLiteral("No positions available to display."));
}

// A new query while a page of the one before is still owed: the host answers in order, so that
// page comes first; it is dropped and asks for no next page, and the new query's rows come once.
TEST_F(PortfolioFixture, PagesOwedToAReplacedQueryAreDropped) {
    Session().m_nHostInquiry = 1;
    PositionMap map;
    portfolio.CollectTodayPositions(Criteria(kPositionsParticipant), map);
    portfolio.CollectTodayPositions(Criteria(kPositionsParticipant, "", "P0001"), map);
    ASSERT_EQ(requests.size(), 2u);
    PositionRowArray rows;
    QString text;
    const QByteArray page = Reply({{1001, 5, 0}, {1002, -1, 0}});
    // The page carries nothing that names its query, so it is told apart by order alone: two
    // requests are out, and the first reply belongs to the replaced one.
    EXPECT_EQ(portfolio.OnNetPositionReply(page, text, rows), 2);
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(requests.size(), 2u);
    EXPECT_EQ(portfolio.OnNetPositionReply(page, text, rows), 0);
    EXPECT_EQ(rows.size(), 2u);
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(TokenOf(requests[2]), 1002);
    EXPECT_EQ(requests[2].mid(68, 5), "P0001");

    // Replaced by a query of the day's trades while its next page is owed; the participant's
    // query after that ends without rows and says so, the rows of the first counting nothing.
    portfolio.CollectTodayPositions(Criteria(kPositionsAll), map);
    // The error in the dropped page belongs to a query nobody waits for, so its text must not be
    // shown.
    EXPECT_EQ(portfolio.OnNetPositionReply(Reply({}, 0, 16567), text, rows), 2);
    EXPECT_TRUE(text.isEmpty());
    portfolio.CollectTodayPositions(Criteria(kPositionsParticipant, "", "P0002"), map);
    // The query of the day's trades sent nothing, so the participant's query makes the fourth
    // request and starts again from token 0.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(TokenOf(requests[3]), 0);
    EXPECT_EQ(portfolio.OnNetPositionReply(Reply({}), text, rows), -1);
    EXPECT_EQ(text, QStringLiteral("No positions available to display."));
    // The two rows are from the earlier query: the engine appends to the caller's array and leaves
    // clearing it to the caller.
    EXPECT_EQ(rows.size(), 2u);
}

TEST_F(PortfolioFixture, HostErrorsAndShortPagesEndTheSequence) {
    PositionRowArray rows;
    QString text;
    EXPECT_EQ(portfolio.OnNetPositionReply(Reply({}, 0, 16567), text, rows), -1);
    EXPECT_EQ(text,
              QStringLiteral("Branch Manager can not view Net Position of Corporate Manager"));
    // A reply without any bytes ends the sequence like an error, before any field of it is read.
    EXPECT_EQ(portfolio.OnNetPositionReply(QByteArrayView(), text, rows), -1);
    // A page announcing more records than it holds is read as far as it goes.
    EXPECT_EQ(portfolio.OnNetPositionReply(Reply({{1001, 5, 0}}, 30000), text, rows), 0);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].netQty, 5);
}

} // namespace
