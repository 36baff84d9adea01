#pragma once

// The texts the order log and the trade log show, made the same way for both books: numbers of
// host messages read at their wire offsets, order numbers, dates, prices and strikes.

#include <QByteArrayView>
#include <QString>

#include <cstdint>

namespace LogText {

// Fields of a host message whose header is in local order and whose body is as it travels;
// the caller checked the length first.
int16_t Int16At(QByteArrayView message, int at);
int32_t Int32At(QByteArrayView message, int at);
double DoubleAt(QByteArrayView message, int at);
// A blank-padded text field without its trailing blanks.
QString TextAt(QByteArrayView message, int at, int width);
QByteArray BytesAt(QByteArrayView message, int at, int width);

QString OrderNumber(double orderNumber); // "%16.0f"
QString Date(int32_t hostTime);          // "DDMMMYYYY"
QString Time(int32_t hostTime);          // "HH:MM:SS"
// A price in units of 1e-7 with the symbol's decimal places, as the price columns show it.
QString Price(double value, QByteArrayView symbol);
// A strike as a confirmation's: at least 3 wide with the symbol's decimal places.
QString Strike(int32_t strike, QByteArrayView symbol);
// A record's text field up to its NUL.
template <std::size_t N> QString Field(const char (&field)[N]) {
    return QString::fromLatin1(field, qsizetype(strnlen(field, N)));
}

} // namespace LogText
