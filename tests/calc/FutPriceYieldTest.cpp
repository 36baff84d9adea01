/*
 * Checks the bond future calculator at two levels. The plain functions are tested first, on one
 * sample bond: the codes for dates in the wrong order, and whether price, yield and carry cost
 * lead back to each other. The dialog is then tested for what it adds: which field each mode
 * opens, the refusal of an unknown contract, and the filling and limiting of fields.
 */
#include "calc/FutPriceYieldCalcDlg.h"
#include "tests/calc/CalcFixture.h"

#include <QLineEdit>

#include <cmath>
#include <memory>

using FutPriceYield::Inputs;

namespace {

// A 7.26 % bond maturing 14JAN2033; a future expiring 26MAR2026 and settling the next working
// day; a trade on 20JAN2026 settling on 21JAN2026.
Inputs FutBond() {
    Inputs in;
    in.expiry = "26MAR2026";
    in.settlementExpiry = "27MAR2026";
    in.maturity = "14JAN2033";
    in.tradeDate = "20JAN2026";
    in.settlementDate = "21JAN2026";
    in.price = 101.25;
    in.coupon = 7.26;
    in.futuresPrice = 101.5;
    return in;
}

} // namespace

TEST(FutPriceYieldTest, DateOrderCodes) {
    struct Case {
        const char* field;
        const char* date;
        int code;
    };
    // Code 0 means that the dates are in order; otherwise the code names the broken rule. The
    // cases sit on the boundaries: a settlement expiry equal to the expiry gives 4 and one equal
    // to the maturity gives 5, while a trade on the expiry day itself is still allowed and the day
    // after gives 9.
    const Case cases[] = {
        {"", "", 0},
        {"SE", "26MAR2026", 4},          {"SE", "14JAN2033", 5},
        {"M", "19JAN2026", 5},           {"T", "26MAR2026", 0},
        {"T", "27MAR2026", 9},           {"St", "20JAN2026", 12},
    };
    for (const Case& c : cases) {
        // Each case changes one date in a fresh copy, so no error carries over to the next.
        Inputs in = FutBond();
        const QByteArray date(c.date);
        if (QLatin1String(c.field) == QLatin1String("SE")) in.settlementExpiry = date;
        if (QLatin1String(c.field) == QLatin1String("M")) in.maturity = date;
        if (QLatin1String(c.field) == QLatin1String("T")) {
            in.tradeDate = date;
            // The settlement moves along with the trade date; left on 21JAN2026 it would come
            // before the trade and break a second rule.
            in.settlementDate = "30MAR2026";
        }
        if (QLatin1String(c.field) == QLatin1String("St")) in.settlementDate = date;
        EXPECT_EQ(FutPriceYield::CheckDateOrder(in, "20JAN2026"), c.code) << c.field << c.date;
    }
    Inputs late = FutBond();
    // The second argument is the current day, here one day past the maturity.
    EXPECT_EQ(FutPriceYield::CheckDateOrder(late, "15JAN2033"), 6);
    EXPECT_EQ(FutPriceYield::MessageText(13), QStringLiteral("Not a valid contract."));
    EXPECT_EQ(FutPriceYield::MessageText(1), QStringLiteral("Field can not be blank."));
    EXPECT_EQ(FutPriceYield::MessageText(2), QString());
}

TEST(FutPriceYieldTest, PriceYieldAndCarryAgree) {
    const Inputs from = FutBond();
    const FutPriceYield::Outputs priced = FutPriceYield::Calculate(from);
    // The price is a little above 100, so the yield must be somewhat below the coupon of 7.26; the
    // band is a rough check of that.
    EXPECT_GT(priced.underlyingYield, 6.5);
    EXPECT_LT(priced.underlyingYield, 7.5);
    EXPECT_GT(priced.futuresYield, 6.5);
    EXPECT_LT(priced.futuresYield, 7.5);
    // The yield and the carry cost each give the price back.
    Inputs byYield = from;
    byYield.mode = FutPriceYield::YieldMode;
    byYield.futuresYield = priced.futuresYield;
    EXPECT_NEAR(FutPriceYield::Calculate(byYield).futuresPrice, from.futuresPrice, 1e-4);
    for (auto method : {FutPriceYield::SimpleInterest, FutPriceYield::DailyCompounding,
                        FutPriceYield::ContinuousCompounding}) {
        Inputs withMethod = from;
        withMethod.method = method;
        const double carry = FutPriceYield::Calculate(withMethod).carry;
        ASSERT_TRUE(std::isfinite(carry)) << method;
        Inputs byCarry = withMethod;
        byCarry.mode = FutPriceYield::CarryMode;
        byCarry.carry = carry;
        if (method == FutPriceYield::SimpleInterest)
            EXPECT_NEAR(FutPriceYield::Calculate(byCarry).futuresPrice, from.futuresPrice, 1e-6);
        else // the simple rate rescaled: close to it, but not the same
            EXPECT_NEAR(carry, FutPriceYield::Calculate(from).carry, 0.2) << method;
    }
}

class FutPriceYieldDlgTest : public CalcFixture {};

TEST_F(FutPriceYieldDlgTest, ModesAndTheBlankCheck) {
    std::unique_ptr<CFutPriceYieldCalcDlg> dialog(new win::Final<CFutPriceYieldCalcDlg>());
    dialog->CreateHandle();
    // The unique_ptr owns the dialog. If closing deleted it as well, it would be deleted twice.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    using D = CFutPriceYieldCalcDlg;
    // The dialog opens in price mode. The field of the current mode can be typed into, and the
    // others hold results.
    EXPECT_TRUE(dialog->Field(D::IdFuturesPrice)->isEnabled());
    EXPECT_FALSE(dialog->Field(D::IdFuturesYield)->isEnabled());
    dialog->SetMode(FutPriceYield::CarryMode);
    EXPECT_TRUE(dialog->Field(D::IdCarry)->isEnabled());
    EXPECT_FALSE(dialog->Field(D::IdFuturesPrice)->isEnabled());
    // Without a database no futures contract is known.
    dialog->OnCalculate();
    EXPECT_EQ(dialog->ErrorCode(), 13);
    EXPECT_EQ(dialog->StatusText(), QStringLiteral("Not a valid contract."));
    // Tab out of a Friday's expiry puts the Monday into the settlement expiry.
    dialog->Field(D::IdExpiry)->setText(QStringLiteral("27MAR2026"));
    dialog->FillNextWorkingDay(D::IdExpiry);
    EXPECT_EQ(dialog->Field(D::IdSettlementExpiry)->text(), QStringLiteral("30MAR2026"));
    // A blank expiry has no next working day, and the date filled in before must not remain.
    dialog->Field(D::IdExpiry)->clear();
    dialog->FillNextWorkingDay(D::IdExpiry);
    EXPECT_EQ(dialog->Field(D::IdSettlementExpiry)->text(), QString());
    // Coupon: two integer digits, two decimals.
    dialog->Field(D::IdCoupon)->setText(QStringLiteral("7.265"));
    // The third decimal is dropped, not used for rounding.
    EXPECT_EQ(dialog->Field(D::IdCoupon)->text(), QStringLiteral("7.26"));
    GrabWindow(*dialog, "future-price-yield");
}
