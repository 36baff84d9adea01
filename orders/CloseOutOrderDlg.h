#pragma once

// CCloseOutOrderDlg: "Close Out Order Entry" (template 215), in which a corporate manager places
// a close-out order for another trading member of the derivatives market: always a regular-lot,
// immediate-or-cancel, open and uncovered order on a futures or options contract, for the member
// whose id is typed in the broker id field. Enter validates the order through the dialog's own
// order request object, the Ctrl key sends it; the host's answers reach the order windows and the
// message area, and the exchange's refusal of the order sent also the dialog, which then no longer
// says it is complete. One instance at a time, window kind 69; the market watch and the
// options chain preset it with the selected contract (message 1250).

#include "orders/OrderRequest.h"
#include "orders/SentRequest.h"
#include "platform/win/MsgTarget.h"
#include "responses/OrderEntryRecord.h"

#include <QDialog>

#include <memory>

class CGEdit;
class QComboBox;
class QLabel;
class QLineEdit;
struct OrderPreset;

class CCloseOutOrderDlg : public QDialog, public win::CMsgTarget {
public:
    static constexpr int kIdTemplate = 215;
    // Control ids.
    static constexpr int kIdSide = 1174;
    static constexpr int kIdBookType = 1176;
    static constexpr int kIdOpenClose = 1177;
    static constexpr int kIdCover = 1178;
    static constexpr int kIdInstrument = 1154;
    static constexpr int kIdSymbol = 1040;
    static constexpr int kIdExpiry = 1181;
    static constexpr int kIdStrike = 1182;
    static constexpr int kIdOptionType = 1183;
    static constexpr int kIdQuantity = 1184;
    static constexpr int kIdPrice = 1185;
    static constexpr int kIdBrokerId = 1187;
    static constexpr int kIdDuration = 1188;
    static constexpr int kIdClientType = 1192;
    static constexpr int kIdAccount = 1190;
    static constexpr int kIdParticipant = 1099;
    static constexpr int kIdStatus = 1193;

    static constexpr const char* kCaption = "Close Out Order Entry";
    static constexpr const char* kPressEnter = "Press Enter to Validate the Order.";
    static constexpr const char* kPressConfirm = "Press Confirm to Confirm the Order.";
    static constexpr const char* kFreeze = "Order Qty will cause Freeze. Press Confirm.";
    static constexpr const char* kInvalidMember = "Invalid Member ID.";
    static constexpr const char* kMemberRequired = "A Trading Member ID is required.";
    static constexpr const char* kOwnMember = "A Trading Member ID cannot be its own Member ID.";
    static constexpr const char* kNotSent = "Order could not be sent to host.";

    // The dialog's states.
    enum State { kConstructed = -1, kEditing = 1, kValidated = 2, kSending = 3, kComplete = 4 };

    explicit CCloseOutOrderDlg(QWidget* owner = nullptr);
    ~CCloseOutOrderDlg() override;

    // Places and fills the dialog, then asks the options chain (in selection mode) or the first
    // visible market watch for its selected contract. Editing afterwards.
    void OnInitDialog();
    // A preset of a contract (message 1250): a derivatives contract fills the contract fields,
    // the quantity and the side; a cash contract changes nothing.
    void FillFromPreset(const OrderPreset& preset);
    // Enter: the order's checks, then the broker id's; validated when both pass.
    void OnOK();
    // Ctrl in the validated state: the order goes to the host.
    void ConfirmOrder();
    // The kind-5 entry record of the fields.
    OrderEntryRecord BuildEntryRecord() const;
    // The broker id's refusal, or empty when it may be sent.
    static QString CheckBrokerId(const QString& brokerId, const QByteArray& ownMemberId);

    State GetState() const { return m_nState; }
    QString StatusText() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void BuildControls();
    void FillInstrumentCombo();
    void ApplyInstrumentRules();
    void OnProCliChange();
    // Any change of a field after validation: back to editing.
    void ReturnToEditing();
    void OnPriceKey();
    // Digit limits of the price or strike field from the symbol's decimals.
    void SetDigitsFromSymbol(CGEdit* field);
    void FocusField(int fieldCode);
    // Sent: every field shut and the keys on the dialog. Refused: the fields back as the
    // instrument and the client type open them, the keys on the quantity.
    void SetFieldsLocked(bool locked);
    void SetStatus(const QString& text);
    int InstrumentId() const;
    win::LRESULT OnPresetMessage(win::WPARAM wParam, win::LPARAM lParam);
    // A host message routed to the dialog: the exchange's refusal of the order it sent.
    win::LRESULT OnHostMessage(win::WPARAM wParam, win::LPARAM lParam);

    State m_nState = kConstructed;
    std::unique_ptr<COrderRequest> m_pRequest;
    CSentRequest m_SentRequest;

    QComboBox* m_pSide;
    QLineEdit* m_pBookType;
    QLineEdit* m_pOpenClose;
    QLineEdit* m_pCover;
    QComboBox* m_pInstrument;
    CGEdit* m_pSymbol;
    CGEdit* m_pExpiry;
    CGEdit* m_pStrike;
    QComboBox* m_pOptionType;
    CGEdit* m_pQuantity;
    CGEdit* m_pPrice;
    CGEdit* m_pBrokerId;
    QLineEdit* m_pDuration;
    QComboBox* m_pClientType;
    CGEdit* m_pAccount;
    QLineEdit* m_pParticipant;
    QLabel* m_pStatus;
};

// Enters the dialog as the window of the application's close-out command.
void InstallCloseOutOrderDlg();
