#pragma once

// The row dialog of the scenario builder (F4): one row of fields for the quantities, average
// prices, LTP or implied volatility and days to expiry of a scenario row. Enter checks the
// fields; the values accepted are in m_OutRow.

#include "positions/PortfolioEngine.h"

#include <QDialog>

class CGEdit;
class QLabel;

class CScenarioRowDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 227;
    static constexpr int kIdEnter = 1035; // hidden default button
    static constexpr int kIdStatus = 1105;
    static constexpr int kIdBuyQty = 1213;
    static constexpr int kIdBuyAvg = 1214;
    static constexpr int kIdSellQty = 1215;
    static constexpr int kIdSellAvg = 1216;
    static constexpr int kIdIv = 1217;
    static constexpr int kIdDays = 1218;
    static constexpr int kIdLtp = 1219;

    // The rectangle of the scenario list is not used.
    CScenarioRowDlg(const PositionRow& row, const QRect& rect, QWidget* parent = nullptr);

    void OnInitDialog();
    int exec() override;
    void OnEnter();
    QString Status() const;

    PositionRow m_InRow;
    PositionRow m_OutRow;
    CGEdit* m_SellQtyEdit = nullptr;
    CGEdit* m_SellAvgEdit = nullptr;
    CGEdit* m_IvEdit = nullptr;
    CGEdit* m_LtpEdit = nullptr;
    CGEdit* m_DaysEdit = nullptr;
    CGEdit* m_BuyQtyEdit = nullptr;
    CGEdit* m_BuyAvgEdit = nullptr;

private:
    QLabel* m_pStatus = nullptr;
};
