#pragma once

// What the contract-selection dialog and page share: the seven contract controls of the
// derived window's template, found by their ids, filled from the local database, enabled by
// the instrument chosen and checked keystroke by keystroke. The symbol (1040) and expiry (1042)
// fields are typed edit fields that this part makes; the template places them.

#include "controls/ContractSelRules.h"

#include <cstdint>

class CGEdit;
class QComboBox;
class QLineEdit;
class QWidget;

class CContractSelFields {
public:
    enum class Kind { Dialog, Page };

    CContractSelFields(QWidget* form, Kind kind);
    virtual ~CContractSelFields();
    CContractSelFields(const CContractSelFields&) = delete;
    CContractSelFields& operator=(const CContractSelFields&) = delete;

    CGEdit& SymbolEdit() const { return *m_pSymbol; }
    CGEdit& ExpiryEdit() const { return *m_pExpiry; }

    // "NORMAL" for the type mask's NormalMarket bit; ContractFill::NoSelection selects nothing.
    void FillMarketTypeCombo(uint32_t selectionFlags, uint32_t typeMask);
    void SetContractFieldLimits();
    // The selected instrument's id; 0 without an instrument list, -1 when nothing is selected.
    int16_t GetInstrumentType() const;
    // Clears the contract fields and enables those the instrument has.
    void EnableContractFields();
    // A change of instrument; a window whose lists differ (an options-only window's option
    // types) makes its own.
    virtual void OnSelChangeInstrument();
    void OnSelChangeMarketType();
    // The keystroke rules, run after every change the user makes.
    void OnUpdateStrikePrice();
    void OnUpdateDateField();

protected:
    // The list operations of the two kinds: full as the dialog fills the instruments.
    void FillInstruments(uint32_t flags, bool full);
    void FillOptionTypes(bool all, uint32_t flags);
    // Connects the template's controls to their handlers, once, after the template is built.
    void BindContractControls();
    // Selects the first entry, or none with ContractFill::NoSelection.
    static void SelectFirstUnless(QComboBox* combo, uint32_t flags);
    QComboBox* Combo(int id) const;
    QLineEdit* Edit(int id) const;

    QWidget* m_pForm;

private:
    void ApplyRule(QLineEdit* edit, bool (*rule)(QString&, int&));

    Kind m_kind;
    CGEdit* m_pSymbol;
    CGEdit* m_pExpiry;
    bool m_bound = false;
};
