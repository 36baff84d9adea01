// Theme files through the reader and the frame rules. The first bytes choose the screen, the
// theme's screen and the user's view; the rest is the file, whose checksum the driver puts
// right (anyone can), so that the records are read. For every frame record, each frame rule
// runs on the raw placement, and the sanitizers stop at any overflow; a placement the theme
// reader takes must land within the screen's bounds, as the frame would take it.

#include "shell/FrameRules.h"
#include "shell/ThemeFile.h"
#include "shell/WindowKinds.h"

#include <QByteArray>
#include <QRect>
#include <QtEndian>

#include <cstdint>
#include <cstring>

namespace {

// The kinds themes save frames of.
constexpr int kThemeKinds[] = {1, 33, 28, 6, 9, 2, 3, 5, 20, 21, 22, 10, 4, 7, 68, 73, 74};

// The first bytes of an input, as the compiler lays the struct out.
struct Setup {
    std::uint16_t width, height;         // the screen, from 640 x 480
    std::uint16_t baseWidth, baseHeight; // the screen the theme was saved on, from 1 x 1
    std::uint8_t view;                   // bits: reset, reset without the user folder,
                                         // standard view 0, first instance
    float factorX, factorY;              // factors as they come, for the rules' own checks
};

PlacementContext ContextOf(const Setup& s, int w, int h) {
    PlacementContext c;
    c.xFactor = float(w) / 800;
    c.yFactor = float(h) / 600;
    c.screenWidth = w;
    c.screenHeight = h;
    c.mdiOriginY = 60;
    c.captionHeight = 18;
    c.reference = {0, 60, w, h - 28};
    c.mainWindow = {0, 0, w, h - 28};
    c.reset = s.view & 1;
    c.resetKeepsUser = s.view & 2;
    c.standardViewZero = s.view & 4;
    c.firstInstance = s.view & 8;
    c.marketWatchRect = {1, 80, int(802 * c.xFactor), h - 100};
    c.assetRect = {578, 110, 800, 136};
    c.defaultFrameRect = {1, 40, int(802 * c.xFactor), h - int(36 * c.yFactor)};
    return c;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Setup s;
    if (size < sizeof s) return 0;
    std::memcpy(&s, data, sizeof s);
    const int w = 640 + s.width % 7041, h = 480 + s.height % 3841;
    const float themeX = float(w) / float(1 + s.baseWidth),
                themeY = float(h) / float(1 + s.baseHeight);
    const PlacementContext context = ContextOf(s, w, h);

    QByteArray file(reinterpret_cast<const char*>(data + sizeof s), qsizetype(size - sizeof s));
    ThemeFile::Theme theme;
    ThemeFile::Parse(file, theme); // as it came
    ThemeFile::Header header;
    QByteArray name;
    if (!ThemeFile::ReadHeader(file, header, name)) return 0;
    const qsizetype bodyAt = qsizetype(sizeof(ThemeFile::FileHeader)) + name.size();
    qToLittleEndian(ThemeFile::Checksum(header.seed, QByteArrayView(file).sliced(bodyAt)),
                    file.data() + offsetof(ThemeFile::FileHeader, checksum));
    if (ThemeFile::Parse(file, theme) != ThemeFile::Status::Ok) return 0;

    for (const ThemeFile::Record& r : theme.records) {
        if (!r.IsFrame()) continue;
        FramePlacement p;
        std::memcpy(&p, r.data.constData(), sizeof p);
        const int kind = kThemeKinds[std::uint32_t(r.frameKey) % std::size(kThemeKinds)];

        // Every rule takes whatever the record holds.
        const FrameRect scaled = ScaleSavedRect(kind, p.rect, s.factorX, s.factorY);
        FrameRect any = p.rect;
        ScaleRectBy(any, s.factorX, s.factorY, themeX, themeY);
        (void)CheckPlacement(kind, scaled, context).ToQRect();
        (void)CheckPlacement(r.frameKey, p.rect, context);
        (void)FrameRect::FromQRect(p.rect.ToQRect());
        for (int handle = HTLEFT; handle <= HTBOTTOMRIGHT; ++handle)
            (void)ApplyTrackingLimits(p.rect, handle, p).ToQRect();

        // What the theme reader takes lands within the screen's bounds.
        if (!IsSavedPlacementInBounds(p, themeX, themeY, w, h)) continue;
        FramePlacement placed = p;
        placed.rect = CheckPlacement(kind, ScaleSavedRect(kind, p.rect, themeX, themeY), context);
        if (!IsRectInBounds(placed.rect, w, h)) __builtin_trap();
        if (FrameRect::FromQRect(placed.rect.ToQRect()) != placed.rect) __builtin_trap();
        for (int handle = HTLEFT; handle <= HTBOTTOMRIGHT; ++handle)
            (void)ApplyTrackingLimits(placed.rect, handle, placed);
    }
    return 0;
}
