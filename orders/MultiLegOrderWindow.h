#pragma once

// CMultiLegOrderWindow: the order window of spread, two-leg and three-leg orders (kind 21,
// frame title "MultiLeg Order Window"). Three leg rows under the order window's own fields,
// which stay leg 1, and an order line with the order type, the immediate-or-cancel, all-or-none
// and COL buttons, the client fields and the treasury-bill price mode. "BSP" and "SSP" trade
// the price difference of a spread combination (leg 1's price input), "2L" and "3L" send a price
// per leg as one immediate-or-cancel order.

#include "orders/OrderWindow.h"
#include "responses/OrderReplies.h"
#include "services/AwaitedReply.h"

#include <QColor>
#include <QString>

#include <cstdint>

class CGButton;

class CMultiLegOrderWindow : public COrderWindow {
    Q_OBJECT
public:
    static const ViewClass kClass;

    // Inputs beyond the order window's; leg 1 keeps the order window's 0 to 13.
    static constexpr int kLeg2Side = 36;
    static constexpr int kLeg2OpenClose = 37;
    static constexpr int kLeg2Cover = 38;
    static constexpr int kLeg2Instrument = 39;
    static constexpr int kLeg2Symbol = 40;
    static constexpr int kLeg2Series = 41;
    static constexpr int kLeg2Expiry = 42;
    static constexpr int kLeg2Strike = 43;
    static constexpr int kLeg2OptionType = 44;
    static constexpr int kLeg2Quantity = 45;
    static constexpr int kLeg2Price = 46;
    static constexpr int kLeg3Side = 47;
    static constexpr int kLeg3OpenClose = 48;
    static constexpr int kLeg3Cover = 49;
    static constexpr int kLeg3Instrument = 50;
    static constexpr int kLeg3Symbol = 51;
    static constexpr int kLeg3Series = 52;
    static constexpr int kLeg3Expiry = 53;
    static constexpr int kLeg3Strike = 54;
    static constexpr int kLeg3OptionType = 55;
    static constexpr int kLeg3Quantity = 56;
    static constexpr int kLeg3Price = 57;
    static constexpr int kOrderTypeList = 58;
    static constexpr int kImmediateButton = 59;
    static constexpr int kAllOrNoneButton = 60;
    static constexpr int kColButton = 61;
    static constexpr int kCrossValue = 62;
    static constexpr int kPriceModeList = 63;
    static constexpr int kInputSlots = 64;
    static constexpr int kLeg1Caption = 12;
    static constexpr int kLeg2Caption = 13;
    static constexpr int kLeg3Caption = 14;
    static constexpr int kLeg1QuotePrice = 15; // then yield and valuation price; three per leg row
    static constexpr int kLegLabelCount = 24;
    enum OrderType : int { kBuySpread = 0, kSellSpread = 1, kTwoLeg = 2, kThreeLeg = 3 };

    static constexpr QRgb kNeutralBack = qRgb(22, 225, 225);
    static constexpr QRgb kNeutralText = qRgb(0, 0, 0);
    static constexpr const char* kFrameTitle = "MultiLeg Order Window";
    static constexpr int kContextConfiguration = 22100;
    static constexpr int kContextCaption = 22101;
    static constexpr int kKeypadDefault = 32810; // keypad "/"
    static constexpr int kKeypadClear = 32811;   // keypad "*"
    // The timer of the wait for the host's answer to the order sent.
    static constexpr int kHostWaitTimer = 1;

    CMultiLegOrderWindow();
    ~CMultiLegOrderWindow() override;

    // --- CMDIChildView ---
    void SetDefaultPlacement() override;
    // Leaves the window's cross-currency mode, then hides it.
    void CloseView() override;
    void OnFieldChanged(int index) override;
    bool OnCmdMsg(int id) override;
    int Submit() override;

    // --- layouts ---
    // The order type of a text: "BSP" 0, "SSP" 1, "2L" 2, "3L" 3; any other text -1.
    static int OrderTypeOf(const QString& text);
    static QString OrderTypeText(int type);
    int CurrentOrderType() const { return OrderTypeOf(FieldText(kOrderTypeList)); }
    // The legs back to their placeholders, ready for a layout.
    void ResetLegs();
    // The layout and colours of an order type; an unknown type takes the BSP layout.
    void ApplyLayout(int type);
    int FillOrderTypeList();
    void FillPriceModes();
    // The price captions of the "FUTIRT" legs whose prices count, and the price-mode list.
    void UpdateTBillCaptions();
    // The default an emptied (or reset) input takes back.
    void RestoreFieldDefault(int input);
    // Cross-currency mode: the two legs of a market watch's cross-currency row, leg 2's quantity
    // linked to leg 1's by the row's cross rate (input 62).
    bool InCrossCurrencyMode() const { return m_bCrossCurrency != 0; }
    void SetCrossCurrencyMode(bool on) { m_bCrossCurrency = on ? 1 : 0; }
    // An entry preset from a cross-currency row of the market watch opens cross-currency mode.
    static bool IsCrossCurrencyPreset(const OrderPreset& preset);

    // --- status line and errors ---
    void SetEntryState(int state);
    int GetEntryState() const { return m_nEntryState; }
    // A request of this window was sent and neither its answer nor its time limit has come.
    bool AwaitsAnswer() const { return m_HostWait.Waiting(); }
    void ShowStatusLine();
    void ShowError(const QString& text, int errorNumber);
    // The input an error number puts the focus on (before the disabled fallback).
    static int ErrorFocusInput(int errorNumber);

    // --- presets ---
    // The leg (0 to 2) a preset fills: the first whose symbol is empty or "SYMBOL".
    int TargetLeg() const;
    // The preset's contract, quantity and price into the target leg; false when unusable.
    bool ApplyPreset(const OrderPreset& preset);
    // The legs a preset makes, for their contract check before anything is shown: the legs
    // already filled and the preset's in the target leg. Returns the target leg (0 to 2).
    int BuildPresetLegs(const OrderPreset& preset, SpreadDetailsLeg (&legs)[3]);
    // The same in cross-currency mode: the row's two legs, leg 2 from the preset's second leg.
    int BuildCrossCurrencyPresetLegs(const OrderPreset& preset, SpreadDetailsLeg (&legs)[3]);
    void ShowPresetEntry(const OrderPreset& preset);
    void ShowPresetCrossCurrency(const OrderPreset& preset);
    // The price difference a spread layout starts with: the market watch's spread-row price
    // for the preset's side, else "PRICE DIFF".
    QString PresetPriceDifference() const;

    // --- fetched orders and replies ---
    // A copy of an order fetched for modification or cancellation becomes the window's preset.
    void TakeFetchedOrder(const SpreadDetailsRecord& order, bool modification);
    // The fetched order in the inputs: in modification its quantities and prices editable, in
    // cancellation nothing.
    void ShowFetchedOrder(bool modification);
    const SpreadDetailsRecord* GetFetchedOrder() const { return m_pFetched.get(); }

    // --- the Enter step and the confirm ---
    // The entry record as the inputs hold it.
    SpreadDetailsRecord BuildEntryRecord() const;
    const SpreadDetailsRecord& GetEntryRecord() const { return m_Entry; }
    // Confirm: the request object checks and sends the validated record; state 6, or 2 with
    // its error shown.
    void ConfirmOrder();
    // A key of the window itself (the inputs are locked in states 2 and 4).
    void OnWindowKey(int key, bool rightControl);

    // --- treasury-bill prices ---
    // A treasury-bill leg's price (input 13, 46 or 57) typed in the price mode shown as quote
    // price, yield and valuation price in the leg's captions: 1, or 0 with the reason.
    int ConvertTBillPrice(int input, QString* message);

    const QColor& BackColour() const { return m_BackColour; }
    const QColor& TextColour() const { return m_TextColour; }
    CGButton* Button(int input) const;
    bool ButtonChecked(int input) const;
    void SetButtonChecked(int input, bool checked);
    // The instrument input of leg 0, 1 or 2.
    static int LegInstrument(int leg);
    static int LegPrice(int leg);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    bool ShowsPlaceholder(int input) const override;
    void mousePressEvent(QMouseEvent* e) override;
    // A double click is the Enter step, except while a confirm waits or the order is sent.
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    void CreateLegControls();
    // Keypad "/": the focused leg input's default; on leg 1's price the price-difference
    // placeholder, or "MARKET" and a limit price in turn.
    void OnKeypadDefault();
    // Keypad "*": every leg input back to its placeholder, a proprietary order.
    void OnKeypadClear();
    void PlaceLeg1();
    void ApplyColours();
    void ApplyColoursTo(QWidget* control);
    void SetColours(QRgb back, QRgb text);
    void FillLegSide(int input, const QString& side);
    void ShowLegFutures(int instrument);
    // The contract fields an instrument calls for: options, futures or cash.
    void ShowLegFields(int instrument);
    void ShowPriceDifference(const QString& text);
    void AlignLeg1Price();
    void SelectOrderType(int type);
    void ResetLeg(int instrument, bool quantityAndPrice);
    void ClearLeg(int instrument);
    bool LegIsTBill(int leg) const;
    void ShowLegCaptions(int leg, bool shown);
    win::LRESULT OnOpen(win::WPARAM wParam, win::LPARAM lParam);
    // An entry preset: its legs checked, then shown.
    void OpenPreset(const OrderPreset& preset);
    // Reset legs in the layout a preset starts with: "2L" while the options chain is active,
    // else the spread of the preset's side.
    void ResetForPreset(const OrderPreset& preset);
    // The preset's second-leg contract into leg 2's inputs.
    void ShowPresetSecondLeg(const OrderPreset& preset);
    // A treasury-bill leg's preset quote price in the price mode shown, with its captions.
    void ShowPresetTBillPrice(int leg);
    void ShowCrossRate();
    // A block shorter than the record is not read: false.
    bool OpenFetchedOrder(const std::uint8_t* data, int length, bool modification);
    win::LRESULT OnReply(win::WPARAM wParam, win::LPARAM lParam);
    // The wait for the host's answer given up: the window says so, and the order may be
    // entered again.
    void OnHostWaitTimer(win::UINT_PTR id);
    // The order sent is no longer said complete (its answer given up, or its refusal taken): the
    // window says why, and the order may be entered again.
    void GiveUpSent(const char* text);
    win::LRESULT OnNotifyInput(win::WPARAM wParam, win::LPARAM lParam);
    void FocusInput(int input);
    // The request's pending error on the error line, with the check's code as its number.
    void ShowRequestError(int code);
    void LockInputs();
    void UnlockInputs();
    win::LRESULT OnLegTab(int input, win::WPARAM wParam, win::LPARAM notify);
    // Where Tab (back: Shift+Tab) goes from an input after the base's next-input move; -1
    // keeps that move.
    int TabTarget(int input, bool back) const;
    // Up or Down on a price input: the leg's price (a spread's price difference) one tick on,
    // within the largest price; false when the price was not stepped.
    bool StepLegPrice(int input, bool up);
    // The price input of leg 0, 1 or 2 takes the symbol's decimals.
    void FitLegPriceDigits(int leg);
    // The Enter step's conversion of a treasury-bill leg priced other than "MARKET": the entry
    // record takes the quote price; false with the error shown (its number errorNumber).
    bool ConvertLegForEntry(int leg, int errorNumber);
    // Cross-currency mode: leg 2's quantity is the cross value times leg 1's, rounded.
    void FillCrossCurrencyQuantity();
    // The pro/cli, account and participant texts become the application's last client values
    // of the currency-derivatives market.
    void KeepLastClient() const;

    QColor m_BackColour{QColor::fromRgb(kNeutralBack)};
    QColor m_TextColour{QColor::fromRgb(kNeutralText)};
    QColor m_ErrorBack{QColor::fromRgb(kErrorBack)};
    QColor m_ErrorText{QColor::fromRgb(kErrorText)};
    QString m_strLegPriceMode; // "QP", "YD" or "VP"; empty until the list is first filled
    int m_nEntryState = 0;
    int m_bCrossCurrency = 0;
    SpreadDetailsRecord m_Entry{};
    std::unique_ptr<COrderRequest> m_pLegRequest;
    std::unique_ptr<SpreadDetailsRecord> m_pFetched; // the order being modified or cancelled
    std::uint8_t m_SavedInputEnabled[kInputSlots] = {};
    // State 2 came from a failed send (not from a failed check): the confirm may be retried.
    int m_bSendFailed = 0;
    // The host's answer to the order last sent, which the window waits for.
    CAwaitedReply m_HostWait{kHostWaitTimer};
};
