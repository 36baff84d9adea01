// The client master and the debarred clients of the common database: one client per account
// and trading member, the searches and lists per member, and the debarred-client look-up of
// order entry, which must never clear an account it could not look at.

#include "localdb/LocalDB.h"
#include "localdb/ShellInputs.h"
#include "platform/fault/FaultInjection.h"
#include "tests/localdb/ReferenceDbFixture.h"

#include <string>
#include <vector>

namespace {

// Gives the database a session to work in: market 1 belongs to member M0001, other markets to
// M0000, and the current market is 1. Tests that store clients for M0002 therefore store them for
// a member outside the session.
class ClientMasterTest : public ReferenceDbFixture {
protected:
    void SetUp() override {
        ReferenceDbFixture::SetUp();
        // Starts from empty inputs rather than the installed ones, so only the three callbacks set
        // below are present.
        LocalDbShell::Inputs inputs;
        inputs.tradingMemberId = [](int market) {
            return market == 1 ? QByteArray("M0001") : QByteArray("M0000");
        };
        inputs.currentMarket = [] { return 1; };
        // Records what the database reports about debarred clients, for the tests to compare.
        inputs.setDebarredClientsFlag = [this](int32_t flag) { m_flag = flag; };
        LocalDbShell::SetInputs(std::move(inputs));
    }
    void TearDown() override {
        // Takes the callbacks out before the fixture goes, since one of them writes to m_flag.
        LocalDbShell::SetInputs({});
        ReferenceDbFixture::TearDown();
    }

    // The defaults make two records with the same account and name equal in participant and PAN
    // too, which the "no change" checks rely on.
    static ClientRecord Client(const char* account, const char* name, const char* member = "M0001",
                               const char* participant = "PART1", const char* pan = "ABCDE1234F",
                               int32_t user = 7) {
        ClientRecord c{};
        SetFieldText(c.accountNumber, account);
        SetFieldText(c.clientName, name);
        SetFieldText(c.participantId, participant);
        SetFieldText(c.memberId, member);
        c.userId = user;
        SetFieldText(c.pan, pan);
        return c;
    }
    static ClientKey Key(const char* account, const char* member = "M0001") {
        ClientKey k{};
        SetFieldText(k.accountNumber, account);
        SetFieldText(k.memberId, member);
        return k;
    }
    // Carries no member id: the search gets the member from its market argument, by way of the
    // tradingMemberId callback.
    static ClientSearchKey SearchKey(const char* account, const char* name = "") {
        ClientSearchKey k{};
        SetFieldText(k.accountNumber, account);
        SetFieldText(k.clientName, name);
        return k;
    }
    // Keeps the list's order, so comparing the result checks the sorting as well as the contents.
    static std::vector<std::string> Accounts(const std::vector<ClientRecord>& list) {
        std::vector<std::string> out;
        for (const ClientRecord& c : list)
            out.emplace_back(c.accountNumber);
        return out;
    }

    // Starts at -1, a value the tests do not expect from the callback, so that a call can be told
    // from no call.
    int32_t m_flag = -1;
};

} // namespace

// The answers used here: 0 is done, -5 is already there or unchanged, -2 is not found and -3 is a
// refused lock, with the exceptions shown below.
TEST_F(ClientMasterTest, OneClientPerAccountAndMemberAndOnlyRealChangesAreWritten) {
    CLocalDB& db = Db();
    ASSERT_EQ(db.AddClient(Client("AC1", "First")), 0);
    // The name is not part of the key: the same account and member is a duplicate, while the same
    // account under M0002 is accepted next.
    EXPECT_EQ(db.AddClient(Client("AC1", "Second")), -5);
    EXPECT_EQ(db.AddClient(Client("AC1", "Other member", "M0002")), 0);
    EXPECT_EQ(Count(ComRec::CLIENT), 2);
    EXPECT_EQ(db.ClientExists(Key("AC1")), -5);
    EXPECT_EQ(db.ClientExists(Key("AC9")), -2);

    // The same name, participant and PAN is no change, even with another user id.
    EXPECT_EQ(db.ModifyClientDB(Client("AC1", "First", "M0001", "PART1", "ABCDE1234F", 99)), -5);
    EXPECT_EQ(db.ModifyClientDB(Client("AC9", "Nobody")), -2);
    // The new name makes this a real change, and then the whole record is written, so the user id
    // 99 that was ignored above is now stored.
    ASSERT_EQ(db.ModifyClientDB(Client("AC1", "Renamed", "M0001", "PART1", "ABCDE1234F", 99)), 0);
    std::vector<ClientRecord> list;
    // Account AC1 exists for two members, but market 1 stands for M0001, so only one record comes
    // back.
    ASSERT_EQ(db.SearchClientDB("", SearchKey("AC1"), list, 1, ""), 0);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_STREQ(list[0].clientName, "Renamed");
    EXPECT_EQ(list[0].userId, 99);

    EXPECT_EQ(db.DeleteClient(Client("AC9", "")), -3); // not registered: as a refused lock
    // Account and member pick the record; the empty name plays no part. The AC1 of M0002 stays.
    EXPECT_EQ(db.DeleteClient(Client("AC1", "")), 0);
    EXPECT_EQ(db.ClientExists(Key("AC1")), -2);
    {
        // With the write lock refused, an add answers -3 but a modify answers -2, the same as for
        // a client that is not there.
        LockHeldElsewhere refused(ComRec::CLIENT, LockHeldElsewhere::Writing);
        EXPECT_EQ(db.AddClient(Client("AC3", "Third")), -3);
        EXPECT_EQ(db.ModifyClientDB(Client("AC1", "Again", "M0002")), -2);
    }
    {
        LockHeldElsewhere refused(ComRec::CLIENT, LockHeldElsewhere::Reading);
        // A refused read lock gives 0, neither the -5 of a client that exists nor the -2 of one
        // that does not.
        EXPECT_EQ(db.ClientExists(Key("AC1", "M0002")), 0);
    }
    // Only the AC1 of M0002 is left: the refused add stored nothing.
    EXPECT_EQ(Count(ComRec::CLIENT), 1);
}

TEST_F(ClientMasterTest, SearchesAndListsGiveTheClientsOfTheSessionsMember) {
    CLocalDB& db = Db();
    std::vector<ClientRecord> list;
    // An empty table has its own answer, 7; a table read to its end gives -2.
    EXPECT_EQ(db.ReadAllClientInfo(list), 7); // no client at all
    ASSERT_EQ(db.AddClient(Client("AC1", "Other", "M0002")), 0);
    EXPECT_EQ(db.ReadAllClientInfo(list), -2); // only another member's
    EXPECT_TRUE(list.empty());

    // Stored as AC2, AC12, AC1, but expected below as AC1, AC12, AC2: the lists come in text
    // order, not in order of storing.
    ASSERT_EQ(db.AddClient(Client("AC2", "Alpha2")), 0);
    ASSERT_EQ(db.AddClient(Client("AC12", "Beta", "M0001", "PART2", "XYZAB9876C")), 0);
    ASSERT_EQ(db.AddClient(Client("AC1", "Alpha")), 0);
    // One search and its outcome. An empty text does not narrow the search.
    struct Case {
        const char* what;
        ClientSearchKey key;
        const char* participant;
        const char* pan;
        int32_t market;
        int16_t result;
        std::vector<std::string> accounts;
    };
    // A search can end with no client in two ways. Market 0 means member M0000, who has none, and
    // gives 0 with an empty list; "ZZ" sorts after every stored account, so there is nothing to
    // start from and the answer is -2.
    const Case cases[] = {
        {"every client of the member", SearchKey(""), "", "", 1, 0, {"AC1", "AC12", "AC2"}},
        {"by account prefix", SearchKey("AC1"), "", "", 1, 0, {"AC1", "AC12"}},
        {"by name prefix", SearchKey("", "Al"), "", "", 1, 0, {"AC1", "AC2"}},
        {"by participant prefix", SearchKey(""), "PART2", "", 1, 0, {"AC12"}},
        {"by PAN prefix", SearchKey(""), "", "XYZ", 1, 0, {"AC12"}},
        {"another market's member", SearchKey(""), "", "", 0, 0, {}},
        {"past every account", SearchKey("ZZ"), "", "", 1, -2, {}},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so that no result depends on the search clearing the list.
        list.clear();
        EXPECT_EQ(db.SearchClientDB(c.participant, c.key, list, c.market, c.pan), c.result)
            << c.what;
        EXPECT_EQ(Accounts(list), c.accounts) << c.what;
    }

    list.clear();
    // The answer is -2 although three clients were listed, so the list and not the result tells
    // whether there were any.
    EXPECT_EQ(db.ReadAllClientInfo(list), -2);
    EXPECT_EQ(Accounts(list), (std::vector<std::string>{"AC1", "AC12", "AC2"}));
    // The clients were stored with user id 7, yet this list leaves it 0.
    EXPECT_EQ(list[0].userId, 0); // not a field of this list

    // A client stored without a member id belongs to every member asked for.
    ASSERT_EQ(db.AddClient(Client("AC0", "Nobody's", "")), 0);
    list.clear();
    // AC0 comes along with the M0002 client because its own member id is empty.
    EXPECT_EQ(db.ReadClientInfo(Key("", "M0002"), list, 0), 0);
    EXPECT_EQ(Accounts(list), (std::vector<std::string>{"AC0", "AC1"}));

    list.clear();
    // Unlike ReadClientInfo, this list leaves out AC0, the client without a member id.
    EXPECT_EQ(db.GetClientAccInfo(Key(""), list, 1), 0);
    EXPECT_EQ(Accounts(list), (std::vector<std::string>{"AC1", "AC12", "AC2"}));
    list.clear();
    // M0002 does have a client, but the last argument is 1, the market of M0001, and the answer is
    // -2.
    EXPECT_EQ(db.GetClientAccInfo(Key("", "M0002"), list, 1), -2);

    // A restore adds the records given, and an empty one adds nothing.
    EXPECT_EQ(db.RestoreClients({}), 0);
    EXPECT_EQ(db.RestoreClients({Client("AC7", "Seven"), Client("AC8", "Eight")}), 0);
    // AC0, AC2, AC7, AC8, AC12 and the two AC1 records make seven.
    EXPECT_EQ(Count(ComRec::CLIENT), 7);
}

TEST_F(ClientMasterTest, ADebarredAccountIsNeverClearedWithoutALook) {
    CLocalDB& db = Db();
    EXPECT_EQ(db.IsDebarredCliDBEmpty(), 1);
    {
        // A table that the engine failed to read is not seen to be empty.
        fault::ScopedReset reset;
        // Only the first step fails. The table really is empty here, so the 0 below comes from the
        // failed read alone.
        fault::FailOnCall("db.step", 1);
        EXPECT_EQ(db.IsDebarredCliDBEmpty(), 0);
    }
    // The fault is over, the look-up runs, and -2 means that the account was looked for and is not
    // debarred.
    EXPECT_EQ(db.FindDebarredClient(Key("AC1")), -2);

    ASSERT_EQ(db.AddDebarredClient(Client("AC1", "Barred")), 0);
    EXPECT_EQ(m_flag, 1);
    // Put back to 0 so that the 1 seen after the refused duplicate must come from that second
    // call.
    m_flag = 0;
    EXPECT_EQ(db.AddDebarredClient(Client("AC1", "Barred again")), -5);
    EXPECT_EQ(m_flag, 1); // set even when the add fails
    EXPECT_EQ(db.IsDebarredCliDBEmpty(), 0);
    EXPECT_EQ(Count(ComRec::CLIENT), 0); // the client master is another table

    // Order entry's look-up, with the account as typed.
    EXPECT_EQ(db.FindDebarredClient(Key("AC1   ")), -5);
    EXPECT_EQ(db.FindDebarredClient(Key("AC2")), -2);
    ClientRecord info{};
    // Blanks after the account are ignored here as they are in FindDebarredClient.
    ASSERT_EQ(db.GetClientInfo(Key("AC1  "), &info), 0);
    EXPECT_STREQ(info.clientName, "Barred");
    EXPECT_STREQ(info.pan, "ABCDE1234F");
    EXPECT_EQ(db.GetClientInfo(Key("AC2"), &info), -2);
    {
        // A refused lock is not "not debarred", and not "empty" either.
        LockHeldElsewhere refused(ComRec::DEBARRED_CLIENT, LockHeldElsewhere::Reading);
        // AC1 is debarred and AC2 is not, yet both give -3. A caller must treat -3 as "not known"
        // and only -2 as clear.
        EXPECT_EQ(db.FindDebarredClient(Key("AC1")), -3);
        EXPECT_EQ(db.FindDebarredClient(Key("AC2")), -3);
        EXPECT_EQ(db.GetClientInfo(Key("AC1"), &info), -3);
        EXPECT_EQ(db.IsDebarredCliDBEmpty(), 0);
    }
    {
        // Nor is a look-up that the engine failed.
        fault::ScopedReset reset;
        // AC2 gave -2 when the table could be read; with the first step failing it must give -3
        // instead.
        fault::FailOnCall("db.step", 1);
        EXPECT_EQ(db.FindDebarredClient(Key("AC2")), -3);
    }

    std::vector<ClientRecord> list;
    EXPECT_EQ(db.SearchDebarredClientDB("", SearchKey("AC"), list, 1, ""), 0);
    EXPECT_EQ(Accounts(list), (std::vector<std::string>{"AC1"}));
    // The same rule as in the client master: equal name, participant and PAN count as no change.
    EXPECT_EQ(db.ModifyDebarredClientDB(Client("AC1", "Barred")), -5);
    EXPECT_EQ(db.ModifyDebarredClientDB(Client("AC1", "Renamed")), 0);
    EXPECT_EQ(db.DeleteDebarredClient(Client("AC1", "")), 0);
    // With its one record deleted the table reads as empty again, so the restore below starts from
    // nothing.
    EXPECT_EQ(db.IsDebarredCliDBEmpty(), 1);
    EXPECT_EQ(db.RestoreDebClients({Client("AC5", "Five")}), 0);
    EXPECT_EQ(db.FindDebarredClient(Key("AC5")), -5);
}
