// The Portfolio Monitor's scenario builder: what-if rows taken from ticked positions or named
// contracts, each revalued when it is edited (F4).

#include "controls/GListCtrl.h"
#include "platform/win/MessageBox.h"
#include "positions/PortfolioListColumns.h"
#include "positions/PortfolioMonitorDlg.h"
#include "positions/PositionContracts.h"
#include "positions/ScenarioContractDlg.h"
#include "positions/ScenarioRowDlg.h"
#include "services/GlobalHandler.h"

#include <QComboBox>
#include <QKeyEvent>

#include <cstdlib>

using namespace PortfolioList;

namespace {

// One day as a fraction of a 365-day year, the same year length ComputeExpiryAndGreeks uses when
// it turns years into days, so 73 days become 0.2 years here and 73 days again there.
constexpr double kYearsPerDay = 0.0027397260273972603;

} // namespace

// Runs for changes to the position list's cells and acts on column 0 alone. A row whose first cell
// has no check box is ignored, as is any change made while m_bFilling is raised.
void CPortfolioMonitorDlg::OnPositionItemChanged(int row, int column) {
    if (m_bFilling || column != 0) return;
    QTableWidgetItem* cell = m_PositionList->item(row, 0);
    if (!cell || !(cell->flags() & Qt::ItemIsUserCheckable)) return;
    // Only a change of the check box adds or removes the row's scenario.
    const bool checked = cell->checkState() == Qt::Checked;
    // The cell remembers the last check state acted on under this role. A change that leaves the
    // box as it was, such as a new colour, finds the two equal and stops here, so the overwrite
    // question is not asked again.
    constexpr int kSeenRole = Qt::UserRole + 1;
    if (cell->data(kSeenRole).toBool() == checked) return;
    // Storing the state changes the cell too and would call this method again; the flag makes that
    // nested call return at once.
    m_bFilling = true;
    cell->setData(kSeenRole, checked);
    m_bFilling = false;
    if (checked)
        AddPositionToScenario(row);
    else
        RemovePositionFromScenario(row);
    UpdateScenarioTotals();
}

// The item data of a scenario row is its contract token. Both ways of adding a row search here
// first, so a contract takes up one row at most; -1 means it has none yet.
int CPortfolioMonitorDlg::FindScenarioRow(int32_t token) const {
    for (int row = 0; row < m_ScenarioList->rowCount(); ++row)
        if (int32_t(m_ScenarioList->GetItemData(row)) == token) return row;
    return -1;
}

// The second button, No, is the default, so pressing Enter without reading keeps the existing row.
bool CPortfolioMonitorDlg::AskOverwrite(const QString& contract) {
    return win::MessageBox(GetSafeHwnd(),
                           contract + QStringLiteral("Already Exist, Overwrite Values?"),
                           QStringLiteral("ZOVA-CDS"),
                           win::MB_YESNO | win::MB_ICONQUESTION | win::MB_DEFBUTTON2) == win::IDYES;
}

// Copies the texts as the position list shows them, without valuing the contract again. If the
// contract already has a row, that row is overwritten in place after the user agrees; a refusal
// leaves it unchanged.
void CPortfolioMonitorDlg::AddPositionToScenario(int positionRow) {
    const auto* tag =
        reinterpret_cast<const PositionRowTag*>(m_PositionList->GetItemData(positionRow));
    if (!tag) return;
    int index = FindScenarioRow(tag->token);
    if (index >= 0) {
        const QString contract = QStringLiteral("%1 %2 %3 %4 %5\n")
                                     .arg(m_PositionList->ItemText(positionRow, kColInstrument),
                                          m_PositionList->ItemText(positionRow, kColSymbol),
                                          m_PositionList->ItemText(positionRow, kColExpiry),
                                          m_PositionList->ItemText(positionRow, kColStrike),
                                          m_PositionList->ItemText(positionRow, kColOptionType));
        if (!AskOverwrite(contract)) return;
    } else {
        index = m_ScenarioList->AppendRow(false);
    }
    // The scenario list has no check box column, so each text moves one column to the left:
    // position column 24, the last, lands in scenario column 23.
    for (int column = kColInstrument; column < kPositionColumns; ++column)
        m_ScenarioList->SetItemText(index, column - 1,
                                    m_PositionList->ItemText(positionRow, column));
    // Here the item data is the token itself, whereas a position row's is a pointer to its tag.
    // Going through uint32_t avoids sign extension, and FindScenarioRow narrows it back to the
    // same int32_t.
    m_ScenarioList->SetItemData(index, quintptr(uint32_t(tag->token)));
}

// Matches by token, so unticking also removes a row for the same contract that was added by name.
void CPortfolioMonitorDlg::RemovePositionFromScenario(int positionRow) {
    const auto* tag =
        reinterpret_cast<const PositionRowTag*>(m_PositionList->GetItemData(positionRow));
    if (!tag) return;
    const int index = FindScenarioRow(tag->token);
    if (index >= 0) m_ScenarioList->removeRow(index);
}

void CPortfolioMonitorDlg::OnAddContracts() {
    ContractChoice choice;
    if (m_fnChooseContract) {
        choice = m_fnChooseContract();
    } else {
        CScenarioContractDlg bar(this);
        if (bar.exec() != QDialog::Accepted) return;
        choice = {bar.m_nToken,    bar.m_strInstrument, bar.m_strSymbol,
                  bar.m_strExpiry, bar.m_strStrike,     bar.m_strOptionType};
    }
    // Token 0 stands for Cancel from the hook, and no row has been added or changed by this point.
    if (choice.token == 0) return;
    const QString strike = StrikeText(choice.strike, choice.symbol);
    const QString optionType = OptionTypeText(choice.optionType);
    int index = FindScenarioRow(choice.token);
    if (index >= 0) {
        const QString contract =
            QStringLiteral("%1 %2 %3 %4 %5\n")
                .arg(QString::fromLatin1(choice.instrument), QString::fromLatin1(choice.symbol),
                     QString::fromLatin1(choice.expiry), strike, optionType);
        if (!AskOverwrite(contract)) return;
    } else {
        index = m_ScenarioList->AppendRow(false);
    }
    PositionRow row;
    row.instrument = choice.instrument;
    row.symbol = choice.symbol;
    row.expiry = choice.expiry;
    row.strike = choice.strike;
    row.optionType = choice.optionType;
    row.token = choice.token;
    // The row carries the strike as chosen, because the contract lookup reads that text as a
    // number; the formatted strike goes only to the list and the question.
    m_Engine.ValueHostRow(row, Model(), DomesticRate(), ForeignRate(), Underlying());
    m_ScenarioList->SetItemText(index, kColInstrument - 1, QString::fromLatin1(choice.instrument));
    m_ScenarioList->SetItemText(index, kColSymbol - 1, QString::fromLatin1(choice.symbol));
    m_ScenarioList->SetItemText(index, kColExpiry - 1, QString::fromLatin1(choice.expiry));
    m_ScenarioList->SetItemText(index, kColStrike - 1, strike);
    m_ScenarioList->SetItemText(index, kColOptionType - 1, optionType);
    ShowScenarioRow(row, index);
    // The chosen token is used, not row.token, which FindRowContract resets to 0 when the lookup
    // fails.
    m_ScenarioList->SetItemData(index, quintptr(uint32_t(choice.token)));
    UpdateScenarioTotals();
}

PositionRow CPortfolioMonitorDlg::ReadScenarioRow(int index) const {
    PositionRow row = ReadListRow(*m_ScenarioList, index, 1);
    row.transactionCost *= 100000; // the scenario list shows the cost in lakhs
    return row;
}

// An empty combo has index -1, which is returned as it is; otherwise all positions and proprietary
// ones count as Pro, and any other choice as Client.
int CPortfolioMonitorDlg::ScenarioProClient() const {
    const int kind = m_ProCliCombo->currentIndex();
    if (m_ProCliCombo->count() == 0) return kind;
    return kind == kPositionsAll || kind == kPositionsProprietary ? kScenarioPro : kScenarioClient;
}

// Reads the selected row back from the list, merges the accepted edits, then fills in whichever of
// price and volatility is lacking and revalues the row. Cancelling leaves the list as it was.
void CPortfolioMonitorDlg::EditScenarioRow() {
    const int index = m_ScenarioList->SelectedRow();
    if (index < 0) return;
    PositionRow row = ReadScenarioRow(index);
    PositionRow out;
    if (m_fnEditRow) {
        if (!m_fnEditRow(row, out)) return;
    } else {
        CScenarioRowDlg dialog(row, m_ScenarioList->rect(), this);
        if (dialog.exec() != QDialog::Accepted) return;
        out = dialog.m_OutRow;
    }
    row.buyQty = out.buyQty;
    row.buyAvgPrice = out.buyAvgPrice;
    row.sellQty = out.sellQty;
    row.sellAvgPrice = out.sellAvgPrice;
    row.daysToExpiry = out.daysToExpiry;
    // When both come back as 0 the row keeps its former pair. Otherwise both are taken, zero
    // included, since the zero tells the option branch below which one to compute.
    if (out.ltp != 0 || out.impliedVolatility != 0) {
        row.ltp = out.ltp;
        row.impliedVolatility = out.impliedVolatility;
    }
    const int domesticRate = DomesticRate();
    const int foreignRate = GetSymbolForeignRate(row.symbol);
    const int model = Model();
    // The strike in units of 1e-7, converted exactly before the contract is looked up for its
    // underlying (74.25 is 742500000); an empty strike is 0.
    QByteArray strike = row.strike.trimmed();
    row.strike = "0";
    if (!strike.isEmpty() && gHandler.ToImpliedDecimalText(strike))
        row.strike = QByteArray::number(std::strtoll(strike.constData(), nullptr, 10));
    // Looking up the contract needs the strike already in whole units, so this must follow the
    // conversion above.
    const double underlying = m_Engine.GetUnderlyingPrice(row, Underlying());
    row.yearsToExpiry = row.daysToExpiry * kYearsPerDay;
    // A volatility without a price yields the price and greeks; a price without a volatility
    // yields the volatility and greeks. With both present neither call runs, and the row keeps the
    // greeks it was read with.
    if (PositionContracts::IsOption(row.instrument)) {
        if (row.impliedVolatility != 0 && row.ltp == 0)
            CPortfolioEngine::ComputeGreeksFromVolatility(row, model, underlying, domesticRate,
                                                          foreignRate);
        else if (row.ltp != 0 && row.impliedVolatility == 0)
            CPortfolioEngine::ComputeGreeksFromPrice(row, model, underlying, domesticRate,
                                                     foreignRate);
    }
    // Comes after the option pricing because mark to market uses row.ltp, which
    // ComputeGreeksFromVolatility may just have replaced.
    m_Engine.RevalueScenarioRow(row, ScenarioProClient());
    ShowScenarioRow(row, index);
    UpdateScenarioTotals();
}

bool CPortfolioMonitorDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_ScenarioList && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_F4:
            EditScenarioRow();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Not the dialog's Get, which would empty the scenario the list alone holds.
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}
