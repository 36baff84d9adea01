#pragma once

// A property sheet: pages on tabs above the buttons OK (1), Cancel (2) and Apply (12321), run
// modally. A page is made with its controls and filled (OnInitDialog) the first time it becomes
// active; pages that were never shown take no part in Apply, OK and Cancel. Ctrl+Tab and
// Ctrl+Page Down show the next page, Ctrl+Shift+Tab and Ctrl+Page Up the previous one, wherever
// the focus is in the sheet.
//
// Tab goes from the tabs to the shown page's fields in their order, then to the buttons and
// round again (Shift+Tab backwards), whenever the page's controls were made.
//
// OK and Apply ask the shown page to let go (OnKillActive), then every filled page in order to
// apply (OnApply); a page that answers false stays open and stops the rest. OK then closes the
// sheet. Cancel hands every filled page OnCancel. Apply is enabled while a page says it is
// modified, and Apply leaves every page unmodified.

#include "platform/win/Win.h"

#include <QDialog>
#include <QString>
#include <QWidget>

#include <vector>

class QDialogButtonBox;
class QPushButton;
class QTabWidget;
class CPropertySheet;

class CPropertyPage : public QWidget {
    Q_OBJECT
public:
    CPropertyPage(int templateId, const QString& caption);

    int TemplateId() const { return m_nTemplateId; }
    QString Caption() const { return m_strCaption; }
    CPropertySheet* GetSheet() const { return m_pSheet; }
    bool IsFilled() const { return m_bFilled; }

    // Marks the page modified or not; the sheet's Apply follows.
    void SetModified(bool modified = true);
    bool IsModified() const { return m_bModified; }
    // Hands the query to every filled page of the sheet until one answers non-zero.
    win::LRESULT QuerySiblings(win::WPARAM wParam, win::LPARAM lParam);

    // --- what a page does; the defaults agree and do nothing ---
    virtual void OnInitDialog() {}
    virtual bool OnSetActive() { return true; }
    virtual bool OnKillActive() { return true; }
    // Apply and OK: OnOK, agreeing.
    virtual bool OnApply();
    virtual void OnOK() {}
    virtual void OnCancel() {}
    // The query of a sibling page; 0 lets the query go on.
    virtual win::LRESULT OnQuerySiblings(win::WPARAM, win::LPARAM) { return 0; }

private:
    friend class CPropertySheet;
    int m_nTemplateId;
    QString m_strCaption;
    CPropertySheet* m_pSheet = nullptr;
    bool m_bFilled = false;
    bool m_bModified = false;
};

class CPropertySheet : public QDialog {
    Q_OBJECT
public:
    static constexpr int kIdOk = 1;
    static constexpr int kIdCancel = 2;
    static constexpr int kIdApply = 12321;

    CPropertySheet(const QString& caption, QWidget* owner, int startPage);

    // Pages in tab order; the sheet takes ownership.
    void AddPage(CPropertyPage* page);
    int GetPageCount() const { return int(m_Pages.size()); }
    CPropertyPage* GetPage(int index) const;
    int GetActiveIndex() const;
    CPropertyPage* GetActivePage() const { return GetPage(GetActiveIndex()); }
    // Shows a page (filling it first when it is new); false when the shown page keeps the focus
    // or the index names no page.
    bool SetActivePage(int index);
    // The sheet's own button of that id (a page may have a control of the same id).
    QPushButton* Button(int id) const;

    // Opens the start page (the first when it names none) and runs OnInitDialog; DoModal does
    // it before it runs the sheet.
    void Prepare();
    int DoModal();
    // What the buttons do.
    void PressOk();
    void PressApply();
    void PressCancel();
    // Ends the sheet with a result from inside a page's handler: the pages not yet applied
    // are left as they are.
    void EndDialog(int result);
    bool IsEnded() const { return m_bEnded; }

    win::LRESULT QuerySiblings(win::WPARAM wParam, win::LPARAM lParam);
    // Apply follows the pages' modified marks.
    void UpdateApply();
    // Wizard mode: one page shows at a time, without tabs, and the pages bring their own
    // buttons (the sheet's are hidden); SetActivePage moves between them.
    void SetWizardMode();

protected:
    virtual void OnInitDialog() {}
    void reject() override { PressCancel(); }
    bool focusNextPrevChild(bool next) override;

private:
    // The shown page changes to another (a click on its tab, or SetActivePage): the shown one
    // lets go or the tab goes back.
    bool Switch(int index);
    // Ctrl+Tab, Ctrl+Page Down (1) and Ctrl+Shift+Tab, Ctrl+Page Up (-1): the next or previous
    // page whose tab is enabled, round from the last to the first.
    void StepPage(int step);
    bool ApplyPages();

    QTabWidget* m_pTabs;
    QDialogButtonBox* m_pButtons;
    std::vector<CPropertyPage*> m_Pages;
    int m_nStartPage;
    int m_nShown = -1; // the page the pages know as active
    bool m_bSwitching = false;
    bool m_bEnded = false;
};
