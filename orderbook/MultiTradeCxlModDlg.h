#pragma once

// CMultiTradeCxlModDlg: "Multiple Trade Cxl/Mod" (template 218), which cancels all trades of one
// order, or moves all of them to another account and participant, in one step. The user finds
// the order (typed, or picked from the order numbers that have trades for a client or a
// contract), Get Details decides from the local database whether its trades may be changed and
// lists them, and Cancel Trades or Modify Trades sends one request per trade. It is the window
// of kind 70 while it runs: launcher presets (1250), the client picker's choice (1627) and the
// send invitations (1629) reach it. The host's answers to its requests are reported by the
// host-response processing, as those of single trade changes.

#include "platform/win/MsgTarget.h"
#include "protocol/PendingList.h"
#include "responses/OrderReplies.h"

#include <QDialog>
#include <QString>

#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
struct OrderTradeRecord;

// One trade of the order last shown, as its request is made from it (the trade window's record;
// the fields it does not use stay zero).
using TradeChangeEntry = TradeChangeRecord;

class CMultiTradeCxlModDlg : public QDialog, public win::CMsgTarget {
    Q_OBJECT
public:
    static constexpr int kIdTemplate = 218;
    // Control ids.
    static constexpr int kIdModification = 1176;
    static constexpr int kIdCancellation = 1175;
    static constexpr int kIdInstrument = 1047;
    static constexpr int kIdSymbol = 1040;
    static constexpr int kIdExpiry = 1042;
    static constexpr int kIdStrike = 1043;
    static constexpr int kIdOptionType = 1048;
    static constexpr int kIdAccount = 1181;
    static constexpr int kIdParticipant = 1182;
    static constexpr int kIdOrderNumber = 1164;
    static constexpr int kIdGetDetails = 1035;
    static constexpr int kIdOrderInstrument = 1180;
    static constexpr int kIdOrderSymbol = 1091;
    static constexpr int kIdOrderExpiry = 1044;
    static constexpr int kIdOrderStrike = 1045;
    static constexpr int kIdOrderOptionType = 1169;
    static constexpr int kIdBuySell = 1157;
    static constexpr int kIdTradedQty = 1162;
    static constexpr int kIdOutstandingQty = 1163;
    static constexpr int kIdNewAccount = 1177;
    static constexpr int kIdNewParticipant = 1178;
    static constexpr int kIdTradeList = 1158;
    static constexpr int kIdStatus = 1165;
    static constexpr int kIdModifyTrades = 1179;
    static constexpr int kIdCancelTrades = 1166;
    static constexpr int kIdExit = 2;

    static constexpr int kModeCancellation = 1;
    static constexpr int kModeModification = 2;

    explicit CMultiTradeCxlModDlg(QWidget* parent = nullptr);
    ~CMultiTradeCxlModDlg() override;

    void OnInitDialog();
    int exec() override;

    // --- the handlers ---
    win::LRESULT OnPreset(win::WPARAM wParam, win::LPARAM lParam);
    win::LRESULT OnClientChosen(win::WPARAM wParam, win::LPARAM lParam);
    win::LRESULT OnInvitation();
    void OnGetDetails();
    void OnCancellationMode();
    void OnModificationMode();
    void OnInstrumentChange();
    void OnOrderNumberSetFocus();
    void OnOrderNumberEditChange();
    void OnOrderNumberEditUpdate();
    void FilterStrikePrice();
    void FilterAlphaNumeric(int id);
    void FillParticipantFromClientMaster(int id);
    void OnCancelTrades();
    void OnModifyTrades();

    // --- the requests ---
    // 1 queued, else the post's result (0 when it could be neither queued nor posted).
    int SendTradeCancellation(TradeChangeEntry entry);
    int SendTradeModification(TradeChangeEntry entry);
    int ValidateNewAccount(const QByteArray& account);
    int ValidateNewParticipant(const QByteArray& participant);
    int IsTradeInfoUnchanged(const QByteArray& account, const QByteArray& participant) const;
    int AnyEntryHasClient(const QByteArray& account, const QByteArray& participant) const;
    static int EntryHasClient(const QByteArray& account, const QByteArray& participant,
                              const TradeChangeEntry& entry);
    static void ApplyNewClient(const QByteArray& account, const QByteArray& participant,
                               TradeChangeEntry& entry);
    void CheckClientMaster(const QByteArray& account);

    // The contract key's strike of a Strike Price text, in units of 1e-7; -1 unless positive.
    static int32_t StrikeUnits(const QString& text);

    // --- read by tests ---
    int Mode() const { return m_nMode; }
    const std::vector<TradeChangeEntry>& Entries() const { return m_Entries; }
    int PendingCount() const { return m_PendingList.GetCount(); }
    QString StatusText() const;

    // Exit and Escape.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void BuildControls();
    void SetStatusText(const QString& text);
    void ClearTradeList();
    void ClearOrderDetails();
    void ClearNewClient();
    void EnableSelectionControls(bool enable);
    void EnableNewClient(bool enable);
    void ListOrderNumbers(const std::vector<double>& numbers, const char* emptyStatus);
    void FillOptionTypes(bool enabled);
    void SelectInstrument(const QString& prefix);
    void AddEntry(const OrderTradeRecord& trade);
    // Shows the order record; false when it counts as not shown (and so as fully traded).
    bool ShowOrder(const OrderTradeRecord& order);
    bool ModeRefused(bool cancellationClicked);
    // Clears the dialog for the other mode, unless requests of this one still wait.
    void SwitchMode(int mode);
    // The buttons' flows after their sends: the status of what was sent, or of what was not.
    void ReportSent(int notSent, const char* doneText, QPushButton* button);
    int SendEntry(const TradeChangeEntry& entry, bool modification);
    QByteArray Text(int id) const;

    CPendingList m_PendingList;
    std::vector<TradeChangeEntry> m_Entries;
    std::vector<bool> m_Sent; // the cancellations already sent, by entry
    int16_t m_nMode = kModeCancellation;
    int16_t m_nPickerTarget = 1;

    QRadioButton* m_pModification = nullptr;
    QRadioButton* m_pCancellation = nullptr;
    QComboBox* m_pInstrument = nullptr;
    QLineEdit* m_pSymbol = nullptr;
    QLineEdit* m_pExpiry = nullptr;
    QLineEdit* m_pStrike = nullptr;
    QComboBox* m_pOptionType = nullptr;
    QLineEdit* m_pAccount = nullptr;
    QLineEdit* m_pParticipant = nullptr;
    QComboBox* m_pOrderNumber = nullptr;
    QPushButton* m_pGetDetails = nullptr;
    QLineEdit* m_pOrderFields[8] = {};
    QLineEdit* m_pNewAccount = nullptr;
    QLineEdit* m_pNewParticipant = nullptr;
    QTreeWidget* m_pTrades = nullptr;
    QLabel* m_pStatus = nullptr;
    QPushButton* m_pModifyTrades = nullptr;
    QPushButton* m_pCancelTrades = nullptr;
    QPushButton* m_pExit = nullptr;
};

// Enters the dialog as the window of the Shift+F6 command.
void InstallMultiTradeCxlModDlg();
