#pragma once

// CMktInq: the market inquiry window (window kind 11, one instance). It shows the full market
// statistics of one contract at one moment, as the market inquiry task hands them over: the
// task names the contract, the price decimals and the byte order, renews the title line and
// posts the record (message 1225). Each record replaces the picture; the window never refreshes
// itself. Its popup menu opens the appearance settings, previews or prints the picture and
// toggles the caption.

#include "quotes/MktInqCells.h"
#include "services/InquiryResultViews.h"
#include "shell/MDIChildView.h"

#include <QStringList>

#include <memory>

class CGGrid;
class QMenu;

class CMktInq : public CMDIChildView, public CMktInqResultView {
    Q_OBJECT
public:
    static const ViewClass kClass;

    enum Command {
        kSystemConfiguration = 1,
        kPrintPreview = 2,
        kToggleCaption = 3,
        kPrint = 4,
    };
    static constexpr int kGridId = 1;
    static constexpr int kWindowIdBase = 11000;
    static constexpr const char* kLayoutPrefix = "MKTINQ";
    static constexpr const char* kTitle = "Market Inquiry";
    static constexpr const char* kTitleText = "Mkt  Inquiry  as  of  ";
    static constexpr const char* kReportTitle = "MARKET  INQUIRY";
    static constexpr const char* kReportEnd = "End of Market Inquiry";

    CMktInq();
    ~CMktInq() override;

    // --- what the inquiry tells the window ---
    void SetContract(ContractCriteria criteria, int source) override;
    void SetPriceDecimals(int decimals) override;
    void UpdateTitle() override;

    // --- messages and commands ---
    // Message 1225: the record, shown; the block is given back.
    win::LRESULT OnDataMessage(win::WPARAM wParam, win::LPARAM block);
    void OnColoursChanged();
    std::unique_ptr<QMenu> BuildContextMenu();
    void DoCommand(unsigned commandId);
    // The print view's lines; false (nothing sent) while it is busy with another job.
    bool PreparePrint();
    QStringList PrintLines();

    // --- view operations ---
    int GetOrderDefaults(OrderPreset* preset) override;
    void SetDefaultPlacement() override;
    int RestoreLayout() override;
    int SaveLayout(int n) override;
    int GetWindowId() override;

    CGGrid* Grid() const { return m_pGrid; }
    const CMktInqCells& Cells() const { return m_Cells; }
    QString TitleText() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    void ShowContextMenu();
    void ShowCells();
    win::LRESULT OnGridNotify(win::LPARAM lParam);

    CMktInqCells m_Cells;
    CGGrid* m_pGrid = nullptr;
    QColor m_Back, m_Value, m_Label;
};
