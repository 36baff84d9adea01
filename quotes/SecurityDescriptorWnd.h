#pragma once

// The contract descriptor that a market watch pops up under (or over) its selected row: four
// stacked one-row grids of label and value pairs with what the local database holds of the
// row's contract (lot, tick, margin, price band, dates, remarks) or of its spread combination.
// It asks the host nothing and never refreshes: the market watch makes it for one row, fills it
// once, hides it and deletes it when it shows the next one.

#include "shell/MDIChildView.h"

#include <QPointer>

#include <array>
#include <cstdint>

class CGGrid;
class CMarketWatch;
struct ContractRecord;

// Makes the market watch's descriptor popups from this window (at start-up).
void InstallSecurityDescriptor();

class CSecurityDescriptorWnd : public CMDIChildView {
    Q_OBJECT
public:
    // Layout kinds: a spread's combination, anything else a single contract.
    static constexpr int kSpreadLayout = 5;
    static constexpr int kBands = 4;
    // The height of the four bands together.
    static constexpr int kHeight = 65;
    // The control id of the bands, and of the window in its market watch.
    static constexpr int kBandId = 1;
    static constexpr int kWindowId = 59648;

    // mode: 0 the security layout, non-zero the contract (or spread) layout. The bands are as
    // wide as the window when its handle is made, less 4 pixels.
    CSecurityDescriptorWnd(int mode, int layoutKind, CMarketWatch* owner);
    ~CSecurityDescriptorWnd() override;

    // Fills the security (mode 0) or contract layout from the token's contract record; 0.
    int ShowDescriptor(int32_t token);
    // Fills the spread values from the combination of the two legs.
    void FillDescriptorGrids(int32_t token1, int32_t token2);
    // Escape: the market watch hides the window (or it hides itself without one).
    void CloseView() override;

    CGGrid* Band(int band) const { return m_Bands[static_cast<size_t>(band)]; }
    QString CellText(int band, int column) const;

private:
    void OnCreate();
    void ArrangeGrids();
    win::LRESULT OnGridNotify(win::LPARAM lParam);
    // The cells both layouts fill alike from the contract's record.
    void FillCommonCells(const ContractRecord& r);
    void FillSecurityLayout(int32_t token);
    void FillContractLayout(int32_t token);
    void Label(int band, int column, const char* text);
    void Value(int band, int column, const QString& text);
    // A date cell, written only when the host time is above 0 and converts; true when written.
    bool DateValue(int band, int column, int32_t hostTime);
    // A date cell with its label in the column before it, both only when the date is written.
    void LabelledDate(int band, int column, const char* label, int32_t hostTime);

    std::array<CGGrid*, kBands> m_Bands{};
    int m_nMode = 0;
    int m_nLayoutKind = 0;
    QPointer<CMarketWatch> m_pOwnerWatch;
};
