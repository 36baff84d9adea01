#pragma once

// CFullMessageWindow: the stored message area of one market over the full height of the main
// window (window kind 10, one instance), page by page, oldest at the top. Home, End, Page Up and
// Page Down page through the stored messages that pass the offline filter; N switches to the next
// logged-on market; G shows or hides the grid lines; its context menu copies, exports and prints
// the full list, the selection or the page.

#include "localdb/MessageRecords.h"
#include "messages/OfflineFilter.h"
#include "shell/ColourBlock.h"
#include "shell/MDIChildView.h"

#include <QColor>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class CGGrid;
class CGTabCtrl;
class COfflineMsgFilterDlg;
class QMenu;

// The market the full message window shows.
extern int16_t gFullMessageMarket;

class CFullMessageWindow : public CMDIChildView {
    Q_OBJECT
public:
    static const ViewClass kClass;
    static constexpr int kGridId = 100;
    static constexpr int kRowHeight = 17;
    static constexpr int kGridOptions = 0x44a01;
    static constexpr int kWindowIdBase = 10000;
    enum Command {
        kExportFull = 1,
        kExportSelection = 2,
        kExportPage = 3,
        kPrintFull = 4,
        kPrintSelection = 5,
        kPrintPage = 6,
        kFilter = 7,
        kSystemConfiguration = 8,
        kCopyFull = 10,
        kCopySelection = 11,
        kCopyPage = 12,
        kToggleGrid = 13,
    };
    static constexpr const char* kExportFileName = "FullMessageWindow DataExport.txt";
    static constexpr const char* kExportError =
        "ERROR ! File Could not be opened for Saving Messages ";
    static constexpr const char* kDownloadLine = "Full Message Display - Download in Progress";
    static constexpr const char* kLayoutName = "Full Msg Wnd%1";

    // Where an export goes (empty: the user cancelled). Tests install their own; by default a
    // save-file dialog asks.
    static std::function<QString(QWidget* parent, const QString& proposed)> s_fnChooseExportFile;

    // The market after `from` (0, 1, 0, ...) that is logged on, each market tried once; -1 when
    // none is.
    static int NextLoggedOnMarket(int from);

    CFullMessageWindow();
    ~CFullMessageWindow() override;

    // --- paging ---
    void ShowLastPage();
    void ShowPreviousPage();
    void ShowNextPage();
    void ShowFirstPage();
    // A key of the window or of its grid (virtual key code).
    void OnKeyDown(int key);
    // Posts the window a reopen on the next logged-on market; with none the market stays.
    void SwitchMarket();
    // The offline filter dialog, modal: on View the last page of the filtered messages shows,
    // on Cancel the window closes.
    void RunOfflineFilter();

    // --- commands ---
    std::unique_ptr<QMenu> BuildContextMenu();
    void RunContextMenu();
    void OnMenuCommand(int command);

    CGGrid* Grid() const { return m_pGrid; }
    // The tab strip of the logged-on markets (null until the window is first shown) and the
    // market each tab stands for.
    CGTabCtrl* MarketTabs() const { return m_pMarketTabs; }
    const std::vector<int>& TabMarkets() const { return m_TabMarkets; }
    int Rows() const;
    int Market() const { return m_nMarket; }
    int GridLines() const { return m_bGridLines; }
    int AtFirstPage() const { return m_bAtFirstPage; }
    int NoMessages() const { return m_bNoMessages; }
    // The offline filter, whose criteria the pages pass.
    COfflineMsgFilterDlg& OfflineFilter() { return *m_pOfflineFilter; }
    std::vector<OfflineMsgCriterion>& Criteria();

    // --- view operations ---
    int ShowView(int mode, const void* record) override;
    void SetDefaultPlacement() override;
    int RestoreLayout() override;
    int SaveLayout(int n) override;
    int GetWindowId() override;
    void CloseView() override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // Queries a page and shows it; direction 1 older, 2 newer, 3 first, 4 last.
    int Query(int direction, const MessageRow& from, std::vector<MessageRow>& entries,
              int* beginningReached);
    void Display(const std::vector<MessageRow>& entries, bool newestFirst);
    QStringList AllLines();
    QStringList SelectedLines() const;
    QStringList PageLines() const;
    void ExportLines(const QStringList& lines);
    void ToggleGridLines();
    // One tab per logged-on market, the shown market's selected.
    void UpdateMarketTabs();
    void LayoutGrid();
    void ApplyColours();
    win::LRESULT OnGridNotify(win::LPARAM lParam);
    QString LayoutName() const;
    win::COLORREF Colour(int index) const { return m_Colours.Colour(index); }

    CColourBlock m_Colours;                                 // back, text, grid-line colours
    std::unique_ptr<COfflineMsgFilterDlg> m_pOfflineFilter; // without a parent
    int m_bGridLines = 0;
    CGGrid* m_pGrid = nullptr;
    CGTabCtrl* m_pMarketTabs = nullptr;
    std::vector<int> m_TabMarkets;
    QColor m_TabBack, m_TabText; // the tabs' colours, read by the strip at every paint
    MessageRow m_TopEntry;       // the page's oldest entry
    MessageRow m_BottomEntry;    // the page's newest entry
    int m_bAtFirstPage = 0;
    int m_bNoMessages = 0;
    int m_nPageFirstRow = 0;
    int m_nPageLastEntry = 0;
    int m_nPageRows = 0; // the rows the page's entries fill
    int16_t m_nMarket = 0;
    int m_bSavedGridLines = 0;
};
