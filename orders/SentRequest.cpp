/*
 * Ties a refusal to the window's own last order request: Sent, called right after posting, keeps
 * that request's number, and TakeRefusal compares it with the number in the message.
 */
#include "orders/SentRequest.h"

#include "protocol/MessageHeader.h"
#include "protocol/Wire.h"
#include "responses/HostTransaction.h"
#include "responses/OrderMessages.h"

#include <algorithm>
#include <cstddef>
#include <optional>

void CSentRequest::Sent() {
    m_nNumber = GetHostTransaction()->LastRequestNumber();
}

bool CSentRequest::IsRefusal(QByteArrayView message, std::initializer_list<std::int16_t> refusals) {
    const std::optional<MessageHeader> header = ReadMessage<MessageHeader>(message);
    return header &&
           std::find(refusals.begin(), refusals.end(), header->transCode) != refusals.end();
}

bool CSentRequest::TakeRefusal(QByteArrayView message) {
    constexpr qsizetype kNumberAt = offsetof(OrderMessage, lSequenceNumber);
    // Zero means no request is outstanding, so a message numbered 0 matches nothing; the size test
    // must come before the four-byte read.
    if (!m_nNumber || message.size() < kNumberAt + 4 ||
        std::int32_t(Wire::GetU32(reinterpret_cast<const std::uint8_t*>(message.data()) +
                                  kNumberAt)) != m_nNumber)
        return false;
    m_nNumber = 0;
    return true;
}
