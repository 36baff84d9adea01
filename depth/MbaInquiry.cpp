/*
 * Turns one view and its criteria into a request message, and turns the answer into display rows
 * for a buy and a sell side. Send keeps the criteria and the request key (token and book type) in
 * the object, and OnReply later uses that key to tell its own answer from another contract's.
 * OnReply picks a reader by transaction code: one computes the running figures from raw price
 * levels, the other two copy figures the host has already worked out. The readers share the level
 * counts and the price decimals, so the decimals must be set before a reply is taken. A result of
 * -1 can leave rows partly written.
 */
#include "depth/MbaInquiry.h"

#include "protocol/MessageHeader.h"
#include "protocol/TransCodes.h"
#include "protocol/Wire.h"
#include "services/GlobalHandler.h"
#include "services/MbpRecords.h"
#include "services/Messages.h"
#include "shell/UserTypes.h"

#include <QByteArray>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// Where the levels sit in the messages this inquiry reads.
constexpr size_t kReplyLevelsAt = 74;    // 1021: ten 10-byte levels
constexpr size_t kOnlyMbpLevelsAt = 56;  // 7208, in a record: ten 12-byte levels
constexpr size_t kCumulativeReply = 300; // 1681, 1683
constexpr size_t kCumulativeBcast = 298; // 7215, 7216
constexpr size_t kUserDefinedReply = 72; // 1685, 1687, 1689
constexpr size_t kCumulativeLevel = 48;  // a buy part then a sell part of 24 bytes

int32_t I32(const uint8_t* p) {
    return int32_t(Wire::GetU32(p));
}
// The high 32 bits come first on the wire; PutF64 writes the two halves in the same order.
double F64(const uint8_t* p) {
    return std::bit_cast<double>((uint64_t(Wire::GetU32(p)) << 32) | Wire::GetU32(p + 4));
}
void PutF64(uint8_t* p, double v) {
    const auto bits = std::bit_cast<uint64_t>(v);
    Wire::PutU32(p, uint32_t(bits >> 32));
    Wire::PutU32(p + 4, uint32_t(bits));
}

// A computed figure held to the 32 bits of its field: the host's extremes do not wrap.
int32_t Clamped(double value) {
    // Both bounds are exact in a double, so the cast stays in range. In units of 1e-7 the largest
    // price is 214.7483647, and a higher one is held at 2147483647.
    return int32_t(std::clamp(value, double(INT32_MIN), double(INT32_MAX)));
}

// A price in units of 1e-7 from a figure rounded to the contract's decimals. The rounded figure
// goes to the nearest unit: a double holds 2.01 as 2.00999..., which a cut makes a unit low.
int32_t ToPriceUnits(double value, int decimals) {
    return Clamped(std::round(gHandler.RoundToDecimals(value, decimals) * 1e7));
}

// A value in hundredths as whole currency units rounded half up; none for a figure the window's
// 64-bit cells cannot hold (or no number at all), which refuses its message.
std::optional<double> WholeUnits(double hundredths) {
    // Adding 50 before the cut does the rounding: 12360 gives 124.1 and so 124, while 12340 gives
    // 123.9 and so 123.
    const double whole = std::trunc((hundredths + 50) * 0.01);
    // The test is a negated less-than because every comparison with NaN is false, so NaN is
    // refused along with the large figures. The limit lies just under 2^63, about 9.223e18.
    if (!(std::fabs(whole) < 9.2e18)) return std::nullopt;
    return whole;
}

struct ViewRequest {
    int view;
    int16_t code;
    int16_t length;
};
// No length may exceed the 64 bytes of the buffer BuildRequest fills. The 46-byte requests end
// right after the book type, and the 64-byte ones end with the WAP field at 60.
constexpr ViewRequest kRequests[] = {
    {MbaView::kBestFive, TransCode::MarketByPrice, 48},
    {MbaView::kStdCumQty, TransCode::AggregateStdCumQty, 46},
    {MbaView::kStdCumValue, TransCode::AggregateStdCumValue, 46},
    {MbaView::kUserCumValue, TransCode::AggregateUserCumValue, 64},
    {MbaView::kUserCumQty, TransCode::AggregateUserCumQty, 64},
    {MbaView::kUserWap, TransCode::AggregateUserWap, 64},
};

} // namespace

std::span<const uint8_t> CMbaInquiry::BuildRequest(const MbaRequestParams& params, int view,
                                                   uint8_t (&buffer)[64]) {
    const auto* request = std::find_if(std::begin(kRequests), std::end(kRequests),
                                       [view](const ViewRequest& r) { return r.view == view; });
    // An unknown view leaves the buffer untouched, and the empty span is what Send tests for.
    if (request == std::end(kRequests)) return {};
    // Send passes an uninitialised buffer and the whole request length is posted, so bytes that no
    // field below writes must be zero.
    std::memset(buffer, 0, sizeof buffer);
    // The header in local order, as every request: the network window turns it to wire order as
    // it sends; the body goes in wire order.
    MessageHeader header{};
    header.transCode = request->code;
    header.length = request->length;
    header.twoChars[0] = params.symbol[0];
    header.twoChars[1] = params.symbol[1];
    std::memcpy(buffer, &header, sizeof header);
    Wire::PutU32(buffer + 40, uint32_t(params.token));
    Wire::PutU16(buffer + 44, uint16_t(kRegularLot));
    switch (view) {
    // The three user-defined views share one layout: quantity at 48, value at 52 to 59, WAP at 60.
    // Each fills its own criterion and leaves the other two zero. TakeUserDefined reads the same
    // three offsets in the reply.
    case MbaView::kUserCumQty:
        Wire::PutU16(buffer + 46, uint16_t(params.side));
        Wire::PutU32(buffer + 48, uint32_t(params.quantity));
        break;
    case MbaView::kUserCumValue:
        Wire::PutU16(buffer + 46, uint16_t(params.side));
        PutF64(buffer + 52, params.value);
        break;
    case MbaView::kUserWap:
        Wire::PutU16(buffer + 46, uint16_t(params.side));
        Wire::PutU32(buffer + 60, uint32_t(params.wap));
        break;
    default: // 1020's auction number at 46 and the standard requests stay zero past the book
        break;
    }
    // The span points into the caller's buffer and is valid only as long as that buffer is.
    return {buffer, size_t(request->length)};
}

int CMbaInquiry::Send(const MbaRequestParams& params, int view) {
    // The criteria and key are stored before anything is posted, so they are replaced even when
    // the result is 0. TakeBestFive later takes the multiplier from here.
    m_Params = params;
    m_nBookType = kRegularLot;
    m_nToken = params.token;
    uint8_t buffer[64];
    const auto request = BuildRequest(params, view, buffer);
    if (request.empty()) return 0;
    return gHandler.PostDataMessage(gHandler.GetInteractiveWindow(kMarketCD), Msg::SendRequest, 0,
                                    request.data(), int(request.size()));
}

void CMbaInquiry::PriceText(int32_t price, char (&text)[13]) const {
    QByteArray shown;
    gHandler.FormatPriceInt(price, shown, m_nDecimals, 1);
    std::memset(text, ' ', sizeof text);
    // At most 12 characters are kept so that the terminator fits. A text of 7 characters ends at
    // text[7], and the blanks behind it stay in the array.
    const size_t n = std::min(size_t(shown.size()), sizeof text - 1);
    std::memcpy(text, shown.constData(), n);
    text[n] = '\0';
}

// Reads five buy levels followed by five sell levels, each with its quantity at 0 and price at 4.
// With a multiplier of 1000, buys of 10 at 82 and 30 at 81 give cumulative quantities 10 and 40,
// WAPs 82 and 3250 / 40 = 81.25, and values 820000 and 3250000.
bool CMbaInquiry::TakeBestFive(const uint8_t* levels, int stride, MbaLevelRow (&table)[kLevels]) {
    for (int side = 0; side < 2; ++side) {
        double weighted = 0, value = 0;
        int64_t cumulative = 0;
        // OnReply has zeroed both counts, so a side whose first level is empty stays at 0.
        int& count = side == 0 ? m_nBuyLevels : m_nSellLevels;
        for (int n = 0; n < kLevels; ++n) {
            // The side skips five levels: with a stride of 12, the second sell level starts at (5
            // + 1) * 12 = 72.
            const uint8_t* level = levels + (side * kLevels + n) * stride;
            const int32_t quantity = I32(level), price = I32(level + 4);
            if (quantity <= 0) break; // an empty level ends the side
            cumulative += quantity;
            // The host's quantities may add up past what a level can show: refused whole.
            if (cumulative > INT32_MAX) return false;
            weighted += price * 1e-7 * quantity;
            // The lot value in 64 bits: a large multiplier times a large quantity does not fit
            // in 32.
            value += (price * 1e-7) * double(int64_t(m_Params.multiplier) * quantity);
            MbaLevelRow& row = table[n];
            // The divisor cannot be zero here, since the level just added had a positive quantity.
            const int32_t wap = ToPriceUnits(weighted / double(cumulative), m_nDecimals);
            // The running value is in whole currency units, and WholeUnits expects hundredths.
            const std::optional<double> whole = WholeUnits(100 * value);
            if (!whole) return false;
            if (side == 0) {
                row.buyQuantity = quantity;
                row.buyPrice = price;
                row.buyCumQuantity = int32_t(cumulative);
                row.buyWap = wap;
                row.buyValue = *whole;
                PriceText(price, row.buyPriceText);
                row.sideMark = 1;
            } else {
                row.sellQuantity = quantity;
                row.sellPrice = price;
                row.sellCumQuantity = int32_t(cumulative);
                row.sellWap = wap;
                row.sellValue = *whole;
                PriceText(price, row.sellPriceText);
                row.sideMark = 2;
            }
            count = n + 1;
        }
    }
    // Mid price and impact costs against it.
    const int32_t bid = table[0].buyQuantity > 0 ? table[0].buyPrice : 0;
    // An empty side writes nothing to row 0, so this test relies on the caller's zero-filled
    // table.
    const int32_t ask = table[0].sellQuantity > 0 ? table[0].sellPrice : 0;
    // With one side missing the mid is the other side's price, and with both missing it is 0. A
    // bid of 82.10 and an ask of 82.13 give 82.115, stored as 821150000.
    int32_t mid;
    if (bid <= 0)
        mid = ask;
    else if (ask <= 0)
        mid = bid;
    else
        mid = ToPriceUnits((bid * 1e-7 + ask * 1e-7) * 0.5, m_nDecimals);
    table[0].midPrice = mid;
    const double m = mid * 1e-7;
    // Without a mid price there is nothing to divide by, so the impact costs keep the zeros of the
    // table.
    if (m == 0) return true;
    const auto impact = [m](int32_t wap) {
        // A mid of 82 and a WAP of 81.25 differ by 0.9146 per cent, which is stored as 9146; the
        // cast drops the rest. A row without a WAP gets 0.
        return wap > 0 ? Clamped(std::fabs(wap * 1e-7 - m) / m * 100 * 10000) : 0;
    };
    for (MbaLevelRow& row : table) {
        row.buyImpact = impact(row.buyWap);
        row.sellImpact = impact(row.sellWap);
    }
    return true;
}

// Copies figures the host has already accumulated; the three offsets differ between reply and
// broadcast. In a reply the sell part of the third level starts at 60 + 2 * 48 + 24 = 180.
bool CMbaInquiry::TakeCumulative(std::span<const uint8_t> m, int countAt, int midAt, int levelsAt,
                                 MbaLevelRow (&table)[kLevels]) {
    if (I32(m.data() + 40) != m_nToken) return false;
    // The count is the host's: never more than the five levels the message holds.
    const int count = std::clamp<int>(Wire::GetI16(m.data() + countAt), 0, kLevels);
    // A count of zero or less skips both sides, yet the mid price below is still stored and the
    // message counts as taken.
    for (int side = 0; side < 2; ++side) {
        int& taken = side == 0 ? m_nBuyLevels : m_nSellLevels;
        for (int n = 0; n < count; ++n) {
            const uint8_t* part = m.data() + levelsAt + n * kCumulativeLevel + side * 24;
            const int32_t cumulative = I32(part);
            if (cumulative <= 0) break;
            MbaLevelRow& row = table[n];
            const int32_t wap = I32(part + 4), impact = I32(part + 16), price = I32(part + 20);
            const std::optional<double> value = WholeUnits(F64(part + 8));
            if (!value) return false;
            if (side == 0) {
                // No quantity of the single level is read from this layout, so buyQuantity and
                // sellQuantity keep the caller's zeros.
                row.buyCumQuantity = cumulative;
                row.buyWap = wap;
                row.buyValue = *value;
                row.buyImpact = impact;
                row.buyPrice = price;
                PriceText(price, row.buyPriceText);
                row.sideMark = 1;
            } else {
                row.sellCumQuantity = cumulative;
                row.sellWap = wap;
                row.sellValue = *value;
                row.sellImpact = impact;
                row.sellPrice = price;
                PriceText(price, row.sellPriceText);
                row.sideMark = 2;
            }
            taken = n + 1;
        }
    }
    table[0].midPrice = I32(m.data() + midAt);
    return true;
}

bool CMbaInquiry::TakeUserDefined(std::span<const uint8_t> m, MbaLevelRow (&table)[kLevels]) {
    if (I32(m.data() + 40) != m_nToken) return false;
    const uint8_t* p = m.data();
    MbaLevelRow& row = table[0];
    // One row is the whole answer, so it is cleared first and the side not reported cannot keep
    // older figures.
    row = MbaLevelRow{};
    const int32_t cumulative = I32(p + 48), wap = I32(p + 60), impact = I32(p + 64),
                  price = I32(p + 68);
    const std::optional<double> value = WholeUnits(F64(p + 52));
    if (!value) return false;
    // Any side other than 1 is shown as a sell.
    if (Wire::GetI16(p + 46) == 1) {
        row.sideMark = 1;
        row.buyCumQuantity = cumulative;
        row.buyValue = *value;
        row.buyWap = wap;
        row.buyImpact = impact;
        row.buyPrice = price;
        PriceText(price, row.buyPriceText);
        // The figures are stored even when the cumulative quantity is not positive; the count of 0
        // then marks the side as empty.
        m_nBuyLevels = cumulative > 0 ? 1 : 0;
    } else {
        row.sideMark = 2;
        row.sellCumQuantity = cumulative;
        row.sellValue = *value;
        row.sellWap = wap;
        row.sellImpact = impact;
        row.sellPrice = price;
        PriceText(price, row.sellPriceText);
        m_nSellLevels = cumulative > 0 ? 1 : 0;
    }
    return true;
}

int CMbaInquiry::OnReply(std::span<const uint8_t> message, MbaLevelRow (&table)[kLevels]) {
    // Reset before any check, so a refused short message or an unread code leaves both counts at
    // 0.
    m_nBuyLevels = 0;
    m_nSellLevels = 0;
    if (message.size() < sizeof(MessageHeader)) return -1;
    const int16_t code = ReadAt<int16_t>(message.data(), offsetof(MessageHeader, transCode));
    switch (code) {
    case TransCode::MarketByPriceReply: {
        // The swap works in place and the received message is read-only, so it is done on a copy.
        std::vector<uint8_t> m(message.begin(), message.end());
        if (!SwapMbpRecord(m)) return -1;
        if (ReadAt<int32_t>(m.data(), 40) != m_nToken ||
            ReadAt<int16_t>(m.data(), 44) != m_nBookType)
            return -1;
        return TakeBestFive(m.data() + kReplyLevelsAt, 10, table) ? 0 : -1;
    }
    case TransCode::OnlyMbpBcast: {
        std::vector<uint8_t> m(message.begin(), message.end());
        if (!SwapOnlyMbpRecordsCD(m)) return -1;
        const int records = ReadAt<int16_t>(m.data(), 40);
        // At most two records are looked at, whatever count the message gives, and the first one
        // matching token and book type decides the result. A count of zero or less ends in -1.
        for (int r = 0; r < std::min(records, 2); ++r) {
            const uint8_t* record =
                m.data() + MbpLayout::kOnlyMbpFirst + r * MbpLayout::kOnlyMbpRecordCD;
            if (ReadAt<int32_t>(record) == m_nToken && ReadAt<int16_t>(record, 4) == m_nBookType)
                return TakeBestFive(record + kOnlyMbpLevelsAt, 12, table) ? 0 : -1;
        }
        return -1;
    }
    case TransCode::AggregateStdCumQtyReply:
    case TransCode::AggregateStdCumValueReply:
        // Five levels from offset 60 end at 60 + 5 * 48 = 300, so this check covers the largest
        // count TakeCumulative accepts.
        if (message.size() < kCumulativeReply) return -1;
        return TakeCumulative(message, 46, 56, 60, table) ? 0 : -1;
    case TransCode::AggregateBuyBcast:
    case TransCode::AggregateSellBcast:
        if (message.size() < kCumulativeBcast) return -1;
        // The broadcasts have the reply's layout with each of these offsets two bytes lower.
        // Either code fills both sides.
        return TakeCumulative(message, 44, 54, 58, table) ? 0 : -1;
    case TransCode::AggregateUserCumQtyReply:
    case TransCode::AggregateUserCumValueReply:
    case TransCode::AggregateUserWapReply:
        if (message.size() < kUserDefinedReply) return -1;
        return TakeUserDefined(message, table) ? 0 : -1;
    default:
        return 0;
    }
}
