/*
 * Builds a one-line entry bar and hands back a kind and a value. Both constructors go through
 * Build, which makes the five labels, the kind list and the value field; the longer one then
 * replaces the captions with the contract's texts and places the bar. The decimals of the value
 * field follow the chosen kind and are set whenever the field takes the focus. OnEnter stores the
 * results and accepts the bar if the value is not empty.
 */
#include "controls/ContractBarDlg.h"

#include "controls/GEdit.h"
#include "platform/win/DialogItems.h"
#include "services/GlobalHandler.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr int kContractBarHeight = 25;
constexpr int kContractBarValueLength = 11;
constexpr int kContractBarVolatilityDecimals = 4;

} // namespace

CContractBarDlg::CContractBarDlg(QWidget* parent) : QDialog(parent) {
    Build(-1, QString(), false);
}

CContractBarDlg::CContractBarDlg(const QString& instrument, const QString& symbol,
                                 const QString& expiry, const QString& strike,
                                 const QString& optionType, const QRect& place, int kind,
                                 const QString& value, QWidget* parent)
    : QDialog(parent), m_strSymbol(symbol) {
    // One missing part makes the bar fall back to its plain captions and an empty value, while the
    // kind is still taken over.
    const bool all = !instrument.isEmpty() && !symbol.isEmpty() && !expiry.isEmpty() &&
                     !strike.isEmpty() && !optionType.isEmpty();
    Build(kind, all ? value : QString(), all);
    if (all) {
        const QString texts[] = {instrument, symbol, expiry, strike, optionType};
        const int ids[] = {IdInstrument, IdSymbol, IdExpiry, IdStrike, IdOptionType};
        for (int i = 0; i < 5; ++i)
            if (auto* label = qobject_cast<QLabel*>(win::GetDlgItem(this, ids[i])))
                label->setText(texts[i]);
    }
    // A null rectangle leaves the placing to Qt. Otherwise the bar covers the last 25 pixels of
    // the rectangle: with top 100 and height 200 it starts at 275 and ends level with the bottom
    // edge.
    if (!place.isNull())
        setGeometry(place.left(), place.top() + place.height() - kContractBarHeight, place.width(),
                    kContractBarHeight);
}

void CContractBarDlg::Build(int kind, const QString& value, bool) {
    setModal(true);
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    setStyleSheet(QStringLiteral("CContractBarDlg { border: 1px solid palette(dark); }"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(3, 1, 3, 1);
    const char* captions[] = {"Instrument", "Symbol", "Expiry Date", "Strike Price", "Opt"};
    const int ids[] = {IdInstrument, IdSymbol, IdExpiry, IdStrike, IdOptionType};
    for (int i = 0; i < 5; ++i) {
        auto* label = new QLabel(QString::fromLatin1(captions[i]), this);
        label->setObjectName(win::DialogItemName(ids[i]));
        row->addWidget(label, 1);
    }
    m_pKind = new QComboBox(this);
    m_pKind->setObjectName(win::DialogItemName(IdKind));
    m_pKind->addItems({QStringLiteral("Premium"), QStringLiteral("Volatility")});
    // A kind that is neither of the two entries becomes -1, which shows no selection.
    m_pKind->setCurrentIndex(kind == Premium || kind == Volatility ? kind : -1);
    row->addWidget(m_pKind);
    m_pValue = new win::Final<CGEdit>(CGEdit::KindDecimal, 0, -1, this);
    m_pValue->SetCtrlId(IdValue);
    m_pValue->EnableNumericCheck(1);
    m_pValue->SetLimitText(kContractBarValueLength);
    m_pValue->setText(value);
    m_pValue->installEventFilter(this);
    row->addWidget(m_pValue, 1);
    auto* enter = new QPushButton(QStringLiteral("Button1"), this);
    enter->setObjectName(win::DialogItemName(IdDefault));
    enter->setDefault(true);
    enter->hide();
    connect(enter, &QPushButton::clicked, this, [this] { OnEnter(); });
    m_pValue->setFocus();
}

int CContractBarDlg::ValueDecimals() const {
    // No selection (-1) counts as not Premium and so gets four decimals too.
    if (m_pKind->currentIndex() != Premium) return kContractBarVolatilityDecimals;
    return gHandler.GetSymbolDecimals(m_strSymbol.toLatin1());
}

bool CContractBarDlg::eventFilter(QObject* watched, QEvent* event) {
    // Picking another kind does not touch the field; the new decimals apply when the user returns
    // to it. The event is passed on below, so the field still handles its own focus.
    if (watched == m_pValue && event->type() == QEvent::FocusIn)
        m_pValue->SetDigits(3, ValueDecimals());
    return QDialog::eventFilter(watched, event);
}

void CContractBarDlg::OnEnter() {
    m_nKind = m_pKind->currentIndex();
    m_strValue = m_pValue->text();
    if (!m_strValue.isEmpty()) {
        accept();
        return;
    }
    m_pValue->setFocus();
    // Back to no result, so a bar dismissed after an empty Enter reports -1. An accepted bar
    // reports -1 as well if no kind was selected, so the dialog's result code is what tells the
    // two apart.
    m_nKind = -1;
}
