// The market-by-order inquiry from the common inquiry window against the exchange simulator:
// the auction criteria typed as a dealer would, request 1010 at the host, its reply 1011 in the
// market-by-order window, and an auction status change after it.

#include "tests/depth/MboFixture.h"

#include "controls/GEdit.h"
#include "inquiry/ComInquiryWnd.h"
#include "platform/win/MessageQueue.h"
#include "services/Messages.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/shell/SimulatorLink.h"

#include <QLabel>

namespace {

using namespace mbotest;
using MboEndToEndW = CComInquiryWnd;

class MboEndToEndTest : public MboFixture {
protected:
    void TearDown() override {
        m_host.Close();
        if (m_criteriaSlot >= 0) gApp.m_WindowKinds.Unregister(kWndComInquiry, m_criteriaSlot);
        m_criteria.reset();
        MboFixture::TearDown();
    }

    SimulatorLink m_host;
    std::unique_ptr<MboEndToEndW> m_criteria;
    int m_criteriaSlot = -1;
};

TEST_F(MboEndToEndTest, AnAuctionInquiryIsAnsweredByTheHostAndFollowsItsStatus) {
    Store(Instrument(1, "UNDIRD"));
    ContractRecord gs = Contract(2001, "UNDIRD", "GS2031", -1);
    SetFieldText(gs.series, "GS");
    gs.marketTypes[3].status = 2;
    Store(gs);

    m_host.Connect("market-by-order-reply.txt");

    // The market-by-order window, free for a result and shown (its frame would show it).
    gApp.m_WindowKinds.SetFree(kWndMBO, gApp.m_WindowKinds.FindWindowIndex(kWndMBO, mbo), true);
    mbo->show();
    m_criteria = std::make_unique<win::Final<MboEndToEndW>>();
    m_criteria->CreateHandle();
    m_criteriaSlot = gApp.m_WindowKinds.Register(kWndComInquiry, m_criteria.get());
    ASSERT_EQ(m_criteria->ShowView(MboEndToEndW::kMarketByOrder, nullptr), 1);
    EXPECT_EQ(m_criteria->FieldText(MboEndToEndW::kInstrumentField), "UNDIRD");
    m_criteria->Field(MboEndToEndW::kSymbolField)->setText(QStringLiteral("GS2031"));
    m_criteria->Field(MboEndToEndW::kAuctionField)->setText(QStringLiteral("12"));
    ASSERT_EQ(m_criteria->Submit(), 1);
    ASSERT_TRUE(
        wintest::PumpUntil([&] { return Cell(CMBO::kSummaryGrid, 0, 2) == "GS2031"; }, 10000));

    EXPECT_EQ(m_host.sim.Requests().size(), 1);
    EXPECT_TRUE(m_host.sim.Mismatches().isEmpty())
        << m_host.sim.Mismatches().join('\n').toStdString();
    EXPECT_EQ(mbo->Key().token, 2001);
    EXPECT_EQ(mbo->Key().auctionNumber, 12);
    EXPECT_EQ(Cell(CMBO::kSummaryGrid, 0, 0), "AU");
    EXPECT_EQ(Cell(CMBO::kSummaryGrid, 0, 4), "O");
    // The token's decimals: 7 while no contract parameters are loaded.
    EXPECT_EQ(Cell(CMBO::kSummaryGrid, 0, 8), "101.2500000");
    EXPECT_EQ(Cell(CMBO::kAuctionGrid, 0, 1), "P");
    EXPECT_EQ(Cell(CMBO::kAuctionGrid, 0, 2), "SELL");
    EXPECT_EQ(Cell(CMBO::kAuctionGrid, 0, 3), "101.2000000");
    EXPECT_EQ(Cell(CMBO::kBuyGrid, 0, 1), "AON");
    EXPECT_EQ(Cell(CMBO::kSellGrid, 0, 0), "101.3000000");
    EXPECT_EQ(Cell(CMBO::kSellGrid, 0, 1).trimmed(), "50");
    EXPECT_EQ(Cell(CMBO::kSellGrid, 0, 4), "*    ");
    EXPECT_EQ(Cell(CMBO::kBuyTotals, 0, 0).trimmed(), "600");
    EXPECT_EQ(mbo->CaptionLabel()->text(),
              QString::fromLatin1(CMBO::kCaptionText) + QStringLiteral("10:15:30"));

    // The routing tables post an auction status change to the window.
    const std::vector<uint8_t> change = AuctionStatus(12, 'C');
    const mbptest::PooledMessage p = mbptest::Pool(change);
    ASSERT_TRUE(win::PostMessage(mbo->GetSafeHwnd(), Msg::HostMessage, p.wParam, p.block));
    ASSERT_TRUE(wintest::PumpUntil([&] { return Cell(CMBO::kAuctionGrid, 0, 1) == "C"; }, 10000));
    EXPECT_EQ(CellPair(CMBO::kAuctionGrid, 0, 1), 3);
}

} // namespace
