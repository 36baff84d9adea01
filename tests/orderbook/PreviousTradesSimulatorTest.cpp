// The previous trades inquiry against the exchange simulator: a branch manager pages another
// user's trades from the host (1060 -> 1061, 'D' -> the next 1061) and hands a row to the trade
// window; a dealer's own trades are read from the local database, the contract's summary asked
// of the host (1140 -> 1141). Grabs of both lists are saved for a look.

#include "controls/GEdit.h"
#include "controls/GGrid.h"
#include "inquiry/PreviousTradesInq.h"
#include "localdb/OrderTradeRecords.h"
#include "orderbook/TradeWindow.h"
#include "platform/win/VirtualKeys.h"
#include "shell/TraderApp.h"
#include "shell/WindowKinds.h"
#include "tests/inquiry/InquiryTestSupport.h"
#include "tests/shell/SimulatorLink.h"
#include "tests/support/SourceTree.h"

#include <QDir>

#include <cstring>

namespace {

using namespace inqtest;
using PreviousTradesSimulatorW = CPreviousTradesInq;

class PreviousTradesSimulatorTest : public InquiryFixture {
protected:
    void SetUp() override {
        InquiryFixture::SetUp();
        CMarketSession& s = gApp.m_Sessions[kMarketCD];
        s.m_nBranch = 3;
        std::strcpy(s.m_szMemberId, "M0001");
        Store(Instrument(201, "FUTCUR"));
        Store(Contract(5001, "FUTCUR", "USDINR", Expiry(2022, 1, 27)));
    }
    void TearDown() override {
        SetNetworkSite(nullptr);
        CMarketSession& s = gApp.m_Sessions[kMarketCD];
        s.m_nUserType = 0;
        s.m_nBranch = 0;
        std::memset(s.m_szMemberId, 0, sizeof s.m_szMemberId);
        InquiryFixture::TearDown();
    }
    std::unique_ptr<PreviousTradesSimulatorW> Open() {
        auto w = OpenWindow<PreviousTradesSimulatorW>(false);
        w->resize(1024, 155);
        w->ShowView(CComInquiryWnd::kPreviousTrades, nullptr);
        w->Field(PreviousTradesSimulatorW::kInstrumentField)->setText(QStringLiteral("FUTCUR"));
        w->Field(PreviousTradesSimulatorW::kSymbolField)->setText(QStringLiteral("USDINR"));
        w->Field(PreviousTradesSimulatorW::kExpiryField)->setText(QStringLiteral("27JAN2022"));
        return w;
    }
    static void Grab(PreviousTradesSimulatorW& w, const char* name) {
        w.show();
        QCoreApplication::processEvents();
        SaveGrab(w.grab().toImage(), name);
    }
};

TEST_F(PreviousTradesSimulatorTest, AManagerPagesAnotherUsersTradesAndOpensOne) {
    gApp.m_Sessions[kMarketCD].m_nUserType = kUserBrMgr;
    SimulatorLink host;
    host.Connect("previous-trades.txt");
    if (HasFatalFailure()) return;
    auto trade = OpenWindow<CTradeWindow>(true); // made at logon, free until a trade is asked for
    auto w = Open();
    w->Field(PreviousTradesSimulatorW::kDealerField)
        ->setText(QStringLiteral("9")); // another user of the branch
    w->Submit();
    auto cell = [&](int row, int column) {
        return w->Grid(PreviousTradesSimulatorW::kTradeGridId)->GetItemText(row, column).trimmed();
    };
    ASSERT_TRUE(wintest::PumpUntil([&] { return cell(0, 7) == "7001"; }, 10000));
    EXPECT_EQ(w->GetDisplayState(), PreviousTradesSimulatorW::kListShown);
    EXPECT_EQ(cell(0, 3), "PART2");
    EXPECT_EQ(cell(0, 11), "A");
    EXPECT_EQ(cell(1, 3), ""); // the member's own participant
    EXPECT_EQ(cell(1, 10), "10:16");
    EXPECT_EQ(w->Grid(PreviousTradesSimulatorW::kSummaryGridId)->GetItemText(0, 8), "74.5100");
    EXPECT_EQ(w->Grid(PreviousTradesSimulatorW::kTotalsGridId)->GetItemText(0, 2), "447015.00");
    Grab(*w, "previous-trades-host.png");

    w->OnListKey(win::VK_NEXT);
    ASSERT_TRUE(wintest::PumpUntil([&] { return cell(0, 7) == "7002"; }, 10000));
    EXPECT_EQ(cell(1, 7), "8002");

    const QList<SimRequest>& got = host.sim.Requests();
    ASSERT_EQ(got.size(), 2);
    EXPECT_TRUE(host.sim.Mismatches().isEmpty()) << host.sim.Mismatches().join('\n').toStdString();
    EXPECT_EQ(got[0].message[88], ' ');
    // 'D' goes on from the last row with its paging keys as the host sent them.
    EXPECT_EQ(got[1].message[88], 'D');
    EXPECT_EQ(got[1].message.mid(78, 8), "PGKEY002");

    // A click on the second row opens the trade window on its trade. The trade window asks the
    // application whether the user may change trades; the test keeps its own database tasks.
    auto app = std::make_unique<CTraderApp>();
    SetThreadTasksLookup(&OwnTasks);
    w->OpenTradeWindow(1, 0);
    EXPECT_TRUE(wintest::PumpUntil(
        [&] { return trade->FieldText(TradeSteps::kTradeNumber) == "8002"; }, 10000));
    EXPECT_EQ(trade->GetMode(), 2);
    app.reset();
    SetThreadTasksLookup(&OwnTasks);
    host.Close();
}

TEST_F(PreviousTradesSimulatorTest, ADealersOwnTradesAreReadLocally) {
    gApp.m_Sessions[kMarketCD].m_nUserType = kUserDealer;
    OrderTradeRecord t{};
    t.iOrderTradeStatus = OrderKind::kTrade;
    t.iLatestStatus = LatestStatus::kTrade;
    t.dOrderNumber = 4001;
    SetFieldText(t.cInstrumentName, "FUTCUR");
    SetFieldText(t.cSymbol, "USDINR");
    SetFieldText(t.cSeries, "XX");
    t.lExpiryDate = Expiry(2022, 1, 27);
    t.lStrikePrice = -1;
    SetFieldText(t.cOptionType, "XX");
    t.iBuySell = 2;
    t.iMarketType = 1;
    t.iBookType = 1;
    SetFieldText(t.cBrokerId, "M0001");
    SetFieldText(t.cParticipant, "M0001");
    SetFieldText(t.cAccountNumber, "ACC1");
    t.iTraderNum = 7;
    t.iUsrBranchNo = 3;
    t.cOpenClose = 'O';
    t.cCoverUncover = 'V';
    t.lFillNumber = 61;
    t.lActivityTime = 1325672100;
    t.lFillQty = 2;
    t.lFillPrice = 745000000;
    Store(IdvRec::ORDER_TRADE, t, 1);
    SimulatorLink host;
    host.Connect("previous-trades.txt");
    if (HasFatalFailure()) return;
    auto w = Open();
    w->Submit();
    auto summary = [&](int column) {
        return w->Grid(PreviousTradesSimulatorW::kSummaryGridId)->GetItemText(0, column);
    };
    // The page is there at once; the summary the database lacks follows from the host.
    ASSERT_EQ(w->GetDisplayState(), PreviousTradesSimulatorW::kListShown);
    EXPECT_EQ(w->Grid(PreviousTradesSimulatorW::kTradeGridId)->GetItemText(0, 7), "61");
    ASSERT_TRUE(wintest::PumpUntil([&] { return summary(8) == "74.5200"; }, 10000));
    EXPECT_EQ(summary(10), "10:30");
    EXPECT_EQ(summary(11), "950");
    Grab(*w, "previous-trades-local.png");

    const QList<SimRequest>& got = host.sim.Requests();
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].code, 1140);
    EXPECT_TRUE(host.sim.Mismatches().isEmpty()) << host.sim.Mismatches().join('\n').toStdString();
    host.Close();
}

} // namespace
