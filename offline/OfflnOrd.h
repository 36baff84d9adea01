#pragma once

// COfflnOrd: the modeless offline order sheet, wizard style (no tabs, no standard buttons): the
// list page and the two edit pages, switched by program, and one default button (1001) that
// stores the order of the edit page shown. It lives on the GUI thread; at most one exists.

#include "controls/PropertySheet.h"
#include "platform/win/MsgTarget.h"
#include "responses/OrderEntryRecord.h"

#include <atomic>

class COfflnOrdList;
class QLabel;
class QPushButton;

namespace offline {
inline constexpr int kStoreButton = 1001;
inline constexpr int kSheetRequest = 8; // the request of 1260 that made the sheet on a worker
inline constexpr int kListPage = 0, kEditPage = 1, kSpdEditPage = 2;
inline constexpr char kSheetCaption[] = "Offline Order Entry";
} // namespace offline

// An edit page this build does not have yet: it says so instead of editing.
class COfflnEditStandIn : public CPropertyPage {
    Q_OBJECT
public:
    COfflnEditStandIn(int templateId, const QString& caption);
    QString Text() const;
    static const char* const kNotAvailable;

private:
    QLabel* m_pText;
};

class COfflnOrd : public CPropertySheet, public win::CMsgTarget {
    Q_OBJECT
public:
    COfflnOrd(const QString& caption, QWidget* owner, int startPage);
    ~COfflnOrd() override;

    // The open sheet, null when none is open. Read from other threads: atomic.
    static COfflnOrd* Open() { return s_pOpen.load(); }

    COfflnOrdList* ListPage() const { return m_pList; }
    QPushButton* StoreButton() const { return m_pStore; }

    void ShowEditPage(const OrderEntryRecord& entry, int item, int market);
    void ShowSpdEditPage(int item);
    void ShowListPage();
    void StoreOrderAndShowList(const OrderEntryRecord& entry, int item);
    void CloseSheet();

protected:
    void OnInitDialog() override;
    void reject() override;

private:
    void OnCancel();
    void OnStore();
    win::LRESULT OnPresetRecord(win::LPARAM block);
    void SetDefault();

    COfflnOrdList* m_pList = nullptr;
    COfflnEditStandIn* m_pEdit = nullptr;
    COfflnEditStandIn* m_pSpdEdit = nullptr;
    QPushButton* m_pStore = nullptr;
    static std::atomic<COfflnOrd*> s_pOpen;
};

// Puts the sheet in the place of the shell's stand-in and tells the order launcher about it.
void InstallOfflineOrderSheet();
