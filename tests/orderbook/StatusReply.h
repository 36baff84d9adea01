#pragma once

// The host's order status reply (1031) as the status windows get it.

#include "orders/OrderRecordView.h"
#include "protocol/TransCodes.h"
#include "tests/orderbook/LogFixture.h"

#include <QtEndian>

#include <array>
#include <optional>
#include <vector>

namespace logtest {

constexpr double kStatusOrder = 2026121500000123.0;

// A 1031 reply of order kStatusOrder (header in local order, body as it travels) with the fills
// given; `claimed` puts another fill count in it.
inline QByteArray StatusReply(uint8_t terms, const std::vector<std::array<int32_t, 4>>& fills,
                              std::optional<int16_t> claimed = {}) {
    using namespace StatusReplyAt;
    QByteArray m(kFills + kFillSize * qsizetype(fills.size()), '\0');
    MessageHeader h{};
    h.transCode = TransCode::OrderStatusReply;
    h.length = int16_t(m.size());
    std::memcpy(m.data(), &h, sizeof h);
    const auto put32 = [&](int at, int32_t v) { qToBigEndian(v, m.data() + at); };
    const auto put16 = [&](int at, int16_t v) { qToBigEndian(v, m.data() + at); };
    put16(kBookType, 1);
    put32(StatusReplyAt::kToken, kToken);
    put32(kPrice, 745000000);
    put32(kTriggerPrice, 0);
    put32(kMinFillQty, 10);
    put32(kFilledToday, 6);
    m[kTerms] = char(terms);
    qToBigEndian(kStatusOrder, m.data() + kOrderNumber);
    m[kSide] = '2';
    m[kOpenClose] = 'O';
    std::memcpy(m.data() + kAccount, "C001      ", 10);
    put32(kDisclosedQty, 50);
    put32(kDisclosedRemaining, 40);
    put32(kRemainingQty, 94);
    put16(kProClient, 1);
    std::memcpy(m.data() + kParticipant, "PART01      ", 12);
    put16(kFillCount, claimed.value_or(int16_t(fills.size())));
    for (size_t i = 0; i < fills.size(); ++i) {
        const int at = kFills + kFillSize * int(i);
        put32(at + kFillNumber, fills[i][0]);
        put32(at + kFillQty, fills[i][1]);
        put32(at + kFillPrice, fills[i][2]);
        put32(at + kFillTime, fills[i][3]);
    }
    return m;
}

} // namespace logtest
