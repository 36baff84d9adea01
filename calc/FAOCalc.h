#pragma once

// CFAOCalc: the "Options Calculator" sheet. One page, the options page; its buttons read
// Calculate, Save As and Exit. Exit hides the sheet; message 1250 refreshes the page from the
// contract selected elsewhere and shows the sheet again.

#include "controls/PropertySheet.h"
#include "platform/win/MsgTarget.h"

class COptCalcPage;
struct ContractDescriptor;

class CFAOCalc : public CPropertySheet, public win::CMsgTarget {
    Q_OBJECT
public:
    explicit CFAOCalc(QWidget* owner = nullptr);
    ~CFAOCalc() override;

    COptCalcPage* Page() const { return m_pPage; }
    // Message 1250: the page reset or preset from the selected contract, the sheet shown.
    void Refresh();
    // The same from a given contract.
    void RefreshFrom(const ContractDescriptor& descriptor);

protected:
    void reject() override;

private:
    COptCalcPage* m_pPage;
};
