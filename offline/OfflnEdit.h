#pragma once

// COfflnEdit: "Offline Order Entry" (template 171), the page of the offline order sheet on which
// a dealer adds or changes one normal offline order. The list page opens it for a new order
// (which then takes the contract selected in a market watch or the option chain) or for a stored
// one; "&Accept" checks the fields with an order request object and hands the finished entry to
// the sheet. The contract fields and their rules are the contract-selection page's.

#include "controls/ContractSelPage.h"
#include "responses/OrderEntryRecord.h"

#include <QString>

#include <cstdint>

class CGEdit;
class COfflnEditHost;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QWidget;
struct OrderPreset;

namespace offline {

// The limit price of the two price fields for a contract of `decimals` decimals: an empty
// integer part counts as "0", the decimal part is padded with zeros or cut to the decimals.
QString LimitPriceText(const QString& integer, const QString& decimal, int decimals);
// The rule of the validity field after a change, with the caret behind the typed character
// (from 1): a GTD date "DDMMMYYYY" or a GTDAYS count of two digits; any other order type empties
// the field. A refused character is taken out and the caret set back. True when it changed.
bool CheckValidityText(QString& text, int& caret, int orderType);
// Looks the account up in the client records of the market's member: true and its participant
// (the member's id when the record names none) when found. Otherwise, with `offer`, asks whether
// to add it to the client master (opening it on Yes), else gives "Client ID does not exist.".
bool CheckClientAccount(const QString& account, int market, bool offer, QWidget* owner,
                        QString* participant, QString* text);
// Fills an account field with the placeholder and the accounts of the client records, the
// placeholder selected and the typed account held to ten characters.
void FillAccountCombo(QComboBox* account);

} // namespace offline

class COfflnEdit : public CContractSelPage {
public:
    static constexpr int kIdTemplate = 171;
    enum Id {
        IdAccept = 1,
        IdMessage = 1035,
        IdPartId = 1048,
        IdExit = 1091,
        IdOpenClose = 1115,
        IdCoverUncover = 1116,
        IdAccount = 1118,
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
        IdProCli = 1132,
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

    // offline::CheckClientAccount on the page's market, except that an account equal to the
    // last one looked up is not looked up again (false, nothing given).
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
    void AskForContract();
    void FocusField(int fieldCode);
    void ShowMessage(const QString& text);

    // The field rules.
    void OnBookChange();
    void OnOrdTypeChange();
    void OnTermsChange();
    void OnProCliChange();
    void OnValidityEdited();
    void OnAccountEdited();
    void OnTriggerEdited();
    void OnTriggerFocus();
    void OnDecimalFocus();
    void OnPriceKind(bool limit);
    void OnAccountLeft();

    int BookCode() const;
    int OrdTypeCode() const;
    int TermsCode() const;
    int ProCliCode() const;
    QString MemberId() const;
    // The decimals of the contract in the fields, 7 when there is none.
    int ContractDecimals() const;
    QString AccountText() const;
    void SetOrdTypeItems(bool withIoc);

    COfflnEditHost* m_pHost;
    CGEdit* m_pPriceInteger;
    CGEdit* m_pPriceDecimal;
    CGEdit* m_pTrigger;
    QComboBox* m_pBook;
    QComboBox* m_pBuySell;
    QComboBox* m_pOrdType;
    QComboBox* m_pProCli;
    QComboBox* m_pAccount;
    QComboBox* m_pTerms;
    QLineEdit* m_pOpenClose;
    QLineEdit* m_pCoverUncover;
    QLineEdit* m_pQuantity;
    QLineEdit* m_pValidity;
    QLineEdit* m_pDisclosed;
    QLineEdit* m_pPartId;
    QLineEdit* m_pRemark;
    QLineEdit* m_pMinimumFill;
    QRadioButton* m_pLimitPrice;
    QRadioButton* m_pMarketPrice;
    QCheckBox* m_pCol;
    QLabel* m_pMessage;

    QString m_strLastAccount; // the account last given to the client check
    int32_t m_nNewOrder = 0;
    int32_t m_nMarket = 1;
    int32_t m_nItem = -1;
    OrderEntryRecord m_Entry{};
};
