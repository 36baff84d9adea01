#pragma once

// CSPDOfflnEdit: "Spread Offline Order Entry" (template 217), the page of the offline order sheet
// on which a dealer adds or changes one spread order of the currency-derivatives market: two
// futures legs of one instrument, bought (BSP) or sold (SSP) at a price difference. "&Accept"
// checks the legs with an order request object and the page's own client, participant and AON
// rules, and hands the finished entry to the sheet. Up and Down in Quantity step it by the
// spread lot.

#include "controls/PropertySheet.h"
#include "offline/OfflnEntryKit.h"
#include "responses/OrderReplies.h"

#include <QString>

#include <cstdint>
#include <memory>

class CGEdit;
class COfflnEditHost;
class QCheckBox;
class QComboBox;
struct OrderPreset;

namespace offline {

// The spread lot of two legs' regular lots: the least common multiple, the other leg's lot when
// one is 0, 0 when a leg's contract is missing (give -1 for it).
int64_t SpreadLot(int64_t lot1, int64_t lot2);
// The quantity Up (next multiple of the lot above q) or Down (the multiple below, never under
// one lot) gives; quantities of ten digits are never reached.
int64_t StepSpreadQuantity(int64_t q, int64_t lot, bool up);

} // namespace offline

class CSPDOfflnEdit : public CPropertyPage {
public:
    static constexpr int kIdTemplate = 217;
    // The ids of the fields the kit makes, then the page's own.
    using enum offline::COfflnEntryKit::Id;
    enum Id {
        IdSymbol1 = 1040,
        IdSymbol2 = 1045,
        IdInstrument = 1047,
        IdQuantity = 1119,
        IdPriceDiff = 1121,
        IdSide = 1130,
        IdOrdType = 1131,
        IdExpiry1 = 1156,
        IdExpiry2 = 1157,
        IdAon = 1175,
        IdCol = 1176,
    };

    explicit CSPDOfflnEdit(COfflnEditHost* host = nullptr);
    ~CSPDOfflnEdit() override;

    void SetHost(COfflnEditHost* host) { m_pHost = host; }

    // Resets the page and fills it from the entry (item -1: a new order, which asks the market
    // watch or the option chain for its selected contract instead).
    void OpenEntry(const SpreadDetailsRecord& entry, int item);
    // The contract a market watch or the option chain handed over (message 1250).
    void OnPreset(const OrderPreset& preset);
    // "&Accept": checks the fields and hands the entry to the sheet.
    void OnOK() override;
    // "E&xit": back to the list, nothing stored.
    void OnCancel() override;
    // Up or Down in Quantity: the quantity steps by the spread lot.
    void StepQuantity(bool up);

    // As the normal page's client check, on the currency-derivatives market.
    bool CheckClientAccount(const QString& account, bool offer, QString* participant,
                            QString* text);

    const SpreadDetailsRecord& Entry() const { return m_Entry; }
    int Item() const { return m_nItem; }
    bool IsNewOrder() const { return m_nNewOrder != 0; }
    QString MessageText() const;

    // The entry the fields make, as Accept hands it on.
    SpreadDetailsRecord BuildEntry() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildTemplate();
    void ResetControls();
    void FillFromEntry();
    void FocusNumber(int number);
    void ShowMessage(const QString& text);
    // The regular lot of a leg's contract (its own symbol and expiry), -1 when it is missing.
    int64_t LegLot(const QString& symbol, const QString& expiry) const;

    void OnInstrumentChange();
    void OnPriceDiffFocus();

    COfflnEditHost* m_pHost;
    QComboBox* m_pInstrument;
    CGEdit* m_pSymbol1;
    CGEdit* m_pSymbol2;
    CGEdit* m_pExpiry1;
    CGEdit* m_pExpiry2;
    QComboBox* m_pSide;
    CGEdit* m_pQuantity;
    CGEdit* m_pPriceDiff;
    QComboBox* m_pOrdType;
    QCheckBox* m_pAon;
    QCheckBox* m_pCol;

    std::unique_ptr<offline::COfflnEntryKit> m_pKit;
    SpreadDetailsRecord m_Entry{};
    int32_t m_nItem = -1;
    int32_t m_nNewOrder = 0;
};
