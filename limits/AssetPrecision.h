#pragma once

// CAssetPrecision: the read-only "Asset Precision" tab (template 209) of the order limits sheet:
// every asset the local database holds with its price precision, read when the tab is first
// shown.

#include "controls/PropertySheet.h"

class QTreeWidget;

class CAssetPrecision : public CPropertyPage {
    Q_OBJECT
public:
    static constexpr int kIdTemplate = 209;
    static constexpr int IdList = 1154;

    CAssetPrecision();
    void OnInitDialog() override;
    QTreeWidget* List() const { return m_pList; }

private:
    QTreeWidget* m_pList = nullptr;
};
