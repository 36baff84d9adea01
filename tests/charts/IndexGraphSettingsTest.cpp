#include "charts/IndexGraphSettings.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace charts;

TEST(IndexGraphSetting, TheExampleLineRoundTrips) {
    const QString line = QStringLiteral("100,80,760,420|1|1||9|55|0|15|30|0|3|200#");
    const auto s = ParseIndexGraphSetting(line);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->left, 100);
    EXPECT_EQ(s->bottom, 420);
    EXPECT_EQ(s->caption, 1);
    EXPECT_TRUE(s->picture.isEmpty());
    EXPECT_EQ(s->from, (std::array<int, 3>{9, 55, 0}));
    EXPECT_EQ(s->to, (std::array<int, 3>{15, 30, 0}));
    EXPECT_EQ(s->rows, std::vector<int>{3});
    EXPECT_EQ(ApplySettingOpacity(*s, 7), 200);
    EXPECT_EQ(FormatIndexGraphSetting(*s, 200), line);

    IndexGraphSetting two = *s;
    two.picture = QStringLiteral("pictures/sky.bmp");
    two.rows = {1, 4};
    const auto back = ParseIndexGraphSetting(FormatIndexGraphSetting(two, 190));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->picture, two.picture);
    EXPECT_EQ(back->rows, (std::vector<int>{1, 4}));
}

TEST(IndexGraphSetting, OpacityAndFieldsOutOfFormat) {
    EXPECT_FALSE(ParseIndexGraphSetting(QString()));
    struct Case {
        const char* line;
        int opacity; // from a current 200
    } const cases[] = {
        {"1,2,3,4|1|1||9|55|0|15|30|0|300#", 44}, // the low byte; initialisation then makes it 200
        {"1,2,3,4|1|1||9|55|0|15|30|0|0#", 200},
        {"1,2,3,4|1|1||9|55|0|15|30|0|", 200}, // no "#"
        {"garbage", 200},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ApplySettingOpacity(*ParseIndexGraphSetting(QString::fromLatin1(c.line)), 200),
                  c.opacity)
            << c.line;
    const auto bad = ParseIndexGraphSetting(QStringLiteral("x,,7|2|abc"));
    EXPECT_EQ(bad->left, 0);
    EXPECT_EQ(bad->right, 7); // no third ",": the fourth number is missing
    EXPECT_EQ(bad->bottom, 0);
    EXPECT_EQ(bad->caption, 2);
    EXPECT_EQ(bad->controls, 0);
    EXPECT_TRUE(bad->rows.empty());
}

namespace {

QByteArray GoodBitmap(int w, int h) {
    QImage img(w, h, QImage::Format_RGB888);
    img.fill(QColor(10, 120, 200));
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "BMP");
    return out;
}

// A 4 x 2 picture of 8 bits a pixel, run-length coded: two colours, a row of colour 1, a row of
// colour 0. Its header gives the coded pixels' length (offset 34) and the colours used (46).
QByteArray RunLengthBitmap() {
    const QByteArray pixels = QByteArray::fromHex("04010000"
                                                  "04000001");
    QByteArray b(14 + 40 + 2 * 4, '\0');
    b[0] = 'B';
    b[1] = 'M';
    qToLittleEndian<uint32_t>(uint32_t(b.size()), b.data() + 10);
    qToLittleEndian<uint32_t>(40, b.data() + 14);
    qToLittleEndian<int32_t>(4, b.data() + 18);
    qToLittleEndian<int32_t>(2, b.data() + 22);
    qToLittleEndian<uint16_t>(1, b.data() + 26);
    qToLittleEndian<uint16_t>(8, b.data() + 28);
    qToLittleEndian<uint32_t>(1, b.data() + 30);
    qToLittleEndian<uint32_t>(uint32_t(pixels.size()), b.data() + 34);
    qToLittleEndian<uint32_t>(2, b.data() + 46);
    qToLittleEndian<uint32_t>(0x0000FF, b.data() + 58); // colour 1: blue
    b += pixels;
    qToLittleEndian<uint32_t>(uint32_t(b.size()), b.data() + 2);
    return b;
}

} // namespace

// Each kind of picture is held to its header: run-length pixels to the length the header gives
// them and bottom-up, the colour table and the colour masks to the room before the pixels. A
// height of -2^31 is refused, and no size is worked out in 32 bits.
TEST(IndexGraphBitmap, EveryKindIsCheckedAgainstItsHeader) {
    const QByteArray rle = RunLengthBitmap();
    const QImage drawn = QImage::fromData(rle, "BMP");
    ASSERT_FALSE(drawn.isNull());
    EXPECT_EQ(drawn.pixelColor(0, 1), QColor(0, 0, 255)); // the first row stored is the bottom one
    const auto with = [](QByteArray b, int at, uint32_t value) {
        qToLittleEndian<uint32_t>(value, b.data() + at);
        return b;
    };
    const QByteArray good24 = GoodBitmap(8, 8);
    // An 8 x 8 picture of 16 bits a pixel with bit fields: the 40-byte header, the three masks,
    // then the pixels.
    QByteArray fields = good24.left(54);
    qToLittleEndian<uint16_t>(16, fields.data() + 28);
    fields = with(fields, 30, 3);
    fields += QByteArray::fromHex("00f80000"
                                  "e0070000"
                                  "1f000000");
    fields = with(fields, 10, uint32_t(fields.size()));
    fields += QByteArray(8 * 2 * 8, '\x7f');
    fields = with(fields, 2, uint32_t(fields.size()));
    struct Case {
        const char* what;
        QByteArray bytes;
        bool taken;
    } const cases[] = {
        {"run-length, as its header gives it", rle, true},
        {"run-length pixels longer than the file", with(rle, 34, 9), false},
        {"run-length pixels of no length", with(rle, 34, 0), false},
        {"run-length, top-down", with(rle, 22, uint32_t(-2)), false},
        {"run-length, height -2^31", with(rle, 22, 0x80000000u), false},
        {"uncompressed, height -2^31", with(good24, 22, 0x80000000u), false},
        {"more colours than 8 bits have", with(rle, 46, 257), false},
        {"a colour table running into the pixels", with(rle, 46, 3), false},
        {"bit fields", fields, true},
        {"bit fields without room for the masks", with(fields, 10, 54 + 8), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckBitmap(c.bytes).has_value(), c.taken) << c.what;
        if (c.taken) {
            EXPECT_FALSE(QImage::fromData(c.bytes, "BMP").isNull()) << c.what;
        }
    }
    EXPECT_EQ(BitmapSourceSize(rle), QSize(4, 2));
    // A height of -2^31 has no absolute value in 32 bits.
    EXPECT_EQ(BitmapSourceSize(with(good24, 22, 0x80000000u)).height(), INT32_MAX);
}

TEST(IndexGraphBitmap, OnlyAFileThatFitsItsHeaderIsTaken) {
    const QByteArray good = GoodBitmap(30, 20);
    ASSERT_EQ(qFromLittleEndian<uint16_t>(good.constData() + 28), 24);
    QByteArray truncated = good.left(good.size() - 40);
    qToLittleEndian<uint32_t>(truncated.size(), truncated.data() + 2); // size field agrees
    QByteArray signature = good;
    signature[0] = 'X';
    QByteArray wide = good;
    qToLittleEndian<int32_t>(0x7FFFFFFF, wide.data() + 18);
    QByteArray bits = good;
    qToLittleEndian<uint16_t>(7, bits.data() + 28);
    QByteArray compression = good;
    qToLittleEndian<uint32_t>(9, compression.data() + 30);
    QByteArray sizeField = good;
    qToLittleEndian<uint32_t>(good.size() + 1, sizeField.data() + 2);
    struct Case {
        const char* what;
        QByteArray bytes;
        bool taken;
    } const cases[] = {
        {"good 24-bit", good, true},           {"truncated", truncated, false},
        {"wrong signature", signature, false}, {"huge width", wide, false},
        {"bit count 7", bits, false},          {"unknown compression", compression, false},
        {"size field", sizeField, false},      {"too short", good.left(10), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckBitmap(c.bytes).has_value(), c.taken) << c.what;
    EXPECT_EQ(BitmapSourceSize(good), QSize(30, 20));

    QByteArray topDown = good;
    qToLittleEndian<int32_t>(-20, topDown.data() + 22);
    EXPECT_EQ(BitmapSourceSize(topDown), QSize(30, 20));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.bmp"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(good);
    f.close();
    EXPECT_TRUE(LoadBitmapFile(path));
    EXPECT_FALSE(LoadBitmapFile(dir.filePath(QStringLiteral("none.bmp"))));
}

// A run-length palette picture whose pixels name colours past its four-colour palette: the check
// takes it (its sizes fit), and drawing it as decoded read past the palette and stopped the
// program. It draws, the unnamed colours black.
TEST(IndexGraphBitmap, PixelsPastThePaletteDrawBlack) {
    const QByteArray file = QByteArray::fromBase64(
        "Qk1OAAAAAEAAAEYAAAAoAAAABAAAAAIAAAABAAgAAQAAAAgAAAATCwAAEwsAAAQAAAAAAAAAAP8AADzDFAB4hygAtEs8"
        "AAQBAAABAAAA");
    const std::optional<QByteArray> checked = CheckBitmap(file);
    ASSERT_TRUE(checked);
    const QImage picture = DecodeBitmap(*checked);
    ASSERT_FALSE(picture.isNull());
    QImage plot(96, 64, QImage::Format_RGB32);
    plot.fill(Qt::white);
    {
        QPainter p(&plot);
        p.drawImage(plot.rect(), picture, QRect(QPoint(0, 0), BitmapSourceSize(*checked)));
    }
    EXPECT_EQ(picture.format(), QImage::Format_RGB32);
    bool black = false;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            black = black || picture.pixel(x, y) == qRgb(0, 0, 0);
    EXPECT_TRUE(black);
}
