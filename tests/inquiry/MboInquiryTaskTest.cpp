// The market-by-order inquiry task: the local answer or request 1010, and the result handed to
// the market-by-order window.

#include "inquiry/MboInquiryTask.h"
#include "localdb/MarketInfoRecords.h"
#include "protocol/Wire.h"
#include "shell/AppData.h"
#include "shell/WindowKinds.h"
#include "tests/inquiry/InquiryTestSupport.h"

namespace {

using namespace inqtest;

// Stands in for the market-by-order window and keeps what the task hands it. The fields set to -1
// start at a value the tests never expect, so a setter that was not called shows up as a failed
// comparison.
class MboView : public RecordingView, public CMboResultView {
public:
    MboView() : RecordingView(kWndMBO) {}
    void SetToken(int32_t t) override { token = t; }
    void InitBookType(int16_t b) override { bookType = b; }
    void InitAuctionNumber(int16_t a) override { auction = a; }
    void SetContract(ContractCriteria c, int h) override {
        criteria = c;
        hostOrder = h;
    }
    void ShowCaptionTime() override { calls << QStringLiteral("time"); }
    void SetPriceDecimals(int d) override { decimals = d; }
    int32_t token = 0;
    int16_t bookType = -1, auction = -1;
    ContractCriteria criteria{};
    int hostOrder = -1;
    int decimals = -1;
};

class MboInquiryTaskTest : public InquiryFixture {
protected:
    void SetUp() override {
        InquiryFixture::SetUp();
        Store(Contract(1001, "FUTCUR", "USDINR", Expiry(2024, 1, 29)));
        // A picture of each book, as the market-by-order broadcast leaves it.
        for (const int16_t book : {int16_t(1), int16_t(7)}) {
            MktInfoRecord r{};
            r.token = 1001;
            r.bookType = book;
            // Only book 7 carries an auction number, and the number is part of the key the picture
            // is stored under. An inquiry therefore has to name auction 12 to find it.
            r.auctionNumber = book == 7 ? 12 : 0;
            r.auctionStatus = 'C';
            r.initiatorSide = 'B';
            r.lastTradedPrice = 745000000;
            r.orders[0].values[0] = 55;
            r.orders[0].values[1] = 100;
            // The record keeps a total as two 32-bit halves of a double, the high half first.
            // 600.0 has the bits 0x4082C00000000000, so the halves are 0x4082C000 and 0. Only the
            // first total is filled, which the answer shows as the buy quantity.
            const double total = 600;
            uint64_t bits = 0;
            std::memcpy(&bits, &total, sizeof bits);
            const int32_t halves[2] = {int32_t(bits >> 32), int32_t(bits)};
            std::memcpy(r.totals, halves, sizeof halves);
            ASSERT_EQ(
                Db().UpdateMktInfoOnMBOUpdt(1001, MktInfoBook::Key(book, r.auctionNumber), &r), 0);
        }
        // With this flag set, the regular book goes to the host although a picture of it is stored
        // above. The flag is global, so TearDown clears it for the tests that follow.
        gApp.m_bCMOnlyMbp.store(1);
    }
    void TearDown() override {
        gApp.m_bCMOnlyMbp.store(0);
        InquiryFixture::TearDown();
    }
    static ContractCriteria Of(const char* book, const char* auction = "") {
        ContractCriteria c = Criteria(1001, "FUTCUR", "USDINR", "29JAN2024", "-1", "XX", book);
        std::strcpy(c.auctionNo, auction);
        return c;
    }
};

TEST_F(MboInquiryTaskTest, TheAuctionBookAnswersLocallyAndARegularOneAsksTheHost) {
    RequestRecorder host;
    auto window = OpenWindow<MboView>(true);
    {
        // The inner block ends this task before the second inquiry starts with one of its own.
        CMboInquiryTask task;
        int local = -1;
        ASSERT_EQ(task.Start(Of("Auction", "12"), &local), 1);
        EXPECT_EQ(local, 1);
        // The result arrives through posted messages, so the window is checked only after they are
        // delivered.
        Deliver();
        EXPECT_TRUE(host.requests.empty());
        EXPECT_EQ(window->hostOrder, 0);
        EXPECT_EQ(window->token, 1001);
        EXPECT_EQ(window->bookType, 7);
        EXPECT_EQ(window->auction, 12);
        EXPECT_TRUE(window->calls.contains(QStringLiteral("time")));
        ASSERT_EQ(window->answers.size(), 1u);
        MboRecord r{};
        std::memcpy(&r, window->answers[0].data.constData(), sizeof r);
        EXPECT_EQ(window->answers[0].data.size(), 302);
        // The unary plus passes a copy of the value, because EXPECT_EQ would otherwise bind a
        // reference to a member inside the record.
        EXPECT_EQ(+r.header.transCode, 1011);
        EXPECT_EQ(+r.lastTradedPrice, 745000000); // the summary in local order
        // The stored letters come back as numbers: status 'C' as 3 and, below, initiator 'B' as 1.
        EXPECT_EQ(+r.auctionStatus, 3);
        EXPECT_EQ(+r.initiatorSide, 1);
        EXPECT_EQ(+r.totalBuyQuantity, 600);
        // The orders in wire order, as the host sent them.
        const auto* entry = reinterpret_cast<const uint8_t*>(&r.orders[0]);
        EXPECT_EQ(Wire::GetU32(entry), 55u);
        EXPECT_EQ(Wire::GetU32(entry + 4), 100u);
    }

    // The regular book after only-by-price broadcasts: its stored orders may be stale.
    gApp.m_WindowKinds.SetFree(kWndMBO, 0, true);
    CMboInquiryTask task;
    int local = -1;
    ASSERT_EQ(task.Start(Of("Regular Lot"), &local), 1);
    EXPECT_EQ(local, 0);
    Deliver();
    ASSERT_EQ(host.requests.size(), 1u);
    // The header in local order (the link converts it), "US", code 1010, length 48; the body
    // in wire order: token 1001, book type 1, auction 0.
    EXPECT_EQ(host.requests[0].toHex().toStdString(),
              "00000000000000005553f203000000000000000000000000000000000000000000000000000030000000"
              "03e900010000");
    // Still the one local answer: sending a request puts nothing in the window.
    EXPECT_EQ(window->answers.size(), 1u);
}

TEST_F(MboInquiryTaskTest, AWindowInUseTakesNoSecondResult) {
    auto window = OpenWindow<MboView>(false);
    CMboInquiryTask task;
    int local = -1;
    // Start reports 1 even here; the refusal shows only in the message box and the missing answer.
    ASSERT_EQ(task.Start(Of("Auction", "12"), &local), 1);
    EXPECT_EQ(BoxTexts(), std::vector<QString>{QStringLiteral("Can not display more tasks")});
    // Delivering first makes sure that a result posted in spite of the refusal would be caught.
    Deliver();
    EXPECT_TRUE(window->answers.empty());
}

} // namespace
