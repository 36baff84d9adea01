// The net positions computed here: the day's position of the dealer's own trades with the
// clients' opening positions, one chosen contract's, and a member's cumulative position.

#include "positions/PositionContracts.h"
#include "services/ContractDescriptorLayout.h"
#include "tests/positions/NetPosFixture.h"

namespace {

class NetPosComputeTest : public NetPosFixture {
protected:
    // The dealer's page, computed at once.
    void Compute(int netPosFor = kForAll, const char* account = "") {
        Engine().InitPage();
        Control(NetPosCtl::kNetPosFor).selection = netPosFor;
        Engine().OnNetPosForChange();
        if (netPosFor != kForAccount) return;
        Control(NetPosCtl::kAccount).text = QLatin1String(account);
        Engine().OnRefresh();
    }
    // The contract lines of the list: every fourth line, from the first.
    QStringList Contracts() {
        QStringList out;
        for (qsizetype i = 0; i < Lines().size(); i += 4)
            out << Lines()[i].trimmed();
        return out;
    }
    QString Sell(int row) { return Lines().value(row * 4 + 2); }
    // The market watch's selected contract: the USDINR 28JAN2026 call of the strike text.
    void ChooseOption(const char* strike) {
        chosenStrike = strike;
        host.selectedContract = [this](ContractDescriptor& d) {
            d = ContractDescriptor{};
            auto put = [&](Descriptor::Field f, const char* text) {
                std::strncpy(d.bytes + f.offset, text, size_t(f.width));
            };
            put(Descriptor::kKind, "N");
            put(Descriptor::kInstrument, "OPTCUR");
            put(Descriptor::kSymbol, "USDINR");
            put(Descriptor::kExpiry, "28JAN2026");
            put(Descriptor::kStrike, chosenStrike);
            put(Descriptor::kOptionType, "CE");
            return true;
        };
    }
    const char* chosenStrike = ""; // the engine keeps the host it was made with
};

} // namespace

TEST_F(NetPosComputeTest, TheDaysPositionOfAContract) {
    const ContractRecord& usd = C(1001);
    db->trades = {Trade(usd, 1, 2, 825000000), Trade(usd, 1, 3, 830000000),
                  Trade(usd, 2, 1, 840000000)};
    Compute();
    const QStringList expected = {
        QStringLiteral("FUTCUR USDINR     28JAN2026   "),
        QString(21, ' ') + QStringLiteral("        5           4.14           82.8000"),
        QString(21, ' ') +
            QStringLiteral("        1           0.84           84.0000           4       -3.30"),
        QString(89, '_')};
    EXPECT_EQ(Lines(), expected);
    EXPECT_EQ(Control(NetPosCtl::kTotalQty).text, QStringLiteral("        5\n        1"));
    EXPECT_EQ(Control(NetPosCtl::kTotalValue).text, QStringLiteral("     4.14\n     0.84"));
    EXPECT_EQ(Control(NetPosCtl::kTotalNet).text, QStringLiteral("    -3.30"));
    EXPECT_EQ(Status(), QString());
}

TEST_F(NetPosComputeTest, TreasuryBillFuturesAreValuedFromTheirQuote) {
    db->trades = {Trade(C(1005), 1, 1, 920000000)};
    Compute();
    ASSERT_EQ(Lines().size(), 4);
    EXPECT_TRUE(Lines()[1].endsWith(QStringLiteral("98.0000"))) << Lines()[1].toStdString();
}

TEST_F(NetPosComputeTest, OneRowPerContractSortedBySymbolAndExpiry) {
    // USDINR February, EURINR, USDINR February again: the split run makes one row.
    db->trades = {Trade(C(1004), 1, 1, 830000000), Trade(C(1002), 1, 1, 900000000),
                  Trade(C(1004), 1, 2, 830000000), Trade(C(1001), 2, 1, 820000000)};
    Compute();
    EXPECT_EQ(Contracts(), (QStringList{QStringLiteral("FUTCUR EURINR     28JAN2026"),
                                        QStringLiteral("FUTCUR USDINR     28JAN2026"),
                                        QStringLiteral("FUTCUR USDINR     25FEB2026")}));
    EXPECT_TRUE(Lines()[9].startsWith(QString(21, ' ') + QStringLiteral("        3")));
}

TEST_F(NetPosComputeTest, AccountClassesTakeTheirTradesByOneRule) {
    const ContractRecord& usd = C(1001);
    db->trades = {Trade(usd, 1, 1, 800000000, kProAccount, ' '), // pro, neither 'P' nor 'R'
                  Trade(usd, 1, 2, 800000000, kProAccount, 'P'),
                  Trade(usd, 1, 4, 800000000, kClientAccount, 'R'),
                  Trade(usd, 1, 8, 800000000, kClientAccount, 'P', "C1"),
                  Trade(usd, 1, 16, 800000000, kClientAccount, 'P', "C10"),
                  Trade(C(1002), 1, 32, 900000000, kProAccount, ' ')};
    struct Case {
        int netPosFor;
        const char* account;
        int buyQty; // of USDINR
    } cases[] = {{kForAll, "", 31},
                 {kForProprietary, "", 6},
                 {kForAllClients, "", 24},
                 {kForAccount, "C1", 8}};
    for (const Case& c : cases) {
        Compute(c.netPosFor, c.account);
        const int row = Contracts().indexOf(QStringLiteral("FUTCUR USDINR     28JAN2026"));
        ASSERT_GE(row, 0) << c.netPosFor;
        EXPECT_EQ(Lines()[row * 4 + 1].mid(21, 9).trimmed().toInt(), c.buyQty) << c.netPosFor;
    }
    // EURINR's only trade is proprietary without a flag: no class but ALL takes it.
    Compute(kForProprietary);
    EXPECT_FALSE(Contracts().contains(QStringLiteral("FUTCUR EURINR     28JAN2026")));
}

TEST_F(NetPosComputeTest, OpeningPositionsJoinTheirContractsAndComeAloneWithoutTrades) {
    db->trades = {Trade(C(1001), 1, 10, 745000000)};
    db->opening = {Opening(1001, "C1", 4, 0, 74.0), Opening(1001, "C10", 2, 0, 74.0),
                   Opening(9999, "C1", 5, 0, 70.0), // no contract: left out alone
                   Opening(1002, "C1", 0, 3, 90.0)};
    Compute(kForAll);
    EXPECT_EQ(Contracts(), (QStringList{QStringLiteral("FUTCUR EURINR     28JAN2026"),
                                        QStringLiteral("FUTCUR USDINR     28JAN2026")}));
    EXPECT_EQ(Lines()[5].mid(21, 9).trimmed(), QStringLiteral("16")); // 10 + 4 + 2

    // A/C NO takes only the chosen account's opening positions. Their market price is a price
    // of one unit, as a trade's: 10 lots at 74.50 and 4 at 74.00 are worth 10.41 lakhs.
    Compute(kForAccount, "C1");
    EXPECT_EQ(Lines()[5],
              QString(21, ' ') + QStringLiteral("       14          10.41           74.3571"));
    EXPECT_TRUE(Sell(0).startsWith(QString(21, ' ') +
                                   QStringLiteral("        3           2.70           90.0000")))
        << Sell(0).toStdString(); // an opening position alone

    // Proprietary never takes them.
    Compute(kForProprietary);
    EXPECT_TRUE(Lines().isEmpty());
    EXPECT_EQ(Status(),
              QStringLiteral("Note: Database has no trade information for proprietary account"));
}

TEST_F(NetPosComputeTest, NotesWhenNothingCounts) {
    Compute(kForAll);
    EXPECT_EQ(Status(),
              QStringLiteral("Note: No Order/Trade information available, Database is empty."));
    Compute(kForAllClients);
    EXPECT_EQ(Status(),
              QStringLiteral("Note: Database has no trade information for any of your clients"));
    Compute(kForAccount, "C5");
    EXPECT_EQ(Status(), QStringLiteral("Specified Client Account not found"));
    EXPECT_FALSE(Control(NetPosCtl::kTotalNet).enabled);
    // Another dealer's trade is not the user's.
    db->trades = {Trade(C(1001), 1, 1, 800000000)};
    db->trades[0].iTraderNum = 8;
    Compute(kForAll);
    EXPECT_EQ(Status(),
              QStringLiteral("Note: No Order/Trade information available, Database is empty."));
}

TEST_F(NetPosComputeTest, TotalsRoundHalfAwayFromZero) {
    struct Case {
        double rupees, lakhs;
    } cases[] = {{1234567.89, 12.35}, {-1234567, -12.35}, {-1600, -0.02},     {1600, 0.02},
                 {999, 0.01},         {-499, 0.0},        {82402500, 824.03}, {-82402500, -824.03}};
    for (const Case& c : cases)
        EXPECT_NEAR(PositionContracts::Lakhs(c.rupees), c.lakhs, 1e-9) << c.rupees;
    // A net total of -1600 rupees: 2 sold at 80.0000, 2 bought at 80.8000.
    db->trades = {Trade(C(1001), 2, 2, 800000000), Trade(C(1001), 1, 2, 808000000)};
    Compute();
    EXPECT_EQ(Control(NetPosCtl::kTotalNet).text, QStringLiteral("    -0.02"));
}

TEST_F(NetPosComputeTest, TheChosenContractsPositionFromItsTradesAlone) {
    db->trades = {Trade(C(1003), 1, 2, 10000000), Trade(C(1003), 2, 1, 12000000),
                  Trade(C(1001), 1, 5, 800000000)};
    db->opening = {Opening(1003, "C1", 9, 0, 1.0)};
    ChooseOption("82.5000");
    Engine().InitPage();
    Control(NetPosCtl::kContractNp).checked = true;
    Engine().OnContractNetPos();
    ASSERT_EQ(Lines().size(), 4);
    EXPECT_EQ(Lines()[0], QStringLiteral("OPTCUR USDINR     28JAN2026   82.5000     CE "));
    EXPECT_EQ(Lines()[2].mid(21, 9).trimmed(), QStringLiteral("1"));
    EXPECT_TRUE(Lines()[2].endsWith(QStringLiteral("1       -0.01"))) << Lines()[2].toStdString();
    EXPECT_FALSE(Control(NetPosCtl::kTotalNet).visible);
    EXPECT_EQ(Engine().NetPosKind(), kContractNetPos);
}

// The market watch writes a strike with four decimals whatever the symbol's own: the strikes
// are compared as numbers.
TEST_F(NetPosComputeTest, TheChosenContractsStrikeIsANumber) {
    db->trades = {Trade(C(1003), 1, 2, 10000000)};
    struct Case {
        int16_t decimals; // of the symbol
        const char* strike;
        bool found;
    } cases[] = {{4, "82.5000", true}, {2, "82.5000", true},  {7, "82.5000", true},
                 {2, "82.50", true},   {2, "82.7500", false}, {2, "8x.50", false}};
    for (const Case& c : cases) {
        gHandler.AddContractDecimals(1003, "USDINR", c.decimals);
        ChooseOption(c.strike);
        Engine().InitPage();
        Control(NetPosCtl::kContractNp).checked = true;
        Engine().OnContractNetPos();
        EXPECT_EQ(Lines().size(), c.found ? 4 : 0) << c.decimals << " " << c.strike;
    }
    gHandler.AddContractDecimals(1003, "USDINR", 4);
}

TEST_F(NetPosComputeTest, TheCumulativePositionOfATradingMember) {
    Session().m_nUserType = kUserAdmin;
    db->trades = {Trade(C(1001), 1, 10, 745000000), Trade(C(1001), 2, 4, 746000000),
                  Trade(C(1002), 1, 1, 900000000, kProAccount, 'R')};
    db->trades[2].iTraderNum = 9; // another dealer of the member
    ProOpNpRecord open{};
    SetFieldText(open.id, "M1234");
    open.accountClass = kClientAccount;
    open.token = 1004;
    open.buyQty = 3;
    SetFieldText(open.buyValue, "250000");
    // A record of a contract the database does not hold is left out alone: the next one counts.
    ProOpNpRecord unknown = open;
    unknown.token = 999;
    db->pro = {unknown, open};
    Engine().InitPage();
    // The administrator chooses the cumulative position.
    EXPECT_TRUE(Control(NetPosCtl::kDayNp).visible);
    Control(NetPosCtl::kDayNp).checked = false;
    Engine().OnRefresh();
    const QString blanks(65, ' ');
    const QStringList expected = {QStringLiteral("FUTCUR EURINR     28JAN2026   "),
                                  blanks + QStringLiteral("        1       -0.90"),
                                  QString(150, '_'),
                                  QStringLiteral("FUTCUR USDINR     28JAN2026   "),
                                  blanks + QStringLiteral("        6       -4.47"),
                                  QString(150, '_'),
                                  QStringLiteral("FUTCUR USDINR     25FEB2026   "),
                                  blanks + QStringLiteral("        3       -2.50"),
                                  QString(150, '_')};
    EXPECT_EQ(Lines(), expected);
    EXPECT_TRUE(Engine().ThreeLines());

    // Proprietary takes the 'R' trade alone; the client's opening position is not its class.
    Control(NetPosCtl::kNetPosFor).selection = kForProprietary;
    Engine().OnNetPosForChange();
    ASSERT_EQ(Lines().size(), 3);
    EXPECT_EQ(Lines()[0], expected[0]);
}
