#include "charts/IndexGraphSettings.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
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

} // namespace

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
