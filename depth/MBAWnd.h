#pragma once

// CMBAWnd: the market-by-aggregate window (window kind 73, one instance). For one contract of the
// currency-derivatives market and one of six views it shows five buy and five sell levels side
// by side (price, cumulative quantity, weighted average price, cumulative value, impact cost)
// and the mid price. Enter sends the view's request; the first three views stay current from the
// broadcasts the relay hands it while it is shown, each changed WAP and impact cost coloured by
// its direction.

#include "depth/MbaInquiry.h"
#include "shell/MDIChildView.h"

#include <QString>

#include <cstdint>

class CGGrid;
struct ContractRecord;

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

    CMBAWnd();
    ~CMBAWnd() override;

    // --- view operations ---
    int ShowView(int mode, const void* record) override;
    void OnFieldChanged(int index) override;
    void SetDefaultPlacement() override;
    int GetWindowId() override;
    void CloseView() override;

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

protected:
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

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
    // The criteria texts of the last request sent.
    struct RememberedContract {
        QString instrument, symbol, expiry, strike, optionType;
    } m_Remembered;
};
