/*
 * Lets the user pick a futures or option instrument, type the rest of a contract and have it
 * looked up in the local database. exec() fills the lists through OnInitDialog before showing the
 * dialog, and a change of instrument runs OnInstrumentChange, which empties the fields and opens
 * those the instrument needs. OnAdd copies the widgets into the m_str members, BuildKey turns
 * those members into a key, and two database lookups must both succeed before the dialog closes. A
 * failed lookup shows a message and leaves the dialog open with its fields as typed.
 */
#include "positions/ScenarioContractDlg.h"

#include "controls/ControlStyles.h"
#include "controls/GEdit.h"
#include "localdb/InstrumentRecords.h"
#include "localdb/LocalDB.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageBox.h"
#include "positions/PositionContracts.h"
#include "protocol/FieldText.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/HiddenComboBox.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <cstdlib>

namespace {

// The limits count characters, not digits.
constexpr int kSymbolLimit = 10;
// Eleven characters hold three digits, the point and seven decimals, as in 214.7483647, the
// largest strike an int32_t can hold in units of 1e-7.
constexpr int kStrikeLimit = 11;

} // namespace

// Builds and places the controls only; the instrument list stays empty until OnInitDialog runs.
CScenarioContractDlg::CScenarioContractDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CScenarioContractDlg"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setStyleSheet(QStringLiteral("CScenarioContractDlg { border: 1px solid palette(dark); }"));
    auto* group = new QGroupBox(QStringLiteral("Add Contracts to Scenario Builder"), this);
    group->setGeometry(6, 4, 588, 62);
    struct Place {
        const char* label;
        int x, width;
    };
    // The x and width of each label are repeated in the setGeometry call of its control below, so
    // a column has to be moved in both places.
    const Place places[] = {{"Instrument", 10, 80},
                            {"Symbol", 96, 90},
                            {"Expiry Date", 192, 90},
                            {"Strike price", 288, 90},
                            {"Option type", 384, 70}};
    for (const Place& p : places) {
        auto* label = new QLabel(QLatin1String(p.label), group);
        label->setGeometry(p.x, 16, p.width, 16);
    }
    m_InstrumentCombo = new QComboBox(group);
    m_InstrumentCombo->setObjectName(win::DialogItemName(kIdInstrument));
    m_InstrumentCombo->setGeometry(10, 34, 80, 22);
    m_SymbolEdit = new win::Final<CGEdit>(CGEdit::KindFree, 0, -1, group);
    m_SymbolEdit->SetCtrlId(kIdSymbol);
    m_SymbolEdit->setGeometry(96, 34, 90, 22);
    m_ExpiryEdit = new win::Final<CGEdit>(CGEdit::KindDate, 0, -1, group);
    m_ExpiryEdit->SetCtrlId(kIdExpiry);
    m_ExpiryEdit->setGeometry(192, 34, 90, 22);
    m_StrikeEdit = new win::Final<CGEdit>(CGEdit::KindDecimal, 0, -1, group);
    m_StrikeEdit->SetCtrlId(kIdStrike);
    m_StrikeEdit->setGeometry(288, 34, 90, 22);
    m_OptionTypeCombo = new QComboBox(group);
    m_OptionTypeCombo->setObjectName(win::DialogItemName(kIdOptionType));
    m_OptionTypeCombo->setGeometry(384, 34, 70, 22);
    auto* add = new QPushButton(QStringLiteral("&Add"), group);
    add->setObjectName(win::DialogItemName(kIdAdd));
    add->setGeometry(466, 32, 110, 26);
    // As the default button it also takes Enter pressed in one of the edits.
    add->setDefault(true);
    for (CGEdit* field : {m_SymbolEdit, m_ExpiryEdit, m_StrikeEdit})
        field->SetStyle(ctrl::ES_UPPERCASE | ctrl::ES_AUTOHSCROLL);
    // The group box with a margin of 6 at the right and bottom: 6 + 588 + 6 = 600 and 4 + 62 + 6 =
    // 72.
    resize(600, 72);
    // This signal also fires when code changes the index, which is why OnInitDialog blocks it
    // while filling the list.
    connect(m_InstrumentCombo, &QComboBox::currentIndexChanged, this,
            [this] { OnInstrumentChange(); });
    connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
}

// Every run reads the instruments again and starts with empty fields, even when the same dialog
// object is shown twice.
int CScenarioContractDlg::exec() {
    OnInitDialog();
    return QDialog::exec();
}

void CScenarioContractDlg::OnInitDialog() {
    // Futures and options, sorted by name, each with its id; cash instruments are left out.
    std::vector<InstrumentRecord> instruments;
    // Without a database the list stays empty, the index becomes -1 and the symbol and expiry
    // fields are disabled.
    if (gLocalDB) gLocalDB->ReadMultipleInstrument(instruments);
    std::sort(instruments.begin(), instruments.end(),
              [](const InstrumentRecord& a, const InstrumentRecord& b) {
                  return FieldText(a.instrumentName) < FieldText(b.instrumentName);
              });
    // Clearing the list and adding its first item both change the current index; unblocked, each
    // would run OnInstrumentChange on a half-filled list. The block lasts to the end of the
    // method, so the explicit call below does that work once.
    const QSignalBlocker block(m_InstrumentCombo);
    m_InstrumentCombo->clear();
    for (const InstrumentRecord& r : instruments)
        if (r.instrumentId > InstrumentIds::kLastCash)
            m_InstrumentCombo->addItem(QString::fromLatin1(FieldText(r.instrumentName)),
                                       int(r.instrumentId));
    m_InstrumentCombo->setCurrentIndex(m_InstrumentCombo->count() > 0 ? 0 : -1);
    // The option types are filled at once, so that an option listed first can be added.
    OnInstrumentChange();
    m_SymbolEdit->SetLimitText(kSymbolLimit);
    m_SymbolEdit->SetListMode(1);
    m_StrikeEdit->EnableNumericCheck();
    m_StrikeEdit->SetLimitText(kStrikeLimit);
    m_ExpiryEdit->SetCalendarDialog(1);
    m_ExpiryEdit->SetKeyNotify(0);
}

// Gives 0 when nothing is selected, which SetFieldStates takes as the sign to disable the symbol
// and expiry.
int CScenarioContractDlg::SelectedInstrumentId() const {
    return m_InstrumentCombo->currentIndex() < 0 ? 0 : m_InstrumentCombo->currentData().toInt();
}

void CScenarioContractDlg::SetFieldStates() {
    const int id = SelectedInstrumentId();
    // The old texts have to go before the fields are disabled: BuildKey does not look at the
    // enabled state, so a strike left over from an option would otherwise end up in the key of a
    // future.
    for (QLineEdit* field :
         {static_cast<QLineEdit*>(m_SymbolEdit), static_cast<QLineEdit*>(m_ExpiryEdit),
          static_cast<QLineEdit*>(m_StrikeEdit)})
        field->clear();
    m_SymbolEdit->setEnabled(id != 0);
    m_ExpiryEdit->setEnabled(id != 0);
    const bool option = PositionContracts::IsOptionId(id);
    m_StrikeEdit->setEnabled(option);
    m_OptionTypeCombo->setEnabled(option);
    if (id > InstrumentIds::kLastCash)
        m_SymbolEdit->SetAutoCompleteCombo(gApp.m_pSecurityList[kMarketCD]);
}

// SetFieldStates has to come first, because the enabled state it gives the option type list
// decides here whether the list is filled. For a future the list stays empty, its text is empty,
// and BuildKey turns that into "XX".
void CScenarioContractDlg::OnInstrumentChange() {
    SetFieldStates();
    m_OptionTypeCombo->clear();
    if (m_OptionTypeCombo->isEnabled()) {
        m_OptionTypeCombo->addItems({QStringLiteral("CE"), QStringLiteral("PE")});
        m_OptionTypeCombo->setCurrentIndex(0);
    }
}

ContractKey CScenarioContractDlg::BuildKey() const {
    ContractKey key{};
    // The key is made from the m_str members, not from the widgets, so OnAdd has to copy the texts
    // before it calls this.
    SetFieldText(key.instrumentName, m_strInstrument);
    SetFieldText(key.symbol, m_strSymbol);
    SetFieldText(key.series, "XX");
    // The expiry date at the expiry time of day.
    key.expiryDate =
        m_strExpiry.isEmpty() ? -1 : int32_t(gHandler.ParseExpiryDate(m_strExpiry.constData()));
    // The strike in units of 1e-7, converted exactly from the typed decimal.
    key.strikePrice = -1;
    QByteArray strike = m_strStrike;
    // A blank strike, a typed -1 or a text that cannot be converted keeps the -1 set above, the
    // strike of a future.
    if (!strike.isEmpty() && strike != "-1" && gHandler.ToImpliedDecimalText(strike)) {
        const long long units = std::strtoll(strike.constData(), nullptr, 10);
        // A typed 83.25 becomes 832500000 and fits. A typed 215 becomes 2150000000, above
        // 2147483647, and is set to 0 instead of wrapping round to some other strike.
        key.strikePrice = units > INT32_MAX || units < INT32_MIN ? 0 : int32_t(units);
    }
    SetFieldText(key.optionType, m_strOptionType.isEmpty() ? QByteArray("XX") : m_strOptionType);
    key.caLevel = 0;
    return key;
}

void CScenarioContractDlg::OnAdd() {
    // Reset first, so that a refused entry does not leave the token of an earlier one behind.
    m_nToken = 0;
    m_strInstrument = m_InstrumentCombo->currentText().toLatin1();
    m_strSymbol = m_SymbolEdit->text().toLatin1();
    m_strExpiry = m_ExpiryEdit->text().toLatin1();
    m_strStrike = m_StrikeEdit->text().toLatin1();
    m_strOptionType = m_OptionTypeCombo->currentText().toLatin1();
    const ContractKey key = BuildKey();
    int32_t token = 0;
    ContractRecord record{};
    // The tests run left to right: a null database stops before either call, and the status is
    // read only once a token was found. Non-zero means failure for both calls.
    if (!gLocalDB || gLocalDB->GetSecurityToken(key, &token) != 0 ||
        gLocalDB->GetSecurityStatus(&key, &record) != 0) {
        win::MessageBox(0, QStringLiteral("Invalid Contract"), QStringLiteral("ZOVA-CDS"),
                        win::MB_OK);
        return;
    }
    m_nToken = record.token;
    // From here on the member holds the record's integer strike as text, no longer the decimal the
    // user typed, so whoever reads it after accept must not treat it as typed input.
    m_strStrike = QByteArray::number(record.strikePrice);
    m_strOptionType = FieldText(record.optionType).toByteArray();
    accept();
}
