// The exercise and position-liquidation requests and inquiries as they leave, field by field at
// their wire offsets, and the inquiry replies whose row counts do not fit them.

#include "posttrade/ExPlMsgFormatter.h"
#include "tests/posttrade/ExPlFixture.h"

#include <string>

namespace {

// Reads a field in wire byte order at a byte offset. Like the other numeric readers it does not
// check the length, which is why the tests assert the message size before using it.
int16_t I16(const QByteArray& m, int at) {
    return Wire::GetI16(reinterpret_cast<const uint8_t*>(m.constData()) + at);
}
// The cast restores the sign: a strike of -1 travels as 0xFFFFFFFF and has to compare equal to -1
// here.
int32_t I32(const QByteArray& m, int at) {
    return int32_t(Wire::GetU32(reinterpret_cast<const uint8_t*>(m.constData()) + at));
}
// For the header's code and length, which are kept in the machine's own byte order, unlike the
// body fields. Reading them with I16 would apply the wire conversion to values that do not have
// it.
int16_t LocalI16(const QByteArray& m, int at) {
    return ReadAt<int16_t>(m.constData(), at);
}
// Doubles are copied out raw and then converted from wire order, so the odd alignment of an offset
// such as 76 in a packed message does not matter to the caller.
double F64(const QByteArray& m, int at) {
    return FromWire(ReadAt<double>(m.constData(), at));
}
// Keeps zero bytes in the result, so a field can be compared with a string of zeros as well as
// with blanks. Past the end of the message, mid returns fewer characters and the comparison fails.
std::string Text(const QByteArray& m, int at, int width) {
    return m.mid(at, width).toStdString();
}

// Captures outgoing messages in sent so that their bytes can be checked by offset. The sheet
// supplies the selected contract, and the criteria supply what the user typed; the expected values
// differ enough to show which of the two a field came from.
class ExPlRequestsTest : public ExPlFixture {
protected:
    void SetUp() override {
        ExPlFixture::SetUp();
        sheet.contract = ExPlContract(kUsdOption, "OPTCUR", "USDINR", 20014000, "CE");
        // A level that the criteria do not use in the explicit-token case, so the field at 72
        // shows its source: 4 from the sheet's contract, 2 from the criteria.
        sheet.contract.caLevel = 4;
        handler.SetPost([this](const void* data, int length) {
            sent.push_back(QByteArray(static_cast<const char*>(data), length));
            return 1;
        });
    }
    RecordingSheet sheet;
    CExPlMsgFormatter handler{&sheet};
    std::vector<QByteArray> sent;
};

} // namespace

TEST_F(ExPlRequestsTest, RequestsCarryTheCriteriaAtTheirOffsets) {
    // The members name, change, code and token drive a case, and the rest are values expected in
    // the message. The lambdas capture nothing, which is what allows them to be stored as plain
    // function pointers.
    struct Case {
        const char* name;
        void (*change)(ExPlCriteria&);
        int16_t code;
        int32_t token;
        const char* twoChars;
        int32_t strike;
        const char* optionType;
        const char* account;
        int16_t proClient;
        int32_t entryTime;
        double number;
        int16_t headerCode;
        int32_t sentToken;
        int16_t caLevel;
    } const cases[] = {
        {"entry", [](ExPlCriteria& c) { SetFieldText(c.strike, "20014000"); }, 4000, 0, "US",
         20014000, "CE", "ACC1      ", 1, 0, 0, 4000, kUsdOption, 4},
        {"one-character symbol",
         [](ExPlCriteria& c) {
             // Too short for the two characters in the header, so a blank must fill the second
             // place, giving "X " rather than a stray byte.
             SetFieldText(c.symbol, "X");
             SetFieldText(c.strike, "20014000");
         },
         4000, 0, "X ", 20014000, "CE", "ACC1      ", 1, 0, 0, 4000, kUsdOption, 4},
        {"futures",
         [](ExPlCriteria& c) {
             // A strike of -1 marks a contract without a strike and must reach the wire as -1, not
             // be scaled or replaced by zero.
             SetFieldText(c.strike, "-1");
             SetFieldText(c.optionType, "XX");
         },
         4000, 0, "US", -1, "XX", "ACC1      ", 1, 0, 0, 4000, kUsdOption, 4},
        {"pro",
         [](ExPlCriteria& c) {
             SetFieldText(c.strike, "20014000");
             // With this selection the account field carries the trading member TM001 in place of
             // the typed ACC1, and the field at 100 becomes 2.
             c.proCli = ExPlPro::kPro;
         },
         4000, 0, "US", 20014000, "CE", "TM001     ", 2, 0, 0, 4000, kUsdOption, 4},
        {"modification",
         [](ExPlCriteria& c) {
             SetFieldText(c.strike, "20014000");
             c.explNumber = 1001;
             // Together with the number, this tells which stored request is meant; a new entry
             // sends both as 0.
             c.entryTime = 77;
         },
         4005, 0, "US", 20014000, "CE", "ACC1      ", 1, 77, 1001, 4005, kUsdOption, 4},
        {"cancellation",
         [](ExPlCriteria& c) {
             SetFieldText(c.strike, "20014000");
             c.explNumber = 1002;
             c.entryTime = 78;
         },
         4008, 0, "US", 20014000, "CE", "ACC1      ", 1, 78, 1002, 4008, kUsdOption, 4},
        {"explicit token: the typed strike converted exactly",
         [](ExPlCriteria& c) { c.caLevel = 2; }, 4000, 9999, "US", 20014000, "CE", "ACC1      ", 1,
         0, 0, 4000, 9999, 2},
        {"another code", [](ExPlCriteria& c) { SetFieldText(c.strike, "20014000"); }, 4100, 0, "US",
         20014000, "CE", "ACC1      ", 1, 0, 0, 0, kUsdOption, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sent.clear();
        ExPlCriteria criteria = Criteria();
        c.change(criteria);
        // Token 0 means the contract on the sheet: its token and level 4 are sent. Token 9999 is
        // sent as given with the criteria's level, and its typed strike is still a decimal, so
        // 2.0014 becomes 20014000. In the cases that set the strike to units beforehand, it passes
        // unchanged.
        ASSERT_EQ(handler.SendExPlRequest(criteria, c.code, c.token), 1);
        ASSERT_EQ(sent.size(), 1u);
        const QByteArray& m = sent[0];
        // Has to stop the test on failure, because the readers below would run past a shorter
        // message.
        ASSERT_EQ(m.size(), 160);
        EXPECT_EQ(Text(m, 0, 8), std::string(8, '\0'));
        EXPECT_EQ(Text(m, 8, 2), c.twoChars);
        // The codes 4000, 4005 and 4008 are repeated in the header, while 4100 leaves 0 there
        // although the message is still sent.
        EXPECT_EQ(LocalI16(m, 10), c.headerCode);
        EXPECT_EQ(LocalI16(m, 12), 0);
        // The header states the length of the whole message, header included.
        EXPECT_EQ(LocalI16(m, 38), 160);
        EXPECT_EQ(I16(m, 40), 0);
        EXPECT_EQ(I32(m, 42), c.sentToken);
        EXPECT_EQ(Text(m, 46, 6), "OPTCUR");
        // The name is padded with blanks to ten characters, so "X" is followed by nine blanks.
        EXPECT_EQ(Text(m, 52, 10),
                  std::string(FieldText(criteria.symbol).toByteArray().leftJustified(10, ' ')));
        EXPECT_EQ(I32(m, 62), Jan28());
        EXPECT_EQ(I32(m, 66), c.strike);
        EXPECT_EQ(Text(m, 70, 2), c.optionType);
        EXPECT_EQ(I16(m, 72), c.caLevel);
        EXPECT_EQ(I16(m, 74), 1);
        EXPECT_EQ(F64(m, 76), c.number);
        EXPECT_EQ(I16(m, 84), 1);
        EXPECT_EQ(Text(m, 86, 10), c.account);
        EXPECT_EQ(I32(m, 96), 50);
        EXPECT_EQ(I16(m, 100), c.proClient);
        EXPECT_EQ(I16(m, 102), 1);
        EXPECT_EQ(I32(m, 104), c.entryTime);
        EXPECT_EQ(I16(m, 108), 3);
        EXPECT_EQ(I16(m, 110), 7);
        EXPECT_EQ(Text(m, 112, 5), "TM001");
        // The thirty bytes after the member are zeros here, not blanks, unlike the padded names
        // around them.
        EXPECT_EQ(Text(m, 117, 30), std::string(30, '\0'));
        EXPECT_EQ(Text(m, 147, 12), "TM001       ");
        // The last name takes 147 to 158, which leaves one zero byte to complete the 160.
        EXPECT_EQ(m[159], '\0');
    }
    // A request for another trading member marks what it confirms.
    ExPlCriteria other = Criteria();
    SetFieldText(other.tradingMember, "TM002");
    handler.SendExPlRequest(other, 4000, 0);
    // The flag is static, so it outlives a handler. Sending for TM002 sets it and the next request
    // for the user's own TM001 must clear it, otherwise a later confirmation would be taken for
    // another member's.
    EXPECT_EQ(CExPlMsgFormatter::s_enteredForOtherMember, 1);
    handler.SendExPlRequest(Criteria(), 4000, 0);
    EXPECT_EQ(CExPlMsgFormatter::s_enteredForOtherMember, 0);
}

TEST_F(ExPlRequestsTest, InquiriesByContractOrNumberWithTheirPageDirection) {
    ExPlCriteria criteria = Criteria();
    // Filled in so that the blanks expected at 84 prove the field is held back for this user, not
    // merely empty.
    SetFieldText(criteria.clearingMember, "CM001");
    // Sent as 4 at offset 110; the value on the wire is not the one in the criteria.
    criteria.proCli = 3;
    // The number chooses the form of inquiry: 0 and 32 ask by contract, 1001 asks by number. The
    // direction X is unknown and falls back to F, while F, D and H are sent as they are.
    struct Case {
        double number;
        char direction;
        bool byContract;
        char sentDirection;
    } const cases[] = {
        {0, 'X', true, 'F'}, {32, 'F', true, 'F'}, {1001, 'D', false, 'D'}, {0, 'H', true, 'H'}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        sent.clear();
        criteria.explNumber = c.number;
        criteria.pageDirection = c.direction;
        ASSERT_EQ(handler.SendOutstandingInquiry(criteria), 1);
        const QByteArray& m = sent.at(0);
        ASSERT_EQ(m.size(), 118);
        EXPECT_EQ(Text(m, 0, 10), std::string(10, '\0'));
        EXPECT_EQ(LocalI16(m, 10), 1784);
        EXPECT_EQ(LocalI16(m, 38), 118);
        // An inquiry by number leaves out the token and instrument but keeps the symbol.
        EXPECT_EQ(I32(m, 40), c.byContract ? kUsdOption : 0);
        EXPECT_EQ(Text(m, 44, 6), c.byContract ? "OPTCUR" : "      ");
        EXPECT_EQ(Text(m, 50, 10), "USDINR    ");
        if (c.byContract) {
            EXPECT_EQ(I32(m, 60), Jan28());
            EXPECT_EQ(I32(m, 64), 20014000);
            EXPECT_EQ(Text(m, 68, 2), "CE");
            EXPECT_EQ(I16(m, 70), 4);
        } else {
            // Expiry, strike, option type and level take 4 + 4 + 2 + 2 bytes. Unused, they hold
            // blanks even where the field is numeric, so reading them as numbers would not give 0.
            EXPECT_EQ(Text(m, 60, 12), std::string(12, ' '));
        }
        EXPECT_EQ(F64(m, 72), c.number);
        EXPECT_EQ(I16(m, 80), 1);
        EXPECT_EQ(I16(m, 82), 1);
        EXPECT_EQ(Text(m, 84, 5), "     "); // a dealer of a trading member sends none
        EXPECT_EQ(Text(m, 89, 5), "TM001");
        EXPECT_EQ(I16(m, 94), 3);
        EXPECT_EQ(I32(m, 96), 7);
        EXPECT_EQ(Text(m, 100, 10), "ACC1      ");
        EXPECT_EQ(I16(m, 110), 4);
        EXPECT_EQ(m[112], c.sentDirection);
        EXPECT_EQ(m[113], ' ');
        EXPECT_EQ(I32(m, 114), 0); // no page listed yet
        EXPECT_TRUE(handler.InquiryPending());
    }

    // The activity log; a corporate manager of a clearing member names the clearing member.
    CMarketSession& cd = gApp.m_Sessions[kMarketCD];
    // These two values in the market's session replace the dealer's, and are what makes CM001
    // appear at 48 below. The criteria are unchanged in that respect.
    cd.m_nUserType = 4;
    cd.m_nMemberCategory = 3;
    sent.clear();
    criteria.proCli = 9; // no party selection: its blanks stay
    criteria.pageDirection = 'U';
    ASSERT_EQ(handler.SendActivityInquiry(criteria), 1);
    const QByteArray& m = sent.at(0);
    // Offsets 78 to 81, after the direction and a blank, hold the page key.
    ASSERT_EQ(m.size(), 82);
    EXPECT_EQ(LocalI16(m, 10), 1782);
    EXPECT_EQ(LocalI16(m, 38), 82);
    EXPECT_EQ(I32(m, 40), kUsdOption);
    EXPECT_EQ(I16(m, 44), 1);
    EXPECT_EQ(I16(m, 46), 1);
    EXPECT_EQ(Text(m, 48, 5), "CM001");
    EXPECT_EQ(Text(m, 53, 5), "TM001");
    EXPECT_EQ(I16(m, 58), 3);
    EXPECT_EQ(I32(m, 60), 7);
    EXPECT_EQ(Text(m, 64, 10), "ACC1      ");
    EXPECT_EQ(Text(m, 74, 2), "  ");
    EXPECT_EQ(m[76], 'U');
    EXPECT_EQ(m[77], ' ');
}

TEST_F(ExPlRequestsTest, RepliesWhoseRowsDoNotFitAreRefusedUnread) {
    ExPlCriteria criteria = Criteria();
    // The counts 6 and -1 are impossible in a full-length reply, while 5 rows in 300 bytes and 2
    // rows in 120 are plausible counts in a reply cut short. Both the count and the length must
    // therefore be checked before a row is read.
    struct Case {
        int16_t code;
        int16_t rows;
        int length;
    } const cases[] = {
        {1785, 6, 522}, {1785, -1, 522}, {1785, 5, 300}, {1783, 6, 346}, {1783, 2, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " rows " << c.rows << " of " << c.length);
        sheet.rows.clear();
        criteria.activityLog = c.code == 1783;
        // The inquiry must match the reply's kind and be pending, or the reply would be ignored
        // and the refusal text never reached.
        if (c.code == 1785)
            handler.SendOutstandingInquiry(criteria);
        else
            handler.SendActivityInquiry(criteria);
        QByteArray reply(c.code == 1785 ? 522 : 346, '\0');
        auto* header = reinterpret_cast<MessageHeader*>(reply.data());
        header->transCode = c.code;
        const int countAt = c.code == 1785 ? 80 : 52;
        // The count goes in as unsigned wire bytes: -1 becomes 65535 and reads back as -1 in a
        // signed field.
        Wire::PutU16(reinterpret_cast<uint8_t*>(reply.data()) + countAt, uint16_t(c.rows));
        // Cut after the count is written; offsets 80 and 52 lie within the shortened lengths, so
        // the reply still announces its rows.
        reply.truncate(c.length);
        QString text;
        // The counter runs on across the cases, so the check is that this reply ends one wait
        // more. A refused reply has to release the user just as a complete list does.
        const int waits = sheet.waitsEnded;
        handler.ProcessReply(reply, criteria, text);
        EXPECT_EQ(text, "Reply from host not understood: its rows do not fit it");
        EXPECT_TRUE(sheet.rows.empty());
        EXPECT_FALSE(handler.InquiryPending());
        EXPECT_EQ(sheet.waitsEnded, waits + 1);
        // sent is not cleared between cases, so it holds one inquiry for each case so far: three
        // after the third.
        EXPECT_EQ(sent.size(), size_t(&c - cases + 1)); // no further page asked for
    }
}
