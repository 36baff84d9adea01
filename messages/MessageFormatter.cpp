#include "messages/MessageFormatter.h"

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

} // namespace

CMessageFormatter::CMessageFormatter(COnlineFilterDlg* const* filters)
    : CMessageFormatterBase(kMarket, filters) {
    Register(kDerivativesCodes);
}

void CMessageFormatter::Format(MessageFamily family, QByteArrayView message, MessageRecord* record,
                               MessageFlags* flags) {
    // Stand-in until the families' texts are built: a message of a shown family becomes its
    // line prefix (time, machine), shown and stored; the families that only update the local
    // database leave no trace yet.
    if (IsStoreOnly(family)) {
        *flags = 0;
        return;
    }
    WritePrefix(*record, message, family);
    record->lineCount = 1;
    *flags = MessageFlag::kStore | MessageFlag::kShow;
}
