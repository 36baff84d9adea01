/*
 * Fills a two-column list with asset names and price precisions from the local database. The
 * constructor builds the empty list and its layout without touching the database, and OnInitDialog
 * reads the rows, clearing the list first so that a repeated call doesn't double them.
 */
#include "limits/AssetPrecision.h"

#include "controls/ControlStyles.h"
#include "localdb/AssetRecords.h"
#include "localdb/LocalDB.h"
#include "platform/win/DialogItems.h"
#include "protocol/FieldText.h"
#include "shell/DialogParts.h"

#include <QTreeWidget>
#include <QVBoxLayout>

CAssetPrecision::CAssetPrecision() : CPropertyPage(kIdTemplate, QStringLiteral("Asset Precision")) {
    setObjectName(win::DialogItemName(kIdTemplate));
    DialogParts::UseDialogFont(this);
    m_pList = new QTreeWidget(this);
    m_pList->setObjectName(win::DialogItemName(IdList));
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setUniformRowHeights(true);
    ctrl::ShowGridLines(m_pList);
    m_pList->setHeaderLabels({QStringLiteral("Asset Name"), QStringLiteral("Price Precision")});
    m_pList->setColumnWidth(0, 150);
    m_pList->setColumnWidth(1, 150);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pList);
}

void CAssetPrecision::OnInitDialog() {
    // A failed read leaves the list empty.
    m_pList->clear();
    std::vector<AssetRecord> records;
    // The pointer is tested before the call, and 0 means success. Each item is owned by the list
    // it is built on.
    if (gLocalDB && gLocalDB->GetAllAssetRecords(records) == 0)
        for (const AssetRecord& r : records)
            new QTreeWidgetItem(m_pList, {FieldString(r.name), QString::number(r.precision)});
}
