// Fuzzing of the windows and engines that read the host's pages of their own inquiries: each
// input is one reply handed straight to the intake its first byte chooses
// (fuzz/WindowReplyInput.h), after the inquiry that awaits it was sent. The windows get it as
// the relay posts it, in a message block; the engines read it in a buffer of its exact length.
// After each input every message block must be back in its pool, and a window left waiting must
// take a well-formed reply and wait no more.

#include "tests/orderbook/StatusReply.h"

#include "controls/GEdit.h"
#include "depth/MbaInquiry.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/WindowReplyInput.h"
#include "inquiry/ComInquiryWnd.h"
#include "inquiry/InquiryRequests.h"
#include "inquiry/OrderQuery.h"
#include "inquiry/PreviousTradesInq.h"
#include "inquiry/SpdOutOrdDetails.h"
#include "orderbook/ActivityQuery.h"
#include "orderbook/OrderStatusWin.h"
#include "positions/NetPosEngine.h"
#include "positions/PortfolioEngine.h"
#include "protocol/BlockPool.h"
#include "services/ExchangeTime.h"
#include "tests/comm/FeedSupport.h"

namespace {

using namespace inqtest;
using namespace window_replies;

class WindowReplies : public logtest::LogFixture {
public:
    void TestBody() override {}
    QString SandboxFolder() const { return root(); }
    void SetUpFixture() {
        SetUp();
        CMarketSession& s = gApp.m_Sessions[kMarketCD];
        s.m_nBranch = 3;
        m_recorder = std::make_unique<RequestRecorder>();
        ExchangeTime::SetClock([] { return qint64(1767600000) * 1000; });
        Store(Contract(5001, "FUTCUR", "USDINR", Expiry(2022, 1, 27)));
        Store(Contract(5002, "FUTCUR", "USDINR", Expiry(2022, 2, 24)));
        m_blocksBefore = BlocksOut();
    }

    void Run(const uint8_t* data, size_t size) {
        // A reply reaches a window in a message block: one longer than the largest is never
        // handed on (scripts/fuzz.sh gives this harness no longer input).
        if (size == 0 || size - 1 > size_t(CBlockPoolManager::kLargeBlock)) return;
        if (++m_runs % 512 == 0) {
            m_boxes.reset();
            m_boxes = std::make_unique<win::CMessageBoxResponder>();
        }
        // The reply in a buffer of its own length, so that a read past it is caught.
        const std::vector<char> reply(data + 1, data + size);
        const QByteArrayView message(reply.data(), qsizetype(reply.size()));
        const int variant = data[0] / kIntakes;
        switch (data[0] % kIntakes) {
        case kSpreadOrders:
            SpreadOrders(message);
            break;
        case kOrderQuery:
            OrderQuery(message);
            break;
        case kOrderStatus:
            OrderStatus(message);
            break;
        case kActivity:
            Activity(message);
            break;
        case kPreviousTrades:
            PreviousTrades(message, variant % 2 ? kMarketCM : kMarketCD);
            break;
        case kMarketByPrice:
            CommonInquiry(message, CComInquiryWnd::kMarketByPrice);
            break;
        case kMarketInquiry:
            CommonInquiry(message, CComInquiryWnd::kMarketInquiry);
            break;
        case kAggregate:
            Aggregate(message, variant % 6 + 1);
            break;
        case kNetPositions:
            NetPositions(message);
            break;
        case kPortfolio:
            Portfolio(message);
            break;
        }
        m_recorder->requests.clear();
        if (!feed::BlocksBack(m_blocksBefore))
            fuzz::Fail("message blocks not given back", BlocksOut() - m_blocksBefore);
    }

private:
    static void SetUser(int type) { gApp.m_Sessions[kMarketCD].m_nUserType = type; }
    static void Post(win::CMsgTarget& w, QByteArrayView m, int market = kMarketCD) {
        gHandler.PostDataMessage(&w, Msg::HostMessage, uint16_t(market), m.data(), int(m.size()));
        Deliver();
    }
    static void Expect(bool sent, const char* what) {
        if (!sent) fuzz::Fail(what);
    }

    // A branch manager's inquiry about user 8's spread orders, answered by the input; a window
    // still waiting then takes an empty last packet.
    void SpreadOrders(QByteArrayView m) {
        SetUser(kUserBrMgr);
        auto w = OpenWindow<CSpdOutOrdDetails>(false);
        const ContractCriteria legs[2] = {
            Criteria(5001, "FUTCUR", "USDINR", "27JAN2022", "-1", "XX"),
            Criteria(5002, "FUTCUR", "USDINR", "24FEB2022", "-1", "XX")};
        w->SetLegs(legs);
        w->ShowView(0, nullptr);
        static_cast<CGEdit*>(w->GetInput(CSpdOutOrdDetails::kUserEdit))->setText("8");
        static_cast<CGEdit*>(w->GetInput(CSpdOutOrdDetails::kAccountEdit))->setText("PRO");
        Expect(w->Submit() == 1, "the spread orders inquiry was not sent");
        Post(*w, m);
        if (!w->IsBusy()) return;
        QByteArray last(SpreadOrdersReply::kEntriesAt, '\0');
        MessageHeader h{};
        h.transCode = TransCode::SpreadOutstandingOrdersReply;
        h.length = int16_t(last.size());
        std::memcpy(last.data(), &h, sizeof h);
        last[SpreadOrdersReply::kLastPacketAt + 1] = 1;
        Post(*w, last);
        Expect(!w->IsBusy(), "the spread orders window still waits");
    }

    // A control user's outstanding orders from the host: the input as the first page, then a
    // page down.
    static void OrderQuery(QByteArrayView m) {
        SetUser(kUserControl0);
        ContractCriteria contract = Criteria(5001, "FUTCUR", "USDINR", "27JAN2022", "-1", "XX");
        OrderInquiryCriteria criteria{&contract, "M0001", 3, 7, "ALL", '0', 0};
        CFOOrderQuery q;
        OrderQueryResult result{};
        int32_t error = 0;
        Expect(q.Start(&criteria, error, result) == 1, "the order inquiry was not sent");
        char text[129]{};
        q.OnReply(m, error, result, text);
        int changed = 0;
        q.Navigate(OrderQueryKey::kPageDown, result, changed, error, &criteria);
    }

    // A control user's order status from the host; a window still waiting then takes a refusal.
    static void OrderStatus(QByteArrayView m) {
        SetUser(kUserControl0);
        auto w = OpenWindow<COrderStatusWin>(false);
        OrderPreset preset{};
        preset.market = kMarketCD;
        w->ShowView(0, &preset);
        w->FieldAt(COrderStatusWin::kOrderNumberField)->setText(QStringLiteral("1234567"));
        w->Submit();
        Deliver();
        Expect(w->IsBusy(), "the order status inquiry was not sent");
        Post(*w, m);
        if (!w->IsBusy()) return;
        QByteArray refusal = logtest::StatusReply(0x08, {});
        refusal.resize(54 + 128);
        reinterpret_cast<MessageHeader*>(refusal.data())->errorCode = 16273;
        Post(*w, refusal);
        Expect(!w->IsBusy(), "the order status window still waits");
    }

    // An inquiry user's activity log from the host: the input as the first page, then the next.
    static void Activity(QByteArrayView m) {
        SetUser(kUserInquiry);
        ActivityLogCriteria c{};
        std::strcpy(c.marketType, "N");
        std::strcpy(c.instrument, "FUTCUR");
        std::strcpy(c.symbol, "USDINR");
        std::strcpy(c.series, "XX");
        std::strcpy(c.expiry, "27JAN2022");
        std::strcpy(c.strike, "-1");
        std::strcpy(c.optionType, "XX");
        std::strcpy(c.position, "ALL");
        std::strcpy(c.userId, "7");
        std::strcpy(c.memberId, "M0001");
        std::strcpy(c.branchId, "3");
        std::strcpy(c.account, "ALL");
        CFOActivityQuery q;
        Expect(q.Start(c) == CActivityQuery::kStarted, "the activity inquiry was not sent");
        q.OnReply(m);
        q.SendPageRequest(CActivityQuery::kNextPage);
    }

    // A control user's previous trades from the host, the reply of the market given.
    void PreviousTrades(QByteArrayView m, int market) {
        SetUser(kUserControl0);
        auto w = OpenWindow<CPreviousTradesInq>(false);
        w->resize(1024, 155);
        w->ShowView(CComInquiryWnd::kPreviousTrades, nullptr);
        using W = CPreviousTradesInq;
        const std::pair<int, const char*> fields[] = {
            {W::kInstrumentField, "FUTCUR"}, {W::kSymbolField, "USDINR"},
            {W::kExpiryField, "27JAN2022"},  {W::kMemberField, "M0001"},
            {W::kBranchField, "3"},          {W::kDealerField, "9"}};
        for (const auto& [field, text] : fields)
            w->Field(field)->setText(QString::fromLatin1(text));
        w->Submit();
        Deliver();
        Expect(!m_recorder->requests.empty(), "the previous trades inquiry was not sent");
        Post(*w, m, market);
    }

    // The common inquiry window of a kind waiting for its reply, its result window open.
    void CommonInquiry(QByteArrayView m, int kind) {
        SetUser(kUserDealer);
        std::unique_ptr<RecordingView> result;
        if (kind == CComInquiryWnd::kMarketByPrice)
            result = OpenWindow<MbpView>(true, kWndMBP);
        else
            result = OpenWindow<MktInqView>(true);
        auto w = OpenWindow<CComInquiryWnd>(true);
        w->ShowView(kind, nullptr);
        w->Field(CComInquiryWnd::kSymbolField)->setText(QStringLiteral("USDINR"));
        w->Field(CComInquiryWnd::kExpiryField)->setText(QStringLiteral("27JAN2022"));
        Expect(w->Submit() == 1 && w->IsWaiting(), "the common inquiry was not sent");
        Post(*w, m);
        Expect(!w->IsWaiting(), "the common inquiry window still waits");
    }

    // The market-by-aggregate inquiry of a view, sent for the contract the reply names.
    static void Aggregate(QByteArrayView m, int view) {
        MbaRequestParams p;
        p.token = m.size() >= 44
                      ? int32_t(Wire::GetU32(reinterpret_cast<const uint8_t*>(m.data()) + 40))
                      : 5001;
        std::strcpy(p.symbol, "USDINR");
        p.side = 2;
        p.value = 1234500;
        p.quantity = 250;
        p.wap = 744500000;
        p.multiplier = 1000;
        CMbaInquiry inquiry;
        inquiry.Send(p, view);
        MbaLevelRow table[5]{};
        inquiry.OnReply(std::span(reinterpret_cast<const uint8_t*>(m.data()), size_t(m.size())),
                        table);
    }

    // A dealer of a member of category 3 asks the host for a trading member's net positions;
    // the pages go on while the replies say so, and end at an empty one.
    void NetPositions(QByteArrayView m) {
        SetUser(kUserDealer);
        CMarketSession& s = gApp.m_Sessions[kMarketCD];
        s.m_nMemberCategory = 3;
        NetPosHost host;
        host.post = [](const QByteArray&) { return true; };
        host.saveFileName = host.openFileName = [](const QString&) { return QString(); };
        host.print = [](const QStringList&) {};
        host.printing = [] { return false; };
        host.sheetButtonsEnabled = [](bool) {};
        CNetPosEngineFO engine(host);
        engine.InitPage();
        engine.Page()[NetPosCtl::kTradingMember].text = QStringLiteral("M0001");
        engine.OnRefresh();
        Expect(engine.RequestPending(), "the net position inquiry was not sent");
        engine.OnHostReply(m);
        s.m_nMemberCategory = 0;
    }

    // A participant's positions of the day from the host's pages.
    static void Portfolio(QByteArrayView m) {
        SetUser(kUserDealer);
        CMarketSession& s = gApp.m_Sessions[kMarketCD];
        s.m_nMemberCategory = 2;
        s.m_nHostInquiry = 1;
        CPortfolioEngine portfolio;
        portfolio.m_fnPost = [](const QByteArray&) { return true; };
        PositionCriteria c;
        c.kind = kPositionsParticipant;
        c.branchId = 3;
        c.userId = 7;
        c.participant = "P0001";
        PositionMap map;
        Expect(portfolio.CollectTodayPositions(c, map) == 1, "the positions inquiry was not sent");
        PositionRowArray rows;
        QString text;
        portfolio.OnNetPositionReply(m, text, rows);
        s.m_nMemberCategory = 0;
        s.m_nHostInquiry = 0;
    }

    std::unique_ptr<RequestRecorder> m_recorder;
    int m_runs = 0;
    int m_blocksBefore = 0;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::StartApplication(argc, argv);
    fuzz::SetUpOnce<WindowReplies>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::SetUpOnce<WindowReplies>().Run(data, size);
    return 0;
}
