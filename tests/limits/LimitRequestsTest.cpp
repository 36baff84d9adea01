// The requests of the user, branch and collateral limit screens byte by byte, and what their
// replies give: list limits, another member's record, rejection texts, collateral texts and the
// rows of the collateral view.

#include "limits/CollateralLimitRequest.h"
#include "limits/ValueLimitRequest.h"
#include "tests/limits/LimitsFixture.h"

namespace {

// Drives the three limit request classes without any page and checks what they put on the wire and
// what they make of replies. A send call posts to the fixture's window; Sent() delivers the posts,
// hands over the captured bytes and empties the store, so each call sees just the requests made
// since the one before. Replies go the other way: they are built in memory with a local-order
// header and a most-significant-byte-first body, then passed straight to the Take functions. The
// request objects keep state, so a record taken from a reply supplies the body of a later modify
// request.
class LimitRequestsTest : public LimitsFixture {
protected:
    // The header of a sent request: blanks in bytes 8 and 9, code and length in local order.
    static void ExpectHeader(const QByteArray& sent, int16_t code, int length) {
        // The size is checked before the header is read out of the bytes. A failed ASSERT returns
        // from this helper only, so the calling test goes on with its own checks.
        ASSERT_EQ(sent.size(), length);
        const MessageHeader h = ReadAt<MessageHeader>(sent.constData());
        EXPECT_EQ(h.transCode, code);
        EXPECT_EQ(h.length, length);
        EXPECT_EQ(sent.mid(8, 2), "  ");
    }
    // Hex shows the byte order directly: user 2301 as four bytes, highest first, reads 000008fd.
    static QByteArray Hex(const QByteArray& bytes, int at, int n) {
        return bytes.mid(at, n).toHex();
    }
};

TEST_F(LimitRequestsTest, UserRequests) {
    Session(kMarketCD, kUserBrMgr);
    CUserLimitRequest q;
    EXPECT_TRUE(q.SendUserListRequest());
    ASSERT_TRUE(q.SendViewRequest(2301));
    std::vector<QByteArray> sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    ExpectHeader(sent[0], 5126, 48);
    // Five characters of member id, a zero filler byte, then branch 7 in two bytes. The explicit
    // length 8 is needed because the literal holds zero bytes.
    EXPECT_EQ(sent[0].mid(40, 8), QByteArray("TM001\0\0\7", 8)); // a branch manager's branch
    ExpectHeader(sent[1], 5128, 208);
    EXPECT_EQ(sent[1].mid(40, 5), "TM001");
    EXPECT_EQ(Hex(sent[1], 74, 4), "000008fd");
    // The 16 amounts of 8 bytes each fill offsets 80 to 207, and a view request sends them all as
    // zero.
    EXPECT_EQ(sent[1].mid(80), QByteArray(128, '\0'));

    // A modification sends the record the host gave back, with the new set limits.
    const double lakhs[16] = {500, 400, 10, 20, 50, 60, 5, 6, 300, 200, 1, 2, -1, 30, 0, 3};
    const UserLimitRecord reply = UserRecord(5129, 2301, lakhs);
    ASSERT_TRUE(q.TakeLimitsReply(QByteArrayView(reinterpret_cast<const char*>(&reply), 208)));
    // One amount is changed after the reply is taken, so the request must combine the kept record
    // with this edit; the other 15 amounts have to come back as the host gave them.
    q.m_dAmounts[kUserSetFutBuy] = 75 * kLakhUnits;
    ASSERT_TRUE(q.SendModifyRequest());
    sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    ExpectHeader(sent[0], 5730, 208);
    UserLimitRecord expected = UserRecord(5730, 2301, lakhs);
    expected.amounts[kUserSetFutBuy] = ToWire(75 * kLakhUnits);
    // Compared from offset 40 on, because the headers differ by design: the fixture zeroes bytes 8
    // and 9, where a sent request has blanks.
    EXPECT_EQ(sent[0].mid(40), QByteArray(reinterpret_cast<const char*>(&expected), 208).mid(40));

    // An upload row: the four set limits and nothing else.
    LimitUploadRow row{};
    std::memcpy(row.memberId, "TM001", 5);
    row.branchId = 7;
    row.userId = 2302;
    row.amounts[0] = 1e12;
    row.amounts[1] = -1.0;
    row.amounts[2] = 2e12;
    row.amounts[3] = 3e12;
    // The same object still holds the reply taken above, so this also shows that nothing of that
    // record, such as the name DEALER ONE, gets into an upload row's request.
    ASSERT_TRUE(q.SendUploadRow(row));
    sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    UserLimitRecord up;
    std::memcpy(&up, sent[0].constData(), sizeof up);
    EXPECT_EQ(FromWire(up.userId), 2302);
    EXPECT_EQ(FromWire(up.branchId), 7);
    EXPECT_EQ(QByteArray(up.userName, 25), QByteArray(25, '\0'));
    // The row's four amounts run futures buy, futures sell, options buy, options sell and land on
    // the set limits; the other 12 places must be zero.
    for (int i = 0; i < 16; ++i) {
        const double want = i == kUserSetFutBuy    ? 1e12
                            : i == kUserSetFutSell ? -1.0
                            : i == kUserSetOptBuy  ? 2e12
                            : i == kUserSetOptSell ? 3e12
                                                   : 0.0;
        EXPECT_EQ(FromWire(up.amounts[i]), want) << i;
    }
}

TEST_F(LimitRequestsTest, BranchRequests) {
    CBranchLimitRequest q;
    EXPECT_TRUE(q.SendBranchListRequest());
    q.SendViewRequest(12);
    std::vector<QByteArray> sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    ExpectHeader(sent[0], 5122, 46);
    EXPECT_EQ(sent[0].mid(40, 6), QByteArray("TM001\0", 6));
    ExpectHeader(sent[1], 5124, 136);
    // Branch 12 is 000c in two bytes at offset 70; the eight amounts follow from 72 and end the
    // 136-byte record.
    EXPECT_EQ(Hex(sent[1], 70, 2), "000c");
    EXPECT_EQ(sent[1].mid(72), QByteArray(64, '\0'));

    const double lakhs[8] = {100, 200, 10, 20, -1, 50, 0, -1};
    const BranchLimitRecord reply = BranchRecord(5125, 12, lakhs);
    ASSERT_TRUE(q.TakeLimitsReply(QByteArrayView(reinterpret_cast<const char*>(&reply), 136)));
    EXPECT_EQ(QByteArray(q.m_szBranchName).trimmed(), "FORT BRANCH");
    q.SendModifyRequest();
    sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    ExpectHeader(sent[0], 5716, 136);
    // Nothing was edited, so branch id and amounts must return exactly as received, the -1 of an
    // unlimited amount included.
    EXPECT_EQ(sent[0].mid(70), QByteArray(reinterpret_cast<const char*>(&reply), 136).mid(70));

    LimitUploadRow row{};
    std::memcpy(row.memberId, "TM001", 5);
    row.branchId = 3;
    row.amounts[0] = 4e12;
    ASSERT_TRUE(q.SendUploadRow(row));
    sent = Sent();
    BranchLimitRecord up;
    // at(0) throws when no request was sent, which fails the test instead of reading a missing
    // element.
    std::memcpy(&up, sent.at(0).constData(), sizeof up);
    EXPECT_EQ(FromWire(up.amounts[kSetFutBuy]), 4e12);
    EXPECT_EQ(FromWire(up.branchId), 3);
}

TEST_F(LimitRequestsTest, ListLimitsAndFaultyReplies) {
    struct Case {
        bool users;
        int count;
        int sent; // ids actually in the reply
        LimitListResult result;
    };
    // A user list may hold 100 ids but a branch list only 99; one more is TooLong even though the
    // reply is complete. A count above the ids present, or below zero, is Faulty, while a count of
    // 0 is a valid empty list.
    const Case cases[] = {
        {true, 100, 100, LimitListResult::Taken},   {true, 101, 101, LimitListResult::TooLong},
        {true, 0, 0, LimitListResult::Taken},       {true, 5, 4, LimitListResult::Faulty},
        {true, -1, 0, LimitListResult::Faulty},     {false, 99, 99, LimitListResult::Taken},
        {false, 100, 100, LimitListResult::TooLong}, {false, 3, 2, LimitListResult::Faulty},
    };
    for (const Case& c : cases) {
        QByteArray reply = ListReply(c.users ? 5127 : 5123, c.sent, c.users ? 4 : 2);
        const int16_t count = ToWire(int16_t(c.count));
        // Overwrites the true count that ListReply stored, so that the count and the ids present
        // can disagree.
        std::memcpy(reply.data() + 40, &count, 2);
        // The stale id 42 shows that the list is replaced when a reply is taken and emptied when
        // it is refused.
        std::vector<int32_t> ids{42};
        const LimitListResult got = c.users ? CUserLimitRequest().TakeUserList(reply, ids)
                                            : CBranchLimitRequest().TakeBranchList(reply, ids);
        EXPECT_EQ(got, c.result) << c.users << " " << c.count;
        EXPECT_EQ(ids.size(), size_t(got == LimitListResult::Taken ? c.count : 0));
        // The count is tested first because back() on an empty vector is undefined. The ids run
        // upwards from 1, so the last one equals the count.
        if (got == LimitListResult::Taken && c.count) {
            EXPECT_EQ(ids.back(), c.count);
        }
    }
    std::vector<int32_t> ids;
    // Twenty bytes end inside the 40-byte header, so there is no count to read and the reply must
    // be refused on its size.
    EXPECT_EQ(CUserLimitRequest().TakeUserList(QByteArray(20, '\0'), ids),
              LimitListResult::Faulty);
}

TEST_F(LimitRequestsTest, OtherMemberAndRejectionTexts) {
    const double lakhs[16] = {};
    const UserLimitRecord other = UserRecord(5129, 5, lakhs, "TM002");
    CUserLimitRequest q;
    // A marker value: a refused reply must leave the object's user id as it was.
    q.m_nUserId = 9;
    EXPECT_FALSE(q.TakeLimitsReply(QByteArrayView(reinterpret_cast<const char*>(&other), 208)));
    EXPECT_EQ(q.m_nUserId, 9);
    const UserLimitRecord shortOne = UserRecord(5129, 5, lakhs);
    // The record belongs to the right member and its header says 208, but only 200 bytes are
    // handed over; the size actually received decides.
    EXPECT_FALSE(q.TakeLimitsReply(QByteArrayView(reinterpret_cast<const char*>(&shortOne), 200)));

    struct Text {
        const char* sent;
        const char* kept;
    };
    // The text is kept up to its last full stop, not its first: "One. Two." stays whole, a tail
    // after the last stop is cut, and a text without a stop gives nothing.
    for (const Text& t : {Text{"No full stop here", ""},
                          Text{"Limit exceeds branch limit. Check it", "Limit exceeds branch limit."},
                          Text{"One. Two.", "One. Two."}}) {
        q.TakeErrorText(Rejection(5731, 16001, t.sent));
        EXPECT_EQ(q.m_strError, QLatin1String(t.kept)) << t.sent;
    }
}

TEST_F(LimitRequestsTest, CollateralRequests) {
    CCollateralLimitRequest q;
    EXPECT_TRUE(q.SendListRequest());
    EXPECT_TRUE(q.SendViewRequest("PART01", "NAME"));
    EXPECT_TRUE(q.SendModifyRequest("PART01", "NAME", -1.0, 5e7));
    EXPECT_TRUE(q.SendViewAllRequest());
    const std::vector<QByteArray> sent = Sent();
    ASSERT_EQ(sent.size(), 4u);
    ExpectHeader(sent[0], 5302, 46);
    EXPECT_EQ(sent[0].mid(40), QByteArray("TM001\0", 6));
    ExpectHeader(sent[1], 5304, 116);
    // This header is blank-filled around its fields; code and length were checked just above.
    EXPECT_EQ(sent[1].left(10), QByteArray(10, ' '));
    EXPECT_EQ(sent[1].mid(14, 24), QByteArray(24, ' '));
    EXPECT_EQ(sent[1].mid(40, 18), "TM001PART01       ");
    EXPECT_EQ(sent[1].mid(58, 8), QByteArray(8, ' '));
    // In a view request the first amount is eight blanks but the second is eight zero bytes. A
    // modification puts real doubles in both places.
    EXPECT_EQ(sent[1].mid(66, 8), QByteArray(8, '\0'));
    EXPECT_EQ(sent[1].mid(74, 32), QByteArray("NAME").leftJustified(32));
    // The session's user 101 is 65 in hex, here as eight bytes; the view-all request carries it as
    // four bytes at the very start of its header.
    EXPECT_EQ(Hex(sent[1], 106, 8), "0000000000000065");
    EXPECT_EQ(sent[1].mid(114, 2), "  ");
    ExpectHeader(sent[2], 5718, 116);
    // The bytes of -1.0 as a double, highest byte first, which stands for unlimited.
    EXPECT_EQ(Hex(sent[2], 58, 8), "bff0000000000000");
    EXPECT_EQ(FromWire(ReadAt<double>(sent[2].constData(), 66)), 5e7);
    ExpectHeader(sent[3], 5318, 414);
    EXPECT_EQ(Hex(sent[3], 0, 4), "00000065");
    EXPECT_EQ(sent[3].mid(40), QByteArray(374, '\0'));
}

TEST_F(LimitRequestsTest, CollateralRepliesAndTexts) {
    // The code list: at most 80 codes, each 12 characters from offset 49.
    for (int count : {0, 80, 81}) {
        QByteArray reply(49 + 12 * count, ' ');
        const MessageHeader h = Header(5303, int(reply.size()));
        std::memcpy(reply.data(), &h, sizeof h);
        const int16_t n = ToWire(int16_t(count));
        std::memcpy(reply.data() + 42, &n, 2);
        if (count) reply.replace(49, 6, "PART01");
        const auto codes = CCollateralLimitRequest::TakeCodes(reply);
        // 81 codes are refused although the reply is whole. An empty list still gives a value,
        // which keeps it apart from a refusal.
        EXPECT_EQ(codes.has_value(), count <= 80) << count;
        if (codes && count) {
            EXPECT_EQ(codes->front(), "PART01      ");
        }
        if (count == 80) {
            // 100 bytes have room for four whole codes while the count says 80: the reply is
            // refused, not cut down to what is there.
            EXPECT_FALSE(CCollateralLimitRequest::TakeCodes(reply.left(100)));
        }
    }

    struct Case {
        double set, used;
        const char* texts[3];
    };
    // Amounts show in units of 1e7, so 100e7 set and 40.25e7 used leave 59.75. A used value of -10
    // makes both used and remaining N.A, and -1 means unlimited; with unlimited use the remaining
    // limit shows the full set limit.
    const Case cases[] = {
        {50e7, -10.0, {"50.00", "N.A", "N.A"}},
        {-1.0, 12.5e7, {"Unlimited", "12.50", "Unlimited"}},
        {100e7, 40.25e7, {"100.00", "40.25", "59.75"}},
        {100e7, -1.0, {"100.00", "Unlimited", "100.00"}},
    };
    for (const Case& c : cases) {
        const CollateralTexts t = CCollateralLimitRequest::Texts(c.set, c.used);
        EXPECT_EQ(t.set, QLatin1String(c.texts[0]));
        EXPECT_EQ(t.used, QLatin1String(c.texts[1]));
        EXPECT_EQ(t.remaining, QLatin1String(c.texts[2]));
    }
}

// The view's packets: records appended until the one marked 'F'.
QByteArray CollateralViewPacket(const std::vector<std::pair<const char*, double>>& records,
                                bool last) {
    QByteArray bytes(44 + 74 * int(records.size()), '\0');
    MessageHeader h;
    std::memset(&h, 0, sizeof h);
    h.transCode = 5319;
    h.length = int16_t(bytes.size());
    std::memcpy(bytes.data(), &h, sizeof h);
    bytes[40] = last ? 'F' : 'N';
    const int16_t n = ToWire(int16_t(records.size()));
    std::memcpy(bytes.data() + 42, &n, 2);
    for (size_t i = 0; i < records.size(); ++i) {
        // Records are 74 bytes apart, so their doubles are not aligned and are copied in bytewise.
        // The bytes not written here stay zero.
        char* at = bytes.data() + 44 + 74 * i;
        const double limit = ToWire(records[i].second);
        std::memcpy(at, &limit, 8);
        std::memcpy(at + 29, QByteArray(records[i].first).leftJustified(12).constData(), 12);
        std::memcpy(at + 41, (QByteArray("NAME OF ") + records[i].first).leftJustified(25).constData(),
                    25);
    }
    return bytes;
}

TEST_F(LimitRequestsTest, CollateralViewRows) {
    QList<CollateralViewRow> rows;
    // Starts as true so that the false expected after the first packet can only come from the
    // call.
    bool last = true;
    ASSERT_TRUE(TakeCollateralViewPacket(
        CollateralViewPacket({{"PART09", 5e7}, {"PART02", -1.0}, {"TM0005", 1234.5e7}}, false),
        rows, last));
    EXPECT_FALSE(last);
    ASSERT_TRUE(TakeCollateralViewPacket(
        CollateralViewPacket({{"PART01", 20e7}, {"TM0001", 0}}, true), rows, last));
    EXPECT_TRUE(last);
    // One record needs 44 + 74 = 118 bytes, so 100 cut it short. The five rows already gathered
    // must survive the refusal.
    EXPECT_FALSE(TakeCollateralViewPacket(CollateralViewPacket({{"X", 1}}, true).left(100), rows,
                                          last));
    ASSERT_EQ(rows.size(), 5);
    SortCollateralRows(rows, 0, 0);
    QStringList codes;
    for (const CollateralViewRow& r : rows)
        codes << r.code;
    EXPECT_EQ(codes, (QStringList{"PART01", "PART02", "PART09", "TM0001", "TM0005"}));
    // An unlimited amount is shown as 9999999.
    EXPECT_EQ(rows[1].limit, "9999999");
    EXPECT_EQ(rows[0].name, "NAME OF PART01");
    // The last argument is 0 as before, yet codes came out ascending and limits come out
    // descending. The order is numeric, with 1234.50 ahead of 50.00, and the unlimited row leads.
    SortCollateralRows(rows, 2, 0); // the limit column, largest first
    EXPECT_EQ(rows[0].code, "PART02");
    EXPECT_EQ(rows[1].limit, "1234.50");
    EXPECT_EQ(rows[4].limit, "0.00");
}

} // namespace
