// The multi-leg order window with an order fetched for modification or cancellation, and the
// host's replies that reach it.

#include "controls/GButton.h"
#include "controls/GEdit.h"
#include "orders/MultiLegOrderWindow.h"
#include "orders/OrderRequest.h"
#include "orders/PresetCodes.h"
#include "orders/SentRequest.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/WinMessages.h"
#include "protocol/FieldText.h"
#include "protocol/MessageHeader.h"
#include "protocol/TransCodes.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "responses/OrderMessages.h"
#include "services/GlobalHandler.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/GlobalHandlerShell.h"
#include "shell/MDIChild.h"
#include "shell/UserTypes.h"
#include "shell/WindowKinds.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::int16_t kFetchedClient = 1;
// The fetched record says 2 for proprietary, while OrderPreset says 1 for proprietary and 2 for a
// client, and BuildEntryRecord writes 1 for a client and 0 otherwise. The three codings are not
// interchangeable, so convert between them and never copy the number across.
constexpr std::int16_t kFetchedProprietary = 2;

QString SideText(std::int16_t side) {
    return side == 1 ? QStringLiteral("BUY") : side == 2 ? QStringLiteral("SELL") : QString();
}

QString ExpiryText(std::int32_t hostTime) {
    QByteArray date;
    gHandler.FormatHostDateTime(hostTime, &date, nullptr);
    return QString::fromLatin1(date);
}

QString StrikeText(std::int32_t strike) {
    // A negative strike stands for "no strike", the same -1 that BuildEntryRecord stores for an
    // empty strike input, so a futures leg shows a blank here rather than a negative price.
    if (strike < 0) return QString();
    QByteArray text;
    gHandler.FormatPriceInt(strike, text, 4, 0);
    return QString::fromLatin1(text);
}

// The host's answers to the window's requests, by the first confirmation of the request they
// answer: an entry (its acknowledgement, confirmations and refusals), a modification, a
// cancellation; 0 for any other code.
constexpr std::int16_t kSpreadRequested = 2101, kSpreadModRequested = 2119;
// ConfirmOrder registers one of these three family codes with m_HostWait, so every code that
// answers a request must map to the family used there. For example 2134 gives SpreadOrderModified
// and 2128 gives SpreadOrderCancelled; a 0 makes OnReply skip the wait handling altogether.
std::int16_t AnswerFamily(std::int16_t code) {
    if (code == kSpreadRequested || (code >= 2124 && code <= 2126) ||
        (code >= 2154 && code <= 2156))
        return TransCode::SpreadOrderConfirmed;
    if (code == kSpreadModRequested || (code >= 2133 && code <= 2138))
        return TransCode::SpreadOrderModified;
    if (code >= 2127 && code <= 2132) return TransCode::SpreadOrderCancelled;
    return 0;
}

// The order an answer names, as the wait keys it.
std::int64_t AnswerKey(const std::uint8_t* data, int length) {
    const auto m = ReadMessage<SpreadOrderMessage>(
        QByteArrayView(reinterpret_cast<const char*>(data), length));
    // A message that does not read as a spread order gives kNoKey, which is also the key
    // ConfirmOrder registers for a new order that has no number yet.
    return m ? CAwaitedReply::OrderKey(FromWire(m->leg1.dOrderNumber)) : CAwaitedReply::kNoKey;
}

// The book type's number for the reading of a reply; 0 for an unknown text.
int BookTypeNumber(QByteArrayView text) {
    const struct {
        std::uint16_t id;
        int number;
    } books[] = {{IDS_BOOK_RL, 1}, {IDS_BOOK_ST, 2}, {IDS_BOOK_SL, 3}, {IDS_BOOK_NT, 4},
                 {IDS_BOOK_OL, 5}, {IDS_BOOK_RD, 6}, {IDS_BOOK_AU, 7}, {IDS_BOOK_LIST_MT, 10}};
    const QString book = QString::fromLatin1(text);
    // The empty text is ruled out before the comparison, so a string that loads as empty cannot
    // match a blank book type and give it a number.
    for (const auto& b : books)
        if (!book.isEmpty() && book == StringTable::LoadString(b.id)) return b.number;
    return 0;
}

} // namespace

// Stores the fetched order in the three places the window reads later: m_pFetched for the record
// itself, m_pFetchedDetails for the client fields, and m_pPreset for the operation and side.
// ShowFetchedOrder reads m_pFetched and m_pPreset, so this has to run first.
void CMultiLegOrderWindow::TakeFetchedOrder(const SpreadDetailsRecord& order, bool modification) {
    m_pFetched = std::make_unique<SpreadDetailsRecord>(order);
    // The order window's entry area holds the fetched client fields: its client layout puts
    // them back when the dealer turns the order to a client's again.
    m_pFetchedDetails = std::make_unique<OrderEntryRecord>();
    if (order.proClient != kFetchedProprietary)
        SetFieldText(m_pFetchedDetails->account, ::FieldText(order.account));
    SetFieldText(m_pFetchedDetails->participant, ::FieldText(order.participant));
    SetFieldText(m_pFetchedDetails->remarks, ::FieldText(order.remarks));
    m_nLastDetailsCode = modification ? kModificationDetails : kCancellationDetails;
    // The field is overwritten with the operation wanted now, using the same values
    // BuildEntryRecord puts in the record built from the screen.
    m_pFetched->noCheck =
        modification ? SpreadOperation::kModification : SpreadOperation::kCancellation;
    OrderPreset& p = *m_pPreset;
    // Clearing the whole preset first keeps fields of the preceding order out of this one;
    // whatever is not set below stays zero.
    std::memset(&p, 0, sizeof p);
    // The second leg carries the direction of a spread: ApplyLayout gives a buy spread SELL on leg
    // 1 and BUY on leg 2. A fetched order with leg 2 on BUY is therefore a buy.
    p.side = order.legs[1].side;
    p.operation = modification ? PresetOp::kMultiLegModification : PresetOp::kMultiLegCancellation;
    p.orderNumber = order.orderNumber;
    p.market = kMarketCD;
    CopyFieldText(p.instrument, order.legs[0].instrument);
    CopyFieldText(p.symbol, order.legs[0].symbol);
    SetFieldText(p.expiry, ExpiryText(order.legs[0].expiry).toLatin1());
    SetFieldText(p.strike, StrikeText(order.legs[0].strike).toLatin1());
    CopyFieldText(p.optionType, order.legs[0].optionType);
    p.proClient = order.proClient == kFetchedProprietary ? 1 : 2;
    if (order.proClient != kFetchedProprietary) SetFieldText(p.account, ::FieldText(order.account));
    SetFieldText(p.remarks, ::FieldText(order.remarks));
}

// Fills the form from m_pFetched in a fixed order: layout first, then values, then locks.
// ApplyLayout resets sides, prices and check boxes, so any value written before it would be lost,
// and the locks come last because the layout opens inputs again.
void CMultiLegOrderWindow::ShowFetchedOrder(bool modification) {
    const SpreadDetailsRecord& r = *m_pFetched;
    // A window that is not on screen may still hold an earlier order's legs and lists, so it is
    // reset and given a provisional type from the preset's side before the record's own type is
    // applied.
    if (!isVisible()) {
        ResetLegs();
        const int type = m_pPreset->side == PresetSide::kSell ? kSellSpread : kBuySpread;
        SelectOrderType(type);
        ApplyLayout(type);
    }
    // A kind outside the known order types is shown as a buy spread, the same fallback ApplyLayout
    // and BuildEntryRecord use.
    const int type = r.kind >= kBuySpread && r.kind <= kThreeLeg ? r.kind : kBuySpread;
    // The list must show the type before ApplyLayout runs, because the price alignment and the
    // treasury-bill captions it updates read the type back from the list.
    Select(kOrderTypeList, OrderTypeText(type));
    ApplyLayout(type);
    SetButtonChecked(kAllOrNoneButton, r.allOrNone == 1);
    SetButtonChecked(kImmediateButton, r.carriedWord == 1);
    SetButtonChecked(kColButton, r.col == 1);
    const bool proprietary = r.proClient == kFetchedProprietary;
    Select(kProClient, proprietary ? QStringLiteral("PRO") : QStringLiteral("CLI"));
    if (proprietary)
        OnProSelected();
    else
        OnClientSelected();
    if (!proprietary) SetText(kAccount, QString::fromLatin1(::FieldText(r.account)));
    SetText(kParticipant, QString::fromLatin1(::FieldText(r.participant)));
    const int legs = type == kThreeLeg ? 3 : 2;
    for (int leg = 0; leg < legs; ++leg) {
        const SpreadDetailsLeg& l = r.legs[leg];
        const int i = LegInstrument(leg);
        const int side = leg == 0 ? int(kSide) : leg == 1 ? kLeg2Side : kLeg3Side;
        Select(side, SideText(l.side));
        Select(i, QString::fromLatin1(::FieldText(l.instrument)));
        // The field layout of the leg follows its instrument and puts placeholders into the
        // inputs, so it runs before the expiry, strike and option type are filled in.
        ShowLegFields(i);
        SetText(i + 1, QString::fromLatin1(::FieldText(l.symbol)));
        SetText(i + 3, ExpiryText(l.expiry));
        SetText(i + 4, StrikeText(l.strike));
        // "XX" marks a leg without an option type; BuildEntryRecord writes it back when the input
        // is empty.
        if (::FieldText(l.optionType) != "XX")
            Select(i + 5, QString::fromLatin1(::FieldText(l.optionType)));
        // A spread has one quantity and one price difference, both on leg 1, so leg 2 stays blank
        // there. In two-leg and three-leg orders each leg shows its own.
        if (leg == 0 || type >= kTwoLeg) {
            SetText(i + 6, QString::number(l.remaining));
            if (leg == 0 && (type == kBuySpread || type == kSellSpread))
                ShowPriceDifference(QString::fromLatin1(::FieldText(l.price)));
            else
                SetText(LegPrice(leg), QString::fromLatin1(::FieldText(l.price)));
        }
    }

    if (modification) {
        for (const int i : {0, 4, 5, 6, 7, 8, 9, kLeg2Side, kLeg3Side, kOrderTypeList})
            EnableField(i, false);
        // The range ends at the option type, so leg 2's quantity and price keep the state
        // ApplyLayout gave them: open for two-leg and three-leg orders, locked for spreads.
        for (int i = kLeg2Instrument; i <= kLeg2OptionType; ++i)
            EnableField(i, false);
        for (int i = kLeg3Instrument; i <= kLeg3OptionType; ++i)
            EnableField(i, false);
        for (const int i : {int(kQuantity), int(kPriceWhole), int(kProClient)})
            EnableField(i, true);
        Button(kAllOrNoneButton)->setEnabled(true);
        if (type == kBuySpread || type == kSellSpread) {
            Button(kImmediateButton)->setEnabled(true);
            Button(kColButton)->setVisible(true);
        }
        EnableField(kAccount, !proprietary);
        SetText(kRemarks, QString());
        EnableField(kRemarks, false);
        EnableField(kLeg3Quantity, type == kThreeLeg);
        EnableField(kLeg3Price, type == kThreeLeg);
    } else {
        // A cancellation leaves nothing to type in. The focus then goes to the window itself,
        // which is why keyPressEvent accepts the keypad's Enter for a cancellation.
        for (int i = 0; i <= kRemarks; ++i)
            EnableField(i, false);
        for (int i = kLeg2Side; i <= kColButton; ++i)
            if (QWidget* w = GetInput(i)) w->setEnabled(false);
    }
    if (GetFrame()) GetFrame()->ShowFrame(1);
    show();
    if (modification)
        FocusInput(kQuantity);
    else
        setFocus();
    // The status line takes its caption from the operation and from m_pFetched, so both must be in
    // place before the state is set.
    SetEntryState(0);
    update();
}

bool CMultiLegOrderWindow::OpenFetchedOrder(const std::uint8_t* data, int length,
                                            bool modification) {
    if (length < int(sizeof(SpreadDetailsRecord))) return false;
    SpreadDetailsRecord order;
    // The record is copied out of the message buffer because the caller frees that buffer as soon
    // as this returns.
    std::memcpy(&order, data, sizeof order);
    m_pLegRequest = std::make_unique<COrderRequest>();
    TakeFetchedOrder(order, modification);
    ShowFetchedOrder(modification);
    return true;
}

// Takes a host message whose buffer handle is in lParam and whose length is in the high word of
// wParam. Each way out must either free the block or hand it on exactly once. Order answers settle
// the wait first; what remains is interpreted by the request object.
win::LRESULT CMultiLegOrderWindow::OnReply(win::WPARAM wParam, win::LPARAM lParam) {
    const auto block = static_cast<intptr_t>(lParam);
    const int length = int(win::HIWORD(static_cast<std::uint32_t>(wParam)));
    std::uint8_t* data = nullptr;
    if (!gHandler.LockMessageBuffer(block, &data, CGlobalHandler::PoolBlock) ||
        length < int(sizeof(MessageHeader))) {
        gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
        return 0;
    }
    MessageHeader header;
    std::memcpy(&header, data, sizeof header);
    // An answer to a spread, two-leg or three-leg order ends the wait of the request it answers;
    // the window shows only its own kind of refusal of that request, the message area the rest.
    if (const std::int16_t answered = AnswerFamily(header.transCode)) {
        const bool requested =
            header.transCode == kSpreadRequested || header.transCode == kSpreadModRequested;
        // The wait is told of the answer before any return below, whichever branch is taken.
        // ShowStatusLine asks it whether a modification is still waiting, so the order matters.
        const bool awaited = m_HostWait.Take(answered, AnswerKey(data, length), !requested) ==
                             CAwaitedReply::kCurrent;
        // The exchange refused the request sent (its entry, modification or cancellation): the
        // window no longer says it is complete.
        const QByteArrayView message(reinterpret_cast<const char*>(data), length);
        // State 6 means the request has been sent. TakeRefusal stands last so that it is asked
        // only about a message that is one of the listed refusals.
        if (m_nEntryState == 6 &&
            CSentRequest::IsRefusal(message,
                                    {2154, 2155, 2156, 2133, 2134, 2135, 2127, 2128, 2129}) &&
            m_SentRequest.TakeRefusal(message)) {
            GiveUpSent(CSentRequest::kRefusedText);
            gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
            return 1;
        }
        const bool shown =
            std::find(std::begin(kMultiLegWindowRefusals), std::end(kMultiLegWindowRefusals),
                      header.errorCode) != std::end(kMultiLegWindowRefusals);
        // Only an awaited answer whose error code is in the window's own refusal list goes on to
        // be interpreted below.
        if (!awaited || !shown) {
            // The answer the window waited for ends a sent modification's "Sending to Host...";
            // the message area tells what the host did.
            if (awaited && m_nEntryState == 6) ShowStatusLine();
            gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
            return 1;
        }
    }
    const bool entry = GetOperation() == PresetOp::kSpreadOrder;
    if (header.errorCode != 0) {
        if (gApp.m_bNetworkError.load() != 0) {
            gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
            return 0;
        }
        if (!entry) {
            // A rejection of an order this window did not enter is the order window's to show.
            const win::HWND orderWindow = gApp.m_WindowKinds.Slot(kWndOrder, 0).hWnd;
            // A successful post passes the block to the order window, which must then free it;
            // only when the post fails is it still this method's to free.
            if (!win::PostMessage(orderWindow, Msg::HostMessage, wParam, lParam))
                gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
            CloseView();
            return 1;
        }
    }
    if (CMDIChildView* order = gHandlerShell.FindVisibleWindow(kWndOrder)) order->CloseView();
    // Remembered before the reset, since the choice at the end between showing and skipping the
    // error text depends on it.
    const bool fetched = m_pFetched != nullptr;
    m_pFetched.reset();
    OrderEntryRecord probe{};
    probe.operation = m_pPreset->operation;
    probe.side = m_pPreset->side;
    probe.bookType = std::int16_t(BookTypeNumber(::FieldText(m_pPreset->bookType)));
    // A reply can arrive before Submit or OpenFetchedOrder has created a request object, so one is
    // made here if needed.
    if (!m_pLegRequest) m_pLegRequest = std::make_unique<COrderRequest>();
    SpreadDetailsRecord order{};
    int code = 0;
    QString text;
    const int result = m_pLegRequest->InterpretReplyInto(
        QByteArrayView(reinterpret_cast<const char*>(data), length), &probe, &order, &code, &text);
    if (result == 1) {
        if (text.isEmpty()) ShowError(QString(), 0);
        // The details go back to this window as an open message: 1723 becomes mode 3
        // (modification) and 1725 mode 4 (cancellation), which OnOpen passes to OpenFetchedOrder.
        if (code == TransCode::SpreadDetailsReply1723 || code == TransCode::SpreadDetailsReply1725)
            gHandler.PostDataMessage(this, Msg::OpenOrPreset,
                                     code == TransCode::SpreadDetailsReply1723 ? 3 : 4, &order,
                                     int(sizeof order));
    } else if (!entry || fetched) {
        // A plain spread entry with no fetched order does not reach this line, so its error text
        // is not shown here.
        ShowError(text, 0);
    }
    gHandler.FreeMessageBuffer(block, CGlobalHandler::PoolBlock);
    return 1;
}
