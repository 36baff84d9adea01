// The calculators against a logged-on session: the exchange's zero-coupon curve (5297) comes
// as the message download that follows the logon begins and is kept by the curve dialog, which
// the logon made hidden; the menu item shows it with the curve. Each calculator then opens from
// its menu item.

#include "calc/YieldCurve.h"
#include "calc/ZeroCouponYieldDlg.h"
#include "platform/win/DialogItems.h"
#include "tests/app/MainRoadFixture.h"

#include <QFile>
#include <QLineEdit>

using namespace roadtest;

namespace {

class CalculatorsRoadTest : public MainRoadTest {};

QWidget* ShownTopLevel(const char* className) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() &&
            QLatin1String(w->metaObject()->className()) == QLatin1String(className))
            return w;
    return nullptr;
}

} // namespace

TEST_F(CalculatorsRoadTest, TheCurveArrivesWhileHiddenAndEachCalculatorOpens) {
    // The run command's exchange sends the curve (scenarios/yield-curve.txt).
    auto* logon = dynamic_cast<CLogon*>(CMDIChildView::InSlot(kWndLogon, 0));
    ASSERT_NE(logon, nullptr);
    ASSERT_NO_FATAL_FAILURE(LogOn(logon));

    CZeroCouponYieldDlg* curve = nullptr;
    ASSERT_TRUE(wintest::PumpUntil(
        [&] {
            curve = dynamic_cast<CZeroCouponYieldDlg*>(
                gApp.m_WindowKinds.Slot(kWndZeroCouponYield, 0).pWnd);
            return curve != nullptr;
        },
        20000));
    EXPECT_FALSE(curve->isVisible());
    ASSERT_TRUE(wintest::PumpUntil(
        [] { return QFile(CYieldCurve::GetFilePath()).size() == qint64(sizeof(ThetaRecord)); },
        20000))
        << sim.Log().join(QLatin1Char('\n')).toStdString();
    app->MainFrame()->RouteCommand(Cmd::ZeroCouponYieldCurve);
    ASSERT_TRUE(wintest::PumpUntil([&] { return curve->isVisible(); }, 10000));
    curve->findChild<QLineEdit*>(win::DialogItemName(CZeroCouponYieldDlg::IdYears))
        ->setText(QStringLiteral("2"));
    curve->OnCalculate();
    EXPECT_EQ(
        curve->findChild<QLineEdit*>(win::DialogItemName(CZeroCouponYieldDlg::IdRate))->text(),
        QStringLiteral("4.8964"));
    (void)curve->grab();
    EXPECT_EQ(curve->CurvePoints().size(), size_t(CYieldCurve::kPoints));
    EXPECT_EQ(curve->StatusText(), QString());

    const struct {
        int command;
        const char* className;
    } calculators[] = {
        {Cmd::OptionsCalculator, "CFAOCalc"},
        {Cmd::AdvancedOptionCalculator, "CAdvOptionCalcDlg"},
        {Cmd::VolatilityAndRates, "CVolIntRateDlg"},
        {Cmd::YieldCalculator, "CYieldCalcDlg"},
        {Cmd::FuturePriceYieldCalculator, "CFutPriceYieldCalcDlg"},
    };
    for (const auto& c : calculators) {
        app->MainFrame()->RouteCommand(c.command);
        EXPECT_TRUE(
            wintest::PumpUntil([&] { return ShownTopLevel(c.className) != nullptr; }, 10000))
            << c.className;
    }
}
