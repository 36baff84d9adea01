/*
 * Checks a calculator that takes one of four figures (quote price, discount yield, valuation
 * price, yield) and derives the others. The first tests call Calculate directly for results and
 * refusals. The dialog test then shows that one field at a time accepts input, that OnCalculate
 * fills the rest or reports an error, and that choosing another input clears old results.
 */
#include "calc/YieldCalcDlg.h"
#include "platform/win/DialogItems.h"
#include "tests/calc/CalcFixture.h"

#include <QComboBox>
#include <QLineEdit>

#include <memory>

using YieldCalc::Calculate;

TEST(YieldCalcTest, ConversionsFromEachInput) {
    struct Case {
        int input;
        const char* typed;
        const char* quote;
        const char* discount;
        const char* valuation;
        const char* yield;
    };
    // The first four rows describe one instrument entered four ways. From 98.5 the discount is 100
    // - 98.5 = 1.5, the valuation 100 - 1.5 / 4 = 99.625, and the yield 0.375 / 99.625 * 365 / 91,
    // or 1.5098 %. In the last row the discount is above 100, so 100 less the discount would be
    // negative and the quote is left blank without an error.
    const Case cases[] = {
        {YieldCalc::QuotePrice, "98.5", "98.5000", "1.5000", "99.6250", "1.5098"},
        {YieldCalc::DiscountYield, "1.5", "98.5000", "1.5000", "99.6250", "1.5098"},
        {YieldCalc::Valuation, "99.625", "98.5000", "1.5000", "99.6250", "1.5098"},
        {YieldCalc::Yield, "1.5098", "98.5000", "1.5000", "99.6250", "1.5098"},
        // A yield so large that the valuation price falls to 75 or below has no quote price.
        {YieldCalc::Yield, "500", "", "221.9500", "44.5122", "500.0000"},
    };
    for (const Case& c : cases) {
        const YieldCalc::Result r = Calculate(c.input, QLatin1String(c.typed));
        EXPECT_EQ(r.error, QString()) << c.typed;
        // The texts come in the order quote, discount, valuation, yield, which is also the order
        // of the dialog's fields.
        EXPECT_EQ(r.texts[0], QLatin1String(c.quote)) << c.typed;
        EXPECT_EQ(r.texts[1], QLatin1String(c.discount)) << c.typed;
        EXPECT_EQ(r.texts[2], QLatin1String(c.valuation)) << c.typed;
        EXPECT_EQ(r.texts[3], QLatin1String(c.yield)) << c.typed;
    }
}

TEST(YieldCalcTest, RefusedInputs) {
    struct Case {
        int input;
        const char* typed;
        const char* error;
    };
    // A price equal to the face value of 100 is already refused, for quote and valuation alike.
    // 98.501 and 1.501 are within range and fail only on the tick.
    const Case cases[] = {
        {YieldCalc::QuotePrice, "", "Field cannot be left blank"},
        {YieldCalc::Yield, "0", "Invalid Price"},
        {YieldCalc::QuotePrice, "100", "Price cannot be greater than Face Value"},
        {YieldCalc::Valuation, "100", "Price cannot be greater than Face Value"},
        {YieldCalc::QuotePrice, "98.501", "Value should be a multiple of tick size"},
        {YieldCalc::DiscountYield, "1.501", "Value should be a multiple of tick size"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Calculate(c.input, QLatin1String(c.typed)).error, QLatin1String(c.error))
            << c.typed;
    // A valuation price is never held to the tick.
    EXPECT_EQ(Calculate(YieldCalc::Valuation, QStringLiteral("99.6251")).error, QString());
}

class YieldCalcDlgTest : public CalcFixture {};

TEST_F(YieldCalcDlgTest, OneFieldIsTheInputAndCalculateFillsTheOthers) {
    std::unique_ptr<CYieldCalcDlg> dialog(new win::Final<CYieldCalcDlg>());
    dialog->CreateHandle();
    dialog->show();
    // A new dialog starts with the quote price as its input; the other three fields are locked.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(dialog->Field(i)->isEnabled(), i == 0) << i;
    dialog->Field(0)->setText(QStringLiteral("98.5"));
    dialog->OnCalculate();
    EXPECT_EQ(dialog->Field(1)->text(), QStringLiteral("1.5000"));
    EXPECT_EQ(dialog->Field(2)->text(), QStringLiteral("99.6250"));
    EXPECT_EQ(dialog->Field(3)->text(), QStringLiteral("1.5098"));
    GrabWindow(*dialog, "yield-calculator");
    // Five decimals cannot be typed.
    dialog->Field(0)->setText(QStringLiteral("98.50251"));
    EXPECT_EQ(dialog->Field(0)->text(), QStringLiteral("98.5025"));
    auto* input = qobject_cast<QComboBox*>(win::GetDlgItem(dialog.get(), CYieldCalcDlg::IdInputField));
    // The YieldCalc constants serve both as positions in the combo box and as field numbers, so
    // the two orders must stay the same.
    input->setCurrentIndex(YieldCalc::Valuation);
    EXPECT_TRUE(dialog->Field(YieldCalc::Valuation)->isEnabled());
    EXPECT_FALSE(dialog->Field(YieldCalc::QuotePrice)->isEnabled());
    // The 1.5000 calculated earlier is gone, so no result stays beside an input it does not belong
    // to.
    EXPECT_EQ(dialog->Field(YieldCalc::DiscountYield)->text(), QString());
    // The new input field is empty after the switch, and the refusal appears in the status text.
    dialog->OnCalculate();
    EXPECT_EQ(dialog->StatusText(), QStringLiteral("Field cannot be left blank"));
}
