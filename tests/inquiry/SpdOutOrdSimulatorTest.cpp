// The spread outstanding orders window against the exchange simulator: spread orders entered and
// confirmed over the program's interactive link, the window opened by the spread outstanding
// orders inquiry (kind 5) listing them from the local database, all of them cancelled in turn,
// each stored cancellation taking its order out of the lists, and a branch manager's inquiry about
// another user answered by the host in three packets.

#include "controls/GEdit.h"
#include "controls/GGrid.h"
#include "controls/GLabel.h"
#include "inquiry/SpdOutOrdDetails.h"
#include "inquiry/SpreadInquiryTasks.h"
#include "localdb/LocalDB.h"
#include "localdb/MessageRecords.h"
#include "localdb/SpreadOrderRecords.h"
#include "orders/OrderRequest.h"
#include "platform/win/VirtualKeys.h"
#include "responses/HostTransaction.h"
#include "responses/OrderReplies.h"
#include "shell/WindowKinds.h"
#include "tests/inquiry/InquiryTestSupport.h"
#include "tests/localdb/HandlerContracts.h"
#include "tests/shell/SimulatorLink.h"
#include "tests/support/SourceTree.h"

#include <QDir>

namespace {

using namespace inqtest;
using SpdOutOrdSimulatorW = CSpdOutOrdDetails;

constexpr int kSpdOutOrdSimulatorBuy = SpdOutOrdSimulatorW::kBuyGridId,
              kSimSell = SpdOutOrdSimulatorW::kSellGridId;

// The program's reply relay as far as spread orders go: each confirmation routed to it goes to
// the host-transaction object, which stores the order and tells the window of a cancellation.
class SpreadRelay : public CMDIChildView {
public:
    SpreadRelay() {
        m_nWindowKind = kWndReplyRelay;
        OnMessage(Msg::HostMessage, [](win::WPARAM w, win::LPARAM l) {
            uint8_t* data = nullptr;
            gHandler.LockMessageBuffer(l, &data, CGlobalHandler::PoolBlock);
            QByteArray message(reinterpret_cast<const char*>(data), win::HIWORD(w));
            gHandler.FreeMessageBuffer(l, CGlobalHandler::PoolBlock);
            MessageHeader h{};
            std::memcpy(&h, message.constData(), sizeof h);
            MessageRecord record{};
            GetHostTransaction()->FormatSpreadOrder(h.transCode, message, record,
                                                    ConfirmationTexts{});
            return 0;
        });
    }
};

class SpdOutOrdSimulatorTest : public InquiryFixture {
protected:
    HandlerContracts handlerContracts; // the contracts entered, given back at the end
    void SetUp() override {
        InquiryFixture::SetUp();
        CMarketSession& s = gApp.m_Sessions[kMarketCD];
        s.m_nUserType = kUserDealer;
        s.m_nBranch = 1;
        std::strcpy(s.m_szMemberId, "ZOVA1");
        // Confirmations are held back until the logon's message download is over.
        s.m_bDownloadComplete = 1;
        Store(Instrument(201, "FUTCUR"));
        Store(Contract(1001, "FUTCUR", "USDINR", kJan));
        Store(Contract(1002, "FUTCUR", "USDINR", kFeb));
        handlerContracts.AddContractDecimals(1001, "USDINR", 4);
        SetFieldText(gApp.m_ConfigStores[kMarketCD].m_Profile.LogDrive, "D");
    }
    void TearDown() override {
        GetHostTransaction()->SetInputs({});
        m_host.Close();
        CMarketSession& s = gApp.m_Sessions[kMarketCD];
        s.m_nUserType = 0;
        s.m_nBranch = 0;
        s.m_bDownloadComplete = 0;
        std::memset(s.m_szMemberId, 0, sizeof s.m_szMemberId);
        InquiryFixture::TearDown();
    }

    // The host-transaction object as start-up installs it, for this test's windows.
    void InstallHostTransaction(const SpdOutOrdSimulatorW* window) {
        HostTransactionInputs in;
        in.session = [] {
            HostSession s;
            const CMarketSession& m = gApp.m_Sessions[kMarketCD];
            s.userId = m.m_nUserId;
            s.branchId = m.m_nBranch;
            s.userType = m.m_nUserType;
            SetFieldText(s.tradingMember, "ZOVA1");
            SetFieldText(s.brokerId, "ZOVA1");
            return s;
        };
        in.interactiveWindow = [] { return gHandler.GetInteractiveWindow(kMarketCD); };
        in.requestCounter = [this] { return m_counter; };
        in.setRequestCounter = [this](int32_t n) { m_counter = n; };
        in.spreadOutstandingOrders = [window] {
            SpreadListWatch watch;
            if (window->GetLegTokens(watch.legTokens)) watch.window = window;
            return watch;
        };
        GetHostTransaction()->SetInputs(std::move(in));
    }

    // A January-February spread of 10 at a difference: bought (February bought) or sold.
    static void EnterSpread(bool buy, const char* difference) {
        SpreadDetailsRecord spread{};
        spread.kind = buy ? SpreadKind::kBuySpread : SpreadKind::kSellSpread;
        const int32_t expiries[2] = {kJan, kFeb};
        for (int i = 0; i < 2; ++i) {
            SpreadDetailsLeg& leg = spread.legs[i];
            SetFieldText(leg.instrument, "FUTCUR");
            SetFieldText(leg.symbol, "USDINR");
            SetFieldText(leg.optionType, "XX");
            leg.expiry = expiries[i];
            leg.strike = -1;
            leg.side = int16_t((i == 1) == buy ? 1 : 2);
            leg.remaining = 10;
            leg.openClose = 'O';
        }
        SetFieldText(spread.legs[0].price, difference);
        spread.proClient = 2;
        COrderRequest request;
        ASSERT_EQ(request.ValidateSpreadLegs(&spread), 0);
        ASSERT_EQ(request.ValidateSecondLegPrice(&spread), 0);
        ASSERT_EQ(request.ValidateAndSendSpreadOrder(&spread), 0);
    }
    static QStringList Column(const SpdOutOrdSimulatorW& w, int grid, int column) {
        QStringList out;
        for (int r = 0; r < w.RowCount(grid); ++r)
            out << w.Grid(grid)->GetItemText(r, column).trimmed();
        return out;
    }
    void Grab(SpdOutOrdSimulatorW& w, const char* name) { SaveGrab(w.grab().toImage(), name); }

    static inline const int32_t kJan = Expiry(2022, 1, 27);
    static inline const int32_t kFeb = Expiry(2022, 2, 24);
    SimulatorLink m_host;
    int32_t m_counter = 0;
};

} // namespace

TEST_F(SpdOutOrdSimulatorTest, SpreadsListedCancelledAndAskedOfTheHost) {
    m_host.Connect("spread-outstanding-orders.txt");
    auto relay = OpenWindow<SpreadRelay>(false);
    auto window = OpenWindow<SpdOutOrdSimulatorW>(true);
    window->resize(2 * window->Grid(kSpdOutOrdSimulatorBuy)->width() + 4, 165);
    InstallHostTransaction(window.get());

    // Two spreads bought and one sold, each confirmed by the exchange and stored.
    EnterSpread(true, "0.2500");
    EnterSpread(true, "0.5000");
    EnterSpread(false, "0.7500");
    std::vector<SpdOrderRecord> stored;
    ASSERT_TRUE(wintest::PumpUntil(
        [&] { return gLocalDB->GetSpreadInfo(stored) == 0 && stored.size() == 3; }, 20000))
        << m_host.sim.Log().join(QLatin1Char('\n')).toStdString();

    // The inquiry of kind 5 opens the window on the two legs: the dealer's own orders are read
    // from the local database.
    CSpdOrdersTask task;
    const ContractCriteria legs[2] = {Criteria(1001, "FUTCUR", "USDINR", "27JAN2022", "-1", "XX"),
                                      Criteria(1002, "FUTCUR", "USDINR", "24FEB2022", "-1", "XX")};
    int16_t result = 0;
    ASSERT_EQ(task.StartSpread(legs, 2, &result), 1);
    window->show();
    ASSERT_TRUE(
        wintest::PumpUntil([&] { return window->RowCount(kSpdOutOrdSimulatorBuy) == 2; }, 5000));
    EXPECT_EQ(Column(*window, kSpdOutOrdSimulatorBuy, SpdOutOrdSimulatorW::kOrderNumberColumn),
              (QStringList{"1300000000000001", "1300000000000002"}));
    EXPECT_EQ(Column(*window, kSpdOutOrdSimulatorBuy, SpdOutOrdSimulatorW::kPriceDiffColumn),
              (QStringList{"0.2500", "0.5000"}));
    EXPECT_EQ(Column(*window, kSimSell, SpdOutOrdSimulatorW::kOrderNumberColumn),
              QStringList{"1300000000000003"});
    EXPECT_EQ(window->LabelText(SpdOutOrdSimulatorW::kTotalBuy), "20");
    Grab(*window, "spread-outstanding-local.png");

    // Ctrl+Delete cancels them one after the other; each stored cancellation takes its order out
    // of the lists and their totals.
    window->OnListKeyDown(kSpdOutOrdSimulatorBuy, win::VK_DELETE, true);
    ASSERT_TRUE(wintest::PumpUntil(
        [&] {
            return !window->IsCancellingAll() && window->RowCount(kSpdOutOrdSimulatorBuy) == 0 &&
                   window->RowCount(kSimSell) == 0;
        },
        20000))
        << m_host.sim.Log().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(window->LabelText(SpdOutOrdSimulatorW::kTotalBuy), "0");
    EXPECT_EQ(window->LabelText(SpdOutOrdSimulatorW::kTotalSell), "0");
    Grab(*window, "spread-outstanding-cancelled.png");

    // A branch manager asks about user 1008: three packets, the totals with the last.
    gApp.m_Sessions[kMarketCD].m_nUserType = kUserBrMgr;
    window->ShowView(0, nullptr);
    static_cast<CGEdit*>(window->GetInput(SpdOutOrdSimulatorW::kUserEdit))
        ->setText(QStringLiteral("1008"));
    EXPECT_EQ(window->Submit(), 1);
    ASSERT_TRUE(wintest::PumpUntil(
        [&] { return window->LabelText(SpdOutOrdSimulatorW::kTotalSell) == "7"; }, 20000))
        << m_host.sim.Log().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Column(*window, kSpdOutOrdSimulatorBuy, SpdOutOrdSimulatorW::kOrderNumberColumn),
              (QStringList{"8001", "8003"}));
    EXPECT_EQ(Column(*window, kSimSell, SpdOutOrdSimulatorW::kOrderNumberColumn),
              (QStringList{"8002", "8004"}));
    EXPECT_EQ(Column(*window, kSpdOutOrdSimulatorBuy, SpdOutOrdSimulatorW::kAccountColumn),
              (QStringList{"CLI8", "CLI9"}));
    EXPECT_EQ(Column(*window, kSpdOutOrdSimulatorBuy, SpdOutOrdSimulatorW::kPriceDiffColumn),
              (QStringList{"0.0500", "0.0250"}));
    EXPECT_EQ(window->LabelText(SpdOutOrdSimulatorW::kTotalBuy), "14");
    Grab(*window, "spread-outstanding-host.png");

    // The host saw three spreads, three cancellations and one inquiry, each as expected.
    QList<int> codes;
    for (const SimRequest& r : m_host.sim.Requests())
        codes << r.code;
    EXPECT_EQ(codes, (QList<int>{2100, 2100, 2100, 2106, 2106, 2106, 1240}));
    EXPECT_TRUE(m_host.sim.Mismatches().isEmpty())
        << m_host.sim.Mismatches().join('\n').toStdString();
}
