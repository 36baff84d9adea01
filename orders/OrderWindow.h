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

#include "orders/SentRequest.h"
#include "responses/OrderEntryRecord.h"
#include "services/OrderPreset.h"
#include "shell/MDIChildView.h"

#include <QColor>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>

class CGEdit;
struct ClientRecord;
struct ContractRecord;
class COrderRequest;
class QKeyEvent;
class QMenu;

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
    // The frame's default place: the screen's width, 67 pixels high, 325 scaled lines down;
    // shown when an order command opens it.
    void SetDefaultPlacement() override;
    // An order command while this window is active: of the two frames active last, the first
    // that is not this window's fills the preset; 0 when there is none.
    int GetOrderDefaults(OrderPreset* preset) override;
    // 20000 and the count of open order windows: the frame keeps its layout under it.
    int GetWindowId() override { return MakeWindowId(); }
    // Escape, or closing from the menu: the window comes back as a fresh entry form.
    void CloseView() override;
    // A list field stepped or completed its value.
    void OnFieldChanged(int index) override;
    // The keypad's "/" (32810) and "*" (32811).
    bool OnCmdMsg(int id) override;
    // The price becomes "MARKET", or from "MARKET" a limit price again; only with the focus in
    // a price field.
    void OnToggleMarketPrice();
    // The visible entry fields back to their placeholders; not in quick cancellation.
    void OnClearForm();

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
    // The quick-cancellation criteria lists of a market (0 capital market, 1 derivatives), each
    // refilled and wrapping: the book types with "ALL", PRO, CLI and ALL with the account
    // criterion shown disabled, the market's instruments with "INSTR", the logged-on markets.
    void FillCriteriaBookTypes(int market);
    void FillCriteriaProCli(int market);
    void FillCriteriaInstruments(int market);
    void FillCriteriaInstrumentList(int market);
    void FillCriteriaMarkets(int market);
    // The branch and user criteria by the user type of the market's user: a corporate manager
    // types both, a branch manager the user, anyone else only his own.
    void SetUpBranchUserFields(int market);
    // The market the quick-cancellation criteria are of: the preset's, else the current one.
    int CriteriaMarket() const;
    // Keeps the texts the account and participant fields were last given.
    void SetSavedAccountTexts(const QString& account, const QString& participant);

    // The right button's menu: "System Config&uration" (51), and the caption command (52)
    // unless the frame is never shown or always stays.
    void FillContextMenu(QMenu& menu) const;
    // 51 opens the System Configuration sheet on its Appearance page for this window; 52 shows
    // or hides the frame's caption.
    void OnContextCommand(int id);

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

    // --- moving an order between the preset, the fields and the entry record ---
    // The order as the fields hold it, for the request object. A treasury-bill future's price
    // labels are brought up to date first: the order goes at the quote price they show.
    OrderEntryRecord& BuildEntryRecord(OrderEntryRecord& record);
    // Fills the fields from the window's preset: 1, or 0 when the preset does not suit the
    // logged-on market (CheckPresetMarket has said so).
    int FillFromPreset();
    // 0 after the warning box when the preset's contract or book needs the capital market while
    // the currency-derivatives market is logged on; else 1.
    int CheckPresetMarket();
    // A fetched order becomes the window's preset (side, operation, book, contract, quantity,
    // price).
    int PresetFromOrderRecord(const OrderEntryRecord& record);
    int FillMarketList(int field);
    // The first step of modification and cancellation: only the market and the order number.
    int ShowOrderNumberLayout();
    // Fields 0 to 9, 28, 29 and 32 at their entry places, or in the one row of the
    // quick-cancellation criteria.
    void LayoutStandardFields();
    void LayoutQuickCancel();
    // Quick cancellation: its criteria form, shown with the focus.
    int OpenQuickCancel(const OrderPreset* preset);
    int SetUpQuickCancelForm();
    // The price fields take as many decimals as the contract's prices.
    int FitPriceDecimals();
    int LimitPriceDecimals();
    int IsAuctionBook() const;
    // The market field lists every logged-on market.
    int FillMarketField();
    // An order from the auction inquiry: the auction's security and time, the contract fixed.
    void SetUpAuctionEntry();
    // Every instrument of the currency-derivatives market chosen as a criterion: the option
    // fields apply.
    void ShowAllInstrumentsCriteria();
    // The participant the client master holds for an account of the preset's market; empty
    // when none.
    QString GetClientParticipant(const QString& account) const;
    // Quick cancellation of the auction book: the auctions' securities by symbol, series "GS"
    // and the underlying instrument; of any other book: the contract fields again, with the
    // contract they held before.
    void EnterQuickCancelAuctionState();
    void FillAuctionInstrumentList();
    void ShowQuickCancelContractFields();
    // After a change of book: the preset's client and account when the book is the preset's
    // (stop-loss, negotiated, auction and market-to-limit books count as regular lot), else a
    // PRO order.
    void SetUpAccountForBook(const QString& bookType);
    // The account field changed since the last look-up: the client master's participant of the
    // account into the participant field; 1 when one was put there.
    int LookUpAccount();
    // The account may not be the member's own id and should be a client of the client master;
    // either fault goes on the error line, and an unknown account is looked up again next time.
    // With the warning setting 1 an unknown account asks first whether to add it to the client
    // master, which then opens ready for it.
    void CheckClientAccount(int warning);
    // Whether the window is waiting for Enter to fetch the order (0) or shows its details (1).
    int GetDetailsShown() const { return m_bDetailsShown; }
    const OrderEntryRecord* GetFetchedDetails() const { return m_pFetchedDetails.get(); }

    // --- the order's steps: Enter, the confirm step and the host's answers ---
    // The Enter step of the preset's operation.
    int Submit() override;
    int SubmitNewOrder();
    // Modification and cancellation fetch the order by its number first.
    int FetchOrderForModify();
    int FetchOrderForCancel();
    int SubmitModification();
    int SubmitCancellation();
    int SubmitQuickCancel();
    // A key of the window itself: from the confirm step on the fields are disabled and the
    // window has the focus. flags: the high word of the key data.
    void OnKeyDown(int key, std::uint16_t flags);
    // The status and prompt lines of the step; the error line emptied and hidden.
    void ShowStepStatus();
    // The error line with the text, the status and prompt lines hidden, and the focus on the
    // field the code names (none for -1) with its text selected.
    void ShowFieldError(const QString& text, int errorFieldCode);
    // Focuses the field the code names when it is enabled, else the book type; the field
    // focused.
    int FocusErrorField(int errorFieldCode);
    int SaveFieldEnabled(int field);
    void RestoreFieldEnabled(int field);
    // The request's confirm prompt, "Press Confirm to Confirm the Order." when its order needs
    // none; 0 and an empty text without a request.
    int GetConfirmPromptText(QString* text) const;
    // The entry record's code of a book-type text ("ALL" 8 in quick cancellation); 0 for any
    // other text.
    static std::int16_t BookTypeCodeOf(const QString& text);
    // The criteria of a quick cancellation as the fields hold them.
    OrderEntryRecord BuildQuickCancelCriteria() const;
    int GetStepState() const { return m_nStepState; }
    const COrderRequest* GetRequest() const { return m_pRequest.get(); }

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
    // The input is enabled and shown: one the focus may go to.
    bool Usable(int input) const;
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
    // Whether an input shows the placeholder that names it rather than something typed.
    virtual bool ShowsPlaceholder(int input) const;
    // Whether a text is the placeholder of one of the order window's own fields.
    static bool IsPlaceholderOf(int field, const QString& text);
    // Tab in the window itself is a key of the confirm step, not a move to the next field.
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    // A double click on the window is the Enter step, except while a confirm waits or the order
    // is complete.
    void mouseDoubleClickEvent(QMouseEvent* e) override;

    // Builds the fields and labels.
    void CreateControls();
    // A field's place in the entry form, in the window's client area.
    static QRect EntryPlace(int field);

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
    // The texts of fields 29 and 30 as the window last set them.
    QString m_strAccount;
    QString m_strParticipant;

    // --- the preset and details fills ---
    int m_bDetailsShown = 0;          // the fetched order's details fill the fields
    int m_bAuctionInquiryPending = 0; // an auction inquiry waits for its answer
    // The request the window sent last: while it says "Order Complete...", the exchange's
    // refusal of that request takes the word back.
    CSentRequest m_SentRequest;
    // The placeholder a field showed before the user emptied it, and its two restore marks;
    // every preset arms both.
    QString m_strPlaceholderRestore;
    std::uint8_t m_bPlaceholderRestore[2] = {1, 0};
    QString m_strPriceWhole; // field 13 as the entry fill left it

private:
    win::LRESULT OnPresetMessage(win::WPARAM wParam, win::LPARAM lParam);
    void CopyPreset(const OrderPreset& preset);
    void KeepDetailsRecord(const OrderEntryRecord& record);
    int FillForEntry();
    // The digits the price fields take: a cash instrument's, or a derivative's.
    void LimitPriceDigits(int instrumentId);
    // Modification and cancellation: the fetch step.
    int FillForFetch();
    // The fetched order's details in the fields, for modification or cancellation.
    void ShowDetails(bool modification);
    void ShowAuctionDetails();
    // The first field an entry form focuses.
    int FirstEntryFocus() const;
    void FocusField(int field);
    void UseWindowFontForPriceDecimals();
    // A shown window of the kind takes the focus, its frame keeping it.
    static bool FocusWindowOfKind(int kind);
    // A price text into the whole part and the decimal part of a price's two fields.
    void ShowPriceParts(const QString& price, int wholeField, int decimalsField);
    void ShowDuration(const OrderEntryRecord& record);

    // --- the steps ---
    void SetStepState(int state);
    // Rejected, with the request's error on the error line.
    void RejectWithRequestError();
    // Fields 0 to 31 disabled, their enabled states kept for the way back.
    void DisableEntryFields();
    void RestoreEntryFields();
    // Entry and the modification's second step.
    int SubmitOrder(bool modification);
    int FetchOrder(bool modification);
    // The confirm key: the request goes, the step is complete.
    void ConfirmStep();
    // Sends the request; a request that did not leave puts the window back to editing.
    void SendRequest(bool keepPreviousOrder);
    void LeaveConfirmStep();
    void KeepPreviousOrderDetails();
    // --- the field keys ---
    win::LRESULT OnFieldNotify(win::WPARAM wParam, win::LPARAM lParam);
    void ShowMarketPrice();
    // An auction-book entry before the auction's details came: the focus keeps to the book type
    // and the auction number.
    bool AuctionEntryBeforeDetails() const;
    win::LRESULT OnTabKey(int field, win::WPARAM wParam, win::LPARAM notify);
    // The field Tab (or Shift+Tab) moves on to after the base order; -1 keeps the base's.
    int EntryTabTarget(int field, bool back) const;
    int QuickCancelTabTarget(int field, bool back) const;
    // The contract the fields name; cashSeries is the series a cash instrument's key takes.
    bool ReadFieldContract(ContractRecord* out, const QString& cashSeries) const;
    // Page Up: a price protected against the market, good for an immediate fill.
    void OnQuickPriceKey(int field);
    // Up and Down in the price and quantity fields; false leaves the key to the base.
    bool OnStepKey(int field, bool up);
    void StepPriceDecimals(bool up);

    // --- the interest-rate futures ---
    // The price fields joined at the point, the whole part first.
    QString JoinedPrice() const;
    std::int32_t GetTickSize() const;
    // 1 when a treasury-bill price may be converted; 2 a price of 0, 3 a quote price of 100 or
    // more, 4 no tick or a quote price off the tick.
    int CheckTBillPrice() const;
    void ShowPriceModePlaceholders();
    // Labels 9 to 11: the typed price as quote price, yield and valuation price; the quote
    // price handed in stands while the price was converted to one.
    void UpdatePriceModeLabels(double convertedQuote);
    // The yield field of a rate or bond future for the typed price.
    void ShowYieldForPrice();
    void OnPriceFocusLost();
    void OnPriceModeChanged();
    // The regular layout back after a book change away from the auction book: the contract and
    // the price as they were, the yield and price-mode fields as the instrument calls for.
    void LeaveAuctionState();
    win::LRESULT OnHostReply(win::WPARAM wParam, win::LPARAM lParam);
    // Whether a message is the exchange's refusal of the request the window sent last; when it
    // is and the window still says it is complete, the window says it was refused.
    bool TakeRefusalOfSent(QByteArrayView message);

    // --- messages from other windows ---
    void InstallEventHandlers();
    // Escape forwarded: the window closes and the market watch takes the focus.
    void CloseForSender();
    // A typed key forwarded: the field starts anew with it and takes the focus.
    void PutForwardedKey(int field, int key);
    void OnOrderNumberKey(std::uint32_t message, int key, win::LPARAM number);
    void OnAuctionInquiryKey(int key, win::LPARAM auction);
    win::LRESULT OnClientDetails(win::WPARAM wParam, win::LPARAM lParam);
    void OnQuickCancelSent();
    // The client of an account of the preset's market in the client master.
    bool FindClient(const QString& account, ClientRecord* out) const;

    // The request of the order under way; null between orders.
    std::unique_ptr<COrderRequest> m_pRequest;
    // Whether each field was enabled before the confirm step disabled it.
    std::uint8_t m_SavedEnabled[kFieldCount] = {};
};
