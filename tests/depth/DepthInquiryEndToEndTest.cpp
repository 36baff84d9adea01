// The treasury-bill and spread market-by-price windows against the exchange simulator: the
// inquiry window sends their inquiries, the simulator answers them and then broadcasts what was
// asked for on the same link, and both windows show the answer and then the broadcast.

#include "tests/depth/MbpFixture.h"

#include "controls/GEdit.h"
#include "depth/SpdMBPDetails.h"
#include "depth/TBillMBP.h"
#include "inquiry/ComInquiryWnd.h"
#include "shell/NetworkProfile.h"
#include "tests/localdb/HandlerContracts.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/shell/SimulatorLink.h"

#include <QLabel>

namespace {

using namespace mbptest;
using W = CComInquiryWnd;

class DepthInquiryEndToEndTest : public MbpFixture {
protected:
    HandlerContracts handlerContracts; // the contracts entered, given back at the end
    void TearDown() override {
        m_host.Close();
        for (const auto& [kind, view] : m_views) {
            const int slot = gApp.m_WindowKinds.FindWindowIndex(kind, view);
            if (slot >= 0) gApp.m_WindowKinds.Unregister(kind, slot);
        }
        m_views.clear();
        MbpFixture::TearDown();
    }
    // A window of the kind, registered (free: for the inquiry tasks).
    template <class T> std::unique_ptr<T> Open(int kind, bool shown, bool isFree = true) {
        auto view = std::make_unique<win::Final<T>>();
        if (!view->GetSafeHwnd()) view->CreateHandle();
        const int slot = gApp.m_WindowKinds.Register(kind, view.get());
        EXPECT_GE(slot, 0);
        gApp.m_WindowKinds.SetFree(kind, slot, isFree);
        m_views.emplace_back(kind, view.get());
        if (shown) view->show();
        return view;
    }

    SimulatorLink m_host;

private:
    std::vector<std::pair<int, CMDIChildView*>> m_views;
};

} // namespace

TEST_F(DepthInquiryEndToEndTest, BothWindowsShowTheirAnswerAndThenTheBroadcast) {
    gApp.m_Sessions[kMarketCD].m_nUserId = 7;
    handlerContracts.AddContractDecimals(kRateFuture, "GS2031", 2);
    handlerContracts.AddContractDecimals(kFuture, "USDINR", 2);
    m_host.Connect("depth-inquiries.txt");
    auto bill = Open<C91TBillMBP>(kWnd91TBillMBP, true);
    bill->resize(800, 238);
    auto spread = Open<CSpdMBPDetails>(kWndSpdMBPDetails, true);
    auto window = Open<W>(kWndComInquiry, false, false);
    auto type = [&](int field, const char* text) {
        window->Field(field)->setText(QString::fromLatin1(text));
    };

    // Treasury-bill market by price: the reply, then the broadcast's rising bid.
    ASSERT_EQ(window->ShowView(W::kTreasuryBillMbp, nullptr), 1);
    window->Field(W::kInstrumentField)->SelectListItem(QStringLiteral("FUTIRT"), 0, 0);
    type(W::kSymbolField, "GS2031");
    type(W::kExpiryField, "29JAN2031");
    ASSERT_EQ(window->Submit(), 1);
    CGGrid* buy = bill->Grid(CMBP::kBuyGrid);
    ASSERT_TRUE(wintest::PumpUntil(
        [&] { return buy->GetItemText(0, 4).trimmed() == QLatin1String("92.00"); }, 10000))
        << m_host.sim.Log().join(QLatin1Char('\n')).toStdString() << " shows "
        << buy->GetItemText(0, 4).toStdString() << " token " << bill->TokenFilter() << " C3 "
        << bill->Grid(CMBP::kGridC)->GetItemText(0, 3).toStdString();
    EXPECT_EQ(buy->GetItemText(0, 2).trimmed(), QStringLiteral("98.00"));
    EXPECT_EQ(buy->GetItemText(0, 3).trimmed(), QStringLiteral("8.19"));
    ASSERT_TRUE(wintest::PumpUntil(
        [&] { return buy->GetItemText(0, 4).trimmed() == QLatin1String("92.10"); }, 10000));
    EXPECT_EQ(bill->Grid(CMBP::kGridC)->GetItemText(0, 1), QStringLiteral("600"));
    SaveGrab(bill->grab().toImage(), "tbill-mbp-end-to-end.png");

    // Spread market by price: the reply's negated buy difference, then the broadcast of the legs
    // in the other order.
    ASSERT_EQ(window->ShowView(W::kSpreadMarketByPrice, nullptr), 1);
    type(W::kSymbolField, "USDINR");
    type(W::kExpiryField, "29JAN2031");
    type(W::kLeg2SymbolField, "EURINR");
    type(W::kLeg2ExpiryField, "29JAN2031");
    ASSERT_EQ(window->Submit(), 1);
    CGGrid* spreadBuy = spread->Grid(CSpdMBPDetails::kBuyGrid);
    ASSERT_TRUE(wintest::PumpUntil(
        [&] { return spreadBuy->GetItemText(0, 2) == QLatin1String("-1.50"); }, 10000))
        << m_host.sim.Log().join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(wintest::PumpUntil(
        [&] { return spreadBuy->GetItemText(0, 2) == QLatin1String("1.75"); }, 10000));
    EXPECT_EQ(spread->Label(CSpdMBPDetails::kTradedLabel)->text(), QStringLiteral("TTQ  900"));
    SaveGrab(spread->grab().toImage(), "spread-mbp-end-to-end.png");
}
