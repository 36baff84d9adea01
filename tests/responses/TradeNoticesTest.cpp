// Notices of trades cancelled or modified and of such requests rejected: the stored trade's
// chain, the traded totals, the lines with their items and error lines, and a long notice kept
// within the record's four lines.

#include "localdb/RecordTypes.h"
#include "protocol/Wire.h"
#include "responses/CodeTexts.h"
#include "responses/OrderReplies.h"
#include "tests/responses/ConfirmationFixture.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Every helper of the fill notices uses this fill number: Trade() stores it, Notice() refers to
// it, and Chain() and Latest() filter on it, so a notice finds the stored trade and other records
// stay out of the checks.
constexpr int32_t kFill = 501;

// A test stores a trade with Trade() if it needs one, builds a notice of the same fill with
// Notice(), and runs it through the host object with Text(). It then compares the lines returned,
// and reads the database back through Chain(), Latest() and Bought(). Without Trade() first, a
// notice has no stored record to act on, which some tests use on purpose.
class TradeNoticesTest : public ConfirmationFixture {
protected:
    void SetUp() override {
        ConfirmationFixture::SetUp();
        // Codes left out matter as much as those listed: ErrorLines relies on 999 having no text
        // here, while 1371 and 16251 get their texts without this table.
        static constexpr std::array<CodeText, 2> kTexts{{
            {16617, "Trade already changed."},
            {16690, "Modification not allowed."},
        }};
        m_errors.Add(kTexts);
    }
    // Stores a trade of 5 bought (or sold) by the logged-on dealer.
    void Trade(int16_t side = 1) {
        MessageRecord r{};
        QByteArray bytes = Bytes(Fill(1234, kFill, 5, 5, side));
        // The assertion leaves only this helper, not the calling test, so a failed store is
        // followed by further failures in the test body.
        ASSERT_EQ(m_host.Format(HostTxOp::FormatTradeConfirmation, bytes, r, {}), 1);
    }
    // Builds the notice from the same fill that Trade() stores, with the previous values and the
    // new quantity set to match the current ones. As it stands it reports no change; a test alters
    // just the fields it expects to see listed, such as a new quantity of 3 against 5.
    static TradeMessage Notice(int16_t code, int16_t error = 0, int16_t side = 1) {
        TradeMessage m = Fill(1234, kFill, 5, 5, side);
        m.header.transCode = code;
        m.header.errorCode = error;
        m.cPrevOpenClose = m.cOpenClose;
        m.lNewTradeQty = m.lFillQty;
        Put(m.cPrevAccount, "M0001");
        Put(m.cPrevParticipant, "M0001");
        return m;
    }
    // The record starts zeroed, so lines the formatter does not write read as empty and can be
    // compared with "". Unlike Trade(), this passes the error table, which the rejection and error
    // texts are looked up in.
    MessageRecord Text(const TradeMessage& m, HostTxOp op) {
        MessageRecord r{};
        QByteArray bytes = Bytes(m);
        m_host.Format(op, bytes, r, {&m_errors, nullptr});
        return r;
    }
    double Bought() const {
        // The lookup's own result is not examined, so the totals are zeroed first to keep an
        // indeterminate value out of the comparison.
        TokenTradeTotals t{0, 0};
        m_host.LookupTokenTotals(kToken, &t);
        return t.bought;
    }
    // Kind and latest flag of every record of the fill as the order's chain reads them: its
    // history in the order stored, then the trade.
    static std::vector<std::pair<int, int>> Chain() {
        std::vector<std::pair<int, int>> chain;
        for (const OrderTradeRecord& r : All())
            if (r.lFillNumber == kFill) chain.emplace_back(r.iOrderTradeStatus, r.iLatestStatus);
        // Sorting by flag alone puts superseded records (0) before the trade (2), and stability
        // keeps the stored order among equals. A trade stored first and then rejected twice so
        // reads {15,0}, {16,0}, {11,2}, with the trade last.
        std::stable_sort(chain.begin(), chain.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
        return chain;
    }
    // Finds by kind, not by the latest flag: the first record of the fill with that kind is
    // returned, even if it has been superseded. With no match the result is a zeroed record, whose
    // empty texts and zero numbers then fail the caller's comparison.
    static OrderTradeRecord Latest(int kind) {
        for (const OrderTradeRecord& r : All())
            if (r.lFillNumber == kFill && r.iOrderTradeStatus == kind) return r;
        return {};
    }

    // Handed to the formatter by pointer in Text() and ModText(). SetUp() fills it for each test,
    // and a test may add further texts before it formats a notice.
    CodeTexts m_errors;
};

using Links = std::vector<std::pair<int, int>>;

// The cancellation does not delete the trade: its kind-11 record drops to flag 0 and a kind-13
// record takes flag 2. The bought total goes from 5 back to 0.
TEST_F(TradeNoticesTest, CancellationSupersedesTheTradeAndLowersTheTotals) {
    Trade();
    ASSERT_EQ(Bought(), 5);
    TradeMessage m = Notice(2282);
    // This flag brings the words "by Exchange" into the second line; the next test leaves it out
    // and expects plain "Trade Cancelled".
    m.cChangedBy = 'C';
    const MessageRecord r = Text(m, HostTxOp::FormatTradeCancelled);

    EXPECT_EQ(Chain(), (Links{{11, 0}, {13, 2}}));
    EXPECT_STREQ(Latest(13).cActivity, "TC");
    EXPECT_EQ(Bought(), 0);
    EXPECT_STREQ(r.category, "TRD");
    EXPECT_EQ(r.lineCount, 2);
    EXPECT_EQ(Line(r, 0), "\tTrade CXL :  FUTCUR USDINR 27JAN2022  N 5 at 74.5000000 Trade 501 "
                          "Usr55   Br 9  \t");
    EXPECT_EQ(Line(r, 1), "\t\tBUY  Trade Cancelled by Exchange\t");
}

// The text is produced even when the trade is unknown, but the database and totals stay untouched.
// Lowering the total regardless would give -5 here instead of 0.
TEST_F(TradeNoticesTest, NoticeOfATradeNotStoredStoresNothing) {
    const MessageRecord r = Text(Notice(2282), HostTxOp::FormatTradeCancelled);
    EXPECT_TRUE(Chain().empty());
    EXPECT_EQ(Bought(), 0);
    EXPECT_EQ(Line(r, 1), "\t\tBUY  Trade Cancelled\t");
}

// All four items differ from the previous values set in Notice(), so all four are listed, in the
// order quantity, account, participant, position flag. The kind-12 record carries the new values
// and supersedes the original trade.
TEST_F(TradeNoticesTest, ModificationListsWhatChanged) {
    Trade();
    TradeMessage m = Notice(2287);
    m.lNewTradeQty = ToWire(int32_t(3));
    Put(m.cAccount, "C123");
    Put(m.cParticipant, "PART12");
    m.cOpenClose = 'C';
    m.cChangedBy = 'C';
    const MessageRecord r = Text(m, HostTxOp::FormatTradeModified);

    EXPECT_EQ(Chain(), (Links{{11, 0}, {12, 2}}));
    const OrderTradeRecord modified = Latest(12);
    EXPECT_EQ(modified.lFillQty, 3);
    EXPECT_STREQ(modified.cParticipant, "PART12");
    EXPECT_STREQ(modified.cActivity, "TM");
    EXPECT_EQ(modified.iTradeOrigin, 2);
    EXPECT_STREQ(r.category, "TMD");
    EXPECT_TRUE(Line(r, 0).starts_with("Trade MOD :  FUTCUR USDINR 27JAN2022  N 5 at"));
    EXPECT_EQ(Line(r, 1), "\t\tBUY  Modified  Trade Qty to 3  Acc No to C123  "
                          "Participant to PART12  Pos Flag to C  ");
    // Line indexes count from 0. The four items take up index 1, so the closing text moves to
    // index 2 and the record has three lines.
    EXPECT_EQ(Line(r, 2), "\t\tTrade Modified by Exchange\t");
    EXPECT_EQ(r.lineCount, 3);
}

// Four ways an error code reaches the text: a fixed sentence (1371), a pair of lines that repeats
// the new quantity (16251), a text from the table (16617), and an unknown code (999), which still
// takes up a line holding only its tabs.
TEST_F(TradeNoticesTest, ErrorLines) {
    struct Case {
        int16_t error;
        int lines;
        // Named by counting from 1, so they are compared with indexes 2 and 3. An empty line4 also
        // checks that nothing was written past the line count.
        std::string line3, line4;
    };
    const std::vector<Case> cases{
        {1371, 3, "\t\tWrong input has been received for Trade Modification", ""},
        {16251, 4, "\t\tTrade Modification with difference in quantities is received\t",
         "\t\tTrade modification was requested for change to new volume 7  \t"},
        {16617, 3, "\t\tTrade already changed.", ""},
        {999, 3, "\t\t", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        TradeMessage m = Notice(2287, c.error);
        // 7 differs from the fill's 5, so the quantity is listed as an item; the same 7 must come
        // back in the second line of error 16251.
        m.lNewTradeQty = ToWire(int32_t(7));
        const MessageRecord r = Text(m, HostTxOp::FormatTradeModified);
        EXPECT_EQ(Line(r, 1), "\t\tBUY  Modified  Trade Qty to 7  \t");
        EXPECT_EQ(r.lineCount, c.lines);
        EXPECT_EQ(Line(r, 2), c.line3);
        EXPECT_EQ(Line(r, 3), c.line4);
    }
}

TEST_F(TradeNoticesTest, ALongModificationKeepsWithinFourLines) {
    // Four items push "Trade Modified by Exchange" to line 3; the two error lines follow on
    // line 4, the second after the first.
    TradeMessage m = Notice(2287, 16251);
    m.lNewTradeQty = ToWire(int32_t(7));
    Put(m.cAccount, "C123");
    Put(m.cParticipant, "PART12");
    m.cOpenClose = 'C';
    m.cChangedBy = 'C';
    const MessageRecord r = Text(m, HostTxOp::FormatTradeModified);
    EXPECT_EQ(r.lineCount, 4);
    EXPECT_EQ(Line(r, 2), "\t\tTrade Modified by Exchange\t");
    // Details, items, closing text and two error lines would make five lines. The last two
    // therefore share index 3, with a space between them.
    EXPECT_EQ(Line(r, 3), "\t\tTrade Modification with difference in quantities is received\t "
                          "Trade modification was requested for change to new volume 7  \t");
}

// The trade is a sale, so the texts say SELL. Each notice is formatted against the same stored
// trade, and the last check looks at what the whole series left behind: three modification
// rejections and two cancellation rejections leave one record of each kind, and the trade keeps
// flag 2.
TEST_F(TradeNoticesTest, Rejections) {
    Trade(2);
    // A refused modification: the stored trade stays the trade, a kind-15 record is added.
    MessageRecord r = Text(Notice(2288, 16690, 2), HostTxOp::FormatTradeModRejected);
    // Here the table's text replaces the side and the general rejection sentence, whereas 1371
    // below keeps that sentence and adds its own line after it.
    EXPECT_EQ(Line(r, 1), "\t\tModification not allowed.");
    EXPECT_EQ(r.lineCount, 2);
    r = Text(Notice(2288, 0, 2), HostTxOp::FormatTradeModRejected);
    EXPECT_EQ(Line(r, 1), "\t\tSELL  Request for trade modification rejected  by the Exchange.\t");
    r = Text(Notice(2288, 1371, 2), HostTxOp::FormatTradeModRejected);
    EXPECT_EQ(Line(r, 1), "\t\tSELL  Request for trade modification rejected  \t");
    EXPECT_EQ(Line(r, 2), "\t\tWrong input has been received for Trade Modification");

    r = Text(Notice(2286, 0, 2), HostTxOp::FormatTradeCxlRejected);
    EXPECT_EQ(Line(r, 1), "\t\tSELL  Trade CXL request rejected.  by the Exchange.\t");
    EXPECT_EQ(r.lineCount, 2);
    r = Text(Notice(2286, 16617, 2), HostTxOp::FormatTradeCxlRejected);
    // For a cancellation the table's text appears twice, at the end of the rejection sentence and
    // again on a line of its own.
    EXPECT_EQ(Line(r, 1), "\t\tSELL  Trade CXL request rejected.  Trade already changed.\t");
    EXPECT_EQ(Line(r, 2), "\t\tTrade already changed.");

    // A rejection's record does not tell one request from another: one of each kind is kept.
    EXPECT_EQ(Chain(), (Links{{15, 0}, {16, 0}, {11, 2}}));
}

// Four notices, each kind sent twice, must leave only two rejection records. The total stays at 5,
// because a refused request changes no quantity.
TEST_F(TradeNoticesTest, ARejectionSeenAgainAddsNoRecord) {
    Trade();
    // The order matters to the expected chain: both rejection records have flag 0, so they are
    // compared in the order they were stored, 15 before 16.
    const std::pair<int16_t, HostTxOp> rejections[] = {
        {2288, HostTxOp::FormatTradeModRejected}, {2286, HostTxOp::FormatTradeCxlRejected}};
    for (const auto& [code, op] : rejections)
        for (int seen = 0; seen < 2; ++seen)
            Text(Notice(code), op);
    EXPECT_EQ(Chain(), (Links{{15, 0}, {16, 0}, {11, 2}}));
    EXPECT_EQ(Bought(), 5);
}

// The book type switches the text to series GS with market letter A instead of N, no expiry date,
// and category TRD where a regular modification gives TMD. The stored trade has the same fill
// number but must keep flag 2.
TEST_F(TradeNoticesTest, AuctionNoticeShowsTheAuctionSeries) {
    Trade();
    TradeMessage m = Notice(2287);
    m.cBookType = '7';
    const MessageRecord r = Text(m, HostTxOp::FormatAuctionTradeModified);
    EXPECT_STREQ(r.category, "TRD");
    EXPECT_STREQ(r.series, "GS");
    EXPECT_EQ(r.expiry, -1);
    EXPECT_TRUE(Line(r, 0).starts_with("Trade MOD :  FUTCUR USDINR GS  A 5 at"));
    // The regular book's trade is not the auction book's.
    EXPECT_EQ(Chain(), (Links{{11, 2}}));
}

// These notices answer the member's own request and carry fields for both sides. The host object
// remembers which fields a request changed, by trade number, so Requested() must run before the
// notice that is to list them.
class TradeModNoticesTest : public TradeNoticesTest {
protected:
    // A notice of the member's request on trade 90001 of 5 at 74.5 between both own sides.
    static TradeModMessage ModNotice(int16_t code, char side = '3') {
        TradeModMessage m{};
        m.header.transCode = code;
        m.header.length = int16_t(sizeof m);
        m.header.logTime = 7000;
        std::memcpy(m.cInstrument, "FUTCUR", 6);
        std::memcpy(m.cSymbol, "USDINR    ", 10);
        m.lExpiry = ToWire(Expiry(2022, 1, 27));
        m.lStrike = ToWire(int32_t(-1));
        std::memcpy(m.cOptionType, "XX", 2);
        m.lTradeNumber = ToWire(int32_t(90001));
        m.lQuantity = m.lNewQuantity = ToWire(int32_t(5));
        // The price carries seven decimals: 745000000 is shown as 74.5000000.
        m.lPrice = ToWire(int32_t(745000000));
        m.cMarketType = '1';
        m.cSide = side;
        m.cBuyOpenClose = 'C';
        m.cSellOpenClose = 'O';
        std::memcpy(m.cBuyAccount, "C1        ", 10);
        std::memcpy(m.cSellAccount, "C2        ", 10);
        std::memcpy(m.cBuyParticipant, "P1          ", 12);
        std::memcpy(m.cSellParticipant, "P2          ", 12);
        m.cBuyCover = 'V';
        m.cSellCover = 'U';
        return m;
    }

    // Records a modification of trade 90001 that changed the fields of the bits given.
    void Requested(uint8_t bits) {
        // Both records start out equal, and each bit makes one field of the changed copy differ.
        // For 0x01 | 0x40 only the buy account and buy cover differ, and the host must report just
        // those bits. Only the four bits handled below work; another bit needs its own line here.
        TradeChangeRecord saved{};
        saved.tradeNumber = 90001;
        saved.ownSides = 3;
        TradeChangeRecord changed = saved;
        if (bits & 0x01) SetFieldText(changed.buyAccount, "C1");
        if (bits & 0x08) SetFieldText(changed.sellParticipant, "P2");
        if (bits & 0x10) changed.buyOpenClose = 'C';
        if (bits & 0x40) changed.buyCover = 'V';
        m_host.SendTradeModification(changed, saved);
        // The comparison also fails if the host kept no entry at all, since an empty optional
        // never equals a value.
        ASSERT_EQ(m_host.TradeModFlags(90001), std::optional<uint8_t>(bits));
    }
    MessageRecord ModText(const TradeModMessage& m, HostTxOp op) {
        MessageRecord r{};
        // The size is given explicitly because the message holds binary fields, and a zero byte
        // would otherwise cut it short.
        QByteArray bytes(reinterpret_cast<const char*>(&m), sizeof m);
        m_host.Format(op, bytes, r, {&m_errors, nullptr});
        return r;
    }
};

// Ends with a space because some notices append their own text straight after the trade number.
const std::string kTradeNoticesDetails = "FUTCUR USDINR 27JAN2022  N 5 at 74.5000000 Trade 90001 ";

TEST_F(TradeModNoticesTest, CancellationRequests) {
    struct Case {
        int16_t code;
        HostTxOp op;
        std::string line1, line2;
    };
    // The place of the status text depends on the code: 5441 puts it after the side on the second
    // line, the other two put it at the end of the first and leave the side alone on the second.
    const std::vector<Case> cases{
        {5441, HostTxOp::FormatTradeCxlNotice5441, "Trade CXL : " + kTradeNoticesDetails,
         "\t\tBUY Trade Cancellation requested \t"},
        {5442, HostTxOp::FormatTradeCxlNotice5442,
         "Trade CXL : " + kTradeNoticesDetails + "Trade Cancellation requested \t", "\t\tBUY "},
        {5561, HostTxOp::FormatTradeCxlNotice5561,
         "Trade CXL : " + kTradeNoticesDetails + "Trade Cancelled \t", "\t\tBUY "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const MessageRecord r = ModText(ModNotice(c.code, '1'), c.op);
        EXPECT_EQ(Line(r, 0), c.line1);
        EXPECT_EQ(Line(r, 1), c.line2);
        EXPECT_EQ(r.lineCount, 2);
        EXPECT_STREQ(r.category, "TRD");
    }
}

// The remembered bits, not the message, decide what is shown. The message holds accounts C1 and
// C2, but only the buy account was changed, so the sell side reads "-". Two items fit on the
// second line and the position flag goes on to the third.
TEST_F(TradeModNoticesTest, RequestedModificationListsTheChangedSides) {
    Requested(0x01 | 0x08 | 0x10);
    MessageRecord r = ModText(ModNotice(5446), HostTxOp::FormatTradeModNotice5446);
    EXPECT_EQ(Line(r, 0), "Trade MOD : " + kTradeNoticesDetails);
    EXPECT_EQ(Line(r, 1), "\t\tBUY/SELL Modification of Acc No to C1 / -   "
                          "Participant to  - / P2   ");
    EXPECT_EQ(Line(r, 2), "\t\tPosition Flag to  C/-   REQUESTED \t");
    EXPECT_EQ(r.lineCount, 3);
    // The entry ends with its notice: a second one shows no changed fields.
    EXPECT_FALSE(m_host.TradeModFlags(90001));
    // With the entry gone, the same message lists no items, and REQUESTED follows directly after
    // "Modification of".
    r = ModText(ModNotice(5446), HostTxOp::FormatTradeModNotice5446);
    EXPECT_EQ(Line(r, 1), "\t\tBUY/SELL Modification of REQUESTED \t");
    EXPECT_EQ(r.lineCount, 2);
}

TEST_F(TradeModNoticesTest, AcceptedAndDoneModifications) {
    Requested(0x01 | 0x40);
    TradeModMessage m = ModNotice(5447);
    // The quantity item comes from the message itself, 5 against 3, and needs no bit from
    // Requested().
    m.lNewQuantity = ToWire(int32_t(3));
    MessageRecord r = ModText(m, HostTxOp::FormatTradeModNotice5447);
    // Unlike 5446, this notice shows both sides of a changed item: the sell account C2 appears
    // although only the buy account was changed.
    EXPECT_EQ(Line(r, 0), "Trade MOD : " + kTradeNoticesDetails +
                              "Modification of Trade Qty to 3  Acc No to  C1 / C2   ");
    EXPECT_EQ(Line(r, 1), "\t\tBUY/SELL Cover/Uncover Flag to  V/U   REQUESTED \t");
    EXPECT_FALSE(m_host.TradeModFlags(90001));

    // Needed again because the 5447 notice has just ended the entry; without it the 5566 notice
    // would have no changed fields to list. The message is reused, so its new quantity is still 3.
    Requested(0x01 | 0x10);
    m.header.transCode = 5566;
    r = ModText(m, HostTxOp::FormatTradeModNotice5566);
    EXPECT_EQ(Line(r, 0), "Trade MOD : " + kTradeNoticesDetails +
                              " Trade qty modified to 3 Acc No to C1/C2   ");
    // Two items written: the third goes on after the side.
    EXPECT_EQ(Line(r, 1), "\t\tBUY/SELL Position Flag to C/O\t");
    EXPECT_EQ(r.lineCount, 2);
}

TEST_F(TradeModNoticesTest, EveryNoticeKeepsWithinItsFourLines) {
    // Long names, every field changed and every error: no line past its slot, no text past the
    // line count.
    static constexpr std::array<CodeText, 1> kLong{{{999, "An error text that is long enough to "
                                                          "fill most of a line of the message "
                                                          "area by itself, and then some more "
                                                          "words to reach past it."}}};
    // Gives 999 a text longer than a line, so this code now tests cutting off, where ErrorLines
    // used it as an unknown code.
    m_errors.Add(kLong);
    const std::vector<HostTxOp> trade{
        HostTxOp::FormatTradeCancelled,        HostTxOp::FormatTradeCxlRejected,
        HostTxOp::FormatTradeModified,         HostTxOp::FormatTradeModRejected,
        HostTxOp::FormatAuctionTradeCancelled, HostTxOp::FormatAuctionTradeCxlRejected,
        HostTxOp::FormatAuctionTradeModified,  HostTxOp::FormatAuctionTradeModRejected};
    // Matched to the operations above by index, so the two lists must be kept in step. The auction
    // operations use the same codes as the regular ones.
    const std::vector<int16_t> tradeCodes{2282, 2286, 2287, 2288, 2282, 2286, 2287, 2288};
    const auto check = [](const MessageRecord& r) {
        ASSERT_GE(r.lineCount, 1);
        ASSERT_LE(r.lineCount, MessageRecord::kLines);
        for (int i = 0; i < MessageRecord::kLines; ++i) {
            // A line that lost its terminator would run on into the next one, and its measured
            // length would then exceed the limit.
            EXPECT_LE(std::strlen(r.lines[i]), size_t(MessageRecord::kLineChars));
            if (i >= r.lineCount) {
                EXPECT_STREQ(r.lines[i], "");
            }
        }
    };
    for (size_t i = 0; i < trade.size(); ++i)
        for (const int16_t error : {int16_t(0), int16_t(16251), int16_t(16617), int16_t(999)}) {
            // Names the code and error of the failing pass; there are 32, eight operations with
            // four errors each.
            SCOPED_TRACE(testing::Message() << tradeCodes[i] << " error " << error);
            TradeMessage m = Notice(tradeCodes[i], error);
            m.lNewTradeQty = ToWire(int32_t(1234567));
            Put(m.cAccount, "ACCOUNT123");
            Put(m.cParticipant, "PARTICIPANT1");
            m.cOpenClose = 'C';
            m.cChangedBy = 'C';
            // Together with the full-width account and participant and the seven-digit quantity,
            // the long symbol and ten-digit strike make the details line and the item list as long
            // as this test can.
            PutContract(m.contract, "USDINRLONG", 0, 1234567890, "CE");
            check(Text(m, trade[i]));
        }
    const std::vector<std::pair<int16_t, HostTxOp>> notices{
        {5441, HostTxOp::FormatTradeCxlNotice5441},
        {5442, HostTxOp::FormatTradeCxlNotice5442},
        {5561, HostTxOp::FormatTradeCxlNotice5561},
        {5446, HostTxOp::FormatTradeModNotice5446},
        {5447, HostTxOp::FormatTradeModNotice5447},
        {5566, HostTxOp::FormatTradeModNotice5566},
        {5446, HostTxOp::FormatAuctionTradeModNotice5446},
        {5566, HostTxOp::FormatAuctionTradeModNotice5566}};
    for (const auto& [code, op] : notices) {
        SCOPED_TRACE(code);
        // Recorded afresh on each pass, since a modification notice ends the entry. All four bits
        // are set to get the longest list of items.
        Requested(0x01 | 0x08 | 0x10 | 0x40);
        TradeModMessage m = ModNotice(code);
        m.lNewQuantity = ToWire(int32_t(1234567));
        std::memcpy(m.cSymbol, "USDINRLONG", 10);
        m.lStrike = ToWire(int32_t(1234567890));
        std::memcpy(m.cOptionType, "CE", 2);
        std::memcpy(m.cBuyAccount, "ACCOUNT123", 10);
        std::memcpy(m.cSellAccount, "ACCOUNT456", 10);
        std::memcpy(m.cBuyParticipant, "PARTICIPANT1", 12);
        std::memcpy(m.cSellParticipant, "PARTICIPANT2", 12);
        check(ModText(m, op));
    }
}

} // namespace
