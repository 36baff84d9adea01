// The message records of the message area and the capital market's message sequence record.

#include "localdb/MessageRecords.h"
#include "localdb/RecordTypes.h"
#include "tests/localdb/ReferenceDbFixture.h"

#include <cstring>

namespace {

constexpr int16_t kMessageRecordsSlot = 1;

class MessageRecordsTest : public ReferenceDbFixture {
protected:
    void TearDown() override {
        Db().SetMessageOrderBySequence(false);
        ReferenceDbFixture::TearDown();
    }

    // A message of `lines` lines "<tag>.<n>", with a time, a sequence (none: all ones), a
    // stream and a category.
    static MessageRecord Message(const char* tag, int32_t time, uint64_t seq, int16_t stream,
                                 int lines = 1, const char* category = "ORD", int16_t code = 0) {
        MessageRecord r{};
        r.logTime = time;
        SetMessageSeq(r, seq);
        r.stream = stream;
        r.transCode = code;
        std::strncpy(r.category, category, sizeof r.category - 1);
        r.lineCount = int16_t(lines);
        for (int i = 0; i < lines; ++i)
            std::snprintf(r.lines[i], sizeof r.lines[i], "%s.%d", tag, i);
        return r;
    }
    static void Add(const MessageRecord& r) { ASSERT_EQ(Db().AddMessageRecord(&r, kMessageRecordsSlot), 0); }
    static uint64_t Seq(const int32_t words[2]) {
        return (uint64_t(uint32_t(words[1])) << 32) | uint32_t(words[0]);
    }
};

} // namespace

TEST_F(MessageRecordsTest, AddTakesTheSlotAsMarketAndARefusedLockIsNoSuccess) {
    CLocalDB& db = Db();
    MessageRecord r = Message("A", 100, 5, 1);
    r.market = 7;
    ASSERT_EQ(db.AddMessageRecord(&r, kMessageRecordsSlot), 0);
    std::vector<MessageRow> rows;
    int begin = 0;
    EXPECT_EQ(db.ReadLDBMessages(0, 10, rows, &begin, 0, 0, 3, kMessageRecordsSlot,
                                 [](const MessageRecord& m) { return m.market == kMessageRecordsSlot; }),
              1);

    int32_t time = 12345;
    EXPECT_EQ(db.GetLastMessageTime(&time, kMessageRecordsSlot), 0);
    EXPECT_EQ(time, 100);
    {
        // A lock that cannot be had adds nothing and answers neither 0 nor "added".
        LockHeldElsewhere refused(IdvRec::MESSAGE, LockHeldElsewhere::Writing, kMessageRecordsSlot);
        EXPECT_EQ(db.AddMessageRecord(&r, kMessageRecordsSlot), -3);
    }
    EXPECT_EQ(Count(IdvRec::MESSAGE, kMessageRecordsSlot), 1);
    {
        LockHeldElsewhere refused(IdvRec::MESSAGE, LockHeldElsewhere::Reading, kMessageRecordsSlot);
        time = 12345;
        EXPECT_EQ(db.GetLastMessageTime(&time, kMessageRecordsSlot), -3);
        EXPECT_EQ(db.GetFirstMessageTime(&time, kMessageRecordsSlot), -3);
        EXPECT_EQ(time, 12345);
    }
    ASSERT_EQ(db.ReinitMessageFiles(kMessageRecordsSlot), 0);
    EXPECT_EQ(db.GetLastMessageTime(&time, kMessageRecordsSlot), 1);
    EXPECT_EQ(db.GetFirstMessageTime(&time, kMessageRecordsSlot), 1);
}

TEST_F(MessageRecordsTest, SequenceLookupsOfTheDownload) {
    CLocalDB& db = Db();
    int32_t seq[2] = {-7, -7};
    db.GetLastSeqNoForDwnloadReq(seq, kMessageRecordsSlot);
    db.GetLastSeqNo(seq, 1, kMessageRecordsSlot);
    EXPECT_EQ(seq[0], -7); // nothing stored: the output stays
    EXPECT_EQ(db.GetLastMsgSeqByTime(seq, kMessageRecordsSlot), -2);

    Add(Message("s1", 100, 5, 1));
    Add(Message("s1", 110, 0x100000007ull, 1)); // high word in use
    Add(Message("s2", 120, 6, 2));
    Add(Message("s1-none", 130, kNoMessageSeq, 1));
    Add(Message("free", 140, 0x200000000ull, -1)); // made here: never a download's answer
    Add(Message("free-none", 150, kNoMessageSeq, -1));

    db.GetLastSeqNoForDwnloadReq(seq, kMessageRecordsSlot);
    EXPECT_EQ(Seq(seq), 0x100000007ull);
    struct Case {
        int16_t stream;
        uint64_t expected;
    } cases[] = {{1, 0x100000007ull}, {2, 6}, {3, 0x4242}};
    for (const Case& c : cases) {
        int32_t out[2] = {0x4242, 0};
        db.GetLastSeqNo(out, c.stream, kMessageRecordsSlot);
        EXPECT_EQ(Seq(out), c.expected) << c.stream;
    }
    EXPECT_EQ(db.GetLastMsgSeqByTime(seq, kMessageRecordsSlot), 0);
    EXPECT_EQ(Seq(seq), 0x200000000ull); // the newest by time that has a number
}

TEST_F(MessageRecordsTest, PagingBackAndForthThroughTheMessages) {
    CLocalDB& db = Db();
    Add(Message("a", 100, 1, 1, 2));
    Add(Message("b", 200, 2, 1, 2));
    Add(Message("c", 300, 3, 1, 2));
    std::vector<MessageRow> rows;
    int begin = 0;
    // Back from the newest with room for all: every line, and the beginning is reached.
    EXPECT_EQ(db.ReadLDBMessages(300, 10, rows, &begin, 3, 0, 1, kMessageRecordsSlot, {}), 6);
    EXPECT_EQ(begin, 1);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].lines[0], QStringLiteral("c.0"));
    EXPECT_EQ(rows[2].time, 100);

    // A limit inside a message: the message comes whole, its row says where the limit fell.
    rows.clear();
    begin = 0;
    EXPECT_EQ(db.ReadLDBMessages(300, 3, rows, &begin, 3, 0, 1, kMessageRecordsSlot, {}), 4);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].cutLine, 0);
    EXPECT_EQ(rows[1].lines[1], QStringLiteral("b.1"));
    EXPECT_EQ(begin, 0); // "a" is still before it

    // Forward from the first, with a filter that passes only "b".
    rows.clear();
    EXPECT_EQ(db.ReadLDBMessages(0, 10, rows, &begin, 0, 0, 3, kMessageRecordsSlot,
                                 [](const MessageRecord& m) { return m.lines[0][0] == 'b'; }),
              2);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].seqLow, 2);

    // A start message that is not stored gives nothing.
    rows.clear();
    EXPECT_EQ(db.ReadLDBMessages(250, 10, rows, &begin, 0, 0, 2, kMessageRecordsSlot, {}), 0);
    EXPECT_TRUE(rows.empty());

    QStringList all;
    EXPECT_EQ(db.GetAllFilteredMsgLines(all, kMessageRecordsSlot, {}), 6);
    EXPECT_EQ(all.join(' '), QStringLiteral("a.0 a.1 b.0 b.1 c.0 c.1"));
}

TEST_F(MessageRecordsTest, MessagesOfOneTimeAreToldApartBySequence) {
    CLocalDB& db = Db();
    Add(Message("first", 500, 10, 1));
    Add(Message("second", 500, 11, 1));
    Add(Message("later", 600, 12, 1));
    std::vector<MessageRow> rows;
    int begin = 0;
    // Paging forward from the second message of the time starts at it, not at the first.
    EXPECT_EQ(db.ReadLDBMessages(500, 10, rows, &begin, 11, 0, 2, kMessageRecordsSlot, {}), 2);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].lines[0], QStringLiteral("second.0"));

    // In sequence order the start is found by its sequence number alone.
    db.SetMessageOrderBySequence(true);
    rows.clear();
    EXPECT_EQ(db.ReadLDBMessages(0, 10, rows, &begin, 10, 0, 2, kMessageRecordsSlot, {}), 3);

    EXPECT_EQ(db.AnyNewMessage(500, kMessageRecordsSlot), 1);
    EXPECT_EQ(db.AnyNewMessage(600, kMessageRecordsSlot), 0);
    EXPECT_EQ(db.AnyNewMessageBySeq(11, 0, kMessageRecordsSlot), 1);
    EXPECT_EQ(db.AnyNewMessageBySeq(12, 0, kMessageRecordsSlot), 0);
    EXPECT_EQ(db.IsMsgRecordPresent("600", kMessageRecordsSlot, 1), 0);
    EXPECT_EQ(db.IsMsgRecordPresent("601", kMessageRecordsSlot, 0), 1);
    EXPECT_EQ(db.IsMessageTimePresent("500", kMessageRecordsSlot), 0);
    EXPECT_EQ(db.IsMessageTimePresent(nullptr, kMessageRecordsSlot), 1);
}

TEST_F(MessageRecordsTest, NewestLinesSplitBetweenTheTwoWindows) {
    CLocalDB& db = Db();
    for (int i = 0; i < 8; ++i)
        Add(Message(i % 2 ? "ord" : "sys", 100 + i, uint64_t(i + 1), 1, 2, i % 2 ? "ORD" : "SYS"));
    MessageLineLists lists;
    // The online filter sends "ORD" to the second window.
    EXPECT_EQ(db.ReadLastMessages(&lists, 3, kMessageRecordsSlot,
                                  [](const MessageRecord& m, int market) {
                                      return market == kMessageRecordsSlot && m.category[0] == 'O';
                                  }),
              0);
    EXPECT_EQ(lists.first, (QStringList{"sys.1", "sys.0", "sys.1"}));
    EXPECT_EQ(lists.second, (QStringList{"ord.1", "ord.0", "ord.1"}));

    // Fewer lines than the limit: the walk ends at the first message.
    MessageLineLists few;
    EXPECT_EQ(db.ReadLastMessages(&few, 100, kMessageRecordsSlot, {}), 1);
    EXPECT_EQ(few.first.size(), 16);
    EXPECT_TRUE(few.second.isEmpty());
}

TEST_F(MessageRecordsTest, CategoriesOfStoredMessagesFromACodeOn) {
    CLocalDB& db = Db();
    Add(Message("j", 100, 1, 1, 1, "CMS", 6501));
    Add(Message("g", 110, 2, 1, 1, "GEN", 5295));
    Add(Message("j2", 120, 3, 1, 1, "CMS", 6502));
    Add(Message("x", 130, 4, 1, 1, "XYZ", 7000));
    QHash<QString, int> map{{QStringLiteral("SYS"), 0}, {QStringLiteral("GEN"), 1}};
    QStringList found;
    EXPECT_EQ(db.ReadMessagesByRef(map, 6501, kMessageRecordsSlot, found), 1);
    // From 6501 to the end of the key: every new category once, with the next index.
    EXPECT_EQ(found, (QStringList{"CMS", "XYZ"}));
    EXPECT_EQ(map.value(QStringLiteral("CMS")), 2);
    EXPECT_EQ(map.value(QStringLiteral("XYZ")), 3);
    EXPECT_EQ(db.ReadMessagesByRef(map, 9000, kMessageRecordsSlot, found), -1);
}

TEST_F(MessageRecordsTest, TheCapitalMarketsSequenceRecord) {
    CLocalDB& db = Db();
    int32_t seq[2] = {5, 5};
    EXPECT_EQ(db.GetLastIntSeqNo(seq, kMessageRecordsSlot), -2);
    ASSERT_EQ(db.SetIntSeq(-1, -1, kMessageRecordsSlot), 0);
    EXPECT_EQ(db.GetLastIntSeqNo(seq, kMessageRecordsSlot), -2); // all ones is no number
    EXPECT_EQ(seq[0], 5);
    ASSERT_EQ(db.SetIntSeq(7, 1, kMessageRecordsSlot), 0);
    ASSERT_EQ(db.SetIntSeq(9, 2, kMessageRecordsSlot), 0);
    EXPECT_EQ(Count(IdvRec::INT_SEQ, kMessageRecordsSlot), 1);
    EXPECT_EQ(db.GetLastIntSeqNo(seq, kMessageRecordsSlot), 0);
    EXPECT_EQ(seq[0], 9);
    EXPECT_EQ(seq[1], 2);
    EXPECT_EQ(db.SetIntSeqNoTxn(3, 0, kMessageRecordsSlot, 1), 0);
    EXPECT_EQ(db.GetLastIntSeqNo(seq, kMessageRecordsSlot), 0);
    EXPECT_EQ(seq[0], 3);
}
