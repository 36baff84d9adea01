#pragma once

// CLimitsSheet: the modal "Order Limits" sheet of the pages with which a user sees and sets his
// order-related limits. While the currency-derivatives market is logged on: order price
// limits, spread order price limits and asset precision; always: order limits and market
// price protection. Each page stores through its own set button; OK, Cancel and the close box
// only close the sheet (the spread page then copies its record for the next logon).

#include "controls/PropertySheet.h"

class CAssetPrecision;
class CMppSave;
class COrdPrcLimits;
class COrderLimitsPage;
class CSpdOrdLim;

class CLimitsSheet : public CPropertySheet {
    Q_OBJECT
public:
    CLimitsSheet(const QString& caption, QWidget* owner, int startPage = 0);
    ~CLimitsSheet() override;

    COrderLimitsPage* OrderLimitsPage() const { return m_pOrderLimits; }
    COrdPrcLimits* PriceLimitsPage() const { return m_pPriceLimits; }
    CSpdOrdLim* SpreadLimitsPage() const { return m_pSpreadLimits; }
    CAssetPrecision* AssetPrecisionPage() const { return m_pAssetPrecision; }
    CMppSave* MppPage() const { return m_pMpp; }

protected:
    void OnInitDialog() override;

private:
    COrderLimitsPage* m_pOrderLimits = nullptr;
    COrdPrcLimits* m_pPriceLimits = nullptr;
    CSpdOrdLim* m_pSpreadLimits = nullptr;
    CAssetPrecision* m_pAssetPrecision = nullptr;
    CMppSave* m_pMpp = nullptr;
};

// Enters the sheet as the dialog of the order limits command (at start-up).
void InstallOrderLimits();
