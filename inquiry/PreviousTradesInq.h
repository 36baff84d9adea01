#pragma once

// CPreviousTradesInq: the previous trades inquiry (window kind 33, F8). The common inquiry
// criteria strip opened as inquiry kind 6, with a second row of eight fields naming whose trades
// are wanted (member, branch, dealer, account scope, open/close, cover/uncover, start and end
// time). Enter starts the trade query engine; once it has a page, from the local database or from
// the host (1061, and the contract summary 1141), the strip gives way to the trade list: the
// contract's summary row, four trades and the buy and sell totals. From the list the trades page
// with Home, End, Page Up and Page Down, go to the trade window (a click, the application's trade
// commands, keys forwarded while the trade window is shown), and the list prints, exports and
// copies itself.

#include "inquiry/ComInquiryWnd.h"
#include "inquiry/InquiryListKit.h"
#include "inquiry/PreviousTradesPage.h"
#include "inquiry/TradeQuery.h"
#include "services/AwaitedReply.h"
#include "shell/CommandTargets.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class CGGrid;

class CPreviousTradesInq : public CComInquiryWnd, public CResultListSource {
    Q_OBJECT
public:
    static const ViewClass kClass;

    enum TradeField : int {
        kMemberField = 18,
        kBranchField = 19,
        kDealerField = 20,
        kForField = 21,
        kPosField = 22,
        kTypeField = 23,
        kStartField = 24,
        kEndField = 25,
        kAddedFields = 8,
    };
    enum TradeLabel : int {
        kMemberLabel = 22,
        kBranchLabel = 23,
        kDealerLabel = 24,
        kForLabel = 25,
        kPosLabel = 26,
        kTypeLabel = 27,
        kStartLabel = 28,
        kEndLabel = 29,
        kAddedLabels = 8,
    };
    enum GridId : int { kSummaryGridId = 1, kTradeGridId = 2, kTotalsGridId = 3 };
    enum ListCommand : int {
        kCmdSystemConfig = 51,
        kCmdCaption = 52,
        kCmdHeader = 22400,
        kCmdGridLines = 22402,
        kCmdExport = 22403,
        kCmdCopy = 22404,
        kCmdPrintPreview = 22406,
        kCmdPrint = 22407,
        kCmdFirstColumn = 22408,
        kCmdLastColumn = 22418,
    };
    enum DisplayState : int { kCriteriaShown = 0, kListShown = 1 };
    // Which engine answers: the cash market's or the derivatives'.
    enum EngineKind : int { kCashEngine = 0, kDerivativesEngine = 1 };

    // The export's save-file dialog: the chosen path, empty when cancelled.
    static std::function<QString(QWidget* owner)> s_fnChooseExportFile;

    CPreviousTradesInq();
    ~CPreviousTradesInq() override;

    // --- CMDIChildView / CComInquiryWnd ---
    int ShowView(int kind, const void* parameter) override;
    int GetOrderDefaults(OrderPreset* preset) override;
    void SetDefaultPlacement() override;
    int GetWindowId() override;
    int Submit() override;
    void CloseView() override;
    void OnFieldChanged(int index) override;
    bool IsResultListUp() const override { return m_nDisplayState == kListShown; }

    // --- the criteria ---
    void SetupMarketFields(int market);
    void FillTradeCriteria();
    // A "HH:MM" text of today in host time; 0 for an empty text or the "HH:MM" prompt.
    static int32_t CriteriaTime(const QString& text);
    // Message 1627.
    int OnClientPicked(win::WPARAM wParam, win::LPARAM lParam);

    // --- the host's replies ---
    // Message 1225: 1061 and 1141 for the waiting engine; the block is always given back.
    int OnTradeReply(win::WPARAM wParam, win::LPARAM lParam);
    // The time limit of a trades request (WM_TIMER).
    void OnTimer(win::UINT_PTR id);
    static constexpr win::UINT_PTR kReplyTimer = 33;

    // --- the list ---
    // A key of the trade list in list mode (Home, End, Page Up, Page Down, Up, Down, Enter,
    // Escape).
    void OnListKey(int key);
    void OpenTradeWindow(int row, int clickFlag);
    // Message 1283.
    int OnTradeCommand(int operation);
    std::vector<inquiry_kit::MenuItem> ListMenu() const;
    void OnListCommand(int command);
    QString GetColumnTip(int column) const;
    QStringList ExportLines(const QString& path);
    QString ClipboardText();
    void BuildPrintLines();
    void OnColoursChanged();

    // --- read by tests ---
    CTradeQuery* Engine() const { return m_pQuery.get(); }
    const TradeQueryCriteria& QueryCriteria() const { return m_Query; }
    int GetDisplayState() const { return m_nDisplayState; }
    int GetEngineKind() const { return m_nEngineKind; }
    CGGrid* Grid(int id) const;
    QString StatusLine() const;
    QString TitleLine() const;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void OnSetFocus() override;

private:
    void CreateTradeFields();
    void CreateGrids();
    void LayoutCriteria();
    void LayoutGrids();
    void ShowStatus(const QString& text);
    void ShowCriteria(bool show);
    void ShowTradeList(bool show);
    void SetTitleAsOf();
    int OpenWithDefaultContract();
    void ResetScopeToSession();
    void SelectInstrument(const QString& instrument);
    int SessionMarket() const;
    // The page of the engine, or of the last host reply, in the grids.
    void FillPage(const PrevTrades::Page& page);
    void FillCMHostPage();
    void ShowEngineError();
    PrevTrades::Page EnginePage() const;
    PrevTrades::Page HostPage() const;
    void ClearGrids();
    void ClearHostData();
    void SetLayoutWidths(PrevTrades::Layout layout);
    void SetTips(PrevTrades::Layout layout);
    // The engine's answer after Start or a page key: the page, a wait or its refusal.
    void TakeEngineAnswer(bool first);
    // After an engine call: a trades request that went to the host is the one awaited.
    void WatchTradesRequest();
    // Replies.
    void OnTradesReply(QByteArrayView message, int market);
    void OnSummaryReply(QByteArrayView message, int market);
    void OnReplyError(QByteArrayView message, int market);
    int TradeNumberAt(int row) const;
    bool TradeWindowShown() const;
    void ForwardKey(int key, int32_t tradeNumber);
    int ColumnDefaultWidth(int column) const;
    QStringList ReportLines(const QString& separator, const QString& firstLine,
                            const QString& lastLine);
    win::LRESULT OnNotifyMessage(win::WPARAM wParam, win::LPARAM lParam);
    bool OnListNotify(const void* block);

    TradeQueryCriteria m_Query{};
    ContractCriteria m_QueryContract{};
    std::unique_ptr<CTradeQuery> m_pQuery;
    // The 1061 of the latest trades request: it carries nothing of its request, so a page owed
    // to an earlier request (another contract's) is told apart by its place in the order.
    CAwaitedReply m_Trades{kReplyTimer};
    int m_nEngineKind = kDerivativesEngine;
    int m_nDisplayState = kCriteriaShown;
    int m_bOpening = 0;
    int m_bGridLines = 0;
    // Set by a derivatives 1061: the totals' values are money already.
    int m_bHostValues = 0;
    // The last host reply.
    PrevTrades::HostReply m_Host{};
    ContractDescriptor m_HostHeader{};
    // The contract of the page shown: its token, price decimals and lot multiplier.
    PrevTrades::ContractFacts m_Facts{};
    PrevTrades::Layout m_Layout = PrevTrades::Layout::Derivatives;
    CGGrid* m_pSummaryGrid = nullptr; // children of the view
    CGGrid* m_pTradeGrid = nullptr;
    CGGrid* m_pTotalsGrid = nullptr;
};

// Enters the window class of kind 33 with the window creator.
void InstallPreviousTradesWindow();
