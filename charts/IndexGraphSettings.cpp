#include "charts/IndexGraphSettings.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace charts {

namespace {

constexpr qint64 kIndexGraphSettingsMaxFile = qint64(1) << 32;
constexpr uint32_t kIndexGraphSettingsCoreHeader = 12;
constexpr uint32_t kIndexGraphSettingsInfoHeader = 40;
constexpr uint32_t kIndexGraphSettingsLargestHeader = 124;

int IndexGraphSettingsAtoi(const QString& s) {
    return std::atoi(s.toLatin1().constData());
}

// The text before the next separator, the rest going on after it; without the separator the
// whole rest is the field and nothing remains.
QString IndexGraphSettingsNext(QString& rest, QChar sep) {
    const qsizetype at = rest.indexOf(sep);
    if (at < 0) {
        QString all = rest;
        rest.clear();
        return all;
    }
    QString field = rest.left(at);
    rest = rest.mid(at + 1);
    return field;
}

uint32_t IndexGraphSettingsU32(const QByteArray& b, int at) {
    return qFromLittleEndian<uint32_t>(b.constData() + at);
}
uint16_t IndexGraphSettingsU16(const QByteArray& b, int at) {
    return qFromLittleEndian<uint16_t>(b.constData() + at);
}

} // namespace

QString FormatIndexGraphSetting(const IndexGraphSetting& s, int opacity) {
    QString out = QStringLiteral("%1,%2,%3,%4|%5|%6|%7|")
                      .arg(s.left)
                      .arg(s.top)
                      .arg(s.right)
                      .arg(s.bottom)
                      .arg(s.caption)
                      .arg(s.controls)
                      .arg(s.picture);
    for (int v : s.from)
        out += QString::number(v) + QLatin1Char('|');
    for (int v : s.to)
        out += QString::number(v) + QLatin1Char('|');
    for (int r : s.rows)
        out += QString::number(r) + QLatin1Char('|');
    out += QString::number(opacity) + QLatin1Char('#');
    return out;
}

std::optional<IndexGraphSetting> ParseIndexGraphSetting(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    IndexGraphSetting s;
    QString rest = text;
    QString rect = IndexGraphSettingsNext(rest, QLatin1Char('|'));
    s.left = IndexGraphSettingsAtoi(IndexGraphSettingsNext(rect, QLatin1Char(',')));
    s.top = IndexGraphSettingsAtoi(IndexGraphSettingsNext(rect, QLatin1Char(',')));
    s.right = IndexGraphSettingsAtoi(IndexGraphSettingsNext(rect, QLatin1Char(',')));
    s.bottom = IndexGraphSettingsAtoi(rect);
    s.caption = IndexGraphSettingsAtoi(IndexGraphSettingsNext(rest, QLatin1Char('|')));
    s.controls = IndexGraphSettingsAtoi(IndexGraphSettingsNext(rest, QLatin1Char('|')));
    s.picture = IndexGraphSettingsNext(rest, QLatin1Char('|'));
    for (int& v : s.from)
        v = IndexGraphSettingsAtoi(IndexGraphSettingsNext(rest, QLatin1Char('|')));
    for (int& v : s.to)
        v = IndexGraphSettingsAtoi(IndexGraphSettingsNext(rest, QLatin1Char('|')));
    while (rest.contains(QLatin1Char('|')))
        s.rows.push_back(IndexGraphSettingsAtoi(IndexGraphSettingsNext(rest, QLatin1Char('|'))));
    if (rest.contains(QLatin1Char('#')))
        s.opacity = IndexGraphSettingsAtoi(IndexGraphSettingsNext(rest, QLatin1Char('#')));
    return s;
}

int ApplySettingOpacity(const IndexGraphSetting& s, int current) {
    if (s.opacity && (*s.opacity & 0xFF) != 0) return *s.opacity & 0xFF;
    return current;
}

std::optional<QByteArray> LoadBitmapFile(const QString& path) {
    QFile f(path);
    if (!QFileInfo::exists(path) || !f.open(QIODevice::ReadOnly)) return std::nullopt;
    if (f.size() >= kIndexGraphSettingsMaxFile) return std::nullopt;
    QByteArray bytes = f.readAll();
    if (bytes.size() != f.size()) return std::nullopt;
    return CheckBitmap(std::move(bytes));
}

std::optional<QByteArray> CheckBitmap(QByteArray b) {
    const int64_t size = b.size();
    if (size < 14 + 4 || b[0] != 'B' || b[1] != 'M' ||
        IndexGraphSettingsU32(b, 2) != uint64_t(size))
        return std::nullopt;
    const int64_t bitsAt = IndexGraphSettingsU32(b, 10);
    const int64_t header = IndexGraphSettingsU32(b, 14);
    const bool core = header == kIndexGraphSettingsCoreHeader;
    if (!core &&
        (header < kIndexGraphSettingsInfoHeader || header > kIndexGraphSettingsLargestHeader))
        return std::nullopt;
    if (14 + header > size) return std::nullopt;
    // Every size below is worked out in 64 bits from 32-bit fields, so none can wrap.
    int64_t width, height;
    uint16_t bits;
    uint32_t compression = 0;
    int64_t imageSize = 0; // the pixel data's length as the header gives it; 0 when not given
    int64_t colours = 0;   // colour table entries the header asks for; 0: as many as the bit count
    if (core) {
        width = IndexGraphSettingsU16(b, 18);
        height = IndexGraphSettingsU16(b, 20);
        bits = IndexGraphSettingsU16(b, 24);
    } else {
        width = int32_t(IndexGraphSettingsU32(b, 18));
        height = int32_t(IndexGraphSettingsU32(b, 22));
        bits = IndexGraphSettingsU16(b, 28);
        compression = IndexGraphSettingsU32(b, 30);
        imageSize = IndexGraphSettingsU32(b, 34);
        colours = IndexGraphSettingsU32(b, 46);
    }
    const bool topDown = height < 0;
    if (topDown) height = -height;
    if (width <= 0 || height <= 0) return std::nullopt;
    switch (bits) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        return std::nullopt;
    }
    const bool rle = (compression == 1 && bits == 8) || (compression == 2 && bits == 4);
    const bool fields = compression == 3 && (bits == 16 || bits == 32);
    if (compression != 0 && !rle && !fields) return std::nullopt;
    // What lies between the header and the pixels: the three colour masks of a 40-byte header
    // with bit fields, and the colour table of up to 8 bits a pixel (3 bytes an entry after the
    // core header, 4 after the others).
    int64_t tableAt = 14 + header;
    if (fields && header == kIndexGraphSettingsInfoHeader) tableAt += 12;
    const int64_t most = bits <= 8 ? int64_t(1) << bits : 0;
    if (colours > most && bits <= 8) return std::nullopt;
    const int64_t entries = bits <= 8 ? (colours ? colours : most) : 0;
    if (tableAt + entries * (core ? 3 : 4) > bitsAt || bitsAt > size) return std::nullopt;
    if (rle) {
        // Run-length pixels are stored bottom-up, in the length the header gives them.
        if (topDown || imageSize == 0 || imageSize > size - bitsAt) return std::nullopt;
    } else {
        const int64_t stride = (width * bits + 31) / 32 * 4;
        if (stride > size || stride * height > size - bitsAt) return std::nullopt;
    }
    return b;
}

QSize BitmapSourceSize(const QByteArray& checked) {
    if (IndexGraphSettingsU32(checked, 14) == kIndexGraphSettingsCoreHeader) return QSize(450, 500);
    // A checked picture's height fits an int either way up; its absolute value is taken in 64
    // bits all the same.
    const int64_t h = int32_t(IndexGraphSettingsU32(checked, 22));
    return QSize(int32_t(IndexGraphSettingsU32(checked, 18)),
                 int(std::min<int64_t>(h < 0 ? -h : h, INT32_MAX)));
}

QImage DecodeBitmap(const QByteArray& checked) {
    QImage picture = QImage::fromData(checked, "BMP");
    if (picture.isNull()) return picture;
    if (picture.format() == QImage::Format_Indexed8 || picture.format() == QImage::Format_Mono ||
        picture.format() == QImage::Format_MonoLSB) {
        QList<QRgb> palette = picture.colorTable();
        palette.resize(picture.format() == QImage::Format_Indexed8 ? 256 : 2, qRgb(0, 0, 0));
        picture.setColorTable(palette);
    }
    return picture.convertToFormat(QImage::Format_RGB32);
}

} // namespace charts
