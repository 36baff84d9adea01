/*
 * Reads the answered request's key and the host's text out of a request state at fixed byte
 * offsets, and builds the member's outgoing requests. Both builders start from a zeroed struct and
 * set code and length in local order, while body numbers go through ToWire. GiveUpKeyOf makes the
 * key by which the stored trades are read and rewritten.
 */
#include "responses/GiveUpMessages.h"

#include "protocol/FieldText.h"
#include "protocol/Wire.h"
#include "services/GlobalHandler.h"

#include <algorithm>
#include <cstring>

std::optional<GiveUpStateKey> ReadGiveUpStateKey(QByteArrayView message) {
    // The header's 40 bytes are enough, since the two numbers take bytes 14 to 21 and 30 to 37.
    if (message.size() < qsizetype(sizeof(MessageHeader))) return std::nullopt;
    const auto* bytes = reinterpret_cast<const unsigned char*>(message.data());
    // The trade number travels in eight bytes but is a 32-bit number: one beyond names no trade.
    const std::optional<int32_t> trade =
        Wire::Narrowed<int32_t>(Wire::GetU64(bytes + kGiveUpStateTradeAt));
    // 2147483648, for example, is one more than int32_t holds.
    if (!trade) return std::nullopt;
    GiveUpStateKey key;
    key.tradeNumber = *trade;
    key.orderNumber = gHandler.WireInt64ToDouble(bytes + kGiveUpStateOrderAt);
    return key;
}

QByteArray ReadGiveUpStateText(QByteArrayView message) {
    // The length at bytes 48 and 49 lies before the text, so this check covers it too.
    if (message.size() < kGiveUpStateTextAt) return {};
    const int16_t length =
        Wire::GetI16(reinterpret_cast<const uint8_t*>(message.data()) + kGiveUpStateTextLengthAt);
    const qsizetype available = message.size() - kGiveUpStateTextAt;
    // The length is signed and comes from the message: a negative one gives an empty text, and 300
    // in a 290-byte message gives the 240 bytes that are there.
    const qsizetype n = std::clamp<qsizetype>(length, 0, available);
    return message.sliced(kGiveUpStateTextAt, n).toByteArray();
}

GiveUpResultMessage BuildGiveUpRequest(const GiveUpRecord& stored, int16_t code) {
    // A copy, because the expiry may be changed before sending and the caller's record must stay
    // as stored.
    GiveUpRecord record = stored;
    gHandler.ClearExpiryForType7(record.type, record.expiry);
    GiveUpResultMessage m;
    std::memset(&m, 0, sizeof m);
    m.header.transCode = code;
    m.header.length = int16_t(sizeof m);
    m.dOrderNumber = ToWire(record.orderNumber);
    m.lTradeNumber = ToWire(record.tradeNumber);
    SetPaddedText(m.cInstrument, FieldText(record.instrumentName));
    SetPaddedText(m.cSymbol, FieldText(record.symbol));
    // Class 7 travels as -1, whatever the expiry holds by now.
    m.lExpiry = ToWire(record.type == kGiveUpNoExpiryClass ? int32_t(-1) : record.expiry);
    m.lStrike = ToWire(record.strikePrice);
    SetPaddedText(m.cOptionType, FieldText(record.optionType));
    m.iValue44 = ToWire(record.value44);
    m.lQuantity = ToWire(record.tradeQuantity);
    m.lPrice = ToWire(record.tradePrice);
    SetPaddedText(m.cBrokerId, FieldText(record.tradingMemberId));
    m.iBuySell = ToWire(record.buySell);
    m.iClass = ToWire(record.type);
    m.cFlag = record.keyFlag;
    m.cOpenClose = record.openClose;
    SetPaddedText(m.cParticipant, FieldText(record.participantId));
    return m;
}

GiveUpApproveAllRequest BuildGiveUpApproveAll(QByteArrayView brokerId) {
    GiveUpApproveAllRequest m;
    std::memset(&m, 0, sizeof m);
    m.header.transCode = GiveUpCode::kApproveAll;
    m.header.length = int16_t(sizeof m);
    SetPaddedText(m.cBrokerId, brokerId);
    return m;
}

GiveUpKey GiveUpKeyOf(double orderNumber, int32_t tradeNumber) {
    GiveUpKey key{};
    key.orderNumber = orderNumber;
    key.tradeNumber = tradeNumber;
    // The flag is part of the key; BuildGiveUpRecord stores trades under the same 'N'.
    key.keyFlag = kGiveUpStanding;
    return key;
}
