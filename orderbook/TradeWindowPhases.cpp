// The trade window's phases: opening with a preset, fetching a trade, showing it for
// modification or cancellation, validating, the confirm key and the host's replies.

#include "controls/ControlNotify.h"
#include "controls/GEdit.h"
#include "controls/GLabel.h"
#include "inquiry/ComInquiryWnd.h"
#include "limits/ClientDialogs.h"
#include "localdb/ClientRecords.h"
#include "localdb/InstrumentRecords.h"
#include "localdb/LocalDB.h"
#include "orderbook/TradeWindow.h"
#include "orders/OrderLauncher.h"
#include "orders/OrderSession.h"
#include "orders/OrderSteps.h"
#include "orders/PresetCodes.h"
#include "orders/SentRequest.h"
#include "platform/win/Keys.h"
#include "platform/win/MessageBox.h"
#include "platform/win/VirtualKeys.h"
#include "protocol/FieldText.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "responses/OrderReplies.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/MDIChild.h"
#include "shell/WindowKinds.h"

#include <QApplication>

#include <cstring>
#include <vector>

namespace {

using namespace TradeSteps;
using namespace TradeKind;

// Lower bounds on instrument ids, tested from the highest down. In FillFields an id of 1200 is
// handled as an option, 450 as a future, and 150 falls to the branch with a series. The bound of
// 101 is used only in Confirm, to choose between the two send calls.
constexpr int kTradeWindowPhasesFirstOptionId = 1001;
constexpr int kTradeWindowPhasesFirstFutureId = 201;
constexpr int kTradeWindowPhasesFirstDerivativeId = 101;
// The system information's cover/uncover switch (flag bit 0x40).
constexpr int kCoverFeatureFlag = 2;
// With this in wParam the picker's answer is treated as carrying no buffer: OnClientChosen neither
// locks nor frees lParam.
constexpr win::WPARAM kPickerCancelled = 1;
// This is both the text an empty account field is reset to and the text Tab refuses to leave
// behind, so the two uses must stay the same.
constexpr char kAccountDefault[] = "ACCOUNT";
constexpr char kAccountMissing[] = "Account no must be Entered.";
constexpr char kAccountIsMember[] =
    "Client Account Number cannot be trading member's own Trading Member Id.";
constexpr char kAccountUnknown[] =
    "Account Number not present in the Client Master \n Add the Account Number in Client Master?";

bool BuyOwn(int16_t sides) {
    return sides == kOwnBuy || sides == kOwnBoth;
}
bool SellOwn(int16_t sides) {
    return sides == kOwnSell || sides == kOwnBoth;
}

// The member id in the CD market without its trailing blanks, so that it can be compared directly
// with trimmed account texts.
QByteArray Member() {
    return TrimmedRight(OrderSession::MemberId(kMarketCD)).toByteArray();
}

bool CdLoggedOn() {
    return OrderSession::IsLoggedOn(kMarketCD);
}

// GetKeyState sets the top bit of its 16-bit result while the key is down, which makes the value
// negative.
bool RightControlDown() {
    return win::GetKeyState(win::VK_RCONTROL) < 0;
}

// Only the value 1 switches cover on; with anything else FillFields disables the cover lists.
int CoverSwitch() {
    return gApp.m_Sessions[kMarketCD].m_nFeatureFlags[kCoverFeatureFlag] == 1 ? 1 : 0;
}

QString TradeWindowPhasesLatin(QByteArrayView text) {
    return QString::fromLatin1(text);
}

// A field's text into a record's text: blank-filled to the width, then terminated.
template <std::size_t N> void PutBlankFilled(char (&out)[N], const QString& text) {
    // N counts the terminator, so the text gets N - 1 places. With N = 11, "AB12" becomes four
    // characters, six blanks and a zero in out[10]; a text of twelve characters is cut to ten.
    std::memset(out, ' ', N - 1);
    const QByteArray bytes = text.toLatin1().left(int(N) - 1);
    std::memcpy(out, bytes.constData(), std::size_t(bytes.size()));
    out[N - 1] = 0;
}

} // namespace

// --- opening ---

win::LRESULT CTradeWindow::OnOpen(win::WPARAM wParam, win::LPARAM lParam) {
    // lParam is the handle of a pool block, the low word of wParam says what the block holds and
    // the high word gives its length in bytes. Each way out of this method frees the block.
    const auto handle = static_cast<intptr_t>(lParam);
    const int subCode = int(win::LOWORD(static_cast<std::uint32_t>(wParam)));
    const int length = int(win::HIWORD(static_cast<std::uint32_t>(wParam)));
    // A user without the trade change function gets no window contents: the window's kind is
    // released, the block is freed and nothing is read from it.
    if (!gHandlerShell.IsFunctionAllowed(OrderFunction::kTradeChange)) {
        gApp.m_WindowKinds.SetFreeAll(m_nWindowKind, this, true);
        gHandler.FreeMessageBuffer(handle, CGlobalHandler::PoolBlock);
        return 0;
    }
    m_strReplyText.clear();
    std::uint8_t* data = nullptr;
    if (!gHandler.LockMessageBuffer(handle, &data, CGlobalHandler::PoolBlock) || !data) {
        gHandler.FreeMessageBuffer(handle, CGlobalHandler::PoolBlock);
        return 0;
    }
    // A sub code of 1 or 2 brings a fetched trade, posted by Fetch or by OnHostReply, and moves
    // the window to the record phase; sub code 0 brings a preset. The length is tested first
    // because the copy below reads a whole record.
    if ((subCode == kModification || subCode == kCancellation) &&
        length >= int(sizeof(TradeChangeRecord))) {
        // Set before the record is shown, because SetState passes this flag to StatusLines when it
        // chooses the status and prompt texts.
        m_bRecordShown = 1;
        m_pRecord = std::make_unique<TradeChangeRecord>();
        std::memcpy(m_pRecord.get(), data, sizeof(TradeChangeRecord));
        if (subCode == kModification)
            ShowModification();
        else
            ShowCancellation();
    } else if (subCode == 0 && length >= int(sizeof(OrderPreset))) {
        OrderPreset preset{};
        std::memcpy(&preset, data, sizeof preset);
        const bool visible = GetFrame() && !GetFrame()->isHidden();
        // A click in a previous-trades list keeps the mode the window is in.
        if (m_pPreset && visible && preset.source == PresetSource::kPreviousTrades &&
            (GetMode() == kModification || GetMode() == kCancellation))
            preset.operation = GetMode();
        // The preset is kept even when its operation is neither modification nor cancellation; in
        // that case the entry phase is not restarted and the fields stay as they are.
        m_pPreset = std::make_unique<OrderPreset>(preset);
        if (preset.operation == kModification || preset.operation == kCancellation) {
            m_bRecordShown = 0;
            StartEntryPhase();
        }
    }
    // Preset and record have been copied into the window's own storage by now, so nothing refers
    // to the block after this.
    gHandler.FreeMessageBuffer(handle, CGlobalHandler::PoolBlock);
    return 1;
}

// Needs m_pPreset, which OnOpen sets just before the call. It hides the record fields, rebuilds
// the two entry fields from the preset, and fetches at once if the preset asks for it.
void CTradeWindow::StartEntryPhase() {
    // The record fields are taken to run from kBuyMark to the end of the field list, with market
    // and trade number before them. Several loops here rely on that order, so a new record field
    // belongs after kBuyMark.
    for (int i = kBuyMark; i < kFieldCount; ++i)
        ShowField(i, false);
    ShowLabel(kSideMark, false);
    for (const int f : {kMarket, kTradeNumber}) {
        ShowField(f, true);
        EnableField(f, true);
    }
    for (const int l : {kTitle, kMarketCaption, kTradeNumberCaption})
        ShowLabel(l, true);
    // A preset without a trade number (0) shows the prompt text instead. If Enter is pressed on
    // that text, Fetch converts it to 0, as toLong does with anything that is not a number.
    SetText(kTradeNumber, m_pPreset->tradeNumber ? QString::number(m_pPreset->tradeNumber)
                                                 : QStringLiteral("TRADE NUMBER"));
    SetLabelText(kTitle, GetMode() == kModification ? QStringLiteral("Trade Modification")
                                                    : QStringLiteral("Trade Cancellation"));
    FillMarketList();
    if (CMDIChild* frame = GetFrame()) frame->ShowFrame(1);
    FocusField(kTradeNumber);
    SetState(kReady);
    repaint();

    // The focus given to the trade number above is handed on to a visible previous trades inquiry.
    // Failing that, a visible trade log gets it, but only when the preset names a trade.
    if (CMDIChildView* previous = gHandlerShell.FindVisibleWindow(kWndPreviousTradesInq)) {
        if (CMDIChild* frame = previous->GetFrame()) frame->SetFocusMode(kFocusKeep);
        previous->TakeFocus();
    } else if (CMDIChildView* log = gHandlerShell.FindVisibleWindow(kWndPrevTradesVList);
               log && m_pPreset->tradeNumber) {
        log->TakeFocus();
    }
    // Comes last because Fetch reads the trade number back from the field filled above.
    if (m_pPreset->fetchAtOnce) Fetch();
}

// Offers only the markets the user is logged on to, each with its market number as the item's
// data, and then selects the preset's market.
void CTradeWindow::FillMarketList() {
    ClearEdit(kMarket);
    for (const int market : {int(kMarketCM), int(kMarketCD)})
        if (OrderSession::IsLoggedOn(market))
            AddEditItem(kMarket, CAppData::GetMarketName(market), unsigned(market));
    SelectEditItem(kMarket, CAppData::GetMarketName(m_pPreset->market), unsigned(m_pPreset->market),
                   0);
    SetEditListWrap(kMarket, 1);
}

// --- Enter ---

int CTradeWindow::Submit() {
    // The mode comes from the preset, so without one Enter has nothing to choose between and is
    // reported as not handled.
    if (!m_pPreset) return 0;
    if (!m_bRecordShown) {
        Fetch();
    } else if (GetMode() == kModification) {
        ValidateModification();
    } else if (GetMode() == kCancellation) {
        ValidateCancellation();
    }
    return 1;
}

// Starts a new request object on each fetch. That object is then kept for the rest of the trade's
// life here: validation, sending and reading the replies all go through m_pRequest.
void CTradeWindow::Fetch() {
    const bool modification = GetMode() == kModification;
    m_pRequest = std::make_unique<CTradeRequest>();
    const auto number = std::int32_t(FieldText(kTradeNumber).toLatin1().toLong());
    // Each mode has its own buffer, cleared before use so that nothing of an earlier trade remains
    // in it.
    TradeChangeRecord& buffer = modification ? m_ModBuffer : m_CxlBuffer;
    buffer = TradeChangeRecord{};
    buffer.requestKind = modification ? kModification : kCancellation;
    // A result of 1 means the buffer holds the trade. The window posts it to itself, with the mode
    // as sub code, and OnOpen then starts the record phase. Otherwise the request's text goes to
    // the message line; details that arrive later as a host reply reach OnOpen through
    // OnHostReply.
    if (m_pRequest->FetchTrade(number, buffer) == 1) {
        gHandler.PostDataMessage(this, Msg::OpenOrPreset, std::uint16_t(buffer.requestKind),
                                 &buffer, int(sizeof buffer));
        return;
    }
    if (!modification) m_nState = kErrorShown;
    QString text;
    int code = -1;
    m_pRequest->GetError(text, code);
    ShowError(text, code);
}

// --- the record phase ---

int CTradeWindow::InstrumentId() const {
    // Reads the held record, so it may be called only in the record phase.
    return OrderSession::InstrumentId(::FieldText(m_pRecord->instrument));
}

// Fills the two rows, locks everything, and then reopens the quantity and, for each side that is
// the user's own, the account (unless locked) and the participant.
void CTradeWindow::ShowModification() {
    ShowField(kMarket, false);
    ShowField(kTradeNumber, false);
    for (const int l : {kTitle, kMarketCaption, kTradeNumberCaption})
        ShowLabel(l, false);
    // FillFields sets the cover fields only for own sides, and the loop below leaves them out.
    // Disabling them first keeps the cover field of the other side closed.
    EnableField(kBuyCover, false);
    EnableField(kSellCover, false);
    FillFields(*m_pRecord);
    for (int i = kBuyMark; i < kFieldCount; ++i) {
        // FillFields leaves the series enabled only for an id below 201, and that state decides
        // here whether it is shown. It must be read before the next statement disables the field.
        ShowField(i, i != kSeries || FieldAt(kSeries)->isEnabled());
        if (i != kBuyCover && i != kSellCover) EnableField(i, false);
    }
    const int id = InstrumentId();
    EnableField(kQuantity, true);
    const int16_t sides = m_pRecord->ownSides;
    if (BuyOwn(sides)) {
        // A locked account cannot be edited, and CheckAccount returns at once for it. For the buy
        // side an id of 150 locks it whatever the account is; an id of 450 locks it only when the
        // account is the member's own id.
        m_bBuyAccountLocked = id < kTradeWindowPhasesFirstFutureId ||
                              TrimmedFieldText(m_pRecord->buyAccount) == Member();
        EnableField(kBuyAccount, !m_bBuyAccountLocked);
        EnableField(kBuyParticipant, true);
    }
    if (SellOwn(sides)) {
        m_bSellAccountLocked = TrimmedFieldText(m_pRecord->sellAccount) == Member();
        EnableField(kSellAccount, !m_bSellAccountLocked);
        EnableField(kSellParticipant, true);
    }
    ShowLabel(kSideMark, true);
    FocusField(kQuantity);
    SetState(kReady);
    // The accounts as fetched become the starting point, so AccountToParticipant and CheckAccount
    // replace a participant only after the user has changed the account.
    m_strLastBuyAccount = FieldText(kBuyAccount);
    m_strLastSellAccount = FieldText(kSellAccount);
}

// Shows the same rows as a modification, but with every record field disabled, since a
// cancellation changes nothing in the trade.
void CTradeWindow::ShowCancellation() {
    ShowField(kMarket, false);
    ShowField(kTradeNumber, false);
    for (const int l : {kTitle, kMarketCaption, kTradeNumberCaption})
        ShowLabel(l, false);
    FillFields(*m_pRecord);
    for (int i = kBuyMark; i < kFieldCount; ++i) {
        ShowField(i, i != kSeries || FieldAt(kSeries)->isEnabled());
        EnableField(i, false);
    }
    ShowLabel(kSideMark, true);
    SetState(kReady);
    // No field can hold the focus now, so the window takes it and the keys arrive in OnKeyDown
    // instead of OnFieldNotify.
    setFocus(Qt::OtherFocusReason);
    repaint();
}

// The record's participant comes first and is selected. "NCIT" is added when CM is logged on,
// except for an id of 201 or more while CD is logged on too: with both markets on, id 450 offers
// one entry and id 150 two; with CM alone both ids offer two.
void CTradeWindow::FillParticipantList(int field, const char* participant, int instrumentId) {
    ClearEdit(field);
    const QString own = TradeWindowPhasesLatin(participant);
    AddEditItem(field, own, 0);
    const bool cm = OrderSession::IsLoggedOn(kMarketCM);
    if (cm && !(CdLoggedOn() && instrumentId >= kTradeWindowPhasesFirstFutureId))
        AddEditItem(field, QStringLiteral("NCIT"), 1);
    SelectEditItem(field, own, 0, 0);
    SetEditListWrap(field, 1);
}

// Writes the record into the rows. The enabling done here is mostly provisional: ShowModification
// and ShowCancellation disable the fields afterwards, reading the series' state first, and only a
// modification keeps the cover fields as set here.
void CTradeWindow::FillFields(const TradeChangeRecord& r) {
    SetText(kBuyMark, QStringLiteral("BUY"));
    SetText(kInstrument, TradeWindowPhasesLatin(::FieldText(r.instrument)));
    SetText(kSymbol, TradeWindowPhasesLatin(::FieldText(r.symbol)));
    SetText(kSellMark, QStringLiteral("S"));
    const int id = OrderSession::InstrumentId(::FieldText(r.instrument));
    const QString marketLetter = MarketTypeLetter(r.marketType[0]);
    // Empties and disables a field that does not apply to the contract, and hides it as well if
    // asked.
    auto clear = [this](int f, bool hide) {
        SetText(f, QString());
        EnableField(f, false);
        if (hide) ShowField(f, false);
    };
    if (id >= kTradeWindowPhasesFirstOptionId) {
        clear(kSeries, true);
        ShowField(kExpiry, true);
        EnableField(kExpiry, true);
        SetText(kExpiry, TradeWindowPhasesLatin(::FieldText(r.expiry)));
        EnableField(kStrike, true);
        SetText(kStrike, TradeWindowPhasesLatin(::FieldText(r.strike)));
        EnableField(kOptionType, true);
        ClearEdit(kOptionType);
        AddEditItem(kOptionType, QStringLiteral("CA"), 0);
        SelectEditItem(kOptionType, TradeWindowPhasesLatin(::FieldText(r.optionType)), 0, 1);
        SetText(kMarketType, marketLetter);
    } else if (id >= kTradeWindowPhasesFirstFutureId) {
        clear(kSeries, true);
        ShowField(kExpiry, true);
        EnableField(kExpiry, true);
        SetText(kExpiry, TradeWindowPhasesLatin(::FieldText(r.expiry)));
        clear(kStrike, false);
        clear(kOptionType, false);
        SetText(kMarketType, marketLetter);
    } else {
        ShowField(kSeries, true);
        EnableField(kSeries, true);
        // Series and market type get fixed texts in this branch. ReadFields does not read either
        // field back, so they never reach the record.
        SetText(kSeries, QStringLiteral("GS"));
        clear(kExpiry, true);
        clear(kStrike, false);
        clear(kOptionType, false);
        SetText(kMarketType, QStringLiteral("A"));
    }
    SetText(kQuantity, TradeWindowPhasesLatin(::FieldText(r.quantity)));
    SetText(kPrice, TradeWindowPhasesLatin(::FieldText(r.price)));

    // The member id the rows show: the market the contract trades in, of those logged on.
    const bool cd = CdLoggedOn();
    const bool cmOn = OrderSession::IsLoggedOn(kMarketCM);
    // With both markets logged on, id 450 shows the CD member id and id 150 the CM one. With one
    // market logged on, its member id is used whatever the contract; with neither, CM is asked.
    const int memberMarket = cd && cmOn
                                 ? (id >= kTradeWindowPhasesFirstFutureId ? kMarketCD : kMarketCM)
                                 : (cd ? kMarketCD : kMarketCM);
    const QString member =
        TradeWindowPhasesLatin(TrimmedRight(OrderSession::MemberId(memberMarket)));
    // Fills a short list whose items are numbered from 0, selects the record's letter in it, and
    // enables the field according to the flag passed in.
    auto fillList = [this](int f, std::initializer_list<const char*> items, char selected,
                           int enabled) {
        ClearEdit(f);
        unsigned n = 0;
        for (const char* item : items)
            AddEditItem(f, QString::fromLatin1(item), n++);
        SelectEditItem(f, QString(QChar::fromLatin1(selected)), 0, 1);
        SetEditListWrap(f, 1);
        EnableField(f, enabled != 0);
    };
    const int16_t sides = r.ownSides;
    if (BuyOwn(sides)) {
        fillList(kBuyOpenClose, {"O", "C"}, r.buyOpenClose, OrderSession::OpenCloseFlag(kMarketCD));
        fillList(kBuyCover, {"U", "V"}, r.buyCover, CoverSwitch());
        SetText(kBuyMember, member);
        SetText(kBuyAccount, TradeWindowPhasesLatin(::FieldText(r.buyAccount)));
        FillParticipantList(kBuyParticipant, r.buyParticipant, id);
        // When only the buy side is the user's own, the sell row is emptied so that nothing of an
        // earlier trade stays in it. The loop relies on the sell fields from member to participant
        // being consecutive.
        if (sides == kOwnBuy)
            for (int f = kSellMember; f <= kSellParticipant; ++f)
                ClearEdit(f);
    }
    if (SellOwn(sides)) {
        fillList(kSellOpenClose, {"O", "C"}, r.sellOpenClose,
                 OrderSession::OpenCloseFlag(kMarketCD));
        fillList(kSellCover, {"U", "V"}, r.sellCover, CoverSwitch());
        SetText(kSellMember, member);
        SetText(kSellAccount, TradeWindowPhasesLatin(::FieldText(r.sellAccount)));
        FillParticipantList(kSellParticipant, r.sellParticipant, id);
        if (sides == kOwnSell)
            for (const int f : {kBuyMember, kBuyOpenClose, kBuyCover, kBuyAccount, kBuyParticipant})
                ClearEdit(f);
    }
    ShowLabel(kSideMark, true);
}

// --- validation and the confirm key ---

void CTradeWindow::SaveEnabled() {
    for (int i = kBuyMark; i < kFieldCount; ++i) {
        m_SavedEnabled[i] = FieldAt(i)->isEnabled() ? 1 : 0;
        EnableField(i, false);
    }
}

void CTradeWindow::RestoreEnabled() {
    for (int i = kBuyMark; i < kFieldCount; ++i)
        EnableField(i, m_SavedEnabled[i] != 0);
}

// Copies back the two sides and the quantity. Price, instrument, symbol, expiry, strike and option
// type are not read, so the record keeps them as fetched.
void CTradeWindow::ReadFields(TradeChangeRecord& r) const {
    PutBlankFilled(r.buyMember, FieldText(kBuyMember));
    // The added blank guarantees a first character: an empty field gives ' ' and "O" gives 'O'.
    // Without it, at(0) on an empty array would be out of range.
    r.buyOpenClose = FieldText(kBuyOpenClose).toLatin1().append(' ').at(0);
    r.buyCover = FieldText(kBuyCover).toLatin1().append(' ').at(0);
    PutBlankFilled(r.buyAccount, FieldText(kBuyAccount));
    PutBlankFilled(r.buyParticipant, FieldText(kBuyParticipant));
    // At most nine characters, zero-filled after them.
    std::memset(r.quantity, 0, sizeof r.quantity);
    const QByteArray typed = FieldText(kQuantity).toLatin1().left(9);
    std::memcpy(r.quantity, typed.constData(), std::size_t(typed.size()));
    PutBlankFilled(r.sellMember, FieldText(kSellMember));
    r.sellOpenClose = FieldText(kSellOpenClose).toLatin1().append(' ').at(0);
    r.sellCover = FieldText(kSellCover).toLatin1().append(' ').at(0);
    PutBlankFilled(r.sellAccount, FieldText(kSellAccount));
    PutBlankFilled(r.sellParticipant, FieldText(kSellParticipant));
}

// Closes the fields, brings the record up to date from them and has the request check it. On
// failure the fields open again with the error shown; on success they stay closed until the
// confirm key, or until Tab or Enter leads back to editing.
void CTradeWindow::ValidateModification() {
    SetState(kValidating);
    SaveEnabled();
    setFocus(Qt::OtherFocusReason);
    // These run before ReadFields, so that when the user changed an account and pressed Enter
    // without visiting the participant field, the record still gets the new client's participant.
    AccountToParticipant(kBuyAccount);
    AccountToParticipant(kSellAccount);
    ReadFields(*m_pRecord);
    m_pRecord->requestKind = kModification;
    if (!m_pRequest || !m_pRequest->Validate(*m_pRecord)) {
        m_nState = kErrorShown;
        // The fields must be open again before ShowError, because a disabled field cannot take the
        // focus.
        RestoreEnabled();
        QString text;
        int code = -1;
        if (m_pRequest) m_pRequest->GetError(text, code);
        ShowError(text, code);
        return;
    }
    // AccountToParticipant has already noted the current texts as the last accounts, so
    // CheckAccount no longer changes a participant here; it can only warn, or offer to add an
    // unknown client. It returns no result, and the confirm phase follows either way.
    if (BuyOwn(m_pRecord->ownSides)) CheckAccount(kBuyAccount, true);
    if (SellOwn(m_pRecord->ownSides)) CheckAccount(kSellAccount, true);
    SetState(kAwaitingConfirm);
}

// There are no edits to read, so the fetched record goes to the request as it is, marked as a
// cancellation.
void CTradeWindow::ValidateCancellation() {
    SetState(kAwaitingConfirm);
    m_pRecord->requestKind = kCancellation;
    if (m_pRequest) m_pRequest->Validate(*m_pRecord);
}

// Reached only from the right Control key while the window awaits confirmation, through a field or
// through the window itself.
void CTradeWindow::Confirm() {
    if (!m_pRequest || !m_pRecord) return;
    // Set before the send, because both key handlers ignore keys in this state and a second
    // confirm cannot start another send.
    SetState(kSending);
    const int id = OrderSession::InstrumentId(::FieldText(m_pRecord->instrument));
    // An id of 101 or more goes out as a derivative, so 150 is sent that way although its row
    // shows a series; 100 goes out as a security.
    const int posted = id >= kTradeWindowPhasesFirstDerivativeId ? m_pRequest->SendForDerivative()
                                                                 : m_pRequest->SendForSecurity();
    if (!posted) {
        // The request did not leave: say so, and let the confirm key send it again.
        SetState(kAwaitingConfirm);
        // Must follow SetState, which can clear and hide the message line when it writes the
        // status.
        ShowError(StringTable::LoadString(IDS_COMMUNICATIONS_FAILED), -1);
        return;
    }
    // Complete means the request has left, not that the exchange has accepted it; RefusesSent
    // looks for a refusal in exactly this state.
    SetState(kComplete);
}

// Both callers check for modification mode first. The enabled states it restores are those
// ValidateModification saved.
void CTradeWindow::LeaveConfirm() {
    RestoreEnabled();
    FocusField(kQuantity);
    SetState(kEditing);
}

// --- host replies ---

win::LRESULT CTradeWindow::OnHostReply(win::WPARAM wParam, win::LPARAM lParam) {
    const auto block = static_cast<intptr_t>(lParam);
    const int length = int(win::HIWORD(static_cast<std::uint32_t>(wParam)));
    std::uint8_t* data = nullptr;
    // A reply is dropped, and its block freed, when the window is hidden or has no preset for one
    // of the two markets.
    if (!gHandler.LockMessageBuffer(block, &data, CGlobalHandler::PoolBlock) || !data ||
        !GetFrame() || GetFrame()->isHidden() || !m_pPreset ||
        (m_pPreset->market != kMarketCM && m_pPreset->market != kMarketCD)) {
        gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
        return 0;
    }
    TradeChangeRecord record{};
    SpreadDetailsRecord order{};
    int code = 0;
    QString text;
    const QByteArrayView reply(reinterpret_cast<const char*>(data), length);
    // Tested before the request reads the reply, so that a refusal of the sent change reopens the
    // fields instead of being taken as an ordinary answer.
    if (RefusesSent(reply)) {
        // As a change that did not leave: the fields are the dealer's again.
        m_nState = kErrorShown;
        RestoreEnabled();
        ShowError(QString::fromLatin1(CSentRequest::kRefusedText), 0);
        gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
        return 1;
    }
    // A confirmation may come before any fetch: it is read all the same.
    const int result = m_pRequest ? m_pRequest->TakeReply(reply, record, order, code, text)
                                  : CTradeRequest::InterpretReply(reply, record, order, code, text);
    // Trade details go through the same message as a trade found by Fetch, so OnOpen remains the
    // one place where the record phase starts.
    if (result == 1 && code == TransCode::TradeDetailsReply) {
        gHandler.PostDataMessage(this, Msg::OpenOrPreset, std::uint16_t(GetMode()), &record,
                                 int(sizeof record));
    } else if (result == 1) {
        // The text is kept in a member because StatusLines needs it each time the status is
        // written.
        m_strReplyText = text;
        UpdateStatusText();
    } else {
        ShowError(text, 0);
    }
    gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
    return 1;
}

bool CTradeWindow::RefusesSent(QByteArrayView reply) const {
    // Only a change that has been sent can be refused, so any other state gives false, and the
    // reply is then read in the usual way.
    if (m_nState != kComplete || !m_pRecord ||
        !CSentRequest::IsRefusal(reply,
                                 {TransCode::TradeCxlNotice5441, TransCode::TradeModNotice5446}))
        return false;
    // The change's answer names the trade the change named.
    const auto m = ReadMessage<TradeModMessage>(reply);
    // Both conditions count: the answer must carry an error and name the held trade. A refusal of
    // another trade number does not reopen this window's fields.
    return m && m->header.errorCode != 0 && FromWire(m->lTradeNumber) == m_pRecord->tradeNumber;
}

// --- status and errors ---

void CTradeWindow::SetState(int state) {
    m_nState = state;
    UpdateStatusText();
}

void CTradeWindow::UpdateStatusText() {
    // StatusLines decides from mode, state and phase whether there is anything to write. If not,
    // all the lines stay as they are, an error message included.
    const Lines lines = StatusLines(GetMode(), m_nState, m_bRecordShown != 0, m_strReplyText);
    if (!lines.write) return;
    SetLabelText(kStatusLine, lines.status);
    SetLabelText(kPromptLine, lines.prompt);
    ShowLabel(kStatusLine, true);
    ShowLabel(kPromptLine, true);
    // Status and prompt share the display with the message line: showing one hides the other, and
    // ShowError does the reverse.
    SetLabelText(kMessageLine, QString());
    ShowLabel(kMessageLine, false);
}

void CTradeWindow::HideMessage() {
    const CGLabel* message = GetLabel(kMessageLine);
    // Rewrites the status only when a message is really on view, so ordinary keys cause no
    // needless updates.
    if (message && !message->isHidden() && !message->text().isEmpty()) UpdateStatusText();
}

void CTradeWindow::ShowError(const QString& text, int code) {
    SetLabelText(kStatusLine, QString());
    SetLabelText(kPromptLine, QString());
    ShowLabel(kStatusLine, false);
    ShowLabel(kPromptLine, false);
    QString line = text;
    // The label shows one line, while texts such as kAccountUnknown contain a line break made for
    // the message box.
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    SetLabelText(kMessageLine, line);
    ShowLabel(kMessageLine, true);
    // Code -1 means the error names no field, so the focus stays where it is.
    if (code == -1) return;
    int field = ErrorField(code);
    // A code without a field, or with one that cannot be used now, sends the user to the quantity.
    if (field < 0 || !Usable(field)) field = kQuantity;
    if (CGEdit* e = FieldAt(field)) {
        e->setFocus(Qt::OtherFocusReason);
        e->setText(e->text());
        e->selectAll();
    }
}

// --- accounts ---

QString& CTradeWindow::LastAccount(int accountField) {
    return accountField == kBuyAccount ? m_strLastBuyAccount : m_strLastSellAccount;
}

bool CTradeWindow::FindClient(const QString& account, QString* participant) const {
    // On every false return the caller's participant text is left untouched.
    if (!gLocalDB || account.isEmpty()) return false;
    ClientKey key{};
    SetFieldText(key.accountNumber, account.toLatin1());
    SetFieldText(key.memberId, Member());
    std::vector<ClientRecord> clients;
    if (gLocalDB->GetClientAccInfo(key, clients, kMarketCD) != 0) return false;
    // The returned records are compared once more, because only an exact match of the trimmed
    // account number counts.
    for (const ClientRecord& client : clients)
        if (TradeWindowPhasesLatin(TrimmedFieldText(client.accountNumber)) == account) {
            // A client without a participant of its own trades under the member's id.
            const QByteArray p = TrimmedFieldText(client.participantId).toByteArray();
            *participant = TradeWindowPhasesLatin(p.isEmpty() ? Member() : p);
            return true;
        }
    return false;
}

void CTradeWindow::AccountToParticipant(int accountField) {
    const QString text = FieldText(accountField);
    QString& last = LastAccount(accountField);
    // An unchanged account leaves the participant alone; otherwise moving into the participant
    // field would overwrite what the user typed there.
    if (text == last) return;
    QString participant;
    if (FindClient(text.trimmed(), &participant))
        SetText(accountField == kBuyAccount ? kBuyParticipant : kSellParticipant, participant);
    // Noted even when no client was found, so the same account is not looked up again on each
    // focus change.
    last = text;
}

void CTradeWindow::CheckAccount(int accountField, bool prompt) {
    if (accountField == kBuyAccount ? m_bBuyAccountLocked : m_bSellAccountLocked) return;
    const QString text = FieldText(accountField);
    QString& last = LastAccount(accountField);
    if (text == TradeWindowPhasesLatin(Member())) {
        ShowError(QString::fromLatin1(kAccountIsMember), -1);
        last = text;
        return;
    }
    QString participant;
    if (FindClient(text.trimmed(), &participant)) {
        // The client's participant replaces the shown one only after an account change, so a
        // participant chosen by hand survives a second pass.
        if (text != last) {
            const int p = accountField == kBuyAccount ? kBuyParticipant : kSellParticipant;
            SetText(p, participant);
            FieldAt(p)->selectAll();
        }
    } else {
        const QString message = QString::fromLatin1(kAccountUnknown);
        // Only validation asks whether to add the client. Tab passes false and gets just the
        // message, so moving between fields is not interrupted by a box.
        if (prompt &&
            win::MessageBox(GetSafeHwnd(), message, QLatin1String(COrderLauncher::kMessageCaption),
                            win::MB_YESNO | win::MB_ICONQUESTION) == win::IDYES) {
            AddToClientMaster(this, kMarketCD, text.trimmed());
            FocusField(accountField);
        } else {
            QWidget* focus = QApplication::focusWidget();
            ShowError(message, -1);
            if (focus) focus->setFocus(Qt::OtherFocusReason);
        }
    }
    last = text;
}

void CTradeWindow::OpenClientPicker(int accountField) {
    // The picker's answer does not say which account it is for, so the field is remembered for
    // OnClientChosen.
    m_nPickerField = accountField;
    ::OpenClientPicker(this, kMarketCD, kWndTrade);
    FocusField(accountField);
}

win::LRESULT CTradeWindow::OnClientChosen(win::WPARAM wParam, win::LPARAM lParam) {
    const auto handle = static_cast<intptr_t>(lParam);
    if (wParam != kPickerCancelled) {
        std::uint8_t* data = nullptr;
        const int length = int(win::HIWORD(static_cast<std::uint32_t>(wParam)));
        if (gHandler.LockMessageBuffer(handle, &data, CGlobalHandler::PoolBlock) && data &&
            length >= int(sizeof(ClientRecord))) {
            ClientRecord client{};
            std::memcpy(&client, data, sizeof client);
            const QString account = TradeWindowPhasesLatin(::FieldText(client.accountNumber));
            const QString participant = TradeWindowPhasesLatin(::FieldText(client.participantId));
            if (!account.isEmpty()) {
                SetText(m_nPickerField, account);
                // Noting the chosen account as the last one keeps AccountToParticipant from
                // replacing the participant that came with the choice.
                LastAccount(m_nPickerField) = account;
            }
            if (!participant.isEmpty())
                SetText(m_nPickerField == kBuyAccount ? kBuyParticipant : kSellParticipant,
                        participant);
        }
        gHandler.FreeMessageBuffer(handle, CGlobalHandler::PoolBlock);
    }
    FocusField(m_nPickerField);
    return 0;
}

// --- default texts ---

QString CTradeWindow::DefaultText(int field) const {
    // The CD logon decides the defaults: with it, the fields for expiry, strike and option type
    // get sample texts and the series is blank; without it, the reverse.
    const bool cd = CdLoggedOn();
    switch (field) {
    case kMarket:
        return cd ? QStringLiteral("CD") : QStringLiteral("CM");
    case kTradeNumber:
        return QStringLiteral("TRADE NUMBER");
    case kMarketType:
        return QStringLiteral("RL");
    case kBuyOpenClose:
    case kSellOpenClose:
        return cd ? QStringLiteral("O") : QString();
    case kBuyCover:
    case kSellCover:
        return cd ? QStringLiteral("U") : QString();
    case kInstrument:
        return cd ? QStringLiteral("FUTCUR") : QStringLiteral("EQUITY");
    case kSymbol:
        return QStringLiteral("SYMBOL");
    case kSeries:
        return cd ? QString() : QStringLiteral("SE");
    case kExpiry:
        return cd ? QStringLiteral("DDMMMYYYY") : QString();
    case kStrike:
        return cd ? QStringLiteral("STRIKE") : QString();
    case kOptionType:
        return cd ? QStringLiteral("CA") : QString();
    case kQuantity:
        return QStringLiteral("ORD QTY");
    case kPrice:
        return QStringLiteral("000");
    case kBuyAccount:
    case kSellAccount:
        return QString::fromLatin1(kAccountDefault);
    case kBuyParticipant:
    case kSellParticipant:
        return QStringLiteral("PARTICIPANT");
    default:
        // A field with no default gives back its present text, so resetting it changes nothing.
        return FieldText(field);
    }
}

void CTradeWindow::ResetToDefault(int field) {
    // The market is a list, so its default is selected among the items rather than written as
    // text.
    if (field == kMarket) {
        SelectEditItem(kMarket, DefaultText(kMarket), 0, 0);
        return;
    }
    SetText(field, DefaultText(field));
    if (field == kBuyCover || field == kSellCover) EnableField(field, false);
}

// --- keys ---

win::LRESULT CTradeWindow::OnFieldNotify(win::WPARAM wParam, win::LPARAM lParam) {
    const auto* in = reinterpret_cast<const ctrl::NMGEDIT*>(lParam);
    if (!in) return 0;
    const int field = int(wParam);
    if (in->code == ctrl::kNotifyFocus) {
        // Entering a participant field first brings it into line with an account that has just
        // been changed.
        if (field == kBuyParticipant) AccountToParticipant(kBuyAccount);
        if (field == kSellParticipant) AccountToParticipant(kSellAccount);
        return 0;
    }
    // Losing the focus keeps the message line: an error moves the focus to its field.
    if (in->code == ctrl::kNotifyKillFocus) {
        if (FieldText(field).isEmpty()) ResetToDefault(field);
        return 0;
    }
    HideMessage();
    // A copy, because the key code is rewritten below and the base class must receive the
    // rewritten one.
    ctrl::NMGEDIT nm = *in;
    // A double click counts as the keypad's Enter, which submits, while the main Enter counts as
    // Tab. All the tests below see the key after this change.
    if (nm.code == ctrl::kNotifyDoubleClick) {
        nm.code = win::VK_RETURN;
        nm.flags = std::uint32_t(win::MAKELONG(1, OrderSteps::kKeypadEnterFlags));
    } else if (nm.code == win::VK_RETURN && win::HIWORD(nm.flags) == OrderSteps::kMainEnterFlags) {
        nm.code = win::VK_TAB;
    }
    const auto notify = reinterpret_cast<win::LPARAM>(&nm);
    const bool rightCtrl = RightControlDown();
    // The state decides first whether a key may act at all. While checking or sending, everything
    // is dropped; while awaiting confirmation, only Escape, a modification's Tab, or keys pressed
    // with the right Control down get through.
    switch (m_nState) {
    case kValidating:
    case kSending:
        return 0;
    case kAwaitingConfirm:
        if (nm.code == win::VK_ESCAPE) {
            CloseView();
            return 0;
        }
        if (nm.code == win::VK_TAB && GetMode() == kModification) {
            LeaveConfirm();
            return 0;
        }
        if (!rightCtrl) return 0;
        break;
    case kErrorShown:
        // The first key after an error returns the window to editing and is then still handled as
        // usual.
        SetState(kEditing);
        break;
    case kComplete:
        if (nm.code == win::VK_ESCAPE) {
            SetState(kReady);
            break;
        }
        return 0;
    default:
        break;
    }
    for (int i = 0; i < kLabelCount; ++i)
        if (focusWidget() == GetLabel(i)) return 0;
    switch (nm.code) {
    case win::VK_CONTROL:
        if (m_nState == kAwaitingConfirm && rightCtrl) Confirm();
        return 0;
    case win::VK_TAB: {
        if (FieldText(field).isEmpty()) ResetToDefault(field);
        // The entry phase leaves Tab to the base class; the tab order below is for the record's
        // rows.
        if (!m_bRecordShown) break;
        const bool back = win::GetKeyState(win::VK_SHIFT) < 0;
        if (field == kBuyAccount || field == kSellAccount) {
            // The untouched default text is not an account, so Tab stays in the field until
            // something is entered.
            if (FieldText(field) == QLatin1String(kAccountDefault)) {
                ShowError(QString::fromLatin1(kAccountMissing), -1);
                return 0;
            }
            CheckAccount(field, false);
        }
        // TabTarget passes over fields that Usable rejects, backwards while Shift is down. A
        // negative result means it found no field, and the base class handles the key.
        const int target = TabTarget(field, back, [this](int f) { return Usable(f); });
        if (target >= 0) {
            FocusField(target);
            return 0;
        }
        break;
    }
    case win::VK_UP:
        // Up is swallowed in an open account field, where Down opens the client picker.
        if ((field == kBuyAccount || field == kSellAccount) && Usable(field)) return 0;
        break;
    case win::VK_DOWN:
        if ((field == kBuyAccount || field == kSellAccount) && Usable(field)) {
            OpenClientPicker(field);
            return 0;
        }
        break;
    case ctrl::kNotifyLabelClick:
        if (auto* focused = qobject_cast<CGEdit*>(focusWidget())) focused->selectAll();
        break;
    default:
        break;
    }
    // The base: Tab moves on, Enter (the keypad's by now) runs Submit, Escape closes.
    return CMDIChildView::OnNotify(wParam, notify);
}

void CTradeWindow::OnKeyDown(int key, std::uint16_t flags) {
    if (m_nState == kAwaitingConfirm) {
        // Keys arrive here unchanged, so the main Enter is tested beside Tab; in OnFieldNotify it
        // has already become Tab.
        if (GetMode() == kModification &&
            ((key == win::VK_RETURN && flags == OrderSteps::kMainEnterFlags) ||
             key == win::VK_TAB)) {
            LeaveConfirm();
            return;
        }
        if (key == win::VK_ESCAPE) {
            CloseView();
            return;
        }
    }
    if (m_nState == kValidating || m_nState == kSending) return;
    // With the fields disabled the window takes the confirm key itself, in either mode.
    if (m_bRecordShown && key == win::VK_CONTROL && RightControlDown() &&
        m_nState == kAwaitingConfirm) {
        Confirm();
        return;
    }
    // Only the keypad's Enter asks for the cancellation. The state tests keep a trade that is
    // awaiting confirmation or already sent from being validated again.
    if (GetMode() == kCancellation && m_bRecordShown && key == win::VK_RETURN &&
        flags == OrderSteps::kKeypadEnterFlags && m_nState != kAwaitingConfirm &&
        m_nState != kComplete) {
        ValidateCancellation();
        return;
    }
    if (key == win::VK_ESCAPE) CloseView();
}
