// The page's controls for each kind of user, and the criteria's checks.

#include "tests/positions/NetPosFixture.h"

using namespace NetPosCtl;

namespace {

class NetPosPageTest : public NetPosFixture {};

} // namespace

// Each row gives a user type, category and logon kind, then the texts, enabled states and visible
// choices that InitPage must derive from them. The category 3 dealer is the odd one out: its scope
// fields start blank, and the day's choice replaces the contract one.
TEST_F(NetPosPageTest, EachKindOfUserSeesItsScope) {
    struct Case {
        const char* name;
        int16_t userType, category, logonKind;
        const char *member, *branch, *user;
        bool memberOn, branchOn, userOn, dayShown, contractShown;
        int classes;
    } cases[] = {
        {"dealer", kUserDealer, 1, 0, "M1234", "3", "7", false, false, false, false, true, 4},
        {"corporate manager, category 1", kUserCorpMgr, 1, 0, "M1234", "3", "7", false, true, true,
         false, true, 4},
        {"corporate manager, category 4", kUserCorpMgr, 4, 0, "M1234", "3", "7", true, true, true,
         false, true, 5},
        {"branch manager", kUserBrMgr, 2, 0, "M1234", "3", "7", false, false, true, false, true, 4},
        {"alternate logon", kUserBrMgr, 2, 1, "M1234", "3", "42", false, false, true, false, true,
         4},
        {"category 3 dealer", kUserDealer, 3, 0, "", "", "", true, false, false, true, false, 4},
    };
    for (const Case& c : cases) {
        // A new engine for each row, so no control keeps a state from the row before; the session
        // is changed before Engine() builds it.
        engine.reset();
        requests.clear();
        Session().m_nUserType = c.userType;
        Session().m_nMemberCategory = c.category;
        Session().m_nLogonKind = c.logonKind;
        // Set for every row but expected only where the logon kind is 1. The other rows show the
        // session's own user 7 or a blank, which proves that 42 is not picked up by mistake.
        Session().m_nAltUserId = 42;
        Engine().InitPage();
        EXPECT_EQ(Control(kTradingMember).text, QLatin1String(c.member)) << c.name;
        EXPECT_EQ(Control(kBranch).text, QLatin1String(c.branch)) << c.name;
        EXPECT_EQ(Control(kUser).text, QLatin1String(c.user)) << c.name;
        EXPECT_EQ(Control(kTradingMember).enabled, c.memberOn) << c.name;
        EXPECT_EQ(Control(kBranch).enabled, c.branchOn) << c.name;
        EXPECT_EQ(Control(kUser).enabled, c.userOn) << c.name;
        EXPECT_EQ(Control(kDayNp).visible, c.dayShown) << c.name;
        EXPECT_EQ(Control(kContractNp).visible, c.contractShown) << c.name;
        EXPECT_EQ(Control(kNetPosFor).items.size(), c.classes) << c.name;
    }
}

// The user type must be set before InitPage, which does the refusing: it switches the sheet's
// buttons off through the host callback, puts the reason in the status and posts nothing.
TEST_F(NetPosPageTest, AnInquiryUserGetsNoQuery) {
    Session().m_nUserType = kUserInquiry;
    Engine().InitPage();
    EXPECT_FALSE(buttonsEnabled);
    EXPECT_FALSE(Control(kContractNp).visible);
    EXPECT_EQ(Status(), QStringLiteral("This functionality is not available for inquiry user."));
    EXPECT_TRUE(requests.empty());
}

// Each row is wrong at one check and leaves other fields filled or blank, so the text shows which
// check speaks first. With the member blank, branch 3 and user 7 do not matter; for the other
// member M9999, a filled branch is enough to be refused.
TEST_F(NetPosPageTest, CriteriaChecksComeInTheirOrder) {
    Session().m_nUserType = kUserCorpMgr;
    Session().m_nMemberCategory = 4;
    Engine().InitPage();
    struct Case {
        const char *member, *branch, *user;
        const char* text;
    } cases[] = {
        {"", "3", "7", "Please Enter the Trading Member Id."},
        {"M9999", "3", "",
         "Branch or User level Net Position cannot be queried for other "
         "Trading Members"},
        {"M1234", "3-", "", "Please enter the Branch Id."},
        {"M1234", "", "7", "Please enter the Branch Id."},
        {"M1234", "3", "7-", "Please Enter the User Id."},
    };
    // One engine serves all the rows, so a refusal must leave the page ready for the next refresh.
    for (const Case& c : cases) {
        Control(kTradingMember).text = QLatin1String(c.member);
        Control(kBranch).text = QLatin1String(c.branch);
        Control(kUser).text = QLatin1String(c.user);
        Engine().OnRefresh();
        EXPECT_EQ(Status(), QLatin1String(c.text)) << c.member << c.branch << c.user;
        EXPECT_TRUE(Lines().isEmpty());
    }
}

TEST_F(NetPosPageTest, AccountAndParticipantChoices) {
    Session().m_nUserType = kUserCorpMgr;
    Session().m_nMemberCategory = 4;
    Engine().InitPage();
    Control(kNetPosFor).selection = kForAccount;
    // The change handler is called by hand, because setting the selection on the page's control
    // does not run it.
    Engine().OnNetPosForChange();
    EXPECT_TRUE(Control(kAccount).visible);
    EXPECT_EQ(Control(kAccount).selection, 0);
    // There are no trades, so the totals are zeros; nothing is posted either, as accounts are
    // worked out here.
    EXPECT_EQ(Control(kTotalQty).text, QStringLiteral("0\n0"));
    EXPECT_EQ(Control(kTotalNet).text, QStringLiteral("0.00"));
    EXPECT_TRUE(requests.empty());

    Control(kNetPosFor).selection = kForParticipant;
    Engine().OnNetPosForChange();
    EXPECT_TRUE(Control(kParticipant).visible);
    EXPECT_FALSE(Control(kTradingMember).visible);
    // The change itself already checks the criteria, before any refresh.
    EXPECT_EQ(Status(), QStringLiteral("Participant Id can not Be Blank"));
    Control(kParticipant).text = QStringLiteral("P0002");
    Engine().OnRefresh();
    EXPECT_EQ(Status(), QStringLiteral("Participant is Invalid."));
    Control(kParticipant).text = QStringLiteral("P0001");
    // Set only once the id is valid. The first refresh then just offers the choice, and the second
    // one posts the request.
    Session().m_nHostInquiry = 1;
    Engine().OnRefresh();
    // The day's or cumulative choice is offered first.
    EXPECT_TRUE(Control(kDayNp).visible);
    Engine().OnRefresh();
    ASSERT_EQ(requests.size(), 1u);
    // The id takes 12 bytes from offset 68, padded with blanks: five characters and seven spaces.
    EXPECT_EQ(requests[0].mid(68, 12), QByteArray("P0001       "));
}
