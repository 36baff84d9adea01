// Notices of trades cancelled or modified and of such requests rejected: the stored trade's
// chain, the traded totals, the lines with their items and error lines, and a long notice kept
// within the record's four lines.

#include "localdb/RecordTypes.h"
#include "protocol/Wire.h"
#include "responses/CodeTexts.h"
#include "tests/responses/ConfirmationFixture.h"

#include <array>

namespace {

constexpr int32_t kFill = 501;

class TradeNoticesTest : public ConfirmationFixture {
protected:
    void SetUp() override {
        ConfirmationFixture::SetUp();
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
        ASSERT_EQ(m_host.Format(HostTxOp::FormatTradeConfirmation, bytes, r, {}), 1);
    }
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
    MessageRecord Text(const TradeMessage& m, HostTxOp op) {
        MessageRecord r{};
        QByteArray bytes = Bytes(m);
        m_host.Format(op, bytes, r, {&m_errors, nullptr});
        return r;
    }
    double Bought() const {
        TokenTradeTotals t{0, 0};
        m_host.LookupTokenTotals(kToken, &t);
        return t.bought;
    }
    // Kind and latest flag of every record of the fill, in the order stored.
    static std::vector<std::pair<int, int>> Chain() {
        std::vector<std::pair<int, int>> chain;
        for (const OrderTradeRecord& r : All())
            if (r.lFillNumber == kFill) chain.emplace_back(r.iOrderTradeStatus, r.iLatestStatus);
        return chain;
    }
    static OrderTradeRecord Latest(int kind) {
        for (const OrderTradeRecord& r : All())
            if (r.lFillNumber == kFill && r.iOrderTradeStatus == kind) return r;
        return {};
    }

    CodeTexts m_errors;
};

using Links = std::vector<std::pair<int, int>>;

TEST_F(TradeNoticesTest, CancellationSupersedesTheTradeAndLowersTheTotals) {
    Trade();
    ASSERT_EQ(Bought(), 5);
    TradeMessage m = Notice(2282);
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

TEST_F(TradeNoticesTest, NoticeOfATradeNotStoredStoresNothing) {
    const MessageRecord r = Text(Notice(2282), HostTxOp::FormatTradeCancelled);
    EXPECT_TRUE(Chain().empty());
    EXPECT_EQ(Bought(), 0);
    EXPECT_EQ(Line(r, 1), "\t\tBUY  Trade Cancelled\t");
}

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
    EXPECT_EQ(Line(r, 2), "\t\tTrade Modified by Exchange\t");
    EXPECT_EQ(r.lineCount, 3);
}

TEST_F(TradeNoticesTest, ErrorLines) {
    struct Case {
        int16_t error;
        int lines;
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
    EXPECT_EQ(Line(r, 3), "\t\tTrade Modification with difference in quantities is received\t "
                          "Trade modification was requested for change to new volume 7  \t");
}

TEST_F(TradeNoticesTest, Rejections) {
    Trade(2);
    // A refused modification: the stored trade stays the trade, a kind-15 record is added.
    MessageRecord r = Text(Notice(2288, 16690, 2), HostTxOp::FormatTradeModRejected);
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
    EXPECT_EQ(Line(r, 1), "\t\tSELL  Trade CXL request rejected.  Trade already changed.\t");
    EXPECT_EQ(Line(r, 2), "\t\tTrade already changed.");

    EXPECT_EQ(Chain(), (Links{{11, 2}, {15, 0}, {15, 0}, {15, 0}, {16, 0}, {16, 0}}));
}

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

} // namespace
