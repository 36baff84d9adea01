// The run command's option series live: the exchange streams its options with the logon's
// reference data; the options chain, opened from the market watch's blank row with the series
// typed into its header, shows every strike of it, and the exchange's price moves (the run
// command's scenarios) reach the chain's cells and its future's price through the program's
// broadcast path, and so does their underlying's value.

#include "controls/GEdit.h"
#include "quotes/OptionChain.h"
#include "quotes/OptionChainPaint.h"
#include "tests/app/MainRoadFixture.h"

#include <QKeyEvent>

using namespace roadtest;

namespace {

class OptionSeriesRoadTest : public MainRoadTest {
protected:
    // Types a text into a header field and presses a key there, as a user does.
    static void TypeInto(CGEdit* edit, const QString& text, int key = 0) {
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
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST_F(OptionSeriesRoadTest, TheOptionsOfTheRunCommandMoveInTheOptionsChain) {
    auto* logon = dynamic_cast<CLogon*>(CMDIChildView::InSlot(kWndLogon, 0));
    ASSERT_NE(logon, nullptr);
    ASSERT_NO_FATAL_FAILURE(LogOn(logon));
    ContractRecord option{};
    ASSERT_EQ(gLocalDB->GetSecRecordByToken(1241, &option), 0);
    EXPECT_STREQ(option.instrumentName, "OPTCUR");

    auto* watch = dynamic_cast<CMarketWatch*>(CMDIChildView::InSlot(kWndMarketWatch, 0));
    ASSERT_NE(watch, nullptr);
    app->MainFrame()->activateWindow();
    watch->GetGrid()->SelectRow(0, 1);
    app->MainFrame()->RouteCommand(Cmd::OptionsChain);
    COptionChain* chain = nullptr;
    ASSERT_TRUE(wintest::PumpUntil(
        [&] {
            chain = dynamic_cast<COptionChain*>(CMDIChildView::InSlot(kWndOptionChain, 0));
            return chain && chain->isVisible();
        },
        10000));
    TypeInto(chain->HeaderEdit(COptionChain::kInstrumentEdit), QStringLiteral("OPTCUR"));
    TypeInto(chain->HeaderEdit(COptionChain::kSymbolEdit), QStringLiteral("USDINR"));
    TypeInto(chain->HeaderEdit(COptionChain::kExpiryEdit), QStringLiteral("01JAN2027"),
             Qt::Key_Return);
    ASSERT_TRUE(wintest::PumpUntil([&] { return chain->ChainShown(); }, 10000));
    CGGrid* grid = chain->Grid();
    ASSERT_EQ(grid->GetRowCount(), 8u);
    EXPECT_EQ(grid->GetItemText(0, kStrikeColumn), "81.5000");
    EXPECT_EQ(grid->GetItemText(7, kStrikeColumn), "83.2500");

    // The run command's price moves: its futures', its options' and their underlying's.
    Scenario moves;
    QString error;
    for (const char* file : {"price-moves.txt", "option-moves.txt"})
        ASSERT_TRUE(
            moves.LoadFile(SourcePath("tools/hostsim/scenarios/") + QLatin1String(file), &error))
            << error.toStdString();
    ASSERT_EQ(moves.moves.size(), 4);
    sim.Load(moves);
    ASSERT_TRUE(sim.StartBroadcast(kGroup, broadcastPort));
    // The options are priced from their underlying as it moves, on the day the simulator runs,
    // with the exchange's rate and a volatility of 6 %: every call and put shows about that much.
    const auto volatility = [&](int row, int column) {
        const QString text = grid->GetItemText(row, column);
        bool number = false;
        const double value = text.toDouble(&number);
        return number ? value : -1.0;
    };
    const auto everyVolatilityNearSix = [&] {
        for (int row = 0; row < 8; ++row)
            for (const int column : {kCallColumns.volatility, kPutColumns.volatility})
                if (std::abs(volatility(row, column) - 6.0) > 0.5) return false;
        return true;
    };
    ASSERT_TRUE(wintest::PumpUntil(
        [&] {
            const double future = chain->LabelText(COptionChain::kFuturePriceLabel).toDouble();
            const double underlying =
                chain->LabelText(COptionChain::kUnderlyingPriceLabel).toDouble();
            return std::abs(future - 82.35) <= 0.1 && std::abs(underlying - 82.30) <= 0.1 &&
                   everyVolatilityNearSix();
        },
        30000))
        << chain->LabelText(COptionChain::kFuturePriceLabel).toStdString() << " "
        << chain->LabelText(COptionChain::kUnderlyingPriceLabel).toStdString() << " "
        << grid->GetItemText(0, kCallColumns.volatility).toStdString() << " "
        << grid->GetItemText(0, kPutColumns.volatility).toStdString() << " "
        << grid->GetItemText(7, kCallColumns.volatility).toStdString() << " "
        << grid->GetItemText(7, kPutColumns.volatility).toStdString();
    EXPECT_NE(grid->GetItemText(3, kCallColumns.bidPrice), "0.0000");
    SaveGrab(chain->GetFrame()->grab().toImage(), "options-run-command.png");
    Grab("options-run-command-screen.png");
}
