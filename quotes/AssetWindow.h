#pragma once

// CAssetWindow: the asset window (window kind 6, one instance, made hidden at logon). One row per
// underlying asset with its bid, ask and spot values and the spot's change against the previous
// close, live from the asset broadcasts. A one-row "short" strip steps from asset to asset with
// two arrow buttons (or Up and Down); the "full" form lists the rows with a scroll bar. Every
// asset price broadcast is also stored in the local database and handed on to the
// market-by-price windows.

#include "quotes/AssetRows.h"
#include "shell/MDIChildView.h"

#include <QStringList>

#include <memory>

class CGGrid;
class QMenu;
class QPushButton;
class QScrollBar;

class CAssetWindow : public CMDIChildView {
    Q_OBJECT
public:
    static const ViewClass kClass;

    enum Command {
        kCmdPriceFont = 50,
        kCmdColumnName = 51,
        kCmdColumnBid = 52,
        kCmdColumnAsk = 53,
        kCmdColumnSpot = 54,
        kCmdSysConfig = 55,
        kCmdGridLines = 56,
        kCmdExport = 57,
        kCmdCopy = 58,
        kCmdHeader = 59,
        kCmdForm = 60,
        kCmdCaption = 61,
        kCmdColumnChange = 62,
        kCmdColumnPercent = 63,
        kCmdFirstRow = 64,
        kCmdLastRow = 163,
        kCmdStepUp = 101,
        kCmdStepDown = 102,
    };
    enum Column { kName, kBid, kAsk, kSpot, kChange, kPercent, kColumns };
    static constexpr int kGridId = 1;
    static constexpr int kAgeTimer = 1700;
    static constexpr int kAgeMs = 1500;
    static constexpr int kHighlightTicks = 5;
    static constexpr int kRowHeight = 16;
    static constexpr int kWindowIdBase = 6000;
    static constexpr int kLayoutFields = 19;
    static constexpr const char* kLayoutPrefix = "IndexWindow";
    static constexpr const char* kDefaultLayout =
        "560,18,797,38|0| |1|0|0:90,1:60,2:13,3:60|1|90|60|13|60|15|15|15|15|15|2,2,216,17|"
        "217,2,234,9|217,9,234,17|";
    static constexpr const char* kExportName = "AssetDataExport";

    CAssetWindow();
    ~CAssetWindow() override;

    // --- messages ---
    // Message 1225: a 7213 or 7214 (header in local order); the block is given back.
    win::LRESULT OnBroadcast(win::WPARAM wParam, win::LPARAM lParam);
    void OnColoursChanged();
    void OnAgeTick();
    // Scroll codes SB_* of the view's own bar.
    void OnVScroll(int code, int position);

    // --- popup and commands ---
    std::unique_ptr<QMenu> BuildContextMenu();
    void DoCommand(int command);

    // --- view operations ---
    int ShowView(int, const void*) override { return 1; }
    int GetOrderDefaults(OrderPreset* preset) override;
    void SetDefaultPlacement() override;
    int RestoreLayout() override;
    int SaveLayout(int n) override;
    int GetWindowId() override;
    void CloseView() override;
    // The theme block: placement, flags and the packed column layout, row layout and caption.
    QByteArray GetThemeState() override;
    void ApplyThemeState(const QByteArray* state) override;
    // The layout value's own fields (3 to 18) and their application; false refuses a damaged
    // value whole.
    QStringList LayoutFields() const;
    bool ApplyLayout(const QString& value);

    CGGrid* Grid() const { return m_pGrid; }
    const CAssetRows& Rows() const { return m_Rows; }
    bool IsShortForm() const { return m_nShortForm != 0; }
    int RowCount() const { return m_nRowCount; }
    int ScrollMaximum() const;
    int Pitch() const;
    // Grid rows whose height is not -1.
    int ShownRows() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent*) override {}
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void CreateGrid();
    void PublishShown();
    // Takes a theme block; false refuses a damaged one whole.
    bool ApplyThemeBlock(const QByteArray& state);
    void SetScrollRange();
    void AddGridRowsUpTo(int count);
    void UpdateCells(int row, bool valueBroadcast);
    void MoveRowToPosition(int row, int position);
    void SwitchForm();
    void ToggleColumn(int column);
    void ToggleGridLines();
    void ToggleHeader();
    void ToggleRow(int position);
    void SetPriceFont(bool enlarged);
    void ResizeFrameBy(int dx, int dy);
    void ShowContextMenu();
    win::LRESULT OnNotifyMessage(win::LPARAM lParam);
    int DisplayRows() const;
    // The row index at a display position.
    int RowAt(int position) const;

    CAssetRows m_Rows;
    CGGrid* m_pGrid = nullptr;
    QPushButton* m_pUp = nullptr;
    QPushButton* m_pDown = nullptr;
    QScrollBar* m_pScroll = nullptr;
    int m_nRowCount = 0;
    int m_nShortForm = 1;
    int m_nGridLines = 1;
    int m_nCaptionShown = 0;
    int m_nScrollPos = 0;
    std::array<QColor, 8> m_Colours;
};
