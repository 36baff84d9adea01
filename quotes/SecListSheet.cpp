/*
 * Builds the tabbed sheet, keeps track of the open one, and registers its maker with the command
 * dialogs. The constructor adds the pages, then the buttons, selects the start page, creates the
 * handle and only then publishes the sheet as open. Closing deletes it, and the destructor
 * withdraws that pointer before the pages go.
 */
#include "quotes/SecListSheet.h"

#include "controls/ControlStyles.h"
#include "platform/win/DialogItems.h"
#include "quotes/AssetPages.h"
#include "quotes/CombinationLists.h"
#include "quotes/SecurityListPage.h"
#include "services/GlobalHandler.h"
#include "shell/CommandDialogs.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

// Not an owner. Ask for it anew each time, because a closed sheet is deleted and leaves null here.
CSecListSheet* CSecListSheet::s_pOpen = nullptr;

CSecListSheet::CSecListSheet(const QString& caption, QWidget* parent, int startPage)
    : QDialog(parent), m_pTabs(new QTabWidget(this)),
      m_pSecurityList(new win::Final<CSecurityListPage>()), m_pSpread(new CSpreadCombinationList()),
      m_pAssets(new CAssetList()), m_pCross(new CCrossCurrencyList()) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("CSecListSheet"));
    setWindowTitle(caption);
    setModal(false);
    // The tab texts are the pages' captions.
    for (QWidget* page :
         std::initializer_list<QWidget*>{m_pSecurityList, m_pSpread, m_pAssets, m_pCross})
        m_pTabs->addTab(page, page->windowTitle());
    auto* buttons = new QDialogButtonBox(this);
    for (const auto& [id, text] : {std::pair{kIdOk, "OK"}, std::pair{kIdCancel, "Cancel"}}) {
        QPushButton* button =
            buttons->addButton(QString::fromLatin1(text), QDialogButtonBox::ActionRole);
        button->setObjectName(win::DialogItemName(id));
        // Qt could otherwise let Enter, pressed in a page, push one of these buttons and end the
        // sheet.
        button->setAutoDefault(false);
        // No apply step and no result: both end the sheet.
        connect(button, &QPushButton::clicked, this, &QWidget::close);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pTabs, 1);
    layout->addWidget(buttons);
    SetActivePage(startPage);
    CreateHandle();
    for (int id : {kIdOk, kIdCancel})
        gHandler.SetExStyleAndRefresh(this, win::GetDlgItem(this, id), ctrl::WS_EX_STATICEDGE);
    s_pOpen = this;
}

CSecListSheet::~CSecListSheet() {
    // Only the sheet still on record clears the pointer; an older one must not wipe a newer one's
    // entry.
    if (s_pOpen == this) s_pOpen = nullptr;
    // The pages go in this order while the sheet is whole.
    delete m_pSecurityList;
    // Deleting a page also detaches it from the tab widget, so Qt's later clean-up of children
    // does not delete it twice.
    delete m_pSpread;
    delete m_pAssets;
    delete m_pCross;
}

void CSecListSheet::SetActivePage(int page) {
    // An index outside the tabs keeps the current page, which still gets the focus.
    if (page >= 0 && page < m_pTabs->count()) m_pTabs->setCurrentIndex(page);
    if (QWidget* shown = m_pTabs->currentWidget()) shown->setFocus();
}

int CSecListSheet::GetActiveIndex() const {
    return m_pTabs->currentIndex();
}

void InstallSecListSheet() {
    // The sheet has no owner window: it stays up beside whichever window is active.
    CommandDialogs::SetMaker(CommandDialogs::Dialog::SecurityList,
                             [](QWidget*, const QString& caption, int page) -> QDialog* {
                                 return new win::Final<CSecListSheet>(caption, nullptr, page);
                             });
}
