#pragma once

#include "controls/ContractSelFields.h"

#include <QDialog>

struct ContractDescriptor;

// The base of the dialogs in which the user names one contract by its parts: market type,
// instrument, symbol, series, expiry date, strike price and option type. The derived dialog
// builds its template with the contract controls (ids in ContractCtl; it places SymbolEdit()
// and ExpiryEdit()), decides what the lists offer by their fill flags, and reads the entered
// texts when the user confirms.
class CContractSelDlg : public QDialog, public CContractSelFields {
public:
    CContractSelDlg(int templateId, QWidget* parent);

    // Connects the template's controls; derived dialogs call it first in their own.
    virtual void OnInitDialog();
    int DoModal();

    // Fill flags in ContractFill; remember has no effect.
    void FillInstrumentCombo(uint32_t flags, int remember = 0);
    void FillOptionTypeCombo(uint32_t flags, int remember = 0);
    // Fills the fields from the contract selected in the market watch or, while it is the
    // source, the options chain; 1 when it filled them, 0 for none, a spread or
    // cross-currency contract, or a cash instrument.
    int SelectCurrentContract();

    // Where SelectCurrentContract finds the contract selected now. The shell installs its finder
    // at start-up (the options chain's contract while the chain is the source); without one, and
    // after SetSelectedContractFinder(nullptr), the contract the market watch selected last.
    using SelectedContractFinder = void (*)(ContractDescriptor& out);
    static void SetSelectedContractFinder(SelectedContractFinder finder);

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_initialised = false;
};
