// Fuzzing of the Index Graph's background picture: an input is a bitmap file as the user may
// choose it. It goes through the check the dialog makes before drawing; a picture the check
// takes is decoded and drawn into a plot as the dialog draws it (the part of the picture the
// header names, scaled to the plot). A picture taken is the file as it was, with a size to draw;
// the sanitizers stop at any overflow in the check, the decode or the drawing.

#include "charts/IndexGraphSettings.h"
#include "fuzz/FuzzSupport.h"

#include <QPainter>

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::StartApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray file(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<QByteArray> checked = charts::CheckBitmap(file);
    if (!checked) return 0;
    if (*checked != file) fuzz::Fail("the check changed the file");
    const QSize source = charts::BitmapSourceSize(*checked);
    if (source.width() <= 0 || source.height() <= 0)
        fuzz::Fail("a picture taken without a size to draw");
    const QImage picture = charts::DecodeBitmap(*checked);
    if (picture.isNull()) return 0;
    QImage plot(96, 64, QImage::Format_RGB32);
    plot.fill(Qt::white);
    QPainter p(&plot);
    p.drawImage(plot.rect(), picture, QRect(QPoint(0, 0), source));
    return 0;
}
