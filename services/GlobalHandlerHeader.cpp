// Host message header: byte-order conversions and the send time stamp.
#include "protocol/MessageHeader.h"
#include "protocol/Wire.h"
#include "services/ExchangeTime.h"
#include "services/GlobalHandler.h"

#include <cstring>

// Reverses the byte order of host message fields in place and splits the exchange's present time
// into parts. SwapBytes works on a raw field by its size, while the two header methods convert
// four named fields through FromWire. The methods keep no state of their own, so the caller must
// track which fields are already converted.
void CGlobalHandler::SwapBytes(void* field, int size) const {
    // Sizes outside 1..8 would reach past the local buffer: they leave the field alone.
    if (size <= 0 || size > 8) return;
    unsigned char buf[8];
    std::memcpy(buf, field, size);
    auto* out = static_cast<unsigned char*>(field);
    for (int i = 0; i < size; ++i)
        out[i] = buf[size - 1 - i];
}

void CGlobalHandler::SwapMessageHeader(MessageHeader* msg) const {
    msg->transCode = FromWire(msg->transCode);
    msg->errorCode = FromWire(msg->errorCode);
    msg->length = FromWire(msg->length);
    msg->logTime = FromWire(msg->logTime);
}

// Converts the same four fields as SwapMessageHeader; each assignment touches just its own field,
// so the different order does not change the result.
void CGlobalHandler::SwapMessageHeaderAlt(MessageHeader* msg) const {
    msg->transCode = FromWire(msg->transCode);
    msg->length = FromWire(msg->length);
    msg->errorCode = FromWire(msg->errorCode);
    msg->logTime = FromWire(msg->logTime);
}

void CGlobalHandler::GetTimeStampParts(quint8& hour, quint8& minute, quint8& second,
                                       quint8& hundredths) const {
    // One clock reading serves all parts, so they belong to the same instant. 13:45:30.678 makes
    // 4953067 hundredths, which split into 13, 45, 30 and 67.
    const qint64 nowMs = ExchangeTime::NowMs();
    const ExchangeTime::Civil c = ExchangeTime::FromUnix(nowMs / 1000);
    const qint64 ms = nowMs % 1000;
    // Hundredths of a second since midnight.
    const qint64 t = c.hour * 360000LL + c.minute * 6000LL + c.second * 100LL + ms / 10;
    hour = quint8(t / 360000 % 24);
    minute = quint8(t / 6000 % 60);
    second = quint8(t / 100 % 60);
    hundredths = quint8(t % 100);
}
