// The inquiry tasks against the exchange simulator: the requests reach the host as the tasks
// built them, the host's replies come back through the program's routing, and the answers
// reach their windows. And the status broadcasts the simulator sends in the layouts the
// program reads.

#include "comm/InteractiveNetworkWnd.h"
#include "comm/NetworkSite.h"
#include "inquiry/MbpInquiryTask.h"
#include "inquiry/MktInqTask.h"
#include "inquiry/SpreadInquiryTasks.h"
#include "localdb/MarketInfoRecords.h"
#include "localdb/PriceLimitRecords.h"
#include "shell/WindowKinds.h"
#include "tests/inquiry/InquiryTestSupport.h"
#include "tests/support/SourceTree.h"
#include "tools/hostsim/HostSimulator.h"

#include <QtEndian>

namespace {

using namespace inqtest;

// A load failure is recorded with the loader's error and the scenario is still returned, because
// gtest's ASSERT macros only work in functions that return void. The test that indexes into a
// scenario checks its sizes first.
Scenario LoadScenario(const char* file) {
    Scenario s;
    QString error;
    EXPECT_TRUE(s.LoadFile(SourcePath("tools/hostsim/scenarios/") + QLatin1String(file), &error))
        << error.toStdString();
    return s;
}

// Copies the bytes out before converting them, since a field's offset need not be aligned for T.
// The range is the caller's duty: offset plus sizeof T must lie within the message.
template <class T> T WireAt(const QByteArray& m, int offset) {
    T v;
    std::memcpy(&v, m.constData() + offset, sizeof v);
    return qFromBigEndian(v);
}

class InquirySimulatorTest : public InquiryFixture {
protected:
    // gtest runs this after a failed ASSERT as well, so a network site set by one test does not
    // carry over to the next.
    void TearDown() override {
        SetNetworkSite(nullptr);
        InquiryFixture::TearDown();
    }
};

} // namespace

// Sends three inquiries through a real TCP link on the loopback address. Each answer is waited for
// before the next start, which fixes the order of the requests compared at the end.
TEST_F(InquirySimulatorTest, RequestsGoToTheHostAndItsAnswersToTheirWindows) {
    CHostSimulator sim;
    sim.Load(LoadScenario("inquiry-replies.txt"));
    ASSERT_TRUE(sim.Listen());
    // The tables have to be built before the link is created, as they are handed to it below.
    gApp.BuildRoutingTables();
    gApp.InstallNetworkSite();

    auto mbp = OpenWindow<MbpView>(true, kWndMBP);
    auto inquiry = OpenWindow<MktInqView>(true);
    auto spread = OpenWindow<SpdMbpView>(true);
    // The criteria window hands a reply for its task on, as it does once a reply came.
    CInquiryTask* current = nullptr;
    wintest::Target criteria;
    // The high word of wParam is the block's length and lParam its pool handle. `current` is
    // captured by reference, so changing it between the starts picks the task that takes the next
    // reply. The block is freed even when no task is current, since the receiver has to give it
    // back.
    criteria.OnMessage(Msg::HostMessage, [&](win::WPARAM w, win::LPARAM l) {
        uint8_t* data = nullptr;
        gHandler.LockMessageBuffer(l, &data, CGlobalHandler::PoolBlock);
        if (current) {
            current->TakeReply(QByteArrayView(data, win::HIWORD(w)));
            current->ShowResult();
        }
        gHandler.FreeMessageBuffer(l, CGlobalHandler::PoolBlock);
        return 0;
    });
    criteria.CreateHandle();
    const int criteriaSlot = gApp.m_WindowKinds.Register(kWndComInquiry, &criteria);

    wintest::Worker worker;
    ASSERT_TRUE(worker.Start());
    // Declared here but filled and emptied inside worker.Run, so the link lives on the worker's
    // thread while the test's own thread pumps the windows' messages.
    std::unique_ptr<CInteractiveNetworkWnd> link;
    const InteractiveLinkProfile profile{QStringLiteral("TCP"), QStringLiteral("127.0.0.1"),
                                         QString::number(sim.InteractivePort()),
                                         QStringLiteral("0.0.0.0")};
    worker.Run([&] { link = CreateInteractiveNetworkWnd(1, gApp.m_TxRouting.Tables(), profile); });

    const ContractCriteria future = Criteria(1001, "FUTCUR", "USDINR", "29JAN2024", "-1", "XX");
    int local = -1;
    CMbpInquiryTask byPrice;
    byPrice.m_nInquiryKind = 1;
    current = &byPrice;
    ASSERT_EQ(byPrice.Start(future, &local), 1);
    // The reply reaches the window by the routing and then as the task's answer.
    ASSERT_TRUE(wintest::PumpUntil([&] { return mbp->answers.size() == 2; }, 10000));
    EXPECT_EQ(mbp->source, InquirySource::kHost);
    const QByteArray& answer = mbp->answers[1].data;
    ASSERT_EQ(answer.size(), 200);
    const auto* reply = reinterpret_cast<const MbpReply*>(answer.constData());
    // The header's code compares as it stands, so the header is already in the machine's byte
    // order, while the price in the body still needs qFromBigEndian.
    EXPECT_EQ(+reply->header.transCode, 1021);
    EXPECT_EQ(qFromBigEndian(reply->lastTradedPrice), 745000000) << "the body as the host sent it";

    CMktInqTask marketInquiry;
    current = &marketInquiry;
    ASSERT_EQ(marketInquiry.Start(future, &local), 1);
    EXPECT_EQ(local, 0);
    ASSERT_TRUE(wintest::PumpUntil([&] { return inquiry->answers.size() == 1; }, 10000));
    EXPECT_EQ(inquiry->answers[0].Code(), 1001);
    EXPECT_EQ(inquiry->source, InquirySource::kHost);

    const ContractCriteria legs[2] = {future,
                                      Criteria(1002, "FUTCUR", "USDINR", "27FEB2024", "-1", "XX")};
    CSpdMbpTask spreadTask;
    current = nullptr; // the spread window takes its reply itself
    int16_t result = 9;
    ASSERT_EQ(spreadTask.StartSpread(legs, sizeof legs, &result), 1);
    EXPECT_EQ(result, CSpdMbpTask::kRequested);
    ASSERT_TRUE(wintest::PumpUntil([&] { return spread->answers.size() == 1; }, 10000));
    EXPECT_EQ(spread->answers[0].Code(), 1023);

    // What the host received, in order: the header's numbers and every body byte in wire order.
    const QList<SimRequest>& got = sim.Requests();
    ASSERT_EQ(got.size(), 3);
    EXPECT_TRUE(sim.Mismatches().isEmpty()) << sim.Mismatches().join('\n').toStdString();
    // The length counts the 40-byte header: 40 + 8 = 48 for 1020, 40 + 6 = 46 for 1000 and 40 + 72
    // = 112 for 1022. In the bodies 0x3e9 is the token 1001.
    struct Expected {
        int code;
        int length;
        const char* twoChars;
        QByteArray body;
    };
    // The spread row's body comes from the request builder with the same legs, so that row checks
    // that the bytes reach the host unchanged. The two rows spelled out in hex pin the layout as
    // well.
    SpreadMbpRequest spreadRequest{};
    ASSERT_TRUE(InquiryRequests::SpreadMarketByPrice(legs, 7, &spreadRequest));
    const Expected expected[] = {
        {1020, 48, "US",
         QByteArray::fromHex("000003e9"
                             "0001"
                             "0000")},
        {1000, 46, "US",
         QByteArray::fromHex("000003e9"
                             "0001")},
        {1022, 112, "\0\0", QByteArray(reinterpret_cast<const char*>(&spreadRequest) + 40, 72)},
    };
    for (int i = 0; i < 3; ++i) {
        const QByteArray& m = got[i].message;
        SCOPED_TRACE(expected[i].code);
        EXPECT_EQ(got[i].code, expected[i].code);
        EXPECT_EQ(WireAt<int16_t>(m, 38), expected[i].length);
        // The size 2 has to be given: the spread row's text is two zero bytes, which would
        // otherwise be read as an empty string.
        EXPECT_EQ(m.mid(8, 2), QByteArray(expected[i].twoChars, 2));
        EXPECT_EQ(m.mid(40).toHex(), expected[i].body.toHex());
    }

    // The link is destroyed on the thread that created it, so this must come before Stop.
    worker.Run([&] { link.reset(); });
    worker.Stop();
    // The criteria window is a local of this test, so its slot is given up before the window goes
    // and the registry would be left with a dangling pointer.
    gApp.m_WindowKinds.Unregister(kWndComInquiry, criteriaSlot);
}

// Reads the scenario's bytes directly, without starting a simulator. The single datagram must hold
// its three records in the order 6581, 7305, 6013.
TEST_F(InquirySimulatorTest, StatusBroadcastsCarryTheOneLayoutTheProgramReads) {
    const Scenario s = LoadScenario("market-status-broadcasts.txt");
    ASSERT_EQ(s.datagrams.size(), 1);
    const QList<SimRecord>& records = s.datagrams[0].records;
    ASSERT_EQ(records.size(), 3);

    // 6581: the auction status of the book (token, 7, auction number) as the store window
    // passes it on, its header and the two numbers it reads converted.
    QByteArray auction = records[0].message.bytes;
    ASSERT_EQ(records[0].message.code(), 6581);
    const int32_t token = WireAt<int32_t>(auction, 40);
    const int16_t number = WireAt<int16_t>(auction, 72);
    EXPECT_EQ(token, 1001);
    MktInfoRecord picture{};
    picture.token = token;
    picture.bookType = MktInfoBook::kAuction;
    CLocalDB& db = Db();
    // Stored first under the same key, so that the status update has a record to change.
    ASSERT_EQ(db.UpdateMktInfoOnMBOUpdt(token, MktInfoBook::Key(7, number), &picture), 0);
    ASSERT_EQ(db.UpdateMktInfoAuctionStatus(token, MktInfoBook::Key(7, number), auction), 0);
    MktInfoRecord stored{};
    // The record was written under the auction number read from the message but is fetched under
    // 12, so it is found only if the bytes at 72 hold 12.
    ASSERT_EQ(db.GetMktInfoRecord(token, MktInfoBook::Key(7, 12), &stored), 0);
    EXPECT_EQ(+stored.auctionStatus, 'C');

    // 7305: the contract and its four status words; 6013: the token at 52 and a value at 56.
    const QByteArray security = records[1].message.bytes;
    ASSERT_EQ(records[1].message.code(), 7305);
    EXPECT_GE(security.size(), ContractInfoMessage::kSize);
    EXPECT_EQ(WireAt<int32_t>(security, 40), 1001);
    EXPECT_EQ(security.mid(ContractInfoMessage::kInstrumentName, 6), "FUTCUR");
    EXPECT_EQ(security.mid(ContractInfoMessage::kSymbol, 10), "USDINR    ");
    // Each status word is 2 bytes long but they stand 4 bytes apart. Checking the first and the
    // last shows a wrong start as well as a wrong step.
    const int16_t statuses[4] = {WireAt<int16_t>(security, 106), WireAt<int16_t>(security, 110),
                                 WireAt<int16_t>(security, 114), WireAt<int16_t>(security, 118)};
    EXPECT_EQ(statuses[0], 2);
    EXPECT_EQ(statuses[3], 4);
    ASSERT_EQ(records[2].message.code(), 6013);
    // The value at 56 takes 4 bytes and ends the message: 56 + 4 = 60.
    ASSERT_EQ(records[2].message.bytes.size(), 60);
    EXPECT_EQ(WireAt<int32_t>(records[2].message.bytes, 52), 1001);
    EXPECT_EQ(WireAt<int32_t>(records[2].message.bytes, 56), 2);
}
