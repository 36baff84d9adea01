// The order window's keys: what a field's key, focus change or double click means before the
// base view moves the focus or runs the Enter step, and the two keypad commands that switch the
// price to a market order and clear the form.

#include "controls/ControlNotify.h"
#include "controls/GEdit.h"
#include "controls/GLabel.h"
#include "localdb/InstrumentRecords.h"
#include "localdb/LocalDB.h"
#include "localdb/MarketInfoRecords.h"
#include "localdb/SecurityRecords.h"
#include "orders/OrderRequest.h"
#include "orders/OrderSession.h"
#include "orders/OrderSteps.h"
#include "orders/OrderWindow.h"
#include "orders/PresetCodes.h"
#include "platform/win/Keys.h"
#include "platform/win/VirtualKeys.h"
#include "protocol/FieldText.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/MarketSession.h"
#include "shell/UserTypes.h"

namespace {

using StringTable::LoadString;

constexpr int kCmdToggleMarketPrice = 32810;
constexpr int kCmdClearForm = 32811;

// Compared for equality with the whole high word of a key's flags, so a VK_PRIOR that carries any
// other flag bit does not trigger the quick price.
constexpr std::uint16_t kPageUpFlags = 0x149;
constexpr int kPriceDigits = 7;
// The largest value seven decimal digits can hold. One unit of 1e-7 more is 10000000, a full 1,
// which StepPriceDecimals carries into the whole part.
constexpr std::int32_t kLargestDecimals = 9999999;
constexpr std::int32_t kOrderWindowKeysRateStep = 1000; // 0.0001 in units of 1e-7
constexpr std::int32_t kOrderWindowKeysLargestQuantity = 999999999;
// The largest 32-bit signed integer, 2147483647, read in units of 1e-7. A higher price would not
// fit a 32-bit price field.
constexpr double kOrderWindowKeysLargestPrice = 214.7483647;
constexpr int kMarketTextLimit = 6;
constexpr int kProClientErrorCode = 11;

constexpr char kOrderWindowKeysNoSeries[] = "XX";
constexpr char kOrderWindowKeysAuctionSeries[] = "GS";
const QString kPriceWholeZero = QStringLiteral("000");
const QString kPriceDecimalsZero = QStringLiteral("0000000");
const QString kOrderWindowKeysYieldText = QStringLiteral("YIELD");
const QString kOrderWindowKeysSymbolText = QStringLiteral("SYMBOL");
const QString kOrderWindowKeysFuturesText = QStringLiteral("FUTCUR");
const QString kOrderWindowKeysTreasuryBillFuture = QStringLiteral("FUTIRT");
const QString kQuotePriceMode = QStringLiteral("QP");

// The digits after the point of a price in units of 1e-7, with the symbol's decimals.
QString DecimalPartOf(double price, int decimals) {
    // The price comes in as a plain number, not as a count of 1e-7 units: 0.0025 with 4 decimals
    // becomes "0.0025" and gives "0025". QString::number writes a '.' in every locale, so the
    // search below can rely on it. With 0 decimals there is no point and the result is empty.
    const QString text = QString::number(price, 'f', decimals);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    return point < 0 ? QString() : text.mid(point + 1);
}

} // namespace

bool COrderWindow::OnCmdMsg(int id) {
    switch (id) {
    case kCmdToggleMarketPrice:
        OnToggleMarketPrice();
        return true;
    case kCmdClearForm:
        OnClearForm();
        return true;
    default:
        return CMDIChildView::OnCmdMsg(id);
    }
}

// --- the keypad commands ---

void COrderWindow::ShowMarketPrice() {
    // Six characters are enough for "MARKET"; the limit is set before the text goes in.
    LimitText(kPriceDecimals, kMarketTextLimit);
    SetText(kPriceDecimals, QString());
    SetText(kPriceDecimals, LoadString(IDS_PRICE_MARKET));
    ShowField(kPriceWhole, false);
    ShowLabel(kPricePoint, false);
    SetText(kYield, kOrderWindowKeysYieldText);
    // The flag has to change together with the text. While it is set, OnFieldNotify puts the
    // market text back after other keys and OnStepKey refuses to step the decimals.
    m_bMarketPrice = 1;
}

void COrderWindow::OnToggleMarketPrice() {
    // The treasury-bill price modes own the price of a regular-lot bill future.
    if (FieldText(kInstrument) == kOrderWindowKeysTreasuryBillFuture &&
        m_strPriceMode != kQuotePriceMode && BookIs(IDS_BOOK_RL))
        return;
    // The focus decides what the command does. From the whole part it can just go to market, since
    // that field is hidden while the market text shows; from the decimals it switches either way,
    // judged by the text; from elsewhere it does nothing.
    const QWidget* focus = focusWidget();
    if (focus == Field(kPriceWhole)) {
        ShowMarketPrice();
    } else if (focus == Field(kPriceDecimals)) {
        if (!FieldIs(kPriceDecimals, IDS_PRICE_MARKET)) {
            ShowMarketPrice();
        } else {
            SetText(kPriceDecimals, QString());
            SetText(kPriceWhole, kPriceWholeZero);
            SetText(kPriceDecimals, kPriceDecimalsZero);
            FitPriceDecimals();
            ShowField(kPriceWhole, true);
            ShowLabel(kPricePoint, true);
            SetText(kYield, kOrderWindowKeysYieldText);
            m_bMarketPrice = 0;
        }
    } else {
        return;
    }
    // Going to market has just hidden the whole part, which may have held the focus, so the focus
    // is put on the decimals, which stay visible in both states.
    FocusField(kPriceDecimals);
}

void COrderWindow::OnClearForm() {
    if (IsQuickCancel()) return;
    // A market order hides the whole part. Both price fields are shown before the loop, because
    // the loop skips hidden fields and would leave their old values in place.
    ShowField(kPriceWhole, true);
    ShowField(kPriceDecimals, true);
    if (focusWidget() == Field(kAuctionNumber)) FocusField(kBookType);
    ShowField(kYield, false);
    ShowField(kPriceMode, false);
    for (const int label : {kQuotePriceLabel, kYieldLabel, kValuationLabel})
        ShowLabel(label, false);

    // kMarketCD is preferred when it is logged on; otherwise the member id is taken from kMarketCM
    // without asking whether that market is logged on.
    const int market = OrderSession::IsLoggedOn(kMarketCD) ? kMarketCD : kMarketCM;
    const QString member = QString::fromLatin1(OrderSession::MemberId(market));
    for (int field = kBookType; field <= kRemarks; ++field) {
        // Visibility is tested as each field's turn comes, so what the book type case shows or
        // hides counts for the fields after it. isVisibleTo(this) ignores whether the window
        // itself is on screen.
        if (!Field(field)->isVisibleTo(this)) continue;
        switch (field) {
        // The loop starts here because the rest depends on it: the book is set first, then the
        // instrument list is filled, then "FUTCUR" is picked from it, and the fields and lists for
        // futures follow.
        case kBookType:
            SelectId(kBookType, IDS_BOOK_RL);
            SetupRegularLot(kBookType);
            FillInstrumentList(kInstrument);
            // kRemarks is the loop's last field, so hiding it here takes effect before the loop
            // tests it.
            if (OrderSession::IsLoggedOn(kMarketCD)) ShowField(kRemarks, false);
            Select(kInstrument, kOrderWindowKeysFuturesText);
            ShowFuturesFields(kInstrument);
            FillOpenCloseList(kOpenClose);
            FillColList(kOrderType);
            FillDurationList(kDuration);
            break;
        case kSymbol:
            Show(kSymbol, kOrderWindowKeysSymbolText);
            break;
        case kQuantity:
            Show(kQuantity, LoadString(IDS_QUANTITY_PLACEHOLDER));
            break;
        case kPriceDecimals:
            SetText(kPriceDecimals, kPriceDecimalsZero);
            ShowLabel(kPricePoint, true);
            m_bMarketPrice = 0;
            break;
        case kPriceWhole:
            Show(kPriceWhole, kPriceWholeZero);
            break;
        case kProClient:
            SelectId(kProClient, IDS_PROCLI_PRO);
            EnableField(kProClient, true);
            break;
        case kAccount:
        // The form goes back to a pro order, so both fields carry the member's own id and are
        // locked against typing.
        case kParticipant:
            ShowDisabled(field, member);
            break;
        case kRemarks:
            SetText(kRemarks, LoadString(IDS_REMARKS_PLACEHOLDER));
            break;
        default:
            break;
        }
    }
}

// --- the field keys ---

win::LRESULT COrderWindow::OnFieldNotify(win::WPARAM wParam, win::LPARAM lParam) {
    // wParam is the field's index and lParam points to the notification. Focus changes are settled
    // first; a key or click then clears the old error, is translated, passes the step gate and
    // reaches the switch. A return of 0 before the switch means the base view does not see the
    // message.
    const auto* in = reinterpret_cast<const ctrl::NMGEDIT*>(lParam);
    if (!in) return 0;
    const int field = int(wParam);
    if (in->code == ctrl::kNotifyKillFocus && (field == kPriceDecimals || field == kPriceWhole)) {
        OnPriceFocusLost();
        return 0;
    }
    // Gaining the focus returns before the error line is cleared, so a message is not wiped just
    // because a field receives the focus.
    if (in->code == ctrl::kNotifyFocus) {
        if (field == kParticipant)
            LookUpAccount();
        else if (field == kPriceDecimals || field == kTriggerDecimals)
            FitPriceDecimals();
        return 0;
    }
    // An error stays up until the next key or click, then gives way to the status of the current
    // step. If no error is showing, the status is left as it is.
    if (const CGLabel* error = GetLabel(kErrorLine);
        error && !error->isHidden() && !error->text().isEmpty()) {
        SetLabelText(kErrorLine, QString());
        ShowLabel(kErrorLine, false);
        ShowStepStatus();
    }

    // The main keyboard's Enter moves on like Tab; a double click is the keypad's Enter.
    ctrl::NMGEDIT nm = *in;
    // The changes go into a local copy, so the sender's notification stays as it was. The flags
    // are built like those of a real key, with a repeat count of 1 in the low word and the keypad
    // Enter's flags in the high word.
    if (nm.code == ctrl::kNotifyDoubleClick) {
        nm.code = win::VK_RETURN;
        nm.flags = std::uint32_t(win::MAKELONG(1, OrderSteps::kKeypadEnterFlags));
    } else if (win::HIWORD(nm.flags) == OrderSteps::kMainEnterFlags) {
        nm.code = win::VK_TAB;
    }
    // Points at the local copy, so handlers see the translated key. The pointer is valid only
    // until this method returns and must not be stored.
    const auto notify = reinterpret_cast<win::LPARAM>(&nm);
    if (nm.code == win::VK_PRIOR && win::HIWORD(nm.flags) == kPageUpFlags) OnQuickPriceKey(field);

    // Codes from kNotifyDoubleClick upwards are not keys and skip the gate. A double click does
    // pass through it, because it has already become VK_RETURN.
    if (nm.code < ctrl::kNotifyDoubleClick) {
        // The gate weighs the key against the operation, the current step and the last details
        // code. GetKeyState is negative while a key is down, so the last argument tells whether
        // the right Ctrl key is held.
        switch (OrderSteps::GateFieldKey(GetOperation(), m_nStepState, m_nLastDetailsCode,
                                         int(nm.code), win::GetKeyState(win::VK_RCONTROL) < 0)) {
        case OrderSteps::FieldKey::Drop:
            return 0;
        case OrderSteps::FieldKey::EditThenHandle:
            // The step changes before the key is handled, so the code below and the base view
            // already see the new state.
            SetStepState(Editing);
            break;
        case OrderSteps::FieldKey::ReadyThenHandle:
            SetStepState(Ready);
            break;
        case OrderSteps::FieldKey::Confirm:
            // The key is used up even when no request is waiting, so a confirm key cannot fall
            // through and act as an ordinary one.
            if (m_pRequest) ConfirmStep();
            return 0;
        case OrderSteps::FieldKey::Handle:
            break;
        }
    }
    // Indexes past the fields belong to other controls and must leave here, before the code below
    // uses the index as a field.
    if (field >= kFieldCount) return CMDIChildView::OnNotify(wParam, notify);
    // Quick cancel needs a preset, as its market decides which user type applies. A corporate
    // manager can edit both ids, a branch manager just the user id.
    if (IsQuickCancel()) {
        const short userType = OrderSession::UserType(GetPreset()->market);
        if (userType == kUserCorpMgr) EnableField(kBranchId, true);
        if (userType == kUserCorpMgr || userType == kUserBrMgr) EnableField(kUserId, true);
    }
    for (int i = 0; i < kLabelCount; ++i)
        if (focusWidget() == GetLabel(i)) return 0;

    switch (nm.code) {
    case win::VK_TAB:
        return OnTabKey(field, wParam, notify);
    case win::VK_UP:
    case win::VK_DOWN:
        // OnStepKey returns false for a field it does not step, and Up or Down then goes on to the
        // base view.
        if (OnStepKey(field, nm.code == win::VK_UP)) return 0;
        break;
    case win::VK_DECIMAL:
        // Lets a price be typed in one go on the keypad: for 74.25, the 74 goes into the whole
        // part, the point moves the focus and the 25 lands in the decimals.
        if (field == kPriceWhole) FocusField(kPriceDecimals);
        break;
    case ctrl::kNotifyLabelClick:
        // While a request is being checked, confirmed or sent, a click on a label does nothing.
        // Otherwise the edit that has the focus keeps it, with its text selected.
        if (m_nStepState == Validating || m_nStepState == AwaitingConfirm ||
            m_nStepState == Sending)
            return 0;
        if (auto* focused = qobject_cast<CGEdit*>(focusWidget())) {
            focused->selectAll();
            focused->setFocus(Qt::MouseFocusReason);
        }
        break;
    default:
        // "MARKET" stays in the price while the order is a market order.
        if (field == kPriceDecimals && m_bMarketPrice && nm.code != win::VK_RETURN &&
            nm.code != win::VK_ESCAPE && nm.code != win::VK_DIVIDE && nm.code != win::VK_PRIOR) {
            // A typed character may already have changed the text, so it is written again and the
            // key stops here. Tab, Up, Down and the keypad's point have their own cases above and
            // do not reach this test.
            SetText(kPriceDecimals, LoadString(IDS_PRICE_MARKET));
            return 0;
        }
        break;
    }
    return CMDIChildView::OnNotify(wParam, notify);
}

// True while an auction order still lacks its auction's details and no inquiry for them is
// pending. OnTabKey then lets Tab go back and forth between the book type and the auction number.
bool COrderWindow::AuctionEntryBeforeDetails() const {
    return IsAuctionBook() && !m_bAuctionInquiryPending && m_nLastDetailsCode != kAuctionDetails &&
           !IsQuickCancel();
}

// --- Tab ---

win::LRESULT COrderWindow::OnTabKey(int field, win::WPARAM wParam, win::LPARAM notify) {
    // A field left empty gets its default before the focus moves. The decimals get as many zeros
    // as the symbol calls for, so this depends on the symbol field.
    if (FieldText(field).isEmpty()) {
        if (field == kPriceWhole)
            SetText(field, LoadString(IDS_PRICE_WHOLE_ZERO));
        else if (field == kPriceDecimals || field == kTriggerDecimals)
            SetText(field,
                    QString::fromLatin1(gHandler.GetDecimalZeros(FieldText(kSymbol).toLatin1())));
        else
            ResetField(field);
    }
    if (AuctionEntryBeforeDetails() && (field == kBookType || field == kAuctionNumber)) {
        FocusField(field == kBookType ? kAuctionNumber : kBookType);
        return 1;
    }
    const bool back = win::GetKeyState(win::VK_SHIFT) < 0;
    if (field == kAccount && !IsQuickCancel()) {
        // With the placeholder still in place, the error is shown and Tab ends here without moving
        // on. The direction chooses the field code that goes with the message.
        if (FieldIs(kAccount, IDS_ACCOUNT_PLACEHOLDER)) {
            ShowFieldError(LoadString(IDS_ORDER_ACCOUNT_MISSING),
                           back ? kProClientErrorCode : ErrorFieldCode::kParticipant);
            return 1;
        }
        CheckClientAccount(0);
    }
    // The base view moves the focus first and the target below then overrides it. In the other
    // order the base view's move would undo the target. A target of -1 keeps the base view's
    // choice.
    CMDIChildView::OnNotify(wParam, notify);
    const int target =
        IsQuickCancel() ? QuickCancelTabTarget(field, back) : EntryTabTarget(field, back);
    // The target functions may name a field that is hidden at the moment, such as kTriggerWhole
    // after the duration. The base view's move then stands.
    if (target >= 0 && Field(target)->isVisibleTo(this)) FocusField(target);
    return 1;
}

// Stricter than being shown: the input must also be enabled. An input that does not exist counts
// as not usable, so callers need no null check of their own.
bool COrderWindow::Usable(int input) const {
    const QWidget* w = GetInput(input);
    return w && w->isEnabled() && w->isVisibleTo(this);
}

// Gives the field Tab should reach in order entry, modification or cancellation, or -1 to keep the
// base view's move. It lists just the places where the order departs from the base view's, so a
// new field needs a case only if it does too.
int COrderWindow::EntryTabTarget(int field, bool back) const {
    const bool op = GetOperation() == PresetOp::kOrderEntry ||
                    GetOperation() == PresetOp::kOrderModification ||
                    GetOperation() == PresetOp::kOrderCancellation;
    if (!op) return -1;
    const auto shown = [this](int f) { return Field(f)->isVisibleTo(this); };
    // The whole part comes first unless the setting says otherwise or the market text is showing,
    // in which case the whole part is hidden.
    const bool wholeFirst = !gApp.m_bOrderPriceFocus && !FieldIs(kPriceDecimals, IDS_PRICE_MARKET);
    const bool pro = FieldIs(kProClient, IDS_PROCLI_PRO);
    // The form's last stop, where Shift+Tab goes from its first field: the remarks if shown, else
    // the pro/client choice for a pro order, or the participant for a client order.
    const int sideBack = shown(kRemarks) ? kRemarks : pro ? kProClient : kParticipant;
    switch (field) {
    case kSide:
        return back ? sideBack : -1;
    case kBookType:
        return back ? (Usable(kSide) ? kSide : sideBack) : -1;
    case kQuantity:
        return back ? -1 : shown(kPriceMode) ? kPriceMode : wholeFirst ? kPriceWhole : -1;
    case kPriceMode:
        return !back && wholeFirst ? kPriceWhole : -1;
    case kPriceDecimals:
        // Shift+Tab takes the nearest earlier field that is shown. For a market order the whole
        // part is hidden, so it goes to the price mode or, if that is hidden too, to the quantity.
        return !back                ? kDuration
               : shown(kPriceWhole) ? kPriceWhole
               : shown(kPriceMode)  ? kPriceMode
                                    : kQuantity;
    case kPriceWhole:
        return !back ? kPriceDecimals : shown(kPriceMode) ? kPriceMode : kQuantity;
    case kDuration:
        return back ? kPriceDecimals : !gApp.m_bOrderPriceFocus ? kTriggerWhole : -1;
    case kTriggerDecimals:
        return back ? kTriggerWhole : kSpecialTerms;
    case kTriggerWhole:
        return back ? kDuration : kTriggerDecimals;
    case kSpecialTerms:
        return back ? kTriggerDecimals : -1;
    case kProClient:
        if (back || !IsAuctionBook()) return -1;
        // In the auction book a pro order skips the account and participant and goes to the order
        // type, or to the quantity if the order type cannot be used.
        return !pro ? kAccount : Usable(kOrderType) ? kOrderType : kQuantity;
    case kParticipant:
        if (back || !IsAuctionBook()) return -1;
        return Usable(kOrderType) ? kOrderType : kQuantity;
    case kRemarks:
        // Closes the ring: Tab from the last field starts again at the side, or at the book type
        // when the side cannot be used.
        return back ? -1 : Usable(kSide) ? kSide : kBookType;
    case kMarketTag:
        return back ? kOrderNumber : -1;
    case kOrderNumber:
        return Usable(kMarketTag) ? kMarketTag : kOrderNumber;
    default:
        return -1;
    }
}

// The quick cancel form's own ring: side, market tag, book type, branch, user, pro/client,
// account, instrument, then the contract fields and back to the side. Inputs that are disabled or
// hidden are mostly passed over, and -1 again keeps the base view's move.
int COrderWindow::QuickCancelTabTarget(int field, bool back) const {
    const bool auction = IsAuctionBook();
    switch (field) {
    case kSide:
        if (!back)
            return Usable(kMarketTag) ? kMarketTag : Usable(kBookType) ? kBookType : kProClient;
        if (auction) return kSymbol;
        // Going back from the side, the contract fields are tried from last to first. If the
        // option type and strike cannot be used but the expiry can, the focus lands on the expiry.
        for (const int f : {kOptionType, kStrike, kExpiry, kSeries, kSymbol})
            if (Usable(f)) return f;
        return -1;
    case kBookType:
        if (!back) return Usable(kBranchId) ? kBranchId : Usable(kUserId) ? kUserId : kProClient;
        return Usable(kMarketTag) ? kMarketTag : kSide;
    case kInstrument:
        return back ? (Usable(kAccount) ? kAccount : kProClient) : -1;
    case kSymbol:
        return !back && auction ? kSide : -1;
    case kSeries:
    case kOptionType:
        return back ? -1 : kSide;
    case kExpiry:
        // Without a usable strike the expiry is the last contract field, so Tab goes on to the
        // side; with one, the base view moves on.
        return !back && !Usable(kStrike) ? kSide : -1;
    case kProClient:
        if (!back) return Usable(kAccount) ? kAccount : Usable(kInstrument) ? kInstrument : kSymbol;
        return Usable(kUserId) ? kUserId : Usable(kBranchId) ? kBranchId : kBookType;
    case kAccount:
        return back ? -1 : Usable(kInstrument) ? kInstrument : kSymbol;
    case kMarketTag:
        return back ? kSide : kBookType;
    case kBranchId:
        return back ? kBookType : -1;
    case kUserId:
        return back ? (Usable(kBranchId) ? kBranchId : kBookType) : kProClient;
    default:
        return -1;
    }
}

// --- the contract the price and quantity keys read ---

bool COrderWindow::ReadFieldContract(ContractRecord* out, const QString& cashSeries) const {
    // Builds a lookup key from what the fields say now. The result is true only if the database
    // returned a record, so callers must not read out after false. True also means that gLocalDB
    // is set, which OnQuickPriceKey relies on.
    if (!gLocalDB) return false;
    ContractKey key{};
    SetFieldText(key.instrumentName, FieldText(kInstrument).toLatin1());
    SetFieldText(key.symbol, FieldText(kSymbol).toLatin1());
    // A strike of -1 and an option type of "XX" mark a contract that has neither; just the option
    // branch below replaces them.
    key.strikePrice = -1;
    SetFieldText(key.optionType, kOrderWindowKeysNoSeries);
    const int id = InstrumentIdOf(kInstrument);
    // The instrument ids are ordered: cash up to kLastCash, then futures up to kLastFutures, then
    // options. cashSeries is used for cash alone.
    if (id > InstrumentIds::kLastCash) {
        if (IsAuctionBook()) {
            SetFieldText(key.series, kOrderWindowKeysAuctionSeries);
            key.expiryDate = -1;
        } else {
            SetFieldText(key.series, kOrderWindowKeysNoSeries);
            key.expiryDate =
                std::int32_t(gHandler.ParseExpiryDate(FieldText(kExpiry).toLatin1().constData()));
        }
        if (id > InstrumentIds::kLastFutures) {
            QByteArray strike = FieldText(kStrike).toLatin1();
            // The conversion rewrites the strike text in place as a whole number. If it fails, the
            // key keeps a strike of -1.
            if (gHandler.ToImpliedDecimalText(strike))
                key.strikePrice = std::int32_t(strike.toLongLong());
            SetFieldText(key.optionType, FieldText(kOptionType).toLatin1());
        }
    } else {
        SetFieldText(key.series, cashSeries.toLatin1());
        key.expiryDate = -1;
    }
    return gLocalDB->GetSecRecordByDescriptor(key, out, kMarketCD) == 0;
}

// --- Page Up: a price protected against the market ---

void COrderWindow::OnQuickPriceKey(int field) {
    if (field != kPriceDecimals && field != kPriceWhole) return;
    const int id = InstrumentIdOf(kInstrument);
    ContractRecord contract{};
    if (id > InstrumentIds::kLastCash) {
        if (!ReadFieldContract(&contract, QString())) return;
        MktInfoRecord info{};
        // The face value is the starting point until a market record with a last traded price
        // other than 0 replaces it.
        std::int32_t base = contract.faceValue;
        if (gLocalDB->GetMktInfoRecord(contract.token, BookTypeCodeOf(FieldText(kBookType)),
                                       &info) == 0 &&
            info.lastTradedPrice != 0)
            base = info.lastTradedPrice;
        const double price =
            COrderRequest::ComputeProtectedPrice(base, contract.tickSize, FieldText(kSide));
        // A price of 0 or one above the limit leaves the form untouched, the duration included.
        if (price > kOrderWindowKeysLargestPrice || price == 0) return;
        const QByteArray symbol = FieldText(kSymbol).toLatin1();
        const QByteArray text = QByteArray::number(price, 'f', gHandler.GetSymbolDecimals(symbol));
        QByteArray whole;
        QByteArray decimals;
        gHandler.SplitAtDecimalPoint(text.constData(), whole, decimals);
        // The order may have been a market order with the whole part hidden, so the fields are
        // shown again and the flag is cleared along with the new text.
        ShowField(kPriceWhole, true);
        ShowLabel(kPricePoint, true);
        SetText(kPriceWhole, QString::fromLatin1(whole));
        SetText(kPriceDecimals, QString::fromLatin1(decimals));
        FocusField(kPriceDecimals);
        m_bMarketPrice = 0;
    } else if (id > 0 && field == kPriceWhole) {
        // A cash contract takes the market price unless the market knows it.
        MktInfoRecord info{};
        // The order of the tests matters: the token is read only after the contract was found, and
        // a failed lookup also leads to the market text.
        if (!ReadFieldContract(&contract, FieldText(kSeries)) ||
            gLocalDB->GetMktInfoRecord(contract.token, BookTypeCodeOf(FieldText(kBookType)),
                                       &info) != 0)
            SetText(kPriceWhole, LoadString(IDS_PRICE_MARKET));
    } else {
        return;
    }
    // Reached for a derivative once its price is set, and for cash from the whole part whether or
    // not the text changed.
    SelectId(kDuration, IDS_DURATION_IOC);
    OnOtherDuration();
}

// --- Up and Down ---

bool COrderWindow::OnStepKey(int field, bool up) {
    // Returns true when the key is used up, even if a limit kept the value as it was, and false to
    // let the base view have it.
    switch (field) {
    case kPriceDecimals:
        if (m_bMarketPrice) return false;
        StepPriceDecimals(up);
        return true;
    case kQuantity: {
        if (!GetPreset() || GetPreset()->market != kMarketCD) return false;
        ContractRecord contract{};
        if (ReadFieldContract(&contract, QString::fromLatin1(kOrderWindowKeysAuctionSeries))) {
            // Steps by one regular lot. Text that is not a number reads as 0, so Up then gives one
            // lot. The 64-bit sum cannot overflow near the cap, and a result past the cap or not
            // above 0 is dropped: with a lot of 1, Down from 1 stays at 1.
            const qint64 quantity =
                FieldText(kQuantity).toLongLong() + (up ? 1 : -1) * qint64(contract.regularLot);
            if (up ? quantity <= kOrderWindowKeysLargestQuantity : quantity > 0)
                SetText(kQuantity, QString::number(quantity));
        }
        FocusField(kQuantity);
        return true;
    }
    case kPriceWhole: {
        const int whole = FieldText(kPriceWhole).toInt();
        // The whole part does not go below 0, yet the key still counts as handled.
        if (!up && whole == 0) return true;
        SetText(kPriceWhole, QString::number(whole + (up ? 1 : -1)));
        FocusField(kPriceWhole);
        return true;
    }
    default:
        return false;
    }
}

void COrderWindow::StepPriceDecimals(bool up) {
    // The text holds digits after the point, so zeros are added on the right to reach units of
    // 1e-7: "0025" becomes "0025000", or 25000. Without them, "0025" would read as 25.
    const std::int32_t f =
        FieldText(kPriceDecimals).leftJustified(kPriceDigits, QLatin1Char('0'), true).toInt();
    ContractRecord contract{};
    const QString series =
        GetPreset() ? QString::fromLatin1(::FieldText(GetPreset()->series)) : QString();
    if (!ReadFieldContract(&contract, series)) {
        FocusField(kPriceDecimals);
        return;
    }
    const std::int32_t tick = contract.tickSize;
    // The step stays 0 when the price is not on a tick, so the price keeps its value and is just
    // written again. With a tick of 25000, "0025" (25000) can step but "0030" (30000) cannot.
    // Testing tick > 0 first prevents a division by zero.
    std::int32_t step = 0;
    if (::FieldText(contract.instrumentName) == kOrderWindowKeysTreasuryBillFuture.toLatin1() &&
        BookIs(IDS_BOOK_RL) && FieldText(kPriceMode) != kQuotePriceMode)
        step = kOrderWindowKeysRateStep;
    else if (tick > 0 && f % tick == 0)
        step = tick;
    const int decimals = gHandler.GetSymbolDecimals(FieldText(kSymbol).toLatin1());
    const std::int32_t next = up ? f + step : f - step;
    const int whole = FieldText(kPriceWhole).toInt();
    // Carries into the whole part. With a tick of 25000, 74 and "9975" step up to 9975000 + 25000
    // = 10000000, which shows as 75 and "0000" with 4 decimals.
    if (next > kLargestDecimals) {
        SetText(kPriceDecimals, DecimalPartOf(0, decimals));
        SetText(kPriceWhole, QString::number(whole + 1));
    } else if (next >= 0) {
        SetText(kPriceDecimals, DecimalPartOf(next * 1e-7, decimals));
    } else if (whole != 0) {
        SetText(kPriceDecimals, DecimalPartOf(1 - tick * 1e-7, decimals));
        SetText(kPriceWhole, QString::number(whole - 1));
    }
    FocusField(kPriceDecimals);
}
