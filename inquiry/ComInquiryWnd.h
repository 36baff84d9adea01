#pragma once

// CComInquiryWnd: the common criteria window of the inquiries (window kind 9). A strip of
// labelled fields names one contract, or two ("Leg 1" and "Leg 2") for the spread inquiries;
// Enter checks them against the local contract database, resolves them to contract tokens and
// starts the inquiry task of the kind, which answers locally or asks the host. The outstanding
// orders, previous trades and activity log inquiries derive from it and add their own fields
// after index 17 and their labels after index 21.

#include "platform/win/Win.h"
#include "services/AwaitedReply.h"
#include "services/ContractCriteria.h"
#include "services/MarketWatchRegistry.h"
#include "shell/MDIChildView.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class CGEdit;
class QKeyEvent;
class CInquiryTask;
struct ContractKey;

class CComInquiryWnd : public CMDIChildView {
    Q_OBJECT
public:
    static const ViewClass kClass;

    enum Field : int {
        kMarketField = 0,
        kInstrumentField = 1,
        kSymbolField = 2,
        kSeriesField = 3,
        kExpiryField = 4,
        kStrikeField = 5,
        kOptionTypeField = 6,
        kBookTypeField = 7,
        kAuctionField = 8,
        kInterestField = 9,
        kDividendField = 10,
        kLeg2InstrumentField = 11,
        kLeg2SymbolField = 12,
        kLeg2SeriesField = 13,
        kLeg2ExpiryField = 14,
        kLeg2StrikeField = 15,
        kLeg2OptionTypeField = 16,
        kLeg2BookTypeField = 17,
        kFieldCount = 18,
    };
    enum Label : int {
        kLeg1Label = 18,
        kLeg2Label = 19,
        kStatusLabel = 20,
        kTitleLabel = 21,
        kLabelCount = 22,
    };
    // The time limit of the wait for the host's answer to an inquiry of the window's own
    // (market inquiry, market by price, market by order): when none comes, the status says so.
    static constexpr win::UINT_PTR kHostWaitTimer = 9000;
    // The inquiry kinds message 1250 passes.
    enum Kind : int {
        kMarketByOrder = 0,
        kMarketByPrice = 1,
        kMarketInquiry = 2,
        kSpreadMarketByPrice = 3,
        kOutstandingOrders = 4,
        kSpreadOutstandingOrders = 5,
        kPreviousTrades = 6,
        kActivityLog = 7,
        kSpreadActivityLog = 8,
        kAuctionInquiry = 9,
        kSnapQuote = 10,
        kTreasuryBillMbp = 11,
    };

    // The account code of the Client Details picker's answer (1627), its block given back;
    // empty when cancelled, blank or too short to hold one.
    static QString ReadChosenClient(win::WPARAM wParam, win::LPARAM lParam);
    static constexpr win::WPARAM kClientPickCancelled = 1;

    CComInquiryWnd();
    ~CComInquiryWnd() override;

    static bool IsSpreadKind(int kind);

    // --- CMDIChildView ---
    // Opens the window for an inquiry kind: 1 when shown (or submitted at once), 0 refused.
    int ShowView(int kind, const void* parameter) override;
    // The first visible market watch's order defaults, passed on as this window's.
    int GetOrderDefaults(OrderPreset* preset) override;
    // The whole screen's width, 130 pixels high, 170 scaled lines down, no title.
    void SetDefaultPlacement() override;
    int RestoreLayout() override { return 1; }
    // The frame's place, caption and title under "COMINQ-<n>".
    int SaveLayout(int n) override;
    int GetWindowId() override { return MakeWindowId(); }
    // Any key but Enter clears the status line.
    void OnInputNotify(int index, std::uint32_t code, std::uint32_t value) override;
    // Enter: checks the criteria and starts the inquiry; 1 started, 0 a check failed.
    int Submit() override;
    // Escape: the criteria come back to their presets and the window hides.
    void CloseView() override;
    void OnFieldChanged(int index) override;

    // --- operations the derived windows use ---
    // The string-table text of an id in the status line; 0 clears it.
    void SetStatusText(int id);
    // 0: disables every visible, enabled criteria field but the focused one and remembers
    // them; 1: enables the remembered fields again. Each window keeps its own list, so one
    // window's answer never leaves another's fields disabled.
    void EnableCriteria(int flag);
    // The fields of a leg (1 or 11) for futures, options or an underlying.
    void SetFuturesFields(int leg);
    void SetOptionsFields(int leg);
    void SetUnderlyingFields(int leg);
    void SetUnderlyingAuctionFields();
    // Three criteria fields of a derived window take the member, branch and user of the
    // logged-on session of the currency-derivatives (CD) or capital (CM) market, each enabled
    // as far as the user's type and an alternate logon allow.
    void SetUserScopeFieldsCD(int member, int branch, int user);
    void SetUserScopeFieldsCM(int member, int branch, int user);
    void CopyCriteriaToTask();
    int StartInquiryTask();
    // The text of a host's refusal (a whole reply of `length` bytes) cut after its last '.'.
    static QString GetReplyErrorText(const char* reply, int length, int market);
    // Message 1225: a host reply for the waiting task; 1 when it was used up.
    int OnHostReply(win::WPARAM wParam, win::LPARAM lParam);
    int ReadLeg1Criteria();
    int ReadLeg2Criteria();
    int CheckLeg1Complete();
    int CheckLeg2Complete();
    int CheckAuctionBookType();
    // The criteria from the contract a market watch selected last.
    void FillFromSelectedContract();
    // Leg 1 from the contract selected in the options chain; without a symbol only the market
    // letter and the instrument.
    void FillFromOptionChain();
    // Message 1272: a contract selected (in the options chain while it is active, else in a
    // market watch) while a spread inquiry is open goes into leg 1, or into leg 2 when leg 1
    // already names a contract, and then the inquiry is submitted. 0 refused.
    int OnContractSelected();
    bool Leg1IsKnownContract() const;
    // The local database's key of a leg's criteria for an instrument id (cash, future or
    // option); false when the strike is no number.
    static bool LegKey(const ContractCriteria& c, int id, ContractKey* key);

    CGEdit* Field(int index) const;
    QString FieldText(int index) const;
    QString StatusText() const { return m_strStatus; }
    int GetInquiryKind() const { return m_nInquiryKind; }
    // The instrument id the last Enter step found for leg 1; -1 before.
    int Leg1InstrumentId() const { return m_nLeg1InstrumentId; }
    int GetFailureFlag() const { return m_bFailure; }
    bool IsWaiting() const { return m_bWaiting != 0; }
    const ContractCriteria& Leg1Criteria() const { return m_Criteria[0]; }
    const ContractCriteria& Leg2Criteria() const { return m_Criteria[1]; }

    // The context menu: its entries (text and command; an empty text is a separator) and what
    // a chosen command does.
    enum MenuCommand : int { kCmdSysConfig = 51, kCmdToggleCaption = 52 };
    struct MenuEntry {
        QString text;
        int command;
    };
    std::vector<MenuEntry> MenuEntries() const;
    void OnMenuCommand(int command);

    // The column places of the layout factor f for the kind: label and field share them.
    struct Column {
        int left;
        int right;
    };
    static Column ColumnPlace(int column, float f, int kind);
    // A caption over a field in a row below the strip's first row: under a first-row column,
    // moved by `shift` pixels, or with `underColumn` -1 `shift` scaled pixels from the right
    // edge; `width` scaled.
    struct ScopePlace {
        int field, label, underColumn, shift, width;
        const char* caption;
    };

protected:
    CComInquiryWnd(int extraFields, int extraLabels);

    // Message 1627 for the derived windows' "For" field: the chosen client's account code (the
    // block's first 11 bytes; a shorter block is not read), selected, and the focus on the field.
    int TakeChosenClient(win::WPARAM wParam, win::LPARAM lParam, int field);

    // The client area in the window's green inside a black frame line.
    void paintEvent(QPaintEvent* e) override;
    // The focus goes to the first field the user types: the instrument of a spread inquiry,
    // else the symbol; the status line is cleared, but for what the opening left there.
    void OnSetFocus() override;
    // The inquiry a window runs as it opens ("Disable Inquiry"). The window's focus can come
    // after it (the frame's focus steps are queued, and an earlier window's may run first);
    // that focus leaves the status line the inquiry wrote.
    int SubmitOnOpening();
    void mousePressEvent(QMouseEvent* e) override;
    // The status line spans the width, the title stays centred.
    void resizeEvent(QResizeEvent* e) override;

    void SetText(int field, const QString& text);
    // A window that runs no inquiry task of its own sets -1 before the base Enter step.
    void SetInquiryKind(int kind) { m_nInquiryKind = kind; }
    void ShowField(int field, bool shown);
    void EnableField(int field, bool enabled);
    void ShowColumn(int column, bool shown);
    void FocusField(int field);
    // Hides (`show` false) or brings back the base strip's fields and captions that the inquiry
    // kind shows; `record` first notes which of them are shown, so that only those come back.
    void ShowBaseStrip(bool show, bool record);
    // The virtual key a result list pages or closes with (page up/down, end, home, escape) for
    // the pressed key; 0 for any other key.
    static int ListKey(const QKeyEvent* e);
    // The window that sent a notification: the handle at the start of the block at `lParam`.
    static win::HWND NotifySender(win::LPARAM lParam);

    // Places the row's captions from `top` and their fields under them. A place never reaches
    // the place to its right, so that each caption and field reads apart from its neighbours
    // however the screen scales the columns.
    void PlaceScopeRow(const ScopePlace* places, int count, int top, int labelHeight,
                       int fieldHeight);
    // The client kinds ("For") and positions ("Pos") an order or trade inquiry asks about, in the
    // order of their numbers in the request.
    static constexpr const char* kForChoices[] = {"ALL", "CLIENT A/C", "ALL CLIENTS", "PRO"};
    static constexpr const char* kPosChoices[] = {"ALL", "CLOSE", "OPEN"};
    // The field's pick list made of `choices`, numbered from 0, wrapping, with "ALL" selected.
    void FillChoices(int field, std::span<const char* const> choices);

private:
    void CreateControls();
    // The frame shown, the focus in the instrument field.
    void ShowWindow();
    // The status line the opening wrote stays through the window's next focus.
    void KeepStatusThroughFocus() { m_bKeepStatusOnFocus = true; }
    static constexpr const char* kNoUnderlyings =
        "Market By Order shows the auction book of underlying securities; this market lists "
        "none.";
    void PlaceColumns();
    void ShowCriteriaForKind();
    int FillPickLists();
    int FillInstrumentList(int field);
    void FillMarketTypeList();
    void FillOptionTypeList(int field);
    void FillBookTypeList(int field);
    void SelectBookType(int field, const QString& text);
    void SetSymbolCompletion(int field, int market);
    // The instrument id of a leg's instrument field, -1 when the database does not know it.
    int InstrumentIdOf(int field) const;
    int ReadLegText(int field, int limit, char* out, std::size_t size) const;
    static ContractDescriptor SelectedContract();
    static bool IsSpreadDescriptor(const ContractDescriptor& d);
    // Both legs from the spread a market watch selected last.
    void FillFromSelectedSpread();
    void FillLegFromDescriptor(const ContractDescriptor& d, int leg, int instrumentId);
    // The host time of an expiry text at 14:30.
    static qint64 ExpiryTime(const char* text);
    // A strike text in units of 1e-7, converted exactly; false when it is no such number.
    static bool StrikeUnits(const char* text, int32_t* out);
    void FillUserScopeTexts(int market, int member, int branch, int user);
    void ApplyUserScope(int member, int branch, int user, bool memberOn, bool branchOn,
                        bool userOn);
    // Reports a check's failure: the status text, the focus and the failure flag.
    int Fail(int id, int field);

    int m_nInquiryKind = -1;
    int m_nLeg1InstrumentId = -1;
    int m_nLeg2InstrumentId = -1;
    int m_bWaiting = 0;
    CAwaitedReply m_HostWait{kHostWaitTimer};
    int m_bFailure = 0;
    int m_bBusy = 0;
    int m_bCaptionShown = 1;
    bool m_bKeepStatusOnFocus = false;
    int m_nInstrumentsListed = 0; // the entries of the leg-1 instrument list
    float m_fLayout = 1.0f;
    QString m_strStatus;
    // leg 1, leg 2, and the copies handed to the task
    std::array<ContractCriteria, 2> m_Criteria{};
    std::array<ContractCriteria, 2> m_TaskCriteria{};
    std::unique_ptr<CInquiryTask> m_pTask;
    std::array<bool, kFieldCount> m_Disabled{}; // the fields EnableCriteria (0) disabled
    // The base strip's fields and captions shown when a result list replaced them.
    std::array<bool, kFieldCount> m_BaseFieldShown{};
    std::array<bool, kStatusLabel> m_BaseLabelShown{};
};

// Enters the window class of kind 9 with the window creator.
void InstallInquiryWindows();
