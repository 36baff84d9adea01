#pragma once

// CContractPriceLimitsDlg: "Contract Descriptors" (template 191), opened modally by the order
// price limits page. Lists, per contract of an instrument, the base price and the buy and sell
// bounds the local database derived from the user's price limits, narrowed by symbol, expiry,
// strike and option type, and prints them.

#include "controls/ContractSelDlg.h"

#include <QString>
#include <QStringList>

class QTreeWidget;
struct OrderEntryLimit;

class CContractPriceLimitsDlg : public CContractSelDlg {
    Q_OBJECT
public:
    static constexpr int kIdTemplate = 191;
    static constexpr int kIdSearch = 1104;
    static constexpr int kIdPrint = 1092;
    static constexpr int kIdList = 1139;

    CContractPriceLimitsDlg(const QString& instrument, QWidget* parent);

    void OnInitDialog() override;
    void OnSearch();
    void OnPrint();

    QTreeWidget* List() const { return m_pList; }
    // The lines the print hands the print view.
    QStringList PrintLines() const;

private:
    void BuildTemplate();
    void ListRows(const QString& instrument, const QString& symbol, const QString& expiry,
                  const QString& strike, const QString& optionType);
    void AddRow(const OrderEntryLimit& limit);

    QString m_strInstrument;
    int m_nDecimals = 2;
    QTreeWidget* m_pList = nullptr;
};
