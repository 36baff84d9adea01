#pragma once

// CTickerSelectionDlg: "Ticker Selection" (template 152, modal). Lists contracts by their fields
// or by portfolio; the marked rows are the contracts whose trades of the chosen market type the
// ticker shows, written as the contract's ticker bits when the user saves.

#include "controls/ContractSelDlg.h"
#include "platform/win/MsgTarget.h"

#include <cstdint>

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;
struct ContractRecord;

// What a list row holds: the contract and its ticker bits as last listed or set here.
struct TickerRowData {
    int32_t token;
    int16_t tickerBits;
    uint8_t reserved6[2];
};
static_assert(sizeof(TickerRowData) == 8);

class CTickerSelectionDlg : public CContractSelDlg, public win::CMsgTarget {
    Q_OBJECT
public:
    static constexpr int kIdTemplate = 152;
    enum Id {
        IdSelectAll = 1036,
        IdExit = 1037,
        IdSearch = 1038,
        IdStatus = 1039,
        IdClearAll = 1045,
        IdSave = 1046,
        IdPortfolio = 1048,
        IdList = 1061,
    };
    // The ticker bit of each market type (normal, odd lot, retail debt, auction).
    static int16_t TickerBitOf(int marketType);

    explicit CTickerSelectionDlg(QWidget* parent = nullptr);

    void OnInitDialog() override;
    void OnSearch();
    void OnPortfolioChange();
    void SetAllRows(int select);
    void OnSave();
    void OnMarketChange();
    void OnInstrumentChange();
    void OnCriteriaFocus();
    void OnCancel();
    void reject() override;
    QString StatusText() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildTemplate();
    void FillPortfolios();
    void ListAllContracts();
    void ListSelectedContracts();
    void ListPortfolioContracts(const QString& name);
    void AddRow(const ContractRecord& contract, int marketType, bool withName, bool selected);
    // Writes every listed contract's ticker marks; the number of writes refused.
    int SaveTickerFlags(bool portfolio);
    void EnableRowButtons(bool enable);
    void ClearPortfolio();
    void SetStatus(const QString& text);

    int m_nMarketIndex = 0;
    int16_t m_nTickerBit = 4;
    int m_nPortfolio = -1;

    QComboBox* m_pPortfolio = nullptr;
    QTreeWidget* m_pList = nullptr;
    QPushButton* m_pSearch = nullptr;
    QPushButton* m_pSelectAll = nullptr;
    QPushButton* m_pClearAll = nullptr;
    QPushButton* m_pSave = nullptr;
    QLabel* m_pStatus = nullptr;
};

// Installs the dialog as the maker of the "Ticker Selection" command.
void InstallTickerSelection();
