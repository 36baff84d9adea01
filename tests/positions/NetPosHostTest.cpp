// The host's net positions: paging by the last token until an empty reply, the lines of each
// record, rejections, and what happens when a request cannot go or a reply names an unknown
// contract.

#include "tests/positions/NetPosFixture.h"

namespace {

class NetPosHostTest : public NetPosFixture {
protected:
    // A dealer of member category 3 asks the host, once the trading member is typed.
    void StartQuery() {
        Session().m_nMemberCategory = 3;
        Engine().InitPage();
        EXPECT_EQ(Status(), QStringLiteral("Please Enter the Trading Member Id."));
        EXPECT_TRUE(requests.empty());
        Control(NetPosCtl::kTradingMember).text = QStringLiteral("M1234");
        Engine().OnRefresh();
    }
};

} // namespace

TEST_F(NetPosHostTest, PagesGoOnAfterTheLastTokenUntilAnEmptyReply) {
    StartQuery();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(TokenOf(requests[0]), 0);
    EXPECT_TRUE(Engine().RequestPending());

    // A market inquiry's reply reaches the sheet's kind too: it is no page of the list.
    QByteArray other = Reply({{1001, 5, 99999}});
    reinterpret_cast<MessageHeader*>(other.data())->transCode = 1001;
    Engine().OnHostReply(other);
    EXPECT_TRUE(Engine().RequestPending());
    EXPECT_EQ(requests.size(), 1u);
    Engine().OnHostReply(Reply({{1001, 5, 99999}, {1002, -3, 250000000000.0}}));
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(TokenOf(requests[1]), 1002);
    EXPECT_TRUE(Lines().isEmpty()); // nothing shown before the list ends
    Engine().OnHostReply(Reply({{1004, 2, -125000000000.0}}));
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(TokenOf(requests[2]), 1004);
    Engine().OnHostReply(Reply({}));
    EXPECT_EQ(requests.size(), 3u);
    EXPECT_FALSE(Engine().RequestPending());
    EXPECT_EQ(Status(), QStringLiteral("End of list."));

    const QString blanks(63, QLatin1Char(' '));
    const QStringList expected = {
        QStringLiteral("FUTCUR USDINR     28JAN2026   "),
        blanks + QStringLiteral("        5        0.00"),
        QString(86, QLatin1Char('_')),
        QStringLiteral("FUTCUR EURINR     28JAN2026   "),
        blanks + QStringLiteral("       -3       -0.25"),
        QString(86, QLatin1Char('_')),
        QStringLiteral("FUTCUR USDINR     25FEB2026   "),
        blanks + QStringLiteral("        2        0.13"),
        QString(86, QLatin1Char('_')),
    };
    EXPECT_EQ(Lines(), expected);
}

TEST_F(NetPosHostTest, AnUnknownTokenLeavesOutItsRecordAlone) {
    StartQuery();
    // 9999 is no contract here; the count announces more records than the message holds.
    Engine().OnHostReply(Reply({{1001, 1, 0}, {9999, 2, 0}, {1003, 3, 0}}, 7));
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(TokenOf(requests[1]), 1003);
    Engine().OnHostReply(Reply({}));
    ASSERT_EQ(Lines().size(), 6);
    EXPECT_EQ(Lines()[3], QStringLiteral("OPTCUR USDINR     28JAN2026   82.5000     CE "));
    EXPECT_TRUE(Lines()[4].endsWith(QStringLiteral("        3        0.00")));
}

TEST_F(NetPosHostTest, ARequestThatCannotGoEndsTheQueryAndRefreshAsksAgain) {
    postOk = false;
    StartQuery();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(Engine().RequestPending());
    EXPECT_EQ(Status(), QStringLiteral("Communications has failed - Call Support"));
    postOk = true;
    Engine().OnRefresh();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(TokenOf(requests[1]), 0);
    EXPECT_TRUE(Engine().RequestPending());
}

TEST_F(NetPosHostTest, RejectionsShowTheirTextAndAnEmptyList) {
    StartQuery();
    QByteArray rejected = Reply({}, 0, 16567);
    rejected.append(QByteArray(12, ' ') + "Another text.");
    Engine().OnHostReply(rejected);
    EXPECT_EQ(Status(),
              QStringLiteral("Branch Manager can not view Net Position of Corporate Manager"));
    EXPECT_TRUE(Lines().isEmpty());
    EXPECT_FALSE(Control(NetPosCtl::kTotalNet).enabled);

    Engine().OnRefresh();
    QByteArray noStop = Reply({}, 0, 16001);
    noStop.append(QByteArray(12, ' ') + "Not allowed");
    Engine().OnHostReply(noStop);
    EXPECT_EQ(Status(), QString());
}

TEST_F(NetPosHostTest, ABranchCriterionAsksForTheDaysPositionEvenWithCumulativeChosen) {
    Session().m_nMemberCategory = 2;
    Session().m_nUserType = kUserBrMgr;
    Engine().InitPage();
    // The branch manager's own dealer is computed here; another dealer is asked of the host.
    EXPECT_TRUE(requests.empty());
    Control(NetPosCtl::kUser).text = QStringLiteral("9");
    Control(NetPosCtl::kDayNp).checked = false;
    Engine().OnRefresh();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0][67], 'N');
    EXPECT_EQ(FromWire(ReadAt<int16_t>(requests[0].constData(), 52)), 3);
    EXPECT_EQ(FromWire(ReadAt<int32_t>(requests[0].constData(), 54)), 9);
    EXPECT_EQ(requests[0].mid(40, 10), QByteArray("M1234M1234"));
}
