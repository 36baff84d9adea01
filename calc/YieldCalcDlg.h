#pragma once

// CYieldCalcDlg: "Yield Calculator" (template 225). Converts between the four quotes of a
// 91-day treasury-bill future (quote price, futures discount yield, valuation price, yield):
// the user picks one as the input, and Calculate shows all four as the exchange rounds them.

#include "platform/win/MsgTarget.h"

#include <QDialog>
#include <QString>

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace YieldCalc {

enum Input { QuotePrice = 0, DiscountYield = 1, Valuation = 2, Yield = 3 };

// The outcome of Calculate: a refusal text, or the four field texts (an empty text empties the
// field) in input order.
struct Result {
    QString error;
    std::array<QString, 4> texts;
};
Result Calculate(int input, const QString& text);

} // namespace YieldCalc

class CYieldCalcDlg : public QDialog, public win::CMsgTarget {
    Q_OBJECT
public:
    static constexpr int kIdTemplate = 225;
    enum Id {
        IdQuotePrice = 1213,
        IdDiscountYield = 1214,
        IdYield = 1215,
        IdValuation = 1216,
        IdInputField = 1228,
        IdReset = 1229,
        IdCalculate = 1230,
        IdStatus = 1193,
    };

    explicit CYieldCalcDlg(QWidget* parent = nullptr);
    ~CYieldCalcDlg() override;

    void OnInputFieldChange();
    void OnReset();
    void OnCalculate();
    QLineEdit* Field(int input) const { return m_fields[std::size_t(input)]; }
    QString StatusText() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QComboBox* m_pInput = nullptr;
    std::array<QLineEdit*, 4> m_fields{};
    QPushButton* m_pCalculate = nullptr;
    QLabel* m_pStatus = nullptr;
    int m_nInput = 0;
};
