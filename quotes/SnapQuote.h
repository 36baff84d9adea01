#pragma once

// CSnapQuote: the snap quote (window kind 30, one instance) on the common criteria strip. The
// user names one contract and Enter shows one row of its market at this moment: from the local
// database when it holds the contract's market picture, else from the host's answer to request
// 1120, the one the strip waits for (an answer that does not come within the time limit is given
// up, and the strip says so). The row stays for the market's display time, then the strip closes
// by itself; Escape closes the strip, with its quote or its criteria, at once.

#include "inquiry/ComInquiryWnd.h"
#include "platform/win/Color.h"
#include "quotes/SnapQuoteData.h"
#include "services/AwaitedReply.h"

#include <memory>

class CGGrid;
class QMenu;

class CSnapQuote : public CComInquiryWnd {
    Q_OBJECT
public:
    static const ViewClass kClass;

    enum Command {
        kCmdGridLines = 53,
        kCmdCopy = 54,
        kCmdExport = 55,
    };
    static constexpr int kGridId = 1;
    static constexpr int kDisplayTimer = 100;
    static constexpr int kHostWaitTimer = 101;
    static constexpr int kWindowIdBase = 30000;
    static constexpr const char* kExportName = "SnapQuoteDataExport";

    CSnapQuote();
    ~CSnapQuote() override;

    // --- view operations ---
    int ShowView(int kind, const void* parameter) override;
    void SetDefaultPlacement() override;
    int RestoreLayout() override { return 1; }
    int SaveLayout(int) override { return 1; }
    int GetWindowId() override;
    int Submit() override;
    void CloseView() override;

    // --- messages ---
    // Message 1225: a 1121 from the channel of market wParam's low byte; the block is given back.
    win::LRESULT OnReply(win::WPARAM wParam, win::LPARAM lParam);
    // Timer 100: the display time is over.
    void OnDisplayTimeOver();
    // Timer 101: the host's answer did not come in time.
    void OnNoReply();
    // Message 1230: another inquiry window opens; a strip without its quote closes. 1 closed.
    win::LRESULT OnOtherInquiryOpening();
    void OnColoursChanged();

    // --- popup ---
    std::unique_ptr<QMenu> BuildContextMenu();
    void DoCommand(int command);
    // The cell's tool-tip: heading, ": ", text; empty for the marker column.
    QString CellTip(int column) const;

    CGGrid* Grid() const { return m_pGrid; }
    bool QuoteShown() const;
    const SnapQuote::Quote& LastQuote() const { return m_Quote; }
    const ContractCriteria& Contract() const { return m_Contract; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    void LayOutStrip();
    void ShowCriteria();
    void TakeQuote();
    bool TakeLocalQuote(bool derivatives);
    void ShowQuote(int market);
    void ShowStatus(const QString& text);
    void ShowContextMenu();
    win::LRESULT OnNotifyMessage(win::WPARAM wParam, win::LPARAM lParam);

    CGGrid* m_pGrid = nullptr;
    int m_nInstrumentId = -1;
    int m_nDecimals = 7;
    ContractCriteria m_Contract{};
    SnapQuote::Quote m_Quote{};
    CAwaitedReply m_HostWait{kHostWaitTimer};
    QColor m_Back, m_Text;
    win::COLORREF m_GridLineColour = 0;
};
