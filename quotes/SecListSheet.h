#pragma once

// CSecListSheet: "Security List", the modeless sheet of the exchange's reference data and the
// user's portfolios. One exists at a time; its pages do all the work: the security list with the
// portfolio set-up, the spread combinations, the assets and the cross-currency combinations.
// OK, Cancel and the close box all end it; nothing is kept.

#include "platform/win/MsgTarget.h"
#include "shell/CommandTargets.h"

#include <QDialog>

class CAssetList;
class CCrossCurrencyList;
class CSecurityListPage;
class CSpreadCombinationList;
class QTabWidget;

class CSecListSheet : public QDialog, public win::CMsgTarget, public CSheetPages {
    Q_OBJECT
public:
    static constexpr int kIdOk = 1;
    static constexpr int kIdCancel = 2;
    enum Page { kSecurityList, kSpreadCombinations, kAssets, kCrossCurrency };

    CSecListSheet(const QString& caption, QWidget* parent, int startPage);
    ~CSecListSheet() override;

    // The open sheet, null when none is.
    static CSecListSheet* Open() { return s_pOpen; }

    void SetActivePage(int page) override;
    int GetActiveIndex() const;
    CSecurityListPage* SecurityListPage() const { return m_pSecurityList; }
    CSpreadCombinationList* SpreadPage() const { return m_pSpread; }
    CAssetList* AssetPage() const { return m_pAssets; }
    CCrossCurrencyList* CrossCurrencyPage() const { return m_pCross; }

private:
    static CSecListSheet* s_pOpen;

    QTabWidget* m_pTabs;
    CSecurityListPage* m_pSecurityList;
    CSpreadCombinationList* m_pSpread;
    CAssetList* m_pAssets;
    CCrossCurrencyList* m_pCross;
};

// Enters the sheet as the window of its three commands (at start-up).
void InstallSecListSheet();
