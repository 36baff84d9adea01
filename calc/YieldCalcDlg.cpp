/*
 * Converts one typed treasury-bill quote into the other three and shows all four in a modeless
 * dialog. The row chosen in the combo box, kept in m_nInput, decides which field is enabled and
 * which formulas of gHandler run. Pressing Calculate passes that field's text to
 * YieldCalc::Calculate, which touches no widget and returns either a refusal or the rounded texts.
 * The dialog then puts the refusal in the status line or the texts in the fields. Choosing another
 * input or pressing Reset empties the fields and the status.
 */
#include "calc/YieldCalcDlg.h"

#include "calc/CalcFields.h"
#include "platform/win/DialogItems.h"
#include "services/GlobalHandler.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr qint32 kYieldCalcTick = 25000; // 0.0025 in units of 1e-7
// Ids, labels and combo items share the order of YieldCalc::Input, because the combo row is used
// directly as the field index and as the input kind. A change of order must be made in all of them
// and in the enum.
constexpr std::array<int, 4> kYieldCalcFieldIds = {CYieldCalcDlg::IdQuotePrice,
                                                   CYieldCalcDlg::IdDiscountYield,
                                                   CYieldCalcDlg::IdValuation,
                                                   CYieldCalcDlg::IdYield};
constexpr const char* kYieldCalcLabels[] = {"Quote Price (Rs.)", "Futures Discount Yield",
                                            "Valuation Price (Rs.)", "Yield"};
constexpr const char* kYieldCalcItems[] = {"Quote Price", "Futures Discount Yield",
                                           "Valuation Price", "Yield"};
const QColor kYieldCalcDisabled(235, 233, 220);

QString YieldCalcText(double value) {
    return QString::asprintf("%.4lf", value);
}

// Whether the number is a whole number of ticks, as printed with six decimals.
bool YieldCalcOnTick(double value) {
    // Whole-number arithmetic avoids the rounding noise of a floating-point remainder. In units of
    // 1e-7, 6.5025 is 65025000 and divides evenly by 25000, while 6.5030 is 65030000 and leaves
    // 5000.
    QByteArray text = QByteArray::number(value, 'f', 6);
    if (!gHandler.ToImpliedDecimalText(text)) return false;
    return text.toLongLong() % kYieldCalcTick == 0;
}

} // namespace

YieldCalc::Result YieldCalc::Calculate(int input, const QString& text) {
    Result r;
    if (text.trimmed().isEmpty()) {
        r.error = QStringLiteral("Field cannot be left blank");
        return r;
    }
    // Text that is not a number converts to 0, so it gets the same refusal as a typed zero.
    const double x = text.toDouble();
    if (x == 0) {
        r.error = QStringLiteral("Invalid Price");
        return r;
    }
    // The limit holds for the two prices only; a yield of 100 or more goes on to the formulas.
    if ((input == QuotePrice || input == Valuation) && x >= 100) {
        r.error = QStringLiteral("Price cannot be greater than Face Value");
        return r;
    }
    // Valuation and yield are accepted between ticks, with up to the decimals typed.
    if ((input == QuotePrice || input == DiscountYield) && !YieldCalcOnTick(x)) {
        r.error = QStringLiteral("Value should be a multiple of tick size");
        return r;
    }
    const CGlobalHandler& g = gHandler;
    double q = 0, d = 0, v = 0, y = 0;
    switch (input) {
    case QuotePrice:
        q = x;
        v = g.TBillValuationFromQuotePrice(x);
        d = g.TBillDiscountYieldFromQuotePrice(x);
        y = g.TBillYieldFromQuotePrice(x);
        break;
    case DiscountYield:
        d = x;
        v = g.TBillValuationFromDiscountYield(x);
        q = g.TBillQuotePriceFromDiscountYield(x);
        y = g.TBillYieldFromDiscountYield(x);
        break;
    case Valuation:
        v = x;
        d = g.TBillDiscountYieldFromValuation(x);
        q = g.TBillQuotePriceFromValuation(x);
        y = g.TBillYieldFromValuation(x);
        break;
    default:
        y = x;
        v = g.TBillValuationFromYield(x);
        d = g.TBillDiscountYieldFromYield(x);
        q = g.TBillQuotePriceFromYield(x);
        break;
    }
    // The checks use the rounded value, the one that would be shown: a valuation of 99.99996
    // rounds to 100.0000 and leaves its text empty. A result out of range gives no error, just an
    // empty field.
    const double vr = g.RoundTo4Decimals(v);
    if (vr > 0 && vr < 100) r.texts[Valuation] = YieldCalcText(vr);
    const double yr = g.RoundTo4Decimals(y);
    if (yr > 0) r.texts[Yield] = YieldCalcText(yr);
    // Quote price and discount yield are rounded to the 0.0025 tick instead of to four decimals,
    // and one that rounds to 0 stays empty.
    if (q > 0) {
        const double qr = g.RoundToTick(q, kYieldCalcTick);
        if (qr != 0 && qr < 100) r.texts[QuotePrice] = YieldCalcText(qr);
    }
    if (d > 0) {
        const double dr = g.RoundToTick(d, kYieldCalcTick);
        if (dr != 0) r.texts[DiscountYield] = YieldCalcText(dr);
    }
    return r;
}

CYieldCalcDlg::CYieldCalcDlg(QWidget* parent) : QDialog(parent) {
    // Closing deletes the dialog, so it must be created with new and its pointer must not be used
    // after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(QStringLiteral("Yield Calculator"));
    const auto named = [](QWidget* w, int id) {
        w->setObjectName(win::DialogItemName(id));
        return w;
    };
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Select Input Field:"), this), 0, 0);
    m_pInput = new QComboBox(this);
    for (const char* item : kYieldCalcItems)
        m_pInput->addItem(QString::fromLatin1(item));
    grid->addWidget(named(m_pInput, IdInputField), 0, 1);
    // Three of the four fields are disabled at a time yet show results, so their text is kept
    // black rather than greyed.
    QPalette disabled = palette();
    disabled.setColor(QPalette::Disabled, QPalette::Base, kYieldCalcDisabled);
    disabled.setColor(QPalette::Disabled, QPalette::Text, Qt::black);
    for (int i = 0; i < 4; ++i) {
        auto* field = new QLineEdit(this);
        field->setContextMenuPolicy(Qt::NoContextMenu);
        field->setPalette(disabled);
        named(field, kYieldCalcFieldIds[std::size_t(i)]);
        CalcFields::KeepNumeric(field, 3, 4);
        m_fields[std::size_t(i)] = field;
        grid->addWidget(new QLabel(QString::fromLatin1(kYieldCalcLabels[i]), this), i + 1, 0);
        grid->addWidget(field, i + 1, 1);
    }
    m_pCalculate = new QPushButton(QStringLiteral("&Calculate"), this);
    m_pCalculate->setDefault(true);
    named(m_pCalculate, IdCalculate);
    auto* reset = new QPushButton(QStringLiteral("&Reset"), this);
    named(reset, IdReset);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_pCalculate);
    buttons->addWidget(reset);
    buttons->addStretch(1);
    m_pStatus = new QLabel(this);
    m_pStatus->setAlignment(Qt::AlignCenter);
    m_pStatus->setMinimumWidth(280);
    named(m_pStatus, IdStatus);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->addWidget(m_pStatus);
    // Connected only now, because adding the first item already changes the index from -1 to 0,
    // and the handler needs the fields, the button and the status label to exist.
    connect(m_pInput, &QComboBox::currentIndexChanged, this, [this] { OnInputFieldChange(); });
    connect(m_pCalculate, &QPushButton::clicked, this, [this] { OnCalculate(); });
    connect(reset, &QPushButton::clicked, this, [this] { OnReset(); });
    // No index change follows the connection, so the first enabling of fields has to be done by
    // hand.
    OnInputFieldChange();
}

CYieldCalcDlg::~CYieldCalcDlg() {
    // The child widgets are destroyed by the base class after this class's own part is gone. A
    // signal sent at that time would run a lambda on a half-destroyed dialog.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
}

QString CYieldCalcDlg::StatusText() const {
    return m_pStatus->text();
}

void CYieldCalcDlg::OnInputFieldChange() {
    for (QLineEdit* field : m_fields)
        field->clear();
    m_pStatus->clear();
    // An empty selection has index -1; it is taken as the first input so that m_nInput stays a
    // valid array index.
    m_nInput = std::max(0, m_pInput->currentIndex());
    for (int i = 0; i < 4; ++i)
        m_fields[std::size_t(i)]->setEnabled(i == m_nInput);
    m_pCalculate->setEnabled(true);
    Field(m_nInput)->selectAll();
}

void CYieldCalcDlg::OnReset() {
    m_pStatus->clear();
    for (QLineEdit* field : m_fields)
        field->clear();
    m_pInput->setCurrentIndex(0);
    // setCurrentIndex sends no signal when row 0 is already selected, so the handler is called
    // directly. When the row did change it runs twice, with the same outcome.
    OnInputFieldChange();
    m_pInput->setFocus();
}

void CYieldCalcDlg::OnCalculate() {
    m_pStatus->clear();
    m_pCalculate->setFocus();
    const YieldCalc::Result r = YieldCalc::Calculate(m_nInput, Field(m_nInput)->text());
    // A refusal leaves the other fields as they were and returns the focus to the input; after a
    // success the focus stays on the button.
    if (!r.error.isEmpty()) {
        m_pStatus->setText(r.error);
        Field(m_nInput)->setFocus();
        return;
    }
    // The input field is rewritten too, in its rounded form. Signals are blocked so that no
    // text-change handler reacts to results as if they had been typed.
    for (int i = 0; i < 4; ++i) {
        const QSignalBlocker block(m_fields[std::size_t(i)]);
        m_fields[std::size_t(i)]->setText(r.texts[std::size_t(i)]);
    }
}

void CYieldCalcDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}
