#pragma once

struct ContractDescriptor;

// A window that hands out the contract selected in it (the options chain does). While the
// options chain is the source of the selected contract, the contract dialogs ask its window.
class CSelectedContractSource {
public:
    virtual ~CSelectedContractSource() = default;
    // Fills the descriptor; 0 when nothing is selected.
    virtual int GetSelectedContract(ContractDescriptor& out) = 0;
};
