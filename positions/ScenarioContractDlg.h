#pragma once

// The contract entry bar of the scenario builder: the user names one currency-derivatives
// contract (instrument, symbol, expiry and, for an option, strike and option type); "&Add" looks
// it up in the local database and hands back its token with the contract's strike and option
// type.

#include "localdb/SecurityRecords.h"

#include <QByteArray>
#include <QDialog>

class CGEdit;
class QComboBox;

class CScenarioContractDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 229;
    static constexpr int kIdSymbol = 1040;
    static constexpr int kIdExpiry = 1042;
    static constexpr int kIdStrike = 1043;
    static constexpr int kIdOptionType = 1044;
    static constexpr int kIdInstrument = 1047;
    static constexpr int kIdAdd = 1237;

    explicit CScenarioContractDlg(QWidget* parent = nullptr);

    void OnInitDialog();
    int exec() override;
    void OnInstrumentChange();
    void OnAdd();
    // The key "&Add" looks the typed contract up with.
    ContractKey BuildKey() const;

    std::int32_t m_nToken = 0;
    QByteArray m_strInstrument;
    QByteArray m_strSymbol;
    QByteArray m_strStrike;
    QByteArray m_strOptionType;
    QByteArray m_strExpiry;
    CGEdit* m_ExpiryEdit = nullptr;
    CGEdit* m_StrikeEdit = nullptr;
    CGEdit* m_SymbolEdit = nullptr;
    QComboBox* m_InstrumentCombo = nullptr;
    QComboBox* m_OptionTypeCombo = nullptr;

private:
    // Empties the fields and enables them for the selected instrument.
    void SetFieldStates();
    int SelectedInstrumentId() const;
};
