/*
 * Edits the figures of one scenario row and checks them before handing them back. The constructor
 * keeps a copy of the caller's row in m_InRow, exec() writes its figures into the fields through
 * OnInitDialog, and Enter, caught by an invisible default button, runs OnEnter. That either shows
 * the first failed check in the status label and stays open, or parses the fields into m_OutRow
 * and accepts. m_InRow is left unchanged, and only the seven edited figures are written to
 * m_OutRow, so the contract itself has to be taken from the input row.
 */
#include "positions/ScenarioRowDlg.h"

#include "controls/ControlStyles.h"
#include "controls/GEdit.h"
#include "platform/win/DialogItems.h"
#include "positions/PositionContracts.h"
#include "services/GlobalHandler.h"

#include <QLabel>
#include <QPushButton>

#include <cstdlib>

namespace {

// Nine digits reach 999999999, which still fits the int that atoi returns.
constexpr int kQtyLimit = 9;
constexpr int kPriceLimit = 11;
// Three digits, the point and four decimals, as in 100.2500; it goes with kPriceIntegerDigits and
// kIvDecimals below.
constexpr int kIvLimit = 8;
// Three digits keep a typed value at 999 or less, well inside the int16_t it is narrowed to in
// OnEnter.
constexpr int kDaysLimit = 3;
constexpr int kPriceIntegerDigits = 3;
constexpr int kIvDecimals = 4;

// Pads to at least three characters: 83.25 with 4 decimals gives "83.2500", but 5 with 0 decimals
// gives two blanks and a 5. atof skips such leading blanks when the field is read back.
QString Fixed(double value, int decimals) {
    return QString::asprintf("%3.*f", decimals, value);
}

} // namespace

CScenarioRowDlg::CScenarioRowDlg(const PositionRow& row, const QRect&, QWidget* parent)
    : QDialog(parent), m_InRow(row) {
    setObjectName(QStringLiteral("CScenarioRowDlg"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setStyleSheet(QStringLiteral("CScenarioRowDlg { border: 1px solid palette(dark); }"));
    struct Field {
        const char* label;
        int id, kind, limit;
        // Points at the dialog's own member, so that the loop below can store the edit it creates
        // there.
        CGEdit** member;
    };
    // The order here is the order on screen from left to right, and also the order of creation,
    // which Qt uses for Tab by default.
    const Field fields[] = {
        {"Buy Qty", kIdBuyQty, CGEdit::KindDigits, kQtyLimit, &m_BuyQtyEdit},
        {"Buy Avg Price", kIdBuyAvg, CGEdit::KindDecimal, kPriceLimit, &m_BuyAvgEdit},
        {"Sell Qty", kIdSellQty, CGEdit::KindDigits, kQtyLimit, &m_SellQtyEdit},
        {"Sell Avg Price", kIdSellAvg, CGEdit::KindDecimal, kPriceLimit, &m_SellAvgEdit},
        {"LTP", kIdLtp, CGEdit::KindDecimal, kPriceLimit, &m_LtpEdit},
        {"Implied Volatility", kIdIv, CGEdit::KindDecimal, kIvLimit, &m_IvEdit},
        {"Days to Expiry", kIdDays, CGEdit::KindDigits, kDaysLimit, &m_DaysEdit},
    };
    // The column pitch; an edit is 6 narrower, which leaves the gap. Seven columns from 8 end at x
    // = 8 + 7 * 96 = 680, so the status label is 664 wide and the dialog 684.
    constexpr int kWidth = 96;
    int x = 8;
    for (const Field& f : fields) {
        auto* label = new QLabel(QLatin1String(f.label), this);
        label->setGeometry(x, 6, kWidth, 16);
        auto* edit = new win::Final<CGEdit>(f.kind, 0, -1, this);
        edit->SetCtrlId(f.id);
        edit->SetStyle(ctrl::ES_RIGHT | ctrl::ES_AUTOHSCROLL);
        edit->setGeometry(x, 24, kWidth - 6, 22);
        edit->SetLimitText(f.limit);
        edit->EnablePaste(0);
        if (f.kind == CGEdit::KindDecimal) edit->EnableNumericCheck();
        *f.member = edit;
        x += kWidth;
    }
    m_pStatus = new QLabel(this);
    m_pStatus->setObjectName(win::DialogItemName(kIdStatus));
    m_pStatus->setGeometry(8, 50, x - 16, 18);
    m_pStatus->setStyleSheet(QStringLiteral("color: #b00000;"));
    // Enter runs the checks through the hidden default button.
    auto* enter = new QPushButton(QStringLiteral("Button1"), this);
    enter->setObjectName(win::DialogItemName(kIdEnter));
    enter->setGeometry(0, 0, 1, 1);
    enter->setDefault(true);
    enter->setAutoDefault(true);
    // Shrunk to nothing instead of hidden, because QDialog clicks the default button on Enter only
    // while that button is visible.
    enter->setFixedSize(0, 0);
    connect(enter, &QPushButton::clicked, this, [this] { OnEnter(); });
    resize(x + 4, 72);
}

// Fills the fields anew from m_InRow on every run, so edits of an earlier run are dropped.
int CScenarioRowDlg::exec() {
    OnInitDialog();
    return QDialog::exec();
}

void CScenarioRowDlg::OnInitDialog() {
    // The precision belongs to the symbol, so the three price fields share it; the volatility has
    // its own fixed four decimals.
    const int decimals = gHandler.GetSymbolDecimals(m_InRow.symbol);
    for (CGEdit* price : {m_BuyAvgEdit, m_SellAvgEdit, m_LtpEdit})
        price->SetDigits(kPriceIntegerDigits, decimals);
    m_IvEdit->SetDigits(kPriceIntegerDigits, kIvDecimals);
    m_BuyQtyEdit->setText(QString::number(m_InRow.buyQty));
    m_SellQtyEdit->setText(QString::number(m_InRow.sellQty));
    m_BuyAvgEdit->setText(Fixed(m_InRow.buyAvgPrice, decimals));
    m_SellAvgEdit->setText(Fixed(m_InRow.sellAvgPrice, decimals));
    m_LtpEdit->setText(Fixed(m_InRow.ltp, decimals));
    m_IvEdit->setText(Fixed(m_InRow.impliedVolatility, kIvDecimals));
    m_DaysEdit->setText(QString::number(m_InRow.daysToExpiry));
    // A future (or an instrument not known) has no implied volatility.
    if (!PositionContracts::IsOption(m_InRow.instrument)) {
        // Left blank, the field also keeps the rule in OnEnter that LTP and volatility must not
        // both be filled from stopping a future.
        m_IvEdit->clear();
        m_IvEdit->setEnabled(false);
    }
    m_BuyQtyEdit->setFocus();
}

// Reports one failure at a time, in a fixed order: the blank quantity and price fields, then LTP
// against volatility, then the days. m_OutRow is not touched until every check has passed.
void CScenarioRowDlg::OnEnter() {
    struct Check {
        const CGEdit* field;
        const char* text;
    };
    // An option opens with both fields filled, so one of them has to be emptied before Enter is
    // accepted. Only two filled fields are refused; two blank ones pass.
    const bool both = !m_LtpEdit->text().left(kPriceLimit).isEmpty() &&
                      !m_IvEdit->text().left(kIvLimit).isEmpty();
    const char* failure = nullptr;
    for (const Check& c : {Check{m_BuyQtyEdit, "Buy Qty field cannot be blank."},
                           Check{m_BuyAvgEdit, "Buy Avg. Price field cannot be blank."},
                           Check{m_SellQtyEdit, "Sell Qty field cannot be blank."},
                           Check{m_SellAvgEdit, "Sell Avg. Price field cannot be blank."}})
        if (!failure && c.field->text().isEmpty()) failure = c.text;
    if (!failure && both) failure = "Either LTP or IV field should be blank.";
    if (!failure && m_DaysEdit->text().isEmpty()) failure = "Days to expiry field cannot be blank.";
    if (failure) {
        m_pStatus->setText(QLatin1String(failure));
        return;
    }
    // Returns the bytes by value; the temporary lives to the end of the full expression, so the
    // pointer from constData() is valid during the call to atoi or atof, but must not be kept.
    auto number = [](const CGEdit* field) { return field->text().toLatin1(); };
    m_OutRow.buyQty = std::atoi(number(m_BuyQtyEdit).constData());
    m_OutRow.buyAvgPrice = std::atof(number(m_BuyAvgEdit).constData());
    m_OutRow.sellQty = std::atoi(number(m_SellQtyEdit).constData());
    m_OutRow.sellAvgPrice = std::atof(number(m_SellAvgEdit).constData());
    // Of LTP and volatility, the one left blank is read as 0, which is what atof gives for an
    // empty text.
    m_OutRow.ltp = std::atof(number(m_LtpEdit).constData());
    m_OutRow.impliedVolatility = std::atof(number(m_IvEdit).constData());
    m_OutRow.daysToExpiry = int16_t(std::atoi(number(m_DaysEdit).constData()));
    accept();
}

// The message of the last refused Enter, empty until one has been refused.
QString CScenarioRowDlg::Status() const {
    return m_pStatus->text();
}
