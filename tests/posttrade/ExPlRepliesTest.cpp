// The pages' handling of the host's answers: the inquiry pages and what they ask for next, the
// texts of confirmations and refusals, and the answers the sheet does not wait for.

#include "posttrade/ExPlMsgFormatter.h"
#include "tests/posttrade/ExPlFixture.h"

namespace {

// Fixture for driving a formatter through whole exchanges: a test sends an inquiry or request,
// passes a made-up reply to ProcessReply, then compares the returned value, the text, the messages
// gathered in sent and the calls recorded by sheet. The sending step cannot be left out, because a
// reply with nothing waiting for it is not taken and leaves the text alone.
class ExPlRepliesTest : public ExPlFixture {
protected:
    void SetUp() override {
        ExPlFixture::SetUp();
        sheet.contract = ExPlContract(kUsdOption, "OPTCUR", "USDINR", 20014000, "CE");
        // The hook stands in for the connection. QByteArray copies the bytes, so a message stays
        // readable after the formatter's buffer is gone, and the 1 it returns comes back to the
        // tests as the result of the Send calls.
        handler.SetPost([this](const void* data, int length) {
            sent.push_back(QByteArray(static_cast<const char*>(data), length));
            return 1;
        });
    }
    // Builds a 1783 reply of full structure size whatever the row count, so unused rows stay zero.
    // The count is not checked against the array, so callers must stay within the rows the
    // structure holds.
    static QByteArray Activity(int rows) {
        ExPlActivityReply r{};
        r.header.transCode = 1783;
        SetPaddedText(r.tradingMember, "TM001");
        r.rowCount = ToWire(int16_t(rows));
        r.explKind = ToWire(int16_t(2));
        for (int i = 0; i < rows; ++i) {
            // Numbers run 50, 51, 52 and entry times 500, 501, 502, so a test can tell from the
            // next page's key which row it was taken from.
            r.rows[i].explNumber = ToWire(double(50 + i));
            r.rows[i].activityStatus = ToWire(int16_t(2));
            r.rows[i].entryTime = ToWire(int32_t(500 + i));
            // The top bit is set on the first row alone, which lets the test see it arrive as
            // flags 1 there and 0 on the next row.
            r.rows[i].versionByte = i == 0 ? 0x80 : 0;
        }
        return QByteArray(reinterpret_cast<const char*>(&r), sizeof r);
    }
    RecordingSheet sheet;
    // Declared after sheet because it is built with the sheet's address; members are constructed
    // in this order and destroyed in reverse, so the sheet outlives the handler.
    CExPlMsgFormatter handler{&sheet};
    std::vector<QByteArray> sent;
};

// Reads the last four bytes of the 118-byte outstanding inquiry. Nothing checks the length, so it
// must not be used on the 82-byte activity inquiry, whose key sits at 78.
int32_t PageKey(const QByteArray& inquiry) {
    return int32_t(Wire::GetU32(reinterpret_cast<const uint8_t*>(inquiry.constData()) + 114));
}

} // namespace

TEST_F(ExPlRepliesTest, OutstandingRequestsPageByPageToTheTotal) {
    ExPlCriteria criteria = Criteria();
    ASSERT_EQ(handler.SendOutstandingInquiry(criteria), 1);
    QString text;
    // Five rows numbered from 1, with a total quantity of 1200. The page has rows, so the
    // formatter asks for the next one by itself, with direction D and the last row's key: 1005
    // after row 5, then 1010 after row 10.
    EXPECT_EQ(handler.ProcessReply(Outstanding(5, 1, 1200), criteria, text), 1);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1][112], 'D');
    EXPECT_EQ(PageKey(sent[1]), 1005);
    EXPECT_EQ(handler.ProcessReply(Outstanding(5, 6, 1200), criteria, text), 1);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(PageKey(sent[2]), 1010);
    EXPECT_EQ(sheet.waitsEnded, 0);
    // A page without rows closes the list. No fourth message goes out, the closing text is given,
    // and the wait, still running after two full pages, ends once.
    EXPECT_EQ(handler.ProcessReply(Outstanding(0, 0, 1200), criteria, text), 1);
    EXPECT_EQ(sent.size(), 3u);
    EXPECT_EQ(text, "All Outstanding Records ");
    EXPECT_EQ(handler.TakeStatusText(), "Total Quantity : 1200");
    // Taking the status text empties it, so a second call must not show the total again.
    EXPECT_EQ(handler.TakeStatusText(), "");
    EXPECT_EQ(sheet.waitsEnded, 1);
    EXPECT_FALSE(handler.InquiryPending());
    ASSERT_EQ(sheet.rows.size(), 10u);
    EXPECT_EQ(sheet.rows[9].explNumber, 10);
    EXPECT_EQ(sheet.rows[0].typeLetter, 'E');
    EXPECT_STREQ(sheet.rows[0].branch, "3");
    EXPECT_STREQ(sheet.rows[0].userId, "7");
    EXPECT_STREQ(sheet.rows[0].requestText, "text                          ");
    EXPECT_EQ(sheet.ranges.back(), (RecordingSheet::Range{true, 1103, 1103}));

    // A late replay of a page after the list ended is not taken.
    const size_t rows = sheet.rows.size();
    EXPECT_EQ(handler.ProcessReply(Outstanding(5, 1, 1200), criteria, text), 0);
    EXPECT_EQ(sheet.rows.size(), rows);
}

TEST_F(ExPlRepliesTest, ARequestByNumberShowsItsContract) {
    ExPlCriteria criteria{};
    SetFieldText(criteria.symbol, "USDINR");
    // Apart from the symbol, the number is all the user supplied; instrument, strike and expiry
    // start empty and have to be filled from the reply.
    criteria.explNumber = 1;
    handler.SendOutstandingInquiry(criteria);
    QString text;
    handler.ProcessReply(Outstanding(1, 1, 100), criteria, text);
    EXPECT_EQ(text, "All Outstanding Records ");
    EXPECT_EQ(handler.TakeStatusText(), "Total Quantity : 100");
    EXPECT_EQ(sent.size(), 1u); // one row: no further page
    EXPECT_EQ(sheet.waitsEnded, 1);
    EXPECT_STREQ(criteria.instrument, "OPTCUR");
    // The reply's strike is turned back into the form a user types: 20014000 units divided by
    // 10000000 is 2.0014.
    EXPECT_STREQ(criteria.strike, "2.0014");
    EXPECT_STREQ(criteria.expiry, "28JAN2026");
    ASSERT_EQ(sheet.contractsShown.size(), 1u);
    EXPECT_STREQ(sheet.contractsShown[0].optionType, "CE");
}

TEST_F(ExPlRepliesTest, ActivityLogAndItsEmptyAnswers) {
    ExPlCriteria criteria = Criteria();
    criteria.activityLog = 1;
    handler.SendActivityInquiry(criteria);
    QString text;
    // An empty reply has two meanings. As the first answer it says there is no activity; after a
    // page with rows, as at the end of this exchange, it closes the list with another text.
    handler.ProcessReply(Activity(0), criteria, text);
    EXPECT_EQ(text, "No Activity on this contract.");

    handler.SendActivityInquiry(criteria);
    handler.ProcessReply(Activity(3), criteria, text);
    ASSERT_EQ(sheet.rows.size(), 3u);
    // The P follows from the kind 2 in the reply; the outstanding rows of the paging test show E.
    EXPECT_EQ(sheet.rows[0].typeLetter, 'P');
    EXPECT_EQ(sheet.rows[0].flags, 1);
    EXPECT_EQ(sheet.rows[1].flags, 0);
    EXPECT_EQ(sheet.rows[2].activityStatus, 2);
    ASSERT_EQ(sent.size(), 3u); // the next page, after the last row's entry time
    EXPECT_EQ(sent[2][76], 'D');
    // The activity inquiry pages by entry time: the last of three rows has 500 + 2, so the next
    // page starts from 502.
    EXPECT_EQ(int32_t(Wire::GetU32(reinterpret_cast<const uint8_t*>(sent[2].constData()) + 78)),
              502);
    handler.ProcessReply(Activity(0), criteria, text);
    EXPECT_EQ(text, "Activity Log Records ");

    // Without an outstanding total there is nothing to list.
    ExPlCriteria outstanding = Criteria();
    handler.SendOutstandingInquiry(outstanding);
    // The total decides, not the rows: two rows come with a total of 0 and the text still says
    // there are no requests.
    handler.ProcessReply(Outstanding(2, 1, 0), outstanding, text);
    EXPECT_EQ(text, "No Outstanding Requests on this Contract ");
}

TEST_F(ExPlRepliesTest, ConfirmationsAndRefusalsOfTheRequestSent) {
    ExPlCriteria criteria = Criteria();
    criteria.explNumber = 1001;
    ASSERT_EQ(handler.SendExPlRequest(criteria, 4008, 0), 1);
    QString text;
    // Another request's answer, or an answer of another kind, is not this window's.
    Answer other;
    other.code = 4010;
    other.number = 999;
    EXPECT_EQ(handler.ProcessReply(Bytes(Message(other)), criteria, text), 0);
    Answer entry;
    entry.code = 4002;
    entry.number = 1001;
    // The number matches this time, but 4002 answers an entry and the request sent was the
    // cancellation 4008, so it is passed over without a text.
    EXPECT_EQ(handler.ProcessReply(Bytes(Message(entry)), criteria, text), 0);
    EXPECT_TRUE(text.isEmpty());

    Answer requested;
    requested.code = 4009;
    requested.number = 1001;
    EXPECT_EQ(handler.ProcessReply(Bytes(Message(requested)), criteria, text), 1);
    EXPECT_EQ(text, "Exercise Number E1001 cancel requested");
    Answer refused = requested;
    refused.code = 4010;
    refused.error = 16344;
    // The interim 4009 did not close the request, so a 4010 for the same number is still taken. It
    // returns 0, as an ignored reply does, so a caller has to look at the text to tell a refusal
    // from a reply that was not taken.
    EXPECT_EQ(handler.ProcessReply(Bytes(Message(refused)), criteria, text), 0);
    EXPECT_EQ(text, "The Request cannot be Cancelled.");
    // The request is answered: its replay is no longer taken.
    text.clear();
    EXPECT_EQ(handler.ProcessReply(Bytes(Message(refused)), criteria, text), 0);
    EXPECT_TRUE(text.isEmpty());

    // Refusal texts name their item.
    handler.SendExPlRequest(criteria, 4005, 0);
    Answer closed;
    closed.code = 4007;
    closed.number = 1001;
    closed.error = 9551;
    closed.reason = 3;
    handler.ProcessReply(Bytes(Message(closed)), criteria, text);
    EXPECT_EQ(text, "Pos. Liq.  Market Closed");

    // An entry: its number comes with its first answer; a refused 4001 gives no text.
    handler.SendExPlRequest(Criteria(), 4000, 0);
    Answer entryRefused;
    entryRefused.code = 4001;
    entryRefused.error = 16000;
    // Preset so that an untouched text can be told from one that was cleared.
    text = "kept";
    handler.ProcessReply(Bytes(Message(entryRefused)), criteria, text);
    EXPECT_EQ(text, "kept");
    // A new entry goes out first so that the 4002 below has a request to answer.
    handler.SendExPlRequest(Criteria(), 4000, 0);
    Answer byExchange;
    // The entry was sent with number 0, so there is no number to match; the confirmation text
    // takes 1001 from the reply.
    byExchange.code = 4002;
    byExchange.reason = 1;
    // Earlier replies also left ranges here; clearing them lets the whole vector be compared with
    // this reply's single call.
    sheet.ranges.clear();
    EXPECT_EQ(handler.ProcessReply(Bytes(Message(byExchange)), criteria, text), 1);
    EXPECT_EQ(text, "Exercise Number E1001 entered by exchange");
    EXPECT_EQ(sheet.ranges, (std::vector<RecordingSheet::Range>{{false, 3, 3}}));

    // The entry page's table against the message area's, where they differ.
    EXPECT_EQ(CExPlMsgFormatter::RefusalText(16049, 0), "Contract is suspended.");
    EXPECT_EQ(CExPlMsgFormatter::GetRejectReasonText(16049, 0),
              "Security/Contract is suspended in the normal market.");
    EXPECT_EQ(CExPlMsgFormatter::RefusalText(16500, 30), "Not allowed ");
    EXPECT_EQ(CExPlMsgFormatter::GetRejectReasonText(16500, 30), "Exercise Not allowed ");
    // A code with no text of its own is shown with its number, so it can still be identified.
    EXPECT_EQ(CExPlMsgFormatter::RefusalText(16372, 0), "Program Error 16372");
    EXPECT_EQ(CExPlMsgFormatter::GetRejectReasonText(16619, 2), "Program Error 16619");
}
