// The trade query engine: its checks, the choice between the local database and the host, the
// 1060 and 1140 requests, and the local pages, totals and contract moves over stored trades.

#include "inquiry/TradeQuery.h"
#include "localdb/LocalDB.h"
#include "localdb/MarketInfoRecords.h"
#include "localdb/OrderTradeRecords.h"
#include "services/ExchangeTime.h"
#include "tests/inquiry/InquiryTestSupport.h"

#include <QtEndian>

#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace inqtest;

// The same slot is used to store the trades, to open transactions and to walk the records in the
// recount. The literal 1 passed to Start names it too, so changing one means changing both.
constexpr int16_t kTradeQuerySlot = 1;
// Token of the USDINR future. The EURINR future and the USDINR option take the next two numbers,
// 5002 and 5003, so the tests reach the option as kTradeQueryToken + 2.
constexpr int32_t kTradeQueryToken = 5001;

// Gives each test a dealer of branch 3 with both routing words at zero, five stored contracts, a
// recorder for outgoing requests and criteria for the USDINR future. Tests change the session or
// m_contract first and then call Start, which reads both.
class TradeQueryTest : public InquiryFixture {
protected:
    void SetUp() override {
        InquiryFixture::SetUp();
        CMarketSession& s = gApp.m_Sessions[kMarketCD];
        s.m_nUserType = kUserDealer;
        s.m_nBranch = 3;
        s.m_nHostInquiry = 0;
        s.m_nInquiryScope = 0;
        // While the recorder lives, requests can be posted and are kept for comparison. A test
        // that resets it gets the failed-post path instead, error 61722.
        m_recorder = std::make_unique<RequestRecorder>();
        Store(Contract(kTradeQueryToken, "FUTCUR", "USDINR", Expiry(2022, 1, 27)));
        Store(Contract(kTradeQueryToken + 1, "FUTCUR", "EURINR", Expiry(2022, 1, 27)));
        Store(Contract(kTradeQueryToken + 2, "OPTCUR", "USDINR", Expiry(2022, 1, 27), 20100000,
                       "CE"));
        // Stored with a token below those of the currency contracts, and looked up successfully,
        // so that the refusal of an underlying (10061) can be told from that of an absent contract
        // (10060).
        Store(Contract(900, "FUTIRD", "GS2030", Expiry(2022, 1, 27)));
        ContractRecord share = Contract(77, "EQ", "ACME", -1);
        SetFieldText(share.series, "EQ");
        Store(share);
        // The texts must name the first contract stored above: 27JAN2022 is Expiry(2022, 1, 27),
        // and a future has strike -1 and option type XX. A mismatch in one of them would end Start
        // with 10060.
        m_contract = Criteria(kTradeQueryToken, "FUTCUR", "USDINR", "27JAN2022", "-1", "XX");
    }
    // The session and the exchange clock are global and outlive the test, so they are put back
    // here; a clock left at a fixed time would change the time checks of whatever runs next. The
    // steps undo SetUp in reverse, with the base class last.
    void TearDown() override {
        m_recorder.reset();
        CMarketSession& s = gApp.m_Sessions[kMarketCD];
        s.m_nUserType = 0;
        s.m_nBranch = 0;
        s.m_nHostInquiry = 0;
        s.m_nInquiryScope = 0;
        ExchangeTime::SetClock({});
        InquiryFixture::TearDown();
    }

    // A trade of the user (7, branch 3, member "M0001") on the USDINR future.
    static OrderTradeRecord Trade(int32_t number, int32_t time, int16_t side = 1,
                                  const char* symbol = "USDINR") {
        // Zero-initialised so that fields not set below compare equal between trades. The contract
        // fields repeat those of the stored future, because a trade belongs to an inquiry by its
        // contract's fields, not by a token.
        OrderTradeRecord r{};
        r.iOrderTradeStatus = OrderKind::kTrade;
        r.iLatestStatus = LatestStatus::kTrade;
        r.dOrderNumber = 100000 + number;
        SetFieldText(r.cInstrumentName, "FUTCUR");
        SetFieldText(r.cSymbol, symbol);
        SetFieldText(r.cSeries, "XX");
        r.lExpiryDate = Expiry(2022, 1, 27);
        r.lStrikePrice = -1;
        SetFieldText(r.cOptionType, "XX");
        r.iBuySell = side;
        r.iMarketType = 1;
        r.iBookType = 1;
        SetFieldText(r.cBrokerId, "M0001");
        SetFieldText(r.cAccountNumber, "ACC1");
        r.iTraderNum = 7;
        r.iUsrBranchNo = 3;
        r.cOpenClose = 'O';
        r.cCoverUncover = 'V';
        // The fill number is what Page() reports, so the lists of numbers in the tests are these.
        // Within a side the tests give rising times to rising numbers, which makes the expected
        // page order easy to read.
        r.lFillNumber = number;
        r.lActivityTime = time;
        r.lFillQty = 10;
        // Prices are integers scaled by ten million: 745000000 * 1e-7 = 74.5, the average the
        // totals are expected to show.
        r.lFillPrice = 745000000;
        return r;
    }
    static void StoreTrades(std::initializer_list<OrderTradeRecord> trades) {
        for (const OrderTradeRecord& t : trades)
            Store(IdvRec::ORDER_TRADE, t, kTradeQuerySlot);
    }

    // The criteria hold a pointer to m_contract, not a copy. Changes a test makes to m_contract
    // after this call still reach Start, and the query writes the contract it moves to back into
    // the same object.
    TradeQueryCriteria Criteria_(const char* account = "ALL") {
        TradeQueryCriteria c{};
        c.contract = &m_contract;
        std::strcpy(c.tradingMemberId, "M0001");
        std::strcpy(c.branchId, "3");
        std::strcpy(c.userId, "7");
        // Copied without a terminator because an account may fill its whole field, as the ten
        // characters of "ALL CLIENT" do. Shorter texts end at the zeros left by the
        // initialisation.
        std::memcpy(c.account, account, std::min<size_t>(strlen(account), sizeof c.account));
        c.position = 'A';
        c.cover = 'A';
        return c;
    }
    // Lists the trade numbers in row order and skips rows not in use, so a short page gives a
    // short list and an empty page an empty one.
    static std::vector<int32_t> Page(const CTradeQuery& q) {
        std::vector<int32_t> out;
        for (const TradeRow& r : q.m_Rows)
            if (r.inUse) out.push_back(int32_t{r.tradeNumber});
        return out;
    }
    std::vector<int16_t> RequestCodes() const {
        std::vector<int16_t> out;
        for (const QByteArray& r : m_recorder->requests) {
            int16_t code = 0;
            // The code sits at byte 10 of the header, least significant byte first, as Request()
            // writes it. Copying the two bytes avoids a misaligned read from the buffer.
            std::memcpy(&code, r.constData() + 10, 2);
            out.push_back(code);
        }
        return out;
    }

    // The exchange's clock at a host time.
    static void SetNow(qint64 hostTime) {
        // Host times count seconds from their own epoch; adding kHostEpochUnix gives Unix seconds,
        // and the factor 1000 gives the milliseconds the clock returns. The time is captured by
        // value, since the clock is called after this function has returned.
        ExchangeTime::SetClock(
            [hostTime] { return (hostTime + ExchangeTime::kHostEpochUnix) * 1000; });
    }

    ContractCriteria m_contract{};
    std::unique_ptr<RequestRecorder> m_recorder;
};

TEST_F(TradeQueryTest, StartRefusesCriteriaItCannotAnswer) {
    // Rounds down to a whole minute. 1200000000 is already a multiple of 60, so the value stays,
    // and the clock below stands 30 seconds into that minute.
    const int32_t minute = 1200000000 / 60 * 60;
    SetNow(minute + 30);
    struct Row {
        const char* name;
        bool cash;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        // Each one spoils a single aspect of criteria that would otherwise pass.
        void (*change)(TradeQueryCriteria&, ContractCriteria&, CMarketSession&);
        int32_t error;
    };
    const Row rows[] = {
        {"a start without an end", false, [](auto& c, auto&, auto&) { c.startTime = 1000; }, 65271},
        {"a start after the current minute", false,
         [](auto& c, auto&, auto&) {
             // One minute past the current one: 1200000060 against a clock at 1200000030. The end
             // is set later still, so the order of the two times is not what gets refused.
             c.startTime = 1200000000 / 60 * 60 + 60;
             c.endTime = c.startTime + 60;
         },
         65278},
        {"a start after the end", false,
         [](auto& c, auto&, auto&) {
             // Both times lie far before the clock, so only their order can be the reason for the
             // refusal.
             c.startTime = 2000;
             c.endTime = 1000;
         },
         65095},
        {"an end without a start", false, [](auto& c, auto&, auto&) { c.endTime = 1000; }, 65289},
        {"no account", false, [](auto& c, auto&, auto&) { std::memset(c.account, 0, 10); }, 65099},
        {"a contract not stored", false,
         [](auto&, auto& k, auto&) { std::strcpy(k.expiry, "28JAN2022"); }, 10060},
        {"an underlying's token", false,
         [](auto&, auto& k, auto&) {
             // GS2030 with the same expiry is stored under token 900, so the lookup succeeds and
             // the refusal comes from the kind of contract found.
             std::strcpy(k.instrumentName, "FUTIRD");
             std::strcpy(k.symbol, "GS2030");
         },
         10061},
        {"all contracts while the host answers", false,
         [](auto&, auto& k, auto& s) {
             // SYMBOL and DDMMMYYYY are the texts that stand for no choice and so ask for all
             // contracts. The non-zero word sends the inquiry to the host, which is not asked over
             // all contracts.
             std::strcpy(k.symbol, "SYMBOL");
             std::strcpy(k.expiry, "DDMMMYYYY");
             s.m_nHostInquiry = 3;
             s.m_nInquiryScope = 0;
         },
         61231},
        {"the cash market's contracts of another user", true,
         [](auto& c, auto& k, auto&) {
             std::strcpy(c.userId, "8");
             std::strcpy(k.symbol, "SYMBOL");
         },
         57603},
        {"an auction without its number", true,
         [](auto&, auto& k, auto&) {
             // The share itself is stored as token 77 with series EQ, so what remains to be
             // refused is market type A with an empty auction number. The cash request test fills
             // in the number and gets its request out.
             k = Criteria(77, "EQ", "ACME", "", "-1", "XX");
             std::strcpy(k.series, "EQ");
             k.marketType[0] = 'A';
         },
         10023},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row alters the shared contract and possibly the session, so both are rebuilt before
        // the next change. Without that, the host word 3 set by one row would leak into the rows
        // after it.
        m_contract = Criteria(kTradeQueryToken, "FUTCUR", "USDINR", "27JAN2022", "-1", "XX");
        TradeQueryCriteria c = Criteria_();
        CMarketSession& s = gApp.m_Sessions[kMarketCD];
        s.m_nHostInquiry = 0;
        row.change(c, m_contract, s);
        std::unique_ptr<CTradeQuery> q;
        if (row.cash)
            q = std::make_unique<CCMTradeQuery>();
        else
            q = std::make_unique<CFOTradeQuery>();
        // A refusal shows in two ways: Start returns 0, and ErrorId tells which check failed.
        EXPECT_EQ(q->Start(c, 1), 0);
        EXPECT_EQ(q->ErrorId, row.error);
    }
    EXPECT_TRUE(m_recorder->requests.empty() ||
                RequestCodes() == std::vector<int16_t>(m_recorder->requests.size(), 1140));

    // A start at the current exchange minute passes whatever the machine's zone.
    const std::string zone = std::getenv("TZ") ? std::getenv("TZ") : "";
    // In a POSIX zone text the sign is reversed: IST-5:30 lies five and a half hours ahead of UTC.
    // A check that took the minute from local time would shift between these two zones.
    for (const char* tz : {"UTC0", "IST-5:30"}) {
        SCOPED_TRACE(tz);
        setenv("TZ", tz, 1);
        // The C library takes a changed TZ into account for certain only after tzset, so it is
        // called after each change and again once the old value is back.
        tzset();
        m_contract = Criteria(kTradeQueryToken, "FUTCUR", "USDINR", "27JAN2022", "-1", "XX");
        TradeQueryCriteria c = Criteria_();
        // Start and end both at the current minute: equal bounds are accepted, and so is a start
        // that is not later than the clock.
        c.startTime = minute;
        c.endTime = minute;
        CFOTradeQuery q;
        q.Start(c, 1);
        EXPECT_EQ(q.ErrorId, 0);
    }
    if (zone.empty())
        unsetenv("TZ");
    else
        setenv("TZ", zone.c_str(), 1);
    tzset();
}

// Runs every user type from 0 to 6 against the four settings of the two words and checks the
// requests, the error and the page, then what a paging key does in the same setting.
TEST_F(TradeQueryTest, UserTypeAndSessionWordsChooseWhereTheAnswerComesFrom) {
    // Per user type, for (host-inquiry word, scope word) = (0,0), (0,1), (1,0), (1,1), with the
    // criteria naming another user of the branch: L the local page (and the summary asked of
    // the host), H the host, E an empty page, A the local page and nothing sent.
    const char* expected[] = {"LLHH", "HHHH", "HHHH", "EEEE", "LHHH", "HHHH", "AAAA"};
    StoreTrades({Trade(1, 1000)});
    for (short type = 0; type <= 6; ++type) {
        for (int words = 0; words < 4; ++words) {
            SCOPED_TRACE(testing::Message() << "type " << type << " words " << words);
            CMarketSession& s = gApp.m_Sessions[kMarketCD];
            s.m_nUserType = type;
            // The index packs both words: 0 to 3 give (0,0), (0,1), (1,0) and (1,1). Character 2
            // of a row is therefore the host word set and the scope word clear.
            s.m_nHostInquiry = short(words / 2);
            s.m_nInquiryScope = short(words % 2);
            m_recorder->requests.clear();
            TradeQueryCriteria c = Criteria_();
            // The only stored trade belongs to user 7, so a local answer is an empty page, and the
            // cases are told apart by what is sent and by the error.
            std::strcpy(c.userId, "8");
            CFOTradeQuery q;
            q.Start(c, 1);
            Deliver();
            std::vector<int16_t> sent;
            int32_t error = 0;
            switch (expected[type][words]) {
            case 'L':
                // No market status is stored in this test, so the summary cannot be filled locally
                // and its request, 1140, is expected even though the page comes from the database.
                sent = {1140};
                break;
            case 'H':
                sent = {1060};
                // -1 is no failure: it marks a page that was asked of the host and has not arrived
                // yet.
                error = -1;
                break;
            default:
                break;
            }
            EXPECT_EQ(RequestCodes(), sent);
            EXPECT_EQ(q.ErrorId, error);
            EXPECT_TRUE(Page(q).empty()); // the local page has no trade of user 8

            // Paging goes the same way; an INQUIRY user's keys only beep.
            m_recorder->requests.clear();
            // Clears the -1 left by a host inquiry so that the key starts from a clean state. A
            // local page sends nothing when paged; the summary is not asked for again.
            q.ErrorId = 0;
            q.NextPage();
            Deliver();
            EXPECT_EQ(RequestCodes().empty(), expected[type][words] != 'H');
        }
    }
}

// A request as the host reads it: numbers most significant byte first.
QByteArray Request(int16_t code, int length) {
    QByteArray b(length, '\0');
    qToLittleEndian<int16_t>(code, b.data() + 10);
    qToLittleEndian<int16_t>(int16_t(length), b.data() + 38);
    return b;
}
void Put32(QByteArray& b, int at, int32_t v) {
    qToBigEndian(v, b.data() + at);
}
void Put16(QByteArray& b, int at, int16_t v) {
    qToBigEndian(v, b.data() + at);
}
// Pads with blanks up to the width. A text longer than the width is not cut and would push the
// following fields back, so callers must keep it within the width.
void TradeQueryText(QByteArray& b, int at, int width, const char* text) {
    b.replace(at, width, QByteArray(text).leftJustified(width, ' '));
}

// Compares whole requests byte for byte, so a field that moves or a byte that should be zero also
// fails. The first request is the pattern, and the paging requests differ from it only in key,
// side and direction.
TEST_F(TradeQueryTest, RequestsToTheHostCarryTheCriteriaAndThePagingKey) {
    gApp.m_Sessions[kMarketCD].m_nUserType = kUserControl0;
    TradeQueryCriteria c = Criteria_("PRO");
    c.position = 'C';
    c.cover = 'U';
    c.startTime = 1000;
    c.endTime = 2000;
    // The criteria's times must lie before the exchange's current time, or Start would refuse them
    // before anything is sent.
    SetNow(1500000000);
    CFOTradeQuery q;
    q.Start(c, 1);
    EXPECT_EQ(q.ErrorId, -1);
    EXPECT_EQ(q.AwaitingReply, 1);
    Deliver();

    QByteArray first = Request(1060, 90);
    Put32(first, 40, kTradeQueryToken);
    Put16(first, 44, 1);
    TradeQueryText(first, 46, 5, "M0001");
    Put16(first, 52, 3);
    Put32(first, 54, 7);
    // The account PRO does not travel as such: the member's own id takes its place, padded with
    // blanks to ten characters.
    TradeQueryText(first, 58, 10, "M0001");
    // The end time comes before the start time in the request.
    Put32(first, 70, 2000);
    Put32(first, 74, 1000);
    // A first request has no row to page from, so its eight key bytes and its direction are
    // blanks, not zeros, and its side is '1'.
    TradeQueryText(first, 78, 8, "");
    first[86] = '1';
    first[87] = '2';
    first[88] = ' ';
    first[89] = '2';
    ASSERT_EQ(m_recorder->requests.size(), 1u);
    EXPECT_EQ(m_recorder->requests[0].toHex(), first.toHex());

    // The reply's rows, as the window decodes them: a buy and a sell.
    q.m_Rows[0] = TradeRow{};
    q.m_Rows[0].side = 1;
    q.m_Rows[0].pagingKey[0] = 0x11111111;
    q.m_Rows[0].pagingKey[1] = 0x22222222;
    q.m_Rows[0].inUse = 1;
    // The second row differs in side and in the first half of the key, which shows from the
    // request which row a paging key was taken from.
    q.m_Rows[1] = q.m_Rows[0];
    q.m_Rows[1].side = 2;
    q.m_Rows[1].pagingKey[0] = 0x33333333;
    q.m_nRows = 2;
    // PrevPage takes its key from the first row; the other three take it from the last row in use.
    // None of them waits for the reply still outstanding from Start.
    q.PrevPage();
    q.NextPage();
    q.FirstPage();
    // LastPage leaves a short page alone, as it is taken to be the last one, so the count is
    // raised to a full page of four. The key still comes from the second row, since the two rows
    // behind it are not in use.
    q.m_nRows = 4;
    q.LastPage();
    Deliver();
    ASSERT_EQ(m_recorder->requests.size(), 5u);
    struct Paging {
        char direction;
        char side;
        int32_t key0;
    };
    const Paging pages[] = {{'U', '1', 0x11111111},
                            {'D', '2', 0x33333333},
                            {'H', '2', 0x33333333},
                            {'E', '2', 0x33333333}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(pages[i].direction);
        QByteArray expected = first;
        // The key goes back as it was received and is not converted like the numbers of the body.
        // The test values repeat one byte, so they look the same in either order.
        std::memcpy(expected.data() + 78, &pages[i].key0, 4);
        const int32_t key1 = 0x22222222;
        std::memcpy(expected.data() + 82, &key1, 4);
        expected[86] = pages[i].side;
        expected[88] = pages[i].direction;
        EXPECT_EQ(m_recorder->requests[i + 1].toHex(), expected.toHex());
    }

    // An empty page pages with side '2'.
    q.ClearPage();
    q.m_nRows = 0;
    m_recorder->requests.clear();
    q.NextPage();
    Deliver();
    ASSERT_EQ(m_recorder->requests.size(), 1u);
    EXPECT_EQ(m_recorder->requests[0][86], '2');
}

TEST_F(TradeQueryTest, CashMarketAndAllContractsRequests) {
    gApp.m_Sessions[kMarketCD].m_nUserType = kUserControl1;
    m_contract = Criteria(77, "EQ", "ACME", "", "-1", "XX");
    std::strcpy(m_contract.series, "EQ");
    m_contract.expiry[0] = '\0';
    m_contract.marketType[0] = 'A';
    std::strcpy(m_contract.auctionNo, "12");
    TradeQueryCriteria c = Criteria_("ALL CLIENT");
    c.cover = 'V';
    CCMTradeQuery cash;
    cash.Start(c, 1);
    Deliver();
    ASSERT_EQ(m_recorder->requests.size(), 1u);
    const QByteArray& r = m_recorder->requests[0];
    EXPECT_EQ(qFromBigEndian<int32_t>(r.constData() + 40), 77);
    // Market type A is sent as 4, where the normal market of the other requests is sent as 1.
    EXPECT_EQ(qFromBigEndian<int16_t>(r.constData() + 44), 4);
    EXPECT_EQ(r.mid(58, 10), QByteArray("ALL CLIENT"));
    // The auction number is entered as text and sent as a 16-bit number. In the derivatives
    // request above the same two bytes stay zero.
    EXPECT_EQ(qFromBigEndian<int16_t>(r.constData() + 68), 12);
    // The cash market's request carries the cover letter itself, while the derivatives request
    // turns U into '2'.
    EXPECT_EQ(r[89], 'V');

    // Over all contracts the host is not asked, nor paged.
    m_recorder->requests.clear();
    m_contract = Criteria(0, "FUTCUR", "SYMBOL", "DDMMMYYYY", "-1", "XX");
    CFOTradeQuery all;
    all.Start(Criteria_(), 1);
    all.NextPage();
    Deliver();
    EXPECT_TRUE(m_recorder->requests.empty());
}

TEST_F(TradeQueryTest, FailedPostsAndUnknownContractsAreReported) {
    // A control user's contract that is not stored: nothing goes out with a stale token.
    gApp.m_Sessions[kMarketCD].m_nUserType = kUserControl0;
    std::strcpy(m_contract.expiry, "28JAN2022");
    CFOTradeQuery unknown;
    unknown.Start(Criteria_(), 1);
    Deliver();
    EXPECT_EQ(unknown.ErrorId, 10060);
    EXPECT_TRUE(m_recorder->requests.empty());

    // No link to post to: the window must not wait for a reply.
    m_recorder.reset();
    m_contract = Criteria(kTradeQueryToken, "FUTCUR", "USDINR", "27JAN2022", "-1", "XX");
    CFOTradeQuery request;
    request.Start(Criteria_(), 1);
    EXPECT_EQ(request.ErrorId, 61722);
    EXPECT_EQ(request.AwaitingReply, 0);

    // A dealer's page is read locally, so without a link only the summary request can fail. The
    // error is reported, but the trade already read stays on the page.
    gApp.m_Sessions[kMarketCD].m_nUserType = kUserDealer;
    StoreTrades({Trade(1, 1000)});
    CFOTradeQuery summary;
    summary.Start(Criteria_(), 1);
    EXPECT_EQ(summary.ErrorId, 61722);
    EXPECT_EQ(summary.AwaitingReply, 0);
    EXPECT_EQ(Page(summary), (std::vector<int32_t>{1})); // the page is kept
}

TEST_F(TradeQueryTest, SummaryComesFromTheStoredStatusElseFromTheHost) {
    StoreTrades({Trade(1, 1000)});
    CFOTradeQuery asked;
    asked.Start(Criteria_(), 1);
    Deliver();
    // The summary request holds only the token and the market type behind its header; the last two
    // of its 48 bytes stay zero.
    QByteArray expected = Request(1140, 48);
    Put32(expected, 40, kTradeQueryToken);
    Put16(expected, 44, 1);
    ASSERT_EQ(m_recorder->requests.size(), 1u);
    EXPECT_EQ(m_recorder->requests[0].toHex(), expected.toHex());
    EXPECT_EQ(asked.ErrorId, 0);
    // Waiting for the summary leaves ErrorId at 0, unlike waiting for a page, because the local
    // page is already complete.
    EXPECT_EQ(asked.AwaitingReply, 1);

    MktInfoRecord status{};
    status.token = kTradeQueryToken;
    status.bookType = 1;
    status.lastTradedPrice = 745000000;
    status.lastTradeQuantity = 10;
    status.lastTradeTime = 1000;
    status.volumeTradedToday = 90;
    // Stored under the token and the key of book 1, the book the inquiry's normal market looks in.
    // With this record present the next query fills its summary itself and sends nothing.
    ASSERT_EQ(Db().UpdateMktInfo(kTradeQueryToken, MktInfoBook::Key(1), &status, 1), 0);
    m_recorder->requests.clear();
    CFOTradeQuery stored;
    stored.Start(Criteria_(), 1);
    Deliver();
    EXPECT_TRUE(m_recorder->requests.empty());
    EXPECT_EQ(int32_t{stored.m_Summary.token}, kTradeQueryToken);
    EXPECT_EQ(int32_t{stored.m_Summary.lastTradedPrice}, 745000000);
    EXPECT_EQ(int32_t{stored.m_Summary.totalTradedQuantity}, 90);
}

TEST_F(TradeQueryTest, ThreeBuysEndTheListAndThenComeBack) {
    StoreTrades({Trade(1, 1000), Trade(2, 2000), Trade(3, 3000)});
    CFOTradeQuery q;
    q.Start(Criteria_(), 1);
    EXPECT_EQ(q.ErrorId, 0);
    EXPECT_EQ(Page(q), (std::vector<int32_t>{1, 2, 3}));
    q.NextPage();
    // Stepping past the end reports 61235 once and leaves the page as it is. The next step, after
    // the error is cleared, shows the list from its beginning, here the same three trades.
    EXPECT_EQ(q.ErrorId, 61235);
    EXPECT_EQ(Page(q), (std::vector<int32_t>{1, 2, 3}));
    q.ErrorId = 0;
    q.NextPage();
    EXPECT_EQ(q.ErrorId, 0);
    EXPECT_EQ(Page(q), (std::vector<int32_t>{1, 2, 3}));
    q.PrevPage();
    EXPECT_EQ(q.ErrorId, 65088);
    // A short page is the last one: it is not read again.
    q.ErrorId = 0;
    // The third row is blanked by hand as a marker: had LastPage read the database again, trade 3
    // would be back on the page.
    q.m_Rows[2] = TradeRow{};
    q.LastPage();
    EXPECT_EQ(Page(q), (std::vector<int32_t>{1, 2}));
}

TEST_F(TradeQueryTest, PagesRunThroughBuysThenSellsBothWays) {
    // For the inquiry this makes one list of nine: buys 1 to 6 by time, then sells 11 to 13. The
    // two EURINR trades must appear neither in the pages nor in the totals.
    StoreTrades({Trade(1, 1000), Trade(2, 2000), Trade(3, 3000), Trade(4, 4000), Trade(5, 5000),
                 Trade(6, 6000), Trade(11, 1500, 2), Trade(12, 2500, 2), Trade(13, 3500, 2),
                 Trade(21, 1200, 1, "EURINR"), Trade(22, 1200, 2, "EURINR")});
    CFOTradeQuery q;
    q.Start(Criteria_(), 1);
    EXPECT_EQ(Page(q), (std::vector<int32_t>{1, 2, 3, 4}));
    q.NextPage();
    EXPECT_EQ(Page(q), (std::vector<int32_t>{5, 6, 11, 12}));
    q.NextPage();
    EXPECT_EQ(Page(q), (std::vector<int32_t>{13}));
    // Going back from the short page takes the four trades before 13, crossing from sells into
    // buys.
    q.PrevPage();
    EXPECT_EQ(Page(q), (std::vector<int32_t>{5, 6, 11, 12}));
    q.PrevPage();
    EXPECT_EQ(Page(q), (std::vector<int32_t>{1, 2, 3, 4}));
    q.PrevPage();
    EXPECT_EQ(q.ErrorId, 65088);
    q.ErrorId = 0;
    q.LastPage();
    // The last page is the last four trades of the list, not the remainder of counting in fours.
    // Paging back from it therefore gives 2 to 5, which no forward page showed.
    EXPECT_EQ(Page(q), (std::vector<int32_t>{6, 11, 12, 13}));
    q.PrevPage();
    EXPECT_EQ(Page(q), (std::vector<int32_t>{2, 3, 4, 5}));
    q.PrevPage();
    EXPECT_EQ(Page(q), (std::vector<int32_t>{1, 2, 3, 4})); // only one before: the first page
    EXPECT_EQ(q.m_Totals.buy.count, 6);
    EXPECT_EQ(q.m_Totals.sell.count, 3);
    // Six buys of 10 each. All are priced 74.5, so the average must be 74.5 as well.
    EXPECT_EQ(q.m_Totals.buy.quantity, 60);
    EXPECT_DOUBLE_EQ(q.m_Totals.buy.averagePrice, 74.5);
}

// The totals are kept from page to page, and follow the trades stored since.
TEST_F(TradeQueryTest, TotalsFollowTheTradesStoredWhilePaging) {
    StoreTrades({Trade(1, 1000), Trade(2, 2000), Trade(3, 3000), Trade(4, 4000), Trade(5, 5000),
                 Trade(11, 1500, 2)});
    CFOTradeQuery q;
    q.Start(Criteria_(), 1);
    EXPECT_EQ(q.m_Totals.buy.count, 5);
    q.NextPage();
    // Reading another page must not add the same trades to the totals a second time.
    EXPECT_EQ(q.m_Totals.buy.count, 5);
    EXPECT_EQ(q.m_Totals.sell.quantity, 10);
    // Stored while the second page is shown. The buy and the sell must enter the totals at the
    // next key, 5 + 1 = 6 and 1 + 1 = 2, and the EURINR buy must not.
    StoreTrades({Trade(6, 6000), Trade(12, 2500, 2), Trade(21, 1200, 1, "EURINR")});
    q.PrevPage();
    EXPECT_EQ(Page(q), (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(q.m_Totals.buy.count, 6);
    EXPECT_EQ(q.m_Totals.buy.quantity, 60);
    EXPECT_EQ(q.m_Totals.sell.count, 2);
    q.NextPage();
    EXPECT_EQ(q.m_Totals.buy.count, 6);
    EXPECT_EQ(q.m_Totals.sell.count, 2);
}

TEST_F(TradeQueryTest, TotalsKeptAsTradesChangeEqualARecount) {
    // Trades of the inquiry's contract and of another are stored, modified and cancelled in a
    // random order, alone or in groups that are committed or rolled back, with a page between
    // some of them: the totals of every page are those of a recount, to the unit.
    std::mt19937 random(139);
    const auto pick = [&random](int n) { return int(random() % unsigned(n)); };
    std::vector<OrderTradeRecord> trades; // the live record of each trade
    // Makes one random write: half of them store a new trade, a quarter modify and a quarter
    // cancel. An empty list forces a store. Returns the database's result, which callers require
    // not to be negative.
    const auto write = [&] {
        const int what = trades.empty() ? 0 : pick(4);
        if (what < 2) {
            // Number and time both follow from the size of the list, so they are unique and rise
            // together. After a rollback the list shrinks and the same numbers are used again.
            OrderTradeRecord t = Trade(int32_t(trades.size() + 1), 1000 + int32_t(trades.size()),
                                       int16_t(1 + pick(2)), pick(3) ? "USDINR" : "EURINR");
            t.lFillQty = 1 + pick(500);
            t.lFillPrice = 745000000 + pick(4000) * 2500;
            trades.push_back(t);
            return gLocalDB->StoreTrade(
                t, [](OrderTradeRecord&) {}, kTradeQuerySlot);
        }
        // The pick may fall on a trade already cancelled. A modification copies its status along,
        // so it does not bring the trade back to life.
        OrderTradeRecord& live = trades[size_t(pick(int(trades.size())))];
        OrderTradeRecord change = live;
        if (what == 2) {
            change.lFillQty = 1 + pick(500);
            change.lFillPrice = 745000000 + pick(4000) * 2500;
        } else {
            change.iOrderTradeStatus = OrderKind::kTradeCancelled;
        }
        const int16_t stored = gLocalDB->StoreTradeChange(change, live, kTradeQuerySlot);
        // The model follows only when the change was really stored. The live record is also what
        // the next change of this trade passes as the old one, so it must match the database.
        if (stored == 0) live = change;
        return stored;
    };
    // The model: every stored record read and the contract's live trades added up by side.
    const auto recount = [] {
        int64_t count[2] = {}, quantity[2] = {};
        // Quantity times scaled price is summed exactly in 128 bits and turned into a double once,
        // at the end, so neither overflow nor rounding per trade can creep into the model.
        __int128 value[2] = {};
        const DbTaskBlock& b = Block(kTradeQuerySlot);
        for (int r = zdb::RecFirst(IdvRec::ORDER_TRADE, b.task, b.dbn); r == zdb::kOkay;
             r = zdb::RecNext(IdvRec::ORDER_TRADE, b.task, b.dbn)) {
            OrderTradeRecord t{};
            EXPECT_EQ(zdb::RecRead(&t, b.task, b.dbn), zdb::kOkay);
            if (FieldText(t.cSymbol) != "USDINR" || t.iLatestStatus != LatestStatus::kTrade ||
                t.iOrderTradeStatus != OrderKind::kTrade)
                continue;
            // Side 1 is a buy and 2 a sell, which become indexes 0 and 1.
            ++count[t.iBuySell - 1];
            quantity[t.iBuySell - 1] += t.lFillQty;
            value[t.iBuySell - 1] += __int128{t.lFillQty} * t.lFillPrice;
        }
        TradeTotals out{};
        for (int side = 0; side < 2; ++side) {
            TradeQueryConsumer::SideTotals& s = side ? out.sell : out.buy;
            // One trade of 10 at 745000000 gives 7450000000 * 1e-7 = 745, and divided by 10 the
            // average 74.5. A side without quantity keeps the average 0, which avoids dividing by
            // zero.
            s = {int32_t(count[side]), int32_t(quantity[side]), double(value[side]) * 1e-7, 0};
            if (s.quantity) s.averagePrice = s.value / s.quantity;
        }
        return out;
    };
    const auto expectTotals = [&](const CTradeQuery& q) {
        const TradeTotals model = recount();
        for (const auto& [shown, counted] :
             {std::pair{q.m_Totals.buy, model.buy}, {q.m_Totals.sell, model.sell}}) {
            EXPECT_EQ(shown.count, counted.count);
            EXPECT_EQ(shown.quantity, counted.quantity);
            // Doubles are compared exactly on purpose: the kept totals may not drift from the
            // recount even in the last bit, so the model has to scale and divide in the same way
            // as the engine.
            EXPECT_EQ(shown.value, counted.value);
            EXPECT_EQ(shown.averagePrice, counted.averagePrice);
        }
    };

    // The inquiry starts on a contract with trades.
    while (recount().buy.count + recount().sell.count < 4)
        ASSERT_GE(write(), 0);
    CFOTradeQuery q;
    q.Start(Criteria_(), 1);
    expectTotals(q);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        // About every fourth round is a group of one to three writes. The group is closed before a
        // page is read, so the pages see only finished transactions.
        if (pick(4) == 0) {
            const bool keep = pick(2);
            // The model's copy from before the group. An aborted transaction undoes the stored
            // trades, and the model must go back with them.
            const std::vector<OrderTradeRecord> before = trades;
            ASSERT_EQ(gLocalDB->BeginTransactions(kTradeQuerySlot), 0);
            for (int n = 1 + pick(3); n > 0; --n)
                ASSERT_GE(write(), 0);
            if (keep) {
                ASSERT_EQ(gLocalDB->EndTransactions(kTradeQuerySlot), 0);
            } else {
                ASSERT_EQ(gLocalDB->AbortTransactions(kTradeQuerySlot), 0);
                trades = before;
            }
        } else {
            ASSERT_GE(write(), 0);
        }
        // Skipping the page in half of the rounds lets several writes pile up, so that the kept
        // totals have to catch up on more than one change at a time.
        if (pick(2)) continue;
        // A page read brings its totals (a key at an end of the list keeps the page shown).
        int (CTradeQuery::*const keys[])() = {&CTradeQuery::NextPage, &CTradeQuery::PrevPage,
                                              &CTradeQuery::FirstPage, &CTradeQuery::LastPage};
        // The keys return 1 when a page was read. With another result the totals were not brought
        // up to date, so comparing them would prove nothing.
        if ((q.*keys[pick(4)])() != 1) continue;
        expectTotals(q);
        if (HasFailure()) return;
    }
    // A new query has no kept totals and must count from the start; it has to agree with the
    // recount as well. The last check makes sure that something was counted at all.
    CFOTradeQuery fresh;
    fresh.Start(Criteria_(), 1);
    expectTotals(fresh);
    EXPECT_GT(fresh.m_Totals.buy.count + fresh.m_Totals.sell.count, 0);
}

TEST_F(TradeQueryTest, FiltersOfPagesAndTotalsAgree) {
    OrderTradeRecord uncovered = Trade(2, 2000);
    uncovered.cCoverUncover = 'U';
    OrderTradeRecord otherBranch = Trade(3, 3000);
    otherBranch.iUsrBranchNo = 4;
    OrderTradeRecord pro = Trade(4, 4000);
    SetFieldText(pro.cAccountNumber, "M0001");
    OrderTradeRecord closing = Trade(5, 5000, 2);
    closing.cOpenClose = 'C';
    // Trade 3 belongs to branch 4 and must fall out of every row. The others differ in one respect
    // each: 2 is uncovered, 4 is on the member's own account, 5 is a closing sell, and 1 and 6 are
    // plain.
    StoreTrades({Trade(1, 1000), uncovered, otherBranch, pro, closing, Trade(6, 6000)});
    struct Row {
        const char* account;
        char position, cover;
        int32_t start, end;
        // The first page only. The first row matches five trades, 1, 2, 4, 6 and the sell 5, but a
        // page holds four, so 5 shows only in the count of the totals.
        std::vector<int32_t> page;
    };
    const Row rows[] = {
        {"ALL", 'A', 'A', 0, 0, {1, 2, 4, 6}},
        {"ALL CLIENT", 'A', 'A', 0, 0, {1, 2, 6, 5}},
        {"PRO", 'A', 'A', 0, 0, {4}},
        {"ACC1", 'A', 'V', 0, 0, {1, 6, 5}},
        {"ALL", 'C', 'A', 0, 0, {5}},
        {"ALL", 'A', 'A', 1000, 6000, {2, 4, 5}}, // the bounds themselves are left out
    };
    SetNow(1500000000);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.account);
        TradeQueryCriteria c = Criteria_(row.account);
        c.position = row.position;
        c.cover = row.cover;
        c.startTime = row.start;
        c.endTime = row.end;
        CFOTradeQuery q;
        q.Start(c, 1);
        std::vector<int32_t> all = Page(q);
        // Pages on until the end of the list is reported, collecting every trade shown. Their
        // number must equal the count of the totals, which proves that both apply the same
        // filters.
        while (q.NextPage() && q.ErrorId == 0)
            for (int32_t n : Page(q))
                all.push_back(n);
        std::vector<int32_t> first(all.begin(), all.begin() + std::min<size_t>(all.size(), 4));
        EXPECT_EQ(first,
                  std::vector<int32_t>(row.page.begin(),
                                       row.page.begin() + std::min<size_t>(row.page.size(), 4)));
        EXPECT_EQ(q.m_Totals.buy.count + q.m_Totals.sell.count, int32_t(all.size()));
    }
}

TEST_F(TradeQueryTest, StrikeTextsFindTheirContractExactly) {
    // 2.01 has no exact binary form: multiplied by ten million as a double and cut to an integer
    // it gives 20099999, which would miss the stored strike 20100000.
    m_contract = Criteria(kTradeQueryToken + 2, "OPTCUR", "USDINR", "27JAN2022", "2.01", "CE");
    OrderTradeRecord option = Trade(1, 1000);
    SetFieldText(option.cInstrumentName, "OPTCUR");
    option.lStrikePrice = 20100000;
    SetFieldText(option.cOptionType, "CE");
    StoreTrades({option});
    CFOTradeQuery q;
    q.Start(Criteria_(), 1);
    EXPECT_EQ(q.ErrorId, 0);
    EXPECT_EQ(Page(q), (std::vector<int32_t>{1}));
}

TEST_F(TradeQueryTest, FirstSymbolAndAllContractsMoveFromContractToContract) {
    StoreTrades(
        {Trade(1, 1000, 1, "EURINR"), Trade(2, 2000, 2, "EURINR"), Trade(3, 1000), Trade(4, 2000)});
    // A dealer's empty symbol starts at the first contract that has trades.
    m_contract.symbol[0] = '\0';
    CFOTradeQuery first;
    first.Start(Criteria_(), 1);
    EXPECT_EQ(first.ErrorId, 0);
    EXPECT_EQ(Page(first), (std::vector<int32_t>{1, 2}));
    EXPECT_STREQ(m_contract.symbol, "EURINR");

    // Over all contracts, paging goes on to the next contract and back.
    m_contract = Criteria(0, "FUTCUR", "SYMBOL", "DDMMMYYYY", "-1", "XX");
    CFOTradeQuery all;
    all.Start(Criteria_(), 1);
    EXPECT_EQ(all.ErrorId, 0);
    EXPECT_EQ(Page(all), (std::vector<int32_t>{1, 2}));
    // The page of EURINR is already its last, so the step moves to USDINR instead of reporting the
    // end. Only behind the last contract does 61235 appear.
    all.NextPage();
    EXPECT_EQ(all.ErrorId, 0);
    EXPECT_EQ(Page(all), (std::vector<int32_t>{3, 4}));
    EXPECT_STREQ(m_contract.symbol, "USDINR");
    all.NextPage();
    EXPECT_EQ(all.ErrorId, 61235);
    all.ErrorId = 0;
    all.PrevPage();
    EXPECT_EQ(all.ErrorId, 0);
    EXPECT_EQ(Page(all), (std::vector<int32_t>{1, 2}));

    // The search takes only contracts whose trades the pages would show.
    m_contract = Criteria(0, "FUTCUR", "SYMBOL", "DDMMMYYYY", "-1", "XX");
    TradeQueryCriteria window = Criteria_();
    // All stored trades are at 1000 or 2000, outside 1500 to 1800. Both contracts have trades, yet
    // neither may be chosen, and the search ends with 65097.
    window.startTime = 1500;
    window.endTime = 1800;
    SetNow(1500000000);
    CFOTradeQuery none;
    none.Start(window, 1);
    EXPECT_EQ(none.ErrorId, 65097);

    // Another user's trades over all contracts are not the local database's to give.
    m_contract = Criteria(0, "FUTCUR", "SYMBOL", "DDMMMYYYY", "-1", "XX");
    TradeQueryCriteria other = Criteria_();
    std::strcpy(other.userId, "8");
    gApp.m_Sessions[kMarketCD].m_nUserType = kUserAdmin;
    CFOTradeQuery refused;
    refused.Start(other, 1);
    EXPECT_EQ(refused.ErrorId, 61231);
}

TEST_F(TradeQueryTest, ARefusedLockKeepsThePageAndSaysSo) {
    StoreTrades({Trade(1, 1000), Trade(2, 2000), Trade(3, 3000), Trade(4, 4000), Trade(5, 5000)});
    CFOTradeQuery q;
    q.Start(Criteria_(), 1);
    ASSERT_EQ(Page(q), (std::vector<int32_t>{1, 2, 3, 4}));
    {
        // The lock is held for as long as this object lives. When the block ends it is free again,
        // and the same key then succeeds.
        LockHeldElsewhere refused(IdvRec::ORDER_TRADE, LockHeldElsewhere::Reading, kTradeQuerySlot);
        q.NextPage();
        EXPECT_EQ(q.ErrorId, 65501);
        EXPECT_EQ(Page(q), (std::vector<int32_t>{1, 2, 3, 4}));
        q.ErrorId = 0;
        q.LastPage();
        EXPECT_EQ(q.ErrorId, 65501);
        EXPECT_EQ(Page(q), (std::vector<int32_t>{1, 2, 3, 4}));
    }
    q.ErrorId = 0;
    q.NextPage();
    EXPECT_EQ(q.ErrorId, 0);
    // The refused keys have not moved the position: the next page still follows trade 4.
    EXPECT_EQ(Page(q), (std::vector<int32_t>{5}));
}

} // namespace
