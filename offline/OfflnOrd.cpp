/*
 * Runs the offline order sheet: a list page keeps the orders, and two edit pages, one for normal
 * and one for spread orders, change a single entry at a time. The list asks the sheet to show an
 * edit page with an entry and its row number; the result comes back through the store methods,
 * which hand it to the list and show the list again. Cancel steps back the same way, from an edit
 * page to the list and from the list out of the sheet. An atomic pointer to the open sheet keeps
 * it single and lets other code find it.
 */
#include "offline/OfflnOrd.h"

#include "offline/OfflnEdit.h"
#include "offline/OfflnOrdList.h"
#include "offline/SPDOfflnEdit.h"
#include "orders/OrderLauncher.h"
#include "platform/win/DialogItems.h"
#include "platform/win/MessageBoxTypes.h"
#include "platform/win/WinMessages.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "services/OrderPreset.h"
#include "shell/AppData.h"
#include "shell/CommandDialogs.h"
#include "shell/WindowKinds.h"

#include <QLayout>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include <cstring>

using namespace offline;

// Set at the end of the constructor; CloseSheet and the destructor both clear it, and whichever
// runs second changes nothing.
std::atomic<COfflnOrd*> COfflnOrd::s_pOpen{nullptr};

COfflnOrd::COfflnOrd(const QString& caption, QWidget* owner, int startPage)
    : CPropertySheet(caption, owner, startPage) {
    setObjectName(QStringLiteral("COfflnOrd"));
    m_pList = new win::Final<COfflnOrdList>(this);
    m_pEdit = new COfflnEdit(this);
    m_pSpdEdit = new CSPDOfflnEdit(this);
    AddPage(m_pList);
    AddPage(m_pEdit);
    AddPage(m_pSpdEdit);
    // Wizard style: the pages change by program only, and the standard buttons give way to the
    // one default button.
    if (auto* tabs = findChild<QTabWidget*>()) tabs->tabBar()->hide();
    for (const int id : {kIdOk, kIdCancel, kIdApply})
        if (QPushButton* b = Button(id)) b->hide();
    // The store button shares the OK button's parent, or sits on the sheet itself when there is no
    // OK button.
    QPushButton* ok = Button(kIdOk);
    m_pStore = new QPushButton(ok ? ok->parentWidget() : this);
    m_pStore->setObjectName(win::DialogItemName(kStoreButton));
    // It takes Enter for the page shown; the pages have buttons of their own to show.
    m_pStore->setFixedSize(0, 0);
    if (ok && ok->parentWidget() && ok->parentWidget()->layout())
        ok->parentWidget()->layout()->addWidget(m_pStore);
    connect(m_pStore, &QPushButton::clicked, this, [this] { OnStore(); });
    OnMessage(win::WM_COMMAND, [this](win::WPARAM w, win::LPARAM) {
        if (int(w) == win::IDCANCEL) OnCancel();
        if (int(w) == kStoreButton) OnStore();
        return win::LRESULT{0};
    });
    OnMessage(Msg::OpenOrPreset,
              [this](win::WPARAM w, win::LPARAM l) { return OnPresetRecord(w, l); });
    OnMessage(win::WM_CLOSE, [this](win::WPARAM, win::LPARAM) {
        CloseSheet();
        return win::LRESULT{0};
    });
    m_pList->CreateHandle();
    // The list page is the window of kind 26 while the sheet is open.
    const int index = gApp.m_WindowKinds.Register(kWndOfflineOrder, m_pList);
    // The entry stays marked as not free until the destructor frees and unregisters it, while the
    // page still has its handle.
    if (index >= 0) gApp.m_WindowKinds.SetFree(kWndOfflineOrder, index, false);
    // Published last, so whoever finds the sheet through Open() gets one with its pages and
    // message handlers in place.
    s_pOpen = this;
}

COfflnOrd::~COfflnOrd() {
    COfflnOrd* self = this;
    // Clears the pointer only if it still names this sheet. After CloseSheet a newer sheet may be
    // open while this one waits for its deletion.
    s_pOpen.compare_exchange_strong(self, nullptr);
    const int index = gApp.m_WindowKinds.FindWindowIndex(kWndOfflineOrder, m_pList);
    if (index >= 0) {
        gApp.m_WindowKinds.SetFree(kWndOfflineOrder, index, true);
        gApp.m_WindowKinds.Unregister(kWndOfflineOrder, index);
    }
    m_pList->DestroyHandle();
}

void COfflnOrd::OnInitDialog() {
    SetDefault();
}

void COfflnOrd::SetDefault() {
    m_pStore->setDefault(true);
}

// Qt calls this for Escape, which therefore goes back from an edit page to the list instead of
// closing the sheet.
void COfflnOrd::reject() {
    OnCancel();
}

void COfflnOrd::OnCancel() {
    if (GetActiveIndex() != kListPage) {
        ShowListPage();
        return;
    }
    // A run ends before the sheet goes.
    gApp.m_bOfflineSheetSending = 0;
    m_pList->StopSending();
    // The page has left its run by now, so the button is turned off to keep a new run from
    // starting on a sheet about to go.
    if (QWidget* send = m_pList->findChild<QWidget*>(win::DialogItemName(ctl::kSend)))
        send->setEnabled(false);
    CloseSheet();
}

// On the list page neither test matches, so Enter stores nothing there.
void COfflnOrd::OnStore() {
    if (GetActiveIndex() == kEditPage) m_pEdit->OnOK();
    if (GetActiveIndex() == kSpdEditPage) m_pSpdEdit->OnOK();
}

// The high word of wParam is the block's length, tested before the lock so that a short block is
// not read. The page works on a local copy, as the block is freed before returning.
win::LRESULT COfflnOrd::OnPresetRecord(win::WPARAM wParam, win::LPARAM block) {
    const auto handle = static_cast<intptr_t>(block);
    uint8_t* data = nullptr;
    if (win::HIWORD(wParam) >= sizeof(OrderPreset) &&
        gHandler.LockMessageBuffer(handle, &data, CGlobalHandler::PoolBlock)) {
        OrderPreset preset;
        std::memcpy(&preset, data, sizeof preset);
        if (GetActiveIndex() == kEditPage) m_pEdit->OnPreset(preset);
        if (GetActiveIndex() == kSpdEditPage) m_pSpdEdit->OnPreset(preset);
    }
    gHandler.FreeMessageBuffer(handle, CGlobalHandler::PoolBlock);
    return 0;
}

void COfflnOrd::ShowEditPage(const OrderEntryRecord& entry, int item, int market) {
    SetActivePage(kEditPage);
    m_pEdit->OpenEntry(entry, item, market);
    SetDefault();
}

void COfflnOrd::ShowSpdEditPage(const SpreadDetailsRecord& entry, int item) {
    SetActivePage(kSpdEditPage);
    m_pSpdEdit->OpenEntry(entry, item);
    SetDefault();
}

void COfflnOrd::ShowListPage() {
    SetActivePage(kListPage);
    SetDefault();
}

void COfflnOrd::StoreOrderAndShowList(const OrderEntryRecord& entry, int item) {
    m_pList->StoreOrderEntry(entry, item);
    ShowListPage();
}

void COfflnOrd::StoreSpdOrderAndShowList(const SpreadDetailsRecord& entry, int item) {
    m_pList->StoreSpreadEntry(entry, item);
    // StoreSpreadEntry returns early with the mark still set when nothing was modified, so it is
    // cleared here for both outcomes.
    m_pList->ClearModifyMark();
    ShowListPage();
}

void COfflnOrd::CloseSheet() {
    COfflnOrd* self = this;
    // From here Open() reports no sheet and a new one can be made, though this object lives until
    // the event loop deletes it. The delay lets a button click or message handler that led here
    // return into a live object.
    s_pOpen.compare_exchange_strong(self, nullptr);
    hide();
    DestroyHandle();
    deleteLater();
}

void InstallOfflineOrderSheet() {
    CommandDialogs::SetMaker(CommandDialogs::Dialog::OfflineOrderEntry,
                             [](QWidget* owner, const QString& caption, int page) -> QDialog* {
                                 // A repeated command gets the open sheet back, which keeps it
                                 // single.
                                 if (COfflnOrd::Open()) return COfflnOrd::Open();
                                 auto* sheet = new win::Final<COfflnOrd>(caption, owner, page);
                                 sheet->CreateHandle();
                                 sheet->Prepare();
                                 return sheet;
                             });
    COrderLauncher* launcher = GetOrderLauncher();
    launcher->m_fnOfflineSheetSending = [] { return gApp.m_bOfflineSheetSending != 0; };
    launcher->m_fnCloseOfflineSheet = [] {
        if (COfflnOrd* sheet = COfflnOrd::Open()) sheet->CloseSheet();
    };
}
