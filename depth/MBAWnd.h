#pragma once

// CMBAWnd: the market-by-aggregate window (window kind 73, one instance). For one contract of the
// currency-derivatives market and one of six views it shows five buy and five sell levels side
// by side (price, cumulative quantity, weighted average price, cumulative value, impact cost)
// and the mid price. Enter sends the view's request; the first three views stay current from the
// broadcasts the relay hands it while it is shown, each changed WAP and impact cost coloured by
// its direction.

#include "depth/DepthKit.h"
#include "depth/MbaInquiry.h"
#include "shell/MDIChildView.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class CGGrid;
class QMenu;
struct ContractRecord;
struct NMGRID;
struct OrderPreset;

class CMBAWnd : public CMDIChildView {
    Q_OBJECT
public:
    static const ViewClass kClass;

    enum Field {
        kInstrumentField = 0,
        kSymbolField = 1,
        kExpiryField = 2,
        kStrikeField = 3,
        kOptionTypeField = 4,
        kViewField = 5,
        kSideField = 6,
        kCumQtyField = 7,
        kCumValueField = 8,
        kWapField = 9,
    };
    enum LabelIndex {
        kStatusLabel = 10,
        kMidPriceLabel = 13,
        kPromptLabel = 14,
        kTitleLabel = 15,
    };
    static constexpr int kBuyGridId = 100;
    static constexpr int kSellGridId = 101;
    static constexpr int kTimerId = 1700;
    static constexpr int kTimerMs = 1500;
    static constexpr int kWindowIdBase = 73000;
    static constexpr int kNoView = -1;
    // The commands every depth window shares (DepthKit::Command), then its own.
    using enum DepthKit::Command;
    enum Command {
        kToggleHeaders = 67,
    };
    static constexpr int kFirstCommand = 51;
    static constexpr int kLastCommand = 67;
    static constexpr const char* kTitle = "Market By Aggregate";
    static constexpr const char* kExportName = "MBADataExport";

    // Opens the order window of a preset; tests install a recorder.
    static std::function<void(const OrderPreset&)> s_fnOpenOrder;

    CMBAWnd();
    ~CMBAWnd() override;

    // --- view operations ---
    int ShowView(int mode, const void* record) override;
    void OnFieldChanged(int index) override;
    void SetDefaultPlacement() override;
    int GetWindowId() override;
    void CloseView() override;
    int GetOrderDefaults(OrderPreset* preset) override;
    // The saved state: both headers shown and the grid-lines flag, then two empty texts.
    QByteArray GetThemeState() override;
    void ApplyThemeState(const QByteArray* state) override;

    // --- criteria and requests ---
    void OnInstrumentChanged();
    void UpdatePriceDigits();
    void OnViewChanged();
    void ClearDisplay();
    // 1 sent (or nothing to report), 0 refused: the error's text on the status line and the
    // focus on its field.
    int SendInquiry();

    // --- intake and display ---
    // Message 1225: 1 when the message was looked at, 0 when it was refused or thrown away.
    win::LRESULT OnMarketData(win::WPARAM wParam, win::LPARAM block);
    void OnColoursChanged();

    // --- commands, orders and the report ---
    win::LRESULT OnGridNotify(const NMGRID& nm);
    // Arrow keys in a grid: moves the selection between levels and grids; 0, so that the grid
    // does not move its own row.
    int MoveSelection(int gridId, int key);
    // Tab in a criteria field: 1 when it moved the focus itself, 0 to let the base move it.
    int OnTabFromField(int field);
    void OnKeyDown(int key);
    // An order window for the selected level of a grid (side 2 from the buy grid, 1 from the
    // sell grid), for the contract whose levels show.
    void OpenOrderFromLevel(int side, int gridId, int click);
    std::unique_ptr<QMenu> BuildContextMenu();
    void ShowContextMenu();
    void DoCommand(unsigned commandId);
    // The report as the clipboard takes it, or as a file of the text or the comma form.
    QStringList ReportLines(bool clipboard, bool textForm);
    void CopyToClipboard();
    void ExportToFile();

    // --- reading the window ---
    CGGrid* Grid(int id) const { return id == kBuyGridId ? m_pBuyGrid : m_pSellGrid; }
    const CMbaInquiry& Inquiry() const { return m_Inquiry; }
    int CurrentView() const { return m_nCurrentView; }
    bool Cleared() const { return m_bCleared != 0; }
    QString StatusText() const;
    QString FieldText(int field) const;
    void SetFieldText(int field, const QString& text);
    // Selects the item of the view field (a view id) or the side field (1 buy, 2 sell).
    void SelectItem(int field, int id);
    int Highlight() const { return m_bHighlight; }
    int GridLines() const { return m_bGridLines; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    void CreateControls();
    void CreateGrids();
    win::LRESULT OnWindowNotify(win::WPARAM wParam, win::LPARAM lParam);
    win::LRESULT OnEditNotify(int field, uint32_t code, win::WPARAM wParam, win::LPARAM lParam);
    int GetInstrumentId(const QString& instrument) const;
    int Refuse(int stringId, int field, bool resetKey);
    int BuildRequestParams(int view, MbaRequestParams* params, ContractRecord* contract);
    int ValidateQuantity(const ContractRecord& contract);
    int ValidateWap(const ContractRecord& contract);
    void ShowRefusal();
    void RefreshTitle();
    void ResetRequest();
    void RememberContract();
    void ClearEmptyLevels();
    void ShowLevels(const MbaLevelRow (&table)[CMbaInquiry::kLevels]);
    void ShowLevelSide(const MbaLevelRow& row, int index, bool buy);
    void ShowUserResult(const MbaLevelRow& row);
    void SelectAfterUpdate(int16_t code);
    void SetStatus(const QString& text);
    // Empties a field's text; a list keeps its items.
    void Empty(int field);
    void Publish();
    void ApplyGridLines();
    // The order preset's price and cumulative quantity of a grid's selected level (row 0 when
    // none); false for a row outside the grid.
    bool LevelFigures(bool fromBuy, QString* price, QString* quantity) const;

    CGGrid* m_pBuyGrid = nullptr;
    CGGrid* m_pSellGrid = nullptr;
    CMbaInquiry m_Inquiry;
    int m_nCurrentView = kNoView;
    int m_nErrorId = 0;
    int m_nErrorField = 0;
    QString m_strViewName;
    int m_bHighlight = 1;
    int m_bGridLines = 0;
    int m_bCleared = 1;
    int m_nLastSide = 1;
    // The title kept with the layout, and where each grid was made (its place with headers).
    QString m_strTitle = QString::fromLatin1(kTitle);
    QRect m_BuyRect, m_SellRect;
    // The width of every grid column while it is shown.
    int m_nColumnWidth = 100;
    // The criteria texts of the last request sent.
    struct RememberedContract {
        QString instrument, symbol, expiry, strike, optionType;
    } m_Remembered;
};
