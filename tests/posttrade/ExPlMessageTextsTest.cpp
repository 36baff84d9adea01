// The message-area lines of the exercise and position-liquidation answers, the stored requests
// they keep, the slip record of a stored request and the inquiry list's lines.

#include "posttrade/ExPlMsgFormatter.h"
#include "tests/posttrade/ExPlFixture.h"

#include <string>

namespace {

// Turns an answer into the record that the tests compare. The formatting also has a side effect,
// because accepted confirmations are kept as stored requests. The order in which a test formats
// its answers is therefore part of what it tests.
class ExPlMessageTextsTest : public ExPlFixture {
protected:
    // Builds the message from the answer and runs it through a new formatter, so nothing carries
    // over in the formatter object between calls. What persists is the stored requests and the
    // static and global state. The check is an EXPECT because gtest's ASSERT macros cannot be used
    // in a function that returns a value.
    MessageRecord Format(const Answer& a) {
        MessageRecord record{};
        record.strike = 12345; // left alone for a contract without strike
        CExPlMsgFormatter formatter;
        EXPECT_TRUE(formatter.FormatMessageArea(Bytes(Message(a)), record));
        return record;
    }
};

// Returning a std::string makes EXPECT_EQ compare the text; two character pointers would be
// compared by address.
std::string ExPlTextLine(const MessageRecord& r, int i) {
    return r.lines[i];
}

} // namespace

// The table order matters. The accepted entry has to come before the 4007 case at the end, because
// a modification is stored only when its request is already held. The requested and refused
// answers in between add no stored version, which the count after the loop confirms.
TEST_F(ExPlMessageTextsTest, LinesByCodeAndParty) {
    struct Case {
        const char* name;
        // Designated initialisers name only what differs from the default answer, so {} is the
        // plain accepted entry of 50. Changing a default in the fixture changes the expected texts
        // here.
        Answer answer;
        int memberType;
        const char* line1;
        const char* line2;
        // An empty string means that no third line is expected, and the loop derives the line
        // count of 2 or 3 from it.
        const char* line3;
    } const cases[] = {
        {"accepted entry of a client exercise",
         {},
         1,
         "Exercise E1001   50 OPTCUR USDINR 28JAN2026 2.0014 CE N market For TM001 ",
         "\t\tUsr 7   Br 3  For CLI ACC1 CONFIRMED",
         ""},
        {"entered by the exchange",
         {.reason = 1},
         1,
         "Exercise E1001   50 OPTCUR USDINR 28JAN2026 2.0014 CE N market For TM001 ",
         "\t\tUsr 7   Br 3  For CLI ACC1  entered by exchange",
         ""},
        {"position liquidation of a future",
         {.code = 4001, .kind = 2, .choice = 2, .strike = -1},
         1,
         "PL P1001   50 OPTCUR USDINR 28JAN2026 N market For TM001 ",
         "\t\tUsr 7   Br 3  For CLI ACC1 REQUESTED",
         ""},
        {"do not exercise, requested though refused",
         {.code = 4001, .error = 16500, .choice = 2},
         1,
         "Don't Exercise E1001   50 OPTCUR USDINR 28JAN2026 2.0014 CE N market For TM001 ",
         "\t\tUsr 7   Br 3  For CLI ACC1 REQUESTED",
         ""},
        {"refused cancellation",
         {.code = 4010, .error = 9551, .reason = 3},
         1,
         "Exercise E1001   50 OPTCUR USDINR 28JAN2026 2.0014 CE N market For TM001 ",
         "\t\tUsr 7   Br 3  For CLI ACC1 request rejected",
         "\tPos. Liq.  Market Closed"},
        {"blank participant and remarks",
         {.code = 4006, .participant = "", .remarks = "hold it"},
         1,
         "Exercise E1001   50 OPTCUR USDINR 28JAN2026 2.0014 CE N market For TM001 ",
         "\t\tUsr 7   Br 3  For CLI ACC1 For Participant Re:hold it Modify Requested",
         ""},
        {"pro request",
         {.code = 4009, .proClient = 2, .account = "TM001"},
         1,
         "Exercise E1001   50 OPTCUR USDINR 28JAN2026 2.0014 CE N market For TM001 ",
         "\t\tUsr 7   Br 3  For PRO  TM001 CANCEL REQUESTED ",
         ""},
        {"clearing member, another member's request",
         {.code = 4001, .member = "TM002", .participant = "PART01"},
         3,
         "Exercise E1001   50 OPTCUR USDINR 28JAN2026 2.0014 CE N market For TM002 ",
         "\t\tFor CLI ACC1 For Participant PART01 REQUESTED",
         ""},
        {"clearing member type 4, own member: user and branch",
         {.code = 4001, .account = "CLI9"},
         4,
         "Exercise E1001   50 OPTCUR USDINR 28JAN2026 2.0014 CE N market For TM001 ",
         "\t\tUsr 7   Br 3  For CLI REQUESTED",
         ""},
        {"clearing member type 3, own member: user without branch",
         {.code = 4007, .reason = 2},
         3,
         "Exercise E1001   50 OPTCUR USDINR 28JAN2026 2.0014 CE N market For TM001 ",
         "\t\tUsr 7   For CLI ACC1 Modified by Clearing Member",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to be set before formatting. Types 3 and 4 get a different second line from type 1,
        // for example without the branch or without user and branch.
        gApp.m_Sessions[kMarketCD].m_nMemberCategory = int16_t(c.memberType);
        const MessageRecord r = Format(c.answer);
        EXPECT_EQ(ExPlTextLine(r, 0), c.line1);
        EXPECT_EQ(ExPlTextLine(r, 1), c.line2);
        EXPECT_EQ(ExPlTextLine(r, 2), c.line3);
        EXPECT_EQ(r.lineCount, *c.line3 ? 3 : 2);
        EXPECT_EQ(r.logTime, 100);
        // Reads exactly two characters, so the check does not depend on a terminator after the
        // category.
        EXPECT_EQ(std::string(r.category, 2), c.answer.kind == 1 ? "EX" : "PL");
        EXPECT_STREQ(r.symbol, "USDINR");
        EXPECT_STREQ(r.member, c.answer.member);
        EXPECT_STREQ(r.instrument, "OPTCUR");
        EXPECT_EQ(r.expiry, Jan28());
        // The price is held with seven decimals: 2.0014 * 10,000,000 = 20014000. The liquidation
        // case has strike -1, so the 12345 placed by Format must still be there.
        EXPECT_EQ(r.strike, c.answer.strike > 0 ? 20014000 : 12345);
        EXPECT_STREQ(r.optionType, c.answer.strike > 0 ? "CE" : "");
    }
    // The accepted entry stored once, then superseded by the accepted modification.
    const std::vector<ExPlRecord> stored = StoredRequests();
    // ASSERT stops the test here if the count differs, since the next lines index both elements.
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].kind, 0);
    EXPECT_EQ(stored[1].requestType, 2);
}

TEST_F(ExPlMessageTextsTest, ConfirmationsAreStoredOnceWhateverTheirOrder) {
    // A static member outlives the formatter objects, so it is set to a known value before the
    // first message.
    CExPlMsgFormatter::s_enteredForOtherMember = 0;
    // A modification of a request the database does not hold stores nothing.
    Answer modified{.code = 4007, .quantity = 75, .logTime = 200};
    Format(modified);
    EXPECT_TRUE(StoredRequests().empty());

    Answer entered{.code = 4002};
    ExPlRequest withMark = Message(entered);
    // Sets one raw byte of the header, which must come out as the character '1' in reserved652[2].
    // Format cannot be used for this because it builds its own message from the answer.
    reinterpret_cast<char*>(&withMark.header)[37] = 1;
    MessageRecord first{};
    CExPlMsgFormatter().FormatMessageArea(Bytes(withMark), first);
    EXPECT_EQ(first.reserved652[2], '1');
    Format(entered); // replayed
    std::vector<ExPlRecord> stored = StoredRequests();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].kind, 1);
    EXPECT_EQ(stored[0].requestType, 1);
    EXPECT_EQ(stored[0].entryMode, 'E');
    EXPECT_EQ(stored[0].quantity, 50);
    EXPECT_STREQ(stored[0].account, "ACC1");
    EXPECT_STREQ(stored[0].memberId, "TM001");
    EXPECT_EQ(std::string(stored[0].participant, 12), "TM001       ");
    // The length is given explicitly because a string built from the bare literal would end at the
    // NUL and hold one character, not two.
    EXPECT_EQ(std::string(stored[0].otherMemberMark, 2), std::string("0\0", 2));
    EXPECT_EQ(stored[0].userId, 7);

    // The same answer that stored nothing above now adds a version, because the entry is held. The
    // second call has the same content and must not add another.
    Format(modified);
    Format(modified); // replayed
    Answer cancelled{.code = 4010, .logTime = 300};
    Format(cancelled);
    // A modification answered before the cancellation arriving after it: history, never the
    // current version of a cancelled request.
    Format({.code = 4007, .quantity = 60, .logTime = 250});
    // A refused confirmation changes nothing.
    Format({.code = 4010, .error = 16344, .logTime = 400});
    stored = StoredRequests();
    ASSERT_EQ(stored.size(), 4u);
    struct Version {
        int16_t kind, status;
        int32_t quantity, logTime;
    };
    // Rows are in order of arrival, not of logTime, so 250 follows 300. Kind 1 marks the current
    // version and 0 history. The entry (50) gives way to the modification (75), that one to the
    // cancellation at 300, and the late modification (60) goes straight to history.
    const Version expected[] = {{0, 1, 50, 100}, {0, 2, 75, 200}, {1, 3, 50, 300}, {0, 2, 60, 250}};
    for (size_t i = 0; i < stored.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(stored[i].kind, expected[i].kind);
        EXPECT_EQ(stored[i].requestType, expected[i].status);
        EXPECT_EQ(stored[i].quantity, expected[i].quantity);
        EXPECT_EQ(stored[i].logTime, expected[i].logTime);
    }
}

TEST_F(ExPlMessageTextsTest, SlipRecordOfAStoredRequest) {
    ExPlRecord stored{};
    stored.explNumber = 1001;
    stored.entryMode = 'E';
    stored.token = kUsdOption;
    stored.quantity = 75;
    stored.proClient = 1;
    stored.exerciseChoice = 2;
    stored.entryTime = 55;
    stored.branchId = 3;
    stored.userId = 7;
    SetFieldText(stored.account, "ABCDEFGHIJ");
    SetFieldText(stored.memberId, "TM001");
    SetFieldText(stored.remarks, "note");
    // Stored with blank padding, while the slip is expected to hold PART01 followed by a NUL, so
    // the padding must be removed on the way.
    SetPaddedText(stored.participant, "PART01");
    struct Case {
        int16_t status;
        // Stored statuses 1, 2 and 3 map to the confirmation codes of entry, modification and
        // cancellation. Statuses 4 and 0 give code 0.
        int16_t code;
    } const cases[] = {{1, 4002}, {2, 4007}, {3, 4010}, {4, 0}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        stored.requestType = c.status;
        ExPlRequest slip;
        // Filling the slip with a non-zero pattern exposes fields the builder does not write. A
        // zero expected below, such as logTime, zero159 or the tail of the symbol, must have been
        // put there by the builder.
        std::memset(&slip, 0x55, sizeof slip);
        BuildExPlSlipRecord(stored, &slip);
        // The unary plus turns the message field into a plain value, so the macro does not bind a
        // reference to the field itself.
        EXPECT_EQ(+slip.header.transCode, c.code);
        EXPECT_EQ(+slip.header.logTime, 0);
        EXPECT_EQ(std::string(slip.instrument, 6), "OPTCUR");
        EXPECT_EQ(std::string(slip.symbol, 10), std::string("USDINR\0\0\0\0", 10));
        EXPECT_EQ(FromWire(+slip.expiry), Jan28());
        EXPECT_EQ(FromWire(+slip.strike), 20014000);
        EXPECT_EQ(std::string(slip.optionType, 2), "CE");
        EXPECT_EQ(+slip.explKind, 1);
        EXPECT_EQ(+slip.explNumber, 1001);
        EXPECT_EQ(+slip.marketType, 1);
        EXPECT_EQ(std::string(slip.account, 10), "ABCDEFGHIJ");
        EXPECT_EQ(+slip.quantity, 75);
        EXPECT_EQ(+slip.exerciseChoice, 2);
        EXPECT_EQ(+slip.entryTime, 55);
        EXPECT_EQ(+slip.branchId, 3);
        EXPECT_EQ(+slip.userId, 7);
        EXPECT_EQ(std::string(slip.tradingMember, 5), "TM001");
        EXPECT_EQ(std::string(slip.remarks, 5), std::string("note\0", 5));
        EXPECT_EQ(std::string(slip.participant, 7), std::string("PART01\0", 7));
        EXPECT_EQ(+slip.zero159, 0);
    }
    // A token the security file does not hold: no contract.
    stored.token = 4242;
    // Entry mode 'P' gives explKind 2, where 'E' gave 1 above. The kind comes from the stored
    // request, so it is filled even though the token is unknown.
    stored.entryMode = 'P';
    ExPlRequest slip;
    BuildExPlSlipRecord(stored, &slip);
    EXPECT_EQ(slip.instrument[0], '\0');
    EXPECT_EQ(+slip.strike, 0);
    EXPECT_EQ(+slip.explKind, 2);
}

TEST_F(ExPlMessageTextsTest, ListLinesKeepTheirColumns) {
    ExPlListRecord r{};
    r.typeLetter = 'E';
    r.explNumber = 1234567;
    r.quantity = 50;
    // Nine hours, five minutes and seven seconds after the start of the day, shown as 09:05:07.
    r.requestTime = HostDay(2026, 1, 20) + 9 * 3600 + 5 * 60 + 7;
    r.exerciseFlag = 2;
    SetFieldText(r.account, "AC9");
    SetFieldText(r.tradingMember, "TM001");
    SetFieldText(r.requestText, "please");
    SetFieldText(r.brokerId, "TM001");
    SetFieldText(r.branch, "3");
    SetFieldText(r.userId, "7");
    SetFieldText(r.participant, "PART01      ");
    ExPlListLine line = FormatExPlListLine(r, {});
    EXPECT_EQ(line.line.toStdString(),
              "E1234567           50         AC9        PART01       Dx   09:05:07  7 ");
    // The offsets pin the columns separately from the full text, so a failure shows which column
    // moved.
    EXPECT_EQ(line.line.indexOf("AC9"), 30);
    EXPECT_EQ(line.line.indexOf("Dx"), 54);
    EXPECT_EQ(line.line.indexOf("09:05:07"), 59);
    EXPECT_EQ(line.companion.toStdString(), "please                         TM001");

    // A position liquidation: the time two columns to the left.
    r.typeLetter = 'P';
    EXPECT_EQ(FormatExPlListLine(r, {}).line.indexOf("09:05:07"), 57);

    // The activity log from the host: another member's row without a user shows no broker.
    r.typeLetter = 'E';
    r.branch[0] = '\0';
    SetFieldText(r.userId, "0");
    SetFieldText(r.tradingMember, "TM002");
    r.activityStatus = 2;
    r.flags = kExPlFirstVersion;
    ExPlListContext activity;
    activity.activityLog = true;
    // The row still has its request text, yet the companion must be empty for this other member's
    // row. From offset 67, just after the time, only blanks and the status letter O remain.
    line = FormatExPlListLine(r, activity);
    EXPECT_EQ(line.line.mid(67).toStdString(), "   O");
    EXPECT_TRUE(line.companion.isEmpty());

    // A stored request with a short participant keeps the columns; the local status letters.
    ExPlRecord stored{};
    stored.explNumber = 77;
    stored.entryMode = 'E';
    stored.quantity = 25;
    stored.entryTime = r.requestTime;
    stored.exerciseChoice = 1;
    stored.requestType = 3;
    stored.userId = 9;
    SetFieldText(stored.account, "ACC1");
    SetFieldText(stored.memberId, "TM001");
    // Two characters without padding. The participant column must still take its full width, so
    // that Ex starts at offset 54 as Dx did above.
    SetFieldText(stored.participant, "P1");
    ExPlListContext local;
    local.localView = true;
    local.activityLog = true;
    local.inquiryMember = "TM001";
    local.inquiryUser = "7";
    local.inquiryBranch = "3";
    // The stored user is 9 in both calls. With inquiry user 7 the line ends in the member TM001,
    // with 8 in the user number 9.
    line = FormatExPlListLine(ExPlListRecordFromDb(stored), local);
    EXPECT_EQ(line.line.toStdString(),
              "E77                25         ACC1       P1           Ex   09:05:07  TM001   C");
    local.inquiryUser = "8"; // another user of the member: the user id
    EXPECT_EQ(FormatExPlListLine(ExPlListRecordFromDb(stored), local).line.mid(69).toStdString(),
              "9   C");

    // A line that reaches 150 characters is cut there.
    SetFieldText(r.userId, "7");
    SetFieldText(r.brokerId, "ABCDEFGHIJ");
    gApp.m_Sessions[kMarketCD].m_nMemberCategory = 3;
    // Written out in full this number has 101 digits, against 7 in the first line of about 70
    // characters, so the text runs well past 150 before the cut.
    r.explNumber = 1e100;
    EXPECT_EQ(FormatExPlListLine(r, activity).line.size(), 150);
}
