/*
 * Builds the simulator's messages as byte arrays and wraps them for the link or the broadcast.
 * Message makes a zero-filled array with the common header, the encoders of each kind put their
 * fields at fixed offsets through PutNumber, and bytes left unwritten stay zero. CompressedPacket
 * and Datagram then pack finished messages, sharing Lzo for compression. The Get functions read
 * fields back with the same byte order. Apart from the one-time start of the LZO library nothing
 * is kept between calls.
 */
#include "tools/hostsim/SimWire.h"

#include <bit>
#include <cstring>
#include <lzo/lzo1x.h>
#include <utility>
#include <vector>

namespace {

constexpr int kInvitationCode = 15000;
constexpr int kCompressedCode = 7777;
constexpr int kOnlyMbpCode = 7208;
constexpr int kAssetValueCode = 7213;
constexpr int kTickerCode = 7202;
constexpr int kDownloadStart = 7011;
constexpr int kDownloadMessage = 7021;
constexpr int kDownloadPartEnd = 7031;
constexpr int kPartByte = 37;
constexpr int kSequenceOffset = 22;
constexpr int kLengthOffset = 38;

QByteArray Lzo(const QByteArray& in) {
    static const bool ready = lzo_init() == LZO_E_OK;
    if (!ready) return {};
    std::vector<unsigned char> work(LZO1X_1_MEM_COMPRESS);
    // Data that does not compress grows a little; this is LZO1X's worst case, since the compressor
    // does not check the room it has.
    QByteArray out(in.size() + in.size() / 16 + 64 + 3, '\0');
    lzo_uint length = lzo_uint(out.size());
    if (lzo1x_1_compress(reinterpret_cast<const unsigned char*>(in.constData()),
                         lzo_uint(in.size()), reinterpret_cast<unsigned char*>(out.data()), &length,
                         work.data()) != LZO_E_OK)
        return {};
    out.resize(qsizetype(length));
    return out;
}

// The depth of a moving picture at `at`: the levels of each side, then the total quantity of
// each side.
void PutMovingDepth(QByteArray& m, int at, const SimWire::SimPicture& p) {
    // Offsets within a 214-byte picture record: ten levels of 12 bytes fill 56 to 175, buy side
    // first, so the first sell level lies at 56 + 5 * 12 = 116. Levels a side lacks stay zero.
    constexpr int kDepthAt = 56, kLevelSize = 12, kOrdersAt = 8;
    constexpr int kTotalBuyAt = 180, kTotalSellAt = 188;
    const struct {
        QList<SimWire::SimLevel> levels;
        int first, totalAt;
    } sides[] = {{SimWire::BuyLevels(p), 0, kTotalBuyAt},
                 {SimWire::SellLevels(p), SimWire::kDepthLevels, kTotalSellAt}};
    for (const auto& side : sides) {
        // Sums the levels shown, not the picture's own quantity: a best quantity of 1000 gives
        // 1000 + 2000 + 3000 + 4000 + 5000 = 15000.
        double total = 0;
        for (int i = 0; i < side.levels.size(); ++i) {
            const SimWire::SimLevel& level = side.levels[i];
            const int place = at + kDepthAt + (side.first + i) * kLevelSize;
            SimWire::Put32(m, place, level.quantity);
            SimWire::Put32(m, place + 4, level.price);
            SimWire::Put16(m, place + kOrdersAt, level.orders);
            total += level.quantity;
        }
        SimWire::PutDouble(m, at + side.totalAt, total);
    }
}

QList<SimWire::SimLevel> Levels(qint32 quantity, qint32 price, qint32 step) {
    QList<SimWire::SimLevel> levels;
    for (int i = 0; i < SimWire::kDepthLevels && quantity > 0; ++i) {
        const qint32 at = price + i * step;
        // Matters on the buy side, where the step is negative: from 60000 the levels are 60000,
        // 35000 and 10000, and the next, -15000, ends the side.
        if (at <= 0) break;
        levels.append({quantity + i * SimWire::kLot, at, 1 + i});
    }
    return levels;
}

} // namespace

namespace SimWire {

// Writes the low `width` bytes of the value, highest first: 7208 (0x1C28) in two bytes is 1C 28. A
// negative number keeps its two's complement bytes. The range is not checked here, so the caller
// must have made the message large enough.
void PutNumber(QByteArray& m, int at, quint64 value, int width) {
    for (int i = 0; i < width; ++i)
        m[at + i] = char((value >> (8 * (width - 1 - i))) & 0xFF);
}

void PutDouble(QByteArray& m, int at, double value) {
    PutNumber(m, at, std::bit_cast<quint64>(value), 8);
}

// A text longer than the field is cut to its width.
void PutText(QByteArray& m, int at, int width, QByteArrayView text) {
    for (int i = 0; i < width; ++i)
        m[at + i] = i < text.size() ? text[i] : ' ';
}

namespace {
quint64 GetNumber(const QByteArray& m, int at, int width) {
    // A field that lies only partly inside the message also counts as absent.
    if (at < 0 || at + width > m.size()) return 0;
    quint64 value = 0;
    for (int i = 0; i < width; ++i)
        value = (value << 8) | uchar(m[at + i]);
    return value;
}
} // namespace

// The narrowing restores the sign: FF FF is read as 65535 and becomes -1.
qint16 Get16(const QByteArray& m, int at) {
    return qint16(GetNumber(m, at, 2));
}

qint32 Get32(const QByteArray& m, int at) {
    return qint32(GetNumber(m, at, 4));
}

double GetDouble(const QByteArray& m, int at) {
    return std::bit_cast<double>(GetNumber(m, at, 8));
}

QByteArray Text(const QByteArray& m, int at, int width) {
    QByteArray text = m.mid(at, width);
    // Cutting at the first NUL comes before the blanks are removed, so blanks in front of the NUL
    // go too, and whatever follows it is dropped.
    if (const qsizetype nul = text.indexOf('\0'); nul >= 0) text.truncate(nul);
    while (text.endsWith(' '))
        text.chop(1);
    return text;
}

// The size must be at least kHeaderSize, as the length field takes the last two header bytes, 38
// and 39. The length covers header and body.
QByteArray Message(int code, int size, qint32 hostTime, int error) {
    QByteArray m(size, '\0');
    Put32(m, 4, hostTime);
    Put16(m, 10, code);
    Put16(m, 12, error);
    Put16(m, kLengthOffset, size);
    return m;
}

QList<SimLevel> BuyLevels(const SimPicture& p) {
    return Levels(p.buyQty, p.buyPrice, -kTick);
}

QList<SimLevel> SellLevels(const SimPicture& p) {
    return Levels(p.sellQty, p.sellPrice, kTick);
}

QByteArray Invitation(qint16 count) {
    QByteArray m = Message(kInvitationCode, 42);
    Put16(m, 40, quint16(count));
    return m;
}

QByteArray CompressedPacket(const QList<SimMessage>& messages) {
    QByteArray all;
    for (const SimMessage& m : messages)
        all += m.bytes;
    // The messages are compressed as one block, with no marks between them; the packet itself
    // gives just their number and its total length, its own 14 bytes included.
    const QByteArray block = Lzo(all);
    QByteArray p(14, '\0');
    Put16(p, 6, int(messages.size()));
    Put16(p, 10, kCompressedCode);
    Put16(p, 12, 14 + int(block.size()));
    return p + block;
}

QByteArray Datagram(const SimDatagram& datagram) {
    QByteArray d(4, '\0');
    d[0] = char(datagram.stream);
    Put16(d, 2, int(datagram.records.size()));
    for (const SimRecord& record : datagram.records) {
        const QByteArray entry = QByteArray(8, '\0') + record.message.bytes;
        QByteArray length(2, '\0');
        if (record.compressed) {
            const QByteArray block = Lzo(entry);
            // The length is that of the compressed block. A plain record keeps the length 0
            // instead, so its size has to come from the message's own header.
            Put16(length, 0, int(block.size()));
            d += length + block;
        } else {
            d += length + entry;
        }
    }
    return d;
}

QByteArray MarketPictures(const QList<SimPicture>& pictures) {
    constexpr int kFirst = 42;
    // The last field, at 210, ends the record at 214. Four pictures make 42 + 4 * 214 = 898 bytes,
    // while a fifth would pass 1024; the caller has to keep to kMaxPictures.
    constexpr int kRecord = 214;
    constexpr int kIndicator = 0x80;
    QByteArray m = Message(kOnlyMbpCode, kFirst + kRecord * int(pictures.size()));
    Put16(m, kHeaderSize, int(pictures.size()));
    int at = kFirst;
    for (const SimPicture& p : pictures) {
        // It opened where it closed, as every answer of the market says.
        const std::pair<int, qint32> fields[] = {{0, p.token},   {8, p.volume},  {12, p.ltp},
                                                 {198, p.close}, {202, p.close}, {206, p.high},
                                                 {210, p.low}};
        for (const auto& [offset, value] : fields)
            Put32(m, at + offset, value);
        PutMovingDepth(m, at, p);
        Put16(m, at + 4, kNormalMarket);
        Put16(m, at + 6, kOpenForTrading);
        Put16(m, at + 196, kIndicator);
        at += kRecord;
    }
    return m;
}

QByteArray AssetValue(const SimPicture& asset) {
    QByteArray m = Message(kAssetValueCode, 76);
    const std::pair<int, qint32> fields[] = {{40, asset.token},
                                             {44, asset.buyPrice},
                                             {48, asset.sellPrice},
                                             {52, asset.ltp},
                                             {72, asset.close}};
    for (const auto& [offset, value] : fields)
        Put32(m, offset, value);
    return m;
}

QByteArray TickerTrades(const QList<SimTrade>& trades) {
    constexpr int kFirst = 42;
    // Token (4), market type (2) and five numbers of 4 bytes make 26, so the order of the list
    // below sets the layout: price at 6, low open interest at 22.
    constexpr int kRecord = 26;
    QByteArray m = Message(kTickerCode, kFirst + kRecord * int(trades.size()));
    Put16(m, kHeaderSize, int(trades.size()));
    int at = kFirst;
    for (const SimTrade& t : trades) {
        Put32(m, at, t.token);
        Put16(m, at + 4, t.marketType);
        const qint32 fields[] = {t.price, t.quantity, t.openInterest, t.highOpenInterest,
                                 t.lowOpenInterest};
        for (int i = 0; i < 5; ++i)
            Put32(m, at + 6 + 4 * i, fields[i]);
        at += kRecord;
    }
    return m;
}

QByteArray DownloadStart() {
    return Message(kDownloadStart, kHeaderSize);
}

// Overwrites the two header fields in place and leaves code and length alone; the message must
// hold at least 38 bytes.
void StampStored(QByteArray& message, int part, quint64 sequence) {
    message[kPartByte] = char(part);
    PutNumber(message, kSequenceOffset, sequence, 8);
}

QByteArray DownloadMessage(const SimStored& stored) {
    // The stamp goes into a copy, so the stored message stays as it was. The wrapped message keeps
    // its own header and length inside the outer one.
    QByteArray inner = stored.message.bytes;
    StampStored(inner, stored.part, stored.sequence);
    QByteArray m = Message(kDownloadMessage, kHeaderSize + int(inner.size()));
    m.replace(kHeaderSize, int(inner.size()), inner);
    return m;
}

QByteArray DownloadPartEnd() {
    return Message(kDownloadPartEnd, kHeaderSize);
}

quint16 BroadcastPort(const QString& portText) {
    const quint16 port = quint16(portText.toUInt());
    // For example 10100 is 0x2774, which becomes 0x7427, port 29735. Text that is not a number
    // gives port 0.
    return quint16((port >> 8) | (port << 8));
}

} // namespace SimWire
