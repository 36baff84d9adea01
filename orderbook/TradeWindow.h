#pragma once

// CTradeWindow: the trade window (kind 22, one instance, frame "Trade Window"), in which a user
// fetches one of the day's trades by its number and asks the exchange to modify it (mode 1) or
// cancel it (mode 2). The entry phase shows the market and the trade number; the record phase
// shows the trade's two sides in two rows, the buy row on dark blue and the sell row on dark
// red. The trade request object (CTradeRequest) finds the trade, checks the edit and sends;
// the window shows its errors on the message line and focuses the field they name.

#include "orderbook/TradeRequest.h"
#include "orderbook/TradeWindowSteps.h"
#include "services/OrderPreset.h"
#include "shell/MDIChildView.h"

#include <QByteArrayView>
#include <QColor>
#include <QString>

#include <cstdint>
#include <memory>

// Keys forwarded to the trade window by the trade log, with the selected trade number (an int32)
// in lParam (the previous trades inquiry's are Msg::PrevTradesKey).
namespace Msg {
inline constexpr std::uint32_t TradeLogKey = 1295;
} // namespace Msg

class CGEdit;
class QMenu;

class CTradeWindow : public CMDIChildView {
    Q_OBJECT
public:
    static const ViewClass kClass;
    using Field = TradeSteps::Field;

    enum Label : int {
        kTitle = 0,
        kMarketCaption = 1,
        kTradeNumberCaption = 2,
        kStatusLine = 3,
        kPromptLine = 4,
        kMessageLine = 5,
        kSideMark = 6,
        kLabelCount = 7,
    };

    static constexpr QRgb kBuyBack = qRgb(6, 6, 152);
    static constexpr QRgb kSellBack = qRgb(178, 45, 4);
    static constexpr const char* kFrameTitle = "Trade Window";

    CTradeWindow();
    ~CTradeWindow() override;

    // --- CMDIChildView ---
    void SetDefaultPlacement() override;
    // A visible market watch fills the preset first; the trade number and market are the
    // window's own.
    int GetOrderDefaults(OrderPreset* preset) override;
    int GetWindowId() override { return MakeWindowId(); }
    // Enter: fetch in the entry phase, validate in the record phase.
    int Submit() override;
    void OnFieldChanged(int index) override;
    // The keypad's "/": the focused field shows its default text again.
    bool OnCmdMsg(int id) override;

    // 1 modification, 2 cancellation: the held preset's operation.
    std::int16_t GetMode() const;
    int GetState() const { return m_nState; }
    bool RecordShown() const { return m_bRecordShown != 0; }
    const TradeChangeRecord* GetRecord() const { return m_pRecord.get(); }
    const QString& GetReplyText() const { return m_strReplyText; }
    CGEdit* FieldAt(int index) const;
    QString FieldText(int index) const;

    // The right button's menu and its two commands (51, 52).
    void FillContextMenu(QMenu& menu) const;
    void OnContextCommand(int id);

protected:
    void paintEvent(QPaintEvent* e) override;
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

    // The window's own key-down (all fields disabled); flags: the key data's high word.
    void OnKeyDown(int key, std::uint16_t flags);
    // The message line with the text; the field the code names takes the focus.
    void ShowError(const QString& text, int code);
    void SetState(int state);
    void UpdateStatusText();

private:
    void CreateControls();
    void ApplyColours(QWidget* control);
    void SetText(int field, const QString& text);
    void ShowField(int field, bool shown);
    void EnableField(int field, bool enabled);
    bool Usable(int field) const;
    void FocusField(int field);
    void ShowLabel(int label, bool shown);
    void SetLabelText(int label, const QString& text);
    void HideMessage();

    // --- messages ---
    win::LRESULT OnOpen(win::WPARAM wParam, win::LPARAM lParam);
    win::LRESULT OnHostReply(win::WPARAM wParam, win::LPARAM lParam);
    // Whether a reply is the exchange's refusal of the change the window sent and still says
    // complete.
    bool RefusesSent(QByteArrayView reply) const;
    win::LRESULT OnFieldNotify(win::WPARAM wParam, win::LPARAM lParam);
    win::LRESULT OnClientChosen(win::WPARAM wParam, win::LPARAM lParam);
    void OnPreviousTradesKey(int key, win::LPARAM tradeNumber);
    void OnTradeLogKey(int key, win::LPARAM tradeNumber);
    void CloseForSender();

    // --- the phases ---
    void StartEntryPhase();
    void FillMarketList();
    void ShowModification();
    void ShowCancellation();
    void FillFields(const TradeChangeRecord& r);
    void FillParticipantList(int field, const char* participant, int instrumentId);
    void Fetch();
    void ValidateModification();
    void ValidateCancellation();
    void Confirm();
    // The edited fields into the record.
    void ReadFields(TradeChangeRecord& r) const;
    void SaveEnabled();
    void RestoreEnabled();
    void LeaveConfirm();

    // --- accounts ---
    bool FindClient(const QString& account, QString* participant) const;
    void AccountToParticipant(int accountField);
    void CheckAccount(int accountField, bool prompt);
    void OpenClientPicker(int accountField);
    QString& LastAccount(int accountField);
    void ResetToDefault(int field);
    QString DefaultText(int field) const;
    int InstrumentId() const;

    std::unique_ptr<OrderPreset> m_pPreset;
    std::unique_ptr<TradeChangeRecord> m_pRecord;
    TradeChangeRecord m_ModBuffer{};
    TradeChangeRecord m_CxlBuffer{};
    std::unique_ptr<CTradeRequest> m_pRequest;
    int m_nState = TradeSteps::kReady;
    int m_bRecordShown = 0;
    QString m_strLastBuyAccount;
    QString m_strLastSellAccount;
    int m_bBuyAccountLocked = 0;
    int m_bSellAccountLocked = 0;
    int m_nPickerField = TradeSteps::kBuyAccount;
    std::uint8_t m_SavedEnabled[TradeSteps::kFieldCount] = {};
    QString m_strReplyText;
};

// Enters the trade window among the windows the creators make by kind.
void InstallTradeWindow();
