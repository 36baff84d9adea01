#include "messages/MessageFormatter.h"

#include "comm/TransCodes.h"
#include "localdb/LocalDB.h"
#include "localdb/RecordText.h"
#include "messages/ConfirmationTexts.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "responses/HostTransaction.h"
#include "responses/OrderMessages.h"
#include "responses/RecordLines.h"
#include "services/GlobalHandler.h"
#include "services/GlobalHandlerCodes.h"
#include "services/Messages.h"
#include "shell/AppData.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

using F = MessageFamily;

// The currency-derivatives market's own codes, in the order they are registered.
constexpr MessageCodeEntry kDerivativesCodes[] = {
    {6522, F::MarketStatus},      {6585, F::MarketStatus},      {5733, F::DealerLimits},
    {4001, F::ExPlReply},         {4002, F::ExPlReply},         {4006, F::ExPlReply},
    {4007, F::ExPlReply},         {4009, F::ExPlReply},         {4010, F::ExPlReply},
    {4502, F::GiveUpResult},      {4505, F::GiveUpResult},      {4506, F::GiveUpResult},
    {4507, F::GiveUpResult},      {4501, F::GiveUpRequest},     {4504, F::GiveUpRequest},
    {4508, F::GiveUpTradeResult}, {4509, F::GiveUpTradeResult}, {4510, F::GiveUpTradeResult},
    {5719, F::CollateralLimit},   {5731, F::UserLimits},        {4511, F::GiveUpApproval},
    {4512, F::GiveUpApproval},    {2124, F::SpreadOrder},       {2125, F::SpreadOrder},
    {2126, F::SpreadOrder},       {2154, F::SpreadOrder},       {2155, F::SpreadOrder},
    {2156, F::SpreadOrder},       {2133, F::SpreadOrder},       {2134, F::SpreadOrder},
    {2135, F::SpreadOrder},       {2136, F::SpreadOrder},       {2137, F::SpreadOrder},
    {2138, F::SpreadOrder},       {2127, F::SpreadOrder},       {2128, F::SpreadOrder},
    {2129, F::SpreadOrder},       {2119, F::SpreadOrder},       {9004, F::SpreadOrder},
    {2130, F::SpreadOrder},       {2131, F::SpreadOrder},       {2132, F::SpreadOrder},
    {6502, F::JournalMessage},    {2101, F::SpreadOrder},       {5428, F::UnlockRequest},
    {5483, F::UnlockRequest},     {5484, F::UnlockRequest},     {5772, F::DealerSpreadLimits},
};
static_assert(std::size(kDerivativesCodes) == 48);

// The families that only update the local database: nothing of them is shown or stored.
bool IsStoreOnly(MessageFamily family) {
    return family == F::StoreTokenUpdate || family == F::StoreSecurityStatusList ||
           family == F::StoreOrderIndexNotice;
}

// Where the families read the symbol whose decimals the texts print prices with.
constexpr int kOrderSymbolAt = 64;
constexpr int kTradeSymbolAt = 142;
constexpr int kSymbolWidth = 10;
constexpr int kTradeBookAt = 166;
constexpr char kAuctionBookDigit = '7';

// The slips of the confirmations, by the bytes they copy.
struct Slip {
    uint32_t message;
    int length;
};
constexpr Slip kOrderSlip{Msg::OrderSlip, 240};
constexpr Slip kTradeSlip{Msg::DerivTradeSlip, 210};
constexpr Slip kSpreadSlip{Msg::SpreadOrderSlip, 404};

// The order codes whose confirmation is printed as a slip, in either family and in the regular
// family only; the spread codes whose answer is printed.
constexpr int16_t kOrderSlipCodes[] = {2072, 2073, 2075, 2231, 9002};
constexpr int16_t kRegularOrderSlipCodes[] = {2042, 2074};
constexpr int16_t kSpreadSlipCodes[] = {2124, 2125, 2126, 2130, 2131, 2132,
                                        2133, 2136, 2154, 2155, 2156, 9004};

template <std::size_t N> bool Listed(const int16_t (&codes)[N], int16_t code) {
    return std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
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

// A copy of the first bytes of a confirmation, taken before its operation changes anything.
QByteArray SlipCopy(QByteArrayView message, const Slip& slip) {
    QByteArray copy(message.first(std::min<qsizetype>(message.size(), slip.length)).toByteArray());
    copy.resize(slip.length, '\0');
    return copy;
}

void PostSlip(const QByteArray& copy, const Slip& slip) {
    if (!gApp.m_bOnlineSlipPrinting) return;
    gHandler.PostDataMessage(gApp.m_hPrintRelayWnd.load(), slip.message, 1, copy.constData(),
                             slip.length);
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
        if (family == F::StoreOrderIndexNotice) UpdateOrderIndex(message);
        return;
    }
    *flags = MessageFlag::kStore | MessageFlag::kShow;
    switch (family) {
    case F::OrderConfirmation:
        FormatOrderConfirmation(message, *record);
        return;
    case F::OrderNotice:
        FormatOrderNotice(message, *record);
        return;
    case F::TradeConfirmation:
        if (!FormatTradeConfirmation(message, *record)) *flags = 0;
        return;
    case F::SpreadOrder:
        FormatSpreadOrder(message, *record);
        return;
    case F::StopLossTriggered:
        FormatStopLossTriggered(message, *record);
        return;
    case F::FreezeResult:
        FormatFreezeResult(message, *record);
        return;
    default:
        break;
    }
    // Stand-in until the other families' texts are built: a message of a shown family becomes
    // its line prefix (time, machine), shown and stored.
    WritePrefix(*record, message, family);
    record->lineCount = 1;
}

CHostTransaction& CMessageFormatter::Host(QByteArrayView message, int symbolAt) {
    CHostTransaction& host = *GetHostTransaction();
    host.SetDecimals(gHandler.GetSymbolDecimals(SymbolAt(message, symbolAt)));
    return host;
}

ConfirmationTexts CMessageFormatter::Texts() const {
    return {&rejectionTexts, &nameTexts};
}

void CMessageFormatter::FormatOrderConfirmation(QByteArrayView message, MessageRecord& record) {
    WritePrefix(record, message, F::OrderConfirmation);
    record.lineCount = 2;
    const auto order = ReadMessage<OrderMessage>(message);
    if (!order) {
        // Too short for an order message: its prefix alone.
        record.lineCount = 1;
        return;
    }
    const int16_t code = CodeOf(message);
    const int16_t bookType = FromWire(order->iBookType);
    const HostTxOp op = HostTxOperationFor(code, bookType);
    // A code without an operation in its book's family keeps the prefix and an empty line.
    if (op == HostTxOp::None) return;
    const bool slip = Listed(kOrderSlipCodes, code) ||
                      (bookType != BookType::Auction && Listed(kRegularOrderSlipCodes, code));
    const QByteArray copy = slip ? SlipCopy(message, kOrderSlip) : QByteArray();
    QByteArray working = message.toByteArray();
    Host(message, kOrderSymbolAt).Format(op, working, record, Texts());
    if (slip) PostSlip(copy, kOrderSlip);
}

void CMessageFormatter::FormatFreezeResult(QByteArrayView message, MessageRecord& record) {
    WritePrefix(record, message, F::FreezeResult);
    record.lineCount = 2;
    QByteArray working = message.toByteArray();
    Host(message, kOrderSymbolAt)
        .Format(HostTxOperationFor(CodeOf(message), BookType::RegularLot), working, record,
                Texts());
}

void CMessageFormatter::FormatOrderNotice(QByteArrayView message, MessageRecord& record) {
    WritePrefix(record, message, F::OrderNotice);
    QByteArray working = message.toByteArray();
    Host(message, kOrderSymbolAt)
        .Format(HostTxOperationFor(CodeOf(message), BookType::RegularLot), working, record,
                Texts());
}

int CMessageFormatter::FormatTradeConfirmation(QByteArrayView message, MessageRecord& record) {
    if (message.size() < qsizetype(sizeof(TradeMessage))) {
        // Too short for a trade: its prefix alone.
        WritePrefix(record, message, F::TradeConfirmation);
        record.lineCount = 1;
        return 1;
    }
    // The operation writes the whole first line.
    const QByteArray copy = SlipCopy(message, kTradeSlip);
    const bool auction =
        message.size() > kTradeBookAt && message[kTradeBookAt] == kAuctionBookDigit;
    QByteArray working = message.toByteArray();
    const int shown =
        Host(message, kTradeSymbolAt)
            .Format(HostTxOperationFor(TransCode::TradeConfirmed,
                                       auction ? BookType::Auction : BookType::RegularLot),
                    working, record, Texts());
    PostSlip(copy, kTradeSlip);
    return auction ? 1 : shown;
}

void CMessageFormatter::FormatSpreadOrder(QByteArrayView message, MessageRecord& record) {
    WritePrefix(record, message, F::SpreadOrder);
    const int16_t code = CodeOf(message);
    const bool slip = Listed(kSpreadSlipCodes, code);
    const QByteArray copy = slip ? SlipCopy(message, kSpreadSlip) : QByteArray();
    QByteArray working = message.toByteArray();
    Host(message, kOrderSymbolAt).StoreSpreadOrder(code, working);
    // Stand-in until the spread, two-leg and three-leg texts are built: the record keeps the
    // prefix.
    record.lineCount = 1;
    if (slip) PostSlip(copy, kSpreadSlip);
}

void CMessageFormatter::FormatStopLossTriggered(QByteArrayView message, MessageRecord& record) {
    const auto m = ReadMessage<TradeMessage>(message);
    if (!m) {
        WritePrefix(record, message, F::StopLossTriggered);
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

    WritePrefix(record, message, F::StopLossTriggered);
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
