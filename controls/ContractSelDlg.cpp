/*
 * Ties the shared contract fields to a dialog: it sets them up before the first showing and can
 * fill them from the contract selected elsewhere in the program. Setup runs from DoModal, or from
 * showEvent when the dialog is opened another way. SelectCurrentContract takes a descriptor from
 * the installed finder or from gHandler, turns away some kinds of contract, and writes the rest in
 * a fixed order.
 */
#include "controls/ContractSelDlg.h"

#include "controls/GEdit.h"
#include "platform/win/DialogItems.h"
#include "services/GlobalHandler.h"
#include "services/MarketWatchRegistry.h"

#include <QComboBox>

namespace {

// Market types whose contracts are no single contract: spreads and cross-currency pairs.
constexpr int kSpreadMarketType = 5;
constexpr int kCrossCurrencyMarketType = 7;

// Installed at start-up on the GUI thread and read there only.
CContractSelDlg::SelectedContractFinder g_selectedContractFinder = nullptr;

} // namespace

CContractSelDlg::CContractSelDlg(int templateId, QWidget* parent)
    : QDialog(parent), CContractSelFields(this, Kind::Dialog) {
    setObjectName(win::DialogItemName(templateId));
}

void CContractSelDlg::OnInitDialog() {
    // showEvent tests this flag, so the showing that follows DoModal does not repeat the setup. An
    // override that left out this base method would run again at each showing.
    m_initialised = true;
    BindContractControls();
}

int CContractSelDlg::DoModal() {
    OnInitDialog();
    return exec();
}

void CContractSelDlg::showEvent(QShowEvent* event) {
    if (!m_initialised) OnInitDialog();
    QDialog::showEvent(event);
}

void CContractSelDlg::FillInstrumentCombo(uint32_t flags, int) {
    FillInstruments(flags, true);
}

void CContractSelDlg::FillOptionTypeCombo(uint32_t flags, int) {
    FillOptionTypes(flags & ContractFill::All, flags);
}

void CContractSelDlg::SetSelectedContractFinder(SelectedContractFinder finder) {
    g_selectedContractFinder = finder;
}

int CContractSelDlg::SelectCurrentContract() {
    ContractDescriptor descriptor{};
    if (g_selectedContractFinder)
        g_selectedContractFinder(descriptor);
    else
        gHandler.GetSelectedContract(descriptor);
    ContractSel::DescriptorFields fields = ContractSel::ReadDescriptor(descriptor);
    if (fields.marketType == gHandler.MarketTypeToText(kSpreadMarketType) ||
        fields.marketType == gHandler.MarketTypeToText(kCrossCurrencyMarketType))
        fields = {};
    // No control has been touched yet, so an answer of 0 leaves the form as it was.
    if (gHandler.LookupInstrumentId(fields.instrument.toLatin1()) <= InstrumentIds::kLastCash)
        return 0;
    QComboBox* instrument = Combo(ContractCtl::Instrument);
    instrument->setCurrentIndex(instrument->findText(fields.instrument, Qt::MatchExactly));
    // Called by hand, since setCurrentIndex does not raise the activated signal. It clears the
    // text fields and refills the option types, so it must come before the lines below.
    OnSelChangeInstrument();
    SymbolEdit().setText(fields.symbol);
    ExpiryEdit().setText(fields.expiry);
    if (QLineEdit* strike = Edit(ContractCtl::Strike)) strike->setText(fields.strike);
    QComboBox* optionType = Combo(ContractCtl::OptionType);
    optionType->setCurrentIndex(optionType->findText(fields.optionType, Qt::MatchExactly));
    return 1;
}
