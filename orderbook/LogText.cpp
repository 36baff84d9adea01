/*
 * Turns message bytes and stored numbers into the texts both logs show; the readers take a byte
 * offset into the message and trust its length, while dates, prices and strikes go through
 * gHandler, which supplies the symbol's decimal places.
 */
#include "orderbook/LogText.h"

#include "protocol/FieldText.h"
#include "protocol/Wire.h"
#include "services/FloatFormat.h"
#include "services/GlobalHandler.h"

#include <cstring>

namespace LogText {

namespace {
const uint8_t* At(QByteArrayView message, int at) {
    return reinterpret_cast<const uint8_t*>(message.data()) + at;
}
} // namespace

int16_t Int16At(QByteArrayView message, int at) {
    return Wire::GetI16(At(message, at));
}

int32_t Int32At(QByteArrayView message, int at) {
    return int32_t(Wire::GetU32(At(message, at)));
}

double DoubleAt(QByteArrayView message, int at) {
    return FromWire(ReadAt<double>(message.data(), std::size_t(at)));
}

QByteArray BytesAt(QByteArrayView message, int at, int width) {
    return TrimmedRight(FieldText(message.data() + at, std::size_t(width))).toByteArray();
}

QString TextAt(QByteArrayView message, int at, int width) {
    return QString::fromLatin1(BytesAt(message, at, width));
}

QString OrderNumber(double orderNumber) {
    // Right-aligned in 16 characters: 1234 gets twelve leading blanks, and a longer number widens
    // the text instead of being cut.
    return QString::asprintf("%16.0f", orderNumber);
}

QString Date(int32_t hostTime) {
    QByteArray date;
    // One formatter serves date and time; the null pointer marks the part not wanted here.
    gHandler.FormatHostDateTime(hostTime, &date, nullptr);
    return QString::fromLatin1(date);
}

QString Time(int32_t hostTime) {
    QByteArray time;
    gHandler.FormatHostDateTime(hostTime, nullptr, &time);
    return QString::fromLatin1(time);
}

QString Price(double value, QByteArrayView symbol) {
    QByteArray text;
    gHandler.FormatPrice(value, text, gHandler.GetSymbolDecimals(symbol), 1);
    return QString::fromLatin1(text);
}

QString Strike(int32_t strike, QByteArrayView symbol) {
    QByteArray format;
    BuildFloatFormat(format, 3, gHandler.GetSymbolDecimals(symbol), 1);
    // Strikes count in units of 1e-7, so 835000000 is printed as 83.5 in the symbol's format.
    return QString::asprintf(format.constData(), double(strike) * 1e-7);
}

} // namespace LogText
