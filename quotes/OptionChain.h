#pragma once

// COptionChain: the options chain window (window kind 77, one instance). For one option
// instrument, symbol and expiry it shows every strike on a row, the call's values left of the
// strike and the put's right of it, live from the broadcast. Three header fields name the
// series; the labels show the series built, the underlying's and the future's price. The
// buy and sell commands take the selected side of a row as their order's contract, a
// double-click hands it to the open entry window, and other windows read it while the chain is
// the source of the selected contract.

#include "quotes/OptionChainCursor.h"
#include "quotes/OptionChainLayout.h"
#include "quotes/OptionChainModel.h"
#include "quotes/OptionChainPreset.h"
#include "shell/MDIChildView.h"
#include "shell/SelectedContractSource.h"

#include <QFont>
#include <QString>

#include <memory>
#include <vector>

class CGGrid;
class CGEdit;
class QMenu;

class COptionChain : public CMDIChildView, public CSelectedContractSource {
    Q_OBJECT
public:
    static const ViewClass kClass;

    enum Edit : int { kInstrumentEdit = 0, kSymbolEdit = 1, kExpiryEdit = 2, kEditCount = 3 };
    enum Label : int {
        kTitleLabel = 0,
        kShowingLabel = 4,
        kInstrumentLabel = 5,
        kSymbolLabel = 6,
        kExpiryLabel = 7,
        kFutureCaptionLabel = 8,
        kFuturePriceLabel = 9,
        kUnderlyingCaptionLabel = 10,
        kUnderlyingPriceLabel = 11,
        kCallsLabel = 12,
        kPutsLabel = 13,
        kLabelCount = 14,
    };
    static constexpr int kGridId = 10;
    static constexpr int kTimerId = 1701;
    static constexpr int kTimerPeriodMs = 10000;
    enum MenuCommand : int {
        kCmdSysConfig = 51,
        kCmdGridLines = 52,
        kCmdHighlight = 58,
        kCmdHeader = 67,
        kCmdDefaultWidths = 68,
    };
    // The answers of BuildChain.
    enum BuildResult : int { kBuilt = 0, kNoContracts = 1, kLadderFailed = 2, kFillFailed = 3 };

    static constexpr const char* kTitle = "OPTIONS CHAIN";
    static constexpr const char* kNotFromThisRow =
        "Options Chain can be invoked only from Options Contracts or Blank Rows.";
    static constexpr const char* kNoContractsText = "Could not find contracts!";
    static constexpr const char* kLadderFailedText =
        "Failed to process contract information! Kindly enter all fields and try again!";
    static constexpr const char* kFillFailedText =
        "Failed to set up contract information! Kindly enter all fields and try again!";
    static constexpr const char* kTimerFailedText = "Couldn't initialize random OC update timer!";
    static constexpr const char* kPrompt =
        "Enter the required fields above and press \"Enter\" to set up Options Chain.";

    COptionChain();
    ~COptionChain() override;

    // --- CMDIChildView ---
    // Opens the chain from the first visible market watch's selected row: a blank row gives an
    // empty chain, an option contract's row the chain of its series with the row's strike
    // selected. 0 when the row is neither (the chain stays hidden).
    int ShowView(int mode, const void* record) override;
    // The order the selected side of a row asks for; answers 1.
    int GetOrderDefaults(OrderPreset* preset) override;
    void SetDefaultPlacement() override;
    void ApplyThemeState(const QByteArray* state) override;
    QByteArray GetThemeState() override;
    int GetWindowId() override { return MakeWindowId(); }
    // Escape: another shown window of the stacking list takes it first; else the chain is
    // reset, hidden and stops being the source of the selected contract.
    void CloseView() override;

    // --- CSelectedContractSource ---
    int GetSelectedContract(ContractDescriptor& out) override;

    // --- building ---
    // Builds the chain the header names; the strike text and option type (a call or a put)
    // select a row side afterwards, centred in view with the flag. BuildResult.
    int BuildChain(const QString& strike, const QString& optionType, int centred);
    // Ends every subscription and empties the grid and the labels.
    void ResetChain();
    // Hands the selected contract to the inquiry window (1272) or, as a buy preset, to the
    // first open entry window that takes one; 0 when none does.
    int RouteSelectedContract();
    // The frame in the free part of the main window, the grid below the labels.
    void PositionFrame();

    // --- the context menu ---
    struct MenuEntry {
        QString text; // empty: a separator
        int command;
    };
    std::vector<MenuEntry> MenuEntries() const;
    void OnMenuCommand(int command);

    // --- what the window shows, for its owner's commands and tests ---
    CGGrid* Grid() const { return m_pGrid; }
    CGEdit* HeaderEdit(int index) const;
    QString LabelText(int index) const;
    COptionChainCursor& Cursor() { return m_Cursor; }
    COptionChainModel& Model() { return m_Model; }
    const ChainLayout::ColourBlock& Colours() const { return m_Colours; }
    int GridLines() const { return m_bGridLines; }
    int Highlight() const { return m_bHighlight; }
    int TimerRunning() const { return m_nTimerId != 0; }
    int PriceDecimals() const { return m_nDecimals; }
    // The grid shown with a chain (else the prompt is painted).
    bool ChainShown() const;
    // Prices on labels: fixed point with the chain's price decimals.
    QString FormatPrice(double price) const;

protected:
    void OnSetFocus() override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    void CreateControls();
    void CreateGrid();
    // Places the labels, edits and grid for the client width.
    void Layout();
    void ApplyColours();
    void SetHeader(const QString& instrument, const QString& symbol, const QString& expiry);
    void RestoreHeader();
    void SelectStrike(const QString& strike, const QString& optionType, int centred);
    int FillRows(StrikeLadder& ladder, int32_t underlying);
    void StartTimer();
    void StopTimer();
    void PaintBroadcast();
    void ShowContextMenu(const QPoint& at);
    void SetLabel(int index, const QString& text);
    ChainPreset::Series ShownSeries() const;
    QString EditText(int index) const;
    void FocusEdit(int index);
    void SetDefaultColumnWidths();
    // The notifications of the header edits and of the grid.
    win::LRESULT OnChainNotify(win::WPARAM wParam, win::LPARAM lParam);
    win::LRESULT OnGridNotify(const void* block);
    win::LRESULT OnEditNotify(int edit, std::uint32_t code);

    ChainLayout::ColourBlock m_Colours;
    int m_bHeaderShown = 1;
    int m_bSavedGridLines = 1;
    int m_bSavedHighlight = 1;
    QString m_strStateText;
    QString m_strTitleText = QString::fromLatin1(kTitle);
    int m_bResolutionCompared = 0;
    CGGrid* m_pGrid = nullptr;
    COptionChainCursor m_Cursor;
    win::UINT_PTR m_nTimerId = 0;
    int m_nDecimals = 4;
    int m_nGridTop = 0;
    int m_bGridLines = 1;
    int m_bHighlight = 1;
    COptionChainModel m_Model;
    QFont m_GridFont;
};

// Enters the options chain as the window class of kind 77 (at start-up, before the session's
// windows are made).
void InstallQuoteWindows();
