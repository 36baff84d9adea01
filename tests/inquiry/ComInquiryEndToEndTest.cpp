// The common inquiry window against the exchange simulator: criteria typed as a user would,
// the requests at the host, and the answers in their result windows.

#include "controls/GEdit.h"
#include "inquiry/ComInquiryWnd.h"
#include "inquiry/MbpInquiryTask.h"
#include "shell/WindowKinds.h"
#include "tests/inquiry/InquiryTestSupport.h"
#include "tests/shell/SimulatorLink.h"

#include <QtEndian>

namespace {

using namespace inqtest;
using W = CComInquiryWnd;

// Sends typed inquiries from the criteria window to an exchange simulator and checks both ends:
// the requests the host recorded and the answers that arrived in the result windows. A test first
// stores instruments and contracts, so that typed names resolve to tokens, then connects the link
// with a reply script and opens the windows. Each inquiry follows the same order: show a kind,
// type the criteria, submit, and pump events until the answer lands. The simulator's request list
// grows over the whole test, so it is checked at the end, in the order of submission.
class ComInquiryEndToEndTest : public InquiryFixture {
protected:
    void TearDown() override {
        // The link goes down first, while the state the base fixture set up still exists.
        m_host.Close();
        InquiryFixture::TearDown();
    }

    SimulatorLink m_host;
};

// Reads the four bytes at offset 40, high byte first, so 00 00 03 E9 gives 1001. The message must
// hold at least 44 bytes. It is used here on requests 1020 and 1000 only.
int32_t TokenOf(const SimRequest& r) {
    int32_t v;
    std::memcpy(&v, r.message.constData() + 40, sizeof v);
    return qFromBigEndian(v);
}

} // namespace

TEST_F(ComInquiryEndToEndTest, TypedInquiriesReachTheHostAndTheirAnswersTheirWindows) {
    Store(Instrument(201, "FUTCUR"));
    Store(Instrument(202, "FUTIRT"));
    Store(Contract(1001, "FUTCUR", "USDINR", Expiry(2024, 1, 29)));
    Store(Contract(1002, "FUTCUR", "USDINR", Expiry(2024, 2, 27)));
    Store(Contract(1004, "FUTIRT", "TBILL", Expiry(2024, 1, 29)));
    CMbpInquiryTask::ResetWindowToggle();

    m_host.Connect("inquiry-replies.txt");

    // Both views are of one class and both their inquiries go out as request 1020; only the window
    // kind given here decides which of them gets an answer.
    auto mbp = OpenWindow<MbpView>(true, kWndMBP);
    auto bill = OpenWindow<MbpView>(true, kWnd91TBillMBP);
    auto inquiry = OpenWindow<MktInqView>(true);
    auto spread = OpenWindow<SpdMbpView>(true);
    auto window = OpenWindow<W>(false);

    auto type = [&](int field, const char* text) {
        window->Field(field)->setText(QString::fromLatin1(text));
    };
    // Market by price.
    ASSERT_EQ(window->ShowView(W::kMarketByPrice, nullptr), 1);
    // The instrument is not typed: the kind presets FUTCUR, which with this symbol and expiry
    // resolves to token 1001.
    type(W::kSymbolField, "USDINR");
    type(W::kExpiryField, "29JAN2024");
    ASSERT_EQ(window->Submit(), 1);
    // The reply reaches the window by the routing and then as the criteria window's answer.
    ASSERT_TRUE(wintest::PumpUntil([&] { return !window->IsWaiting() && mbp->answers.size() == 2; },
                                   10000));
    EXPECT_EQ(mbp->answers[1].Code(), 1021);
    EXPECT_EQ(mbp->token, 1001);

    // Market inquiry.
    ASSERT_EQ(window->ShowView(W::kMarketInquiry, nullptr), 1);
    type(W::kSymbolField, "USDINR");
    type(W::kExpiryField, "29JAN2024");
    ASSERT_EQ(window->Submit(), 1);
    ASSERT_TRUE(wintest::PumpUntil(
        [&] { return !window->IsWaiting() && inquiry->answers.size() == 1; }, 10000));
    // A reply's code is its request's plus one, so this 1001 answers request 1000. It is not the
    // contract token 1001.
    EXPECT_EQ(inquiry->answers[0].Code(), 1001);

    // Spread market by price.
    ASSERT_EQ(window->ShowView(W::kSpreadMarketByPrice, nullptr), 1);
    type(W::kSymbolField, "USDINR");
    type(W::kExpiryField, "29JAN2024");
    type(W::kLeg2SymbolField, "USDINR");
    type(W::kLeg2ExpiryField, "27FEB2024");
    ASSERT_EQ(window->Submit(), 1);
    ASSERT_TRUE(wintest::PumpUntil([&] { return spread->answers.size() == 1; }, 10000));
    EXPECT_EQ(spread->answers[0].Code(), 1023);

    // Treasury-bill market by price.
    ASSERT_EQ(window->ShowView(W::kTreasuryBillMbp, nullptr), 1);
    EXPECT_EQ(window->FieldText(W::kInstrumentField), "") << "no preset of its own";
    // This kind leaves the instrument blank, so it has to be picked before the symbol and expiry
    // can name contract 1004.
    window->Field(W::kInstrumentField)->SelectListItem(QStringLiteral("FUTIRT"), 0, 0);
    type(W::kSymbolField, "TBILL");
    type(W::kExpiryField, "29JAN2024");
    ASSERT_EQ(window->Submit(), 1);
    ASSERT_TRUE(wintest::PumpUntil(
        [&] { return !window->IsWaiting() && bill->answers.size() == 1; }, 10000));
    EXPECT_EQ(bill->token, 1004);

    const QList<SimRequest>& got = m_host.sim.Requests();
    // Four submissions, four requests: the market-by-price answer that was delivered twice was
    // asked for once.
    ASSERT_EQ(got.size(), 4);
    EXPECT_EQ(got[0].code, 1020);
    EXPECT_EQ(TokenOf(got[0]), 1001);
    EXPECT_EQ(got[1].code, 1000);
    EXPECT_EQ(TokenOf(got[1]), 1001);
    EXPECT_EQ(got[2].code, 1022);
    EXPECT_EQ(got[3].code, 1020);
    EXPECT_EQ(TokenOf(got[3]), 1004);
    EXPECT_TRUE(m_host.sim.Mismatches().isEmpty())
        << m_host.sim.Mismatches().join('\n').toStdString();

    // Without the currency-derivatives logon a spread inquiry is refused.
    gApp.m_Sessions[kMarketCD].m_bLoggedOn = 0;
    // The refusal comes from ShowView itself, before criteria can be typed, and as a message box
    // instead of a status line.
    EXPECT_EQ(window->ShowView(W::kSpreadMarketByPrice, nullptr), 0);
    ASSERT_FALSE(BoxTexts().empty());
    EXPECT_EQ(BoxTexts().back(), "Request Failed.     Please Log Into CD Market For this Enquiry.");
}

TEST_F(ComInquiryEndToEndTest, ARefusalShowsItsTextAndGivesTheCriteriaBack) {
    Store(Instrument(201, "FUTCUR"));
    Store(Contract(1001, "FUTCUR", "USDINR", Expiry(2024, 1, 29)));
    m_host.Connect("inquiry-rejection.txt");
    auto mbp = OpenWindow<MbpView>(true, kWndMBP);
    auto window = OpenWindow<W>(false);

    ASSERT_EQ(window->ShowView(W::kMarketByPrice, nullptr), 1);
    window->Field(W::kSymbolField)->setText(QStringLiteral("USDINR"));
    window->Field(W::kExpiryField)->setText(QStringLiteral("29JAN2024"));
    ASSERT_EQ(window->Submit(), 1);
    // Submit locks the criteria before it returns; no event has been pumped yet.
    EXPECT_FALSE(window->Field(W::kExpiryField)->isEnabled()) << "while the host answers";
    // The refusal ends the wait too, so the end of the wait is the signal here, not an answer in
    // the result window.
    ASSERT_TRUE(wintest::PumpUntil([&] { return !window->IsWaiting(); }, 10000));
    EXPECT_EQ(window->StatusText(), "Contract is suspended.");
    EXPECT_TRUE(window->Field(W::kExpiryField)->isEnabled());
    EXPECT_EQ(window->FieldText(W::kSymbolField), "USDINR") << "the criteria stay for a retry";
}
