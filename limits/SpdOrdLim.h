#pragma once

// CSpdOrdLim: the "Spread Order Price Limits" tab of the order limits sheet (currency
// derivatives only). The user's own price-difference limits for spread ("BSP PD") and two-leg
// ("SSP PD") orders, each with its switch, kept in the price-difference record of his database
// folder; closing the sheet copies the record to the system folder for the next logon. The
// quantity and value parts of the record stay hidden and keep what the file holds.

#include "controls/PropertySheet.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CSpdOrdLim : public CPropertyPage {
    Q_OBJECT
public:
    static constexpr int kIdTemplate = 193;
    static constexpr int kIdBuyOn = 1175;
    static constexpr int kIdBuy = 1103;
    static constexpr int kIdSellOn = 1187;
    static constexpr int kIdSell = 1104;
    static constexpr int kIdQuantityOn = 1186;
    static constexpr int kIdQuantity = 1169;
    static constexpr int kIdValueOn = 1176;
    static constexpr int kIdValue = 1174;
    static constexpr int kIdCheckLimits = 1105;
    static constexpr int kIdSet = 1011;
    static constexpr int kIdStatus = 1107;
    static constexpr char kEnterBuy[] = "Enter BSP Value";
    static constexpr char kEnterSell[] = "Enter SSP Value";
    static constexpr char kEnterQuantity[] = "Enter Quantity";
    static constexpr char kEnterValue[] = "Enter Spread Order Value limit";
    static constexpr char kInvalidBuy[] = "Enter valid BSP Value";
    static constexpr char kInvalidSell[] = "Enter valid SSP Value";
    static constexpr char kUpdated[] = "Limits Updated.";
    static constexpr char kNotWritten[] = "Limits not updated: the limits file cannot be written.";

    CSpdOrdLim();

    void OnInitDialog() override;
    // Closing the sheet, either way: the record goes to the system folder for the next logon.
    void OnOK() override;
    void OnCancel() override;
    void OnSet();

    QLineEdit* BuyLimit() const { return m_pBuy; }
    QLineEdit* SellLimit() const { return m_pSell; }
    QCheckBox* BuyOn() const { return m_pBuyOn; }
    QCheckBox* SellOn() const { return m_pSellOn; }
    QString StatusText() const;

private:
    // The price-difference edits' typing rules: at most three places before the point (a
    // leading '-' apart) and seven after it.
    void OnLimitEdited(QLineEdit* edit);
    void OnValueEdited();
    void CopyToSystemFolder() const;

    QCheckBox* m_pBuyOn = nullptr;
    QLineEdit* m_pBuy = nullptr;
    QCheckBox* m_pSellOn = nullptr;
    QLineEdit* m_pSell = nullptr;
    QCheckBox* m_pQuantityOn = nullptr;
    QLineEdit* m_pQuantity = nullptr;
    QCheckBox* m_pValueOn = nullptr;
    QLineEdit* m_pValue = nullptr;
    QPushButton* m_pSet = nullptr;
    QLabel* m_pStatus = nullptr;
};
