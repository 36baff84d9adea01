#include "controls/PropertySheet.h"

#include "platform/win/DialogItems.h"

#include <QDialogButtonBox>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

// --- the page ---

CPropertyPage::CPropertyPage(int templateId, const QString& caption)
    : m_nTemplateId(templateId), m_strCaption(caption) {
    setObjectName(win::DialogItemName(templateId));
}

void CPropertyPage::SetModified(bool modified) {
    m_bModified = modified;
    if (m_pSheet) m_pSheet->UpdateApply();
}

win::LRESULT CPropertyPage::QuerySiblings(win::WPARAM wParam, win::LPARAM lParam) {
    return m_pSheet ? m_pSheet->QuerySiblings(wParam, lParam) : 0;
}

bool CPropertyPage::OnApply() {
    OnOK();
    return true;
}

// --- the sheet ---

CPropertySheet::CPropertySheet(const QString& caption, QWidget* owner, int startPage)
    : QDialog(owner), m_pTabs(new QTabWidget(this)), m_pButtons(new QDialogButtonBox(this)),
      m_nStartPage(startPage) {
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pTabs);
    const struct {
        int id;
        const char* text;
        void (CPropertySheet::*press)();
    } kButtons[] = {{kIdOk, "OK", &CPropertySheet::PressOk},
                    {kIdCancel, "Cancel", &CPropertySheet::PressCancel},
                    {kIdApply, "&Apply", &CPropertySheet::PressApply}};
    for (const auto& b : kButtons) {
        QPushButton* button =
            m_pButtons->addButton(QLatin1String(b.text), QDialogButtonBox::ActionRole);
        button->setObjectName(win::DialogItemName(b.id));
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, b.press);
    }
    Button(kIdOk)->setDefault(true);
    Button(kIdApply)->setEnabled(false);
    layout->addWidget(m_pButtons);
    connect(m_pTabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (!m_bSwitching && m_nShown >= 0) Switch(index);
    });
    // The page keys work wherever the focus is in the sheet, on a page or on a button: they are
    // the sheet's before the control with the focus sees them (a field would move on as with
    // Tab) and before the main frame's own Ctrl+Tab.
    const struct {
        QKeyCombination key;
        int step;
    } kPageKeys[] = {{Qt::CTRL | Qt::Key_Tab, 1},
                     {Qt::CTRL | Qt::Key_PageDown, 1},
                     {Qt::CTRL | Qt::SHIFT | Qt::Key_Tab, -1},
                     {Qt::CTRL | Qt::Key_PageUp, -1}};
    for (const auto& k : kPageKeys) {
        auto* shortcut = new QShortcut(QKeySequence(k.key), this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, step = k.step] { StepPage(step); });
    }
}

void CPropertySheet::AddPage(CPropertyPage* page) {
    page->m_pSheet = this;
    m_Pages.push_back(page);
    m_bSwitching = true;
    m_pTabs->addTab(page, page->Caption());
    m_bSwitching = false;
}

CPropertyPage* CPropertySheet::GetPage(int index) const {
    return index >= 0 && index < GetPageCount() ? m_Pages[size_t(index)] : nullptr;
}

int CPropertySheet::GetActiveIndex() const {
    return m_nShown;
}

QPushButton* CPropertySheet::Button(int id) const {
    return m_pButtons->findChild<QPushButton*>(win::DialogItemName(id));
}

bool CPropertySheet::SetActivePage(int index) {
    if (!GetPage(index)) return false;
    return Switch(index);
}

bool CPropertySheet::Switch(int index) {
    CPropertyPage* page = GetPage(index);
    CPropertyPage* shown = GetPage(m_nShown);
    const bool allowed = page && (shown == page || !shown || shown->OnKillActive());
    m_bSwitching = true;
    m_pTabs->setCurrentIndex(allowed ? index : m_nShown);
    m_bSwitching = false;
    if (!allowed) return false;
    m_nShown = index;
    if (!page->m_bFilled) {
        page->m_bFilled = true;
        page->OnInitDialog();
    }
    page->OnSetActive();
    return true;
}

void CPropertySheet::StepPage(int step) {
    // A wizard moves by its own buttons only.
    if (m_nShown < 0 || m_pTabs->tabBar()->isHidden()) return;
    const int count = GetPageCount();
    for (int index = m_nShown, tried = 1; tried < count; ++tried) {
        index = (index + step + count) % count;
        if (!m_pTabs->isTabEnabled(index)) continue;
        // As a click on its tab: the shown page may keep the focus.
        m_pTabs->setCurrentIndex(index);
        return;
    }
}

bool CPropertySheet::focusNextPrevChild(bool next) {
    // The window's focus chain holds the controls in the order they were made or joined the
    // sheet, so the buttons come before a page's controls: the stops are taken in three rows,
    // each in its chain order, the tabs (and whatever else the sheet holds) first, then the shown
    // page's controls, then the buttons.
    std::vector<QWidget*> rows[3];
    QWidget* page = m_pTabs->currentWidget();
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        // A control that hands its focus to another is reached through that one.
        if (w->focusProxy() || !w->isEnabled() || !w->isVisibleTo(this) ||
            !(w->focusPolicy() & Qt::TabFocus))
            continue;
        rows[page && page->isAncestorOf(w) ? 1 : m_pButtons->isAncestorOf(w) ? 2 : 0].push_back(w);
    }
    std::vector<QWidget*> stops;
    for (const auto& row : rows)
        stops.insert(stops.end(), row.begin(), row.end());
    if (stops.empty()) return false;
    // The stop that holds the focus: the control itself, or the one it is a part of.
    QWidget* focus = focusWidget();
    auto at = std::find(stops.begin(), stops.end(), focus);
    if (at == stops.end())
        at = std::find_if(stops.begin(), stops.end(),
                          [focus](QWidget* w) { return focus && w->isAncestorOf(focus); });
    const int count = int(stops.size());
    int index;
    if (at == stops.end())
        index = next ? 0 : count - 1;
    else
        index = (int(at - stops.begin()) + (next ? 1 : count - 1)) % count;
    stops[size_t(index)]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void CPropertySheet::Prepare() {
    if (m_nShown >= 0) return;
    Switch(GetPage(m_nStartPage) ? m_nStartPage : 0);
    OnInitDialog();
}

int CPropertySheet::DoModal() {
    Prepare();
    return exec();
}

win::LRESULT CPropertySheet::QuerySiblings(win::WPARAM wParam, win::LPARAM lParam) {
    for (CPropertyPage* page : m_Pages)
        if (page->m_bFilled)
            if (const win::LRESULT answer = page->OnQuerySiblings(wParam, lParam)) return answer;
    return 0;
}

void CPropertySheet::UpdateApply() {
    bool modified = false;
    for (const CPropertyPage* page : m_Pages)
        modified = modified || page->m_bModified;
    Button(kIdApply)->setEnabled(modified);
}

bool CPropertySheet::ApplyPages() {
    if (CPropertyPage* shown = GetActivePage(); shown && !shown->OnKillActive()) return false;
    for (int i = 0; i < GetPageCount(); ++i) {
        CPropertyPage* page = m_Pages[size_t(i)];
        if (!page->m_bFilled) continue;
        if (!page->OnApply()) {
            SetActivePage(i);
            return false;
        }
        if (m_bEnded) return false;
    }
    for (CPropertyPage* page : m_Pages)
        page->m_bModified = false;
    UpdateApply();
    return true;
}

void CPropertySheet::PressOk() {
    if (ApplyPages()) EndDialog(QDialog::Accepted);
}

void CPropertySheet::PressApply() {
    ApplyPages();
}

void CPropertySheet::PressCancel() {
    for (CPropertyPage* page : m_Pages)
        if (page->m_bFilled) page->OnCancel();
    EndDialog(QDialog::Rejected);
}

void CPropertySheet::EndDialog(int result) {
    m_bEnded = true;
    done(result);
}

void CPropertySheet::SetWizardMode() {
    m_pTabs->tabBar()->hide();
    m_pButtons->hide();
}
