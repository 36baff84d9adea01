#include "messages/MessageFormatter.h"

#include "localdb/LocalDB.h"
#include "messages/ConfirmationTexts.h"
#include "printing/ThreadHandlerWnd.h"
#include "protocol/FieldText.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "responses/GiveUpMessages.h"
#include "responses/HostTransaction.h"
#include "responses/OrderMessages.h"
#include "responses/RecordLines.h"
#include "services/GlobalHandler.h"
#include "services/GlobalHandlerCodes.h"
#include "services/Messages.h"
#include "shell/AppData.h"
#include "shell/WindowKinds.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <span>

namespace {

using MessageFormatterF = MessageFamily;

// The currency-derivatives market's own codes, in the order they are registered.
constexpr MessageCodeEntry kDerivativesCodes[] = {
    {6522, MessageFormatterF::MarketStatus},      {6585, MessageFormatterF::MarketStatus},
    {5733, MessageFormatterF::DealerLimits},      {4001, MessageFormatterF::ExPlReply},
    {4002, MessageFormatterF::ExPlReply},         {4006, MessageFormatterF::ExPlReply},
    {4007, MessageFormatterF::ExPlReply},         {4009, MessageFormatterF::ExPlReply},
    {4010, MessageFormatterF::ExPlReply},         {4502, MessageFormatterF::GiveUpResult},
    {4505, MessageFormatterF::GiveUpResult},      {4506, MessageFormatterF::GiveUpResult},
    {4507, MessageFormatterF::GiveUpResult},      {4501, MessageFormatterF::GiveUpRequest},
    {4504, MessageFormatterF::GiveUpRequest},     {4508, MessageFormatterF::GiveUpTradeResult},
    {4509, MessageFormatterF::GiveUpTradeResult}, {4510, MessageFormatterF::GiveUpTradeResult},
    {5719, MessageFormatterF::CollateralLimit},   {5731, MessageFormatterF::UserLimits},
    {4511, MessageFormatterF::GiveUpApproval},    {4512, MessageFormatterF::GiveUpApproval},
    {2124, MessageFormatterF::SpreadOrder},       {2125, MessageFormatterF::SpreadOrder},
    {2126, MessageFormatterF::SpreadOrder},       {2154, MessageFormatterF::SpreadOrder},
    {2155, MessageFormatterF::SpreadOrder},       {2156, MessageFormatterF::SpreadOrder},
    {2133, MessageFormatterF::SpreadOrder},       {2134, MessageFormatterF::SpreadOrder},
    {2135, MessageFormatterF::SpreadOrder},       {2136, MessageFormatterF::SpreadOrder},
    {2137, MessageFormatterF::SpreadOrder},       {2138, MessageFormatterF::SpreadOrder},
    {2127, MessageFormatterF::SpreadOrder},       {2128, MessageFormatterF::SpreadOrder},
    {2129, MessageFormatterF::SpreadOrder},       {2119, MessageFormatterF::SpreadOrder},
    {9004, MessageFormatterF::SpreadOrder},       {2130, MessageFormatterF::SpreadOrder},
    {2131, MessageFormatterF::SpreadOrder},       {2132, MessageFormatterF::SpreadOrder},
    {6502, MessageFormatterF::JournalMessage},    {2101, MessageFormatterF::SpreadOrder},
    {5428, MessageFormatterF::UnlockRequest},     {5483, MessageFormatterF::UnlockRequest},
    {5484, MessageFormatterF::UnlockRequest},     {5772, MessageFormatterF::DealerSpreadLimits},
};
static_assert(std::size(kDerivativesCodes) == 48);

// The families that only update the local database: nothing of them is shown or stored.
bool IsStoreOnly(MessageFamily family) {
    return family == MessageFormatterF::StoreTokenUpdate ||
           family == MessageFormatterF::StoreSecurityStatusList ||
           family == MessageFormatterF::StoreOrderIndexNotice;
}

// Where the families read the symbol whose decimals the texts print prices with.
constexpr int kOrderSymbolAt = 64;
constexpr int kTradeSymbolAt = 142;
constexpr int kSymbolWidth = 10;

// The slips of the confirmations, by the bytes they copy.
struct Slip {
    uint32_t message;
    int length;
};
constexpr Slip kOrderSlip{Msg::OrderSlip, 240};
constexpr Slip kTradeSlip{Msg::DerivTradeSlip, 210};
constexpr Slip kSpreadSlip{Msg::SpreadOrderSlip, 404};
constexpr Slip kGiveUpSlip{Msg::GiveUpSlip, 122};
constexpr Slip kExerciseSlip{Msg::ExerciseSlip, 160};

// The order codes whose confirmation is printed as a slip, in either family and in the regular
// family only; the spread codes whose answer is printed.
constexpr int16_t kOrderSlipCodes[] = {2072, 2073, 2075, 2231, 9002};
constexpr int16_t kRegularOrderSlipCodes[] = {2042, 2074};
constexpr int16_t kSpreadSlipCodes[] = {2124, 2125, 2126, 2130, 2131, 2132,
                                        2133, 2136, 2154, 2155, 2156, 9004};
// The give-up results printed as slips.
constexpr int16_t kGiveUpSlipCodes[] = {4502, 4505, 4506, 4507};
// The exercise and position-liquidation answers printed as slips when accepted.
constexpr int16_t kExerciseSlipCodes[] = {4002, 4007, 4010};
// The give-up results the open Give up Trades dialog is told of.
constexpr int16_t kGiveUpDialogCodes[] = {4502, 4505};

bool Listed(std::span<const int16_t> codes, int16_t code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// What a family reads to choose its second set of operations, those of the auction book.
enum class Selector : uint8_t {
    None,
    BookTypeAt116, // the 16-bit book type is 7
    BookTypeAt98,
    DigitAt84,  // the character "4"
    DigitAt166, // the character "7"
};

// What the formatter does around the operation of a family's code.
struct Route {
    MessageFamily family;
    int symbolAt = -1; // the symbol whose decimals prices print with; -1: the last ones stay
    Selector selector = Selector::None;
    bool prefix = true; // the formatter begins line 0; else the operation writes it whole
    int lineCount = 1;  // before the operation, which may raise it
    int minLength = 0;  // a shorter message is shown as its prefix alone
    const Slip* slip = nullptr;
    std::span<const int16_t> slipCodes = {}; // in either family; every code when both are empty
    std::span<const int16_t> regularSlipCodes = {}; // in the regular family only
    bool slipRegularOnly = false;                   // no slip in the second family
    int dialogCopy = 0; // bytes posted to the open Give up Trades dialog; 0 none
    std::span<const int16_t> dialogCodes = {}; // every code when empty
};

constexpr Route kRoutes[] = {
    {.family = MessageFormatterF::OrderConfirmation,
     .symbolAt = kOrderSymbolAt,
     .selector = Selector::BookTypeAt116,
     .lineCount = 2,
     .minLength = int(sizeof(OrderMessage)),
     .slip = &kOrderSlip,
     .slipCodes = kOrderSlipCodes,
     .regularSlipCodes = kRegularOrderSlipCodes},
    {.family = MessageFormatterF::OrderNotice, .symbolAt = kOrderSymbolAt},
    {.family = MessageFormatterF::RequestOutcome, .symbolAt = kOrderSymbolAt},
    {.family = MessageFormatterF::SpreadOrderNotice, .symbolAt = kOrderSymbolAt},
    {.family = MessageFormatterF::FreezeResult, .symbolAt = kOrderSymbolAt, .lineCount = 2},
    {.family = MessageFormatterF::TradeChange, .symbolAt = 50, .selector = Selector::DigitAt84},
    {.family = MessageFormatterF::TradeChangeResult,
     .symbolAt = kTradeSymbolAt,
     .selector = Selector::DigitAt166,
     .slip = &kTradeSlip,
     .slipRegularOnly = true},
    {.family = MessageFormatterF::TradeConfirmation,
     .symbolAt = kTradeSymbolAt,
     .selector = Selector::DigitAt166,
     .prefix = false,
     .minLength = int(sizeof(TradeMessage)),
     .slip = &kTradeSlip},
    {.family = MessageFormatterF::GiveUpResult,
     .symbolAt = 60,
     .selector = Selector::BookTypeAt98,
     .prefix = false,
     .minLength = int(sizeof(GiveUpResultMessage)),
     .slip = &kGiveUpSlip,
     .slipCodes = kGiveUpSlipCodes,
     .dialogCopy = 122,
     .dialogCodes = kGiveUpDialogCodes},
    {.family = MessageFormatterF::GiveUpRequest,
     .symbolAt = 60,
     .prefix = false,
     .minLength = kGiveUpAckLength},
    {.family = MessageFormatterF::GiveUpTradeResult,
     .symbolAt = kTradeSymbolAt,
     .minLength = int(sizeof(GiveUpTradeMessage)),
     .slip = &kTradeSlip},
    {.family = MessageFormatterF::GiveUpApproval, .prefix = false, .dialogCopy = 290},
    {.family = MessageFormatterF::CollateralLimit,
     .prefix = false,
     .minLength = int(sizeof(CollateralLimitMessage))},
};

const Route* RouteOf(MessageFamily family) {
    for (const Route& route : kRoutes)
        if (route.family == family) return &route;
    return nullptr;
}

// Whether the message asks for the second family's operation; a message too short to say is of
// the regular family.
bool SecondFamily(QByteArrayView message, Selector selector) {
    const auto bookType = [&](int at) {
        return message.size() >= at + 2 &&
               Wire::GetI16(reinterpret_cast<const uint8_t*>(message.data()) + at) ==
                   BookType::Auction;
    };
    const auto digit = [&](int at, char c) { return message.size() > at && message[at] == c; };
    switch (selector) {
    case Selector::BookTypeAt116:
        return bookType(116);
    case Selector::BookTypeAt98:
        return bookType(98);
    case Selector::DigitAt84:
        return digit(84, '4');
    case Selector::DigitAt166:
        return digit(166, '7');
    case Selector::None:
        break;
    }
    return false;
}

bool PostsSlip(const Route& route, int16_t code, bool second) {
    if (!route.slip || (second && route.slipRegularOnly)) return false;
    if (route.slipCodes.empty() && route.regularSlipCodes.empty()) return true;
    return Listed(route.slipCodes, code) || (!second && Listed(route.regularSlipCodes, code));
}

int16_t CodeOf(QByteArrayView message) {
    return message.size() >= int(sizeof(MessageHeader))
               ? reinterpret_cast<const MessageHeader*>(message.data())->transCode
               : int16_t(0);
}

// The symbol field at an offset, trailing blanks cut; empty when the message is too short.
QByteArrayView SymbolAt(QByteArrayView message, int at) {
    if (message.size() < at + kSymbolWidth) return {};
    return TrimmedRight(message.sliced(at, kSymbolWidth));
}

// A copy of the first bytes of a message, taken before its operation changes anything; zeros
// after a short message.
QByteArray CopyOf(QByteArrayView message, int length) {
    QByteArray copy(message.first(std::min<qsizetype>(message.size(), length)).toByteArray());
    copy.resize(length, '\0');
    return copy;
}

void PostSlip(const QByteArray& copy, const Slip& slip) {
    CThreadHandlerWnd::PostSlip(slip.message, copy);
}

void PostToGiveUpDialog(const QByteArray& copy) {
    const WindowKindTable::Snapshot open = gApp.m_WindowKinds.Windows(kWndGiveUpTrades);
    if (open.count > 0)
        gHandler.PostDataMessage(open.handles[0], Msg::HostMessage, 0, copy.constData(),
                                 int(copy.size()));
}

} // namespace

CMessageFormatter::CMessageFormatter(COnlineFilterDlg* const* filters)
    : CMessageFormatterBase(kMarket, filters) {
    Register(kDerivativesCodes);
    rejectionTexts.Add(ConfirmationTextTables::DerivativesRejections());
    nameTexts.Add(ConfirmationTextTables::DerivativesNames());
}

void CMessageFormatter::Format(MessageFamily family, QByteArrayView message, MessageRecord* record,
                               MessageFlags* flags) {
    if (IsStoreOnly(family)) {
        *flags = 0;
        if (family == MessageFormatterF::StoreOrderIndexNotice) UpdateOrderIndex(message);
        if (family == MessageFormatterF::StoreSecurityStatusList) StoreSecurityStatusList(message);
        if (family == MessageFormatterF::StoreTokenUpdate) StoreTokenUpdate(message);
        return;
    }
    *flags = MessageFlag::kStore | MessageFlag::kShow;
    if (RouteOf(family)) {
        if (!RunOperation(family, message, *record)) *flags = 0;
        return;
    }
    switch (family) {
    case MessageFormatterF::SpreadOrder:
        FormatSpreadOrder(message, *record);
        return;
    case MessageFormatterF::StopLossTriggered:
        FormatStopLossTriggered(message, *record);
        return;
    case MessageFormatterF::MarketStatus:
        FormatMarketStatus(message, *record, *flags);
        return;
    case MessageFormatterF::JournalMessage:
        FormatJournalMessage(message, *record, *flags);
        return;
    case MessageFormatterF::SecurityStatus:
        FormatSecurityStatus(message, *record, *flags);
        return;
    case MessageFormatterF::TurnoverAlert:
        FormatTurnoverAlert(message, *record, *flags);
        return;
    case MessageFormatterF::Outage:
        FormatOutage(message, *record);
        return;
    case MessageFormatterF::GeneralMessage:
        FormatGeneralMessage(message, *record, *flags);
        return;
    case MessageFormatterF::SignOnOff:
        FormatSignOnOff(message, *record);
        return;
    case MessageFormatterF::UnlockRequest:
        FormatUnlockRequest(message, *record, *flags);
        return;
    case MessageFormatterF::BranchLimits:
    case MessageFormatterF::UserLimits:
        FormatValueLimits(message, *record, *flags);
        return;
    case MessageFormatterF::DealerLimits:
    case MessageFormatterF::DealerSpreadLimits:
        FormatDealerLimits(message, *record, *flags);
        return;
    case MessageFormatterF::ExPlReply:
        FormatExPlReply(message, *record);
        return;
    default:
        break;
    }
    // A family without texts of its own: the prefix (time, machine), shown and stored.
    WritePrefix(*record, message, family);
    record->lineCount = 1;
}

CMessageFormatter::ExPlTexts CMessageFormatter::s_fnExPlTexts;

void CMessageFormatter::FormatExPlReply(QByteArrayView message, MessageRecord& record) {
    WritePrefix(record, message, MessageFormatterF::ExPlReply);
    record.lineCount = 1;
    const MessageHeader* header = message.size() >= int(sizeof(MessageHeader))
                                      ? reinterpret_cast<const MessageHeader*>(message.data())
                                      : nullptr;
    const bool slip = header && message.size() >= kExerciseSlip.length && header->errorCode == 0 &&
                      Listed(kExerciseSlipCodes, header->transCode);
    const QByteArray copy = slip ? CopyOf(message, kExerciseSlip.length) : QByteArray();
    // A message too short for its layout keeps the prefix alone.
    if (s_fnExPlTexts) s_fnExPlTexts(message, record);
    if (slip) Post([copy] { PostSlip(copy, kExerciseSlip); });
}

CHostTransaction& CMessageFormatter::Host(QByteArrayView message, int symbolAt) {
    CHostTransaction& host = *GetHostTransaction();
    if (symbolAt >= 0) host.SetDecimals(gHandler.GetSymbolDecimals(SymbolAt(message, symbolAt)));
    return host;
}

ConfirmationTexts CMessageFormatter::Texts() const {
    return {&rejectionTexts, &nameTexts};
}

int CMessageFormatter::RunOperation(MessageFamily family, QByteArrayView message,
                                    MessageRecord& record) {
    const Route& route = *RouteOf(family);
    if (message.size() < route.minLength) {
        // Too short for its layout: the prefix alone.
        WritePrefix(record, message, route.family);
        record.lineCount = 1;
        return 1;
    }
    if (route.prefix) {
        WritePrefix(record, message, route.family);
        record.lineCount = route.lineCount;
    }
    const int16_t code = CodeOf(message);
    const bool second = SecondFamily(message, route.selector);
    const HostTxOp op = HostTxOperationFor(code, second ? BookType::Auction : BookType::RegularLot);
    // A code without an operation in its family keeps the prefix (and the empty lines counted).
    if (op == HostTxOp::None) return 1;
    const bool slip = PostsSlip(route, code, second);
    const bool toDialog =
        route.dialogCopy && (route.dialogCodes.empty() || Listed(route.dialogCodes, code));
    const QByteArray slipCopy = slip ? CopyOf(message, route.slip->length) : QByteArray();
    const QByteArray dialogCopy = toDialog ? CopyOf(message, route.dialogCopy) : QByteArray();
    QByteArray working = message.toByteArray();
    const int shown = Host(message, route.symbolAt).Format(op, working, record, Texts());
    if (shown && !route.prefix && record.lines[0][0] == '\0') {
        // The give-up request states (4511, 4512) only clear the request's pending mark and
        // write no line of their own: the record keeps the prefix, so the state still shows.
        WritePrefix(record, message, route.family);
        record.lineCount = std::max<int16_t>(record.lineCount, 1);
    }
    if (slip) Post([slipCopy, kind = route.slip] { PostSlip(slipCopy, *kind); });
    if (toDialog) Post([dialogCopy] { PostToGiveUpDialog(dialogCopy); });
    return shown;
}

void CMessageFormatter::Post(std::function<void()> post) {
    if (m_held)
        m_held->push_back(std::move(post));
    else
        post();
}

void CMessageFormatter::ReleasePosts() {
    if (!m_held) return;
    const std::vector<std::function<void()>> held = std::move(*m_held);
    m_held.reset();
    for (const std::function<void()>& post : held)
        post();
}

void CMessageFormatter::FormatSpreadOrder(QByteArrayView message, MessageRecord& record) {
    WritePrefix(record, message, MessageFormatterF::SpreadOrder);
    const int16_t code = CodeOf(message);
    const bool slip = Listed(kSpreadSlipCodes, code);
    const QByteArray copy = slip ? CopyOf(message, kSpreadSlip.length) : QByteArray();
    QByteArray working = message.toByteArray();
    // A message too short for its layout keeps the prefix alone.
    record.lineCount = 1;
    Host(message, kOrderSymbolAt).FormatSpreadOrder(code, working, record, Texts());
    if (slip) PostSlip(copy, kSpreadSlip);
}

void CMessageFormatter::FormatStopLossTriggered(QByteArrayView message, MessageRecord& record) {
    const auto m = ReadMessage<TradeMessage>(message);
    if (!m) {
        WritePrefix(record, message, MessageFormatterF::StopLossTriggered);
        record.lineCount = 1;
        return;
    }
    SetFieldText(record.symbol, TrimmedRight(QByteArrayView(m->contract.symbol, kSymbolWidth)));
    SetFieldText(record.instrument, TrimmedRight(QByteArrayView(m->contract.instrument, 6)));
    record.expiry = FromWire(m->contract.expiry);
    record.strike = FromWire(m->contract.strike);
    SetFieldText(record.optionType, TrimmedRight(QByteArrayView(m->contract.optionType, 2)));
    SetFieldText(record.member, TrimmedRight(QByteArrayView(m->cBrokerId, 5)));
    SetFieldText(record.category, QByteArrayView("ORD"));
    record.logTime = m->header.logTime;
    record.lineCount = 1;
    CHostTransaction& host = Host(message, kTradeSymbolAt);
    host.StoreStopLossTrigger(message);

    WritePrefix(record, message, MessageFormatterF::StopLossTriggered);
    RecordLines out(record);
    QByteArray number, name, date;
    gHandler.AppendWireDouble(&m->dOrderNumber, number);
    gHandler.FormatInstrumentSymbol(m->contract.instrument, name);
    gHandler.FormatHostDateTime(record.expiry, &date, nullptr);
    out << StringTable::Load(IDS_OT_ORDER) << ' ' << number << ' ' << name << ' ' << date << "  ";
    if (record.strike != -1)
        out << QByteArray::number(record.strike * 1e-7, 'f',
                                  gHandler.GetSymbolDecimals(SymbolAt(message, kTradeSymbolAt)))
            << ' ';
    if (QByteArrayView(m->contract.optionType, 2) != "XX")
        out << QByteArrayView(m->contract.optionType, 2) << ' ';
    out << StringTable::Load(FromWire(m->iBuySell) == 1 ? IDS_OT_NT_BUY : IDS_OT_NT_SELL) << ' '
        << StringTable::Load((m->terms[0] & OrderTerms::kMarketIfTouched) ? IDS_OT_MIT_TRIGGERED
                                                                          : IDS_OT_SL_TRIGGERED);
}

void CMessageFormatter::UpdateOrderIndex(QByteArrayView message) {
    const auto m = ReadMessage<OrderMessage>(message);
    if (!m || !gLocalDB) return;
    const OrderTradeIndexB key = CurrentOrderKey(FromWire(m->dOrderNumber));
    gLocalDB->UpdateLDBIndexBRec(&key, CodeOf(message), FromWire(m->lPrice), 1);
}
