/*
 * Asks either the market watch or the options chain in slot 0 for the contract; without a suitable
 * chain window the descriptor stays untouched.
 */
#include "shell/SelectedContractSource.h"

#include "services/GlobalHandler.h"
#include "services/MarketWatchRegistry.h"
#include "shell/AppData.h"
#include "shell/MDIChildView.h"
#include "shell/WindowKinds.h"

void GetCurrentSelectedContract(ContractDescriptor& out) {
    if (!gApp.GetOptionChainActive()) {
        gHandler.GetSelectedContract(out);
        return;
    }
    if (auto* chain =
            dynamic_cast<CSelectedContractSource*>(CMDIChildView::InSlot(kWndOptionChain, 0)))
        chain->GetSelectedContract(out);
}
