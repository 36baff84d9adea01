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

// The contract selected now: the options chain's while it is active (nothing when it has no
// window), else the one the market watch selected last.
void GetCurrentSelectedContract(ContractDescriptor& out);
