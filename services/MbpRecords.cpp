/*
 * Converts market-by-price messages in place by reversing the bytes of listed fields, and copies a
 * converted spread message into the window's layout. Each conversion checks the length before its
 * first write, then hands a table of offsets and widths to one shared helper. Reversal is its own
 * inverse, so a second call on the same message brings the wire order back; a spread message must
 * be converted exactly once before BuildSpreadMbpView reads it. No state is kept between calls.
 */
#include "services/MbpRecords.h"

#include "protocol/Wire.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace {

constexpr int16_t kMbpBroadcast = 7200;

// The offset counts from the base passed with the table: the message, one 7208 record or one
// spread level.
struct Field {
    size_t offset;
    size_t width;
};

void Reverse(uint8_t* p, size_t width) {
    std::reverse(p, p + width);
}

// Checks no bounds; the caller has already proved that the whole layout fits.
void MbpRecordsSwapFields(uint8_t* base, std::initializer_list<Field> fields) {
    for (const Field& f : fields)
        Reverse(base + f.offset, f.width);
}

// The 7208 conversion of both forms: the count, then each record's fields.
bool SwapOnlyMbp(std::span<uint8_t> message, MbpSwap way, size_t recordSize,
                 std::initializer_list<Field> fields) {
    if (message.size() < MbpLayout::kOnlyMbpFirst) return false;
    // The count is read without being changed, so a refused message keeps its bytes.
    uint8_t* count = message.data() + 40;
    const uint8_t swapped[2] = {count[1], count[0]};
    const int16_t records = ReadAt<int16_t>(way == MbpSwap::FromWire ? swapped : count);
    // The sign is tested first, since a negative count would become a huge size_t. Two 192-byte
    // records need 42 + 2 * 192 = 426 bytes; 425 are refused, extra bytes are accepted. A count of
    // 0 passes and only the count is reversed.
    if (records < 0 || MbpLayout::kOnlyMbpFirst + size_t(records) * recordSize > message.size())
        return false;
    Reverse(count, 2);
    for (int16_t i = 0; i < records; ++i)
        MbpRecordsSwapFields(message.data() + MbpLayout::kOnlyMbpFirst + size_t(i) * recordSize,
                             fields);
    return true;
}

} // namespace

bool SwapMbpRecord(std::span<uint8_t> message) {
    // The transaction code must be readable before it can choose the layout.
    if (message.size() < offsetof(MessageHeader, transCode) + 2) return false;
    const bool broadcast = ReadAt<int16_t>(message.data() + 10) == kMbpBroadcast;
    if (message.size() < (broadcast ? MbpLayout::kBroadcast : MbpLayout::kReply)) return false;
    uint8_t* m = message.data();
    MbpRecordsSwapFields(
        m, {{40, 4}, {44, 2}, {46, 2}, {48, 4}, {52, 4}, {58, 4}, {62, 4}, {66, 4}, {70, 4}});
    // The broadcast's totals and prices lie 202 bytes further on than the reply's (376 against
    // 174), and two more numbers follow, ending at 410.
    if (broadcast)
        MbpRecordsSwapFields(m, {{376, 8}, {384, 8}, {394, 4}, {398, 4}, {402, 4}, {406, 4}});
    else
        MbpRecordsSwapFields(m, {{174, 8}, {182, 8}, {192, 4}, {196, 4}});
    return true;
}

bool SwapOnlyMbpRecordsCM(std::span<uint8_t> message, MbpSwap way) {
    // Bytes 32 to 153 of each record are in no entry and stay in the order they came.
    return SwapOnlyMbp(message, way, MbpLayout::kOnlyMbpRecordCM,
                       {{0, 2},
                        {2, 2},
                        {4, 2},
                        {6, 4},
                        {10, 4},
                        {16, 4},
                        {20, 4},
                        {24, 4},
                        {28, 4},
                        {154, 2},
                        {156, 2},
                        {158, 8},
                        {166, 8},
                        {176, 4},
                        {180, 4},
                        {184, 4},
                        {188, 4}});
}

bool SwapOnlyMbpRecordsCD(std::span<uint8_t> message, MbpSwap way) {
    // The token takes four bytes here, so the next fields sit two bytes later than in the 192-byte
    // form; bytes 34 to 175 stay as they came.
    return SwapOnlyMbp(message, way, MbpLayout::kOnlyMbpRecordCD,
                       {{0, 4},
                        {4, 2},
                        {6, 2},
                        {8, 4},
                        {12, 4},
                        {18, 4},
                        {22, 4},
                        {26, 4},
                        {30, 4},
                        {176, 2},
                        {178, 2},
                        {180, 8},
                        {188, 8},
                        {198, 4},
                        {202, 4},
                        {206, 4},
                        {210, 4}});
}

bool SwapSpreadMbpRecord(std::span<uint8_t> message) {
    if (message.size() < MbpLayout::kSpread) return false;
    uint8_t* m = message.data();
    MbpRecordsSwapFields(m, {{40, 4}, {44, 4}, {48, 2}, {50, 2}, {52, 4}, {56, 4}, {60, 8}});
    // One loop covers both sides because the sell levels follow the buy levels directly: level 5
    // starts at 68 + 5 * 10 = 118.
    for (size_t level = 0; level < 10; ++level) {
        uint8_t* l = m + offsetof(SpreadMbpMessage, buy) + level * sizeof(SpreadMbpLevel);
        MbpRecordsSwapFields(l, {{0, 2}, {2, 4}, {6, 4}});
    }
    MbpRecordsSwapFields(m, {{168, 8}, {176, 8}, {184, 4}, {188, 4}, {192, 4}, {196, 4}, {200, 4}});
    return true;
}

void BuildSpreadMbpView(const SpreadMbpMessage& message, SpreadMbpView* view, bool reverse) {
    *view = SpreadMbpView{};
    // The legs keep the message's order even with reverse set; SpreadTokensMatch accepts both.
    view->leg1Token = message.leg1Token;
    view->leg2Token = message.leg2Token;
    view->value8 = message.value48;
    view->value10 = message.value50;
    view->value12 = message.value52;
    view->value16 = message.value56;
    std::memcpy(view->halves24, message.value60, sizeof view->halves24);
    // Copied field by field because a view level has two padding bytes that a message level lacks;
    // they stay zero.
    const auto copy = [](const SpreadMbpLevel& from, SpreadMbpViewLevel& to, bool negate) {
        to.orders = from.orders;
        to.quantity = from.quantity;
        // Negated in two's complement, so the lowest value from the wire cannot overflow.
        to.priceDifference =
            negate ? int32_t(0u - uint32_t(from.priceDifference)) : from.priceDifference;
    };
    for (int i = 0; i < 5; ++i) {
        copy(message.buy[i], view->buy[i], reverse);
        copy(message.sell[i], view->sell[i], false);
    }
    view->totalBuyQuantity = message.totalBuyQuantity;
    view->totalSellQuantity = message.totalSellQuantity;
    view->value168 = message.value200;
    std::memcpy(view->priceDifferences, message.priceDifferences, sizeof view->priceDifferences);
}

bool SpreadTokensMatch(const SpreadMbpView& view, const ContractCriteria legs[2]) {
    const int32_t a = legs[0].token;
    const int32_t b = legs[1].token;
    // Tokens are compared as pairs, so legs 10 and 20 match a view of 20 and 10 but not one of 10
    // and 10.
    return (view.leg1Token == a && view.leg2Token == b) ||
           (view.leg1Token == b && view.leg2Token == a);
}
