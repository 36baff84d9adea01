// The exercise and position-liquidation requests of the individual database: the writes of the
// confirmations, the finds and walks of each key, and the lists of the slip print and backup.

#include "localdb/ExPlRecords.h"
#include "tests/localdb/ReferenceDbFixture.h"

#include <cstring>

namespace {

// Stores a few hand-built requests through AddExPlRec and checks what the finds, walks and lists
// give back. Rec and NoKey build records and keys from the same parts, so a test can vary one part
// and keep the rest equal. Seen stands in for the receiver of a walk and keeps what it was handed.
// Records stay in the database for the length of a test, so later checks count on the earlier
// writes.
class ExPlRecordsTest : public ReferenceDbFixture {
protected:
    static ExPlRecord Rec(double number, int16_t kind, char mode, int16_t type,
                          int32_t token = 5001, int16_t proClient = 1,
                          const char* account = "ACC1") {
        ExPlRecord r{};
        r.explNumber = number;
        r.kind = kind;
        r.entryMode = mode;
        r.requestType = type;
        r.token = token;
        r.proClient = proClient;
        // The quantity follows from the number, so number 7 gives 70 and a test can tell which
        // record came back.
        r.quantity = int32_t(number) * 10;
        SetFieldText(r.account, account);
        return r;
    }
    static int16_t Add(const ExPlRecord& r) { return Db().AddExPlRec({r, 1, {}}); }
    static ExPlNoKey NoKey(double number, int16_t kind, char mode) {
        return {number, kind, mode, {}};
    }
    // What a walk handed over: numbers and first-record flags.
    struct Seen {
        std::vector<double> numbers;
        std::vector<bool> firsts;
        // The returned receiver holds a pointer to this Seen, which must therefore outlive the
        // walk.
        ExPlRowReceiver Receiver(int answer = 1) {
            return [this, answer](const ExPlRecord& r, bool first) {
                numbers.push_back(r.explNumber);
                firsts.push_back(first);
                return answer;
            };
        }
    };
};

} // namespace

TEST_F(ExPlRecordsTest, AddFindAndRewriteTheFoundVersion) {
    CLocalDB& db = Db();
    ASSERT_EQ(Add(Rec(7, 1, 'E', 1)), 0);
    ASSERT_EQ(Add(Rec(8, 1, 'P', 1)), 0);

    ExPlRecord found{};
    const ExPlNoKey key = NoKey(7, 1, 'E');
    ASSERT_EQ(db.GetExPLOnExplNo(&key, &found, 1), 0);
    EXPECT_EQ(found.quantity, 70);
    const ExPlNoKey wrongLetter = NoKey(7, 1, 'P');
    EXPECT_EQ(db.GetExPLOnExplNo(&wrongLetter, &found, 1), 1);

    // A modification: the current version superseded in place, the new one added.
    ASSERT_EQ(db.GetExPLOnExplNo(&key, &found, 1), 0);
    // Kind is part of the number key, so 0 moves this version from (7, 1, 'E') to (7, 0, 'E') and
    // leaves the old key to its successor. The rewrite is given no old key, which is why the find
    // comes right before it.
    found.kind = 0;
    ASSERT_EQ(db.RewriteExPlRec({found, 1, {}}), 0);
    ExPlRecord next = Rec(7, 1, 'E', 2);
    next.quantity = 90;
    ASSERT_EQ(Add(next), 0);

    ExPlRecord current{}, old{};
    ASSERT_EQ(db.GetExPLOnExplNo(&key, &current, 1), 0);
    EXPECT_EQ(current.requestType, 2);
    EXPECT_EQ(current.quantity, 90);
    const ExPlNoKey oldKey = NoKey(7, 0, 'E');
    ASSERT_EQ(db.GetExPLOnExplNo(&oldKey, &old, 1), 0);
    EXPECT_EQ(old.requestType, 1);
    EXPECT_EQ(old.quantity, 70);

    std::vector<ExPlRecord> all;
    EXPECT_EQ(db.GetExPlInfo(all), 0);
    // Number 8, the superseded 7 and the current 7.
    EXPECT_EQ(all.size(), 3u);
}

TEST_F(ExPlRecordsTest, EachKeyWalksFromTheFoundRecordToTheKeysEnd) {
    CLocalDB& db = Db();
    Seen none;
    int16_t answer = 0;
    EXPECT_EQ(db.GetExPlRecords(NoKey(1, 1, 'E'), none.Receiver(), &answer, 0), 1);
    EXPECT_TRUE(none.numbers.empty());

    ASSERT_EQ(Add(Rec(1, 1, 'E', 1, 5001, 1, "ACC1")), 0);
    ASSERT_EQ(Add(Rec(2, 1, 'E', 1, 5001, 2, "ACC2")), 0);
    ASSERT_EQ(Add(Rec(3, 1, 'E', 1, 5002, 1, "ACC1")), 0);

    // By number: the found record first, then every following one unless only one is asked.
    Seen byNumber;
    EXPECT_EQ(db.GetExPlRecords(NoKey(1, 1, 'E'), byNumber.Receiver(0), &answer, 0), 0);
    EXPECT_EQ(byNumber.numbers, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(byNumber.firsts, (std::vector<bool>{true, false, false}));
    // The receiver answered 0 three times, yet running off the end leaves -1; the single-record
    // call below passes the receiver's own 1 back.
    EXPECT_EQ(answer, -1);
    Seen one;
    EXPECT_EQ(db.GetExPlRecords(NoKey(2, 1, 'E'), one.Receiver(1), &answer, 1), 0);
    EXPECT_EQ(one.numbers, (std::vector<double>{2}));
    EXPECT_EQ(answer, 1);

    Seen proCli;
    EXPECT_EQ(db.GetExPlAllProCli({5001, 'E', {}}, proCli.Receiver(), 1), 0);
    // Number 3 belongs to token 5002: the key only sets where the walk starts, and records of
    // other tokens follow.
    EXPECT_EQ(proCli.numbers, (std::vector<double>{1, 2, 3}));
    Seen pro;
    EXPECT_EQ(db.GetExPlAllPro({5001, 2, 'E', {}}, pro.Receiver(), 1), 0);
    EXPECT_EQ(pro.numbers, (std::vector<double>{2, 3}));
    ExPlAccountKey accKey{};
    accKey.token = 5002;
    SetFieldText(accKey.account, "ACC1");
    accKey.entryMode = 'E';
    Seen byAccount;
    EXPECT_EQ(db.GetExPlAccNo(accKey, byAccount.Receiver(), 1), 0);
    EXPECT_EQ(byAccount.numbers, (std::vector<double>{3}));
    accKey.token = 5003;
    EXPECT_EQ(db.GetExPlAccNo(accKey, byAccount.Receiver(), 1), 1);
}

TEST_F(ExPlRecordsTest, NumbersOfCurrentVersionsAndTheSlipPrintRange) {
    CLocalDB& db = Db();
    std::vector<double> numbers;
    EXPECT_EQ(db.GetAllExPlNum(numbers, 1), -2);
    std::vector<ExPlRecord> printed;
    const int allTypes[3] = {1, 1, 1};
    EXPECT_EQ(db.ReadOfflnPrintExPl(printed, allTypes, 1, 0, 100), -2);

    // Stored out of number order, so sorted results cannot come from the order of adding. Number
    // 10 is there in kinds 1 and 0, and 20 has entry mode 'P'.
    ASSERT_EQ(Add(Rec(30, 1, 'E', 3)), 0);
    ASSERT_EQ(Add(Rec(10, 1, 'E', 1)), 0);
    ASSERT_EQ(Add(Rec(10, 0, 'E', 1)), 0);
    ASSERT_EQ(Add(Rec(20, 1, 'P', 2)), 0);
    ASSERT_EQ(Add(Rec(25, 1, 'E', 4)), 0);
    ASSERT_EQ(Add(Rec(40, 1, 'E', 2)), 0);

    // Kind 1 only, in number order.
    EXPECT_EQ(db.GetAllExPlNum(numbers, 1), 0);
    EXPECT_EQ(numbers, (std::vector<double>{10, 20, 25, 30, 40}));

    struct Case {
        int types[3];
        double from, to;
        std::vector<double> expected;
    } const cases[] = {
        {{1, 1, 1}, 10, 30, {10, 10, 25, 30}}, // 'E' only; 40 is past the range
        {{0, 0, 0}, 0, 100, {25}},             // type 4 whatever the flags
        {{0, 1, 1}, 11, 40, {25, 30, 40}},
        {{1, 1, 1}, 41, 100, {}}, // from beyond every number
    };
    for (const Case& c : cases) {
        printed.clear();
        const int16_t result = db.ReadOfflnPrintExPl(printed, c.types, 1, c.from, c.to);
        std::vector<double> got;
        for (const ExPlRecord& r : printed)
            got.push_back(r.explNumber);
        // In the first case 10 comes twice because both kinds are taken, 20 drops out as a 'P',
        // and 30 shows that the upper end belongs to the range.
        EXPECT_EQ(got, c.expected) << c.from << ".." << c.to;
        // A range without a match answers -2, just as the empty table did.
        EXPECT_EQ(result, c.expected.empty() ? -2 : 0);
    }
}
