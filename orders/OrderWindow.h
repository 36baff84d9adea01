#pragma once

// COrderWindow: the single-order window (kind 20, frame title "Order Window"), a strip of 36
// typed fields and 12 labels in two rows of fields and a status row, in which the user enters a
// new order, modifies or cancels one, or cancels every order matching a set of criteria. It
// never opens by itself: the order launcher posts it message 1250 with an OrderPreset, whose
// operation is the window's mode. The multi-leg order window derives from it and reuses its
// fields, layout and field sets.
//
// The field sets show only the fields the chosen instrument, book type, duration, special
// terms and pro/client call for, fill the value lists with what the logged-on market allows
// (with no market logged on no market filter applies), and put a placeholder naming each field
// into it.

#include "orders/OrderEntryRecord.h"
#include "services/OrderPreset.h"
#include "shell/MDIChildView.h"

#include <QColor>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>

class CGEdit;

class COrderWindow : public CMDIChildView {
    Q_OBJECT
public:
    static const ViewClass kClass;

    enum Field : int {
        kSide = 0,
        kBookType = 1,
        kOpenClose = 2,
        kOrderType = 3,
        kInstrument = 4,
        kSymbol = 5,
        kSeries = 6,
        kExpiry = 7,
        kStrike = 8,
        kOptionType = 9,
        kQuantity = 10,
        kPriceMode = 11,
        kPriceDecimals = 12,
        kPriceWhole = 13,
        kYield = 14,
        kDuration = 15,
        kGoodTillDate = 16,
        kGoodForDays = 17,
        kAuctionNumber = 18,
        kDisclosed = 19,
        kTriggerDecimals = 20,
        kTriggerWhole = 21,
        kCounterParty = 22,
        kAuctionValue = 23,
        kSpecialTerms = 24,
        kAuctionTime1 = 25,
        kMinimumFill = 26,
        kAuctionTime2 = 27,
        kProClient = 28,
        kAccount = 29,
        kParticipant = 30,
        kRemarks = 31,
        kMarketTag = 32,
        kOrderNumber = 33,
        kBranchId = 34,
        kUserId = 35,
        kFieldCount = 36,
    };
    enum Label : int {
        kStatusLine = 0,
        kPromptLine = 1,
        kErrorLine = 2,
        kModeTitle = 3,
        kMarketCaption = 4,
        kOrderNumberCaption = 5,
        kQuickCancelTitle = 6,
        kPricePoint = 7,
        kTriggerPoint = 8,
        kQuotePriceLabel = 9,
        kYieldLabel = 10,
        kValuationLabel = 11,
        kLabelCount = 12,
    };
    // The sub-codes of message 1250 after which fetched details fill the fields.
    enum DetailsCode : int {
        kPlainPreset = -1,
        kModificationDetails = 1,
        kCancellationDetails = 2,
        kAuctionDetails = 4
    };

    // Colours of the two sides and of the error line.
    static constexpr QRgb kBuyBack = qRgb(6, 6, 152);
    static constexpr QRgb kSellBack = qRgb(178, 45, 4);
    static constexpr QRgb kSideText = qRgb(255, 255, 255);
    static constexpr QRgb kErrorBack = qRgb(255, 255, 255);
    static constexpr QRgb kErrorText = qRgb(255, 0, 0);
    static constexpr const char* kFrameTitle = "Order Window";

    COrderWindow();
    ~COrderWindow() override;

    // --- CMDIChildView ---
    // Escape, or closing from the menu: the window comes back as a fresh entry form.
    void CloseView() override;
    // A list field stepped or completed its value.
    void OnFieldChanged(int index) override;

    // The quantity an empty quantity field shows: the fixed default quantity when the
    // currency-derivatives defaults fix one that reads as a non-zero number, else "ORD QTY".
    static QString GetDefaultQuantityText();

    // --- the field sets; an int argument is the index of the field acted on ---
    int ResetEntryForm();
    void ResetField(int field);
    int FillSideList(int field);
    int FillBookTypeList(int field);
    int FillOpenCloseList(int field);
    int FillColList(int field);
    int FillInstrumentList(int field);
    int FillOptionTypeList(int field);
    int FillDurationList(int field);
    int FillMfAonList(int field);
    int FillProCliList(int field);
    int FillAuctionValueList(int field);
    int FillParticipantList(int field);
    int FillPriceModeList(int field);
    // Called with an instrument field: its series, expiry, strike and option type follow it.
    void ShowFuturesFields(int field);
    void ShowOptionFields(int field);
    void ShowSeriesFields(int field);
    // Book field sets; they act only when called with the book-type field (1).
    void SetupRegularLot(int field);
    void SetupSpecialTerms(int field);
    void SetupStopLoss(int field);
    void SetupNegotiated(int field);
    void SetupOddLot(int field);
    void SetupAuction(int field);
    // Choice handlers.
    void OnGoodTillDate();
    void OnGoodForDays();
    void OnOtherDuration();
    void OnMinimumFill();
    void OnAllOrNone();
    void OnProSelected();
    void OnClientSelected();
    void DisableAccountCriterion();
    void EnableAccountCriterion();
    int SetUpBranchUserCriteria();
    int OnQuickCancelContract();
    // Keeps the texts the account and participant fields were last given.
    void SetSavedAccountTexts(const QString& account, const QString& participant);

    // --- state the field sets read ---
    int GetOperation() const { return m_pPreset ? m_pPreset->operation : 0; }
    bool IsQuickCancel() const;
    const OrderPreset* GetPreset() const { return m_pPreset.get(); }
    int GetLastDetailsCode() const { return m_nLastDetailsCode; }
    const QString& GetSavedAccount() const { return m_strAccount; }
    const QString& GetSavedParticipant() const { return m_strParticipant; }

    // Field and label access by index.
    CGEdit* Field(int index) const;
    QString FieldText(int index) const;

protected:
    // The field a text reaches: shown and enabled, shown disabled, or cleared (empty, disabled,
    // hidden).
    void Show(int field, const QString& text);
    void ShowDisabled(int field, const QString& text);
    void Clear(int field);
    void SetText(int field, const QString& text);
    void ShowField(int field, bool shown);
    void EnableField(int field, bool enabled);
    void ShowLabel(int label, bool shown);
    void SetLabelText(int label, const QString& text);
    // Selects a list item by its text, adding it when the list lacks it.
    void Select(int field, const QString& text);
    void SelectId(int field, std::uint16_t stringId);
    // Sets a text limit afresh.
    void LimitText(int field, int limit);
    // The fetched order's text for a field, when the fetched details are shown and the text is
    // not empty; else the placeholder.
    QString FetchedOr(const char* fetched, const QString& placeholder, bool alsoCancellation) const;
    bool DetailsShown() const;
    bool BookIs(std::uint16_t stringId) const;
    bool FieldIs(int field, std::uint16_t stringId) const;
    // Instrument id of a field's text; -1 when the local database has none.
    int InstrumentIdOf(int field) const;
    // The duration list refilled, "DAY" selected and shown: the start of every book field set.
    void StartBookFieldSet();
    void RunBookFieldSet();
    void OnBookTypeChanged();
    void OnInstrumentChanged();
    void OnMarketTagChanged();
    // Paints every field and label in the side's colours: white on the buy or sell colour, the
    // error line red on white, the enabled order number black on white. Before any preset the
    // window is a sell window.
    void ApplySideColours();
    void ApplyControlColours(QWidget* control);
    QColor SideBack() const;
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

    // Builds the fields and labels.
    void CreateControls();

    // --- members, in the window's order ---
    QString m_strPriceMode; // the treasury-bill price mode of field 11, empty when none
    std::int32_t m_bConvertedPrice = 0;
    // Fields 4 and 5 as they were when the book type changed away from an auction order.
    QString m_strSavedInstrument;
    QString m_strSavedSymbol;
    std::int32_t m_bMarketPrice = 0; // field 12 shows "MARKET"
    QColor m_BuyBack{QColor::fromRgb(kBuyBack)};
    QColor m_BuyText{QColor::fromRgb(kSideText)};
    QColor m_SellBack{QColor::fromRgb(kSellBack)};
    QColor m_SellText{QColor::fromRgb(kSideText)};
    QColor m_BuyErrorBack{QColor::fromRgb(kErrorBack)};
    QColor m_BuyErrorText{QColor::fromRgb(kErrorText)};
    QColor m_SellErrorBack{QColor::fromRgb(kErrorBack)};
    QColor m_SellErrorText{QColor::fromRgb(kErrorText)};
    std::unique_ptr<OrderPreset> m_pPreset; // null until the first preset
    std::int32_t m_nStepState = 0;
    // The order fetched for modification or cancellation; null until one is.
    std::unique_ptr<OrderEntryRecord> m_pFetchedDetails;
    // The market's three auction values as FillAuctionValueList last copied them.
    std::int32_t m_nAuctionValues[3] = {0, 0, 0};
    std::int32_t m_nLastDetailsCode = kPlainPreset;
    std::int32_t m_nSubStep = 0;
    // The texts of fields 29 and 30 as the window last set them.
    QString m_strAccount;
    QString m_strParticipant;

private:
    win::LRESULT OnPresetMessage(win::WPARAM wParam, win::LPARAM lParam);
};
