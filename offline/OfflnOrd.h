#pragma once

// COfflnOrd: the modeless offline order sheet, wizard style (no tabs, no standard buttons): the
// list page and the two edit pages, switched by program, and one default button (1001) that
// stores the order of the edit page shown. It lives on the GUI thread; at most one exists.

#include "controls/PropertySheet.h"
#include "offline/EditPageHost.h"
#include "platform/win/MsgTarget.h"
#include "responses/OrderEntryRecord.h"
#include "responses/OrderReplies.h"

#include <atomic>

class COfflnEdit;
class COfflnOrdList;
class CSPDOfflnEdit;
class QPushButton;

namespace offline {
inline constexpr int kStoreButton = 1001;
inline constexpr int kSheetRequest = 8; // the request of 1260 that made the sheet on a worker
inline constexpr int kListPage = 0, kEditPage = 1, kSpdEditPage = 2;
inline constexpr char kSheetCaption[] = "Offline Order Entry";
} // namespace offline

class COfflnOrd : public CPropertySheet, public win::CMsgTarget, public COfflnEditHost {
    Q_OBJECT
public:
    COfflnOrd(const QString& caption, QWidget* owner, int startPage);
    ~COfflnOrd() override;

    // The open sheet, null when none is open. Read from other threads: atomic.
    static COfflnOrd* Open() { return s_pOpen.load(); }

    COfflnOrdList* ListPage() const { return m_pList; }
    COfflnEdit* EditPage() const { return m_pEdit; }
    CSPDOfflnEdit* SpdEditPage() const { return m_pSpdEdit; }
    QPushButton* StoreButton() const { return m_pStore; }

    void ShowEditPage(const OrderEntryRecord& entry, int item, int market);
    void ShowSpdEditPage(const SpreadDetailsRecord& entry, int item);
    void ShowListPage() override;
    void StoreOrderAndShowList(const OrderEntryRecord& entry, int item) override;
    void StoreSpdOrderAndShowList(const SpreadDetailsRecord& entry, int item) override;
    void CloseSheet();
    // A contract handed over for the edit page shown (message 1250, to the sheet or to the list
    // page, the window of kind 26): taken by that page, dropped on the list page; the block is
    // given back in every case, unread when it is shorter than a preset.
    win::LRESULT OnPresetRecord(win::WPARAM wParam, win::LPARAM block);

protected:
    void OnInitDialog() override;
    void reject() override;

private:
    void OnCancel();
    void OnStore();
    void SetDefault();

    COfflnOrdList* m_pList = nullptr;
    COfflnEdit* m_pEdit = nullptr;
    CSPDOfflnEdit* m_pSpdEdit = nullptr;
    QPushButton* m_pStore = nullptr;
    static std::atomic<COfflnOrd*> s_pOpen;
};

// Installs the sheet as the maker of its command's window and tells the order launcher about it.
void InstallOfflineOrderSheet();
