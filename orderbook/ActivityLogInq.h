#pragma once

// CActivityLogInq: the activity log inquiry (window kind 37). The common inquiry criteria strip
// opened as inquiry kind 7, with a second row of five fields naming whose activities are
// wanted (member, branch, dealer, account scope, open/close). Enter starts the activity query
// engine; once its first page is there the strip gives way to two grids, the contract header
// and four activities, which page with Page Up, Page Down, Home and End and export, copy and
// print through their context menu.

#include "inquiry/ComInquiryWnd.h"
#include "orderbook/ActivityQuery.h"
#include "services/AwaitedReply.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class CGGrid;

class CActivityLogInq : public CComInquiryWnd {
    Q_OBJECT
public:
    static const ViewClass kClass;

    enum ActivityField : int {
        kMemberField = 18,
        kBranchField = 19,
        kDealerField = 20,
        kForField = 21,
        kPosField = 22,
        kAddedFields = 5,
    };
    enum ActivityLabel : int {
        kMemberLabel = 22,
        kBranchLabel = 23,
        kDealerLabel = 24,
        kForLabel = 25,
        kPosLabel = 26,
        kAddedLabels = 6,
    };
    enum GridId : int { kHeaderGridId = 1, kActivityGridId = 2 };
    enum ContextCommand : int {
        kCmdSystemConfig = 23801,
        kCmdHeader = 23802,
        kCmdCaption = 23803,
        kCmdPrintPreview = 23804,
        kCmdPrint = 23805,
        kCmdExport = 23806,
        kCmdCopy = 23807,
    };
    // What the application's command passes with message 1250.
    static constexpr int kOpenParameter = 99;

    // The export's save-file dialog: the chosen path, empty when cancelled.
    static std::function<QString(QWidget* owner)> s_fnChooseExportFile;

    CActivityLogInq();
    ~CActivityLogInq() override;

    // --- CMDIChildView / CComInquiryWnd ---
    int ShowView(int kind, const void* parameter) override;
    int GetOrderDefaults(OrderPreset* preset) override;
    void SetDefaultPlacement() override;
    int GetWindowId() override;
    int Submit() override;
    void CloseView() override;
    void OnFieldChanged(int index) override;

    // --- the inquiry ---
    // The instrument list: with only one market logged on, that market's instruments alone.
    void FillInstrumentList();
    // The criteria preset for a contract's instrument (empty: the current market's defaults);
    // an instrument of a market not logged on gets the defaults and says so.
    void PresetFromContract(const QString& instrument);
    // The market-type letters of an instrument's market: "N" alone for the derivatives market,
    // every letter for the capital market; "N" selected.
    void FillMarketTypeList(int market);
    void StartActivityQuery();
    void EnterResultMode();
    // Code 0 closes the view; another code shows the text in the status line, with the
    // criteria back in criteria mode.
    void ReportStatus(int code, const QString& text);
    // Message 1225.
    int OnHostReply(win::WPARAM wParam, win::LPARAM lParam);
    // The time limit of a page request (WM_TIMER): a page that never comes is given up, and the
    // next page key asks again.
    void OnTimer(win::UINT_PTR id);
    static constexpr win::UINT_PTR kReplyTimer = 37;
    // Message 1627.
    int OnClientChosen(win::WPARAM wParam, win::LPARAM lParam);
    void ShowCriteriaFields(int show);

    // --- the result list ---
    void ShowActivityPage();
    void ShowResultGrids(bool show);
    // Page Up, Page Down, End and Home while the results are shown; other keys are ignored.
    void OnPageKey(int key);
    struct ContextEntry {
        QString text; // empty: a separator
        int command;
        bool enabled;
    };
    std::vector<ContextEntry> ContextMenuEntries() const;
    void OnContextCommand(int command);
    void ExportToFile();
    void CopyToClipboard();
    void BuildPrintLines();
    // 1 with the tip of an activity column (0 to 17), 1 without text for 18, 0 for others.
    int GetHeaderTipText(int column, QString* text) const;
    void OnColorsChanged();

    // --- read by tests ---
    bool InCriteriaMode() const { return m_bCriteriaMode != 0; }
    bool AwaitingFirstReply() const { return m_bFirstReply != 0; }
    CActivityQuery* Engine() const { return m_pQuery.get(); }
    CGGrid* HeaderGrid() const { return m_pHeaderGrid; }
    CGGrid* ActivityGrid() const { return m_pActivityGrid; }
    const ActivityLogCriteria& Criteria() const { return m_Criteria; }
    QString StatusLine() const;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void CreateScopeFields();
    void CreateResultGrids();
    void LayoutCriteria();
    void FillScopeLists();
    void SetStatusLine(const QString& text);
    void CopyCriteria();
    void SetScopeForInstrument(int instrumentId);
    win::LRESULT OnNotifyMessage(win::WPARAM wParam, win::LPARAM lParam);
    bool OnGridNotify(const void* block);
    int Decimals() const;

    ActivityLogCriteria m_Criteria{};
    int m_nMarket = 0;
    int m_bCriteriaMode = 1;
    CGGrid* m_pHeaderGrid = nullptr; // children of the view
    CGGrid* m_pActivityGrid = nullptr;
    std::unique_ptr<CActivityQuery> m_pQuery;
    int m_nPriceMode = 1;
    int m_nDirection = CActivityQuery::kFirstPage;
    int m_bFirstReply = 1;
    // The 1051 of the latest page request: never a page owed to an earlier inquiry.
    CAwaitedReply m_Reply{kReplyTimer};
};

// Enters the window class of kind 37 with the window creator.
void InstallActivityLogWindow();
