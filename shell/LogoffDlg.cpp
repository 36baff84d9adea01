/*
 * Lists the markets that are logged on and signs the chosen ones off. A row carries no data but
 * its text: Fill builds the text and OnOk gets the market back from its first two characters, so
 * the two must change together. For a chosen row the settings question comes first, then the test
 * for offline sending, the save and the logoff; the closing steps run once, after the loop has
 * passed the last row.
 */
#include "shell/LogoffDlg.h"

#include "platform/win/DialogItems.h"
#include "platform/win/MessageBox.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/DialogParts.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/MarketLogoff.h"
#include "shell/NetworkProfile.h"
#include "shell/TraderApp.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace {
constexpr char kListTitle[] = "Log Off From :";
constexpr char kBoxCaption[] = "ZOVA-CDS";
} // namespace

CLogoffDlg::CLogoffDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(win::DialogItemName(kIdTemplate));
    setWindowTitle(QLatin1String(kCaption));
    DialogParts::UseDialogFont(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QLatin1String(kListTitle), this));
    m_pList = new QListWidget(this);
    m_pList->setObjectName(win::DialogItemName(kIdList));
    m_pList->setSortingEnabled(true);
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    layout->addWidget(m_pList);
    connect(DialogParts::AddOkCancel(this, layout), &QDialogButtonBox::accepted, this,
            &CLogoffDlg::OnOk);
    Fill();
}

void CLogoffDlg::Fill() {
    m_pList->clear();
    for (int market = 0; market < kNumMarkets; ++market) {
        const CMarketSession& s = gApp.m_Sessions[market];
        if (!s.m_bLoggedOn) continue;
        QString entry = CAppData::GetMarketName(market) + QStringLiteral(" - ") +
                        FieldString(s.m_szTradingMemberName);
        // Blanks at the end of the broker's name are cut before the user id is joined on: market
        // "CD", name "ABC  " and user 7 give "CD - ABC-7".
        while (entry.endsWith(QLatin1Char(' ')))
            entry.chop(1);
        m_pList->addItem(entry + QLatin1Char('-') + QString::number(s.m_nUserId));
    }
    m_pList->setFocus();
    if (m_pList->count() > 0) m_pList->setCurrentRow(0);
}

void CLogoffDlg::OnOk() {
    for (int row = 0; row < m_pList->count(); ++row) {
        const QListWidgetItem* item = m_pList->item(row);
        if (!item->isSelected()) continue;
        const int market = CAppData::GetMarketIndex(item->text().left(2));
        // A row is not removed when its market is signed off, so after an early return below a
        // second OK passes over the markets already done.
        if (market < 0 || !gApp.m_Sessions[market].m_bLoggedOn) continue;
        const int reason = gHandlerShell.AskSaveSettings(market);
        if (gApp.m_bOfflineSheetSending) {
            win::MessageBox(0, QLatin1String(MarketLogoff::kOfflineInProgress),
                            QLatin1String(kBoxCaption), win::MB_OK);
            return;
        }
        if (!gHandlerShell.SaveUserSettings(market, reason)) return;
        MarketLogoff::LogOff(market);
    }
    MarketLogoff::Finish();
    if (CTraderApp* app = CTraderApp::Instance()) app->HideFullMessageWindow();
    accept();
}
