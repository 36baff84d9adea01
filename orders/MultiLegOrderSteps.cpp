// The multi-leg order window's Enter step, which fills the entry record and runs the leg checks
// of the request object, and the confirm, which has the request object send the record.

#include "controls/GButton.h"
#include "controls/GEdit.h"
#include "orders/MultiLegOrderWindow.h"
#include "orders/OrderRequest.h"
#include "orders/PresetCodes.h"
#include "platform/win/Keys.h"
#include "platform/win/VirtualKeys.h"
#include "platform/win/WinMessages.h"
#include "protocol/FieldText.h"
#include "protocol/TransCodes.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "services/GlobalHandler.h"
#include "shell/AppData.h"
#include "shell/UserTypes.h"

#include <QKeyEvent>

#include <algorithm>

namespace {

constexpr std::int16_t kLegWord = 99;
constexpr int kMultiLegOrderStepsStrikeDecimals = 7; // a strike in units of 1e-7
constexpr int kQuantityError = 8;
// Nine digits at most, so the largest quantity, 999999999, still fits a 32-bit int when the text
// is converted.
constexpr int kQuantityDigits = 9;
constexpr int kDebarredError = 12;
// ErrorFocusInput maps 72 to the quantity input, so the dealer lands there after sending an
// unchanged modification.
constexpr int kUnchanged = 72;
// The error numbers of a treasury-bill leg's price that does not convert.
constexpr int kLeg1PriceError = 10;
// ErrorFocusInput maps 10, 43 and 44 to the price inputs of legs 1, 2 and 3, so these numbers must
// stay in step with kErrorFocus.
constexpr int kLeg2PriceError = 43;
constexpr int kLeg3PriceError = 44;

// The leg inputs: side, open/close, instrument (then symbol, series, expiry, strike, option
// type, quantity at +1 to +6) and price.
struct LegInputs {
    int side;
    int openClose;
    int instrument;
    int price;
};
// The row number is the leg's index in SpreadDetailsRecord::legs. Leg 1 uses the inputs of the
// order window, whose price does not follow its quantity, hence the separate price column.
constexpr LegInputs kMultiLegOrderStepsLegs[] = {
    {COrderWindow::kSide, COrderWindow::kOpenClose, COrderWindow::kInstrument,
     COrderWindow::kPriceWhole},
    {CMultiLegOrderWindow::kLeg2Side, CMultiLegOrderWindow::kLeg2OpenClose,
     CMultiLegOrderWindow::kLeg2Instrument, CMultiLegOrderWindow::kLeg2Price},
    {CMultiLegOrderWindow::kLeg3Side, CMultiLegOrderWindow::kLeg3OpenClose,
     CMultiLegOrderWindow::kLeg3Instrument, CMultiLegOrderWindow::kLeg3Price},
};

ContractKey LegKey(const SpreadDetailsLeg& leg) {
    ContractKey key{};
    CopyFieldText(key.instrumentName, leg.instrument);
    CopyFieldText(key.symbol, leg.symbol);
    key.expiryDate = leg.expiry;
    key.strikePrice = leg.strike;
    CopyFieldText(key.optionType, leg.optionType);
    return key;
}

} // namespace

// Reads the whole record off the screen without checking it; Submit does that afterwards. All
// three legs are read even when fewer are in use: a leg blanked by ClearLeg gives quantity 0, side
// 0, strike -1 and option type "XX".
SpreadDetailsRecord CMultiLegOrderWindow::BuildEntryRecord() const {
    SpreadDetailsRecord r{};
    const int type = CurrentOrderType();
    r.kind = type < 0 ? kBuySpread : type;
    r.noCheck = GetOperation() == PresetOp::kMultiLegModification   ? SpreadOperation::kModification
                : GetOperation() == PresetOp::kMultiLegCancellation ? SpreadOperation::kCancellation
                                                                    : SpreadOperation::kNew;
    r.allOrNone = ButtonChecked(kAllOrNoneButton) ? 1 : 0;
    r.carriedWord = ButtonChecked(kImmediateButton) ? 1 : 0;
    r.col = ButtonChecked(kColButton) ? 1 : 0;
    r.proClient = FieldText(kProClient) == QLatin1String("CLI") ? 1 : 0;
    SetFieldText(r.account, FieldText(kAccount).left(10).toLatin1());
    SetFieldText(r.participant, FieldText(kParticipant).left(12).toLatin1());
    // Trimmed before it is cut, so that leading spaces do not use up part of the 24 characters.
    SetFieldText(r.remarks, FieldText(kRemarks).trimmed().left(24).toLatin1());
    // A modification or cancellation names the fetched order and echoes what the host keeps.
    if (m_pFetched) {
        r.orderNumber = m_pFetched->orderNumber;
        std::copy(std::begin(m_pFetched->carried), std::end(m_pFetched->carried), r.carried);
        r.yesNo = m_pFetched->yesNo;
    }
    for (int i = 0; i < 3; ++i) {
        const LegInputs& in = kMultiLegOrderStepsLegs[i];
        SpreadDetailsLeg& leg = r.legs[i];
        SetFieldText(leg.price, FieldText(in.price).left(12).toLatin1());
        // A placeholder such as "ORD QTY" converts to 0. Submit tests the text of leg 1's quantity
        // separately.
        leg.remaining = FieldText(in.instrument + 6).left(kQuantityDigits).toInt();
        SetFieldText(leg.instrument, FieldText(in.instrument).left(6).toLatin1());
        const QString option = FieldText(in.instrument + 5).left(2);
        SetFieldText(leg.optionType, option.isEmpty() ? QByteArray("XX") : option.toLatin1());
        SetFieldText(leg.symbol, FieldText(in.instrument + 1).left(10).toLatin1());
        leg.level = kLegWord;
        leg.expiry = std::int32_t(
            gHandler.ParseExpiryDate(FieldText(in.instrument + 3).toLatin1().constData()));
        // The strike is counted in units of 1e-7, so "82.5" becomes 825000000; the placeholder
        // "STRIKE" becomes -1.
        const QString strike = FieldText(in.instrument + 4);
        // No strike, or one that is no number, names no option.
        leg.strike =
            gHandler.TextToUnits(strike.toLatin1(), kMultiLegOrderStepsStrikeDecimals).value_or(-1);
        const QString side = FieldText(in.side);
        leg.side = side == QLatin1String("BUY") ? 1 : side == QLatin1String("SELL") ? 2 : 0;
        const QString openClose = FieldText(in.openClose);
        leg.openClose = openClose.isEmpty() ? '\0' : char(openClose.at(0).toLatin1());
        leg.cover = 'U';
    }
    return r;
}

void CMultiLegOrderWindow::ShowRequestError(int code) {
    QString text;
    int field = -1;
    if (m_pLegRequest) m_pLegRequest->GetErrorText(&text, &field);
    // State 2 means an error is on display. It is set directly because ShowError below draws the
    // line itself; SetEntryState would first run ShowStatusLine, which has no caption for state 2.
    m_nEntryState = 2;
    ShowError(text, code);
}

// Records which inputs are open, then locks them while the order waits to be confirmed. The flags
// describe the moment of the call: called on inputs already locked, it would record them as locked
// and UnlockInputs would leave them so.
void CMultiLegOrderWindow::LockInputs() {
    for (int i = 0; i < kInputSlots; ++i)
        if (QWidget* w = GetInput(i)) {
            m_SavedInputEnabled[i] = w->isEnabled() ? 1 : 0;
            if (i <= kRemarks || (i >= kLeg2Side && i <= kColButton)) w->setEnabled(false);
        }
    // With the focus on the window instead of an input, the next keys go to keyPressEvent and from
    // there to OnWindowKey.
    setFocus();
}

void CMultiLegOrderWindow::UnlockInputs() {
    for (int i = 0; i <= kColButton; ++i)
        if (QWidget* w = GetInput(i)) w->setEnabled(m_SavedInputEnabled[i] != 0);
}

// Runs the checks in order and stops at the first that fails, returning 0. A result of 1 means the
// checks passed and the inputs are locked, not that the order was sent; after a failed send
// m_bSendFailed tells the difference.
int CMultiLegOrderWindow::Submit() {
    m_bSendFailed = 0;
    SetEntryState(1);
    for (int i = 0; i < kInputSlots; ++i)
        if (const QWidget* w = GetInput(i)) m_SavedInputEnabled[i] = w->isEnabled() ? 1 : 0;
    m_Entry = BuildEntryRecord();
    m_pLegRequest = std::make_unique<COrderRequest>();
    COrderRequest& request = *m_pLegRequest;
    const int type = CurrentOrderType();
    const bool cancellation = GetOperation() == PresetOp::kMultiLegCancellation;

    if (GetOperation() == PresetOp::kMultiLegModification && m_pFetched &&
        request.IsSpreadUnchanged(*m_pFetched, m_Entry)) {
        ShowRequestError(kUnchanged);
        return 0;
    }
    const bool legPrices = type == kTwoLeg || type == kThreeLeg;
    // Only two-leg and three-leg orders have a price per leg. Each leg's price is converted just
    // before the check that uses it, so an error on leg 1 is reported before one on leg 2.
    if (legPrices && !ConvertLegForEntry(0, kLeg1PriceError)) return 0;
    if (const int code = request.ValidateSpreadLegs(&m_Entry)) {
        ShowRequestError(code);
        return 0;
    }
    const QString quantity = FieldText(kQuantity);
    // An empty text, more than nine characters or any non-digit fails. The placeholder "ORD QTY"
    // passes the length test with its seven characters and fails on its letters.
    bool digits = !quantity.isEmpty() && quantity.size() <= kQuantityDigits;
    for (const QChar c : quantity)
        digits = digits && c.isDigit();
    if (!digits) {
        m_nEntryState = 2;
        ShowError(QStringLiteral("Quantity Entered is Invalid"), kQuantityError);
        return 0;
    }
    if (FieldText(kProClient) == QLatin1String("CLI")) {
        // A cancellation skips the debarred-account check and the client lookup.
        if (!cancellation) {
            if (COrderRequest::IsAccountDebarred(::FieldText(m_Entry.account))) {
                m_nEntryState = 2;
                ShowError(StringTable::LoadString(IDS_ORDER_ACCOUNT_DEBARRED), kDebarredError);
                return 0;
            }
            // May put the client master's participant of the account into its input.
            CheckClientAccount(gApp.m_OrderEntryModes[kMarketCD].b);
        }
        // Read again from the screen because the client check can change the input after m_Entry
        // was built.
        SetFieldText(m_Entry.participant, FieldText(kParticipant).left(12).toLatin1());
    }
    if (legPrices && !ConvertLegForEntry(1, kLeg2PriceError)) return 0;
    if (const int code = request.ValidateSecondLegPrice(&m_Entry)) {
        ShowRequestError(code);
        return 0;
    }
    if (type == kBuySpread || type == kSellSpread) {
        if (ButtonChecked(kImmediateButton)) {
            // The error number follows the leg: kContractMissing for leg 1 and the next number for
            // leg 2.
            for (int leg = 1; leg <= 2; ++leg)
                if (request.CheckLegNormalMarket(LegKey(m_Entry.legs[leg - 1]), leg)) {
                    ShowRequestError(SpreadCode::kContractMissing + leg - 1);
                    return 0;
                }
        } else if (request.CheckSpreadCombinationOf(m_Entry, COrderRequest::SpreadLegs::kFirst)) {
            ShowRequestError(SpreadCode::kPriceDifference);
            return 0;
        }
    }
    if (type == kThreeLeg) {
        if (!ConvertLegForEntry(2, kLeg3PriceError)) return 0;
        if (const int code = request.ValidateThirdLeg(&m_Entry)) {
            ShowRequestError(code);
            return 0;
        }
    }
    SetEntryState(4);
    LockInputs();
    // When order confirmation is switched off, the validated order is sent at once without waiting
    // for the Ctrl key.
    if (!gApp.m_bOrderConfirmation) ConfirmOrder();
    return 1;
}

// Sends m_Entry as Submit left it; the screen is not read again. State 5 is set first so that
// OnNotifyInput drops keys during the send.
void CMultiLegOrderWindow::ConfirmOrder() {
    if (!m_pLegRequest) return;
    SetEntryState(5);
    if (const int code = m_pLegRequest->ValidateAndSendSpreadOrder(&m_Entry)) {
        ShowRequestError(code);
        // Set after the error is shown, this lets the right Ctrl key send the same record again
        // although the state is 2.
        m_bSendFailed = 1;
        // Only this error opens the inputs again at once; after any other they stay locked until
        // the dealer chooses to edit or retry.
        if (code == SpreadCode::kPriceDiffLimit) UnlockInputs();
        return;
    }
    m_bSendFailed = 0;
    // The answer names the fetched order; a new order has no number yet.
    const std::int16_t answer =
        GetOperation() == PresetOp::kMultiLegModification   ? TransCode::SpreadOrderModified
        : GetOperation() == PresetOp::kMultiLegCancellation ? TransCode::SpreadOrderCancelled
                                                            : TransCode::SpreadOrderConfirmed;
    // The wait must be running before state 6 is set, because ShowStatusLine keeps "Sending to
    // Host..." for a modification only while the wait says it is waiting.
    m_HostWait.Sent(GetSafeHwnd(), answer,
                    m_pFetched ? CAwaitedReply::OrderKey(m_pFetched->orderNumber)
                               : CAwaitedReply::kNoKey);
    m_SentRequest.Sent();
    SetEntryState(6);
    KeepLastClient();
}

void CMultiLegOrderWindow::OnHostWaitTimer(win::UINT_PTR id) {
    if (m_HostWait.OnTimer(id)) GiveUpSent(CAwaitedReply::kNoReplyText);
}

// Ends a sent request that was refused or got no reply. State 2 with m_bSendFailed still 0 means
// the Ctrl key does not send the record again; the order has to pass Submit first.
void CMultiLegOrderWindow::GiveUpSent(const char* text) {
    m_nEntryState = 2;
    ShowError(QString::fromLatin1(text), 0);
}

void CMultiLegOrderWindow::KeepLastClient() const {
    using Last = CAppData::LastClientDetails;
    Last& last = gApp.m_LastClientDetails[kMarketCD];
    const QString proCli = FieldText(kProClient);
    last.valid = 1;
    last.proCli = proCli == QLatin1String("CLI")   ? Last::kCli
                  : proCli == QLatin1String("PRO") ? Last::kPro
                                                   : 0;
    SetFieldString(last.account, FieldText(kAccount));
    SetFieldString(last.participant, FieldText(kParticipant));
}

// Handles keys while the window itself has the focus. Escape closes it in any state; the other
// keys count only after an error (2) or a successful validation (4).
void CMultiLegOrderWindow::OnWindowKey(int key, bool rightControl) {
    if (key == win::VK_ESCAPE) {
        CloseView();
        return;
    }
    if (m_nEntryState != 2 && m_nEntryState != 4) return;
    if (key == win::VK_CONTROL) {
        // A record whose checks failed is never sent: only a validated one, or one whose send
        // failed and may be tried again.
        if (rightControl && (m_nEntryState == 4 || m_bSendFailed)) {
            // The fetched order's user and branch go with its modification or cancellation.
            if (m_pFetched) {
                m_Entry.traderId = m_pFetched->traderId;
                m_Entry.branchId = m_pFetched->branchId;
            }
            ConfirmOrder();
        }
        return;
    }
    // A cancellation has nothing to edit again.
    if ((key == win::VK_TAB || key == win::VK_RETURN) &&
        GetOperation() != PresetOp::kMultiLegCancellation) {
        // The inputs are opened before the focus moves, since FocusInput turns to the instrument
        // input when its target is disabled.
        UnlockInputs();
        SetEntryState(3);
        FocusInput(GetOperation() == PresetOp::kMultiLegModification ? int(kPriceWhole)
                   : m_bCrossCurrency                                ? int(kQuantity)
                                                                     : int(kInstrument));
    }
}

void CMultiLegOrderWindow::keyPressEvent(QKeyEvent* e) {
    const win::KeyMessage key = win::TranslateKeyEvent(*e);
    if (key.message != win::WM_KEYDOWN || !key.vk) {
        QWidget::keyPressEvent(e);
        return;
    }
    // The keypad's Enter is not the window's Enter, except for a fetched order's cancellation,
    // which leaves no input to press it in.
    if (key.vk == win::VK_RETURN && (key.Flags() & 0x100)) {
        // The flag 0x100 is the Windows extended-key bit, which the keypad's Enter carries and the
        // main Enter does not. States 4 and 6 are excluded so that a validated or sent
        // cancellation is not submitted again.
        if (GetOperation() == PresetOp::kMultiLegCancellation && m_pFetched && m_nEntryState != 4 &&
            m_nEntryState != 6)
            Submit();
        return;
    }
    // GetKeyState is negative while the key is held down, so this tells the right Ctrl key from
    // the left.
    OnWindowKey(int(key.vk), win::GetKeyState(win::VK_RCONTROL) < 0);
}
