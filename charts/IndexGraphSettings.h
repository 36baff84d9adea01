#pragma once

// What the Index Graph keeps between runs, the user value "INDEXGRAPH": one line holding the
// window rectangle, caption, control panel, background picture, time range, selected rows and
// opacity ("100,80,760,420|1|1||9|55|0|15|30|0|3|200#"); and the background picture, a bitmap file
// read whole and checked before it is drawn.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace charts {

struct IndexGraphSetting {
    int left = 0, top = 0, right = 0, bottom = 0; // window rectangle, screen coordinates
    int caption = 1;                              // 1 caption, 0 none, anything else: leave it
    int controls = 1;
    QString picture;
    std::array<int, 3> from{9, 55, 0}, to{15, 30, 0}; // hour, minute, second
    std::vector<int> rows;
    std::optional<int> opacity; // the number before "#", when there is one
};

// The line as written when the dialog goes.
QString FormatIndexGraphSetting(const IndexGraphSetting& s, int opacity);
// The fields of a line; nothing for an empty one. Fields that do not follow the format read as 0
// or empty, as atoi reads them.
std::optional<IndexGraphSetting> ParseIndexGraphSetting(const QString& text);
// The opacity a read setting leaves: its low byte when that is not 0, else the current one.
int ApplySettingOpacity(const IndexGraphSetting& s, int current);

// The bytes of a bitmap file when it is one that can be drawn: "BM", the file size it states,
// and a header whose sizes, bit count and compression fit the file's length; otherwise nothing.
std::optional<QByteArray> LoadBitmapFile(const QString& path);
std::optional<QByteArray> CheckBitmap(QByteArray bytes);
// The rectangle of the picture that is drawn: 450 x 500 for the core header, else the header's
// width and the absolute value of its height.
QSize BitmapSourceSize(const QByteArray& checked);
// The picture of checked bitmap bytes as it is drawn, in 32-bit colour; a null image when it
// cannot be decoded. A palette picture whose pixels name colours past its palette (a damaged or
// hostile file) draws them black instead of reading past the palette.
QImage DecodeBitmap(const QByteArray& checked);

} // namespace charts
