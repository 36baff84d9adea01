#pragma once

// The Net Position window: a modal sheet with one page for the currency-derivatives market,
// whose buttons are Refresh, Print, Save and Exit. The page shows the net-position engine's
// controls and hands every event to it; the sheet hands it the host's replies.

#include "controls/PropertySheet.h"
#include "platform/win/MsgTarget.h"
#include "positions/NetPosEngine.h"

#include <QDialog>

#include <map>
#include <memory>

class QWidget;

class CNetPosPageFO : public CPropertyPage {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 176;

    CNetPosPageFO();
    ~CNetPosPageFO() override;

    CNetPosEngineFO& Engine() { return *m_pEngine; }
    // Runs an engine step with the controls' state handed over first and shown after.
    template <class Step> void Run(Step step) {
        Collect();
        step(*m_pEngine);
        Render();
    }
    void OnInitDialog() override;
    // Whether the engine lets the sheet's buttons work (not for an inquiry user).
    bool SheetButtonsEnabled() const { return m_bSheetButtons; }

private:
    void Build();
    void Collect();
    void Render();
    QWidget* Control(int id) const;

    std::unique_ptr<CNetPosEngineFO> m_pEngine;
    std::map<int, QWidget*> m_Controls;
    QWidget* m_pGrandTotal = nullptr;
    bool m_bRendering = false;
    bool m_bSheetButtons = true;
};

class CNetPosSheet : public CPropertySheet, public win::CMsgTarget {
    Q_OBJECT
public:
    CNetPosSheet(const QString& caption, QWidget* owner, int startPage);

    CNetPosPageFO* Page() const { return m_pPage; }

protected:
    void OnInitDialog() override;
    void reject() override;

private:
    // The buttons act for the currency-derivatives market only.
    void OnButton(void (CNetPosEngineFO::*step)());
    win::LRESULT OnHostMessage(win::WPARAM wParam, win::LPARAM lParam);

    CNetPosPageFO* m_pPage = nullptr;
};

// Installs the sheet as the maker of its command's window.
void InstallNetPositionSheet();
