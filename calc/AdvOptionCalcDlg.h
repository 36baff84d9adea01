#pragma once

// CAdvOptionCalcDlg: "Advanced Option Calculator" (template 219). Lists the option contracts of
// one symbol; each ticked contract is priced under Black & Scholes (one rate: domestic less
// foreign) or Garman Kohlhagen (both rates), from a premium (giving the implied volatility) or
// from a volatility (giving the premium), with its greeks. One dialog for the application's
// life: Exit hides it, and a new opening (1313) recomputes the results and presets the
// contract list from the selected contract.

#include "controls/ContractSelDlg.h"
#include "platform/win/MsgTarget.h"

#include <QString>

class QComboBox;
class QLineEdit;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

class CAdvOptionCalcDlg : public CContractSelDlg, public win::CMsgTarget {
    Q_OBJECT
public:
    static constexpr int kIdTemplate = 219;
    enum Id {
        IdRecalculate = 1,
        IdExit = 2,
        IdSave = 1054,
        IdContracts = 1139,
        IdModelBS = 1175,
        IdModelGK = 1176,
        IdDomesticRate = 1179,
        IdForeignRate = 1180,
        IdReset = 1181,
        IdResults = 1193,
        IdSpot = 1194,
        IdSelectAll = 1209,
        IdClearAll = 1210,
        IdRefresh = 1214,
        IdFutureExpiryRadio = 1219,
        IdSpotRadio = 1220,
        IdFutureExpiries = 1223,
        IdSearch = 1225,
        IdValuationDate = 1226,
        IdModify = 1227,
    };
    // Columns of the contract list and of the results list.
    enum ContractColumn { CPremium = 6, CVolatility = 7 };
    static constexpr int kResultColumns = 16;

    explicit CAdvOptionCalcDlg(QWidget* parent = nullptr);
    ~CAdvOptionCalcDlg() override;

    void OnInitDialog() override;
    // A change of instrument refills the option types, and only them.
    void OnSelChangeInstrument() override;
    void OnSearch();
    void OnSelectAll();
    void OnClearAll();
    void OnRecalculate();
    void OnModel(bool garmanKohlhagen);
    // Message 1313.
    void OnReopen();
    void EditContractValue();
    // Puts a value into a contract row as the value bar does (0 premium, 1 volatility) and
    // computes the row when it is ticked.
    void SetContractValue(int row, int kind, const QString& value);
    void SetTicked(int row, bool ticked);
    // Replaces the file whole with the results as comma-separated lines; false, the file as it
    // was and a box saying so, when it cannot be written.
    bool WriteResultsCsv(const QString& path) const;

    QTreeWidget* Contracts() const { return m_pContracts; }
    QTreeWidget* Results() const { return m_pResults; }
    QLineEdit* Field(int id) const;

protected:
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildTemplate();
    void FillOptionTypeList();
    void PresetFromSelection();
    void FillContracts();
    void OnContractChanged(QTreeWidgetItem* item);
    bool CheckValuationDate();
    void LoadRates(int32_t assetToken);
    void TakeTypedRates();
    void FillRateFieldsIfEmpty();
    void ComputeRow(int contractRow);
    void ComputeResult(QTreeWidgetItem* result, QTreeWidgetItem* contract);
    int32_t AssetOfSymbol(const QString& symbol) const;
    bool GarmanKohlhagen() const;
    void RefreshUnderlying();

    int m_bResultsStarted = 0;
    int m_bSearching = 0;
    int32_t m_nDomesticRate = 0; // hundredths of a percent
    int32_t m_nForeignRate = 0;  // hundredths of a percent
    int32_t m_nVolatility = 0;   // ten-thousandths of a percent

    QTreeWidget* m_pContracts = nullptr;
    QTreeWidget* m_pResults = nullptr;
    QComboBox* m_pFutureExpiries = nullptr;
};
