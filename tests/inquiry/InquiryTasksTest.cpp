// The inquiry tasks: an answer from the local database or a request to the host, and the
// answer handed to the result window as the host's reply would come.

#include "inquiry/MbpInquiryTask.h"
#include "inquiry/MktInqTask.h"
#include "inquiry/SpreadInquiryTasks.h"
#include "localdb/AssetRecords.h"
#include "localdb/MarketInfoRecords.h"
#include "localdb/TmpOrdRecords.h"
#include "shell/WindowKinds.h"
#include "tests/inquiry/InquiryTestSupport.h"

#include <QtEndian>

namespace {

using namespace inqtest;

constexpr int kMbpKind = 1;
constexpr int kMktInqKind = 2;

class InquiryTasksTest : public InquiryFixture {
protected:
    // Stores two futures of the same symbol, which serve as the two legs of the spread tests, and
    // one asset. No market data is stored here, so a task asks the host unless the test itself
    // stores a picture first.
    void SetUp() override {
        InquiryFixture::SetUp();
        // The turn among busy windows is kept in the class, not in a task, and so outlives a test.
        // Without the reset the counts in the test of turns would depend on which tests ran before
        // it.
        CMbpInquiryTask::ResetWindowToggle();
        const int32_t jan = Expiry(2024, 1, 29);
        ContractRecord future = Contract(1001, "FUTCUR", "USDINR", jan);
        // Set to a value other than zero so that the market inquiry test can recognise it in the
        // answer's status.
        future.marketTypes[0].status = 2;
        Store(future);
        Store(Contract(1002, "FUTCUR", "USDINR", Expiry(2024, 2, 27)));
        // The market-by-price test expects this token and deal price back in the window's request
        // key.
        AssetRecord asset{};
        asset.token = 1;
        asset.dealPrice = 744000000;
        Store(ComRec::ASSET, asset);
    }

    // Token, symbol and expiry match the first contract stored in SetUp.
    static ContractCriteria Future() {
        return Criteria(1001, "FUTCUR", "USDINR", "29JAN2024", "-1", "XX");
    }
    // Gives each side of the book its own numbers: levels[0] comes back as the best buy and
    // levels[5] as the best sell. The same record goes through both update calls. A failed ASSERT
    // in here leaves only this helper, not the test that called it.
    static void StorePicture(int32_t token, int32_t ltp) {
        MktInfoRecord r{};
        r.token = token;
        r.bookType = 1;
        r.lastTradedPrice = ltp;
        r.closingPrice = 740000000;
        r.levels[0] = {300, 744500000, 2, 0};
        r.levels[5] = {400, 745500000, 3, 0};
        r.orders[0].values[0] = 55;
        ASSERT_EQ(Db().UpdateMktInfo(token, MktInfoBook::Key(1), &r, 1), 0);
        ASSERT_EQ(Db().UpdateMktInfoOnMBOUpdt(token, MktInfoBook::Key(1), &r), 0);
    }
    // Fills the values with 10 to 16 and then overwrites value[5], which held 15, with the
    // argument. With 16 the market inquiry is answered locally; with -1 the data counts as
    // incomplete and the task asks the host.
    static void StoreInquiryData(int32_t token, int32_t seventh) {
        TmpOrdValueRecord values{};
        values.token = token;
        for (int i = 0; i < 7; ++i)
            values.value[i] = 10 + i;
        values.value[5] = seventh;
        Store(ComRec::TMP_ORD_VALUE, values);
        Store(ComRec::YEAR_HIGH_LOW, YearHighLowRecord{token, 0, 800000000, 700000000});
    }
    static MbpReply ReplyOf(const Answer& a) {
        MbpReply r{};
        // The copy is bounded by the shorter of the two sizes, so a short answer leaves the rest
        // of the reply zero instead of reading past its end.
        std::memcpy(&r, a.data.constData(), std::min<size_t>(sizeof r, size_t(a.data.size())));
        return r;
    }
};

} // namespace

// Start returns 1 when the inquiry is under way, and `local` tells where the answer comes from: 1
// for the database, 0 for the host. It begins as -1 so that a value left unwritten shows.
TEST_F(InquiryTasksTest, MarketByPriceFromTheLocalDatabaseNeverAsksTheHost) {
    StorePicture(1001, 745000000);
    // Stands in as the interactive window before the start, so that an empty request list proves
    // that nothing was posted.
    RequestRecorder host;
    auto window = OpenWindow<MbpView>(true, kWndMBP);
    gApp.m_bAssetWindowMarker = 1; // as when opened from the asset window
    CMbpInquiryTask task;
    task.m_nInquiryKind = kMbpKind;
    int local = -1;
    ASSERT_EQ(task.Start(Future(), &local), 1);
    EXPECT_EQ(local, 1);
    // Answers are posted, not sent, so the window's list is filled only after this.
    Deliver();
    EXPECT_TRUE(host.requests.empty());
    EXPECT_EQ(gApp.m_bAssetWindowMarker, 0) << "cleared as the answer is shown";
    EXPECT_EQ(window->source, InquirySource::kLocal);
    EXPECT_EQ(window->token, 1001);
    EXPECT_EQ(window->bookType, 1);
    EXPECT_EQ(window->decimals, gHandler.GetTokenDecimals(1001));
    EXPECT_EQ(+window->assetKey.token, 1);
    EXPECT_EQ(+window->assetKey.bookType, 1);
    EXPECT_EQ(+window->assetKey.dealPrice, 744000000);
    EXPECT_STREQ(window->criteria.symbol, "USDINR");
    EXPECT_FALSE(window->calls.contains(QStringLiteral("clear")))
        << "a free window is used as it is";
    ASSERT_EQ(window->answers.size(), 1u);
    EXPECT_EQ(win::LOWORD(window->answers[0].wParam), 1);
    const MbpReply reply = ReplyOf(window->answers[0]);
    // The fields of a local reply compare without conversion, being in the machine's byte order.
    // The unary + passes gtest a copy, because a field of a packed structure cannot be bound to a
    // reference.
    EXPECT_EQ(+reply.header.transCode, 1021);
    EXPECT_EQ(+reply.header.errorCode, 0);
    EXPECT_EQ(+reply.token, 1001);
    EXPECT_EQ(+reply.lastTradedPrice, 745000000);
    EXPECT_EQ(+reply.levels[5].price, 745500000);
    EXPECT_EQ(task.ShowResult(), 0) << "shown once";
}

// Goes through three states of the link with nothing in the local database: logged off, logged on,
// and logged on without an interactive window. Only the second start succeeds.
TEST_F(InquiryTasksTest, MarketByPriceAsksTheHostOnlyWhenLoggedOn) {
    RequestRecorder host;
    auto window = OpenWindow<MbpView>(true, kWndMBP);
    {
        gApp.m_Sessions[kMarketCD].m_bLoggedOn = 0;
        CMbpInquiryTask task;
        int local = -1;
        EXPECT_EQ(task.Start(Future(), &local), 0);
        EXPECT_EQ(local, 0);
        // Logged on again for the rest of the test, which needs the request to go out.
        gApp.m_Sessions[kMarketCD].m_bLoggedOn = 1;
    }
    CMbpInquiryTask task;
    task.m_nInquiryKind = kMbpKind;
    int local = -1;
    ASSERT_EQ(task.Start(Future(), &local), 1);
    EXPECT_EQ(local, 0);
    Deliver();
    // One recorder spans both starts, so a count of one also shows that the start made while
    // logged off posted nothing.
    ASSERT_EQ(host.requests.size(), 1u);
    // fromRawData does not copy, so the task has to be alive here. Both sides are turned to hex to
    // make a mismatch readable.
    EXPECT_EQ(host.requests[0].toHex(),
              QByteArray::fromRawData(reinterpret_cast<const char*>(&task.m_SendBuffer),
                                      sizeof task.m_SendBuffer)
                  .toHex());
    EXPECT_TRUE(window->answers.empty());

    // The host's reply, as the criteria window hands it on.
    MbpReply reply{};
    reply.header.transCode = 1021;
    reply.token = 1001;
    reply.lastTradedPrice = 745250000;
    // The reply has to be taken before ShowResult, which has nothing to show for a host request
    // until then.
    task.TakeReply(QByteArrayView(reinterpret_cast<const char*>(&reply), sizeof reply));
    ASSERT_EQ(task.ShowResult(), 1);
    Deliver();
    EXPECT_EQ(window->source, InquirySource::kHost);
    ASSERT_EQ(window->answers.size(), 1u);
    EXPECT_EQ(+ReplyOf(window->answers[0]).lastTradedPrice, 745250000);

    // No link at all: the request cannot go and the start fails.
    gHandler.SetInteractiveWindow(kMarketCD, nullptr);
    CMbpInquiryTask unsent;
    EXPECT_EQ(unsent.Start(Future(), &local), 0);
}

// Neither window is free, so the three answers go to the first, the second and the first again:
// two answers and two clears for the first, one answer for the second.
TEST_F(InquiryTasksTest, BusyMarketByPriceWindowsTakeAnswersByTurns) {
    StorePicture(1001, 745000000);
    auto first = OpenWindow<MbpView>(false, kWndMBP);
    auto second = OpenWindow<MbpView>(false, kWndMBP);
    for (int i = 0; i < 3; ++i) {
        // Each task is gone before Deliver runs, so a posted answer must not depend on the task
        // that posted it.
        CMbpInquiryTask task;
        task.m_nInquiryKind = kMbpKind;
        int local = 0;
        ASSERT_EQ(task.Start(Future(), &local), 1);
    }
    Deliver();
    EXPECT_EQ(first->answers.size(), 2u);
    EXPECT_EQ(second->answers.size(), 1u);
    EXPECT_EQ(first->calls.count(QStringLiteral("clear")), 2) << "a busy window is cleared";

    // Without any market-by-price window the user is told.
    first.reset();
    second.reset();
    CMbpInquiryTask task;
    task.m_nInquiryKind = kMbpKind;
    int local = 0;
    // Still 1, although no window can take the answer: the message box is the only sign.
    EXPECT_EQ(task.Start(Future(), &local), 1);
    EXPECT_EQ(BoxTexts(), std::vector<QString>{QStringLiteral("Can not display more tasks")});
}

TEST_F(InquiryTasksTest, MarketInquiryFromTheLocalDatabase) {
    StorePicture(1001, 745000000);
    StoreInquiryData(1001, 16);
    RequestRecorder host;
    auto window = OpenWindow<MktInqView>(true);
    ContractCriteria c = Future();
    // 0.29 has no exact binary form, and 0.29 * 100 in doubles falls just below 29, so cutting it
    // off would store 28. The check for 29 below catches that; "12.5" must likewise become 1250.
    std::strcpy(c.interest, "0.29");
    std::strcpy(c.dividend, "12.5");
    CMktInqTask task;
    task.m_nInquiryKind = kMktInqKind;
    int local = -1;
    ASSERT_EQ(task.Start(c, &local), 1);
    EXPECT_EQ(local, 1);
    Deliver();
    EXPECT_TRUE(host.requests.empty());

    // The interest and dividend are kept in hundredths, exactly.
    DivIrateRecord rates{};
    ASSERT_EQ(Db().GetDivIrate(1001, &rates, 1), 0);
    EXPECT_EQ(rates.interestRate, 29);
    EXPECT_EQ(rates.dividendYield, 1250);

    EXPECT_EQ(window->source, InquirySource::kLocal);
    EXPECT_TRUE(window->calls.contains(QStringLiteral("title")));
    ASSERT_EQ(window->answers.size(), 1u);
    const auto* r = reinterpret_cast<const MktInqRecord*>(window->answers[0].data.constData());
    // Asserted before any field is read through the cast pointer, so a short answer ends the test
    // instead of being read past its end.
    ASSERT_EQ(window->answers[0].data.size(), 144);
    EXPECT_EQ(+r->header.transCode, 0) << "the header of a local answer is zero";
    EXPECT_EQ(+r->token, 1001);
    EXPECT_EQ(+r->status, 2);
    EXPECT_EQ(+r->lastTradedPrice, 745000000);
    EXPECT_EQ(+r->closingPrice, 740000000);
    // The record mixes byte orders: the best prices, quantities and trader are big-endian, while
    // the token, status, last price and closing price above compare as they stand. The numbers
    // come from levels[0], levels[5] and orders[0] of the stored picture.
    EXPECT_EQ(qFromBigEndian(r->bestBuyPrice), 744500000);
    EXPECT_EQ(qFromBigEndian(r->bestSellQuantity), 400);
    EXPECT_EQ(qFromBigEndian(r->bestBuyTrader), 55);
    EXPECT_EQ(+r->values[0], 10);
    // This is value[5], the one set through StoreInquiryData's argument, and not the 15 the loop
    // would have left.
    EXPECT_EQ(+r->values[5], 16);
}

TEST_F(InquiryTasksTest, MarketInquiryAsksTheHostAndSaysWhenItCouldNot) {
    RequestRecorder host;
    auto window = OpenWindow<MktInqView>(true);
    StorePicture(1001, 745000000);
    StoreInquiryData(1001, -1); // local data without the seventh value

    CMktInqTask task;
    int local = -1;
    ASSERT_EQ(task.Start(Future(), &local), 1);
    EXPECT_EQ(local, 0);
    Deliver();
    ASSERT_EQ(host.requests.size(), 1u);
    // Built by the same function from the same criteria, so this checks that the task posts the
    // request unaltered. It does not check the layout itself.
    const MktInqRequest expected = InquiryRequests::MarketInquiry(Future());
    EXPECT_EQ(host.requests[0],
              QByteArray(reinterpret_cast<const char*>(&expected), sizeof expected));
    EXPECT_TRUE(window->answers.empty());

    // A request that cannot be posted leaves no window waiting for an answer.
    gHandler.SetInteractiveWindow(kMarketCD, nullptr);
    CMktInqTask unsent;
    EXPECT_EQ(unsent.Start(Future(), &local), 0);
    // Nor one that cannot be stored: a third decimal of interest.
    ContractCriteria bad = Future();
    // 0.291 would be 29.1 hundredths, which the whole-number rate record cannot hold.
    std::strcpy(bad.interest, "0.291");
    CMktInqTask refused;
    EXPECT_EQ(refused.Start(bad, &local), 0);
}

// Takes one pair of legs through four cases in turn: no window, a request to the host, a local
// answer, and a request that cannot be sent. The window and the stored data carry over from case
// to case, so the order matters.
TEST_F(InquiryTasksTest, SpreadMarketByPriceLocalOrRequested) {
    const ContractCriteria legs[2] = {Future(),
                                      Criteria(1002, "FUTCUR", "USDINR", "27FEB2024", "-1", "XX")};
    RequestRecorder host;
    CSpdMbpTask none;
    int16_t result = 5;
    EXPECT_EQ(none.StartSpread(legs, sizeof legs, &result), 0);
    EXPECT_EQ(BoxTexts(),
              std::vector<QString>{QStringLiteral("No more spread MBP tasks can be started.")});

    // Registered as busy, yet the spread task uses it, clearing it before it is opened.
    auto window = OpenWindow<SpdMbpView>(false);
    CSpdMbpTask asked;
    ASSERT_EQ(asked.StartSpread(legs, sizeof legs, &result), 1);
    EXPECT_EQ(result, CSpdMbpTask::kRequested);
    Deliver();
    // The message is already there while the request is on its way, since the local database had
    // nothing for the pair.
    EXPECT_EQ(window->status, QStringLiteral("No spread MBP found for this combination"));
    EXPECT_EQ(+window->legs[1].token, 1002);
    EXPECT_EQ(window->calls, QStringList({QStringLiteral("clear"), QStringLiteral("open")}));
    ASSERT_EQ(host.requests.size(), 1u);
    SpreadMbpRequest expected{};
    ASSERT_TRUE(InquiryRequests::SpreadMarketByPrice(legs, 7, &expected));
    EXPECT_EQ(host.requests[0],
              QByteArray(reinterpret_cast<const char*>(&expected), sizeof expected));

    SpreadMbpView stored{};
    stored.leg1Token = 1001;
    stored.leg2Token = 1002;
    stored.buy[0].priceDifference = 2500;
    ASSERT_EQ(Db().UpdateSpdMktInfo(1001, 1002, &stored), 0);
    CSpdMbpTask local;
    ASSERT_EQ(local.StartSpread(legs, sizeof legs, &result), 1);
    EXPECT_EQ(result, CSpdMbpTask::kShown);
    Deliver();
    // The view starts with the status "unset", so an empty text proves that the task set it.
    EXPECT_EQ(window->status, QString());
    EXPECT_EQ(+window->view.buy[0].priceDifference, 2500);
    EXPECT_EQ(host.requests.size(), 1u) << "a local answer sends nothing";

    stored.leg1Token = 1002; // now stored the other way round
    stored.leg2Token = 1001;
    // After this update a start with legs 1001 and 1002 no longer gets a local answer and falls
    // back to a request. The order of the tokens is part of the key.
    ASSERT_EQ(Db().UpdateSpdMktInfo(1002, 1001, &stored), 0);
    gHandler.SetInteractiveWindow(kMarketCD, nullptr);
    CSpdMbpTask unsent;
    // Unlike the single-contract tasks, a spread start returns 1 even when its request could not
    // be posted. Only `result` tells that case apart.
    ASSERT_EQ(unsent.StartSpread(legs, sizeof legs, &result), 1);
    EXPECT_EQ(result, CSpdMbpTask::kNotRequested);
}

// The task only prepares and opens its window: the legs are set, the status is left empty and the
// open message is posted. Without a registered window the start returns 0 and the user is told.
TEST_F(InquiryTasksTest, SpreadOutstandingOrdersOpenTheirWindow) {
    const ContractCriteria legs[2] = {Future(),
                                      Criteria(1002, "FUTCUR", "USDINR", "27FEB2024", "-1", "XX")};
    int16_t result = 0;
    CSpdOrdersTask none;
    EXPECT_EQ(none.StartSpread(legs, sizeof legs, &result), 0);
    EXPECT_EQ(BoxTexts(), std::vector<QString>{QStringLiteral(
                              "No more spread outstanding order tasks can be started.")});

    auto window = OpenWindow<SpdOrdersView>(true);
    CSpdOrdersTask task;
    ASSERT_EQ(task.StartSpread(legs, sizeof legs, &result), 1);
    EXPECT_EQ(result, 1);
    // The legs are set directly on the window, but the "open" call is recorded only when the
    // posted message arrives.
    Deliver();
    EXPECT_EQ(+window->legs[0].token, 1001);
    EXPECT_EQ(window->status, QString());
    EXPECT_EQ(window->calls, QStringList{QStringLiteral("open")});
}
