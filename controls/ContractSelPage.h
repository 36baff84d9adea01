#pragma once

#include "controls/ContractSelFields.h"
#include "controls/PropertySheet.h"

// The property-page twin of CContractSelDlg: the same contract controls on a page of a sheet,
// with plainer list fills, no security name field, no pre-fill from the selected contract, and
// the expiry as a host time. A page that is never added to a sheet fills itself when first shown.
class CContractSelPage : public CPropertyPage, public CContractSelFields {
public:
    // The page's caption is the string-table text of captionId.
    CContractSelPage(int templateId, int captionId, QWidget* parent = nullptr);

    void OnInitDialog() override;

    // The instruments of the classes in the flags (cash, futures, options) only.
    void FillInstrumentCombo(uint32_t flags);
    // As the dialog fills them: every fill flag counts.
    void FillInstrumentComboEx(uint32_t flags);
    // Always "ALL", "CA", "CE", "PA", "PE"; only NoSelection counts.
    void FillOptionTypeCombo(uint32_t flags);
    // Appends "Normal" to the market types.
    void AddNormalMarketType(uint32_t flags);
    // The expiry in the control at 14:30:00 as host time; -1 when the control is absent,
    // disabled or empty, or holds no date.
    int64_t GetExpiryDateTime(int controlId) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_initialised = false;
};
