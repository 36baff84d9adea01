#pragma once

// COfflnEdit: "Offline Order Entry" (template 171), the page of the offline order sheet on which
// a dealer adds or changes one normal offline order. The list page opens it for a new order
// (which then takes the contract selected in a market watch or the option chain) or for a stored
// one; "&Accept" checks the fields with an order request object and hands the finished entry to
// the sheet. The contract fields and their rules are the contract-selection page's.

#include "controls/ContractSelPage.h"
#include "offline/OfflnEntryKit.h"
#include "responses/OrderEntryRecord.h"

#include <QString>

#include <cstdint>
#include <memory>

class CGEdit;
class COfflnEditHost;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
struct OrderPreset;

namespace offline {

// The limit price of the two price fields for a contract of `decimals` decimals: an empty
// integer part counts as "0", the decimal part is padded with zeros or cut to the decimals.
QString LimitPriceText(const QString& integer, const QString& decimal, int decimals);
// The rule of the validity field after a change, with the caret behind the typed character
// (from 1): a GTD date "DDMMMYYYY" or a GTDAYS count of two digits; any other order type empties
// the field. A refused character is taken out and the caret set back. True when it changed.
bool CheckValidityText(QString& text, int& caret, int orderType);

} // namespace offline

class COfflnEdit : public CContractSelPage {
public:
    static constexpr int kIdTemplate = 171;
    // The ids of the fields the kit makes, then the page's own.
    using enum offline::COfflnEntryKit::Id;
    enum Id {
        IdOpenClose = 1115,
        IdCoverUncover = 1116,
        IdQuantity = 1119,
        IdPriceInteger = 1121,
        IdValidity = 1123,
        IdRemark = 1124,
        IdDisclosed = 1125,
        IdTrigger = 1127,
        IdMinimumFill = 1128,
        IdBook = 1129,
        IdBuySell = 1130,
        IdOrdType = 1131,
        IdTerms = 1133,
        IdLimitPrice = 1155,
        IdMarket = 1156,
        IdPriceDecimal = 1157,
        IdCol = 1245,
    };

    explicit COfflnEdit(COfflnEditHost* host = nullptr);
    ~COfflnEdit() override;

    void SetHost(COfflnEditHost* host) { m_pHost = host; }

    // Resets the page for the market and fills it from the entry (item -1: a new order, which
    // asks the market watch or the option chain for its selected contract instead).
    void OpenEntry(const OrderEntryRecord& entry, int item, int market);
    // The contract a market watch or the option chain handed over (message 1250).
    void OnPreset(const OrderPreset& preset);
    // "&Accept": checks the fields and hands the entry to the sheet.
    void OnOK() override;
    // "E&xit": back to the list, nothing stored.
    void OnCancel() override;

    // The kit's client check, on the page's market.
    bool CheckClientAccount(const QString& account, bool offer, QString* participant,
                            QString* text);

    const OrderEntryRecord& Entry() const { return m_Entry; }
    int Item() const { return m_nItem; }
    int Market() const { return m_nMarket; }
    bool IsNewOrder() const { return m_nNewOrder != 0; }
    QString MessageText() const;

    // The entry the fields make, as Accept hands it on (the limit price completed to the
    // contract's decimals, empty when the contract is unknown).
    OrderEntryRecord BuildEntry();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildTemplate();
    void ResetControls();
    void FillFromEntry();
    void FocusField(int fieldCode);
    void ShowMessage(const QString& text);

    // The field rules.
    void OnBookChange();
    void OnOrdTypeChange();
    void OnTermsChange();
    void OnValidityEdited();
    void OnTriggerEdited();
    void OnTriggerFocus();
    void OnDecimalFocus();
    void OnPriceKind(bool limit);

    int BookCode() const;
    int OrdTypeCode() const;
    int TermsCode() const;
    int ProCliCode() const;
    // The decimals of the contract in the fields, 7 when there is none.
    int ContractDecimals() const;
    void SetOrdTypeItems(bool withIoc);

    COfflnEditHost* m_pHost;
    CGEdit* m_pPriceInteger;
    CGEdit* m_pPriceDecimal;
    CGEdit* m_pTrigger;
    QComboBox* m_pBook;
    QComboBox* m_pBuySell;
    QComboBox* m_pOrdType;
    QComboBox* m_pTerms;
    QLineEdit* m_pOpenClose;
    QLineEdit* m_pCoverUncover;
    QLineEdit* m_pQuantity;
    QLineEdit* m_pValidity;
    QLineEdit* m_pDisclosed;
    QLineEdit* m_pRemark;
    QLineEdit* m_pMinimumFill;
    QRadioButton* m_pLimitPrice;
    QRadioButton* m_pMarketPrice;
    QCheckBox* m_pCol;

    std::unique_ptr<offline::COfflnEntryKit> m_pKit;
    int32_t m_nNewOrder = 0;
    int32_t m_nMarket = 1;
    int32_t m_nItem = -1;
    OrderEntryRecord m_Entry{};
};
