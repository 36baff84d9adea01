/*
 * Works out where child frames may lie and how they answer the mouse and the focus, as functions
 * that hold no state and take what they need as arguments. A saved placement passes through three
 * steps: IsSavedPlacementInBounds tests the raw values, ScaleSavedRect fits the rectangle to the
 * screen, and CheckPlacement replaces it on a reset or when it is out of bounds. The last step
 * looks the kind up in kPlacementRules, whose functions compute standard rectangles from a
 * PlacementContext. User sizing goes through ApplyTrackingLimits instead.
 */
#include "shell/FrameRules.h"

#include "shell/LayoutValue.h"
#include "shell/WindowKinds.h"

#include <QRect>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>

// Rectangles come from theme files and the settings as well as from the window system: edges
// near the ends of the int range are worked on in 64 bits and held to the range.

namespace {

int Saturated(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

// Towards zero, as a cast does, with values beyond the int range held at its ends (not a number
// is 0).
int Truncate(float value) {
    if (std::isnan(value)) return 0;
    if (value <= static_cast<float>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    // The largest int, 2147483647, becomes 2147483648 as a float, so the test must include
    // equality: that value no longer fits an int.
    if (value >= static_cast<float>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(value);
}

// Widened before subtracting: edges of -2000000000 and 2000000000 are 4000000000 apart, more than
// an int holds.
std::int64_t Width64(const FrameRect& r) {
    return std::int64_t{r.right} - r.left;
}

std::int64_t Height64(const FrameRect& r) {
    return std::int64_t{r.bottom} - r.top;
}

bool InCoordinateRange(std::int64_t value) {
    return value >= -LayoutValue::kCoordinateLimit && value <= LayoutValue::kCoordinateLimit;
}

bool IsOneOf(int value, std::initializer_list<int> values) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

} // namespace

// QRect counts its right and bottom pixels as inside, FrameRect does not: edges 0 and 800 become 0
// and 799, still 800 wide.
QRect FrameRect::ToQRect() const {
    return QRect(QPoint(left, top),
                 QPoint(Saturated(std::int64_t{right} - 1), Saturated(std::int64_t{bottom} - 1)));
}

FrameRect FrameRect::FromQRect(const QRect& rect) {
    return FrameRect{rect.left(), rect.top(), Saturated(std::int64_t{rect.right()} + 1),
                     Saturated(std::int64_t{rect.bottom()} + 1)};
}

int FrameSizeLimit(int screenSize) {
    return screenSize + screenSize / 4;
}

bool IsRectInBounds(const FrameRect& r, int screenWidth, int screenHeight) {
    return InCoordinateRange(r.left) && InCoordinateRange(r.top) && InCoordinateRange(r.right) &&
           InCoordinateRange(r.bottom) && Width64(r) > 0 && Height64(r) > 0 &&
           Width64(r) <= FrameSizeLimit(screenWidth) && Height64(r) <= FrameSizeLimit(screenHeight);
}

// The rectangle is still unscaled, so its edges are tested here but not its size. With a themeX of
// 2 on a screen 1600 wide the limit is 2000: a maxWidth of 1000 passes, one of 1001 scales to 2002
// and refuses the whole placement.
bool IsSavedPlacementInBounds(const FramePlacement& p, float themeX, float themeY, int screenWidth,
                              int screenHeight) {
    if (!InCoordinateRange(p.rect.left) || !InCoordinateRange(p.rect.top) ||
        !InCoordinateRange(p.rect.right) || !InCoordinateRange(p.rect.bottom))
        return false;
    // A limit of 0 is none; the others are sizes on the theme's screen.
    const auto limitFits = [](std::int32_t limit, float factor, int screen) {
        return limit >= 0 && limit <= LayoutValue::kCoordinateLimit &&
               Truncate(static_cast<float>(limit) * factor) <= FrameSizeLimit(screen);
    };
    return limitFits(p.minWidth, themeX, screenWidth) &&
           limitFits(p.maxWidth, themeX, screenWidth) &&
           limitFits(p.minHeight, themeY, screenHeight) &&
           limitFits(p.maxHeight, themeY, screenHeight);
}

// The two switches run in order and the second sees the first's result: with kSizeNone and
// kHitDragByContent, HTLEFT first becomes HTCLIENT and then, while Ctrl and Shift are held,
// HTCAPTION, so the refused border drags the frame.
int ApplyFrameHitTest(int answer, const FramePlacement& p, bool ctrlAndShift, bool leftButtonDown) {
    int a = answer;
    switch (p.sizingMode) {
    case kSizeNone:
        if (IsOneOf(a, {HTLEFT, HTRIGHT, HTTOP, HTTOPLEFT, HTTOPRIGHT, HTBOTTOM, HTBOTTOMLEFT,
                        HTBOTTOMRIGHT, HTBORDER}))
            a = HTCLIENT;
        break;
    case kSizeLeftRight:
        if (IsOneOf(
                a, {HTTOP, HTTOPLEFT, HTTOPRIGHT, HTBOTTOM, HTBOTTOMLEFT, HTBOTTOMRIGHT, HTBORDER}))
            a = HTCLIENT;
        break;
    case kSizeTopBottom:
        if (IsOneOf(
                a, {HTLEFT, HTRIGHT, HTTOPLEFT, HTTOPRIGHT, HTBOTTOMLEFT, HTBOTTOMRIGHT, HTBORDER}))
            a = HTCLIENT;
        break;
    default:
        break;
    }
    switch (p.hitTestMode) {
    case kHitFixedTopLeft:
        // With the caption hidden or locked off, the handles that would move the left or top edge
        // are refused; HTRIGHT, HTBOTTOM and HTBOTTOMRIGHT stay as they were.
        if ((p.captionState == kStateHidden || p.captionState == kStateLockedOff) &&
            IsOneOf(a, {HTLEFT, HTTOP, HTTOPLEFT, HTTOPRIGHT, HTBOTTOMLEFT}))
            a = HTCLIENT;
        break;
    case kHitDragByContent:
        if (a == HTCLIENT && ctrlAndShift) a = HTCAPTION;
        break;
    case kHitNoMove:
        // Refused during a press alone; without the button the answer stays as the sizing mode
        // left it.
        if (leftButtonDown &&
            IsOneOf(a, {HTCAPTION, HTLEFT, HTTOP, HTTOPLEFT, HTTOPRIGHT, HTBOTTOMLEFT}))
            a = HTCLIENT;
        break;
    default:
        break;
    }
    return a;
}

// The edge under the handle moves and the opposite one stays: sizing by HTLEFT with edges 100 and
// 150 and a minWidth of 200 gives a left edge of 150 - 200 = -50.
FrameRect ApplyTrackingLimits(FrameRect r, int handle, const FramePlacement& p) {
    // A maximum of 0 is no maximum: a placement that sets none would otherwise collapse the
    // frame to nothing on the first sizing.
    auto limited = [](std::int64_t size, std::int64_t minimum, std::int64_t maximum) {
        if (size < minimum) return minimum;
        if (maximum > 0 && size > maximum) return maximum;
        return size;
    };
    const std::int64_t width = limited(Width64(r), p.minWidth, p.maxWidth);
    if (width != Width64(r)) {
        if (IsOneOf(handle, {HTLEFT, HTTOPLEFT, HTBOTTOMLEFT})) r.left = Saturated(r.right - width);
        if (IsOneOf(handle, {HTRIGHT, HTTOPRIGHT, HTBOTTOMRIGHT}))
            r.right = Saturated(r.left + width);
    }
    const std::int64_t height = limited(Height64(r), p.minHeight, p.maxHeight);
    if (height != Height64(r)) {
        if (IsOneOf(handle, {HTTOP, HTTOPLEFT, HTTOPRIGHT})) r.top = Saturated(r.bottom - height);
        if (IsOneOf(handle, {HTBOTTOM, HTBOTTOMLEFT, HTBOTTOMRIGHT}))
            r.bottom = Saturated(r.top + height);
    }
    return r;
}

// Since the left edge stays, the width does not scale by the factor: edges 100 and 300 with a
// factor of 2 become 100 and 600, so 200 pixels grow to 500. The special factors -1, 0 and 1000
// are exact in a float, so comparing them for equality works.
int ScaleRectBy(FrameRect& r, float xFactor, float yFactor, float themeX, float themeY) {
    constexpr float kUnchanged = -1.0f;
    constexpr float kKeepHeight = 1000.0f;
    if (r.IsEmpty()) return 0;
    if (xFactor != kUnchanged) r.right = Truncate(r.right * (xFactor == 0 ? themeX : xFactor));
    if (yFactor == kUnchanged) return 1;
    if (yFactor == kKeepHeight) {
        // Taken before the top moves. With a themeY of 1.5, edges 100 and 300 become 150 and 350.
        const auto height = static_cast<std::int16_t>(Height64(r));
        r.top = Truncate(r.top * themeY);
        r.bottom = Saturated(std::int64_t{r.top} + height);
    } else {
        r.bottom = Truncate(r.bottom * (yFactor == 0 ? themeY : yFactor));
    }
    return 1;
}

// Chooses the edges to scale by kind; a kind in none of the lists, or an empty rectangle, comes
// back unchanged.
FrameRect ScaleSavedRect(int kind, FrameRect r, float themeX, float themeY) {
    if (r.IsEmpty()) return r;
    if (IsOneOf(kind, {kWndLogon, kWndMarketWatch, kWndFullMessage, kWndOptionChain})) {
        ScaleRectBy(r, 0, 0, themeX, themeY);
    } else if (IsOneOf(kind, {kWndCMTicker, kWndFOTicker})) {
        ScaleRectBy(r, 0, -1, themeX, themeY);
    } else if (IsOneOf(kind, {5,  8,  9,  11, 12, 20, 21, 22, 28, 29, 30, 31,
                              33, 34, 37, 38, 39, 40, 41, 48, 68, 73, 74})) {
        ScaleRectBy(r, 0, 1000, themeX, themeY);
    } else if (kind == kWndIndex) {
        // The window keeps its width and follows the right edge: edges 600 and 800 with a themeX
        // of 1.25 become 800 and 1000.
        const auto width = static_cast<std::int16_t>(Width64(r));
        r.right = Truncate(r.right * themeX);
        r.left = Saturated(std::int64_t{r.right} - width);
    }
    return r;
}

namespace {

// How a reset treats a kind's rectangle.
enum class OnReset {
    Keep,     // no change
    Fallback, // the fallback rectangle
    Special,  // a rectangle of its own (kinds 5, 6, 7 and 77)
};

// One row of the placement table. The fallback functions capture nothing, so they convert to plain
// function pointers and depend on the context alone.
struct PlacementRule {
    std::initializer_list<int> kinds;
    FrameRect (*fallback)(const PlacementContext&);
    OnReset onReset;
    bool shift; // a forced rectangle moves down when StandardView is 0
};

using C = PlacementContext;

// Each edge is cut to whole pixels by itself: with a yFactor of 1.25, edges of 198.75 and 198.75 +
// 208 = 406.75 give 198 and 406, a height of 208.
FrameRect Rect(float l, float t, float r, float b) {
    return FrameRect{Truncate(l), Truncate(t), Truncate(r), Truncate(b)};
}

// The fallback rectangles of the kinds, in screen coordinates except where a bottom is
// converted to the MDI area's coordinates.
const PlacementRule kPlacementRules[] = {
    {{1},
     [](const C& c) {
         FrameRect r = c.mainWindow;
         r.Offset(-2, 70);
         return r;
     },
     OnReset::Keep,
     false},
    {{2, 3}, [](const C& c) { return Rect(0, 72, c.screenWidth, 95); }, OnReset::Keep, false},
    {{4},
     [](const C& c) {
         return FrameRect{c.reference.left, c.reference.bottom - 36, c.reference.right,
                          c.reference.bottom};
     },
     OnReset::Keep,
     false},
    {{5},
     [](const C& c) { return Rect(0, c.yFactor * 159, c.screenWidth / 2, c.yFactor * 159 + 208); },
     OnReset::Special,
     true},
    {{6}, [](const C&) { return Rect(578, 110, 800, 136); }, OnReset::Special, false},
    {{7},
     [](const C& c) {
         // On an 800 by 600 screen this is 600 - 31 + 3 - 191 = 381 in screen coordinates; the
         // next line takes off the MDI area's top.
         const float bottom = c.screenHeight - 31 + c.yFactor * 3 - c.yFactor * 191;
         return Rect(1, 20, c.xFactor * 802, bottom - c.mdiOriginY);
     },
     OnReset::Special,
     false},
    {{8}, [](const C& c) { return Rect(0, 114, c.xFactor * 650, 294); }, OnReset::Keep, false},
    {{9},
     [](const C& c) { return Rect(0, c.yFactor * 170, c.screenWidth, c.yFactor * 170 + 130); },
     OnReset::Fallback,
     true},
    {{10},
     [](const C& c) { return Rect(0, 0, c.screenWidth, c.screenHeight - c.captionHeight - 36); },
     OnReset::Keep,
     false},
    {{11},
     [](const C& c) { return Rect(0, c.yFactor * 133, c.screenWidth, c.yFactor * 133 + 170); },
     OnReset::Keep,
     false},
    {{12},
     [](const C& c) { return Rect(0, c.yFactor * 100, c.screenWidth, c.yFactor * 100 + 208); },
     OnReset::Keep,
     false},
    {{20, 22},
     [](const C& c) { return Rect(0, c.yFactor * 325, c.screenWidth, c.yFactor * 325 + 67); },
     OnReset::Fallback,
     true},
    {{21},
     [](const C& c) { return Rect(3, c.yFactor * 295, c.screenWidth + 3, c.yFactor * 325 + 67); },
     OnReset::Fallback,
     true},
    {{28},
     [](const C& c) { return Rect(0, c.xFactor * 203, c.screenWidth, c.xFactor * 203 + 155); },
     OnReset::Fallback,
     true},
    {{29},
     [](const C& c) { return Rect(0, c.xFactor * 340, c.screenWidth, c.xFactor * 340 + 161); },
     OnReset::Keep,
     false},
    {{30}, [](const C& c) { return Rect(2, 286, c.screenWidth - 18, 310); }, OnReset::Keep, false},
    {{33},
     [](const C& c) { return Rect(0, c.xFactor * 193, c.screenWidth, c.xFactor * 201 + 155); },
     OnReset::Fallback,
     true},
    {{34},
     [](const C& c) { return Rect(0, c.xFactor * 306, c.screenWidth, c.xFactor * 306 + 155); },
     OnReset::Keep,
     false},
    {{37, 38},
     [](const C& c) { return Rect(0, c.yFactor * 210, c.screenWidth, c.yFactor * 210 + 145); },
     OnReset::Keep,
     false},
    {{39},
     [](const C& c) { return Rect(0, c.yFactor * 80, c.screenWidth, c.yFactor * 240 + 5); },
     OnReset::Keep,
     false},
    {{40},
     [](const C& c) { return Rect(0, c.xFactor * 190, c.screenWidth, c.xFactor * 190 + 208); },
     OnReset::Keep,
     false},
    {{41},
     [](const C& c) { return Rect(0, c.yFactor * 180, c.screenWidth, c.yFactor * 180 + 205); },
     OnReset::Keep,
     false},
    {{68},
     [](const C& c) {
         return Rect(0, c.yFactor * 159, c.screenWidth / 2 + 200, c.yFactor * 159 + 155);
     },
     OnReset::Fallback,
     true},
    {{73},
     [](const C& c) { return Rect(0, c.yFactor * 125, c.screenWidth, c.yFactor * 125 + 255); },
     OnReset::Fallback,
     true},
    {{74},
     [](const C& c) {
         return Rect(0, c.yFactor * 159, c.screenWidth / 2 + 400, c.yFactor * 159 + 238);
     },
     OnReset::Fallback,
     true},
    {{77},
     [](const C& c) {
         FrameRect r = c.defaultFrameRect;
         r.bottom -= c.mdiOriginY;
         return r;
     },
     OnReset::Special,
     true},
};

const PlacementRule* RuleOf(int kind) {
    for (const PlacementRule& rule : kPlacementRules)
        if (IsOneOf(kind, rule.kinds)) return &rule;
    return nullptr;
}

// The rectangle a reset forces on a kind with a rectangle of its own.
FrameRect SpecialResetRect(int kind, const PlacementRule& rule, const C& c) {
    switch (kind) {
    case kWndMBP:
        if (c.firstInstance) return rule.fallback(c);
        // A later instance takes the right half beside the first: on a screen 800 wide, edges 400
        // and 800.
        return Rect(c.screenWidth / 2, c.yFactor * 159, c.screenWidth, c.yFactor * 159 + 208);
    case kWndIndex:
        return c.assetRect;
    case kWndMarketWatch: {
        FrameRect r = c.marketWatchRect;
        // This rectangle grows downwards instead of moving, which keeps its top in place.
        if (c.standardViewZero) r.bottom += Truncate(c.yFactor * 191);
        return r;
    }
    default: // the option chain
        return rule.fallback(c);
    }
}

} // namespace

FrameRect CheckPlacement(int kind, FrameRect rect, const PlacementContext& c) {
    const PlacementRule* rule = RuleOf(kind);
    // Without a rule there is nothing to replace the rectangle with, so it is returned even when
    // out of bounds.
    if (!rule) return rect;
    // The index window's reset leaves the new-user folder out of account.
    const bool reset = kind == kWndIndex ? c.resetKeepsUser : c.reset;
    if (reset && rule->onReset != OnReset::Keep) {
        rect = rule->onReset == OnReset::Fallback ? rule->fallback(c)
                                                  : SpecialResetRect(kind, *rule, c);
        // The shift applies to forced rectangles alone, neither to a saved one nor to the fallback
        // chosen below.
        if (rule->shift && c.standardViewZero) rect.Offset(0, Truncate(c.yFactor * 191));
    }
    // A forced rectangle is tested as well: an empty stored assetRect, or one shifted clear of the
    // reference, ends as the unshifted fallback. The fallback itself is not tested again.
    if (!IsRectInBounds(rect, c.screenWidth, c.screenHeight) || !rect.Overlaps(c.reference))
        rect = rule->fallback(c);
    return rect;
}

FrameFocusStep DecideFrameFocus(const FrameFocusSituation& s) {
    using Step = FrameFocusStep;
    // Without tracking or a live previous window there is no focus to hand back, so the frame
    // keeps it whatever its mode.
    if (!s.tracking || !s.oldValid) return Step::ViewTakesFocus;
    const bool fromNowhere = s.oldFromMain || s.oldFrameHidden;
    // The focus goes back to its old window unless that is the main window, a direct child of it
    // or in a hidden frame; then the market watch gets it.
    if (s.focusMode == kFocusNever) return fromNowhere ? Step::ToMarketWatch : Step::BackToOld;
    if (fromNowhere) return Step::ViewTakesFocus;
    // The newest entry is not recorded a second time, so the answers here are those without a
    // record step.
    if (s.mostRecent)
        return s.displayMode == kDisplayNormal && s.focusMode == kFocusMarketWatch
                   ? Step::ToMarketWatch
                   : Step::ViewTakesFocus;
    if (s.displayMode != kDisplayNormal) return Step::ViewTakesFocus;
    return s.focusMode == kFocusMarketWatch ? Step::RecordToMarketWatch
                                            : Step::RecordViewTakesFocus;
}
