#pragma once

#include "tools/hostsim/Scenario.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QtGlobal>

// Encoders of the simulator, written apart from the program's decoders so that a mistake in
// one is caught by the other.
namespace SimWire {

// Fields of a host message: numbers most-significant byte first, texts blank-padded to their
// width without a NUL. A write lies within the message; a read beyond its end gives 0 (or an
// empty text).
inline constexpr int kHeaderSize = 40;
void PutNumber(QByteArray& m, int at, quint64 value, int width);
inline void Put16(QByteArray& m, int at, int value) {
    PutNumber(m, at, quint64(value), 2);
}
inline void Put32(QByteArray& m, int at, qint64 value) {
    PutNumber(m, at, quint64(value), 4);
}
void PutDouble(QByteArray& m, int at, double value);
void PutText(QByteArray& m, int at, int width, QByteArrayView text);
qint16 Get16(const QByteArray& m, int at);
qint32 Get32(const QByteArray& m, int at);
double GetDouble(const QByteArray& m, int at);
// The text of a field without its trailing blanks and NULs.
QByteArray Text(const QByteArray& m, int at, int width);
// A message of `size` bytes: its code, error code, log time and length in the header.
QByteArray Message(int code, int size, qint32 hostTime = 0, int error = 0);
inline int Code(const QByteArray& m) {
    return m.size() >= 12 ? quint16(Get16(m, 10)) : -1;
}

// A send invitation (code 15000) carrying count at offset 40.
QByteArray Invitation(qint16 count);
// A compressed packet 7777 holding the messages back to back.
QByteArray CompressedPacket(const QList<SimMessage>& messages);
// A broadcast datagram: stream id, record count, records (8-byte prefix, then the message).
QByteArray Datagram(const SimDatagram& datagram);
// One contract's market picture as the currency-derivatives market's 7208 carries it (prices
// in the host's units), in the normal market and open for trading, as while the session runs;
// its depth is five levels a side, from the best buy and sell a tick apart, with their orders
// and the totals of each side.
struct SimPicture {
    qint32 token = 0;
    qint32 volume = 0; // traded today
    qint32 ltp = 0;
    qint32 buyQty = 0;
    qint32 buyPrice = 0;
    qint32 sellQty = 0;
    qint32 sellPrice = 0;
    qint32 close = 0;
    qint32 high = 0;
    qint32 low = 0;
};
// The most pictures one 7208 holds: 214-byte records after 42 bytes, in at most 1024 bytes.
inline constexpr int kMaxPictures = 4;
inline constexpr qint32 kTick = 25000; // 0.0025 in the host's units
inline constexpr qint32 kLot = 1000;
inline constexpr int kNormalMarket = 1;
inline constexpr int kOpenForTrading = 2; // a contract's status while the session runs
// One price level of a picture's depth.
struct SimLevel {
    qint32 quantity = 0;
    qint32 price = 0;
    int orders = 0;
};
// A picture's depth: five levels a side from the best buy and sell outwards, a tick apart, each
// a lot more than the one before it and with one order more. A side without a best price has no
// levels, and a side ends before a price of nothing.
inline constexpr int kDepthLevels = 5;
QList<SimLevel> BuyLevels(const SimPicture& picture);
QList<SimLevel> SellLevels(const SimPicture& picture);
QByteArray MarketPictures(const QList<SimPicture>& pictures);
// An asset's value (7213): token, buy, sell, current value and previous close of the picture.
QByteArray AssetValue(const SimPicture& asset);
// One trade as the ticker broadcast (7202) of the currency-derivatives market reports it.
struct SimTrade {
    qint32 token = 0;
    qint16 marketType = 1;
    qint32 price = 0;
    qint32 quantity = 0;
    qint32 openInterest = 0;
    qint32 highOpenInterest = 0;
    qint32 lowOpenInterest = 0;
};
QByteArray TickerTrades(const QList<SimTrade>& trades);
// The most trades one 7202 holds: 26-byte records after 42 bytes, in at most 1024 bytes.
inline constexpr int kMaxTickerTrades = 37;
// The UDP port a receiver configured with portText listens on: the value with its bytes
// exchanged, as the exchange's senders and stored settings have it.
quint16 BroadcastPort(const QString& portText);
// The messages of the message-area download: its start (7011), a kept message wrapped in a
// 7021 with its part in header byte 37 and its sequence number in bytes 22 to 29, and the end
// of a part (7031).
inline constexpr int kDownloadRequestCode = 7000;
// A kept message's part and sequence number in its header, as its download carries them and the
// live answer it was first does.
void StampStored(QByteArray& message, int part, quint64 sequence);
QByteArray DownloadStart();
QByteArray DownloadMessage(const SimStored& stored);
QByteArray DownloadPartEnd();
} // namespace SimWire
