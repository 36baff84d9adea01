// The hidden lists of security names and short descriptors that dialogs offer the user: children
// of the main frame, filled from the local database of the main thread.

#include "localdb/LocalDB.h"
#include "platform/win/MessageBox.h"
#include "shell/AppData.h"
#include "shell/HiddenComboBox.h"
#include "shell/MainFrameAccess.h"

#include <QHash>

#include <vector>

namespace {

constexpr char kAppDataSecurityListsCaption[] = "ZOVA-CDS";
constexpr char kNoSecurities[] = "No Security in LDB. Please Upload";
// Tokens below this one are securities, the rest contracts.
constexpr std::int32_t kFirstContractToken = 1001;
constexpr int kDescriptorListSize = 12;

QWidget* MainWindow() {
    return gApp.m_pMainFrame ? gApp.m_pMainFrame->MainWindow() : nullptr;
}

// Destroys a list when there is one and makes it anew.
void Remake(QPointer<CHiddenComboBox>& list, bool sorted) {
    delete list.data();
    list = new win::Final<CHiddenComboBox>(MainWindow(), sorted);
}

} // namespace

int CAppData::LoadSecurityCombos() {
    if (!m_bCommonDbOpen[0] || !gLocalDB) return 0;
    for (QPointer<CHiddenComboBox>& list : m_pSecurityList)
        Remake(list, true);
    // The local database fills the expiry lists as it collects the contracts.
    Remake(m_pExpiryList, false);
    Remake(m_pFutureExpiryList, false);
    QHash<QByteArray, QByteArray> securities, contracts;
    int filled = 0;
    if (gLocalDB->CollectContractSymbols(&securities, &contracts, kFirstContractToken) != 0) {
        win::MessageBox(0, QLatin1String(kNoSecurities), QLatin1String(kAppDataSecurityListsCaption), win::MB_OK);
    } else {
        for (auto it = securities.keyBegin(); it != securities.keyEnd(); ++it)
            m_pSecurityList[0]->AddString(QString::fromLatin1(*it));
        for (auto it = contracts.keyBegin(); it != contracts.keyEnd(); ++it)
            m_pSecurityList[1]->AddString(QString::fromLatin1(*it));
        filled = 1;
    }
    m_hDescriptorList = 0;
    delete m_pDescriptorList.data();
    LoadSecurityDescriptorCombo();
    return filled;
}

void CAppData::LoadSecurityDescriptorCombo() {
    if (!m_pDescriptorList) {
        m_pDescriptorList = new win::Final<CHiddenComboBox>(MainWindow(), true);
        m_pDescriptorList->setGeometry(0, 0, kDescriptorListSize, kDescriptorListSize);
        m_hDescriptorList = m_pDescriptorList->GetSafeHwnd();
    }
    m_pDescriptorList->clear();
    if (GetLoggedOnMarketCount() == 0 || !gLocalDB) return;
    for (int market = 0; market < kNumMarkets; ++market) {
        if (!m_Sessions[market].m_bLoggedOn) continue;
        // Its answer is the same found or not: the list tells.
        std::vector<ShortDescRecord> descriptors;
        gLocalDB->ReadAllShortDesc(descriptors, static_cast<int16_t>(market));
        for (const ShortDescRecord& descriptor : descriptors)
            m_pDescriptorList->AddString(FieldString(descriptor.text));
    }
}
