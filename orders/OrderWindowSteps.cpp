// The order window's steps: Enter per operation, the confirm step and its keys, the gate that
// keeps field keys out while a step runs, and the status, prompt and error lines.

#include "controls/ControlNotify.h"
#include "controls/GEdit.h"
#include "controls/GLabel.h"
#include "localdb/InstrumentRecords.h"
#include "localdb/StoreFailures.h"
#include "orders/OrderLauncher.h"
#include "orders/OrderRequest.h"
#include "orders/OrderSession.h"
#include "orders/OrderSteps.h"
#include "orders/OrderWindow.h"
#include "orders/PresetCodes.h"
#include "orders/PresetText.h"
#include "platform/win/Keys.h"
#include "platform/win/MessageBox.h"
#include "platform/win/VirtualKeys.h"
#include "platform/win/WinMessages.h"
#include "protocol/FieldText.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "responses/HostTransaction.h"
#include "responses/OrderReplies.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/WindowKinds.h"

#include <QKeyEvent>
#include <QRegularExpression>

namespace {

constexpr int kEntryFields = 32; // fields 0 to 31 take part in the confirm step
constexpr int kOrderWindowStepsDerivativesMarket = 1;
constexpr int kQuickCancelWindowKind = 20;
// The multi-leg window's sub-codes of message 1250 for a spread order to modify or cancel.
constexpr std::uint16_t kMultiLegModificationDetails = 3;
constexpr std::uint16_t kMultiLegCancellationDetails = 4;
constexpr std::int16_t kLastCapitalInstrument = 200;
constexpr char kInvalidMarketText[] = "Invalid mkt-type ! ";

bool RightControlDown() {
    return win::GetKeyState(win::VK_RCONTROL) < 0;
}

} // namespace

// --- the lines ---

int COrderWindow::GetConfirmPromptText(QString* text) const {
    text->clear();
    if (!m_pRequest) return 0;
    if (m_pRequest->GetConfirmPrompt(text) == ConfirmLevel::kNone)
        *text = StringTable::LoadString(IDS_STEP_PRESS_CONFIRM);
    return 1;
}

void COrderWindow::ShowStepStatus() {
    QString prompt;
    GetConfirmPromptText(&prompt);
    const OrderSteps::Lines lines =
        OrderSteps::StatusLines(GetOperation(), m_nStepState, m_bDetailsShown, prompt);
    if (lines.write) {
        SetLabelText(kStatusLine, lines.status);
        SetLabelText(kPromptLine, lines.prompt);
        ShowLabel(kStatusLine, true);
        ShowLabel(kPromptLine, true);
        SetLabelText(kErrorLine, QString());
        ShowLabel(kErrorLine, false);
    }
}

void COrderWindow::SetStepState(int state) {
    m_nStepState = state;
    ShowStepStatus();
}

void COrderWindow::ShowFieldError(const QString& text, int errorFieldCode) {
    ShowLabel(kStatusLine, false);
    ShowLabel(kPromptLine, false);
    if (!text.isEmpty()) {
        // The error line is one line high: a message of several lines is shown whole in one.
        QString line = text;
        line.replace(QRegularExpression(QStringLiteral(" *\n *")), QStringLiteral(" "));
        SetLabelText(kErrorLine, line);
        ShowLabel(kErrorLine, true);
    }
    if (errorFieldCode == -1) return;
    const int field = FocusErrorField(errorFieldCode);
    if (CGEdit* edit = Field(field)) {
        edit->setText(edit->text());
        edit->selectAll();
    }
}

int COrderWindow::FocusErrorField(int errorFieldCode) {
    const int field = OrderSteps::ErrorFieldIndex(errorFieldCode);
    CGEdit* edit = field >= 0 ? Field(field) : nullptr;
    if (edit && edit->isEnabled()) {
        edit->setFocus();
        return field;
    }
    // A disabled field, or a code that names none: the book type takes the focus.
    if (CGEdit* book = Field(kBookType)) book->setFocus();
    return kBookType;
}

void COrderWindow::RejectWithRequestError() {
    m_nStepState = Rejected;
    QString text;
    int fieldCode = -1;
    if (m_pRequest) m_pRequest->GetErrorText(&text, &fieldCode);
    ShowFieldError(text, fieldCode);
}

int COrderWindow::SaveFieldEnabled(int field) {
    const CGEdit* edit = Field(field);
    m_SavedEnabled[field] = edit && edit->isEnabled() ? 1 : 0;
    return m_SavedEnabled[field];
}

void COrderWindow::RestoreFieldEnabled(int field) {
    EnableField(field, m_SavedEnabled[field] == 1);
}

void COrderWindow::DisableEntryFields() {
    for (int i = 0; i < kEntryFields; ++i) {
        SaveFieldEnabled(i);
        EnableField(i, false);
    }
}

void COrderWindow::RestoreEntryFields() {
    for (int i = 0; i < kEntryFields; ++i)
        RestoreFieldEnabled(i);
}

// --- Enter ---

int COrderWindow::Submit() {
    switch (GetOperation()) {
    case PresetOp::kOrderEntry:
        return SubmitNewOrder();
    case PresetOp::kOrderModification:
        return m_bDetailsShown ? SubmitModification() : FetchOrderForModify();
    case PresetOp::kOrderCancellation:
        return m_bDetailsShown ? SubmitCancellation() : FetchOrderForCancel();
    case PresetOp::kQuickCancellation:
        return SubmitQuickCancel();
    default:
        return 0;
    }
}

// Order entry, and the second step of a modification: validate the fields, then confirm or
// send. A modification keeps the request that fetched the order.
int COrderWindow::SubmitOrder(bool modification) {
    m_bAuctionInquiryPending = 0;
    SetStepState(Validating);
    LookUpAccount();
    OrderEntryRecord record{};
    BuildEntryRecord(record);
    if (modification) {
        record.operation = PresetOp::kOrderModification;
    } else {
        m_pRequest = std::make_unique<COrderRequest>();
    }
    if (!m_pRequest) return 1;

    // An auction order first asks the host for its auction's details, which fill the window; a
    // modification asks again at every Enter.
    if (BookIs(IDS_BOOK_AU) && (modification || m_nLastDetailsCode != kAuctionDetails)) {
        const QString number = FieldText(kAuctionNumber);
        if (!m_pRequest->CheckAuctionNumber(number)) {
            RejectWithRequestError();
            return 1;
        }
        const int side = FieldIs(kSide, IDS_SIDE_BUY) ? 1 : 2;
        m_pRequest->RequestAuctionInquiry(FieldText(kSymbol), number.toInt(), side);
        m_bAuctionInquiryPending = 1;
        return 1;
    }
    if (!m_pRequest->Validate(record)) {
        RejectWithRequestError();
        return 1;
    }
    // A client order: the check may put the client's participant into its field.
    if (record.accountKind != 1) {
        // A modification of a capital-market order takes that market's warning setting.
        const int id = InstrumentIdOf(kInstrument);
        const bool cash = modification && id >= 0 && id <= InstrumentIds::kLastCash;
        CheckClientAccount(gApp.m_OrderEntryModes[cash ? kMarketCM : kMarketCD].b);
        const QByteArray participant = FieldText(kParticipant).toLatin1();
        if (participant != ::FieldText(record.participant)) {
            SetFieldText(record.participant, participant);
            m_pRequest->CopyParticipant(&record);
            if (!m_pRequest->CheckParticipant(kOrderWindowStepsDerivativesMarket)) {
                RejectWithRequestError();
                return 1;
            }
        }
    }

    m_nStepState = AwaitingConfirm;
    DisableEntryFields();
    setFocus();
    if (gApp.m_bOrderConfirmation) {
        QString prompt;
        const int level = m_pRequest->GetConfirmPrompt(&prompt);
        if (level == ConfirmLevel::kConfirm || level == ConfirmLevel::kFreeze) {
            ShowStepStatus();
            m_bAuctionInquiryPending = 0;
            return 1;
        }
        // Sent at once; the last order's details stay as they were.
        SendRequest(false);
        return 1;
    }
    OnKeyDown(win::VK_CONTROL, 0);
    return 1;
}

int COrderWindow::SubmitNewOrder() {
    return SubmitOrder(false);
}

int COrderWindow::SubmitModification() {
    return SubmitOrder(true);
}

int COrderWindow::FetchOrderForModify() {
    return FetchOrder(true);
}

int COrderWindow::FetchOrderForCancel() {
    return FetchOrder(false);
}

int COrderWindow::FetchOrder(bool modification) {
    SetStepState(Validating);
    m_pRequest.reset();
    if (modification && !FieldIs(kMarketTag, IDS_MARKET_TAG_CM) &&
        !FieldIs(kMarketTag, IDS_MARKET_TAG_CD)) {
        SetLabelText(kStatusLine, QString());
        win::MessageBox(GetSafeHwnd(), QString::fromLatin1(kInvalidMarketText),
                        QStringLiteral("ZOVA-CDS"), win::MB_OK);
        return 0;
    }
    m_pRequest = std::make_unique<COrderRequest>();
    OrderEntryRecord record{};
    record.operation = modification ? PresetOp::kOrderModification : PresetOp::kOrderCancellation;
    SpreadDetailsRecord handOver{};
    const int result =
        m_pRequest->FetchOrderByNumber(FieldText(kOrderNumber).toLatin1(), &record, &handOver);
    switch (result) {
    case FetchResult::kFilled:
        m_nStepState = AwaitingConfirm;
        ShowStepStatus();
        EnableField(kMarketTag, false);
        EnableField(kOrderNumber, false);
        gHandler.PostDataMessage(this, Msg::OpenOrPreset,
                                 modification ? kModificationDetails : kCancellationDetails,
                                 &record, int(sizeof record));
        break;
    case FetchResult::kMultiLeg:
        // A spread, two-leg or three-leg order: the multi-leg window takes it over.
        gApp.m_bMultiLegEntryOpen = 0;
        m_nStepState = AwaitingConfirm;
        ShowStepStatus();
        EnableField(kMarketTag, false);
        EnableField(kOrderNumber, false);
        CloseView();
        gHandler.PostDataMessage(
            gApp.m_WindowKinds.Slot(kWndMultiLegOrder, 0).hWnd, Msg::OpenOrPreset,
            modification ? kMultiLegModificationDetails : kMultiLegCancellationDetails, &handOver,
            int(sizeof handOver));
        break;
    case FetchResult::kInquiryPosted:
        // The host's answer moves the window on; until it comes the fields take no key.
        break;
    default:
        if (FetchResult::Refuses(result, modification)) RejectWithRequestError();
        break;
    }
    return 1;
}

int COrderWindow::SubmitCancellation() {
    m_bAuctionInquiryPending = 0;
    // The order as fetched, from the local book or from the host.
    OrderEntryRecord record = m_pFetchedDetails ? *m_pFetchedDetails : OrderEntryRecord{};
    record.operation = PresetOp::kOrderCancellation;
    if (m_pRequest) m_pRequest->Validate(record);
    m_nStepState = AwaitingConfirm;
    setFocus();
    ShowStepStatus();
    if (!gApp.m_bOrderConfirmation) OnKeyDown(win::VK_CONTROL, 0);
    return 1;
}

int COrderWindow::SubmitQuickCancel() {
    m_bAuctionInquiryPending = 0;
    SetStepState(Validating);
    for (int i = 0; i < kEntryFields; ++i)
        SaveFieldEnabled(i);
    m_pRequest.reset();
    // Quick cancellation is a request of the currency-derivatives market; for any other market
    // there is no request to make.
    if (!m_pPreset || m_pPreset->market != kOrderWindowStepsDerivativesMarket) {
        m_nStepState = Rejected;
        ShowFieldError(QString::fromLatin1(kInvalidMarketText), -1);
        RestoreEntryFields();
        return 1;
    }
    m_pRequest = std::make_unique<COrderRequest>();
    if (!m_pRequest->CancelAllOrders(BuildQuickCancelCriteria(), kQuickCancelWindowKind)) {
        RejectWithRequestError();
        RestoreEntryFields();
    }
    return 1;
}

// --- the confirm step ---

void COrderWindow::SendRequest(bool keepPrevious) {
    if (!m_pRequest->Send()) {
        // The request did not leave (no link, no message block, or its number could not be
        // stored): the user is told which, and may send it again, rather than read "Order
        // Complete...".
        RestoreEntryFields();
        m_nStepState = Rejected;
        ShowFieldError(GetHostTransaction()->LastRequestNotStored()
                           ? QStringLiteral("Order not sent: the local database could not store "
                                            "it; %1.")
                                 .arg(StoreFailures::Cause())
                           : StringTable::LoadString(IDS_COMMUNICATIONS_FAILED),
                       -1);
        return;
    }
    // Read on the thread that sent it, before it sends another.
    m_SentRequest.Sent();
    SetStepState(Complete);
    if (keepPrevious) KeepPreviousOrderDetails();
    m_pRequest.reset();
}

void COrderWindow::ConfirmStep() {
    // The request leaves before the window can paint again: the lines are written once, for
    // the state the step ends in.
    m_nStepState = Sending;
    if (GetOperation() == PresetOp::kQuickCancellation) {
        m_pRequest->CancelAllOrders(BuildQuickCancelCriteria(), kQuickCancelWindowKind);
        SetStepState(Complete);
        return;
    }
    SendRequest(true);
}

void COrderWindow::LeaveConfirmStep() {
    RestoreEntryFields();
    FocusField(BookIs(IDS_BOOK_AU) ? kQuantity : kBookType);
    SetStepState(Editing);
    GetHostTransaction()->SetCancelCountSwitch(0);
}

void COrderWindow::KeepPreviousOrderDetails() {
    const int market =
        InstrumentIdOf(kInstrument) <= kLastCapitalInstrument ? kMarketCM : kMarketCD;
    PreviousOrderDetails& previous = GetOrderLauncher()->m_PreviousOrderDetails[market];
    if (FieldIs(kProClient, IDS_PROCLI_PRO)) previous.proClient = 1;
    if (FieldIs(kProClient, IDS_PROCLI_CLI)) previous.proClient = 2;
    SetFieldText(previous.account, FieldText(kAccount).toLatin1());
    SetFieldText(previous.participant, FieldText(kParticipant).toLatin1());
}

bool COrderWindow::event(QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return CMDIChildView::event(e);
}

void COrderWindow::keyPressEvent(QKeyEvent* e) {
    const win::KeyMessage key = win::TranslateKeyEvent(*e);
    if (key.message == win::WM_KEYDOWN && key.vk)
        OnKeyDown(int(key.vk), key.Flags());
    else
        QWidget::keyPressEvent(e);
}

void COrderWindow::OnKeyDown(int key, std::uint16_t flags) {
    if (key == win::VK_ESCAPE) {
        CloseView();
        return;
    }
    if (!m_pPreset || !m_pRequest) return;
    if (m_nStepState == AwaitingConfirm) {
        switch (OrderSteps::ConfirmStepKey(GetOperation(), key, flags, RightControlDown(),
                                           gApp.m_bOrderConfirmation != 0)) {
        case OrderSteps::ConfirmKey::Confirm:
            ConfirmStep();
            break;
        case OrderSteps::ConfirmKey::Leave:
            LeaveConfirmStep();
            break;
        case OrderSteps::ConfirmKey::Pass:
            break;
        case OrderSteps::ConfirmKey::End:
            return;
        }
    }
    if (m_nStepState == Validating || m_nStepState == Sending) return;
    if (GetOperation() == PresetOp::kOrderCancellation && m_bDetailsShown &&
        m_nStepState != Complete && key == win::VK_RETURN && flags == OrderSteps::kKeypadEnterFlags)
        SubmitCancellation();
}

OrderEntryRecord COrderWindow::BuildQuickCancelCriteria() const {
    constexpr qsizetype kAccountWidth = 10;
    constexpr qsizetype kBranchWidth = 4;
    constexpr qsizetype kUserWidth = 5;
    constexpr std::int16_t kTriggerStopLoss = 4;
    OrderEntryRecord r{};
    r.operation = std::int16_t(GetOperation());
    const auto text = [this](int field) { return FieldText(field).toLatin1(); };
    SetFieldText(r.instrument, text(kInstrument));
    SetFieldText(r.symbol, text(kSymbol));
    SetFieldText(r.series, text(kSeries));
    SetFieldText(r.expiry, text(kExpiry));
    SetFieldText(r.strike, text(kStrike));
    SetFieldText(r.optionType, text(kOptionType));
    r.bookType = BookTypeCodeOf(FieldText(kBookType));
    if (BookIs(IDS_BOOK_SL)) r.triggerKind = kTriggerStopLoss;
    SetFieldText(r.accountCriterion, text(kAccount).left(kAccountWidth));
    r.side = FieldIs(kSide, IDS_SIDE_BUY)    ? 1
             : FieldIs(kSide, IDS_SIDE_SELL) ? 2
             : FieldIs(kSide, IDS_SIDE_ALL)  ? 3
                                             : 0;
    r.accountKind = FieldIs(kProClient, IDS_PROCLI_PRO)   ? 1
                    : FieldIs(kProClient, IDS_PROCLI_CLI) ? 2
                    : FieldIs(kProClient, IDS_PROCLI_ALL) ? 4
                                                          : 0;
    SetFieldText(r.branchCriterion, text(kBranchId).left(kBranchWidth));
    SetFieldText(r.userCriterion, text(kUserId).left(kUserWidth));
    r.selection = r.openClose = r.carriedFlag = r.criteriaFlag = '0';
    return r;
}
