// End to end: an options chain opened from a blank market-watch row and built from its header
// as a user types it; the simulator's broadcast on loopback reaches the broadcast network
// window, the relays and the broadcast subscription window in a worker thread as the program
// installs them, and from there the chain's cells and its underlying's price on the GUI thread.

// First: the record fixtures' text helpers are bound before the settings' ones of the same name.
#include "tests/localdb/HandlerContracts.h"
#include "tests/marketwatch/BcastEndToEndTest.h"

#include "app/BcastWindows.h"
#include "controls/GEdit.h"
#include "localdb/BcastDBHandlers.h"
#include "quotes/OptionChain.h"
#include "quotes/OptionChainPaint.h"
#include "shell/ThreadWnd.h"
#include "shell/WindowCreator.h"
#include "tests/platform/WinTestSupport.h"
#include "tests/support/SourceTree.h"

#include <QKeyEvent>

using namespace mwtest;

namespace {

constexpr int32_t kCall82 = 35005;
constexpr int32_t kPut83 = 35004;

class OptionChainEndToEndTest : public BcastEndToEndTest {
protected:
    HandlerContracts handlerContracts; // the contracts entered, given back at the end
    void SetUp() override {
        MarketWatchLiveTest::SetUp();
        Store(Contract(kPut83, "OPTCUR", "USDINR", Expiry(2031, 1, 29), 830000000, "PE"));
        Store(Contract(kCall82, "OPTCUR", "USDINR", Expiry(2031, 1, 29), 820000000, "CE"));
        // A dealer's screen of 1024 x 768, as start-up measures it.
        gApp.m_ScreenSize = [] { return QSize(1024, 768); };
        gApp.ComputeScreenFactors();
        // Logon leaves the symbol's price decimals with the handler.
        handlerContracts.AddContractDecimals(kCall82, "USDINR", 4);
        InstallBroadcastWindows();
        gApp.InstallNetworkSite();
        ASSERT_TRUE(StartWorker());
    }
    void TearDown() override {
        for (CMDIChild* frame : chains)
            delete frame;
        StopWorker();
        BcastStoreShell::SetInputs({});
        for (const int kind : {kWndIndexDBHandler, kWndInqDBHandler})
            CWindowCreator::SetViewClass(kind, nullptr);
        for (const int kind : {kWndBcastSubscription, kWndBcastRelay, kWndTickerThreadHandler})
            SetThreadKindWindowMaker(kind, nullptr);
        gApp.SetOptionChainActive(0);
        gApp.m_ScreenSize = nullptr;
        gApp.m_fXFactor = gApp.m_fYFactor = 1.0f;
        gApp.m_DefaultFrameRect = {};
        MarketWatchLiveTest::TearDown();
    }

    COptionChain* OpenChain() {
        CMDIChild* frame =
            CMDIChild::Create(FrameInfo(&COptionChain::kClass, kWndOptionChain, {0, 0, 1020, 420}));
        if (!frame) return nullptr;
        chains.push_back(frame);
        return dynamic_cast<COptionChain*>(frame->GetView());
    }
    // Types a text into a header field and presses a key there, as a user does.
    static void Type(CGEdit* edit, const QString& text, int key = 0) {
        edit->setFocus();
        edit->selectAll();
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(edit, &press);
        }
        if (key) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QCoreApplication::sendEvent(edit, &press);
        }
        // The field posts its keys to the window.
        wintest::DeliverPosted();
    }

    std::vector<CMDIChild*> chains;
};

} // namespace

TEST_F(OptionChainEndToEndTest, ABroadcastRepaintsTheChainBuiltFromABlankRow) {
    CMarketWatch* watch = WatchWith({});
    ASSERT_NE(watch, nullptr);
    COptionChain* chain = OpenChain();
    ASSERT_NE(chain, nullptr);
    ASSERT_EQ(win::SendMessage(chain->GetSafeHwnd(), Msg::OpenWindow, 0, 0), 1);
    EXPECT_EQ(chain->HeaderEdit(COptionChain::kSymbolEdit)->text(), "SYMBOL");

    Type(chain->HeaderEdit(COptionChain::kSymbolEdit), "usdinr");
    Type(chain->HeaderEdit(COptionChain::kExpiryEdit), "29JAN2031", Qt::Key_Return);
    ASSERT_TRUE(chain->ChainShown());
    EXPECT_EQ(chain->LabelText(COptionChain::kSymbolLabel), "USDINR");
    CGGrid* grid = chain->Grid();
    ASSERT_EQ(grid->GetRowCount(), 2u);
    EXPECT_EQ(grid->GetItemText(0, kStrikeColumn), "82.0000");
    EXPECT_EQ(grid->GetItemText(1, kPutColumns.bidPrice), "0.0000");

    // The subscriptions reach the worker before the broadcast does.
    OpenNetwork();
    ASSERT_TRUE(network);
    ASSERT_TRUE(Broadcast("options-chain.txt"));

    ASSERT_TRUE(wintest::PumpUntil(
        [&] {
            return grid->GetItemText(0, kCallColumns.bidPrice) == "1.1500" &&
                   chain->LabelText(COptionChain::kUnderlyingPriceLabel) == "82.5000";
        },
        10000))
        << grid->GetItemText(0, kCallColumns.bidPrice).toStdString() << " "
        << chain->LabelText(COptionChain::kUnderlyingPriceLabel).toStdString();
    // A rising bid takes pair 2, on the price and its quantity.
    EXPECT_EQ(grid->GetItemText(0, kCallColumns.bidQuantity), "7");
    EXPECT_EQ(grid->GetItemPairBkColor(0, kCallColumns.bidPrice), grid->GetBkColorEntry(2));
    EXPECT_EQ(grid->GetItemPairBkColor(0, kCallColumns.bidQuantity), grid->GetBkColorEntry(2));
    EXPECT_EQ(grid->GetItemText(0, kCallColumns.offerPrice), "1.2500");
    EXPECT_EQ(grid->GetItemText(0, kCallColumns.lastPrice), "1.2000");
    EXPECT_EQ(grid->GetItemText(0, kCallColumns.change), "0.1000");
    // The put's side is untouched.
    EXPECT_EQ(grid->GetItemText(1, kPutColumns.bidPrice), "0.0000");
    EXPECT_TRUE(Boxes().empty());
    SaveGrab(chain->GetFrame()->grab().toImage(), "options-chain-live.png");
}
