/*
 * Edits a grid of cost percentages, four rows of three parts and a total, and stores it for every
 * instrument of the chosen type. Choosing a type empties the grid and loads one stored record for
 * that type. Leaving a part field adds up its row again, and OnSet adds up and checks all rows
 * before it writes anything. Both sums go through RowUnits, which works in whole ten-thousandths
 * of a percent, so the total shown, the total checked and the total stored agree. The order of
 * rows and columns is shared by the names, the control ids, RowRates and the arrays of parts, and
 * has to be changed in all of them together.
 */
#include "positions/TransactionCostDlg.h"

#include "controls/GEdit.h"
#include "localdb/InstrumentRecords.h"
#include "localdb/LocalDB.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MsgTarget.h"
#include "protocol/FieldText.h"
#include "shell/DialogParts.h"
#include "shell/UserTypes.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <vector>

namespace {

// One unit is the last decimal a field shows: 0.0125 % is 125 units, and the limit of 100 % is
// 1000000.
constexpr long long kUnitsPerPercent = 10000;
constexpr long long kLimitUnits = 100 * kUnitsPerPercent;

const char* const kRowNames[] = {"PRO BUY", "PRO SELL", "CLI BUY", "CLI SELL"};
const char* const kColumnNames[] = {"STT %", "Stamp Duty %", "Transaction Charges %", "Total %"};
const char kTooHigh[] = "Total Transaction Cost cannot be greater than 100%";
const char kNotSaved[] = "Total Transaction Cost cannot be greater than 100% - Not Saved";
const char kSetDone[] = "Transaction cost set successfully.";
const char kSetFailed[] = "Unable to set transaction cost.";
const char kOptionsNote[] = "Transaction charges shall be computed on option premium.";

// Four decimals match the unit exactly, so a total turned into text loses nothing: 125 units
// become "0.0125".
QString Percent(double value) {
    return QString::asprintf("%.4f", value);
}

// Returns a reference into the caller's record, so OnSet can fill the record through it. The row
// must be 0 to 3; it is not checked.
TransactionCostRates& RowRates(TransactionCostRecord& r, int row) {
    TransactionCostRates* rows[] = {&r.proBuy, &r.proSell, &r.clientBuy, &r.clientSell};
    return *rows[row];
}

} // namespace

CTransactionCostDlg::CTransactionCostDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Set Transaction Cost"));
    DialogParts::UseDialogFont(this);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Instrument Type"), this));
    m_pType = win::NamedItem(new QComboBox(this), kIdInstrumentType);
    top->addWidget(m_pType);
    top->addStretch();
    layout->addLayout(top);

    auto* grid = new QGridLayout;
    // Runs up to and including kParts, because the total is the column after the parts. The + 1
    // leaves grid column 0 for the row names, as row 0 is left for the headings.
    for (int c = 0; c <= kParts; ++c)
        grid->addWidget(new QLabel(QString::fromLatin1(kColumnNames[c]), this), 0, c + 1);
    for (int r = 0; r < kRows; ++r) {
        grid->addWidget(new QLabel(QString::fromLatin1(kRowNames[r]), this), r + 1, 0);
        for (int c = 0; c <= kParts; ++c) {
            // The total is derived, so its field is disabled and has no handler. A part reports
            // editingFinished, which setText does not emit, so loading stored values does not
            // start a recalculation.
            auto* field = new win::Final<CGEdit>(CGEdit::KindDecimal, 0, -1, this);
            field->SetCtrlId(kIdField[size_t(r)][size_t(c)]);
            m_Fields[size_t(r)][size_t(c)] = field;
            grid->addWidget(field, r + 1, c + 1);
            if (c == kParts)
                field->setEnabled(false);
            else
                connect(field, &QLineEdit::editingFinished, this, [this, r] { UpdateRowTotal(r); });
        }
    }
    layout->addLayout(grid);
    m_pStatus = win::NamedItem(new QLabel(this), kIdStatus);
    m_pNote = win::NamedItem(new QLabel(this), kIdNote);
    layout->addWidget(m_pStatus);
    layout->addWidget(m_pNote);
    auto* buttons = new QHBoxLayout;
    auto* set = win::NamedItem(new QPushButton(QStringLiteral("&Set"), this), kIdSet);
    auto* exit = win::NamedItem(new QPushButton(QStringLiteral("&Exit"), this), kIdExit);
    buttons->addStretch();
    buttons->addWidget(set);
    buttons->addWidget(exit);
    layout->addLayout(buttons);
    connect(set, &QPushButton::clicked, this, &CTransactionCostDlg::OnSet);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    // activated comes only from a choice by the user, so setting the index in OnInitDialog does
    // not run the handler. It also comes when the current type is chosen again, which discards
    // unsaved edits.
    connect(m_pType, &QComboBox::activated, this, [this] { OnInstrumentTypeChange(); });
}

int CTransactionCostDlg::exec() {
    OnInitDialog();
    return QDialog::exec();
}

void CTransactionCostDlg::OnInitDialog() {
    ResetFields();
    SetupFields();
    m_pType->clear();
    m_pType->addItems({QStringLiteral("Futures"), QStringLiteral("Options")});
    // Has to be set before LoadCosts, which takes the type to read from this index.
    m_pType->setCurrentIndex(kFutures);
    LoadCosts();
    m_pNote->clear();
}

// Covers the total column too, so a type without a stored record shows zeros throughout.
void CTransactionCostDlg::ResetFields() {
    for (auto& row : m_Fields)
        for (QLineEdit* field : row)
            field->setText(Percent(0));
}

// Stops before the total column, which the user cannot type in.
void CTransactionCostDlg::SetupFields() {
    for (auto& row : m_Fields)
        for (int c = 0; c < kParts; ++c) {
            // The grid holds QLineEdit pointers, but the constructor put a CGEdit in every cell,
            // so the cast holds.
            auto* field = static_cast<CGEdit*>(row[size_t(c)]);
            // Two digits before the point keep a single part at 99.9999 or less, so the limit of
            // 100 can be reached only by a sum.
            field->SetDigits(2, 4);
            // Two digits, the point and four decimals: the texts the dialog shows fit.
            field->SetLimitText(7);
            field->EnableNumericCheck();
            field->EnablePaste(0);
        }
}

// One record can stand for the whole type, because OnSet writes the same rates to all its
// instruments. When nothing is read the fields are left as they are, so callers run ResetFields
// first or the figures of the previous type would stay.
void CTransactionCostDlg::LoadCosts() {
    TransactionCostRecord rec{};
    const int32_t kind = m_pType->currentIndex() == kOptions ? CostInstrumentKind::kOptions
                                                             : CostInstrumentKind::kFutures;
    if (!gLocalDB || gLocalDB->ReadTransactionCostFromDBFirstRecord(&rec, kind, kMarketCD) != 0)
        return;
    for (int r = 0; r < kRows; ++r) {
        const TransactionCostRates& rates = RowRates(rec, r);
        // The total is shown as stored and is not added up again here.
        const double values[] = {rates.stt, rates.stampDuty, rates.transactionCharges, rates.total};
        for (int c = 0; c <= kParts; ++c)
            m_Fields[size_t(r)][size_t(c)]->setText(Percent(values[c]));
    }
}

void CTransactionCostDlg::OnInstrumentTypeChange() {
    m_pStatus->clear();
    ResetFields();
    LoadCosts();
    m_pNote->setText(m_pType->currentIndex() == kOptions ? QString::fromLatin1(kOptionsNote)
                                                         : QString());
}

long long CTransactionCostDlg::RowUnits(int row) const {
    long long units = 0;
    for (int c = 0; c < kParts; ++c) {
        bool ok = false;
        const double value = m_Fields[size_t(row)][size_t(c)]->text().toDouble(&ok);
        // Each part is rounded before it is added, so binary fractions cannot pile up: 33.3333 +
        // 33.3333 + 33.3334 gives 333333 + 333333 + 333334 = 1000000, exactly the limit.
        if (ok && std::isfinite(value)) units += std::llround(value * kUnitsPerPercent);
    }
    return units;
}

void CTransactionCostDlg::SetStatus(const char* text) {
    m_pStatus->setText(QString::fromLatin1(text));
}

void CTransactionCostDlg::UpdateRowTotal(int row) {
    const long long units = RowUnits(row);
    // The status label is shared by the rows, so leaving a good row also removes a message about
    // another one.
    m_pStatus->clear();
    QLineEdit* total = m_Fields[size_t(row)][kParts];
    // A sum of exactly 100 is refused too; the largest total that passes is 99.9999. The total is
    // blanked so that no outdated figure stands beside the message.
    if (units >= kLimitUnits) {
        SetStatus(kTooHigh);
        total->clear();
        return;
    }
    total->setText(Percent(double(units) / kUnitsPerPercent));
}

void CTransactionCostDlg::OnSet() {
    TransactionCostRecord rec{};
    // Fills the record row by row and returns at the first row that reaches the limit, before the
    // database is touched.
    for (int r = 0; r < kRows; ++r) {
        const long long units = RowUnits(r);
        m_pStatus->clear();
        QLineEdit* total = m_Fields[size_t(r)][kParts];
        if (units >= kLimitUnits) {
            SetStatus(kNotSaved);
            total->clear();
            return;
        }
        total->setText(Percent(double(units) / kUnitsPerPercent));
        TransactionCostRates& rates = RowRates(rec, r);
        // In the order of the columns, so index c picks the same part in the record and in the
        // grid.
        double* parts[] = {&rates.stt, &rates.stampDuty, &rates.transactionCharges};
        for (int c = 0; c < kParts; ++c)
            *parts[c] = m_Fields[size_t(r)][size_t(c)]->text().toDouble();
        // Taken from the whole units, not from a sum of the doubles, so the stored total equals
        // the one just shown.
        rates.total = double(units) / kUnitsPerPercent;
    }
    if (!gLocalDB) return;
    std::vector<InstrumentRecord> instruments;
    gLocalDB->GetAllInstruments(instruments);
    const bool options = m_pType->currentIndex() == kOptions;
    int written = 0;
    for (const InstrumentRecord& instrument : instruments) {
        const int16_t id = instrument.instrumentId;
        // The same id ranges as PositionContracts::IsFuturesId and IsOptionId; cash instruments
        // fall outside both.
        const bool wanted =
            options ? id > InstrumentIds::kLastFutures
                    : id > InstrumentIds::kLastCash && id <= InstrumentIds::kLastFutures;
        if (!wanted) continue;
        // The record is reused: only the name changes from one instrument to the next, the rates
        // stay.
        SetFieldText(rec.instrumentName, FieldText(instrument.instrumentName));
        // The first failure ends the loop; instruments handled before it have already been passed
        // to the database.
        if (gLocalDB->AddTransactionCostToDB(&rec, kMarketCD) != 0) {
            SetStatus(kSetFailed);
            return;
        }
        ++written;
    }
    // When no instrument of the chosen type is listed, nothing was written and no success is
    // reported.
    if (written > 0) SetStatus(kSetDone);
}
